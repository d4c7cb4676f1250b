// The V/F slope view in an offscreen window over the fake board, driven by
// objectName and mouse clicks like a user.
#include "pages/settings/vf_slope/vf_slope_board.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Loads the real QML component over the fake board. Tests find items by objectName and see only
// what is visible, so an item that exists but is hidden counts as absent.
class VFSlopeView : public VFSlopeBoard {
protected:
    void TearDown() override {
        view.reset(); // the view goes before the services it uses
        engine.reset();
        window.reset();
        // The registry belongs to the fixture, so the global pointer is cleared before it can
        // outlive it.
        ServiceRegistry::setGlobal(nullptr);
    }

    void open() {
        // The QML below is given no registry, so the global one must be set before the component
        // is created.
        ServiceRegistry::setGlobal(registry.get());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Orvato\nVFSlopeSetting { width: 360 }", QUrl());
        // create() gives ownership to the caller, so the view is held here. If the QML doesn't
        // compile the result is null and the assertion prints the component's errors.
        view.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        EXPECT_EQ(view->objectName(), QStringLiteral("VFSlopeSetting"));
        window = std::make_unique<QQuickWindow>();
        window->resize(360, 640);
        // Sets only the visual parent. The window shows the view but doesn't own it, which is why
        // TearDown can delete the view first.
        view->setParentItem(window->contentItem());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The visible item named `name` inside the view, if any.
    QQuickItem *shown(const QString &name) const { return find(view.get(), name); }
    // Searches depth first and returns the first match. A hidden item ends the search of its whole
    // branch, so its children aren't looked at.
    static QQuickItem *find(QQuickItem *item, const QString &name) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, name)) return found;
        return nullptr;
    }
    // Gives an empty string when the item isn't shown, so a comparison fails with a readable
    // message and doesn't crash.
    QString text(const QString &name) const {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    // Waits for the item because it may appear only after a read or a save has ended. The click
    // goes to its centre in window coordinates; false means it never showed.
    bool click(const QString &name) {
        if (!waitUntil([&] { return shown(name) != nullptr; })) return false;
        QQuickItem *item = shown(name);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        return true;
    }

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(VFSlopeView, ShowsLoadingThenTheChartTheRowsAndSave) {
    boardHolds(0.1f, 0.5f);
    // Held before the view opens, or the loading state could be over before it is checked.
    source->holdReads = true;
    open();
    EXPECT_TRUE(shown(QStringLiteral("loading")));
    EXPECT_FALSE(shown(QStringLiteral("saveButton")));
    source->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("pointsChart")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("loading")));
    EXPECT_EQ(text(QStringLiteral("slopeText")), QStringLiteral("VF Slope: 0.5"));
    EXPECT_EQ(text(QStringLiteral("ufloText")), QStringLiteral("UFLO Percentage: 90.0"));
    EXPECT_TRUE(shown(QStringLiteral("saveButton")));
    // Implicit sizes settle when the layout is next updated, so the height is waited for.
    EXPECT_TRUE(waitUntil([&] { return view->implicitHeight() >= 300 + 40; })) << "chart and save bar at least: " << view->implicitHeight();

    QQuickItem *chart = shown(QStringLiteral("pointsChart"));
    EXPECT_EQ(chart->size(), QSizeF(300, 300));
    EXPECT_NEAR(chart->property("uflo").toPointF().x(), 90, 1e-5) << "the chart starts from the board's values";
}

struct ButtonCase {
    const char *button;
    const char *row;
    const char *shows;
    // The slope buttons must leave the knee where it was, so their rows expect 90.
    double kneeX; // where the chart's knee goes, percent
};

