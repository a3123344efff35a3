// HTML (and RTF) pasted or dropped into the instructions editor: nothing it
// names is ever opened (a local picture, a device, a FIFO, a style sheet),
// the pictures it carries come in, and those it only names leave their
// description and one note; tables nested deeper than the editor keeps are
// flattened into their cell; the column widths of <col>, <colgroup> and CSS
// are stored, opened again and printed; Paste Special names the clipboard's
// forms as they are.
#include "editor_helpers.h"
#include "core/state.h"
#include "core/ui/row_chooser.h"
#include "documents_fixture.h"
#include "instructions/ui/frm_Save_Instructions.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"
#include "richtext/html_tables.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/ui/word_processor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "file_opens.h"

#include <functional>
#include <map>

using namespace tsl;
using instructions::frm_WordProcessor;
using namespace instructions::editor_test;
using platform::ScriptedPrompter;
using test::Fifo;
using test::OpenWatch;

namespace {

void clearSettings() { QSettings().remove(QStringLiteral("WrdProc")); }

void activate(frm_WordProcessor& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    body(w)->setFocus();
}

QByteArray pngBytes(QColor colour, QSize size = QSize(12, 8)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// How the content reaches the editor.
enum class Route { Paste, Drop };

const char* nameOf(Route r) { return r == Route::Paste ? "pasted" : "dropped"; }

// Ctrl+V with the data on the clipboard, or the data dropped on the text.
void bring(frm_WordProcessor& w, QMimeData* data, Route route) {
    if (route == Route::Paste) {
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(body(w), Qt::Key_V, Qt::ControlModifier);
        return;
    }
    std::unique_ptr<QMimeData> owned(data);
    QWidget* target = body(w)->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

int picturesIn(const QTextDocument* d) {
    int n = 0;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) n += it.fragment().length();
    return n;
}

QString noteOf(int n) {
    return QStringLiteral("Pictures left out of the pasted text: %1. A picture that the text only names (a file or "
                          "a web address) is never opened; its description, where it has one, stands in its place.")
        .arg(n);
}

class HtmlPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        core::session().UserFullName = QStringLiteral("Tom Tech");
        clearSettings();
        ASSERT_TRUE(dir.isValid());
        {
            QFile png(dir.filePath(QStringLiteral("wiring.png")));
            ASSERT_TRUE(png.open(QIODevice::WriteOnly));
            png.write(pngBytes(Qt::red));
        }
        for (const char* css : {"style.css", "import.css"}) {
            QFile f(dir.filePath(QString::fromLatin1(css)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("p { color: red; background-image: url(wiring.png) }");
        }
    }
    void TearDown() override {
        clearSettings();
        core::resetState();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

} // namespace

// Pictures, style sheets and backgrounds that pasted or dropped HTML names
// by a file, a path (the working folder's too), a device, a FIFO or an
// address are never opened: the paste returns with the picture's
// description in its place, stored so, and says once, after the paste,
// how many pictures it left out. (Before, the editor read any file so
// named into the document, /dev/zero until it ran out of memory, and a
// FIFO hung it.)
TEST_F(HtmlPasteTest, NothingThePastedHtmlNamesIsOpened) {
    Fifo fifo(path("pipe"));
    const QString d = dir.path();
    struct Case {
        const char* what;
        QString html;
        QString description;  // what stands in the picture's place
        int leftOut;
    };
    const Case cases[] = {
        {"a PNG by its file URL",
         QStringLiteral("<p>Wiring: <img src=\"%1\" alt=\"Wiring diagram\"> done</p>")
             .arg(QUrl::fromLocalFile(path("wiring.png")).toString()),
         QStringLiteral("Wiring diagram"), 1},
        {"a PNG by its path", QStringLiteral("<p>Panel <img src='%1/wiring.png' alt='Front panel'></p>").arg(d),
         QStringLiteral("Front panel"), 1},
        {"a PNG by a name relative to the working folder",
         QStringLiteral("<p><img src=\"wiring.png\" alt=\"Relative\"> and <img src=\"./wiring.png\"></p>"),
         QStringLiteral("Relative"), 2},
        {"the device /dev/zero", QStringLiteral("<p>Zero <img src=\"/dev/zero\" alt=\"Zeros\"></p>"),
         QStringLiteral("Zeros"), 1},
        {"a FIFO", QStringLiteral("<p>Pipe <img src=\"%1/pipe\" alt=\"Piped\"></p>").arg(d), QStringLiteral("Piped"),
         1},
        {"an address", QStringLiteral("<p>Web <img src=\"https://example.invalid/x.png\" alt=\"Logo\"></p>"),
         QStringLiteral("Logo"), 1},
        {"style sheets and backgrounds",
         QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1/style.css\">"
                        "<style>@import url(%1/import.css); p { background-image: url(%1/wiring.png) }</style>"
                        "</head><body background=\"%1/wiring.png\"><p>Styled</p>"
                        "<table background=\"%1/wiring.png\"><tr><td style=\"background-image: url(%1/pipe)\">"
                        "Cell</td></tr></table></body></html>")
             .arg(d),
         QString(), 0},
    };
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d));
    for (Route route : {Route::Paste, Route::Drop}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + nameOf(route));
            ScriptedPrompter prompter;
            frm_WordProcessor w;
            activate(w);
            OpenWatch watch(d);
            auto* data = new QMimeData;
            data->setHtml(c.html);
            data->setText(QStringLiteral("the text of the copy"));
            bring(w, data, route);
            // Said after the paste or the drop, not inside it.
            EXPECT_TRUE(prompter.messages.empty());
            QApplication::processEvents();
            body(w)->viewport()->grab();  // shown, pictures and all
            const QString rtf = w.rtb->rtfText();
            EXPECT_EQ(watch.opened(), QStringList());
            EXPECT_EQ(picturesIn(body(w)->document()), 0);
            EXPECT_FALSE(rtf.contains(QLatin1String("\\pict"))) << rtf.toStdString();
            if (!c.description.isEmpty()) {
                EXPECT_TRUE(body(w)->toPlainText().contains(c.description)) << body(w)->toPlainText().toStdString();
                EXPECT_TRUE(rtf.contains(c.description)) << rtf.toStdString();
            }
            if (c.leftOut > 0) {
                ASSERT_EQ(prompter.messages.size(), 1u);
                EXPECT_EQ(prompter.messages[0].text, noteOf(c.leftOut));
            } else {
                EXPECT_TRUE(prompter.messages.empty());
                EXPECT_TRUE(body(w)->toPlainText().contains(QLatin1String("Cell")));
            }
        }
    }
    ASSERT_TRUE(QDir::setCurrent(before));
}

