// Unit: orvato_method_codec.h, the format shared by the host and every plug-in.
#include "orvato_method_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>

using namespace orvato::codec;

namespace {

// What operator new is asked for on this thread while counting is on.
struct AllocationTally {
    bool counting = false;
    // Sum of the sizes asked for; a delete takes nothing off, so it is not peak use.
    size_t total = 0;
    // The biggest single request, which shows room reserved for a claimed count even when nothing
    // is ever put into it.
    size_t largest = 0;
};
// Initialised from constants, so operator new may read it at any moment, and reading it allocates
// nothing itself. One per thread, so another thread's allocations don't disturb a measurement.
thread_local AllocationTally tally;

} // namespace

// Replaced for this test program so that a decode's memory can be measured
// without touching it: reserved room is never written, so no other measure sees it.
void *operator new(std::size_t size) {
    if (tally.counting) {
        tally.total += size;
        tally.largest = std::max(tally.largest, size);
    }
    // malloc(0) may return null, which here would look like exhausted memory; asking for one byte
    // gives a zero-size new its non-null pointer.
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return ::operator new(size); }
// Going through the throwing form keeps the counting in one place; its bad_alloc must be caught,
// as an exception leaving a noexcept function ends the program.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return ::operator new(size, tag); }
// Memory from malloc must go back through free, so the delete forms are replaced together with the
// new forms. free accepts null, as delete has to.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

std::string text(size_t n) { return std::string(n, 'x'); }

struct ValueCase {
    const char *label;
    EncodableValue value;
};

// Values at the edges of their type, and lengths on both sides of each change in the size prefix:
// 253 fits one byte, 254 needs the marker 254 and two bytes, 65536 the marker 255 and four. The
// small int64 values are there because they must not come back as int32.
std::vector<ValueCase> everyValueType() {
    EncodableMap nestedMap{{EncodableValue("k"), EncodableValue(EncodableList{EncodableValue(1), EncodableValue()})}};
    return {
        {"null", EncodableValue()},
        {"true", EncodableValue(true)},
        {"false", EncodableValue(false)},
        {"int32 zero", EncodableValue(int32_t{0})},
        {"int32 minus one", EncodableValue(int32_t{-1})},
        {"int32 min", EncodableValue(std::numeric_limits<int32_t>::min())},
        {"int32 max", EncodableValue(std::numeric_limits<int32_t>::max())},
        {"int64 min", EncodableValue(std::numeric_limits<int64_t>::min())},
        {"int64 max", EncodableValue(std::numeric_limits<int64_t>::max())},
        {"int64 small", EncodableValue(int64_t{7})},
        {"double", EncodableValue(3.25)},
        {"double negative zero", EncodableValue(-0.0)},
        {"double tiny", EncodableValue(std::numeric_limits<double>::denorm_min())},
        {"double infinity", EncodableValue(-std::numeric_limits<double>::infinity())},
        {"empty string", EncodableValue(std::string())},
        {"UTF-8 string", EncodableValue("Spannung \xc3\xbc \xe2\x82\xac")},
        {"string 253", EncodableValue(text(253))},
        {"string 254", EncodableValue(text(254))},
        {"string 65535", EncodableValue(text(65535))},
        {"string 65536", EncodableValue(text(65536))},
        {"empty byte list", EncodableValue(ByteList{})},
        {"byte list", EncodableValue(ByteList{0, 1, 0x7f, 0x80, 0xff})},
        {"long byte list", EncodableValue(ByteList(300, 0xab))},
        {"empty list", EncodableValue(EncodableList{})},
        {"mixed list", EncodableValue(EncodableList{EncodableValue(), EncodableValue(true), EncodableValue(int32_t{5}),
                                                    EncodableValue(int64_t{5}), EncodableValue(5.0), EncodableValue("5"),
                                                    EncodableValue(ByteList{5})})},
        {"empty map", EncodableValue(EncodableMap{})},
        {"map of mixed keys", EncodableValue(EncodableMap{{EncodableValue("a"), EncodableValue(1)},
                                                          {EncodableValue(int32_t{2}), EncodableValue(ByteList{2})},
                                                          {EncodableValue(), EncodableValue(false)},
                                                          {EncodableValue(EncodableList{EncodableValue(1)}), EncodableValue(nestedMap)}})},
        {"list of maps", EncodableValue(EncodableList{EncodableValue(nestedMap), EncodableValue(nestedMap)})},
    };
}

class ValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueRoundTrip, DecodesToTheSameValueAndType) {
    const auto &value = GetParam().value;
    auto bytes = StandardMessageCodec::EncodeValue(value);
    auto back = StandardMessageCodec::DecodeValue(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->index(), value.index()); // int32 stays int32, int64 stays int64
    EXPECT_EQ(*back, value);
    // -0.0 equals 0.0 in floating-point comparison, so a lost sign could pass the equality above;
    // the sign bit is looked at separately.
    if (auto *d = value.getIf<double>()) {
        EXPECT_EQ(std::signbit(back->get<double>()), std::signbit(*d));
    }
}

TEST_P(ValueRoundTrip, AsAMethodArgumentAndAsAnEnvelopeResult) {
    const auto &value = GetParam().value;
    auto call = StandardMethodCodec::DecodeMethodCall(StandardMethodCodec::EncodeMethodCall({"m", value}));
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->method, "m");
    EXPECT_EQ(call->arguments, value);

    auto success = StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeSuccessEnvelope(value));
    ASSERT_TRUE(success.has_value());
    EXPECT_EQ(success->kind, ReplyKind::Success);
    EXPECT_EQ(success->result, value);

    auto error = StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeErrorEnvelope("code", "message", value));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, ReplyKind::Error);
    EXPECT_EQ(error->errorDetails, value);
}

TEST_P(ValueRoundTrip, EveryShorterPrefixIsRejected) {
    // The loop steps one by one up to 16, then jumps to the last 16 lengths. For the
    // 65536-character string, encoded in 65542 bytes (type, marker, four size bytes, text), it
    // tries 0 to 16 and then 65526 to 65541. Encodings of up to 32 bytes are cut at every length.
    auto bytes = StandardMessageCodec::EncodeValue(GetParam().value);
    // Long bodies: the cut points that matter are in the headers and the end.
    for (size_t n = 0; n < bytes.size(); n = n < 16 || n + 16 >= bytes.size() ? n + 1 : bytes.size() - 16)
        EXPECT_FALSE(StandardMessageCodec::DecodeValue(bytes.data(), n).has_value()) << "prefix of " << n << " bytes";
    // The added 0 is by itself a complete null, so this fails unless the decoder insists on having
    // used up the whole message.
    bytes.push_back(0);
    EXPECT_FALSE(StandardMessageCodec::DecodeValue(bytes).has_value()) << "one byte too many";
}

