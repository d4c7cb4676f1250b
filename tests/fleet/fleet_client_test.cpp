// The fleet archive against a real PostgreSQL 15 of the test's own: pushes
// that repeat, race or lose the server, schemas older and newer than the
// program, and what a board's history reads back.
#include "fleet/fleet_client.h"
#include "fleet/fleet_schema.h"

#include "support/fleet_archive.h"
#include "support/fleet_database_test.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <thread>

using namespace orvato;
using namespace orvato::testing;

namespace {

// 2026-12-18 09:00:00 UTC.
constexpr qint64 kStart = 1797584400000;

// Each test runs against the database the base fixture provides. connect() reads url at the time
// of the call, so a test that wants another role or another database assigns url first; clients
// that are already open keep their old connection.
class FleetClientTest : public FleetDatabaseTest {
protected:
    void SetUp() override {
        FleetDatabaseTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, not from this one.
        // Without this check the next line would use a cluster that may never have started.
        if (HasFatalFailure()) return;
        url = cluster->url(database);
        // Sessions are added without naming a technician, yet the history test expects this name
        // on them, so it is set before any test body runs.
        qputenv("ORVATO_TECHNICIAN", "A. Rossi");
    }

    // Each call opens a connection of its own, so two pushes in one test share nothing through the
    // client. It uses EXPECT because the ASSERT macros return without a value and so cannot stand
    // in a function that returns one; a failed connect is recorded with its text and gives null.
    std::unique_ptr<FleetClient> connect() {
        auto client = FleetClient::connect(url);
        EXPECT_TRUE(client.is_ok()) << client.error().toStdString();
        return client.is_ok() ? std::move(client.value()) : nullptr;
    }

    // Sessions whose samples in the fleet are not exactly the ones they counted.
    qint64 sessionsNotWhole() {
        // The inner count is 0 for a session with no sample rows, so a session stored without its
        // samples is found too, unless it claims to have none.
        return count("SELECT count(*) FROM sessions s WHERE sample_count <> (SELECT count(*) FROM samples m WHERE m.session_no = s.session_no)");
    }

    // The ledger and the folder are read anew at each call, so the list shows the files as they
    // are at that moment. A push made through the client does not shorten it: the first test lists
    // its four items again after they were stored.
    QList<FleetItem> localItems() {
        FleetLedger ledger = FleetLedger::load();
        return localFleetItems(ledger, storageFolder());
    }

    QString url;
    // GoogleTest builds a new fixture object for every test, so the archive exists before SetUp
    // runs and is not shared between tests.
    LocalArchive archive;
};

// Two sessions and two copies make four items. The second push uses a new client and a newly built
// list, so nothing the first client object remembers can help it recognise them.
TEST_F(FleetClientTest, aSecondPushAddsNothingAndTheRowsStayTheSame) {
    LocalArchive::addSession(987654, kStart, 600);
    LocalArchive::addSession(987654, kStart + 3600000, 60);
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 700000, Qt::UTC), QStringLiteral("A. Rossi"), "%PDF-1.4 a");
    LocalArchive::addCopy(StoredCopyKind::settingsFile, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 800000, Qt::UTC), QStringLiteral("A. Rossi"), "2001 5");
    const QList<FleetItem> items = localItems();
    ASSERT_EQ(items.size(), 4);

    auto first = connect()->push(items);
    ASSERT_TRUE(first.is_ok()) << first.error().toStdString();
    EXPECT_EQ(first.value().pushed, 4);
    EXPECT_EQ(first.value().alreadyThere, 0);
    EXPECT_TRUE(first.value().complete());
    const qint64 samples = count("SELECT count(*) FROM samples");
    // A session of n seconds gives n * 4 * 3 sample rows, so 660 seconds make 7920.
    EXPECT_EQ(samples, (600 + 60) * 4 * 3);

    auto second = connect()->push(localItems());
    ASSERT_TRUE(second.is_ok()) << second.error().toStdString();
    EXPECT_EQ(second.value().pushed, 0);
    EXPECT_EQ(second.value().alreadyThere, 4);
    EXPECT_EQ(count("SELECT count(*) FROM sessions"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 2);
    // Compared with the count taken after the first push: samples copied a second time would show
    // here even if the session rows stayed at two.
    EXPECT_EQ(count("SELECT count(*) FROM samples"), samples);
    EXPECT_EQ(sessionsNotWhole(), 0);
}

