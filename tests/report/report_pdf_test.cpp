// The commissioning report's PDF, read back as a reader finds it (pdftotext):
// every value as given, the reasons of unreadable ones, the session's figures,
// the board and "Page n of N" on every page, text kept as text.
#include "report/report_pdf.h"

#include "support/pdf_text.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;

namespace {

// The two texts of an alarm turn up in different places of the PDF, so both must stay distinct:
// the active list prints both ("Under voltage UV"), the statistics the long one ("Over excitation
// 2 15"), the log the short ones joined ("UV + OE").
const Alarm kUnderVoltage{1, 1, QStringLiteral("Under voltage"), QStringLiteral("UV")};
const Alarm kOverExcitation{3, 4, QStringLiteral("Over excitation"), QStringLiteral("OE")};

// A report as gathered from a board: a bit of everything, and one value that
// could not be read.
CommissioningReport report() {
    CommissioningReport r;
    // The expected texts derive from this moment: it prints as 2:30 PM, without its 15 seconds,
    // and the session's start is counted back from it. Changing it changes both.
    r.createdAt = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));
    r.technician = QStringLiteral("A. Rossi");
    // The line break comes back from the page text as a single space, so the test looks for both
    // sentences in one string.
    r.notes = QStringLiteral("Stability trimmer disconnected\nSet point raised for the long cable");
    r.link = QStringLiteral("Wi-Fi 127.0.0.1:1502");
    r.boardType = QStringLiteral("summit");
    r.serialNumber = QStringLiteral("4242");
    r.board = {QStringLiteral("Board"),
               {{QStringLiteral("Type"), QStringLiteral("summit"), {}},
                {QStringLiteral("Serial number"), QStringLiteral("4242"), {}},
                {QStringLiteral("Firmware version"), QStringLiteral("312"), {}}}};
    // An entry is label, value, error. The two droop entries have an empty value and a reason, and
    // the PDF must print "Could not be read:" with that reason in the value's place.
    r.settings = {{QStringLiteral("VOLTAGE"),
                   {{QStringLiteral("Disconnect hardware trimmer?"), QStringLiteral("Yes"), {}},
                    {QStringLiteral("Set reference voltage"), QStringLiteral("231.5 V"), {}}}},
                  {QStringLiteral("DROOP / PARALLEL"),
                   {{QStringLiteral("Disconnect hardware trimmer?"), {}, QStringLiteral("Illegal data address")},
                    {QStringLiteral("Set DROOP"), {}, QStringLiteral("Illegal data address")}}},
                  {QStringLiteral("FREQUENCY"), {{QStringLiteral("Frequency"), QStringLiteral("60 HZ"), {}}}}};
    // 0x10400008 has bits 3, 22 and 28 set, though just two flags are listed, one off and one on.
    // Word 2 has no value at all but an error, so it must print its reason and no flags. The
    // status flag has an empty name, so its row begins with the description.
    r.words = {{QStringLiteral("Configuration word 1"), 0x10400008u, {},
                {{QStringLiteral("TRIM_VOLT_EN"), QStringLiteral("Voltage trimmer connected"), false},
                 {QStringLiteral("TRIM_STAB_EN"), QStringLiteral("Stability trimmer connected"), true}}},
               {QStringLiteral("Configuration word 2"), std::nullopt, QStringLiteral("Board disconnected"), {}},
               {QStringLiteral("Status word"), 1u, {}, {{QString(), QStringLiteral("Excitation output on"), true}}}};
    r.alarms.active = {kUnderVoltage, kOverExcitation};
    // An entry without an alarm stands for "System OK". The two durations, 60 s and 15 s, add up
    // to the "Board Active Time: 75 s" the test expects. In the log an empty alarm list reads
    // "System OK" too, and the rows are numbered from 1 in the order given here.
    r.alarms.statistics = {{std::nullopt, 3, 60}, {kOverExcitation, 2, 15}};
    r.alarms.latestLogs = {{{kUnderVoltage, kOverExcitation}, 5}, {{}, 7}};
    r.live = {QStringLiteral("Live values"),
              {{QStringLiteral("Voltage"), QStringLiteral("230.12 V"), {}}, {QStringLiteral("Frequency"), QStringLiteral("50.01 Hz"), {}}}};
    // 3723 s is 1 h 2 min 3 s, printed as 01:02:03. Counted back from 14:30:15 it gives a start at
    // 13:28:12, printed as 1:28 PM.
    ReportSession s{QStringLiteral("Orvato-4242"), r.createdAt.addSecs(-3723).toMSecsSinceEpoch(), 3723, {}};
    const QString names[] = {QStringLiteral("Voltage"), QStringLiteral("Frequency"), QStringLiteral("Excitation")};
    const QString units[] = {QStringLiteral("V"), QStringLiteral("Hz"), QStringLiteral("%")};
    // Each line's readings cycle through base, base + 1 and base + 2. The 4 * 3723 = 14892
    // readings are 4964 whole cycles, so the mean is base + 1: for the voltage the lowest, mean
    // and highest are 229, 230 and 231.
    const double bases[] = {229, 49.5, 10};
    for (int i = 0; i < 3; ++i) {
        // A reference, so the name, unit, readings and figures land in the session itself. They
        // must be filled in before the session is copied into the report below.
        ReportLine &line = s.lines[size_t(i)];
        line.name = names[i];
        line.unit = units[i];
        // A reading every 250 ms for an hour: the chart draws from far fewer points.
        for (int k = 0; k < 4 * 3723; ++k) line.samples << Sample{bases[i] + (k % 3), s.startMs + 250 * k};
        line.figures = lineFigures(line.samples);
    }
    r.session = s;
    // Even addresses from 2 to 300, 150 rows, enough to carry the table over several pages, which
    // the page test relies on. The value is ten times the address, so a row can be told from its
    // neighbours: 298 shows 2980.
    for (int a = 2; a < 2 + 2 * 150; a += 2) r.appendix.registers << ReportRegister{a, QStringLiteral("Register at %1").arg(a), QString::number(a * 10), QStringLiteral("V")};
    return r;
}

