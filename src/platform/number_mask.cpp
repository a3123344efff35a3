#include "platform/number_mask.h"

#include <cmath>

namespace tsl::platform {

namespace {

struct MaskShape {
    int required = 0;     // "0" after the point
    int optional = 0;     // "#" after the point
    bool leadingZero = false;
};

MaskShape shapeOf(const QString& mask) {
    MaskShape s;
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? mask : mask.left(point);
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

QString formatWithMask(double value, const QString& mask, QChar decimalPoint) {
    const MaskShape s = shapeOf(mask);
    const int places = s.required + s.optional;
    QString t = QString::number(value, 'f', places);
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

int maskDecimals(const QString& mask) {
    const MaskShape s = shapeOf(mask);
    return s.required + s.optional;
}

double roundDecimalText(double value, int places) {
    if (!std::isfinite(value) || places < 0 || places > 300) return value;
    // d.dddddddddddddde+XX: the 15 significant digits and the exponent.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(at);
    digits.remove(QLatin1Char('.'));
    const int exponent = e.mid(at + 1).toInt();
    // The value is 0.<digits> x 10^(exponent + 1); the first `keep` digits
    // stand before the last decimal kept.
    const int keep = exponent + 1 + places;
    if (keep >= digits.size()) return value;   // no digit beyond the places
    if (keep < 0) return 0.0;
    QString kept = digits.left(keep);
    if (digits.at(keep) >= QLatin1Char('5')) {
        // Away from zero: add one to the last kept digit, carrying.
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
                continue;
            }
            kept[i] = QChar(kept.at(i).unicode() + 1);
            break;
        }
        if (i < 0) kept.prepend(QLatin1Char('1'));
    }
    if (kept.isEmpty()) return 0.0;
    // kept x 10^-places, written out as decimal text and read back.
    if (places > 0) {
        if (kept.size() <= places) kept.prepend(QString(places - kept.size() + 1, QLatin1Char('0')));
        kept.insert(kept.size() - places, QLatin1Char('.'));
    }
    const double rounded = kept.toDouble();
    return value < 0 ? -rounded : rounded;
}

QString formatDecimalWithMask(double value, const QString& mask, QChar decimalPoint) {
    return formatWithMask(roundDecimalText(value, maskDecimals(mask)), mask, decimalPoint);
}

} // namespace tsl::platform
