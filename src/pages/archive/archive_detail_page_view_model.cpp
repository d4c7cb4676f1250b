/*
 * Setting the path launches the read of that session file, and the result arrives later in a
 * callback that fills the chart lists and the load-step texts from one Session object.
 * refreshView() runs once when the read starts and once when it ends, so the page sees the wait
 * and then the finished whole. The accessors go through _session and give empty or null answers
 * while there is none.
 */
#include "pages/archive/archive_detail_page_view_model.h"

#include "boards/board_configuration.h"
#include "model/session_filter.h"
#include "repository/session_repository.h"
#include "service/file_dialogs.h"

namespace orvato {

namespace {
// "Load step test 1:05 into the session, class G2: 2 steps, pass", the verdict
// as the test's page gives it, from the readings kept.
QString loadStepLine(const Session &session, const SessionLoadStep &test) {
    // Whole seconds from the session's start to the test's first reading: 65,400 ms after the
    // start gives 65. A reading stamped before the start counts as 0, and so does a test without
    // readings.
    const qint64 at = test.samples.isEmpty() ? 0 : std::max<qint64>(0, test.samples.first().timeMs - session.timeMillis()) / 1000;
    // Minutes are not folded into hours, and seconds are padded to two digits: 65 gives "1:05",
    // 3725 gives "62:05".
    const QString when = QStringLiteral("%1:%2").arg(at / 60).arg(at % 60, 2, 10, QLatin1Char('0'));
    const auto analysis = analyzeLoadSteps(test.samples, test.ratedVoltage, test.ratedFrequency, test.performanceClass);
    // The order of the cases matters: value() is read only once an error is ruled out, and a
    // failed analysis puts its error where the verdict would stand.
    const QString outcome = analysis.is_err()           ? analysis.error()
                            : analysis.value().steps.isEmpty() ? QStringLiteral("no step found")
                                                               : QStringLiteral("%1 step%2, %3")
                                                                     .arg(analysis.value().steps.size())
                                                                     .arg(analysis.value().steps.size() == 1 ? QString() : QStringLiteral("s"))
                                                                     .arg(loadStepVerdictWord(loadStepTestPassed(analysis.value())));
    return QStringLiteral("Load step test %1 into the session, class %2: %3").arg(when, test.performanceClass.name, outcome);
}
} // namespace

ArchiveDetailPageViewModel::ArchiveDetailPageViewModel(QObject *parent) : ArchiveDetailPageViewModel(*ServiceRegistry::global(), parent) {}

ArchiveDetailPageViewModel::ArchiveDetailPageViewModel(ServiceRegistry &registry, QObject *parent) : IChartControlsViewModel(registry, parent) {
    const auto &config = service<BoardConfiguration>();
    // In the order of Line, since lineSamples() uses the line's number as the index here.
    _lineAddresses = {config.voltageAverageRegisterAddress(), config.frequencyMeasuredRegisterAddress(), config.excitationRegisterAddress()};
    setLines(true, false, false);
}

void ArchiveDetailPageViewModel::setPath(const QString &path) {
    // Setting the same path again neither reads the file nor emits pathChanged().
    if (path == _path) return;
    _path = path;
    emit pathChanged();
    _loading = true;
    _loadError.clear();
    refreshView();
    launch(SessionRepository::load(path), [this](const Result<Session> &loaded) {
        _loading = false;
        if (loaded.is_err()) {
            _loadError = loaded.error();
        } else {
            // Must come before the rest of this branch: lineSamples() and canShow() both read
            // through _session.
            _session = std::make_shared<Session>(loaded.value());
            // Shared copies of the session's own lists: nothing is duplicated.
            const auto list = [&](Line line) {
                // Null, when the session has nothing for this register, becomes an empty list.
                const QList<Sample> *samples = lineSamples(line);
                return samples ? *samples : QList<Sample>{};
            };
            _viewState = {list(volt), list(hertz), list(excitation)};
            _loadStepTexts.clear();
            // The list was cleared just above, so tests of a session shown earlier do not pile up.
            for (const SessionLoadStep &test : _session->loadSteps()) _loadStepTexts << loadStepLine(*_session, test);
            // The page opens on voltage; a session stored without it opens with no line on.
            if (!canShow(volt)) setLines(false, false, false);
        }
        refreshView();
    });
}

const QList<Sample> *ArchiveDetailPageViewModel::lineSamples(Line line) const {
    return _session ? _session->samplesAt(_lineAddresses[size_t(line)]) : nullptr;
}

QString ArchiveDetailPageViewModel::startText() const { return _session ? tileDateText(_session->time()) : QString(); }
// The namespace is needed: inside the class the plain name finds this method, which takes no
// argument, and not the free function.
QString ArchiveDetailPageViewModel::sessionTimeText() const { return _session ? orvato::sessionTimeText(_session->durationSecs()) : QString(); }

void ArchiveDetailPageViewModel::onShare() {
    if (!_session) return;
    const auto csv = _session->toCsv();
    if (csv.is_err()) return; // nothing to export
    launch(saveAndShare(registry(), _session->boardName().value_or(QString()), QStringLiteral("csv"), csv.value().toUtf8()),
           [this](const Result<Unit> &saved) {
               // Success is not signalled; only a failure reaches the page, with its reason.
               if (saved.is_err()) emit exported(false, saved.error());
           });
}

} // namespace orvato
