/*
 * Keeps one link to a board, identifies the board by serial number before other traffic may cross,
 * and carries long word reads and writes over that link. Public reads and writes check the address
 * and the link state first, then work on a copy of the data source taken before they suspend. The
 * connect and disconnect counters let a coroutine that resumes late see that its link was replaced
 * or closed. A read that finds the link gone marks it lost and starts the disconnect, which
 * retires the register streams. Those streams poll one address each while they have listeners, and
 * also emit words that were shared or just written.
 */
#include "repository/board_repository.h"

#include "boards/board_configuration.h"
#include "repository/data_source/simulated_data_source.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/service_registry.h"

namespace orvato {

// ---- RegisterStream ----

RegisterStream::RegisterStream(BoardRepository &repository, Clock &clock, int address, StreamRefreshRate rate)
    : _repository(repository), _clock(clock), _address(address), _rate(rate) {}

RegisterStream::~RegisterStream() = default;

// Gives up its own subscription before taking over the other's, so the listener count drops once
// for the old stream. The self check matters: moving an object onto itself would otherwise cancel
// the subscription it is meant to keep.
RegisterStream::Subscription &RegisterStream::Subscription::operator=(Subscription &&other) noexcept {
    if (this != &other) {
        cancel();
        _stream = std::exchange(other._stream, nullptr);
        _connection = std::exchange(other._connection, {});
    }
    return *this;
}

// Can be called repeatedly: the stream pointer is cleared on the first call, so one subscription
// lowers the listener count at most once.
void RegisterStream::Subscription::cancel() {
    QObject::disconnect(_connection);
    if (auto stream = std::exchange(_stream, nullptr)) stream->removeListener();
}

// The first listener starts the polling, and its first polled value comes one full period later,
// not at once. If a timer is still pending from an earlier listener, scheduleNext leaves it as the
// single one.
RegisterStream::Subscription RegisterStream::listen(QObject *context, std::function<void(const LongWordEvent &)> callback) {
    Subscription s;
    s._stream = this;
    s._connection = connect(this, &RegisterStream::event, context, std::move(callback));
    ++_listeners;
    if (_listeners == 1) scheduleNext();
    return s;
}

void RegisterStream::removeListener() {
    if (_listeners > 0) --_listeners;
}

// Final for this stream: a pending timer runs out without a read, and a read under way ends
// without an event.
void RegisterStream::retire() { _retired = true; }

// Keeps at most one timer or one read in flight per stream. With no listeners the chain simply
// stops, and listen starts it again.
void RegisterStream::scheduleNext() {
    if (_scheduled || _reading || _retired || _listeners == 0) return;
    _scheduled = true;
    _clock.schedule(periodMs(_rate), this, [this] {
        _scheduled = false;
        poll();
    });
}

// Leaves a word read elsewhere for the next poll, which may emit it instead of asking the board.
void RegisterStream::share(LongWord word, qint64 atMonotonicMs) {
    _shared = word;
    _sharedAtMs = atMonotonicMs;
}

void RegisterStream::poll() {
    if (_retired || _listeners == 0) return;
    // Without an identified board nothing is read, but the timer goes on, so polling resumes by
    // itself once a board is checked.
    if (!_repository.checkedBoard()) {
        _shared.reset(); // read on a link that is gone
        scheduleNext();
        return;
    }
    // The shared word is taken out whether or not it is fresh, so it serves one poll at most. With
    // a period of 1000 ms, a word shared 400 ms ago is emitted, while one shared 1000 ms ago is
    // dropped and the board is read.
    if (const auto shared = std::exchange(_shared, std::nullopt); shared && _clock.monotonicMs() - _sharedAtMs < periodMs(_rate)) {
        emit event(LongWordEvent(*shared));
        scheduleNext();
        return;
    }
    // Set before the call because a QCoro task starts running at once: if the read finished
    // without suspending, setting the flag afterwards would leave it true and end the polling.
    _reading = true;
    (void)pollOnce();
}

QCoro::Task<void> RegisterStream::pollOnce() {
    // The stream may be destroyed while the read is awaited, so no member is touched after it
    // until this pointer has been checked.
    QPointer<RegisterStream> self(this);
    auto reading = _repository.readLongWord(_address);
    const BoardResult<LongWord> read = co_await std::move(reading);
    const LongWordEvent outcome = read.mapError([](const OrvatoError &e) { return e.message(); });
    if (!self) co_return;
    _reading = false;
    // A stream the repository forgot (after a disconnect) reports nothing more.
    if (_retired) co_return;
    emit event(outcome);
    // The next period starts when the read has ended, so a slow board stretches the interval
    // instead of piling up requests.
    scheduleNext();
}

// ---- BoardRepository ----

BoardRepository::BoardRepository(ServiceRegistry &registry)
    : _config(registry.get<BoardConfiguration>()), _clock(registry.get<Clock>()),
      _factory(registry.get<DataSourceFactory>()) {
    // Lets the event type travel through queued signal connections.
    qRegisterMetaType<orvato::LongWordEvent>();
}

// Streams are shared and may outlive the repository they refer to; a retired one no longer polls
// and so stops reaching back to it.
BoardRepository::~BoardRepository() {
    for (auto &stream : _streams) stream->retire();
}

std::shared_ptr<BoardDataSource> BoardRepository::_createDataSource(DataSourceType type) {
    return _factory.make(type);
}

void BoardRepository::setHardwareConnected(bool connected) {
    if (_hardwareConnected == connected) return;
    _hardwareConnected = connected;
    emit hardwareConnectedChanged(connected);
}

// Both ends of the configured register range are valid addresses.
bool BoardRepository::_isAddressOutOfRange(int address) const {
    return address < _config.firstRegisterAddress() || address > _config.lastRegisterAddress();
}

QCoro::Task<Expected<Nothing, QString>> BoardRepository::connect(DataSourceType type) {
    using R = Expected<Nothing, QString>;
    // A previous data source is dropped without being closed.
    _ds = _createDataSource(type);
    // A refusal of block reads belongs to the link it was met on, so a new link tries blocks
    // again.
    _blocksRefused = false;
    setLinkState(LinkState::connecting);
    const quint64 link = ++_connects;
    const quint64 closes = _disconnects;
    auto ds = _ds;
    // True once another connect or a disconnect has begun since. Two counters are needed because a
    // disconnect leaves _connects alone. Example: this attempt holds link 1, a second connect
    // raises _connects to 2, and the first then closes its own data source instead of reporting it
    // up.
    const auto overtaken = [&] { return link != _connects || closes != _disconnects; };
    auto connecting = ds->connect();
    const BoardResult<Unit> result = co_await std::move(connecting);
    if (result.isError()) {
        // An overtaken attempt leaves the state alone, since it now describes a newer connect or
        // disconnect.
        if (!overtaken()) setLinkState(LinkState::closed);
        co_return R(std::unexpect, result.error().message());
    }
    // The board proves which it is before anything else crosses the link.
    BoardResult<quint32> serial = boardError<quint32>(OrvatoError(QString()));
    if (!overtaken()) {
        auto reading = _readSerialOn(ds);
        serial = co_await std::move(reading);
    }
    // Closed or replaced while it was opening: a link nobody wants any more is
    // never reported up.
    if (overtaken()) {
        auto closing = ds->disconnect();
        co_await std::move(closing);
        co_return R(std::unexpect, QStringLiteral("Connection cancelled"));
    }
    if (serial.isError()) {
        setLinkState(LinkState::closed);
        auto closing = ds->disconnect();
        co_await std::move(closing);
        co_return R(std::unexpect, QStringLiteral("The board did not give its serial number: %1").arg(serial.error().message()));
    }
    // The state becomes checked before the hardware signal goes out, so a listener that reads a
    // register in response is not refused.
    setLinkState(LinkState::checked, BoardSerial{serial.value()});
    setHardwareConnected(true);
    co_return Nothing{};
}

// Reads on the given source without asking refusal, which would reject it because the link is
// still connecting. Makes up to three tries, 100 ms apart. An empty answer counts as a failed try,
// and the last error met is returned.
QCoro::Task<BoardResult<quint32>> BoardRepository::_readSerialOn(std::shared_ptr<BoardDataSource> ds) {
    BoardResult<quint32> serial = boardError<quint32>(OrvatoError(QStringLiteral("Error while reading")));
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) co_await _clock.sleep(std::chrono::milliseconds(100));
        auto reading = ds->readUint32List(_config.serialNumberRegisterAddress(), 2);
        const BoardResult<QList<quint32>> read = co_await std::move(reading);
        if (read.isSuccess() && !read.value().isEmpty()) co_return read.value().first();
        if (read.isError()) serial = boardError<quint32>(read.error());
        // A link found gone will not answer a second time.
        if (read.isError() && read.error().is<DisconnectedBoardError>()) break;
    }
    co_return serial;
}

