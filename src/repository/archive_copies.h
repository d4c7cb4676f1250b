// The copies the program keeps in the local archive (repository/stored_copies.h)
// of each settings file and report it writes, wherever it was saved: their
// facts, gathered where the file is written, and the keeping itself, which
// never fails the save it follows. The facts are gathered on the UI thread
// (they read the registry); keepCopyOfSaved runs on any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "repository/stored_copies.h"

namespace orvato {

class ServiceRegistry;

// The time a copy is stamped with: UTC, whole seconds.
QDateTime copyTime(const QDateTime &time);

// A settings file's facts: its text as the dump, the serial number its own
// rows hold, the board type when the session recorder read it from that same
// board (a dump does not read the type), the technician, the program's
// version and the clock's time now. savedAs is the keeper's.
StoredCopyFacts settingsFileFacts(ServiceRegistry &registry, const QString &text);

// Keeps the copy of data, just written at savedAs, with facts; the reason,
// logged, when the copy could not be written.
std::optional<QString> keepCopyOfSaved(StoredCopyFacts facts, const QString &name, const QString &extension, const QByteArray &data, const QString &savedAs);

// What the technician is told of a save whose copy could not be kept:
// "Saved; the archive's copy could not be written: REASON", "Saved to PATH; ..." when savedTo is given.
QString copyNotKeptText(const QString &reason, const QString &savedTo = {});

// The base names the copies are kept under.
inline const QString settingsFileCopyName = QStringLiteral("settings_data");
inline const QString reportCopyName = QStringLiteral("commissioning_report");

} // namespace orvato
