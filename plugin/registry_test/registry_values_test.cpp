// Reads one key under HKEY_LOCAL_MACHINE through readLocalMachineValues and
// compares it with what the caller wrote there; prints every value read.
// Usage: registry_values_test KEY --missing        the key must not open
//        registry_values_test KEY [NAME=DATA | NAME ...]  exactly these values, in
//        this order: NAME alone is a value that is not text
// Exit status 0 only when the reading matches.
#include "utils/platform/registry_values_win32.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string utf8(const std::wstring &text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

// Long texts are shown by their length and ends, so a cut one still shows.
std::string shown(const std::wstring &text) {
    if (text.size() <= 40) return "\"" + utf8(text) + "\"";
    return "\"" + utf8(text.substr(0, 12)) + "..." + utf8(text.substr(text.size() - 12)) + "\" (" + std::to_string(text.size()) + " characters)";
}

std::string shown(const std::optional<std::wstring> &data) { return data ? shown(*data) : std::string("(not text)"); }

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 2) {
        std::printf("usage: registry_values_test KEY [--missing | NAME=DATA ...]\n");
        return 2;
    }
    const std::wstring key = argv[1];
    const bool expectMissing = argc == 3 && std::wstring(argv[2]) == L"--missing";
    orvato::RegistryEntries expected;
    for (int i = 2; !expectMissing && i < argc; ++i) {
        const std::wstring pair = argv[i];
        const auto equals = pair.find(L'=');
        if (equals == std::wstring::npos) expected.emplace_back(pair, std::nullopt);
        else expected.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }

    const auto values = orvato::readLocalMachineValues(key);
    std::printf("HKLM\\%s: ", utf8(key).c_str());
    if (!values) {
        std::printf("cannot be opened\n");
        if (expectMissing) return 0;
        std::printf("FAIL: the key should open\n");
        return 1;
    }
    std::printf("%zu value(s)\n", values->size());
    for (const auto &[name, data] : *values) std::printf("  %s = %s\n", shown(name).c_str(), shown(data).c_str());
    if (expectMissing) {
        std::printf("FAIL: the key should not open\n");
        return 1;
    }

    int failures = 0;
    if (values->size() != expected.size()) {
        std::printf("FAIL: %zu value(s) expected\n", expected.size());
        ++failures;
    }
    for (size_t i = 0; i < values->size() && i < expected.size(); ++i) {
        if ((*values)[i] == expected[i]) continue;
        std::printf("FAIL: value %zu should be %s = %s\n", i, shown(expected[i].first).c_str(), shown(expected[i].second).c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
