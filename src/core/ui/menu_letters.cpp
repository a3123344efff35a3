#include "core/ui/menu_letters.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>

namespace tsl::core {

namespace {

// The letter Qt takes for a caption ("&x"), upper case; null when none.
QChar altLetterOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return {};
}

} // namespace

void giveMenuItemsLetters(QMenu* menu) {
    if (!menu) return;
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QSet<QChar> taken;
    QList<QAction*> without;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->text().isEmpty()) continue;
        if (a->menu()) giveMenuItemsLetters(a->menu());
        if (const QChar c = altLetterOf(a->text()); !c.isNull()) taken.insert(c);
        else if (word.match(a->text()).hasMatch()) without << a;
    }
    for (QAction* a : without) {
        const QString text = a->text();
        qsizetype best = -1;
        int bestRank = 4;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!c.isLetterOrNumber() || taken.contains(c.toUpper())) continue;
            const bool tailed = QStringLiteral("gjpqy").contains(c);
            const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
            const int rank = (tailed ? 2 : 0) + (wordStart ? 0 : 1);
            if (rank < bestRank) {
                best = i;
                bestRank = rank;
            }
        }
        if (best < 0) continue;
        taken.insert(text.at(best).toUpper());
        a->setText(text.left(best) + QLatin1Char('&') + text.mid(best));
    }
}

} // namespace tsl::core
