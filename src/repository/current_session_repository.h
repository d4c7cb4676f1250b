// Records the live session: identifies the board, opens a new session, samples
// voltage, frequency and excitation every 250 ms and saves at the excitation
// pace. Publishes whether a session is active and the session itself. UI thread.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "boards/board.h"
#include "model/session.h"
#include "repository/board_repository.h"

namespace orvato {

class AlarmConfiguration;
class BoardInfoReader;
class SessionStore;
class VoltageManager;

// Why a recorded session could not go on over a link that came back.
struct ResumeRefusal {
    enum Kind {
        unreadable, // the serial number could not be read: the board may answer later
        otherBoard, // another board answers on the link
        ended,      // the session was stopped meanwhile
    };
    Kind kind;
    quint32 serialNumber = 0; // of the other board
    QString message;
};

class CurrentSessionRepository : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool activeSession READ isActiveSession NOTIFY activeSessionChanged)
    Q_PROPERTY(QString sessionName READ sessionName NOTIFY sessionUpdated)
    Q_PROPERTY(QString recordingFailure READ recordingFailure NOTIFY recordingFailureChanged)
public:
    explicit CurrentSessionRepository(ServiceRegistry &registry);

    // Completes with an error when the board type or serial number cannot be read;
    // no session is created then and the link stays up.
    QCoro::Task<Expected<Unit, QString>> startSession();
    void stopSession();
    // The session's link came back after a drop: once the board proves to be the
    // same one (its serial number), sampling goes on into the same session. The
    // time between holds no samples. Writes nothing to the board.
    QCoro::Task<Expected<Unit, ResumeRefusal>> resumeSession();

    bool isActiveSession() const { return _active; }
    // The session as last published (after every save); null before the first session.
    std::shared_ptr<Session> latestSession() const { return _latest; }
    QString sessionName() const { return _sessionName; }
    // How long the session recorded now has run, by the clock, samples or not
    // (a link being tried again gives none); 0 without one.
    qint64 elapsedSecs() const;
    // The file the store keeps the session recorded now in; empty until the
    // store has taken a save of it (a session too short to keep has none).
    QString keptAt() const { return _keptAt; }
    // Why the session recorded now is not being saved (the disk full or
    // read-only), from its first failed write on; empty while all is saved.
    QString recordingFailure() const { return _recordingFailure; }
    std::optional<Board> boardType() const { return _boardType; }
    std::optional<quint32> boardSerialNumber() const { return _boardSerialNumber; }

    // The register editor's password was given during this run.
    bool passwordEntered = false;

signals:
    void activeSessionChanged(bool active);
    void sessionUpdated();
    void recordingFailureChanged();

private:
    // The sensing bits, then the three measurement streams; false when the
    // start numbered start was overtaken or the link dropped meanwhile.
    QCoro::Task<bool> startSampling(quint64 start);
    bool startStillWanted(quint64 start) const { return start == _starts && _boardRepository.isHardwareConnected(); }
    void onMeasurement(int address, const LongWordEvent &event, bool isVoltage, bool persist);
    void _persist();
    void setActive(bool active);

    BoardRepository &_boardRepository;
    const BoardConfiguration &_boardConfiguration;
    BoardInfoReader &_boardInfoReader;
    AlarmConfiguration &_alarmConfiguration;
    VoltageManager &_voltageManager;
    SessionProvider &_sessionProvider;
    SessionStore &_store;
    Clock &_clock;

    bool _active = false;
    quint64 _starts = 0; // moves on at every start and stop: which start may still go on
    qint64 _stopwatchStartMs = 0;
    std::shared_ptr<Session> _latest;
    QString _sessionName;
    QString _recordingFailure;
    QString _keptAt;
    int _writeFailuresBefore = 0; // the store's failed writes when this session started
    std::optional<Board> _boardType;
    std::optional<quint32> _boardSerialNumber;
    RegisterStream::Subscription _voltStreamSubscription;
    RegisterStream::Subscription _hzStreamSubscription;
    RegisterStream::Subscription _exStreamSubscription;
};

} // namespace orvato
