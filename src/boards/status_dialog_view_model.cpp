/*
 * Reads the status word once, started by the constructor, and pairs every supported flag with
 * whether its mask is set in that word. statusChanged tells the dialog that the list is ready.
 */
#include "boards/status_dialog_view_model.h"

#include "boards/board_configuration.h"
#include "boards/status_configuration.h"
#include "repository/board_repository.h"
#include "utils/service_registry.h"

#include <QPointer>

namespace orvato {

StatusDialogViewModel::StatusDialogViewModel(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), _boardConfig(registry.get<BoardConfiguration>()), _statusConfig(registry.get<StatusConfiguration>()),
      _boardRepository(registry.get<BoardRepository>()) {
    (void)initialize();
}

QCoro::Task<void> StatusDialogViewModel::initialize() {
    // The coroutine can outlive this object, so the guarded pointer is tested after the await,
    // before any member is touched again.
    QPointer<StatusDialogViewModel> self(this);
    auto reading = _boardRepository.readLongWordFrom(_boardConfig.statusRegisterAddress());
    const auto word = co_await std::move(reading);
    // The dialog may have been closed meanwhile.
    if (!self || word.isError()) co_return;
    StatusList list;
    for (const Status &s : _statusConfig.supportedStatusList()) list.append(convertStatus(s, word.value()));
    _status = list;
    emit statusChanged();
}

} // namespace orvato
