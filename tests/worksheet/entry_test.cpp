// Typing into the worksheet with keys: the rules of each test type, the
// shortcuts, the context menus, notes, actual values, the Set-Actual mode and
// averaging, all through the real grid of the worksheet window.
#include "core/state.h"
#include "core/ui/image_lists.h"
#include "datasheet/demo_datasheets.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/masked_edit.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "sheet_support.h"
#include "text_entry.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ui/worksheet_window.h"
#include "worksheet/entry_rules.h"
#include "worksheet/ws_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include "dialog_check.h"

using namespace tsl;
using namespace tsl::ws;
using tsl::ws::testing::sheetOf;
using tsl::ws::testing::stepOf;

namespace {

ds::Step step(int type, const char* nominal = nullptr, const char* units = nullptr, const char* low = nullptr,
              const char* high = nullptr, QVariant res = {}) {
    auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
    return stepOf(type, QStringLiteral("1"), QStringLiteral("Step"), text(nominal), text(units), text(low), text(high),
                  res);
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::appOptions().Pass100 = true;
        core::appOptions().Beep = false;
        core::appOptions().DisableAsLeft = false;
    }
    void TearDown() override {
        w.reset();
        core::resetState();
    }

    void load(const std::vector<ds::Step>& steps, const QStringList& assets = {"A-1", "A-2"}) {
        w = std::make_unique<WorksheetWindow>();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        tab.setEnabled(true);
        w->Grid->buttons().TabStrip1 = &tab;
        ASSERT_TRUE(ws().layOut(sheetOf(steps), int(assets.size())));
        w->Grid->Add_UUT_Columns(assets);
        w->Grid->setCurrentSplit(1);
    }
    Worksheet& ws() { return w->Grid->worksheet(); }
    QTableView* units() { return w->Grid->pane(1); }

    void click(int row, int col, int split = 1) {
        QTableView* v = w->Grid->pane(split);
        const QRect r = v->visualRect(w->Grid->model().index(row, col));
        ASSERT_TRUE(r.isValid()) << "cell not in view: " << row << "," << col;
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(v->currentIndex(), w->Grid->model().index(row, col));
    }
    QLineEdit* editor(int split = 1) { return w->Grid->delegate(split)->openEditor(); }
    // Types the characters one by one into the cell editor (the first key
    // opens it, as in the grid).
    void keys(const QString& text, int split = 1) {
        for (QChar c : text) {
            QWidget* target = editor(split);
            if (!target) target = w->Grid->pane(split);
            QTest::keyClick(target, c.toLatin1());
        }
    }
    void enter(int split = 1) {
        QWidget* target = editor(split);
        if (!target) target = w->Grid->pane(split);
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QString shown(int split = 1) { return editor(split) ? editor(split)->text() : QString(); }

    std::unique_ptr<WorksheetWindow> w;
    QWidget tab;
    platform::ScriptedPrompter prompter;
};

} // namespace

TEST_F(EntryTest, MinusAlwaysStandsFirst) {
    load({step(1, "12", "V", "11", "13", 2)});
    click(0, 19);
    keys("12.5");
    EXPECT_EQ(shown(), "12.5");
    editor()->setCursorPosition(1);
    keys("-");
    EXPECT_EQ(shown(), "-12.5");
    EXPECT_EQ(editor()->cursorPosition(), 5);
    keys("-");
    EXPECT_EQ(shown(), "-12.5");
    // The separator is there already: a second one stays, marked, until it
    // is deleted.
    keys(".");
    EXPECT_EQ(shown(), "-12.5.");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(editor()));
    keys("x");
    EXPECT_EQ(shown(), "-12.5.");
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_EQ(shown(), "-12.5");
    EXPECT_FALSE(tab.isEnabled());
    EXPECT_TRUE(ws().UnsavedReadings);
}

TEST_F(EntryTest, SeparatorAndLengthRules) {
    struct Case {
        QVariant res;
        QString typed;
        QString expected;
    } cases[] = {
        {0, "12.5", "12.5"},                    // no decimals: the separator stays, marked
        {2, "1.2.3", "1.2.3"},                  // so does a second one
        {2, "12345678901", "1234567890"},       // ten characters at most
    };
    for (const Case& c : cases) {
        load({step(1, "12", "V", "11", "13", c.res)});
        click(0, 19);
        keys(c.typed);
        EXPECT_EQ(shown(), c.expected) << c.typed.toStdString();
    }
    // Backspace still works on a full cell.
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_EQ(shown(), "123456789");
}

TEST_F(EntryTest, YesNoIsUpperCasedAndJudgedAtOnce) {
    load({step(4), step(5)});
    click(0, 19);
    keys("y");
    EXPECT_EQ(ws().cellText(0, 19), "Y");
    EXPECT_EQ(ws().mark(0, 19), "pass");
    click(1, 19);
    keys("y");
    EXPECT_EQ(ws().mark(1, 19), "fail");
    // Another key is refused and leaves the tab strip alone.
    tab.setEnabled(true);
    click(1, 21);
    keys("x");
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(tab.isEnabled());
}

TEST_F(EntryTest, CheckStepTogglesChecked) {
    load({step(6)});
    click(0, 19);
    keys("c");
    EXPECT_EQ(ws().cellText(0, 19), "Checked");
    EXPECT_EQ(ws().mark(0, 19), "checked");
    keys(" ");
    EXPECT_EQ(ws().cellText(0, 19), "");
    EXPECT_EQ(ws().mark(0, 19), "");
}

TEST_F(EntryTest, EnterSkipsLabelsAndBlankLines) {
    load({step(1, "10", "V", "9", "11", 1), step(7), step(0), step(4), step(8)});
    click(0, 19);
    keys("10");
    enter();
    EXPECT_EQ(units()->currentIndex().row(), 3);
    keys("y");
    enter();
    // The last row is a label: the cursor stays on it.
    EXPECT_EQ(units()->currentIndex().row(), 4);
}

