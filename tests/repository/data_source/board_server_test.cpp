// The simulated board served as a Modbus slave, in this process, against our own
// Wi-Fi and USB links, against raw and random frames, and against clients that
// misbehave while another one is served.
#include "repository/data_source/board_server.h"

#include "repository/board_dump.h"
#include "repository/board_repository.h"

#include "boards/board.h"
#include "boards/board_configuration.h"
#include "model/long_word.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/data_source/usb_data_source.h"
#include "repository/data_source/wifi_data_source.h"
#include "utils/clock.h"
#include "utils/environment.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/test_registry.h"
#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTcpSocket>

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <utility>
#include <vector>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Registers 0 to 81 in the test configuration: its last long word is at 80.
constexpr int kLastRegister = 81;

// The server runs on the test's own thread, so it answers only while awaitFor or waitUntil turns
// the event loop. A blocking call to it made from here would wait for an answer that can't be
// produced.
class BoardServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry = makeRegistry(folder);
        ASSERT_TRUE(registry);
        config = &registry->get<BoardConfiguration>();
        server = std::make_unique<BoardServer>(*registry);
    }
    // Port 0 lets the system pick a free port, so tests running side by side don't collide;
    // server->port() then gives the real one. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void listen() {
        const auto listening = server->listenTcp(QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(listening.is_ok()) << listening.error().toStdString();
        ASSERT_GT(server->port(), 0);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and doesn't compile in a
    // function that returns one. The link is therefore returned even when connecting failed.
    std::unique_ptr<WifiDataSource> wifi() {
        auto source = std::make_unique<WifiDataSource>(wifiLinksTo(server->port(), 3000));
        const auto connected = awaitFor(source->connect());
        EXPECT_TRUE(connected && connected->isSuccess());
        return source;
    }
    // count is in registers, two to a long word: 2 gives one value, 4 gives two. A read that
    // doesn't finish in time becomes an error with the text "hung", so a caller has one kind of
    // failure to check.
    static BoardResult<QList<quint32>> read(BoardDataSource &source, int address, int count = 2) {
        return awaitFor(source.readUint32List(address, count)).value_or(boardError<QList<quint32>>(OrvatoError(QStringLiteral("hung"))));
    }
    // False for a refused write and for one that never finished alike.
    static bool write(BoardDataSource &source, int address, quint32 value) {
        const auto written = awaitFor(source.writeUint32(address, value));
        return written && written->isSuccess();
    }
    // The software configuration word of the board type the settings name.
    quint32 typeWord() const {
        // The type's three bits are set in a word that starts at 0, so comparing it with the
        // board's register also demands that all the other bits there are clear.
        const auto bits = BoardUtils::toBitList(simulatedBoard(registry->get<Environment>()).unwrap());
        return LongWord::fromUInt(0).setBit(config->avrTypeBit1(), bits[0]).setBit(config->avrTypeBit2(), bits[1]).setBit(config->avrTypeBit3(), bits[2]).toUInt();
    }

    // Reads, a write read back, a long read, the last long word and the first
    // address beyond the map, over any of our links.
    void readsAndWritesAsTheSimulatedBoard(BoardDataSource &source, const QString &outOfRangeText) {
        EXPECT_EQ(read(source, config->statusRegisterAddress()).value(), QList<quint32>{60u});
        // The constant pins the order of the halves: 0x5C0C is in the register at the address and
        // 0x1118 in the one after it. The write read back below couldn't show this by itself,
        // since halves swapped both ways would cancel out.
        EXPECT_EQ(read(source, config->configuration1RegisterAddress()).value(), QList<quint32>{0x11185C0Cu}) << "low half at the address";
        EXPECT_EQ(read(source, config->softwareConfigRegisterAddress()).value(), QList<quint32>{typeWord()});
        EXPECT_EQ(read(source, config->configuration1RegisterAddress(), 4).value(), (QList<quint32>{0x11185C0Cu, 0x0000181Au}));
        ASSERT_TRUE(write(source, config->trimmerVOLTRegisterAddress(), 0x12345678u));
        EXPECT_EQ(read(source, config->trimmerVOLTRegisterAddress()).value(), QList<quint32>{0x12345678u});
        // The last long word fills registers 80 and 81, so this is the highest address at which a
        // whole one fits.
        ASSERT_TRUE(write(source, kLastRegister - 1, 0xCAFEF00Du));
        EXPECT_EQ(read(source, kLastRegister - 1).value(), QList<quint32>{0xCAFEF00Du});
        // Asks for registers 82 and 83, both outside the map. The message is a parameter because
        // the two links word the same refusal differently: the USB one names the address.
        const auto beyond = read(source, kLastRegister + 1);
        ASSERT_TRUE(beyond.isError());
        EXPECT_EQ(beyond.error().message(), outOfRangeText);
        EXPECT_FALSE(beyond.error().is<DisconnectedBoardError>()) << "an exception answer is not a lost link";
        EXPECT_EQ(read(source, config->statusRegisterAddress()).value(), QList<quint32>{60u}) << "the link still works";
    }

    // Members are destroyed from the last to the first: the server goes before the registry it was
    // built on, and the registry before its folder. config points into the registry and must be
    // set again if the registry is replaced.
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
    // The server opens one end of the pair as its serial line and our USB link opens the other, so
    // no real port is needed.
    PtyPair pty;
    const auto opened = server->openRtu(pty.peerEnd());
    ASSERT_TRUE(opened.is_ok()) << opened.error().toStdString();
    LinkSettings links;
    links.serialPorts = {pty.programEnd()};
    // The link gets a registry of its own, whose only serial port is the pty; the server keeps
    // working from the fixture's registry.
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
    // A client can be connected before the server has announced it, because the system completes
    // the handshake by itself. The lists are therefore waited for before they are indexed.
    ASSERT_TRUE(waitUntil([&] { return connected.size() == 2; }));
    for (const QString &peer : connected) EXPECT_TRUE(peer.startsWith(QLatin1String("127.0.0.1:"))) << peer.toStdString();
    // Both peers have the same host, so only the port tells them apart.
    EXPECT_NE(connected[0], connected[1]);

    ASSERT_TRUE(write(*first, config->trimmerDROOPRegisterAddress(), 4242));
    EXPECT_EQ(read(*second, config->trimmerDROOPRegisterAddress()).value(), QList<quint32>{4242u}) << "one board behind both";

    awaitFor(first->disconnect());
    ASSERT_TRUE(waitUntil([&] { return left.size() == 1; }));
    // The first link was connected before the second one was made, so the first name announced is
    // its name.
    EXPECT_EQ(left.first(), connected.first());
    EXPECT_EQ(read(*second, config->statusRegisterAddress()).value(), QList<quint32>{60u}) << "the other client is still served";
    awaitFor(second->disconnect());
    // The client's disconnect finishes on its own side first; the server notices later, in the
    // event loop.
    ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 0; }));
    EXPECT_EQ(left.size(), 2);
}

