// Every dialog and the splash panel show their texts in full in each of the
// six languages of the language file, and a dialog without a parent opens
// centred on the window that owns it.
//
// With TESSALY_GRAB_DIR set, the windows are also saved there as pictures
// (dialog-language.png) to be looked at.
#include "dialog_check.h"
#include "core/ui/asset_prompt.h"
#include "core/ui/form_translation.h"
#include "core/ui/row_chooser.h"
#include "core/ui/select_dates.h"
#include "core/errors.h"
#include "core/field_set.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "platform/rowset.h"
#include "platform/ui/error_window.h"
#include "platform/ui/prompters.h"
#include "shell/ui/about.h"
#include "shell/ui/logon.h"
#include "shell/ui/main_window.h"
#include "shell/ui/options_dialog.h"
#include "shell/ui/post_cal_fields.h"
#include "shell/ui/sysmgr_logon.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tsl;

namespace {

class DialogLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { core::resetState(); }
    void TearDown() override { core::resetState(); }
    void check(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make, bool cells = false) {
        test::expectTextsInFull(name, make, cells);
    }
};

const QString kPrompts[] = {
    "The system must be prepared for first time use.\r\nPlease enter the System Manager ID and Password.",
    "The Database needs to be inititized by the System Manager.\r\nPlease enter the System Manager ID and Password.",
    "Tessaly needs to update the Database.\r\nPlease enter the System Manager ID and Password.",
    "The Options Table needs to be updated.\r\nPlease enter the System Manager ID and Password.",
    "Only the System Manager can set options.\r\nPlease enter the System Manager ID and Password.",
    "Only the System Manager can change options.\r\nLog-on as the System Manager.",
};

} // namespace

TEST_F(DialogLayoutTest, SystemManagerLogOnWithEveryPrompt) {
    int n = 0;
    for (const QString& prompt : kPrompts)
        check(QStringLiteral("sysmgr%1").arg(++n), [&] {
            core::session().SysMgrPrompt = prompt;
            return std::make_unique<shell::frm_SysMgrLogOn>();
        });
}

TEST_F(DialogLayoutTest, LogOnAboutAndAboutYou) {
    check("logon", [] { return std::make_unique<shell::frm_ODBCLogon>(); });
    check("about", [] { return std::make_unique<shell::frm_About>(); });
    check("aboutyou", [] { return std::make_unique<shell::frm_AboutYou>(); });
}

TEST_F(DialogLayoutTest, OptionsAndRowChooser) {
    check("options", [] {
        // Translated as its load translates it, before the System Manager check.
        auto w = std::make_unique<shell::frm_Options>();
        core::TranslateFormToLocal(w.get());
        w->fields->InitPost();
        return w;
    });
    check("chooser", [] { return std::make_unique<core::frmGrid_Selection>(core::ChooserRequest{}); });
}

// Every label of the Options dialog leads to its list by an Alt letter of
// its own and every check box has one, in each language: Alt and the
// letter puts the keys in the list or ticks the box.
TEST_F(DialogLayoutTest, EveryOptionIsReachedByItsAltLetterInEachLanguage) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        shell::frm_Options dlg;
        core::TranslateFormToLocal(&dlg);
        dlg.fields->InitPost();
        platform::placeOverOwner(dlg);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_TRUE(test::mnemonicClashes(&dlg).isEmpty()) << test::mnemonicClashes(&dlg).join("\n").toStdString();
        int labels = 0;
        for (QLabel* label : dlg.findChildren<QLabel*>()) {
            if (!label->buddy()) continue;
            ++labels;
            const std::optional<Qt::Key> key = test::altKey(label->text());
            ASSERT_TRUE(key) << "no letter: " << label->text().toStdString();
            dlg.cmdCancel->setFocus();
            QTest::keyClick(&dlg, *key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
        }
        EXPECT_EQ(labels, 5);   // three status and method lists, two field lists
        for (QCheckBox* box : {dlg.cb_ApproveDS, dlg.chk_Complete_MFG_Model, dlg.chkDisableFoundLeft, dlg.chk_Beep}) {
            const std::optional<Qt::Key> key = test::altKey(box->text());
            ASSERT_TRUE(key) << "no letter: " << box->text().toStdString();
            const bool before = box->isChecked();
            dlg.cmdCancel->setFocus();
            QTest::keyClick(&dlg, *key, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }, 2000)) << box->text().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), box) << box->text().toStdString();
        }
        dlg.hide();
    }
    test::switchTo(test::kLanguages[0]);
}

