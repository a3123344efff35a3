// The datasheet approval manager, driven through its real widgets on both
// engines, with its notes editor.
#include "core/errors.h"
#include "datasheet/store.h"
#include "dialog_check.h"
#include "file_opens.h"
#include "library/approval.h"
#include "library/batch_rows.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_BigTextBox.h"
#include "library_fixture.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "modal_closer.h"
#include "real_message_box.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QHeaderView>
#include <QTextCursor>
#include <QToolTip>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tsl;
using library::ApprovalCol::ApprovalNotes;
using library::ApprovalCol::Approved;
using library::frm_ApproveDS;
using library::frm_BigTextBox;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::ScriptedPrompter;

namespace {

class ApprovalTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        add({"Fluke 87V", "Fluke", "87V", 0, QVariant()});
        add({"Agilent 34401A", "Agilent", "34401A", 1, QStringLiteral("Checked by Sam")});
        add({"Acme supply", "Acme", "1200"});
        add({"Aeroflex scope", "Aeroflex", "12B"});
        add({"O'Brien gauge", "O'Brien", "OB-1"});
        logOn("super", "4", "ZV");
    }

    // A window shown as the program shows it, without waiting on it.
    std::unique_ptr<frm_ApproveDS> open() {
        auto w = std::make_unique<frm_ApproveDS>();
        w->flashMs = 0;
        w->show();
        return w;
    }
    static int rowOf(frm_ApproveDS& w, const QString& name) {
        for (int r = 0; r < w.rows()->rowCount(); ++r)
            if (w.rows()->value(r, library::ApprovalCol::DatasheetName).toString() == name) return r;
        return -1;
    }
    static QStringList names(frm_ApproveDS& w) {
        QStringList out;
        for (int r = 0; r < w.rows()->rowCount(); ++r)
            out << w.rows()->value(r, library::ApprovalCol::DatasheetName).toString();
        return out;
    }
    // Ticks (or clears) the approved box of a row with the space key.
    static void toggleApproved(frm_ApproveDS& w, int row) {
        QTableView* t = w.Grid->table();
        t->setCurrentIndex(w.rows()->index(row, Approved));
        QTest::keyClick(t, Qt::Key_Space);
    }
    static void clickNotesButton(frm_ApproveDS& w, int row) {
        QTableView* t = w.Grid->table();
        const QRect cell = t->visualRect(w.rows()->index(row, ApprovalNotes));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
    }
    static void clickHeader(frm_ApproveDS& w, int column) {
        QHeaderView* h = w.Grid->table()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    }
};

TEST_P(ApprovalTest, ListsEveryDatasheetInNameOrderWithItsCaptions) {
    auto w = open();
    ASSERT_TRUE(w->loaded());
    EXPECT_EQ(w->windowTitle(), "Datasheet Approval Manager...");
    EXPECT_EQ(names(*w), (QStringList{"Acme supply", "Aeroflex scope", "Agilent 34401A", "Fluke 87V", "O'Brien gauge"}));
    QStringList captions;
    for (int c = 0; c < w->rows()->columnCount(); ++c) captions << w->rows()->caption(c);
    EXPECT_EQ(captions, (QStringList{"Approved", "Approval Notes", "Datesheet Name", "Manufacturer", "Model",
                                     "Description", "Version", "Author", "Comments"}));
    EXPECT_EQ(w->rows()->data(w->rows()->index(rowOf(*w, "Agilent 34401A"), Approved), Qt::CheckStateRole).toInt(),
              Qt::Checked);
}

TEST_P(ApprovalTest, TickAndSaveWritesApprovedAndCloses) {
    ScriptedPrompter p;
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));
    EXPECT_TRUE(w->changed());
    // A click in the middle of the cell ticks its box too.
    QTableView* t = w->Grid->table();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                      t->visualRect(w->rows()->index(rowOf(*w, "Acme supply"), Approved)).center());
    w->cmd_Save->click();
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 1);
    EXPECT_EQ(stored("Agilent 34401A", "Approved").toInt(), 1);
    EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 1);
    EXPECT_EQ(stored("Aeroflex scope", "Approved").toInt(), 0);
    EXPECT_FALSE(w->changed());
    QTRY_VERIFY(!w->isVisible());
    EXPECT_TRUE(p.messages.empty());
}

