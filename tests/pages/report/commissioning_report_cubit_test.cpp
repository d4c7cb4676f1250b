/*
 * Runs the report cubit to its end on the fixture's clock and checks what the user is told and
 * which files are left behind. Each case scripts the save dialog's answer first, then builds a
 * cubit, calls create and lets the clock settle until running clears; only then are the message
 * and the files looked at. The first test stops at the saved file, the second follows the report
 * into the archive and compares the copy with that file and with a fresh dump of the board.
 */
#include "pages/report/commissioning_report_cubit.h"

#include "boards/dump_file.h"
#include "repository/archive_copies.h"
#include "repository/board_dump.h"
#include "service/file_dialogs.h"
#include "utils/program_version.h"

#include "support/archive_folder.h"
#include "support/engine_fixture.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;

namespace {

class ReportScreen : public EngineFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the services below are added to its registry.
        EngineFixture::SetUp();
        registry->add<FileDialogs>(dialogs);
        registry->add<ShareSheet>(std::make_shared<NoShare>());
    }
    QTemporaryDir dir;
    // Shared with the registry, so an answer put in savePath between cases is the one the next
    // save dialog gives.
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

// "Done successfully." only once the report is in a file: a save dialog
// closed without one ends the work with nothing announced.
TEST_F(ReportScreen, DoneIsSaidOnlyWhenTheReportWasSaved) {
    struct Case {
        const char *name;
        bool pathChosen;
        const char *message;
        int files;
    };
    for (const Case &c : {Case{"saved", true, "Done successfully.", 1}, Case{"dialog cancelled", false, "", 0}}) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the file count cannot include an earlier case's report.
        QTemporaryDir folder;
        dialogs->savePath = c.pathChosen ? Result<QString>::ok(folder.filePath(QStringLiteral("report.pdf"))) : Result<QString>::err(noFileSelected);
        CommissioningReportCubit cubit(*registry, nullptr);
        // The session is passed as its position in the list, looked up by its text so that the
        // test does not depend on the order.
        cubit.create(QStringLiteral("A. Tester"), QString(), int(cubit.sessions().indexOf(QStringLiteral("No session"))));
        ASSERT_TRUE(settle(*clock, [&] { return !cubit.state().running; }, 60000));
        // Closing the dialog arrives as the error noFileSelected, yet it must not count as a
        // failure.
        EXPECT_FALSE(cubit.state().failed) << cubit.state().message.toStdString();
        EXPECT_EQ(cubit.state().message.toStdString(), c.message);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.files);
    }
}

// The report saved is kept in the archive with its board, author and time,
// its figures and the registers as a settings file; a report given up keeps
// nothing; an archive that cannot be written leaves the report saved and
// says so.
TEST_F(ReportScreen, ASavedReportIsKeptInTheArchiveAndACopyNotKeptIsSaid) {
    using Kind = ArchiveFolder::Kind;
    const struct {
        const char *name;
        Kind archive;
        bool pathChosen;
        // Differs from pathChosen in the last case alone: the report is saved there, but no copy
        // is kept.
        bool kept;
        QString message; // how it starts
    } cases[] = {
        {"saved", Kind::writable, true, true, QStringLiteral("Done successfully.")},
        {"dialog cancelled", Kind::writable, false, false, QString()},
        {"archive not writable", Kind::aFile, true, false, QStringLiteral("Saved; the archive's copy could not be written: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report.pdf"));
        ArchiveFolder archive(c.archive);
        dialogs->savePath = c.pathChosen ? Result<QString>::ok(path) : Result<QString>::err(noFileSelected);
        CommissioningReportCubit cubit(*registry, nullptr);
        // Read before create, because settling moves the clock on; the copy must carry the time at
        // which the report was started.
        const QDateTime made = copyTime(clock->now());
        cubit.create(QStringLiteral("A. Tester"), QString(), int(cubit.sessions().indexOf(QStringLiteral("No session"))));
        ASSERT_TRUE(settle(*clock, [&] { return !cubit.state().running; }, 60000));
        EXPECT_FALSE(cubit.state().failed) << cubit.state().message.toStdString();
        // Every string starts with an empty one, so the case that expects no message has to test
        // for emptiness instead.
        EXPECT_TRUE(c.message.isEmpty() ? cubit.state().message.isEmpty() : cubit.state().message.startsWith(c.message)) << cubit.state().message.toStdString();
        EXPECT_EQ(QFile::exists(path), c.pathChosen);

        const QList<StoredCopy> copies = listStoredCopies(StoredCopyKind::report);
        ASSERT_EQ(copies.size(), c.kept ? 1 : 0);
        // Without a copy there is no copies[0] to read, so the case ends here.
        if (!c.kept) continue;
        const StoredCopyFacts &facts = copies[0].facts;
        EXPECT_EQ(fileBytes(copies[0].filePath), fileBytes(path));
        EXPECT_EQ(facts.serial, std::optional<quint32>(board().number));
        EXPECT_EQ(facts.technician, QStringLiteral("A. Tester"));
        EXPECT_EQ(facts.programVersion, programVersion());
        EXPECT_EQ(facts.time, made);
        EXPECT_EQ(facts.savedAs, path);
        QStringList titles;
        for (const QJsonValue &group : facts.values.value(QStringLiteral("settings")).toArray()) titles << group.toObject().value(QStringLiteral("title")).toString();
        // Two of the group titles are enough; other groups may stand beside them.
        EXPECT_TRUE(titles.contains(QStringLiteral("VOLTAGE")) && titles.contains(QStringLiteral("AUTOTUNING"))) << titles.join(QLatin1Char('|')).toStdString();
        // The registers as the dump of the same board writes them.
        const auto dump = awaitAdvancing(getDump(*registry), *clock);
        ASSERT_TRUE(dump && dump->is_ok());
        // The registers are compared as parsed values and the text by its number of lines, so a
        // difference in wording within a line does not fail the test.
        EXPECT_EQ(dumpToRawList(facts.dump).value(), dumpToRawList(dump->value()).value());
        EXPECT_EQ(lines(facts.dump).size(), lines(dump->value()).size());
    }
}

} // namespace
