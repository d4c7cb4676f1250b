// orvato-cli's commands: what run() hands a command, the line of the command
// table each family gives, and the output every command writes. Main thread.
#pragma once

#include "bootstrapper.h"
#include "model/board_serial.h"
#include "model/load_step.h"
#include "model/session.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>

namespace orvato::cli {

// The text --help prints and every usage error ends with.
extern const char *const kUsage;

// How read and write show a long word.
enum class As { uInt, int_, float_, binary };

// The command line, parsed: the command's name is the first positional.
struct Options {
    StartupOptions startup;
    DataSourceType type = DataSourceType::wifi;
    QStringList positional;
    int count = 1;
    std::optional<As> as;
    int seconds = 0;
    std::optional<int> reconnect; // record: seconds a dropped link is tried again
    // sessions / export
    std::optional<QString> board;
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QString> outPath;
    bool csv = false;
    bool dryRun = false;
    bool trace = false;
    // report
    std::optional<QString> sessionFile;
    std::optional<QString> technician;
    std::optional<QString> notes;
    // step-test
    std::optional<QString> performanceClass;
    std::optional<double> ratedVoltage;
    std::optional<double> ratedFrequency;
    bool json = false;
};

// One command's run: its options, the engine once started, and what the steps
// before the link found for the run.
struct Context {
    const Options &options;
    ServiceRegistry *registry = nullptr;
    QString dumpText;       // load: the file, already checked against the register map
    quint32 writeValue = 0; // write: the value as the register holds it
    std::optional<Session> session; // report: the session file given, read
    std::optional<BoardSerial> board; // the board the connect checked: the only one written
    std::optional<PerformanceClass> performanceClass; // step-test: the class named, found in the class file
};

// What run() sets up before a command's own run.
enum class Needs {
    files,   // the session files only: no start-up, no board
    startUp, // the engine; the command opens its own link
    link,    // the engine and a link to the board, open for the run only
};

// One line of the command table.
struct Command {
    const char *name;
    // A usage error in the options, found before anything starts.
    std::optional<QString> (*check)(const Options &);
    Needs needs;
    // With the register map, before the link opens: an exit status stops the command there.
    std::optional<int> (*prepare)(Context &) = nullptr;
    QCoro::Task<int> (*run)(Context &) = nullptr;
    // Draws text with Qt's fonts, so main() makes a QGuiApplication.
    bool drawsText = false;
};

// Each family's commands, from its own file; cli.cpp lists the families.
std::span<const Command> registerCommands(); // registers.cpp
std::span<const Command> sessionCommands();  // sessions.cpp
std::span<const Command> alarmCommands();    // alarms.cpp
std::span<const Command> dumpCommands();     // dumps.cpp
std::span<const Command> reportCommands();   // report.cpp
std::span<const Command> passwordCommands(); // password.cpp
std::span<const Command> stepTestCommands(); // step_test.cpp
std::span<const Command> fleetCommands();    // fleet.cpp

inline void out(const QString &line) {
    std::fputs(qPrintable(line), stdout);
    std::fputc('\n', stdout);
}

// The text exactly as a file would hold it: no line end added.
inline void outRaw(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Raw bytes: the CSV must reach the file or pipe exactly as built.
inline bool writeStdout(const QByteArray &bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) && std::fflush(stdout) == 0;
}

// A board or link failure: exit status 1.
inline int failure(const QString &message) {
    std::fprintf(stderr, "orvato-cli: %s\n", qPrintable(message));
    return 1;
}

// A usage error: exit status 2.
inline int usage(const QString &message) {
    std::fprintf(stderr, "orvato-cli: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

// The first error of a command's checks, in the order they are listed. Every
// command checks in one order: arguments, --csv, --seconds, files, --dry-run.
inline std::optional<QString> firstError(std::initializer_list<std::optional<QString>> errors) {
    for (const auto &error : errors)
        if (error) return error;
    return std::nullopt;
}

inline std::optional<QString> csvMisplaced(const Options &o) {
    if (o.csv) return QStringLiteral("--csv goes with log, stats or step-test");
    return std::nullopt;
}

inline std::optional<QString> dryRunMisplaced(const Options &o) {
    if (o.dryRun) return QStringLiteral("--dry-run goes with load");
    return std::nullopt;
}

// Neither --csv nor --dry-run: the check of a command that takes no option of its own.
inline std::optional<QString> noCsvNorDryRun(const Options &o) { return firstError({csvMisplaced(o), dryRunMisplaced(o)}); }

inline std::optional<QString> fileMissing(const Options &o, const QString &command) {
    if (o.positional.size() != 1) return command + QStringLiteral(" needs one file");
    return std::nullopt;
}

} // namespace orvato::cli
