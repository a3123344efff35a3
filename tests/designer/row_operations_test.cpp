// The designer's row operations, step numbering, enabled states and the
// test-type list's decisions, run without a window.
#include "core/state.h"
#include "designer/designer.h"
#include "dialog_check.h"
#include "fake_window.h"
#include "platform/ui/error_window.h"
#include "platform/ui/prompters.h"
#include "settings_folder.h"
#include "full_file_system.h"

#include <QFile>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QLabel>
#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::designer;
using designer::testing::FakeWindow;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
namespace Col = ds::Col;

namespace {

class RowOps : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::globals().StepNumberFormat = QStringLiteral("1.00");
        core::appOptions().AutoRenumber = false;
    }
    void TearDown() override { core::resetState(); }

    // Rows of (label, type, test value) in the stored form; a null label
    // where `label` is nullptr.
    void rows(std::initializer_list<std::tuple<const char*, int, const char*>> list) {
        ds::StepArray& a = d.steps();
        a.redim(int(list.size()));
        int r = 0;
        for (const auto& [label, type, value] : list) {
            a.set(r, Col::TestStep, label ? QVariant(QString::fromUtf8(label)) : QVariant());
            a.set(r, Col::TestType, type);
            a.set(r, Col::TestValue, QString::fromUtf8(value));
            ++r;
        }
    }
    QStringList labels() const {
        QStringList out;
        for (int r = 0; r < d.steps().rows(); ++r) out << d.steps().text(r, Col::TestStep);
        return out;
    }
    QString shown(int r, int c) const { return d.editor().shownText(r, c); }

    Designer d;
    FakeWindow w{d};
    ScriptedPrompter prompter;
};

TEST_F(RowOps, RenumberingCountsLettersAndDigitsFromTheFormat) {
    const struct {
        const char* format;
        std::vector<const char*> labels;
    } cases[] = {
        {"A-99", {"A-99", "B-00", "B-01"}},
        {"Z9", {"Z9", "AA0", "AA1"}},
        {"Step 9", {"Step 9", "Steq 0", "Steq 1"}},
        {"#9.99", {"#9.99", "#10.00", "#10.01"}},
        {"-", {"-", "-1", "-2"}},
        {"1.09", {"1.09", "1.10", "1.11"}},
    };
    for (const auto& c : cases) {
        rows({{"x", 1, "1"}, {nullptr, 7, ""}, {"", 0, ""}});
        core::globals().StepNumberFormat = QString::fromUtf8(c.format);
        d.Renumber_Rows();
        QStringList expected;
        for (const char* l : c.labels) expected << QString::fromUtf8(l);
        EXPECT_EQ(labels(), expected) << c.format;
        EXPECT_TRUE(d.editor().IsDirty);
        EXPECT_TRUE(w.enables.commands.cmd_CheckDS);
    }
}

TEST_F(RowOps, MultiplyScalesACopyByTenWithTheUsersSeparator) {
    core::globals().DecimalSymbol = QStringLiteral(",");
    rows({{"1.00", 1, "2.5"}});
    d.steps().set(0, Col::LowLimit, "2.4");
    d.steps().set(0, Col::HighLimit, "2.6");
    w.row = 0;
    w.col = 5;
    d.DuplicateRow10();
    ASSERT_EQ(d.steps().rows(), 2);
    EXPECT_EQ(shown(1, Col::TestValue), "25");
    EXPECT_EQ(shown(1, Col::LowLimit), "24");
    EXPECT_EQ(shown(1, Col::HighLimit), "26");
    EXPECT_EQ(shown(0, Col::TestValue), "2,5");   // the original stays
    EXPECT_EQ(w.row, 1);                           // the copy is current
    EXPECT_EQ(w.col, Col::TestDesc);
    EXPECT_EQ(w.first, 1);
    EXPECT_EQ(d.steps().text(1, Col::TestStep), "1.00");
    EXPECT_EQ(w.autoSized, (QList<int>{3, 5, 7, 8}));

    // Ctrl held on the Multiply button divides, once.
    w.row = 0;
    d.cmd_Mult_KeyDown(Qt::ControlModifier);
    d.DuplicateRow10();
    EXPECT_EQ(shown(1, Col::TestValue), "0,25");
    EXPECT_EQ(shown(1, Col::LowLimit), "0,24");
    EXPECT_EQ(shown(1, Col::HighLimit), "0,26");
    EXPECT_FALSE(d.MultiplyCtrlHeld);
    EXPECT_TRUE(d.editor().IsDirty);
}

