/*
 * Decides how each cell of a step's grid row may be filled and measures where a text goes beyond
 * that. cellRule maps a column and test type to a rule; cellExcess applies it: the Resolution's
 * places first, then the character length, then mantissa and exponent digit counts for number
 * cells. stepCellExcess and cellExcesses run that over a range of rows, adding row, label and
 * column to each finding. readingPlacesExcess and readingPlacesNotice check instead whether a
 * step's decimal places make its readings longer than a reading holds. cellExcessLines and
 * readingPlacesText turn the findings into translated lines joined with CRLF.
 */
#include "datasheet/cell_limits.h"

#include "datasheet/messages.h"
#include "datasheet/store.h"

#include <algorithm>
#include <vector>

namespace tsl::ds {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Counts ASCII digits only, so signs, points and letters add nothing.
qsizetype digitCount(QStringView text) { return std::count_if(text.begin(), text.end(), isAsciiDigit); }

// The digits of a number's mantissa that count against what a number keeps
// exactly: all but the zeros that end its decimals, which change nothing of
// the number ("10.000000000000000", as a step of 15 places writes 10,
// holds 2; "0.000120" 5; "1200" 4).
qsizetype countedDigits(QStringView mantissa) {
    qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    // A comma is taken as the point only when the text holds no '.'.
    if (point < 0) point = mantissa.indexOf(QLatin1Char(','));
    qsizetype end = mantissa.size();
    // Without a point every trailing zero counts ("1200" keeps 4); with one, trailing zeros and
    // non-digits go but never the point itself, so "12.50" counts 3 and "10.000" counts 2.
    if (point >= 0)
        while (end > point + 1 && (mantissa.at(end - 1) == QLatin1Char('0') || !isAsciiDigit(mantissa.at(end - 1))))
            --end;
    return digitCount(mantissa.left(end));
}

CellExcess excess(CellExcess::Kind kind, const QString& found, int most) {
    CellExcess e;
    e.kind = kind;
    e.found = found;
    e.most = most;
    return e;
}

// The Resolution: a whole number of decimal places, up to MaxResolution.
std::optional<CellExcess> placesExcess(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), isAsciiDigit))
        return excess(CellExcess::Kind::NotPlaces, t, MaxResolution);
    // Compared as digits, so that no number is too large to compare.
    QString digits = t;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    const QString most = QString::number(MaxResolution);
    // A longer digit string is always larger; at equal length, string order matches numeric order.
    if (digits.size() > most.size() || (digits.size() == most.size() && digits > most))
        return excess(CellExcess::Kind::Places, t, MaxResolution);
    return std::nullopt;
}

} // namespace

CellRule cellRule(int col, int type) {
    // A negative type is looked up as type 0 for the numeric check.
    const bool numeric = isNumericType(type < 0 ? 0 : type);
    switch (col) {
    case Col::TestStep:
    case Col::TestDesc:
    case Col::Uncertainty: return CellRule::Any;
    case Col::TestType: return CellRule::None;
    case Col::InputValue: return CellRule::InputValue;
    case Col::InputUnits:
    case Col::Units: return numeric ? CellRule::Any : CellRule::None;
    case Col::TestValue:
    case Col::LowLimit:
    case Col::HighLimit:
    // The number rule holds only for numeric types; steps of other types take any text in these
    // columns.
    case Col::TUR: return numeric ? CellRule::Number : CellRule::Any;
    case Col::Resolution: return CellRule::Digits;
    default: return CellRule::None;
    }
}

int cellMaxLength(int col) {
    // The Resolution is stored as a whole number: nine digits always fit
    // (its places are held to MaxResolution by their own rule).
    if (col == Col::Resolution) return 9;
    return stepColumnSize(col);
}

int characterCount(const QString& text) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts as one character though it is two QChars; a lone surrogate
        // counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

std::optional<CellExcess> cellExcess(int col, int type, const QString& text) {
    const CellRule rule = cellRule(col, type);
    // The places first: "99" says more of a Resolution than its length.
    if (rule == CellRule::Digits)
        if (auto e = placesExcess(text)) return e;
    const int max = cellMaxLength(col);
    if (const int length = characterCount(text); max > 0 && length > max)
        return excess(CellExcess::Kind::Length, QString::number(length), max);
    if (rule == CellRule::Number || rule == CellRule::InputValue) {
        // Only number cells split off an exponent; an input value's whole text is its mantissa,
        // and its letters count as no digits.
        const qsizetype e = rule == CellRule::Number ? text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive) : -1;
        const QStringView mantissa = e < 0 ? QStringView(text) : QStringView(text).left(e);
        // For "1.2300e5" the mantissa "1.2300" counts 3 digits and the exponent "5" counts 1.
        if (const qsizetype n = countedDigits(mantissa); n > NumberCellDigits)
            return excess(CellExcess::Kind::Digits, QString::number(n), NumberCellDigits);
        if (e >= 0)
            if (const qsizetype n = digitCount(QStringView(text).mid(e + 1)); n > NumberExponentDigits)
                return excess(CellExcess::Kind::ExponentDigits, QString::number(n), NumberExponentDigits);
    }
    return std::nullopt;
}

QString resolutionRule() {
    return tr(QStringLiteral("%1 takes a whole number of decimal places from 0 to %2."))
        .arg(tr(QStringLiteral("Resolution")))
        .arg(MaxResolution);
}

