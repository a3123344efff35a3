/*
 * Carries out SaveFlow's requests on one frm_RunTime. It reaches the grid, the buttons, the
 * Calibrate panel and the labels directly through the window's public members. It runs the save
 * dialog, the database wait and the batch reports over the window. It also owns the wait cursor:
 * busy_ records whether this view has pushed the override cursor, so pushes and restores stay
 * paired.
 */
#include "calibration/ui/runtime_save.h"

#include "calibration/save_cal.h"
#include "calibration/ui/frm_Save_Cal.h"
#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_panels.h"
#include "core/ui/database_busy.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "worksheet/ui/worksheet_grid.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace tsl::cal {

// The value is shared by every view; a negative value acts as 0 when the flash is timed.
int RunTimeSaveView::flashMs = 1000;

RunTimeSaveView::RunTimeSaveView(frm_RunTime& window) : w_(window) {}

RunTimeSaveView::~RunTimeSaveView() {
    // The override cursor is an application-wide stack, so a view destroyed while busy must pop
    // its own entry or the wait cursor stays up.
    if (busy_) QApplication::restoreOverrideCursor();
}

void RunTimeSaveView::commitPendingEdit() { w_.Grid->commitPendingEdit(); }

bool RunTimeSaveView::sayHeldEntry() { return w_.Grid->sayHeldEntry(); }

void RunTimeSaveView::setCommandEnabled(ws::WsCommand command, bool enabled) {
    w_.Grid->buttons().setCommandEnabled(command, enabled);
}

void RunTimeSaveView::setPanelEnabled(bool enabled) { w_.pnl_RunTime->setEnabled(enabled); }

void RunTimeSaveView::showAsLeftColumn(int asFoundCol) {
    w_.Grid->Position_Asset_Labels();
    // The row is the grid's true row, or 0 when that is negative. The column is the one just after
    // asFoundCol, so 5 gives 6.
    w_.Grid->setCurrentCell(std::max(w_.Grid->fTrueRow(), 0), asFoundCol + 1);
    focusGrid();
}

void RunTimeSaveView::focusGrid() {
    QTableView* v = w_.Grid->pane(w_.Grid->currentSplit());
    if (!v) return;
    // Focus goes only to a visible pane, but the viewport is repainted either way.
    if (v->isVisible()) v->setFocus();
    v->viewport()->update();
}

bool RunTimeSaveView::runSaveDialog(CalibrationState& state) {
    frm_Save_Cal dialog(SaveCalRequest::fromOptions(state.PartialSave), &w_);
    platform::prompter().exec(dialog);
    const std::optional<SaveCalAnswer>& a = dialog.answer();
    if (!a) {
        // A dialog closed without an answer sets Cancelled to -1 and leaves CalInfo's other fields
        // untouched.
        state.CalInfo.Cancelled = -1;
        return false;
    }
    copyAnswer(*a, state.CalInfo);
    return true;
}

void RunTimeSaveView::setBusy(bool busy) {
    // Repeated calls with the same value do nothing, so each push of the cursor is matched by
    // exactly one restore.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void RunTimeSaveView::flashSave(bool ok) {
    QToolButton* b = w_.cmd_PopSave;
    b->setStyleSheet(ok ? QStringLiteral("QToolButton { background-color: rgb(0,255,0); }")
                        : QStringLiteral("QToolButton { background-color: rgb(255,0,0); }"));
    // The timer's context is the button, so the reset is skipped if the button is gone first.
    QTimer::singleShot(std::max(flashMs, 0), b, [b] { b->setStyleSheet(QString()); });
}

void RunTimeSaveView::disableAllControls() { ws::WorksheetGrid::Enable_Controls(&w_, false); }

void RunTimeSaveView::clearHibernatedLabel() {
    w_.lbl_Hibernated->hide();
    w_.lbl_Hibernated->clear();
}

void RunTimeSaveView::closeWindow() {
    // After the command's handler has returned, so that nothing of the
    // window is used after it is gone.
    QPointer<frm_RunTime> window(&w_);
    // The close is deferred and guarded by a QPointer. Inside an MDI sub-window it closes the
    // frame, which also takes the window down.
    QTimer::singleShot(0, &w_, [window] {
        if (!window) return;
        if (QWidget* sub = window->parentWidget(); sub && sub->inherits("QMdiSubWindow")) sub->close();
        else window->close();
    });
}

void RunTimeSaveView::keepReadingsForSetup() { w_.keepReadingsForSetup(); }

bool RunTimeSaveView::waitWhileBusy(platform::Database& db) {
    // The pointer of a window that waits, not the hourglass of one that
    // writes.
    const bool wasBusy = busy_;
    // The wait cursor is lifted while the dialog asks, then set back to its earlier state, whether
    // the wait ended with the database free or not.
    setBusy(false);
    core::DatabaseBusyDialog dialog([&db] { return db.writeLockFree(); }, &w_);
    // Only an accepted dialog counts as the database being free.
    const bool free = platform::prompter().exec(dialog) == QDialog::Accepted;
    setBusy(wasBusy);
    return free;
}

void RunTimeSaveView::runBatchReports(const BatchReportRequest& request) {
    reports::ShowBatchReporting(request, &w_);
}

} // namespace tsl::cal
