// The per-step result rows of one unit, built from a worksheet (no
// database): which rows exist, their numbers, and what each column holds.
#include "../worksheet/sheet_support.h"
#include "calibration/result_rows.h"
#include "core/state.h"
#include "platform/ui/prompters.h"
#include "worksheet/worksheet.h"

#include <gtest/gtest.h>

using namespace tsl;
using tsl::cal::ResultRow;
namespace Mark = tsl::ws::Mark;
using tsl::ws::testing::sheetOf;
using tsl::ws::testing::stepOf;
namespace WsCol = tsl::ws::WsCol;

namespace {

constexpr int AF = ws::BaseColumnCount;   // the unit's As-Found column
constexpr int AL = AF + 1;

// The step of the examples: nominal 10 with limits 9.9 and 10.1, three
// decimal places, volts.
ds::Step tenVolts(const QString& label = QStringLiteral("1")) {
    return stepOf(1, label, QStringLiteral("DC volts"), QStringLiteral("10"), QStringLiteral("V"),
                  QStringLiteral("9.9"), QStringLiteral("10.1"), QStringLiteral("3"));
}

class ResultRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().AdjustmentThreshold = *platform::Decimal::read(QStringLiteral("0.70"));
        core::appOptions().Pass100 = true;
        core::appOptions().Beep = false;
    }
    void TearDown() override { core::resetState(); }

    void load(const std::vector<ds::Step>& steps, bool uutMeasures = true, int type = 0) {
        ds::Datasheet d = sheetOf(steps, true);
        d.header.UUTMeasures = uutMeasures;
        d.header.DataSheetType = type;
        sheet.Init_Worksheet_Columns();
        ASSERT_TRUE(sheet.layOut(d, 1));
        sheet.Add_UUT_Columns({QStringLiteral("A1")});
    }
    // Types a reading into a cell and judges it as the worksheet does.
    void enter(int row, const QString& text, int col = AF) {
        if (col == AL) sheet.Add_AsLeftColumn(AF);
        sheet.setCellText(row, col, text);
        sheet.judgeCell(row, col);
    }
    void setActual(int row, const QString& actual) { sheet.setCellText(row, WsCol::Actual, actual); }
    std::vector<ResultRow> rows() {
        return cal::Full_Results_Rows(sheet, AF, QStringLiteral("CTAG"), QStringLiteral("MTAG"));
    }

    platform::ScriptedPrompter prompter;
    ws::Worksheet sheet;
};

// The column of a row, or "<none>" when the row does not carry it.
QString col(const ResultRow& r, const char* name) {
    return r.has(QString::fromLatin1(name)) ? r.text(QString::fromLatin1(name)) : QStringLiteral("<none>");
}

} // namespace

