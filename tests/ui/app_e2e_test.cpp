// The whole application on the offscreen platform, driven by objectName like a
// user: connection, disclaimer, sensing scale, dashboard, loss of the board.
#include "app_driver.h"

#include "app_cubit.h"

#include "boards/board_configuration.h"
#include "model/session_filter.h"
#include "repository/autotuning_manager.h"
#include "repository/board_repository.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/session_repository.h"
#include "repository/voltage_manager.h"
#include "pages/error_reports.h"
#include "pages/info/barcode_scanner.h"
#include "pages/advanced/advanced_settings_view_model.h"
#include "pages/settings/number_setting_cubit.h"
#include "support/asset_folder.h"
#include "support/await.h"
#include "support/made_barcodes.h"
#include "support/modbus_peer.h"
#include "support/pdf_text.h"
#include "support/scripted_dialogs.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtQml/qqml.h>

#include <functional>

using namespace orvato;
using namespace orvato::testing;
using orvato::tools::AppDriver;
using orvato::tools::boardOnLocalPort;
using orvato::tools::simulatedBoard;

namespace {

// The application state the window shows (the QML singleton's).
AppState appState(AppDriver &app) {
    auto *cubit = app.engine->singletonInstance<AppCubit *>(qmlTypeId("Orvato", 1, 0, "AppCubit"));
    if (!cubit) ADD_FAILURE() << "no application state holder";
    return cubit ? cubit->state() : AppState{};
}

// Connect over Wi-Fi through the disclaimer; "High" in the sensing scale dialog
// (or `choice`: the picture's bars choose too). beforeScale runs while the
// connected board waits for the scale.
void connectViaWifi(AppDriver &app, const std::function<void()> &beforeScale = {}, const QString &choice = QStringLiteral("High")) {
    ASSERT_TRUE(app.click(QStringLiteral("Connect via Wi-Fi")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Disclaimer")));
    ASSERT_TRUE(app.click(QStringLiteral("Accept")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Voltage setpoint"))) << "the scale is asked for after connecting";
    if (beforeScale) beforeScale();
    ASSERT_TRUE(app.click(choice));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
}

// Started on the simulated board and connected through the usual dialogs.
void connectToTheSimulatedBoard(AppDriver &app) {
    ASSERT_EQ(app.start(simulatedBoard()), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    connectViaWifi(app);
}

quint32 config2(AppDriver &app) {
    auto &repository = app.registry->get<BoardRepository>();
    const int address = app.registry->get<BoardConfiguration>().configuration2RegisterAddress();
    const auto word = awaitFor(repository.readLongWord(address));
    return word && word->isSuccess() ? word->value().toUInt() : 0xFFFFFFFFu;
}

bool setConfig2(AppDriver &app, quint32 value) {
    auto &repository = app.registry->get<BoardRepository>();
    const int address = app.registry->get<BoardConfiguration>().configuration2RegisterAddress();
    const auto written = awaitFor(repository.writeLongWord(address, LongWord::fromUInt(value), checkedBoard(repository)));
    return written && written->isSuccess();
}

// A question dialog titled `title` comes up.
bool asked(AppDriver &app, const QString &title) {
    return app.waitFor([&] {
        const auto titles = app.findAll(QStringLiteral("dialogTitle"));
        return std::any_of(titles.begin(), titles.end(), [&](QObject *t) { return AppDriver::isShown(t) && t->property("text").toString() == title; });
    });
}

double pointCount(AppDriver &app) { return app.findShown(QStringLiteral("chart"))->property("pointCount").toDouble(); }

// The keyboard alone. The name of the item that has the keyboard's focus.
QString focused(AppDriver &app) {
    QQuickItem *item = app.window->activeFocusItem();
    return item ? item->objectName() : QString();
}

// Once no page change is under way: a page on its way out still takes the focus and the keys.
bool settled(AppDriver &app) {
    QObject *stack = app.findAll(QStringLiteral("navigator")).value(0);
    return stack && app.waitFor([&] { return !stack->property("busy").toBool(); });
}

// Whether the keyboard's focus is inside the open popup named `name`.
bool focusInside(AppDriver &app, const QString &name) {
    QObject *popup = app.findShown(name);
    auto *content = popup ? qvariant_cast<QQuickItem *>(popup->property("contentItem")) : nullptr;
    QQuickItem *focus = app.window->activeFocusItem();
    return content && focus && (content == focus || content->isAncestorOf(focus));
}

// Presses `key` until the item named `name` has the focus; false when it never comes.
// Settings, then VOLTAGE, by mouse: the view's holder once it has read its
// values, or nullptr when a step did not come.
NumberSettingCubit *openVoltageSetting(AppDriver &app) {
    if (!app.click(QStringLiteral("menu:settings")) || !app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }) ||
        !app.click(QStringLiteral("tile:VOLTAGE")) || !app.waitForShown(QStringLiteral("trimmerSlider")))
        return nullptr;
    QObject *view = app.findShown(QStringLiteral("VoltageSettings"));
    auto *cubit = view ? qvariant_cast<NumberSettingCubit *>(view->property("cubit")) : nullptr;
    if (!cubit || !app.waitFor([&] { return !cubit->state().loading; })) return nullptr;
    return cubit;
}

bool pressUntilFocused(AppDriver &app, const QString &name, Qt::Key key = Qt::Key_Tab) {
    if (!settled(app)) return false;
    for (int press = 0; press < 60 && focused(app) != name; ++press) QTest::keyClick(app.window, key);
    return focused(app) == name;
}

// The nearest focus ring under an item: a tile's own, not that of a switch inside it.
QQuickItem *ringOf(QQuickItem *item) {
    QList<QQuickItem *> level = item->childItems();
    while (!level.isEmpty()) {
        QList<QQuickItem *> next;
        for (QQuickItem *child : level) {
            if (child->objectName() == QLatin1String("focusRing")) return child;
            next += child->childItems();
        }
        level = next;
    }
    return nullptr;
}

// The focused item shows its ring, and no other ring shows.
bool onlyTheFocusedRingShown(AppDriver &app) {
    QQuickItem *item = app.window->activeFocusItem();
    QQuickItem *ring = item ? ringOf(item) : nullptr;
    QList<QObject *> shown;
    for (QObject *r : app.findAll(QStringLiteral("focusRing")))
        if (AppDriver::isShown(r)) shown << r;
    return ring && shown.size() == 1 && shown.front() == ring;
}

// One round of `key` from the focused item back to it: the names of its stops,
// starting with it, and those of the stops not marked by their ring alone.
struct Round {
    QStringList stops;
    QStringList unmarked;
};
Round goRound(AppDriver &app, Qt::Key key) {
    Round round;
    const QQuickItem *start = app.window->activeFocusItem();
    do {
        round.stops << focused(app);
        if (!onlyTheFocusedRingShown(app)) round.unmarked << focused(app);
        QTest::keyClick(app.window, key);
    } while (app.window->activeFocusItem() != start && round.stops.size() < 60);
    return round;
}

std::string inOrder(const QStringList &names) { return names.join(QStringLiteral(" > ")).toStdString(); }

TEST(Application, ConnectsToTheSimulatedBoardRecordsAndDisconnects) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard()), QString());
    EXPECT_EQ(app.currentPage(), QStringLiteral("connection"));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));

    // Declining connects nothing.
    ASSERT_TRUE(app.click(QStringLiteral("Connect via Wi-Fi")));
    ASSERT_TRUE(app.click(QStringLiteral("Decline")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("Disclaimer")));
    // A connection would have made its data source at once.
    EXPECT_TRUE(app.registry->get<BoardRepository>().linkText().isEmpty());
    EXPECT_FALSE(app.registry->get<BoardRepository>().isHardwareConnected());
    EXPECT_TRUE(app.findShown(QStringLiteral("initialContent")));

    connectViaWifi(
        app,
        [&] {
            // The simulated board starts on the high scale: from a clear bit, the HIGH bar must set it.
            EXPECT_TRUE(setConfig2(app, config2(app) & ~(1u << 11)));
            EXPECT_EQ(config2(app) & (1u << 11), 0u);
        },
        QStringLiteral("HighBar"));
    EXPECT_EQ(config2(app) & (1u << 11), 1u << 11) << "the HIGH bar of the picture sets the sensing bit";
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("blueBarText")) == QStringLiteral("Connected"); }));
    const auto serial = app.registry->get<CurrentSessionRepository>().boardSerialNumber();
    ASSERT_TRUE(serial.has_value());
    EXPECT_EQ(app.text(QStringLiteral("boardLine")), QStringLiteral("Board: Orvato-") + QString::number(*serial));

    const QString firstDuration = app.text(QStringLiteral("sessionDuration"));
    const double firstPoints = pointCount(app);
    EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("sessionDuration")) != firstDuration; })) << "the duration counts up";
    EXPECT_TRUE(app.waitFor([&] { return pointCount(app) > firstPoints + 6; })) << "the lines grow";
    EXPECT_TRUE(app.waitFor([&] { return !app.text(QStringLiteral("tileValue:VOLT")).isEmpty(); }));
    // Each tile's value with its unit from the register map.
    for (const auto &[tile, unit] : {std::pair{"VOLT", " V"}, std::pair{"HERTZ", " Hz"}, std::pair{"EXCITATION", " %"}})
        EXPECT_TRUE(app.text(QStringLiteral("tileValue:") + QLatin1String(tile)).endsWith(QLatin1String(unit)))
            << tile << ": " << app.text(QStringLiteral("tileValue:") + QLatin1String(tile)).toStdString();

    // The status dialog reads the status word afresh.
    ASSERT_TRUE(app.click(QStringLiteral("Status")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("StatusDialog")));
    EXPECT_TRUE(app.waitFor([&] { return !app.findAll(QStringLiteral("statusIndicator")).isEmpty(); }));
    ASSERT_TRUE(app.click(QStringLiteral("closeDialog")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("StatusDialog")));

    // "Home" leads to the connection screen, which offers to disconnect.
    ASSERT_TRUE(app.click(QStringLiteral("Home")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("connection"); }));
    ASSERT_TRUE(app.click(QStringLiteral("Disconnect")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    EXPECT_FALSE(app.registry->get<CurrentSessionRepository>().isActiveSession());
    EXPECT_FALSE(app.registry->get<BoardRepository>().isHardwareConnected());
}

// A technician on the simulated board: Settings, VOLTAGE, a new set point on
// the slider, the hardware trimmer reconnected, Save, "Yes"; the board then
// holds the set point shown and bit 1 of configuration word 1.
TEST(Application, SettingsWriteTheVoltageShownAfterTheHardwareQuestion) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    auto &repository = app.registry->get<BoardRepository>();
    const int config1At = app.registry->get<BoardConfiguration>().configuration1RegisterAddress();
    const auto word = awaitFor(repository.readLongWord(config1At));
    ASSERT_TRUE(word && word->isSuccess());
    const quint32 software = word->value().toUInt() & ~(1u << 1);
    ASSERT_TRUE(awaitFor(repository.writeLongWord(config1At, LongWord::fromUInt(software), checkedBoard(repository)))->isSuccess()) << "start with the voltage set in software";

    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tile:VOLTAGE")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("SettingDialog"))) << "open, its opening transition over";
    auto *slider = qobject_cast<QQuickItem *>(app.waitForShown(QStringLiteral("trimmerSlider")));
    ASSERT_TRUE(slider);
    auto *view = app.findShown(QStringLiteral("VoltageSettings"));
    ASSERT_TRUE(view);
    auto *cubit = qvariant_cast<NumberSettingCubit *>(view->property("cubit"));
    ASSERT_TRUE(cubit);
    const double before = cubit->state().value;
    const QPointF threeQuarters = slider->mapToScene(QPointF(slider->width() * 0.75, slider->height() / 2));
    QTest::mouseClick(app.window, Qt::LeftButton, Qt::NoModifier, threeQuarters.toPoint());
    ASSERT_TRUE(app.waitFor([&] { return cubit->state().modified; })) << "the slider moved";
    const double chosen = cubit->state().value;
    EXPECT_GT(std::abs(chosen - before), 0.0);
    EXPECT_LE(std::abs(chosen - before), cubit->step() + 1e-9) << "a click on the track moves one step, never to the click";
    EXPECT_EQ(app.text(QStringLiteral("trimmerValue")), QString::number(chosen, 'f', 1) + QStringLiteral(" V"));

    ASSERT_TRUE(app.click(QStringLiteral("questionSwitch"))); // reconnect the hardware trimmer
    ASSERT_TRUE(app.waitForGone(QStringLiteral("trimmerSlider")));
    ASSERT_TRUE(app.click(QStringLiteral("saveButton")));
    ASSERT_TRUE(app.click(QStringLiteral("Yes")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("saveOutcomeText")) == QStringLiteral("Successfully saved"); }));

    const auto volts = awaitFor(app.registry->get<VoltageManager>().getVoltageValue());
    ASSERT_TRUE(volts && volts->isSuccess());
    EXPECT_NEAR(volts->value(), chosen, 0.05);
    const auto after = awaitFor(repository.readLongWord(config1At));
    ASSERT_TRUE(after && after->isSuccess());
    EXPECT_EQ(after->value().toUInt(), software | (1u << 1));
    // The outcome stays 2 s, then the saved view offers no Save.
    EXPECT_TRUE(app.waitFor([&] { return cubit->state().saveButtonState == SaveButtonState::READY && !cubit->state().modified; }));
    EXPECT_FALSE(app.findShown(QStringLiteral("saveButton")));
}

