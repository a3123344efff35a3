// The designer window driven with keys and clicks: the step grid's columns,
// cell rules, keys and character filter, the test-type list, the Symbols
// menu and the layout rules of columns and rows.
#include "platform/ui/entry_box.h"
#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "dialog_check.h"
#include "core/ui/image_lists.h"
#include "datasheet/demo_datasheets.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/instruction_panel.h"
#include "platform/ui/error_window.h"
#include "platform/ui/prompters.h"
#include "text_entry.h"
#include "modal_closer.h"
#include "real_box.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QPointer>
#include <QDir>
#include <QScreen>
#include "platform/ui/box_notice.h"
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::designer;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
using ws::twipsToPixels;
namespace Col = ds::Col;

namespace {

struct Row {
    const char* label;
    int type;   // -1: an empty type cell
    const char* value;
    const char* units;
    const char* low;
    const char* high;
    const char* resolution;
};

class DesignerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::appOptions().AutoRenumber = false;
        prompter = std::make_unique<ScriptedPrompter>();
        w = std::make_unique<frm_Editor>();
        w->popupMenu = [this](QMenu* m, const QPoint&) { popups << m->objectName(); };
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        // Without a database the count of stored datasheets is reported.
        prompter->dialogTitles.clear();
        prompter->messages.clear();
    }
    void TearDown() override {
        w->editor().IsDirty = false;
        w.reset();
        prompter.reset();
        core::resetState();
    }

    void rows(std::initializer_list<Row> list) {
        ds::StepArray& a = w->designer().steps();
        w->resetGrid();
        a.redim(int(list.size()));
        int r = 0;
        auto text = [](const char* t) { return QString::fromUtf8(t ? t : ""); };
        for (const Row& row : list) {
            a.set(r, Col::TestStep, text(row.label));
            if (row.type >= 0) a.set(r, Col::TestType, row.type);
            a.set(r, Col::TestValue, text(row.value));
            a.set(r, Col::Units, text(row.units));
            a.set(r, Col::LowLimit, text(row.low));
            a.set(r, Col::HighLimit, text(row.high));
            a.set(r, Col::Resolution, text(row.resolution));
            ++r;
        }
        w->refreshGrid();
        w->editor().MakeClean();
        w->editor().dsCheckEnabled(false);
    }

    // Opens the editor of a cell as F2 does.
    CellEditor* edit(int row, int col) {
        w->Grid->setCurrentCell(row, col);
        w->Grid->setFocus();
        QTest::keyClick(w->Grid, Qt::Key_F2);
        return w->Grid->openEditor();
    }
    QString cell(int row, int col) const { return w->editor().shownText(row, col); }
    int currentColumn() const { return w->Grid->currentColumn(); }

    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<frm_Editor> w;
    QStringList popups;
};

// ---- columns ----------------------------------------------------------------

TEST_F(DesignerWindow, StandardModeShowsTenColumnsAndTransducerModeTwelve) {
    auto shown = [&] {
        int n = 0;
        for (int c = 0; c < 12; ++c) n += w->Grid->isColumnHidden(c) ? 0 : 1;
        return n;
    };
    EXPECT_EQ(w->Grid->model()->columnCount(), 12);
    EXPECT_EQ(shown(), 10);
    EXPECT_EQ(w->designer().steps().rows(), 1);
    EXPECT_EQ(w->windowTitle(), "Datasheet Designer []");
    w->chk_Transducer->click();
    EXPECT_EQ(shown(), 12);
    EXPECT_FALSE(w->editor().StandardMode);
    // 14895 twips wide, or wider where the screen has room for every column.
    EXPECT_GE(w->width(), std::max(twipsToPixels(14895), w->minimumWidth()));
    QCoreApplication::processEvents();
    QHeaderView* h = w->Grid->horizontalHeader();
    EXPECT_LE(h->sectionViewportPosition(11) + h->sectionSize(11), h->viewport()->width());
    w->chk_Transducer->click();
    EXPECT_EQ(shown(), 10);
    EXPECT_TRUE(w->editor().StandardMode);
    // The captions, and the Test Type column's pictures and texts.
    EXPECT_EQ(w->Grid->model()->headerData(9, Qt::Horizontal).toString(), "Resolution");
    rows({{"", -1, "", "", "", "", ""}, {"", 0, "", "", "", "", ""}, {"", 1, "1", "", "", "", ""},
          {"", 8, "", "", "", "", ""}});
    QAbstractItemModel* m = w->Grid->model();
    EXPECT_FALSE(m->index(0, 2).data(Qt::DecorationRole).value<QPixmap>().isNull());   // "Empty"
    EXPECT_EQ(m->index(1, 2).data().toString(), "Blank Line");
    // The worksheet's picture of the type, from the main window's list.
    const QPixmap between = m->index(2, 2).data(Qt::DecorationRole).value<QPixmap>();
    ASSERT_FALSE(between.isNull());
    EXPECT_EQ(between.toImage(), core::TestTypeImages().pixmap("BetweenPasses", between.width()).toImage());
    EXPECT_EQ(m->index(3, 2).data().toString(), "Bold Label");
}

TEST_F(DesignerWindow, ColumnAndRowMinimumsHoldAfterADrag) {
    QHeaderView* h = w->Grid->horizontalHeader();
    // A real drag of the Test Step column's right edge to the left.
    const int edge = h->sectionViewportPosition(0) + h->sectionSize(0) - 1;
    const int y = h->height() / 2;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(h->viewport(), QPoint(edge - 40, y));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge - 40, y));
    EXPECT_EQ(h->sectionSize(0), twipsToPixels(1000));
    // Resizes as a drag gives them.
    const struct {
        int col;
        int to;
        int expected;
    } cases[] = {{0, twipsToPixels(980), twipsToPixels(1000)},
                 {9, twipsToPixels(1400), twipsToPixels(1500)},
                 {2, 50, twipsToPixels(1895)},
                 {7, 200, 200},
                 {1, 0, twipsToPixels(1500)}};
    for (const auto& c : cases) {
        h->resizeSection(c.col, c.to);
        EXPECT_EQ(h->sectionSize(c.col), c.expected) << c.col;
        EXPECT_FALSE(w->Grid->isColumnHidden(c.col)) << c.col;
    }
    h->resizeSection(2, 200);
    EXPECT_EQ(w->lb_Test_Types->width(), 200);

    rows({{"1", 1, "1", "", "", "", ""}, {"2", 1, "2", "", "", "", ""}, {"3", 1, "3", "", "", "", ""}});
    QHeaderView* v = w->Grid->verticalHeader();
    v->resizeSection(1, twipsToPixels(300));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(v->sectionSize(r), twipsToPixels(450)) << r;
    v->resizeSection(1, twipsToPixels(600));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(v->sectionSize(r), twipsToPixels(600)) << r;

    // A reset of the model (rows read again) keeps the layout.
    w->refreshGrid();
    EXPECT_EQ(h->sectionSize(7), 200);
    EXPECT_EQ(h->sectionSize(2), 200);
    EXPECT_TRUE(w->Grid->isColumnHidden(3));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(v->sectionSize(r), twipsToPixels(600)) << r;
}

TEST_F(DesignerWindow, HeadingClickSortsTheStepsAndOnlyMarksChanged) {
    rows({{"2.00", 1, "a", "", "", "", ""},
          {"1.2", 1, "b", "", "", "", ""},
          {"1.10", 1, "c", "", "", "", ""},
          {"1.00", 1, "d", "", "", "", ""}});
    QHeaderView* h = w->Grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(5) + 10, 5));
    EXPECT_EQ(cell(0, 0), "2.00");
    EXPECT_FALSE(w->editor().IsDirty);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, 5));
    QStringList order;
    for (int r = 0; r < 4; ++r) order << cell(r, 0);
    EXPECT_EQ(order, (QStringList{"1.00", "1.10", "1.2", "2.00"}));
    EXPECT_EQ(cell(0, Col::TestValue), "d");
    EXPECT_TRUE(w->editor().IsDirty);
    EXPECT_FALSE(w->cmd_CheckDS->isEnabled());   // the commands are not touched
}

// ---- cell rules -----------------------------------------------------------------

TEST_F(DesignerWindow, GreyedCellsArePaintedAndRefuseTyping) {
    rows({{"", 2, "10", "V", "", "12", "2"}, {"", 4, "Is it on?", "", "", "", ""}, {"", -1, "", "", "", "", ""}});
    const struct {
        int row;
        std::vector<int> open;   // of columns 5 to 11
    } cases[] = {{0, {5, 6, 8, 9, 10, 11}}, {1, {5}}, {2, {}}};
    QAbstractItemModel* m = w->Grid->model();
    for (const auto& c : cases)
        for (int col = 5; col <= 11; ++col) {
            const bool open = std::find(c.open.begin(), c.open.end(), col) != c.open.end();
            const QModelIndex i = m->index(c.row, col);
            EXPECT_EQ(bool(i.flags() & Qt::ItemIsEditable), open) << c.row << " " << col;
            EXPECT_EQ(i.data(Qt::BackgroundRole).value<QColor>() == GridColour::Disabled, !open)
                << c.row << " " << col;
        }
    // Typing on a greyed cell changes nothing.
    w->Grid->setCurrentCell(0, Col::LowLimit);
    w->Grid->setFocus();
    QTest::keyClicks(w->Grid, "55");
    EXPECT_EQ(w->Grid->openEditor(), nullptr);
    EXPECT_EQ(cell(0, Col::LowLimit), "");
    EXPECT_FALSE(w->editor().IsDirty);
}

