// The holder of every setting that is a switch in configuration word 1 with an
// optional choice (frequency, LAMS), run from the setting's description.
// Save changes only the bits of what the technician touched, in one
// read-modify-write of the word. UI thread.
#pragma once

#include <QQmlParserStatus>
#include <QStringList>

#include "boards/switch_settings.h"
#include "pages/settings/setting_cubit.h"

namespace orvato {

struct SwitchSettingState : orvato::SettingState {
    Q_GADGET
    QML_VALUE_TYPE(switchSettingState)
    Q_PROPERTY(bool on MEMBER on CONSTANT)
    Q_PROPERTY(int choice MEMBER choice CONSTANT)
public:
    bool on = false;
    int choice = 0; // index into the setting's choices
    bool operator==(const SwitchSettingState &) const = default;
};

// Made by QML with the setting's key ("frequency", "lams"): reads the board
// once the key is set. Made by tests with a description: reads at once.
class SwitchSettingCubit : public orvato::SettingCubit, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY stateChanged)
    Q_PROPERTY(orvato::SwitchSettingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString question READ question NOTIFY stateChanged)
    Q_PROPERTY(QList<QString> choices READ choices NOTIFY stateChanged)
public:
    explicit SwitchSettingCubit(QObject *parent = nullptr);
    SwitchSettingCubit(ServiceRegistry &registry, const SwitchSetting &setting, QObject *parent);

    const SwitchSettingState &state() const { return _state.get(); }
    QString key() const { return _setting ? _setting->key : QString(); }
    // Any key but the two is a programming error.
    void setKey(const QString &key);
    QString question() const { return _setting ? _setting->question : QString(); }
    QStringList choices() const { return _setting ? _setting->choices : QStringList(); }

    Q_INVOKABLE void setOn(bool on);
    Q_INVOKABLE void choose(int choice);
    Q_INVOKABLE void save();
    void retry() override;

    void classBegin() override {}
    void componentComplete() override;

protected:
    QList<SaveStep> buildSaveSteps() override;

private:
    const SwitchSetting *_setting = nullptr;
    Published<SwitchSettingState> _state{this};
};

} // namespace orvato
