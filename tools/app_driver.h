// Runs the real QML application in-process and drives it like a user would:
// finds views by objectName, clicks them, waits for conditions with a hard
// limit, grabs the window. Used by the end-to-end tests and the screenshot
// tool. UI thread; needs a QGuiApplication.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QQmlExpression>
#include <QtQml/qqml.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "bootstrapper.h"
#include "libmodbus/modbus_worker.h"
#include "service/quick/quick_file_dialogs.h"
#include "service/web_links.h"
#include "utils/service_registry.h"

namespace orvato::tools {

// Records the addresses the program would open: no test or picture opens a page.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool launch(const QUrl &url) override {
        opened.append(url);
        return true;
    }
};

// The internet as the test sets it.
class ScriptedReachability final : public InternetReachability {
public:
    bool connected() const override { return _connected; }
    void set(bool connected) {
        if (connected == _connected) return;
        _connected = connected;
        emit connectedChanged(connected);
    }

private:
    bool _connected = true;
};

// The window on the simulated board, in the given variant (empty: by platform).
inline StartupOptions simulatedBoard(const QString &formFactor = {}) {
    StartupOptions options;
    options.forceSimulate = true;
    options.formFactor = formFactor;
    return options;
}

// The window whose Wi-Fi link looks for the board on this machine's port.
inline StartupOptions boardOnLocalPort(int port, std::optional<QString> assetsDir = std::nullopt) {
    StartupOptions options;
    options.assetsDir = std::move(assetsDir);
    LinkSettings links;
    links.wifiHost = QStringLiteral("127.0.0.1");
    links.wifiPort = port;
    options.linkSettings = links;
    return options;
}

class AppDriver {
public:
    // Empty error: started. Otherwise what went wrong.
    QString start(StartupOptions options) {
        if (!options.systemSettingsFile) options.systemSettingsFile = QString(); // the machine's own changes no run
        auto made = setup(std::move(options));
        if (made.is_err()) return made.error();
        registry = std::move(made.value());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ServiceRegistry::setGlobal(registry.get());
        static const bool styled = (QQuickStyle::setStyle(QStringLiteral("Material")), true); // once per process
        (void)styled;
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvato/common_widgets/OrvatoApplication.qml")));
        if (engine->rootObjects().isEmpty()) return QStringLiteral("the QML application did not load");
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        if (!window) return QStringLiteral("the root is not a window");
        registry->add<FileDialogs>(fileDialogs ? fileDialogs : std::make_shared<QuickFileDialogs>(engine.get(), window));
        registry->add<ShareSheet>(std::make_shared<FolderShareSheet>());
        registry->add<UrlLauncher>(links);
        registry->add<InternetReachability>(internet);
        if (!QTest::qWaitForWindowExposed(window)) return QStringLiteral("the window was not shown");
        return {};
    }

    ~AppDriver() {
        engine.reset(); // views go before the services they use
        ModbusWorker::deliverPending(std::chrono::seconds(5)); // reads on the line end while their readers exist
        ServiceRegistry::setGlobal(nullptr);
    }

    // Every object named `name` under the window, items and popups alike.
    QList<QObject *> findAll(const QString &name) const {
        QList<QObject *> out;
        if (window) collect(window->contentItem(), name, out);
        return out;
    }
    // The first such object that is shown (a popup that is open, a visible item).
    QObject *findShown(const QString &name) const {
        for (QObject *o : findAll(name))
            if (isShown(o)) return o;
        return nullptr;
    }
    static bool isShown(QObject *o) {
        if (auto *item = qobject_cast<QQuickItem *>(o)) return item->isVisible() && item->opacity() > 0;
        return o->property("opened").toBool(); // a popup, once its opening transition is over
    }

