#include "app_cubit.h"

#include "support/recording_fixture.h"

#include <QDir>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

class AppStateHolder : public RecordingFixture {
protected:
    // The board lost: every read fails as a lost link.
    void loseBoard() {
        source->failRead = [](int, int) { return std::optional<OrvatoError>(DisconnectedBoardError()); };
        clock->advance(250ms);
        ASSERT_TRUE(waitUntil([&] { return !repository->isHardwareConnected(); }));
    }
};

TEST_F(AppStateHolder, FollowsTheSessionItsLengthAndTheLink) {
    AppCubit cubit(*registry);
    EXPECT_FALSE(cubit.state().activeSession);
    EXPECT_FALSE(cubit.state().isHardwareConnected);
    connectBoard();
    EXPECT_TRUE(cubit.state().activeSession);
    EXPECT_TRUE(cubit.state().isHardwareConnected);
    EXPECT_EQ(cubit.state().sessionName, QStringLiteral("Orvato-123456"));
    clock->advance(3000ms);
    EXPECT_EQ(cubit.state().activeSessionTimer, 3);
}

TEST_F(AppStateHolder, LosingTheBoardWithoutASessionOnlyDropsTheLinkFlag) {
    ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    AppCubit cubit(*registry);
    ASSERT_TRUE(cubit.state().isHardwareConnected);
    int published = 0;
    QObject::connect(&cubit, &AppCubit::stateChanged, [&] { ++published; });
    awaitFor(repository->disconnect());
    EXPECT_FALSE(cubit.state().isHardwareConnected);
    EXPECT_FALSE(cubit.state().showDisconnectedDialog);
    EXPECT_EQ(published, 1) << "an equal state is not published again";
}

TEST_F(AppStateHolder, LosingTheBoardDuringASessionAsksForTheDialogAndDisconnectsOnce) {
    AppCubit cubit(*registry);
    connectBoard();
    const int disconnectsBefore = source->disconnects;
    QList<bool> dialogFlags;
    QObject::connect(&cubit, &AppCubit::stateChanged, [&] { dialogFlags << cubit.state().showDisconnectedDialog; });
    loseBoard();
    ASSERT_TRUE(waitUntil([&] { return !cubit.state().activeSession && source->disconnects - disconnectsBefore >= 2; }));
    EXPECT_TRUE(cubit.state().showDisconnectedDialog);
    EXPECT_FALSE(cubit.state().activeSession) << "the recorder stopped";
    EXPECT_FALSE(cubit.state().isHardwareConnected);
    // Once by the repository at the loss, once by the disconnect that follows; no third.
    EXPECT_EQ(source->disconnects - disconnectsBefore, 2);
    cubit.clearDisconnectedDialog();
    EXPECT_FALSE(cubit.state().showDisconnectedDialog);
}

TEST_F(AppStateHolder, AnUnansweredLossIsForgottenOnceTheBoardIsConnectedAgain) {
    AppCubit cubit(*registry);
    connectBoard();
    loseBoard(); // no dashboard on top to show the dialog
    ASSERT_TRUE(waitUntil([&] { return !cubit.state().activeSession; }));
    ASSERT_TRUE(cubit.state().showDisconnectedDialog);
    source->failRead = nullptr;
    connectBoard();
    EXPECT_FALSE(cubit.state().showDisconnectedDialog) << "no \"Connection lost\" over the new link";
}

TEST_F(AppStateHolder, RefreshingTheAlarmStreamTwiceKeepsOneSubscription) {
    // Alarm word at 12: keys 1 and 4 set, the UV and OE that the board (a RIDGE) supports.
    source->values[config->alarmsRegisterAddress()] = 1 | 4;
    AppCubit cubit(*registry);
    connectBoard();
    cubit.refreshStreams();
    cubit.refreshStreams();
    const int before = source->readsAt(config->alarmsRegisterAddress());
    clock->advance(2000ms);
    const int perPeriod = source->readsAt(config->alarmsRegisterAddress()) - before;
    EXPECT_EQ(cubit.state().activeAlarmCount(), 2);
    cubit.close();
    clock->advance(2000ms);
    const int afterClose = source->readsAt(config->alarmsRegisterAddress()) - before - perPeriod;
    EXPECT_LT(afterClose, perPeriod) << "closing cancels the alarm poller";
}