// The settings' questions in the window, answered with the dialog's buttons:
// "No" writes nothing and keeps Save, whose next press asks again; "Yes"
// saves. The voltage question, then both autotuning questions.
TEST(Application, SettingQuestionsAnsweredNoWriteNothingAndYesSaves) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    auto &repository = app.registry->get<BoardRepository>();
    auto &autotuning = app.registry->get<AutotuningManager>();
    const int config1At = app.registry->get<BoardConfiguration>().configuration1RegisterAddress();
    const auto word1 = [&]() -> std::optional<quint32> {
        const auto word = awaitFor(repository.readLongWord(config1At));
        return word && word->isSuccess() ? std::optional<quint32>(word->value().toUInt()) : std::nullopt;
    };
    const auto start = word1();
    ASSERT_TRUE(start);
    ASSERT_TRUE(awaitFor(repository.writeLongWord(config1At, LongWord::fromUInt(*start & ~(1u << 1)), checkedBoard(repository)))->isSuccess()) << "voltage set in software";
    ASSERT_TRUE(awaitFor(autotuning.setAutotuningEnabled(false, true, checkedBoard(*app.registry)))->has_value()) << "software autotuning on";
    ASSERT_TRUE(awaitFor(autotuning.writeAutotuningSetting(AlternatorSize::medium, checkedBoard(*app.registry)))->has_value());
    // A tap inside the dialog is the dialog's: no tile under it opens another.
    const auto settingDialogs = [&] {
        QSet<QObject *> shown;
        for (QObject *d : app.findAll(QStringLiteral("SettingDialog")))
            if (AppDriver::isShown(d)) shown.insert(d);
        return shown.size();
    };
    const auto open = [&](const QString &title) {
        return app.click(QStringLiteral("tile:") + title) && app.waitForShown(QStringLiteral("SettingDialog")) &&
               app.waitForShown(QStringLiteral("questionText"));
    };

    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(open(QStringLiteral("VOLTAGE")));
    ASSERT_TRUE(app.clickText(QStringLiteral("questionText"), QStringLiteral("Disconnect hardware trimmer?"))); // reconnect it
    ASSERT_TRUE(app.waitForGone(QStringLiteral("trimmerSlider")));
    EXPECT_EQ(settingDialogs(), 1);
    const auto before = word1();
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(app.click(QStringLiteral("saveButton")));
        ASSERT_TRUE(asked(app, QStringLiteral("Hardware Voltage")));
        ASSERT_TRUE(app.click(QStringLiteral("No")));
        ASSERT_TRUE(app.waitForGone(QStringLiteral("No")));
        EXPECT_EQ(word1(), before) << "nothing written";
        EXPECT_TRUE(app.findShown(QStringLiteral("saveButton"))) << "Save stays";
    }
    // An edit not saved: the close icon and Escape ask before dropping it; "No" keeps it.
    ASSERT_TRUE(app.click(QStringLiteral("closeDialog")));
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("No")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("No")));
    EXPECT_TRUE(app.findShown(QStringLiteral("SettingDialog")));
    EXPECT_TRUE(app.findShown(QStringLiteral("saveButton"))) << "the edit kept";
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("Yes")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("SettingDialog")));
    EXPECT_EQ(word1(), before) << "dropped, not written";

    ASSERT_TRUE(open(QStringLiteral("AUTOTUNING")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("segment:Medium")));
    ASSERT_TRUE(app.click(QStringLiteral("segment:Large")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("saveButton")));
    EXPECT_EQ(settingDialogs(), 1);
    ASSERT_TRUE(app.clickText(QStringLiteral("questionText"), QStringLiteral("Enable software autotuning?"))); // switch it off
    ASSERT_TRUE(app.click(QStringLiteral("saveButton")));
    ASSERT_TRUE(asked(app, QStringLiteral("Software Autotuning")));
    ASSERT_TRUE(app.click(QStringLiteral("Yes")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("saveOutcomeText")) == QStringLiteral("Successfully saved"); }));
    const auto saved = word1();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved & ((1u << 12) | (1u << 28)), 0u) << "software autotuning off, the jumper still disconnected";
    const auto size = awaitFor(repository.readLongWord(app.registry->get<BoardConfiguration>().autotuningWriteRegisterAddress()));
    ASSERT_TRUE(size && size->isSuccess());
    EXPECT_EQ(size->value().toDouble(), alternatorSizeValue(AlternatorSize::medium)) << "no size written with software autotuning off";

    ASSERT_TRUE(app.waitForGone(QStringLiteral("saveOutcomeText")));
    ASSERT_TRUE(app.clickText(QStringLiteral("questionText"), QStringLiteral("Disconnect hardware autotuning?"))); // reconnect the jumper
    ASSERT_TRUE(app.click(QStringLiteral("saveButton")));
    ASSERT_TRUE(asked(app, QStringLiteral("Hardware Autotuning")));
    ASSERT_TRUE(app.click(QStringLiteral("No")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("No")));
    EXPECT_EQ(word1(), saved) << "nothing written";
}

// The V/F slope in its dialog: untouched, Escape closes it at once; with an
// edit, Escape asks first, "No" keeps the edit and "Yes" drops it unwritten.
TEST(Application, AnUnsavedVFSlopeEditIsDroppedOnlyAfterAsking) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    auto &repository = app.registry->get<BoardRepository>();
    const auto &config = app.registry->get<BoardConfiguration>();
    const auto held = [&]() -> std::optional<std::pair<quint32, quint32>> {
        const auto threshold = awaitFor(repository.readLongWord(config.underFrequencyThresholdRegisterAddress()));
        const auto slope = awaitFor(repository.readLongWord(config.normalVFSlopeRegisterAddress()));
        if (!threshold || !threshold->isSuccess() || !slope || !slope->isSuccess()) return std::nullopt;
        return std::pair(threshold->value().toUInt(), slope->value().toUInt());
    };
    const auto open = [&] {
        return app.click(QStringLiteral("tile:V/F Slope")) && app.waitForShown(QStringLiteral("SettingDialog")) &&
               app.waitForShown(QStringLiteral("pointsChart"));
    };
    const auto before = held();
    ASSERT_TRUE(before);

    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(open());
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(app.waitForGone(QStringLiteral("SettingDialog"))) << "nothing edited: nothing to ask";
    EXPECT_FALSE(app.findShown(QStringLiteral("No")));

    ASSERT_TRUE(open());
    const QString read = app.text(QStringLiteral("slopeText"));
    ASSERT_TRUE(app.click(QStringLiteral("slopeIncrement")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("slopeText")) != read; }));
    const QString edited = app.text(QStringLiteral("slopeText"));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("No")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("No")));
    EXPECT_TRUE(app.findShown(QStringLiteral("SettingDialog")));
    EXPECT_EQ(app.text(QStringLiteral("slopeText")), edited) << "the edit kept";
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("Yes")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("SettingDialog")));
    EXPECT_EQ(held(), before) << "dropped, not written";
}

