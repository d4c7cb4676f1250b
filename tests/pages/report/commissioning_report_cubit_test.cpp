/*
 * Runs the report cubit against scripted file dialogs and counts the files left in a temporary
 * folder, once with a path chosen and once with the dialog closed. The fixture registers the
 * dialogs before a cubit is made from the registry. Each case then sets the dialog's answer,
 * starts the report, waits until it no longer runs and only then compares the message and the
 * folder.
 */
#include "pages/report/commissioning_report_cubit.h"

#include "service/file_dialogs.h"

#include "support/engine_fixture.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;

namespace {

class ReportScreen : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        registry->add<FileDialogs>(dialogs);
        registry->add<ShareSheet>(std::make_shared<NoShare>());
    }
    QTemporaryDir dir;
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
        // A folder of its own for each case: the report saved by the first would otherwise be
        // counted in the second, which expects 0.
        QTemporaryDir folder;
        dialogs->savePath = c.pathChosen ? Result<QString>::ok(folder.filePath(QStringLiteral("report.pdf"))) : Result<QString>::err(noFileSelected);
        CommissioningReportCubit cubit(*registry, nullptr);
        cubit.create(QStringLiteral("A. Tester"), QString(), int(cubit.sessions().indexOf(QStringLiteral("No session"))));
        ASSERT_TRUE(settle(*clock, [&] { return !cubit.state().running; }, 60000));
        EXPECT_FALSE(cubit.state().failed) << cubit.state().message.toStdString();
        EXPECT_EQ(cubit.state().message.toStdString(), c.message);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.files);
    }
}

} // namespace
