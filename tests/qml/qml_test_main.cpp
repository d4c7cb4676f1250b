// Runs the tst_*.qml view tests against the Orvato module, over an engine with
// the simulated board (views such as the placeholder read the application state).
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "support/qt_quick_leaks.h"

#include "bootstrapper.h"
#include "utils/service_registry.h"

Q_IMPORT_QML_PLUGIN(OrvatoPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        qputenv("ORVATO_SESSIONS_DIR", _sessions.path().toUtf8());
        qputenv("ORVATO_ARCHIVE_DIR", _archive.path().toUtf8());
        orvato::StartupOptions options;
        options.forceSimulate = true;
        auto made = orvato::setup(options);
        if (made.is_err()) qFatal("start-up failed: %s", qPrintable(made.error()));
        _registry = std::move(made.value());
        orvato::ServiceRegistry::setGlobal(_registry.get());
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
    void cleanupTestCase() { orvato::ServiceRegistry::setGlobal(nullptr); }

private:
    QTemporaryDir _sessions;
    QTemporaryDir _archive;
    std::unique_ptr<orvato::ServiceRegistry> _registry;
};

QUICK_TEST_MAIN_WITH_SETUP(orvato_views, Setup)

#include "qml_test_main.moc"
