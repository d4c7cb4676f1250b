/*
 * Applies a new list by position: rows both lists share are compared and updated first, then the
 * tail is inserted or removed. A field's role is Qt::UserRole plus its index, and _changedRoles(),
 * data() and roleNames() must all keep to that mapping.
 */
#include "pages/rows_model.h"

namespace orvato {

RowsModel::RowsModel(QList<QByteArray> roles, QObject *parent) : QAbstractListModel(parent), _roles(std::move(roles)) {}

void RowsModel::setRows(QList<QVariantList> rows) {
    const int before = count();
    const int after = int(rows.size());
    for (int i = 0; i < qMin(before, after); ++i) {
        if (rows[i] == _rows[i]) continue;
        // Worked out before the move below, which overwrites the old row.
        const QList<int> changed = _changedRoles(_rows[i], rows[i]);
        _rows[i] = std::move(rows[i]);
        emit dataChanged(index(i), index(i), changed);
    }
    if (after > before) {
        // Growing from 3 rows to 5 announces rows 3 to 4; the range is inclusive and must be
        // announced before _rows changes.
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i) _rows.append(std::move(rows[i]));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        _rows.resize(after);
        endRemoveRows();
    }
    if (after != before) emit countChanged();
}

QList<int> RowsModel::_changedRoles(const QVariantList &before, const QVariantList &after) const {
    QList<int> changed;
    for (int field = 0; field < _roles.size(); ++field)
        if (before.value(field) != after.value(field)) changed << Qt::UserRole + field;
    return changed;
}

// A flat list: no row has children.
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
