// The fleet archive on a PostgreSQL 15 the benchmark starts itself on
// 127.0.0.1 (durable: fsync on, as a company's server runs): a 24 h session
// pushed (3 lists at 4 samples a second, 1,036,800 samples), a board's history
// among 1,000 boards of 100 sessions each, and 20 technicians pushing at once
// (items per second; nothing lost, nothing twice).
#include "fleet/fleet_client.h"
#include "fleet/fleet_schema.h"

#include "support/fleet_archive.h"
#include "support/postgres_cluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace orvato;
using namespace orvato::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Base time in milliseconds for the sessions that go through push. The seeded board history uses
// SQL dates of its own instead.
constexpr qint64 kStart = 1797584400000; // 2026-12-18 09:00:00 UTC

// The server starts at the first call, not at program start, so a run whose filter selects no
// benchmark starts none. Later calls return the same instance, which lives until the program
// exits; a failed start ends the program, since no benchmark here can run without it.
PostgresCluster &cluster() {
    static PostgresCluster c(QString(), true);
    if (!c.isUp()) {
        std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(c.failure()));
        std::exit(1);
    }
    return c;
}

// A fresh fleet at the known schema; its URL.
QString freshFleet() {
    // A new database inside the one running server gives a caller empty tables without paying for
    // another server start.
    const QString database = cluster().createDatabase();
    auto db = cluster().admin(database);
    if (db.is_err() || migrateFleet(*db.value()).is_err()) std::exit(1);
    return cluster().url(database);
}

// Reads the single number of a one-row, one-column query over a connection of its own; -1 means
// that the query failed, which no count(*) can return.
qint64 countOf(const QString &url, const char *sql) {
    auto db = PgConnection::open(url);
    auto rows = db.value()->exec(sql);
    return rows.is_ok() ? rows.value().number(0, 0) : -1;
}

