// The structures a procedure is made of, as a user makes them in the
// instruction editor (its menus, dialogs and keys), stores them, opens them
// again and prints them to a PDF file (read back as a PDF reader copies it
// out): sub-steps under their steps, a page break before a step, Page Number
// and Page Count side by side, a row of its own height, a date field; and
// what the editor's own commands leave: New and Open after the header was
// edited, Delete Header/Footer and Undo, Alt with a letter of no menu.
//
// With TESSALY_GRAB_DIR set the sub-step list after Shift+Tab is saved as a
// picture, in English and in French.
#include "editor_helpers.h"
#include "core/state.h"
#include "core/ui/row_chooser.h"
#include "dialog_check.h"
#include "documents_fixture.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/word_processor.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::MsgAnswer;
using platform::ScriptedPrompter;

namespace {

// Where a PDF reader finds each word on the paper (points from the page's
// top left corner), the first time the word stands there.
QHash<QString, QRectF> pdfWordBoxes(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox failed on " << pdf.toStdString();
        return {};
    }
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QHash<QString, QRectF> out;
    for (const QRegularExpressionMatch& m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()))) {
        const QString text = m.captured(5);
        if (out.contains(text)) continue;
        out.insert(text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return out;
}

// The metadata dialog answered with a title, or with Save as it stands.
ScriptedPrompter::DialogDriver saveAs(const QString& title = {}) {
    return [title](QDialog& dlg) {
        auto& d = dynamic_cast<instructions::frm_Save_Instructions&>(dlg);
        if (!title.isEmpty()) {
            QTest::mouseClick(d.tb_Title, Qt::LeftButton);
            QTest::keyClicks(d.tb_Title, title);
        }
        QTest::mouseClick(d.cmd_Save, Qt::LeftButton);
        return d.result();
    };
}

// The chooser of File > Open answered with its row of `title`.
ScriptedPrompter::DialogDriver openTitled(const QString& title) {
    return [title](QDialog& d) {
        auto& chooser = dynamic_cast<core::frmGrid_Selection&>(d);
        QAbstractItemModel* m = chooser.model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == title) {
                    chooser.grid()->selectRow(r);
                    QTest::mouseClick(chooser.okButton(), Qt::LeftButton);
                    return d.result();
                }
        ADD_FAILURE() << "no row " << title.toStdString();
        return int(QDialog::Rejected);
    };
}

// Each paragraph's number as shown, with its text.
QStringList steps(QTextDocument* d) {
    QStringList out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty()) out << (richtext::listMarkerText(b) + QLatin1Char(' ') + b.text()).trimmed();
    return out;
}

// The caret to the start of the paragraph that holds `text`, by the keys:
// Ctrl+Home, then Down to it.
void caretToStartOf(frm_WordProcessor& w, const QString& text) {
    QTextEdit* e = body(w);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 200 && e->textCursor().block().text() != text; ++i) QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Home);
    ASSERT_EQ(e->textCursor().block().text(), text);
    ASSERT_TRUE(e->textCursor().atBlockStart());
}

// "Step one", Tab "sub a", "Step two", "sub b", "sub c" typed as numbered
// steps, then Shift+Tab at the start of "Step two".
void typeStepsAndTakeStepTwoOut(frm_WordProcessor& w) {
    QTextEdit* e = body(w);
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("Step one"));
    choose(w, "mnuParagraph", "mnuNumbering");
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Tab);
    for (const char* line : {"sub a", "Step two", "sub b", "sub c"}) {
        if (QString::fromLatin1(line) != QLatin1String("sub a")) QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, QString::fromLatin1(line));
    }
    ASSERT_EQ(steps(e->document()), (QStringList{"1. Step one", "1. sub a", "2. Step two", "3. sub b", "4. sub c"}));
    caretToStartOf(w, QStringLiteral("Step two"));
    QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
}

const QStringList kStepsAfterShiftTab{"1. Step one", "1. sub a", "2. Step two", "1. sub b", "2. sub c"};

