// The views that write to the board, across a reconnect on which another
// board answers: a setting view, a configuration word dialog and the register
// editor each read from board A, and A's link drops while the session records.
#include "boards/number_settings.h"
#include "pages/advanced/advanced_settings_view_model.h"
#include "pages/advanced/config_dialog_view_model.h"
#include "pages/error_reports.h"
#include "pages/settings/number_setting_cubit.h"

#include "support/recording_fixture.h"

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

constexpr quint32 boardA = 987654;
constexpr quint32 boardB = 123456;

class ViewsAcrossAReconnect : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        source->values[config->serialNumberRegisterAddress()] = boardA;
        manager->setReconnectSeconds(30);
        reports = QObject::connect(&ErrorReports::instance(), &ErrorReports::reported, [this](const QString &m) { reported << m; });
    }
    void TearDown() override {
        QObject::disconnect(reports);
        clock->advance(10s);
        QCoreApplication::processEvents();
        RecordingFixture::TearDown();
    }
    // Board A goes; board B answers on the same address, its connect held until released.
    std::shared_ptr<FakeDataSource> boardBAnswersOnTheSameAddress() {
        unplugBoard();
        EXPECT_TRUE(manager->isReconnecting());
        auto b = std::make_shared<FakeDataSource>();
        answerRecorder(*b, *config);
        b->values[config->serialNumberRegisterAddress()] = boardB;
        b->holdConnects = true;
        source = b; // the next link the repository makes
        clock->advance(2000ms); // the first try: held on the line
        return b;
    }

    QStringList reported;
    QMetaObject::Connection reports;
};

TEST_F(ViewsAcrossAReconnect, ASaveOfValuesReadFromTheBoardThatLeftReachesNoOtherBoardAndSaysWhy) {
    connectBoard();
    NumberSettingCubit setting(*registry, softStartSetting(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !setting.state().loading; }));
    auto dialog = std::make_unique<ConfigDialogViewModel>(*registry, 1, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !dialog->loading(); }));
    AdvancedSettingsViewModel editor(*registry, nullptr);
    editor.onEditPassword(QStringLiteral("gravelon"));
    editor.onEditRelativeAddress(QStringLiteral("12"));
    settle();
    // The technician's edits, each on a value board A gave.
    setting.onTrimmer(42);
    ASSERT_TRUE(dialog->value());
    const int bit = config->advancedConfig1Params().first().bitIndex;
    dialog->setValue(bit, !dialog->value()->getBit(bit));
    ASSERT_TRUE(dialog->unsaved());
    editor.onEditUIntValue(QStringLiteral("-1"));
    ASSERT_TRUE(editor.showSaveButton()) << editor.writeHint().toStdString();

    auto b = boardBAnswersOnTheSameAddress();
    // Each Save pressed during the held connect is refused, and says why.
    const QString notYet = QStringLiteral("The board is being connected and has not been identified yet. Nothing was written.");
    setting.save();
    settle();
    EXPECT_EQ(reported, QStringList{notYet}) << "setting view";
    EXPECT_EQ(setting.state().saveButtonState, SaveButtonState::ERROR);
    reported.clear();
    dialog->onSave();
    settle();
    EXPECT_EQ(reported, QStringList{notYet}) << "configuration word dialog";
    reported.clear();
    editor.onSave();
    settle();
    EXPECT_EQ(reported, QStringList{notYet}) << "register editor";

    reported.clear();
    b->releaseConnects(); // B answers with its own serial number: the session ends
    ASSERT_TRUE(waitUntil([&] { return !manager->isReconnecting(); }));
    EXPECT_EQ(manager->lastLoss().why, SessionLoss::otherBoard);
    clock->advance(5s); // the outcome shown ends: Save is offered again
    settle();
    setting.save();
    settle();
    EXPECT_EQ(reported, QStringList{QStringLiteral("No board is connected. Nothing was written.")});
    // The dialog and the editor read the board again after their saves: with
    // nothing read they offer no Save.
    EXPECT_FALSE(dialog->value());

    EXPECT_TRUE(b->writes.isEmpty()) << "board B received no write";
    EXPECT_TRUE(source->writes.isEmpty());
}

// A board connected by hand after A: the views still open on A's values name A.
TEST_F(ViewsAcrossAReconnect, ASaveMeantForAnotherBoardNamesBothBoards) {
    connectBoard();
    NumberSettingCubit setting(*registry, softStartSetting(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !setting.state().loading; }));
    setting.onTrimmer(42);
    auto b = std::make_shared<FakeDataSource>();
    answerRecorder(*b, *config);
    b->values[config->serialNumberRegisterAddress()] = boardB;
    source = b;
    ASSERT_TRUE(awaitFor(manager->connect(DataSourceType::wifi))->isSuccess());
    setting.save();
    settle();
    EXPECT_EQ(reported, QStringList{QStringLiteral("This setting was read from board 987654; the board now connected is 123456. Nothing was written.")});
    EXPECT_TRUE(b->writes.isEmpty());
}

} // namespace
