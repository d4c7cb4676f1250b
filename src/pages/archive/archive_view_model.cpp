/*
 * The list is built in two stages: cacheDBData() summarises the live session at once, then
 * launches the disk listing and merges the two when it arrives. setSessions() keeps the full list,
 * and updateView() derives the shown rows from it. Filter changes go through updateView() alone,
 * so they work on the list in memory without another read of the disk.
 */
#include "pages/archive/archive_view_model.h"

#include "repository/current_session_repository.h"
#include "repository/session_repository.h"
#include "utils/logging.h"

namespace orvato {

ArchiveViewModel::ArchiveViewModel(QObject *parent) : ArchiveViewModel(*ServiceRegistry::global(), parent) {}

ArchiveViewModel::ArchiveViewModel(ServiceRegistry &registry, QObject *parent) : ViewModel(registry, parent) { cacheDBData(); }

void ArchiveViewModel::cacheDBData() {
    // The session being recorded now stands first, as it is at this moment,
    // whether or not its file has reached the disk yet.
    std::optional<SessionSummary> live;
    // Asked first, because session() is dereferenced in the next step.
    if (service<CurrentSessionRepository>().isActiveSession()) {
        const Session &session = *service<SessionProvider>().session();
        live = SessionSummary{SessionRepository::sessionPath(session), session.timeMillis(), session.boardName(), session.durationSecs()};
    }
    const QString recording = live ? live->path : QString();
    // Path and summary are captured by value: the merge uses the recording as it was at the call,
    // even if it has ended since. A failed listing counts as empty, so the live session is still
    // shown.
    launch(SessionRepository::listAllSorted(), [this, recording, live](const Result<QList<SessionSummary>> &listed) {
        QList<SessionSummary> list;
        if (listed.is_err())
            logError(lcSession, listed.error());
        else
            list = listed.value();
        // The listing's paths and the recorder's may be written differently (a
        // relative folder, a trailing separator): compared as files.
        list.removeIf([&](const SessionSummary &s) { return !recording.isEmpty() && SessionRepository::samePath(s.path, recording); });
        if (live) list.prepend(*live);
        // Set before setSessions(), whose rows are marked by comparing with it.
        _recordingPath = recording;
        setSessions(std::move(list));
    });
}

void ArchiveViewModel::setSessions(QList<SessionSummary> list) {
    _sessions = std::move(list);
    QStringList names;
    for (const SessionSummary &s : _sessions) names << s.boardName.value_or(QString());
    qCDebug(lcSession).noquote() << "archive boards:" << names.join(QStringLiteral(", "));
    updateView();
}

void ArchiveViewModel::updateView() {
    QList<QVariantList> rows;
    // Plain equality is enough for the mark: the live entry carries this very path, and listed
    // entries for the same file were removed in the merge.
    for (const SessionSummary &s : filteredSessions())
        rows << QVariantList{s.boardName.value_or(QString()), tileDateText(s.time()), s.path, !_recordingPath.isEmpty() && s.path == _recordingPath};
    // Rows go first, since shownCount() counts them when the view reads its properties again.
    _rows.setRows(rows);
    ViewModel::updateView();
}

void ArchiveViewModel::onDateInserted(QDate date, Picker picker) {
    // The cast holds because Picker takes its values from FilterDatePicker. Either bound is passed
    // as local midnight at the start of the chosen day.
    _filter.setBound(FilterDatePicker(picker), QDateTime(date, QTime(0, 0)));
    updateView();
}

void ArchiveViewModel::onTextFilterChanged(const QString &text) {
    if (text == _filter.boardName) return;
    _filter.boardName = text;
    updateView();
}

void ArchiveViewModel::toggleFilterView() {
    _filterExpanded = !_filterExpanded;
    updateView();
}

void ArchiveViewModel::resetFilter() {
    _filter.reset();
    updateView();
}

} // namespace orvato
