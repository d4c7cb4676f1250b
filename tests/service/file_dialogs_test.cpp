#include "service/file_dialogs.h"

#include "utils/clock.h"
#include "utils/service_registry.h"

#include "support/archive_folder.h"
#include "support/await.h"

#include "support/fake_fleet_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Answers both dialogs at once with a result set by the test and keeps what it was asked. The
// answer starts as noFileSelected, the error that means the user closed the dialog.
class ScriptedDialogs final : public FileDialogs {
public:
    Result<QString> answer = Result<QString>::err(noFileSelected);
    QString suggested, filter, title;
    QCoro::Task<Result<QString>> askSavePath(QString suggestedName, QString extension) override {
        suggested = suggestedName;
        filter = extension;
        co_return answer;
    }
    QCoro::Task<Result<QString>> askOpenPath(QString t, QString) override {
        title = t;
        co_return answer;
    }
};

class RecordingShare final : public ShareSheet {
public:
    QStringList shared;
    QCoro::Task<void> share(QString path, QString title) override {
        // One share adds two entries, the path and then the title, so a list of size 2 means
        // exactly one share.
        shared << path << title;
        co_return;
    }
};

// The fixture holds the same shared pointers as the registry, so a test can change an answer or
// the form factor after the services are registered, and the next call sees it.
class SaveAndShare : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = qgetenv("ORVATO_SESSIONS_DIR");
        // A folder below the temporary one that does not exist yet. Files written on mobile thus
        // stay apart from those a test picks directly in dir, and saving has to create the folder
        // first.
        qputenv("ORVATO_SESSIONS_DIR", (dir.path() + QStringLiteral("/store")).toUtf8());
        registry.add<Clock>(clock);
        registry.add<FileDialogs>(dialogs);
        registry.add<ShareSheet>(share);
        registry.add<FormFactor>(formFactor);
    }
    void TearDown() override { qputenv("ORVATO_SESSIONS_DIR", _previous); }

    QTemporaryDir dir;
    QByteArray _previous;
    // 5 March 2024 15:07:09 local time.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9)).toMSecsSinceEpoch());
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    std::shared_ptr<FormFactor> formFactor = std::make_shared<FormFactor>();
    ServiceRegistry registry;
};

