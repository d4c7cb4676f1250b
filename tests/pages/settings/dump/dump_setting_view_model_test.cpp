// The dump setting's view model over the fake board: its status line and
// phase through a save and a load, the question before a load writes, and
// the failures a technician must see.
#include "pages/settings/dump/dump_setting_view_model.h"

#include "repository/archive_copies.h"
#include "service/file_dialogs.h"
#include "utils/program_version.h"
#include "utils/technician.h"

#include "support/archive_folder.h"
#include "support/engine_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Makes the answer failRead and failWrite give to refuse an access; std::nullopt lets it through.
const auto boardError = [](const char *text) { return std::optional<OrvatoError>(OrvatoError(QString::fromLatin1(text))); };

// The test register map: SET 2 and OFS 12 are writable, VOLT 10 and CNT 40 read-only.
class DumpSetting : public EngineFixture {
protected:
    // The dialogs and the share sheet are registered before the view model is made, so they are
    // there whenever it asks the registry for them.
    void SetUp() override {
        EngineFixture::SetUp();
        registry->add<FileDialogs>(dialogs);
        registry->add<ShareSheet>(std::make_shared<NoShare>());
        vm = std::make_unique<DumpSettingViewModel>(*registry, nullptr);
    }
    // The view model goes first, as when a page closes. The minute of virtual time then lets a
    // dump or a load it left behind come to its end while the fixture still stands.
    void TearDown() override {
        vm.reset();
        clock->advance(60s);
        settle();
    }
    // Each call rewrites the same settings.dat. Truncating it keeps the tail of a longer earlier
    // content out, and the file is closed when f goes out of scope, before anyone reads the path.
    QString file(const QByteArray &content) {
        const QString path = dir.filePath(QStringLiteral("settings.dat"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    void pickFile(const QByteArray &content) { dialogs->openPath = Result<QString>::ok(file(content)); }
    // Waits for exactly this text. A status line that has only the start in common does not count,
    // which is why the save errors below are compared with startsWith.
    bool shows(const QString &text) {
        return settle(*clock, [&] { return vm->message() == text; });
    }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<DumpSettingViewModel> vm;
};

TEST_F(DumpSetting, SavesTheFileWithTheButtonsDisabledWhileReading) {
    EXPECT_TRUE(vm->ready());
    EXPECT_TRUE(vm->message().isEmpty());
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    dialogs->savePath = Result<QString>::ok(dir.filePath(QStringLiteral("saved.dat")));
    // Held reads stop the dump at its first register, so the progress text and the Dumping phase
    // can be looked at before releaseReads() lets it run on.
    source->holdReads = true;
    vm->save();
    EXPECT_EQ(vm->message(), QStringLiteral("Reading register: 1/7"));
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Dumping);
    source->releaseReads();
    ASSERT_TRUE(shows(DumpLog::doneSuccessfully));
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    ASSERT_TRUE(settle(*clock, [&] { return QFile::exists(dir.filePath(QStringLiteral("saved.dat"))); }));
    QFile saved(dir.filePath(QStringLiteral("saved.dat")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("% Orvato\r\n"));
    // The last row is compared together with its line end, so a file cut short fails here although
    // its heading is right.
    EXPECT_TRUE(bytes.endsWith("\r\n80 00000080 Last register\r\n"));
}

TEST_F(DumpSetting, APageOpenedWhileADumpRunsShowsItBusyUntilItEnds) {
    dialogs->savePath = Result<QString>::ok(dir.filePath(QStringLiteral("saved.dat")));
    source->holdReads = true;
    vm->save();
    vm.reset(); // closed while the board is read; the dump goes on
    DumpSettingViewModel reopened(*registry, nullptr);
    // The new view model has started nothing and still shows Dumping. The state of a running dump
    // therefore has to live outside the view model that began it.
    EXPECT_EQ(reopened.phase(), DumpSettingViewModel::Dumping);
    source->releaseReads();
    ASSERT_TRUE(settle(*clock, [&] { return reopened.message() == DumpLog::doneSuccessfully; })) << reopened.message().toStdString();
    EXPECT_EQ(reopened.phase(), DumpSettingViewModel::Idle);
}

TEST_F(DumpSetting, ABoardThatCannotBeReadOrAFileThatCannotBeWrittenIsShown) {
    // Register 40 alone is refused. One unreadable register is enough to end the dump as an error,
    // and no file with the registers read so far may be left.
    source->failRead = [](int address, int) { return address == 40 ? boardError("Error while reading") : std::nullopt; };
    dialogs->savePath = Result<QString>::ok(dir.filePath(QStringLiteral("never.dat")));
    vm->save();
    ASSERT_TRUE(shows(DumpLog::errorReadingTheBoard));
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.dat"))));

    source->failRead = nullptr;
    // Nothing can be created below /proc, not even by root, so this write fails whichever user
    // runs the tests.
    dialogs->savePath = Result<QString>::ok(QStringLiteral("/proc/orvato/nowhere/saved.dat"));
    vm->save();
    ASSERT_TRUE(settle(*clock, [&] { return vm->message().startsWith(QLatin1String("Save error: ")); })) << vm->message().toStdString();
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
}

// The status line after the save dialog: success only for a file written.
TEST_F(DumpSetting, ASaveSaysDoneOnlyWhenItsFileIsWritten) {
    const QString picked = dir.filePath(QStringLiteral("mine.dat"));
    const struct {
        const char *name;
        Result<QString> answer;
        QString message; // the status line once the save has ended
        bool written;
    } cases[] = {
        {"a name of the technician's", Result<QString>::ok(picked), DumpLog::doneSuccessfully, true},
        {"dialog cancelled", Result<QString>::err(noFileSelected), QString(), false},
        {"unwritable place", Result<QString>::ok(QStringLiteral("/proc/orvato/nowhere/mine.dat")), QStringLiteral("Save error: "), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case: the first one writes mine.dat, and the two after it expect
        // that it does not exist.
        QFile::remove(picked);
        QStringList heard;
        // The connection ends with this object. Being declared after heard, it is destroyed first,
        // so no message can reach a list that is gone.
        QObject listener;
        QObject::connect(&service<DumpLog>(), &DumpLog::message, &listener, [&](const QString &text) { heard << text; });
        dialogs->savePath = c.answer;
        const auto saved = awaitAdvancing(vm->dump(), *clock);
        ASSERT_TRUE(saved);
        // A cancelled dialog is no error: is_err() is false for it as for a written file, and only
        // the unwritable place gives true.
        EXPECT_EQ(saved->is_err(), c.message.startsWith(QLatin1String("Save error: ")));
        if (c.message.isEmpty()) EXPECT_TRUE(vm->message().isEmpty()) << vm->message().toStdString();
        else EXPECT_TRUE(vm->message().startsWith(c.message)) << vm->message().toStdString();
        // message() shows just the latest text. The list heard also catches a success announced
        // for a moment and then replaced.
        EXPECT_EQ(heard.contains(DumpLog::doneSuccessfully), c.written) << heard.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QFile::exists(picked), c.written);
        EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    }
}

// A file written is kept in the archive, byte for byte, with what is known of
// it; a save given up keeps nothing; an archive that cannot be written leaves
// the file saved and says so on the status line.
TEST_F(DumpSetting, ASavedFileIsKeptInTheArchiveAndACopyNotKeptIsSaid) {
    saveTechnicianName(QStringLiteral("A. Tester"));
    const QString picked = dir.filePath(QStringLiteral("kept.dat"));
    using Kind = ArchiveFolder::Kind;
    const struct {
        const char *name;
        Kind archive;
        Result<QString> answer;
        bool kept;
        QString message; // how the status line starts once the save has ended
    } cases[] = {
        {"saved", Kind::writable, Result<QString>::ok(picked), true, DumpLog::doneSuccessfully},
        {"dialog cancelled", Kind::writable, Result<QString>::err(noFileSelected), false, QString()},
        {"archive not writable", Kind::aFile, Result<QString>::ok(picked), false, QStringLiteral("Saved; the archive's copy could not be written: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(picked);
        ArchiveFolder archive(c.archive);
        dialogs->savePath = c.answer;
        const QDateTime before = copyTime(clock->now());
        const auto saved = awaitAdvancing(vm->dump(), *clock);
        ASSERT_TRUE(saved && saved->is_ok()) << (saved ? saved->error().toStdString() : "unfinished");
        EXPECT_EQ(QFile::exists(picked), c.answer.is_ok());
        if (c.message.isEmpty()) EXPECT_TRUE(vm->message().isEmpty()) << vm->message().toStdString();
        else EXPECT_TRUE(vm->message().startsWith(c.message)) << vm->message().toStdString();
        EXPECT_EQ(saved->value().copyError.isEmpty(), c.archive == Kind::writable);

        const QList<StoredCopy> copies = listStoredCopies(StoredCopyKind::settingsFile);
        ASSERT_EQ(copies.size(), c.kept ? 1 : 0);
        if (!c.kept) continue;
        const StoredCopyFacts &facts = copies[0].facts;
        EXPECT_EQ(fileBytes(copies[0].filePath), fileBytes(picked));
        EXPECT_EQ(facts.dump.toUtf8(), fileBytes(picked));
        EXPECT_EQ(facts.serial, std::optional<quint32>(board().number));
        EXPECT_EQ(facts.technician, QStringLiteral("A. Tester"));
        EXPECT_EQ(facts.programVersion, programVersion());
        EXPECT_EQ(facts.savedAs, picked);
        EXPECT_TRUE(facts.time >= before && facts.time <= clock->now()) << facts.time.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(facts.time.time().msec(), 0);
    }
}

TEST_F(DumpSetting, ALoadShowsTheDifferencesAndWritesThemOnlyAfterConfirm) {
    // The file's 1131413504 is 0x43700000, the bits of the float 240, so this register differs:
    // 230.5 on the board, 240 in the file. Register 12 holds 5 on both sides, and 40 is read-only.
    source->values[2] = LongWord::fromDouble(230.5).toUInt();
    source->values[12] = 5;
    pickFile("% Orvato\r\n02 1131413504 Set point\r\n12 00000005 Offset\r\n40 00000001 Counter\r\n");
    vm->loadDump();
    ASSERT_TRUE(settle(*clock, [&] { return vm->awaitingConfirmation(); }));
    EXPECT_EQ(dialogs->openTitles, QStringList{QStringLiteral("Please select a settings file to load")});
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Confirming);
    // A row is address, name, the board's value and the file's value. Only register 2 is listed;
    // the other two are merely counted in the summary.
    EXPECT_EQ(vm->changes()->rows(), (QList<QVariantList>{{2, QStringLiteral("Set point"), QStringLiteral("230.5"), QStringLiteral("240")}}));
    EXPECT_EQ(vm->summary(), QStringLiteral("Already as in the file: 1 \u00b7 Read-only, not written: 1"));
    clock->advance(10min); // the question waits for the technician, however long
    settle();
    EXPECT_TRUE(source->writes.isEmpty());

    vm->confirmLoad();
    EXPECT_FALSE(vm->awaitingConfirmation());
    EXPECT_EQ(vm->changes()->count(), 0);
    ASSERT_TRUE(shows(DumpLog::doneSuccessfully));
    // One write in all, with the raw word from the file: register 12 is not rewritten with the 5
    // it has, and the read-only 40 is not tried.
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{2, 1131413504u}}));
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    EXPECT_TRUE(vm->failures().isEmpty());
}

TEST_F(DumpSetting, CancelOrAClosedViewWritesNothing) {
    pickFile("02 00000009 Set point\r\n");
    vm->loadDump();
    ASSERT_TRUE(settle(*clock, [&] { return vm->awaitingConfirmation(); }));
    vm->cancelLoad();
    ASSERT_TRUE(shows(DumpLog::loadCancelled));
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);

