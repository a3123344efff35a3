// The System Manager log-on dialog, driven through the prompter's script.
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "shell/ui/sysmgr_logon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
using shell::frm_SysMgrLogOn;

namespace {

class SysMgrLogOnTest : public ::testing::Test {
protected:
    // Resetting before each test keeps an id, password or cancel mark left by an earlier test from
    // making a check pass by accident.
    void SetUp() override { core::resetState(); }
    // Resetting again afterwards keeps this test's log-on values out of whatever test runs next in
    // the same binary.
    void TearDown() override { core::resetState(); }
};

// Types the id and password and clicks OK; returns the dialog's result.
ScriptedPrompter::DialogDriver typeAndOk(const QString& id, const QString& password) {
    // The lambda captures id and password by value because the driver runs later, when the
    // prompter shows the dialog, after typeAndOk has returned.
    return [=](QDialog& d) {
        // The cast is valid only because showSysMgrLogOn is the one that opens the dialog, and the
        // prompter hands it over as a plain QDialog.
        auto& f = static_cast<frm_SysMgrLogOn&>(d);
        QTest::keyClicks(f.txtUID, id);
        QTest::keyClicks(f.txtPWD, password);
        QTest::mouseClick(f.cmdOK, Qt::LeftButton);
        // The result reads Accepted only when OK took the id; after a refused id the dialog stays
        // open and reports Rejected, as the refusal test checks.
        return d.result();
    };
}

} // namespace

TEST_F(SysMgrLogOnTest, AcceptsTheOwnerIdInAnyCaseAndTrimsThePassword) {
    // Every spelling is stored as upper-case "ZV", while the password "  secret " is stored
    // trimmed as "secret".
    for (const QString id : {"ZV", "Zv", "zv"}) {
        // Each pass resets the state again, because the previous pass left its id and password in
        // the session.
        core::resetState();
        ScriptedPrompter p;
        p.onDialog(typeAndOk(id, "  secret "));
        shell::showSysMgrLogOn("prompt text");
        EXPECT_EQ(core::session().SysMgrID, "ZV") << id.toStdString();
        EXPECT_EQ(core::session().SysMgrPassword, "secret");
        EXPECT_FALSE(core::appOptions().Cancelled);
        // LogonCancelled is a string flag: "False" after OK here, and "True" after Cancel or
        // Escape in a later test.
        EXPECT_EQ(core::session().LogonCancelled, "False");
        EXPECT_TRUE(p.messages.empty());
        EXPECT_EQ(p.dialogTitles, QStringList{"System Manager Log-on"});
    }
}

TEST_F(SysMgrLogOnTest, ShowsThePromptOfTheCaller) {
    ScriptedPrompter p;
    QString shown;
    p.onDialog([&](QDialog& d) {
        shown = static_cast<frm_SysMgrLogOn&>(d).lbl_Message->text();
        // Cancelled is already true while the dialog is open, so any way of leaving it other than
        // an accepted OK leaves the caller seeing a cancel.
        EXPECT_TRUE(core::appOptions().Cancelled);   // until OK
        return typeAndOk("zv", "x")(d);
    });
    shell::showSysMgrLogOn("First line\r\nPlease enter the System Manager ID and Password.");
    EXPECT_EQ(shown, "First line\r\nPlease enter the System Manager ID and Password.");
    // The caller's prompt is also kept in the session, unchanged.
    EXPECT_EQ(core::session().SysMgrPrompt, shown);
}

