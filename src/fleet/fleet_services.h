// The registry's FleetService: the one on PostgreSQL when FLEET_URL is set,
// a disabled one otherwise (or, with the reason as its status, when FLEET_URL
// is refused). UI thread; the database work runs on the service's own worker.
#pragma once

#include <memory>

#include "fleet/fleet_service.h"

namespace orvato {

// fleetUrl as resolveFleetUrl gives it: empty means no fleet.
std::shared_ptr<FleetService> makeFleetService(const QString &fleetUrl);

// Nothing pushed, nothing found; statusText is why (empty: no fleet was asked for).
class DisabledFleetService final : public FleetService {
    Q_OBJECT
public:
    explicit DisabledFleetService(QString why = {}) : _why(std::move(why)) {}
    bool enabled() const override { return false; }
    QString statusText() const override { return _why; }
    void pushSoon() override {}
    QCoro::Task<Result<BoardHistory>> history(quint32 serial) override;
    QCoro::Task<Result<QString>> fetchSession(QString id) override;
    QCoro::Task<Result<QString>> fetchReport(QString id) override;
    QCoro::Task<Result<std::optional<FleetVisit>>> lastVisit(quint32 serial) override;

private:
    QString refusal() const;
    QString _why;
};

// The folder fetched sessions and reports are written to: archiveFolder()/Fleet/Cache.
QString fleetCacheFolder();

} // namespace orvato
