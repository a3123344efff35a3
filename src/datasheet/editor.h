#pragma once
// The designer's datasheet procedures without a window of their own: the
// designer window binds to a DatasheetEditor, gives it a DesignerView through
// which the procedures reach the grid and the instruction panel, and follows
// its command states. Everything runs on the window thread.
//
// The editor owns the one datasheet it edits (header, link and steps, in the
// stored form) and loads and saves it through the store. The grid shows and
// takes values through shownText and typeCell, which apply the user's
// decimal symbol; the steps themselves always hold "." numbers.
#include "core/chooser.h"
#include "datasheet/model.h"
#include "datasheet/store.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace tsl::platform {
class Database;
}

namespace tsl::ds {

// The enabled state of the designer's commands that follow the edit state.
struct CommandStates {
    bool cmd_CheckDS = false;          // toolbar "&Check" (starts disabled)
    bool mnuCheck = false;             // File menu "&Check Datasheet" (F9)
    bool cmd_Save_Procedure = false;   // toolbar "&Save"
    bool mnuSave = false;              // File menu "&Save" (Ctrl+S)
    bool mnuSaveAs = false;            // File menu "Save Datasheet &As..."
    bool mnuExportDatasheet = false;   // File menu "Export Datasheet"
    bool operator==(const CommandStates&) const = default;
};

// What the instruction panel shows after a load.
struct InstructionPanel {
    int indicator = 0;          // 0 none, 1 document, 2 file, 3 web (Set_RadioButtons)
    QString filespec;           // lbl_Filespec caption
    bool filespecWhite = false; // white background (else button face)
    QString specTitle;          // lbl_SpecTitle caption (already translated)
    bool previewEnabled = false; // cmd_ExtPreview
    bool resetEnabled = false;   // cmd_Inst_Clear ("Reset Instructions")
    bool operator==(const InstructionPanel&) const = default;
};

using core::ChooserRequest;
using core::ChooserResult;
using core::RowChooser;

// What the save dialog frm_Save_DS is given: the header to edit and whether
// the datasheet already has a key.
struct SaveDialogRequest {
    DS_InfoType header;
    bool HasID = false;
};
// Shows the save dialog; the header as accepted, or nullopt when cancelled.
using SaveDialog = std::function<std::optional<DS_InfoType>(const SaveDialogRequest&)>;

// What the procedures ask of the designer window. Every call has a harmless
// default so that the procedures run without a window (tests, batch use).
class DesignerView {
public:
    virtual ~DesignerView() = default;
    // Before the step array is replaced: end any edit in progress and drop the
    // grid's copy of the rows.
    virtual void resetGrid() {}
    // Show the (new) step array and repaint.
    virtual void refreshGrid() {}
    // Put the grid cursor on a cell (row -1: keep the row).
    virtual void setCurrentCell(int row, int col) {}
    // Move the instruction-type indicator (0 none .. 3 web); 0 also empties
    // the source box.
    virtual void setRadioButtons(int index) {}
    // Empty the instruction source label and give it the button-face colour.
    virtual void clearInstructionLabel() {}
    // The command states changed.
    virtual void commandsChanged(const CommandStates& states) {}
    // The window caption changed.
    virtual void captionChanged(const QString& caption) {}
    // Let pending window events run (never called while a transaction is
    // open).
    virtual void processEvents() {}
    // Give the grid the keyboard focus (when it is visible).
    virtual void focusGrid() {}
    // The hourglass (true) or the normal mouse pointer (false).
    virtual void setBusy(bool busy) {}
    // The passed-check signal: the Check button green for a moment.
    virtual void flashCheckButton() {}
    // How the grid marks its current cell.
    enum class Marquee { FloatingEditor, HighlightRow, HighlightCell, None };
    virtual void setMarqueeStyle(Marquee style) {}
    // Relabel the steps in the designer's numbering format.
    virtual void renumberRows() {}
    // A fresh one-row array is being bound to the grid (Init_Grid_Columns).
    virtual void initGridColumns() {}
    // The instruction panel after a load.
    virtual void instructionPanelChanged(const InstructionPanel& panel) {}
    // Enable the Insert button (cmd_Insert_line).
    virtual void enableInsertButton() {}
    // The transducer switch after a load (on: transducer mode).
    virtual void setTransducerSwitch(bool on) {}
    // Empty the wizard panels' fields (File New).
    virtual void clearWizardFields() {}
    // Enable or disable the grid and the row buttons during a save.
    virtual void setControlsEnabled(bool enabled) {}
    // The save signal: the Save button green (saved) or red (failed) for a
    // moment.
    virtual void flashSaveButton(bool saved) {}
};

class DatasheetEditor {
public:
    DatasheetEditor();
    ~DatasheetEditor();

    // The window this editor reports to (not owned; nullptr: none).
    void setView(DesignerView* view);
    DesignerView& view() { return *view_; }

    // ---- the datasheet
    Datasheet& datasheet() { return ds_; }
    const Datasheet& datasheet() const { return ds_; }
    DS_InfoType& dsInfo() { return ds_.header; }
    const DS_InfoType& dsInfo() const { return ds_.header; }
    // The link as the designer holds it: for a document its title.
    InstLinkType& instLink() { return ds_.link; }
    const InstLinkType& instLink() const { return ds_.link; }
    StepArray& stepArray() { return ds_.steps; }
    const StepArray& stepArray() const { return ds_.steps; }
    // A cell as the grid shows it, and a cell as the user typed it (see
    // model.h); the steps keep the stored form.
    QVariant shownCell(int r, int c) const { return ds::shownCell(ds_.steps, r, c); }
    QString shownText(int r, int c) const { return ds::shownText(ds_.steps, r, c); }
    void typeCell(int r, int c, const QVariant& typed) { ds::typeCell(ds_.steps, r, c, typed); }
    // True when the datasheet is an untouched new one (model.h).
    bool BlankDataSheet() const { return ds::BlankDataSheet(ds_.steps); }

