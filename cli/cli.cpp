// orvato-cli's line: the options, the table of command families, and run().
#include "cli.h"
#include "command.h"
#include "serve.h"

#include "libmodbus/bus_traffic.h"
#include "repository/board_repository.h"
#include "utils/environment.h"
#include "utils/parsing.h"
#include "utils/program_version.h"

#include <cmath>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace orvato::cli {

// Written by hand, apart from the option table: an option added to kOptions, or a range changed
// there, has to be changed here as well. --help prints it on standard output.
const char *const kUsage =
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
    "  step-test --class C --seconds N [--rated-voltage V] [--rated-frequency F] [--json] [--csv FILE]\n"
    "                                         a load-step test: voltage and frequency read as fast as the link\n"
    "                                         answers for N seconds while the load is switched, each step judged\n"
    "                                         against class C (G1, G2, G3 of the class file); rated values from the\n"
    "                                         board's set point and frequency setting unless given; the board is\n"
    "                                         only read; exit 3 when a step fails the class\n"
    "  hash-password                          the register editor's password read from standard input, as the\n"
    "                                         line for the system-wide settings file (a salted hash)\n"
    "  fleet init                             the fleet archive's tables made or brought up to date (FLEET_URL)\n"
    "  fleet push                             every session, settings file and report of the local archive that\n"
    "                                         the fleet lacks; exit 1 when the fleet cannot be reached or an item fails\n"
    "  fleet history SERIAL [--json]          the board's sessions, reports and settings files in the fleet\n"
    "  serve --tcp [HOST:]PORT | --rtu DEVICE [--serial N] [--load-steps S:P,...]  the simulated board (serial number N,\n"
    "                                         100001 unless given) as Modbus slave 1 until SIGINT or SIGTERM; its\n"
    "                                         generator's load switched to P % at S seconds after the start\n";

namespace {

// Every family of commands, each in its own file: a new family is one more line.
constexpr std::span<const Command> (*kFamilies[])() = {
    registerCommands, sessionCommands, alarmCommands, dumpCommands, reportCommands, passwordCommands, stepTestCommands, fleetCommands,
};

// Compares the whole name, case included, and the first match in family order wins, so a name
// repeated in a later family would never be reached. The result points into the family's own
// table, which must outlive the caller's use of it.
const Command *findCommand(const QString &name) {
    for (const auto family : kFamilies)
        for (const Command &command : family())
            if (name == QLatin1String(command.name)) return &command;
    return nullptr;
}

// Only these exact lower-case words are known. Anything else gives an empty result, which the --as
// row turns into its error.
std::optional<As> parseAs(const QString &text) {
    if (text == QLatin1String("uint")) return As::uInt;
    if (text == QLatin1String("int")) return As::int_;
    if (text == QLatin1String("float")) return As::float_;
    if (text == QLatin1String("binary")) return As::binary;
    return std::nullopt;
}

// What an option is followed by on the line.
enum class Takes {
    nothing, // a flag
    text,    // the next argument, whatever it is
    number,  // the next argument, a whole number from min to max
};

// One option being stored: where it goes, and the value that followed it.
struct Parsed {
    // A reference to the caller's Options, so what a row stores is there as soon as store returns.
    Options &options;
    // Refers to the working copy inside parse(), which reaches the Options only once the whole
    // line has been accepted.
    LinkSettings &links;
    // Stays empty for a flag.
    QString text;
    // Set only for Takes::number, after the range test, so a store function can use it without
    // testing it again.
    int number = 0;
};

// One row of the table that drives parse(): takes decides whether the next argument is consumed,
// and store puts the result in its place. A row that takes nothing may leave error null as long as
// its store always returns true, because error is read only when a value is missing, out of range
// or refused.
struct OptionRule {
    const char *name;
    Takes takes = Takes::nothing;
    // Both ends are accepted: with 1 and 4096, --count takes 1 and 4096 but not 0 or 4097. Rows of
    // the other kinds leave them at 0, and they are not tested.
    int min = 0; // Takes::number: the range accepted, named in error as %1 and %2
    int max = 0;
    // The value missing, out of range or refused by store.
    const char *error = nullptr;
    // False refuses the value (--link and --as take a few words only).
    bool (*store)(Parsed &);
};

// A value above 0 with a point for decimals (never a comma), finite.
bool storePositive(const QString &text, std::optional<double> &into) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return false;
    // Reached only for a good value: a refused text leaves the target as it was.
    into = v;
    return true;
}

