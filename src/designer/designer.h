#pragma once
#include <utility>
// The datasheet designer without its window: the form-level state of the
// designer, the enabled state of its commands, its handlers (load, unload,
// the information box, the toolbar and menu commands), the step grid's cell
// rules, keys and test-type list as decisions, the row operations and the
// step numbering. The window (designer/ui/frm_editor.h) forwards its events
// here and shows what it is told through DesignerWindow.
//
// The designer owns the datasheet editor (datasheet/editor.h), which holds
// the datasheet and runs New, Open, Check and Save; the editor's view is an
// adapter of this class, so that what the editor asks of the grid (renumber,
// enable the row buttons, lay out the columns) runs the designer's own
// operations.
#include "datasheet/editor.h"
#include "datasheet/exchange.h"
#include "datasheet/generators.h"
#include "designer/cell_rules.h"
#include "designer/key_filter.h"

#include <QList>
#include <QRect>
#include <QString>
#include <memory>

namespace tsl::designer {

// The enabled state of the designer's controls.
struct Enables {
    // Check, Save, Save As, Export (the datasheet's edit state).
    ds::CommandStates commands;
    bool cmd_OpenDS = true;       // toolbar "&Open"
    bool mnuOpen = true;          // File > "&Open Datasheet"
    bool Grid = true;
    bool cmd_Append_Line = true;
    bool cmd_Insert_line = true;
    bool cmd_DupLine = true;
    bool cmd_Mult = true;
    bool cmd_Delete_line = true;
    bool operator==(const Enables&) const = default;
};

// What the designer asks of its window, beyond what the datasheet editor
// asks (ds::DesignerView). Rows are rows of the step array. Every call has a
// harmless default, so that the designer runs without a window.
class DesignerWindow : public ds::DesignerView {
public:
    // ---- the grid's cursor and view
    // The step under the grid's current cell; -1 when no row is current.
    virtual int currentRow() const { return -1; }
    virtual int currentColumn() const { return -1; }
    virtual void setCurrentColumn(int col) {}
    virtual int firstVisibleRow() const { return 0; }
    virtual void setFirstVisibleRow(int row) {}
    virtual int visibleRowCount() const { return 1; }
    // Writes the text being edited into the steps (the editor stays open).
    virtual void commitEdit() {}
    virtual bool gridVisible() const { return true; }
    // Suspends (false) or resumes (true) the painting of the grid.
    virtual void setGridPainting(bool on) {}
    // Fits the widths of the columns to their content.
    virtual void autoSizeColumns(const QList<int>& cols) {}
    // The Input Value and input Units columns shown (transducer mode) or hidden.
    virtual void showTransducerColumns(bool shown) {}
    // The window widened for transducer mode and centred across the screen.
    virtual void widenForTransducer() {}
    // Lays out the grid's twelve columns for a standard or transducer datasheet.
    virtual void layOutColumns(bool transducer) {}
    // ---- the test-type list
    virtual void showTestTypeList(int selected) {}
    virtual void hideTestTypeList() {}
    // ---- the window
    virtual void enablesChanged(const Enables& enables) {}
    virtual void autoRenumberChanged(bool checked) {}
    virtual void transducerButtonColour(bool down) {}
    // The Wizard button's handler, run when the mode changes.
    virtual void wizardButtonClicked() {}
    // ---- the wizard panels
    // Whether the Ctrl key is held now (the key state, read through the window).
    virtual bool ctrlHeld() const { return false; }
    // Give a box of a wizard panel the focus (after a refused OK).
    virtual void focusWizardBox(ds::WizardBox box) {}
    // Say beside the current cell what a cell of the column takes (a value
    // it refuses stays for the user to mend).
    virtual void sayCellRule(int col) {}
    virtual void clearClipboard();
    // The clipboard and the grid's caret, for the datasheet copy (Ctrl+P).
    virtual ds::ExchangeView& exchangeView();
};

class Designer {
public:
    explicit Designer(DesignerWindow* window = nullptr);
    ~Designer();
    Designer(const Designer&) = delete;
    Designer& operator=(const Designer&) = delete;

