/*
 * Checks a clock whose time moves only when a test advances it, then runs the same sleeping
 * coroutine on the real one. Callbacks and sleeps are queued with a delay from the clock's current
 * time, and advance() runs those that fall due, setting the time to each deadline on the way. The
 * expected values are therefore exact for the virtual clock, while the real clock gets a lower
 * bound.
 */
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

using namespace orvato;
using namespace std::chrono_literals;

namespace {

TEST(VirtualClock, RunsCallbacksInDeadlineOrderAtTheirOwnTime) {
    VirtualClock clock(1000);
    std::vector<std::pair<int, qint64>> fired;
    clock.schedule(300, nullptr, [&] { fired.push_back({3, clock.nowMs()}); });
    clock.schedule(100, nullptr, [&] { fired.push_back({1, clock.nowMs()}); });
    clock.schedule(100, nullptr, [&] { fired.push_back({2, clock.nowMs()}); });

    clock.advance(99ms);
    EXPECT_TRUE(fired.empty());
    // Goes from 1099 to 1249, past the deadline at 1100. Both callbacks must still read 1100, and
    // the two with equal deadlines run in the order they were scheduled.
    clock.advance(150ms);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0], (std::pair<int, qint64>{1, 1100}));
    EXPECT_EQ(fired[1], (std::pair<int, qint64>{2, 1100}));
    EXPECT_EQ(clock.nowMs(), 1249);
    clock.advance(51ms);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[2].second, 1300);
}

TEST(VirtualClock, CallbacksScheduledWhileAdvancingRunWhenDue) {
    VirtualClock clock(0);
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        // The new delay counts from the running callback's deadline, so one advance of 1000 runs
        // ticks at 250, 500, 750 and 1000 and leaves the one for 1250 pending. The lambda refers
        // to tick itself, which must outlive the advance.
        clock.schedule(250, nullptr, tick);
    };
    clock.schedule(250, nullptr, tick);
    clock.advance(1000ms);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(clock.pendingCount(), 1u);
}

TEST(VirtualClock, TellsHowLongUntilTheEarliestCallbackIsDue) {
    VirtualClock clock(0);
    EXPECT_EQ(clock.msUntilNextDue(), std::nullopt) << "nothing scheduled";
    clock.schedule(400, nullptr, [] {});
    clock.schedule(250, nullptr, [] {});
    EXPECT_EQ(clock.msUntilNextDue(), 250);
    clock.advance(100ms);
    EXPECT_EQ(clock.msUntilNextDue(), 150);
    clock.advance(150ms);
    EXPECT_EQ(clock.msUntilNextDue(), 150) << "the one at 250 ran, the one at 400 is next";
    clock.advance(150ms);
    EXPECT_EQ(clock.msUntilNextDue(), std::nullopt);
}

TEST(VirtualClock, SkipsCallbacksWhoseContextIsGone) {
    VirtualClock clock(0);
    int runs = 0;
    auto context = std::make_unique<QObject>();
    clock.schedule(10, context.get(), [&] { ++runs; });
    context.reset();
    clock.advance(20ms);
    EXPECT_EQ(runs, 0);
}

// Both references are used after each suspension, so the clock and the vector must outlive the
// task.
QCoro::Task<int> sleeper(Clock &clock, std::vector<qint64> &wakeups) {
    co_await clock.sleep(250ms);
    wakeups.push_back(clock.nowMs());
    co_await clock.sleep(100ms);
    wakeups.push_back(clock.nowMs());
    co_return 1;
}

TEST(VirtualClock, ResumesSleepingCoroutinesOnlyWhenTimeMoves) {
    VirtualClock clock(0);
    std::vector<qint64> wakeups;
    auto task = sleeper(clock, wakeups);
    EXPECT_TRUE(wakeups.empty());
    clock.advance(249ms);
    EXPECT_TRUE(wakeups.empty());
    clock.advance(1ms);
    EXPECT_EQ(wakeups, (std::vector<qint64>{250}));
    // The second sleep starts at 250, so it ends at 350 although this advance runs on to 750.
    clock.advance(500ms);
    EXPECT_EQ(wakeups, (std::vector<qint64>{250, 350}));
    EXPECT_TRUE(task.isReady());
}

TEST(RealClock, SleepsOnTheEventLoop) {
    RealClock clock;
    std::vector<qint64> wakeups;
    const qint64 start = clock.nowMs();
    EXPECT_EQ(QCoro::waitFor(sleeper(clock, wakeups)), 1);
    ASSERT_EQ(wakeups.size(), 2u);
    // Allows 10 ms less than the 350 requested, and sets no upper bound because a busy machine may
    // wake late.
    EXPECT_GE(wakeups[1] - start, 340);
}

} // namespace
