/*
 * Runs the datasheet approval window. It loads the approval list into a BatchRows shown by a
 * BatchGrid, and the supervisor can edit cells in place and the notes in a larger text editor,
 * sort by clicking headers and filter through a bar of cells. All pending edits are saved in one
 * batch write. The changed_ flag, set by any edit of the rows, decides whether Cancel, Esc or the
 * close box ask to save, and closingByCode_ lets the window's own closes skip that question.
 * Column widths are fitted on the first show, and the notes column again on each resize and after
 * each notes edit.
 */
#include "library/ui/frm_ApproveDS.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "library/approval.h"
#include "library/batch_rows.h"
#include "library/notes.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_BigTextBox.h"
#include "library/ui/window_parts.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/cell_entry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsl::library {

namespace {

// The notes column: the text of the notes with a small button at the cell's
// right edge that opens the notes editor.
class NotesButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The button is square and as tall as the cell, but at most 22 pixels. It sits flush with the
    // right edge and is centred vertically: for a 40-pixel cell, the width is 22 and the top
    // offset is (40-22)/2 = 9.
    static QRect buttonRect(const QRect& cell) {
        const int w = std::min(cell.height(), 22);
        return QRect(cell.right() - w + 1, cell.top() + (cell.height() - std::min(cell.height(), 22)) / 2, w,
                     std::min(cell.height(), 22));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem text = option;
        // The text ends 2 pixels left of the button, so it never runs under it.
        text.rect.setRight(buttonRect(option.rect).left() - 2);
        QStyledItemDelegate::paint(p, text, index);
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("...");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        // The current cell of the focused grid: its key opens the notes, and
        // the button shows the focus as a button that had it would.
        b.state |= option.state & (QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, p, w);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only a left-button release inside the button's rectangle counts. It is reported and
        // consumed so the default handling does not also act on it; all other events go to the
        // base class.
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && buttonRect(option.rect).contains(m->position().toPoint())) {
                Q_EMIT buttonClicked(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

Q_SIGNALS:
    void buttonClicked(int row);
};

// Typing in a cell stops at the stored column's length.
class LimitedCellDelegate : public QStyledItemDelegate {
public:
    LimitedCellDelegate(BatchRows* rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line-edit editors are limited, and only when the column has a length above 0.
        if (auto* e = qobject_cast<QLineEdit*>(w); e && rows_->maxLength(index.column()) > 0)
            e->setMaxLength(rows_->maxLength(index.column()));
        return w;
    }

private:
    BatchRows* rows_;
};

// Shown when the user lacks approval rights, both on load and before each save.
void refuse() {
    core::sMsgBox(QStringLiteral("You are not allowed to approve datasheets."), 48, QStringLiteral("Notice"));
}

} // namespace

// rows_ exists before the grid that is built over it. Signals are wired before Form_Load, so the
// first load already marks edits and refreshes the grid.
frm_ApproveDS::frm_ApproveDS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_ApproveDS"));
    setWindowTitle(QStringLiteral("Datasheet Approval Manager..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(400, 333);   // 6000 by 5000 twips

    rows_ = new BatchRows(this);
    const ButtonBar buttons = saveCancelBar(this);
    cmd_Save = buttons.save;
    cmd_Cancel = buttons.cancel;
    chk_EnableFilter = filterButton(this, "chk_EnableFilter", "&Filter");
    buttons.row->addSpacing(12);
    buttons.row->addWidget(chk_EnableFilter);
    endButtonBar(buttons);
    QVBoxLayout* v = buttons.column;
    lbl_Datasheets = heading(this, "Label1", "Datasheets:");
    v->addWidget(lbl_Datasheets);
    Grid = new BatchGrid(rows_, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    v->addWidget(Grid, 1);

    QTableView* t = Grid->table();
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    // Each row is two text lines high, each line with 6 pixels of padding: a 16-pixel font gives 2
    // × 22 = 44 pixels.
    t->verticalHeader()->setDefaultSectionSize(2 * (t->fontMetrics().height() + 6));
    // Caps typing at each column's stored length; the notes column's own delegate set below takes
    // precedence in that column.
    t->setItemDelegate(new LimitedCellDelegate(rows_, t));
    // A key typed on a cell replaces its text; F2 and a double-click edit it.
    platform::editCellsByTheRule(t);
    auto* notes = new NotesButtonDelegate(t);
    t->setItemDelegateForColumn(ApprovalCol::ApprovalNotes, notes);

    connect(cmd_Save, &QToolButton::clicked, this, &frm_ApproveDS::cmd_Save_Click);
    connect(cmd_Cancel, &QToolButton::clicked, this, &frm_ApproveDS::cmd_Cancel_Click);
    connect(chk_EnableFilter, &QToolButton::clicked, this, &frm_ApproveDS::chk_EnableFilter_Click);
    connect(Grid, &BatchGrid::headerClicked, this, &frm_ApproveDS::Grid_HeadClick);
    connect(Grid, &BatchGrid::filterEdited, this, &frm_ApproveDS::Grid_FilterChange);
    connect(notes, &NotesButtonDelegate::buttonClicked, this, &frm_ApproveDS::Grid_ButtonClick);
    // The filter sees key presses on the table first, so the notes cell can open its editor before
    // the table acts on the key.
    t->installEventFilter(this);
    // Any edit of the rows marks the window as changed; only a full save, a discard or Form_Load
    // clears the flag.
    connect(rows_, &BatchRows::edited, this, [this] { changed_ = true; });
    Form_Load();
}

frm_ApproveDS::~frm_ApproveDS() = default;

void frm_ApproveDS::Form_Load() {
    changed_ = false;
    sortDescending_ = false;
    setUpWindow(this);
    sizeToScreen(this, 0.85, 0.75);
    // Without approval rights the refusal is shown and loaded_ stays unset, so no rows are read.
    if (!mayApprove()) {
        refuse();
        return;
    }
    loaded_ = true;
    Populate_Grid();
}

void frm_ApproveDS::Populate_Grid() {
    try {
        BusyCursor busy;
        auto db = core::mainConnection();
        // Reloading rebuilds the grid's columns for the rows just read, fixes the check box column
        // at 68 pixels and makes the first row current when there is one.
        loadApprovalList(*db, *rows_);
        Grid->rebuildColumns();
        Grid->table()->setColumnWidth(ApprovalCol::Approved, 68);   // 1020 twips
        if (rows_->rowCount() > 0) Grid->setCurrentRow(0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ApproveDS.Populate_Grid"));
    }
}

void frm_ApproveDS::Show(QWidget* parent) { showIfLoaded<frm_ApproveDS>(parent); }

void frm_ApproveDS::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // activated_ makes the centring, the column fitting and the focus happen on the first show
    // only.
    if (!activated_) {
        activated_ = true;
        centerOnParent(this);
        AutosizeColumns();
        // The keys go to the list from the start: on a button (the first
        // widget of the window) an arrow would walk on to Cancel and the
        // space bar press it.
        Grid->table()->setFocus(Qt::OtherFocusReason);
    }
}

void frm_ApproveDS::AutosizeColumns() {
    // Each column is capped at a third of the grid's width but never below 200: a 900-pixel grid
    // gives 300, and a 450-pixel one gives 200.
    Grid->fitColumns(std::max(200, Grid->width() / 3));
    // The check box column takes the larger of 68 pixels and column 0's width after the fit.
    Grid->table()->setColumnWidth(ApprovalCol::Approved, std::max(68, Grid->table()->columnWidth(0)));
    // The notes column is sized last, from the room the other columns leave.
    fitNotesColumn();
}

// Gives the notes column its content width plus the button, shrunk to the room the other shown
// columns leave in the viewport, but never narrower than its caption needs.
void frm_ApproveDS::fitNotesColumn() {
    QTableView* t = Grid->table();
    const int notes = ApprovalCol::ApprovalNotes;
    // Nothing is done when the rows have no notes column yet or the column is hidden.
    if (notes >= rows_->columnCount() || t->isColumnHidden(notes)) return;
    int others = 0;
    for (int c = 0; c < rows_->columnCount(); ++c)
        if (c != notes && !t->isColumnHidden(c)) others += t->columnWidth(c);
    // Its widest note and the button beside it; at least a few words.
    const int button = 26;
    t->resizeColumnToContents(notes);
    const int wanted = t->columnWidth(notes) + button;
    // Its caption whole, in the user's language and as the header draws it
    // (bold while a row is selected).
    const int least = std::max(t->fontMetrics().horizontalAdvance(QStringLiteral("Approval notes")) + button,
                               t->horizontalHeader()->sectionSizeHint(notes));
    const int room = t->viewport()->width() - others;
    // E.g. content 300 + 26 = 326, room 250, least 140: the column gets 250. With room 100 it gets
    // 140 and the table scrolls sideways.
    t->setColumnWidth(notes, std::max(least, std::min(wanted, room)));
}

void frm_ApproveDS::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Resizes before the first show are ignored, since the widths have not been fitted yet.
    if (activated_) fitNotesColumn();
}

void frm_ApproveDS::Grid_ButtonClick(int row) { editNotes(row, std::nullopt); }

// When typedOver is set, it replaces the stored notes as the editor's starting text; otherwise a
// Null value starts the editor empty.
void frm_ApproveDS::editNotes(int row, const std::optional<QString>& typedOver) {
    try {
        // Rows outside the list are ignored.
        if (row < 0 || row >= rows_->rowCount()) return;
        Grid->setCurrentRow(row);
        BigTextInfoType info;
        info.MaxLength = float(ApprovalNotesMaxLength);
        info.Result = 0;
        const QVariant notes = rows_->value(row, ApprovalCol::ApprovalNotes);
        info.Text = typedOver ? *typedOver : notes.isNull() ? QString() : notes.toString();
        const BigTextInfoType out = frm_BigTextBox::edit(info, QStringLiteral("Approval Notes"), this);
        // Only a Result of 0 writes the text back; any other result leaves the stored notes as
        // they were.
        if (out.Result == 0) {
            // Notes come back as text: an empty note is stored empty, not Null.
            rows_->setValue(row, ApprovalCol::ApprovalNotes, out.Text);
            // The notes are an edit like any other: Cancel and closing ask.
            if (rows_->isChanged(row, ApprovalCol::ApprovalNotes)) changed_ = true;
        }
        // Columns are fitted again whether or not the notes changed.
        AutosizeColumns();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ApproveDS.Grid_ButtonClick"));
    }
}

bool frm_ApproveDS::eventFilter(QObject* o, QEvent* e) {
    // The notes cell's button by the keys: F2, the space bar or Return on
    // that cell open the notes as a click on its button does.
    if (o == Grid->table() && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const QModelIndex current = Grid->table()->currentIndex();
        // Only unmodified keys open the editor; with Ctrl, Alt, Shift or Meta held, the key goes
        // on to the table.
        const bool opens = k->key() == Qt::Key_F2 || k->key() == Qt::Key_Space || k->key() == Qt::Key_Return ||
                           k->key() == Qt::Key_Enter;
        if (opens && current.isValid() && current.column() == ApprovalCol::ApprovalNotes &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))) {
            Grid_ButtonClick(current.row());
            return true;
        }
        // A character typed on the notes cell types the notes over, in the
        // notes editor (Cancel there keeps them).
        const QString typed = k->text();
        // Shift is allowed here, so capital letters also start the editor, with that single
        // printable character as its text.
        if (current.isValid() && current.column() == ApprovalCol::ApprovalNotes && typed.size() == 1 &&
            typed.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            editNotes(current.row(), typed);
            return true;
        }
    }
    // All other events and keys go to the table's normal handling.
    return QDialog::eventFilter(o, e);
}

