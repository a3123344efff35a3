// The two-pane grid without a database: asset labels while scrolling, the
// current row, and enabling a whole window.
#include "core/state.h"
#include "sheet_support.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "core/ui/row_chooser.h"
#include "worksheet/ui/worksheet_grid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::ws;

namespace {

ds::Datasheet steps(int n) {
    std::vector<ds::Step> v;
    for (int i = 0; i < n; ++i)
        v.push_back(tsl::ws::testing::stepOf(1, QString::number(i + 1), {}, QStringLiteral("10"), {}, QStringLiteral("9"),
                                    QStringLiteral("11")));
    return tsl::ws::testing::sheetOf(v);
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override { core::resetState(); }
    void TearDown() override { core::resetState(); }
    platform::ScriptedPrompter prompter;
};

} // namespace

TEST_F(GridTest, AsLeftColumnFirstInViewCarriesTheAssetNumber) {
    WorksheetGrid grid;
    grid.resize(1000, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_TRUE(grid.worksheet().layOut(steps(3), 10));
    QStringList assets;
    for (int k = 1; k <= 10; ++k) assets << QStringLiteral("A-%1").arg(k);
    grid.Add_UUT_Columns(assets);
    grid.setCurrentCell(0, 19);
    grid.Add_AsLeftColumn();
    QTableView* units = grid.pane(1);
    ASSERT_TRUE(grid.assetLabel(19)->isVisible());
    EXPECT_FALSE(grid.assetLabel(20)->isVisible());
    // Scroll sideways so that the As-Left column 20 is the first one in view.
    units->horizontalScrollBar()->setValue(1);   // one column per step
    QCoreApplication::processEvents();
    ASSERT_EQ(units->columnAt(0), 20);
    EXPECT_FALSE(grid.assetLabel(19)->isVisible());
    EXPECT_TRUE(grid.assetLabel(20)->isVisible());
    EXPECT_EQ(grid.assetLabel(20)->text(), "A-1");
    // Back again: the pair's label.
    units->horizontalScrollBar()->setValue(units->horizontalScrollBar()->minimum());
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.assetLabel(19)->isVisible());
    EXPECT_FALSE(grid.assetLabel(20)->isVisible());
}

TEST_F(GridTest, CurrentRowAndSplit) {
    WorksheetGrid grid;
    grid.show();
    ASSERT_TRUE(grid.worksheet().layOut(steps(5), 1));
    grid.Add_UUT_Columns({"A-1"});
    EXPECT_EQ(grid.currentSplit(), 1);
    EXPECT_EQ(grid.currentColumn(), 19);
    grid.setCurrentCell(3, 19);
    EXPECT_EQ(grid.fTrueRow(), 3);
    // In the steps pane nothing is judged and the sheet is never complete.
    grid.setCurrentCell(2, 0);
    EXPECT_EQ(grid.currentSplit(), 0);
    QPushButton save;
    save.setEnabled(true);
    grid.buttons().cmd_PopSave = &save;
    grid.worksheet().setCellText(2, 19, QStringLiteral("12"));
    grid.Set_PassFail();
    EXPECT_EQ(grid.worksheet().mark(2, 19), QString());
    EXPECT_FALSE(grid.Grid_Complete());
    EXPECT_FALSE(save.isEnabled());
}

TEST_F(GridTest, EnableControlsGreysAndRestoresEveryControl) {
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* b = new QPushButton("b", &window);
    auto* e = new QLineEdit(&window);
    auto* c = new QCheckBox("c", &window);
    auto* grid = new WorksheetGrid(&window);
    for (QWidget* w : {static_cast<QWidget*>(b), static_cast<QWidget*>(e), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(grid)})
        lay->addWidget(w);
    c->setEnabled(false);
    WorksheetGrid::Enable_Controls(&window, false);
    for (QWidget* w : {static_cast<QWidget*>(b), static_cast<QWidget*>(e), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(grid->pane(1))})
        EXPECT_FALSE(w->isEnabled());
    WorksheetGrid::Enable_Controls(&window, true);
    for (QWidget* w : {static_cast<QWidget*>(b), static_cast<QWidget*>(e), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(grid->pane(1))})
        EXPECT_TRUE(w->isEnabled());
}
