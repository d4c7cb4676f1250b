// The archive page: the stored sessions, newest first, filtered by board name
// and start date, with the session being recorded, if any, first and marked as
// such. The list is read once per visit, from each file's summary, so it opens
// at once however much was recorded. UI thread.
#pragma once

#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include "model/session.h"
#include "model/session_filter.h"
#include "pages/rows_model.h"
#include "pages/view_model.h"

namespace orvato {

class ArchiveViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The shown sessions: roles boardName, startText, path, recording (the session recorded now).
    Q_PROPERTY(orvato::RowsModel *sessions READ rows CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY stateChanged)
    Q_PROPERTY(QString boardNameFilter READ boardNameFilter NOTIFY stateChanged)
    Q_PROPERTY(bool filterExpanded READ filterExpanded NOTIFY stateChanged)
    Q_PROPERTY(QString dateStartButtonText READ dateStartButtonText NOTIFY stateChanged)
    Q_PROPERTY(QString dateEndButtonText READ dateEndButtonText NOTIFY stateChanged)
public:
    enum Picker { Start = int(FilterDatePicker::start), End = int(FilterDatePicker::end) };
    Q_ENUM(Picker)

    // Starts reading the list at once.
    explicit ArchiveViewModel(QObject *parent = nullptr);
    ArchiveViewModel(ServiceRegistry &registry, QObject *parent);

    RowsModel *rows() { return &_rows; }
    const QList<SessionSummary> &sessions() const { return _sessions; }
    QList<SessionSummary> filteredSessions() const { return _filter.apply(_sessions); }
    int shownCount() const { return int(_rows.count()); }
    const SessionFilter &filter() const { return _filter; }
    QString boardNameFilter() const { return _filter.boardName; }
    bool filterExpanded() const { return _filterExpanded; }
    QString dateStartButtonText() const { return _filter.startButtonText(); }
    QString dateEndButtonText() const { return _filter.endButtonText(); }

    void cacheDBData();
    void setSessions(QList<SessionSummary> list);
    Q_INVOKABLE void onDateButtonPressed(Picker picker) { emit datePickerRequested(picker); }
    Q_INVOKABLE void onDateInserted(QDate date, Picker picker);
    Q_INVOKABLE void onTextFilterChanged(const QString &text);
    Q_INVOKABLE void toggleFilterView();
    // The controls start open on desktops, as a title bar on phones; not published.
    // Told: a listing read before the page was complete would otherwise leave the filters hidden.
    Q_INVOKABLE void setFilterExpanded(bool expanded) {
        if (expanded == _filterExpanded) return;
        _filterExpanded = expanded;
        updateView();
    }
    Q_INVOKABLE void resetFilter();

    void updateView() override;

signals:
    // The view opens its date picker for one bound.
    void datePickerRequested(orvato::ArchiveViewModel::Picker picker);

private:
    QList<SessionSummary> _sessions;
    SessionFilter _filter;
    bool _filterExpanded = false;
    QString _recordingPath; // the live session's file, listed first; empty without one
    RowsModel _rows{{"boardName", "startText", "path", "recording"}};
};

} // namespace orvato