TEST_P(ApprovalTest, CancelAfterATickAsksAndNoLeavesTheDatabaseUnchanged) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::Cancel).answer(MsgAnswer::No);
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));
    toggleApproved(*w, rowOf(*w, "Agilent 34401A"));
    w->cmd_Cancel->click();   // Cancel in the question: the window stays
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "The data has been changed. Save the changes?");
    EXPECT_EQ(p.messages[0].title, "Notice");
    EXPECT_EQ(p.messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(w->isVisible());
    w->cmd_Cancel->click();   // No: discarded, closed
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);
    EXPECT_EQ(stored("Agilent 34401A", "Approved").toInt(), 1);
}

TEST_P(ApprovalTest, UnchangedCancelClosesWithoutAQuestion) {
    ScriptedPrompter p;
    auto w = open();
    w->cmd_Cancel->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(p.messages.empty());
}

TEST_P(ApprovalTest, CloseBoxAsksBeforeDiscardingAndYesSaves) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::Cancel).answer(MsgAnswer::Yes);
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Acme supply"));
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 0);
    // Escape or the close button of the real question: as Cancel.
    for (const test::LeaveBy how : {test::LeaveBy::EscapeKey, test::LeaveBy::CloseButton}) {
        test::RealMessageBoxes boxes(how);
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_FALSE(boxes.stuck());
        EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 0);
    }
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 1);
    EXPECT_EQ(p.messages.size(), 2u);
}

TEST_P(ApprovalTest, HeaderClicksSortAscendingThenDescending) {
    auto w = open();
    const int manufacturer = 3;
    clickHeader(*w, manufacturer);
    EXPECT_EQ(w->rows()->value(0, manufacturer).toString(), "Acme");
    EXPECT_TRUE(w->sortDescending());
    // The next click, on another column, sorts the other way.
    clickHeader(*w, library::ApprovalCol::DatasheetName);
    EXPECT_EQ(names(*w).first(), "O'Brien gauge");
    EXPECT_EQ(names(*w).last(), "Acme supply");
    clickHeader(*w, manufacturer);
    EXPECT_EQ(w->rows()->value(0, manufacturer).toString(), "Acme");
}

TEST_P(ApprovalTest, FilterBarNarrowsByPrefixesAndIgnoresTheApprovedColumn) {
    auto w = open();
    w->chk_EnableFilter->click();
    ASSERT_TRUE(w->Grid->filterBarVisible());
    QTest::keyClicks(w->Grid->filterCell(3), "A");
    QTest::keyClicks(w->Grid->filterCell(4), "12");
    EXPECT_EQ(names(*w), (QStringList{"Acme supply", "Aeroflex scope"}));
    QTest::keyClicks(w->Grid->filterCell(Approved), "1");
    EXPECT_EQ(w->Grid->filterCell(Approved)->text(), "");
    EXPECT_EQ(names(*w), (QStringList{"Acme supply", "Aeroflex scope"}));

    w->Grid->filterCell(4)->clear();
    w->Grid->filterCell(3)->clear();
    QTest::keyClicks(w->Grid->filterCell(3), "O'B");
    EXPECT_EQ(names(*w), QStringList{"O'Brien gauge"});

    // Switched off: every row, the texts kept until the bar comes back.
    w->chk_EnableFilter->click();
    EXPECT_EQ(w->rows()->rowCount(), 5);
    EXPECT_EQ(w->Grid->filterCell(3)->text(), "O'B");
    w->chk_EnableFilter->click();
    EXPECT_EQ(w->Grid->filterCell(3)->text(), "");
}

