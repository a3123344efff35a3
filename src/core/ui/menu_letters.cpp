/*
 * Gives an Alt letter to each item of a menu that shows a word and has none, one menu at a time,
 * going into each submenu.
 */
#include "core/ui/menu_letters.h"

#include "platform/alt_letters.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>

namespace tsl::core {

void giveMenuItemsLetters(QMenu* menu) {
    if (!menu) return;
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QSet<QChar> taken;
    QList<QAction*> without;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->text().isEmpty()) continue;
        if (a->menu()) giveMenuItemsLetters(a->menu());
        if (const QChar c = platform::altLetter(a->text()); !c.isNull()) taken.insert(c);
        else if (word.match(a->text()).hasMatch()) without << a;
    }
    // This runs after the scan, so taken already holds every letter this menu shows; each submenu
    // uses its own set.
    for (QAction* a : without) a->setText(platform::withFreeLetter(a->text(), taken));
}

} // namespace tsl::core