QString storedRtf(const std::shared_ptr<platform::Database>& owner, const QString& title) {
    return owner
        ->scalar(QStringLiteral("select Instructions_RTF from zv.tsl_Documents where Title = ?"), {title})
        .toString();
}

int count(const QString& rtf, const char* word) {
    return int(rtf.count(QRegularExpression(QStringLiteral("\\\\%1(?![a-z])").arg(QLatin1String(word)))));
}

// ---- Through the database, on both engines ------------------------------------------------

class EditorStructuresDbTest : public instructions::testing::DocumentsDbTest {
protected:
    void SetUp() override {
        DocumentsDbTest::SetUp();
        QSettings().remove(QStringLiteral("WrdProc"));
        core::resetChooserSortDirection();
    }
    void TearDown() override {
        QSettings().remove(QStringLiteral("WrdProc"));
        DocumentsDbTest::TearDown();
    }

    // File > Save as `title`, File > New, File > Open of it again.
    void storeAndOpenAgain(ScriptedPrompter& prompter, frm_WordProcessor& w, const QString& title) {
        prompter.onDialog(saveAs(title));
        choose(w, "mnuFile", "mnuSave");
        ASSERT_FALSE(w.documents().Current_Document_ID.isEmpty());
        choose(w, "mnuFile", "mnuNew");
        ASSERT_TRUE(body(w)->toPlainText().isEmpty());
        prompter.onDialog(openTitled(title));
        choose(w, "mnuFile", "mnuOpen");
        ASSERT_TRUE(w.windowTitle().endsWith(QStringLiteral(" [%1]").arg(title.toLower()))) << w.windowTitle().toStdString();
    }
    // File > Print to a PDF file; the file's path.
    QString print(ScriptedPrompter& prompter, frm_WordProcessor& w, const QTemporaryDir& dir, const char* name) {
        const QString pdf = dir.filePath(QString::fromLatin1(name));
        QStringList offered;
        prompter.onDialog(test::printToPdfFile(pdf, &offered));
        choose(w, "mnuFile", "mnuPrint");
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFile::exists(pdf));
        return pdf;
    }
};

