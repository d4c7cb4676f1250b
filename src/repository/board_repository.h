// The only path from the program's logic to the board: owns the current data
// source, knows which board the link was checked for, checks addresses against
// the register map, reads and writes long words, cuts long reads into pieces,
// runs one shared poller per polled address and publishes whether the hardware
// is connected. Lives on the UI thread.
//
// The gate: a link counts as the board's only once the board's serial number
// was read on it (the connect does that before anything else). Until then no
// read and no write reaches the link. Every write names the board it was
// chosen for (the board its values were read from) and is refused for any
// other; a read may name one too (a dump that must not mix two boards).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include "model/board_serial.h"
#include "model/long_word.h"
#include "repository/data_source/board_data_source.h"

namespace orvato {

class BoardConfiguration;
class BoardRepository;
class SimulatedDataSource;
class Clock;
class ServiceRegistry;

enum class StreamRefreshRate { fast, slow };

inline int periodMs(StreamRefreshRate rate) { return rate == StreamRefreshRate::slow ? 2000 : 250; }

using LongWordEvent = Expected<LongWord, QString>;

// The shared polling stream of one register address: a broadcast of one read
// outcome per period while the hardware is connected, and of every value the
// board acknowledged writing there. The poller runs while the
// stream has listeners and the repository still holds it.
class RegisterStream : public QObject {
    Q_OBJECT
public:
    RegisterStream(BoardRepository &repository, Clock &clock, int address, StreamRefreshRate rate);
    ~RegisterStream() override;

    // Keeps a listener subscribed for as long as it lives.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept { *this = std::move(other); }
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }
        void cancel();
        bool active() const { return !_stream.isNull(); }

    private:
        friend class RegisterStream;
        QPointer<RegisterStream> _stream;
        QMetaObject::Connection _connection;
    };

    // callback runs on the UI thread for every event until the subscription ends
    // or context is destroyed.
    [[nodiscard]] Subscription listen(QObject *context, std::function<void(const LongWordEvent &)> callback);

    int address() const { return _address; }
    StreamRefreshRate rate() const { return _rate; }
    int listenerCount() const { return _listeners; }
    // Ends polling for good (the repository forgot this stream).
    void retire();
    // A value of the address just read by someone else (a capture's block):
    // the next poll within a period hands it on instead of asking the board
    // again, so a fast reader and the poller share the link.
    void share(LongWord word, qint64 atMonotonicMs);

signals:
    void event(const orvato::LongWordEvent &event);

private:
    void scheduleNext();
    void poll();
    QCoro::Task<void> pollOnce();
    void removeListener();

    BoardRepository &_repository;
    Clock &_clock;
    int _address;
    StreamRefreshRate _rate;
    int _listeners = 0;
    bool _scheduled = false;
    bool _reading = false;
    bool _retired = false;
    std::optional<LongWord> _shared;
    qint64 _sharedAtMs = 0;
};

// Makes the data source of each connection. Start-up registers the real
// transports (or the simulated board); tests and tools register their own.
struct DataSourceFactory {
    std::function<std::shared_ptr<BoardDataSource>(DataSourceType)> make;
};

