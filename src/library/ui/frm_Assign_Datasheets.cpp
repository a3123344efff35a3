/*
 * Builds the assignment window: two BatchRows models, one of datasheets and one of assets, each
 * shown in a BatchGrid on either side of a splitter. The constructor lays out and wires the
 * controls, then Form_Load checks the right and reads both lists. The first showEvent fits the
 * columns and centres the splitter. Assign and Un-Assign change the selected rows of assets_ and
 * set changed_. Save writes those changes through writeRows and leaves the window open, and Cancel
 * drops them. closeEvent and mayEnd ask about changes that are still pending before the window
 * goes.
 */
#include "library/ui/frm_Assign_Datasheets.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "library/assignment.h"
#include "library/batch_rows.h"
#include "library/ui/batch_grid.h"
#include "library/ui/window_parts.h"
#include "platform/database.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tsl::library {

namespace {

// Shown both when the load and when a save find the user without the right. The caller stops
// there: Form_Load leaves loaded_ false, and saveBatch returns false.
void refuse() {
    core::sMsgBox(QStringLiteral("You are not allowed to assign datasheets to assets."), 48, QStringLiteral("Notice"));
}

// No cell is editable in either grid. multi is true only for the asset grid, so several assets can
// be changed at once while one datasheet is chosen at a time.
void setUpGrid(BatchGrid* g, bool multi) {
    QTableView* t = g->table();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen, never cells: Tab goes on to the next list or button
    // rather than from cell to cell within the list.
    t->setTabKeyNavigation(false);
    t->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

} // namespace

// Example: secondColumnWidth 120, datasheetWidth 400, assetWidth 500 give low 120 and high
// lrint(500 + 320) = 820, so the range is {120, 820}. A negative column width gives low 0, and a
// high below low is raised to low, so the range is never inverted.
std::pair<int, int> frm_Assign_Datasheets::splitterRange(int secondColumnWidth, int datasheetWidth, int assetWidth) {
    const int low = std::max(0, secondColumnWidth);
    const int high = int(std::lrint(assetWidth + 0.8 * datasheetWidth));
    return {low, std::max(low, high)};
}

frm_Assign_Datasheets::frm_Assign_Datasheets(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Assign_Datasheets"));
    setWindowTitle(QStringLiteral("Assign Datasheets..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(333, 280);   // 5000 by 4200 twips

    // Both models exist before their grids, which take them when they are constructed.
    datasheets_ = new BatchRows(this);
    assets_ = new BatchRows(this);

    const ButtonBar buttons = saveCancelBar(this);
    cmd_Save = buttons.save;
    cmd_Cancel = buttons.cancel;
    // Cancel stays disabled until a change gives it something to drop. AssignDS,
    // cmd_UnAssign_Click, saveBatch and cmd_Cancel_Click keep its state in step with changed_.
    cmd_Cancel->setEnabled(false);
    endButtonBar(buttons);
    QVBoxLayout* v = buttons.column;

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setOpaqueResize(false);   // the grids follow when the splitter is let go
    // Neither side can be dragged to nothing, and Splitter_Moved also holds the left width inside
    // splitterRange.
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(4);
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: palette(button); }"
                                           "QSplitter::handle:pressed { background-color: #808080; }"));

    auto* left = new QWidget(Splitter);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(4);
    lbl_Datasheets = heading(left, "lbl_Datasheets", "Datasheets:");
    lv->addWidget(lbl_Datasheets);
    DatasheetFilter = filterButton(left, "DatasheetFilter", "");
    auto* lb = new QHBoxLayout();
    lb->addWidget(DatasheetFilter);
    lb->addStretch(1);
    lv->addLayout(lb);
    DatasheetGrid = new BatchGrid(datasheets_, left);
    DatasheetGrid->setObjectName(QStringLiteral("DatasheetGrid"));
    lv->addWidget(DatasheetGrid, 1);

