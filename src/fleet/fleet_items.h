// What the local archive holds for the fleet: every finished session and every
// kept settings file and report, each named by its identity, and the small
// ledger that remembers which of them the fleet is known to hold (and the
// identities already worked out, so a file is hashed once). Stateless
// functions and a value type; any thread, one ledger per thread.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "functional_programming_utils/result.h"

namespace orvato {

enum class FleetItemKind { session, settingsFile, report };

struct FleetItem {
    FleetItemKind kind = FleetItemKind::session;
    // SHA-256 of the board's serial and the file's bytes, in hex: the same
    // item pushed from anywhere, any number of times, is one row.
    QString id;
    QString path; // the local file
    std::optional<quint32> serial;
    QString technician;
    QString programVersion;
    QString boardType;
    QDateTime time; // a session's start; when a copy was written
    QJsonObject facts; // a kept copy's facts as kept
    QString dump;      // a kept copy's registers as a settings file's text
};

// The identity of content for the board serial (none: unknown).
QString fleetItemId(std::optional<quint32> serial, const QByteArray &content);

// The serial of a session's board name ("Orvato-987654"); none for another name.
std::optional<quint32> serialOfBoardName(const std::optional<QString> &boardName);

// archiveFolder()/Fleet/ledger.json: {"format": 1, "files": {PATH: {"size":
// N, "modified": MS, "id": ID}}, "inFleet": [ID, ...]}. Written atomically;
// one that cannot be read is started afresh (it only saves work and counts).
class FleetLedger {
public:
    static QString defaultPath();
    static FleetLedger load(const QString &path = defaultPath());
    Result<QString> save() const;

    // The identity worked out for this file as it is now (same size and time).
    std::optional<QString> knownId(const QString &path, qint64 size, qint64 modifiedMs) const;
    void rememberId(const QString &path, qint64 size, qint64 modifiedMs, const QString &id);
    // Files not seen in the last listing are forgotten.
    void keepOnly(const QSet<QString> &paths);

    bool inFleet(const QString &id) const { return _inFleet.contains(id); }
    void setInFleet(const QString &id) { _inFleet.insert(id); }

private:
    struct FileEntry {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        QString id;
    };
    QString _path;
    QHash<QString, FileEntry> _files;
    QSet<QString> _inFleet;
};

// Every item of the local archive (sessions of sessionsFolder, kept copies of
// archiveFolder()), identities from ledger or worked out and noted in it. A
// session still being recorded (a journal beside it, or this process still
// writing it) is left for a later push; files that cannot be read are skipped.
QList<FleetItem> localFleetItems(FleetLedger &ledger, const QString &sessionsFolder);

// One session file as an item; an error when it is not a session or is being recorded.
Result<FleetItem> sessionFleetItem(const QString &path, FleetLedger *ledger = nullptr);

// How many of items the ledger does not know in the fleet.
qsizetype fleetItemsWaiting(const QList<FleetItem> &items, const FleetLedger &ledger);

// The item's file name, for messages.
QString fleetItemName(const FleetItem &item);

} // namespace orvato
