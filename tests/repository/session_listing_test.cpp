// The archive's listing over real files: the store's own files summarised from
// their ends, any other readable session read whole, journals that lost their
// session file recovered, the rest skipped.
#include "repository/session_repository.h"

#include "model/session_journal.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace orvato;

namespace {

// SessionRepository's listing functions are static and find their folder through
// ORVATO_SESSIONS_DIR. Each test therefore points the variable at its own temporary folder, and
// TearDown puts the previous value back for later tests in the process.
class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = qgetenv("ORVATO_SESSIONS_DIR");
        qputenv("ORVATO_SESSIONS_DIR", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("ORVATO_SESSIONS_DIR", _previous); }

    // Builds two lists of equal length, at addresses 4 and 6, with readings 250 ms apart. With the
    // default of three, list 4 holds 230.0, 231.0 and 232.0 at start, start + 250 and start + 500,
    // so the next free index is 3.
    static Session session(qint64 start, std::optional<QString> name, qint64 duration, int samples = 3) {
        Session s = Session::withSamples(start, std::move(name), duration, {});
        for (int i = 0; i < samples; ++i) {
            s.appendSample(4, Sample{230.0 + i, start + i * 250});
            s.appendSample(6, Sample{50.0, start + i * 250});
        }
        return s;
    }
    QString put(const QString &name, const QByteArray &text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // A missing file and an empty one both give an empty result, so tests that care about the
    // difference check QFile::exists as well.
    QByteArray contents(const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<SessionSummary> list() {
        auto listed = SessionRepository::listAllSortedNow();
        EXPECT_TRUE(listed.is_ok());
        return listed.is_ok() ? listed.value() : QList<SessionSummary>{};
    }

    QTemporaryDir dir;
    QByteArray _previous;
};

TEST_F(Listing, SummariesEqualWhatTheWholeFileSaysNewestFirst) {
    struct Case {
        const char *file;
        Session session;
    };
    // The names cover quotes, backslashes, a non-ASCII letter, no name and an empty name, which a
    // summary taken from the file's ends must decode as the full parser does. The start times are
    // not in file name order, so sorting by name would fail the last check.
    const QList<Case> cases{
        {"a.json", session(1'700'000'000'000, QStringLiteral("Orvato-47"), 3725)},
        {"b.json", session(1'700'000'900'000, QStringLiteral("Quote \" and \\\\ and \u00e9"), 12)},
        {"c.json", session(1'600'000'000'000, std::nullopt, 0)},
        {"d.json", session(1'650'000'000'000, QString(), 5, 20000)}, // larger than the bytes read at each end
    };
    for (const Case &c : cases) put(QString::fromLatin1(c.file), c.session.toJson());

    const QList<SessionSummary> listed = list();
    ASSERT_EQ(listed.size(), cases.size());
    QList<qint64> starts;
    for (const SessionSummary &s : listed) {
        starts << s.timeMillis;
        const auto whole = SessionRepository::loadFile(s.path);
        ASSERT_TRUE(whole.is_ok());
        EXPECT_EQ(s.timeMillis, whole.value().timeMillis()) << s.path.toStdString();
        EXPECT_EQ(s.boardName, whole.value().boardName()) << s.path.toStdString();
        EXPECT_EQ(s.durationSecs, whole.value().durationSecs()) << s.path.toStdString();
    }
    EXPECT_EQ(starts, (QList<qint64>{1'700'000'900'000, 1'700'000'000'000, 1'650'000'000'000, 1'600'000'000'000}));
}

TEST_F(Listing, OtherFormsAreReadWholeAndWhatIsNoSessionIsSkipped) {
    const Session s = session(1'700'000'000'000, QStringLiteral("Orvato-7"), 60);
    const QByteArray own = s.toJson();
    // Written by another tool: other key order, spaces, a final line break.
    put(QStringLiteral("foreign.json"), R"({ "boardName": "Foreign-1", "durationSecs": 9,
        "samples": {"4": [{"value": 231.5, "time": 1500000000000}]}, "time": 1500000000000 }
)");
    // Both cuts leave a readable beginning. The second lacks just the last byte, so a listing that
    // looked at the start alone would wrongly accept it.
    put(QStringLiteral("truncated.json"), own.left(own.size() - 20));
    put(QStringLiteral("cut-at-the-end.json"), own.left(own.size() - 1));
    put(QStringLiteral("empty.json"), QByteArray());
    put(QStringLiteral("notes.txt"), "not a session");
    // A leftover journal: the samples and duration it adds count.
    const QString journalled = put(QStringLiteral("journalled.json"), session(1'710'000'000'000, QStringLiteral("Orvato-9"), 10).toJson());
    QFile journal(SessionRepository::journalPath(journalled));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // A sample line is address, index, value and time. Index 3 follows the three readings already
    // in list 4, and its time is the start plus 3 * 250 ms. The "d" line replaces the duration of
    // 10 seconds.
    journal.write("4 3 233.0 1710000000750\nd 42\n");
    journal.close();

    const QList<SessionSummary> listed = list();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].boardName, QStringLiteral("Orvato-9"));
    EXPECT_EQ(listed[0].durationSecs, 42) << "the journal's duration";
    EXPECT_EQ(listed[1].boardName, QStringLiteral("Foreign-1"));
    EXPECT_EQ(listed[1].timeMillis, 1'500'000'000'000);
    EXPECT_EQ(listed[1].durationSecs, 9);
}

