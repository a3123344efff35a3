// A reading committed in the worksheet's grid, by the user's keys and mouse:
// an error raised while the reading is judged is shown once the commit has
// finished, in the real error window, whichever way the user leaves it; and
// how a cell is entered decides whether the keys replace its reading or add
// to it.
#include "core/state.h"
#include "modal_closer.h"
#include "platform/prompter.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/prompters.h"
#include "sheet_support.h"
#include "text_entry.h"
#include "platform/ui/masked_edit.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/worksheet_window.h"
#include "core/errors.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tsl;
using namespace tsl::ws;
using tsl::ws::testing::sheetOf;
using tsl::ws::testing::stepOf;

namespace {

ds::Step step(const char* nominal, const char* low, const char* high, int places) {
    return stepOf(1, QStringLiteral("1"), QStringLiteral("Step"), QString::fromLatin1(nominal), QStringLiteral("V"),
                  QString::fromLatin1(low), QString::fromLatin1(high), places);
}

// The program's real prompter, whose warning sound fails: the failure is
// raised inside the judging of a failing reading, where the window reports
// it.
class FailingBeep : public platform::QtPrompter {
public:
    void beep() override { throw std::runtime_error("the sound device is gone"); }
};

class WorksheetCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::appOptions().Pass100 = true;
        core::appOptions().Beep = false;
    }
    void TearDown() override {
        w.reset();
        core::resetState();
    }

    void load(const std::vector<ds::Step>& steps) {
        w = std::make_unique<WorksheetWindow>();
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->Grid->buttons().TabStrip1 = &tab;
        ASSERT_TRUE(ws().layOut(sheetOf(steps), 1));
        w->Grid->Add_UUT_Columns({QStringLiteral("A-1")});
        w->Grid->setCurrentSplit(1);
        units()->setFocus();
    }
    Worksheet& ws() { return w->Grid->worksheet(); }
    QTableView* units() { return w->Grid->pane(1); }
    QLineEdit* editor() { return w->Grid->delegate(1)->openEditor(); }
    int col() { return ws().FirstUUTCol; }
    QRect cellRect(int row) { return units()->visualRect(w->Grid->model().index(row, col())); }
    void click(int row) { QTest::mouseClick(units()->viewport(), Qt::LeftButton, {}, cellRect(row).center()); }
    void type(const QString& keys) {
        for (QChar c : keys) QTest::keyClick(editor() ? static_cast<QWidget*>(editor()) : units(), c.toLatin1());
    }

    std::unique_ptr<WorksheetWindow> w;
    QWidget tab;
};

// The ways a reading's entry ends, each of which commits it.
enum class EndBy { Return, Tab, ClickElsewhere };

} // namespace

