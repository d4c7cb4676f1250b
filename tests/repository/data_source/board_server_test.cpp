// The simulated board served as a Modbus slave, in this process, against our own
// Wi-Fi and USB links and against raw and random frames.
#include "repository/data_source/board_server.h"

#include "boards/board.h"
#include "boards/board_configuration.h"
#include "model/long_word.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/data_source/usb_data_source.h"
#include "repository/data_source/wifi_data_source.h"
#include "utils/environment.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/test_registry.h"
#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTcpSocket>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Registers 0 to 81 in the test configuration: its last long word is at 80.
constexpr int kLastRegister = 81;

class BoardServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry = makeRegistry(folder);
        ASSERT_TRUE(registry);
        config = &registry->get<BoardConfiguration>();
        server = std::make_unique<BoardServer>(*registry);
    }
    void listen() {
        const auto listening = server->listenTcp(QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(listening.is_ok()) << listening.error().toStdString();
        ASSERT_GT(server->port(), 0);
    }
    std::unique_ptr<WifiDataSource> wifi() {
        auto source = std::make_unique<WifiDataSource>(wifiLinksTo(server->port(), 3000));
        const auto connected = awaitFor(source->connect());
        EXPECT_TRUE(connected && connected->isSuccess());
        return source;
    }
    static BoardResult<QList<quint32>> read(BoardDataSource &source, int address, int count = 2) {
        return awaitFor(source.readUint32List(address, count)).value_or(boardError<QList<quint32>>(OrvatoError(QStringLiteral("hung"))));
    }
    static bool write(BoardDataSource &source, int address, quint32 value) {
        const auto written = awaitFor(source.writeUint32(address, value));
        return written && written->isSuccess();
    }
    // The software configuration word of the board type the settings name.
    quint32 typeWord() const {
        const auto bits = BoardUtils::toBitList(simulatedBoard(registry->get<Environment>()).unwrap());
        return LongWord::fromUInt(0).setBit(config->avrTypeBit1(), bits[0]).setBit(config->avrTypeBit2(), bits[1]).setBit(config->avrTypeBit3(), bits[2]).toUInt();
    }

    // Reads, a write read back, a long read, the last long word and the first
    // address beyond the map, over any of our links.
    void readsAndWritesAsTheSimulatedBoard(BoardDataSource &source, const QString &outOfRangeText) {
        EXPECT_EQ(read(source, config->statusRegisterAddress()).value(), QList<quint32>{60u});
        EXPECT_EQ(read(source, config->configuration1RegisterAddress()).value(), QList<quint32>{0x11185C0Cu}) << "low half at the address";
        EXPECT_EQ(read(source, config->softwareConfigRegisterAddress()).value(), QList<quint32>{typeWord()});
        EXPECT_EQ(read(source, config->configuration1RegisterAddress(), 4).value(), (QList<quint32>{0x11185C0Cu, 0x0000181Au}));
        ASSERT_TRUE(write(source, config->trimmerVOLTRegisterAddress(), 0x12345678u));
        EXPECT_EQ(read(source, config->trimmerVOLTRegisterAddress()).value(), QList<quint32>{0x12345678u});
        ASSERT_TRUE(write(source, kLastRegister - 1, 0xCAFEF00Du));
        EXPECT_EQ(read(source, kLastRegister - 1).value(), QList<quint32>{0xCAFEF00Du});
        const auto beyond = read(source, kLastRegister + 1);
        ASSERT_TRUE(beyond.isError());
        EXPECT_EQ(beyond.error().message(), outOfRangeText);
        EXPECT_FALSE(beyond.error().is<DisconnectedBoardError>()) << "an exception answer is not a lost link";
        EXPECT_EQ(read(source, config->statusRegisterAddress()).value(), QList<quint32>{60u}) << "the link still works";
    }

    AssetFolder folder;
    std::unique_ptr<ServiceRegistry> registry;
    const BoardConfiguration *config = nullptr;
    std::unique_ptr<BoardServer> server;
};

TEST_F(BoardServerTest, OurWifiLinkReadsAndWritesTheSimulatedBoard) {
    listen();
    auto source = wifi();
    readsAndWritesAsTheSimulatedBoard(*source, QStringLiteral("Error while reading"));
    awaitFor(source->disconnect());
}

