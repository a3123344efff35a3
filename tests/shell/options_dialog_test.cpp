/*
 * Exercises the options dialog against a demo database, and the post-calibration field lists
 * against field definitions held in memory. Each database test logs on as a super user at level 4
 * and loads customisation, form fields and options. It then opens frm_Options, sets its combo
 * boxes, check boxes and field lists, and presses OK or Cancel. Finally it compares the single
 * stored options row and appOptions with what was chosen. Messages and log-on dialogs go through a
 * ScriptedPrompter, which records them and gives scripted answers; the field-list tests check
 * ordering, moving, dragging and translated column text.
 */
#include "shell/ui/options_dialog.h"

#include "core/lookups.h"
#include "core/settings.h"
#include "core/state.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "qt_print.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "shell/ui/post_cal_fields.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/sysmgr_logon.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tsl;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
using shell::frm_Options;

namespace {

class OptionsDialogTest : public test::DbTest {
protected:
    void SetUp() override {
        // A skipped backend returns before any database is built. The session must hold the
        // super-user connection, the DSN and user level 4 before customisation, form fields and
        // options are read, so every test starts from the stored row.
        DbTest::SetUp();
        if (IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
        core::session().MainConnection = connectAs("super", "super");
        core::session().LoginDSN = dsn();
        core::session().UserLevel = "4";
        core::Open_Qx7Customiz_And_DbConfig();
        core::LoadCalFormFields();
        core::Get_Options();
    }
    void TearDown() override {
        // Clears any main-window hooks a test installed, such as the approval-menu callback, and
        // drops the owner connection before the base teardown.
        shell::mainWindowActions() = {};
        owner.reset();
        DbTest::TearDown();
    }

    // Index of the status entry of a field number.
    static int entryOf(QComboBox* c, const QString& number) {
        // Matches the "(C" prefix plus the number, so "2330" finds "(C2330)   As Found Status".
        // Returns -1 when nothing matches, and setCurrentIndex(-1) clears the selection.
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).startsWith("(C" + number)) return i;
        return -1;
    }
    QVariantList storedRow() {
        // Reads ten columns in a fixed order that tests index by: 0 as_found, 1 as_left, 2
        // cert_method, 3 enableapproval, 4 beep, 5 disableasleft, 6 forcemfgmodel, 7
        // saveform_fields, 8 cert_num, 9 autorenumber. Any count other than one row yields an
        // empty list, which the size checks catch.
        const auto rows = owner->select("SELECT as_found, as_left, cert_method, enableapproval, beep, disableasleft, "
                                        "forcemfgmodel, saveform_fields, cert_num, autorenumber FROM zv.tsl_options");
        return rows.rowCount() == 1 ? rows.row(0) : QVariantList();
    }

    // Connection that built the demo database. Tests use it to change the options row behind the
    // dialog and to read what OK stored.
    std::shared_ptr<platform::Database> owner;
};

