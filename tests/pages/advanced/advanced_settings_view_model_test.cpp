// The register editor over the fake board: password, decoding, parsing and the write.
#include "pages/advanced/advanced_settings_view_model.h"

#include "repository/current_session_repository.h"

#include "support/engine_fixture.h"

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// One register of each data type, one with a range (12), the two configuration
// words (14, 16) and a read-only one; 10 is in range but has no entry.
const char *registers = R"([
  {"name": "SET", "description": "Set point", "relative_address": 2, "access_type": "readWrite", "data_type": "Float", "unit": "V"},
  {"name": "OFS", "description": "Offset", "relative_address": 4, "access_type": "readWrite", "data_type": "Int", "unit": "mV"},
  {"name": "CNT", "description": "Counter", "relative_address": 6, "access_type": "readWrite", "data_type": "Uint32", "unit": ""},
  {"name": "FLG", "description": "Flags", "relative_address": 8, "access_type": "readWrite", "data_type": "Binary", "unit": ""},
  {"name": "SLV", "description": "Slave address", "relative_address": 12, "access_type": "readWrite", "data_type": "Uint32", "unit": "", "min_value": "1", "max_value": "247"},
  {"name": "CF1", "description": "Configuration 1", "relative_address": 14, "access_type": "readWrite", "data_type": "Binary", "unit": ""},
  {"name": "CF2", "description": "Configuration 2", "relative_address": 16, "access_type": "readWrite", "data_type": "Binary", "unit": ""},
  {"name": "TOP", "description": "Last register", "relative_address": 20, "access_type": "readOnly", "data_type": "Uint32", "unit": "s"}
])";

// Gives the editor tests a small register map of their own and preset 32-bit words in the fake
// source, so each text expected below follows from a known bit pattern.
class RegisterEditor : public EngineFixture {
protected:
    void SetUp() override {
        // The map goes into the asset folder before the base SetUp runs, so it is in place for
        // whatever that sets up; the source's words are filled in only afterwards.
        folder.write(QStringLiteral("config/board_registers_config.json"), registers);
        EngineFixture::SetUp();
        // The exponent field is 134, so the scale is 2^7; the mantissa 1.11001110101 moved seven
        // places gives 11100111.0101 in binary, exactly 231.3125, so the shown text involves no
        // rounding.
        source->values[2] = 0x43675000u; // 231.3125
        source->values[4] = 0xFFFFFFFEu; // -2
        // Above 2147483647, the largest signed value: decoded as signed it would show as
        // -294967296, so this word tells the two integer types apart.
        source->values[6] = 4000000000u;
        source->values[8] = 5;
        // Sets bits 0 to 3 and 20 to 23. Addresses 10 and 16 get no word here, and the cases below
        // expect 10 and 16 from them: an unset register of the fake reads as its own address.
        source->values[14] = 0x00F0000Fu;
    }
    // A test may end while a save outcome is still timed on the virtual clock. Ten seconds is well
    // past the 4 s the tests allow for one, and settle() lets the resumed work finish before the
    // fixture goes.
    void TearDown() override {
        clock->advance(10s); // the save's pause
        settle();
    }
    // Returns an editor with the password already entered, owned by the caller since it has no
    // parent. Tests that are not about the password start from here.
    std::unique_ptr<AdvancedSettingsViewModel> editor() {
        auto vm = std::make_unique<AdvancedSettingsViewModel>(*registry, nullptr);
        vm->onEditPassword(QStringLiteral("gravelon"));
        return vm;
    }
};

