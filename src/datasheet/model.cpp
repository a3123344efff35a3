/*
 * Implements the datasheet value types. Header defaults come from the session, and step texts are
 * mapped to and from grid cells while the parsed numbers beside them stay current. Row operations
 * on StepArray fill new rows with empty text, never Null. The decimal symbol is converted between
 * stored and user forms. Every step change goes through Step::setCell, which is why the numbers
 * can never drift from the texts.
 */
#include "datasheet/model.h"

#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"

#include <algorithm>
#include <cmath>

namespace tsl::ds {

QString untitledName() { return core::Translate(QStringLiteral("Untitled")); }

QString shownName(const QString& name) {
    // Only the exact English "Untitled" is translated; any other name, including a translated one,
    // is returned unchanged.
    return name == QLatin1String("Untitled") ? untitledName() : name;
}

QString shownInterval(const QString& interval, const QString& type) {
    const QString n = interval.trimmed();
    const QString t = type.trimmed().toUpper();
    // The type is compared trimmed and uppercased, so ("12", " u") gives "12, without a due date".
    if (t == QLatin1String("U"))
        return core::Translate(QStringLiteral("xxx, without a due date")).replace(QLatin1String("xxx"), n);
    static const struct {
        const char* letter;
        const char* one;
        const char* many;
    } units[] = {{"D", "day", "days"}, {"W", "week", "weeks"}, {"M", "month", "months"}, {"Y", "year", "years"}};
    for (const auto& u : units)
        if (t == QLatin1String(u.letter))
            return QStringList{n, core::Translate(QString::fromLatin1(n == QLatin1String("1") ? u.one : u.many))}
                .join(QLatin1Char(' '))
                .trimmed();
    // An unknown type is appended untranslated: ("6","Q") gives "6 Q", and an empty type gives
    // just "6".
    return QStringList{n, type}.join(QLatin1Char(' ')).trimmed();
}

// The three tables are indexed by Col and type code, so their order must match those constants.
const std::array<const char*, StepColumnCount> StepColumnCaptions = {
    "Test Step", "Test Description", "Test Type", "Input Value", "Units", "Test Value",
    "Units", "Low Limit", "High Limit", "Resolution", "TUR", "Uncertainty", ""};

const std::array<const char*, StepColumnCount> StepStoredColumns = {
    "Test_Step", "Test_Desc", "Test_Type", "SourceNominal", "SourceUnits", "Nominal",
    "Units", "Low_Limit", "High_Limit", "Resolution", "TUR", "MeasUnc", ""};

const std::array<const char*, TestTypeCount> TestTypeListTexts = {
    "Blank Line", "Inside limits Pass", "Less than limit Passes", "Greater than limit Passes",
    "Y = Pass", "Y = Fail", "Check", "Report Label", "Bold Report Label", "Enter Text"};

// ---------------------------------------------------------------------------
// Header

DS_InfoType newHeader() {
    DS_InfoType d;
    d.Author = core::session().UserFullName;
    d.Approver = core::session().LoginUser;
    d.VersionDate = QDateTime::currentDateTime();
    // Only the approval date is cut to midnight; the version date keeps the current time.
    d.ApprovedDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    return d;
}

void Clear_DS_InfoType(DS_InfoType& header) { header = newHeader(); }

// ---------------------------------------------------------------------------
// Types and numbers

int testTypeCode(const QVariant& cell) {
    if (cell.isNull()) return -1;
    bool ok = false;
    const double v = cell.toString().trimmed().toDouble(&ok);
    // "nan", "inf" and numbers beyond a type code's range are no code (and
    // never converted to an integer).
    if (!ok || !std::isfinite(v) || v < -1e6 || v > 1e6) return -1;
    const int code = int(v);
    // Only whole values pass: "2.0" gives 2, "1.5" gives -1.
    return double(code) == v ? code : -1;
}

bool typeUsesColumn(int code, int col, bool transducer) {
    if (col >= 0 && col <= 2) return true;
    switch (code) {
    case BetweenPasses:
    case LessThanPasses:
    case GreaterThanPasses:
        // Input columns count only on transducer datasheets.
        if (col == Col::InputValue || col == Col::InputUnits) return transducer;
        // "Less than" has no low limit and "greater than" has no high limit; BetweenPasses uses
        // both.
        if (col == Col::LowLimit) return code != LessThanPasses;
        if (col == Col::HighLimit) return code != GreaterThanPasses;
        // What remains of columns 5 to 11 is the test value, units, resolution, TUR and
        // uncertainty.
        return col >= Col::TestValue && col <= Col::Uncertainty;
    case Ypasses:
    case Yfails:
    case Check:
        return col == Col::TestValue;
    default:
        return false;
    }
}

std::optional<platform::Decimal> storedNumber(const StoredText& text) {
    if (!text) return std::nullopt;
    return platform::Decimal::read(*text);
}

// ---------------------------------------------------------------------------
// Step

namespace {

StoredText textOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

QVariant cellOf(const StoredText& t) { return t ? QVariant(*t) : QVariant(); }

// The empty text, not Null; a step built here is told apart from a loaded Null cell.
StoredText emptyText() { return QString(QLatin1String("")); }

Step emptyStep() {
    Step s;
    for (int c = 0; c < StepColumnCount; ++c)
        if (c != Col::TestType) s.setCell(c, emptyText().value());
    return s;
}

} // namespace

QVariant Step::cell(int col) const {
    switch (col) {
    case Col::TestStep: return cellOf(label);
    case Col::TestDesc: return cellOf(description);
    case Col::TestType: return type == NoType ? QVariant(QString(QLatin1String(""))) : QVariant(int(type));
    case Col::InputValue: return cellOf(input);
    case Col::InputUnits: return cellOf(inputUnits);
    case Col::TestValue: return cellOf(value);
    case Col::Units: return cellOf(units);
    case Col::LowLimit: return cellOf(low);
    case Col::HighLimit: return cellOf(high);
    case Col::Resolution: return cellOf(resolution);
    case Col::TUR: return cellOf(tur);
    case Col::Uncertainty: return cellOf(uncertainty);
    case Col::Spare: return cellOf(spare);
    default: return {};
    }
}

void Step::setCell(int col, const QVariant& v) {
    switch (col) {
    case Col::TestStep: label = textOf(v); break;
    case Col::TestDesc: description = textOf(v); break;
    case Col::TestType:
        // Any whole number that testTypeCode reads is stored, even one outside 0 to 9; setting the
        // type always clears the load's unknown-type record.
        type = TestType(testTypeCode(v));
        unknownType.reset();
        break;
    case Col::InputValue: input = textOf(v); inputNumber = storedNumber(input); break;
    case Col::InputUnits: inputUnits = textOf(v); break;
    case Col::TestValue: value = textOf(v); nominal = storedNumber(value); break;
    case Col::Units: units = textOf(v); break;
    case Col::LowLimit: low = textOf(v); lowLimit = storedNumber(low); break;
    case Col::HighLimit: high = textOf(v); highLimit = storedNumber(high); break;
    case Col::Resolution: {
        resolution = textOf(v);
        const auto n = storedNumber(resolution);
        // Only a non-negative whole number up to 99 gives decimal places: "3" gives 3, while
        // "2.5", "-1" and "100" give none.
        decimals = n && !n->isNegative() && n->places() == 0 && *n <= platform::Decimal(99)
                       ? std::optional<int>(int(n->toDouble()))
                       : std::nullopt;
        break;
    }
    case Col::TUR: tur = textOf(v); break;
    case Col::Uncertainty: uncertainty = textOf(v); break;
    case Col::Spare: spare = textOf(v); break;
    default: break;
    }
}

void Step::updateNumbers() {
    for (int c : {Col::InputValue, Col::TestValue, Col::LowLimit, Col::HighLimit, Col::Resolution})
        setCell(c, cell(c));
}

bool Step::operator==(const Step& o) const {
    // The derived numbers and unknownType are left out, so two steps with the same texts compare
    // equal.
    return label == o.label && description == o.description && type == o.type && input == o.input &&
           inputUnits == o.inputUnits && value == o.value && units == o.units && low == o.low && high == o.high &&
           resolution == o.resolution && tur == o.tur && uncertainty == o.uncertainty && spare == o.spare;
}

// ---------------------------------------------------------------------------
// StepArray

void StepArray::redim(int rows, int) {
    // All rows are replaced, not kept; the column argument is ignored because the width is fixed
    // at 13.
    steps_.assign(size_t(std::max(rows, 0)), emptyStep());
}

void StepArray::resize(int rows, int) {
    steps_.resize(size_t(std::max(rows, 0)), emptyStep());
}

void StepArray::insertRow(int r) {
    // r == rows() is accepted and appends; other out-of-range indexes do nothing.
    if (r < 0 || r > rows()) return;
    steps_.insert(steps_.begin() + r, emptyStep());
}

void StepArray::removeRow(int r) {
    if (r < 0 || r >= rows()) return;
    steps_.erase(steps_.begin() + r);
}

void StepArray::swapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= rows() || b >= rows()) return;
    std::swap(steps_[size_t(a)], steps_[size_t(b)]);
}