TEST_F(FleetClientTest, theServerGoingAwayMidPushFailsClearlyAndTheNextPushCompletesIt) {
    // Each session is a few megabytes of COPY, sent in pieces.
    for (int i = 0; i < 3; ++i) LocalArchive::addSession(555000 + i, kStart + i * 86400000LL, 7200);
    const QList<FleetItem> items = localItems();
    ASSERT_EQ(items.size(), 3);

    auto client = connect();
    // The tables are made beforehand, so the push that gets cut has only items left to send.
    ASSERT_TRUE(client->init().is_ok());
    int pieces = 0;
    // The callback runs as pieces of an item go out. The && leaves pieces alone for other items,
    // so the server stops at the second call for items[1], when items[0] is already stored. The
    // ASSERT inside the lambda returns from the lambda alone, not from the test.
    auto cut = client->push(items, nullptr, [&](const FleetItem &item, qint64) {
        // The second session, part way through its samples.
        if (item.id == items[1].id && ++pieces == 2) ASSERT_TRUE(cluster->stop());
    });
    // Losing the server midway is not an error result: the report still comes back, with what was
    // stored before the loss and the reason in lost.
    ASSERT_TRUE(cut.is_ok()) << cut.error().toStdString();
    EXPECT_EQ(cut.value().pushed, 1);
    EXPECT_FALSE(cut.value().lost.isEmpty());
    // libpq ends its messages with a line break and may spread them over several lines, so the
    // text has to be reduced to one.
    EXPECT_FALSE(cut.value().lost.contains(QLatin1Char('\n')));
    // The session cut in the middle counts as not tried, together with the one after it: 1 pushed
    // and 2 not tried make up the three.
    EXPECT_EQ(cut.value().notTried, 2);

    // While it is down, a push says why at once.
    auto down = FleetClient::connect(url);
    ASSERT_TRUE(down.is_err());
    EXPECT_FALSE(down.error().contains(QLatin1Char('\n')));

    ASSERT_TRUE(cluster->start());
    // The half-sent session left no row behind, so the next push can send it whole instead of
    // taking it for stored.
    EXPECT_EQ(count("SELECT count(*) FROM sessions"), 1);
    EXPECT_EQ(sessionsNotWhole(), 0);

    auto again = connect()->push(items);
    ASSERT_TRUE(again.is_ok()) << again.error().toStdString();
    EXPECT_EQ(again.value().pushed, 2);
    EXPECT_EQ(again.value().alreadyThere, 1);
    EXPECT_EQ(count("SELECT count(*) FROM sessions"), 3);
    // sessionsNotWhole() starts from the session rows, so samples without a session would escape
    // it. The total would not: it must be exactly 3 * 7200 * 12 = 259200, with nothing left over
    // from the cut push.
    EXPECT_EQ(count("SELECT count(*) FROM samples"), 3 * 7200 * 4 * 3);
    EXPECT_EQ(sessionsNotWhole(), 0);
}

