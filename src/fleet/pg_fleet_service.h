// FleetService over PostgreSQL. Lives on the UI thread; its worker, a pool
// of one thread that never expires, owns the connection, so statements run
// one at a time in the order asked and the window never waits for the network.
#pragma once

#include <QThreadPool>

#include <memory>

#include "fleet/fleet_service.h"

namespace orvato {

class FleetClient;

class PgFleetService final : public FleetService {
    Q_OBJECT
public:
    // url checked by checkFleetUrl.
    explicit PgFleetService(QString url);
    // Waits for the statement running, if any (a connect is bounded by its timeout).
    ~PgFleetService() override;

    bool enabled() const override { return true; }
    QString statusText() const override { return _status; }
    void pushSoon() override;
    bool isPushing() const { return _pushing; }

    QCoro::Task<Result<BoardHistory>> history(quint32 serial) override;
    QCoro::Task<Result<QString>> fetchSession(QString id) override;
    QCoro::Task<Result<QString>> fetchReport(QString id) override;
    QCoro::Task<Result<std::optional<FleetVisit>>> lastVisit(quint32 serial) override;

signals:
    // After each push, whatever its outcome.
    void pushFinished();

private:
    QCoro::Task<void> runPushes();
    // On the worker only.
    Result<FleetClient *> client();
    QString pushOnWorker();

    void setStatus(const QString &text);

    QString _url;
    QString _status;
    bool _pushing = false;
    bool _again = false;
    std::unique_ptr<FleetClient> _client; // the worker's
    QThreadPool _worker;
};

} // namespace orvato