// Our own table rather than QCommandLineParser: that one words its own errors
// ("Unknown option 'x'.") where scripts and tests read ours, accepts forms we
// never took (--opt=value, compact short flags), and leaves the ranges to us.
// Options may stand anywhere on the line, before or after the command.
constexpr OptionRule kOptions[] = {
    {.name = "--simulate", .store = [](Parsed &p) { p.options.startup.forceSimulate = true; return true; }},
    {.name = "--link",
     .takes = Takes::text,
     .error = "--link takes sim, usb or wifi",
     .store = [](Parsed &p) {
         // sim sets the same switch as --simulate and leaves the type alone, while usb and wifi
         // set only the type.
         if (p.text == QLatin1String("sim")) p.options.startup.forceSimulate = true;
         else if (p.text == QLatin1String("usb")) p.options.type = DataSourceType::usb;
         else if (p.text == QLatin1String("wifi")) p.options.type = DataSourceType::wifi;
         else return false;
         return true;
     }},
    {.name = "--host", .takes = Takes::text, .error = "--host needs an address", .store = [](Parsed &p) { p.links.wifiHost = p.text; return true; }},
    {.name = "--port", .takes = Takes::number, .min = 1, .max = 65535, .error = "--port takes a TCP port", .store = [](Parsed &p) { p.links.wifiPort = p.number; return true; }},
    {.name = "--serial-port", .takes = Takes::text, .error = "--serial-port needs a device", .store = [](Parsed &p) { p.links.serialPorts = {p.text}; return true; }},
    {.name = "--assets", .takes = Takes::text, .error = "--assets needs a folder", .store = [](Parsed &p) { p.options.startup.assetsDir = p.text; return true; }},
    {.name = "--count", .takes = Takes::number, .min = 1, .max = 4096,
     .error = "--count takes a number of long words from %1 to %2",
     .store = [](Parsed &p) { p.options.count = p.number; return true; }},
    {.name = "--as", .takes = Takes::text, .error = "--as takes uint, int, float or binary", .store = [](Parsed &p) {
         // An unknown word leaves the option empty, but the refusal makes parse() stop with the
         // error, so no command runs with it.
         p.options.as = parseAs(p.text);
         return p.options.as.has_value();
     }},
    {.name = "--seconds", .takes = Takes::number, .min = 1, .max = 86400,
     .error = "--seconds takes a number of seconds from %1 to %2",
     .store = [](Parsed &p) { p.options.seconds = p.number; return true; }},
    {.name = "--reconnect", .takes = Takes::number, .min = 0, .max = EnvironmentImpl::maxReconnectSeconds,
     .error = "--reconnect takes a number of seconds from %1 to %2",
     .store = [](Parsed &p) { p.options.reconnect = p.number; return true; }},
    {.name = "--board", .takes = Takes::text, .error = "--board needs a text", .store = [](Parsed &p) { p.options.board = p.text; return true; }},
    {.name = "--from", .takes = Takes::text, .error = "--from needs a date YYYY-MM-DD", .store = [](Parsed &p) { p.options.from = p.text; return true; }},
    {.name = "--to", .takes = Takes::text, .error = "--to needs a date YYYY-MM-DD", .store = [](Parsed &p) { p.options.to = p.text; return true; }},
    {.name = "--out", .takes = Takes::text, .error = "--out needs a file", .store = [](Parsed &p) { p.options.outPath = p.text; return true; }},
    {.name = "--session", .takes = Takes::text, .error = "--session needs a session file", .store = [](Parsed &p) { p.options.sessionFile = p.text; return true; }},
    {.name = "--technician", .takes = Takes::text, .error = "--technician needs a name", .store = [](Parsed &p) { p.options.technician = p.text; return true; }},
    {.name = "--notes", .takes = Takes::text, .error = "--notes needs a text", .store = [](Parsed &p) { p.options.notes = p.text; return true; }},
    {.name = "--csv", .store = [](Parsed &p) { p.options.csv = true; return true; }},
    {.name = "--class", .takes = Takes::text, .error = "--class needs a performance class (G1, G2 or G3)",
     .store = [](Parsed &p) { p.options.performanceClass = p.text; return true; }},
    {.name = "--rated-voltage", .takes = Takes::text, .error = "--rated-voltage takes volts above 0",
     .store = [](Parsed &p) { return storePositive(p.text, p.options.ratedVoltage); }},
    {.name = "--rated-frequency", .takes = Takes::text, .error = "--rated-frequency takes hertz above 0",
     .store = [](Parsed &p) { return storePositive(p.text, p.options.ratedFrequency); }},
    {.name = "--json", .store = [](Parsed &p) { p.options.json = true; return true; }},
    {.name = "--dry-run", .store = [](Parsed &p) { p.options.dryRun = true; return true; }},
    {.name = "--trace", .store = [](Parsed &p) { p.options.trace = true; return true; }},
};

