// The scanner page's reader: takes the camera's frames (or pictures), decodes
// one at a time on a pool thread and reports the first text found, once.
// Frames that arrive while one is being decoded are dropped, so the preview
// never waits for the decoder. Lives on the UI thread, made by its page.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace orvato {

class BarcodeScanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The preview's sink: every frame it shows is offered to the decoder.
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Whether the device has a camera to scan with, read when the page is made.
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)
public:
    explicit BarcodeScanner(QObject *parent = nullptr);

    QVideoSink *videoSink() const { return _sink; }
    void setVideoSink(QVideoSink *sink);
    // A frame is being decoded.
    bool busy() const { return _busy; }
    bool cameraAvailable() const;

    // Each returns whether the frame was taken for decoding: false while
    // another is in flight or once a text has been found.
    Q_INVOKABLE bool offerFrame(const QVideoFrame &frame);
    Q_INVOKABLE bool offerImage(const QImage &picture);

signals:
    void videoSinkChanged();
    void busyChanged();
    // The first text read; emitted once.
    void detected(const QString &text);

private:
    bool offer(std::function<QImage()> picture);
    void setBusy(bool busy);

    QPointer<QVideoSink> _sink;
    QMetaObject::Connection _frames;
    bool _busy = false;
    bool _found = false; // a text was reported: nothing more is decoded
};

} // namespace orvato
