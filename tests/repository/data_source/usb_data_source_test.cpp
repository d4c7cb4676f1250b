/*
 * Runs UsbDataSource against pseudo-terminals, with a Modbus RTU peer on the far end playing the
 * board. A test starts its peer first, then connectTo puts the port names in the link settings,
 * builds a registry and connects, after which reads and writes are awaited one at a time. The
 * tests cover port probing and release, exclusive use, word order, the count of failed reads and
 * recovery from line faults. Open ports are found through /proc, so the tests need Linux.
 */
#include "repository/data_source/usb_data_source.h"

#include "utils/service_registry.h"

#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/other_user.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

using namespace orvato;
using namespace orvato::testing;

namespace {

// True while this process holds a file descriptor on the device behind path.
bool processHoldsOpen(const QString &path) {
    // The links under /proc/self/fd name the real device, so a path that is itself a link must be
    // resolved before comparing.
    const QString target = QFileInfo(path).canonicalFilePath();
    // QDir::System is needed because terminals are device files, which QDir::Files alone leaves
    // out.
    const auto fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fd : fds)
        if (fd.symLinkTarget() == target) return true;
    return false;
}

// One register pair holds a recognisable value among zeros, so a read from the wrong place shows.
// Address 5000 lies outside the table and serves as the one the board refuses.
RegisterTable boardTable() {
    RegisterTable table = zeroTable(0, 64);
    putLongWord(table, 30, 0x12345678);
    return table;
}

class UsbLink : public ::testing::Test {
protected:
    // MAX_ERRORS is 3 in the test configuration.
    std::unique_ptr<UsbDataSource> connectTo(const QStringList &ports) {
        LinkSettings links;
        links.serialPorts = ports;
        registry = makeRegistry(folder, links);
        auto source = std::make_unique<UsbDataSource>(*registry);
        const auto connected = awaitFor(source->connect());
        // A non-fatal check, because fatal ones need a function returning void. The streamed text
        // is evaluated on failure alone, so error() is not called on a successful result.
        EXPECT_TRUE(connected && connected->isSuccess()) << (connected ? connected->error().message().toStdString() : "hung");
        return source;
    }
    BoardResult<QList<quint32>> read(UsbDataSource &source, int address) {
        // A read that does not finish becomes an ordinary error saying "hung", so the caller has
        // no empty optional to dereference.
        return awaitFor(source.readUint32List(address, 2)).value_or(boardError<QList<quint32>>(OrvatoError(QStringLiteral("hung"))));
    }

    AssetFolder folder;
    std::unique_ptr<ServiceRegistry> registry;
};

TEST_F(UsbLink, ProbesEachCandidateAndStaysOnTheOneThatAnswers) {
    // Nothing answers on the silent pair, and it is listed first, so the source has to give it up
    // before it can reach the board.
    PtyPair silent, answering;
    ModbusPeer peer(ModbusPeer::Mode::rtu, boardTable(), answering.peerEnd());
    auto source = connectTo({silent.programEnd(), answering.programEnd()});
    EXPECT_FALSE(processHoldsOpen(silent.programEnd())) << "the silent port must be closed again";
    EXPECT_TRUE(processHoldsOpen(answering.programEnd()));
    EXPECT_EQ(read(*source, 30).value(), QList<quint32>{0x12345678u});
    EXPECT_TRUE(awaitFor(source->disconnect()));
    // Disconnecting a link that is already closed must also complete.
    EXPECT_TRUE(awaitFor(source->disconnect()));
    EXPECT_FALSE(processHoldsOpen(answering.programEnd()));
}

