// fleet init, push, history: the company's shared archive on PostgreSQL.
#include "command.h"

#include "fleet/fleet_client.h"
#include "fleet/fleet_schema.h"
#include "fleet/fleet_url.h"
#include "utils/environment.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

namespace orvato::cli {

namespace {

// The text is read as 64 bits and then held against 0xFFFFFFFF, so 4294967295 passes and
// 4294967296 gives nullopt instead of wrapping round to 0. Zero passes.
std::optional<quint32> serialOf(const QString &text) {
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    if (!ok || n > 0xFFFFFFFFull) return std::nullopt;
    return quint32(n);
}

// Position 0 is the sub-command here, not the word fleet: "fleet history 1234" leaves two
// positionals. value(0) gives an empty string when there are none, so a bare "fleet" ends in the
// first error. runFleet indexes the positionals and unwraps the serial number on the strength of
// this check.
std::optional<QString> checkFleet(const Options &o) {
    const QString sub = o.positional.value(0);
    if (sub != QLatin1String("init") && sub != QLatin1String("push") && sub != QLatin1String("history"))
        return QStringLiteral("fleet takes init, push or history SERIAL");
    // The size is tested first, so positional[1] exists by the time it is parsed.
    if (sub == QLatin1String("history") && (o.positional.size() != 2 || !serialOf(o.positional[1])))
        return QStringLiteral("fleet history needs one serial number");
    if (sub != QLatin1String("history") && o.positional.size() != 1) return QStringLiteral("fleet %1 takes no argument").arg(sub);
    if (sub != QLatin1String("history") && o.json) return QStringLiteral("--json goes with fleet history");
    return noCsvNorDryRun(o);
}

// UTC with a trailing Z and no milliseconds, the same form in the table and in the JSON.
QString when(const QDateTime &time) { return time.toUTC().toString(Qt::ISODate); }

// Sessions name their time "start" and add seconds and samples; reports and dumps name it "time"
// and leave both out. An empty list gives an empty array, so the key is still there for a reader
// of the JSON.
QJsonArray entriesJson(const QList<FleetHistoryEntry> &entries, bool sessions) {
    // This local hides the out() that prints a line; nothing in here can print through it.
    QJsonArray out;
    for (const FleetHistoryEntry &e : entries) {
        QJsonObject o{{QStringLiteral("id"), e.id}, {sessions ? QStringLiteral("start") : QStringLiteral("time"), when(e.time)}, {QStringLiteral("technician"), e.technician}};
        if (sessions) {
            o.insert(QStringLiteral("seconds"), e.seconds);
            o.insert(QStringLiteral("samples"), e.samples);
        }
        out.append(o);
    }
    return out;
}

// A heading with its count is printed even for an empty list, and a missing technician shows as
// "-", so the last column is not left blank.
void printTable(const BoardHistory &h) {
    out(QStringLiteral("Board %1%2").arg(h.serial).arg(h.board.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(h.board)));
    const auto technician = [](const QString &name) { return name.isEmpty() ? QStringLiteral("-") : name; };
    out(QStringLiteral("Sessions: %1").arg(h.sessions.size()));
    // Seconds are padded to 6 places and samples to 8, so 90 seconds gets four spaces before it; a
    // longer number is not cut. The technician is put in last because each arg() also scans text
    // put in before it, and a name holding "%3" would be changed.
    for (const auto &e : h.sessions)
        out(QStringLiteral("  %1  %2 s  %3 samples  %4").arg(when(e.time)).arg(e.seconds, 6).arg(e.samples, 8).arg(technician(e.technician)));
    out(QStringLiteral("Reports: %1").arg(h.reports.size()));
    for (const auto &e : h.reports) out(QStringLiteral("  %1  %2").arg(when(e.time), technician(e.technician)));
    out(QStringLiteral("Settings files: %1").arg(h.dumps.size()));
    for (const auto &e : h.dumps) out(QStringLiteral("  %1  %2").arg(when(e.time), technician(e.technician)));
}

// For a failed connection or push only: errors about the schema are printed without this prefix.
QString unreachable(const QString &why) { return QStringLiteral("the fleet cannot be reached: ") + why; }

// The database work of each sub-command runs on a pool thread, so waiting for it does not block
// the main thread. The lambdas hold copies of the URL and the serial number, and the results come
// back by value.
QCoro::Task<int> runFleet(Context &c) {
    const QString url = c.registry->get<Environment>().fleetUrl();
    if (url.isEmpty()) co_return usage(QStringLiteral("no fleet is set up: set FLEET_URL (in the environment or \".env\")"));
    // A missing or malformed URL ends with status 2, like a wrong argument, before any connection
    // is tried.
    const auto checked = checkFleetUrl(url);
    if (checked.is_err()) co_return usage(checked.error());
    const QString sub = c.options.positional[0];

    if (sub == QLatin1String("push")) {
        // Each awaited task is a named local: g++ 12 destroys a temporary in a co_await expression twice.
        auto pushing = QtConcurrent::run([url] { return pushLocalArchive(url); });
        const auto report = co_await std::move(pushing);
        if (report.is_err()) co_return failure(unreachable(report.error()));
        // A push that gives a report may still be incomplete: single items can have failed, or the
        // link can have gone midway.
        const FleetPushReport &r = report.value();
        out(QStringLiteral("Pushed %1 item%2; %3 already in the fleet.").arg(r.pushed).arg(r.pushed == 1 ? "" : "s").arg(r.alreadyThere));
        // failure() is called for its message alone; the exit status comes from complete() below,
        // once everything has been listed.
        for (const QString &f : r.failed) failure(QStringLiteral("not pushed: ") + f);
        if (!r.lost.isEmpty()) failure(QStringLiteral("the fleet went away (%1); %2 items wait for the next push").arg(r.lost).arg(r.notTried));
        co_return r.complete() ? 0 : 1;
    }

    if (sub == QLatin1String("init")) {
        // The client is made, used and destroyed inside the lambda, so it does not leave the pool
        // thread.
        auto initialising = QtConcurrent::run([url]() -> Result<int> {
            auto client = FleetClient::connect(url);
            if (client.is_err()) return Result<int>::err(unreachable(client.error()));
            return client.value()->init();
        });
        const auto version = co_await std::move(initialising);
        if (version.is_err()) co_return failure(version.error());
        out(QStringLiteral("The fleet's schema is at version %1.").arg(version.value()));
        co_return 0;
    }

    // Unwrapped without a test: checkFleet refuses a history whose serial number does not parse.
    const quint32 serial = *serialOf(c.options.positional[1]);
    auto reading = QtConcurrent::run([url, serial]() -> Result<BoardHistory> {
        auto client = FleetClient::connect(url);
        if (client.is_err()) return Result<BoardHistory>::err(unreachable(client.error()));
        // Reading needs no upgrade, but a newer schema may mean other rows.
        auto version = fleetSchemaVersion(client.value()->connection());
        if (version.is_err()) return Result<BoardHistory>::err(version.error());
        // If the program knows up to 3, then 1 to 3 are read, 4 is refused here and 0 is refused
        // below as a fleet without tables.
        if (version.value() > fleetSchemaKnown())
            return Result<BoardHistory>::err(QStringLiteral("The fleet's schema is version %1; this program knows up to %2: update Orvato.")
                                                 .arg(version.value())
                                                 .arg(fleetSchemaKnown()));
        if (version.value() == 0) return Result<BoardHistory>::err(QStringLiteral("the fleet has no tables yet: run orvato-cli fleet init"));
        return client.value()->history(serial);
    });
    const auto history = co_await std::move(reading);
    if (history.is_err()) co_return failure(history.error());
    const BoardHistory &h = history.value();
    if (c.options.json) {
        // qint64 holds the whole range of a serial number; an int would turn those above
        // 2147483647 negative.
        const QJsonObject json{{QStringLiteral("serial"), qint64(h.serial)},
                               {QStringLiteral("board"), h.board},
                               {QStringLiteral("sessions"), entriesJson(h.sessions, true)},
                               {QStringLiteral("reports"), entriesJson(h.reports, false)},
                               {QStringLiteral("dumps"), entriesJson(h.dumps, false)}};
        // The indented JSON already ends with a line end, so out() would add an empty line.
        outRaw(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)));
    } else {
        printTable(h);
    }
    co_return 0;
}

// One line of the table serves all three sub-commands. They need the engine for the Environment
// that holds the URL, but no link to a board.
constexpr Command kCommands[] = {
    {.name = "fleet", .check = checkFleet, .needs = Needs::startUp, .run = runFleet},
};

} // namespace

std::span<const Command> fleetCommands() { return kCommands; }

} // namespace orvato::cli
