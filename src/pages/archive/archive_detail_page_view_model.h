// The archive detail page: one stored session's chart and tiles, the voltage
// line alone at first, its export as CSV, and the load-step tests taken
// during it, each judged again from its readings. The session's samples are read
// when the page opens, off the UI thread. UI thread.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <array>

#include "pages/home/chart/chart_controls_view_model.h"

namespace orvato {

class ArchiveDetailPageViewModel : public orvato::IChartControlsViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The session file shown (the route's argument); setting it reads the file.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY stateChanged)
    Q_PROPERTY(QString sessionTimeText READ sessionTimeText NOTIFY stateChanged)
    // A line for each load-step test taken during the session: when, the class, the steps and the verdict.
    Q_PROPERTY(QStringList loadStepTexts READ loadStepTexts NOTIFY stateChanged)
public:
    explicit ArchiveDetailPageViewModel(QObject *parent = nullptr);
    ArchiveDetailPageViewModel(ServiceRegistry &registry, QObject *parent);

    const QString &path() const { return _path; }
    void setPath(const QString &path);
    bool loading() const { return _loading; }
    const QString &loadError() const { return _loadError; }
    QString startText() const;
    QString sessionTimeText() const;
    const QStringList &loadStepTexts() const { return _loadStepTexts; }

    const SessionViewState &viewState() const override { return _viewState; }
    std::shared_ptr<Session> session() const override { return _session; }
    qint64 sessionTimeMilliseconds() const override { return _session ? _session->timeMillis() : 0; }
    bool hasLines() const override { return _session != nullptr; }
    const QList<Sample> *lineSamples(Line line) const override;
    bool canShow(Line line) const override { return lineSamples(line) && !lineSamples(line)->isEmpty(); }

    // Saves the session's CSV form (a save dialog on desktops); exported(false)
    // when it could not be written, nothing when the user cancelled.
    Q_INVOKABLE void onShare();

signals:
    void pathChanged();
    void exported(bool ok, const QString &message);

private:
    QString _path;
    bool _loading = false;
    QString _loadError;
    std::shared_ptr<Session> _session;
    QStringList _loadStepTexts;
    SessionViewState _viewState;
    std::array<int, 3> _lineAddresses{}; // voltage, frequency, excitation: by Line
};

} // namespace orvato