TEST_P(OptionsDialogTest, SavesTheRowKeepingCertificateCounterAndUpdatesOptionsAtOnce) {
    // The counter is set to 1234 and autorenumber is read beforehand, so the test can show that OK
    // leaves both as they were. It also shows that appOptions reflects the save without a reload.
    owner->exec("UPDATE zv.tsl_options SET cert_num = ?", {1234});
    const QVariant renumberBefore = storedRow().value(9);
    // The password Form_Load checks. The wrong-password test shows that another value leads to a
    // prompt.
    core::session().SysMgrPassword = "zv";
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    // The demo's qualifying status fields: 2330, 2355 to 2358, after the empty entry.
    EXPECT_EQ(dlg.Combo[0]->count(), 6);
    EXPECT_EQ(dlg.Combo[0]->itemText(1), "(C2330)   As Found Status");
    dlg.Combo[0]->setCurrentIndex(entryOf(dlg.Combo[0], "2330"));
    dlg.Combo[1]->setCurrentIndex(entryOf(dlg.Combo[1], "2355"));
    // The method list's index is what is stored: index 2 here is read back as cert_method 2.
    dlg.Combo[2]->setCurrentIndex(2);
    dlg.cb_ApproveDS->setChecked(true);
    dlg.chk_Beep->setChecked(false);
    // Select 2395 then 2304 (in that order).
    auto* avail = dlg.fields->lv_AvailableFields;
    // Each pass makes current the item whose column 1 holds the number, then presses Add. The
    // stored list is therefore "2395,2304", in click order rather than number order.
    for (const QString n : {"2395", "2304"}) {
        for (int r = 0; r < avail->topLevelItemCount(); ++r)
            if (avail->topLevelItem(r)->text(1) == n) avail->setCurrentItem(avail->topLevelItem(r));
        dlg.fields->cmd_AddField->click();
    }
    dlg.cmdApply->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const QVariantList row = storedRow();
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[0].toString(), "2330");
    EXPECT_EQ(row[1].toString(), "2355");
    EXPECT_EQ(row[2].toInt(), 2);
    EXPECT_EQ(row[3].toInt(), 1);
    EXPECT_EQ(row[4].toInt(), 0);
    EXPECT_EQ(row[7].toString(), "2395,2304");
    EXPECT_EQ(row[8].toInt(), 1234);
    // Compared as QVariant, so a null autorenumber must stay null rather than merely compare equal
    // as an int.
    EXPECT_EQ(row[9], renumberBefore);
    EXPECT_EQ(core::appOptions().SaveFormFields, "2395,2304");
    EXPECT_TRUE(core::appOptions().EnableApproval);
    EXPECT_FALSE(core::appOptions().Cancelled);
}

// Another System Manager changed options after this program started and
// after this dialog opened: the dialog shows what is stored when it opens,
// OK writes only what this user changed, and an option both changed is
// left as the other stored it, named, the dialog then showing what is
// stored.
TEST_P(OptionsDialogTest, OptionsChangedByAnotherSystemManagerAreNotUndone) {
    // Known starting values, reloaded into appOptions so they match what the program read at
    // start-up.
    owner->exec("UPDATE zv.tsl_options SET cert_method = 0, enableapproval = 1, forcemfgmodel = 0, beep = 0, "
                "saveform_fields = ''");
    core::Get_Options();
    // Changed after the start-up read: the dialog shows it.
    owner->exec("UPDATE zv.tsl_options SET as_found = '2330'");
    core::session().SysMgrPassword = "zv";
    ScriptedPrompter p;
    {
        frm_Options dlg;
        ASSERT_TRUE(dlg.Form_Load());
        EXPECT_EQ(dlg.Combo[0]->currentIndex(), entryOf(dlg.Combo[0], "2330"));
        // Opening the dialog refreshes appOptions from the row as well as the controls.
        EXPECT_EQ(core::appOptions().AsFoundField, "2330");
        // Meanwhile: method 2, approval off, Mfg + Model unique, a post-calibration field.
        owner->exec("UPDATE zv.tsl_options SET cert_method = 2, enableapproval = 0, forcemfgmodel = 1, "
                    "saveform_fields = '2395'");
        // The only change this user makes. OK writes Beep alone, so the other writer's method 2,
        // approval 0, Mfg + Model 1 and field list 2395 survive. No warning appears because no
        // option was changed by both.
        dlg.chk_Beep->setChecked(true);
        dlg.cmdApply->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(p.messages.empty());
    }
    QVariantList row = storedRow();
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[0].toString(), "2330");
    EXPECT_EQ(row[2].toInt(), 2);
    EXPECT_EQ(row[3].toInt(), 0);
    EXPECT_EQ(row[4].toInt(), 1);
    EXPECT_EQ(row[6].toInt(), 1);
    EXPECT_EQ(row[7].toString(), "2395");
    // The program goes on with what is stored.
    EXPECT_EQ(core::appOptions().CertMethod, 2);
    EXPECT_FALSE(core::appOptions().EnableApproval);
    EXPECT_TRUE(core::appOptions().Beep);
    EXPECT_EQ(core::appOptions().SaveFormFields, "2395");

    // Both changed the method; this user also switched Beep off.
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    // The stored 2395 shows once. The later check shows that reloading after a conflict does not
    // add it again.
    EXPECT_EQ(dlg.fields->lv_SelectedFields->topLevelItemCount(), 1);
    // Written after Form_Load, so the dialog opened with method 2 while the row now holds 1.
    // Choosing index 0 therefore changes an option both users changed, while clearing Beep changes
    // one only this user touched.
    owner->exec("UPDATE zv.tsl_options SET cert_method = 1");
    dlg.Combo[2]->setCurrentIndex(0);
    dlg.chk_Beep->setChecked(false);
    dlg.cmdApply->click();
    // The conflict keeps the dialog open with one warning naming the option by caption and field
    // number. Beep 0 is still saved, and the method keeps the other user's 1.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text,
              "These options were changed by another user since this dialog was opened and have not been saved:\r\n"
              "\r\nAuto cert number method (C2395)\r\n\r\nYour other changes have been saved. The options named now "
              "show what is stored.");
    EXPECT_EQ(p.messages[0].title, "Warning");
    row = storedRow();
    EXPECT_EQ(row[2].toInt(), 1);
    EXPECT_EQ(row[4].toInt(), 0);
    // The dialog shows what is stored, its field list once.
    EXPECT_EQ(dlg.Combo[2]->currentIndex(), 1);
    EXPECT_FALSE(dlg.chk_Beep->isChecked());
    EXPECT_EQ(dlg.fields->lv_SelectedFields->topLevelItemCount(), 1);
    EXPECT_EQ(core::appOptions().CertMethod, 1);
    // OK now stores nothing more and closes.
    dlg.cmdApply->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(storedRow().value(2).toInt(), 1);
    EXPECT_EQ(storedRow().value(7).toString(), "2395");
}