// State and serial are both stored before the signal, so listeners see a matching pair; an
// unchanged pair emits nothing.
void BoardRepository::setLinkState(LinkState state, std::optional<BoardSerial> checked) {
    if (_state == state && _checked == checked) return;
    _state = state;
    _checked = checked;
    emit linkStateChanged();
}

// Returns nothing when the request may go ahead. Passing it implies that a connect has completed,
// so _ds is set.
std::optional<OrvatoError> BoardRepository::refusal(std::optional<BoardSerial> board, bool write) const {
    const QString nothing = write ? QStringLiteral(" Nothing was written.") : QStringLiteral(" Nothing was read.");
    switch (_state) {
    case LinkState::closed: return BoardNotCheckedError(QStringLiteral("No board is connected.") + nothing);
    case LinkState::connecting: return BoardNotCheckedError(QStringLiteral("The board is being connected and has not been identified yet.") + nothing);
    case LinkState::lost: return BoardNotCheckedError(QStringLiteral("The connection to the board is lost.") + nothing);
    case LinkState::checked: break;
    }
    // A caller that names no board accepts whichever is connected. Work begun on board 17 is
    // refused once board 18 is the one checked.
    if (board && _checked && *board != *_checked)
        return BoardNotCheckedError((write ? QStringLiteral("This setting was read from board %1; the board now connected is %2.")
                                           : QStringLiteral("This work began on board %1; the board now connected is %2."))
                                        .arg(board->number)
                                        .arg(_checked->number) +
                                    nothing);
    return std::nullopt;
}

