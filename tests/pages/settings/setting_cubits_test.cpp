// The setting holders over the fake board: what each view shows from the
// board's words, the hardware questions, the save sequence in virtual time,
// and that a view whose reads failed offers nothing to save.
#include "pages/error_reports.h"
#include "pages/settings/autotuning_setting_cubit.h"
#include "pages/settings/switch_setting_cubit.h"
#include "pages/settings/number_setting_cubit.h"
#include "pages/settings/stability_settings_cubit.h"

#include "repository/number_setting_access.h"
#include "repository/voltage_manager.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// n has to stay below 32, the width of the word; the highest bit the tests use is 28.
constexpr quint32 bit(int n) { return 1u << n; }

// The tests here share one course: put words and floats into source->values, make a holder, wait
// until it has loaded, edit it, save, and wait for the button. What the save did is then read from
// source->writes for the order and from source->values for the result.
class Settings : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        config1At = config->configuration1RegisterAddress();
        // Both words start at 0, so a test sets just the bits it is about. The address can be
        // looked up only after the base SetUp, from which config comes.
        source->values[config1At] = 0;
        source->values[config->statusRegisterAddress()] = 0;
    }
    // Lets the shown outcomes of the saves end: nothing stays waiting on the clock.
    void TearDown() override {
        clock->advance(10s);
        QCoreApplication::processEvents();
    }
    // Stores the 32-bit float pattern of the value. Numbers without an exact binary form, such as
    // 0.05, come back slightly off, and the checks on those allow a tolerance.
    void setFloat(int address, double value) { source->values[address] = LongWord::fromDouble(value).toUInt(); }
    double floatAt(int address) const { return LongWord::fromUInt(source->values.value(address)).toDouble(); }
    // Addresses written since the mark, in order.
    QList<int> writtenAddresses() const {
        // The mark is the last source->writes.clear(). An address written twice appears twice, so
        // comparing with a list of one entry also proves a single write.
        QList<int> out;
        for (const auto &[address, value] : source->writes) out << address;
        return out;
    }
    template <typename Holder>
    void waitLoaded(const Holder &holder) {
        // ASSERT_TRUE leaves this helper but not the test that called it: after a timeout the
        // failure is recorded and the test goes on.
        ASSERT_TRUE(waitUntil([&] { return !holder.state().loading; }));
    }
    template <typename Holder>
    void waitButton(const Holder &holder, SaveButtonState state) {
        // A state already shown ends the wait at once. After save() a test therefore waits for
        // LOADING or the outcome first, since READY could still be the state from before the
        // press.
        ASSERT_TRUE(waitUntil([&] { return holder.state().saveButtonState == state; })) << "never reached " << int(state);
    }
    // Moves virtual time and lets what was due run.
    void pass(std::chrono::milliseconds ms) {
        clock->advance(ms);
        QCoreApplication::processEvents();
    }
    int config1At = 0;
};

// --- The trimmer pattern, on the voltage view --------------------------------

TEST_F(Settings, VoltageShowsTheBoardsSwitchAndValueAndNoSaveUntilChanged) {
    source->values[config1At] = bit(1); // the hardware trimmer is connected
    setFloat(config->trimmerVOLTRegisterAddress(), 250); // 200 V on the low scale, winding bit clear
    NumberSettingCubit cubit(*registry, voltageSetting(), nullptr);
    waitLoaded(cubit);
    // The expected value is asked of VoltageManager and not written as a number, so the view is
    // held to the same conversion the rest of the program uses.
    const double read = awaitFor(service<VoltageManager>().getVoltageValue())->value();
    EXPECT_TRUE(cubit.state().trimmerEnabled);
    EXPECT_DOUBLE_EQ(cubit.state().value, read);
    EXPECT_FALSE(cubit.state().modified);
    EXPECT_TRUE(cubit.state().loadError.isEmpty());

    // Back to the value read still counts as a change.
    cubit.onTrimmer(read + 5);
    cubit.onTrimmer(read);
    EXPECT_TRUE(cubit.state().modified);
}

TEST_F(Settings, ReconnectingTheHardwareTrimmerAsksAtEveryPressAndWritesOnlyAfterYes) {
    source->values[config1At] = 0; // software voltage
    NumberSettingCubit cubit(*registry, voltageSetting(), nullptr);
    waitLoaded(cubit);
    cubit.onTrimmer(231.5);
    cubit.setTrimmerEnabled(true);
    // From here on any entry in writes comes from a press of Save.
    source->writes.clear();

    int published = 0;
    QObject::connect(&cubit, &StateHolder::stateChanged, [&] { ++published; });
    // With the switch going back to the hardware trimmer, this call only raises the warning flag
    // and leaves the button at READY. The write waits for save(), which is the "Yes".
    cubit.saveWithWarnings();
    EXPECT_TRUE(cubit.state().showHardwareSettingWarning);
    EXPECT_EQ(cubit.state().saveButtonState, SaveButtonState::READY);
    // "No" does nothing: no write, the Save button stays.
    pass(5s);
    EXPECT_TRUE(source->writes.isEmpty());
    EXPECT_TRUE(cubit.state().modified);

    // The next press clears the flag and raises it again: the view asks again.
    published = 0;
    cubit.saveWithWarnings();
    // Two publications, one with the flag down and one with it up. If the flag simply stayed true,
    // a view that reacts to its change would not ask a second time.
    ASSERT_EQ(published, 2);
    EXPECT_TRUE(cubit.state().showHardwareSettingWarning);
    EXPECT_TRUE(source->writes.isEmpty());

    // "Yes": the set point, then configuration word 1 with bit 1 set.
    cubit.save();
    waitButton(cubit, SaveButtonState::DONE);
    // The order matters: the set point is written before the word that hands the voltage to the
    // trimmer, so a failed set point leaves the word alone.
    EXPECT_EQ(writtenAddresses(), (QList<int>{config->trimmerVOLTRegisterAddress(), config1At}));
    EXPECT_EQ(source->values[config1At], bit(1));
    EXPECT_NEAR(awaitFor(service<VoltageManager>().getVoltageValue())->value(), 231.5, 0.01);
}

