/*
 * Drives a BoardRepository through connecting, reading, writing and polling, mostly against a fake
 * data source that logs its reads, writes and closes. A fixture builds a service registry whose
 * factory lambda hands over the fake when the repository connects, so a test scripts the board's
 * behaviour by setting fields on the fake before or during a call. Poll periods and pauses run on
 * a virtual clock, which makes the number of reads after an advance exact. Connecting itself reads
 * the serial number, so expected read logs either contain that read or are cleared after it. The
 * last test uses the simulated board instead of a fake.
 */
#include "repository/board_repository.h"

#include "boards/board_configuration.h"
#include "repository/board_info_reader.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

#include "support/await.h"
#include "support/fake_data_source.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// The test configuration's register list spans addresses 0 to 80.
class Repository : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this and returns whatever the source member holds when it is called,
        // so a test can put another fake in place and the next connect will use that one.
        registry = makeRegistry(folder, {}, clock, [this](DataSourceType) { return source; });
        ASSERT_TRUE(registry);
        repository = &registry->get<BoardRepository>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests of this
        // fixture can rely on a valid repository pointer and an open link.
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
        source->reads.clear(); // the connect's check of the serial number
    }

    AssetFolder folder;
    // Time stands still until a test advances this clock. Exact read counts depend on that, since
    // a poller on real time could slip in an extra read.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeDataSource> source = std::make_shared<FakeDataSource>();
    // Declared after the folder, clock and source, so it is destroyed before them: members go in
    // reverse order, and the services end while the objects they were given, and the lambda's
    // captured fixture, still exist.
    std::unique_ptr<ServiceRegistry> registry;
    // Points into the registry, which owns the repository; it is not to be deleted and is valid
    // only as long as the registry lives.
    BoardRepository *repository = nullptr;
};

TEST_F(Repository, ConnectPublishesTheLinkStateAndAFailureLeavesItAlone) {
    EXPECT_TRUE(repository->isHardwareConnected());
    EXPECT_EQ(source->connects, 1);

    awaitFor(repository->disconnect());
    // The new fake takes effect at the connect below, because the factory reads this member again.
    // The old fake opened without trouble in SetUp, and this one is set to refuse.
    source = std::make_shared<FakeDataSource>();
    source->connectError = OrvatoError(QStringLiteral("Connection failed"));
    const auto r = awaitFor(repository->connect(DataSourceType::usb));
    // The outer check asks whether the wait produced a result at all, the inner one whether that
    // result is an error. Dereferencing without the outer check would be undefined if the task had
    // not finished.
    ASSERT_TRUE(r && r->isError());
    EXPECT_EQ(r->error(), QStringLiteral("Connection failed"));
    EXPECT_FALSE(repository->isHardwareConnected());
}

TEST_F(Repository, AddressChecksHappenBeforeTheBoardIsContacted) {
    struct Case {
        const char *what;
        std::function<QString()> call;
        const char *expected;
    };
    // The inputs are chosen to break one rule at a time. -2 is even, so only the range check can
    // reject it; 11 lies within 0 to 80, so only the parity check can. A read of 4 registers from
    // 80 starts on a valid address but runs to 83, which shows that the end is checked as well as
    // the start. The writes name the currently checked board, so that the address is what they
    // fail on.
    const Case cases[] = {
        {"readLongWord below range", [&] { return awaitFor(repository->readLongWord(-2))->error().message(); }, "Address out of range"},
        {"readLongWord above range", [&] { return awaitFor(repository->readLongWord(82))->error().message(); }, "Address out of range"},
        {"readLongWord odd", [&] { return awaitFor(repository->readLongWord(11))->error().message(); }, "The register should be even"},
        {"readMultiple end beyond", [&] { return awaitFor(repository->readMultipleLongWords(80, 4))->error().message(); }, "Address out of range"},
        {"readMultiple odd", [&] { return awaitFor(repository->readMultipleLongWords(11, 4))->error().message(); }, "The register should be even"},
        {"readLongWordBlock end beyond", [&] { return awaitFor(repository->readLongWordBlock(80, 4))->error().message(); }, "Address out of range"},
        {"readLongWordBlock odd", [&] { return awaitFor(repository->readLongWordBlock(11, 4))->error().message(); }, "The register should be even"},
        {"writeLongWord out", [&] { return awaitFor(repository->writeLongWord(90, LongWord::fromUInt(1), checkedBoard(*repository)))->error().message(); }, "Address out of range"},
        // An odd address would write the high half of one long word and the low half of the next.
        {"writeLongWord odd", [&] { return awaitFor(repository->writeLongWord(11, LongWord::fromUInt(7), checkedBoard(*repository)))->error().message(); }, "The register should be even"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call().toStdString(), c.expected);
    }
    // SetUp emptied the read log after connecting, so an entry here could only come from one of
    // the rejected calls.
    EXPECT_TRUE(source->reads.isEmpty());
    EXPECT_TRUE(source->writes.isEmpty());
}

