/*
 * Takes the view model through its life over a fake board: the first reads, edits by button or
 * drag, the save and its outcome, and the failures on the way. The board stores the knee's
 * position as the fraction missing from 100 %, so a threshold of 0.1 is a knee at 90 %, while the
 * slope is stored as it is. Tests can hold reads and writes or make them fail by address, and they
 * move the clock by hand, which lets them look at states that would otherwise pass too quickly.
 * Points sent to the chart are recorded, since both a missing push and a surplus one count as
 * errors.
 */
#include "pages/settings/vf_slope/vf_slope_setting_view_model.h"

#include "pages/settings/vf_slope/vf_slope_board.h"

#include <cmath>
#include <memory>
#include <ostream>

using namespace orvato;
using namespace orvato::testing;
using namespace std::chrono_literals;

namespace {

// Failures name the case rather than dumping its bytes.
template <typename Case>
    requires requires(const Case &c) { c.name; }
// SlopePointCase has no name and so keeps GoogleTest's default printing.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Collects the warnings the save sequence logs, for the one failure it reports.
class WarningLog {
public:
    // The handler is swapped for the lifetime of the object and put back by the destructor, so a
    // test that returns early from a failed assertion doesn't leave it installed.
    WarningLog() { _previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(_previous); }
    // Static because a Qt message handler is a plain function without an object. The lines outlive
    // the log that gathered them, so a test clears them before it starts.
    static inline QStringList lines;

private:
    // Messages are not passed on to the previous handler; while a log exists, other kinds are
    // dropped.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg) lines << text;
    }
    QtMessageHandler _previous;
};

class VFSlopeSetting : public VFSlopeBoard {
protected:
    // A view model as a view makes it, with its chart pushes recorded from the
    // start, once its first reads have ended.
    std::unique_ptr<VFSlopeSettingViewModel> open() {
        // Reads are held before the view model exists, so the first values can't arrive until
        // chartPoints is connected below. Without this the first push could be missed and the
        // counts in the tests would be wrong.
        source->holdReads = true;
        auto vm = std::make_unique<VFSlopeSettingViewModel>(*registry, nullptr);
        QObject::connect(vm.get(), &VFSlopeSettingViewModel::chartPoints, [this](QPointF uflo, QPointF slope) { pushed.append({uflo, slope}); });
        source->releaseReads();
        // Ends on a load error as well as on success, so tests of failed reads can use it too.
        // EXPECT is needed here because ASSERT only works in functions that return void.
        EXPECT_TRUE(waitUntil([&] { return vm->ready() && (vm->loaded() || !vm->loadError().isEmpty()); }));
        return vm;
    }

    // Knee and slope point of each push, in percent, oldest first. Tests clear it to count only
    // what follows.
    QList<std::pair<QPointF, QPointF>> pushed;
};

// The pushed slope point must lie on the line of `slope` through the knee, two
// thirds of the knee's position away from it.
void expectOnLine(QPointF knee, QPointF point, double slope) {
    // Needs a knee and a point with different x, so it can't be used for a knee at 0 or a vertical
    // slope. For a knee at 90 the distance checked next is 60.
    EXPECT_NEAR((knee.y() - point.y()) / (knee.x() - point.x()), slope, 1e-9);
    EXPECT_NEAR(std::hypot(knee.x() - point.x(), knee.y() - point.y()), knee.x() * 2 / 3, 1e-9);
}

