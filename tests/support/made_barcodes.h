// Barcode pictures made by the tests themselves with zxing-cpp's writer: the
// code drawn black on white, set off-centre in a larger grey scene the way a
// camera would see a nameplate.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace orvato::testing {

inline QImage barcodePicture(ZXing::BarcodeFormat format, const QString &text, QSize codeSize = {300, 150}) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(12).encode(text.toStdString(), codeSize.width(), codeSize.height());
    QImage code(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) code.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QImage scene(640, 480, QImage::Format_RGB32);
    scene.fill(QColor(150, 150, 140));
    QPainter painter(&scene);
    painter.drawImage(QPoint(200, 120), code);
    return scene;
}

// The same scene with nothing to read on it.
inline QImage pictureWithoutCode() {
    QImage scene(640, 480, QImage::Format_RGB32);
    scene.fill(QColor(150, 150, 140));
    QPainter painter(&scene);
    painter.fillRect(QRect(200, 120, 300, 150), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QRect(200, 120, 300, 150), Qt::AlignCenter, QStringLiteral("Orvato 230 V 50 Hz"));
    return scene;
}

} // namespace orvato::testing