TEST_P(OptionsDialogTest, EmptyTableGetsARowWithBlanksAndZeros) {
    // With the table empty, OK inserts a row. Status fields are stored as empty text, not NULL,
    // and flags and the field list as 0 and empty.
    owner->exec("DELETE FROM zv.tsl_options");
    // A default Options with Beep off, so nothing from the demo's stored options reaches the
    // inserted row.
    core::appOptions() = core::Options{};
    core::appOptions().Beep = false;
    core::session().SysMgrPassword = "zv";
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    dlg.cmdApply->click();
    const QVariantList row = storedRow();
    ASSERT_EQ(row.size(), 10);
    EXPECT_EQ(row[0].toString(), "");
    EXPECT_FALSE(row[0].isNull());
    EXPECT_EQ(row[2].toInt(), 0);
    EXPECT_EQ(row[3].toInt(), 0);
    EXPECT_EQ(row[7].toString(), "");
}

TEST_P(OptionsDialogTest, SameStatusFieldAndStatusFieldAmongPostCalFieldsAreRefused) {
    // Two refusals in turn: the same field chosen for As-Found and As-Left, then a status field
    // among the post-cal fields. Each raises one message and keeps the dialog open.
    core::session().SysMgrPassword = "zv";
    owner->exec("UPDATE zv.tsl_options SET as_found = ?", {"2357"});
    core::Get_Options();
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    // Created after Form_Load, so it records only the messages the OK presses raise.
    ScriptedPrompter p;
    dlg.Combo[0]->setCurrentIndex(entryOf(dlg.Combo[0], "2330"));
    dlg.Combo[1]->setCurrentIndex(entryOf(dlg.Combo[1], "2330"));
    dlg.cmdApply->click();
    ASSERT_EQ(p.messages.size(), 1u);
    // The fields by the captions the dialog shows them under.
    EXPECT_EQ(p.messages[0].text, "\"As-Found status field\" cannot be set the the same as \"As-Left status field\"");
    EXPECT_EQ(p.messages[0].buttons, platform::MsgButtons::OK);
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // Clearing As-Left removes the first conflict. The second check is then reached: 2330 is the
    // As-Found field and is also added to the post-cal list.
    dlg.Combo[1]->setCurrentIndex(0);
    auto* avail = dlg.fields->lv_AvailableFields;
    for (int r = 0; r < avail->topLevelItemCount(); ++r)
        if (avail->topLevelItem(r)->text(1) == "2330") avail->setCurrentItem(avail->topLevelItem(r));
    dlg.fields->cmd_AddField->click();
    dlg.cmdApply->click();
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[1].text, "Field \"(C2330)   As Found Status\" cannot be included in the Post Cal Save form");
    EXPECT_EQ(p.messages[1].title, "Notice");
    // Nothing was stored.
    EXPECT_EQ(storedRow().value(0).toString(), "2357");
    EXPECT_EQ(core::appOptions().AsFoundField, "2357");
}