// The pictures that come with the paste: one the HTML carries (a data: URL)
// is kept and stored without a note; a picture copied with only its
// address beside it is the clipboard's own picture.
TEST_F(HtmlPasteTest, PicturesThePasteCarriesComeIn) {
    const QString carried =
        QStringLiteral("<p>Before <img src=\"data:image/png;base64,%1\" alt=\"Carried\"> after</p>")
            .arg(QString::fromLatin1(pngBytes(Qt::blue).toBase64()));
    {
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        activate(w);
        auto* data = new QMimeData;
        data->setHtml(carried);
        bring(w, data, Route::Paste);
        QApplication::processEvents();
        EXPECT_EQ(picturesIn(body(w)->document()), 1);
        EXPECT_EQ(w.rtb->rtfText().count(QLatin1String("\\pngblip")), 1);
        EXPECT_TRUE(prompter.messages.empty());
    }
    {
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        activate(w);
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<img src=\"https://example.invalid/photo.png\" alt=\"Photo\">"));
        data->setText(QStringLiteral("https://example.invalid/photo.png"));
        QImage photo(30, 20, QImage::Format_RGB32);
        photo.fill(Qt::green);
        data->setImageData(photo);
        bring(w, data, Route::Paste);
        QApplication::processEvents();
        EXPECT_EQ(picturesIn(body(w)->document()), 1);
        EXPECT_EQ(w.rtb->rtfText().count(QLatin1String("\\pngblip")), 1);
        EXPECT_FALSE(body(w)->toPlainText().contains(QLatin1String("Photo")));
        EXPECT_TRUE(prompter.messages.empty());
    }
}