TEST_F(Settings, DisconnectingTheHardwareTrimmerSavesWithoutAQuestion) {
    // Bit 5 has no part in the setting; it is set to show that the save changes bit 1 within the
    // word it read and does not write a word of its own making.
    source->values[config1At] = bit(1) | bit(5);
    NumberSettingCubit cubit(*registry, voltageSetting(), nullptr);
    waitLoaded(cubit);
    cubit.setTrimmerEnabled(false);
    cubit.saveWithWarnings();
    EXPECT_FALSE(cubit.state().showHardwareSettingWarning);
    waitButton(cubit, SaveButtonState::DONE);
    EXPECT_EQ(source->values[config1At], bit(5)) << "only bit 1 changes";
}

TEST_F(Settings, TheSaveButtonShowsTheOutcomeForTwoSecondsThenReadyOrGone) {
    struct Case {
        const char *name;
        bool failSetPoint;
        SaveButtonState outcome;
        bool modifiedAfter;
        bool wordWritten;
    };
    for (const Case c : {Case{"success", false, SaveButtonState::DONE, false, true}, Case{"failed set point", true, SaveButtonState::ERROR, true, false}}) {
        SCOPED_TRACE(c.name);
        source->values[config1At] = 0;
        source->writes.clear();
        const int setPointAt = config->trimmerVOLTRegisterAddress();
        source->failWrite = [&](int address, quint32) {
            return c.failSetPoint && address == setPointAt ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))) : std::nullopt;
        };
        NumberSettingCubit cubit(*registry, voltageSetting(), nullptr);
        waitLoaded(cubit);
        cubit.onTrimmer(200);
        // The switch is already off, since the word is 0. Setting it again still counts as
        // touching it, which is why the successful case expects the word among the writes.
        cubit.setTrimmerEnabled(false);
        QList<SaveButtonState> shown;
        QObject::connect(&cubit, &StateHolder::stateChanged, [&] {
            // Other fields change too and publish as well. Only a new button state is kept, so the
            // list reads LOADING and then the outcome.
            if (shown.isEmpty() || shown.last() != cubit.state().saveButtonState) shown << cubit.state().saveButtonState;
        });
        cubit.saveWithWarnings();
        waitButton(cubit, c.outcome);
        EXPECT_EQ(shown, (QList<SaveButtonState>{SaveButtonState::LOADING, c.outcome}));
        // 1900 ms and then 100 ms make up the 2 s: the outcome must still stand after the first
        // and give way to READY after the second.
        pass(1900ms);
        EXPECT_EQ(cubit.state().saveButtonState, c.outcome) << "still shown before 2 s";
        pass(100ms);
        waitButton(cubit, SaveButtonState::READY);
        EXPECT_EQ(cubit.state().modified, c.modifiedAfter);
        EXPECT_EQ(writtenAddresses().contains(config1At), c.wordWritten) << "a failed step ends the chain";
    }
}

// --- Reads that fail: the failure, Retry, and never a Save ---------------------

// The load error a freshly made holder ends its loading with.
template <typename Holder, typename... Description>
QString loadErrorOf(ServiceRegistry &registry, const Description &...description) {
    // The description, if there is one, goes between the registry and the parent. A number or
    // switch setting passes one; the stability and autotuning holders pass none, and the pack is
    // empty.
    Holder holder(registry, description..., nullptr);
    // A timeout comes back as a text and not as a test failure, so the caller can report it with
    // the name of its case.
    if (!waitUntil([&] { return !holder.state().loading; })) return QStringLiteral("still loading");
    return holder.state().loadError;
}
// The setting is a template argument and not a parameter. Each instance thus has the plain
// signature taking a registry, and its address fits Case::open next to those of the other holders.
template <const NumberSetting &(*Describe)()>
QString numberLoadErrorOf(ServiceRegistry &registry) {
    return loadErrorOf<NumberSettingCubit>(registry, Describe());
}
template <const SwitchSetting &(*Describe)()>
QString switchLoadErrorOf(ServiceRegistry &registry) {
    return loadErrorOf<SwitchSettingCubit>(registry, Describe());
}

// Each holder on a board that refuses one read while it loads.
TEST_F(Settings, EveryViewWhoseReadsFailShowsTheFailureAndOffersNoSave) {
    struct Case {
        const char *name;
        int failingAddress;
        QString (*open)(ServiceRegistry &);
    };
    // Voltage, stability, droop and autotuning appear twice, once with the word refused and once
    // with a value register. Either failure alone has to reach the view, even when the other read
    // succeeds.
    const QList<Case> cases{
        {"voltage, word", config1At, &numberLoadErrorOf<voltageSetting>},
        {"voltage, set point", config->trimmerVOLTRegisterAddress(), &numberLoadErrorOf<voltageSetting>},
        {"stability, word", config1At, &loadErrorOf<StabilitySettingsCubit>},
        {"stability, TD", config->tdRegisterAddress(), &loadErrorOf<StabilitySettingsCubit>},
        {"droop, word", config1At, &numberLoadErrorOf<droopSetting>},
        {"droop, value", config->trimmerDROOPRegisterAddress(), &numberLoadErrorOf<droopSetting>},
        {"over-excitation", config->trimmerAMPRegisterAddress(), &numberLoadErrorOf<overExcitationSetting>},
        {"soft start", config->startupSetpointMaxRateRegisterAddress(), &numberLoadErrorOf<softStartSetting>},
        {"frequency", config1At, &switchLoadErrorOf<frequencySetting>},
        {"LAMS", config1At, &switchLoadErrorOf<lamsSetting>},
        {"autotuning, word", config1At, &loadErrorOf<AutotuningSettingCubit>},
        {"autotuning, size", config->autotuningFinalSettingRegisterAddress(), &loadErrorOf<AutotuningSettingCubit>},
    };
    for (const Case &c : cases) {
        reload(); // a failed read counts against the link: each case on a fresh connection
        // A copy, so that failRead holds the number itself and no reference to the loop's case.
        const int failing = c.failingAddress;
        source->failRead = [failing](int address, int) {
            return address == failing ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))) : std::nullopt;
        };
        // The views show the load error instead of their controls and Save.
        const QString error = c.open(*registry);
        EXPECT_FALSE(error.isEmpty()) << c.name;
        // The text for a timeout is not empty either, so it would satisfy the check above and has
        // to be ruled out on its own.
        EXPECT_NE(error, QStringLiteral("still loading")) << c.name;
    }
}

