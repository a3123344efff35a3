#pragma once
// What the operator does on the worksheet grid beyond typing a plain reading:
// the key rules of each test type, the Ctrl shortcuts, the context menus and
// the buttons that follow the current row; the cell commands (As-Left
// column, clearing, N/A, notes); the actual test value of a step, one at a
// time or all at once in the Set-Actual mode; and averaging several readings
// into one cell.
//
// One WorksheetCommands is attached to each WorksheetGrid; the commands
// reach the window's buttons through the grid's buttons().
#include "platform/decimal.h"
#include "worksheet/entry_rules.h"
#include "worksheet/ui/worksheet_grid.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

class QAction;
class QMenu;
class QPlainTextEdit;

namespace tsl::ws {

// The single-step "Set Actual" dialog is given the step's nominal (stored
// form) and resolution, and answers the actual value typed and its offset.
struct ActualRequest {
    QString Nominal;
    QString Resolution;
};
struct ActualAnswer {
    QString Actual;               // as typed, with the user's decimal symbol
    platform::Decimal Offset;     // actual minus nominal, exactly
};

// The averaging dialog is given the mask of its reading box and the value it
// starts with, and answers the count, mean and standard deviation.
struct AverageRequest {
    QString mask;
    platform::Decimal value;
    // The decimals a reading of the step takes (none: a whole number),
    // as its cell takes them.
    Decimals decimals = Decimals::any();
};
struct AverageAnswer {
    int ReadingCount = 0;
    QString Average;
    QString StdDev;
};

// The input box that asks for a note.
class NoteDialog : public QDialog {
    Q_OBJECT
public:
    NoteDialog(const QString& prompt, const QString& start, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& t);
    QPlainTextEdit* edit = nullptr;
};

class WorksheetCommands : public QObject {
    Q_OBJECT
public:
    explicit WorksheetCommands(WorksheetGrid& grid);

    WorksheetGrid& grid() { return grid_; }
    Worksheet& ws() { return grid_.worksheet(); }
    WorksheetButtons& controls() { return grid_.buttons(); }

    // ---- Menus (built with the commands; shown only as pop-ups) ------------
    QMenu* mnuPopup = nullptr;
    QAction* mnuAdd_As_Left = nullptr;
    QAction* mnu_RemoveAs_Left = nullptr;
    QAction* Sep_As_Left = nullptr;
    QAction* mnuClearCell = nullptr;
    QAction* mnuTestNA = nullptr;
    QAction* mnu_AvgReadings = nullptr;
    QAction* mnuInsertComment = nullptr;
    QAction* mnuDeleteComment = nullptr;
    QMenu* mnuPopup1 = nullptr;
    QAction* mnu_SetActual = nullptr;
    QAction* mnu_ClearActual = nullptr;
    QMenu* mnuPopup2 = nullptr;
    QAction* mnuSetActualAll = nullptr;
    QAction* mnuClearActualAll = nullptr;

    // Opens a context menu at a point (tests replace it: a popup waits for
    // the user).
    std::function<void(QMenu*, const QPoint&)> popupMenu;

    // ---- Grid events -------------------------------------------------------
    // A right click: sets the items and returns the menu to open (nullptr:
    // none). Grid_MouseDown opens it at the mouse.
    QMenu* prepareContextMenu(int split, const QModelIndex& index);
    void Grid_MouseDown(int split, const QModelIndex& index, const QPoint& globalPos);
    void Grid_RowColChange(int previousRow, int previousCol);
    // Before an edit of the current cell; false cancels it.
    bool Grid_BeforeColEdit(int row, int col);

    // ---- Cell commands -----------------------------------------------------
    void cmd_AsLeft_Click();
    void mnuAdd_As_Left_Click();
    void mnu_RemoveAs_Left_Click();
    void ClearCell();
    void mnuTestNA_Click();
    void InsertComment();
    void mnuDeleteComment_Click();