// A Modbus TCP frame: transaction 1, protocol 0, the length of unit and pdu, unit, pdu.
QByteArray tcpFrame(const QByteArray &pdu, quint8 unit = 1, quint16 protocol = 0, int lengthAdjust = 0) {
    QByteArray f;
    // The length field counts the unit byte and the pdu. For the pdu 3, 0, 10, 0, 2 it is 6 and
    // the whole frame has 12 bytes, with the function code at index 7. lengthAdjust makes the
    // field lie while the bytes sent stay the same.
    const int length = int(pdu.size()) + 1 + lengthAdjust;
    f.append(char(0)).append(char(1)).append(char(protocol >> 8)).append(char(protocol & 0xFF));
    f.append(char(length >> 8)).append(char(length & 0xFF)).append(char(unit)).append(pdu);
    return f;
}

// Takes ints so that bytes above 127, such as 0xFF, can be written without a cast; each one is cut
// to its low 8 bits.
QByteArray pdu(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes) b.append(char(v));
    return b;
}

TEST_F(BoardServerTest, EachMalformedRequestGetsItsExceptionOrLosesItsConnection) {
    listen();
    // Negative, so it can't be mistaken for an exception code.
    constexpr int closed = -1;
    // The codes also fix the order of the checks. 126 registers from 0 are one over Modbus's limit
    // of 125 and also run past register 81, yet the answer must be 3 (bad value) and not 2 (bad
    // address): the count is judged first. Two registers from 81 are a valid count, but the second
    // would be 82, so that is a 2.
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
        {"read one byte short", tcpFrame(pdu({3, 0, 10, 0})), 3},
        {"read one byte long", tcpFrame(pdu({3, 0, 10, 0, 2, 0})), 3},
        {"write one byte long", tcpFrame(pdu({6, 0, 10, 0, 2, 0})), 3},
        {"write of 1 register with 3 bytes of values", tcpFrame(pdu({16, 0, 10, 0, 1, 2, 0, 1, 0})), 3},
        {"protocol 1", tcpFrame(pdu({3, 0, 10, 0, 2}), 1, 1), closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, so one that the server closes can't spoil the next.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server->port()));
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(c.frame);
        // An exception answer is 9 bytes: the 7-byte header, the function and the code. Waiting
        // for a closed connection as well lets a wrong outcome fail in the checks below instead of
        // by timeout.
        ASSERT_TRUE(waitUntil([&] { return socket.bytesAvailable() >= 9 || socket.state() == QAbstractSocket::UnconnectedState; }));
        const QByteArray answer = socket.readAll();
        if (c.exception == closed) {
            EXPECT_TRUE(answer.isEmpty());
            EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
            continue;
        }
        ASSERT_EQ(answer.size(), 9) << answer.toHex().toStdString();
        EXPECT_EQ(answer.left(2), c.frame.left(2)) << "the request's transaction";
        // An exception repeats the request's function with the top bit set, so a refused read, 3,
        // comes back as 0x83.
        EXPECT_EQ(quint8(answer[7]), quint8(c.frame[7]) | 0x80);
        EXPECT_EQ(int(answer[8]), c.exception);
    }
}

