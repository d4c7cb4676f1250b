/*
 * Turns the command line into start-up options and builds the registry of services the program
 * runs on. parseAppCommandLine fills the options, and setup uses them to choose between real parts
 * and ones supplied by the caller. setup registers services in dependency order, since many
 * constructors receive the registry itself. Loading faults are thrown inside setup and come back
 * as one error result, so a caller gets either the complete registry or a message.
 */
#include "bootstrapper.h"

#include "fleet/fleet_service.h"

#include "boards/alarm_config_loader.h"
#include "boards/alarm_configuration.h"
#include "boards/board_configuration.h"
#include "repository/board_info_reader.h"
#include "boards/status_configuration.h"
#include "fleet/fleet_services.h"
#include "libmodbus/bus_traffic.h"
#include "model/session.h"
#include "repository/alarm_exporter.h"
#include "repository/alarm_reader.h"
#include "repository/autotuning_manager.h"
#include "repository/board_dump.h"
#include "repository/board_repository.h"
#include "repository/configuration_manager.h"
#include "repository/connection_manager.h"
#include "repository/load_step_results.h"
#include "repository/current_session_repository.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/data_source/usb_data_source.h"
#include "repository/data_source/wifi_data_source.h"
#include "repository/session_repository.h"
#include "repository/voltage_manager.h"
#include "service/file_dialogs.h"
#include "utils/advanced_password.h"
#include "utils/assets.h"
#include "utils/clock.h"
#include "utils/dot_env.h"
#include "utils/environment.h"
#include "utils/logging.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace orvato {

namespace {

// The option as the user typed it (without its value), for the error text.
QString spelledOption(const QStringList &arguments, const QString &name) {
    // Starts at 1 because element 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (!arg.startsWith(QLatin1Char('-'))) continue;
        // The parser reports an unknown option without its dashes, so the typed form is searched
        // for: "-colour=red" is cut to "-colour", loses one dash for the comparison and matches
        // "colour". At most two dashes are taken off.
        const QString spelled = arg.section(QLatin1Char('='), 0, 0);
        qsizetype dashes = 0;
        while (dashes < 2 && dashes < spelled.size() && spelled.at(dashes) == QLatin1Char('-')) ++dashes;
        if (spelled.mid(dashes) == name) return spelled;
    }
    return QStringLiteral("--") + name;
}

} // namespace

