// Each setting's save through the real Wi-Fi link to the pymodbus board peer:
// afterwards configuration word 1, as the peer holds it, equals the word
// before with exactly the setting's bits changed, and every value register
// holds the intended single-precision value. The values are written out as
// their bits (low 16 at the address, high 16 at address + 1), so neither the
// program's encoder nor its reads stand between the board and the check.
#include "pages/settings/autotuning_setting_cubit.h"
#include "pages/settings/switch_setting_cubit.h"
#include "pages/settings/stability_settings_cubit.h"
#include "pages/settings/number_setting_cubit.h"
#include "pages/settings/vf_slope/vf_slope_setting_view_model.h"

#include "boards/board_configuration.h"

#include "support/wifi_peer_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <bit>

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

// The test's own reading of a single-precision pattern.
float asFloat(quint32 bits) { return std::bit_cast<float>(bits); }

class SettingsOverTheLink : public WifiPeerFixture {
protected:
    // The board before the save: word 1 = word, the long words as given.
    void startBoard(quint32 word, const QMap<int, quint32> &longWords = {}) {
        RegisterTable table = blankBoard();
        putLongWord(table, config1At, word);
        for (auto it = longWords.cbegin(); it != longWords.cend(); ++it) putLongWord(table, it.key(), it.value());
        addVfSlopeRegisters();
        WifiPeerFixture::startBoard(table);
    }
    // The register map of the tests lacks the V/F slope entries; the board here has them.
    void addVfSlopeRegisters() {
        QFile base(fixturePath(QStringLiteral("base/config/board_registers_config.json")));
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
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
    template <typename Holder, typename Edit, typename Save>
    void saveHeld(Holder &holder, Edit edit, Save save) {
        ASSERT_TRUE(waitUntil([&] { return !holder.state().loading; }));
        ASSERT_TRUE(holder.state().loadError.isEmpty()) << holder.state().loadError.toStdString();
        edit(holder);
        save(holder);
        ASSERT_TRUE(waitUntil([&] { return holder.state().saveButtonState == SaveButtonState::DONE; }));
    }
    void TearDown() override {
        clock->advance(10s); // the shown outcomes end
        settle();
    }
    // The long word the peer holds at address, read past the program.
    quint32 held(int address) {
        const auto word = peerWord(*peer, address);
        EXPECT_TRUE(word) << "the peer did not answer for " << address;
        return word.value_or(0xDEADBEEF);
    }
};

TEST_F(SettingsOverTheLink, VoltageWritesTheSetPointAndOnlyBit1) {
    startBoard(bystanders | bit(1));
    saveNumber(voltageSetting(), 
        [](NumberSettingCubit &c) {
            c.setTrimmerEnabled(false);
            c.onTrimmer(231.25);
        },
        [](NumberSettingCubit &c) { c.saveWithWarnings(); });
    EXPECT_EQ(held(config1At), bystanders);
    // Word 2 is 0: the low scale (2.5 per volt) on a half winding (halved).
    EXPECT_EQ(held(36), 0x43908800u); // 231.25 * 2.5 / 2 = 289.0625
}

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
        startBoard(c.before, {{26, 0x3D4CCCCDu}}); // 0.05
        saveNumber(droopSetting(), 
            [&](NumberSettingCubit &h) {
                h.setTrimmerEnabled(c.connect);
                h.onTrimmer(12.5);
            },
            [](NumberSettingCubit &h) { h.save(); }); // as after "Yes"
        EXPECT_EQ(held(config1At), c.after);
        EXPECT_EQ(held(26), 0x3E000000u); // 0.125
    }
}

TEST_F(SettingsOverTheLink, OverExcitationWritesTheValueAndOnlyBit4) {
    startBoard(bystanders | bit(4), {{24, 0x42C80000u}}); // 100
    saveNumber(overExcitationSetting(), 
        [](NumberSettingCubit &h) {
            h.setTrimmerEnabled(false);
            h.onTrimmer(77.5);
        },
        [](NumberSettingCubit &h) { h.saveWithWarnings(); });
    EXPECT_EQ(held(config1At), bystanders);
    EXPECT_EQ(held(24), 0x429B0000u); // 77.5
}

