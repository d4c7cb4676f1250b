/*
 * Runs the Wi-Fi data source against a Modbus peer over real TCP connections. The fixture fills
 * the peer's registers, connects before each test and disconnects after it; the failure tests
 * build their own peer and source, because there the connection itself or the peer's silence is
 * under test. Across both, a refused request must leave the link usable, while a lost or silent
 * board must end pending requests with a disconnected error. Waits have limits, so a request that
 * never completes shows up as a missing result.
 */
#include "repository/data_source/wifi_data_source.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvato;
using namespace orvato::testing;

namespace {

// A long response timeout by default: a lost link must be noticed without it.
LinkSettings settingsFor(int port, int responseTimeoutMs = 30000) { return wifiLinksTo(port, responseTimeoutMs); }

// The peer is declared before the source, so the source is destroyed first, while its peer still
// exists.
class WifiLink : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTable table = zeroTable(0, 260);
        putLongWord(table, 30, 0x12345678);
        // Gives each address its own value, 100007 at 100 and 158007 at 158, so an answer
        // delivered to the wrong read can be recognised. The values exceed 65535 and so need both
        // registers.
        for (int a = 100; a < 160; a += 2) putLongWord(table, a, quint32(a * 1000 + 7));
        peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
        source = std::make_unique<WifiDataSource>(settingsFor(peer->port()));
        const auto connected = awaitFor(source->connect());
        ASSERT_TRUE(connected && connected->isSuccess());
    }
    // GoogleTest runs this even when SetUp failed, hence the null check. It also runs after tests
    // that disconnected themselves, so it relies on a repeated disconnect completing.
    void TearDown() override {
        if (source) {
            EXPECT_TRUE(awaitFor(source->disconnect()));
        }
    }

    // A read that never completes is reported and turned into an ordinary error, so callers always
    // have a result to look at.
    BoardResult<QList<quint32>> read(int address, int count) {
        auto r = awaitFor(source->readUint32List(address, count));
        EXPECT_TRUE(r.has_value()) << "read did not complete";
        return r.value_or(boardError<QList<quint32>>(OrvatoError(QStringLiteral("hung"))));
    }

    std::unique_ptr<ModbusPeer> peer;
    std::unique_ptr<WifiDataSource> source;
};

TEST_F(WifiLink, WordOrderIsLowHalfFirstBothWays) {
    EXPECT_EQ(read(30, 2).value(), QList<quint32>{0x12345678u});

    // A write and read back would also pass with the halves swapped both ways. The two reads at
    // odd addresses below pin down which register holds which half.
    ASSERT_TRUE(awaitFor(source->writeUint32(20, 0x12345678))->isSuccess());
    EXPECT_EQ(read(20, 2).value(), QList<quint32>{0x12345678u});
    // Register 20 alone holds the low half: read it as the high half of the pair at 19.
    EXPECT_EQ(read(19, 2).value(), QList<quint32>{0x56780000u});
    // Register 21 holds the high half 0x1234. Read as the low half, with the zero of register 22
    // above it, it gives 0x00001234.
    EXPECT_EQ(read(21, 2).value(), QList<quint32>{0x00001234u});
}

TEST_F(WifiLink, ReadSizes) {
    // A Modbus read carries at most 125 registers, so 124 is the largest count made of whole long
    // words. Index 15 of the result is address 2 * 15 = 30.
    const auto full = read(0, 124);
    ASSERT_TRUE(full.isSuccess());
    EXPECT_EQ(full.value().size(), 62);
    EXPECT_EQ(full.value()[15], 0x12345678u);

    // One long word more passes the protocol's limit. It must fail as a plain error, since a bad
    // count says nothing about the link.
    const auto tooLong = read(0, 126);
    ASSERT_TRUE(tooLong.isError());
    EXPECT_FALSE(tooLong.error().is<DisconnectedBoardError>());
    EXPECT_EQ(tooLong.error().message(), QStringLiteral("Error while reading"));
    EXPECT_TRUE(read(30, 2).isSuccess()) << "the link must stay up";
}