// A picture carried in the paste whose format names other files (SVG, read
// by Qt's SVG plugin where it is installed, opens the pictures it names)
// is left out as one the paste only names, in HTML and in RTF alike.
TEST_F(HtmlPasteTest, ACarriedPictureThatNamesFilesIsLeftOut) {
    if (!QImageReader::supportedImageFormats().contains("svg")) GTEST_SKIP() << "no SVG reader on this machine";
    const QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"20\" height=\"20\">"
                                          "<image xlink:href=\"%1\" width=\"20\" height=\"20\"/></svg>")
                               .arg(path("wiring.png"))
                               .toUtf8();
    const QString html = QStringLiteral("<p>Drawing <img src=\"data:image/svg+xml;base64,%1\" alt=\"Sketch\"></p>")
                             .arg(QString::fromLatin1(svg.toBase64()));
    const QString rtf = QStringLiteral("{\\rtf1\\ansi Drawing {\\pict\\pngblip\\picw20\\pich20 %1}\\par}")
                            .arg(QString::fromLatin1(svg.toHex()));
    for (bool asHtml : {true, false}) {
        SCOPED_TRACE(asHtml ? "HTML" : "RTF");
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        activate(w);
        OpenWatch watch(dir.path());
        auto* data = new QMimeData;
        if (asHtml) data->setHtml(html);
        else data->setData(QStringLiteral("text/rtf"), rtf.toLatin1());
        bring(w, data, Route::Paste);
        QApplication::processEvents();
        body(w)->viewport()->grab();
        w.rtb->rtfText();
        EXPECT_EQ(watch.opened(), QStringList());
        if (asHtml) EXPECT_TRUE(body(w)->toPlainText().contains(QLatin1String("Sketch")));
    }
}

// RTF pasted or dropped opens nothing its fields name either: an included
// picture or text stays the field's result, and a link stays inert.
TEST_F(HtmlPasteTest, NothingPastedRtfNamesIsOpened) {
    Fifo fifo(path("pipe"));
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi Before {\\field{\\*\\fldinst INCLUDEPICTURE \"%1\" \\\\d}{\\fldrslt }} "
                       "{\\field{\\*\\fldinst INCLUDEPICTURE \"%2\" \\\\d}{\\fldrslt Pipe}} "
                       "{\\field{\\*\\fldinst INCLUDETEXT \"%1\"}{\\fldrslt Included}} "
                       "{\\field{\\*\\fldinst HYPERLINK \"%3\"}{\\fldrslt Link}} after\\par}")
            .arg(path("wiring.png"), path("pipe"), QUrl::fromLocalFile(path("wiring.png")).toString());
    for (Route route : {Route::Paste, Route::Drop}) {
        SCOPED_TRACE(nameOf(route));
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        activate(w);
        OpenWatch watch(dir.path());
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), rtf.toLatin1());
        bring(w, data, route);
        QApplication::processEvents();
        body(w)->viewport()->grab();
        w.rtb->rtfText();
        EXPECT_EQ(watch.opened(), QStringList());
        EXPECT_TRUE(body(w)->toPlainText().contains(QLatin1String("Before"))) << body(w)->toPlainText().toStdString();
        EXPECT_TRUE(body(w)->toPlainText().contains(QLatin1String("after")));
        EXPECT_EQ(picturesIn(body(w)->document()), 0);
        EXPECT_TRUE(prompter.messages.empty());
    }
}

// Files dropped on the text (a file manager's drag: their addresses only)
// are not opened either: their addresses come in as text, as typed.
TEST_F(HtmlPasteTest, FilesDroppedOnTheTextAreNotOpened) {
    Fifo fifo(path("pipe"));
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    QTest::keyClicks(body(w), "Kept");
    OpenWatch watch(dir.path());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("wiring.png")), QUrl::fromLocalFile(path("pipe")),
                  QUrl::fromLocalFile(path("style.css"))});
    QWidget* target = body(w)->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();
    EXPECT_EQ(watch.opened(), QStringList());
    EXPECT_TRUE(body(w)->toPlainText().contains(QUrl::fromLocalFile(path("wiring.png")).toString()));
    EXPECT_TRUE(body(w)->toPlainText().contains(QLatin1String("Kept")));
    EXPECT_EQ(picturesIn(body(w)->document()), 0);
    EXPECT_TRUE(prompter.messages.empty());
}

