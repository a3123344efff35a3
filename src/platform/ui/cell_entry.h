#pragma once
// How a cell of a grid that takes typing is entered: one rule for every such
// grid (the designer's steps, the worksheet, the view builder's columns, the
// approval manager, the filter bars of the library's lists).
//
// A cell reached by Return, Tab, an arrow key or a click is typed over: the
// first key opens its editor with the cell's text selected and replaces it.
// F2 and a double-click open the editor to change the text: the caret after
// it, nothing selected, so that what is typed adds to it (and a key the
// cell's own rule holds, a digit past a reading's places, is held there).
#include <QAbstractItemView>

class QLineEdit;

namespace tsl::platform {

// Makes `view` follow the rule. Qt opens every editor with its text
// selected, whatever opened it; this puts the caret at the end of the
// editor that F2 or a double-click opened, and of one that a click opened
// when a second click makes a double-click of it (a grid whose click on the
// current cell opens the editor at once). Filters of the view's own see F2
// and the double-click as before.
void editCellsByTheRule(QAbstractItemView* view);

// The same rule for a text box that stands in a grid as a cell (a filter
// bar's): entered by Tab or a click its text is selected; F2, and a
// double-click that enters it, put the caret at its end.
void enterBoxByTheRule(QLineEdit* box);

// The line editor of an editor widget (itself or its focus proxy); nullptr
// when it has none.
QLineEdit* lineEditorOf(QWidget* editor);

} // namespace tsl::platform
