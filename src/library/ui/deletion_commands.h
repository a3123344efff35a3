#pragma once
// The main window's Tools commands "De&lete Datasheets..." and "&Delete
// Instructions...": the user chooses one or several items in the row
// chooser, confirms, and they are deleted (library/deletion.h).
#include "core/chooser.h"

class QWidget;

namespace tsl::library {

// Deletes chosen datasheets with their steps. The main toolbar is off while
// the chooser is open, and the user's rights are applied again to menus and
// toolbar (the main window's actions) on every way out once it was switched
// off. `chooser` is the row chooser (unset: the program's, over `parent`).
void mnuDeleteDatasheet_Click(QWidget* parent, const core::RowChooser& chooser = {});
// Deletes chosen instruction documents that no datasheet links; refuses
// with the number of linking datasheets otherwise. The toolbar stays as it is.
void mnuDeleteInstructions_Click(QWidget* parent, const core::RowChooser& chooser = {});

} // namespace tsl::library
