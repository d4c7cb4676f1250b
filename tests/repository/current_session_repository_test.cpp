/*
 * Checks how connecting to, reading from and disconnecting a board drives the recording of a
 * session. Each test connects through the ConnectionManager, moves a virtual clock on, and looks
 * at what the recorder, the current session and an in-memory store then hold. Readings come from
 * the fixture's data source, whose values, failures and held reads a test sets beforehand. Time
 * passes for the pollers when a test advances the clock, so sample and save counts are exact: at
 * 250 ms each, 1000 ms gives 4.
 */
#include "repository/current_session_repository.h"

#include "repository/connection_manager.h"
#include "repository/session_store.h"

#include "support/recording_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Stands in for the disk: it counts saves and keeps the finished sessions, so a test can compare
// them by pointer with the session it saw recording.
class RecordingStore final : public SessionStore {
public:
    int saves = 0;
    QList<std::shared_ptr<Session>> finished;
    // Succeeds even when a test sets failures. A failed write is reported apart from the save,
    // through writeFailureCount() and latestWriteFailure(), so the recorder has to ask for it.
    Result<QString> save(const std::shared_ptr<Session> &) override {
        ++saves;
        return Result<QString>::ok(QStringLiteral("saved"));
    }
    void finish(const std::shared_ptr<Session> &session) override { finished << session; }
    // Writes that failed, as a full disk makes them fail.
    int failures = 0;
    QString failure;
    int writeFailureCount() const override { return failures; }
    QString latestWriteFailure() const override { return failure; }
};

// The test configuration: voltage at 4, frequency at 6, excitation at 8, serial number at 2,
// configuration word 2 at 16, conversion rate 2.5.
class Recording : public EngineFixture {
protected:
    // The store is put in place before the base SetUp, and the services are fetched only after it.
    // The link is then closed, so that each test makes its own connection through the manager and
    // sees the session start from nothing.
    void SetUp() override {
        sessionStore = store;
        EngineFixture::SetUp();
        recorder = &service<CurrentSessionRepository>();
        manager = &service<ConnectionManager>();
        awaitFor(repository->disconnect());
        answerRecorder(*source, *config);
    }
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    CurrentSessionRepository *recorder = nullptr;
    ConnectionManager *manager = nullptr;
};

TEST_F(Recording, ConnectStartsASessionNamedAfterTheSerialNumberThatGrowsEvery250ms) {
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    ASSERT_TRUE(waitUntil([&] { return recorder->isActiveSession(); }));
    EXPECT_EQ(recorder->sessionName(), QStringLiteral("Orvato-123456"));
    const auto session = registry->get<SessionProvider>().session();
    EXPECT_EQ(session->boardName(), QStringLiteral("Orvato-123456"));
    EXPECT_TRUE(session->uuid().startsWith(QStringLiteral("Orvato-123456-")));

    // The two steps make 3000 ms, which at one reading every 250 ms is 12 samples per measurement
    // and 12 saves. The three entries in samples() are voltage, frequency and excitation;
    // configuration word 2 is polled as well but is not recorded.
    clock->advance(2000ms); // configuration word 2 is polled every 2 s
    clock->advance(1000ms);
    ASSERT_EQ(session->samples().size(), 3);
    EXPECT_EQ(session->samplesAt(config->voltageAverageRegisterAddress())->size(), 12);
    EXPECT_EQ(session->samplesAt(config->frequencyMeasuredRegisterAddress())->size(), 12);
    EXPECT_EQ(session->samplesAt(config->excitationRegisterAddress())->last().value, 12.25);
    EXPECT_EQ(session->samplesAt(config->voltageAverageRegisterAddress())->last().value, 230.5);
    EXPECT_EQ(session->samplesAt(config->voltageAverageRegisterAddress())->last().time, clock->nowMs());
    EXPECT_EQ(store->saves, 12) << "one save per excitation reading";
    EXPECT_EQ(session->durationSecs(), 3);
    EXPECT_EQ(recorder->latestSession(), session);
}

TEST_F(Recording, VoltageFollowsTheSensingScale) {
    // Set before the connect, so the first read of the word already finds it. The low scale
    // divides by the conversion rate and the clear winding bit doubles: 230.5 / 2.5 * 2 = 184.4.
    source->values[config->configuration2RegisterAddress()] = 0; // low scale, winding bit clear
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    clock->advance(2250ms);
    const auto *volts = registry->get<SessionProvider>().session()->samplesAt(config->voltageAverageRegisterAddress());
    ASSERT_TRUE(volts);
    EXPECT_DOUBLE_EQ(volts->last().value, 230.5 / 2.5 * 2);
}

