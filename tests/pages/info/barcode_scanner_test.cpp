// The scanner's reading: pictures made here with zxing-cpp's writer go through
// the camera's own path (a video frame to the scanner) and the picture path;
// one frame in flight at a time, the first text reported once.
#include "pages/info/barcode_decoder.h"
#include "pages/info/barcode_scanner.h"

#include "support/await.h"
#include "support/made_barcodes.h"

#include <gtest/gtest.h>

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

using namespace orvato;
using namespace orvato::testing;

namespace {

// A video frame holding the picture, as a camera delivers one.
QVideoFrame frameOf(const QImage &picture) {
    // The row copy below counts four bytes a pixel, which holds for ARGB32 whatever format the
    // picture came in.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(argb.size(), QVideoFrameFormat::pixelFormatFromImageFormat(QImage::Format_ARGB32)));
    // A frame that cannot be mapped is returned as an invalid one, which the decoding test catches
    // with isValid before offering it.
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    // Copied row by row because the frame may pad its rows: a picture 300 wide has 1200 bytes of
    // pixels a row, but bytesPerLine may be larger.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
    // Writing must end here, so that the scanner can map the same frame for reading.
    frame.unmap();
    return frame;
}

// What one scanner reported.
struct Reports {
    QStringList texts;
    explicit Reports(BarcodeScanner &scanner) {
        // The lambda keeps the address of this Reports, so the object must stay where it was built
        // for as long as the scanner can emit.
        QObject::connect(&scanner, &BarcodeScanner::detected, &scanner, [this](const QString &text) { texts << text; });
    }
};

// One code to draw and read back. The name becomes part of the test's name, so it must be unique
// and hold only letters and digits.
struct MadeCode {
    const char *name;
    ZXing::BarcodeFormat format;
    QString text;
    QSize size;
};

// Runs each code through both tests: as a frame through the scanner, which answers later, and as a
// picture through decodeBarcode, which answers at once.
class Decoding : public ::testing::TestWithParam<MadeCode> {};

TEST_P(Decoding, ACameraFrameOfTheCodeGivesTheTextEncoded) {
    const MadeCode &code = GetParam();
    BarcodeScanner scanner;
    Reports reports(scanner);
    const QVideoFrame frame = frameOf(barcodePicture(code.format, code.text, code.size));
    ASSERT_TRUE(frame.isValid());
    ASSERT_TRUE(scanner.offerFrame(frame));
    ASSERT_TRUE(waitUntil([&] { return !scanner.busy(); }));
    // Comparing the whole list checks the count as well as the text. It relies on detected being
    // emitted no later than busy turns false.
    EXPECT_EQ(reports.texts, QStringList{code.text});
}

TEST_P(Decoding, APictureOfTheCodeGivesTheSameText) {
    const MadeCode &code = GetParam();
    EXPECT_EQ(decodeBarcode(barcodePicture(code.format, code.text, code.size)), std::optional<QString>(code.text));
}

// The texts differ in kind: EAN-13 needs a valid check digit at the end (the weighted sum here is
// 89, so 1), Code 128 mixes cases and has a space, and the QR code carries a letter outside ASCII.
INSTANTIATE_TEST_SUITE_P(Codes, Decoding,
                         ::testing::Values(MadeCode{"Ean13", ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"), {300, 120}},
                                           MadeCode{"Code128", ZXing::BarcodeFormat::Code128, QStringLiteral("ORV-2207-a41 7"), {380, 120}},
                                           MadeCode{"QrCode", ZXing::BarcodeFormat::QRCode, QStringLiteral("SN:1041/22 Ø"), {180, 180}},
                                           MadeCode{"DataMatrix", ZXing::BarcodeFormat::DataMatrix, QStringLiteral("1041220731"), {140, 140}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BarcodeScanner, APictureWithoutACodeReportsNothing) {
    BarcodeScanner scanner;
    Reports reports(scanner);
    EXPECT_EQ(decodeBarcode(pictureWithoutCode()), std::nullopt);
    EXPECT_EQ(decodeBarcode(QImage()), std::nullopt) << "a null picture";
    ASSERT_TRUE(scanner.offerFrame(frameOf(pictureWithoutCode())));
    ASSERT_TRUE(waitUntil([&] { return !scanner.busy(); }));
    EXPECT_TRUE(reports.texts.isEmpty());
    EXPECT_FALSE(scanner.offerFrame(QVideoFrame())) << "an empty frame is not decoded";
    EXPECT_FALSE(scanner.busy());
}

TEST(BarcodeScanner, FramesArrivingWhileOneIsDecodedAreDropped) {
    BarcodeScanner scanner;
    Reports reports(scanner);
    const QImage code = barcodePicture(ZXing::BarcodeFormat::Code128, QStringLiteral("ORV-1041"));
    // A picture without a code keeps the scanner busy but ends in no report, so a text seen after
    // the wait could only come from the frame that should have been dropped.
    ASSERT_TRUE(scanner.offerImage(pictureWithoutCode()));
    EXPECT_TRUE(scanner.busy());
    EXPECT_FALSE(scanner.offerFrame(frameOf(code))) << "the decoder is still on the first frame";
    ASSERT_TRUE(waitUntil([&] { return !scanner.busy(); }));
    EXPECT_TRUE(reports.texts.isEmpty()) << "the dropped frame was never read";

    EXPECT_TRUE(scanner.offerFrame(frameOf(code))) << "free again";
    ASSERT_TRUE(waitUntil([&] { return !reports.texts.isEmpty(); }));
    EXPECT_EQ(reports.texts, QStringList{QStringLiteral("ORV-1041")});
}

TEST(BarcodeScanner, OnlyTheFirstTextIsReported) {
    BarcodeScanner scanner;
    Reports reports(scanner);
    ASSERT_TRUE(scanner.offerImage(barcodePicture(ZXing::BarcodeFormat::QRCode, QStringLiteral("first"), {180, 180})));
    ASSERT_TRUE(waitUntil([&] { return !scanner.busy(); }));
    // The scanner is idle by now, so this refusal comes from the text already reported and not
    // from a decoding still under way.
    EXPECT_FALSE(scanner.offerImage(barcodePicture(ZXing::BarcodeFormat::QRCode, QStringLiteral("second"), {180, 180})));
    EXPECT_EQ(reports.texts, QStringList{QStringLiteral("first")});
}

} // namespace