// Renders a report, writes it to a temporary file and reads its text back. Each test gets a
// fixture of its own, so neither the file nor the bytes carry over from one test to the next. A
// second call within a test replaces both.
class ReportPdf : public ::testing::Test {
protected:
    // The report written to a file and read back, page by page.
    QStringList pagesOf(const CommissioningReport &r) {
        // A failure is recorded with EXPECT and answered with an empty list, because ASSERT cannot
        // be used in a function that returns a value. The test is then already marked as failed,
        // even where the caller only checks that some text is absent.
        const Result<QByteArray> pdf = renderReportPdf(r);
        EXPECT_TRUE(pdf.is_ok()) << pdf.errorMessage().value_or(QString()).toStdString();
        if (pdf.is_err()) return {};
        // Kept for the tests that search the raw PDF, where a picture would show although the
        // extracted text says nothing of it.
        bytes = pdf.value();
        QFile f(dir.filePath(QStringLiteral("report.pdf")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        // Closing flushes what is still buffered; otherwise the reader could find a truncated
        // file.
        f.close();
        const auto pages = pdfPages(f.fileName());
        EXPECT_TRUE(pages) << "pdftotext (poppler-utils) reads the file";
        return pages.value_or(QStringList());
    }

    QTemporaryDir dir;
    QByteArray bytes;
};

// The pages are joined with a space and each expected string spans neighbouring cells, so a value
// under the wrong label fails. The order of the sections is not checked here. EXPECT in the loop
// lets one run list every missing text.
TEST_F(ReportPdf, HoldsEveryValueAsGivenAndSaysWhatCouldNotBeRead) {
    const QStringList pages = pagesOf(report());
    ASSERT_FALSE(pages.isEmpty());
    const QString text = pages.join(QLatin1Char(' '));
    for (const char *expected : {
             "Commissioning report",
             "Date and time 05 / Mar / 2024 2:30 PM", // as the window writes dates
             "Technician A. Rossi",
             "Link Wi-Fi 127.0.0.1:1502",
             "Stability trimmer disconnected Set point raised for the long cable",
             "Serial number 4242",
             "Firmware version 312",
             "VOLTAGE Disconnect hardware trimmer? Yes Set reference voltage 231.5 V",
             "Set DROOP Could not be read: Illegal data address",
             "Frequency 60 HZ",
             "Configuration word 1: 0x10400008",
             "TRIM_STAB_EN Stability trimmer connected On",
             "TRIM_VOLT_EN Voltage trimmer connected Off",
             "Configuration word 2 Could not be read: Board disconnected",
             "Excitation output on On",
             "Under voltage UV",
             "Board Active Time: 75 s",
             "System OK 3 60",
             "Over excitation 2 15",
             "1 UV + OE 5",
             "2 System OK 7",
             "Voltage 230.12 V",
             "Board Orvato-4242",
             "Start 05 / Mar / 2024 1:28 PM",
             "Duration 01:02:03",
             "Voltage 229.00 V 230.00 V 231.00 V",
             "Frequency 49.50 Hz 50.50 Hz 51.50 Hz",
             "Excitation 10.00 % 11.00 % 12.00 %",
             "298 Register at 298 2980 V",
         })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(ReportPdf, EveryPageHasTheBoardAndItsNumber) {
    const QStringList pages = pagesOf(report());
    ASSERT_GE(pages.size(), 3) << "the appendix of 150 registers takes pages of its own";
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Board summit, serial number 4242")));
        // The total must equal the number of pages really produced, so it has to be known before
        // the first footer is complete.
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())));
    }
    // The appendix's heading row again on each page the table reaches.
    const qsizetype firstAppendixPage = std::find_if(pages.cbegin(), pages.cend(), [](const QString &p) { return p.contains(QStringLiteral("Appendix: registers")); }) - pages.cbegin();
    // The index equals pages.size() when no page has the heading, so this fails then, and also
    // when the appendix fits on a single page. The loop below runs to the last page, which holds
    // only while the appendix is the last section.
    ASSERT_LT(firstAppendixPage, pages.size() - 1);
    for (qsizetype i = firstAppendixPage; i < pages.size(); ++i) EXPECT_TRUE(pages[i].contains(QStringLiteral("Address Description Value Unit"))) << i + 1;
}

