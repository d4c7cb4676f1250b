// The plug-in interface's method codec: method calls and reply envelopes as a
// plug-in or a host might send them. What decodes must encode and decode back
// to the same value, and encode to the same bytes a second time.
#include "orvato_method_codec.h"

#include <cstdio>
#include <cstdlib>

#include "support/check.h"

using namespace orvato::codec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (const auto call = StandardMethodCodec::DecodeMethodCall(data, size)) {
        const ByteList once = StandardMethodCodec::EncodeMethodCall(*call);
        const auto back = StandardMethodCodec::DecodeMethodCall(once);
        FUZZ_CHECK(back && back->method == call->method && back->arguments == call->arguments);
        FUZZ_CHECK(StandardMethodCodec::EncodeMethodCall(*back) == once);
    }
    if (const auto reply = StandardMethodCodec::DecodeEnvelope(data, size)) {
        ByteList once;
        switch (reply->kind) {
        case ReplyKind::Success: once = StandardMethodCodec::EncodeSuccessEnvelope(reply->result); break;
        case ReplyKind::Error: once = StandardMethodCodec::EncodeErrorEnvelope(reply->errorCode, reply->errorMessage, reply->errorDetails); break;
        case ReplyKind::NotImplemented: once = StandardMethodCodec::EncodeNotImplementedEnvelope(); break;
        case ReplyKind::Empty: FUZZ_CHECK(size == 0); return 0;
        }
        const auto back = StandardMethodCodec::DecodeEnvelope(once);
        FUZZ_CHECK(back && back->kind == reply->kind && back->result == reply->result && back->errorCode == reply->errorCode &&
                   back->errorMessage == reply->errorMessage && back->errorDetails == reply->errorDetails);
    }
    if (const auto value = StandardMessageCodec::DecodeValue(data, size)) {
        const ByteList once = StandardMessageCodec::EncodeValue(*value);
        const auto back = StandardMessageCodec::DecodeValue(once);
        FUZZ_CHECK(back && *back == *value);
        FUZZ_CHECK(StandardMessageCodec::EncodeValue(*back) == once);
    }
    return 0;
}