// The register editor: the password typed key by key, then an address and a
// value in its register's notation; the board holds what was typed.
TEST(Application, TheRegisterEditorWritesTheTypedValueBehindThePassword) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tab:ADVANCED")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("passwordPrompt")));
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("Gravelon")));
    // Each key is checked as it changes the text: once the field holds them all, the verdict is in.
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("passwordField")) == QStringLiteral("Gravelon"); }));
    EXPECT_TRUE(app.findShown(QStringLiteral("passwordPrompt"))) << "the comparison is case-sensitive";
    EXPECT_FALSE(app.findShown(QStringLiteral("passwordRefused"))) << "no verdict before Enter";
    QTest::keyClick(app.window, Qt::Key_Return);
    EXPECT_TRUE(app.waitForShown(QStringLiteral("passwordRefused"))) << "Enter on a wrong password says so";
    auto *field = app.findShown(QStringLiteral("passwordField"));
    ASSERT_TRUE(field);
    field->setProperty("text", QString());
    EXPECT_FALSE(app.findShown(QStringLiteral("passwordRefused"))) << "gone once the text changes";
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("gravelon")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("passwordPrompt")));

    ASSERT_TRUE(app.type(QStringLiteral("addressField"), QStringLiteral("140")));
    ASSERT_TRUE(app.waitFor([&] { return !app.text(QStringLiteral("registerValue")).isEmpty(); }));
    EXPECT_EQ(app.text(QStringLiteral("valueLabel")), QStringLiteral("Value (float)"));
    ASSERT_TRUE(app.type(QStringLiteral("valueField"), QStringLiteral("12.5")));
    EXPECT_EQ(app.text(QStringLiteral("writeHint")), QStringLiteral("0100 0001 0100 1000 0000 0000 0000 0000 "));
    ASSERT_TRUE(app.click(QStringLiteral("saveButton")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("saveOutcomeText")) == QStringLiteral("Successfully saved"); }));
    EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("registerValue")) == QStringLiteral("12.5"); })) << "read again after the write";
    EXPECT_TRUE(app.waitForGone(QStringLiteral("saveOutcomeText"))) << "after a success the save bar goes until the value is edited";
    const auto held = awaitFor(app.registry->get<BoardRepository>().readLongWord(140));
    ASSERT_TRUE(held && held->isSuccess());
    EXPECT_EQ(held->value().toUInt(), 0x41480000u);

    // The configuration words are shown but not offered for writing here.
    auto *address = app.findShown(QStringLiteral("addressField"));
    ASSERT_TRUE(address);
    address->setProperty("text", QString::number(app.registry->get<BoardConfiguration>().configuration1RegisterAddress()));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("writeSection")));
}

// Record a short session on the simulated board, disconnect, and find it in
// the archive: while it records it stands first, marked, and leads to the
// dashboard; once ended it opens with its chart drawn.
TEST(Application, ARecordedSessionOpensFromTheArchiveWithItsChart) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    const auto serial = app.registry->get<CurrentSessionRepository>().boardSerialNumber();
    ASSERT_TRUE(serial.has_value());
    const QString board = QStringLiteral("Orvato-") + QString::number(*serial);
    ASSERT_TRUE(app.waitFor([&] { return pointCount(app) > 8; })) << "some seconds recorded";

    // While it records, the archive shows it first, as recording; a tap leads to the live chart.
    ASSERT_TRUE(app.click(QStringLiteral("menu:archive")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("archiveGrid")));
    ASSERT_TRUE(app.waitFor([&] { return !app.findShown(QStringLiteral("archiveLoading")); })) << "the list was read";
    EXPECT_EQ(app.findAll(QStringLiteral("archiveTile:") + board).size(), 1);
    EXPECT_EQ(app.text(QStringLiteral("archiveTileStart:") + board), QStringLiteral("● Recording now"));
    ASSERT_TRUE(app.click(QStringLiteral("archiveTile:") + board));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));

    ASSERT_TRUE(app.click(QStringLiteral("Home")));
    ASSERT_TRUE(app.click(QStringLiteral("Disconnect")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    ASSERT_TRUE(app.click(QStringLiteral("menu:archive")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("archiveTileStart:") + board));
    EXPECT_TRUE(app.text(QStringLiteral("archiveTileStart:") + board).contains(QStringLiteral(" / "))) << "ended: its start, no longer recording";
    ASSERT_TRUE(app.click(QStringLiteral("archiveTile:") + board));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archiveDetails"); }));
    // The voltage line alone: a point per stored sample (a few seconds' worth).
    ASSERT_TRUE(app.waitFor([&] { return app.findShown(QStringLiteral("chart")) && pointCount(app) >= 3; })) << "the stored voltage line is drawn";
    EXPECT_TRUE(app.text(QStringLiteral("sessionTime")).startsWith(QStringLiteral("00:00:")));
    const auto titles = app.findAll(QStringLiteral("appBarTitle"));
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](QObject *t) { return t->property("text").toString().contains(QStringLiteral(" / ")); }))
        << "the start is the title";
    ASSERT_TRUE(app.click(QStringLiteral("back")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));

    // From the keyboard: Tab to the tile, Enter opens the session, Escape leaves it as the back button does.
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("archiveTile:") + board));
    EXPECT_TRUE(onlyTheFocusedRingShown(app));
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archiveDetails"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("sessionTime")));
    ASSERT_TRUE(settled(app));
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("sessionTime")));
}

// The dashboard from the keyboard alone. Tab goes round the menu (the
// desktop's drawer rows, the phone's menu button), the app bar's shortcuts and
// the tiles in reading order, one stop per tile (its switch is worked from
// it); each stop shows its ring and no other ring shows. Shift+Tab goes round
// the other way.
TEST(Application, TabGoesRoundTheDashboardInReadingOrderShowingWhereItIs) {
    const QStringList bar = {QStringLiteral("Communications"), QStringLiteral("Notifications"), QStringLiteral("Status"), QStringLiteral("Home")};
    const QStringList chart = {QStringLiteral("chartTile:VOLT"), QStringLiteral("chartTile:HERTZ"), QStringLiteral("chartTile:EXCITATION")};
    const struct {
        const char *formFactor;
        QStringList menu;
    } cases[] = {
        {"desktop",
         {QStringLiteral("menu:home"), QStringLiteral("menu:settings"), QStringLiteral("menu:archive"), QStringLiteral("menu:alarmHistory"),
          QStringLiteral("menu:loadStepTest"), QStringLiteral("menu:helpParameters"), QStringLiteral("menu:info")}},
        {"mobile", {QStringLiteral("openDrawer")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formFactor);
        AppDriver app;
        ASSERT_EQ(app.start(simulatedBoard(QLatin1String(c.formFactor))), QString());
        ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
        ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
        ASSERT_TRUE(app.waitForShown(QStringLiteral("chartTile:VOLT")));
        const QStringList order = c.menu + bar + chart;

        ASSERT_TRUE(pressUntilFocused(app, order.first())) << "Tab reaches the menu";
        const Round forward = goRound(app, Qt::Key_Tab);
        EXPECT_EQ(inOrder(forward.stops), inOrder(order));
        EXPECT_TRUE(forward.unmarked.isEmpty()) << inOrder(forward.unmarked);

        QStringList backOrder = {order.first()};
        for (qsizetype i = order.size() - 1; i > 0; --i) backOrder << order.at(i);
        const Round backward = goRound(app, Qt::Key_Backtab);
        EXPECT_EQ(inOrder(backward.stops), inOrder(backOrder));
        EXPECT_TRUE(backward.unmarked.isEmpty()) << inOrder(backward.unmarked);
    }
}

// Where an item lies in the window.
QRectF sceneRect(QObject *o) {
    auto *item = qobject_cast<QQuickItem *>(o);
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

// A small laptop, a phone held sideways and a narrow phone: the sensing-scale
// question, the dashboard's tiles and the drawer's rows each keep their room.
// The question's text, picture and the frame round the board's scale lie
// within the dialog and the frame leaves the picture's caption free; the
// tiles neither overlap nor get less than their height, each value shown
// whole; every drawer row can be brought into view and none lies under
// another.
TEST(Application, SmallScreensKeepEveryViewWhole) {
    const struct {
        const char *formFactor;
        QSize size;
    } screens[] = {{"desktop", {1024, 600}}, {"mobile", {1024, 600}}, {"mobile", {412, 915}}};
    for (const auto &screen : screens) {
        SCOPED_TRACE(std::string(screen.formFactor) + " " + std::to_string(screen.size.width()) + "x" + std::to_string(screen.size.height()));
        AppDriver app;
        ASSERT_EQ(app.start(simulatedBoard(QLatin1String(screen.formFactor))), QString());
        app.window->resize(screen.size);
        ASSERT_TRUE(app.waitFor([&] { return app.window->size() == screen.size; }));
        ASSERT_TRUE(app.click(QStringLiteral("Connect via Wi-Fi")));
        ASSERT_TRUE(app.click(QStringLiteral("Accept")));
        QObject *dialog = app.waitForShown(QStringLiteral("Voltage setpoint"));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(app.waitForShown(QStringLiteral("currentMark")));
        const QRectF frame = sceneRect(qvariant_cast<QQuickItem *>(dialog->property("background")));
        for (QObject *o : {app.findShown(QStringLiteral("currentScale")), app.findShown(QStringLiteral("currentMark"))}) {
            ASSERT_TRUE(o);
            const QRectF r = sceneRect(o);
            EXPECT_TRUE(frame.contains(r)) << o->objectName().toStdString() << " runs past the dialog";
        }
        auto *text = qobject_cast<QQuickItem *>(app.findShown(QStringLiteral("currentScale")));
        EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 0.5) << "the text wraps within its width";
        auto *mark = qobject_cast<QQuickItem *>(app.findShown(QStringLiteral("currentMark")));
        auto *picture = mark->parentItem()->parentItem();
        const double paintedTop = sceneRect(picture).top() + (picture->height() - picture->property("paintedHeight").toDouble()) / 2;
        EXPECT_GE(sceneRect(mark).top(), paintedTop + 0.25 * picture->property("paintedHeight").toDouble()) << "the caption stays free";
        ASSERT_TRUE(app.click(QStringLiteral("High")));
        ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));

        const QStringList lines = {QStringLiteral("VOLT"), QStringLiteral("HERTZ"), QStringLiteral("EXCITATION")};
        ASSERT_TRUE(settled(app)) << "the dashboard in its place";
        ASSERT_TRUE(app.waitFor([&] { return !app.text(QStringLiteral("tileValue:EXCITATION")).isEmpty(); }));
        QList<QRectF> tiles;
        for (const QString &line : lines) {
            QObject *tile = app.findShown(QStringLiteral("chartTile:") + line);
            ASSERT_TRUE(tile);
            tiles << sceneRect(tile);
            EXPECT_GE(tiles.last().height(), qobject_cast<QQuickItem *>(tile)->implicitHeight() - 0.5) << line.toStdString();
            EXPECT_TRUE(QRectF(QPointF(0, 0), screen.size).contains(tiles.last())) << line.toStdString() << " off the window";
            auto *value = qobject_cast<QQuickItem *>(app.findShown(QStringLiteral("tileValue:") + line));
            EXPECT_FALSE(value->property("truncated").toBool()) << line.toStdString() << " value cut";
        }
        for (int i = 0; i < tiles.size(); ++i)
            for (int j = i + 1; j < tiles.size(); ++j) EXPECT_FALSE(tiles[i].intersects(tiles[j])) << lines[i].toStdString() << " on " << lines[j].toStdString();

        if (QLatin1String(screen.formFactor) == QLatin1String("mobile")) {
            ASSERT_TRUE(app.click(QStringLiteral("openDrawer")));
        }
        ASSERT_TRUE(app.waitForShown(QStringLiteral("menu:commissioningReport")));
        ASSERT_TRUE(app.waitFor([&] { return sceneRect(app.findShown(QStringLiteral("menu:home"))).left() >= 0; })) << "slid in";
        const QStringList rows = {QStringLiteral("menu:home"),         QStringLiteral("menu:settings"),        QStringLiteral("menu:archive"),
                                  QStringLiteral("menu:alarmHistory"), QStringLiteral("menu:loadStepTest"), QStringLiteral("menu:helpParameters"), QStringLiteral("menu:info"),
                                  QStringLiteral("menu:commissioningReport")};
        // Each row in sight as the drawer opens, none under another.
        QList<QRectF> placed;
        for (const QString &row : rows) {
            auto *item = qobject_cast<QQuickItem *>(app.findShown(row));
            ASSERT_TRUE(item) << row.toStdString();
            const QRectF r = sceneRect(item);
            EXPECT_TRUE(QRectF(QPointF(0, 0), screen.size).contains(r)) << row.toStdString() << " out of sight";
            for (const QRectF &other : placed) EXPECT_FALSE(r.intersects(other)) << row.toStdString() << " under another row";
            placed << r;
        }
    }
}