TEST_F(RowOps, MultiplyTurnsBlankNumbersToZeroAndLeavesNullAlone) {
    rows({{"1.00", 2, "10"}, {"1.01", 1, "5"}});
    // Row 0 was made in the designer: blank low limit and input value.
    d.steps().set(0, Col::HighLimit, "12");
    // Row 1 came from the database: a null input value.
    d.steps().set(1, Col::InputValue, QVariant());
    d.steps().set(1, Col::LowLimit, "4.5");
    d.steps().set(1, Col::HighLimit, "5.5");
    w.row = 0;
    d.DuplicateRow10();
    EXPECT_EQ(d.steps().text(1, Col::LowLimit), "0");
    EXPECT_EQ(d.steps().text(1, Col::InputValue), "0");
    EXPECT_EQ(d.steps().text(1, Col::HighLimit), "120");
    w.row = 2;
    d.DuplicateRow10();
    EXPECT_TRUE(d.steps().isNull(3, Col::InputValue));
    EXPECT_EQ(d.steps().text(3, Col::TestValue), "50");
}

TEST_F(RowOps, MultiplyWritesNoExponentAndCopiesOtherTypesExactly) {
    rows({{"1.00", 1, "0.0000001"}, {"1.01", 4, "Is 10 shown?"}, {"1.02", 1, "  "}});
    d.cmd_Mult_KeyDown(Qt::ControlModifier);
    w.row = 0;
    d.DuplicateRow10();
    EXPECT_EQ(d.steps().text(1, Col::TestValue), "0.00000001");
    w.row = 2;
    d.DuplicateRow10();
    EXPECT_EQ(d.steps().text(3, Col::TestValue), "Is 10 shown?");
    EXPECT_EQ(d.steps().step(3), d.steps().step(2));
    // A blank test value: nothing happens, Ctrl stays in force.
    const int count = d.steps().rows();
    d.cmd_Mult_KeyDown(Qt::ControlModifier);
    w.row = 4;
    d.DuplicateRow10();
    EXPECT_EQ(d.steps().rows(), count);
    EXPECT_TRUE(d.MultiplyCtrlHeld);
}

TEST_F(RowOps, CopyNeedsATestValueExceptForEnterText) {
    rows({{"1.00", 0, ""}, {"1.01", 7, ""}, {"1.02", 9, ""}, {"1.03", 1, "5"}});
    for (int r : {0, 1}) {
        w.row = r;
        d.DuplicateRow();
        EXPECT_EQ(d.steps().rows(), 4) << r;
    }
    w.row = 2;
    d.DuplicateRow();
    ASSERT_EQ(d.steps().rows(), 5);
    EXPECT_EQ(d.steps().step(3), d.steps().step(2));
    EXPECT_EQ(labels(), (QStringList{"1.00", "1.01", "1.02", "1.02", "1.03"}));
    EXPECT_EQ(w.row, 3);
    EXPECT_TRUE(w.enables.cmd_Insert_line);
    core::appOptions().AutoRenumber = true;
    w.row = 4;
    d.DuplicateRow();
    EXPECT_EQ(labels(), (QStringList{"1.00", "1.01", "1.02", "1.03", "1.04", "1.05"}));
}