QString BoardRepository::linkText() const { return _ds ? _ds->linkText() : QString(); }

QCoro::Task<void> BoardRepository::disconnect() {
    // Makes a connect still in progress find itself overtaken and close its own link.
    ++_disconnects;
    const quint64 link = _connects;
    // Marks this link as already closing, so reads that fail on it meanwhile do not start a second
    // disconnect.
    _closingLink = link;
    // A lost link stays lost: nothing was identified since.
    if (_state != LinkState::lost) setLinkState(LinkState::closed);
    if (auto ds = _ds) {
        auto closing = ds->disconnect();
        co_await std::move(closing);
    }
    // A connect begun while the old link was closing owns the new one.
    if (link != _connects) co_return;
    setHardwareConnected(false);
    // Holders of a stream may keep it, but it stays silent; getStream creates a new one after the
    // list is cleared.
    for (auto &stream : _streams) stream->retire();
    _streams.clear();
}

// readOnLink is the value of _connects when the failed read began. A failure from link 3 that
// arrives when link 4 is open is ignored, and of several reads failing together only the first
// acts.
void BoardRepository::startDisconnect(quint64 readOnLink) {
    if (readOnLink != _connects || _closingLink == _connects) return;
    setLinkState(LinkState::lost);
    // Not awaited: the caller of the failed read gets its error at once.
    (void)disconnect();
}

QCoro::Task<BoardResult<LongWord>> BoardRepository::readLongWord(int address, std::optional<BoardSerial> board) {
    if (_isAddressOutOfRange(address)) co_return boardError<LongWord>(AddressOutOfRangeError());
    if (address % 2 != 0) co_return boardError<LongWord>(OddAddressError());
    if (auto refused = refusal(board, false)) co_return boardError<LongWord>(*refused);
    auto ds = _ds;
    // Taken before the wait, so that a disconnect error is charged to the link the read used.
    const quint64 link = _connects;
    auto reading = ds->readUint32List(address, 2);
    const BoardResult<QList<quint32>> read = co_await std::move(reading);
    if (read.isError()) {
        if (read.error().is<DisconnectedBoardError>()) startDisconnect(link);
        // The failure as it was: a timed-out read on a link that stays up is no lost board.
        co_return boardError<LongWord>(read.error());
    }
    if (read.value().isEmpty()) co_return boardError<LongWord>(OrvatoError(QStringLiteral("Error while reading")));
    co_return LongWord::fromUInt(read.value().first());
}