    void setWindow(DesignerWindow* window);
    DesignerWindow& window() { return *window_; }

    ds::DatasheetEditor& editor() { return editor_; }
    const ds::DatasheetEditor& editor() const { return editor_; }
    ds::StepArray& steps() { return editor_.stepArray(); }
    const ds::StepArray& steps() const { return editor_.stepArray(); }
    const Enables& enables() const { return enables_; }
    // The seam through which the wizards' generators reach the grid.
    ds::WizardView& wizardView();

    // ---- form-level state (the datasheet's own is the editor's)
    bool IsNewDS = true;
    bool WizardCtrlHeld = false;
    bool MultiplyCtrlHeld = false;
    int PreviousTestType = 0;
    // The check mark of Tools > "Auto-Renumber".
    bool autoRenumberChecked() const { return autoRenumberChecked_; }

    // ---- window lifecycle
    void Form_Load();
    // What every activation does after the window was translated.
    void Form_Activate();
    // Closing: asks to save a changed datasheet. `cancel` keeps the window
    // open: after Cancel, after Yes when the check fails, and after Yes when
    // the save was cancelled or failed.
    void Form_Unload(bool& cancel);
    // The question of the closing alone: true when the window may close
    // (nothing changed, saved now, or the changes dropped by No). The
    // program's end asks it of an open designer before anything ends.
    bool mayUnload();
    // Drops the changes the user agreed to lose, so that the window closes
    // without asking again.
    void dropChanges();
    // The information box's text.
    QString infoText() const;

    // ---- commands
    void cmd_OpenDS_Click();
    void mnuOpen_Click();
    void cmd_CheckDS_Click();
    void mnuCheck_Click();
    void cmd_Save_Procedure_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuNewDS_Click();
    void mnuClear_Click();
    void cmd_Info_Click();
    void cmd_Mult_KeyDown(Qt::KeyboardModifiers modifiers);

    // ---- columns and modes
    void Init_Grid_Columns();
    void SetTransducerMode(int mode);
    // The user's own click on the Transducer button: the datasheet takes the
    // type the button now shows, and the window follows it. False when the
    // designer is not ready for it (a load under way): the type stays, and
    // the button is to show it again.
    bool chk_Transducer_Click(bool down);
    // The mode toggle that a change of the Transducer button runs, by the
    // user's click or set from a datasheet's type: the button's colour, the
    // columns, the wizard panel, the current column. It sets no type: a
    // datasheet's type changes only by the user's click.
    void transducerModeToggle(bool down);
    // A click on a column heading: the Test Step heading sorts the steps.
    void Grid_HeadClick(int col);

    // ---- cell rules
    bool cellDisabled(int row, int col) const;
    // The cursor is to leave the current cell, whose text is `text`; the
    // checks may change the text. False keeps the cursor in the cell.
    bool Grid_BeforeRowColChange(int col, QString& text);
    // Whether those checks of `text` ask a question before the cursor moves.
    bool leaveAsks(int col, const QString& text) const;
    LeaveCell leaveDecision(int col, const QString& text, QString* readingLine) const;
    // Whether the last Grid_BeforeRowColChange asks for the cell's edit to be
    // dropped: the cell shows again what it held and nothing is written
    // (No to the question on many decimal places). Asking clears it.
    bool takeDropEdit() { return std::exchange(dropEdit_, false); }
    // An edited cell is written into the steps (a new resolution reformats
    // the step's numbers).
    void Grid_BeforeUpdate(int row, int col, const QVariant& typed);
    // A key changed the text being edited.
    void Grid_Change();
    // Step `row` takes test type `newType` (from the list) and loses what
    // that type does not use.
    void SetTestType(int row, int newType);

    // ---- keys
    // A key went down in the grid or its editor: runs the shortcut and says
    // what becomes of the key.
    GridKeyDecision Grid_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A character typed into the current cell.
    CharVerdict Grid_KeyPress(QChar ch, const QString& editText, int selectionLength) const;
    // Whether a right click in the grid opens the Symbols menu.
    bool symbolsMenuWanted() const;