// The load-step page on a phone and a small laptop, on the simulated board
// (its load bank shown): reached from the drawer, each of its parts within the
// window's width.
TEST(Application, TheLoadStepPageFitsTheWindow) {
    const struct {
        const char *formFactor;
        QSize size;
    } screens[] = {{"mobile", {412, 915}}, {"mobile", {420, 860}}, {"desktop", {1024, 600}}};
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.formFactor);
        AppDriver app;
        ASSERT_EQ(app.start(simulatedBoard(QLatin1String(screen.formFactor))), QString());
        app.window->resize(screen.size);
        ASSERT_TRUE(app.waitFor([&] { return app.window->size() == screen.size; }));
        connectViaWifi(app);
        if (QLatin1String(screen.formFactor) == QLatin1String("mobile")) {
            ASSERT_TRUE(app.click(QStringLiteral("openDrawer")));
        }
        ASSERT_TRUE(app.click(QStringLiteral("menu:loadStepTest")));
        ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("loadStepTest"); }));
        ASSERT_TRUE(settled(app));
        for (const char *name : {"classChoice", "ratedVoltage", "ratedFrequency", "startCapture", "simulatedLoadSlider", "load:100", "liveChart"}) {
            QObject *o = app.waitForShown(QLatin1String(name));
            ASSERT_TRUE(o) << name;
            const QRectF r = sceneRect(o);
            EXPECT_GE(r.left(), 0.0) << name;
            EXPECT_LE(r.right(), screen.size.width() + 0.5) << name << " runs past the window: " << r.right();
        }
        const QRectF chart = sceneRect(app.findShown(QStringLiteral("liveChart")));
        const double body = screen.size.width() - (QLatin1String(screen.formFactor) == QLatin1String("desktop") ? 304 : 0);
        EXPECT_GT(chart.width(), 0.85 * body) << "the chart takes the page's width: " << chart.width();

        // With its results: the verdict, the table and a step's chart as well.
        const auto readings = [&] { return app.text(QStringLiteral("captureCount")).section(QLatin1Char(' '), 0, 0).toInt(); };
        ASSERT_TRUE(app.click(QStringLiteral("load:0")));
        ASSERT_TRUE(app.click(QStringLiteral("startCapture")));
        ASSERT_TRUE(app.waitFor([&] { return readings() >= 200; }));
        ASSERT_TRUE(app.click(QStringLiteral("load:50")));
        ASSERT_TRUE(app.waitFor([&] { return readings() >= 1300; }, 30000));
        ASSERT_TRUE(app.click(QStringLiteral("stopCapture")));
        for (const char *name : {"loadStepVerdict", "stepTable", "stepChart:1", "liveChart", "classChoice"}) {
            QObject *o = app.waitForShown(QLatin1String(name));
            ASSERT_TRUE(o) << name;
            // Once the layout has placed what just appeared.
            EXPECT_TRUE(app.waitFor([&] { return sceneRect(o).right() <= screen.size.width() + 0.5; }, 3000))
                << name << " runs past the window with the results: " << sceneRect(o).right();
        }
    }
}

// The phone's drawer from the keyboard: Enter or Space on the menu button
// opens it on the dashboard's row; the arrows and Tab move through its rows
// and no further; Escape closes it and the menu button shows the focus again;
// Enter on a row opens its screen.
TEST(Application, ThePhonesDrawerOpensMovesAndClosesFromTheKeyboard) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard(QStringLiteral("mobile"))), QString());
    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    const QStringList rows = {QStringLiteral("menu:home"),           QStringLiteral("menu:settings"), QStringLiteral("menu:archive"),
                              QStringLiteral("menu:alarmHistory"),   QStringLiteral("menu:loadStepTest"), QStringLiteral("menu:helpParameters"), QStringLiteral("menu:info")};
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("openDrawer")));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
        ASSERT_EQ(focused(app), QStringLiteral("openDrawer"));
        QTest::keyClick(app.window, key);
        ASSERT_TRUE(app.waitFor([&] { return focused(app) == QStringLiteral("menu:home"); })) << "open, on the dashboard's row";
        EXPECT_EQ(app.text(QStringLiteral("boardLine")), QStringLiteral("Not Connected"));
        EXPECT_TRUE(onlyTheFocusedRingShown(app));
        QTest::keyClick(app.window, Qt::Key_Down);
        EXPECT_EQ(focused(app), QStringLiteral("menu:settings"));
        QTest::keyClick(app.window, Qt::Key_Up);
        EXPECT_EQ(focused(app), QStringLiteral("menu:home"));
        const Round round = goRound(app, Qt::Key_Tab);
        EXPECT_EQ(inOrder(round.stops), inOrder(rows)) << "Tab stays in the drawer";
        EXPECT_TRUE(round.unmarked.isEmpty()) << inOrder(round.unmarked);

        QTest::keyClick(app.window, Qt::Key_Escape);
        ASSERT_TRUE(app.waitForGone(QStringLiteral("boardLine"))) << "Escape closes the drawer";
        EXPECT_EQ(app.currentPage(), QStringLiteral("home"));
        EXPECT_TRUE(app.waitFor([&] { return focused(app) == QStringLiteral("openDrawer") && onlyTheFocusedRingShown(app); }))
            << "the focus back on the menu button, shown; now: " << focused(app).toStdString();
    }
    QTest::keyClick(app.window, Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return focused(app) == QStringLiteral("menu:home"); }));
    QTest::keyClick(app.window, Qt::Key_Down);
    QTest::keyClick(app.window, Qt::Key_Down);
    ASSERT_EQ(focused(app), QStringLiteral("menu:archive"));
    QTest::keyClick(app.window, Qt::Key_Return);
    EXPECT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("boardLine")));
}

// A tile reached with Tab shows its ring, and Enter (either key) or Space
// presses it as a tap does: a chart line goes off and on again; a setting opens.
TEST(Application, TilesReachedWithTabArePressedWithEnterOrSpace) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    const struct {
        const char *line;
        Qt::Key key;
    } lines[] = {{"VOLT", Qt::Key_Return}, {"HERTZ", Qt::Key_Enter}, {"EXCITATION", Qt::Key_Space}};
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        const QString tile = QStringLiteral("chartTile:") + QLatin1String(l.line);
        QObject *lineSwitch = app.findShown(QStringLiteral("tileSwitch:") + QLatin1String(l.line));
        ASSERT_TRUE(lineSwitch);
        const auto lineOn = [&] { return lineSwitch->property("checked").toBool(); };
        ASSERT_TRUE(pressUntilFocused(app, tile));
        EXPECT_TRUE(onlyTheFocusedRingShown(app));
        ASSERT_TRUE(lineOn());
        QTest::keyClick(app.window, l.key);
        EXPECT_TRUE(app.waitFor([&] { return !lineOn(); })) << "off";
        QTest::keyClick(app.window, l.key);
        EXPECT_TRUE(app.waitFor([&] { return lineOn(); })) << "on again";
        EXPECT_EQ(focused(app), tile) << "the focus stays";
    }

    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("tile:VOLTAGE")));
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("tile:VOLTAGE")));
    EXPECT_TRUE(onlyTheFocusedRingShown(app));
    QTest::keyClick(app.window, Qt::Key_Return);
    EXPECT_TRUE(app.waitForShown(QStringLiteral("SettingDialog")));
}

