#include "utils/platform/registry_values_win32.h"

#include <windows.h>

#include <cstring>

namespace orvato {

namespace {

// The registry's limit on the length of a value name, in characters.
constexpr DWORD kLongestName = 16383;
// A value rewritten this often while being read is given up on.
constexpr int kRetries = 8;

class OpenKey {
public:
    explicit OpenKey(HKEY key) : _key(key) {}
    ~OpenKey() { RegCloseKey(_key); }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;
    HKEY get() const { return _key; }

private:
    HKEY _key;
};

// Registry text need not end in a terminator, and may carry more than one.
std::wstring textOf(const std::vector<BYTE> &data, DWORD bytes) {
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(&text[0], data.data(), text.size() * sizeof(wchar_t));
    const auto end = text.find_last_not_of(L'\0');
    text.resize(end == std::wstring::npos ? 0 : end + 1);
    return text;
}

} // namespace

std::optional<RegistryEntries> readLocalMachineValues(const std::wstring &key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return std::nullopt;
    const OpenKey open(handle);

    DWORD longestName = 0; // characters, without the terminator
    DWORD largestData = 0; // bytes
    if (RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName, &largestData, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(largestData + sizeof(wchar_t));

    RegistryEntries values;
    int retries = 0;
    for (DWORD index = 0;;) {
        DWORD nameLength = DWORD(name.size());
        DWORD dataBytes = DWORD(data.size());
        DWORD type = REG_NONE;
        const LSTATUS status = RegEnumValueW(handle, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_MORE_DATA) {
            // A value written since the sizes were taken. The data's size is
            // reported back, the name's is not: that one takes the largest there is.
            if (++retries > kRetries) return std::nullopt;
            if (dataBytes > data.size()) data.resize(dataBytes + sizeof(wchar_t));
            else name.resize(kLongestName + 1);
            continue;
        }
        if (status != ERROR_SUCCESS) return std::nullopt;
        std::optional<std::wstring> text;
        if (type == REG_SZ) text = textOf(data, dataBytes);
        values.emplace_back(std::wstring(name.data(), nameLength), std::move(text));
        ++index;
        retries = 0;
    }
    return values;
}

} // namespace orvato