// Ports that opened and stayed silent are the link's plain failure; a port that
// would not even open is named, with why.
TEST_F(UsbLink, NoAnsweringPortSaysWhatEachPortFailedWith) {
    PtyPair silent;
    const QString missing = QStringLiteral("/nonexistent/tty");
    const QString gone = QStringLiteral("/nonexistent/tty is gone: the adapter was unplugged");
    struct Case {
        const char *name;
        QStringList ports;
        QString error;
    };
    // A single failing port gives its own message alone. With several, the text starts with "No
    // board answered: " and lists each port's reason, separated by "; ".
    const Case cases[] = {
        {"OnlySilence", {silent.programEnd()}, QStringLiteral("Connection failed")},
        {"OnlyAMissingPort", {missing}, gone},
        {"SilenceThenAMissingPort", {silent.programEnd(), missing},
         QStringLiteral("No board answered: ") + silent.programEnd() + QStringLiteral(": no answer; ") + gone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LinkSettings links;
        links.serialPorts = c.ports;
        registry = makeRegistry(folder, links);
        // Built directly because connectTo expects the connection to succeed.
        UsbDataSource source(*registry);
        const auto connected = awaitFor(source.connect());
        ASSERT_TRUE(connected && connected->isError());
        EXPECT_EQ(connected->error().message().toStdString(), c.error.toStdString());
        // A failed attempt must release the port too, or a later attempt would find it still held.
        EXPECT_FALSE(processHoldsOpen(silent.programEnd()));
    }
}

// No other program's requests may mix with the board's answers, and a closed link
// frees the port. Root opens any port, so the other program runs as nobody.
TEST_F(UsbLink, HoldsThePortForItselfWhileConnected) {
    const QString unavailable = nobodyCannotRun(QStringLiteral("/bin/sh"));
    if (!unavailable.isEmpty()) GTEST_SKIP() << unavailable.toStdString();
    PtyPair pty;
    ModbusPeer peer(ModbusPeer::Mode::rtu, boardTable(), pty.peerEnd());
    const QString device = deviceBehind(pty.programEnd());
    // Opening the permissions to everyone means a later refusal comes from the link's hold on the
    // port, not from the file mode.
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0666), 0);
    auto othersCanOpen = [&device] {
        QProcess other;
        // The shell opens the device for reading and writing and exits with an error if it cannot.
        // The extra "sh" fills $0, so that the device arrives as $1.
        other.start(kSetpriv, asNobody({QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec 3<>\"$1\""), QStringLiteral("sh"), device}));
        return other.waitForFinished(10000) && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
    };
    // Without this check, a user who could not open the port at all would make the refusal below
    // look like exclusive use.
    ASSERT_TRUE(othersCanOpen()) << "before the link takes it, the port is open to all";
    auto source = connectTo({pty.programEnd()});
    EXPECT_FALSE(othersCanOpen());
    // The refused attempt must not have disturbed the running link.
    EXPECT_EQ(read(*source, 30).value(), QList<quint32>{0x12345678u});
    EXPECT_TRUE(awaitFor(source->disconnect()));
    EXPECT_TRUE(othersCanOpen()) << "a closed link gives the port back";
}

TEST_F(UsbLink, WordOrderIsLowHalfFirstBothWays) {
    PtyPair pty;
    ModbusPeer peer(ModbusPeer::Mode::rtu, boardTable(), pty.peerEnd());
    auto source = connectTo({pty.programEnd()});
    ASSERT_TRUE(awaitFor(source->writeUint32(20, 0x12345678))->isSuccess());
    EXPECT_EQ(read(*source, 20).value(), QList<quint32>{0x12345678u});
    // The round trip above would also pass if both directions used the wrong order, so this read
    // straddles two values. Register 19 is 0 and forms the low half; register 20 holds the low
    // half 0x5678 and becomes the high half, giving 0x56780000.
    EXPECT_EQ(read(*source, 19).value(), QList<quint32>{0x56780000u});
    EXPECT_EQ(awaitFor(source->writeUint32(5000, 1))->error().message(), QStringLiteral("Write failed"));
    EXPECT_TRUE(awaitFor(source->disconnect()));
}

// With MAX_ERRORS at 3, the first three failures are plain read errors and the fourth is the
// verdict. The steps fail, fail, succeed, fail, fail: the last of these is failure four, and the
// next failure counts as one again.
TEST_F(UsbLink, FailedReadsAreCountedCumulativelyUntilTheBoardIsJudgedLost) {
    PtyPair pty;
    ModbusPeer peer(ModbusPeer::Mode::rtu, boardTable(), pty.peerEnd());
    auto source = connectTo({pty.programEnd()});

    struct Step {
        int address;
        const char *expected; // "" for a success
    };
    // 5000 is refused by the board; the success in between does not reset the count.
    const Step steps[] = {{5000, "Error while reading address: 5000"}, {5000, "Error while reading address: 5000"}, {30, ""},
                          {5000, "Error while reading address: 5000"}, {5000, "Board disconnected"},
                          {5000, "Error while reading address: 5000"}}; // the verdict restarts the count
    for (const Step &step : steps) {
        const auto r = read(*source, step.address);
        if (*step.expected == 0) {
            EXPECT_TRUE(r.isSuccess());
        } else {
            ASSERT_TRUE(r.isError());
            EXPECT_EQ(r.error().message().toStdString(), step.expected);
            const bool lost = QLatin1String(step.expected) == QLatin1String("Board disconnected");
            // The two error types exclude each other here: the read that reaches the verdict is
            // reported as a lost board, even though the board did answer with a refusal.
            EXPECT_EQ(r.error().is<DisconnectedBoardError>(), lost);
            EXPECT_EQ(r.error().is<RefusedRequestError>(), !lost) << "the board's exception answer says it refuses the request";
        }
    }
    EXPECT_TRUE(awaitFor(source->disconnect()));
}

