// Each setting's save through the real Wi-Fi link to the pymodbus board peer:
// afterwards configuration word 1, read back from the board, equals the word
// before with exactly the setting's bits changed, and every value register
// holds the intended single-precision value.
#include "pages/settings/autotuning_setting_cubit.h"
#include "pages/settings/switch_setting_cubit.h"
#include "pages/settings/stability_settings_cubit.h"
#include "pages/settings/number_setting_cubit.h"
#include "pages/settings/vf_slope/vf_slope_setting_view_model.h"

#include "boards/board_configuration.h"
#include "repository/voltage_manager.h"

#include "support/wifi_peer_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Test configuration: word 1 at 14, KP/TI/TD 18/20/22, AMP 24, DROOP 26,
// threshold 28, soft start 32, V/F slope 34, voltage set point 36, size 64/66.
constexpr int config1At = 14;
// Two of these bits lie in the low 16 bits of word 1 and two in the high 16, so a save that
// rebuilt either half instead of changing its own bits would fail the exact comparisons below. A
// bit added here must not be one that a test expects to change.
constexpr quint32 bystanders = bit(0) | bit(5) | bit(17) | bit(30); // bits no setting owns

// Shared path of the tests: startBoard seeds the registers, a save helper drives one holder from
// load to DONE, then the test reads the raw registers back from the board. startBoard has to come
// first, because the holders load the seeded values.
class SettingsOverTheLink : public WifiPeerFixture {
protected:
    // The board before the save: word 1 = word, the registers as given.
    void startBoard(quint32 word, const QMap<int, double> &floats = {}) {
        RegisterTable table = blankBoard();
        putLongWord(table, config1At, word);
        // Keys are relative addresses, and each value is stored in its single-precision form.
        // These go in after word 1, so a key equal to config1At would overwrite the word.
        for (auto it = floats.cbegin(); it != floats.cend(); ++it) putLongWord(table, it.key(), floatWord(it.value()));
        addVfSlopeRegisters();
        // The qualifier is needed because this class's startBoard hides the base one. The register
        // map is written before this call, so the two extra entries are already in place when the
        // board starts.
        WifiPeerFixture::startBoard(table);
    }
    // The register map of the tests lacks the V/F slope entries; the board here has them.
    void addVfSlopeRegisters() {
        QFile base(fixturePath(QStringLiteral("base/config/board_registers_config.json")));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        // The base list is extended, not replaced, so the entries the other settings need stay
        // available.
        QJsonArray list = QJsonDocument::fromJson(base.readAll()).array();
        for (const auto &[name, address] : {std::pair{"UFLO", 28}, std::pair{"VFSLOPE", 34}})
            list.append(QJsonObject{{"name", name}, {"description", name}, {"relative_address", address},
                                    {"access_type", "readWrite"}, {"data_type", "Float"}, {"unit", ""}});
        folder.write(QStringLiteral("config/board_registers_config.json"), QJsonDocument(list).toJson());
    }
    // Holder h of a state-record view: loaded, then edit(h), then save(h), then DONE.
    template <typename Holder, typename Edit, typename Save>
    void saveWith(Edit edit, Save save) {
        Holder holder(*registry, nullptr);
        saveHeld(holder, edit, save);
    }
    // Separate from saveWith because this holder also takes a descriptor that selects which
    // setting it edits; the steps after construction are the same.
    template <typename Edit, typename Save>
    void saveNumber(const NumberSetting &setting, Edit edit, Save save) {
        NumberSettingCubit holder(*registry, setting, nullptr);
        saveHeld(holder, edit, save);
    }
    template <typename Edit, typename Save>
    void saveSwitch(const SwitchSetting &setting, Edit edit, Save save) {
        SwitchSettingCubit holder(*registry, setting, nullptr);
        saveHeld(holder, edit, save);
    }
    // The asserts return from this helper only, not from the calling test, so after a failed load
    // or save the test's register checks still run and may report follow-on failures.
    template <typename Holder, typename Edit, typename Save>
    void saveHeld(Holder &holder, Edit edit, Save save) {
        ASSERT_TRUE(waitUntil([&] { return !holder.state().loading; }));
        ASSERT_TRUE(holder.state().loadError.isEmpty()) << holder.state().loadError.toStdString();
        edit(holder);
        save(holder);
        // The register checks in the tests rely on this wait: reading the board before the save
        // has finished would race with its writes.
        ASSERT_TRUE(waitUntil([&] { return holder.state().saveButtonState == SaveButtonState::DONE; }));
    }
    void TearDown() override {
        clock->advance(10s); // the shown outcomes end
        settle();
    }
};

