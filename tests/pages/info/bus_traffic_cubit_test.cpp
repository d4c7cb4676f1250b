/*
 * Feeds a BusTrafficLog by hand and checks what the cubit makes of it: the rows, the counters and
 * the exported file. A recorded transaction waits in the log until a refresh, so the tests advance
 * the clock before they look at the cubit. Addresses serve as serial numbers, which lets a row's
 * address tell which transaction it shows.
 */
#include "pages/info/bus_traffic_cubit.h"

#include "support/engine_fixture.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class BusTraffic : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The dialogs, the share sheet and the started log are in place before the cubit is built,
        // so it finds them whenever it looks them up.
        registry->add<FileDialogs>(dialogs);
        registry->add<ShareSheet>(std::make_shared<NoShare>());
        log = &service<BusTrafficLog>();
        log->startLink();
        cubit = std::make_unique<BusTrafficCubit>(*registry, nullptr);
        // Counts insert signals, not rows: 300 rows put in together count as 1. It listens to this
        // cubit's rows only, not to those of a cubit that replaces it.
        QObject::connect(cubit->rows(), &QAbstractItemModel::rowsInserted, [this] { ++insertions; });
    }
    void TearDown() override {
        // The cubit goes first, so whatever falls due in the last second runs without it.
        cubit.reset();
        clock->advance(1s);
    }
    // Addresses run on from one call to the next, starting at 0. The latency of 1500 µs is what
    // the page shows as 1.50 ms.
    void record(int n, TrafficOutcome outcome = TrafficOutcome::answered) {
        for (int i = 0; i < n; ++i) {
            Transaction t;
            t.address = next++;
            t.count = 2;
            t.latencyUs = 1500;
            t.outcome = outcome;
            log->record(t);
        }
    }
    QString rowText(int row, TrafficRowsModel::Role role) const { return cubit->rows()->data(cubit->rows()->index(row), role).toString(); }

    BusTrafficLog *log = nullptr;
    std::unique_ptr<BusTrafficCubit> cubit;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    int insertions = 0;
    int next = 0;
};

TEST_F(BusTraffic, NewTransactionsReachTheListNewestFirstInOneBatchPerRefresh) {
    record(300);
    EXPECT_EQ(cubit->rows()->count(), 0) << "nothing moves between two refreshes";
    clock->advance(std::chrono::milliseconds(BusTrafficCubit::refreshMs));
    EXPECT_EQ(insertions, 1);
    ASSERT_EQ(cubit->rows()->count(), 300);
    EXPECT_EQ(rowText(0, TrafficRowsModel::address), QStringLiteral("299"));
    EXPECT_EQ(rowText(299, TrafficRowsModel::address), QStringLiteral("0"));
    EXPECT_EQ(rowText(0, TrafficRowsModel::latency), QStringLiteral("1.50"));
    EXPECT_EQ(cubit->state().requests, QStringLiteral("300"));
    EXPECT_EQ(cubit->state().meanLatency, QStringLiteral("1.50 ms"));

    clock->advance(1s);
    EXPECT_EQ(insertions, 1) << "an idle link changes nothing";
}