// Whatever names a picture by a file in a document (as no paste can put
// there now), showing it on pages, counting, previewing and printing its
// pages never open the file: pictures are drawn from the document's own
// resources only.
TEST_F(HtmlPasteTest, ADocumentNamingAFileNeverOpensItWhenShownOrPrinted) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    // Two sections of their own paper (printed as runs of their own), a
    // header, and the names in each.
    w.rtb->setRtfText(QStringLiteral("{\\rtf1\\ansi {\\header\\pard Head\\par}\\pard Portrait\\par"
                                     "\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\sbkpage\\pard Landscape\\par}"));
    QTextImageFormat named;
    named.setName(path("wiring.png"));
    QTextImageFormat sized;
    sized.setName(QUrl::fromLocalFile(path("wiring.png")).toString());
    sized.setWidth(40);
    sized.setHeight(30);
    for (const char* word : {"Portrait", "Landscape"}) {
        QTextCursor c = body(w)->document()->find(QString::fromLatin1(word));
        ASSERT_FALSE(c.isNull()) << word;
        c.clearSelection();
        c.insertImage(named);
        c.insertImage(sized);
    }
    QTextCursor(w.rtb->document().header()).insertImage(named);
    OpenWatch watch(dir.path());
    w.action("mnuPageMode")->trigger();
    body(w)->viewport()->grab();
    EXPECT_GE(w.rtb->document().pageCount(), 1);
    w.action("mnuPrintPreview")->trigger();
    ASSERT_TRUE(w.rtb->isPreview());
    w.grab();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(w.rtb->isPreview());
    QTemporaryDir out;  // (the print's own files apart)
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("named.pdf"));
    QStringList offered;
    prompter.onDialog(test::printToPdfFile(pdf, &offered));
    w.action("mnuPrint")->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QStringList opened = watch.opened();
    EXPECT_EQ(opened, QStringList());
}

// Tables nested 60 deep keep the editor's depth: those inside the deepest
// kept table are flattened into its cell, their words in order, stored and
// read back so. (Qt's layout of nested tables doubles its time with each
// level: 20 levels took 19 s, and the stored document then again.)
TEST_F(HtmlPasteTest, TablesNestedDeeperThanKeptAreFlattenedIntoTheirCell) {
    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    const int levels = 60;
    QString html;
    for (int i = 1; i <= levels; ++i)
        html += QStringLiteral("<table border=\"1\"><tr><td>L%1</td><td>").arg(i);
    for (int i = 1; i <= levels; ++i) html += QStringLiteral("R%1</td></tr></table>").arg(levels + 1 - i);
    auto* data = new QMimeData;
    data->setHtml(html);
    bring(w, data, Route::Paste);
    QApplication::processEvents();

    // The depth of the deepest table, and the words in their order.
    auto deepest = [](const QTextDocument* d) {
        int most = 0;
        std::function<void(QTextFrame*, int)> walk = [&](QTextFrame* f, int depth) {
            for (QTextFrame* child : f->childFrames()) {
                const bool table = qobject_cast<QTextTable*>(child) != nullptr;
                most = std::max(most, depth + (table ? 1 : 0));
                walk(child, depth + (table ? 1 : 0));
            }
        };
        walk(d->rootFrame(), 0);
        return most;
    };
    auto words = [](const QTextDocument* d) {
        return d->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    };
    QStringList expected;
    for (int i = 1; i <= levels; ++i) expected << QStringLiteral("L%1").arg(i);
    for (int i = levels; i >= 1; --i) expected << QStringLiteral("R%1").arg(i);
    EXPECT_EQ(deepest(body(w)->document()), richtext::kMaxHtmlTableNesting);
    EXPECT_EQ(words(body(w)->document()), expected);

    richtext::RichDocument stored;
    ASSERT_TRUE(richtext::readRtfText(w.rtb->rtfText(), stored).ok);
    EXPECT_EQ(deepest(stored.body()), richtext::kMaxHtmlTableNesting);
    EXPECT_EQ(words(stored.body()), expected);
    EXPECT_GE(stored.pageCount(), 1);
}