TEST_P(OptionsDialogTest, LeavingAStatusListChecksButCancelClosesWithoutChecking) {
    // Leaving the As-Left list runs the same-field check at once, with its own wording, and focus
    // returns to the list. Cancel skips that check, hides the dialog as Rejected and sets
    // appOptions().Cancelled.
    core::session().SysMgrPassword = "zv";
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    // Focus and key events reach the dialog only once it is shown and active.
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.Combo[1]->setFocus(Qt::OtherFocusReason);
    dlg.Combo[0]->setCurrentIndex(entryOf(dlg.Combo[0], "2330"));
    dlg.Combo[1]->setCurrentIndex(entryOf(dlg.Combo[1], "2330"));
    {
        // Tab out of the As-Left list: the check, and the focus stays.
        ScriptedPrompter p;
        QTest::keyClick(dlg.Combo[1], Qt::Key_Tab);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, "The field for As-found field and the field for As-Left cannot be the same.");
        // Lets queued events run before the focus is compared.
        QTest::qWait(20);
        EXPECT_EQ(QApplication::focusWidget(), dlg.Combo[1]);
    }
    ScriptedPrompter p;
    // Cleared first, so the later check proves that Cancel set it.
    core::appOptions().Cancelled = false;
    QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(p.messages.empty()) << p.messages[0].text.toStdString();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(core::appOptions().Cancelled);

    // Esc presses Cancel.
    frm_Options again;
    ASSERT_TRUE(again.Form_Load());
    again.show();
    QApplication::setActiveWindow(&again);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    core::appOptions().Cancelled = false;
    QTest::keyClick(again.Combo[2], Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(core::appOptions().Cancelled);
}

TEST_P(OptionsDialogTest, StoredStatusFieldThatNoLongerQualifiesShowsAsNone) {
    // 2301 is not among the five qualifying status fields (2330 and 2355 to 2358), so the combo
    // shows the empty entry and OK stores empty text over it.
    owner->exec("UPDATE zv.tsl_options SET as_found = ?", {"2301"});
    core::Get_Options();
    core::session().SysMgrPassword = "zv";
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    EXPECT_EQ(dlg.Combo[0]->currentText(), "");
    dlg.cmdApply->click();
    EXPECT_EQ(storedRow().value(0).toString(), "");
}

