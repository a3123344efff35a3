// The designer's row operations and step numbering: Append, Insert, Copy,
// Multiply, Delete, Delete All, Re-Number, the Test Step Format and the
// Auto-Renumber option, and the cursor and view helpers the datasheet
// procedures call.
#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "datasheet/store.h"
#include "designer/designer.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/user_settings.h"

#include <algorithm>

namespace tsl::designer {

using namespace ds;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Read on each call, so a change made by mnuAutoRenumber_Click applies to the next row operation.
bool autoRenumber() { return core::appOptions().AutoRenumber; }

} // namespace

// ---------------------------------------------------------------------------
// Rows

void Designer::Append_Row() {
    try {
        // The pending cell edit is committed before the grid is reset, so typed text reaches the
        // step array before rows move.
        window_->commitEdit();
        window_->resetGrid();
        const int row = steps().appendRow();
        enables_.cmd_Insert_line = true;
        notifyEnables();
        // Each new row starts as BetweenPasses.
        steps().set(row, Col::TestType, int(BetweenPasses));
        // Renumbering runs before the refresh so that the grid shows the new labels.
        if (autoRenumber()) Renumber_Rows();
        window_->refreshGrid();
        window_->setCurrentCell(steps().rows() - 1, -1);
        focusGridIfVisible();
        editor_.IsDirty = true;
        editor_.MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Append_Row"));
    }
}

void Designer::cmd_Append_Line_Click() {
    try {
        Append_Row();
        // Append_Row leaves the column unchosen, so the button handler puts the cursor in the
        // description.
        window_->setCurrentColumn(Col::TestDesc);
        editor_.IsDirty = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Append_Line_Click"));
    }
}

namespace {

// The shared steps of the two inserts: a blank row at the current step's
// index, the cursor back on the screen where it stood.
void insertAtCursor(Designer& d, DesignerWindow& w, bool typeOne) {
    w.commitEdit();
    const int first = w.firstVisibleRow();
    int row = d.currentStep();
    // No current row: the new row goes above the first row in view.
    if (row < 0) row = std::max(first, 0);
    // The index is clamped to the row count, so an index past the end appends: with 5 rows and 8
    // as the first visible row, the row goes in at 5.
    row = std::min(row, d.steps().rows());
    // This is the row's offset from the top of the view. After the reset and the refresh, the
    // view's first row is restored, and the cursor goes back to the same screen position.
    const int inView = row - first;
    w.resetGrid();
    d.steps().insertRow(row);
    // Only the insert used by Insert_Row_Below gives its row the BetweenPasses type;
    // Insert_Row_Above leaves the row's type blank.
    if (typeOne) d.steps().set(row, Col::TestType, int(BetweenPasses));
    w.refreshGrid();
    w.setFirstVisibleRow(first);
    w.setCurrentCell(first + inView, Col::TestDesc);
    if (!typeOne) w.refreshGrid();
}

} // namespace

void Designer::Insert_Row_Below() {
    try {
        insertAtCursor(*this, *window_, true);
        // A disabled grid is enabled again by an insert, and the notice goes out only on that
        // change.
        if (!enables_.Grid) {
            enables_.Grid = true;
            notifyEnables();
        }
        editor_.MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Insert_Row_Below"));
    }
}

void Designer::cmd_Insert_line_Click() {
    try {
        Insert_Row_Below();
        // Insert_Row_Below does not renumber by itself; this handler renumbers, and only when the
        // option is on.
        if (autoRenumber()) Renumber_Rows();
        window_->processEvents();
        window_->focusGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Insert_line_Click"));
    }
}

void Designer::Insert_Row_Above() {
    try {
        insertAtCursor(*this, *window_, false);
        editor_.MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Insert_Row_Above"));
    }
}

namespace {

// A copy of row r inserted below it.
void copyRowBelow(StepArray& a, int r) {
    a.insertRow(r + 1);
    // The whole Step is copied, label included, so the two rows share a label until they are
    // renumbered.
    a.step(r + 1) = a.step(r);
}

// True when the Test Value cell is null or holds only blanks.
bool blankValue(const StepArray& a, int r) {
    const QVariant v = a.at(r, Col::TestValue);
    return v.isNull() || core::trimBlanks(v.toString()).isEmpty();
}

} // namespace

