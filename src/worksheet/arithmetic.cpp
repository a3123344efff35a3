#include "worksheet/arithmetic.h"

#include "core/numbers.h"
#include "platform/number_mask.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tsl::ws {

namespace {

// The entry mask of a value text (stored notation) at a step's decimal
// places: its whole part as the value's, and at least as many decimals as
// the places allow, so that a whole nominal such as "10" still takes the
// decimals the step asks for.
QString entryMask(const QString& value, const QString& resolution) {
    QString mask = core::GetFormatString(value, resolution);
    mask.remove(QLatin1Char('-'));
    // A stored step of an older program may ask for any number of places.
    const int wanted =
        platform::boundedPlaces(core::readNumber(resolution.trimmed(), QStringLiteral(".")).value_or(0.0));
    if (wanted > platform::maskDecimals(mask)) {
        const qsizetype point = mask.indexOf(QLatin1Char('.'));
        QString whole = point < 0 ? mask : mask.left(point);
        if (whole.isEmpty()) whole = QStringLiteral("#");
        mask = whole + QLatin1Char('.') + QString(wanted, QLatin1Char('0'));
    }
    return mask;
}

} // namespace

QString averagingMask(const QString& actual, const QString& resolution) {
    QString mask = entryMask(actual, resolution) + QLatin1Char('#');
    // A units digit is always shown: the last digit of the whole part is
    // made a "0" when the whole part has none.
    qsizetype point = mask.indexOf(QLatin1Char('.'));
    if (point < 0) point = mask.size();
    if (mask.left(point).contains(QLatin1Char('0'))) return mask;
    const qsizetype units = mask.left(point).lastIndexOf(QLatin1Char('#'));
    if (units >= 0) mask[units] = QLatin1Char('0');
    else mask.insert(point, QLatin1Char('0'));
    return mask;
}

std::vector<double> readingValues(const QStringList& readings, const QString& decimalSymbol) {
    std::vector<double> values;
    for (const QString& s : readings)
        if (const auto v = core::readNumber(s.trimmed(), decimalSymbol)) values.push_back(*v);
    return values;
}

QString averageText(const QStringList& readings, const QString& mask, QChar point, const QString& decimalSymbol) {
    const std::vector<double> values = readingValues(readings, decimalSymbol);
    if (values.size() < 2) return {};
    double sum = 0;
    for (double v : values) sum += v;
    // The mean as its decimal text, then masked: 1.005 to two places is 1.01.
    return platform::formatDecimalWithMask(sum / double(values.size()), mask, point);
}

QString standardDeviationText(const QStringList& readings, const QString& decimalSymbol) {
    const std::vector<double> values = readingValues(readings, decimalSymbol);
    if (values.size() < 2) return {};
    const double m = double(values.size());
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / m;
    double sq = 0;
    for (double v : values) sq += (v - mean) * (v - mean);
    const double s = std::sqrt(sq / (m - 1));
    QString text = platform::formatWithMask(s, QStringLiteral("#0.0####"));
    return text.replace(QLatin1Char('.'), decimalSymbol);
}

double storedValue(const QString& text) {
    return core::readNumber(text.trimmed(), QStringLiteral(".")).value_or(core::leadingNumber(text));
}

QString stepFormat(const QString& resolution, const QString& lowLimit) {
    const double places = core::readNumber(resolution.trimmed(), QStringLiteral(".")).value_or(0.0);
    // However many places a stored step asks for, no more are written than
    // a number holds.
    if (places > 0) return QStringLiteral("0.") + QString(platform::boundedPlaces(places), QLatin1Char('0'));
    return core::GetFormatString(lowLimit, resolution);
}

EntryMasks actualEntryMasks(const QString& nominal, const QString& resolution) {
    if (resolution.isEmpty())
        return {QStringLiteral("######0.0#######"), QStringLiteral("######0.0######")};
    const QString mask = entryMask(nominal, resolution);
    return {mask, mask};
}

int actualPlaces(const QString& nominal, const QString& resolution) {
    return platform::maskDecimals(actualEntryMasks(nominal, resolution).edit);
}

namespace {

// The decimals a number text needs to be written exactly (its trailing
// zeros left out); 0 for a text that is no number.
int neededDecimals(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> v = core::readNumber(t, QStringLiteral("."));
    if (!v || !std::isfinite(*v)) return 0;
    const QString exact = core::doubleText(*v, QStringLiteral("."));
    const qsizetype point = exact.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(exact.size() - point - 1);
}

} // namespace

QString judgedFormat(const QString& format, const QStringList& numbers) {
    int needed = 0;
    for (const QString& n : numbers) needed = std::max(needed, neededDecimals(n));
    needed = std::min(needed, MostJudgedDecimals);
    const int has = platform::maskDecimals(format);
    if (needed <= has) return format;
    // Only a plain mask of digit places is widened.
    for (const QChar c : format)
        if (c != QLatin1Char('#') && c != QLatin1Char('0') && c != QLatin1Char('.')) return format;
    QString wider = format;
    if (!wider.contains(QLatin1Char('.'))) wider += QLatin1Char('.');
    return wider + QString(needed - has, QLatin1Char('#'));
}

float actualOffset(double actual, const QString& nominalStored) {
    return float(actual - storedValue(nominalStored));
}

ShiftedStep shiftedStep(int type, double actual, const QString& units, const QString& lowStored,
                        const QString& highStored, double offset, const QString& format, QChar point) {
    ShiftedStep out;
    // Only the number takes the decimal symbol: the units stay as written.
    out.testValue = QStringLiteral("@") + platform::formatWithMask(actual, format, point) + QLatin1Char(' ') + units;
    auto shifted = [&](const QString& limit) {
        return platform::formatWithMask(storedValue(limit) + offset, format, point);
    };
    switch (type) {
    case 1: out.limits = shifted(lowStored) + QString(8, QLatin1Char(' ')) + shifted(highStored); break;
    case 2: out.limits = shifted(highStored); break;
    case 3: out.limits = shifted(lowStored); break;
    default: break;
    }
    return out;
}

} // namespace tsl::ws