// The gate: a link is the board's only once its serial number was read on it,
// and a write reaches only the board it names.
class Gate : public ::testing::Test {
protected:
    // The two serial numbers must differ, and they are also spelled out in the refusal texts
    // expected further down, so changing one here means changing those strings too.
    static constexpr quint32 boardA = 987654;
    static constexpr quint32 boardB = 123456;
    void SetUp() override {
        // Each connect takes the next fake off the queue, so a test must call boardWithSerial
        // before every connect. Taking from an empty list is an error in Qt.
        registry = makeRegistry(folder, {}, clock, [this](DataSourceType) { return sources.takeFirst(); });
        ASSERT_TRUE(registry);
        repository = &registry->get<BoardRepository>();
        // Fetched before any fake is made, because boardWithSerial stores the serial number under
        // this address.
        serialAt = registry->get<BoardConfiguration>().serialNumberRegisterAddress();
    }
    // Returns the same fake it queues, so the test can go on scripting it and inspecting its log
    // after the repository has taken it. Boards are connected in the order of these calls.
    std::shared_ptr<FakeDataSource> boardWithSerial(quint32 serial) {
        auto source = std::make_shared<FakeDataSource>();
        source->values[serialAt] = serial;
        sources << source;
        return source;
    }
    // Tries one write of 5 to address 2 in the name of the given board and turns the outcome into
    // text, so a test can compare a refusal word for word or expect the marker "written".
    QString writeError(BoardSerial to) {
        const auto written = awaitFor(repository->writeLongWord(2, LongWord::fromUInt(5), to));
        return written && written->isError() ? written->error().message() : QStringLiteral("written");
    }

    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QList<std::shared_ptr<FakeDataSource>> sources;
    // Comes after the folder, clock and queue so that it is destroyed before them, as the factory
    // lambda refers to the queue through the fixture.
    std::unique_ptr<ServiceRegistry> registry;
    BoardRepository *repository = nullptr;
    int serialAt = 0;
};

TEST_F(Gate, TheConnectChecksTheSerialNumberBeforeAnythingElseCrossesTheLink) {
    auto a = boardWithSerial(boardA);
    // Keeps the connect unfinished until releaseConnects, which opens a window to observe the
    // state in between. Without it the connect could be over before the checks below run.
    a->holdConnects = true;
    auto opening = repository->connect(DataSourceType::wifi);
    EXPECT_EQ(repository->linkState(), BoardRepository::LinkState::connecting);
    EXPECT_FALSE(repository->checkedBoard());
    const QString refused = QStringLiteral("The board is being connected and has not been identified yet.");
    // Naming the right board does not help here: until the serial number has been read, the
    // repository has no board to compare with and refuses even a write that would turn out to be
    // correct.
    EXPECT_EQ(writeError(BoardSerial{boardA}), refused + QStringLiteral(" Nothing was written."));
    EXPECT_EQ(awaitFor(repository->readLongWord(2))->error().message(), refused + QStringLiteral(" Nothing was read."));
    a->releaseConnects();
    ASSERT_TRUE(awaitFor(std::move(opening))->isSuccess());
    EXPECT_EQ(repository->checkedBoard(), BoardSerial{boardA});
    EXPECT_TRUE(repository->isHardwareConnected());
    // A long word covers two registers, hence a count of 2. The log also proves that the refused
    // read of address 2 above was not queued and sent later.
    EXPECT_EQ(a->reads, (QList<std::pair<int, int>>{{serialAt, 2}})) << "the serial number first, nothing before it";
    EXPECT_TRUE(a->writes.isEmpty());
    EXPECT_EQ(writeError(BoardSerial{boardA}), QStringLiteral("written"));
}