TEST_F(BoardServerTest, RandomBytesNeverStopTheServer) {
    listen();
    auto *random = QRandomGenerator::global();
    // The seed is new in each run and is printed with any failure. All later choices come from the
    // generator it starts, so putting the printed seed here repeats the same bytes.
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
        // 1 to 300 bytes, never none. The content needs no initial value because the loop below
        // sets every byte.
        QByteArray noise(1 + int(bytes.bounded(300)), Qt::Uninitialized);
        for (char &b : noise) b = char(bytes.bounded(256));
        // Half the rounds start as a plausible header so the noise gets past the framing.
        if (round % 2) noise = tcpFrame(noise.left(1 + int(bytes.bounded(20)))).left(7) + noise;
        // In odd rounds the 7 header bytes announce a pdu of at most 20 bytes. The noise after
        // them fills it, and whatever is left over arrives where the next header would be.
        socket.write(noise);
        ASSERT_TRUE(waitUntil([&] { return socket.bytesToWrite() == 0; }));
        socket.disconnectFromHost();
        // Each connection must be reported as left exactly once, whether the server dropped it or
        // the client went away. A missing report times out here, and a surplus one makes the count
        // overshoot in the next round.
        ASSERT_TRUE(waitUntil([&] { return left == round + 1; })) << "round " << round;
    }
    EXPECT_EQ(accepted, 40);
    auto source = wifi();
    EXPECT_EQ(read(*source, config->statusRegisterAddress()).value(), QList<quint32>{60u});
    awaitFor(source->disconnect());
}

TEST_F(BoardServerTest, CloseDropsTheClientsAndTheListeningPort) {
    listen();
    // Read before close(), since the port is needed afterwards to show that nobody listens there.
    const int port = server->port();
    auto source = wifi();
    ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 1; }));
    server->close();
    // Checked without a wait: close() must have let go of its clients by the time it returns.
    EXPECT_EQ(server->clientCount(), 0);
    const auto lost = read(*source, config->statusRegisterAddress());
    ASSERT_TRUE(lost.isError());
    // This is the error that the exception answer in readsAndWritesAsTheSimulatedBoard must not
    // be: here the link itself is gone.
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
    // address + 1 is the high half, so 0x11185C0C becomes 0xABCD5C0C. The write of 0x1234 at
    // address then replaces the low half and leaves 0xABCD standing.
    registers.write(address + 1, {0xABCD});
    EXPECT_EQ(board.fakeCache().value(address), 0xABCD5C0Cu);
    registers.write(address, {0x1234});
    EXPECT_EQ(registers.read(address, 2), (QList<quint16>{0x1234, 0xABCD}));
    EXPECT_EQ(registers.read(address + 1, 2), (QList<quint16>{0xABCD, 0x181A})) << "a read from an odd register";
    EXPECT_TRUE(registers.contains(kLastRegister, 1));
    EXPECT_FALSE(registers.contains(kLastRegister, 2));
    EXPECT_FALSE(registers.contains(config->firstRegisterAddress() - 1, 1));
    // An empty range counts as outside the map, whatever its address.
    EXPECT_FALSE(registers.contains(0, 0));
}

