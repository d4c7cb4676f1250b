#include "pages/load_step/load_step_test_cubit.h"

#include "boards/board_configuration.h"
#include "libmodbus/bus_traffic.h"
#include "repository/board_repository.h"
#include "repository/current_session_repository.h"
#include "repository/data_source/simulated_data_source.h"
#include "repository/load_step_results.h"
#include "utils/clock.h"

#include "support/await.h"
#include "support/scripted_dialogs.h"
#include "support/test_registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// The page over the simulated generator (a stand-in board: nothing random
// once a load is switched), in virtual time.
class LoadStepPage : public ::testing::Test {
protected:
    void SetUp() override {
        registry = makeRegistry(folder, {}, clock, [this](DataSourceType) {
            board = std::make_shared<SimulatedDataSource>(*registry, nullptr, SimulatedDataSource::Mode::standIn);
            return board;
        });
        ASSERT_TRUE(registry);
        ASSERT_TRUE(awaitFor(registry->get<BoardRepository>().connect(DataSourceType::wifi))->isSuccess());
        ServiceRegistry::setGlobal(registry.get());
    }
    void TearDown() override { ServiceRegistry::setGlobal(nullptr); }

    // Virtual time in steps of the capture's period, the events of each run.
    void run(std::chrono::milliseconds span) {
        for (auto t = 0ms; t < span; t += 5ms) {
            clock->advance(5ms);
            QCoreApplication::processEvents();
        }
    }
    // A capture with the load switched from 0 to `to` % a second and a half in, stopped 6 s later.
    void captureAStep(LoadStepTestCubit &cubit, int to) {
        cubit.setSimulatedLoad(0);
        run(100ms);
        cubit.start();
        ASSERT_TRUE(cubit.state().capturing) << cubit.state().error.toStdString();
        run(1500ms);
        cubit.setSimulatedLoad(to);
        run(6000ms);
        cubit.stop();
        run(10ms);
    }
    int writesSent() const {
        int writes = 0;
        for (const Transaction &t : registry->get<BusTrafficLog>().since(0).transactions) writes += t.function == TrafficFunction::write;
        return writes;
    }

    AssetFolder folder;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<ServiceRegistry> registry;
    std::shared_ptr<SimulatedDataSource> board;
};

// The class and the board's rated values at once; a load switched on is found,
// measured and judged; the result is kept for the report under the board read;
// nothing is written.
TEST_F(LoadStepPage, AStepOnTheSimulatedGeneratorIsFoundJudgedAndKept) {
    LoadStepTestCubit cubit(*registry, nullptr);
    run(50ms);
    EXPECT_EQ(cubit.state().classNames, (QList<QString>{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
    EXPECT_EQ(cubit.state().className, QStringLiteral("G2"));
    EXPECT_TRUE(cubit.state().simulated);
    EXPECT_EQ(cubit.state().ratedFrequencyText, QStringLiteral("50.00")) << "word 1's 60 Hz bit clear";
    EXPECT_EQ(cubit.state().ratedVoltageText, QStringLiteral("243.7")) << "the set point the simulated board holds";

    captureAStep(cubit, 50);
    EXPECT_FALSE(cubit.state().capturing);
    ASSERT_TRUE(cubit.state().hasResult);
    ASSERT_EQ(cubit.steps()->count(), 1);
    const QVariantList row = cubit.steps()->rows().first();
    EXPECT_EQ(row[2].toString(), QStringLiteral("acceptance"));
    EXPECT_TRUE(row[3].toString().startsWith(QLatin1Char('-'))) << row[3].toString().toStdString();
    EXPECT_TRUE(cubit.state().passed);
    EXPECT_EQ(cubit.state().verdictText,
              QStringLiteral("Class G2 met: every load step kept voltage and frequency within its limits and they recovered in time."));
    const auto kept = registry->get<LoadStepResults>().latestOf(registry->get<BoardRepository>().checkedBoard()->number);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->analysis, *cubit.analysis());
    EXPECT_EQ(kept->samples.size(), cubit.samples().size());
    EXPECT_EQ(writesSent(), 0);
}

// A test taken while the board's session is recorded goes into that session,
// on the wall clock, with what it takes to judge it again; without a
// recording there is no session to hold it.
TEST_F(LoadStepPage, ATestTakenWhileRecordingGoesIntoTheSession) {
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        auto &recorder = registry->get<CurrentSessionRepository>();
        if (recording) ASSERT_TRUE(awaitFor(recorder.startSession())->has_value());
        const auto session = registry->get<SessionProvider>().session();
        LoadStepTestCubit cubit(*registry, nullptr);
        run(50ms);
        const qint64 before = clock->nowMs();
        captureAStep(cubit, 50);
        ASSERT_TRUE(cubit.analysis());
        ASSERT_EQ(session->loadSteps().size(), recording ? 1 : 0);
        if (!recording) continue;
        const SessionLoadStep &kept = session->loadSteps().first();
        EXPECT_EQ(kept.performanceClass, *cubit.performanceClass());
        ASSERT_EQ(kept.samples.size(), cubit.samples().size());
        EXPECT_GE(kept.samples.first().timeMs, before);
        EXPECT_LE(kept.samples.last().timeMs, clock->nowMs());
        const auto again = analyzeLoadSteps(kept.samples, kept.ratedVoltage, kept.ratedFrequency, kept.performanceClass);
        ASSERT_TRUE(again.is_ok());
        EXPECT_EQ(loadStepAnalysisJson(again.value()), loadStepAnalysisJson(*cubit.analysis()));
        recorder.stopSession();
    }
}

// The capture's readings are saved as CSV where the user picks, one row a
// reading; a dialog closed saves nothing and says nothing, a place that
// cannot be written is said.
TEST_F(LoadStepPage, TheReadingsAreSavedAsCsv) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    registry->add<FileDialogs>(dialogs);
    registry->add<ShareSheet>(std::make_shared<NoShare>());
    LoadStepTestCubit cubit(*registry, nullptr);
    run(50ms);
    captureAStep(cubit, 50);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.csv"));
    const struct {
        const char *why;
        Result<QString> picked;
        bool saved, said;
    } cases[] = {
        {"saved", Result<QString>::ok(path), true, false},
        {"dialog closed", Result<QString>::err(noFileSelected), false, false},
        {"a place that cannot be written", Result<QString>::ok(QStringLiteral("/proc/orvato/nowhere/capture.csv")), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(path);
        dialogs->savePath = c.picked;
        const auto result = awaitAdvancing(cubit.exportReadings(), *clock);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->is_err(), c.said);
        EXPECT_EQ(cubit.state().error.startsWith(QStringLiteral("The readings could not be saved")), c.said) << cubit.state().error.toStdString();
        QFile file(path);
        ASSERT_EQ(file.open(QIODevice::ReadOnly), c.saved);
        if (!c.saved) continue;
        const QByteArray text = file.readAll();
        EXPECT_EQ(text, loadStepSamplesCsv(cubit.samples()).toUtf8());
        EXPECT_EQ(text.count('\n'), cubit.samples().size()) << "the heading and a row a reading";
    }
}

