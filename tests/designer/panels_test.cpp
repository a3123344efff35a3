// The designer's panels driven with keys and clicks: the panel switcher, the
// Test Wizard's and the Transducer Wizard's boxes and OK buttons, the
// instruction panel, and the example datasheets of the Examples menu.
#include "text_entry.h"
#include "platform/ui/entry_box.h"
#include "core/state.h"
#include "dialog_check.h"
#include "file_opens.h"
#include "designer/examples.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/instruction_panel.h"
#include "designer/ui/wizard_panels.h"
#include "platform/desktop_opener.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "instructions/ui/frm_Select_Instructions.h"

using namespace tsl;
using namespace tsl::designer;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
namespace Col = ds::Col;

namespace {

class DesignerPanels : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::appOptions().AutoRenumber = false;
        prompter = std::make_unique<ScriptedPrompter>();
        w = std::make_unique<frm_Editor>();
        w->popupMenu = [this](QMenu* m, const QPoint&) { popups << m->objectName(); };
        w->keyState = [this] { return modifiers; };
        w->show();
        QApplication::setActiveWindow(w.get());
        QCoreApplication::processEvents();
        prompter->dialogTitles.clear();
        prompter->messages.clear();
        tw = w->testWizard;
        tr = w->transWizard;
    }
    void TearDown() override {
        w->editor().IsDirty = false;
        w.reset();
        prompter.reset();
        core::resetState();
    }

    // Types into a box as the user would, then leaves it with Tab.
    void type(QLineEdit* box, const QString& keys, bool leave = true) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, keys);
        if (leave) QTest::keyClick(box, Qt::Key_Tab);
    }
    void openWizard() {
        w->chk_Wizard->click();
        QCoreApplication::processEvents();
    }
    QString cell(int r, int c) const { return w->editor().shownText(r, c); }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < w->designer().steps().rows(); ++r) out << cell(r, c);
        return out;
    }
    QString lastMessage() const { return prompter->messages.empty() ? QString() : prompter->messages.back().text; }
    // Saves a picture of the window when TESSALY_SCREENSHOTS names a folder.
    void screenshot(const char* name) {
        const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
        if (dir.isEmpty()) return;
        QCoreApplication::processEvents();
        w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<frm_Editor> w;
    TestWizard* tw = nullptr;
    TransducerWizard* tr = nullptr;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QStringList popups;
};

// ---- the panel switcher -----------------------------------------------------------

TEST_F(DesignerPanels, OnePanelAtATimeAboveTheGrid) {
    const int gridTop = w->Grid->y();
    openWizard();
    EXPECT_TRUE(w->f_Spec_Wizard->isVisible());
    EXPECT_FALSE(w->chk_Instructions->isEnabled());
    EXPECT_GE(w->Grid->y(), w->f_Spec_Wizard->geometry().bottom());
    EXPECT_EQ(QApplication::focusWidget(), tw->Spec[0]);
    screenshot("test-wizard");

    // The mode toggle swaps the wizard panels.
    w->chk_Transducer->click();
    EXPECT_FALSE(w->f_Spec_Wizard->isVisible());
    EXPECT_TRUE(w->f_TransWiz->isVisible());
    EXPECT_GE(w->Grid->y(), w->f_TransWiz->geometry().bottom());
    screenshot("transducer-wizard");
    w->chk_Transducer->click();
    EXPECT_TRUE(w->f_Spec_Wizard->isVisible());

    w->chk_Wizard->click();
    EXPECT_FALSE(w->f_Spec_Wizard->isVisible());
    EXPECT_TRUE(w->chk_Instructions->isEnabled());
    EXPECT_EQ(w->Grid->y(), gridTop);

    w->chk_Instructions->click();
    EXPECT_TRUE(w->f_Document->isVisible());
    EXPECT_FALSE(w->chk_Wizard->isEnabled());
    EXPECT_GE(w->Grid->y(), w->f_Document->geometry().bottom());
    screenshot("instruction-panel");
    // The panel's own OK closes it.
    w->instructionPanel->cmd_Inst_OK->click();
    EXPECT_FALSE(w->f_Document->isVisible());
    EXPECT_FALSE(w->chk_Instructions->isChecked());
    EXPECT_TRUE(w->chk_Wizard->isEnabled());
    EXPECT_EQ(w->Grid->y(), gridTop);
}

// ---- the Test Wizard's boxes -------------------------------------------------------

TEST_F(DesignerPanels, TestWizardKeyFilters) {
    openWizard();
    struct Case {
        int box;   // 0-4 Spec, 5 Resolution, 6 Step Size
        const char* keys;
        const char* shown;
    };
    tw->chk_MultiLine->setChecked(true);
    const Case cases[] = {
        {5, "0", ""},              // no zero places
        {5, "57", "5"},            // one digit: a second is refused, never put in its place
        {5, "5\b", ""},            // Backspace empties it
        {0, "1.2.3", "1.2.3"},     // a second separator stays, marked
        {0, "-5-", "-5"},          // a second minus
        {0, "2e3x", "2e3"},
        {2, "-1e.5", "1.5"},       // % Reading: digits and the separator only
        {4, "-1e-3", "1e-3"},      // Floor: a minus only after the exponent letter
        {6, "-0.5", "0.5"},
    };
    for (const Case& c : cases) {
        QLineEdit* box = c.box < 5 ? tw->Spec[size_t(c.box)] : c.box == 5 ? tw->tb_Places : tw->num_Step_Size;
        type(box, QString::fromLatin1(c.keys), false);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.box << " " << c.keys;
        box->clear();
    }
    // A second separator typed over a selection stays, marked.
    type(tw->Spec[0], "1.5", false);
    tw->Spec[0]->setSelection(0, 1);
    QTest::keyClick(tw->Spec[0], '.');
    EXPECT_EQ(tw->Spec[0]->text(), "..5");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(tw->Spec[0]));
    // The Resolution's digit typed over the selected one replaces it.
    type(tw->tb_Places, "4", false);
    tw->tb_Places->selectAll();
    QTest::keyClick(tw->tb_Places, '6');
    EXPECT_EQ(tw->tb_Places->text(), "6");
}

