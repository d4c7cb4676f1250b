/*
 * Runs one orvato-cli command and turns its outcome into an exit status: 0 for success, 1 for a
 * failure while running, 2 for a usage error or a report session from another board. run() answers
 * help, version and serve first; otherwise parse() fills an Options, the command table supplies
 * the checks, and a Context carries what later steps need. The table entry also decides how much
 * is started: nothing, the engine alone, or the engine with an open link. Option checks come
 * before start-up and the prepare step before the link. Results go to standard output, while
 * errors, progress and trace lines go to standard error.
 */
#include "cli.h"
#include "serve.h"

#include "bootstrapper.h"
#include "boards/alarm_configuration.h"
#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "libmodbus/bus_traffic.h"
#include "repository/board_dump.h"
#include "repository/board_info_reader.h"
#include "repository/alarm_exporter.h"
#include "repository/alarm_reader.h"
#include "repository/board_repository.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"
#include "repository/voltage_manager.h"
#include "model/session_filter.h"
#include "report/commissioning_report.h"
#include "report/report_pdf.h"
#include "utils/clock.h"
#include "utils/environment.h"
#include "utils/formatter.h"
#include "utils/parsing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <coroutine>
#include <initializer_list>
#include <iterator>

#include <cstdio>

namespace orvato::cli {

namespace {

// Printed on standard output for --help and after the message of a usage error on standard error.
// It is kept by hand, so a new option or command has to be added here as well as in parse() or
// kCommands.
const char *kUsage =
    "usage: orvato-cli [--link sim|usb|wifi] [--host H] [--port P] [--serial-port DEV] [--assets DIR] [--simulate] [--trace] COMMAND\n"
    "       orvato-cli --help | --version\n"
    "  --trace: each bus transaction on standard error, tab-separated: time, link, function, address,\n"
    "           register count, outcome, latency in ms\n"
    "commands:\n"
    "  info                                   board type and serial number\n"
    "  read ADDRESS [--count N] [--as T]      N long words from ADDRESS (T: uint, int, float, binary)\n"
    "  write ADDRESS VALUE [--as T]           one long word, in the register's own type and range\n"
    "  record --seconds N [--reconnect S]     record a session, print its file; a link that drops is tried\n"
    "                                         again every 2 s for S seconds (default: RECONNECT_SECONDS of\n"
    "                                         the settings) and the session goes on in the same file\n"
    "  alarms | log | stats                   active alarms, alarm log, alarm statistics\n"
    "  log --csv | stats --csv                the alarm log or statistics as the screens save them\n"
    "  sessions [--board TEXT] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                                         recorded sessions, newest first (no board needed)\n"
    "  export FILE [--out PATH]               a session file as CSV (no board needed)\n"
    "  dump FILE                              the board's settings saved as a dump file\n"
    "  load FILE [--dry-run]                  the registers FILE changes, one a line (address, description,\n"
    "                                         board value, file value, tab-separated); without --dry-run\n"
    "                                         they are written and read back\n"
    "  report FILE [--session FILE] [--technician NAME] [--notes TEXT]\n"
    "                                         the commissioning report as a PDF, with the recorded session\n"
    "                                         FILE when given; the board is only read; the technician's name\n"
    "                                         is remembered for the next report, the notes are not\n"
    "  hash-password                          the register editor's password read from standard input, as the\n"
    "                                         line for the system-wide settings file (a salted hash)\n"
    "  serve --tcp [HOST:]PORT | --rtu DEVICE [--serial N]  the simulated board (serial number N, 100001 unless given) as Modbus slave 1 until SIGINT or SIGTERM\n";

// For results made of lines; the line end is added here, so callers pass text without one.
void out(const QString &line) {
    std::fputs(qPrintable(line), stdout);
    std::fputc('\n', stdout);
}

// The text exactly as a file would hold it: no line end added.
void outRaw(const QString &text) {
    // Encoded as UTF-8 explicitly and written by length, so the text does not pass through the
    // local encoding or stop at a null character.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Reports and returns the status in one step, so a command can end with co_return failure(...).
// Status 1 means the command line was understood but the work did not succeed.
int failure(const QString &message) {
    std::fprintf(stderr, "orvato-cli: %s\n", qPrintable(message));
    return 1;
}

// Status 2 lets a script tell a wrong command line from a failed run, which gives 1.
int usage(const QString &message) {
    std::fprintf(stderr, "orvato-cli: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

// How the bits of a long word are shown. The trailing underscores are there because int and float
// are keywords.
enum class As { uInt, int_, float_, binary };

// Accepts exactly the four lower-case names; anything else gives nullopt, which parse() turns into
// the --as error.
std::optional<As> parseAs(const QString &text) {
    if (text == QLatin1String("uint")) return As::uInt;
    if (text == QLatin1String("int")) return As::int_;
    if (text == QLatin1String("float")) return As::float_;
    if (text == QLatin1String("binary")) return As::binary;
    return std::nullopt;
}

// The reverse of parseAs, used to name both types when --as disagrees with the register.
QString asName(As as) {
    switch (as) {
    case As::uInt: return QStringLiteral("uint");
    case As::int_: return QStringLiteral("int");
    case As::float_: return QStringLiteral("float");
    case As::binary: return QStringLiteral("binary");
    }
    return QString();
}

// The type from the register map, used when --as is not given. An address the map does not know is
// no error here: it is treated as uint, so such a register can still be read and shown.
As asOfRegister(const BoardConfiguration &config, int address) {
    const auto reg = config.getBoardRegister(address);
    if (reg.isError()) return As::uInt;
    switch (reg.value().dataType) {
    case BoardRegisterDataType::float_: return As::float_;
    case BoardRegisterDataType::int_: return As::int_;
    case BoardRegisterDataType::binary: return As::binary;
    case BoardRegisterDataType::uInt: break;
    }
    return As::uInt;
}

// Interprets the same word in one of four ways; the word itself carries no type, so a wrong As
// gives a plausible but wrong number and no error.
QString textOf(LongWord w, As as) {
    switch (as) {
    case As::uInt: return QString::number(w.toUInt());
    case As::int_: return QString::number(w.toInt());
    case As::float_: return shortestDoubleText(w.toDouble());
    case As::binary: return toBinaryString(w.toUInt()).trimmed();
    }
    return QString();
}

// Everything the command line can say, for all commands together. Optional fields mean "not
// given", which the checks and defaults need to tell apart from a given value.
struct Options {
    StartupOptions startup;
    DataSourceType type = DataSourceType::wifi;
    QStringList positional;
    int count = 1;
    // Empty means that each register is shown in its own type from the register map.
    std::optional<As> as;
    // Zero stands for "not given": parse() accepts 1 to 86400 only, and secondsMissing relies on
    // that.
    int seconds = 0;
    // Optional because 0 is a value the user may give, unlike for seconds; when empty, the
    // connection manager keeps the setting it already has.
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
};

// An error text for a malformed command line; links are where the board is
// looked for unless the line says otherwise.
std::optional<QString> parse(const QStringList &args, Options &o, LinkSettings links) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Consumes the following argument whatever it looks like, even one that starts with two
        // dashes: "--notes --csv" makes "--csv" the notes and does not set the csv flag.
        auto next = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // The next argument as a whole number from min to max.
        auto nextInt = [&](int min, int max) -> std::optional<int> {
            const auto v = next();
            const auto n = v ? tryParseInt(*v) : std::nullopt;
            // Missing, not a number and out of range all end as nullopt, so each caller has one
            // message for the three. With --count, 4096 passes and 4097 is refused.
            if (!n || *n < min || *n > max) return std::nullopt;
            return int(*n);
        };
        if (a == QLatin1String("--simulate")) {
            o.startup.forceSimulate = true;
        } else if (a == QLatin1String("--link")) {
            const auto v = next();
            // sim is not a link type of its own: it sets the same start-up flag as --simulate and
            // leaves type as it was.
            if (v == QStringLiteral("sim")) o.startup.forceSimulate = true;
            else if (v == QStringLiteral("usb")) o.type = DataSourceType::usb;
            else if (v == QStringLiteral("wifi")) o.type = DataSourceType::wifi;
            else return QStringLiteral("--link takes sim, usb or wifi");
        } else if (a == QLatin1String("--host")) {
            const auto v = next();
            if (!v) return QStringLiteral("--host needs an address");
            links.wifiHost = *v;
        } else if (a == QLatin1String("--port")) {
            const auto port = nextInt(1, 65535);
            if (!port) return QStringLiteral("--port takes a TCP port");
            links.wifiPort = *port;
        } else if (a == QLatin1String("--serial-port")) {
            const auto v = next();
            if (!v) return QStringLiteral("--serial-port needs a device");
            // Replaces the whole list from the settings, so that only the named device is looked
            // at.
            links.serialPorts = {*v};
        } else if (a == QLatin1String("--assets")) {
            const auto v = next();
            if (!v) return QStringLiteral("--assets needs a folder");
            o.startup.assetsDir = *v;
        } else if (a == QLatin1String("--count")) {
            const auto n = nextInt(1, 4096);
            if (!n) return QStringLiteral("--count takes a number of long words from 1 to 4096");
            o.count = *n;
        } else if (a == QLatin1String("--as")) {
            const auto v = next();
            o.as = v ? parseAs(*v) : std::nullopt;
            if (!o.as) return QStringLiteral("--as takes uint, int, float or binary");
        } else if (a == QLatin1String("--seconds")) {
            const auto n = nextInt(1, 86400);
            if (!n) return QStringLiteral("--seconds takes a number of seconds from 1 to 86400");
            o.seconds = *n;
        } else if (a == QLatin1String("--reconnect")) {
            o.reconnect = nextInt(0, EnvironmentImpl::maxReconnectSeconds);
            if (!o.reconnect) return QStringLiteral("--reconnect takes a number of seconds from 0 to %1").arg(EnvironmentImpl::maxReconnectSeconds);
        } else if (a == QLatin1String("--board")) {
            // The assignment is meant: the argument is stored and then tested for being there. An
            // empty text still counts as given.
            if (!(o.board = next())) return QStringLiteral("--board needs a text");
        } else if (a == QLatin1String("--from")) {
            if (!(o.from = next())) return QStringLiteral("--from needs a date YYYY-MM-DD");
        } else if (a == QLatin1String("--to")) {
            if (!(o.to = next())) return QStringLiteral("--to needs a date YYYY-MM-DD");
        } else if (a == QLatin1String("--out")) {
            if (!(o.outPath = next())) return QStringLiteral("--out needs a file");
        } else if (a == QLatin1String("--session")) {
            if (!(o.sessionFile = next())) return QStringLiteral("--session needs a session file");
        } else if (a == QLatin1String("--technician")) {
            if (!(o.technician = next())) return QStringLiteral("--technician needs a name");
        } else if (a == QLatin1String("--notes")) {
            if (!(o.notes = next())) return QStringLiteral("--notes needs a text");
        } else if (a == QLatin1String("--csv")) {
            o.csv = true;
        } else if (a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (a == QLatin1String("--trace")) {
            o.trace = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option ") + a;
        } else {
            // Only two leading dashes make an option, so in "write 100 -5" the -5 arrives here as
            // the value.
            o.positional << a;
        }
    }
    // links is a copy of the caller's settings with the overrides applied; it is handed over only
    // once the whole line has been accepted.
    o.startup.linkSettings = links;
    return std::nullopt;
}

// One command's run: its options, the engine once started, and what the steps
// before the link found for the run.
struct Context {
    // A reference, so the Options must outlive the context; in run() both live in the same
    // coroutine frame.
    const Options &options;
    // Stays null for the commands that need files only, which therefore must not touch it.
    ServiceRegistry *registry = nullptr;
    QString dumpText;       // load: the file, already checked against the register map
    quint32 writeValue = 0; // write: the value as the register holds it
    std::optional<Session> session; // report: the session file given, read
    std::optional<BoardSerial> board; // the board the connect checked: the only one written
};

// The first error of a command's checks, in the order they are listed.
std::optional<QString> firstError(std::initializer_list<std::optional<QString>> errors) {
    // The caller's braces are evaluated in full before this loop starts. A check therefore cannot
    // count on an earlier one having passed: valueMissing, for instance, tests the size itself.
    for (const auto &error : errors)
        if (error) return error;
    return std::nullopt;
}

// The command name has already been taken off the list, so the first positional is the address.
// The empty test comes first because first() needs an element.
std::optional<QString> addressMissing(const Options &o, const QString &command) {
    if (o.positional.isEmpty() || !tryParseInt(o.positional.first())) return command + QStringLiteral(" needs a register address");
    return std::nullopt;
}

// The address is positional 0 and the value positional 1, hence at least two. Whether the value
// fits the register is decided later by checkWriteValue, which needs the register map.
std::optional<QString> valueMissing(const Options &o) {
    if (o.positional.size() < 2) return QStringLiteral("write needs a value");
    return std::nullopt;
}

std::optional<QString> csvMisplaced(const Options &o) {
    if (o.csv) return QStringLiteral("--csv goes with log or stats");
    return std::nullopt;
}

// Works because an accepted --seconds is at least 1.
std::optional<QString> secondsMissing(const Options &o) {
    if (o.seconds == 0) return QStringLiteral("record needs --seconds N");
    return std::nullopt;
}

// Exactly one: a second name is refused rather than ignored.
std::optional<QString> fileMissing(const Options &o, const QString &command) {
    if (o.positional.size() != 1) return command + QStringLiteral(" needs one file");
    return std::nullopt;
}

std::optional<QString> dryRunMisplaced(const Options &o) {
    if (o.dryRun) return QStringLiteral("--dry-run goes with load");
    return std::nullopt;
}

// Only called once the check has accepted the address.
int addressOf(const Options &o) { return int(*tryParseInt(o.positional.first())); }

// How a recording's wait ended.
enum class RecordingEnd {
    ranItsTime,
    linkLost,    // before a session began: nothing to keep
    sessionLost, // the session ended with its link (the manager's lastLoss says how)
};

// Completes after span, or as soon as the session ends with its link. A link
// being tried again is waited for: the session may yet go on.
QCoro::Task<RecordingEnd> recordingEndWithin(ServiceRegistry &registry, std::chrono::milliseconds span) {
    auto &repository = registry.get<BoardRepository>();
    auto &manager = registry.get<ConnectionManager>();
    auto &recorder = registry.get<CurrentSessionRepository>();
    // A link that is already down would send no further signal, and the wait would run its full
    // time. Nothing is awaited between this test and the connections below.
    if (!repository.isHardwareConnected()) co_return RecordingEnd::linkLost;
    // Shared by the three possible triggers and the awaiting coroutine. The first trigger to set
    // end decides the result; waiter is filled only while the coroutine is suspended.
    struct Wait {
        std::optional<RecordingEnd> end;
        std::coroutine_handle<> waiter;
    };
    // The awaiter may be copied: it only points at the state.
    struct Awaiter {
        Wait *wait;
        // If a trigger fires before the wait begins, the coroutine does not suspend; the queued
        // call then finds no waiter and does nothing.
        bool await_ready() const noexcept { return wait->end.has_value(); }
        void await_suspend(std::coroutine_handle<> h) const noexcept { wait->waiter = h; }
        RecordingEnd await_resume() const noexcept { return *wait->end; }
    };
    // Shared ownership lets a queued call or a late trigger still reach the state after this frame
    // has gone.
    auto wait = std::make_shared<Wait>();
    // Resumed from the event loop, never from inside the engine's own signal.
    auto finish = [wait](RecordingEnd end) {
        // Later triggers are dropped, so the timer running out just after a lost session cannot
        // change the result or resume twice.
        if (wait->end) return;
        wait->end = end;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [wait] {
                // The handle is cleared before it is resumed, because resuming may run this
                // coroutine to its end and must happen only once.
                if (auto h = std::exchange(wait->waiter, nullptr)) h.resume();
            },
            Qt::QueuedConnection);
    };
    // Must stay a local of this coroutine: the connections and the timer use it as their context
    // object, so its destruction on return takes them down together.
    QObject scope; // ends the watch and the timer with this frame
    QObject::connect(&manager, &ConnectionManager::sessionLost, &scope, [finish] { finish(RecordingEnd::sessionLost); });
    QObject::connect(&repository, &BoardRepository::hardwareConnectedChanged, &scope, [finish, &manager, &recorder](bool connected) {
        // Ends the wait only if there is nothing left to hope for. While the link is being tried
        // again, or a session is active, the end is left to sessionLost or to the timer.
        if (!connected && !manager.isReconnecting() && !recorder.isActiveSession()) finish(RecordingEnd::linkLost);
    });
    registry.get<Clock>().schedule(span.count(), &scope, [finish] { finish(RecordingEnd::ranItsTime); });
    // The raw pointer is valid for the whole wait, since the shared pointer in this frame keeps
    // the state alive.
    co_return co_await Awaiter{wait.get()};
}

// Raw bytes: the CSV must reach the file or pipe exactly as built.
bool writeStdout(const QByteArray &bytes) { return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) && std::fflush(stdout) == 0; }

// The archive page's filter from --board, --from and --to.
Result<SessionFilter> sessionFilter(const Options &o) {
    SessionFilter filter;
    if (o.board) filter.boardName = *o.board;
    // From first, then to: a --to before --from is held at the start bound.
    const std::pair<const std::optional<QString> *, FilterDatePicker> bounds[] = {{&o.from, FilterDatePicker::start}, {&o.to, FilterDatePicker::end}};
    for (const auto &[text, picker] : bounds) {
        // An option that was not given leaves its bound as the filter has it.
        if (!*text) continue;
        const auto day = dayStart(**text);
        // The first bad date ends the parsing, so with two bad dates the one from --from is
        // reported.
        if (!day) return Result<SessionFilter>::err(QStringLiteral("\"%1\" is not a date YYYY-MM-DD").arg(**text));
        filter.setBound(picker, *day);
    }
    return Result<SessionFilter>::ok(filter);
}

// Builds the filter just to find a bad date before anything is listed. This is what allows
// listSessions to take the value without testing for an error.
std::optional<QString> checkSessions(const Options &o) {
    if (!o.positional.isEmpty()) return QStringLiteral("sessions takes no argument ") + o.positional.first();
    return sessionFilter(o).errorMessage();
}

// sessions: the archive list as the archive page filters it, one tab-separated line a session.
// The hash of a password read from standard input, for the system-wide
// settings file: a fresh random salt each time. Nothing is echoed or logged.
QCoro::Task<int> hashPassword(Context &c) {
    if (!c.options.positional.isEmpty()) co_return usage(QStringLiteral("hash-password reads the password from standard input"));
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) co_return failure(QStringLiteral("no password on standard input"));
    // Left uninitialised because the next call fills all 16 bytes from the system's random
    // generator.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Prints a complete settings line, with the hash text built from the password, the salt and
    // the iteration count; the password itself is not part of what is printed here.
    out(QStringLiteral("ADVANCED_SETTINGS_PASSWORD=") + AdvancedPassword::hashText(password, salt, kPasswordHashIterations));
    co_return 0;
}

// Prints a line for each session the filter lets through: local time in ISO form, board name
// (empty when the session has none), duration in seconds and file path. With no match it prints
// nothing and still returns 0.
QCoro::Task<int> listSessions(Context &c) {
    const SessionFilter filter = sessionFilter(c.options).value();
    const auto listed = SessionRepository::listAllSortedNow();
    if (listed.is_err()) co_return failure(listed.error());
    // Collected first and written in one go, so a closed pipe or full disk is noticed once and
    // becomes the exit status.
    QByteArray lines;
    for (const SessionSummary &s : filter.apply(listed.value()))
        lines += (s.time().toLocalTime().toString(Qt::ISODate) + QLatin1Char('\t') + s.boardName.value_or(QString()) + QLatin1Char('\t') +
                  QString::number(s.durationSecs) + QLatin1Char('\t') + s.path + QLatin1Char('\n'))
                     .toUtf8();
    co_return writeStdout(lines) ? 0 : failure(QStringLiteral("cannot write to standard output"));
}

std::optional<QString> checkExport(const Options &o) {
    if (o.positional.size() != 1) return QStringLiteral("export needs one session file");
    return std::nullopt;
}

// export: one session file (its journal folded in) as CSV, to standard output or --out.
QCoro::Task<int> exportSession(Context &c) {
    const Options &o = c.options;
    const QString &path = o.positional.first();
    const auto session = SessionRepository::loadFile(path);
    if (session.is_err()) co_return failure(QStringLiteral("cannot export %1: %2").arg(path, session.error()));
    const auto csv = session.value().toCsv();
    if (csv.is_err()) co_return failure(QStringLiteral("CSV of %1 failed: %2").arg(path, csv.error()));
    const QByteArray bytes = csv.value().toUtf8();
    if (!o.outPath) co_return writeStdout(bytes) ? 0 : failure(QStringLiteral("cannot write to standard output"));
    // Through the atomic writer, so a failed write does not leave a half-written CSV under the
    // requested name.
    const auto written = FileRepository::writeAtomically(*o.outPath, bytes);
    co_return written.is_err() ? failure(QStringLiteral("cannot write %1: %2").arg(*o.outPath, written.error())) : 0;
}

// record: the recorder opens the link itself, so the session starts with it.
QCoro::Task<int> recordSession(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto &manager = registry.get<ConnectionManager>();
    // Set before connecting, so that the limit already applies if the link drops early. Without
    // --reconnect the manager's own value stands.
    if (c.options.reconnect) manager.setReconnectSeconds(*c.options.reconnect);
    auto connecting = manager.connect(c.options.type);
    const auto connected = co_await std::move(connecting);
    if (connected.isError()) co_return failure(connected.error());
    auto &clock = registry.get<Clock>();
    // The monotonic clock is used so that a change of the system time during a long recording does
    // not distort the elapsed seconds reported below.
    const qint64 startMs = clock.monotonicMs();
    auto waiting = recordingEndWithin(registry, std::chrono::seconds(c.options.seconds));
    const RecordingEnd end = co_await std::move(waiting);
    // Cut to whole seconds: 5900 ms are reported as 5 s.
    const qint64 elapsedSecs = (clock.monotonicMs() - startMs) / 1000;
    auto &recorder = registry.get<CurrentSessionRepository>();
    // Has to be read before the disconnect below, which stops the recorder. A session lost with
    // its link counts as recorded even though the recorder may no longer be active.
    const bool recorded = recorder.isActiveSession() || end == RecordingEnd::sessionLost;
    // The time ran out while the link was still being tried again: the last
    // of the session is a gap, not a recording that reached its end.
    const bool endedAway = end == RecordingEnd::ranItsTime && manager.isReconnecting();
    // Stops the recorder (and a link still being tried again), which finishes
    // the session file, and closes the link.
    auto closing = manager.disconnect();
    co_await std::move(closing);
    // Tested only after closing, so the link is also shut down when no session ever started.
    if (!recorded) co_return failure(QStringLiteral("No session was recorded: the board type or serial number could not be read"));
    // The registry hands out the store by its interface. If another implementation is registered,
    // the pointer is null and both the wait and the write-failure text are skipped.
    auto *store = dynamic_cast<SessionRepository *>(&registry.get<SessionStore>());
    // The files are written in the background; without this wait the test for the file below could
    // run before the file is there.
    if (store) store->waitForWrites();
    const Session &session = *registry.get<SessionProvider>().session();
    const QString path = SessionRepository::sessionPath(session);
    const QString writeFailure = store ? store->firstWriteFailure() : QString();
    // The store keeps no session of fewer than 2 samples in every list.
    if (!QFileInfo::exists(path)) {
        if (!writeFailure.isEmpty()) co_return failure(QStringLiteral("No session file was written: ") + writeFailure);
        const bool none = std::all_of(session.samples().begin(), session.samples().end(), [](const auto &list) { return list.second.isEmpty(); });
        co_return failure(none ? QStringLiteral("No session file was written: no measurement could be read from the board")
                               : QStringLiteral("No session file was written: too few measurements were read to keep a session"));
    }
    // Printed before the warnings below, so a script still gets the path when the recording was
    // cut short and the status is 1.
    out(path);
    int status = 0;
    // From here on the messages add up instead of ending the command: a write failure and a lost
    // link are both reported, and the status is 1 either way.
    if (!writeFailure.isEmpty()) status = failure(QStringLiteral("The session file may lack samples: ") + writeFailure);
    if (endedAway)
        status = failure(QStringLiteral("Connection lost, and the board had not come back when the %1 s of the recording ran out; the session recorded until then is saved")
                             .arg(c.options.seconds));
    // Cannot be true together with endedAway, which requires that the time ran out, so at most one
    // of the two explanations is printed.
    if (end == RecordingEnd::sessionLost) {
        const SessionLoss &loss = manager.lastLoss();
        const QString saved = QStringLiteral("; the session recorded until then is saved");
        switch (loss.why) {
        case SessionLoss::otherBoard:
            status = failure(QStringLiteral("Connection lost, and another board (serial number %1) answered when the link came back").arg(loss.otherSerialNumber) + saved);
            break;
        case SessionLoss::timedOut:
            // Reads the limit back from the manager, so the text is right whether it came from
            // --reconnect or from the settings.
            status = failure(QStringLiteral("Connection lost, and the board did not come back within %1 s").arg(manager.reconnectSeconds()) + saved);
            break;
        // Both reasons share the plain message, since neither another board nor a time limit
        // explains the loss.
        case SessionLoss::lost:
        case SessionLoss::stopped:
            status = failure(QStringLiteral("Connection lost after %1 s").arg(elapsedSecs) + saved);
            break;
        }
    }
    co_return status;
}

// Progress of a dump or load, one line a message on standard error, while scope lives.
void showProgress(ServiceRegistry &registry, QObject *scope) {
    QObject::connect(&registry.get<DumpLog>(), &DumpLog::message, scope, [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
}

// Takes its strings by value because it is a coroutine: they are kept in its own frame, where
// references could dangle after the first suspension.
QCoro::Task<Result<bool>> writeDumpFile(QString path, QString text) {
    const auto written = FileRepository::writeAtomically(path, text.toUtf8());
    if (written.is_err()) co_return Result<bool>::err(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    co_return Result<bool>::ok(true);
}

// saveDump reads the board and calls back with the finished text, and the callback writes the
// file. A board that cannot be read therefore leaves an existing file as it was.
QCoro::Task<int> dumpBoard(Context &c) {
    ServiceRegistry &registry = *c.registry;
    const QString path = c.options.positional.first();
    QObject scope;
    showProgress(registry, &scope);
    bool read = false; // the board was read: a failure after it is the file's
    // read is captured by reference, which works because this frame stays suspended, with read in
    // it, until the dump task has finished.
    auto dumping = saveDump(registry, [&read, path](QString text) {
        read = true;
        return writeDumpFile(path, std::move(text));
    });
    const Result<bool> saved = co_await std::move(dumping);
    if (saved.is_ok()) co_return 0;
    // After the callback has run, the error already names the file; before it, the board was the
    // problem and the message says that no file was written.
    co_return failure(read ? saved.error() : QStringLiteral("the board could not be read, no file written: ") + saved.error());
}

// A bad file is refused before the board is touched.
std::optional<int> readDumpFile(Context &c) {
    const auto read = FileRepository::read(c.options.positional.first());
    if (read.is_err()) return failure(read.error());
    c.dumpText = QString::fromUtf8(read.value());
    const auto valid = validateDump(c.dumpText, c.registry->get<BoardConfiguration>().boardRegisters());
    if (valid.is_err()) return failure(valid.error());
    return std::nullopt;
}

// Wraps a decision already made as a task, the form in which loadOnBoard's callback has to give
// its answer.
QCoro::Task<bool> answer(bool write) { co_return write; }

// Ends with status 1 both when the load as a whole fails and when single registers fail; in the
// second case the failing addresses are listed first.
QCoro::Task<int> loadOnBoard(Context &c) {
    ServiceRegistry &registry = *c.registry;
    QObject scope;
    showProgress(registry, &scope);
    // Prints the differences; writes them unless this is a dry run.
    ConfirmDumpLoad decide = [dryRun = c.options.dryRun](DumpLoadPlan plan) {
        QByteArray lines;
        for (const DumpChange &change : plan.changes)
            lines += (QString::number(change.address) + QLatin1Char('\t') + change.description + QLatin1Char('\t') + change.boardText() + QLatin1Char('\t') +
                      change.fileText() + QLatin1Char('\n'))
                         .toUtf8();
        // Differences go to standard output and progress to standard error, so redirecting the
        // output gives a clean tab-separated list.
        writeStdout(lines);
        return answer(!dryRun);
    };
    auto loading = loadDumpOnBoard(registry, c.dumpText, registry.get<DumpLog>(), decide);
    const Result<DumpLoadOutcome> loaded = co_await std::move(loading);
    if (loaded.is_err()) co_return failure(loaded.error());
    // One line per failed register, followed by the total; an empty list skips both and leads to
    // status 0.
    for (const DumpWriteFailure &f : loaded.value().failures) std::fprintf(stderr, "orvato-cli: register %d: %s\n", f.address, qPrintable(f.reason));
    if (!loaded.value().failures.isEmpty()) co_return failure(QStringLiteral("%1 registers were not loaded").arg(loaded.value().failures.size()));
    co_return 0;
}

// Makes both reads before testing either, and prints only when both succeeded, so the output never
// has just one of the two lines. If both fail, the type's error is the one shown.
QCoro::Task<int> showInfo(Context &c) {
    auto &reader = c.registry->get<BoardInfoReader>();
    auto typeRead = reader.getType();
    const auto type = co_await std::move(typeRead);
    auto serialRead = reader.getSerialNumber();
    const auto serial = co_await std::move(serialRead);
    if (type.isError()) co_return failure(type.error());
    if (serial.isError()) co_return failure(serial.error());
    out(QStringLiteral("type ") + boardName(type.value()));
    out(QStringLiteral("serial ") + QString::number(serial.value()));
    co_return 0;
}

// A long word takes two registers, so addresses advance by 2 for each word. "read 100 --count 3"
// asks for 6 registers and prints addresses 100, 102 and 104.
QCoro::Task<int> readRegisters(Context &c) {
    const Options &o = c.options;
    auto &repository = c.registry->get<BoardRepository>();
    const auto &config = c.registry->get<BoardConfiguration>();
    const int a = addressOf(o);
    // A single word goes through the single-word read; the branch below is for two words or more.
    if (o.count == 1) {
        auto reading = repository.readLongWord(a);
        const auto word = co_await std::move(reading);
        if (word.isError()) co_return failure(word.error().message());
        out(QString::number(a) + QLatin1Char(' ') + textOf(word.value(), o.as.value_or(asOfRegister(config, a))));
        co_return 0;
    }
    // The second argument counts registers and not long words, hence the factor 2: the largest
    // --count, 4096, asks for 8192.
    auto reading = repository.readMultipleLongWords(a, 2 * o.count);
    const auto words = co_await std::move(reading);
    if (words.isError()) co_return failure(words.error().message());
    // Without --as the type is looked up for each address, so one block may mix uint, int, float
    // and binary lines. A failed read has already returned, so no partial block is printed.
    for (qsizetype i = 0; i < words.value().size(); ++i)
        out(QString::number(a + 2 * i) + QLatin1Char(' ') + textOf(words.value()[i], o.as.value_or(asOfRegister(config, int(a + 2 * i)))));
    co_return 0;
}

// A value the register cannot take is refused before the board is touched,
// by the same rules as the register editor's.
std::optional<int> checkWriteValue(Context &c) {
    const Options &o = c.options;
    const auto &config = c.registry->get<BoardConfiguration>();
    const int a = addressOf(o);
    // On a write, --as can only confirm the register's type, not convert to another one. For a
    // register the map lacks, asOfRegister answers uint, so only --as uint gets past this test.
    if (o.as && *o.as != asOfRegister(config, a))
        return usage(QStringLiteral("--as %1 does not match register %2, which holds %3 values").arg(asName(*o.as)).arg(a).arg(asName(asOfRegister(config, a))));
    // Index 1 exists because valueMissing has already passed for this command.
    const auto value = registerWriteValue(config, a, o.positional[1]);
    if (value.isError()) return usage(QStringLiteral("cannot write \"%1\" to register %2: %3").arg(o.positional[1]).arg(a).arg(value.error()));
    c.writeValue = value.value();
    return std::nullopt;
}

QCoro::Task<int> writeRegister(Context &c) {
    const int a = addressOf(c.options);
    auto &repository = c.registry->get<BoardRepository>();
    // Without a board identified at connect time there is no target to name, so the command stops
    // before sending anything and shows the repository's own refusal text.
    if (!c.board) co_return failure(repository.refusal(std::nullopt, true)->message());
    // Passes the board found at connect time along with the value, tying the write to that board.
    auto writing = repository.writeLongWord(a, LongWord::fromUInt(c.writeValue), *c.board);
    const auto written = co_await std::move(writing);
    if (written.isError()) co_return failure(written.error().message());
    // Shows the value that was sent, in the register's type; it is not read back from the board.
    out(QString::number(a) + QLatin1Char(' ') + textOf(LongWord::fromUInt(c.writeValue), asOfRegister(c.registry->get<BoardConfiguration>(), a)));
    co_return 0;
}

// The alarm catalogue depends on the board type: a failure status when it cannot be set.
QCoro::Task<std::optional<int>> identify(ServiceRegistry &registry) {
    auto reading = registry.get<BoardInfoReader>().getType();
    const auto type = co_await std::move(reading);
    if (type.isError()) co_return failure(type.error());
    const auto set = registry.get<AlarmConfiguration>().setBoardType(type.value());
    if (set.is_err()) co_return failure(set.error());
    co_return std::nullopt;
}

// Reads the alarms word and prints the description and mnemonic of the alarms found in it. With
// none active it prints nothing and returns 0.
QCoro::Task<int> activeAlarms(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto identifying = identify(registry);
    const auto failed = co_await std::move(identifying);
    if (failed) co_return *failed;
    // The address comes from the register map and not from the command line.
    auto reading = registry.get<BoardRepository>().readLongWord(registry.get<BoardConfiguration>().alarmsRegisterAddress());
    const auto word = co_await std::move(reading);
    if (word.isError()) co_return failure(word.error().message());
    for (const Alarm &a : AlarmReader::alarmsInWord(registry.get<AlarmConfiguration>().supportedAlarms().value(), word.value()))
        out(a.description + QStringLiteral(" [") + a.mnemonic + QLatin1Char(']'));
    co_return 0;
}

// Mnemonics joined by commas without spaces; an empty list becomes "none", so a log line never
// ends in nothing.
QString alarmNames(const QList<Alarm> &alarms) {
    QStringList names;
    for (const Alarm &a : alarms) names << a.mnemonic;
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(','));
}

// Shows each log entry as its duration in seconds and its alarms, for example "12 s none" for 12 s
// without an alarm. With --csv the exporter's text goes out unchanged, with no line end added.
QCoro::Task<int> alarmLog(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto identifying = identify(registry);
    const auto failed = co_await std::move(identifying);
    if (failed) co_return *failed;
    auto reading = registry.get<AlarmReader>().getLogs();
    const auto logs = co_await std::move(reading);
    if (logs.isError()) co_return failure(logs.error());
    if (c.options.csv) outRaw(registry.get<AlarmExporter>().exportLogs(logs.value()));
    else
        for (const AlarmStateLog &log : logs.value()) out(QString::number(log.duration) + QStringLiteral(" s ") + alarmNames(log.alarms));
    co_return 0;
}

// Follows the same steps as alarmLog. An entry without an alarm stands for the time in which none
// was active and is shown as "System OK".
QCoro::Task<int> alarmStatistics(Context &c) {
    ServiceRegistry &registry = *c.registry;
    auto identifying = identify(registry);
    const auto failed = co_await std::move(identifying);
    if (failed) co_return *failed;
    auto reading = registry.get<AlarmReader>().getStats();
    const auto stats = co_await std::move(reading);
    if (stats.isError()) co_return failure(stats.error());
    if (c.options.csv) outRaw(registry.get<AlarmExporter>().exportStats(stats.value()));
    else
        for (const AlarmStatistics &s : stats.value())
            out((s.alarm ? s.alarm->description : QStringLiteral("System OK")) + QStringLiteral(": ") + QString::number(s.count) + QStringLiteral(" events, ") +
                QString::number(s.duration) + QStringLiteral(" s"));
    co_return 0;
}

// A session file that cannot be read is refused before the board is touched.
std::optional<int> readReportSession(Context &c) {
    if (!c.options.sessionFile) return std::nullopt;
    const Result<Session> loaded = SessionRepository::loadFile(*c.options.sessionFile);
    if (loaded.is_err()) return failure(QStringLiteral("cannot read the session %1: %2").arg(*c.options.sessionFile, loaded.error()));
    // Kept for writeReport, which still has to compare its board with the connected one; that is
    // only possible once the link is open.
    c.session = loaded.value();
    return std::nullopt;
}

// The file is written whole or not at all: a board that cannot be read leaves none.
QCoro::Task<int> writeReport(Context &c) {
    ServiceRegistry &registry = *c.registry;
    const Options &o = c.options;
    // A session of another board is never printed under this board's identity.
    if (c.session && c.board)
        if (const auto other = otherBoardsSession(*c.session, c.board->number)) {
            // failure() is called for its message only; its status 1 is dropped in favour of 2,
            // because the wrong session file was given.
            failure(*other);
            co_return 2;
        }
    // The name of the last report, unless given now; notes only when given.
    ReportAuthor author = ReportAuthor::load();
    // Changes only this copy. It is stored by save() at the very end, so a report that fails does
    // not alter the remembered name.
    if (o.technician) author.technician = *o.technician;
    // The voltages follow the board's sensing scale, as while a session is recorded.
    auto &voltage = registry.get<VoltageManager>();
    auto following = voltage.initialize();
    co_await std::move(following);
    auto gathering = gatherReport(registry, ReportRequest{author.technician, o.notes.value_or(QString()), c.session},
                                  [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    const Result<CommissioningReport> report = co_await std::move(gathering);
    // Placed before the error test, so what initialize() started is ended whether or not the
    // gathering succeeded.
    voltage.dispose();
    if (report.is_err()) co_return failure(QStringLiteral("the board could not be read, no file written: ") + report.error());
    const Result<QByteArray> pdf = renderReportPdf(report.value());
    if (pdf.is_err()) co_return failure(QStringLiteral("the report could not be drawn, no file written: ") + pdf.error());
    const QString &path = o.positional.first();
    const auto written = FileRepository::writeAtomically(path, pdf.value());
    if (written.is_err()) co_return failure(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    author.save();
    co_return 0;
}

// What run() sets up before a command's own run.
enum class Needs {
    files,   // the session files only: no start-up, no board
    startUp, // the engine; the command opens its own link
    link,    // the engine and a link to the board, open for the run only
};

// One line of the command table.
struct Command {
    const char *name;
    Needs needs;
    // A usage error in the options, found before anything starts.
    std::optional<QString> (*check)(const Options &);
    QCoro::Task<int> (*run)(Context &);
    // With the register map, before the link opens: an exit status stops the command there.
    std::optional<int> (*prepare)(Context &) = nullptr;
};

// Checks run in one order for every command: arguments, --csv, --seconds, files, --dry-run.
const Command kCommands[] = {
    {"info", Needs::link, [](const Options &o) { return firstError({csvMisplaced(o), dryRunMisplaced(o)}); }, showInfo},
    {"read", Needs::link,
     [](const Options &o) { return firstError({addressMissing(o, QStringLiteral("read")), csvMisplaced(o), dryRunMisplaced(o)}); }, readRegisters},
    {"write", Needs::link,
     [](const Options &o) { return firstError({addressMissing(o, QStringLiteral("write")), valueMissing(o), csvMisplaced(o), dryRunMisplaced(o)}); },
     writeRegister, checkWriteValue},
    {"record", Needs::startUp, [](const Options &o) { return firstError({csvMisplaced(o), secondsMissing(o), dryRunMisplaced(o)}); }, recordSession},
    {"alarms", Needs::link, [](const Options &o) { return firstError({csvMisplaced(o), dryRunMisplaced(o)}); }, activeAlarms},
    {"log", Needs::link, dryRunMisplaced, alarmLog},
    {"stats", Needs::link, dryRunMisplaced, alarmStatistics},
    {"sessions", Needs::files, checkSessions, listSessions},
    {"hash-password", Needs::files, [](const Options &o) { return firstError({csvMisplaced(o), dryRunMisplaced(o)}); }, hashPassword},
    {"export", Needs::files, checkExport, exportSession},
    {"dump", Needs::link,
     [](const Options &o) { return firstError({csvMisplaced(o), fileMissing(o, QStringLiteral("dump")), dryRunMisplaced(o)}); }, dumpBoard},
    {"load", Needs::link, [](const Options &o) { return firstError({csvMisplaced(o), fileMissing(o, QStringLiteral("load"))}); }, loadOnBoard,
     readDumpFile},
    {"report", Needs::link,
     [](const Options &o) { return firstError({csvMisplaced(o), fileMissing(o, QStringLiteral("report")), dryRunMisplaced(o)}); }, writeReport,
     readReportSession},
};

// The report's options given to another command.
std::optional<QString> reportOptionsMisplaced(const QString &command, const Options &o) {
    if (command != QLatin1String("report") && (o.sessionFile || o.technician || o.notes))
        return QStringLiteral("--session, --technician and --notes go with report");
    return std::nullopt;
}

} // namespace

// Parses the line just to learn whether the command is report. The link settings do not matter for
// that, so defaults are passed; a line that does not parse gives false, and its error is left for
// run() to print.
bool drawsText(const QStringList &arguments) {
    Options o;
    return !parse(arguments, o, LinkSettings()) && !o.positional.isEmpty() && o.positional.first() == QLatin1String("report");
}

// Takes the arguments by value, since a coroutine may continue after the caller's list has gone.
QCoro::Task<int> run(QStringList arguments) {
    // Asked for the usage or the version: the rest of the line does not matter.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        co_return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("orvato-cli %s\n", ORVATO_VERSION);
        co_return 0;
    }
    // serve has options of its own and runs until it is stopped.
    if (isServeCommand(arguments)) co_return serve(arguments);
    Options o;
    if (const auto error = parse(arguments, o, LinkSettings::load())) co_return usage(*error);
    if (o.positional.isEmpty()) co_return usage(QStringLiteral("no command"));
    // Removes the command name, so the checks and commands find their own arguments from index 0:
    // "read 100" leaves just "100".
    const QString name = o.positional.takeFirst();
    const auto command =
        std::find_if(std::begin(kCommands), std::end(kCommands), [&name](const Command &c) { return name == QLatin1String(c.name); });
    if (command == std::end(kCommands)) co_return usage(QStringLiteral("unknown command ") + name);
    // The command's own check runs before the engine is set up, so a usage error costs no
    // start-up.
    if (const auto error = command->check(o)) co_return usage(*error);
    if (const auto error = reportOptionsMisplaced(name, o)) co_return usage(*error);

    Context context{o};
    // These commands run without the engine, so they also work where start-up would fail, and
    // context.registry stays null.
    if (command->needs == Needs::files) {
        auto running = command->run(context);
        co_return co_await std::move(running);
    }

    auto registryResult = setup(o.startup);
    if (registryResult.is_err()) co_return failure(QStringLiteral("start-up failed: ") + registryResult.error());
    ServiceRegistry &registry = *registryResult.value();
    context.registry = &registry;
    // Set before prepare and before any link is opened, so the trace includes the transactions of
    // the connect itself.
    if (o.trace) {
        // On the link's worker thread: one write per line, so lines never mix.
        registry.get<BusTrafficLog>().setListener([](const Transaction &t) {
            const QByteArray line = trafficFields(t).join(QLatin1Char('\t')).toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        });
    }
    // Runs with the engine up but no link open. A returned status ends the command here, before a
    // disconnect is needed.
    if (command->prepare)
        if (const auto refused = command->prepare(context)) co_return *refused;
    // record leaves here because it connects through the connection manager itself; opening a link
    // below first would get in the way of a session that starts with its link.
    if (command->needs == Needs::startUp) {
        auto running = command->run(context);
        co_return co_await std::move(running);
    }

    auto &repository = registry.get<BoardRepository>();
    auto connecting = repository.connect(o.type);
    const auto connected = co_await std::move(connecting);
    if (connected.isError()) co_return failure(connected.error());
    // Taken once, right after connecting. It may be empty, a case writeRegister and writeReport
    // test for.
    context.board = repository.checkedBoard();
    auto running = command->run(context);
    // The status is held back until the link is closed, so a command that reports a failure also
    // goes through the disconnect below.
    const int status = co_await std::move(running);
    auto closing = repository.disconnect();
    co_await std::move(closing);
    co_return status;
}

} // namespace orvato::cli
