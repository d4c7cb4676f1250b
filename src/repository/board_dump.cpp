#include "repository/board_dump.h"

#include "boards/board_configuration.h"
#include "boards/register_runs.h"
#include "boards/register_values.h"
#include "repository/board_repository.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/parsing.h"
#include "utils/service_registry.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

namespace orvato {

namespace {

// Registers from here on are not part of a dump.
constexpr int kFirstUndumpedAddress = 400;

// Registers from 400 on are neither counted nor read; address 0 is counted but not read.
bool dumpCounts(int address) { return address < kFirstUndumpedAddress; }
bool dumpReads(int address) { return address > 0 && dumpCounts(address); }

QString progress(const QString &what, qsizetype n, qsizetype total) { return what + QString::number(n) + QLatin1Char('/') + QString::number(total); }

using WordRead = Expected<quint32, QString>;

// Tries of a run in one request before its words are read one by one: a
// block that keeps timing out or coming back garbled may be too long for the
// line, while single words still pass.
constexpr int kBlockTries = 3;

// A run in one request; a board that refuses it is not asked again.
QCoro::Task<BoardResult<QList<LongWord>>> readRunPatiently(BoardRepository &repository, Clock &clock, RegisterRun run, std::optional<BoardSerial> board,
                                                           std::function<bool()> keepTrying) {
    using R = BoardResult<QList<LongWord>>;
    auto tries = std::make_shared<int>(1);
    return readPaced<R>(
        clock, [&repository, run, board] { return repository.readLongWordBlock(run.address, 2 * run.words, board); },
        [tries, keepTrying = std::move(keepTrying)] { return ++*tries <= kBlockTries && (!keepTrying || keepTrying()); },
        [](const R &read) { return read.error().is<RefusedRequestError>() || read.error().is<BoardNotCheckedError>(); });
}

// The long words one pass over the board needs (a dump, or the compare or the
// verify of a load), each read when first asked for: with the run that holds
// it, in one request, or on its own as a long word always was when it stands
// alone or the board refused its run. Lives in the frame of the coroutine
// that uses it, on the UI thread.
class WordReader {
public:
    // Every read names board: a pass never mixes two boards' values. Nothing
    // is tried again once the repository refuses that board.
    WordReader(BoardRepository &repository, Clock &clock, const QList<int> &addresses, std::optional<BoardSerial> board,
               std::function<bool()> keepTrying = {})
        : _repository(repository), _clock(clock), _board(board),
          _keepTrying([&repository, board, keepTrying = std::move(keepTrying)] { return !repository.refusal(board, false) && (!keepTrying || keepTrying()); }) {
        for (const RegisterRun &run : registerRuns(addresses))
            if (run.words > 1)
                for (int i = 0; i < run.words; ++i) _pendingRuns.insert(run.address + 2 * i, run);
    }

    using Read = Expected<quint32, QString>;

