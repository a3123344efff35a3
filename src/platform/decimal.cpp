/*
 * Keeps a decimal number as a sign, a string of decimal digits and a power of ten, the value being
 * ±digits x 10^exponent, so that no decimal fraction is ever approximated. The helpers below do
 * schoolbook arithmetic on whole digit strings; each public operation lines up or adds the
 * exponents, hands the digits to them, applies the sign, and ends with normalise(). Division and
 * square roots are worked to one place more than asked and then rounded half away from zero by
 * roundedLastPlace.
 */
#include "platform/decimal.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tsl::platform {

namespace {

// Whole numbers as their decimal digits, most significant first, without
// leading zeros ("" is zero). The numbers the program judges have a few
// dozen digits at most, so the schoolbook ways are the quick ones.
using Digits = std::string;

// "007" becomes "7"; "000" becomes "", which is zero.
void stripLeadingZeros(Digits& a) {
    size_t i = 0;
    while (i < a.size() && a[i] == '0') ++i;
    a.erase(0, i);
}

// Right only for digits without leading zeros: the one with more digits is larger, and at equal
// length the text order is the digit order.
int compareWhole(const Digits& a, const Digits& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Sums from the last digits towards the first, writing the result backwards and running on while a
// carry is left: 95 + 7 writes 2, 0 and then the carry 1, reversed to "102".
Digits addWhole(const Digits& a, const Digits& b) {
    Digits out;
    out.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int s = carry;
        if (i < a.size()) s += a[a.size() - 1 - i] - '0';
        if (i < b.size()) s += b[b.size() - 1 - i] - '0';
        out.push_back(char('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(out.begin(), out.end());
    stripLeadingZeros(out);
    return out;
}

// a - b for a >= b.
Digits subtractWhole(const Digits& a, const Digits& b) {
    // Each place takes its borrow from the one before: 100 - 1 writes 9, 9, 0, which reversed is
    // "099" and stripped "99".
    Digits out;
    out.reserve(a.size());
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = (a[a.size() - 1 - i] - '0') - borrow;
        if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0;
        if (d < 0) d += 10;
        out.push_back(char('0' + d));
    }
    std::reverse(out.begin(), out.end());
    stripLeadingZeros(out);
    return out;
}

// cells holds one place each, the most significant first; the product of digits i and j lands in
// cell i + j + 1, and the pass from the end carries the tens leftwards. 12 x 34 gives cells 0, 3,
// 10, 8, carried to 0, 4, 0, 8: "408".
Digits multiplyWhole(const Digits& a, const Digits& b) {
    if (a.empty() || b.empty()) return {};
    std::vector<int> cells(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            cells[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (size_t k = cells.size() - 1; k > 0; --k) {
        cells[k - 1] += cells[k] / 10;
        cells[k] %= 10;
    }
    Digits out;
    out.reserve(cells.size());
    for (int c : cells) out.push_back(char('0' + c));
    stripLeadingZeros(out);
    return out;
}

// With a factor such as 20 the carry can have two digits (9 x 20 + 19 = 199), so what is left of
// it after the last digit is written out digit by digit.
Digits multiplySmall(const Digits& a, int m) {
    if (a.empty() || m == 0) return {};
    Digits out;
    out.reserve(a.size() + 2);
    int carry = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int p = (a[a.size() - 1 - i] - '0') * m + carry;
        out.push_back(char('0' + p % 10));
        carry = p / 10;
    }
    while (carry) {
        out.push_back(char('0' + carry % 10));
        carry /= 10;
    }
    std::reverse(out.begin(), out.end());
    stripLeadingZeros(out);
    return out;
}

// The whole quotient of a / b (b not zero), cut.
Digits divideWhole(const Digits& a, const Digits& b) {
    // Long division: the digits of a are brought down one at a time into rest, kept without
    // leading zeros so that compareWhole holds, and each quotient digit counts how often b is
    // subtracted. 125 / 12 yields 0, 1, 0, stripped to "10".
    Digits q;
    Digits rest;
    for (char c : a) {
        if (!rest.empty() || c != '0') rest.push_back(c);
        int d = 0;
        while (compareWhole(rest, b) >= 0) {
            rest = subtractWhole(rest, b);
            ++d;
        }
        q.push_back(char('0' + d));
    }
    stripLeadingZeros(q);
    return q;
}

// The whole square root of a, cut: digit by digit, two digits of a at a time.
Digits squareRootWhole(const Digits& a) {
    // A leading zero makes the pairs line up from the right. When no trial digit fits, x stays 0
    // and taken stays empty, which subtracts nothing. For 152: pair 01 gives root 1 and rest 0;
    // pair 52 fits 22 x 2 = 44, so the root is 12 and the rest 8.
    Digits number = a;
    if (number.size() % 2) number.insert(number.begin(), '0');
    Digits root, rest;
    for (size_t i = 0; i < number.size(); i += 2) {
        rest.push_back(number[i]);
        rest.push_back(number[i + 1]);
        stripLeadingZeros(rest);
        // The largest x with (20 * root + x) * x <= rest.
        const Digits twenty = multiplySmall(root, 20);
        int x = 0;
        Digits taken;
        for (int t = 9; t >= 1; --t) {
            const Digits trial = multiplySmall(addWhole(twenty, Digits(1, char('0' + t))), t);
            if (compareWhole(trial, rest) <= 0) {
                x = t;
                taken = trial;
                break;
            }
        }
        rest = subtractWhole(rest, taken);
        root.push_back(char('0' + x));
        stripLeadingZeros(root);
    }
    return root;
}

// The whole number a x 10^shift, cut when shift is negative.
Digits shifted(const Digits& a, long long shift) {
    // Zero stays zero; a negative shift drops the last digits ("12345" by -2 is "123"), and
    // dropping all of them gives zero.
    if (a.empty()) return {};
    if (shift >= 0) return a + Digits(size_t(shift), '0');
    if (size_t(-shift) >= a.size()) return {};
    return a.substr(0, a.size() - size_t(-shift));
}

// n rounded to the nearest ten, half away from zero, and divided by ten: a
// number computed with one place more than it is written with, cut there,
// becomes the number rounded half away from zero (that place, cut, is 5 or
// more exactly when the rest is at least one half).
Digits roundedLastPlace(const Digits& n) {
    // Works on magnitudes only, and callers put the sign back, which makes the rounding away from
    // zero: 125 becomes 13, 124 becomes 12.
    return divideWhole(addWhole(n, Digits("5")), Digits("10"));
}

// Only the ASCII digits 0 to 9, so a digit of another script makes read refuse the text.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

Decimal::Decimal(long long whole) {
    negative_ = whole < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative long long has one too.
    unsigned long long m = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole) : static_cast<unsigned long long>(whole);
    digits_ = std::to_string(m);
    normalise();
}

// After this the digits have neither leading nor trailing zeros, trailing ones going into the
// exponent (1200 becomes 12 x 10^2), and zero is empty digits, exponent 0, not negative. Each
// value so has one form, which operator<=> relies on when it compares digit texts.
void Decimal::normalise() {
    stripLeadingZeros(digits_);
    size_t zeros = 0;
    while (zeros < digits_.size() && digits_[digits_.size() - 1 - zeros] == '0') ++zeros;
    if (zeros) {
        digits_.erase(digits_.size() - zeros);
        exponent_ += int(zeros);
    }
    if (digits_.empty()) {
        negative_ = false;
        exponent_ = 0;
    }
}

// Strict: after trimming, the whole text must be an optional sign, digits with an optional `point`
// and more digits, and an optional exponent; anything left over, or no digit at all, gives no
// value. With point ',' the text "-12,50" collects digits "1250" with 2 decimals, so exponent -2,
// normalised to -125 x 10^-1.
std::optional<Decimal> Decimal::read(QStringView text, QChar point) {
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    Decimal d;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) d.negative_ = s[i++] == QLatin1Char('-');
    int mantissa = 0;
    int decimals = 0;
    while (i < n && isDigit(s[i])) {
        d.digits_.push_back(char(s[i++].unicode()));
        ++mantissa;
    }
    if (i < n && s[i] == point) {
        ++i;
        while (i < n && isDigit(s[i])) {
            d.digits_.push_back(char(s[i++].unicode()));
            ++mantissa;
            ++decimals;
        }
    }
    // Leading zeros written count towards MostMantissaDigits, since the digits are counted before
    // normalise strips them.
    if (mantissa == 0 || mantissa > MostMantissaDigits) return std::nullopt;
    int exponent = 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negativeExponent = s[i++] == QLatin1Char('-');
        int exponentDigits = 0;
        while (i < n && isDigit(s[i])) {
            exponent = exponent * 10 + (s[i++].unicode() - '0');
            if (++exponentDigits > MostExponentDigits) return std::nullopt;
        }
        if (exponentDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    d.exponent_ = exponent - decimals;
    d.normalise();
    return d;
}

// Spaces, tabs and line breaks are taken out everywhere first, then the longest number at the
// start is kept, the point always '.', an exponent introduced by e, E, d or D. An exponent letter
// without digits is left off, and a text without a leading number, or one that read refuses, gives
// zero: "1 234.5D2xyz" reads as 1234.5e2, 123450.
Decimal Decimal::leading(QStringView text) {
    QString s;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) s += c;
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString number;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) number += s[i++];
    int digits = 0;
    while (i < n && isDigit(s[i])) {
        number += s[i++];
        ++digits;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        number += s[i++];
        while (i < n && isDigit(s[i])) {
            number += s[i++];
            ++digits;
        }
    }
    if (digits == 0) return {};
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') ||
                  s[i] == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) exponent += s[j++];
        int exponentDigits = 0;
        while (j < n && isDigit(s[j])) {
            exponent += s[j++];
            ++exponentDigits;
        }
        if (exponentDigits > 0) number += exponent;
    }
    return read(number).value_or(Decimal());
}