// A technician without a mouse: connect, reach the settings, move the voltage
// set point one step and save it, with Tab, the arrows and Enter alone. The
// board holds the value chosen, and nothing else of the setting changed.
TEST(Application, FromConnectToASavedSettingWithTheKeyboardAlone) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard(QStringLiteral("desktop"))), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    const auto press = [&](const QString &name) {
        if (!pressUntilFocused(app, name)) return false;
        QTest::keyClick(app.window, Qt::Key_Return);
        return true;
    };
    ASSERT_TRUE(press(QStringLiteral("Connect via Wi-Fi")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Disclaimer")));
    ASSERT_TRUE(press(QStringLiteral("Accept")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Voltage setpoint")));
    ASSERT_TRUE(press(QStringLiteral("High")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));

    ASSERT_TRUE(press(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("tile:VOLTAGE")));
    ASSERT_TRUE(press(QStringLiteral("tile:VOLTAGE")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("SettingDialog")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("trimmerSlider")));
    auto *cubit = qvariant_cast<NumberSettingCubit *>(app.findShown(QStringLiteral("VoltageSettings"))->property("cubit"));
    ASSERT_TRUE(cubit);
    ASSERT_TRUE(app.waitFor([&] { return cubit->state().value > 0; })) << "read from the board";
    const double before = cubit->state().value;

    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("trimmerSlider")));
    QTest::keyClick(app.window, Qt::Key_Right);
    ASSERT_TRUE(app.waitFor([&] { return cubit->state().modified; })) << "the arrow moved the slider";
    const double chosen = cubit->state().value;
    EXPECT_NEAR(chosen, before + cubit->step(), 1e-9) << "one step up";
    ASSERT_TRUE(press(QStringLiteral("saveButton")));
    // The board's trimmer flag decides whether a question comes first.
    const auto saved = [&] { return app.text(QStringLiteral("saveOutcomeText")) == QStringLiteral("Successfully saved"); };
    ASSERT_TRUE(app.waitFor([&] { return saved() || app.findShown(QStringLiteral("Yes")); }));
    if (!saved()) {
        ASSERT_TRUE(press(QStringLiteral("Yes")));
    }
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("saveOutcomeText")) == QStringLiteral("Successfully saved"); }));
    const auto volts = awaitFor(app.registry->get<VoltageManager>().getVoltageValue());
    ASSERT_TRUE(volts && volts->isSuccess());
    EXPECT_NEAR(volts->value(), chosen, 0.05);
    EXPECT_TRUE(app.waitFor([&] { return cubit->state().saveButtonState == SaveButtonState::READY && !cubit->state().modified; }))
        << "the outcome shown, then the saved view";
}

// The notification shortcut and the drawer's "ALARMS" lead to the alarm
// pages: the board's active alarms, then its log read from the board.
TEST(Application, TheAlarmShortcutAndDrawerRowLeadToTheAlarmPages) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(app.waitFor([&] { return appState(app).activeAlarmCount() > 0; })) << "the simulated board raises alarms";

    ASSERT_TRUE(app.click(QStringLiteral("Notifications")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("alarms"); }));
    auto *list = app.waitForShown(QStringLiteral("activeAlarms"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(app.waitFor([&] { return list->property("count").toInt() == appState(app).activeAlarmCount(); }))
        << "one line per active alarm";

    ASSERT_TRUE(app.click(QStringLiteral("menu:alarmHistory")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("alarmHistory"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tab:Log")));
    EXPECT_TRUE(app.waitForShown(QStringLiteral("logRows"), 30000)) << "the log read from the board";
}

TEST(Application, AFailedConnectionShowsTheErrorAndTheWaysInAgain) {
    // A port nobody listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    AssetFolder folder;
    AppDriver app;
    ASSERT_EQ(app.start(boardOnLocalPort(port, folder.path())), QString());

    ASSERT_TRUE(app.click(QStringLiteral("Connect via Wi-Fi")));
    ASSERT_TRUE(app.click(QStringLiteral("Accept")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Error")));
    // The advice names the link that was tried.
    EXPECT_EQ(app.text(QStringLiteral("errorMessage")),
              QStringLiteral("Unable to connect, please try again. If the issue still persists, please make sure the board is turned on and that this "
                             "computer is connected to the board's Wi-Fi network."));
    ASSERT_TRUE(app.click(QStringLiteral("Ok")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    EXPECT_EQ(app.currentPage(), QStringLiteral("connection"));
}

// The screen's own text says the board did not answer; why the port would not
// even open is only known to the link, and the same dialog says it.
TEST(Application, AUsbPortThatWouldNotOpenIsNamedInTheError) {
    AssetFolder folder;
    StartupOptions options = boardOnLocalPort(1, folder.path()); // Wi-Fi stays on this machine
    options.linkSettings->serialPorts = {QStringLiteral("/nonexistent/ttyUSB9")};
    AppDriver app;
    ASSERT_EQ(app.start(options), QString());

    ASSERT_TRUE(app.click(QStringLiteral("Connect via USB")));
    ASSERT_TRUE(app.click(QStringLiteral("Accept")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Error")));
    EXPECT_EQ(app.text(QStringLiteral("errorMessage")),
              QStringLiteral("Unable to connect, please try again. If the issue still persists, please make sure the board is turned on and correctly "
                             "connected to the alternator via usb.\n\n/nonexistent/ttyUSB9 is gone: the adapter was unplugged"));
    ASSERT_TRUE(app.click(QStringLiteral("Ok")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
}

// A board on the test configuration: serial 4242 at 2, voltage 4, frequency 6,
// excitation 8, configuration word 2 at 16.
RegisterTable boardTable() {
    RegisterTable table = zeroTable(0, 84);
    putLongWord(table, 2, 4242);
    putLongWord(table, 0, 1u << 31);
    putLongWord(table, 4, floatWord(230.0));
    putLongWord(table, 6, floatWord(50.0));
    putLongWord(table, 8, floatWord(12.5));
    putLongWord(table, 16, 0x0001);
    return table;
}

// A board on the shipped register map (0 to 806): serial 4242, Modbus slave
// address 1, the set point 231 V in software (the slider shows), word 2 0x1001.
RegisterTable shippedMapBoard() {
    RegisterTable table = zeroTable(0, 810);
    putLongWord(table, 2, 4242);
    putLongWord(table, 14, 1);
    putLongWord(table, 100, 0x00400000u);
    putLongWord(table, 102, 0x00001001u);
    putLongWord(table, 104, floatWord(231.0));
    return table;
}

StartupOptions peerOptions(const AssetFolder &folder, const ModbusPeer &peer) {
    StartupOptions options;
    options.assetsDir = folder.path();
    LinkSettings links;
    links.wifiHost = QStringLiteral("127.0.0.1");
    links.wifiPort = peer.port();
    links.responseTimeoutMs = 5000; // generous: a slow answer on a loaded machine is no lost board, and a killed peer is noticed at once
    options.linkSettings = links;
    return options;
}

// The scale question marks the scale the board holds, for either value of its
// bit, and asking writes nothing to the board.
TEST(Application, TheScaleQuestionShowsTheBoardsScaleWithoutWriting) {
    struct Case {
        const char *name;
        quint32 word2;
        const char *bar;
        const char *line;
    };
    const Case cases[] = {
        {"Low", 0x0001u, "LowBar", "The board is now on the Low scale (55V - 150V)."},
        {"High", 0x0001u | (1u << 11), "HighBar", "The board is now on the High scale (150V - 405V)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegisterTable table = boardTable();
        putLongWord(table, 16, c.word2);
        AssetFolder folder;
        ModbusPeer peer(ModbusPeer::Mode::tcp, table);
        AppDriver app;
        ASSERT_EQ(app.start(peerOptions(folder, peer)), QString());
        connectViaWifi(app, [&] {
            EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("currentScale")) == QLatin1String(c.line); }))
                << app.text(QStringLiteral("currentScale")).toStdString();
            const auto marks = app.findAll(QStringLiteral("currentMark"));
            const auto shown = std::count_if(marks.begin(), marks.end(), [](QObject *m) { return AppDriver::isShown(m); });
            EXPECT_EQ(shown, 1) << "one half marked";
            auto *mark = qobject_cast<QQuickItem *>(app.findShown(QStringLiteral("currentMark")));
            ASSERT_TRUE(mark && mark->parentItem());
            EXPECT_EQ(mark->parentItem()->objectName(), QString::fromLatin1(c.bar));
            EXPECT_TRUE(peer.writes().isEmpty()) << "showing the question writes nothing";
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A failure of work that went on after its view closed (a configuration word
// saved as its dialog closed) still reaches the technician.
TEST(Application, AFailureReportedAfterItsViewHasGoneOpensTheErrorDialog) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard()), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    const QString message = QStringLiteral("Configuration word 1 could not be written to the board: Board disconnected");
    ErrorReports::instance().report(message);
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Error")));
    EXPECT_EQ(app.text(QStringLiteral("errorMessage")), message);
    ASSERT_TRUE(app.click(QStringLiteral("Ok")));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("Error")));
}

// The register editor on the shipped register map, against a board over the
// wire: a value typed for the float set point is never written to the
// register typed after it. 101 is the high half of configuration word 1 and
// the low half of word 2; 14 the board's Modbus slave address.
TEST(Application, TheRegisterEditorNeverWritesAValueTypedForAnotherRegister) {
    ModbusPeer peer(ModbusPeer::Mode::tcp, shippedMapBoard());
    AppDriver app;
    ASSERT_EQ(app.start(boardOnLocalPort(peer.port())), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    connectViaWifi(app);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tab:ADVANCED")));
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("gravelon")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("passwordPrompt")));
    const qsizetype writesBefore = peer.writes().size(); // the sensing scale's

    ASSERT_TRUE(app.type(QStringLiteral("addressField"), QStringLiteral("104")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("registerValue")) == QStringLiteral("231"); }));
    ASSERT_TRUE(app.type(QStringLiteral("valueField"), QStringLiteral("230")));
    ASSERT_TRUE(app.findShown(QStringLiteral("editorSave"))) << "a float for the set point";

    auto *address = app.findShown(QStringLiteral("addressField"));
    ASSERT_TRUE(address);
    address->setProperty("text", QStringLiteral("101"));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("registerValue")) == QStringLiteral("The register should be even"); }));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("editorSave"))) << "no Save at an odd address";
    EXPECT_FALSE(app.click(QStringLiteral("saveButton"), 500));

    address->setProperty("text", QStringLiteral("14"));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("registerValue")) == QStringLiteral("1"); }));
    EXPECT_EQ(app.text(QStringLiteral("writeHint")), QStringLiteral("0000 0000 0000 0000 0000 0000 1110 0110 "))
        << "the text read again as a slave address, never the set point's float pattern";
    auto *value = app.findShown(QStringLiteral("valueField"));
    ASSERT_TRUE(value);
    value->setProperty("text", QStringLiteral("1130758144"));
    EXPECT_EQ(app.text(QStringLiteral("writeHint")), QStringLiteral("Value should be between 1 and 247"));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("editorSave")));

    // Every read so far went over the wire; none of it was a write.
    EXPECT_EQ(peer.writes().size(), writesBefore);
    auto &repository = app.registry->get<BoardRepository>();
    for (const auto &[at, held] : {std::pair{14, 1u}, std::pair{100, 0x00400000u}, std::pair{104, floatWord(231.0)}}) {
        const auto word = awaitFor(repository.readLongWord(at));
        ASSERT_TRUE(word && word->isSuccess());
        EXPECT_EQ(word->value().toUInt(), held) << at;
    }
}