// GoogleTest wants unique names made of letters, digits and '_': "int32 zero" becomes
// "int32_zero". Two labels that differ only in other characters would clash.
INSTANTIATE_TEST_SUITE_P(EveryType, ValueRoundTrip, ::testing::ValuesIn(everyValueType()),
                         [](const auto &info) {
                             std::string name = info.param.label;
                             for (auto &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(MethodCodec, NotANumberSurvives) {
    auto back = StandardMessageCodec::DecodeValue(StandardMessageCodec::EncodeValue(EncodableValue(std::nan(""))));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::isnan(back->get<double>()));
}

// Values key maps: the order must be total, NaN keys included, or the map's
// behaviour is undefined.
TEST(MethodCodec, NotANumberHasItsPlaceInTheOrder) {
    const EncodableValue nan(std::nan("")), one(1.0), big(1e300);
    EXPECT_EQ(compare(nan, EncodableValue(-std::nan(""))), 0);
    EXPECT_GT(compare(nan, one), 0);
    EXPECT_LT(compare(big, nan), 0);
    // Under a bare < NaN is neither below nor above a number, so a map would take it for equal to
    // whichever key it met. With NaN placed after the numbers, the next assignment replaces the 1
    // by 3, and the keys end as 1.0, 1e300, NaN.
    EncodableMap map{{nan, EncodableValue(1)}, {one, EncodableValue(2)}};
    map[EncodableValue(std::nan(""))] = EncodableValue(3);
    map[big] = EncodableValue(4);
    ASSERT_EQ(map.size(), 3u) << "one NaN key";
    EXPECT_EQ(map.at(nan), EncodableValue(3));
    EXPECT_TRUE(std::isnan(map.rbegin()->first.get<double>())) << "NaN after every number";
    auto back = StandardMessageCodec::DecodeValue(StandardMessageCodec::EncodeValue(EncodableValue(map)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->get<EncodableMap>().size(), 3u);
}

// The layout both sides rely on, compiled by different compilers.
TEST(MethodCodec, WireLayout) {
    // head holds just the first bytes expected, enough for a size prefix and the first character
    // of a long text. Numbers and sizes have their lowest byte first: 0x01020304 is written 4, 3,
    // 2, 1, and the size 65536 is 0, 0, 1, 0. true and false are types of their own without a
    // body.
    struct Case {
        EncodableValue value;
        ByteList head;
    } cases[] = {
        {EncodableValue(), {0}},
        {EncodableValue(true), {1}},
        {EncodableValue(false), {2}},
        {EncodableValue(int32_t{0x01020304}), {3, 4, 3, 2, 1}},
        {EncodableValue(int64_t{-2}), {4, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {EncodableValue(1.0), {5, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
        {EncodableValue("ab"), {6, 2, 'a', 'b'}},
        {EncodableValue(text(253)), {6, 253, 'x'}},
        {EncodableValue(text(254)), {6, 254, 254, 0, 'x'}},
        {EncodableValue(text(65536)), {6, 255, 0, 0, 1, 0, 'x'}},
        {EncodableValue(ByteList{9}), {7, 1, 9}},
        {EncodableValue(EncodableList{EncodableValue(true)}), {8, 1, 1}},
        {EncodableValue(EncodableMap{{EncodableValue(), EncodableValue(false)}}), {9, 1, 0, 2}},
    };
    for (const auto &c : cases) {
        auto bytes = StandardMessageCodec::EncodeValue(c.value);
        // An ASSERT, because the slice below would run past the end of a shorter encoding.
        ASSERT_GE(bytes.size(), c.head.size());
        EXPECT_EQ(ByteList(bytes.begin(), bytes.begin() + static_cast<long>(c.head.size())), c.head) << "type " << c.value.index();
    }
    EXPECT_EQ(StandardMethodCodec::EncodeMethodCall({"go", EncodableValue()}), (ByteList{6, 2, 'g', 'o', 0}));
    // The first byte of an envelope is its kind: 0 success, 1 error, 2 not implemented. An error
    // goes on with code, message and details, and the two left out here are written as null.
    EXPECT_EQ(StandardMethodCodec::EncodeNotImplementedEnvelope(), ByteList{2});
    EXPECT_EQ(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(true)), (ByteList{0, 1}));
    EXPECT_EQ(StandardMethodCodec::EncodeErrorEnvelope("e"), (ByteList{1, 6, 1, 'e', 0, 0}));
}

// Claimed counts are held against the bytes left: {9, 3, ...} claims three pairs, at least six
// bytes, with four remaining, and the last case claims 2147483647 bytes with one remaining.
TEST(MethodCodec, MalformedValuesAreRejected) {
    struct Case {
        const char *label;
        ByteList bytes;
    } cases[] = {
        {"nothing", {}},
        {"unknown type", {10}},
        {"string longer than the message", {6, 5, 'a'}},
        {"list counting more elements than bytes", {8, 200, 0, 0}},
        {"map with a key but no value", {9, 1, 0}},
        {"map counting more pairs than bytes allow", {9, 3, 0, 0, 0, 0}},
        {"two-byte size cut short", {6, 254, 1}},
        {"four-byte size beyond the message", {7, 255, 0xff, 0xff, 0xff, 0x7f, 1}},
    };
    for (const auto &c : cases) EXPECT_FALSE(StandardMessageCodec::DecodeValue(c.bytes).has_value()) << c.label;
}

TEST(MethodCodec, NestingIsBoundedAgainstHostileMessages) {
    // Each {8, 1} opens a list of one element and the last 0 is the innermost null, so nested(2)
    // is {8, 1, 8, 1, 0}.
    auto nested = [](int depth) {
        ByteList bytes;
        for (int i = 0; i < depth; ++i) bytes.insert(bytes.end(), {8, 1});
        bytes.push_back(0);
        return bytes;
    };
    // 64 lists pass and 65 don't, which fixes the limit exactly. A decoder that recursed for each
    // level without a limit could run out of stack on the deepest message.
    EXPECT_TRUE(StandardMessageCodec::DecodeValue(nested(64)).has_value());
    EXPECT_FALSE(StandardMessageCodec::DecodeValue(nested(65)).has_value());
    EXPECT_FALSE(StandardMessageCodec::DecodeValue(nested(100000)).has_value());
}

// Lists nested as deep as the decoder goes, each claiming every byte left as its
// element count: about a megabyte that is no value at all.
ByteList listsClaimingEverything(size_t size) {
    ByteList bytes;
    for (int depth = 0; depth <= 64; ++depth) {
        // What is left after this header of 6 bytes (type, marker, four-byte count): with size
        // 1048576 the outermost list claims 1048570 elements, the next 1048564. The 65 headers
        // take 390 bytes; a smaller size would make this unsigned difference wrap around.
        const size_t rest = size - 6 * size_t(depth + 1);
        bytes.insert(bytes.end(), {8, 255, uint8_t(rest), uint8_t(rest >> 8), uint8_t(rest >> 16), uint8_t(rest >> 24)});
    }
    bytes.resize(size, 0); // nulls: each a plausible element
    return bytes;
}

TEST(MethodCodec, ClaimedListCountsCostNoMoreMemoryThanTheMessageCarries) {
    constexpr size_t size = size_t(1) << 20;
    const ByteList hostile = listsClaimingEverything(size);
    ByteList call{6, 1, 'm'};
    call.insert(call.end(), hostile.begin(), hostile.end());
    ByteList envelope{0};
    envelope.insert(envelope.end(), hostile.begin(), hostile.end());
    // The std::function objects are built here, before counting starts, so that their own
    // allocations stay out of the tally.
    const struct {
        const char *what;
        std::function<bool()> decodes;
    } cases[] = {
        {"value", [&] { return StandardMessageCodec::DecodeValue(hostile).has_value(); }},
        {"method call", [&] { return StandardMethodCodec::DecodeMethodCall(call).has_value(); }},
        {"success envelope", [&] { return StandardMethodCodec::DecodeEnvelope(envelope).has_value(); }},
    };
    for (const auto &c : cases) {
        tally = AllocationTally{true, 0, 0};
        const bool decoded = c.decodes();
        // The figures are copied and counting is stopped before the expectations, since building
        // their messages may allocate too.
        const AllocationTally seen = tally;
        tally.counting = false;
        EXPECT_FALSE(decoded) << c.what;
        // Trusting the claimed counts would show in these limits: reserving a single byte per
        // claimed element on each of the 65 levels would already come to about 65 MiB, against the
        // 8 MiB allowed in total.
        EXPECT_LE(seen.largest, size) << c.what << ": no single allocation beyond the message's size";
        EXPECT_LE(seen.total, 8 * size) << c.what << ": nor all of them together beyond a few times it";
    }
}

// Both a name and an argument are required, and nothing may follow them. {1, 0} fails although it
// holds two complete values, as the first is true and not a string.
TEST(MethodCodec, MessagesThatAreNoMethodCall) {
    ByteList valid = StandardMethodCodec::EncodeMethodCall({"go", EncodableValue(int32_t{1})});
    ByteList trailing = valid;
    trailing.push_back(0);
    struct Case {
        const char *label;
        ByteList bytes;
    } cases[] = {
        {"empty", {}},
        {"name only", {6, 2, 'g', 'o'}},
        {"name is not a string", {1, 0}},
        {"name cut short", {6, 9, 'g'}},
        {"argument cut short", ByteList(valid.begin(), valid.end() - 1)},
        {"trailing byte", trailing},
    };
    ASSERT_TRUE(StandardMethodCodec::DecodeMethodCall(valid).has_value());
    for (const auto &c : cases) EXPECT_FALSE(StandardMethodCodec::DecodeMethodCall(c.bytes).has_value()) << c.label;
}

TEST(MethodCodec, Envelopes) {
    auto notImplemented = StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeNotImplementedEnvelope());
    ASSERT_TRUE(notImplemented.has_value());
    EXPECT_EQ(notImplemented->kind, ReplyKind::NotImplemented);

    // An empty message is a reply of its own kind and no decoding error: it is what the host gives
    // back for a channel without a handler.
    auto empty = StandardMethodCodec::DecodeEnvelope(ByteList{});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->kind, ReplyKind::Empty);

    auto withMessage = StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeErrorEnvelope("busy", "try later"));
    ASSERT_TRUE(withMessage.has_value());
    EXPECT_EQ(withMessage->errorCode, "busy");
    EXPECT_EQ(withMessage->errorMessage, std::optional<std::string>("try later"));
    EXPECT_TRUE(withMessage->errorDetails.isNull());

    auto withoutMessage = StandardMethodCodec::DecodeEnvelope(StandardMethodCodec::EncodeErrorEnvelope("busy"));
    ASSERT_TRUE(withoutMessage.has_value());
    EXPECT_FALSE(withoutMessage->errorMessage.has_value());

    // The slots are checked one by one: in {1, 6, 1, 'e', 1, 0} the message slot holds true where
    // text or null belongs, and {0, 0, 0} is a whole success with a null result plus one byte
    // over.
    struct Case {
        const char *label;
        ByteList bytes;
    } bad[] = {
        {"unknown kind", {3}},
        {"success without a result", {0}},
        {"error code not a string", {1, 0, 0, 0}},
        {"error message neither text nor null", {1, 6, 1, 'e', 1, 0}},
        {"error without details", {1, 6, 1, 'e', 0}},
        {"not implemented with a body", {2, 0}},
        {"success with trailing byte", {0, 0, 0}},
    };
    for (const auto &c : bad) EXPECT_FALSE(StandardMethodCodec::DecodeEnvelope(c.bytes).has_value()) << c.label;
}

} // namespace