TEST_P(ApprovalTest, NullNotesComeBackEmptyAndTheEditMakesTheWindowAsk) {
    ScriptedPrompter p;
    QString shown = "unset";
    p.onDialog([&](QDialog& d) {
        auto& box = dynamic_cast<frm_BigTextBox&>(d);
        shown = box.textBox->toPlainText();
        EXPECT_EQ(box.windowTitle(), "Approval Notes");
        EXPECT_EQ(box.textBox->maxLength(), library::ApprovalNotesMaxLength);
        box.cmd_Cancel->click();   // unchanged: the caller stores what it passed
        return int(box.result());
    });
    auto w = open();
    const int fluke = rowOf(*w, "Fluke 87V");
    clickNotesButton(*w, fluke);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(p.dialogTitles, QStringList{"Approval Notes"});
    const QVariant notes = w->rows()->value(fluke, ApprovalNotes);
    EXPECT_FALSE(notes.isNull());
    EXPECT_EQ(notes.toString(), "");
    EXPECT_TRUE(w->changed());
    w->cmd_Save->click();
    const QVariant storedNotes = stored("Fluke 87V", "ApprovalNotes");
    EXPECT_FALSE(storedNotes.isNull());
    EXPECT_EQ(storedNotes.toString(), "");
}

TEST_P(ApprovalTest, NotesAnsweredNoKeepTheOldNotes) {
    ScriptedPrompter p;
    p.onDialog([&](QDialog& d) {
        auto& box = dynamic_cast<frm_BigTextBox&>(d);
        EXPECT_EQ(box.textBox->toPlainText(), "Checked by Sam");
        QTest::keyClicks(box.textBox, " and Ann");
        box.cmd_Cancel->click();   // asks; No
        return int(box.result());
    });
    p.answer(MsgAnswer::No);
    auto w = open();
    const int agilent = rowOf(*w, "Agilent 34401A");
    clickNotesButton(*w, agilent);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "The Approval notes has not been saved. Save now?");
    EXPECT_EQ(w->rows()->value(agilent, ApprovalNotes).toString(), "Checked by Sam");
    EXPECT_FALSE(w->changed());
}

TEST_P(ApprovalTest, NotesSavedInTheEditorAreWrittenBySave) {
    ScriptedPrompter p;
    p.onDialog([&](QDialog& d) {
        auto& box = dynamic_cast<frm_BigTextBox&>(d);
        box.textBox->moveCursor(QTextCursor::End);
        QTest::keyClicks(box.textBox, "; it's fine");
        box.cmd_Save->click();
        return int(box.result());
    });
    auto w = open();
    clickNotesButton(*w, rowOf(*w, "Agilent 34401A"));
    w->cmd_Save->click();
    EXPECT_EQ(stored("Agilent 34401A", "ApprovalNotes").toString(), "Checked by Sam; it's fine");
}