// Counts in half long words: 2 for each long word. A count of 300 goes out as 124, 124 and 52, at
// offsets 0, 124 and 248; the even limit keeps a long word from being split. The first failing
// piece discards the values already read.
QCoro::Task<BoardResult<QList<quint32>>> BoardRepository::_listRead(int address, int count, std::chrono::milliseconds pauseAfterPiece) {
    QList<quint32> values;
    int remaining = count;
    int done = 0;
    // One copy serves all pieces, so a list never mixes values from two data sources.
    auto ds = _ds;
    while (remaining >= 1) {
        const int piece = remaining <= 124 ? remaining : 124;
        auto reading = ds->readUint32List(address + done, piece);
        const BoardResult<QList<quint32>> read = co_await std::move(reading);
        if (read.isError()) co_return read;
        values.append(read.value());
        remaining -= piece;
        done += piece;
        // Also runs after the last piece, which keeps the pause before whatever request the caller
        // sends next.
        if (pauseAfterPiece.count() > 0) co_await _clock.sleep(pauseAfterPiece);
    }
    co_return values;
}

QCoro::Task<BoardResult<QList<LongWord>>> BoardRepository::readMultipleLongWords(int address, int count, std::optional<BoardSerial> board) {
    return _readLongWords(address, count, std::chrono::milliseconds(100), board);
}

QCoro::Task<BoardResult<QList<LongWord>>> BoardRepository::readLongWordBlock(int address, int count, std::optional<BoardSerial> board) {
    // Asked before the remembered refusal, so a missing or different board is reported as such.
    if (auto refused = refusal(board, false)) co_return boardError<QList<LongWord>>(*refused);
    if (_blocksRefused) co_return boardError<QList<LongWord>>(RefusedRequestError(QStringLiteral("The board reads one long word at a time")));
    auto reading = _readLongWords(address, count, std::chrono::milliseconds(0), board);
    BoardResult<QList<LongWord>> read = co_await std::move(reading);
    // An answer short of the block (a simulated board may give one) is taken as a refusal: the words then come one at a time.
    if (read.isSuccess() && read.value().size() != count / 2)
        read = boardError<QList<LongWord>>(RefusedRequestError(QStringLiteral("The board answered %1 of %2 long words").arg(read.value().size()).arg(count / 2)));
    // Remembered until the next connect: later block reads fail at once without a request. Other
    // errors, such as a lost link, do not set it.
    if (read.isError() && read.error().is<RefusedRequestError>()) _blocksRefused = true;
    co_return read;
}

QCoro::Task<BoardResult<QList<LongWord>>> BoardRepository::_readLongWords(int address, int count, std::chrono::milliseconds pauseAfterPiece,
                                                                         std::optional<BoardSerial> board) {
    // The last long word starts at address + count - 2: from address 100 with count 6 the words
    // lie at 100, 102 and 104, so 104 is checked.
    if (_isAddressOutOfRange(address) || _isAddressOutOfRange(address + count - 2)) co_return boardError<QList<LongWord>>(AddressOutOfRangeError());
    if (address % 2 != 0) co_return boardError<QList<LongWord>>(OddAddressError());
    if (auto refused = refusal(board, false)) co_return boardError<QList<LongWord>>(*refused);
    const quint64 link = _connects;
    auto reading = _listRead(address, count, pauseAfterPiece);
    const BoardResult<QList<quint32>> read = co_await std::move(reading);
    if (read.isError()) {
        if (read.error().is<DisconnectedBoardError>()) startDisconnect(link);
        co_return boardError<QList<LongWord>>(read.error());
    }
    QList<LongWord> words;
    words.reserve(read.value().size());
    for (quint32 v : read.value()) words.append(LongWord::fromUInt(v));
    co_return words;
}

