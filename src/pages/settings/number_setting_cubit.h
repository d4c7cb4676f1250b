// The holder of every setting that is one number in one register (voltage,
// droop / parallel, over-excitation, soft start), run from the setting's
// description. The value the board holds is shown as it is, also outside the
// slider's range; Save writes the value only when the technician moved or
// typed it, and the trimmer switch only when it was touched. UI thread.
#pragma once

#include <QQmlParserStatus>

#include "boards/number_settings.h"
#include "repository/number_setting_access.h"
#include "pages/settings/setting_cubit.h"

namespace orvato {

struct NumberSettingState : orvato::HardwareQuestionState {
    Q_GADGET
    QML_VALUE_TYPE(numberSettingState)
    Q_PROPERTY(bool trimmerEnabled MEMBER trimmerEnabled CONSTANT)
    Q_PROPERTY(double value MEMBER value CONSTANT)
    Q_PROPERTY(bool outsideRange MEMBER outsideRange CONSTANT)
public:
    bool trimmerEnabled = false; // the hardware trimmer is connected and sets the value
    double value = 0.0;          // in shown units
    bool outsideRange = false;   // the board's value lies outside the range and was not moved
    bool operator==(const NumberSettingState &) const = default;
};

// Made by QML with the setting's key ("voltage", "droop", "overExcitation",
// "softStart"): reads the board once the key is set. Made by tests with a
// description: reads at once.
class NumberSettingCubit : public orvato::SettingCubit, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY stateChanged)
    Q_PROPERTY(orvato::NumberSettingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY stateChanged)
    // Read when the key is set: the voltage's follow the sensing scale.
    Q_PROPERTY(double min READ min NOTIFY stateChanged)
    Q_PROPERTY(double max READ max NOTIFY stateChanged)
    Q_PROPERTY(double step READ step NOTIFY stateChanged)
    Q_PROPERTY(bool hasHardwareSwitch READ hasHardwareSwitch NOTIFY stateChanged)
    Q_PROPERTY(QString questionTitle READ questionTitle NOTIFY stateChanged)
    Q_PROPERTY(QString questionMessage READ questionMessage NOTIFY stateChanged)
    // While the board's value lies outside the range: what it holds, above the slider.
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
public:
    explicit NumberSettingCubit(QObject *parent = nullptr);
    NumberSettingCubit(ServiceRegistry &registry, const NumberSetting &setting, QObject *parent);

    const NumberSettingState &state() const { return _state.get(); }
    QString key() const { return _setting ? _setting->key : QString(); }
    // Any key but the four is a programming error.
    void setKey(const QString &key);
    QString title() const { return _setting ? _setting->title : QString(); }
    QString unit() const { return _setting ? _setting->unit : QString(); }
    double min() const { return _range.min; }
    double max() const { return _range.max; }
    double step() const { return _setting ? _setting->step : 0; }
    bool hasHardwareSwitch() const { return _setting && _setting->trimmer.has_value(); }
    QString questionTitle() const { return hasHardwareSwitch() ? _setting->trimmer->questionTitle : QString(); }
    QString questionMessage() const { return hasHardwareSwitch() ? _setting->trimmer->questionMessage : QString(); }
    QString notice() const;

    // A value the technician chose, from the slider or typed; outside the range it is refused.
    Q_INVOKABLE void onTrimmer(double value);
    Q_INVOKABLE void setTrimmerEnabled(bool enabled);
    // Asks first when the hardware trimmer is being connected again.
    Q_INVOKABLE void saveWithWarnings();
    Q_INVOKABLE void save();
    void retry() override;

    void classBegin() override {}
    void componentComplete() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    void _start(const NumberSetting &setting);

    const NumberSetting *_setting = nullptr;
    NumberRange _range;
    bool _trimmerMixed = false; // the switch's bits as read were neither pattern
    void onSaved() override { _trimmerMixed = false; }
    Published<NumberSettingState> _state{this};
};

} // namespace orvato
