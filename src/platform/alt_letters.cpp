/*
 * Finds and assigns the Alt letters of captions: altLetterIndex finds the first single "&",
 * altLetter upper-cases the character after it, and withFreeLetter keeps a caption's own letter or
 * puts an "&" before the best free character, adding every letter it keeps or gives to the
 * caller's `taken` set.
 */
#include "platform/alt_letters.h"

namespace tsl::platform {

qsizetype altLetterIndex(const QString& caption) {
    // The loop stops one short of the end, so a trailing "&" has no letter to mark and the result
    // is -1.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).isSpace() ? -1 : i + 1;
    }
    return -1;
}

QChar altLetter(const QString& caption) {
    const qsizetype i = altLetterIndex(caption);
    return i < 0 ? QChar() : caption.at(i).toUpper();
}

bool tailedLetter(QChar c) { return QStringLiteral("gjpqy").contains(c); }

QString withFreeLetter(const QString& caption, QSet<QChar>& taken) {
    if (const QChar own = altLetter(caption); !own.isNull()) {
        taken.insert(own);
        return caption;
    }
    qsizetype best = -1;
    int bestRank = 4;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (!c.isLetterOrNumber() || taken.contains(c.toUpper())) continue;
        const bool wordStart = i == 0 || !caption.at(i - 1).isLetterOrNumber();
        // Ranks run 0 (untailed word start) to 3 (tailed, inside a word), and only a strictly
        // lower rank replaces the best, so the first of equal rank wins: "Copy" with C taken gives
        // "C&opy".
        const int rank = (tailedLetter(c) ? 2 : 0) + (wordStart ? 0 : 1);
        if (rank < bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    if (best < 0) return caption;
    taken.insert(caption.at(best).toUpper());
    return caption.left(best) + QLatin1Char('&') + caption.mid(best);
}

} // namespace tsl::platform
