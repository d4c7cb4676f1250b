#include "repository/data_source/generator_model.h"

#include <algorithm>
#include <cmath>

namespace orvato {

namespace {
// The middle preset (KP 6.5, TI 0.48, TD 0.05): a loop of 6 rad/s damped at
// 0.55, dipping by about 11 % of the set point when the whole load comes on.
constexpr double kReferenceKp = 6.5, kReferenceTi = 0.48, kReferenceTd = 0.05;
constexpr double kReferenceNatural = 6.0, kReferenceDamping = 0.55, kReferenceDip = 0.25;
// A tuning outside what a board could hold is taken at the nearest plausible one.
double plausible(double v, double lo, double hi, double fallback) { return std::isfinite(v) && v > 0 ? std::clamp(v, lo, hi) : fallback; }
} // namespace

double SecondOrderLoop::deviationAt(double t) const {
    if (t <= 0) return 0;
    const double wn = naturalRadPerSecond, z = damping;
    // A disturbance met by the loop: starts at 0, dips, comes back past the set
    // point by as much as the damping lets it, and settles on it (integral action).
    double shape;
    if (z < 1) {
        const double wd = wn * std::sqrt(1 - z * z);
        shape = wn / wd * std::exp(-z * wn * t) * std::sin(wd * t);
    } else {
        shape = wn * t * std::exp(-wn * t); // critically damped or slower: no overshoot
    }
    return -fullLoadDip * shape;
}

std::optional<QList<std::pair<double, double>>> parseLoadSteps(const QString &text) {
    QList<std::pair<double, double>> steps;
    for (const QString &entry : text.split(QLatin1Char(','))) {
        const QStringList parts = entry.trimmed().split(QLatin1Char(':'));
        bool secondsOk = false, percentOk = false;
        const double seconds = parts.size() == 2 ? parts[0].toDouble(&secondsOk) : 0;
        const double percent = parts.size() == 2 ? parts[1].toDouble(&percentOk) : 0;
        if (!secondsOk || !percentOk || !std::isfinite(seconds) || seconds < 0 || seconds > 86400 || !(percent >= 0 && percent <= 100))
            return std::nullopt;
        steps.append({seconds, percent});
    }
    return steps;
}

SecondOrderLoop GeneratorModel::voltageLoop(const LoopTuning &tuning) {
    const double kp = plausible(tuning.kp, 0.1, 100, kReferenceKp);
    const double ti = plausible(tuning.ti, 0.01, 10, kReferenceTi);
    const double td = plausible(tuning.td, 0.001, 1, kReferenceTd);
    const double gain = kp / kReferenceKp;
    SecondOrderLoop loop;
    loop.naturalRadPerSecond = kReferenceNatural * std::sqrt(gain);
    // The derivative term damps; the integral term, the shorter its time, takes damping away.
    loop.damping = kReferenceDamping / std::sqrt(gain) * std::sqrt(td / kReferenceTd) - 0.2 * (kReferenceTi / ti - 1);
    loop.damping = std::min(loop.damping, 1.5);
    // The faster loop catches the voltage sooner: the dip shrinks with its speed.
    loop.fullLoadDip = kReferenceDip / std::sqrt(gain);
    return loop;
}

SecondOrderLoop GeneratorModel::frequencyLoop() { return SecondOrderLoop{.naturalRadPerSecond = 1.5, .damping = 0.6, .fullLoadDip = 0.12}; }

void GeneratorModel::setLoad(qint64 atMs, double percent) {
    const double load = std::clamp(percent, 0.0, 100.0) / 100;
    const auto at = std::upper_bound(_steps.begin(), _steps.end(), atMs, [](qint64 ms, const Step &s) { return ms < s.atMs; });
    double before = 0;
    for (auto it = _steps.begin(); it != at; ++it) before += it->change;
    const double change = load - before;
    const auto inserted = _steps.insert(at, Step{atMs, change});
    // The step after it changed from the same load as before: it now changes from this one.
    if (const auto next = inserted + 1; next != _steps.end()) next->change -= change;
}

double GeneratorModel::loadPercentAt(qint64 ms) const {
    double load = 0;
    for (const Step &s : _steps)
        if (s.atMs <= ms) load += s.change;
    return 100 * load;
}

double GeneratorModel::responseAt(qint64 ms, const SecondOrderLoop &loop) const {
    double share = 0;
    for (const Step &s : _steps)
        if (s.atMs < ms) share += s.change * loop.deviationAt(double(ms - s.atMs) / 1000.0);
    return std::clamp(share, -0.5, 0.5);
}

double GeneratorModel::voltageAt(qint64 ms, double setPointVolts, const LoopTuning &tuning) const {
    return setPointVolts * (1 + responseAt(ms, voltageLoop(tuning)));
}

double GeneratorModel::frequencyAt(qint64 ms, double nominalHertz) const { return nominalHertz * (1 + responseAt(ms, frequencyLoop())); }

} // namespace orvato
