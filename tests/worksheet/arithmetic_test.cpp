// The worksheet's arithmetic as plain functions, and its tables.
#include "worksheet/arithmetic.h"
#include "worksheet/grid.h"

#include <gtest/gtest.h>

using namespace tsl::ws;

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
    const float offset = actualOffset(10.02, "10");
    EXPECT_NEAR(offset, 0.02, 1e-6);
    const ShiftedStep t1 = shiftedStep(1, 10.02, "V", "9.5", "10.5", offset, fmt, QLatin1Char(','));
    EXPECT_EQ(t1.testValue, "@10,02 V");
    EXPECT_EQ(t1.limits, "9,52" + QString(8, ' ') + "10,52");
    EXPECT_EQ(shiftedStep(2, 10.02, "V", "", "10.5", offset, fmt, QLatin1Char('.')).limits, "10.52");
    EXPECT_EQ(shiftedStep(3, 10.02, "V", "9.5", "", offset, fmt, QLatin1Char('.')).limits, "9.52");
    EXPECT_TRUE(shiftedStep(4, 10.02, "", "", "", offset, fmt, QLatin1Char('.')).limits.isEmpty());
    const EntryMasks free = actualEntryMasks("10", "");
    EXPECT_EQ(free.display, "######0.0#######");
    EXPECT_EQ(actualEntryMasks("10.5", "2").edit, actualEntryMasks("10.5", "2").display);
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
