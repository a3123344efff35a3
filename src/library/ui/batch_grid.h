#pragma once
// The grid of the library's list windows: a table over a BatchRows with a
// filter bar (one text cell per column, aligned under the column headers)
// that the window switches on and off. The grid that has the keys shows its
// selected rows in the highlight colour, a grid without them in grey, so
// that of two lists side by side the user sees which one the keys reach.
#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractItemDelegate;
class QLineEdit;
class QTableView;

namespace tsl::library {

class BatchRows;

class BatchGrid : public QWidget {
    Q_OBJECT
public:
    explicit BatchGrid(BatchRows* rows, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    BatchRows* rows() const { return rows_; }

    // The filter bar, and its cells (made for the columns the rows have now;
    // also puts the check box of the rows' check column in the cell's middle).
    void setFilterBarVisible(bool on);
    bool filterBarVisible() const;
    void rebuildColumns();
    QLineEdit* filterCell(int column) const;
    // The texts of every cell, by column.
    QStringList filterTexts() const;
    void clearFilterTexts();
    // Empties the cells and lifts the rows' filter.
    void clearFilter();

    // The current row of the table (-1 when none) and the selected rows.
    int currentRow() const;
    void setCurrentRow(int row);
    QList<int> selectedRows() const;

    // Sizes every shown column to its content, none wider than `maxWidth`
    // pixels (0: no limit).
    void fitColumns(int maxWidth = 0);

Q_SIGNALS:
    // The user typed into the filter cell of a column.
    void filterEdited(int column);
    // The user clicked a column header.
    void headerClicked(int column);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void layoutFilterBar();
    // The selection's colours for a table with the keys or without them.
    void showFocus(bool focused);

    BatchRows* rows_;
    QWidget* filterBar_ = nullptr;
    QList<QLineEdit*> cells_;
    QTableView* table_ = nullptr;
    QAbstractItemDelegate* checkDelegate_ = nullptr;
    int focused_ = -1;   // as shown: -1 before the first time
};

} // namespace tsl::library