TEST_F(DesignerWindow, ChoosingAnotherTypeInTheListEmptiesWhatItDoesNotUse) {
    rows({{"1.00", 1, "10", "V", "9", "11", "2"}});
    w->Grid->setCurrentCell(0, Col::TestType);
    ASSERT_TRUE(w->lb_Test_Types->isVisible());
    EXPECT_EQ(w->lb_Test_Types->currentRow(), 1);
    QTest::keyClick(w->lb_Test_Types, Qt::Key_Down);
    QTest::keyClick(w->lb_Test_Types, Qt::Key_Return);
    EXPECT_FALSE(w->lb_Test_Types->isVisible());
    EXPECT_EQ(w->designer().steps().testType(0), 2);
    EXPECT_EQ(cell(0, Col::LowLimit), "");
    EXPECT_EQ(cell(0, Col::TestValue), "10");
    EXPECT_EQ(cell(0, Col::HighLimit), "11");
    EXPECT_EQ(cell(0, Col::Units), "V");
    EXPECT_EQ(currentColumn(), Col::TestValue);
    EXPECT_TRUE(w->cmd_CheckDS->isEnabled());
}

TEST_F(DesignerWindow, LeavingACellCompletesItsNumberWithTheUsersSeparator) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    rows({{"", 1, "", "V", "", "", ""}, {"", 1, "", "V", "", "", ""}});
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{",5", "0,5"}, {"-,5", "-0,5"}, {"5,", "5,0"}};
    for (const auto& c : cases) {
        CellEditor* e = edit(0, Col::TestValue);
        ASSERT_TRUE(e);
        e->clear();
        QTest::keyClicks(e, c.typed);
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(cell(0, Col::TestValue), c.shown) << c.typed;
        EXPECT_EQ(currentColumn(), Col::Units) << c.typed;
    }
    EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "5.0");   // stored with "."
}

TEST_F(DesignerWindow, ALoneMinusInALimitIsEmptiedAndTheCursorStays) {
    rows({{"", 1, "10", "V", "", "", ""}});
    CellEditor* e = edit(0, Col::LowLimit);
    ASSERT_TRUE(e);
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->text(), "-");
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(currentColumn(), Col::LowLimit);
    ASSERT_EQ(w->Grid->openEditor(), e);
    EXPECT_EQ(e->text(), "");
}

TEST_F(DesignerWindow, AZeroTurIsRefusedAndZeroPointZeroTaken) {
    rows({{"", 1, "10", "V", "9", "11", "2"}});
    CellEditor* e = edit(0, Col::TUR);
    ASSERT_TRUE(e);
    QTest::keyClick(e, '0');
    QTest::keyClick(e, Qt::Key_Tab);
    // Said once the editor's key has been handled.
    EXPECT_TRUE(prompter->messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "A TUR cannot be set to Zero");
    EXPECT_EQ(prompter->messages[0].title, "Warning...");
    EXPECT_EQ(currentColumn(), Col::TUR);
    EXPECT_EQ(e->text(), "");
    QTest::keyClicks(e, "0.0");
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(cell(0, Col::TUR), "0.0");
    EXPECT_EQ(currentColumn(), Col::Uncertainty);
}

TEST_F(DesignerWindow, ANewResolutionReformatsTheStep) {
    rows({{"", 1, "10.00", "V", "9.95", "10.05", "2"}});
    CellEditor* e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClick(e, '3');
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(cell(0, Col::TestValue), "10.000");
    EXPECT_EQ(cell(0, Col::LowLimit), "9.950");
    EXPECT_EQ(cell(0, Col::HighLimit), "10.050");
    EXPECT_TRUE(w->cmd_CheckDS->isEnabled());

    // More than six places is asked; No gives the cell back what it held
    // (selected) and keeps the cursor.
    e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClick(e, '7');
    prompter->answer(MsgAnswer::No);
    QTest::keyClick(e, Qt::Key_Tab);
    // Asked once the editor's key has been handled.
    EXPECT_TRUE(prompter->messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "Do you really want 7 decimal places?");
    EXPECT_EQ(currentColumn(), Col::Resolution);
    ASSERT_EQ(w->Grid->openEditor(), e);
    EXPECT_EQ(e->text(), "3");
    EXPECT_EQ(cell(0, Col::TestValue), "10.000");
    QTest::keyClick(e, '7');
    prompter->answer(MsgAnswer::Yes);
    QTest::keyClick(e, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(0, Col::Resolution), "7");
    EXPECT_EQ(currentColumn(), Col::TUR);
}

// A Resolution takes a whole number of places up to 15: a digit that would
// make more is refused with the rule said beside the cell, and so is a
// paste; 15 is asked about and taken. A stored step's 999,999,999 (of an
// older program) shows whole; leaving its cell says the rule and keeps the
// cell for the user to mend, asking nothing and rewriting nothing; Check
// names it, and the datasheet cannot be saved.
TEST_F(DesignerWindow, AResolutionAboveFifteenPlacesIsRefusedWithItsRule) {
    rows({{"", 1, "10.00", "V", "9.95", "10.05", "2"}, {"", 1, "5", "V", "4", "6", "999999999"}});
    const QString rule = QStringLiteral("Resolution takes a whole number of decimal places from 0 to 15.");
    CellEditor* e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "16");
    EXPECT_EQ(e->text(), "1");
    EXPECT_TRUE(test::noteBeside(e));
    EXPECT_EQ(test::noteText(), rule);
    QTest::keyClick(e, '5');
    EXPECT_EQ(e->text(), "15");
    prompter->answer(MsgAnswer::Yes);
    QTest::keyClick(e, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter->messages.size(), 1u);
    // The question says too that a reading of the step holds fewer.
    EXPECT_EQ(prompter->messages[0].text, "Do you really want 15 decimal places?\r\n15 decimal places, a reading of "
                                          "this step holds at most 7 in its 10 characters.");
    EXPECT_EQ(cell(0, Col::Resolution), "15");
    EXPECT_EQ(cell(0, Col::LowLimit), "9.950000000000000");

    // A paste takes no more than typing.
    e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("99"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "15");
    EXPECT_EQ(test::noteText(), rule);
    QTest::keyClick(e, Qt::Key_Escape);

    // A stored step of a billion places.
    prompter->messages.clear();
    e = edit(1, Col::Resolution);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text(), "999999999");
    QTest::keyClick(e, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter->messages.empty());
    ASSERT_EQ(w->Grid->openEditor(), e);
    EXPECT_EQ(currentColumn(), Col::Resolution);
    EXPECT_TRUE(test::noteBeside(e));
    EXPECT_EQ(test::noteText(), rule);
    EXPECT_EQ(w->designer().steps().text(1, Col::TestValue), "5");
    QTest::keyClick(e, Qt::Key_Escape);

    w->cmd_CheckDS->click();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "This value goes past what its cell takes:\r\n"
                                          "Row 2, Resolution: 999999999 decimal places, at most 15");
    EXPECT_FALSE(w->cmd_Save_Procedure->isEnabled());
    EXPECT_EQ(w->Grid->currentRow(), 1);
    EXPECT_EQ(currentColumn(), Col::Resolution);

    // Mended, the datasheet passes.
    e = edit(1, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClick(e, '3');
    QTest::keyClick(e, Qt::Key_Return);
    prompter->messages.clear();
    w->cmd_CheckDS->click();
    // Check passes, and says the step of 15 places that no reading holds.
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_TRUE(prompter->messages[0].text.endsWith(
        "Row 1, Resolution: 15 decimal places, a reading of this step holds at most 7 in its 10 characters"))
        << prompter->messages[0].text.toStdString();
    EXPECT_TRUE(w->cmd_Save_Procedure->isEnabled());
}

// A resolution that its step's readings cannot have in their ten characters
// is said where it is set, by the question on many places, asked for it
// even below seven places; Yes keeps it.
TEST_F(DesignerWindow, AResolutionNoReadingHoldsIsSaidWhereItIsSet) {
    rows({{"", 1, "1000", "V", "999", "1001", ""}});
    CellEditor* e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "6");
    prompter->answer(MsgAnswer::Yes);
    QTest::keyClick(e, Qt::Key_Tab);
    // Asked once the key has been handled, outside the cell's commit.
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "Do you really want 6 decimal places?\r\n6 decimal places, a reading of this "
                                          "step holds at most 5 in its 10 characters.");
    EXPECT_EQ(cell(0, Col::Resolution), "6");
    EXPECT_EQ(cell(0, Col::HighLimit), "1001.000000");
    // Five places fit: nothing is asked.
    prompter->messages.clear();
    e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "5");
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_TRUE(prompter->messages.empty());
    EXPECT_EQ(cell(0, Col::Resolution), "5");
}

// In a comma language, No to the question on many decimal places leaves
// the step as it was before the resolution was typed: its resolution (a
// number or none), its value and limits with their decimals. Leaving the
// cell afterwards writes nothing.
TEST_F(DesignerWindow, NoToManyDecimalPlacesLeavesTheStepAsItWas) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    for (const char* before : {"3", ""}) {
        SCOPED_TRACE(before);
        rows({{"", 1, "10.001", "V", "", "10.001", before}});
        prompter->messages.clear();
        CellEditor* e = edit(0, Col::Resolution);
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClicks(e, "10002");
        const QString typed = e->text();
        prompter->answer(MsgAnswer::No);
        QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(prompter->messages[0].text, "Do you really want " + typed + " decimal places?\r\n" + typed +
                                                  " decimal places, a reading of this step holds at most 7 in its 10 "
                                                  "characters.");
        EXPECT_EQ(currentColumn(), Col::Resolution);
        ASSERT_EQ(w->Grid->openEditor(), e);
        EXPECT_EQ(e->text(), before);
        EXPECT_EQ(cell(0, Col::TestValue), "10,001");
        EXPECT_EQ(cell(0, Col::HighLimit), "10,001");
        EXPECT_EQ(w->designer().steps().text(0, Col::Resolution), before);
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(currentColumn(), Col::TUR);
        EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "10.001");
        EXPECT_EQ(w->designer().steps().text(0, Col::HighLimit), "10.001");
        EXPECT_EQ(w->designer().steps().text(0, Col::Resolution), before);
    }
}

