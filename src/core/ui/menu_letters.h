#pragma once
// Alt letters for menu items the language file gives none.
class QMenu;

namespace tsl::core {

// Each item of `menu` (and of its submenus) that shows a word and has no
// Alt letter takes one no other item of its menu has, in the language it is
// shown in: the first letter of a word where one is free, a letter whose
// tail does not cross the underline (g, j, p, q, y) before one that does.
// Items with a letter keep theirs; an item whose letters are all taken stays
// without one.
void giveMenuItemsLetters(QMenu* menu);

} // namespace tsl::core