TEST_F(FleetClientTest, aPushAskedToStopLeavesTheItemsAfterTheOneBeingSentForTheNextPush) {
    for (int i = 0; i < 3; ++i) LocalArchive::addSession(556000 + i, kStart + i * 3600000LL, 600);
    const QList<FleetItem> items = localItems();
    // The first progress call raises the flag while the first session is on its way, and the last
    // argument lets the push read it. That session is still finished, so the report says 1 pushed
    // and 2 not tried, not 0 and 3.
    bool closing = false;
    auto stopped = connect()->push(
        items, nullptr, [&](const FleetItem &, qint64) { closing = true; }, [&] { return closing; });
    ASSERT_TRUE(stopped.is_ok()) << stopped.error().toStdString();
    EXPECT_EQ(stopped.value().pushed, 1);
    EXPECT_EQ(stopped.value().notTried, 2);
    // A stop that was asked for gives an ok result, but items left behind keep the report from
    // being complete.
    EXPECT_FALSE(stopped.value().complete());
    EXPECT_EQ(sessionsNotWhole(), 0);
    auto rest = connect()->push(items);
    ASSERT_TRUE(rest.is_ok());
    EXPECT_EQ(rest.value().pushed, 2);
    EXPECT_TRUE(rest.value().complete());
}

// Starts 20 days apart run from 18 December to 7 May, so the eight sessions fall in six calendar
// months. The LL in the offset is needed: from i = 2 on, i * 20 * 86400000 no longer fits in 32
// bits.
TEST_F(FleetClientTest, sixPushesAtOnceStoreEveryItemOnce) {
    // Months apart: the pushes also race to make the same partitions.
    for (int i = 0; i < 8; ++i) LocalArchive::addSession(700000 + i % 3, kStart + i * 20LL * 86400000, 120);
    // Odd numbers give reports and even ones settings files, three of each, every one with its own
    // serial, time and content so that no two count as the same item.
    for (int i = 0; i < 6; ++i)
        LocalArchive::addCopy(i % 2 ? StoredCopyKind::report : StoredCopyKind::settingsFile, 700000 + i,
                              QDateTime::fromMSecsSinceEpoch(kStart + i * 1000, Qt::UTC), QStringLiteral("B"), QByteArray::number(i));
    const QList<FleetItem> items = localItems();
    ASSERT_EQ(items.size(), 14);

    // All six slots exist before the threads start and each thread writes only its own, so the
    // vector never moves and needs no lock. The preset error shows up if a thread never stored a
    // result.
    std::vector<Result<FleetPushReport>> reports(6, Result<FleetPushReport>::err(QStringLiteral("not run")));
    std::vector<std::thread> pushes;
    for (size_t t = 0; t < reports.size(); ++t)
        pushes.emplace_back([&, t] {
            // A libpq connection must not be used by two threads at once, so each thread opens its
            // own.
            auto client = FleetClient::connect(url);
            reports[t] = client.is_ok() ? client.value()->push(items) : Result<FleetPushReport>::err(client.error());
        });
    // All threads are joined before the first ASSERT: returning from the test with a joinable
    // std::thread would end the whole process.
    for (auto &p : pushes) p.join();

    int pushed = 0;
    for (const auto &r : reports) {
        ASSERT_TRUE(r.is_ok()) << r.error().toStdString();
        EXPECT_TRUE(r.value().complete()) << r.value().failed.join(QLatin1Char('\n')).toStdString();
        // Each push must account for all 14 items, whichever push stored them. Over the six
        // reports that is 84 entries, of which exactly 14 may say pushed.
        EXPECT_EQ(r.value().pushed + r.value().alreadyThere, 14);
        pushed += r.value().pushed;
    }
    EXPECT_EQ(pushed, 14);
    EXPECT_EQ(count("SELECT count(*) FROM sessions"), 8);
    EXPECT_EQ(count("SELECT count(*) FROM documents"), 6);
    EXPECT_EQ(count("SELECT count(*) FROM samples"), 8 * 120 * 4 * 3);
    EXPECT_EQ(sessionsNotWhole(), 0);
    // One row for each version: racing pushes must not record a schema step twice.
    EXPECT_EQ(count("SELECT count(*) FROM schema_version"), fleetSchemaKnown());
}

