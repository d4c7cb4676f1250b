/*
 * Runs a load-step capture and judges it against a performance class. start() checks the class and
 * the rated values and starts the capture; a timer then calls refresh(false) until the capture
 * ends, when its finished signal calls refresh(true), which also keeps the result. refresh() is
 * the one place that works out the rated values in force, the analysis, the rows and most of the
 * published state, so whatever changes an input ends by calling it.
 */
#include "pages/load_step/load_step_test_cubit.h"

#include "boards/performance_classes.h"
#include "repository/board_repository.h"
#include "repository/current_session_repository.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/load_step_results.h"
#include "service/file_dialogs.h"
#include "utils/assets.h"
#include "utils/clock.h"
#include "utils/logging.h"

#include <cmath>

namespace orvato {

namespace {
// How often the page takes in what the capture read: often enough to follow a
// step as it happens, seldom enough that the analysis never weighs on the window.
constexpr qint64 kRefreshMs = 500;

QString percentText(double v) { return loadStepPercentText(v) + QStringLiteral(" %"); }
// A missing time gets loadStepSecondsText's own wording, without the unit.
QString secondsText(std::optional<double> s) { return s ? loadStepSecondsText(s) + QStringLiteral(" s") : loadStepSecondsText(s); }
// A quantity that never left its band has no recovery to speak of.
QString recoveryText(const QuantityResponse &r) { return r.leftBand ? secondsText(r.recoverySeconds) : QStringLiteral("in band"); }
// Each arg() fills the lowest place marker left, so the order of the calls must follow %1 to %8:
// the four voltage limits, then the four frequency limits.
QString limitsText(const PerformanceClass &k) {
    return QStringLiteral("Voltage within ±%1 %, dip %2 %, rise +%3 %, back in %4 s; frequency within ±%5 %, dip %6 %, rise +%7 %, back in %8 s")
        .arg(k.voltage.tolerancePercent)
        .arg(k.voltage.acceptanceDeviationPercent)
        .arg(k.voltage.rejectionDeviationPercent)
        .arg(k.voltage.recoverySeconds)
        .arg(k.frequency.tolerancePercent)
        .arg(k.frequency.acceptanceDeviationPercent)
        .arg(k.frequency.rejectionDeviationPercent)
        .arg(k.frequency.recoverySeconds);
}
} // namespace

LoadStepTestCubit::LoadStepTestCubit(QObject *parent) : LoadStepTestCubit(*ServiceRegistry::global(), parent) {}

LoadStepTestCubit::LoadStepTestCubit(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent), _capture(registry) {
    QStringList names;
    QString error;
    // When the classes cannot be loaded the page still opens, with an empty list and the error
    // shown; start() then refuses, as performanceClass() finds nothing.
    if (const auto classes = PerformanceClasses::load(service<AssetBundle>()); classes.is_ok()) {
        _classes = classes.value().all();
        for (const PerformanceClass &k : _classes) names << k.name;
    } else {
        error = classes.error();
        logError(lcBoard, error);
    }
    // value(0) gives an empty name for an empty list, where an index would read past its end.
    const QString chosen = names.contains(QStringLiteral("G2")) ? QStringLiteral("G2") : names.value(0);
    const bool simulated = service<BoardRepository>().simulatedBoard() != nullptr;
    _state.update([&](LoadStepTestState &s) {
        s.classNames = names;
        s.className = chosen;
        s.error = error;
        s.simulated = simulated;
        if (simulated) s.simulatedLoad = int(std::lround(service<BoardRepository>().simulatedBoard()->loadPercent()));
    });
    // Needs classNames published above, since it looks up the index there; it also fills in the
    // limits' text and does the first refresh.
    chooseClass(chosen);
    connect(&_capture, &LoadStepCapture::finished, this, [this] {
        // Ended by itself (the link lost): what was read is judged as it is.
        if (!_capture.failure().isEmpty()) _state.update([&](LoadStepTestState &s) { s.error = _capture.failure(); });
        refresh(true);
    });
    readBoardsRatedValues();
}

LoadStepTestCubit::~LoadStepTestCubit() = default;

// A capture still running when the page closes ends as with stop(), so its result is judged and
// kept too.
void LoadStepTestCubit::close() { _capture.stop(); }

// Looks the class up by the name in the state, so className alone says which class is chosen.
// Empty when no loaded class has that name.
std::optional<PerformanceClass> LoadStepTestCubit::performanceClass() const {
    for (const PerformanceClass &k : _classes)
        if (k.name == _state.get().className) return k;
    return std::nullopt;
}

void LoadStepTestCubit::readBoardsRatedValues() {
    const auto board = service<BoardRepository>().checkedBoard();
    if (!board) {
        _state.update([](LoadStepTestState &s) { s.ratedNote = QStringLiteral("Connect a board to read its rated values, or type them."); });
        return;
    }
    // The answer comes later; until then the board's values stay 0, which counts as not known.
    launch(readRatedValues(registry(), *board), [this](const Result<RatedValues> &rated) {
        if (rated.is_err()) {
            _state.update([&](LoadStepTestState &s) { s.ratedNote = QStringLiteral("The board's rated values could not be read: ") + rated.error(); });
            return;
        }
        // Stored even when values were typed, because refresh() prefers the typed ones. With 415
        // typed and 400 read, 415 is in force; emptying the field brings back 400.
        _boardVolts = rated.value().volts;
        _boardHertz = rated.value().hertz;
        refresh(false);
    });
}

// Gives the number when it is finite and within min to max, both included; otherwise it puts the
// reason in the state's error and gives nothing. For a voltage of 50 to 1000, "1000" passes and
// "49.9" does not; "400,5" does not parse, and the message then adds the hint about the decimal
// point.
std::optional<double> LoadStepTestCubit::typed(const QString &text, const QString &what, double min, double max) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v) && v >= min && v <= max) return v;
    const QString comma = text.contains(QLatin1Char(',')) ? QStringLiteral(", with a point before the decimals") : QString();
    _state.update([&](LoadStepTestState &s) { s.error = QStringLiteral("Type a %1 from %2 to %3%4.").arg(what).arg(min).arg(max).arg(comma); });
    return std::nullopt;
}

