/*
 * Drives the program's file dialogs in a running window and checks which path comes back, and
 * tests two path helpers without a window. The dialog tests share one sequence: a call starts a
 * task, answered() waits until the dialog is visible, a lambda acts on it, and the event loop runs
 * until the task ends. Results have two layers: an empty optional means the task ran out of time,
 * an error inside it means no path was picked.
 */
#include "service/quick/quick_file_dialogs.h"

#include "app_driver.h"
#include "support/await.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QQuickItem>
#include <QStandardPaths>
#include <QDir>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace orvato;
using namespace orvato::testing;
using orvato::tools::AppDriver;

namespace {

class FileDialogsInTheWindow : public ::testing::Test {
protected:
    void SetUp() override {
        StartupOptions options;
        options.forceSimulate = true;
        // An empty string means the program started. A fatal failure here keeps GoogleTest from
        // running the test body, so the tests can use app and dialogs unchecked.
        ASSERT_EQ(app.start(options), QString());
        dialogs = static_cast<QuickFileDialogs *>(&app.registry->get<FileDialogs>());
    }
    // Waits for the dialog, then lets `answer` close it.
    template <typename T>
    std::optional<T> answered(QCoro::Task<T> task, const std::function<void(QObject *)> &answer) {
        QObject *dialog = nullptr;
        // An ASSERT can't be used in a function that returns a value, so a dialog that does not
        // appear is recorded here, answer is skipped, and the wait below still ends within its
        // limit.
        EXPECT_TRUE(app.waitFor([&] { return (dialog = dialogs->openDialog()) && dialog->property("visible").toBool(); }));
        if (dialog) answer(dialog);
        return awaitFor(std::move(task), 10000);
    }
    AppDriver app;
    QuickFileDialogs *dialogs = nullptr;
};

// The accepting button of the file dialog on screen, under item.
QQuickItem *saveButton(QQuickItem *item) {
    const QString text = item->property("text").toString();
    if (item->inherits("QQuickAbstractButton") && item->isVisible() && (text == QStringLiteral("Save") || text == QStringLiteral("Open"))) return item;
    // Depth first: the first match in child order wins.
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = saveButton(child)) return found;
    return nullptr;
}

