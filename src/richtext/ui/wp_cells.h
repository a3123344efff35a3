#pragma once
// The cells of a table that the word-processor control's commands work on,
// and the grey shading its dialogs give in percent. Only the control's own
// source files include it.
#include <QBrush>
#include <QColor>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tsl::richtext::wp_cells {

// The cells a table command works on: the selected cells, or the cell at
// the cursor.
struct CellRange {
    int row = 0, rows = 1, column = 0, columns = 1;
};
inline CellRange cellRange(const QTextCursor& c, QTextTable* t) {
    CellRange r;
    c.selectedTableCells(&r.row, &r.rows, &r.column, &r.columns);
    if (r.row < 0) {
        const QTextTableCell cell = t->cellAt(c);
        r = {cell.row(), cell.rowSpan(), cell.column(), cell.columnSpan()};
    }
    return r;
}

inline void forCells(QTextTable* t, const CellRange& r, const std::function<void(QTextTableCell&)>& fn) {
    for (int row = r.row; row < r.row + r.rows; ++row)
        for (int col = r.column; col < r.column + r.columns; ++col) {
            QTextTableCell cell = t->cellAt(row, col);
            if (cell.isValid() && cell.row() == row && cell.column() == col) fn(cell);
        }
}

inline QColor shade(int percent) {
    const double a = std::clamp(percent, 0, 100) / 100.0;
    return QColor::fromRgbF(1 - a, 1 - a, 1 - a);
}

inline int shadePercent(const QBrush& b) {
    if (b.style() == Qt::NoBrush) return 0;
    const QColor c = b.color();
    if (c.red() != c.green() || c.green() != c.blue()) return 0;
    return int(std::lround((1 - c.redF()) * 100));
}

} // namespace tsl::richtext::wp_cells
