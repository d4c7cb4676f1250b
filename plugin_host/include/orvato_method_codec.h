// The standard method codec: values, method calls and reply envelopes as bytes.
// Header-only, plain C++17 without Qt, shared by the host and every plug-in so
// that both sides agree on the format by construction.
//
// Value:  one type byte, then its body (little-endian throughout)
//   0 null, 1 true, 2 false          no body
//   3 int32, 4 int64                  4 or 8 bytes
//   5 double                          8 bytes, IEEE 754
//   6 string (UTF-8), 7 byte list     size, then the bytes
//   8 list                            size, then that many values
//   9 map                             size, then that many key, value pairs
// Size: one byte below 254; 254 then 2 bytes; 255 then 4 bytes.
// Method call:  the name as a string value, then the argument value.
// Reply envelope: 0 then the result (success); 1 then code (string), message
// (string or null) and details (error); 2 alone (not implemented). An empty
// reply is no envelope at all: nobody answered or the message was not understood.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvato::codec {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using ByteList = std::vector<uint8_t>;
using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, ByteList, EncodableList, EncodableMap>;

// Holds its variant rather than deriving from it: the standard comparison
// operators of a variant that contains lists of itself recurse without end.
class EncodableValue {
public:
    EncodableValue() = default;
    EncodableValue(bool v) : v_(v) {}
    EncodableValue(int32_t v) : v_(v) {}
    EncodableValue(int64_t v) : v_(v) {}
    EncodableValue(double v) : v_(v) {}
    EncodableValue(std::string v) : v_(std::move(v)) {}
    EncodableValue(const char *v) : v_(std::string(v)) {}
    EncodableValue(ByteList v) : v_(std::move(v)) {}
    EncodableValue(EncodableList v) : v_(std::move(v)) {}
    EncodableValue(EncodableMap v) : v_(std::move(v)) {}

    size_t index() const { return v_.index(); }
    bool isNull() const { return index() == 0; }
    template <typename T> bool is() const { return std::holds_alternative<T>(v_); }
    // Throws std::bad_variant_access for another type.
    template <typename T> const T &get() const { return std::get<T>(v_); }
    template <typename T> const T *getIf() const { return std::get_if<T>(&v_); }
    const EncodableVariant &variant() const { return v_; }

private:
    EncodableVariant v_;
};

// Type first, then value; lists and maps element by element. A total order,
// so that values can key a map: every NaN equals every other NaN and comes
// after every number.
inline int compare(const EncodableValue &a, const EncodableValue &b);

inline bool operator==(const EncodableValue &a, const EncodableValue &b) { return compare(a, b) == 0; }
inline bool operator!=(const EncodableValue &a, const EncodableValue &b) { return compare(a, b) != 0; }
inline bool operator<(const EncodableValue &a, const EncodableValue &b) { return compare(a, b) < 0; }

namespace detail {
template <typename T> int compareScalars(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }
inline int compareDoubles(double a, double b) {
    const bool aNaN = a != a, bNaN = b != b;
    if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    return compareScalars(a, b);
}
template <typename It, typename Compare> int compareRanges(It a, It aEnd, It b, It bEnd, Compare compareElements) {
    for (; a != aEnd && b != bEnd; ++a, ++b)
        if (int c = compareElements(*a, *b)) return c;
    return a == aEnd ? (b == bEnd ? 0 : -1) : 1;
}
} // namespace detail

inline int compare(const EncodableValue &a, const EncodableValue &b) {
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    switch (a.index()) {
    case 1: return detail::compareScalars(a.get<bool>(), b.get<bool>());
    case 2: return detail::compareScalars(a.get<int32_t>(), b.get<int32_t>());
    case 3: return detail::compareScalars(a.get<int64_t>(), b.get<int64_t>());
    case 4: return detail::compareDoubles(a.get<double>(), b.get<double>());
    case 5: return detail::compareScalars(a.get<std::string>(), b.get<std::string>());
    case 6: {
        const auto &x = a.get<ByteList>(), &y = b.get<ByteList>();
        return detail::compareRanges(x.begin(), x.end(), y.begin(), y.end(), [](uint8_t p, uint8_t q) { return detail::compareScalars(p, q); });
    }
    case 7: {
        const auto &x = a.get<EncodableList>(), &y = b.get<EncodableList>();
        return detail::compareRanges(x.begin(), x.end(), y.begin(), y.end(), [](const EncodableValue &p, const EncodableValue &q) { return compare(p, q); });
    }
    case 8: {
        const auto &x = a.get<EncodableMap>(), &y = b.get<EncodableMap>();
        return detail::compareRanges(x.begin(), x.end(), y.begin(), y.end(), [](const auto &p, const auto &q) {
            int c = compare(p.first, q.first);
            return c ? c : compare(p.second, q.second);
        });
    }
    default: return 0; // null
    }
}

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