TEST_F(EntryTest, CtrlIOnAFailedCellGivesNAAndMovesDown) {
    load({step(1, "10", "V", "9", "11", 1), step(7), step(1, "5", "V", "4", "6", 1)});
    click(0, 19);
    keys("20");
    enter();
    ASSERT_EQ(ws().mark(0, 19), "fail");
    click(0, 19);
    ws().setNote(0, 19, QStringLiteral("old note"));
    QTest::keyClick(units(), Qt::Key_I, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ws().cellText(0, 19), "N/A");
    EXPECT_EQ(ws().mark(0, 19), "n/a");
    EXPECT_EQ(ws().note(0, 19), "");
    EXPECT_EQ(units()->currentIndex().row(), 2);
    // Backspace on N/A empties the cell and its mark.
    click(0, 19);
    QTest::keyClick(units(), Qt::Key_Backspace);
    EXPECT_EQ(ws().cellText(0, 19), "");
    EXPECT_EQ(ws().mark(0, 19), "");
    // Ctrl+I does nothing on a report label.
    w->Grid->setCurrentCell(1, 19);
    QTest::keyClick(units(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(ws().cellText(1, 19), "");
}

// In German the note prompt asks in German (Ctrl+N on a reading cell).
TEST_F(EntryTest, TheNotePromptIsInTheUsersLanguage) {
    load({step(1, "10", "V", "9", "11", 1)});
    click(0, 19);
    test::switchTo(test::kLanguages[4]);
    QStringList texts;
    prompter.onDialog([&](QDialog& d) {
        for (const QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(units(), Qt::Key_N, Qt::ControlModifier);
    test::switchTo(test::kLanguages[0]);
    EXPECT_TRUE(texts.contains(QStringLiteral("Geben Sie eine Notiz oder einen Kommentar ein.")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Enter a note or comment.")));
}

// The note dialog by the keys alone: Ctrl+N, the note typed, Tab on to OK
// (no tab typed into the note), Shift+Tab back and Tab again, Return there:
// the note is the cell's.
TEST_F(EntryTest, TabInTheNoteDialogMovesOnToItsButtons) {
    load({step(1, "10", "V", "9", "11", 1)});
    click(0, 19);
    prompter.onDialog([&](QDialog& d) {
        auto& dlg = static_cast<NoteDialog&>(d);
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.edit->setFocus();
        QTest::keyClicks(dlg.edit, "Drift");
        QTest::keyClick(dlg.edit, Qt::Key_Tab);
        EXPECT_EQ(dlg.edit->toPlainText(), "Drift");
        auto* ok = qobject_cast<QPushButton*>(QApplication::focusWidget());
        EXPECT_TRUE(ok && dlg.isAncestorOf(ok));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), dlg.edit);
        QTest::keyClick(dlg.edit, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return dlg.result();
    });
    QTest::keyClick(units(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ws().note(0, 19), "Drift");
}

TEST_F(EntryTest, NotesKeepTheirTextAndAreCutTo255) {
    load({step(1, "10", "V", "9", "11", 1)});
    click(0, 19);
    const QString longNote(300, QLatin1Char('n'));
    prompter.onDialog([&](QDialog& d) {
        static_cast<NoteDialog&>(d).setText(QStringLiteral("  ") + longNote);
        return int(QDialog::Accepted);
    });
    QTest::keyClick(units(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ws().note(0, 19), longNote.left(255));
    EXPECT_TRUE(ws().UnsavedReadings);
    EXPECT_EQ(w->Grid->model().index(0, 19).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor(204, 255, 255));

    // A quote is kept as typed; editing offers it and keeps it single.
    prompter.onDialog([&](QDialog& d) {
        static_cast<NoteDialog&>(d).setText(QStringLiteral("Operator's remark"));
        return int(QDialog::Accepted);
    });
    w->Commands->InsertComment();
    QString offered;
    prompter.onDialog([&](QDialog& d) {
        offered = static_cast<NoteDialog&>(d).text();
        return int(QDialog::Accepted);
    });
    w->Commands->InsertComment();
    EXPECT_EQ(offered, "Operator's remark");
    EXPECT_EQ(ws().note(0, 19), "Operator's remark");

    // Blanks only, or Cancel, keep the note.
    prompter.onDialog([&](QDialog& d) {
        static_cast<NoteDialog&>(d).setText(QStringLiteral("   "));
        return int(QDialog::Accepted);
    });
    w->Commands->InsertComment();
    prompter.onDialog([&](QDialog&) { return int(QDialog::Rejected); });
    w->Commands->InsertComment();
    EXPECT_EQ(ws().note(0, 19), "Operator's remark");

    // Delete Note empties only the note.
    ws().setCellText(0, 19, QStringLiteral("10.0"));
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuDeleteComment_Click();
    EXPECT_EQ(ws().note(0, 19), "");
    EXPECT_EQ(ws().cellText(0, 19), "10.0");
}

TEST_F(EntryTest, ClearCellAsksAndEmptiesEverything) {
    load({step(1, "10", "V", "9", "11", 1)});
    ws().setCellText(0, 19, QStringLiteral("10.0"));
    ws().setMark(0, 19, Mark::Pass);
    ws().setNote(0, 19, QStringLiteral("n"));
    ws().setNumMeas(0, 19, 3);
    w->Grid->setCurrentCell(0, 19);
    prompter.answer(platform::MsgAnswer::Cancel);
    w->Commands->ClearCell();
    EXPECT_EQ(ws().cellText(0, 19), "10.0");
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->ClearCell();
    EXPECT_EQ(ws().cellText(0, 19), "");
    EXPECT_EQ(ws().mark(0, 19), "");
    EXPECT_EQ(ws().note(0, 19), "");
    EXPECT_EQ(ws().numMeas(0, 19), 0);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Really Clear Cell?");
    // An empty cell asks nothing.
    w->Commands->ClearCell();
    EXPECT_EQ(prompter.messages.size(), 2u);
}

TEST_F(EntryTest, EditingAnAveragedReadingAsksFirst) {
    load({step(1, "10", "V", "9", "11", 1)});
    ws().setCellText(0, 19, QStringLiteral("10.05"));
    ws().setMark(0, 19, Mark::Pass);
    ws().setNumMeas(0, 19, 2);
    ws().setNote(0, 19, QStringLiteral("avg"));
    // Shown bold in the averaged colour.
    EXPECT_EQ(w->Grid->model().index(0, 19).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(146, 7, 151));
    click(0, 19);
    prompter.answer(platform::MsgAnswer::Cancel);
    keys("9");
    EXPECT_EQ(ws().cellText(0, 19), "10.05");
    EXPECT_EQ(ws().numMeas(0, 19), 2);
    EXPECT_EQ(ws().note(0, 19), "avg");
    EXPECT_EQ(prompter.messages.back().text, "Really delete the information gathered by averaging?");
    prompter.answer(platform::MsgAnswer::OK);
    keys("9");
    EXPECT_EQ(ws().numMeas(0, 19), 0);
    EXPECT_EQ(ws().note(0, 19), "");
    EXPECT_EQ(ws().mark(0, 19), "");
}

// F2 and a double click open the editor as a typed key does: on an averaged
// reading, only after the question.
TEST_F(EntryTest, EveryWayIntoAnAveragedReadingAsksFirst) {
    load({step(1, "10", "V", "9", "11", 1)});
    auto averaged = [&] {
        ws().setCellText(0, 19, QStringLiteral("10.05"));
        ws().setMark(0, 19, Mark::Pass);
        ws().setNumMeas(0, 19, 2);
        ws().setNote(0, 19, QStringLiteral("avg"));
    };
    const QRect cell = units()->visualRect(w->Grid->model().index(0, 19));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"F2", [&] { QTest::keyClick(units(), Qt::Key_F2); }},
        {"double click", [&] { QTest::mouseDClick(units()->viewport(), Qt::LeftButton, {}, cell.center()); }},
        {"edit()", [&] { units()->edit(units()->currentIndex()); }},
    };
    for (const auto& [name, open] : ways) {
        SCOPED_TRACE(name);
        averaged();
        click(0, 19);
        prompter.messages.clear();
        prompter.answer(platform::MsgAnswer::Cancel);
        open();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, "Really delete the information gathered by averaging?");
        EXPECT_FALSE(editor());
        EXPECT_EQ(ws().numMeas(0, 19), 2);
        EXPECT_EQ(ws().note(0, 19), "avg");

        prompter.answer(platform::MsgAnswer::OK);
        open();
        ASSERT_TRUE(editor());
        EXPECT_EQ(ws().numMeas(0, 19), 0);
        EXPECT_EQ(ws().note(0, 19), "");
        EXPECT_EQ(ws().mark(0, 19), "");
        // A single reading typed now is a reading, not an average.
        editor()->setText(QStringLiteral("10.1"));
        enter();
        EXPECT_EQ(ws().numMeas(0, 19), 0);
        EXPECT_EQ(prompter.messages.size(), 2u);
    }
    // A reading that was not averaged opens without a question.
    prompter.messages.clear();
    click(0, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    EXPECT_TRUE(editor());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(EntryTest, ContextMenuItemStates) {
    load({step(1, "10", "V", "9", "11", 1), step(4), step(7)});
    auto& c = *w->Commands;
    const auto idx = [&](int r, int col) { return w->Grid->model().index(r, col); };
    EXPECT_EQ(c.prepareContextMenu(1, idx(0, 19)), c.mnuPopup);
    EXPECT_TRUE(c.mnu_AvgReadings->isEnabled());
    EXPECT_TRUE(c.mnuTestNA->isEnabled());
    EXPECT_TRUE(c.mnuAdd_As_Left->isVisible());
    EXPECT_FALSE(c.mnu_RemoveAs_Left->isVisible());
    EXPECT_FALSE(c.mnuDeleteComment->isEnabled());
    ws().setNote(1, 19, QStringLiteral("n"));
    c.prepareContextMenu(1, idx(1, 19));
    EXPECT_FALSE(c.mnu_AvgReadings->isEnabled());
    EXPECT_TRUE(c.mnuTestNA->isEnabled());
    EXPECT_TRUE(c.mnuDeleteComment->isEnabled());
    c.prepareContextMenu(1, idx(2, 19));
    EXPECT_FALSE(c.mnuInsertComment->isEnabled());
    EXPECT_FALSE(c.mnuClearCell->isEnabled());
    // Ctrl+A follows the item the last menu set.
    w->Grid->setCurrentCell(0, 19);
    int dialogs = 0;
    prompter.onDialog([&](QDialog&) { ++dialogs; return int(QDialog::Rejected); });
    QTest::keyClick(units(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 0);
    // The Test Value column of a numeric step offers Set and Reset Actual.
    EXPECT_EQ(c.prepareContextMenu(0, idx(0, WsCol::TestValue)), c.mnuPopup1);
    EXPECT_FALSE(c.mnu_ClearActual->isEnabled());
    EXPECT_EQ(c.prepareContextMenu(0, idx(0, WsCol::TestDesc)), nullptr);
    // On an As-Left column the menu offers to remove it.
    w->Grid->setCurrentCell(0, 19);
    c.cmd_AsLeft_Click();
    EXPECT_EQ(w->Grid->currentColumn(), 20);
    c.prepareContextMenu(1, idx(0, 20));
    EXPECT_TRUE(c.mnu_RemoveAs_Left->isVisible());
    EXPECT_FALSE(c.mnuAdd_As_Left->isVisible());
}

TEST_F(EntryTest, AsLeftToggleAsksBeforeDeletingReadings) {
    load({step(1, "10", "V", "9", "11", 1)});
    w->Grid->setCurrentCell(0, 19);
    w->Commands->cmd_AsLeft_Click();
    ASSERT_FALSE(units()->isColumnHidden(20));
    ws().setCellText(0, 20, QStringLiteral("10.0"));
    prompter.answer(platform::MsgAnswer::Cancel);
    w->Commands->cmd_AsLeft_Click();
    EXPECT_FALSE(units()->isColumnHidden(20));
    EXPECT_EQ(ws().cellText(0, 20), "10.0");
    EXPECT_EQ(prompter.messages.back().text, "The as-Left data will be deleted.");
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->cmd_AsLeft_Click();
    EXPECT_TRUE(units()->isColumnHidden(20));
    EXPECT_EQ(ws().cellText(0, 20), "");
    EXPECT_EQ(w->Grid->model().headerData(19, Qt::Horizontal).toString(), "UUT Reading");
    EXPECT_EQ(w->Grid->currentColumn(), 19);
}

TEST_F(EntryTest, ActualUnderACommaLocaleShiftsLimitsAndJudging) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "10.5", "V", "10.4", "10.6", 3), step(2, "5", "V", nullptr, "5.5", 1),
          step(3, "5", "V", "4.5", nullptr, 1)});
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        EXPECT_EQ(dlg.lbl_NominalValue->text(), "10,5");
        dlg.nb_StdValue->selectAll();
        QTest::keyClicks(dlg.nb_StdValue, "10,6");
        QTest::keyClick(dlg.nb_StdValue, Qt::Key_Return);
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "@10,600 V");
    EXPECT_EQ(ws().cellText(0, WsCol::Limits), "10,500        10,700");
    EXPECT_EQ(ws().cellText(0, WsCol::LowLimit), "10.4");
    EXPECT_EQ(ws().cellText(0, WsCol::HighLimit), "10.6");
    EXPECT_EQ(w->Grid->model().index(0, WsCol::TestValue).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0, 0, 255));
    EXPECT_EQ(w->Grid->currentSplit(), 1);
    // New readings are judged against the shifted limits.
    click(0, 19);
    keys("10,65");
    enter();
    EXPECT_EQ(ws().mark(0, 19), "pass");
    click(0, 21);
    keys("10,45");
    enter();
    EXPECT_EQ(ws().mark(0, 21), "fail");

    // Less-than and greater-than steps show their one shifted limit.
    for (int row : {1, 2}) {
        w->Grid->setCurrentCell(row, WsCol::TestValue);
        prompter.onDialog([](QDialog& d) {
            auto& dlg = static_cast<frm_SetActual&>(d);
            dlg.nb_StdValue->setText(QStringLiteral("5,2"));
            dlg.OKButton_Click();
            return dlg.result();
        });
        prompter.answer(platform::MsgAnswer::OK);   // readings are unsaved
        w->Commands->mnu_SetActual_Click();
    }
    EXPECT_EQ(ws().cellText(1, WsCol::Limits), "5,7");
    EXPECT_EQ(ws().cellText(2, WsCol::Limits), "4,7");

    // Reset Actual gives the nominal texts back.
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnu_ClearActual_Click();
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "10,5 V");
    EXPECT_EQ(ws().cellText(0, WsCol::Actual), "10.5");
    EXPECT_EQ(ws().cellText(0, WsCol::Limits), "10,4        10,6");
    EXPECT_EQ(ws().cellText(0, 19), "");
}

TEST_F(EntryTest, SetActualCancelledChangesNothing) {
    load({step(1, "10", "V", "9", "11", 2)});
    ws().setCellText(0, 19, QStringLiteral("10.00"));
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        static_cast<frm_SetActual&>(d).CancelButton_Click();
        return int(QDialog::Rejected);
    });
    w->Commands->mnu_SetActual_Click();
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "10 V");
    EXPECT_EQ(ws().cellText(0, 19), "10.00");
    EXPECT_EQ(w->Grid->currentSplit(), 1);
}

TEST_F(EntryTest, SetActualModeTypesActualsAndAppliesThemOnLeaving) {
    load({step(1, "10", "V", "9", "11", 2), step(7), step(1, "20", "V", "19", "21", 1),
          step(3, "5", "V", "4", nullptr, 1)});
    QPushButton save;
    w->Grid->buttons().cmd_PopSave = &save;
    ws().setCellText(0, 19, QStringLiteral("10.00"));
    ws().setMark(0, 19, Mark::Pass);
    // Step 2 already has an actual from before.
    w->Grid->setCurrentCell(2, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        dlg.nb_StdValue->setText(QStringLiteral("20.3"));
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    ASSERT_EQ(ws().cellText(2, WsCol::TestValue), "@20.3 V");
    // And so has step 4.
    w->Grid->setCurrentCell(3, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        dlg.nb_StdValue->setText(QStringLiteral("5.2"));
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    ASSERT_EQ(ws().cellText(3, WsCol::Limits), "4.2");
    ws().UnsavedReadings = true;

    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    EXPECT_EQ(prompter.messages.back().text,
              "After entering Actual Values, click this button again.\r\n\r\nExisting readings will be cleared.");
    ASSERT_TRUE(w->Commands->actualColumnShown());
    EXPECT_FALSE(ws().UnsavedReadings);
    EXPECT_FALSE(w->cmd_Average->isEnabled());
    EXPECT_FALSE(w->cmd_AsLeft->isEnabled());
    EXPECT_EQ(w->Grid->currentSplit(), 0);
    EXPECT_EQ(w->Grid->currentColumn(), WsCol::Actual);

    // Type 10.0 as the first step's actual; empty the second step's.
    click(0, WsCol::Actual, 0);
    keys("10.0", 0);
    enter(0);
    EXPECT_EQ(ws().cellText(0, WsCol::Actual), "10.0");
    ws().setCellText(2, WsCol::Actual, QString());
    // Step 4's actual set back to its nominal.
    ws().setCellText(3, WsCol::Actual, QStringLiteral("5"));
    // Keys in the readings pane change nothing while the mode is on.
    ws().setCellText(3, 19, QStringLiteral("7"));
    w->Grid->setCurrentCell(3, 19);
    QTest::keyClick(units(), '5');
    QTest::keyClick(editor() ? static_cast<QWidget*>(editor()) : units(), '5');
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(ws().cellText(3, 19), "7");

    w->Commands->cmdSetActual_Click();
    EXPECT_FALSE(w->Commands->actualColumnShown());
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "@10.00 V");
    EXPECT_EQ(ws().cellText(0, WsCol::Limits), "9.00        11.00");
    // The emptied actual: nominal again, and no shifted texts left.
    EXPECT_EQ(ws().cellText(2, WsCol::Actual), "20");
    EXPECT_EQ(ws().cellText(2, WsCol::TestValue), "20 V");
    EXPECT_EQ(ws().cellText(2, WsCol::Limits), "19        21");
    EXPECT_EQ(ws().cellText(3, WsCol::TestValue), "5 V");
    EXPECT_EQ(ws().cellText(3, WsCol::Limits), "4");
    EXPECT_EQ(ws().cellText(3, WsCol::Actual), "5");
    // Every reading emptied; Save stays off.
    EXPECT_EQ(ws().cellText(0, 19), "");
    EXPECT_EQ(ws().mark(0, 19), "");
    EXPECT_FALSE(save.isEnabled());
    EXPECT_TRUE(w->cmd_AsLeft->isEnabled());
    EXPECT_EQ(w->Grid->currentSplit(), 1);
    EXPECT_EQ(w->Grid->currentColumn(), 19);
}

// While the actual values are typed no key, click or call changes a reading:
// Backspace leaves a number and an "N/A", the space bar a check, and no
// editor opens on a reading by a key, F2 or a double click.
TEST_F(EntryTest, TheSetActualModeLeavesEveryReadingAsTaken) {
    load({step(1, "10", "V", "9", "11", 2), step(6), step(1, "20", "V", "19", "21", 1)});
    ws().setCellText(0, 19, QStringLiteral("10.00"));
    ws().setMark(0, 19, Mark::Pass);
    ws().setCellText(1, 19, QStringLiteral("Checked"));
    ws().setMark(1, 19, Mark::Checked);
    ws().setCellText(2, 19, QStringLiteral("N/A"));
    ws().setMark(2, 19, Mark::NA);
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    ASSERT_TRUE(w->Commands->actualColumnShown());
    prompter.messages.clear();

    struct Way {
        const char* name;
        std::function<void(QTableView*, const QRect&)> act;
    } ways[] = {
        {"Backspace", [](QTableView* v, const QRect&) { QTest::keyClick(v, Qt::Key_Backspace); }},
        {"Space", [](QTableView* v, const QRect&) { QTest::keyClick(v, Qt::Key_Space); }},
        {"c", [](QTableView* v, const QRect&) { QTest::keyClick(v, Qt::Key_C); }},
        {"5", [](QTableView* v, const QRect&) { QTest::keyClick(v, Qt::Key_5); }},
        {"Delete", [](QTableView* v, const QRect&) { QTest::keyClick(v, Qt::Key_Delete); }},
        {"F2", [](QTableView* v, const QRect&) { QTest::keyClick(v, Qt::Key_F2); }},
        {"double click", [](QTableView* v, const QRect& r) { QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center()); }},
        {"edit()", [](QTableView* v, const QRect&) { v->edit(v->currentIndex()); }},
    };
    const QString before[] = {"10.00", "Checked", "N/A"};
    for (int row = 0; row < 3; ++row) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::to_string(row) + " " + way.name);
            click(row, 19);
            const QRect r = units()->visualRect(w->Grid->model().index(row, 19));
            way.act(units(), r);
            QCoreApplication::processEvents();
            EXPECT_EQ(editor(), nullptr);
            EXPECT_EQ(ws().cellText(row, 19), before[row]);
        }
    }
    EXPECT_EQ(ws().mark(0, 19), Mark::Pass);
    EXPECT_EQ(ws().mark(1, 19), Mark::Checked);
    EXPECT_EQ(ws().mark(2, 19), Mark::NA);
    EXPECT_FALSE(ws().UnsavedReadings);
    // The Actual cells still take their values.
    click(0, WsCol::Actual, 0);
    keys("10.0", 0);
    enter(0);
    EXPECT_EQ(ws().cellText(0, WsCol::Actual), "10.0");
}

