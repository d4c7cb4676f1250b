#include "pages/home/chart/chart_plot.h"

#include "model/chart_math.h"
#include "pages/archive/archive_detail_page_view_model.h"
#include "pages/home/chart/home_page_session_view_model.h"
#include "repository/file_repository.h"
#include "repository/session_repository.h"
#include "support/recording_fixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <random>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class DashboardChartPlot : public RecordingFixture {
protected:
    // A 400 × 300 chart following model.
    static std::unique_ptr<ChartPlot> chartOf(IChartControlsViewModel &model) {
        auto chart = std::make_unique<ChartPlot>();
        chart->setSize(QSizeF(400, 300));
        chart->setViewModel(&model);
        return chart;
    }
    static QImage painted(ChartPlot &chart) {
        QImage image(400, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        chart.paint(&painter);
        painter.end();
        return image;
    }
    static int paintedPoints(ChartPlot &chart) {
        painted(chart);
        return chart.pointCount();
    }
    // What a chart made just now from the same view model draws.
    static int freshPoints(IChartControlsViewModel &model) { return paintedPoints(*chartOf(model)); }

    // Writes stored where the archive keeps sessions and opens it as the archive's page does.
    void openStored(const Session &stored, ArchiveDetailPageViewModel &model) {
        QDir().mkpath(FileRepository::localPath());
        const QString path = SessionRepository::sessionPath(stored);
        ASSERT_TRUE(FileRepository::writeAtomically(path, stored.toJson()).is_ok());
        model.setPath(path);
        ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
        ASSERT_TRUE(model.loadError().isEmpty()) << model.loadError().toStdString();
    }
};

// The recorder may add a list to the session between two redraws (a register
// read for the first time); the session's lists then move in memory.
TEST_F(DashboardChartPlot, PaintsTheSessionsListsAfterTheSessionGainedNewOnes) {
    HomePageSessionViewModel model(*registry, nullptr);
    const auto chart = chartOf(model);
    const int volt = config->voltageAverageRegisterAddress();
    bool voltAnswers = false;
    source->failRead = [&](int address, int) {
        return address == volt && !voltAnswers ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt;
    };
    connectBoard();
    clock->advance(1000ms);
    const auto session = registry->get<SessionProvider>().session();
    ASSERT_EQ(session->samples().size(), 2) << "frequency and excitation only";
    const int drawnBefore = paintedPoints(*chart);
    EXPECT_GT(drawnBefore, 3);
    EXPECT_EQ(drawnBefore, freshPoints(model));

    voltAnswers = true;
    clock->advance(250ms); // the voltage list is added, then the chart is told
    for (int i = 0; i < 64; ++i) session->appendSample(1000 + 2 * i, Sample{1, clock->nowMs()}); // and more lists, untold
    ASSERT_EQ(session->samplesAt(volt)->size(), 1);
    const int drawnAfter = paintedPoints(*chart);
    EXPECT_EQ(drawnAfter, freshPoints(model));
}

TEST_F(DashboardChartPlot, ShowsOnePlaceholderPointPerLineOnceTheSessionEnded) {
    HomePageSessionViewModel model(*registry, nullptr);
    const auto chart = chartOf(model);
    connectBoard();
    clock->advance(1000ms);
    EXPECT_GT(paintedPoints(*chart), 3);
    awaitFor(manager->disconnect());
    model.refreshView();
    EXPECT_EQ(paintedPoints(*chart), 3);
}

// A stored session lacking lists: the page opens without a line it cannot
// draw, and the time axis spans the session, not the years since it was recorded.
TEST_F(DashboardChartPlot, AStoredSessionSpansItsOwnTimeWhateverListsItLacks) {
    const qint64 start = clock->nowMs() - 86'400'000; // recorded yesterday
    Session stored = Session::withSamples(start, QStringLiteral("Orvato-9"), 10, {});
    for (int i = 0; i < 40; ++i) stored.appendSample(config->frequencyMeasuredRegisterAddress(), Sample{50.0, start + i * 250});

    ArchiveDetailPageViewModel model(*registry, nullptr);
    ASSERT_NO_FATAL_FAILURE(openStored(stored, model));
    EXPECT_FALSE(model.voltActive()) << "no voltage was stored";
    model.toggleHertz();
    EXPECT_TRUE(model.hertzActive());

    const auto chart = chartOf(model);
    EXPECT_EQ(chart->xRange(), std::make_pair(0.0, 9.0)) << "the last frequency sample is 9.75 s in";
    EXPECT_GT(paintedPoints(*chart), 10) << "the frequency line is drawn across the chart";
}

// A stored session's cards write its last readings as the dashboard's do,
// two decimals, never rounded up.
TEST_F(DashboardChartPlot, AStoredSessionsCardsShowItsReadingsAsTheDashboardDoes) {
    const qint64 start = clock->nowMs() - 60'000;
    Session stored = Session::withSamples(start, QStringLiteral("Orvato-9"), 1, {});
    stored.appendSample(config->voltageAverageRegisterAddress(), Sample{231.2, start});
    stored.appendSample(config->frequencyMeasuredRegisterAddress(), Sample{49.96, start});
    stored.appendSample(config->excitationRegisterAddress(), Sample{12.0, start});
    ArchiveDetailPageViewModel model(*registry, nullptr);
    ASSERT_NO_FATAL_FAILURE(openStored(stored, model));
    ChartControlsModel tiles;
    tiles.setProperty("isArchive", true);
    tiles.setViewModel(&model);
    EXPECT_EQ(tiles.values(), (QStringList{"231.20", "49.96", "12.00"}));
}

