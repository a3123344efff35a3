// The asset prompt and the calibration-date chooser, driven offscreen with
// real keys and clicks (the answers that need no database).
#include "core/ui/asset_prompt.h"
#include "core/ui/select_dates.h"
#include "core/state.h"
#include "dialog_check.h"
#include "lookups_support.h"
#include "qt_print.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl::core;

namespace {

// Fixture that calls resetState both before and after each test, so that every test starts from,
// and leaves behind, the same shared state whatever the prompts changed.
class PromptsTest : public ::testing::Test {
protected:
    void SetUp() override { resetState(); }
    void TearDown() override { resetState(); }
};

// Four lines in the form date, two tabs, time, newest first; row 2 has no time after its tabs. Row
// 0 is made current, so a test that picks row 2 must move the selection itself.
void fillDates(frm_SelectDates& d) {
    for (const char* line : {"12/04/2012\t\t10:15:00", "01/03/2011\t\t09:00:00", "05/05/2010\t\t", "02/02/2009\t\t08:00:00"})
        d.List1->addItem(QString::fromLatin1(line));
    d.List1->setCurrentRow(0);
}

// For a double click, a single click comes first and then the double click, both at the centre of
// the row's rectangle in the viewport.
void clickRow(QListWidget* list, int row, bool dbl) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    if (dbl) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

TEST_F(PromptsTest, DateChooserHandsBackThePositionOfTheChosenLine) {
    enum Way { OkButton, DoubleClick, EnterKey };
    // Each way gets a fresh dialog. Row 0 starts current and row 2 is clicked, so an answer of 2
    // shows that the dialog reports the clicked position and not the initial one.
    for (Way way : {OkButton, DoubleClick, EnterKey}) {
        frm_SelectDates d;
        fillDates(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Select date of calibration..."));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        clickRow(d.List1, 2, way == DoubleClick);
        if (way == OkButton) QTest::mouseClick(d.OKButton, Qt::LeftButton);
        if (way == EnterKey) QTest::keyClick(d.List1, Qt::Key_Return);
        // Streaming int(way) labels a failure with its way: 0 is the OK button, 1 a double click,
        // 2 the Enter key.
        EXPECT_EQ(d.answer(), 2) << int(way);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

// Both ways must hide the dialog and leave answer() empty rather than holding a row.
TEST_F(PromptsTest, DateChooserCancelAndTheCloseBoxChooseNothing) {
    {
        frm_SelectDates d;
        fillDates(d);
        d.show();
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
        EXPECT_FALSE(d.answer().has_value());
        EXPECT_FALSE(d.isVisible());
    }
    {
        frm_SelectDates d;
        fillDates(d);
        d.show();
        d.close();   // the window's close box
        EXPECT_FALSE(d.answer().has_value());
        EXPECT_FALSE(d.isVisible());
    }
}

// The lines are added with their dates descending; the list must keep them in the order added and
// not sort them.
TEST_F(PromptsTest, DateChooserKeepsTheOrderOfTheLines) {
    frm_SelectDates d;
    fillDates(d);
    ASSERT_EQ(d.List1->count(), 4);
    EXPECT_EQ(d.List1->item(0)->text(), QStringLiteral("12/04/2012\t\t10:15:00"));
    EXPECT_EQ(d.List1->item(3)->text(), QStringLiteral("02/02/2009\t\t08:00:00"));
}

// With the flag false, the last number fills the combo, the first scope option is checked, and the
// refusal label stays hidden until a refusal happens.
TEST_F(PromptsTest, AssetPromptStartsWithTheLastNumberAndMostRecent) {
    frm_AssetPrompt p({QStringLiteral("A-1001"), false});
    EXPECT_EQ(p.Combo1->currentText(), QStringLiteral("A-1001"));
    EXPECT_EQ(p.Label1->text(), QStringLiteral("Enter Asset Number:"));
    EXPECT_TRUE(p.Opt_ReportScope[0]->isChecked());
    EXPECT_FALSE(p.Opt_ReportScope[1]->isChecked());
    EXPECT_TRUE(p.lblAcceptance->isHidden());
    EXPECT_EQ(p.OKButton->toolTip(), QStringLiteral("OK"));
}

// Opened again, the prompt shows the last number selected, with the focus:
// typing the next number replaces it, Enter takes it as it is.
TEST_F(PromptsTest, AssetPromptOpenedAgainSelectsTheLastNumberSoTheNextOneReplacesIt) {
    // With typeNext true the typed keys replace the selected "E-101", giving "E-102"; with false
    // the combo still reads "E-101".
    for (const bool typeNext : {true, false}) {
        frm_AssetPrompt p({QStringLiteral("E-101"), true});
        p.show();
        // Makes the prompt the active window so that focusWidget reports the prompt's own focus.
        QApplication::setActiveWindow(&p);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on the combo or on its line edit; either is accepted.
        ASSERT_TRUE(focus == p.Combo1 || focus == p.Combo1->lineEdit());
        EXPECT_EQ(p.Combo1->lineEdit()->selectedText(), QStringLiteral("E-101"));
        if (typeNext) QTest::keyClicks(focus, QStringLiteral("E-102"));
        EXPECT_EQ(p.Combo1->currentText(), typeNext ? QStringLiteral("E-102") : QStringLiteral("E-101"));
    }
}

TEST_F(PromptsTest, AssetPromptEscAndCancelEmptyTheNumberTheCloseBoxKeepsIt) {
    // Way 0 is Esc, 1 is Cancel and 2 is the close box. After "9" is typed, the close box still
    // answers the original "A-1001", Esc and Cancel answer an empty string, and most-recent is
    // false in all three.
    for (int way = 0; way < 3; ++way) {
        frm_AssetPrompt p({QStringLiteral("A-1001"), false});
        p.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        p.Combo1->setFocus();
        QTest::keyClicks(p.Combo1->lineEdit(), QStringLiteral("9"));
        if (way == 0) QTest::keyClick(p.Combo1->lineEdit(), Qt::Key_Escape);
        if (way == 1) QTest::mouseClick(p.CancelButton, Qt::LeftButton);
        if (way == 2) p.close();
        EXPECT_FALSE(p.isVisible()) << way;
        EXPECT_EQ(p.answer().PromptAssetNo, way == 2 ? QStringLiteral("A-1001") : QString()) << way;
        EXPECT_FALSE(p.answer().PromptMostRecent) << way;
    }
}

// With a limit of N, typing N sevens plus "89" leaves the N sevens. Backspace brings the text to
// N-1 characters, and "X" then fits as the last character.
TEST_F(PromptsTest, AssetPromptRefusesTypingBeyondItsLimitButNotBackspace) {
    frm_AssetPrompt p;
    p.show();
    QLineEdit* edit = p.Combo1->lineEdit();
    const QString full(frm_AssetPrompt::LengthLimit, QLatin1Char('7'));
    QTest::keyClicks(edit, full + QStringLiteral("89"));
    EXPECT_EQ(p.Combo1->currentText(), full);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(p.Combo1->currentText().size(), frm_AssetPrompt::LengthLimit - 1);
    QTest::keyClicks(edit, QStringLiteral("X"));
    EXPECT_EQ(p.Combo1->currentText().right(1), QStringLiteral("X"));
}

// The surrounding blanks are trimmed, so the answer is "NOPE". The prompt stays open, the label
// shows the refusal, and the prompter records exactly one report, "General.ValidAsset".
TEST_F(PromptsTest, AssetPromptWithoutConnectionRefusesTheNumberAndTheNextKeyHidesTheMessage) {
    tsl::test::RecordingPrompter rec;
    frm_AssetPrompt p;
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QTest::keyClicks(p.Combo1->lineEdit(), QStringLiteral("  NOPE "));
    QTest::mouseClick(p.Opt_ReportScope[1], Qt::LeftButton);
    QTest::mouseClick(p.OKButton, Qt::LeftButton);
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.lblAcceptance->isVisible());
    EXPECT_EQ(p.lblAcceptance->text(), QStringLiteral("Asset number cannot be located. Try again!"));
    EXPECT_EQ(p.answer().PromptAssetNo, QStringLiteral("NOPE"));
    EXPECT_FALSE(p.answer().PromptMostRecent);
    EXPECT_EQ(rec.reports, QStringList{QStringLiteral("General.ValidAsset")});
    // Any following key in the box hides the refusal message again.
    QTest::keyClick(p.Combo1->lineEdit(), Qt::Key_A);
    EXPECT_FALSE(p.lblAcceptance->isVisible());
}

// The refusal takes the label's place, whole (on two lines where the
// language needs them), and lies over neither the box nor a button, in each
// language; the next key brings the label back.
TEST_F(PromptsTest, AssetPromptRefusalStandsWholeInTheLabelsPlaceInEveryLanguage) {
    // Each language starts from reset state, so the previous iteration's switch and answers carry
    // no further.
    for (const tsl::test::Language& l : tsl::test::kLanguages) {
        resetState();
        tsl::test::switchTo(l);
        tsl::test::RecordingPrompter rec;
        frm_AssetPrompt p;
        p.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
        QTest::keyClicks(p.Combo1->lineEdit(), QStringLiteral("NOPE"));
        QTest::mouseClick(p.OKButton, Qt::LeftButton);
        ASSERT_TRUE(p.lblAcceptance->isVisible()) << l.name;
        EXPECT_FALSE(p.Label1->isVisible()) << l.name;
        const QRect refusal = p.lblAcceptance->geometry();
        // The refusal's rectangle must not overlap OK, Cancel or the combo; a failure names the
        // widget by its objectName.
        for (QWidget* other : std::initializer_list<QWidget*>{p.OKButton, p.CancelButton, p.Combo1})
            EXPECT_FALSE(refusal.intersects(other->geometry())) << l.name << ": over " << other->objectName().toStdString();
        // The clipped helper returns the texts of the prompt that are cut off; the failure message
        // lists them one per line.
        const QStringList cut = tsl::test::clipped(&p);
        EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join("\n  ").toStdString();
        tsl::test::grab(&p, QStringLiteral("asset-prompt-refused"), l);
        QTest::keyClick(p.Combo1->lineEdit(), Qt::Key_Backspace);
        EXPECT_FALSE(p.lblAcceptance->isVisible()) << l.name;
        EXPECT_TRUE(p.Label1->isVisible()) << l.name;
    }
    // Switches back to the first language so that later tests do not run in the last one visited.
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

} // namespace
