// Failures the user must hear of after the view that started the work has
// gone (a configuration word saved as its dialog closed): the application
// window shows each one in its error dialog. One per process; UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace orvato {

class ErrorReports : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ErrorReports &instance();
    // The same instance for every engine; no engine owns it.
    static ErrorReports *create(QQmlEngine *, QJSEngine *);

    void report(const QString &message) { emit reported(message); }

signals:
    void reported(const QString &message);

private:
    ErrorReports() = default;
};

} // namespace orvato
