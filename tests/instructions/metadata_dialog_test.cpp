// The metadata dialog "Save...": what it opens on, when Save is possible,
// the lengths of its boxes, the Enter key and what it hands back.
#include "core/state.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tsl::instructions;

namespace {

DocInfoType info(const QString& title) {
    DocInfoType d;
    d.Title = title;
    d.DocumentNum = QStringLiteral("PG-7");
    d.Author = QStringLiteral("Tom Tech");
    d.Version = QStringLiteral("1.0");
    d.Comments = QStringLiteral("zero first");
    return d;
}

void activate(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST(MetadataDialog, OpensOnTheMetadataItIsGiven) {
    frm_Save_Instructions d(info(QStringLiteral("Pressure Gauge Check")), true);
    d.layout()->activate();
    EXPECT_EQ(d.windowTitle(), "Save...");
    const char* labels[] = {"&Title (required)", "&Document Number", "&Author", "&Version", "Co&mments"};
    const char* texts[] = {"Pressure Gauge Check", "PG-7", "Tom Tech", "1.0", "zero first"};
    QLabel* const labelOf[] = {d.lbl_ReportTitle, d.lbl_DocNum, d.lblAuthor, d.lblVersion, d.lblComments};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.fieldText(i), texts[i]);
        // Each box under its label, in the order of their index.
        QLabel* label = labelOf[i];
        EXPECT_EQ(label->text(), labels[i]);
        EXPECT_EQ(label->buddy(), d.tb_SaveField(i));
        if (i > 0) {
            EXPECT_GT(d.tb_SaveField(i)->y(), d.tb_SaveField(i - 1)->y());
        }
    }
    EXPECT_TRUE(d.tb_Title->isEnabled());
    // A title loaded enables Save at once.
    EXPECT_TRUE(d.cmd_Save->isEnabled());
    EXPECT_EQ(d.cmd_Save->text(), "&Save");
    EXPECT_EQ(d.cmd_Cancel->text(), "&Cancel");
    EXPECT_LT(d.cmd_Save->x(), d.cmd_Cancel->x());
    EXPECT_FALSE(d.answer().has_value());

    // A stored document's title cannot be changed.
    frm_Save_Instructions locked(info(QStringLiteral("Pressure Gauge Check")), false);
    EXPECT_FALSE(locked.tb_Title->isEnabled());
    EXPECT_TRUE(locked.cmd_Save->isEnabled());
}

TEST(MetadataDialog, SaveNeedsATitleThatIsNotBlank) {
    struct Case {
        const char* title;
        bool enabled;
    };
    for (const Case c : {Case{"", false}, Case{"   ", false}, Case{" x ", true}, Case{"Torque", true}}) {
        SCOPED_TRACE(c.title);
        frm_Save_Instructions d(info(QString::fromLatin1(c.title)), true);
        EXPECT_EQ(d.cmd_Save->isEnabled(), c.enabled);
    }
    frm_Save_Instructions d(info(QString()), true);
    activate(d);
    d.tb_Title->setFocus();
    QTest::keyClicks(d.tb_Title, "  ");
    EXPECT_FALSE(d.cmd_Save->isEnabled());
    QTest::keyClicks(d.tb_Title, "Scale");
    EXPECT_TRUE(d.cmd_Save->isEnabled());
    // Clicking the disabled button does nothing.
    d.tb_Title->clear();
    d.cmd_Save_Click();
    EXPECT_FALSE(d.answer().has_value());
    EXPECT_TRUE(d.isVisible());
}

TEST(MetadataDialog, BoxesTakeNoMoreThanTheirColumns) {
    frm_Save_Instructions d(info(QString()), true);
    activate(d);
    struct Case {
        int box;
        int length;
    };
    for (const Case c : {Case{0, 64}, Case{1, 64}, Case{2, 32}, Case{3, 12}, Case{4, 64}}) {
        SCOPED_TRACE(c.box);
        QWidget* box = d.tb_SaveField(c.box);
        box->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(box)) e->clear();
        else static_cast<QPlainTextEdit*>(box)->clear();
        QTest::keyClicks(box, QString(c.length, QLatin1Char('v')));
        EXPECT_EQ(d.fieldText(c.box).size(), c.length);
        QTest::keyClicks(box, "w");
        EXPECT_EQ(d.fieldText(c.box), QString(c.length, QLatin1Char('v')));
    }
    // Metadata longer than a box are cut at load.
    frm_Save_Instructions cut(info(QString(70, QLatin1Char('t'))), true);
    EXPECT_EQ(cut.fieldText(0).size(), 64);
}

// Enter moves on from box to box, and from the comments, the last box, to
// Save, which the next Enter presses; Shift or Ctrl with Enter starts a new
// line of the comments.
TEST(MetadataDialog, EnterMovesOnFromBoxToBoxAndFromTheLastToSave) {
    frm_Save_Instructions d(info(QStringLiteral("Scale")), true);
    activate(d);
    d.tb_Title->setFocus();
    for (int i = 1; i <= 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.tb_SaveField(i)) << i;
    }
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.answer().has_value());
    d.tb_Comments->moveCursor(QTextCursor::End);
    QTest::keyClick(d.tb_Comments, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(d.tb_Comments, "second line");
    EXPECT_EQ(d.fieldText(4), "zero first\nsecond line");
    EXPECT_EQ(QApplication::focusWidget(), d.tb_Comments);
    QTest::keyClick(d.tb_Comments, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(QApplication::focusWidget(), d.cmd_Save);
    EXPECT_EQ(d.fieldText(4), "zero first\nsecond line");
    QTest::keyClick(d.cmd_Save, Qt::Key_Return);
    ASSERT_TRUE(d.answer().has_value());
    EXPECT_EQ(d.answer()->Comments, "zero first\nsecond line");
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // Without a title, Enter from the comments reaches Cancel.
    frm_Save_Instructions untitled(info(QString()), true);
    activate(untitled);
    untitled.tb_Comments->setFocus();
    QTest::keyClick(untitled.tb_Comments, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), untitled.cmd_Cancel);
}