// Answers no to a load plan, so even a load that did ask would write nothing to the board.
QCoro::Task<bool> writeNothing() { co_return false; }

// Served, the simulated board stands in for a board: two dumps in a row are
// the same rows, a dump loaded back finds nothing to change, and a value
// written reads back. The board's own clock stands still: only time moves
// its measurements, and reading does not.
TEST(ServedBoard, TwoDumpsAreTheSameAndLoadingOneBackChangesNothing) {
    AssetFolder folder;
    // The board's side has its own registry and its own clock, which nothing in this test moves
    // on. The clock made below belongs to the program's side; if the two were one, waiting for a
    // dump would also move the measurements.
    auto boardRegistry = makeRegistry(folder, {}, std::make_shared<VirtualClock>());
    ASSERT_TRUE(boardRegistry);
    BoardServer server(*boardRegistry);
    ASSERT_TRUE(server.listenTcp(QStringLiteral("127.0.0.1"), 0).is_ok());
    const LinkSettings links = wifiLinksTo(server.port(), 3000);
    auto clock = std::make_shared<VirtualClock>();
    // The factory ignores the type it is asked for and makes a Wi-Fi link to the server above, so
    // the repository goes through real Modbus TCP.
    auto registry = makeRegistry(folder, links, clock, [links](DataSourceType) { return std::make_shared<WifiDataSource>(links); });
    ASSERT_TRUE(registry);
    auto &repository = registry->get<BoardRepository>();
    ASSERT_TRUE(awaitFor(repository.connect(DataSourceType::wifi))->isSuccess());

    // The rows of a dump, its header (stamped with the time) left out.
    const auto dumpRows = [&]() -> QStringList {
        const auto dump = awaitAdvancing(getDump(*registry), *clock);
        EXPECT_TRUE(dump && dump->is_ok());
        // A failed dump gives no rows. The check that the first dump isn't empty matters for this
        // reason: two failed dumps would otherwise compare equal.
        if (!dump || dump->is_err()) return {};
        QStringList rows = dump->value().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        rows.removeIf([](const QString &line) { return line.startsWith(QLatin1Char('%')); });
        return rows;
    };
    const QStringList first = dumpRows();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(dumpRows(), first);

    int asked = 0;
    // Counts the times it is asked. Since the rows come from this same board, the plan should be
    // empty and the question never put.
    ConfirmDumpLoad confirm = [&asked](DumpLoadPlan) {
        ++asked;
        return writeNothing();
    };
    const auto loaded = awaitAdvancing(loadDumpOnBoard(*registry, first.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), registry->get<DumpLog>(), confirm), *clock);
    ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().toStdString() : "timed out");
    EXPECT_TRUE(loaded->value().plan.changes.isEmpty());
    EXPECT_EQ(asked, 0);

    const int setPoint = 2; // writable, with no default in the test map
    // As an IEEE float, 0x43678000 has the exponent 134 - 127 = 7 and the mantissa 1.80859375, and
    // 1.80859375 x 128 = 231.5.
    ASSERT_TRUE(awaitFor(repository.writeLongWord(setPoint, LongWord::fromUInt(0x43678000u), checkedBoard(repository)))->isSuccess()); // 231.5
    for (int i = 0; i < 2; ++i) EXPECT_EQ(awaitFor(repository.readLongWord(setPoint))->value().toUInt(), 0x43678000u);
    awaitFor(repository.disconnect());
}

