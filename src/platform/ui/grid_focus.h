#pragma once
// Leaving a grid by the keys. A grid that keeps Tab for its own cells (the
// designer's step grid) still lets the focus go on: Ctrl+Tab and
// Ctrl+Shift+Tab take it to the window's next or previous control, as they
// do from Qt's text editors, which keep Tab too. Inside the main window's
// area, where Ctrl+Tab would switch to another child window, the grid takes
// the keys first.
#include <functional>

class QAbstractItemView;

namespace tsl::platform {

// Moves the focus from `view` to the next control of its window (the
// previous one when `forward` is false), as Tab does from a control that
// keeps no Tab of its own. Call it with no cell editor open.
void focusPastView(QAbstractItemView* view, bool forward);

// Makes Ctrl+Tab and Ctrl+Shift+Tab, pressed in `view` or in a cell editor
// open in it, move the focus out of it: by `leave` when given (a grid with
// checks before its cell is left runs them first, and then focusPastView),
// else by focusPastView.
void leaveWithCtrlTab(QAbstractItemView* view, std::function<void(bool forward)> leave = {});

} // namespace tsl::platform