class BoardRepository : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hardwareConnected READ isHardwareConnected NOTIFY hardwareConnectedChanged)
public:
    explicit BoardRepository(ServiceRegistry &registry);
    ~BoardRepository() override;

    enum class LinkState {
        closed,     // no link, none wanted
        connecting, // opening, or opened and the board not yet identified
        checked,    // the board's serial number was read on this link
        lost,       // the link dropped; nothing identified since
    };

    // Opens the link and reads the board's serial number on it; the link is
    // reported connected only after both. A board that does not give its
    // serial number is no connection: the link is closed again.
    QCoro::Task<Expected<Nothing, QString>> connect(DataSourceType type);
    QCoro::Task<void> disconnect();

    LinkState linkState() const { return _state; }
    // The board the link was checked for; empty unless checked.
    std::optional<BoardSerial> checkedBoard() const { return _state == LinkState::checked ? _checked : std::nullopt; }
    // Why a request meant for board (any board when empty) may not pass now;
    // empty when it may. The one rule for every read and write.
    std::optional<OrvatoError> refusal(std::optional<BoardSerial> board, bool write) const;
    // The link as a technician names it; empty with no link.
    QString linkText() const;

    // One long word; an address outside the map or odd fails before the board
    // is asked. With board given, only from that board.
    QCoro::Task<BoardResult<LongWord>> readLongWord(int address, std::optional<BoardSerial> board = std::nullopt);
    QCoro::Task<BoardResult<QList<LongWord>>> readMultipleLongWords(int address, int count, std::optional<BoardSerial> board = std::nullopt);
    // count registers (at most 124) in one request, with no pause after it. A
    // board that refused such a block, or answered it short, is asked for no
    // other on this connection: later blocks fail with RefusedRequestError at
    // once. Over USB every refusal counts toward judging the board lost.
    QCoro::Task<BoardResult<QList<LongWord>>> readLongWordBlock(int address, int count, std::optional<BoardSerial> board = std::nullopt);
    // Writes to board only: refused, with nothing sent, while no board is
    // checked or when another board is.
    QCoro::Task<BoardResult<Unit>> writeLongWord(int address, LongWord word, BoardSerial board);
    // Reads the long word at address, writes change(word) back. Changes of one
    // address run one after the other, each reading the word when its turn
    // comes, so two screens changing different bits of a word never undo each
    // other.
    QCoro::Task<Expected<Unit, QString>> modifyLongWord(int address, std::function<LongWord(LongWord)> change, BoardSerial board);

    // The shared stream of address; an existing stream is returned whatever its rate.
    std::shared_ptr<RegisterStream> getStream(int address, StreamRefreshRate rate = StreamRefreshRate::fast);
    // A value read by a block (a capture's): the address's poller, if any,
    // takes it instead of reading the address again within its period.
    void shareRead(int address, LongWord word);

    bool isHardwareConnected() const { return _hardwareConnected; }
    // The simulated generator behind the link, for its load bank (a simulation's
    // own control: nothing crosses a link); null on any other link.
    std::shared_ptr<SimulatedDataSource> simulatedBoard() const;

signals:
    void hardwareConnectedChanged(bool connected);
    void linkStateChanged();

private:
    // The turns of modifyLongWord at one address: the one running, then the waiting ones in order.
    struct ModifyTurns {
        bool busy = false;
        QList<std::coroutine_handle<>> waiting;
    };
    struct ModifyTurn;
    void endModifyTurn(int address);
    void publishWritten(int address, quint32 value);

    bool _isAddressOutOfRange(int address) const;
    // The checks and the loss-of-link rule of every read of several long words.
    QCoro::Task<BoardResult<QList<LongWord>>> _readLongWords(int address, int count, std::chrono::milliseconds pauseAfterPiece,
                                                             std::optional<BoardSerial> board);
    // The serial number read on a link just opened, tried a few times.
    QCoro::Task<BoardResult<quint32>> _readSerialOn(std::shared_ptr<BoardDataSource> ds);
    void setLinkState(LinkState state, std::optional<BoardSerial> checked = std::nullopt);
    QCoro::Task<BoardResult<QList<quint32>>> _listRead(int address, int count, std::chrono::milliseconds pauseAfterPiece);
    std::shared_ptr<BoardDataSource> _createDataSource(DataSourceType type);
    void setHardwareConnected(bool connected);
    // Closes the link a read found lost, unless that link has been replaced
    // since or is already being closed: a late failure never closes a newer
    // link, and never starts a close nobody waits for.
    void startDisconnect(quint64 readOnLink);

    const BoardConfiguration &_config;
    Clock &_clock;
    const DataSourceFactory &_factory;
    std::shared_ptr<BoardDataSource> _ds;
    QHash<int, std::shared_ptr<RegisterStream>> _streams;
    QHash<int, ModifyTurns> _modifyTurns;
    bool _hardwareConnected = false;
    LinkState _state = LinkState::closed;
    std::optional<BoardSerial> _checked;
    bool _blocksRefused = false; // by the board of this connection
    // Connects and disconnects begun so far: an open or a close that another
    // one overtook leaves the link to the later one.
    quint64 _connects = 0;
    quint64 _disconnects = 0;
    quint64 _closingLink = 0; // the link the latest close began on
};

} // namespace orvato

Q_DECLARE_METATYPE(orvato::LongWordEvent)