// In German `1 0 0 . 0 2` typed into a number cell of the designer is
// neither 10002 nor taken as 100,02: the "." stays, marked, Tab, Return and a
// click on another cell do not leave the cell, nothing is written; mended,
// the number typed is stored.
TEST_F(DesignerWindow, APointTypedInACommaLanguageStaysMarkedUntilItIsMended) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    rows({{"", 1, "100", "V", "", "", "2"}, {"", 1, "5", "V", "", "", "2"}});
    CellEditor* e = edit(0, Col::TestValue);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "100.02");
    EXPECT_EQ(e->text(), "100.02");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(e));
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        QTest::keyClick(e, key);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->Grid->openEditor(), e);
        EXPECT_EQ(currentColumn(), Col::TestValue);
        EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "100");
    }
    const QRect other = w->Grid->visualRect(w->Grid->model()->index(1, Col::Units));
    QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, other.center());
    QCoreApplication::processEvents();
    ASSERT_EQ(w->Grid->openEditor(), e);
    EXPECT_EQ(w->Grid->currentRow(), 0);
    EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "100");
    EXPECT_TRUE(test::noteBeside(e));
    EXPECT_EQ(test::noteText(), platform::otherDecimalSignRule(QStringLiteral(",")));
    EXPECT_TRUE(prompter->messages.empty());
    // The "," typed right after the "." takes its place.
    e->setCursorPosition(4);
    QTest::keyClick(e, ',');
    EXPECT_EQ(e->text(), "100,02");
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "100.02");
    EXPECT_EQ(currentColumn(), Col::Units);
}

// In German a "." or "," typed into the Resolution cell, a whole number of
// places, stays there, marked, with the cell's rule and the mend said beside
// it: `1.,5` and `1.2` never become 15 or 12 places. Return, Tab
// and a click on another row keep the cell, nothing is asked and nothing is
// written; mended, the places typed are taken.
TEST_F(DesignerWindow, ASignInTheResolutionStaysMarkedAndNothingIsAskedOrWritten) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    test::switchTo(test::kLanguages[4]);
    const QString rule = core::Translate(QStringLiteral("%1 takes a whole number of decimal places from 0 to %2."))
                             .arg(core::Translate(QStringLiteral("Resolution")))
                             .arg(15);
    ASSERT_TRUE(rule.startsWith(QString::fromUtf8("Auflösung")));
    const struct {
        const char* keys;
        const char* held;
    } cases[] = {{"1.,5", "1.5"}, {"1.2", "1.2"}};
    bool shot = false;
    for (const auto& c : cases) {
        for (const char* way : {"Return", "Tab", "click"}) {
            SCOPED_TRACE(std::string(c.keys) + " " + way);
            rows({{"", 1, "3", "V", "2.91", "3.09", "3"}, {"", 1, "5", "V", "", "", "2"}});
            prompter->messages.clear();
            CellEditor* e = edit(0, Col::Resolution);
            ASSERT_TRUE(e);
            e->selectAll();
            QTest::keyClicks(e, c.keys);
            EXPECT_EQ(e->text(), c.held);
            EXPECT_TRUE(platform::holdsOtherDecimalSign(e));
            if (!shot) {
                shot = true;
                QTest::keyClick(e, Qt::Key_End);
                e->setCursorPosition(3);
                QTest::keyClick(e, Qt::Key_Return);
                QCoreApplication::processEvents();
                test::grabScreen(w.get(), QStringLiteral("designer-resolution-held-sign-de"));
            }
            if (QString(way) == "click") {
                const QRect other = w->Grid->visualRect(w->Grid->model()->index(1, Col::Units));
                QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, other.center());
            } else {
                QTest::keyClick(e, QString(way) == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
            }
            QCoreApplication::processEvents();
            ASSERT_EQ(w->Grid->openEditor(), e);
            EXPECT_EQ(e->text(), c.held);
            EXPECT_EQ(w->Grid->currentRow(), 0);
            EXPECT_EQ(currentColumn(), Col::Resolution);
            EXPECT_TRUE(prompter->messages.empty());
            EXPECT_TRUE(test::noteBeside(e));
            EXPECT_EQ(test::noteText(), platform::refusedSignRule(rule, "."));
            const ds::StepArray& a = w->designer().steps();
            EXPECT_EQ(a.text(0, Col::Resolution), "3");
            EXPECT_EQ(a.text(0, Col::TestValue), "3");
            EXPECT_EQ(a.text(0, Col::LowLimit), "2.91");
            EXPECT_EQ(a.text(0, Col::HighLimit), "3.09");
        }
        // Mended, the places typed are taken.
        CellEditor* e = w->Grid->openEditor();
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClick(e, '4');
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(w->designer().steps().text(0, Col::Resolution), "4");
        EXPECT_EQ(cell(0, Col::LowLimit), "2,9100");
    }
    test::switchTo(test::kLanguages[0]);
}

// In German a second "," typed into a value or limit cell stays, marked:
// `3,0,9` is never 3,09. So does one typed where a click inside the cell's
// editor put the caret in the number it holds (`1,0010`, the caret after
// `1,001`, then `10`, the keypad's decimal key and `5` made 1,0011050):
// nothing is written until it is mended.
TEST_F(DesignerWindow, ASecondSeparatorInAValueOrLimitStaysMarked) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    rows({{"", 1, "3", "V", "2.91", "3.09", "3"}, {"", 1, "5", "V", "", "", "2"}});
    for (int col : {int(Col::TestValue), int(Col::LowLimit), int(Col::HighLimit)}) {
        SCOPED_TRACE(col);
        CellEditor* e = edit(0, col);
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClicks(e, "3,0,9");
        EXPECT_EQ(e->text(), "3,0,9");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(e));
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->Grid->openEditor(), e);
        EXPECT_EQ(currentColumn(), col);
        EXPECT_TRUE(test::noteBeside(e));
        QTest::keyClick(e, Qt::Key_Escape);
    }
    EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "3");
    EXPECT_EQ(w->designer().steps().text(0, Col::LowLimit), "2.91");
    EXPECT_EQ(w->designer().steps().text(0, Col::HighLimit), "3.09");

    CellEditor* e = edit(0, Col::TestValue);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "1,0010");
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(w->designer().steps().text(0, Col::TestValue), "1.0010");
    e = edit(0, Col::TestValue);
    ASSERT_TRUE(e);
    // The point of the editor where a click puts the caret after `1,001`.
    QPoint inside(-1, e->height() / 2);
    for (int x = 0; x < e->width() && inside.x() < 0; ++x)
        if (e->cursorPositionAt(QPoint(x, inside.y())) == 5) inside.setX(x);
    ASSERT_GE(inside.x(), 0);
    e->end(false);
    QTest::mouseClick(e, Qt::LeftButton, {}, inside);
    ASSERT_EQ(e->cursorPosition(), 5);
    QTest::keyClicks(e, "10");
    QTest::keyClick(e, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(e, '5');
    EXPECT_EQ(e->text(), "1,00110,50");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(e));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(w->Grid->openEditor(), e);
    EXPECT_EQ(w->designer().steps().text(0, Col::TestValue), "1.0010");
}

// No to "Do you really want 7 decimal places?" leaves the step as it was,
// its resolution, value and limits, whether the cell was left with Return,
// Tab or a click on another row: asked by the program's real box, which
// takes the focus from the cell's editor as it comes up (the editor wrote
// the 7 and closed then, and No came too late). The next move asks nothing.
// In German the question and its title are German. Yes still moves on.
TEST_F(DesignerWindow, NoToManyDecimalPlacesInTheRealBoxLeavesTheStepAsItWas) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    test::switchTo(test::kLanguages[4]);
    test::RealBoxPrompter real;
    for (const char* way : {"Return", "Tab", "click"}) {
        SCOPED_TRACE(way);
        rows({{"", 1, "3", "V", "2.91", "3.09", "3"}, {"", 1, "5", "V", "", "", "2"}});
        real.messages.clear();
        real.shownTexts.clear();
        real.shownTitles.clear();
        real.tookFocus = false;
        real.click(MsgAnswer::No);
        if (QString(way) == "Return") {
            real.onShown = [](QMessageBox& box) { test::grab(&box, "designer-decimal-places", test::kLanguages[4]); };
        } else {
            real.onShown = nullptr;
        }
        CellEditor* e = edit(0, Col::Resolution);
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClick(e, '7');
        if (QString(way) == "click") {
            const QRect other = w->Grid->visualRect(w->Grid->model()->index(1, Col::Units));
            QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, other.center());
        } else {
            // Sent once, as the window system does.
            QKeyEvent press(QEvent::KeyPress, QString(way) == "Tab" ? Qt::Key_Tab : Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(e, &press);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(real.messages.size(), 1u);
        EXPECT_TRUE(real.tookFocus);
        ASSERT_EQ(real.shownTexts.size(), 1);
        EXPECT_EQ(real.shownTexts[0], "Möchten Sie wirklich 7 Dezimalstellen?");
        EXPECT_EQ(real.shownTitles[0], "Warnung...");
        const ds::StepArray& a = w->designer().steps();
        EXPECT_EQ(a.text(0, Col::Resolution), "3");
        EXPECT_EQ(a.text(0, Col::TestValue), "3");
        EXPECT_EQ(a.text(0, Col::LowLimit), "2.91");
        EXPECT_EQ(a.text(0, Col::HighLimit), "3.09");
        EXPECT_EQ(cell(0, Col::HighLimit), "3,09");
        EXPECT_EQ(w->Grid->currentRow(), 0);
        EXPECT_EQ(currentColumn(), Col::Resolution);
        ASSERT_TRUE(w->Grid->openEditor());
        EXPECT_EQ(w->Grid->openEditor()->text(), "3");
        // The editor keeps the focus of its window for the next keys.
        EXPECT_EQ(w->focusWidget(), w->Grid->openEditor());
        // The next move asks nothing.
        QTest::keyClick(w->Grid->openEditor(), Qt::Key_Tab);
        EXPECT_EQ(real.messages.size(), 1u);
        EXPECT_EQ(currentColumn(), Col::TUR);
        EXPECT_EQ(a.text(0, Col::Resolution), "3");
    }
    // Yes to a click on another row moves there with the new places.
    rows({{"", 1, "3", "V", "2.91", "3.09", "3"}, {"", 1, "5", "V", "", "", "2"}});
    real.click(MsgAnswer::Yes);
    CellEditor* e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClick(e, '7');
    const QRect other = w->Grid->visualRect(w->Grid->model()->index(1, Col::Units));
    QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, other.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->designer().steps().text(0, Col::Resolution), "7");
    EXPECT_EQ(w->designer().steps().text(0, Col::HighLimit), "3.0900000");
    EXPECT_EQ(w->Grid->currentRow(), 1);
    test::switchTo(test::kLanguages[0]);
}

