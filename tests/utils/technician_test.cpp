// The technician's name: one setting, the one the report dialog remembers,
// and ORVATO_TECHNICIAN over it while set.
#include "utils/technician.h"

#include "report/commissioning_report.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

using namespace orvato;

namespace {

// Settings and environment variables outlive a single test, so the fixture clears the stored names
// on both sides of each test and drops the variable afterwards.
class Technician : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override {
        clear();
        qunsetenv("ORVATO_TECHNICIAN");
    }
    static void clear() {
        QSettings file(QStringLiteral("Orvato"), QStringLiteral("Orvato"));
        file.remove(QStringLiteral("technician"));
        // Removing a group also removes the keys under it, here report/technician, which the table
        // test writes.
        file.remove(QStringLiteral("report"));
    }
};

TEST_F(Technician, TheEnvironmentWinsOverTheSettingWhichIsTheReportsAuthor) {
    const struct {
        const char *name;
        // Passed on untrimmed: "  A. Rossi " must come back as "A. Rossi".
        std::optional<QString> saved;       // through the window's field
        std::optional<QString> lastReport;  // as earlier versions remembered it
        // Being optional, it tells an unset variable from one that holds only blanks. Both fall
        // back to the setting, and neither counts as coming from the environment.
        std::optional<QByteArray> environment;
        QString expected;
        bool fromEnvironment;
    } cases[] = {
        {"nothing given", std::nullopt, std::nullopt, std::nullopt, QString(), false},
        {"the setting", QStringLiteral("  A. Rossi "), std::nullopt, std::nullopt, QStringLiteral("A. Rossi"), false},
        {"the last report of an earlier version", std::nullopt, QStringLiteral("B. Verdi"), std::nullopt, QStringLiteral("B. Verdi"), false},
        {"the setting over the last report", QStringLiteral("A. Rossi"), QStringLiteral("B. Verdi"), std::nullopt, QStringLiteral("A. Rossi"), false},
        {"the environment over the setting", QStringLiteral("A. Rossi"), std::nullopt, QByteArray("C. Bianchi"), QStringLiteral("C. Bianchi"), true},
        {"an empty environment variable", QStringLiteral("A. Rossi"), std::nullopt, QByteArray("  "), QStringLiteral("A. Rossi"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case must clear what the one before it
        // stored, or "B. Verdi" could turn up in a later case.
        clear();
        // Written straight to the key, since saveTechnicianName() stands for the other source, the
        // window's field. With both present, the saved name wins: "A. Rossi" over "B. Verdi".
        if (c.lastReport) QSettings(QStringLiteral("Orvato"), QStringLiteral("Orvato")).setValue(QStringLiteral("report/technician"), *c.lastReport);
        if (c.saved) saveTechnicianName(*c.saved);
        // Set or unset in every case, because clear() touches only the settings and a value from
        // an earlier case would otherwise remain.
        if (c.environment) qputenv("ORVATO_TECHNICIAN", *c.environment);
        else qunsetenv("ORVATO_TECHNICIAN");
        EXPECT_EQ(technicianName(), c.expected);
        EXPECT_EQ(technicianFromEnvironment(), c.fromEnvironment);
        // The report dialog starts with the same name.
        EXPECT_EQ(ReportAuthor::load().technician, c.expected);
    }
}

TEST_F(Technician, TheNameOfAReportIsTheSettingFromThenOn) {
    saveTechnicianName(QStringLiteral("A. Rossi"));
    // Saving a report's author replaces the name stored through saveTechnicianName(), so the later
    // of the two writes is the one read back.
    ReportAuthor{QStringLiteral("D. Neri")}.save();
    EXPECT_EQ(technicianName(), QStringLiteral("D. Neri"));
    // Saved while the environment names someone else: kept, and used once it no longer does.
    qputenv("ORVATO_TECHNICIAN", "C. Bianchi");
    saveTechnicianName(QStringLiteral("E. Gialli"));
    // Precedence goes by source and not by time: the variable wins even though "E. Gialli" was
    // saved after it was set.
    EXPECT_EQ(technicianName(), QStringLiteral("C. Bianchi"));
    qunsetenv("ORVATO_TECHNICIAN");
    EXPECT_EQ(technicianName(), QStringLiteral("E. Gialli"));
}

} // namespace
