#include "barcode_scanner.h"

#include "barcode_decoder.h"
#include "utils/off_ui_thread.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace orvato {

BarcodeScanner::BarcodeScanner(QObject *parent) : QObject(parent) {}

void BarcodeScanner::setVideoSink(QVideoSink *sink) {
    if (sink == _sink) return;
    disconnect(_frames);
    _sink = sink;
    // The sink may announce frames from the camera's thread: they are queued to this one.
    if (sink) _frames = connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) { offerFrame(frame); });
    emit videoSinkChanged();
}

bool BarcodeScanner::cameraAvailable() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

bool BarcodeScanner::offerFrame(const QVideoFrame &frame) {
    if (!frame.isValid()) return false;
    // The conversion to a picture is part of the pool thread's work.
    return offer([frame] { return frame.toImage(); });
}

bool BarcodeScanner::offerImage(const QImage &picture) {
    return offer([picture] { return picture; });
}

bool BarcodeScanner::offer(std::function<QImage()> picture) {
    if (_busy || _found) return false;
    setBusy(true);
    // The pool work holds only its own copy of the frame: it may outlive the page.
    QCoro::connect(offUiThread([picture = std::move(picture)] { return decodeBarcode(picture()); }), this,
                   [this](const std::optional<QString> &text) {
                       setBusy(false);
                       if (!text || _found) return;
                       _found = true;
                       emit detected(*text);
                   });
    return true;
}

void BarcodeScanner::setBusy(bool busy) {
    if (busy == _busy) return;
    _busy = busy;
    emit busyChanged();
}

} // namespace orvato
