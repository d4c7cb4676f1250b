/*
 * Drives ConnectionPageCubit over a fake board that records writes and can hold or refuse
 * requests, and over a TCP peer that never answers. Its operations come in two forms: one returns
 * a future, the other, named request..., reports through a signal. The first part follows the two
 * state flags through connect and disconnect. The next part changes the sensing gain, which is bit
 * 11 of the configuration 2 word, by reading the word, altering that bit and writing it back; a
 * failed read or write there ends in a disconnect.
 */
#include "pages/connection/connection_page_cubit.h"

#include "repository/current_session_repository.h"

#include "support/recording_fixture.h"
#include "support/wifi_peer_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class ConnectionScreen : public RecordingFixture {};

TEST_F(ConnectionScreen, FollowsTheSessionFlagAndShowsLoadingWhileConnecting) {
    ConnectionPageCubit cubit(*registry, nullptr);
    // The first flag is isConnected, the second says that a connect is under way.
    EXPECT_EQ(cubit.state(), (ConnectionPageState{false, false}));
    QList<ConnectionPageState> states;
    QObject::connect(&cubit, &ConnectionPageCubit::stateChanged, [&] { states << cubit.state(); });
    const auto result = awaitFor(cubit.connect(DataSourceType::wifi));
    ASSERT_TRUE(result && result->isSuccess());
    ASSERT_TRUE(waitUntil([&] { return cubit.state().isConnected; })) << "the recorder starts after the connect";
    // Only the first and the last state are fixed. The connect may end before the session starts,
    // so the number of states in between is left open.
    ASSERT_GE(states.size(), 2);
    EXPECT_EQ(states.first(), (ConnectionPageState{false, true}));
    EXPECT_EQ(cubit.state(), (ConnectionPageState{true, false}));

    ASSERT_TRUE(awaitFor(cubit.disconnect()));
    EXPECT_EQ(cubit.state(), (ConnectionPageState{false, false}));
}

TEST_F(ConnectionScreen, OpenedDuringASessionShowsTheConnectedContentAtOnce) {
    connectBoard();
    // Made after the session began, so no change signal is due: the constructor itself has to take
    // over the current flag.
    ConnectionPageCubit cubit(*registry, nullptr);
    EXPECT_TRUE(cubit.state().isConnected);
}

TEST_F(ConnectionScreen, AFailedConnectReturnsTheErrorAndEndsLoading) {
    source->connectError = OrvatoError(QStringLiteral("no board"));
    ConnectionPageCubit cubit(*registry, nullptr);
    const auto result = awaitFor(cubit.connect(DataSourceType::usb));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isSuccess());
    EXPECT_EQ(cubit.state(), (ConnectionPageState{false, false}));
    EXPECT_FALSE(recorder->isActiveSession());
}