// A note that looks like HTML is the cell's tip as typed: the tip shows
// its angle brackets, and nothing an <img> of it names is opened (a FIFO
// nobody writes to would hang the program).
TEST_P(ApprovalTest, ANoteThatLooksLikeHtmlIsItsTipAsTyped) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::Fifo fifo(folder.filePath("pipe"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    ScriptedPrompter p;
    const QString note = "<img src=pipe> <b>x</b>  checked\nby Sam";
    add({"Html noted", "Acme", "HN-1", 0, note});
    auto w = open();
    QTableView* t = w->Grid->table();
    const QModelIndex cell = w->rows()->index(rowOf(*w, "Html noted"), ApprovalNotes);
    test::OpenWatch watch(folder.path());
    const QPoint at = t->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, t->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(t->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    for (QWidget* tip : QApplication::topLevelWidgets())
        if (tip->inherits("QTipLabel")) tip->grab();   // laid out and painted, as on the screen
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText().replace(QChar::Nbsp, ' ').replace(QChar::LineSeparator, '\n').toStdString(),
              note.toStdString());
    QToolTip::hideText();
    EXPECT_EQ(watch.opened(), QStringList());
}

// A long note keeps to the window: the notes column takes the room the other
// columns leave, which all stay in sight in a window wide enough for them,
// also after the window is made narrower or wider and after the note is
// edited; the whole note is the cell's tip and is in the notes editor.
TEST_P(ApprovalTest, ALongNoteKeepsTheOtherColumnsInSight) {
    ScriptedPrompter p;
    const QString note = QString(60, QLatin1Char('x')) + " " + QString(700, QLatin1Char('y')) + " end of the note";
    add({"Long noted", "Acme", "LN-1", 0, note});
    auto w = open();
    QTableView* t = w->Grid->table();
    const int row = rowOf(*w, "Long noted");
    auto onlyTheNoteIsCut = [&](const char* when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        const QStringList cut = test::clipped(w.get(), true);
        for (const QString& c : cut)
            EXPECT_TRUE(c.startsWith(QStringLiteral("cell \"xxxx"))) << c.toStdString();
        EXPECT_LE(t->columnWidth(ApprovalNotes), t->viewport()->width());
        int right = 0;
        for (int c = 0; c < w->rows()->columnCount(); ++c)
            if (!t->isColumnHidden(c)) right += t->columnWidth(c);
        EXPECT_LE(right, t->viewport()->width());
    };
    for (int width : {1200, 1000, 1400}) {
        w->resize(width, 500);
        onlyTheNoteIsCut(width == 1000 ? "narrower" : "wide");
    }
    // The whole note on demand: the cell's tip and the notes editor.
    const QModelIndex cell = w->rows()->index(row, ApprovalNotes);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), note);
    QHelpEvent help(QEvent::ToolTip, t->visualRect(cell).center(), t->viewport()->mapToGlobal(t->visualRect(cell).center()));
    QCoreApplication::sendEvent(t->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), note);
    QToolTip::hideText();
    QString edited;
    p.onDialog([&](QDialog& d) {
        auto& box = dynamic_cast<frm_BigTextBox&>(d);
        EXPECT_EQ(box.textBox->toPlainText(), note);
        box.textBox->moveCursor(QTextCursor::End);
        QTest::keyClicks(box.textBox, " and more");
        box.cmd_Save->click();
        return int(box.result());
    });
    clickNotesButton(*w, row);
    EXPECT_EQ(w->rows()->value(row, ApprovalNotes).toString(), note + " and more");
    onlyTheNoteIsCut("after the edit");
    w->rows()->setValue(row, ApprovalNotes, note);
    w->cmd_Cancel->click();
}

// Another user changed a row meanwhile: that row is not written and is
// named; the other edits are written, and the window stays open with the
// row as now stored, for the supervisor to look at it again.
TEST_P(ApprovalTest, RowChangedByAnotherUserIsNamedAndTheRestIsWritten) {
    ScriptedPrompter p;
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Acme supply"));
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));
    auto other = connectAs("admin", "admin");
    other->exec("UPDATE zv.tsl_DatasheetMgr SET ApprovalNotes = 'Wait for the new limits' WHERE DatasheetName = ?",
                {"Fluke 87V"});
    w->cmd_Save->click();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.contains("\r\nFluke 87V: saved by admin on ")) << p.messages[0].text.toStdString();
    EXPECT_TRUE(p.messages[0].text.contains("Your other changes have been saved."));
    EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 1);
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(w->rows()->pendingRows(), 0);
    EXPECT_EQ(w->rows()->value(rowOf(*w, "Fluke 87V"), ApprovalNotes).toString(), "Wait for the new limits");
    EXPECT_EQ(w->rows()->value(rowOf(*w, "Fluke 87V"), Approved).toInt(), 0);
}

