// Short news the window shows for a few seconds over whatever is on screen:
// where an exported file went, and when the archive's copy of it could not be kept. One per engine; UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace orvato {

class ServiceRegistry;

class Notices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Follows the registry's saved files, when it has them.
    explicit Notices(ServiceRegistry *registry, QObject *parent = nullptr);
    static Notices *create(QQmlEngine *, QJSEngine *);

signals:
    void shown(const QString &message);
};

} // namespace orvato
