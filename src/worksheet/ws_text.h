#pragma once
// Small helpers of the worksheet: the translation of its user-visible texts
// and the conversion between twips (the unit of its column widths) and
// pixels.
#include <QString>

namespace tsl::ws {

// The text in the current language.
QString wsTranslate(const QString& english);

// A cell's text as the grid lays it out in lines: a number is never broken
// ("1," on one line and its places on the next), so a word joiner (U+2060,
// which takes no room) holds its decimal separator to the digits around it
// and a sign to its digits. Lines break at the blanks between words.
QString numbersKeptWhole(const QString& text);

// Column widths are kept in twips, as the layout gives them; the screen works
// in pixels of a 96-dpi display (15 twips each).
constexpr int TwipsPerPixel = 15;
inline int twipsToPixels(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }
inline double pixelsToTwips(double pixels) { return pixels * TwipsPerPixel; }

} // namespace tsl::ws