// Sub-steps count from 1 under each step after Shift+Tab took "Step two"
// back out between them: on the screen, in the stored RTF (the numbers
// written out, each step's sub-steps a list of their own), after opening
// it again and on paper. Shift+Tab then Tab on one sub-step renumbers nothing.
TEST_P(EditorStructuresDbTest, SubStepsCountFromOneUnderEachStep) {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    frm_WordProcessor w;
    w.show();
    typeStepsAndTakeStepTwoOut(w);
    EXPECT_EQ(steps(body(w)->document()), kStepsAfterShiftTab);
    for (const char* item : {"sub b", "sub c"}) {
        caretToStartOf(w, QString::fromLatin1(item));
        QTest::keyClick(body(w), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(body(w), Qt::Key_Tab);
        EXPECT_EQ(steps(body(w)->document()), kStepsAfterShiftTab) << item;
    }

    storeAndOpenAgain(prompter, w, QStringLiteral("Gauge Steps"));
    const QString rtf = storedRtf(owner, QStringLiteral("Gauge Steps"));
    // The numbers as readers that know no lists copy them.
    EXPECT_TRUE(inOrder(rtf, {"1.\\tab}", "Step one", "1.\\tab}", "sub a", "2.\\tab}", "Step two", "1.\\tab}", "sub b",
                              "2.\\tab}", "sub c"}));
    EXPECT_EQ(steps(body(w)->document()), kStepsAfterShiftTab);

    const QString text = pdfWords(print(prompter, w, dir, "steps.pdf"));
    EXPECT_TRUE(inOrder(text, {"1. Step one", "1. sub a", "2. Step two", "1. sub b", "2. sub c"})) << text.toStdString();
    EXPECT_TRUE(prompter.messages.empty());
}

// Home, then Insert > Page Break before the third step: the step starts the
// next page with its own number; no empty step is left behind, and the
// steps after it keep their numbers, on screen, stored and on paper.
TEST_P(EditorStructuresDbTest, APageBreakBeforeAStepAddsNoStep) {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    frm_WordProcessor w;
    w.show();
    QTextEdit* e = body(w);
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("Alpha"));
    choose(w, "mnuParagraph", "mnuNumbering");
    for (const char* next : {"Bravo", "Charlie", "Delta"}) {
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, QString::fromLatin1(next));
    }
    caretToStartOf(w, QStringLiteral("Charlie"));
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_Home);
    choose(w, "mnuInsert", "mnuPageBreak");
    const QStringList numbered{"1. Alpha", "2. Bravo", "3. Charlie", "4. Delta"};
    EXPECT_EQ(steps(e->document()), numbered);
    EXPECT_EQ(e->document()->blockCount(), 4);
    EXPECT_EQ(e->textCursor().block().text(), "Charlie");
    EXPECT_TRUE(richtext::startsPage(e->textCursor().blockFormat()));
    // The keys go on typing into the step.
    QTest::keyClicks(e, QStringLiteral("Step "));
    EXPECT_EQ(e->textCursor().block().text(), "Step Charlie");

    storeAndOpenAgain(prompter, w, QStringLiteral("Broken Steps"));
    EXPECT_EQ(steps(body(w)->document()), (QStringList{"1. Alpha", "2. Bravo", "3. Step Charlie", "4. Delta"}));
    const QString rtf = storedRtf(owner, QStringLiteral("Broken Steps"));
    EXPECT_EQ(rtf.count(QStringLiteral("{\\listtext")), 4) << rtf.toStdString();

    const QString text = pdfWords(print(prompter, w, dir, "broken.pdf"));
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_EQ(pages[0].trimmed(), "1. Alpha 2. Bravo");
    EXPECT_EQ(pages[1].trimmed(), "3. Step Charlie 4. Delta");
}

// Insert > Page Number and Insert > Page Count side by side stay two fields
// when the document is stored, opened, stored again and opened: the paper
// shows both numbers.
TEST_P(EditorStructuresDbTest, PageNumberAndPageCountSideBySideStayTwoFields) {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    frm_WordProcessor w;
    w.show();
    QTest::keyClicks(body(w), QStringLiteral("Sheet "));
    choose(w, "mnuInsert", "mnuPageNumber");
    choose(w, "mnuInsert", "mnuPageCount");
    QTest::keyClicks(body(w), QStringLiteral(" sheets"));
    EXPECT_EQ(body(w)->toPlainText(), "Sheet 11 sheets");
    auto fieldsOf = [](const QString& rtf) {
        QStringList out;
        for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\\\\fldinst ([A-Z]+)")).globalMatch(rtf))
            out << m.captured(1);
        return out;
    };
    const QStringList both{"PAGE", "NUMPAGES"};
    storeAndOpenAgain(prompter, w, QStringLiteral("Counted Sheets"));
    EXPECT_EQ(fieldsOf(storedRtf(owner, QStringLiteral("Counted Sheets"))), both);
    EXPECT_EQ(fieldsOf(w.rtb->rtfText()), both);
    // Stored again after a change, and opened again.
    body(w)->moveCursor(QTextCursor::End);
    QTest::keyClicks(body(w), QStringLiteral("."));
    prompter.onDialog(saveAs());
    choose(w, "mnuFile", "mnuSave");
    EXPECT_EQ(fieldsOf(storedRtf(owner, QStringLiteral("Counted Sheets"))), both);
    choose(w, "mnuFile", "mnuNew");
    prompter.onDialog(openTitled(QStringLiteral("Counted Sheets")));
    choose(w, "mnuFile", "mnuOpen");
    EXPECT_EQ(fieldsOf(w.rtb->rtfText()), both);
    EXPECT_EQ(body(w)->toPlainText(), "Sheet 11 sheets.");

    const QString text = pdfWords(print(prompter, w, dir, "sheets.pdf"));
    EXPECT_TRUE(text.contains(QLatin1String("Sheet 11 sheets."))) << text.toStdString();
}

