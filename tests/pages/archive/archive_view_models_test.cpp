// The archive's holders over files in the test's sessions folder: what the
// list shows and leaves out, the filters as the page drives them, and the
// detail page's lines.
#include "pages/archive/archive_detail_page_view_model.h"
#include "pages/archive/archive_view_model.h"

#include "repository/file_repository.h"
#include "repository/session_repository.h"

#include "support/engine_fixture.h"
#include "support/recording_fixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cmath>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Each test starts from an emptied sessions folder, so a list can be compared whole. Files are
// written through the repositories and then read back by a view model built afterwards, which
// loads asynchronously; the tests wait for it before they check anything.
class Archive : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Sessions left by an earlier test would show up as extra rows and break the exact
        // comparisons. The folder is made again because one test opens a file in it with QFile,
        // which creates no folders.
        QDir(FileRepository::localPath()).removeRecursively();
        QDir().mkpath(FileRepository::localPath());
    }
    // A stored session with the voltage list, and the other two lists when asked.
    QString store(qint64 start, const QString &board, bool allLines = true) {
        // The 3 is what the detail page later shows as 00:00:03; the samples below span only 750
        // ms, so that text can't come from them.
        Session s = Session::withSamples(start, board, 3, {});
        for (int i = 0; i < 4; ++i) {
            s.appendSample(config->voltageAverageRegisterAddress(), Sample{230.0 + i, start + i * 250});
            // With allLines false the frequency and excitation lists get no sample at all, which
            // is how a test obtains a session that lacks those lines.
            if (allLines) {
                s.appendSample(config->frequencyMeasuredRegisterAddress(), Sample{50.0, start + i * 250});
                s.appendSample(config->excitationRegisterAddress(), Sample{1.5, start + i * 250});
            }
        }
        const QString path = SessionRepository::sessionPath(s);
        // An ASSERT can't be used here, since it returns without a value and this helper returns
        // the path.
        EXPECT_TRUE(FileRepository::writeAtomically(path, s.toJson()).is_ok());
        return path;
    }
    QStringList shown(ArchiveViewModel &vm) {
        QStringList out;
        for (const QVariantList &row : vm.rows()->rows()) out << row[0].toString();
        return out;
    }
};

TEST_F(Archive, ListsNewestFirstWithoutEmptyNamesAndFiltersAsThePageAsks) {
    // The three dates are local times, stored oldest first, so the expected newest-first order
    // differs from the order of writing. The nameless session is the newest: if it were listed, it
    // would stand at the top.
    store(QDateTime(QDate(2024, 3, 5), QTime(15, 7)).toMSecsSinceEpoch(), QStringLiteral("Orvato-147"));
    store(QDateTime(QDate(2024, 3, 6), QTime(9, 0)).toMSecsSinceEpoch(), QStringLiteral("Orvato-2"));
    store(QDateTime(QDate(2024, 3, 7), QTime(9, 0)).toMSecsSinceEpoch(), QString());
    ArchiveViewModel vm(*registry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return vm.ready(); }));
    EXPECT_EQ(shown(vm), (QStringList{"Orvato-2", "Orvato-147"}));
    EXPECT_EQ(vm.rows()->rows()[1][1].toString(), QStringLiteral("05 / Mar / 2024 3:07 PM"));

    // The text matches inside the name, not just at its start: "47" is found in "Orvato-147" but
    // not in "Orvato-2".
    vm.onTextFilterChanged(QStringLiteral("47"));
    EXPECT_EQ(shown(vm), QStringList{"Orvato-147"});
    // Each session fails exactly one filter: Orvato-147 is from 5 March, before the start date,
    // and Orvato-2 lacks "47". If the date replaced the text filter instead of joining it,
    // Orvato-2 would be back.
    vm.onDateInserted(QDate(2024, 3, 6), ArchiveViewModel::Start);
    EXPECT_EQ(shown(vm), QStringList{}) << "both filters apply";
    EXPECT_EQ(vm.dateStartButtonText(), QStringLiteral("06-March-2024"));
    vm.resetFilter();
    EXPECT_EQ(shown(vm), (QStringList{"Orvato-2", "Orvato-147"}));
    EXPECT_EQ(vm.boardNameFilter(), QString());
    EXPECT_EQ(vm.dateStartButtonText(), QStringLiteral("Start date"));
}

