#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QDialog>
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