TEST_F(BusTraffic, ListKeepsTheNewestTenThousand) {
    // With a capacity of C, the first case records C + 50 at once and loses the oldest 50; the
    // second records C - 10 and then 30, which pushes out the oldest 20.
    const struct {
        const char *name;
        QList<int> batches;
    } cases[] = {
        {"one batch larger than the list", {BusTrafficLog::capacity + 50}},
        {"a batch that pushes the oldest rows out", {BusTrafficLog::capacity - 10, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the cubit is new for each case. The log and next carry over, so the expected
        // addresses are counted back from next and not from zero.
        cubit = std::make_unique<BusTrafficCubit>(*registry, nullptr);
        const int first = next;
        for (int n : c.batches) {
            record(n);
            clock->advance(std::chrono::milliseconds(BusTrafficCubit::refreshMs));
        }
        ASSERT_EQ(cubit->rows()->count(), BusTrafficLog::capacity);
        EXPECT_EQ(rowText(0, TrafficRowsModel::address), QString::number(next - 1));
        EXPECT_EQ(rowText(BusTrafficLog::capacity - 1, TrafficRowsModel::address), QString::number(next - BusTrafficLog::capacity));
        // Guards the test itself: unless more was recorded than fits, nothing would have had to
        // drop out.
        EXPECT_GT(next - first, BusTrafficLog::capacity);
    }
}

TEST_F(BusTraffic, PauseHoldsTheListButNotTheCounters) {
    record(3);
    clock->advance(250ms);
    cubit->togglePause();
    EXPECT_TRUE(cubit->state().paused);
    // Recorded during the pause: the counters go to 3 + 4 = 7 requests with 4 failures, while the
    // list stays at 3 rows.
    record(4, TrafficOutcome::timeout);
    clock->advance(2s);
    EXPECT_EQ(cubit->rows()->count(), 3);
    EXPECT_EQ(cubit->state().requests, QStringLiteral("7"));
    EXPECT_EQ(cubit->state().failures, QStringLiteral("4 (timeout 4)"));

    // Transactions held back by the pause are not lost; the next refresh adds all 4, with the
    // newest, a timeout, on top.
    cubit->togglePause();
    clock->advance(250ms);
    EXPECT_EQ(cubit->rows()->count(), 7);
    EXPECT_EQ(rowText(0, TrafficRowsModel::outcome), QStringLiteral("timeout"));
    EXPECT_TRUE(cubit->rows()->data(cubit->rows()->index(0), TrafficRowsModel::failed).toBool());
}

TEST_F(BusTraffic, FailuresNameEachKindThatOccurred) {
    TrafficCounters c;
    EXPECT_EQ(BusTrafficCubit::failuresText(c), QStringLiteral("0"));
    // Of 10 requests 4 were answered, which leaves 6 failures, 1 + 2 + 3. Kinds with a count of
    // zero are left out of the brackets.
    c.requests = 10;
    c.byOutcome[size_t(TrafficOutcome::answered)] = 4;
    c.byOutcome[size_t(TrafficOutcome::exception)] = 1;
    c.byOutcome[size_t(TrafficOutcome::timeout)] = 2;
    c.byOutcome[size_t(TrafficOutcome::boardLost)] = 3;
    EXPECT_EQ(BusTrafficCubit::failuresText(c), QStringLiteral("6 (exception 1, timeout 2, board lost 3)"));
}

TEST_F(BusTraffic, ExportSavesEveryListedTransactionOldestFirst) {
    QTemporaryDir dir;
    record(5);
    clock->advance(250ms);
    const struct {
        const char *name;
        Result<QString> path;
        bool saved;
        bool error;
    } cases[] = {
        {"saved", Result<QString>::ok(dir.filePath(QStringLiteral("traffic.csv"))), true, false},
        {"dialog closed", Result<QString>::err(noFileSelected), false, false},
        {"unwritable place", Result<QString>::ok(QStringLiteral("/proc/orvato/nowhere/traffic.csv")), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file saved by an earlier case, which would otherwise make file.exists() true
        // for a case that saves nothing.
        QFile::remove(dir.filePath(QStringLiteral("traffic.csv")));
        dialogs->savePath = c.path;
        const auto result = awaitAdvancing(cubit->exportTraffic(), *clock);
        ASSERT_TRUE(result);
        // A closed dialog hands back an err, yet the export counts as no error and leaves
        // exportError empty; only the failed write is reported.
        EXPECT_EQ(result->is_err(), c.error);
        EXPECT_EQ(!cubit->state().exportError.isEmpty(), c.error);
        QFile file(dir.filePath(QStringLiteral("traffic.csv")));
        EXPECT_EQ(file.exists(), c.saved);
        if (!c.saved) continue;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        // One line ahead of the 5 records makes 6. A line break after the last record would add an
        // empty seventh piece. The oldest, address 0, is lines[1].
        ASSERT_EQ(lines.size(), 6);
        EXPECT_TRUE(lines[1].contains(QStringLiteral(",read,0,2,answered,")));
        EXPECT_TRUE(lines[5].contains(QStringLiteral(",read,4,2,answered,")));
    }
}

} // namespace