TEST_F(DesignerPanels, TestWizardNormalisesABoxOnLeaving) {
    openWizard();
    struct Case {
        const char* sep;
        int box;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {".", 1, "0", ""},         // Full Scale of zero is emptied
        {".", 2, "0", ""},
        {".", 0, "0", "0"},        // a Reading of zero stays
        {".", 0, ".5", "0.5"},
        {".", 1, "-.5", "-0.5"},
        {".", 0, "5.", "5.0"},
        {".", 0, "2e3", "2000"},
        {".", 4, "1e-3", "0.001"},
        {".", 4, "5e-6", "5E-06"},
        {",", 0, ",5", "0,5"},
        {",", 1, "-,5", "-0,5"},
        {",", 0, "2,5e1", "25"},
    };
    for (const Case& c : cases) {
        core::globals().DecimalSymbol = QString::fromLatin1(c.sep);
        type(tw->Spec[size_t(c.box)], QString::fromLatin1(c.typed));
        EXPECT_EQ(tw->Spec[size_t(c.box)]->text(), QString::fromLatin1(c.shown)) << c.box << " " << c.typed;
        tw->Spec[size_t(c.box)]->clear();
    }
    // The Floor Value's exponent form is normalised whichever box is left.
    core::globals().DecimalSymbol = QStringLiteral(".");
    tw->Spec[4]->setText(QStringLiteral("2e-2"));
    type(tw->Spec[0], QStringLiteral("1"));
    EXPECT_EQ(tw->Spec[4]->text(), "0.02");
}

// In German `0.01` typed into the Test Wizard's % FS is no 001 (limits a
// hundred times wider): the "." stays, marked, Tab does not leave the box,
// OK makes no step and says why beside it; mended, the limits are those of
// 0,01 % of full scale.
TEST_F(DesignerPanels, APointTypedInACommaLanguageMakesNoStepUntilItIsMended) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    openWizard();
    type(tw->Spec[0], QStringLiteral("10"));
    type(tw->Spec[1], QStringLiteral("100"));
    type(tw->tb_Places, QStringLiteral("3"));
    type(tw->Spec[3], QStringLiteral("0.01"), false);
    EXPECT_EQ(tw->Spec[3]->text(), "0.01");
    EXPECT_TRUE(platform::holdsOtherDecimalSign(tw->Spec[3]));
    QTest::keyClick(tw->Spec[3], Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), tw->Spec[3]);
    EXPECT_EQ(tw->Spec[3]->text(), "0.01");
    const int rows = w->designer().steps().rows();
    tw->OKButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->designer().steps().rows(), rows);
    EXPECT_TRUE(tsl::test::noteBeside(tw->Spec[3]));
    EXPECT_EQ(tsl::test::noteText(), platform::otherDecimalSignRule(QStringLiteral(",")));
    EXPECT_TRUE(prompter->messages.empty());
    tw->Spec[3]->setCursorPosition(2);
    QTest::keyClick(tw->Spec[3], ',');
    EXPECT_EQ(tw->Spec[3]->text(), "0,01");
    tw->OKButton->click();
    ASSERT_EQ(w->designer().steps().rows(), rows + 1);
    EXPECT_EQ(cell(rows, Col::TestValue), "10,000");
    EXPECT_EQ(cell(rows, Col::LowLimit), "9,990");
    EXPECT_EQ(cell(rows, Col::HighLimit), "10,010");
}

