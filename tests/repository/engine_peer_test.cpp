// The engine end to end over the pymodbus board peer: connect over Wi-Fi,
// record, lose the board, disconnect, and find the session complete on disk.
#include "boards/board_configuration.h"
#include "repository/board_repository.h"
#include "repository/connection_manager.h"
#include "repository/current_session_repository.h"
#include "repository/session_repository.h"
#include "model/session.h"

#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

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

// The fixture's clock is virtual: the pollers read only when the test moves it.
class EnginePeer : public WifiPeerFixture {};

TEST_F(EnginePeer, RecordsLosesTheBoardAndLeavesACompleteSessionFile) {
    // Test configuration: serial at 2, type bits 31/5/6, voltage 4, frequency 6, excitation 8, word 2 at 16.
    RegisterTable table = blankBoard();
    putLongWord(table, 2, 987654);
    putLongWord(table, 0, 1u << 31); // summit
    putLongWord(table, 4, 0x43660000u); // 230.0
    putLongWord(table, 6, 0x42480000u); // 50.0
    putLongWord(table, 8, 0x41480000u); // 12.5
    putLongWord(table, 16, 0x1800);
    startPeer(table);
    auto link = std::make_shared<CountingLink>(peerLinks());
    ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer([link](DataSourceType) { return link; }));
    auto &manager = registry->get<ConnectionManager>();
    auto &recorder = registry->get<CurrentSessionRepository>();

    ASSERT_TRUE(awaitFor(manager.connect(DataSourceType::wifi))->isSuccess());
    ASSERT_TRUE(settle(*clock, [&] { return recorder.isActiveSession(); }, 10000));
    EXPECT_EQ(recorder.sessionName(), QStringLiteral("Orvato-987654"));
    const auto session = registry->get<SessionProvider>().session();
    ASSERT_TRUE(settle(*clock, [&] { return session->samplesAt(8) && session->samplesAt(8)->size() >= 4; }, 10000));

    peer->kill();
    ASSERT_TRUE(settle(*clock, [&] { return !repository->isHardwareConnected(); }, 10000)) << "a read meets the closed socket";
    const qsizetype recorded = session->sampleCount();
    const int readsAtLoss = link->reads;
    ASSERT_GT(readsAtLoss, 0);
    // Eight poll periods: each poller still running would read in every one.
    for (int step = 0; step < 200; ++step) {
        clock->advance(10ms);
        settle();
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

// A USB adapter knocked loose comes back under another name (ttyUSB0 then
// ttyUSB1): the reconnect's port scan finds it there, and the session goes on.
TEST_F(EnginePeer, AUsbAdapterBackUnderAnotherPortNameResumesTheSession) {
    RegisterTable table = blankBoard();
    putLongWord(table, 2, 987654);
    putLongWord(table, 0, 1u << 31); // summit
    putLongWord(table, 8, 0x41480000u); // 12.5
    putLongWord(table, 16, 0x1800);
    PtyPair before, after;
    auto board = std::make_unique<ModbusPeer>(ModbusPeer::Mode::rtu, table, before.peerEnd());
    LinkSettings links;
    links.serialPorts = {before.programEnd(), after.programEnd()};
    registry = makeRegistry(folder, links, clock);
    ASSERT_TRUE(registry);
    repository = &registry->get<BoardRepository>();
    auto &manager = registry->get<ConnectionManager>();
    auto &recorder = registry->get<CurrentSessionRepository>();
    manager.setReconnectSeconds(30); // the shipped default: the scan of the silent port takes a response timeout of it
    int resumes = 0;
    QObject watch;
    QObject::connect(&manager, &ConnectionManager::sessionResumed, &watch, [&] { ++resumes; });

    ASSERT_TRUE(awaitFor(manager.connect(DataSourceType::usb))->isSuccess());
    ASSERT_TRUE(settle(*clock, [&] { return recorder.isActiveSession(); }, 20000));
    const auto session = registry->get<SessionProvider>().session();
    ASSERT_TRUE(settle(*clock, [&] { return session->samplesAt(8) && session->samplesAt(8)->size() >= 4; }, 20000));

    board.reset(); // silent from now on: the adapter is gone
    ASSERT_TRUE(settle(*clock, [&] { return manager.isReconnecting(); }, 30000)) << "MAX_ERRORS failed reads lose the board";
    const qsizetype recorded = session->samplesAt(8)->size();
    board = std::make_unique<ModbusPeer>(ModbusPeer::Mode::rtu, table, after.peerEnd());
    ASSERT_TRUE(settle(*clock, [&] { return resumes == 1; }, 60000)) << "found on the other port";
    ASSERT_TRUE(settle(*clock, [&] { return session->samplesAt(8)->size() >= recorded + 4; }, 20000));
    EXPECT_EQ(registry->get<SessionProvider>().session(), session);
    EXPECT_TRUE(recorder.isActiveSession());
    EXPECT_TRUE(board->writes().isEmpty()) << "nothing written to the board that came back";
    EXPECT_TRUE(awaitFor(manager.disconnect()));
}

} // namespace
