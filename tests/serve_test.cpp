// orvato-cli serve as a Modbus master sees it: pymodbus's own client over TCP and
// over a socat pty pair, two clients at once, the signals that stop it, its usage.
#include "support/asset_folder.h"
#include "support/modbus_peer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <signal.h>

#include <memory>
#include <vector>

using namespace orvato::testing;

namespace {

// A running orvato-cli serve and what it has printed so far.
class Serve {
public:
    // Returns only once the ready line has appeared, so a test can connect straight away and read
    // the announced serial number and place from the fields. If it throws, the destructor below
    // does not run, but QProcess kills a running child when it is itself destroyed.
    Serve(const AssetFolder &folder, const QStringList &how) {
        _process.start(QStringLiteral(ORVATO_CLI_PATH), QStringList{QStringLiteral("--assets"), folder.path(), QStringLiteral("serve")} + how);
        if (!_process.waitForStarted(10000)) throw std::runtime_error("orvato-cli did not start");
        const QRegularExpressionMatch ready = waitForLine(QStringLiteral("^Serving the simulated \\w+ board, serial number (\\d+), as unit 1 on (.*)$"));
        if (!ready.hasMatch()) throw std::runtime_error("serve did not start: " + _out.toStdString() + _process.readAllStandardError().toStdString());
        serialNumber = ready.captured(1).toUInt();
        where = ready.captured(2);
        port = where.section(QLatin1Char(':'), -1).toInt();
    }
    // Tests that do not stop the server themselves rely on this kill. The wait lets the child be
    // reaped before the QProcess goes away.
    ~Serve() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.kill();
        _process.waitForFinished(5000);
    }
    // The first line printed so far or later that matches, within a generous limit.
    QRegularExpressionMatch waitForLine(const QString &pattern, int ms = 30000) {
        // With the multiline option ^ and $ match at each line break, so a pattern for one line
        // can be found anywhere in the accumulated output.
        const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
        QElapsedTimer timer;
        timer.start();
        // The match is tried before reading, so a line that arrived during an earlier wait is
        // found at once. Time running out or the process ending returns the failed match, which
        // callers test with hasMatch().
        for (;;) {
            const auto m = re.match(_out);
            if (m.hasMatch() || timer.elapsed() > ms || _process.state() == QProcess::NotRunning) return m;
            if (_process.waitForReadyRead(200)) _out += QString::fromUtf8(_process.readAllStandardOutput());
        }
    }
    // Every line printed when the process has ended.
    QString finish(int ms = 30000) {
        // The remaining output is added to what waitForLine() has already taken, so the result
        // starts at the ready line and not at the last wait. When the time runs out it returns
        // what has arrived until then.
        _process.waitForFinished(ms);
        _out += QString::fromUtf8(_process.readAllStandardOutput());
        return _out;
    }
    QProcess &process() { return _process; }

    // The rest of the ready line after "as unit 1 on": host and port for TCP, the device path for
    // a serial line.
    QString where;
    // The port really bound, which matters because most tests pass 0 and let the system pick a
    // free one.
    int port = 0;
    quint32 serialNumber = 0; // as announced

private:
    QProcess _process;
    QString _out;
};

// Runs the pymodbus client over its arguments; one JSON object a step.
QList<QJsonObject> pymodbus(const QStringList &how, const QJsonArray &steps) {
    QProcess p;
    // The client's error text goes straight to the test's own stderr, which keeps stdout purely
    // JSON for the parsing below.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(ORVATO_PEERS_DIR "/modbus_client.py")} + how + QStringList{QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact))});
    // A timeout is recorded as a failure but does not end the function, so callers still get a
    // list and must check its size before indexing it.
    EXPECT_TRUE(p.waitForFinished(60000));
    QList<QJsonObject> out;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object();
    return out;
}