TEST_F(Settings, RetryAfterAFailedReadLoadsTheBoardsValues) {
    const int droopAt = config->trimmerDROOPRegisterAddress();
    // The droop register holds a fraction and the view shows it times 100: 0.05 on the board is
    // 5.0 at the end of this test.
    setFloat(droopAt, 0.05);
    source->failRead = [droopAt](int address, int) {
        return address == droopAt ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))) : std::nullopt;
    };
    NumberSettingCubit cubit(*registry, droopSetting(), nullptr);
    waitLoaded(cubit);
    EXPECT_FALSE(cubit.state().loadError.isEmpty());

    source->failRead = nullptr;
    ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess()) << "the failed read dropped the link";
    // Held reads keep the retry in its loading state long enough to see that the old error goes at
    // the start of the new reads, not at their end.
    source->holdReads = true;
    cubit.retry();
    EXPECT_TRUE(cubit.state().loading);
    EXPECT_TRUE(cubit.state().loadError.isEmpty());
    source->releaseReads();
    waitLoaded(cubit);
    EXPECT_TRUE(cubit.state().loadError.isEmpty());
    EXPECT_NEAR(cubit.state().value, 5.0, 1e-5);
}

TEST_F(Settings, LamsWhoseReadFailsShowsTheFailureAndRetryReadsAgain) {
    source->failRead = [this](int address, int) {
        return address == config1At ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))) : std::nullopt;
    };
    SwitchSettingCubit cubit(*registry, lamsSetting(), nullptr);
    waitLoaded(cubit);
    // The board's own error text reaches the view unchanged.
    EXPECT_EQ(cubit.state().loadError, QStringLiteral("Timed out"));

    source->failRead = nullptr;
    ASSERT_TRUE(awaitFor(repository->connect(DataSourceType::wifi))->isSuccess());
    // Set only now, after the failed load. A switch shown on at the end can then come from the
    // second read alone.
    source->values[config1At] = bit(25);
    source->holdReads = true;
    cubit.retry();
    EXPECT_TRUE(cubit.state().loading) << "the values of before are not shown while reading";
    source->releaseReads();
    waitLoaded(cubit);
    EXPECT_TRUE(cubit.state().loadError.isEmpty());
    EXPECT_TRUE(cubit.state().on);
}

// --- What each view shows of the board -----------------------------------------

// The holder of a number setting, made from its description.
std::unique_ptr<NumberSettingCubit> openSetting(ServiceRegistry &registry, const NumberSetting &setting) {
    // A holder is a QObject and cannot be copied or moved, so it is returned through a pointer.
    // The check below is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    auto cubit = std::make_unique<NumberSettingCubit>(registry, setting, nullptr);
    EXPECT_TRUE(waitUntil([&] { return !cubit->state().loading; })) << setting.key.toStdString();
    return cubit;
}

TEST_F(Settings, NumberSettingsShowTheBoardsValueScaledAndSayWhenItLiesOutsideTheRange) {
    struct Case {
        const NumberSetting &setting;
        double board;
        double shown;
        const char *outside; // what the notice says the board holds; none inside the range
    };
    // Droop is scaled by 100, so 0.125 is shown as 12.5; the other two are shown as the board
    // holds them. A value outside the range is not pulled to its edge: 150.0 stays 150.0 with a
    // maximum of 110, and the notice names it.
    const Case cases[] = {
        {droopSetting(), 0.05, 5.0, nullptr},
        {droopSetting(), 0.125, 12.5, nullptr},
        {overExcitationSetting(), 150.0, 150.0, "150.0 V, outside 0.0 to 110.0 V"},
        {overExcitationSetting(), -3.0, -3.0, "-3.0 V, outside 0.0 to 110.0 V"},
        {overExcitationSetting(), 42.5, 42.5, nullptr},
        {softStartSetting(), 0.0, 0.0, "0.0, outside 1.0 to 100.0"},
        {softStartSetting(), 250.0, 250.0, "250.0, outside 1.0 to 100.0"},
        {softStartSetting(), 37.0, 37.0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.key.toStdString() + " " + std::to_string(c.board));
        setFloat(numberSettingAddress(*config, c.setting), c.board);
        const auto cubit = openSetting(*registry, c.setting);
        EXPECT_NEAR(cubit->state().value, c.shown, 1e-5);
        EXPECT_EQ(cubit->state().outsideRange, c.outside != nullptr);
        EXPECT_EQ(cubit->notice(), c.outside ? QStringLiteral("The board holds %1. It stays as it is unless you move the slider or type a value.")
                                                   .arg(QLatin1String(c.outside))
                                             : QString());
        // The limits stay those of the setting even when the board's value lies beyond them; the
        // range is not stretched to take in 150.0.
        EXPECT_EQ(cubit->min(), c.setting.min);
        EXPECT_EQ(cubit->max(), c.setting.max);
    }
}

