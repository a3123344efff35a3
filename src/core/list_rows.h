#pragma once
// The rows of a list read once (the row chooser, the asset drop-downs), kept
// compact: every cell's shown text in one buffer, a null mark and a kind per
// cell, and the number behind a number or date for sorting. No object per
// row or cell, so a list of 100,000 assets takes little more than its texts.
//
//     ListModel m;
//     m.setRows(ListRows::read(db, "select I4201, I4202 from ...", {}));
//     m.setSort(1, false);
//     m.setFilter({"", "Flu"});   // narrows the sorted rows, no new sort
#include <QAbstractTableModel>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <vector>

namespace tsl::platform {
class Database;
class RowSet;
} // namespace tsl::platform

namespace tsl::core {

class ListRows {
public:
    ListRows() = default;
    explicit ListRows(QStringList columns);

    // The rows of a statement (values bound), read straight into the compact
    // form. Throws platform::DbException when the statement or a row fails.
    static ListRows read(platform::Database& db, const QString& sql, const QVariantList& params = {});
    static ListRows fromRowSet(const platform::RowSet& rows);

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return rows_; }
    // The index of a column (compared without case), -1 when absent.
    int indexOf(const QString& column) const;

    // A value as the list was given it (Null stays Null).
    void appendRow(const QVariantList& values);

    bool isNull(int r, int c) const { return kind(r, c) == Kind::Null; }
    // The text the list shows (core::listText of the value); empty for Null
    // and outside the rows.
    QStringView text(int r, int c) const;
    QString textString(int r, int c) const { return text(r, c).toString(); }
    // The value for callers that want one: Null, a number, or the shown text.
    QVariant value(int r, int c) const;

    // Two rows compared on a column as platform::RowSet::compare does on the
    // values read: nulls first, numbers as numbers, dates as dates, texts
    // without case. <0, 0, >0.
    int compare(int a, int b, int column) const;

    // The bytes the rows take (buffers reserved, not only used).
    size_t memoryBytes() const;

private:
    enum class Kind : std::uint8_t { Null, Text, Number, Date };
    Kind kind(int r, int c) const;
    size_t cell(int r, int c) const { return size_t(r) * size_t(columns_.size()) + size_t(c); }
    // One cell of the row being appended (column c of row rows_); endRow()
    // counts the row once every column has its cell.
    void appendCell(int c, const QVariant& v);
    // Ends cell c of the row being appended: a text whose characters were
    // appended to chars_ since the last cell ended; endCell of any kind.
    void endText(int c);
    void endCell(int c, Kind k, double n);
    void endRow() { ++rows_; }
    double number(int r, int c) const;

    QStringList columns_;
    int rows_ = 0;
    std::vector<char16_t> chars_;         // every cell's text, one after the other
    std::vector<std::uint32_t> ends_;     // per cell: where its text ends in chars_
    std::vector<Kind> kinds_;             // per cell
    std::vector<std::vector<double>> numbers_;   // per column (empty: no number or date in it)
};

// A filter of a list: one text per shown column; a row is kept when, for
// every column with a text that is not blank, its shown value begins with
// that text (core::prefixFilter). A Null cell matches no term.
class ListFilter {
public:
    ListFilter() = default;
    ListFilter(const QStringList& perColumn, int columnCount);

    bool isEmpty() const { return terms_.empty(); }
    bool keeps(const ListRows& rows, int r) const;
    // True when every row this filter keeps is also kept by `before` (each
    // of its terms is typed further here), so that narrowing what `before`
    // kept gives the same rows as a pass over all of them.
    bool narrows(const ListFilter& before) const;

private:
    struct Term {
        int column;
        QString typed;
        QRegularExpression rx;
    };
    std::vector<Term> terms_;
};

// A read-only table model over compact rows: captions, an order by one
// column, and a filter that passes over the rows in the order already made
// (typing one more letter only narrows the rows shown).
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces the rows; captions are the column names, no filter, no sort.
    void setRows(ListRows rows);
    const ListRows& all() const { return rows_; }
    // The row of the set shown at a view row.
    int sourceRow(int viewRow) const { return order_.at(size_t(viewRow)); }
    QString text(int viewRow, int column) const { return rows_.textString(sourceRow(viewRow), column); }
    QVariant value(int viewRow, int column) const { return rows_.value(sourceRow(viewRow), column); }
    void setCaption(int column, const QString& caption);
    void setCaptions(const QStringList& captions);

    // Filters: one text per column (empty list: none); sort: a column and a
    // direction (a column outside the list: the order read). A sort keeps
    // the filter.
    void setFilter(const QStringList& perColumn);
    void setSort(int column, bool descending);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(order_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.columnCount(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    void applyFilter(const std::vector<int>& from);

    ListRows rows_;
    QStringList captions_;
    ListFilter filter_;
    std::vector<int> sorted_;   // every row, in the order of the sort
    std::vector<int> order_;    // the rows shown: those of sorted_ the filter keeps
};

} // namespace tsl::core