// A key presses only what is on screen, and once for each time it goes down.
// A held Enter repeats: after "No" to the discard question its repeats, and
// the next Enter, must not press the Save that had the focus under it; after
// a save the Save has gone, and Enter or Space on it writes nothing more.
// The peer logs every write.
TEST(Application, KeysPressOnlyWhatIsShownAndOncePerPress) {
    ModbusPeer peer(ModbusPeer::Mode::tcp, shippedMapBoard());
    AppDriver app;
    ASSERT_EQ(app.start(boardOnLocalPort(peer.port())), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    connectViaWifi(app);
    if (::testing::Test::HasFatalFailure()) return;
    // What a system sends while a key is held: repeated presses and releases.
    const auto repeats = [&](Qt::Key key) {
        for (int i = 0; i < 5; ++i) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(app.window, &down);
            QCoreApplication::sendEvent(app.window, &up);
            settle(); // what the press set going (a closing question, a focus move) runs before the next
        }
    };
    const auto saveOutcome = [&] { return app.text(QStringLiteral("saveOutcomeText")); };

    auto *cubit = openVoltageSetting(app);
    ASSERT_TRUE(cubit);
    // A press of Save changes the holder's state at once (a question's flag or
    // the save itself), before anything reaches the board.
    int changes = 0;
    QObject watch;
    QObject::connect(cubit, &NumberSettingCubit::stateChanged, &watch, [&] { ++changes; });
    // The sensing scale's write may still be on the line behind the view's reads.
    ASSERT_TRUE(app.waitFor([&] { return !peer.writes().isEmpty(); }));
    const qsizetype writesBefore = peer.writes().size(); // the sensing scale's
    ASSERT_TRUE(app.waitForShown(QStringLiteral("SettingDialog"))); // opened, not still on its way in
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("trimmerSlider")));
    QTest::keyClick(app.window, Qt::Key_Right);
    ASSERT_TRUE(app.waitFor([&] { return cubit->state().modified; }));
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("saveButton")));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("No")));
    QTest::keyPress(app.window, Qt::Key_Return);
    ASSERT_TRUE(app.waitForGone(QStringLiteral("No")));
    ASSERT_TRUE(app.waitFor([&] { return focusInside(app, QStringLiteral("SettingDialog")); })) << "the dialog under the question has the focus again";
    const int changesBefore = changes;
    repeats(Qt::Key_Return);
    QTest::keyRelease(app.window, Qt::Key_Return);
    QTest::keyClick(app.window, Qt::Key_Return);
    settle();
    EXPECT_EQ(changes, changesBefore) << "no Save pressed unseen";
    EXPECT_EQ(peer.writes().size(), writesBefore);
    EXPECT_TRUE(app.findShown(QStringLiteral("SettingDialog")));
    EXPECT_TRUE(cubit->state().modified) << "the edit kept";
    EXPECT_NE(saveOutcome().toStdString(), "Successfully saved");

    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("Yes")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("SettingDialog")));
    EXPECT_EQ(peer.writes().size(), writesBefore);

    // The register editor: one write for one press held down, none after.
    ASSERT_TRUE(app.click(QStringLiteral("tab:ADVANCED")));
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("gravelon")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("passwordPrompt")));
    auto *editor = qvariant_cast<AdvancedSettingsViewModel *>(app.findShown(QStringLiteral("AdvancedSettingsPage"))->property("viewModel"));
    ASSERT_TRUE(editor);
    // Every save the editor starts shows as LOADING at once, before its write goes out.
    int saves = 0;
    bool loading = false;
    QObject::connect(editor, &AdvancedSettingsViewModel::stateChanged, &watch, [&] {
        const bool now = editor->saveButtonState() == SaveButtonState::LOADING;
        if (now && !loading) ++saves;
        loading = now;
    });
    ASSERT_TRUE(app.type(QStringLiteral("addressField"), QStringLiteral("104")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("registerValue")) == QStringLiteral("231"); }));
    ASSERT_TRUE(app.type(QStringLiteral("valueField"), QStringLiteral("230")));
    ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("saveButton")));
    QTest::keyPress(app.window, Qt::Key_Return);
    repeats(Qt::Key_Return);
    QTest::keyRelease(app.window, Qt::Key_Return);
    ASSERT_TRUE(app.waitFor([&] { return saveOutcome() == QStringLiteral("Successfully saved"); }));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("saveOutcomeText")));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) QTest::keyClick(app.window, key);
    settle();
    EXPECT_EQ(saves, 1) << "one press, one save";
    const auto writes = peer.writes();
    ASSERT_EQ(writes.size(), writesBefore + 1) << "one press, one write";
    EXPECT_EQ(writes.last().first, 104);
}

// The configuration bits dialog asks before Escape drops toggled bits, as
// the setting dialogs do; untouched, it closes at once. Nothing is written.
// A choice of a few segments (the autotuning size) is made from the keyboard
// too: Tab reaches each segment with its ring, Enter or Space chooses it.
TEST(Application, SegmentsAreChosenWithTabAndEnterOrSpace) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    auto &autotuning = app.registry->get<AutotuningManager>();
    ASSERT_TRUE(awaitFor(autotuning.setAutotuningEnabled(false, true, checkedBoard(*app.registry)))->has_value()) << "software autotuning on";
    ASSERT_TRUE(awaitFor(autotuning.writeAutotuningSetting(AlternatorSize::medium, checkedBoard(*app.registry)))->has_value());
    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tile:AUTOTUNING")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("SettingDialog")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("segment:Medium")));
    const auto selected = [&](const QString &segment) {
        auto *item = app.findShown(QStringLiteral("segment:") + segment);
        return item && item->property("selected").toBool();
    };
    for (const auto &[segment, key] : {std::pair{"Large", Qt::Key_Return}, std::pair{"Small", Qt::Key_Space}}) {
        SCOPED_TRACE(segment);
        ASSERT_TRUE(pressUntilFocused(app, QStringLiteral("segment:") + QLatin1String(segment)));
        EXPECT_TRUE(onlyTheFocusedRingShown(app));
        QTest::keyClick(app.window, key);
        EXPECT_TRUE(app.waitFor([&] { return selected(QLatin1String(segment)); }));
    }
    EXPECT_TRUE(app.waitForShown(QStringLiteral("saveButton"))) << "a choice is an edit to save";
}

TEST(Application, TheConfigurationBitsAskBeforeEscapeDropsAToggledBit) {
    AppDriver app;
    connectToTheSimulatedBoard(app);
    if (::testing::Test::HasFatalFailure()) return;
    auto &repository = app.registry->get<BoardRepository>();
    const int word1At = app.registry->get<BoardConfiguration>().configuration1RegisterAddress();
    const auto word1 = [&]() -> std::optional<quint32> {
        const auto word = awaitFor(repository.readLongWord(word1At));
        return word && word->isSuccess() ? std::optional<quint32>(word->value().toUInt()) : std::nullopt;
    };
    ASSERT_TRUE(app.click(QStringLiteral("menu:settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("settings"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tab:ADVANCED")));
    ASSERT_TRUE(app.type(QStringLiteral("passwordField"), QStringLiteral("gravelon")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("passwordPrompt")));
    const auto before = word1();
    ASSERT_TRUE(before);

    ASSERT_TRUE(app.click(QStringLiteral("configPart1")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("ConfigFlagsDialog")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("configFlagBox")));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(app.waitForGone(QStringLiteral("ConfigFlagsDialog"))) << "nothing toggled: nothing to ask";
    EXPECT_FALSE(app.findShown(QStringLiteral("No")));

    ASSERT_TRUE(app.click(QStringLiteral("configPart1")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("ConfigFlagsDialog")));
    ASSERT_TRUE(app.click(QStringLiteral("configFlagBox")));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("No")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("No")));
    EXPECT_TRUE(app.findShown(QStringLiteral("ConfigFlagsDialog"))) << "the toggled bit kept";
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(asked(app, QStringLiteral("Discard changes?")));
    ASSERT_TRUE(app.click(QStringLiteral("Yes")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("ConfigFlagsDialog")));
    EXPECT_EQ(word1(), before) << "dropped, not written";
}