// In German a "." typed into a wizard's box is held, marked; a click on
// another box does not end that entry (as in the designer's cells and the
// save dialog): the focus comes back to the held box with the note, its
// caret where it was. Its text was selected then, and the number meant for
// the other box replaced it. Mended, a click moves on and the keys go into
// the box clicked.
TEST_F(DesignerPanels, AClickOnAnotherBoxLeavesAHeldWizardBoxAsItWas) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    for (const bool transducer : {false, true}) {
        SCOPED_TRACE(transducer ? "Transducer Wizard" : "Test Wizard");
        if (transducer) w->chk_Transducer->click();
        openWizard();
        QLineEdit* held = transducer ? tr->tb_Trans[8] : tw->Spec[2];
        QLineEdit* other = transducer ? tr->tb_Trans[9] : tw->Spec[3];
        if (!transducer) {
            type(tw->Spec[0], QStringLiteral("10"));
            type(tw->Spec[1], QStringLiteral("100"));
            type(tw->tb_Places, QStringLiteral("3"));
        }
        type(held, QStringLiteral("0.5"), false);
        ASSERT_TRUE(platform::holdsOtherDecimalSign(held));
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), held);
        EXPECT_FALSE(held->hasSelectedText());
        EXPECT_EQ(held->cursorPosition(), 3);
        EXPECT_TRUE(tsl::test::noteBeside(held));
        EXPECT_EQ(tsl::test::noteText(), platform::otherDecimalSignRule(QStringLiteral(",")));
        // A key typed now goes on with the held box, never over it.
        QTest::keyClick(QApplication::focusWidget(), '2');
        EXPECT_EQ(held->text(), "0.52");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(held));
        EXPECT_EQ(other->text(), "");
        QTest::keyClick(held, Qt::Key_Backspace);
        // Mended ("," typed over the "."), a click moves on.
        held->setSelection(1, 1);
        QTest::keyClick(held, ',');
        EXPECT_EQ(held->text(), "0,5");
        EXPECT_FALSE(platform::holdsOtherDecimalSign(held));
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), other);
        other->selectAll();
        QTest::keyClick(other, '1');
        EXPECT_EQ(other->text(), "1");
        EXPECT_EQ(held->text(), "0,5");
        if (!transducer) {
            tw->OKButton->click();
            ASSERT_EQ(w->designer().steps().rows(), 2);
            // 0,5 % of 10 and 1 % of 100: 1,05 either side.
            EXPECT_EQ(cell(1, Col::LowLimit), "8,950");
            EXPECT_EQ(cell(1, Col::HighLimit), "11,050");
        }
        w->chk_Wizard->click();
    }
    EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();
}

// In German `1 0 0 . 0 2` and `1 0 . , 0 0 1` typed into either wizard's
// Resolution, one digit of places, leave neither 2 (the last digit in the
// first one's place) nor 1 shown as "1,0": the box keeps its first digit,
// says the digits it refuses, and holds the sign marked; OK makes no step
// while it is there. Mended, the count of places stays a whole number.
TEST_F(DesignerPanels, BothWizardsResolutionsKeepTheDigitTypedAndHoldASign) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    openWizard();
    type(tw->Spec[0], QStringLiteral("10"));
    type(tw->Spec[1], QStringLiteral("100"));
    type(tw->Spec[3], QStringLiteral("1"));
    const int rows = w->designer().steps().rows();
    for (const char* keys : {"100.02", "10.,001"}) {
        SCOPED_TRACE(keys);
        type(tw->tb_Places, QString::fromLatin1(keys), false);
        EXPECT_EQ(tw->tb_Places->text(), "1.");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(tw->tb_Places));
        QTest::keyClick(tw->tb_Places, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), tw->tb_Places);
        tw->OKButton->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->designer().steps().rows(), rows);
        EXPECT_TRUE(tsl::test::noteBeside(tw->tb_Places));
        EXPECT_TRUE(tsl::test::noteText().startsWith("Resolution takes one digit from 1 to 9."));
    }
    QTest::keyClick(tw->tb_Places, Qt::Key_Backspace);
    EXPECT_EQ(tw->tb_Places->text(), "1");
    // A second digit is said, never put in the first one's place.
    QTest::keyClick(tw->tb_Places, '2');
    EXPECT_EQ(tw->tb_Places->text(), "1");
    EXPECT_TRUE(tsl::test::noteBeside(tw->tb_Places));
    tw->OKButton->click();
    ASSERT_EQ(w->designer().steps().rows(), rows + 1);
    EXPECT_EQ(w->designer().steps().text(rows, Col::Resolution), "1");
    EXPECT_TRUE(prompter->messages.empty());

    w->chk_Wizard->click();
    w->chk_Transducer->click();
    openWizard();
    QLineEdit* places = tr->tb_Trans[4];
    for (const char* keys : {"100.02", "10.,001"}) {
        SCOPED_TRACE(keys);
        type(places, QString::fromLatin1(keys), false);
        EXPECT_EQ(places->text(), "1.");
        EXPECT_TRUE(platform::holdsOtherDecimalSign(places));
        QTest::keyClick(places, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), places);
        EXPECT_EQ(places->text(), "1.");
    }
    QTest::keyClick(places, Qt::Key_Backspace);
    QTest::keyClick(places, Qt::Key_Tab);
    EXPECT_EQ(places->text(), "1");   // a count of places, shown whole
    EXPECT_TRUE(prompter->messages.empty());
}

