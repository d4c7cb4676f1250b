#include "pages/rows_model.h"

namespace orvato {

RowsModel::RowsModel(QList<QByteArray> roles, QObject *parent) : QAbstractListModel(parent), _roles(std::move(roles)) {}

void RowsModel::setRows(QList<QVariantList> rows) {
    if (rows == _rows) return;
    const bool resized = rows.size() != _rows.size();
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
    if (resized) emit countChanged();
}

int RowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant RowsModel::data(const QModelIndex &index, int role) const {
    const int field = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= _rows.size() || field < 0 || field >= _roles.size()) return {};
    return _rows[index.row()].value(field);
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < _roles.size(); ++i) names.insert(Qt::UserRole + i, _roles[i]);
    return names;
}

} // namespace orvato
