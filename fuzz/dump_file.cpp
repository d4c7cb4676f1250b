// A dump file read and checked as a load does before it touches a board:
// rows parsed and matched to the shipped register map, then the values of
// writable rows decoded and checked against their ranges.
#include "boards/board_configuration.h"
#include "boards/dump_file.h"
#include "boards/register_values.h"
#include "support/asset_folder.h"
#include "support/input.h"
#include "utils/dot_env.h"

#include <cstdio>
#include <cstdlib>

using namespace orvato;

namespace {

const BoardConfiguration &shippedMap() {
    static const std::shared_ptr<BoardConfiguration> config = [] {
        DotEnv dotEnv;
        auto loaded = BoardConfiguration::init(fuzz::assetFolder().bundle(), dotEnv);
        if (loaded.is_err()) {
            std::fprintf(stderr, "fuzz: the shipped register map does not load: %s\n", qPrintable(loaded.error()));
            std::abort();
        }
        return loaded.value();
    }();
    return *config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const BoardConfiguration &config = shippedMap();
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const auto rows = validateDump(text, config.boardRegisters());
    if (rows.is_err()) return 0;
    for (const DumpRow &row : rows.value()) {
        const auto reg = config.getBoardRegister(row.address);
        FUZZ_CHECK(reg.isSuccess());
        (void)formatValueByType(reg.value().dataType, LongWord::fromUInt(row.value));
        (void)rangeError(reg.value(), row.value);
        // A row written back is read as the same row.
        const auto again = dumpToRawList(_formatRow(row));
        FUZZ_CHECK(again.is_ok() && again.value().size() == 1);
        FUZZ_CHECK(again.value().first().address == row.address && again.value().first().value == row.value);
    }
    return 0;
}