TEST_F(FleetClientTest, aFleetOfAnotherSchemaIsUpgradedOrRefused) {
    struct Case {
        const char *name;
        int version; // the fleet's, before the push
        bool pushes;
    };
    // Version 0 stands for a database with no tables yet, 1 for one stopped after the first step,
    // and known + 1 for one that a later program has upgraded.
    const Case cases[] = {
        {"empty", 0, true},
        {"older", 1, true},
        {"newer", fleetSchemaKnown() + 1, false},
    };
    LocalArchive::addSession(424242, kStart, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a database of its own, while the one local session is pushed again each
        // time. url has to follow, since connect() reads it.
        database = cluster->createDatabase();
        url = cluster->url(database);
        if (c.version > 0) {
            auto db = cluster->admin(database);
            // The program has no step beyond the last it knows, so the newer fleet is built in two
            // moves: were 3 the last known, the database would be migrated to 3 and a row for
            // version 4 added by hand.
            ASSERT_TRUE(migrateFleet(*db.value(), std::min(c.version, fleetSchemaKnown())).is_ok());
            if (c.version > fleetSchemaKnown())
                ASSERT_TRUE(db.value()->exec("INSERT INTO schema_version (version, program_version) VALUES ($1, '9.9.9')", {PgParam::number(c.version)}).is_ok());
        }
        auto pushed = connect()->push(localItems());
        auto db = cluster->admin(database);
        if (c.pushes) {
            ASSERT_TRUE(pushed.is_ok()) << pushed.error().toStdString();
            EXPECT_EQ(pushed.value().pushed, 1);
            // The push itself did the upgrade; no init() is called in this test before it.
            EXPECT_EQ(fleetSchemaVersion(*db.value()).value(), fleetSchemaKnown());
        } else {
            ASSERT_TRUE(pushed.is_err());
            EXPECT_EQ(pushed.error(), QStringLiteral("The fleet's schema is version %1; this program knows up to %2: update Orvato.")
                                          .arg(c.version)
                                          .arg(fleetSchemaKnown()));
            EXPECT_EQ(connect()->init().error(), pushed.error());
            // The refusal comes before anything is written, so a fleet with an unknown layout is
            // left as it was.
            EXPECT_EQ(count("SELECT count(*) FROM sessions"), 0);
        }
    }
}

// Four clients race on an empty database. Each must come back with the full version, whether it
// ran the steps itself or found them done by another.
TEST_F(FleetClientTest, programsInitialisingOneFleetAtOnceApplyEachStepOnce) {
    std::vector<Result<int>> versions(4, Result<int>::err(QStringLiteral("not run")));
    std::vector<std::thread> inits;
    for (size_t t = 0; t < versions.size(); ++t)
        inits.emplace_back([&, t] {
            auto client = FleetClient::connect(url);
            versions[t] = client.is_ok() ? client.value()->init() : Result<int>::err(client.error());
        });
    for (auto &t : inits) t.join();
    for (const auto &v : versions) {
        ASSERT_TRUE(v.is_ok()) << v.error().toStdString();
        EXPECT_EQ(v.value(), fleetSchemaKnown());
    }
    // The distinct count shows that no version is missing and the plain count that none is there
    // twice; only both together prove one row per step.
    EXPECT_EQ(count("SELECT count(DISTINCT version) FROM schema_version"), fleetSchemaKnown());
    EXPECT_EQ(count("SELECT count(*) FROM schema_version"), fleetSchemaKnown());
}

