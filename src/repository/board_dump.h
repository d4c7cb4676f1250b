// Board dump files: every dumpable register of the board saved as text, and
// such a text checked, compared with the board and written back. Free
// functions over the registry's services; they run on the UI thread as chains
// of asynchronous steps, one board transaction at a time.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "boards/board_register.h"
#include "boards/dump_file.h"
#include "functional_programming_utils/result.h"
#include "model/board_serial.h"
#include "utils/clock.h"

namespace orvato {

class BoardRepository;
class ServiceRegistry;

// The dump's pacing of board reads: a request that fails is tried again up to
// 30 times, 500 ms apart, and the one that ends the tries, answered or refused
// by the board, is followed by 50 ms without a request, so the board is never
// asked back to back. keepTrying, when given, ends the retries early (the link
// is gone); refused, when given, names the failures not worth a retry.
struct DumpPacing {
    static constexpr int retries = 30;
    static constexpr std::chrono::milliseconds retryPause{500};
    static constexpr std::chrono::milliseconds pauseAfterRead{50};
};

template <typename R>
QCoro::Task<R> readPaced(Clock &clock, std::function<QCoro::Task<R>()> read, std::function<bool()> keepTrying = {},
                         std::function<bool(const R &)> refused = {}) {
    auto first = read();
    R result = co_await std::move(first);
    const auto wasRefused = [&] { return result.isError() && refused && refused(result); };
    for (int retry = 1; result.isError() && !wasRefused() && retry <= DumpPacing::retries && (!keepTrying || keepTrying()); ++retry) {
        co_await clock.sleep(DumpPacing::retryPause);
        auto again = read();
        result = co_await std::move(again);
    }
    if (result.isSuccess() || wasRefused()) co_await clock.sleep(DumpPacing::pauseAfterRead);
    co_return result;
}

// DUMP_LOG: the process-wide stream of dump and load progress texts, a
// broadcast (a listener hears only what is published after it connected), and
// the phase of the dump or load running, replayable. One instance in the
// registry; UI thread.
class DumpLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
public:
    // Set by the operations themselves; idle again however they end.
    enum class Phase { idle, dumping, loading, confirming };
    Q_ENUM(Phase)

    void publish(const QString &text) { emit message(text); }
    Phase phase() const { return _phase; }
    void setPhase(Phase phase);

    static inline const QString doneSuccessfully = QStringLiteral("Done successfully.");
    static inline const QString errorReadingTheBoard = QStringLiteral("Error reading the board.");
    // The outcomes of a load that are neither a success nor an error.
    static inline const QString nothingToWrite = QStringLiteral("Nothing to write: the board already holds the file's values.");
    static inline const QString loadCancelled = QStringLiteral("Load cancelled: nothing written.");
    static inline const QString outOfRange = QStringLiteral("Error: a value of the file lies outside its register's range; nothing written.");
    static QString doneWithErrors(int errors) { return QStringLiteral("Done with %1 errors.").arg(errors); }

signals:
    void message(const QString &text);
    void phaseChanged(orvato::DumpLog::Phase phase);

private:
    Phase _phase = Phase::idle;
};

// A writable register whose board value differs from the file's.
struct DumpChange {
    int address = 0;
    QString description;
    BoardRegisterDataType dataType = BoardRegisterDataType::uInt;
    quint32 boardValue = 0;
    quint32 fileValue = 0;
    // The values decoded by the register's data type, as the register editor shows them.
    QString boardText() const;
    QString fileText() const;
    bool operator==(const DumpChange &) const = default;
};

// What a load would do once the file is checked and the board read.
struct DumpLoadPlan {
    QList<DumpChange> changes; // file order
    int unchanged = 0;         // writable rows the board already holds
    int readOnly = 0;          // rows of read-only registers: never written
    bool operator==(const DumpLoadPlan &) const = default;
};

// A written register that failed: refused, or not holding the value afterwards.
struct DumpWriteFailure {
    int address = 0;
    QString reason;
    bool operator==(const DumpWriteFailure &) const = default;
};

// How a load ended once the file was good and the board read.
struct DumpLoadOutcome {
    DumpLoadPlan plan;
    bool confirmed = false;
    int written = 0;                   // writes the board acknowledged
    QList<DumpWriteFailure> failures;  // refused writes, then registers that did not keep their value
    bool succeeded() const { return confirmed && failures.isEmpty(); }
};

// Decides whether the plan's changes are written: the screen asks the
// technician, the command line answers by --dry-run. Never called for a plan
// without changes.
using ConfirmDumpLoad = std::function<QCoro::Task<bool>(DumpLoadPlan)>;

// The text of a saved dump file; progress on the registry's DumpLog.
QCoro::Task<Result<QString>> getDump(ServiceRegistry &registry);

// Writes a dump's text somewhere: true once a file is written, false when the
// technician chose no file.
using StoreDump = std::function<QCoro::Task<Result<bool>>(QString text)>;
// Reads the board and hands the text to store. Reading is not saving: "Done
// successfully." comes only once store has written the file, a save given up
// clears the status line, and the dump's phase lasts until then.
QCoro::Task<Result<bool>> saveDump(ServiceRegistry &registry, StoreDump store);
// Every register below address 400 in map order; address 0 is counted but not
// read. Runs of consecutive registers are read in one request each. Ends on the
// last "Reading register: " text: what the rows become is the caller's.
QCoro::Task<Result<QList<DumpRow>>> _getRawDumpData(ServiceRegistry &registry, DumpLog &log);

// One register a dump holds, with its register-map entry.
struct DumpedRegister {
    BoardRegister reg;
    quint32 value = 0;
    bool operator==(const DumpedRegister &) const = default;
};
// Every register below address 400 in map order, read with the dump's pacing
// (runs of consecutive registers in one request each); address 0 is counted
// but not read. Progress on log; the first register that cannot be read ends it.
QCoro::Task<Result<QList<DumpedRegister>>> readDumpRegisters(ServiceRegistry &registry, DumpLog &log, std::function<bool()> keepTrying = {});
// The nine comment lines that start a dump file, stamped with the clock's local time.
QString _datFileHeader(const Clock &clock);
// A dump file's whole text for registers read: the header, then one row each
// in their order. Every settings-file text the program makes is this one.
QString dumpFileText(const Clock &clock, const QList<DumpedRegister> &registers);

// The register's current value as unsigned.
QCoro::Task<Expected<quint32, QString>> queryBoard(BoardRepository &repository, int relativeAddress, std::optional<BoardSerial> board = std::nullopt);
// The same with the dump's pacing: whatever the failure, it is tried again.
QCoro::Task<Expected<quint32, QString>> queryBoardPaced(BoardRepository &repository, Clock &clock, int relativeAddress, std::function<bool()> keepTrying = {},
                                                        std::optional<BoardSerial> board = std::nullopt);

// Checks the whole text and reads the board's value of every writable row:
// what a load would write, without writing. Reads name board. Progress on log.
QCoro::Task<Result<DumpLoadPlan>> compareDumpWithBoard(ServiceRegistry &registry, QString text, DumpLog &log, BoardSerial board);

// Checks the whole text, reads the board's value of every writable row, asks
// confirm about the rows that differ, writes those and reads each back, runs
// of consecutive registers in one request each. An
// error only when nothing was written: a bad text, an unknown address, a
// board that cannot be read. Progress and the outcome go on log.
QCoro::Task<Result<DumpLoadOutcome>> loadDumpOnBoard(ServiceRegistry &registry, QString text, DumpLog &log, ConfirmDumpLoad confirm);

} // namespace orvato