// Neither wizard makes a step of more places than a step may have: their
// Resolution boxes take one digit (a second is refused with the box's rule
// said beside it), and a box that holds more all the same (set by a caller)
// is refused at OK with the Resolution's rule, as the designer's cell says
// it, and makes no step.
TEST_F(DesignerPanels, BothWizardsRefuseAResolutionAboveFifteenPlaces) {
    const QString rule = QStringLiteral("Resolution takes a whole number of decimal places from 0 to 15.");
    openWizard();
    type(tw->tb_Places, QStringLiteral("16"), false);
    EXPECT_EQ(tw->tb_Places->text(), "1");
    EXPECT_TRUE(tsl::test::noteBeside(tw->tb_Places));
    EXPECT_EQ(tsl::test::noteText(), "Resolution takes one digit from 1 to 9.");
    const int rows = w->designer().steps().rows();
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "a range" : "one step");
        ds::TestWizardPanel p;
        p.Spec[0] = "10";
        p.Spec[1] = "100";
        p.Spec[3] = "1";
        p.num_Step_Size = "10";
        p.tb_Units = "V";
        p.chk_MultiLine = multiLine;
        p.tb_Places = "16";
        tw->setFields(p);
        prompter->messages.clear();
        tw->OKButton->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(lastMessage(), rule);
        EXPECT_EQ(w->designer().steps().rows(), rows);
        EXPECT_EQ(QApplication::focusWidget(), tw->tb_Places);
    }

    w->chk_Wizard->click();
    w->chk_Transducer->click();
    openWizard();
    QLineEdit* places = tr->tb_Trans[4];
    type(places, QStringLiteral("16"), false);
    EXPECT_EQ(places->text(), "1");
    EXPECT_TRUE(tsl::test::noteBeside(places));
    EXPECT_EQ(tsl::test::noteText(), "Resolution takes one digit.");
    ds::TransducerPanel p;
    p.tb_Trans[0] = "0";
    p.tb_Trans[5] = "100";
    p.tb_Trans[6] = "25";
    p.tb_Trans[2] = "4";
    p.tb_Trans[7] = "20";
    p.tb_Trans[4] = "99999999999999999999";
    p.tb_Trans[8] = "0.5";
    p.rtb_Trans_I_units = "kPa";
    p.rtb_Trans_O_units = "mA";
    tr->setFields(p);
    prompter->messages.clear();
    const int before = w->designer().steps().rows();
    tr->cmd_T_OK->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(lastMessage(), rule);
    EXPECT_EQ(w->designer().steps().rows(), before);
    EXPECT_EQ(QApplication::focusWidget(), places);
}

// The wizards' unit boxes go into the steps' Units columns: a key typed
// past their size is said beside the box, not dropped without a word.
TEST_F(DesignerPanels, AKeyPastAWizardUnitBoxIsSaid) {
    openWizard();
    type(tw->tb_Units, QString(16, QLatin1Char('u')), false);
    QTest::keyClick(tw->tb_Units, 'v');
    EXPECT_EQ(tw->tb_Units->text(), QString(16, QLatin1Char('u')));
    EXPECT_TRUE(tsl::test::noteBeside(tw->tb_Units));
    EXPECT_EQ(tsl::test::noteText(), platform::oneLineRule("Units", 16));
    w->chk_Wizard->click();
    w->chk_Transducer->click();
    openWizard();
    for (QLineEdit* units : {tr->rtb_Trans_I_units, tr->rtb_Trans_O_units}) {
        type(units, QString(16, QLatin1Char('u')), false);
        QTest::keyClick(units, 'v');
        EXPECT_EQ(units->text().size(), 16);
        EXPECT_TRUE(tsl::test::noteBeside(units));
    }
}

TEST_F(DesignerPanels, MultiLineAndPpmCaptions) {
    openWizard();
    tw->chk_MultiLine->click();
    EXPECT_EQ(tw->Label9->text(), "Start Value");
    EXPECT_EQ(tw->Label10->text(), "End Value");
    EXPECT_TRUE(tw->num_Step_Size->isEnabled());
    tw->num_Step_Size->setText(QStringLiteral("5"));
    tw->chk_MultiLine->click();
    EXPECT_EQ(tw->Label9->text(), "Reading");
    EXPECT_EQ(tw->Label10->text(), "Full Scale");
    EXPECT_TRUE(tw->num_Step_Size->text().isEmpty());
    EXPECT_FALSE(tw->num_Step_Size->isEnabled());
    tw->chK_PPM_Reading->click();
    EXPECT_EQ(tw->Label1->text(), "PPM Reading");
    tw->chk_PPM_Range->click();
    EXPECT_EQ(tw->Label4->text(), "PPM FS");
    EXPECT_EQ(QApplication::focusWidget(), tw->Spec[3]);
}

TEST_F(DesignerPanels, SingleLineOkWithoutResolutionIsRefusedButMarksChanged) {
    openWizard();
    EXPECT_TRUE(tw->tb_Places->text().isEmpty());
    type(tw->Spec[0], QStringLiteral("10"));
    type(tw->Spec[2], QStringLiteral("1"));
    tw->OKButton->click();
    EXPECT_EQ(lastMessage(), "Please enter the resolution.");
    EXPECT_EQ(QApplication::focusWidget(), tw->tb_Places);
    EXPECT_EQ(w->designer().steps().rows(), 1);
    EXPECT_TRUE(w->editor().IsDirty);
    EXPECT_TRUE(w->cmd_CheckDS->isEnabled());
    EXPECT_FALSE(w->cmd_Save_Procedure->isEnabled());

    // With a resolution one step is made, below the cursor's row.
    type(tw->tb_Places, QStringLiteral("2"));
    tw->OKButton->click();
    ASSERT_EQ(w->designer().steps().rows(), 2);
    EXPECT_EQ(cell(1, Col::TestValue), "10.00");
    EXPECT_EQ(cell(1, Col::LowLimit), "9.90");
    EXPECT_EQ(cell(1, Col::HighLimit), "10.10");
}

