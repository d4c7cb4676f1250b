// The status dialog's holder: reads the status word once when the dialog
// opens and publishes every known flag with whether it is set, as rows for the
// dialog's list. One per dialog opening; UI thread.
#pragma once

#include <QList>
#include <QtQml/qqmlregistration.h>

#include "model/long_word.h"
#include "model/status.h"
#include "pages/rows_model.h"
#include "pages/state_holder.h"

namespace orvato {

struct StatusDialogState {
    Q_GADGET
    QML_VALUE_TYPE(statusDialogState)
    Q_PROPERTY(bool read MEMBER read CONSTANT)
public:
    QList<std::pair<Status, bool>> status; // every known flag in file order, empty until read
    bool read = false;                      // the word has been read
    bool operator==(const StatusDialogState &) const = default;
};

class StatusDialogViewModel : public orvato::StateHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvato::StatusDialogState state READ state NOTIFY stateChanged)
    // Roles "description" and "set", one row per flag.
    Q_PROPERTY(orvato::RowsModel *rows READ rows CONSTANT)
public:
    using StatusList = QList<std::pair<Status, bool>>;

    // Fetches its services and starts reading the status word.
    explicit StatusDialogViewModel(QObject *parent = nullptr);
    StatusDialogViewModel(ServiceRegistry &registry, QObject *parent);

    const StatusDialogState &state() const { return _state.get(); }
    const StatusList &status() const { return _state.get().status; }
    RowsModel *rows() { return &_rows; }

    static std::pair<Status, bool> convertStatus(const Status &status, LongWord word) { return {status, word.checkMask(status.key)}; }

private:
    void initialize();

    Published<StatusDialogState> _state{this};
    RowsModel _rows{{"description", "set"}};
};

} // namespace orvato