// The Limits cell shows the picture of its step's test type beside its text
// (types 0 to 6), so that "<=" tells from ">=" and "Y = Pass" from "Y = Fail".
TEST_F(EntryTest, LimitsCellsShowTheirTestTypesPicture) {
    load({step(0), step(1, "10", "V", "9", "11", 1), step(2, "10", "V", nullptr, "11", 1),
          step(3, "10", "V", "9", nullptr, 1), step(4, "Lit?"), step(5, "Broken?"), step(6, "Look"), step(7), step(8),
          step(9)});
    auto image = [](const QVariant& v) { return v.value<QIcon>().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32); };
    const QAbstractItemModel& m = w->Grid->model();
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const QVariant picture = m.data(m.index(r, WsCol::Limits), Qt::DecorationRole);
        if (r <= 6) {
            ASSERT_TRUE(picture.canConvert<QIcon>());
            EXPECT_EQ(image(picture), core::TestTypeImages().pixmap(r + 1, 16).toImage().convertToFormat(QImage::Format_ARGB32));
        } else {
            EXPECT_FALSE(picture.isValid());
        }
        // Only the Limits column.
        for (int c : {WsCol::TestDesc, WsCol::TestValue, WsCol::Actual, 19})
            EXPECT_FALSE(m.data(m.index(r, c), Qt::DecorationRole).isValid()) << c;
    }
    // Each picture is its own: the less-than step's is not the greater-than's.
    EXPECT_NE(image(m.data(m.index(2, WsCol::Limits), Qt::DecorationRole)),
              image(m.data(m.index(3, WsCol::Limits), Qt::DecorationRole)));
    EXPECT_NE(image(m.data(m.index(4, WsCol::Limits), Qt::DecorationRole)),
              image(m.data(m.index(5, WsCol::Limits), Qt::DecorationRole)));
    // The column is wide enough for the picture and the whole text.
    QTableView* steps = w->Grid->pane(0);
    const QFontMetrics fm(steps->font());
    for (int r : {1, 2, 3}) {
        const int need = 16 + fm.horizontalAdvance(ws().cellText(r, WsCol::Limits));
        EXPECT_GE(steps->columnWidth(WsCol::Limits), need) << r;
    }
    // To be looked at: the demo's multimeter datasheet, one step of each type.
    const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
    if (!dir.isEmpty()) {
        w = std::make_unique<WorksheetWindow>();
        w->resize(1250, 560);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(ws().layOut(ds::demo::datasheets().first(), 2));
        w->Grid->Add_UUT_Columns({"E-100", "E-101"});
        w->Grid->Position_Asset_Labels();
        QCoreApplication::processEvents();
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath("worksheet-limits.png"));
    }
}

// The Set-Actual button shows "Actual_Open", in the mode "Actual_Close", and a
// mouse button released over it gives the focus back to the grid.
TEST_F(EntryTest, SetActualButtonShowsTheModesPictureAndGivesTheFocusBack) {
    load({step(1, "10", "V", "9", "11", 1)});
    QPushButton* b = w->cmdSetActual;
    auto shows = [&](const char* key) {
        EXPECT_EQ(b->property("picture").toString(), key);
        EXPECT_EQ(b->icon().pixmap(32).toImage(), core::Image_Lst_Enabled().icon(key).pixmap(32).toImage()) << key;
    };
    shows("Actual_Open");
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    ASSERT_TRUE(w->Commands->actualColumnShown());
    shows("Actual_Close");
    w->Commands->cmdSetActual_Click();
    ASSERT_FALSE(w->Commands->actualColumnShown());
    shows("Actual_Open");

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        w->cmd_Average->setFocus();
        ASSERT_TRUE(w->cmd_Average->hasFocus());
        QTest::mouseRelease(b, button, {}, b->rect().center());
        EXPECT_TRUE(units()->hasFocus()) << int(button);
    }
}

// "Set All" on a worksheet without a step of types 1 to 3: the mode never
// opens, and nothing it would switch off is left switched off.
TEST_F(EntryTest, SetAllWithoutANumericStepLeavesTheCommandsOn) {
    load({step(7), step(4, "Display lit?"), step(9)});
    QPushButton save, hibernate;
    w->Grid->buttons().cmd_PopSave = &save;
    w->Grid->buttons().cmd_SavePartial = &hibernate;
    save.setObjectName("save");
    hibernate.setObjectName("hibernate");
    tab.setObjectName("tab");
    // Every command as it was before, on or off (the note button follows
    // the current row: off on a label).
    w->Grid->setCurrentCell(1, 19);
    const std::initializer_list<QWidget*> commands{&save,         &hibernate,       &tab,
                                                    w->cmd_AsLeft, w->cmd_Comments, w->cmd_Average};
    std::vector<bool> before;
    for (QWidget* b : commands) before.push_back(b->isEnabled());
    EXPECT_TRUE(save.isEnabled() && hibernate.isEnabled() && tab.isEnabled() && w->cmd_AsLeft->isEnabled());
    ws().UnsavedReadings = true;
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    EXPECT_FALSE(w->Commands->actualColumnShown());
    size_t i = 0;
    for (QWidget* b : commands) EXPECT_EQ(b->isEnabled(), before[i++]) << b->objectName().toStdString();
    EXPECT_TRUE(ws().UnsavedReadings) << "no reading was cleared";
}

// The boxes of the Set Actual and averaging dialogs take the decimals the
// step allows, also for a whole nominal.
TEST_F(EntryTest, ActualAndAveragingBoxesTakeTheStepsDecimals) {
    load({step(1, "10", "V", "9.99", "10.01", 3)});
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        dlg.nb_StdValue->selectAll();
        QTest::keyClicks(dlg.nb_StdValue, "10.006");
        EXPECT_EQ(dlg.nb_StdValue->text(), "10.006");
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    EXPECT_EQ(ws().cellText(0, WsCol::Actual), "10.006");
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "@10.006 V");

    w->Commands->mnu_ClearActual_Click();
    w->Grid->setCurrentCell(0, 19);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        for (const char* r : {"10.006", "10.004"}) {
            dlg.nb_Reading->selectAll();
            QTest::keyClicks(dlg.nb_Reading, r);
            QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        }
        EXPECT_EQ(dlg.readings(), (QStringList{"10.006", "10.004"}));
        EXPECT_EQ(dlg.lbl_Average->text(), "Average: 10.005");
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    EXPECT_EQ(ws().cellText(0, 19), "10.005");
}

TEST_F(EntryTest, ResetAllGivesEveryStepItsNominal) {
    load({step(1, "10", "V", "9", "11", 2), step(7)});
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        dlg.nb_StdValue->setText(QStringLiteral("10.1"));
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    ws().setCellText(0, 19, QStringLiteral("10.10"));
    // No unsaved readings: no question, readings stay.
    w->Commands->mnuClearActualAll_Click();
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "10 V");
    EXPECT_EQ(ws().cellText(0, WsCol::Actual), "10");
    EXPECT_EQ(ws().cellText(1, WsCol::TestValue), " ");
    EXPECT_EQ(ws().cellText(0, 19), "10.10");
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(EntryTest, AveragingPutsTheMeanCountAndDeviationIntoTheCell) {
    load({step(1, "10.000", "V", "9.990", "10.010", 3), step(1, "5", "V", "4", "6", 1)});
    click(0, 19);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        EXPECT_EQ(dlg.nb_Reading->text(), "10.000");
        EXPECT_FALSE(dlg.OKButton->isEnabled());
        // Enter in an empty box adds nothing.
        dlg.nb_Reading->clear();
        QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        QTest::keyClicks(dlg.nb_Reading, "10.001");
        QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        EXPECT_FALSE(dlg.OKButton->isEnabled());   // one reading
        EXPECT_EQ(dlg.lbl_Average->text(), "Average: ");
        EXPECT_EQ(dlg.lbl_StdDev->text(), "Std Dev:");
        dlg.nb_Reading->selectAll();
        QTest::keyClicks(dlg.nb_Reading, "10.003");
        QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        EXPECT_TRUE(dlg.OKButton->isEnabled());
        EXPECT_EQ(dlg.lbl_Average->text(), "Average: 10.002");
        EXPECT_EQ(dlg.lbl_StdDev->text(), "Std Dev: 0.00141");
        QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
        return dlg.result();
    });
    QTest::keyClick(units(), Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ws().cellText(0, 19), "10.002");
    EXPECT_EQ(ws().numMeas(0, 19), 2);
    EXPECT_EQ(ws().sDev(0, 19), "0.00141");
    EXPECT_EQ(ws().mark(0, 19), "pass");
    EXPECT_TRUE(ws().UnsavedReadings);
    // The cursor moved on.
    EXPECT_EQ(units()->currentIndex().row(), 1);
}

// The readings list keeps no Tab of its own: Tab, Shift+Tab and Ctrl with
// either go on from it to the dialog's other controls, and the arrows still
// walk its readings; Alt+O then takes the average.
TEST_F(EntryTest, TabLeavesTheAveragingListAndTheArrowsWalkIt) {
    load({step(1, "10.000", "V", "9.990", "10.010", 3), step(1, "5", "V", "4", "6", 1)});
    click(0, 19);
    bool driven = false;
    prompter.onDialog([&](QDialog& d) -> int {
        driven = true;
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        for (const char* r : {"10.001", "10.003", "10.002"}) {
            dlg.nb_Reading->selectAll();
            QTest::keyClicks(dlg.nb_Reading, r);
            QTest::keyClick(dlg.nb_Reading, Qt::Key_Return);
        }
        QTableWidget* list = dlg.Reading_Grid;
        // By Tab from the reading box, past "+", into the list.
        QTest::keyClick(dlg.nb_Reading, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dlg.cmd_Enter);
        QTest::keyClick(dlg.cmd_Enter, Qt::Key_Tab);
        if (QApplication::focusWidget() != list) {
            ADD_FAILURE() << "Tab did not reach the readings";
            return QDialog::Rejected;
        }
        // The arrows move within the list.
        list->setCurrentCell(0, 1);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 1);

        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget* next;
        };
        const Case cases[] = {{Qt::Key_Tab, Qt::NoModifier, dlg.cmd_ClearCurrent},
                              {Qt::Key_Backtab, Qt::ShiftModifier, dlg.cmd_Enter},
                              {Qt::Key_Tab, Qt::ControlModifier, dlg.cmd_ClearCurrent},
                              {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, dlg.cmd_Enter},
                              {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, dlg.cmd_Enter}};
        for (const Case& c : cases) {
            list->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), list);
            QTest::keyClick(list, c.key, c.modifiers);
            EXPECT_EQ(QApplication::focusWidget(), c.next)
                << "key " << c.key << " with " << int(c.modifiers) << " went to "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
            EXPECT_EQ(list->currentRow(), 1) << "the key moved within the list";
        }
        // Alt+O from the list takes the average of the three.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_O, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.answer().has_value(); }, 2000)) << "Alt+O did not press OK";
        return dlg.result();
    });
    w->Commands->Pop_Average();
    ASSERT_TRUE(driven);
    EXPECT_EQ(ws().cellText(0, 19), "10.002");
    EXPECT_EQ(ws().numMeas(0, 19), 3);
}