// A row's error with its range filled in: the range is written once, in the row.
QString errorOf(const OptionRule &rule) {
    // The --count row becomes "--count takes a number of long words from 1 to 4096". Plain
    // replacement leaves a text without markers as it is, so rows such as --port and --host can
    // share this function.
    return QString::fromLatin1(rule.error).replace(QLatin1String("%1"), QString::number(rule.min)).replace(QLatin1String("%2"), QString::number(rule.max));
}

// An error text for a malformed command line; links are where the board is
// looked for unless the line says otherwise.
std::optional<QString> parse(const QStringList &args, Options &o, LinkSettings links) {
    // Starts at 1 because the first argument is the program's own name. For "orvato-cli read 100
    // --count 2" the positional list becomes read, 100 and the count becomes 2.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // The whole argument must equal the name, so "--count=2" matches no row and is reported as
        // unknown.
        const auto rule = std::find_if(std::begin(kOptions), std::end(kOptions), [&a](const OptionRule &r) { return a == QLatin1String(r.name); });
        if (rule == std::end(kOptions)) {
            // Only a double dash marks an option. An argument with a single dash goes to the
            // positional list, so a negative number such as -5 can be given as the value of write.
            if (a.startsWith(QLatin1String("--"))) return QStringLiteral("unknown option ") + a;
            o.positional << a;
            continue;
        }
        // Made afresh for each option, so no text or number is carried over from the one before.
        Parsed parsed{o, links};
        if (rule->takes != Takes::nothing) {
            // An option at the very end of the line has no value to take. Without this test the
            // next line would read past the list.
            if (i + 1 >= args.size()) return errorOf(*rule);
            // Moves the loop past the value, so it is not read again as an option or a command.
            // The value is taken even when it looks like an option: "--notes --csv" stores "--csv"
            // as the notes and does not turn CSV on.
            parsed.text = args[++i];
        }
        if (rule->takes == Takes::number) {
            const auto n = tryParseInt(parsed.text);
            // Text that is not a whole number and a number outside the row's range get the same
            // error. The test comes before the cast to int, so the cast can't change the value.
            if (!n || *n < rule->min || *n > rule->max) return errorOf(*rule);
            parsed.number = int(*n);
        }
        // An option given twice is stored twice, so for most values the last one on the line
        // counts.
        if (!rule->store(parsed)) return errorOf(*rule);
    }
    // Without this copy --host, --port and --serial-port would have no effect. It comes last, so
    // after an error the caller's link settings are as they were, though other options may already
    // be stored.
    o.startup.linkSettings = links;
    return std::nullopt;
}

// The report's options, or the step test's, given to another command.
std::optional<QString> reportOptionsMisplaced(const QString &command, const Options &o) {
    // Runs after the command's own check and tests only whether the options were given, not what
    // they hold. --csv is left out of this function because commands other than step-test, such as
    // log and stats, accept it too.
    if (command != QLatin1String("report") && (o.sessionFile || o.technician || o.notes))
        return QStringLiteral("--session, --technician and --notes go with report");
    // fleet checks its own --json.
    if (command != QLatin1String("step-test") && (o.performanceClass || o.ratedVoltage || o.ratedFrequency || (o.json && command != QLatin1String("fleet"))))
        return QStringLiteral("--class, --rated-voltage, --rated-frequency and --json go with step-test");
    return std::nullopt;
}

} // namespace