TEST_F(FleetClientTest, aBoardsHistoryReadsBackWhatWasPushedNewestFirst) {
    const QString older = LocalArchive::addSession(987654, kStart, 600);
    // Across a month's end: two partitions.
    const QString newer = LocalArchive::addSession(987654, 1798761540000 /* 2026-12-31 23:59:00 */, 120);
    LocalArchive::addSession(111111, kStart, 30); // another board
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 700000, Qt::UTC), QStringLiteral("A. Rossi"), "%PDF-1.4 r");
    // The later settings file is added before the earlier one, so a history in the order of
    // adding, not of time, would put the wrong dump first.
    LocalArchive::addCopy(StoredCopyKind::settingsFile, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 900000, Qt::UTC), QStringLiteral("C. Neri"), "2001 7");
    LocalArchive::addCopy(StoredCopyKind::settingsFile, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 800000, Qt::UTC), QStringLiteral("A. Rossi"), "2001 6");
    auto client = connect();
    ASSERT_TRUE(client->push(localItems()).is_ok());

    auto history = client->history(987654);
    ASSERT_TRUE(history.is_ok()) << history.error().toStdString();
    const BoardHistory &h = history.value();
    EXPECT_EQ(h.board, QStringLiteral("summitMax"));
    ASSERT_EQ(h.sessions.size(), 2);
    EXPECT_EQ(h.sessions[0].time, QDateTime::fromMSecsSinceEpoch(1798761540000, Qt::UTC));
    EXPECT_EQ(h.sessions[1].time, QDateTime::fromMSecsSinceEpoch(kStart, Qt::UTC));
    EXPECT_EQ(h.sessions[1].seconds, 600);
    EXPECT_EQ(h.sessions[1].samples, 600 * 4 * 3);
    EXPECT_EQ(h.sessions[1].technician, QStringLiteral("A. Rossi"));
    ASSERT_EQ(h.reports.size(), 1);
    ASSERT_EQ(h.dumps.size(), 2);
    EXPECT_EQ(h.dumps[0].technician, QStringLiteral("C. Neri"));
    // pg_inherits holds one row per partition of samples. The newer session starts at 23:59:00 and
    // lasts 120 seconds, so it has one minute in December and one in January; the other sessions
    // lie wholly in December.
    EXPECT_EQ(count("SELECT count(*) FROM pg_inherits WHERE inhparent = 'samples'::regclass"), 2);

    // A session fetched is the file that was pushed, byte for byte.
    for (const auto &[entry, file] : {std::pair{h.sessions[0], newer}, std::pair{h.sessions[1], older}}) {
        auto fetched = client->fetchSession(entry.id);
        ASSERT_TRUE(fetched.is_ok()) << fetched.error().toStdString();
        EXPECT_EQ(fetched.value().toJson(), readFile(file).value());
    }
    auto report = client->fetchDocument(h.reports[0].id);
    ASSERT_TRUE(report.is_ok());
    EXPECT_EQ(report.value().content, QByteArray("%PDF-1.4 r"));

    auto visit = client->lastVisit(987654);
    ASSERT_TRUE(visit.is_ok() && visit.value().has_value());
    // The session of 31 December is later than every copy, yet C. Neri is expected: the visit
    // comes from the stored copies, here the settings file 900 seconds after kStart.
    EXPECT_EQ(visit.value()->technician, QStringLiteral("C. Neri"));
    // The dump is a line with a number, a tab and the content in hex: "2001 7" is the bytes 32 30
    // 30 31 20 37, which gives 323030312037.
    EXPECT_EQ(visit.value()->dump, QStringLiteral("2001\t%1\n").arg(QString::fromLatin1(QByteArray("2001 7").toHex())));
    // A board the fleet has never seen is no error: the look-up succeeds with an empty optional,
    // and the history with empty lists.
    EXPECT_FALSE(client->lastVisit(222222).value().has_value());
    EXPECT_TRUE(client->history(222222).value().sessions.isEmpty());
}