// In Spanish, right after the Check's "The input value for test 1,00 is
// blank." (the program's real box, closed with Return) a click on that row's
// empty Input Value cell and `2,5` Return fill that cell: the click lands on
// the cell the Check left current, whose editor Qt opened only after the
// double-click time, so that the "2" went to the grid, which moved the
// cursor to the row whose input begins with 2 (1,03), and ",5" replaced that
// row's 2,500. The same without the message: a click on the current cell and
// keys typed at once.
TEST_F(DesignerWindow, KeysTypedAfterAClickOnTheCurrentCellGoIntoThatCell) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    test::switchTo(test::kLanguages[1]);
    for (const bool afterMessage : {true, false}) {
        SCOPED_TRACE(afterMessage ? "after the blank message" : "a click on the current cell");
        test::RealBoxPrompter real;
        w->chk_Transducer->click();
        ds::StepArray& a = w->designer().steps();
        w->resetGrid();
        a.redim(4);
        const char* inputs[] = {"", "1.000", "1.500", "2.500"};
        for (int r = 0; r < 4; ++r) {
            a.set(r, Col::TestStep, QStringLiteral("1,0%1").arg(r));
            a.set(r, Col::TestType, int(ds::BetweenPasses));
            a.set(r, Col::InputValue, QString::fromLatin1(inputs[r]));
            a.set(r, Col::InputUnits, QStringLiteral("V"));
            a.set(r, Col::TestValue, QStringLiteral("4.000"));
            a.set(r, Col::Units, QStringLiteral("mA"));
            a.set(r, Col::LowLimit, QStringLiteral("3.900"));
            a.set(r, Col::HighLimit, QStringLiteral("4.100"));
            a.set(r, Col::Resolution, QStringLiteral("3"));
        }
        w->refreshGrid();
        w->editor().MakeDirty();
        // The user was last on row 1,03's input.
        w->Grid->setCurrentCell(3, Col::InputValue);
        w->Grid->setFocus();
        if (afterMessage) {
            real.press(Qt::Key_Return);
            QTest::mouseClick(w->cmd_CheckDS, Qt::LeftButton);
            QCoreApplication::processEvents();
            ASSERT_EQ(real.shownTexts.size(), 1);
            EXPECT_EQ(real.shownTexts[0], QString::fromUtf8("El valor de entrada de la prueba 1,00 está en blanco."));
            // The box gone, the window manager activates the designer again.
            QApplication::setActiveWindow(w.get());
            QCoreApplication::processEvents();
            ASSERT_EQ(w->Grid->currentRow(), 0);
            ASSERT_EQ(currentColumn(), Col::InputValue);
        } else {
            w->Grid->setCurrentCell(0, Col::InputValue);
        }
        QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {},
                          w->Grid->visualRect(w->Grid->model()->index(0, Col::InputValue)).center());
        // Each key to what has the focus then, as the window system sends it.
        for (const char key : {'2', ',', '5'}) QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(a.text(0, Col::InputValue), "2.5");
        EXPECT_EQ(a.text(3, Col::InputValue), "2.500");
        EXPECT_EQ(cell(3, Col::InputValue), "2,500");
        for (int r : {1, 2}) EXPECT_EQ(a.text(r, Col::InputValue), QString::fromLatin1(inputs[r]));
        EXPECT_EQ(w->Grid->currentRow(), 0);
        EXPECT_EQ(real.messages.size(), afterMessage ? 1u : 0u);
        w->chk_Transducer->click();
    }
    test::switchTo(test::kLanguages[0]);
}

// A key typed past a text column's size is refused at the key and said
// beside the cell, whether the keys come one by one or several in one key
// event (as a window system may join keys typed fast): a 30-character unit
// and a 65-character question are never cut to 16 and 64 without a word.
TEST_F(DesignerWindow, AKeyPastATextColumnsSizeIsSaidBesideTheCell) {
    rows({{"1", 1, "10", "", "9", "11", "0"}, {"2", ds::Ypasses, "", "", "", "", ""}});
    const struct {
        int row, col;
        int length;
        const char* said;
    } cases[] = {{0, Col::Units, 30, "Row 1 (1), Units: 17 characters, at most 16"},
                 {1, Col::TestValue, 65, "Row 2 (2), Test Value: 65 characters, at most 64"}};
    for (const auto& c : cases) {
        for (bool joined : {false, true}) {
            SCOPED_TRACE(std::to_string(c.col) + (joined ? " joined" : " one by one"));
            CellEditor* e = edit(c.row, c.col);
            ASSERT_TRUE(e);
            e->selectAll();
            const QString text = QString(c.length, QLatin1Char('u'));
            if (joined) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
                QCoreApplication::sendEvent(e, &press);
            } else {
                QTest::keyClicks(e, text);
            }
            ASSERT_EQ(w->Grid->openEditor(), e);
            EXPECT_EQ(e->text().size(), c.col == Col::Units ? 16 : 64);
            EXPECT_TRUE(test::noteBeside(e));
            EXPECT_TRUE(test::noteText().endsWith(QString::fromLatin1(c.said))) << test::noteText().toStdString();
            QTest::keyClick(e, Qt::Key_Escape);
        }
    }
    EXPECT_TRUE(prompter->messages.empty());
}

// A value longer than its column (from an import, or stored before) is kept
// whole when the user only passes through its cell, and nothing counts as
// changed; the editor lets it be shortened, never lengthened.
TEST_F(DesignerWindow, PassingThroughALongCellKeepsItsValue) {
    rows({{"Calibration-01", 1, "10", "V", "9", "11", "0"}, {"Calibration-02", 1, "20", "V", "19", "21", "0"}});
    const QString description(70, QLatin1Char('d'));
    w->designer().steps().set(0, Col::TestDesc, description);
    w->refreshGrid();

    // Typing cannot make it longer; Backspace shortens it and that is a change.
    CellEditor* e = edit(1, Col::TestStep);
    ASSERT_TRUE(e);
    e->end(false);
    QTest::keyClick(e, '3');
    EXPECT_EQ(e->text(), "Calibration-02");
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(w->designer().steps().text(1, Col::TestStep), "Calibration-0");
    EXPECT_TRUE(w->editor().IsDirty);
    w->editor().MakeClean();
    w->editor().dsCheckEnabled(false);

    for (int col : {int(Col::TestStep), int(Col::TestDesc)}) {
        SCOPED_TRACE(col);
        e = edit(0, col);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text(), col == Col::TestStep ? "Calibration-01" : description);
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(w->designer().steps().text(0, Col::TestStep), "Calibration-01");
        EXPECT_EQ(w->designer().steps().text(0, Col::TestDesc), description);
        EXPECT_FALSE(w->editor().IsDirty);
        EXPECT_FALSE(w->cmd_CheckDS->isEnabled());
    }
}

// A step whose resolution holds no value at all (a Null, as a stored
// datasheet brings it) is not reformatted when a resolution is typed; an
// empty one, as a new row has, is.
TEST_F(DesignerWindow, AStepWithoutAResolutionIsNotReformatted) {
    const struct {
        bool null;
        const char* value;
        const char* low;
        const char* high;
    } cases[] = {{true, "10", "9.5", "10.5"}, {false, "10.000", "9.500", "10.500"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.null ? "null" : "empty");
        rows({{"1.00", 1, "10", "V", "9.5", "10.5", ""}});
        if (c.null) w->designer().steps().setNull(0, Col::Resolution);
        CellEditor* e = edit(0, Col::Resolution);
        ASSERT_TRUE(e);
        QTest::keyClick(e, '3');
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_EQ(cell(0, Col::Resolution), "3");
        EXPECT_EQ(cell(0, Col::TestValue), c.value);
        EXPECT_EQ(cell(0, Col::LowLimit), c.low);
        EXPECT_EQ(cell(0, Col::HighLimit), c.high);
        EXPECT_TRUE(w->editor().IsDirty);
    }
}

// The toolbar and the menus leave the focus in the cell editor: a command
// works on the text being typed, not on what the step held before.
TEST_F(DesignerWindow, ACommandTakesTheTextStillBeingTyped) {
    rows({{"1.00", 1, "10", "", "9", "11", "2"}});
    CellEditor* e = edit(0, Col::Units);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "V");
    ASSERT_TRUE(w->cmd_CheckDS->isEnabled());
    w->cmd_CheckDS->click();
    EXPECT_TRUE(prompter->messages.empty()) << prompter->messages[0].text.toStdString();
    EXPECT_EQ(cell(0, Col::Units), "V");
    EXPECT_TRUE(w->cmd_Save_Procedure->isEnabled());
    EXPECT_EQ(w->Grid->openEditor(), nullptr);
}