TEST_F(RegisterEditor, ThePasswordIsExactAndAskedOncePerRun) {
    auto &session = service<CurrentSessionRepository>();
    {
        // The inner scope destroys this editor before the second one is built, so the second can
        // know about the password only from the session shared through the registry.
        AdvancedSettingsViewModel vm(*registry, nullptr);
        EXPECT_FALSE(vm.hasEnteredPassword());
        // Empty, wrong case, a trailing space and one letter short: the text is compared whole,
        // without trimming, case folding or accepting a prefix.
        for (const char *wrong : {"", "Gravelon", "gravelon ", "gravelo"}) {
            vm.onEditPassword(QString::fromLatin1(wrong));
            EXPECT_FALSE(vm.hasEnteredPassword()) << wrong;
        }
        vm.onEditPassword(QStringLiteral("gravelon"));
        EXPECT_TRUE(vm.hasEnteredPassword());
        EXPECT_TRUE(session.passwordEntered);
    }
    AdvancedSettingsViewModel reopened(*registry, nullptr);
    EXPECT_TRUE(reopened.hasEnteredPassword()) << "a page opened later in the same run";
}

TEST_F(RegisterEditor, ShowsTheRegisterAndItsValueDecodedByItsType) {
    // The value column also carries the repository's error texts, because the editor shows them in
    // the same place as a decoded value. Binary texts end in a space, as each group of four digits
    // is followed by one.
    const struct {
        const char *address;
        const char *description, *unit, *type, *value;
        bool editable;
    } cases[] = {
        {"2", "Set point", "V", "float", "231.3125", true},
        {"0x4", "Offset", "mV", "int", "-2", true},
        {"6", "Counter", "", "uint-dec", "4000000000", true},
        {"8", "Flags", "", "uint-bin", "0000 0000 0000 0000 0000 0000 0000 0101 ", true},
        {"14", "Configuration 1", "", "uint-bin", "0000 0000 1111 0000 0000 0000 0000 1111 ", false},
        {"16", "Configuration 2", "", "uint-bin", "0000 0000 0000 0000 0000 0000 0001 0000 ", false},
        {"10", "", "", "", "10", true},                                 // no entry: unsigned
        {"11", "", "", "", "The register should be even", true},        // the repository's texts
        {"82", "", "", "", "Address out of range", true},
        {"abc", "", "", "", "", true},
    };
    // One editor serves all rows, so a description, unit or type left over from the previous
    // address would fail the next row, for instance at 10, which has none.
    auto vm = editor();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        vm->onEditRelativeAddress(QString::fromLatin1(c.address));
        // The read is answered asynchronously; without settling, the value checked would still
        // belong to the state before the answer.
        settle();
        EXPECT_EQ(vm->registerDescription(), QString::fromLatin1(c.description));
        EXPECT_EQ(vm->registerUnit(), QString::fromLatin1(c.unit));
        EXPECT_EQ(vm->registerType(), QString::fromLatin1(c.type));
        EXPECT_EQ(vm->registerValue(), QString::fromLatin1(c.value));
        // False just for the two configuration words. An address that is odd, out of range or not
        // a number leaves it true, so this flag alone does not mean that a value can be saved.
        EXPECT_EQ(vm->editAvailable(), c.editable);
    }
}

TEST_F(RegisterEditor, AnAnswerForAnAddressTypedOverIsNotShown) {
    auto vm = editor();
    // Keeps the answer for address 2 pending, so that it arrives after the text for 13, the order
    // in which a stale answer could overwrite a newer one.
    source->holdReads = true;
    vm->onEditRelativeAddress(QStringLiteral("2"));  // read waits on the line
    vm->onEditRelativeAddress(QStringLiteral("13")); // odd: answered at once
    settle();
    EXPECT_EQ(vm->registerValue(), QStringLiteral("The register should be even"));
    source->releaseReads();
    settle();
    EXPECT_EQ(vm->registerValue(), QStringLiteral("The register should be even")) << "the set point's late answer must not replace it";
}

