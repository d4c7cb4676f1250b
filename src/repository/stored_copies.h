// The local archive's copies of the settings files and reports the program
// writes, wherever the technician saved them, so that they can be looked up
// and shared later. Each copy is its file, unchanged, and beside it a JSON
// file of the same base name with what is known of it:
//
//   archiveFolder()/Settings/20261218-093312-987654-settings_data.dat
//   archiveFolder()/Settings/20261218-093312-987654-settings_data.json
//   archiveFolder()/Reports/20261218-094501-987654-Report.pdf
//   archiveFolder()/Reports/20261218-094501-987654-Report.json
//
// The JSON: {"format": 1, "kind": "settingsFile"|"report", "file": NAME,
// "serial": 987654 (absent when unknown), "board": "summitMax",
// "technician": "A. Rossi", "programVersion": "0.1.0",
// "time": "2026-12-18T09:33:12Z", "savedAs": PATH, "values": {...},
// "dump": TEXT}. "values" holds a report's figures as it shows them
// (settings, alarms); "dump" the board's registers as a settings file's text
// when they were read (a settings file's own text). The JSON is written last,
// so a copy without one is one being written and is not listed.
// Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "functional_programming_utils/result.h"

namespace orvato {

enum class StoredCopyKind { settingsFile, report };

// "settingsFile" or "report", as the JSON names the kind.
QString storedCopyKindName(StoredCopyKind kind);

struct StoredCopyFacts {
    StoredCopyKind kind = StoredCopyKind::settingsFile;
    std::optional<quint32> serial;
    QString boardType;
    QString technician;
    QString programVersion;
    QDateTime time; // UTC, whole seconds
    QString savedAs; // where the technician saved it; empty when unknown
    QJsonObject values;
    QString dump;
    bool operator==(const StoredCopyFacts &) const = default;
};

struct StoredCopy {
    StoredCopyFacts facts;
    QString filePath; // the copy itself
    QString factsPath; // its JSON
};

// The folder of one kind's copies: archiveFolder()/Settings or /Reports.
QString storedCopiesFolder(StoredCopyKind kind);

// Keeps a copy of data (a file the program wrote, of this extension, its base
// name suggested by name) with facts. The copy's path on success.
Result<QString> keepStoredCopy(const StoredCopyFacts &facts, const QString &name, const QString &extension, const QByteArray &data);

// Every copy of the kind with a readable JSON, oldest first; others are skipped.
QList<StoredCopy> listStoredCopies(StoredCopyKind kind);

// The JSON of facts, and back; an error names what is wrong.
QJsonObject storedCopyFactsJson(const StoredCopyFacts &facts, const QString &fileName);
Result<StoredCopyFacts> parseStoredCopyFacts(const QJsonObject &json);

} // namespace orvato
