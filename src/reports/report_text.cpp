#include "reports/report_text.h"

#include <QImage>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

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

QString breakLines(const QFont& font, double widthMm, const QString& text) {
    const QImage& dev = measureDevice();
    const double width = std::max(1.0, widthMm * measurePxPerMm());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, &dev);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' '))) part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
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
