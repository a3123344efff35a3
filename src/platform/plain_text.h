#pragma once
// Texts from outside the program (an asset number, a datasheet's, a view's
// or a file's name, a value of a record) where Qt would take one that looks
// like HTML for HTML: a tool tip has no plain-text setting, and a label
// (QLabel) guesses unless told. Taken for HTML, "<b>x</b>" shows as a bold x
// and "<img src=...>" makes Qt open the file or device it names (a FIFO
// hangs the program, /dev/zero fills its memory).
#include <QString>

namespace tsl::platform {

// The text as a tool tip shows it as typed: unchanged where Qt would show it
// as plain text anyway, else written as HTML that shows every character.
QString plainToolTip(const QString& text);

} // namespace tsl::platform
