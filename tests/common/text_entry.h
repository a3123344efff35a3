#pragma once
// Every way a text enters an entry box at once besides typing, as a user
// does it: the Paste of the box's own context menu, Ctrl+V, Shift+Insert
// and a drop.
#include <QString>

class QLineEdit;
class QWidget;

namespace tsl::test {

enum class Way { Menu, CtrlV, ShiftInsert, Drop };
struct WayName {
    Way way;
    const char* name;
};
extern const WayName kWays[4];

// Puts `text` into `box` the way given, over its selection (a drop lands at
// the end of its text). For Menu the box's context menu is opened where
// `menuOwner` takes it (the box itself when null; a spin box takes it for
// its line box) and its Paste chosen. The clipboard holds `text` for the
// first three ways. Pending events are processed afterwards.
void putIn(QLineEdit* box, const QString& text, Way way, QWidget* menuOwner = nullptr);

} // namespace tsl::test
