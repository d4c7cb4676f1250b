#include "pages/home/chart/home_page_session_view_model.h"

#include "repository/current_session_repository.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

namespace orvato {

HomePageSessionViewModel::HomePageSessionViewModel(QObject *parent) : HomePageSessionViewModel(*ServiceRegistry::global(), parent) {}

HomePageSessionViewModel::HomePageSessionViewModel(ServiceRegistry &registry, QObject *parent)
    : IChartControlsViewModel(parent), currentSessionRepository(registry.get<CurrentSessionRepository>()), _clock(registry.get<Clock>()) {
    _sessionStreamSubscription = connect(&currentSessionRepository, &CurrentSessionRepository::sessionUpdated, this, [this] {
        _session = currentSessionRepository.latestSession();
        refreshView();
    });
}

HomePageSessionViewModel::~HomePageSessionViewModel() { dispose(); }

qint64 HomePageSessionViewModel::sessionTimeMilliseconds() const { return _session ? _session->timeMillis() : _clock.nowMs(); }

void HomePageSessionViewModel::dispose() { disconnect(_sessionStreamSubscription); }

} // namespace orvato
