// The instruction editor's tables, borders and panes as a user meets them,
// through its menus, keys and the paper:
// - Table > Row Height, OK without a change, keeps an exact height exact
//   (and an at-least height so); a changed number keeps the row's kind;
// - the editor's dotted grid draws a row of a height of its own that high;
// - a bordered table row that ends a printed page keeps its own height and
//   its bottom line (read off the PDF's page as a picture);
// - pictures past the memory a document's pictures may take are said, once
//   the paste is done;
// - the footer pane shows the document's page count as it is now;
// - the line under a bordered paragraph stays whole on screen while the
//   paragraph below it is typed into.
#include "editor_helpers.h"
#include "core/state.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"
#include "richtext/page_layout.h"
#include "richtext/ui/word_processor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::ScriptedPrompter;

namespace {

class EditorTablesTest : public OpenEditorTest {};

// The text of the label of a dialog's box.
QString labelOf(QDialog& d, QWidget* box) {
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->buddy() == box) return l->text();
    return {};
}

// The caret in the first cell of the table's first row.
void intoFirstCell(frm_WordProcessor& w) {
    QTextCursor c = body(w)->document()->find(QStringLiteral("Cell"));
    ASSERT_FALSE(c.isNull());
    c.clearSelection();
    body(w)->setTextCursor(c);
}

// Rows of the picture (from top) where a line of the colour runs across at
// least `across` pixels; lines of several pixels' width count once.
std::vector<int> linesAcross(const QImage& image, const std::function<bool(QRgb)>& colour, int across) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += colour(image.pixel(x, y));
        if (n >= across && (rows.empty() || rows.back() + 1 < y)) rows.push_back(y);
        else if (n >= across) rows.back() = rows.back();   // the same line, a pixel lower
    }
    return rows;
}

bool gridColour(QRgb p) { return std::abs(qRed(p) - 0x80) < 24 && std::abs(qGreen(p) - 0x80) < 24 && qBlue(p) > 0x9c; }
bool dark(QRgb p) { return qGray(p) < 96; }

} // namespace

// Table > Row Height: OK without a change keeps the row as it was, an
// exact height exact (the dialog says "Exactly") and an at-least height so;
// a changed number keeps the row's kind. Stored as RTF each time.
TEST_F(EditorTablesTest, RowHeightOkWithoutAChangeKeepsTheRowAsItWas) {
    ScriptedPrompter prompter;
    struct Case {
        const char* row;          // the row's height as the file gives it
        const char* label;        // what the dialog calls it
        double typed;             // inches typed, or 0 for none
        const char* stored;       // what is stored then
    };
    const Case cases[] = {
        {"\\trrh-1134", "Exactly (0: automatic)", 0, "\\trrh-1134"},
        {"\\trrh1134", "At least (0: automatic)", 0, "\\trrh1134"},
        {"\\trrh-1134", "Exactly (0: automatic)", 1, "\\trrh-1440"},
        {"\\trrh1134", "At least (0: automatic)", 1, "\\trrh1440"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + ", typed " + std::to_string(c.typed));
        w().rtb->setRtfText(QStringLiteral("{\\rtf1\\ansi\\trowd%1\\cellx3000\\cellx6000\\pard\\intbl Cell\\cell B\\cell"
                                           "\\row\\pard After\\par}")
                                .arg(QString::fromLatin1(c.row)));
        intoFirstCell(w());
        QString label;
        prompter.onDialog([&](QDialog& d) {
            auto* height = d.findChild<QDoubleSpinBox*>(QStringLiteral("height"));
            label = labelOf(d, height);
            if (c.typed > 0) {
                // An inch, in the units the box shows.
                const double inches = height->suffix().contains(QLatin1String("cm")) ? c.typed * 2.54 : c.typed;
                height->selectAll();
                QTest::keyClicks(height, height->locale().toString(inches));
            }
            QTest::keyClick(height, Qt::Key_Return);
            return d.result();
        });
        choose(w(), "mnuTable", "mnuRowHeight");
        EXPECT_EQ(label.remove(QLatin1Char('&')), QString::fromLatin1(c.label));
        const QString rtf = w().rtb->rtfText();
        EXPECT_TRUE(rtf.contains(QString::fromLatin1(c.stored) + QLatin1Char('\\'))) << rtf.toStdString();
        // A change is one the closing question asks about; none, none.
        EXPECT_EQ(w().rtb->isModified(), c.typed > 0);
    }
}

