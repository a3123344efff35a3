#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tsl::platform;

TEST(ScriptedPrompter, AnswersInOrderAndRecords) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::No).answer(MsgAnswer::Yes);
    EXPECT_EQ(prompter().message({"Save?", "T", MsgIcon::Question, MsgButtons::YesNo}), MsgAnswer::No);
    EXPECT_EQ(prompter().message({"Again?", "T", MsgIcon::Question, MsgButtons::YesNo}), MsgAnswer::Yes);
    // Unscripted: the default button.
    EXPECT_EQ(prompter().message({"Q", "", MsgIcon::Question, MsgButtons::YesNo, 1}), MsgAnswer::No);
    ASSERT_EQ(p.messages.size(), 3u);
    EXPECT_EQ(p.messages[1].text, "Again?");
}

TEST(ScriptedPrompter, DrivesDialogAndRestoresRealPrompter) {
    QtPrompter real;
    setPrompter(&real);
    {
        ScriptedPrompter p;
        QDialog d;
        d.setWindowTitle("Pick");
        auto* ok = new QPushButton("OK", &d);
        QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        p.onDialog([ok](QDialog& dlg) {
            EXPECT_TRUE(dlg.isVisible());
            ok->click();
            return dlg.result();
        });
        EXPECT_EQ(prompter().exec(d), QDialog::Accepted);
        EXPECT_EQ(p.dialogTitles, QStringList{"Pick"});
        QDialog d2;
        EXPECT_EQ(prompter().exec(d2), QDialog::Rejected);
    }
    EXPECT_NE(dynamic_cast<QtPrompter*>(&prompter()), nullptr);
    setPrompter(nullptr);
}

// Without an installed prompter (a tool without windows) nothing waits on a
// window: messages take their default button and dialogs are rejected.
TEST(HeadlessPrompter, AnswersWithoutAWindow) {
    ASSERT_EQ(installedPrompter(), nullptr);
    EXPECT_EQ(prompter().message({"Q", "", MsgIcon::Question, MsgButtons::YesNo, 1}), MsgAnswer::No);
    QDialog d;
    EXPECT_EQ(prompter().exec(d), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(prompter().input({"T", "Enter", "x"}).has_value());
}

// Just after a dialog over a modal window closed, no window is active for a
// moment: a message box (or dialog) without a parent then belongs to that
// modal window, not to the main window, which would be raised with it over
// the modal window as if that had vanished.
TEST(QtPrompterOwner, AfterADialogClosedTheModalWindowUnderItOwnsTheNextBox) {
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QDialog editor(&main, Qt::Window);
    editor.setModal(true);
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QDialog metadata(&editor);
    metadata.setModal(true);
    metadata.show();
    QApplication::setActiveWindow(&metadata);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&metadata));
    EXPECT_EQ(windowOwning(nullptr), &metadata);
    metadata.accept();   // hidden: nothing is active until the next activation
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(windowOwning(nullptr), &editor);
    EXPECT_EQ(windowOwning(&main), &main);   // a parent on screen owns it
    editor.hide();
    EXPECT_EQ(windowOwning(nullptr), &main);
}

// A message box's Cancel has an Alt letter, as its Yes and No have.
TEST(QtPrompterButtons, CancelHasAnAltLetter) {
    QMessageBox box;
    fillMessageBox(box, {"Save the instructions before exiting?", "Warning", MsgIcon::Question, MsgButtons::YesNoCancel});
    ASSERT_TRUE(box.button(QMessageBox::Cancel));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "&Cancel");
}
