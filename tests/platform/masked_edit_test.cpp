// The masked number entry: writing values with "#"/"0" masks and the keys
// the box takes.
#include "platform/ui/masked_edit.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tsl::platform;

TEST(MaskedEdit, FormatsWithMasks) {
    struct Case {
        double value;
        const char* mask;
        QChar point;
        const char* expected;
    } cases[] = {
        {10.6, "0.000", '.', "10.600"},
        {10.5, "0.000", ',', "10,500"},
        {10.002, "##.000#", '.', "10.002"},
        {10.0016667, "##.000#", '.', "10.0017"},
        {0.5, "#.0", '.', ".5"},                 // no required digit before the point
        {0.00141421, "#0.0####", '.', "0.00141"},
        {0.0, "#0.0####", '.', "0.0"},
        {-3.14159, "###0.0####", '.', "-3.14159"},
        {-0.00001, "0.00", '.', "0.00"},         // no sign on a rounded zero
        {7.0, "#######0", '.', "7"},
        {2.5, "#######0", '.', "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatWithMask(c.value, QString::fromLatin1(c.mask), c.point), QString::fromLatin1(c.expected))
            << c.value << " " << c.mask;
}

TEST(MaskedEdit, TakesDigitsOneSeparatorAndALeadingMinus) {
    MaskedEdit e;
    e.setDecimalPoint(QLatin1Char(','));
    e.setEditFormat(QStringLiteral("##.000"));   // masks always write "." for the point
    e.setDisplayFormat(QStringLiteral("##.000"));
    e.show();
    QTest::keyClicks(&e, "-1x0,5,61");
    EXPECT_EQ(e.text(), "-10,561");   // the fourth decimal refused
    ASSERT_TRUE(e.value());
    EXPECT_DOUBLE_EQ(*e.value(), -10.561);
    e.clear();
    QTest::keyClicks(&e, "1-2");
    EXPECT_EQ(e.text(), "12");
    e.setValue(3.5);
    EXPECT_EQ(e.text(), "3,500");
    e.setText(QStringLiteral("1 234,5"));
    e.setThousandsSeparator(QLatin1Char(' '));
    ASSERT_TRUE(e.value());
    EXPECT_DOUBLE_EQ(*e.value(), 1234.5);
    e.clear();
    EXPECT_FALSE(e.value());
}