// A designer's save between the list's read and the approval stores a new
// version, not approved: the supervisor's tick was given to the version
// before it and approves nothing. Ticked again over the version now shown,
// it is approved.
TEST_P(ApprovalTest, AVersionSavedByADesignerMeanwhileIsNotApprovedUnseen) {
    ScriptedPrompter p;
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));
    toggleApproved(*w, rowOf(*w, "Acme supply"));
    {
        auto other = connectAs("admin", "admin");
        ds::DatasheetStore store(*other);
        ds::LoadResult loaded = store.loadByName("Fluke 87V");
        ASSERT_TRUE(loaded.datasheet);
        ds::Datasheet d = *loaded.datasheet;
        d.header.Description = "Changed elsewhere";
        ds::SaveOptions o;
        o.approvalRequired = true;
        o.replacesSaveCount = d.header.SaveCount;
        ASSERT_TRUE(store.save(d, o).ok());
    }
    ASSERT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);
    w->cmd_Save->click();
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);
    EXPECT_TRUE(stored("Fluke 87V", "Approver").isNull());
    EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 1);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.contains("\r\nFluke 87V: saved by admin on ")) << p.messages[0].text.toStdString();
    const int fluke = rowOf(*w, "Fluke 87V");
    EXPECT_EQ(w->rows()->value(fluke, w->rows()->columnOf("Description")).toString(), "Changed elsewhere");
    EXPECT_EQ(w->rows()->value(fluke, Approved).toInt(), 0);
    EXPECT_TRUE(w->isVisible());

    p.messages.clear();
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));
    w->cmd_Save->click();
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 1);
    EXPECT_EQ(stored("Fluke 87V", "Description").toString(), "Changed elsewhere");
    QTRY_VERIFY(!w->isVisible());
}

// An approval stores the day it was given and who gave it: a datasheet that
// a save left unapproved keeps its first approval's date and approver
// beside the cleared flag, and approving it again replaces them. Rows not
// approved by this save keep theirs, also one the filter hides.
TEST_P(ApprovalTest, AnApprovalStoresTheDayItWasGivenAndItsApprover) {
    const auto& q = owner->dialect();
    const QString setOld = QString("UPDATE zv.tsl_DatasheetMgr SET %1 = ?, Approver = ? WHERE DatasheetName = ?")
                               .arg(q.quoteIdent("Approved Date"));
    for (const char* name : {"Fluke 87V", "Agilent 34401A", "Acme supply", "Aeroflex scope"})
        owner->exec(setOld, {QDateTime(QDate(2023, 12, 17), QTime(0, 0)), "ann", QString(name)});
    auto day = [&](const char* name) {
        return QDate::fromString(stored(name, "Approved Date").toString().left(10), Qt::ISODate);
    };

    ScriptedPrompter p;
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));        // approved now
    toggleApproved(*w, rowOf(*w, "Agilent 34401A"));   // approval withdrawn
    toggleApproved(*w, rowOf(*w, "Aeroflex scope"));   // approved now, then hidden by the filter
    w->chk_EnableFilter->click();
    QTest::keyClicks(w->Grid->filterCell(3), "Fl");
    ASSERT_EQ(w->rows()->rowCount(), 1);
    w->cmd_Save->click();
    EXPECT_TRUE(p.messages.empty());

    for (const char* name : {"Fluke 87V", "Aeroflex scope"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored(name, "Approved").toInt(), 1);
        EXPECT_EQ(day(name), QDate::currentDate());
        EXPECT_EQ(stored(name, "Approver").toString().trimmed(), "super");
    }
    EXPECT_EQ(stored("Agilent 34401A", "Approved").toInt(), 0);
    EXPECT_EQ(day("Agilent 34401A"), QDate(2023, 12, 17));
    EXPECT_EQ(day("Acme supply"), QDate(2023, 12, 17));   // untouched
    EXPECT_EQ(stored("Acme supply", "Approver").toString().trimmed(), "ann");
}

TEST_P(ApprovalTest, TheRightIsCheckedWhenTheWindowOpensAndAgainAtSave) {
    {
        ScriptedPrompter p;
        core::session().UserLevel = "3";
        frm_ApproveDS::Show(nullptr);
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, "You are not allowed to approve datasheets.");
    }
    {
        ScriptedPrompter p;
        core::session().UserLevel = "4";
        core::appOptions().EnableApproval = false;
        frm_ApproveDS w;
        EXPECT_FALSE(w.loaded());
    }
    ScriptedPrompter p;
    core::appOptions().EnableApproval = true;
    auto w = open();
    toggleApproved(*w, rowOf(*w, "Fluke 87V"));
    core::session().UserLevel = "2";
    w->cmd_Save->click();
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "You are not allowed to approve datasheets.");
}

