#pragma once
// frm_Editor: the datasheet designer window. A modal window with the
// toolbar of row and datasheet commands, the File, Tools and Examples menus,
// the three panels that open between the toolbar and the step grid (Test
// Wizard, Transducer Wizard, instructions), the step grid and the pop-up
// list of test types. What it does is the designer's (designer/designer.h);
// the window shows it and forwards its events there.
//
// The panels start hidden; their contents are TestWizard, TransducerWizard
// (designer/ui/wizard_panels.h) and InstructionPanelUi
// (designer/ui/instruction_panel.h). WizardVisible shows one at a time and
// the layout moves the grid down under it.
#include "designer/designer.h"
#include "designer/ui/step_grid.h"
#include "core/ui/work_window.h"

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <optional>
#include <vector>
#include <array>
#include <functional>

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QToolButton;

namespace tsl::designer {

class frm_Editor;
class TestWizard;
class TransducerWizard;
class InstructionPanelUi;

// The list of test types that pops up over the Test Type cell.
class TestTypeList : public QListWidget {
    Q_OBJECT
public:
    TestTypeList(frm_Editor& owner, QWidget* parent);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    frm_Editor& owner_;
};

class frm_Editor : public QDialog, public DesignerWindow, public core::WorkWindow {
    Q_OBJECT
public:
    explicit frm_Editor(QWidget* parent = nullptr);
    ~frm_Editor() override;

    // The closing question about a changed datasheet, asked by the program's
    // end without closing the window, and the changes let go once every
    // window agreed to end.
    bool holdsWork() const override;
    bool mayEnd() override;
    void dropWork() override;

    Designer& designer() { return designer_; }
    ds::DatasheetEditor& editor() { return designer_.editor(); }

    // ---- controls (named as the designer's code names them)
    QMenuBar* menuBar = nullptr;
    QToolButton* cmd_OpenDS = nullptr;
    QToolButton* cmd_CheckDS = nullptr;
    QToolButton* cmd_Save_Procedure = nullptr;
    QToolButton* cmd_Info = nullptr;
    QToolButton* chk_Transducer = nullptr;
    QToolButton* chk_Wizard = nullptr;
    QToolButton* chk_Instructions = nullptr;
    QToolButton* cmd_Append_Line = nullptr;
    QToolButton* cmd_Insert_line = nullptr;
    QToolButton* cmd_DupLine = nullptr;
    QToolButton* cmd_Mult = nullptr;
    QToolButton* cmd_Delete_line = nullptr;
    QToolButton* Command2 = nullptr;
    QFrame* f_Spec_Wizard = nullptr;
    QFrame* f_TransWiz = nullptr;
    QFrame* f_Document = nullptr;
    StepGrid* Grid = nullptr;
    TestTypeList* lb_Test_Types = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuSymbols = nullptr;
    QMenu* mnuExamples = nullptr;
    QAction* mnuNewDS = nullptr;
    QAction* mnuClear = nullptr;       // hidden: Ctrl+N
    QAction* mnuOpen = nullptr;
    QAction* mnuCheck = nullptr;       // hidden: F9
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuImportDatasheet = nullptr;
    QAction* mnuExportDatasheet = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAutoRenumber = nullptr;
    QAction* mnuTestStepFormat = nullptr;
    QAction* mnuRenumber = nullptr;
    QAction* mnuCopyDS = nullptr;
    QAction* mnuPasteDS = nullptr;
    QAction* mnuPlusMinus = nullptr;
    QAction* mnuDegrees = nullptr;
    QAction* mnuSymbol_micro = nullptr;
    std::array<QAction*, 3> mnuPower{};
    // The seven examples, in menu order.
    std::array<QAction*, 7> mnuExample{};

    // How a pop-up menu is shown (tests replace it: no test waits on a menu).
    std::function<void(QMenu*, const QPoint&)> popupMenu;
    // The state of the modifier keys now (tests replace it).
    std::function<Qt::KeyboardModifiers()> keyState;

    // While one of the designer's commands runs, with the events it lets
    // run meanwhile (a load, an example, a check, a wizard's run, closing),
    // no input reaches the Transducer button: a click, a key or the button's
    // Alt shortcut made then is not the user's choice of type for the
    // datasheet the command leaves shown. A command holds one while it runs.
    class CommandScope {
    public:
        explicit CommandScope(frm_Editor& w) : w_(w) { ++w_.commandDepth_; }
        ~CommandScope() { --w_.commandDepth_; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        frm_Editor& w_;
    };
    // Whether the Transducer button takes the user's input now: no command
    // under way and the designer activated.
    bool transducerTakesInput() const;

    // The contents of the three panels.
    TestWizard* testWizard = nullptr;
    TransducerWizard* transWizard = nullptr;
    InstructionPanelUi* instructionPanel = nullptr;

