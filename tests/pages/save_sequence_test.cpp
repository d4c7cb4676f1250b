#include "pages/save_sequence.h"

#include "utils/clock.h"

#include "support/await.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

using Shown = std::pair<SaveButtonState, bool>;
using StepResult = Expected<Unit, QString>;

class SaveSequence : public ::testing::Test {
protected:
    // A step that records its run and gives result.
    SaveStep step(int id, StepResult result = Unit{}) {
        return [this, id, result]() -> QCoro::Task<StepResult> {
            ran << id;
            co_return result;
        };
    }
    void run(QList<SaveStep> steps, std::chrono::milliseconds pause = 2s) {
        runSaveSequence(owner.get(), clock, std::move(steps), [this](SaveButtonState s, bool saved) { shown << Shown{s, saved}; }, pause);
    }

    VirtualClock clock;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    QList<int> ran;
    QList<Shown> shown;
};

TEST_F(SaveSequence, StepsRunInOrderThenDoneForThePauseThenReadyAndSaved) {
    struct Case {
        std::chrono::milliseconds pause;
    };
    for (const Case c : {Case{2s}, Case{4s}}) {
        ran.clear();
        shown.clear();
        run({step(1), step(2), step(3)}, c.pause);
        EXPECT_EQ(ran, (QList<int>{1, 2, 3}));
        EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}, {SaveButtonState::DONE, false}}));
        clock.advance(c.pause - 1ms);
        EXPECT_EQ(shown.size(), 2) << "DONE stays for the whole pause";
        clock.advance(1ms);
        EXPECT_EQ(shown.last(), (Shown{SaveButtonState::READY, true}));
    }
}

TEST_F(SaveSequence, TheFirstFailureEndsTheChainShowsErrorThenReadyUnsaved) {
    run({step(1), step(2, StepResult(std::unexpect, QStringLiteral("Write failed"))), step(3)});
    EXPECT_EQ(ran, (QList<int>{1, 2}));
    EXPECT_EQ(shown.last(), (Shown{SaveButtonState::ERROR, false}));
    clock.advance(2s);
    EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}, {SaveButtonState::ERROR, false}, {SaveButtonState::READY, false}}));
}

// Closing the view discards what it shows, not the board writes under way.
TEST_F(SaveSequence, AClosedViewKeepsItsWritesGoingButShowsNothingMore) {
    bool released = false;
    QList<std::coroutine_handle<>> held;
    struct Gate {
        QList<std::coroutine_handle<>> *held;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { held->append(h); }
        void await_resume() const noexcept {}
    };
    SaveStep slow = [&]() -> QCoro::Task<StepResult> {
        co_await Gate{&held};
        released = true;
        co_return Unit{};
    };
    run({slow, step(2)});
    ASSERT_EQ(held.size(), 1);
    owner.reset();
    held.first().resume();
    EXPECT_TRUE(released);
    EXPECT_EQ(ran, QList<int>{2}) << "the remaining write still runs";
    clock.advance(5s);
    EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}}));
}

TEST_F(SaveSequence, AFailureAfterTheOwnerHasGoneStillReachesTheTechnician) {
    struct Case {
        const char *name;
        StepResult result;
        QStringList reported;
    };
    const Case cases[] = {
        {"refused", StepResult(std::unexpect, QStringLiteral("Illegal data address")), {QStringLiteral("Illegal data address")}},
        {"written", Unit{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner = std::make_unique<QObject>();
        shown.clear();
        QStringList reported;
        // The step waits on the line while its view closes.
        const SaveStep slow = [this, result = c.result]() -> QCoro::Task<StepResult> {
            co_await clock.sleep(100ms);
            co_return result;
        };
        runSaveSequence(owner.get(), clock, {slow}, [this](SaveButtonState s, bool saved) { shown << Shown{s, saved}; }, 2s,
                        [&reported](const QString &error) { reported << error; });
        owner.reset();
        clock.advance(100ms);
        settle();
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}})) << "nothing shown on a view that has gone";
    }
}

} // namespace
