// The instruction editor's pages as a user reaches them, through its menus,
// dialogs and keys: a procedure whose table stands right before a section
// on another paper, imported, stored, opened again, printed to a PDF file
// (read back as a PDF reader copies it out) and shown in the print preview;
// Page Layout's OK without a change and with Landscape chosen; Return at the
// foot of a page in the page view.
//
// With TESSALY_GRAB_DIR set the preview of the table before a landscape
// section is saved as a picture, in English and in French.
#include "editor_helpers.h"
#include "core/state.h"
#include "core/ui/row_chooser.h"
#include "dialog_check.h"
#include "documents_fixture.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/page_preview.h"
#include "richtext/ui/word_processor.h"
#include "settings_folder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::ScriptedPrompter;

namespace {

// "Before table.", a 2 x 2 table, then a landscape section.
const char* kTableBeforeLandscape =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\n"
    "\\pard Before table.\\par\n"
    "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl A1\\cell B1\\cell\\row\n"
    "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl A2\\cell B2\\cell\\row\n"
    "\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\sbkpage\n"
    "\\pard Landscape section text.\\par}";

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/tests/richtext/data/rtf/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The page boxes of a PDF file, in points, in page order.
std::vector<QSizeF> pdfPageBoxes(const QString& pdf) {
    QFile f(pdf);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<QSizeF> out;
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    auto it = box.globalMatch(QString::fromLatin1(f.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        out.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return out;
}

// ---- A table before a section on another paper -----------------------------------------

class EditorPagesDbTest : public instructions::testing::DocumentsDbTest {
protected:
    void SetUp() override {
        DocumentsDbTest::SetUp();
        test::removeUserSettings();
        core::resetChooserSortDirection();
    }
    void TearDown() override {
        test::removeUserSettings();
        DocumentsDbTest::TearDown();
    }

    // File > Import of the file, File > Save through its dialog, File > New,
    // File > Open of the stored document, File > Print to a PDF file; the
    // printed file's text.
    QString importStoreOpenAndPrint(const QString& file, const QString& pdf) {
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        w.show();
        prompter.file(file);
        choose(w, "mnuFile", "mnuImport");
        prompter.onDialog([](QDialog& dlg) {
            auto& d = dynamic_cast<instructions::frm_Save_Instructions&>(dlg);
            QTest::mouseClick(d.tb_Title, Qt::LeftButton);
            QTest::keyClicks(d.tb_Title, QStringLiteral("Sheets"));
            QTest::mouseClick(d.cmd_Save, Qt::LeftButton);
            return d.result();
        });
        choose(w, "mnuFile", "mnuSave");
        EXPECT_EQ(rows(), 1);
        choose(w, "mnuFile", "mnuNew");
        EXPECT_TRUE(body(w)->toPlainText().isEmpty());
        prompter.onDialog([](QDialog& d) {
            auto& chooser = dynamic_cast<core::frmGrid_Selection&>(d);
            QTest::mouseClick(chooser.okButton(), Qt::LeftButton);
            return d.result();
        });
        choose(w, "mnuFile", "mnuOpen");
        EXPECT_EQ(w.windowTitle(), "Instructions Editor [sheets]");
        QStringList offered;
        prompter.onDialog(test::printToPdfFile(pdf, &offered));
        choose(w, "mnuFile", "mnuPrint");
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty());
        w.rtb->setModified(false);
        return pdfWords(pdf);
    }

    // The stored document: its table and its section on another paper.
    void expectStoredWithTableAndLandscapeSection() {
        richtext::RichDocument stored;
        ASSERT_TRUE(richtext::readRtfText(
                        owner->scalar(QStringLiteral("select Instructions_RTF from zv.tsl_Documents")).toString(), stored)
                        .ok);
        bool table = false;
        for (QTextFrame* f : stored.body()->rootFrame()->childFrames()) table |= qobject_cast<QTextTable*>(f) != nullptr;
        EXPECT_TRUE(table);
        const std::vector<richtext::Section> sections = stored.sections();
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_FALSE(sections[0].page.landscape);
        EXPECT_TRUE(sections[1].page.landscape);
    }
};

TEST_P(EditorPagesDbTest, ATableBeforeASectionOnAnotherPaperIsPrinted) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheets.pdf"));
    const QString text = importStoreOpenAndPrint(writeFile(dir, "sheets.rtf", kTableBeforeLandscape), pdf);
    EXPECT_TRUE(inOrder(text, {"Before table.", "A1", "B1", "A2", "B2", "\f", "Landscape section text."}));
    const std::vector<QSizeF> boxes = pdfPageBoxes(pdf);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], QSizeF(612, 792));
    EXPECT_EQ(boxes[1], QSizeF(792, 612));
    expectStoredWithTableAndLandscapeSection();
}

