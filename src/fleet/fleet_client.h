// The fleet archive over one connection: the schema, a push of local items,
// and the look-ups. Blocking; one thread at a time (the fleet's worker, a
// command-line run on a pool thread, a benchmark's thread).
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "fleet/fleet_items.h"
#include "fleet/fleet_service.h"
#include "fleet/pg_connection.h"
#include "model/session.h"

namespace orvato {

struct FleetPushReport {
    int pushed = 0;       // items the fleet did not hold, now stored
    int alreadyThere = 0; // held already (an earlier push, another technician)
    // "FILE: why" for each item that could not be stored; it stays waiting.
    QStringList failed;
    // Set when the link to the fleet broke: the items not tried wait for the next push.
    QString lost;
    int notTried = 0;
    bool complete() const { return failed.isEmpty() && lost.isEmpty(); }
};

// Told of the item being sent and how many of its bytes went so far.
using FleetProgress = std::function<void(const FleetItem &, qint64 bytesSent)>;

// A stored document: its file name and bytes.
struct FleetDocument {
    QString fileName;
    QByteArray content;
};

class FleetClient {
public:
    // url checked by checkFleetUrl. The error is libpq's reason in one line.
    static Result<std::unique_ptr<FleetClient>> connect(const QString &url);

    // The schema created or brought up to date; its version.
    Result<int> init();
    // Each item the fleet lacks, in its own transaction; the ledger notes what
    // the fleet holds. An error when the schema is wrong or the fleet could
    // not be asked at all.
    Result<FleetPushReport> push(const QList<FleetItem> &items, FleetLedger *ledger = nullptr, const FleetProgress &progress = {});
    // Which of ids the fleet holds.
    Result<QSet<QString>> held(const QStringList &ids);

    Result<BoardHistory> history(quint32 serial);
    Result<Session> fetchSession(const QString &id);
    Result<FleetDocument> fetchDocument(const QString &id);
    Result<std::optional<FleetVisit>> lastVisit(quint32 serial);

    PgConnection &connection() { return *_db; }

private:
    explicit FleetClient(std::unique_ptr<PgConnection> db) : _db(std::move(db)) {}
    // Whether the item was stored now (false: it was there already).
    Result<bool> pushSession(const FleetItem &item, const FleetProgress &progress);
    Result<bool> pushDocument(const FleetItem &item);
    Result<Unit> ensureMonths(const QSet<qint64> &monthStartsMs);

    std::unique_ptr<PgConnection> _db;
    bool _schemaChecked = false;
    QSet<qint64> _monthsMade;
};

// The whole round a push makes: the local archive listed, the fleet reached,
// every waiting item sent, the ledger saved. An error (one line) when the
// fleet cannot be reached or refuses the schema.
Result<FleetPushReport> pushLocalArchive(const QString &url, const FleetProgress &progress = {});

// "2026-12-18 09:00:00.250+00" for ms since the epoch, as COPY reads a timestamptz.
char *writeCopyTime(char *out, qint64 ms);

} // namespace orvato
