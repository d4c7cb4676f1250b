// alarms, log, stats: the board's active alarms, its alarm log and statistics.
#include "command.h"

#include "boards/alarm_configuration.h"
#include "boards/board_configuration.h"
#include "repository/alarm_exporter.h"
#include "repository/alarm_reader.h"
#include "repository/board_info_reader.h"
#include "repository/board_repository.h"

namespace orvato::cli {

namespace {

// The alarm catalogue depends on the board type: a failure status when it cannot be set.
QCoro::Task<std::optional<int>> identify(ServiceRegistry &registry) {
    // The task is kept in a named local, so it lives in this coroutine's frame for as long as the
    // await on it lasts.
    auto reading = registry.get<BoardInfoReader>().getType();
    const auto type = co_await std::move(reading);
    if (type.isError()) co_return failure(type.error());
    // The type read from the board has to reach AlarmConfiguration before supportedAlarms() is
    // asked for, so each command here calls identify() first.
    const auto set = registry.get<AlarmConfiguration>().setBoardType(type.value());
    if (set.is_err()) co_return failure(set.error());
    // Empty means go on. A value is the exit status of a failure already reported, and the caller
    // returns it unchanged.
    co_return std::nullopt;
}

// Reads one long word at the address the board configuration gives and has AlarmReader turn it
// into alarms using the catalogue set by identify(). When the word yields no alarm, nothing is
// printed and the status is still 0.
QCoro::Task<int> activeAlarms(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto identifying = identify(registry);
    const auto failed = co_await std::move(identifying);
    if (failed) co_return *failed;
    auto reading = registry.get<BoardRepository>().readLongWord(registry.get<BoardConfiguration>().alarmsRegisterAddress());
    const auto word = co_await std::move(reading);
    if (word.isError()) co_return failure(word.error().message());
    for (const Alarm &a : AlarmReader::alarmsInWord(registry.get<AlarmConfiguration>().supportedAlarms().value(), word.value()))
        out(a.description + QStringLiteral(" [") + a.mnemonic + QLatin1Char(']'));
    co_return 0;
}

// Joins the mnemonics with commas and no spaces, so A and B give "A,B". An empty list gives
// "none", which keeps a log line from ending in a blank.
QString alarmNames(const QList<Alarm> &alarms) {
    QStringList names;
    for (const Alarm &a : alarms) names << a.mnemonic;
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(','));
}

QCoro::Task<int> alarmLog(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto identifying = identify(registry);
    const auto failed = co_await std::move(identifying);
    if (failed) co_return *failed;
    auto reading = registry.get<AlarmReader>().getLogs();
    const auto logs = co_await std::move(reading);
    if (logs.isError()) co_return failure(logs.error());
    // With --csv the exporter's text is handed over in one piece. Otherwise there is one line per
    // entry: a duration of 12 without alarms prints "12 s none".
    if (c.options.csv) outRaw(registry.get<AlarmExporter>().exportLogs(logs.value()));
    else
        for (const AlarmStateLog &log : logs.value()) out(QString::number(log.duration) + QStringLiteral(" s ") + alarmNames(log.alarms));
    co_return 0;
}

QCoro::Task<int> alarmStatistics(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto identifying = identify(registry);
    const auto failed = co_await std::move(identifying);
    if (failed) co_return *failed;
    auto reading = registry.get<AlarmReader>().getStats();
    const auto stats = co_await std::move(reading);
    if (stats.isError()) co_return failure(stats.error());
    // In the plain listing an entry without an alarm is labelled "System OK", so s.alarm must be
    // tested before its description is read. Such an entry with count 3 and duration 120 prints
    // "System OK: 3 events, 120 s".
    if (c.options.csv) outRaw(registry.get<AlarmExporter>().exportStats(stats.value()));
    else
        for (const AlarmStatistics &s : stats.value())
            out((s.alarm ? s.alarm->description : QStringLiteral("System OK")) + QStringLiteral(": ") + QString::number(s.count) + QStringLiteral(" events, ") +
                QString::number(s.duration) + QStringLiteral(" s"));
    co_return 0;
}

// With Needs::link, run() connects before the command and disconnects after it, so none of these
// functions does so itself. The check of alarms also refuses --csv, because activeAlarms() has no
// CSV form.
constexpr Command kCommands[] = {
    {.name = "alarms", .check = noCsvNorDryRun, .needs = Needs::link, .run = activeAlarms},
    {.name = "log", .check = dryRunMisplaced, .needs = Needs::link, .run = alarmLog},
    {.name = "stats", .check = dryRunMisplaced, .needs = Needs::link, .run = alarmStatistics},
};

} // namespace

// The span refers to an array with static storage, so pointers into it, such as those
// findCommand() returns, stay valid until the program ends.
std::span<const Command> alarmCommands() { return kCommands; }

} // namespace orvato::cli
