#include "reports/report_text.h"

#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tsl::reports {

namespace {

// Texts are measured on a device of 1200 dots per inch, with fonts that are
// not hinted, so that a text breaks its lines alike on the screen, on paper
// and in a PDF.
const QImage& measureDevice() {
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(47244);
        i.setDotsPerMeterY(47244);
        return i;
    }();
    return img;
}

// The letters a line of TextFitter may hold: Latin (Basic Latin to Latin
// Extended-B) without control characters and the soft hyphen.
constexpr char16_t kPlainEnd = 0x0250;

bool plainCode(char16_t u) { return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && u != 0xAD && u < kPlainEnd; }

} // namespace

double measurePxPerMm() { return measureDevice().logicalDpiX() / 25.4; }

int paintFlags(const TextStyle& style) {
    return int(style.align) | (style.wrap ? 0 : int(Qt::TextSingleLine)) | (style.grow ? int(Qt::TextDontClip) : 0);
}

namespace {

// A line of a paragraph: where it starts and how many characters it takes
// (its blanks at the end among them).
struct Span {
    qsizetype start;
    qsizetype length;
};

// The lines Qt makes of a text `width` dots wide, at `offset` in its paragraph.
void qtLines(const QString& text, qsizetype offset, const QFont& font, double width, QTextOption::WrapMode mode,
             std::vector<Span>& out) {
    QTextLayout layout(text, font, &measureDevice());
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        out.push_back(Span{offset + line.textStart(), line.textLength()});
    }
    layout.endLayout();
}

// A word (the letters between two places where a line may break) longer
// than this and wider than two lines is broken by wordLines. Qt breaks a word
// wider than its line anywhere, but looks for the word's end again for each
// line of it: a word of 80,000 letters in a column 1 mm wide took minutes.
constexpr qsizetype kLongWord = 200;

// The lines of the long word [from, end) of the paragraph, as Qt breaks it:
// a word wider than a line starts a line (or goes on a line that holds
// nothing yet), and each line takes as many of its
// letters as fit (at least one) while the rest of the word is wider than a
// line. Qt is given the word a piece at a time, and only the lines that end
// well before the piece does are taken, so that each is measured as in the
// whole paragraph. Returns where the word's last line starts: the lines from
// there on, with what follows the word, are the paragraph's.
qsizetype wordLines(const QString& paragraph, qsizetype from, qsizetype end, const QFont& font, double width,
                    std::vector<Span>& out) {
    constexpr qsizetype kMargin = 8;   // letters at a piece's end, measured without those after them
    qsizetype piece = 512;
    std::vector<Span> lines;
    while (end - from > kLongWord) {
        const qsizetype to = std::min(end, from + piece);
        lines.clear();
        qtLines(paragraph.mid(from, to - from), from, font, width, QTextOption::WrapAnywhere, lines);
        qsizetype next = from;
        for (const Span& l : lines) {
            if (l.start + l.length > to - kMargin) break;
            out.push_back(l);
            next = l.start + l.length;
        }
        if (next == from) {
            // Not one line in the piece: a longer one, unless it held the
            // word's end.
            if (to == end) break;
            piece *= 2;
            continue;
        }
        from = next;
    }
    return from;
}

// Whether each letter of a word is shaped alike wherever a piece of it
// starts or ends: letters of the Latin, Greek and Cyrillic scripts, digits,
// signs and accents. (A script whose letters join, Arabic, or reorder, the
// scripts of India, shapes a letter by its neighbours: a word in one is left
// to Qt whole.)
bool shapedAlone(QStringView word) {
    for (const QChar c : word) {
        switch (c.script()) {
        case QChar::Script_Common:
        case QChar::Script_Inherited:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic: continue;
        default: return false;
        }
    }
    return true;
}

// Whether a line holds no letter nor sign: only blanks and characters that
// show nothing (a soft hyphen, a joiner), or nothing at all.
bool holdsNothing(const QString& paragraph, const Span& line) {
    for (qsizetype i = line.start; i < line.start + line.length; ++i) {
        const QChar c = paragraph.at(i);
        if (!c.isSpace() && c.category() != QChar::Other_Format && c != QChar::LineSeparator) return false;
    }
    return true;
}