// ---- keys -------------------------------------------------------------------------

TEST_F(DesignerWindow, TheCharacterFilterActsInTheCellEditor) {
    rows({{"", 1, "12.5", "", "", "", ""}, {"", 4, "Is it on?", "", "", "", ""}});
    // The description takes no 65th character.
    CellEditor* e = edit(0, Col::TestDesc);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, QString(70, QLatin1Char('d')));
    EXPECT_EQ(e->text().size(), 64);
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(cell(0, Col::TestDesc).size(), 64);

    // "-" makes the test value negative, once, with the caret at the end.
    e = edit(0, Col::TestValue);
    ASSERT_TRUE(e);
    e->setCursorPosition(2);
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->text(), "-12.5");
    EXPECT_EQ(e->cursorPosition(), 5);
    e->setCursorPosition(1);
    QTest::keyClick(e, '-');
    EXPECT_EQ(e->text(), "-12.5");
    EXPECT_EQ(e->cursorPosition(), 5);
    QTest::keyClick(e, '.');   // a second separator stays, marked
    QTest::keyClick(e, 'x');
    EXPECT_EQ(e->text(), "-12.5.");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(e));
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "-12.5");
    QTest::keyClick(e, Qt::Key_Tab);

    // Resolution takes no separator: it stays, marked, and the digits after
    // it never join the ones before.
    e = edit(0, Col::Resolution);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "1.5");
    EXPECT_EQ(e->text(), "1.5");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(e));
    QTest::keyClick(e, Qt::Key_Escape);

    // Input Value refuses "-" (transducer mode shows it).
    w->chk_Transducer->click();
    e = edit(0, Col::InputValue);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "-4.5.");
    EXPECT_EQ(e->text(), "4.5.");
    QTest::keyClick(e, Qt::Key_Escape);

    // The Units of a type-4 step take nothing.
    w->Grid->setCurrentCell(1, Col::Units);
    w->Grid->setFocus();
    QTest::keyClicks(w->Grid, "V");
    EXPECT_EQ(cell(1, Col::Units), "");
}

TEST_F(DesignerWindow, EnterMovesOnAsTabAndStaysInTheLastColumn) {
    rows({{"", 1, "10", "V", "9", "11", "2"}});
    CellEditor* e = edit(0, Col::TestValue);
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(currentColumn(), Col::Units);
    e = w->Grid->openEditor();
    ASSERT_TRUE(e);   // the next cell is edited at once
    QTest::keyClick(e, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(currentColumn(), Col::TestValue);

    e = edit(0, Col::Uncertainty);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "0.1 V");
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(currentColumn(), Col::Uncertainty);
    EXPECT_EQ(w->Grid->currentRow(), 0);
    EXPECT_EQ(cell(0, Col::Uncertainty), "0.1 V");
    // Without an editor, Enter on the grid moves on as well.
    w->Grid->setCurrentCell(0, Col::TestValue);
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_Return);
    EXPECT_EQ(currentColumn(), Col::Units);
}

TEST_F(DesignerWindow, CtrlShortcutsRunTheRowOperations) {
    rows({{"1.00", 1, "10", "V", "9", "11", "2"}});
    w->Grid->setCurrentCell(0, Col::TestDesc);
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_T, Qt::ControlModifier);   // copy
    EXPECT_EQ(w->designer().steps().rows(), 2);
    QTest::keyClick(w->Grid, Qt::Key_8, Qt::ControlModifier);   // multiply
    EXPECT_EQ(w->designer().steps().rows(), 3);
    EXPECT_EQ(cell(2, Col::TestValue), "100");
    QTest::keyClick(w->Grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);   // nothing
    EXPECT_EQ(w->designer().steps().rows(), 3);

    // Ctrl+I does nothing while Insert is disabled.
    prompter->answer(MsgAnswer::OK);
    w->Command2->click();
    EXPECT_FALSE(w->cmd_Insert_line->isEnabled());
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(w->designer().steps().rows(), 1);
    w->cmd_Append_Line->click();
    EXPECT_TRUE(w->cmd_Insert_line->isEnabled());
    w->Grid->setCurrentCell(0, Col::TestDesc);
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(w->designer().steps().rows(), 3);
}

TEST_F(DesignerWindow, SymbolsMenuOnUnitsOfNumericStepsOnly) {
    rows({{"", 1, "10", "V", "9", "11", "2"}, {"", 4, "On?", "", "", "", ""}});
    CellEditor* e = edit(0, Col::Units);
    ASSERT_TRUE(e);
    e->setCursorPosition(0);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(e, &menu);
    ASSERT_EQ(popups, QStringList{"mnuSymbols"});
    w->mnuPlusMinus->trigger();
    EXPECT_EQ(e->text(), QString(QChar(0x00B1)) + "V");
    w->mnuPower[1]->trigger();
    EXPECT_EQ(e->text(), QString(QChar(0x00B1)) + QChar(0x00B2) + "V");
    QTest::keyClick(e, Qt::Key_Escape);

    // A type-4 step shows no menu, on the Units or anywhere else.
    popups.clear();
    w->Grid->setCurrentCell(1, Col::Uncertainty);
    QTest::mouseClick(w->Grid->viewport(), Qt::RightButton, {},
                      w->Grid->visualRect(w->Grid->model()->index(1, Col::Uncertainty)).center());
    EXPECT_TRUE(popups.isEmpty());
    // A right click on a numeric step's Uncertainty does.
    w->Grid->setCurrentCell(0, Col::Uncertainty);
    QTest::mouseClick(w->Grid->viewport(), Qt::RightButton, {},
                      w->Grid->visualRect(w->Grid->model()->index(1, Col::TestValue)).center());
    EXPECT_EQ(popups, QStringList{"mnuSymbols"});
    EXPECT_EQ(w->Grid->currentRow(), 0);   // the current cell decides, not the one clicked
}

TEST_F(DesignerWindow, PasteIntoANumberCellPassesTheFilter) {
    rows({{"", 1, "", "V", "", "", ""}});
    CellEditor* e = edit(0, Col::TestValue);
    ASSERT_TRUE(e);
    QApplication::clipboard()->setText("12a");
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "");
    QApplication::clipboard()->setText("-12.5");
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "-12.5");
}

// A step label holds 11 characters: the 12th key and a longer paste are
// refused with the words an import uses for a value too long, said beside
// the cell, whose edit stays open with what was typed (a message box took
// the focus and closed the editor).
TEST_F(DesignerWindow, ATooLongStepLabelIsRefusedWithAWord) {
    rows({{"", 1, "10", "V", "9", "11", "0"}, {"", 1, "20", "V", "19", "21", "0"}});
    prompter->modalMessages = true;
    QPointer<CellEditor> e = edit(0, Col::TestStep);
    ASSERT_TRUE(e);
    QTest::keyClicks(e, "Calibration");
    EXPECT_EQ(e->text(), "Calibration");
    QTest::keyClick(e, 'X');
    QCoreApplication::processEvents();
    ASSERT_TRUE(e) << "the cell's edit ended";
    EXPECT_EQ(e->text(), "Calibration");
    EXPECT_TRUE(test::noteBeside(e));
    EXPECT_EQ(test::noteText().toStdString(),
              "These values are longer than their columns can hold:\nRow 1, Test Step: 12 characters, at most 11");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(test::noteText(), "");
    QTest::keyClick(e, 'N');
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(w->designer().steps().text(0, Col::TestStep), "CalibratioN");

    // A paste: refused whole when too long, taken when it fits.
    e = edit(1, Col::TestStep);
    ASSERT_TRUE(e);
    QApplication::clipboard()->setText(QStringLiteral("Calibration-02"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(e) << "the cell's edit ended";
    EXPECT_EQ(e->text(), "");
    EXPECT_TRUE(test::noteBeside(e));
    EXPECT_EQ(test::noteText().toStdString(),
              "These values are longer than their columns can hold:\nRow 2, Test Step: 14 characters, at most 11");
    QApplication::clipboard()->setText(QStringLiteral("Cal-02"));
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "Cal-02");
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(cell(1, Col::TestStep), "Cal-02");
    // A key refused for another reason is said too, by what the cell takes.
    e = edit(1, Col::TestValue);
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, 'x');
    QCoreApplication::processEvents();
    ASSERT_TRUE(e) << "the cell's edit ended";
    EXPECT_TRUE(test::noteBeside(e));
    EXPECT_EQ(test::noteText().toStdString(),
              "Test Value takes a number of at most 15 digits: digits, one decimal separator (.), a minus sign in "
              "front and an exponent (E) of at most 2 digits.");
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, '1');
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(cell(1, Col::TestValue), "21");
    EXPECT_TRUE(prompter->messages.empty());
}

// The question asked as the cursor leaves a cell has a box that takes the
// focus, as a real one does: the cell editor closes and is deleted while it
// is up. Answered Yes, the key still moves on, and nothing uses the editor
// after it is gone (the sanitized run reports any use).
TEST_F(DesignerWindow, AQuestionOnLeavingACellStillMovesOn) {
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        rows({{"", 1, "10", "V", "9", "11", "2"}});
        prompter->messages.clear();
        prompter->modalMessages = true;
        prompter->answer(MsgAnswer::Yes);
        CellEditor* e = edit(0, Col::Resolution);
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClick(e, '7');
        // Sent once, as the window system does: the editor may be gone after.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &press);
        QCoreApplication::processEvents();
        ASSERT_EQ(prompter->messages.size(), 1u);
        EXPECT_EQ(prompter->messages[0].text, "Do you really want 7 decimal places?");
        EXPECT_EQ(cell(0, Col::Resolution), "7");
        EXPECT_NE(currentColumn(), int(Col::Resolution));
        EXPECT_EQ(w->Grid->currentRow(), 0);
        prompter->modalMessages = false;
    }
}