void Designer::DuplicateRow() {
    try {
        window_->commitEdit();
        const int r = currentStep();
        if (r < 0 || r >= steps().rows()) return;
        // A row of type 9 is copied even with a blank Test Value; any other type needs a value, or
        // nothing happens.
        if (core::trimBlanks(steps().text(r, Col::TestType)) != QLatin1String("9") && blankValue(steps(), r)) return;
        const int first = window_->firstVisibleRow();
        window_->resetGrid();
        copyRowBelow(steps(), r);
        enables_.cmd_Insert_line = true;
        notifyEnables();
        refreshAndFocus();
        // The view scrolls one row further down as the cursor moves to the copy.
        window_->setFirstVisibleRow(first + 1);
        window_->setCurrentCell(r + 1, Col::TestDesc);
        if (autoRenumber()) Renumber_Rows();
        editor_.MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_DuplicateRow_Click"));
    }
}

void Designer::cmd_DupLine_Click() {
    try {
        DuplicateRow();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_DupLine_Click"));
    }
}

void Designer::DuplicateRow10() {
    try {
        window_->commitEdit();
        const int r = currentStep();
        if (r < 0 || r >= steps().rows()) return;
        // Unlike DuplicateRow, type 9 gets no exception: a row with a blank Test Value is never
        // multiplied.
        if (blankValue(steps(), r)) return;
        const int first = window_->firstVisibleRow();
        window_->resetGrid();
        copyRowBelow(steps(), r);
        // Only numeric types are scaled; a copy of any other type stays identical to its source.
        if (isNumericType(steps().testType(r))) {
            StepArray& a = steps();
            const int n = r + 1;
            // MultiplyCtrlHeld chooses division over multiplication. Test Value is always
            // rewritten; the other three cells are rewritten only when they are not null. For
            // example, 2.5 becomes 25, or 0.25 with the flag set.
            a.set(n, Col::TestValue, scaledByTen(a.text(n, Col::TestValue), MultiplyCtrlHeld));
            for (int c : {Col::InputValue, Col::LowLimit, Col::HighLimit})
                if (!a.isNull(n, c)) a.set(n, c, scaledByTen(a.text(n, c), MultiplyCtrlHeld));
        }
        enables_.cmd_Insert_line = true;
        notifyEnables();
        window_->refreshGrid();
        AutoSizeGrid();
        focusGridIfVisible();
        window_->setFirstVisibleRow(first + 1);
        window_->setCurrentCell(r + 1, Col::TestDesc);
        editor_.MakeDirty();
        // The flag is cleared after each use, so the next Multiply multiplies unless the flag is
        // set again.
        MultiplyCtrlHeld = false;
        if (autoRenumber()) Renumber_Rows();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Mult_Click"));
    }
}

void Designer::cmd_Mult_Click() {
    try {
        DuplicateRow10();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Mult_Click"));
    }
}

bool Designer::DeletefTrueRow() {
    try {
        window_->commitEdit();
        // The last remaining row is never deleted: the function gives false without asking.
        if (steps().rows() <= 1) return false;
        const int r = currentStep();
        if (r < 0 || r >= steps().rows()) return false;
        platform::MessageRequest q;
        q.text = steps().isNull(r, Col::TestStep)
                     ? core::Translate(QStringLiteral("Really delete the current row?"))
                     : core::Translate(QStringLiteral("Really delete test")) + QStringLiteral(" \"") +
                           steps().text(r, Col::TestStep) + QStringLiteral("\"?");
        q.title = core::Translate(QStringLiteral("Warning"));
        q.icon = MsgIcon::Exclamation;
        q.buttons = MsgButtons::OKCancel;
        q.defaultButton = 1;
        // Only OK deletes; any other answer leaves the steps untouched and returns false.
        const bool deleted = platform::prompter().message(q) == MsgAnswer::OK;
        if (deleted) {
            const int col = window_->currentColumn();
            window_->resetGrid();
            steps().removeRow(r);
            refreshAndFocus();
            // The cursor keeps its column and row index, and moves up when the deleted row was the
            // last: deleting row 4 of rows 0 to 4 leaves it on row 3.
            window_->setCurrentCell(std::min(r, steps().rows() - 1), col);
            editor_.MakeDirty();
        }
        // After Cancel the datasheet is as it was: it stays unchanged (and
        // checked, when it was).
        focusGridIfVisible();
        window_->refreshGrid();
        return deleted;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.DeletefTrueRow"));
        return false;
    }
}

void Designer::cmd_Delete_line_Click() {
    try {
        // With no current step, nothing is asked.
        if (currentStep() < 0) return;
        // The steps are renumbered after a delete, not after Cancel, which
        // changes nothing.
        if (DeletefTrueRow() && autoRenumber()) Renumber_Rows();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_Delete_line_Click"));
    }
}