    auto* right = new QWidget(Splitter);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(4);
    lbl_Assets = heading(right, "lbl_Assets", "Assets:");
    rv->addWidget(lbl_Assets);
    auto* rb = new QHBoxLayout();
    rb->setSpacing(0);
    cmd_Assign = pictureButton(right, "cmd_Assign", "&Assign", Picture::Assign, 69, 41);
    cmd_UnAssign = pictureButton(right, "cmd_UnAssign", "&Un-Assign", Picture::UnAssign, 69, 41);
    cmd_UnAssign->setToolTip(QStringLiteral("Unassign Asset"));
    AssetFilter = filterButton(right, "AssetFilter", "", 45, 41);
    rb->addWidget(cmd_Assign);
    rb->addWidget(cmd_UnAssign);
    rb->addWidget(AssetFilter);
    rb->addStretch(1);
    rv->addLayout(rb);
    AssetGrid = new BatchGrid(assets_, right);
    AssetGrid->setObjectName(QStringLiteral("AssetGrid"));
    rv->addWidget(AssetGrid, 1);
    // Both headings sit on the same line, above the row of buttons.
    lbl_Datasheets->setFixedHeight(lbl_Datasheets->sizeHint().height());
    // The asset heading takes the datasheet heading's height rather than its own, so the two match
    // exactly.
    lbl_Assets->setFixedHeight(lbl_Datasheets->sizeHint().height());
    // The filter button is as tall as the Assign button row (at least 41), so the datasheet grid
    // starts at the same height as the asset grid.
    DatasheetFilter->setFixedHeight(std::max(41, cmd_Assign->sizeHint().height()));
    v->addWidget(Splitter, 1);

    setUpGrid(DatasheetGrid, false);
    setUpGrid(AssetGrid, true);
    // Only the datasheet list is filtered: there, Return assigns instead of moving the row.
    DatasheetGrid->table()->installEventFilter(this);

    connect(cmd_Save, &QToolButton::clicked, this, &frm_Assign_Datasheets::cmd_Save_Click);
    connect(cmd_Cancel, &QToolButton::clicked, this, &frm_Assign_Datasheets::cmd_Cancel_Click);
    connect(cmd_Assign, &QToolButton::clicked, this, &frm_Assign_Datasheets::cmd_Assign_Click);
    connect(cmd_UnAssign, &QToolButton::clicked, this, &frm_Assign_Datasheets::cmd_UnAssign_Click);
    connect(DatasheetFilter, &QToolButton::clicked, this, &frm_Assign_Datasheets::DatasheetFilter_Click);
    connect(AssetFilter, &QToolButton::clicked, this, &frm_Assign_Datasheets::AssetFilter_Click);
    connect(DatasheetGrid, &BatchGrid::filterEdited, this, &frm_Assign_Datasheets::DatasheetGrid_FilterChange);
    connect(AssetGrid, &BatchGrid::filterEdited, this, &frm_Assign_Datasheets::AssetGrid_FilterChange);
    // The lambdas pass the grid that was clicked, so one slot and its shared sort flag serve both
    // headers.
    connect(DatasheetGrid, &BatchGrid::headerClicked, this, [this](int c) { Grid_HeadClick(DatasheetGrid, c); });
    connect(AssetGrid, &BatchGrid::headerClicked, this, [this](int c) { Grid_HeadClick(AssetGrid, c); });
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { Splitter_Moved(); });
    // The load runs last, after every control and connection exists, because it fills the grids
    // and sets the buttons.
    Form_Load();
}

frm_Assign_Datasheets::~frm_Assign_Datasheets() = default;

void frm_Assign_Datasheets::Form_Load() {
    setUpWindow(this);
    sizeToScreen(this, 0.96, 0.7);
    if (!mayAssign()) {
        refuse();
        return;
    }
    // A refusal has already returned with loaded_ false. A failure while reading is reported but
    // leaves loaded_ true.
    loaded_ = true;
    try {
        BusyCursor busy;
        auto db = core::mainConnection();
        // The segregation read here is the one saveBatch writes with, so the save matches the
        // assets that were read.
        segregation_ = core::session().SegregateOwner;
        loadAssignDatasheets(*db, core::appOptions().EnableApproval, *datasheets_);
        DatasheetGrid->rebuildColumns();
        loadAssignAssets(*db, segregation_, *assets_);
        AssetGrid->rebuildColumns();
        // The first datasheet is made current so that Assign has a name to use. The buttons are
        // enabled only when a datasheet exists.
        if (datasheets_->rowCount() > 0) DatasheetGrid->setCurrentRow(0);
        enableAssignButtons(datasheets_->rowCount() > 0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.Form_Load"));
    }
}

void frm_Assign_Datasheets::Show(QWidget* parent) { showIfLoaded<frm_Assign_Datasheets>(parent); }

void frm_Assign_Datasheets::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // activated_ makes the sizing below run on the first show only, so later shows keep the widths
    // the user set.
    if (activated_) return;
    activated_ = true;
    centerOnParent(this);
    DatasheetGrid->fitColumns(300);
    AssetGrid->fitColumns(300);
    // The datasheet column as wide as its title and a few letters more.
    const QString title = assets_->caption(AssetCol::Datasheet) + QStringLiteral("MMMM");
    AssetGrid->table()->setColumnWidth(AssetCol::Datasheet,
                                       std::max(AssetGrid->table()->columnWidth(AssetCol::Datasheet),
                                                lbl_Assets->fontMetrics().horizontalAdvance(title)));
    // The splitter is centred only after the columns are fitted.
    splitterMiddle();
    // The keys start in the datasheet list (Return there assigns), not on
    // the first button of the window.
    DatasheetGrid->table()->setFocus(Qt::OtherFocusReason);
}

