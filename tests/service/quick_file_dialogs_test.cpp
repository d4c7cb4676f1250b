#include "service/quick/quick_file_dialogs.h"

#include "app_driver.h"
#include "support/await.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace orvato;
using namespace orvato::testing;
using orvato::tools::AppDriver;

namespace {

class FileDialogsInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        StartupOptions options;
        options.forceSimulate = true;
        ASSERT_EQ(app.start(options), QString());
        dialogs = static_cast<QuickFileDialogs *>(&app.registry->get<FileDialogs>());
    }
    // Waits for the dialog, then lets `answer` close it.
    template <typename T>
    std::optional<T> answered(QCoro::Task<T> task, const std::function<void(QObject *)> &answer) {
        QObject *dialog = nullptr;
        EXPECT_TRUE(app.waitFor([&] { return (dialog = dialogs->openDialog()) && dialog->property("visible").toBool(); }));
        if (dialog) answer(dialog);
        return awaitFor(std::move(task), 10000);
    }
    AppDriver app;
    QuickFileDialogs *dialogs = nullptr;
};

TEST_F(FileDialogsInTheWindow, SaveSuggestsTheStampedNameInTheDocumentsFolder) {
    auto task = saveFileDialog(*dialogs, app.registry->get<Clock>(), QStringLiteral("alarms"), QStringLiteral("csv"));
    const auto picked = answered(std::move(task), [](QObject *dialog) { QMetaObject::invokeMethod(dialog, "accept"); });
    ASSERT_TRUE(picked);
    ASSERT_TRUE(picked->is_ok()) << picked->error().toStdString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(picked->value().startsWith(documents + QStringLiteral("/alarms_"))) << picked->value().toStdString();
    EXPECT_TRUE(picked->value().endsWith(QStringLiteral(".csv")));
}

TEST_F(FileDialogsInTheWindow, ACancelledDialogGivesNoPath) {
    auto task = dialogs->askOpenPath(QStringLiteral("Please select a settings file to load"));
    const auto picked = answered(std::move(task), [](QObject *dialog) {
        EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Please select a settings file to load"));
        QMetaObject::invokeMethod(dialog, "reject");
    });
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->is_err());
}

} // namespace