// The screen says in its own words that no board answered; what only the link
// found out (a port the user may not open) reaches the screen as well.
TEST_F(ConnectionScreen, AFailedConnectPassesOnWhatTheScreenCannotKnow) {
    const QString refused =
        QStringLiteral("/dev/ttyUSB0: permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again");
    struct Case {
        const char *name;
        OrvatoError connectError;
        QString detail;
    };
    // The plain "Connection failed" adds nothing to the screen's own words and arrives as an empty
    // detail; the port's message must come through unchanged.
    const Case cases[] = {
        {"NoBoardAnswered", OrvatoError(QStringLiteral("Connection failed")), QString()},
        {"PortRefused", OrvatoError(refused), refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        source->connectError = c.connectError;
        ConnectionPageCubit cubit(*registry, nullptr);
        // Empty until the signal arrives, which keeps "not finished yet" apart from "finished with
        // false".
        std::optional<std::pair<bool, QString>> finished;
        QObject::connect(&cubit, &ConnectionPageCubit::connectFinished, [&](bool ok, const QString &detail) { finished.emplace(ok, detail); });
        cubit.requestConnect(ConnectionPageCubit::Usb);
        ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
        EXPECT_FALSE(finished->first);
        EXPECT_EQ(finished->second.toStdString(), c.detail.toStdString());
    }
}

TEST_F(ConnectionScreen, SensingScaleSetsOrClearsBit11AndKeepsEveryOtherBit) {
    connectBoard();
    ConnectionPageCubit cubit(*registry, nullptr);
    const int address = config->configuration2RegisterAddress();
    struct Case {
        quint32 before;
        SensingGain gain;
        quint32 after;
    };
    // Bit 11 is 0x800. Setting it turns 0xA5A50000 into 0xA5A50800, and clearing it turns
    // 0xFFFFFFFF into 0xFFFFF7FF. In the last case the bit is set already: the word stays 0x800
    // but is still written.
    for (const Case &c : {Case{0xA5A5'0000u, SensingGain::high, 0xA5A5'0800u}, Case{0xFFFF'FFFFu, SensingGain::low, 0xFFFF'F7FFu},
                          Case{0x0000'0800u, SensingGain::high, 0x0000'0800u}}) {
        source->values[address] = c.before;
        source->writes.clear();
        const auto result = awaitFor(cubit.setSensingGain(c.gain));
        ASSERT_TRUE(result && result->isSuccess());
        // The word goes out in a single write, with no step in between in which other bits could
        // be wrong.
        ASSERT_EQ(source->writes.size(), 1);
        EXPECT_EQ(source->writes[0], std::pair(address, c.after)) << std::hex << c.before;
    }
}

// The question shows the scale the board holds: bit 11 alone decides, and the
// read writes nothing; an unreadable word is a failure, still without a write.
TEST_F(ConnectionScreen, TheBoardsScaleIsReadFromBit11WithoutAWrite) {
    connectBoard();
    ConnectionPageCubit cubit(*registry, nullptr);
    const int address = config->configuration2RegisterAddress();
    std::vector<ConnectionPageCubit::Gain> read;
    QObject::connect(&cubit, &ConnectionPageCubit::boardSensingGainRead, [&](ConnectionPageCubit::Gain gain) { read.push_back(gain); });
    struct Case {
        quint32 word;
        ConnectionPageCubit::Gain gain;
    };
    // The second word has every bit but 11 set, and the third has only its neighbour, bit 12
    // (0x1000). A test for a nonzero word or for the wrong bit would call them High.
    for (const Case &c : {Case{0x0000'0800u, ConnectionPageCubit::High}, Case{0xFFFF'F7FFu, ConnectionPageCubit::Low},
                          Case{0x0000'1000u, ConnectionPageCubit::Low}}) {
        source->values[address] = c.word;
        source->writes.clear();
        read.clear();
        cubit.requestBoardSensingGain();
        ASSERT_TRUE(waitUntil([&] { return !read.empty(); })) << std::hex << c.word;
        EXPECT_EQ(read, std::vector{c.gain}) << std::hex << c.word;
        EXPECT_TRUE(source->writes.isEmpty()) << std::hex << c.word;
    }

    source->writes.clear();
    // Refuses this one address; for others it returns nullopt, so their reads go on as usual.
    source->failRead = [address](int a, int) { return a == address ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("refused"))) : std::nullopt; };
    const auto unread = awaitFor(cubit.boardSensingGain());
    ASSERT_TRUE(unread);
    EXPECT_TRUE(unread->isError());
    EXPECT_TRUE(source->writes.isEmpty());
}

TEST_F(ConnectionScreen, ASecondChoiceWhileTheFirstIsWrittenIsIgnored) {
    connectBoard();
    ConnectionPageCubit cubit(*registry, nullptr);
    const int address = config->configuration2RegisterAddress();
    source->values[address] = 0;
    source->writes.clear();
    QList<bool> finished;
    QObject::connect(&cubit, &ConnectionPageCubit::sensingGainFinished, [&](bool ok) { finished << ok; });
    // Keeps the first request waiting in its read, so that the second surely arrives while the
    // first is unfinished.
    source->holdReads = true;
    cubit.requestSensingGain(ConnectionPageCubit::High);
    cubit.requestSensingGain(ConnectionPageCubit::Low); // a double click on the dialog
    source->releaseReads();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    // From 0, setting bit 11 gives 0x800. Had the second choice been queued instead of dropped, a
    // write of 0 would follow.
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{address, 0x800u}}));
    // The ignored request sends no signal of its own, so a caller must not count on one answer per
    // request.
    EXPECT_EQ(finished, QList<bool>{true});

    cubit.requestSensingGain(ConnectionPageCubit::Low); // a later choice is taken again
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }));
    // Clearing bit 11 of the 0x800 written before gives 0, which shows that the busy mark was
    // lifted after the first choice.
    EXPECT_EQ(source->values[address], 0u);
}

