// What a dropped link does to the session being recorded: tried again every
// 2 s for the reconnect time, the session going on with the same board, or
// ending when the time runs out, the user stops, or another board answers.
// Virtual time throughout: the fake board answers at once.
#include "repository/connection_manager.h"

#include "model/session.h"

#include "support/recording_fixture.h"

#include <QStringList>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// The test configuration: serial number at 2, voltage at 4, frequency at 6, excitation at 8.
class LinkKeeping : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        QObject::connect(manager, &ConnectionManager::sessionLost, &watch, [this] { losses.push_back(manager->lastLoss().why); });
        QObject::connect(manager, &ConnectionManager::sessionResumed, &watch, [this] { ++resumes; });
        QObject::connect(manager, &ConnectionManager::reconnectingChanged, &watch, [this] { secondsShown << manager->reconnectSecondsLeft(); });
        startRecording();
    }
    // A session of a second on the board with serial number 123456, trying a dropped link for reconnectSeconds.
    void startRecording(int reconnectSeconds = 10, DataSourceType type = DataSourceType::wifi) {
        if (recorder->isActiveSession()) awaitFor(manager->disconnect());
        plugBoardBack();
        source->values[config->serialNumberRegisterAddress()] = 123456;
        manager->setReconnectSeconds(reconnectSeconds);
        connectBoard(type);
        clock->advance(1000ms);
        session = registry->get<SessionProvider>().session();
        losses.clear();
        secondsShown.clear();
        resumes = 0;
        store().finishes = 0;
    }
    // The readings of every list on either side of the longest pause between two of them.
    struct Gap {
        qint64 lastBefore = 0, firstAfter = 0;
    };
    Gap gapOf(int address) const {
        const QList<Sample> *list = session->samplesAt(address);
        Gap gap;
        if (!list) return gap;
        for (qsizetype i = 1; i < list->size(); ++i)
            if ((*list)[i].time - (*list)[i - 1].time > gap.firstAfter - gap.lastBefore) gap = Gap{(*list)[i - 1].time, (*list)[i].time};
        return gap;
    }

    QObject watch;
    // A vector: comparing two empty lists of this Qt trips the sanitizer.
    std::vector<SessionLoss::Why> losses;
    QList<int> secondsShown;
    int resumes = 0;
    std::shared_ptr<Session> session;
};

TEST_F(LinkKeeping, TheSameBoardBackInTimeGoesOnInTheSameSessionWithNothingInTheGap) {
    startRecording(10, DataSourceType::usb);
    const qsizetype linksBefore = linksMade.size();
    unplugBoard();
    const qint64 lostAt = clock->nowMs();
    const qsizetype recorded = session->sampleCount();
    EXPECT_TRUE(manager->isReconnecting());
    EXPECT_TRUE(recorder->isActiveSession()) << "the session waits for its link";

    clock->advance(5000ms); // the tries at 2 and 4 s find no board
    EXPECT_TRUE(manager->isReconnecting());
    EXPECT_EQ(manager->reconnectSecondsLeft(), 5);
    EXPECT_EQ(session->sampleCount(), recorded) << "nothing is made up while the link is down";

    plugBoardBack();
    clock->advance(1000ms); // the try at 6 s
    ASSERT_TRUE(waitUntil([&] { return resumes == 1; }));
    const qint64 resumedAt = clock->nowMs();
    EXPECT_FALSE(manager->isReconnecting());
    EXPECT_TRUE(repository->isHardwareConnected());
    clock->advance(2000ms);

    EXPECT_EQ(registry->get<SessionProvider>().session(), session) << "the same session, so the same file";
    EXPECT_EQ(recorder->latestSession(), session);
    EXPECT_TRUE(recorder->isActiveSession());
    EXPECT_TRUE(losses.empty());
    EXPECT_EQ(store().finishes, 0) << "the session was never ended";
    EXPECT_TRUE(source->writes.isEmpty()) << "a reconnect writes nothing to the board";
    // Over USB the port scan of a new link finds an adapter that came back under another name.
    EXPECT_EQ(linksMade.mid(linksBefore), QList<DataSourceType>(3, DataSourceType::usb)) << "each try makes the session's own transport afresh";

    for (const int address : {config->voltageAverageRegisterAddress(), config->frequencyMeasuredRegisterAddress(), config->excitationRegisterAddress()}) {
        SCOPED_TRACE(address);
        const Gap gap = gapOf(address);
        EXPECT_LT(gap.lastBefore, lostAt);
        EXPECT_GT(gap.firstAfter, resumedAt) << "readings on both sides, none between";
        EXPECT_TRUE(isSampleGap(Sample{0, gap.lastBefore}, Sample{0, gap.firstAfter})) << "the chart breaks the line there";
        EXPECT_EQ(session->samplesAt(address)->last().time, clock->nowMs()) << "sampling every 250 ms again";
    }
    // The export has rows on both sides of the gap and none in it.
    const Gap gap = gapOf(config->excitationRegisterAddress());
    const auto csv = session->toCsv();
    ASSERT_TRUE(csv.is_ok());
    QList<qint64> rows;
    for (const QString &line : csv.value().split(QStringLiteral("\r\n")).mid(1)) rows << qint64(line.section(QLatin1Char(','), 0, 0).toDouble());
    EXPECT_TRUE(rows.contains(gap.lastBefore / 1000));
    EXPECT_TRUE(rows.contains(gap.firstAfter / 1000));
    for (const qint64 second : rows) EXPECT_FALSE(second > gap.lastBefore / 1000 && second < gap.firstAfter / 1000) << second;
}

