#pragma once
// An exact decimal number, for every number a verdict or a printed figure
// is made of: a reading, a step's nominal, actual value and limits, the
// offset of an actual value and the limits shifted by it, a deviation and
// its share of the tolerance.
//
// A number is read once from its text (the user's or the stored form),
// compared, added, subtracted and multiplied without rounding, divided and
// rooted to a given number of places (rounded half away from zero), and
// written with a number of places. Nothing passes through a binary float:
// 10.0000021 is above 10.0000020, and 1.000000000001 minus 1 is 1E-12, on
// every step of up to 15 places and for readings of any length.
//
// Held as a sign, the digits of a whole number and a power of ten (the
// value is digits x 10^exponent), the digits without leading or trailing
// zeros, so that equal numbers are held alike ("1.50" and "1.5E0" are one
// number).
#include <QChar>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>
#include <string>

namespace tsl::platform {

class Decimal {
public:
    // Zero.
    Decimal() = default;
    explicit Decimal(long long whole);

    // The most digits of a number's exponent that reading takes ("1E999"
    // reads, "1E1000" does not): no number read is beyond what the
    // arithmetic here handles at once.
    static constexpr int MostExponentDigits = 3;
    // The most digits of a number's mantissa that reading takes.
    static constexpr int MostMantissaDigits = 100;

    // Strict reading of a number written as text: the whole text, blanks
    // around it allowed, is one number: an optional sign, digits with at
    // most one `point` (at least one digit in all: "5." and ".5" read), and
    // an optional exponent ("1.5E-03", "2e4") of at most MostExponentDigits
    // digits. Nothing else reads: no thousands separator, no other decimal
    // sign, no "NaN", "inf", "0x10", no blank inside.
    static std::optional<Decimal> read(QStringView text, QChar point = QLatin1Char('.'));

    // The number a text opens with, in the stored form ("." as the point):
    // blanks skipped wherever they stand, an optional sign, digits with one
    // point and an optional exponent (e, E, d or D); reading stops at the
    // first character that cannot continue the number ("10 V" reads 10),
    // and a text that opens with no number reads 0.
    static Decimal leading(QStringView text);

    bool isZero() const { return digits_.empty(); }
    bool isNegative() const { return negative_; }
    // -1, 0 or 1.
    int sign() const { return isZero() ? 0 : (negative_ ? -1 : 1); }

    Decimal operator-() const;
    Decimal abs() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) = default;

    // a / b rounded half away from zero to `places` decimals (negative
    // places: to tens, hundreds ...); nullopt when b is zero.
    static std::optional<Decimal> quotient(const Decimal& a, const Decimal& b, int places);
    // a / b cut (towards zero) at `places` decimals; nullopt when b is zero.
    static std::optional<Decimal> cutQuotient(const Decimal& a, const Decimal& b, int places);
    // The square root rounded half away from zero to `places` decimals;
    // nullopt for a negative number.
    static std::optional<Decimal> squareRoot(const Decimal& a, int places);

    // Rounded half away from zero to `places` decimals: 1.005 to two places
    // is 1.01, -0.125 -0.13.
    Decimal rounded(int places) const;
    // Cut (towards zero) to `places` decimals.
    Decimal truncated(int places) const;
    // The decimals it takes to write the number exactly (0 for a whole
    // number): 3 for 1.250, 0 for 1200.
    int places() const;
    // Its significant digits: 4 for 1.250 (as 1.25: 3), 2 for 1200, 0 for 0.
    int significantDigits() const;

    // Written in plain decimal form (no exponent), exactly: "0.000012",
    // "1200", "-2.5"; "0" for zero.
    QString text(QChar point = QLatin1Char('.')) const;
    // Written with exactly `places` decimals after rounding half away from
    // zero (no point for places <= 0): text(2) of 1.005 is "1.01", of -0.001
    // "0.00" (no sign before a number that is written as zero).
    QString text(int places, QChar point = QLatin1Char('.')) const;
    // The nearest double, for what is no verdict and no figure (a width, a
    // sort key).
    double toDouble() const;

private:
    bool negative_ = false;
    std::string digits_;   // ASCII digits, most significant first; empty for zero
    int exponent_ = 0;

    void normalise();
    static std::optional<Decimal> divided(const Decimal& a, const Decimal& b, int places, bool roundHalf);
};

} // namespace tsl::platform
