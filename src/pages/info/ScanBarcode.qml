pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQml.Models
import QtMultimedia
import Orvato

// The route "scanner" (argument: {"target": the text field to fill}): the
// camera's preview with a clear window in a blurred, darker surround; the
// first code read goes into the target and closes the page. The camera runs
// only while the page is on top and goes with it.
Page {
    id: root

    objectName: "scanner"
    property var argument
    readonly property TextInput target: root.argument && root.argument.target ? root.argument.target : null
    readonly property bool hasCamera: scanner.cameraAvailable
    // Leaving stops the camera at once, before the page's closing transition ends.
    readonly property bool onTop: root.StackView.status === StackView.Active || root.StackView.status === StackView.Activating
    property string cameraError
    // 75 % of the width wide, half as high, in the middle of the body.
    readonly property rect window: Qt.rect(body.width * 0.125, (body.height - body.width * 0.375) / 2, body.width * 0.75, body.width * 0.375)

    function finish(text: string) {
        if (root.target)
            root.target.text = text;
        Navigation.close();
    }

    header: OrvatoAppBar {
        title: "Scanner"
        hasSecondary: false
        showLeading: true
        leadingGlyph: Icons.chevronLeft
        leadingName: "back"
        onLeadingTapped: Navigation.close()
    }

    // The camera exists only while the page is on top: leaving releases it,
    // and without a camera no capture pipeline is built at all.
    Instantiator {
        active: root.hasCamera && root.onTop
        delegate: CaptureSession {
            camera: Camera {
                active: true
                onErrorOccurred: (error, errorString) => root.cameraError = errorString
            }
            videoOutput: preview
        }
    }
    BarcodeScanner {
        id: scanner
        objectName: "barcodeScanner"
        videoSink: preview.videoSink
        onDetected: text => root.finish(text)
    }

    Item {
        id: body
        anchors.fill: parent

        Item {
            id: scene
            anchors.fill: parent
            Rectangle {
                anchors.fill: parent
                color: Theme.scannerBackground
            }
            VideoOutput {
                id: preview
                objectName: "preview"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
            }
        }
        // The surround: the preview sampled at a sixteenth of its size and
        // scaled back up smoothly, a blur that costs next to nothing.
        ShaderEffectSource {
            anchors.fill: parent
            sourceItem: scene
            hideSource: true
            smooth: true
            textureSize.width: Math.max(1, Math.round(width / 16))
            textureSize.height: Math.max(1, Math.round(height / 16))
        }
        // The window: the same preview at full sharpness.
        ShaderEffectSource {
            x: root.window.x
            y: root.window.y
            width: root.window.width
            height: root.window.height
            sourceItem: scene
            sourceRect: root.window
        }
        InvertedClipper {
            objectName: "invertedClipper"
            anchors.fill: parent
            window: root.window
            color: Theme.scannerShade
        }
        ViewFinder {
            objectName: "viewFinder"
            window: root.window
        }
        ScannerTextOverlay {
            window: root.window
        }
        Text {
            objectName: "cameraMissing"
            visible: !root.hasCamera || root.cameraError !== ""
            x: root.window.x + 16
            width: root.window.width - 32
            y: root.window.y + (root.window.height - height) / 2
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.onBrand
            font.pixelSize: 16
            text: root.hasCamera ? "The camera could not be started: " + root.cameraError : "No camera found on this device."
            textFormat: Text.PlainText
        }
    }
}