enum class ReplyKind { Empty, Success, Error, NotImplemented };

struct MethodReply {
    ReplyKind kind = ReplyKind::Empty;
    EncodableValue result; // success
    std::string errorCode;
    std::optional<std::string> errorMessage;
    EncodableValue errorDetails;
};

namespace detail {

enum Tag : uint8_t { Null, True, False, Int32, Int64, Float64, String, Bytes, List, Map };
enum Envelope : uint8_t { SuccessEnvelope, ErrorEnvelope, NotImplementedEnvelope };

// Deep enough for any real argument, shallow enough that a hostile message
// cannot exhaust the stack.
constexpr int maxDepth = 64;
// A list's count is only a claim until its elements are read: room for this
// many at most is taken ahead, so lists nested to maxDepth, each claiming every
// byte left, cost little more than the message itself.
constexpr size_t maxListReserve = 1024;

class Writer {
public:
    explicit Writer(ByteList &out) : out_(out) {}

    void byte(uint8_t b) { out_.push_back(b); }
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void size(size_t n) {
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            fixed(n, 2);
        } else {
            byte(255);
            fixed(n, 4);
        }
    }
    void raw(const void *data, size_t n) {
        auto p = static_cast<const uint8_t *>(data);
        out_.insert(out_.end(), p, p + n);
    }

