/*
 * Checks how the table of performance classes is read from an asset folder and how a class made by
 * hand is validated. The loader gets the shipped assets first, then folders where
 * config/performance_classes.json is replaced or left out, and gives back either the list of
 * classes or one error text that begins with the file's path. A custom class goes through a
 * separate function with its own wording, which names the class and the limit instead of a file.
 * The tests share no state and compare errors as text, so rewording a message in the program means
 * changing the tables here.
 */
#include "boards/performance_classes.h"
#include "utils/assets.h"

#include "support/asset_folder.h"

#include <gtest/gtest.h>

using namespace orvato;
using orvato::testing::AssetFolder;

namespace {

TEST(PerformanceClassesFile, ShippedFileGivesTheThreeClassesWithTheirLimits) {
    const auto loaded = PerformanceClasses::load(AssetBundle());
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    // The signs matter: an acceptance deviation is a dip and lies below 0, a rejection deviation
    // is a rise and lies above 0. All figures are percentages except the recovery time in seconds.
    const QList<PerformanceClass> expected{
        {.name = QStringLiteral("G1"),
         .voltage = {.tolerancePercent = 5, .acceptanceDeviationPercent = -25, .rejectionDeviationPercent = 35, .recoverySeconds = 10},
         .frequency = {.tolerancePercent = 2.5, .acceptanceDeviationPercent = -15, .rejectionDeviationPercent = 18, .recoverySeconds = 10}},
        {.name = QStringLiteral("G2"),
         .voltage = {.tolerancePercent = 2.5, .acceptanceDeviationPercent = -20, .rejectionDeviationPercent = 25, .recoverySeconds = 6},
         .frequency = {.tolerancePercent = 1.5, .acceptanceDeviationPercent = -10, .rejectionDeviationPercent = 12, .recoverySeconds = 5}},
        {.name = QStringLiteral("G3"),
         .voltage = {.tolerancePercent = 1, .acceptanceDeviationPercent = -15, .rejectionDeviationPercent = 20, .recoverySeconds = 4},
         .frequency = {.tolerancePercent = 0.5, .acceptanceDeviationPercent = -7, .rejectionDeviationPercent = 10, .recoverySeconds = 3}},
    };
    // List equality depends on order, so this also fixes the order of the classes in the shipped
    // file.
    EXPECT_EQ(loaded.value().all(), expected);
    // find() gives an optional. Comparing it with a plain value is false when it is empty, so a
    // class not found fails here without a separate check.
    EXPECT_EQ(loaded.value().find(QStringLiteral("G2")), expected[1]);
    EXPECT_EQ(loaded.value().find(QStringLiteral("G4")), std::nullopt);
}

// One class entry with `limits` as its voltage object and a sound frequency object.
QByteArray oneClass(const QByteArray &voltage, const QByteArray &extra = {}) {
    // Plain text joining with no JSON check, so `voltage` may be a bare 5 as well as an object.
    // `extra` lands between the name and the voltage and must bring its own trailing comma.
    return R"([{"name": "G9", )" + extra + R"("voltage": )" + voltage +
           R"(, "frequency": {"tolerancePercent": 1, "acceptanceDeviationPercent": -7, "rejectionDeviationPercent": 10, "recoverySeconds": 3}}])";
}

// A row should have one fault, since one message is compared. NoName also lacks sound limits, and
// so shows that the name is looked at before the voltage.
TEST(PerformanceClassesFile, AFaultyFileIsRefusedNamingTheFileAndTheKey) {
    struct Case {
        const char *name;
        QByteArray content;
        QString expected; // after "assets/config/performance_classes.json: "
    };
    const QByteArray sound = R"({"tolerancePercent": 1, "acceptanceDeviationPercent": -15, "rejectionDeviationPercent": 20, "recoverySeconds": 4})";
    // SameNameTwice joins two one-entry arrays: mid(1) drops the opening bracket and chopped(1)
    // the closing one, which leaves "[" {G9} ", " {G9} "]". Entries count from 0, so the repeated
    // name is reported for entry 1.
    const Case cases[] = {
        {"Malformed", "[{\"name\": \"G1\",", QStringLiteral("malformed JSON")},
        {"NotAnArray", R"({"name": "G1"})", QStringLiteral("the top level must be a JSON array")},
        {"Empty", "[]", QStringLiteral("no performance class is given")},
        {"NoName", R"([{"voltage": {}}])", QStringLiteral("entry 0: key \"name\": is missing")},
        {"NoVoltage", R"([{"name": "G9"}])", QStringLiteral("entry 0 (\"G9\"): key \"voltage\": is missing")},
        {"VoltageNotObject", oneClass("5"), QStringLiteral("entry 0 (\"G9\"): key \"voltage\": must be a JSON object")},
        {"MissingRecovery", oneClass(R"({"tolerancePercent": 1, "acceptanceDeviationPercent": -15, "rejectionDeviationPercent": 20})"),
         QStringLiteral("entry 0 (\"G9\"): key \"voltage.recoverySeconds\": is missing")},
        {"TextTolerance", oneClass(R"({"tolerancePercent": "1", "acceptanceDeviationPercent": -15, "rejectionDeviationPercent": 20, "recoverySeconds": 4})"),
         QStringLiteral("entry 0 (\"G9\"): key \"voltage.tolerancePercent\": must be a number")},
        {"DipAsRise", oneClass(R"({"tolerancePercent": 1, "acceptanceDeviationPercent": 15, "rejectionDeviationPercent": 20, "recoverySeconds": 4})"),
         QStringLiteral("entry 0 (\"G9\"): key \"voltage.acceptanceDeviationPercent\": must be below 0")},
        {"ZeroBand", oneClass(R"({"tolerancePercent": 0, "acceptanceDeviationPercent": -15, "rejectionDeviationPercent": 20, "recoverySeconds": 4})"),
         QStringLiteral("entry 0 (\"G9\"): key \"voltage.tolerancePercent\": must be above 0")},
        {"TextDescription", oneClass(sound, R"("description": 3, )"),
         QStringLiteral("entry 0 (\"G9\"): key \"description\": must be a text")},
        {"SameNameTwice", "[" + oneClass(sound).mid(1).chopped(1) + ", " + oneClass(sound).mid(1),
         QStringLiteral("entry 1 (\"G9\"): key \"name\": appears twice")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AssetFolder folder;
        folder.write(QStringLiteral("config/performance_classes.json"), c.content);
        const auto loaded = PerformanceClasses::load(AssetBundle(folder.path()));
        ASSERT_TRUE(loaded.is_err());
        // Only the start is compared, so the program may add detail after it, such as what the
        // JSON parser found.
        EXPECT_TRUE(loaded.error().startsWith(QStringLiteral("assets/config/performance_classes.json: ") + c.expected))
            << loaded.error().toStdString();
    }
}

TEST(PerformanceClassesFile, AMissingFileIsRefusedNamingIt) {
    // The second argument names the file that the folder goes without.
    AssetFolder folder(QString(), {QStringLiteral("config/performance_classes.json")});
    const auto loaded = PerformanceClasses::load(AssetBundle(folder.path()));
    ASSERT_TRUE(loaded.is_err());
    EXPECT_EQ(loaded.error(), QStringLiteral("assets/config/performance_classes.json: the file is missing"));
}

TEST(CustomPerformanceClass, TakesItsOwnLimitsAndRefusesImpossibleOnesNamingThem) {
    const QuantityLimits voltage{.tolerancePercent = 3, .acceptanceDeviationPercent = -22, .rejectionDeviationPercent = 30, .recoverySeconds = 8};
    const QuantityLimits frequency{.tolerancePercent = 2, .acceptanceDeviationPercent = -12, .rejectionDeviationPercent = 15, .recoverySeconds = 7};
    const auto made = customPerformanceClass(QStringLiteral("Site A"), voltage, frequency);
    ASSERT_TRUE(made.is_ok()) << made.error().toStdString();
    // The extra parentheses keep the commas of the initialiser from being taken as further macro
    // arguments.
    EXPECT_EQ(made.value(), (PerformanceClass{.name = QStringLiteral("Site A"), .voltage = voltage, .frequency = frequency}));

    struct Case {
        const char *name;
        QString className;
        QuantityLimits voltage, frequency;
        QString expected;
    };
    // The three faulty sets are copies of the sound ones with one field changed, so the message
    // can only concern that field.
    QuantityLimits slowNever = frequency;
    slowNever.recoverySeconds = 0;
    QuantityLimits riseAsDip = voltage;
    riseAsDip.rejectionDeviationPercent = -5;
    QuantityLimits nanBand = voltage;
    // Every ordered comparison with not-a-number is false. A check written as "refuse when <= 0"
    // would let it pass, so the limit has to be accepted only when it is above 0.
    nanBand.tolerancePercent = qQNaN();
    // A name of one space counts as no name, and that message cannot quote the class.
    const Case cases[] = {
        {"NoRecoveryTime", QStringLiteral("X"), voltage, slowNever, QStringLiteral("Performance class \"X\": frequency.recoverySeconds must be above 0")},
        {"RiseAsDip", QStringLiteral("X"), riseAsDip, frequency, QStringLiteral("Performance class \"X\": voltage.rejectionDeviationPercent must be above 0 (a rise)")},
        {"BandNotANumber", QStringLiteral("X"), nanBand, frequency, QStringLiteral("Performance class \"X\": voltage.tolerancePercent must be above 0")},
        {"NoName", QStringLiteral(" "), voltage, frequency, QStringLiteral("A performance class needs a name")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = customPerformanceClass(c.className, c.voltage, c.frequency);
        ASSERT_TRUE(refused.is_err());
        EXPECT_EQ(refused.error(), c.expected);
    }
}

} // namespace