void Designer::Command2_Click() {
    try {
        platform::MessageRequest q;
        q.text = core::Translate(QStringLiteral("Really clear worksheet?"));
        q.title = core::Translate(QStringLiteral("Warning"));
        q.icon = MsgIcon::Exclamation;
        q.buttons = MsgButtons::OKCancel;
        q.defaultButton = 1;
        // Any answer but OK leaves the worksheet as it was.
        if (platform::prompter().message(q) != MsgAnswer::OK) return;
        window_->resetGrid();
        // The sheet is cut to one row, labelled with the step number format itself, which is the
        // first label renumber gives.
        steps().redim(1);
        steps().set(0, Col::TestStep, core::globals().StepNumberFormat);
        steps().set(0, Col::TestType, int(BetweenPasses));
        // Insert stays disabled until Append, Copy, Multiply or Controls_Enabled sets it again.
        enables_.cmd_Insert_line = false;
        notifyEnables();
        // The cleared sheet counts as clean and has no datasheet ID. With the option on, the
        // Renumber_Rows below marks it dirty again.
        editor_.MakeClean();
        editor_.Current_Datasheet_ID.clear();
        refreshAndFocus();
        window_->setCurrentColumn(Col::TestDesc);
        if (autoRenumber()) Renumber_Rows();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.Command2_Click"));
    }
}

void Designer::Renumber_Rows() {
    try {
        window_->commitEdit();
        // Painting is off while every label is rewritten. It is turned back on in the catch as
        // well, so a failure does not leave the grid unpainted.
        window_->setGridPainting(false);
        window_->resetGrid();
        renumber(steps(), core::globals().StepNumberFormat);
        window_->setGridPainting(true);
        window_->refreshGrid();
        editor_.MakeDirty();
        focusGridIfVisible();
    } catch (...) {
        window_->setGridPainting(true);
        core::reportCurrentError(QStringLiteral("frm_Editor.Renumber_Rows"));
    }
}

void Designer::mnuTestStepFormat_Click() {
    try {
        platform::InputRequest q;
        q.title = QStringLiteral("Tessaly");
        q.label = core::Translate(QStringLiteral("Enter Test Number Format"));
        QString& format = core::globals().StepNumberFormat;
        q.text = format;
        // Loops until the user cancels, gives an empty answer or gives a format whose labels all
        // fit. Cancel and an empty answer keep the old format, but the code below still stores it
        // and renumbers.
        for (;;) {
            const std::optional<QString> answer = platform::prompter().input(q);
            if (!answer || answer->isEmpty()) break;
            // A format whose labels a step cannot store is refused here, so
            // that the datasheet it numbers can still be saved; the user is
            // asked again, with the answer to shorten.
            const QString tooLong = firstLabelTooLong(*answer, std::max(steps().rows(), 1));
            if (tooLong.isEmpty()) {
                format = *answer;
                break;
            }
            platform::MessageRequest m;
            m.text = core::Translate(QStringLiteral("A step label holds at most %1 characters; this format gives the label"))
                         .arg(stepColumnSize(Col::TestStep)) +
                     QStringLiteral(" \"") + tooLong + QStringLiteral("\".");
            m.title = QStringLiteral("Tessaly");
            m.icon = MsgIcon::Exclamation;
            m.buttons = MsgButtons::OK;
            platform::prompter().message(m);
            // The refused answer is offered again for editing, instead of the format in force.
            q.text = *answer;
        }
        // Kept for the next run; a format that cannot be kept numbers this
        // run's steps all the same, and is said (once while the file cannot
        // be written).
        const QString unsaved =
            platform::keepUserSetting(QStringLiteral("Settings/TestStepFormat"), core::trimBlanks(format));
        Renumber_Rows();
        editor_.MakeDirty();
        if (!unsaved.isEmpty()) {
            platform::MessageRequest m;
            m.text = unsaved;
            m.title = QStringLiteral("Tessaly");
            m.icon = MsgIcon::Exclamation;
            m.buttons = MsgButtons::OK;
            platform::prompter().message(m);
        }
        focusGridIfVisible();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuTestStepFormat_Click"));
    }
}