TEST_F(Gate, ABoardThatDoesNotGiveItsSerialNumberIsNoConnection) {
    auto a = boardWithSerial(boardA);
    // Fails every read, the serial number's included, so the link itself opens but the
    // identification cannot succeed.
    a->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Response timed out"))); };
    // The connect makes several attempts before giving up, so the virtual clock has to be moved
    // along while waiting for it.
    const auto opened = awaitAdvancing(repository->connect(DataSourceType::wifi), *clock);
    ASSERT_TRUE(opened && opened->isError());
    EXPECT_EQ(opened->error(), QStringLiteral("The board did not give its serial number: Response timed out"));
    EXPECT_EQ(a->reads.size(), 3) << "tried a few times";
    EXPECT_EQ(a->disconnects, 1) << "the link is closed again";
    EXPECT_FALSE(repository->isHardwareConnected());
    EXPECT_EQ(repository->linkState(), BoardRepository::LinkState::closed);
}

// The worst case: the link of board A drops, the same address answers with
// board B, and a value read from A is saved meanwhile and afterwards.
TEST_F(Gate, AWriteMeantForOneBoardNeverReachesAnother) {
    auto a = boardWithSerial(boardA);
    ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    // Copied out while board A is connected, standing for a setting that remembers which board it
    // was read from. The later calls pass this value and not the repository's current board.
    const BoardSerial readFrom = *repository->checkedBoard();

    // The error type decides the outcome: a DisconnectedBoardError on a read marks the link as
    // lost, while a plain error leaves it up.
    a->failRead = [](int, int) { return std::optional<OrvatoError>(DisconnectedBoardError()); };
    EXPECT_TRUE(awaitFor(repository->readLongWord(2))->isError());
    EXPECT_EQ(repository->linkState(), BoardRepository::LinkState::lost);
    EXPECT_EQ(writeError(readFrom), QStringLiteral("The connection to the board is lost. Nothing was written."));
    settle();

    auto b = boardWithSerial(boardB);
    // Holds board B in the connecting state, so that the first attempts with A's serial number
    // arrive before B is identified. After the release the same attempts are made against an
    // identified B, and the refusal changes its wording.
    b->holdConnects = true;
    auto opening = repository->connect(DataSourceType::wifi);
    EXPECT_EQ(writeError(readFrom), QStringLiteral("The board is being connected and has not been identified yet. Nothing was written."));
    const auto modified = awaitFor(repository->modifyLongWord(2, [](LongWord w) { return w; }, readFrom));
    EXPECT_TRUE(modified && modified->isError()) << "a read-modify-write neither";
    b->releaseConnects();
    ASSERT_TRUE(awaitFor(std::move(opening))->isSuccess());

    const QString otherBoard = QStringLiteral("This setting was read from board 987654; the board now connected is 123456. Nothing was written.");
    EXPECT_EQ(writeError(readFrom), otherBoard);
    // The modifier returns its input unchanged, yet the call must still fail: the board is
    // compared before the read half, as the log of board B shows by holding only the serial
    // number's read.
    const auto rmw = awaitFor(repository->modifyLongWord(2, [](LongWord w) { return w; }, readFrom));
    ASSERT_TRUE(rmw && rmw->isError());
    EXPECT_EQ(rmw->error(), otherBoard);
    // The optional second argument ties a read to the board the work began on. A read without it,
    // as in the other tests, goes to whichever board is connected.
    EXPECT_EQ(awaitFor(repository->readLongWord(2, readFrom))->error().message(),
              QStringLiteral("This work began on board 987654; the board now connected is 123456. Nothing was read."));
    EXPECT_TRUE(b->writes.isEmpty()) << "board B received no write";
    EXPECT_EQ(b->reads, (QList<std::pair<int, int>>{{serialAt, 2}})) << "and no read for board A's work";
    EXPECT_TRUE(a->writes.isEmpty());
    EXPECT_EQ(writeError(BoardSerial{boardB}), QStringLiteral("written")) << "a value read from B goes to B";
}