class VFSlopeViewButtons : public VFSlopeView, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(VFSlopeViewButtons, StepTheValueAndMoveTheChart) {
    const auto &c = GetParam();
    boardHolds(0.1f, 0.5f);
    open();
    ASSERT_TRUE(click(QLatin1String(c.button)));
    EXPECT_TRUE(waitUntil([&] { return text(QLatin1String(c.row)) == QLatin1String(c.shows); })) << text(QLatin1String(c.row)).toStdString();
    // The chart is checked apart from the text, since a step has to reach both.
    EXPECT_NEAR(shown(QStringLiteral("pointsChart"))->property("uflo").toPointF().x(), c.kneeX, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Table, VFSlopeViewButtons,
                         ::testing::Values(ButtonCase{"ufloIncrement", "ufloText", "UFLO Percentage: 90.1", 90.1},
                                           ButtonCase{"ufloDecrement", "ufloText", "UFLO Percentage: 89.9", 89.9},
                                           ButtonCase{"slopeIncrement", "slopeText", "VF Slope: 0.6", 90},
                                           ButtonCase{"slopeDecrement", "slopeText", "VF Slope: 0.4", 90}),
                         [](const auto &info) { return std::string(info.param.button); });

TEST_F(VFSlopeView, DraggingTheKneeChangesThePositionAndSaveWritesIt) {
    boardHolds(0.1f, 0.5f);
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("pointsChart")) != nullptr; }));
    QQuickItem *chart = shown(QStringLiteral("pointsChart"));
    // Mapped through the chart, so the press hits the knee wherever the layout puts the chart in
    // the window.
    const QPoint knee = chart->mapToScene({270, 30}).toPoint(); // 90 % at 300 units a side
    QTest::mousePress(window.get(), Qt::LeftButton, {}, knee);
    QTest::mouseMove(window.get(), knee - QPoint(15, 0));
    QTest::mouseMove(window.get(), knee - QPoint(30, 0));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, knee - QPoint(30, 0));
    // 30 pixels are 30 of 300 units, so 10 %, and the knee goes from 90 to 80. The text is read
    // without waiting: it has to follow the drag directly.
    EXPECT_EQ(text(QStringLiteral("ufloText")), QStringLiteral("UFLO Percentage: 80.0"));
    EXPECT_EQ(text(QStringLiteral("slopeText")), QStringLiteral("VF Slope: 0.5")) << "a sideways drag keeps the slope";

    ASSERT_TRUE(click(QStringLiteral("saveButton")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("saveOutcome")) != nullptr; }));
    // 80 % leaves 20 % missing, which is written as 0.2.
    EXPECT_EQ(writesAt(thresholdAt), QList<quint32>{floatBits(0.2f)});
    EXPECT_EQ(text(QStringLiteral("saveOutcomeText")), QStringLiteral("Successfully saved"));
    clock->advance(4s);
    // The outcome takes the save button's place for four seconds, then the button comes back.
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("saveButton")) != nullptr; }));
}

TEST_F(VFSlopeView, AFailedReadOffersRetryAndNoSave) {
    boardHolds(0.1f, 0.5f);
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("loadFailure")) != nullptr; }));
    // With nothing read there is nothing to save or draw, so both are hidden and not just
    // disabled.
    EXPECT_FALSE(shown(QStringLiteral("saveButton")));
    EXPECT_FALSE(shown(QStringLiteral("pointsChart")));

    source->failRead = nullptr;
    ASSERT_TRUE(click(QStringLiteral("retry")));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("pointsChart")) != nullptr; }));
    // After the retry the failure must be gone, not merely joined by the chart.
    EXPECT_FALSE(shown(QStringLiteral("loadFailure")));
    EXPECT_TRUE(shown(QStringLiteral("saveButton")));
    EXPECT_EQ(text(QStringLiteral("ufloText")), QStringLiteral("UFLO Percentage: 90.0"));
}

TEST_F(VFSlopeView, ABoardWithoutTheRegistersGetsAWarningOnly) {
    // One missing register is enough. No board values are set, as the warning depends on the
    // register list alone.
    withRegisters(true, false);
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("vfSlopeUnavailable")) != nullptr; }));
    EXPECT_EQ(text(QStringLiteral("vfSlopeUnavailable")), QStringLiteral("V/F slope is not available on this board."));
    // Loading is in the list too: the view must not wait for reads that won't come, and offers no
    // retry that couldn't help.
    for (const char *name : {"saveButton", "pointsChart", "loadFailure", "loading"}) EXPECT_FALSE(shown(QLatin1String(name))) << name;
}

} // namespace