// The post-calibration fields as a laboratory defines them: each value of
// the field lists (a type "Number", a default "< Current Date >" or "< Log-in
// name >", a long title) in full in its column.
TEST_F(DialogLayoutTest, OptionsWithTheFieldsOfTheDatabase) {
    check("options-fields", [] {
        platform::RowSet rows({"fform", "fldnum", "datacol", "title", "ireq", "validation", "scopy", "idefault"});
        rows.appendRow({8, "2395", "C2395", "Certificate Number", "N", "NONE", "OFF", ""});
        rows.appendRow({8, "2304", "C2304", "Calibration Procedure", "Y", "Simple", "OFF", "U_NAM"});
        rows.appendRow({8, "2306", "C2306", "Next Verification", "Y", "none", "OFF", "99/99/99"});
        rows.appendRow({8, "2324", "C2324", "Labour Time", "N", "none", "OFF", "0.5"});
        core::calFormFields() = core::FieldSet(rows);
        core::appOptions().SaveFormFields = "2304,2324";
        auto w = std::make_unique<shell::frm_Options>();
        core::TranslateFormToLocal(w.get());
        w->fields->InitPost();
        return w;
    }, true);
}

TEST_F(DialogLayoutTest, CorePrompts) {
    check("asset", [] { return std::make_unique<core::frm_AssetPrompt>(); });
    check("dates", [] { return std::make_unique<core::frm_SelectDates>(); });
    check("error", [] {
        auto w = std::make_unique<platform::frm_ErrMessage>();
        const auto [message, details] = core::errorWindowTexts(
            "frmOptions.cmdApply_Click", -2147467259, "The transaction was rolled back because one of its statements failed.");
        w->lblMsg->setText(message);
        w->lblDetailedMsg->setText(details);
        w->fitTexts();
        return w;
    });
    check("error-long", [] {
        // A server's error with its detail and hint, as ReportError shows it.
        auto w = std::make_unique<platform::frm_ErrMessage>();
        const auto [message, details] = core::errorWindowTexts(
            "Designer.SaveDatasheet.WriteTheStepsOfTheDatasheet", 23503,
            "insert or update on table \"tsl_datasheetdetails\" violates foreign key "
            "constraint \"tsl_datasheetdetails_datasheet_id_fkey\" DETAIL: Key (datasheet_id)=({8B1F2C3D-0000-4000-8000-"
            "000000000001}) is not present in table \"tsl_datasheetmgr\". HINT: the header row was removed meanwhile.",
            12);
        w->lblMsg->setText(message);
        w->lblDetailedMsg->setText(details);
        w->fitTexts();
        return w;
    });
}

TEST_F(DialogLayoutTest, Splash) {
    for (const test::Language& l : test::kLanguages) {
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter p;
        shell::Main m;
        core::TranslateFormToLocal(&m);
        m.ShowSplash(true);
        m.resize(640, 480);
        m.show();
        QCoreApplication::processEvents();
        const QStringList cut = test::clipped(m.container_Splash);
        EXPECT_TRUE(cut.isEmpty()) << "splash in " << l.name << ":\n  " << cut.join("\n  ").toStdString();
        test::grab(m.container_Splash, "splash", l);
    }
}

// The System Manager's prompt, opened again after a wrong password, opens
// centred on the window that owns it, at the size its texts need.
TEST(DialogPlacement, ADialogWithoutParentOpensCentredOnItsOwner) {
    core::resetState();
    QMainWindow owner;
    owner.setGeometry(150, 120, 700, 500);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    platform::ScriptedPrompter p;
    QList<QRect> shownAt;
    QList<QSize> hints;
    for (int i = 0; i < 2; ++i)
        p.onDialog([&](QDialog& d) {
            shownAt << d.geometry();
            hints << d.sizeHint();
            return 0;
        });
    shell::showSysMgrLogOn(kPrompts[0]);
    // The options dialog asks again while it loads, before it is shown itself.
    QDialog loading;
    shell::showSysMgrLogOn(kPrompts[4], &loading);
    ASSERT_EQ(shownAt.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE((shownAt[i].center() - owner.geometry().center()).manhattanLength(), 2)
            << i << " " << shownAt[i].x() << "," << shownAt[i].y() << " " << shownAt[i].width() << "x" << shownAt[i].height()
            << " hint " << hints[i].width() << "x" << hints[i].height();
        EXPECT_GE(shownAt[i].height(), hints[i].height()) << i;
    }
    core::resetState();
}