// A misbehaving client on a plain socket: it sends exactly the bytes it is given.
class RawClient {
public:
    // connect() blocks only until the system has completed the handshake, which happens before the
    // server accepts. connected therefore doesn't mean that the server knows the client; tests
    // wait for clientCount() for that.
    explicit RawClient(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = _fd != -1 && ::connect(_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~RawClient() {
        if (_fd != -1) ::close(_fd);
    }
    // The object owns its descriptor, and a copy would close the same number a second time.
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // MSG_NOSIGNAL makes writing to a connection the server has closed an ordinary failure;
    // without it SIGPIPE would end the test process. A partial send counts as failed too.
    bool send(const QByteArray &bytes) const { return ::send(_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size(); }
    // Takes what the server sent so far without waiting; notes when it ended the connection.
    void poll() {
        char buffer[512];
        for (;;) {
            // Must not wait: the server runs on this same thread and couldn't send anything while
            // recv blocked.
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                received.append(buffer, qsizetype(n));
                continue;
            }
            // 0 is an orderly end. An error such as a reset is an end as well, while "nothing
            // there yet" and an interrupted call leave the connection open for the next poll.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
            return;
        }
    }
    bool closedByServer() {
        poll();
        return closed;
    }

    bool connected = false;
    bool closed = false;
    QByteArray received;

private:
    int _fd = -1;
};

using Registers = std::optional<std::vector<uint16_t>>;

// Two registers as a second, well-behaved master reads them through libmodbus.
// Its calls block, so it runs on a thread of its own while this thread's event
// loop serves it.
std::future<Registers> readAsAnotherMaster(int port, int address) {
    // launch::async forces a real thread. A deferred call would run inside get(), on the thread
    // that serves, and wait for itself.
    return std::async(std::launch::async, [port, address]() -> Registers {
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
        if (!ctx) return std::nullopt;
        modbus_set_response_timeout(ctx, 10, 0); // a loaded machine, not a slow server
        // Stays empty unless both registers were read, so a failed connection or read can't pass
        // for a pair of zeros.
        Registers values;
        if (modbus_connect(ctx) == 0) {
            uint16_t words[2] = {};
            if (modbus_read_registers(ctx, address, 2, words) == 2) values = std::vector<uint16_t>{words[0], words[1]};
            modbus_close(ctx);
        }
        modbus_free(ctx);
        return values;
    });
}

// Asks without waiting, so it can serve as a waitUntil condition while the event loop goes on
// serving the other thread.
template <typename T> bool ready(const std::future<T> &f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

// The server's deadlines on a virtual clock that only the test moves on.
class BoardServerClientsTest : public BoardServerTest {
protected:
    // Replaces the base SetUp and doesn't call it: the virtual clock has to be in the registry
    // before the server is built from it.
    void SetUp() override {
        clock = std::make_shared<VirtualClock>();
        registry = makeRegistry(folder, {}, clock);
        ASSERT_TRUE(registry);
        config = &registry->get<BoardConfiguration>();
        server = std::make_unique<BoardServer>(*registry);
        QObject::connect(server.get(), &BoardServer::clientDropped, [this](const QString &, const QString &reason) { dropped << reason; });
    }
    // The status register holds 60 in its low half.
    void expectServedMeanwhile() {
        // A server that waited for the bytes of one client would hold up this thread and the
        // second master with it. The long word 60 arrives as 60 and then 0, low half first.
        auto other = readAsAnotherMaster(server->port(), config->statusRegisterAddress());
        ASSERT_TRUE(waitUntil([&] { return ready(other); }));
        EXPECT_EQ(other.get(), Registers(std::vector<uint16_t>{60, 0})) << "another client is served meanwhile";
    }

    std::shared_ptr<VirtualClock> clock;
    QStringList dropped;
};

TEST_F(BoardServerClientsTest, AMisbehavingClientIsAnsweredOrDroppedWhileAnotherIsServed) {
    listen();
    // The three ends a client can meet: an exception answer with the connection kept, a drop that
    // needs no time to pass, and a drop only when a deadline is reached.
    enum class Fate { answered, droppedAtOnce, droppedWhenSilent };
    // The garbage has "T " where the protocol number belongs, which isn't 0. The largest pdu is
    // 253 bytes: 0x41 with 252 more gives a full frame of 260 and is answered, and one byte more
    // is dropped. 0xFFFF - 6 added to the true length of 6 gives 65535. In the read, 0x07D0 is
    // 2000; the write's 124 registers are one over the limit of 123.
    const struct {
        const char *what;
        QByteArray bytes;
        Fate fate;
        int exception;   // answered: the exception code
        qint64 silentMs; // droppedWhenSilent: how long the server waits for it
    } cases[] = {
        {"garbage", QByteArray("GET / HTTP/1.1\r\nHost: board\r\n\r\n"), Fate::droppedAtOnce, 0, 0},
        {"a length field of 65535", tcpFrame(pdu({3, 0, 10, 0, 2}), 1, 0, 0xFFFF - 6), Fate::droppedAtOnce, 0, 0},
        {"a frame one byte longer than any", tcpFrame(pdu({0x41}) + QByteArray(253, 'x')), Fate::droppedAtOnce, 0, 0},
        {"the longest frame, of a function the board lacks", tcpFrame(pdu({0x41}) + QByteArray(252, 'x')), Fate::answered, 1, 0},
        {"a read of 2000 registers", tcpFrame(pdu({3, 0, 10, 0x07, 0xD0})), Fate::answered, 3, 0},
        {"a write of 124 registers", tcpFrame(pdu({16, 0, 0, 0, 124, 248, 0, 1, 0, 2})), Fate::answered, 3, 0},
        {"a length promising more than is sent", tcpFrame(pdu({3, 0, 10, 0, 2}), 1, 0, 20), Fate::droppedWhenSilent, 0, BoardServer::kFrameMs},
        {"half a header, then nothing", tcpFrame(pdu({3, 0, 10, 0, 2})).left(4), Fate::droppedWhenSilent, 0, BoardServer::kFrameMs},
        {"a header and part of its frame, then nothing", tcpFrame(pdu({3, 0, 10, 0, 2})).left(9), Fate::droppedWhenSilent, 0, BoardServer::kFrameMs},
        {"a connection and nothing else", QByteArray(), Fate::droppedWhenSilent, 0, BoardServer::kIdleMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, since the checks below count the reasons of this client alone.
        dropped.clear();
        {
            // The block closes the client at its end, and the wait after it lets the server forget
            // it. Otherwise the next case could take the old client for its own when it waits for
            // a count of 1.
            RawClient bad(server->port());
            ASSERT_TRUE(bad.connected);
            ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 1; }));
            if (!c.bytes.isEmpty()) {
                ASSERT_TRUE(bad.send(c.bytes));
            }
            expectServedMeanwhile();
            switch (c.fate) {
            case Fate::answered:
                ASSERT_TRUE(waitUntil([&] { return bad.closedByServer() || bad.received.size() >= 9; }));
                ASSERT_EQ(bad.received.size(), 9) << bad.received.toHex().toStdString();
                EXPECT_EQ(bad.received.left(2), c.bytes.left(2)) << "the request's transaction";
                EXPECT_EQ(quint8(bad.received[7]), quint8(c.bytes[7]) | 0x80);
                EXPECT_EQ(int(bad.received[8]), c.exception);
                EXPECT_TRUE(dropped.isEmpty());
                break;
            case Fate::droppedAtOnce:
                ASSERT_TRUE(waitUntil([&] { return bad.closedByServer(); }));
                EXPECT_TRUE(bad.received.isEmpty());
                EXPECT_EQ(dropped.size(), 1) << "the server says why";
                break;
            case Fate::droppedWhenSilent:
                // The other client has left; no time has passed, so this one is
                // still held: the server served the other without waiting on it.
                ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 1; }));
                EXPECT_FALSE(bad.closedByServer());
                // One millisecond short of the deadline the client must still be held, and the
                // next one must drop it, which pins the limit exactly. settle() lets a drop that
                // came too early show before the count is read.
                clock->advance(std::chrono::milliseconds(c.silentMs - 1));
                settle();
                EXPECT_EQ(server->clientCount(), 1) << "dropped before its time";
                clock->advance(std::chrono::milliseconds(1));
                ASSERT_TRUE(waitUntil([&] { return bad.closedByServer(); }));
                EXPECT_TRUE(bad.received.isEmpty());
                EXPECT_EQ(dropped.size(), 1) << "the server says why";
                break;
            }
        }
        ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 0; }));
    }
}

