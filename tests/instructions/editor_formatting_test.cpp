// The instructions editor's formatting as an author makes it, through the
// window's menus and the keys: a page break, the Fonts dialog, a column added
// to a table, numbering switched off and on, list levels by Tab and
// Shift+Tab. What the author sees is what is stored.
#include "editor_helpers.h"
#include "core/state.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/word_processor.h"
#include "settings_folder.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::ScriptedPrompter;

namespace {

class EditorFormattingTest : public OpenEditorTest {
protected:
    QTextEdit* text() { return body(*w_); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(text(), k, m); }
    // Lines typed, Return between them.
    void type(const QString& lines) {
        const QStringList parts = lines.split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) key(Qt::Key_Return);
            QTest::keyClicks(text(), parts[i]);
        }
    }
    void choose(const char* menu, const char* item) { instructions::editor_test::choose(w(), menu, item); }
    void toStartOf(const QString& s) {
        QTextCursor c = text()->document()->find(s);
        ASSERT_FALSE(c.isNull()) << s.toStdString();
        c.movePosition(QTextCursor::StartOfBlock);
        text()->setTextCursor(c);
    }
    QTextBlock blockOf(const QString& s) { return text()->document()->find(s).block(); }
    QString rtf() { return w_->rtb->rtfText(); }
};

int countWord(const QString& rtf, const char* word) {
    return int(rtf.count(QRegularExpression(QStringLiteral("\\\\%1(?![a-z])").arg(QLatin1String(word)))));
}

QStringList markers(QTextDocument* d) {
    QStringList out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty()) out << richtext::listMarkerText(b) + b.text();
    return out;
}

} // namespace

// "Alpha", Return, Insert > Page Break, "Bravo", Return, "Charlie",
// Return, "Delta": two pages, Bravo, Charlie and Delta on the second, in the
// page view and in print, and one break stored.
TEST_F(EditorFormattingTest, APageBreakLeavesTheParagraphsAfterItOnItsPage) {
    type("Alpha\n");
    choose("mnuInsert", "mnuPageBreak");
    type("Bravo\nCharlie\nDelta");
    choose("mnuView", "mnuPageMode");
    ASSERT_TRUE(w().rtb->pageMode());
    EXPECT_EQ(w().rtb->pageCount(), 2);
    EXPECT_EQ(w().rtb->currentPage(), 2);   // the cursor after Delta
    const QString stored = rtf();
    EXPECT_EQ(countWord(stored, "pagebb"), 1) << stored.toStdString();
    richtext::RichDocument opened;
    ASSERT_TRUE(richtext::readRtfText(stored, opened).ok);
    richtext::Paginator pages(opened);
    EXPECT_EQ(pages.pageCount(), 2);
    for (const char* word : {"Bravo", "Charlie", "Delta"})
        EXPECT_EQ(pages.pageOf(opened.body()->find(QString::fromLatin1(word)).position()), 1) << word;
}

// Font > Fonts... on an italic, underlined word: the dialog shows it italic
// and underlined, whichever way the word was selected, and OK without a
// change leaves it so. On a selection of plain and italic words a new size
// changes the size of both and nothing else.
TEST_F(EditorFormattingTest, TheFontsDialogChangesOnlyWhatTheAuthorChanged) {
    ScriptedPrompter prompter;
    type("plain ");
    key(Qt::Key_I, Qt::ControlModifier);
    key(Qt::Key_U, Qt::ControlModifier);
    type("word");
    // Selected from its end backwards, as Shift+Ctrl+Left does.
    key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(text()->textCursor().selectedText(), "word");
    QFont shown;
    prompter.onDialog([&shown](QDialog& d) {
        auto& dialog = dynamic_cast<QFontDialog&>(d);
        shown = dialog.currentFont();
        dialog.accept();
        return dialog.result();
    });
    choose("mnuFont", "mnuFonts");
    EXPECT_TRUE(shown.italic());
    EXPECT_TRUE(shown.underline());
    auto formatOf = [this](const QString& s) {
        QTextCursor c = text()->document()->find(s);
        c.setPosition(c.selectionStart() + 1);
        return c.charFormat();
    };
    EXPECT_TRUE(formatOf("word").fontItalic());
    EXPECT_TRUE(formatOf("word").fontUnderline());
    EXPECT_TRUE(rtf().contains(QRegularExpression(QStringLiteral("\\\\i\\\\ul word"))) ) << rtf().toStdString();

    // Both words, a new size.
    key(Qt::Key_Home);
    key(Qt::Key_End, Qt::ShiftModifier);
    prompter.onDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<QFontDialog&>(d);
        QFont f = dialog.currentFont();
        f.setPointSize(16);
        dialog.setCurrentFont(f);
        dialog.accept();
        return dialog.result();
    });
    choose("mnuFont", "mnuFonts");
    for (const char* word : {"plain", "word"}) EXPECT_EQ(formatOf(QString::fromLatin1(word)).fontPointSize(), 16) << word;
    EXPECT_FALSE(formatOf("plain").fontItalic());
    EXPECT_FALSE(formatOf("plain").fontUnderline());
    EXPECT_TRUE(formatOf("word").fontItalic());
    EXPECT_TRUE(formatOf("word").fontUnderline());
    // Cancel changes nothing.
    const QString before = rtf();
    prompter.onDialog([](QDialog& d) {
        d.reject();
        return d.result();
    });
    choose("mnuFont", "mnuFonts");
    EXPECT_EQ(rtf(), before);
}

