// orvato-cli's fleet commands as a technician's script runs them: against a
// PostgreSQL 15 of the test's own (with password logins where the password is
// what is tested), a closed port, and FLEET_URLs that must be refused.
#include "support/asset_folder.h"
#include "support/fleet_archive.h"
#include "support/fleet_database_test.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Each test here runs the real command-line program as a child process and judges it by exit code,
// standard output and standard error. The fixture builds the child's environment in SetUp, tests
// adjust that environment and fill a local archive, and cli() runs one command with whatever the
// environment holds at that moment. The suite shares one database server, while the archive and
// environment belong to a single test. The exit codes expected are 0 for success, 1 when the fleet
// cannot be reached or refuses the login, and 2 for an unusable FLEET_URL.
constexpr qint64 kStart = 1797584400000; // 2026-12-18 09:00:00 UTC

// The exit code starts at -1, which no test expects, so a default-made result cannot pass for a
// finished run.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The password of the password-login cluster: nothing we write may hold it.
const QString kPassword = QStringLiteral("Tr0mbone-Quartz-5821");

// Googletest builds a new fixture object for each test, so changes a test makes to env last for
// its later cli() calls but do not reach the next test.
class FleetCli : public FleetDatabaseTest {
protected:
    // Runs once before the suite's first test. The cluster is created with a password, so a login
    // has to supply one.
    static void SetUpTestSuite() { cluster = new PostgresCluster(kPassword); }
    void SetUp() override {
        FleetDatabaseTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure must
        // be checked before its database is used.
        if (HasFatalFailure()) return;
        env = QProcessEnvironment::systemEnvironment();
        // libpq takes connection defaults from PG* variables, and those of the machine running the
        // tests could redirect or authenticate the child. keys() returns a separate list, so
        // removing entries while looping is fine. The loop must stay ahead of the PGPASSWORD
        // insert below, or it would strip that too.
        for (const QString &key : env.keys())
            if (key.startsWith(QLatin1String("PG"))) env.remove(key);
        env.insert(QStringLiteral("ORVATO_ARCHIVE_DIR"), archive.path());
        env.insert(QStringLiteral("ORVATO_SESSIONS_DIR"), storageFolder());
        env.insert(QStringLiteral("ORVATO_WIFI_HOST"), QStringLiteral("127.0.0.1"));
        // Keeps the child away from the user's own configuration, and places anything it writes
        // there inside the folder that the last test searches for the password.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), archive.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("ORVATO_TECHNICIAN"), QStringLiteral("A. Rossi"));
        // The password travels beside the URL, since the program refuses a FLEET_URL that contains
        // one.
        env.insert(QStringLiteral("PGPASSWORD"), kPassword);
        env.insert(QStringLiteral("FLEET_URL"), cluster->url(database));
    }

    // Blocks until the child ends, for at most 60 seconds. The checks are non-fatal, so a result
    // is returned even after a timeout or crash and the caller's own expectations still run.
    CliRun cli(const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVATO_CLI_PATH), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.errorString().toStdString();
        return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    LocalArchive archive;
    QProcessEnvironment env;
};

TEST_F(FleetCli, pushSaysWhatItSentAndASecondPushSendsNothing) {
    LocalArchive::addSession(987654, kStart, 60);
    // One hour after the first start, so the two sessions of the same board count as separate
    // items.
    LocalArchive::addSession(987654, kStart + 3600000, 60);
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 200000, Qt::UTC), QStringLiteral("A. Rossi"), "%PDF-1.4");

    const CliRun first = cli({QStringLiteral("fleet"), QStringLiteral("push")});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Two sessions and one report make three items. The zero also requires a database that holds
    // nothing from other tests.
    EXPECT_EQ(first.out, QStringLiteral("Pushed 3 items; 0 already in the fleet.\n"));
    const CliRun second = cli({QStringLiteral("fleet"), QStringLiteral("push")});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, QStringLiteral("Pushed 0 items; 3 already in the fleet.\n"));
}