// Nominal 10 with the actual value 10.5: the limits move to 10.4 and 10.6,
// and each reading is measured from the actual value.
TEST_F(ResultRowsTest, InsideLimitsReadingsAgainstAnActualValue) {
    struct Case {
        const char* reading;
        const char* mark;
        const char* dev;
        const char* tol;
        const char* rel;
        const char* condition;
        const char* status;
    };
    const Case cases[] = {
        {"10.55", "pass", "0.050", "50.0", "0.5", "<none>", "Pass"},
        {"10.58", "pass", "0.080", "80.0", "0.8", "Marginal", "Pass"},
        {"10.7", "fail", "0.200", "200.0", "2.0", "Notify User", "Fail"},
        {"10.5", "pass", "0.000", "0.0", "0.0", "<none>", "Pass"},
        {"10.42", "pass", "-0.080", "80.0", "-0.8", "Marginal", "Pass"},
        {"10.3", "fail", "-0.200", "200.0", "-2.0", "Notify User", "Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        load({tenVolts()});
        setActual(0, "10.5");
        enter(0, QString::fromLatin1(c.reading));
        ASSERT_EQ(sheet.mark(0, AF), QString::fromLatin1(c.mark));
        const auto r = rows();
        ASSERT_EQ(r.size(), 1u);
        const ResultRow& row = r[0];
        EXPECT_EQ(col(row, "lower_limit"), "10.400");
        EXPECT_EQ(col(row, "upper_limit"), "10.600");
        EXPECT_EQ(col(row, "uut_res"), "0.001");
        EXPECT_EQ(col(row, "nominal"), "10");
        EXPECT_EQ(col(row, "sys_actual"), "10.5");
        EXPECT_EQ(col(row, "dev"), QString::fromLatin1(c.dev));
        EXPECT_EQ(col(row, "error"), QString::fromLatin1(c.dev));
        EXPECT_EQ(col(row, "tol_err"), QString::fromLatin1(c.tol));
        EXPECT_EQ(col(row, "rel_err"), QString::fromLatin1(c.rel));
        EXPECT_EQ(col(row, "condition"), QString::fromLatin1(c.condition));
        EXPECT_EQ(col(row, "test_status"), QString::fromLatin1(c.status));
        EXPECT_EQ(col(row, "uut_ind"), sheet.cellText(0, AF));
    }
}

// The whole As-Found row of an inside-limits step, column by column in the
// order it is written.
TEST_F(ResultRowsTest, InsideLimitsRowColumnsInOrder) {
    ds::Step s = tenVolts();
    s.setCell(ds::Col::TUR, QStringLiteral("4:1"));
    s.setCell(ds::Col::Uncertainty, QStringLiteral("0.002"));
    load({s});
    enter(0, "10.08");
    const ResultRow row = rows().at(0);
    const QStringList expected = {
        "row_num", "test_step", "test_desc", "nominal", "cpt", "nominal_u", "sys_actual", "fixq", "sys_actual_u",
        "fixq_u", "uut_ind", "varq", "uut_ind_u", "varq_u", "measurement", "measurement_u", "dev", "dev_u", "error",
        "error_u", "rel_err", "rel_err_u", "tol_err", "tol_err_u", "condition", "lower_limit", "lower_limit_u",
        "upper_limit", "upper_limit_u", "fsc", "result_type", "test_status", "meas_flag", "accred", "uut_res", "tur",
        "exp_uncert", "mtag", "ctag"};
    EXPECT_EQ(row.columns, expected);
    EXPECT_EQ(row.value("row_num"), QVariant(0));
    EXPECT_EQ(col(row, "fsc"), ">pass<");
    EXPECT_EQ(col(row, "result_type"), "Numeric");
    EXPECT_EQ(col(row, "error_u"), "V ");   // the As-Found error's units end with a blank
    EXPECT_EQ(col(row, "dev_u"), "V");
    EXPECT_EQ(col(row, "condition"), "Marginal");
    EXPECT_EQ(col(row, "meas_flag"), "1");
    EXPECT_EQ(col(row, "accred"), "0");
    EXPECT_EQ(col(row, "tur"), "4:1");
    EXPECT_EQ(col(row, "exp_uncert"), "0.002");
    EXPECT_EQ(col(row, "mtag"), "MTAG");
    EXPECT_EQ(col(row, "ctag"), "CTAG");

    // A step without nominal, TUR or uncertainty leaves those columns out.
    load({stepOf(1, "2", "d", QVariant(), "V", "9.9", "10.1", "3")});
    const ResultRow bare = rows().at(0);
    for (const char* none : {"nominal", "cpt", "sys_actual", "fixq", "uut_ind", "tur", "exp_uncert"})
        EXPECT_FALSE(bare.has(QString::fromLatin1(none))) << none;
    EXPECT_EQ(col(bare, "nominal_u"), "V");
}

// The As-Left row of a step measures from the actual value too; its
// deviation is never negative and its sign follows whether the unit under
// test measures or sources.
TEST_F(ResultRowsTest, AsLeftRowFollowsTheUnitsDirection) {
    struct Case {
        bool measures;
        const char* rel;
    };
    for (const Case& c : {Case{true, "0.5"}, Case{false, "-0.5"}}) {
        SCOPED_TRACE(c.measures);
        load({tenVolts()}, c.measures);
        setActual(0, "10.5");
        enter(0, "10.7");
        enter(0, "10.45", AL);
        const auto r = rows();
        ASSERT_EQ(r.size(), 2u);
        const ResultRow& found = r[0];
        const ResultRow& left = r[1];
        EXPECT_EQ(col(found, "dev"), "0.200");
        EXPECT_EQ(col(found, "test_status"), "Fail");
        EXPECT_EQ(left.value("row_num"), QVariant(1));
        EXPECT_EQ(col(left, "uut_ind"), "10.450");
        EXPECT_EQ(col(left, "dev"), "0.050");
        EXPECT_EQ(col(left, "error_u"), "V");
        EXPECT_EQ(col(left, "rel_err"), QString::fromLatin1(c.rel));
        EXPECT_EQ(col(left, "tol_err"), "50.0");
        EXPECT_EQ(col(left, "condition"), "<none>");
        EXPECT_EQ(col(left, "test_status"), "Pass");
        EXPECT_EQ(col(left, "meas_flag"), c.measures ? "1" : "0");
        EXPECT_EQ(col(found, "test_step"), "1 (as-found)");
        EXPECT_EQ(col(left, "test_step"), "1 (as-left)");
    }
}

// As-Left readings on the second step only: four rows, numbered in the order
// written, the suffixes on the second step's rows only.
TEST_F(ResultRowsTest, RowsAreNumberedInTheOrderWritten) {
    load({tenVolts("1"), tenVolts("2"), tenVolts("3")});
    for (int r = 0; r < 3; ++r) enter(r, "10.0");
    enter(1, "10.02", AL);
    const auto r = rows();
    ASSERT_EQ(r.size(), 4u);
    const char* steps[] = {"1", "2 (as-found)", "2 (as-left)", "3"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[size_t(i)].value("row_num"), QVariant(i));
        EXPECT_EQ(col(r[size_t(i)], "test_step"), QString::fromLatin1(steps[i]));
    }
    EXPECT_EQ(col(r[2], "uut_ind"), "10.020");
}

