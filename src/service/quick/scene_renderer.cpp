#include "service/quick/scene_renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

#include "utils/logging.h"

namespace orvato {

QString openGlRendererName() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString text = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return text;
}

bool isSoftwareRasteriser(const QString &glRenderer) {
    static const QStringList names{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"), QStringLiteral("swrast"),
                                   QStringLiteral("Software Rasterizer"), QStringLiteral("SwiftShader")};
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &n) { return glRenderer.contains(n, Qt::CaseInsensitive); });
}

void chooseSceneRenderer() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) return;
    // Direct3D on Windows and Metal on macOS are Qt's own business.
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return;
    const QString renderer = openGlRendererName();
    if (!isSoftwareRasteriser(renderer)) return;
    qCInfo(lcUi).noquote() << "OpenGL is" << renderer << "(no GPU): the window is drawn by Qt Quick's software renderer";
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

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
