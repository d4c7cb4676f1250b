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

// Where a fetched file goes: one name per fleet item, so a second fetch finds the
// same file. Every part is the fleet's text, and any technician can write there:
// none may lead out of the cache.
QString cachePath(const QString &id, const QString &baseName, const QString &extension) {
    return QDir(fleetCacheFolder()).filePath(safeFileNamePart(baseName) + QLatin1Char('-') + safeFileNamePart(id.left(12)) + QLatin1Char('.') + extension);
}

} // namespace

PgFleetService::PgFleetService(QString url) : _url(std::move(url)) {
    _worker.setMaxThreadCount(1);
    _worker.setExpiryTimeout(-1);
}

PgFleetService::~PgFleetService() {
    _closing = true;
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

template <typename T>
Result<T> PgFleetService::withClient(const std::function<Result<T>(FleetClient &)> &work) {
    const bool kept = _client != nullptr;
    for (int attempt = 0; attempt < (kept ? 2 : 1); ++attempt) {
        if (!_client || !_client->connection().isAlive()) {
            _client.reset();
            auto connected = FleetClient::connect(_url);
            if (connected.is_err()) return Result<T>::err(connected.error());
            _client = std::move(connected.value());
        }
        Result<T> done = work(*_client);
        if (_client->connection().isAlive() || attempt == 1 || !kept) return done;
    }
    return Result<T>::err(QStringLiteral("the fleet cannot be reached"));
}

QString PgFleetService::pushOnWorker() {
    FleetLedger ledger = FleetLedger::load();
    const QList<FleetItem> items = localFleetItems(ledger, storageFolder());
    auto report = withClient<FleetPushReport>([&](FleetClient &c) { return c.push(items, &ledger, {}, [this] { return _closing.load(); }); });
    (void)ledger.save();
    const QString waiting = itemsWaiting(fleetItemsWaiting(items, ledger));
    if (report.is_err()) return waiting + QStringLiteral("; ") + report.error();
    if (!report.value().lost.isEmpty()) return waiting + QStringLiteral("; the fleet went away: ") + report.value().lost;
    if (!report.value().failed.isEmpty()) return waiting + QStringLiteral("; ") + report.value().failed.first();
    return waiting;
}

QCoro::Task<Result<BoardHistory>> PgFleetService::history(quint32 serial) {
    auto work = QtConcurrent::run(&_worker, [this, serial] {
        return withClient<BoardHistory>([serial](FleetClient &c) { return c.history(serial); });
    });
    co_return co_await std::move(work);
}

QCoro::Task<Result<QString>> PgFleetService::fetchSession(QString id) {
    auto work = QtConcurrent::run(&_worker, [this, id] {
        auto session = withClient<Session>([&id](FleetClient &c) { return c.fetchSession(id); });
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
        auto document = withClient<FleetDocument>([&id](FleetClient &c) { return c.fetchDocument(id); });
        if (document.is_err()) return Result<QString>::err(document.error());
        // Opened with whatever the desktop opens a PDF with: never under the
        // fleet's own extension, which could name a program to run.
        const QFileInfo name(document.value().fileName);
        return writeFileAtomically(cachePath(id, name.completeBaseName(), QStringLiteral("pdf")), document.value().content);
    });
    co_return co_await std::move(work);
}

QCoro::Task<Result<std::optional<FleetVisit>>> PgFleetService::lastVisit(quint32 serial) {
    auto work = QtConcurrent::run(&_worker, [this, serial] {
        return withClient<std::optional<FleetVisit>>([serial](FleetClient &c) { return c.lastVisit(serial); });
    });
    co_return co_await std::move(work);
}

} // namespace orvato