// Help and version win over any mistake elsewhere on the line. Otherwise a strict check refuses
// unknown options and stray arguments, while the other mode lets both through, because Qt's own
// options are unknown to this parser and a value such as the NAME in "-platform NAME" looks like a
// stray argument to it.
Result<AppCommandLine> parseAppCommandLine(const QStringList &arguments, OptionCheck check) {
    using R = Result<AppCommandLine>;
    QCommandLineParser parser;
    // Qt spells its own options with one dash (-platform): each is one unknown
    // option, not a cluster of single letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption simulate(QStringLiteral("simulate"));
    // Naming a value, here DIR, is what makes the parser expect one after the option; simulate has
    // none and is a plain switch.
    const QCommandLineOption assets(QStringLiteral("assets"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption formFactor(QStringLiteral("form-factor"), QString(), QStringLiteral("mobile|desktop"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({simulate, assets, formFactor, help, version});
    // parse reports a fault through its return value, whereas process would print the message and
    // end the program itself.
    const bool parsed = parser.parse(arguments);

    AppCommandLine line;
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    // Asked for the usage or the version: the rest of the line does not matter.
    if (line.help || line.version) return R::ok(line);

    const QStringList unknown = parser.unknownOptionNames();
    if (check == OptionCheck::strict) {
        // Unknown options come before the general parser error so that the message can repeat the
        // option as it was typed.
        if (!unknown.isEmpty()) return R::err(QStringLiteral("unknown option ") + spelledOption(arguments, unknown.first()));
        if (!parsed) return R::err(parser.errorText());
        if (!parser.positionalArguments().isEmpty()) return R::err(QStringLiteral("unexpected argument ") + parser.positionalArguments().first());
    } else if (!parsed && unknown.isEmpty()) {
        // A missing or unexpected value: no option of Qt's makes that ours.
        return R::err(parser.errorText());
    }

    line.startup.forceSimulate = parser.isSet(simulate);
    if (parser.isSet(assets)) {
        const QString dir = parser.value(assets);
        // "--assets=" satisfies the parser but carries an empty value, so it has to be caught
        // here.
        if (dir.isEmpty()) return R::err(QStringLiteral("--assets needs a folder"));
        line.startup.assetsDir = dir;
    }
    if (parser.isSet(formFactor)) {
        const QString v = parser.value(formFactor);
        // The comparison respects letter case, so "Mobile" is refused.
        if (v != QLatin1String("mobile") && v != QLatin1String("desktop")) return R::err(QStringLiteral("--form-factor takes mobile or desktop"));
        line.startup.formFactor = v;
    }
    return R::ok(line);
}

// The options in parseAppCommandLine are declared without descriptions, so this text is kept by
// hand and must change along with them.
QString appUsage() {
    return QStringLiteral("usage: orvato_app [--simulate] [--assets DIR] [--form-factor mobile|desktop]\n"
                          "  --simulate                     the simulated board for this run, whatever the settings say\n"
                          "  --assets DIR                   the configuration files from DIR instead of the built-in ones\n"
                          "  --form-factor mobile|desktop   the phone or the desktop layout (default: by platform)\n"
                          "  -h, --help                     this text\n"
                          "  --version                      the program's name and version\n"
                          "Qt's own options (-platform NAME, -reverse, ...) are taken as well.\n");
}

namespace {

// Turns an error result into an exception, so that setup can register loaded services in sequence
// and handle failure in one place. The message goes out as UTF-8 and is read back as UTF-8 in
// setup's catch block, which keeps non-ASCII file names intact.
template <typename T>
void registerOrThrow(ServiceRegistry &registry, Result<std::shared_ptr<T>> loaded) {
    if (loaded.is_err()) throw std::runtime_error(loaded.error().toStdString());
    registry.add<T>(loaded.value());
}

// The simulated board when the settings ask for it, else the chosen transport.
std::function<std::shared_ptr<BoardDataSource>(DataSourceType)> defaultDataSources(ServiceRegistry &registry) {
    // The registry is captured by reference, so the returned function must not be called after the
    // registry is gone. The environment is looked up at each call, not when the function is made,
    // and its simulate setting overrides the requested type.
    return [&registry](DataSourceType type) -> std::shared_ptr<BoardDataSource> {
        if (registry.get<Environment>().simulate()) return std::make_shared<SimulatedDataSource>(registry);
        if (type == DataSourceType::usb) return std::make_shared<UsbDataSource>(registry);
        return std::make_shared<WifiDataSource>(registry);
    };
}

} // namespace

Result<std::unique_ptr<ServiceRegistry>> setup(const StartupOptions &options, std::shared_ptr<Clock> clock) {
    auto registry = std::make_unique<ServiceRegistry>();
    const AssetBundle assets = options.assetsDir ? AssetBundle(*options.assetsDir) : AssetBundle();
    // Filled by BoardConfiguration::init from the settings file and then read by
    // EnvironmentImpl::init, so those two calls must stay in this order.
    DotEnv dotEnv;
    try {
        // Infrastructure every later service may fetch.
        Clock &theClock = registry->add<Clock>(clock ? clock : std::make_shared<RealClock>());
        // The clock has to exist by now: the provider is given the time of start-up in
        // milliseconds.
        registry->add<SessionProvider>(std::make_shared<SessionProvider>(theClock.nowMs()));
        registry->add<AssetBundle>(std::make_shared<AssetBundle>(assets));
        // The flag is false for "mobile" and true for any other text.
        registry->add<FormFactor>(std::make_shared<FormFactor>(FormFactor{options.formFactor != QLatin1String("mobile")}));
        registry->add<LinkSettings>(std::make_shared<LinkSettings>(options.linkSettings ? *options.linkSettings : LinkSettings::load()));
        registry->add<BusTrafficLog>(std::make_shared<BusTrafficLog>());

        registerOrThrow(*registry, StatusConfiguration::init(assets));
        registerOrThrow(*registry, BoardConfiguration::init(assets, dotEnv));
        {
            // A caller that passes an empty path turns the system settings off: the defaults are
            // used and no file is read.
            const QString systemFile = options.systemSettingsFile.value_or(systemSettingsPath());
            const SystemSettings system = systemFile.isEmpty() ? SystemSettings{} : readSystemSettings(systemFile);
            // A problem in the system settings is logged and start-up goes on, unlike an
            // environment error, which ends it.
            if (!system.warning.isEmpty()) qWarning().noquote() << system.warning;
            auto env = EnvironmentImpl::init(assets, dotEnv, options.forceSimulate, system);
            if (env.is_err()) throw std::runtime_error(env.error().toStdString());
            // Registered under the interface type, because lookups such as get<Environment> name
            // that type and not EnvironmentImpl.
            registry->add<Environment>(std::shared_ptr<Environment>(env.value()));
            // Whether or not the simulator is used this run, a board it cannot play stops start-up.
            const Result<Board> board = simulatedBoard(*env.value());
            if (board.is_err()) throw std::runtime_error(board.error().toStdString());
        }
        // The default is a function that creates a data source when called, so none is created on
        // this line. A factory in the options replaces it entirely, the simulate setting included.
        registry->add<DataSourceFactory>(std::make_shared<DataSourceFactory>(
            DataSourceFactory{options.dataSourceFactory ? options.dataSourceFactory : defaultDataSources(*registry)}));
        registry->add<BoardRepository>(std::make_shared<BoardRepository>(*registry));
        registry->add<BoardInfoReader>(std::make_shared<BoardInfoReader>(*registry));
        registerOrThrow(*registry, AlarmConfigLoader::init(assets));
        // AlarmConfiguration holds a reference to the AlarmConfigLoader, which must be bound in
        // its constructor, so the loader is registered first.
        registry->add<AlarmConfiguration>(std::make_shared<AlarmConfiguration>(*registry));
        registry->add<AlarmReader>(std::make_shared<AlarmReader>(*registry));
        registry->add<ConfigurationManager>(std::make_shared<ConfigurationManager>(*registry));
        registry->add<VoltageManager>(std::make_shared<VoltageManager>(*registry));
        // A store supplied in the options takes the place of the SessionRepository, which is then
        // not constructed.
        registry->add<SessionStore>(options.sessionStore ? options.sessionStore : std::make_shared<SessionRepository>());
        registry->add<CurrentSessionRepository>(std::make_shared<CurrentSessionRepository>(*registry));
        // Comma, double quotes doubled inside, CRLF between rows: the CSV every export of the program writes.
        registry->add<AlarmExporter>(std::make_shared<AlarmExporter>(CsvWriter{QStringLiteral(","), QStringLiteral("\""), QStringLiteral("\r\n")}));
        registry->add<AutotuningManager>(std::make_shared<AutotuningManager>(*registry));
        registry->add<ConnectionManager>(std::make_shared<ConnectionManager>(*registry));
        registry->add<DumpLog>(std::make_shared<DumpLog>());
        registry->add<SavedFiles>(std::make_shared<SavedFiles>());
        registry->add<LoadStepResults>(std::make_shared<LoadStepResults>());
        // Needs the Environment registered above for the address, which is read only when the
        // caller supplies no fleet service.
        registry->add<FleetService>(options.fleet ? options.fleet : makeFleetService(registry->get<Environment>().fleetUrl()));
    } catch (const std::exception &e) {
        // The partly filled registry is destroyed on this return, together with its hold on the
        // services added so far.
        return Result<std::unique_ptr<ServiceRegistry>>::err(QString::fromUtf8(e.what()));
    }
    qCDebug(lcStartup) << "start-up complete:" << registry->size() << "services";
    // Moving the pointer leaves the registry object where it is, so references to it held by
    // services and by the default data source function stay valid.
    return Result<std::unique_ptr<ServiceRegistry>>::ok(std::move(registry));
}

} // namespace orvato