// Bit 1 starts set and must be cleared by switching the trimmer off, leaving exactly the
// bystanders. The set point is read back through VoltageManager, with a tolerance, rather than as
// a raw register.
TEST_F(SettingsOverTheLink, VoltageWritesTheSetPointAndOnlyBit1) {
    startBoard(bystanders | bit(1));
    saveNumber(voltageSetting(), 
        [](NumberSettingCubit &c) {
            c.setTrimmerEnabled(false);
            c.onTrimmer(231.25);
        },
        [](NumberSettingCubit &c) { c.saveWithWarnings(); });
    EXPECT_EQ(boardWord(config1At), bystanders);
    const auto volts = awaitFor(registry->get<VoltageManager>().getVoltageValue());
    ASSERT_TRUE(volts && volts->isSuccess());
    EXPECT_NEAR(volts->value(), 231.25, 0.01);
}

// The entered 12.5 must arrive as 12.5 / 100 = 0.125. Connecting the trimmer clears bits 2 and 11
// and sets 26; disconnecting does the reverse, so the two cases cover both directions.
TEST_F(SettingsOverTheLink, DroopWritesAHundredthAndMovesBits2And11And26Together) {
    struct Case {
        const char *name;
        quint32 before;
        bool connect;
        quint32 after;
    };
    for (const Case c : {Case{"hardware trimmer connected", bystanders | bit(2) | bit(11), true, bystanders | bit(26)},
                         Case{"software droop", bystanders | bit(26), false, bystanders | bit(2) | bit(11)}}) {
        SCOPED_TRACE(c.name);
        // Each case starts the board afresh with its own word, and 0.05 differs from the expected
        // 0.125, so an unwritten register cannot pass.
        startBoard(c.before, {{26, 0.05}});
        saveNumber(droopSetting(), 
            [&](NumberSettingCubit &h) {
                h.setTrimmerEnabled(c.connect);
                h.onTrimmer(12.5);
            },
            [](NumberSettingCubit &h) { h.save(); }); // as after "Yes"
        EXPECT_EQ(boardWord(config1At), c.after);
        EXPECT_EQ(boardWord(26), floatWord(0.125));
    }
}

// Unlike droop, the value is stored unscaled: 77.5 replaces the seeded 100.
TEST_F(SettingsOverTheLink, OverExcitationWritesTheValueAndOnlyBit4) {
    startBoard(bystanders | bit(4), {{24, 100}});
    saveNumber(overExcitationSetting(), 
        [](NumberSettingCubit &h) {
            h.setTrimmerEnabled(false);
            h.onTrimmer(77.5);
        },
        [](NumberSettingCubit &h) { h.saveWithWarnings(); });
    EXPECT_EQ(boardWord(config1At), bystanders);
    EXPECT_EQ(boardWord(24), floatWord(77.5));
}

TEST_F(SettingsOverTheLink, SoftStartWritesTheValueUnchangedAndLeavesTheWord) {
    startBoard(bystanders, {{32, 10}});
    saveNumber(softStartSetting(), [](NumberSettingCubit &h) { h.onTrimmer(42.5); }, [](NumberSettingCubit &h) { h.save(); });
    EXPECT_EQ(boardWord(config1At), bystanders);
    EXPECT_EQ(boardWord(32), floatWord(42.5));
}

