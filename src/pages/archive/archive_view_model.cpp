/*
 * Loads the stored sessions and keeps them, without the one being recorded, in _sessions. The
 * visible rows are derived from that list again after each filter change, so typing or clearing a
 * filter reads no files. New listings pass through setSessions, and both paths end in updateView.
 */
#include "pages/archive/archive_view_model.h"

#include "repository/current_session_repository.h"
#include "repository/session_repository.h"
#include "utils/logging.h"

namespace orvato {

ArchiveViewModel::ArchiveViewModel(QObject *parent) : ArchiveViewModel(*ServiceRegistry::global(), parent) {}

ArchiveViewModel::ArchiveViewModel(ServiceRegistry &registry, QObject *parent) : ViewModel(registry, parent) { cacheDBData(); }

void ArchiveViewModel::cacheDBData() {
    // The file being recorded now is the live session, not an archived one.
    QString recording;
    // Taken before the listing starts and captured by value, so a recording that stops meanwhile
    // is still left out.
    if (service<CurrentSessionRepository>().isActiveSession()) recording = SessionRepository::sessionPath(*service<SessionProvider>().session());
    launch(SessionRepository::listAllSorted(), [this, recording](const Result<QList<SessionSummary>> &listed) {
        QList<SessionSummary> list;
        // A failed listing is logged and goes on as an empty list, which replaces the sessions
        // held before.
        if (listed.is_err())
            logError(lcSession, listed.error());
        else
            list = listed.value();
        // The listing's paths and the recorder's may be written differently (a
        // relative folder, a trailing separator): compared as files.
        list.removeIf([&](const SessionSummary &s) { return !recording.isEmpty() && SessionRepository::samePath(s.path, recording); });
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
    for (const SessionSummary &s : filteredSessions()) rows << QVariantList{s.boardName.value_or(QString()), tileDateText(s.time()), s.path};
    // shownCount counts these rows, so they are replaced before the base class update.
    _rows.setRows(rows);
    ViewModel::updateView();
}

void ArchiveViewModel::onDateInserted(QDate date, Picker picker) {
    // The picker gives only a day, so the bound is its midnight: 5 March becomes 5 March 00:00.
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