QCoro::Task<BoardResult<Unit>> BoardRepository::writeLongWord(int address, LongWord word, BoardSerial board) {
    if (_isAddressOutOfRange(address)) co_return boardError<Unit>(AddressOutOfRangeError());
    // A long word starts at an even address: an odd one would straddle two registers.
    if (address % 2 != 0) co_return boardError<Unit>(OddAddressError());
    if (auto refused = refusal(board, true)) co_return boardError<Unit>(*refused);
    auto ds = _ds;
    auto writing = ds->writeUint32(address, word.toUInt());
    BoardResult<Unit> written = co_await std::move(writing);
    // Only an acknowledged write reaches the listeners; after a failed one they keep the last
    // value they were given.
    if (written.isSuccess()) publishWritten(address, word.toUInt());
    co_return written;
}

void BoardRepository::publishWritten(int address, quint32 value) {
    // Listeners of the address learn an acknowledged value at once instead of
    // at their next poll: conversions that follow a word never lag a write.
    if (const auto stream = _streams.value(address)) emit stream->event(LongWordEvent(LongWord::fromUInt(value)));
}

// Waits until no other change of the address runs, then holds the address.
struct BoardRepository::ModifyTurn {
    BoardRepository *repository;
    int address;
    // A free address is taken without suspending; otherwise the caller joins the end of the
    // waiting list, so changes run in order of arrival.
    bool await_ready() const {
        ModifyTurns &turns = repository->_modifyTurns[address];
        if (turns.busy) return false;
        turns.busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) const { repository->_modifyTurns[address].waiting.append(waiter); }
    // Nothing to claim here: endModifyTurn leaves busy set when it hands the address on, so a
    // change arriving before the waiter resumes still queues behind it.
    void await_resume() const noexcept {}
};

void BoardRepository::endModifyTurn(int address) {
    ModifyTurns &turns = _modifyTurns[address];
    if (turns.waiting.isEmpty()) {
        turns.busy = false;
        return;
    }
    // The address passes straight to the next in line, resumed from the event
    // loop rather than from inside the change that just ended.
    const std::coroutine_handle<> next = turns.waiting.takeFirst();
    QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
}

// Reads, changes and writes back as one turn per address. If two callers set bits 0 and 1 of a
// word holding 0, the second reads 1 and writes 3; without turns both could read 0 and one bit
// would be lost. A direct writeLongWord does not wait for a turn.
QCoro::Task<Expected<Unit, QString>> BoardRepository::modifyLongWord(int address, std::function<LongWord(LongWord)> change, BoardSerial board) {
    co_await ModifyTurn{this, address};
    // Ends the turn on every way out, including the error returns; a missed one would block later
    // changes of this address.
    struct EndTurn {
        BoardRepository *repository;
        int address;
        ~EndTurn() { repository->endModifyTurn(address); }
    } endTurn{this, address};
    // The read names the board too: a word read from another board is never written back.
    if (auto refused = refusal(board, true)) co_return Expected<Unit, QString>(std::unexpect, refused->message());
    auto reading = readLongWord(address, board);
    const BoardResult<LongWord> word = co_await std::move(reading);
    if (word.isError()) co_return Expected<Unit, QString>(std::unexpect, word.error().message());
    auto writing = writeLongWord(address, change(word.value()), board);
    const BoardResult<Unit> written = co_await std::move(writing);
    if (written.isError()) co_return Expected<Unit, QString>(std::unexpect, written.error().message());
    co_return Unit{};
}

// Null when there is no data source or it is not a simulated one.
std::shared_ptr<SimulatedDataSource> BoardRepository::simulatedBoard() const { return std::dynamic_pointer_cast<SimulatedDataSource>(_ds); }

// The word is stamped with the time of this call, so it should be passed on right after it was
// read. Without a stream for the address nothing happens.
void BoardRepository::shareRead(int address, LongWord word) {
    if (const auto stream = _streams.value(address)) stream->share(word, _clock.monotonicMs());
}

// One stream per address: the rate counts only when the stream is created, and a later caller
// asking for another rate gets the existing one.
std::shared_ptr<RegisterStream> BoardRepository::getStream(int address, StreamRefreshRate rate) {
    auto it = _streams.constFind(address);
    if (it != _streams.constEnd()) return *it;
    auto stream = std::make_shared<RegisterStream>(*this, _clock, address, rate);
    _streams.insert(address, stream);
    return stream;
}

} // namespace orvato