TEST_F(VFSlopeSetting, ReadsTheThresholdAsTheKneeAndSavesTheSameBitsBack) {
    boardHolds(0.1f, 0.5f);
    auto vm = open();
    ASSERT_TRUE(vm->loaded());
    EXPECT_EQ(vm->ufloText(), QStringLiteral("90.0"));
    EXPECT_EQ(vm->slopeText(), QStringLiteral("0.5"));
    // 0.1f is not exactly 0.1, so the position is only close to 90. The knee's height doesn't come
    // from the board and is compared exactly further down.
    EXPECT_NEAR(vm->ufloPosition(), 90.0, 1e-5);
    ASSERT_EQ(pushed.size(), 1) << "the loaded points reach the chart";
    EXPECT_NEAR(pushed[0].first.x(), 90.0, 1e-5);
    EXPECT_EQ(pushed[0].first.y(), 90.0);
    expectOnLine(pushed[0].first, pushed[0].second, 0.5);

    QList<SaveButtonState> states;
    // stateChanged also fires for changes that leave the button alone, so repeats of the same
    // state are skipped.
    QObject::connect(vm.get(), &StateHolder::stateChanged, [&] {
        if (states.isEmpty() || states.last() != vm->saveButtonState()) states << vm->saveButtonState();
    });
    vm->onSave();
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::DONE; }));
    // Compared as bits: the way from float to percent and back must not change an unedited value,
    // not even in its last digit.
    EXPECT_EQ(writesAt(thresholdAt), QList<quint32>{floatBits(0.1f)});
    EXPECT_EQ(writesAt(slopeAt), QList<quint32>{floatBits(0.5f)});
    // The outcome stays for exactly four seconds, so it is checked one millisecond before the end
    // and again at the end.
    clock->advance(3999ms);
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::DONE);
    clock->advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::READY; }));
    EXPECT_EQ(states, (QList<SaveButtonState>{SaveButtonState::LOADING, SaveButtonState::DONE, SaveButtonState::READY}));
}

TEST_F(VFSlopeSetting, SavesWhatTheButtonsSet) {
    boardHolds(0.1f, 1.0f);
    auto vm = open();
    vm->onUfloDecrement(); // 89.9 %: a threshold of 0.101
    vm->onSlopeIncrement();
    vm->onSave();
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::DONE; }));
    // 89.9 % leaves 10.1 % missing, which is 0.101. The result must be the float nearest to it,
    // since the bits are compared.
    EXPECT_EQ(writesAt(thresholdAt), QList<quint32>{floatBits(0.101f)});
    EXPECT_EQ(writesAt(slopeAt), QList<quint32>{floatBits(1.1f)});
    clock->advance(4s); // the save ends before the view model does
    EXPECT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::READY; }));
}

// What closing the view asks about: an edit not on the board yet. A save that
// wrote it clears it; a refused one, or an edit made while it ran, does not.
struct ModifiedCase {
    const char *name;
    bool refused;
    bool editedWhileSaving;
    bool modifiedAfter;
};

// VFSlopeSetting is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class VFSlopeModified : public VFSlopeSetting, public ::testing::WithParamInterface<ModifiedCase> {};