// Table > Row Height is the row's: stored as its height (not as the line
// spacing of its paragraphs), read back, shown and printed as high, each
// cell's text where its vertical alignment says (top, bottom), a cell of
// three lines within the row's height as long as they fit in it. Table >
// Keep Row Together is the row's too.
TEST_P(EditorStructuresDbTest, RowHeightAndKeepingAreTheRows) {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    frm_WordProcessor w;
    w.show();
    w.rtb->setMetricUnits(false);
    QTextEdit* e = body(w);
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("Readings"));
    QTest::keyClick(e, Qt::Key_Return);
    prompter.onDialog([](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(2);
        d.findChild<QSpinBox*>("columns")->setValue(2);
        d.accept();
        return int(QDialog::Accepted);
    });
    choose(w, "mnuTable", "mnuInsertTable");
    QTextTable* table = e->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    for (const char* cell : {"Nominal", "Bottom", "Low", "High"}) {
        QTest::keyClicks(e, QString::fromLatin1(cell));
        QTest::keyClick(e, Qt::Key_Tab);
    }
    ASSERT_EQ(table->rows(), 3);   // Tab in the last cell added a row
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(table->rows(), 2);
    // The second cell's text at the bottom.
    e->setTextCursor(table->cellAt(0, 1).firstCursorPosition());
    prompter.onDialog([](QDialog& d) {
        auto* align = d.findChild<QComboBox*>("align");
        align->setFocus();
        QTest::keyClick(align, Qt::Key_Down);
        QTest::keyClick(align, Qt::Key_Down);
        QTest::keyClick(align, Qt::Key_Return);
        return d.result();
    });
    choose(w, "mnuTable", "mnuCellVertAlign");
    // The first row an inch high.
    e->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    prompter.onDialog([](QDialog& d) {
        auto* height = d.findChild<QDoubleSpinBox*>("height");
        height->setFocus();
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("1.00"));
        QTest::keyClick(height, Qt::Key_Return);
        return d.result();
    });
    choose(w, "mnuTable", "mnuRowHeight");
    choose(w, "mnuTable", "mnuKeepRowTogether");
    // Three lines in the first cell: within the inch.
    e->setTextCursor(table->cellAt(0, 0).lastCursorPosition());
    for (const char* line : {"two", "three"}) {
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, QString::fromLatin1(line));
    }
    QCoreApplication::processEvents();

    // On the screen: the row an inch high, "Nominal" at its top, "Bottom" at its foot.
    auto expectShownAnInchHigh = [&](const char* when) {
        SCOPED_TRACE(when);
        QTextDocument* d = e->document();
        QTextTable* t = nullptr;
        for (QTextFrame* f : d->rootFrame()->childFrames()) t = t ? t : qobject_cast<QTextTable*>(f);
        ASSERT_NE(t, nullptr);
        QAbstractTextDocumentLayout* layout = d->documentLayout();
        const double zoom = w.rtb->zoomPercent() / 100.0;
        auto top = [&](int r, int c) { return layout->blockBoundingRect(t->cellAt(r, c).firstCursorPosition().block()).top() / zoom; };
        const double inch = richtext::twipsToLayout(1440);
        EXPECT_NEAR(top(1, 0) - top(0, 0), inch, richtext::pointsToLayout(3));
        EXPECT_LT(layout->frameBoundingRect(t).top() / zoom + richtext::pointsToLayout(12), top(0, 0) + inch / 2);
        EXPECT_GT(top(0, 1), top(0, 0) + inch / 2);
    };
    expectShownAnInchHigh("typed");

    storeAndOpenAgain(prompter, w, QStringLiteral("Tall Rows"));
    const QString rtf = storedRtf(owner, QStringLiteral("Tall Rows"));
    EXPECT_EQ(count(rtf, "trrh1440"), 1) << rtf.toStdString();
    EXPECT_EQ(count(rtf, "trkeep"), 1) << rtf.toStdString();
    EXPECT_EQ(count(rtf, "sl"), 0) << rtf.toStdString();
    EXPECT_EQ(count(rtf, "keep"), 0) << rtf.toStdString();
    expectShownAnInchHigh("opened again");

    // On paper: the same.
    const QHash<QString, QRectF> words = pdfWordBoxes(print(prompter, w, dir, "rows.pdf"));
    for (const char* word : {"Nominal", "Bottom", "Low", "three"}) ASSERT_TRUE(words.contains(QLatin1String(word))) << word;
    EXPECT_NEAR(words["Low"].top() - words["Nominal"].top(), 72, 3);
    EXPECT_GT(words["Bottom"].top(), words["Nominal"].top() + 36);
    EXPECT_LT(words["three"].bottom(), words["Low"].top());

    // Keep Row Together again: off, on the row.
    e->setTextCursor(e->document()->find(QStringLiteral("Nominal")));
    choose(w, "mnuTable", "mnuKeepRowTogether");
    EXPECT_EQ(count(w.rtb->rtfText(), "trkeep"), 0);
    EXPECT_EQ(count(w.rtb->rtfText(), "trrh1440"), 1);
    w.rtb->setModified(false);
    w.dropWork();
}

