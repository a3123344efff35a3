// The clipboard text of the results grid.
#include "viewer/results.h"

#include "core/state.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::viewer;

namespace {

// Every call reuses one static model and replaces its result, so a reference from an earlier call
// sees the newest rows. The columns default to test_step and result_type.
ResultsModel& model(std::initializer_list<QVariantList> rows, const QStringList& columns = {"test_step", "result_type"}) {
    static ResultsModel m;
    platform::RowSet set(columns);
    for (const QVariantList& r : rows) set.appendRow(r);
    m.setResult(set);
    return m;
}

TEST(ClipboardTextTest, WholeSetEndsWithAnEmptyLine) {
    const ResultsModel& m = model({{"1", "P"}, {"2", "F"}});
    // The whole set is copied as the headings, then a rule of '=' as long as each heading
    // (test_step gives nine), then each row joined by tabs and ended by CR LF, then one empty
    // line.
    EXPECT_EQ(allCellsText(m), "test_step\tresult_type\r\n=========\t===========\r\n1\tP\r\n2\tF\r\n\r\n");
}

TEST(ClipboardTextTest, SelectedCellsEndEveryValueWithATabAndAddNoEmptyLine) {
    const ResultsModel& m = model({{"1", "P"}, {"2", "F"}});
    // The second call asks for column 1 and row 1 only: one heading, its rule, and F followed by a
    // tab.
    EXPECT_EQ(selectedCellsText(m, 0, 1, {0, 1}),
              "test_step\tresult_type\r\n=========\t===========\r\n1\tP\t\r\n2\tF\t\r\n");
    EXPECT_EQ(selectedCellsText(m, 1, 1, {1}), "result_type\r\n===========\r\nF\t\r\n");
}

TEST(ClipboardTextTest, NullValuesAreEmptyAndKeepTheirTabs) {
    const ResultsModel& m = model({{QVariant(), "P", QVariant()}, {7, QVariant(), "x"}}, {"a", "bb", "c"});
    // A null cell copies as nothing between its tabs, and the rule follows each heading's length
    // (bb gives ==).
    EXPECT_EQ(allCellsText(m), "a\tbb\tc\r\n=\t==\t=\r\n\tP\t\r\n7\t\tx\r\n\r\n");
}

// The views join a value, two blanks, its prefix and its unit: shown and
// copied, a number stands one blank before its unit, and ends where none
// follows; a text that is no number keeps its blanks.
TEST(ClipboardTextTest, ANumberStandsOneBlankBeforeItsUnit) {
    for (const char* symbol : {".", ","}) {
        SCOPED_TRACE(symbol);
        // DecimalSymbol is shared state. Each pass sets it, and the last line puts the point back
        // for the tests that follow.
        core::globals().DecimalSymbol = QString::fromLatin1(symbol);
        static ResultsModel m;
        platform::RowSet set(QStringList{"nominal", "test_desc"});
        set.appendRow({"10  V", "DC  volts"});
        set.appendRow({"4.020  mA", "a"});
        set.appendRow({"-0.5  kOhm", "b"});
        set.appendRow({"7.25  ", "c"});
        set.appendRow({"FW 2.5  V", "d"});
        // Only the first column, flagged true, has its values reworked; test_desc keeps its two
        // blanks.
        m.setResult(set, {}, {true, false});
        const QString p = QString::fromLatin1(symbol);
        // Traced: "4.020  mA" becomes 4, the symbol, then 020 mA. "7.25  " has no unit, so it
        // loses its blanks. "FW 2.5  V" reads as no number and stays as stored, point included.
        EXPECT_EQ(allCellsText(m), "nominal\ttest_desc\r\n=======\t=========\r\n10 V\tDC  volts\r\n4" + p +
                                       "020 mA\ta\r\n-0" + p + "5 kOhm\tb\r\n7" + p + "25\tc\r\nFW 2.5  V\td\r\n\r\n");
        EXPECT_EQ(selectedCellsText(m, 0, 0, {0, 1}), "nominal\r\n=======\r\n10 V\t\r\n4" + p + "020 mA\t\r\n");
        EXPECT_EQ(m.index(0, 0).data().toString(), "10 V");
    }
    core::globals().DecimalSymbol = QStringLiteral(".");
}

} // namespace