// The window opens with the keys in the list: Down and the space bar tick
// the next datasheet instead of walking on to Cancel and closing the window,
// and no key pressed in the list takes the focus out of it to a button.
TEST_P(ApprovalTest, TheFirstKeysGoToTheListAndNeverReachCancel) {
    ScriptedPrompter p;
    auto w = open();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableView* t = w->Grid->table();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), t);
    ASSERT_EQ(t->currentIndex().row(), 0);
    t->setCurrentIndex(w->rows()->index(0, Approved));
    const bool before = w->rows()->data(w->rows()->index(1, Approved), Qt::CheckStateRole).toInt() == Qt::Checked;

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->rows()->data(w->rows()->index(1, Approved), Qt::CheckStateRole).toInt() == Qt::Checked, !before);
    EXPECT_TRUE(w->changed());

    const Qt::Key keys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_Right,    Qt::Key_Left,  Qt::Key_Home,
                            Qt::Key_End,  Qt::Key_Tab,  Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter,
                            Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Space};
    for (const Qt::Key key : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        QTest::keyClick(f, key);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        f = QApplication::focusWidget();
        EXPECT_TRUE(f == t || t->isAncestorOf(f)) << (f ? f->objectName().toStdString() : "none");
        // A cell editor that a key opened is closed again.
        if (f != t) QTest::keyClick(f, Qt::Key_Escape);
    }
    EXPECT_TRUE(p.messages.empty());
    EXPECT_TRUE(w->isVisible());
    w->rows()->cancelPending();
}

// The notes of a row are reached by the keys alone: the arrow to the notes
// cell, then F2, the space bar, Return or Enter opens the notes editor on
// that row's notes. In the editor Tab moves on to the buttons (typing no tab
// into the note) and Shift+Tab comes back to the text; what is typed then
// and saved is the row's note.
TEST_P(ApprovalTest, TheNotesOpenByAKeyAndTabLeavesTheirText) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_F2, {}}, {Qt::Key_Space, {}}, {Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        ScriptedPrompter p;
        auto w = open();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTableView* t = w->Grid->table();
        const int agilent = rowOf(*w, "Agilent 34401A");
        t->setCurrentIndex(w->rows()->index(agilent, Approved));
        QTest::keyClick(t, Qt::Key_Right);
        ASSERT_EQ(t->currentIndex().column(), int(ApprovalNotes));
        bool opened = false;
        p.onDialog([&](QDialog& d) {
            opened = true;
            auto& box = dynamic_cast<frm_BigTextBox&>(d);
            QApplication::setActiveWindow(&box);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            EXPECT_EQ(box.textBox->toPlainText(), "Checked by Sam");
            EXPECT_EQ(QApplication::focusWidget(), box.textBox);
            QTest::keyClick(box.textBox, Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            EXPECT_NE(f, box.textBox);
            EXPECT_TRUE(f && box.isAncestorOf(f));
            EXPECT_EQ(box.textBox->toPlainText(), "Checked by Sam");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), box.textBox);
            box.textBox->moveCursor(QTextCursor::End);
            QTest::keyClicks(box.textBox, " and Ann");
            box.cmd_Save->click();
            return int(box.result());
        });
        QTest::keyClick(t, k.key, k.modifiers);
        EXPECT_TRUE(opened);
        EXPECT_EQ(w->rows()->value(agilent, ApprovalNotes).toString(), "Checked by Sam and Ann");
        EXPECT_TRUE(w->changed());
        w->rows()->cancelPending();
    }
}

