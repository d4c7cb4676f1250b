/*
 * Builds the service registry with setup() from asset folders and checks what comes out.
 * AssetFolder supplies the base folder, which can be overlaid with faulty files or have files
 * removed; a good folder has to yield the registered services, a faulty one an error that names
 * the file and the key. The table of FailureCase rows drives one parameterised test through the
 * faults. The last tests read command lines with parseAppCommandLine, whose result carries the
 * assets folder, the simulate switch and the form factor, under the lenient and the strict check.
 */
#include "bootstrapper.h"

#include "boards/alarm_config_loader.h"
#include "boards/alarm_configuration.h"
#include "boards/board_configuration.h"
#include "boards/status_configuration.h"
#include "repository/data_source/simulated_data_source.h"
#include "utils/clock.h"
#include "utils/environment.h"

#include "support/asset_folder.h"

#include <gtest/gtest.h>

using namespace orvato;
using orvato::testing::AssetFolder;

namespace {

TEST(Setup, RegistersTheServicesFromAValidFolder) {
    AssetFolder folder;
    // Handed in so the test can recognise it again: the registry has to hold this very object,
    // which the address comparison below checks, and not a clock of its own.
    auto clock = std::make_shared<VirtualClock>();
    // The fields are given by position: the assets folder, whether to force the simulator, and the
    // form factor, empty here.
    auto registry = setup(StartupOptions{folder.path(), false, {}}, clock);
    ASSERT_TRUE(registry.is_ok()) << registry.error().toStdString();
    ServiceRegistry &r = *registry.value();
    EXPECT_EQ(&r.get<Clock>(), clock.get());
    // The counts 2, 7 and 4 describe the test asset folder; entries added to its lists change
    // them.
    EXPECT_EQ(r.get<StatusConfiguration>().supportedStatusList().size(), 2);
    EXPECT_EQ(r.get<BoardConfiguration>().boardRegisters().size(), 7);
    // The settings name a board to simulate, yet simulate() is false: naming one does not switch
    // the simulator on.
    EXPECT_EQ(simulatedBoard(r.get<Environment>()).value_opt(), Board::summit);
    EXPECT_FALSE(r.get<Environment>().simulate());
    EXPECT_EQ(r.get<AlarmConfigLoader>().list().size(), 4);
    // Compared by address: the alarm configuration has to use the registered loader and not a
    // copy.
    EXPECT_EQ(&r.get<AlarmConfiguration>().alarmConfigLoader(), &r.get<AlarmConfigLoader>());
}

TEST(Setup, SimulateOptionForcesTheSimulator) {
    AssetFolder folder;
    // The same folder gives simulate() false in the test above, so true can come from the option
    // alone.
    auto registry = setup(StartupOptions{folder.path(), true, {}});
    ASSERT_TRUE(registry.is_ok());
    EXPECT_TRUE(registry.value()->get<Environment>().simulate());
}

TEST(Setup, CompiledInAssetsLoad) {
    // No folder is named, so the assets built into the program have to load without an error.
    auto registry = setup(StartupOptions{});
    ASSERT_TRUE(registry.is_ok()) << registry.error().toStdString();
}

// One way to break the asset folder, by an overlay or by removed files, and the two texts the
// resulting message has to contain.
struct FailureCase {
    const char *name;
    const char *overlay;        // folder under tests/assets/startup_failures, or "" for none
    QStringList removed;        // files removed from the base folder
    const char *fileAtFault;
    const char *detail;         // the key or entry the message must name
};

// Has GoogleTest show the case's name in its output in place of the bytes of the struct.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

// Adds nothing to its base; TEST_P and INSTANTIATE_TEST_SUITE_P need one class name to share.
class StartupFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailures, StopStartUpWithAMessageNamingFileAndKey) {
    const FailureCase &c = GetParam();
    // An overlay of "" becomes a null QString, which stands for no overlay, and not the bare path
    // startup_failures/.
    const QString overlay = *c.overlay ? QStringLiteral("startup_failures/") + QLatin1String(c.overlay) : QString();
    AssetFolder folder(overlay, c.removed);
    auto registry = setup(StartupOptions{folder.path(), false, {}});
    ASSERT_TRUE(registry.is_err());
    const QString message = registry.error();
    EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << message.toStdString();
    // A part of the path is enough, so the table can name status_mapping.json or the whole
    // assets/config/status_mapping.json.
    EXPECT_TRUE(message.contains(QLatin1String(c.fileAtFault))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String(c.detail))) << message.toStdString();
}