// A date field read from a file shows the date its printout will, in the
// user's language (French here), not the one stored with it.
TEST_P(EditorStructuresDbTest, ADateFieldShowsWhatItPrints) {
    test::switchTo(test::kLanguages[3]);
    {
        ScriptedPrompter prompter;
        QTemporaryDir dir;
        frm_WordProcessor w;
        w.show();
        prompter.file(writeFile(dir, "dated.rtf",
                                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Checked on "
                                "{\\field{\\*\\fldinst DATE \\\\@ \"dddd d MMMM yyyy\"}{\\fldrslt Monday 5 January 2015}}"
                                ".\\par}"));
        choose(w, "mnuFile", "mnuImport");
        const QString today = platform::displayLocale().toString(QDateTime::currentDateTime(), QStringLiteral("dddd d MMMM yyyy"));
        ASSERT_FALSE(today.contains(QLatin1String("Monday")));
        EXPECT_EQ(body(w)->toPlainText(), QStringLiteral("Checked on %1.").arg(today));
        storeAndOpenAgain(prompter, w, QStringLiteral("Dated Check"));
        EXPECT_EQ(body(w)->toPlainText(), QStringLiteral("Checked on %1.").arg(today));
        const QString text = pdfWords(print(prompter, w, dir, "dated.pdf"));
        EXPECT_TRUE(text.contains(QStringLiteral("Checked on %1.").arg(today))) << text.toStdString();
        w.rtb->setModified(false);
        w.dropWork();
    }
    test::switchTo(test::kLanguages[0]);
}