// Disconnect, then "Work offline": the shell must not go on showing the old
// board's alarms, their count or a frozen session time. Whichever way the
// session ends, and a next board's session starts from nothing.
TEST_F(AppStateHolder, WhatBelongedToTheBoardIsClearedWhenItsSessionEnds) {
    // Alarm word: keys 1 and 4 set, the UV and OE that the board (a RIDGE) supports.
    source->values[config->alarmsRegisterAddress()] = 1 | 4;
    const struct {
        const char *name;
        std::function<void()> end;
    } cases[] = {
        {"disconnected", [&] { awaitFor(manager->disconnect()); }},
        {"board lost", [&] { loseBoard(); }},
    };
    AppCubit cubit(*registry);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source->failRead = nullptr;
        connectBoard();
        cubit.refreshStreams();
        clock->advance(3000ms);
        ASSERT_EQ(cubit.state().activeAlarmCount(), 2);
        ASSERT_EQ(cubit.state().activeSessionTimer, 3);

        c.end();
        ASSERT_TRUE(waitUntil([&] { return !cubit.state().activeSession; }));
        clock->advance(3000ms);
        // A session lost with its link keeps its length until the dialog is answered.
        if (cubit.state().showDisconnectedDialog) {
            EXPECT_EQ(cubit.state().activeSessionTimer, 3);
            cubit.sessionLossAnswered();
        }
        EXPECT_TRUE(cubit.state().activeAlarms.isEmpty());
        EXPECT_EQ(cubit.state().activeAlarmCount(), 0);
        EXPECT_TRUE(cubit.state().activeAlarmDescriptions().isEmpty());
        EXPECT_EQ(cubit.state().activeSessionTimer, 0);
        EXPECT_TRUE(cubit.state().sessionName.isEmpty());
        cubit.clearDisconnectedDialog();
    }

    // The next board's session: its own alarms and time from zero.
    source->failRead = nullptr;
    source->values[config->alarmsRegisterAddress()] = 1;
    connectBoard();
    cubit.refreshStreams();
    clock->advance(1000ms);
    EXPECT_EQ(cubit.state().activeAlarmCount(), 1);
    EXPECT_EQ(cubit.state().activeSessionTimer, 1);
    EXPECT_EQ(cubit.state().sessionName, QStringLiteral("Orvato-123456"));
}