// LibreOffice's document of the structures a procedure uses: its table, with
// a table in one of its cells, ends the portrait section.
TEST_P(EditorPagesDbTest, LibreOfficesTableWithATableInACellIsPrinted) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fidelity.pdf"));
    const QString text = importStoreOpenAndPrint(writeFile(dir, "fidelity.rtf", fixture("libreoffice_fidelity.rtf")), pdf);
    // (A reader copies a table's cells out in an order of its own.)
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    for (const char* word : {"Roman in brackets", "Cell picture:", "Outer B", "in1", "in2", "in3", "in4", "After inner", "A2", "B2"})
        EXPECT_TRUE(pages[0].contains(QLatin1String(word))) << word << " not on the first page: " << text.toStdString();
    EXPECT_TRUE(pages[1].contains(QLatin1String("Landscape section text."))) << text.toStdString();
    expectStoredWithTableAndLandscapeSection();
}

TSL_DB_TEST_SUITE(EditorPagesDbTest);

// File > Print Preview shows both pages, the table on the first, in the
// user's language.
class EditorPreviewTest : public ::testing::TestWithParam<int> {};

TEST_P(EditorPreviewTest, ThePreviewShowsTheTableBeforeTheLandscapeSection) {
    const test::Language& language = test::kLanguages[GetParam()];
    core::resetState();
    test::switchTo(language);
    test::removeUserSettings();
    {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        w.resize(1000, 720);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        prompter.file(writeFile(dir, "sheets.rtf", kTableBeforeLandscape));
        choose(w, "mnuFile", "mnuImport");
        choose(w, "mnuFile", "mnuPrintPreview");
        auto* preview = w.findChild<richtext::PagePreview*>(QStringLiteral("preview"));
        ASSERT_TRUE(preview && preview->isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(preview->pageCount(), 2);
        // Both pages side by side, each on its own paper: Letter upright, then
        // Letter turned.
        preview->setAllPagesView(true);
        preview->fitInView();
        QCoreApplication::processEvents();
        const QRectF portrait = preview->pageRect(0), landscape = preview->pageRect(1);
        EXPECT_NEAR(portrait.width() / portrait.height(), 8.5 / 11, 0.01);
        EXPECT_NEAR(landscape.width() / landscape.height(), 11 / 8.5, 0.01);
        EXPECT_FALSE(portrait.intersects(landscape));
        // The landscape page's text stands on its paper, which is white to its
        // right edge; beside it lies the desk.
        const QImage shown = preview->viewport()->grab().toImage();
        const QPoint paperCorner = preview->mapFromScene(landscape.bottomRight() - QPointF(8, 8));
        const QPoint desk = preview->mapFromScene(landscape.topRight() + QPointF(8, landscape.height() / 2));
        ASSERT_TRUE(shown.rect().contains(paperCorner) && shown.rect().contains(desk));
        EXPECT_EQ(shown.pixelColor(paperCorner), QColor(Qt::white));
        EXPECT_NE(shown.pixelColor(desk), QColor(Qt::white));
        if (const QString grab = qEnvironmentVariable("TESSALY_GRAB_DIR"); !grab.isEmpty())
            w.grab().save(QDir(grab).filePath(QStringLiteral("preview-table-before-landscape-%1.png")
                                                   .arg(QString::fromUtf8(language.name))));
        EXPECT_TRUE(prompter.messages.empty());
        QTest::keyClick(preview, Qt::Key_Escape);
        EXPECT_FALSE(preview->isVisible());
        w.rtb->setModified(false);
        w.dropWork();
    }
    test::removeUserSettings();
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorPreviewTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(test::kLanguages[i.param].name); });

