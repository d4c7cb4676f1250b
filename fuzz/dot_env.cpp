// Both .env files: the program's own settings and the register map's addresses.
#include "boards/board_configuration.h"
#include "support/asset_folder.h"
#include "support/input.h"
#include "utils/dot_env.h"
#include "utils/environment.h"

#include <cstdio>
#include <cstdlib>

using namespace orvato;

// The same bytes are tried as each file in turn. The first is restored before the second is
// replaced, so the two loaders are tested apart, each with a DotEnv of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto &folder = fuzz::assetFolder();
    const QByteArray bytes = fuzz::bytesOf(data, size);

    folder.put(EnvironmentImpl::fileName, bytes);
    DotEnv settings;
    const auto env = EnvironmentImpl::init(folder.bundle(), settings);
    if (env.is_ok()) {
        // What start-up reads next of a loaded file.
        (void)env.value()->simulateBoardName();
        (void)env.value()->supportUrl().toString();
    }
    folder.restore(EnvironmentImpl::fileName);

    folder.put(BoardConfiguration::settingsFile, bytes);
    DotEnv addresses;
    const auto config = BoardConfiguration::init(folder.bundle(), addresses);
    // A refused file is a normal outcome; a map that does load must hold at least one register.
    if (config.is_ok()) FUZZ_CHECK(!config.value()->boardRegisters().isEmpty());
    folder.restore(BoardConfiguration::settingsFile);
    return 0;
}
