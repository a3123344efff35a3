// The clipboard text of the results grid.
#include "viewer/results.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::viewer;

namespace {

ResultsModel& model(std::initializer_list<QVariantList> rows, const QStringList& columns = {"test_step", "result_type"}) {
    static ResultsModel m;
    platform::RowSet set(columns);
    for (const QVariantList& r : rows) set.appendRow(r);
    m.setResult(set);
    return m;
}

TEST(ClipboardTextTest, WholeSetEndsWithAnEmptyLine) {
    const ResultsModel& m = model({{"1", "P"}, {"2", "F"}});
    EXPECT_EQ(allCellsText(m), "test_step\tresult_type\r\n=========\t===========\r\n1\tP\r\n2\tF\r\n\r\n");
}

TEST(ClipboardTextTest, SelectedCellsEndEveryValueWithATabAndAddNoEmptyLine) {
    const ResultsModel& m = model({{"1", "P"}, {"2", "F"}});
    EXPECT_EQ(selectedCellsText(m, 0, 1, {0, 1}),
              "test_step\tresult_type\r\n=========\t===========\r\n1\tP\t\r\n2\tF\t\r\n");
    EXPECT_EQ(selectedCellsText(m, 1, 1, {1}), "result_type\r\n===========\r\nF\t\r\n");
}

TEST(ClipboardTextTest, NullValuesAreEmptyAndKeepTheirTabs) {
    const ResultsModel& m = model({{QVariant(), "P", QVariant()}, {7, QVariant(), "x"}}, {"a", "bb", "c"});
    EXPECT_EQ(allCellsText(m), "a\tbb\tc\r\n=\t==\t=\r\n\tP\t\r\n7\t\tx\r\n\r\n");
}

} // namespace
