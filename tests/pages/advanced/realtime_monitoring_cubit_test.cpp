#include "pages/advanced/realtime_monitoring_cubit.h"

#include "repository/board_repository.h"
#include "utils/clock.h"

#include "support/await.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// A board whose every read takes readMs of virtual time, as on a slow line;
// it counts the reads that are on the line at the same time.
class SlowBoard final : public BoardDataSource {
public:
    explicit SlowBoard(Clock &clock) : _clock(clock) {}

    QHash<int, quint32> values; // long words by address; 0 elsewhere
    QList<int> reads;           // start address of every read, as it began
    int readMs = 0;
    int inFlight = 0;
    int maxInFlight = 0;
    std::function<std::optional<OrvatoError>(int address)> failRead;

    QCoro::Task<BoardResult<Unit>> connect() override { co_return Unit{}; }
    QCoro::Task<void> disconnect() override { co_return; }
    QCoro::Task<BoardResult<QList<quint32>>> readUint32List(int address, int count) override {
        reads.append(address);
        maxInFlight = std::max(maxInFlight, ++inFlight);
        if (readMs) co_await _clock.sleep(std::chrono::milliseconds(readMs));
        --inFlight;
        if (failRead)
            if (auto error = failRead(address)) co_return boardError<QList<quint32>>(*error);
        QList<quint32> out;
        for (int i = 0; i < count / 2; ++i) out.append(values.value(address + 2 * i));
        co_return out;
    }
    QCoro::Task<BoardResult<Unit>> writeUint32(int, quint32) override { co_return Unit{}; }

private:
    Clock &_clock;
};

// The test register map: 10 "Voltage" (float), 12 "Offset" (int), 40 "Counter"
// (unsigned), 0 and 80 the first and last registers; 14, 16, 42... undescribed.
class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        registry = makeRegistry(folder, {}, clock, [this](DataSourceType) { return board; });
        ASSERT_TRUE(registry);
        ASSERT_TRUE(awaitFor(registry->get<BoardRepository>().connect(DataSourceType::wifi))->isSuccess());
        board->reads.clear(); // the connect's check of the serial number
        board->values = {{10, 0x43675000u}, {12, 0xFFFFFFFFu}, {14, 0xFFFFFFFFu}, {16, 7}, {40, 123456}, {42, 5}};
        cubit = std::make_unique<RealtimeMonitoringCubit>(*registry, nullptr);
        QObject::connect(cubit.get(), &StateHolder::stateChanged, [this] { published.append(cubit->state()); });
    }
    void TearDown() override {
        cubit.reset();
        advance(5000); // reads still on the line end
    }
    // Moves virtual time on in small steps, as the event loop would see it.
    void advance(int ms) {
        for (int t = 0; t < ms; t += 10) {
            clock->advance(10ms);
            settle();
        }
    }
    // The table as shown: "label | value" per row.
    QStringList table() const {
        QStringList out;
        for (const QVariantList &row : cubit->rows()->rows()) out << row[1].toString() + " | " + row[2].toString();
        return out;
    }
    QString error() const { return cubit->state().errorText(); }

    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<SlowBoard> board = std::make_shared<SlowBoard>(*clock);
    std::unique_ptr<ServiceRegistry> registry;
    std::unique_ptr<RealtimeMonitoringCubit> cubit;
    QList<RealtimeMonitoringState> published;
};

TEST_F(Monitor, FourRowsEachDecodedByItsOwnRegisterAndUndescribedOnesAsUnsigned) {
    const QStringList at10{"[10] Voltage | 231.3125", "[12] Offset | -1", "[14]  | 4294967295", "[16]  | 7"};
    const QStringList at40{"[40] Counter | 123456", "[42]  | 5", "[44]  | 0", "[46]  | 0"};
    // The monitor goes on from a block without descriptions to the next text typed.
    for (const auto &[text, rows] : {std::pair{"10", at10}, std::pair{"40", at40}, std::pair{"0xA", at10}, std::pair{" 40 ", at40}}) {
        SCOPED_TRACE(text);
        cubit->setAddressToMonitor(QString::fromUtf8(text));
        advance(700);
        EXPECT_EQ(table(), rows);
        EXPECT_EQ(error(), QString());
    }
}