void StepArray::makeNew() {
    redim(1);
    // After makeNew, columns 1 to 12 of row 0 join to "1", which is exactly what BlankDataSheet
    // recognises.
    steps_[0].setCell(Col::TestType, int(BetweenPasses));
}

QVariant StepArray::at(int r, int c) const {
    if (!inRange(r, c)) return {};
    return steps_[size_t(r)].cell(c);
}

QString StepArray::text(int r, int c) const {
    const QVariant v = at(r, c);
    return v.isNull() ? QString() : v.toString();
}

void StepArray::set(int r, int c, const QVariant& v) {
    Q_ASSERT_X(inRange(r, c), "StepArray::set", "cell outside the steps");
    // In release builds the assertion is gone, and this check keeps a bad index from writing.
    if (!inRange(r, c)) return;
    steps_[size_t(r)].setCell(c, v);
}

bool holdsValue(const QVariant& cell) { return !cell.isNull() && !cell.toString().isEmpty(); }

bool BlankDataSheet(const StepArray& a) {
    if (a.rows() < 1) return false;
    QString joined;
    for (int c = 1; c < StepColumnCount; ++c) joined += a.text(0, c);
    // Example: a type of 1 and empty texts give "1" and count as blank, while a description "x"
    // gives "x1" and does not.
    return joined.trimmed() == QLatin1String("1");
}