// A journal whose session file was never written (the first checkpoint failed,
// the program died first) is all that is left of that recording: the listing
// makes the file from it. A journal that holds no session stays as it is.
TEST_F(Listing, AJournalWithoutItsSessionFileIsRecoveredAndOneWithoutASessionIsLeft) {
    // The line break inside the name matters because journals are read line by line: it must be
    // encoded within the start line, or the first '\n' would not end that line. The cases below
    // cut at that very position.
    const Session named = session(1'710'000'000'000, QStringLiteral("Orvato 9 \"north\"\n\u00e9"), 42);
    const Session unnamed = session(1'720'000'000'000, std::nullopt, 7);
    const Session emptyName = session(1'730'000'000'000, QString(), 3);
    const QByteArray whole = journalOf(named);
    struct Case {
        const char *why;
        const char *stem;
        QByteArray journal;
        std::optional<Session> recovered;
    };
    // An empty "recovered" means the journal must stay untouched. A cut last line costs only that
    // line, so "cut-line" still yields the whole session. The garbage gets an explicit length of
    // 17 because its leading zero byte would otherwise end the string. The single reading is one
    // short of the two a session needs to be kept.
    const Case cases[] = {
        {"as the writer leaves it", "named", whole, named},
        {"without a board name", "unnamed", journalOf(unnamed), unnamed},
        {"with an empty board name", "empty-name", journalOf(emptyName), emptyName},
        {"its last line cut", "cut-line", whole + "4 3 231.0 17", named},
        {"garbage", "garbage", QByteArray("\x00\xff not a journal\n", 17), std::nullopt},
        {"samples without a start line", "headless", whole.mid(whole.indexOf('\n') + 1), std::nullopt},
        {"a start line cut", "cut-start", whole.left(whole.indexOf('\n')), std::nullopt},
        {"a start line and a single reading", "single", journalStartLine(1, QStringLiteral("x")) + "4 0 230.0 1\nd 0\n", std::nullopt},
        {"empty", "empty", QByteArray(), std::nullopt},
    };
    // All the journals share one folder and one listing, so an unusable journal must not keep its
    // neighbours from being recovered.
    for (const Case &c : cases) put(QString::fromLatin1(c.stem) + QStringLiteral(".journal"), c.journal);

    const QList<SessionSummary> listed = list();
    qsizetype recovered = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString file = QString::fromLatin1(c.stem) + QStringLiteral(".json");
        const QString journal = QString::fromLatin1(c.stem) + QStringLiteral(".journal");
        if (!c.recovered) {
            EXPECT_FALSE(QFile::exists(dir.filePath(file)));
            EXPECT_EQ(contents(journal), c.journal) << "left as it is";
            continue;
        }
        ++recovered;
        EXPECT_FALSE(QFile::exists(dir.filePath(journal))) << "removed once the file holds it";
        // The recovered file must match toJson() byte for byte, not merely parse to the same
        // session.
        EXPECT_EQ(contents(file).toStdString(), c.recovered->toJson().toStdString());
        const bool isListed = std::any_of(listed.cbegin(), listed.cend(), [&](const SessionSummary &s) {
            return SessionRepository::samePath(s.path, dir.filePath(file)) && s.timeMillis == c.recovered->timeMillis() &&
                   s.boardName == c.recovered->boardName() && s.durationSecs == c.recovered->durationSecs();
        });
        EXPECT_TRUE(isListed);
    }
    // Four of the nine journals can be recovered. With each of those found above, an equal count
    // proves that nothing was listed for the other five.
    EXPECT_EQ(listed.size(), recovered);
}

} // namespace
