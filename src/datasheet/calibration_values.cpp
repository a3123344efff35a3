/*
 * Checks each step of a loaded datasheet and collects every value a calibration cannot use, then
 * turns that list into one translated notice. unusableForCalibration walks the rows in order: a
 * row whose test type is out of range gets only that entry, rows of non-numeric types are skipped,
 * and numeric rows have their judged numbers and Resolution checked. Each number gets at most one
 * entry, the first failing check winning: a value the load took otherwise than stored, then empty,
 * then unreadable as a Decimal, then too many exponent digits. unusableValuesNotice lists the
 * entries in the order given between a heading and a closing line, joined with CRLF.
 */
#include "datasheet/calibration_values.h"

#include "datasheet/cell_limits.h"
#include "datasheet/messages.h"
#include "datasheet/store.h"
#include "platform/decimal.h"

#include <algorithm>

namespace tsl::ds {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The value the load took otherwise than stored at (row, col), if any.
const StoredAs* storedAsAt(const Datasheet& d, int row, int col) {
    // Linear search; the first entry for the cell wins.
    for (const StoredAs& s : d.storedAs)
        if (s.row == row && s.col == col) return &s;
    return nullptr;
}

// A null text gives an invalid QVariant, so the entry keeps Null apart from an empty string.
QVariant cellValue(const StoredText& t) { return t ? QVariant(*t) : QVariant(); }

} // namespace

QList<UnusableValue> unusableForCalibration(const Datasheet& d) {
    QList<UnusableValue> out;
    const StepArray& a = d.steps;
    for (int r = 0; r < a.rows(); ++r) {
        const Step& s = a.step(r);
        auto add = [&](UnusableValue::Kind kind, int col, const QVariant& stored) {
            out << UnusableValue{kind, r, s.label, col, stored};
        };
        const int code = int(s.type);
        if (code < 0 || code >= TestTypeCount) {
            // The value reported is the unknown type text the load kept when non-empty, else null
            // for a negative code, else the out-of-range code itself, such as 12.
            add(UnusableValue::Kind::NoTestType, Col::TestType,
                s.unknownType && !s.unknownType->isEmpty() ? QVariant(*s.unknownType)
                : code < 0                                   ? QVariant()
                                                             : QVariant(code));
            // A row without a usable type gets no further checks, since its type decides which
            // numbers count.
            continue;
        }
        if (!isNumericType(code)) continue;

        // A number the step is judged by.
        auto number = [&](int col, const StoredText& text) {
            // A stored-as entry takes precedence over the cell's text and is reported with the
            // value as stored, such as "1,5".
            if (const StoredAs* as = storedAsAt(d, r, col)) {
                add(UnusableValue::Kind::DecimalComma, col, as->stored);
                return;
            }
            if (!text || text->isEmpty()) {
                add(UnusableValue::Kind::Missing, col, cellValue(text));
                return;
            }
            if (!platform::Decimal::read(*text)) {
                add(UnusableValue::Kind::NotANumber, col, *text);
                return;
            }
            const std::optional<CellExcess> e = cellExcess(col, code, *text);
            // Only exponent digits matter here; other excess kinds such as length or mantissa
            // digits do not refuse the datasheet.
            if (e && e->kind == CellExcess::Kind::ExponentDigits) add(UnusableValue::Kind::ExponentDigits, col, *text);
        };
        number(Col::TestValue, s.value);
        // The nominal is always judged; the low limit for between and greater-than steps, the high
        // limit only for between steps.
        if (code == BetweenPasses || code == GreaterThanPasses) number(Col::LowLimit, s.low);
        if (code == BetweenPasses) number(Col::HighLimit, s.high);
        // A less-than step without a high limit is judged by its low one.
        if (code == LessThanPasses) {
            // A less-than step with a high limit of "5" has only that checked; with no high limit
            // its low one is checked instead.
            if (s.high) number(Col::HighLimit, s.high);
            else number(Col::LowLimit, s.low);
        }

        // The decimal places of its readings: none, or a whole number.
        if (const StoredAs* as = storedAsAt(d, r, Col::Resolution)) {
            add(UnusableValue::Kind::NotPlaces, Col::Resolution, as->stored);
        } else if (s.resolution) {
            const QString places = s.resolution->trimmed();
            // A trimmed blank passes and " 3 " passes; "-1" fails because the sign is not a digit.
            if (!places.isEmpty() && !std::all_of(places.begin(), places.end(), isAsciiDigit))
                add(UnusableValue::Kind::NotPlaces, Col::Resolution, *s.resolution);
        }
    }
    return out;
}

QString unusableValuesNotice(const QString& datasheetName, const QList<UnusableValue>& values) {
    QStringList lines;
    lines << tr(QStringLiteral("The datasheet %1 holds values that a calibration cannot use:"))
                 .arg(QLatin1Char('"') + datasheetName + QLatin1Char('"'));
    for (const UnusableValue& v : values) {
        const QString value = QLatin1Char('"') + v.stored.toString() + QLatin1Char('"');
        QString why;
        switch (v.kind) {
        case UnusableValue::Kind::NoTestType:
            // A null stored value means the row had no test type at all.
            why = v.stored.isNull() ? tr(QStringLiteral("no test type"))
                                    : tr(QStringLiteral("%1 is no test type")).arg(value);
            break;
        case UnusableValue::Kind::Missing: why = tr(QStringLiteral("no value")); break;
        case UnusableValue::Kind::NotANumber: why = tr(QStringLiteral("%1 is not a number")).arg(value); break;
        case UnusableValue::Kind::DecimalComma:
            why = tr(QStringLiteral("%1 is written with a decimal comma; a stored number has a point")).arg(value);
            break;
        case UnusableValue::Kind::ExponentDigits:
            why = tr(QStringLiteral("%1 has an exponent of more than %2 digits")).arg(value).arg(NumberExponentDigits);
            break;
        case UnusableValue::Kind::NotPlaces:
            why = tr(QStringLiteral("%1 is not a whole number of decimal places")).arg(value);
            break;
        }
        // Each line starts with stepLineStart's row and label, then the column caption, looked up
        // by v.col, translated, then the reason.
        lines << stepLineStart(v.row, v.label) + tr(QString::fromLatin1(StepColumnCaptions[size_t(v.col)])) +
                     QStringLiteral(": ") + why;
    }
    lines << tr(QStringLiteral("It cannot be calibrated against until these values are corrected in the Datasheet "
                               "Designer."));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace tsl::ds
