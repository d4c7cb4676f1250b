// The window's fleet service against a PostgreSQL 15 of the test's own: the
// status it shows while pushing, offline and up to date, pushes asked for
// while one runs, the look-ups that write local files, and the registry's
// choice between it and the disabled one.
#include "fleet/fleet_services.h"
#include "fleet/pg_fleet_service.h"

#include "bootstrapper.h"
#include "repository/session_repository.h"

#include "support/asset_folder.h"
#include "support/await.h"
#include "support/fleet_archive.h"
#include "support/fleet_database_test.h"

#include "fleet/pg_connection.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace orvato;
using namespace orvato::testing;

namespace {

constexpr qint64 kStart = 1797584400000; // 2026-12-18 09:00:00 UTC

// A service gets its server's address when it is built, so a test can set an offline service and a
// live one over the same local archive.
class FleetServiceTest : public FleetDatabaseTest {
protected:
    void SetUp() override {
        FleetDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        qputenv("ORVATO_TECHNICIAN", "A. Rossi");
    }

    // Pushes once and waits for the push to end; the status it left.
    static QString pushAndWait(PgFleetService &service) {
        // The spy has to be in place before pushSoon(), or a push that ended quickly would be
        // missed. A push that does not end in time is recorded as a failure, and the status is
        // returned all the same.
        QSignalSpy finished(&service, &PgFleetService::pushFinished);
        service.pushSoon();
        EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }));
        return service.statusText();
    }

    LocalArchive archive;
};

TEST_F(FleetServiceTest, theStatusSaysWhatIsWaitingOfflineAndUpToDateOnceItIsPushed) {
    LocalArchive::addSession(987654, kStart, 60);
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 90000, Qt::UTC), QStringLiteral("A. Rossi"), "%PDF-1.4");
    {
        // Nothing is expected to listen on the free port, so connecting fails and both items, the
        // session and the report, stay waiting.
        PgFleetService offline(QStringLiteral("postgresql://orvato@127.0.0.1:%1/fleet").arg(freeLocalPort()));
        const QString status = pushAndWait(offline);
        EXPECT_TRUE(status.startsWith(QStringLiteral("Fleet: 2 items waiting; connection to server at \"127.0.0.1\""))) << status.toStdString();
        EXPECT_FALSE(status.contains(QLatin1Char('\n')));
    }
    PgFleetService service(cluster->url(database));
    QStringList seen;
    // The signal carries no text, so the status is read at the moment it comes. That catches the
    // passing "pushing…", which is gone by the time the push has ended.
    QObject::connect(&service, &FleetService::statusChanged, [&] { seen << service.statusText(); });
    EXPECT_EQ(pushAndWait(service), QStringLiteral("Fleet: up to date"));
    EXPECT_EQ(seen.first(), QStringLiteral("Fleet: pushing…"));

    // A new session waits, offline or not, until the next push.
    LocalArchive::addSession(987654, kStart + 600000, 60);
    PgFleetService offline(QStringLiteral("postgresql://orvato@127.0.0.1:%1/fleet").arg(freeLocalPort()));
    // This service cannot ask the server what it holds, so a count of 1 and not 3 shows that the
    // two items pushed earlier are remembered on this machine.
    EXPECT_TRUE(pushAndWait(offline).startsWith(QStringLiteral("Fleet: 1 item waiting; ")));
    EXPECT_EQ(pushAndWait(service), QStringLiteral("Fleet: up to date"));
}