// The default count of 2 reads a whole 32-bit word, which spans two registers. The client number
// picks which of the connections opened with --clients performs the step; 0 is the first.
QJsonObject step(const char *op, int address, int count = 2, QJsonArray values = {}, int client = 0) {
    return QJsonObject{{QStringLiteral("op"), QLatin1String(op)}, {QStringLiteral("address"), address}, {QStringLiteral("count"), count},
                       {QStringLiteral("values"), values}, {QStringLiteral("client"), client}};
}
QJsonObject registers(QJsonArray values) { return {{QStringLiteral("registers"), values}}; }
// Both constants must stay above kExchanges: globals of one source file are initialized in order
// of definition, and the table copies them.
const QJsonObject written{{QStringLiteral("written"), true}};
// Modbus exception code 2 is "illegal data address".
const QJsonObject illegalAddress{{QStringLiteral("exception"), 2}};

// The test configuration: status 60 at 10, configuration word 1 0x11185C0C at 14,
// set point 0x4373AE50 at 36; registers 0 to 81.
struct Exchange {
    // Shown in the failure message to tell which row went wrong.
    const char *what;
    QJsonObject request;
    QJsonObject answer;
};
// The rows run in order against one freshly started server, and each read-back depends on the
// write before it. Words travel low half first, so 0x11185C0C at 14 reads as 0x5C0C, 0x1118.
// Writing 0xBEEF to 36 alone must leave 0x4373 in 37. Register 81 is the last, so a read of three
// from 80 reaches 82 and is refused as a whole; the final row shows that refusals do not stop the
// service.
const Exchange kExchanges[] = {
    {"status", step("read", 10), registers({60, 0})},
    {"low half at the address", step("read", 14), registers({0x5C0C, 0x1118})},
    {"one register written", step("write1", 36, 1, {0xBEEF}), written},
    {"keeps its other half", step("read", 36), registers({0xBEEF, 0x4373})},
    {"two registers written", step("write", 24, 2, {0x5678, 0x1234}), written},
    {"read back", step("read", 24), registers({0x5678, 0x1234})},
    {"the last register", step("read", 81, 1), registers({0})},
    {"read beyond the map", step("read", 82, 1), illegalAddress},
    {"read across its end", step("read", 80, 3), illegalAddress},
    {"write beyond the map", step("write", 82, 1, {1}), illegalAddress},
    {"still serving", step("read", 10), registers({60, 0})},
};

// Sends the whole table in one client run, so all rows share a connection setup and the board's
// state.
void expectExchanges(const QStringList &how) {
    QJsonArray steps;
    for (const Exchange &e : kExchanges) steps.append(e.request);
    const QList<QJsonObject> answers = pymodbus(how, steps);
    // Guards the indexing below: a client that broke off early returns fewer answers than there
    // are rows.
    ASSERT_EQ(answers.size(), qsizetype(std::size(kExchanges)));
    for (qsizetype i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], kExchanges[i].answer) << kExchanges[i].what << ": " << QJsonDocument(answers[i]).toJson().toStdString();
}

TEST(Serve, PymodbusReadsWritesAndReadsBackOverTcp) {
    AssetFolder folder;
    // Port 0 asks the system for a free port, so tests running side by side do not collide; the
    // real one is read from the ready line.
    Serve serve(folder, {QStringLiteral("--tcp"), QStringLiteral("0")});
    EXPECT_TRUE(serve.where.startsWith(QLatin1String("127.0.0.1:"))) << "127.0.0.1 unless a host is given: " << serve.where.toStdString();
    expectExchanges({QStringLiteral("--port"), QString::number(serve.port)});
}

