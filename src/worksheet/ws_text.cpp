/*
 * Hands worksheet texts to the core translation, and rewrites a cell's text with word joiners so
 * numbers stay whole when lines wrap.
 */
#include "worksheet/ws_text.h"

#include "core/translation.h"

namespace tsl::ws {

QString wsTranslate(const QString& english) { return core::Translate(english); }

QString numbersKeptWhole(const QString& text) {
    static const QChar joiner(0x2060);
    const auto digit = [&](qsizetype i) { return i >= 0 && i < text.size() && text.at(i).isDigit(); };
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool separator = (c == QLatin1Char(',') || c == QLatin1Char('.')) && digit(i - 1) && digit(i + 1);
        // A sign counts if a digit follows it directly or one place later, so "- 5" gets a joiner
        // after the sign just as "-5" does.
        const bool sign = (c == QLatin1Char('-') || c == QLatin1Char('+')) &&
                          (digit(i + 1) || (i + 2 < text.size() && digit(i + 2)));
        // A separator between digits is joined on both sides, so "1,5" becomes 1, joiner, comma,
        // joiner, 5.
        if (separator) out += joiner;
        out += c;
        if (separator || sign) out += joiner;
    }
    return out;
}

} // namespace tsl::ws
