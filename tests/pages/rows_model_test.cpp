// The rows of a polled list applied in place: what a view hears when new rows
// arrive, checked by Qt's model tester and by the signals themselves.
#include "pages/rows_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace orvato;

namespace {

using Rows = QList<QVariantList>;

// The model with a tester attached and every change signal written down, one
// line each: "changed 1 value", "inserted 1-2", "removed 0-0", "count", "reset".
class RowsModelSignals : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { heard << QStringLiteral("reset"); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
            QStringList names;
            for (int role : roles) names << QString::fromLatin1(model.roleNames().value(role));
            const QString rows = from.row() == to.row() ? QString::number(from.row()) : QStringLiteral("%1-%2").arg(from.row()).arg(to.row());
            heard << QStringLiteral("changed %1 %2").arg(rows, names.join(QLatin1Char(' ')));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            heard << QStringLiteral("inserted %1-%2").arg(first).arg(last);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            heard << QStringLiteral("removed %1-%2").arg(first).arg(last);
        });
        QObject::connect(&model, &RowsModel::countChanged, [this] { heard << QStringLiteral("count"); });
    }
    // What a delegate reads: the row's value of the field's role.
    QVariant shown(int row, int field) const { return model.data(model.index(row), Qt::UserRole + field); }

    RowsModel model{{"name", "value"}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QStringList heard;
};

struct RowsCase {
    const char *name;
    Rows before;
    Rows after;
    QStringList heard;
};

const QVariantList a{QStringLiteral("a"), 1}, b{QStringLiteral("b"), 2}, c{QStringLiteral("c"), 3};

TEST_F(RowsModelSignals, NewRowsChangeOnlyWhatDiffersAndNeverResetTheList) {
    const RowsCase cases[] = {
        {"same rows", {a, b, c}, {a, b, c}, {}},
        {"one value of one row", {a, b, c}, {a, {QStringLiteral("b"), 20}, c}, {QStringLiteral("changed 1 value")}},
        {"both fields of two rows", {a, b}, {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 5}}, {QStringLiteral("changed 0 name"), QStringLiteral("changed 1 name value")}},
        {"rows added at the end", {a}, {a, b, c}, {QStringLiteral("inserted 1-2"), QStringLiteral("count")}},
        {"rows gone from the end", {a, b, c}, {a}, {QStringLiteral("removed 1-2"), QStringLiteral("count")}},
        {"a change and a new row", {a}, {{QStringLiteral("a"), 9}, b}, {QStringLiteral("changed 0 value"), QStringLiteral("inserted 1-1"), QStringLiteral("count")}},
        // Compared position by position: the rows after a gap move up as changes.
        {"a row gone from the middle", {a, b, c}, {a, c}, {QStringLiteral("changed 1 name value"), QStringLiteral("removed 2-2"), QStringLiteral("count")}},
        {"from empty", {}, {a, b}, {QStringLiteral("inserted 0-1"), QStringLiteral("count")}},
        {"to empty", {a, b}, {}, {QStringLiteral("removed 0-1"), QStringLiteral("count")}},
    };
    for (const RowsCase &test : cases) {
        SCOPED_TRACE(test.name);
        model.setRows(test.before);
        heard.clear();
        model.setRows(test.after);
        EXPECT_EQ(heard, test.heard);
        ASSERT_EQ(model.rowCount(), test.after.size());
        for (int row = 0; row < test.after.size(); ++row)
            for (int field = 0; field < 2; ++field) EXPECT_EQ(shown(row, field), test.after[row][field]) << "row " << row << " field " << field;
    }
}

} // namespace