TEST_F(SaveAndShare, DesktopSuggestsAStampedNameAndAddsTheExtension) {
    // "report" gets the extension added and "report.csv" is left as it is, so both rounds write
    // the same report.csv.
    for (const QString &typed : {QStringLiteral("report"), QStringLiteral("report.csv")}) {
        dialogs->answer = Result<QString>::ok(dir.path() + QLatin1Char('/') + typed);
        const auto r = awaitFor(saveAndShare(registry, QStringLiteral("alarm_logs"), QStringLiteral("csv"), "a,b"));
        ASSERT_TRUE(r && r->is_ok());
        EXPECT_EQ(dialogs->suggested, QStringLiteral("alarm_logs_2024-03-05_15-07-09.csv"));
        EXPECT_EQ(dialogs->filter, QStringLiteral("csv"));
        QFile written(dir.path() + QStringLiteral("/report.csv"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("a,b"));
    }
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/report.csv.csv")));
}

TEST_F(SaveAndShare, DesktopCancelIsQuietButAFailedWriteIsReported) {
    dialogs->answer = Result<QString>::err(noFileSelected);
    // The cancel comes back as ok, so a caller has no error to show. The next answer is an error
    // too, but with another text, and has to arrive unchanged.
    EXPECT_TRUE(awaitFor(saveAndShare(registry, QStringLiteral("x"), QStringLiteral("csv"), "1"))->is_ok());
    dialogs->answer = Result<QString>::err(QStringLiteral("The file dialog cannot be shown: no window"));
    EXPECT_EQ(awaitFor(saveAndShare(registry, QStringLiteral("x"), QStringLiteral("csv"), "1"))->error(),
              QStringLiteral("The file dialog cannot be shown: no window"))
        << "a dialog that could not ask is no cancel";

    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a regular file cannot be opened whatever rights the user has, so the write
    // fails on any account.
    dialogs->answer = Result<QString>::ok(dir.path() + QStringLiteral("/file/inside.csv")); // a file where a folder should be
    EXPECT_TRUE(awaitFor(saveAndShare(registry, QStringLiteral("x"), QStringLiteral("csv"), "1"))->is_err());
}

// What a caller that reports success needs: a file written, or a dialog closed.
TEST_F(SaveAndShare, TellsAFileWrittenFromACancelledDialog) {
    const struct {
        const char *name;
        bool desktop;
        Result<QString> answer;
        bool written;
    } cases[] = {
        {"desktop, picked", true, Result<QString>::ok(dir.path() + QStringLiteral("/picked.csv")), true},
        {"desktop, cancelled", true, Result<QString>::err(noFileSelected), false},
        {"mobile", false, Result<QString>::err(noFileSelected), true},
    };
    SavedFiles &saved = registry.add<SavedFiles>(std::make_shared<SavedFiles>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        formFactor->desktop = c.desktop;
        dialogs->answer = c.answer;
        QStringList announced;
        // Connected anew in each round, because the lambda refers to a list that lives for one
        // round only. The disconnect after the call has to come before that list is gone.
        QObject::connect(&saved, &SavedFiles::saved, &saved, [&](const QString &path) { announced << path; });
        const auto r = awaitFor(saveAndShareFile(registry, QStringLiteral("x"), QStringLiteral("csv"), "1"));
        QObject::disconnect(&saved, &SavedFiles::saved, nullptr, nullptr);
        ASSERT_TRUE(r && r->is_ok());
        EXPECT_EQ(r->value(), c.written);
        // The window says where a picked file went; the share sheet shows its own.
        EXPECT_EQ(announced, c.desktop && c.written ? QStringList{dir.path() + QStringLiteral("/picked.csv")} : QStringList{});
    }
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/picked.csv")));
}

// The copy follows the file written, on both variants; one that cannot be
// written fails no save and is announced with it, on phones too.
TEST_F(SaveAndShare, KeepsACopyOfTheFileWrittenAndAnnouncesOneNotKept) {
    using Kind = ArchiveFolder::Kind;
    // Where the file is expected on each variant: the path picked in the dialog, or the stamped
    // name in the sessions folder.
    const QString picked = dir.path() + QStringLiteral("/picked.dat");
    const QString stored = dir.path() + QStringLiteral("/store/settings_data_2024-03-05_15-07-09.dat");
    const struct {
        const char *name;
        bool desktop;
        Kind archive;
        Result<QString> answer;
        QString written;        // empty: no file
        bool announcedFailure;  // the announcement carries the copy's failure
        QStringList announced;
    } cases[] = {
        {"desktop", true, Kind::writable, Result<QString>::ok(picked), picked, false, {picked}},
        {"desktop, cancelled", true, Kind::writable, Result<QString>::err(noFileSelected), QString(), false, {}},
        {"desktop, archive not writable", true, Kind::aFile, Result<QString>::ok(picked), picked, true, {picked}},
        {"mobile", false, Kind::writable, Result<QString>::err(noFileSelected), stored, false, {}},
        {"mobile, archive not writable", false, Kind::aFile, Result<QString>::err(noFileSelected), stored, true, {stored}},
    };
    SavedFiles &saved = registry.add<SavedFiles>(std::make_shared<SavedFiles>());
    // Every copy kept is pushed to the fleet; nothing else is.
    auto fleet = std::make_shared<FakeFleetService>();
    registry.add<FleetService>(fleet);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on over all cases, so the pushes of one case are the difference from
        // here.
        const int pushes = fleet->pushes;
        // Removes what an earlier case wrote; otherwise the check of the file's bytes could pass
        // on old content.
        QFile::remove(picked);
        QFile::remove(stored);
        // Lives for one round, so the copies listed below belong to this case. With Kind::aFile no
        // copy can be kept, yet the save itself must still succeed.
        ArchiveFolder archive(c.archive);
        formFactor->desktop = c.desktop;
        dialogs->answer = c.answer;
        QStringList announced;
        QStringList failures;
        QObject::connect(&saved, &SavedFiles::saved, &saved, [&](const QString &path, const QString &copyError) {
            announced << path;
            if (!copyError.isEmpty()) failures << copyError;
        });
        StoredCopyFacts facts;
        // This is 15:07:09 UTC on 5 March 2024, the same clock reading as the fixture's local
        // time. savedAs stays unset here: saveShareAndKeep() has to fill in the path it wrote to,
        // which is checked further down.
        facts.time = QDateTime::fromSecsSinceEpoch(1'709'651'229, Qt::UTC);
        const auto r = awaitFor(saveShareAndKeep(registry, QStringLiteral("settings_data"), QStringLiteral("dat"), "rows", facts, QStringLiteral("settings_data")));
        QObject::disconnect(&saved, &SavedFiles::saved, nullptr, nullptr);
        ASSERT_TRUE(r && r->is_ok());
        EXPECT_EQ(r->value().written, !c.written.isEmpty());
        EXPECT_EQ(r->value().copyError.isEmpty(), !c.announcedFailure);
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(failures.size(), c.announcedFailure ? 1 : 0);
        const QList<StoredCopy> copies = listStoredCopies(StoredCopyKind::settingsFile);
        ASSERT_EQ(copies.size(), !c.written.isEmpty() && !c.announcedFailure ? 1 : 0);
        // One push for a copy kept and none otherwise, whether the dialog was cancelled or the
        // archive refused the copy.
        EXPECT_EQ(fleet->pushes - pushes, copies.size());
        if (copies.isEmpty()) continue;
        EXPECT_EQ(copies[0].facts.savedAs, c.written);
        EXPECT_EQ(fileBytes(copies[0].filePath), QByteArray("rows"));
        EXPECT_EQ(fileBytes(c.written), QByteArray("rows"));
    }
}

TEST_F(SaveAndShare, MobileWritesIntoTheStorageFolderAndShares) {
    formFactor->desktop = false;
    const auto r = awaitFor(saveAndShare(registry, QStringLiteral("alarm_statistics"), QStringLiteral("csv"), "s"));
    ASSERT_TRUE(r && r->is_ok());
    const QString expected = dir.path() + QStringLiteral("/store/alarm_statistics_2024-03-05_15-07-09.csv");
    // The share sheet gets the full path of the stamped file, but the plain name without stamp or
    // extension as its title.
    EXPECT_EQ(share->shared, (QStringList{expected, QStringLiteral("alarm_statistics")}));
    EXPECT_TRUE(QFile::exists(expected));
}

// The session export names its file after the board name read from the session
// file, which anyone can edit.
TEST_F(SaveAndShare, ANameFromOutsideNeverLeadsOutOfTheFolder) {
    // The leading dots go and each separator becomes an underscore, so "../outside" ends as
    // "_outside". A backslash counts as a separator on all platforms, and an empty name falls back
    // to "session" so that the file does not begin with the stamp.
    const struct {
        QString name;
        QString stem;
    } cases[] = {
        {QStringLiteral("../outside"), QStringLiteral("_outside")},
        {QStringLiteral("..\\outside"), QStringLiteral("_outside")},
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {QString(), QStringLiteral("session")},
    };
    const QString store = dir.path() + QStringLiteral("/store");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = c.stem + QStringLiteral("_2024-03-05_15-07-09.csv");

        formFactor->desktop = true;
        // On the desktop only the suggested name matters, so the dialog is cancelled and nothing
        // is written. The mobile half then writes a real file under the same name.
        dialogs->answer = Result<QString>::err(noFileSelected);
        ASSERT_TRUE(awaitFor(saveAndShare(registry, c.name, QStringLiteral("csv"), "x"))->is_ok());
        EXPECT_EQ(dialogs->suggested, file);

        formFactor->desktop = false;
        share->shared.clear();
        ASSERT_TRUE(awaitFor(saveAndShare(registry, c.name, QStringLiteral("csv"), "x"))->is_ok());
        ASSERT_EQ(share->shared.size(), 2);
        // The path is normalised before it is compared, so a ".." left inside it would be resolved
        // and show up as another folder.
        EXPECT_EQ(QDir::cleanPath(share->shared[0]), store + QLatin1Char('/') + file);
        EXPECT_TRUE(QFile::exists(store + QLatin1Char('/') + file));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("store")}) << "nothing beside the folder";
        // The first two names lead to the same file, so one left over would let the second round
        // pass without writing anything.
        ASSERT_TRUE(QFile::remove(store + QLatin1Char('/') + file));
    }
}

TEST_F(SaveAndShare, ImportAsksWithItsTitle) {
    // The test does not create this file; it only checks that the picked path comes back unchanged
    // and that the dialog was opened with the right title.
    dialogs->answer = Result<QString>::ok(QStringLiteral("/tmp/settings.dat"));
    EXPECT_EQ(awaitFor(importFileDialog(*dialogs))->value(), QStringLiteral("/tmp/settings.dat"));
    EXPECT_EQ(dialogs->title, QStringLiteral("Please select a settings file to load"));
}

} // namespace