    // ---- the test-type list
    // The list belongs to the step it was opened for: only a choice made in
    // it writes a type, and only into that step. -1 while the list is shut.
    int testTypeListStep() const { return listStep_; }
    // Whether the grid's current cell may keep the list open: the Test Type
    // cell of the list's own step.
    bool testTypeListBelongsTo(int row, int col) const;
    // The list is shut without a choice (the cursor or a command left its
    // cell): nothing is written.
    void testTypeListShut() { listStep_ = -1; }
    void PopupTestTypelistBox();
    void lb_Test_Types_GotFocus();
    // Enter or Tab on the list with `selected` highlighted.
    void lb_Test_Types_Choose(int selected);
    // Escape: the selection the list returns to.
    int lb_Test_Types_Escape();
    void lb_Test_Types_Left();
    void lb_Test_Types_Right();
    void lb_Test_Types_MouseUp(int selected);
    void lb_Test_Types_LostFocus();

    // ---- rows
    void Append_Row();
    void cmd_Append_Line_Click();
    void Insert_Row_Below();
    void cmd_Insert_line_Click();
    void Insert_Row_Above();
    void DuplicateRow();
    void cmd_DupLine_Click();
    void DuplicateRow10();
    void cmd_Mult_Click();
    // Deletes the current step after the user's OK; true when it did. A
    // cancelled or refused delete leaves the datasheet as it was, unchanged.
    bool DeletefTrueRow();
    void cmd_Delete_line_Click();
    void Command2_Click();
    void Renumber_Rows();
    void mnuTestStepFormat_Click();
    void mnuAutoRenumber_Click();
    void mnuRenumber_Click();
    void Controls_Enabled(bool enabled);
    void PositionCursorAt(int row);
    void PositionCursorOnBottomRow();
    void AutoSizeGrid();
    // The step under the grid's current cell (-1: none).
    int currentStep() const { return window_->currentRow(); }

private:
    bool dropEdit_ = false;
    class EditorHooks;
    class WizardHooks;
    void notifyEnables();
    void focusGridIfVisible();
    void refreshAndFocus();

    DesignerWindow defaultWindow_;
    DesignerWindow* window_ = &defaultWindow_;
    ds::DatasheetEditor editor_;
    std::unique_ptr<EditorHooks> hooks_;
    std::unique_ptr<WizardHooks> wizardHooks_;
    Enables enables_;
    bool autoRenumberChecked_ = false;
    int listStep_ = -1;
};

// Where the test-type list opens, in the coordinates of the window: under
// the current row, its left edge at the right edge of the Test Description
// column, as wide as the Test Type column; above the row when it would run
// past the grid's lower edge. All values in pixels; `rowTop` and `col1Left`
// within the grid.
struct ListPlace {
    int gridLeft = 0, gridTop = 0, gridHeight = 0;
    int rowTop = 0, rowHeight = 0;
    int col1Left = 0, col1Width = 0, col2Width = 0;
    int listHeight = 0;
    int onePixel = 1;
};
QRect testTypeListRect(const ListPlace& p);

// ---- row operations as plain functions ------------------------------------

// Labels every step from `format` on, each the successor (core::Sequence) of
// the one before.
void renumber(ds::StepArray& a, const QString& format);

// The first label that numbering `rows` steps from `format` gives that a
// step label cannot store (longer than its column); empty when all fit.
QString firstLabelTooLong(const QString& format, int rows);

// A number cell of a Multiply copy: the number at the start of the stored
// text times ten (divided by ten with `divide`), a blank text reading 0;
// written with "." and up to fifteen significant digits, never in exponent
// form.
QString scaledByTen(const QString& storedText, bool divide);

// Sorts the steps by their labels as text, character by character; steps
// with equal labels keep their order.
void sortByLabel(ds::StepArray& a);

} // namespace tsl::designer
