// The holder of a configuration bit dialog: configuration word 1 or 2 as read
// from the board, one check box per described bit, and the save that writes
// the bits the technician changed over the word the board then holds. A save
// goes on after its dialog (and this holder) has gone; its failure then
// reaches the user through ErrorReports. One per dialog opening; UI thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "model/long_word.h"
#include "model/register_flag.h"
#include "pages/rows_model.h"
#include "pages/settings/setting_view_model.h"

namespace orvato {

class ConfigDialogViewModel : public orvato::SettingViewModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // 1 or 2; fixed once the dialog is complete.
    Q_PROPERTY(int configurationNumber READ configurationNumber WRITE setConfigurationNumber NOTIFY stateChanged)
    // Until the word has been read (or its read has failed).
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    // Roles "bitIndex", "description" and "checked", one row per flag in the flag list's order.
    Q_PROPERTY(orvato::RowsModel *list READ list CONSTANT)
    // Bits toggled away from the word as read and not handed to a save:
    // closing the dialog then asks before it drops them.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY stateChanged)
public:
    // Made by QML: reads once configurationNumber is set.
    explicit ConfigDialogViewModel(QObject *parent = nullptr);
    // Made by tests: reads at once. Any number but 1 and 2 is a programming error.
    ConfigDialogViewModel(ServiceRegistry &registry, int configurationNumber, QObject *parent);

    int configurationNumber() const { return _configurationNumber; }
    void setConfigurationNumber(int number);
    bool isLoading() const { return !ready() || loading(); }
    RowsModel *list() { return &_list; }
    // The word as read and edited; none until a read has succeeded.
    std::optional<LongWord> value() const { return _value; }
    bool saving() const { return _saving; }
    bool unsaved() const { return _value && _read && *_value != *_read && !_saving; }

    Q_INVOKABLE void setValue(int bitIndex, bool set);
    // Writes the word; does nothing without a word read from the board.
    Q_INVOKABLE void onSave();
    // Retry after a failed read.
    void retry() override { _readRegister(); }

    void classBegin() override {}
    void componentComplete() override;

private:
    void _start();
    void _readRegister();
    void _updateList();

    int _configurationNumber = 0;
    bool _started = false;
    QList<RegisterFlag> _flags;
    std::optional<LongWord> _value;
    std::optional<LongWord> _read; // the word as the board gave it: the save writes only the bits that differ
    RowsModel _list{{"bitIndex", "description", "checked"}};
    bool _saving = false;
};

} // namespace orvato
