#pragma once
// The program's row chooser (frmGrid_Selection) behind the datasheet
// procedures' RowChooser: what the designer binds for Open and the choice of
// an instruction document.
#include "datasheet/editor.h"

class QWidget;

namespace tsl::ds {

RowChooser gridRowChooser(QWidget* parent = nullptr);

} // namespace tsl::ds