// ---- the test-type list -----------------------------------------------------------

TEST_F(DesignerWindow, TypeListOpensOnTheTypeAndEscapeChangesNothing) {
    rows({{"", 3, "10", "V", "9", "", "2"}});
    w->Grid->setCurrentCell(0, Col::TestType);
    ASSERT_TRUE(w->lb_Test_Types->isVisible());
    EXPECT_EQ(w->lb_Test_Types->currentRow(), 3);
    EXPECT_TRUE(w->lb_Test_Types->hasFocus());
    // Placed under the row, right of the description column.
    const QRect cellRect = w->Grid->visualRect(w->Grid->model()->index(0, Col::TestType));
    const QPoint cellBottom = w->Grid->viewport()->mapTo(w.get(), cellRect.bottomLeft());
    EXPECT_GT(w->lb_Test_Types->y(), cellBottom.y() - 2);
    QTest::keyClick(w->lb_Test_Types, Qt::Key_Down);
    QTest::keyClick(w->lb_Test_Types, Qt::Key_Down);
    QTest::keyClick(w->lb_Test_Types, Qt::Key_Escape);
    EXPECT_FALSE(w->lb_Test_Types->isVisible());
    EXPECT_EQ(w->designer().steps().testType(0), 3);
    EXPECT_EQ(cell(0, Col::LowLimit), "9");
    EXPECT_FALSE(w->editor().IsDirty);
    EXPECT_EQ(currentColumn(), Col::TestValue);
}

TEST_F(DesignerWindow, AClickOnTheSameTypeWritesNothingButEnterDoes) {
    rows({{"", 1, "10", "V", "9", "11", "2"}});
    w->Grid->setCurrentCell(0, Col::TestType);
    ASSERT_TRUE(w->lb_Test_Types->isVisible());
    QListWidget* l = w->lb_Test_Types;
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(1)).center());
    EXPECT_FALSE(l->isVisible());
    EXPECT_FALSE(w->cmd_CheckDS->isEnabled());
    EXPECT_FALSE(w->editor().IsDirty);

    w->Grid->setCurrentCell(0, Col::TestType);
    ASSERT_TRUE(l->isVisible());
    QTest::keyClick(l, Qt::Key_Return);
    EXPECT_TRUE(w->cmd_CheckDS->isEnabled());
    EXPECT_TRUE(w->editor().IsDirty);
}

TEST_F(DesignerWindow, OnTheBottomRowTheListOpensAboveIt) {
    ds::StepArray& a = w->designer().steps();
    w->resetGrid();
    a.redim(60);
    for (int r = 0; r < 60; ++r) a.set(r, Col::TestType, 1);
    w->refreshGrid();
    w->Grid->setCurrentCell(59, Col::TestDesc);
    w->Grid->setCurrentCell(59, Col::TestType);
    ASSERT_TRUE(w->lb_Test_Types->isVisible());
    const QRect cellRect = w->Grid->visualRect(w->Grid->model()->index(59, Col::TestType));
    const QPoint cellTop = w->Grid->viewport()->mapTo(w.get(), cellRect.topLeft());
    EXPECT_LE(w->lb_Test_Types->geometry().bottom(), cellTop.y() + 2);
    const QPoint gridBottom = w->Grid->mapTo(w.get(), QPoint(0, w->Grid->height()));
    EXPECT_LT(w->lb_Test_Types->geometry().bottom(), gridBottom.y());
}

// The list opened on one step's Test Type and left open while the user goes
// elsewhere (a click on another step's description, a toolbar button, which
// takes no focus): a letter and Return made there once gave another step the
// type "Report Label", emptying its value, limits, resolution, TUR and
// uncertainty without a question. The list shuts as the user leaves its
// cell, and no step that was there before changes its type.
TEST_F(DesignerWindow, AnOpenTypeListNeverChangesAnotherStep) {
    const ds::Datasheet dmm = ds::demo::datasheets().first();   // "DMM 4-wire"
    const int step9 = 8, step11 = 10;
    ASSERT_EQ(dmm.steps.text(step9, Col::TestDesc), "DC Volts 10 V");
    auto clickCell = [&](int r, int c) {
        const QRect rect = w->Grid->visualRect(w->Grid->model()->index(r, c));
        QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, rect.center());
    };
    const struct {
        const char* name;
        std::function<void()> leave;
        int inserted;            // the row a new step takes (-1: none)
        const char* step9Desc;   // where the letter typed went
    } routes[] = {
        {"a click on step 9's description", [&] { clickCell(step9, Col::TestDesc); }, -1, "R"},
        {"the Insert button", [&] { QTest::mouseClick(w->cmd_Insert_line, Qt::LeftButton); }, step11,
         "DC Volts 10 V"},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        w->resetGrid();
        w->editor().datasheet() = dmm;
        w->refreshGrid();
        w->editor().MakeClean();
        w->Grid->setFocus();
        clickCell(step11, Col::TestDesc);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(w->lb_Test_Types->isVisible());
        ASSERT_EQ(w->Grid->currentRow(), step11);

        route.leave();
        QTest::keyClick(QApplication::focusWidget(), 'R');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // Every step that was there keeps its type and its values; a step
        // inserted may take the type chosen on it.
        const ds::StepArray& a = w->designer().steps();
        ASSERT_EQ(a.rows(), dmm.steps.rows() + (route.inserted >= 0 ? 1 : 0));
        for (int before = 0, r = 0; before < dmm.steps.rows(); ++before, ++r) {
            if (r == route.inserted) ++r;
            for (int c : {Col::TestType, Col::TestValue, Col::Units, Col::LowLimit, Col::HighLimit, Col::Resolution,
                          Col::TUR, Col::Uncertainty})
                EXPECT_EQ(a.text(r, c), dmm.steps.text(before, c)) << "step " << before + 1 << ", column " << c;
        }
        EXPECT_EQ(a.text(step9, Col::TestDesc), route.step9Desc);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        w->editor().IsDirty = false;
    }
}

// A type the list does not hold opens the list on its first entry, where
// the user chooses one; no error window.
TEST_F(DesignerWindow, AnUnknownTypeOpensTheListToChooseOne) {
    rows({{"", 12, "10", "", "", "", ""}});
    w->Grid->setCurrentCell(0, Col::TestType);
    EXPECT_TRUE(w->lb_Test_Types->isVisible());
    EXPECT_EQ(w->lb_Test_Types->currentRow(), 0);
    for (const QString& reported : prompter->errorWindows)
        EXPECT_FALSE(reported.contains("PopupTestTypelistBox")) << reported.toStdString();
}

} // namespace

namespace {

// Where each value begins across the text of a message box as the program
// shows it, in pixels (-1 for a value not found).
QList<int> valueColumns(const platform::MessageRequest& request, const QStringList& values) {
    QMessageBox box;
    platform::fillMessageBox(box, request);
    box.show();
    QCoreApplication::processEvents();
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return {};
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) doc.setHtml(label->text());
    else doc.setPlainText(label->text());
    doc.size();   // lays the document out
    QList<int> xs;
    for (const QString& v : values) {
        const QTextCursor c = doc.find(v, 0, QTextDocument::FindCaseSensitively);
        if (c.isNull()) {
            xs << -1;
            continue;
        }
        const QTextBlock b = c.block();
        const int pos = c.selectionStart() - b.position();
        const QTextLine line = b.layout()->lineForTextPosition(pos);
        xs << int(doc.documentLayout()->blockBoundingRect(b).x() + line.cursorToX(pos));
    }
    return xs;
}

// In French and German the question before a row is deleted and the
// information box speak the user's language, and the information box shows
// its values in one column.
TEST_F(DesignerWindow, DeleteQuestionAndInfoInTheUsersLanguage) {
    rows({{"1.00", 1, "10", "V", "9", "11", "0"}, {"1.01", 1, "20", "V", "19", "21", "0"}});
    test::switchTo(test::kLanguages[3]);
    w->Grid->setCurrentCell(1, Col::TestValue);
    w->Grid->setFocus();
    prompter->answer(MsgAnswer::Cancel);
    QTest::keyClick(w->Grid, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, QString::fromUtf8("Supprimer vraiment le test \"1.01\"?"));
    EXPECT_EQ(prompter->messages[0].title, QStringLiteral("Avertissement"));
    EXPECT_EQ(w->designer().steps().rows(), 2);

    test::switchTo(test::kLanguages[4]);
    prompter->messages.clear();
    w->cmd_Info->click();
    ASSERT_EQ(prompter->messages.size(), 1u);
    const platform::MessageRequest info = prompter->messages[0];
    EXPECT_TRUE(info.text.contains(QStringLiteral("\tNein\r\n"))) << info.text.toStdString();
    EXPECT_FALSE(info.text.contains(QStringLiteral("\tNo\r\n"))) << info.text.toStdString();
    EXPECT_TRUE(info.text.contains(QStringLiteral("\t12 Monate\r\n"))) << info.text.toStdString();
    const QList<int> xs = valueColumns(info, {"Unbenannt", "1.0", "Standard", "Nein", "12 Monate"});
    ASSERT_EQ(xs.size(), 5);
    EXPECT_FALSE(xs.contains(-1)) << info.text.toStdString();
    for (int i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i], xs[0]) << "value " << i << " of the information box";
    w->editor().IsDirty = false;
}

