/*
 * Drives the datasheet designer window. Handlers for loading, activation, unloading, menu and
 * button commands, grid events and the test-type popup list pass work to the datasheet editor
 * (editor_) and the DesignerWindow. Each handler reports any exception instead of passing it on.
 * EditorHooks and WizardHooks map the editor's and the wizards' view interfaces back onto this
 * Designer and its window, and command and enable state flows through enables_ and notifyEnables.
 * Shared state includes the editor's FormActivated, IsDirty and SaveMode, IsNewDS, and listStep_,
 * which ties an open type list to one row. Form_Load is expected to run before Form_Activate, and
 * FormActivated blocks the transducer and mouse handlers until then.
 */
#include "designer/designer.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/main_window_actions.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "designer/cell_rules.h"
#include "platform/database.h"
#include "platform/prompter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace tsl::designer {

using namespace ds;
using core::Translate;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// This is the line break used in message and info texts.
const QString kCrLf = QStringLiteral("\r\n");

// Both values are read again on every call, so a change to the globals or options takes effect at
// once.
QString symbol() { return core::globals().DecimalSymbol; }
bool autoRenumber() { return core::appOptions().AutoRenumber; }

ExchangeView& defaultExchangeView() {
    // A function-local static: one instance, built on first use and shared by every window that
    // does not override exchangeView.
    static ExchangeView v;
    return v;
}

} // namespace

void DesignerWindow::clearClipboard() {
    // If no clipboard is available, nothing is cleared.
    if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
}

ExchangeView& DesignerWindow::exchangeView() { return defaultExchangeView(); }

// ---------------------------------------------------------------------------
// What the datasheet editor asks of the grid: the designer's own operations
// where it has them, the window for the rest.

class Designer::EditorHooks : public DesignerView {
public:
    explicit EditorHooks(Designer& d) : d_(d) {}
    // This never dereferences null, because setWindow replaces a null window with defaultWindow_.
    DesignerWindow& w() { return *d_.window_; }

    void resetGrid() override { w().resetGrid(); }
    void refreshGrid() override { w().refreshGrid(); }
    void setCurrentCell(int row, int col) override { w().setCurrentCell(row, col); }
    void setRadioButtons(int index) override { w().setRadioButtons(index); }
    void clearInstructionLabel() override { w().clearInstructionLabel(); }
    // The states are stored in enables_ before notifyEnables runs, so enablesChanged sees the new
    // commands. The window is told afterwards.
    void commandsChanged(const CommandStates& states) override {
        d_.enables_.commands = states;
        d_.notifyEnables();
        w().commandsChanged(states);
    }
    void captionChanged(const QString& caption) override { w().captionChanged(caption); }
    void processEvents() override { w().processEvents(); }
    void focusGrid() override { w().focusGrid(); }
    void setBusy(bool busy) override { w().setBusy(busy); }
    void flashCheckButton() override { w().flashCheckButton(); }
    void setMarqueeStyle(Marquee style) override { w().setMarqueeStyle(style); }
    // Renumbering and column setup go to the Designer's own operations, not straight to the
    // window.
    void renumberRows() override { d_.Renumber_Rows(); }
    void initGridColumns() override { d_.Init_Grid_Columns(); }
    void instructionPanelChanged(const InstructionPanel& panel) override { w().instructionPanelChanged(panel); }
    // This only ever turns Insert on. Nothing in these hooks turns it off.
    void enableInsertButton() override {
        d_.enables_.cmd_Insert_line = true;
        d_.notifyEnables();
    }
    void setTransducerSwitch(bool on) override { w().setTransducerSwitch(on); }
    void clearWizardFields() override { w().clearWizardFields(); }
    void setControlsEnabled(bool enabled) override { d_.Controls_Enabled(enabled); }
    void flashSaveButton(bool saved) override { w().flashSaveButton(saved); }

private:
    Designer& d_;
};