// The direction flips on each click, whatever the column: the first sort is ascending, and a click
// on another column then sorts that one descending.
void frm_ApproveDS::Grid_HeadClick(int column) {
    try {
        BusyCursor busy;
        QTableView* t = Grid->table();
        // Updates are held during the sort and enabled again on the error path too, so the table
        // is never left frozen.
        t->setUpdatesEnabled(false);
        rows_->setSort(column, sortDescending_);
        sortDescending_ = !sortDescending_;
        if (rows_->rowCount() > 0) Grid->setCurrentRow(0);
        t->horizontalScrollBar()->setValue(0);
        t->setUpdatesEnabled(true);
    } catch (...) {
        Grid->table()->setUpdatesEnabled(true);
        core::reportCurrentError(QStringLiteral("frm_ApproveDS.Grid_HeadClick"));
    }
}

void frm_ApproveDS::ClearFilter() { Grid->clearFilter(); }

void frm_ApproveDS::chk_EnableFilter_Click() {
    try {
        // Switching on empties the cells and lifts the filter before showing the bar, and turns
        // the button green; switching off hides the bar and lifts the filter with an empty list.
        if (chk_EnableFilter->isChecked()) {
            ClearFilter();
            Grid->setFilterBarVisible(true);
            chk_EnableFilter->setStyleSheet(QStringLiteral("QToolButton { background-color: #00FF00; }"));
        } else {
            Grid->setFilterBarVisible(false);
            chk_EnableFilter->setStyleSheet(QString());
            rows_->setFilter({});
        }
        Grid->table()->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ApproveDS.chk_EnableFilter_Click"));
    }
}