void LoadStepTestCubit::setRatedVoltage(const QString &text) {
    // Empty text is no mistake: it drops the typed value. Text that typed() refuses returns early,
    // so the value in force stays and the error just set is not cleared below.
    if (text.trimmed().isEmpty()) _typedVolts.reset();
    else if (const auto v = typed(text, QStringLiteral("rated voltage in volts"), 50, 1000)) _typedVolts = v;
    else return;
    _state.update([](LoadStepTestState &s) { s.error.clear(); });
    refresh(false);
}

void LoadStepTestCubit::setRatedFrequency(const QString &text) {
    if (text.trimmed().isEmpty()) _typedHertz.reset();
    else if (const auto v = typed(text, QStringLiteral("rated frequency in hertz"), 10, 1000)) _typedHertz = v;
    else return;
    _state.update([](LoadStepTestState &s) { s.error.clear(); });
    refresh(false);
}

// A name not in the list changes nothing. While capturing, the refresh makes the live analysis
// anew for the new class; after the end it judges the same readings again, on the page only, as
// just refresh(true) keeps a result.
void LoadStepTestCubit::chooseClass(const QString &name) {
    for (const PerformanceClass &k : _classes)
        if (k.name == name) {
            _state.update([&](LoadStepTestState &s) {
                s.className = name;
                s.classIndex = int(s.classNames.indexOf(name));
                s.classText = limitsText(k);
            });
            refresh(false);
            return;
        }
}

void LoadStepTestCubit::setSimulatedLoad(int percent) {
    const auto board = service<BoardRepository>().simulatedBoard();
    if (!board) return;
    board->setLoadPercent(std::clamp(percent, 0, 100));
    // Clamped as for the board, so the page shows the load that was set: 130 becomes 100 in both.
    _state.update([&](LoadStepTestState &s) { s.simulatedLoad = std::clamp(percent, 0, 100); });
}