TEST_F(BoardServerClientsTest, ClientsBeyondTheBoundAreRefusedAndSilentOnesDoNotKeepTheirPlaces) {
    listen();
    QStringList refused;
    QObject::connect(server.get(), &BoardServer::clientRefused, [&](const QString &peer) { refused << peer; });
    // Held by pointer, because a RawClient can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<RawClient>> silent;
    // One at a time: a connection waiting in a full backlog would block this thread.
    for (int i = 1; i <= BoardServer::kMaxClients; ++i) {
        silent.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_TRUE(silent.back()->connected);
        ASSERT_TRUE(waitUntil([&] { return server->clientCount() == i; }));
    }

    // The system accepts the connection before the server sees it, so a refusal shows as a close
    // after connecting and not as a failed connect.
    RawClient extra(server->port());
    ASSERT_TRUE(waitUntil([&] { return extra.closedByServer(); })) << "one more is closed at once";
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.first().startsWith(QLatin1String("127.0.0.1:"))) << refused.first().toStdString();
    EXPECT_EQ(server->clientCount(), BoardServer::kMaxClients);
    for (auto &s : silent) EXPECT_FALSE(s->closedByServer()) << "those served before keep their places";

    silent.pop_back(); // a place freed by a client leaving is taken again
    ASSERT_TRUE(waitUntil([&] { return server->clientCount() == BoardServer::kMaxClients - 1; }));
    expectServedMeanwhile();

    // All of the silent clients connected at the same virtual time, so a single step brings every
    // one of them to its deadline.
    clock->advance(std::chrono::milliseconds(BoardServer::kIdleMs));
    ASSERT_TRUE(waitUntil([&] { return server->clientCount() == 0; }));
    for (auto &s : silent) EXPECT_TRUE(waitUntil([&] { return s->closedByServer(); }));
    // One less than the bound: the client popped above left by itself, and neither the refused one
    // nor the well-behaved master counts as dropped.
    EXPECT_EQ(dropped.size(), BoardServer::kMaxClients - 1);
    expectServedMeanwhile();
    EXPECT_EQ(refused.size(), 1);
}

