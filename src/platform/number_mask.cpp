#include "platform/number_mask.h"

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

} // namespace tsl::platform