// After the header was edited, File > New and File > Open put the caret in
// the body with the header and footer panes closed, as the Edit menu's
// mark says: what is typed next goes into the body, and is stored.
TEST_P(EditorStructuresDbTest, NewAndOpenEndHeaderEditing) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClicks(body(w), QStringLiteral("Stored body"));
    prompter.onDialog(saveAs(QStringLiteral("Header Check")));
    choose(w, "mnuFile", "mnuSave");
    auto editHeader = [&] {
        choose(w, "mnuEdit", "mnuEditHeader");
        ASSERT_TRUE(w.rtb->headerFooterEditing());
        ASSERT_EQ(w.focusWidget(), w.rtb->activeEditor());
        QTest::keyClicks(w.focusWidget(), QStringLiteral("Lab "));
        ASSERT_TRUE(w.rtb->document().header()->toPlainText().startsWith(QLatin1String("Lab ")));
    };
    auto expectBodyEdited = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(w.rtb->headerFooterEditing());
        EXPECT_FALSE(w.action("mnuEditHeader")->isChecked());
        EXPECT_FALSE(w.findChild<QTabWidget*>("headerPane")->isVisible());
        EXPECT_FALSE(w.findChild<QTabWidget*>("footerPane")->isVisible());
        EXPECT_EQ(w.rtb->activeEditor(), body(w));
        EXPECT_EQ(w.focusWidget(), body(w));
    };

    editHeader();
    prompter.answer(MsgAnswer::No);   // not stored
    choose(w, "mnuFile", "mnuNew");
    expectBodyEdited("after New");
    EXPECT_TRUE(w.rtb->document().header()->toPlainText().isEmpty());
    QTest::keyClicks(w.focusWidget(), QStringLiteral("New body"));
    EXPECT_EQ(body(w)->toPlainText(), "New body");
    prompter.onDialog(saveAs(QStringLiteral("Typed After New")));
    choose(w, "mnuFile", "mnuSave");
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(storedRtf(owner, QStringLiteral("Typed After New")).contains(QLatin1String("New body")));

    editHeader();
    prompter.answer(MsgAnswer::No);
    prompter.onDialog(openTitled(QStringLiteral("Header Check")));
    choose(w, "mnuFile", "mnuOpen");
    expectBodyEdited("after Open");
    QTest::keyClicks(w.focusWidget(), QStringLiteral("More "));
    EXPECT_EQ(body(w)->toPlainText(), "More Stored body");
    EXPECT_TRUE(w.rtb->document().header()->toPlainText().isEmpty());

    // And after Import.
    editHeader();
    QTemporaryDir dir;
    prompter.answer(MsgAnswer::No);
    prompter.file(writeFile(dir, "plain.txt", "Imported text"));
    choose(w, "mnuFile", "mnuImport");
    expectBodyEdited("after Import");
    EXPECT_TRUE(prompter.messages.size() <= 2);
    w.rtb->setModified(false);
    w.dropWork();
}

TSL_DB_TEST_SUITE(EditorStructuresDbTest);

// ---- The editor's own commands -----------------------------------------------------------

class EditorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        QSettings().remove(QStringLiteral("WrdProc"));
        w_ = std::make_unique<frm_WordProcessor>();
        w_->show();
        QApplication::setActiveWindow(w_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get()));
        body(*w_)->setFocus();
    }
    void TearDown() override {
        w_->rtb->setModified(false);
        w_->dropWork();
        w_.reset();
        QSettings().remove(QStringLiteral("WrdProc"));
        core::resetState();
    }
    frm_WordProcessor& w() { return *w_; }

private:
    std::unique_ptr<frm_WordProcessor> w_;
};

