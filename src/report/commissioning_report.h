// The commissioning report: what the technician found and left on the board,
// gathered from the connected board by reads only into plain values, which
// the PDF writer (report/report_pdf.h) draws without a board. The values are
// the texts the program's screens show. Gathering runs on the UI thread; the
// values are plain data, usable from any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <optional>

#include "functional_programming_utils/result.h"
#include "model/alarm.h"
#include "model/alarm_records.h"
#include "model/session.h"
#include "repository/load_step_results.h"
#include "repository/stored_copies.h"

namespace orvato {

class BoardConfiguration;
class ServiceRegistry;

// One line of the report: its label and its value as the screen shows it, or
// why the value could not be read.
struct ReportEntry {
    QString label;
    QString value;
    QString error;  // not empty: the value could not be read
    QString remark; // not empty: why the reader should doubt the value (outside its range, the board's words disagree)
    bool operator==(const ReportEntry &) const = default;
};

// A titled list of entries: the board, one setting, the live values.
struct ReportGroup {
    QString title;
    QList<ReportEntry> entries;
    bool operator==(const ReportGroup &) const = default;
};

// One described bit of a word and whether it is set.
struct ReportFlag {
    QString name; // the mnemonic; status flags have none
    QString description;
    bool on = false;
    bool operator==(const ReportFlag &) const = default;
};

// Configuration word 1 or 2, or the status word, with each described flag.
struct ReportFlagWord {
    QString title;
    std::optional<quint32> value; // none: see error
    QString error;
    QList<ReportFlag> flags;
    QString remark; // not empty: where another of the board's words says otherwise
    bool operator==(const ReportFlagWord &) const = default;
};

// Each part has its error text when it could not be read.
struct ReportAlarms {
    QList<Alarm> active;
    QString activeError;
    QList<AlarmStatistics> statistics; // slots with events, "System OK" first
    QString statisticsError;
    QList<AlarmStateLog> latestLogs; // newest first
    QString logsError;
    bool operator==(const ReportAlarms &) const = default;
};

// How many of the newest alarm log entries the report lists.
inline constexpr int reportLogEntries = 20;

// A measured value as the dashboard's tiles show it live: two decimals, then
// the unit after a space when there is one.
QString measurementText(double value, const QString &unit);

// Over the finite values of a line.
struct LineFigures {
    double min = 0;
    double mean = 0;
    double max = 0;
    bool operator==(const LineFigures &) const = default;
};
// None for a line without a finite value.
std::optional<LineFigures> lineFigures(const QList<Sample> &samples);

// One line of a recorded session.
struct ReportLine {
    QString name;
    QString unit; // the register map's; may be empty
    QList<Sample> samples;
    std::optional<LineFigures> figures;
    bool operator==(const ReportLine &) const = default;
};

// A recorded session: voltage, frequency and excitation, the dashboard's
// lines in its order (and colours, sessionLineColours).
struct ReportSession {
    QString name; // the board name it was recorded under; may be empty
    qint64 startMs = 0;
    qint64 durationSecs = 0;
    std::array<ReportLine, 3> lines;
    bool operator==(const ReportSession &) const = default;
};
ReportSession reportSession(const Session &session, const BoardConfiguration &config);

// One register of the appendix: a register the dump would write, with its
// value as the report shows it elsewhere (a setting as its screen shows it, a
// live value as the dashboard does), else decoded by its data type as the
// register editor does; a word of flags in hexadecimal with the flags set.
struct ReportRegister {
    int address = 0;
    QString description;
    QString value;
    QString unit;
    QString remark; // as ReportEntry's
    bool operator==(const ReportRegister &) const = default;
};

// "implausible" when a single-precision value read from the board is plainly
// none it would hold (not a number, infinite, vanishingly small or huge), the
// report then showing its bits; else empty.
QString implausibleFloatRemark(double value);

// A word of flags as the report writes it: "0x0000003C".
QString hexWordText(quint32 word);

struct ReportAppendix {
    QList<ReportRegister> registers;
    QString error; // not empty: the registers could not all be read
    QString dump;  // the registers read as a settings file's text; empty with error
    bool operator==(const ReportAppendix &) const = default;
};

struct CommissioningReport {
    QDateTime createdAt; // local time
    QString technician;
    QString notes;
    QString link;
    // For every page's footer: the board type as the program names it and
    // the serial number, or "unknown".
    QString boardType;
    QString serialNumber;
    ReportGroup board;
    QList<ReportGroup> settings;
    QList<ReportFlagWord> words; // configuration word 1, configuration word 2, status word
    ReportAlarms alarms;
    ReportGroup live;
    std::optional<ReportSession> session;
    std::optional<LoadStepRecord> loadStep; // the latest test of this board, never another's
    ReportAppendix appendix;
    bool operator==(const CommissioningReport &) const = default;
};

// The name a saved report is offered under, before the time stamp of the export.
QString reportFileName(const CommissioningReport &report);

// The facts of the report's copy in the local archive: its board, technician
// and time, the settings and active alarms as the report shows them, and the
// appendix's registers as a settings file. savedAs is the keeper's.
StoredCopyFacts reportCopyFacts(const CommissioningReport &report);

// What the technician adds to the report.
struct ReportRequest {
    QString technician;
    QString notes;
    std::optional<Session> session;
};

// The technician's name of the report: technicianName() at first, and the
// name given for a report is that setting from then on. The notes are not
// remembered: they speak of one customer's machine, and start empty for each
// report.
struct ReportAuthor {
    QString technician;
    static ReportAuthor load();
    void save() const;
};

// Each step of the reading as it starts, and the dump's progress texts.
using ReportProgress = std::function<void(const QString &text)>;

// Why session may not go into a report on the board with this serial number
// (it was recorded on another board); empty when it may.
std::optional<QString> otherBoardsSession(const Session &session, quint32 connectedSerial);

// Reads what the report holds from the connected board, one read after the
// other with the dump's pacing, and never writes. Fails only when the board
// is not connected or is lost meanwhile, or when the session given was
// recorded on another board; any other value that cannot be read is in the
// report with the reason.
QCoro::Task<Result<CommissioningReport>> gatherReport(ServiceRegistry &registry, ReportRequest request, ReportProgress progress = {});

} // namespace orvato