TEST_F(FleetServiceTest, aServerRestartedBetweenPushesCostsNoPush) {
    LocalArchive::addSession(987654, kStart, 60);
    PgFleetService service(cluster->url(database));
    ASSERT_EQ(pushAndWait(service), QStringLiteral("Fleet: up to date"));
    // The connection kept from the first push is dead after this.
    ASSERT_TRUE(cluster->stop());
    ASSERT_TRUE(cluster->start());
    LocalArchive::addSession(987654, kStart + 600000, 60);
    // The service has to notice that its kept connection is dead and open another within the same
    // push; otherwise the status would say that an item is waiting.
    EXPECT_EQ(pushAndWait(service), QStringLiteral("Fleet: up to date"));
    // A second restart, so that this time the look-up and not a push is the first to meet the dead
    // connection.
    ASSERT_TRUE(cluster->stop());
    ASSERT_TRUE(cluster->start());
    auto history = awaitFor(service.history(987654));
    // awaitFor() gives an empty optional when the time runs out, so that is tested before the
    // result inside it is read.
    ASSERT_TRUE(history && history->is_ok()) << (history ? history->error().toStdString() : "timed out");
    EXPECT_EQ(history->value().sessions.size(), 2);
}

TEST_F(FleetServiceTest, aPushAskedForWhileOneRunsFollowsIt) {
    // An hour of samples, 3600 * 4 * 3 = 43200 rows, gives the first push enough work for the next
    // session to be written meanwhile.
    LocalArchive::addSession(987654, kStart, 3600);
    PgFleetService service(cluster->url(database));
    QSignalSpy finished(&service, &PgFleetService::pushFinished);
    service.pushSoon();
    ASSERT_TRUE(service.isPushing());
    // Written while the first push runs: only a push after it can see it.
    LocalArchive::addSession(987654, kStart + 7200000, 60);
    // Asking twice more must lead to one following push, not to a queue of them.
    service.pushSoon();
    service.pushSoon();
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }));
    // pushFinished marks the end of the whole run, not of its first push: when it first comes, the
    // session written in between must already be in the fleet, as the history below confirms.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(service.statusText(), QStringLiteral("Fleet: up to date"));
    auto history = awaitFor(service.history(987654));
    ASSERT_TRUE(history && history->is_ok());
    EXPECT_EQ(history->value().sessions.size(), 2);
}

TEST_F(FleetServiceTest, fetchedSessionsAndReportsAreLocalFilesTheArchiveOpens) {
    const QString session = LocalArchive::addSession(987654, kStart, 120);
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 200000, Qt::UTC), QStringLiteral("B. Verdi"), "%PDF-1.4 x");
    PgFleetService service(cluster->url(database));
    ASSERT_EQ(pushAndWait(service), QStringLiteral("Fleet: up to date"));
    auto history = awaitFor(service.history(987654));
    ASSERT_TRUE(history && history->is_ok());
    ASSERT_EQ(history->value().sessions.size(), 1);
    ASSERT_EQ(history->value().reports.size(), 1);

    auto fetched = awaitFor(service.fetchSession(history->value().sessions[0].id));
    ASSERT_TRUE(fetched && fetched->is_ok()) << (fetched ? fetched->error().toStdString() : "timed out");
    EXPECT_TRUE(fetched->value().startsWith(fleetCacheFolder()));
    // Loaded with the repository's own reader, so a fetched session opens just as a recorded one
    // does, and its JSON must match the pushed file exactly.
    const auto loaded = SessionRepository::loadFile(fetched->value());
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    EXPECT_EQ(loaded.value().toJson(), readFile(session).value());

    auto report = awaitFor(service.fetchReport(history->value().reports[0].id));
    ASSERT_TRUE(report && report->is_ok());
    EXPECT_TRUE(report->value().endsWith(QLatin1String(".pdf")));
    EXPECT_EQ(readFile(report->value()).value(), QByteArray("%PDF-1.4 x"));

    auto visit = awaitFor(service.lastVisit(987654));
    ASSERT_TRUE(visit && visit->is_ok() && visit->value().has_value());
    EXPECT_EQ(visit->value()->technician, QStringLiteral("B. Verdi"));
    // An id the fleet does not hold must be answered with an error in good time; the ASSERT tells
    // that answer from a wait that ran out.
    auto unknown = awaitFor(service.fetchSession(QStringLiteral("0000")));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->is_err());
}