void Designer::mnuAutoRenumber_Click() {
    // The new state is the opposite of the checked one, and it is applied only once it has been
    // stored.
    const bool on = !autoRenumberChecked_;
    try {
        // Stored first: a value that could not be stored leaves the option
        // and its check mark as they were.
        auto& db = core::session().MainConnection;
        // A missing connection counts as a failure to store, so it takes the same path as a failed
        // update.
        if (!db) throw platform::Failure(platform::ErrInvalidArgument, QStringLiteral("No database connection."));
        // The update has no WHERE clause, so it sets the column in every row of the options table.
        // The column name is quoted for the connection's dialect.
        db->exec(QStringLiteral("update zv.tsl_options set %1 = ?").arg(db->dialect().quoteIdent(QStringLiteral("AutoRenumber"))),
                 {on ? 1 : 0});
    } catch (...) {
        core::sMsgBox(QStringLiteral("Error Setting AutoRenumber."), 0, QString());
        // The window is given the unchanged state, so its check mark matches the option in force.
        window_->autoRenumberChanged(autoRenumberChecked_);
        return;
    }
    autoRenumberChecked_ = on;
    core::appOptions().AutoRenumber = on;
    window_->autoRenumberChanged(on);
    // Turning the option on renumbers at once; turning it off leaves the labels as they are.
    if (on) Renumber_Rows();
}

void Designer::mnuRenumber_Click() {
    try {
        Renumber_Rows();
        editor_.MakeDirty();
        focusGridIfVisible();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuRenumber_Click"));
    }
}

void Designer::Controls_Enabled(bool enabled) {
    try {
        // All seven flags take the same value, and a single notice goes out after them.
        enables_.Grid = enabled;
        enables_.cmd_OpenDS = enabled;
        enables_.cmd_Insert_line = enabled;
        enables_.cmd_Append_Line = enabled;
        enables_.cmd_Delete_line = enabled;
        enables_.cmd_DupLine = enabled;
        enables_.cmd_Mult = enabled;
        notifyEnables();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Controls_Enabled"));
    }
}

void Designer::PositionCursorAt(int row) {
    try {
        // Rows out of range are ignored, including the -1 that PositionCursorOnBottomRow passes on
        // an empty sheet.
        if (row < 0 || row >= steps().rows()) return;
        const int first = window_->firstVisibleRow();
        // At least one row counts as visible, so the bottom-edge arithmetic below holds for a grid
        // with no visible rows.
        const int shown = std::max(window_->visibleRowCount(), 1);
        if (row < first) window_->setFirstVisibleRow(row);
        else if (row > first + shown - 1) window_->setFirstVisibleRow(row - shown + 1);
        window_->setCurrentCell(row, -1);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.PositionCursorAt"));
    }
}

void Designer::PositionCursorOnBottomRow() {
    try {
        PositionCursorAt(steps().rows() - 1);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.PositionCursorOnBottomRow"));
    }
}

void Designer::AutoSizeGrid() {
    try {
        // Only the four value columns are sized to their contents.
        window_->autoSizeColumns({Col::InputValue, Col::TestValue, Col::LowLimit, Col::HighLimit});
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.AutoSizeGrid"));
    }
}

// ---------------------------------------------------------------------------

void renumber(StepArray& a, const QString& format) {
    QString label = format;
    for (int r = 0; r < a.rows(); ++r) {
        // The format is the first label, and each later one is core::Sequence of the label before
        // it, so labels depend only on row order.
        a.set(r, Col::TestStep, label);
        label = core::Sequence(label);
    }
}

QString firstLabelTooLong(const QString& format, int rows) {
    const int size = stepColumnSize(Col::TestStep);
    QString label = format;
    for (int r = 0; r < rows; ++r) {
        // This follows the same label sequence as renumber. It returns the first label longer than
        // the Test Step column, and an empty string when all of them fit or when the column size
        // is not positive.
        if (size > 0 && label.size() > size) return label;
        label = core::Sequence(label);
    }
    return {};
}

QString scaledByTen(const QString& storedText, bool divide) {
    // The stored text is read as its leading number, and the scaled value is written back with '.'
    // as the separator: "3.2" times ten is about 32.
    const double v = core::leadingNumber(core::storedNumberText(storedText));
    const double scaled = divide ? v / 10.0 : v * 10.0;
    return core::doubleText(scaled, QStringLiteral("."));
}

void sortByLabel(StepArray& a) {
    // stable_sort keeps rows with equal labels in their order. A missing label compares as an
    // empty string, before any non-empty label, and the comparison is case-sensitive.
    std::stable_sort(a.steps().begin(), a.steps().end(), [](const Step& x, const Step& y) {
        return QString::compare(x.label.value_or(QString()), y.label.value_or(QString()), Qt::CaseSensitive) < 0;
    });
}

} // namespace tsl::designer
