/*
 * Decides which fleet service the window gets, and gives the answers of the one that reaches no
 * database. An empty URL makes a silent disabled service, and a URL that checkFleetUrl refuses
 * makes a disabled one that carries the reason. Otherwise PgFleetService receives the URL
 * unchanged.
 */
#include "fleet/fleet_services.h"

#include <QDir>

#include "fleet/fleet_url.h"
#include "fleet/pg_fleet_service.h"
#include "utils/files.h"

namespace orvato {

std::shared_ptr<FleetService> makeFleetService(const QString &fleetUrl) {
    if (fleetUrl.isEmpty()) return std::make_shared<DisabledFleetService>();
    auto checked = checkFleetUrl(fleetUrl);
    // The reason becomes statusText and, through refusal(), the error of each lookup too.
    if (checked.is_err()) return std::make_shared<DisabledFleetService>(QStringLiteral("Fleet: ") + checked.error());
    return std::make_shared<PgFleetService>(fleetUrl);
}

QString fleetCacheFolder() { return QDir(archiveFolder()).filePath(QStringLiteral("Fleet/Cache")); }

QString DisabledFleetService::refusal() const { return _why.isEmpty() ? QStringLiteral("no fleet is set up (FLEET_URL)") : _why; }

QCoro::Task<Result<BoardHistory>> DisabledFleetService::history(quint32) { co_return Result<BoardHistory>::err(refusal()); }
QCoro::Task<Result<QString>> DisabledFleetService::fetchSession(QString) { co_return Result<QString>::err(refusal()); }
QCoro::Task<Result<QString>> DisabledFleetService::fetchReport(QString) { co_return Result<QString>::err(refusal()); }
QCoro::Task<Result<std::optional<FleetVisit>>> DisabledFleetService::lastVisit(quint32) { co_return Result<std::optional<FleetVisit>>::err(refusal()); }

} // namespace orvato