// Paste Special names the formatted text the clipboard holds as what it is
// (RTF before HTML, as a paste takes it), and Unformatted text pastes the
// text of the HTML or the RTF where the clipboard has no plain text.
TEST_F(HtmlPasteTest, PasteSpecialNamesTheClipboardsFormsAndPastesTheirText) {
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        QStringList offered;
    };
    const Case cases[] = {
        {"HTML alone",
         [](QMimeData& m) {
             m.setHtml(QStringLiteral("<table><tr><td>Range</td><td>10 V</td></tr></table>"
                                      "<p>Step <b>one</b> <img src=\"/dev/zero\" alt=\"Meter\"></p>"));
         },
         {"Formatted text (HTML)", "Unformatted text"}},
        {"RTF alone",
         [](QMimeData& m) {
             m.setData(QStringLiteral("text/rtf"),
                       "{\\rtf1\\ansi \\trowd\\cellx2000\\cellx4000\\pard\\intbl Range\\cell 10 V\\cell\\row"
                       "\\pard Step {\\b one} Meter\\par}");
         },
         {"Formatted text (RTF)", "Unformatted text"}},
        {"plain text alone", [](QMimeData& m) { m.setText(QStringLiteral("Range\t10 V\nStep one Meter")); },
         {"Unformatted text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompter prompter;
        frm_WordProcessor w;
        activate(w);
        auto* data = new QMimeData;
        c.fill(*data);
        QApplication::clipboard()->setMimeData(data);
        QStringList offered;
        prompter.onDialog([&offered](QDialog& d) {
            auto* list = d.findChild<QListWidget*>(QStringLiteral("format"));
            for (int i = 0; i < list->count(); ++i) offered << list->item(i)->text();
            list->setCurrentRow(int(offered.indexOf(QStringLiteral("Unformatted text"))));
            d.accept();
            return int(QDialog::Accepted);
        });
        w.action("mnuPasteSpecial")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(offered, c.offered);
        const QString text = body(w)->toPlainText().simplified();
        EXPECT_EQ(text, QStringLiteral("Range 10 V Step one Meter"));
        EXPECT_EQ(body(w)->document()->rootFrame()->childFrames().size(), 0);  // no table
        EXPECT_EQ(picturesIn(body(w)->document()), 0);
        EXPECT_TRUE(prompter.messages.empty());
    }
}

namespace {

class HtmlPasteDbTest : public instructions::testing::DocumentsDbTest {
protected:
    void SetUp() override {
        DocumentsDbTest::SetUp();
        clearSettings();
        core::resetChooserSortDirection();
    }
    void TearDown() override {
        clearSettings();
        DocumentsDbTest::TearDown();
    }
};

// The words of a PDF with where each starts (points from the page's left).
std::map<QString, double> wordsOf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::map<QString, double> out;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return out;
    }
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.emplace(m.captured(2), m.captured(1).toDouble());
    }
    return out;
}

// The column widths of the document's tables, in order, in twips.
std::vector<std::vector<int>> columnWidths(const QString& rtf) {
    richtext::RichDocument doc;
    EXPECT_TRUE(richtext::readRtfText(rtf, doc).ok);
    std::vector<std::vector<int>> out;
    for (QTextFrame* f : doc.body()->rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(f);
        if (!t) continue;
        std::vector<int> widths;
        for (const QTextLength& l : t->format().columnWidthConstraints())
            widths.push_back(l.type() == QTextLength::FixedLength ? int(std::lround(richtext::layoutToTwips(l.rawValue())))
                                                                  : -1);
        out.push_back(widths);
    }
    return out;
}

} // namespace

