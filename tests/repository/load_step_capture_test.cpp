#include "repository/load_step_capture.h"

#include "boards/board_configuration.h"
#include "libmodbus/bus_traffic.h"
#include "libmodbus/modbus_worker.h"

#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

using namespace orvato;
using namespace orvato::testing;

namespace {

// The pymodbus board holding 230.0 V, 50.0 Hz and 12.5 of excitation (the
// test configuration's registers 4, 6 and 8), on the high sensing scale with
// the whole winding (word 2 at 16), so volts read as they are held.
RegisterTable steadyBoard() {
    RegisterTable table = blankBoard();
    putLongWord(table, 2, 4242);
    putLongWord(table, 4, 0x43660000u);  // 230.0
    putLongWord(table, 6, 0x42480000u);  // 50.0
    putLongWord(table, 8, 0x41480000u);  // 12.5
    putLongWord(table, 16, 0x00001800u);
    return table;
}

class LoadStepCaptureOverWifi : public WifiPeerFixture {
protected:
    // The peer and a registry whose links to it log their transactions.
    void startLoggedBoard() {
        startPeer(steadyBoard());
        const LinkSettings links = peerLinks();
        ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer([links, log = traffic](DataSourceType) { return std::make_shared<WifiDataSource>(links, log); }));
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    }
    // Reads of the block the capture asks for, and single reads of address, since the log's sequence `from`.
    std::pair<int, int> readsSince(quint64 from, int address, const LoadStepCapture &capture) const {
        const auto [first, registers] = capture.block();
        int blocks = 0, singles = 0;
        for (const Transaction &t : traffic->since(from).transactions) {
            if (t.function != TrafficFunction::read) continue;
            if (t.address == first && t.count == registers) ++blocks;
            if (t.address == address && t.count == 2) ++singles;
        }
        return {blocks, singles};
    }
    quint64 logged() const { return traffic->since(0).next; }
    // The pollers' periods pass on the virtual clock while the capture keeps
    // the link busy in real time: 10 ms of it each time no answer is on its way.
    bool runUntil(const std::function<bool()> &done) {
        QDeadlineTimer deadline(20000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (ModbusWorker::undelivered() == 0) clock->advance(std::chrono::milliseconds(10));
        }
        return true;
    }
    std::shared_ptr<BusTrafficLog> traffic = std::make_shared<BusTrafficLog>();
};

// Each sample is one block read: voltage and frequency of the same answer, in
// volts and hertz, stamped with the time the answer came; nothing is written.
TEST_F(LoadStepCaptureOverWifi, EachSampleIsOneBlockReadOfBothValuesStampedWhenItCame) {
    ASSERT_NO_FATAL_FAILURE(startLoggedBoard());
    LoadStepCapture capture(*registry);
    EXPECT_EQ(capture.block(), (std::pair<int, int>{4, 6})) << "registers 4 to 9: voltage, frequency, excitation";
    const quint64 from = logged();
    ASSERT_EQ(capture.start(), QString());
    EXPECT_FALSE(capture.start().isEmpty()) << "one capture at a time";
    ASSERT_TRUE(settle(*clock, [&] { return capture.samples().size() >= 20; }));
    capture.stop();
    EXPECT_FALSE(capture.running());
    ASSERT_TRUE(settle(*clock, [&] { return capture.idle(); })) << "the read on its way comes back";
    const QList<LoadStepSample> samples = capture.samples();
    for (qsizetype i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].voltage, 230.0) << i;
        EXPECT_EQ(samples[i].frequency, 50.0) << i;
        if (i > 0) {
            EXPECT_GE(samples[i].timeMs, samples[i - 1].timeMs) << i;
        }
    }
    const auto [blocks, singles] = readsSince(from, 4, capture);
    EXPECT_GE(blocks, int(samples.size()));
    EXPECT_LE(blocks, int(samples.size()) + 1) << "one request a sample (and the one under way at the stop)";
    EXPECT_TRUE(peer->writes().isEmpty());
    EXPECT_TRUE(capture.failure().isEmpty());
}

// The session's poller of the voltage takes the capture's values: it goes on
// reporting every period while the board is asked only for blocks; after the
// capture it reads on its own again.
TEST_F(LoadStepCaptureOverWifi, ThePollersOfItsAddressesShareTheCapturesReads) {
    ASSERT_NO_FATAL_FAILURE(startLoggedBoard());
    LoadStepCapture capture(*registry);
    QList<double> polled;
    QObject context;
    auto subscription = repository->getStream(4)->listen(&context, [&](const LongWordEvent &e) {
        if (e) polled << e->toDouble();
    });
    ASSERT_TRUE(runUntil([&] { return polled.size() >= 2; })) << "polled alone first";
    const quint64 from = logged();
    ASSERT_EQ(capture.start(), QString());
    polled.clear();
    ASSERT_TRUE(runUntil([&] { return polled.size() >= 8; })) << polled.size() << " polled, " << capture.samples().size() << " samples";
    const quint64 captureEnd = logged();
    capture.stop();
    ASSERT_TRUE(runUntil([&] { return capture.idle(); }));
    for (double v : polled) EXPECT_EQ(v, 230.0);
    const auto [blocks, singles] = readsSince(from, 4, capture);
    EXPECT_GT(blocks, 8);
    EXPECT_LE(singles, 1) << "a poll already under way when the capture began, at most";

    polled.clear();
    ASSERT_TRUE(runUntil([&] { return polled.size() >= 3; })) << "polls on its own after the capture";
    EXPECT_GE(readsSince(captureEnd, 4, capture).second, 2);
}

// The board gone in the middle: the capture ends by itself, says why, and
// keeps what it read.
TEST_F(LoadStepCaptureOverWifi, ALostLinkEndsTheCaptureSayingSoAndKeepsItsSamples) {
    ASSERT_NO_FATAL_FAILURE(startLoggedBoard());
    LoadStepCapture capture(*registry);
    bool finished = false;
    QObject::connect(&capture, &LoadStepCapture::finished, [&] { finished = true; });
    ASSERT_EQ(capture.start(), QString());
    ASSERT_TRUE(settle(*clock, [&] { return capture.samples().size() >= 5; }));
    peer->kill();
    ASSERT_TRUE(settle(*clock, [&] { return finished; }, 30000));
    EXPECT_FALSE(capture.running());
    EXPECT_FALSE(capture.failure().isEmpty());
    EXPECT_GE(capture.samples().size(), 5);
    EXPECT_FALSE(capture.start().isEmpty()) << "no board to start on";
}

// Without a checked board nothing starts, and nothing is sent.
TEST_F(LoadStepCaptureOverWifi, NothingStartsWithoutACheckedBoard) {
    startPeer(steadyBoard());
    const LinkSettings links = peerLinks();
    ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer([links, log = traffic](DataSourceType) { return std::make_shared<WifiDataSource>(links, log); }));
    LoadStepCapture capture(*registry);
    EXPECT_FALSE(capture.start().isEmpty());
    EXPECT_FALSE(capture.running());
    EXPECT_EQ(logged(), 0u);
}

} // namespace