TEST_F(SysMgrLogOnTest, RefusesAWrongOrBlankIdAndEmptiesBothBoxes) {
    // " zv" is refused because the leading space stays in the id, unlike the password's spaces;
    // the blank and foreign ids are refused as well.
    for (const QString id : {" zv", "", "zvx", "admin"}) {
        core::resetState();
        ScriptedPrompter p;
        // The one queued OK answers the single warning box that the wrong id raises.
        p.answer(MsgAnswer::OK);
        p.onDialog([&](QDialog& d) {
            auto& f = static_cast<frm_SysMgrLogOn&>(d);
            QTest::keyClicks(f.txtUID, id);
            QTest::keyClicks(f.txtPWD, "pw");
            QTest::mouseClick(f.cmdOK, Qt::LeftButton);
            // Still open, both boxes empty, the focus back on the id.
            EXPECT_EQ(d.result(), QDialog::Rejected);
            // The dialog is still shown, so the same driver can make a second try without another
            // showSysMgrLogOn call.
            EXPECT_FALSE(d.isHidden());
            EXPECT_TRUE(f.txtUID->text().isEmpty());
            EXPECT_TRUE(f.txtPWD->text().isEmpty());
            EXPECT_EQ(d.focusWidget(), f.txtUID);
            // A second try with the right id goes through.
            return typeAndOk("zv", "pw2")(d);
        });
        shell::showSysMgrLogOn("p");
        // Exactly one message is expected, because the second, correct try raises none.
        ASSERT_EQ(p.messages.size(), 1u) << id.toStdString();
        EXPECT_EQ(p.messages[0].text, "Incorrect ID or Password.");
        EXPECT_EQ(p.messages[0].title, "Warning");
        EXPECT_EQ(p.messages[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(core::session().SysMgrID, "ZV");
        EXPECT_EQ(core::session().SysMgrPassword, "pw2");
    }
}

TEST_F(SysMgrLogOnTest, AcceptsAnEmptyPassword) {
    ScriptedPrompter p;
    p.onDialog(typeAndOk("zv", ""));
    shell::showSysMgrLogOn("p");
    EXPECT_EQ(core::session().SysMgrID, "ZV");
    EXPECT_TRUE(core::session().SysMgrPassword.isEmpty());
    EXPECT_FALSE(core::appOptions().Cancelled);
}

TEST_F(SysMgrLogOnTest, CancelAndEscapeEmptyTheValuesAndMarkTheLogOnCancelled) {
    for (bool escape : {false, true}) {
        core::resetState();
        // Stored values are set first so the test shows that Cancel and Escape clear them rather
        // than leave them alone.
        core::session().SysMgrID = "ZV";
        core::session().SysMgrPassword = "old";
        ScriptedPrompter p;
        p.onDialog([&](QDialog& d) {
            auto& f = static_cast<frm_SysMgrLogOn&>(d);
            QTest::keyClicks(f.txtUID, "zv");
            // Escape pressed in the password box must act the same as the Cancel button.
            if (escape)
                QTest::keyClick(f.txtPWD, Qt::Key_Escape);
            else
                QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
            return d.result();
        });
        shell::showSysMgrLogOn("p");
        EXPECT_TRUE(core::session().SysMgrID.isEmpty());
        EXPECT_TRUE(core::session().SysMgrPassword.isEmpty());
        EXPECT_EQ(core::session().LogonCancelled, "True");
        EXPECT_TRUE(core::appOptions().Cancelled);
    }
}

// A later accepted OK does not clear the cancel mark: the password is updated, but LogonCancelled
// stays "True".
TEST_F(SysMgrLogOnTest, OkAfterAnEarlierCancelLeavesTheCancelMark) {
    ScriptedPrompter p;
    p.onDialog([](QDialog& d) {
        QTest::mouseClick(static_cast<frm_SysMgrLogOn&>(d).cmdCancel, Qt::LeftButton);
        return d.result();
    });
    // Drivers run in the order they were queued, one for each showSysMgrLogOn call.
    p.onDialog(typeAndOk("zv", "pw"));
    shell::showSysMgrLogOn("p");
    shell::showSysMgrLogOn("p");
    EXPECT_EQ(core::session().SysMgrPassword, "pw");
    EXPECT_EQ(core::session().LogonCancelled, "True");
}

// Closing the window differs from Cancel: the stored id and password stay and LogonCancelled stays
// "False", yet Cancelled is true.
TEST_F(SysMgrLogOnTest, ClosingTheWindowChangesNothing) {
    core::session().SysMgrID = "ZV";
    core::session().SysMgrPassword = "kept";
    ScriptedPrompter p;
    p.onDialog([](QDialog& d) {
        QTest::keyClicks(static_cast<frm_SysMgrLogOn&>(d).txtUID, "zv");
        // close() ends the dialog with neither OK nor the Cancel button, so it reports Rejected.
        d.close();
        return d.result();
    });
    shell::showSysMgrLogOn("p");
    EXPECT_EQ(core::session().SysMgrID, "ZV");
    EXPECT_EQ(core::session().SysMgrPassword, "kept");
    EXPECT_EQ(core::session().LogonCancelled, "False");
    EXPECT_TRUE(core::appOptions().Cancelled);
}

TEST_F(SysMgrLogOnTest, EnterMovesFromTheIdToThePasswordAndThenPressesOk) {
    ScriptedPrompter p;
    p.onDialog([](QDialog& d) {
        auto& f = static_cast<frm_SysMgrLogOn&>(d);
        f.txtUID->setFocus();
        QTest::keyClicks(f.txtUID, "zv");
        // The first Return in the id box only moves the focus; the second Return, in the password
        // box, presses OK.
        QTest::keyClick(f.txtUID, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Rejected);   // not closed by the first Enter
        EXPECT_EQ(d.focusWidget(), f.txtPWD);
        QTest::keyClicks(f.txtPWD, "pw");
        QTest::keyClick(f.txtPWD, Qt::Key_Return);
        return d.result();
    });
    shell::showSysMgrLogOn("p");
    EXPECT_EQ(core::session().SysMgrPassword, "pw");
    EXPECT_EQ(core::session().SysMgrID, "ZV");
}

TEST_F(SysMgrLogOnTest, PasswordIsMaskedAndForgottenAtLogOut) {
    // A bare dialog, built without the prompter, is enough to check the password box's echo mode.
    frm_SysMgrLogOn f;
    EXPECT_EQ(f.txtPWD->echoMode(), QLineEdit::Password);
    core::session().SysMgrID = "ZV";
    core::session().SysMgrPassword = "pw";
    // Logging out clears both the id and the password from the session.
    shell::forgetSysMgrLogOn();
    EXPECT_TRUE(core::session().SysMgrID.isEmpty());
    EXPECT_TRUE(core::session().SysMgrPassword.isEmpty());
}

TEST_F(SysMgrLogOnTest, ShowsItsTextsAndThePromptInTheUsersLanguage) {
    // The real language file, in German.
    core::setProgramFolder(TESSALY_SOURCE_DIR "/data");
    core::globals().CurrentLanguage = "German";
    core::globals().LanguageColumn = 4;
    core::LoadTranslatedNames();
    ScriptedPrompter p;
    QString caption, prompt;
    p.onDialog([&](QDialog& d) {
        caption = d.windowTitle();
        prompt = static_cast<frm_SysMgrLogOn&>(d).lbl_Message->text();
        return typeAndOk("zv", "pw")(d);
    });
    shell::showSysMgrLogOn("Tessaly needs to update the Database.\r\nPlease enter the System Manager ID and Password.");
    // The translation table and program folder are set back right after the dialog, before the
    // checks, so the German texts do not reach later tests.
    core::setTranslationTable(nullptr);
    core::setProgramFolder(QString());
    EXPECT_EQ(caption, QString("Anmeldung des Systemverwalters"));
    // The two lines of the caller's prompt are each translated, and the \r\n between them is kept.
    EXPECT_EQ(prompt, QString("Tessaly muss die Datenbank aktualisieren.\r\n"
                              "Bitte Kennung und Kennwort des Systemverwalters eingeben."));
}
