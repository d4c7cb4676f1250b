/*
 * Opens addresses through the desktop's services and tracks whether the system reports internet
 * access. The connected state is read once at construction, then follows Qt's reachability signal.
 */
#include "service/quick/platform_links.h"

#include <QDesktopServices>
#include <QNetworkInformation>

namespace orvato {

bool DesktopUrlLauncher::launch(const QUrl &url) { return QDesktopServices::openUrl(url); }

namespace {
// Unknown counts as connected: only a report of no internet disables a search.
bool isConnected(QNetworkInformation::Reachability r) {
    using R = QNetworkInformation::Reachability;
    return r == R::Online || r == R::Unknown;
}
} // namespace

SystemReachability::SystemReachability(QObject *parent) : InternetReachability(parent) {
    // The default backend is tried first, then one chosen for reachability. If neither loads,
    // _connected keeps its initial true and no signal is ever emitted.
    if (!QNetworkInformation::loadDefaultBackend() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    auto *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return;
    _connected = isConnected(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
        const bool now = isConnected(r);
        // Several reachability levels map to one answer, so listeners hear only real changes.
        if (now == _connected) return;
        _connected = now;
        emit connectedChanged(now);
    });
}

} // namespace orvato