// Any technician can write into the fleet: a document whose id and file name
// would lead out of the cache, or name a program to run, is fetched into the
// cache as a PDF all the same.
TEST_F(FleetServiceTest, aFetchedDocumentStaysInTheCacheAndIsAlwaysAPdf) {
    PgFleetService service(cluster->url(database));
    ASSERT_EQ(pushAndWait(service), QStringLiteral("Fleet: up to date")); // the schema made
    // The rows are written straight into the table, past the program's own push, because a push
    // would not produce such ids.
    auto db = cluster->admin(database);
    ASSERT_TRUE(db.is_ok()) << db.error().toStdString();
    // The ids try a relative climb, an absolute path and backslashes; the file names add other
    // extensions and climbs of their own.
    const struct {
        const char *id;
        const char *fileName;
    } rogues[] = {{"../../../../../x", "../../evil.desktop"}, {"/tmp/orvato-x", "run.sh"}, {"..\\..\\..\\x", "a/../../b"}};
    for (const auto &r : rogues) {
        SCOPED_TRACE(r.id);
        const auto inserted = db.value()->exec(
            "INSERT INTO documents (id, kind, serial, board_type, technician, program_version, time, file_name, content, facts, dump) "
            "VALUES ($1, 'report', 987654, '', '', '', now(), $2, $3, '{}', '')",
            {PgParam::text(QString::fromLatin1(r.id)), PgParam::text(QString::fromLatin1(r.fileName)), PgParam::bytes("#!/bin/sh\n")});
        ASSERT_TRUE(inserted.is_ok()) << inserted.error().toStdString();
        auto fetched = awaitFor(service.fetchReport(QString::fromLatin1(r.id)));
        ASSERT_TRUE(fetched && fetched->is_ok()) << (fetched ? fetched->error().toStdString() : "timed out");
        const QFileInfo file(fetched->value());
        // The folders are compared for equality. A check that the path starts with the cache
        // folder would also accept one that goes on with /../../x, and a file in some folder below
        // the cache.
        EXPECT_EQ(file.absolutePath(), QFileInfo(fleetCacheFolder()).absoluteFilePath());
        // The ending comes from the program and not from the stored file name, so even run.sh
        // arrives as a .pdf.
        EXPECT_EQ(file.suffix(), QStringLiteral("pdf"));
        EXPECT_TRUE(file.exists());
    }
}

// A plain TEST, since no server is started. The usable URL gives an enabled service all the same,
// so the choice rests on the URL alone and not on whether a server answers.
TEST(FleetServiceChoice, theRegistryHoldsADisabledServiceWithoutAUsableFleetUrl) {
    const QString password = QStringLiteral("Hidden-Pass-9921");
    const struct {
        const char *name;
        QByteArray url;
        bool enabled;
        const char *status;
    } cases[] = {
        {"absent", QByteArray(), false, ""},
        {"with a password", QStringLiteral("postgresql://orvato:%1@127.0.0.1/fleet").arg(password).toUtf8(), false,
         "Fleet: FLEET_URL holds a password, which would end up in files and process lists: "
         "take it out and give it through ~/.pgpass, PGPASSFILE or PGPASSWORD"},
        {"usable", QByteArrayLiteral("postgresql://orvato@127.0.0.1:9/fleet"), true, ""},
    };
    AssetFolder assets;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("FLEET_URL", c.url);
        // The registry is built anew for each case, after FLEET_URL is set, because the choice of
        // service is made during setup.
        auto registry = setup(StartupOptions{assets.path(), false, {}});
        ASSERT_TRUE(registry.is_ok()) << registry.error().toStdString();
        const FleetService &fleet = registry.value()->get<FleetService>();
        EXPECT_EQ(fleet.enabled(), c.enabled);
        EXPECT_EQ(fleet.statusText(), QString::fromUtf8(c.status));
        // The status is shown in the window, so it may name the variable at fault but must not
        // repeat the password.
        EXPECT_FALSE(fleet.statusText().contains(password));
    }
    // The variable belongs to the process, so later tests in the same run would otherwise see the
    // last case's URL.
    qunsetenv("FLEET_URL");
}

} // namespace