// The reading's judging fails (the warning sound of a failing reading
// cannot be made): the error window comes once the reading is in its cell
// and the editor has closed, never inside the commit, whose editor Qt would
// delete under it. Left each way, the program goes on with the reading
// kept, and the next reading is taken.
TEST_F(WorksheetCommitTest, AnErrorWhileAReadingIsJudgedShowsAfterTheCommit) {
    for (const EndBy end : {EndBy::Return, EndBy::Tab, EndBy::ClickElsewhere}) {
        for (const test::CloseBy how : test::kEveryWayOut) {
            SCOPED_TRACE(std::string(test::closeByName(how)) + " after " +
                         (end == EndBy::Return ? "Return" : end == EndBy::Tab ? "Tab" : "a click"));
            load({step("10", "9.99", "10.01", 2), step("10", "9.99", "10.01", 2), step("10", "9.99", "10.01", 2)});
            core::appOptions().Beep = true;
            FailingBeep failing;
            test::ModalCloser boxes(how, &failing);
            bool editorOpenWhenShown = true;
            QString cellWhenShown;
            boxes.shown = [&](QDialog&) {
                editorOpenWhenShown = editor() != nullptr;
                cellWhenShown = ws().cellText(0, col());
            };
            click(0);
            type("12.5");
            QPointer<QLineEdit> e = editor();
            ASSERT_TRUE(e);
            switch (end) {
            case EndBy::Return: QTest::keyClick(e, Qt::Key_Return); break;
            case EndBy::Tab: QTest::keyClick(e, Qt::Key_Tab); break;
            case EndBy::ClickElsewhere: click(2); break;
            }
            // Nothing comes up inside the commit (Qt commits on Return once
            // the key has been handled): when the window comes, the reading
            // is in its cell and the editor has gone.
            EXPECT_TRUE(boxes.texts.isEmpty());
            ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
            EXPECT_FALSE(boxes.stuck());
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].contains("Tessaly.frm_RunTime.Set_PassFail")) << boxes.texts[0].toStdString();
            EXPECT_FALSE(editorOpenWhenShown);
            EXPECT_EQ(cellWhenShown, "12.50");
            EXPECT_EQ(ws().cellText(0, col()), "12.50");
            EXPECT_EQ(ws().mark(0, col()), "fail");
            // The day goes on: another reading is typed and judged.
            core::appOptions().Beep = false;
            click(1);
            type("10.00");
            QTest::keyClick(editor(), Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(ws().cellText(1, col()), "10.00");
            EXPECT_EQ(ws().mark(1, col()), "pass");
            EXPECT_EQ(ws().cellText(0, col()), "12.50");
            w.reset();
        }
    }
}

// A command of the cell's keys typed in an open editor (Ctrl+X, whose
// question takes the focus) runs once the editor's key has been handled,
// and the reading stays when its question is left without its OK.
TEST_F(WorksheetCommitTest, AQuestionOfACellKeyComesAfterTheKey) {
    for (const test::CloseBy how : test::kEveryWayOut) {
        SCOPED_TRACE(test::closeByName(how));
        load({step("10", "9.99", "10.01", 2), step("10", "9.99", "10.01", 2)});
        test::ModalCloser boxes(how);
        click(0);
        type("10.00");
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(ws().cellText(0, col()), "10.00");
        click(0);
        QTest::keyClick(units(), Qt::Key_F2);
        QPointer<QLineEdit> e = editor();
        ASSERT_TRUE(e);
        QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(boxes.texts.isEmpty());
        ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
        EXPECT_EQ(boxes.texts, QStringList{"Really Clear Cell?"});
        EXPECT_FALSE(boxes.stuck());
        // Its default is Cancel: every way out keeps the reading.
        EXPECT_EQ(ws().cellText(0, col()), "10.00");
        w.reset();
    }
}

// ---- entering a cell --------------------------------------------------------

