#pragma once
// Small services every window uses: the program's icon and centring on the
// main window's work area.
class QWidget;

namespace tsl::core {

// The program's icon for a window.
void SetMyIcon(QWidget* window);
// Moves a window to the middle of the work area of the main window it
// belongs to (the top-level window of its parent).
void CenterForm(QWidget* window);

} // namespace tsl::core