TEST_F(WifiLink, RefusedRequestIsAPlainErrorAndTheLinkStaysUp) {
    const auto refused = read(5000, 2); // the peer answers "illegal data address"
    ASSERT_TRUE(refused.isError());
    EXPECT_FALSE(refused.error().is<DisconnectedBoardError>());
    // The message is the same as for a read that is too long; the error's type is what tells a
    // refusal by the board apart.
    EXPECT_TRUE(refused.error().is<RefusedRequestError>());
    EXPECT_EQ(refused.error().message(), QStringLiteral("Error while reading"));
    EXPECT_TRUE(read(30, 2).isSuccess());

    const auto refusedWrite = awaitFor(source->writeUint32(5000, 1));
    ASSERT_TRUE(refusedWrite && refusedWrite->isError());
    EXPECT_EQ(refusedWrite->error().message(), QStringLiteral("Error while writing"));
    EXPECT_TRUE(read(30, 2).isSuccess());
}

// Starts 30 reads before waiting for any, so requests overlap on one link. The answers are then
// checked against the address each read asked for.
TEST_F(WifiLink, ConcurrentReadsEachGetTheirOwnAnswer) {
    std::vector<QCoro::Task<BoardResult<QList<quint32>>>> tasks;
    for (int a = 100; a < 160; a += 2) tasks.push_back(source->readUint32List(a, 2));
    int address = 100;
    for (auto &task : tasks) {
        // A task can be moved but not copied, so waiting for it uses up the vector's entry.
        const auto r = awaitFor(std::move(task));
        ASSERT_TRUE(r && r->isSuccess());
        EXPECT_EQ(r->value(), QList<quint32>{quint32(address * 1000 + 7)});
        address += 2;
    }
}

TEST_F(WifiLink, KilledPeerGivesBoardDisconnectedAndARestartCanBeReached) {
    ASSERT_TRUE(read(30, 2).isSuccess());
    peer->kill();
    // A third of the response timeout, far more than a loaded machine needs:
    // a closed socket is noticed at once.
    const auto lost = awaitFor(source->readUint32List(30, 2), 10000);
    ASSERT_TRUE(lost.has_value()) << "the read waited for the response timeout";
    ASSERT_TRUE(lost->isError());
    EXPECT_TRUE(lost->error().is<DisconnectedBoardError>());
    EXPECT_EQ(lost->error().message(), QStringLiteral("Board disconnected"));
    // A second read must not bring the link back by itself; reaching the restarted peer takes a
    // new source and a new connect.
    EXPECT_TRUE(read(30, 2).error().is<DisconnectedBoardError>()) << "the link stays down";
    EXPECT_TRUE(awaitFor(source->disconnect()));

    peer->start();
    // The settings are made again from the peer's current port, and TearDown will disconnect this
    // new source.
    source = std::make_unique<WifiDataSource>(settingsFor(peer->port()));
    ASSERT_TRUE(awaitFor(source->connect())->isSuccess());
    EXPECT_EQ(read(30, 2).value(), QList<quint32>{0x12345678u});
}

// The second disconnect has nothing left to close and must still complete. Later requests must
// return errors instead of waiting for an answer.
TEST_F(WifiLink, DisconnectTwiceAndReadsAfterwardsFailCleanly) {
    EXPECT_TRUE(awaitFor(source->disconnect()));
    EXPECT_TRUE(awaitFor(source->disconnect()));
    EXPECT_TRUE(read(30, 2).error().is<DisconnectedBoardError>());
    EXPECT_EQ(awaitFor(source->writeUint32(20, 1))->error().message(), QStringLiteral("Error while writing"));
}

TEST(WifiLinkFailures, NoPeerGivesConnectionFailed) {
    int freePort = 0;
    {
        // Lets a short-lived peer find a port number, then destroys it so that nobody listens
        // there.
        ModbusPeer probe(ModbusPeer::Mode::tcp, zeroTable(0, 2));
        freePort = probe.port();
    } // the peer is gone: its port now refuses connections
    WifiDataSource source(settingsFor(freePort));
    const auto connected = awaitFor(source.connect());
    ASSERT_TRUE(connected && connected->isError());
    EXPECT_EQ(connected->error().message(), QStringLiteral("Connection failed"));
}