    // ---- Actual values -----------------------------------------------------
    bool actualColumnShown() const;
    // The number format of a step's actual value and shifted limits.
    QString stepFormat(int row) const;
    // Shows a step's actual value with the limits shifted by `offset`.
    void Actual_Value_Set(int row, const platform::Decimal& offset);
    void Actual_Value_Clear(int row);
    // Empties the reading cells of one step (text, mark, note, count).
    void emptyStepReadings(int row);
    void mnu_SetActual_Click();
    void mnu_ClearActual_Click();
    void cmdSetActual_Click();
    // A mouse button released over the Set-Actual button: the grid takes
    // the focus again.
    void cmdSetActual_MouseUp();
    // Takes the Set-Actual button of the buttons (cmdSetActual): its picture
    // for the mode ("Actual_Open", in the mode "Actual_Close", from the main
    // window's image list) and its mouse-up. The constructor does it when the
    // button is set already; a window that sets it later calls it.
    void attachSetActualButton();
    void mnuSetActualAll_Click();
    void mnuClearActualAll_Click();
    void Toggle_Actual_Column();

    // ---- Averaging ---------------------------------------------------------
    // Whether averaging is offered on a row: a numeric step, never while the
    // actual values are typed. The button, the menu item and Ctrl+A all
    // follow it, and Pop_Average does nothing without it.
    bool averagingOffered(int row) const;
    void Pop_Average();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void buildMenus();
    // The key-press rules; returns true when the key is swallowed.
    bool Grid_KeyPress(QLineEdit* editor, QKeyEvent* ke);
    // The Ctrl shortcuts and Delete on "N/A"; true when handled.
    bool Grid_KeyDown(QKeyEvent* ke);
    void skipLockedRows();
    // Up and Down past blank and label rows, and a page or Ctrl+Home and
    // Ctrl+End on from one; true when the key is handled here.
    bool arrowPastLockedRows(QTableView* view, QKeyEvent* ke);
    // A cell marked N/A is emptied before anything is typed or put into it.
    void startOverNA(int row, int col, QLineEdit* editor);
    // A key typed on a row that takes no reading: a beep and a word at the cell.
    void sayNoReadingAt(int row, int col);
    // Says why the cell (row, col) refused a key or a text, beside its open
    // editor or, without one, beside the cell.
    void sayAtCell(QLineEdit* editor, int row, int col, const QString& text);
    // Step 7 of a key: the set-up can no longer be reached, readings are unsaved.
    void readingsUnderWay(int col);
    // The decimals a number typed into a cell of the row takes: a reading
    // no more than its step's resolution, the actual value those of the
    // Set Actual box (actualPlaces).
    Decimals cellDecimals(int row, int split);
    // Where a typed or pasted text goes: the selection (start, length), or
    // the caret; the end of the text without an editor.
    static std::pair<int, int> editorSelection(const QLineEdit* editor, const QString& text);
    // A text put into the open cell editor at once (paste, drop, the
    // editor's menu), replacing the selection when `at` is -1, else inserted
    // at `at`: through the cell's rules, refused with a note beside the
    // cell when it breaks them.
    void insertIntoCell(QLineEdit* editor, const QString& inserted, int at);
    // The cell editor's events that put text in; true when handled here.
    bool editorEvent(QLineEdit* editor, QEvent* event);
    void setEnabled(QWidget* w, bool on);
    // Readings were emptied by a command: Save and Hibernate follow what the
    // worksheet holds now.
    void readingsEmptied();
    void setCellAndTable(int row, int col, const QString& text);
    void moveOnAsAfterEnter();
    // Hides an As-Left column, asking first when it holds readings; false
    // when the operator cancelled.
    bool removeAsLeftColumn(int col, bool fromButton);
    QWidget* parentWindow();
    void showSetActualPicture(const QString& key);

    WorksheetGrid& grid_;
    // Where the view was when the Set-Actual mode was entered.
    int modeTopRow_ = -1;
    QPointer<QWidget> setActualButton_;
};

} // namespace tsl::ws