TEST_F(DesignerPanels, MultiLineRunAndCtrlEnterReversesIt) {
    openWizard();
    tw->chk_MultiLine->click();
    type(tw->Spec[0], QStringLiteral("0"));
    type(tw->Spec[1], QStringLiteral("10"));
    type(tw->num_Step_Size, QStringLiteral("5"));
    type(tw->tb_Places, QStringLiteral("2"));
    type(tw->Spec[2], QStringLiteral("1"));
    type(tw->Spec[4], QStringLiteral("0.01"));
    tw->OKButton->click();
    EXPECT_EQ(column(Col::TestValue), (QStringList{"0.00", "5.00", "10.00"}));
    EXPECT_EQ(column(Col::LowLimit), (QStringList{"-0.01", "4.94", "9.89"}));
    EXPECT_EQ(column(Col::HighLimit), (QStringList{"0.01", "5.06", "10.11"}));

    // Ctrl+Enter in a Test Wizard box: the run from the End Value back, the focus
    // staying in the box.
    w->editor().IsDirty = false;
    w->designer().steps().makeNew();
    w->refreshGrid();
    tw->Spec[2]->setFocus();
    QTest::keyClick(tw->Spec[2], Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(column(Col::TestValue), (QStringList{"10.00", "5.00", "0.00"}));
    EXPECT_EQ(QApplication::focusWidget(), tw->Spec[2]);

    // OK clicked with Ctrl held (read through the key state) reverses too.
    w->designer().steps().makeNew();
    w->refreshGrid();
    modifiers = Qt::ControlModifier;
    tw->OKButton->click();
    EXPECT_EQ(column(Col::TestValue), (QStringList{"10.00", "5.00", "0.00"}));
}

// Each wizard's OK is its default button: Return moves from box to box, each
// box taking its value by its own rule as it is left (a Floor Value of 5e-2
// shows 0.05), on to the OK, and Return there presses it (it did nothing, a
// tool button takes only the space bar); Return on the panel's check boxes
// presses it too.
TEST_F(DesignerPanels, ReturnGoesOnToEachWizardsOkAndPressesIt) {
    auto typeAndReturn = [](const QString& keys) {
        QWidget* box = QApplication::focusWidget();
        QTest::keyClicks(box, keys);
        QTest::keyClick(box, Qt::Key_Return);
    };
    openWizard();
    ASSERT_EQ(QApplication::focusWidget(), tw->Spec[0]);
    for (const char* keys : {"10", "100", "2", "V", "1", "", "5e-2"}) typeAndReturn(QString::fromLatin1(keys));
    EXPECT_EQ(tw->Spec[4]->text(), "0.05");
    ASSERT_EQ(QApplication::focusWidget(), tw->OKButton);
    QTest::keyClick(tw->OKButton, Qt::Key_Return);
    ASSERT_EQ(w->designer().steps().rows(), 2) << lastMessage().toStdString();
    EXPECT_EQ(cell(1, Col::TestValue), "10.00");
    EXPECT_EQ(cell(1, Col::LowLimit), "9.85");
    EXPECT_EQ(cell(1, Col::HighLimit), "10.15");
    // The keys go on in the Reading box for the next step.
    EXPECT_EQ(QApplication::focusWidget(), tw->Spec[0]);
    tw->chK_PPM_Reading->setFocus();
    QTest::keyClick(tw->chK_PPM_Reading, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w->designer().steps().rows(), 3);
    EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();

    w->chk_Wizard->click();
    w->designer().steps().makeNew();
    w->refreshGrid();
    w->chk_Transducer->click();
    openWizard();
    ASSERT_EQ(QApplication::focusWidget(), tr->tb_Trans[0]);
    for (const char* keys : {"0", "100", "kPa", "50", "4", "20", "mA", "3", "0.5", "", ""})
        typeAndReturn(QString::fromLatin1(keys));
    ASSERT_EQ(QApplication::focusWidget(), tr->cmd_T_OK);
    QTest::keyClick(tr->cmd_T_OK, Qt::Key_Return);
    EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(column(Col::InputValue), (QStringList{"0.000", "50.000", "100.000"}));
    EXPECT_EQ(column(Col::TestValue), (QStringList{"4.000", "12.000", "20.000"}));
}

TEST_F(DesignerPanels, FileNewEmptiesTheWizardsAndRaisesTheWizardButton) {
    openWizard();
    type(tw->Spec[0], QStringLiteral("3"));
    tw->chk_MultiLine->click();
    tr->tb_Trans[0]->setText(QStringLiteral("1"));
    tr->chk_Span->setChecked(true);
    w->mnuNewDS->trigger();
    EXPECT_TRUE(tw->Spec[0]->text().isEmpty());
    EXPECT_EQ(tw->tb_Places->text(), "2");
    EXPECT_FALSE(tw->chk_MultiLine->isChecked());
    EXPECT_TRUE(tr->tb_Trans[0]->text().isEmpty());
    EXPECT_FALSE(tr->chk_Span->isChecked());
    EXPECT_FALSE(w->chk_Wizard->isChecked());
    EXPECT_FALSE(w->f_Spec_Wizard->isVisible());
}

// ---- the Transducer Wizard ----------------------------------------------------------

TEST_F(DesignerPanels, TransducerBoxes) {
    w->chk_Transducer->click();
    openWizard();
    struct Case {
        int box;
        const char* typed;
        const char* shown;   // after leaving
    };
    const Case cases[] = {
        {0, "12", "12.0"},   {0, "-.5", "-0.5"}, {5, "-1-2", "-12.0"}, {6, "-3", "3.0"},
        {8, "1.2.5", "1.2.5"}, {4, "45", "4"},  {4, "-", ""},         {10, "5e2", "0.05"},
        {10, "-7", "7.0"},
    };
    for (const Case& c : cases) {
        type(tr->tb_Trans[size_t(c.box)], QString::fromLatin1(c.typed));
        EXPECT_EQ(tr->tb_Trans[size_t(c.box)]->text(), QString::fromLatin1(c.shown)) << c.box << " " << c.typed;
        tr->tb_Trans[size_t(c.box)]->clear();
    }
    // "e" in Floor Value appends "E-" with the caret at the end.
    type(tr->tb_Trans[10], QStringLiteral("5e"), false);
    EXPECT_EQ(tr->tb_Trans[10]->text(), "5E-");
    EXPECT_EQ(tr->tb_Trans[10]->cursorPosition(), 3);
    // The % FS caption follows PPM and Span.
    tr->chk_T_PPM_Range->click();
    tr->chk_Span->click();
    EXPECT_EQ(tr->Label3->text(), "PPM Span");
    tr->chk_T_PPM_Range->click();
    EXPECT_EQ(tr->Label3->text(), "% Span");
}

TEST_F(DesignerPanels, TransducerOkChecksItsBoxesInOrder) {
    w->chk_Transducer->click();
    openWizard();
    tr->cmd_T_OK->click();
    EXPECT_EQ(lastMessage(), "Enter Start");
    EXPECT_EQ(prompter->messages.back().title, "Warning");
    EXPECT_EQ(QApplication::focusWidget(), tr->tb_Trans[0]);

    // Everything but the Step Size, which is 0.
    ds::TransducerPanel p;
    p.tb_Trans[0] = "-25";
    p.tb_Trans[5] = "100";
    p.tb_Trans[6] = "0";
    p.tb_Trans[2] = "4";
    p.tb_Trans[7] = "20";
    p.tb_Trans[4] = "4";
    p.tb_Trans[8] = "0.5";
    p.rtb_Trans_I_units = QString::fromUtf8("\xC2\xB0" "C");
    p.rtb_Trans_O_units = "mA";
    tr->setFields(p);
    tr->cmd_T_OK->click();
    EXPECT_EQ(lastMessage(), "Enter Step size");
    EXPECT_EQ(QApplication::focusWidget(), tr->tb_Trans[6]);

    struct Case {
        void (*change)(ds::TransducerPanel&);
        const char* message;
    };
    const Case refused[] = {
        {[](ds::TransducerPanel& q) { q.tb_Trans[5].clear(); }, "Enter End"},
        {[](ds::TransducerPanel& q) { q.tb_Trans[7].clear(); }, "Enter Output End Point"},
        {[](ds::TransducerPanel& q) { q.rtb_Trans_O_units.clear(); }, "Enter output units"},
        {[](ds::TransducerPanel& q) { q.tb_Trans[4].clear(); }, "Please enter the resolution."},
        {[](ds::TransducerPanel& q) { q.tb_Trans[5] = "-25.0"; }, "The input Start and End values must differ."},
    };
    p.tb_Trans[6] = "25";
    for (const Case& c : refused) {
        ds::TransducerPanel q = p;
        c.change(q);
        tr->setFields(q);
        tr->cmd_T_OK->click();
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(w->designer().steps().rows(), 1) << c.message;
    }

    // The example's inputs give its six rows.
    prompter->messages.clear();
    tr->setFields(p);
    tr->cmd_T_OK->click();
    EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();
    EXPECT_EQ(column(Col::InputValue),
              (QStringList{"-25.0000", "0.0000", "25.0000", "50.0000", "75.0000", "100.0000"}));
    EXPECT_EQ(column(Col::TestValue),
              (QStringList{"4.0000", "7.2000", "10.4000", "13.6000", "16.8000", "20.0000"}));
    EXPECT_EQ(column(Col::LowLimit),
              (QStringList{"3.9800", "7.1640", "10.3480", "13.5320", "16.7160", "19.9000"}));
    EXPECT_EQ(column(Col::HighLimit),
              (QStringList{"4.0200", "7.2360", "10.4520", "13.6680", "16.8840", "20.1000"}));
    EXPECT_TRUE(w->f_TransWiz->isVisible()) << "the panel stays open";
}

// ---- the instruction panel ------------------------------------------------------------

// Answers the instruction-type chooser with a kind (or Cancel).
void chooseType(ScriptedPrompter& sp, int kind) {
    sp.onDialog([kind](QDialog& d) {
        auto* c = qobject_cast<instructions::frm_Select_Instructions*>(&d);
        if (!c) return int(QDialog::Rejected);
        if (kind < 0) {
            c->CancelButton->click();
        } else {
            c->optInstType[size_t(kind)]->click();
            c->cmd_select->click();
        }
        return c->result();
    });
}

void answerWebBox(ScriptedPrompter& sp, const QString& text) {
    sp.onDialog([text](QDialog& d) {
        auto* box = qobject_cast<QInputDialog*>(&d);
        if (!box) return int(QDialog::Rejected);
        box->setTextValue(text);
        return int(QDialog::Accepted);
    });
}

TEST_F(DesignerPanels, InstructionPanelChoosesAndPreviewsALink) {
    w->chk_Instructions->click();
    InstructionPanelUi* ip = w->instructionPanel;
    const QPoint marker = ip->pic_RadioButton->pos();

    // A cancelled choice changes nothing.
    chooseType(*prompter, -1);
    ip->cmd_Inst_Select->click();
    EXPECT_EQ(w->editor().instLink().InstType, ds::InstNone);
    EXPECT_FALSE(w->editor().IsDirty);
    EXPECT_EQ(ip->pic_RadioButton->pos(), marker);

    // A web address, trimmed, marks the datasheet changed.
    chooseType(*prompter, 3);
    answerWebBox(*prompter, QStringLiteral("  https://x  "));
    ip->cmd_Inst_Select->click();
    EXPECT_EQ(w->editor().instLink().InstType, ds::InstWeb);
    EXPECT_EQ(w->editor().instLink().InstSource, "https://x");
    EXPECT_EQ(ip->lbl_Filespec->text(), "https://x");
    EXPECT_EQ(ip->pic_RadioButton->y(), ip->lbl_RadioButton[3]->y());
    EXPECT_TRUE(w->editor().IsDirty);
    EXPECT_TRUE(ip->cmd_ExtPreview->isEnabled());
    EXPECT_TRUE(ip->cmd_Inst_Clear->isEnabled());
    screenshot("instruction-panel-web");
    platform::RecordingDesktopOpener opener;
    ip->cmd_ExtPreview->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toString(), "https://x");
    opener.succeed = false;
    ip->cmd_ExtPreview->click();
    EXPECT_EQ(lastMessage(), "Invalid web address.");
    EXPECT_EQ(prompter->messages.back().title, "Notice:");

    // Reset asks and removes the link.
    prompter->answer(MsgAnswer::OK);
    ip->cmd_Inst_Clear->click();
    EXPECT_EQ(w->editor().instLink().InstType, ds::InstNone);
    EXPECT_TRUE(ip->lbl_Filespec->text().isEmpty());
    EXPECT_FALSE(ip->cmd_ExtPreview->isEnabled());
}

