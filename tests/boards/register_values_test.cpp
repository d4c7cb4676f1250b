// What the expert tools show of a register value and what typed text writes.
#include "boards/register_values.h"

#include "boards/board_configuration.h"
#include "bootstrapper.h"

#include <gtest/gtest.h>

using namespace orvato;
using T = BoardRegisterDataType;

namespace {

// One word reads differently by type: 4294967295 is -1 as a signed integer. 0x43675000 has
// exponent 134, so 2^7 times 1.80712890625 gives 231.3125. Binary text is eight groups of four
// digits, each followed by a space, the last one too.
TEST(RegisterValues, TextsDecodeTheWordByItsType) {
    const struct {
        T type;
        quint32 word;
        const char *text;
    } cases[] = {
        {T::uInt, 4294967295u, "4294967295"},
        {T::int_, 4294967295u, "-1"},
        {T::int_, 0x7FFFFFFFu, "2147483647"},
        {T::float_, 0x3F800000u, "1"},
        {T::float_, 0x43675000u, "231.3125"},
        {T::binary, 5u, "0000 0000 0000 0000 0000 0000 0000 0101 "},
        {T::binary, 0x80000000u, "1000 0000 0000 0000 0000 0000 0000 0000 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatValueByType(c.type, LongWord::fromUInt(c.word)), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(getTypeDescription(T::float_), QStringLiteral("float"));
    EXPECT_EQ(getTypeDescription(T::int_), QStringLiteral("int"));
    EXPECT_EQ(getTypeDescription(T::uInt), QStringLiteral("uint-dec"));
    EXPECT_EQ(getTypeDescription(T::binary), QStringLiteral("uint-bin"));
}

// The message depends on the type alone, not on what was wrong with the text. Spaces between
// binary digits are dropped, so "1 01" is 101, or 5. "-1" gives all ones for a signed or binary
// register but is refused for an unsigned one.
TEST(RegisterValues, TypedTextGivesThePatternOrTheTypesError) {
    const char *notFloat = "Value should be a floating point value";
    const char *notInt = "Value should be signed integer";
    const char *notUInt = "Value should be unsigned integer";
    const char *notBinary = "Value should be a binary value";
    const struct {
        T type;
        const char *text;
        // Set when the text is accepted, and then `error` is null. Empty when it is refused with
        // `error`.
        std::optional<quint32> pattern;
        const char *error;
    } cases[] = {
        {T::float_, "1", 1065353216u, nullptr},
        {T::float_, "-2.5e1", 0xC1C80000u, nullptr},
        {T::float_, ".5", 0x3F000000u, nullptr},
        {T::float_, "0.1", 0x3DCCCCCDu, nullptr}, // rounded to single precision
        {T::float_, "abc", {}, notFloat},
        {T::float_, "1,5", {}, notFloat},
        {T::float_, "nan", {}, notFloat},
        {T::float_, "1e40", {}, notFloat}, // beyond single precision
        {T::int_, "-1", 4294967295u, nullptr},
        {T::int_, "0x10", 16u, nullptr},
        {T::int_, "1.5", {}, notInt},
        {T::int_, "-2147483648", 0x80000000u, nullptr},
        {T::int_, "2147483648", {}, notInt},   // beyond 32 bits: refused, not cut
        {T::uInt, "4294967295", 4294967295u, nullptr},
        {T::uInt, "-1", {}, notUInt},          // no two's complement in an unsigned register
        {T::uInt, "4294967296", {}, notUInt},
        {T::uInt, "12a", {}, notUInt},
        {T::uInt, "", {}, notUInt},
        {T::binary, "1 01", 5u, nullptr},
        {T::binary, "101", 5u, nullptr},
        {T::binary, "1111 1111 1111 1111 1111 1111 1111 1111 ", 4294967295u, nullptr},
        {T::binary, "-1", 4294967295u, nullptr},
        {T::binary, "102", {}, notBinary},
        {T::binary, "  ", {}, notBinary},
        {T::binary, "1 0000000000000000 0000000000000000 0000000000000000 0000000000000000", {}, notBinary}, // 65 bits
        {T::binary, "1 0000 0000 0000 0000 0000 0000 0000 0000", {}, notBinary},                              // 33 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(getTypeDescription(c.type).toStdString()) + " \"" + c.text + "\"");
        const auto parsed = parseUint(c.type, QString::fromLatin1(c.text));
        if (c.pattern) {
            // Fatal on purpose: value() is read next and has a meaning only after success, as
            // error() has only after a failure.
            ASSERT_TRUE(parsed.isSuccess()) << parsed.error().toStdString();
            EXPECT_EQ(parsed.value(), *c.pattern);
        } else {
            ASSERT_TRUE(parsed.isError());
            EXPECT_EQ(parsed.error(), QString::fromLatin1(c.error));
        }
    }
}

// The shipped register map: 104 the float set point (55 to 405 V), 14 the
// Modbus slave address (1 to 247), 288 a signed offset (-1000 to 1000 mV),
// 100 and 102 the configuration words.
class RegisterWrites : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so write() never meets an empty
    // registry.
    void SetUp() override {
        auto loaded = setup(StartupOptions{});
        ASSERT_TRUE(loaded.is_ok()) << loaded.error().toStdString();
        registry = std::move(loaded.value());
    }
    // Gives the word that would be written, or the refusal. It is handed the register map and no
    // link to a board.
    Expected<quint32, QString> write(int address, const char *text) const {
        return registerWriteValue(registry->get<BoardConfiguration>(), address, QString::fromUtf8(text));
    }
    std::unique_ptr<ServiceRegistry> registry;
};

// The rows also fix the order of the checks. "1e40" at 104 and "-1" at 14 get the type's message,
// not the range's, so the text is decoded first. 101 is called odd, not unknown. 1130758144 is
// 0x43660000, the pattern of 230.0: a valid unsigned number, but far above the slave address limit
// of 247.
TEST_F(RegisterWrites, TypedTextIsCheckedAgainstTheAddressTheTypeAndTheRange) {
    const struct {
        int address;
        const char *text;
        std::optional<quint32> pattern;
        const char *error;
    } cases[] = {
        {104, "230", 0x43660000u, nullptr},
        {104, "55", 0x425C0000u, nullptr},
        {104, "405", 0x43CA8000u, nullptr},
        {104, "54.9", {}, "Value should be between 55 and 405 V"},
        {104, "1e40", {}, "Value should be a floating point value"},
        {104, "nan", {}, "Value should be a floating point value"},
        {104, "230,5", {}, "Value should be a floating point value"},
        {14, "1", 1u, nullptr},
        {14, "247", 247u, nullptr},
        {14, "0", {}, "Value should be between 1 and 247"},
        {14, "1130758144", {}, "Value should be between 1 and 247"},
        {14, "-1", {}, "Value should be unsigned integer"},
        {288, "-1000", quint32(-1000), nullptr},
        {288, "-1001", {}, "Value should be between -1000 and 1000 mV"},
        {101, "0", {}, "The register should be even"},
        {100, "0", {}, "Configuration words are written through their own dialogs"},
        {102, "0", {}, "Configuration words are written through their own dialogs"},
        {364, "0", {}, "No register at address 364 in the register map"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " \"" + c.text + "\"");
        const auto parsed = write(c.address, c.text);
        if (c.pattern) {
            ASSERT_TRUE(parsed.isSuccess()) << parsed.error().toStdString();
            EXPECT_EQ(parsed.value(), *c.pattern);
        } else {
            ASSERT_TRUE(parsed.isError());
            EXPECT_EQ(parsed.error(), QString::fromUtf8(c.error));
        }
    }
}

// The bounds are optional texts, and the message follows from which are set: "at least", "at
// most", or "between" when both are.
TEST(RegisterRanges, OneSidedAndMissingBoundsAndNotANumber) {
    BoardRegister reg;
    reg.dataType = T::float_;
    EXPECT_EQ(rangeError(reg, 0x7149F2CAu), std::nullopt); // 1e30; no range: anything the type holds
    reg.minValue = QStringLiteral("1");
    EXPECT_EQ(rangeError(reg, 0x3F000000u), QStringLiteral("Value should be at least 1")); // 0.5
    // Not-a-number is neither below nor above a bound, so a plain comparison would let it through;
    // with a bound set it has to be refused.
    EXPECT_EQ(rangeError(reg, 0x7FC00000u), QStringLiteral("Value should be at least 1")); // a not-a-number pattern
    // The lower bound goes away so that the upper one is tested alone.
    reg.minValue.reset();
    reg.maxValue = QStringLiteral("10");
    reg.unit = QStringLiteral("s");
    EXPECT_EQ(rangeError(reg, 0x41280000u), QStringLiteral("Value should be at most 10 s")); // 10.5
    // The bound itself is allowed.
    EXPECT_EQ(rangeError(reg, 0x41200000u), std::nullopt); // 10
}

// What a stand-in board holds before anything is written: the map's default.
TEST(RegisterDefaults, AreTheMapsDefaultValueAsThePatternOfItsType) {
    // A default that does not fit its type gives no pattern and no message: "null" and "abc" are
    // treated alike, and "-2.5" is not cut to -2 for an integer.
    const struct {
        T type;
        const char *text;
        std::optional<quint32> pattern;
    } cases[] = {
        {T::float_, "243.6809", 0x4373AE4Fu}, // the nearest single
        {T::float_, "5", 0x40A00000u},
        {T::uInt, "9600", 9600u},
        {T::int_, "-5", 0xFFFFFFFBu},
        {T::binary, "0x11185C0C", 0x11185C0Cu},
        {T::binary, "0", 0u},
        {T::uInt, "null", std::nullopt},
        {T::float_, "null", std::nullopt},
        {T::uInt, "abc", std::nullopt},
        {T::int_, "-2.5", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        BoardRegister reg;
        reg.dataType = c.type;
        reg.defaultValue = QString::fromLatin1(c.text);
        // Both sides are optionals, so one comparison covers the rows with a pattern and those
        // without.
        EXPECT_EQ(defaultPattern(reg), c.pattern);
    }
}

} // namespace
