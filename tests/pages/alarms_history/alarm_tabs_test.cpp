// The alarm history tabs' holders over the fake board.
#include "pages/alarms_history/alarm_state_log_tab_cubit.h"
#include "pages/alarms_history/alarm_statistics_cubit.h"
#include "pages/alarms_history/realtime_alarm_monitoring_cubit.h"

#include "boards/alarm_configuration.h"
#include "service/file_dialogs.h"

#include "support/engine_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Ignores both of its arguments, so while it is set as source->failRead each read fails with the
// same text. Setting failRead back to nullptr ends the failure.
const auto readError = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };

// The test configuration: log index at 38, three log states at 40-44, their
// durations at 46-50, statistics slotValues 0 to 4 from 52 (count, then seconds).
// A summit board supports UV (mask 1, slot 1), OV (2, 2), OE (4, 3), DIO (8, 4).
// The log reads pause between pieces, so waits move the virtual clock.
class AlarmTabs : public EngineFixture {
protected:
    // The registers, the board type and the dialogs are all in place before a test body runs,
    // because the cubits start reading as soon as they are constructed. A test that needs other
    // register values must set them before it makes its cubit.
    void SetUp() override {
        EngineFixture::SetUp();
        // The board type decides which alarms are listed and how their bits are named. A fatal
        // failure here ends the set-up, and the test body is then not run.
        ASSERT_TRUE(service<AlarmConfiguration>().setBoardType(Board::summit).is_ok());
        // The registry gets the same object the fixture holds, so a test steers the next save by
        // setting dialogs->savePath, even after the cubit has been made.
        registry->add<FileDialogs>(dialogs);
        registry->add<ShareSheet>(std::make_shared<NoShare>());
        // Oldest to newest as the board wrote them: e0 = OV for 30 s,
        // e1 = UV + OE for 12 s, e2 = no alarm for 7 s; e0 is next to be written.
        const quint32 states[] = {2, 4 | 1, 0};
        const quint32 seconds[] = {30, 12, 7};
        for (int i = 0; i < 3; ++i) {
            // Each value takes a step of two addresses: i = 0, 1, 2 puts the states at 40, 42, 44
            // and the durations at 46, 48, 50.
            source->values[40 + 2 * i] = states[i];
            source->values[46 + 2 * i] = seconds[i];
        }
        // With the index at 0 the newest entry is the one before it, wrapping round to entry 2 at
        // 44 and 50. The log therefore starts with "System OK" for 7 s and ends with OV for 30 s.
        source->values[38] = 0;
        setSlots({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    }
    // Ten virtual seconds let paced reads that are still waiting come due, and settle then runs
    // what they wake before the fixture is taken apart.
    void TearDown() override {
        clock->advance(10s);
        settle();
    }
    // Slot s has its count at 52 + 4s and its seconds at 54 + 4s, so slot 4 lies at 68 and 70. A
    // list shorter than five leaves the later slots as they were, which is why the tests pass all
    // five.
    void setSlots(const QList<std::pair<quint32, quint32>> &slotValues) {
        for (int s = 0; s < slotValues.size(); ++s) {
            source->values[52 + 4 * s] = slotValues[s].first;
            source->values[54 + 4 * s] = slotValues[s].second;
        }
    }
    // Awaits a task while moving the virtual clock, as a task that pauses on that clock would not
    // go on by itself. The result is optional, so callers test it before they look inside.
    template <typename T>
    std::optional<T> finish(QCoro::Task<T> task) {
        return awaitAdvancing(std::move(task), *clock);
    }
    // A file that is missing or cannot be opened gives the same empty array as an empty file, so
    // compare with the expected content and not just for emptiness.
    QByteArray saved() {
        QFile f(dir.path() + QStringLiteral("/out.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Turns one column into texts in row order, so numbers and flags compare as "12" or "true".
    // Each row must have a cell at the index, since it is not checked.
    static QStringList column(const RowsModel &rows, int index) {
        QStringList out;
        for (const QVariantList &row : rows.rows()) out << row[index].toString();
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

// The number belongs to the entry and not to the row: 01# is the newest one, and after reversing
// it stands last with its state and duration still beside it.
TEST_F(AlarmTabs, LogIsNumberedNewestFirstAndReversingKeepsEachPosition) {
    AlarmStateLogTabCubit log(*registry, nullptr);
    ASSERT_TRUE(settle(*clock, [&] { return !log.state().loading; }));
    ASSERT_TRUE(log.state().loadError.isEmpty()) << log.state().loadError.toStdString();

    const QStringList newestFirst{QStringLiteral("System OK"), QStringLiteral("UV + OE"), QStringLiteral("OV")};
    const QStringList oldestFirst{QStringLiteral("OV"), QStringLiteral("UV + OE"), QStringLiteral("System OK")};
    const struct {
        bool reversed;
        QStringList positions, states, durations;
    } views[] = {
        {false, {"01#", "02#", "03#"}, newestFirst, {"7", "12", "30"}},
        {true, {"03#", "02#", "01#"}, oldestFirst, {"30", "12", "7"}},
        {false, {"01#", "02#", "03#"}, newestFirst, {"7", "12", "30"}},
    };
    // Each pass compares first and reverses afterwards, so the three passes see false, true, false
    // and leave the list reversed for the download below.
    for (const auto &view : views) {
        EXPECT_EQ(log.state().reversed, view.reversed);
        EXPECT_EQ(column(*log.rows(), 0), view.positions) << "reversed " << view.reversed;
        EXPECT_EQ(column(*log.rows(), 1), view.states) << "reversed " << view.reversed;
        EXPECT_EQ(column(*log.rows(), 2), view.durations) << "reversed " << view.reversed;
        log.reverseList();
    }
    // Shown oldest first now; the download is still newest first.
    ASSERT_TRUE(log.state().reversed);
    // The path is given without an ending, yet saved() reads out.csv: the export has to add ".csv"
    // itself.
    dialogs->savePath = Result<QString>::ok(dir.path() + QStringLiteral("/out"));
    const auto result = finish(log.extractAlarmLog());
    ASSERT_TRUE(result && result->is_ok());
    // Lines are parted by CR LF with none after the last one, and a zero state is written as
    // "System OK" like on the screen.
    EXPECT_EQ(saved(), QByteArray("State,Duration (sec)\r\nSystem OK,7\r\nUV + OE,12\r\nOV,30"));
}

TEST_F(AlarmTabs, AnEntryWithTwoAlarmsListsTheirDescriptionsInCatalogueOrder) {
    // Address 42 is entry 1, the middle one of the three, so it is row 1 whichever end the list
    // starts from. The word is 5: UV (1) and OE (4).
    source->values[42] = 4 | 1; // OE is set before UV in the word's bits
    AlarmStateLogTabCubit log(*registry, nullptr);
    ASSERT_TRUE(settle(*clock, [&] { return !log.state().loading; }));
    ASSERT_EQ(log.rows()->count(), 3);
    EXPECT_EQ(log.rows()->rows()[1][1].toString(), QStringLiteral("UV + OE"));
    // Column 3 holds a list of texts and not one text, so it is read with toStringList.
    EXPECT_EQ(log.rows()->rows()[1][3].toStringList(), (QStringList{QStringLiteral("Under voltage"), QStringLiteral("Over excitation")}));
    // An entry without alarms still has one description, so the list is not empty for a zero word.
    EXPECT_EQ(log.rows()->rows()[0][3].toStringList(), QStringList{QStringLiteral("System OK")});
}

// The index counts from 0 and the text from 1. One digit is padded, 8 giving "09#", while three
// digits are kept whole, 99 giving "100#".
TEST_F(AlarmTabs, PositionTextsHaveAtLeastTwoDigits) {
    const std::pair<qsizetype, const char *> cases[] = {{0, "01#"}, {8, "09#"}, {9, "10#"}, {98, "99#"}, {99, "100#"}};
    for (const auto &[index, text] : cases) EXPECT_EQ(AlarmStateLogTabCubit::positionText(index), QLatin1String(text));
}

TEST_F(AlarmTabs, StatisticsCsvStartsWithTheActiveTimeTheTabShows) {
    const struct {
        const char *name;
        QList<std::pair<quint32, quint32>> slotValues;
        QString activeTime;
        QStringList names;
    } cases[] = {
        // Slot 1 has seconds but no events: neither listed nor counted.
        {"events", {{5, 100}, {0, 9}, {2, 20}, {0, 0}, {1, 3}}, "123", {"System OK", "Over voltage", "Rotating diode fault"}},
        {"no events at all", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, "0", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setSlots(c.slotValues);
        // A new cubit for each case reads the slots just set; one kept from the case before would
        // still show the old numbers.
        AlarmStatisticsCubit stats(*registry, nullptr);
        ASSERT_TRUE(settle(*clock, [&] { return !stats.state().loading; }));
        // In the first case 100 + 20 + 3 = 123. The 9 s of slot 1 stay out because its count is 0.
        EXPECT_EQ(stats.state().activeTime, c.activeTime);
        EXPECT_EQ(column(*stats.rows(), 0), c.names);

        dialogs->savePath = Result<QString>::ok(dir.path() + QStringLiteral("/out.csv"));
        const auto result = finish(stats.extractAlarmStatistics());
        ASSERT_TRUE(result && result->is_ok());
        const QByteArray csv = saved();
        // No line break at the end means the split below yields no empty last piece, so the number
        // of lines can be compared exactly.
        EXPECT_FALSE(csv.endsWith('\n'));
        const QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
        // Two heading lines plus one for each listed alarm: 5 in the first case and 2 when there
        // were no events. It is fatal because the next lines index into the list.
        ASSERT_EQ(lines.size(), 2 + c.names.size());
        EXPECT_EQ(lines[0], QStringLiteral("Board Active Time,") + c.activeTime);
        EXPECT_EQ(lines[1], QStringLiteral("Alarm name,Number of events,Total active time (sec)"));
    }
}

TEST_F(AlarmTabs, FailedReadsShowTheFailureAndRetryReadsAgain) {
    // Set before the cubits exist, since their first read starts with their construction.
    source->failRead = readError;
    AlarmStateLogTabCubit log(*registry, nullptr);
    AlarmStatisticsCubit stats(*registry, nullptr);
    ASSERT_TRUE(settle(*clock, [&] { return !log.state().loading && !stats.state().loading; })) << "a failed read must not leave the tab loading";
    EXPECT_EQ(log.state().loadError, QStringLiteral("Error while reading"));
    EXPECT_EQ(stats.state().loadError, QStringLiteral("Error while reading"));
    EXPECT_EQ(log.rows()->count(), 0);
    EXPECT_EQ(stats.rows()->count(), 0);

    // The board must answer again before retry is called, or the second read would fail like the
    // first.
    source->failRead = nullptr;
    setSlots({{1, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    log.retry();
    stats.retry();
    // Loading is already set when retry returns. Without that, the wait below could end at once on
    // the state left by the failed read.
    EXPECT_TRUE(log.state().loading) << "retry shows loading again";
    ASSERT_TRUE(settle(*clock, [&] { return !log.state().loading && !stats.state().loading; }));
    EXPECT_TRUE(log.state().loadError.isEmpty());
    EXPECT_TRUE(stats.state().loadError.isEmpty());
    EXPECT_EQ(log.rows()->count(), 3);
    EXPECT_EQ(stats.state().activeTime, QStringLiteral("4"));
}

TEST_F(AlarmTabs, AFailedDownloadIsToldACancelledOneIsNot) {
    AlarmStateLogTabCubit log(*registry, nullptr);
    AlarmStatisticsCubit stats(*registry, nullptr);
    ASSERT_TRUE(settle(*clock, [&] { return !log.state().loading && !stats.state().loading; }));

    // A file where a folder should be: the write fails.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Now "file" exists as a plain file, so no path below it, such as file/inside.csv, can be
    // created.
    blocker.close();
    const struct {
        const char *name;
        Result<QString> answer;
        bool failed;
    } cases[] = {
        {"cancelled", Result<QString>::err(noFileSelected), false},
        {"no dialog", Result<QString>::err(QStringLiteral("No window to show the dialog")), true},
        {"unwritable", Result<QString>::ok(dir.path() + QStringLiteral("/file/inside.csv")), true},
        {"written", Result<QString>::ok(dir.path() + QStringLiteral("/out.csv")), false},
    };
    // Both cubits live through all the cases. "written" comes after two failures, so it also shows
    // that a successful save clears the earlier exportError.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->savePath = c.answer;
        const auto logSaved = finish(log.extractAlarmLog());
        const auto statsSaved = finish(stats.extractAlarmStatistics());
        ASSERT_TRUE(logSaved && statsSaved);
        // Closing the dialog comes back from it as an error, noFileSelected, but the export must
        // turn that into a result that is no error.
        EXPECT_EQ(logSaved->is_err(), c.failed);
        EXPECT_EQ(statsSaved->is_err(), c.failed);
        EXPECT_EQ(!log.state().exportError.isEmpty(), c.failed);
        EXPECT_EQ(!stats.state().exportError.isEmpty(), c.failed);
    }
}

TEST_F(AlarmTabs, RealTimeListsEverySupportedAlarmWithWhetherItIsPresent) {
    RealtimeAlarmMonitoringCubit realtime(*registry, nullptr);
    EXPECT_TRUE(realtime.state().loading);
    const struct {
        quint32 word;
        bool systemOk;
        QStringList present;
    } cases[] = {{0, true, {"false", "false", "false", "false"}},
                 {4 | 1, false, {"true", "false", "true", "false"}},
                 {8, false, {"false", "false", "false", "true"}}};
    for (const auto &c : cases) {
        source->values[config->alarmsRegisterAddress()] = c.word;
        // From the second case on loading is already false, so the wait also compares the column;
        // otherwise it could end on the flags of the word before. The word 4 | 1 sets the first
        // and third flags, UV and OE.
        ASSERT_TRUE(settle(*clock, [&] { return !realtime.state().loading && column(*realtime.rows(), 1) == c.present; })) << c.word;
        EXPECT_EQ(realtime.state().systemOk, c.systemOk) << c.word;
        EXPECT_EQ(column(*realtime.rows(), 0), (QStringList{"[UV] Under voltage", "[OV] Over voltage", "[OE] Over excitation", "[DIO] Rotating diode fault"}));
    }
    realtime.close();
    // Keeps the rows as they were at the close, showing DIO alone, to compare after the word has
    // changed to OV.
    const QList<QVariantList> before = realtime.rows()->rows();
    source->values[config->alarmsRegisterAddress()] = 2;
    clock->advance(500ms);
    EXPECT_EQ(realtime.rows()->rows(), before) << "a closed tab follows nothing";
}

// A dropped link retires the streams; the tab follows the link that comes back.
TEST_F(AlarmTabs, RealTimeFollowsTheBoardAgainAfterTheLinkCameBack) {
    RealtimeAlarmMonitoringCubit realtime(*registry, nullptr);
    source->values[config->alarmsRegisterAddress()] = 0;
    // The tab must have shown "System OK" before the link goes, so that the change awaited after
    // the reconnect can come just from the new link.
    ASSERT_TRUE(settle(*clock, [&] { return !realtime.state().loading && realtime.state().systemOk; }));
    awaitFor(repository->disconnect());
    ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    source->values[config->alarmsRegisterAddress()] = 2; // raised after the board came back
    ASSERT_TRUE(settle(*clock, [&] { return !realtime.state().systemOk; })) << "the tab still said System OK";
    // The word 2 is OV alone, the second of the four supported alarms.
    EXPECT_EQ(column(*realtime.rows(), 1), (QStringList{"false", "true", "false", "false"}));
}

TEST_F(AlarmTabs, RealTimeKeepsLoadingWhileTheBoardTypeIsUnknown) {
    reload(); // a fresh engine: no session has named the board
    RealtimeAlarmMonitoringCubit realtime(*registry, nullptr);
    source->values[config->alarmsRegisterAddress()] = 0;
    clock->advance(1s);
    settle();
    // The alarm word is 0 here, which would read as "System OK" on a known board. Without a board
    // type the tab must not claim that.
    EXPECT_TRUE(realtime.state().loading);
}

} // namespace