TEST(Application, LosingThePeerOnTheDashboardShowsConnectionLostOnceAndKeepsTheSession) {
    AssetFolder folder;
    ModbusPeer peer(ModbusPeer::Mode::tcp, boardTable());
    AppDriver app;
    ASSERT_EQ(app.start(peerOptions(folder, peer)), QString());

    connectViaWifi(app);
    EXPECT_EQ(config2(app), 0x0001u | (1u << 11)) << "only the sensing bit changes";
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("boardLine")) == QStringLiteral("Board: Orvato-4242"); }));
    const auto session = app.registry->get<CurrentSessionRepository>().latestSession();
    ASSERT_TRUE(session);
    ASSERT_TRUE(app.waitFor([&] { return session->samplesAt(8) && session->samplesAt(8)->size() >= 4; }));

    peer.kill();
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Connection lost")));
    EXPECT_EQ(app.findAll(QStringLiteral("Connection lost")).size(), 1);
    ASSERT_TRUE(app.click(QStringLiteral("Go to home")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("connection"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    // The flag was taken when the dialog opened: nothing can ask again.
    EXPECT_FALSE(appState(app).showDisconnectedDialog);
    EXPECT_TRUE(app.waitFor([&] { return app.findAll(QStringLiteral("Connection lost")).isEmpty(); })) << "the closed dialog is destroyed";

    static_cast<SessionRepository &>(app.registry->get<SessionStore>()).waitForWrites();
    const QString path = SessionRepository::sessionPath(*session);
    EXPECT_FALSE(QFile::exists(SessionRepository::journalPath(path))) << "the final checkpoint folded the journal";
    const auto loaded = SessionRepository::loadFile(path);
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    EXPECT_EQ(loaded.value().toJson(), session->toJson());
}

TEST(Application, ALossSeenAwayFromTheDashboardIsReportedWhenTheDashboardIsNextShown) {
    AssetFolder folder;
    ModbusPeer peer(ModbusPeer::Mode::tcp, boardTable());
    AppDriver app;
    ASSERT_EQ(app.start(peerOptions(folder, peer)), QString());
    connectViaWifi(app);
    ASSERT_TRUE(app.click(QStringLiteral("Home")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("connectedContent")));

    peer.kill();
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent"))) << "the session stopped";
    EXPECT_FALSE(app.findShown(QStringLiteral("Connection lost"))) << "only the dashboard shows it";
    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Connection lost")));
    ASSERT_TRUE(app.click(QStringLiteral("Go to home")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    EXPECT_FALSE(appState(app).showDisconnectedDialog) << "the flag was taken by the first dashboard";
    EXPECT_FALSE(app.findShown(QStringLiteral("Connection lost"))) << "asked for once";
}

// The board drops during a session with reconnecting on: the dashboard says so
// with the time left, goes on when the board is back, and "Stop" ends in the
// "Connection lost" dialog.
// The window on the peer, with a dropped link tried again for a minute, connected.
void connectRetryingForAMinute(AssetFolder &folder, ModbusPeer &peer, AppDriver &app) {
    QFile baseEnv(fixturePath(QStringLiteral("base/.env")));
    ASSERT_TRUE(baseEnv.open(QIODevice::ReadOnly));
    folder.write(QStringLiteral(".env"), baseEnv.readAll().replace("RECONNECT_SECONDS=0", "RECONNECT_SECONDS=60"));
    ASSERT_EQ(app.start(peerOptions(folder, peer)), QString());
    connectViaWifi(app);
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("blueBarText")) == QStringLiteral("Connected"); }));
}

TEST(Application, ADroppedLinkIsTriedAgainOnTheDashboardUntilTheBoardIsBackOrStop) {
    AssetFolder folder;
    ModbusPeer peer(ModbusPeer::Mode::tcp, boardTable());
    AppDriver app;
    connectRetryingForAMinute(folder, peer, app);
    if (::testing::Test::HasFatalFailure()) return;
    const auto session = app.registry->get<CurrentSessionRepository>().latestSession();
    ASSERT_TRUE(session);
    const qsizetype writes = peer.writes().size(); // the sensing scale's
    ASSERT_TRUE(app.waitFor([&] { return session->samplesAt(8) && session->samplesAt(8)->size() >= 4; })) << "a session worth keeping";

    peer.kill();
    ASSERT_TRUE(app.waitForShown(QStringLiteral("reconnectingBar")));
    EXPECT_EQ(app.text(QStringLiteral("reconnectingText")), QStringLiteral("Connection lost: reconnecting…"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ s left$")).match(app.text(QStringLiteral("reconnectTimeLeft"))).hasMatch())
        << app.text(QStringLiteral("reconnectTimeLeft")).toStdString();
    EXPECT_TRUE(app.findShown(QStringLiteral("Stop")));
    EXPECT_FALSE(app.findShown(QStringLiteral("blueBarText")));
    // The tiles hold the last readings, marked with the time they were read.
    const QString lastRead = QStringLiteral("Last read ") + readingTimeText(QDateTime::fromMSecsSinceEpoch(session->samplesAt(8)->last().time));
    for (const char *line : {"VOLT", "HERTZ", "EXCITATION"})
        EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("tileStale:") + QLatin1String(line)).startsWith(QStringLiteral("Last read ")); }))
            << line;
    EXPECT_EQ(app.text(QStringLiteral("tileStale:EXCITATION")), lastRead);
    // The session's clock counts on while no reading comes.
    const int shownAtLoss = appState(app).activeSessionTimer;
    EXPECT_TRUE(app.waitFor([&] { return appState(app).activeSessionTimer >= shownAtLoss + 2; }, 10000)) << "from " << shownAtLoss;

    peer.start(); // the same board on the same port
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("blueBarText")) == QStringLiteral("Connected"); }, 30000));
    EXPECT_FALSE(app.findShown(QStringLiteral("reconnectingBar")));
    EXPECT_TRUE(app.waitForGone(QStringLiteral("tileStale:VOLT"))) << "live again";
    EXPECT_FALSE(app.findShown(QStringLiteral("Connection lost")));
    EXPECT_EQ(app.registry->get<CurrentSessionRepository>().latestSession(), session) << "the same session goes on";
    EXPECT_EQ(peer.writes().size(), writes) << "nothing is written to the board that came back";

    peer.kill();
    ASSERT_TRUE(app.waitForShown(QStringLiteral("reconnectingBar")));
    ASSERT_TRUE(app.click(QStringLiteral("Stop")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Connection lost")));
    EXPECT_EQ(app.text(QStringLiteral("connectionLostText")),
              QStringLiteral("The device has been disconnected and the session has been stopped.\nPlease go to the home page and start a new session."));
    EXPECT_FALSE(app.registry->get<CurrentSessionRepository>().isActiveSession());
    // Where the session went, and the way to it.
    const QString path = SessionRepository::sessionPath(*session);
    EXPECT_TRUE(app.text(QStringLiteral("connectionLostSaved")).startsWith(QStringLiteral("The session of Orvato-4242 (")));
    EXPECT_TRUE(app.text(QStringLiteral("connectionLostSaved")).endsWith(QStringLiteral(") has been saved in the archive:\n") + QDir::toNativeSeparators(path)))
        << app.text(QStringLiteral("connectionLostSaved")).toStdString();
    ASSERT_TRUE(app.click(QStringLiteral("Open in archive")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archiveDetails"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("sessionTime")));
    EXPECT_EQ(app.text(QStringLiteral("sessionTime")), sessionTimeText(session->durationSecs()));
    EXPECT_EQ(appState(app).activeSessionTimer, 0) << "the dialog answered, the ended session's length goes";
    ASSERT_TRUE(app.click(QStringLiteral("back")));
    EXPECT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));
}

// While the link is tried again a setting view shows that the board is away
// and offers no Save; once the board is back, Save is offered again.
TEST(Application, WhileTheBoardIsAwayASettingOffersNoSave) {
    AssetFolder folder;
    ModbusPeer peer(ModbusPeer::Mode::tcp, boardTable());
    AppDriver app;
    connectRetryingForAMinute(folder, peer, app);
    if (::testing::Test::HasFatalFailure()) return;
    auto *cubit = openVoltageSetting(app);
    ASSERT_TRUE(cubit);
    cubit->onTrimmer(std::round((cubit->min() + cubit->max()) / 2));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("saveButton")));
    ASSERT_TRUE(app.waitFor([&] { return !peer.writes().isEmpty(); })); // the sensing scale's
    const qsizetype writes = peer.writes().size();

    peer.kill();
    ASSERT_TRUE(app.waitForShown(QStringLiteral("saveBoardAway"), 30000));
    EXPECT_FALSE(app.findShown(QStringLiteral("saveButton")));
    EXPECT_EQ(app.text(QStringLiteral("saveBoardAway")), QStringLiteral("The board is away: reconnecting…"));

    peer.start(); // the same board back
    ASSERT_TRUE(app.waitForShown(QStringLiteral("saveButton"), 30000));
    EXPECT_FALSE(app.findShown(QStringLiteral("saveBoardAway")));
    EXPECT_EQ(peer.writes().size(), writes) << "nothing written while away or on the way back";
}

TEST(Application, PhonesGetScanSerialInPlaceOfUsbAndASlideInDrawer) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard(QStringLiteral("mobile"))), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("Scan Serial")));
    EXPECT_FALSE(app.findShown(QStringLiteral("Connect via USB")));

    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    EXPECT_EQ(app.text(QStringLiteral("blueBarText")), QStringLiteral("Disconnected"));
    // Without a session the status dialog shows the placeholder instead of its flags.
    ASSERT_TRUE(app.click(QStringLiteral("Status")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("StatusDialog")));
    EXPECT_TRUE(app.waitForShown(QStringLiteral("connectionPlaceholder")));
    EXPECT_TRUE(app.findAll(QStringLiteral("statusIndicator")).isEmpty());
    ASSERT_TRUE(app.click(QStringLiteral("closeDialog")));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("StatusDialog")));

    EXPECT_FALSE(app.findShown(QStringLiteral("boardLine"))) << "the drawer slides in on demand";
    ASSERT_TRUE(app.click(QStringLiteral("openDrawer")));
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("boardLine")) == QStringLiteral("Not Connected"); }));
}