// Reached by a click, Return, Tab or an arrow, a reading is typed over; F2
// and a double-click edit it: the caret after it, a key adds to it (one past
// the step's places is held, marked, as typing it anywhere is).
TEST_F(WorksheetCommitTest, KeysReplaceAReadingReachedAndAddToOneOpenedToEdit) {
    enum class Enter { Click, Return, Tab, Arrow, F2, DoubleClick };
    const struct {
        Enter enter;
        const char* keys;
        const char* shown;
        const char* stored;   // after Return
    } cases[] = {
        {Enter::Click, "5", "5", "5.0000"},
        {Enter::Return, "5", "5", "5.0000"},
        {Enter::Tab, "5", "5", "5.0000"},
        {Enter::Arrow, "5", "5", "5.0000"},
        // 10.0010 has the step's four places: a fifth is held, not taken.
        {Enter::F2, "5", "10.00105", nullptr},
        {Enter::DoubleClick, "5", "10.00105", nullptr},
        {Enter::F2, "\b\b7", "10.007", "10.0070"},
        {Enter::DoubleClick, "\b7", "10.0017", "10.0017"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.enter));
        SCOPED_TRACE(c.keys);
        load({step("10", "9.999", "10.001", 4), step("10", "9.999", "10.001", 4), step("10", "9.999", "10.001", 4)});
        platform::ScriptedPrompter prompter;
        ws().setCellText(1, col(), QStringLiteral("10.0010"));
        // The cell before, from which Return, Tab or an arrow reach it.
        switch (c.enter) {
        case Enter::Click: click(1); break;
        case Enter::Return:
            click(0);
            QTest::keyClick(units(), Qt::Key_Return);
            QCoreApplication::processEvents();
            break;
        case Enter::Tab:
            // Tab goes from reading to reading: from the row above.
            click(0);
            QTest::keyClick(units(), Qt::Key_Tab);
            break;
        case Enter::Arrow:
            click(2);
            QTest::keyClick(units(), Qt::Key_Up);
            break;
        case Enter::F2:
            click(1);
            QTest::keyClick(units(), Qt::Key_F2);
            break;
        case Enter::DoubleClick:
            click(0);
            // A double-click: its first click, then the second.
            click(1);
            QTest::mouseDClick(units()->viewport(), Qt::LeftButton, {}, cellRect(1).center());
            break;
        }
        ASSERT_EQ(units()->currentIndex().row(), 1);
        for (QChar k : QString::fromLatin1(c.keys)) {
            QWidget* to = editor() ? static_cast<QWidget*>(editor()) : units();
            if (k == QLatin1Char('\b')) QTest::keyClick(to, Qt::Key_Backspace);
            else QTest::keyClick(to, k.toLatin1());
        }
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->text(), c.shown);
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        if (c.stored) {
            EXPECT_FALSE(editor());
            EXPECT_EQ(ws().cellText(1, col()), c.stored);
        } else {
            // Held: the entry does not end, the reading stays as it was.
            ASSERT_TRUE(editor());
            EXPECT_TRUE(platform::holdsOtherDecimalSign(editor()));
            EXPECT_TRUE(test::noteText().contains("decimal")) << test::noteText().toStdString();
            EXPECT_EQ(ws().cellText(1, col()), "10.0010");
            QTest::keyClick(editor(), Qt::Key_Escape);
        }
        EXPECT_TRUE(prompter.messages.empty());
        w.reset();
    }
}

// A reading typed into the averaging box and Return goes into its list of
// readings: what that raises comes in the real error window once the key
// has been handled, left each way, with the reading listed and the box
// ready for the next.
TEST_F(WorksheetCommitTest, AnErrorAsAReadingIsAveragedShowsAfterTheKey) {
    for (const test::CloseBy how : test::kEveryWayOut) {
        SCOPED_TRACE(test::closeByName(how));
        frm_AvgReadings_2 dlg(AverageRequest{QStringLiteral("0.00"), platform::Decimal(10)});
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QObject::connect(dlg.Reading_Grid->model(), &QAbstractItemModel::rowsInserted, &dlg, [] {
            core::ReportError(QStringLiteral("Test.AfterTheReading"), 5, QStringLiteral("raised"), core::kOperationalError);
        });
        test::ModalCloser boxes(how);
        dlg.nb_Reading->selectAll();
        QTest::keyClicks(dlg.nb_Reading, "10.02");
        QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        EXPECT_TRUE(boxes.texts.isEmpty());
        ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
        EXPECT_FALSE(boxes.stuck());
        EXPECT_TRUE(boxes.texts[0].contains("Test.AfterTheReading"));
        EXPECT_EQ(dlg.readings(), QStringList{"10.02"});
        EXPECT_TRUE(dlg.isVisible());
        QObject::disconnect(dlg.Reading_Grid->model(), nullptr, &dlg, nullptr);
        dlg.nb_Reading->selectAll();
        QTest::keyClicks(dlg.nb_Reading, "10.04");
        QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        EXPECT_EQ(dlg.readings(), (QStringList{"10.02", "10.04"}));
    }
}