TEST_F(EntryTest, AveragingListEditsAndKeepsAnExtraDecimal) {
    load({step(1, "10.000", "V", "9.990", "10.010", 3)});
    w->Grid->setCurrentCell(0, 19);
    prompter.onDialog([&](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        for (const char* r : {"10.001", "10.002", "10.002"}) {
            dlg.nb_Reading->setText(QString::fromLatin1(r));
            dlg.AppendValue();
        }
        EXPECT_EQ(dlg.lbl_Average->text(), "Average: 10.0017");
        EXPECT_EQ(dlg.lbl_StdDev->text(), "Std Dev: 0.00058");
        prompter.answer(platform::MsgAnswer::OK).answer(platform::MsgAnswer::OK);
        dlg.Reading_Grid->selectRow(0);
        dlg.cmd_ClearCurrent_Click();
        dlg.cmd_ClearCurrent_Click();
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 1);
        EXPECT_EQ(dlg.Reading_Grid->item(0, 0)->text(), "1");
        EXPECT_FALSE(dlg.OKButton->isEnabled());
        prompter.answer(platform::MsgAnswer::OK);
        dlg.cmd_ClearAll_Click();
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        EXPECT_FALSE(dlg.cmd_ClearAll->isEnabled());
        dlg.nb_Reading->setText(QStringLiteral("10.004"));
        dlg.AppendValue();
        dlg.nb_Reading->setText(QStringLiteral("10.004"));
        dlg.AppendValue();
        EXPECT_EQ(dlg.lbl_StdDev->text(), "Std Dev: 0.0");
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    EXPECT_EQ(ws().cellText(0, 19), "10.004");
    EXPECT_EQ(ws().numMeas(0, 19), 2);
    EXPECT_EQ(ws().sDev(0, 19), "0.0");
}

TEST_F(EntryTest, AveragingCancelledKeepsTheCell) {
    load({step(1, "10", "V", "9", "11", 1), step(1, "10", "V", "9", "11", 1)});
    ws().setCellText(0, 19, QStringLiteral("10.0"));
    w->Grid->setCurrentCell(0, 19);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        dlg.CancelButton_Click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    QCoreApplication::processEvents();
    EXPECT_EQ(ws().cellText(0, 19), "10.0");
    EXPECT_EQ(ws().numMeas(0, 19), 0);
    EXPECT_EQ(units()->currentIndex().row(), 1);
}

TEST_F(EntryTest, AveragingUnderACommaLocaleKeepsTheDecimals) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "10.000", "V", "9.990", "10.010", 3)});
    // The actual as the Set-Actual mode leaves it: with ",".
    ws().setCellText(0, WsCol::Actual, QStringLiteral("10,000"));
    w->Grid->setCurrentCell(0, 19);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        EXPECT_EQ(dlg.nb_Reading->text(), "10,000");
        EXPECT_EQ(dlg.nb_Reading->thousandsSeparator(), QLatin1Char(' '));
        for (const char* r : {"10,001", "10,003"}) {
            dlg.nb_Reading->setText(QString::fromLatin1(r));
            dlg.AppendValue();
        }
        EXPECT_EQ(dlg.lbl_Average->text(), "Average: 10,002");
        EXPECT_EQ(dlg.lbl_StdDev->text(), "Std Dev: 0,00141");
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    EXPECT_EQ(ws().cellText(0, 19), "10,002");
    EXPECT_EQ(ws().sDev(0, 19), "0,00141");
    EXPECT_EQ(ws().mark(0, 19), "pass");
}

// In French `9.999` typed into the averaging box is no 9999: the "." stays,
// marked, Return lists nothing, and the box reads as no number until the
// "." is mended; the mean is then the mean of what was typed.
TEST_F(EntryTest, TheAveragingBoxHoldsAPointTypedInACommaLanguage) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "10", "V", "9", "11", 3)});
    w->Grid->setCurrentCell(0, 19);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        platform::MaskedEdit* box = dlg.nb_Reading;
        QApplication::setActiveWindow(&dlg);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "9.999");
        EXPECT_EQ(box->text(), "9.999");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
        EXPECT_FALSE(box->value());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        EXPECT_TRUE(test::noteBeside(box));
        EXPECT_EQ(test::noteText(), platform::otherDecimalSignRule(QStringLiteral(",")));
        box->setCursorPosition(2);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, ",");
        EXPECT_EQ(box->text(), "9,999");
        QTest::keyClick(box, Qt::Key_Return);
        box->selectAll();
        QTest::keyClicks(box, "10,001");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dlg.readings(), (QStringList{"9,999", "10,001"}));
        dlg.OKButton_Click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    EXPECT_EQ(ws().cellText(0, 19), "10,000");
    EXPECT_EQ(ws().numMeas(0, 19), 2);
}

TEST_F(EntryTest, ColumnsKeepTheirMinimumWidth) {
    load({step(1, "10", "V", "9", "11", 1)});
    units()->horizontalHeader()->resizeSection(19, 10);
    EXPECT_EQ(units()->columnWidth(19), twipsToPixels(1000));
    units()->horizontalHeader()->resizeSection(19, 200);
    EXPECT_EQ(units()->columnWidth(19), 200);
    w->Grid->pane(0)->horizontalHeader()->resizeSection(0, 5);
    EXPECT_EQ(w->Grid->pane(0)->columnWidth(0), twipsToPixels(900));
}

// ---- texts put in at once: paste, drop, the cell editor's menu ---------------

namespace {

// Every way a text enters an open cell editor at once, besides typing.
enum class Way { CtrlV, ShiftInsert, EditorMenu, Drop };
const std::pair<Way, const char*> kWays[] = {
    {Way::CtrlV, "Ctrl+V"}, {Way::ShiftInsert, "Shift+Insert"}, {Way::EditorMenu, "editor menu"}, {Way::Drop, "drop"}};

// Puts `text` into the editor the way given (the clipboard holds it for the
// first three); the editor's selection, if any, is replaced.
void putIn(QLineEdit* e, const QString& text, Way way) {
    switch (way) {
    case Way::CtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::EditorMenu: {
        QApplication::clipboard()->setText(text);
        // The editor's own menu (a child of the editor; the worksheet's is
        // kept from popping up), its Paste chosen.
        if (auto* commands = e->window()->findChild<WorksheetCommands*>())
            commands->popupMenu = [](QMenu*, const QPoint&) {};
        const QPoint at = e->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, e->mapToGlobal(at));
        QCoreApplication::sendEvent(e, &menu);
        const QList<QMenu*> menus = e->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(menus.isEmpty());
        QMenu* shown = menus.back();
        QAction* paste = nullptr;
        for (QAction* a : shown->actions())
            if (a->objectName() == QLatin1String("edit-paste")) paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        delete shown;
        break;
    }
    case Way::Drop: {
        // Dragged in and dropped at the end of the text.
        QMimeData data;
        data.setText(text);
        const QPoint at(e->width() - 2, e->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &drop);
        break;
    }
    }
    // A refusal is said once the editor's handler has returned.
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(EntryTest, APasteIntoANumberReadingPassesTheFilter) {
    struct Case {
        QVariant res;
        QString before;
        QString pasted;
        QString after;   // empty: refused
    };
    const Case cases[] = {
        {2, "", "1line 1 1.234 2.345", ""},
        {2, "", "  -12.5\r\n", "-12.5"},
        {2, "", "12345678901", ""},     // ten characters at most
        {2, "1.5", "2.5", ""},          // one decimal separator
        {2, "1", "-2", ""},             // the sign only in front
        {0, "", "12.5", ""},            // no separator without decimals
        {0, "", "125", "125"},
    };
    for (const auto& [way, name] : kWays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.pasted.toStdString());
            load({step(1, "12", "V", "11", "13", c.res)});
            click(0, 19);
            keys(c.before.isEmpty() ? QStringLiteral("9") : c.before);
            if (c.before.isEmpty()) QTest::keyClick(editor(), Qt::Key_Backspace);
            ASSERT_TRUE(editor());
            editor()->setCursorPosition(int(editor()->text().size()));
            prompter.messages.clear();
            putIn(editor(), c.pasted, way);
            EXPECT_TRUE(prompter.messages.empty());
            if (c.after.isEmpty()) {
                EXPECT_EQ(shown(), c.before);
                EXPECT_TRUE(test::noteBeside(editor()));
                EXPECT_TRUE(test::noteText().startsWith(
                    c.res.toInt() == 0 ? "A reading of this step is a whole number of at most 10 characters"
                                       : "A reading of this step is a number of at most 10 characters: digits, one "
                                         "decimal separator (.)"))
                    << test::noteText().toStdString();
            } else {
                EXPECT_EQ(shown(), c.after);
                enter();
                // (Stored with the step's decimals.)
                EXPECT_TRUE(ws().cellText(0, 19).startsWith(c.after));
            }
        }
    }
}

// A reading typed beyond what the cell holds: the key is not taken, and the
// cell says what it takes.
TEST_F(EntryTest, AKeyBeyondTheReadingsLengthIsSaid) {
    load({step(1, "12", "V", "11", "13", 2)});
    click(0, 19);
    prompter.messages.clear();
    keys("12345678901");
    EXPECT_EQ(shown(), "1234567890");
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(editor()));
    EXPECT_TRUE(test::noteText().startsWith("A reading of this step is a number of at most 10 characters"))
        << test::noteText().toStdString();
    // A letter is not taken, and said alike.
    editor()->clear();
    keys("x");
    EXPECT_EQ(shown(), "");
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(editor()));
    EXPECT_TRUE(test::noteText().startsWith("A reading of this step is a number of at most 10 characters"));
    EXPECT_TRUE(prompter.messages.empty());
}

// Where the user's numbers take ",", a "." typed into a reading or an actual
// value is not dropped without a word (10.001 would become 10001): the cell
// says beside it what it takes and names its separator, and keeps its edit,
// so that "10.,001" is 10,001; an "e" likewise (1e400 would become 1400).
// The keypad's decimal key types ",".
TEST_F(EntryTest, InACommaLanguageARefusedKeyIsSaidAndTheKeypadTypesTheComma) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "10", "V", "9", "11", 3)});
    const QString rule = "A reading of this step is a number of at most 10 characters: digits, one decimal "
                         "separator (,) and a minus sign in front.";
    // The "." stays, marked, and the "," typed right after it takes its
    // place; an "e" is refused.
    struct Case {
        const char* typed;
        const char* shown;
        QString note;
    };
    for (const Case& k : {Case{".", "10.", platform::otherDecimalSignRule(QStringLiteral(","))}, Case{"e", "10", rule}}) {
        SCOPED_TRACE(k.typed);
        click(0, 19);
        keys("10");
        keys(QString::fromLatin1(k.typed));
        EXPECT_EQ(shown(), k.shown);
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor()) << "the cell's edit ended";
        EXPECT_TRUE(test::noteBeside(editor()));
        EXPECT_EQ(test::noteText(), k.note);
        EXPECT_TRUE(prompter.messages.empty());
        keys(",001");
        EXPECT_EQ(test::noteText(), "");
        EXPECT_EQ(shown(), "10,001");
        QTest::keyClick(editor(), Qt::Key_Escape);
    }
    click(0, 19);
    prompter.messages.clear();
    keys("10");
    QTest::keyClick(editor(), Qt::Key_Period, Qt::KeypadModifier);
    keys("001");
    EXPECT_EQ(shown(), "10,001");
    enter();
    EXPECT_EQ(ws().cellText(0, 19), "10,001");
    EXPECT_EQ(ws().mark(0, 19), Mark::Pass);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.messages.empty());

    // The actual value in the Set-Actual mode: the same, in its own words.
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    ASSERT_TRUE(w->Commands->actualColumnShown());
    prompter.messages.clear();
    click(0, WsCol::Actual, 0);
    keys("1", 0);
    keys("e", 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor(0));
    EXPECT_TRUE(test::noteBeside(editor(0)));
    EXPECT_TRUE(test::noteText().startsWith("The actual value of this step is a number"));
    EXPECT_TRUE(test::noteText().contains("(,)"));
    EXPECT_TRUE(prompter.messages.empty());
    keys(".", 0);
    EXPECT_EQ(shown(0), "1.");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(editor(0)));
    QTest::keyClick(editor(0), Qt::Key_Period, Qt::KeypadModifier);
    keys("0002", 0);
    EXPECT_EQ(shown(0), "1,0002");
}