std::optional<QString> wizardPlacesRefusal(const QString& box) {
    // The same rule text is given whether the places are too many or not a whole number.
    if (!placesExcess(box)) return std::nullopt;
    return resolutionRule();
}

std::optional<CellExcess> readingPlacesExcess(const Step& step) {
    const int type = int(step.type);
    if (!isNumericType(type) || !step.decimals) return std::nullopt;
    // Places beyond MaxResolution are judged as MaxResolution.
    const int places = std::min(*step.decimals, MaxResolution);
    // The numbers the readings lie among: the nominal and the limits the
    // step is judged by. A reading between two of them needs no more
    // characters than the longer of the two.
    std::vector<platform::Decimal> numbers;
    // The high limit is left out for greater-than steps, and the low limit for less-than steps
    // that have a high limit.
    for (const auto& n : {step.nominal, type == GreaterThanPasses ? std::nullopt : step.highLimit,
                          type == LessThanPasses && step.high ? std::nullopt : step.lowLimit})
        if (n) numbers.push_back(*n);
    int longest = 0, wholeAndSign = 0;
    for (const platform::Decimal& n : numbers) {
        const QString written = n.text(places);
        longest = std::max(longest, int(written.size()));
        // With places the sign and whole digits end at the '.'; with none the whole written text
        // is sign and whole part.
        wholeAndSign = std::max(wholeAndSign, int(places > 0 ? written.indexOf(QLatin1Char('.')) : written.size()));
    }
    if (longest <= ReadingCharacters) return std::nullopt;
    CellExcess e;
    e.kind = CellExcess::Kind::ReadingPlaces;
    e.found = QString::number(places);
    // The whole part, its sign and the separator leave the rest for places.
    e.most = std::max(0, ReadingCharacters - wholeAndSign - 1);
    e.col = Col::Resolution;
    return e;
}

std::optional<QString> readingPlacesNotice(const StepArray& steps, int from, int to) {
    QStringList lines;
    // A negative `to` means up to the last row; `to` is exclusive and `from` below 0 starts at row
    // 0.
    const int end = to < 0 ? steps.rows() : std::min(to, steps.rows());
    for (int r = std::max(from, 0); r < end; ++r)
        if (const std::optional<CellExcess> e = readingPlacesExcess(steps.step(r)))
            lines << stepLineStart(r, steps.step(r).label) + tr(QStringLiteral("Resolution")) + QStringLiteral(": ") +
                         readingPlacesText(*e);
    if (lines.isEmpty()) return std::nullopt;
    return tr(QStringLiteral("A reading holds %1 characters: these steps ask for more decimal places than their "
                             "readings can have. Their readings are typed with fewer places and judged padded with "
                             "zeros:"))
               .arg(ReadingCharacters) +
           QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

QString readingPlacesText(const CellExcess& e) {
    return tr(QStringLiteral("%1 decimal places, a reading of this step holds at most %2 in its %3 characters"))
        .arg(e.found)
        .arg(e.most)
        .arg(ReadingCharacters);
}

std::optional<CellExcess> stepCellExcess(const StepArray& steps, int r, int col) {
    // The row's test type picks the rule, so the same text can pass in one step and exceed in
    // another.
    std::optional<CellExcess> e = cellExcess(col, steps.testType(r), steps.text(r, col));
    if (!e) return e;
    e->row = r;
    e->label = steps.step(r).label;
    e->col = col;
    return e;
}

QList<CellExcess> cellExcesses(const StepArray& steps, int from, int to) {
    QList<CellExcess> out;
    const int end = to < 0 ? steps.rows() : std::min(to, steps.rows());
    for (int r = std::max(from, 0); r < end; ++r)
        for (int c = 0; c < StepColumnCount; ++c) {
            // The test type and spare columns carry no typed text to measure.
            if (c == Col::TestType || c == Col::Spare) continue;
            if (std::optional<CellExcess> e = stepCellExcess(steps, r, c)) out << *e;
        }
    return out;
}

QString cellExcessLines(const QList<CellExcess>& values) {
    QStringList lines;
    for (const CellExcess& v : values) {
        QString what;
        switch (v.kind) {
        case CellExcess::Kind::Length:
            what = tr(QStringLiteral("%1 characters, at most %2")).arg(v.found).arg(v.most);
            break;
        case CellExcess::Kind::Digits:
            what = tr(QStringLiteral("%1 digits, at most %2")).arg(v.found).arg(v.most);
            break;
        case CellExcess::Kind::ExponentDigits:
            what = tr(QStringLiteral("an exponent of %1 digits, at most %2")).arg(v.found).arg(v.most);
            break;
        case CellExcess::Kind::Places:
            what = tr(QStringLiteral("%1 decimal places, at most %2")).arg(v.found).arg(v.most);
            break;
        case CellExcess::Kind::NotPlaces:
            what = tr(QStringLiteral("%1 is not a whole number of decimal places")).arg(v.found);
            break;
        case CellExcess::Kind::ReadingPlaces: what = readingPlacesText(v); break;
        }
        // Same line layout as the calibration notice: row and label, translated column caption,
        // then what exceeds.
        lines << stepLineStart(v.row, v.label) + tr(QString::fromLatin1(StepColumnCaptions[size_t(v.col)])) +
                     QStringLiteral(": ") + what;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace tsl::ds