// The roles of docs/fleet.md: a technician's role appends and reads, which is
// all the program needs, and changes nothing stored.
TEST_F(FleetClientTest, aTechniciansRoleThatMayOnlyInsertAndReadPushesAndReadsButChangesNothing) {
    // Roles belong to the whole cluster, not to one database, so their names are derived from the
    // database's. Everything after the first underscore is kept and further underscores become x:
    // a_12_3 would give 12x3.
    const QString suffix = database.section(QLatin1Char('_'), 1).replace(QLatin1Char('_'), QLatin1Char('x'));
    const QString owner = QStringLiteral("owner_") + suffix, technicians = QStringLiteral("techs_") + suffix, rossi = QStringLiteral("rossi_") + suffix;
    {
        auto super = cluster->admin(database);
        // Default privileges apply only to objects made afterwards, by the role named, so this
        // must run before the owner's init(). The REVOKE has no IN SCHEMA because a per-schema one
        // cannot take back the EXECUTE that PUBLIC gets by default.
        const QString roles = QStringLiteral(
                                  "CREATE ROLE %1 LOGIN; CREATE ROLE %2 NOLOGIN; CREATE ROLE %3 LOGIN IN ROLE %2;"
                                  "ALTER DATABASE %4 OWNER TO %1; GRANT USAGE ON SCHEMA public TO %2;"
                                  "ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA public GRANT SELECT, INSERT ON TABLES TO %2;"
                                  "ALTER DEFAULT PRIVILEGES FOR ROLE %1 REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;"
                                  "ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA public GRANT EXECUTE ON FUNCTIONS TO %2;")
                                  .arg(owner, technicians, rossi, database);
        ASSERT_TRUE(super.value()->script(roles.toUtf8().constData()).is_ok());
    }
    LocalArchive::addSession(987654, kStart, 60);
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 90000, Qt::UTC), QStringLiteral("A. Rossi"), "%PDF-1.4");

    url = cluster->url(database, rossi);
    // In PostgreSQL 15 an ordinary role may not create tables in the public schema. The database's
    // owner may, which is why ownership was handed over above.
    auto refused = connect()->init();
    ASSERT_TRUE(refused.is_err());
    EXPECT_TRUE(refused.error().startsWith(QStringLiteral("the fleet's tables can be made or upgraded only by their owner's role"))) << refused.error().toStdString();

    url = cluster->url(database, owner);
    ASSERT_TRUE(connect()->init().is_ok());
    url = cluster->url(database, rossi);
    auto technician = connect();
    // The schema is already up to date, so this push must get by without any right to create or
    // alter tables.
    auto pushed = technician->push(localItems());
    ASSERT_TRUE(pushed.is_ok()) << pushed.error().toStdString();
    EXPECT_EQ(pushed.value().pushed, 2);
    auto history = technician->history(987654);
    ASSERT_TRUE(history.is_ok()) << history.error().toStdString();
    ASSERT_EQ(history.value().sessions.size(), 1);
    EXPECT_TRUE(technician->fetchSession(history.value().sessions[0].id).is_ok());

    for (const char *change : {"UPDATE sessions SET technician = 'X'", "DELETE FROM samples", "DELETE FROM documents", "TRUNCATE sessions",
                               "DROP TABLE documents", "CREATE TABLE mine (x int)"}) {
        SCOPED_TRACE(change);
        // Run on the technician's own connection, so it is the server that refuses, not the
        // program.
        auto changed = technician->connection().exec(change);
        ASSERT_TRUE(changed.is_err());
        // PostgreSQL words a missing privilege as "permission denied" and a DROP by a role that
        // does not own the table as "must be owner".
        EXPECT_TRUE(changed.error().contains(QLatin1String("permission denied")) || changed.error().contains(QLatin1String("must be owner")))
            << changed.error().toStdString();
    }
    EXPECT_EQ(count("SELECT count(*) FROM sessions WHERE technician = 'A. Rossi'"), 1);
}

TEST_F(FleetClientTest, aSessionStillBeingRecordedIsLeftForALaterPush) {
    const QString recording = LocalArchive::addSession(987654, kStart, 10);
    LocalArchive::addSession(987654, kStart + 60000, 10);
    // The last five characters, the file's extension, give way to .journal, so the journal lies
    // beside its session under the same name. It stays empty: that it exists is enough.
    QFile journal(recording.chopped(5) + QStringLiteral(".journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    const QList<FleetItem> items = localItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_NE(items[0].path, recording);
    // Once the journal is gone the same session counts as finished, and both are listed.
    QFile::remove(journal.fileName());
    EXPECT_EQ(localItems().size(), 2);
}

} // namespace