// No picture anywhere: the text is text and the chart is lines.
TEST_F(ReportPdf, DrawsNoPicture) {
    // This call also fills the raw bytes. Without it they would be empty and both searches below
    // would pass without having looked at anything. Two spellings are searched because PDF allows
    // the space between key and value to be left out.
    ASSERT_FALSE(pagesOf(report()).isEmpty());
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
    EXPECT_FALSE(bytes.contains("/Subtype/Image"));
}

TEST_F(ReportPdf, AReportWithoutSessionOrReadableAlarmsSaysSo) {
    CommissioningReport r = report();
    r.session.reset();
    r.technician.clear();
    // Clears lists and errors together, so it has to come before the errors are set.
    r.alarms = {};
    r.alarms.activeError = r.alarms.statisticsError = r.alarms.logsError = QStringLiteral("the board type could not be read");
    r.appendix = {{}, QStringLiteral("Error while reading")};
    const QString text = pagesOf(r).join(QLatin1Char(' '));
    EXPECT_FALSE(text.contains(QStringLiteral("Recorded session")));
    EXPECT_TRUE(text.contains(QStringLiteral("Technician Not given")));
    // One for each of the active alarms, the statistics and the log. The reason is part of the
    // searched text, so the unreadable settings and word of the base report do not count.
    EXPECT_EQ(text.count(QStringLiteral("Could not be read: the board type could not be read")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("The registers could not all be read: Error while reading")));
}

// Class G2 as the shipped class file gives it.
PerformanceClass classG2() {
    // Each group of four is the tolerance band, the lowest and the highest deviation in percent,
    // and the recovery limit in seconds. The voltage may thus dip 20 %, rise 25 % and take 6 s to
    // recover; the result sentences quote these numbers.
    return {QStringLiteral("G2"), {2.5, -20, 25, 6}, {1.5, -10, 12, 5}};
}

// A dip of `depthPercent` at `atSeconds` that comes back linearly in `backSeconds`.
double dipped(double t, double atSeconds, double depthPercent, double backSeconds) {
    // Zero outside the dip, so several dips can be added without disturbing each other. The full
    // depth is there at once and then shrinks: -12.04 over 1.2 s from 5.04 s is -6.02 at 5.64 s
    // and 0 at 6.24 s. A negative depth lowers the value.
    if (t < atSeconds || t > atSeconds + backSeconds) return 0;
    return depthPercent * (1 - (t - atSeconds) / backSeconds);
}