// Without the word read, its other 31 bits are unknown, and writing a guess would overwrite
// settings the user did not touch.
TEST_F(ConnectionScreen, AFailedReadOfTheWordWritesNothingAndDisconnects) {
    connectBoard();
    ConnectionPageCubit cubit(*registry, nullptr);
    const int address = config->configuration2RegisterAddress();
    source->failRead = [address](int a, int) { return a == address ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("refused"))) : std::nullopt; };
    source->writes.clear();
    const auto result = awaitFor(cubit.setSensingGain(SensingGain::high));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isSuccess());
    // The result can arrive before the disconnect is complete, so link and recorder are both
    // awaited.
    ASSERT_TRUE(waitUntil([&] { return !repository->isHardwareConnected() && !recorder->isActiveSession(); })) << "the failure disconnects";
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_FALSE(recorder->isActiveSession());
    EXPECT_FALSE(repository->isHardwareConnected());
}

TEST_F(ConnectionScreen, ARefusedWriteOfTheWordDisconnects) {
    connectBoard();
    ConnectionPageCubit cubit(*registry, nullptr);
    const int address = config->configuration2RegisterAddress();
    // Bit 12 is set beforehand, so the attempted word must be 0x1000 with 0x800 added, 0x1800. The
    // fake lists a write even when it refuses it.
    source->values[address] = 0x0000'1000u;
    source->writes.clear();
    source->failWrite = [address](int a, quint32) {
        return a == address ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while writing"))) : std::nullopt;
    };
    const auto result = awaitFor(cubit.setSensingGain(SensingGain::high));
    ASSERT_TRUE(result);
    // The caller gets the link's own error text, not one about the disconnect that follows.
    EXPECT_EQ(result->error(), QStringLiteral("Error while writing"));
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{address, 0x0000'1800u}})) << "the write was tried";
    EXPECT_TRUE(waitUntil([&] { return !repository->isHardwareConnected() && !recorder->isActiveSession(); }));
}

// A host on the Wi-Fi link's address that takes the TCP connection but is no
// board: the screen stays busy until the response timeout, then says it could
// not connect, so the sensing scale is never asked for.
class ConnectionScreenOverWifi : public WifiPeerFixture {};

TEST_F(ConnectionScreenOverWifi, AHostThatNeverAnswersIsAFailedConnectWithoutASession) {
    // Peer and timeout are set before makeRegistryOverPeer(), which builds the registry on them.
    peer = std::make_unique<ModbusPeer>(ModbusPeer::Mode::mute, RegisterTable{});
    responseTimeoutMs = silenceTimeoutMs;
    // A fatal assertion inside a called function leaves only that function; this wrapper stops the
    // test too.
    ASSERT_NO_FATAL_FAILURE(makeRegistryOverPeer());
    ConnectionPageCubit cubit(*registry, nullptr);
    QList<ConnectionPageState> states;
    QObject::connect(&cubit, &ConnectionPageCubit::stateChanged, [&] { states << cubit.state(); });
    std::optional<std::pair<bool, QString>> finished;
    QObject::connect(&cubit, &ConnectionPageCubit::connectFinished, [&](bool ok, const QString &detail) { finished.emplace(ok, detail); });

    cubit.requestConnect(ConnectionPageCubit::Wifi);
    // Checked with no wait, so the busy flag has to go up within the request itself.
    EXPECT_EQ(cubit.state(), (ConnectionPageState{false, true})) << "busy while the board is awaited";
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(finished->first);
    EXPECT_EQ(finished->second.toStdString(), "") << "the screen's own connection error, nothing more";
    // The full list is compared here: busy, then idle, with no moment in which the screen showed a
    // connection.
    EXPECT_EQ(states, (QList<ConnectionPageState>{{false, true}, {false, false}}));
    EXPECT_FALSE(repository->isHardwareConnected());
    EXPECT_FALSE(registry->get<CurrentSessionRepository>().isActiveSession());
}

} // namespace
