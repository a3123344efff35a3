#pragma once
// An in-memory copy of the asset product's field definitions (rows of
// QX7_Customiz) with a current filter and sort order that every reader sets
// before it reads, as the copies have always been used:
//
//     auto& f = customFields();
//     f.setFilter("fldnum = '4241' and fform = 7 and desktop = 'default'");
//     if (f.rowCount() > 0) title = f.text(0, "title");
//
// Filter conditions: comparisons of a column with a constant ('text' or a
// number) by =, <>, <, >, <=, >=, joined by AND / OR (AND binds first) and
// grouped by parentheses; texts compare without case, numbers as numbers.
// A sort is a comma list of columns, each optionally followed by ASC or DESC.
#include "platform/rowset.h"

#include <QString>
#include <memory>

namespace tsl::core {

class FieldSet {
public:
    struct Condition;   // a parsed filter condition

    FieldSet() = default;
    explicit FieldSet(platform::RowSet rows);

    bool isLoaded() const { return loaded_; }
    void clear();                         // released: no rows, not loaded

    // Sets the filter (empty: none). Throws platform::Failure on a condition
    // it cannot read, leaving the previous filter in force.
    void setFilter(const QString& condition);
    const QString& filter() const { return filter_; }
    // Sets the sort order (empty: the order of loading). Throws
    // platform::Failure on an unknown column.
    void setSort(const QString& order);
    const QString& sort() const { return sort_; }

    // The rows that pass the filter, in the sort order.
    const platform::RowSet& rows() const { return view_; }
    int rowCount() const { return view_.rowCount(); }
    QVariant value(int row, const QString& column) const { return view_.value(row, column); }
    QString text(int row, const QString& column) const { return view_.text(row, column); }
    // Every row, unfiltered, in the order of loading.
    const platform::RowSet& all() const { return all_; }

private:
    void rebuild();

    platform::RowSet all_;
    platform::RowSet view_;
    QString filter_;
    QString sort_;
    std::shared_ptr<const Condition> condition_;
    QList<platform::RowSet::SortKey> sortKeys_;
    bool loaded_ = false;
};

} // namespace tsl::core