// The same stored frequency readings with and without a stretch of nothing
// between them, as few readings (a line through points) and as many (drawn
// column by column): nothing of the line or its area may lie over the gap.
TEST_F(DashboardChartPlot, AGapInTheReadingsLeavesTheChartEmptyAcrossIt) {
    const int hz = config->frequencyMeasuredRegisterAddress();
    struct Case {
        const char *name;
        qint64 stretchMs; // readings before, nothing, readings after: a third each
        bool gap;
    };
    const Case cases[] = {
        {"few readings, a gap", 10'000, true},
        {"few readings, none missing", 10'000, false},
        {"many readings, a gap", 1'800'000, true},
        {"many readings, none missing", 1'800'000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 start = clock->nowMs() - 3 * c.stretchMs;
        Session stored = Session::withSamples(start, QStringLiteral("Orvato-9"), 3 * c.stretchMs / 1000, {});
        for (qint64 t = 0; t < 3 * c.stretchMs; t += 250)
            if (!c.gap || t < c.stretchMs || t >= 2 * c.stretchMs) stored.appendSample(hz, Sample{50.0 + double(t % 7000) / 1000.0, start + t});
        ArchiveDetailPageViewModel model(*registry, nullptr);
        ASSERT_NO_FATAL_FAILURE(openStored(stored, model));
        if (!model.hertzActive()) model.toggleHertz();

        const auto chart = chartOf(model);
        const QImage image = painted(*chart);
        // The plot spans x 56 to 384 and y 12 to 272; the line and its area are coloured, the rest white or grey.
        const auto [x0, x1] = chart->xRange();
        auto colouredIn = [&](double seconds) {
            const int px = int(56 + (seconds - x0) / (x1 - x0) * 328);
            int coloured = 0;
            for (int y = 14; y < 270; ++y) {
                const QColor pixel = image.pixelColor(px, y);
                coloured += std::max({pixel.red(), pixel.green(), pixel.blue()}) - std::min({pixel.red(), pixel.green(), pixel.blue()}) > 30;
            }
            return coloured;
        };
        const double third = double(c.stretchMs) / 1000;
        EXPECT_GT(colouredIn(third / 2), 0) << "the readings before";
        EXPECT_GT(colouredIn(2.5 * third), 0) << "the readings after";
        EXPECT_EQ(colouredIn(1.5 * third) > 0, !c.gap) << "the middle";
        QFile::remove(SessionRepository::sessionPath(stored));
    }
}

// A long session's chart has a step in nearly every column: its area, cut
// into bands, must cover exactly the pixels the polygon of its steps covers,
// each band's rows whole runs of the area (a span per run, however jagged).
TEST(StepAreaRects, CoverThePolygonOfTheStepsARunPerBandRow) {
    constexpr int left = 3, bottom = 40;
    std::vector<int> walk;
    std::mt19937 random(11);
    for (int top = 20; walk.size() < 200;) walk.push_back(top = std::clamp(top + int(random() % 13) - 6, 0, bottom));
    struct Case {
        const char *name;
        std::vector<int> tops;
    };
    const Case cases[] = {
        {"one column", {12}},
        {"level", {10, 10, 10, 10}},
        {"rising", {30, 25, 20, 15, 10}},
        {"falling", {10, 15, 20, 25, 30}},
        {"a peak", {30, 5, 30}},
        {"a valley", {5, 30, 5}},
        {"down to the bottom between two", {10, bottom, 10}},
        {"a step back to a lower level", {20, 10, 15, 10, 20}},
        {"below the bottom", {10, bottom + 2, 10}},
        {"a walk, a step in every column", walk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int width = left + int(c.tops.size()) + 2;
        QImage byPolygon(width, bottom + 4, QImage::Format_RGB32), byRects = byPolygon;
        byPolygon.fill(Qt::white);
        byRects.fill(Qt::white);
        // The steps as one polygon, closed along the bottom.
        QPolygonF steps;
        for (size_t i = 0; i < c.tops.size(); ++i) {
            steps.append(QPointF(left + int(i), c.tops[i]));
            steps.append(QPointF(left + int(i) + 1, c.tops[i]));
        }
        steps.append(QPointF(steps.last().x(), bottom));
        steps.append(QPointF(steps.first().x(), bottom));
        const QList<QRect> rects = stepAreaRects(left, c.tops, bottom);
        for (auto [image, byBands] : {std::pair{&byPolygon, false}, std::pair{&byRects, true}}) {
            QPainter painter(image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            if (byBands) painter.drawRects(rects);
            else painter.drawPolygon(steps);
        }
        EXPECT_EQ(byRects, byPolygon) << "the same pixels";

        int runs = 0, pixels = 0;
        for (int y = 0; y < byRects.height(); ++y)
            for (int x = 0; x < width; ++x) {
                const bool filled = byRects.pixelColor(x, y) == Qt::black;
                pixels += filled;
                runs += filled && (x == 0 || byRects.pixelColor(x - 1, y) != Qt::black);
            }
        int bandRows = 0, bandPixels = 0;
        for (const QRect &r : rects) bandRows += r.height(), bandPixels += r.width() * r.height();
        EXPECT_EQ(bandPixels, pixels) << "no pixel twice";
        EXPECT_EQ(bandRows, runs) << "no run in pieces";
    }
}

} // namespace
