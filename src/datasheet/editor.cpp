/*
 * Keeps the designer's command states and caption in the editor and reports each change to the
 * view at once. ClearAll turns the datasheet into a new, clean, unlinked one.
 */
#include "datasheet/editor.h"

#include "datasheet/messages.h"

namespace tsl::ds {

DatasheetEditor::DatasheetEditor() = default;
DatasheetEditor::~DatasheetEditor() = default;

// A null view falls back to defaultView_, whose calls do nothing, so view_ is never null.
void DatasheetEditor::setView(DesignerView* view) { view_ = view ? view : &defaultView_; }

void DatasheetEditor::notifyCommands() { view_->commandsChanged(commands_); }

void DatasheetEditor::setCommands(const CommandStates& states) {
    commands_ = states;
    notifyCommands();
}

// After any change the datasheet must be checked again: Check goes on, and save and export go off.
void DatasheetEditor::MakeDirty() {
    commands_.cmd_CheckDS = true;
    commands_.mnuCheck = true;
    commands_.cmd_Save_Procedure = false;
    commands_.mnuSave = false;
    commands_.mnuSaveAs = false;
    commands_.mnuExportDatasheet = false;
    IsDirty = true;
    notifyCommands();
}

void DatasheetEditor::MakeClean() {
    // The Check button keeps its state; only its menu twin goes off.
    commands_.cmd_Save_Procedure = false;
    commands_.mnuSave = false;
    commands_.mnuSaveAs = false;
    commands_.mnuExportDatasheet = false;
    commands_.mnuCheck = false;
    IsDirty = false;
    notifyCommands();
}

void DatasheetEditor::dsCheckEnabled(bool state) {
    commands_.cmd_CheckDS = state;
    commands_.mnuCheck = state;
    notifyCommands();
}

void DatasheetEditor::setCaptionFor(const QString& datasheetName) {
    // An empty name gives the caption "Datasheet Designer []".
    caption_ = tr(QStringLiteral("Datasheet Designer")) + QStringLiteral(" [") + datasheetName.toLower() +
               QStringLiteral("]");
    view_->captionChanged(caption_);
}

void DatasheetEditor::Reset_Instructions() {
    InstLinkType& l = ds_.link;
    l.InstSource.clear();
    l.InstType = InstNone;
    view_->setRadioButtons(0);
}

void DatasheetEditor::ClearAll() {
    // Called before the step array is replaced, as DesignerView requires; refreshGrid shows the
    // new array at the end.
    view_->resetGrid();
    ds_.steps.makeNew();
    Current_Datasheet_ID.clear();
    // Dropped so that no stored version or approval is carried into the next save.
    storedVersion_.reset();
    view_->clearInstructionLabel();
    Inst_Type_Shown = 0;
    Clear_DS_InfoType(ds_.header);
    view_->setCurrentCell(-1, Col::TestDesc);
    MakeClean();
    ds_.link.InstType = InstNone;
    ds_.link.InstSource.clear();
    view_->setRadioButtons(0);
    setCaptionFor(QString());
    view_->processEvents();
    view_->refreshGrid();
}

} // namespace tsl::ds