TEST_F(Monitor, StartAddressesThatCannotBeShownSayWhyWithoutReadingTheBoard) {
    const QString outOfRange = QStringLiteral("This register or one of the following is out of range");
    const QString odd = QStringLiteral("The register should be even");
    const QString invalid = QStringLiteral("Invalid register");
    struct Case {
        const char *text;
        QString error;
    };
    for (const Case &c : {Case{"11", odd}, Case{"1", odd}, Case{"79", outOfRange}, Case{"76", outOfRange}, // the fourth word, 82, lies beyond 80
                          Case{"80", outOfRange}, Case{"82", outOfRange}, Case{"-2", outOfRange}, Case{"abc", invalid},
                          Case{"1.5", invalid}, Case{"0x", invalid}}) {
        SCOPED_TRACE(c.text);
        cubit->setAddressToMonitor(QString::fromUtf8(c.text));
        advance(1200); // two cycles
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(cubit->rows()->count(), 0);
        EXPECT_TRUE(board->reads.isEmpty());
    }
    cubit->setAddressToMonitor(QStringLiteral("74")); // its fourth word is the last register
    advance(700);
    EXPECT_EQ(cubit->rows()->count(), 4);
    EXPECT_EQ(error(), QString());
}

TEST_F(Monitor, AnUnparsableTextSaysSoAtOnce) {
    cubit->setAddressToMonitor(QStringLiteral("x1"));
    EXPECT_EQ(error(), QStringLiteral("Invalid register"));
    ASSERT_FALSE(cubit->state().value.isSuccess());
    EXPECT_TRUE(cubit->state().value.error().is<InvalidAddressError>());
}

TEST_F(Monitor, TheFirstRowsComeHalfASecondAfterTypingAndEachWaitStartsAfterTheRead) {
    board->readMs = 100;
    cubit->setAddressToMonitor(QStringLiteral("10"));
    EXPECT_EQ(cubit->rows()->count(), 0);
    advance(490);
    EXPECT_TRUE(board->reads.isEmpty());
    advance(20); // 510: the read is on the line
    EXPECT_EQ(board->reads.size(), 1);
    EXPECT_EQ(cubit->rows()->count(), 0);
    advance(200); // 710: it has been answered
    EXPECT_EQ(cubit->rows()->count(), 4);
    // The repository's read ends at 700 (the line, then its pause after a
    // piece): the next one starts 500 ms after that, not 500 ms after the first.
    advance(470); // 1180
    EXPECT_EQ(board->reads.size(), 1);
    advance(40); // 1220
    EXPECT_EQ(board->reads.size(), 2);
}

TEST_F(Monitor, AFailedReadShowsInvalidRegisterForThatCycleAndTheNextCycleReadsAgain) {
    cubit->setAddressToMonitor(QStringLiteral("40"));
    advance(700);
    ASSERT_EQ(cubit->rows()->count(), 4);
    int failures = 1;
    board->failRead = [&](int) { return failures-- > 0 ? std::optional(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt; };
    advance(600);
    EXPECT_EQ(error(), QStringLiteral("Invalid register"));
    EXPECT_EQ(cubit->rows()->count(), 0);
    advance(600);
    EXPECT_EQ(error(), QString());
    EXPECT_EQ(table().value(0), QStringLiteral("[40] Counter | 123456"));
    EXPECT_TRUE(registry->get<BoardRepository>().isHardwareConnected());
}

TEST_F(Monitor, EmptyTextRemovesTheTableAtOnceAndStopsPolling) {
    cubit->setAddressToMonitor(QStringLiteral("10"));
    advance(700);
    ASSERT_EQ(cubit->rows()->count(), 4);
    cubit->setAddressToMonitor(QString());
    EXPECT_EQ(cubit->rows()->count(), 0);
    EXPECT_EQ(error(), QString());
    const auto reads = board->reads.size();
    advance(3000);
    EXPECT_EQ(board->reads.size(), reads);
}

TEST_F(Monitor, CloseStopsPolling) {
    cubit->setAddressToMonitor(QStringLiteral("10"));
    advance(1300);
    const auto reads = board->reads.size();
    ASSERT_GE(reads, 2);
    cubit->close();
    advance(3000);
    EXPECT_EQ(board->reads.size(), reads);
}

TEST_F(Monitor, ANewTextEndsTheOldPollAndItsReadsNeverOverlapTheOldOnesStillOnTheLine) {
    board->readMs = 800; // a read takes longer than the wait between reads
    cubit->setAddressToMonitor(QStringLiteral("40"));
    advance(300);
    cubit->setAddressToMonitor(QStringLiteral("12")); // before the first wait ends: 40 is never read
    advance(300);
    EXPECT_TRUE(board->reads.isEmpty());
    advance(300); // 900: 12 has been on the line since 800
    cubit->setAddressToMonitor(QStringLiteral("10"));
    advance(2000);
    EXPECT_EQ(board->reads.mid(0, 2), (QList<int>{12, 10}));
    EXPECT_EQ(board->maxInFlight, 1);
    EXPECT_EQ(table().value(0), QStringLiteral("[10] Voltage | 231.3125"));
    // The answer for 12 came after 10 was typed: it was never shown.
    for (const RealtimeMonitoringState &s : published) {
        if (s.value.isSuccess() && !s.value.value().isEmpty()) {
            EXPECT_EQ(s.value.value().first().address, 10);
        }
    }
}

} // namespace