void frm_Assign_Datasheets::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    splitterMiddle();
}

// Example: a splitter 805 wide with a handle of 4 gives total 801, sizes {400, 401} and
// splitterStart_ 400. That start is the last accepted left width that Splitter_Moved measures
// against. The function runs on every resize too, so resizing the window recentres the splitter.
void frm_Assign_Datasheets::splitterMiddle() {
    const int total = Splitter->width() - Splitter->handleWidth();
    Splitter->setSizes({total / 2, total - total / 2});
    splitterStart_ = total / 2;
}

// Example: total 900, before 400, datasheet column 1 width 120 give the range [120, 820]. Letting
// go at 100 or at 850 snaps the splitter back to {400, 500}. Letting go at 600 is accepted and
// becomes the new start.
void frm_Assign_Datasheets::Splitter_Moved() {
    const QList<int> now = Splitter->sizes();
    if (now.size() != 2) return;
    const int before = splitterStart_;
    const int total = now[0] + now[1];
    const auto [low, high] = splitterRange(DatasheetGrid->table()->columnWidth(1), before, total - before);
    if (now[0] < low || now[0] > high) Splitter->setSizes({before, total - before});
    else splitterStart_ = now[0];
}

void frm_Assign_Datasheets::enableAssignButtons(bool on) {
    cmd_Assign->setEnabled(on);
    cmd_UnAssign->setEnabled(on);
}

void frm_Assign_Datasheets::AssignDS() {
    try {
        if (datasheets_->rowCount() == 0) return;
        // With no current row (-1), the first datasheet is used. Column 0 holds the name that is
        // assigned.
        const int current = std::max(0, DatasheetGrid->currentRow());
        const QString name = datasheets_->value(current, 0).toString();
        // Only the rows selected in the asset grid are changed.
        assignDatasheet(*assets_, AssetGrid->selectedRows(), name);
        changed_ = true;
        cmd_Cancel->setEnabled(true);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.AssignDS"));
    }
}

void frm_Assign_Datasheets::cmd_Assign_Click() { AssignDS(); }

// Unlike AssignDS this needs no datasheet: it acts on the selected asset rows only.
void frm_Assign_Datasheets::cmd_UnAssign_Click() {
    try {
        unassignDatasheet(*assets_, AssetGrid->selectedRows());
        cmd_Cancel->setEnabled(true);
        changed_ = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.cmd_UnAssign_Click"));
    }
}