// A link tried again keeps the session: the shell says so and asks for no
// dialog until the session ends, and then says why when another board answered.
TEST_F(AppStateHolder, WhileTheLinkIsTriedAgainTheShellCountsDownAndTheEndSaysWhy) {
    struct Case {
        const char *what;
        std::function<void(AppCubit &)> end;
        const char *reason; // in the dialog, besides the plain loss
    };
    const Case cases[] = {
        {"Stop", [](AppCubit &cubit) { cubit.stopReconnecting(); }, ""},
        {"the time ran out", [&](AppCubit &) { clock->advance(10'000ms); }, ""},
        {"another board", [&](AppCubit &) {
             source->values[config->serialNumberRegisterAddress()] = 654321;
             plugBoardBack();
             clock->advance(2000ms);
         },
         "Another board (Orvato-654321) answered when the link came back, so the session of Orvato-123456 was not continued."},
    };
    AppCubit cubit(*registry);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plugBoardBack();
        source->values[config->serialNumberRegisterAddress()] = 123456;
        manager->setReconnectSeconds(10);
        connectBoard();
        clock->advance(1000ms);
        unplugBoard();
        EXPECT_TRUE(cubit.state().reconnecting);
        EXPECT_EQ(cubit.state().reconnectSecondsLeft, 10);
        clock->advance(3000ms);
        EXPECT_EQ(cubit.state().reconnectSecondsLeft, 7);
        EXPECT_EQ(cubit.state().activeSessionTimer, 4) << "the session's clock goes on without readings";
        EXPECT_FALSE(cubit.state().showDisconnectedDialog);
        EXPECT_TRUE(cubit.state().activeSession) << "the dashboard keeps its session";
        EXPECT_EQ(cubit.state().sessionName, QStringLiteral("Orvato-123456"));

        c.end(cubit);
        ASSERT_TRUE(waitUntil([&] { return !cubit.state().activeSession; }));
        EXPECT_FALSE(cubit.state().reconnecting);
        EXPECT_TRUE(cubit.state().showDisconnectedDialog);
        EXPECT_EQ(cubit.state().disconnectedReason.toStdString(), std::string(c.reason));
        cubit.clearDisconnectedDialog();
    }
}

// The session that ended with its link: the dialog says where it was kept, or
// why it was not; its length stays on screen until the dialog is answered.
TEST_F(AppStateHolder, TheLossSaysWhereTheSessionWasKeptOrWhyNot) {
    const struct {
        const char *what;
        bool refuse;
        int failures;
        QString path;
        QString text;
    } cases[] = {
        {"kept", false, 0, QStringLiteral("/kept/Orvato-123456.json"),
         QStringLiteral("The session of Orvato-123456 (00:00:05) has been saved in the archive:\n") +
             QDir::toNativeSeparators(QStringLiteral("/kept/Orvato-123456.json"))},
        {"the disk refused writes", false, 1, QString(),
         QStringLiteral("The session of Orvato-123456 (00:00:05) was not saved whole: No space left on device")},
        {"refused by the store", true, 0, QString(), QStringLiteral("The session of Orvato-123456 was too short to be kept.")},
    };
    AppCubit cubit(*registry);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        plugBoardBack();
        store().refuse = c.refuse;
        store().failures = 0;
        connectBoard();
        store().failures = c.failures;
        store().failure = QStringLiteral("No space left on device");
        clock->advance(4750ms);
        unplugBoard(); // reconnecting is off: the session ends at once
        ASSERT_TRUE(waitUntil([&] { return !cubit.state().activeSession; }));
        ASSERT_TRUE(cubit.state().showDisconnectedDialog);
        EXPECT_EQ(cubit.state().lostSessionPath, c.path);
        EXPECT_EQ(cubit.state().lostSessionText, c.text);
        EXPECT_EQ(cubit.state().activeSessionTimer, 5);
        cubit.clearDisconnectedDialog();
        cubit.sessionLossAnswered();
        EXPECT_EQ(cubit.state().activeSessionTimer, 0);
    }
    // The next session says nothing of the last one's loss.
    plugBoardBack();
    store().refuse = false;
    store().failures = 0;
    connectBoard();
    EXPECT_TRUE(cubit.state().lostSessionText.isEmpty());
    EXPECT_TRUE(cubit.state().lostSessionPath.isEmpty());
}

TEST_F(AppStateHolder, AResumedSessionFollowsTheBoardsAlarmsAgain) {
    // Alarm word: keys 1 and 4 set, the UV and OE that the board (a RIDGE) supports.
    source->values[config->alarmsRegisterAddress()] = 1 | 4;
    manager->setReconnectSeconds(10);
    AppCubit cubit(*registry);
    connectBoard();
    cubit.refreshStreams();
    clock->advance(1000ms);
    ASSERT_EQ(cubit.state().activeAlarmCount(), 2);
    unplugBoard();
    plugBoardBack();
    source->values[config->alarmsRegisterAddress()] = 1;
    clock->advance(2000ms);
    ASSERT_FALSE(cubit.state().reconnecting);
    ASSERT_TRUE(cubit.state().activeSession);
    clock->advance(1000ms);
    EXPECT_EQ(cubit.state().activeAlarmCount(), 1) << "the alarm word is read over the new link";
    EXPECT_FALSE(cubit.state().showDisconnectedDialog);
}

TEST(DrawerSections, AreTheScreensInOrder) {
    QStringList routes;
    for (const MenuItem &item : drawerSections()) routes << item.routeName;
    EXPECT_EQ(routes, (QStringList{"home", "settings", "archive", "alarmHistory", "loadStepTest", "boardHistory", "helpParameters", "info"}));
}

} // namespace
