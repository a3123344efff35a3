// The seven example datasheets of the Examples menu, cell by cell: every row
// each example writes, and its header, as the designer holds them after it
// has loaded (English, "." as decimal separator, the format 1.00).
#include "core/numbers.h"
#include "core/state.h"
#include "designer/designer.h"
#include "designer/examples.h"
#include "fake_window.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::designer;
using designer::testing::FakeWindow;
namespace Col = ds::Col;

namespace {

// Columns 1 to 11 of one row: description, type, input value, input units,
// test value, units, low, high, resolution, TUR, uncertainty.
using Cells = std::array<const char*, 11>;

// Pairs an example with the rows it should leave in the step array; the row test compares the
// array's row count with rows.size() first, so a missing or extra row fails before any cell is
// compared.
struct ExampleRows {
    Example example;
    std::vector<Cells> rows;
};

// The rows as the examples are specified, transcribed from their tables.
const std::vector<ExampleRows>& expectedRows() {
    // Built once, on the first call, as a function-local static that every test shares. Each cell
    // is the exact text the step array should return, trailing spaces ("5.0 ", "0.5850 ") and the
    // µ and ° signs included, compared after QString::fromUtf8.
    static const std::vector<ExampleRows> all = {
        {Example::FourLine,
         {
             {"Test 1", "1", "", "", "1.00", "V", "0.98", "1.02", "2", "18", "1.1 mv"},
             {"Test 2", "1", "", "", "2.00", "V", "1.96", "2.04", "2", "16", "1.25 mv"},
             {"Test 3", "1", "", "", "3.00", "V", "2.94", "3.06", "2", "22", "909 µv"},
             {"Test 4", "1", "", "", "4.00", "V", "3.92", "4.08", "2", "28", "714 µv"},
         }},
        {Example::TestTypes,
         {
             {"General Tests", "8", "", "", "", "", "", "", "", "", ""},
             {"Connector", "6", "", "", "Check - Threads are OK", "", "", "", "", "", ""},
             {"Noise", "5", "", "", "Is fan noisy?", "", "", "", "", "", ""},
             {"Open Input Test", "4", "", "", "Reading between 1.25 and 3.47", "", "", "", "", "", ""},
             {"", "0", "", "", "", "", "", "", "", "", ""},
             {"Performance Tests", "8", "", "", "", "", "", "", "", "", ""},
             {"Frequency Measure", "1", "", "", "12.00", "Mhz", "10.80", "13.20", "2", "4.86", "453 Hz"},
             {"Residual Noise", "2", "", "", "6.50", "µV", "", "6.50", "2", "6.6", "0.1 µV"},
             {"Minimum Power", "3", "", "", "13.50", "dbm", "13.50", "", "2", "4.8", "0.1 dbm"},
             {"", "0", "", "", "", "", "", "", "", "", ""},
             {"Enter case color", "9", "", "", "", "", "", "", "", "", ""},
         }},
        {Example::Dmm,
         {
             {"General Tests", "8", "", "", "", "", "", "", "", "", ""},
             {"Fuse Check", "6", "", "", "10A fuse OK?", "", "", "", "", "", ""},
             {"Display test", "4", "", "", "All display segments functional?", "", "", "", "", "", ""},
             {"dc Volts", "8", "", "", "", "", "", "", "", "", ""},
             {"1v Range", "1", "", "", "1.000000", "V", "0.999968", "1.000032", "6", "6.67", "4.8µv"},
             {"10v Range", "1", "", "", "10.000000", "V", "9.999710", "10.000290", "6", "8.78", "34µv"},
             {"100v Range", "1", "", "", "100.0000", "V", "99.9956", "100.0044", "4", "9.78", "450µv"},
             {"ac Volts", "8", "", "", "", "", "", "", "", "", ""},
             {"1v Range @20Khz", "1", "", "", "1.0000", "V", "0.9991", "1.0009", "4", "15.80", "57µv"},
             {"10v Range  @20Khz", "1", "", "", "10.000", "V", "9.991", "10.009", "3", "16.67", "540µv"},
             {"100v Range @20Khz", "1", "", "", "100.00", "V", "99.91", "100.09", "2", "13.43", "6.7mv"},
         }},
        {Example::PressureGauge,
         {
             {"Zero", "1", "", "", "0.0", "PSIG", "-0.3", "0.3", "", "", ""},
             {"", "1", "", "", "100.0", "PSIG", "99.0", "101.0", "", "", ""},
             {"", "1", "", "", "200.0", "PSIG", "198.0", "202.0", "", "", ""},
             {"", "1", "", "", "300.0", "PSIG", "297.0", "303.0", "", "", ""},
             {"", "1", "", "", "400.0", "PSIG", "396.0", "404.0", "", "", ""},
             {"Full Scale", "1", "", "", "500.0", "PSIG", "495.0", "505.0", "", "", ""},
         }},
        {Example::Ammeter,
         {
             {"Fuse check", "6", "", "", "Is the fuse OK?", "", "", "", "", "", ""},
             {"Segment check", "6", "", "", "Are all display segments OK?", "", "", "", "", "", ""},
             {"Zero test", "2", "", "", "0.000", "A", "", "0.002", "", "", ""},
             {"Full-scale", "1", "", "", "1.000", "A", "0.997", "1.003", "", "", ""},
         }},
        {Example::Micrometer,
         {
             {"", "6", "", "", "Item is clean and undamaged", "", "", "", "", "", ""},
             {"", "6", "", "", "Thimble moves freely", "", "", "", "", "", ""},
             {"Anvil face flatness", "2", "", "", "0.0", "micro inch", "", "5.0 ", "", "", ""},
             {"Spindle face flatness", "2", "", "", "0.0", "micro inch", "", "5.0", "", "", ""},
             {"Zero test", "2", "", "", "0.0", "inch", "", "1.0", "", "", ""},
             {"Length tests", "1", "", "", "0.1950", "inch", "0.1949", "0.1951", "", "", ""},
             {"", "1", "", "", "0.3900", "inch", "0.3899", "0.3901", "", "", ""},
             {"", "1", "", "", "0.5850 ", "inch", "0.5849", "0.5851", "", "", ""},
             {"", "1", "", "", "0.7800", "inch", "0.7799", "0.7801", "", "", ""},
             {"", "1", "", "", "1.0000", "inch", "0.9999", "1.0001", "", "", ""},
         }},
        {Example::Transducer,
         {
             {"", "6", "", "", "Check water proof seals", "", "", "", "", "", ""},
             {"", "6", "", "", "Be sure there are no frayed wires", "", "", "", "", "", ""},
             {"", "1", "-25.0000", "°C", "4.0000", "mA", "3.9800", "4.0200", "4", "", ""},
             {"", "1", "0.0000", "°C", "7.2000", "mA", "7.1640", "7.2360", "4", "", ""},
             {"", "1", "25.0000", "°C", "10.4000", "mA", "10.3480", "10.4520", "4", "", ""},
             {"", "1", "50.0000", "°C", "13.6000", "mA", "13.5320", "13.6680", "4", "", ""},
             {"", "1", "75.0000", "°C", "16.8000", "mA", "16.7160", "16.8840", "4", "", ""},
             {"", "1", "100.0000", "°C", "20.0000", "mA", "19.9000", "20.1000", "4", "", ""},
             {"Done - Return to tool crib", "0", "", "", "", "", "", "", "", "", ""},
         }},
    };
    // The static outlives every caller, so handing out a reference is sound.
    return all;
}

// The header fields each example writes.
struct ExpectedHeader {
    // Each field below is compared with the DS_InfoType field of the same meaning after loading.
    // Version has no field here because every example is expected to write "1.0".
    Example example;
    const char* name;
    const char* manufacturer;
    const char* model;
    const char* description;
    const char* interval;
    const char* intervalType;
    // "Ann Smith" matches the UserFullName that SetUp puts in the session; the Micrometer entry
    // expects a different author.
    const char* author;
    // Compared with DataSheetType: only the Transducer entry expects 1, all others 0.
    int type;
};

// One entry for each of the seven examples. The header test walks this array on its own, so its
// order need not match expectedRows.
const ExpectedHeader kHeaders[] = {
    {Example::FourLine, "4 Line Datasheet", "", "", "A simple 4 line datasheet", "12", "M", "Ann Smith", 0},
    {Example::TestTypes, "Test Types", "", "", "Display of Test Types", "12", "M", "Ann Smith", 0},
    {Example::Dmm, "dmm", "Drevant", "7Q31B DMM", "Using 4R27C", "12", "M", "Ann Smith", 0},
    {Example::PressureGauge, "Pressure Gauge", "", "", "", "6", "M", "Ann Smith", 0},
    {Example::Ammeter, "Ammeter", "", "", "", "24", "M", "Ann Smith", 0},
    {Example::Micrometer, "Micrometer", "", "", "1 inch outside micrometer", "90", "D", "Drevant Corporation", 0},
    {Example::Transducer, "TC to mA transducer", "", "", "", "12", "M", "Ann Smith", 1},
};

// Each test starts from a reset state, with the globals that shape the loaded text fixed: "." as
// the decimal symbol, so the expected "12.00" is not compared with "12,00", and the step format
// "1.00" that the row test's labels start from.
class Examples : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::appOptions().AutoRenumber = false;
        core::session().UserFullName = QStringLiteral("Ann Smith");
    }
    // Resetting here keeps the dot separator, the step format and the session name from reaching
    // later tests.
    void TearDown() override { core::resetState(); }

    // Loads an example over a datasheet of other rows and another header.
    void load(Example e) {
        d.steps().redim(3);
        d.steps().set(2, Col::TUR, QStringLiteral("99"));
        d.editor().dsInfo().Description = QStringLiteral("left over");
        ASSERT_TRUE(loadExample(d, e, trans));
        // gtest builds the streamed message only when the assertion fails, so front() is reached
        // only while messages is non-empty.
        ASSERT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
    }

    // The declaration order matters: w registers itself with d in its constructor, so d must be
    // built first. Members are destroyed in reverse order, so w detaches before d goes.
    Designer d;
    FakeWindow w{d};
    platform::ScriptedPrompter prompter;
    // Passed to loadExample together with d.
    ds::TransducerPanel trans;
};

