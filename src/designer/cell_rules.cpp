#include "designer/cell_rules.h"

#include "core/numbers.h"
#include "core/translation.h"

#include <cmath>

namespace tsl::designer {

using namespace ds;

int ruleType(const StepArray& a, int row) {
    const int t = a.testType(row);
    return t < 0 ? 0 : t;
}

bool cellDisabled(int type, int col) {
    if (col < Col::InputValue || col > Col::Uncertainty) return false;
    switch (type) {
    case BlankLine:
    case Label:
    case BoldLabel:
    case EnterText:
        return true;
    case BetweenPasses:
        return false;
    case LessThanPasses:
        return col == Col::LowLimit;
    case GreaterThanPasses:
        return col == Col::HighLimit;
    case Ypasses:
    case Yfails:
    case Check:
        return col != Col::TestValue;
    default:
        return false;
    }
}

bool readsAsNumber(const QString& shown) { return core::isNumber(shown); }

void applyTestType(StepArray& a, int row, int newType) {
    if (row < 0 || row >= a.rows()) return;
    // Judged on what the grid showed before the type changed the way the
    // row's numbers are shown.
    const bool valueIsNumber = readsAsNumber(shownText(a, row, Col::TestValue));
    const bool lowIsNumber = readsAsNumber(shownText(a, row, Col::LowLimit));
    const bool highIsNumber = readsAsNumber(shownText(a, row, Col::HighLimit));

    typeCell(a, row, Col::TestType, newType);

    const QString empty(QLatin1String(""));
    auto clear = [&](int c) { a.set(row, c, empty); };
    switch (newType) {
    case BlankLine:
        for (int c = Col::InputValue; c <= Col::Uncertainty; ++c) clear(c);
        break;
    case BetweenPasses:
        if (!valueIsNumber) clear(Col::TestValue);
        if (!lowIsNumber) clear(Col::LowLimit);
        if (!highIsNumber) clear(Col::HighLimit);
        break;
    case LessThanPasses:
        clear(Col::LowLimit);
        if (!valueIsNumber) clear(Col::TestValue);
        break;
    case GreaterThanPasses:
        clear(Col::HighLimit);
        if (!valueIsNumber) clear(Col::TestValue);
        break;
    case Ypasses:
    case Yfails:
    case Check:
    case Label:
    case BoldLabel:
    case EnterText:
        for (int c : {Col::InputValue, Col::InputUnits, Col::Units, Col::LowLimit, Col::HighLimit,
                      Col::Resolution, Col::TUR, Col::Uncertainty})
            clear(c);
        if (valueIsNumber) clear(Col::TestValue);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------

LeaveCell leaveCell(int col, const QString& text, const QString& sym) {
    LeaveCell out;
    out.text = text;
    const bool numberColumn = col == Col::TestValue || col == Col::LowLimit || col == Col::HighLimit ||
                              col == Col::TUR || col == Col::Uncertainty;
    if (numberColumn) {
        if (text == QLatin1String("-")) {
            out.text.clear();
            out.outcome = LeaveCell::Outcome::Stay;
            return out;
        }
        const QString s = core::trimBlanks(text);
        const bool number = core::isNumber(s, sym);
        if (number && s.startsWith(sym)) out.text = QLatin1Char('0') + s;
        if (number && s.startsWith(QLatin1Char('-') + sym))
            out.text = QStringLiteral("-0") + QString(s).remove(QLatin1Char('-'));
        if (number && s.endsWith(sym)) out.text = s + QLatin1Char('0');
    }
    if (col == Col::Resolution && core::leadingNumber(text) > 6) {
        out.outcome = LeaveCell::Outcome::AskDecimals;
        return out;
    }
    if (col == Col::TUR && out.text == QLatin1String("0")) {
        out.text.clear();
        out.outcome = LeaveCell::Outcome::TurZero;
    }
    return out;
}

QString decimalsQuestion(const QString& text) {
    return QStringLiteral("Do you really want ") + text + QStringLiteral(" decimal places?");
}

// ---------------------------------------------------------------------------

QString fixedText(double value, int places) {
    if (places < 0) places = 0;
    if (!std::isfinite(value)) return QString::number(value);
    const bool negative = value < 0;
    // The value's fifteen significant decimal digits and the place of its point.
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    int point = e.mid(ePos + 1).toInt() + 1;
    if (point <= 0) {
        digits.prepend(QString(1 - point, QLatin1Char('0')));
        point = 1;
    }
    const int keep = point + places;
    if (digits.size() <= keep) digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    const bool up = digits.at(keep) >= QLatin1Char('5');
    QString kept = digits.left(keep);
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
    bool zero = true;
    for (QChar c : kept)
        if (c != QLatin1Char('0')) zero = false;
    if (negative && !zero) out.prepend(QLatin1Char('-'));
    return out;
}

void reformatForResolution(StepArray& a, int row, const QString& resolutionText) {
    if (row < 0 || row >= a.rows()) return;
    const int places = int(std::lround(core::leadingNumber(resolutionText)));
    auto rewrite = [&](int c) {
        const QVariant v = a.at(row, c);
        if (v.isNull()) return;
        const std::optional<double> n = storedNumber(v.toString());
        if (!n) return;
        a.set(row, c, fixedText(*n, places));
    };
    rewrite(Col::TestValue);
    const int type = a.testType(row);
    if (type == BetweenPasses || type == GreaterThanPasses) rewrite(Col::LowLimit);
    if (type == BetweenPasses || type == LessThanPasses) rewrite(Col::HighLimit);
}

} // namespace tsl::designer