    // ---- form-level state of the designer that belongs to the datasheet
    // The key under which the datasheet is stored; empty when never saved.
    QString Current_Datasheet_ID;
    // Which instruction type the instruction panel shows (0 to 3).
    int Inst_Type_Shown = 0;
    // The datasheet changed since it was last saved or loaded.
    bool IsDirty = false;
    // True while the designer is not in transducer mode.
    bool StandardMode = true;
    // Set by the designer's first activation; the load clears it while it runs.
    bool FormActivated = false;
    // 0 the Save button, 1 the Save menu, 2 Save As.
    int SaveMode = 0;

    const CommandStates& commands() const { return commands_; }
    QString caption() const { return caption_; }

    // ---- edit state
    void MakeDirty();
    void MakeClean();
    void dsCheckEnabled(bool state);
    // Set any command states directly (the designer's own handlers).
    void setCommands(const CommandStates& states);

    // ---- new datasheet
    // Makes the datasheet an empty new one: one step row of type 1, the
    // default header, no key, no instructions, clean, caption " []".
    void ClearAll();
    // Sets the instruction link to none without marking the datasheet changed.
    void Reset_Instructions();
    // ---- validation
    // The Check command: renumbering when automatic, the validator of the
    // mode, the passed signal and the states of the save commands.
    void ds_Check();
    // The validators: true when every row passed; on the first fault they show
    // its message, put the grid cursor on the faulty cell and return false.
    bool CheckDS();
    bool CheckTransducerDS();
    // Silent: every row holds the values its test type needs.
    bool OK_to_Save();

    // ---- new, open, load
    // Asks when the datasheet changed ("Really clear datasheet?") and makes a
    // new one.
    void ds_New();
    // File New: ds_New, then the wizard fields are emptied.
    void Make_NewDS();
    // Lets the user choose a stored datasheet and loads it. When the load
    // fails, the designer holds a new datasheet that was never stored.
    void ds_Open();
    // Loads the datasheet of Current_Datasheet_ID through the store. False
    // when it is not stored, has no step rows or the load failed (reported).
    bool LoadDatasheet();
    // The list query of the Open chooser and its bound values (the words of
    // its Type and Approved columns in the user's language).
    static QString openChooserSql(bool enableApproval);
    static QVariantList openChooserParams(bool enableApproval);
    // The chooser the Open command uses (unset: nothing is chosen).
    void setRowChooser(RowChooser chooser) { chooser_ = std::move(chooser); }
    const RowChooser& rowChooser() const { return chooser_; }
    const InstructionPanel& instructionPanel() const { return panel_; }
    // Shows a new state of the instruction panel (choosing and removing a link).
    void setInstructionPanel(const InstructionPanel& p) {
        panel_ = p;
        view_->setRadioButtons(p.indicator);
        view_->instructionPanelChanged(p);
    }

    // ---- save
    // One save in the mode of SaveMode, through the store in one
    // transaction. True when the datasheet was stored.
    bool ds_Save();
    // The save dialog frm_Save_DS (unset: every save counts as cancelled).
    void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }

    // "Datasheet Designer" (translated) + " [" + name in lower case + "]".
    void setCaptionFor(const QString& datasheetName);
    // Sets the caption as it stands (the example datasheets build their own).
    void setCaption(const QString& caption) {
        caption_ = caption;
        view_->captionChanged(caption_);
    }

private:
    void notifyCommands();
    // The session's connection, for loading and saving; throws when the
    // program is off-line.
    static platform::Database& mainConnection();

    // After an open whose load failed: a new datasheet without a key, of
    // the type the Transducer button shows.
    void openFailed();
    // The save dialog on the header; false when it was cancelled.
    bool showSaveDialog(bool hasId);
    void setPanel(const InstructionPanel& p);

    Datasheet ds_;
    // The stored version of the datasheet this window holds: its key and
    // SaveCount as last loaded or saved here. A save of that key counts on
    // from it and replaces only that version (SaveOptions::replacesSaveCount),
    // so that a save made elsewhere meanwhile is never replaced unseen. A key
    // made by this window's save before anything was stored under it has
    // the count 0 and no version (`stored` false). Its approval as read or
    // saved here: an approval given since is told before a save replaces it
    // (SaveOptions::replacesApproval).
    struct StoredVersion {
        QString key;
        int saveCount = 0;
        bool stored = false;
        std::optional<StoredApproval> approval;
    };
    // Asked when an approval was given or changed after the datasheet was
    // read: who and when, its notes, and what the save does to them. True
    // when the user saves all the same.
    bool askToReplaceApproval(const StoreFailure& f, bool approvalRequired);
    std::optional<StoredVersion> storedVersion_;
    DesignerView defaultView_;
    RowChooser chooser_;
    SaveDialog saveDialog_;
    InstructionPanel panel_;
    DesignerView* view_ = &defaultView_;
    CommandStates commands_;
    QString caption_;
};

} // namespace tsl::ds
