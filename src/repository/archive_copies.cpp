/*
 * Gathers what is recorded about a settings file, passes it to the archive with the written bytes,
 * and words a failure for the technician. settingsFileFacts leaves savedAs unset; keepCopyOfSaved
 * fills it in, and the reason it returns is what copyNotKeptText takes.
 */
#include "repository/archive_copies.h"

#include "boards/board.h"
#include "boards/board_configuration.h"
#include "boards/dump_file.h"
#include "repository/current_session_repository.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/program_version.h"
#include "utils/service_registry.h"
#include "utils/technician.h"

namespace orvato {

// Going through whole epoch seconds drops the milliseconds: 10:00:00.900 UTC becomes 10:00:00.
QDateTime copyTime(const QDateTime &time) { return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC); }

StoredCopyFacts settingsFileFacts(ServiceRegistry &registry, const QString &text) {
    StoredCopyFacts facts;
    facts.kind = StoredCopyKind::settingsFile;
    facts.serial = dumpSerialNumber(text, registry.get<BoardConfiguration>().serialNumberRegisterAddress());
    // Without a serial in the text the recorder is not consulted, so two absent serials can't
    // count as a match; without a match boardType stays unset.
    if (facts.serial && registry.contains<CurrentSessionRepository>()) {
        const CurrentSessionRepository &recorder = registry.get<CurrentSessionRepository>();
        if (recorder.boardType() && recorder.boardSerialNumber() == facts.serial) facts.boardType = boardName(*recorder.boardType());
    }
    facts.technician = technicianName();
    facts.programVersion = programVersion();
    facts.time = copyTime(registry.get<Clock>().now());
    facts.dump = text;
    return facts;
}

// facts is a copy, so setting savedAs leaves the caller's own untouched; nullopt means the copy
// was kept.
std::optional<QString> keepCopyOfSaved(StoredCopyFacts facts, const QString &name, const QString &extension, const QByteArray &data, const QString &savedAs) {
    facts.savedAs = savedAs;
    const Result<QString> kept = keepStoredCopy(facts, name, extension, data);
    if (kept.isSuccess()) return std::nullopt;
    logError(lcSession, QStringLiteral("The archive's copy of %1 could not be written: %2").arg(savedAs, kept.error()));
    return kept.error();
}

QString copyNotKeptText(const QString &reason, const QString &savedTo) {
    // The parentheses keep the suffix on both outcomes, since + binds tighter than ?:.
    return (savedTo.isEmpty() ? QStringLiteral("Saved") : QStringLiteral("Saved to ") + savedTo) + QStringLiteral("; the archive's copy could not be written: ") + reason;
}

} // namespace orvato
