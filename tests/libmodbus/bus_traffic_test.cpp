/*
 * Checks the log of bus transactions from both sides: fed by hand for its ring, counters,
 * percentile, error classes and CSV, then filled by the Wi-Fi and USB data sources as they talk to
 * peers that answer, refuse, fall silent or die. Readers poll it by sequence number: since(n)
 * gives what is left from n on and the number to ask from next. The counters are kept apart from
 * that list, and a new link clears them but not the transactions. Connecting sends a probe that is
 * logged too, so the link tests find one entry more than the requests they make.
 */
#include "libmodbus/bus_traffic.h"

#include "repository/data_source/usb_data_source.h"
#include "repository/data_source/wifi_data_source.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/test_registry.h"
#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <random>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Outcome and function are left at the defaults of Transaction, which must be answered and read:
// the counter and CSV tests depend on both.
Transaction answered(int address, qint64 latencyUs) {
    Transaction t;
    t.address = address;
    t.count = 2;
    t.latencyUs = latencyUs;
    return t;
}

// The latency is always 1000 µs, so each failure adds exactly 1 ms to the sums worked out in the
// counter test.
Transaction failed(TrafficOutcome outcome, int code = 0) {
    Transaction t = answered(4, 1000);
    t.outcome = outcome;
    t.exceptionCode = code;
    return t;
}

QList<quint64> sequences(const QList<Transaction> &ts) {
    QList<quint64> out;
    for (const Transaction &t : ts) out << t.sequence;
    return out;
}

TEST(BusTrafficLog, RingKeepsTheNewestAndBatchesResumeWhereTheyLeftOff) {
    // Room for five transactions. Sequence numbers go on counting past that, so they name a
    // transaction for good, whatever has been written over.
    BusTrafficLog log(5);
    for (int i = 0; i < 3; ++i) log.record(answered(i, 10));
    auto first = log.since(0);
    EXPECT_EQ(sequences(first.transactions), (QList<quint64>{0, 1, 2}));
    // next is one past the last number returned. Handing it back gives neither repeats nor gaps,
    // as long as the ring has not overtaken the reader.
    EXPECT_EQ(first.next, 3u);

    for (int i = 3; i < 12; ++i) log.record(answered(i, 10));
    // Asked from 3, but 3 to 6 were written over: what is left, oldest first.
    const auto second = log.since(first.next);
    EXPECT_EQ(sequences(second.transactions), (QList<quint64>{7, 8, 9, 10, 11}));
    // Addresses were recorded equal to the sequence numbers, so this shows that number and content
    // still belong together after the ring has wrapped.
    EXPECT_EQ(second.transactions.front().address, 7);
    // Asked from 12, one past the newest, the log has nothing to give; asked from 10, it gives 10
    // and 11.
    EXPECT_TRUE(log.since(second.next).transactions.isEmpty());
    EXPECT_EQ(log.since(10).transactions.size(), 2);
}

TEST(BusTrafficLog, CountersFollowEachOutcomeAndStartAgainWithTheLink) {
    BusTrafficLog log;
    log.record(answered(4, 2000));
    log.record(answered(6, 4000));
    log.record(failed(TrafficOutcome::timeout));
    log.record(failed(TrafficOutcome::exception, 2));
    log.record(failed(TrafficOutcome::exception, 3));
    auto c = log.counters();
    EXPECT_EQ(c.requests, 5u);
    EXPECT_EQ(c.failures(), 3u);
    EXPECT_EQ(c.byOutcome[size_t(TrafficOutcome::answered)], 2u);
    EXPECT_EQ(c.byOutcome[size_t(TrafficOutcome::exception)], 2u);
    EXPECT_EQ(c.byOutcome[size_t(TrafficOutcome::timeout)], 1u);
    // Failures count in the mean as well: 2 + 4 + 1 + 1 + 1 = 9 ms over five requests is 1.8 ms.
    EXPECT_DOUBLE_EQ(c.meanLatencyMs, (2 + 4 + 1 + 1 + 1) / 5.0);
    EXPECT_DOUBLE_EQ(c.maxLatencyMs, 4.0);

    log.startLink();
    c = log.counters();
    EXPECT_EQ(c, TrafficCounters{}) << "a new link counts from zero";
    EXPECT_EQ(log.since(0).transactions.size(), 5) << "the last link's transactions stay listed";
}