// Table > Insert Column on a 3 x 3 table that fills the text: four columns
// within the text's width, as stored and as printed.
TEST_F(EditorFormattingTest, InsertColumnKeepsAFullWidthTableWithinTheText) {
    ScriptedPrompter prompter;
    prompter.onDialog([](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(3);
        d.findChild<QSpinBox*>("columns")->setValue(3);
        d.accept();
        return int(QDialog::Accepted);
    });
    type("Readings");
    choose("mnuTable", "mnuInsertTable");
    QTextTable* t = text()->textCursor().currentTable();
    ASSERT_TRUE(t);
    choose("mnuTable", "mnuInsertColumn");
    ASSERT_EQ(t->columns(), 4);
    const richtext::PageSetup& page = w().rtb->document().page;
    const int textTwips = page.paperWidth - page.marginLeft - page.marginRight;
    QList<int> rights;
    const QString stored = rtf();
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\\\\cellx(-?\\d+)")).globalMatch(stored))
        rights << m.captured(1).toInt();
    ASSERT_EQ(rights.size(), 12) << stored.toStdString();
    EXPECT_EQ(rights[3], textTwips) << stored.toStdString();
    // Four columns of about the same width.
    for (int c = 1; c < 4; ++c) EXPECT_NEAR(rights[c] - rights[c - 1], textTwips / 4, 2) << c;
}

// Numbering switched off and on inside a list continues the list: the items
// read 1 to 5 and are stored as one list.
TEST_F(EditorFormattingTest, NumberingOffAndOnContinuesTheList) {
    type("one");
    choose("mnuParagraph", "mnuNumbering");
    type("\ntwo\nthree\nfour\nfive");
    toStartOf("two");
    choose("mnuParagraph", "mnuNumbering");
    choose("mnuParagraph", "mnuNumbering");
    EXPECT_EQ(markers(text()->document()), (QStringList{"1.one", "2.two", "3.three", "4.four", "5.five"}));
    EXPECT_EQ(blockOf("two").textList(), blockOf("one").textList());
    EXPECT_FALSE(rtf().contains(QLatin1String("\\ls2"))) << rtf().toStdString();
}

// Tab at the start of a list item takes it a level down and Shift+Tab back
// up; the keys stay in the document (Shift+Tab went to the toolbar's size
// box, and the next words with it).
TEST_F(EditorFormattingTest, TabAndShiftTabAtAListItemsStartChangeItsLevel) {
    ASSERT_TRUE(w().rtb->toolBarShown());
    type("one");
    choose("mnuParagraph", "mnuNumbering");
    type("\ntwo\nthree");
    toStartOf("two");
    key(Qt::Key_Tab);
    EXPECT_EQ(blockOf("two").textList()->format().indent(), 2);
    EXPECT_EQ(markers(text()->document()), (QStringList{"1.one", "1.two", "2.three"}));
    EXPECT_TRUE(rtf().contains(QLatin1String("\\ilvl1"))) << rtf().toStdString();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(blockOf("two").textList(), blockOf("one").textList());
    EXPECT_EQ(markers(text()->document()), (QStringList{"1.one", "2.two", "3.three"}));
    EXPECT_EQ(QApplication::focusWidget(), text());
    // Shift+Tab in plain text: nothing typed, the keys stay in the text.
    text()->moveCursor(QTextCursor::End);
    key(Qt::Key_Return);
    key(Qt::Key_Backspace);
    type("Change");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), "ge.");
    EXPECT_EQ(QApplication::focusWidget(), text());
    EXPECT_EQ(text()->document()->lastBlock().text(), "Changege.");
}