// A stand-in is one board: the same serial number and firmware at every read,
// 100001 unless --serial names another, so two stand-ins play two boards.
TEST(Serve, TheServedBoardKeepsOneIdentityAndServeSerialChoosesIt) {
    AssetFolder folder;
    struct Case {
        QStringList extra;
        quint32 serial;
    };
    for (const Case &c : {Case{{}, 100001}, Case{{QStringLiteral("--serial"), QStringLiteral("4343")}, 4343}}) {
        SCOPED_TRACE(c.serial);
        Serve serve(folder, QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + c.extra);
        EXPECT_EQ(serve.serialNumber, c.serial);
        // The expected answer is the serial number split low half first: 100001 is 0x186A1, so the
        // registers hold 34465 and 1, while 4343 fits the low half and leaves 0 in the high one.
        const QJsonObject serial = registers({int(c.serial & 0xFFFF), int(c.serial >> 16)});
        // Two reads in one run, because an identity made up afresh at each read would pass a
        // single one.
        const auto answers = pymodbus({QStringLiteral("--port"), QString::number(serve.port)}, {step("read", 2), step("read", 2)});
        EXPECT_EQ(answers, (QList<QJsonObject>{serial, serial}));
    }
}

TEST(Serve, PymodbusReadsWritesAndReadsBackOverASerialLine) {
    AssetFolder folder;
    PtyPair pty;
    // The server takes one end of the pty pair and the client the other; both on the same end
    // would not reach each other.
    Serve serve(folder, {QStringLiteral("--rtu"), pty.peerEnd()});
    EXPECT_EQ(serve.where, pty.peerEnd());
    expectExchanges({QStringLiteral("--rtu"), pty.programEnd()});
}

TEST(Serve, TwoClientsAtOnceShareTheBoardAndEachIsAnnounced) {
    AssetFolder folder;
    Serve serve(folder, {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    // The write goes through client 0 and the read of the same word through client 1, so the 7 can
    // only arrive if both connections act on one board.
    const QList<QJsonObject> answers = pymodbus({QStringLiteral("--port"), QString::number(serve.port), QStringLiteral("--clients"), QStringLiteral("2")},
                                                QJsonArray{step("write", 26, 2, {7, 0}, 0), step("read", 26, 2, {}, 1), step("read", 10, 2, {}, 0)});
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0], written);
    EXPECT_EQ(answers[1], registers({7, 0})) << "the second client sees the first one's write";
    EXPECT_EQ(answers[2], registers({60, 0}));
    // Both clients were connected before the first step, and both have left.
    ASSERT_TRUE(serve.waitForLine(QStringLiteral("(left[\\s\\S]*){2}")).hasMatch());
    ::kill(serve.process().processId(), SIGTERM);
    // The signal is sent after both "left" lines have been seen, so those lines come from clients
    // going away and not from the server shutting down.
    const QString out = serve.finish();
    const QRegularExpression line(QStringLiteral("^Client (127\\.0\\.0\\.1:\\d+) (connected|left)$"), QRegularExpression::MultilineOption);
    QStringList connected, left;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        (m.captured(2) == QLatin1String("connected") ? connected : left) << m.captured(1);
    }
    ASSERT_EQ(connected.size(), 2) << out.toStdString();
    EXPECT_NE(connected[0], connected[1]);
    // Clients may leave in another order than they came, so both lists are sorted before the
    // comparison.
    left.sort();
    connected.sort();
    EXPECT_EQ(left, connected) << out.toStdString();
}

TEST(Serve, SigintOrSigtermStopsItCleanlyWithAClientConnected) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        AssetFolder folder;
        Serve serve(folder, {QStringLiteral("--tcp"), QStringLiteral("0")});
        QTcpSocket client;
        client.connectToHost(QStringLiteral("127.0.0.1"), quint16(serve.port));
        ASSERT_TRUE(client.waitForConnected(10000));
        // Waits until the server has announced the client. A completed connect on the client's
        // side does not yet mean the server has accepted it, and an earlier signal might find no
        // client to drop.
        ASSERT_TRUE(serve.waitForLine(QStringLiteral("^Client 127\\.0\\.0\\.1:\\d+ connected$")).hasMatch());
        ::kill(serve.process().processId(), signal);
        const QString out = serve.finish();
        // A process ended by a signal's default action would count as a crash exit, so this
        // requires the signal to be handled.
        EXPECT_EQ(serve.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(serve.process().exitCode(), 0) << serve.process().readAllStandardError().toStdString();
        // Without the multiline option $ matches only at the end of the text, so these two lines
        // must be the last output, in this order.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("Client 127\\.0\\.0\\.1:\\d+ left\nStopped\n$")).match(out).hasMatch()) << out.toStdString();
        // waitForDisconnected() returns false on a socket that is already unconnected, hence the
        // look at the state first.
        EXPECT_TRUE(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(10000)) << "the client's socket was closed";
        QTcpSocket after;
        after.connectToHost(QStringLiteral("127.0.0.1"), quint16(serve.port));
        EXPECT_FALSE(after.waitForConnected(5000)) << "the port is closed";
    }
}