    QCoro::Task<Read> read(int address) {
        if (const auto pending = _pendingRuns.constFind(address); pending != _pendingRuns.cend()) {
            const RegisterRun run = *pending;
            for (int i = 0; i < run.words; ++i) _pendingRuns.remove(run.address + 2 * i);
            auto reading = readRunPatiently(_repository, _clock, run, _board, _keepTrying);
            const BoardResult<QList<LongWord>> block = co_await std::move(reading);
            for (int i = 0; i < run.words; ++i) {
                const int word = run.address + 2 * i;
                if (block.isSuccess()) _runValues.insert(word, block.value()[i].toUInt());
                // Refused by the gate: no word of it is asked for on its own.
                else if (block.error().is<BoardNotCheckedError>()) _runValues.insert(word, Read::failure(block.error().message()));
                // Refused by the board or failing its tries: its words come one at a time.
            }
            // A run that failed its tries (no answer, a garbled one) is not followed at once by its first word.
            if (block.isError() && !block.error().is<RefusedRequestError>() && !block.error().is<BoardNotCheckedError>())
                co_await _clock.sleep(DumpPacing::retryPause);
        }
        if (const auto known = _runValues.constFind(address); known != _runValues.cend()) co_return *known;
        auto reading = queryBoardPaced(_repository, _clock, address, _keepTrying, _board);
        co_return co_await std::move(reading);
    }

private:
    BoardRepository &_repository;
    Clock &_clock;
    std::optional<BoardSerial> _board;
    std::function<bool()> _keepTrying;
    QHash<int, RegisterRun> _pendingRuns; // by each of the run's addresses
    QHash<int, Read> _runValues;           // what the runs read gave
};

// Holds the log in an operation's phase; back to the phase before however the
// operation ends (idle, or the save a dump's reading is part of).
class PhaseScope {
public:
    PhaseScope(DumpLog &log, DumpLog::Phase phase) : _log(log), _before(log.phase()) { _log.setPhase(phase); }
    ~PhaseScope() { _log.setPhase(_before); }
    PhaseScope(const PhaseScope &) = delete;
    PhaseScope &operator=(const PhaseScope &) = delete;

private:
    DumpLog &_log;
    DumpLog::Phase _before;
};

// A register read, as its row of a dump file.
DumpRow dumpRow(const DumpedRegister &r) { return DumpRow{r.reg.relativeAddress, r.value, r.reg.description}; }

} // namespace

void DumpLog::setPhase(Phase phase) {
    if (phase == _phase) return;
    _phase = phase;
    emit phaseChanged(phase);
}

QString DumpChange::boardText() const { return registerValueText(dataType, boardValue); }
QString DumpChange::fileText() const { return registerValueText(dataType, fileValue); }

QCoro::Task<Expected<quint32, QString>> queryBoard(BoardRepository &repository, int relativeAddress, std::optional<BoardSerial> board) {
    auto reading = repository.readLongWord(relativeAddress, board);
    const BoardResult<LongWord> word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return w.toUInt(); }).mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Expected<quint32, QString>> queryBoardPaced(BoardRepository &repository, Clock &clock, int relativeAddress, std::function<bool()> keepTrying,
                                                        std::optional<BoardSerial> board) {
    return readPaced<WordRead>(clock, [&repository, relativeAddress, board] { return queryBoard(repository, relativeAddress, board); }, std::move(keepTrying));
}

QCoro::Task<Result<QList<DumpedRegister>>> readDumpRegisters(ServiceRegistry &registry, DumpLog &log, std::function<bool()> keepTrying) {
    const QList<BoardRegister> registers = registry.get<BoardConfiguration>().boardRegisters();
    BoardRepository &repository = registry.get<BoardRepository>();
    Clock &clock = registry.get<Clock>();
    const PhaseScope busy(log, DumpLog::Phase::dumping);
    // The board checked now is the dump's: every read names it.
    const std::optional<BoardSerial> board = repository.checkedBoard();
    if (!board) {
        log.publish(DumpLog::errorReadingTheBoard);
        co_return Result<QList<DumpedRegister>>::err(repository.refusal(std::nullopt, false)->message());
    }
    // N counts every entry, the skipped ones too: the last message may read 180/260.
    const qsizetype total = registers.size();
    QList<int> addresses;
    for (const BoardRegister &reg : registers)
        if (dumpReads(reg.relativeAddress)) addresses.append(reg.relativeAddress);
    WordReader reader(repository, clock, addresses, board, std::move(keepTrying));
    qsizetype n = 0;
    QList<DumpedRegister> read;
    for (const BoardRegister &reg : registers) {
        if (!dumpCounts(reg.relativeAddress)) continue;
        ++n;
        qCDebug(lcBoard).noquote() << progress(QStringLiteral("log:dump:register "), n, total);
        log.publish(progress(QStringLiteral("Reading register: "), n, total));
        if (!dumpReads(reg.relativeAddress)) continue;
        auto reading = reader.read(reg.relativeAddress);
        const WordRead value = co_await std::move(reading);
        if (value.isError()) {
            log.publish(DumpLog::errorReadingTheBoard);
            // The board gone or replaced says more than the read that found it.
            const auto refused = repository.refusal(board, false);
            co_return Result<QList<DumpedRegister>>::err(refused ? refused->message() : value.error());
        }
        read.append(DumpedRegister{reg, value.value()});
    }
    co_return Result<QList<DumpedRegister>>::ok(read);
}

QCoro::Task<Result<QList<DumpRow>>> _getRawDumpData(ServiceRegistry &registry, DumpLog &log) {
    auto reading = readDumpRegisters(registry, log);
    const Result<QList<DumpedRegister>> read = co_await std::move(reading);
    co_return read.map([](const QList<DumpedRegister> &registers) {
        QList<DumpRow> rows;
        rows.reserve(registers.size());
        for (const DumpedRegister &r : registers) rows.append(dumpRow(r));
        return rows;
    });
}

