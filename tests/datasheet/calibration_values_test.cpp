// The values of a stored datasheet that a calibration cannot use: each named
// by its row, column and value as stored, and none of a good datasheet.
#include "core/state.h"
#include "datasheet/calibration_values.h"

#include <gtest/gtest.h>

using namespace tsl::ds;
using Kind = UnusableValue::Kind;

namespace {

// A good step of each kind a worksheet judges, and a label and a text step.
Datasheet goodSheet() {
    Datasheet d;
    d.header.DatasheetName = QStringLiteral("Meter");
    StepArray& a = d.steps;
    a.redim(5);
    auto row = [&](int r, int type, const char* label, QVariant nominal, QVariant low, QVariant high, QVariant res) {
        a.set(r, Col::TestType, type);
        a.set(r, Col::TestStep, QString::fromLatin1(label));
        a.set(r, Col::TestValue, nominal);
        a.set(r, Col::LowLimit, low);
        a.set(r, Col::HighLimit, high);
        a.set(r, Col::Resolution, res);
    };
    row(0, 1, "1", "10", "9.9999980", "10.0000020", "7");
    row(1, 2, "2", "0.05", QVariant(), "0.05", "2");
    row(2, 3, "3", "5", "4.5E-1", QVariant(), QVariant());
    row(3, 7, "", QVariant(), QVariant(), QVariant(), QVariant());
    row(4, 9, "4", "Serial number?", QVariant(), QVariant(), QVariant());
    return d;
}

} // namespace

TEST(CalibrationValues, AGoodDatasheetHoldsNone) {
    EXPECT_TRUE(unusableForCalibration(goodSheet()).isEmpty());
    // A less-than step whose limit is stored as its low limit is judged by it.
    Datasheet d = goodSheet();
    d.steps.set(1, Col::HighLimit, QVariant());
    d.steps.set(1, Col::LowLimit, QStringLiteral("0.05"));
    EXPECT_TRUE(unusableForCalibration(d).isEmpty());
    // Digits past 15 are judged exactly; a resolution above 15 is written
    // with 15 places: neither is refused.
    d.steps.set(0, Col::LowLimit, QStringLiteral("9.99999800000000001"));
    d.steps.set(0, Col::Resolution, QStringLiteral("16"));
    EXPECT_TRUE(unusableForCalibration(d).isEmpty());
}

TEST(CalibrationValues, EveryValueACalibrationCannotUseIsNamed) {
    struct Case {
        int row, col;
        QVariant value;     // as the step holds it after the load
        Kind kind;
        QVariant stored;    // as named
    };
    const QVariant null;
    const Case cases[] = {
        {0, Col::TestValue, "NaN", Kind::NotANumber, "NaN"},
        {0, Col::LowLimit, "abc", Kind::NotANumber, "abc"},
        {0, Col::HighLimit, "", Kind::Missing, ""},
        {0, Col::HighLimit, null, Kind::Missing, null},
        {0, Col::LowLimit, " ", Kind::NotANumber, " "},
        {0, Col::TestValue, "0x10", Kind::NotANumber, "0x10"},
        {0, Col::HighLimit, "1e308", Kind::ExponentDigits, "1e308"},
        {0, Col::HighLimit, "inf", Kind::NotANumber, "inf"},
        {1, Col::HighLimit, "abc", Kind::NotANumber, "abc"},
        {2, Col::LowLimit, null, Kind::Missing, null},
        {0, Col::Resolution, "abc", Kind::NotPlaces, "abc"},
        {0, Col::Resolution, "-1", Kind::NotPlaces, "-1"},
        {0, Col::Resolution, "1.5", Kind::NotPlaces, "1.5"},
        {0, Col::TestType, 10, Kind::NoTestType, 10},
        {0, Col::TestType, 99, Kind::NoTestType, 99},
        {3, Col::TestType, -1, Kind::NoTestType, null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 col %2 %3").arg(c.row).arg(c.col).arg(c.value.toString()).toStdString());
        Datasheet d = goodSheet();
        d.steps.set(c.row, c.col, c.value);
        const QList<UnusableValue> found = unusableForCalibration(d);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].kind, c.kind);
        EXPECT_EQ(found[0].row, c.row);
        EXPECT_EQ(found[0].col, c.col);
        EXPECT_EQ(found[0].stored, c.stored);
    }
    // Values of steps that are not judged against limits are theirs.
    Datasheet d = goodSheet();
    d.steps.set(4, Col::LowLimit, QStringLiteral("abc"));
    d.steps.set(3, Col::Resolution, QStringLiteral("-1"));
    EXPECT_TRUE(unusableForCalibration(d).isEmpty());
}

// A value the load took otherwise than stored is named as stored: a limit
// written with a comma, a test type stored as -1.
TEST(CalibrationValues, ValuesTheLoadTookOtherwiseAreNamedAsStored) {
    Datasheet d = goodSheet();
    d.steps.set(0, Col::LowLimit, QStringLiteral("1.5"));
    d.steps.set(2, Col::TestType, QVariant());
    d.steps.step(2).unknownType = QStringLiteral("-1");
    d.storedAs = {{0, Col::LowLimit, QStringLiteral("1,5")}};
    const QList<UnusableValue> found = unusableForCalibration(d);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], (UnusableValue{Kind::DecimalComma, 0, QStringLiteral("1"), Col::LowLimit, QStringLiteral("1,5")}));
    EXPECT_EQ(found[1], (UnusableValue{Kind::NoTestType, 2, QStringLiteral("3"), Col::TestType, QStringLiteral("-1")}));

    tsl::core::resetState();
    EXPECT_EQ(unusableValuesNotice(QStringLiteral("Meter"), found),
              QStringLiteral("The datasheet \"Meter\" holds values that a calibration cannot use:\r\n"
                             "Row 1 (1), Low Limit: \"1,5\" is written with a decimal comma; a stored number has a "
                             "point\r\n"
                             "Row 3 (3), Test Type: \"-1\" is no test type\r\n"
                             "It cannot be calibrated against until these values are corrected in the Datasheet "
                             "Designer."));
}