TEST_F(BoardServerTest, OurUsbLinkReadsAndWritesTheSimulatedBoardOverAPtyPair) {
    PtyPair pty;
    const auto opened = server->openRtu(pty.peerEnd());
    ASSERT_TRUE(opened.is_ok()) << opened.error().toStdString();
    LinkSettings links;
    links.serialPorts = {pty.programEnd()};
    auto usbRegistry = makeRegistry(folder, links);
    UsbDataSource source(*usbRegistry);
    const auto connected = awaitFor(source.connect());
    ASSERT_TRUE(connected && connected->isSuccess()) << "the probe is answered";
    readsAndWritesAsTheSimulatedBoard(source, QStringLiteral("Error while reading address: %1").arg(kLastRegister + 1));
    awaitFor(source.disconnect());
}

TEST_F(BoardServerTest, TwoClientsAtOnceShareOneBoardAndEachIsAnnounced) {
    listen();
    QStringList connected, left;
    QObject::connect(server.get(), &BoardServer::clientConnected, [&](const QString &peer) { connected << peer; });
    QObject::connect(server.get(), &BoardServer::clientLeft, [&](const QString &peer) { left << peer; });
    auto first = wifi();
    auto second = wifi();
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 2; }));
    for (const QString &peer : connected) EXPECT_TRUE(peer.startsWith(QLatin1String("127.0.0.1:"))) << peer.toStdString();
    EXPECT_NE(connected[0], connected[1]);

    ASSERT_TRUE(write(*first, config->trimmerDROOPRegisterAddress(), 4242));
    EXPECT_EQ(read(*second, config->trimmerDROOPRegisterAddress()).value(), QList<quint32>{4242u}) << "one board behind both";

    awaitFor(first->disconnect());
    ASSERT_TRUE(waitUntil([&] { return left.size() == 1; }));
    EXPECT_EQ(left.first(), connected.first());
    EXPECT_EQ(read(*second, config->statusRegisterAddress()).value(), QList<quint32>{60u}) << "the other client is still served";
    awaitFor(second->disconnect());
    ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 0; }));
    EXPECT_EQ(left.size(), 2);
}

// A Modbus TCP frame: transaction 1, protocol 0, the length of unit and pdu, unit, pdu.
QByteArray tcpFrame(const QByteArray &pdu, quint8 unit = 1, quint16 protocol = 0, int lengthAdjust = 0) {
    QByteArray f;
    const int length = int(pdu.size()) + 1 + lengthAdjust;
    f.append(char(0)).append(char(1)).append(char(protocol >> 8)).append(char(protocol & 0xFF));
    f.append(char(length >> 8)).append(char(length & 0xFF)).append(char(unit)).append(pdu);
    return f;
}

QByteArray pdu(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes) b.append(char(v));
    return b;
}

TEST_F(BoardServerTest, EachMalformedRequestGetsItsExceptionOrLosesItsConnection) {
    listen();
    constexpr int closed = -1;
    const struct {
        const char *what;
        QByteArray frame;
        int exception; // the answer's exception code, or closed
    } cases[] = {
        {"read of 0 registers", tcpFrame(pdu({3, 0, 10, 0, 0})), 3},
        {"read of 126 registers", tcpFrame(pdu({3, 0, 0, 0, 126})), 3},
        {"read beyond the map", tcpFrame(pdu({3, 0, kLastRegister + 1, 0, 1})), 2},
        {"read across the map's end", tcpFrame(pdu({3, 0, kLastRegister, 0, 2})), 2},
        {"write beyond the map", tcpFrame(pdu({6, 0, kLastRegister + 1, 0, 1})), 2},
        {"write of 2 registers with 3 bytes", tcpFrame(pdu({16, 0, 10, 0, 2, 3, 0, 1, 0})), 3},
        {"write across the map's end", tcpFrame(pdu({16, 0, kLastRegister, 0, 2, 4, 0, 1, 0, 2})), 2},
        {"write coil", tcpFrame(pdu({5, 0, 10, 0xFF, 0})), 1},
        {"read input registers", tcpFrame(pdu({4, 0, 10, 0, 2})), 1},
        {"function 0x2B", tcpFrame(pdu({0x2B, 14, 1, 0})), 1},
        {"another unit", tcpFrame(pdu({3, 0, 10, 0, 2}), 7), 11},
        {"protocol 1", tcpFrame(pdu({3, 0, 10, 0, 2}), 1, 1), closed},
        {"length field too long", tcpFrame(pdu({3, 0, 10, 0, 2}), 1, 0, 4), closed},
        {"length field too short", tcpFrame(pdu({3, 0, 10, 0, 2}), 1, 0, -1), closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server->port()));
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(c.frame);
        ASSERT_TRUE(waitUntil([&] { return socket.bytesAvailable() >= 9 || socket.state() == QAbstractSocket::UnconnectedState; }));
        const QByteArray answer = socket.readAll();
        if (c.exception == closed) {
            EXPECT_TRUE(answer.isEmpty());
            EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
            continue;
        }
        ASSERT_EQ(answer.size(), 9) << answer.toHex().toStdString();
        EXPECT_EQ(answer.left(2), c.frame.left(2)) << "the request's transaction";
        EXPECT_EQ(quint8(answer[7]), quint8(c.frame[7]) | 0x80);
        EXPECT_EQ(int(answer[8]), c.exception);
    }
}

