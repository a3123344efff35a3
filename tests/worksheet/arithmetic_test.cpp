// The worksheet's arithmetic as plain functions, and its tables.
#include "worksheet/arithmetic.h"
#include "worksheet/grid.h"

#include <array>
#include <gtest/gtest.h>

using namespace tsl::ws;

namespace {
tsl::platform::Decimal dec(const char* text) { return *tsl::platform::Decimal::read(QString::fromLatin1(text)); }
} // namespace

TEST(WorksheetArithmetic, MeanAndDeviationOfReadings) {
    struct Case {
        QStringList readings;
        QString mask, symbol, mean, deviation;
    };
    const Case cases[] = {
        {{"10.01", "10.03"}, "#0.00#", ".", "10.02", "0.01414"},
        {{"10,01", "10,03"}, "#0.00#", ",", "10,02", "0,01414"},
        {{"5", "5", "5"}, "#0.0", ".", "5.0", "0.0"},
        {{"7"}, "#0.0", ".", "", ""},   // one reading makes no average
        // The mean as its decimal text, rounded half away from zero: 1.005
        // and 2.675 are held in binary just below their halves.
        {{"1.005", "1.005"}, "#0.00", ".", "1.01", "0.0"},
        {{"2.675", "2.675"}, "#0.00", ".", "2.68", "0.0"},
        {{"-1.005", "-1.005"}, "#0.00", ".", "-1.01", "0.0"},
        {{"9.995", "9.995"}, "#0.00", ".", "10.00", "0.0"},
        {{"1,005", "1,005"}, "#0.00", ",", "1,01", "0,0"},
        // Both over the same readings: a text that is no number in the
        // notation in force counts in neither (neither as 0 nor as its
        // leading digits).
        {{"1,5", "7", "15", "1.5"}, "#0.0###", ".", "7.8333", "6.78847"},
        {{"0,4", "0.1", "0.2"}, "0.0#", ".", "0.15", "0.07071"},
        {{"0,4", "0.1"}, "0.0#", ".", "", ""},
        {{"0.0", "0.1"}, "0.0#", ".", "0.05", "0.07071"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readings.join(' ').toStdString());
        EXPECT_EQ(averageText(c.readings, c.mask, c.symbol.at(0), c.symbol), c.mean);
        EXPECT_EQ(standardDeviationText(c.readings, c.symbol), c.deviation);
    }
}

TEST(WorksheetArithmetic, ActualValueShiftsTheLimitsOfTheStepsType) {
    const QString fmt = stepFormat("2", "9.5");
    EXPECT_EQ(fmt, "0.00");
    EXPECT_EQ(stepFormat("", "9.50"), "###0.0####") << "no decimal places: the free mask";
    const tsl::platform::Decimal offset = actualOffset(dec("10.02"), "10");
    EXPECT_EQ(offset.text(), "0.02");
    const ShiftedStep t1 = shiftedStep(1, dec("10.02"), "V", "9.5", "10.5", offset, fmt, QLatin1Char(','));
    EXPECT_EQ(t1.testValue, "@10,02 V");
    // Only the number takes the decimal symbol; units are written as typed.
    EXPECT_EQ(shiftedStep(1, dec("10.02"), "V r.m.s.", "9.5", "10.5", offset, fmt, QLatin1Char(',')).testValue,
              "@10,02 V r.m.s.");
    EXPECT_EQ(t1.limits, "9,52" + QString(8, ' ') + "10,52");
    EXPECT_EQ(shiftedStep(2, dec("10.02"), "V", "", "10.5", offset, fmt, QLatin1Char('.')).limits, "10.52");
    EXPECT_EQ(shiftedStep(3, dec("10.02"), "V", "9.5", "", offset, fmt, QLatin1Char('.')).limits, "9.52");
    EXPECT_TRUE(shiftedStep(4, dec("10.02"), "", "", "", offset, fmt, QLatin1Char('.')).limits.isEmpty());
    const EntryMasks free = actualEntryMasks("10", "");
    EXPECT_EQ(free.display, "######0.0#######");
    EXPECT_EQ(actualEntryMasks("10.5", "2").edit, actualEntryMasks("10.5", "2").display);
    // The larger of the step's decimals and the nominal's own, and always a
    // units digit (a nominal 0 with one place shows 0,0, never ,0).
    const std::array<std::array<const char*, 4>, 7> masks = {{
        {"10", "3", "#0.000", "#0.000#"},
        {"10.5", "2", "#0.00", "#0.00#"},
        {"10.12345", "2", "#0.00000", "#0.00000#"},
        {"-5", "1", "0.0", "0.0#"},
        {"10", "0", "#######0", "#######0#"},
        {"0.1", "1", "0.0", "0.0#"},   // an average of 0.05 reads "0.05"
        {"0.0", "1", "0.0", "0.0#"},
    }};
    for (const auto& [nominal, res, entry, averaging] : masks) {
        SCOPED_TRACE(nominal);
        EXPECT_EQ(actualEntryMasks(nominal, res).display, entry);
        EXPECT_EQ(averagingMask(nominal, res), averaging);
    }
}

