#pragma once
// The Alt letters of captions ("&x"): which letter a caption gives Qt, and a
// free letter for a caption that has none. The menus, the word-processor's
// dialogs and the tests that look at every window's letters all read them
// here, so that they agree on what a letter is.
#include <QChar>
#include <QSet>
#include <QString>

namespace tsl::platform {

// Where the letter of a caption's Alt key stands: the character after the
// first single "&" ("&&" shows one "&"); -1 when the caption has none, or
// when a blank follows its "&" (no letter to press).
qsizetype altLetterIndex(const QString& caption);

// The letter of a caption's Alt key in upper case, as Qt compares it; null
// when it has none.
QChar altLetter(const QString& caption);

// The small letters whose tail goes through the line drawn under them
// (g, j, p, q, y): the underline of such a letter is lost in it.
bool tailedLetter(QChar c);

// `caption` with an Alt letter that none of `taken` holds (upper case): the
// first letter of a word where one is free, else any letter or digit; a
// letter without a tail before one with. The letter given is added to
// `taken`. The caption comes back as it was when it has a letter already
// (which is added to `taken` too) or when every letter of it is taken.
QString withFreeLetter(const QString& caption, QSet<QChar>& taken);

} // namespace tsl::platform