// Column widths given by <col>, <colgroup> and CSS (%, px, pt, cm, on a
// cell, a heading cell, a column or the table) are kept as the widths the
// table shows, as <td width> always was: stored, opened again and printed
// at those widths. (Before, such a table shrank to its words.)
TEST_P(HtmlPasteDbTest, ColumnWidthsOfColAndCssAreStoredOpenedAndPrinted) {
    struct Case {
        const char* what;
        const char* html;     // a table whose first two columns' first words are <x>a and <x>b
        std::vector<int> twips;
        int tolerance;
    };
    // Letter paper with 1.25" margins: 8640 twips of text.
    const Case cases[] = {
        {"<td width>", "<table border=1><tr><td width=96>Aa</td><td width=192>Ab</td></tr></table>", {1440, 2880}, 2},
        {"<col width>", "<table border=1><col width=96><col width=192><tr><td>Ba</td><td>Bb</td></tr></table>",
         {1440, 2880}, 2},
        {"<colgroup span> and its <col>",
         "<table border=1><colgroup span=2 width=96></colgroup><colgroup><col width=192></colgroup>"
         "<tr><td>Ca</td><td>Cb</td><td>Cc</td></tr></table>",
         {1440, 1440, 2880}, 2},
        {"CSS cm on cells", "<table border=1><tr><td style='width:2.54cm'>Da</td><td style='width: 5.08cm'>Db</td>"
                            "</tr></table>",
         {1440, 2880}, 2},
        {"CSS pt on heading cells", "<table border=1><tr><th style='width:72pt; text-align:left'>Ea</th><th style='width:144pt;text-align:left'>Eb</th>"
                                    "</tr></table>",
         {1440, 2880}, 2},
        {"CSS px on columns", "<table border=1><col style='width:96px'><col style='width:192px'>"
                              "<tr><td>Fa</td><td>Fb</td></tr></table>",
         {1440, 2880}, 2},
        {"CSS percent on the table and its cells",
         "<table border=1 style='width:100%'><tr><td style='width:25%'>Ga</td><td style='width:75%'>Gb</td></tr></table>",
         {2160, 6480}, 150},
        {"<col> in percent", "<table border=1 width=100%><col width='25%'><col width='75%'>"
                             "<tr><td>Ha</td><td>Hb</td></tr></table>",
         {2160, 6480}, 150},
        {"a spanning title row over <col> widths",
         "<table border=1><col width=96><col width=192><tr><td colspan=2 width=500>Title</td></tr>"
         "<tr><td>Ia</td><td>Ib</td></tr></table>",
         {1440, 2880}, 2},
        {"a cell spanning rows before the columns of the next row",
         "<table border=1><col width=96><col width=192><col width=48>"
         "<tr><td rowspan=2>Ja</td><td colspan=2>Jb</td></tr><tr><td>Jc</td><td>Jd</td></tr></table>",
         {1440, 2880, 720}, 2},
    };
    QString html;
    for (const Case& c : cases) html += QString::fromLatin1(c.html) + QStringLiteral("<p>gap</p>");

    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    auto* data = new QMimeData;
    data->setHtml(html);
    bring(w, data, Route::Paste);
    QApplication::processEvents();
    auto check = [&](const std::vector<std::vector<int>>& widths, const char* when) {
        ASSERT_EQ(widths.size(), std::size(cases)) << when;
        for (size_t i = 0; i < widths.size(); ++i) {
            ASSERT_EQ(widths[i].size(), cases[i].twips.size()) << cases[i].what << ", " << when;
            for (size_t k = 0; k < widths[i].size(); ++k)
                EXPECT_NEAR(widths[i][k], cases[i].twips[k], cases[i].tolerance)
                    << cases[i].what << ", column " << k << ", " << when;
        }
    };
    const QString pasted = w.rtb->rtfText();
    check(columnWidths(pasted), "pasted");

    prompter.onDialog([](QDialog& dlg) {
        auto& d = dynamic_cast<instructions::frm_Save_Instructions&>(dlg);
        d.tb_Title->setText(QStringLiteral("Widths"));
        d.cmd_Save->click();
        return d.result();
    });
    w.action("mnuSave")->trigger();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(owner->scalar(QStringLiteral("select Instructions_RTF from zv.tsl_Documents")).toString(), pasted);
    w.action("mnuNew")->trigger();
    prompter.onDialog([](QDialog& d) {
        dynamic_cast<core::frmGrid_Selection&>(d).okButton()->click();
        return d.result();
    });
    w.action("mnuOpen")->trigger();
    check(columnWidths(w.rtb->rtfText()), "opened again");

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("widths.pdf"));
    QStringList offered;
    prompter.onDialog(test::printToPdfFile(pdf, &offered));
    w.action("mnuPrint")->trigger();
    const std::map<QString, double> at = wordsOf(pdf);
    for (const Case& c : cases) {
        // The first two columns' words: <x>a and <x>b, a column's width apart.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(">([A-Z])a<")).match(QString::fromLatin1(c.html));
        ASSERT_TRUE(m.hasMatch()) << c.what;
        const QString a = m.captured(1) + QLatin1Char('a'), b = m.captured(1) + QLatin1Char('b');
        ASSERT_TRUE(at.count(a) && at.count(b)) << c.what << " not printed";
        EXPECT_NEAR(at.at(b) - at.at(a), c.twips[0] / 20.0, c.tolerance / 20.0 + 1) << c.what << ", printed";
    }
    EXPECT_TRUE(prompter.messages.empty());
}