TEST_F(BoardServerTest, RandomBytesNeverStopTheServer) {
    listen();
    auto *random = QRandomGenerator::global();
    const quint32 seed = random->generate();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    QRandomGenerator bytes(seed);
    int accepted = 0, left = 0;
    QObject::connect(server.get(), &BoardServer::clientConnected, [&] { ++accepted; });
    QObject::connect(server.get(), &BoardServer::clientLeft, [&] { ++left; });
    for (int round = 0; round < 40; ++round) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server->port()));
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        QByteArray noise(1 + int(bytes.bounded(300)), Qt::Uninitialized);
        for (char &b : noise) b = char(bytes.bounded(256));
        // Half the rounds start as a plausible header so the noise gets past the framing.
        if (round % 2) noise = tcpFrame(noise.left(1 + int(bytes.bounded(20)))).left(7) + noise;
        socket.write(noise);
        ASSERT_TRUE(waitUntil([&] { return socket.bytesToWrite() == 0; }));
        socket.disconnectFromHost();
        ASSERT_TRUE(waitUntil([&] { return left == round + 1; })) << "round " << round;
    }
    EXPECT_EQ(accepted, 40);
    auto source = wifi();
    EXPECT_EQ(read(*source, config->statusRegisterAddress()).value(), QList<quint32>{60u});
    awaitFor(source->disconnect());
}

TEST_F(BoardServerTest, CloseDropsTheClientsAndTheListeningPort) {
    listen();
    const int port = server->port();
    auto source = wifi();
    ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 1; }));
    server->close();
    EXPECT_EQ(server->clientCount(), 0);
    const auto lost = read(*source, config->statusRegisterAddress());
    ASSERT_TRUE(lost.isError());
    EXPECT_TRUE(lost.error().is<DisconnectedBoardError>());
    awaitFor(source->disconnect());
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; })) << "nothing listens any more";
    server->close(); // twice is harmless
}

// The register view keeps the other half of a long word written one register at a time.
TEST_F(BoardServerTest, ASingleRegisterWriteKeepsTheOtherHalf) {
    SimulatedDataSource board(*registry);
    SimulatedRegisters registers(board, config->firstRegisterAddress(), kLastRegister);
    const int address = config->configuration1RegisterAddress();
    registers.write(address + 1, {0xABCD});
    EXPECT_EQ(board.fakeCache().value(address), 0xABCD5C0Cu);
    registers.write(address, {0x1234});
    EXPECT_EQ(registers.read(address, 2), (QList<quint16>{0x1234, 0xABCD}));
    EXPECT_EQ(registers.read(address + 1, 2), (QList<quint16>{0xABCD, 0x181A})) << "a read from an odd register";
    EXPECT_TRUE(registers.contains(kLastRegister, 1));
    EXPECT_FALSE(registers.contains(kLastRegister, 2));
    EXPECT_FALSE(registers.contains(config->firstRegisterAddress() - 1, 1));
    EXPECT_FALSE(registers.contains(0, 0));
}

} // namespace
