// The word-processor control's formatting as the author makes it, through
// its keys, commands and dialogs: what the author sees is what is stored.
// (Page breaks that stay with their paragraph, HTML pasted from outside,
// columns added to a table, list levels.)
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/html_import.h"
#include "richtext/page_layout.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/ui/word_processor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace tsl::platform;
using namespace tsl::richtext;
namespace cmd = tsl::richtext::wp;

namespace {

struct Control {
    WordProcessor wp;
    Control() {
        wp.resize(900, 700);
        wp.show();
        activate();
    }
    void activate() {
        QApplication::setActiveWindow(&wp);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&wp));
        body()->setFocus();
    }
    QTextEdit* body() { return wp.bodyEditor(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(body(), k, m); }
    void type(const QString& text) {
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) key(Qt::Key_Return);
            QTest::keyClicks(body(), lines[i]);
        }
    }
    // The cursor to the start of the paragraph that holds `text`.
    void toStartOf(const QString& text) {
        QTextCursor c = body()->document()->find(text);
        ASSERT_FALSE(c.isNull()) << text.toStdString();
        c.movePosition(QTextCursor::StartOfBlock);
        body()->setTextCursor(c);
    }
    QTextBlock blockOf(const QString& text) { return body()->document()->find(text).block(); }
};

int count(const QString& rtf, const char* word) {
    return int(rtf.count(QRegularExpression(QStringLiteral("\\\\%1(?![a-z])").arg(QLatin1String(word)))));
}

// The page (1-based) each paragraph that holds one of `texts` prints on.
std::vector<int> pagesOf(const RichDocument& doc, const QStringList& texts) {
    Paginator pages(doc);
    std::vector<int> out;
    for (const QString& t : texts) out.push_back(pages.pageOf(doc.body()->find(t).position()) + 1);
    return out;
}

QTextTable* firstTable(QTextDocument* d) {
    for (QTextFrame* f : d->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

// A table's width as the pages (print, preview, PDF) lay it out.
double printedTableWidth(const RichDocument& doc) {
    std::unique_ptr<QTextDocument> copy(doc.body()->clone());
    copy->setTextWidth(PageGeometry::of(doc.page).textWidth());
    QTextFrameFormat ff = copy->rootFrame()->frameFormat();
    ff.setMargin(0);
    copy->rootFrame()->setFrameFormat(ff);
    QTextTable* t = firstTable(copy.get());
    return t ? copy->documentLayout()->frameBoundingRect(t).width() : 0.0;
}

// The point size a paragraph's first letters show.
double shownSize(QTextDocument* d, const QString& text) {
    QTextCursor c = d->find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat().font().pointSizeF();
}

} // namespace

// ---- Page breaks ---------------------------------------------------------------------------

// A page break belongs to the one paragraph it stands before: the
// paragraphs typed after it (Return), split off it or pasted into it as
// lines of text follow on its page; a section break likewise starts one
// section, not one for each paragraph after it.
TEST(WordProcessorPageBreaks, TheBreakStaysWithTheParagraphItStandsBefore) {
    {
        SCOPED_TRACE("typed after it");
        Control c;
        c.type("Alpha\n");
        ASSERT_TRUE(c.wp.runCommand(cmd::PageBreak));
        c.type("Bravo\nCharlie\nDelta");
        EXPECT_EQ(count(c.wp.rtfText(), "pagebb"), 1) << c.wp.rtfText().toStdString();
        EXPECT_EQ(pagesOf(c.wp.document(), {"Alpha", "Bravo", "Charlie", "Delta"}), (std::vector<int>{1, 2, 2, 2}));
        // Return at the break's own paragraph's start: the empty paragraph
        // it leaves starts the page, Bravo stays on it.
        c.toStartOf("Bravo");
        c.key(Qt::Key_Return);
        EXPECT_EQ(count(c.wp.rtfText(), "pagebb"), 1);
        EXPECT_EQ(pagesOf(c.wp.document(), {"Alpha", "Bravo", "Delta"}), (std::vector<int>{1, 2, 2}));
        // One undo takes the Return back whole.
        c.wp.runCommand(cmd::Undo);
        EXPECT_TRUE(startsPage(c.blockOf("Bravo").blockFormat()));
        // (The break put at the empty paragraph's start is that paragraph's.)
        EXPECT_EQ(c.blockOf("Bravo").previous().text(), "Alpha");
        // Return over a selection in it: the same.
        c.body()->setTextCursor(c.body()->document()->find("ravo"));
        c.key(Qt::Key_Return);
        EXPECT_EQ(count(c.wp.rtfText(), "pagebb"), 1) << c.wp.rtfText().toStdString();
        EXPECT_EQ(pagesOf(c.wp.document(), {"B", "Delta"}), (std::vector<int>{2, 2}));
    }
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "HTML pasted into it" : "lines pasted into it");
        Control c;
        c.type("Alpha\n");
        ASSERT_TRUE(c.wp.runCommand(cmd::PageBreak));
        auto* m = new QMimeData;
        if (html) m->setHtml(QStringLiteral("<p>Bravo</p><p>Charlie</p><p>Delta</p>"));
        else m->setText(QStringLiteral("Bravo\nCharlie\nDelta"));
        QApplication::clipboard()->setMimeData(m);
        c.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(count(c.wp.rtfText(), "pagebb"), 1) << c.wp.rtfText().toStdString();
        EXPECT_EQ(pagesOf(c.wp.document(), {"Alpha", "Bravo", "Charlie", "Delta"}), (std::vector<int>{1, 2, 2, 2}));
    }
    {
        SCOPED_TRACE("a section break");
        Control c;
        c.type("Alpha");
        ASSERT_TRUE(c.wp.runCommand(cmd::SectionBreak));
        c.type("Bravo\nCharlie");
        EXPECT_EQ(sectionCount(c.wp.document().body()), 2);
        EXPECT_EQ(count(c.wp.rtfText(), "sect"), 1) << c.wp.rtfText().toStdString();
        // A page break in the new section is a page break, not a section's start.
        ASSERT_TRUE(c.wp.runCommand(cmd::PageBreak));
        c.type("Delta");
        EXPECT_EQ(sectionCount(c.wp.document().body()), 2);
        EXPECT_EQ(count(c.wp.rtfText(), "pagebb"), 1);
    }
}