// An instruction file whose name looks like HTML shows as named in the
// panel's file box, and nothing an <img> of the name names is opened (a
// FIFO nobody writes to would hang the program).
TEST_F(DesignerPanels, AFileNameThatLooksLikeHtmlShowsAsNamed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::Fifo fifo(folder.filePath("pipe"));
    const QString file = folder.filePath("<img src=pipe><b>x.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    test::OpenWatch watch(folder.path());
    w->chk_Instructions->click();
    InstructionPanelUi* ip = w->instructionPanel;
    chooseType(*prompter, 2);
    prompter->file(file);
    ip->cmd_Inst_Select->click();
    w->grab();
    EXPECT_EQ(w->editor().instLink().InstSource.toStdString(), file.toStdString());
    EXPECT_EQ(ip->lbl_Filespec->text().toStdString(), file.toStdString());
    EXPECT_EQ(ip->lbl_Filespec->textFormat(), Qt::PlainText);
    EXPECT_EQ(watch.opened(), QStringList());
    ASSERT_TRUE(QDir::setCurrent(before));
}

TEST_F(DesignerPanels, InstructionFilePreviewChecksTheFileAgain) {
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("procedure.pdf"));
    const QString program = dir.filePath(QStringLiteral("setup.exe"));
    for (const QString& p : {doc, program}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    w->chk_Instructions->click();
    InstructionPanelUi* ip = w->instructionPanel;
    platform::RecordingDesktopOpener opener;

    // An executable is refused when it is chosen ...
    chooseType(*prompter, 2);
    prompter->file(program);
    ip->cmd_Inst_Select->click();
    EXPECT_NE(w->editor().instLink().InstSource, program);
    // ... and when a stored link names one.
    w->editor().instLink() = {ds::InstFile, program};
    ds::InstructionPanel shown = w->editor().instructionPanel();
    shown.filespec = program;
    shown.previewEnabled = true;
    w->editor().setInstructionPanel(shown);
    ip->cmd_ExtPreview->click();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(lastMessage(), "This type of file cannot used.");

    // A document is opened; once deleted, it cannot be located.
    chooseType(*prompter, 2);
    prompter->file(doc);
    ip->cmd_Inst_Select->click();
    ASSERT_EQ(w->editor().instLink().InstSource, doc);
    ip->cmd_ExtPreview->setEnabled(true);
    ip->cmd_ExtPreview->click();
    ASSERT_EQ(opener.opened.size(), 1);
    QFile::remove(doc);
    ip->cmd_ExtPreview->click();
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Cannot locate document\"") + doc + QStringLiteral("\""));
    EXPECT_EQ(prompter->messages.back().title, "Notice");
}

