// The register editor behind the "ADVANCED" tab: a password asked once per
// run, any register's description and value decoded by its data type, and a
// write of a value typed in that type's notation. The two configuration words
// are read here but written only through their own dialogs. UI thread.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "boards/board_register.h"
#include "pages/save_sequence.h"
#include "pages/view_model.h"

namespace orvato {

class AdvancedSettingsViewModel : public orvato::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasEnteredPassword READ hasEnteredPassword NOTIFY stateChanged)
    Q_PROPERTY(bool hasRegister READ hasRegister NOTIFY stateChanged)
    Q_PROPERTY(QString registerDescription READ registerDescription NOTIFY stateChanged)
    Q_PROPERTY(QString registerUnit READ registerUnit NOTIFY stateChanged)
    Q_PROPERTY(QString registerValue READ registerValue NOTIFY stateChanged)
    Q_PROPERTY(QString registerType READ registerType NOTIFY stateChanged)
    Q_PROPERTY(QString writeHint READ writeHint NOTIFY stateChanged)
    Q_PROPERTY(bool writeHintIsError READ writeHintIsError NOTIFY stateChanged)
    Q_PROPERTY(bool showSaveButton READ showSaveButton NOTIFY stateChanged)
    Q_PROPERTY(int saveButtonState READ saveButtonStateValue NOTIFY stateChanged)
    Q_PROPERTY(bool editAvailable READ editAvailable NOTIFY stateChanged)
public:
    explicit AdvancedSettingsViewModel(QObject *parent = nullptr);
    AdvancedSettingsViewModel(ServiceRegistry &registry, QObject *parent);

    bool hasEnteredPassword() const { return _hasEnteredPassword; }
    bool hasRegister() const { return _register.has_value(); }
    QString registerDescription() const { return _register ? _register->description : QString(); }
    QString registerUnit() const { return _register ? _register->unit : QString(); }
    // Empty while no address is set; the read's error text when it failed.
    QString registerValue() const { return _registerValue.value_or(QString()); }
    // The data type's description; empty without a register.
    QString registerType() const { return _registerType.value_or(QString()); }
    QString writeHint() const { return _writeHint.value_or(QString()); }
    bool writeHintIsError() const { return _writeHintIsError; }
    bool showSaveButton() const { return _saveButtonState.has_value(); }
    std::optional<SaveButtonState> saveButtonState() const { return _saveButtonState; }
    int saveButtonStateValue() const { return _saveButtonState.value_or(SaveButtonState::READY); }
    bool editAvailable() const { return _editAvailable; }
    std::optional<int> address() const { return _address; }
    std::optional<quint32> value() const { return _value; }
    const QList<int> &registersEditBlacklist() const { return _registersEditBlacklist; }

    Q_INVOKABLE void onEditPassword(const QString &text);
    Q_INVOKABLE void onEditRelativeAddress(const QString &text);
    Q_INVOKABLE void onEditUIntValue(const QString &text);
    Q_INVOKABLE void onSave();

private:
    // The typed value read under the current register: its pattern, hint and Save.
    void _parseValue();
    void _updateRegister();
    void _updateRegisterValue();
    void _updateRegisterType();
    void _updateEditVisibility();

    QList<int> _registersEditBlacklist;
    bool _hasEnteredPassword = false;
    std::optional<int> _address;
    std::optional<quint32> _value;
    QString _valueText;     // the value field's text, parsed again under every new address
    bool _saving = false;   // from the press of Save to the end of its pause
    quint64 _valueEdits = 0; // values parsed so far: one parsed during a save keeps its Save
    std::optional<BoardSerial> _readFrom; // the board the value shown was read from: the only one written
    std::optional<BoardRegister> _register;
    std::optional<QString> _registerValue;
    std::optional<QString> _registerType;
    std::optional<QString> _writeHint;
    bool _writeHintIsError = false;
    std::optional<SaveButtonState> _saveButtonState;
    bool _editAvailable = true;
    quint64 _readsStarted = 0; // which read's answer is still wanted
};

} // namespace orvato
