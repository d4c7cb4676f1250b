// The text values of one registry key under HKEY_LOCAL_MACHINE, read with the
// system's registry calls. Value names come back exactly as stored: the serial
// port map names its values like "\Device\VCP0", which a settings layer that
// treats backslashes as groups cannot list. Plain C++ without Qt, so the
// Windows test programs build it alone. Windows only; any thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvato {

// Name and data of each value, in the order the registry enumerates them; the
// data is nullopt for a value that is not text (REG_SZ), which the caller may
// refuse. nullopt when the key cannot be opened or read; an empty list for a
// key without values.
using RegistryEntries = std::vector<std::pair<std::wstring, std::optional<std::wstring>>>;
std::optional<RegistryEntries> readLocalMachineValues(const std::wstring &key);

} // namespace orvato
