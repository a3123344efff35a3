// The exact decimal numbers verdicts and figures are made of: what reads as
// one, their order, their sums and differences without rounding, and their
// quotients, roots and texts rounded half away from zero.
#include "platform/decimal.h"
#include "platform/number_mask.h"

#include <gtest/gtest.h>

using tsl::platform::Decimal;

namespace {

Decimal dec(const char* text) {
    const auto d = Decimal::read(QString::fromLatin1(text));
    EXPECT_TRUE(d) << text;
    return d.value_or(Decimal());
}

QString str(const Decimal& d) { return d.text(); }

} // namespace

TEST(Decimal, ReadsOnlyAWholeNumber) {
    struct Case {
        const char* text;
        QChar point;
        const char* value;   // nullptr: no number
    };
    const Case cases[] = {
        {"10.0000021", '.', "10.0000021"},
        {" -0.50 ", '.', "-0.5"},
        {"+7", '.', "7"},
        {"5.", '.', "5"},
        {".5", '.', "0.5"},
        {"1.5E-03", '.', "0.0015"},
        {"2e4", '.', "20000"},
        {"1E1000", '.', nullptr},    // four digits of exponent do not read
        {"1,5", ',', "1.5"},
        {"1,5", '.', nullptr},       // a comma is no point of the stored form
        {"1.5", ',', nullptr},
        {"NaN", '.', nullptr},
        {"inf", '.', nullptr},
        {"abc", '.', nullptr},
        {"", '.', nullptr},
        {" ", '.', nullptr},
        {"0x10", '.', nullptr},
        {"1 000", '.', nullptr},
        {"1.2.3", '.', nullptr},
        {".", '.', nullptr},
        {"-", '.', nullptr},
        {"1e", '.', nullptr},
        {"1e+", '.', nullptr},
        {"--1", '.', nullptr},
        {"1,000.5", '.', nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = Decimal::read(QString::fromLatin1(c.text), c.point);
        if (c.value) {
            ASSERT_TRUE(d);
            EXPECT_EQ(d->text(), QString::fromLatin1(c.value));
        } else {
            EXPECT_FALSE(d);
        }
    }
    // Three digits of exponent read: it is the datasheet's rules that say
    // such a limit is more than a step holds.
    const auto huge = Decimal::read(QStringLiteral("1e308"));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->text().size(), 309);
}

// The verdicts that single precision got wrong: a reading one digit past its
// limit is past it, and a reading equal to a limit in its decimal text is
// equal to it whatever the text's form.
TEST(Decimal, OrdersNumbersExactly) {
    EXPECT_GT(dec("10.0000021"), dec("10.0000020"));
    EXPECT_LT(dec("9.9999979"), dec("9.9999980"));
    EXPECT_GT(dec("1.00000011"), dec("1.00000010"));
    EXPECT_LT(dec("0.999999990000000"), dec("0.999999999999000"));
    EXPECT_GT(dec("1.000000000000001"), dec("1"));
    EXPECT_EQ(dec("10.5"), dec("10.500"));
    EXPECT_EQ(dec("1.05E1"), dec("10.5"));
    EXPECT_EQ(dec("0"), dec("-0.000"));
    EXPECT_LT(dec("-2"), dec("-1.5"));
    EXPECT_LT(dec("-0.001"), dec("0"));
    EXPECT_GT(dec("100"), dec("99.999999999999999"));
    EXPECT_LT(dec("0.1"), dec("1"));
}

TEST(Decimal, AddsSubtractsAndMultipliesWithoutRounding) {
    // The limits of a 15-place step shifted by an actual value.
    EXPECT_EQ(str(dec("0.999999999999000") + (dec("1.000000000000003") - dec("1"))), "0.999999999999003");
    EXPECT_EQ(str(dec("10.0000020") + dec("0.0000001")), "10.0000021");
    EXPECT_EQ(str(dec("0.1") + dec("0.2")), "0.3");
    EXPECT_EQ(str(dec("1") - dec("1.000000000001")), "-0.000000000001");
    EXPECT_EQ(str(dec("-5") + dec("5")), "0");
    EXPECT_EQ(str(dec("1E20") + dec("1E-20")), "100000000000000000000.00000000000000000001");
    EXPECT_EQ(str(dec("-1.5") * dec("0.7")), "-1.05");
    EXPECT_EQ(str(dec("123456789.123456789") * dec("1000")), "123456789123.456789");
    EXPECT_EQ(str(-dec("3")), "-3");
    EXPECT_EQ(str(dec("-3").abs()), "3");
}