QCoro::Task<Result<Unit>> LoadStepTestCubit::exportReadings() {
    const QString name = _board ? Session::boardNameOf(_board->number) + QStringLiteral("_load_step") : QStringLiteral("load_step");
    // The text is made before the file is asked for, so readings that arrive in the meantime are
    // not in it.
    const QByteArray csv = loadStepSamplesCsv(_capture.samples()).toUtf8();
    return follow(saveAndShare(registry(), name, QStringLiteral("csv"), csv), [this](const Result<Unit> &saved) {
        if (saved.is_ok()) return;
        logError(lcUi, saved.error());
        _state.update([&](LoadStepTestState &s) { s.error = QStringLiteral("The readings could not be saved: ") + saved.error(); });
    });
}

void LoadStepTestCubit::start() {
    if (_capture.running()) return;
    if (!performanceClass()) {
        _state.update([](LoadStepTestState &s) { s.error = QStringLiteral("Choose the performance class first."); });
        return;
    }
    // These are the values of the latest refresh(), 0 while neither typed nor read. The analysis
    // needs both above 0.
    if (_ratedVolts <= 0 || _ratedHertz <= 0) {
        _state.update([](LoadStepTestState &s) { s.error = QStringLiteral("The rated voltage and frequency are not known: type them."); });
        return;
    }
    // Started before anything is cleared: when the capture refuses, the rows and verdict of the
    // previous test stay on the page.
    if (const QString refused = _capture.start(); !refused.isEmpty()) {
        _state.update([&](LoadStepTestState &s) { s.error = refused; });
        return;
    }
    // Remembered here because the link may be gone by the end, while the result must still be
    // filed under the board it was read from.
    _board = service<BoardRepository>().checkedBoard();
    _analysis.reset();
    _live.reset();
    _rows.setRows({});
    _state.update([](LoadStepTestState &s) {
        s.capturing = true;
        s.hasResult = false;
        s.verdictText.clear();
        s.error.clear();
    });
    scheduleRefresh();
    emit samplesChanged();
}

void LoadStepTestCubit::stop() {
    if (!_capture.running()) return;
    _capture.stop(); // finished() follows at once: the final analysis
}

// Keeps at most one timer pending. If a capture is stopped and another started within the 500 ms,
// the timer still pending serves the new one, and the flag prevents a second chain beside it.
void LoadStepTestCubit::scheduleRefresh() {
    if (_refreshScheduled) return;
    _refreshScheduled = true;
    service<Clock>().schedule(kRefreshMs, this, [this] {
        _refreshScheduled = false;
        // The chain ends here once the capture has stopped; the final refresh comes from the
        // finished signal.
        if (!_capture.running()) return;
        refresh(false);
        scheduleRefresh();
    });
}

// Copies the ended test into the session being recorded, or does nothing when there is no
// recorder, no active session, or a session of another board. _board must be set; refresh() checks
// that before the call.
void LoadStepTestCubit::keepInSession(const PerformanceClass &k) {
    if (!registry().contains<CurrentSessionRepository>()) return;
    const auto &recorder = service<CurrentSessionRepository>();
    if (!recorder.isActiveSession() || recorder.boardSerialNumber() != _board->number) return;
    // The capture's times are the monotonic clock's; the session's the wall clock's.
    Clock &clock = service<Clock>();
    // The distance between the two clocks, added to each sample. With the wall clock at 1,000,000
    // ms and the monotonic at 4,000, it is 996,000, so a sample at 4,500 lands at 1,000,500. Only
    // the session's copy is shifted; the capture keeps its own times.
    const qint64 toWall = clock.nowMs() - clock.monotonicMs();
    SessionLoadStep step{.performanceClass = k, .ratedVoltage = _ratedVolts, .ratedFrequency = _ratedHertz, .samples = _capture.samples()};
    for (LoadStepSample &s : step.samples) s.timeMs += toWall;
    // Saved with the session's next samples, into its journal first.
    service<SessionProvider>().session()->appendLoadStep(std::move(step));
}

