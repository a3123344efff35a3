/*
 * Decides, from a step's test type, which grid cells are greyed out, what a change of type
 * empties, what leaving a cell does to its text, and how a new resolution rewrites a step's
 * numbers. Every function works directly on one row of a StepArray or on a cell's text.
 * applyTestType reads the row's shown text before it writes the new type, because the test of
 * whether a value is numeric must use the old display. leaveCell only returns an outcome and a
 * text, and the caller acts on them.
 */
#include "designer/cell_rules.h"

#include "core/numbers.h"
#include "core/translation.h"
#include "datasheet/cell_limits.h"
#include "platform/number_mask.h"

#include <cmath>

namespace tsl::designer {

using namespace ds;

// A negative type code is read as 0, so an unreadable type cell gets the Blank Line rules.
int ruleType(const StepArray& a, int row) {
    const int t = a.testType(row);
    return t < 0 ? 0 : t;
}

bool cellDisabled(int type, int col) {
    // Only columns from InputValue to Uncertainty are ever greyed out. Any type outside the cases
    // below leaves them all open.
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
        // A Less Than step has no low limit, so only LowLimit is closed. Greater Than works the
        // same way with HighLimit.
        return col == Col::LowLimit;
    case GreaterThanPasses:
        return col == Col::HighLimit;
    case Ypasses:
    case Yfails:
    case Check:
        // Question-like types keep only the test value open.
        return col != Col::TestValue;
    default:
        return false;
    }
}

bool readsAsNumber(const QString& shown) { return core::isNumber(shown); }

void applyTestType(StepArray& a, int row, int newType) {
    // A row outside the array is ignored and nothing is written.
    if (row < 0 || row >= a.rows()) return;
    // Judged on what the grid showed before the type changed the way the
    // row's numbers are shown.
    const bool valueIsNumber = readsAsNumber(shownText(a, row, Col::TestValue));
    // All three texts are read before typeCell runs, because the new type changes how these cells
    // are shown.
    const bool lowIsNumber = readsAsNumber(shownText(a, row, Col::LowLimit));
    const bool highIsNumber = readsAsNumber(shownText(a, row, Col::HighLimit));

    // The type is written before anything is emptied. The clearing below depends only on the texts
    // captured above.
    typeCell(a, row, Col::TestType, newType);

    const QString empty(QLatin1String(""));
    auto clear = [&](int c) { a.set(row, c, empty); };
    switch (newType) {
    case BlankLine:
        // A Blank Line empties every column in the editable range.
        for (int c = Col::InputValue; c <= Col::Uncertainty; ++c) clear(c);
        break;
    case BetweenPasses:
        // Between Passes keeps each of its three numbers if it was numeric, and empties any text
        // that was not.
        if (!valueIsNumber) clear(Col::TestValue);
        if (!lowIsNumber) clear(Col::LowLimit);
        if (!highIsNumber) clear(Col::HighLimit);
        break;
    case LessThanPasses:
        // A Less Than step never uses a low limit, so that limit is emptied whatever it held.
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
        // Every column of the range except TestValue is emptied. TestValue keeps text, such as a
        // question, but loses a bare number.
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
    // The default outcome is Move, with the text unchanged.
    LeaveCell out;
    out.text = text;
    const bool numberColumn = col == Col::TestValue || col == Col::LowLimit || col == Col::HighLimit ||
                              col == Col::TUR || col == Col::Uncertainty;
    if (numberColumn) {
        // A lone "-" is compared before trimming, so " -" is not caught here.
        if (text == QLatin1String("-")) {
            out.text.clear();
            out.outcome = LeaveCell::Outcome::Stay;
            return out;
        }
        // The trimmed text is used only for the checks. out.text keeps the untrimmed text unless
        // it is completed. With "." as the symbol, ".5" becomes "0.5", "-.5" becomes "-0.5" and
        // "5." becomes "5.0".
        const QString s = core::trimBlanks(text);
        const bool number = core::isNumber(s, sym);
        if (number && s.startsWith(sym)) out.text = QLatin1Char('0') + s;
        if (number && s.startsWith(QLatin1Char('-') + sym))
            out.text = QStringLiteral("-0") + QString(s).remove(QLatin1Char('-'));
        if (number && s.endsWith(sym)) out.text = s + QLatin1Char('0');
    }
    // The Resolution limit check runs before the over-6 question, so a value that breaks the limit
    // is refused and never asked about.
    if (col == Col::Resolution && cellExcess(col, 0, text)) {
        out.outcome = LeaveCell::Outcome::Refused;
        return out;
    }
    // For example, a Resolution of "7" asks, and "6" moves on.
    if (col == Col::Resolution && core::leadingNumber(text) > 6) {
        out.outcome = LeaveCell::Outcome::AskDecimals;
        return out;
    }
    // Only the exact text "0" is caught, after completion. "0.0" moves on.
    if (col == Col::TUR && out.text == QLatin1String("0")) {
        out.text.clear();
        out.outcome = LeaveCell::Outcome::TurZero;
    }
    return out;
}

// The English text is translated first, and the typed text is then put in place of %1.
QString decimalsQuestion(const QString& text) {
    return core::Translate(QStringLiteral("Do you really want %1 decimal places?")).arg(text);
}

// ---------------------------------------------------------------------------

QString fixedText(double value, int places) { return platform::decimalText(value, places); }

void reformatForResolution(StepArray& a, int row, const QString& resolutionText) {
    // A row outside the array is ignored.
    if (row < 0 || row >= a.rows()) return;
    // The places come from the leading number of the resolution, bounded by
    // platform::boundedPlaces.
    const int places = platform::boundedPlaces(core::leadingNumber(resolutionText));
    auto rewrite = [&](int c) {
        const QVariant v = a.at(row, c);
        // A null cell stays null.
        if (v.isNull()) return;
        // Rewritten from the exact number: no digit of it passes through a
        // double on its way to the new places.
        const std::optional<platform::Decimal> n = storedNumber(v.toString());
        // Text that does not parse as a stored number is kept as it is.
        if (!n) return;
        a.set(row, c, n->text(places));
    };
    rewrite(Col::TestValue);
    // The limits are rewritten only as the type uses them. Between rewrites both limits, Greater
    // Than rewrites the low limit, and Less Than rewrites the high limit.
    const int type = a.testType(row);
    if (type == BetweenPasses || type == GreaterThanPasses) rewrite(Col::LowLimit);
    if (type == BetweenPasses || type == LessThanPasses) rewrite(Col::HighLimit);
}

} // namespace tsl::designer
