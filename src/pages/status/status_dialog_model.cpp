/*
 * Wraps a status view model of its own for QML, passing its statusChanged on as rowsChanged;
 * rows() builds the list anew from the current status on each call.
 */
#include "pages/status/status_dialog_model.h"

#include "boards/status_dialog_view_model.h"
#include "utils/service_registry.h"

#include <QVariantMap>

namespace orvato {

StatusDialogModel::StatusDialogModel(QObject *parent)
    : QObject(parent), _viewModel(std::make_unique<StatusDialogViewModel>(*ServiceRegistry::global())) {
    connect(_viewModel.get(), &StatusDialogViewModel::statusChanged, this, &StatusDialogModel::rowsChanged);
}

// Defined here because unique_ptr needs the complete StatusDialogViewModel type to delete it.
StatusDialogModel::~StatusDialogModel() = default;

QVariantList StatusDialogModel::rows() const {
    QVariantList out;
    for (const auto &[status, set] : _viewModel->status())
        out << QVariantMap{{QStringLiteral("description"), status.description}, {QStringLiteral("set"), set}};
    return out;
}

} // namespace orvato