TEST_F(SettingsOverTheLink, SoftStartWritesTheValueUnchangedAndLeavesTheWord) {
    startBoard(bystanders, {{32, 0x41200000u}}); // 10
    saveNumber(softStartSetting(), [](NumberSettingCubit &h) { h.onTrimmer(42.5); }, [](NumberSettingCubit &h) { h.save(); });
    EXPECT_EQ(held(config1At), bystanders);
    EXPECT_EQ(held(32), 0x422A0000u); // 42.5
}

TEST_F(SettingsOverTheLink, StabilityWritesThePresetsKpTiTdAndOnlyBit3) {
    // Test presets: step 1 (2.0, 0.6, 0.02), step 2 (3.5, 0.56, 0.03).
    startBoard(bystanders | bit(3), {{18, 0x40000000u}, {20, 0x3F19999Au}, {22, 0x3CA3D70Au}}); // 2.0, 0.6, 0.02
    saveWith<StabilitySettingsCubit>(
        [](StabilitySettingsCubit &h) {
            h.setTrimmerStabEnabled(false);
            h.onTrimmer(2);
        },
        [](StabilitySettingsCubit &h) { h.saveWithWarnings(); });
    EXPECT_EQ(held(config1At), bystanders);
    EXPECT_EQ(held(18), 0x40600000u); // 3.5
    EXPECT_EQ(held(20), 0x3F0F5C29u); // 0.56
    EXPECT_EQ(held(22), 0x3CF5C28Fu); // 0.03
}

TEST_F(SettingsOverTheLink, FrequencyWritesBits7And8And22) {
    startBoard(bystanders | bit(7) | bit(8));
    saveSwitch(
        frequencySetting(),
        [](SwitchSettingCubit &h) {
            h.setOn(true);
            h.choose(1);
        },
        [](SwitchSettingCubit &h) { h.save(); });
    EXPECT_EQ(held(config1At), bystanders | bit(22));
}

TEST_F(SettingsOverTheLink, AutotuningWritesBits12And28ThenTheSize) {
    startBoard(bystanders | bit(12), {{64, 0x40A00000u}}); // 5.0
    saveWith<AutotuningSettingCubit>(
        [](AutotuningSettingCubit &h) {
            h.setHwEnabled(false);
            h.setSwEnabled(true);
            h.selectSize(2);
        },
        [](AutotuningSettingCubit &h) { h.saveWithWarnings(); });
    EXPECT_EQ(held(config1At), bystanders | bit(28));
    EXPECT_EQ(held(66), 0x40400000u); // 3.0
}

TEST_F(SettingsOverTheLink, LamsDisconnectsTheHardwareSwitchAndWritesBit25) {
    startBoard(bystanders | bit(10));
    saveSwitch(lamsSetting(), [](SwitchSettingCubit &h) { h.setOn(true); }, [](SwitchSettingCubit &h) { h.save(); });
    EXPECT_EQ(held(config1At), bystanders | bit(25));
}

TEST_F(SettingsOverTheLink, VfSlopeWritesTheThresholdAsAFractionAndTheSlope) {
    startBoard(bystanders, {{28, 0x3DCCCCCDu}, {34, 0x3F000000u}}); // 0.1, 0.5
    VFSlopeSettingViewModel vm(*registry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return vm.loaded() || !vm.loadError().isEmpty(); }));
    ASSERT_TRUE(vm.loadError().isEmpty()) << vm.loadError().toStdString();
    for (int i = 0; i < 5; ++i) vm.onUfloDecrement(); // 90.0 → 89.5
    vm.onSlopeIncrement();                            // 0.5 → 0.6
    vm.onSave();
    ASSERT_TRUE(waitUntil([&] { return vm.saveButtonState() == SaveButtonState::DONE; }));
    EXPECT_EQ(held(config1At), bystanders);
    EXPECT_NEAR(asFloat(held(28)), (100 - 89.5) / 100, 1e-6);
    EXPECT_NEAR(asFloat(held(34)), 0.6, 1e-6);
}

} // namespace
