#include "platform/ui/grid_focus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace tsl::platform {

namespace {

// The first or last column shown, in the order the columns stand.
int shownColumnAtEnd(const QTableView& t, bool last) {
    const QHeaderView* h = t.horizontalHeader();
    const int n = h->count();
    for (int i = 0; i < n; ++i) {
        const int logical = h->logicalIndex(last ? n - 1 - i : i);
        if (!t.isColumnHidden(logical)) return logical;
    }
    return -1;
}

int shownRowAtEnd(const QTableView& t, bool last) {
    const QAbstractItemModel* m = t.model();
    const int n = m ? m->rowCount(t.rootIndex()) : 0;
    for (int i = 0; i < n; ++i) {
        const int row = last ? n - 1 - i : i;
        if (!t.isRowHidden(row)) return row;
    }
    return -1;
}

} // namespace

bool CellGrid::lastCell(const QModelIndex& index) const {
    return index.isValid() && index.row() == shownRowAtEnd(*this, true) &&
           index.column() == shownColumnAtEnd(*this, true);
}

bool CellGrid::firstCell(const QModelIndex& index) const {
    return index.isValid() && index.row() == shownRowAtEnd(*this, false) &&
           index.column() == shownColumnAtEnd(*this, false);
}

QModelIndex CellGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Past the last cell, or before the first, Qt goes round to the other
    // end: the cursor stays instead, the key is not used, and the focus goes
    // on from the grid.
    const QModelIndex at = currentIndex();
    if (action == MoveNext && lastCell(at)) return at;
    if (action == MovePrevious && firstCell(at)) return at;
    return QTableView::moveCursor(action, modifiers);
}

void CellGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in the last cell's editor (Shift+Tab in the first's): its entry
    // ends, committed already, and the focus goes on.
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    if ((next && lastCell(currentIndex())) ||
        (hint == QAbstractItemDelegate::EditPreviousItem && firstCell(currentIndex()))) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextPrevChild(next);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void focusPastView(QAbstractItemView* view, bool forward) {
    if (!view) return;
    // A Tab that the view does not keep for its cells goes on from it the
    // way Qt moves the focus from any control (within a child window of the
    // main window's area too).
    const bool ownTab = view->tabKeyNavigation();
    view->setTabKeyNavigation(false);
    if (!view->hasFocus()) view->setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(view, &tab);
    view->setTabKeyNavigation(ownTab);
}

void leaveWithCtrlTab(QAbstractItemView* view, std::function<void(bool forward)> leave) {
    if (!view) return;
    const auto add = [view, leave](bool forward, const QList<QKeySequence>& keys) {
        auto* a = new QAction(view);
        a->setObjectName(forward ? QStringLiteral("leaveGridForward") : QStringLiteral("leaveGridBack"));
        a->setShortcuts(keys);
        // The grid's cell editors are its children: the keys leave from
        // them too.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(a, &QAction::triggered, view, [view, leave, forward] {
            if (leave) leave(forward);
            else focusPastView(view, forward);
        });
        view->addAction(a);
    };
    // Shift+Tab comes as Backtab from most keyboards.
    add(true, {QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    add(false, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                QKeySequence(Qt::CTRL | Qt::Key_Backtab)});
}

} // namespace tsl::platform
