/*
 * Checks the success-or-error types on both of their sides, together with the board error kinds
 * and the asynchronous chaining helper. Most cases build one success and one failure, run the same
 * operation on both and compare the result with a small worked value, so an operation that touched
 * the wrong side would show at once. The last part chains coroutines: a timer makes the first step
 * really suspend, and a call counter shows whether the second step ran at all.
 */
#include "functional_programming_utils/result.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <stdexcept>

using namespace orvato;

namespace {

using E = Expected<int, QString>;

TEST(Expected, OperationsActOnTheSideThatIsPresent) {
    const E ok = E::success(2);
    const E bad = E::failure(QStringLiteral("boom"));

    EXPECT_EQ(ok.fold([](const QString &) { return -1; }, [](int v) { return v * 10; }), 20);
    // The error handler gets the text itself, and "boom" has 4 characters, so 4 can come only from
    // the error branch.
    EXPECT_EQ(bad.fold([](const QString &e) { return int(e.size()); }, [](int v) { return v; }), 4);

    EXPECT_EQ(ok.map([](int v) { return v + 1; }).value(), 3);
    EXPECT_EQ(bad.map([](int v) { return v + 1; }).error(), QStringLiteral("boom"));

    // mapError may change the error's type: here a QString becomes its length, 4. On a success the
    // value 2 passes through untouched.
    EXPECT_EQ(bad.mapError([](const QString &e) { return e.size(); }).error(), 4);
    EXPECT_EQ(ok.mapError([](const QString &e) { return e.size(); }).value(), 2);

    // A step that can itself fail: 2 gives success(1), 3 gives the error "odd". An input that is
    // already an error must keep its own text, which shows that half was not applied to it.
    auto half = [](int v) { return v % 2 == 0 ? E::success(v / 2) : E::failure(QStringLiteral("odd")); };
    EXPECT_EQ(ok.flatMap(half).value(), 1);
    EXPECT_EQ(E::success(3).flatMap(half).error(), QStringLiteral("odd"));
    EXPECT_EQ(bad.flatMap(half).error(), QStringLiteral("boom"));

    EXPECT_EQ(ok.getOrElse([] { return 7; }), 2);
    EXPECT_EQ(bad.getOrElse([] { return 7; }), 7);

    int seen = 0;
    // The failure goes first, while seen is still 0, so a handler run by mistake could not hide
    // behind the 2 that the success stores afterwards.
    bad.ifSuccess([&](int v) { seen = v; });
    EXPECT_EQ(seen, 0);
    ok.ifSuccess([&](int v) { seen = v; });
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_TRUE(bad.isError());
}

TEST(Result, FieldsFollowTheSide) {
    const auto ok = Result<int>::ok(5);
    EXPECT_TRUE(ok.is_ok());
    EXPECT_FALSE(ok.is_err());
    EXPECT_EQ(ok.value_opt(), 5);
    EXPECT_EQ(ok.errorMessage(), std::nullopt);

    const auto err = Result<int>::err(QStringLiteral("bad"));
    EXPECT_TRUE(err.is_err());
    EXPECT_EQ(err.value_opt(), std::nullopt);
    EXPECT_EQ(err.errorMessage(), QStringLiteral("bad"));

    const auto fromEither = Result<int>::fromEither(E::failure(QStringLiteral("x")));
    EXPECT_EQ(fromEither.errorMessage(), QStringLiteral("x"));
    EXPECT_EQ(Result<int>::fromEither(E::success(1)).value(), 1);
}

TEST(Result, UnwrapOfAnErrorThrowsThePanicText) {
    EXPECT_EQ(Result<int>::ok(3).unwrap(), 3);
    try {
        // unwrap must leave by the exception. If it returned, FAIL would report it, since the
        // catch block with the text check would be skipped.
        Result<int>::err(QStringLiteral("x")).unwrap();
        FAIL() << "unwrap of an error returned";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Panic while unwrapping value err:x");
    }
}

TEST(Result, FromUnsafeFnCatchesWhatTheFunctionThrows) {
    EXPECT_EQ(Result<int>::from_unsafe_fn([] { return 4; }).value(), 4);
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void, not int.
    const auto thrown = Result<int>::from_unsafe_fn([]() -> int { throw std::invalid_argument("no number"); });
    EXPECT_EQ(thrown.errorMessage(), QStringLiteral("no number"));
    const auto replaced = Result<int>::from_unsafe_fn([]() -> int { throw std::invalid_argument("no number"); }, QStringLiteral("Invalid"));
    EXPECT_EQ(replaced.errorMessage(), QStringLiteral("Invalid"));
    // An int is no std::exception and has no what() to take a message from, so only the error side
    // is checked, not its text.
    const auto foreign = Result<int>::from_unsafe_fn([]() -> int { throw 42; });
    EXPECT_TRUE(foreign.is_err());
}

TEST(Result, MatchAndMap) {
    EXPECT_EQ(Result<int>::ok(2).match([](const QString &) { return QStringLiteral("e"); }, [](int v) { return QString::number(v); }),
              QStringLiteral("2"));
    EXPECT_EQ(Result<int>::err(QStringLiteral("no")).match([](const QString &e) { return e; }, [](int v) { return QString::number(v); }),
              QStringLiteral("no"));
    const auto mapped = Result<int>::ok(2).map([](int v) { return QString::number(v * 2); });
    EXPECT_EQ(mapped.value(), QStringLiteral("4"));
    EXPECT_EQ(Result<int>::err(QStringLiteral("no")).map([](int v) { return v; }).errorMessage(), QStringLiteral("no"));
}

TEST(OrvatoError, KindsCarryTheirMessagesAndSurviveCopies) {
    // Copying into the base type slices off the derived part, so the kind has to be held where a
    // plain OrvatoError copy still carries it.
    const OrvatoError copied = DisconnectedBoardError();
    EXPECT_TRUE(copied.is<DisconnectedBoardError>());
    EXPECT_TRUE(copied.is<OrvatoError>());
    EXPECT_FALSE(copied.is<AddressOutOfRangeError>());
    EXPECT_EQ(copied.message(), QStringLiteral("Board disconnected"));
    EXPECT_EQ(AddressOutOfRangeError().message(), QStringLiteral("Address out of range"));
    EXPECT_EQ(OddAddressError().message(), QStringLiteral("The register should be even"));
    EXPECT_EQ(InvalidAddressError().message(), QStringLiteral("Invalid address"));
    const OrvatoError plain(QStringLiteral("Write failed"));
    EXPECT_FALSE(plain.is<DisconnectedBoardError>());
    const BoardResult<int> r = boardError<int>(OddAddressError());
    EXPECT_TRUE(r.error().is<OddAddressError>());
}

// Takes its value by copy: the coroutine outlives the suspension at the timer, and a reference to
// a caller's temporary could dangle by then.
QCoro::Task<E> later(E value) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return value;
}

TEST(FlatMapEither, ChainsOnSuccessAndStopsAtTheFirstError) {
    int calls = 0;
    // A named variable, not a temporary, since a coroutine lambda reads its captures through the
    // closure object, which must live until the task ends.
    auto next = [&](int v) -> QCoro::Task<Expected<QString, QString>> {
        ++calls;
        co_return Expected<QString, QString>::success(QString::number(v * 3));
    };
    auto ok = QCoro::waitFor(flatMapEither(later(E::success(2)), next));
    EXPECT_EQ(ok.value(), QStringLiteral("6"));
    EXPECT_EQ(calls, 1);

    // The counter stays at 1 from the chain before, so the error "lost" came through without next
    // being called.
    auto stopped = QCoro::waitFor(flatMapEither(later(E::failure(QStringLiteral("lost"))), next));
    EXPECT_EQ(stopped.error(), QStringLiteral("lost"));
    EXPECT_EQ(calls, 1);

    auto failingNext = [](int) -> QCoro::Task<Expected<QString, QString>> { co_return Expected<QString, QString>::failure(QStringLiteral("second")); };
    EXPECT_EQ(QCoro::waitFor(flatMapEither(later(E::success(1)), failingNext)).error(), QStringLiteral("second"));
}

} // namespace
