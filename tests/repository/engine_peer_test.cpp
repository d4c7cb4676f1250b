// The engine end to end over the pymodbus board peer: connect over Wi-Fi,
// record, lose the board, disconnect, and find the session complete on disk.
#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/session_repository.h"
#include "repository/data_source/wifi_data_source.h"
#include "model/session.h"
#include "utils/clock.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Runs the event loop, the virtual clock moving on in 10 ms steps, until cond
// holds or ms of real time pass.
bool waitUntil(VirtualClock &clock, const std::function<bool()> &cond, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) {
        clock.advance(10ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return cond();
}

// The Wi-Fi link, counting the reads asked of it.
class CountingLink final : public BoardDataSource {
public:
    explicit CountingLink(LinkSettings settings) : _link(std::move(settings)) {}
    int reads = 0;

    QCoro::Task<BoardResult<Unit>> connect() override { return _link.connect(); }
    QCoro::Task<void> disconnect() override { return _link.disconnect(); }
    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override {
        ++reads;
        return _link.readUint32List(address, count);
    }
    QCoro::Task<BoardResult<Unit>> writeUint32(int address, quint32 value) override { return _link.writeUint32(address, value); }

private:
    WifiDataSource _link;
};

TEST(EnginePeer, RecordsLosesTheBoardAndLeavesACompleteSessionFile) {
    AssetFolder folder;
    // Test configuration: serial at 2, type bits 31/5/6, voltage 4, frequency 6, excitation 8, word 2 at 16.
    RegisterTable table = zeroTable(0, 84);
    putLongWord(table, 2, 987654);
    putLongWord(table, 0, 1u << 31); // summit
    putLongWord(table, 4, LongWord::fromDouble(230.0).toUInt());
    putLongWord(table, 6, LongWord::fromDouble(50.0).toUInt());
    putLongWord(table, 8, LongWord::fromDouble(12.5).toUInt());
    putLongWord(table, 16, 0x1800);
    ModbusPeer peer(ModbusPeer::Mode::tcp, table);
    LinkSettings links;
    links.wifiHost = QStringLiteral("127.0.0.1");
    links.wifiPort = peer.port();
    links.responseTimeoutMs = 1000;
    // Virtual time: the pollers read only when the test moves the clock.
    auto clock = std::make_shared<VirtualClock>();
    auto link = std::make_shared<CountingLink>(links);
    auto registry = makeRegistry(folder, links, clock, [link](DataSourceType) { return link; });
    ASSERT_TRUE(registry);
    auto &manager = registry->get<ConnectionManager>();
    auto &recorder = registry->get<CurrentSessionRepository>();
    auto &repository = registry->get<BoardRepository>();

    ASSERT_TRUE(awaitFor(manager.connect(DataSourceType::wifi))->isSuccess());
    ASSERT_TRUE(waitUntil(*clock, [&] { return recorder.isActiveSession(); }));
    EXPECT_EQ(recorder.sessionName(), QStringLiteral("Orvato-987654"));
    const auto session = registry->get<SessionProvider>().session();
    ASSERT_TRUE(waitUntil(*clock, [&] { return session->samplesAt(8) && session->samplesAt(8)->size() >= 4; }));

    peer.kill();
    ASSERT_TRUE(waitUntil(*clock, [&] { return !repository.isHardwareConnected(); })) << "a read meets the closed socket";
    const qsizetype recorded = session->sampleCount();
    const int readsAtLoss = link->reads;
    ASSERT_GT(readsAtLoss, 0);
    // Eight poll periods: each poller still running would read in every one.
    for (int step = 0; step < 200; ++step) {
        clock->advance(10ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(link->reads, readsAtLoss) << "the pollers stop";
    EXPECT_LE(session->sampleCount(), recorded + 2);

    EXPECT_TRUE(awaitFor(manager.disconnect()));
    EXPECT_FALSE(recorder.isActiveSession());
    static_cast<SessionRepository &>(registry->get<SessionStore>()).waitForWrites();
    const QString path = SessionRepository::sessionPath(*session);
    EXPECT_FALSE(QFile::exists(SessionRepository::journalPath(path)));
    const auto loaded = SessionRepository::loadFile(path);
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    EXPECT_EQ(loaded.value().toJson(), session->toJson());
    EXPECT_EQ(loaded.value().samplesAt(6)->last().value, 50.0);
}

} // namespace