// Edit > Delete Header/Footer is one step of the history: Ctrl+Z brings the
// header and footer back (and the RTF with them), Ctrl+Y takes them away
// again, and the typing before it is undone after it, not instead of it.
TEST_F(EditorCommandsTest, DeleteHeaderFooterIsUndone) {
    QTest::keyClicks(body(w()), QStringLiteral("Body"));
    choose(w(), "mnuEdit", "mnuEditHeader");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lab header"));
    w().rtb->moveCursorToHeaderFooter(false);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lab footer"));
    choose(w(), "mnuEdit", "mnuEditHeader");
    ASSERT_EQ(QApplication::focusWidget(), body(w()));
    QTest::keyClicks(body(w()), QStringLiteral(" text"));
    const QString withHeader = w().rtb->rtfText();
    ASSERT_TRUE(withHeader.contains(QLatin1String("Lab header")));

    choose(w(), "mnuEdit", "mnuDeleteHeader");
    EXPECT_FALSE(w().rtb->hasHeaderFooter());
    EXPECT_FALSE(w().rtb->rtfText().contains(QLatin1String("Lab ")));
    EXPECT_EQ(body(w())->toPlainText(), "Body text");

    QTest::keyClick(body(w()), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w().rtb->document().header()->toPlainText(), "Lab header");
    EXPECT_EQ(w().rtb->document().footer()->toPlainText(), "Lab footer");
    EXPECT_EQ(body(w())->toPlainText(), "Body text");
    EXPECT_EQ(w().rtb->rtfText(), withHeader);
    QTest::keyClick(body(w()), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(w().rtb->hasHeaderFooter());
    EXPECT_EQ(body(w())->toPlainText(), "Body text");
    // Edit > Undo too, then the typing before.
    choose(w(), "mnuEdit", "mnuUndo");
    EXPECT_EQ(w().rtb->document().header()->toPlainText(), "Lab header");
    EXPECT_EQ(body(w())->toPlainText(), "Body text");
    // (The body's typing, one step.)
    QTest::keyClick(body(w()), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(body(w())->toPlainText(), "");
    EXPECT_EQ(w().rtb->document().header()->toPlainText(), "Lab header");

    // The first page's own header likewise, with the first page switched on again.
    w().rtb->createFirstHeaderFooter();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Cover"));
    choose(w(), "mnuEdit", "mnuFirstPageHeader");
    body(w())->setFocus();
    choose(w(), "mnuEdit", "mnuDeleteFirstPageHeader");
    EXPECT_FALSE(w().rtb->document().page.titlePage);
    QTest::keyClick(body(w()), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w().rtb->document().page.titlePage);
    EXPECT_EQ(w().rtb->document().firstHeader()->toPlainText(), "Cover");
    EXPECT_TRUE(w().rtb->rtfText().contains(QLatin1String("\\titlepg")));
}

// Alt with a letter that no menu takes types nothing; Alt with a menu's
// letter opens the menu, and the text is left as it was.
TEST_F(EditorCommandsTest, AltWithALetterOfNoMenuTypesNothing) {
    QTest::keyClicks(body(w()), QStringLiteral("Step"));
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_W, Qt::Key_J, Qt::Key_1}) {
        QTest::keyClick(body(w()), key, Qt::AltModifier);
        EXPECT_EQ(body(w())->toPlainText(), "Step") << key;
    }
    QTest::keyClick(body(w()), Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(body(w())->toPlainText(), "Step");
    QTest::keyClick(body(w()), Qt::Key_F, Qt::AltModifier);
    QCoreApplication::processEvents();
    QMenu* file = w().menu(QStringLiteral("mnuFile"));
    EXPECT_TRUE(file->isVisible());
    QTest::keyClick(file, Qt::Key_Escape);
    QTest::keyClick(file, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(body(w())->toPlainText(), "Step");
    body(w())->setFocus();
    QTest::keyClicks(body(w()), QStringLiteral(" one"));
    EXPECT_EQ(body(w())->toPlainText(), "Step one");
}

// The sub-step list after Shift+Tab, in English and in French, as the
// window shows it: pictures to be looked at.
class EditorSubStepsShownTest : public ::testing::TestWithParam<int> {};

TEST_P(EditorSubStepsShownTest, SubStepsAfterShiftTab) {
    const test::Language& language = test::kLanguages[GetParam()];
    core::resetState();
    test::switchTo(language);
    QSettings().remove(QStringLiteral("WrdProc"));
    {
        frm_WordProcessor w;
        w.resize(900, 560);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        typeStepsAndTakeStepTwoOut(w);
        EXPECT_EQ(steps(body(w)->document()), kStepsAfterShiftTab);
        choose(w, "mnuView", "mnuPageMode");
        QCoreApplication::processEvents();
        test::grab(&w, QStringLiteral("substeps-after-shift-tab"), language);
        w.rtb->setModified(false);
        w.dropWork();
    }
    QSettings().remove(QStringLiteral("WrdProc"));
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorSubStepsShownTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(test::kLanguages[i.param].name); });

} // namespace