// What was stored before stays as it reads: paragraphs that each start a
// page keep their breaks.
TEST(WordProcessorPageBreaks, BreaksStoredOnEveryParagraphStayAsStored) {
    Control c;
    c.wp.setRtfText(QStringLiteral("{\\rtf1\\ansi \\pard A\\par\\pard\\pagebb B\\par\\pard\\pagebb C\\par}"));
    EXPECT_EQ(pagesOf(c.wp.document(), {"A", "B", "C"}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(count(c.wp.rtfText(), "pagebb"), 2);
}

// ---- HTML from outside ---------------------------------------------------------------------

// What a paste of HTML shows is what is stored: sizes relative to the
// text's (a heading, <big>, "x-large") and in pixels come back at the size
// they showed, a narrow table and one half the text wide at the width they
// showed, after Save and Open.
TEST(WordProcessorHtmlPaste, WhatThePasteShowsComesBackAfterSaveAndOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pasted.rtf"));
    const QString html = QStringLiteral(
        "<h1>Heading</h1><p>Body <big>bigger</big> <span style='font-size:20px'>pixels</span> "
        "<span style='font-size:x-large'>large</span></p>"
        "<table border='1'><tr><td>a</td><td>bb</td></tr></table>"
        "<p>between</p>"
        "<table border='1' width='50%'><tr><td>c</td><td>d</td></tr></table><p>end</p>");
    ScriptedPrompter prompter;
    Control c;
    c.wp.setDefaultFont(QStringLiteral("DejaVu Sans"), 10);
    auto* m = new QMimeData;
    m->setHtml(html);
    QApplication::clipboard()->setMimeData(m);
    c.key(Qt::Key_V, Qt::ControlModifier);

    const QStringList words{"Heading", "Body", "bigger", "pixels", "large"};
    std::vector<double> shown;
    for (const QString& w : words) shown.push_back(shownSize(c.body()->document(), w));
    EXPECT_NEAR(shown[0], 20, 0.01);   // the heading twice the text's size
    EXPECT_NEAR(shown[1], 10, 0.01);
    EXPECT_GT(shown[2], 10);
    EXPECT_NEAR(shown[3], 15, 0.01);   // 20 pixels of 96 an inch
    EXPECT_GT(shown[4], 10);
    const double textWidth = PageGeometry::of(c.wp.document().page).textWidth();
    std::vector<double> tableWidths;
    {
        std::vector<QTextTable*> tables;
        for (QTextFrame* f : c.body()->document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
        ASSERT_EQ(tables.size(), 2u);
    }
    const double narrow = printedTableWidth(c.wp.document());
    EXPECT_LT(narrow, textWidth / 4);

    prompter.file(path);
    ASSERT_TRUE(c.wp.runCommand(cmd::Save));
    Control opened;
    prompter.file(path);
    ASSERT_TRUE(opened.wp.runCommand(cmd::OpenDocument));
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_NEAR(shownSize(opened.body()->document(), words[i]), shown[i], 0.01) << words[i].toStdString();
    EXPECT_NEAR(printedTableWidth(opened.wp.document()), narrow, 1);
    // The table half the text wide: its columns as they showed, not the whole width.
    auto secondTableWidth = [](const RichDocument& doc) {
        std::unique_ptr<QTextDocument> copy(doc.body()->clone());
        copy->setTextWidth(PageGeometry::of(doc.page).textWidth());
        QTextFrameFormat ff = copy->rootFrame()->frameFormat();
        ff.setMargin(0);
        copy->rootFrame()->setFrameFormat(ff);
        std::vector<QTextTable*> tables;
        for (QTextFrame* f : copy->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f)) tables.push_back(t);
        return tables.size() > 1 ? copy->documentLayout()->frameBoundingRect(tables[1]).width() : 0.0;
    };
    const double half = secondTableWidth(c.wp.document());
    EXPECT_NEAR(half, textWidth / 2, textWidth / 20);
    EXPECT_NEAR(secondTableWidth(opened.wp.document()), half, 1);
    EXPECT_EQ(opened.body()->toPlainText(), c.body()->toPlainText());
}

// The conversion on its own: a format in pixels or relative to the text
// becomes a point size in half points; one in points stays.
TEST(WordProcessorHtmlPaste, SizesBecomePointsInHalfPoints) {
    struct Case {
        const char* html;
        int halfPoints;   // \fs of the text "x"
    } const cases[] = {
        {"<p>x</p>", 24},                                        // the default, 12 pt
        {"<h2>x</h2>", 36},                                      // 1.5 times
        {"<p><small>x</small></p>", 19},                         // 0.8 times: 9.6 pt, to 9.5
        {"<p><span style='font-size:13px'>x</span></p>", 20},   // 9.75 pt, to 10
        {"<p><span style='font-size:11pt'>x</span></p>", 22},
    };
    for (const Case& k : cases) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(12);
        const QString rtf = QString::fromLatin1(htmlAsRtf(QString::fromLatin1(k.html), font, 600).rtf);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\\\fs(\\d+)[^{}]* x\\}")).match(rtf);
        ASSERT_TRUE(m.hasMatch()) << k.html << "\n" << rtf.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), k.halfPoints) << k.html;
    }
}