// Brings everything derived up to date from the capture, the class and the rated values. final is
// true just when the capture has ended and allows the result to be kept; other calls pass false,
// so a class or value changed afterwards does not store the test again.
void LoadStepTestCubit::refresh(bool final) {
    _ratedVolts = _typedVolts.value_or(_boardVolts);
    _ratedHertz = _typedHertz.value_or(_boardHertz);
    const auto k = performanceClass();
    const bool capturing = _capture.running();
    // Steps found so far while capturing; the whole capture's once it ended.
    // While capturing, only the readings since the latest step are analysed again.
    std::optional<LoadStepAnalysis> analysis;
    if (k && _ratedVolts > 0 && _ratedHertz > 0 && _capture.samples().size() >= 2) {
        // The live analysis holds for one set of rated values and class. When the rated voltage
        // goes from 400 to 415 during a capture, it is made anew and takes in all samples from the
        // first.
        if (capturing && !(_live && _liveOf == std::tuple(_ratedVolts, _ratedHertz, *k))) {
            _live.emplace(_ratedVolts, _ratedHertz, *k);
            _liveOf = std::tuple(_ratedVolts, _ratedHertz, *k);
        }
        const auto analysed = capturing ? _live->update(_capture.samples()) : analyzeLoadSteps(_capture.samples(), _ratedVolts, _ratedHertz, *k);
        // A failed analysis leaves this empty, which clears the rows below and shows no result.
        if (analysed.is_ok()) analysis = analysed.value();
    }
    if (!capturing) _live.reset();
    // Set before samplesChanged is emitted below, since the charts read it through analysis() when
    // they draw.
    _analysis = analysis;
    QList<QVariantList> rows;
    if (analysis) {
        int n = 0;
        for (const LoadStep &step : analysis->steps)
            rows << QVariantList{++n,
                                 secondsText(step.startSeconds),
                                 loadStepKindName(step.kind),
                                 percentText(step.voltage.deviationPercent),
                                 recoveryText(step.voltage),
                                 percentText(step.frequency.deviationPercent),
                                 recoveryText(step.frequency),
                                 step.pass,
                                 loadStepVerdictWord(step.pass)};
    }
    _rows.setRows(rows);
    const bool ended = !capturing && !_capture.samples().isEmpty();
    // Kept for the report under the board read, whatever became of the link since.
    if (final && ended && analysis && _board) {
        service<LoadStepResults>().keep(LoadStepRecord{_board->number, service<Clock>().nowMs(), *analysis, _capture.samples()});
        // k holds a class here: an analysis is made only when one is chosen.
        keepInSession(*k);
    }
    _state.update([&](LoadStepTestState &s) {
        s.capturing = capturing;
        s.ratedVoltageText = _ratedVolts > 0 ? QString::number(_ratedVolts, 'f', 1) : QString();
        s.ratedFrequencyText = _ratedHertz > 0 ? QString::number(_ratedHertz, 'f', 2) : QString();
        if (s.ratedNote.isEmpty() || _boardVolts > 0)
            s.ratedNote = _typedVolts || _typedHertz ? QStringLiteral("Rated values as typed.")
                                                     : QStringLiteral("Rated values read from the board: its voltage set point and frequency setting.");
        s.sampleCount = int(_capture.samples().size());
        s.sampleRateText = QString::number(_capture.sampleRateHz(), 'f', 1) + QStringLiteral(" samples/s");
        // The steps found during a capture appear as rows, but the verdict waits for the end.
        s.hasResult = ended && analysis.has_value();
        s.passed = analysis && loadStepTestPassed(*analysis);
        s.verdictText = s.hasResult ? loadStepVerdictText(*analysis) : QString();
    });
    emit samplesChanged();
}

} // namespace orvato