// The 95th percentile from fixed buckets, against the exact one of the same samples.
TEST(BusTrafficLog, PercentileIsWithinABucketOfTheExactOne) {
    // A fixed seed makes every run draw the same values. The cases share this one generator, so
    // adding or reordering cases changes the samples of those after them.
    std::mt19937 random(7);
    // The ranges run from under 60 µs to half a second, to try small and large buckets. In the RTU
    // case about one request in 20 takes 500 ms, which puts the jump right at the 95th percentile.
    const struct {
        const char *name;
        std::function<qint64()> latencyUs;
    } cases[] = {
        {"microseconds", [&] { return qint64(random() % 60); }},
        {"a board on Wi-Fi", [&] { return qint64(1500 + random() % 3000); }},
        {"RTU with a few timeouts", [&] { return random() % 20 == 0 ? qint64(500'000) : qint64(25'000 + random() % 2000); }},
        {"one value", [] { return qint64(12'345); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BusTrafficLog log;
        std::vector<qint64> samples;
        for (int i = 0; i < 2000; ++i) {
            samples.push_back(c.latencyUs());
            log.record(answered(0, samples.back()));
        }
        std::sort(samples.begin(), samples.end());
        // The exact value by nearest rank: ceil(0.95 * 2000) = 1900, so the 1900th smallest
        // sample, at index 1899.
        const double exactMs = double(samples[size_t(std::ceil(0.95 * samples.size())) - 1]) / 1000.0;
        const auto counters = log.counters();
        // The estimate may err upwards only: it must not make the link look faster than it was.
        EXPECT_GE(counters.p95LatencyMs, exactMs);
        // The allowed excess is 1/32 of the value plus 1 µs for rounding to whole microseconds: an
        // exact 26 ms may be given as at most 26.8135 ms.
        EXPECT_LE(counters.p95LatencyMs, exactMs * (1 + 1.0 / 32) + 0.001);
        // The top of a bucket can lie above every sample in it, so the maximum is the limit. With
        // 12.345 ms as the only value, this and the lower bound leave 12.345 as the one right
        // answer.
        EXPECT_LE(counters.p95LatencyMs, counters.maxLatencyMs);
        EXPECT_DOUBLE_EQ(counters.maxLatencyMs, double(samples.back()) / 1000.0);
    }
}

TEST(BusTrafficLog, FailuresAreClassifiedByWhatTheirErrorSays) {
    // libmodbus numbers its exception errors as a base plus the Modbus exception code, so the code
    // can be had from the error number: 2 for EMBXILADD, 11 for EMBXGTAR. An established link that
    // breaks is boardLost, while one that could not be made is socketError.
    const struct {
        int errnum;
        TrafficOutcome outcome;
        int code;
    } cases[] = {
        {EMBXILFUN, TrafficOutcome::exception, 1},      {EMBXILADD, TrafficOutcome::exception, 2},
        {EMBXGTAR, TrafficOutcome::exception, 11},      {ETIMEDOUT, TrafficOutcome::timeout, 0},
        {EMBBADCRC, TrafficOutcome::framing, 0},        {EMBBADDATA, TrafficOutcome::framing, 0},
        {EMBBADSLAVE, TrafficOutcome::framing, 0},      {ECONNRESET, TrafficOutcome::boardLost, 0},
        {EPIPE, TrafficOutcome::boardLost, 0},          {EBADF, TrafficOutcome::boardLost, 0},
        {EIO, TrafficOutcome::boardLost, 0},            {ECONNREFUSED, TrafficOutcome::socketError, 0},
        {EHOSTUNREACH, TrafficOutcome::socketError, 0},
    };
    for (const auto &c : cases) {
        // Set back to 0 for each case, so a code from the case before cannot pass for this one's.
        int code = 0;
        EXPECT_EQ(classifyTrafficFailure(c.errnum, &code), c.outcome) << modbus_strerror(c.errnum);
        EXPECT_EQ(code, c.code) << modbus_strerror(c.errnum);
    }
}

TEST(BusTrafficLog, CsvHasAHeadingAndOneRowPerTransactionOldestFirst) {
    BusTrafficLog log;
    Transaction read = answered(2104, 2345);
    read.link = TrafficLink::wifi;
    log.record(read);
    Transaction write = failed(TrafficOutcome::exception, 2);
    write.link = TrafficLink::wifi;
    write.function = TrafficFunction::write;
    write.address = 12;
    log.record(write);

    const QStringList lines = trafficCsv(log.since(0).transactions).split(QStringLiteral("\r\n"));
    // A heading and two rows. A line break after the last row would make a fourth, empty piece.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Time,Link,Function,Address,Count,Outcome,Latency (ms)"));
    // Only the end of the row is compared, because it begins with a time that differs from run to
    // run. 2345 µs becomes 2.35 ms with two decimals.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",Wi-Fi,read,2104,2,answered,2.35"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",Wi-Fi,write,12,2,exception 2,1.00"))) << lines[2].toStdString();
}

// The links against real peers: what each fault of a line is recorded as.
class LinkTraffic : public ::testing::Test {
protected:
    // 64 registers from address 0, so a read at 30 finds the value stored there and one at 5000
    // falls outside the table.
    static RegisterTable table() {
        RegisterTable t = zeroTable(0, 64);
        putLongWord(t, 30, 0x12345678);
        return t;
    }
    QList<Transaction> transactions() const { return traffic->since(0).transactions; }
    QList<TrafficOutcome> outcomes() const {
        QList<TrafficOutcome> out;
        for (const Transaction &t : transactions()) out << t.outcome;
        return out;
    }
    // A request that never completes comes back as the error "hung" once awaitFor() gives up, so
    // the test goes on; the recorded outcomes then tell what really happened.
    BoardResult<QList<quint32>> read(BoardDataSource &source, int address) {
        return awaitFor(source.readUint32List(address, 2)).value_or(boardError<QList<quint32>>(OrvatoError(QStringLiteral("hung"))));
    }

    // Shared with the data source, which writes to it, while the fixture keeps its own share for
    // reading.
    std::shared_ptr<BusTrafficLog> traffic = std::make_shared<BusTrafficLog>();
};

TEST_F(LinkTraffic, WifiAnswerAndExceptionAreRecordedWithTheirRequest) {
    ModbusPeer peer(ModbusPeer::Mode::tcp, table());
    WifiDataSource source(wifiLinksTo(peer.port(), 30000), traffic);
    ASSERT_TRUE(awaitFor(source.connect())->isSuccess());
    ASSERT_TRUE(read(source, 30).isSuccess());
    ASSERT_TRUE(read(source, 5000).isError()); // the peer answers "illegal data address"
    ASSERT_TRUE(awaitFor(source.writeUint32(20, 7))->isSuccess());

    // The connect's probe of the board comes first.
    const auto all = transactions();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].link, TrafficLink::wifi);
    EXPECT_EQ(all[0].address, 4);
    EXPECT_EQ(all[0].outcome, TrafficOutcome::answered);
    // Without the probe, the indexes follow the three requests made above: read, refused read,
    // write.
    const auto ts = all.mid(1);
    EXPECT_EQ(ts[0].link, TrafficLink::wifi);
    EXPECT_EQ(ts[0].function, TrafficFunction::read);
    EXPECT_EQ(ts[0].address, 30);
    EXPECT_EQ(ts[0].count, 2);
    EXPECT_EQ(ts[0].outcome, TrafficOutcome::answered);
    EXPECT_EQ(ts[1].outcome, TrafficOutcome::exception);
    EXPECT_EQ(ts[1].exceptionCode, 2);
    EXPECT_EQ(ts[2].function, TrafficFunction::write);
    EXPECT_EQ(ts[2].outcome, TrafficOutcome::answered);
    const auto counters = traffic->counters();
    // The probe is counted as well, so three requests make four; the refused read is the only
    // failure.
    EXPECT_EQ(counters.requests, 4u);
    EXPECT_EQ(counters.failures(), 1u);
    EXPECT_GT(counters.maxLatencyMs, 0.0);
    EXPECT_TRUE(awaitFor(source.disconnect()));
}

TEST_F(LinkTraffic, MutePeerIsATimeoutAndTheRequestsAfterItFindTheBoardLost) {
    ModbusPeer peer(ModbusPeer::Mode::fallsSilent, {}); // answers the connect's probe only
    // The timeout is a short one because the test has to sit through it once in full.
    WifiDataSource source(wifiLinksTo(peer.port(), probeThenSilenceTimeoutMs), traffic);
    ASSERT_TRUE(awaitFor(source.connect())->isSuccess());
    EXPECT_TRUE(read(source, 30).isError());
    EXPECT_TRUE(read(source, 30).isError());
    // Only the first read waits. After its timeout the link is taken for lost, so the second is
    // recorded as boardLost and not as another timeout.
    EXPECT_EQ(outcomes(), (QList<TrafficOutcome>{TrafficOutcome::answered, TrafficOutcome::timeout, TrafficOutcome::boardLost}));
    // The latency of a timeout is the time really waited; the factor 1000 turns milliseconds into
    // microseconds.
    EXPECT_GE(transactions().at(1).latencyUs, qint64(probeThenSilenceTimeoutMs) * 1000);
    EXPECT_TRUE(awaitFor(source.disconnect()));
}

TEST_F(LinkTraffic, KilledPeerIsABoardLost) {
    ModbusPeer peer(ModbusPeer::Mode::tcp, table());
    // With a timeout of 30 seconds, the failure after the kill has to come from the broken
    // connection and not from waiting.
    WifiDataSource source(wifiLinksTo(peer.port(), 30000), traffic);
    ASSERT_TRUE(awaitFor(source.connect())->isSuccess());
    ASSERT_TRUE(read(source, 30).isSuccess());
    peer.kill();
    EXPECT_TRUE(read(source, 30).isError());
    EXPECT_EQ(outcomes(), (QList<TrafficOutcome>{TrafficOutcome::answered, TrafficOutcome::answered, TrafficOutcome::boardLost})); // probe, read, read
    EXPECT_EQ(traffic->counters().byOutcome[size_t(TrafficOutcome::boardLost)], 1u);
    EXPECT_TRUE(awaitFor(source.disconnect()));
}

// A late RTU answer: its own request timed out, and the next request's answer
// came behind it, so that one is dropped as not its own; then all is well.
TEST_F(LinkTraffic, LateRtuAnswerIsATimeoutThenAFramingErrorThenAnswersAgain) {
    FaultyRtuLine line(table());
    AssetFolder folder;
    LinkSettings links;
    links.serialPorts = {line.device()};
    auto registry = makeRegistry(folder, links);
    UsbDataSource source(*registry);
    // The fault is armed only after connecting, so the probe passes over a line that still works.
    ASSERT_TRUE(awaitFor(source.connect())->isSuccess());
    // The registry's own log: the probe of the port is its first transaction.
    auto &log = registry->get<BusTrafficLog>();
    ASSERT_EQ(log.counters().requests, 1u);
    EXPECT_EQ(log.since(0).transactions.front().link, TrafficLink::usb);

    line.arm("late 1.2");
    EXPECT_TRUE(read(source, 30).isError());
    // The results are ignored, since it depends on timing which of these reads fail. Four of them
    // give the line room to recover.
    for (int i = 0; i < 4; ++i) read(source, 30);
    QList<TrafficOutcome> seen;
    // Asking from 1 leaves out the probe, which has number 0: one late read and four more make
    // five.
    for (const Transaction &t : log.since(1).transactions) seen << t.outcome;
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.front(), TrafficOutcome::timeout);
    // Requests sent while the late answer was on its way time out as well, or
    // get it and drop it for the bytes that follow it.
    EXPECT_TRUE(seen.contains(TrafficOutcome::framing));
    for (TrafficOutcome o : seen) EXPECT_TRUE(o == TrafficOutcome::timeout || o == TrafficOutcome::framing || o == TrafficOutcome::answered);
    // Whatever happened in between, the last read must succeed, which shows that no leftover bytes
    // keep the link out of step.
    EXPECT_EQ(seen.back(), TrafficOutcome::answered);
    const auto counters = log.counters();
    EXPECT_EQ(counters.requests, 6u);
    // The probe was answered, so failures can only come from the five reads: a timeout, a framing
    // error and three answers would give 5 - 3 = 2.
    EXPECT_EQ(counters.failures(), quint64(seen.size() - seen.count(TrafficOutcome::answered)));
    EXPECT_TRUE(awaitFor(source.disconnect()));
}

} // namespace