// "Scan Serial" leads to the information page with "SUPPORT" first and shown.
TEST(Application, ScanSerialOpensTheInformationPageOnSupportAsItsFirstTab) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard(QStringLiteral("mobile"))), QString());
    ASSERT_TRUE(app.click(QStringLiteral("Scan Serial")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("invertedInfo"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("MobileSupportWidget")));
    EXPECT_FALSE(app.findShown(QStringLiteral("AboutUs")));
    auto x = [&](const char *tab) {
        auto *item = qobject_cast<QQuickItem *>(app.findShown(QLatin1String(tab)));
        return item ? item->mapToScene({0, 0}).x() : -1.0;
    };
    ASSERT_GE(x("tab:SUPPORT"), 0.0);
    EXPECT_LT(x("tab:SUPPORT"), x("tab:ABOUT US"));
}

// The communications line follows the session; the traffic stays listed after it.
TEST(Application, TheCommunicationsPageFollowsTheSessionAndListsItsTraffic) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard()), QString());
    const QString disconnected =
        QStringLiteral("Disconnected, check the usb cable to be connected to the board and to be the only device connected to wifi network.");
    auto openCommunications = [&] {
        return app.click(QStringLiteral("Communications")) && app.waitFor([&] { return app.currentPage() == QStringLiteral("communication"); });
    };
    connectViaWifi(app);
    ASSERT_TRUE(openCommunications());
    EXPECT_EQ(app.text(QStringLiteral("communicationLine")), QStringLiteral("Connected"));
    auto rows = [&] {
        QObject *list = app.findShown(QStringLiteral("trafficRows"));
        return list ? list->property("count").toInt() : 0;
    };
    EXPECT_TRUE(app.waitFor([&] { return rows() > 0; })) << "the session's reads are listed";

    // Ending the session from elsewhere: the line turns while the page is shown.
    auto &manager = app.registry->get<ConnectionManager>();
    ASSERT_TRUE(awaitFor(manager.disconnect()));
    EXPECT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("communicationLine")) == disconnected; }));
    EXPECT_GT(rows(), 0) << "the last session's traffic stays listed";
}

TEST(Application, ThePhonesScannerFillsTheSerialWithTheCodeItReadsAndLeavesItAsItWasWhenLeft) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard(QStringLiteral("mobile"))), QString());
    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    ASSERT_TRUE(app.click(QStringLiteral("openDrawer")));
    ASSERT_TRUE(app.click(QStringLiteral("menu:info")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("info"); }));
    ASSERT_TRUE(app.click(QStringLiteral("tab:SUPPORT")));
    ASSERT_TRUE(app.type(QStringLiteral("mobileSerialField"), QStringLiteral("ORV-1")));

    // This machine has no camera: the page says so and the way back leaves the field alone.
    ASSERT_TRUE(app.click(QStringLiteral("scanButton")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("scanner"); }));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("cameraMissing")));
    EXPECT_EQ(app.text(QStringLiteral("cameraMissing")), QStringLiteral("No camera found on this device."));
    EXPECT_EQ(app.text(QStringLiteral("scannerTitle")), QStringLiteral("Scan the barcode on the device"));
    ASSERT_TRUE(app.click(QStringLiteral("back")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("info"); }));
    ASSERT_TRUE(app.waitForGone(QStringLiteral("scanner")));
    EXPECT_EQ(app.text(QStringLiteral("mobileSerialField")), QStringLiteral("ORV-1"));

    // A frame with a code, through the path the camera's frames take, closes the page with its text.
    ASSERT_TRUE(app.click(QStringLiteral("scanButton")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("scanner"); }));
    auto *scanner = qobject_cast<BarcodeScanner *>(app.findAll(QStringLiteral("barcodeScanner")).value(0));
    ASSERT_TRUE(scanner);
    ASSERT_TRUE(scanner->offerImage(barcodePicture(ZXing::BarcodeFormat::Code128, QStringLiteral("ORV-2207-A41"), {380, 120})));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("info"); }));
    EXPECT_EQ(app.text(QStringLiteral("mobileSerialField")), QStringLiteral("ORV-2207-A41"));
    ASSERT_TRUE(app.click(QStringLiteral("mobileSearch")));
    ASSERT_TRUE(app.waitFor([&] { return !app.links->opened.isEmpty(); }));
    EXPECT_TRUE(app.links->opened.last().toString().endsWith(QStringLiteral("/app/ORV-2207-A41"))) << app.links->opened.last().toString().toStdString();
}

// A technician on the simulated board: the drawer's "Commissioning report",
// a name, Create report; the PDF goes where the save dialog says, with the
// session being recorded, and the dialog says it is done.
// The drawer's "Commissioning report", a name, Create report, until it is done.
void saveTheReportFromTheDrawer(AppDriver &app) {
    ASSERT_TRUE(app.click(QStringLiteral("menu:commissioningReport")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("CommissioningReportDialog")));
    ASSERT_TRUE(app.type(QStringLiteral("reportTechnician"), QStringLiteral("A. Rossi")));
    ASSERT_TRUE(app.click(QStringLiteral("createReport")));
    // Every register of the shipped map is read with the dump's pacing.
    ASSERT_TRUE(app.waitFor([&] { return app.text(QStringLiteral("reportStatus")) == QStringLiteral("Done successfully."); }, 120000))
        << app.text(QStringLiteral("reportStatus")).toStdString();
}

// The window on the simulated board, connected, its save dialog answering path.
void connectSavingTo(AppDriver &app, const QString &path) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    dialogs->savePath = Result<QString>::ok(path);
    app.fileDialogs = dialogs;
    connectToTheSimulatedBoard(app);
}

TEST(Application, TheCommissioningReportIsSavedFromTheDrawerWithTheCurrentSession) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    AppDriver app;
    connectSavingTo(app, path);
    if (::testing::Test::HasFatalFailure()) return;
    saveTheReportFromTheDrawer(app);
    if (::testing::Test::HasFatalFailure()) return;
    const QString text = pdfText(path);
    const auto serial = app.registry->get<CurrentSessionRepository>().boardSerialNumber();
    ASSERT_TRUE(serial);
    for (const QString &expected : {QStringLiteral("Technician A. Rossi"), QStringLiteral("Link Simulated board"), QStringLiteral("Recorded session"),
                                    QStringLiteral("Board Orvato-") + QString::number(*serial)})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

// A load-step test run from its page on the simulated generator goes into the
// report of that board: the section, its step and the verdict in words.
TEST(Application, TheLoadStepTestRunOnItsPageIsInTheBoardsReport) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    AppDriver app;
    connectSavingTo(app, path);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(app.click(QStringLiteral("menu:loadStepTest")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("loadStepTest"); }));
    ASSERT_TRUE(app.click(QStringLiteral("load:0")));
    ASSERT_TRUE(app.click(QStringLiteral("startCapture")));
    // Settled for a second, the load on, and its recovery.
    const auto readings = [&] { return app.text(QStringLiteral("captureCount")).section(QLatin1Char(' '), 0, 0).toInt(); };
    ASSERT_TRUE(app.waitFor([&] { return readings() >= 200; }));
    ASSERT_TRUE(app.click(QStringLiteral("load:50")));
    ASSERT_TRUE(app.waitFor([&] { return readings() >= 1400; }, 30000)) << "the step and its recovery, at 200 readings a second";
    ASSERT_TRUE(app.click(QStringLiteral("stopCapture")));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("loadStepVerdict")));
    const QString verdict = app.text(QStringLiteral("loadStepVerdict"));
    ASSERT_TRUE(app.waitForShown(QStringLiteral("stepRow:1")));

    saveTheReportFromTheDrawer(app);
    if (::testing::Test::HasFatalFailure()) return;
    const QString text = pdfText(path).simplified();
    for (const QString &expected : {QStringLiteral("Load step test"), QStringLiteral("acceptance"), verdict.simplified()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // A copy to look at, when asked for.
    if (const QString keep = qEnvironmentVariable("ORVATO_TEST_KEEP_DIR"); !keep.isEmpty()) QFile::copy(path, QDir(keep).filePath(QStringLiteral("load-step-report.pdf")));
}

} // namespace

// The archive's date picker chooses the day a mouse clicks, in this month and
// in the one before, for either bound of the filter.
TEST(Application, TheDatePickerTakesTheDayClicked) {
    AppDriver app;
    ASSERT_EQ(app.start(simulatedBoard(QStringLiteral("desktop"))), QString());
    ASSERT_TRUE(app.waitForShown(QStringLiteral("initialContent")));
    ASSERT_TRUE(app.click(QStringLiteral("Work offline")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("home"); }));
    ASSERT_TRUE(app.click(QStringLiteral("menu:archive")));
    ASSERT_TRUE(app.waitFor([&] { return app.currentPage() == QStringLiteral("archive"); }));

    const QDate today = QDate::currentDate();
    const int day = today.day() == 10 ? 11 : 10;
    struct Case {
        const char *button;
        int monthsBack;
    };
    for (const Case &c : {Case{"startDateButton", 1}, Case{"endDateButton", 0}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(app.click(QString::fromLatin1(c.button)));
        ASSERT_TRUE(app.waitForShown(QStringLiteral("DatePicker")));
        for (int i = 0; i < c.monthsBack; ++i) ASSERT_TRUE(app.click(QStringLiteral("previousMonth")));
        ASSERT_TRUE(app.click(QStringLiteral("day:") + QString::number(day)));
        ASSERT_TRUE(app.click(QStringLiteral("OK")));
        ASSERT_TRUE(app.waitForGone(QStringLiteral("DatePicker")));
        const QDate first = today.addMonths(-c.monthsBack);
        const QString expected = QLocale::c().toString(QDate(first.year(), first.month(), day), QStringLiteral("dd-MMMM-yyyy"));
        EXPECT_TRUE(app.waitFor([&] { return app.text(QString::fromLatin1(c.button)) == expected; }))
            << app.text(QString::fromLatin1(c.button)).toStdString() << " instead of " << expected.toStdString();
    }
}
