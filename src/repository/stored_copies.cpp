/*
 * Stores a data file with a JSON file of facts beside it, in one folder per kind, and reads those
 * JSON files back into a list. keepStoredCopy picks a base name free for both files, writes the
 * data, then the JSON from storedCopyFactsJson. listStoredCopies starts from the JSON files
 * instead, has parseStoredCopyFacts check them and drops those it cannot use. Nothing is
 * remembered between calls; the folders are the only record.
 */
#include "repository/stored_copies.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include "utils/files.h"

namespace orvato {

namespace {

// Written into each JSON and demanded back exactly, so raising it makes parseStoredCopyFacts
// refuse the files already on disk, and they drop out of the list.
constexpr int factsFormat = 1;

QString kindFolderName(StoredCopyKind kind) {
    return kind == StoredCopyKind::report ? QStringLiteral("Reports") : QStringLiteral("Settings");
}

} // namespace

QString storedCopyKindName(StoredCopyKind kind) {
    return kind == StoredCopyKind::report ? QStringLiteral("report") : QStringLiteral("settingsFile");
}

QString storedCopiesFolder(StoredCopyKind kind) { return QDir(archiveFolder()).filePath(kindFolderName(kind)); }

// The time is written in UTC to the whole second: Qt::ISODate drops milliseconds, so facts taken
// at 09:33:12.480 read back as 09:33:12 and no longer compare equal.
QJsonObject storedCopyFactsJson(const StoredCopyFacts &facts, const QString &fileName) {
    QJsonObject json{
        {QStringLiteral("format"), factsFormat},
        {QStringLiteral("kind"), storedCopyKindName(facts.kind)},
        {QStringLiteral("file"), fileName},
        {QStringLiteral("board"), facts.boardType},
        {QStringLiteral("technician"), facts.technician},
        {QStringLiteral("programVersion"), facts.programVersion},
        {QStringLiteral("time"), facts.time.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("savedAs"), facts.savedAs},
        {QStringLiteral("values"), facts.values},
        {QStringLiteral("dump"), facts.dump},
    };
    if (facts.serial) json.insert(QStringLiteral("serial"), qint64(*facts.serial));
    return json;
}

Result<StoredCopyFacts> parseStoredCopyFacts(const QJsonObject &json) {
    using R = Result<StoredCopyFacts>;
    if (json.value(QStringLiteral("format")).toInt() != factsFormat) return R::err(QStringLiteral("unknown format"));
    StoredCopyFacts facts;
    const QString kind = json.value(QStringLiteral("kind")).toString();
    if (kind == storedCopyKindName(StoredCopyKind::report)) facts.kind = StoredCopyKind::report;
    else if (kind == storedCopyKindName(StoredCopyKind::settingsFile)) facts.kind = StoredCopyKind::settingsFile;
    else return R::err(QStringLiteral("unknown kind \"%1\"").arg(kind));
    if (json.contains(QStringLiteral("serial"))) {
        // -1 marks a value that is not a number, so text is refused like a negative. The range is
        // tested before the cast to qint64, which is undefined for a double it cannot hold; the
        // cast then exposes fractions: 12.5 becomes 12 and differs.
        const double serial = json.value(QStringLiteral("serial")).toDouble(-1);
        if (serial < 0 || serial > 4294967295.0 || serial != double(qint64(serial))) return R::err(QStringLiteral("bad serial number"));
        facts.serial = quint32(qint64(serial));
    }
    // A missing or mistyped text here reads as empty and is no error, unlike a bad format, kind or
    // time.
    facts.boardType = json.value(QStringLiteral("board")).toString();
    facts.technician = json.value(QStringLiteral("technician")).toString();
    facts.programVersion = json.value(QStringLiteral("programVersion")).toString();
    facts.time = QDateTime::fromString(json.value(QStringLiteral("time")).toString(), Qt::ISODate);
    if (!facts.time.isValid()) return R::err(QStringLiteral("bad time"));
    facts.time = facts.time.toUTC();
    facts.savedAs = json.value(QStringLiteral("savedAs")).toString();
    facts.values = json.value(QStringLiteral("values")).toObject();
    facts.dump = json.value(QStringLiteral("dump")).toString();
    return R::ok(std::move(facts));
}

Result<QString> keepStoredCopy(const StoredCopyFacts &facts, const QString &name, const QString &extension, const QByteArray &data) {
    const QDir folder(storedCopiesFolder(facts.kind));
    const QString stem = facts.time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         (facts.serial ? QStringLiteral("-%1").arg(*facts.serial) : QString()) + QStringLiteral("-") + safeFileNamePart(name);
    // Two copies in the same second keep both.
    QString base = stem;
    // Either file's existence takes the base name, so data left without its JSON is not
    // overwritten. The number is added to stem, not to base: the second copy ends in -2 and the
    // third in -3, not -2-3.
    for (int n = 2; QFileInfo::exists(folder.filePath(base + QStringLiteral(".") + extension)) ||
                    QFileInfo::exists(folder.filePath(base + QStringLiteral(".json")));
         ++n)
        base = stem + QStringLiteral("-%1").arg(n);
    const QString fileName = base + QStringLiteral(".") + extension;
    const Result<QString> copy = writeFileAtomically(folder.filePath(fileName), data);
    if (copy.isError()) return copy;
    const QByteArray json = QJsonDocument(storedCopyFactsJson(facts, fileName)).toJson(QJsonDocument::Indented);
    // If this fails, the data file stays behind unlisted, and a retry with the same arguments
    // takes the next number.
    const Result<QString> written = writeFileAtomically(folder.filePath(base + QStringLiteral(".json")), json);
    if (written.isError()) return written;
    return copy;
}

QList<StoredCopy> listStoredCopies(StoredCopyKind kind) {
    const QDir folder(storedCopiesFolder(kind));
    QList<StoredCopy> copies;
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const Result<QByteArray> text = readFile(info.filePath());
        if (text.isError()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(text.value());
        if (!doc.isObject()) continue;
        const QString fileName = doc.object().value(QStringLiteral("file")).toString();
        // The copy must lie in the folder: a JSON naming another path is not ours.
        if (fileName.isEmpty() || fileName != QFileInfo(fileName).fileName() || !folder.exists(fileName)) continue;
        Result<StoredCopyFacts> facts = parseStoredCopyFacts(doc.object());
        if (facts.isError() || facts.value().kind != kind) continue;
        copies.append(StoredCopy{std::move(facts.value()), folder.filePath(fileName), info.filePath()});
    }
    // Copies of equal time keep the name order that entryInfoList gave them.
    std::stable_sort(copies.begin(), copies.end(), [](const StoredCopy &a, const StoredCopy &b) { return a.facts.time < b.facts.time; });
    return copies;
}

} // namespace orvato