bool frm_Assign_Datasheets::eventFilter(QObject* o, QEvent* e) {
    // Return and Enter on the datasheet table are consumed in both branches, so they never reach
    // the table or the dialog's buttons. With rows present they re-enable the buttons and assign.
    if (o == DatasheetGrid->table() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (datasheets_->rowCount() > 0) {
                enableAssignButtons(true);
                AssignDS();
            } else {
                enableAssignButtons(false);
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool frm_Assign_Datasheets::saveBatch(const QString& procedure) {
    // The right is checked again at save time, not only at load.
    if (!mayAssign()) {
        refuse();
        return false;
    }
    // Without a main connection the save returns false and reports nothing.
    if (!core::session().MainConnection) return false;
    const Written written = writeRows(
        *assets_, [this] { return assignmentWrite(*assets_, segregation_, core::session().MainConnection->dialect()); },
        this, procedure);
    // When nothing was written, the flags and the Cancel button stay as they were.
    if (written == Written::Nothing) return false;
    // On any outcome other than Nothing, changed_ follows what is still pending. After a partial
    // write, the rest stays for another Save or for Cancel, and true comes back only for All.
    changed_ = assets_->hasPending();
    cmd_Cancel->setEnabled(changed_);
    // The assets saved elsewhere now show what is stored: the window stays
    // for the user to look at them again.
    return written == Written::All;
}

void frm_Assign_Datasheets::cmd_Save_Click() {
    // The green signal shows only after a complete save.
    if (saveBatch(QStringLiteral("frm_Assign_Datasheets.cmd_Save_Click"))) flashGreen(cmd_Save, flashMs);
}

void frm_Assign_Datasheets::cmd_Cancel_Click() {
    assets_->cancelPending();
    // Nothing is pending any more: closing has nothing to ask.
    changed_ = false;
    // Rows that were already saved are not undone by Cancel: only the pending ones were dropped
    // above.
    cmd_Cancel->setEnabled(false);
}

void frm_Assign_Datasheets::reject() {
    // Esc: as the close box.
    close();
}

void frm_Assign_Datasheets::closeEvent(QCloseEvent* e) {
    // closing_ keeps the question from being asked twice. Once it is set, every later close goes
    // straight through.
    if (!closing_ && changed_) {
        if (!mayEnd()) {
            e->ignore();
            return;
        }
        // After a No, this drops the pending edits. After a complete Yes save, changed_ is already
        // false, so it does nothing.
        dropWork();
    }
    closing_ = true;
    e->accept();
    // The base reject ends the modal loop. This window's own reject would call close() again.
    QDialog::reject();
}

bool frm_Assign_Datasheets::mayEnd() {
    if (closing_ || !changed_) return true;
    const QString text = core::Translate(QStringLiteral("Changes have been made.")) + QStringLiteral("\r\n\r\n") +
                         core::Translate(QStringLiteral("Do you want to save the changes?"));
    switch (askYesNoCancel(text, core::Translate(QStringLiteral("Warning")), false, this)) {
    // A save that fails or writes only part returns false, so the window stays as it does on
    // Cancel.
    case SaveAnswer::Yes: return saveBatch(QStringLiteral("frm_Assign_Datasheets.Form_QueryUnload"));
    case SaveAnswer::No: return true;
    case SaveAnswer::Cancel: break;
    }
    return false;
}

void frm_Assign_Datasheets::dropWork() {
    // Also called when the program ends after every window agreed, so it must work without the
    // window closing.
    if (!changed_) return;
    assets_->cancelPending();
    changed_ = false;
}

void frm_Assign_Datasheets::DatasheetFilter_Click() {
    try {
        if (DatasheetFilter->isChecked()) {
            DatasheetGrid->setFilterBarVisible(true);
        } else {
            // The filter is cleared before the bar is hidden, so no hidden filter keeps rows out
            // of the list.
            DatasheetGrid->clearFilter();
            DatasheetGrid->setFilterBarVisible(false);
        }
        enableAssignButtons(datasheets_->rowCount() > 0);
        if (DatasheetGrid->isEnabled()) DatasheetGrid->table()->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.DatasheetFilter_Click"));
    }
}

void frm_Assign_Datasheets::AssetFilter_Click() {
    try {
        // Unchecking clears the asset filter before the bar is hidden, as for the datasheets.
        if (!AssetFilter->isChecked()) AssetGrid->clearFilter();
        AssetGrid->setFilterBarVisible(AssetFilter->isChecked());
        enableAssignButtons(assets_->rowCount() > 0);
        if (AssetGrid->isEnabled()) AssetGrid->table()->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.AssetFilter_Click"));
    }
}

void frm_Assign_Datasheets::DatasheetGrid_FilterChange(int column) {
    try {
        datasheets_->setFilter(DatasheetGrid->filterTexts());
        // A previous current row may have been filtered out, so the first remaining datasheet
        // becomes current.
        if (datasheets_->rowCount() > 0) DatasheetGrid->setCurrentRow(0);
        enableAssignButtons(datasheets_->rowCount() > 0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.DatasheetGrid_FilterChange"));
    }
}

// column is unused: the filter is rebuilt from every filter text of the grid.
void frm_Assign_Datasheets::AssetGrid_FilterChange(int column) {
    try {
        assets_->setFilter(AssetGrid->filterTexts());
        enableAssignButtons(assets_->rowCount() > 0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.AssetGrid_FilterChange"));
    }
}

void frm_Assign_Datasheets::Grid_HeadClick(BatchGrid* grid, int column) {
    try {
        BusyCursor busy;
        // One direction flag for both grids: the first click sorts descending.
        const bool descending = !sortDescending_;
        grid->rows()->setSort(column, descending);
        // The flag flips only after setSort returns. If sorting throws, the next click tries the
        // same direction again.
        sortDescending_ = descending;
        if (grid == DatasheetGrid && datasheets_->rowCount() > 0) DatasheetGrid->setCurrentRow(0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Assign_Datasheets.Grid_HeadClick"));
    }
}

} // namespace tsl::library