// A click in the gutter left of the rows selects that row, so that Delete
// asks about it (it once asked about the row selected before). A cell whose
// check keeps the cursor keeps it there too; the gutter's edges still set
// the rows' height.
TEST_F(DesignerWindow, AClickInTheRowGutterSelectsThatRow) {
    rows({{"1.00", 1, "10", "V", "9", "11", "0"}, {"1.01", 1, "20", "V", "19", "21", "0"},
          {"1.02", 1, "30", "V", "29", "31", "0"}});
    QHeaderView* gutter = w->Grid->verticalHeader();
    auto clickGutter = [&](int row) {
        const int y = gutter->sectionViewportPosition(row) + gutter->sectionSize(row) / 2;
        QTest::mouseClick(gutter->viewport(), Qt::LeftButton, {}, QPoint(gutter->width() / 2, y));
    };
    w->Grid->setCurrentCell(0, Col::TestValue);
    w->Grid->setFocus();
    clickGutter(2);
    EXPECT_EQ(w->Grid->currentRow(), 2);
    EXPECT_FALSE(w->lb_Test_Types->isVisible());
    prompter->answer(MsgAnswer::Cancel);
    QTest::mouseClick(w->cmd_Delete_line, Qt::LeftButton);
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].text, "Really delete test \"1.02\"?");

    // From the Test Type column the row is selected without opening the list.
    w->Grid->setCurrentCell(2, Col::TestType);
    ASSERT_TRUE(w->lb_Test_Types->isVisible());
    clickGutter(1);
    EXPECT_EQ(w->Grid->currentRow(), 1);
    EXPECT_FALSE(w->lb_Test_Types->isVisible());

    // A TUR of 0 keeps the cursor in its cell, whatever the user clicks.
    CellEditor* e = edit(0, Col::TUR);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClicks(e, "0");
    prompter->messages.clear();
    clickGutter(2);
    EXPECT_EQ(w->Grid->currentRow(), 0);
    EXPECT_EQ(currentColumn(), Col::TUR);
    EXPECT_EQ(prompter->messages.size(), 1u);
    w->editor().IsDirty = false;
}

// Tools > Test Step Format asks for the format in the user's language (its
// prompt once stayed in English in German and French).
TEST_F(DesignerWindow, TheStepFormatPromptSpeaksTheUsersLanguage) {
    const struct {
        int language;
        const char* prompt;
    } cases[] = {{4, "Format der Prüfschrittnummern eingeben"},
                 {3, "Entrez le format de numérotation des étapes de test"}};
    for (const auto& c : cases) {
        const test::Language& l = test::kLanguages[c.language];
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        QString prompt;
        QStringList english, cut;
        prompter->onDialog([&](QDialog& d) {
            prompt = static_cast<QInputDialog&>(d).labelText();
            d.show();
            QCoreApplication::processEvents();
            english = test::untranslatedTexts(&d);
            cut = test::clipped(&d);
            test::grab(&d, QStringLiteral("designer-step-format"), l);
            return int(QDialog::Rejected);
        });
        w->mnuTestStepFormat->trigger();
        EXPECT_EQ(prompt, QString::fromUtf8(c.prompt));
        EXPECT_TRUE(english.isEmpty()) << english.join("\n  ").toStdString();
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n  ").toStdString();
    }
    test::switchTo(test::kLanguages[0]);
    w->editor().IsDirty = false;
}

// A step label of the 11 characters a step holds is shown whole: opened
// with the datasheet, and typed into its cell.
TEST_F(DesignerWindow, AnElevenCharacterStepLabelIsShownWhole) {
    auto labelsCut = [&] {
        QCoreApplication::processEvents();
        QStringList out;
        for (const QString& c : test::clipped(w.get(), true))
            if (c.contains(QStringLiteral(", column 0)"))) out << c;
        return out;
    };
    rows({{"ABCDEFGHIJK", 1, "10", "V", "9", "11", "0"}, {"1.01", 1, "20", "V", "19", "21", "0"}});
    w->refreshGrid();
    EXPECT_TRUE(labelsCut().isEmpty()) << labelsCut().join("\n").toStdString();
    CellEditor* e = edit(1, Col::TestStep);
    ASSERT_TRUE(e);
    e->selectAll();
    QTest::keyClicks(e, "WWWWWWWWWWW");
    QTest::keyClick(e, Qt::Key_Tab);
    ASSERT_EQ(cell(1, Col::TestStep), "WWWWWWWWWWW");
    EXPECT_TRUE(labelsCut().isEmpty()) << labelsCut().join("\n").toStdString();
    w->editor().IsDirty = false;
}

// The title is the designer's name in the user's language, a blank and the
// datasheet's name in brackets, in every language: with every example, after
// File > New and in a window just opened.
TEST_F(DesignerWindow, TheTitleHasOneBlankBeforeTheBracketInEveryLanguage) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        frm_Editor e;
        e.show();
        QCoreApplication::processEvents();
        const QString designer = core::Translate(QStringLiteral("Datasheet Designer")) + QStringLiteral(" [");
        EXPECT_EQ(e.windowTitle(), designer + "]");
        for (int i = 0; i < 7; ++i) {
            e.editor().IsDirty = false;
            e.mnuExample[size_t(i)]->trigger();
            EXPECT_TRUE(e.windowTitle().startsWith(designer)) << e.windowTitle().toStdString();
            EXPECT_FALSE(e.windowTitle().contains(QStringLiteral("  ["))) << e.windowTitle().toStdString();
            EXPECT_TRUE(e.windowTitle().endsWith(QLatin1Char(']')));
        }
        e.editor().IsDirty = false;
        e.mnuNewDS->trigger();
        EXPECT_EQ(e.windowTitle(), designer + "]");
        e.editor().IsDirty = false;
    }
    test::switchTo(test::kLanguages[0]);
}

// The instruction panel's kinds of document end before the preview (search)
// button beside them, in every language: "External Document" does not run
// under it, and the title and the file's box move along, the box keeping its
// right edge.
TEST_F(DesignerWindow, TheInstructionKindsEndBeforeThePreviewButtonInEveryLanguage) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        frm_Editor e;
        e.show();
        QCoreApplication::processEvents();
        InstructionPanelUi* ip = e.instructionPanel;
        const QRect button = ip->cmd_ExtPreview->geometry();
        for (QLabel* kind : ip->lbl_RadioButton) {
            SCOPED_TRACE(kind->text().toStdString());
            const int textEnd = kind->x() + kind->fontMetrics().horizontalAdvance(kind->text());
            EXPECT_LT(textEnd, button.left());
            EXPECT_GE(kind->width(), kind->sizeHint().width());
        }
        EXPECT_GE(ip->lbl_Filespec->x(), button.right());
        EXPECT_GE(ip->lbl_SpecTitle->x(), button.right());
        EXPECT_EQ(ip->lbl_Filespec->geometry().right() + 1, ws::twipsToPixels(3180) + ws::twipsToPixels(5775));
        if (&l == &test::kLanguages[0]) {
            const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
            if (!dir.isEmpty()) ip->lbl_RadioButton[0]->parentWidget()->grab().save(dir + "/instruction-panel.png");
        }
    }
    test::switchTo(test::kLanguages[0]);
}

} // namespace


namespace {

// ---- entering a cell --------------------------------------------------------

// One rule for the grid's cells: reached by Return, Tab, an arrow or a
// click, a cell is typed over; F2, a double-click, or a second click on the
// current cell (whose first click opened it) edit its text, the caret after
// it. Walked in French: 3 typed in Low Limit, Return, 5 typed in High Limit
// made the limit 45.
TEST_F(DesignerWindow, KeysReplaceACellReachedAndAddToOneOpenedToEdit) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    enum class Enter { Return, Tab, Arrow, Click, F2, DoubleClick, ClickTwice };
    const struct {
        Enter enter;
        const char* high;   // High Limit after 5 is typed
    } cases[] = {
        {Enter::Return, "5"}, {Enter::Tab, "5"},          {Enter::Arrow, "5"},      {Enter::Click, "5"},
        {Enter::F2, "45"},    {Enter::DoubleClick, "45"}, {Enter::ClickTwice, "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.enter));
        rows({{"", 1, "4", "V", "", "4", "0"}, {"", 1, "4", "V", "", "4", "0"}});
        const auto cellCentre = [&](int row, int col) {
            return w->Grid->visualRect(w->Grid->model()->index(row, col)).center();
        };
        switch (c.enter) {
        case Enter::Return:
        case Enter::Tab: {
            CellEditor* e = edit(0, Col::LowLimit);
            ASSERT_TRUE(e);
            QTest::keyClick(e, '3');
            QTest::keyClick(e, c.enter == Enter::Return ? Qt::Key_Return : Qt::Key_Tab);
            break;
        }
        case Enter::Arrow:
            w->Grid->setCurrentCell(1, Col::HighLimit);
            w->Grid->setFocus();
            QTest::keyClick(w->Grid, Qt::Key_Up);
            break;
        case Enter::Click:
            w->Grid->setCurrentCell(0, Col::TestDesc);
            QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, cellCentre(0, Col::HighLimit));
            break;
        case Enter::F2:
            w->Grid->setCurrentCell(0, Col::HighLimit);
            w->Grid->setFocus();
            QTest::keyClick(w->Grid, Qt::Key_F2);
            break;
        case Enter::DoubleClick:
            w->Grid->setCurrentCell(0, Col::TestDesc);
            QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, cellCentre(0, Col::HighLimit));
            QTest::mouseDClick(w->Grid->viewport(), Qt::LeftButton, {}, cellCentre(0, Col::HighLimit));
            break;
        case Enter::ClickTwice:
            // The first click on the current cell opens its editor at once;
            // the second makes a double-click of it, which lands in the editor.
            w->Grid->setCurrentCell(0, Col::HighLimit);
            w->Grid->setFocus();
            QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {}, cellCentre(0, Col::HighLimit));
            ASSERT_TRUE(w->Grid->openEditor());
            QTest::mouseDClick(w->Grid->openEditor(), Qt::LeftButton, {},
                               w->Grid->openEditor()->rect().center() - QPoint(w->Grid->openEditor()->width() / 4, 0));
            break;
        }
        ASSERT_EQ(w->Grid->currentRow(), 0);
        ASSERT_EQ(currentColumn(), Col::HighLimit);
        // The row written again meanwhile (its other cells reformatted, say)
        // puts the cell's text into its open editor anew, the caret after it:
        // the rule holds all the same.
        if (w->Grid->openEditor() && c.enter == Enter::Return)
            Q_EMIT w->Grid->model()->dataChanged(w->Grid->model()->index(0, 0),
                                                 w->Grid->model()->index(0, Col::Uncertainty));
        QWidget* to = w->Grid->openEditor() ? static_cast<QWidget*>(w->Grid->openEditor()) : w->Grid;
        QTest::keyClick(to, '5');
        ASSERT_TRUE(w->Grid->openEditor());
        EXPECT_EQ(w->Grid->openEditor()->text(), c.high);
        QTest::keyClick(w->Grid->openEditor(), Qt::Key_Tab);
        EXPECT_EQ(cell(0, Col::HighLimit), c.high);
        EXPECT_EQ(w->designer().steps().text(0, Col::HighLimit), c.high);
        if (c.enter == Enter::Return || c.enter == Enter::Tab) EXPECT_EQ(cell(0, Col::LowLimit), "3");
        EXPECT_TRUE(prompter->messages.empty());
    }
}