    // ---- the panels and the examples
    // 0 no panel, 1 Test Wizard, 2 Transducer Wizard, 3 instruction panel.
    void WizardVisible(int state);
    void chk_Wizard_Click();
    void chk_Instructions_Click();
    void exampleChosen(int index);
    // Opens the Symbols menu for the widget with the focus.
    void showSymbols(const QPoint& globalPos);

    // ---- DesignerWindow
    void resetGrid() override;
    void refreshGrid() override;
    void setCurrentCell(int row, int col) override;
    void commandsChanged(const ds::CommandStates& states) override;
    void captionChanged(const QString& caption) override;
    void processEvents() override;
    void focusGrid() override;
    void setBusy(bool busy) override;
    void flashCheckButton() override;
    void setTransducerSwitch(bool on) override;
    void flashSaveButton(bool saved) override;
    int currentRow() const override;
    int currentColumn() const override;
    void setCurrentColumn(int col) override;
    int firstVisibleRow() const override;
    void setFirstVisibleRow(int row) override;
    int visibleRowCount() const override;
    void commitEdit() override;
    bool gridVisible() const override;
    void setGridPainting(bool on) override;
    void autoSizeColumns(const QList<int>& cols) override;
    void showTransducerColumns(bool shown) override;
    void widenForTransducer() override;
    void layOutColumns(bool transducer) override;
    void showTestTypeList(int selected) override;
    void hideTestTypeList() override;
    void enablesChanged(const Enables& enables) override;
    void autoRenumberChanged(bool checked) override;
    void transducerButtonColour(bool down) override;
    void wizardButtonClicked() override;
    bool ctrlHeld() const override;
    void focusWizardBox(ds::WizardBox box) override;
    void sayCellRule(int col) override { sayRefused(col, true); }
    void clearWizardFields() override;
    void setRadioButtons(int index) override;
    void clearInstructionLabel() override;
    void instructionPanelChanged(const ds::InstructionPanel& panel) override;
    ds::ExchangeView& exchangeView() override;

    // The one key routine of the grid and its cell editor.
    bool eventFilter(QObject* object, QEvent* event) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

public Q_SLOTS:
    void reject() override;

private:
    friend class TestTypeList;
    class Exchange;
    void buildToolbar(QWidget* bar);
    void buildMenus();
    void bindCommands();
    // Wide enough to show every column of the grid (up to the screen).
    void widenToColumns();
    // The test-type list's width over a Test Type column of that width.
    int testTypeListWidth(int columnWidth) const;
    void Form_Load();
    void Form_Activate();
    // The checks before the cursor leaves the current cell; false keeps it.
    bool leaveCurrentCell();
    // A click in the gutter left of row `row`: the cursor goes to that row.
    void rowGutterPressed(int row);
    bool editorKey(class CellEditor* e, QKeyEvent* k);
    // A key that leaves the cell whose checks ask a question (many decimal
    // places): the editor's key routine takes it and the checks and the
    // move run once it has returned (leaveAfterQuestion), never inside the
    // editor's event filter; the keys typed meanwhile wait and follow.
    bool leaveLater(QKeyEvent* k);
    void leaveAfterQuestion();
    bool gridKey(QKeyEvent* k);
    void sendAsTab(QObject* target, Qt::KeyboardModifiers modifiers);
    void insertChecked(class CellEditor* e, const QString& text, int at);
    // Says beside the cell that a column holds no more characters.
    void sayTooLong(int column, int length);
    // What the current step's cell of the column takes, as its refusal
    // says it (empty for a cell that takes nothing).
    QString cellRuleText(int column) const;
    // A key or a text refused by the current cell's rule (a character it
    // does not take, a digit more than a number keeps): says beside the cell
    // what it takes; a cell that takes nothing sounds the warning when
    // `soundWhenSilent`.
    void sayRefused(int column, bool soundWhenSilent);
    // Says `text` beside the open cell editor, or the current cell.
    void sayAtCell(const QString& text);
    void sendSymbol(QChar ch);
    // The user's click on the Transducer button (its clicked signal).
    void transducerClicked(bool down);
    // The Transducer button shows the datasheet's type, without running
    // the mode toggle.
    void showDatasheetType();
    void flash(QToolButton* b, const QColor& c, int ms);
    void setToggleColour(QToolButton* b, bool down);

    Designer designer_;
    std::unique_ptr<Exchange> exchange_;
    QPointer<QWidget> symbolsTarget_;
    bool skipLeaveCheck_ = false;
    // A key the cell editor checked and left to the grid.
    const QKeyEvent* checkedKey_ = nullptr;
    struct HeldKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    // The key whose leave waits for its question, and the keys typed since.
    std::optional<HeldKey> leaving_;
    std::vector<HeldKey> heldKeys_;
    bool busy_ = false;
    int commandDepth_ = 0;
    bool unloading_ = false;
    bool shownOnce_ = false;
};

} // namespace tsl::designer
