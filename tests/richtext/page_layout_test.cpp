// Pages: the body on pages of the document's paper, with first-page and
// default headers and footers and their page fields, painted to a recorder
// and written as PDF.
#include "platform/display_locale.h"
#include "platform/ui/prompters.h"
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/ui/rich_text_view.h"
#include "richtext/ui/word_processor.h"
#include "richtext/wp_commands.h"
#include "text_recorder.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBlock>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

using namespace tsl::richtext;
using tsl::test::TextRecorder;

namespace {

const QDateTime kNow(QDate(2024, 3, 7), QTime(15, 4, 5));

// Three pages (two page breaks), a first-page header "F", a default header
// "H", both with the page number, and a footer with page number and count.
const char* kThreePages =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\paperw12240\\paperh15840"
    "\\margl1440\\margr1440\\margt1440\\margb1440\n"
    "\\sectd\\titlepg\\headery720\\footery720\n"
    "{\\header\\pard H {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}\n"
    "{\\headerf\\pard F {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}\n"
    "{\\footer\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 9}}\\par}\n"
    "{\\footerf\\pard First footer {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}}\\par}\n"
    "\\pard Alpha text\\par\\page\\pard Beta text\\par\\page\\pard Gamma text\\par}";

void read(RichDocument& doc, const char* rtf) {
    ASSERT_TRUE(readRtf(QByteArray(rtf), doc).ok);
}

// What page i shows, painted at layout resolution: the texts above the
// body's top margin (header), below the bottom margin (footer) and between.
struct PageTexts {
    QString header, body, footer;
};
PageTexts paintedPage(const Paginator& pages, int page) {
    const QSizeF size = pages.pageSize(page);
    TextRecorder rec(size.toSize() + QSize(1, 1), qRound(layoutDpi()));
    QPainter p(&rec);
    pages.paintPage(p, page);
    p.end();
    const PageGeometry geo = PageGeometry::of(pages.pageSetup(page));
    PageTexts t;
    QStringList h, b, f;
    for (const auto& x : rec.texts()) {
        // (A paragraph that runs over a page break is drawn whole; the paper clips the rest.)
        if (x.at.y() < 0 || x.at.y() > size.height()) continue;
        if (x.at.y() < geo.margins.top()) h << x.text;
        else if (x.at.y() > size.height() - geo.margins.bottom()) f << x.text;
        else b << x.text;
    }
    t.header = h.join(u' ').simplified();
    t.body = b.join(u' ').simplified();
    t.footer = f.join(u' ').simplified();
    return t;
}

QByteArray pdfOf(const RichDocument& doc, Paginator::SectionSetup setup = {}) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    Paginator pages(doc, setup, kNow);
    EXPECT_TRUE(pages.print(w));
    return bytes;
}

// The page boxes of a PDF, in points, in page order.
std::vector<QSizeF> pdfPageBoxes(const QByteArray& pdf) {
    std::vector<QSizeF> out;
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    auto it = box.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        out.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return out;
}

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/tests/richtext/data/rtf/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// True when the page shows anything but white paper.
bool paintsSomething(const Paginator& pages, int page) {
    QImage img(pages.pageSize(page).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    pages.paintPage(p, page);
    p.end();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
}

} // namespace

TEST(Pages, FirstPageAndDefaultHeadersWithPageNumbers) {
    RichDocument doc;
    read(doc, kThreePages);
    Paginator pages(doc, {}, kNow);
    ASSERT_EQ(pages.pageCount(), 3);

    const PageTexts p1 = paintedPage(pages, 0), p2 = paintedPage(pages, 1), p3 = paintedPage(pages, 2);
    EXPECT_EQ(p1.header, "F 1");
    EXPECT_EQ(p2.header, "H 2");
    EXPECT_EQ(p3.header, "H 3");
    EXPECT_EQ(p1.footer, "First footer 1");
    EXPECT_EQ(p2.footer, "Page 2 of 3");
    EXPECT_EQ(p3.footer, "Page 3 of 3");
    EXPECT_EQ(p1.body, "Alpha text");
    EXPECT_EQ(p2.body, "Beta text");
    EXPECT_EQ(p3.body, "Gamma text");

    // The document itself is not changed by laying it out.
    EXPECT_TRUE(doc.header()->toPlainText().contains(u'9'));

    // The same pages as PDF: three Letter pages.
    const std::vector<QSizeF> boxes = pdfPageBoxes(pdfOf(doc));
    ASSERT_EQ(boxes.size(), 3u);
    for (const QSizeF& b : boxes) EXPECT_EQ(b, QSizeF(612, 792));
}

TEST(Pages, WithoutADifferentFirstPageEveryPageShowsTheDefaultHeader) {
    RichDocument doc;
    read(doc, kThreePages);
    doc.page.titlePage = false;
    Paginator pages(doc, {}, kNow);
    EXPECT_EQ(paintedPage(pages, 0).header, "H 1");
    EXPECT_EQ(paintedPage(pages, 0).footer, "Page 1 of 3");
}

TEST(Pages, LandscapeDocumentGivesLandscapePages) {
    RichDocument doc;
    read(doc, "{\\rtf1\\ansi\\paperw12240\\paperh15840\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 Wide\\par}");
    ASSERT_TRUE(doc.page.landscape);
    Paginator pages(doc, {}, kNow);
    EXPECT_GT(pages.pageSize(0).width(), pages.pageSize(0).height());
    const std::vector<QSizeF> boxes = pdfPageBoxes(pdfOf(doc));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QSizeF(792, 612));
}

TEST(Pages, EachSectionOnItsOwnPageSetup) {
    // A portrait section and a landscape one; the page set-up of each section
    // comes through one function.
    RichDocument doc;
    read(doc, "{\\rtf1\\ansi\\pard First section\\par\\sect\\pard Second section\\par\\pard more\\par}");
    ASSERT_EQ(sectionCount(doc.body()), 2);
    auto setup = [&doc](int section) {
        PageSetup p = doc.page;
        if (section == 1) p.setLandscape(true);
        return p;
    };
    Paginator pages(doc, setup, kNow);
    ASSERT_EQ(pages.pageCount(), 2);
    EXPECT_LT(pages.pageSize(0).width(), pages.pageSize(0).height());
    EXPECT_GT(pages.pageSize(1).width(), pages.pageSize(1).height());
    EXPECT_EQ(paintedPage(pages, 0).body, "First section");
    EXPECT_EQ(paintedPage(pages, 1).body, "Second section more");
    const std::vector<QSizeF> boxes = pdfPageBoxes(pdfOf(doc, setup));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], QSizeF(612, 792));
    EXPECT_EQ(boxes[1], QSizeF(792, 612));
}