// The lambda turns each name into the end of the test's name, as in .../MissingEnv, so names have
// to be unique and made of letters and digits. Details carry the message's own quotes: entry 0
// ("A"): key "unit": is missing shows that the entry's position, its name, the key and the fault
// are all reported.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailures,
    ::testing::Values(
        FailureCase{"MissingStatusMapping", "", {QStringLiteral("config/status_mapping.json")}, "assets/config/status_mapping.json", "missing"},
        FailureCase{"MissingEnv", "", {QStringLiteral(".env")}, ".env", "missing"},
        FailureCase{"MissingRegisterSettings", "", {QStringLiteral("board_register_conf.env")}, "board_register_conf.env", "missing"},
        FailureCase{"MissingAlarmCatalogue", "", {QStringLiteral("config/alarms/mapping.json")}, "assets/config/alarms/mapping.json", "missing"},
        FailureCase{"EmptyRegisterListFile", "empty_register_list_file", {}, "board_registers_config.json", "empty"},
        FailureCase{"MalformedRegisterList", "malformed_register_list", {}, "board_registers_config.json", "malformed JSON"},
        FailureCase{"RegisterListNotAnArray", "register_list_not_array", {}, "board_registers_config.json", "array"},
        FailureCase{"RegisterWithoutUnit", "register_without_unit", {}, "board_registers_config.json", "entry 0 (\"A\"): key \"unit\": is missing"},
        FailureCase{"LowerCaseUint32", "lower_case_uint32", {}, "board_registers_config.json", "Unknown BoardRegisterDataType: uint32"},
        FailureCase{"UnknownAccessType", "unknown_access_type", {}, "board_registers_config.json", "key \"access_type\""},
        FailureCase{"NumericMaxValue", "numeric_max_value", {}, "board_registers_config.json", "key \"max_value\""},
        FailureCase{"TextAddress", "text_address", {}, "board_registers_config.json", "key \"relative_address\""},
        FailureCase{"EmptyRegisterList", "empty_register_list", {}, "board_registers_config.json", "empty"},
        FailureCase{"SettingsWithoutTrimmerVolt", "settings_without_trimmer_volt", {}, "board_register_conf.env", "\"TRIMMER_VOLT\""},
        FailureCase{"SettingsAddressNotInteger", "settings_address_not_integer", {}, "board_register_conf.env", "\"SERIAL_NUMBER\": \"two\""},
        FailureCase{"SettingsRateNotNumber", "settings_rate_not_number", {}, "board_register_conf.env", "\"VOLTAGE_CONVERSION_RATE\""},
        FailureCase{"SettingsTypeBitOutOfRange", "settings_type_bit_out_of_range", {}, "board_register_conf.env", "\"AVR_TYPE_BIT_3\""},
        FailureCase{"SimulateBoardNamesNoBoard", "simulate_board_names_no_board", {}, ".env", "\"SIMULATE_BOARD\": \"plateau\""},
        FailureCase{"MaxErrorsNotInteger", "max_errors_not_integer", {}, ".env", "\"MAX_ERRORS\": \"ten\""},
        FailureCase{"EnvWithoutContactsUrl", "env_without_contacts_url", {}, ".env", "\"CONTACTS_URL\" is missing"},
        FailureCase{"EnvBadUri", "env_bad_uri", {}, ".env", "\"FAQ_URL\""},
        FailureCase{"FlagWithoutMnemonic", "flag_without_mnemonic", {}, "config2_mapping.json", "key \"mnemonic\""},
        FailureCase{"PresetWithTextKp", "preset_with_text_kp", {}, "stability.json", "key \"kp\""},
        FailureCase{"StatusKeyAsText", "status_key_as_text", {}, "status_mapping.json", "key \"key\""},
        FailureCase{"MalformedAlarmCatalogue", "malformed_alarm_catalogue", {}, "alarms/mapping.json", "malformed JSON"},
        FailureCase{"AlarmWithoutKey", "alarm_without_key", {}, "alarms/mapping.json", "entry 0 (\"UV\"): key \"key\": is missing"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST(Setup, MissingSupportListsDoNotStopStartUp) {
    // These two files are optional, unlike config/alarms/mapping.json, whose absence stops
    // start-up in the table above.
    AssetFolder folder({}, {QStringLiteral("config/alarms/supported_SUMMIT.json"), QStringLiteral("config/alarms/supported_RIDGE.json")});
    EXPECT_TRUE(setup(StartupOptions{folder.path(), false, {}}).is_ok());
}

// Covers both ways to give a value: --assets has it in the next argument, --form-factor after an
// equals sign.
TEST(AppCommandLine, ReadsTheWindowsOptions) {
    const auto line = parseAppCommandLine({QStringLiteral("app"), QStringLiteral("--simulate"), QStringLiteral("--assets"), QStringLiteral("/x"),
                                           QStringLiteral("--form-factor=mobile")});
    ASSERT_TRUE(line.is_ok()) << line.error().toStdString();
    EXPECT_TRUE(line.value().startup.forceSimulate);
    EXPECT_EQ(line.value().startup.assetsDir, QStringLiteral("/x"));
    EXPECT_EQ(line.value().startup.formFactor, QStringLiteral("mobile"));
    EXPECT_FALSE(line.value().help);
    EXPECT_FALSE(line.value().version);

    const auto bare = parseAppCommandLine({QStringLiteral("app")});
    ASSERT_TRUE(bare.is_ok());
    EXPECT_FALSE(bare.value().startup.forceSimulate);
    EXPECT_FALSE(bare.value().startup.assetsDir.has_value());
    EXPECT_TRUE(bare.value().startup.formFactor.isEmpty()) << "the platform decides";
}

// Before the application object exists Qt's own options are still on the line:
// the lenient reading lets them through, the strict one (on what Qt left) does not.
TEST(AppCommandLine, LenientLeavesUnknownOptionsForTheStrictReading) {
    struct Case {
        const char *name;
        QStringList arguments;
        const char *lenientError; // nullptr: accepted
        const char *strictError;
    };
    // The two readings differ on unknown options and stray arguments alone. A known option with a
    // faulty value, such as --form-factor tablet, fails in both. An unknown option is reported
    // without its value: --asets=/x gives --asets.
    const Case cases[] = {
        {"QtsOwnOption", {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--simulate")}, nullptr, "unknown option -platform"},
        {"Misspelt", {QStringLiteral("--simulat")}, nullptr, "unknown option --simulat"},
        {"MisspeltWithValue", {QStringLiteral("--asets=/x")}, nullptr, "unknown option --asets"},
        {"StrayArgument", {QStringLiteral("simulate")}, nullptr, "unexpected argument simulate"},
        {"FolderMissing", {QStringLiteral("--assets")}, "--assets", "--assets"},
        {"FolderEmpty", {QStringLiteral("--assets=")}, "--assets needs a folder", "--assets needs a folder"},
        {"UnknownFormFactor", {QStringLiteral("--form-factor"), QStringLiteral("tablet")}, "--form-factor takes mobile or desktop",
         "--form-factor takes mobile or desktop"},
        {"ValueOnASwitch", {QStringLiteral("--simulate=yes")}, "--simulate", "--simulate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList arguments = QStringList{QStringLiteral("app")} + c.arguments;
        const auto lenient = parseAppCommandLine(arguments, OptionCheck::lenient);
        if (c.lenientError) {
            ASSERT_TRUE(lenient.is_err());
            EXPECT_TRUE(lenient.error().contains(QLatin1String(c.lenientError))) << lenient.error().toStdString();
        } else {
            EXPECT_TRUE(lenient.is_ok()) << lenient.error().toStdString();
        }
        const auto strict = parseAppCommandLine(arguments, OptionCheck::strict);
        ASSERT_TRUE(strict.is_err());
        EXPECT_TRUE(strict.error().contains(QLatin1String(c.strictError))) << strict.error().toStdString();
    }
    // Past Qt's option and its value, the window's own are still read.
    const auto past = parseAppCommandLine({QStringLiteral("app"), QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--simulate")},
                                          OptionCheck::lenient);
    // offscreen is the value of an option the reader does not know; it has to be passed over
    // without ending the reading, or --simulate behind it would be lost.
    ASSERT_TRUE(past.is_ok());
    EXPECT_TRUE(past.value().startup.forceSimulate);
}

TEST(AppCommandLine, HelpAndVersionWinOverTheRestOfTheLine) {
    struct Case {
        QStringList arguments;
        bool help;
        bool version;
    };
    // --form-factor tablet is refused under both checks when alone, but here --version is on the
    // line, so the reading succeeds; the same goes for a misspelt option next to --help.
    const Case cases[] = {
        {{QStringLiteral("--help")}, true, false},
        {{QStringLiteral("-h")}, true, false},
        {{QStringLiteral("--version")}, false, true},
        {{QStringLiteral("--simulat"), QStringLiteral("--help")}, true, false},
        {{QStringLiteral("--version"), QStringLiteral("--form-factor"), QStringLiteral("tablet")}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Both checks, since a line that asks for help must not fail at either reading.
        for (const OptionCheck check : {OptionCheck::lenient, OptionCheck::strict}) {
            const auto line = parseAppCommandLine(QStringList{QStringLiteral("app")} + c.arguments, check);
            ASSERT_TRUE(line.is_ok()) << line.error().toStdString();
            EXPECT_EQ(line.value().help, c.help);
            EXPECT_EQ(line.value().version, c.version);
        }
    }
}

} // namespace
