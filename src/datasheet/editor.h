#pragma once
// The designer's datasheet procedures without a window of their own: the
// designer window binds to a DatasheetEditor, gives it a DesignerView through
// which the procedures reach the grid and the instruction panel, and follows
// its command states. Everything runs on the window thread.
#include "datasheet/model.h"

#include <QString>
#include <functional>
#include <memory>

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
    // Let pending window events run.
    virtual void processEvents() {}
    // Give the grid the keyboard focus.
    virtual void focusGrid() {}
};

class DatasheetEditor {
public:
    DatasheetEditor();
    ~DatasheetEditor();

    // The window this editor reports to (not owned; nullptr: none).
    void setView(DesignerView* view);
    DesignerView& view() { return *view_; }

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
    // Whether steps are renumbered automatically before a check.
    bool AutoRenumber = true;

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
    // "Datasheet Designer" (translated) + " [" + name in lower case + "]".
    void setCaptionFor(const QString& datasheetName);

private:
    void notifyCommands();

    DesignerView defaultView_;
    DesignerView* view_ = &defaultView_;
    CommandStates commands_;
    QString caption_;
};

} // namespace tsl::ds