// ---- Page Layout ---------------------------------------------------------------------------

class EditorPageLayoutTest : public OpenEditorTest {
protected:
    // File > Page Layout, its dialog answered by `driver`.
    void pageLayout(ScriptedPrompter& prompter, std::function<void(QDialog&)> driver) {
        bool shown = false;
        prompter.onDialog([&](QDialog& d) {
            shown = true;
            d.show();
            QApplication::setActiveWindow(&d);
            driver(d);
            return d.result();
        });
        choose(w(), "mnuFile", "mnuPageLayout");
        EXPECT_TRUE(shown);
    }
    static QString shown(QDialog& d, const char* box) { return d.findChild<QDoubleSpinBox*>(box)->text(); }
    // A key where the keys are (Return: the dialog's OK).
    static void press(QDialog& d, Qt::Key key) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at && d.isAncestorOf(at) ? at : &d, key);
    }
    static void pressReturn(QDialog& d) { press(d, Qt::Key_Return); }
    static void chooseByKeys(QDialog& d, const char* box, Qt::Key key) {
        auto* combo = d.findChild<QComboBox*>(box);
        combo->setFocus();
        QTest::keyClick(combo, key);
    }

};

// OK with nothing changed leaves every length as it was, in centimetres and
// in inches, whatever the lengths (none of these is a whole number of
// hundredths of either unit).
TEST_F(EditorPageLayoutTest, OkWithoutAChangeKeepsEveryLengthExactly) {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    prompter.file(writeFile(dir, "a4.rtf",
                            "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1800\\margr1134\\margt1417\\margb1077"
                            "\\sectd\\headery709\\footery567\\pard Step one\\par}"));
    choose(w(), "mnuFile", "mnuImport");
    const richtext::PageSetup before = w().rtb->document().page;
    ASSERT_EQ(before.marginLeft, 1800);
    ASSERT_EQ(before.marginRight, 1134);
    ASSERT_EQ(before.headerDistance, 709);
    const QString rtfBefore = w().rtb->rtfText();
    for (const bool metric : {true, false}) {
        SCOPED_TRACE(metric ? "centimetres" : "inches");
        w().rtb->setMetricUnits(metric);
        QString left;
        pageLayout(prompter, [&](QDialog& d) {
            left = shown(d, "left");
            pressReturn(d);
        });
        EXPECT_EQ(left, metric ? "3.17 cm" : "1.25 in");
        EXPECT_EQ(w().rtb->document().page, before);
        EXPECT_EQ(w().rtb->rtfText(), rtfBefore);
    }
}

// Landscape turns the paper in the dialog as on the page: the width shown
// becomes the longer side. A paper chosen in landscape is turned too, and
// its lengths are kept exactly; Portrait and Escape leave it as it was.
TEST_F(EditorPageLayoutTest, LandscapeShowsTheTurnedWidthAndHeight) {
    ScriptedPrompter prompter;
    w().rtb->setMetricUnits(false);
    QTest::keyClicks(body(w()), QStringLiteral("Step one"));
    const richtext::PageSetup portrait = w().rtb->document().page;
    ASSERT_EQ(portrait.paperWidth, 12240);
    ASSERT_EQ(portrait.paperHeight, 15840);

    QStringList seen;
    pageLayout(prompter, [&](QDialog& d) {
        seen << shown(d, "width") + " x " + shown(d, "height");
        chooseByKeys(d, "orientation", Qt::Key_Down);   // Landscape
        seen << shown(d, "width") + " x " + shown(d, "height");
        pressReturn(d);
    });
    EXPECT_EQ(seen, QStringList({"8.50 in x 11.00 in", "11.00 in x 8.50 in"}));
    richtext::PageSetup page = w().rtb->document().page;
    EXPECT_TRUE(page.landscape);
    EXPECT_EQ(page.paperWidth, 15840);
    EXPECT_EQ(page.paperHeight, 12240);
    EXPECT_EQ(page.marginLeft, portrait.marginLeft);
    EXPECT_TRUE(w().rtb->rtfText().contains(QLatin1String("\\paperw15840\\paperh12240")));

    // Opened again: landscape, as it is. A4 chosen there comes turned.
    seen.clear();
    pageLayout(prompter, [&](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>("orientation")->currentIndex(), 1);
        seen << shown(d, "width") + " x " + shown(d, "height");
        auto* paper = d.findChild<QComboBox*>("paper");
        const int a4 = paper->findText(QStringLiteral("A4"));
        ASSERT_GE(a4, 0);
        paper->setFocus();
        while (paper->currentIndex() < a4) QTest::keyClick(paper, Qt::Key_Down);
        while (paper->currentIndex() > a4) QTest::keyClick(paper, Qt::Key_Up);
        seen << shown(d, "width") + " x " + shown(d, "height");
        pressReturn(d);
    });
    EXPECT_EQ(seen, QStringList({"11.00 in x 8.50 in", "11.69 in x 8.27 in"}));
    page = w().rtb->document().page;
    EXPECT_TRUE(page.landscape);
    EXPECT_EQ(page.paperWidth, 16838);
    EXPECT_EQ(page.paperHeight, 11906);

    // Portrait turns it back in the dialog; Escape keeps the page.
    const richtext::PageSetup a4Landscape = page;
    seen.clear();
    pageLayout(prompter, [&](QDialog& d) {
        chooseByKeys(d, "orientation", Qt::Key_Up);   // Portrait
        seen << shown(d, "width") + " x " + shown(d, "height");
        press(d, Qt::Key_Escape);
    });
    EXPECT_EQ(seen, QStringList({"8.27 in x 11.69 in"}));
    EXPECT_EQ(w().rtb->document().page, a4Landscape);
}

