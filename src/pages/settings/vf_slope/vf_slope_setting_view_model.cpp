/*
 * Reads the two registers into a knee position and a slope, lets chart drags and button presses
 * change them, and writes both back on save. The two chart points are derived from these numbers,
 * with the knee's height fixed, so no point is stored. Changes that move a handle from here send
 * chartPoints, while a drag of the slope point only updates the number. A new read clears _loaded
 * first, and saving stays blocked until that read succeeds.
 */
#include "pages/settings/vf_slope/vf_slope_setting_view_model.h"

#include "boards/board_configuration.h"
#include "repository/vf_slope_access.h"
#include "utils/formatter.h"

#include <QDebug>

#include <cmath>

namespace orvato {

namespace {

const QString kTag = QStringLiteral("[VFSlopeSettingViewModel]");

} // namespace

VFSlopeSettingViewModel::VFSlopeSettingViewModel(QObject *parent) : VFSlopeSettingViewModel(*ServiceRegistry::global(), parent) {}

VFSlopeSettingViewModel::VFSlopeSettingViewModel(ServiceRegistry &registry, QObject *parent) : SettingViewModel(registry, parent) {
    const auto &config = service<BoardConfiguration>();
    const auto threshold = config.getBoardRegister(config.underFrequencyThresholdRegisterAddress());
    const auto slope = config.getBoardRegister(config.normalVFSlopeRegisterAddress());
    // Both registers are stored or neither, so available() never sees half a pair. When both are
    // missing, the log names only the threshold.
    if (threshold.isSuccess() && slope.isSuccess()) {
        _ufloRegister = threshold.value();
        _slopeRegister = slope.value();
        retry();
    } else {
        qDebug().noquote() << kTag << "the register map has no" << (threshold.isError() ? "under-frequency threshold" : "V/F slope")
                           << "register";
        updateView();
    }
}

QString VFSlopeSettingViewModel::ufloText() const { return twoDecimalsText(_ufloPosition); }

QString VFSlopeSettingViewModel::slopeText() const { return twoDecimalsText(_slope); }

QPointF VFSlopeSettingViewModel::slopePoint(double position, double slope) {
    // The distance r is measured along the line, not along x. Position 90 and slope 1 give 45
    // degrees and r = 60, so the point lies about 42.43 left of and below the knee, near (47.57,
    // 47.57). A slope of 0 gives (30, 90).
    const double angle = std::atan(slope);
    const double r = position * 2 / 3;
    return {position - r * std::cos(angle), kneeHeight - r * std::sin(angle)};
}

void VFSlopeSettingViewModel::pushPoints() { emit chartPoints(uflo(), slope()); }

void VFSlopeSettingViewModel::setUflo(QPointF point) {
    // Has to be stored before slope() is called below, which places its point relative to the
    // current position.
    _ufloPosition = point.x();
    // The slope through the moved knee and the slope point it would show with
    // the slope unchanged: a sideways move keeps the slope.
    const QPointF s = slope();
    _slope = (point.y() - s.y()) / (point.x() - s.x());
    markEdited();
    emit chartPoints(point, s);
    updateView();
}

// Takes the slope as rise over run from the dropped point to the knee: with the knee at 90, a drop
// at (40, 65) gives 25 / 50 = 0.5. Only this ratio is kept, so a later pushPoints() puts the
// handle back at two thirds of the position, on the same line.
void VFSlopeSettingViewModel::setSlope(QPointF point) {
    // The chart keeps the handle where it was dropped, so nothing is pushed.
    _slope = (kneeHeight - point.y()) / (_ufloPosition - point.x());
    markEdited();
    updateView();
}

void VFSlopeSettingViewModel::onUfloIncrement() {
    const double x = _ufloPosition + 0.1;
    // A step past the end is refused, not clamped: 99.95 stays 99.95 instead of becoming 100.
    if (x > 100) return;
    _ufloPosition = x;
    markEdited();
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::onUfloDecrement() {
    const double x = _ufloPosition - 0.1;
    if (x < 0) return;
    _ufloPosition = x;
    markEdited();
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::onSlopeIncrement() {
    // The slope has no upper limit here, unlike the position.
    _slope += 0.1;
    markEdited();
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::onSlopeDecrement() {
    const double s = _slope - 0.1;
    // Refused as a whole, so a slope of 0.05 stays as it is and does not drop to 0.
    if (s < 0) return;
    _slope = s;
    markEdited();
    pushPoints();
    updateView();
}

void VFSlopeSettingViewModel::retry() {
    if (!available()) return;
    // Until the reads end the view shows "Loading...", not values from before.
    _loaded = false;
    setLoadError({});
    emit stateChanged();
    noteBoardRead();
    launch(readVfSlope(registry()), [this](const Expected<VfSlopeValues, VfSlopeReadFailure> &read) {
        if (read.isError()) {
            // No fallback values: Save would write numbers nobody read from the board.
            qDebug().noquote() << kTag + QLatin1Char('[') + read.error().what + QLatin1Char(']') << read.error().error;
            // _loaded is still false on this path, which keeps onSave() from writing the numbers
            // left from an earlier read.
            setLoadError(read.error().error);
            updateView();
            return;
        }
        _ufloPosition = ufloPositionFromThreshold(read.value().threshold);
        _slope = read.value().slope;
        _loaded = true;
        // The values just read become the unedited baseline. This path sets the members directly
        // and not through setUflo() or setSlope(), which would mark the setting as edited.
        setUnmodified();
        pushPoints();
        qDebug().noquote() << kTag + QStringLiteral("[slopeAngularCoefficient] uflo: ") + shortestDoubleText(_ufloPosition) +
                                  QStringLiteral(", slope: ") + shortestDoubleText(_slope);
        updateView();
    });
}

void VFSlopeSettingViewModel::onSave() {
    // Only values read from the board (and changed by the user) are written.
    if (!available() || !_loaded) return;
    // Turns the shown position back into the register's threshold, the reverse of the conversion
    // made after a read.
    const double threshold = thresholdFromUfloPosition(_ufloPosition);
    const double slope = _slope;
    qDebug().noquote() << kTag + QStringLiteral(" onSave, writing uflo: ") + shortestDoubleText(_ufloPosition) + QStringLiteral(" -> ") +
                              shortestDoubleText(threshold) + QStringLiteral(", slope: ") + shortestDoubleText(slope);
    ServiceRegistry &services = registry();
    // The step captures copies of both numbers and the registry, not this object, so edits made
    // while the save runs do not change what is written. The registry has to outlive the save.
    runSave({[&services, threshold, slope](BoardSerial board) { return writeVfSlope(services, VfSlopeValues{threshold, slope}, board); }});
}

} // namespace orvato