namespace {

// The words of a PDF with where each stands across (points from the page's
// left): its left and right edges.
std::multimap<QString, std::pair<double, double>> wordSpans(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::multimap<QString, std::pair<double, double>> out;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return out;
    }
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.emplace(m.captured(3), std::pair(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return out;
}

// A table with the room it has across (the text's width for one of the
// body's own level, its cell's text for one in a cell) and its columns'
// widths together, in layout units; then the tables in its cells.
struct TableRoom {
    QTextTable* table;
    double room, width;
};
void addTable(QTextTable* t, double room, std::vector<TableRoom>& out);
void addTablesIn(QTextFrame* frame, double room, std::vector<TableRoom>& out) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) addTable(t, room, out);
        else addTablesIn(child, room, out);
    }
}
void addTable(QTextTable* t, double room, std::vector<TableRoom>& out) {
    const QTextTableFormat tf = t->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    double width = widths.size() == t->columns() ? 0 : 1e9;
    for (const QTextLength& l : widths) width += l.type() == QTextLength::FixedLength ? l.rawValue() : 1e9;
    out.push_back({t, room, width});
    for (QTextFrame* inner : t->childFrames()) {
        const QTextTableCell cell = t->cellAt(inner->firstPosition());
        double cellRoom = -2 * tf.cellPadding() - 2 * tf.border();
        for (int c = cell.column(); c < cell.column() + cell.columnSpan() && c < widths.size(); ++c)
            cellRoom += widths[c].rawValue();
        if (auto* nested = qobject_cast<QTextTable*>(inner)) addTable(nested, cellRoom, out);
        else addTablesIn(inner, cellRoom, out);
    }
}

// The tables of the body's own level with their columns: "3" for a table of
// three columns.
QStringList topTables(const QTextDocument* d) {
    QStringList out;
    for (QTextFrame* f : d->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) out << QStringLiteral("%1x%2").arg(t->rows()).arg(t->columns());
    return out;
}

} // namespace

