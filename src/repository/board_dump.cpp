#include "repository/board_dump.h"

#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "repository/board_repository.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/parsing.h"
#include "utils/service_registry.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <limits>

namespace orvato {

namespace {

// Registers from here on are not part of a dump.
constexpr int kFirstUndumpedAddress = 400;

QString progress(const QString &what, qsizetype n, qsizetype total) { return what + QString::number(n) + QLatin1Char('/') + QString::number(total); }

QCoro::Task<Expected<quint32, QString>> readPatiently(BoardRepository &repository, Clock &clock, int address, std::function<bool()> keepTrying = {}) {
    return readPaced<quint32>(clock, [&repository, address] { return queryBoard(repository, address); }, std::move(keepTrying));
}

// Holds the log in an operation's phase; back to idle however the operation ends.
class PhaseScope {
public:
    PhaseScope(DumpLog &log, DumpLog::Phase phase) : _log(log) { _log.setPhase(phase); }
    ~PhaseScope() { _log.setPhase(DumpLog::Phase::idle); }
    PhaseScope(const PhaseScope &) = delete;
    PhaseScope &operator=(const PhaseScope &) = delete;

private:
    DumpLog &_log;
};

} // namespace

void DumpLog::setPhase(Phase phase) {
    if (phase == _phase) return;
    _phase = phase;
    emit phaseChanged(phase);
}

QString DumpChange::boardText() const { return formatValueByType(dataType, LongWord::fromUInt(boardValue)).trimmed(); }
QString DumpChange::fileText() const { return formatValueByType(dataType, LongWord::fromUInt(fileValue)).trimmed(); }

QCoro::Task<Expected<quint32, QString>> queryBoard(BoardRepository &repository, int relativeAddress) {
    auto reading = repository.readLongWord(relativeAddress);
    const BoardResult<LongWord> word = co_await std::move(reading);
    co_return word.map([](const LongWord &w) { return w.toUInt(); }).mapError([](const OrvatoError &e) { return e.message(); });
}

QCoro::Task<Result<QList<DumpedRegister>>> readDumpRegisters(ServiceRegistry &registry, DumpLog &log, std::function<bool()> keepTrying) {
    const QList<BoardRegister> registers = registry.get<BoardConfiguration>().boardRegisters();
    BoardRepository &repository = registry.get<BoardRepository>();
    Clock &clock = registry.get<Clock>();
    const PhaseScope busy(log, DumpLog::Phase::dumping);
    // N counts every entry, the skipped ones too: the last message may read 180/260.
    const qsizetype total = registers.size();
    qsizetype n = 0;
    QList<DumpedRegister> read;
    for (const BoardRegister &reg : registers) {
        if (reg.relativeAddress >= kFirstUndumpedAddress) continue;
        ++n;
        qCDebug(lcBoard).noquote() << progress(QStringLiteral("log:dump:register "), n, total);
        log.publish(progress(QStringLiteral("Reading register: "), n, total));
        if (reg.relativeAddress <= 0) continue;
        auto reading = readPatiently(repository, clock, reg.relativeAddress, keepTrying);
        const Expected<quint32, QString> value = co_await std::move(reading);
        if (value.isError()) {
            log.publish(DumpLog::errorReadingTheBoard);
            co_return Result<QList<DumpedRegister>>::err(value.error());
        }
        read.append(DumpedRegister{reg, value.value()});
    }
    log.publish(DumpLog::doneSuccessfully);
    co_return Result<QList<DumpedRegister>>::ok(read);
}

QCoro::Task<Result<QList<DumpRow>>> _getRawDumpData(ServiceRegistry &registry, DumpLog &log) {
    auto reading = readDumpRegisters(registry, log);
    const Result<QList<DumpedRegister>> read = co_await std::move(reading);
    co_return read.map([](const QList<DumpedRegister> &registers) {
        QList<DumpRow> rows;
        rows.reserve(registers.size());
        for (const DumpedRegister &r : registers) rows.append(DumpRow{r.reg.relativeAddress, r.value, r.reg.description});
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

QCoro::Task<Result<QString>> getDump(ServiceRegistry &registry) {
    auto reading = _getRawDumpData(registry, registry.get<DumpLog>());
    const Result<QList<DumpRow>> rows = co_await std::move(reading);
    if (rows.is_err()) co_return Result<QString>::err(rows.error());
    QString text = _datFileHeader(registry.get<Clock>());
    for (const DumpRow &row : rows.value()) text += _formatRow(row);
    co_return Result<QString>::ok(text);
}

QCoro::Task<Result<DumpLoadOutcome>> loadDumpOnBoard(ServiceRegistry &registry, QString text, DumpLog &log, ConfirmDumpLoad confirm) {
    using R = Result<DumpLoadOutcome>;
    const BoardConfiguration &config = registry.get<BoardConfiguration>();
    BoardRepository &repository = registry.get<BoardRepository>();
    Clock &clock = registry.get<Clock>();

    // The whole file is checked before the first write: a regulator is never left half loaded.
    const Result<QList<DumpRow>> rows = validateDump(text, config.boardRegisters());
    if (rows.is_err()) co_return R::err(rows.error());
    const PhaseScope busy(log, DumpLog::Phase::loading);

    struct Writable {
        DumpRow row;
        BoardRegister reg;
    };
    QList<Writable> writable;
    DumpLoadOutcome outcome;
    for (const DumpRow &row : rows.value()) {
        const BoardRegister reg = config.getBoardRegister(row.address).value();
        if (reg.accessType == BoardRegisterAccessType::readWrite) writable.append({row, reg});
        else ++outcome.plan.readOnly;
    }

    for (qsizetype i = 0; i < writable.size(); ++i) {
        log.publish(progress(QStringLiteral("Comparing register: "), i + 1, writable.size()));
        const Writable &w = writable[i];
        auto reading = readPatiently(repository, clock, w.row.address);
        const Expected<quint32, QString> onBoard = co_await std::move(reading);
        if (onBoard.isError()) {
            log.publish(DumpLog::errorReadingTheBoard);
            co_return R::err(QStringLiteral("Register %1 could not be read (%2): nothing written").arg(w.row.address).arg(onBoard.error()));
        }
        if (onBoard.value() == w.row.value) ++outcome.plan.unchanged;
        else outcome.plan.changes.append(DumpChange{w.row.address, w.reg.description, w.reg.dataType, onBoard.value(), w.row.value});
    }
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
        auto writing = repository.writeLongWord(changes[i].address, LongWord::fromUInt(changes[i].fileValue));
        const BoardResult<Unit> written = co_await std::move(writing);
        // A refused write does not stop the load: the others may still go through.
        if (written.isError()) outcome.failures.append({changes[i].address, QStringLiteral("write failed: ") + written.error().message()});
        else acknowledged.append(&changes[i]);
    }
    outcome.written = int(acknowledged.size());

    for (qsizetype i = 0; i < acknowledged.size(); ++i) {
        log.publish(progress(QStringLiteral("Verifying register: "), i + 1, acknowledged.size()));
        const DumpChange &change = *acknowledged[i];
        auto reading = readPatiently(repository, clock, change.address);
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
