/*
 * Fills the state of the information pages from the registry's services. Each constructor that
 * takes only a parent hands on to its overload with the global registry, so that registry must be
 * in place before QML makes one of these objects. Addresses and register rows are taken once, at
 * construction; the connection state follows its service, and the technician is read again after a
 * save.
 */
#include "pages/info/info_holders.h"

#include "boards/board_configuration.h"
#include "service/web_links.h"
#include "utils/environment.h"
#include "utils/technician.h"

namespace orvato {

AboutUsCubit::AboutUsCubit(QObject *parent) : AboutUsCubit(*ServiceRegistry::global(), parent) {}

AboutUsCubit::AboutUsCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    const auto &env = service<Environment>();
    // Filled by position: the order must match the members of AboutUsState. All five are QUrl, so
    // the compiler would not notice two swapped.
    _state.publish({env.websiteUrl(), env.productsUrl(), env.downloadsUrl(), env.faqUrl(), env.contactsUrl()});
}

void AboutUsCubit::openLink(const QUrl &url) {
    if (url.isEmpty()) return;
    service<UrlLauncher>().launch(url);
}

SupportViewModel::SupportViewModel(QObject *parent) : SupportViewModel(*ServiceRegistry::global(), parent) {}

SupportViewModel::SupportViewModel(ServiceRegistry &registry, QObject *parent) : ViewModel(registry, parent) {
    auto &reachability = service<InternetReachability>();
    _connected = reachability.connected();
    connect(&reachability, &InternetReachability::connectedChanged, this, [this](bool now) { updateViewWith([&] { _connected = now; }); });
    updateView();
}

QUrl SupportViewModel::supportPage(const QString &serial) const {
    // Trailing slashes go first, so a base ending in "help//" and the serial 123 give
    // "help/app/123".
    QString base = service<Environment>().supportUrl().toString();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + QStringLiteral("/app/") + serial, QUrl::TolerantMode);
}

void SupportViewModel::pushWebViewPage(const QString &serial) { service<UrlLauncher>().launch(supportPage(serial)); }

TechnicianCubit::TechnicianCubit(QObject *parent) : TechnicianCubit(*ServiceRegistry::global(), parent) {}

TechnicianCubit::TechnicianCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) { _read(); }

void TechnicianCubit::save(const QString &name) {
    saveTechnicianName(name);
    // Read back rather than taken from the text typed, so the page shows what technicianName() now
    // answers.
    _read();
}

void TechnicianCubit::_read() { _state.publish({technicianName(), technicianFromEnvironment()}); }

HelpParametersCubit::HelpParametersCubit(QObject *parent) : HelpParametersCubit(*ServiceRegistry::global(), parent) {}

HelpParametersCubit::HelpParametersCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    QList<QVariantList> rows;
    for (const BoardRegister &r : service<BoardConfiguration>().boardRegisters())
        rows.append({QString::number(r.relativeAddress), r.description, true});
    _rows.setRows(rows);
}

} // namespace orvato
