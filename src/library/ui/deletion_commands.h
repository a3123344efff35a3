#pragma once
// The main window's Tools commands "De&lete Datasheets..." and "&Delete
// Instructions...": the user chooses one or several items in the row
// chooser, confirms, and they are deleted (library/deletion.h).
#include "datasheet/editor.h"

#include <functional>

class QWidget;

namespace tsl::library {

// What the commands need of the main window.
struct DeletionContext {
    QWidget* parent = nullptr;
    // The row chooser (several rows may be chosen).
    ds::RowChooser chooser;
    // Switches the main toolbar's buttons; applies the user's rights to the
    // menus and toolbar again.
    std::function<void(bool)> toolbarEnabled;
    std::function<void()> getTasks;
};

// Deletes chosen datasheets with their steps. The main toolbar is off while
// the chooser is open, and the user's rights are applied again on every way
// out once it was switched off.
void mnuDeleteDatasheet_Click(const DeletionContext& context);
// Deletes chosen instruction documents that no datasheet links; refuses
// with the number of linking datasheets otherwise.
void mnuDeleteInstructions_Click(const DeletionContext& context);

} // namespace tsl::library
