// The window's side of the fleet archive: pushes what the local archive holds
// to the company's PostgreSQL in the background, says how far it got, and
// looks up a board's history. One instance in the registry; UI thread. The
// database is reached only from a worker thread of its own, so neither the
// window nor a recording ever waits for the network.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "functional_programming_utils/result.h"

namespace orvato {

// One item of a board's fleet history; id names it in the fleet.
struct FleetHistoryEntry {
    QString id;
    QDateTime time; // UTC; a session's start
    QString technician;
    qint64 seconds = 0; // sessions only
    qint64 samples = 0; // sessions only
    bool operator==(const FleetHistoryEntry &) const = default;
};

struct BoardHistory {
    quint32 serial = 0;
    QString board; // the board type last recorded; may be empty
    // Newest first.
    QList<FleetHistoryEntry> sessions;
    QList<FleetHistoryEntry> reports;
    QList<FleetHistoryEntry> dumps;
    bool operator==(const BoardHistory &) const = default;
};

// The settings a board was left with at a visit: the registers of its latest
// report or settings file in the fleet, as a settings file's text.
struct FleetVisit {
    QDateTime time;
    QString technician;
    QString dump;
};

class FleetService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
public:
    ~FleetService() override = default;

    // False without FLEET_URL: nothing is pushed and the drawer says nothing.
    virtual bool enabled() const = 0;
    // "Fleet: 3 items waiting", "Fleet: up to date", "Fleet: pushing…", or the last error in one line.
    virtual QString statusText() const = 0;
    // A push of everything the local archive holds that the fleet does not,
    // soon and in the background; a push asked for while one runs follows it.
    virtual void pushSoon() = 0;

    virtual QCoro::Task<Result<BoardHistory>> history(quint32 serial) = 0;
    // A session of the fleet written into a local file the archive's chart view opens; its path.
    virtual QCoro::Task<Result<QString>> fetchSession(QString id) = 0;
    // A report's PDF written into a local file; its path.
    virtual QCoro::Task<Result<QString>> fetchReport(QString id) = 0;
    // The board's latest report or settings file in the fleet that holds its registers; none when there is none.
    virtual QCoro::Task<Result<std::optional<FleetVisit>>> lastVisit(quint32 serial) = 0;

signals:
    void statusChanged();
};

} // namespace orvato