// In German `1 0 0 . 0 2` Return stores no 10002: the "." stays in the cell,
// marked, with the note beside it, and the entry does not end (Return, Tab,
// the arrows, a click on another cell) until it is mended; mended, the
// number typed is stored. In English a "," is held alike.
TEST_F(EntryTest, TheOtherDecimalSignStaysMarkedAndTheEntryWaitsUntilItIsMended) {
    struct Case {
        const char* symbol;
        const char* typed;
        const char* mended;
    };
    for (const Case& k : {Case{",", "100.02", "100,02"}, Case{".", "100,02", "100.02"}}) {
        SCOPED_TRACE(k.symbol);
        core::globals().DecimalSymbol = QString::fromLatin1(k.symbol);
        load({step(1, "100", "V", "99", "101", 2)});
        click(0, 19);
        const QString typed = QString::fromLatin1(k.typed);
        keys(typed.left(4));
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor());
        EXPECT_TRUE(test::noteBeside(editor()));
        EXPECT_EQ(test::noteText(), platform::otherDecimalSignRule(QString::fromLatin1(k.symbol)));
        keys(typed.mid(4));
        EXPECT_EQ(shown(), k.typed);
        EXPECT_TRUE(platform::holdsOtherDecimalSign(editor()));
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Down}) {
            platform::hideNote();
            QTest::keyClick(editor(), key);
            QCoreApplication::processEvents();
            ASSERT_TRUE(editor()) << "the entry ended on " << key;
            EXPECT_EQ(shown(), k.typed);
            EXPECT_EQ(ws().cellText(0, 19), "");
            EXPECT_TRUE(test::noteBeside(editor()));
        }
        // A click on the next unit's cell leaves the cell in its edit.
        const QRect other = units()->visualRect(w->Grid->model().index(0, 21));
        QTest::mouseClick(units()->viewport(), Qt::LeftButton, {}, other.center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor());
        EXPECT_EQ(units()->currentIndex(), w->Grid->model().index(0, 19));
        EXPECT_EQ(ws().cellText(0, 19), "");
        EXPECT_TRUE(prompter.messages.empty());
        // Mended: the sign deleted and the separator typed in its place.
        editor()->setCursorPosition(4);
        QTest::keyClick(editor(), Qt::Key_Backspace);
        EXPECT_FALSE(platform::holdsOtherDecimalSign(editor()));
        keys(QString::fromLatin1(k.symbol));
        EXPECT_EQ(shown(), k.mended);
        enter();
        EXPECT_EQ(ws().cellText(0, 19), k.mended);
        EXPECT_EQ(ws().mark(0, 19), Mark::Pass);
        w.reset();
    }
}

// A text reading keeps its "." in a comma language: only numbers take the
// language's decimal symbol.
TEST_F(EntryTest, ATextReadingIsKeptAsTypedInACommaLanguage) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(9, "Enter the firmware version"), step(1, "2", "V", "1.9", "2.1", 3)});
    click(0, 19);
    keys("FW 2.5");
    enter();
    EXPECT_EQ(ws().cellText(0, 19), "FW 2.5");
    click(1, 19);
    keys("2,002");
    enter();
    EXPECT_EQ(ws().cellText(1, 19), "2,002");
}

// The note in German beside a reading cell that holds a "." (a picture of
// the screen when TESSALY_SCREENSHOTS names a folder: run under Xvfb).
TEST_F(EntryTest, TheOtherDecimalSignIsSaidInTheUsersLanguage) {
    tsl::test::switchTo(tsl::test::kLanguages[4]);
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "100", "V", "99", "101", 2)});
    click(0, 19);
    keys("100.02");
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor());
    EXPECT_TRUE(test::noteBeside(editor()));
    EXPECT_EQ(test::noteText(), QString::fromUtf8("Zahlen nehmen hier \",\" als Dezimaltrennzeichen: Das markierte "
                                                  "\".\" gehört zu keiner Zahl. Korrigieren Sie es, bevor die "
                                                  "Eingabe endet."));
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!dir.isEmpty()) {
        QTest::qWait(200);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QDir(dir).filePath(QStringLiteral("german-reading-point.png")));
    }
    w.reset();
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

