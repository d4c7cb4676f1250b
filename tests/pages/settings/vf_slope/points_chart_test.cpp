/*
 * Exercises the chart from the arithmetic outwards: plain PointsChartState values are dragged, hit
 * and labelled first, then a real PointsChart takes mouse and finger input and paints into an
 * image. The state counts in a square of 300 units with y growing upwards. Events and pixels count
 * y downwards, while setPoints, the getters and the drag signals use percent, so one position has
 * three notations: a knee at 90 %, 90 % is (270, 270) in the state and (270, 30) on screen. The
 * item's fixture makes the chart 300 pixels wide and high, so a pixel of movement is one unit.
 */
#include "pages/settings/vf_slope/points_chart.h"

#include <QImage>
#include <QPainter>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace orvato;

namespace {

// Failures name the case rather than dumping its bytes.
template <typename Case>
    requires requires(const Case &c) { c.name; }
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the case structs. LabelCase has no name, fails the constraint and keeps the default printing.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Compares the coordinates separately, so a failure tells which one is off. The message shows the
// whole point.
void expectPoint(QPointF actual, QPointF expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << pointText(actual).toStdString();
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << pointText(actual).toStdString();
}

TEST(PointsChartGeometry, PercentIsAFixedScaleOf300Units) {
    expectPoint(fromPercentage({90, 50}), {270, 150});
    expectPoint(toPercentage({270, 150}), {90, 50});
    // One unit is a third of a percent, which a double can't hold exactly. The tight tolerance
    // still rules out a result rounded to a few decimals.
    expectPoint(toPercentage({1, 300}), {1.0 / 3, 100}, 1e-12);
    EXPECT_EQ(pointText({90, 12.5}), QStringLiteral("Point: (90.0, 12.5)"));
}

// Positions are in chart units. There is no expected position: it follows from ufloX + dx when the
// step is taken and from ufloX when it isn't.
struct KneeDragCase {
    const char *name;
    double ufloX;
    double dx;
    bool taken;
};

class KneeDrags : public ::testing::TestWithParam<KneeDragCase> {};

// The slope point stays at (150, 150); the knee starts at height 270.
TEST_P(KneeDrags, StayRightOfTheSlopePointAndWithinTheChart) {
    const auto &c = GetParam();
    PointsChartState state{{c.ufloX, 270}, {150, 150}};
    const PointsChartState before = state;
    EXPECT_EQ(state.dragUflo(c.dx), c.taken);
    if (c.taken) {
        expectPoint(state.uflo, {c.ufloX + c.dx, 270});
    } else {
        // A refused step changes nothing at all. From 270 a step of 30.5 leaves the knee at 270
        // and doesn't stop it at the edge, 300.
        EXPECT_EQ(state, before);
    }
    EXPECT_EQ(state.slope, before.slope);
}

INSTANTIATE_TEST_SUITE_P(Table, KneeDrags,
                         ::testing::Values(KneeDragCase{"Right", 240, 10, true}, KneeDragCase{"Left", 240, -10, true},
                                           KneeDragCase{"ToTheRightEdge", 270, 30, true}, KneeDragCase{"PastTheRightEdge", 270, 30.5, false},
                                           KneeDragCase{"OntoTheSlopePoint", 240, -90, false},
                                           KneeDragCase{"JustRightOfTheSlopePoint", 240, -89.5, true},
                                           KneeDragCase{"LeftOfTheSlopePoint", 240, -150, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// One drag step of the slope point, judged separately for x and y, so a refusal in one direction
// must not hold back the other.
struct SlopeDragCase {
    const char *name;
    QPointF slope;
    QPointF delta; // screen direction: dy positive downwards
    QPointF expected;
    // Each part is taken or refused; a part taken without moving (0) still counts.
    bool movedX;
    bool movedY;
};

class SlopeDrags : public ::testing::TestWithParam<SlopeDragCase> {};

// The knee stays at (270, 270).
TEST_P(SlopeDrags, MoveEachWayOnlyWithinTheRules) {
    const auto &c = GetParam();
    PointsChartState state{{270, 270}, c.slope};
    // The delta comes in screen direction but the state's y grows upwards, so dy is subtracted:
    // from (150, 150) a delta of (10, -10) leads to (160, 160).
    const auto moved = state.dragSlope(c.delta);
    expectPoint(state.slope, c.expected);
    EXPECT_EQ(moved.x, c.movedX);
    EXPECT_EQ(moved.y, c.movedY);
    expectPoint(state.uflo, {270, 270});
}

// The four limits differ in whether the limit itself is allowed. Level with the knee is fine (260
// + 10 = 270) but the knee's x is not (260 + 10 = 270 refused). On the left 15 is still taken and
// 14 refused; at the bottom 15 is refused and 16 taken.
INSTANTIATE_TEST_SUITE_P(
    Table, SlopeDrags,
    ::testing::Values(SlopeDragCase{"UpAndRight", {150, 150}, {10, -10}, {160, 160}, true, true},
                      SlopeDragCase{"DownAndLeft", {150, 150}, {-10, 10}, {140, 140}, true, true},
                      SlopeDragCase{"AboveTheKneeMovesOnlySideways", {150, 265}, {10, -10}, {160, 265}, true, false},
                      SlopeDragCase{"LevelWithTheKnee", {150, 260}, {0, -10}, {150, 270}, true, true},
                      SlopeDragCase{"OntoTheKneesX", {260, 150}, {10, 0}, {260, 150}, false, true},
                      SlopeDragCase{"PastTheKneeMovesOnlyUpDown", {260, 150}, {20, -5}, {260, 155}, false, true},
                      SlopeDragCase{"To15FromTheLeftEdge", {20, 150}, {-5, 0}, {15, 150}, true, true},
                      SlopeDragCase{"Within15OfTheLeftEdge", {20, 150}, {-6, 0}, {20, 150}, false, true},
                      SlopeDragCase{"To15FromTheBottom", {150, 20}, {0, 5}, {150, 20}, true, false},
                      SlopeDragCase{"JustOver15FromTheBottom", {150, 20}, {0, 4}, {150, 16}, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected point is where the curve begins: on the bottom edge if the line gets there inside
// the chart, otherwise on the left edge.
struct StartCase {
    const char *name;
    QPointF uflo;
    QPointF slope;
    QPointF expected;
};

class StartPoints : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartPoints, WhereTheLineThroughBothHandlesEntersTheChart) {
    const auto &c = GetParam();
    expectPoint(PointsChartState{c.uflo, c.slope}.startPoint(), c.expected);
}

// Worked through: (270, 270) and (150, 90) give a slope of 180 / 120 = 1.5, so the line meets the
// bottom at 150 - 90 / 1.5 = 90. With (150, 200) the slope is 70 / 120 and the height at x = 0 is
// 200 - 87.5 = 112.5. A flat line never meets the bottom, so its start must come from the left
// edge without a division by the slope.
INSTANTIATE_TEST_SUITE_P(Table, StartPoints,
                         ::testing::Values(StartCase{"OnTheBottom", {270, 270}, {150, 90}, {90, 0}},
                                           StartCase{"AtTheCorner", {270, 270}, {150, 150}, {0, 0}}, // meets the bottom at x = 0
                                           StartCase{"BottomLeftOfTheChart", {270, 270}, {150, 200}, {0, 112.5}},
                                           StartCase{"Flat", {270, 200}, {150, 200}, {0, 200}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The press position is in chart units with y upwards, like the handles.
struct TouchCase {
    const char *name;
    QPointF uflo;
    QPointF slope;
    QPointF at;
    ChartHandle grabbed;
};

class Touches : public ::testing::TestWithParam<TouchCase> {};

TEST_P(Touches, GrabTheHandleWhoseAreaHoldsThePress) {
    const auto &c = GetParam();
    EXPECT_EQ(PointsChartState({c.uflo, c.slope}).handleAt(c.at), c.grabbed);
}

// An area is 60 units square around its handle. The knee at (270, 270) covers 240 to 300 both
// ways, so (255, 260) lies in both areas when the slope point is at (240, 250), while (215, 230)
// lies only in the slope point's. Around (16, 16) the area would begin at -14; it is shifted to 0
// to 60 with its size kept, so 59 hits and 61 misses.
INSTANTIATE_TEST_SUITE_P(Table, Touches,
                         ::testing::Values(TouchCase{"Knee", {270, 270}, {150, 150}, {295, 245}, ChartHandle::knee},
                                           TouchCase{"SlopePoint", {270, 270}, {150, 150}, {121, 179}, ChartHandle::slope},
                                           TouchCase{"Between", {270, 270}, {150, 150}, {210, 210}, ChartHandle::none},
                                           TouchCase{"BothTheKneeWins", {270, 270}, {240, 250}, {255, 260}, ChartHandle::knee},
                                           TouchCase{"SlopePointsOwnPart", {270, 270}, {240, 250}, {215, 230}, ChartHandle::slope},
                                           // Near the corner the area is pushed inside the chart.
                                           TouchCase{"PushedInside", {270, 270}, {16, 16}, {59, 59}, ChartHandle::slope},
                                           TouchCase{"PushedInsideNotBeyond", {270, 270}, {16, 16}, {61, 10}, ChartHandle::none}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PointsChartGeometry, TouchAreasOnScreenCountFromTheTop) {
    // The area spans heights 170 to 230, so its top edge on screen is 300 - 230 = 70.
    EXPECT_EQ(TouchArea::around({100, 200}).onScreen(300), QRectF(70, 70, 60, 60));
    // The shift into the chart comes before the flip: x and y both become 0 to 60, and the top
    // edge is 300 - 60 = 240.
    EXPECT_EQ(TouchArea::around({10, 20}).onScreen(300), QRectF(0, 240, 60, 60));
}

// The steepness text includes its two leading spaces, which the comparison counts.
struct LabelCase {
    QPointF uflo;
    QPointF slope;
    const char *steepness;
    const char *position;
};

class Labels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Labels, TwoDecimalsAtMostOneAtLeast) {
    const auto &c = GetParam();
    const PointsChartState state{c.uflo, c.slope};
    EXPECT_EQ(state.steepnessLabel().toStdString(), c.steepness);
    EXPECT_EQ(state.ufloLabel().toStdString(), c.position);
}

// The steepness is rise over run between the handles, the position a third of the knee's x. For
// the fourth case that is 10 / 22 = 0.4545, shown as 0.45, and 37 / 3 = 12.333, shown as 12.33.
// Whole values keep one zero, as in 1.0.
INSTANTIATE_TEST_SUITE_P(Table, Labels,
                         ::testing::Values(LabelCase{{270, 270}, {150, 210}, "  0.5", "90.0%"},
                                           LabelCase{{300, 270}, {150, 120}, "  1.0", "100.0%"},
                                           LabelCase{{180, 270}, {30, 220}, "  0.33", "60.0%"},
                                           LabelCase{{37, 270}, {15, 260}, "  0.45", "12.33%"},
                                           LabelCase{{100, 270}, {50, 270}, "  0.0", "33.33%"}));

// The real item in an offscreen window, driven by the mouse and by a finger.
class PointsChartItem : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QQuickWindow>();
        window->resize(300, 300);
        chart = new PointsChart(window->contentItem());
        chart->setSize({300, 300});
        chart->setPoints({90, 90}, {50, 50}); // on screen: knee (270, 30), slope point (150, 150)
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Presses at from, moves through each of path, releases at the last.
    void mouseDrag(QPoint from, const QList<QPoint> &path) {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        for (const QPoint &p : path) QTest::mouseMove(window.get(), p);
        // With an empty path this is a plain click at from; last() must not be called on an empty
        // list.
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, path.isEmpty() ? from : path.last());
    }
    // The signals carry x and y as two separate arguments in percent. The index isn't checked
    // here, so tests assert the spy's size first.
    static QPointF reported(const QSignalSpy &spy, qsizetype i) { return {spy[i][0].toDouble(), spy[i][1].toDouble()}; }

    std::unique_ptr<QQuickWindow> window;
    PointsChart *chart = nullptr; // owned by the window's content item
};

TEST_F(PointsChartItem, DraggingTheKneeReportsItInPercentAndStopsAtTheSlopePoint) {
    QSignalSpy knee(chart, &PointsChart::ufloDragged);
    QSignalSpy slope(chart, &PointsChart::slopeDragged);
    // Vertical movement is ignored; a step onto the slope point is refused.
    mouseDrag({268, 35}, {{258, 35}, {240, 5}, {140, 35}, {159, 35}});
    ASSERT_EQ(knee.size(), 3);
    expectPoint(reported(knee, 0), {260.0 * 100 / 300, 90});
    expectPoint(reported(knee, 1), {242.0 * 100 / 300, 90});
    // The move to 140 would put the knee at 242 - 100 = 142, left of the slope point, and reports
    // nothing. The next step is still measured from 140, not from the press: 159 - 140 = 19 and
    // 242 + 19 = 261.
    expectPoint(reported(knee, 2), {261.0 * 100 / 300, 90});
    expectPoint(chart->uflo(), {261.0 * 100 / 300, 90});
    EXPECT_EQ(slope.size(), 0);
}

TEST_F(PointsChartItem, DraggingTheSlopePointReportsEachMoveAndAPressElsewhereGrabsNothing) {
    QSignalSpy knee(chart, &PointsChart::ufloDragged);
    QSignalSpy slope(chart, &PointsChart::slopeDragged);
    mouseDrag({150, 150}, {{165, 120}});
    // The sideways part first, then the whole move.
    ASSERT_EQ(slope.size(), 2);
    // The move is 15 right and 30 up. In units that is (165, 180), or 55 % and 60 %; the first
    // report still has the old height.
    expectPoint(reported(slope, 0), {55, 50});
    expectPoint(reported(slope, 1), {55, 60});
    expectPoint(chart->slope(), {55, 60});

    // On screen (60, 250) is (60, 50) in units, outside both touch areas. The spies go on counting
    // from the first drag, so the slope count has to stay at 2.
    mouseDrag({60, 250}, {{100, 200}});
    EXPECT_EQ(slope.size(), 2);
    EXPECT_EQ(knee.size(), 0);
    expectPoint(chart->slope(), {55, 60});
}

TEST_F(PointsChartItem, AFingerDragsAsTheMouseDoes) {
    QPointingDevice *finger = QTest::createTouchDevice();
    QSignalSpy knee(chart, &PointsChart::ufloDragged);
    // Each temporary sequence sends its event when it is destroyed at the end of the statement, so
    // these are three separate events with the same touch id.
    QTest::touchEvent(window.get(), finger).press(0, {270, 30});
    QTest::touchEvent(window.get(), finger).move(0, {285, 30});
    QTest::touchEvent(window.get(), finger).release(0, {285, 30});
    ASSERT_EQ(knee.size(), 1);
    expectPoint(reported(knee, 0), {95, 90});
}

// Samples of the picture: where the handles and the curve are drawn.
TEST_F(PointsChartItem, DrawsTheRingsAndTheCurveWhereTheStateHasThem) {
    // The slope is 1.5 here, steep enough for the curve to start on the bottom edge.
    chart->setPoints({90, 90}, {50, 30}); // on screen: knee (270, 30), slope point (150, 210); the curve starts at (90, 300)
    QImage image(300, 300, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the checks for white need a known background.
    image.fill(Qt::white);
    QPainter painter(&image);
    chart->paint(&painter);
    painter.end();
    // Lines are antialiased: something dark in the pixel's neighbourhood.
    auto dark = [&](int x, int y) {
        // Takes the darkest of nine pixels, so the sampled point must lie at least one pixel
        // inside the image.
        int darkest = 0xFF;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) darkest = std::min(darkest, qGray(image.pixel(x + dx, y + dy)));
        return darkest < 0x80;
    };
    // Looks at one pixel only, because a neighbourhood could reach the dark parts on either side
    // of the narrow band.
    auto white = [&](int x, int y) { return qGray(image.pixel(x, y)) >= 0xF0; };
    for (const QPoint &centre : {QPoint(270, 30), QPoint(150, 210)}) {
        EXPECT_TRUE(dark(centre.x(), centre.y())) << "ring centre";
        EXPECT_TRUE(white(centre.x() + 4, centre.y() + 2)) << "ring's white band";
        EXPECT_TRUE(dark(centre.x(), centre.y() + 6)) << "ring's outer edge";
    }
    EXPECT_TRUE(dark(292, 30)) << "flat part right of the knee";
    // At x = 120 the curve has risen (120 - 90) * 1.5 = 45 units, which is 300 - 45 = 255 on
    // screen.
    EXPECT_TRUE(dark(120, 255)) << "sloped part between the start and the slope point";
    EXPECT_FALSE(dark(105, 200)) << "nothing dark off the curve";
}

} // namespace