// Enter on a button that has the focus presses it, and a button is drawn as
// the default only while Enter would press it: none while a box has the
// focus. Every button has its Alt letter.
TEST(MetadataDialog, TheButtonsAnswerTheKeyboard) {
    for (const bool save : {true, false}) {
        frm_Save_Instructions d(info(QStringLiteral("Scale")), false);
        activate(d);
        EXPECT_TRUE(d.cmd_Save->text().contains('&'));
        EXPECT_TRUE(d.cmd_Cancel->text().contains('&'));
        // The title is locked: the keyboard starts at the document number.
        d.tb_DocumentNum->setFocus();
        EXPECT_FALSE(d.cmd_Save->isDefault());
        EXPECT_FALSE(d.cmd_Cancel->isDefault());
        for (int i = 2; i <= 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), d.tb_Comments);
        EXPECT_FALSE(d.cmd_Save->isDefault());
        QTest::keyClick(d.tb_Comments, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.cmd_Save);
        EXPECT_TRUE(d.cmd_Save->isDefault());
        if (!save) {
            QTest::keyClick(d.cmd_Save, Qt::Key_Tab);
            EXPECT_TRUE(d.cmd_Cancel->isDefault());
            EXPECT_FALSE(d.cmd_Save->isDefault());
        }
        ASSERT_EQ(QApplication::focusWidget(), save ? d.cmd_Save : d.cmd_Cancel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(d.answer().has_value(), save);
        EXPECT_EQ(d.result(), save ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(d.isVisible());
    }
}

// Each label's Alt letter takes the keyboard to its box, from any other box
// (Return in a box still moves on to the next); Alt+S saves from any of them.
TEST(MetadataDialog, EachLabelsLetterReachesItsBoxAndAltSSaves) {
    frm_Save_Instructions d(info(QStringLiteral("Scale")), true);
    activate(d);
    d.tb_Title->setFocus();
    QTest::keyClick(d.tb_Title, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.tb_DocumentNum);
    struct Case {
        Qt::Key key;
        int box;
    };
    for (const Case c : {Case{Qt::Key_V, 3}, Case{Qt::Key_T, 0}, Case{Qt::Key_M, 4}, Case{Qt::Key_A, 2},
                         Case{Qt::Key_D, 1}}) {
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), d.tb_SaveField(c.box)) << c.box;
    }
    // What Alt typed stays out of the boxes.
    const char* texts[] = {"Scale", "PG-7", "Tom Tech", "1.0", "zero first"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.fieldText(i), texts[i]) << i;
    QTest::keyClicks(QApplication::focusWidget(), "PG-8");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // (A button's letter presses it as a click drawn on the screen does.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.answer().has_value(); }, 2000));
    EXPECT_EQ(d.answer()->DocumentNum, "PG-8");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(MetadataDialog, ABoxThatGetsTheFocusHasItsTextSelected) {
    frm_Save_Instructions d(info(QStringLiteral("Scale")), true);
    activate(d);
    d.tb_Author->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(d.tb_Author->selectedText(), "Tom Tech");
    QTest::mouseClick(d.tb_Version, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(d.tb_Version->selectedText(), "1.0");
}

TEST(MetadataDialog, SaveHandsBackTheTextsAsTyped) {
    DocInfoType start = info(QStringLiteral("Scale"));
    start.Resave = true;
    tsl::platform::ScriptedPrompter p;
    p.onDialog([](QDialog& dlg) {
        auto& d = static_cast<frm_Save_Instructions&>(dlg);
        d.tb_Title->setText(QStringLiteral(" Pressure Gauge Check "));
        d.tb_Version->setText(QStringLiteral("2.0 "));
        d.tb_Comments->setPlainText(QStringLiteral("it's"));
        d.cmd_Save->click();
        return d.result();
    });
    const auto a = EditDocumentInfo(start, true);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->Cancelled, 0);
    EXPECT_EQ(a->Title, " Pressure Gauge Check ");
    EXPECT_EQ(a->DocumentNum, "PG-7");
    EXPECT_EQ(a->Author, "Tom Tech");
    EXPECT_EQ(a->Version, "2.0 ");
    EXPECT_EQ(a->Comments, "it's");
    EXPECT_TRUE(a->Resave);

    // Cancel and the close box hand back nothing.
    p.onDialog([](QDialog& dlg) {
        static_cast<frm_Save_Instructions&>(dlg).cmd_Cancel->click();
        return dlg.result();
    });
    EXPECT_FALSE(EditDocumentInfo(start, true).has_value());
    p.onDialog([](QDialog& dlg) {
        dlg.show();
        dlg.close();
        return dlg.result();
    });
    EXPECT_FALSE(EditDocumentInfo(start, true).has_value());
    EXPECT_EQ(p.dialogTitles, (QStringList{"Save...", "Save...", "Save..."}));
}

} // namespace