TEST_F(LinkKeeping, ASessionEndsWhenTheTimeRunsOutTheUserStopsOrAnotherBoardAnswers) {
    struct Case {
        const char *what;
        int reconnectSeconds;
        std::function<void()> meanwhile; // after the loss
        std::vector<SessionLoss::Why> losses;  // told of the end: none for a disconnect
    };
    const Case cases[] = {
        {"the board never comes back", 10, [&] { clock->advance(10'000ms); }, {SessionLoss::timedOut}},
        {"Stop", 10, [&] {
             clock->advance(3000ms);
             manager->stopReconnecting();
         },
         {SessionLoss::stopped}},
        {"another board comes back", 10, [&] {
             source->values[config->serialNumberRegisterAddress()] = 654321;
             plugBoardBack();
             clock->advance(2000ms);
         },
         {SessionLoss::otherBoard}},
        {"Disconnect", 10, [&] {
             clock->advance(3000ms);
             EXPECT_TRUE(awaitFor(manager->disconnect()));
         },
         {}},
        {"reconnecting is off", 0, [] {}, {SessionLoss::lost}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startRecording(c.reconnectSeconds);
        unplugBoard();
        const qsizetype recorded = session->sampleCount();
        c.meanwhile();
        ASSERT_TRUE(waitUntil([&] { return !recorder->isActiveSession() && !repository->isHardwareConnected(); }));
        EXPECT_FALSE(manager->isReconnecting());
        EXPECT_EQ(losses, c.losses);
        EXPECT_EQ(resumes, 0);
        EXPECT_EQ(store().finishes, 1) << "the session file is finished as at any end";
        if (losses == std::vector<SessionLoss::Why>{SessionLoss::otherBoard}) {
            EXPECT_EQ(manager->lastLoss().otherSerialNumber, 654321u);
        }

        plugBoardBack();
        const qsizetype links = linksMade.size();
        clock->advance(10'000ms);
        EXPECT_EQ(linksMade.size(), links) << "no try after the end";
        EXPECT_FALSE(repository->isHardwareConnected());
        EXPECT_EQ(session->sampleCount(), recorded) << "nothing was added to the ended session";
    }
}

TEST_F(LinkKeeping, TheTimeLeftCountsDownEverySecondToTheEnd) {
    unplugBoard();
    clock->advance(10'000ms);
    EXPECT_EQ(secondsShown, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(losses, std::vector<SessionLoss::Why>{SessionLoss::timedOut});
}

// A board whose serial number cannot be read yet (just powered up) is no
// other board: the link is closed and tried again at the next turn.
TEST_F(LinkKeeping, AReturningBoardThatCannotSayWhoItIsYetIsTriedAgain) {
    unplugBoard();
    plugBoardBack();
    const int serial = config->serialNumberRegisterAddress();
    int serialReads = 0;
    source->failRead = [&](int address, int) {
        // Every try of the first reconnect's check fails.
        return address == serial && serialReads++ < 3 ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt;
    };
    const int disconnects = source->disconnects;
    clock->advance(2200ms); // the try, and the check's two more tries 100 ms apart
    EXPECT_TRUE(manager->isReconnecting());
    EXPECT_FALSE(repository->isHardwareConnected());
    EXPECT_EQ(source->disconnects - disconnects, 1) << "the link that gave no serial number is closed";
    clock->advance(2000ms);
    ASSERT_TRUE(waitUntil([&] { return resumes == 1; }));
    EXPECT_TRUE(losses.empty());
    EXPECT_EQ(registry->get<SessionProvider>().session(), session);
}

// The time runs out while a try is still opening the link: that link is never
// taken, and the session stays ended.
TEST_F(LinkKeeping, ALinkThatOpensAfterTheTimeRanOutIsClosedAndNotResumed) {
    unplugBoard();
    clock->advance(7000ms);
    plugBoardBack();
    source->holdConnects = true;
    clock->advance(1000ms); // the try at 8 s waits on the board
    clock->advance(2000ms); // the time runs out meanwhile
    ASSERT_TRUE(waitUntil([&] { return !recorder->isActiveSession(); }));
    EXPECT_EQ(losses, std::vector<SessionLoss::Why>{SessionLoss::timedOut});
    const int disconnects = source->disconnects;
    source->releaseConnects();
    settle();
    EXPECT_FALSE(repository->isHardwareConnected());
    EXPECT_GT(source->disconnects, disconnects) << "the late link is closed";
    clock->advance(1000ms);
    EXPECT_EQ(resumes, 0);
    EXPECT_FALSE(recorder->isActiveSession());
}

} // namespace