TEST_F(RegisterEditor, TypedValuesGiveTheHintOrTheError) {
    // Hints show the 32-bit pattern that would be written: 247 is 1111 0111, the float 1 is
    // 0x3F800000, and -1 is all ones. In binary input spaces are dropped, so "1 01" becomes 101,
    // which is 5.
    const struct {
        const char *address, *text;
        const char *hint;
        bool error, saveShown;
    } cases[] = {
        {"4", "-1", "1111 1111 1111 1111 1111 1111 1111 1111 ", false, true},
        {"6", "-1", "Value should be unsigned integer", true, false},
        {"12", "0", "Value should be between 1 and 247", true, false},
        {"12", "247", "0000 0000 0000 0000 0000 0000 1111 0111 ", false, true},
        {"2", "1", "0011 1111 1000 0000 0000 0000 0000 0000 ", false, true},
        {"8", "1 01", "0000 0000 0000 0000 0000 0000 0000 0101 ", false, true},
        {"2", "x", "Value should be a floating point value", true, false},
        {"4", "1.5", "Value should be signed integer", true, false},
        {"8", "12", "Value should be a binary value", true, false},
        {"8", "", "", false, false}, // cleared: no hint, no button
    };
    auto vm = editor();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " \"" + c.text + "\"");
        // No settle() is needed in this loop: the hint comes from the register map and the typed
        // text alone, without waiting for the board's answer.
        vm->onEditRelativeAddress(QString::fromLatin1(c.address));
        vm->onEditUIntValue(QString::fromLatin1(c.text));
        EXPECT_EQ(vm->writeHint(), QString::fromLatin1(c.hint));
        EXPECT_EQ(vm->writeHintIsError(), c.error);
        EXPECT_EQ(vm->showSaveButton(), c.saveShown);
    }

    // Without a register-map entry the text is not even parsed.
    vm->onEditRelativeAddress(QStringLiteral("10"));
    // Text that no type would accept gives an empty hint here instead of an error, since without
    // an entry there is no type to judge it by.
    vm->onEditUIntValue(QStringLiteral("zz"));
    EXPECT_EQ(vm->writeHint(), QString());
    EXPECT_FALSE(vm->showSaveButton());
}

TEST_F(RegisterEditor, SaveWritesThePatternReadsItBackAndHidesTheButton) {
    auto vm = editor();
    vm->onEditRelativeAddress(QStringLiteral("4"));
    vm->onEditUIntValue(QStringLiteral("-1"));
    settle();
    vm->onSave();
    settle();
    // -1 goes out as its two's complement, 2^32 - 1. The list is compared whole, so a second write
    // or another address would fail as well.
    ASSERT_EQ(source->writes, (QList<std::pair<int, quint32>>{{4, 4294967295u}}));
    EXPECT_EQ(vm->registerValue(), QStringLiteral("-1")) << "read again right after the write";
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::DONE);
    // Long enough for the DONE state to run out; the button's visibility is checked only after
    // that.
    clock->advance(4s);
    settle();
    EXPECT_FALSE(vm->showSaveButton()) << "hidden after a success until the value is edited";

    // A refused write: ERROR, then READY again; the value is still read again.
    source->failWrite = [](int, quint32) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Write refused"))); };
    // The success above hid the button, so a new value has to be typed before there is anything to
    // save.
    vm->onEditUIntValue(QStringLiteral("7"));
    // Counted before the press, so the later comparison shows that a refused write is followed by
    // a fresh read too.
    const qsizetype readsBefore = source->reads.size();
    vm->onSave();
    settle();
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::ERROR);
    EXPECT_GT(source->reads.size(), readsBefore);
    clock->advance(4s);
    settle();
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::READY);
}

// Each press below must do nothing. One settle() at the end is enough, because a write started by
// any of them would by then be in the source's list.
TEST_F(RegisterEditor, NothingIsWrittenWithoutAnAddressAValueOrToAConfigurationWord) {
    auto vm = editor();
    vm->onSave(); // nothing typed
    vm->onEditRelativeAddress(QStringLiteral("4"));
    vm->onEditUIntValue(QStringLiteral("1.5")); // does not parse
    vm->onSave();
    vm->onEditUIntValue(QStringLiteral("3"));
    vm->onEditRelativeAddress(QStringLiteral("14")); // the value stays, the word is not offered
    vm->onSave();
    vm->onEditRelativeAddress(QStringLiteral("x"));
    vm->onSave();
    settle();
    EXPECT_TRUE(source->writes.isEmpty());
}