// A host that takes the TCP connection but is no board never answers the
// probe: the connect fails after the response timeout and leaves no link.
// A board that answers within the timeout, even late or with an exception, is connected.
TEST(WifiLinkFailures, ConnectedOnlyOnceTheBoardHasAnswered) {
    // The last case serves registers from 40 on, so the connect's probe is refused with an
    // exception. That still counts as connected, because something speaking Modbus replied.
    const struct {
        const char *name;
        ModbusPeer::Mode mode;
        RegisterTable table;
        int delayMs;
        int timeoutMs;
        bool connected;
    } cases[] = {
        {"accepts TCP, never answers", ModbusPeer::Mode::mute, {}, 0, silenceTimeoutMs, false},
        {"answers", ModbusPeer::Mode::tcp, zeroTable(0, 8), 0, answerTimeoutMs, true},
        {"answers after 600 ms", ModbusPeer::Mode::tcp, zeroTable(0, 8), 600, answerTimeoutMs, true},
        {"answers with an exception", ModbusPeer::Mode::tcp, zeroTable(40, 2), 0, answerTimeoutMs, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ModbusPeer peer(c.mode, c.table, QString(), c.delayMs);
        WifiDataSource source(settingsFor(peer.port(), c.timeoutMs));
        // The wait has to outlast the response timeouts in the table, or a slow failure would look
        // like a hang.
        const auto connected = awaitFor(source.connect(), 10000);
        ASSERT_TRUE(connected);
        EXPECT_EQ(connected->isSuccess(), c.connected);
        if (!c.connected) {
            EXPECT_EQ(connected->error().message(), QStringLiteral("Connection failed"));
            const auto read = awaitFor(source.readUint32List(0, 2), 10000);
            ASSERT_TRUE(read);
            EXPECT_TRUE(read->error().is<DisconnectedBoardError>()) << "no link is left open";
        }
        // Disconnecting must complete after a failed connect too.
        EXPECT_TRUE(awaitFor(source.disconnect()));
    }
}

// The board answered the connect's probe, then stops answering.
TEST(WifiLinkFailures, UnansweredRequestTimesOutAsALostBoardAndQueuedOnesFailToo) {
    ModbusPeer mute(ModbusPeer::Mode::fallsSilent, {});
    WifiDataSource source(settingsFor(mute.port(), probeThenSilenceTimeoutMs));
    ASSERT_TRUE(awaitFor(source.connect())->isSuccess());

    // Both reads are started before either is awaited, so the second is waiting behind the first
    // when the timeout strikes. It must fail as well instead of staying pending.
    auto first = source.readUint32List(30, 2);
    auto queued = source.readUint32List(32, 2);
    const auto a = awaitFor(std::move(first), 10000);
    const auto b = awaitFor(std::move(queued), 10000);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->error().is<DisconnectedBoardError>());
    EXPECT_TRUE(b->error().is<DisconnectedBoardError>());
    EXPECT_TRUE(awaitFor(source.disconnect()));
}

TEST(WifiLinkFailures, DisconnectWhileRequestsAreQueuedFailsThemCleanly) {
    ModbusPeer mute(ModbusPeer::Mode::fallsSilent, {});
    WifiDataSource source(settingsFor(mute.port(), probeThenSilenceTimeoutMs));
    ASSERT_TRUE(awaitFor(source.connect())->isSuccess());

    std::vector<QCoro::Task<BoardResult<QList<quint32>>>> reads;
    for (int i = 0; i < 5; ++i) reads.push_back(source.readUint32List(2 * i, 2));
    // Disconnect starts while the five reads are still open. Each of them must finish with a
    // disconnected error: a task dropped without a result would leave its caller waiting and show
    // here as an empty result.
    auto closing = source.disconnect();
    for (auto &r : reads) {
        const auto result = awaitFor(std::move(r), 10000);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->error().is<DisconnectedBoardError>());
    }
    EXPECT_TRUE(awaitFor(std::move(closing), 10000));
}

} // namespace
