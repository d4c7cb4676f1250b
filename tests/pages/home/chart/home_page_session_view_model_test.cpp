/*
 * Builds a HomePageSessionViewModel on the fixture's registry and checks its line toggles, its
 * stateChanged signals and the texts its tiles show. The model is made before connectBoard, so the
 * signals counted include those of the connection itself. After that, clock->advance produces the
 * readings that the chart and tiles follow.
 */
#include "pages/home/chart/home_page_session_view_model.h"

#include "pages/home/chart/chart_plot.h"
#include "support/recording_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class DashboardChart : public RecordingFixture {};

TEST_F(DashboardChart, ALineMaySwitchOffOnlyWhileAnotherIsOn) {
    HomePageSessionViewModel model(*registry, nullptr);
    int emitted = 0;
    QObject::connect(&model, &IChartControlsViewModel::stateChanged, [&] { ++emitted; });
    // All three lines start switched on, so these two calls turn hertz and excitation off and
    // leave volt alone.
    model.toggleHertz();
    model.toggleExcitation();
    EXPECT_EQ(emitted, 2);
    model.toggleVolt(); // the last line on
    EXPECT_TRUE(model.voltActive());
    EXPECT_EQ(emitted, 2) << "a refused toggle emits nothing";
    // With hertz on again, volt is no longer the last line, so the toggle refused before is now
    // accepted.
    model.toggleHertz();
    model.toggleVolt();
    EXPECT_FALSE(model.voltActive());
    EXPECT_TRUE(model.hertzActive());
}

TEST_F(DashboardChart, RedrawsOnEveryPublishedSessionAndCountsTimeFromItsStart) {
    HomePageSessionViewModel model(*registry, nullptr);
    EXPECT_EQ(model.sessionTimeMilliseconds(), clock->nowMs()) << "no session yet";
    int emitted = 0;
    QObject::connect(&model, &IChartControlsViewModel::stateChanged, [&] { ++emitted; });
    connectBoard();
    clock->advance(1000ms);
    EXPECT_GE(emitted, 4);
    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.sessionTimeMilliseconds(), model.session()->timeMillis());
    EXPECT_TRUE(model.viewState().voltSamples.isEmpty()) << "the live state only means redraw";
    model.dispose();
    // Taken after dispose, so a signal sent during dispose itself would not count; the next second
    // must add none.
    const int before = emitted;
    clock->advance(1000ms);
    EXPECT_EQ(emitted, before);
}

TEST_F(DashboardChart, TilesShowTwoDecimalsOfTheLatestReadings) {
    HomePageSessionViewModel model(*registry, nullptr);
    ChartControlsModel tiles;
    EXPECT_EQ(tiles.values(), (QStringList{"0.0", "0.0", "0.0"})) << "before the first state";
    tiles.setViewModel(&model);
    EXPECT_EQ(tiles.values(), (QStringList{"", "", ""})) << "no lists yet";
    connectBoard();
    clock->advance(2000ms); // configuration word 2 read: volts as read
    clock->advance(500ms);
    EXPECT_EQ(tiles.values(), (QStringList{"230.50", "50.00", "12.25"}));
}

} // namespace