TEST(Pages, ALandscapeSecondSectionOfTheFileGivesLandscapePages) {
    // The section's own settings, as read from the file, decide its pages.
    RichDocument doc;
    read(doc, "{\\rtf1\\ansi\\paperw12240\\paperh15840\\pard Tall\\par"
              "\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\pard Wide\\par}");
    ASSERT_EQ(doc.sections().size(), 2u);
    Paginator pages(doc, {}, kNow);
    ASSERT_EQ(pages.pageCount(), 2);
    EXPECT_LT(pages.pageSize(0).width(), pages.pageSize(0).height());
    EXPECT_GT(pages.pageSize(1).width(), pages.pageSize(1).height());
    EXPECT_EQ(paintedPage(pages, 1).body, "Wide");
}

// What a section laid out on its own pages keeps of the text at its edges:
// the body's text page by page, as painted and as a PDF reader copies it out.
struct SectionEdgeCase {
    const char* what;
    const char* body;
    std::vector<const char*> pages;  // each page's body text, as painted
};

#define LANDSCAPE "\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\sbkpage"
#define SAME_PAPER "\\sect\\sectd\\pgwsxn12240\\pghsxn15840\\sbkpage"
#define TABLE_2X2                                                             \
    "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl A1\\cell B1\\cell\\row" \
    "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl A2\\cell B2\\cell\\row"
#define LIST_TABLE                                                                                              \
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveltext\\'02\\'00.;\\levelnumbers\\'01;" \
    "\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"

const SectionEdgeCase kSectionEdges[] = {
    {"a table before a section on another paper", "\\pard Before table.\\par " TABLE_2X2 LANDSCAPE "\\pard Landscape section text.\\par",
     {"Before table. A1 B1 A2 B2", "Landscape section text."}},
    {"a table before a section on the same paper", "\\pard Before table.\\par " TABLE_2X2 SAME_PAPER "\\pard Next section.\\par",
     {"Before table. A1 B1 A2 B2", "Next section."}},
    {"a table with a table in a cell before a section on another paper",
     "\\pard Before.\\par\\trowd\\trgaph108\\cellx4680\\cellx9360\\pard\\intbl Outer A\\cell"
     "\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell{\\*\\nesttableprops\\trowd\\trgaph108\\cellx2340\\cellx4681\\nestrow}"
     "{\\nonesttables\\par}\\pard\\intbl After inner\\cell\\row " LANDSCAPE "\\pard Landscape.\\par",
     {"Before. Outer A in1 in2 After inner", "Landscape."}},
    {"a section on another paper that starts with a table", "\\pard Before.\\par " LANDSCAPE TABLE_2X2 "\\pard After.\\par",
     {"Before.", "A1 B1 A2 B2 After."}},
    {"two tables each before a section of its own paper",
     "\\pard One.\\par " TABLE_2X2 LANDSCAPE "\\pard Two.\\par " TABLE_2X2 SAME_PAPER "\\pard Three.\\par",
     {"One. A1 B1 A2 B2", "Two. A1 B1 A2 B2", "Three."}},
    {"a numbered list that goes on in a section on another paper",
     LIST_TABLE "\\pard\\ls1 one\\par\\pard\\ls1 two\\par" LANDSCAPE "\\pard\\ls1 three\\par\\pard\\ls1 four\\par",
     {"one two 1. 2.", "three four 3. 4."}},
};

void PrintTo(const SectionEdgeCase& c, std::ostream* os) { *os << c.what; }

class SectionEdges : public ::testing::TestWithParam<SectionEdgeCase> {};