// The sensing bits are read before the first voltage sample: the first seconds
// of a session are in volts too. A failed first read is tried again; until
// the bits are known no voltage is recorded, never one converted with the
// defaults or a board before.
TEST_F(Recording, TheFirstVoltageSampleIsAlreadyConvertedWithTheBoardsSensingBits) {
    const int word2 = config->configuration2RegisterAddress();
    struct Case {
        const char *name;
        bool failFirstRead;
    };
    for (const Case &c : {Case{"word read at once", false}, Case{"first read fails", true}}) {
        SCOPED_TRACE(c.name);
        int word2Reads = 0;
        // Only the first read of word 2 can fail, since word2Reads++ makes the second one see 1.
        // The counter starts anew for each case, and reads of other addresses go through
        // untouched.
        source->failRead = [&, word2](int address, int) {
            if (address == word2 && c.failFirstRead && word2Reads++ == 0) return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading")));
            return std::optional<OrvatoError>();
        };
        ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
        clock->advance(250ms);
        // Fetched again at each use, because the session has no list for a register until its
        // first sample arrives; a pointer taken early would stay null.
        const auto volts = [&] { return registry->get<SessionProvider>().session()->samplesAt(config->voltageAverageRegisterAddress()); };
        if (c.failFirstRead) {
            EXPECT_TRUE(!volts() || volts()->isEmpty()) << "no voltage before the bits are known";
            // This brings the total to 1000 ms, short of the 2 s poll of word 2. A voltage by now
            // therefore shows that the failed read was repeated sooner than the regular poll would
            // have done it.
            clock->advance(750ms);
        }
        ASSERT_TRUE(volts() && !volts()->isEmpty());
        EXPECT_DOUBLE_EQ(volts()->first().value, 230.5);
        // Ends the session, so the next case connects anew and has to read the sensing bits again
        // instead of going on with those already known.
        awaitFor(manager->disconnect());
    }
}

TEST_F(Recording, TheDurationCountsElapsedTimeWhateverTheWallClockDoes) {
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    const auto session = registry->get<SessionProvider>().session();
    clock->advance(1000ms);
    clock->stepWallClock(-1h); // set back by hand
    clock->advance(1000ms);
    // Two advances of 1000 ms count as 2 s although the wall clock now stands almost an hour
    // before the start. A duration taken from wall clock times would be negative here, and far too
    // long after the step of 3 h below.
    EXPECT_EQ(session->durationSecs(), 2);
    clock->stepWallClock(3h);
    clock->advance(1000ms);
    EXPECT_EQ(session->durationSecs(), 3);
}

TEST_F(Recording, FailedVoltageReadsAddNothingButSavesGoOn) {
    const int volt = config->voltageAverageRegisterAddress();
    source->failRead = [volt](int address, int) {
        return address == volt ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt;
    };
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    clock->advance(1000ms);
    const auto session = registry->get<SessionProvider>().session();
    // A register without a single good reading has no list at all, so the result is null and not
    // an empty list. The saves follow the excitation readings, which still succeed: 1000 / 250 =
    // 4.
    EXPECT_EQ(session->samplesAt(volt), nullptr);
    EXPECT_EQ(store->saves, 4);
}

// A board that never says who it is is no connection: nothing is recorded
// under a name nobody checked, and the link is closed.
TEST_F(Recording, UnreadableSerialNumberIsNoConnectionAndStartsNoSession) {
    const int serial = config->serialNumberRegisterAddress();
    source->failRead = [serial](int address, int) {
        return address == serial ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))) : std::nullopt;
    };
    const auto connected = awaitAdvancing(manager->connect(DataSourceType::wifi), *clock);
    ASSERT_TRUE(connected && connected->isError());
    EXPECT_EQ(connected->error(), QStringLiteral("The board did not give its serial number: Error while reading"));
    // A session that had started in spite of the error would have made 4 saves in this second, so
    // the zero below shows that no poller runs.
    clock->advance(1000ms);
    EXPECT_FALSE(recorder->isActiveSession());
    EXPECT_FALSE(repository->isHardwareConnected());
    EXPECT_EQ(store->saves, 0);
}

