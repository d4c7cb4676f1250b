/*
 * Checks that a recording survives on disk. The first accepted save() writes a whole JSON session
 * file, later saves add lines to a journal beside it until the next rewrite, and finish() leaves
 * one complete file with the journal gone. The fixture points the store at a temporary folder and
 * makes sessions from a running tick count; tests then compare file bytes, or a reloaded session's
 * toJson(), with the session in memory. Writes may still be pending when save() or finish()
 * returns, so the folder is read only after waitForWrites() or once the store has been destroyed.
 */
#include "repository/session_repository.h"

#include "model/session_journal.h"
#include "repository/file_repository.h"

#include "support/await.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace orvato;
using namespace orvato::testing;

namespace {

// Gives each test its own empty sessions folder. The folder reaches the repository through an
// environment variable, because the static calls such as loadFile() and listAllSortedNow() have no
// store object to carry it.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable belongs to the whole process, so the old value is kept for TearDown();
        // otherwise later tests would look into a temporary folder that is already deleted.
        _previous = qgetenv("ORVATO_SESSIONS_DIR");
        qputenv("ORVATO_SESSIONS_DIR", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("ORVATO_SESSIONS_DIR", _previous); }

    // A file that cannot be opened reads as empty, the same as an empty file. Tests where the
    // difference matters also check that the file exists or that the bytes are not empty.
    static QByteArray contents(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The fixed start time and board name decide the file name: 1'700'000'000'000 ms is second
    // 1700000000, which gives Orvato-42-1700000000.json. Two calls within one test therefore give
    // sessions with the same name.
    std::shared_ptr<Session> newSession() {
        auto s = std::make_shared<Session>(Session::empty(1'700'000'000'000));
        s->setBoardName(QStringLiteral("Orvato-42"));
        return s;
    }
    // Records 40 readings into a store that is then gone without finish(), like
    // a process that dies; the session file's path.
    QString recordThenCrash(const std::shared_ptr<Session> &s) {
        QString path;
        // Destroyed on return, before the caller sees the path. Callers read the files straight
        // away, so they rely on the store's destruction having completed the writes it still had
        // pending.
        SessionRepository store;
        for (int i = 0; i < 40; ++i) {
            record(*s, 1);
            // With one reading the save is refused, and its result has no path to take. Saving
            // therefore starts at i = 1, with two readings, and runs 39 times, so the journal has
            // something to hold after the first checkpoint.
            if (i >= 1) path = store.save(s).value();
        }
        return path;
    }
    // Appends one reading to each of the three lists, 250 ms apart.
    void record(Session &s, int readings) {
        // _tick lives in the fixture and goes on counting across calls, so readings added later
        // continue the time line and no time stamp repeats within a test.
        for (int i = 0; i < readings; ++i, ++_tick) {
            const qint64 t = 1'700'000'000'000 + 250 * _tick;
            s.appendSample(30, Sample{230.0 + (_tick % 7), t});
            // Every fifth reading (ticks 0, 5, 10 and so on) is NaN, so the round trips through
            // file and journal also cover a missing measurement, which JSON numbers cannot
            // express.
            s.appendSample(44, Sample{_tick % 5 == 0 ? std::nan("") : 50.0, t});
            s.appendSample(46, Sample{12.25, t});
        }
        // Four readings make a second, in whole-number division: after 3 readings the duration is
        // 0, after 40 it is 10.
        s.setDurationSecs(_tick / 4);
    }

    QTemporaryDir dir;
    QByteArray _previous;
    int _tick = 0;
};

TEST_F(Store, RefusesSessionsTooShortToKeep) {
    SessionRepository store;
    auto s = newSession();
    EXPECT_EQ(store.save(s).errorMessage(), QStringLiteral("Empty list cannot be saved"));
    // One reading puts a sample into each of the three lists, yet the session is still refused:
    // three samples in all do not help while each list holds just one.
    record(*s, 1);
    EXPECT_EQ(store.save(s).errorMessage(), QStringLiteral("Too few elements"));
    // A write started by a refused save would show up only later, so the folder is checked after
    // the pending writes are done.
    store.waitForWrites();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Store, FirstSaveWritesTheFileLaterOnesTheJournalAndTheEndLeavesTheExactMapForm) {
    SessionRepository store;
    auto s = newSession();
    record(*s, 2);
    const auto path = store.save(s);
    ASSERT_TRUE(path.is_ok());
    EXPECT_EQ(path.value(), dir.path() + QStringLiteral("/Orvato-42-1700000000.json"));
    store.waitForWrites();
    EXPECT_EQ(contents(path.value()), s->toJson()) << "the first saveable state is checkpointed at once";

    // The third reading is the only news since the checkpoint. The duration is 0 at both saves (2
    // / 4 and 3 / 4), and the journal still gets its line, so the count below is 3 + 1 = 4.
    record(*s, 1);
    ASSERT_TRUE(store.save(s).is_ok());
    store.waitForWrites();
    const QByteArray journal = contents(SessionRepository::journalPath(path.value()));
    EXPECT_EQ(journal.count('\n'), 4) << "three samples and the duration";
    // A sample line starts with the address and the sample's position in its list. The file
    // already holds positions 0 and 1 of address 30, so the first line appended is for position 2.
    // The position is what lets a reader tell new lines from repeated ones.
    EXPECT_TRUE(journal.startsWith("30 2 ")) << journal.toStdString();

    // Long enough, at 203 readings in all, for the recording to go well past its first checkpoint.
    // However the data was split between file and journal on the way, the end result must be byte
    // for byte what toJson() gives.
    for (int i = 0; i < 200; ++i) {
        record(*s, 1);
        ASSERT_TRUE(store.save(s).is_ok());
    }
    store.finish(s);
    store.waitForWrites();
    EXPECT_EQ(contents(path.value()), s->toJson());
    EXPECT_FALSE(QFile::exists(SessionRepository::journalPath(path.value())));
    const auto loaded = SessionRepository::loadFile(path.value());
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    EXPECT_EQ(loaded.value().toJson(), s->toJson());
}

TEST_F(Store, AJournalLeftByACrashIsFoldedInOnLoad) {
    auto s = newSession();
    const QString path = recordThenCrash(s);
    ASSERT_TRUE(QFile::exists(SessionRepository::journalPath(path)));
    // Guards the test itself: if the file already held everything, the load below would pass
    // without reading the journal.
    EXPECT_NE(contents(path), s->toJson()) << "the file alone lacks the journalled samples";

    // A power cut may also repeat lines the file already holds, or cut the last one.
    QFile journal(SessionRepository::journalPath(path));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    // The first line names position 0 of address 30, which the file holds as 230.0 at the
    // session's start. Its different value and time must be ignored, not written over the old
    // sample. The second line stops after its position, so it has neither value nor time and must
    // not turn the load into an error.
    journal.write("30 0 1.0 5\n46 99");
    journal.close();

    const auto loaded = SessionRepository::loadFile(path);
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    EXPECT_EQ(loaded.value().toJson(), s->toJson());
}

// The first checkpoint may never land (a full disk, a place that cannot take
// the file): the journal alone then holds the recording, and the next listing
// makes the session file from it.
TEST_F(Store, ARecordingWhoseFileWasNeverWrittenIsRecoveredFromItsJournal) {
    auto s = newSession();
    const QString plain = dir.path() + QStringLiteral("/Orvato-42-1700000000.json");
    // A link into a folder that does not exist: the file's replacement cannot be
    // made beside the link's target, so every checkpoint fails, while the
    // journal beside the link is written.
    if (!QFile::link(dir.path() + QStringLiteral("/missing/target.json"), plain)) GTEST_SKIP() << "no symbolic links here";
    const QString path = recordThenCrash(s);
    // The dangling link does not make the store choose another name: the recording still goes
    // under the plain one, and so does the journal.
    ASSERT_EQ(path, plain);
    // QFile::exists() follows links, so it is false for a link whose target is missing, although
    // the link itself is in the folder.
    ASSERT_FALSE(QFile::exists(path)) << "a checkpoint landed";
    ASSERT_TRUE(QFile::exists(SessionRepository::journalPath(path)));
    // Takes away the obstacle, so that the listing can create a regular file under this name.
    // QFile::remove() deletes the link and not what it points to.
    ASSERT_TRUE(QFile::remove(path)); // the link

    const auto listed = SessionRepository::listAllSortedNow();
    ASSERT_TRUE(listed.is_ok());
    ASSERT_EQ(listed.value().size(), 1);
    EXPECT_EQ(listed.value()[0].path, path);
    EXPECT_EQ(contents(path).toStdString(), s->toJson().toStdString()) << "every sample recorded";
    // Once the session file holds everything the journal has to go, or the same recording would
    // remain in two places.
    EXPECT_FALSE(QFile::exists(SessionRepository::journalPath(path)));
}

TEST_F(Store, OnlyCompleteJournalLinesAreFoldedIn) {
    auto s = newSession();
    const QString path = recordThenCrash(s);
    const QString journalPath = SessionRepository::journalPath(path);
    const QByteArray left = contents(journalPath);
    ASSERT_TRUE(left.endsWith('\n'));

    // Complete lines still count; the last one, without its line break, was cut
    // where its fields still parse.
    const QByteArray complete = "46 " + QByteArray::number(s->samplesAt(46)->size()) + " 12.5 1700000010000\nd 99\n";
    // A copy, so the session behind the crashed files stays as it was while the expected one gets
    // the extra sample and a duration of 99 in place of 10.
    Session expected = *s;
    expected.appendSample(46, Sample{12.5, 1'700'000'010'000});
    expected.setDurationSecs(99);
    struct Case {
        const char *name;
        QByteArray cut;
    };
    // Each cut would parse if the line break were not required. "30 40 231.0 17" would add a
    // sample at time 17, and "d 1" would set the duration back from 99 to 1, so the comparison
    // below notices either one.
    const Case cases[] = {
        {"inside a sample's time", "30 " + QByteArray::number(s->samplesAt(30)->size()) + " 231.0 17"},
        {"inside a duration", "d 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile journal(journalPath);
        // The journal is rebuilt from the bytes the crash left, so the cut of one case does not
        // end up in front of the next.
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
        journal.write(left + complete + c.cut);
        journal.close();
        const auto loaded = SessionRepository::loadFile(path);
        ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
        EXPECT_EQ(loaded.value().toJson().toStdString(), expected.toJson().toStdString());
    }
}

// A journal on a full disk: the write or its flush fails, and that is counted
// and said, not taken for a sample kept.
TEST_F(Store, AJournalWriteOnAFullDiskIsCountedWithItsReason) {
    SessionRepository store;
    auto s = newSession();
    record(*s, 2);
    // The session has no stored path yet, so this is the name it would get by default. The link
    // has to be in place before the first save, which opens the journal beside that path.
    const QString path = SessionRepository::sessionPath(*s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // On Linux each write to /dev/full fails for lack of space, so the error is real without
    // filling a disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), SessionRepository::journalPath(path)));
    s->setStoredPath(path); // as claimed, the journal beside it being the full disk
    // The save answers ok although its journal write is going to fail. The failure can be seen
    // only in the store's counter and message, and only after the pending writes are done.
    ASSERT_TRUE(store.save(s).is_ok());
    store.waitForWrites();
    // A lower bound, since the number of failed attempts per save is not what this test settles.
    EXPECT_GE(store.writeFailureCount(), 1);
    EXPECT_TRUE(store.latestWriteFailure().contains(QStringLiteral("No space left on device"))) << store.latestWriteFailure().toStdString();
}

TEST_F(Store, AFailedRewriteKeepsTheJournalSoNothingRecordedIsLost) {
    SessionRepository store;
    auto s = newSession();
    record(*s, 2);
    const QString path = store.save(s).value();
    store.waitForWrites();
    // Kept in memory because the file is removed next. Together with the journal it stands for all
    // that a restart would have to work with.
    const QByteArray checkpoint = contents(path);
    ASSERT_FALSE(checkpoint.isEmpty());
    // A directory where the file's replacement must go: every rename onto it fails.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));

    // What a reader gets from the last good file and the journal beside it.
    QTemporaryDir scratch;
    // Puts the checkpoint and the present journal under a fresh name and loads them as after a
    // crash. It returns the error text instead of asserting, because gtest's ASSERT macros need a
    // function that returns void. The files are opened with Truncate, so it can be called again as
    // the journal grows.
    const auto recovered = [&]() -> std::string {
        const QString copy = scratch.filePath(QStringLiteral("copy.json"));
        // Each QFile is closed at the end of its pass, which flushes it; loadFile() therefore
        // finds both files complete.
        for (const auto &[name, data] : {std::pair{copy, checkpoint}, std::pair{SessionRepository::journalPath(copy), contents(SessionRepository::journalPath(path))}}) {
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return "cannot write " + name.toStdString();
            f.write(data);
        }
        const auto loaded = SessionRepository::loadFile(copy);
        return loaded.is_ok() ? loaded.value().toJson().toStdString() : loaded.error().toStdString();
    };

    // The checkpoint stays at 2 readings while the session grows to 202. If a failed rewrite
    // emptied the journal, the readings between the checkpoint and that moment would be missing
    // from the recovered session.
    for (int i = 0; i < 200; ++i) {
        record(*s, 1);
        ASSERT_TRUE(store.save(s).is_ok());
    }
    store.waitForWrites();
    EXPECT_EQ(recovered(), s->toJson().toStdString()) << "checkpoints due during recording failed";

    record(*s, 1);
    store.finish(s);
    store.waitForWrites();
    // finish() normally deletes the journal, but here its rewrite fails as well, so the journal is
    // the only place that holds readings 3 to 203.
    EXPECT_TRUE(QFile::exists(SessionRepository::journalPath(path)));
    EXPECT_EQ(recovered(), s->toJson().toStdString()) << "the final rewrite failed";
}

TEST_F(Store, LoadingSkipsWhatIsNotASessionAndSortsNewestFirst) {
    SessionRepository store;
    // Created out of order, so that neither the order of writing nor its reverse gives the
    // expected newest-first list. finish() is called without a save() before it and still writes
    // the file; two samples are enough for a session to be kept.
    for (qint64 start : {1'700'000'100'000LL, 1'700'000'300'000LL, 1'700'000'200'000LL}) {
        auto s = std::make_shared<Session>(Session::empty(start));
        s->appendSample(30, Sample{1, start});
        s->appendSample(30, Sample{2, start + 250});
        store.finish(s);
    }
    store.waitForWrites();
    const auto write = [&](const char *name, const QByteArray &data) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // From here on each file fails at a different point: no content, JSON cut short, no JSON at
    // all, a time that is no number, an address that is no number, a sample lacking its time, and
    // a name without .json. They must be left out without making the whole load an error.
    write("empty.json", "");
    write("truncated.json", R"({"time":1,"samples":{"30":[{"value":1,)");
    write("not-json.json", "hello");
    write("wrong-type.json", R"({"time":"soon","samples":{}})");
    write("bad-address.json", R"({"time":1,"samples":{"x":[]}})");
    write("sample-without-time.json", R"({"time":1,"samples":{"30":[{"value":1}]}})");
    write("export.csv", "Timestamp(s)");

    auto loading = SessionRepository::loadAllSorted();
    // Must be asked before the task is awaited, while the reading has only just been started.
    EXPECT_FALSE(loading.isReady()) << "the files are read off the UI thread, which only awaits them";
    const auto all = *awaitFor(std::move(loading));
    ASSERT_TRUE(all.is_ok());
    ASSERT_EQ(all.value().size(), 3);
    EXPECT_EQ(all.value()[0].timeMillis(), 1'700'000'300'000LL);
    EXPECT_EQ(all.value()[2].timeMillis(), 1'700'000'100'000LL);
}

TEST_F(Store, SampleKeysAreReadInEitherOrder) {
    const QString path = dir.path() + QStringLiteral("/Orvato-1-1.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first sample has its time before its value and the second the other way round, with NaN
    // written as a string. The session's own time and board name come after the samples, so a
    // reader cannot count on having them first.
    f.write(R"({"durationSecs":3,"samples":{"30":[{"time":5,"value":2.5},{"value":"NaN","time":6}]},"time":1000,"boardName":"Orvato-1"})");
    f.close();
    const auto loaded = SessionRepository::loadFile(path);
    ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
    const QList<Sample> expected{Sample{2.5, 5}, Sample{std::nan(""), 6}};
    // NaN is unequal to itself as a plain double, so this comparison needs Sample's equality to
    // count two NaN values as the same.
    EXPECT_EQ(*loaded.value().samplesAt(30), expected);
    EXPECT_EQ(loaded.value().durationSecs(), 3);
    EXPECT_EQ(loaded.value().boardName(), QStringLiteral("Orvato-1"));
}

// Two recordings of one board that start in the same second share a uuid, the
// files' plain name; neither may replace the other's file.
TEST_F(Store, SessionsOfOneBoardStartedInTheSameSecondEachKeepTheirOwnFile) {
    // The ways the plain name can be taken before the second session claims it. In the last two
    // the store has not handled the first session, so only what lies in the folder can tell it
    // that the name is in use.
    enum class Before { finishedInThisStore, recordingAlongside, leftByAnotherRun, onlyAJournalLeftByAnotherRun };
    const struct {
        const char *how;
        Before first;
    } cases[] = {
        {"the first finished in the same store", Before::finishedInThisStore},
        {"both recorded at the same time", Before::recordingAlongside},
        {"the first's file left by another run of the program", Before::leftByAnotherRun},
        {"only the first's journal left by another run of the program", Before::onlyAJournalLeftByAnotherRun},
    };
    // The values start at 100 for the first session and 200 for the second, so samples that land
    // in the wrong file show in the comparison.
    const auto readings = [](Session &s, double value) {
        for (int i = 0; i < 8; ++i) s.appendSample(30, Sample{value + i, s.timeMillis() + 250 * i});
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts with an empty folder; files left from the one before would take the
        // plain name. The folder is made again because the environment variable still points to
        // it.
        ASSERT_TRUE(QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path()));
        auto first = newSession();
        // Starts 900 ms after the first. Both times divided by 1000 give 1700000000, hence the
        // equal uuid, while the later start still decides the order of the list below.
        auto second = std::make_shared<Session>(Session::empty(1'700'000'000'900));
        second->setBoardName(*first->boardName());
        ASSERT_EQ(first->uuid(), second->uuid());
        readings(*first, 100);
        readings(*second, 200);
        const QString plain = dir.path() + QStringLiteral("/Orvato-42-1700000000.json");
        {
            SessionRepository store;
            switch (c.first) {
            case Before::finishedInThisStore:
                ASSERT_TRUE(store.save(first).is_ok());
                store.finish(first);
                store.waitForWrites();
                ASSERT_TRUE(store.save(second).is_ok());
                break;
            case Before::recordingAlongside:
                ASSERT_TRUE(store.save(first).is_ok());
                ASSERT_TRUE(store.save(second).is_ok());
                store.finish(first);
                // The second is still recording here and is finished after the switch, so both
                // hold their names at the same time.
                break;
            case Before::leftByAnotherRun:
                ASSERT_TRUE(FileRepository::writeAtomically(plain, first->toJson()).is_ok());
                break;
            case Before::onlyAJournalLeftByAnotherRun:
                ASSERT_TRUE(FileRepository::writeAtomically(SessionRepository::journalPath(plain), journalOf(*first)).is_ok());
                break;
            }
            // In the last two cases this is the store's first contact with the second session, so
            // finish() has to find a free name just as save() does. The store is then destroyed at
            // the end of the block, before the folder is read.
            store.finish(second);
        }
        EXPECT_EQ(SessionRepository::sessionPath(*first), plain) << "the first keeps the plain name";
        EXPECT_NE(SessionRepository::sessionPath(*second), plain);

        const auto all = SessionRepository::loadAllSortedNow();
        // When only a journal was left, the first session's file does not exist until this call
        // makes it from the journal; the last check of the loop then finds it under the plain
        // name.
        ASSERT_TRUE(all.is_ok());
        ASSERT_EQ(all.value().size(), 2);
        EXPECT_EQ(all.value()[0].toJson().toStdString(), second->toJson().toStdString());
        EXPECT_EQ(all.value()[1].toJson().toStdString(), first->toJson().toStdString());
        EXPECT_EQ(contents(plain).toStdString(), first->toJson().toStdString());
    }
}

// A load-step test taken during the recording goes into the journal with the
// next save, once, so a crash keeps it; the end leaves it in the file.
TEST_F(Store, ALoadStepTestIsJournalledOnceAndKeptInTheFile) {
    SessionRepository store;
    auto s = newSession();
    // A file larger than what follows, so that stays in the journal.
    record(*s, 40);
    const QString path = store.save(s).value();
    SessionLoadStep test{.performanceClass = {.name = QStringLiteral("G2"), .voltage = {2.5, -20, 25, 6}, .frequency = {1.5, -10, 12, 5}},
                         .ratedVoltage = 230,
                         .ratedFrequency = 50};
    // Fifty samples 5 ms apart, from 300 ms to 545 ms after the session's start. The one at i = 20
    // has no voltage, so a NaN inside a test has to survive the journal too.
    for (int i = 0; i < 50; ++i) test.samples << LoadStepSample{1'700'000'000'300 + 5 * i, i == 20 ? std::nan("") : 230.0 - i, 50.0};
    s->appendLoadStep(test);
    record(*s, 1);
    ASSERT_TRUE(store.save(s).is_ok());
    record(*s, 1);
    ASSERT_TRUE(store.save(s).is_ok());
    store.waitForWrites();
    const QByteArray journal = contents(SessionRepository::journalPath(path));
    // Counts lines that begin with "l 0 ", the test at position 0. The count() finds those after a
    // line break and startsWith() adds 1 if it is the very first line. Two saves followed the
    // test, so a sum of 2 would mean that the second one wrote it again.
    EXPECT_EQ(journal.count("\nl 0 ") + journal.startsWith("l 0 "), 1) << journal.toStdString();

    // As a crash leaves it: the file without the test, the journal with it.
    const auto crashed = SessionRepository::loadFile(path);
    ASSERT_TRUE(crashed.is_ok()) << crashed.error().toStdString();
    EXPECT_EQ(crashed.value().toJson().toStdString(), s->toJson().toStdString());
    ASSERT_EQ(crashed.value().loadSteps().size(), 1);
    EXPECT_EQ(crashed.value().loadSteps()[0].samples.size(), 50);

    store.finish(s);
    store.waitForWrites();
    EXPECT_FALSE(QFile::exists(SessionRepository::journalPath(path)));
    EXPECT_EQ(contents(path).toStdString(), s->toJson().toStdString());
    const auto listed = SessionRepository::listAllSortedNow();
    ASSERT_TRUE(listed.is_ok());
    ASSERT_EQ(listed.value().size(), 1);
    // 42 readings have been recorded by now, so the duration is 42 / 4 = 10.
    EXPECT_EQ(listed.value()[0].durationSecs, s->durationSecs()) << "listed from the file's ends";
}

// The session files and journals the program has shipped as seeds still load:
// each file whole and from its ends alike, each journal on its own or beside
// the file it follows, with the load-step tests it holds and no others.
TEST_F(Store, EveryShippedSessionFileAndJournalStillLoads) {
    const QDir corpus(QStringLiteral(ORVATO_FUZZ_CORPUS));
    // The expected number of tests comes from the raw text of the seed and not from the parser
    // under test.
    const auto testsIn = [](const QByteArray &text) { return text.count("\"readings\":"); };
    QStringList seeds;
    for (const QString &folder : {QStringLiteral("session_file"), QStringLiteral("session_journal")})
        for (const QString &name : QDir(corpus.filePath(folder)).entryList(QDir::Files)) seeds << folder + QLatin1Char('/') + name;
    // Without a lower bound, a wrong corpus path would give an empty list and the loop would pass
    // without loading anything.
    ASSERT_GE(seeds.size(), 4);
    for (const QString &seed : seeds) {
        SCOPED_TRACE(seed.toStdString());
        QTemporaryDir folder;
        const QByteArray text = contents(corpus.filePath(seed));
        QString path = folder.filePath(QStringLiteral("seed.json"));
        if (seed.endsWith(QLatin1String(".json"))) {
            QFile::copy(corpus.filePath(seed), path);
        } else if (!sessionFromJournal(text)) {
            // A journal after a checkpoint: beside the session it follows.
            QFile::copy(corpus.filePath(QStringLiteral("session_file/recorded_3s.json")), path);
            QFile::copy(corpus.filePath(seed), SessionRepository::journalPath(path));
        } else {
            QFile::copy(corpus.filePath(seed), SessionRepository::journalPath(path));
            // The listing finds its folder through the variable, so it has to point at this seed's
            // folder. The calls below take a full path and do not depend on it, and TearDown()
            // puts back the value from before the test.
            qputenv("ORVATO_SESSIONS_DIR", folder.path().toUtf8());
            ASSERT_EQ(SessionRepository::listAllSortedNow().value().size(), 1) << "the journal made its session file";
        }
        const auto loaded = SessionRepository::loadFile(path);
        ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
        EXPECT_GE(loaded.value().sampleCount(), 2);
        EXPECT_EQ(loaded.value().loadSteps().size(), testsIn(text));
        // The summary is a second way to read the same file, so its fields have to agree with
        // those of the full load.
        const auto summary = SessionRepository::readSummary(path);
        ASSERT_TRUE(summary.is_ok()) << summary.error().toStdString();
        EXPECT_EQ(summary.value().timeMillis, loaded.value().timeMillis());
        EXPECT_EQ(summary.value().boardName, loaded.value().boardName());
        EXPECT_EQ(summary.value().durationSecs, loaded.value().durationSecs());
    }
}

TEST_F(Store, AddressOrderOfTheFileIsKept) {
    SessionRepository store;
    auto s = newSession();
    // Address 100 comes first and appears again after 30. Its second sample must join the existing
    // list, which leaves two lists in order of first appearance; sorting by address would put 30
    // in front.
    s->appendSample(100, Sample{1, 1});
    s->appendSample(30, Sample{2, 1});
    s->appendSample(100, Sample{3, 2});
    store.finish(s);
    store.waitForWrites();
    const auto loaded = SessionRepository::loadFile(SessionRepository::sessionPath(*s));
    ASSERT_TRUE(loaded.is_ok());
    ASSERT_EQ(loaded.value().samples().size(), 2);
    EXPECT_EQ(loaded.value().samples()[0].first, 100);
    EXPECT_EQ(loaded.value().samples()[1].first, 30);
}

} // namespace
