// Loads rtulink_plugin.dll the way the application loads its plug-ins, asks it
// on the "libmodbus" channel and checks each answer; prints every answer.
// Usage: rtulink_plugin_test_host [DLL [EXPECTED-VERSION-TEXT]]
// Exit status 0 only when every check held.
#include "orvato_method_codec.h"
#include "orvato_plugin_host_core.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using orvato::codec::EncodableValue;
using orvato::codec::MethodCall;
using orvato::codec::ReplyKind;
using orvato::codec::StandardMethodCodec;
using orvato::plugin_host::Bytes;
using orvato::plugin_host::PluginHost;

namespace {

int failures = 0;
int checks = 0;

// A failed check is counted and the run goes on, so a caller must still test a pointer or optional
// itself before using it.
void check(bool ok, const std::string &what) {
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

// The version from the kernel itself, not through the version test the plug-in
// uses, so the two can disagree when the plug-in is wrong.
std::optional<std::string> ExpectedFromKernel() {
    // Exported by ntdll but declared only in the driver kit's headers.
    using RtlGetVersionFn = LONG(WINAPI *)(RTL_OSVERSIONINFOW *);
    // This call adds no reference to the module, so there is nothing to free.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return std::nullopt;
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!rtlGetVersion) return std::nullopt;
    RTL_OSVERSIONINFOW info{};
    // The size tells the call which structure it is given, so it must be set first.
    info.dwOSVersionInfoSize = sizeof info;
    if (rtlGetVersion(&info) != 0) return std::nullopt;
    std::printf("kernel reports %lu.%lu build %lu\n", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    // The minor version counts only when the major ones are equal: 10.0 is at least 6.2 because 10
    // > 6.
    auto atLeast = [&](ULONG major, ULONG minor) {
        return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
    };
    // These texts are compared whole with the plug-in's answer, so they must match
    // PlatformVersionText() to the letter, including the trailing space of the last one.
    if (atLeast(10, 0)) return std::string("Windows 10+");
    if (atLeast(6, 2)) return std::string("Windows 8");
    if (atLeast(6, 1)) return std::string("Windows 7");
    return std::string("Windows ");
}

std::string Describe(const std::optional<Bytes> &reply) {
    if (!reply) return "no answer";
    auto envelope = StandardMethodCodec::DecodeEnvelope(*reply);
    if (!envelope) return "undecodable reply";
    switch (envelope->kind) {
    case ReplyKind::Empty: return "empty reply";
    case ReplyKind::NotImplemented: return "not implemented";
    case ReplyKind::Error: return "error " + envelope->errorCode;
    case ReplyKind::Success:
        if (auto *text = envelope->result.getIf<std::string>()) return "success \"" + *text + "\"";
        return "success (not a text)";
    }
    // Reached only by a kind outside the cases above.
    return "?";
}

// Runs `action` with standard error going to a file and returns what was written.
std::string CaptureStandardError(const std::function<void()> &action) {
    // Text buffered earlier must leave before the switch, or it would land in the file and count
    // as the action's.
    std::fflush(stderr);
    char dir[MAX_PATH], path[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, dir) || !GetTempFileNameA(dir, "rtl", 0, path)) return "<no temporary file>";
    // GetTempFileNameA has already created the file. Binary mode keeps a line end as a single
    // "\n", which the comparison with the expected line relies on.
    int file = _open(path, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    // Descriptor 2 is standard error; the duplicate keeps its old target open so that it can be
    // put back.
    int saved = _dup(2);
    _dup2(file, 2);
    action();
    // Without this flush, text still in the buffer would go to the restored target and be missing
    // from the result.
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::string text;
    // Writing left the shared file position at the end, so reading has to start over from 0.
    _lseek(file, 0, SEEK_SET);
    char buffer[512];
    int n;
    while ((n = _read(file, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    _close(file);
    DeleteFileA(path);
    return text;
}

std::string Hex(const Bytes &bytes) {
    std::string out;
    // Room for two digits and the ending null. The bytes EE and 00 come out as "ee 00", the space
    // being added before each byte but the first.
    char b[4];
    for (auto c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += out.empty() ? "" : " ";
        out += b;
    }
    return out.empty() ? "(no bytes)" : out;
}

} // namespace

int main(int argc, char **argv) {
    std::string dll = argc > 1 ? argv[1] : "rtulink_plugin.dll";
    std::optional<std::string> expectedArgument;
    if (argc > 2) expectedArgument = argv[2];

    // In "out/rtulink_plugin.dll" the last separator is at 3, so the name starts at 4; without a
    // separator the whole path is the name.
    std::string fileName = dll.substr(dll.find_last_of("/\\") == std::string::npos ? 0 : dll.find_last_of("/\\") + 1);
    auto name = orvato::plugin_host::pluginNameOf(fileName, {"", ".dll"});
    if (!name) {
        std::printf("FAIL: %s is not named like a plug-in\n", fileName.c_str());
        return 1;
    }
    HMODULE library = LoadLibraryA(dll.c_str());
    if (!library) {
        std::printf("FAIL: cannot load %s (error %lu)\n", dll.c_str(), GetLastError());
        return 1;
    }
    // The export's name is derived from the file name, so a renamed DLL fails here even when its
    // code is unchanged.
    std::string entryName = orvato::plugin_host::entryPointOf(*name);
    auto entry = reinterpret_cast<OrvatoPluginRegisterFunction>(reinterpret_cast<void *>(GetProcAddress(library, entryName.c_str())));
    if (!entry) {
        std::printf("FAIL: %s has no export %s\n", dll.c_str(), entryName.c_str());
        return 1;
    }

    {
        // The host lives in this inner block so that it is gone before FreeLibrary; destroying it
        // later could call into code that is no longer loaded.
        PluginHost host;
        host.registerPlugin(*name, entry);
        check(host.hasHandler("libmodbus"), "the plug-in handles the channel libmodbus");

        // The version query.
        auto reply = host.sendNow("libmodbus", StandardMethodCodec::EncodeMethodCall({"getPlatformVersion", EncodableValue()}));
        std::printf("getPlatformVersion -> %s\n", Describe(reply).c_str());
        auto envelope = reply ? StandardMethodCodec::DecodeEnvelope(*reply) : std::nullopt;
        // No reply, an undecodable one, another kind and a result that is not text all end as null
        // here. The pointer refers into envelope, which must outlive it.
        const std::string *text = envelope && envelope->kind == ReplyKind::Success ? envelope->result.getIf<std::string>() : nullptr;
        check(text != nullptr, "getPlatformVersion succeeds with a text");
        if (text) {
            auto fromKernel = ExpectedFromKernel();
            // A kernel version that cannot be read counts as a failure and does not silently skip
            // the comparison.
            check(fromKernel.has_value(), "the kernel reports its version");
            if (fromKernel) check(*text == *fromKernel, "the answer matches the kernel's version " + *fromKernel);
            if (expectedArgument) check(*text == *expectedArgument, "the answer is \"" + *expectedArgument + "\"");
        }

        // Method names are matched case-sensitively.
        for (const char *other : {"getplatformversion", "GetPlatformVersion", ""}) {
            auto r = host.sendNow("libmodbus", StandardMethodCodec::EncodeMethodCall({other, EncodableValue(int32_t{1})}));
            std::printf("\"%s\" -> %s\n", other, Describe(r).c_str());
            // The order of the tests matters: the reply is dereferenced only when present, and the
            // envelope only when it decoded.
            check(r && StandardMethodCodec::DecodeEnvelope(*r) && StandardMethodCodec::DecodeEnvelope(*r)->kind == ReplyKind::NotImplemented,
                  std::string("\"") + other + "\" is not implemented");
        }

        // Messages that are no method call.
        Bytes valid = StandardMethodCodec::EncodeMethodCall({"getPlatformVersion", EncodableValue()});
        Bytes trailing = valid;
        // One byte more than a well-formed call, which shows whether leftovers after the argument
        // are refused.
        trailing.push_back(0);
        const std::vector<std::pair<const char *, Bytes>> malformed = {
            {"empty message", {}},
            {"unknown type", {0xEE, 0x00}},
            {"name cut short", {6, 18, 'g', 'e', 't'}},
            {"name is a number", {3, 1, 0, 0, 0, 0}},
            {"no argument", Bytes(valid.begin(), valid.end() - 1)},
            {"trailing byte", trailing},
        };
        // Compared with the whole captured text, so a second line or a missing line end fails too.
        const std::string expectedLine = "Unable to construct method call from message on channel libmodbus\n";
        for (const auto &[label, message] : malformed) {
            std::optional<Bytes> r;
            // The reply comes out through r, since the capture returns only the text. If no
            // temporary file can be made, the action does not run, r stays without a value and
            // both checks below fail.
            std::string err = CaptureStandardError([&] { r = host.sendNow("libmodbus", message); });
            // The format has no line end of its own: the captured text brings one, and "(nothing)"
            // is given one.
            std::printf("malformed (%s: %s) -> %s; standard error: %s", label, Hex(message).c_str(),
                        r && r->empty() ? "empty reply" : Describe(r).c_str(), err.empty() ? "(nothing)\n" : err.c_str());
            check(r && r->empty(), std::string(label) + " is answered empty");
            check(err == expectedLine, std::string(label) + " is reported on standard error");
        }
        // Covers the ten messages sent above: one version query, three other names and six
        // malformed ones.
        check(host.pendingResponseCount() == 0, "every call was answered");

        // The destruction handler frees the registrar's wrapper, and with it the channel.
        host.destroyRegistrars();
        check(!host.hasHandler("libmodbus"), "destroying the registrar releases the channel");
        check(host.handlerCount() == 0, "no handler outlives its registrar");
    }
    FreeLibrary(library);

    std::printf("rtulink_plugin: %d of %d checks held\n", checks - failures, checks);
    return failures == 0 ? 0 : 1;
}