// The page opens its filters once it is complete, which may be after the list
// was read (an empty folder is read at once): the page must hear of it.
TEST_F(Archive, OpeningTheFiltersAfterTheListWasReadIsAnnounced) {
    ArchiveViewModel vm(*registry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return vm.ready(); }));
    // Counting starts once the view model is ready, so announcements made while loading don't add
    // to the number.
    int changed = 0;
    QObject::connect(&vm, &ArchiveViewModel::stateChanged, [&] { ++changed; });
    vm.setFilterExpanded(true);
    EXPECT_TRUE(vm.filterExpanded());
    EXPECT_EQ(changed, 1);
    vm.setFilterExpanded(true);
    EXPECT_EQ(changed, 1) << "nothing changed, nothing announced";
}

TEST_F(Archive, TheDetailPageStartsWithVoltageAndCannotShowALineItHasNot) {
    const QString path = store(1'700'000'000'000, QStringLiteral("Orvato-9"), false);
    ArchiveDetailPageViewModel vm(*registry, nullptr);
    vm.setPath(path);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    ASSERT_TRUE(vm.loadError().isEmpty());
    EXPECT_TRUE(vm.voltActive());
    EXPECT_FALSE(vm.hertzActive());
    EXPECT_FALSE(vm.excitationActive());
    EXPECT_EQ(vm.lineSamples(IChartControlsViewModel::volt)->size(), 4);
    // A line without stored samples is a null pointer, not an empty list, so callers must check
    // before using it.
    EXPECT_EQ(vm.lineSamples(IChartControlsViewModel::hertz), nullptr);
    EXPECT_EQ(vm.sessionTimeText(), QStringLiteral("00:00:03"));

    vm.toggleVolt();
    EXPECT_TRUE(vm.voltActive()) << "the last line on stays on";
    vm.toggleHertz();
    EXPECT_FALSE(vm.hertzActive()) << "no frequency was stored";
}