TEST_P(OptionsDialogTest, ADatabaseHeldByAnotherProgramIsSaidPlainlyAndTheDialogKeepsItsChoices) {
    if (isPostgres()) GTEST_SKIP() << "the server queues writers without a time limit";
    // The timeout applies while loading and is lowered to 0 before the write that meets the other
    // transaction.
    platform::Database::setDefaultBusyTimeout(200);
    core::session().SysMgrPassword = "zv";
    frm_Options dlg;
    ASSERT_TRUE(dlg.Form_Load());
    platform::Database::setDefaultBusyTimeout(0);
    dlg.Combo[0]->setCurrentIndex(entryOf(dlg.Combo[0], "2330"));
    dlg.cb_ApproveDS->setChecked(true);
    ScriptedPrompter p;
    {
        // Another program writes meanwhile.
        auto other = owner->begin();
        owner->exec("UPDATE zv.tsl_options SET cert_num = cert_num");
        dlg.cmdApply->click();
        other.commit();
    }
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.dialogTitles.isEmpty());   // no error window
    EXPECT_EQ(p.messages[0].text, platform::databaseBusyMessage());
    EXPECT_EQ(p.messages[0].title, "Notice");
    // The dialog stays open with the user's choices; OK then stores them.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Combo[0]->currentIndex(), entryOf(dlg.Combo[0], "2330"));
    EXPECT_TRUE(dlg.cb_ApproveDS->isChecked());
    // After the commit, a second OK stores the kept choices without adding any message.
    dlg.cmdApply->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(storedRow().value(0).toString(), "2330");
    EXPECT_EQ(p.messages.size(), 1u);
}

TEST_P(OptionsDialogTest, WrongSystemManagerPasswordAsksAgainThenCancelCloses) {
    core::session().SysMgrPassword = "wrong";
    ScriptedPrompter p;
    // OK on the "Try again?" question opens the log-on dialog. The callback fills it in with the
    // user and password and confirms it, returning its result, so Form_Load succeeds.
    p.answer(MsgAnswer::OK);   // try again
    p.onDialog([](QDialog& d) {
        auto& logon = static_cast<shell::frm_SysMgrLogOn&>(d);
        QTest::keyClicks(logon.txtUID, "ZV");
        QTest::keyClicks(logon.txtPWD, "zv");
        logon.cmdOK->click();
        return d.result();
    });
    frm_Options dlg;
    EXPECT_TRUE(dlg.Form_Load());
    ASSERT_GE(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Incorrect System Manager password. Try again?");

    ScriptedPrompter p2;
    core::session().SysMgrPassword = "wrong";
    // Answering Cancel to the question makes Form_Load return false.
    p2.answer(MsgAnswer::Cancel);
    frm_Options dlg2;
    EXPECT_FALSE(dlg2.Form_Load());
}

TEST_P(OptionsDialogTest, CommandAppliesApprovalMenuByOptionAndLevelEvenWhenLogOnCancelled) {
    // mnuOptions_Click calls the approval-menu hook and the task refresh once each, even when the
    // log-on is cancelled. In these three cases the menu is shown for approval on at level 4, and
    // hidden for level 3 with approval or level 5 without.
    struct Case {
        bool approval;
        QString level;
        bool shown;
    };
    const Case cases[] = {{true, "4", true}, {true, "3", false}, {false, "5", false}};
    for (const Case& c : cases) {
        core::appOptions().EnableApproval = c.approval;
        core::session().UserLevel = c.level;
        int approvalCalls = 0, tasks = 0;
        // Starts opposite to the expected value, so the test fails if the hook never sets it.
        bool shown = !c.shown;
        shell::mainWindowActions().approvalMenu = [&](bool on) { ++approvalCalls; shown = on; };
        shell::mainWindowActions().getTasks = [&] { ++tasks; };
        ScriptedPrompter p;   // the System Manager log-on is cancelled
        shell::mnuOptions_Click();
        EXPECT_EQ(approvalCalls, 1);
        EXPECT_EQ(tasks, 1);
        EXPECT_EQ(shown, c.shown) << c.level.toStdString();
        EXPECT_EQ(p.dialogTitles.size(), 1);   // only the log-on
    }
}

// Instantiates the value-parameterised suite; a test can ask for its backend through isPostgres().
TSL_DB_TEST_SUITE(OptionsDialogTest);

// The field lists need only the field definitions in memory.
class PostCalFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets shared state and installs six form-8 definitions without a database. They vary
        // the required flag's case, the validation's case, padded copy marks and default tokens.
        core::resetState();
        platform::RowSet rows({"fform", "fldnum", "datacol", "title", "ireq", "validation", "scopy", "idefault"});
        rows.appendRow({8, "2395", "C2395", "Certificate", "N", "NONE", "OFF", ""});
        // The padded " OFF " still counts as not copied, since 2304 is offered.
        rows.appendRow({8, "2304", "C2304", "Procedure", "Y", "Simple", " OFF ", "U_NAM"});
        rows.appendRow({8, "2306", "C2306", "Next Check", "y", "none", "OFF", "99/99/99"});
        rows.appendRow({8, "2371", "C2371", "Seal Date", "N", "none", "2301", ""});   // copied forward: not offered
        rows.appendRow({8, "2324", "C2324", "Time", "N", "none", "OFF", "0.5"});
        rows.appendRow({8, "2999", "C2999", "Other", "N", "none", "OFF", ""});       // in no group
        core::calFormFields() = core::FieldSet(rows);
    }
};