// A borderless table's dotted grid draws a row of a height of its own as
// high as it is: 1134 twips (0.79") an at-least row whose text is one line,
// its lines across at its top and bottom and the line between its cells all
// the way down.
TEST_F(EditorTablesTest, TheGridDrawsARowOfAHeightOfItsOwnThatHigh) {
    w().rtb->setRtfText(QStringLiteral("{\\rtf1\\ansi\\pard Before\\par"
                                       "\\trowd\\trrh1134\\cellx3000\\cellx6000\\pard\\intbl Cell\\cell B\\cell\\row"
                                       "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Next\\cell C\\cell\\row"
                                       "\\pard After\\par}"));
    choose(w(), "mnuView", "mnuPageMode");
    QApplication::processEvents();
    const QImage shown = body(w())->viewport()->grab().toImage();
    const std::vector<int> lines = linesAcross(shown, gridColour, 40);
    // The table's top, the line between the rows, its bottom.
    ASSERT_GE(lines.size(), 3u) << lines.size();
    const double row = richtext::twipsToLayout(1134) * body(w())->devicePixelRatioF();
    EXPECT_NEAR(lines[1] - lines[0], row, 3.0);
    // The lines down the row: its sides and the one between its cells, each
    // as long as the row (a dotted line: a pixel in three at least).
    std::vector<int> down;
    for (int x = 0; x < shown.width(); ++x) {
        int n = 0;
        for (int y = lines[0] + 2; y < lines[1] - 1; ++y) n += gridColour(shown.pixel(x, y));
        if (n >= (lines[1] - lines[0] - 3) / 3 && (down.empty() || down.back() + 1 < x)) down.push_back(x);
    }
    EXPECT_EQ(down.size(), 3u) << "the row's sides and the line between its cells";
}

// A bordered 45 x 3 table printed across two pages: the row that ends the
// first page keeps its own height and its bottom line; no line of it runs
// on to the foot of the page.
TEST_F(EditorTablesTest, ARowEndingAPrintedPageKeepsItsHeightAndBottomLine) {
    ScriptedPrompter prompter;
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Before\\par\n");
    for (int r = 1; r <= 45; ++r) {
        rtf += QStringLiteral("\\trowd\\trgaph108");
        for (int c = 1; c <= 3; ++c)
            rtf += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                                  "\\clbrdrr\\brdrs\\brdrw10\\cellx%1")
                       .arg(c * 2880);
        for (int c = 1; c <= 3; ++c)
            rtf += QStringLiteral("\\pard\\intbl Row %1 cell %2%3\\cell ").arg(r).arg(c).arg(r % 7 ? "" : "\\line more");
        rtf += QStringLiteral("\\row\n");
    }
    w().rtb->setRtfText(rtf + QStringLiteral("\\pard After\\par}"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
    QStringList offered;
    prompter.onDialog(test::printToPdfFile(pdf, &offered));
    choose(w(), "mnuFile", "mnuPrint");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(inOrder(pdfWords(pdf), {"Row 1 cell 1", "Row 45 cell 3", "After"}));
    // The first page as a picture at 72 dots an inch: a point a pixel.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                             dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(30000) && render.exitCode() == 0);
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // The table's left line: from the table's top down to where it stops.
    const int left = 90;   // 1.25" margin: the line stands at x = 90 pt
    int x = -1;
    for (int dx = -3; dx <= 3 && x < 0; ++dx)
        if (dark(page.pixel(left + dx, page.height() / 2))) x = left + dx;
    ASSERT_GE(x, 0) << "no table line at the left margin";
    int end = page.height() / 2;
    while (end + 1 < page.height() && dark(page.pixel(x, end + 1))) ++end;
    // The lowest line across the table, and what is below it in the table.
    const std::vector<int> across = linesAcross(page, dark, 300);
    ASSERT_FALSE(across.empty());
    const int bottom = across.back();
    EXPECT_LE(std::abs(end - bottom), 2) << "the left line ends at " << end << ", the last line across is at " << bottom;
    // Above the page's bottom margin (72 pt) nothing of the table below that line.
    for (int y = bottom + 3; y < page.height() - 72; ++y)
        for (int xx = x; xx < x + 432; ++xx)
            ASSERT_FALSE(dark(page.pixel(xx, y))) << "ink at " << xx << ", " << y << " below the page's last row";
    EXPECT_TRUE(prompter.messages.empty());
}

// Pictures a paste brings past what a document's pictures may take (here
// three of 7,999 x 7,999, beyond the largest picture that is decoded at
// all) are empty boxes, and the editor says so once the paste is done.
TEST_F(EditorTablesTest, PicturesPastTheLimitAreSaidOnceThePasteIsDone) {
    ScriptedPrompter prompter;
    QImage big(7999, 7999, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(big.save(&buffer, "PNG"));
    QByteArray rtf = "{\\rtf1\\ansi Before ";
    for (int i = 0; i < 3; ++i) rtf += "{\\pict\\pngblip\\picw7999\\pich7999 " + png.toHex() + "}";
    rtf += " after\\par}";
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), rtf);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(body(w()), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(prompter.messages.empty()) << "said inside the paste";
    QApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              "The pictures of this document need more memory than allowed: some are shown as empty boxes. They are "
              "kept unchanged when the document is saved.");
    EXPECT_TRUE(body(w())->toPlainText().contains(QLatin1String("after")));
    // Kept unchanged.
    EXPECT_EQ(w().rtb->rtfText().count(QLatin1String("\\pngblip")), 3);
}

