// A list for QML views: one row per entry, one role per field, the role names
// given by the screen. New rows are applied in place, position by position, so
// a polled list keeps its delegates and its scroll position. Lives with its
// holder; UI thread.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvato {

class RowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // roles: the field names, in the order each row gives its values.
    explicit RowsModel(QList<QByteArray> roles, QObject *parent = nullptr);

    // Each row holds one value per role, in role order. A row that differs
    // from the one at its position announces the roles that changed; rows past
    // the old end are inserted, rows past the new end removed.
    void setRows(QList<QVariantList> rows);
    const QList<QVariantList> &rows() const { return _rows; }
    int count() const { return int(_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<int> _changedRoles(const QVariantList &before, const QVariantList &after) const;

    QList<QByteArray> _roles;
    QList<QVariantList> _rows;
};

} // namespace orvato
