// Which renderer draws the window's scene. Called once by every program that
// shows the window, after the QGuiApplication exists and before the first
// window is created. UI thread.
#pragma once

#include <QString>

namespace orvato {

// Where OpenGL would be rasterised on the CPU (an X server without DRI, as
// Xvfb or ssh -X; Mesa's llvmpipe, softpipe or swrast on a laptop without a
// GPU driver), the window is drawn by Qt Quick's software renderer: it
// repaints only what changed, where OpenGL through llvmpipe redraws the whole
// window on the CPU at every frame. A renderer the user names
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept, and so is Qt's own choice on
// every other machine.
void chooseSceneRenderer();

// What this display's OpenGL names itself ("llvmpipe (LLVM 15.0.6, 256 bits)",
// "Mesa Intel(R) UHD Graphics 620"); empty when it gives no context.
QString openGlRendererName();

// True for the names OpenGL gives itself when it runs on the CPU.
bool isSoftwareRasteriser(const QString &glRenderer);

// The renderer the window's scene uses, in words ("OpenGL", "software", ...).
QString sceneRendererName();

} // namespace orvato