void frm_ApproveDS::Grid_FilterChange(int column) {
    try {
        // Text typed under the check box column is erased, and the rows' filter is left unchanged.
        if (column == ApprovalCol::Approved) {
            // The check box column takes no filter text.
            if (QLineEdit* cell = Grid->filterCell(column)) cell->clear();
            return;
        }
        QStringList texts = Grid->filterTexts();
        // The check box column's text is also blanked in the list passed to the rows.
        if (!texts.isEmpty()) texts[ApprovalCol::Approved].clear();
        rows_->setFilter(texts);
        // Focus returns to the cell the user is typing in.
        if (QLineEdit* cell = Grid->filterCell(column)) cell->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ApproveDS.Grid_FilterChange"));
    }
}

bool frm_ApproveDS::saveBatch(const QString& procedure) {
    // Rights are checked again at every save, not only on load.
    if (!mayApprove()) {
        refuse();
        return false;
    }
    // All: the edits are saved and true lets the caller close. Partly: changed_ follows whether
    // rows still hold pending edits. Nothing: the edits remain. Both of the last two keep the
    // window open.
    switch (writeBatch([this](platform::Database& db) { return saveApprovals(db, *rows_); }, this, procedure)) {
    case Written::All: changed_ = false; return true;
    case Written::Partly:
        // The rows saved elsewhere now show that version: the window stays
        // for the supervisor to look at them again.
        changed_ = rows_->hasPending();
        break;
    case Written::Nothing: break;
    }
    Grid->table()->setFocus();
    return false;
}

