#include "fleet/pg_fleet_service.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include "fleet/fleet_client.h"
#include "fleet/fleet_services.h"
#include "utils/files.h"

namespace orvato {

namespace {

QString itemsWaiting(qsizetype n) {
    if (n == 0) return QStringLiteral("Fleet: up to date");
    return n == 1 ? QStringLiteral("Fleet: 1 item waiting") : QStringLiteral("Fleet: %1 items waiting").arg(n);
}

// Where a fetched file goes: one name per fleet item, so a second fetch finds the same file.
QString cachePath(const QString &id, const QString &baseName, const QString &extension) {
    return QDir(fleetCacheFolder()).filePath(safeFileNamePart(baseName) + QLatin1Char('-') + id.left(12) + QLatin1Char('.') + extension);
}

} // namespace

PgFleetService::PgFleetService(QString url) : _url(std::move(url)) {
    _worker.setMaxThreadCount(1);
    _worker.setExpiryTimeout(-1);
}

PgFleetService::~PgFleetService() {
    _worker.waitForDone();
    _client.reset();
}

void PgFleetService::setStatus(const QString &text) {
    if (text == _status) return;
    _status = text;
    emit statusChanged();
}

void PgFleetService::pushSoon() {
    if (_pushing) {
        _again = true;
        return;
    }
    _pushing = true;
    setStatus(QStringLiteral("Fleet: pushing…"));
    runPushes();
}

QCoro::Task<void> PgFleetService::runPushes() {
    QPointer<PgFleetService> self(this);
    do {
        _again = false;
        // A named local: g++ 12 destroys a temporary in a co_await expression twice.
        auto pushing = QtConcurrent::run(&_worker, [this] { return pushOnWorker(); });
        const QString status = co_await std::move(pushing);
        if (!self) co_return;
        setStatus(status);
    } while (_again);
    _pushing = false;
    emit pushFinished();
}

Result<FleetClient *> PgFleetService::client() {
    if (!_client || !_client->connection().isAlive()) {
        _client.reset();
        auto connected = FleetClient::connect(_url);
        if (connected.is_err()) return Result<FleetClient *>::err(connected.error());
        _client = std::move(connected.value());
    }
    return Result<FleetClient *>::ok(_client.get());
}

QString PgFleetService::pushOnWorker() {
    FleetLedger ledger = FleetLedger::load();
    const QList<FleetItem> items = localFleetItems(ledger, storageFolder());
    auto c = client();
    auto report = c.is_ok() ? c.value()->push(items, &ledger) : Result<FleetPushReport>::err(c.error());
    (void)ledger.save();
    const QString waiting = itemsWaiting(fleetItemsWaiting(items, ledger));
    if (report.is_err()) return waiting + QStringLiteral("; ") + report.error();
    if (!report.value().lost.isEmpty()) return waiting + QStringLiteral("; the fleet went away: ") + report.value().lost;
    if (!report.value().failed.isEmpty()) return waiting + QStringLiteral("; ") + report.value().failed.first();
    return waiting;
}

QCoro::Task<Result<BoardHistory>> PgFleetService::history(quint32 serial) {
    auto work = QtConcurrent::run(&_worker, [this, serial] {
        auto c = client();
        return c.is_ok() ? c.value()->history(serial) : Result<BoardHistory>::err(c.error());
    });
    co_return co_await std::move(work);
}

QCoro::Task<Result<QString>> PgFleetService::fetchSession(QString id) {
    auto work = QtConcurrent::run(&_worker, [this, id] {
        auto c = client();
        if (c.is_err()) return Result<QString>::err(c.error());
        auto session = c.value()->fetchSession(id);
        if (session.is_err()) return Result<QString>::err(session.error());
        const Session &s = session.value();
        return writeFileAtomically(cachePath(id, s.uuid(), QStringLiteral("json")), [&s](QIODevice &file) {
            return s.writeJson([&file](const char *data, qsizetype size) { return file.write(data, size) == size; });
        });
    });
    co_return co_await std::move(work);
}

QCoro::Task<Result<QString>> PgFleetService::fetchReport(QString id) {
    auto work = QtConcurrent::run(&_worker, [this, id] {
        auto c = client();
        if (c.is_err()) return Result<QString>::err(c.error());
        auto document = c.value()->fetchDocument(id);
        if (document.is_err()) return Result<QString>::err(document.error());
        const QFileInfo name(document.value().fileName);
        const QString extension = name.suffix().isEmpty() ? QStringLiteral("pdf") : safeFileNamePart(name.suffix());
        return writeFileAtomically(cachePath(id, name.completeBaseName(), extension), document.value().content);
    });
    co_return co_await std::move(work);
}

QCoro::Task<Result<std::optional<FleetVisit>>> PgFleetService::lastVisit(quint32 serial) {
    auto work = QtConcurrent::run(&_worker, [this, serial] {
        auto c = client();
        return c.is_ok() ? c.value()->lastVisit(serial) : Result<std::optional<FleetVisit>>::err(c.error());
    });
    co_return co_await std::move(work);
}

} // namespace orvato