TEST_F(Settings, ASaveWritesOnlyWhatTheTechnicianTouched) {
    // Values outside the range, which a save must never replace unasked.
    const int ampAt = config->trimmerAMPRegisterAddress();
    const int softAt = config->startupSetpointMaxRateRegisterAddress();
    // Both lie above their setting's maximum, 110 and 100, so a save that wrote the shown or a
    // clamped value without being asked would appear among the writes.
    setFloat(ampAt, 150.0);
    setFloat(softAt, 250.0);
    setFloat(config->trimmerDROOPRegisterAddress(), 0.05);
    for (const NumberSetting *setting : numberSettings()) {
        SCOPED_TRACE(setting->key.toStdString());
        const int valueAt = numberSettingAddress(*config, *setting);
        // The round before may have changed the word; each setting starts again from 0.
        source->values[config1At] = 0;

        // Only the switch: the word, never the value.
        auto cubit = openSetting(*registry, *setting);
        source->writes.clear();
        cubit->setTrimmerEnabled(false);
        cubit->save();
        // Only a setting with a trimmer has bits in the word. For the others the switch changes
        // nothing on the board, and the save still ends at DONE, without a write.
        if (setting->trimmer) {
            waitButton(*cubit, SaveButtonState::DONE);
            EXPECT_EQ(writtenAddresses(), QList<int>{config1At});
        } else {
            waitButton(*cubit, SaveButtonState::DONE);
            EXPECT_TRUE(source->writes.isEmpty()) << "nothing touched, nothing written";
        }
        // Lets the outcome run out before the holder is replaced by the next one, so no wait on
        // the clock is carried over.
        pass(2s);

        // Only the value: the register, never the word.
        cubit = openSetting(*registry, *setting);
        source->writes.clear();
        // The middle lies inside the range and can be worked out by hand: (0 + 110) / 2 = 55 for
        // over-excitation and (1 + 100) / 2 = 50.5 for soft start, the two values checked after
        // the loop.
        const double chosen = (cubit->min() + cubit->max()) / 2;
        cubit->onTrimmer(chosen);
        cubit->save();
        waitButton(*cubit, SaveButtonState::DONE);
        EXPECT_EQ(writtenAddresses(), QList<int>{valueAt});
        pass(2s);

        // A value outside the range is refused, not clamped.
        cubit->onTrimmer(cubit->max() + 1);
        // The value of the last save is still shown, and with nothing accepted there is nothing to
        // save. Clamping would have given the maximum here and marked the holder as modified.
        EXPECT_NEAR(cubit->state().value, chosen, 1e-9);
        EXPECT_FALSE(cubit->state().modified);
    }
    EXPECT_FLOAT_EQ(floatAt(ampAt), 55.0f);
    EXPECT_FLOAT_EQ(floatAt(softAt), 50.5f);
}

TEST_F(Settings, AFailedSaveWritesTheSameChangesAtTheNextPress) {
    const int droopAt = config->trimmerDROOPRegisterAddress();
    // With the software pattern already in the word, a new droop value needs no write to it. That
    // leaves the droop register as the one address the second press should touch.
    source->values[config1At] = bit(2) | bit(11); // droop set in software
    NumberSettingCubit cubit(*registry, droopSetting(), nullptr);
    waitLoaded(cubit);
    cubit.onTrimmer(12.5);
    source->failWrite = [droopAt](int address, quint32) {
        return address == droopAt ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))) : std::nullopt;
    };
    cubit.save();
    waitButton(cubit, SaveButtonState::ERROR);
    // Presses are ignored while an outcome is shown, so the ERROR has to run out before the second
    // save() can do anything.
    pass(2s);
    source->failWrite = nullptr;
    source->writes.clear();
    cubit.save();
    waitButton(cubit, SaveButtonState::DONE);
    // The value was not entered again: the holder kept 12.5 as a change through the failure. It
    // reaches the register as 12.5 / 100 = 0.125.
    EXPECT_EQ(writtenAddresses(), QList<int>{droopAt});
    EXPECT_FLOAT_EQ(floatAt(droopAt), 0.125f);
}

// One save at a time: presses while it writes, or while its outcome shows,
// write nothing more. A view closed while it saved still has its failure told.
TEST_F(Settings, PressesDuringASaveWriteNothingAndAFailureAfterTheViewClosedIsReported) {
    const int droopAt = config->trimmerDROOPRegisterAddress();
    source->values[config1At] = bit(2) | bit(11); // droop set in software
    auto cubit = std::make_unique<NumberSettingCubit>(*registry, droopSetting(), nullptr);
    waitLoaded(*cubit);
    cubit->onTrimmer(12.5);
    source->writes.clear();
    // Held writes keep the save at LOADING, so the second press surely falls in the middle of it.
    source->holdWrites = true;
    cubit->save();
    waitButton(*cubit, SaveButtonState::LOADING);
    cubit->save(); // a held key's repeat
    source->releaseWrites();
    waitButton(*cubit, SaveButtonState::DONE);
    cubit->save(); // under "Successfully saved"
    pass(2s);
    waitButton(*cubit, SaveButtonState::READY);
    // Three presses were made: the first writes, the second comes during LOADING and the third
    // during DONE.
    EXPECT_EQ(writtenAddresses(), QList<int>{droopAt}) << "one press, one write";

    QStringList reports;
    // The connection hangs on this object and ends with the test; ErrorReports outlives both, and
    // the lambda refers to a local list.
    QObject context;
    QObject::connect(&ErrorReports::instance(), &ErrorReports::reported, &context, [&](const QString &m) { reports << m; });
    // A new value, so that this save has something to write; after the successful one the holder
    // counts as unmodified.
    cubit->onTrimmer(13.5);
    source->failWrite = [](int, quint32) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))); };
    source->holdWrites = true;
    cubit->save();
    waitButton(*cubit, SaveButtonState::LOADING);
    // The order is the point: the holder goes while its write is held, and the refusal comes back
    // only at releaseWrites(), when no view is left to show it.
    cubit.reset(); // the dialog closed while it saved
    source->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QStringList{QStringLiteral("The setting could not be saved to the board: Timed out")});
}