    void value(const EncodableValue &v) {
        switch (v.index()) {
        case 0: byte(Null); break;
        case 1: byte(v.get<bool>() ? True : False); break;
        case 2:
            byte(Int32);
            fixed(static_cast<uint32_t>(v.get<int32_t>()), 4);
            break;
        case 3:
            byte(Int64);
            fixed(static_cast<uint64_t>(v.get<int64_t>()), 8);
            break;
        case 4: {
            uint64_t bits;
            double d = v.get<double>();
            std::memcpy(&bits, &d, sizeof bits);
            byte(Float64);
            fixed(bits, 8);
            break;
        }
        case 5: {
            const auto &s = v.get<std::string>();
            byte(String);
            size(s.size());
            raw(s.data(), s.size());
            break;
        }
        case 6: {
            const auto &b = v.get<ByteList>();
            byte(Bytes);
            size(b.size());
            raw(b.data(), b.size());
            break;
        }
        case 7: {
            const auto &l = v.get<EncodableList>();
            byte(List);
            size(l.size());
            for (const auto &e : l) value(e);
            break;
        }
        case 8: {
            const auto &m = v.get<EncodableMap>();
            byte(Map);
            size(m.size());
            for (const auto &[k, e] : m) {
                value(k);
                value(e);
            }
            break;
        }
        }
    }

private:
    ByteList &out_;
};

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}

    bool atEnd() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }

    bool byte(uint8_t &b) {
        if (left() < 1) return false;
        b = *p_++;
        return true;
    }
    bool fixed(uint64_t &v, int bytes) {
        if (left() < static_cast<size_t>(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
        p_ += bytes;
        return true;
    }
    bool size(size_t &n) {
        uint8_t first;
        if (!byte(first)) return false;
        uint64_t v = first;
        if (first == 254 && !fixed(v, 2)) return false;
        if (first == 255 && !fixed(v, 4)) return false;
        n = static_cast<size_t>(v);
        return true;
    }

    bool value(EncodableValue &out, int depth = 0) {
        uint8_t tag;
        if (depth > maxDepth || !byte(tag)) return false;
        uint64_t bits;
        size_t n;
        switch (tag) {
        case Null: out = EncodableValue(); return true;
        case True: out = EncodableValue(true); return true;
        case False: out = EncodableValue(false); return true;
        case Int32:
            if (!fixed(bits, 4)) return false;
            out = EncodableValue(static_cast<int32_t>(static_cast<uint32_t>(bits)));
            return true;
        case Int64:
            if (!fixed(bits, 8)) return false;
            out = EncodableValue(static_cast<int64_t>(bits));
            return true;
        case Float64: {
            if (!fixed(bits, 8)) return false;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            out = EncodableValue(d);
            return true;
        }
        case String:
            if (!size(n) || n > left()) return false;
            out = EncodableValue(std::string(reinterpret_cast<const char *>(p_), n));
            p_ += n;
            return true;
        case Bytes:
            if (!size(n) || n > left()) return false;
            out = EncodableValue(ByteList(p_, p_ + n));
            p_ += n;
            return true;
        case List: {
            // Every element takes at least one byte: a larger count is a lie.
            if (!size(n) || n > left()) return false;
            EncodableList list;
            list.reserve(std::min(n, maxListReserve));
            for (size_t i = 0; i < n; ++i) {
                EncodableValue e;
                if (!value(e, depth + 1)) return false;
                list.push_back(std::move(e));
            }
            out = EncodableValue(std::move(list));
            return true;
        }
        case Map: {
            if (!size(n) || n > left() / 2) return false;
            EncodableMap map;
            for (size_t i = 0; i < n; ++i) {
                EncodableValue k, e;
                if (!value(k, depth + 1) || !value(e, depth + 1)) return false;
                map.insert_or_assign(std::move(k), std::move(e));
            }
            out = EncodableValue(std::move(map));
            return true;
        }
        default: return false;
        }
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

} // namespace detail

class StandardMessageCodec {
public:
    static ByteList EncodeValue(const EncodableValue &value) {
        ByteList out;
        detail::Writer(out).value(value);
        return out;
    }
    // Nothing when the bytes are not exactly one value.
    static std::optional<EncodableValue> DecodeValue(const uint8_t *data, size_t size) {
        detail::Reader in(data, size);
        EncodableValue v;
        if (!in.value(v) || !in.atEnd()) return std::nullopt;
        return v;
    }
    static std::optional<EncodableValue> DecodeValue(const ByteList &bytes) { return DecodeValue(bytes.data(), bytes.size()); }
};

class StandardMethodCodec {
public:
    // Stateless: one shared instance serves every channel.
    static const StandardMethodCodec &GetInstance() {
        static const StandardMethodCodec codec;
        return codec;
    }

    static ByteList EncodeMethodCall(const MethodCall &call) {
        ByteList out;
        detail::Writer w(out);
        w.value(EncodableValue(call.method));
        w.value(call.arguments);
        return out;
    }
    // Nothing unless the bytes are a string name followed by one argument value.
    static std::optional<MethodCall> DecodeMethodCall(const uint8_t *data, size_t size) {
        detail::Reader in(data, size);
        EncodableValue name, arguments;
        if (!in.value(name) || !name.is<std::string>() || !in.value(arguments) || !in.atEnd())
            return std::nullopt;
        return MethodCall{name.get<std::string>(), std::move(arguments)};
    }
    static std::optional<MethodCall> DecodeMethodCall(const ByteList &bytes) { return DecodeMethodCall(bytes.data(), bytes.size()); }

    static ByteList EncodeSuccessEnvelope(const EncodableValue &result = EncodableValue()) {
        ByteList out;
        detail::Writer w(out);
        w.byte(detail::SuccessEnvelope);
        w.value(result);
        return out;
    }
    static ByteList EncodeErrorEnvelope(const std::string &code, const std::optional<std::string> &message = std::nullopt,
                                        const EncodableValue &details = EncodableValue()) {
        ByteList out;
        detail::Writer w(out);
        w.byte(detail::ErrorEnvelope);
        w.value(EncodableValue(code));
        w.value(message ? EncodableValue(*message) : EncodableValue());
        w.value(details);
        return out;
    }
    static ByteList EncodeNotImplementedEnvelope() { return ByteList{detail::NotImplementedEnvelope}; }

    // An empty reply decodes to ReplyKind::Empty; nothing when the bytes are no envelope.
    static std::optional<MethodReply> DecodeEnvelope(const uint8_t *data, size_t size) {
        MethodReply reply;
        if (size == 0) return reply;
        detail::Reader in(data, size);
        uint8_t kind = 0;
        in.byte(kind); // size > 0: there is a first byte
        switch (kind) {
        case detail::SuccessEnvelope:
            reply.kind = ReplyKind::Success;
            if (!in.value(reply.result)) return std::nullopt;
            break;
        case detail::ErrorEnvelope: {
            reply.kind = ReplyKind::Error;
            EncodableValue code, message;
            if (!in.value(code) || !code.is<std::string>() || !in.value(message) ||
                !(message.isNull() || message.is<std::string>()) || !in.value(reply.errorDetails))
                return std::nullopt;
            reply.errorCode = code.get<std::string>();
            if (!message.isNull()) reply.errorMessage = message.get<std::string>();
            break;
        }
        case detail::NotImplementedEnvelope: reply.kind = ReplyKind::NotImplemented; break;
        default: return std::nullopt;
        }
        if (!in.atEnd()) return std::nullopt;
        return reply;
    }
    static std::optional<MethodReply> DecodeEnvelope(const ByteList &bytes) { return DecodeEnvelope(bytes.data(), bytes.size()); }
};

} // namespace orvato::codec