// ---- Tables --------------------------------------------------------------------------------

// Insert Column: the new column is as wide as its neighbour, and where the
// table would then reach past the text its columns narrow in proportion: a
// table that filled the text still does; a narrow one grows by the column;
// one already wider than the text (from a file) keeps its width.
TEST(WordProcessorTables, InsertColumnKeepsTheTableWithinTheText) {
    struct Case {
        const char* name;
        std::vector<int> cellx;    // the stored right edges
        int expectedRight;         // the last right edge after the insert
    };
    // Letter with 1800-twip margins: 8640 twips of text.
    const Case cases[] = {
        {"full width", {2880, 5760, 8640}, 8640},
        {"narrow", {1440, 2880}, 4320},
        {"near the edge", {3000, 6000, 7000}, 8640},
        {"wider than the text", {4000, 8000, 12000}, 12000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QString row = QStringLiteral("\\trowd\\trgaph108\\trleft0");
        for (int x : k.cellx) row += QStringLiteral("\\cellx%1").arg(x);
        QString cells;
        for (size_t i = 0; i < k.cellx.size(); ++i) cells += QStringLiteral("\\pard\\intbl %1\\cell").arg(i);
        Control c;
        c.wp.setRtfText(QStringLiteral("{\\rtf1\\ansi\\paperw12240\\margl1800\\margr1800 %1%2\\row\\pard\\par}")
                            .arg(row, cells));
        QTextTable* t = firstTable(c.body()->document());
        ASSERT_TRUE(t);
        c.body()->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
        ASSERT_TRUE(c.wp.runCommand(cmd::InsertColumn));
        ASSERT_EQ(t->columns(), int(k.cellx.size()) + 1);
        const QString rtf = c.wp.rtfText();
        QList<int> rights;
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(rtf))
            rights << m.captured(1).toInt();
        ASSERT_EQ(rights.size(), t->columns()) << rtf.toStdString();
        EXPECT_EQ(rights.last(), k.expectedRight) << rtf.toStdString();
        // Each column keeps its share: the new one as wide as the one it was added beside.
        const QList<QTextLength> w = t->format().columnWidthConstraints();
        EXPECT_NEAR(w[1].rawValue(), w[0].rawValue(), twipsToLayout(2));
        // And one step of the undo history.
        c.wp.runCommand(cmd::Undo);
        EXPECT_EQ(t->columns(), int(k.cellx.size()));
        EXPECT_EQ(QRegularExpression(QStringLiteral("\\\\cellx(\\d+)\\s*\\n")).match(c.wp.rtfText()).captured(1).toInt(),
                  k.cellx.back());
    }
}