// The marginal band and the boundaries of a fail.
TEST_F(ResultRowsTest, MarginalAndNotifyAtTheirEdges) {
    struct Case {
        bool pass100;
        const char* reading;
        const char* condition;
    };
    const Case cases[] = {
        {true, "10.07", "<none>"},        // 0.7 of the tolerance is the threshold itself
        {true, "10.071", "Marginal"},
        {true, "10.1", "Marginal"},       // on the limit: the whole tolerance, still a pass
        {false, "10.1", "Notify User"},   // on the limit without pass100: judged a fail
        {true, "10.101", "Notify User"},
        {true, "9.93", "<none>"},
        {true, "9.929", "Marginal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        core::appOptions().Pass100 = c.pass100;
        load({tenVolts()});
        enter(0, QString::fromLatin1(c.reading));
        EXPECT_EQ(col(rows().at(0), "condition"), QString::fromLatin1(c.condition));
    }
}

// Less-than and greater-than steps report a failure as a condition only;
// they carry no deviation or error columns.
TEST_F(ResultRowsTest, LessAndGreaterThanSteps) {
    struct Case {
        int type;
        const char* reading;
        const char* condition;
        const char* upper;
        const char* lower;
        const char* fsc;
    };
    const Case cases[] = {
        {2, "4", "<none>", "5.00", "<none>", "<pass"},
        {2, "6", "Notify User", "5.00", "<none>", "<pass"},
        {3, "6", "<none>", "<none>", "5.00", ">pass"},
        {3, "4", "Notify User", "<none>", "5.00", ">pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        const QVariant limit = QStringLiteral("5");
        load({stepOf(c.type, "1", "limit", "5", "V", c.type == 3 ? limit : QVariant(), c.type == 2 ? limit : QVariant(),
                     "2")});
        enter(0, QString::fromLatin1(c.reading));
        const ResultRow row = rows().at(0);
        EXPECT_EQ(col(row, "condition"), QString::fromLatin1(c.condition));
        EXPECT_EQ(col(row, "upper_limit"), QString::fromLatin1(c.upper));
        EXPECT_EQ(col(row, "lower_limit"), QString::fromLatin1(c.lower));
        EXPECT_EQ(col(row, "fsc"), QString::fromLatin1(c.fsc));
        for (const char* none : {"dev", "error", "rel_err", "tol_err"}) EXPECT_FALSE(row.has(QString::fromLatin1(none)));
    }
}

// Y = Pass and Y = Fail steps keep the answer as typed, with the question as
// their nominal.
TEST_F(ResultRowsTest, YesNoSteps) {
    struct Case {
        int type;
        const char* answer;
        const char* fsc;
        const char* condition;
        const char* status;
    };
    const Case cases[] = {
        {4, "Y", "Ypass", "<none>", "Pass"},
        {4, "N", "Ypass", "Notify User", "Fail"},
        {5, "N", "Npass", "<none>", "Pass"},
        {5, "Y", "Npass", "Notify User", "Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        load({stepOf(c.type, "4", "Display", "Segments lit?", QVariant(), QVariant(), QVariant())});
        enter(0, QString::fromLatin1(c.answer));
        const ResultRow row = rows().at(0);
        for (const char* name : {"uut_ind", "varq", "measurement"}) EXPECT_EQ(col(row, name), QString::fromLatin1(c.answer));
        EXPECT_EQ(col(row, "fsc"), QString::fromLatin1(c.fsc));
        EXPECT_EQ(col(row, "result_type"), "Text");
        EXPECT_EQ(col(row, "nominal"), "Segments lit?");
        EXPECT_EQ(col(row, "condition"), QString::fromLatin1(c.condition));
        EXPECT_EQ(col(row, "test_status"), QString::fromLatin1(c.status));
        EXPECT_FALSE(row.has("sys_actual"));
        EXPECT_FALSE(row.has("uut_res"));
    }
}

// N/A, unread (hibernated) and As-Left readings beside them.
TEST_F(ResultRowsTest, NotApplicableAndUnreadSteps) {
    load({tenVolts("1"), tenVolts("2"), tenVolts("3")});
    sheet.setMark(0, AF, Mark::NA);
    sheet.setCellText(0, AF, QStringLiteral("N/A"));
    enter(0, "10.0", AL);
    enter(2, "10.0", AL);   // step 2 and 3 are not read as found
    const auto r = rows();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(col(r[0], "test_status"), "N/A");
    EXPECT_EQ(col(r[1], "test_status"), "N/A");
    EXPECT_EQ(col(r[2], "test_status"), "Incomplete");
    EXPECT_EQ(col(r[3], "test_status"), "Incomplete");
    EXPECT_EQ(col(r[4], "test_status"), "Incomplete");
    EXPECT_EQ(col(r[4], "test_step"), "3 (as-left)");
    for (const ResultRow& row : r) {
        EXPECT_FALSE(row.has("uut_ind"));
        EXPECT_FALSE(row.has("dev"));
        EXPECT_TRUE(row.has("sys_actual"));   // the step's data is there all the same
    }
}

// An As-Left cell set to N/A beside a judged As-Found reading: the As-Left
// row has no reading to measure, and the save goes on.
TEST_F(ResultRowsTest, AsLeftNotApplicableBesideAReading) {
    load({tenVolts()});
    enter(0, "10.3");
    sheet.Add_AsLeftColumn(AF);
    sheet.setMark(0, AL, Mark::NA);
    sheet.setCellText(0, AL, QStringLiteral("N/A"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(col(r[1], "uut_ind"), "N/A");
    EXPECT_FALSE(r[1].has("dev"));
    EXPECT_FALSE(r[1].has("tol_err"));
    EXPECT_EQ(col(r[1], "test_status"), "Incomplete");
    EXPECT_EQ(col(r[0], "condition"), "Notify User");
}

// Blank lines, labels, checks and text entries.
TEST_F(ResultRowsTest, StepsWithoutLimits) {
    load({stepOf(0, "a", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()),
          stepOf(0, "b", "Section", QVariant(), QVariant(), QVariant(), QVariant()),
          stepOf(7, "c", "Warm up 30 min", QVariant(), QVariant(), QVariant(), QVariant()),
          stepOf(7, "d", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()),
          stepOf(8, "e", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()),
          stepOf(8, "f", "Output", QVariant(), QVariant(), QVariant(), QVariant()),
          stepOf(6, "g", QVariant(), "Fan turns", QVariant(), QVariant(), QVariant()),
          stepOf(6, "h", "Case", "Clean", QVariant(), QVariant(), QVariant()),
          stepOf(9, "i", "Firmware", QVariant(), QVariant(), QVariant(), QVariant())});
    enter(6, "Checked");
    sheet.setMark(7, AF, Mark::NA);
    sheet.setCellText(7, AF, QStringLiteral("N/A"));
    enter(8, "v1.2");
    const auto r = rows();
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].columns, (QStringList{"row_num", "mtag", "ctag"}));
    EXPECT_EQ(r[1].columns, (QStringList{"row_num", "test_step", "test_desc", "mtag", "ctag"}));
    EXPECT_EQ(r[2].columns, (QStringList{"row_num", "remark", "test_step", "fsc", "mtag", "ctag"}));
    EXPECT_EQ(col(r[2], "remark"), "Warm up 30 min");
    EXPECT_EQ(col(r[2], "fsc"), "label");
    EXPECT_EQ(col(r[3], "fsc"), "label");
    EXPECT_FALSE(r[4].has("fsc"));   // a bold label without description
    EXPECT_EQ(col(r[5], "fsc"), "bold");
    EXPECT_EQ(r[6].columns,
              (QStringList{"row_num", "test_step", "test_desc", "nominal", "varq", "uut_ind", "fsc", "mtag", "ctag"}));
    EXPECT_EQ(col(r[6], "test_desc"), "");   // a Null description stored empty
    EXPECT_EQ(col(r[6], "nominal"), "Fan turns");
    EXPECT_EQ(col(r[6], "uut_ind"), "Checked");
    EXPECT_EQ(col(r[6], "fsc"), "check");
    EXPECT_EQ(col(r[7], "test_desc"), "Clean");   // a check set to N/A describes itself by its test value
    EXPECT_EQ(col(r[7], "test_status"), "N/A");
    EXPECT_EQ(col(r[8], "uut_ind"), "v1.2");
    EXPECT_EQ(col(r[8], "fsc"), "text");
    for (int i = 0; i < 9; ++i)
        if (i != 7) EXPECT_FALSE(r[size_t(i)].has("test_status")) << i;
}

// A transducer datasheet carries the step's input on every numeric row.
TEST_F(ResultRowsTest, TransducerStepsCarryTheirInput) {
    ds::Step s = tenVolts();
    s.setCell(ds::Col::InputValue, QStringLiteral("4.5"));
    s.setCell(ds::Col::InputUnits, QStringLiteral("mA"));
    load({s, stepOf(7, "x", "Label", QVariant(), QVariant(), QVariant(), QVariant())}, true, 1);
    enter(0, "10.0");
    const auto r = rows();
    EXPECT_EQ(col(r[0], "dc_offset"), "4.5");
    EXPECT_EQ(col(r[0], "dc_offset_u"), "mA");
    EXPECT_FALSE(r[1].has("dc_offset"));

    // A standard datasheet has no such columns.
    load({tenVolts()});
    enter(0, "10.0");
    EXPECT_FALSE(rows().at(0).has("dc_offset"));
}

// In a locale with a decimal comma every number is stored with a point:
// readings, deviations, limits, the resolution, the averaging deviation and
// the transducer input.
TEST_F(ResultRowsTest, NumbersAreStoredWithAPointInACommaLocale) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    ds::Step s = tenVolts();
    s.setCell(ds::Col::InputValue, QStringLiteral("4.5"));
    s.setCell(ds::Col::InputUnits, QStringLiteral("mA"));
    load({s}, true, 1);
    setActual(0, "10,5");
    enter(0, "10,55");
    sheet.setNumMeas(0, AF, 3);
    sheet.setSDev(0, AF, QStringLiteral("0,012"));
    const ResultRow row = rows().at(0);
    EXPECT_EQ(col(row, "uut_ind"), "10.550");
    EXPECT_EQ(col(row, "sys_actual"), "10.5");
    EXPECT_EQ(col(row, "dev"), "0.050");
    EXPECT_EQ(col(row, "rel_err"), "0.5");
    EXPECT_EQ(col(row, "lower_limit"), "10.400");
    EXPECT_EQ(col(row, "uut_res"), "0.001");
    EXPECT_EQ(col(row, "dc_offset"), "4.5");
    EXPECT_EQ(row.value("num_meas"), QVariant(3));
    EXPECT_EQ(col(row, "sdev"), "0.012");
}

// Display masks and resolutions.
TEST_F(ResultRowsTest, MasksAndResolutions) {
    struct Case {
        QVariant res;
        const char* low;
        const char* lower;
        const char* uutRes;
    };
    const Case cases[] = {
        {QStringLiteral("3"), "9.9", "9.900", "0.001"},
        {QStringLiteral("1"), "9.9", "9.9", "0.1"},
        // "#######0", with the limit's own decimal: stored as it is judged.
        {QStringLiteral("0"), "9.9", "9.9", "<none>"},
        {QVariant(), "9.9", "9.9", "<none>"},             // "###0.0####"
        {QStringLiteral(""), "0.25", "0.25", "<none>"},   // an empty resolution as no resolution
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        load({stepOf(1, "1", "d", "10", "V", QString::fromLatin1(c.low), "11", c.res)});
        enter(0, "10");
        const ResultRow row = rows().at(0);
        EXPECT_EQ(col(row, "lower_limit"), QString::fromLatin1(c.lower));
        EXPECT_EQ(col(row, "uut_res"), QString::fromLatin1(c.uutRes));
    }
}

// A stored limit is the limit the reading was judged against, however many
// decimals the step has: an actual or a limit with more is stored with
// them, not rounded to the step's places (rounded, 0.75 was stored 0.8 and
// a reading of 0.8 read as failed on its upper limit). The reading reads
// against the stored limits as it was judged.
TEST_F(ResultRowsTest, AStoredLimitIsTheLimitJudged) {
    struct Case {
        const char* nominal;
        const char* low;
        const char* high;
        QVariant res;
        const char* actual;
        const char* reading;
        const char* lower;
        const char* upper;
        const char* status;
    } const cases[] = {
        {"0.0", "-0.5", "0.5", QStringLiteral("1"), "0.25", "0.8", "-0.25", "0.75", "Fail"},
        {"0.0", "-0.5", "0.5", QStringLiteral("1"), "0.2", "0.7", "-0.3", "0.7", "Pass"},
        {"0.25", "0", "0.5", QStringLiteral("1"), "0.31", "0.6", "0.06", "0.56", "Fail"},
        {"10", "9.4", "10.6", QStringLiteral("0"), "10", "11", "9.4", "10.6", "Fail"},
        {"10", "9.9", "10.1", QStringLiteral("3"), "10.5", "10.6", "10.400", "10.600", "Pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actual);
        load({stepOf(1, "1", "d", QString::fromLatin1(c.nominal), "V", QString::fromLatin1(c.low),
                     QString::fromLatin1(c.high), c.res)});
        setActual(0, QString::fromLatin1(c.actual));
        enter(0, QString::fromLatin1(c.reading));
        const ResultRow row = rows().at(0);
        EXPECT_EQ(col(row, "sys_actual"), QString::fromLatin1(c.actual));
        EXPECT_EQ(col(row, "lower_limit"), QString::fromLatin1(c.lower));
        EXPECT_EQ(col(row, "upper_limit"), QString::fromLatin1(c.upper));
        EXPECT_EQ(col(row, "test_status"), QString::fromLatin1(c.status));
        const double reading = col(row, "uut_ind").toDouble();
        const bool inside = col(row, "lower_limit").toDouble() <= reading && reading <= col(row, "upper_limit").toDouble();
        EXPECT_EQ(inside, col(row, "test_status") == QLatin1String("Pass")) << col(row, "uut_ind").toStdString();
    }
}

// Notes are kept as typed; a report label with a description keeps that as
// its remark.
TEST_F(ResultRowsTest, NotesAreKeptAsTyped) {
    load({tenVolts(), stepOf(7, "L", "Label text", QVariant(), QVariant(), QVariant(), QVariant())});
    enter(0, "10.0");
    sheet.setNote(0, AF, QStringLiteral("  Operator's note: it's \"fine\"  "));
    sheet.setNote(1, AF, QStringLiteral("a note on the label"));
    const auto r = rows();
    EXPECT_EQ(col(r[0], "remark"), "Operator's note: it's \"fine\"");
    EXPECT_EQ(r[1].columns.count("remark"), 1);
    EXPECT_EQ(col(r[1], "remark"), "Label text");
}
