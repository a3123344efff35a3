// The instruction-type chooser: the kind it opens with, Select, Cancel, the
// close box, and Enter after choosing an option.
#include "instructions/ui/frm_Select_Instructions.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tsl;
using instructions::frm_Select_Instructions;
using instructions::InstTypeChoice;

namespace {

// What a caller keeps of the chooser's answer: the kind, and 0 or -1 for
// Select or Cancel (the close box hands back nothing, so both stay).
struct Link {
    int InstType = ds::InstNone;
    int Cancelled = 0;
};

// Opens the chooser on the kind `opened`, lets `drive` work the window, and
// gives what its answer makes of the link.
Link choose(int opened, std::function<void(frm_Select_Instructions&)> drive) {
    platform::ScriptedPrompter prompter;
    prompter.onDialog([&](QDialog& d) {
        drive(static_cast<frm_Select_Instructions&>(d));
        return d.result();
    });
    Link link;
    link.InstType = opened;
    if (const auto a = instructions::SelectInstructionType(opened, nullptr)) {
        link.Cancelled = a->Cancelled;
        if (a->Cancelled == 0) link.InstType = a->InstType;
    }
    EXPECT_EQ(prompter.dialogTitles, QStringList{"Instructions..."});
    return link;
}

void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

} // namespace

TEST(SelectInstructions, OpensOnTheKindItIsGiven) {
    struct Case { int opened; int checked; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{7, 0}, Case{-1, 0}}) {
        frm_Select_Instructions w(c.opened);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w.optInstType[i]->isChecked(), i == c.checked) << c.opened << " " << i;
    }
}

TEST(SelectInstructions, SelectGivesTheChosenKind) {
    Link link = choose(2, [](frm_Select_Instructions& w) { click(w.cmd_select); });
    EXPECT_EQ(link.InstType, 2);
    EXPECT_EQ(link.Cancelled, 0);

    link = choose(7, [](frm_Select_Instructions& w) { click(w.cmd_select); });
    EXPECT_EQ(link.InstType, 0);
    EXPECT_EQ(link.Cancelled, 0);

    link = choose(0, [](frm_Select_Instructions& w) {
        QTest::mouseClick(w.optInstType[3], Qt::LeftButton);
        click(w.cmd_select);
    });
    EXPECT_EQ(link.InstType, 3);
}

TEST(SelectInstructions, CancelKeepsTheKind) {
    const Link link = choose(3, [](frm_Select_Instructions& w) {
        QTest::mouseClick(w.optInstType[1], Qt::LeftButton);
        click(w.CancelButton);
    });
    EXPECT_EQ(link.InstType, 3);
    EXPECT_EQ(link.Cancelled, -1);

    frm_Select_Instructions w(3);
    w.optInstType[1]->setChecked(true);
    w.CancelButton_Click();
    EXPECT_EQ(w.answer(), (InstTypeChoice{3, -1}));
}

TEST(SelectInstructions, CloseBoxChangesNothing) {
    const Link link = choose(2, [](frm_Select_Instructions& w) {
        QTest::mouseClick(w.optInstType[1], Qt::LeftButton);
        w.close();
    });
    EXPECT_EQ(link.InstType, 2);
    EXPECT_EQ(link.Cancelled, 0);
}

TEST(SelectInstructions, ChoosingAnOptionThenEnterSelects) {
    const Link link = choose(0, [](frm_Select_Instructions& w) {
        QTest::mouseClick(w.optInstType[2], Qt::LeftButton);
        EXPECT_EQ(w.focusWidget(), w.cmd_select);
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(link.InstType, 2);
    EXPECT_EQ(link.Cancelled, 0);
}