TEST_F(EntryTest, APasteReplacesTheSelectionAndACellInErrorIsTypedOver) {
    load({step(1, "12", "V", "11", "13", 2)});
    // A reading that is no number (as an older version let in) is red...
    ws().setCellText(0, 19, QStringLiteral("1line 1 1.234"));
    ws().setMark(0, 19, Mark::Fail);
    click(0, 19);
    // ... and a number typed over it replaces it.
    keys("12");
    EXPECT_EQ(shown(), "12");
    enter();
    EXPECT_EQ(ws().cellText(0, 19), "12.00");
    EXPECT_EQ(ws().mark(0, 19), "pass");
    // A full cell takes a key over its selection.
    click(0, 19);
    keys("1234567890");
    editor()->selectAll();
    keys("5");
    EXPECT_EQ(shown(), "5");
    // A paste replaces the selection.
    editor()->setText(QStringLiteral("12.25"));
    editor()->setSelection(3, 2);
    putIn(editor(), QStringLiteral("75"), Way::CtrlV);
    EXPECT_EQ(shown(), "12.75");
    // A separator typed over the selection that holds the separator.
    editor()->setSelection(2, 2);
    keys(".");
    EXPECT_EQ(shown(), "12.5");
    // A paste over N/A starts from an empty cell.
    enter();
    click(0, 19);
    QTest::keyClick(units(), Qt::Key_I, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(ws().cellText(0, 19), "N/A");
    click(0, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    editor()->deselect();
    putIn(editor(), QStringLiteral("11.5"), Way::CtrlV);
    EXPECT_EQ(shown(), "11.5");
    EXPECT_EQ(ws().mark(0, 19), "");
}

TEST_F(EntryTest, APasteIntoAQuestionOrACheckKeepsToItsKeys) {
    load({step(4), step(6)});
    click(0, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    putIn(editor(), QStringLiteral(" y\n"), Way::CtrlV);
    EXPECT_EQ(ws().cellText(0, 19), "Y");
    EXPECT_EQ(ws().mark(0, 19), "pass");
    EXPECT_FALSE(tab.isEnabled());
    putIn(editor(), QStringLiteral("yes"), Way::CtrlV);
    EXPECT_EQ(shown(), "Y");
    EXPECT_TRUE(test::noteBeside(editor()));
    EXPECT_EQ(test::noteText(), "This step takes the keys Y (yes) and N (no) only.");
    click(1, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    putIn(editor(), QStringLiteral("Checked"), Way::CtrlV);
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(test::noteBeside(editor()));
    EXPECT_EQ(test::noteText(), "This step is checked with C or the space bar.");
    EXPECT_TRUE(prompter.messages.empty());
}

// The averaging dialog's reading box takes what the reading cell takes, by
// keys and by every way of putting a text in at once; the average and the
// deviation are of exactly the readings listed.
TEST_F(EntryTest, TheAveragingBoxTakesWhatTheReadingCellTakes) {
    load({step(1, "0.1", "V", "0", "1", 2)});
    w->Grid->setCurrentCell(0, 19);
    QStringList listed;
    prompter.onDialog([&](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        QLineEdit* box = dlg.nb_Reading;
        box->clear();
        for (const auto& [way, name] : kWays) {
            for (const char* text : {"0,4", "1,5", "abc", "12345678901", "1.2.3"}) {
                SCOPED_TRACE(std::string(name) + ": " + text);
                platform::hideNote();
                QApplication::setActiveWindow(&dlg);
                putIn(box, QString::fromLatin1(text), way);
                EXPECT_EQ(box->text(), "");
                // (Offscreen, the menu's window deleted takes the activation
                // from the dialog, and the note goes with it.)
                if (way != Way::EditorMenu) {
                    EXPECT_TRUE(test::noteBeside(box));
                    EXPECT_TRUE(test::noteText().startsWith("A reading of this step is a number"));
                }
                EXPECT_TRUE(prompter.messages.empty());
            }
        }
        // Typed, the comma stays, marked, and Enter lists nothing that is
        // no number.
        QTest::keyClicks(box, "0,4");
        EXPECT_EQ(box->text(), "0,4");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        box->setText(QStringLiteral("-"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        // A paste that is a reading is taken, over the selection.
        box->selectAll();
        putIn(box, QStringLiteral("0.0"), Way::CtrlV);
        EXPECT_EQ(box->text(), "0.0");
        QTest::keyClick(box, Qt::Key_Return);
        box->selectAll();
        QTest::keyClicks(box, "0.1");
        QTest::keyClick(box, Qt::Key_Return);
        // A minus typed over the reading just listed (selected) starts the
        // next one, as a digit does.
        QTest::keyClicks(box, "-0.2");
        EXPECT_EQ(box->text(), "-0.2");
        listed = dlg.readings();
        EXPECT_EQ(dlg.lbl_Average->text(), "Average: 0.05");
        EXPECT_EQ(dlg.lbl_StdDev->text(), "Std Dev: 0.07071");
        dlg.OKButton->click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    EXPECT_EQ(listed, (QStringList{"0.0", "0.1"}));
    EXPECT_EQ(ws().cellText(0, 19), "0.05");
    EXPECT_EQ(ws().numMeas(0, 19), 2);
    EXPECT_EQ(ws().sDev(0, 19), "0.07071");
    EXPECT_EQ(ws().mark(0, 19), "pass");
}

// The refusal of a paste chosen from the cell editor's own menu is said
// beside the cell, which stays in its edit; a modal message box (the
// prompter's shows what a real one does) would take the focus and close the
// editor, and its menu with it, under the menu's own action.
TEST_F(EntryTest, ARefusedPasteFromTheEditorMenuKeepsTheReadings) {
    load({step(1, "12", "V", "11", "13", 2), step(1, "12", "V", "11", "13", 2), step(1, "12", "V", "11", "13", 2)});
    prompter.modalMessages = true;
    click(0, 19);
    keys("12.5");
    enter();
    ASSERT_EQ(ws().cellText(0, 19), "12.50");
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Double-click on the cell, then the right button in its editor.
        click(1, 19);
        const QRect cell = units()->visualRect(w->Grid->model().index(1, 19));
        QTest::mouseDClick(units()->viewport(), Qt::LeftButton, {}, cell.center());
        QPointer<QLineEdit> e = editor();
        ASSERT_TRUE(e);
        const QPoint at = e->rect().center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, e->mapToGlobal(at));
        QCoreApplication::sendEvent(e, &right);
        QPointer<QMenu> menu = e->findChild<QMenu*>(QStringLiteral("mnuCellEditor"));
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        if (!paste)
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String("edit-paste")) paste = a;
        ASSERT_TRUE(paste);
        ASSERT_TRUE(paste->isEnabled());
        bool clicking = true;
        bool deletedUnderTheClick = false;
        QObject::connect(menu, &QObject::destroyed, [&] { deletedUnderTheClick = deletedUnderTheClick || clicking; });
        prompter.messages.clear();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        clicking = false;
        EXPECT_FALSE(deletedUnderTheClick);
        QCoreApplication::processEvents();
        // Said beside the cell, whose edit stays open; no window is modal.
        ASSERT_TRUE(e) << "the cell's edit ended";
        EXPECT_EQ(editor(), e.data());
        EXPECT_EQ(e->text(), "");
        EXPECT_TRUE(test::noteBeside(e));
        EXPECT_TRUE(test::noteText().startsWith("A reading of this step is a number"));
        EXPECT_TRUE(prompter.messages.empty());
        QTest::keyClick(e, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // The day goes on: the next reading is typed in and the first is kept.
    click(2, 19);
    keys("11.5");
    enter();
    EXPECT_EQ(ws().cellText(2, 19), "11.50");
    EXPECT_EQ(ws().cellText(0, 19), "12.50");
    EXPECT_EQ(ws().cellText(1, 19), "");
    EXPECT_TRUE(ws().UnsavedReadings);
}

TEST_F(EntryTest, ATextReadingAndANoteTakeWhatTheResultsKeep) {
    const int limit = readingTextLength();
    ASSERT_EQ(limit, 255);
    ASSERT_EQ(noteLength(), 255);
    load({step(9)});
    click(0, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    // A text longer than the column is refused whole, with a word.
    const QString longText(14893, QLatin1Char('t'));
    for (const auto& [way, name] : kWays) {
        SCOPED_TRACE(name);
        platform::hideNote();
        putIn(editor(), longText, way);
        EXPECT_EQ(shown(), "");
        EXPECT_TRUE(test::noteBeside(editor()));
        EXPECT_EQ(test::noteText(), "This cell holds at most 255 characters.");
        EXPECT_TRUE(prompter.messages.empty());
    }
    // Lines become one; what fits is taken, and typing stops at the end.
    putIn(editor(), QStringLiteral("line one\nline two"), Way::CtrlV);
    EXPECT_EQ(shown(), "line one line two");
    // No tab either: typing Tab leaves the cell.
    editor()->clear();
    putIn(editor(), QStringLiteral("1\t2\t3"), Way::CtrlV);
    EXPECT_EQ(shown(), "1 2 3");
    editor()->clear();
    putIn(editor(), QString(limit - 1, QLatin1Char('x')), Way::CtrlV);
    keys("yz");
    EXPECT_EQ(shown().size(), limit);
    EXPECT_TRUE(shown().endsWith("xy"));
    enter();
    EXPECT_EQ(ws().cellText(0, 19).size(), limit);

    // The note's box: a longer paste is refused, typing stops at the end;
    // both are said beside the box.
    click(0, 19);
    prompter.messages.clear();
    QString kept;
    prompter.onDialog([&](QDialog& d) {
        QPlainTextEdit* box = static_cast<NoteDialog&>(d).edit;
        QApplication::clipboard()->setText(longText);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->toPlainText(), "");
        EXPECT_TRUE(test::noteBeside(box));
        EXPECT_EQ(test::noteText(), "A note holds at most 255 characters.");
        QApplication::clipboard()->setText(QString(noteLength() - 1, QLatin1Char('n')));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(test::noteText(), "");
        QTest::keyClicks(box, "ab");
        EXPECT_TRUE(test::noteBeside(box));
        kept = box->toPlainText();
        return int(QDialog::Accepted);
    });
    QTest::keyClick(units(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(kept.size(), noteLength());
    EXPECT_EQ(ws().note(0, 19), kept);
}

// A Paste chosen from the averaging box's own menu replaces what was
// selected: the menu taking the focus leaves the box's text and selection as
// they were (the box tidies its text only when the focus really leaves it).
TEST_F(EntryTest, APasteFromTheAveragingBoxMenuReplacesTheSelection) {
    load({step(1, "10", "V", "9", "11", 1)});
    click(0, 19);
    QString whileMenuOpen, selectedWhileMenuOpen, afterPaste;
    prompter.onDialog([&](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        // The dialog has the focus, as when it is shown modally.
        QApplication::setActiveWindow(&dlg);
        QLineEdit* box = dlg.nb_Reading;
        box->setFocus();
        if (!box->hasFocus()) {
            ADD_FAILURE() << "the reading box has no focus";
            return int(QDialog::Rejected);
        }
        QCoreApplication::processEvents();   // the box has taken the focus
        box->selectAll();
        QTest::keyClick(box, '5');
        box->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("3"));
        const QPoint at = box->rect().center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
        QCoreApplication::sendEvent(box, &right);
        QPointer<QMenu> menu = box->findChild<QMenu*>(QStringLiteral("mnuReading"));
        if (!menu || !QTest::qWaitForWindowExposed(menu)) {
            ADD_FAILURE() << "the box's menu is not shown";
            return int(QDialog::Rejected);
        }
        whileMenuOpen = box->text();
        selectedWhileMenuOpen = box->selectedText();
        QAction* paste = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste")) paste = a;
        if (!paste) {
            ADD_FAILURE() << "no Paste in the box's menu";
            return int(QDialog::Rejected);
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        QCoreApplication::processEvents();
        afterPaste = box->text();
        dlg.CancelButton_Click();
        return dlg.result();
    });
    QTest::keyClick(units(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(whileMenuOpen, "5");
    EXPECT_EQ(selectedWhileMenuOpen, "5");
    EXPECT_EQ(afterPaste, "3");
    EXPECT_TRUE(prompter.messages.empty());
}

// A text refused in the Actual cell (the Set-Actual mode) is refused in the
// name of the actual value, in the user's language; in a reading cell in the
// name of a reading.
TEST_F(EntryTest, ARefusalInTheActualCellNamesTheActualValue) {
    load({step(1, "10", "V", "9", "11", 1), step(1, "5", "V", "4", "6", 0)});
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    ASSERT_TRUE(w->Commands->actualColumnShown());
    struct Case {
        int language;   // in kLanguages
        int row;
        const char* refusal;
    } cases[] = {
        {0, 0, "The actual value of this step is a number of at most 10 characters: digits, one decimal separator (.) "
               "and a minus sign in front."},
        {0, 1, "The actual value of this step is a whole number of at most 10 characters: digits and a minus sign in "
               "front."},
        {3, 0, "La valeur réelle de cette étape est un nombre d'au plus 10 caractères : des chiffres, un séparateur "
               "décimal (.) et un signe moins devant."},
        {4, 1, "Der Istwert dieses Schritts ist eine ganze Zahl mit höchstens 10 Zeichen: Ziffern und ein "
               "Minuszeichen davor."},
    };
    for (const Case& c : cases) {
        test::switchTo(test::kLanguages[c.language]);
        for (const auto& [way, name] : kWays) {
            SCOPED_TRACE(std::string(name) + " " + test::kLanguages[c.language].name + " row " + std::to_string(c.row));
            click(c.row, WsCol::Actual, 0);
            keys("9", 0);
            ASSERT_TRUE(editor(0));
            editor(0)->selectAll();
            platform::hideNote();
            prompter.messages.clear();
            putIn(editor(0), QStringLiteral("abc"), way);
            EXPECT_EQ(shown(0), "9");
            EXPECT_TRUE(test::noteBeside(editor(0)));
            EXPECT_EQ(test::noteText(), QString::fromUtf8(c.refusal));
            EXPECT_TRUE(prompter.messages.empty());
            QTest::keyClick(editor(0), Qt::Key_Escape);
        }
    }
    test::switchTo(test::kLanguages[0]);
}

// The questions of the actual values answer Cancel to Enter, as their
// default button: none of them clears a reading unless OK is chosen.
TEST_F(EntryTest, TheActualValueQuestionsDefaultToCancel) {
    load({step(1, "10", "V", "9", "11", 1)});
    click(0, 19);
    keys("10.5");
    enter();
    ASSERT_TRUE(ws().UnsavedReadings);
    // Each question answered Cancel: the reading stays.
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    w->Commands->mnu_SetActual_Click();      // "Existing readings will be cleared."
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    w->Commands->mnu_ClearActual_Click();    // "... when the actual test value is reset."
    w->Commands->mnuClearActualAll_Click();  // "Existing readings will be cleared." ("Warning...")
    w->Commands->mnuSetActualAll_Click();    // "After entering Actual Values, ..."
    ASSERT_FALSE(w->Commands->actualColumnShown());
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    ASSERT_TRUE(w->Commands->actualColumnShown());
    ws().UnsavedReadings = true;
    w->Commands->cmdSetActual_Click();       // leaving the mode: "Existing readings will be cleared."
    EXPECT_TRUE(w->Commands->actualColumnShown());
    EXPECT_EQ(ws().cellText(0, 19), "10.5");
    ASSERT_EQ(prompter.messages.size(), 6u);
    for (const platform::MessageRequest& m : prompter.messages) {
        SCOPED_TRACE(m.text.toStdString());
        EXPECT_EQ(m.buttons, platform::MsgButtons::OKCancel);
        // Shown as the program shows it: Enter presses Cancel.
        QMessageBox box;
        platform::fillMessageBox(box, m);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
        EXPECT_EQ(box.standardButton(box.clickedButton()), QMessageBox::Cancel);
    }
}

// The questions of the actual values, their titles too, are in the user's
// language.
TEST_F(EntryTest, TheActualValueQuestionsSpeakTheUsersLanguage) {
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        load({step(1, "10", "V", "9", "11", 1)});
        click(0, 19);
        keys("10.5");
        enter();
        ASSERT_TRUE(ws().UnsavedReadings) << l.name;
        prompter.messages.clear();
        w->Grid->setCurrentCell(0, WsCol::TestValue);
        w->Commands->mnu_SetActual_Click();
        w->Grid->setCurrentCell(0, WsCol::TestValue);
        w->Commands->mnu_ClearActual_Click();
        w->Commands->mnuClearActualAll_Click();
        prompter.answer(platform::MsgAnswer::OK);
        w->Commands->mnuSetActualAll_Click();
        ASSERT_TRUE(w->Commands->actualColumnShown()) << l.name;
        ws().UnsavedReadings = true;
        w->Commands->cmdSetActual_Click();   // leaving the mode
        QStringList said;
        for (const platform::MessageRequest& m : prompter.messages) said << m.text << m.title;
        EXPECT_EQ(prompter.messages.size(), 5u) << l.name;
        const QStringList english = test::untranslatedMessages(said);
        EXPECT_TRUE(english.isEmpty()) << l.name << ":\n  " << english.join("\n  ").toStdString();
        w->Commands->Toggle_Actual_Column();
    }
    test::switchTo(test::kLanguages[0]);
}

// The arrows pass blank lines and labels as Enter does, with a cell being
// typed and without: what is typed after an arrow lands on a step that takes
// it. With no such step that way the cursor stays where it is. Ctrl+Home,
// Ctrl+End and the page keys go on from a label to the nearest step.
TEST_F(EntryTest, ArrowsPassBlankAndLabelRowsAsEnterDoes) {
    load({step(7), step(1, "10", "V", "9", "11", 2), step(7), step(0), step(8), step(1, "5", "V", "4", "6", 2),
          step(7)});
    const int a = ws().FirstUUTCol;
    auto at = [&](int row) { return w->Grid->model().index(row, a); };
    click(1, a);
    QTest::keyClick(units(), Qt::Key_Down);
    EXPECT_EQ(units()->currentIndex(), at(5));
    keys("5.12");
    enter();
    EXPECT_EQ(ws().cellText(5, a), "5.12");

    // Up from a cell being typed: the reading is kept, the labels passed.
    click(5, a);
    keys("4.91");
    QTest::keyClick(editor() ? static_cast<QWidget*>(editor()) : units(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(ws().cellText(5, a), "4.91");
    EXPECT_EQ(units()->currentIndex(), at(1));
    keys("10.23");
    enter();
    EXPECT_EQ(ws().cellText(1, a), "10.23");

    // Only labels below the last step and above the first: the cursor stays.
    click(5, a);
    QTest::keyClick(units(), Qt::Key_Down);
    EXPECT_EQ(units()->currentIndex(), at(5));
    click(1, a);
    QTest::keyClick(units(), Qt::Key_Up);
    EXPECT_EQ(units()->currentIndex(), at(1));

    // The first and last rows are labels: Ctrl+Home and Ctrl+End stop on
    // the first and last step.
    click(5, a);
    QTest::keyClick(units(), Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(units()->currentIndex(), at(1));
    QTest::keyClick(units(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(units()->currentIndex().row(), 5);   // in the last column, as Ctrl+End goes
    EXPECT_TRUE(prompter.messages.empty());
}

namespace {

// The screen saved under the test's own name when TESSALY_SCREENSHOTS names
// a folder (under Xvfb, to look at what a user sees).
void screenshot(const char* name) {
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QTest::qWait(200);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

// A minus typed over a reading starts a new number, as a digit does: the
// editor opens with the reading selected, and "-16.002" is -16.002, not the
// sign before the old reading with the new digits run on after it. Typed
// inside an entry the sign still goes before what is there.
TEST_F(EntryTest, AMinusTypedOverAReadingStartsANewNumber) {
    load({step(1, "16", "V", "-20", "20", 3)});
    click(0, 19);
    keys("16.001");
    enter();
    ASSERT_EQ(ws().cellText(0, 19), "16.001");
    struct Case {
        const char* how;
        std::function<void()> open;   // puts the caret where the minus goes
        const char* typed;
        const char* stored;
    } cases[] = {
        {"typed over the reading", [] {}, "-16.002", "-16.002"},
        {"F2, the reading selected",
         [this] {
             QTest::keyClick(units(), Qt::Key_F2);
             QTest::keyClick(editor(), Qt::Key_Home, Qt::ShiftModifier);
         },
         "-15.5", "-15.500"},
        {"F2: inside the entry, the caret after it", [this] { QTest::keyClick(units(), Qt::Key_F2); }, "-",
         "-15.500"},
        {"a second minus over a negative reading", [] {}, "--1", "-1.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        click(0, 19);
        c.open();
        keys(QString::fromLatin1(c.typed));
        enter();
        EXPECT_EQ(ws().cellText(0, 19), QString::fromLatin1(c.stored));
    }
}

// A reading takes no more decimals than its step's resolution, and the
// reading judged is the one the technician typed: the digit past them stays
// in the cell, marked, with the note beside it (as a refused decimal sign
// does), and the entry does not end until it is mended. Before, the digit
// was refused and gone: 4,0149 on a step of three places showed 4,014, and
// Return stored it and passed it against a high limit of 4,014.
TEST_F(EntryTest, ADigitPastTheStepsPlacesIsHeldAndSaid) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    struct Case {
        int language;
        QVariant res;
        const char* typed;
        const char* held;   // the marked key (empty: none, no note)
        const char* note;
        const char* shot;
    } cases[] = {
        {4, 3, "4,0149", "9",
         "Ein Messwert dieses Schritts hat höchstens 3 Nachkommastellen. Das markierte \"9\" gehört nicht zur Zahl: "
         "Korrigieren Sie es, bevor die Eingabe endet.",
         "held-digit-german"},
        {3, 3, "4,0149", "9",
         "Une lecture de cette étape a au plus 3 décimales. Le \"9\" marqué ne fait pas partie du nombre : corrigez-le "
         "avant de terminer la saisie.",
         "held-digit-french"},
        {4, 1, "4,01", "1",
         "Ein Messwert dieses Schritts hat höchstens 1 Nachkommastelle. Das markierte \"1\" gehört nicht zur Zahl: "
         "Korrigieren Sie es, bevor die Eingabe endet.",
         nullptr},
        {4, 3, "4,014", "", "", nullptr},
        {4, {}, "4,01399", "", "", nullptr},   // a step without a resolution takes any
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tsl::test::switchTo(tsl::test::kLanguages[c.language]);
        load({step(1, "4", "mA", "3.986", "4.014", c.res)});
        click(0, 19);
        QCoreApplication::processEvents();   // the captions laid out in the language
        keys(QString::fromUtf8(c.typed));
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor());
        EXPECT_EQ(shown(), QString::fromUtf8(c.typed)) << "no key typed vanishes";
        EXPECT_EQ(platform::holdsOtherDecimalSign(editor()), *c.held != 0);
        if (*c.held) {
            EXPECT_TRUE(test::noteBeside(editor()));
            EXPECT_EQ(test::noteText(), QString::fromUtf8(c.note));
            if (c.shot) screenshot(c.shot);
            enter();
            ASSERT_TRUE(editor()) << "Return ended an entry cut to its step's places";
        } else {
            EXPECT_FALSE(test::noteBeside(editor()));
            enter();
            EXPECT_EQ(ws().cellText(0, 19), QString::fromUtf8(c.typed));
        }
        // Nothing but the number typed is judged.
        EXPECT_EQ(ws().mark(0, 19), *c.held ? QString() : QString(Mark::Pass));
        w.reset();
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

// While the digit is held, no way out of the entry stores a number: Return,
// Enter, Tab, the arrows and a click on another cell leave the edit and the
// cell's reading as they were, and say the note again; Escape ends the edit
// with the reading from before it. Mended with Backspace, Return stores what
// was then typed; typed over, the new number. A separator that would put
// a fourth decimal behind it is held alike, and a pasted number of four
// decimals is refused.
TEST_F(EntryTest, AHeldDigitEndsNoEntryUntilItIsMended) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "4", "mA", "3.986", "4.014", 3), step(1, "4", "mA", "3.986", "4.014", 3)});
    click(0, 19);
    keys("4,013");
    enter();
    ASSERT_EQ(ws().cellText(0, 19), "4,013");
    click(0, 19);
    keys("4,0149");   // over the reading, which the editor opens selected
    ASSERT_TRUE(editor());
    ASSERT_EQ(shown(), "4,0149");
    ASSERT_TRUE(platform::holdsOtherDecimalSign(editor()));
    const QString note = platform::refusedSignRule(placesRule(Decimals::upTo(3)), QStringLiteral("9"));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(key);
        platform::hideNote();
        QTest::keyClick(editor(), key);
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor()) << "the entry ended";
        EXPECT_EQ(shown(), "4,0149");
        EXPECT_EQ(ws().cellText(0, 19), "4,013");
        EXPECT_EQ(ws().mark(0, 19), Mark::Pass);
        EXPECT_TRUE(test::noteBeside(editor()));
        EXPECT_EQ(test::noteText(), note);
    }
    // A click on another row, and on the next unit's cell.
    for (QPoint cell : {QPoint(19, 1), QPoint(21, 0)}) {
        platform::hideNote();
        const QRect other = units()->visualRect(w->Grid->model().index(cell.y(), cell.x()));
        QTest::mouseClick(units()->viewport(), Qt::LeftButton, {}, other.center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor());
        EXPECT_EQ(units()->currentIndex(), w->Grid->model().index(0, 19));
        EXPECT_EQ(shown(), "4,0149");
        EXPECT_EQ(ws().cellText(0, 19), "4,013");
        EXPECT_EQ(ws().cellText(cell.y(), cell.x()), "");
        EXPECT_TRUE(test::noteBeside(editor()));
    }
    // A click on Set Actual: its menu opens, and the reading being typed
    // stays in its edit, stored as nothing.
    QTest::mouseClick(w->cmdSetActual, Qt::LeftButton);
    QCoreApplication::processEvents();
    w->Commands->mnuPopup2->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor());
    EXPECT_EQ(shown(), "4,0149");
    EXPECT_EQ(ws().cellText(0, 19), "4,013");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(editor()));
    // A second digit past the places is not put in: one key is held at a time.
    keys("5");
    EXPECT_EQ(shown(), "4,0149");
    // Escape: the cell as it was before this entry.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor());
    EXPECT_EQ(ws().cellText(0, 19), "4,013");
    EXPECT_EQ(ws().mark(0, 19), Mark::Pass);

    // Mended with Backspace: what the technician then typed is stored.
    click(0, 19);
    keys("4,0149");
    ASSERT_TRUE(platform::holdsOtherDecimalSign(editor()));
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_FALSE(platform::holdsOtherDecimalSign(editor()));
    EXPECT_EQ(shown(), "4,014");
    enter();
    EXPECT_EQ(ws().cellText(0, 19), "4,014");
    EXPECT_EQ(ws().mark(0, 19), Mark::Pass);

    // Typed over: the digit goes with the selection it stands in.
    click(1, 19);
    keys("4,0149");
    ASSERT_TRUE(platform::holdsOtherDecimalSign(editor()));
    editor()->selectAll();
    keys("4,015");
    EXPECT_FALSE(platform::holdsOtherDecimalSign(editor()));
    enter();
    EXPECT_EQ(ws().cellText(1, 19), "4,015");
    EXPECT_EQ(ws().mark(1, 19), "fail");

    // The separator that would make a fourth decimal is held, said with the
    // step's places; a pasted number of four decimals is refused.
    click(1, 19);
    keys("40149");
    QTest::keyClick(editor(), Qt::Key_Home);
    QTest::keyClick(editor(), Qt::Key_Right);
    keys(",");
    EXPECT_EQ(shown(), "4,0149");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(editor()));
    EXPECT_EQ(test::noteText(), platform::refusedSignRule(placesRule(Decimals::upTo(3)), QStringLiteral(",")));
    enter();
    ASSERT_TRUE(editor());
    EXPECT_EQ(ws().cellText(1, 19), "4,015");
    QTest::keyClick(editor(), Qt::Key_Backspace);
    editor()->selectAll();
    putIn(editor(), QStringLiteral("4,0149"), Way::CtrlV);
    EXPECT_EQ(shown(), "40149");
    EXPECT_EQ(test::noteText(), placesRule(Decimals::upTo(3)));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(ws().cellText(1, 19), "4,015");
    EXPECT_TRUE(prompter.messages.empty());
}

// The Set Actual box takes the step's places, and the limits are shifted by
// the actual as typed: a digit past them stays, marked and said, and neither
// Return nor OK takes a cut actual (4,0149 was taken as 4,014); mended, the
// actual typed is set.
TEST_F(EntryTest, TheSetActualBoxHoldsADigitPastTheStepsPlaces) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "4", "mA", "3.986", "4.014", 3)});
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    bool asked = false;
    prompter.onDialog([&asked](QDialog& d) {
        asked = true;
        auto& dlg = static_cast<frm_SetActual&>(d);
        platform::MaskedEdit* box = dlg.nb_StdValue;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "4,0149");
        EXPECT_EQ(box->text(), "4,0149");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
        EXPECT_TRUE(test::noteBeside(box));
        EXPECT_EQ(test::noteText(), platform::refusedSignRule(box->limitText(), QStringLiteral("9")));
        EXPECT_FALSE(box->value());
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_NE(dlg.result(), int(QDialog::Accepted));
        EXPECT_FALSE(dlg.answer());
        QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
        EXPECT_NE(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(box->text(), "4,0149");
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_FALSE(platform::holdsOtherDecimalSign(box));
        QTest::keyClick(box, Qt::Key_Return);
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "@4,014 mA");
    EXPECT_TRUE(prompter.messages.empty());
}

// The Actual cell of the Set-Actual mode takes the decimals the Set Actual
// box takes (the step's places, or the nominal's own where it has more): a
// digit past them is held, marked and said, through Return and the button
// that ends the mode, until it is mended, and a pasted actual of more is
// refused. Before, 0,25 was taken on a step of one decimal: the step showed
// @0,3 and the limits -0,3 and 0,8 while a reading of 0,8 was judged
// against 0,75 and failed. The limits shown are those judged.
TEST_F(EntryTest, TheActualCellTakesWhatTheSetActualBoxTakes) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    struct Case {
        const char* nominal;
        const char* low;
        const char* high;
        int places;          // the actual's
        const char* typed;   // one digit too many
        const char* testValue;
        const char* limits;
        const char* passes;  // a reading on the shown high limit, or the last one below it
        const char* fails;
    } cases[] = {
        {"0.0", "-0.5", "0.5", 1, "0,25", "@0,2 \u00B0C", "-0,3        0,7", "0,7", "0,8"},
        // The nominal has two decimals: so has the actual, and the limits
        // shifted by it are shown with them, not rounded to the step's one.
        {"0.25", "0", "0.5", 2, "0,315", "@0,31 \u00B0C", "0,06        0,56", "0,5", "0,6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        load({step(1, c.nominal, "\u00B0C", c.low, c.high, 1)});
        prompter.answer(platform::MsgAnswer::OK);
        w->Commands->mnuSetActualAll_Click();
        ASSERT_TRUE(w->Commands->actualColumnShown());
        const QString typed = QString::fromUtf8(c.typed);
        const QString note = placesRule(Decimals::upTo(c.places), NumberField::Actual);
        // Pasted whole, it is refused with the rule.
        click(0, WsCol::Actual, 0);
        keys("0", 0);
        ASSERT_TRUE(editor(0));
        editor(0)->selectAll();
        putIn(editor(0), typed, Way::CtrlV);
        EXPECT_EQ(shown(0), "0");
        EXPECT_EQ(test::noteText(), note);
        // Typed, its last digit is held.
        editor(0)->selectAll();
        keys(typed, 0);
        EXPECT_EQ(shown(0), typed);
        ASSERT_TRUE(platform::holdsOtherDecimalSign(editor(0)));
        EXPECT_TRUE(test::noteBeside(editor(0)));
        EXPECT_EQ(test::noteText(), platform::refusedSignRule(note, typed.right(1)));
        enter(0);
        ASSERT_TRUE(editor(0)) << "Return ended an actual cut to its step's places";
        platform::hideNote();
        QTest::mouseClick(w->cmdSetActual, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->Commands->actualColumnShown()) << "the mode ended with an actual held";
        ASSERT_TRUE(editor(0));
        EXPECT_EQ(shown(0), typed);
        EXPECT_TRUE(test::noteBeside(editor(0)));
        EXPECT_FALSE(ws().cellText(0, WsCol::TestValue).startsWith(QLatin1Char('@')));
        // Mended: the actual typed shifts the limits, shown as judged.
        QTest::keyClick(editor(0), Qt::Key_Backspace);
        enter(0);
        EXPECT_EQ(ws().cellText(0, WsCol::Actual), typed.chopped(1));
        QTest::mouseClick(w->cmdSetActual, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(w->Commands->actualColumnShown());
        EXPECT_EQ(ws().cellText(0, WsCol::TestValue), QString::fromUtf8(c.testValue));
        EXPECT_EQ(ws().cellText(0, WsCol::Limits), QString::fromUtf8(c.limits));
        click(0, 19);
        keys(QString::fromUtf8(c.passes));
        enter();
        EXPECT_EQ(ws().mark(0, 19), Mark::Pass) << c.passes;
        click(0, 19);
        keys(QString::fromUtf8(c.fails));
        enter();
        EXPECT_EQ(ws().mark(0, 19), Mark::Fail) << c.fails;
        ws().UnsavedReadings = false;
        w.reset();
    }
}

// A key held past the places goes with a selection typed over it, and its
// mark and note with it, also where the new text ends as the old one did:
// "0" typed over the whole "10,00" (its last "0" held) stayed marked as the
// held key, and the "," after it was refused with the old note; only
// Backspace to empty let the box go on. In the Set Actual box and in a
// reading's cell.
TEST_F(EntryTest, ASelectionTypedOverReplacesTheHeldKey) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "10", "V", "9", "11", 1), step(1, "4", "mA", "3.986", "4.014", 3)});
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    bool asked = false;
    prompter.onDialog([&asked](QDialog& d) {
        asked = true;
        auto& dlg = static_cast<frm_SetActual&>(d);
        platform::MaskedEdit* box = dlg.nb_StdValue;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "10,00");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        platform::hideNote();
        QTest::keyClicks(box, "0,2");
        EXPECT_EQ(box->text(), "0,2");
        EXPECT_FALSE(platform::holdsOtherDecimalSign(box));
        EXPECT_FALSE(platform::shownNote()) << platform::shownNoteText().toStdString();
        QTest::keyClick(box, Qt::Key_Return);
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(ws().cellText(0, WsCol::TestValue), "@0,2 V");

    click(1, 19);
    keys("4,0149");
    ASSERT_TRUE(platform::holdsOtherDecimalSign(editor()));
    QTest::keyClick(editor(), Qt::Key_Home);
    QTest::keyClick(editor(), Qt::Key_End, Qt::ShiftModifier);
    platform::hideNote();
    keys("9,5");
    EXPECT_EQ(shown(), "9,5");
    EXPECT_FALSE(platform::holdsOtherDecimalSign(editor()));
    EXPECT_FALSE(platform::shownNote()) << platform::shownNoteText().toStdString();
    enter();
    EXPECT_EQ(ws().cellText(1, 19), "9,500");
    EXPECT_EQ(ws().mark(1, 19), Mark::Fail);
    EXPECT_TRUE(prompter.messages.empty());
}

// "Set All" while a reading holds a refused key: the entry is not left
// behind holding the keyboard (the keys typed into the Actual column went
// to it until Escape). The mode does not open and the note is said again;
// mended, the entry ends and Set All gives the Actual column the keys.
TEST_F(EntryTest, SetAllWaitsForAHeldReadingToBeMended) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "4", "mA", "3.986", "4.014", 3)});
    click(0, 19);
    keys("4,0149");
    QLineEdit* held = editor();
    ASSERT_TRUE(platform::holdsOtherDecimalSign(held));
    auto chooseSetAll = [&] {
        QTest::mouseClick(w->cmdSetActual, Qt::LeftButton);
        QMenu* menu = w->Commands->mnuPopup2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        QTest::mouseMove(menu, menu->actionGeometry(w->Commands->mnuSetActualAll).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w->Commands->mnuSetActualAll).center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    platform::hideNote();
    chooseSetAll();
    EXPECT_FALSE(w->Commands->actualColumnShown());
    EXPECT_TRUE(prompter.messages.empty()) << "the mode's question came with a reading held";
    ASSERT_EQ(editor(), held);
    EXPECT_EQ(QApplication::focusWidget(), held);
    EXPECT_TRUE(test::noteBeside(held));
    EXPECT_EQ(test::noteText(), platform::refusedSignRule(placesRule(Decimals::upTo(3)), QStringLiteral("9")));
    // The keys still go into the reading: mended, Set All opens the mode.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(shown(), "4,014");
    prompter.answer(platform::MsgAnswer::OK);
    chooseSetAll();
    ASSERT_TRUE(w->Commands->actualColumnShown());
    EXPECT_EQ(editor(1), nullptr);
    for (QChar c : QStringLiteral("4,1")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(ws().cellText(0, WsCol::Actual), "4,1");
}

// A yes/no step takes Y and N in every language and stores them so; the
// German "j" and the French "o" for yes are said beside the cell in the
// user's language, not dropped without a word.
TEST_F(EntryTest, AYesNoStepSaysWhichKeysItTakesInTheUsersLanguage) {
    struct Case {
        int language;
        char key;
        const char* note;
        const char* shot;
    } cases[] = {
        {4, 'j', "Dieser Schritt nimmt nur die Tasten Y (ja) und N (nein) an.", "yes-no-note-german"},
        {3, 'o', "Cette étape n'accepte que les touches Y (oui) et N (non).", "yes-no-note-french"},
        {0, 'x', "This step takes the keys Y (yes) and N (no) only.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        tsl::test::switchTo(tsl::test::kLanguages[c.language]);
        load({step(4), step(5)});
        tab.setEnabled(true);
        click(0, 19);
        keys(QString(QLatin1Char(c.key)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor());
        EXPECT_EQ(shown(), "");
        EXPECT_TRUE(test::noteBeside(editor()));
        EXPECT_EQ(test::noteText(), QString::fromUtf8(c.note));
        // Refused: the set-up stays open and nothing is unsaved.
        EXPECT_TRUE(tab.isEnabled());
        EXPECT_FALSE(ws().UnsavedReadings);
        if (c.shot) screenshot(c.shot);
        keys("y");
        enter();
        EXPECT_EQ(ws().cellText(0, 19), "Y");
        EXPECT_EQ(ws().mark(0, 19), "pass");
        w.reset();
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

// The worksheet speaks the user's language where it shows its own words: a
// check shows "Geprüft" in German (the results keep "Checked", which
// judging and the save read), and the Set Actual column is headed
// "Istwert".
TEST_F(EntryTest, ACheckAndTheActualColumnShowInTheUsersLanguage) {
    tsl::test::switchTo(tsl::test::kLanguages[4]);
    load({step(1, "10", "V", "9", "11", 2), step(6)});
    EXPECT_EQ(w->Grid->model().headerData(WsCol::Actual, Qt::Horizontal).toString(), "Istwert");
    click(1, 19);
    keys("c");
    enter();
    EXPECT_EQ(ws().cellText(1, 19), "Checked");
    EXPECT_EQ(ws().mark(1, 19), "checked");
    EXPECT_EQ(w->Grid->model().index(1, 19).data().toString(), QString::fromUtf8("Geprüft"));
    // Opened again, the editor shows the word and keeps "Checked".
    click(1, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    EXPECT_EQ(shown(), QString::fromUtf8("Geprüft"));
    enter();
    EXPECT_EQ(ws().cellText(1, 19), "Checked");
    // Another key is said, not dropped.
    click(1, 19);
    keys("x");
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(editor()));
    EXPECT_EQ(test::noteText(), "Dieser Schritt wird mit C oder der Leertaste abgehakt.");
    keys(" ");
    enter();
    EXPECT_EQ(ws().cellText(1, 19), "");
    EXPECT_EQ(ws().mark(1, 19), "");
    click(1, 19);
    keys("c");
    enter();
    ASSERT_EQ(ws().cellText(1, 19), "Checked");

    // The Set Actual column, open for typing, under its German caption.
    prompter.answer(platform::MsgAnswer::OK);
    w->Commands->mnuSetActualAll_Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->Grid->pane(0)->isColumnHidden(WsCol::Actual));
    EXPECT_EQ(w->Grid->model().headerData(WsCol::Actual, Qt::Horizontal).toString(), "Istwert");
    screenshot("german-worksheet-set-actual");
    w.reset();

    // In French alike.
    tsl::test::switchTo(tsl::test::kLanguages[3]);
    load({step(6)});
    click(0, 19);
    keys(" ");
    enter();
    EXPECT_EQ(ws().cellText(0, 19), "Checked");
    EXPECT_EQ(w->Grid->model().index(0, 19).data().toString(), QString::fromUtf8("Vérifié"));
    w.reset();
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

// ---- digits a reading cannot hold ----------------------------------------------

// In Spanish, `1,000000000000003` typed into a reading of a 15-place step:
// the cell takes the ten characters a reading holds and refuses the rest
// with its rule, and what it keeps is what is judged and stored, padded
// with zeros to the step's places and never changed. The editor opened on
// the padded reading (F2) refuses a further digit; the averaging box takes
// a reading as the cell does.
TEST_F(EntryTest, ADigitPastWhatAReadingHoldsIsRefusedNeverChanged) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "1", "V", "0.999999999999000", "1.000000000001000", 15)});
    click(0, 19);
    keys("1,000000000000003");
    EXPECT_EQ(shown(), "1,00000000");
    EXPECT_TRUE(test::noteBeside(editor()));
    // The note names the reading's ten characters and the places that fit.
    EXPECT_TRUE(test::noteText().contains("at most 10 characters")) << test::noteText().toStdString();
    EXPECT_TRUE(test::noteText().endsWith("At most 8 of this step's 15 decimal places fit: the places not typed count "
                                          "as zeros."))
        << test::noteText().toStdString();
    enter();
    EXPECT_EQ(ws().cellText(0, 19), "1,000000000000000");
    EXPECT_EQ(ws().mark(0, 19), "pass");

    click(0, 19);
    QTest::keyClick(units(), Qt::Key_F2);
    ASSERT_TRUE(editor());
    editor()->end(false);
    keys("3");
    EXPECT_EQ(shown(), "1,000000000000000");
    EXPECT_TRUE(test::noteBeside(editor()));
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(ws().cellText(0, 19), "1,000000000000000");

    // The averaging box starts with the actual at the step's places, more
    // than a reading holds: listed as it is, it is said, not dropped.
    QStringList listed;
    prompter.onDialog([&](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        platform::MaskedEdit* box = dlg.nb_Reading;
        QApplication::setActiveWindow(&dlg);
        box->setFocus();
        EXPECT_EQ(box->text(), "1,000000000000000");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        EXPECT_TRUE(test::noteBeside(box));
        box->selectAll();
        QTest::keyClicks(box, "1,000000000000003");
        EXPECT_EQ(box->text(), "1,00000000");
        QTest::keyClick(box, Qt::Key_Return);
        box->selectAll();
        QTest::keyClicks(box, "0,99999999");
        QTest::keyClick(box, Qt::Key_Return);
        listed = dlg.readings();
        dlg.OKButton->click();
        return dlg.result();
    });
    w->Grid->setCurrentCell(0, 19);
    prompter.answer(platform::MsgAnswer::Yes);   // the typed reading is overwritten
    w->Commands->Pop_Average();
    EXPECT_EQ(listed, (QStringList{"1,00000000", "0,99999999"}));
    EXPECT_EQ(ws().cellText(0, 19), "0,999999995000000");
    EXPECT_EQ(ws().mark(0, 19), "fail");
}

// The averaging box takes a reading's places as its cell does: a digit past
// them is held, marked, with the cell's note, and no reading is listed until
// it is mended.
TEST_F(EntryTest, TheAveragingBoxHoldsADigitPastTheStepsPlaces) {
    load({step(1, "10", "V", "9.9", "10.1", 2)});
    w->Grid->setCurrentCell(0, 19);
    QStringList listed;
    prompter.onDialog([&](QDialog& d) {
        auto& dlg = static_cast<frm_AvgReadings_2&>(d);
        platform::MaskedEdit* box = dlg.nb_Reading;
        QApplication::setActiveWindow(&dlg);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "10.013");
        EXPECT_EQ(box->text(), "10.013");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(box));
        EXPECT_TRUE(test::noteText().startsWith(placesRule(Decimals::upTo(2))));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(dlg.Reading_Grid->rowCount(), 0);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
        box->selectAll();
        QTest::keyClicks(box, "10.02");
        QTest::keyClick(box, Qt::Key_Return);
        listed = dlg.readings();
        dlg.OKButton->click();
        return dlg.result();
    });
    w->Commands->Pop_Average();
    EXPECT_EQ(listed, (QStringList{"10.01", "10.02"}));
    EXPECT_EQ(ws().cellText(0, 19), "10.015");
}