// A test of board 4242 on 5 March 2024 at 2:10 PM: readings at 25 Hz for 22 s,
// a load switched on at 5.04 s that class G2 takes, another at 14 s that
// pulls the voltage too far down.
LoadStepRecord twoStepRecord() {
    LoadStepRecord rec;
    rec.boardSerial = 4242;
    rec.timeMs = QDateTime(QDate(2024, 3, 5), QTime(14, 10)).toMSecsSinceEpoch();
    // Both ends included: 551 readings, the last at 22 s. Readings lie 40 ms apart, so 5.04 s is
    // reading 126 and 14 s is reading 350, and both steps start exactly on a reading.
    for (int k = 0; k <= 22 * 25; ++k) {
        const double t = k / 25.0;
        const double v = dipped(t, 5.04, -12.04, 1.2) + dipped(t, 14.0, -21.34, 2.4);
        const double f = dipped(t, 5.04, -3.0, 1.56) + dipped(t, 14.0, -4.2, 2.0);
        rec.samples << LoadStepSample{1'000'000 + 40 * k, 230 * (1 + v / 100), 50 * (1 + f / 100)};
    }
    // Written by hand, not computed from the samples above, so the two must be kept in step. The
    // start in milliseconds is the first sample's 1'000'000 plus the seconds: 1'005'040 for 5.04
    // s.
    LoadStepAnalysis &a = rec.analysis;
    a.performanceClass = classG2();
    a.ratedVoltage = 230;
    a.ratedFrequency = 50;
    // Prints as 25.0, as the figures of the steps are rounded too: -12.04 to -12.0, 0.46 to 0.5.
    a.sampleRateHz = 24.96;
    // The last flag of each voltage or frequency group is its verdict. Step 2 fails by its voltage
    // alone: -21.34 % is past the -20 % allowed, while its 2.4 s recovery and its frequency are
    // within the class. The verdicts of the step and of the whole test have to follow by hand.
    a.steps = {LoadStep{.startMs = 1'005'040, .startSeconds = 5.04, .kind = LoadStepKind::acceptance,
                        .voltage = {-12.04, 1.2, 0.46, 230, 230, true, true},
                        .frequency = {-3.0, 1.56, 0, 50, 50, true, true},
                        .pass = true},
               LoadStep{.startMs = 1'014'000, .startSeconds = 14.0, .kind = LoadStepKind::acceptance,
                        .voltage = {-21.34, 2.4, 1.04, 230, 230, true, false},
                        .frequency = {-4.2, 2.0, 0.3, 50, 50.02, true, true},
                        .pass = false}};
    a.pass = false;
    return rec;
}

TEST_F(ReportPdf, TheLoadStepTestHasItsClassItsStepsAndItsResultInWords) {
    CommissioningReport r = report();
    r.loadStep = twoStepRecord();
    const QStringList pages = pagesOf(r);
    ASSERT_FALSE(pages.isEmpty());
    const QString text = pages.join(QLatin1Char(' '));
    for (const char *expected : {
             "Load step test",
             "Class G2, rated 230.0 V and 50.00 Hz, 25.0 readings per second, tested 05 / Mar / 2024 2:10 PM.",
             "1 5.04 acceptance -12.0 1.20 0.5 -3.0 1.56 0.0 pass",
             "2 14.00 acceptance -21.3 2.40 1.0 -4.2 2.00 0.3 fail",
             "Class G2 not met. Step 2 (load switched on): the voltage outside the class: a dip of 21.3 % where it allows 20 %.",
             "Step 1 at 5.04 s: acceptance, pass",
             "Step 2 at 14.00 s: acceptance, fail",
         })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains(QStringLiteral("Class G2 met")));
    // The result sentence names a step this way only when it failed, and step 1 passed. Its chart
    // title reads "Step 1 at", so it does not match.
    EXPECT_FALSE(text.contains(QStringLiteral("Step 1 (load")));
    // Each chart names the class's limits on its lines.
    EXPECT_EQ(text.count(QStringLiteral("Voltage limit -20 %")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Frequency recovery limit 5 s")), 2);
    EXPECT_EQ(text.count(QStringLiteral("% from rated")), 2);
    // The section before the appendix, its heading with the table and the first chart.
    const auto pageOf = [&pages](const QString &what) {
        // The index of the first page holding the text, or pages.size() when there is none, hence
        // the check before a page is indexed with it.
        return std::find_if(pages.cbegin(), pages.cend(), [&what](const QString &p) { return p.contains(what); }) - pages.cbegin();
    };
    const qsizetype section = pageOf(QStringLiteral("Load step test"));
    ASSERT_LT(section, pages.size());
    EXPECT_TRUE(pages[section].contains(QStringLiteral("2 14.00 acceptance")));
    EXPECT_TRUE(pages[section].contains(QStringLiteral("Step 1 at 5.04 s")));
    // Strictly less, so the two sections may not begin on the same page. A missing session section
    // fails as well, since its index would be pages.size().
    EXPECT_LT(pageOf(QStringLiteral("Recorded session")), section);
    EXPECT_LT(section, pageOf(QStringLiteral("Appendix: registers")));
    for (qsizetype i = 0; i < pages.size(); ++i) EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size()))) << i + 1;
    EXPECT_FALSE(bytes.contains("/Subtype /Image"));
    EXPECT_FALSE(bytes.contains("/Subtype/Image"));
}