// The load-step tests stored with a session are listed, each judged again from
// its readings: a dip the class allows, and a capture without a step.
TEST_F(Archive, TheDetailPageListsTheLoadStepTestsTakenDuringTheSession) {
    const qint64 start = 1'700'000'000'000;
    Session s = Session::withSamples(start, QStringLiteral("Orvato-9"), 90, {});
    for (int i = 0; i < 4; ++i) s.appendSample(config->voltageAverageRegisterAddress(), Sample{230.0, start + i * 250});
    const PerformanceClass g2{.name = QStringLiteral("G2"), .voltage = {2.5, -20, 25, 6}, .frequency = {1.5, -10, 12, 5}};
    SessionLoadStep dip{.performanceClass = g2, .ratedVoltage = 230, .ratedFrequency = 50};
    // Copied before any sample is added, so both tests share the class and the ratings but keep
    // separate readings.
    SessionLoadStep steady = dip;
    for (qint64 ms = 0; ms <= 8000; ms += 20) {
        const double t = double(ms) / 1000.0;
        // The voltage drops by 10 % at t = 2 s, from 230 to 207, and recovers with a time constant
        // of 0.3 s: about 221.5 at 2.3 s and 229.2 at 3 s. The 65 s offset from the session's
        // start is what becomes "1:05" in the text.
        dip.samples << LoadStepSample{start + 65'000 + ms, t < 2 ? 230 : 230 * (1 - 0.1 * std::exp(-(t - 2) / 0.3)), 50};
        steady.samples << LoadStepSample{start + 5'000 + ms, 230, 50};
    }
    // The later test is appended first, and the expected texts keep that order, so the list
    // follows the stored order and not the time.
    s.appendLoadStep(dip);
    s.appendLoadStep(steady);
    const QString path = SessionRepository::sessionPath(s);
    ASSERT_TRUE(FileRepository::writeAtomically(path, s.toJson()).is_ok());

    ArchiveDetailPageViewModel vm(*registry, nullptr);
    vm.setPath(path);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_EQ(vm.loadStepTexts(), (QStringList{QStringLiteral("Load step test 1:05 into the session, class G2: 1 step, pass"),
                                               QStringLiteral("Load step test 0:05 into the session, class G2: no step found")}));
}

TEST_F(Archive, TheDetailPageOfAFileThatIsNoSessionSaysSo) {
    const QString path = QDir(FileRepository::localPath()).filePath(QStringLiteral("broken.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON stops after a comma, so it can't be parsed. Loading must still end, with an error
    // and without lines.
    f.write("{\"time\":1,");
    f.close();
    ArchiveDetailPageViewModel vm(*registry, nullptr);
    vm.setPath(path);
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_FALSE(vm.loadError().isEmpty());
    EXPECT_FALSE(vm.hasLines());
}

// The session being recorded stands first in the archive, marked, once:
// whether its file is on disk yet or not, however the folder is written.
class ArchiveWhileRecording : public RecordingFixture {};

TEST_F(ArchiveWhileRecording, ListsTheSessionBeingRecordedFirstAndOnceHoweverTheFolderIsWritten) {
    const QByteArray given = qgetenv("ORVATO_SESSIONS_DIR");
    // Runs on every way out, including a failed ASSERT, so later tests get their own folder back.
    const auto restore = qScopeGuard([&given] { qputenv("ORVATO_SESSIONS_DIR", given); });
    const QString folder = QDir::cleanPath(QString::fromLocal8Bit(given)) + QStringLiteral("/while-recording");
    // The first four forms spell the same folder differently, so a live session matched by its
    // plain path text could be listed twice. In the last, no file exists and the row can only come
    // from the running session.
    const struct {
        const char *form;
        QString folder;
        bool liveOnDisk;
    } forms[] = {
        {"as it is", folder, true},
        {"with a trailing slash", folder + QLatin1Char('/'), true},
        {"with a doubled slash and a dot", folder + QStringLiteral("//."), true},
        {"relative to the working folder", QDir::current().relativeFilePath(folder), true},
        {"its file not written yet", folder, false},
    };
    connectBoard();
    const auto live = registry->get<SessionProvider>().session();
    for (const auto &f : forms) {
        SCOPED_TRACE(std::string(f.form) + ": " + f.folder.toStdString());
        // Without this, the live file written for the previous form would still be there when the
        // last form expects none.
        QDir(folder).removeRecursively();
        qputenv("ORVATO_SESSIONS_DIR", f.folder.toLocal8Bit());
        // One day before the clock's present time, so it sorts below the live session.
        Session older = Session::withSamples(clock->nowMs() - 86'400'000, QStringLiteral("Orvato-older"), 1, {});
        ASSERT_TRUE(FileRepository::writeAtomically(SessionRepository::sessionPath(older), older.toJson()).is_ok());
        if (f.liveOnDisk) {
            ASSERT_TRUE(FileRepository::writeAtomically(SessionRepository::sessionPath(*live), live->toJson()).is_ok());
        }

        ArchiveViewModel vm(*registry, nullptr);
        ASSERT_TRUE(waitUntil([&] { return vm.ready(); }));
        QStringList names;
        QList<bool> recording;
        for (const QVariantList &row : vm.rows()->rows()) {
            names << row[0].toString();
            recording << row[3].toBool();
        }
        // Comparing the whole list also catches a second row for the live session.
        EXPECT_EQ(names, (QStringList{live->boardName().value_or(QString()), QStringLiteral("Orvato-older")}));
        EXPECT_EQ(recording, (QList<bool>{true, false}));
    }
    // Ended, it is one stored session among the others.
    awaitFor(manager->disconnect());
    // The variable still names the last form's folder, since the guard runs only when the test
    // returns.
    ArchiveViewModel vm(*registry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return vm.ready(); }));
    for (const QVariantList &row : vm.rows()->rows()) EXPECT_FALSE(row[3].toBool()) << row[0].toString().toStdString();
}

} // namespace
