#include "service/quick/scene_renderer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#ifdef ORVATO_HAVE_XCB
#include <QGuiApplication>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define ORVATO_ASK_X_SERVER
#endif
#endif

#include "utils/logging.h"

namespace orvato {

namespace {

// On X, a client renders on the GPU only through DRI3 or DRI2: a server
// offering neither (Xvfb, a display forwarded over ssh) leaves OpenGL to the
// CPU. Asked of the server, so no OpenGL driver is loaded to find it out.
// Nothing when the display is not X.
std::optional<bool> xServerRendersOnGpu() {
#ifdef ORVATO_ASK_X_SERVER
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    bool direct = false;
    for (const char *name : {"DRI3", "DRI2"}) {
        const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, uint16_t(std::strlen(name)), name);
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
        direct = direct || (reply && reply->present);
        std::free(reply);
    }
    return direct;
#else
    return std::nullopt;
#endif
}

} // namespace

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
    if (xServerRendersOnGpu() == false) {
        qCInfo(lcUi) << "The X server offers no direct rendering (no GPU): the window is drawn by Qt Quick's software renderer";
    } else {
        // Loads the OpenGL driver, which a GPU found then uses anyway.
        const QString renderer = openGlRendererName();
        if (!isSoftwareRasteriser(renderer)) return;
        qCInfo(lcUi).noquote() << "OpenGL is" << renderer << "(no GPU): the window is drawn by Qt Quick's software renderer";
    }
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