TEST_F(UsbLink, KilledPeerIsJudgedLostAfterMaxErrorsAndARestartCanBeReached) {
    PtyPair pty;
    auto peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::rtu, boardTable(), pty.peerEnd());
    auto source = connectTo({pty.programEnd()});
    ASSERT_TRUE(read(*source, 30).isSuccess());
    // The pseudo-terminal stays open when the peer dies, so the port still exists and the reads
    // fail for want of an answer.
    peer->kill();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(read(*source, 30).error().is<DisconnectedBoardError>());
    // Silence is counted like a refusal: three failed reads are tolerated and the fourth means the
    // board is lost.
    EXPECT_TRUE(read(*source, 30).error().is<DisconnectedBoardError>());
    EXPECT_TRUE(awaitFor(source->disconnect()));

    // The new peer takes the same pair, so the board returns under the same port name and a newly
    // connected source must find it.
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::rtu, boardTable(), pty.peerEnd());
    source = connectTo({pty.programEnd()});
    EXPECT_EQ(read(*source, 30).value(), QList<quint32>{0x12345678u});
    EXPECT_TRUE(awaitFor(source->disconnect()));
}

// A real line loses, delays and garbles answers. Whatever happens to one answer,
// every value read afterwards must be its own register's: a late answer taken
// for a later request would shift every reading after it.
class UsbLineFaults : public UsbLink, public ::testing::WithParamInterface<const char *> {};

TEST_P(UsbLineFaults, EveryValueReadAfterAFaultyAnswerIsItsOwnRegisters) {
    RegisterTable table = zeroTable(0, 64);
    // The values all differ, so an answer belonging to another register cannot pass for the right
    // one.
    const QMap<int, quint32> values{{30, 0x43673000u}, {32, 0x4249ffffu}, {34, 0x414c0000u}};
    for (auto it = values.cbegin(); it != values.cend(); ++it) putLongWord(table, it.key(), it.value());
    FaultyRtuLine line(table);
    auto source = connectTo({line.device()});
    // Shows that the line works before the fault is armed, so the failure that follows is due to
    // the fault.
    ASSERT_EQ(read(*source, 30).value(), QList<quint32>{values[30]});

    line.arm(GetParam());
    const auto faulty = read(*source, 32);
    ASSERT_TRUE(faulty.isError()) << "the faulty answer itself is a failed read";
    EXPECT_FALSE(faulty.error().is<RefusedRequestError>()) << "a line fault is worth asking again";
    int successes = 0;
    for (int i = 0; i < 9; ++i) {
        // The addresses run 34, 30, 32 and repeat. The read after the faulty one asks for 34, so a
        // late answer for 32 would show up as 0x4249ffff where 0x414c0000 is expected.
        const int address = 30 + 2 * ((i + 2) % 3);
        const auto r = read(*source, address);
        if (r.isSuccess()) {
            ++successes;
            EXPECT_EQ(r.value(), QList<quint32>{values[address]}) << "read " << i << " of address " << address;
        } else {
            EXPECT_LT(i, 3) << "the line must be clean again after a few reads: " << r.error().message().toStdString();
            // The faulty read already counts as one failure, so with MAX_ERRORS at 3 two more are
            // tolerated; a third would make four and be judged a lost board.
            EXPECT_FALSE(r.error().is<DisconnectedBoardError>());
        }
    }
    // Nine reads less the three that are allowed to fail leave six.
    EXPECT_GE(successes, 6);
    EXPECT_TRUE(awaitFor(source->disconnect()));
}

// GoogleTest names may not contain spaces or dots, so the first word alone names the case: "late
// 1.2" becomes "late".
INSTANTIATE_TEST_SUITE_P(Faults, UsbLineFaults, ::testing::Values("late 1.2", "drop", "garble"),
                         [](const auto &info) { return std::string(QByteArray(info.param).split(' ').first().constData()); });

} // namespace
