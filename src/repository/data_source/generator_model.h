// The simulated alternator's answer to load steps: the regulator's loop as a
// second-order system whose speed and damping follow the stability setting in
// force (KP, TI, TD), and the engine governor's as another with fixed figures.
// Deterministic: the same steps and tuning give the same values at the same
// times. docs/simulated-generator.md gives the model and its figures. Plain
// value type; used on the thread of its owner.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace orvato {

struct LoopTuning {
    double kp = 6.5;
    double ti = 0.48;
    double td = 0.05;
};

// The response of one loop to a step of the whole rated load: the deviation
// from the set point, as a share of the set point, at `seconds` after the step.
struct SecondOrderLoop {
    double naturalRadPerSecond = 0; // ωn
    double damping = 0;             // ζ; at or below 0 the loop oscillates and grows
    double fullLoadDip = 0;         // scale of the dip for a step of the whole rated load

    double deviationAt(double seconds) const;
};

// "5:50,15:80,25:100,35:0": at 5 s the load goes to 50 %, and so on; seconds
// from 0, percent from 0 to 100, in any order. Nothing for a malformed text.
std::optional<QList<std::pair<double, double>>> parseLoadSteps(const QString &text);

class GeneratorModel {
public:
    // The regulator's loop for a tuning: a higher gain is faster (a smaller,
    // shorter dip) and less damped (more overshoot); a shorter integral time
    // takes damping away, down to an unstable loop.
    static SecondOrderLoop voltageLoop(const LoopTuning &tuning);
    // The engine governor's: the same for every tuning.
    static SecondOrderLoop frequencyLoop();

    // The load switched to `percent` of the rated load at monotonic time `atMs`.
    // Steps are kept in time order; an earlier one given later is placed in order.
    void setLoad(qint64 atMs, double percent);
    bool hasSteps() const { return !_steps.isEmpty(); }
    double loadPercentAt(qint64 ms) const;

    // Volts and hertz at monotonic time `ms`, around the steady values given:
    // every step so far adds its loop's response (a fall for load switched on,
    // a rise for load switched off). Bounded to half and one and a half times
    // the steady value, as the machine's own limits would.
    double voltageAt(qint64 ms, double setPointVolts, const LoopTuning &tuning) const;
    double frequencyAt(qint64 ms, double nominalHertz) const;

private:
    struct Step {
        qint64 atMs;
        double change; // share of the rated load, signed: + switched on
    };
    double responseAt(qint64 ms, const SecondOrderLoop &loop) const;

    QList<Step> _steps;
};

} // namespace orvato
