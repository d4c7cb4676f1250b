// What the expert tools show of a register value and what typed text writes.
#include "boards/register_values.h"

#include <gtest/gtest.h>

using namespace orvato;
using T = BoardRegisterDataType;

namespace {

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

TEST(RegisterValues, TypedTextGivesThePatternOrTheTypesError) {
    const char *notFloat = "Value should be a floating point value";
    const char *notInt = "Value should be signed integer";
    const char *notUInt = "Value should be unsigned integer";
    const char *notBinary = "Value should be a binary value";
    const struct {
        T type;
        const char *text;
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
        {T::uInt, "-1", 4294967295u, nullptr},
        {T::uInt, "4294967296", 0u, nullptr}, // only the low 32 bits reach the register
        {T::uInt, "12a", {}, notUInt},
        {T::uInt, "", {}, notUInt},
        {T::binary, "1 01", 5u, nullptr},
        {T::binary, "101", 5u, nullptr},
        {T::binary, "1111 1111 1111 1111 1111 1111 1111 1111 ", 4294967295u, nullptr},
        {T::binary, "-1", 4294967295u, nullptr},
        {T::binary, "102", {}, notBinary},
        {T::binary, "  ", {}, notBinary},
        {T::binary, "1 0000000000000000 0000000000000000 0000000000000000 0000000000000000", {}, notBinary}, // 65 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(getTypeDescription(c.type).toStdString()) + " \"" + c.text + "\"");
        const auto parsed = parseUint(c.type, QString::fromLatin1(c.text));
        if (c.pattern) {
            ASSERT_TRUE(parsed.isSuccess()) << parsed.error().toStdString();
            EXPECT_EQ(parsed.value(), *c.pattern);
        } else {
            ASSERT_TRUE(parsed.isError());
            EXPECT_EQ(parsed.error(), QString::fromLatin1(c.error));
        }
    }
}

} // namespace
