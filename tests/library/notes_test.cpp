// The notes editor: its time stamp, its length limit and its closing rules.
#include "library/notes.h"
#include "library/ui/frm_BigTextBox.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "real_message_box.h"
#include "qt_print.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tsl::library;
using tsl::platform::MsgAnswer;
using tsl::platform::MsgButtons;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

// The German date is built by the same QLocale call the stamp uses, so the test checks only the
// blanks around it and the 24-hour time with its seconds.
TEST(NotesText, TimeStampIsDateAndLongTimeBetweenBlanks) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(timeStampText(when, de), " " + de.toString(when.date(), QLocale::ShortFormat) + " 14:07:09 ");
    // At midnight exactly the date stands alone.
    EXPECT_EQ(timeStampText(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), de),
              " " + de.toString(QDate(2024, 3, 5), QLocale::ShortFormat) + " ");
    // The long time carries seconds but no time-zone name.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // In the US locale 14:07:09 reads as 2:07:09 PM, followed by the closing blank.
    const QString stamp = timeStampText(when, us);
    EXPECT_TRUE(stamp.contains("2:07:09")) << stamp.toStdString();
    EXPECT_TRUE(stamp.endsWith("PM ")) << stamp.toStdString();
}

// No time stamp ends with the empty brackets of a time zone: the Spanish
// long time is "H:mm:ss (t)", and the note stored "5/3/2024 14:07:09 ()",
// the form the windows' own dates take too.
TEST(NotesText, TimeStampHasNoEmptyBracketsInAnyLanguage) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    // A default-constructed QLocale holds the current default, so it can be put back at the end;
    // otherwise later tests would run in the last language set.
    const QLocale before;
    for (const QLocale& l : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::Catalan, QLocale::Spain),
                             QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Chinese, QLocale::China)}) {
        SCOPED_TRACE(l.name().toStdString());
        QLocale::setDefault(l);
        // Both overloads are checked: the one given the locale, and the one that takes the default
        // set just above.
        for (const QString& stamp : {timeStampText(when, l), timeStampText(when)}) {
            EXPECT_FALSE(stamp.contains(QLatin1String("()"))) << stamp.toStdString();
            // The minutes and seconds are written in the locale's own form, so 07:09 is found
            // wherever its digits are written differently.
            EXPECT_TRUE(stamp.contains(l.toString(QTime(14, 7, 9), QStringLiteral("mm:ss")))) << stamp.toStdString();
            // Ending in "09 " shows that nothing, not even a zone in brackets, follows the
            // seconds.
            EXPECT_TRUE(stamp.endsWith(QLatin1String("09 "))) << stamp.toStdString();
        }
    }
    QLocale::setDefault(before);
}

TEST(NotesText, FittingPartAndLimit) {
    struct Case {
        QString typed;
        int length, selected, max;
        QString expected;
    };
    const Case cases[] = {
        {"abcd", 6, 0, 10, "abcd"},
        {"abcde", 6, 0, 10, "abcd"},
        {"abcde", 6, 3, 10, "abcde"},   // a selection makes room
        {"x", 10, 0, 10, ""},
        {"x", 12, 0, 10, ""},           // longer than the limit already
    };
    // Room is max minus length plus selected: "abcde" with length 6, no selection and max 10
    // leaves 4, giving "abcd"; with 3 selected the room is 7, so all five fit; at or past the
    // limit the room is zero or less and nothing fits.
    for (const Case& c : cases) EXPECT_EQ(fittingPart(c.typed, c.length, c.selected, c.max), c.expected);
    // A half is rounded to the even number (2.5 gives 2, 3.5 gives 4), and a negative limit gives
    // 0.
    EXPECT_EQ(maxCharacters(64000.f), 64000);
    EXPECT_EQ(maxCharacters(2.5f), 2);
    EXPECT_EQ(maxCharacters(3.5f), 4);
    EXPECT_EQ(maxCharacters(-1.f), 0);
}

class NotesEditorTest : public ::testing::Test {
protected:
    // The box is shown so that clicks, typed keys and close events reach it as they would on
    // screen.
    std::unique_ptr<frm_BigTextBox> open(const QString& text, float max) {
        BigTextInfoType in;
        in.Text = text;
        in.MaxLength = max;
        auto box = std::make_unique<frm_BigTextBox>(in);
        box->show();
        return box;
    }
};