// A stored step of an older program may ask for any number of places: the
// formats made from it hold at most 15 (a billion zeros took all memory and
// ended the program in the calibration save).
TEST(WorksheetArithmetic, AStoredResolutionOfAnySizeFormatsWithAtMostFifteenPlaces) {
    const QString fifteen(15, QLatin1Char('0'));
    for (const char* res : {"15", "16", "999999999", "99999999999999999999", "1.0e+20", "1e308"}) {
        SCOPED_TRACE(res);
        EXPECT_EQ(stepFormat(res, "9.5"), "0." + fifteen);
        EXPECT_EQ(actualEntryMasks("10", res).display, "#0." + fifteen);
        EXPECT_EQ(averagingMask("10", res), "#0." + fifteen + "#");
        const ShiftedStep s = shiftedStep(1, dec("10.25"), "V", "9.5", "10.5", actualOffset(dec("10.25"), "10"),
                                          stepFormat(res, "9.5"), QLatin1Char('.'));
        EXPECT_EQ(s.testValue, "@10.250000000000000 V");
    }
    EXPECT_EQ(stepFormat("14", "9.5"), "0." + QString(14, QLatin1Char('0')));
}

// The format of a step's actual and shifted limits gets the decimals its
// numbers need, so that a limit is written as it is judged: the step's
// places otherwise, and never more than a double keeps.
TEST(WorksheetArithmetic, TheJudgedFormatWritesTheLimitsAsJudged) {
    struct Case {
        const char* format;
        QStringList numbers;   // nominal, actual, low, high
        const char* judged;
    } const cases[] = {
        {"0.0", {"0.0", "0,2", "-0.5", "0.5"}, "0.0"},
        {"0.0", {"0.0", "0,25", "-0.5", "0.5"}, "0.0#"},
        {"0.0", {"0.0", "0.25", "-0.5", "0.5"}, "0.0#"},
        {"0.0", {"0.25", "0.31", "0", "0.5"}, "0.0#"},
        {"#######0", {"10", "10", "9.4", "10.6"}, "#######0.#"},
        {"0.000", {"10", "10.50", "9.9", "10.1"}, "0.000"},   // trailing zeros need no place
        {"0.0", {"0", "1e-20", "-1", "1"}, "0.0#############"},
        {"#e-#", {"0", "0.25", "-1", "1"}, "#e-#"},   // only a plain mask is widened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers.join(' ').toStdString());
        EXPECT_EQ(judgedFormat(c.format, c.numbers), c.judged);
    }
    // Shown with it, the shifted limits are those judged.
    const QString fmt = judgedFormat(stepFormat("1", "-0.5"), {"0.0", "0.25", "-0.5", "0.5"});
    const ShiftedStep s = shiftedStep(1, dec("0.25"), "C", "-0.5", "0.5", actualOffset(dec("0.25"), "0.0"), fmt, QLatin1Char(','));
    EXPECT_EQ(s.testValue, "@0,25 C");
    EXPECT_EQ(s.limits, "-0,25" + QString(8, ' ') + "0,75");
    EXPECT_EQ(actualPlaces("0.0", "1"), 1);
    EXPECT_EQ(actualPlaces("0.25", "1"), 2);
    EXPECT_EQ(actualPlaces("10", "0"), 0);
}

// A table reads outside as the default value; a write outside changes
// nothing (and stops a debug build).
TEST(WorksheetGridTable, AddressedByRowThenColumn) {
    Grid<int> g(2, 3, 7);
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.cols(), 3);
    g.set(1, 2, 5);
    EXPECT_EQ(g.at(1, 2), 5);
    EXPECT_EQ(g.at(2, 1), 0) << "outside: the default value";
    g.resize(3, 4, 1);
    EXPECT_EQ(g.at(1, 2), 5) << "a resize keeps the cells inside both shapes";
    EXPECT_EQ(g.at(2, 3), 1);
    EXPECT_EQ(g.at(0, 0), 7);
#ifdef QT_NO_DEBUG
    g.set(3, 0, 9);
    EXPECT_EQ(g.at(3, 0), 0);
#endif
}
