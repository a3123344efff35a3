// Pages: the body on pages of the document's paper, with first-page and
// default headers and footers and their page fields, painted to a recorder
// and written as PDF.
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "text_recorder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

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