// Disables the commands and the grid, flashes Save green for flashMs, then closes by code so no
// save question follows.
void frm_ApproveDS::closeAfterSave() {
    // The window is done: its commands wait for the signal to end.
    for (QWidget* w : {static_cast<QWidget*>(cmd_Save), static_cast<QWidget*>(cmd_Cancel),
                       static_cast<QWidget*>(chk_EnableFilter), static_cast<QWidget*>(Grid)})
        w->setEnabled(false);
    flashGreen(cmd_Save, flashMs, [this] { closeByCode(); });
}

// Sets closingByCode_ before reject, so closeEvent and mayEnd let the window go without asking.
void frm_ApproveDS::closeByCode() {
    closingByCode_ = true;
    QDialog::reject();
}

void frm_ApproveDS::cmd_Save_Click() {
    if (saveBatch(QStringLiteral("frm_ApproveDS.cmd_Save_Click"))) closeAfterSave();
}

void frm_ApproveDS::cmd_Cancel_Click() {
    // If nothing changed, the window closes at once. Otherwise Yes saves and closes only after a
    // full save, No discards the pending edits and closes, and Cancel returns to the list.
    if (!changed_) {
        closeByCode();
        return;
    }
    switch (askYesNoCancel(core::Translate(QStringLiteral("The data has been changed. Save the changes?")),
                           core::Translate(QStringLiteral("Notice")), true, this)) {
    case SaveAnswer::Yes:
        cmd_Save->setFocus();
        if (saveBatch(QStringLiteral("frm_ApproveDS.cmd_Cancel_Click"))) closeAfterSave();
        break;
    case SaveAnswer::No:
        rows_->cancelPending();
        changed_ = false;
        closeByCode();
        break;
    case SaveAnswer::Cancel: Grid->table()->setFocus(); break;
    }
}

// Esc goes through close(), so closeEvent asks about unsaved edits just as it does for the close
// box.
void frm_ApproveDS::reject() {
    // Esc: as the close box.
    close();
}

void frm_ApproveDS::closeEvent(QCloseEvent* e) {
    // A user's close with edits asks through mayEnd, and a refusal ignores the event so the window
    // stays. closingByCode_ is then set before QDialog::reject, so that path does not ask again.
    if (!closingByCode_ && changed_) {
        // Pending edits are not dropped without asking.
        if (!mayEnd()) {
            e->ignore();
            return;
        }
        dropWork();
    }
    closingByCode_ = true;
    e->accept();
    QDialog::reject();
}

// True when the window may end: it is already closing by code or nothing changed. Yes is true only
// after a full save, No is true, and Cancel keeps the window and returns focus to the list.
bool frm_ApproveDS::mayEnd() {
    if (closingByCode_ || !changed_) return true;
    switch (askYesNoCancel(core::Translate(QStringLiteral("The data has been changed. Save the changes?")),
                           core::Translate(QStringLiteral("Notice")), true, this)) {
    case SaveAnswer::Yes: return saveBatch(QStringLiteral("frm_ApproveDS.Form_QueryUnload"));
    case SaveAnswer::No: return true;
    case SaveAnswer::Cancel: break;
    }
    Grid->table()->setFocus();
    return false;
}

// Discards the pending edits only when there are changes, so a second call does nothing.
void frm_ApproveDS::dropWork() {
    if (!changed_) return;
    rows_->cancelPending();
    changed_ = false;
}

} // namespace tsl::library

#include "frm_ApproveDS.moc"
