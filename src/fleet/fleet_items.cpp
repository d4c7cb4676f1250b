/*
 * Works out which local files belong in the fleet archive and gives each an identity made from its
 * serial and content. Listing walks the sessions folder and the stored copies, builds an item for
 * each usable file and hashes only those the ledger does not recognise by size and modification
 * time. The ledger keeps two things between runs: the identities of files, trimmed to those still
 * present, and the ids known to be in the fleet. It lives in memory until save writes it, so a
 * caller must load it first and save it after listing or pushing.
 */
#include "fleet/fleet_items.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "fleet/fleet_url.h"
#include "utils/program_version.h"
#include "model/session.h"
#include "repository/session_files.h"
#include "repository/session_repository.h"
#include "repository/stored_copies.h"
#include "utils/files.h"
#include "utils/logging.h"
#include "utils/technician.h"

namespace orvato {

namespace {

// load ignores a ledger with any other number, so raising this makes every file be hashed anew and
// forgets what is in the fleet.
constexpr int kLedgerFormat = 1;

// The identity of a file as it is now: from the ledger, else hashed (and noted).
std::optional<QString> idOfFile(const QString &path, std::optional<quint32> serial, FleetLedger *ledger, QByteArray *content = nullptr) {
    // Size and time are taken before the bytes are read. If the file changes in between, the noted
    // stamp no longer fits it and the next lookup hashes again.
    const QFileInfo info(path);
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    // A caller that wants the content needs the file read anyway, so the ledger's shortcut is
    // skipped.
    if (ledger && !content)
        if (auto known = ledger->knownId(path, size, modified)) return known;
    auto bytes = readFile(path);
    if (bytes.is_err()) return std::nullopt;
    const QString id = fleetItemId(serial, bytes.value());
    if (ledger) ledger->rememberId(path, size, modified, id);
    if (content) *content = std::move(bytes.value());
    return id;
}

} // namespace

// Hashes the serial's digits, or "-" without one, then a newline, then the content, giving 64 hex
// digits. The newline keeps serial 1 with content "2x" apart from serial 12 with content "x". Any
// change to this recipe makes items already stored look new.
QString fleetItemId(std::optional<quint32> serial, const QByteArray &content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(serial ? QByteArray::number(*serial) : QByteArrayLiteral("-"));
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

// Orvato-1234 gives 1234. A bare prefix, trailing letters, or a number above 4294967295 gives
// none, as does a name with another prefix.
std::optional<quint32> serialOfBoardName(const std::optional<QString> &boardName) {
    static const QString prefix = QStringLiteral("Orvato-");
    if (!boardName || !boardName->startsWith(prefix)) return std::nullopt;
    bool ok = false;
    const quint32 serial = boardName->mid(prefix.size()).toUInt(&ok);
    return ok ? std::optional<quint32>(serial) : std::nullopt;
}

QString FleetLedger::defaultPath() { return QDir(archiveFolder()).filePath(QStringLiteral("Fleet/ledger.json")); }

FleetLedger FleetLedger::load(const QString &path) {
    FleetLedger ledger;
    // Set before any early return, so even an empty ledger knows where to save.
    ledger._path = path;
    if (!QFileInfo::exists(path)) return ledger;
    const auto text = readFile(path);
    const QJsonObject json = text.is_ok() ? QJsonDocument::fromJson(text.value()).object() : QJsonObject();
    // Unreadable text and broken JSON both end up as an empty object, whose format reads as 0, so
    // they are caught here too.
    if (json.value(QStringLiteral("format")).toInt() != kLedgerFormat) {
        logError(lcSession, path + QStringLiteral(": not a fleet ledger; started afresh"));
        return ledger;
    }
    const QJsonObject files = json.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject f = it.value().toObject();
        ledger._files.insert(it.key(), FileEntry{qint64(f.value(QStringLiteral("size")).toDouble()), qint64(f.value(QStringLiteral("modified")).toDouble()),
                                                 f.value(QStringLiteral("id")).toString()});
    }
    for (const auto &id : json.value(QStringLiteral("inFleet")).toArray()) ledger._inFleet.insert(id.toString());
    return ledger;
}

Result<QString> FleetLedger::save() const {
    QJsonObject files;
    for (auto it = _files.begin(); it != _files.end(); ++it)
        files.insert(it.key(), QJsonObject{{QStringLiteral("size"), it->size}, {QStringLiteral("modified"), it->modifiedMs}, {QStringLiteral("id"), it->id}});
    QStringList ids(_inFleet.begin(), _inFleet.end());
    // A set has no fixed order; sorting makes the same ledger give the same file.
    ids.sort();
    const QJsonObject json{{QStringLiteral("format"), kLedgerFormat}, {QStringLiteral("files"), files}, {QStringLiteral("inFleet"), QJsonArray::fromStringList(ids)}};
    return writeFileAtomically(_path, QJsonDocument(json).toJson(QJsonDocument::Compact));
}

std::optional<QString> FleetLedger::knownId(const QString &path, qint64 size, qint64 modifiedMs) const {
    const auto it = _files.find(path);
    // Both size and time must match; a file that differs in either is treated as unknown and
    // hashed again.
    if (it == _files.end() || it->size != size || it->modifiedMs != modifiedMs) return std::nullopt;
    return it->id;
}

void FleetLedger::rememberId(const QString &path, qint64 size, qint64 modifiedMs, const QString &id) { _files.insert(path, FileEntry{size, modifiedMs, id}); }

// erase returns the next entry, so the loop must not advance as well. Only file identities are
// dropped; the ids in the fleet stay.
void FleetLedger::keepOnly(const QSet<QString> &paths) {
    for (auto it = _files.begin(); it != _files.end();) it = paths.contains(it.key()) ? std::next(it) : _files.erase(it);
}

Result<FleetItem> sessionFleetItem(const QString &path, FleetLedger *ledger) {
    using R = Result<FleetItem>;
    // A file still being recorded would change after hashing, and its id would no longer fit its
    // content.
    if (QFileInfo::exists(SessionFiles::journalPath(path)) || SessionFiles::isClaimed(path)) return R::err(path + QStringLiteral(": still being recorded"));
    // The start and the board from the file's two ends; the samples are read at the push.
    const auto summary = SessionRepository::readSummary(path);
    if (summary.is_err()) return R::err(path + QStringLiteral(": ") + summary.error());
    FleetItem item;
    item.kind = FleetItemKind::session;
    item.path = path;
    // Must come before idOfFile, because the serial is part of the identity.
    item.serial = serialOfBoardName(summary.value().boardName);
    item.technician = technicianName();
    item.programVersion = programVersion();
    item.time = summary.value().time().toUTC();
    const auto id = idOfFile(path, item.serial, ledger);
    if (!id) return R::err(path + QStringLiteral(": cannot be read"));
    item.id = *id;
    return R::ok(item);
}

QList<FleetItem> localFleetItems(FleetLedger &ledger, const QString &sessionsFolder) {
    QList<FleetItem> items;
    QSet<QString> seen;
    const QDir sessions(sessionsFolder);
    for (const QString &name : sessions.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString path = sessions.filePath(name);
        // Noted before the checks, so a file skipped now keeps its ledger entry through keepOnly.
        seen.insert(path);
        // sessionFleetItem refuses such a file too, but as an error; testing here keeps a running
        // recording out of the log.
        if (QFileInfo::exists(SessionFiles::journalPath(path)) || SessionFiles::isClaimed(path)) continue;
        auto item = sessionFleetItem(path, &ledger);
        if (item.is_err()) {
            logError(lcSession, item.error());
            continue;
        }
        items.append(item.value());
    }
    for (const StoredCopyKind kind : {StoredCopyKind::settingsFile, StoredCopyKind::report}) {
        for (const StoredCopy &copy : listStoredCopies(kind)) {
            seen.insert(copy.filePath);
            FleetItem item;
            item.kind = kind == StoredCopyKind::report ? FleetItemKind::report : FleetItemKind::settingsFile;
            item.path = copy.filePath;
            item.serial = copy.facts.serial;
            // Copies that do not name a technician or program version take the present ones.
            item.technician = copy.facts.technician.isEmpty() ? technicianName() : copy.facts.technician;
            item.programVersion = copy.facts.programVersion.isEmpty() ? programVersion() : copy.facts.programVersion;
            item.boardType = copy.facts.boardType;
            item.time = copy.facts.time.toUTC();
            item.facts = storedCopyFactsJson(copy.facts, QFileInfo(copy.filePath).fileName());
            item.dump = copy.facts.dump;
            const auto id = idOfFile(copy.filePath, item.serial, &ledger);
            if (!id) continue;
            item.id = *id;
            items.append(item);
        }
    }
    // Only after both walks is seen complete; trimming earlier would drop entries for copies not
    // yet visited.
    ledger.keepOnly(seen);
    return items;
}

// Goes by the ledger alone, without asking the fleet, so an item stored from elsewhere counts as
// waiting until a push marks it.
qsizetype fleetItemsWaiting(const QList<FleetItem> &items, const FleetLedger &ledger) {
    return std::count_if(items.begin(), items.end(), [&](const FleetItem &i) { return !ledger.inFleet(i.id); });
}

QString fleetItemName(const FleetItem &item) { return QFileInfo(item.path).fileName(); }

} // namespace orvato