TEST(Serve, AClientBeyondSixteenIsRefusedAndSaidSo) {
    AssetFolder folder;
    Serve serve(folder, {QStringLiteral("--tcp"), QStringLiteral("0")});
    // Connections are taken in the order they came: the 17th finds 16 served.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // The sockets are kept in the vector so that they stay open; one closed early would free a
    // place and the 17th would be served.
    for (int i = 0; i < 16; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QStringLiteral("127.0.0.1"), quint16(serve.port));
        ASSERT_TRUE(held.back()->waitForConnected(10000)) << i;
    }
    QTcpSocket extra;
    extra.connectToHost(QStringLiteral("127.0.0.1"), quint16(serve.port));
    // Connecting still succeeds for the extra client, since the refusal comes afterwards as a
    // printed line and a closed connection.
    ASSERT_TRUE(extra.waitForConnected(10000));
    const auto refused = serve.waitForLine(QStringLiteral("^Client (127\\.0\\.0\\.1:(\\d+)) refused: 16 clients are served already$"));
    ASSERT_TRUE(refused.hasMatch());
    EXPECT_EQ(refused.captured(2).toInt(), extra.localPort()) << "the last one is refused";
    EXPECT_TRUE(extra.state() == QAbstractSocket::UnconnectedState || extra.waitForDisconnected(10000)) << "and its connection closed";
}

TEST(Serve, UsageErrorsAndPortsItCannotTake) {
    AssetFolder folder;
    QTcpServer taken;
    // Keeps a port occupied for the whole test, for the case below that tries to listen on it.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    // Exit code 2 goes with arguments that are wrong in themselves, such as port 70000, which is
    // above 65535, or both transports at once. Exit code 1 goes with well-formed arguments whose
    // port or device cannot be opened.
    const struct {
        QStringList args;
        int exitCode;
        const char *error;
    } cases[] = {
        {{}, 2, "one of --tcp or --rtu"},
        {{QStringLiteral("--tcp"), QStringLiteral("5020"), QStringLiteral("--rtu"), QStringLiteral("/dev/null")}, 2, "one of --tcp or --rtu"},
        {{QStringLiteral("--tcp"), QStringLiteral("port")}, 2, "--tcp takes [HOST:]PORT"},
        {{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:70000")}, 2, "--tcp takes [HOST:]PORT"},
        {{QStringLiteral("--tcp"), QStringLiteral(":5020")}, 2, "--tcp takes [HOST:]PORT"},
        {{QStringLiteral("--tcp"), QStringLiteral("5020"), QStringLiteral("--count"), QStringLiteral("2")}, 2, "serve does not take --count"},
        {{QStringLiteral("--tcp"), QString::number(taken.serverPort())}, 1, "cannot listen on 127.0.0.1"},
        {{QStringLiteral("--rtu"), QStringLiteral("/nonexistent/tty")}, 1, "cannot open /nonexistent/tty"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--serial"), QStringLiteral("0")}, 2, "--serial takes a serial number"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--serial"), QStringLiteral("12ab")}, 2, "--serial takes a serial number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        // Started directly and not through Serve, whose constructor throws when no ready line
        // comes.
        p.start(QStringLiteral(ORVATO_CLI_PATH), QStringList{QStringLiteral("--assets"), folder.path(), QStringLiteral("serve")} + c.args);
        // Also catches a bad argument that was accepted: the server would keep running and the
        // wait would fail.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String(c.error))) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

} // namespace