TEST_F(Recording, DisconnectStopsTheSessionBeforeTheLinkGoesDown) {
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    clock->advance(1000ms);
    QStringList order;
    // Receiver of both connections. It is declared after the list the lambdas write to, so it is
    // destroyed first and the connections end before the list goes.
    QObject context;
    QObject::connect(recorder, &CurrentSessionRepository::activeSessionChanged, &context, [&](bool a) { order << QStringLiteral("active %1").arg(a); });
    QObject::connect(repository, &BoardRepository::hardwareConnectedChanged, &context, [&](bool c) { order << QStringLiteral("hardware %1").arg(c); });
    const auto session = registry->get<SessionProvider>().session();
    EXPECT_TRUE(awaitFor(manager->disconnect()));
    // One list takes the signals of both objects, which is what makes their order visible. The
    // recorder has to stop first, while the link is still up.
    EXPECT_EQ(order, (QStringList{QStringLiteral("active 0"), QStringLiteral("hardware 0")}));
    ASSERT_EQ(store->finished.size(), 1);
    EXPECT_EQ(store->finished[0], session);

    const qsizetype samples = session->sampleCount();
    clock->advance(1000ms);
    EXPECT_EQ(session->sampleCount(), samples) << "nothing is recorded after the stop";
    EXPECT_TRUE(awaitFor(manager->disconnect())) << "a second disconnect completes too";
    EXPECT_EQ(store->finished.size(), 1);

    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    clock->advance(250ms);
    EXPECT_NE(registry->get<SessionProvider>().session(), session);
    // Only 250 ms have passed since the new start, less than a whole second, so the duration is 0.
    // Time carried over from the first session would show here.
    EXPECT_EQ(registry->get<SessionProvider>().session()->durationSecs(), 0);
}

TEST_F(Recording, AStartOvertakenByAStopOrALostLinkNeverBecomesActive) {
    struct Case {
        const char *what;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"stopped", [&] { EXPECT_TRUE(awaitFor(manager->disconnect())); }},
        {"link dropped", [&] { EXPECT_TRUE(awaitFor(repository->disconnect())); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The connect needs only the serial number and succeeds, while the start of the session
        // hangs on the held read. That opens the gap in which the stop or the lost link overtakes
        // it.
        source->holdReads = true; // the board's type is on its way
        source->holdReadsAt = config->softwareConfigRegisterAddress(); // the serial number was read with the connect
        ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
        c.meanwhile();
        source->releaseReads();
        clock->advance(1000ms);
        EXPECT_FALSE(recorder->isActiveSession());
        // Counted a second after the release, when the held read has had time to finish. Any read
        // after this point could only come from a poller.
        const qsizetype reads = source->reads.size();
        clock->advance(1000ms);
        EXPECT_EQ(source->reads.size(), reads) << "no poller was started for the dead link";
    }
}

TEST_F(Recording, FailedConnectStartsNoSession) {
    source->connectError = OrvatoError(QStringLiteral("Connection failed"));
    const auto r = awaitFor(manager->connect(DataSourceType::usb));
    EXPECT_EQ(r->error(), QStringLiteral("Connection failed"));
    EXPECT_FALSE(recorder->isActiveSession());
}

// A disk that fills while recording: the session says it is not being saved,
// once, at the next save after the failure; a new session starts clean.
TEST_F(Recording, AFailedWriteIsToldOnceAtTheNextSave) {
    QStringList told;
    QObject context;
    QObject::connect(recorder, &CurrentSessionRepository::recordingFailureChanged, &context, [&] { told << recorder->recordingFailure(); });
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    clock->advance(1000ms);
    EXPECT_TRUE(recorder->recordingFailure().isEmpty());

    store->failures = 1;
    store->failure = QStringLiteral("cannot write Orvato-123456.json.journal: No space left on device");
    // Covers exactly one save, which is enough for the recorder to notice that the store's failure
    // count went from 0 to 1.
    clock->advance(250ms); // one save interval
    EXPECT_EQ(recorder->recordingFailure(), store->failure);
    store->failures = 5;
    store->failure = QStringLiteral("another");
    // Four more saves meet a higher count and another text, yet the message of the first failure
    // stays the only one told in this session.
    clock->advance(1000ms);
    EXPECT_EQ(told, QStringList{QStringLiteral("cannot write Orvato-123456.json.journal: No space left on device")}) << "told once";

    awaitFor(manager->disconnect());
    // The store still reports 5 failures here. The new session must take that number as its
    // starting point, or its first save would report the failures of the session before.
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    ASSERT_TRUE(waitUntil([&] { return recorder->isActiveSession(); }));
    clock->advance(500ms);
    EXPECT_TRUE(recorder->recordingFailure().isEmpty()) << "the failures before this session are not its own";
}

} // namespace
