/*
 * Turns each publication of the recorded session into a redraw of the chart. The repository's
 * signal replaces the held session and then refreshes the view, so the time and line getters
 * answer from the session just taken. Before the first signal there is no session: the time comes
 * from the clock and each line is null.
 */
#include "pages/home/chart/home_page_session_view_model.h"

#include "boards/board_configuration.h"
#include "repository/current_session_repository.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

namespace orvato {

HomePageSessionViewModel::HomePageSessionViewModel(QObject *parent) : HomePageSessionViewModel(*ServiceRegistry::global(), parent) {}

HomePageSessionViewModel::HomePageSessionViewModel(ServiceRegistry &registry, QObject *parent)
    : IChartControlsViewModel(registry, parent), currentSessionRepository(registry.get<CurrentSessionRepository>()),
      _addresses(registry.get<BoardConfiguration>().sessionLineAddresses()) {
    _sessionStreamSubscription = connect(&currentSessionRepository, &CurrentSessionRepository::sessionUpdated, this, [this] {
        // Taken before the refresh, so that whoever reacts to it already reads the new session.
        _session = currentSessionRepository.latestSession();
        refreshView();
    });
}

HomePageSessionViewModel::~HomePageSessionViewModel() { dispose(); }

qint64 HomePageSessionViewModel::sessionTimeMilliseconds() const { return _session ? _session->timeMillis() : service<Clock>().nowMs(); }

bool HomePageSessionViewModel::hasLines() const { return currentSessionRepository.isActiveSession(); }

const QList<Sample> *HomePageSessionViewModel::lineSamples(Line line) const { return _session ? _session->samplesAt(_addresses[line]) : nullptr; }

void HomePageSessionViewModel::dispose() { disconnect(_sessionStreamSubscription); }

} // namespace orvato
