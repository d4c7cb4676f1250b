/*
 * Reads the status word, pairs each supported flag with whether it is set in that word, and
 * publishes the list; the resulting stateChanged refills the rows model.
 */
#include "pages/status/status_dialog_view_model.h"

#include "boards/status_configuration.h"
#include "repository/board_info_reader.h"

namespace orvato {

StatusDialogViewModel::StatusDialogViewModel(QObject *parent) : StatusDialogViewModel(*ServiceRegistry::global(), parent) {}

StatusDialogViewModel::StatusDialogViewModel(ServiceRegistry &registry, QObject *parent) : StateHolder(registry, parent) {
    // Connected before initialize() starts the read, so the published result cannot be missed.
    connect(this, &StateHolder::stateChanged, this, [this] {
        QList<QVariantList> rows;
        for (const auto &[status, set] : status()) rows << QVariantList{status.description, set};
        _rows.setRows(rows);
    });
    initialize();
}

void StatusDialogViewModel::initialize() {
    launch(service<BoardInfoReader>().getStatusWord(), [this](const Expected<LongWord, QString> &word) {
        // A failed read leaves the dialog without rows.
        if (word.isError()) return;
        StatusList list;
        for (const Status &s : service<StatusConfiguration>().supportedStatusList()) list.append(convertStatus(s, word.value()));
        // The true for read makes this record differ from the initial one even when the list is
        // empty, so stateChanged is still sent.
        _state.publish({list, true});
    });
}

} // namespace orvato
