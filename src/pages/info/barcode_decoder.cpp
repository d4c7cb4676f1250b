#include "barcode_decoder.h"

#include <ZXing/ReadBarcode.h>

namespace orvato {

std::optional<QString> decodeBarcode(const QImage &picture) {
    if (picture.isNull()) return std::nullopt;
    // Codes are read on brightness alone; one byte a pixel is the cheapest view.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid() && !result.text().empty()) return QString::fromStdString(result.text());
    }
    return std::nullopt;
}

} // namespace orvato
