#include "libmodbus/modbus_worker.h"

#include "support/await.h"

#include <gtest/gtest.h>

#include <QThread>

#include <modbus/modbus.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

using namespace orvato;
using namespace orvato::testing;

namespace {

TEST(ModbusWorker, RunsJobsOneAtATimeInPostedOrderOffTheUiThread) {
    ModbusWorker worker;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    std::vector<QCoro::Task<int>> tasks;
    const auto ui = std::this_thread::get_id();
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(worker.run(
            [&, i](ModbusClient &) {
                if (running.fetch_add(1) != 0) overlapped = true;
                EXPECT_NE(std::this_thread::get_id(), ui);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                order.push_back(i);
                running.fetch_sub(1);
                return i;
            },
            -1));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(awaitFor(std::move(tasks[i])), i);
    EXPECT_FALSE(overlapped);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(ModbusWorker, AnswersAwaitedOneByOneArriveWithTheirOwnResults) {
    ModbusWorker worker;
    for (int i = 0; i < 300; ++i) {
        auto job = worker.run([i](ModbusClient &) { return i * 3; }, -1);
        ASSERT_EQ(awaitFor(std::move(job)), i * 3);
    }
    auto slow = worker.run(
        [](ModbusClient &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 7;
        },
        -1);
    EXPECT_EQ(awaitFor(std::move(slow)), 7);
}

QCoro::Task<void> readUntil(ModbusWorker &worker, const bool &stop, int limit, int &jobs) {
    while (!stop && jobs < limit) {
        auto job = worker.run([](ModbusClient &) { return 1; }, -1);
        jobs += co_await std::move(job);
    }
}

// A caller reading in a tight loop from a peer that always answers at once
// must still let the window paint and take input.
TEST(ModbusWorker, ATightLoopOfQuickAnswersLetsTheEventLoopTurn) {
    ModbusWorker worker;
    ASSERT_EQ(awaitFor(worker.run([](ModbusClient &) { return 1; }, -1)), 1); // the thread is up and running
    bool turned = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { turned = true; }, Qt::QueuedConnection);
    int jobs = 0;
    // Far more jobs than any machine answers in a few milliseconds.
    constexpr int limit = 200000;
    awaitFor(readUntil(worker, turned, limit, jobs));
    EXPECT_TRUE(turned);
    EXPECT_LT(jobs, limit);
}

TEST(ModbusWorker, JobsQueuedBehindACloseNeverTouchTheClient) {
    ModbusWorker worker;
    std::atomic<bool> gate{false};
    std::atomic<bool> started{false};
    auto blocking = worker.run(
        [&](ModbusClient &) {
            started = true;
            while (!gate.load()) std::this_thread::yield();
            return 1;
        },
        -1);
    while (!started.load()) std::this_thread::yield();
    std::atomic<int> touched{0};
    auto queued = worker.run([&](ModbusClient &) { return ++touched; }, -1);
    auto closing = worker.close();
    auto afterClose = worker.run([&](ModbusClient &) { return ++touched; }, -1);
    gate = true;
    EXPECT_EQ(awaitFor(std::move(blocking)), 1) << "the running job finishes normally";
    EXPECT_EQ(awaitFor(std::move(queued)), -1);
    EXPECT_EQ(awaitFor(std::move(afterClose)), -1);
    EXPECT_TRUE(awaitFor(std::move(closing)));
    EXPECT_TRUE(awaitFor(worker.close()));
    EXPECT_EQ(touched.load(), 0);
    EXPECT_TRUE(worker.isClosing());
}

// Only an answer saying the board will never serve the request as asked
// sends a block of registers back to one read each; the rest is asked again.
TEST(ModbusClient, OnlyExceptionAnswersThatRefuseTheRequestAreRefusals) {
    const struct {
        int errnum;
        bool refusal;
    } cases[] = {
        {EMBXILFUN, true},   {EMBXILADD, true},    {EMBXILVAL, true},   {EMBXSFAIL, true},  {EMBXACK, false},
        {EMBXSBUSY, false},  {EMBXNACK, false},    {EMBXMEMPAR, false}, {EMBXGPATH, false}, {EMBXGTAR, false},
        {EMBBADCRC, false},  {EMBBADDATA, false},  {EMBBADEXC, false},  {EMBMDATA, false},  {EMBBADSLAVE, false},
        {ETIMEDOUT, false},  {ECONNRESET, false},  {EBADF, false},      {0, false},
    };
    for (const auto &c : cases) EXPECT_EQ(ModbusClient::isRefusal(c.errnum), c.refusal) << modbus_strerror(c.errnum);
}

TEST(ModbusWorker, ClientOperationsOnAClosedLinkFailAsLinkFailures) {
    ModbusClient client;
    const auto read = client.read(0, 2);
    EXPECT_FALSE(read);
    EXPECT_TRUE(ModbusClient::isLinkFailure(read.failure.errnum));
    client.disconnect();
    client.disconnect();
    EXPECT_TRUE(client.isClosed());
}

// A program ending while a read is on the line: the worker goes (its thread
// joined) and its result, posted to the event loop, must still reach the
// coroutine waiting for it, or that coroutine is left suspended for good.
QCoro::Task<void> readInto(ModbusWorker &worker, std::atomic<bool> &onTheLine, int &got) {
    auto job = worker.run(
        [&onTheLine](ModbusClient &) {
            onTheLine = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return 5;
        },
        -1);
    got = co_await std::move(job);
}

TEST(ModbusWorker, AResultOnItsWayWhenTheWorkerEndsIsStillDelivered) {
    int got = 0;
    std::atomic<bool> onTheLine{false};
    {
        ModbusWorker worker;
        (void)readInto(worker, onTheLine, got);
        EXPECT_EQ(ModbusWorker::undelivered(), 1);
        while (!onTheLine) std::this_thread::yield();
    }
    EXPECT_EQ(got, 0) << "not yet: the result waits in the event loop";
    ModbusWorker::deliverPending(std::chrono::seconds(5));
    EXPECT_EQ(got, 5);
    EXPECT_EQ(ModbusWorker::undelivered(), 0);
}

} // namespace