TEST_P(SectionEdges, EverySectionsTextIsOnItsPagesAsReadAndAfterASave) {
    const SectionEdgeCase& c = GetParam();
    RichDocument doc;
    read(doc, (QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840 ") + c.body + "}").constData());
    RichDocument back;
    ASSERT_TRUE(readRtf(writeRtf(doc), back).ok);
    for (const RichDocument* d : {&doc, &back}) {
        SCOPED_TRACE(d == &doc ? "as read" : "written and read back");
        Paginator pages(*d, {}, kNow);
        ASSERT_EQ(pages.pageCount(), int(c.pages.size()));
        for (int i = 0; i < pages.pageCount(); ++i) EXPECT_EQ(paintedPage(pages, i).body.toStdString(), c.pages[size_t(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rtf, SectionEdges, ::testing::ValuesIn(kSectionEdges));

TEST(Pages, APictureInASectionOnAnotherPaperIsPainted) {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    red.save(&b, "PNG");
    RichDocument doc;
    read(doc, ("{\\rtf1\\ansi\\pard Tall\\par" LANDSCAPE "\\pard{\\pict\\pngblip\\picw40\\pich40\\picwgoal1440\\pichgoal1440 " +
               png.toHex() + "}\\par}").constData());
    Paginator pages(doc, {}, kNow);
    ASSERT_EQ(pages.pageCount(), 2);
    QImage page(pages.pageSize(1).toSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    pages.paintPage(p, 1);
    p.end();
    int reds = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) reds += page.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(reds, 80 * 80);   // an inch square
}

TEST(Pages, PageFieldsInTheBodyShowTheirOwnPage) {
    RichDocument doc;
    read(doc, "{\\rtf1\\ansi\\pard one\\par\\page\\pard on page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
              "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}");
    Paginator pages(doc, {}, kNow);
    ASSERT_EQ(pages.pageCount(), 2);
    EXPECT_EQ(paintedPage(pages, 1).body, "on page 2 of 2");
}

TEST(Pages, TallHeaderPushesTheBodyDown) {
    RichDocument doc;
    read(doc, "{\\rtf1\\ansi\\margt720\\sectd\\margtsxn720\\headery360{\\header\\pard one\\par two\\par three\\par four\\par}"
              "\\pard Body\\par}");
    Paginator pages(doc, {}, kNow);
    TextRecorder rec(pages.pageSize(0).toSize(), qRound(layoutDpi()));
    QPainter p(&rec);
    pages.paintPage(p, 0);
    p.end();
    double lastHeader = 0, body = 0;
    for (const auto& t : rec.texts()) {
        if (t.text == "four") lastHeader = t.at.y();
        if (t.text == "Body") body = t.at.y();
    }
    ASSERT_GT(lastHeader, 0);
    EXPECT_GT(body, lastHeader + 10);
}

TEST(Pages, LongBodyFlowsOntoPagesAndPrintsARange) {
    RichDocument doc;
    QTextCursor c(doc.body());
    for (int i = 0; i < 400; ++i) c.insertText(QStringLiteral("Line %1\n").arg(i));
    Paginator pages(doc, {}, kNow);
    ASSERT_GT(pages.pageCount(), 3);
    // Every line is painted exactly once over all pages.
    QStringList all;
    for (int i = 0; i < pages.pageCount(); ++i) all << paintedPage(pages, i).body;
    const QString text = all.join(u' ') + u' ';
    for (int i : {0, 57, 199, 399}) EXPECT_EQ(text.count(QStringLiteral("Line %1 ").arg(i)), 1) << i;

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    EXPECT_TRUE(pages.print(w, 2, 3));
    EXPECT_EQ(pdfPageBoxes(bytes).size(), 2u);
}

TEST(Pages, ParagraphBordersArePainted) {
    RichDocument doc;
    read(doc, "{\\rtf1\\ansi\\pard\\brdrt\\brdrs\\brdrw30\\brdrb\\brdrs\\brdrw30 Boxed\\par}");
    Paginator pages(doc, {}, kNow);
    QImage img(pages.pageSize(0).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    pages.paintPage(p, 0);
    p.end();
    // A dark line spans most of the text width above the text.
    const PageGeometry geo = PageGeometry::of(doc.page);
    int darkRows = 0;
    for (int y = int(geo.margins.top()) - 6; y < int(geo.margins.top()) + 2; ++y) {
        int dark = 0;
        for (int x = int(geo.margins.left()); x < int(geo.paper.width() - geo.margins.right()); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++dark;
        if (dark > geo.textWidth() * 0.9) ++darkRows;
    }
    EXPECT_GE(darkRows, 1);
}

struct FieldCase {
    const char* instruction;
    int page, count;
    const char* expected;  // nullptr: not a page field
};

class PageFieldResults : public ::testing::TestWithParam<FieldCase> {
protected:
    // Month and day names in English, whatever the machine's language.
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }
    QLocale saved_;
};

TEST_P(PageFieldResults, FieldShowsItsValue) {
    const FieldCase& c = GetParam();
    const QString r = fieldResult(QString::fromLatin1(c.instruction), PageFieldContext{c.page, c.count, kNow});
    if (!c.expected) EXPECT_TRUE(r.isNull()) << r.toStdString();
    else EXPECT_EQ(r, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PageFieldResults,
    ::testing::Values(FieldCase{"PAGE", 4, 9, "4"}, FieldCase{" page  \\* MERGEFORMAT ", 4, 9, "4"},
                      FieldCase{"PAGE \\* roman", 14, 20, "xiv"}, FieldCase{"PAGE \\* ROMAN", 9, 20, "IX"},
                      FieldCase{"PAGE \\* alphabetic", 28, 30, "bb"}, FieldCase{"NUMPAGES", 1, 12, "12"},
                      FieldCase{"SECTIONPAGES", 1, 3, "3"},
                      FieldCase{"DATE \\@ \"d MMMM yyyy\"", 1, 1, "7 March 2024"},
                      FieldCase{"DATE \\@ \"yyyy-MM-dd\"", 1, 1, "2024-03-07"},
                      FieldCase{"TIME \\@ \"h:mm AM/PM\"", 1, 1, "3:04 PM"},
                      FieldCase{"HYPERLINK \"http://example.com\"", 1, 1, nullptr},
                      FieldCase{"REF bookmark", 1, 1, nullptr}));

TEST(PageFields, DatePicturesConvertBothWays) {
    EXPECT_EQ(datePictureToQt("dddd, MMMM d, yyyy h:mm am/pm"), "dddd, MMMM d, yyyy h:mm ap");
    EXPECT_EQ(datePictureToQt("'AM/PM' HH:mm AM/PM"), "'AM/PM' HH:mm AP");
    EXPECT_EQ(qtFormatToDatePicture("h:mm AP"), "h:mm AM/PM");
    EXPECT_EQ(qtFormatToDatePicture(datePictureToQt("d/M/yy h:mm am/pm")), "d/M/yy h:mm am/pm");
}

TEST(PageFields, UpdateKeepsTheFieldWhenItsTextChanges) {
    QTextDocument d;
    QTextCursor c(&d);
    c.insertText("p. ");
    QTextCharFormat f;
    f.setProperty(rtfprop::FieldInstruction, QStringLiteral("PAGE"));
    c.insertText("1", f);
    c.insertText(" end", QTextCharFormat());
    EXPECT_TRUE(updatePageFields(&d, PageFieldContext{123, 200, kNow}));
    EXPECT_EQ(d.toPlainText(), "p. 123 end");
    EXPECT_FALSE(updatePageFields(&d, PageFieldContext{123, 200, kNow}));
    EXPECT_TRUE(updatePageFields(&d, PageFieldContext{7, 200, kNow}));
    EXPECT_EQ(d.toPlainText(), "p. 7 end");
}

// ---- Documents as LibreOffice writes them -----------------------------------------------

// The pages LibreOffice 7.4 prints of each (soffice --headless --convert-to
// pdf, counted with pdfinfo), with the fonts the set-up installs (DejaVu
// standing in for Liberation there as here).
struct LibreOfficePages {
    const char* file;
    int pages;
};

TEST(PagesOfLibreOfficeDocuments, AsManyAsLibreOfficePrintsWithinAPage) {
    const LibreOfficePages cases[] = {{"libreoffice_fonts.rtf", 5},     {"libreoffice_sections.rtf", 4},
                                      {"libreoffice_shape.rtf", 1},     {"libreoffice_bullets.rtf", 1},
                                      {"libreoffice_footnotes.rtf", 1}, {"libreoffice_long_table.rtf", 4},
                                      {"libreoffice_writer.rtf", 2},    {"libreoffice_fidelity.rtf", 2}};
    for (const LibreOfficePages& c : cases) {
        SCOPED_TRACE(c.file);
        RichDocument doc;
        ASSERT_TRUE(readRtf(fixture(c.file), doc).ok);
        Paginator pages(doc, {}, kNow);
        EXPECT_LE(std::abs(pages.pageCount() - c.pages), 1) << pages.pageCount() << " pages here";
        EXPECT_EQ(int(pdfPageBoxes(pdfOf(doc)).size()), pages.pageCount());
        // Written and read again, the same pages.
        RichDocument back;
        ASSERT_TRUE(readRtf(writeRtf(doc), back).ok);
        EXPECT_EQ(Paginator(back, {}, kNow).pageCount(), pages.pageCount());
    }
}

TEST(PagesOfLibreOfficeDocuments, ATableBeforeALandscapeSectionIsPrintedWithTheTableInIt) {
    // The table ends the portrait section; the next is landscape.
    RichDocument doc;
    ASSERT_TRUE(readRtf(fixture("libreoffice_fidelity.rtf"), doc).ok);
    Paginator pages(doc, {}, kNow);
    ASSERT_EQ(pages.pageCount(), 2);
    const QString first = paintedPage(pages, 0).body;
    EXPECT_TRUE(first.contains(QLatin1String("Roman in brackets Cell picture: Outer B in1 in2 in3 in4 After inner A2 B2")))
        << first.toStdString();
    const QString second = paintedPage(pages, 1).body;
    EXPECT_TRUE(second.contains(QLatin1String("Landscape section text."))) << second.toStdString();
    EXPECT_FALSE(second.contains(QLatin1String("Outer B"))) << second.toStdString();
    EXPECT_GT(pages.pageSize(1).width(), pages.pageSize(1).height());
}

TEST(PagesOfLibreOfficeDocuments, EachSectionsPagesShowItsOwnHeaderAndFooter) {
    RichDocument doc;
    ASSERT_TRUE(readRtf(fixture("libreoffice_sections.rtf"), doc).ok);
    for (int trip = 0; trip < 2; ++trip) {
        SCOPED_TRACE(trip ? "written and read back" : "as read");
        Paginator pages(doc, {}, kNow);
        ASSERT_GE(pages.pageCount(), 3);
        int landscape = 0;
        for (int i = 0; i < pages.pageCount(); ++i) {
            const bool wide = pages.pageSize(i).width() > pages.pageSize(i).height();
            landscape += wide;
            const PageTexts t = paintedPage(pages, i);
            EXPECT_EQ(t.header.toStdString(), wide ? "Landscape header" : "Portrait header") << i;
            EXPECT_EQ(t.footer.toStdString(), wide ? "Landscape footer" : "Portrait footer") << i;
        }
        EXPECT_GE(landscape, 1);
        EXPECT_FALSE(pages.pageSize(pages.pageCount() - 1).width() > pages.pageSize(pages.pageCount() - 1).height());
        RichDocument back;
        ASSERT_TRUE(readRtf(writeRtf(doc), back).ok);
        ASSERT_TRUE(readRtf(writeRtf(back), doc).ok);
    }
}

// ---- Documents too large to lay out -----------------------------------------------------

TEST(PagesOfHostileDocuments, ManyVeryTallPictureBoxesGiveBoundedPagesThatShowThem) {
    // 10,240 boxes of pictures that cannot be shown, each stated 40 inches tall.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 10240; ++i) rtf += "{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal1440\\pichgoal57600 00}";
    rtf += "\\par}";
    RichDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    Paginator pages(doc, {}, kNow);
    EXPECT_GT(pages.pageCount(), 0);
    EXPECT_LE(pages.pageCount(), Paginator::kMaxPages);
    EXPECT_TRUE(paintsSomething(pages, 0));
    EXPECT_TRUE(paintsSomething(pages, pages.pageCount() - 1));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    ASSERT_TRUE(pages.print(w, 1, 2));
    EXPECT_EQ(pdfPageBoxes(bytes).size(), size_t(std::min(2, pages.pageCount())));
}

TEST(PagesOfHostileDocuments, UnreadablePicturesAreSmallBoxes) {
    // 800 pictures whose data is no picture, each stated ten inches square:
    // 34 KB of RTF.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 800; ++i) rtf += "{\\pict\\pngblip\\picwgoal14400\\pichgoal14400 0102}";
    rtf += "\\par}";
    ASSERT_LT(rtf.size(), 40000);
    RichDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    Paginator pages(doc, {}, kNow);
    EXPECT_GE(pages.pageCount(), 1);
    EXPECT_LE(pages.pageCount(), 10);
    EXPECT_FALSE(pages.truncated());
    // Written back as they were.
    EXPECT_EQ(writeRtf(doc).count("\\picwgoal14400\\pichgoal14400"), 800);
}

TEST(PagesOfHostileDocuments, PastTheLimitTheFirstPagesAreLaidOutAndItIsSaid) {
    // More page breaks than pages are laid out.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < Paginator::kMaxPages + 300; ++i) rtf += "p" + QByteArray::number(i + 1) + "\\par\\page ";
    rtf += "end\\par}";
    RichDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    Paginator pages(doc, {}, kNow);
    EXPECT_TRUE(pages.truncated());
    EXPECT_EQ(pages.pageCount(), Paginator::kMaxPages);
    EXPECT_EQ(paintedPage(pages, Paginator::kMaxPages - 1).body, QStringLiteral("p%1").arg(Paginator::kMaxPages));

    // Spacing that would carry the layout past what it can measure: the
    // pages before that point are laid out.
    QByteArray tall = "{\\rtf1\\ansi ";
    for (int i = 0; i < 16000; ++i) tall += "\\pard\\sb31680 x\\par ";
    tall += "}";
    RichDocument far;
    ASSERT_TRUE(readRtf(tall, far).ok);
    Paginator farPages(far, {}, kNow);
    EXPECT_TRUE(farPages.truncated());
    EXPECT_GT(farPages.pageCount(), 0);
    EXPECT_LE(farPages.pageCount(), Paginator::kMaxPages);
    EXPECT_TRUE(paintsSomething(farPages, 0));
}

// ---- Lengths ------------------------------------------------------------------------

namespace {

// Where a word is painted on the first page, in layout units.
QPointF paintedAt(const char* rtf, const QString& word) {
    RichDocument doc;
    EXPECT_TRUE(readRtf(QByteArray(rtf), doc).ok);
    Paginator pages(doc, {}, kNow);
    TextRecorder rec(pages.pageSize(0).toSize() + QSize(1, 1), qRound(layoutDpi()));
    QPainter p(&rec);
    pages.paintPage(p, 0);
    p.end();
    for (const auto& t : rec.texts())
        if (t.text.trimmed() == word) return t.at;
    ADD_FAILURE() << "not painted: " << word.toStdString() << " in " << rec.joined().toStdString();
    return {};
}

// A tiny PNG picture as RTF hex.
QByteArray pngHex() {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png.toHex();
}

// One length of the RTF: the same paragraph with the length at two values
// moves the word (from the reference word, when there is one) by their
// difference in twips, on the page as in the file.
struct LengthCase {
    const char* what;
    const char* before;  // the RTF's body with the first value ("PNG": a picture's data)
    const char* after;   // and with the second
    const char* word;    // the word that moves
    bool down;           // it moves down (else across)
    int twips;           // by this much
    const char* ref = nullptr;
};

const LengthCase kLengths[] = {
    {"left indent", "\\pard Word\\par", "\\pard\\li2880 Word\\par", "Word", false, 2880},
    {"first-line indent", "\\pard\\li720 Word\\par", "\\pard\\li720\\fi720 Word\\par", "Word", false, 720},
    {"hanging first line", "\\pard\\li1440 Word\\par", "\\pard\\li1440\\fi-720 Word\\par", "Word", false, -720},
    {"right indent", "\\pard\\qr Word\\par", "\\pard\\qr\\ri1440 Word\\par", "Word", false, -1440},
    {"left tab stop", "\\pard\\tx2880 a\\tab Word\\par", "\\pard\\tx5760 a\\tab Word\\par", "Word", false, 2880},
    {"second tab stop", "\\pard\\tx2880\\tx5760 a\\tab b\\tab Word\\par", "\\pard\\tx2880\\tx8640 a\\tab b\\tab Word\\par",
     "Word", false, 2880},
    {"right tab stop", "\\pard\\tqr\\tx2880 a\\tab Word\\par", "\\pard\\tqr\\tx5760 a\\tab Word\\par", "Word", false, 2880},
    {"centred tab stop", "\\pard\\tqc\\tx2880 a\\tab Word\\par", "\\pard\\tqc\\tx5760 a\\tab Word\\par", "Word", false,
     2880},
    {"decimal tab stop", "\\pard\\tqdec\\tx2880 a\\tab 12.5\\par", "\\pard\\tqdec\\tx5760 a\\tab 12.5\\par", "12.5", false,
     2880},
    {"space before", "\\pard a\\par\\pard Word\\par", "\\pard a\\par\\pard\\sb720 Word\\par", "Word", true, 720},
    {"space after", "\\pard a\\par\\pard Word\\par", "\\pard\\sa720 a\\par\\pard Word\\par", "Word", true, 720},
    {"exact line spacing", "\\pard\\sl-720\\slmult0 a\\line Word\\par", "\\pard\\sl-1440\\slmult0 a\\line Word\\par", "Word",
     true, 720, "a"},
    {"least line spacing", "\\pard\\sl720\\slmult0 a\\line Word\\par", "\\pard\\sl1440\\slmult0 a\\line Word\\par", "Word",
     true, 720, "a"},
    {"left margin", "\\margl1440\\pard Word\\par", "\\margl2880\\pard Word\\par", "Word", false, 1440},
    {"top margin", "\\margt1440\\pard Word\\par", "\\margt2160\\pard Word\\par", "Word", true, 720},
    {"table indent", "\\trowd\\trleft0\\cellx4000\\pard\\intbl Word\\cell\\row\\pard\\par",
     "\\trowd\\trleft1440\\cellx5440\\pard\\intbl Word\\cell\\row\\pard\\par", "Word", false, 1440},
    {"cell padding", "\\trowd\\trgaph0\\cellx4000\\pard\\intbl Word\\cell\\row\\pard\\par",
     "\\trowd\\trgaph360\\cellx4000\\pard\\intbl Word\\cell\\row\\pard\\par", "Word", false, 360},
    {"picture width", "\\pard{\\pict\\pngblip\\picwgoal720\\pichgoal240 PNG}Word\\par",
     "\\pard{\\pict\\pngblip\\picwgoal2160\\pichgoal240 PNG}Word\\par", "Word", false, 1440},
};

QByteArray lengthsRtf(const char* body) {
    QByteArray b(body);
    b.replace("PNG", pngHex());
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
           "\\margt1440\\margb1440\\fs20 " + b + "}";
}

class Lengths : public ::testing::TestWithParam<LengthCase> {};

// Tab stops count from the page's margin, wherever the paragraph's lines
// start; a hanging indent is a stop of its own, as in word processors, so
// that the text after a number or bullet and a tab lines up with the lines
// below. The word stands where the reference paragraph starts.
struct TabCase {
    const char* what;
    const char* body;
};
const TabCase kTabs[] = {
    {"stops past the left indent", "\\pard\\li2880\\tx2880\\tx5760 Start\\tab Word\\par\\pard\\li5760 Ref\\par"},
    {"stop past a first-line indent", "\\pard\\li720\\fi720\\tx4320 a\\tab Word\\par\\pard\\li4320 Ref\\par"},
    {"numbered step", "\\pard\\fi-360\\li360\\sa60 1.\\tab Word\\par\\pard\\li360 Ref\\par"},
    {"bulleted item", "\\pard\\fi-360\\li360\\sa60 -\\tab Word\\par\\pard\\li360 Ref\\par"},
    {"own stop before the hanging indent", "\\pard\\fi-720\\li1440\\tx1080 1.\\tab Word\\par\\pard\\li1080 Ref\\par"},
    {"hanging indent after the own stop", "\\pard\\fi-720\\li1440\\tx1080 1.\\tab a\\tab Word\\par\\pard\\li1440 Ref\\par"},
};
class TabStops : public ::testing::TestWithParam<TabCase> {};

} // namespace

TEST_P(Lengths, PrintedWhereTheRtfPutsThem) {
    const LengthCase& c = GetParam();
    auto place = [&](const char* body) {
        const QByteArray rtf = lengthsRtf(body);
        const QPointF at = paintedAt(rtf.constData(), QString::fromLatin1(c.word));
        return c.ref ? at - paintedAt(rtf.constData(), QString::fromLatin1(c.ref)) : at;
    };
    const QPointF a = place(c.before), b = place(c.after);
    const double moved = c.down ? b.y() - a.y() : b.x() - a.x();
    // Layout units per twip: the page is painted at the layout's resolution.
    EXPECT_NEAR(moved, c.twips * layoutDpi() / 1440.0, 1.0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rtf, Lengths, ::testing::ValuesIn(kLengths));

TEST_P(TabStops, TextAfterATabStandsAtTheStop) {
    const TabCase& c = GetParam();
    const QByteArray rtf = lengthsRtf(c.body);
    EXPECT_NEAR(paintedAt(rtf.constData(), QStringLiteral("Word")).x(), paintedAt(rtf.constData(), QStringLiteral("Ref")).x(),
                1.0)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rtf, TabStops, ::testing::ValuesIn(kTabs));

// A document with tab stops and indents keeps them when it is written back.
TEST(Lengths, WrittenBackAsRead) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\pard\\li2880\\ri720\\fi-360\\sb120\\sa240\\sl-360\\slmult0\\tx2880\\tqr\\tx5760 a\\tab b\\par}";
    RichDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc).ok);
    const QByteArray out = writeRtf(doc);
    for (const char* w : {"\\li2880", "\\ri720", "\\fi-360", "\\sb120", "\\sa240", "\\sl-360", "\\tx2880", "\\tqr\\tx5760"})
        EXPECT_TRUE(out.contains(w)) << w << " in " << out.constData();
}

// The stop a hanging indent gives is not written back as one of the
// paragraph's own; the paragraph's own stops keep their places.
TEST(Lengths, AHangingIndentsTabStopIsNotWrittenBack) {
    RichDocument doc;
    ASSERT_TRUE(readRtf(lengthsRtf("\\pard\\fi-360\\li360 1.\\tab a\\par\\pard\\fi-720\\li1440\\tx1080\\tx2880 2.\\tab b\\par"),
                        doc).ok);
    const QByteArray out = writeRtf(doc);
    EXPECT_FALSE(out.contains("\\tx360")) << out.constData();
    EXPECT_FALSE(out.contains("\\tx1440")) << out.constData();
    EXPECT_TRUE(out.contains("\\tx1080\\tx2880")) << out.constData();
}

// ---- Positions ----------------------------------------------------------------------

// Where a paragraph's parts stand on the printed page: numbers and bullets of
// lists at the paragraph's first-line indent and their text at its left
// indent (or the tab stop after the number), the cells of a table that
// starts left of the margin, each compared with the RTF's own numbers; and
// lines beside tables and merged cells, compared with the same lines of a
// document that has them written out. Each case again after a save: the
// document written and read back stands where it stood.
namespace {

// Two lists: bullets (levels at 0.25 and 0.75 inch) and numbers "1." then
// "a)" (levels at 0.5 and 1 inch), as word processors write them.
const char* kListTable =
    "{\\*\\listtable"
    "{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01\\u8226 ?;}"
    "{\\levelnumbers;}\\fi-360\\li360}{\\listlevel\\levelnfc23\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'01o;}"
    "{\\levelnumbers;}\\fi-360\\li1080}\\listid1}"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1"
    "{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid2}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}}";

QByteArray positionsRtf(const char* body) {
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}{\\f1 Symbol;}}") + kListTable +
           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\fs20 " + body + "}";
}

// The texts painted on the first page, in points from the paper's top left
// corner (x: where the text starts, y: its baseline).
std::vector<tsl::test::PaintedText> paintedTexts(const RichDocument& doc) {
    Paginator pages(doc, {}, kNow);
    TextRecorder rec(pages.pageSize(0).toSize() + QSize(1, 1), qRound(layoutDpi()));
    QPainter p(&rec);
    pages.paintPage(p, 0);
    p.end();
    std::vector<tsl::test::PaintedText> out;
    const double k = 72.0 / layoutDpi();
    for (const auto& t : rec.texts()) out.push_back({t.text.trimmed(), t.at * k});
    return out;
}

std::optional<QPointF> placeOf(const std::vector<tsl::test::PaintedText>& texts, const QString& word) {
    for (const auto& t : texts)
        if (t.text == word) return t.at;
    return std::nullopt;
}

// The document, and the same written and read back once.
struct Saved {
    RichDocument read, back;
    QByteArray rtf;
    explicit Saved(const QByteArray& source) {
        EXPECT_TRUE(readRtf(source, read).ok);
        rtf = writeRtf(read);
        EXPECT_TRUE(readRtf(rtf, back).ok);
    }
};

struct Place {
    const char* word;
    int twips;  // from the paper's left edge
};
struct PlaceCase {
    const char* what;
    const char* body;
    std::vector<Place> places;
};

const PlaceCase kPlaces[] = {
    {"bullet at a hanging indent", "\\pard\\fi-360\\li360\\ls1 Item\\par", {{"\u2022", 1440}, {"Item", 1800}}},
    {"number at a deeper hanging indent", "\\pard\\fi-360\\li720\\ls2 Step\\par", {{"1.", 1800}, {"Step", 2160}}},
    {"older numbering's bullet", "{\\pntext\\f1\\'B7\\tab}\\pard\\fi-360\\li360{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}Item\\par",
     {{"\u2022", 1440}, {"Item", 1800}}},
    {"the same indents without a list", "\\pard\\fi-360\\li360 X\\tab Item\\par", {{"X", 1440}, {"Item", 1800}}},
    {"Word's bullet", "{\\listtext\\pard\\plain\\f1\\fs20 \\'B7\\tab}\\pard\\fi-360\\li720\\jclisttab\\tx720\\ls1 Item\\par",
     {{"\u2022", 1800}, {"Item", 2160}}},
    {"Word's second level",
     "{\\listtext\\pard\\plain\\f1\\fs20 \\'B7\\tab}\\pard\\fi-360\\li720\\jclisttab\\tx720\\ls1 Item\\par"
     "{\\listtext\\pard\\plain\\fs20 1.\\tab}\\pard\\fi-360\\li1440\\jclisttab\\tx1440\\ls2 Step\\par",
     {{"1.", 2520}, {"Step", 2880}}},
    {"LibreOffice's step on its margins",
     "\\margl1134\\margr1134 {\\listtext\\pard\\plain 1.\\tab}\\pard\\plain\\ilvl0\\ls2\\li709\\ri0\\lin709\\rin0\\fi-283\\fs20 "
     "Step\\par",
     {{"1.", 1560}, {"Step", 1843}}},
    {"levels at the list's own indents", "\\pard\\ls2\\ilvl1 Sub\\par", {{"a)", 2520}, {"Sub", 2880}}},
    {"a number wider than its hanging indent", "\\pard\\fi-100\\li100\\ls2 Step\\par", {{"1.", 1440}, {"Step", 2160}}},
    {"a table left of the margin", "\\trowd\\trgaph108\\trleft-108\\cellx2772\\cellx5652\\pard\\intbl Cell\\cell Next\\cell\\row\\pard\\par",
     {{"Cell", 1440}, {"Next", 4320}}},
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

// The text of a PDF file as a reader copies it out.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Positions : public ::testing::TestWithParam<PlaceCase> {};

} // namespace

TEST_P(Positions, PrintedWhereTheRtfPutsThemAndAgainAfterASave) {
    const PlaceCase& c = GetParam();
    const Saved doc(positionsRtf(c.body));
    const auto read = paintedTexts(doc.read), back = paintedTexts(doc.back);
    for (const Place& p : c.places) {
        const QString word = QString::fromUtf8(p.word);
        const auto at = placeOf(read, word), again = placeOf(back, word);
        ASSERT_TRUE(at && again) << c.what << ": " << p.word << " not painted";
        EXPECT_NEAR(at->x(), p.twips / 20.0, 1.0) << c.what << ": " << p.word;
        EXPECT_NEAR(again->x(), at->x(), 0.05) << c.what << ": " << p.word << " after a save\n" << doc.rtf.constData();
        EXPECT_NEAR(again->y(), at->y(), 0.05) << c.what << ": " << p.word << " after a save";
    }
}

INSTANTIATE_TEST_SUITE_P(Rtf, Positions, ::testing::ValuesIn(kPlaces));

namespace {
// Lines beside tables and merged cells: where the words stand compared with
// a document that has every line written out (an empty paragraph takes the
// line a character of its size would; a row of a merged cell takes a line).
struct LineCase {
    const char* what;
    const char* body;
    const char* written;  // the same lines written out
    std::vector<const char*> words;
};

const LineCase kLines[] = {
    {"empty paragraphs beside a table",
     "\\pard P2\\par \\pard\\par \\trowd\\trgaph108\\cellx3000\\pard\\intbl Cell\\cell\\row \\pard\\par \\pard P3\\par",
     "\\pard P2\\par \\pard x\\par \\trowd\\trgaph108\\cellx3000\\pard\\intbl Cell\\cell\\row \\pard x\\par \\pard P3\\par",
     {"P2", "Cell", "P3"}},
    {"an empty paragraph between two tables",
     "\\trowd\\trgaph108\\cellx3000\\pard\\intbl One\\cell\\row\\pard\\par\\trowd\\trgaph108\\cellx5000\\pard\\intbl Two\\cell\\row"
     "\\pard After\\par",
     "\\trowd\\trgaph108\\cellx3000\\pard\\intbl One\\cell\\row\\pard x\\par\\trowd\\trgaph108\\cellx5000\\pard\\intbl Two\\cell\\row"
     "\\pard After\\par",
     {"One", "Two", "After"}},
    {"overlapping vertical merges",
     "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A1\\cell B1\\cell C1\\cell\\row"
     "\\trowd\\trgaph108\\clvmgf\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A2\\cell B2\\cell C2\\cell\\row"
     "\\trowd\\trgaph108\\clvmrg\\cellx2000\\clmgf\\clvmgf\\cellx4000\\clmrg\\clvmgf\\cellx6000\\pard\\intbl \\cell B3\\cell\\cell\\row"
     "\\trowd\\trgaph108\\cellx2000\\clmgf\\clvmrg\\cellx4000\\clmrg\\clvmrg\\cellx6000\\pard\\intbl A4\\cell\\cell\\cell\\row"
     "\\pard Below\\par",
     "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A1\\cell B1\\cell C1\\cell\\row"
     "\\trowd\\trgaph108\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl A2\\cell B2\\cell C2\\cell\\row"
     "\\trowd\\trgaph108\\cellx2000\\cellx6000\\pard\\intbl \\cell B3\\cell\\row"
     "\\trowd\\trgaph108\\cellx2000\\cellx6000\\pard\\intbl A4\\cell\\cell\\row"
     "\\pard Below\\par",
     {"A2", "B3", "A4", "Below"}},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class Lines : public ::testing::TestWithParam<LineCase> {};

} // namespace

TEST_P(Lines, EachLineWhereTheDocumentWrittenOutHasItAndAgainAfterASave) {
    const LineCase& c = GetParam();
    const Saved doc(positionsRtf(c.body));
    RichDocument written;
    ASSERT_TRUE(readRtf(positionsRtf(c.written), written).ok);
    const auto read = paintedTexts(doc.read), back = paintedTexts(doc.back), expected = paintedTexts(written);
    for (const char* w : c.words) {
        const QString word = QString::fromLatin1(w);
        const auto at = placeOf(read, word), again = placeOf(back, word), asked = placeOf(expected, word);
        ASSERT_TRUE(at && again && asked) << c.what << ": " << w << " not painted";
        EXPECT_NEAR(at->y(), asked->y(), 1.0) << c.what << ": " << w;
        EXPECT_NEAR(at->x(), asked->x(), 1.0) << c.what << ": " << w;
        EXPECT_NEAR(again->y(), at->y(), 0.05) << c.what << ": " << w << " after a save\n" << doc.rtf.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Rtf, Lines, ::testing::ValuesIn(kLines));

namespace {
// The texts a widget shows, in layout units from its top left corner.
std::vector<tsl::test::PaintedText> shownTexts(QWidget* w) {
    TextRecorder rec(w->size(), qRound(layoutDpi()));
    w->render(&rec);
    return rec.texts();
}
} // namespace

// The editor's own Bullet button: the bullet at a quarter of an inch, the
// text at half an inch, on screen as on paper, and written so (with the
// bullet as text for readers that know no lists); the paragraph after the
// list, taken out of it, is a plain one at the margin again.
TEST(Positions, TheEditorsBulletsStandWhereTheyAreShownAndWritten) {
    WordProcessor wp;
    wp.resize(1000, 700);
    wp.show();
    wp.runCommand(wp::PageMode);
    QTextEdit* body = wp.bodyEditor();
    body->setFocus();
    QTest::keyClicks(body, "Item");
    ASSERT_TRUE(wp.runCommand(wp::Bullet));
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClicks(body, "Next");
    QTest::keyClick(body, Qt::Key_Return);
    ASSERT_TRUE(wp.runCommand(wp::Bullet));  // off again
    QTest::keyClicks(body, "Plain");
    QApplication::processEvents();

    const double margin = wp.document().page.marginLeft / 20.0;
    // Printed.
    const auto printed = paintedTexts(wp.document());
    const auto item = placeOf(printed, "Item"), plain = placeOf(printed, "Plain");
    ASSERT_TRUE(item && plain);
    EXPECT_NEAR(item->x(), margin + 36, 1.0);
    EXPECT_NEAR(plain->x(), margin, 1.0);
    int bullets = 0;
    for (const auto& t : printed)
        if (t.text == QString(QChar(0x2022))) {
            ++bullets;
            EXPECT_NEAR(t.at.x(), margin + 18, 1.0);
        }
    EXPECT_EQ(bullets, 2);

    // On screen: the same distances from the paper's left edge.
    const auto shown = shownTexts(body->viewport());
    const auto shownItem = placeOf(shown, "Item"), shownBullet = placeOf(shown, QString(QChar(0x2022))),
               shownPlain = placeOf(shown, "Plain");
    ASSERT_TRUE(shownItem && shownBullet && shownPlain);
    const double pt = layoutDpi() / 72.0;
    EXPECT_NEAR(shownItem->x() - shownPlain->x(), 36 * pt, 1.0 * pt);
    EXPECT_NEAR(shownBullet->x() - shownPlain->x(), 18 * pt, 1.0 * pt);

    // Written as shown.
    const QByteArray rtf = wp.rtfText().toLatin1();
    EXPECT_TRUE(rtf.contains("\\ls1\\ilvl0\\li720\\fi-360")) << rtf.constData();
    EXPECT_EQ(rtf.count("{\\listtext"), 2) << rtf.constData();
    const qsizetype plainAt = rtf.indexOf("Plain");
    const qsizetype plainPara = rtf.lastIndexOf("\\pard", plainAt);
    EXPECT_FALSE(rtf.mid(plainPara, plainAt - plainPara).contains("\\li")) << rtf.constData();

    // Read back (by the editor, and by the calibration window's pane):
    // where they stood.
    RichDocument back;
    ASSERT_TRUE(readRtf(rtf, back).ok);
    const auto again = paintedTexts(back);
    for (const auto& t : printed) {
        const auto there = placeOf(again, t.text);
        ASSERT_TRUE(there) << t.text.toStdString();
        EXPECT_NEAR(there->x(), t.at.x(), 0.05) << t.text.toStdString();
    }
    RichTextView pane;
    pane.resize(600, 300);
    pane.show();
    pane.setRtf(QString::fromLatin1(rtf));
    QApplication::processEvents();
    const auto inPane = shownTexts(pane.viewport());
    const auto paneItem = placeOf(inPane, "Item"), paneBullet = placeOf(inPane, QString(QChar(0x2022))),
               panePlain = placeOf(inPane, "Plain");
    ASSERT_TRUE(paneItem && paneBullet && panePlain);
    EXPECT_NEAR(paneItem->x() - panePlain->x(), 36 * pt, 1.0 * pt);
    EXPECT_NEAR(paneBullet->x() - panePlain->x(), 18 * pt, 1.0 * pt);
}

// A first save changes nothing of where a table's text stands: a table made
// in the editor, and pandoc's (whose cells draw only some lines of their own).
TEST(Positions, TablesStandAfterTheirFirstSaveWhereTheyStood) {
    auto expectSame = [](const RichDocument& doc, const char* what) {
        RichDocument back;
        ASSERT_TRUE(readRtf(writeRtf(doc), back).ok);
        const auto before = paintedTexts(doc), after = paintedTexts(back);
        ASSERT_EQ(before.size(), after.size()) << what;
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].text, before[i].text) << what;
            EXPECT_NEAR(after[i].at.x(), before[i].at.x(), 0.05) << what << ": " << before[i].text.toStdString();
            EXPECT_NEAR(after[i].at.y(), before[i].at.y(), 0.05) << what << ": " << before[i].text.toStdString();
        }
    };
    RichDocument pandoc;
    ASSERT_TRUE(readRtf(fixture("pandoc.rtf"), pandoc).ok);
    expectSame(pandoc, "pandoc");

    tsl::platform::ScriptedPrompter prompter;
    prompter.onDialog([](QDialog& d) {
        d.findChild<QSpinBox*>("rows")->setValue(3);
        d.findChild<QSpinBox*>("columns")->setValue(3);
        d.accept();
        return int(QDialog::Accepted);
    });
    WordProcessor wp;
    wp.resize(1000, 700);
    wp.show();
    QTextEdit* body = wp.bodyEditor();
    body->setFocus();
    QTest::keyClicks(body, "Readings");
    ASSERT_TRUE(wp.runCommand(wp::InsertTable));
    for (int i = 0; i < 9; ++i) {
        QTest::keyClicks(body, QStringLiteral("c%1").arg(i));
        if (i < 8) QTest::keyClick(body, Qt::Key_Tab);
    }
    expectSame(wp.document(), "a table made in the editor");
}

// Numbers the editor makes read "1.", "2.": on paper and after a save alike.
TEST(Positions, TheEditorsNumbersKeepTheirTextAfterASave) {
    WordProcessor wp;
    wp.resize(1000, 700);
    wp.show();
    QTextEdit* body = wp.bodyEditor();
    body->setFocus();
    QTest::keyClicks(body, "First");
    ASSERT_TRUE(wp.runCommand(wp::Numbering));
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClicks(body, "Second");
    const auto printed = paintedTexts(wp.document());
    ASSERT_TRUE(placeOf(printed, "1.") && placeOf(printed, "2."));
    RichDocument back;
    ASSERT_TRUE(readRtf(wp.rtfText().toLatin1(), back).ok);
    const auto again = paintedTexts(back);
    for (const char* number : {"1.", "2."}) {
        const auto there = placeOf(again, number);
        ASSERT_TRUE(there) << number;
        EXPECT_NEAR(there->x(), placeOf(printed, number)->x(), 0.05) << number;
    }
}

// A bullet printed into a PDF copies out as the bullet "•", whichever way
// the document writes it: a list's own bullet, older numbering's and Word's,
// and a bullet typed in the Symbol font (its byte B7, its private character,
// the bullet itself), whose glyph showed a bullet but whose text read "·"
// (or nothing). After a save and a reading it still does; the middle dot of
// a text font stays a middle dot.
TEST(PdfText, ABulletCopiesOutAsABullet) {
    QTemporaryDir dir;
    std::vector<std::pair<std::string, QByteArray>> bodies;
    for (const PlaceCase& c : kPlaces)
        if (!c.places.empty() && QString::fromUtf8(c.places.front().word) == QString(QChar(0x2022)))
            bodies.push_back({c.what, c.body});
    ASSERT_EQ(bodies.size(), 3u);
    bodies.push_back({"a Symbol byte", "\\pard{\\f1\\'b7}\\tab Item\\par"});
    bodies.push_back({"a Symbol private character", "\\pard{\\f1\\u-3913 ?}\\tab Item\\par"});
    bodies.push_back({"a bullet in the Symbol font", "\\pard{\\f1\\u8226 ?}\\tab Item\\par"});
    bodies.push_back({"a Symbol bullet amid Symbol letters", "\\pard{\\f1 a\\'b7b}\\tab Item\\par"});
    int n = 0;
    for (const auto& [what, body] : bodies) {
        SCOPED_TRACE(what);
        const Saved doc(positionsRtf(body.constData()));
        for (const RichDocument* d : {&doc.read, &doc.back}) {
            const QString path = dir.filePath(QStringLiteral("bullet-%1.pdf").arg(++n));
            ASSERT_TRUE(writePdf(*d, path));
            const QString text = pdfText(path);
            EXPECT_TRUE(text.contains(QChar(0x2022))) << text.toStdString();
            EXPECT_FALSE(text.contains(QChar(0x00B7))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String("Item"))) << text.toStdString();
        }
    }
    RichDocument dot;
    ASSERT_TRUE(readRtf(positionsRtf("\\pard 12\\'b75 Item\\par"), dot).ok);
    const QString path = dir.filePath(QStringLiteral("dot.pdf"));
    ASSERT_TRUE(writePdf(dot, path));
    EXPECT_TRUE(pdfText(path).contains(QString::fromUtf8("12\u00b75"))) << pdfText(path).toStdString();
}


// The forms Date and Time offers carry no time zone: the local time the
// program writes has none, and a language whose long time ends in "(t)"
// (Spanish) would leave empty brackets in the text.
TEST(DateTimeForms, NoFormOfferedLeavesAnEmptyZone) {
    for (const QLocale::Language language :
         {QLocale::English, QLocale::Spanish, QLocale::Italian, QLocale::French, QLocale::German, QLocale::Portuguese}) {
        tsl::platform::setDisplayLanguage(language);
        const QLocale locale = tsl::platform::displayLocale();
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString& form : tsl::richtext::dateTimeFormats()) {
            const QString shown = locale.toString(now, form);
            EXPECT_FALSE(shown.contains(QLatin1String("()"))) << QLocale::languageToString(language).toStdString()
                                                              << ": " << shown.toStdString();
            EXPECT_EQ(shown, shown.trimmed()) << form.toStdString();
        }
    }
    tsl::platform::setDisplayLanguage(QLocale::AnyLanguage);
}
