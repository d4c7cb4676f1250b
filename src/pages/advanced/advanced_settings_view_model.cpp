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
    const bool entered = text == service<Environment>().advancedSettingsPassword();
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
    launch(service<BoardRepository>().readLongWordFrom(*_address), [this, read, type](const Expected<LongWord, QString> &word) {
        // An answer for an address typed over since is no longer this field's value.
        if (read != _readsStarted) return;
        updateViewWith([&] { _registerValue = word.isSuccess() ? formatValueByType(type, word.value()) : word.error(); });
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
    if (text.isEmpty()) {
        updateViewWith([&] {
            _writeHint.reset();
            _writeHintIsError = false;
            _saveButtonState.reset();
        });
        return;
    }
    qDebug().noquote() << tag + QStringLiteral("onEditUIntValue");
    if (!_register) return;
    const auto parsed = parseUint(_register->dataType, text);
    updateViewWith([&] {
        if (parsed.isSuccess()) {
            _value = parsed.value();
            _saveButtonState = SaveButtonState::READY;
            _writeHint = toBinaryString(parsed.value());
            _writeHintIsError = false;
        } else {
            _value.reset();
            _saveButtonState.reset();
            _writeHint = parsed.error();
            _writeHintIsError = true;
        }
    });
}

void AdvancedSettingsViewModel::onSave() {
    if (!_address || !_value || !_editAvailable) return;
    qDebug().noquote() << tag + QStringLiteral("onSave");
    const int address = *_address;
    const quint32 value = *_value;
    QPointer<AdvancedSettingsViewModel> self(this);
    BoardRepository *repository = &service<BoardRepository>();
    SaveStep write = [self, repository, address, value]() -> QCoro::Task<Expected<Unit, QString>> {
        auto writing = repository->writeLongWordTo(address, value);
        auto written = co_await std::move(writing);
        if (written.isError()) logError(lcUi, written.error());
        // The shown value is read again at once, whatever the outcome.
        if (self) self->_updateRegisterValue();
        co_return written;
    };
    runSaveSequence(
        this, service<Clock>(), {write},
        [this](SaveButtonState state, bool saved) {
            // After a success the button goes until the value is edited again.
            updateViewWith([&] {
                if (saved) _saveButtonState.reset();
                else _saveButtonState = state;
            });
        },
        std::chrono::seconds(4));
}

} // namespace orvato