TEST_F(PostCalFieldsTest, FillsGroupsMovesStoredFieldsAndKeepsColumnsWhenDragged) {
    // The stored "2324,2999,2304" loads as 2324 then 2304, because 2999, in no group, is dropped.
    // The remaining 2306 and 2395 go to Available.
    core::appOptions().SaveFormFields = "2324,2999,2304";
    shell::PostCalFields w;
    w.InitPost();
    EXPECT_EQ(w.selectedNumbers(), (QStringList{"2324", "2304"}));
    EXPECT_EQ(w.availableNumbers(), (QStringList{"2306", "2395"}));
    auto* sel = w.lv_SelectedFields;
    // Column 3 shows the required flag only for an upper-case Y. Column 4 shows the validation in
    // lower case, and column 6 shows a default token as a readable name.
    EXPECT_EQ(sel->topLevelItem(1)->text(3), "Y");
    EXPECT_EQ(sel->topLevelItem(1)->text(4), "simple");
    EXPECT_EQ(sel->topLevelItem(1)->text(6), "< Log-in name >");
    EXPECT_EQ(w.lv_AvailableFields->topLevelItem(0)->text(6), "< Current Date >");
    EXPECT_EQ(w.lv_AvailableFields->topLevelItem(0)->text(3), "");   // "y" is not "Y"

    // Every field selected: 2324, 2304, 2306, 2395; the top dropped on the third leaves it second.
    w.lv_AvailableFields->setCurrentItem(w.lv_AvailableFields->topLevelItem(0));
    w.cmd_AddField->click();
    w.cmd_AddField->click();
    EXPECT_EQ(w.selectedFieldList(), "2324,2304,2306,2395");
    w.resize(600, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Dragging uses real mouse events on the viewport, which is why the widget is shown and
    // exposed first.
    const QRect top = sel->visualItemRect(sel->topLevelItem(0));
    const QRect third = sel->visualItemRect(sel->topLevelItem(2));
    QTest::mousePress(sel->viewport(), Qt::LeftButton, {}, top.center());
    QTest::mouseMove(sel->viewport(), third.center());
    QTest::mouseRelease(sel->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(w.selectedFieldList(), "2304,2324,2306,2395");
    // Row 1 is now 2324, showing Number and 0.5, so a move carries every column with the field.
    EXPECT_EQ(sel->topLevelItem(1)->text(2), "Number");
    EXPECT_EQ(sel->topLevelItem(1)->text(6), "0.5");
    // The last dropped on the first becomes first; on itself, nothing.
    sel->dropOn(3, 0);
    EXPECT_EQ(w.selectedFieldList(), "2395,2304,2324,2306");
    sel->dropOn(2, 2);
    // A target of -1, outside the list, is ignored too.
    sel->dropOn(2, -1);
    EXPECT_EQ(w.selectedFieldList(), "2395,2304,2324,2306");
    // The stored text round-trips.
    core::appOptions().SaveFormFields = w.selectedFieldList();
    shell::PostCalFields again;
    again.InitPost();
    EXPECT_EQ(again.selectedFieldList(), "2395,2304,2324,2306");
    // Unselect all: back in number order.
    again.cmd_DeleteAll->click();
    EXPECT_EQ(again.selectedFieldList(), "");
    EXPECT_EQ(again.availableNumbers(), (QStringList{"2304", "2306", "2324", "2395"}));
}

TEST_F(PostCalFieldsTest, KeysMoveFieldsAndEmptyListsDoNothing) {
    // Return in Available adds the current item (2306 at row 1), and Delete in Selected removes
    // it. Delete All and Delete with nothing selected change nothing, leaving four fields
    // available.
    shell::PostCalFields w;
    w.InitPost();
    w.show();
    w.lv_AvailableFields->setFocus();
    w.lv_AvailableFields->setCurrentItem(w.lv_AvailableFields->topLevelItem(1));
    QTest::keyClick(w.lv_AvailableFields, Qt::Key_Return);
    EXPECT_EQ(w.selectedFieldList(), "2306");
    QTest::keyClick(w.lv_SelectedFields, Qt::Key_Delete);
    EXPECT_EQ(w.selectedFieldList(), "");
    w.cmd_DeleteAll->click();
    w.cmdDeleteField->click();
    EXPECT_EQ(w.availableNumbers().size(), 4);
    // joinFieldList keeps the given order, and a list of blanks splits into nothing.
    EXPECT_EQ(shell::joinFieldList({"2395", "2304", "2306"}), "2395,2304,2306");
    EXPECT_TRUE(shell::splitFieldList("  ").isEmpty());
}

// The lists show the field definitions' kinds, copy marks and default
// tokens in the user's language; the field numbers, which OK stores, stay as
// they are, whatever the language.
TEST_F(PostCalFieldsTest, ValuesShowInTheUsersLanguageAndTheStoredListStaysTheSame) {
    core::appOptions().SaveFormFields = "2324,2304";
    // Collects columns 2 onward of every row, which is the translated text; the field numbers in
    // columns 0 and 1 are left out.
    auto values = [](const QTreeWidget* list) {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            for (int c = 2; c < list->columnCount(); ++c) out << list->topLevelItem(r)->text(c);
        return out;
    };
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        shell::PostCalFields w;
        w.InitPost();
        EXPECT_EQ(w.selectedFieldList(), "2324,2304") << l.name;
        EXPECT_EQ(w.availableNumbers(), (QStringList{"2306", "2395"})) << l.name;
        const QStringList shown = values(w.lv_SelectedFields) + values(w.lv_AvailableFields);
        const QStringList english = test::untranslatedMessages(shown);
        EXPECT_TRUE(english.isEmpty()) << l.name << ":\n  " << english.join("\n  ").toStdString();
        // Only the language in column 4 gets the spot checks below; the others stop after the
        // untranslated-text check.
        if (l.column != 4) continue;
        // In German: 2324 a number, 2304 a required text with a simple
        // entry and the log-on name, 2306 a date of today.
        const QTreeWidget* sel = w.lv_SelectedFields;
        EXPECT_EQ(sel->topLevelItem(0)->text(2), "Zahl");
        EXPECT_EQ(sel->topLevelItem(0)->text(5), "aus");
        EXPECT_EQ(sel->topLevelItem(1)->text(2), "Text");
        EXPECT_EQ(sel->topLevelItem(1)->text(3), "J");
        EXPECT_EQ(sel->topLevelItem(1)->text(4), "einfach");
        EXPECT_EQ(sel->topLevelItem(1)->text(6), "< Anmeldename >");
        EXPECT_EQ(w.lv_AvailableFields->topLevelItem(0)->text(2), "Datum");
        EXPECT_EQ(w.lv_AvailableFields->topLevelItem(0)->text(6), "< Aktuelles Datum >");
    }
    // Restores the first language so later tests run in it.
    test::switchTo(test::kLanguages[0]);
}

} // namespace