// The lines of a paragraph, as Qt breaks it at word boundaries, or anywhere
// inside a word longer than a line.
std::vector<Span> paragraphLines(const QString& paragraph, const QFont& font, double width) {
    std::vector<Span> out;
    qsizetype from = 0;   // where the part not yet broken starts: the start of a line
    if (paragraph.size() > kLongWord) {
        const QFontMetricsF metrics(font, &measureDevice());
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
        qsizetype word = 0;
        for (qsizetype at = breaks.toNextBoundary(); at >= 0; word = at, at = breaks.toNextBoundary()) {
            if (at - word <= kLongWord) continue;
            qsizetype letters = at;
            while (letters > word && paragraph.at(letters - 1).isSpace()) --letters;
            const QStringView letterRun = QStringView(paragraph).mid(word, letters - word);
            // (After a soft hyphen or a zero-width space, Qt sets the word
            // on that line or the next by rules of its own: left to it.)
            if (letters - word <= kLongWord || !shapedAlone(letterRun) ||
                (word > 0 && paragraph.at(word - 1).category() == QChar::Other_Format) ||
                metrics.horizontalAdvance(letterRun.toString()) <= 2 * width)
                continue;
            // The word starts a line, unless the line before it holds
            // nothing Qt counts (blanks, nothing after a line separator):
            // then it goes on that line.
            qsizetype lineStart = word;
            if (word > from) {
                qtLines(paragraph.mid(from, word - from), from, font, width,
                        QTextOption::WrapAtWordBoundaryOrAnywhere, out);
                if (!out.empty() && out.back().start >= from && holdsNothing(paragraph, out.back())) {
                    lineStart = out.back().start;
                    out.pop_back();
                }
            }
            from = wordLines(paragraph, lineStart, letters, font, width, out);
        }
    }
    if (from == 0) qtLines(paragraph, 0, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere, out);
    else if (from < paragraph.size())
        qtLines(paragraph.mid(from), from, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere, out);
    return out;
}

} // namespace

QString breakLines(const QFont& font, double widthMm, const QString& text) {
    const double width = std::max(1.0, widthMm * measurePxPerMm());
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        for (const Span& l : paragraphLines(paragraph, font, width)) {
            QString part = paragraph.mid(l.start, l.length);
            while (part.endsWith(QLatin1Char(' '))) part.chop(1);
            lines << part;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A word that reads as a number, between brackets or before a comma or a
// colon as a text may put it: "7801600,0", "(-12.5)", "1.5E-05;".
bool isNumberWord(const QString& word) {
    static const QRegularExpression number(QStringLiteral(
        "^[(\\[]*[-+\\x{2212}]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][-+]?\\d+)?%?[)\\],;:]*$"));
    return number.match(word).hasMatch();
}

} // namespace

std::optional<NumberFit> fitNumbers(const QFont& font, double widthMm, const QString& text) {
    bool digits = false;
    for (const QChar c : text) digits = digits || c.isDigit();
    if (!digits) return std::nullopt;
    // The line Qt breaks at, less a dot for rounding.
    const double line = std::max(1.0, widthMm * measurePxPerMm()) - 1.0;
    // The number words of the text, each where it stands.
    struct Word {
        qsizetype start, length;
    };
    std::vector<Word> numbers;
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && text.at(i).isSpace()) ++i;
        const qsizetype start = i;
        while (i < text.size() && !text.at(i).isSpace()) ++i;
        if (i > start && isNumberWord(text.mid(start, i - start))) numbers.push_back({start, i - start});
    }
    auto widest = [&](const QFont& f) {
        const QFontMetricsF m(f, &measureDevice());
        double w = 0;
        for (const Word& n : numbers) w = std::max(w, m.horizontalAdvance(text.mid(n.start, n.length)));
        return w;
    };
    const double wide = widest(font);
    if (wide <= line) return std::nullopt;
    // The largest size, in tenths of a point, at which the widest fits.
    const double size = font.pointSizeF();
    const double least = std::max(std::min(size, 5.0), 0.6 * size);
    for (double s = std::floor(size * line / wide * 10) / 10; s >= least - 1e-9; s -= 0.1) {
        QFont smaller = font;
        smaller.setPointSizeF(s);
        if (widest(smaller) <= line) return NumberFit{smaller, text};
    }
    // No size that still reads: the numbers too wide give way to the mark.
    const QFontMetricsF m(font, &measureDevice());
    const int marks = std::max(1, int(line / std::max(1.0, m.horizontalAdvance(QLatin1Char('#')))));
    QString out = text;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
        if (m.horizontalAdvance(text.mid(n->start, n->length)) > line)
            out.replace(n->start, n->length, QString(marks, QLatin1Char('#')));
    return NumberFit{font, out};
}