// The notes cell follows the cells' rule: a character typed on it types the
// notes over, in the notes editor, the caret after it; Cancel there keeps
// the notes (No to its question), Save takes what was typed.
TEST_P(ApprovalTest, ACharacterTypedOnTheNotesTypesThemOver) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        ScriptedPrompter p;
        if (!save) p.answer(MsgAnswer::No);
        auto w = open();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTableView* t = w->Grid->table();
        const int agilent = rowOf(*w, "Agilent 34401A");
        t->setCurrentIndex(w->rows()->index(agilent, ApprovalNotes));
        bool opened = false;
        p.onDialog([&](QDialog& d) {
            opened = true;
            auto& box = dynamic_cast<frm_BigTextBox&>(d);
            EXPECT_EQ(box.textBox->toPlainText(), "R");
            EXPECT_EQ(box.textBox->textCursor().position(), 1);
            QTest::keyClicks(box.textBox, "echecked");
            (save ? box.cmd_Save : box.cmd_Cancel)->click();
            return int(box.result());
        });
        QTest::keyClick(t, 'R');
        EXPECT_TRUE(opened);
        EXPECT_EQ(w->rows()->value(agilent, ApprovalNotes).toString(), save ? "Rechecked" : "Checked by Sam");
        EXPECT_EQ(w->changed(), save);
        w->rows()->cancelPending();
    }
}