TEST(RepositoryLongReads, AreCutIntoPiecesOf124WithAPauseAfterEach) {
    // The shipped register map spans 0 to 806, wide enough for 300 registers.
    auto clock = std::make_shared<VirtualClock>();
    auto source = std::make_shared<FakeDataSource>();
    // No asset folder is given, unlike in the fixtures, so the narrow test register list does not
    // apply; addresses 400 to 699 would be out of its range.
    auto registry = setup(StartupOptions{std::nullopt, false, {}, LinkSettings{}, [&](DataSourceType) { return source; }}, clock);
    ASSERT_TRUE(registry.is_ok());
    BoardRepository &repository = registry.value()->get<BoardRepository>();
    ASSERT_TRUE(awaitFor(repository.connect(DataSourceType::wifi))->isSuccess());
    source->reads.clear(); // the connect's check of the serial number

    std::optional<BoardResult<QList<LongWord>>> result;
    // The coroutine takes what it needs as parameters and captures nothing, since captures live in
    // the lambda object and not in the coroutine frame. The parameters are references, so the
    // repository and the result must outlive the task. The optional stays empty until the whole
    // read is done, which lets the test see when that happens.
    auto collect = [](BoardRepository &r, std::optional<BoardResult<QList<LongWord>>> &out) -> QCoro::Task<void> {
        auto reading = r.readMultipleLongWords(400, 300);
        out.emplace(co_await std::move(reading));
    };
    // QCoro tasks start running when called, so the first piece has already been requested by the
    // next line, without any advance of the clock.
    auto task = collect(repository, result);
    EXPECT_EQ(source->reads, (QList<std::pair<int, int>>{{400, 124}}));
    clock->advance(99ms);
    EXPECT_EQ(source->reads.size(), 1) << "the next piece waits 100 ms";
    clock->advance(1ms);
    EXPECT_EQ(source->reads, (QList<std::pair<int, int>>{{400, 124}, {524, 124}}));
    clock->advance(100ms);
    // 300 registers from 400 split into 124 at 400, 124 at 524 and the remaining 52 at 648. Starts
    // move by an even 124, so no long word is cut in half.
    EXPECT_EQ(source->reads, (QList<std::pair<int, int>>{{400, 124}, {524, 124}, {648, 52}}));
    EXPECT_FALSE(result.has_value()) << "the pause follows the last piece too";
    clock->advance(100ms);
    ASSERT_TRUE(result && result->isSuccess());
    // Two registers make one long word, so 300 registers give 150 values.
    EXPECT_EQ(result->value().size(), 150);
    // The first piece yields 124 / 2 = 62 values with indexes 0 to 61, so index 62 is the first
    // value of the second piece. The fake answers an address with the address itself unless a
    // value was set, hence 524.
    EXPECT_EQ(result->value()[62].toUInt(), 524u) << "values keep their order across pieces";

    // A count of zero succeeds with an empty list, and needs no advance of the clock to finish.
    EXPECT_TRUE(awaitFor(repository.readMultipleLongWords(400, 0))->value().isEmpty());
}