TEST(Decimal, DividesAndRootsRoundedHalfAwayFromZero) {
    struct Case {
        const char* a;
        const char* b;
        int places;
        const char* quotient;
    };
    const Case cases[] = {
        {"2", "3", 4, "0.6667"},   {"-2", "3", 4, "-0.6667"}, {"1", "8", 2, "0.13"},  {"-1", "8", 2, "-0.13"},
        {"1", "3", 0, "0"},        {"7", "2", 0, "4"},        {"1", "1E-12", 2, "1000000000000"},
        {"0.000000000001", "0.000000000002", 2, "0.5"},
        {"100079992.22", "1", 2, "100079992.22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(c.a), QLatin1String(c.b)).toStdString());
        const auto q = Decimal::quotient(dec(c.a), dec(c.b), c.places);
        ASSERT_TRUE(q);
        EXPECT_EQ(str(*q), QString::fromLatin1(c.quotient));
    }
    EXPECT_FALSE(Decimal::quotient(dec("1"), dec("0"), 2));

    EXPECT_EQ(str(*Decimal::squareRoot(dec("2"), 5)), "1.41421");
    EXPECT_EQ(str(*Decimal::squareRoot(dec("0.0001"), 5)), "0.01");
    EXPECT_EQ(str(*Decimal::squareRoot(dec("0.25"), 0)), "1");      // 0.5 exactly: away from zero
    EXPECT_EQ(str(*Decimal::squareRoot(dec("0.2025"), 1)), "0.5");   // 0.45 exactly
    EXPECT_EQ(str(*Decimal::squareRoot(dec("1E-30"), 15)), "0.000000000000001");
    EXPECT_FALSE(Decimal::squareRoot(dec("-1"), 2));
}

TEST(Decimal, WritesWithItsPlaces) {
    struct Case {
        const char* value;
        int places;
        const char* text;
    };
    const Case cases[] = {
        {"1.005", 2, "1.01"},       {"-0.125", 2, "-0.13"},    {"-0.001", 2, "0.00"},
        {"10", 15, "10.000000000000000"},                      {"0.999999999999", 15, "0.999999999999000"},
        {"9.9999995", 6, "10.000000"},                         {"12.7", 0, "13"},
        {"0", 3, "0.000"},          {"1E-20", 3, "0.000"},     {"123", -1, "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dec(c.value).text(c.places), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(dec("-2.5").text(QLatin1Char(',')), "-2,5");
    EXPECT_EQ(str(dec("1.239").truncated(2)), "1.23");
    EXPECT_EQ(str(dec("-1.239").truncated(2)), "-1.23");
    EXPECT_EQ(dec("1.250").places(), 2);
    EXPECT_EQ(dec("1200").places(), 0);
    EXPECT_DOUBLE_EQ(dec("-10.0000021").toDouble(), -10.0000021);
}

// A mask shapes an exact number as it shapes a double, rounded half away
// from zero on the decimal value.
TEST(Decimal, MasksAsNumbersAreMasked) {
    using tsl::platform::formatWithMask;
    EXPECT_EQ(formatWithMask(dec("1.005"), "0.00"), "1.01");
    EXPECT_EQ(formatWithMask(dec("0.5"), "#.0", QLatin1Char(',')), ",5");
    EXPECT_EQ(formatWithMask(dec("0.5"), "#0.0", QLatin1Char(',')), "0,5");
    EXPECT_EQ(formatWithMask(dec("-0.00001"), "0.00"), "0.00");
    EXPECT_EQ(formatWithMask(dec("12.5"), "#0.0#"), "12.5");
    EXPECT_EQ(formatWithMask(dec("0.999999999999"), "0.000000000000000"), "0.999999999999000");
    EXPECT_EQ(formatWithMask(dec("100079992.2209"), "#0.0#"), "100079992.22");
}
