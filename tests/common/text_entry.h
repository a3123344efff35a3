#pragma once
// Every way a text enters an entry box at once besides typing, as a user
// does it: the Paste of the box's own context menu, Ctrl+V, Shift+Insert
// and a drop.
#include <QString>

#include <gtest/gtest.h>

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

// What the note beside a box says now (platform/ui/box_notice.h); empty
// when none is shown.
QString noteText();
// Whether a note is shown beside `box`: it is the box's (a grid's viewport
// for a note at one of its cells), it stands just under or over the box, or
// the cell, from its left edge (moved left only as far as the screen's
// right edge makes it), and it took no focus.
::testing::AssertionResult noteBeside(const QWidget* box);

} // namespace tsl::test
