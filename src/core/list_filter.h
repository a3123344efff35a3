#pragma once
// Lists read once and then narrowed and ordered in memory, as the row
// chooser and the library's grids do: the text a cell shows, the prefix
// filter of a column, and the order of the rows that a set of filters keeps.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace tsl::core {

// The text a list shows for a value: empty for Null, numbers with the
// program's decimal symbol, dates as windows show them (core::shownDate;
// a time stamp with its time, core::shownDateTime).
QString listText(const QVariant& v);

// One filter term as a recordset filter reads "LIKE 'typed*'": the shown text
// begins with the typed text; "*" and "%" stand for any run of characters;
// case does not count.
QRegularExpression prefixFilter(const QString& typed);

// The value of a cell, by row and shown column.
using CellValue = std::function<QVariant(int row, int column)>;

// The rows (0 … rowCount-1) ordered by one column (stable; nulls first
// ascending); the rows as they are when sortColumn is none of the columns.
std::vector<int> sortedOrder(int rowCount, int columnCount, const CellValue& value, int sortColumn, bool descending);

// The rows of `from`, in their order, that every non-blank filter text keeps,
// a filter text per shown column (as LIKE does, a Null value matches no term).
// An order already made is only narrowed, never sorted again.
std::vector<int> filterOrder(const std::vector<int>& from, int columnCount, const CellValue& value,
                             const QStringList& filters);

// Both: the rows the filters keep, ordered by the sort column.
std::vector<int> filteredOrder(int rowCount, int columnCount, const CellValue& value, const QStringList& filters,
                               int sortColumn, bool descending);

} // namespace tsl::core