TEST_F(RegisterEditor, AChangedAddressNeverWritesTheValueParsedForTheOldOne) {
    auto vm = editor();
    vm->onEditRelativeAddress(QStringLiteral("2"));
    // As a float, 230 is the pattern 0x43660000. Sent to an integer register it would mean
    // 1130758144, which is why the parsed value must not outlive its address.
    vm->onEditUIntValue(QStringLiteral("230")); // a float set point
    ASSERT_TRUE(vm->showSaveButton());

    struct Step {
        const char *address;
        const char *hint;
        bool saveShown;
    };
    // The typed text stays 230 throughout and is parsed anew for each address: 128 + 64 + 32 + 4 +
    // 2 gives 1110 0110, within the 1 to 247 allowed at 12. At 14 the hint is empty although 230
    // is not binary text, so a configuration word does not even show the parse error.
    const Step steps[] = {
        {"3", "", false},                                                  // odd: no register, nothing offered
        {"14", "", false},                                                 // a configuration word: not offered
        {"10", "", false},                                                 // no register-map entry
        {"12", "0000 0000 0000 0000 0000 0000 1110 0110 ", true},          // the text again, as an unsigned slave address
        {"4", "0000 0000 0000 0000 0000 0000 1110 0110 ", true},           // and as a signed one
        {"x", "", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.address);
        vm->onEditRelativeAddress(QString::fromLatin1(step.address));
        EXPECT_EQ(vm->writeHint(), QString::fromLatin1(step.hint));
        EXPECT_EQ(vm->showSaveButton(), step.saveShown);
        // Save is pressed only where it is not offered; a press on the rows for 12 or 4 would
        // write 230 and spoil the check for an empty list.
        if (!step.saveShown) {
            vm->onSave();
            settle();
            EXPECT_TRUE(source->writes.isEmpty());
        }
    }
    // Coming back from the unreadable address "x" shows that the text survives it and is parsed
    // again.
    vm->onEditRelativeAddress(QStringLiteral("12"));
    vm->onSave();
    settle();
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{12, 230u}})) << "the text as the new register reads it, never the float's pattern";
    clock->advance(4s);
    settle();

    // Typed over with text the new register refuses: no value, no Save.
    vm->onEditUIntValue(QStringLiteral("-230"));
    // The text was typed while 12 was the address; moving to 6 alone must parse it again and give
    // that register's error.
    vm->onEditRelativeAddress(QStringLiteral("6"));
    EXPECT_EQ(vm->writeHint(), QStringLiteral("Value should be unsigned integer"));
    EXPECT_FALSE(vm->showSaveButton());
}

TEST_F(RegisterEditor, AValueTypedDuringASaveKeepsItsOwnSave) {
    auto vm = editor();
    vm->onEditRelativeAddress(QStringLiteral("6"));
    vm->onEditUIntValue(QStringLiteral("7"));
    // Holds the first write open, so the test can type and press again while the state is LOADING.
    source->holdWrites = true;
    vm->onSave();
    settle();
    ASSERT_EQ(vm->saveButtonState(), SaveButtonState::LOADING);
    vm->onEditUIntValue(QStringLiteral("8"));
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::LOADING) << "a second press while the first write runs";
    vm->onSave(); // ignored while the first save runs
    // Lets the write of 7 end. The value typed meanwhile neither cuts DONE short nor is written by
    // itself.
    source->releaseWrites();
    settle();
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::DONE);
    clock->advance(4s);
    settle();
    ASSERT_TRUE(vm->showSaveButton()) << "8 was typed after the press: its Save stays";
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::READY);
    vm->onSave();
    settle();
    // Exactly two writes: the press made during the first save was dropped, not queued, and 8 went
    // out only with the later press.
    EXPECT_EQ(source->writes, (QList<std::pair<int, quint32>>{{6, 7u}, {6, 8u}}));

    // Typed during the DONE pause: the end of the pause shows its Save too.
    vm->onEditUIntValue(QStringLiteral("9"));
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::DONE);
    clock->advance(4s);
    settle();
    EXPECT_TRUE(vm->showSaveButton());
}

} // namespace
