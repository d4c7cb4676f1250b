#include "pages/advanced/config_dialog_view_model.h"

#include "boards/board_configuration.h"
#include "pages/error_reports.h"
#include "repository/configuration_manager.h"
#include "utils/clock.h"

#include <QDebug>

#include <memory>

namespace orvato {

namespace {

// The write of a save: the bits the technician changed, laid over the word the
// board holds when the write's turn comes.
QCoro::Task<Expected<Unit, QString>> writeChangedBits(ConfigurationManager &configuration, int number, quint32 changed, quint32 edited, BoardSerial board) {
    if (changed == 0) co_return Unit{}; // nothing chosen, nothing written
    auto writing = configuration.changeBits(number, changed, edited, board);
    co_return co_await std::move(writing);
}

} // namespace

ConfigDialogViewModel::ConfigDialogViewModel(QObject *parent) : SettingViewModel(*ServiceRegistry::global(), parent) {}

ConfigDialogViewModel::ConfigDialogViewModel(ServiceRegistry &registry, int configurationNumber, QObject *parent)
    : SettingViewModel(registry, parent) {
    setConfigurationNumber(configurationNumber);
    _start();
}

void ConfigDialogViewModel::setConfigurationNumber(int number) {
    if (number == _configurationNumber) return;
    if (_started) {
        // The word of the first read is the one this dialog edits and writes.
        qWarning().noquote() << "[ConfigurationDialogViewModel] the configuration number cannot change after the read";
        return;
    }
    const auto &config = service<BoardConfiguration>();
    if (number == 1) {
        _flags = config.advancedConfig1Params();
    } else if (number == 2) {
        _flags = config.advancedConfig2Params();
    } else {
        qFatal("Unrecognized configuration number");
    }
    _configurationNumber = number;
    emit stateChanged();
}

void ConfigDialogViewModel::componentComplete() {
    if (!_configurationNumber) qFatal("Unrecognized configuration number");
    _start();
}

void ConfigDialogViewModel::_start() {
    _started = true;
    _readRegister();
}

void ConfigDialogViewModel::_readRegister() {
    setLoading(true);
    setLoadError({});
    if (ready()) updateView(); // a re-read: hide the word of before
    noteBoardRead();
    launch(service<ConfigurationManager>().readWord(_configurationNumber), [this](const Expected<LongWord, QString> &word) {
        setLoading(false);
        if (word.isError()) {
            // No word to edit: a save would write a word the board never gave.
            qDebug().noquote() << "[ConfigurationDialogViewModel]" << word.error();
            _value.reset();
            _read.reset();
            setLoadError(word.error());
        } else {
            _value = word.value();
            _read = word.value();
        }
        _updateList();
    });
}

void ConfigDialogViewModel::_updateList() {
    QList<QVariantList> rows;
    if (_value)
        for (const RegisterFlag &flag : _flags) rows << QVariantList{flag.bitIndex, flag.description, _value->getBit(flag.bitIndex)};
    _list.setRows(rows);
    updateView();
}

void ConfigDialogViewModel::setValue(int bitIndex, bool set) {
    if (!_value) return;
    _value = _value->setBit(bitIndex, set);
    _updateList();
}

void ConfigDialogViewModel::onSave() {
    if (!_value || !_read || loading() || _saving) return;
    qDebug().noquote() << "[ConfigurationDialogViewModel] onSave";
    _saving = true;
    ConfigurationManager &configuration = service<ConfigurationManager>();
    const quint32 edited = _value->toUInt();
    const quint32 changed = edited ^ _read->toUInt();
    const int number = _configurationNumber;
    const auto report = [number](const QString &error) {
        ErrorReports::instance().report(QStringLiteral("Configuration word %1 could not be written to the board: %2").arg(number).arg(error));
    };
    // The dialog closes as the save starts; the write goes on without it, and
    // its failure still reaches the technician.
    runSaveSequence(
        this, service<Clock>(), service<BoardRepository>(), readFrom(),
        {[&configuration, number, changed, edited](BoardSerial board) { return writeChangedBits(configuration, number, changed, edited, board); }},
        [this](SaveButtonState state, bool) {
            setSaveButtonState(state);
            // Right after the write, whatever its outcome: show what the board holds now.
            if (state == SaveButtonState::DONE || state == SaveButtonState::ERROR) _readRegister();
            if (state == SaveButtonState::READY) _saving = false;
        },
        std::chrono::seconds(4), report);
}

} // namespace orvato