TEST_F(NotesEditorTest, TimeStampIsCutAtTheLimit) {
    auto box = open("abcdef", 10);
    // "abcdef" and the stamp exceed 10, so only the blank and three characters of the stamp fit.
    box->Command1->click();
    EXPECT_EQ(box->textBox->toPlainText().size(), 10);
    EXPECT_TRUE(box->textBox->toPlainText().startsWith("abcdef "));
    EXPECT_TRUE(box->changed());
    // Typing and pasting stop at the limit too.
    QTest::keyClicks(box->textBox, "xyz");
    EXPECT_EQ(box->textBox->toPlainText().size(), 10);
    box->textBox->selectAll();
    QGuiApplication::clipboard()->setText("0123456789ABCDEF");
    // All ten characters are selected, so the room is 10 and only "0123456789" of the sixteen
    // pasted goes in.
    box->textBox->paste();
    EXPECT_EQ(box->textBox->toPlainText(), "0123456789");
}

TEST_F(NotesEditorTest, TimeStampReplacesTheSelection) {
    auto box = open("old note", 100);
    box->textBox->selectAll();
    box->Command1->click();
    EXPECT_FALSE(box->textBox->toPlainText().contains("old"));
    EXPECT_TRUE(box->textBox->toPlainText().startsWith(" "));
}

TEST_F(NotesEditorTest, ClosingUnchangedLeavesTheCallersRecord) {
    ScriptedPrompter p;
    auto box = open("as given", 100);
    box->close();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->info().Result, 0);
    EXPECT_EQ(box->info().Text, "as given");
    EXPECT_TRUE(p.messages.empty());
}

TEST_F(NotesEditorTest, ChangedTextAsksOnCancelAndOnTheCloseBox) {
    ScriptedPrompter p;
    // The answers are used in order: Cancel for the Cancel button, Cancel for the close box, and
    // Yes for the last close.
    p.answer(MsgAnswer::Cancel).answer(MsgAnswer::Cancel).answer(MsgAnswer::Yes);
    auto box = open("line one\r\nline two", 100);
    QTest::keyClicks(box->textBox, "!");
    box->cmd_Cancel->click();
    EXPECT_TRUE(box->isVisible());
    box->close();
    EXPECT_TRUE(box->isVisible());
    // The editor holds "\n" where the given text had "\r\n"; the text handed back has "\r\n"
    // again.
    EXPECT_EQ(box->textBox->toPlainText(), "line one\nline two!");
    ASSERT_EQ(p.messages.size(), 2u);
    EXPECT_EQ(p.messages[1].text, "The Approval notes has not been saved. Save now?");
    EXPECT_EQ(p.messages[1].title, "Warning");
    EXPECT_EQ(p.messages[1].icon, MsgIcon::Question);
    EXPECT_EQ(p.messages[1].buttons, MsgButtons::YesNoCancel);
    // Escape or the close button of the real question: as Cancel.
    for (const tsl::test::LeaveBy how : {tsl::test::LeaveBy::EscapeKey, tsl::test::LeaveBy::CloseButton}) {
        tsl::test::RealMessageBoxes boxes(how);
        box->close();
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(boxes.texts, QStringList{"The Approval notes has not been saved. Save now?"});
        EXPECT_FALSE(boxes.stuck());
        EXPECT_EQ(box->textBox->toPlainText(), "line one\nline two!");
    }
    box->close();   // Yes
    EXPECT_FALSE(box->isVisible());
    // Yes saves: Result stays 0 and the edited text replaces the caller's.
    EXPECT_EQ(box->info().Result, 0);
    EXPECT_EQ(box->info().Text, "line one\r\nline two!");
}

TEST_F(NotesEditorTest, NoReturnsMinusOne) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::No);
    auto box = open("kept", 100);
    QTest::keyClicks(box->textBox, "x");
    box->cmd_Cancel->click();
    EXPECT_FALSE(box->isVisible());
    // No closes without saving and sets Result to -1.
    EXPECT_EQ(box->info().Result, -1);
    // The question is asked once.
    box->close();
    EXPECT_EQ(p.messages.size(), 1u);
}

} // namespace
