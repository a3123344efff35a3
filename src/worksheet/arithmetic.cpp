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

// The mask with a units digit always shown: the last digit of the whole
// part is made a "0" when the whole part has none (0,5, never ,5).
QString withUnitsDigit(QString mask) {
    qsizetype point = mask.indexOf(QLatin1Char('.'));
    if (point < 0) point = mask.size();
    if (mask.left(point).contains(QLatin1Char('0'))) return mask;
    const qsizetype units = mask.left(point).lastIndexOf(QLatin1Char('#'));
    if (units >= 0) mask[units] = QLatin1Char('0');
    else mask.insert(point, QLatin1Char('0'));
    return mask;
}

} // namespace

QString averagingMask(const QString& actual, const QString& resolution) {
    return withUnitsDigit(entryMask(actual, resolution) + QLatin1Char('#'));
}

std::vector<platform::Decimal> readingValues(const QStringList& readings, const QString& decimalSymbol) {
    std::vector<platform::Decimal> values;
    if (decimalSymbol.size() > 1) return values;
    const QChar point = decimalSymbol.isEmpty() ? QLatin1Char('.') : decimalSymbol.at(0);
    for (const QString& s : readings)
        if (const auto v = platform::Decimal::read(s.trimmed(), point)) values.push_back(*v);
    return values;
}

QString averageText(const QStringList& readings, const QString& mask, QChar point, const QString& decimalSymbol) {
    const std::vector<platform::Decimal> values = readingValues(readings, decimalSymbol);
    if (values.size() < 2) return {};
    platform::Decimal sum;
    for (const platform::Decimal& v : values) sum = sum + v;
    // The mean rounded to the mask's decimals, half away from zero: 1.005
    // to two places is 1.01.
    const platform::Decimal mean =
        *platform::Decimal::quotient(sum, platform::Decimal(qint64(values.size())), platform::maskDecimals(mask));
    return platform::formatWithMask(mean, mask, point);
}

QString standardDeviationText(const QStringList& readings, const QString& decimalSymbol) {
    const std::vector<platform::Decimal> values = readingValues(readings, decimalSymbol);
    if (values.size() < 2) return {};
    // s^2 = (m * sum(v^2) - sum(v)^2) / (m * (m - 1)), exact up to the root.
    const platform::Decimal m(qint64(values.size()));
    platform::Decimal sum, squares;
    for (const platform::Decimal& v : values) {
        sum = sum + v;
        squares = squares + v * v;
    }
    const platform::Decimal spread = m * squares - sum * sum;
    const platform::Decimal pairs = m * (m - platform::Decimal(1));
    // The root of the quotient to five places: the quotient cut at twice
    // as many places and two more gives the same root there (the root
    // reads that many places of it, cut).
    constexpr int places = 5;
    const platform::Decimal variance =
        platform::Decimal::cutQuotient(spread, pairs, 2 * places + 2).value_or(platform::Decimal());
    const platform::Decimal s = platform::Decimal::squareRoot(variance, places).value_or(platform::Decimal());
    const QChar point = decimalSymbol.isEmpty() ? QLatin1Char('.') : decimalSymbol.at(0);
    return platform::formatWithMask(s, QStringLiteral("#0.0####"), point);
}

platform::Decimal storedValue(const QString& text) { return platform::Decimal::leading(text); }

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
    const QString mask = withUnitsDigit(entryMask(nominal, resolution));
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
    const std::optional<platform::Decimal> v = platform::Decimal::read(t);
    return v ? v->places() : 0;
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

platform::Decimal actualOffset(const platform::Decimal& actual, const QString& nominalStored) {
    return actual - storedValue(nominalStored);
}

ShiftedStep shiftedStep(int type, const platform::Decimal& actual, const QString& units, const QString& lowStored,
                        const QString& highStored, const platform::Decimal& offset, const QString& format,
                        QChar point) {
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