TEST_F(FleetCli, historyAsJsonHasTheBoardsSessionsReportsAndSettingsFiles) {
    LocalArchive::addSession(987654, kStart, 600);
    // The report's technician differs from the one in the environment, so the check below shows
    // that the name comes from the stored copy.
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 700000, Qt::UTC), QStringLiteral("B. Verdi"), "%PDF-1.4");
    LocalArchive::addCopy(StoredCopyKind::settingsFile, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 800000, Qt::UTC), QStringLiteral("A. Rossi"), "d");
    const CliRun push = cli({QStringLiteral("fleet"), QStringLiteral("push")});
    ASSERT_EQ(push.exitCode, 0) << push.out.toStdString() << push.err.toStdString();

    const CliRun run = cli({QStringLiteral("fleet"), QStringLiteral("history"), QStringLiteral("987654"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    // fromJson signals bad input only through this error and otherwise yields an empty object, so
    // it is checked before any field is read.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_EQ(json.value(QStringLiteral("serial")).toInteger(), 987654);
    EXPECT_EQ(json.value(QStringLiteral("board")).toString(), QStringLiteral("summitMax"));
    const QJsonArray sessions = json.value(QStringLiteral("sessions")).toArray();
    // Fatal on purpose: indexing element 0 of an empty array would be invalid.
    ASSERT_EQ(sessions.size(), 1);
    const QJsonObject session = sessions[0].toObject();
    EXPECT_EQ(session.value(QStringLiteral("start")).toString(), QStringLiteral("2026-12-18T09:00:00Z"));
    EXPECT_EQ(session.value(QStringLiteral("seconds")).toInteger(), 600);
    EXPECT_EQ(session.value(QStringLiteral("samples")).toInteger(), 600 * 4 * 3);
    EXPECT_EQ(session.value(QStringLiteral("technician")).toString(), QStringLiteral("A. Rossi"));
    const QJsonArray reports = json.value(QStringLiteral("reports")).toArray();
    ASSERT_EQ(reports.size(), 1);
    // 700000 ms is 11 min 40 s after the 09:00:00 start. The settings file below, at 800000 ms,
    // gives 09:13:20 in the same way.
    EXPECT_EQ(reports[0].toObject().value(QStringLiteral("time")).toString(), QStringLiteral("2026-12-18T09:11:40Z"));
    EXPECT_EQ(reports[0].toObject().value(QStringLiteral("technician")).toString(), QStringLiteral("B. Verdi"));
    const QJsonArray dumps = json.value(QStringLiteral("dumps")).toArray();
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_EQ(dumps[0].toObject().value(QStringLiteral("time")).toString(), QStringLiteral("2026-12-18T09:13:20Z"));

    const CliRun table = cli({QStringLiteral("fleet"), QStringLiteral("history"), QStringLiteral("987654")});
    ASSERT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.startsWith(QStringLiteral("Board 987654 (summitMax)\nSessions: 1\n  2026-12-18T09:00:00Z"))) << table.out.toStdString();
    EXPECT_TRUE(table.out.contains(QStringLiteral("Reports: 1\n"))) << table.out.toStdString();
}

TEST_F(FleetCli, theFleetOutOfReachFailsInOneLineAndKeepsEverything) {
    const QString session = LocalArchive::addSession(987654, kStart, 60);
    const QByteArray before = readFile(session).value();
    // Nothing should be listening on this port, so the connection is refused at once instead of
    // running into a timeout.
    env.insert(QStringLiteral("FLEET_URL"), QStringLiteral("postgresql://orvato@127.0.0.1:%1/fleet?sslmode=disable").arg(freeLocalPort()));
    for (const char *sub : {"push", "init"}) {
        SCOPED_TRACE(sub);
        const CliRun run = cli({QStringLiteral("fleet"), QLatin1String(sub)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        // Exactly one newline means one complete line, with no usage text or second message after
        // it.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("orvato-cli: the fleet cannot be reached: "))) << run.err.toStdString();
    }
    EXPECT_EQ(readFile(session).value(), before);
    // Reached again, the push completes.
    env.insert(QStringLiteral("FLEET_URL"), cluster->url(database));
    const CliRun later = cli({QStringLiteral("fleet"), QStringLiteral("push")});
    EXPECT_EQ(later.exitCode, 0) << later.err.toStdString();
    // Zero already in the fleet shows that the failed push did not mark the session as sent. The
    // singular "item" is checked too.
    EXPECT_EQ(later.out, QStringLiteral("Pushed 1 item; 0 already in the fleet.\n"));
}

TEST_F(FleetCli, aFleetUrlWithAPasswordOrNoneAtAllIsAUsageError) {
    const struct {
        const char *name;
        QString url;
        const char *says;
    } cases[] = {
        {"user and password", QStringLiteral("postgresql://orvato:%1@127.0.0.1:5432/fleet").arg(kPassword), "holds a password"},
        {"password parameter", QStringLiteral("postgresql://orvato@127.0.0.1/fleet?password=%1").arg(kPassword), "holds a password"},
        {"key=value", QStringLiteral("host=127.0.0.1 dbname=fleet password=%1").arg(kPassword), "holds a password"},
        {"client key's password", QStringLiteral("postgresql://orvato@127.0.0.1/fleet?sslpassword=%1").arg(kPassword), "holds a password"},
        {"not a connection string", QStringLiteral("postgresql://[oops"), "is not a PostgreSQL connection URI"},
        {"switched off", QString(), "no fleet is set up"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        env.insert(QStringLiteral("FLEET_URL"), c.url);
        const CliRun run = cli({QStringLiteral("fleet"), QStringLiteral("push")});
        EXPECT_EQ(run.exitCode, 2);
        // section() takes the text before the first newline, so the reason must be on the first
        // line; more lines may follow.
        EXPECT_TRUE(run.err.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(kPassword));
    }
}

TEST_F(FleetCli, theEnvironmentsFleetUrlWinsOverTheSettingsFiles) {
    // The settings file names a closed port: only the environment's fleet is reachable.
    AssetFolder assets;
    QFile dotEnv(assets.path() + QStringLiteral("/.env"));
    ASSERT_TRUE(dotEnv.open(QIODevice::Append));
    // The leading newline puts the setting on a line of its own even if the existing file does not
    // end with one.
    dotEnv.write(QStringLiteral("\nFLEET_URL=postgresql://orvato@127.0.0.1:%1/fleet\n").arg(freeLocalPort()).toUtf8());
    dotEnv.close();
    const QStringList push{QStringLiteral("--assets"), assets.path(), QStringLiteral("fleet"), QStringLiteral("push")};
    // The archive is empty, yet push still has to connect, as the failing run below shows, so exit
    // 0 proves which URL was used.
    EXPECT_EQ(cli(push).exitCode, 0);
    env.remove(QStringLiteral("FLEET_URL"));
    const CliRun fromFile = cli(push);
    EXPECT_EQ(fromFile.exitCode, 1);
    EXPECT_TRUE(fromFile.err.contains(QLatin1String("cannot be reached"))) << fromFile.err.toStdString();
}

TEST_F(FleetCli, thePasswordIsInNoOutputAndNoFileWeWrite) {
    LocalArchive::addSession(987654, kStart, 60);
    LocalArchive::addCopy(StoredCopyKind::report, 987654, QDateTime::fromMSecsSinceEpoch(kStart + 200000, Qt::UTC), QStringLiteral("A. Rossi"), "%PDF-1.4");
    QTemporaryDir secrets;
    const QString pgpass = secrets.filePath(QStringLiteral("pgpass"));
    QFile file(pgpass);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The fields are host, port, database, user and password, with * matching any database.
    // Passing the last two in one arg() call keeps a percent sign in the first from being taken as
    // a placeholder.
    file.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(cluster->port()).arg(PostgresCluster::kSuperuser, kPassword).toUtf8());
    file.close();
    // On Unix, libpq ignores a password file that group or others can access. The file lives
    // outside the archive, so the search below does not meet it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QString everything;
    const struct {
        const char *name;
        const char *variable;
        QString value;
        int exitCode;
    } ways[] = {
        {"PGPASSWORD", "PGPASSWORD", kPassword, 0},
        {"pgpass file", "PGPASSFILE", pgpass, 0},
        {"a wrong password", "PGPASSWORD", kPassword + QStringLiteral("x"), 1},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Both sources are cleared so each way stands alone; libpq prefers PGPASSWORD, and a
        // leftover value would hide whether the file works.
        env.remove(QStringLiteral("PGPASSWORD"));
        env.remove(QStringLiteral("PGPASSFILE"));
        env.insert(QLatin1String(way.variable), way.value);
        // The order matters on the first pass: init prepares the fleet, push fills it, history
        // reads it. The second pass repeats init and push on the same fleet and must succeed
        // again.
        for (const QStringList &args : {QStringList{QStringLiteral("fleet"), QStringLiteral("init")}, QStringList{QStringLiteral("fleet"), QStringLiteral("push")},
                                        QStringList{QStringLiteral("fleet"), QStringLiteral("history"), QStringLiteral("987654"), QStringLiteral("--json")}}) {
            const CliRun run = cli(args);
            EXPECT_EQ(run.exitCode, way.exitCode) << run.err.toStdString();
            everything += run.out + run.err;
        }
    }
    // Proves that the server really rejected a login and that its message was collected, so the
    // absence check below has error text to search.
    EXPECT_TRUE(everything.contains(QLatin1String("password authentication failed"))) << everything.toStdString();
    EXPECT_FALSE(everything.contains(kPassword));
    // The local archive: sessions, copies, the ledger.
    int files = 0;
    // Hidden files are listed only when asked for, and the settings file shows that dot names are
    // in use.
    for (QDirIterator it(archive.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        ++files;
        EXPECT_FALSE(readFile(path).value_or(QByteArray()).contains(kPassword.toUtf8())) << path.toStdString();
    }
    // Guards against an empty search, which would pass without having looked at anything.
    EXPECT_GE(files, 4); // the session, the report and its facts, the ledger
}

} // namespace
