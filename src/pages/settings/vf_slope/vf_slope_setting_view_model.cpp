#include "pages/settings/vf_slope/vf_slope_setting_view_model.h"

#include "boards/board_configuration.h"
#include "model/long_word.h"
#include "repository/board_repository.h"
#include "utils/formatter.h"

#include <QDebug>

#include <cmath>

namespace orvato {

namespace {

const QString kTag = QStringLiteral("[VFSlopeSettingViewModel]");

// The board holds the threshold as the share of the chart right of the knee.
double positionFromThreshold(double threshold) { return 100 - threshold * 100; }
double thresholdFromPosition(double position) { return (100 - position) / 100; }

struct ReadFailure {
    QString what; // the value that could not be read, as the log names it
    QString error;
    bool operator==(const ReadFailure &) const = default;
};

using ReadValues = Expected<std::pair<double, double>, ReadFailure>;

// Threshold and slope, as the board holds them; the first failure ends the reads.
QCoro::Task<ReadValues> readThresholdAndSlope(BoardRepository &repository, int thresholdAddress, int slopeAddress) {
    auto readingThreshold = repository.readLongWord(thresholdAddress);
    const auto threshold = co_await std::move(readingThreshold);
    if (threshold.isError()) co_return ReadValues(std::unexpect, ReadFailure{QStringLiteral("ufloPercentagePosition"), threshold.error().message()});
    auto readingSlope = repository.readLongWord(slopeAddress);
    const auto slope = co_await std::move(readingSlope);
    if (slope.isError()) co_return ReadValues(std::unexpect, ReadFailure{QStringLiteral("slopeAngularCoefficient"), slope.error().message()});
    co_return std::pair{threshold.value().toDouble(), slope.value().toDouble()};
}

// Both registers are written whatever the first write gave, so a refused
// threshold does not also leave the old slope; the threshold's failure is the
// one reported, being the first.
QCoro::Task<Expected<Unit, QString>> writeThresholdAndSlope(BoardRepository &repository, int thresholdAddress, double threshold,
                                                           int slopeAddress, double slope) {
    auto writingThreshold = repository.writeLongWord(thresholdAddress, LongWord::fromDouble(threshold));
    const auto thresholdWritten = co_await std::move(writingThreshold);
    auto writingSlope = repository.writeLongWord(slopeAddress, LongWord::fromDouble(slope));
    const auto slopeWritten = co_await std::move(writingSlope);
    if (thresholdWritten.isError()) co_return Expected<Unit, QString>(std::unexpect, thresholdWritten.error().message());
    if (slopeWritten.isError()) co_return Expected<Unit, QString>(std::unexpect, slopeWritten.error().message());
    co_return Unit{};
}

} // namespace

VFSlopeSettingViewModel::VFSlopeSettingViewModel(QObject *parent) : VFSlopeSettingViewModel(*ServiceRegistry::global(), parent) {}

VFSlopeSettingViewModel::VFSlopeSettingViewModel(ServiceRegistry &registry, QObject *parent) : SettingViewModel(registry, parent) {
    const auto &config = service<BoardConfiguration>();
    const auto threshold = config.getBoardRegister(config.underFrequencyThresholdRegisterAddress());
    const auto slope = config.getBoardRegister(config.normalVFSlopeRegisterAddress());
    if (threshold.isSuccess() && slope.isSuccess()) {
        _ufloRegister = threshold.value();
        _slopeRegister = slope.value();
        syncValues();
    } else {
        qDebug().noquote() << kTag << "the register map has no" << (threshold.isError() ? "under-frequency threshold" : "V/F slope")
                           << "register";
        updateView();
    }
}

QString VFSlopeSettingViewModel::ufloText() const { return twoDecimalsText(_ufloPosition); }

QString VFSlopeSettingViewModel::slopeText() const { return twoDecimalsText(_slope); }

QPointF VFSlopeSettingViewModel::slopePoint(double position, double slope) {
    const double angle = std::atan(slope);
    const double r = position * 2 / 3;
    return {position - r * std::cos(angle), kneeHeight - r * std::sin(angle)};
}

void VFSlopeSettingViewModel::pushPoints() { emit chartPoints(uflo(), slope()); }

void VFSlopeSettingViewModel::setUflo(QPointF point) {
    _ufloPosition = point.x();
    // The slope through the moved knee and the slope point it would show with
    // the slope unchanged: a sideways move keeps the slope.
    const QPointF s = slope();
    _slope = (point.y() - s.y()) / (point.x() - s.x());
    emit chartPoints(point, s);
    updateView();
}

void VFSlopeSettingViewModel::setSlope(QPointF point) {
    // The chart keeps the handle where it was dropped, so nothing is pushed.
    _slope = (kneeHeight - point.y()) / (_ufloPosition - point.x());
    updateView();
}

void VFSlopeSettingViewModel::onUfloIncrement() {
    const double x = _ufloPosition + 0.1;
    if (x > 100) return;
    _ufloPosition = x;
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::onUfloDecrement() {
    const double x = _ufloPosition - 0.1;
    if (x < 0) return;
    _ufloPosition = x;
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::onSlopeIncrement() {
    _slope += 0.1;
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::onSlopeDecrement() {
    const double s = _slope - 0.1;
    if (s < 0) return;
    _slope = s;
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::syncValues() {
    if (!available()) return;
    // Until the reads end the view shows "Loading...", not values from before.
    _loaded = false;
    setLoadError({});
    emit stateChanged();
    const int thresholdAddress = _ufloRegister->relativeAddress;
    const int slopeAddress = _slopeRegister->relativeAddress;
    launch(readThresholdAndSlope(service<BoardRepository>(), thresholdAddress, slopeAddress), [this](const ReadValues &read) {
        if (read.isError()) {
            // No fallback values: Save would write numbers nobody read from the board.
            qDebug().noquote() << kTag + QLatin1Char('[') + read.error().what + QLatin1Char(']') << read.error().error;
            setLoadError(read.error().error);
            updateView();
            return;
        }
        _ufloPosition = positionFromThreshold(read.value().first);
        _slope = read.value().second;
        _loaded = true;
        pushPoints();
        qDebug().noquote() << kTag + QStringLiteral("[slopeAngularCoefficient] uflo: ") + shortestDoubleText(_ufloPosition) +
                                  QStringLiteral(", slope: ") + shortestDoubleText(_slope);
        updateView();
    });
}

void VFSlopeSettingViewModel::onSave() {
    // Only values read from the board (and changed by the user) are written.
    if (!available() || !_loaded) return;
    const double threshold = thresholdFromPosition(_ufloPosition);
    const double slope = _slope;
    qDebug().noquote() << kTag + QStringLiteral(" onSave, writing uflo: ") + shortestDoubleText(_ufloPosition) + QStringLiteral(" -> ") +
                              shortestDoubleText(threshold) + QStringLiteral(", slope: ") + shortestDoubleText(slope);
    BoardRepository &repository = service<BoardRepository>();
    const int thresholdAddress = _ufloRegister->relativeAddress;
    const int slopeAddress = _slopeRegister->relativeAddress;
    runSave({[&repository, thresholdAddress, threshold, slopeAddress, slope] {
        return writeThresholdAndSlope(repository, thresholdAddress, threshold, slopeAddress, slope);
    }});
}

} // namespace orvato