// Modbus RTU's check: CRC-16, polynomial 0xA001, low byte first.
QByteArray withCrc(QByteArray frame) {
    // Each byte is mixed into the low end and shifted out bit by bit, with the polynomial applied
    // whenever a 1 falls out. A frame of the single byte 1 starts as 0xFFFE and ends as 0x807E, so
    // the result is 01 7E 80.
    quint16 crc = 0xFFFF;
    for (char b : frame) {
        crc ^= quint8(b);
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return frame.append(char(crc & 0xFF)).append(char(crc >> 8));
}

// A stream handed to the server: one end of a socketpair, the other the test's.
struct StreamPair {
    StreamPair() { ok = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0; }
    ~StreamPair() {
        if (fds[1] != -1) ::close(fds[1]);
    }
    // Hands over ownership: the number is forgotten here, so the destructor closes only the test's
    // end and a second call gives -1.
    int serverEnd() { return std::exchange(fds[0], -1); }
    bool write(const QByteArray &bytes) const { return ::send(fds[1], bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size(); }
    // What came, and why the reading stopped: n bytes came, the server closed
    // its end (after what it sent), or neither happened in time.
    struct Received {
        enum Outcome { complete, closed, timedOut };
        QByteArray bytes;
        Outcome outcome = timedOut;
    };
    // Stops once at least n bytes are there. One recv may bring more than n, and they are all
    // kept, so comparing the whole of bytes also catches an answer that is too long.
    Received read(qsizetype n) const {
        Received got;
        const bool ended = waitUntil([&] {
            char buffer[300];
            const ssize_t r = ::recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
            if (r > 0) got.bytes.append(buffer, qsizetype(r));
            if (r == 0) got.outcome = Received::closed;
            else if (got.bytes.size() >= n) got.outcome = Received::complete;
            return r == 0 || got.bytes.size() >= n;
        });
        if (!ended) got.outcome = Received::timedOut;
        return got;
    }
    // Whether the server closed its end, with nothing more sent.
    bool closedByServer() const {
        // One stray byte would end this read as complete and make the result false, so it also
        // proves that nothing followed the expected answer.
        const Received after = read(1);
        return after.outcome == Received::closed && after.bytes.isEmpty();
    }
    // Ends only the sending direction. The server sees the end of the stream while this side can
    // still read, and so can observe the server closing its own end.
    void endWriting() const { ::shutdown(fds[1], SHUT_WR); }

    bool ok = false;
    int fds[2] = {-1, -1};
};

TEST_F(BoardServerClientsTest, AnAdoptedStreamIsServedAsATcpClientOrAsASerialLine) {
    // A serial frame has no header: the unit comes first and the CRC last. In the answers, 4 is
    // the number of value bytes and 0, 60, 0, 0 the long word 60 with its low half first. TCP
    // cases come after serial ones, so a lost line must leave the server free to take clients
    // again.
    const struct {
        const char *what;
        bool rtu;
        QByteArray request;
        QByteArray answer;
    } cases[] = {
        {"TCP client", false, tcpFrame(pdu({3, 0, 10, 0, 2})), tcpFrame(pdu({3, 4, 0, 60, 0, 0}))},
        {"TCP client asking unit 7", false, tcpFrame(pdu({3, 0, 10, 0, 2}), 7), tcpFrame(pdu({0x83, 11}), 7)},
        {"serial line", true, withCrc(pdu({1, 3, 0, 10, 0, 2})), withCrc(pdu({1, 3, 4, 0, 60, 0, 0}))},
        {"serial line, read beyond the map", true, withCrc(pdu({1, 3, 0, kLastRegister + 1, 0, 1})), withCrc(pdu({1, 0x83, 2}))},
        // An exception answer sets the function's top bit: a code that has it
        // already is no request and gets no answer, only the read after it does.
        {"TCP client, function 0xE4 then a read", false, tcpFrame(pdu({0xE4, 0, 1})) + tcpFrame(pdu({3, 0, 10, 0, 2})),
         tcpFrame(pdu({3, 4, 0, 60, 0, 0}))},
        {"serial line, function 0xE4 then a read", true, withCrc(pdu({1, 0xE4})) + withCrc(pdu({1, 3, 0, 10, 0, 2})),
         withCrc(pdu({1, 3, 4, 0, 60, 0, 0}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StreamPair pair;
        ASSERT_TRUE(pair.ok);
        int left = 0;
        bool lost = false;
        // The context of both connections. It is declared after left and lost, so it is destroyed
        // first and cuts the handlers off before the variables they write to are gone.
        QObject scope;
        QObject::connect(server.get(), &BoardServer::clientLeft, &scope, [&] { ++left; });
        QObject::connect(server.get(), &BoardServer::lineLost, &scope, [&] { lost = true; });
        const auto served = c.rtu ? server->serveRtuStream(pair.serverEnd()) : server->adoptClient(pair.serverEnd());
        ASSERT_TRUE(served.is_ok()) << served.error().toStdString();
        ASSERT_TRUE(pair.write(c.request));
        const auto answer = pair.read(c.answer.size());
        EXPECT_EQ(answer.outcome, StreamPair::Received::complete);
        EXPECT_EQ(answer.bytes.toHex().toStdString(), c.answer.toHex().toStdString());
        pair.endWriting();
        if (c.rtu)
            EXPECT_TRUE(waitUntil([&] { return lost; })) << "the end of the stream is a lost line";
        else
            EXPECT_TRUE(waitUntil([&] { return left == 1 && server->clientCount() == 0; }));
        EXPECT_TRUE(pair.closedByServer()) << "the server let go of its end";
    }
    StreamPair refused;
    ASSERT_TRUE(refused.ok);
    // This line is left open, unlike those in the loop, and its being served is what makes
    // adoptClient fail below.
    ASSERT_TRUE(server->serveRtuStream(refused.serverEnd()).is_ok());
    StreamPair tcp;
    ASSERT_TRUE(tcp.ok);
    // The stream belongs to the server from the moment of the call, even when it is refused, so
    // the caller must not close it.
    EXPECT_TRUE(server->adoptClient(tcp.serverEnd()).is_err()) << "a serial line has no TCP clients";
    EXPECT_TRUE(tcp.closedByServer()) << "and the stream was closed";
}

} // namespace