TEST_F(ReportPdf, TheLoadStepResultNamesWhatFailedTheClass) {
    // Each case changes the analysis alone; the samples keep the original dips. The expected texts
    // are the result sentence and the changed step's table row, which must agree.
    const struct {
        const char *what;
        std::function<void(LoadStepAnalysis &)> change;
        QStringList expected;
    } cases[] = {
        {"every step within the class",
         [](LoadStepAnalysis &a) {
             a.steps[1].voltage.deviationPercent = -18.0;
             // The step's frequency already passes, so the voltage's flag, the step's and the
             // whole test's are all that must turn; leaving one false would contradict the others.
             a.steps[1].voltage.pass = a.steps[1].pass = a.pass = true;
         },
         {QStringLiteral("Class G2 met: every load step kept voltage and frequency within its limits and they recovered in time."), QStringLiteral("2 14.00 acceptance -18.0 2.40 1.0 -4.2 2.00 0.3 pass")}},
        {"a rise beyond the limit",
         [](LoadStepAnalysis &a) {
             a.steps[1].kind = LoadStepKind::rejection;
             // The failed flags of the base record still hold: 26.04 % is above the 25 % allowed.
             // The sign makes it a rise, and the kind turns "switched on" into "switched off".
             a.steps[1].voltage.deviationPercent = 26.04;
         },
         {QStringLiteral("Class G2 not met. Step 2 (load switched off): the voltage outside the class: a rise of 26.0 % where it allows 25 %."),
          QStringLiteral("2 14.00 rejection 26.0 2.40 1.0 -4.2 2.00 0.3 fail")}},
        {"a recovery longer than allowed",
         [](LoadStepAnalysis &a) {
             // Back within the 20 % allowed, so the recovery of 7.26 s against 6 s is the only
             // reason left to name.
             a.steps[1].voltage.deviationPercent = -15.0;
             a.steps[1].voltage.recoverySeconds = 7.26;
         },
         {QStringLiteral("Class G2 not met. Step 2 (load switched on): the voltage took 7.26 s to recover where the class allows 6 s."),
          QStringLiteral("2 14.00 acceptance -15.0 7.26 1.0 -4.2 2.00 0.3 fail")}},
        {"no recovery within the test",
         [](LoadStepAnalysis &a) {
             // No recovery time means it never settled, which the table shows as "never". Step 2
             // still fails on its voltage, but step 1 has to be named first.
             a.steps[0].frequency.recoverySeconds.reset();
             a.steps[0].frequency.pass = a.steps[0].pass = false;
         },
         {QStringLiteral("Class G2 not met. Step 1 (load switched on): the frequency did not settle back within the test."),
          QStringLiteral("1 5.04 acceptance -12.0 1.20 0.5 -3.0 never 0.0 fail")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Report and record are built anew for each case, so no change reaches the next one.
        CommissioningReport r = report();
        r.session.reset();
        LoadStepRecord rec = twoStepRecord();
        c.change(rec.analysis);
        r.loadStep = rec;
        const QString text = pagesOf(r).join(QLatin1Char(' '));
        for (const QString &expected : c.expected) EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    }
}

TEST_F(ReportPdf, ATestWithoutStepsSaysSoAndNoTestLeavesTheSectionOut) {
    CommissioningReport r = report();
    LoadStepRecord rec = twoStepRecord();
    rec.analysis.steps.clear();
    // A test without steps counts as passed here, yet the report must not claim the class was met,
    // nor draw a table or a chart.
    rec.analysis.pass = true;
    r.loadStep = rec;
    const QString text = pagesOf(r).join(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("Load step test")));
    EXPECT_TRUE(text.contains(QStringLiteral("No load step was found in the test: the load must be switched while it runs.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Class G2 met")));
    EXPECT_FALSE(text.contains(QStringLiteral("Voltage deviation")));
    EXPECT_FALSE(text.contains(QStringLiteral("% from rated")));

    // The plain report holds no load-step record, so the whole section must be missing, heading
    // included.
    const QString without = pagesOf(report()).join(QLatin1Char(' '));
    EXPECT_FALSE(without.contains(QStringLiteral("Load step test")));
}

} // namespace