QString _datFileHeader(const Clock &clock) {
    // English month and AM/PM whatever the machine's language: the file is read on other machines.
    const QString stamp = QLocale(QLocale::English, QLocale::UnitedStates).toString(clock.now().toLocalTime(), QStringLiteral("dd/MMMM/yyyy h:mm AP"));
    const QStringList header{QStringLiteral("% Orvato"),
                             QStringLiteral("% Digital Regulators for Synchronous Alternators Selvo"),
                             QStringLiteral("% Configuration and Settings File"),
                             QStringLiteral("%"),
                             QStringLiteral("% ") + stamp,
                             QStringLiteral("% Note: "),
                             QStringLiteral("%"),
                             QStringLiteral("% ATTENTION: Refer to manual for text formatting"),
                             QStringLiteral("% ")};
    return header.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString dumpFileText(const Clock &clock, const QList<DumpedRegister> &registers) {
    QString text = _datFileHeader(clock);
    for (const DumpedRegister &r : registers) text += _formatRow(dumpRow(r));
    return text;
}

QCoro::Task<Result<QString>> getDump(ServiceRegistry &registry) {
    auto reading = readDumpRegisters(registry, registry.get<DumpLog>());
    const Result<QList<DumpedRegister>> read = co_await std::move(reading);
    const Clock &clock = registry.get<Clock>();
    co_return read.map([&clock](const QList<DumpedRegister> &registers) { return dumpFileText(clock, registers); });
}

QCoro::Task<Result<bool>> saveDump(ServiceRegistry &registry, StoreDump store) {
    DumpLog &log = registry.get<DumpLog>();
    const PhaseScope busy(log, DumpLog::Phase::dumping);
    auto reading = getDump(registry);
    const Result<QString> text = co_await std::move(reading);
    if (text.is_err()) co_return Result<bool>::err(text.error());
    auto storing = store(text.value());
    const Result<bool> stored = co_await std::move(storing);
    // A failed write is the caller's to tell; a closed dialog leaves nothing to say.
    if (stored.is_ok()) log.publish(stored.value() ? DumpLog::doneSuccessfully : QString());
    co_return stored;
}

QCoro::Task<Result<DumpLoadPlan>> compareDumpWithBoard(ServiceRegistry &registry, QString text, DumpLog &log, BoardSerial board) {
    using R = Result<DumpLoadPlan>;
    const BoardConfiguration &config = registry.get<BoardConfiguration>();
    BoardRepository &repository = registry.get<BoardRepository>();
    Clock &clock = registry.get<Clock>();

    const Result<QList<DumpRow>> rows = validateDump(text, config.boardRegisters());
    if (rows.is_err()) co_return R::err(rows.error());

    struct Writable {
        DumpRow row;
        BoardRegister reg;
    };
    QList<Writable> writable;
    DumpLoadPlan plan;
    for (const DumpRow &row : rows.value()) {
        const BoardRegister reg = config.getBoardRegister(row.address).value();
        if (reg.accessType == BoardRegisterAccessType::readWrite) writable.append({row, reg});
        else ++plan.readOnly;
    }

    QList<int> toCompare;
    for (const Writable &w : writable) toCompare.append(w.row.address);
    WordReader comparing(repository, clock, toCompare, board);
    for (qsizetype i = 0; i < writable.size(); ++i) {
        log.publish(progress(QStringLiteral("Comparing register: "), i + 1, writable.size()));
        const Writable &w = writable[i];
        auto reading = comparing.read(w.row.address);
        const Expected<quint32, QString> onBoard = co_await std::move(reading);
        if (onBoard.isError()) {
            log.publish(DumpLog::errorReadingTheBoard);
            const auto refused = repository.refusal(board, false);
            co_return R::err(QStringLiteral("Register %1 could not be read (%2): nothing written").arg(w.row.address).arg(refused ? refused->message() : onBoard.error()));
        }
        if (onBoard.value() == w.row.value) ++plan.unchanged;
        else plan.changes.append(DumpChange{w.row.address, w.reg.description, w.reg.dataType, onBoard.value(), w.row.value});
    }
    co_return R::ok(std::move(plan));
}

QCoro::Task<Result<DumpLoadOutcome>> loadDumpOnBoard(ServiceRegistry &registry, QString text, DumpLog &log, ConfirmDumpLoad confirm) {
    using R = Result<DumpLoadOutcome>;
    const BoardConfiguration &config = registry.get<BoardConfiguration>();
    BoardRepository &repository = registry.get<BoardRepository>();
    Clock &clock = registry.get<Clock>();

    // The whole file is checked before the first write: a regulator is never left half loaded.
    if (const Result<QList<DumpRow>> rows = validateDump(text, config.boardRegisters()); rows.is_err()) co_return R::err(rows.error());
    const PhaseScope busy(log, DumpLog::Phase::loading);
    // The board compared is the only one written and verified.
    const std::optional<BoardSerial> board = repository.checkedBoard();
    if (!board) {
        log.publish(DumpLog::errorReadingTheBoard);
        co_return R::err(repository.refusal(std::nullopt, true)->message());
    }
    auto comparing = compareDumpWithBoard(registry, std::move(text), log, *board);
    Result<DumpLoadPlan> compared = co_await std::move(comparing);
    if (compared.is_err()) co_return R::err(compared.error());
    DumpLoadOutcome outcome;
    outcome.plan = std::move(compared.value());
    // Only the rows that would be written must lie in their registers' ranges,
    // and all of them before the first write.
    for (const DumpChange &change : outcome.plan.changes) {
        const BoardRegister reg = config.getBoardRegister(change.address).value();
        if (const auto outside = rangeError(reg, change.fileValue)) {
            log.publish(DumpLog::outOfRange);
            co_return R::err(QStringLiteral("Register %1 (%2): the file's %3 is refused: %4. Nothing written")
                                 .arg(change.address)
                                 .arg(change.description, change.fileText(), *outside));
        }
    }

    if (outcome.plan.changes.isEmpty()) {
        log.publish(DumpLog::nothingToWrite);
        co_return R::ok(outcome);
    }
    const qsizetype differing = outcome.plan.changes.size();
    log.setPhase(DumpLog::Phase::confirming);
    log.publish(differing == 1 ? QStringLiteral("1 register differs from the file: waiting for confirmation.")
                               : QStringLiteral("%1 registers differ from the file: waiting for confirmation.").arg(differing));
    auto asking = confirm(outcome.plan);
    outcome.confirmed = co_await std::move(asking);
    if (!outcome.confirmed) {
        log.publish(DumpLog::loadCancelled);
        co_return R::ok(outcome);
    }
    log.setPhase(DumpLog::Phase::loading);

    const QList<DumpChange> &changes = outcome.plan.changes;
    QList<const DumpChange *> acknowledged;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        qCDebug(lcBoard).noquote() << progress(QStringLiteral("Writing item: "), i + 1, changes.size());
        log.publish(progress(QStringLiteral("Writing register: "), i + 1, changes.size()));
        auto writing = repository.writeLongWord(changes[i].address, LongWord::fromUInt(changes[i].fileValue), *board);
        const BoardResult<Unit> written = co_await std::move(writing);
        // A refused write does not stop the load: the others may still go through.
        if (written.isError()) outcome.failures.append({changes[i].address, QStringLiteral("write failed: ") + written.error().message()});
        else acknowledged.append(&changes[i]);
    }
    outcome.written = int(acknowledged.size());

    // Read after the writes: nothing the compare read is taken for the board's value now.
    QList<int> toVerify;
    for (const DumpChange *change : acknowledged) toVerify.append(change->address);
    WordReader verifying(repository, clock, toVerify, board);
    for (qsizetype i = 0; i < acknowledged.size(); ++i) {
        log.publish(progress(QStringLiteral("Verifying register: "), i + 1, acknowledged.size()));
        const DumpChange &change = *acknowledged[i];
        auto reading = verifying.read(change.address);
        const Expected<quint32, QString> readBack = co_await std::move(reading);
        if (readBack.isError()) {
            outcome.failures.append({change.address, QStringLiteral("read back failed: ") + readBack.error()});
        } else if (readBack.value() != change.fileValue) {
            const DumpChange held{change.address, change.description, change.dataType, readBack.value(), change.fileValue};
            outcome.failures.append({change.address, QStringLiteral("holds %1 instead of %2").arg(held.boardText(), held.fileText())});
        }
    }

    if (outcome.failures.isEmpty()) {
        log.publish(DumpLog::doneSuccessfully);
    } else {
        for (const DumpWriteFailure &f : outcome.failures) logError(lcBoard, QStringLiteral("Load: register %1 %2").arg(f.address).arg(f.reason));
        log.publish(DumpLog::doneWithErrors(int(outcome.failures.size())));
    }
    co_return R::ok(outcome);
}

} // namespace orvato
