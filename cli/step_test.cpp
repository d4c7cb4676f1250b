// step-test: the load-step test of the connected board, judged against a
// performance class. Only reads the board.
#include "command.h"

#include "boards/performance_classes.h"
#include "repository/file_repository.h"
#include "repository/load_step_capture.h"
#include "utils/assets.h"
#include "utils/clock.h"
#include "utils/service_registry.h"

#include <QJsonDocument>

namespace orvato::cli {

namespace {

// Exit status of a test whose steps do not all pass the class.
constexpr int kFailsTheClass = 3;

// Returns the usage error to show, or nullopt when the options fit. Later code leans on these
// checks: the class name is dereferenced in findClass, and the file name is taken from the
// positional list whenever --csv is given.
std::optional<QString> checkStepTest(const Options &o) {
    if (!o.performanceClass) return QStringLiteral("step-test needs --class G1, G2 or G3");
    if (o.seconds == 0) return QStringLiteral("step-test needs --seconds N");
    if (o.csv && o.positional.size() != 1) return QStringLiteral("--csv needs a file");
    if (!o.csv && !o.positional.isEmpty()) return QStringLiteral("step-test takes no file but with --csv FILE");
    return dryRunMisplaced(o);
}

// The class named, from the class file: a name it does not hold is a usage error.
std::optional<int> findClass(Context &c) {
    const auto classes = PerformanceClasses::load(c.registry->get<AssetBundle>());
    if (classes.is_err()) return failure(classes.error());
    // Kept in the context because runStepTest dereferences it without a check of its own.
    c.performanceClass = classes.value().find(*c.options.performanceClass);
    // An empty result lets the command go on; a value is the exit status to end with.
    if (c.performanceClass) return std::nullopt;
    QStringList names;
    for (const PerformanceClass &k : classes.value().all()) names << k.name;
    return usage(QStringLiteral("--class takes %1, not %2").arg(names.join(QStringLiteral(", ")), *c.options.performanceClass));
}

// Fixed notation, never an exponent: 49.987 with 2 decimals gives 49.99.
QString figure(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The table a technician reads at the set, and the verdict in words for the customer.
void printTable(const LoadStepAnalysis &a) {
    out(QStringLiteral("Class %1, rated %2 V and %3 Hz, %4 samples/s")
            .arg(a.performanceClass.name, figure(a.ratedVoltage, 1), figure(a.ratedFrequency, 2), figure(a.sampleRateHz, 1)));
    // Ten tab-separated columns, in the same order as the ten cells built for each step below;
    // change both together.
    out(QStringLiteral("step\tstart s\tkind\tvoltage %\trecovery s\tovershoot %\tfrequency %\trecovery s\tovershoot %\tverdict"));
    int n = 0;
    for (const LoadStep &s : a.steps)
        out(QStringList{QString::number(++n), loadStepSecondsText(s.startSeconds), loadStepKindName(s.kind), loadStepPercentText(s.voltage.deviationPercent),
                        loadStepSecondsText(s.voltage.recoverySeconds), loadStepPercentText(s.voltage.overshootPercent),
                        loadStepPercentText(s.frequency.deviationPercent), loadStepSecondsText(s.frequency.recoverySeconds),
                        loadStepPercentText(s.frequency.overshootPercent), loadStepVerdictWord(s.pass)}
                .join(QLatin1Char('\t')));
    out(loadStepVerdictText(a));
}

// Reads the rated values, captures for the given time, saves the samples if asked, then analyses
// them. Each stage that fails ends the command with its own message.
QCoro::Task<int> runStepTest(Context &c) {
    ServiceRegistry &registry = *c.registry;
    const Options &o = c.options;
    auto rating = readRatedValues(registry, *c.board, o.ratedVoltage, o.ratedFrequency);
    const auto rated = co_await std::move(rating);
    if (rated.is_err()) co_return failure(rated.error());

    LoadStepCapture capture(registry);
    // An empty string from start() means the capture is running; other text is the reason it was
    // refused.
    if (const QString refused = capture.start(); !refused.isEmpty()) co_return failure(refused);
    std::fprintf(stderr, "Capturing for %d s: switch the load steps now.\n", o.seconds);
    // The time given, or less when the link is lost.
    Clock &clock = registry.get<Clock>();
    // Widened before the multiplication: 3000000 s is 3000000000 ms, more than a 32-bit int holds.
    // The loop sleeps at most 100 ms at a time, so a capture that ends early is noticed soon, and
    // a last 40 ms is slept as 40.
    const qint64 until = clock.monotonicMs() + qint64(o.seconds) * 1000;
    while (capture.running() && clock.monotonicMs() < until) co_await clock.sleep(std::chrono::milliseconds(std::min<qint64>(100, until - clock.monotonicMs())));
    // Judged before the stop below, so that a capture that ended by itself is told from one
    // stopped here when its time ran out.
    const bool lost = !capture.running() && !capture.failure().isEmpty();
    auto stopping = capture.stopAndSettle();
    co_await std::move(stopping);
    // The readings are kept whatever became of the link.
    if (o.csv) {
        const QString &path = o.positional.first();
        // A failed write returns here, ahead of the lost-link message and the analysis.
        if (const auto written = FileRepository::writeAtomically(path, loadStepSamplesCsv(capture.samples()).toUtf8()); written.is_err())
            co_return failure(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    }
    // A capture cut short gets no verdict, however many samples it holds.
    if (lost)
        co_return failure(QStringLiteral("the capture ended after %1 samples%2: %3")
                              .arg(capture.samples().size())
                              .arg(o.csv ? QStringLiteral(", kept in ") + o.positional.first() : QString())
                              .arg(capture.failure()));

    const auto analysed = analyzeLoadSteps(capture.samples(), rated.value().volts, rated.value().hertz, *c.performanceClass);
    if (analysed.is_err()) co_return failure(analysed.error());
    LoadStepAnalysis analysis = analysed.value();
    // One result feeds both the JSON field and the exit status, so the two cannot disagree.
    const bool passed = loadStepTestPassed(analysis);
    if (o.json) {
        QJsonObject json = loadStepAnalysisJson(analysis);
        json[QStringLiteral("pass")] = passed;
        outRaw(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    } else {
        printTable(analysis);
    }
    co_return passed ? 0 : kFailsTheClass;
}

// findClass has to run before runStepTest, which uses the class it stores.
constexpr Command kCommands[] = {
    {.name = "step-test", .check = checkStepTest, .needs = Needs::link, .prepare = findClass, .run = runStepTest},
};

} // namespace

// The span points into a constant array of static lifetime, so callers may keep it.
std::span<const Command> stepTestCommands() { return kCommands; }

} // namespace orvato::cli
