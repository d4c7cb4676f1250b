// Ties opening and closing the board link to the live session, and decides what
// a dropped link does to it: the session ends, or the same link is tried again
// for a while and the session goes on in the same file. UI thread.
#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "functional_programming_utils/result.h"
#include "model/session.h"
#include "repository/data_source/board_data_source.h"

namespace orvato {

class BoardRepository;
class Clock;
class CurrentSessionRepository;
class ServiceRegistry;

// How a recorded session ended with its link.
struct SessionLoss {
    enum Why {
        lost,       // the link dropped and reconnecting is off
        timedOut,   // the link did not come back in time
        stopped,    // the user stopped reconnecting
        otherBoard, // another board answered on the link that came back
    };
    Why why = lost;
    quint32 otherSerialNumber = 0; // otherBoard: the serial number that answered
};

class ConnectionManager : public QObject {
    Q_OBJECT
public:
    // Between two tries of a dropped link. Never shorter than a gap between
    // samples, so every reconnect leaves one that the chart shows as a break.
    static constexpr qint64 retryPeriodMs = 2000;
    static_assert(retryPeriodMs >= kSampleGapMs);

    explicit ConnectionManager(ServiceRegistry &registry);

    // Opens the link; on success starts recording without waiting for it.
    QCoro::Task<Expected<Unit, QString>> connect(DataSourceType type);
    // Stops recording first (and any reconnecting), then closes the link. Never fails.
    QCoro::Task<void> disconnect();

    // How long a dropped link is tried again; the ".env" setting until changed.
    int reconnectSeconds() const { return _reconnectSeconds; }
    void setReconnectSeconds(int seconds) { _reconnectSeconds = seconds; }

    // The link of the session dropped and is being tried again.
    bool isReconnecting() const { return _reconnecting; }
    // Whole seconds left to try, while reconnecting.
    int reconnectSecondsLeft() const { return _secondsLeft; }
    // Gives up reconnecting now: the session ends as when the time runs out.
    void stopReconnecting();
    // How the last session that ended with its link ended.
    const SessionLoss &lastLoss() const { return _lastLoss; }

signals:
    // Reconnecting began or ended, or a second less is left.
    void reconnectingChanged();
    // The link came back with the same board: the session goes on.
    void sessionResumed();
    // The session ended with its link (lastLoss() says how); the link is being closed.
    void sessionLost();

private:
    void onHardwareConnected(bool connected);
    // One try every retry period while the attempt is the current one. The
    // wait is a scheduled call owned by the manager, not a suspended coroutine,
    // so nothing is left waiting when the program ends mid-wait.
    void scheduleTry(quint64 attempt);
    QCoro::Task<void> tryOnce(quint64 attempt);
    // The whole seconds left, told and counted down each second; the session's end once none are.
    void tick(quint64 attempt);
    // Leaves the reconnecting state: a later reconnect's work goes no further.
    void endReconnecting();
    void endLostSession(SessionLoss loss);

    BoardRepository &_boardRepository;
    CurrentSessionRepository &_currentSessionRepository;
    Clock &_clock;
    int _reconnectSeconds = 0;
    DataSourceType _type = DataSourceType::wifi; // the link of the session
    bool _reconnecting = false;
    quint64 _attempts = 0; // moves on whenever reconnecting begins or ends
    qint64 _deadlineMs = 0; // monotonic
    int _secondsLeft = 0;
    SessionLoss _lastLoss;
};

} // namespace orvato