TEST_F(RowOps, InsertPutsANewRowAtTheCurrentStep) {
    rows({{"1.00", 1, "1"}, {"1.01", 1, "2"}});
    w.row = 0;
    w.col = 5;
    d.cmd_Insert_line_Click();
    ASSERT_EQ(d.steps().rows(), 3);
    EXPECT_EQ(d.steps().testType(0), 1);
    EXPECT_EQ(d.steps().text(0, Col::TestStep), "");   // no renumbering
    EXPECT_EQ(d.steps().text(1, Col::TestValue), "1");
    EXPECT_EQ(w.row, 0);
    EXPECT_EQ(w.col, Col::TestDesc);
    EXPECT_TRUE(d.editor().IsDirty);

    // Ctrl+I leaves the new row's type blank.
    w.row = 2;
    const GridKeyDecision k = d.Grid_KeyDown(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(k.action, GridKeyAction::Insert);
    ASSERT_EQ(d.steps().rows(), 4);
    EXPECT_EQ(d.steps().testType(2), -1);
    EXPECT_EQ(d.steps().text(3, Col::TestValue), "2");
    EXPECT_EQ(w.col, Col::TestType);
}

TEST_F(RowOps, AppendAddsATypeOneRowAtTheEnd) {
    rows({{"1.00", 4, "On?"}});
    w.row = 0;
    d.cmd_Append_Line_Click();
    ASSERT_EQ(d.steps().rows(), 2);
    EXPECT_EQ(d.steps().testType(1), 1);
    EXPECT_EQ(w.row, 1);
    EXPECT_EQ(w.col, Col::TestDesc);
    core::appOptions().AutoRenumber = true;
    d.Grid_KeyDown(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(labels(), (QStringList{"1.00", "1.01", "1.02"}));
    EXPECT_EQ(w.col, Col::TestType);
}

TEST_F(RowOps, DeleteAsksByLabelAndNeverDeletesTheLastRow) {
    rows({{"1.00", 1, "1"}});
    d.DeletefTrueRow();
    d.Grid_KeyDown(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(d.steps().rows(), 1);

    rows({{nullptr, 1, "1"}, {"", 1, "2"}, {"1.02", 1, "3"}});
    const struct {
        int row;
        const char* prompt;
    } cases[] = {{0, "Really delete the current row?"}, {1, "Really delete test \"\"?"}, {2, "Really delete test \"1.02\"?"}};
    for (const auto& c : cases) {
        prompter.messages.clear();
        prompter.answer(MsgAnswer::Cancel);
        d.editor().MakeClean();
        w.row = c.row;
        d.DeletefTrueRow();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, c.prompt);
        EXPECT_EQ(prompter.messages[0].title, "Warning");
        EXPECT_EQ(prompter.messages[0].buttons, platform::MsgButtons::OKCancel);
        EXPECT_EQ(prompter.messages[0].defaultButton, 1);
        EXPECT_EQ(d.steps().rows(), 3);
        // Cancelled: nothing has changed.
        EXPECT_FALSE(d.editor().IsDirty);
        EXPECT_FALSE(w.enables.commands.cmd_CheckDS);
    }
    prompter.answer(MsgAnswer::OK);
    w.row = 2;
    d.DeletefTrueRow();
    EXPECT_EQ(d.steps().rows(), 2);
    EXPECT_EQ(w.row, 1);   // the new last row

    // The Delete button renumbers afterwards when automatic, but not after
    // Cancel, which leaves the labels as typed.
    core::appOptions().AutoRenumber = true;
    prompter.answer(MsgAnswer::Cancel);
    w.row = 0;
    d.editor().MakeClean();
    const QStringList typed = labels();
    d.cmd_Delete_line_Click();
    EXPECT_EQ(labels(), typed);
    EXPECT_FALSE(d.editor().IsDirty);
    prompter.answer(MsgAnswer::OK);
    d.cmd_Delete_line_Click();
    EXPECT_EQ(labels(), (QStringList{"1.00"}));
    EXPECT_TRUE(d.editor().IsDirty);
}

TEST_F(RowOps, DeleteAllLeavesOneCleanRow) {
    rows({{"A", 1, "1"}, {"B", 4, "On?"}});
    d.editor().Current_Datasheet_ID = QStringLiteral("{KEY}");
    d.editor().MakeDirty();
    prompter.answer(MsgAnswer::Cancel);
    d.Command2_Click();
    EXPECT_EQ(d.steps().rows(), 2);

    prompter.answer(MsgAnswer::OK);
    d.Command2_Click();
    EXPECT_EQ(prompter.messages.back().text, "Really clear worksheet?");
    ASSERT_EQ(d.steps().rows(), 1);
    EXPECT_EQ(d.steps().text(0, Col::TestStep), "1.00");
    EXPECT_EQ(d.steps().testType(0), 1);
    for (int c = Col::TestDesc; c <= Col::Uncertainty; ++c)
        if (c != Col::TestType) {
            EXPECT_EQ(d.steps().text(0, c), "") << c;
        }
    EXPECT_FALSE(d.editor().IsDirty);
    EXPECT_TRUE(d.editor().Current_Datasheet_ID.isEmpty());
    EXPECT_FALSE(w.enables.cmd_Insert_line);
    EXPECT_EQ(w.col, Col::TestDesc);
    // Ctrl+I does nothing while Insert is off; Controls_Enabled turns it on.
    d.Grid_KeyDown(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(d.steps().rows(), 1);
    d.Controls_Enabled(true);
    EXPECT_TRUE(w.enables.cmd_Insert_line);

    core::appOptions().AutoRenumber = true;
    prompter.answer(MsgAnswer::OK);
    d.Command2_Click();
    EXPECT_TRUE(d.editor().IsDirty);
}

TEST_F(RowOps, ControlsEnabledSwitchesTheGridAndTheRowButtonsOnly) {
    d.editor().MakeDirty();
    d.Controls_Enabled(false);
    Enables off;
    off.commands = w.enables.commands;
    off.Grid = off.cmd_OpenDS = off.cmd_Insert_line = off.cmd_Append_Line = off.cmd_DupLine = off.cmd_Mult =
        off.cmd_Delete_line = false;
    EXPECT_EQ(w.enables, off);
    EXPECT_TRUE(w.enables.commands.cmd_CheckDS);   // Check is not touched
    EXPECT_TRUE(w.enables.mnuOpen);                // nor the menu item
    d.Controls_Enabled(true);
    EXPECT_TRUE(w.enables.cmd_OpenDS && w.enables.Grid && w.enables.cmd_Mult);
}

TEST_F(RowOps, TestStepFormatIsStoredTrimmedAndRenumbersAlways) {
    rows({{"", 1, "1"}, {"", 1, "2"}});
    prompter.onDialog([](QDialog& dlg) {
        static_cast<QInputDialog&>(dlg).setTextValue(QStringLiteral(" 2.00 "));
        return int(QDialog::Accepted);
    });
    d.mnuTestStepFormat_Click();
    EXPECT_EQ(labels(), (QStringList{" 2.00 ", " 2.01 "}));
    EXPECT_EQ(platform::UserSettings().value("Settings/TestStepFormat"), "2.00");
    EXPECT_EQ(core::globals().StepNumberFormat, " 2.00 ");

    // Cancelled: the rows are renumbered from the format as it was.
    d.steps().set(0, Col::TestStep, "x");
    d.mnuTestStepFormat_Click();
    EXPECT_EQ(labels(), (QStringList{" 2.00 ", " 2.01 "}));
}

// A format whose labels a step cannot store is refused at the prompt, which
// asks again with the refused answer to shorten; the datasheet can then be
// saved on every engine.
// The prompt for the format asks in the user's language, in a box whose
// buttons have their Alt letters.
// A format given on a disk that takes no more (a full file system where one
// can be mounted, and the file-size limit) numbers the steps all the same;
// the user's settings file stays as it was, and the failure is said after
// the steps are numbered, naming the file and the cause.
TEST_F(RowOps, TestStepFormatOnAFullDiskNumbersTheStepsAndSaysItWasNotKept) {
    QTemporaryDir tmp;
    for (const test::FullDisk::Way way : test::FullDisk::kWays) {
        test::FullDisk disk(way, tmp.path());
        SCOPED_TRACE(disk.name());
        if (!disk.ok()) continue;
        const test::SettingsFolder folder(disk.folder());
        const QString file = platform::UserSettings::programFile();
        platform::UserSettings::Values kept{{"Settings/TestStepFormat", "1.00"}};
        for (int i = 0; i < 60; ++i) kept.emplace_back(QStringLiteral("WrdProc/item%1.CHECKED").arg(i), "True");
        ASSERT_TRUE(platform::UserSettings().setValues(kept));
        const auto contents = [&file] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = contents();
        ASSERT_GT(before.size(), 1000);
        rows({{"", 1, "1"}, {"", 1, "2"}});
        prompter.messages.clear();
        prompter.onDialog([](QDialog& dlg) {
            static_cast<QInputDialog&>(dlg).setTextValue(QStringLiteral("A-1"));
            return int(QDialog::Accepted);
        });
        disk.whileFull([&] { d.mnuTestStepFormat_Click(); });
        EXPECT_EQ(labels(), (QStringList{"A-1", "A-2"}));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text.toStdString(),
                  QStringLiteral("Your settings were not saved.\r\n\r\nThe file %1 cannot be written: %2")
                      .arg(file, disk.isFileSystem() ? QStringLiteral("the disk is full")
                                                     : QStringLiteral("the file would be larger than the system "
                                                                      "allows"))
                      .toStdString());
        EXPECT_EQ(prompter.messages[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(contents(), before);
        // With room: kept.
        prompter.onDialog([](QDialog& dlg) {
            static_cast<QInputDialog&>(dlg).setTextValue(QStringLiteral("B-1"));
            return int(QDialog::Accepted);
        });
        d.mnuTestStepFormat_Click();
        EXPECT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(platform::UserSettings().value("Settings/TestStepFormat"), "B-1");
    }
}

TEST_F(RowOps, TestStepFormatAsksInTheUsersLanguage) {
    rows({{"", 1, "1"}});
    for (const test::Language& l : test::kLanguages) {
        test::switchTo(l);
        QStringList said;
        QStringList faults;
        prompter.onDialog([&](QDialog& dlg) {
            said << static_cast<QInputDialog&>(dlg).labelText();
            faults = test::windowFaults(&dlg, QStringLiteral("step-format"));
            return int(QDialog::Rejected);
        });
        d.mnuTestStepFormat_Click();
        ASSERT_EQ(said.size(), 1) << l.name;
        const QStringList english = test::untranslatedMessages(said);
        EXPECT_TRUE(english.isEmpty()) << l.name << ": " << english.join(", ").toStdString();
        // The box itself: its buttons in the language, each with its letter.
        EXPECT_TRUE(faults.isEmpty()) << l.name << ":\n  " << faults.join("\n  ").toStdString();
    }
    test::switchTo(test::kLanguages[0]);
}

TEST_F(RowOps, TestStepFormatRefusesLabelsLongerThanAStepHolds) {
    rows({{"", 1, "1"}, {"", 1, "2"}, {"", 1, "3"}});
    QStringList offered;
    auto answer = [&](const char* text) {
        prompter.onDialog([&offered, text](QDialog& dlg) {
            auto& box = static_cast<QInputDialog&>(dlg);
            offered << box.textValue();
            box.setTextValue(QString::fromUtf8(text));
            return int(QDialog::Accepted);
        });
    };
    answer("Calibration-01");
    answer("99999999998");   // 11 characters, but the third label has 12
    answer("Cal-01");
    d.mnuTestStepFormat_Click();
    EXPECT_EQ(offered, (QStringList{"1.00", "Calibration-01", "99999999998"}));
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text,
              "A step label holds at most 11 characters; this format gives the label \"Calibration-01\".");
    EXPECT_EQ(prompter.messages[0].title, "Tessaly");
    EXPECT_EQ(prompter.messages[1].text,
              "A step label holds at most 11 characters; this format gives the label \"100000000000\".");
    EXPECT_EQ(labels(), (QStringList{"Cal-01", "Cal-02", "Cal-03"}));
    EXPECT_EQ(core::globals().StepNumberFormat, "Cal-01");
    EXPECT_EQ(platform::UserSettings().value("Settings/TestStepFormat"), "Cal-01");

    // Cancelled after a refusal: the format stays, and the rows are
    // renumbered from it all the same. Eleven characters fit.
    prompter.messages.clear();
    answer("Calibration-01");
    d.mnuTestStepFormat_Click();
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(labels(), (QStringList{"Cal-01", "Cal-02", "Cal-03"}));
    answer("Calibrat-01");
    d.mnuTestStepFormat_Click();
    EXPECT_EQ(labels(), (QStringList{"Calibrat-01", "Calibrat-02", "Calibrat-03"}));
}

TEST_F(RowOps, PositionCursorScrollsAsLittleAsNeeded) {
    d.steps().redim(40);
    w.shown = 10;
    w.first = 5;
    d.PositionCursorAt(3);
    EXPECT_EQ(w.first, 3);
    EXPECT_EQ(w.row, 3);
    d.PositionCursorAt(8);
    EXPECT_EQ(w.first, 3);
    d.PositionCursorAt(20);
    EXPECT_EQ(w.first, 11);
    EXPECT_EQ(w.row, 20);
    d.PositionCursorOnBottomRow();
    EXPECT_EQ(w.first, 30);
    EXPECT_EQ(w.row, 39);
}

TEST_F(RowOps, HeadingClickSortsByLabelAsTextAndOnlyMarksChanged) {
    rows({{"2.00", 1, "1"}, {"1.2", 1, "2"}, {"1.10", 1, "3"}, {"1.00", 1, "4"}});
    const Enables before = w.enables;
    d.Grid_HeadClick(5);
    EXPECT_EQ(labels(), (QStringList{"2.00", "1.2", "1.10", "1.00"}));
    EXPECT_FALSE(d.editor().IsDirty);
    d.Grid_HeadClick(0);
    EXPECT_EQ(labels(), (QStringList{"1.00", "1.10", "1.2", "2.00"}));
    EXPECT_EQ(d.steps().text(0, Col::TestValue), "4");   // rows move whole
    EXPECT_TRUE(d.editor().IsDirty);
    EXPECT_EQ(w.enables, before);
}

TEST_F(RowOps, TestTypeListWritesOnlyWhatItShould) {
    rows({{"1.00", 1, "10"}});
    w.row = 0;
    w.col = Col::TestType;
    d.editor().FormActivated = true;
    d.PopupTestTypelistBox();
    EXPECT_TRUE(w.listShown);
    EXPECT_EQ(w.listSelected, 1);
    d.lb_Test_Types_GotFocus();
    EXPECT_EQ(d.PreviousTestType, 1);

    // A click on the type in force writes nothing and changes no state.
    d.lb_Test_Types_MouseUp(1);
    EXPECT_FALSE(d.editor().IsDirty);
    EXPECT_FALSE(w.enables.commands.cmd_CheckDS);
    EXPECT_EQ(w.col, Col::TestValue);
    // Enter on it writes it again and marks the datasheet changed.
    w.col = Col::TestType;
    d.PopupTestTypelistBox();
    d.lb_Test_Types_Choose(1);
    EXPECT_TRUE(d.editor().IsDirty);
    EXPECT_TRUE(w.enables.commands.cmd_CheckDS);
    // Escape goes back to the type in force.
    EXPECT_EQ(d.lb_Test_Types_Escape(), 1);
    // A click on another type writes it and applies its rules.
    w.col = Col::TestType;
    d.PopupTestTypelistBox();
    d.steps().set(0, Col::LowLimit, "9");
    d.lb_Test_Types_MouseUp(2);
    EXPECT_EQ(d.steps().testType(0), 2);
    EXPECT_EQ(d.steps().text(0, Col::LowLimit), "");
    EXPECT_EQ(d.steps().text(0, Col::TestValue), "10");
}

// A choice belongs to the step the list was opened for: made after the
// cursor went to another step it still writes only into the list's step,
// and once the list is shut no Enter or click writes anything.
TEST_F(RowOps, TheTypeListWritesOnlyIntoTheStepItWasOpenedFor) {
    rows({{"1.00", 1, "10"}, {"2.00", 1, "20"}});
    d.editor().FormActivated = true;
    w.row = 1;
    w.col = Col::TestType;
    d.PopupTestTypelistBox();
    d.lb_Test_Types_GotFocus();
    EXPECT_EQ(d.testTypeListStep(), 1);
    w.row = 0;
    d.lb_Test_Types_Choose(ds::Label);
    EXPECT_EQ(d.steps().testType(1), ds::Label);
    EXPECT_EQ(d.steps().testType(0), 1);
    EXPECT_EQ(d.steps().text(0, Col::TestValue), "10");

    d.editor().MakeClean();
    w.row = 0;
    w.col = Col::TestType;
    d.PopupTestTypelistBox();
    d.testTypeListShut();
    d.lb_Test_Types_Choose(ds::Label);
    d.lb_Test_Types_MouseUp(ds::BoldLabel);
    EXPECT_EQ(d.steps().testType(0), 1);
    EXPECT_EQ(d.steps().text(0, Col::TestValue), "10");
    EXPECT_FALSE(d.editor().IsDirty);
}

// A type the list does not hold (stored by another program) opens the list
// on its first entry, as no type does: the list is where the user chooses
// the type that a save needs (no error window stands in the way).
TEST_F(RowOps, AnUnknownTypeOpensTheListOnItsFirstEntry) {
    rows({{"1.00", 12, "10"}});
    w.row = 0;
    w.col = Col::TestType;
    d.PopupTestTypelistBox();
    EXPECT_TRUE(w.listShown);
    EXPECT_EQ(w.listSelected, 0);
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
    // An empty type cell opens the list on Blank Line.
    w.listShown = false;
    d.steps().set(0, Col::TestType, QString());
    d.PopupTestTypelistBox();
    EXPECT_TRUE(w.listShown);
    EXPECT_EQ(w.listSelected, 0);
}

TEST_F(RowOps, TheListOpensAboveTheRowWhenItWouldRunPastTheGrid) {
    ListPlace p;
    p.gridLeft = 4;
    p.gridTop = 60;
    p.gridHeight = 300;
    p.rowHeight = 30;
    p.col1Left = 80;
    p.col1Width = 128;
    p.col2Width = 125;
    p.listHeight = 133;
    p.rowTop = 25;
    EXPECT_EQ(testTypeListRect(p), QRect(4 + 80 + 128 + 1, 60 + 25 + 30 + 1, 126, 133));
    p.rowTop = 205;   // the bottom row of the grid
    EXPECT_EQ(testTypeListRect(p), QRect(213, 60 + 205 + 1 - 133, 126, 133));
}

} // namespace
