#include "service/quick/scene_renderer.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace orvato {

void chooseSceneRenderer() {}

QString sceneRendererName() {
    switch (QQuickWindow::graphicsApi()) {
    case QSGRendererInterface::Software: return QStringLiteral("software");
    case QSGRendererInterface::OpenGL: return QStringLiteral("OpenGL");
    case QSGRendererInterface::Vulkan: return QStringLiteral("Vulkan");
    case QSGRendererInterface::Direct3D11: return QStringLiteral("Direct3D 11");
    case QSGRendererInterface::Metal: return QStringLiteral("Metal");
    case QSGRendererInterface::OpenVG: return QStringLiteral("OpenVG");
    case QSGRendererInterface::Null: return QStringLiteral("none");
    default: return QStringLiteral("unknown");
    }
}

} // namespace orvato