TEST_P(VFSlopeModified, AnEditIsModifiedUntilASaveWritesIt) {
    const auto &c = GetParam();
    boardHolds(0.1f, 1.0f);
    auto vm = open();
    EXPECT_FALSE(vm->modified()) << "the values as read";
    vm->onSlopeIncrement();
    EXPECT_TRUE(vm->modified());

    if (c.refused) source->failWrite = [](int, quint32) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("refused"))); };
    // Writes are held before the save starts, so the edit below surely falls between its start and
    // its end.
    source->holdWrites = true;
    vm->onSave();
    if (c.editedWhileSaving) vm->onUfloDecrement();
    source->releaseWrites();
    // An edit made meanwhile doesn't turn the save into a failure: it still ends in DONE, only
    // modified() stays true.
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == (c.refused ? SaveButtonState::ERROR : SaveButtonState::DONE); }));
    clock->advance(4s);
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::READY; }));
    EXPECT_EQ(vm->modified(), c.modifiedAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, VFSlopeModified,
                         ::testing::Values(ModifiedCase{"Saved", false, false, false}, ModifiedCase{"Refused", true, false, true},
                                           ModifiedCase{"EditedWhileSaving", false, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Expected changes are relative to the values as loaded. A case with both at 0 stands for a press
// that must be refused.
struct StepCase {
    const char *name;
    float threshold;
    float slope;
    void (VFSlopeSettingViewModel::*press)();
    double positionStep; // expected change, 0: refused
    double slopeStep;
};

class VFSlopeSteps : public VFSlopeSetting, public ::testing::WithParamInterface<StepCase> {};

TEST_P(VFSlopeSteps, StepByATenthWithinTheLimits) {
    const StepCase &c = GetParam();
    boardHolds(c.threshold, c.slope);
    auto vm = open();
    // The start values are read back because floats such as 0.1f and 0.05f don't convert to round
    // numbers, and the comparison below allows only 1e-9.
    const double position = vm->ufloPosition();
    const double slope = vm->slopeValue();
    pushed.clear();
    int publications = 0;
    QObject::connect(vm.get(), &StateHolder::stateChanged, [&] { ++publications; });

    (vm.get()->*c.press)();

    EXPECT_NEAR(vm->ufloPosition(), position + c.positionStep, 1e-9);
    EXPECT_NEAR(vm->slopeValue(), slope + c.slopeStep, 1e-9);
    // A refused press must be silent as well: no push to the chart and no state change for the
    // view to redraw.
    if (c.positionStep == 0 && c.slopeStep == 0) {
        EXPECT_TRUE(pushed.isEmpty());
        EXPECT_EQ(publications, 0);
        return;
    }
    // One press is one publication and one push, so the view doesn't see a new position beside an
    // old slope point.
    EXPECT_EQ(publications, 1);
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_NEAR(pushed[0].first.x(), position + c.positionStep, 1e-9);
    expectOnLine(pushed[0].first, pushed[0].second, slope + c.slopeStep);
}

// A step that would cross a limit is refused whole and not shortened: 99.95 + 0.1 = 100.05 stays
// at 99.95, 0.05 - 0.1 stays at 0.05, and a slope of 0.05 stays too. Only the slope has no upper
// limit.
INSTANTIATE_TEST_SUITE_P(
    Table, VFSlopeSteps,
    ::testing::Values(
        StepCase{"UfloPlus", 0.1f, 1.0f, &VFSlopeSettingViewModel::onUfloIncrement, 0.1, 0},
        StepCase{"UfloPlusPast100", 0.0005f, 1.0f, &VFSlopeSettingViewModel::onUfloIncrement, 0, 0}, // at 99.95 %
        StepCase{"UfloMinus", 0.1f, 1.0f, &VFSlopeSettingViewModel::onUfloDecrement, -0.1, 0},
        StepCase{"UfloMinusBelow0", 0.9995f, 1.0f, &VFSlopeSettingViewModel::onUfloDecrement, 0, 0}, // at 0.05 %
        StepCase{"SlopeMinus", 0.1f, 1.0f, &VFSlopeSettingViewModel::onSlopeDecrement, 0, -0.1},
        StepCase{"SlopeMinusBelow0", 0.1f, 0.05f, &VFSlopeSettingViewModel::onSlopeDecrement, 0, 0},
        StepCase{"SlopePlusHasNoLimit", 0.1f, 1000.0f, &VFSlopeSettingViewModel::onSlopeIncrement, 0, 0.1}),
    [](const auto &info) { return std::string(info.param.name); });

struct SlopePointCase {
    double position;
    double slope;
    QPointF expected;
};

// slopePoint is static, so these cases need neither a board nor a view model.
class VFSlopePoints : public ::testing::TestWithParam<SlopePointCase> {};

TEST_P(VFSlopePoints, TwoThirdsOfThePositionDownTheSlopeFromTheKnee) {
    const auto &c = GetParam();
    const QPointF p = VFSlopeSettingViewModel::slopePoint(c.position, c.slope);
    EXPECT_NEAR(p.x(), c.expected.x(), 0.005);
    EXPECT_NEAR(p.y(), c.expected.y(), 0.005);
}

// For 90 and slope 1 the distance is 60 and each axis gets 60 / √2 = 42.426, so both coordinates
// are 90 - 42.426 = 47.574. A slope of 0 puts the whole 40 into x: 60 - 40 = 20. The table has
// three decimals at most, hence the tolerance of 0.005.
INSTANTIATE_TEST_SUITE_P(Table, VFSlopePoints,
                         ::testing::Values(SlopePointCase{90, 1, {47.574, 47.574}},  // 60 along 45°
                                           SlopePointCase{60, 0, {20, 90}},          // flat: level with the knee
                                           SlopePointCase{30, 1e9, {30, 70}},        // near vertical: straight down
                                           SlopePointCase{0, 2, {0, 90}}));          // a knee at 0 takes the point with it

TEST_F(VFSlopeSetting, DraggingTheKneeSidewaysKeepsTheSlopeAndCarriesTheSlopePoint) {
    boardHolds(0.1f, 0.5f);
    auto vm = open();
    pushed.clear();
    // The distance to the slope point shrinks with the position, from 60 to 40. At slope 0.5 that
    // is 35.777 across and 17.889 down, which gives the point named below.
    vm->setUflo({60, 90});
    EXPECT_NEAR(vm->slopeValue(), 0.5, 1e-9);
    EXPECT_EQ(vm->ufloText(), QStringLiteral("60.0"));
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed[0].first, QPointF(60, 90));
    expectOnLine(pushed[0].first, pushed[0].second, 0.5);

    // A knee off its height: the slope from the carried point (24.223, 72.111) to it.
    vm->setUflo({60, 100});
    // Only the height differs from the last call, so the run stays 35.777 and the rise grows by 10
    // to 27.889: a slope of about 0.78.
    EXPECT_NEAR(vm->slopeValue(), 27.889 / 35.777, 1e-3);
}

TEST_F(VFSlopeSetting, DraggingTheSlopePointSetsTheSlopeWithoutMovingTheHandles) {
    boardHolds(0.1f, 1.0f);
    auto vm = open();
    pushed.clear();
    // Puts the knee at exactly 90. The value loaded from 0.1f can be a hair off, enough to miss
    // the 1e-9 allowed for the slope below.
    vm->setUflo({90, 90});
    pushed.clear();
    vm->setSlope({30, 60});
    // From (30, 60) to the knee is 30 up over 60 across.
    EXPECT_NEAR(vm->slopeValue(), 0.5, 1e-9);
    EXPECT_EQ(vm->slopeText(), QStringLiteral("0.5"));
    // A push would disturb the drag: the dragged point is about 67 away from the knee, and a
    // computed one would jump back to a distance of 60.
    EXPECT_TRUE(pushed.isEmpty());
}

struct SaveFailureCase {
    const char *name;
    bool thresholdRefused;
    bool slopeRefused;
    SaveButtonState shown;
    const char *reported; // the failure logged, or "" for none
};

class VFSlopeSaveFailures : public VFSlopeSetting, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(VFSlopeSaveFailures, BothRegistersAreWrittenAndTheFirstFailureIsReported) {
    const auto &c = GetParam();
    boardHolds(0.1f, 1.0f);
    auto vm = open();
    source->failWrite = [&](int address, quint32) -> std::optional<OrvatoError> {
        // Each register fails with its own text, so the log shows which failure was picked.
        if (address == thresholdAt && c.thresholdRefused) return OrvatoError(QStringLiteral("threshold refused"));
        if (address == slopeAt && c.slopeRefused) return OrvatoError(QStringLiteral("slope refused"));
        return std::nullopt;
    };
    WarningLog log;
    // The log begins after loading, so only warnings from the save can be in it.
    WarningLog::lines.clear();
    vm->onSave();
    ASSERT_TRUE(waitUntil([&] { return vm->saveButtonState() == c.shown; }));
    EXPECT_EQ(writesAt(thresholdAt).size(), 1);
    EXPECT_EQ(writesAt(slopeAt).size(), 1) << "the slope is written whatever the threshold gave";
    const QString reported = WarningLog::lines.join(QLatin1Char('\n'));
    for (const char *failure : {"threshold refused", "slope refused"}) {
        // Each text must appear exactly when it is the expected one. With both refused the slope's
        // failure must be absent, and an expected "" demands that neither appears.
        EXPECT_EQ(reported.contains(QLatin1String(failure)), qstrcmp(failure, c.reported) == 0) << failure << " in: " << reported.toStdString();
    }
    clock->advance(4s);
    EXPECT_TRUE(waitUntil([&] { return vm->saveButtonState() == SaveButtonState::READY; }));
}

INSTANTIATE_TEST_SUITE_P(
    Table, VFSlopeSaveFailures,
    ::testing::Values(SaveFailureCase{"ThresholdRefused", true, false, SaveButtonState::ERROR, "threshold refused"},
                      SaveFailureCase{"SlopeRefused", false, true, SaveButtonState::ERROR, "slope refused"},
                      SaveFailureCase{"BothRefused", true, true, SaveButtonState::ERROR, "threshold refused"},
                      SaveFailureCase{"NoneRefused", false, false, SaveButtonState::DONE, ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReadFailureCase {
    const char *name;
    bool thresholdFails;
};

class VFSlopeReadFailures : public VFSlopeSetting, public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(VFSlopeReadFailures, AFailedReadOffersRetryAndNoValues) {
    boardHolds(0.1f, 1.0f);
    const int failing = GetParam().thresholdFails ? thresholdAt : slopeAt;
    // Captured by reference, so the test repairs the board later by changing this flag and leaves
    // the handler in place.
    bool broken = true;
    source->failRead = [&](int address, int) -> std::optional<OrvatoError> {
        if (broken && address == failing) return OrvatoError(QStringLiteral("Error while reading"));
        return std::nullopt;
    };
    auto vm = open();
    EXPECT_TRUE(vm->ready());
    EXPECT_FALSE(vm->loaded());
    EXPECT_EQ(vm->loadError(), QStringLiteral("Error while reading"));
    EXPECT_TRUE(pushed.isEmpty()) << "no fallback values reach the chart";
    vm->onSave();
    // Checked at once, without waiting: a save with nothing loaded doesn't even pass through
    // LOADING.
    EXPECT_EQ(vm->saveButtonState(), SaveButtonState::READY);
    EXPECT_TRUE(source->writes.isEmpty()) << "nothing unread is written";

    broken = false;
    vm->retry();
    EXPECT_TRUE(waitUntil([&] { return vm->loaded(); }));
    EXPECT_TRUE(vm->loadError().isEmpty());
    EXPECT_EQ(vm->ufloText(), QStringLiteral("90.0"));
    EXPECT_EQ(vm->slopeText(), QStringLiteral("1.0"));
    // Counts from the start of the view model, so the failed read added nothing and the retry
    // pushed once.
    EXPECT_EQ(pushed.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, VFSlopeReadFailures,
                         ::testing::Values(ReadFailureCase{"Threshold", true}, ReadFailureCase{"Slope", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VFSlopeSetting, RetryShowsNoValuesWhileItReads) {
    boardHolds(0.1f, 1.0f);
    source->failRead = [](int, int) { return std::optional<OrvatoError>(OrvatoError(QStringLiteral("Error while reading"))); };
    auto vm = open();
    ASSERT_FALSE(vm->loadError().isEmpty());
    source->failRead = nullptr;
    // Holds the retry between its start and its answer, the only time when there is neither an
    // error nor a value.
    source->holdReads = true;
    vm->retry();
    EXPECT_TRUE(vm->loadError().isEmpty());
    EXPECT_FALSE(vm->loaded());
    source->releaseReads();
    EXPECT_TRUE(waitUntil([&] { return vm->loaded(); }));
}

struct MissingRegisterCase {
    const char *name;
    bool threshold;
    bool slope;
};

class VFSlopeMissingRegisters : public VFSlopeSetting, public ::testing::WithParamInterface<MissingRegisterCase> {};

TEST_P(VFSlopeMissingRegisters, ABoardWithoutEitherRegisterHasNoVFSlope) {
    // Replaces the full list that SetUp made. It comes before the view model is built, because
    // ready() and available() are checked straight after construction.
    withRegisters(GetParam().threshold, GetParam().slope);
    boardHolds(0.1f, 1.0f);
    VFSlopeSettingViewModel vm(*registry, nullptr);
    EXPECT_TRUE(vm.ready());
    EXPECT_FALSE(vm.available());
    EXPECT_FALSE(vm.loaded());
    // Neither call may reach the board. The counts below also cover the construction, so nothing
    // was tried there either.
    vm.retry();
    vm.onSave();
    EXPECT_EQ(source->readsAt(thresholdAt) + source->readsAt(slopeAt), 0);
    EXPECT_TRUE(source->writes.isEmpty());
}

// Both registers are needed; having one of them is treated like having none.
INSTANTIATE_TEST_SUITE_P(Table, VFSlopeMissingRegisters,
                         ::testing::Values(MissingRegisterCase{"NoThreshold", false, true}, MissingRegisterCase{"NoSlope", true, false},
                                           MissingRegisterCase{"Neither", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
