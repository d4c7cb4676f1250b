/*
 * Checks how start-up settings are read from the text of an .env file and turned into typed
 * values. Most tests build a complete text, write it to a temporary asset folder and let the
 * environment load it through a DotEnv, then read the values back. The last tests look at DotEnv
 * itself: what it skips, what it strips, and that a second load starts empty.
 */
#include "boards/board_configuration.h"
#include "utils/assets.h"
#include "utils/dot_env.h"
#include "utils/environment.h"


#include "support/asset_folder.h"

#include <gtest/gtest.h>

using namespace orvato;
using orvato::testing::AssetFolder;

namespace {

// Every key but the optional ones is filled in, so a test fails only for the value it varies. The
// base text ends in a line break, so extra starts on a line of its own.
QByteArray envText(const QByteArray &simulate, const QByteArray &board, const QByteArray &maxErrors, const QByteArray &extra = {}) {
    return "SIMULATE=" + simulate + "\nSIMULATE_BOARD=" + board + "\nMAX_ERRORS=" + maxErrors +
           "\nWEBSITE_URL=https://example.com/\nPRODUCTS_URL=/products\nDOWNLOADS_URL=https://example.com/d\n"
           "FAQ_URL=https://example.com/faq?x=1#top\nCONTACTS_URL=mailto:service@example.com\n" + extra;
}

// The folder and the DotEnv end with this call, while the tests read the result afterwards; the
// environment has to hold its own values.
std::shared_ptr<EnvironmentImpl> load(const QByteArray &text, bool forceSimulate = false) {
    AssetFolder folder;
    folder.write(QStringLiteral(".env"), text);
    DotEnv dotEnv;
    auto env = EnvironmentImpl::init(AssetBundle(folder.path()), dotEnv, forceSimulate);
    EXPECT_TRUE(env.is_ok()) << env.errorMessage().value_or(QString()).toStdString();
    // A failed load has already been reported with its message; the null pointer lets the caller's
    // ASSERT_TRUE end the test before it is dereferenced.
    return env.is_ok() ? env.value() : nullptr;
}

struct SimulateCase {
    const char *text;
    bool expected;
};

class SimulateValues : public ::testing::TestWithParam<SimulateCase> {};

// Other words, 1 and an empty value all mean false and do not stop start-up. The quoted form
// counts as true because the quotes are stripped before the comparison.
TEST_P(SimulateValues, OnlyTrueInAnyCaseSelectsTheSimulator) {
    auto env = load(envText(GetParam().text, "summit", "3"));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->simulate(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SimulateValues,
                         ::testing::Values(SimulateCase{"true", true}, SimulateCase{"TRUE", true}, SimulateCase{"True", true},
                                           SimulateCase{"\"true\"", true}, SimulateCase{"false", false}, SimulateCase{"yes", false},
                                           SimulateCase{"1", false}, SimulateCase{"", false}));

TEST(Environment, ReadsEveryKey) {
    // Also covers the hexadecimal form, where 0x0A is read as 10, and a note after an unquoted
    // value, which is cut off together with the blank before it.
    auto env = load(envText("false", "SummitPlus", "0x0A", "ADVANCED_SETTINGS_PASSWORD=s3cret # comment\nSUPPORT_URL=https://help.example.org\n"));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->simulateBoardName(), QStringLiteral("SummitPlus"));
    EXPECT_EQ(env->maxErrorsCount(), 10);
    EXPECT_EQ(env->websiteUrl(), QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(env->productsUrl().toString(), QStringLiteral("/products"));
    EXPECT_EQ(env->faqUrl().fragment(), QStringLiteral("top"));
    EXPECT_EQ(env->contactsUrl().scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(env->advancedSettingsPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(env->supportUrl(), QUrl(QStringLiteral("https://help.example.org")));
}

TEST(Environment, PasswordAndSupportSiteDefaultWhenAbsent) {
    auto env = load(envText("false", "ridge", "3"));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->advancedSettingsPassword(), QStringLiteral("gravelon"));
    EXPECT_EQ(env->supportUrl().host(), QStringLiteral("support.orvato-regulators.example"));
}

// The one key besides the password and the support site with a default.
TEST(Environment, ReconnectSecondsDefaultsToHalfAMinuteAndRefusesWhatIsNoSpanOfSeconds) {
    struct Case {
        const char *line; // "" leaves the key out
        std::optional<int> seconds; // nullopt: start-up stops
    };
    // The range is 0 to 86400, both ends included, in decimal or hex. A key that is present with
    // nothing after the equals sign is an error, whereas leaving the key out gives 30.
    const Case cases[] = {
        {"", 30}, {"RECONNECT_SECONDS=0\n", 0}, {"RECONNECT_SECONDS=45\n", 45}, {"RECONNECT_SECONDS=0x10\n", 16}, {"RECONNECT_SECONDS=86400\n", 86400},
        {"RECONNECT_SECONDS=-1\n", std::nullopt}, {"RECONNECT_SECONDS=86401\n", std::nullopt}, {"RECONNECT_SECONDS=ten\n", std::nullopt},
        {"RECONNECT_SECONDS=\n", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        AssetFolder folder;
        folder.write(QStringLiteral(".env"), envText("false", "ridge", "3", c.line));
        DotEnv dotEnv;
        const auto env = EnvironmentImpl::init(AssetBundle(folder.path()), dotEnv);
        // Must end the test on a mismatch, since the lines below read either the value or the
        // error depending on the expected outcome.
        ASSERT_EQ(env.is_ok(), c.seconds.has_value());
        if (c.seconds) EXPECT_EQ(env.value()->reconnectSeconds(), *c.seconds);
        else EXPECT_TRUE(env.error().contains(QLatin1String("\"RECONNECT_SECONDS\""))) << env.error().toStdString();
    }
}

TEST(Environment, SimulateOptionOverridesTheFile) {
    auto env = load(envText("false", "ridge", "3"), true);
    ASSERT_TRUE(env);
    EXPECT_TRUE(env->simulate());
}

TEST(DotEnv, LoadingAFileForgetsThePreviousOne) {
    AssetFolder folder;
    const AssetBundle assets(folder.path());
    DotEnv dotEnv;
    ASSERT_TRUE(BoardConfiguration::init(assets, dotEnv).is_ok());
    // Shows that the key was really there after the first load; without this, its absence after
    // the second would prove nothing.
    EXPECT_EQ(dotEnv.get(QStringLiteral("SERIAL_NUMBER")), QStringLiteral("2"));
    ASSERT_TRUE(EnvironmentImpl::init(assets, dotEnv).is_ok());
    EXPECT_EQ(dotEnv.get(QStringLiteral("SERIAL_NUMBER")), std::nullopt);
    EXPECT_EQ(dotEnv.get(QStringLiteral("MAX_ERRORS")), QStringLiteral("3"));
}

TEST(DotEnv, SkipsCommentsAndBlankLinesAndStripsQuotes) {
    DotEnv dotEnv;
    // Covers a Windows line end, an export prefix, blanks around the equals sign, a # kept inside
    // quotes and one that starts a note outside them.
    dotEnv.load(QStringLiteral("x.env"), QStringLiteral("# header\n\nA=1\r\nexport B = two words \nC='#quoted'\nD=\"\"\nE=value # note\nnot a line\n"));
    EXPECT_EQ(dotEnv.get(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(dotEnv.get(QStringLiteral("B")), QStringLiteral("two words"));
    EXPECT_EQ(dotEnv.get(QStringLiteral("C")), QStringLiteral("#quoted"));
    // A key with an empty value is present: the optional holds an empty string, which is not equal
    // to nullopt.
    EXPECT_EQ(dotEnv.get(QStringLiteral("D")), QString());
    EXPECT_EQ(dotEnv.get(QStringLiteral("E")), QStringLiteral("value"));
    EXPECT_EQ(dotEnv.get(QStringLiteral("not a line")), std::nullopt);
    // Where get answers nullopt for a missing key, require throws.
    EXPECT_THROW(dotEnv.require(QStringLiteral("F")), std::runtime_error);
}

} // namespace