// Pasted tables are on screen and on paper whole and within the page's
// width, through save, open again and print: tables nested four deep (the
// innermost text was lost) and ten deep (the levels flattened into the
// fourth ran off the page), each table within the room of its cell and with
// its lines (a nested table's were left out on reading); and two
// tables pasted one after the other stay two tables, each with its own
// columns (they became one table, the second row widened with empty cells).
TEST_P(HtmlPasteDbTest, PastedTablesStayWholeApartAndWithinThePage) {
    auto nested = [](const char* name, int levels) {
        QString html;
        for (int i = 1; i <= levels; ++i)
            html += QStringLiteral("<table border=\"1\"><tr><td>%1L%2</td><td>").arg(QLatin1String(name)).arg(i);
        for (int i = levels; i >= 1; --i)
            html += QStringLiteral("%1R%2 innermost words of the level %2</td></tr></table>").arg(QLatin1String(name)).arg(i);
        return html;
    };
    const QString html = nested("Four", 4) + QStringLiteral("<p>gap</p>") + nested("Ten", 10) +
                         QStringLiteral("<p>gap</p><table border=1><tr><td>FirstA</td><td>FirstB</td><td>FirstC</td></tr>"
                                        "</table><table border=1><tr><td>SecondX</td><td>SecondY</td></tr></table>"
                                        "<p>End</p>");
    QStringList words;
    for (int i = 1; i <= 4; ++i) words << QStringLiteral("FourL%1").arg(i) << QStringLiteral("FourR%1").arg(i);
    for (int i = 1; i <= 10; ++i) words << QStringLiteral("TenL%1").arg(i) << QStringLiteral("TenR%1").arg(i);
    words << QStringLiteral("FirstA") << QStringLiteral("FirstC") << QStringLiteral("SecondX") << QStringLiteral("SecondY");

    ScriptedPrompter prompter;
    frm_WordProcessor w;
    activate(w);
    auto* data = new QMimeData;
    data->setHtml(html);
    bring(w, data, Route::Paste);
    QApplication::processEvents();
    const double textWidth = richtext::PageGeometry::of(w.rtb->document().page).textWidth();
    auto check = [&](const QTextDocument* d, const char* when) {
        SCOPED_TRACE(when);
        std::vector<TableRoom> tables;
        addTablesIn(d->rootFrame(), textWidth, tables);
        ASSERT_FALSE(tables.empty());
        for (const TableRoom& t : tables) {
            EXPECT_LE(t.width, t.room + 0.5) << "a table wider than its room";
            // Each table keeps the lines the HTML gave it, nested ones too.
            EXPECT_GT(t.table->format().border(), 0);
        }
        const QString text = d->toPlainText();
        for (const QString& word : words) EXPECT_TRUE(text.contains(word)) << word.toStdString();
        // Three of the body's own level, then the two pasted one after the other.
        const QStringList top = topTables(d);
        ASSERT_EQ(top.size(), 4) << top.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(top[2], "1x3");
        EXPECT_EQ(top[3], "1x2");
    };
    check(body(w)->document(), "pasted");
    // On the screen: every word within the page's text.
    {
        QAbstractTextDocumentLayout* layout = body(w)->document()->documentLayout();
        const QTextFrameFormat root = body(w)->document()->rootFrame()->frameFormat();
        const double right = root.leftMargin() + textWidth + 1;
        for (const QString& word : words) {
            const QTextCursor at = body(w)->document()->find(word);
            ASSERT_FALSE(at.isNull()) << word.toStdString();
            const QTextBlock b = at.block();
            const QTextLine line = b.layout()->lineForTextPosition(at.selectionEnd() - b.position());
            ASSERT_TRUE(line.isValid());
            const double x = layout->blockBoundingRect(b).left() + line.cursorToX(at.selectionEnd() - b.position());
            EXPECT_LE(x, right) << word.toStdString() << " beyond the page's text on the screen";
        }
    }
    const QString pasted = w.rtb->rtfText();

    // Stored, opened again: as pasted.
    prompter.onDialog([](QDialog& dlg) {
        auto& d = dynamic_cast<instructions::frm_Save_Instructions&>(dlg);
        d.tb_Title->setText(QStringLiteral("Nested"));
        d.cmd_Save->click();
        return d.result();
    });
    w.action("mnuSave")->trigger();
    ASSERT_EQ(rows(), 1);
    w.action("mnuNew")->trigger();
    prompter.onDialog([](QDialog& d) {
        dynamic_cast<core::frmGrid_Selection&>(d).okButton()->click();
        return d.result();
    });
    w.action("mnuOpen")->trigger();
    EXPECT_EQ(w.rtb->rtfText(), pasted);
    check(body(w)->document(), "opened again");

    // Printed: every word on the paper, within the page's text (Letter, 1.25" margins).
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("nested.pdf"));
    QStringList offered;
    prompter.onDialog(test::printToPdfFile(pdf, &offered));
    w.action("mnuPrint")->trigger();
    const auto spans = wordSpans(pdf);
    for (const QString& word : words) {
        const auto found = spans.find(word);
        ASSERT_NE(found, spans.end()) << word.toStdString() << " not printed";
        EXPECT_GE(found->second.first, 90 - 8) << word.toStdString();
        EXPECT_LE(found->second.second, 612 - 90 + 8) << word.toStdString() << " beyond the page's text on paper";
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TSL_DB_TEST_SUITE(HtmlPasteDbTest);
