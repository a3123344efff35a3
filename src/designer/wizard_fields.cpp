/*
 * Decides which typed characters each Test Wizard and Transducer Wizard box admits, rewrites a
 * box's text when it is left (padding bare separators, turning far-off exponent numbers into short
 * E form and others into plain numbers), and checks the Transducer Wizard's boxes before
 * generation. Every function takes the decimal separator `sep` from its caller and reads numbers
 * through core::readNumber, so the same rules hold for "." and "," locales.
 */
#include "designer/wizard_fields.h"

#include "datasheet/cell_limits.h"

#include "core/numbers.h"
#include "core/translation.h"

#include <cmath>

namespace tsl::designer {

namespace {

// The Backspace key arrives as character 8 and is admitted in every box that filters characters,
// so text can always be deleted.
constexpr QChar kBackspace(8);

bool isDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

// An empty separator matches no character, so with it every separator test is false.
bool isSep(QChar ch, const QString& sep) { return !sep.isEmpty() && ch == sep.at(0); }

bool hasExponent(const QString& t) { return t.contains(QLatin1Char('e'), Qt::CaseInsensitive); }

// The normalisation shared by the number boxes: a separator at the start or
// after a leading "-" gets a 0 before it, one at the end a 0 after it.
QString padSeparator(QString t, const QString& sep) {
    if (t.startsWith(sep)) t.prepend(QLatin1Char('0'));
    if (t.startsWith(QLatin1Char('-') + sep)) t = QLatin1String("-0") + sep + t.mid(1 + sep.size());
    if (t.endsWith(sep)) t.append(QLatin1Char('0'));
    return t;
}

} // namespace

// A second separator is refused only when nothing is selected, since a selection could hold the
// existing one and be replaced. Spec0 and Spec1 take one minus anywhere plus "e". Spec2, Spec3 and
// StepSize take only digits and a separator.
bool specCharAdmitted(SpecField box, QChar ch, const QString& text, int selectionLength, const QString& sep) {
    const bool secondSep = isSep(ch, sep) && text.contains(sep) && selectionLength == 0;
    const bool minus = ch == QLatin1Char('-');
    const bool e = ch == QLatin1Char('e') || ch == QLatin1Char('E');
    switch (box) {
    case SpecField::Spec0:
    case SpecField::Spec1:
        if (secondSep) return false;
        if (minus) return !text.contains(QLatin1Char('-'));
        return isDigit(ch) || e || isSep(ch, sep) || ch == kBackspace;
    case SpecField::Spec2:
    case SpecField::Spec3:
    case SpecField::StepSize:
        if (secondSep) return false;
        return isDigit(ch) || isSep(ch, sep) || ch == kBackspace;
    case SpecField::Spec4:
        if (secondSep) return false;
        // In Spec4 a minus is admitted only straight after an "e": "5e" then "-" gives "5e-",
        // while "-5" is refused.
        if (minus)
            return !text.contains(QLatin1Char('-')) &&
                   (text.endsWith(QLatin1Char('e')) || text.endsWith(QLatin1Char('E')));
        return isDigit(ch) || e || isSep(ch, sep) || ch == kBackspace;
    case SpecField::Places:
        // Places takes digits 1 to 9 only, so 0 can never be typed.
        return (ch >= QLatin1Char('1') && ch <= QLatin1Char('9')) || ch == kBackspace;
    }
    return false;
}

// Unreadable text comes back unchanged. Zero and magnitudes from 1e-4 up to below 1e15 come back
// as plain numbers through core::doubleText. Anything else comes back in short E form.
QString exponentToPlain(const QString& text, const QString& sep) {
    const std::optional<double> v = core::readNumber(core::trimBlanks(text), sep);
    if (!v) return text;
    const double a = std::fabs(*v);
    if (a != 0 && (a < 1e-4 || a >= 1e15)) {
        // Traced for 0.00001: "1.00000000000000E-05" splits into mantissa "1.00000000000000",
        // trimmed to "1", and exponent "-05", giving sign '-' and digits "05". The result is
        // "1E-05".
        QString t = QString::number(*v, 'E', 14);
        // "1.00000000000000E-05" -> "1E-05"
        const int ePos = t.indexOf(QLatin1Char('E'));
        QString mant = t.left(ePos);
        QString exp = t.mid(ePos + 1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0'))) mant.chop(1);
            if (mant.endsWith(QLatin1Char('.'))) mant.chop(1);
        }
        const QChar sign = exp.at(0);
        exp = exp.mid(1);
        while (exp.size() > 2 && exp.startsWith(QLatin1Char('0'))) exp.remove(0, 1);
        mant.replace(QLatin1Char('.'), sep);
        return mant + QLatin1Char('E') + sign + exp;
    }
    return core::doubleText(*v, sep);
}

// Blank text is returned as it is. A lone "0" empties every box except index 0, and index 4 also
// clears `floorText`. For index 4 the normalised text becomes `floorText` and is returned
// upper-cased.
QString specValidate(int index, const QString& text, QString& floorText, const QString& sep) {
    if (core::trimBlanks(text).isEmpty()) return text;
    if (core::trimBlanks(text) == QLatin1String("0") && index != 0) {
        if (index == 4) floorText.clear();
        return QString();
    }
    QString t = padSeparator(text, sep);
    if (hasExponent(t)) t = exponentToPlain(t, sep);
    if (index == 4) floorText = t;
    // This runs for any index, so a stored floor still in exponent form is rewritten whichever box
    // is being validated.
    if (hasExponent(floorText)) floorText = exponentToPlain(floorText, sep).toUpper();
    if (index == 4) return floorText.toUpper();
    return t.toUpper();
}

// Only a leading separator is padded; "5." stays as typed.
QString stepSizeValidate(const QString& text, const QString& sep) {
    QString t = text;
    if (t.startsWith(sep)) t.prepend(QLatin1Char('0'));
    return t;
}

// Here a second separator is refused whatever is selected. Indexes 0, 2, 5 and 7 take one minus.
// Indexes 6, 8 and 9 take none. Index 4 takes digits only. Indexes not listed admit every
// character.
TransKey transCharVerdict(int index, QChar ch, const QString& text, const QString& sep) {
    const bool secondSep = isSep(ch, sep) && text.contains(sep);
    const bool minus = ch == QLatin1Char('-');
    const bool basic = isDigit(ch) || ch == kBackspace;
    switch (index) {
    case 0: case 5: case 2: case 7:
        if (secondSep) return TransKey::Refuse;
        if (minus) return text.contains(QLatin1Char('-')) ? TransKey::Refuse : TransKey::Admit;
        return basic || isSep(ch, sep) ? TransKey::Admit : TransKey::Refuse;
    case 6: case 8: case 9:
        if (secondSep || minus) return TransKey::Refuse;
        return basic || isSep(ch, sep) ? TransKey::Admit : TransKey::Refuse;
    case 4:
        return basic ? TransKey::Admit : TransKey::Refuse;
    case 10:
        if (ch == QLatin1Char('e') || ch == QLatin1Char('E'))
            return hasExponent(text) ? TransKey::Refuse : TransKey::AppendExponent;
        if (secondSep || minus) return TransKey::Refuse;
        return basic || isSep(ch, sep) ? TransKey::Admit : TransKey::Refuse;
    default:
        return TransKey::Admit;
    }
}

QString transValidate(int index, const QString& text, const QString& sep) {
    if (core::trimBlanks(text).isEmpty()) return text;
    // A Floor Value in exponent form is turned into its number instead: a
    // separator appended to "5E-2" would make it unreadable.
    if (index == 10 && hasExponent(text)) return exponentToPlain(text, sep);
    // The Resolution is a count of places: a whole number, never "1,0".
    if (index == 4) return text;
    QString t = padSeparator(text, sep);
    // With sep ".", "5" becomes "5.0" and "-.5" becomes "-0.5".
    if (!t.contains(sep)) t += sep + QLatin1Char('0');
    return t;
}

// Boxes are checked in a fixed order, and the first failure gives the message and the box to
// focus. A step size that is unreadable or zero fails through value_or(0).
std::optional<TransRefusal> checkTransducerFields(const ds::TransducerPanel& p, const QString& startInput,
                                                  const QString& startOutput, const QString& endInput,
                                                  const QString& sep) {
    using core::trimBlanks;
    const auto& tb = p.tb_Trans;
    const QString enter = core::Translate(QStringLiteral("Enter")) + QLatin1Char(' ');
    if (trimBlanks(tb[0]).isEmpty()) return TransRefusal{enter + startInput, TransBox::InputStart};
    if (trimBlanks(p.rtb_Trans_I_units).isEmpty())
        return TransRefusal{QStringLiteral("Enter Input Units"), TransBox::InputUnits};
    if (trimBlanks(tb[2]).isEmpty()) return TransRefusal{enter + startOutput, TransBox::OutputStart};
    if (trimBlanks(p.rtb_Trans_O_units).isEmpty())
        return TransRefusal{QStringLiteral("Enter output units"), TransBox::OutputUnits};
    if (core::readNumber(trimBlanks(tb[6]), sep).value_or(0) == 0)
        return TransRefusal{QStringLiteral("Enter Step size"), TransBox::StepSize};
    if (trimBlanks(tb[5]).isEmpty()) return TransRefusal{enter + endInput, TransBox::InputEnd};
    if (trimBlanks(tb[7]).isEmpty())
        return TransRefusal{QStringLiteral("Enter Output End Point"), TransBox::OutputEnd};
    // The generator needs the decimal places and an input span to scale by.
    if (trimBlanks(tb[4]).isEmpty())
        return TransRefusal{QStringLiteral("Please enter the resolution."), TransBox::Resolution};
    if (const std::optional<QString> refusal = ds::wizardPlacesRefusal(tb[4]))
        return TransRefusal{*refusal, TransBox::Resolution};
    const auto in0 = core::readNumber(trimBlanks(tb[0]), sep);
    const auto in5 = core::readNumber(trimBlanks(tb[5]), sep);
    // Start and end are compared as floats, so 1.00000001 and 1 count as equal and are refused.
    if (in0 && in5 && float(*in0) == float(*in5))
        return TransRefusal{QStringLiteral("The input Start and End values must differ."), TransBox::InputEnd};
    return std::nullopt;
}

// Percent or PPM, then Span or FS: ppm true and span false gives "PPM FS".
QString transRangeCaption(bool ppm, bool span) {
    return QLatin1String(ppm ? "PPM " : "% ") + QLatin1String(span ? "Span" : "FS");
}

} // namespace tsl::designer