// The footer pane shows the page count of the document as it is, not the
// one the field held when it was stored: a document of three pages whose
// field says 1 shows "of 3"; typed longer, "of 4"; undone, "of 3" again.
// Shown, the pane changes nothing the document asks to save, and the
// footer's own typing can still be undone.
TEST_F(EditorTablesTest, TheFooterPaneShowsTheDocumentsPageCount) {
    ScriptedPrompter prompter;
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\footer\\pard Page "
                                 "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}"
                                 "\\par}\n");
    for (int i = 1; i <= 100; ++i) rtf += QStringLiteral("\\pard Line %1\\par\n").arg(i);
    w().rtb->setRtfText(rtf + QLatin1Char('}'));
    const int pages = w().rtb->pageCount();
    ASSERT_EQ(pages, 3);
    choose(w(), "mnuEdit", "mnuEditHeader");
    auto* footer = w().findChild<QTextEdit*>(QStringLiteral("footer"));
    ASSERT_TRUE(footer);
    auto settled = [&] {
        QTest::qWait(600);
        QApplication::processEvents();
        return footer->toPlainText();
    };
    EXPECT_EQ(settled(), "Page 1 of 3");
    EXPECT_FALSE(w().rtb->isModified());
    // Longer by a page.
    body(w())->setFocus();
    body(w())->moveCursor(QTextCursor::End);
    for (int i = 0; i < 50; ++i) QTest::keyClick(body(w()), Qt::Key_Return);
    ASSERT_EQ(w().rtb->pageCount(), 4);
    EXPECT_EQ(settled(), "Page 1 of 4");
    for (int i = 0; i < 50; ++i) QTest::keyClick(body(w()), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(w().rtb->pageCount(), 3);
    EXPECT_EQ(settled(), "Page 1 of 3");
    // The footer's own typing, undone in the footer.
    footer->setFocus();
    footer->moveCursor(QTextCursor::End);
    QTest::keyClicks(footer, " (draft)");
    EXPECT_EQ(settled(), "Page 1 of 3 (draft)");
    QTest::keyClick(footer, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(settled(), "Page 1 of 3");
    EXPECT_TRUE(prompter.messages.empty());
}

// The line under a bordered paragraph is drawn a little below the
// paragraph, where the paragraph below begins: typing into that one leaves
// the line whole on the screen (the part repainted drew it again).
TEST_F(EditorTablesTest, TheLineUnderABorderedParagraphStaysWholeWhileTheNextIsTyped) {
    w().rtb->setRtfText(QStringLiteral("{\\rtf1\\ansi\\pard\\brdrb\\brdrs\\brdrw15 Bordered\\par\\pard Below\\par}"));
    choose(w(), "mnuView", "mnuPageMode");
    body(w())->setFocus();
    body(w())->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    // What the screen shows of the text (not what the text would draw now).
    QWidget* view = body(w())->viewport();
    auto screen = [&] {
        QTest::qWait(50);
        const QRect at(view->mapTo(&w(), QPoint(0, 0)), view->size());
        return QGuiApplication::primaryScreen()->grabWindow(w().winId()).toImage().copy(at);
    };
    auto ink = [](QRgb p) { return qGray(p) < 40; };
    const std::vector<int> before = linesAcross(screen(), ink, 200);
    ASSERT_EQ(before.size(), 1u) << "the line under the paragraph";
    QTest::keyClicks(body(w()), " and more words typed below the line");
    const QImage after = screen();
    const std::vector<int> lines = linesAcross(after, ink, 200);
    ASSERT_EQ(lines.size(), 1u) << "the line under the paragraph, after typing";
    EXPECT_EQ(lines[0], before[0]);
    // Whole: as long as it was.
    int longest = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        int n = 0;
        for (int x = 0; x < after.width(); ++x) n += ink(after.pixel(x, lines[0] + dy));
        longest = std::max(longest, n);
    }
    EXPECT_GE(longest, int(richtext::twipsToLayout(8640)) - 4);
}
