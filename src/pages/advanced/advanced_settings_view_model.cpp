#include "pages/advanced/advanced_settings_view_model.h"

#include "boards/board_configuration.h"
#include "boards/register_values.h"
#include "repository/board_repository.h"
#include "repository/current_session_repository.h"
#include "utils/clock.h"
#include "utils/environment.h"
#include "utils/logging.h"
#include "utils/parsing.h"

#include <QDebug>
#include <QPointer>

namespace orvato {

namespace {
const QString tag = QStringLiteral("[AdvancedSettingsViewModel] ");
}

AdvancedSettingsViewModel::AdvancedSettingsViewModel(QObject *parent) : AdvancedSettingsViewModel(*ServiceRegistry::global(), parent) {}

AdvancedSettingsViewModel::AdvancedSettingsViewModel(ServiceRegistry &registry, QObject *parent) : ViewModel(registry, parent) {
    const auto &config = service<BoardConfiguration>();
    _registersEditBlacklist = {config.configuration1RegisterAddress(), config.configuration2RegisterAddress()};
    _hasEnteredPassword = service<CurrentSessionRepository>().passwordEntered;
    updateView();
}

void AdvancedSettingsViewModel::onEditPassword(const QString &text) {
    // Exact and case-sensitive; the text itself is never logged.
    const bool entered = service<Environment>().acceptsAdvancedPassword(text);
    service<CurrentSessionRepository>().passwordEntered = entered;
    updateViewWith([&] { _hasEnteredPassword = entered; });
}

void AdvancedSettingsViewModel::onEditRelativeAddress(const QString &text) {
    _address = tryParseInt(text).and_then([](qint64 v) -> std::optional<int> {
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return int(v);
    });
    if (!_address) qDebug().noquote() << tag + QStringLiteral("not an address: \"%1\"").arg(text);
    _updateRegister();
    _updateRegisterValue();
    _updateRegisterType();
    _updateEditVisibility();
    // A value parsed for another register is never written to this one.
    _parseValue();
    updateView();
}

void AdvancedSettingsViewModel::_updateRegister() {
    _register.reset();
    if (!_address) return;
    const auto entry = service<BoardConfiguration>().getBoardRegister(*_address);
    if (entry.isSuccess()) _register = entry.value();
}

void AdvancedSettingsViewModel::_updateRegisterValue() {
    const quint64 read = ++_readsStarted;
    if (!_address) {
        _registerValue.reset();
        return;
    }
    const BoardRegisterDataType type = _register ? _register->dataType : BoardRegisterDataType::uInt;
    // The value shown comes from the board checked now: the one a save writes to.
    _readFrom = service<BoardRepository>().checkedBoard();
    launch(service<BoardRepository>().readLongWord(*_address), [this, read, type](const BoardResult<LongWord> &word) {
        // An answer for an address typed over since is no longer this field's value.
        if (read != _readsStarted) return;
        updateViewWith([&] { _registerValue = word.isSuccess() ? formatValueByType(type, word.value()) : word.error().message(); });
    });
}

void AdvancedSettingsViewModel::_updateRegisterType() {
    if (_address && _register) _registerType = getTypeDescription(_register->dataType);
    else _registerType.reset();
}

void AdvancedSettingsViewModel::_updateEditVisibility() {
    _editAvailable = !(_address && _registersEditBlacklist.contains(*_address));
}

void AdvancedSettingsViewModel::onEditUIntValue(const QString &text) {
    _valueText = text;
    if (!text.isEmpty()) {
        qDebug().noquote() << tag + QStringLiteral("onEditUIntValue");
        if (!_register) return;
    }
    _parseValue();
    updateView();
}

void AdvancedSettingsViewModel::_parseValue() {
    _value.reset();
    _writeHint.reset();
    _writeHintIsError = false;
    // While a save runs its button stays as the save left it.
    if (!_saving) _saveButtonState.reset();
    if (_valueText.isEmpty() || !_address || !_register || !_editAvailable) return;
    const auto parsed = registerWriteValue(service<BoardConfiguration>(), *_address, _valueText);
    if (parsed.isError()) {
        _writeHint = parsed.error();
        _writeHintIsError = true;
        return;
    }
    _value = parsed.value();
    _writeHint = toBinaryString(parsed.value());
    ++_valueEdits;
    if (!_saving) _saveButtonState = SaveButtonState::READY;
}

void AdvancedSettingsViewModel::onSave() {
    // Only the Save on screen: a hidden button that kept the focus, or a held
    // key, must not write the last value again.
    if (_saving || _saveButtonState != SaveButtonState::READY || !_address || !_value || !_editAvailable) return;
    // The same rules as the parse, at the moment of writing.
    if (writableRegister(service<BoardConfiguration>(), *_address).isError()) return;
    qDebug().noquote() << tag + QStringLiteral("onSave");
    const int address = *_address;
    const quint32 value = *_value;
    const quint64 editsBefore = _valueEdits;
    _saving = true;
    QPointer<AdvancedSettingsViewModel> self(this);
    BoardRepository *repository = &service<BoardRepository>();
    SaveStep write = [self, repository, address, value](BoardSerial chosenFor) -> QCoro::Task<Expected<Unit, QString>> {
        auto writing = repository->writeLongWord(address, LongWord::fromUInt(value), chosenFor);
        const auto board = co_await std::move(writing);
        const Expected<Unit, QString> written = board.mapError([](const OrvatoError &e) { return e.message(); });
        if (written.isError()) logError(lcUi, written.error());
        // The shown value is read again at once, whatever the outcome.
        if (self && self->_address == address) self->_updateRegisterValue();
        co_return written;
    };
    runSaveSequence(
        this, service<Clock>(), *repository, _readFrom, {write},
        [this, editsBefore](SaveButtonState state, bool saved) {
            updateViewWith([&] {
                if (state != SaveButtonState::READY) {
                    _saveButtonState = state;
                    return;
                }
                _saving = false;
                // After a success the button goes until a value is parsed again,
                // unless one was parsed while the save ran.
                const bool newValue = _value && _valueEdits != editsBefore;
                if (!_value || (saved && !newValue)) _saveButtonState.reset();
                else _saveButtonState = SaveButtonState::READY;
            });
        },
        std::chrono::seconds(4));
}

} // namespace orvato