// A stiffer stability preset held by the board dips less under the same step,
// as the analysis measures it.
TEST_F(LoadStepPage, AStifferPresetDipsLessThanASofterOne) {
    const auto &config = registry->get<BoardConfiguration>();
    const struct {
        const char *preset;
        quint32 kp, ti, td; // the presets' floats as the board holds them
    } presets[] = {{"soft (2.0, 0.6, 0.02)", 0x40000000u, 0x3F19999Au, 0x3CA3D70Au}, {"stiff (12.5, 0.32, 0.09)", 0x41480000u, 0x3EA3D70Au, 0x3DB851ECu}};
    QList<double> dips;
    for (const auto &p : presets) {
        SCOPED_TRACE(p.preset);
        board->store(config.kpRegisterAddress(), p.kp);
        board->store(config.tiRegisterAddress(), p.ti);
        board->store(config.tdRegisterAddress(), p.td);
        LoadStepTestCubit cubit(*registry, nullptr);
        run(50ms);
        captureAStep(cubit, 100);
        ASSERT_TRUE(cubit.analysis());
        ASSERT_EQ(cubit.analysis()->steps.size(), 1);
        dips << cubit.analysis()->steps.first().voltage.deviationPercent;
        EXPECT_LT(dips.last(), 0.0);
    }
    EXPECT_GT(dips[1], dips[0]) << "the stiff dip " << dips[1] << " % against the soft " << dips[0] << " %";
}

// Typed rated values take over from the board's; a comma is named; no class chosen, no start.
TEST_F(LoadStepPage, TypedRatedValuesTakeOverAndAreChecked) {
    LoadStepTestCubit cubit(*registry, nullptr);
    run(50ms);
    cubit.setRatedVoltage(QStringLiteral("230"));
    EXPECT_EQ(cubit.state().ratedVoltageText, QStringLiteral("230.0"));
    EXPECT_EQ(cubit.state().ratedNote, QStringLiteral("Rated values as typed."));
    cubit.setRatedFrequency(QStringLiteral("50,5"));
    EXPECT_EQ(cubit.state().error, QStringLiteral("Type a rated frequency in hertz from 10 to 1000, with a point before the decimals."));
    EXPECT_EQ(cubit.state().ratedFrequencyText, QStringLiteral("50.00")) << "the board's still";
    cubit.setRatedVoltage(QString());
    EXPECT_EQ(cubit.state().ratedVoltageText, QStringLiteral("243.7")) << "empty: the board's again";
}

} // namespace
