// The alarm catalogue, and the per-family support lists read against it.
#include "boards/alarm_config_loader.h"
#include "support/asset_folder.h"
#include "support/input.h"

#include <cstdio>
#include <cstdlib>

using namespace orvato;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto &folder = fuzz::assetFolder();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // Even bytes go to the catalogue, odd ones to a support list: one input
    // seldom suits both, and the catalogue must load for the lists to be read.
    const bool supportList = size > 0 && (data[0] & 1);
    const QString file = supportList ? AlarmConfigLoader::supportListFile(QStringLiteral("summit")) : AlarmConfigLoader::mappingFile;
    folder.put(file, supportList ? bytes.mid(1) : bytes);
    const auto loader = AlarmConfigLoader::init(folder.bundle());
    if (loader.is_ok()) {
        for (const Board board : {Board::summit, Board::ridge}) {
            const auto supported = loader.value()->getSupported(board);
            if (supported.is_ok()) FUZZ_CHECK(supported.value().size() <= loader.value()->list().size());
        }
    }
    folder.restore(file);
    return 0;
}