// ---------------------------------------------------------------------------
// Shown and typed

namespace {

const QString kDot = QStringLiteral(".");

QString symbol() { return core::globals().DecimalSymbol; }

// Whether the shown form of a cell differs from the stored one.
bool convertedWhenShown(const StepArray& a, int r, int c) {
    const QVariant v = a.at(r, c);
    if (isNumericType(a.testType(r))) {
        // The test value converts even when empty, since replacing in an empty text changes
        // nothing.
        if (c == Col::TestValue) return !v.isNull();
        if (c == Col::InputValue) return holdsValue(v);
    }
    // Limits, TUR and uncertainty are shown converted in every row, not only numeric ones.
    if (c == Col::LowLimit || c == Col::HighLimit || c == Col::TUR || c == Col::Uncertainty) return holdsValue(v);
    return false;
}

// Whether typing into a cell turns the local symbol back into ".".
bool convertedWhenTyped(int type, int c, const QVariant& v) {
    // Typed text is converted only in numeric rows, so a limit typed into a non-numeric row keeps
    // the local symbol.
    if (!isNumericType(type)) return false;
    if (c == Col::TestValue) return !v.isNull();
    if (c == Col::InputValue || c == Col::LowLimit || c == Col::HighLimit || c == Col::TUR ||
        c == Col::Uncertainty)
        return holdsValue(v);
    return false;
}

// The uncertainty opens with its number and goes on with words
// ("0,002 mV, k=2"): only the number is in the user's form or the stored one.
QVariant storedFormOf(int type, int c, const QVariant& typed) {
    const QString sym = symbol();
    // With "." as the user's symbol, stored and typed forms are the same.
    if (sym == kDot || !convertedWhenTyped(type, c, typed)) return typed;
    if (c == Col::Uncertainty) return core::storedLeadingNumberText(typed.toString(), sym);
    return core::storedNumberText(typed.toString(), sym);
}

} // namespace

QVariant shownCell(const StepArray& a, int r, int c) {
    const QVariant v = a.at(r, c);
    const QString sym = symbol();
    if (sym == kDot || !convertedWhenShown(a, r, c)) return v;
    if (c == Col::Uncertainty) return core::shownLeadingNumberText(v.toString(), sym);
    QString t = v.toString();
    // Every "." is replaced: "1.5" with "," as the symbol shows as "1,5".
    return t.replace(kDot, sym);
}

QString shownText(const StepArray& a, int r, int c) {
    const QVariant v = shownCell(a, r, c);
    return v.isNull() ? QString() : v.toString();
}

void typeCell(StepArray& a, int r, int c, const QVariant& typed) {
    if (!a.inRange(r, c)) return;
    if (c == Col::TestType) {
        const bool wasNumeric = isNumericType(a.testType(r));
        // The type is written first, so the conversion below uses the row's new type.
        a.set(r, c, typed);
        // Numbers typed before the row became numeric were kept as typed.
        if (!wasNumeric && isNumericType(a.testType(r)))
            for (int k : {Col::TestValue, Col::InputValue, Col::LowLimit, Col::HighLimit, Col::TUR, Col::Uncertainty})
                a.set(r, k, storedFormOf(a.testType(r), k, a.at(r, k)));
        return;
    }
    a.set(r, c, storedFormOf(a.testType(r), c, typed));
}

} // namespace tsl::ds