// ---- Return in the page view ------------------------------------------------------------

class EditorPageViewTest : public EditorPageLayoutTest {
protected:
    QTextEdit* text() { return body(w()); }
    // The caret stands whole in the view.
    ::testing::AssertionResult caretShown() {
        const QRect caret = text()->cursorRect();
        if (text()->viewport()->rect().contains(caret)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "caret at y " << caret.y() << ", the view " << text()->viewport()->height()
                                             << " high, scrolled to " << text()->verticalScrollBar()->value();
    }
    void pageView() {
        if (!w().rtb->pageMode()) choose(w(), "mnuView", "mnuPageMode");
        ASSERT_TRUE(w().rtb->pageMode());
    }
};

// Lines typed down the first page and onto the second, Return after each:
// the caret stays in view at the foot of the page and on the next.
TEST_F(EditorPageViewTest, ReturnAtTheFootOfAPageKeepsTheCaretInView) {
    pageView();
    int line = 0;
    while (w().rtb->currentPage() < 2 && line < 200) {
        QTest::keyClicks(text(), QStringLiteral("Reading %1").arg(++line));
        QTest::keyClick(text(), Qt::Key_Return);
        ASSERT_TRUE(caretShown()) << "after Return " << line;
        QCoreApplication::processEvents();
        ASSERT_TRUE(caretShown()) << "after Return " << line << ", the view laid out";
    }
    EXPECT_EQ(w().rtb->currentPage(), 2);
    EXPECT_EQ(w().rtb->pageCount(), 2);
}

// Return after a paragraph that starts a page: the new paragraph does not
// take the break and stays on that page, and the view shows the caret there
// (it had followed the break onto a page of its own).
TEST_F(EditorPageViewTest, ReturnAfterAParagraphThatStartsAPageKeepsTheCaretInView) {
    pageView();
    QTest::keyClicks(text(), QStringLiteral("Alpha"));
    QTest::keyClick(text(), Qt::Key_Return);
    choose(w(), "mnuInsert", "mnuPageBreak");
    QTest::keyClicks(text(), QStringLiteral("Bravo"));
    for (const char* next : {"Charlie", "Delta"}) {
        QTest::keyClick(text(), Qt::Key_Return);
        EXPECT_TRUE(caretShown()) << "before " << next;
        QCoreApplication::processEvents();
        EXPECT_TRUE(caretShown()) << "before " << next << ", the view laid out";
        QTest::keyClicks(text(), QString::fromLatin1(next));
    }
    EXPECT_EQ(w().rtb->pageCount(), 2);
    EXPECT_EQ(w().rtb->currentPage(), 2);
}

} // namespace
