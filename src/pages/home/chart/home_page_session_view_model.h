// The dashboard's chart state: follows the session being recorded and asks for
// a redraw every time the recorder publishes it. Lives with the dashboard; UI thread.
#pragma once

#include "pages/home/chart/chart_controls_view_model.h"

#include <array>

namespace orvato {

class CurrentSessionRepository;

class HomePageSessionViewModel : public orvato::IChartControlsViewModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit HomePageSessionViewModel(QObject *parent = nullptr);
    HomePageSessionViewModel(ServiceRegistry &registry, QObject *parent);
    ~HomePageSessionViewModel() override;

    const SessionViewState &viewState() const override { return _viewState; }
    std::shared_ptr<Session> session() const override { return _session; }
    qint64 sessionTimeMilliseconds() const override;
    bool hasLines() const override;
    const QList<Sample> *lineSamples(Line line) const override;

    void dispose();
    void close() override { dispose(); }

private:
    CurrentSessionRepository &currentSessionRepository;
    const std::array<int, 3> _addresses; // voltage, frequency, excitation
    std::shared_ptr<Session> _session;
    const SessionViewState _viewState;
    QMetaObject::Connection _sessionStreamSubscription;
};

} // namespace orvato
