#pragma once
// How the texts of a report are measured and broken into lines: on a device
// of 1200 dots per inch, with fonts that are not hinted, so that a text
// breaks its lines alike on the screen, on paper and in a PDF.
//
// A list report measures a text or more in every row. A text that is plainly
// one line in its box (TextFitter) is measured by its width alone and gives
// the same line and the same height as the full way (breakLines, textSizeMm),
// which the others take.
#include "reports/report_definition.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tsl::reports {

// Dots per millimetre of the device texts are measured on.
double measurePxPerMm();

// The flags a text is painted with: its alignment, and one line unless the
// layout broke it into lines itself (wrapped texts carry their line breaks).
// A text that does not fit its box is cut at the box's edge, except a
// growing one: it was made to fit, and a device that measures a hair wider
// must not cut its last letter.
int paintFlags(const TextStyle& style);

// A wrapped text broken into lines no wider than widthMm: at blanks where it
// can, inside a word that is longer than a whole line where it must. The
// lines are joined by '\n', so that every device paints the same lines.
QString breakLines(const QFont& font, double widthMm, const QString& text);

// A wrapped text of which no number would be broken across lines: a number
// (a sign, digits with one decimal separator, an exponent, as a report
// prints a reading: "7801600,0", "-0.000123", "1.5E-05") wider than a line
// of widthMm would be broken inside it and read as two numbers. The text
// then takes the largest size of its font, down to six tenths of its size
// (and not below 5 points), at which its widest number fits a line; where
// none does, it keeps its font and each number too wide is shown as the
// overflow mark, "#" as many as fit a line. nullopt when every number of
// the text fits a line as it is.
struct NumberFit {
    QFont font;
    QString text;
};
std::optional<NumberFit> fitNumbers(const QFont& font, double widthMm, const QString& text);

// The size (mm) that a text takes when painted with these flags (a text
// that wraps by itself: into lines of widthMm).
QSizeF textSizeMm(const QFont& font, const QString& text, int flags, double widthMm = 1e7);

// The texts of one element: one font, one width, one set of paint flags.
class TextFitter {
public:
    TextFitter(const QFont& font, int flags, double widthMm);

    // breakLines(font, widthMm, text) for a text that is one line and fits
    // the width for certain: letters the font has (Latin scripts), no line
    // break or control character, and narrower than the width by more than
    // any letter of the font reaches beyond its advance. nullopt for any
    // other text, which is broken the full way.
    std::optional<QString> oneLine(const QString& text);
    // What oneLine gives for a text it has already taken.
    static QString asOneLine(const QString& text);
    // textSizeMm(font, line, flags).height() of a line oneLine gave.
    double heightOf(const QString& line);

private:
    bool plainLetters(const QString& text);

    QFont font_;
    int flags_;
    QFontMetricsF metrics_;
    // The font itself, without the fonts Qt falls back on for a letter it
    // lacks: QFontMetricsF::inFont also answers yes for those.
    QRawFont ownGlyphs_;
    double limitPx_;                  // the widest a line may be, kept clear of the overhang
    double lineHeightMm_ = -1;        // of a line with letters
    double emptyHeightMm_ = -1;       // of an empty text
    // Per letter: how far (dots) it reaches beyond its advance, or one of these.
    static constexpr std::int16_t kUnknown = -1, kNotInFont = -2;
    std::vector<std::int16_t> letters_;
    // Per letter: its advance (dots) alone; -1 not known yet.
    std::vector<float> advances_;
    QHash<QString, bool> fits_;       // texts measured, a bounded number
};

} // namespace tsl::reports
