#pragma once
// Leaving a grid by the keys, one rule for every grid. A grid whose cells
// take typing (the designer's steps, the worksheet's readings, the approval
// manager's list) keeps Tab and Shift+Tab for going from cell to cell, and
// past its last cell (before its first) they go on to the window's next
// (previous) control; a grid with no cell to type into (the results
// viewer's, a chooser's, the assignment window's lists) passes Tab on at
// once, its arrows moving in it. Ctrl+Tab and Ctrl+Shift+Tab leave a grid
// that keeps Tab at once, from any cell, as they do from Qt's text editors,
// which keep Tab too. Inside the main window's area, where Ctrl+Tab would
// switch to another child window, the grid takes the keys first.
#include <QTableView>

#include <functional>

class QAbstractItemView;

namespace tsl::platform {

// A table whose cells take typing, by that rule: Tab (Shift+Tab) goes to
// the next (previous) cell shown, row after row, its editor's entry ended
// and the next cell's editor opened as Qt opens it; from the last cell (the
// first) the cursor stays, the entry ends there, and the focus goes on.
// With tabKeyNavigation off, Tab passes the table at once.
class CellGrid : public QTableView {
public:
    using QTableView::QTableView;

    // Whether `index` is the last (first) cell Tab (Shift+Tab) reaches.
    bool lastCell(const QModelIndex& index) const;
    bool firstCell(const QModelIndex& index) const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

// Moves the focus from `view` to the next control of its window (the
// previous one when `forward` is false), as Tab does from a control that
// keeps no Tab of its own. Call it with no cell editor open.
void focusPastView(QAbstractItemView* view, bool forward);

// Makes Ctrl+Tab and Ctrl+Shift+Tab, pressed in `view` or in a cell editor
// open in it, move the focus out of it: by `leave` when given (a grid with
// checks before its cell is left runs them first, and then focusPastView),
// else by focusPastView.
void leaveWithCtrlTab(QAbstractItemView* view, std::function<void(bool forward)> leave = {});

} // namespace tsl::platform
