/*
 * Converts between numbers and their texts. readNumber and its kin read texts written with the
 * user's decimal symbol (globals().DecimalSymbol unless one is passed), singleText and doubleText
 * write floats and doubles as plain decimal text with no exponent, and the leading-number helpers
 * swap decimal symbols between the shown and stored forms. Every strtod and snprintf call runs
 * inside a CNumbers guard so that the C locale governs it. The helpers from ConvertToLocalNumeric
 * to CreateGUID each catch any failure, report it under their own name and return an empty text,
 * zero or the digits already written. GetLocaleText and UserLcid map Windows locale ids onto
 * QLocale and trap nothing.
 */
#include "core/numbers.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/number_mask.h"

#include <QLocale>
#include <QUuid>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <limits>

namespace tsl::core {

using platform::Failure;

namespace {

// Only '0' to '9' count, so every digit copied into a C text is one strtod can read.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The C library's conversions (strtod, printf) follow the process's
// LC_NUMERIC, which Qt takes from the user's environment at its start: in a
// German session strtod("10.5") stops at the "." and gives 10, and printf
// writes "1,05e+01". The texts here are always in the C notation, so these
// conversions run in the C locale for the calling thread alone.
class CNumbers {
public:
    // uselocale returns the thread's previous locale, which is kept here for the destructor to put
    // back when the guard leaves its scope.
    CNumbers() : previous_(uselocale(cLocale())) {}
    ~CNumbers() { uselocale(previous_); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    static locale_t cLocale() {
        // Made once for the process and never freed. When newlocale fails, the global locale is
        // used instead, and the conversions then follow the process's LC_NUMERIC after all.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous_;
};

[[noreturn]] void typeMismatch() { throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch")); }

// Rounds half to even, as the conversion of a number to a whole number did.
qint64 roundWhole(double v) {
    // The ±9e18 bound stays inside qint64's range (about 9.22e18), so the cast below cannot
    // overflow. NaN and the infinities count as an overflow too.
    if (!std::isfinite(v) || v > 9.0e18 || v < -9.0e18)
        throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
    // nearbyint uses the current rounding mode, which by default rounds half to even: 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(v));
}

// Digits and decimal exponent of a value rounded to `digits` significant
// digits: value = 0.d1d2d3... x 10^(exponent + 1). Trailing zeros removed.
struct Decimal {
    bool negative = false;
    QByteArray digits;   // empty for zero
    int exponent = 0;
};

Decimal toDecimal(double v, int digits) {
    Decimal d;
    // NaN and the infinities leave the digits empty, which plainText writes as "0".
    if (!std::isfinite(v)) return d;
    std::array<char, 64> buf{};
    {
        const CNumbers inC;
        // With digits-1 places after the point, %e gives exactly `digits` significant digits,
        // rounded by the C library.
        std::snprintf(buf.data(), buf.size(), "%.*e", digits - 1, v);
    }
    QByteArray s(buf.data());
    if (s.startsWith('-')) {
        d.negative = true;
        s.remove(0, 1);
    }
    const qsizetype e = s.indexOf('e');
    QByteArray mant = s.left(e);
    mant.replace(".", "");
    d.exponent = s.mid(e + 1).toInt();
    while (mant.endsWith('0')) mant.chop(1);
    d.digits = mant;
    // A value whose digits are all zero (0.0 or -0.0) drops its sign, so it is written "0" and not
    // "-0".
    if (d.digits.isEmpty()) d.negative = false;
    return d;
}

// Examples with sep ".": digits "125" at exponent 1 give intLen 2 and "12.5". At exponent 4 they
// give "12500". At exponent -3 they give "0" + "." + "00" + "125" = "0.00125".
QString plainText(const Decimal& d, const QString& sep) {
    if (d.digits.isEmpty()) return QStringLiteral("0");
    QString out;
    if (d.negative) out += QLatin1Char('-');
    const QString digits = QString::fromLatin1(d.digits);
    if (d.exponent >= 0) {
        const int intLen = d.exponent + 1;
        if (digits.size() <= intLen) {
            out += digits + QString(intLen - digits.size(), QLatin1Char('0'));
        } else {
            out += digits.left(intLen) + sep + digits.mid(intLen);
        }
    } else {
        out += QLatin1Char('0') + sep + QString(-d.exponent - 1, QLatin1Char('0')) + digits;
    }
    return out;
}

} // namespace

// --- Shared number rules ---------------------------------------------------

std::optional<double> readNumber(const QString& text) {
    return readNumber(text, globals().DecimalSymbol);
}

// Accepts only an optional sign, digits, the separator with more digits, and an optional exponent
// with at least one digit. Grouping symbols and any other character make the result empty. With
// sep ",", "-10,5e2" becomes the C text "-10.5e2" and reads as -1050. ".5" and "5." read, "."
// alone does not, and a leading '+' is dropped.
std::optional<double> readNumber(const QString& text, const QString& decimalSymbol) {
    const QString s = text.trimmed();
    const QString sep = decimalSymbol.isEmpty() ? QStringLiteral(".") : decimalSymbol;
    QByteArray plain;
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        if (s.at(i) == QLatin1Char('-')) plain += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && isAsciiDigit(s.at(i))) {
        plain += char(s.at(i).unicode());
        ++i;
        ++mantissaDigits;
    }
    // The separator may be longer than one character and must match in full. With sep ",", "1.5"
    // stops at the "." and fails the check on i below.
    if (i < n && QStringView(s).mid(i).startsWith(sep)) {
        plain += '.';
        i += sep.size();
        while (i < n && isAsciiDigit(s.at(i))) {
            plain += char(s.at(i).unicode());
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
            plain += char(s.at(i).unicode());
            ++i;
        }
        int expDigits = 0;
        while (i < n && isAsciiDigit(s.at(i))) {
            plain += char(s.at(i).unicode());
            ++i;
            ++expDigits;
        }
        // "1e" is refused, where strtod would read it as 1.
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    char* end = nullptr;
    const CNumbers inC;
    const double v = std::strtod(plain.constData(), &end);
    // A text such as "1e400" overflows to infinity in strtod and gives no value.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool isNumber(const QString& text) { return readNumber(text).has_value(); }
bool isNumber(const QString& text, const QString& decimalSymbol) {
    return readNumber(text, decimalSymbol).has_value();
}

QString storedNumberText(const QString& shown) { return storedNumberText(shown, globals().DecimalSymbol); }

// Every occurrence of the symbol is replaced and the result is not checked: with ",", "1,234,5"
// becomes "1.234.5".
QString storedNumberText(const QString& shown, const QString& decimalSymbol) {
    if (decimalSymbol.isEmpty() || decimalSymbol == QLatin1String(".")) return shown;
    QString t = shown;
    t.replace(decimalSymbol, QStringLiteral("."));
    return t;
}

namespace {

// The text with its leading number written with `to` for `from`, when that
// number reads as a number with `from`.
QString withLeadingNumberSymbol(const QString& text, const QString& from, const QString& to) {
    if (from.isEmpty() || from == to) return text;
    // Only the span that leadingNumberSpan reports is rewritten, and only when it reads as a
    // number with `from`. If that span is "10,5" in "10,5 V", the result is "10.5 V".
    const platform::TextSpan n = platform::leadingNumberSpan(text, from);
    if (n.length == 0) return text;
    QString number = text.mid(n.from, n.length);
    if (!isNumber(number, from)) return text;
    number.replace(from, to);
    return text.left(n.from) + number + text.mid(n.from + n.length);
}

} // namespace

QString storedLeadingNumberText(const QString& shown, const QString& decimalSymbol) {
    return withLeadingNumberSymbol(shown, decimalSymbol, QStringLiteral("."));
}

QString shownLeadingNumberText(const QString& stored, const QString& decimalSymbol) {
    return withLeadingNumberSymbol(stored, QStringLiteral("."), decimalSymbol);
}

// Reads as much of a number as begins the text, always with "." as the decimal point. Blanks count
// nowhere, so "1 2.5 V" reads as 12.5. 'd' or 'D' also marks an exponent. An exponent without
// digits is dropped, so "1.5e" gives 1.5. A text with no digits, or an infinite result, gives 0.
double leadingNumber(const QString& text) {
    // Blanks, tabs and line feeds are skipped wherever they stand.
    QByteArray s;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) continue;
        // A character beyond ASCII becomes 0x7f, which matches nothing below. The scan therefore
        // stops there instead of reading the low byte of a wider character as a digit or sign.
        s += c.unicode() < 128 ? char(c.unicode()) : '\x7f';
    }
    QByteArray plain;
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    int digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') { plain += s[i++]; ++digits; }
    if (i < n && s[i] == '.') {
        plain += s[i++];
        while (i < n && s[i] >= '0' && s[i] <= '9') { plain += s[i++]; ++digits; }
    }
    if (digits == 0) return 0.0;
    if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        qsizetype j = i + 1;
        QByteArray exp = "e";
        if (j < n && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        int expDigits = 0;
        while (j < n && s[j] >= '0' && s[j] <= '9') { exp += s[j++]; ++expDigits; }
        if (expDigits > 0) plain += exp;
    }
    const CNumbers inC;
    const double v = std::strtod(plain.constData(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

QString singleText(float value) { return singleText(value, globals().DecimalSymbol); }
QString singleText(float value, const QString& decimalSymbol) {
    // Seven significant digits for a float, fifteen for a double. 0.1f, held as
    // 0.100000001490116..., is therefore written "0.1".
    return plainText(toDecimal(double(value), 7), decimalSymbol);
}
QString doubleText(double value) { return doubleText(value, globals().DecimalSymbol); }
QString doubleText(double value, const QString& decimalSymbol) {
    return plainText(toDecimal(value, 15), decimalSymbol);
}

// --- The helpers -----------------------------------------------------------

QVariant ConvertToLocalNumeric(const QVariant& value) {
    // A Null passes through unchanged. Otherwise both commas and points become the decimal symbol,
    // and the result is a text, not a number. With symbol ".", the grouped "1,234.5" becomes
    // "1.234.5".
    try {
        if (value.isNull()) return value;
        const QString ds = globals().DecimalSymbol;
        QString t = value.toString();
        if (t.contains(QLatin1Char(','))) t.replace(QLatin1Char(','), ds);
        if (t.contains(QLatin1Char('.'))) t.replace(QLatin1Char('.'), ds);
        return t;
    } catch (...) {
        reportCurrentError(QStringLiteral("ConvertToLocalNumeric"));
        return QString();
    }
}

QString US_Numeric(const QString& value) {
    try {
        return storedNumberText(value);
    } catch (...) {
        reportCurrentError(QStringLiteral("US_Numeric"));
        return QString();
    }
}

QString Format_Places(const QString& text, const QString& places) {
    try {
        const QString ds = globals().DecimalSymbol;
        QString t = text;
        // Any "." in the text is taken as the decimal point and rewritten with the user's symbol
        // before the position is found.
        t.replace(QLatin1Char('.'), ds);
        qsizetype pos = t.indexOf(ds) + 1;   // 1-based; 0 when there is none
        const QString p = trimBlanks(places);
        if (p.isEmpty()) {
            // unchanged
        } else if (p == QLatin1String("0")) {
            if (pos > 0) t = t.left(pos - 1);
        } else {
            // Places are read with the user's symbol first, then with ".". "2.6" rounds to 3
            // places.
            std::optional<double> n = readNumber(p);
            if (!n) n = readNumber(p, QStringLiteral("."));
            if (!n) typeMismatch();
            // A stored step of an older program may ask for any number of
            // places: no more are written than a number holds.
            const qint64 wanted = *n >= platform::MaxDecimalPlaces ? platform::MaxDecimalPlaces : roundWhole(*n);
            // Pads with zeros, so "3" with places "3" becomes "3." plus zeros, pos 2, keep 5,
            // giving "3.000". "3.14159" with "2" keeps 4 characters: "3.14".
            if (pos == 0) t += ds;
            t += QStringLiteral("0000000000000000000");
            pos = t.indexOf(ds) + 1;
            // Negative places cut into the whole digits: "3.14" with "-1" keeps 1 character, "3".
            // A cut reaching past the front of the text is an error.
            const qint64 keep = wanted + pos;
            if (keep < 0)
                throw Failure(platform::ErrInvalidArgument,
                              QStringLiteral("Invalid procedure call or argument"));
            t = t.left(qsizetype(std::min<qint64>(keep, t.size())));
        }
        t = trimBlanks(t);
        // A result that begins with the separator gets a leading zero: ".5" becomes "0.5".
        if (!ds.isEmpty() && t.startsWith(ds)) t.prepend(QLatin1Char('0'));
        return t;
    } catch (...) {
        reportCurrentError(QStringLiteral("Tessaly.Format_Places"));
        return QString();
    }
}

// Builds the mask from the value's own shape. Digits before "." become '#', digits after it become
// '0', a minus is dropped and every other character is copied: "-12.50" gives "##.00". Only ".",
// never the user's symbol, starts the decimal part.
QString GetFormatString(const QString& valueText, const QString& decimalsText) {
    try {
        if (decimalsText.isEmpty()) return QStringLiteral("###0.0####");
        if (decimalsText == QLatin1String("0")) return QStringLiteral("#######0");
        QString mask;
        bool afterPoint = false;
        for (QChar c : valueText) {
            if (c == QLatin1Char('-')) continue;
            if (isAsciiDigit(c)) {
                mask += afterPoint ? QLatin1Char('0') : QLatin1Char('#');
            } else {
                if (c == QLatin1Char('.')) afterPoint = true;
                mask += c;
            }
        }
        return mask;
    } catch (...) {
        reportCurrentError(QStringLiteral("General.GetFormatString"));
        return QString();
    }
}

// Reads a value that may carry a prefix: "4.7k" gives 4700 and "1.5 mV" gives 0.0015. The first
// prefix of the table found anywhere in the text decides, and only the text before it is read. A
// text that reads as no number is reported and gives 0.
double True_Value(const QString& text) {
    try {
        QString t = text;
        const QString ds = globals().DecimalSymbol;
        // The user's symbol becomes "." first, since the number part is read with "." alone.
        if (!ds.isEmpty() && ds != QLatin1String(".")) t.replace(ds, QStringLiteral("."));
        struct Prefix {
            QString letters;
            double factor;
        };
        static const Prefix prefixes[] = {
            {QStringLiteral("p"), 1e-12},
            {QStringLiteral("n"), 1e-9},
            {QStringLiteral("u") + QChar(0x00B5), 1e-6},
            {QStringLiteral("m"), 1e-3},
            {QStringLiteral("kK"), 1e3},
            {QStringLiteral("M"), 1e6},
            {QStringLiteral("G"), 1e9},
        };
        QString part = t;
        double factor = 1.0;
        for (const Prefix& p : prefixes) {
            qsizetype at = -1;
            for (QChar letter : p.letters) {
                const qsizetype i = t.indexOf(letter);
                // Within one prefix, the earliest of its letters in the text marks the cut.
                if (i >= 0 && (at < 0 || i < at)) at = i;
            }
            if (at >= 0) {
                part = t.left(at);
                factor = p.factor;
                break;
            }
        }
        const std::optional<double> n = readNumber(part, QStringLiteral("."));
        if (!n) typeMismatch();
        return *n * factor;
    } catch (...) {
        reportCurrentError(QStringLiteral("General.True_Value"));
        return 0.0;
    }
}

// Counts an alphanumeric text up by one, carrying to the left as a counter does: "A9" gives "B0",
// "az" gives "ba", "99" gives "100" and "zz" gives "aaa". A text of blanks alone gives the empty
// text.
QString Sequence(const QString& text) {
    try {
        if (trimBlanks(text).isEmpty()) return QString();
        QString s = text;
        for (qsizetype i = s.size() - 1; i >= 0; --i) {
            const QChar c = s.at(i);
            const bool digit = isAsciiDigit(c);
            const bool upper = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
            const bool lower = c >= QLatin1Char('a') && c <= QLatin1Char('z');
            if (digit || upper || lower) {
                // Tracing "Z9": the '9' becomes '0' and carries, then the 'Z' at the front becomes
                // 'A' and a new 'A' is put before it, giving "AA0".
                if (c == QLatin1Char('9') || c == QLatin1Char('Z') || c == QLatin1Char('z')) {
                    s[i] = digit ? QLatin1Char('0') : upper ? QLatin1Char('A') : QLatin1Char('a');
                    if (i == 0) {
                        s.prepend(digit ? QLatin1Char('1') : upper ? QLatin1Char('A') : QLatin1Char('a'));
                        break;
                    }
                    continue;   // carry to the left
                }
                s[i] = QChar(c.unicode() + 1);
                break;
            }
            // Any other character is passed over; at the front the carry
            // becomes a new "1" just after it.
            if (i == 0) {
                // Tracing "-9": the '9' becomes '0' and the carry reaches the '-', giving "-10".
                s = s.left(1) + QLatin1Char('1') + s.mid(1);
                break;
            }
        }
        return s;
    } catch (...) {
        reportCurrentError(QStringLiteral("General.Sequence"));
        return QString();
    }
}

// Writes `bits` binary digits, most significant first: Num2Bin(5, 8) gives "00000101".
// Num2Bin(300, 8) widens to 16 digits. A negative value never exceeds the bound, so Num2Bin(-1, 8)
// gives "11111111". Zero or negative bits with a value of 0 or less give the empty text.
QString Num2Bin(int value, int bits) {
    QString out;
    try {
        // Widen until the value fits; a 32-bit value fits in 32 digits, so
        // this always ends.
        while (std::ldexp(1.0, bits) - 1.0 < double(value)) bits += 8;
        const qint64 v = value;   // sign-extended: two's complement digits
        out.reserve(bits > 0 ? bits : 0);
        for (int i = 0; i < bits; ++i) {
            // Digits at position 63 and above repeat the sign, as two's complement extension does.
            const bool set = i < 63 ? ((v >> i) & 1) != 0 : v < 0;
            out.prepend(set ? QLatin1Char('1') : QLatin1Char('0'));
        }
        return out;
    } catch (...) {
        reportCurrentError(QStringLiteral("Tessaly.General.Num2Bin"));
        return out;
    }
}

QString CreateGUID() {
    try {
        const QUuid id = QUuid::createUuid();
        if (id.isNull()) throw Failure(platform::ErrInvalidArgument, QStringLiteral("No GUID could be made"));
        // The id is written in braces and in upper case, 38 characters in all.
        return id.toString(QUuid::WithBraces).toUpper();
    } catch (...) {
        reportCurrentError(QStringLiteral("General.CreateGUID"));
        return QString();
    }
}

namespace {

struct LcidEntry {
    qint32 lcid;
    QLocale::Language language;
    QLocale::Territory territory;
};

// The Windows ids of the locales a laboratory is likely to run under.
constexpr LcidEntry kLcids[] = {
    {0x0409, QLocale::English, QLocale::UnitedStates},
    {0x0809, QLocale::English, QLocale::UnitedKingdom},
    {0x1009, QLocale::English, QLocale::Canada},
    {0x0C09, QLocale::English, QLocale::Australia},
    {0x1409, QLocale::English, QLocale::NewZealand},
    {0x1809, QLocale::English, QLocale::Ireland},
    {0x1C09, QLocale::English, QLocale::SouthAfrica},
    {0x4009, QLocale::English, QLocale::India},
    {0x040C, QLocale::French, QLocale::France},
    {0x080C, QLocale::French, QLocale::Belgium},
    {0x0C0C, QLocale::French, QLocale::Canada},
    {0x100C, QLocale::French, QLocale::Switzerland},
    {0x0407, QLocale::German, QLocale::Germany},
    {0x0C07, QLocale::German, QLocale::Austria},
    {0x0807, QLocale::German, QLocale::Switzerland},
    {0x0C0A, QLocale::Spanish, QLocale::Spain},
    {0x080A, QLocale::Spanish, QLocale::Mexico},
    {0x2C0A, QLocale::Spanish, QLocale::Argentina},
    {0x0410, QLocale::Italian, QLocale::Italy},
    {0x0810, QLocale::Italian, QLocale::Switzerland},
    {0x0816, QLocale::Portuguese, QLocale::Portugal},
    {0x0416, QLocale::Portuguese, QLocale::Brazil},
    {0x0405, QLocale::Czech, QLocale::CzechRepublic},
    {0x0413, QLocale::Dutch, QLocale::Netherlands},
    {0x0813, QLocale::Dutch, QLocale::Belgium},
    {0x0415, QLocale::Polish, QLocale::Poland},
    {0x041D, QLocale::Swedish, QLocale::Sweden},
    {0x0406, QLocale::Danish, QLocale::Denmark},
    {0x0414, QLocale::NorwegianBokmal, QLocale::Norway},
    {0x040B, QLocale::Finnish, QLocale::Finland},
    {0x040E, QLocale::Hungarian, QLocale::Hungary},
    {0x0408, QLocale::Greek, QLocale::Greece},
    {0x041F, QLocale::Turkish, QLocale::Turkey},
    {0x0419, QLocale::Russian, QLocale::Russia},
    {0x0411, QLocale::Japanese, QLocale::Japan},
    {0x0412, QLocale::Korean, QLocale::SouthKorea},
    {0x0804, QLocale::Chinese, QLocale::China},
};

// 0 and the two default ids give the process's default QLocale. Any other id must be in the table,
// or the Failure goes up to the caller untrapped.
QLocale localeOf(qint32 lcid) {
    if (lcid == 0 || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_USER_DEFAULT) return QLocale();
    for (const LcidEntry& e : kLcids)
        if (e.lcid == lcid) return QLocale(e.language, e.territory);
    throw Failure(platform::ErrInvalidArgument,
                  QStringLiteral("Unknown locale id %1").arg(lcid));
}

} // namespace

// Only four kinds of information are known, and any other kind throws. An unknown id throws in
// localeOf.
QString GetLocaleText(qint32 lcid, qint32 lctype) {
    const QLocale loc = localeOf(lcid);
    QString text;
    switch (lctype) {
    case LOCALE_SDECIMAL: text = loc.decimalPoint(); break;
    case LOCALE_STHOUSAND: text = loc.groupSeparator(); break;
    case LOCALE_SSHORTDATE: text = loc.dateFormat(QLocale::ShortFormat); break;
    case LOCALE_IMEASURE:
        // "1" only for the US system. Every other system, the UK's imperial one included, gives
        // "0".
        text = loc.measurementSystem() == QLocale::ImperialUSSystem ? QStringLiteral("1")
                                                                    : QStringLiteral("0");
        break;
    default:
        throw Failure(platform::ErrInvalidArgument,
                      QStringLiteral("Unknown locale information type %1").arg(lctype));
    }
    return text.left(254);
}

qint16 UserLcid() {
    const QLocale loc;
    for (const LcidEntry& e : kLcids)
        if (e.language == loc.language() && e.territory == loc.territory()) return qint16(e.lcid);
    // A locale that is not in the table gives the user-default id, narrowed to 16 bits.
    return qint16(LOCALE_USER_DEFAULT);
}

} // namespace tsl::core