// For each example the step column is checked against a label that starts at "1.00". Columns
// TestDesc through Uncertainty are checked against Cells index c - 1; with TestDesc as column 1 it
// reads Cells[0], the description.
TEST_F(Examples, EveryRowHoldsTheSpecifiedCells) {
    for (const ExampleRows& ex : expectedRows()) {
        SCOPED_TRACE(exampleMenuCaption(ex.example));
        load(ex.example);
        const ds::StepArray& a = d.steps();
        ASSERT_EQ(a.rows(), int(ex.rows.size()));
        QString label = QStringLiteral("1.00");
        for (int r = 0; r < a.rows(); ++r) {
            EXPECT_EQ(a.text(r, Col::TestStep), label) << "row " << r + 1;
            // Each row's expected label is core::Sequence of the one before, so the check follows
            // the step-number format set in SetUp rather than a fixed list.
            label = core::Sequence(label);
            for (int c = Col::TestDesc; c <= Col::Uncertainty; ++c)
                EXPECT_EQ(a.text(r, c), QString::fromUtf8(ex.rows[size_t(r)][size_t(c - 1)]))
                    << "row " << r + 1 << ", " << ds::StepColumnCaptions[size_t(c)];
        }
    }
}

// Beyond the listed fields, every example must leave the version at "1.0", no current datasheet ID
// and no instrument link (InstNone).
TEST_F(Examples, EveryHeaderHoldsTheSpecifiedFields) {
    for (const ExpectedHeader& h : kHeaders) {
        SCOPED_TRACE(exampleMenuCaption(h.example));
        load(h.example);
        const ds::DS_InfoType& info = d.editor().dsInfo();
        EXPECT_EQ(info.DatasheetName, QString::fromUtf8(h.name));
        EXPECT_EQ(info.Manufacturer, QString::fromUtf8(h.manufacturer));
        EXPECT_EQ(info.Model, QString::fromUtf8(h.model));
        EXPECT_EQ(info.Description, QString::fromUtf8(h.description));
        EXPECT_EQ(info.Interval, QString::fromUtf8(h.interval));
        EXPECT_EQ(info.IntervalType, QString::fromUtf8(h.intervalType));
        EXPECT_EQ(info.Version, QStringLiteral("1.0"));
        EXPECT_EQ(info.Author, QString::fromUtf8(h.author));
        EXPECT_EQ(info.DataSheetType, h.type);
        EXPECT_TRUE(d.editor().Current_Datasheet_ID.isEmpty());
        EXPECT_EQ(d.editor().instLink().InstType, ds::InstNone);
    }
}

} // namespace
