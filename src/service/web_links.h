// The platform's web browser and its internet reachability, as the
// information pages need them. The window supplies the real ones; tests their
// own, so no test ever opens a page. UI thread.
#pragma once

#include <QObject>
#include <QUrl>

namespace orvato {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when no browser took the address (not reported to the user).
    virtual bool launch(const QUrl &url) = 0;
};

class InternetReachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool connected() const = 0;
signals:
    void connectedChanged(bool connected);
};

} // namespace orvato