TEST_F(Repository, ABlockIsOneRequestAndABoardThatRefusesOneIsAskedForNoMoreOnThatConnection) {
    // Only this address gets a value of its own; 10 and 14 answer with their own address, so the
    // expected list 10, 7, 14 also shows that the order is right.
    source->values[12] = 7;
    auto reading = repository->readLongWordBlock(10, 6);
    EXPECT_TRUE(reading.isReady()) << "no pause follows the request: the fake board answers at once";
    const auto block = awaitFor(std::move(reading));
    ASSERT_TRUE(block && block->isSuccess());
    QList<quint32> values;
    for (const LongWord &w : block->value()) values << w.toUInt();
    EXPECT_EQ(values, (QList<quint32>{10, 7, 14}));
    EXPECT_EQ(source->reads, (QList<std::pair<int, int>>{{10, 6}}));

    const auto refuseBlocks = [&] {
        source->failRead = [](int, int count) -> std::optional<OrvatoError> {
            // A single long word is 2 registers and still passes, so both the serial number check
            // and readLongWord keep working on a board that refuses blocks.
            if (count > 2) return RefusedRequestError(QStringLiteral("Error while reading"));
            return std::nullopt;
        };
    };
    const auto failEveryRead = [&] {
        source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    };
    // Each case starts on a new connection, which forgets what the board refused on the one before.
    const struct {
        const char *fault;
        std::function<void()> arm;
        // Says both whether the failure is reported as a RefusedRequestError and whether the
        // repository remembers it for the rest of the connection.
        bool refused;
    } cases[] = {
        {"an exception answer", refuseBlocks, true},
        {"an answer short of the block", [&] { source->wordsAnsweredAtMost = 1; }, true},
        {"a failure worth asking again", failEveryRead, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        // The fault is armed only after this connect, and the log is cleared in between, so the
        // read counts below cover the block requests alone.
        ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
        source->reads.clear();
        c.arm();
        const auto failed = awaitFor(repository->readLongWordBlock(10, 4));
        ASSERT_TRUE(failed && failed->isError());
        EXPECT_EQ(failed->error().is<RefusedRequestError>(), c.refused);

        // The board would serve blocks again now.
        source->failRead = nullptr;
        // Zero lifts the limit on the answer's length. The fault is gone from here on, so a second
        // block that still fails can only be refused from what the repository remembers.
        source->wordsAnsweredAtMost = 0;
        const auto next = awaitFor(repository->readLongWordBlock(20, 4));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->isError() && next->error().is<RefusedRequestError>(), c.refused);
        // After a refusal the second block fails without a request, leaving the one read of the
        // first block. After a plain error it is sent as usual and succeeds, which makes two.
        EXPECT_EQ(source->reads.size(), c.refused ? 1 : 2) << "a board that refused a block is not asked for another";
        EXPECT_TRUE(awaitFor(repository->readLongWord(20))->isSuccess()) << "single long words are read as ever";
        EXPECT_TRUE(repository->isHardwareConnected());
    }
}

TEST_F(Repository, ReadErrorsSayWhatHappened) {
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    const auto word = awaitFor(repository->readLongWord(10));
    EXPECT_FALSE(word->error().is<DisconnectedBoardError>()) << "a failed read on a link that stays up is no lost board";
    EXPECT_EQ(word->error().message(), QStringLiteral("Error while reading"));
    EXPECT_EQ(awaitFor(repository->readMultipleLongWords(10, 4))->error().message(), QStringLiteral("Error while reading"));
    EXPECT_EQ(awaitFor(repository->readLongWordBlock(10, 4))->error().message(), QStringLiteral("Error while reading"));
    EXPECT_TRUE(repository->isHardwareConnected()) << "plain errors keep the link";
    EXPECT_EQ(source->disconnects, 0);
}

