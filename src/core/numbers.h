#pragma once
// Numbers held as text, and a few small system services.
//
// Stored numbers use "." as decimal point; numbers shown to and typed by the
// user use globals().DecimalSymbol. The helpers below convert between the two,
// cut or pad to a count of decimals, build display masks, read SI prefixes,
// count step labels and give GUID keys and locale texts.
//
// The helpers that trap their own failures (everything but GetLocaleText and
// UserLcid) report them through ReportError and return their failure result.
#include <QString>
#include <QVariant>
#include <optional>

namespace tsl::core {

// --- Shared number rules ---------------------------------------------------

// Strict reading of a number typed or stored as text: the whole text, blanks
// around it allowed, must be one number: an optional sign, digits with at
// most one decimal separator (at least one digit in all; "5." and ".5" are
// numbers) and an optional exponent ("1.5E-05"). No thousands separators.
// The separator is the given one; the first form uses DecimalSymbol.
std::optional<double> readNumber(const QString& text);
std::optional<double> readNumber(const QString& text, const QString& decimalSymbol);
// True when readNumber would give a value.
bool isNumber(const QString& text);
bool isNumber(const QString& text, const QString& decimalSymbol);

// The one rule between a number as the user types it or a window shows it
// and the number as it is stored: the user's decimal symbol (DecimalSymbol
// in the first form) becomes the "." of stored numbers. Nothing else of the
// text changes (no sign is taken for a thousands separator and dropped).
QString storedNumberText(const QString& shown);
QString storedNumberText(const QString& shown, const QString& decimalSymbol);
// The same rule for a text that opens with a number and goes on with words,
// as a step's uncertainty does ("0,002 mV, k=2"; platform::leadingNumberSpan):
// only that number changes between the user's form and the stored one, and
// only when it reads as a number in the form it comes in; the words keep
// their "," and "." as typed.
QString storedLeadingNumberText(const QString& shown, const QString& decimalSymbol);
QString shownLeadingNumberText(const QString& stored, const QString& decimalSymbol);

// The number at the start of a text, with "." as decimal point: blanks are
// skipped, reading stops at the first character that cannot continue the
// number, and a text that does not begin with a number reads 0.
double leadingNumber(const QString& text);

// The text form of a 32-bit float: the shortest text with at most seven
// significant digits (rounded there), written out in plain decimal form
// without exponent or thousands separators, with the given decimal symbol
// (DecimalSymbol in the first form). 0.022f gives "0.022", 7.164f "7.164",
// 25.0f "25", -0.0f "0".
QString singleText(float value);
QString singleText(float value, const QString& decimalSymbol);
// The same for a 64-bit float with at most fifteen significant digits.
QString doubleText(double value);
QString doubleText(double value, const QString& decimalSymbol);

// --- The helpers -----------------------------------------------------------

// Every "," and then every "." becomes DecimalSymbol; a Null value stays Null.
// Failure: reported as "ConvertToLocalNumeric", result an empty text.
QVariant ConvertToLocalNumeric(const QVariant& value);
// Every DecimalSymbol becomes ".". Failure: "US_Numeric", empty text.
QString US_Numeric(const QString& value);

// The number text with exactly `places` decimals (at most
// platform::MaxDecimalPlaces, whatever `places` asks), DecimalSymbol as
// separator, cut and never rounded; "0" cuts the separator and all after it,
// empty places leave the text alone. Failure (places not a number, or too negative):
// reported as "Tessaly.Format_Places", empty text.
QString Format_Places(const QString& text, const QString& places);

// The display mask for a value: "###0.0####" for empty decimals, "#######0"
// for "0", otherwise the value text with "-" removed and its digits turned
// into "#" before the point and "0" after it.
QString GetFormatString(const QString& valueText, const QString& decimalsText);

// The number written in the text scaled by its SI prefix letter (p n u/µ m
// k/K M G, tested in that order, case significant). Failure: reported as
// "General.True_Value", result 0.
double True_Value(const QString& text);

// The next step label: its letters and digits count like an odometer from the
// right (9.99 -> 10.00, Zz -> AAa, A-99 -> B-00).
QString Sequence(const QString& text);

// The binary digits of value, most significant first, in `bits` digits, the
// width widened by 8 until the value fits. Negative values give their two's
// complement.
QString Num2Bin(int value, int bits);

// A new GUID key: braced, upper case, 38 characters; empty text on failure.
QString CreateGUID();

// The Windows locale information types the program asks for.
enum LocaleInfoType : qint32 {
    LOCALE_IMEASURE = 0x0D,    // "0" metric, "1" U.S. units
    LOCALE_SDECIMAL = 0x0E,    // decimal separator
    LOCALE_STHOUSAND = 0x0F,   // thousands separator
    LOCALE_SSHORTDATE = 0x1F,  // short date pattern
};
// Well-known locale ids: 0 and these two mean the system's default locale.
constexpr qint32 LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr qint32 LOCALE_USER_DEFAULT = 0x0400;

// One locale information text (at most 254 characters). No trap of its own:
// an unknown locale id or information type throws, for the caller's trap.
QString GetLocaleText(qint32 lcid, qint32 lctype);
// The user's default locale id (low 16 bits). Linux has no locale ids: the
// user's locale is mapped onto the Windows id of its language and country,
// or LOCALE_USER_DEFAULT when it has none we know.
qint16 UserLcid();

} // namespace tsl::core
