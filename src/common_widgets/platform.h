// Which variant of the screens to build: desktop or the narrow mobile one.
// Read when a view is built. UI thread.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvato {

class Platform : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
public:
    explicit Platform(QObject *parent = nullptr);
    bool desktop() const { return _desktop; }

private:
    bool _desktop = true;
};

} // namespace orvato