    // A second view hears the log from now on; the first one closes while asking.
    DumpSettingViewModel other(*registry, nullptr);
    // The first load has already been cancelled, yet this view starts empty. The text it shows
    // below can then only come from the first view closing.
    EXPECT_TRUE(other.message().isEmpty());
    vm->loadDump();
    ASSERT_TRUE(settle(*clock, [&] { return vm->awaitingConfirmation(); }));
    // Destroying the view while its question is open counts as a cancel, so the load does not wait
    // on for an answer nobody can give.
    vm.reset();
    ASSERT_TRUE(settle(*clock, [&] { return other.message() == DumpLog::loadCancelled; })) << other.message().toStdString();
    EXPECT_TRUE(source->writes.isEmpty());
}

TEST_F(DumpSetting, WhyALoadCouldNotStartIsOnTheStatusLine) {
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString message; // empty: the status line stays as it was
    } cases[] = {
        {"dialog closed", [&] { dialogs->openPath = Result<QString>::err(noFileSelected); }, QString()},
        {"dialog failed", [&] { dialogs->openPath = Result<QString>::err(QStringLiteral("No window to show the dialog")); },
         QStringLiteral("Load error: No window to show the dialog")},
        {"empty file", [&] { pickFile(""); }, QStringLiteral("Load error: Error while reading file ") + dir.filePath(QStringLiteral("settings.dat"))},
        {"bad row", [&] { pickFile("02 1 a\r\n12 1.5 b\r\n"); }, QStringLiteral("Load error: Line 12 1.5 b Impossible to parse current row: 12 1.5 b")},
        {"unknown address", [&] { pickFile("02 1 a\n44 1 b\n"); }, QStringLiteral("Load error: Register 44 is not in the register map: nothing written")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vm = std::make_unique<DumpSettingViewModel>(*registry, nullptr);
        c.arrange();
        // Once the load has ended, whatever it said is on the status line.
        const auto loaded = awaitAdvancing(vm->load(), *clock);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->is_err());
        EXPECT_EQ(vm->message().toStdString(), c.message.toStdString());
        EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    }
    EXPECT_TRUE(source->writes.isEmpty());
}

TEST_F(DumpSetting, RegistersNotLoadedAreCountedAndListed) {
    // Only register 12 refuses its write. Register 2 keeps its new 9, so a partly failed load is
    // not rolled back; the failure is listed with its address and the board's own error text.
    source->failWrite = [](int address, quint32) { return address == 12 ? boardError("Error while writing") : std::nullopt; };
    pickFile("02 00000009 Set point\r\n12 00000007 Offset\r\n");
    vm->loadDump();
    ASSERT_TRUE(settle(*clock, [&] { return vm->awaitingConfirmation(); }));
    vm->confirmLoad();
    ASSERT_TRUE(shows(QStringLiteral("Done with 1 errors.")));
    EXPECT_EQ(vm->phase(), DumpSettingViewModel::Idle);
    EXPECT_EQ(vm->failures(), QStringList{QStringLiteral("Register 12: write failed: Error while writing")});
    EXPECT_EQ(source->values[2], 9u);
}

} // namespace