// What the wizards' generators ask of the grid.
class Designer::WizardHooks : public WizardView {
public:
    explicit WizardHooks(Designer& d) : d_(d) {}
    // With no current step (a negative index), the wizards start at row 0.
    int cursorRow() override { return std::max(d_.currentStep(), 0); }
    void positionCursorAt(int row) override { d_.PositionCursorAt(row); }
    void positionCursorOnBottomRow() override { d_.PositionCursorOnBottomRow(); }
    void controlsEnabled(bool enabled) override { d_.Controls_Enabled(enabled); }
    bool autoRenumberChecked() override { return autoRenumber(); }
    void focusBox(WizardBox box) override { d_.window().focusWizardBox(box); }
    bool ctrlHeld() override { return d_.window().ctrlHeld(); }

private:
    Designer& d_;
};

Designer::Designer(DesignerWindow* window)
    : hooks_(std::make_unique<EditorHooks>(*this)), wizardHooks_(std::make_unique<WizardHooks>(*this)) {
    setWindow(window);
    editor_.setView(hooks_.get());
}

// The editor's view is detached first, so the editor keeps no pointer to hooks_ while the members
// are destroyed.
Designer::~Designer() { editor_.setView(nullptr); }

// A null window falls back to the member defaultWindow_, so window_ is never null.
void Designer::setWindow(DesignerWindow* window) { window_ = window ? window : &defaultWindow_; }

WizardView& Designer::wizardView() { return *wizardHooks_; }

void Designer::notifyEnables() { window_->enablesChanged(enables_); }

void Designer::focusGridIfVisible() {
    // Focus is moved only when the grid is on screen.
    if (window_->gridVisible()) window_->focusGrid();
}

void Designer::refreshAndFocus() {
    window_->refreshGrid();
    focusGridIfVisible();
}

// ---------------------------------------------------------------------------
// Lifecycle

void Designer::Form_Load() {
    try {
        // The flags are reset, and Check, Save, Save As and Export are turned off until the editor
        // turns them on again.
        WizardCtrlHeld = false;
        editor_.FormActivated = false;
        IsNewDS = true;
        MultiplyCtrlHeld = false;

        CommandStates c = editor_.commands();
        c.mnuCheck = false;
        c.mnuSave = false;
        c.mnuSaveAs = false;
        c.mnuExportDatasheet = false;
        editor_.setCommands(c);

        // With no row in the datasheet manager table, there is nothing to open, so both Open
        // commands are disabled.
        if (core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr")) == 0) {
            enables_.cmd_OpenDS = false;
            enables_.mnuOpen = false;
            notifyEnables();
        }
        // The info is cleared before Init_Grid_Columns, which lays out the columns from
        // dsInfo().DataSheetType.
        Clear_DS_InfoType(editor_.dsInfo());
        editor_.instLink() = InstLinkType{};
        Init_Grid_Columns();
        editor_.ClearAll();
        editor_.Inst_Type_Shown = 0;
        editor_.StandardMode = true;
        // The Auto Renumber option is read once here and shown in the window.
        autoRenumberChecked_ = autoRenumber();
        window_->autoRenumberChanged(autoRenumberChecked_);
        window_->captionChanged(Translate(QStringLiteral("Datasheet Designer")) + QStringLiteral(" []"));
    } catch (...) {
        // What was set up so far stays; the window opens as far as it got.
        core::reportCurrentError(QStringLiteral("frm_Editor.Form_Load"));
    }
}

void Designer::Form_Activate() {
    try {
        // Only the first activation marks the datasheet clean and refreshes the grid.
        if (!editor_.FormActivated) {
            editor_.IsDirty = false;
            window_->refreshGrid();
            focusGridIfVisible();
        }
        window_->processEvents();
        // FormActivated is set after processEvents, so handlers that run during it still see the
        // form as not active.
        editor_.FormActivated = true;
        window_->setBusy(false);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Form_Activate"));
    }
}