QSizeF textSizeMm(const QFont& font, const QString& text, int flags, double widthMm) {
    const QImage& dev = measureDevice();
    const double px = measurePxPerMm();
    const QFontMetricsF fm(font, &dev);
    if (text.isEmpty()) return QSizeF(0, fm.height() / px);
    if (flags & Qt::TextSingleLine) {
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSizeF(fm.horizontalAdvance(line), fm.height()) / px;
    }
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, widthMm * px), 1e7),
                                     flags & ~int(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask), text);
    return r.size() / px;
}

// ---------------------------------------------------------------------------

TextFitter::TextFitter(const QFont& font, int flags, double widthMm)
    : font_(font), flags_(flags), metrics_(font, &measureDevice()), ownGlyphs_(QRawFont::fromFont(font)),
      // The width breakLines gives its lines, less a dot for rounding.
      limitPx_(std::max(1.0, widthMm * measurePxPerMm()) - 1.0), letters_(kPlainEnd, kUnknown),
      advances_(kPlainEnd, -1.0f) {}

bool TextFitter::plainLetters(const QString& text) {
    for (const QChar c : text)
        if (!plainCode(c.unicode())) return false;
    return true;
}

QString TextFitter::asOneLine(const QString& text) {
    // As breakLines makes it: a blank line is empty, a line keeps no blanks
    // at its end.
    if (text.trimmed().isEmpty()) return QString();
    QString line = text;
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    return line;
}

std::optional<QString> TextFitter::oneLine(const QString& text) {
    if (!plainLetters(text)) return std::nullopt;
    QString line = asOneLine(text);
    if (line.isEmpty()) return line;   // blank: an empty line, whatever the width
    const auto known = fits_.constFind(text);
    bool fits;
    if (known != fits_.constEnd()) {
        fits = *known;
    } else {
        // Every letter in the font itself (a letter of a fallback font may
        // make the line taller; a machine's other fonts decide which), and the widest letter's overhang beyond its advance
        // (a line is broken where its last letter would reach past the width).
        double overhang = 0, letters = 0;
        fits = true;
        for (const QChar c : text) {
            std::int16_t& known = letters_[c.unicode()];
            if (known == kUnknown) {
                const double reach = std::ceil(std::max(0.0, -metrics_.rightBearing(c)));
                known = ownGlyphs_.supportsCharacter(c) && reach < 1000 ? std::int16_t(reach) : kNotInFont;
            }
            if (known == kNotInFont) {
                fits = false;
                break;
            }
            overhang = std::max(overhang, double(known));
            float& advance = advances_[c.unicode()];
            if (advance < 0) advance = float(metrics_.horizontalAdvance(c));
            letters += advance;
        }
        // A line far narrower than the width needs no shaping to tell: the
        // letters' own advances, with a tenth more than any pair of Latin
        // letters moves apart, already fit. Else the line is measured as Qt
        // sets it.
        if (fits && letters * 1.1 + overhang + 2.0 > limitPx_)
            fits = metrics_.horizontalAdvance(text) + overhang <= limitPx_;
        if (fits_.size() >= 4096) fits_.clear();
        fits_.insert(text, fits);
    }
    if (!fits) return std::nullopt;
    return line;
}

double TextFitter::heightOf(const QString& line) {
    if (line.isEmpty()) {
        if (emptyHeightMm_ < 0) emptyHeightMm_ = textSizeMm(font_, QString(), flags_).height();
        return emptyHeightMm_;
    }
    // A line of letters of the font is as tall as the font's line, whatever
    // its letters.
    if (lineHeightMm_ < 0) lineHeightMm_ = textSizeMm(font_, QStringLiteral("Xg"), flags_).height();
    return lineHeightMm_;
}

} // namespace tsl::reports
