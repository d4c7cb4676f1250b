// Reads the first barcode in a picture (EAN, UPC, Code 39/93/128, ITF,
// Codabar, QR, Data Matrix, Aztec, PDF417) with zxing-cpp. Pure function: runs
// on any thread, the scanner calls it on a pool thread.
#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace orvato {

// The text of the first code found that carries one; nullopt when none does
// (no code, an unreadable one, an empty or null picture).
std::optional<QString> decodeBarcode(const QImage &picture);

} // namespace orvato