// ---- the examples ------------------------------------------------------------------------

TEST_F(DesignerPanels, EveryExampleLoadsCleanAndPassesTheCheck) {
    const char* captions[] = {"Datasheet Designer [4 Line Datasheet]", "Datasheet Designer [test-types]",
                              "Datasheet Designer [drevant 7Q31B dmm]", "Datasheet Designer [pressure gauge]",
                              "Datasheet Designer [ammeter]", "Datasheet Designer [micrometer]",
                              "Datasheet Designer [transmitter]"};
    const int rowCounts[] = {4, 11, 11, 6, 4, 10, 9};
    for (int i = 0; i < ExampleCount; ++i) {
        SCOPED_TRACE(exampleMenuCaption(Example(i)));
        EXPECT_EQ(w->mnuExample[size_t(i)]->text(), exampleMenuCaption(Example(i)));
        w->mnuExample[size_t(i)]->trigger();
        EXPECT_TRUE(prompter->messages.empty()) << lastMessage().toStdString();
        EXPECT_EQ(w->windowTitle(), captions[i]);
        EXPECT_EQ(w->designer().steps().rows(), rowCounts[i]);
        EXPECT_FALSE(w->editor().IsDirty);
        EXPECT_TRUE(w->designer().IsNewDS);
        EXPECT_TRUE(w->editor().Current_Datasheet_ID.isEmpty());
        EXPECT_FALSE(w->cmd_Save_Procedure->isEnabled());
        EXPECT_FALSE(w->mnuSaveAs->isEnabled());
        EXPECT_TRUE(w->cmd_CheckDS->isEnabled());
        EXPECT_EQ(w->chk_Transducer->isChecked(), i == 6);
        EXPECT_EQ(w->editor().dsInfo().DataSheetType, i == 6 ? 1 : 0);
        EXPECT_EQ(cell(0, Col::TestStep), "1.00");
        EXPECT_EQ(w->Grid->currentRow(), 0);
        const bool passed = i == 6 ? w->editor().CheckTransducerDS() : w->editor().CheckDS();
        EXPECT_TRUE(passed) << lastMessage().toStdString();
        prompter->messages.clear();
        if (i == 6) screenshot("example-transducer");
        if (i == 1) screenshot("example-test-types");
    }
    // The transducer example's rows and the fields it leaves in the wizard.
    EXPECT_EQ(column(Col::TestValue).mid(2, 6),
              (QStringList{"4.0000", "7.2000", "10.4000", "13.6000", "16.8000", "20.0000"}));
    EXPECT_EQ(cell(8, Col::TestDesc), "Done - Return to tool crib");
    EXPECT_EQ(cell(0, Col::TestValue), "Check water proof seals");
    EXPECT_EQ(tr->tb_Trans[0]->text(), "-25");
    EXPECT_EQ(tr->rtb_Trans_O_units->text(), "mA");
}