// Looks at the line without running anything. A malformed line, a missing command or an unknown
// one gives false, and reporting the error is left to run(), which parses the same line again.
bool drawsText(const QStringList &arguments) {
    Options o;
    // parse() returns an error text, so a value here means failure. Default link settings will do,
    // because only the command's name is used.
    if (parse(arguments, o, LinkSettings()) || o.positional.isEmpty()) return false;
    const Command *command = findCommand(o.positional.first());
    return command && command->drawsText;
}

// The list is taken by value, so the coroutine owns its copy across every suspension. Steps go
// from cheap to costly: the line is checked, then services are set up, then the board is
// connected, and a command leaves the sequence at the stage its needs name.
QCoro::Task<int> run(QStringList arguments) {
    // Asked for the usage or the version: the rest of the line does not matter.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        // The search covers every argument, so --help counts even where it would be another
        // option's value, and it wins over --version.
        std::fputs(kUsage, stdout);
        co_return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("orvato-cli %s\n", qPrintable(programVersion()));
        co_return 0;
    }
    // serve has options of its own and runs until it is stopped.
    if (isServeCommand(arguments)) co_return serve(arguments);
    // Declared here and filled by parse(). The context made further down is built from it, so the
    // options must be complete before that point.
    Options o;
    // The loaded settings are the starting point and the line's options replace single fields:
    // --port alone changes the port and keeps the loaded host.
    if (const auto error = parse(arguments, o, LinkSettings::load())) co_return usage(*error);
    if (o.positional.isEmpty()) co_return usage(QStringLiteral("no command"));
    // Taking the name out leaves only the command's own arguments: "read 100" leaves just 100. It
    // has to happen before check and run see the options.
    const QString name = o.positional.takeFirst();
    const Command *command = findCommand(name);
    if (!command) co_return usage(QStringLiteral("unknown command ") + name);
    // Both checks come before any set-up, so a usage error ends the program without starting
    // services or opening a link.
    if (const auto error = command->check(o)) co_return usage(*error);
    if (const auto error = reportOptionsMisplaced(name, o)) co_return usage(*error);

    // Registry and board are filled in later, stage by stage. A Needs::files command runs before
    // either is set and must not use them.
    Context context{o};
    if (command->needs == Needs::files) {
        // The command gets the context by reference, and both the context and the task are locals
        // of this coroutine, so they last until the await is over.
        auto running = command->run(context);
        co_return co_await std::move(running);
    }

    auto registryResult = setup(o.startup);
    if (registryResult.is_err()) co_return failure(QStringLiteral("start-up failed: ") + registryResult.error());
    // The reference is reached through registryResult, which therefore stays a local of run() for
    // as long as any command uses the registry.
    ServiceRegistry &registry = *registryResult.value();
    context.registry = &registry;
    // Set before prepare and connect, so transactions made while connecting are traced as well.
    if (o.trace) {
        // On the link's worker thread: one write per line, so lines never mix.
        registry.get<BusTrafficLog>().setListener([](const Transaction &t) {
            // Fields, tabs and newline are put together first, so that a single write carries the
            // whole line.
            const QByteArray line = trafficFields(t).join(QLatin1Char('\t')).toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        });
    }
    // The hook is optional. It has the registry but no connection yet, so a command can refuse
    // here before the board is contacted, and the value it returns becomes the exit status.
    if (command->prepare)
        if (const auto refused = command->prepare(context)) co_return *refused;
    // These commands use the services but no board: they end here, without connect or disconnect,
    // and context.board is not set for them.
    if (command->needs == Needs::startUp) {
        auto running = command->run(context);
        co_return co_await std::move(running);
    }

    auto &repository = registry.get<BoardRepository>();
    auto connecting = repository.connect(o.type);
    const auto connected = co_await std::move(connecting);
    // After a failed connection the command is not run and disconnect() is not called.
    if (connected.isError()) co_return failure(connected.error());
    // Taken only once the connection has succeeded, so a Needs::link command finds both registry
    // and board set in its context.
    context.board = repository.checkedBoard();
    auto running = command->run(context);
    // The status is kept while the link is closed, so the connection is also ended after a command
    // that returns a failure.
    const int status = co_await std::move(running);
    auto closing = repository.disconnect();
    // Awaited so that closing is finished before run() ends. Its outcome is not looked at: the
    // exit status stays the command's own.
    co_await std::move(closing);
    co_return status;
}

} // namespace orvato::cli