// A row of its own height stays that high while its cells' text changes,
// and through Undo and Redo of the changes: the room round the text goes
// with the step that changed the text, and Redo stays possible.
TEST(WordProcessorTables, ARowOfItsOwnHeightStaysThatHighThroughUndoAndRedo) {
    Control c;
    ScriptedPrompter prompter;
    prompter.onDialog([](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(2);
        d.findChild<QSpinBox*>("columns")->setValue(2);
        d.accept();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(c.wp.runCommand(cmd::InsertTable));
    QTextTable* t = c.body()->textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    c.type("Nominal");
    c.wp.setMetricUnits(false);
    prompter.onDialog([](QDialog& d) {
        d.findChild<QDoubleSpinBox*>("height")->setValue(1.0);
        d.accept();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(c.wp.runCommand(cmd::RowHeight));
    QAbstractTextDocumentLayout* layout = c.body()->document()->documentLayout();
    auto rowHeight = [&] {
        QCoreApplication::processEvents();
        return layout->blockBoundingRect(t->cellAt(1, 0).firstCursorPosition().block()).top() -
               layout->blockBoundingRect(t->cellAt(0, 0).firstCursorPosition().block()).top();
    };
    const double inch = twipsToLayout(1440);
    EXPECT_NEAR(rowHeight(), inch, pointsToLayout(3));
    // Lines that fit, then lines that do not: the row grows only with them.
    QStringList lines;
    for (int i = 0; i < 9; ++i) {
        c.key(Qt::Key_Return);
        c.type(QStringLiteral("line %1").arg(i));
        lines << QString::number(rowHeight());
    }
    const double grown = rowHeight();
    EXPECT_GT(grown, inch * 1.5) << lines.join(' ').toStdString();
    EXPECT_NEAR(lines.first().toDouble(), inch, pointsToLayout(3)) << lines.join(' ').toStdString();
    int steps = 0;
    while (t->cellAt(0, 0).lastCursorPosition().block().text() != QLatin1String("Nominal") && steps < 40) {
        ASSERT_TRUE(c.wp.runCommand(cmd::Undo));
        ++steps;
        EXPECT_LT(rowHeight(), inch + pointsToLayout(20 * 9)) << steps;
    }
    EXPECT_NEAR(rowHeight(), inch, pointsToLayout(3));
    EXPECT_TRUE(c.wp.isCommandAvailable(cmd::Redo));
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(c.wp.runCommand(cmd::Redo)) << i;
    EXPECT_NEAR(rowHeight(), grown, 1);
    EXPECT_FALSE(c.wp.isCommandAvailable(cmd::Redo));
    // Automatic again: the row as high as its one line.
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(c.wp.runCommand(cmd::Undo)) << i;
    prompter.onDialog([](QDialog& d) {
        d.findChild<QDoubleSpinBox*>("height")->setValue(0);
        d.accept();
        return int(QDialog::Accepted);
    });
    c.body()->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    ASSERT_TRUE(c.wp.runCommand(cmd::RowHeight));
    EXPECT_LT(rowHeight(), inch / 2);
    EXPECT_FALSE(c.wp.rtfText().contains(QLatin1String("\\trrh")));
}

// ---- Lists ---------------------------------------------------------------------------------

namespace {

QStringList markers(QTextDocument* d) {
    QStringList out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty()) out << listMarkerText(b) + b.text();
    return out;
}

int levelOf(const QTextBlock& b) { return b.textList() ? b.textList()->format().indent() : 0; }

} // namespace

// Numbering switched off and on again inside a list continues the list
// around it, stored as one list; so does numbering switched on for the
// paragraph after a list.
TEST(WordProcessorLists, NumberingOffAndOnContinuesTheList) {
    Control c;
    c.type("one");
    ASSERT_TRUE(c.wp.runCommand(cmd::Numbering));
    c.type("\ntwo\nthree\nfour");
    c.toStartOf("two");
    ASSERT_TRUE(c.wp.runCommand(cmd::Numbering));
    EXPECT_EQ(markers(c.body()->document()), (QStringList{"1.one", "two", "2.three", "3.four"}));
    ASSERT_TRUE(c.wp.runCommand(cmd::Numbering));
    EXPECT_EQ(markers(c.body()->document()), (QStringList{"1.one", "2.two", "3.three", "4.four"}));
    const QTextBlockFormat one = c.blockOf("one").blockFormat(), two = c.blockOf("two").blockFormat();
    EXPECT_DOUBLE_EQ(two.leftMargin(), one.leftMargin());
    EXPECT_DOUBLE_EQ(two.doubleProperty(rtfprop::ListMarkerIndent), one.doubleProperty(rtfprop::ListMarkerIndent));
    const QString rtf = c.wp.rtfText();
    EXPECT_EQ(count(rtf, "ls2"), 0) << rtf.toStdString();
    EXPECT_EQ(rtf.count(QStringLiteral("\\ls1\\ilvl0")), 4) << rtf.toStdString();

    // The paragraph after the list, and bullets next to numbers: a list of its own.
    c.body()->moveCursor(QTextCursor::End);
    c.key(Qt::Key_Return);
    c.key(Qt::Key_Backspace);   // out of the list
    c.type("five");
    ASSERT_TRUE(c.wp.runCommand(cmd::Numbering));
    EXPECT_EQ(listMarkerText(c.blockOf("five")), "5.");
    c.type("\n");
    c.key(Qt::Key_Backspace);
    c.type("bullet");
    ASSERT_TRUE(c.wp.runCommand(cmd::Bullet));
    EXPECT_NE(c.blockOf("bullet").textList(), c.blockOf("five").textList());
}

// Tab at the start of a list item takes it a level deeper, Shift+Tab back
// out; the items of a level that follow each other are one list, numbered on
// their own; the keys stay in the text; the levels are stored and read back.
TEST(WordProcessorLists, TabAndShiftTabChangeAnItemsLevel) {
    Control c;
    c.type("one");
    ASSERT_TRUE(c.wp.runCommand(cmd::Numbering));
    c.type("\ntwo\nthree\nfour");
    for (const char* item : {"two", "three"}) {
        c.toStartOf(item);
        c.key(Qt::Key_Tab);
        EXPECT_EQ(c.body()->textCursor().block().text(), item);   // no tab typed
    }
    EXPECT_EQ(markers(c.body()->document()), (QStringList{"1.one", "1.two", "2.three", "2.four"}));
    EXPECT_EQ(levelOf(c.blockOf("two")), 2);
    EXPECT_EQ(c.blockOf("two").textList(), c.blockOf("three").textList());
    EXPECT_GT(c.blockOf("two").blockFormat().leftMargin(), c.blockOf("one").blockFormat().leftMargin());
    EXPECT_EQ(c.blockOf("one").textList(), c.blockOf("four").textList());
    EXPECT_EQ(QApplication::focusWidget(), c.body());

    // Stored and read back with its levels.
    {
        Control opened;
        opened.wp.setRtfText(c.wp.rtfText());
        EXPECT_EQ(markers(opened.body()->document()), markers(c.body()->document()));
        EXPECT_EQ(levelOf(opened.blockOf("three")), 2);
        EXPECT_GT(count(c.wp.rtfText(), "ilvl1"), 0);
    }
    c.activate();

    // Shift+Tab: "three" back out, after "one" as the list's second item; "two" stays under "one".
    c.toStartOf("three");
    c.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(markers(c.body()->document()), (QStringList{"1.one", "1.two", "2.three", "3.four"}));
    EXPECT_EQ(levelOf(c.blockOf("three")), 1);
    EXPECT_DOUBLE_EQ(c.blockOf("three").blockFormat().leftMargin(), c.blockOf("one").blockFormat().leftMargin());
    // At the first level Shift+Tab does nothing, and the next keys go into the text.
    c.toStartOf("one");
    c.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(levelOf(c.blockOf("one")), 1);
    QTest::keyClicks(c.body(), "x");
    EXPECT_EQ(QApplication::focusWidget(), c.body());
    EXPECT_TRUE(c.body()->toPlainText().startsWith("xone"));
    // Undo takes a level change back in one step.
    c.key(Qt::Key_Z, Qt::ControlModifier);   // the "x"
    c.key(Qt::Key_Z, Qt::ControlModifier);   // "three" out
    EXPECT_EQ(levelOf(c.blockOf("three")), 2);
    // Tab inside an item's text types a tab, as before.
    c.toStartOf("four");
    c.key(Qt::Key_End);
    c.key(Qt::Key_Tab);
    EXPECT_EQ(c.blockOf("four").text(), "four\t");
}

// Sub-steps count from 1 under each parent step, however the levels came
// about: a step taken back out between sub-steps (Shift+Tab) is the parent
// of those after it; taken in again (Tab) beside them, they count on after
// it; out and in again renumbers nothing. One Undo takes each change back,
// and the numbers come back from the stored RTF.
TEST(WordProcessorLists, SubStepsCountFromOneUnderEachParent) {
    Control c;
    c.type("Step one");
    ASSERT_TRUE(c.wp.runCommand(cmd::Numbering));
    c.type("\nsub a");
    c.toStartOf("sub a");
    c.key(Qt::Key_Tab);
    c.body()->moveCursor(QTextCursor::End);
    c.type("\nStep two\nsub b\nsub c");
    const QStringList allSubs{"1.Step one", "1.sub a", "2.Step two", "3.sub b", "4.sub c"};
    ASSERT_EQ(markers(c.body()->document()), allSubs);
    const QStringList split{"1.Step one", "1.sub a", "2.Step two", "1.sub b", "2.sub c"};
    c.toStartOf("Step two");
    c.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(markers(c.body()->document()), split);
    for (const char* item : {"sub b", "sub c", "sub a"}) {
        SCOPED_TRACE(item);
        c.toStartOf(item);
        c.key(Qt::Key_Backtab, Qt::ShiftModifier);
        c.key(Qt::Key_Tab);
        EXPECT_EQ(markers(c.body()->document()), split);
        EXPECT_EQ(levelOf(c.blockOf(item)), 2);
    }
    // Stored and read back: the same numbers, each parent's sub-steps a list of their own.
    {
        const QString rtf = c.wp.rtfText();
        Control opened;
        opened.wp.setRtfText(rtf);
        EXPECT_EQ(markers(opened.body()->document()), split) << rtf.toStdString();
        EXPECT_NE(opened.blockOf("sub a").textList(), opened.blockOf("sub b").textList());
        EXPECT_EQ(opened.blockOf("sub b").textList(), opened.blockOf("sub c").textList());
    }
    c.activate();
    // Taken in again beside its former sub-steps: they count on after it.
    c.toStartOf("Step two");
    c.key(Qt::Key_Tab);
    EXPECT_EQ(markers(c.body()->document()), allSubs);
    EXPECT_EQ(c.blockOf("sub a").textList(), c.blockOf("sub c").textList());
    c.wp.runCommand(cmd::Undo);
    EXPECT_EQ(markers(c.body()->document()), split);
    c.wp.runCommand(cmd::Redo);
    EXPECT_EQ(markers(c.body()->document()), allSubs);
    // A step out among sub-steps of the third level restarts only theirs.
    c.toStartOf("sub b");
    c.key(Qt::Key_Tab);
    c.toStartOf("sub c");
    c.key(Qt::Key_Tab);
    EXPECT_EQ(markers(c.body()->document()), (QStringList{"1.Step one", "1.sub a", "2.Step two", "1.sub b", "2.sub c"}));
    c.toStartOf("sub b");
    c.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(markers(c.body()->document()), (QStringList{"1.Step one", "1.sub a", "2.Step two", "3.sub b", "1.sub c"}));
}

// Shift+Tab in the text, with the toolbar shown, types nothing and keeps
// the keys in the document (it moved them to the toolbar's size box).
TEST(WordProcessorKeys, ShiftTabStaysInTheText) {
    Control c;
    c.wp.runCommand(cmd::ToolBar);
    ASSERT_TRUE(c.wp.toolBarShown());
    c.body()->setFocus();
    c.type("Change");
    c.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), "ge.");
    EXPECT_EQ(c.body()->toPlainText(), "Changege.");
    EXPECT_EQ(QApplication::focusWidget(), c.body());
}
