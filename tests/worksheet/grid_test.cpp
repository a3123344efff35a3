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
#include <QTextLayout>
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

// A test value of fifteen places in a comma language: as the grid draws it
// (its delegate's text, laid out in lines at its column's width in the
// cell's letters), the number stands whole on one line and the unit may go
// to the next; the column is wide enough for it. Before, "1," stood on one
// line and the places on the next.
TEST_F(GridTest, ANumberIsNeverBrokenAcrossTheLinesOfItsCell) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    WorksheetGrid grid;
    grid.resize(1000, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    std::vector<ds::Step> v = {
        tsl::ws::testing::stepOf(1, "1", "DC", "1.000000000000000", "V", "0.999999999999000", "1.000000000001000", 15),
        tsl::ws::testing::stepOf(1, "2", "DC", "-10.5", "mV", "-10.6", "-10.4", 1)};
    ASSERT_TRUE(grid.worksheet().layOut(tsl::ws::testing::sheetOf(v), 1));
    grid.Add_UUT_Columns({"A-1"});
    QTableView* steps = grid.pane(0);
    const struct {
        int row;
        const char* number;
    } cases[] = {{0, "1,000000000000000"}, {1, "-10,5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const QModelIndex i = grid.model().index(c.row, WsCol::TestValue);
        const QString shown = i.data().toString();
        ASSERT_TRUE(shown.startsWith(QString::fromLatin1(c.number))) << shown.toStdString();
        const QString drawn = grid.delegate(0)->displayText(i.data(), QLocale());
        QFont f = steps->font();
        if (const QVariant role = i.data(Qt::FontRole); role.isValid()) f = role.value<QFont>();
        // The whole number fits the column.
        EXPECT_LE(QFontMetrics(f).horizontalAdvance(QString::fromLatin1(c.number)), steps->columnWidth(WsCol::TestValue));
        // Narrower than the number, too: lines break only between words.
        for (int width : {steps->columnWidth(WsCol::TestValue), 30, 12}) {
            QTextLayout layout(drawn, f);
            QTextOption o;
            o.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(o);
            layout.beginLayout();
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                lines << drawn.mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).trimmed();
            }
            layout.endLayout();
            bool whole = false;
            for (const QString& line : lines) whole = whole || line.split(' ').contains(QString::fromLatin1(c.number));
            EXPECT_TRUE(whole) << width << ": " << lines.join(" / ").toStdString();
        }
    }
}