// The Set Actual box of a step whose nominal is 0 shows its units digit as
// the label above it does (0,0, never ,0); an actual set on a 15-place step
// shifts its limits exactly.
TEST_F(EntryTest, SetActualShowsAUnitsDigitAndShiftsFifteenPlacesExactly) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    load({step(1, "0.0", "V", "-0.5", "0.5", 1),
          step(1, "1", "V", "0.999999999999000", "1.000000000001000", 15)});
    w->Grid->setCurrentCell(0, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        EXPECT_EQ(dlg.lbl_NominalValue->text(), "0,0");
        EXPECT_EQ(dlg.nb_StdValue->text(), "0,0");
        dlg.CancelButton_Click();
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();

    w->Grid->setCurrentCell(1, WsCol::TestValue);
    prompter.onDialog([](QDialog& d) {
        auto& dlg = static_cast<frm_SetActual&>(d);
        QApplication::setActiveWindow(&dlg);
        dlg.nb_StdValue->setFocus();
        dlg.nb_StdValue->selectAll();
        QTest::keyClicks(dlg.nb_StdValue, "1,0000001");
        QTest::keyClick(dlg.nb_StdValue, Qt::Key_Return);
        return dlg.result();
    });
    w->Commands->mnu_SetActual_Click();
    EXPECT_EQ(ws().cellText(1, WsCol::TestValue), "@1,000000100000000 V");
    EXPECT_EQ(ws().cellText(1, WsCol::Limits), "1,000000099999000        1,000000100001000");
    click(1, 19);
    keys("1,0000001");
    enter();
    EXPECT_EQ(ws().mark(1, 19), "pass");
    click(1, 21);
    keys("1,00000011");
    enter();
    EXPECT_EQ(ws().mark(1, 21), "fail");
}