TEST_F(DesignerPanels, ExamplesUnderACommaAndOverAChangedDatasheet) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    w->mnuExample[0]->trigger();
    EXPECT_EQ(cell(0, Col::TestValue), "1,00");
    EXPECT_EQ(cell(0, Col::LowLimit), "0,98");
    EXPECT_EQ(cell(0, Col::HighLimit), "1,02");
    EXPECT_EQ(cell(0, Col::Uncertainty), "1,1 mv");
    EXPECT_EQ(cell(3, Col::HighLimit), "4,08");
    w->mnuExample[1]->trigger();
    EXPECT_EQ(cell(3, Col::TestValue), "Reading between 1,25 and 3,47");
    EXPECT_EQ(cell(6, Col::LowLimit), "10,80");
    w->mnuExample[5]->trigger();
    EXPECT_EQ(w->designer().steps().text(2, Col::HighLimit), "5.0 ") << "the trailing blank stays";

    // A changed datasheet: Cancel keeps it, OK replaces it.
    w->editor().MakeDirty();
    const QString title = w->windowTitle();
    prompter->answer(MsgAnswer::Cancel);
    w->mnuExample[4]->trigger();
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(lastMessage(), "Overwrite the existing Datasheet?");
    EXPECT_EQ(prompter->messages.back().title, "Warning...");
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_TRUE(w->editor().IsDirty);
    prompter->answer(MsgAnswer::OK);
    w->mnuExample[4]->trigger();
    EXPECT_EQ(w->windowTitle(), "Datasheet Designer [ammeter]");
    EXPECT_FALSE(w->editor().IsDirty);
}

} // namespace

// The Test Wizard's captions in the user's language, each state of its
// switches ("Start Value", "End Value" and "% Reading" stayed English), and
// the panels shown walked like every window: no text left in English, no
// Alt letter shared.
TEST(DesignerPanelsLanguage, TheWizardsSpeakTheUsersLanguageInEveryState) {
    core::resetState();
    tsl::test::switchTo(tsl::test::kLanguages[4]);
    {
        ScriptedPrompter prompter;
        frm_Editor w;
        w.popupMenu = [](QMenu*, const QPoint&) {};
        w.show();
        QCoreApplication::processEvents();
        w.chk_Wizard->click();
        QCoreApplication::processEvents();
        TestWizard* tw = w.testWizard;
        EXPECT_EQ(tw->Label1->text(), QString::fromUtf8("% Messwert"));
        tw->chk_MultiLine->click();
        EXPECT_EQ(tw->Label9->text(), QStringLiteral("Startwert"));
        EXPECT_EQ(tw->Label10->text(), QStringLiteral("Endwert"));
        tw->chk_MultiLine->click();
        EXPECT_EQ(tw->Label10->text(), QStringLiteral("Skalenendwert"));
        tw->chK_PPM_Reading->click();
        EXPECT_EQ(tw->Label1->text(), QStringLiteral("PPM Messwert"));
        tw->chk_PPM_Range->click();
        EXPECT_EQ(tw->Label4->text(), QStringLiteral("PPM EW"));
        QStringList english = tsl::test::untranslatedTexts(&w);
        EXPECT_TRUE(english.isEmpty()) << english.join("\n").toStdString();
        QStringList clashes = tsl::test::mnemonicClashes(&w);
        EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
        // The Transducer wizard.
        w.chk_Transducer->click();
        QCoreApplication::processEvents();
        english = tsl::test::untranslatedTexts(&w);
        EXPECT_TRUE(english.isEmpty()) << english.join("\n").toStdString();
        clashes = tsl::test::mnemonicClashes(&w);
        EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n").toStdString();
        w.editor().IsDirty = false;
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    core::resetState();
}