// A key that opens the notes on their cell keeps its own work on the other
// cells: the space bar on the approved box ticks it and opens nothing.
TEST_P(ApprovalTest, TheSpaceBarOnTheApprovedBoxStillTicksIt) {
    ScriptedPrompter p;
    auto w = open();
    const int fluke = rowOf(*w, "Fluke 87V");
    toggleApproved(*w, fluke);
    EXPECT_TRUE(p.dialogTitles.isEmpty());
    EXPECT_EQ(w->rows()->data(w->rows()->index(fluke, Approved), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    w->rows()->cancelPending();
}

// A cell's commit whose handler raises an error: the real error window
// comes once the cell is written and its editor gone, whichever way it is
// left; the window stays with what was typed, and Save stores it.
TEST_P(ApprovalTest, AnErrorRaisedAsACellIsWrittenShowsAfterTheCommit) {
    constexpr int comments = 8;
    enum class EndBy { Return, Tab, ClickElsewhere };
    int n = 0;
    for (const EndBy end : {EndBy::Return, EndBy::Tab, EndBy::ClickElsewhere}) {
        for (const test::CloseBy how : test::kEveryWayOut) {
            SCOPED_TRACE(test::closeByName(how));
            SCOPED_TRACE(int(end));
            auto w = open();
            QApplication::setActiveWindow(w.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
            QTableView* t = w->Grid->table();
            ASSERT_EQ(w->rows()->caption(comments), "Comments");
            const int fluke = rowOf(*w, "Fluke 87V");
            QObject::connect(w->rows(), &library::BatchRows::edited, w.get(), [] {
                core::ReportError(QStringLiteral("Test.AfterTheEdit"), 5, QStringLiteral("raised as the cell is written"),
                                 core::kOperationalError);
            });
            test::ModalCloser boxes(how);
            bool editorOpenWhenShown = true;
            QString cellWhenShown;
            boxes.shown = [&](QDialog&) {
                editorOpenWhenShown = t->indexWidget(w->rows()->index(fluke, comments)) != nullptr;
                cellWhenShown = w->rows()->value(fluke, comments).toString();
            };
            const QString typed = QStringLiteral("Seen %1").arg(++n);
            t->setCurrentIndex(w->rows()->index(fluke, comments));
            // The first key opens the cell's editor, which takes the others.
            for (const QChar ch : typed) {
                QWidget* to = t->indexWidget(w->rows()->index(fluke, comments));
                QTest::keyClick(to ? to : t, ch.toLatin1());
            }
            QWidget* e = t->indexWidget(w->rows()->index(fluke, comments));
            ASSERT_TRUE(e);
            switch (end) {
            case EndBy::Return: QTest::keyClick(e, Qt::Key_Return); break;
            case EndBy::Tab: QTest::keyClick(e, Qt::Key_Tab); break;
            case EndBy::ClickElsewhere:
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                                  t->visualRect(w->rows()->index(rowOf(*w, "Acme supply"), 2)).center());
                break;
            }
            EXPECT_TRUE(boxes.texts.isEmpty());
            ASSERT_TRUE(test::ModalCloser::waitFor([&] { return !boxes.texts.isEmpty() && !test::ModalCloser::boxUp(); }));
            EXPECT_FALSE(boxes.stuck());
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_TRUE(boxes.texts[0].contains("Test.AfterTheEdit"));
            EXPECT_FALSE(editorOpenWhenShown);
            EXPECT_EQ(cellWhenShown, typed);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->rows()->value(fluke, comments).toString(), typed);
            QObject::disconnect(w->rows(), &library::BatchRows::edited, w.get(), nullptr);
            w->cmd_Save->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(stored("Fluke 87V", "Comments").toString(), typed);
        }
    }
}

// A cell reached by a click, Tab or an arrow is typed over; F2 and a
// double-click edit its text, the caret after it. Save stores what the
// cell showed. Tab past the list's last cell goes on to the window's next
// control.
TEST_P(ApprovalTest, KeysReplaceACellReachedAndAddToOneOpenedToEdit) {
    constexpr int model = 4;
    enum class Enter { Click, Tab, Arrow, F2, DoubleClick };
    const struct {
        Enter enter;
        const char* shown;
    } cases[] = {{Enter::Click, "X"}, {Enter::Tab, "X"}, {Enter::Arrow, "X"}, {Enter::F2, "87VX"}, {Enter::DoubleClick, "87VX"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.enter));
        ScriptedPrompter p;
        auto w = open();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTableView* t = w->Grid->table();
        const int fluke = rowOf(*w, "Fluke 87V");
        const QModelIndex cell = w->rows()->index(fluke, model);
        ASSERT_EQ(cell.data().toString(), "87V");
        switch (c.enter) {
        case Enter::Click:
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(cell).center());
            break;
        case Enter::Tab:
            t->setCurrentIndex(w->rows()->index(fluke, model - 1));
            QTest::keyClick(t, Qt::Key_Tab);
            break;
        case Enter::Arrow:
            t->setCurrentIndex(w->rows()->index(fluke, model + 1));
            QTest::keyClick(t, Qt::Key_Left);
            break;
        case Enter::F2:
            t->setCurrentIndex(cell);
            QTest::keyClick(t, Qt::Key_F2);
            break;
        case Enter::DoubleClick:
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(cell).center());
            QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(cell).center());
            break;
        }
        ASSERT_EQ(t->currentIndex(), cell);
        QWidget* e = t->indexWidget(cell);
        QTest::keyClick(e ? e : t, 'X');
        e = t->indexWidget(cell);
        ASSERT_TRUE(e);
        ASSERT_TRUE(qobject_cast<QLineEdit*>(e));
        EXPECT_EQ(qobject_cast<QLineEdit*>(e)->text(), c.shown);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->rows()->index(fluke, model).data().toString(), c.shown);
        w->cmd_Save->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(stored("Fluke 87V", "Model").toString(), c.shown);
        EXPECT_TRUE(p.messages.empty());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Model = '87V' WHERE DatasheetName = 'Fluke 87V'"));
    }
    // Tab from the last cell leaves the list; Shift+Tab from the first.
    ScriptedPrompter p;
    auto w = open();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTableView* t = w->Grid->table();
    const int last = w->rows()->columnCount() - 1;
    t->setCurrentIndex(w->rows()->index(w->rows()->rowCount() - 1, last));
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), t);
    EXPECT_TRUE(QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(t->currentIndex(), w->rows()->index(w->rows()->rowCount() - 1, last));
    t->setCurrentIndex(w->rows()->index(0, 0));
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), t);
    EXPECT_EQ(t->currentIndex(), w->rows()->index(0, 0));
}

TSL_DB_TEST_SUITE(ApprovalTest);

} // namespace