void BM_Push24hSession(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = LocalArchive::addSession(987654, kStart, 86400, dir.path());
    // Reading the session file into an item happens once, outside the loop, so the figure covers
    // connecting and pushing but not preparing the item.
    const FleetItem item = sessionFleetItem(path).unwrap();
    for (auto _ : state) {
        // The check below wants exactly one item pushed, so an iteration needs a database that
        // does not hold the session yet. Creating and migrating it is kept off the clock.
        state.PauseTiming();
        const QString url = freshFleet();
        state.ResumeTiming();
        auto client = FleetClient::connect(url);
        auto pushed = client.value()->push({item});
        if (pushed.is_err() || pushed.value().pushed != 1) state.SkipWithError("the push failed");
    }
    state.counters["samples"] = 86400.0 * 4 * 3;
    // kIsRate divides by the measured time of the whole run, hence the factor of iterations: 3
    // iterations give 3,110,400 samples over their summed time.
    state.counters["samples_per_s"] = benchmark::Counter(86400.0 * 4 * 3 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Push24hSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BoardHistory(benchmark::State &state) {
    // The library may call this function several times while it looks for an iteration count. The
    // static keeps the 100,000 sessions and 24,000 documents from being seeded again at each call.
    static const QString url = [] {
        const QString u = freshFleet();
        auto db = PgConnection::open(u);
        // Seeded directly: 1,000 boards x 100 sessions of 10 min, and a report and a settings file per board a month.
        const char *seed = R"sql(
INSERT INTO sessions (id, serial, board_name, start_time, seconds, sample_count, addresses, technician, program_version)
SELECT md5(b::text || '-' || s::text), 100000 + b, 'Orvato-' || (100000 + b),
       timestamptz '2026-01-01' + (s * interval '3 days') + (b * interval '1 minute'), 600, 7200, '{2001,2003,2005}',
       'Technician ' || (b % 20), '0.1.0'
FROM generate_series(1, 1000) b, generate_series(1, 100) s;
INSERT INTO documents (id, kind, serial, board_type, technician, program_version, time, file_name, content, facts, dump)
SELECT md5('d' || b::text || '-' || m::text || k), k, 100000 + b, 'summitMax', 'Technician ' || (b % 20), '0.1.0',
       timestamptz '2026-01-01' + (m * interval '1 month') + (b * interval '1 minute'), 'Report.pdf', '\x255044462d', '{}', '2001	1'
FROM generate_series(1, 1000) b, generate_series(0, 11) m, unnest(ARRAY['report', 'settingsFile']) k;
ANALYZE;
)sql";
        // The closing ANALYZE gives the planner statistics on the new rows before the first
        // history query is timed.
        if (db.value()->script(seed).is_err()) std::exit(1);
        return u;
    }();
    auto client = FleetClient::connect(url);
    std::mt19937 random(7);
    qint64 found = 0;
    for (auto _ : state) {
        // Draws from 100001 to 101000, exactly the serials seeded with b from 1 to 1000, so no
        // lookup asks for an unknown board. The fixed generator seed repeats the same order of
        // boards.
        auto history = client.value()->history(100001 + random() % 1000);
        if (history.is_err()) state.SkipWithError("history failed");
        found += history.value().sessions.size();
    }
    state.counters["sessions_per_board"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_BoardHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwentyTechnicians(benchmark::State &state) {
    constexpr int kTechnicians = 20, kOwnSessions = 10, kReports = 5, kShared = 5;
    QTemporaryDir dir;
    // Every technician has sessions and reports of their own, and the same 5
    // sessions as everyone else (a shared archive copied around).
    std::vector<QList<FleetItem>> items(kTechnicians);
    QList<FleetItem> shared;
    for (int s = 0; s < kShared; ++s) shared << sessionFleetItem(LocalArchive::addSession(500000 + s, kStart + s * 3600000LL, 600, dir.path())).unwrap();
    for (int t = 0; t < kTechnicians; ++t) {
        // A folder per technician keeps their files apart; the shared sessions lie in the parent
        // folder.
        const QString own = dir.filePath(QString::number(t));
        QDir().mkpath(own);
        // The factor 100 gives a technician a block of serials: t = 3, s = 4 is 600304. More than
        // 100 own sessions would run into the next technician's block.
        for (int s = 0; s < kOwnSessions; ++s)
            items[t] << sessionFleetItem(LocalArchive::addSession(600000 + t * 100 + s, kStart + s * 86400000LL, 600, own)).unwrap();
        for (int r = 0; r < kReports; ++r) {
            const QByteArray pdf = "%PDF-1.4 report " + QByteArray::number(t * 100 + r);
            FleetItem report;
            report.kind = FleetItemKind::report;
            report.serial = 600000 + t * 100 + r;
            report.path = writeFileAtomically(QDir(own).filePath(QStringLiteral("Report-%1.pdf").arg(r)), pdf).unwrap();
            report.id = fleetItemId(report.serial, pdf);
            report.technician = QStringLiteral("Technician %1").arg(t);
            report.programVersion = QStringLiteral("0.1.0");
            report.boardType = QStringLiteral("summitMax");
            report.time = QDateTime::fromMSecsSinceEpoch(kStart + r * 1000, Qt::UTC);
            report.dump = QStringLiteral("2001\t1\n");
            items[t] << report;
        }
        items[t] << shared;
    }
    // 20 * (10 + 5) + 5 = 305 different items, although the threads hand over 20 * 20 = 400; the
    // shared five must end up stored once.
    const qint64 distinct = kTechnicians * (kOwnSessions + kReports) + kShared;
    double itemsPerSecond = 0;
    qint64 lost = 0, twice = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString url = freshFleet();
        state.ResumeTiming();
        const auto began = Clock::now();
        std::atomic<int> stored{0}, failed{0};
        std::vector<std::thread> pushes;
        for (int t = 0; t < kTechnicians; ++t)
            pushes.emplace_back([&, t] {
                // A thread opens its own connection and only reads items and url; both outlive it
                // because the joins come before the iteration ends.
                auto client = FleetClient::connect(url);
                auto r = client.is_ok() ? client.value()->push(items[t]) : Result<FleetPushReport>::err(client.error());
                // An incomplete push counts as failed and its stored items are left out of the
                // sum.
                if (r.is_err() || !r.value().complete()) ++failed;
                else stored += r.value().pushed;
            });
        for (auto &p : pushes) p.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        state.PauseTiming();
        // Counts distinct items, not the 400 handed over, and is overwritten, so the counter shows
        // the last iteration; lost and twice add up over all iterations.
        itemsPerSecond = double(distinct) / seconds;
        const qint64 rows = countOf(url, "SELECT (SELECT count(*) FROM sessions) + (SELECT count(*) FROM documents)");
        // Finds sessions whose row arrived without its full set of samples, which the row count
        // alone would not show.
        const qint64 notWhole = countOf(url, "SELECT count(*) FROM sessions s WHERE sample_count <> "
                                             "(SELECT count(*) FROM samples m WHERE m.session_no = s.session_no)");
        // With 303 rows, no partial session and one failed push this adds 2 + 1 = 3, so one fault
        // can count more than once; zero is the result to look for.
        lost += std::max<qint64>(0, distinct - rows) + notWhole + failed;
        // Two signs of a duplicate: more rows than distinct items, or pushes that together claim
        // more than 305 stored, as when two technicians both report the same shared session as
        // new.
        twice += std::max<qint64>(0, rows - distinct) + std::max<qint64>(0, stored - distinct);
        // The timer must run again before the iteration ends, because the library stops it itself
        // after the last one and the next one begins with PauseTiming.
        state.ResumeTiming();
    }
    state.counters["items"] = double(distinct);
    state.counters["items_per_s"] = itemsPerSecond;
    state.counters["lost"] = double(lost);
    state.counters["twice"] = double(twice);
}
BENCHMARK(BM_TwentyTechnicians)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, since they build their fleet items and connect inside their
    // own bodies.
    qputenv("ORVATO_TECHNICIAN", "Bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