TEST_F(Settings, TheDroopTrimmerIsConnectedOnlyWithBit26SetAndBits2And11Clear) {
    struct Case {
        quint32 word;
        bool connected;
    };
    // Bit 26 is needed and not enough: with bit 2 or bit 11 also set the trimmer counts as
    // disconnected, and so does a word of 0. Bit 5 plays no part and must not disturb the answer.
    for (const Case c : {Case{bit(26), true}, Case{bit(26) | bit(2), false}, Case{bit(26) | bit(11), false}, Case{0, false},
                         Case{bit(2) | bit(11), false}, Case{bit(26) | bit(5), true}}) {
        source->values[config1At] = c.word;
        NumberSettingCubit cubit(*registry, droopSetting(), nullptr);
        waitLoaded(cubit);
        EXPECT_EQ(cubit.state().trimmerEnabled, c.connected) << Qt::hex << c.word;
    }
}

// A value saved from a mixed state of the three droop bits is saved in
// software: bits 2 and 11 set, 26 cleared; a clean state's word is not written.
TEST_F(Settings, ADroopValueSavedFromAMixedTrimmerStateSetsTheSoftwarePattern) {
    const quint32 software = bit(2) | bit(11);
    struct Case {
        quint32 word;
        bool wordWritten;
        quint32 after;
    };
    // Traced for the third case: of bits 2, 7 and 26 the save keeps 2, adds 11, clears 26 and
    // leaves 7, which belongs to something else. The last two cases already hold bits 2 and 11
    // without 26, so their word is not written at all.
    for (const Case c : {Case{bit(2), true, software}, Case{bit(11) | bit(26), true, software}, Case{bit(2) | bit(26) | bit(7), true, software | bit(7)},
                         Case{0, true, software}, Case{software, false, software}, Case{software | bit(9), false, software | bit(9)}}) {
        SCOPED_TRACE(c.word);
        source->values[config1At] = c.word;
        source->writes.clear();
        NumberSettingCubit cubit(*registry, droopSetting(), nullptr);
        waitLoaded(cubit);
        // None of these words counts as connected, so the switch does not show that the bits are
        // mixed; only the save finds it out.
        ASSERT_FALSE(cubit.state().trimmerEnabled);
        // Just the value is touched. A write to the word then comes from the mixed bits and not
        // from a switch.
        cubit.onTrimmer(4);
        cubit.saveWithWarnings();
        waitButton(cubit, SaveButtonState::DONE);
        EXPECT_EQ(writtenAddresses().contains(config1At), c.wordWritten);
        EXPECT_EQ(source->values[config1At], c.after) << Qt::hex << source->values[config1At];
        EXPECT_TRUE(writtenAddresses().contains(config->trimmerDROOPRegisterAddress()));
        pass(2s);
    }
}

TEST_F(Settings, SoftStartSavesWithoutQuestionAndNeverTouchesTheWord) {
    const int softAt = config->startupSetpointMaxRateRegisterAddress();
    setFloat(softAt, 10);
    NumberSettingCubit cubit(*registry, softStartSetting(), nullptr);
    waitLoaded(cubit);
    cubit.onTrimmer(63.25);
    source->writes.clear();
    cubit.save();
    waitButton(cubit, SaveButtonState::DONE);
    EXPECT_EQ(writtenAddresses(), QList<int>{softAt});
    // 63.25 has an exact binary form, so it comes back from the float register unchanged and needs
    // no wider tolerance.
    EXPECT_DOUBLE_EQ(floatAt(softAt), 63.25);
}

// --- Frequency -------------------------------------------------------------------

TEST_F(Settings, SwitchSettingsShowTheirBits) {
    struct Case {
        const SwitchSetting &setting;
        quint32 word;
        bool on;
        int choice;
    };
    // For the frequency, bit 7 or bit 8 turns the switch off, and bit 22 decides the choice, 0 for
    // 50 Hz and 1 for 60 Hz. For LAMS, bit 25 is the software switch, but it counts only while bit
    // 10 is clear. Its choice stays 0.
    const Case cases[] = {
        {frequencySetting(), 0, true, 0},          {frequencySetting(), bit(7), false, 0}, {frequencySetting(), bit(8) | bit(22), false, 1},
        {frequencySetting(), bit(22), true, 1},    {lamsSetting(), bit(10) | bit(25), false, 0}, // the hardware switch decides
        {lamsSetting(), bit(25), true, 0},         {lamsSetting(), 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.key.toStdString() + " " + QString::number(c.word, 16).toStdString());
        source->values[config1At] = c.word;
        SwitchSettingCubit cubit(*registry, c.setting, nullptr);
        waitLoaded(cubit);
        EXPECT_EQ(cubit.state().on, c.on);
        EXPECT_EQ(cubit.state().choice, c.choice);
    }
}

