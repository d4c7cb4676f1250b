// orvato-cli against the pymodbus board peer, as a script would use it.
#include "boards/dump_file.h"
#include "model/long_word.h"
#include "model/session.h"
#include "repository/session_repository.h"
#include "repository/stored_copies.h"
#include "utils/advanced_password.h"
#include "utils/program_version.h"

#include "support/archive_folder.h"
#include "support/asset_folder.h"
#include "support/await.h"
#include "support/modbus_peer.h"
#include "support/other_user.h"
#include "support/pdf_text.h"
#include "support/wifi_peer_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimeZone>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Result of one finished run, both streams decoded as UTF-8. In the tables below exit status 1
// stands for work that failed, 2 for arguments or values refused, and step-test adds 3 for a class
// that is not met.
struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

// Runs the real program as a child process against a Modbus peer on this machine. To get another
// board, a test kills the peer, edits `table` and makes a new peer from it; start() asks the peer
// for its port at each run, so the next run finds the new one.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // Test configuration: serial at 2, type bits 31/5/6, status 10, alarms 12,
        // log index 38, log 40-44, durations 46-50, statistics 52-70; registers 0 to 80.
        table = zeroTable(0, 90);
        // A long word takes two registers, so the one put at 0 fills 0 and 1, and the addresses
        // below go up in twos.
        putLongWord(table, 0, 1u << 31); // summit
        putLongWord(table, 2, 4242);
        putLongWord(table, 10, floatWord(230.5)); // a float register in the test list
        putLongWord(table, 12, 1 | 4);                                // UV and OE
        putLongWord(table, 8, floatWord(12.0));
        putLongWord(table, 16, 0x1800);
        // Slot 0 of the statistics. A slot is two long words, events at 52 + 4 * slot and seconds
        // two registers on, so slot 3 lies at 64 and 66.
        putLongWord(table, 52, 3);
        putLongWord(table, 54, 60);
        // 78 lies in the register list's range, but this board refuses it.
        table.remove(78);
        // Both halves of the long word go, and a read of 78 then gets a Modbus exception, which
        // the trace test looks for.
        table.remove(79);
        peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    }
    // Starts the program on the peer's board with args, keeping sessions in sessionsFolder.
    void start(QProcess &p, const QString &sessionsFolder, const QStringList &args) {
        // Starts from this process's environment and then overrides it. The test's own entries go
        // in last, so they win over the two folders set here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVATO_SESSIONS_DIR"), sessionsFolder);
        // One folder for the whole test: what one run remembers, such as the technician's name,
        // the next run in the same test finds again, and the settings of whoever runs the tests
        // stay out of it.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path()); // the program's settings file
        for (auto it = environment.cbegin(); it != environment.cend(); ++it) env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        // The link options come before the test's own arguments. A test may repeat an option to
        // override it, as the row with a second --assets does.
        QStringList all{QStringLiteral("--assets"), folder.path(), QStringLiteral("--link"), QStringLiteral("wifi"), QStringLiteral("--host"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(peer->port())};
        all << args;
        // Returns without waiting. The caller owns the process, so it can take the board away
        // while the program is running.
        p.start(QStringLiteral(ORVATO_CLI_PATH), all);
    }
    // Runs the program to its end, for at most 60 s. A timeout is recorded as a failure but does
    // not stop the test; the QProcess then kills the child when it goes out of scope.
    CliRun cli(QStringList args) {
        QProcess p;
        start(p, sessionsDir, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    AssetFolder folder;
    QTemporaryDir sessions;
    // Initialised from `sessions`, so it must stay declared after it. Tests point it at other
    // folders to see how the program copes with them.
    QString sessionsDir = sessions.path();
    QTemporaryDir settings;
    QHash<QString, QString> environment; // for the program, over this process's
    RegisterTable table;
    // Assigning a new peer builds it before the old one is destroyed, so tests call kill() first
    // and two boards never run at once.
    std::unique_ptr<ModbusPeer> peer;
};

// The rows run in order against one peer. The write to 2 replaces the serial number 4242 with the
// float 240, so the rows that need 4242 must stay above it. 4242 is 0x1092, hence the last four
// groups 0001 0000 1001 0010. With --count 2 the second address is 22, not 21, since the count is
// in long words.
TEST_F(Cli, InfoReadWriteAndAlarms) {
    struct Case {
        QStringList args;
        QString out;
    };
    const Case cases[] = {
        {{QStringLiteral("info")}, QStringLiteral("type summit\nserial 4242\n")},
        {{QStringLiteral("read"), QStringLiteral("10")}, QStringLiteral("10 230.5\n")}, // the register list says float
        {{QStringLiteral("read"), QStringLiteral("2"), QStringLiteral("--as"), QStringLiteral("binary")},
         QStringLiteral("2 0000 0000 0000 0000 0001 0000 1001 0010\n")},
        {{QStringLiteral("write"), QStringLiteral("2"), QStringLiteral("240")}, QStringLiteral("2 240.0\n")},
        {{QStringLiteral("read"), QStringLiteral("20"), QStringLiteral("--count"), QStringLiteral("2")}, QStringLiteral("20 0\n22 0\n")},
        {{QStringLiteral("alarms")}, QStringLiteral("Under voltage [UV]\nOver excitation [OE]\n")},
        {{QStringLiteral("stats")}, QStringLiteral("System OK: 3 events, 60 s\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
    }
}

// The pattern captures the function, address, count and outcome as groups 1 to 4; the fields are
// separated by tabs, and the latency has two decimals.
TEST_F(Cli, TracePrintsEachTransactionOnStandardError) {
    // time, link, function, address, count, outcome, latency
    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\tWi-Fi\t(read|write)\t(\\d+)\t(\\d+)\t([^\t]+)\t\\d+\\.\\d\\d$"));
    const struct {
        QStringList args;
        QString address;
        QString outcome;
    } cases[] = {
        {{QStringLiteral("--trace"), QStringLiteral("read"), QStringLiteral("10")}, QStringLiteral("10"), QStringLiteral("answered")},
        {{QStringLiteral("--trace"), QStringLiteral("read"), QStringLiteral("78")}, QStringLiteral("78"), QStringLiteral("exception 2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        // One run may make other transactions and print other lines, so it is enough that one line
        // fits. The count is 2 because a long word is two registers.
        bool found = false;
        for (const QString &text : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = line.match(text);
            if (!m.hasMatch()) continue; // log lines of the program
            found = found || (m.captured(2) == c.address && m.captured(3) == QStringLiteral("2") && m.captured(4) == c.outcome);
        }
        EXPECT_TRUE(found) << r.err.toStdString();
    }
    // The same read without --trace; the tabs around the link's name keep an ordinary log line
    // that mentions Wi-Fi from matching.
    EXPECT_FALSE(cli({QStringLiteral("read"), QStringLiteral("10")}).err.contains(QStringLiteral("\tWi-Fi\t"))) << "no trace unless asked";
}

TEST_F(Cli, RecordWritesASessionFile) {
    // Neither level of this folder exists yet, so the program has to make both.
    sessionsDir = sessions.path() + QStringLiteral("/Orvato/Sessions"); // a first recording on this machine
    const CliRun r = cli({QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("[ERROR]"))) << "an error line must mean an error: " << r.err.toStdString();
    // Standard output holds the path and its line end, nothing else, so that a script can take it
    // as it is.
    const QString path = r.out.trimmed();
    EXPECT_TRUE(path.startsWith(sessionsDir + QStringLiteral("/Orvato-4242-"))) << path.toStdString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QDir(sessionsDir).entryList(QDir::Files).size(), 1) << "no journal is left behind";
}

// A board lost while recording ends the recording there: the session file is
// complete, the loss is reported and the exit status says so.
TEST_F(Cli, RecordStopsAtALostBoardAndKeepsTheSession) {
    // A recording of 600 s cannot end by itself within the 120 s allowed below, so when the
    // process ends, it is the lost board that ended it. start() is used instead of cli() because
    // the peer must be killed in mid-run.
    QProcess p;
    start(p, sessions.path(), {QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("600")});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Recording has begun once the first checkpoint is on disk.
    ASSERT_TRUE(waitUntil([&] { return !QDir(sessions.path()).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty(); }, 60000))
        << "no session file appeared";
    peer->kill();
    // Far below the 600 s asked for, far above what a loaded machine needs.
    ASSERT_TRUE(p.waitForFinished(120000)) << "record went on after the board was lost";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("Connection lost"))) << err.toStdString();
    // The path is printed although the exit status is 1: the readings made before the loss were
    // kept.
    const QString path = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString() << "\n" << err.toStdString();
    const QStringList files = QDir(sessions.path()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 1) << "the journal was folded into the file: " << files.join(QLatin1Char(' ')).toStdString();
}

// A board lost while recording with --reconnect: the same board back in time
// gives one session with readings on both sides of a gap; another board, or
// none within the reconnect time, ends the session there and says so.
TEST_F(Cli, RecordWithReconnectGoesOnOverTheSameBoardOnlyAndWithinItsTime) {
    // Same type and registers, another serial number: only the serial tells the program that this
    // is not the board it was recording.
    RegisterTable otherBoard = table;
    putLongWord(otherBoard, 2, 4343);
    struct Case {
        const char *what;
        const char *seconds;
        const char *reconnect;
        std::optional<RegisterTable> comesBack; // on the same port, at once
        int exitCode;
        const char *message; // on standard error
    };
    // The times decide which way a row ends. With 20 s of recording there is time for the board to
    // return and be read again. With 600 s only the refusal or the 3 s limit can end the run in
    // time. With 8 s of recording against 60 s of reconnecting, the recording runs out first.
    const Case cases[] = {
        {"the same board comes back", "20", "60", table, 0, nullptr},
        {"another board comes back", "600", "60", otherBoard, 1, "another board (serial number 4343) answered"},
        {"no board comes back", "600", "3", std::nullopt, 1, "the board did not come back within 3 s"},
        // The recording's time runs out while the link is still tried again: no success.
        {"no board back when the time is up", "8", "60", std::nullopt, 1, "the board had not come back when the 8 s of the recording ran out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!peer->running()) peer->restart(table); // the board a case before took away
        // A folder for each row. In a shared one the session file of the row before would end the
        // wait below at once, before the new recording had begun.
        QTemporaryDir dir;
        QProcess p;
        start(p, dir.path(),
              {QStringLiteral("record"), QStringLiteral("--seconds"), QLatin1String(c.seconds), QStringLiteral("--reconnect"), QLatin1String(c.reconnect)});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Recording has begun once the first checkpoint is on disk.
        ASSERT_TRUE(waitUntil([&] { return !QDir(dir.path()).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty(); }, 60000));
        // Stays 0 when no board comes back, which also switches off the check on the last
        // reading's time.
        qint64 backAt = 0;
        if (c.comesBack) {
            peer->restart(*c.comesBack);
            // Taken once restart() has returned, so a reading with a later time was made after the
            // board was taken away, and an earlier one cannot come from the board that answered
            // afterwards.
            backAt = QDateTime::currentMSecsSinceEpoch();
        } else {
            peer->kill();
        }
        ASSERT_TRUE(p.waitForFinished(120000)) << "record went on";
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        if (c.message) {
            EXPECT_TRUE(err.contains(QLatin1String(c.message))) << err.toStdString();
        }
        const QString path = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        // Comparing the whole listing with the printed name checks three things at once: one file,
        // no journal beside it, and the path pointing at that file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()}) << "one session, its journal folded in" << err.toStdString();
        const auto loaded = SessionRepository::loadFile(path);
        ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
        const QList<Sample> *excitation = loaded.value().samplesAt(8);
        ASSERT_TRUE(excitation && !excitation->isEmpty());
        qsizetype gaps = 0;
        // Looks at neighbouring pairs, hence the start at 1; a true result adds 1 to the count.
        for (qsizetype i = 1; i < excitation->size(); ++i) gaps += isSampleGap((*excitation)[i - 1], (*excitation)[i]);
        if (c.exitCode == 0) {
            EXPECT_GE(gaps, 1) << "the time the board was away";
            EXPECT_GT(excitation->last().time, backAt) << "readings after it came back";
        } else if (backAt) {
            EXPECT_LT(excitation->last().time, backAt) << "nothing from the other board";
        }
    }
}

// The first run of a row fails either on the command line or on the board. Register 12 is in the
// map as writable, so "write 12 1" passes the program's own checks and is refused by the board:
// exit 1, not 2.
TEST_F(Cli, FailuresAndUsageErrors) {
    // This board refuses register 12.
    peer->kill();
    table.remove(12);
    table.remove(13);
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    const struct {
        // An odd address is exit 1 when read, as here, and exit 2 when written, as in the test of
        // writes further down.
        QStringList args;
        int exitCode;
        const char *message;
    } cases[] = {
        {{QStringLiteral("read"), QStringLiteral("82")}, 1, "Address out of range"},
        {{QStringLiteral("read"), QStringLiteral("11")}, 1, "The register should be even"},
        {{QStringLiteral("read")}, 2, "needs a register address"},
        {{QStringLiteral("write"), QStringLiteral("2"), QStringLiteral("abc")}, 2, "Value should be a floating point value"},
        {{QStringLiteral("write"), QStringLiteral("20"), QStringLiteral("1")}, 2, "No register at address 20 in the register map"},
        {{QStringLiteral("write"), QStringLiteral("14"), QStringLiteral("1")}, 2, "Configuration words are written through their own dialogs"},
        {{QStringLiteral("frobnicate")}, 2, "unknown command"},
        {{QStringLiteral("record")}, 2, "--seconds"},
        {{QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--reconnect"), QStringLiteral("-1")}, 2, "--reconnect takes"},
        {{QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--reconnect"), QStringLiteral("86401")}, 2,
         "--reconnect takes a number of seconds from 0 to 86400"},
        {{QStringLiteral("read"), QStringLiteral("10"), QStringLiteral("--count"), QStringLiteral("0")}, 2, "--count takes"},
        {{QStringLiteral("read"), QStringLiteral("10"), QStringLiteral("--as"), QStringLiteral("hex")}, 2, "--as takes"},
        {{QStringLiteral("read"), QStringLiteral("10"), QStringLiteral("--verbose")}, 2, "unknown option --verbose"},
        {{QStringLiteral("--assets"), QStringLiteral("/nonexistent/orvato-assets"), QStringLiteral("info")}, 1, "start-up failed"},
        {{QStringLiteral("write"), QStringLiteral("12"), QStringLiteral("1")}, 1, "Error while writing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
    // The peer object stays after kill() and start() still asks it for its port, so the program is
    // sent to a port where nothing listens.
    peer->kill();
    const CliRun lost = cli({QStringLiteral("info")});
    EXPECT_EQ(lost.exitCode, 1);
    EXPECT_TRUE(lost.err.contains(QStringLiteral("Connection failed"))) << lost.err.toStdString();
}

TEST_F(Cli, RecordFailsWhenTheBoardCannotBeIdentified) {
    // Type bits 31 and 6 together name no board: no session can start.
    peer->kill();
    putLongWord(table, 0, (1u << 31) | (1u << 6));
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    const CliRun r = cli({QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("No session was recorded"))) << r.err.toStdString();
    // A script takes whatever is printed here as the path of a session, so a failed recording must
    // print nothing.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(QDir(sessions.path()).entryList(QDir::Files).isEmpty());
}

// No file written means a failure that says why, and no path printed.
TEST_F(Cli, RecordFailsAndSaysWhyWhenNoSessionFileIsWritten) {
    // A folder cannot be made below a plain file whoever runs the test, whereas missing
    // permissions would not stop root.
    QTemporaryFile plainFile;
    ASSERT_TRUE(plainFile.open());
    // The untouched table. Each row removes registers from a fresh copy, so one row's refusals do
    // not reach the next.
    const RegisterTable full = table;
    const struct {
        const char *what;
        // Both registers of each long word are listed: 4 and 5, 6 and 7, 8 and 9.
        QList<int> refused; // registers the board refuses
        QString sessionsDir;
        QString reason;
    } cases[] = {
        // Voltage, frequency and excitation: every measurement of a session.
        {"every measurement read fails", {4, 5, 6, 7, 8, 9}, sessions.path(), QStringLiteral("no measurement could be read from the board")},
        {"the sessions folder cannot be made", {}, plainFile.fileName() + QStringLiteral("/sessions"),
         QStringLiteral("cannot make the sessions folder ") + plainFile.fileName() + QStringLiteral("/sessions")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RegisterTable board = full;
        for (int r : c.refused) board.remove(r);
        peer->kill();
        peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, board);
        sessionsDir = c.sessionsDir;
        const CliRun r = cli({QStringLiteral("record"), QStringLiteral("--seconds"), QStringLiteral("3")});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("No session file was written: ") + c.reason)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Looks in the fixture's own folder, which both rows must leave empty, and not in
        // `sessionsDir`, which the second row points below a plain file.
        EXPECT_TRUE(QDir(sessions.path()).entryList(QDir::Files).isEmpty());
    }
}

// The rows build on each other. A refused write is checked against what an earlier row stored:
// 405.5 must leave the 0x43CA8000 of 405 at address 10, and 1e40 must leave the 1.5 at address 2.
// Moving a row means working out `stored` again for those after it.
TEST_F(Cli, WriteEncodesTheValueInTheBoardsRegisters) {
    struct Case {
        QStringList args;
        int exitCode;
        quint32 stored; // what the peer then holds at the address
        const char *out;
    };
    // The test register list: 2 a float, 12 an int, 10 a float of 0 to 405 V;
    // 14 and 16 the configuration words. Every refusal leaves the peer as it was.
    const Case cases[] = {
        {{"write", "2", "230.5"}, 0, 0x4366'8000u, "2 230.5\n"},
        {{"write", "2", "1.5", "--as", "float"}, 0, 0x3FC0'0000u, "2 1.5\n"},
        {{"write", "12", "-7"}, 0, 0xFFFF'FFF9u, "12 -7\n"},
        {{"write", "12", "0x10", "--as", "int"}, 0, 16u, "12 16\n"},
        {{"write", "10", "405"}, 0, 0x43CA'8000u, "10 405.0\n"},
        {{"write", "10", "405.5"}, 2, 0x43CA'8000u, ""},              // out of the register's range
        {{"write", "2", "1e40"}, 2, 0x3FC0'0000u, ""},               // no single-precision value
        {{"write", "2", "5", "--as", "uint"}, 2, 0x3FC0'0000u, ""},  // not the register's type
        {{"write", "12", "2147483648"}, 2, 16u, ""},                 // beyond a signed long word
        {{"write", "14", "0"}, 2, 0u, ""},                           // a configuration word
        {{"write", "11", "1"}, 2, 0x43CA'8000u, ""},                 // odd: straddles two long words
        {{"write", "20", "1"}, 2, 0u, ""},                           // not in the register list
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.out);
        // & ~1 turns an odd address into the even one below it, so the row for 11 looks at the
        // long word at 10. The other word it straddles, at 12, is checked after the loop.
        EXPECT_EQ(peerWord(*peer, c.args[1].toInt() & ~1), c.stored);
    }
    // An odd address's neighbours stay as they were too.
    EXPECT_EQ(peerWord(*peer, 12), 16u);
}

// sessions and export read files only: every run is given a start-up that
// would fail (no assets, nothing listening), so any board work shows as exit 1.
class Archive : public ::testing::Test {
protected:
    // Output stays raw bytes here, since the listings and the CSV are compared byte for byte; only
    // the messages are decoded.
    struct Run {
        int exitCode;
        QByteArray out;
        QString err;
    };
    // POSIX time zone texts have the sign reversed: "IST-5:30" is five and a half hours ahead of
    // UTC. at() uses the same offset, so a time given to at() is the local time the program shows
    // by default.
    Run run(const QStringList &args, const QString &tz = QStringLiteral("IST-5:30")) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVATO_SESSIONS_DIR"), dir.path());
        env.insert(QStringLiteral("TZ"), tz);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVATO_CLI_PATH), QStringList{QStringLiteral("--assets"), QStringLiteral("/nonexistent/orvato-assets"), QStringLiteral("--host"),
                                                             QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("1")} +
                                                     args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return Run{p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    }
    // ms since the epoch of a wall-clock time at UTC+05:30 (the runs' default TZ).
    static qint64 at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone(5 * 3600 + 1800)).toMSecsSinceEpoch(); }
    // Writes the bytes as given, which lets a test store a file that is no session. The other
    // put() builds a session and passes it on to this one.
    QString put(const QString &name, const QByteArray &text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Stores a small session with three readings, 250 ms apart, on two registers. The duration is
    // saved as given and not worked out from the readings: 3600 stays 3600 although they span half
    // a second.
    QString put(const QString &name, qint64 start, std::optional<QString> board, qint64 duration) {
        Session s = Session::withSamples(start, std::move(board), duration, {});
        for (int i = 0; i < 3; ++i) {
            s.appendSample(30, Sample{230.0 + i, start + i * 250});
            s.appendSample(44, Sample{50.0, start + i * 250});
        }
        return put(name, s.toJson());
    }

    QTemporaryDir dir;
};

TEST_F(Archive, SessionsListsTheFilteredArchiveNewestFirst) {
    struct Stored {
        const char *file;
        qint64 start;
        std::optional<QString> board;
        qint64 duration;
        // Null for a session that must never be listed.
        const char *line; // start (local), board, duration; the path is appended
    };
    // The starts do not follow the file names: e.json is the oldest. Newest first is therefore
    // neither the names' order nor its reverse, and a listing sorted by name would fail.
    const Stored stored[] = {
        {"e.json", at(2024, 3, 4, 23, 59, 59), QStringLiteral("Orvato-46"), 5, "2024-03-04T23:59:59\tOrvato-46\t5"},
        {"a.json", at(2024, 3, 5, 0, 0, 0), QStringLiteral("Orvato-47"), 3600, "2024-03-05T00:00:00\tOrvato-47\t3600"},
        {"b.json", at(2024, 3, 6, 12, 30, 15), QStringLiteral("Orvato-48 Hall \u00e9"), 90061, "2024-03-06T12:30:15\tOrvato-48 Hall \u00e9\t90061"},
        {"c.json", at(2024, 3, 7, 0, 0, 0), QStringLiteral("orvato-49"), 0, "2024-03-07T00:00:00\torvato-49\t0"},
        {"d.json", at(2024, 3, 7, 0, 0, 1), QStringLiteral("Orvato-50"), 1, "2024-03-07T00:00:01\tOrvato-50\t1"},
        {"f.json", at(2024, 3, 6, 10, 0, 0), QString(), 7, nullptr},     // empty name: never listed
        {"g.json", at(2024, 3, 6, 11, 0, 0), std::nullopt, 8, nullptr},  // no name: never listed
    };
    // The expected output line of each listed file, ready to be joined in the order a case names
    // them. Files without a line are not entered.
    QHash<QString, QByteArray> lines;
    for (const Stored &s : stored) {
        const QString path = put(QString::fromLatin1(s.file), s.start, s.board, s.duration);
        if (s.line) lines.insert(QString::fromLatin1(s.file), QByteArray(s.line) + '\t' + path.toUtf8() + '\n');
    }

    const struct {
        QStringList args;
        // The board filter finds a part of the name and heeds case: "Orvato" leaves out orvato-49.
        // A day given with --to ends at its first instant: c.json at 2024-03-07T00:00:00 is in,
        // d.json one second later is out. With --to moved up to a later --from, the span is that
        // single instant, and only c.json starts on it.
        QStringList listed; // files, in output order
    } cases[] = {
        {{}, {"d.json", "c.json", "b.json", "a.json", "e.json"}},
        {{"--board", ""}, {"d.json", "c.json", "b.json", "a.json", "e.json"}},
        {{"--board", "Orvato"}, {"d.json", "b.json", "a.json", "e.json"}},
        {{"--board", "orvato"}, {"c.json"}},
        {{"--board", "Hall \u00e9"}, {"b.json"}},
        // Both bounds at 00:00 of their day and both included.
        {{"--from", "2024-03-05", "--to", "2024-03-07"}, {"c.json", "b.json", "a.json"}},
        {{"--from", "2024-03-06"}, {"d.json", "c.json", "b.json"}},
        {{"--to", "2024-03-05"}, {"a.json", "e.json"}},
        // A --to before --from is held at the start bound, whatever the order given.
        {{"--to", "2024-03-05", "--from", "2024-03-07"}, {"c.json"}},
        {{"--from", "2024-03-07", "--to", "2024-03-05"}, {"c.json"}},
        {{"--board", "Orvato", "--from", "2024-03-06"}, {"d.json", "b.json"}},
        {{"--from", "2024-03-08"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QByteArray expected;
        for (const QString &file : c.listed) expected += lines.value(file);
        const Run r = run(QStringList{QStringLiteral("sessions")} + c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), expected.toStdString());
    }
}

// One stored instant seen from three zones: midnight at UTC+05:30 is 18:30 UTC of the day before
// and 13:30 at UTC-5. The filter days are local too, so under UTC0 a --from of 5 March misses it.
// So does a --to of 4 March, which ends at 00:00 of that day.
TEST_F(Archive, SessionsShowsAndFiltersStartsInLocalTime) {
    const QString path = put(QStringLiteral("a.json"), at(2024, 3, 5, 0, 0, 0), QStringLiteral("Orvato-47"), 60);
    const struct {
        const char *tz;
        QStringList args;
        const char *start; // empty: not listed
    } cases[] = {
        {"IST-5:30", {}, "2024-03-05T00:00:00"},
        {"UTC0", {}, "2024-03-04T18:30:00"},
        {"EST5", {}, "2024-03-04T13:30:00"},
        {"UTC0", {"--from", "2024-03-05"}, ""}, // 18:30 the day before, there
        {"UTC0", {"--to", "2024-03-04"}, ""},
        {"UTC0", {"--from", "2024-03-04", "--to", "2024-03-05"}, "2024-03-04T18:30:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.args.join(QLatin1Char(' ')).toStdString());
        const Run r = run(QStringList{QStringLiteral("sessions")} + c.args, QString::fromLatin1(c.tz));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // *c.start is the text's first character, so an empty text means that no line at all is
        // expected.
        const QByteArray expected = *c.start ? QByteArray(c.start) + "\tOrvato-47\t60\t" + path.toUtf8() + '\n' : QByteArray();
        EXPECT_EQ(r.out.toStdString(), expected.toStdString());
    }
}

// The expected text comes from loading the same file in this process, not from a fixed sample. A
// change to the CSV format therefore passes here, while a difference between the command and the
// library does not.
TEST_F(Archive, ExportWritesTheLoadedSessionsCsvExactly) {
    // The odd 123 ms would show up if the times were cut to whole seconds on the way.
    const qint64 start = 1'709'577'000'123; // not on a whole second
    Session s = Session::withSamples(start, QStringLiteral("Orvato-47"), 3, {});
    for (int i = 0; i < 12; ++i) {
        // One reading is not-a-number, and register 46 is sampled at every third step, 40 ms late.
        // The export thus has to cope with an unusable value, with gaps in a column and with times
        // that do not line up.
        s.appendSample(30, Sample{i == 5 ? qQNaN() : 230.0 + i * 0.125, start + i * 250});
        if (i % 3 == 0) s.appendSample(46, Sample{12.0 + i, start + i * 250 + 40});
        s.appendSample(44, Sample{50.0 - i * 0.01, start + i * 250});
    }
    const QString path = put(QStringLiteral("Orvato-47-1709577000.json"), s.toJson());
    // Samples journalled after the file's last checkpoint belong to the session.
    QFile journal(SessionRepository::journalPath(path));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // Register 30 already has samples 0 to 11; the first line adds 240.5 at 1709577004123, which
    // is 4000 ms after the start.
    journal.write("30 12 240.5 1709577004123\nd 4\n");
    journal.close();
    const auto loaded = SessionRepository::loadFile(path);
    ASSERT_TRUE(loaded.is_ok());
    const QByteArray expected = loaded.value().toCsv().value().toUtf8();
    ASSERT_NE(expected, s.toCsv().value().toUtf8()) << "the journal must change the CSV for this test to see it";

    QTemporaryDir outDir;
    const QString stale = outDir.filePath(QStringLiteral("stale.csv"));
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four times as long as the export: if the file were overwritten without being cut, the
        // rest of the x's would remain behind the CSV and the comparison would fail.
        f.write(QByteArray(4 * expected.size(), 'x'));
    }
    const struct {
        const char *name;
        QString out; // empty: standard output
    } cases[] = {
        {"standard output", QString()},
        {"new file in a new folder", outDir.filePath(QStringLiteral("sub/export.csv"))},
        {"over a longer file", stale},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{QStringLiteral("export"), path};
        if (!c.out.isEmpty()) args << QStringLiteral("--out") << c.out;
        const Run r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        // Either source ends up in `written`, so one comparison serves all rows. When --out is
        // given, standard output must stay empty.
        QByteArray written = r.out;
        if (!c.out.isEmpty()) {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            QFile f(c.out);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            written = f.readAll();
        }
        EXPECT_EQ(written.toStdString(), expected.toStdString());
    }
}

TEST_F(Archive, UnreadableInputsAndBadArgumentsFail) {
    // A sound session, so that the rows using it can only fail through their other arguments.
    const QString good = put(QStringLiteral("a.json"), at(2024, 3, 5, 0, 0, 0), QStringLiteral("Orvato-47"), 60);
    const QString notes = put(QStringLiteral("notes.json"), "not a session");
    const QString empty = put(QStringLiteral("empty.json"), QByteArray());
    const QString aFile = put(QStringLiteral("plain"), "x"); // a file where --out needs a folder
    const struct {
        QStringList args;
        // Wrong arguments give 2 and files that cannot be read or written give 1. Dates must be on
        // the calendar and fully padded: 2024-02-30 does not exist, and 2024-3-5 lacks its zeros.
        int exitCode;
        const char *message;
    } cases[] = {
        {{"export"}, 2, "export needs one session file"},
        {{"export", good, notes}, 2, "export needs one session file"},
        {{"export", good, "--out"}, 2, "--out needs"},
        {{"export", dir.filePath(QStringLiteral("missing.json"))}, 1, "cannot export"},
        {{"export", notes}, 1, "cannot export"},
        {{"export", empty}, 1, "cannot export"},
        {{"export", good, "--out", aFile + QStringLiteral("/x.csv")}, 1, "cannot write"},
        {{"sessions", "--from", "2024-02-30"}, 2, "is not a date"},
        {{"sessions", "--to", "2024-3-5"}, 2, "is not a date"},
        {{"sessions", "--from", "2024-03-05T00:00"}, 2, "is not a date"},
        {{"sessions", "--to", ""}, 2, "is not a date"},
        {{"sessions", "--from"}, 2, "--from needs"},
        {{"sessions", "--board"}, 2, "--board needs"},
        {{"sessions", "a.json"}, 2, "sessions takes no argument"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Run r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(aFile + QStringLiteral("/x.csv")));
}

// The CSV exports, byte for byte as the alarm screens save them: newest log
// entry first, mnemonics joined in catalogue order, CRLF between rows, none after the last.
TEST_F(Cli, AlarmLogAndStatisticsAsCsv) {
    peer->kill();
    // Log e0 = OV for 9 s, e1 = OE + UV for 5 s, e2 = no alarm for 7 s; index 2: e1 is the newest.
    const quint32 states[] = {2, 4 | 1, 0};
    const quint32 seconds[] = {9, 5, 7};
    for (int i = 0; i < 3; ++i) {
        // Entry i has its state at 40 + 2 * i and its seconds at 46 + 2 * i. The bits are UV 1, OV
        // 2 and OE 4, so 4 | 1 prints as "UV + OE" whatever the order written here.
        putLongWord(table, 40 + 2 * i, states[i]);
        putLongWord(table, 46 + 2 * i, seconds[i]);
    }
    // The index points one past the newest entry. Reading backwards from 2 gives e1, then e0, then
    // round the end to e2, which is the order of the expected rows: 5 s, 9 s, 7 s.
    putLongWord(table, 38, 2);
    putLongWord(table, 64, 2); // slot 3, OE: 2 events for 15 s
    putLongWord(table, 66, 15);
    // The active time expected below is 60 + 15 = 75 s. These 7 s belong to a slot without events
    // and must be neither listed nor added.
    putLongWord(table, 56, 0); // slot 1, UV: seconds without events are left out
    putLongWord(table, 58, 7);
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);

    const struct {
        const char *command;
        const char *csv;
    } cases[] = {
        {"log", "State,Duration (sec)\r\nUV + OE,5\r\nOV,9\r\nSystem OK,7"},
        {"stats", "Board Active Time,75\r\nAlarm name,Number of events,Total active time (sec)\r\nSystem OK,3,60\r\nOver excitation,2,15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun r = cli({QLatin1String(c.command), QStringLiteral("--csv")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), std::string(c.csv));
    }

    // No slot with events: the two heading rows, the time 0.
    peer->kill();
    // Only the event counts are cleared. The seconds at 54 and 66 stay in the table, so an active
    // time of 0 shows that they are not summed without events.
    putLongWord(table, 52, 0);
    putLongWord(table, 64, 0);
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    const CliRun empty = cli({QStringLiteral("stats"), QStringLiteral("--csv")});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.out.toStdString(), "Board Active Time,0\r\nAlarm name,Number of events,Total active time (sec)");

    const CliRun misplaced = cli({QStringLiteral("alarms"), QStringLiteral("--csv")});
    EXPECT_EQ(misplaced.exitCode, 2);
    EXPECT_TRUE(misplaced.err.contains(QLatin1String("--csv goes with log, stats or step-test"))) << misplaced.err.toStdString();
}

// dump: the file exactly as the screen saves it, progress on standard error;
// a board that cannot be read leaves no file.
TEST_F(Cli, DumpWritesTheSettingsFile) {
    const QString path = sessions.filePath(QStringLiteral("settings.dat"));
    const CliRun r = cli({QStringLiteral("dump"), path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QLatin1String("Reading register: 7/7\nDone successfully.\n"))) << r.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return at the end of each piece, so the
    // comparisons below also check the CRLF line ends.
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Nine heading lines, six rows and the empty piece after the last line end.
    ASSERT_EQ(lines.size(), 9 + 6 + 1); // header, rows, nothing after the last line end
    EXPECT_EQ(lines[0], "% Orvato\r");
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^% \d\d/[A-Z][a-z]+/\d{4} \d{1,2}:\d\d [AP]M\r$)")).match(QString::fromLatin1(lines[4])).hasMatch())
        << lines[4].toStdString();
    // Values are raw words in decimal, padded to eight digits, not the readings they stand for:
    // 1130790912 is 0x43668000, the pattern of 230.5, and 00000005 is the alarm word 1 | 4 that
    // SetUp puts at 12. Address 10 comes twice because two rows of the list name it.
    EXPECT_EQ(lines.mid(8).join('\n'), "% \r\n10 1130790912 Voltage\r\n02 00004242 Set point\r\n40 00000000 Counter\r\n12 00000005 Offset\r\n"
                                       "10 1130790912 Configuration\r\n80 00000000 Last register\r\n");

    // The counter at 40 cannot be read: after its retries, no file.
    peer->kill();
    table.remove(40);
    table.remove(41);
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    const QString never = sessions.filePath(QStringLiteral("never.dat"));
    const CliRun failed = cli({QStringLiteral("dump"), never});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QLatin1String("Error reading the board."))) << failed.err.toStdString();
    // A partly written file could later be loaded into a board as if it were complete, so nothing
    // may be left.
    EXPECT_FALSE(QFile::exists(never));
}

// dump and report keep a copy of the file they wrote in the archive, byte for
// byte, with the board, the technician (ORVATO_TECHNICIAN over the setting),
// the version and the time; the report's registers are the dump's rows.
TEST_F(Cli, DumpAndReportKeepACopyInTheArchive) {
    // Made before the first run, so that the program and the listings below use the same archive.
    ArchiveFolder archive;
    environment.insert(QStringLiteral("ORVATO_TECHNICIAN"), QStringLiteral("C. Bianchi"));
    const QString dumpPath = sessions.filePath(QStringLiteral("kept.dat"));
    const QString reportPath = sessions.filePath(QStringLiteral("kept.pdf"));
    // Cut to the whole second because stored times have no milliseconds: a copy made at 12.9 s is
    // stamped 12.0 and would seem older than a start noted at 12.7 s.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    const CliRun dumped = cli({QStringLiteral("dump"), dumpPath});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    const CliRun reported = cli({QStringLiteral("report"), reportPath});
    ASSERT_EQ(reported.exitCode, 0) << reported.err.toStdString();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const struct {
        StoredCopyKind kind;
        QString path;
    } written[] = {{StoredCopyKind::settingsFile, dumpPath}, {StoredCopyKind::report, reportPath}};
    for (const auto &w : written) {
        SCOPED_TRACE(w.path.toStdString());
        const QList<StoredCopy> copies = listStoredCopies(w.kind);
        // Fatal, since copies[0] is read next. One copy of each kind also shows that neither
        // command files its copy under the other's kind.
        ASSERT_EQ(copies.size(), 1);
        const StoredCopyFacts &facts = copies[0].facts;
        EXPECT_EQ(fileBytes(copies[0].filePath), fileBytes(w.path));
        EXPECT_EQ(facts.serial, std::optional<quint32>(4242));
        EXPECT_EQ(facts.technician, QStringLiteral("C. Bianchi"));
        EXPECT_EQ(facts.programVersion, programVersion());
        EXPECT_EQ(facts.savedAs, w.path);
        EXPECT_TRUE(facts.time >= before && facts.time <= after) << facts.time.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(facts.time.time().msec(), 0);
    }
    const StoredCopyFacts settingsFile = listStoredCopies(StoredCopyKind::settingsFile).value(0).facts;
    const StoredCopyFacts report = listStoredCopies(StoredCopyKind::report).value(0).facts;
    EXPECT_EQ(settingsFile.dump.toUtf8(), fileBytes(dumpPath));
    EXPECT_EQ(report.boardType, QStringLiteral("summit"));
    // Compared as lists of registers, not as text: the heading carries the time of the dump, which
    // may differ between the two commands.
    EXPECT_EQ(dumpToRawList(report.dump).value(), dumpToRawList(settingsFile.dump).value());
    // The figures as the report shows them.
    QStringList active;
    for (const QJsonValue &a : report.values.value(QStringLiteral("alarmsActive")).toArray()) active << a.toObject().value(QStringLiteral("mnemonic")).toString();
    EXPECT_EQ(active, (QStringList{QStringLiteral("UV"), QStringLiteral("OE")}));
    const QJsonArray groups = report.values.value(QStringLiteral("settings")).toArray();
    // The group is looked up by its title, so its place among the settings may change. The check
    // against end() must come before the iterator is used.
    const auto autotuning = std::find_if(groups.begin(), groups.end(), [](const QJsonValue &g) { return g.toObject().value(QStringLiteral("title")) == QStringLiteral("AUTOTUNING"); });
    ASSERT_NE(autotuning, groups.end());
    EXPECT_EQ((*autotuning).toObject().value(QStringLiteral("entries")).toArray().first().toObject(),
              (QJsonObject{{QStringLiteral("label"), QStringLiteral("Disconnect hardware autotuning?")}, {QStringLiteral("value"), QStringLiteral("Yes")}}));
}

// An archive that cannot be written fails neither command: the file is
// written, the exit status is 0, and the missing copy is said.
TEST_F(Cli, ACopyThatCannotBeKeptFailsNoSave) {
    // A plain file stands where the archive's folder would be, so no copy can be put into it.
    ArchiveFolder archive(ArchiveFolder::Kind::aFile);
    for (const QString &command : {QStringLiteral("dump"), QStringLiteral("report")}) {
        SCOPED_TRACE(command.toStdString());
        const QString path = sessions.filePath(command == QStringLiteral("dump") ? QStringLiteral("saved.dat") : QStringLiteral("saved.pdf"));
        const CliRun r = cli({command, path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(r.err.contains(QStringLiteral("The archive's copy of %1 could not be written: ").arg(path))) << r.err.toStdString();
    }
}

TEST_F(Cli, LoadPrintsTheDifferencesAndWritesThemUnlessDryRun) {
    peer->kill();
    // SetUp leaves the serial number 4242 at address 2; the set point of 230.5 replaces it, so
    // that the printed difference has a readable old value.
    putLongWord(table, 2, floatWord(230.5));
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    // SET 230.5 -> 240, OFS 5 -> -7, CNT read-only, VOLT unchanged; line feeds only.
    const QString path = sessions.filePath(QStringLiteral("load.dat"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1131413504 is 0x43700000, the pattern of 240, and 4294967289 is -7 as a signed long word.
    // The counter differs from the board as well, yet as a read-only register it must appear
    // neither in the list nor among the writes.
    f.write("% Orvato\n02 1131413504 Set point\n12 4294967289 Offset\n40 00000009 Counter\n");
    f.close();
    const std::string differences = "2\tSet point\t230.5\t240\n12\tOffset\t5\t-7\n";

    const CliRun dry = cli({QStringLiteral("load"), path, QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(dry.out.toStdString(), differences);
    // The dry run reports the same differences as the real one below and must send nothing.
    // Running it first keeps the board unchanged for the second run.
    EXPECT_TRUE(peer->writes().isEmpty());

    const CliRun load = cli({QStringLiteral("load"), path});
    EXPECT_EQ(load.exitCode, 0) << load.err.toStdString();
    EXPECT_EQ(load.out.toStdString(), differences);
    EXPECT_TRUE(load.err.contains(QLatin1String("Writing register: 2/2"))) << load.err.toStdString();
    using Writes = QList<std::pair<int, QList<quint16>>>;
    // The lower half of a long word goes to the lower address: 0x43700000 is sent as 0x0000,
    // 0x4370. Each word goes out as one write of two registers, so the board never holds half of a
    // new value.
    EXPECT_EQ(peer->writes(), (Writes{{2, {0x0000, 0x4370}}, {12, {0xFFF9, 0xFFFF}}}));
    EXPECT_EQ(peerWord(*peer, 12), 0xFFFFFFF9u);

    const CliRun again = cli({QStringLiteral("load"), path});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.isEmpty()) << "the board holds the file now";
}

// In the first two rows a good line for address 2 comes before the bad one. That no write reaches
// the peer shows that the whole file is checked before the first register is sent.
TEST_F(Cli, LoadRefusesABadFileAndReportsARegisterThatDidNotTakeTheValue) {
    const struct {
        const char *content; // null: no such file
        const char *message;
    } cases[] = {
        {"02 00000001 Set point\n12 1x Offset\n", "Impossible to parse current row: 12 1x Offset"},
        {"02 00000001 Set point\n44 00000001 Other\n", "Register 44 is not in the register map: nothing written"},
        {"02 4294967296 Set point\n", "Value out of range"},
        {nullptr, "Error while reading file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const QString path = sessions.filePath(QStringLiteral("bad.dat"));
        // Clears the file of the row before; the last row counts on finding none.
        QFile::remove(path);
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const CliRun r = cli({QStringLiteral("load"), path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_TRUE(peer->writes().isEmpty());

    // OFS acknowledges writes and keeps 5.
    peer->kill();
    // The last argument lists the registers that acknowledge a write without changing. The program
    // can only notice by reading the value back, and that is what the message checks.
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table, QString(), 0, QList<int>{12, 13});
    const QString path = sessions.filePath(QStringLiteral("frozen.dat"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12 00000009 Offset\r\n");
    f.close();
    const CliRun r = cli({QStringLiteral("load"), path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("register 12: holds 5 instead of 9"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("Done with 1 errors."))) << r.err.toStdString();

    // A command without its file, and an option that belongs to load given to another command, are
    // both usage errors.
    for (const QStringList &args : {QStringList{QStringLiteral("dump")}, QStringList{QStringLiteral("load")},
                                    QStringList{QStringLiteral("info"), QStringLiteral("--dry-run")}}) {
        const CliRun usage = cli(args);
        EXPECT_EQ(usage.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

// report: the PDF of what the board holds, read back as a reader finds it;
// the board only read; the technician remembered for the next one, the notes
// (about this customer's machine) not.
TEST_F(Cli, ReportWritesThePdfOfTheBoardAndOnlyReads) {
    peer->kill();
    putLongWord(table, 36, floatWord(231.5)); // the voltage set point, on the high scale (word 2 at 16)
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table);
    // A recorded session: voltage at 4, frequency at 6, excitation at 8.
    const qint64 start = 1'709'577'000'000;
    Session s = Session::withSamples(start, QStringLiteral("Orvato-4242"), 125, {});
    // 500 readings at 250 ms make the 125 s, shown as 02:05. The voltage runs through 229, 230 and
    // 231, and the report shows the least, the mean and the greatest: 167, 167 and 166 of them
    // average 229.998, printed as 230.00. The frequency does the same around 50.
    for (int i = 0; i < 500; ++i) {
        s.appendSample(4, Sample{229.0 + i % 3, start + 250 * i});
        s.appendSample(6, Sample{49.75 + 0.25 * (i % 3), start + 250 * i});
        s.appendSample(8, Sample{12.0, start + 250 * i});
    }
    const QString sessionPath = sessions.filePath(QStringLiteral("Orvato-4242-1709577000.json"));
    QFile sessionFile(sessionPath);
    ASSERT_TRUE(sessionFile.open(QIODevice::WriteOnly) && sessionFile.write(s.toJson()) > 0);
    // Closed before the program runs, so that everything written is on disk for it to read.
    sessionFile.close();

    const QString path = sessions.filePath(QStringLiteral("report.pdf"));
    const CliRun r = cli({QStringLiteral("report"), path, QStringLiteral("--session"), sessionPath, QStringLiteral("--technician"), QStringLiteral("A. Rossi"),
                          QStringLiteral("--notes"), QStringLiteral("Set point raised")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("Reading the settings: VOLTAGE\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("Reading register: 7/7\n"))) << r.err.toStdString();
    const QString text = pdfText(path);
    for (const QString &expected : {
             // Labels and values are looked for together, in the order they are read from the
             // page, so a value printed beside the wrong label fails.
             QStringLiteral("Technician A. Rossi"),
             QStringLiteral("Set point raised"),
             QStringLiteral("Link Wi-Fi 127.0.0.1:%1").arg(peer->port()),
             QStringLiteral("Serial number 4242"),
             QStringLiteral("Set reference voltage 231.5 V"),
             QStringLiteral("Set STAB Custom values"), // the board's KP, TI and TD are 0: no preset
             QStringLiteral("Under voltage UV"),
             QStringLiteral("System OK 3 60"),
             QStringLiteral("Voltage 229.00 230.00 231.00"),
             QStringLiteral("Frequency 49.75 50.00 50.25"),
             QStringLiteral("Excitation 12.00 12.00 12.00"),
             QStringLiteral("Duration 02:05"),
             QStringLiteral("Board summit, serial number 4242"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(peer->writes().isEmpty()) << "a report never writes to the board";

    // The next report, given neither, takes the same technician and no notes.
    const QString next = sessions.filePath(QStringLiteral("next.pdf"));
    // The same fixture means the same settings folder, which is how the second run knows the
    // technician's name.
    const CliRun again = cli({QStringLiteral("report"), next});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QString nextText = pdfText(next);
    EXPECT_TRUE(nextText.contains(QStringLiteral("Technician A. Rossi"))) << nextText.toStdString();
    EXPECT_FALSE(nextText.contains(QStringLiteral("Set point raised")));
    EXPECT_FALSE(nextText.contains(QStringLiteral("Recorded session"))) << "a session only when one is given";
}

// No file at all, not even a part of one, when the report cannot be made.
TEST_F(Cli, ReportLeavesNoFileWhenItCannotBeMade) {
    const QString path = sessions.filePath(QStringLiteral("report.pdf"));
    // A session recorded on another board than the peer (serial number 4242).
    QTemporaryDir elsewhere;
    // Kept in a folder of its own, because the check after each row wants the sessions folder to
    // be empty.
    const QString foreign = elsewhere.filePath(QStringLiteral("Orvato-9999-1709577000.json"));
    {
        Session other = Session::withSamples(1'709'577'000'000, QStringLiteral("Orvato-9999"), 10, {});
        for (int i = 0; i < 4; ++i) other.appendSample(8, Sample{12.0, 1'709'577'000'000 + 250 * i});
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(other.toJson()) > 0);
    }
    const struct {
        const char *what;
        QStringList args;
        // The peer is not started again once killed, so a row that sets this must come last. The
        // row with another board's session needs a live board: the refusal names the serial number
        // it answers with.
        bool boardGone;
        int exitCode;
        const char *message;
    } cases[] = {
        {"a session file that is none", {QStringLiteral("report"), path, QStringLiteral("--session"), sessions.filePath(QStringLiteral("missing.json"))}, false, 1,
         "cannot read the session"},
        {"no file named", {QStringLiteral("report")}, false, 2, "report needs one file"},
        {"the report's options elsewhere", {QStringLiteral("info"), QStringLiteral("--technician"), QStringLiteral("A. Rossi")}, false, 2,
         "--session, --technician and --notes go with report"},
        {"another board's session", {QStringLiteral("report"), path, QStringLiteral("--session"), foreign}, false, 2,
         "The session was recorded on board Orvato-9999; the board connected is Orvato-4242"},
        {"nothing listening", {QStringLiteral("report"), path}, true, 1, "Connection failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.boardGone) peer->kill();
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(QDir(sessions.path()).entryList(QDir::Files).isEmpty()) << "no file, no temporary file";
    }
}

// Runs without a board peer: the command line itself, and serial ports a
// technician cannot open.
struct PlainRun {
    // The same three results as CliRun, for tests that need neither the fixture nor its peer.
    int exitCode;
    QString out;
    QString err;
};

// Without --assets the program uses its shipped configuration. The Wi-Fi host is set to this
// machine, so a run that tries the link does not go looking for a board on the network.
PlainRun runCli(const QStringList &args, bool asNobodyUser = false) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVATO_WIFI_HOST"), QStringLiteral("127.0.0.1"));
    p.setProcessEnvironment(env);
    // As nobody, the program that is started is kSetpriv, and the real program's path becomes the
    // first of the arguments built for it.
    if (asNobodyUser)
        p.start(kSetpriv, asNobody(QStringList{QStringLiteral(ORVATO_CLI_PATH)} + args));
    else
        p.start(QStringLiteral(ORVATO_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return PlainRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// hash-password: the line for the system-wide settings file, a hash that
// accepts the password given and holds nothing of it; a new salt each time.
// The load-step test against a board playing a known dip: 230 V, down to
// 190.9 V (-17 %) in 0.2 s from 2 s on, back to 228 V by 3 s and 230 V by 3.5 s;
// 50 Hz throughout. The figures are the waveform's own, within a sample period;
// G2 (-20 %) passes it, G3 (-15 %) does not; nothing is written.
TEST_F(Cli, StepTestJudgesAKnownDipAgainstTheClassAndOnlyReads) {
    peer->kill();
    putLongWord(table, 6, floatWord(50.0));
    putLongWord(table, 14, 0);                 // word 1: 50 Hz
    putLongWord(table, 0x24, floatWord(230.0)); // the voltage set point
    // Points of time in seconds and volts, with straight lines between them. The fall from 2.0 to
    // 2.2 s and the rise from 2.2 to 3.0 s are the two ramps used in the formulas below.
    const QJsonArray dip{QJsonArray{0, 230.0}, QJsonArray{2.0, 230.0}, QJsonArray{2.2, 190.9}, QJsonArray{3.0, 228.0}, QJsonArray{3.5, 230.0}};
    const struct {
        const char *performanceClass;
        int exitCode;
        // The class's tolerance as a share of 230 V: 2.5 % for G2 is 5.75 V, 1 % for G3 is 2.3 V.
        double band;     // the class's voltage band, in volts around 230
    } cases[] = {{"G2", 0, 5.75}, {"G3", 3, 2.3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.performanceClass);
        // A new peer for each class, so that the dip is played from its beginning again; register
        // 4, the voltage, follows it.
        peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::tcp, table, QString(), 0, QList<int>{}, 0, QJsonObject{{QStringLiteral("4"), dip}});
        // Seven seconds cover the whole waveform, which is steady again from 3.5 s on.
        const CliRun r = cli({QStringLiteral("step-test"), QStringLiteral("--class"), QLatin1String(c.performanceClass), QStringLiteral("--seconds"),
                              QStringLiteral("7"), QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, c.exitCode) << r.err.toStdString() << r.out.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(json[QStringLiteral("class")].toString(), QLatin1String(c.performanceClass));
        EXPECT_EQ(json[QStringLiteral("ratedVoltage")].toDouble(), 230.0) << "the board's set point";
        EXPECT_EQ(json[QStringLiteral("ratedFrequency")].toDouble(), 50.0) << "the board's frequency setting";
        EXPECT_EQ(json[QStringLiteral("pass")].toBool(), c.exitCode == 0);
        const double rate = json[QStringLiteral("sampleRateHz")].toDouble();
        // Guards the division below and keeps the tolerances, which grow with the sample period,
        // small enough to mean something.
        ASSERT_GT(rate, 10.0);
        const double period = 1.0 / rate;
        const QJsonArray steps = json[QStringLiteral("steps")].toArray();
        ASSERT_EQ(steps.size(), 1) << r.out.toStdString();
        const QJsonObject step = steps[0].toObject();
        EXPECT_EQ(step[QStringLiteral("kind")].toString(), QStringLiteral("acceptance"));
        // Where the falling ramp leaves the band, and where the return re-enters it, in the waveform's own seconds.
        const double leaves = 2.0 + 0.2 * c.band / (230.0 - 190.9);
        // For G2 the voltage leaves the band at 2.0 + 0.2 * 5.75 / 39.1 = 2.029 s and is back at
        // 2.2 + 0.8 * 33.35 / 37.1 = 2.919 s, a recovery of 0.89 s. For G3 it is 2.012 s to 2.994
        // s, or 0.98 s. Both are well within the allowed time, so G3 fails on the depth alone: -17
        // % against -15 %.
        const double reenters = 2.2 + 0.8 * (230.0 - c.band - 190.9) / (228.0 - 190.9);
        EXPECT_NEAR(step[QStringLiteral("startSeconds")].toDouble(), leaves, 2 * period + 0.01);
        const QJsonObject volts = step[QStringLiteral("voltage")].toObject();
        // The lowest reading may miss the bottom of the dip. The voltage falls 39.1 V in 0.2 s, or
        // 85 % of 230 V a second, so two sample periods at, say, 50 readings a second allow 3.4
        // points.
        EXPECT_NEAR(volts[QStringLiteral("deviationPercent")].toDouble(), -17.0, 100.0 * (230.0 - 190.9) / 0.2 * 2 * period / 230.0 + 0.02);
        EXPECT_NEAR(volts[QStringLiteral("recoverySeconds")].toDouble(), reenters - leaves, 2 * period + 0.01) << r.out.toStdString();
        EXPECT_EQ(volts[QStringLiteral("pass")].toBool(), c.exitCode == 0);
        const QJsonObject hertz = step[QStringLiteral("frequency")].toObject();
        // The frequency stands still, so its deviation is exactly 0 and its verdict a pass even
        // when the voltage fails the class.
        EXPECT_EQ(hertz[QStringLiteral("deviationPercent")].toDouble(), 0.0);
        EXPECT_TRUE(hertz[QStringLiteral("pass")].toBool());
        EXPECT_TRUE(peer->writes().isEmpty()) << "the test only reads";
        peer->kill();
    }
}

// What the step test refuses before the board is asked, and a board that drops
// in the middle.
TEST_F(Cli, StepTestRefusesWhatItCannotJudgeAndSaysWhenTheBoardDrops) {
    // The rows without --class or --seconds show that neither has a default. A decimal comma is
    // refused instead of being read as 230, and 0 Hz is refused since deviations are worked out as
    // a share of the rated value.
    const struct {
        QStringList args;
        int exitCode;
        const char *message;
    } cases[] = {
        {{QStringLiteral("step-test"), QStringLiteral("--seconds"), QStringLiteral("5")}, 2, "step-test needs --class"},
        {{QStringLiteral("step-test"), QStringLiteral("--class"), QStringLiteral("G2")}, 2, "step-test needs --seconds"},
        {{QStringLiteral("step-test"), QStringLiteral("--class"), QStringLiteral("G9"), QStringLiteral("--seconds"), QStringLiteral("5")}, 2,
         "--class takes G1, G2, G3, not G9"},
        {{QStringLiteral("step-test"), QStringLiteral("--class"), QStringLiteral("G2"), QStringLiteral("--seconds"), QStringLiteral("5"),
          QStringLiteral("--rated-voltage"), QStringLiteral("230,5")}, 2, "--rated-voltage takes volts above 0"},
        {{QStringLiteral("step-test"), QStringLiteral("--class"), QStringLiteral("G2"), QStringLiteral("--seconds"), QStringLiteral("5"),
          QStringLiteral("--rated-frequency"), QStringLiteral("0")}, 2, "--rated-frequency takes hertz above 0"},
        {{QStringLiteral("step-test"), QStringLiteral("--class"), QStringLiteral("G2"), QStringLiteral("--seconds"), QStringLiteral("5"),
          QStringLiteral("--csv")}, 2, "--csv needs a file"},
        {{QStringLiteral("info"), QStringLiteral("--json")}, 2, "go with step-test"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
    EXPECT_TRUE(peer->writes().isEmpty());

    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("capture.csv"));
    QProcess p;
    // Both rated values are given on the command line, so the capture does not depend on what the
    // peer's table holds for them.
    start(p, sessionsDir, {QStringLiteral("step-test"), QStringLiteral("--class"), QStringLiteral("G1"), QStringLiteral("--seconds"), QStringLiteral("30"),
                           QStringLiteral("--csv"), csv, QStringLiteral("--rated-voltage"), QStringLiteral("230"), QStringLiteral("--rated-frequency"),
                           QStringLiteral("50")});
    ASSERT_TRUE(p.waitForStarted());
    // waitForReadyRead() watches the current read channel, which is standard output unless
    // changed. Without this line it would wait for the wrong stream.
    p.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(p.waitForReadyRead(30000)) << "the capture began";
    // Reading empties the buffer, so this first part is kept and the rest is added to it after the
    // process has ended.
    QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("Capturing for 30 s")) << err.toStdString();
    peer->kill();
    ASSERT_TRUE(p.waitForFinished(30000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 1);
    const QRegularExpressionMatch ended = QRegularExpression(QStringLiteral("the capture ended after (\\d+) samples, kept in ")).match(QString::fromUtf8(err));
    ASSERT_TRUE(ended.hasMatch()) << err.toStdString();
    QFile kept(csv);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the readings so far are kept";
    // trimmed() takes off the last line end, which would otherwise count as one more row.
    const QList<QByteArray> rows = kept.readAll().trimmed().split('\n');
    EXPECT_EQ(rows.first().trimmed(), QByteArray("seconds,voltage,frequency"));
    // The number of samples in the message must be the number of rows in the file, less the
    // heading.
    EXPECT_EQ(rows.size() - 1, ended.captured(1).toInt());
}

TEST(CliCommandLine, HashPasswordGivesTheSettingsLineOfAFreshHash) {
    // The password goes in through standard input, not as an argument. Closing the write channel
    // marks its end; without that the program could go on waiting for more.
    const auto hashOf = [](const QByteArray &input) {
        QProcess p;
        p.start(QStringLiteral(ORVATO_CLI_PATH), {QStringLiteral("hash-password")});
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return PlainRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        const PlainRun r = hashOf("Fleet#2026\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString line = r.out.trimmed();
        ASSERT_TRUE(line.startsWith(QStringLiteral("ADVANCED_SETTINGS_PASSWORD=pbkdf2-sha256$"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Fleet")));
        // Takes everything after the first equals sign. Further ones in the hash stay in, since
        // section() without an end goes on to the last field.
        const auto parsed = AdvancedPassword::parse(line.section(QLatin1Char('='), 1));
        ASSERT_TRUE(parsed.is_ok());
        // The input ended with a line feed, yet the password is accepted without it: the line end
        // is not part of what is hashed.
        EXPECT_TRUE(parsed.value().accepts(QStringLiteral("Fleet#2026")));
        EXPECT_FALSE(parsed.value().accepts(QStringLiteral("fleet#2026")));
        lines << line;
    }
    EXPECT_NE(lines[0], lines[1]) << "a fresh salt each time";
    // No input at all is a failure, with no line printed that could be pasted into a settings file
    // as the hash of nothing.
    const PlainRun empty = hashOf("");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.out.isEmpty());
}

TEST(CliCommandLine, HelpAndVersionAnswerOnStandardOutput) {
    // A usage error prints the usage after its own line: --help prints that same text.
    const PlainRun wrong = runCli({QStringLiteral("--simulat")});
    ASSERT_EQ(wrong.exitCode, 2);
    ASSERT_TRUE(wrong.err.startsWith(QStringLiteral("orvato-cli: unknown option --simulat\n"))) << wrong.err.toStdString();
    // Everything after the first line, with its final line feed, so it can be compared with the
    // whole output of --help.
    const QString usage = wrong.err.section(QLatin1Char('\n'), 1);
    ASSERT_TRUE(usage.startsWith(QStringLiteral("usage: orvato-cli"))) << usage.toStdString();
    const QString version = QStringLiteral("orvato-cli ") + programVersion() + QStringLiteral("\n");
    struct Case {
        const char *name;
        QStringList args;
        QString out;
    };
    // Help and version win over whatever else is on the line: over a command with its arguments,
    // and over an option that would be an error by itself.
    const Case cases[] = {
        {"Version", {QStringLiteral("--version")}, version},
        {"Help", {QStringLiteral("--help")}, usage},
        {"ShortHelp", {QStringLiteral("-h")}, usage},
        {"HelpAfterACommand", {QStringLiteral("read"), QStringLiteral("10"), QStringLiteral("--help")}, usage},
        {"HelpOfServe", {QStringLiteral("serve"), QStringLiteral("--help")}, usage},
        {"VersionOverAMistake", {QStringLiteral("--simulat"), QStringLiteral("--version")}, version},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlainRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

TEST(CliCommandLine, GoodOptionsRunTheCommand) {
    // The simulated link needs no peer.
    const PlainRun r = runCli({QStringLiteral("--link"), QStringLiteral("sim"), QStringLiteral("info")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("type "))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("usage:"))) << r.err.toStdString();
}

// The shipped configuration on the simulated board: its version registers in
// the report, and every page drawn.
TEST(CliCommandLine, ReportOfTheSimulatedBoard) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    const PlainRun r = runCli({QStringLiteral("--simulate"), QStringLiteral("report"), path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // One text per page, or nothing when the file cannot be read, which is why it is asserted
    // before use.
    const auto pages = pdfPages(path);
    ASSERT_TRUE(pages) << "pdftotext (poppler-utils) reads the file";
    const QString text = pages->join(QLatin1Char(' '));
    for (const char *expected : {"Link Simulated board", "Firmware version", "Bootloader version", "Appendix: registers"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    EXPECT_FALSE(text.contains(QLatin1String("Could not be read"))) << text.toStdString();
    // arg() replaces every %1, so the last page must carry its own number as the total as well.
    EXPECT_TRUE(pages->last().contains(QStringLiteral("Page %1 of %1").arg(pages->size())));

    // One board throughout: the serial number and firmware of the Board
    // section are those of every footer and of the appendix.
    const auto captured = [&text](const QString &pattern) {
        const auto m = QRegularExpression(pattern).match(text);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    // The word after the number ties the match to the Board section, where the firmware follows
    // the serial number. The appendix patterns begin with the register's address instead, 2 for
    // the serial number and 4 for the firmware.
    const QString serial = captured(QStringLiteral("Serial number (\\d+) Firmware"));
    ASSERT_FALSE(serial.isEmpty()) << text.toStdString();
    for (const QString &page : *pages) EXPECT_TRUE(page.contains(QStringLiteral("serial number ") + serial)) << page.toStdString();
    EXPECT_EQ(captured(QStringLiteral(" 2 Board serial number (\\d+)")), serial);
    const QString firmware = captured(QStringLiteral("Firmware version \\(major\\*100\\+minor\\) (\\d+) Firmware build"));
    ASSERT_FALSE(firmware.isEmpty());
    EXPECT_EQ(captured(QStringLiteral(" 4 Firmware version \\(major\\*100\\+minor\\) (\\d+)")), firmware);
    // Words in hexadecimal, and no digits of a pattern that is no number.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[01]{4} [01]{4} [01]{4}")))) << "no word as 32 binary digits";
    // Matches exponents from e-10 downwards, the look of an integer word shown as a float.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\de-[1-9]\\d")))) << "no vanishing float printed as a number";
    EXPECT_TRUE(text.contains(QStringLiteral("Configuration word 1: 0x")));
}

// The pty stands for a USB adapter; the program runs as nobody, whom the port's
// mode shuts out as it shuts out a technician outside dialout.
class CliSerialPort : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives the reason why the program cannot be run as nobody here, or an empty text.
        // Skipping in SetUp keeps the test body from running.
        const QString unavailable = nobodyCannotRun(QStringLiteral(ORVATO_CLI_PATH));
        if (!unavailable.isEmpty()) GTEST_SKIP() << unavailable.toStdString();
        // Must outlive each run: the device exists as long as the pair is open, and a closed one
        // would be reported as missing.
        pty = std::make_unique<PtyPair>();
        device = deviceBehind(pty->programEnd());
        ASSERT_FALSE(device.isEmpty());
    }
    // Tries the port with the simplest command that needs a board. The last argument has it run as
    // nobody.
    PlainRun info() { return runCli({QStringLiteral("--link"), QStringLiteral("usb"), QStringLiteral("--serial-port"), device, QStringLiteral("info")}, true); }

    std::unique_ptr<PtyPair> pty;
    QString device;
};

TEST_F(CliSerialPort, AUserOutsideDialoutIsToldHowToGetIn) {
    // The group's number differs between systems, so it is looked up by name; null means there is
    // no such group.
    const group *dialout = ::getgrnam("dialout");
    if (!dialout) GTEST_SKIP() << "this system has no dialout group";
    // Owner root, group dialout, and mode 0660 below: nobody is neither the owner nor in the
    // group, so opening the port is refused. Changing the owner itself needs root.
    ASSERT_EQ(::chown(QFile::encodeName(device).constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0660), 0);
    const PlainRun r = info();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(device + QStringLiteral(": permission denied"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again")))
        << r.err.toStdString();
}

TEST_F(CliSerialPort, APortAnotherProgramHoldsIsBusy) {
    // Open to everyone, so that permission is not what stops the program and the busy port is the
    // only obstacle left.
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0666), 0);
    // The other program: this test, holding the port as serial programs do.
    const int holder = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    // After TIOCEXCL the kernel refuses further opens with a busy error, except to privileged
    // processes. The program therefore has to run as nobody to meet it.
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    // The run must lie between taking and releasing the port. The checks come after the release,
    // so a failed one leaves nothing held.
    const PlainRun r = info();
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(device + QStringLiteral(" is busy: another program has it open"))) << r.err.toStdString();
}

TEST(CliSerialPortGone, APortThatIsNotThereWasUnplugged) {
    // A path that does not exist fails the same way for any user, so neither a pty nor the change
    // to nobody is needed here.
    const QString device = QStringLiteral("/dev/ttyUSB-orvato-unplugged");
    const PlainRun r = runCli({QStringLiteral("--link"), QStringLiteral("usb"), QStringLiteral("--serial-port"), device, QStringLiteral("info")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(device + QStringLiteral(" is gone: the adapter was unplugged"))) << r.err.toStdString();
}

} // namespace
