// Which renderer draws the window's scene. Called once by every program that
// shows the window, after the QGuiApplication exists and before the first
// window is created. UI thread.
#pragma once

#include <QString>

namespace orvato {

// Leaves the scene to Qt's default renderer.
void chooseSceneRenderer();

// The renderer the window's scene uses, in words ("OpenGL", "software", ...).
QString sceneRendererName();

} // namespace orvato