// ---- Tab ---------------------------------------------------------------------

// Tab goes from cell to cell (the editor's entry written as it goes) and,
// past the last cell, on to the window's next control, as it does from the
// worksheet's last reading; Shift+Tab before the first cell to the previous
// one. Return in the last cell (Uncertainty) writes it and stays.
TEST_F(DesignerWindow, TabLeavesTheGridPastItsLastCellAndShiftTabBeforeItsFirst) {
    rows({{"1", 1, "10", "V", "9", "11", "0"}, {"2", 1, "20", "V", "19", "21", "0"}});
    const auto inGrid = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && (f == w->Grid || w->Grid->isAncestorOf(f));
    };
    // In the middle Tab moves on in the grid.
    CellEditor* e = edit(1, Col::TUR);
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_TRUE(inGrid());
    EXPECT_EQ(currentColumn(), Col::Uncertainty);
    // Return in the last cell writes it and stays.
    ASSERT_TRUE(w->Grid->openEditor());
    QTest::keyClicks(w->Grid->openEditor(), "0.1 V");
    QTest::keyClick(w->Grid->openEditor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(1, Col::Uncertainty), "0.1 V");
    EXPECT_EQ(w->Grid->currentRow(), 1);
    EXPECT_EQ(currentColumn(), Col::Uncertainty);
    EXPECT_TRUE(inGrid());
    // Tab from it, its editor open or not: out of the grid, the entry
    // written, the cursor where it was.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        w->Grid->setCurrentCell(1, Col::Uncertainty);
        w->Grid->setFocus();
        QWidget* from = w->Grid;
        if (open) {
            QTest::keyClick(w->Grid, Qt::Key_F2);
            ASSERT_TRUE(w->Grid->openEditor());
            QTest::keyClick(w->Grid->openEditor(), Qt::Key_Backspace);
            from = w->Grid->openEditor();
        }
        QTest::keyClick(from, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_FALSE(inGrid()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        EXPECT_TRUE(QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()));
        EXPECT_FALSE(w->Grid->openEditor());
        EXPECT_EQ(w->Grid->currentRow(), 1);
        EXPECT_EQ(currentColumn(), Col::Uncertainty);
        EXPECT_EQ(cell(1, Col::Uncertainty), "0.1 ");
    }
    // Shift+Tab before the first cell goes back out of the grid.
    w->Grid->setCurrentCell(0, Col::TestStep);
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(inGrid());
    EXPECT_EQ(w->Grid->currentRow(), 0);
    EXPECT_EQ(currentColumn(), Col::TestStep);
    EXPECT_TRUE(prompter->messages.empty());
}

// ---- what a cell's commit says ------------------------------------------------

// Whatever the writing of a cell raises is shown in the real error window
// once the cell is written and its editor closed, left each way; the
// designer goes on with what was typed.
TEST_F(DesignerWindow, AnErrorRaisedAsACellIsWrittenShowsAfterTheCommit) {
    enum class EndBy { Return, Tab, ClickElsewhere };
    int n = 0;
    for (const EndBy end : {EndBy::Return, EndBy::Tab, EndBy::ClickElsewhere}) {
        for (const test::CloseBy how : test::kEveryWayOut) {
            SCOPED_TRACE(test::closeByName(how));
            SCOPED_TRACE(int(end));
            rows({{"", 1, "10", "V", "9", "11", "0"}, {"", 1, "20", "V", "19", "21", "0"}});
            const QMetaObject::Connection raise =
                QObject::connect(w->Grid->model(), &QAbstractItemModel::dataChanged, w.get(), [] {
                    core::ReportError(QStringLiteral("Test.AfterTheCellIsWritten"), 5, QStringLiteral("raised"),
                                      core::kOperationalError);
                });
            test::ModalCloser boxes(how);
            bool editorOpenWhenShown = true;
            QString cellWhenShown;
            boxes.shown = [&](QDialog&) {
                editorOpenWhenShown = w->Grid->openEditor() != nullptr;
                cellWhenShown = w->designer().steps().text(0, Col::TestDesc);
            };
            const QString typed = QStringLiteral("DC volts %1").arg(++n);
            w->Grid->setCurrentCell(0, Col::TestDesc);
            w->Grid->setFocus();
            for (const QChar ch : typed)
                QTest::keyClick(w->Grid->openEditor() ? static_cast<QWidget*>(w->Grid->openEditor()) : w->Grid,
                                ch.toLatin1());
            CellEditor* e = w->Grid->openEditor();
            ASSERT_TRUE(e);
            switch (end) {
            case EndBy::Return: QTest::keyClick(e, Qt::Key_Return); break;
            case EndBy::Tab: QTest::keyClick(e, Qt::Key_Tab); break;
            case EndBy::ClickElsewhere:
                QTest::mouseClick(w->Grid->viewport(), Qt::LeftButton, {},
                                  w->Grid->visualRect(w->Grid->model()->index(1, Col::Units)).center());
                break;
            }
            EXPECT_TRUE(boxes.texts.isEmpty());
            ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
            QObject::disconnect(raise);
            EXPECT_FALSE(boxes.stuck());
            ASSERT_GE(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].contains("Test.AfterTheCellIsWritten"));
            EXPECT_EQ(cellWhenShown, typed);
            if (end != EndBy::Return) EXPECT_FALSE(editorOpenWhenShown);
            EXPECT_EQ(cell(0, Col::TestDesc), typed);
            // The designer goes on: the next cell is typed into.
            w->Grid->setCurrentCell(1, Col::TestDesc);
            w->Grid->setFocus();
            QTest::keyClick(w->Grid, 'Z');
            ASSERT_TRUE(w->Grid->openEditor());
            QTest::keyClick(w->Grid->openEditor(), Qt::Key_Tab);
            EXPECT_EQ(cell(1, Col::TestDesc), "Z");
            EXPECT_EQ(cell(0, Col::TestDesc), typed);
        }
    }
}

// The checks of a cell left say their word in the real box once the key
// that leaves has been handled: a TUR of 0 is refused and its cell kept
// open, emptied; a resolution of 7 is asked about, Yes (Return, its default
// button) writes it and moves on, No (Escape, its close box) gives the cell
// back what it held and keeps it open.
TEST_F(DesignerWindow, TheChecksOfACellLeftSpeakInRealBoxesAfterTheKey) {
    for (const test::CloseBy how : test::kEveryWayOut) {
        for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
            SCOPED_TRACE(test::closeByName(how));
            SCOPED_TRACE(leave == Qt::Key_Return ? "Return" : "Tab");
            rows({{"", 1, "10", "V", "9", "11", "2"}});
            test::ModalCloser boxes(how);
            CellEditor* e = edit(0, Col::TUR);
            ASSERT_TRUE(e);
            QTest::keyClick(e, '0');
            QTest::keyClick(e, leave);
            EXPECT_TRUE(boxes.texts.isEmpty());
            ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
            EXPECT_EQ(boxes.texts, QStringList{"A TUR cannot be set to Zero"});
            EXPECT_EQ(currentColumn(), Col::TUR);
            ASSERT_TRUE(w->Grid->openEditor());
            EXPECT_EQ(w->Grid->openEditor()->text(), "");
            QTest::keyClick(w->Grid->openEditor(), Qt::Key_Escape);

            boxes.texts.clear();
            e = edit(0, Col::Resolution);
            ASSERT_TRUE(e);
            e->selectAll();
            QTest::keyClick(e, '7');
            QTest::keyClick(e, leave);
            EXPECT_TRUE(boxes.texts.isEmpty());
            ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
            QCoreApplication::processEvents();
            EXPECT_FALSE(boxes.stuck());
            EXPECT_EQ(boxes.texts, QStringList{"Do you really want 7 decimal places?"});
            const bool yes = how == test::CloseBy::ReturnKey || how == test::CloseBy::ItsButton;
            if (yes) {
                EXPECT_EQ(cell(0, Col::Resolution), "7");
                EXPECT_EQ(cell(0, Col::LowLimit), "9.0000000");
                EXPECT_EQ(currentColumn(), Col::TUR);
            } else {
                EXPECT_EQ(cell(0, Col::Resolution), "2");
                EXPECT_EQ(currentColumn(), Col::Resolution);
                ASSERT_TRUE(w->Grid->openEditor());
                EXPECT_EQ(w->Grid->openEditor()->text(), "2");
            }
            if (w->Grid->openEditor()) QTest::keyClick(w->Grid->openEditor(), Qt::Key_Escape);
        }
    }
}

} // namespace
