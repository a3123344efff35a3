/*
 * Lets pasted or dropped text into a box only where typing it would get it there. typeKeys hands
 * each character to a KeyRule, carrying the returned text and caret into the next call.
 */
#include "platform/typed_text.h"

#include <algorithm>

namespace tsl::platform {

KeyRule admitting(std::function<bool(QChar key, const QString& text, int caret, int selection)> admits) {
    return [admits = std::move(admits)](QChar key, const QString& text, int caret,
                                        int selection) -> std::optional<TypedText> {
        if (!admits(key, text, caret, selection)) return std::nullopt;
        QString after = text;
        after.replace(caret, selection, key);
        // The key replaces the selection and the caret moves past it: "abc" with caret 1 and
        // selection 1, typed x, gives "axc" with caret 2.
        return TypedText{after, caret + 1};
    };
}

std::optional<TypedText> typeKeys(const QString& text, int start, int length, const QString& inserted,
                                  const KeyRule& rule) {
    // Out-of-range arguments are clamped, not refused: for "abc", start 5 and length 2 give caret
    // 3 and selection 0.
    TypedText now{text, std::clamp(start, 0, int(text.size()))};
    int selection = std::clamp(length, 0, int(text.size()) - now.caret);
    for (const QChar key : inserted) {
        // A character of two halves (beyond the basic plane) goes to the
        // rule half by half, as an input method types it.
        if (!key.isPrint() && !key.isSurrogate()) return std::nullopt;
        std::optional<TypedText> next = rule(key, now.text, now.caret, selection);
        if (!next) return std::nullopt;
        now = std::move(*next);
        // A rule's caret is kept inside its text. Only the first key replaces the selection, and
        // later keys insert.
        now.caret = std::clamp(now.caret, 0, int(now.text.size()));
        selection = 0;
    }
    return now;
}

} // namespace tsl::platform