    bool waitFor(const std::function<bool()> &condition, int ms = 15000) const {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms) return false;
            QTest::qWait(20);
        }
        return true;
    }
    QObject *waitForShown(const QString &name, int ms = 15000) const {
        QObject *found = nullptr;
        waitFor([&] { return (found = findShown(name)) != nullptr; }, ms);
        return found;
    }
    // Until nothing of that name is on screen, closing transitions included.
    bool waitForGone(const QString &name, int ms = 15000) const {
        return waitFor(
            [&] {
                for (QObject *o : findAll(name))
                    if (o->property("visible").toBool() && (!qobject_cast<QQuickItem *>(o) || isShown(o))) return false;
                return true;
            },
            ms);
    }

    // A left click in the middle of the shown, enabled item named `name`, once
    // no page change is under way and the item has come to rest.
    bool click(const QString &name, int ms = 15000) const {
        return clickFound([&] { return qobject_cast<QQuickItem *>(findShown(name)); }, ms);
    }
    // The same for the shown item named `name` that says `text`: one of several
    // rows alike (the questions of a setting).
    bool clickText(const QString &name, const QString &text, int ms = 15000) const {
        return clickFound(
            [&]() -> QQuickItem * {
                for (QObject *o : findAll(name))
                    if (isShown(o) && o->property("text").toString() == text) return qobject_cast<QQuickItem *>(o);
                return nullptr;
            },
            ms);
    }
    bool clickFound(const std::function<QQuickItem *()> &find, int ms) const {
        QElapsedTimer timer;
        timer.start();
        QObject *stack = findAll(QStringLiteral("navigator")).value(0);
        QPointer<QQuickItem> item;
        QPointF centre;
        int still = 0;
        while (timer.elapsed() < ms) {
            QTest::qWait(40);
            if (stack && stack->property("busy").toBool()) continue; // a page change takes no input
            if (!item || !isShown(item)) {
                item = find();
                still = 0;
                if (!item) continue;
            }
            if (!item->isEnabled() || item->width() <= 0) continue;
            bringIntoView(item);
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            still = now == centre ? still + 1 : 0;
            centre = now;
            if (still >= 2) {
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
                return true;
            }
        }
        return false;
    }
    // As a technician scrolls to what lies below the fold: the nearest view that
    // scrolls moves just enough to show the item whole (a small window).
    static void bringIntoView(QQuickItem *item) {
        for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
            if (!view->inherits("QQuickFlickable")) continue;
            const QRectF shown = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
            double shift = 0;
            if (shown.top() < 0)
                shift = shown.top();
            else if (shown.bottom() > view->height())
                shift = std::min(shown.bottom() - view->height(), shown.top());
            if (shift == 0) return;
            const double top = view->property("originY").toDouble() - view->property("topMargin").toDouble();
            const double bottom = view->property("originY").toDouble() + view->property("contentHeight").toDouble() +
                                  view->property("bottomMargin").toDouble() - view->height();
            view->setProperty("contentY", std::clamp(view->property("contentY").toDouble() + shift, top, std::max(top, bottom)));
            return;
        }
    }
    // Clicks the field named `name` and types text into it key by key.
    bool type(const QString &name, const QString &text) const {
        if (!click(name)) return false;
        for (QChar c : text) QTest::keyClick(window, c.toLatin1());
        return true;
    }
    QString text(const QString &name) const {
        QObject *o = findShown(name);
        return o ? o->property("text").toString() : QString();
    }
    // The page on top of the navigation stack.
    QString currentPage() const {
        QObject *stack = findAll(QStringLiteral("navigator")).value(0);
        auto *page = stack ? qvariant_cast<QQuickItem *>(stack->property("currentItem")) : nullptr;
        return page ? page->objectName() : QString();
    }
    // Opens a route the way a screen does, for routes no button of the
    // variant leads to (the scanner on a desktop).
    bool openRoute(const QString &name) const {
        QQmlExpression open(qmlContext(window), window, QStringLiteral("Navigation.open(\"%1\")").arg(name));
        open.evaluate();
        return !open.hasError();
    }
    // Leaves the top route, as its back button would.
    bool closeRoute() const {
        QQmlExpression close(qmlContext(window), window, QStringLiteral("Navigation.close()"));
        close.evaluate();
        return !close.hasError();
    }
    bool grab(const QString &path) const {
        QTest::qWait(400); // transitions and animations
        return window->grabWindow().save(path);
    }

    std::shared_ptr<RecordingUrlLauncher> links = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<ScriptedReachability> internet = std::make_shared<ScriptedReachability>();
    // Set before start(): the file dialogs to use instead of the window's own.
    std::shared_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<ServiceRegistry> registry;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

private:
    // Once each: an item can be reached through its QObject parent and its visual parent alike.
    static void collect(QObject *o, const QString &name, QList<QObject *> &out) {
        QSet<QObject *> seen;
        collect(o, name, out, seen);
    }
    static void collect(QObject *o, const QString &name, QList<QObject *> &out, QSet<QObject *> &seen) {
        if (seen.contains(o)) return;
        seen.insert(o);
        if (o->objectName() == name) out << o;
        for (QObject *child : o->children()) collect(child, name, out, seen);
        if (auto *item = qobject_cast<QQuickItem *>(o))
            for (QQuickItem *child : item->childItems()) collect(child, name, out, seen);
    }
};

} // namespace orvato::tools
