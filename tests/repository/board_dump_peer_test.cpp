// Dump files over the Wi-Fi link to the pymodbus board peer: the saved file
// byte for byte, and what a load writes as the peer records it, whether or
// not the board serves reads of several long words.
#include "repository/board_dump.h"

#include "support/register_map.h"
#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

using Writes = QList<std::pair<int, QList<quint16>>>;

// The test register map: VOLT 10 (read-only), SET 2 (writable float), CNT 40
// (read-only), OFS 12 (writable int), CFG 10, SW 0, TOP 80 (read-only).
class DumpOverTheLink : public WifiPeerFixture {
protected:
    // The saved file's date is this clock's.
    DumpOverTheLink() { clock = std::make_shared<VirtualClock>(saved().toMSecsSinceEpoch()); }

    // maxRead: the peer refuses reads of more registers, 0: none.
    void startBoard(QList<int> frozen = {}, int maxRead = 0) {
        RegisterTable table = blankBoard();
        putLongWord(table, 10, 0x43668000); // 230.5
        putLongWord(table, 2, 0x43700000);  // 240
        putLongWord(table, 40, 4294967295u);
        putLongWord(table, 12, 0xFFFFFFFD); // -3
        putLongWord(table, 80, 7);
        startPeer(table, frozen, maxRead);
        // The link records its transactions, so a test sees what the board was asked and answered.
        traffic = std::make_shared<BusTrafficLog>();
        const LinkSettings links = peerLinks();
        ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer([links, t = traffic](DataSourceType) { return std::make_shared<WifiDataSource>(links, t); }));
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    }
    // The reads of more than one long word the board was asked for.
    QList<Transaction> blockReads() const {
        QList<Transaction> blocks;
        for (const Transaction &t : traffic->since(0).transactions)
            if (t.function == TrafficFunction::read && t.count > 2) blocks << t;
        return blocks;
    }
    void TearDown() override {
        if (registry) awaitFor(repository->disconnect());
    }
    std::optional<Result<DumpLoadOutcome>> load(const QString &text) {
        ConfirmDumpLoad yes = [](DumpLoadPlan) { return confirm(); };
        return awaitAdvancing(loadDumpOnBoard(*registry, text, registry->get<DumpLog>(), yes), *clock);
    }
    static QCoro::Task<bool> confirm() { co_return true; }
    static QDateTime saved() { return QDateTime(QDate(2023, 3, 7), QTime(16, 5)); }

    std::shared_ptr<BusTrafficLog> traffic;
};

// The same file whether the board reads VOLT and OFS in one request or refuses
// that and is read one register at a time.
TEST_F(DumpOverTheLink, SavedFileByteForByteWhetherOrNotTheBoardServesBlocks) {
    const struct {
        const char *board;
        int maxRead;
        TrafficOutcome blockOutcome;
    } cases[] = {
        {"serving blocks", 0, TrafficOutcome::answered},
        {"refusing reads of more than two registers", 2, TrafficOutcome::exception},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.board);
        clock = std::make_shared<VirtualClock>(saved().toMSecsSinceEpoch());
        ASSERT_NO_FATAL_FAILURE(startBoard({}, c.maxRead));
        // Virtual time moves with the event loop's turns while the peer answers in
        // real time; a short spin keeps the stamp within its minute on a busy machine.
        const auto dump = awaitAdvancing(getDump(*registry), *clock, 2000);
        ASSERT_TRUE(dump && dump->is_ok()) << (dump ? dump->error().toStdString() : "timed out");
        const QByteArray expected =
            "% Orvato\r\n% Digital Regulators for Synchronous Alternators Selvo\r\n% Configuration and Settings File\r\n%\r\n"
            "% 07/March/2023 4:05 PM\r\n% Note: \r\n%\r\n% ATTENTION: Refer to manual for text formatting\r\n% \r\n"
            "10 1130790912 Voltage\r\n02 1131413504 Set point\r\n40 4294967295 Counter\r\n12 4294967293 Offset\r\n"
            "10 1130790912 Configuration\r\n80 00000007 Last register\r\n";
        EXPECT_EQ(dump->value().toUtf8().toStdString(), expected.toStdString());
        const QList<Transaction> blocks = blockReads();
        ASSERT_EQ(blocks.size(), 1) << "VOLT and OFS, asked for together";
        EXPECT_EQ(blocks[0].outcome, c.blockOutcome);
        EXPECT_TRUE(peer->writes().isEmpty());
        awaitFor(repository->disconnect());
    }
}

