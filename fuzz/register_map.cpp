// The register map: every entry's fields, then the values the expert tools
// show and accept for each register it describes.
#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "support/asset_folder.h"
#include "support/input.h"
#include "utils/dot_env.h"

#include <algorithm>
#include <bit>
#include <cmath>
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
            // Edge patterns, a few plain floats, and the map's own default.
            QList<quint32> patterns{0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0x7F800000u, 0xFFFFFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x43660000u, 0x3DCCCCCDu, 0xC2F6E979u};
            if (const auto byDefault = defaultPattern(reg)) patterns.append(*byDefault);
            for (const quint32 pattern : patterns) {
                const QString shown = formatValueByType(reg.dataType, LongWord::fromUInt(pattern));
                (void)rangeError(reg, pattern);
                const auto parsed = parseUint(reg.dataType, shown.trimmed());
                if (reg.dataType != BoardRegisterDataType::float_) {
                    // What is shown of a register is accepted back as the same pattern.
                    if (parsed.isSuccess()) FUZZ_CHECK(parsed.value() == pattern);
                    continue;
                }
                // A float is shown with at most four significant fractional
                // digits (after its leading zeros), cut, not rounded: a finite
                // one is accepted back within what the cut drops; infinities
                // and not-a-numbers are no value to write.
                const float value = std::bit_cast<float>(pattern);
                if (!std::isfinite(value)) {
                    FUZZ_CHECK(parsed.isError());
                    continue;
                }
                FUZZ_CHECK(parsed.isSuccess());
                const float back = std::bit_cast<float>(parsed.value());
                FUZZ_CHECK(std::isfinite(back));
                FUZZ_CHECK(std::fabs(double(back) - double(value)) <= std::max(1e-3 * std::fabs(double(value)), 1e-8));
            }
            (void)registerWriteValue(config, reg.relativeAddress, QStringLiteral("1"));
        }
    }
    folder.restore(BoardConfiguration::registerListFile);
    return 0;
}