void Designer::Form_Unload(bool& cancel) {
    // If mayUnload throws, cancel stays false and the window closes.
    cancel = false;
    try {
        cancel = !mayUnload();
        if (!cancel) {
            core::Toolbar_enabled(true);
            window_->clearClipboard();
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Form_Unload"));
    }
}

bool Designer::mayUnload() {
    // A clean datasheet closes without asking. Yes checks and then saves, and closes only if the
    // save returns true. No closes without saving. Cancel, or any other answer, keeps the window
    // open.
    if (!editor_.IsDirty) return true;
    platform::MessageRequest q;
    q.text = Translate(QStringLiteral("The datasheet has changed.")) + kCrLf + kCrLf +
             Translate(QStringLiteral("Do you want to save the changes?"));
    q.title = Translate(QStringLiteral("Notice"));
    q.icon = MsgIcon::Exclamation;
    q.buttons = MsgButtons::YesNoCancel;
    switch (platform::prompter().message(q)) {
    case MsgAnswer::Yes:
        editor_.ds_Check();
        window_->processEvents();
        // The plain Save, whatever an earlier command left; the window
        // closes only after a save that completed.
        if (!enables_.commands.cmd_Save_Procedure) return false;
        editor_.SaveMode = 0;
        return editor_.ds_Save();
    case MsgAnswer::No: return true;
    default: return false;
    }
}

// Once IsDirty is cleared, mayUnload lets the window close without asking.
void Designer::dropChanges() { editor_.IsDirty = false; }

QString Designer::infoText() const {
    const DS_InfoType& i = editor_.dsInfo();
    // Each line has a translated label and a colon, then tabs to line up the values. A nonzero
    // DataSheetType is shown as Transducer.
    auto label = [](const char* text) { return Translate(QString::fromLatin1(text)) + QLatin1Char(':'); };
    auto tabs = [](int n) { return QString(n, QLatin1Char('\t')); };
    QString t;
    t += label("Name") + tabs(3) + ds::shownName(i.DatasheetName) + tabs(3) + kCrLf;
    t += label("Manufacturer") + tabs(2) + i.Manufacturer + kCrLf;
    t += label("Model") + tabs(3) + i.Model + kCrLf;
    t += label("Description") + tabs(2) + i.Description + kCrLf;
    t += kCrLf;
    t += label("Datasheet File Version") + tabs(1) + i.Version + kCrLf;
    t += label("Revision Count") + tabs(2) + QString::number(i.SaveCount) + kCrLf;
    t += kCrLf;
    t += label("Datasheet Type") + tabs(2) +
         Translate(i.DataSheetType != 0 ? QStringLiteral("Transducer") : QStringLiteral("Standard")) + kCrLf;
    t += kCrLf;
    t += label("Allow Hibernation") + tabs(2) + Translate(i.AllowHibernation ? QStringLiteral("Yes") : QStringLiteral("No")) +
         kCrLf;
    t += kCrLf;
    t += label("Author") + tabs(3) + i.Author + kCrLf;
    t += label("Interval") + tabs(3) + ds::shownInterval(i.Interval, i.IntervalType) + kCrLf;
    return t;
}

// ---------------------------------------------------------------------------
// Commands

void Designer::cmd_OpenDS_Click() {
    try {
        editor_.ds_Open();
        // An empty ID means a new datasheet. A loaded one counts as not new only if it is clean,
        // and a dirty one leaves IsNewDS as it was.
        if (editor_.Current_Datasheet_ID.isEmpty()) IsNewDS = true;   // also after a failed load
        else if (!editor_.IsDirty) IsNewDS = false;
    } catch (...) {
        window_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_OpenDS_Click"));
    }
}

void Designer::mnuOpen_Click() {
    try {
        // This is the same rule as cmd_OpenDS_Click.
        editor_.ds_Open();
        if (editor_.Current_Datasheet_ID.isEmpty()) IsNewDS = true;   // also after a failed load
        else if (!editor_.IsDirty) IsNewDS = false;
    } catch (...) {
        window_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.mnuOpen_Click"));
    }
}

void Designer::cmd_CheckDS_Click() {
    try {
        // On an error, the toolbar button only reports it. The menu version also clears the busy
        // state.
        editor_.ds_Check();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.cmd_CheckDS_Click"));
    }
}

void Designer::mnuCheck_Click() {
    try {
        editor_.ds_Check();
    } catch (...) {
        window_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.mnuCheck_Click"));
    }
}

void Designer::cmd_Save_Procedure_Click() {
    try {
        // The three save commands differ only in SaveMode: 0 here, 1 for Save and 2 for Save As.
        // IsNewDS becomes false only when ds_Save returns true.
        editor_.SaveMode = 0;
        if (editor_.ds_Save()) IsNewDS = false;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Sub cmd_Save_Procedure_Click"));
    }
}

void Designer::mnuSave_Click() {
    try {
        editor_.SaveMode = 1;
        if (editor_.ds_Save()) IsNewDS = false;
    } catch (...) {
        window_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.mnuSave_Click"));
    }
}

void Designer::mnuSaveAs_Click() {
    try {
        editor_.SaveMode = 2;
        if (editor_.ds_Save()) IsNewDS = false;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuSaveAs_Click"));
    }
}

void Designer::mnuNewDS_Click() {
    try {
        // IsNewDS is set only when the ID ends up empty; otherwise it is left unchanged.
        editor_.Make_NewDS();
        if (editor_.Current_Datasheet_ID.isEmpty()) IsNewDS = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuNewDS_Click"));
    }
}

void Designer::mnuClear_Click() {
    try {
        editor_.ds_New();
        if (editor_.Current_Datasheet_ID.isEmpty()) IsNewDS = true;
    } catch (...) {
        window_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.mnuClear_Click"));
    }
}

void Designer::cmd_Info_Click() {
    try {
        // Focus goes back to the grid both before and after the modal message.
        window_->focusGrid();
        platform::MessageRequest m;
        m.text = infoText();
        m.title = core::Translate(QStringLiteral("Info..."));
        m.icon = MsgIcon::Information;
        m.buttons = MsgButtons::OK;
        platform::prompter().message(m);
        window_->focusGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.cmd_Info_Click"));
    }
}

void Designer::cmd_Mult_KeyDown(Qt::KeyboardModifiers modifiers) {
    // Only Ctrl is recorded, and it is read later by the multiply path.
    MultiplyCtrlHeld = modifiers.testFlag(Qt::ControlModifier);
}

// ---------------------------------------------------------------------------
// Columns and modes

void Designer::Init_Grid_Columns() {
    try {
        // The columns are laid out for the datasheet type, and the steps are reduced to one row.
        // The cursor then goes to TestStep on row 0.
        window_->layOutColumns(editor_.dsInfo().DataSheetType != 0);
        window_->resetGrid();
        steps().redim(1);
        window_->refreshGrid();
        window_->setCurrentCell(0, Col::TestStep);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Init_Grid_Columns"));
    }
}

void Designer::SetTransducerMode(int mode) {
    try {
        // This does nothing before the first activation. Any nonzero mode means transducer mode,
        // and only turning it on widens the window.
        if (!editor_.FormActivated) return;
        if (mode != 0) {
            editor_.StandardMode = false;
            window_->showTransducerColumns(true);
            window_->widenForTransducer();
        } else {
            editor_.StandardMode = true;
            window_->showTransducerColumns(false);
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.SetTransducerMode"));
    }
}

bool Designer::chk_Transducer_Click(bool down) {
    try {
        // This returns false only before activation, including when an error is reported. The type
        // is stored as 1 or 0 before the view is toggled.
        if (!editor_.FormActivated) return false;
        editor_.dsInfo().DataSheetType = down ? 1 : 0;
        transducerModeToggle(down);
        return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.chk_Transducer_Click"));
        return true;
    }
}

void Designer::transducerModeToggle(bool down) {
    try {
        if (!editor_.FormActivated) return;
        window_->transducerButtonColour(down);
        // A pressed button passes -1, which SetTransducerMode treats as transducer mode.
        SetTransducerMode(down ? -1 : 0);
        window_->wizardButtonClicked();
        window_->processEvents();
        window_->focusGrid();
        // Transducer mode puts the cursor on InputValue, and standard mode on TestValue.
        window_->setCurrentColumn(down ? Col::InputValue : Col::TestValue);
        window_->refreshGrid();
        window_->processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.chk_Transducer_Click"));
    }
}

void Designer::Grid_HeadClick(int col) {
    try {
        // Only the TestStep header sorts. commitEdit runs first, so a pending edit is in the array
        // before the rows are sorted.
        if (col != Col::TestStep) return;
        window_->commitEdit();
        window_->resetGrid();
        sortByLabel(steps());
        window_->refreshGrid();
        // Changed, but the commands keep their state.
        editor_.IsDirty = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_HeadClick"));
    }
}

// ---------------------------------------------------------------------------
// Cell rules

bool Designer::cellDisabled(int row, int col) const {
    try {
        // An error here reads as an enabled cell.
        return designer::cellDisabled(steps(), row, col);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.Grid_FetchCellStyle"));
        return false;
    }
}

// What leaving a cell with `text` does: the cell's own rule, and for a
// resolution of more places than the step's readings can have in their
// characters, the question of many places (asked for it too) with the line
// that says so. The key that leaves the cell and the leaving itself decide
// alike from it.
LeaveCell Designer::leaveDecision(int col, const QString& text, QString* readingLine) const {
    // The reading-places check runs only for Resolution, and only when leaveCell itself would Move
    // or AskDecimals. It uses a copy of the current step with the new, trimmed resolution, so the
    // array is untouched. A non-empty line turns a Move into AskDecimals, so even a resolution of
    // "3" can ask when the readings cannot hold that many places.
    LeaveCell lc = leaveCell(col, text, symbol());
    QString line;
    if (col == Col::Resolution &&
        (lc.outcome == LeaveCell::Outcome::Move || lc.outcome == LeaveCell::Outcome::AskDecimals)) {
        const int row = currentStep();
        // Without a valid current step, there is no probe and no line.
        if (row >= 0 && row < steps().rows()) {
            ds::Step probe = steps().step(row);
            probe.setCell(Col::Resolution, lc.text.trimmed());
            if (const std::optional<ds::CellExcess> e = ds::readingPlacesExcess(probe))
                line = ds::readingPlacesText(*e) + QLatin1Char('.');
        }
    }
    if (lc.outcome == LeaveCell::Outcome::Move && !line.isEmpty()) lc.outcome = LeaveCell::Outcome::AskDecimals;
    if (readingLine) *readingLine = line;
    return lc;
}

bool Designer::Grid_BeforeRowColChange(int col, QString& text) {
    try {
        QString readingLine;
        const LeaveCell lc = leaveDecision(col, text, &readingLine);
        // The text is written back whatever the outcome. A completed "0.5", or an emptied "-",
        // reaches the caller even when the cursor stays.
        text = lc.text;
        const LeaveCell::Outcome outcome = lc.outcome;
        switch (outcome) {
        case LeaveCell::Outcome::Move:
            return true;
        case LeaveCell::Outcome::Stay:
            return false;
        case LeaveCell::Outcome::AskDecimals: {
            platform::MessageRequest q;
            // The question quotes the text after completion. Any reading-places line is added on
            // its own line.
            q.text = decimalsQuestion(text);
            if (!readingLine.isEmpty()) q.text += QStringLiteral("\r\n") + readingLine;
            q.title = core::Translate(QStringLiteral("Warning..."));
            q.icon = MsgIcon::Question;
            q.buttons = MsgButtons::YesNo;
            if (platform::prompter().message(q) == MsgAnswer::No) {
                // No leaves the step as it was before the resolution was
                // typed: the cell takes back what it held and nothing is
                // written (an empty resolution would rewrite the value and
                // limits to no decimals).
                text.clear();
                dropEdit_ = true;
                return false;
            }
            return true;
        }
        case LeaveCell::Outcome::TurZero:
            // leaveCell has already emptied the text, so the cell stays empty and keeps the
            // cursor.
            core::sMsgBox(QStringLiteral("A TUR cannot be set to Zero"), 48, QStringLiteral("Warning..."));
            return false;
        case LeaveCell::Outcome::Refused:
            // Said beside the cell, as a refused key is: the cell keeps its
            // text for the user to mend.
            window_->sayCellRule(col);
            return false;
        }
        // Any outcome not listed lets the cursor move.
        return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.Grid_BeforeRowColChange"));
        // An error lets the cursor move.
        return true;
    }
}

bool Designer::leaveAsks(int col, const QString& text) const {
    // This uses the same decision as leaving the cell, so the key handler and the leave itself
    // agree on whether a question comes.
    return leaveDecision(col, text, nullptr).outcome == LeaveCell::Outcome::AskDecimals;
}

void Designer::Grid_BeforeUpdate(int row, int col, const QVariant& typed) {
    try {
        // The datasheet is marked dirty before the range check, so an update outside the array
        // still marks it.
        editor_.MakeDirty();
        if (!steps().inRange(row, col)) return;
        // A stored step without a resolution is not reformatted.
        const bool resolutionNull = steps().isNull(row, Col::Resolution);
        editor_.typeCell(row, col, typed);
        // The value and limits are rewritten with the typed resolution, and only when a resolution
        // was already stored.
        if (col == Col::Resolution && !resolutionNull) reformatForResolution(steps(), row, typed.toString());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.Grid_BeforeUpdate"));
    }
}

void Designer::Grid_Change() {
    try {
        editor_.MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_Change"));
    }
}

void Designer::SetTestType(int row, int newType) {
    try {
        // After processEvents the row count is checked again, because the array can change while
        // events run.
        if (row < 0 || row >= steps().rows()) return;
        editor_.MakeDirty();
        window_->processEvents();
        if (row >= steps().rows()) return;
        window_->resetGrid();
        // The grid is reset, the type is written, and the grid is refreshed; commitEdit then runs
        // on the new contents.
        applyTestType(steps(), row, newType);
        window_->refreshGrid();
        window_->commitEdit();
        window_->focusGrid();
        // The first type set enables the grid, and notifyEnables runs only when that flag changes.
        if (!enables_.Grid) {
            enables_.Grid = true;
            notifyEnables();
        }
    } catch (...) {
        window_->setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.SetTestType"));
    }
}

// ---------------------------------------------------------------------------
// Keys

GridKeyDecision Designer::Grid_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    GridKeyDecision d;
    try {
        // gridKeyDown chooses the action from the key, the column and whether Insert is enabled.
        // The caller gets this decision back, or a default one if an error occurs.
        d = gridKeyDown(key, modifiers, window_->currentColumn(), enables_.cmd_Insert_line);
        switch (d.action) {
        case GridKeyAction::CopyDatasheet:
            Copy_Datasheet(editor_, window_->exchangeView());
            window_->focusGrid();
            break;
        case GridKeyAction::Append:
            // A new or inserted row puts the cursor on TestType and marks the datasheet dirty.
            Append_Row();
            window_->setCurrentColumn(Col::TestType);
            editor_.IsDirty = true;
            break;
        case GridKeyAction::Insert:
            Insert_Row_Above();
            window_->setCurrentColumn(Col::TestType);
            editor_.IsDirty = true;
            break;
        case GridKeyAction::Duplicate: DuplicateRow(); break;
        case GridKeyAction::Delete: DeletefTrueRow(); break;
        case GridKeyAction::Multiply: DuplicateRow10(); break;
        default: break;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_KeyDown"));
    }
    return d;
}

CharVerdict Designer::Grid_KeyPress(QChar ch, const QString& editText, int selectionLength) const {
    try {
        // Characters are filtered by the current column and the rule type of the current step. An
        // error refuses the character.
        return filterChar(window_->currentColumn(), ruleType(steps(), currentStep()), ch, editText,
                          selectionLength, symbol());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_KeyPress"));
        return CharVerdict::Refuse;
    }
}

bool Designer::symbolsMenuWanted() const {
    const int row = currentStep();
    if (row < 0) return false;
    const int col = window_->currentColumn();
    // The symbols menu is offered only in the two unit columns and Uncertainty, and only on
    // numeric test types.
    if (col != Col::InputUnits && col != Col::Units && col != Col::Uncertainty) return false;
    return isNumericType(steps().testType(row));
}

// ---------------------------------------------------------------------------
// The test-type list

bool Designer::testTypeListBelongsTo(int row, int col) const {
    // A listStep_ of -1 means no list is open for any step.
    return listStep_ >= 0 && row == listStep_ && col == Col::TestType;
}

void Designer::PopupTestTypelistBox() {
    try {
        window_->commitEdit();
        if (window_->currentColumn() != Col::TestType) return;
        const int row = currentStep();
        if (row < 0 || row >= steps().rows()) return;
        const int type = steps().testType(row);
        // A type the list does not hold (a stored 10) starts at the list's
        // top, as no type does: the list is where the user chooses one.
        const int selected = type < 0 || type >= TestTypeCount ? 0 : type;
        // The row is recorded before the list is shown, so the later choice goes to this row even
        // if the cursor moves.
        listStep_ = row;
        window_->showTestTypeList(selected);
        window_->processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.PopupTestTypelistBox"));
    }
}

void Designer::lb_Test_Types_GotFocus() {
    try {
        // The type is remembered from the list's row, or from the current step if no list is open.
        // Escape hands it back and MouseUp compares against it.
        PreviousTestType = ruleType(steps(), listStep_ >= 0 ? listStep_ : currentStep());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_GotFocus"));
    }
}

void Designer::lb_Test_Types_Choose(int selected) {
    try {
        // The choice is for the step the list was opened for; a list no
        // longer open for a step writes nothing.
        const int row = std::exchange(listStep_, -1);
        window_->processEvents();
        SetTestType(row, selected);
        window_->hideTestTypeList();
        window_->processEvents();
        // In standard mode the cursor goes to TestValue, and in transducer mode to InputValue.
        window_->setCurrentColumn(editor_.StandardMode ? Col::TestValue : Col::InputValue);
        window_->processEvents();
        window_->refreshGrid();
        window_->commitEdit();
        focusGridIfVisible();
        window_->processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_KeyPress"));
    }
}

int Designer::lb_Test_Types_Escape() {
    try {
        window_->setCurrentColumn(Col::TestValue);
        focusGridIfVisible();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_KeyPress"));
    }
    // Escape writes nothing. It hands back the remembered type for the caller to restore.
    return PreviousTestType;
}

void Designer::lb_Test_Types_Left() {
    try {
        // The arrow's column wins over the one the list's loss of focus sets.
        window_->focusGrid();
        window_->setCurrentColumn(Col::TestDesc);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_KeyDown"));
    }
}

void Designer::lb_Test_Types_Right() {
    try {
        // The right arrow goes to InputValue only in transducer mode and on types below Ypasses;
        // otherwise it goes to TestValue.
        const bool input = !editor_.StandardMode && steps().testType(currentStep()) < Ypasses;
        window_->focusGrid();
        window_->setCurrentColumn(input ? Col::InputValue : Col::TestValue);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_KeyDown"));
    }
}

void Designer::lb_Test_Types_MouseUp(int selected) {
    try {
        if (!editor_.FormActivated) return;
        // A MouseUp before activation is ignored. The type is written only if the click chose a
        // different one.
        const int row = std::exchange(listStep_, -1);
        if (selected != PreviousTestType) SetTestType(row, selected);
        window_->processEvents();
        window_->hideTestTypeList();
        window_->setCurrentColumn(Col::TestValue);
        window_->refreshGrid();
        window_->commitEdit();
        focusGridIfVisible();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.lb_Test_Types_MouseUp"));
    }
}

void Designer::lb_Test_Types_LostFocus() {
    try {
        // Losing focus closes the list without writing a type.
        listStep_ = -1;
        window_->hideTestTypeList();
        window_->refreshGrid();
        window_->commitEdit();
        window_->setCurrentColumn(Col::TestValue);
        window_->processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_LostFocus"));
    }
}

// ---------------------------------------------------------------------------

QRect testTypeListRect(const ListPlace& p) {
    // The list opens one pixel below the row and right of column 1. If that runs past the grid's
    // bottom, it moves above the row instead. For example, with gridTop 0, rowTop 100, rowHeight
    // 20, onePixel 1, listHeight 150 and gridHeight 200, top is first 121. Since 271 is over 200,
    // top becomes 100 + 1 - 150 = -49. The width is col2Width plus one pixel.
    int top = p.gridTop + p.rowTop + p.rowHeight + p.onePixel;
    const int left = p.gridLeft + p.col1Left + p.col1Width + p.onePixel;
    if (top + p.listHeight > p.gridTop + p.gridHeight) top = p.gridTop + p.rowTop + p.onePixel - p.listHeight;
    return QRect(left, top, p.col2Width + p.onePixel, p.listHeight);
}

} // namespace tsl::designer
