/*
 * Checks the helpers behind a chart: time labels and positions, thinning a long list of readings
 * to a few points per column, finding the lowest and highest reading, and choosing ticks and axis
 * limits. The readings come from a formula or a seeded random generator, with no clock or hardware
 * involved. The index tests share one path: build a list, feed all or part of it to a MinMaxIndex,
 * ask for the same result with and without the index, and require both to agree. The plain scan
 * thus serves as the reference, and is itself checked against standard algorithms, known extremes
 * and hand-placed gaps.
 */
#include "model/chart_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <tuple>

using namespace orvato;

namespace {

// Hours appear only from 3600 s on and are not wrapped into days, so 90000 s reads 25:00:00. NaN
// and infinity have no minutes to show and give a bare 0.
TEST(FormatSeconds, MinutesAndSecondsThenHoursFromOneHour) {
    const std::pair<double, const char *> cases[] = {
        {0, "00:00"},      {75, "01:15"},        {125, "02:05"},          {3599, "59:59"},    {3600, "01:00:00"},
        {3725, "01:02:05"}, {90000, "25:00:00"}, {59.5, "00:60"},         {12.4, "00:12"},    {NAN, "0"},
        {INFINITY, "0"},
    };
    for (const auto &[seconds, text] : cases) EXPECT_EQ(formatSeconds(seconds).toStdString(), text) << seconds;
}

TEST(ChartX, IsWholeSecondsFromTheStartSecond) {
    // Second 1000 to second 1125: the 900 ms in both times drop out before the subtraction.
    EXPECT_EQ(chartX(1'000'900, 1'000'900 + 125'000), 125);
    // The times are only 200 ms apart, but they fall in seconds 1000 and 1001, so x is 1.
    EXPECT_EQ(chartX(1'000'900, 1'001'100), 1) << "whole seconds of each time, not of their difference";
    // Time 0 lies 1000 s before the start, and the result is the distance without its sign.
    EXPECT_EQ(chartX(1'000'000, 0), 1000) << "a placeholder at time 0 sits at the distance";
}

// Four readings a second, so four neighbours share one whole-second x. The values stay between 225
// and 241 and follow from i alone, which makes the list the same on each run.
QList<Sample> noisy(int count, qint64 start) {
    QList<Sample> out;
    for (int i = 0; i < count; ++i) out.append(Sample{230 + std::sin(i * 0.7) * 5 + (i % 7), start + 250LL * i});
    return out;
}

// An hour holds 14400 readings. Four points for each of 100 columns, with four to spare, caps the
// view at 404 points.
TEST(Decimate, KeepsEachColumnsFirstLowestHighestAndLast) {
    const qint64 start = 1'700'000'000'000;
    const QList<Sample> samples = noisy(4 * 3600, start); // one hour
    const int columns = 100;
    const QList<QPointF> points = decimate(samples, start, 0, 3600, columns);
    EXPECT_LE(points.size(), 4 * columns + 4);
    double lo = INFINITY, hi = -INFINITY;
    for (const Sample &s : samples) lo = std::min(lo, s.value), hi = std::max(hi, s.value);
    double dlo = INFINITY, dhi = -INFINITY;
    for (const QPointF &p : points) dlo = std::min(dlo, p.y()), dhi = std::max(dhi, p.y());
    // Exact equality is right here: the thinning picks existing readings and never averages them,
    // so a peak one reading wide must come through unchanged.
    EXPECT_EQ(dlo, lo) << "extremes survive";
    EXPECT_EQ(dhi, hi);
    EXPECT_EQ(points.first(), QPointF(0, samples.first().value));
    // The last reading is stamped 3599.75 s after the start, which is x 3599 in whole seconds.
    EXPECT_EQ(points.last(), QPointF(3599, samples.last().value));
    // Neighbouring points may share an x, since several readings fall in one second, so the order
    // is checked as not falling rather than as strictly rising.
    for (qsizetype i = 1; i < points.size(); ++i) EXPECT_LE(points[i - 1].x(), points[i].x()) << "in time order";
}

TEST(Decimate, AZoomedRangeKeepsItsNeighboursAndSkipsTheRest) {
    const qint64 start = 0;
    const QList<Sample> samples = noisy(4 * 100, start); // x 0..99
    // With 1000 columns for ten seconds of readings there is nothing to thin, so the ends of the
    // result show purely how the range is cut.
    const QList<QPointF> points = decimate(samples, start, 40, 50, 1000);
    ASSERT_FALSE(points.isEmpty());
    EXPECT_EQ(points.first().x(), 39) << "one sample before the range so the line reaches the edge";
    EXPECT_EQ(points.last().x(), 51);
    // No readings and a range of no width both give an empty list instead of failing.
    EXPECT_TRUE(decimate({}, 0, 0, 10, 10).isEmpty());
    EXPECT_TRUE(decimate(samples, 0, 10, 10, 10).isEmpty()) << "an empty range";
}

TEST(Decimate, AnIndexOfTheGrowingListGivesTheSameViewAsAFullScan) {
    const qint64 start = 1'700'000'000'000;
    QList<Sample> samples = noisy(4 * 3600 * 3, start);
    MinMaxIndex index;
    index.update(samples);
    // The three views differ in how much a column holds: 9 s or 36 readings, about 2.7 s or 11
    // readings, and about a quarter of a second or one reading. Both long runs and single readings
    // of the index come into play.
    for (const auto &[x0, x1, columns] : {std::tuple{0.0, 10800.0, 1200}, std::tuple{100.0, 2000.0, 700}, std::tuple{5.0, 300.0, 1200}})
        EXPECT_EQ(decimate(samples, start, x0, x1, columns, &index), decimate(samples, start, x0, x1, columns)) << x0 << ".." << x1;

    // Readings appended after the index was made are read one by one until indexed.
    for (int i = 0; i < 1001; ++i) samples.append(Sample{300.0 + i, start + 250LL * (samples.size())});
    // The index still covers 43200 of the 44201 readings. The new values start at 300, above
    // anything noisy() gives, so a view that stopped at the indexed part would miss the highest
    // ones.
    EXPECT_EQ(decimate(samples, start, 0, 11100, 1200, &index), decimate(samples, start, 0, 11100, 1200));
    index.update(samples);
    // Shifting right and then left rounds the count down to whole shortest runs. With runs of 8
    // readings, as the cases further down assume, 44201 gives 44200 and the last reading stays
    // outside the index.
    EXPECT_EQ(index.indexed, samples.size() >> MinMaxIndex::kShortestRunShift << MinMaxIndex::kShortestRunShift);
    EXPECT_EQ(decimate(samples, start, 0, 11100, 1200, &index), decimate(samples, start, 0, 11100, 1200));

    // Another list altogether is indexed afresh.
    const QList<Sample> other = noisy(5000, start + 7);
    // The same index object is reused for a shorter list with other times. Nothing kept from the
    // 44201 readings before may show up in the results for these 5000.
    index.update(other);
    EXPECT_EQ(index.indexed, 5000 >> MinMaxIndex::kShortestRunShift << MinMaxIndex::kShortestRunShift);
    EXPECT_EQ(decimate(other, start, 0, 1250, 400, &index), decimate(other, start, 0, 1250, 400));
}

// Readings as a flaky board gives them: `distinct` values only (ties where the
// first one found counts), some unreadable (NaN) one in `nanEvery`, one every
// `stepMs` but `gapEvery` of them after a link drop of 3 s.
QList<Sample> readings(int count, unsigned seed, int distinct, int nanEvery = 0, qint64 stepMs = 1000, int gapEvery = 0) {
    // A fixed seed repeats the same list on each run. The distribution may map the numbers
    // differently in another standard library, so the tests compare two results over one list
    // rather than expect literal values.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, distinct - 1);
    QList<Sample> out;
    qint64 t = 0;
    for (int i = 0; i < count; ++i) {
        // With nanEvery at 0 the test stops before random() is called, so no number is drawn and
        // the rest of the sequence is not shifted.
        const bool unreadable = nanEvery > 0 && random() % unsigned(nanEvery) == 0;
        // Steps of a half are exact in binary, so equal readings really are equal. With distinct
        // at 2 the list holds only 200 and 200.5.
        out.append(Sample{unreadable ? qQNaN() : 200.0 + value(random) * 0.5, t});
        // The time moves on after the reading is stored: the first one is always at 0, and a gap
        // lies between this reading and the next. Its 3 s are longer than the 2 s that still count
        // as an unbroken line.
        t += gapEvery > 0 && random() % unsigned(gapEvery) == 0 ? 3000 : stepMs;
    }
    return out;
}

// An index made as the dashboard makes it: updated after every `step` readings
// (0: once, over the first `covered`).
MinMaxIndex indexOf(const QList<Sample> &samples, qsizetype covered, int step) {
    MinMaxIndex index;
    if (step == 0) index.update(samples.mid(0, covered));
    // The bound lets one last, clamped update through when step does not divide covered. For 129
    // readings in steps of 5, n runs to 130 and the final update gets 129.
    for (qsizetype n = step; step > 0 && n < covered + step; n += step) index.update(samples.mid(0, std::min(n, covered)));
    return index;
}

// Every stretch of a list, summed up with an index and read sample by sample:
// the same positions, and (without NaN) the first lowest and first highest.
TEST(LowestAndHighest, TheIndexFindsWhatAReadingInOrderFinds) {
    const struct {
        const char *what;
        int count;
        int distinct, nanEvery;
        int uncovered; // the newest readings the index has not seen yet
        int step;
    } cases[] = {
        {"a single reading", 1, 5, 0, 0, 0},
        {"fewer than the shortest run", 7, 5, 0, 0, 0},
        {"one shortest run", 8, 5, 0, 0, 0},
        {"one run and one", 9, 5, 0, 0, 0},
        {"just under 64", 63, 4, 0, 0, 0},
        {"64", 64, 4, 0, 0, 0},
        {"just over 64", 65, 4, 0, 0, 0},
        {"just under 128, many ties", 127, 2, 0, 0, 0},
        {"128, all alike", 128, 1, 0, 0, 0},
        {"just over 128", 129, 50, 0, 0, 0},
        {"some unreadable", 129, 6, 5, 0, 0},
        {"mostly unreadable", 100, 6, 2, 0, 0},
        {"the newest not indexed yet", 120, 8, 0, 11, 0},
        {"grown one reading at a time", 130, 8, 7, 3, 1},
        {"grown five at a time", 129, 8, 0, 0, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<Sample> samples = readings(c.count, unsigned(c.count), c.distinct, c.nanEvery);
        const MinMaxIndex index = indexOf(samples, c.count - c.uncovered, c.step);
        // Leaving out the newest 11 of 120 readings gives 109, of which 104 are indexed. Lists
        // shorter than one run give 0, and the search then rests on the list alone.
        EXPECT_EQ(index.indexed, (c.count - c.uncovered) >> MinMaxIndex::kShortestRunShift << MinMaxIndex::kShortestRunShift);
        // Tries all pairs of start and end, with the end exclusive. That is 8515 stretches for 130
        // readings, which is why the lists here are kept short.
        for (qsizetype from = 0; from < c.count; ++from) {
            for (qsizetype to = from + 1; to <= c.count; ++to) {
                const auto plain = lowestAndHighest(samples, from, to);
                ASSERT_EQ(lowestAndHighest(samples, from, to, &index), plain) << from << ".." << to;
                // NaN compares false with everything, which breaks the ordering the standard
                // algorithms require. With NaN in the list only the agreement of the two searches
                // is checked.
                if (c.nanEvery > 0) continue;
                // Both find the first of equals.
                const auto byValue = [](const Sample &a, const Sample &b) { return a.value < b.value; };
                // Subtracting samples.begin() gives a position in the whole list, not one counted
                // from the start of the stretch.
                EXPECT_EQ(plain.first, std::min_element(samples.begin() + from, samples.begin() + to, byValue) - samples.begin());
                EXPECT_EQ(plain.second, std::max_element(samples.begin() + from, samples.begin() + to, byValue) - samples.begin());
            }
        }
    }
}

// A point as text, so NaN values and breaks compare.
std::vector<std::string> pictureOf(const QList<QPointF> &points) {
    std::vector<std::string> out;
    // Room enough: a double in this format takes at most 24 characters, so two with a space and
    // the closing zero need 50.
    char text[64];
    for (const QPointF &p : points) {
        // Seventeen significant digits tell any two different doubles apart, so equal text means
        // equal points and not merely close ones.
        std::snprintf(text, sizeof text, "%.17g %.17g", p.x(), p.y());
        out.emplace_back(text);
    }
    return out;
}

// The chart's view with an index is the plain decimation's, point for point,
// whatever the readings, the window and the width.
TEST(Decimate, WithAnIndexDrawsWhatThePlainDecimationDraws) {
    // Where readings come once a second without gaps, x equals the position in the list. A window
    // from 8 * 37 + 3 = 299 therefore starts three readings into a run, and the one from 721 to
    // 726 never touches a run's edge.
    const struct {
        const char *what;
        QList<Sample> samples;
        double x0, x1;
        int columns;
        int uncovered;
        int step;
    } cases[] = {
        {"random readings, the whole hour", readings(3600, 1, 1000), 0, 3599, 1200, 0, 0},
        {"many ties, few columns of over a thousand", readings(4000, 2, 3), 0, 3999, 3, 0, 0},
        {"a window that starts and ends mid-run", readings(5000, 3, 1000), 8 * 37 + 3, 8 * 400 + 5, 700, 0, 0},
        {"a window inside one run", readings(5000, 4, 1000), 8 * 90 + 1, 8 * 90 + 6, 100, 0, 0},
        {"gaps in the readings", readings(6000, 5, 1000, 0, 250, 200), 0, 2000, 900, 0, 0},
        {"gaps, zoomed", readings(6000, 6, 1000, 0, 250, 50), 317, 1211, 300, 0, 0},
        {"unreadable values", readings(3000, 7, 100, 9), 0, 2999, 400, 0, 0},
        {"a single reading", readings(1, 8, 10), 0, 10, 100, 0, 0},
        {"255 readings", readings(255, 9, 1000), 0, 254, 50, 0, 0},
        {"256 readings", readings(256, 10, 1000), 0, 255, 50, 0, 0},
        {"257 readings", readings(257, 11, 1000), 0, 256, 50, 0, 0},
        {"4095 readings", readings(4095, 12, 1000), 0, 4094, 1000, 0, 0},
        {"4096 readings", readings(4096, 13, 1000), 0, 4095, 7, 0, 0},
        {"4097 readings", readings(4097, 14, 1000), 0, 4096, 333, 0, 0},
        {"four a second, more readings than columns", readings(40000, 15, 1000, 0, 250), 0, 9999, 1234, 0, 0},
        {"the newest not indexed yet", readings(3000, 16, 1000, 0, 250, 100), 0, 750, 600, 300, 0},
        {"grown as read, a few at a time", readings(3000, 17, 50, 50, 250, 100), 0, 750, 640, 5, 4},
        {"more columns than readings", readings(300, 18, 1000), 0, 299, 1280, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const MinMaxIndex index = indexOf(c.samples, c.samples.size() - c.uncovered, c.step);
        const QList<QPointF> plain = decimate(c.samples, 0, c.x0, c.x1, c.columns);
        // Two empty views would agree as well, so the comparison below only means something once
        // the plain view is known to hold points.
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_EQ(pictureOf(decimate(c.samples, 0, c.x0, c.x1, c.columns, &index)), pictureOf(plain));
    }
}

// x of each point, -1 for a break (a break's NaN compares unequal to itself).
std::vector<double> xsOf(const QList<QPointF> &points) {
    std::vector<double> xs;
    // A real x is a distance and cannot be negative, so -1 is free to stand for a break.
    for (const QPointF &p : points) xs.push_back(isChartBreak(p) ? -1 : p.x());
    return xs;
}

// Readings every 250 ms from 0 to 100 s, none until 160 s (a link that was
// down), then on to 260 s. A gap of exactly 2 s is none: 2 s between two
// readings still happens on a link that stays up.
TEST(Decimate, AGapInTheReadingsIsOneBreakInTheLineWhateverTheView) {
    const qint64 start = 1'700'000'000'000;
    // These 400 readings end at 99.75 s, which is x 99. The next 400 run from x 160 to 259.
    QList<Sample> samples = noisy(400, start);
    for (int i = 0; i < 400; ++i) samples.append(Sample{240.0 + i % 5, start + 160'000 + 250LL * i});
    QList<Sample> steadyTwoSeconds;
    for (int i = 0; i < 100; ++i) steadyTwoSeconds.append(Sample{230.0 + i % 3, start + 2000LL * i});
    struct Case {
        const char *view;
        const QList<Sample> *samples;
        double x0, x1;
        int columns;
        int breaks;
    };
    // With 3 columns a slice is about 86 s wide, so the second one holds both sides of the gap and
    // must still show the break. In the view from 110 to 150 there are no readings, and only the
    // neighbours just outside it can be drawn.
    const Case cases[] = {
        {"whole session", &samples, 0, 259, 300, 1},
        {"few columns, the gap inside one slice", &samples, 0, 259, 3, 1},
        {"zoomed across the gap", &samples, 90, 170, 1000, 1},
        {"zoomed into the gap: its two neighbours", &samples, 110, 150, 100, 1},
        {"zoomed before the gap", &samples, 0, 50, 100, 0},
        {"zoomed after the gap", &samples, 170, 259, 100, 0},
        {"readings 2 s apart", &steadyTwoSeconds, 0, 198, 50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        const QList<QPointF> points = decimate(*c.samples, start, c.x0, c.x1, c.columns);
        const auto brk = std::find_if(points.cbegin(), points.cend(), isChartBreak);
        EXPECT_EQ(std::count_if(points.cbegin(), points.cend(), isChartBreak), c.breaks);
        if (c.breaks == 1) {
            // A break must stand between two points. Checking this first also keeps brk[-1] and
            // brk[1] inside the list.
            ASSERT_NE(brk, points.cbegin());
            ASSERT_NE(brk + 1, points.cend());
            EXPECT_EQ(brk[-1].x(), 99) << "the last reading before the gap";
            EXPECT_EQ(brk[1].x(), 160) << "the first reading after it";
            for (auto p = points.cbegin(); p != brk; ++p) EXPECT_LE(p->x(), 99);
            for (auto p = brk + 1; p != points.cend(); ++p) EXPECT_GE(p->x(), 160);
        }
        // The index finds the same breaks, whether it covers the gap or the gap is in its unindexed tail.
        MinMaxIndex whole, early;
        // One index covers both sides of the gap. The other has seen 300 of the first 400
        // readings, so the gap lies wholly in the part it does not know.
        whole.update(*c.samples);
        early.update(c.samples->mid(0, 300));
        EXPECT_EQ(xsOf(decimate(*c.samples, start, c.x0, c.x1, c.columns, &whole)), xsOf(points));
        EXPECT_EQ(xsOf(decimate(*c.samples, start, c.x0, c.x1, c.columns, &early)), xsOf(points));
    }
}

TEST(Ticks, AreRoundAndCoverTheRange) {
    const QList<double> ticks = niceTicks(41.3, 238.9, 5);
    ASSERT_FALSE(ticks.isEmpty());
    // The ticks are multiples of 50 inside the range: 0 and 250 would fall outside it and are left
    // out.
    EXPECT_EQ(ticks, (QList<double>{50, 100, 150, 200}));
    EXPECT_EQ(timeTickStep(10, 5), 2);
    // A day in 10 parts would be 8640 s each; the step goes up to 10800 s, a round three hours.
    EXPECT_EQ(timeTickStep(86400, 10), 10800);
}

// The dashboard's chart and the report's share it: room above and below the
// values drawn (5 %, half a unit at least), reaching out to the round ticks.
TEST(ValueAxis, LeavesRoomAroundTheValuesAndReachesItsTicks) {
    // The first case spans 197.6, and 5 % of that is 9.88, hence 31.42 to 248.78. A flat line has
    // no span, so half a unit is added on each side. Infinity and minus infinity are what a search
    // over no values is left with, and that is treated like a range from 0 to 1.
    const struct {
        const char *what;
        double lo, hi;
        double y0, y1;
        QList<double> ticks;
    } cases[] = {
        {"volts and hertz", 41.3, 238.9, 31.42, 248.78, {50, 100, 150, 200}},
        {"a flat line", 230, 230, 229.5, 230.5, {229.6, 229.8, 230, 230.2, 230.4}},
        {"from zero", 0, 100, -5, 105, {0, 50, 100}},
        {"nothing drawn", INFINITY, -INFINITY, -0.5, 1.5, {-0.5, 0, 0.5, 1, 1.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ValueAxis axis = valueAxis(c.lo, c.hi, 5);
        EXPECT_NEAR(axis.y0, c.y0, 1e-9);
        EXPECT_NEAR(axis.y1, c.y1, 1e-9);
        // The sizes must match before the loop reads both lists by the same position.
        ASSERT_EQ(axis.ticks.size(), c.ticks.size());
        for (qsizetype i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(axis.ticks[i], c.ticks[i], 1e-9) << i;
    }
}

} // namespace