// The compare and the verify of a load come to the same whether the board
// serves the run A, B, C in one request or refuses it.
TEST_F(DumpOverTheLink, LoadComparesAndVerifiesRunsWhetherOrNotTheBoardServesBlocks) {
    ASSERT_TRUE(appendRegisters(folder, {registerEntry("A", 20), registerEntry("B", 22), registerEntry("C", 24)}));
    for (const int maxRead : {0, 2}) {
        SCOPED_TRACE(maxRead ? "refusing reads of more than two registers" : "serving blocks");
        ASSERT_NO_FATAL_FAILURE(startBoard({24, 25}, maxRead)); // C acknowledges writes and keeps 0
        const auto loaded = load(QStringLiteral("20 00000000 A\r\n22 00000002 B\r\n24 00000003 C\r\n"));
        ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().toStdString() : "timed out");
        EXPECT_EQ(loaded->value().plan.changes.size(), 2);
        EXPECT_EQ(loaded->value().plan.unchanged, 1);
        EXPECT_EQ(loaded->value().failures, (QList<DumpWriteFailure>{{24, QStringLiteral("holds 0 instead of 3")}}));
        EXPECT_EQ(peer->writes(), (Writes{{22, {2, 0}}, {24, {3, 0}}}));
        EXPECT_EQ(peerWord(*peer, 22), 2u);
        EXPECT_FALSE(blockReads().isEmpty());
        awaitFor(repository->disconnect());
    }
}

TEST_F(DumpOverTheLink, LoadWritesOnlyTheChangedWritableRegisters) {
    startBoard();
    // SET changes, OFS stays, VOLT and CNT are read-only; line feeds only.
    const auto loaded = load(QStringLiteral("% Orvato\n02 1132920832 Set point\n12 4294967293 Offset\n10 00000001 Voltage\n40 00000002 Counter\n"));
    ASSERT_TRUE(loaded && loaded->is_ok()) << (loaded ? loaded->error().toStdString() : "timed out");
    EXPECT_TRUE(loaded->value().succeeded());
    // 1132920832 = 0x43870000 (270.0), low half first.
    EXPECT_EQ(peer->writes(), (Writes{{2, {0x0000, 0x4387}}}));
}

TEST_F(DumpOverTheLink, ABadFileWritesNothing) {
    startBoard();
    for (const char *text : {"02 1132920832 Set point\r\n12 12x Offset\r\n", "02 1132920832 Set point\r\n42 1 Unknown\r\n"}) {
        const auto loaded = load(QString::fromLatin1(text));
        ASSERT_TRUE(loaded && loaded->is_err());
    }
    EXPECT_TRUE(peer->writes().isEmpty());
}

TEST_F(DumpOverTheLink, ARegisterThatDoesNotKeepItsValueIsReported) {
    startBoard({12, 13});
    const auto loaded = load(QStringLiteral("02 1132920832 Set point\r\n12 00000005 Offset\r\n"));
    ASSERT_TRUE(loaded && loaded->is_ok());
    EXPECT_EQ(loaded->value().failures, (QList<DumpWriteFailure>{{12, QStringLiteral("holds -3 instead of 5")}}));
    EXPECT_EQ(peer->writes(), (Writes{{2, {0x0000, 0x4387}}, {12, {5, 0}}}));
}

} // namespace
