// The register map: every entry's fields, then the values the expert tools
// show and accept for each register it describes.
#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "support/asset_folder.h"
#include "support/input.h"
#include "utils/dot_env.h"

#include <cstdio>
#include <cstdlib>

using namespace orvato;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto &folder = fuzz::assetFolder();
    folder.put(BoardConfiguration::registerListFile, fuzz::bytesOf(data, size));
    DotEnv dotEnv;
    const auto loaded = BoardConfiguration::init(folder.bundle(), dotEnv);
    if (loaded.is_ok()) {
        const BoardConfiguration &config = *loaded.value();
        FUZZ_CHECK(config.firstRegisterAddress() <= config.lastRegisterAddress());
        for (const BoardRegister &reg : config.boardRegisters()) {
            for (const quint32 pattern : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0x7F800000u, 0xFFFFFFFFu}) {
                const QString shown = formatValueByType(reg.dataType, LongWord::fromUInt(pattern));
                (void)rangeError(reg, pattern);
                // What is shown of a register is accepted back as the same pattern.
                const auto parsed = parseUint(reg.dataType, shown.trimmed());
                if (parsed.isSuccess() && reg.dataType != BoardRegisterDataType::float_) FUZZ_CHECK(parsed.value() == pattern);
            }
            (void)registerWriteValue(config, reg.relativeAddress, QStringLiteral("1"));
        }
    }
    folder.restore(BoardConfiguration::registerListFile);
    return 0;
}