TEST_F(FileDialogsInTheWindow, SaveSuggestsTheStampedNameInTheDocumentsFolder) {
    auto task = saveFileDialog(*dialogs, app.registry->get<Clock>(), QStringLiteral("alarms"), QStringLiteral("csv"));
    const auto picked = answered(std::move(task), [](QObject *dialog) {
        EXPECT_EQ(dialog->property("acceptLabel").toString(), QStringLiteral("Save")) << "never \"Open\" on a save";
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(picked);
    ASSERT_TRUE(picked->is_ok()) << picked->error().toStdString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Only the fixed parts are compared, the folder with its alarms_ prefix and the extension; the
    // stamp between them depends on the clock.
    EXPECT_TRUE(picked->value().startsWith(documents + QStringLiteral("/alarms_"))) << picked->value().toStdString();
    EXPECT_TRUE(picked->value().endsWith(QStringLiteral(".csv")));
}

// The technician replaces the proposed name with one of their own, then
// presses the dialog's button, as in the window.
TEST_F(FileDialogsInTheWindow, ANameTypedInTheSaveDialogIsThePathPicked) {
    auto task = saveFileDialog(*dialogs, app.registry->get<Clock>(), QStringLiteral("settings_data"), QStringLiteral("dat"));
    const auto picked = answered(std::move(task), [&](QObject *) {
        // A failed ASSERT leaves only this lambda. The task then stays unanswered until answered()
        // gives up after 10 s, and the empty optional fails the test below.
        ASSERT_TRUE(app.click(QStringLiteral("fileNameTextField")));
        // Selects the proposed name so that the first key replaces it; otherwise the typed letters
        // would be mixed with it.
        QTest::keyClick(app.window, Qt::Key_A, Qt::ControlModifier);
        // Going through std::string leaves out the terminating null that a loop over the literal
        // would also send as a key.
        for (char c : std::string("mine")) QTest::keyClick(app.window, c);
        ASSERT_TRUE(app.clickFound([&] { return saveButton(app.window->contentItem()); }, 10000));
    });
    ASSERT_TRUE(picked);
    ASSERT_TRUE(picked->is_ok()) << picked->error().toStdString();
    // Only "mine" was typed, so the extension has to be added on the way to the result.
    EXPECT_EQ(QFileInfo(picked->value()).fileName(), QStringLiteral("mine.dat")) << picked->value().toStdString();
    EXPECT_TRUE(QFileInfo(picked->value()).isAbsolute());
}

// The shown list of files under item: the list view holding the most rows.
QQuickItem *fileList(QQuickItem *item) {
    QQuickItem *best = item->inherits("QQuickListView") && item->isVisible() ? item : nullptr;
    // A child's list replaces best only with strictly more rows, so a tie keeps the earlier one.
    // With lists of 5 and 60 rows, the one with 60 is returned.
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = fileList(child); found && (!best || found->property("count").toInt() > best->property("count").toInt())) best = found;
    return best;
}

// A folder longer than the dialog: the mouse wheel over the list scrolls it.
TEST_F(FileDialogsInTheWindow, TheWheelScrollsALongListOfFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int i = 0; i < 60; ++i) {
        QFile file(folder.filePath(QStringLiteral("settings_%1.dat").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto task = importFileDialog(*dialogs);
    const auto picked = answered(std::move(task), [&](QObject *dialog) {
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QQuickItem *list = nullptr;
        // The new folder may be listed some time after the property is set, so the list is looked
        // up again on each try until it shows exactly the 60 files made above.
        ASSERT_TRUE(app.waitFor([&] { return (list = fileList(app.window->contentItem())) && list->property("count").toInt() == 60; }));
        // Rows can be counted before they are laid out. The content must be taller than the view,
        // or the wheel would have nothing to scroll.
        ASSERT_TRUE(app.waitFor([&] { return list->height() > 0 && list->property("contentHeight").toDouble() > list->height(); }));
        const double before = list->property("contentY").toDouble();
        const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        for (int notch = 0; notch < 3; ++notch) {
            // An angle delta is in eighths of a degree, so -120 is one 15-degree notch towards the
            // user, which raises contentY.
            QWheelEvent wheel(centre, app.window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(app.window, &wheel);
        }
        EXPECT_TRUE(app.waitFor([&] { return list->property("contentY").toDouble() > before + 1; }, 3000))
            << "the list stayed at " << list->property("contentY").toDouble();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->is_err());
}

// A name typed by hand can arrive as a URL without a scheme. In "/home/t/my settings #2.dat" QUrl
// parses what follows the # as a fragment, so path() alone would stop before it and the helper has
// to keep the rest.
TEST(PickedLocalPath, IsTheLocalFileADialogNamesHoweverItSpellsIt) {
    const struct {
        const char *name;
        QUrl picked;
        QString path; // empty: no local file
    } cases[] = {
        {"file URL", QUrl::fromLocalFile(QStringLiteral("/home/t/settings.dat")), QStringLiteral("/home/t/settings.dat")},
        {"typed name, no scheme", QUrl(QStringLiteral("/home/t/Documents/mine.dat")), QStringLiteral("/home/t/Documents/mine.dat")},
        {"typed name with spaces and a hash", QUrl(QStringLiteral("/home/t/my settings #2.dat")), QStringLiteral("/home/t/my settings #2.dat")},
        {"relative name", QUrl(QStringLiteral("mine.dat")), QString()},
        {"remote", QUrl(QStringLiteral("https://example.com/mine.dat")), QString()},
        {"nothing", QUrl(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickedLocalPath(c.picked).toStdString(), c.path.toStdString());
    }
}

// An absolute path typed as the name is saved where it says, not glued under
// the folder the dialog showed; a name meant for a subfolder stays there.
TEST(TypedPathMeant, AnAbsolutePathTypedIsTakenAsItIs) {
    QTemporaryDir shown, elsewhere;
    ASSERT_TRUE(QDir(shown.path()).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("walk")));
    const QString typed = elsewhere.path() + QStringLiteral("/walk/report.pdf");
    // With shown at /tmp/A and elsewhere at /tmp/B, the first case picks
    // /tmp/A/tmp/B/walk/report.pdf and means /tmp/B/walk/report.pdf. Of the two folders only
    // /tmp/B/walk exists; where neither exists, the picked path is kept.
    const struct {
        const char *name;
        QString picked;
        QString meant;
    } cases[] = {
        {"absolute path glued under the folder", shown.path() + typed, typed},
        {"a name in the folder", shown.path() + QStringLiteral("/report.pdf"), shown.path() + QStringLiteral("/report.pdf")},
        {"a name in a subfolder that exists", shown.path() + QStringLiteral("/sub/report.pdf"), shown.path() + QStringLiteral("/sub/report.pdf")},
        {"neither folder exists", shown.path() + QStringLiteral("/nowhere/at/all.pdf"), shown.path() + QStringLiteral("/nowhere/at/all.pdf")},
        {"outside the folder", typed, typed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(typedPathMeant(c.picked, shown.path()).toStdString(), c.meant.toStdString());
    }
}

TEST_F(FileDialogsInTheWindow, ACancelledDialogGivesNoPath) {
    auto task = importFileDialog(*dialogs);
    const auto picked = answered(std::move(task), [](QObject *dialog) {
        EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Please select a settings file to load"));
        // Labelled by what it does, listing settings files first, in the documents folder.
        EXPECT_EQ(dialog->property("acceptLabel").toString(), QStringLiteral("Load"));
        // List equality is ordered, so the DAT filter must stay first.
        EXPECT_EQ(dialog->property("nameFilters").toStringList(), (QStringList{QStringLiteral("DAT files (*.dat)"), QStringLiteral("All files (*)")}));
        EXPECT_EQ(dialog->property("currentFolder").toUrl().toLocalFile(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QMetaObject::invokeMethod(dialog, "reject");
    });
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->is_err());
}

} // namespace
