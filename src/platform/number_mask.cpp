/*
 * Writes a number under a display mask, or as plain decimal text rounded from its 15 significant
 * digits, and finds the number that opens a free text. shapeOf reads a mask into a MaskShape, and
 * shapedNumber cuts text that already carries all the mask's places down to that shape. The double
 * formatWithMask makes that text with QString::number, or with decimalText once the whole digits
 * and places pass 15. decimalText rounds on the digit strings themselves, not in binary. The last
 * two functions find and repoint the number that opens a text such as an uncertainty.
 */
#include "platform/number_mask.h"

#include <cmath>

namespace tsl::platform {

namespace {

// A mask read once by shapeOf: the counts after the point decide the places written and the zeros
// kept; leadingZero decides the "0" before the point.
struct MaskShape {
    int required = 0;     // "0" after the point
    int optional = 0;     // "#" after the point
    bool leadingZero = false;
};

MaskShape shapeOf(const QString& mask) {
    MaskShape s;
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? mask : mask.left(point);
    // "0.00" gives leadingZero, "#.00" does not; a mask with no point is all whole part, so "0"
    // gives one.
    s.leadingZero = whole.contains(QLatin1Char('0'));
    if (point >= 0) {
        for (QChar c : mask.mid(point + 1)) {
            if (c == QLatin1Char('0')) ++s.required;
            else if (c == QLatin1Char('#')) ++s.optional;
        }
    }
    return s;
}

} // namespace

int boundedPlaces(double places) {
    if (!(places > 0)) return 0;   // NaN and negatives too
    // 2.5 rounds half away from zero to 3, and 20 is held to 15; values in between go through
    // lround.
    if (places >= MaxDecimalPlaces) return MaxDecimalPlaces;
    return int(std::lround(places));
}

namespace {

// A number written with all the mask's places ("." as its point) in the
// mask's shape: the trailing zeros past its required places go, the whole
// part keeps a leading zero only where the mask has one, and a number
// written as zero has no sign.
QString shapedNumber(QString t, const MaskShape& s, QChar decimalPoint) {
    const int places = s.required + s.optional;
    if (places > 0) {
        // Trailing zeros beyond the required ones go.
        int keep = int(t.size());
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        while (keep > point + 1 + s.required && t.at(keep - 1) == QLatin1Char('0')) --keep;
        t.truncate(keep);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    // "0.5" under "#.0#" becomes ".5", and a bare "0" under "#.#" becomes empty, so zero shows as
    // nothing.
    if (!s.leadingZero && t.startsWith(QLatin1String("0.")) ) t.remove(0, 1);
    if (!s.leadingZero && t == QLatin1String("0") && places > 0) t = QString();
    // "-0" and "-.0" are written without a sign.
    bool allZero = true;
    for (QChar c : t)
        if (c.isDigit() && c != QLatin1Char('0')) allZero = false;
    if (negative && !allZero) t.prepend(QLatin1Char('-'));
    t.replace(QLatin1Char('.'), decimalPoint);
    return t;
}

} // namespace

QString formatWithMask(double value, const QString& mask, QChar decimalPoint) {
    const MaskShape s = shapeOf(mask);
    const int places = s.required + s.optional;
    // A number holds 15 significant digits: where the places ask for more,
    // the digits past them are written as zeros, not as the binary value's
    // noise (250.2 to 15 places is 250.200000000000000, not
    // 250.199999999999989).
    const double magnitude = std::fabs(value);
    // 250.2 has 3 whole digits, so 15 places give 18 digits and take the decimalText path; values
    // below 1 count no whole digits.
    const int wholeDigits = magnitude >= 1 && std::isfinite(magnitude) ? int(std::floor(std::log10(magnitude))) + 1 : 0;
    QString t = wholeDigits + places > 15 ? decimalText(value, places) : QString::number(value, 'f', places);
    return shapedNumber(t, s, decimalPoint);
}

QString formatWithMask(const Decimal& value, const QString& mask, QChar decimalPoint) {
    const MaskShape s = shapeOf(mask);
    return shapedNumber(value.text(s.required + s.optional), s, decimalPoint);
}

int maskDecimals(const QString& mask) {
    const MaskShape s = shapeOf(mask);
    return s.required + s.optional;
}

QString decimalText(double value, int places) {
    if (places < 0) places = 0;
    if (!std::isfinite(value)) return QString::number(value);
    const bool negative = value < 0;
    // The value's fifteen significant decimal digits and the place of its point.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    int point = e.mid(ePos + 1).toInt() + 1;
    // 0.005 has exponent -3, so point is -2: three zeros go in front ("000500…") and point becomes
    // 1, which keeps the whole part "0".
    if (point <= 0) {
        digits.prepend(QString(1 - point, QLatin1Char('0')));
        point = 1;
    }
    const int keep = point + places;
    // Pads so that digits.at(keep), the first dropped digit that decides the rounding, always
    // exists when places reach past the 15 digits.
    if (digits.size() <= keep) digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    const bool up = digits.at(keep) >= QLatin1Char('5');
    QString kept = digits.left(keep);
    // The carry runs over the 9s: 9.995 to 2 places keeps "999", which turns to "000", gains a
    // leading "1" and a second whole digit, and becomes "10.00".
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                continue;
            }
            kept[i] = QChar(kept.at(i).unicode() + 1);
            break;
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    QString whole = kept.left(point);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    QString out = whole;
    if (places > 0) out += QLatin1Char('.') + kept.mid(point);
    // The sign is judged on the rounded digits, so -0.004 to 2 places is "0.00", not "-0.00".
    bool zero = true;
    for (QChar c : kept)
        if (c != QLatin1Char('0')) zero = false;
    if (negative && !zero) out.prepend(QLatin1Char('-'));
    return out;
}

double roundDecimalText(double value, int places) {
    // Beyond 300 places, or for NaN and infinity, the value is handed back unrounded.
    if (!std::isfinite(value) || places < 0 || places > 300) return value;
    return decimalText(value, places).toDouble();
}

QString formatDecimalWithMask(double value, const QString& mask, QChar decimalPoint) {
    return formatWithMask(roundDecimalText(value, maskDecimals(mask)), mask, decimalPoint);
}

TextSpan leadingNumberSpan(const QString& text, const QString& decimalSymbol) {
    auto isSign = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QChar(0x00B1);
    };
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // A decimal symbol of more than one character adds nothing: "." stands in, and it is a number
    // part already.
    const QChar other = decimalSymbol.size() == 1 ? decimalSymbol.at(0) : QLatin1Char('.');
    auto isNumberPart = [&](QChar c) {
        return isDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('.') || c == other;
    };
    qsizetype from = 0;
    while (from < text.size() && isSign(text.at(from))) ++from;
    qsizetype to = from;
    while (to < text.size() && isNumberPart(text.at(to))) ++to;
    while (to > from && !isDigit(text.at(to - 1))) --to;
    return to == from ? TextSpan{} : TextSpan{from, to - from};
}

QString pointedLeadingNumber(const QString& text) {
    const TextSpan n = leadingNumberSpan(text);
    if (n.length == 0) return text;
    const QStringView number = QStringView(text).mid(n.from, n.length);
    // "0,002 mV, k=2" becomes "0.002 mV, k=2"; "1,234,5" or "1.234,5" stays as written, since its
    // point is unclear.
    if (number.count(QLatin1Char(',')) != 1 || number.contains(QLatin1Char('.'))) return text;
    QString out = text;
    out[n.from + number.indexOf(QLatin1Char(','))] = QLatin1Char('.');
    return out;
}

} // namespace tsl::platform