// The board starts on the values of step 1, so choosing step 2 has to change all three registers.
TEST_F(SettingsOverTheLink, StabilityWritesThePresetsKpTiTdAndOnlyBit3) {
    // Test presets: step 1 (2.0, 0.6, 0.02), step 2 (3.5, 0.56, 0.03).
    startBoard(bystanders | bit(3), {{18, 2.0}, {20, 0.6}, {22, 0.02}});
    saveWith<StabilitySettingsCubit>(
        [](StabilitySettingsCubit &h) {
            h.setTrimmerStabEnabled(false);
            h.onTrimmer(2);
        },
        [](StabilitySettingsCubit &h) { h.saveWithWarnings(); });
    EXPECT_EQ(boardWord(config1At), bystanders);
    EXPECT_EQ(boardWord(18), floatWord(3.5));
    EXPECT_EQ(boardWord(20), floatWord(0.56));
    EXPECT_EQ(boardWord(22), floatWord(0.03));
}

// Switching on with choice 1 must clear bits 7 and 8 and set bit 22; one comparison of the whole
// word covers all three and the bystanders.
TEST_F(SettingsOverTheLink, FrequencyWritesBits7And8And22) {
    startBoard(bystanders | bit(7) | bit(8));
    saveSwitch(
        frequencySetting(),
        [](SwitchSettingCubit &h) {
            h.setOn(true);
            h.choose(1);
        },
        [](SwitchSettingCubit &h) { h.save(); });
    EXPECT_EQ(boardWord(config1At), bystanders | bit(22));
}

TEST_F(SettingsOverTheLink, AutotuningWritesBits12And28ThenTheSize) {
    startBoard(bystanders | bit(12), {{64, 5.0}});
    saveWith<AutotuningSettingCubit>(
        [](AutotuningSettingCubit &h) {
            h.setHwEnabled(false);
            h.setSwEnabled(true);
            // Selection 2 must end up as 3.0 in register 66, not in the seeded register 64.
            h.selectSize(2);
        },
        [](AutotuningSettingCubit &h) { h.saveWithWarnings(); });
    EXPECT_EQ(boardWord(config1At), bystanders | bit(28));
    EXPECT_EQ(boardWord(66), floatWord(3.0));
}

// The single setOn(true) must change two bits: 10 is cleared and 25 is set.
TEST_F(SettingsOverTheLink, LamsDisconnectsTheHardwareSwitchAndWritesBit25) {
    startBoard(bystanders | bit(10));
    saveSwitch(lamsSetting(), [](SwitchSettingCubit &h) { h.setOn(true); }, [](SwitchSettingCubit &h) { h.save(); });
    EXPECT_EQ(boardWord(config1At), bystanders | bit(25));
}

TEST_F(SettingsOverTheLink, VfSlopeWritesTheThresholdAsAFractionAndTheSlope) {
    // The threshold register holds the distance below 100 as a fraction: 0.1 loads as 100 - 0.1 *
    // 100 = 90.0.
    startBoard(bystanders, {{28, 0.1}, {34, 0.5}});
    VFSlopeSettingViewModel vm(*registry, nullptr);
    // Ending the wait on an error as well lets a failed load show its message in the next assert
    // instead of only timing out.
    ASSERT_TRUE(waitUntil([&] { return vm.loaded() || !vm.loadError().isEmpty(); }));
    ASSERT_TRUE(vm.loadError().isEmpty()) << vm.loadError().toStdString();
    for (int i = 0; i < 5; ++i) vm.onUfloDecrement(); // 90.0 → 89.5
    vm.onSlopeIncrement();                            // 0.5 → 0.6
    vm.onSave();
    ASSERT_TRUE(waitUntil([&] { return vm.saveButtonState() == SaveButtonState::DONE; }));
    EXPECT_EQ(boardWord(config1At), bystanders);
    // Five steps of 0.1 down give 89.5, stored as 10.5 / 100 = 0.105. The tolerance absorbs
    // single-precision rounding, since neither 0.105 nor 0.6 is exact in binary.
    EXPECT_NEAR(LongWord::fromUInt(boardWord(28)).toDouble(), (100 - 89.5) / 100, 1e-6);
    EXPECT_NEAR(LongWord::fromUInt(boardWord(34)).toDouble(), 0.6, 1e-6);
}

} // namespace