Decimal Decimal::operator-() const {
    Decimal d = *this;
    // Zero keeps its sign cleared, so negating it changes nothing.
    if (!d.isZero()) d.negative_ = !d.negative_;
    return d;
}

Decimal Decimal::abs() const {
    Decimal d = *this;
    d.negative_ = false;
    return d;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    if (a.isZero()) return b;
    if (b.isZero()) return a;
    // Both numbers are brought to the smaller exponent before their digits meet: 1.5 + 2 becomes
    // 15 + 20 at 10^-1, giving 3.5. With opposite signs the smaller magnitude is taken from the
    // larger, which lends its sign; equal magnitudes give zero, and normalise clears the sign.
    const int e = std::min(a.exponent_, b.exponent_);
    const Digits x = shifted(a.digits_, a.exponent_ - e);
    const Digits y = shifted(b.digits_, b.exponent_ - e);
    Decimal out;
    out.exponent_ = e;
    if (a.negative_ == b.negative_) {
        out.digits_ = addWhole(x, y);
        out.negative_ = a.negative_;
    } else if (compareWhole(x, y) >= 0) {
        out.digits_ = subtractWhole(x, y);
        out.negative_ = a.negative_;
    } else {
        out.digits_ = subtractWhole(y, x);
        out.negative_ = b.negative_;
    }
    out.normalise();
    return out;
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    Decimal out;
    // An empty digit string for zero makes the product zero, and normalise then clears its
    // exponent and sign.
    out.digits_ = multiplyWhole(a.digits_, b.digits_);
    out.exponent_ = a.exponent_ + b.exponent_;
    out.negative_ = a.negative_ != b.negative_;
    out.normalise();
    return out;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    const int sa = a.sign(), sb = b.sign();
    if (sa != sb) return sa <=> sb;
    if (sa == 0) return std::strong_ordering::equal;
    // Same sign: compare the magnitudes by the place of their first digit,
    // then digit by digit.
    const long long topA = (long long)a.digits_.size() + a.exponent_;
    const long long topB = (long long)b.digits_.size() + b.exponent_;
    int magnitude = 0;
    if (topA != topB) {
        magnitude = topA < topB ? -1 : 1;
    } else {
        const int c = a.digits_.compare(b.digits_);   // same first place: the longer has more after it
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (sa < 0) magnitude = -magnitude;
    return magnitude <=> 0;
}

std::optional<Decimal> Decimal::quotient(const Decimal& a, const Decimal& b, int places) {
    return divided(a, b, places, true);
}

std::optional<Decimal> Decimal::cutQuotient(const Decimal& a, const Decimal& b, int places) {
    return divided(a, b, places, false);
}

std::optional<Decimal> Decimal::divided(const Decimal& a, const Decimal& b, int places, bool roundHalf) {
    if (b.isZero()) return std::nullopt;
    if (a.isZero()) return Decimal();
    // |a / b| x 10^(places + 1), cut, then rounded at its last place (or
    // |a / b| x 10^places, cut).
    const long long shift = (long long)a.exponent_ - b.exponent_ + places + (roundHalf ? 1 : 0);
    Digits n, d = b.digits_;
    if (shift >= 0) n = shifted(a.digits_, shift);
    else {
        n = a.digits_;
        d = shifted(b.digits_, -shift);
    }
    Decimal out;
    out.digits_ = roundHalf ? roundedLastPlace(divideWhole(n, d)) : divideWhole(n, d);
    out.exponent_ = -places;
    out.negative_ = a.negative_ != b.negative_;
    out.normalise();
    return out;
}

std::optional<Decimal> Decimal::squareRoot(const Decimal& a, int places) {
    if (a.isNegative()) return std::nullopt;
    if (a.isZero()) return Decimal();
    // sqrt(a) x 10^(places + 1) = sqrt(a x 10^(2 places + 2)), whose whole
    // part is the whole square root of that number's whole part.
    const long long shift = (long long)a.exponent_ + 2LL * places + 2;
    Decimal out;
    out.digits_ = roundedLastPlace(squareRootWhole(shifted(a.digits_, shift)));
    out.exponent_ = -places;
    out.normalise();
    return out;
}

Decimal Decimal::rounded(int places) const {
    // A value with no more than `places` decimals comes back as it is. 2.345 to 2 places: shift 0,
    // so 2345 becomes 235, that is 2.35; negative places round to tens and beyond (1234.5 to -1
    // places is 1230).
    if (isZero() || exponent_ >= -places) return *this;
    Decimal out;
    out.digits_ = roundedLastPlace(shifted(digits_, (long long)exponent_ + places + 1));
    out.exponent_ = -places;
    out.negative_ = negative_;
    out.normalise();
    return out;
}

Decimal Decimal::truncated(int places) const {
    if (isZero() || exponent_ >= -places) return *this;
    Decimal out;
    // Cuts towards zero: -2.349 to 2 places is -2.34.
    out.digits_ = shifted(digits_, (long long)exponent_ + places);
    out.exponent_ = -places;
    out.negative_ = negative_;
    out.normalise();
    return out;
}

// The decimals of the normalised form, so a value never has trailing zeros after its point, and a
// whole number has 0 even with a positive exponent.
int Decimal::places() const { return exponent_ < 0 ? -exponent_ : 0; }

// Counts the digits without leading or trailing zeros: 1200 has 2, 0.0305 has 3.
int Decimal::significantDigits() const { return int(digits_.size()); }

// Writes all the decimals the value has, and no more.
QString Decimal::text(QChar point) const { return text(places(), point); }

QString Decimal::text(int places, QChar point) const {
    const int shown = std::max(places, 0);
    const Decimal r = rounded(shown);
    // The digits of r x 10^shown, a whole number.
    Digits whole = shifted(r.digits_, (long long)r.exponent_ + shown);
    // Zeros in front keep at least one digit before the point: 0.05 to 3 places gives "50", padded
    // to "0050", written "0.050". Negative places write none.
    if (whole.size() < size_t(shown) + 1) whole.insert(0, size_t(shown) + 1 - whole.size(), '0');
    QString out;
    // A value that rounds to zero, such as -0.004 to 2 places, is written without a minus.
    if (r.negative_ && !r.isZero()) out += QLatin1Char('-');
    out += QString::fromLatin1(whole.data(), qsizetype(whole.size() - size_t(shown)));
    if (shown > 0) out += point + QString::fromLatin1(whole.data() + whole.size() - size_t(shown), shown);
    return out;
}

double Decimal::toDouble() const {
    if (isZero()) return 0.0;
    // The value goes to strtod as one scientific text ("-125e-1"), so it is rounded to a double
    // once.
    const std::string s = (negative_ ? "-" : "") + digits_ + "e" + std::to_string(exponent_);
    return std::strtod(s.c_str(), nullptr);
}

} // namespace tsl::platform
