#pragma once
// A disconnected set of rows in memory: column names and rows of values,
// filtered and sorted without going back to the database. Column names are
// found without case (PostgreSQL gives them in lower case).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tsl::platform {

class RowSet {
public:
    using Row = QVariantList;

    RowSet() = default;
    explicit RowSet(QStringList columns) : columns_(std::move(columns)) {}

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    // The index of a column (compared without case), -1 when absent.
    int indexOf(const QString& column) const;

    const Row& row(int r) const { return rows_.at(r); }
    const QList<Row>& rows() const { return rows_; }
    // A value; a null QVariant for an unknown column or row.
    QVariant value(int r, int c) const;
    QVariant value(int r, const QString& column) const;
    // Text of a value; empty for null.
    QString text(int r, const QString& column) const { return value(r, column).toString(); }

    void appendRow(Row row);              // padded or cut to the column count
    void setValue(int r, const QString& column, const QVariant& v);
    void removeRow(int r) { rows_.removeAt(r); }

    // The rows for which the predicate holds, in their order.
    RowSet filtered(const std::function<bool(const RowSet&, int)>& keep) const;
    // The rows whose column equals the value (texts compared without case,
    // numbers as numbers, null equals only null).
    RowSet filteredEq(const QString& column, const QVariant& value) const;
    // The first row whose column equals the value (as filteredEq), or -1.
    int find(const QString& column, const QVariant& value, int from = 0) const;

    struct SortKey {
        QString column;
        bool ascending = true;
    };
    // A stable sort on one or more columns: nulls first, numbers as numbers,
    // dates as dates, texts without case.
    RowSet sorted(const QList<SortKey>& keys) const;
    RowSet sorted(const QString& column, bool ascending = true) const { return sorted({{column, ascending}}); }

    // The comparison the sort and the filters use: <0, 0, >0.
    static int compare(const QVariant& a, const QVariant& b);

private:
    QStringList columns_;
    QList<Row> rows_;
};

// True for a value the engine gave as a number (integers, reals, booleans):
// such values sort and compare by number, not by text.
bool isNumericValue(const QVariant& v);

} // namespace tsl::platform
