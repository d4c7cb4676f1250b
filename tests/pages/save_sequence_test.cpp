/*
 * Drives runSaveSequence with steps that record their own runs, and checks which steps ran, which
 * button states were shown and what was reported. step() makes coroutines that append to ran and
 * boards; runFrom() passes them on with a callback that appends to shown. The tests then move the
 * virtual clock by hand to bring the button back to READY. Resetting owner plays the view closing:
 * the callback falls silent while the writes go on. The lists live in the fixture, so a test that
 * loops over cases clears the ones it compares.
 */
#include "pages/save_sequence.h"

#include "pages/error_reports.h"
#include "utils/clock.h"

#include "support/await.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

using Shown = std::pair<SaveButtonState, bool>;
using StepResult = Expected<Unit, QString>;

class SaveSequence : public EngineFixture {
protected:
    // A step that records its run, and the board it was given, and gives result.
    SaveStep step(int id, StepResult result = Unit{}) {
        // The captures live in the lambda object and not in the coroutine's frame, so the SaveStep
        // has to stay alive for as long as its task is unfinished.
        return [this, id, result](BoardSerial to) -> QCoro::Task<StepResult> {
            ran << id;
            boards << to.number;
            co_return result;
        };
    }
    // Asks for the board at the moment of the call, so the serial read from is the connected one
    // and the gate lets the save through.
    void run(QList<SaveStep> steps, std::chrono::milliseconds pause = 2s) { runFrom(board(), std::move(steps), pause); }
    void runFrom(std::optional<BoardSerial> readFrom, QList<SaveStep> steps, std::chrono::milliseconds pause = 2s) {
        // The error handler is left to its default here. What the gate refuses then arrives at
        // ErrorReports, where the last test listens.
        runSaveSequence(owner.get(), *clock, *repository, readFrom, std::move(steps), [this](SaveButtonState s, bool saved) { shown << Shown{s, saved}; }, pause);
    }

    QList<quint32> boards;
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
        boards.clear();
        run({step(1), step(2), step(3)}, c.pause);
        EXPECT_EQ(ran, (QList<int>{1, 2, 3}));
        EXPECT_EQ(boards, QList<quint32>(3, board().number)) << "every step writes to the board read from";
        EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}, {SaveButtonState::DONE, false}}));
        // With a pause of 2 s this stops at 1999 ms, where shown must still hold two entries; the
        // last millisecond brings the third.
        clock->advance(c.pause - 1ms);
        EXPECT_EQ(shown.size(), 2) << "DONE stays for the whole pause";
        clock->advance(1ms);
        EXPECT_EQ(shown.last(), (Shown{SaveButtonState::READY, true}));
    }
}

TEST_F(SaveSequence, TheFirstFailureEndsTheChainShowsErrorThenReadyUnsaved) {
    // Step 2 gives an error, so step 3 must not run. The closing READY carries false, which is how
    // a caller tells this end from a successful one.
    run({step(1), step(2, StepResult(std::unexpect, QStringLiteral("Write failed"))), step(3)});
    EXPECT_EQ(ran, (QList<int>{1, 2}));
    EXPECT_EQ(shown.last(), (Shown{SaveButtonState::ERROR, false}));
    clock->advance(2s);
    EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}, {SaveButtonState::ERROR, false}, {SaveButtonState::READY, false}}));
}

// Closing the view discards what it shows, not the board writes under way.
TEST_F(SaveSequence, AClosedViewKeepsItsWritesGoingButShowsNothingMore) {
    bool released = false;
    QList<std::coroutine_handle<>> held;
    // Suspends the step that awaits it and only stores the handle, so the step goes on at the
    // moment the test calls resume().
    struct Gate {
        QList<std::coroutine_handle<>> *held;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { held->append(h); }
        void await_resume() const noexcept {}
    };
    SaveStep slow = [&](BoardSerial) -> QCoro::Task<StepResult> {
        co_await Gate{&held};
        released = true;
        co_return Unit{};
    };
    run({slow, step(2)});
    ASSERT_EQ(held.size(), 1);
    // The owner goes while step 1 is suspended. resume() then finishes step 1 and runs step 2
    // before it returns, so ran can be checked at once.
    owner.reset();
    held.first().resume();
    EXPECT_TRUE(released);
    EXPECT_EQ(ran, QList<int>{2}) << "the remaining write still runs";
    // Well past the 2 s pause, so a late DONE or READY would have been recorded by now.
    clock->advance(5s);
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
        // The case before has reset the owner, so each one needs a new object.
        owner = std::make_unique<QObject>();
        shown.clear();
        QStringList reported;
        // The step waits on the line while its view closes.
        const SaveStep slow = [this, result = c.result](BoardSerial) -> QCoro::Task<StepResult> {
            // Ends only when the test advances the clock by 100 ms, which it does after the owner
            // has gone.
            co_await clock->sleep(100ms);
            co_return result;
        };
        runSaveSequence(owner.get(), *clock, *repository, board(), {slow}, [this](SaveButtonState s, bool saved) { shown << Shown{s, saved}; }, 2s,
                        [&reported](const QString &error) { reported << error; });
        owner.reset();
        clock->advance(100ms);
        settle();
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(shown, (QList<Shown>{{SaveButtonState::LOADING, false}})) << "nothing shown on a view that has gone";
    }
}

// A save the gate refuses runs no step, shows ERROR, and tells the
// technician why, whether or not the view is still open.
TEST_F(SaveSequence, ASaveTheGateRefusesRunsNoStepAndSaysWhy) {
    const quint32 here = board().number;
    struct Case {
        const char *name;
        std::optional<BoardSerial> readFrom;
        bool linkLost;
        QString reported;
    };
    const Case cases[] = {
        {"never read", std::nullopt, false, QStringLiteral("These values were not read from a board. Nothing was written.")},
        {"another board", BoardSerial{here + 1}, false,
         QStringLiteral("This setting was read from board %1; the board now connected is %2. Nothing was written.").arg(here + 1).arg(here)},
        {"link closed", BoardSerial{here}, true, QStringLiteral("No board is connected. Nothing was written.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The link is not opened again afterwards, so this case has to stay the last.
        if (c.linkLost) awaitFor(repository->disconnect());
        ran.clear();
        shown.clear();
        QStringList reported;
        // The lambda writes to a list local to this round, while ErrorReports lives on; the
        // connection is therefore cut before the round ends.
        const auto listening = QObject::connect(&ErrorReports::instance(), &ErrorReports::reported, [&](const QString &m) { reported << m; });
        runFrom(c.readFrom, {step(1)});
        settle();
        QObject::disconnect(listening);
        EXPECT_TRUE(ran.isEmpty());
        // Comparing the whole list also shows that the refusal was told once and not repeated.
        EXPECT_EQ(reported, QStringList{c.reported});
        EXPECT_EQ(shown.last(), (Shown{SaveButtonState::ERROR, false}));
        clock->advance(2s);
        EXPECT_EQ(shown.last(), (Shown{SaveButtonState::READY, false})) << "nothing counts as saved";
    }
    EXPECT_TRUE(source->writes.isEmpty());
}

} // namespace