TEST_F(Settings, SwitchSettingsWriteOnlyTheBitsOfWhatWasTouched) {
    struct Case {
        const char *name;
        const SwitchSetting &setting;
        quint32 before;
        std::optional<bool> on;     // none: the switch not touched
        std::optional<int> choice;  // none: no choice made
        quint32 after;
    };
    // Traced for the first case: bits 22 and 3 are set and only the switch is turned off, so 7 and
    // 8 are added while 22, the frequency chosen earlier, stays. In the third only 50 Hz is
    // chosen: 22 goes, and 7 and 8 are not touched. Turning LAMS on sets 25 and clears 10.
    const Case cases[] = {
        {"frequency: jumpers back, frequency kept", frequencySetting(), bit(22) | bit(3), false, {}, bit(7) | bit(8) | bit(22) | bit(3)},
        {"frequency: software 60 Hz", frequencySetting(), bit(7) | bit(8), true, 1, bit(22)},
        {"frequency: only 50 Hz chosen", frequencySetting(), bit(22) | bit(5), {}, 0, bit(5)},
        {"LAMS on: the hardware switch disconnected", lamsSetting(), bit(10) | bit(1), true, {}, bit(25) | bit(1)},
        {"LAMS switched twice: still a change", lamsSetting(), bit(10) | bit(25) | bit(1), false, {}, bit(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        source->values[config1At] = c.before;
        SwitchSettingCubit cubit(*registry, c.setting, nullptr);
        waitLoaded(cubit);
        // This asks whether the case has a switch value at all. An optional holding false is still
        // true here, so switching off is tested too.
        if (c.on) {
            // First the opposite and then the wanted position, so the switch has surely been moved
            // even where the board already showed it that way. In the last case this is the whole
            // edit, and it still clears bits 10 and 25.
            cubit.setOn(!*c.on);
            cubit.setOn(*c.on);
        }
        if (c.choice) cubit.choose(*c.choice);
        EXPECT_TRUE(cubit.state().modified);
        cubit.save();
        waitButton(cubit, SaveButtonState::DONE);
        EXPECT_EQ(source->values[config1At], c.after);
        // The time comes from the setting's description, since switch settings need not show their
        // outcome equally long; 100 ms before its end the outcome must still stand.
        pass(c.setting.outcomeShown - 100ms);
        EXPECT_EQ(cubit.state().saveButtonState, SaveButtonState::DONE) << "the outcome stays its setting's time";
        pass(100ms);
        waitButton(cubit, SaveButtonState::READY);
        EXPECT_FALSE(cubit.state().modified);
    }
}

TEST_F(Settings, AFailedSwitchSaveShowsTheErrorForItsTimeAndKeepsSave) {
    source->values[config1At] = 0;
    SwitchSettingCubit cubit(*registry, lamsSetting(), nullptr);
    waitLoaded(cubit);
    source->failWrite = [](int, quint32) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Timed out"))); };
    cubit.setOn(true);
    cubit.save();
    waitButton(cubit, SaveButtonState::ERROR);
    // LAMS keeps its error on the button for longer than the 2 s of the number settings, so this
    // wait is longer too.
    pass(4s);
    waitButton(cubit, SaveButtonState::READY);
    EXPECT_TRUE(cubit.state().modified) << "the switch shows a value the board does not hold";
    EXPECT_TRUE(cubit.state().on);
}

// --- Stability ---------------------------------------------------------------------

class StabilitySettings : public Settings {
protected:
    void SetUp() override {
        // Ten presets, steps 1 to 10.
        QByteArray json = "[";
        // Preset n has KP 1.5n, TI 0.6 - 0.01n and TD 0.01n; number 3 is thus 4.5, 0.57 and 0.03.
        // The comma goes before each entry but the first, which keeps the array valid.
        for (int i = 1; i <= 10; ++i) json += QStringLiteral(R"(%1{"step":%2,"kp":%3,"ti":%4,"td":%5})").arg(i > 1 ? "," : "").arg(i).arg(i * 1.5).arg(0.6 - i * 0.01).arg(i * 0.01).toUtf8();
        // Written before Settings::SetUp(), so the presets are in place when the services are set
        // up.
        folder.write(QStringLiteral("config/stability.json"), json + "]");
        Settings::SetUp();
    }
    // Uses the same formulas as the file written in SetUp(); change both together, or the board no
    // longer holds a preset the slider can find.
    void holdPreset(int step) {
        setFloat(config->kpRegisterAddress(), step * 1.5);
        setFloat(config->tiRegisterAddress(), 0.6 - step * 0.01);
        setFloat(config->tdRegisterAddress(), step * 0.01);
    }
};

TEST_F(StabilitySettings, TheSliderOpensOnThePresetTheBoardHoldsOrSaysTheValuesAreCustom) {
    holdPreset(3);
    {
        StabilitySettingsCubit cubit(*registry, nullptr);
        waitLoaded(cubit);
        EXPECT_EQ(cubit.state().stabValue, 3.0);
        // Ten stops have nine gaps between them, and the slider counts the gaps.
        EXPECT_EQ(cubit.divisions(), 9);
        EXPECT_EQ(cubit.firstStep(), 1.0);
        EXPECT_EQ(cubit.lastStep(), 10.0);
    }
    // KP alone leaves the preset, while TI and TD still fit step 3. One value that does not fit is
    // enough to call the three custom, and the slider then rests on the first step.
    setFloat(config->kpRegisterAddress(), 99);
    StabilitySettingsCubit cubit(*registry, nullptr);
    waitLoaded(cubit);
    EXPECT_EQ(cubit.state().stabValue, 1.0);
    // 0.57 and 0.03 lie slightly lower once stored as floats, and the text cuts the digits where
    // it could have rounded them; hence 0.5699 and 0.02999.
    EXPECT_EQ(cubit.state().customValues, QStringLiteral("KP 99, TI 0.5699, TD 0.02999"));
}

TEST_F(StabilitySettings, CustomValuesAreKeptUnlessTheSliderMoves) {
    setFloat(config->kpRegisterAddress(), 7.25);
    setFloat(config->tiRegisterAddress(), 0.125);
    setFloat(config->tdRegisterAddress(), 0.5);
    source->values[config1At] = bit(3); // the hardware trimmer connected
    StabilitySettingsCubit cubit(*registry, nullptr);
    waitLoaded(cubit);
    ASSERT_FALSE(cubit.state().customValues.isEmpty());
    source->writes.clear();
    // The technician only disconnects the trimmer.
    cubit.setTrimmerStabEnabled(false);
    cubit.saveWithWarnings();
    waitButton(cubit, SaveButtonState::DONE);
    // The slider shows a step although the board holds no preset. Since nobody moved it, that step
    // must not be written over the three custom values.
    EXPECT_EQ(writtenAddresses(), QList<int>{config1At});
    EXPECT_FLOAT_EQ(floatAt(config->kpRegisterAddress()), 7.25f);
    pass(2s);

    // Moving the slider gives the custom values up: the notice goes at once, and the next save
    // writes the three registers of step 2, with KP 2 * 1.5 = 3.
    cubit.onTrimmer(2);
    EXPECT_TRUE(cubit.state().customValues.isEmpty());
    source->writes.clear();
    cubit.saveWithWarnings();
    waitButton(cubit, SaveButtonState::DONE);
    EXPECT_EQ(writtenAddresses(), (QList<int>{config->kpRegisterAddress(), config->tiRegisterAddress(), config->tdRegisterAddress()}));
    EXPECT_FLOAT_EQ(floatAt(config->kpRegisterAddress()), 3.0f);
}

TEST_F(StabilitySettings, MatchingAllowsLessThanATenThousandth) {
    // Each entry is step, KP, TI and TD. A KP of 3.50009 is 0.00009 from the second preset and
    // matches; 3.5001 is a full 0.0001 away and does not. A TD of 0.0298 is off by 0.0002, which
    // spoils the match although the other two are exact.
    const QList<StabilityConfig> presets{{1, 2.0, 0.6, 0.02}, {2, 3.5, 0.56, 0.03}};
    EXPECT_EQ(StabilitySettingsCubit::matchingStep(presets, 3.50009, 0.56, 0.03), 2.0);
    EXPECT_EQ(StabilitySettingsCubit::matchingStep(presets, 3.5001, 0.56, 0.03), std::nullopt);
    EXPECT_EQ(StabilitySettingsCubit::matchingStep(presets, 3.5, 0.56, 0.0298), std::nullopt);
}

TEST_F(StabilitySettings, EverySliderStopSavesThePresetOfThatStep) {
    holdPreset(1);
    source->values[config1At] = bit(3) | bit(9);
    StabilitySettingsCubit cubit(*registry, nullptr);
    waitLoaded(cubit);
    ASSERT_TRUE(cubit.state().trimmerStabEnabled);
    // 4.4 becomes step 4, 6.6 becomes 7 and 9.999 becomes 10. The final 10.0 picks the step
    // already saved, and must still go through a save like the others.
    for (double stop : {2.0, 4.4, 6.6, 9.999, 10.0}) {
        // A slider between stops still delivers an exact step.
        cubit.onTrimmer(stop);
        const double step = std::round(stop);
        EXPECT_EQ(cubit.state().stabValue, step);
        cubit.save();
        waitButton(cubit, SaveButtonState::DONE);
        EXPECT_FLOAT_EQ(floatAt(config->kpRegisterAddress()), step * 1.5);
        EXPECT_FLOAT_EQ(floatAt(config->tiRegisterAddress()), 0.6 - step * 0.01);
        EXPECT_FLOAT_EQ(floatAt(config->tdRegisterAddress()), step * 0.01);
        EXPECT_EQ(source->values[config1At], bit(3) | bit(9)) << "the preset is written with the hardware trimmer connected too";
        pass(2s);
        // The next round saves again at once, and a press made while DONE is still shown would
        // write nothing.
        waitButton(cubit, SaveButtonState::READY);
    }
}

TEST_F(StabilitySettings, AutotuningInChargeHidesTheSettings) {
    struct Case {
        const char *name;
        quint32 word;   // bit 12 hardware jumper, bit 28 software
        quint32 status; // bit 23 active
        bool inCharge;
    };
    // The software bit 28 is enough by itself. The jumper on bit 12 counts only while status bit
    // 23 says that autotuning is active, and an active status with neither bit set counts for
    // nothing.
    for (const Case c : {Case{"software, not active", bit(28), 0, true}, Case{"hardware, active", bit(12), bit(23), true},
                         Case{"hardware, not active", bit(12), 0, false}, Case{"none, active", 0, bit(23), false}}) {
        source->values[config1At] = c.word;
        source->values[config->statusRegisterAddress()] = c.status;
        StabilitySettingsCubit cubit(*registry, nullptr);
        waitLoaded(cubit);
        EXPECT_EQ(cubit.state().autotuningEnabled, c.inCharge) << c.name;
    }
}

// Whether autotuning is in charge, unread, is no "no": the view shows the
// failure and offers neither presets nor Save.
TEST_F(StabilitySettings, AnUnreadableAutotuningStateIsAFailureNotANo) {
    struct Case {
        const char *name;
        quint32 word;
        int failing;
    };
    // With the jumper on, the answer depends on the status word, so a refused status read leaves
    // the question open. In the second case the word that holds both bits is itself unread.
    for (const Case c : {Case{"jumper on, status unread", bit(12), config->statusRegisterAddress()}, Case{"word 1 unread", 0, config1At}}) {
        SCOPED_TRACE(c.name);
        source->values[config1At] = c.word;
        source->failRead = [failing = c.failing](int address, int) {
            return address == failing ? std::optional<OrvatoError>(OrvatoError(QStringLiteral("Response timed out"))) : std::nullopt;
        };
        StabilitySettingsCubit cubit(*registry, nullptr);
        waitLoaded(cubit);
        EXPECT_TRUE(cubit.state().loadError.contains(QStringLiteral("Response timed out"))) << cubit.state().loadError.toStdString();
        EXPECT_FALSE(cubit.state().autotuningEnabled);
        source->failRead = nullptr;
    }
}

// --- Autotuning --------------------------------------------------------------------

class AutotuningSettings : public Settings {
protected:
    // Puts the word and the size on the board, opens a new holder in place of the last and forgets
    // earlier writes. The state returned is a copy from that moment: edits made later are seen
    // through cubit->state() only.
    AutotuningSettingState opened(quint32 word, double size) {
        source->values[config1At] = word;
        setFloat(config->autotuningFinalSettingRegisterAddress(), size);
        cubit = std::make_unique<AutotuningSettingCubit>(*registry, nullptr);
        waitUntil([&] { return !cubit->state().loading; });
        source->writes.clear();
        return cubit->state();
    }
    std::unique_ptr<AutotuningSettingCubit> cubit;
};

TEST_F(AutotuningSettings, ShowsTheBoardsBitsAndSize) {
    auto s = opened(bit(28), 5.0);
    EXPECT_FALSE(s.hwEnabled);
    EXPECT_TRUE(s.swEnabled);
    EXPECT_EQ(s.autotuningValue, AlternatorSize::medium);
    EXPECT_FALSE(s.showCustomSettingsWarning);

    // 7.5 belongs to none of the sizes, unlike the 5.0 of medium, so no size is marked and the
    // view warns of a custom value.
    s = opened(bit(12), 7.5);
    EXPECT_TRUE(s.hwEnabled);
    EXPECT_EQ(s.autotuningValue, std::nullopt);
    EXPECT_TRUE(s.showCustomSettingsWarning);
    cubit->selectSize(2);
    EXPECT_TRUE(cubit->state().showCustomSettingsWarning) << "stays until opened again";
}

TEST_F(AutotuningSettings, ReconnectingTheJumperAsksFirstThenSwitchingSoftwareOff) {
    opened(bit(28), 5.0);
    cubit->setSwEnabled(false);
    // Both questions would fit here, as software is turned off and the jumper put back. Only the
    // one about the hardware is raised.
    cubit->setHwEnabled(true);
    cubit->saveWithWarnings();
    EXPECT_TRUE(cubit->state().showHardwareSettingWarning);
    EXPECT_FALSE(cubit->state().showSoftwareSettingWarning);

    opened(bit(28), 5.0);
    cubit->setSwEnabled(false);
    cubit->saveWithWarnings();
    EXPECT_FALSE(cubit->state().showHardwareSettingWarning);
    EXPECT_TRUE(cubit->state().showSoftwareSettingWarning);
    EXPECT_TRUE(source->writes.isEmpty());
    // "Yes": bit 28 cleared, no size written.
    cubit->save();
    waitButton(*cubit, SaveButtonState::DONE);
    // Medium is shown but was not picked in this view, so it is not written along with the cleared
    // bit.
    EXPECT_EQ(writtenAddresses(), QList<int>{config1At});
    EXPECT_EQ(source->values[config1At], 0u);
}

TEST_F(AutotuningSettings, SoftwareOnWritesTheBitsThenTheChosenSizeOrLeavesACustomOne) {
    struct Case {
        const char *name;
        int size; // -1: none chosen
        QList<int> written;
    };
    // Not the register opened() fills: the size is read from one address and requested at another,
    // so a save does not change the size shown on reading.
    const int sizeAt = config->autotuningWriteRegisterAddress();
    // With a size chosen the word goes first and the size after it. With none, the 7.5 that fits
    // no size stays as it is and only the word is written.
    for (const Case &c : {Case{"large", 2, {config1At, sizeAt}}, Case{"custom value kept", -1, {config1At}}}) {
        SCOPED_TRACE(c.name);
        opened(bit(4), 7.5);
        cubit->setSwEnabled(true);
        if (c.size >= 0) cubit->selectSize(c.size);
        cubit->saveWithWarnings();
        waitButton(*cubit, SaveButtonState::DONE);
        EXPECT_EQ(writtenAddresses(), c.written);
        EXPECT_EQ(source->values[config1At], bit(4) | bit(28));
        if (c.size >= 0) {
            EXPECT_DOUBLE_EQ(floatAt(sizeAt), 3.0);
        }
    }
}

// The size shown is the one autotuning chose (126); the size requested (128)
// may hold a request waiting for the board's restart. Only a size the
// technician picked is written there, and only the bits of a switch touched.
TEST_F(AutotuningSettings, SaveWritesOnlyTheSwitchesTouchedAndASizePicked) {
    const int sizeAt = config->autotuningWriteRegisterAddress();
    const quint32 software = bit(4) | bit(28);
    struct Case {
        const char *name;
        quint32 word;
        std::function<void(AutotuningSettingCubit &)> edit;
        QList<int> written;
    };
    // A switch moved away and back still counts as touched, so the word is written again with the
    // same bits. A picked size reaches the board only while software is in charge: with the jumper
    // on, or with software turned off in the same edit, it is left out.
    const Case cases[] = {
        {"a switch toggled twice", software, [](AutotuningSettingCubit &c) { c.setHwEnabled(true); c.setHwEnabled(false); }, {config1At}},
        {"software toggled off and on", software, [](AutotuningSettingCubit &c) { c.setSwEnabled(false); c.setSwEnabled(true); }, {config1At}},
        {"a size picked", software, [](AutotuningSettingCubit &c) { c.selectSize(0); }, {sizeAt}},
        {"a size picked while the jumper is in charge", bit(12), [](AutotuningSettingCubit &c) { c.selectSize(0); }, {}},
        {"a size picked, then software turned off", software, [](AutotuningSettingCubit &c) { c.selectSize(0); c.setSwEnabled(false); }, {config1At}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setFloat(sizeAt, 3.0); // Large requested, waiting for the restart
        // opened() also clears the writes; the pending 3.0 above was put straight into the values
        // and does not count as one.
        opened(c.word, 5.0);
        c.edit(*cubit);
        // True in each case, even where the save then finds nothing to write: modified tells what
        // the technician did, not what the board will get.
        EXPECT_TRUE(cubit->state().modified);
        cubit->save();
        waitButton(*cubit, SaveButtonState::DONE);
        EXPECT_EQ(writtenAddresses(), c.written);
        if (!c.written.contains(sizeAt)) {
            EXPECT_DOUBLE_EQ(floatAt(sizeAt), 3.0) << "the pending request is left alone";
        } else {
            EXPECT_DOUBLE_EQ(floatAt(sizeAt), 10.0);
        }
    }
}

TEST_F(AutotuningSettings, AFailedSaveKeepsWhatWasTouchedForTheNextPress) {
    const int sizeAt = config->autotuningWriteRegisterAddress();
    opened(bit(28), 5.0);
    cubit->selectSize(2);
    // Refuses every address, so the test does not depend on which register the save tries first.
    source->failWrite = [](int, quint32) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while writing"))); };
    cubit->save();
    waitButton(*cubit, SaveButtonState::ERROR);
    pass(2s);
    source->failWrite = nullptr;
    source->writes.clear();
    cubit->save();
    waitButton(*cubit, SaveButtonState::DONE);
    // The failed save did not forget the pick. The software switch was not touched, so the word
    // stays out of the second press as well.
    EXPECT_EQ(writtenAddresses(), QList<int>{sizeAt}) << "the picked size is written at the next press";
    pass(2s);
    EXPECT_FALSE(cubit->state().modified);
}

} // namespace