TEST_F(Repository, ALostBoardTearsTheLinkDownAndStopsThePollers) {
    // Each read call meets the lost board in turn; the caller gets the loss.
    struct Case {
        const char *call;
        std::function<QString()> read;
    };
    const Case cases[] = {
        {"readLongWord", [&] { return awaitFor(repository->readLongWord(12))->error().message(); }},
        {"readMultipleLongWords", [&] { return awaitFor(repository->readMultipleLongWords(12, 4))->error().message(); }},
        {"readLongWordBlock", [&] { return awaitFor(repository->readLongWordBlock(12, 4))->error().message(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        // The fault of the previous case must go before the reconnect, or the read of the serial
        // number would fail with it.
        source->failRead = nullptr;
        if (!repository->isHardwareConnected()) {
            ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
        }
        // The same fake serves every case and its counters keep growing, so closes are compared as
        // a difference.
        const int disconnectsBefore = source->disconnects;
        QObject context;
        auto stream = repository->getStream(10);
        int events = 0;
        auto subscription = stream->listen(&context, [&](const LongWordEvent &) { ++events; });
        clock->advance(500ms);
        // The default rate is one read per 250 ms, so 500 ms bring two events. This proves the
        // poller was running before the board is lost.
        EXPECT_EQ(events, 2);

        // Starts as true so that only a signal carrying false can change it; a missing signal
        // would fail the check below.
        bool published = true;
        QObject::connect(repository, &BoardRepository::hardwareConnectedChanged, &context, [&](bool connected) { published = connected; });
        source->failRead = [](int, int) { return std::optional<OrvatoError>(DisconnectedBoardError()); };
        EXPECT_EQ(c.read(), QStringLiteral("Board disconnected"));
        // The read returns its error to the caller before the link is necessarily down, so the
        // test waits for the state to change.
        EXPECT_TRUE(waitUntil([&] { return !repository->isHardwareConnected(); }));
        EXPECT_FALSE(published);
        EXPECT_EQ(source->disconnects - disconnectsBefore, 1);

        const int readsBefore = source->reads.size();
        // Long enough for eight reads at the default rate, although the subscription is still
        // held.
        clock->advance(2000ms);
        EXPECT_EQ(source->reads.size(), readsBefore) << "no poller reads a lost board";
        EXPECT_NE(repository->getStream(10), stream) << "a disconnect forgets the streams";
    }
}

// A link that drops may be opened again at once: an open and a close that
// overlap leave the link as the later of the two wants it.
TEST_F(Repository, AnOpenAndACloseThatOverlapLeaveTheLinkToTheLaterOne) {
    QList<bool> published;
    QObject context;
    QObject::connect(repository, &BoardRepository::hardwareConnectedChanged, &context, [&](bool connected) { published << connected; });
    auto stream = repository->getStream(10);
    auto subscription = stream->listen(&context, [](const LongWordEvent &) {});

    // Opened again while the old link was still closing.
    source->holdDisconnects = true;
    QCoro::Task<void> closing = repository->disconnect();
    const auto reopened = awaitFor(repository->connect(DataSourceType::wifi));
    ASSERT_TRUE(reopened && reopened->isSuccess());
    source->releaseDisconnects();
    EXPECT_TRUE(awaitFor(std::move(closing)));
    EXPECT_TRUE(repository->isHardwareConnected());
    EXPECT_TRUE(published.isEmpty()) << "the link never went down";
    EXPECT_EQ(repository->getStream(10), stream) << "the pollers go on over the new link";

    // Closed while it was opening: the late link is closed again, never reported.
    awaitFor(repository->disconnect());
    // The disconnect just before reported false, which has to be dropped so that the list covers
    // only the overlapping open and close.
    published.clear();
    source->holdConnects = true;
    QCoro::Task<Expected<Nothing, QString>> opening = repository->connect(DataSourceType::wifi);
    EXPECT_TRUE(awaitFor(repository->disconnect()));
    // Counted after the disconnect was asked for, so the one further close expected below is that
    // of the link which opened too late.
    const int disconnectsBefore = source->disconnects;
    source->releaseConnects();
    const auto opened = awaitFor(std::move(opening));
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->isSuccess());
    EXPECT_FALSE(repository->isHardwareConnected());
    EXPECT_FALSE(published.contains(true));
    EXPECT_EQ(source->disconnects - disconnectsBefore, 1) << "the link opened too late is closed";
}

// A read that finds its link lost closes that link, once. A read still out
// when its link was closed, or closed and opened again, closes nothing: not
// the newer link, and not the closed one a second time (a close nobody waits
// for outlives a program ending).
TEST_F(Repository, AReadFoundLostClosesOnlyItsOwnLinkAndOnlyOnce) {
    const auto lost = [](int, int) { return std::optional<OrvatoError>(DisconnectedBoardError()); };
    struct Case {
        const char *what;
        bool reopen; // the link opened again while the read was out
    };
    // The order matters: the second case leaves the link open, and the part after the loop needs
    // an open link to lose.
    for (const Case &c : {Case{"closed meanwhile", false}, Case{"closed and opened again meanwhile", true}}) {
        SCOPED_TRACE(c.what);
        source->failRead = nullptr;
        if (!repository->isHardwareConnected()) {
            ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
        }
        source->holdReads = true;
        // Only reads of address 10 are held. Holding every read would also stop the serial number
        // check, and the reopening connect would never finish.
        source->holdReadsAt = 10; // a reopened link's check of the serial number still passes
        QCoro::Task<BoardResult<LongWord>> reading = repository->readLongWord(10);
        awaitFor(repository->disconnect());
        if (c.reopen) {
            ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
        }
        const int closesBefore = source->disconnects;
        // Set after the possible reopening, as a loss during the connect's own read would make
        // that connect fail.
        source->failRead = lost;
        source->releaseReads();
        const auto read = awaitFor(std::move(reading));
        ASSERT_TRUE(read && read->isError());
        EXPECT_EQ(source->disconnects, closesBefore) << "nothing closed by the late failure";
        EXPECT_EQ(repository->isHardwareConnected(), c.reopen) << "the newer link stays up";
    }

    // Found lost on the link that is up: closed once, however many reads say so.
    source->failRead = lost;
    const int closesBefore = source->disconnects;
    // Both reads are started before either is awaited, so two reports of the same loss reach the
    // repository and only one may close the link.
    QCoro::Task<BoardResult<LongWord>> first = repository->readLongWord(10);
    QCoro::Task<BoardResult<LongWord>> second = repository->readLongWord(12);
    EXPECT_TRUE(awaitFor(std::move(first)));
    EXPECT_TRUE(awaitFor(std::move(second)));
    EXPECT_TRUE(waitUntil([&] { return !repository->isHardwareConnected(); }));
    EXPECT_EQ(source->disconnects - closesBefore, 1);
}

TEST_F(Repository, PollersAreSharedPerAddressAndStartWithTheFirstListener) {
    auto fast = repository->getStream(10);
    // The rate counts only when a stream is created. Asking for address 10 at the slow rate
    // returns the running default stream, which keeps its period of 250 ms.
    EXPECT_EQ(repository->getStream(10, StreamRefreshRate::slow), fast) << "an existing stream is returned whatever the rate";
    QObject context;
    clock->advance(1000ms);
    EXPECT_EQ(source->readsAt(10), 0) << "no listener, no poll";

    std::vector<RegisterStream::Subscription> subs;
    std::vector<int> counts(3, 0);
    // The index is captured by value so that each listener keeps its own counter; by reference
    // they would share a loop variable that no longer exists when events arrive.
    for (int i = 0; i < 3; ++i) subs.push_back(fast->listen(&context, [&counts, i](const LongWordEvent &e) {
        EXPECT_TRUE(e.isSuccess());
        ++counts[i];
    }));
    clock->advance(1000ms);
    EXPECT_EQ(source->readsAt(10), 4) << "one read per period however many listeners";
    EXPECT_EQ(counts, (std::vector<int>{4, 4, 4}));

    auto slow = repository->getStream(12, StreamRefreshRate::slow);
    auto slowSub = slow->listen(&context, [](const LongWordEvent &) {});
    clock->advance(4000ms);
    // The slow rate reads every 2000 ms, so 4000 ms give two reads.
    EXPECT_EQ(source->readsAt(12), 2);

    // Dropping the subscriptions is what ends the listening. The count is taken afterwards because
    // the fast poller went on reading during the 4000 ms above.
    subs.clear();
    const int before = source->readsAt(10);
    clock->advance(1000ms);
    // One further read is allowed for a poll already under way; a poller still running would add
    // four.
    EXPECT_LE(source->readsAt(10), before + 1) << "the poller ends with its last listener";
}

TEST_F(Repository, PollersSkipReadsWhileTheHardwareIsDisconnected) {
    auto stream = repository->getStream(10);
    QObject context;
    auto sub = stream->listen(&context, [](const LongWordEvent &) {});
    clock->advance(250ms);
    EXPECT_EQ(source->readsAt(10), 1);
    awaitFor(repository->disconnect());
    clock->advance(1000ms);
    EXPECT_EQ(source->readsAt(10), 1);

    ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    auto fresh = repository->getStream(10);
    auto freshSub = fresh->listen(&context, [](const LongWordEvent &) {});
    clock->advance(1000ms);
    // One read from before the disconnect plus 1000 / 250 = 4 from the new stream. The old
    // subscription is still held, so a total of 9 would mean that its poller had come back to life
    // with the link.
    EXPECT_EQ(source->readsAt(10), 5) << "after a new connect the address is polled once per period";
}

TEST_F(Repository, BoardInfoReaderDecodesTheTypeBitsAndSerialNumber) {
    BoardInfoReader &reader = registry->get<BoardInfoReader>();
    const auto &config = registry->get<BoardConfiguration>();
    struct Case {
        quint32 word;
        std::optional<Board> board;
    };
    const quint32 b1 = 1u << config.avrTypeBit1(), b2 = 1u << config.avrTypeBit2(), b3 = 1u << config.avrTypeBit3();
    // The three bits are read together: none is ridge, the first two combined are ridgePlus, and
    // the third counts only alone. The extra 0x10 shows that other bits of the word are ignored,
    // and the third bit joined with either of the others is an error, not a guess at the nearest
    // type.
    const Case cases[] = {{0u, Board::ridge}, {b1, Board::summit}, {b2, Board::summitMax}, {b1 | b2, Board::ridgePlus},
                          {b3 | 0x10u, Board::summitPlus}, {b1 | b3, std::nullopt}, {b2 | b3, std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        source->values[config.softwareConfigRegisterAddress()] = c.word;
        const auto type = awaitFor(reader.getType());
        // Checks only that the reader answered; whether the answer is a type or an error is
        // decided by the case below.
        ASSERT_TRUE(type.has_value());
        if (c.board) {
            EXPECT_EQ(type->value(), *c.board);
        } else {
            EXPECT_TRUE(type->isError());
        }
    }
    // Larger than 2147483647, the highest signed 32-bit value, so a signed conversion anywhere on
    // the way would show up as a wrong number.
    source->values[config.serialNumberRegisterAddress()] = 4000000123u;
    EXPECT_EQ(awaitFor(reader.getSerialNumber())->value(), 4000000123u);
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    EXPECT_EQ(awaitFor(reader.getType())->error(), QStringLiteral("Error while reading"));
}

TEST(RepositoryWithSimulator, SimulatedBoardReportsItsConfiguredType) {
    AssetFolder folder; // SIMULATE_BOARD=summit
    // The second option is true here and no data source factory is passed, so the connect below
    // reaches the simulated board even though it asks for usb. The type then comes from the
    // folder's configuration, through the same reader as for a fake board.
    auto registry = setup(StartupOptions{folder.path(), true, {}});
    ASSERT_TRUE(registry.is_ok());
    BoardRepository &repository = registry.value()->get<BoardRepository>();
    ASSERT_TRUE(awaitFor(repository.connect(DataSourceType::usb))->isSuccess());
    EXPECT_EQ(awaitFor(registry.value()->get<BoardInfoReader>().getType())->value(), Board::summit);
    awaitFor(repository.disconnect());
}

} // namespace
