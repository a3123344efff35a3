// RTF reader and writer: round trips on a table of documents, fixtures made
// by real word processors, and hostile input.
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/ui/rich_text_view.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QElapsedTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace tsl::richtext;

namespace {

// Joins the source directory, given at build time as a string literal, with the fixtures folder
// and the file name. The macro has to expand to a literal, because adjacent literals are
// concatenated before QStringLiteral sees them.
QString fixturePath(const QString& name) {
    return QStringLiteral(TESSALY_SOURCE_DIR "/tests/richtext/data/rtf/") + name;
}

QByteArray fixture(const QString& name) {
    QFile f(fixturePath(name));
    // A file that will not open is a non-fatal failure that names the fixture. readAll on the
    // unopened file then returns an empty array, so the calling test goes on with empty input and
    // fails further down.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// ---------------------------------------------------------------- structural dump
// What a reader of the document sees: text, character and paragraph formats,
// lists, tables, breaks. Two documents that dump alike are the same document.

QString num(double v) { return QString::number(qRound(v * 20)); }  // twips

// Builds a comma-separated signature of one fragment's character format. Family and size fall back
// to the document's default font, so a run with nothing set and a run set to the default dump
// alike. Every other item appears only when present, which keeps the dump independent of how the
// reader stores defaults.
QString charDump(const QTextCharFormat& f, const QTextDocument* d) {
    QStringList p;
    const QStringList fam = f.fontFamilies().toStringList();
    p << (fam.isEmpty() ? d->defaultFont().family() : fam.first());
    p << QString::number(f.fontPointSize() > 0 ? f.fontPointSize() : d->defaultFont().pointSizeF());
    // The test is DemiBold or heavier, so weights 600 and 700 both print "b". The dump cannot tell
    // a demibold run from a bold one.
    if (f.fontWeight() >= QFont::DemiBold) p << "b";
    if (f.fontItalic()) p << "i";
    if (f.underlineStyle() != QTextCharFormat::NoUnderline) p << "u" + QString::number(f.underlineStyle());
    if (f.fontStrikeOut()) p << "s";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) p << "sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) p << "sub";
    if (f.fontCapitalization() != QFont::MixedCase) p << "caps" + QString::number(f.fontCapitalization());
    // This checks the property's presence, not its colour. An explicitly black foreground
    // therefore dumps differently from no foreground, and a round trip must keep that difference.
    if (f.hasProperty(QTextFormat::ForegroundBrush)) p << "fg" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush)) p << "bg" + f.background().color().name();
    if (f.isAnchor()) p << "href=" + f.anchorHref();
    if (f.hasProperty(rtfprop::FieldInstruction)) p << "field=" + f.stringProperty(rtfprop::FieldInstruction);
    if (f.objectType() == rtfprop::HiddenTextObject) p << "hidden=" + f.stringProperty(rtfprop::HiddenText);
    if (f.hasProperty(rtfprop::FootnoteRef)) p << "noteref";
    if (f.boolProperty(rtfprop::FootnoteMark)) p << "notemark";
    // A picture dumps as its displayed size rounded to whole layout units plus its resource's
    // pixel size, e.g. "img24x14/12x7" for the round-trip picture. A missing resource gives a null
    // QImage and so "/0x0".
    if (f.isImageFormat()) {
        const QTextImageFormat im = f.toImageFormat();
        const QImage img = d->resource(QTextDocument::ImageResource, QUrl(im.name())).value<QImage>();
        p << QStringLiteral("img%1x%2/%3x%4").arg(qRound(im.width())).arg(qRound(im.height()))
                 .arg(img.width()).arg(img.height());
    }
    return p.join(',');
}

// Builds a "P[...]" header of the paragraph format, then one "{format|text}" item per fragment.
// Margins and indents pass through num, which multiplies by 20 and rounds: a left margin of 36
// dumps as "li720".
QString blockDump(const QTextBlock& b) {
    const QTextBlockFormat f = b.blockFormat();
    QStringList p;
    // Only the horizontal bits are kept. The chain tests centre first, then justify, then right,
    // and anything else, leading alignment included, reads "L".
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    p << (a & Qt::AlignHCenter ? "C" : a & Qt::AlignJustify ? "J" : (a & Qt::AlignRight) ? "R" : "L");
    // Inside a list the paragraph's own left margin and first-line indent are not dumped. The
    // list's style, indent level and zero-based item number stand for them instead, so "list1/1#2"
    // is the third item of a first-level list of style 1.
    if (!b.textList()) {
        if (f.leftMargin()) p << "li" + num(f.leftMargin());
        if (f.textIndent()) p << "fi" + num(f.textIndent());
    } else {
        p << QStringLiteral("list%1/%2#%3").arg(b.textList()->format().style())
                 .arg(b.textList()->format().indent()).arg(b.textList()->itemNumber(b));
        if (b.textList()->format().hasProperty(rtfprop::ListBullet))
            p << "bullet=" + b.textList()->format().stringProperty(rtfprop::ListBullet);
    }
    // The right margin and the spacing above and below are dumped for list paragraphs too, since
    // the list format does not cover them.
    if (f.rightMargin()) p << "ri" + num(f.rightMargin());
    if (f.topMargin()) p << "sb" + num(f.topMargin());
    if (f.bottomMargin()) p << "sa" + num(f.bottomMargin());
    // Line height is dumped as type and raw value only when it is not single. Proportional 150
    // prints "lh1:150" and fixed 20 prints "lh2:20".
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        p << QStringLiteral("lh%1:%2").arg(f.lineHeightType()).arg(f.lineHeight());
    if (f.nonBreakableLines()) p << "keep";
    if (f.boolProperty(rtfprop::KeepWithNext)) p << "keepn";
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) p << "pagebreak";
    if (f.boolProperty(rtfprop::SectionBreakBefore)) p << "section";
    if (f.headingLevel()) p << "h" + QString::number(f.headingLevel());
    if (f.hasProperty(QTextFormat::BackgroundBrush)) p << "bg" + f.background().color().name();
    if (f.intProperty(rtfprop::BorderSides)) p << "border" + QString::number(f.intProperty(rtfprop::BorderSides));
    if (f.hasProperty(rtfprop::FootnoteText)) p << (f.boolProperty(rtfprop::Endnote) ? "endnote" : "note");
    if (f.boolProperty(rtfprop::FootnoteSeparator)) p << "notes";
    // (The stop a hanging indent gives is the indent's, not the paragraph's own.)
    for (const auto& t : f.tabPositions())
        if (!f.hasProperty(rtfprop::HangingIndentTab) || t.position != f.doubleProperty(rtfprop::HangingIndentTab))
            p << QStringLiteral("tab%1:%2").arg(t.type).arg(num(t.position));
    // The format items come first in brackets, so two paragraphs differ in the dump as soon as any
    // one property differs, before their text is compared.
    QString s = "P[" + p.join(',') + "]";
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        s += "{" + charDump(fr.charFormat(), b.document()) + "|" + fr.text() + "}";
    }
    return s;
}

QString frameDump(QTextFrame* frame);
QString tableDump(QTextTable* t);

// The empty paragraph that the layout keeps before and after a table, with
// no height, is no paragraph of the document (unless it starts a page).
bool hiddenParagraph(const QTextBlock& b) {
    // isHiddenByTable marks the empty zero-height paragraph that Qt keeps beside a table. A page
    // break on it is real content, so such a paragraph stays in every dump.
    return isHiddenByTable(b) && !(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

// Dumps a table as "T[rows x columns,hdrN]" followed by its cells in row order. Each cell carries
// its span, its row and cell properties and its paragraphs, and nested tables recurse. The table's
// column widths are not part of the dump.
QString tableDump(QTextTable* t) {
    QString s = QStringLiteral("T[%1x%2,hdr%3]{").arg(t->rows()).arg(t->columns()).arg(t->format().headerRowCount());
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // cellAt on a position covered by a span returns the spanning cell, whose row or
            // column differs. Skipping those positions dumps each cell once, at its top-left
            // anchor; the merged heading of the tables case dumps once as "cell(0,0,1x2".
            if (cell.row() != r || cell.column() != c) continue;
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            s += QStringLiteral("cell(%1,%2,%3x%4").arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan());
            // RowHeight is an int property, so zero and absent look the same here and neither
            // prints anything.
            if (const int h = cf.intProperty(rtfprop::RowHeight)) s += ",rowheight" + QString::number(h);
            if (cf.boolProperty(rtfprop::RowKeepTogether)) s += ",rowkeep";
            if (cf.hasProperty(QTextFormat::BackgroundBrush)) s += ",bg" + cf.background().color().name();
            // Normal and Top both place cell text at the top, so neither is dumped. A reader may
            // therefore return either one for a top-aligned cell.
            if (cf.verticalAlignment() != QTextCharFormat::AlignNormal && cf.verticalAlignment() != QTextCharFormat::AlignTop)
                s += ",va" + QString::number(cf.verticalAlignment());
            s += "){";
            // Walks the cell's own items. Nested tables recurse, other frames print just "frame",
            // and paragraphs print through blockDump.
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                // The last paragraph of a cell is kept even when it is hidden by a table. A cell
                // that ends in a nested table would otherwise lose the paragraph that closes it,
                // and two cells differing only there would dump alike.
                if (auto* nested = qobject_cast<QTextTable*>(it.currentFrame())) s += tableDump(nested) + "\n";
                else if (it.currentFrame()) s += "frame\n";
                else if (!hiddenParagraph(it.currentBlock()) || it.currentBlock().next().position() > cell.lastPosition())
                    s += blockDump(it.currentBlock()) + "\n";
            }
            s += "}";
        }
    return s + "}";
}

// Walks one frame's items in order. Tables go to tableDump, other frames are wrapped in "F{...}",
// and paragraphs are dumped unless hiddenParagraph drops them.
QString frameDump(QTextFrame* frame) {
    QString s;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f)) s += tableDump(t) + "\n";
            else s += "F{" + frameDump(f) + "}\n";
        } else if (!hiddenParagraph(it.currentBlock())) {
            s += blockDump(it.currentBlock()) + "\n";
        }
    }
    return s;
}

// The whole document as one string: a page line in the page set-up's own units, then the body and
// the four header and footer parts, each under a label. Later sections follow, and round-trip
// tests compare documents through this string.
QString dump(const RichDocument& d) {
    const PageSetup& p = d.page;
    QString s = QStringLiteral("page %1x%2 m%3,%4,%5,%6 h%7 f%8%9%10\n")
                    .arg(p.paperWidth).arg(p.paperHeight).arg(p.marginLeft).arg(p.marginRight)
                    .arg(p.marginTop).arg(p.marginBottom).arg(p.headerDistance).arg(p.footerDistance)
                    .arg(p.landscape ? " landscape" : "").arg(p.titlePage ? " titlepg" : "");
    // The labels keep a paragraph from moving between parts unnoticed, e.g. a header line read
    // into the body.
    s += "BODY\n" + frameDump(d.body()->rootFrame());
    s += "HEADER\n" + frameDump(d.header()->rootFrame());
    s += "FOOTER\n" + frameDump(d.footer()->rootFrame());
    s += "FIRSTHEADER\n" + frameDump(d.firstHeader()->rootFrame());
    s += "FIRSTFOOTER\n" + frameDump(d.firstFooter()->rootFrame());
    // Later sections' own headers and footers.
    const std::vector<Section> sections = d.sections();
    // The loop starts at the second section because the first section is left out of it.
    for (size_t i = 1; i < sections.size(); ++i) {
        // A section that shares the previous section's header and footer key adds nothing. A run
        // of sections using one set therefore prints that set once, under the first section of the
        // run that changes it.
        if (sections[i].headerFooter == sections[i - 1].headerFooter) continue;
        const HeaderFooterParts hf = d.headerFooter(sections[i].headerFooter);
        s += QStringLiteral("SECTION %1\n").arg(i);
        for (QTextDocument* part : {hf.header, hf.footer, hf.firstHeader, hf.firstFooter})
            s += "PART\n" + frameDump(part->rootFrame());
    }
    return s;
}

// Plain text of a document part, paragraphs joined by '\n', cells by '|'.
QString plainText(QTextFrame* frame) {
    // Flattens a frame to text. Each table row is one line with cells joined by '|', spanned cells
    // appear once, hidden table paragraphs are dropped and frames that are not tables are left
    // out.
    QStringList out;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int r = 0; r < t->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c) continue;
                    // The selection runs from the cell's first to its last cursor position, so it
                    // holds every paragraph of the cell but not the cell boundary.
                    QTextCursor cur(cell.firstCursorPosition());
                    cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    // selectedText separates paragraphs with U+2029; replacing it with '/' keeps a
                    // two-paragraph cell on one line, e.g. "b2/two paragraphs".
                    cells << cur.selectedText().replace(QChar::ParagraphSeparator, u'/');
                }
                out << cells.join('|');
            }
        } else if (!it.currentFrame() && !hiddenParagraph(it.currentBlock())) {
            out << it.currentBlock().text();
        }
    }
    return out.join('\n');
}

// The pictures of every part of a document, in reading order.
QList<QTextImageFormat> imagesOf(QTextDocument* d) {
    // Walks every block of the document in order, including blocks inside tables, and collects
    // each image format it finds.
    QList<QTextImageFormat> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // A fragment can hold several adjacent images with one format. Each is one object
                // character, so the format is appended once per character and the count matches
                // the pictures shown.
                for (int i = 0; i < it.fragment().length(); ++i) out << f;
            }
    return out;
}

// Looks up the picture's resource by its format name. A name with no image resource gives a null
// QImage, with size 0x0.
QImage imageOf(QTextDocument* d, const QTextImageFormat& f) {
    return d->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
}

// The text of a frame or cell with its tables as [cell|cell;next row],
// nested ones included, and paragraphs separated by '/'.
QString tableStructure(QTextTable* t);

// Joins the items from the iterator to the end of its frame with '/'. Paragraph texts are taken as
// they are, empty ones included, and tables are bracketed. Hidden table paragraphs are kept here,
// so a table between empty paragraphs reads "/[...]/".
QString itemsStructure(QTextFrame::iterator it) {
    QStringList parts;
    for (; !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) parts << tableStructure(t);
        else if (!it.currentFrame()) parts << it.currentBlock().text();
    }
    return parts.join('/');
}

// Cells are joined by '|' and rows by ';', each cell once at its anchor, and its contents go
// through itemsStructure. Two nesting levels thus read "[a|[x|y]]".
QString tableStructure(QTextTable* t) {
    QStringList rows;
    for (int r = 0; r < t->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // The test against the anchor drops positions covered by a span, as in tableDump.
            if (cell.row() == r && cell.column() == c) cells << itemsStructure(cell.begin());
        }
        rows << cells.join('|');
    }
    return "[" + rows.join(';') + "]";
}

// The structure of the whole document, starting at its root frame.
QString structure(QTextDocument* d) { return itemsStructure(d->rootFrame()->begin()); }

// Each section as "first paragraph's text: width x height, landscape, left margin".
QStringList sectionList(const RichDocument& d) {
    // A section whose first block is the empty paragraph before a table shows an empty text, as in
    // ": 16838x11906 landscape l1800".
    QStringList out;
    for (const Section& s : d.sections())
        out << QStringLiteral("%1: %2x%3%4 l%5")
                   .arg(s.firstBlock.text())
                   .arg(s.page.paperWidth)
                   .arg(s.page.paperHeight)
                   .arg(s.page.landscape ? " landscape" : "")
                   .arg(s.page.marginLeft);
    return out;
}

// The hidden texts of a document part in order, with [b] before bold ones.
QStringList hiddenTexts(QTextDocument* d) {
    // Each hidden-text object is one object character. A fragment of three such characters gives
    // three entries, all with that fragment's text.
    QStringList out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Hidden text is kept as a custom text object. Its words sit in the HiddenText
            // property, not in the document's characters.
            if (f.objectType() != rtfprop::HiddenTextObject) continue;
            for (int i = 0; i < it.fragment().length(); ++i)
                out << (f.fontWeight() >= QFont::DemiBold ? "[b]" : "") + f.stringProperty(rtfprop::HiddenText);
        }
    return out;
}

// Makes a solid-colour RGB32 image, 4 by 3 by default, encodes it as PNG and returns the hex
// digits that a \pict group expects as its data.
QByteArray pngHex(const QColor& colour, QSize size = QSize(4, 3)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png.toHex();
}

// The pictures of a document part in reading order (table cells included):
// the colour of a picture's first pixel, or the kind of a picture kept as a box.
QString pictureList(QTextDocument* d) {
    // A picture kept as a box, one carrying PictureKind, reads "box:" plus its kind. Any other
    // picture reads its first pixel as "#rrggbb", so a red PNG gives "#ff0000". A part without
    // pictures gives an empty string.
    QStringList out;
    for (const QTextImageFormat& f : imagesOf(d))
        out << (f.hasProperty(rtfprop::PictureKind) ? "box:" + f.stringProperty(rtfprop::PictureKind)
                                                    : imageOf(d, f).pixelColor(0, 0).name());
    return out.join(',');
}

// A case of a table of RTF inputs: what is expected of reading it.
struct RtfCase {
    // A name shown by SCOPED_TRACE, the RTF input and the expected structure string of the body.
    const char* name;
    QByteArray rtf;
    const char* expected;
};

// Reads a case's RTF into d: it reads without a warning, to the expected structure.
void readCase(const RtfCase& c, RichDocument& d) {
    // Every check is non-fatal, so one case reports the read result, its warnings and its
    // structure together.
    const RtfReadResult r = readRtf(c.rtf, d);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();
    // Compared as std::string so that a failure prints both structures.
    EXPECT_EQ(structure(d.body()).toStdString(), c.expected);
}

// ---------------------------------------------------------------- documents

using Builder = std::function<void(RichDocument&)>;

QTextCharFormat fmt(std::function<void(QTextCharFormat&)> f) {
    // Starts from an empty format and lets the lambda set what it needs, so a format can be
    // written inline inside an insertText call.
    QTextCharFormat c;
    f(c);
    return c;
}

QImage testImage() {
    // A 12 by 7 picture, green but for one red pixel at (3,3). The pictures test checks that
    // pixel, which shows whether the decoded image keeps its orientation.
    QImage img(12, 7, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    img.setPixelColor(3, 3, Qt::red);
    return img;
}

struct DocCase {
    // A name for the parameterised test and a builder that fills an empty document.
    const char* name;
    Builder build;
};

const std::vector<DocCase>& docCases() {
    // Built once, on first use, and shared by the round-trip suite and the fuzz seeds. The fuzz
    // test picks index 5 as the tables case, so inserting or reordering cases here changes its
    // seeds.
    static const std::vector<DocCase> cases = {
        {"empty", [](RichDocument&) {}},
        {"character formats", [](RichDocument& d) {
             // Each run gets its own format. The first, "plain ", uses the cursor's default, so
             // the dump also checks a run with no properties at all.
             QTextCursor c(d.body());
             c.insertText("plain ");
             c.insertText("bold ", fmt([](auto& f) { f.setFontWeight(QFont::Bold); }));
             c.insertText("italic ", fmt([](auto& f) { f.setFontItalic(true); }));
             c.insertText("under ", fmt([](auto& f) { f.setFontUnderline(true); }));
             c.insertText("strike ", fmt([](auto& f) { f.setFontStrikeOut(true); }));
             c.insertText("x", fmt([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
             c.insertText("2", fmt([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
             c.insertText(" red", fmt([](auto& f) { f.setForeground(QColor(200, 0, 0)); }));
             c.insertText(" marked", fmt([](auto& f) { f.setBackground(QColor(255, 255, 0)); }));
             c.insertText(" big serif", fmt([](auto& f) {
                 f.setFontFamilies(QStringList{"DejaVu Serif"});
                 f.setFontPointSize(18);
                 f.setFontWeight(QFont::Bold);
                 f.setFontItalic(true);
             }));
             c.insertText(" small caps", fmt([](auto& f) { f.setFontCapitalization(QFont::SmallCaps); }));
         }},
        {"characters", [](RichDocument& d) {
             QTextCursor c(d.body());
             c.insertText(QString::fromUtf8("20 °C ± 0,5 µA — “quoted” ‘single’ € Ωmega Łódź 日本語 \U0001F600"));
             c.insertBlock();
             // Backslash and braces must be escaped. Tab, U+2028, no-break space, soft hyphen and
             // non-breaking hyphen each have a control word of their own that the reader maps
             // back, as the characters test lists.
             c.insertText(QString::fromUtf8("back\\slash {braces} tab\there") + QChar(0x2028) +
                          QString::fromUtf8("next line, nbsp\u00a0and soft\u00adhyphen, nb\u2011hyphen"));
         }},
        {"paragraph formats", [](RichDocument& d) {
             QTextCursor c(d.body());
             // The document's first block already exists, so its format is set on it. Every later
             // paragraph gets its format through insertBlock.
             QTextBlockFormat b;
             b.setAlignment(Qt::AlignHCenter);
             b.setTopMargin(12);
             b.setBottomMargin(6);
             // Each later paragraph starts from an empty QTextBlockFormat, so no property carries
             // over from the one before.
             c.setBlockFormat(b);
             c.insertText("centred, spaced");
             b = QTextBlockFormat();
             b.setAlignment(Qt::AlignRight);
             b.setLeftMargin(36);
             b.setRightMargin(18);
             // A negative first-line indent against the 36 left margin makes a hanging indent,
             // dumped as "li720,fi-360".
             b.setTextIndent(-18);
             b.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
             // This paragraph mixes alignment, margins and proportional line spacing; the next
             // adds fixed spacing, keep flags, shading, borders and three tab types.
             c.insertBlock(b);
             c.insertText("right, indented, one and a half lines");
             b = QTextBlockFormat();
             b.setAlignment(Qt::AlignJustify);
             b.setLineHeight(20, QTextBlockFormat::FixedHeight);
             b.setNonBreakableLines(true);
             b.setProperty(rtfprop::KeepWithNext, true);
             b.setBackground(QColor(220, 230, 240));
             b.setProperty(rtfprop::BorderSides, 15);
             b.setProperty(rtfprop::BorderWidth, 15);
             b.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(144, QTextOption::RightTab),
                                QTextOption::Tab(216, QTextOption::CenterTab)});
             c.insertBlock(b);
             c.insertText("justified\texactly\ttwenty\tpoints");
             b = QTextBlockFormat();
             b.setHeadingLevel(2);
             c.insertBlock(b);
             c.insertText("A heading", fmt([](auto& f) { f.setFontWeight(QFont::Bold); f.setFontPointSize(16); }));
             b = QTextBlockFormat();
             b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
             c.insertBlock(b);
             c.insertText("on a new page");
             b = QTextBlockFormat();
             b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
             b.setProperty(rtfprop::SectionBreakBefore, true);
             c.insertBlock(b);
             c.insertText("in a new section");
             // Two consecutive empty paragraphs. The text after them shows whether the writer
             // keeps empty paragraphs rather than merging them.
             c.insertBlock(QTextBlockFormat());
             c.insertBlock(QTextBlockFormat());
             c.insertText("after two empty paragraphs");
             // The document ends in an empty paragraph, so the dump also checks a trailing empty
             // paragraph mark.
             c.insertBlock(QTextBlockFormat());
         }},
        {"lists", [](RichDocument& d) {
             QTextCursor c(d.body());
             // A plain paragraph before the list, so the list does not start at the first block.
             c.insertText("Before");
             QTextListFormat bullets;
             bullets.setStyle(QTextListFormat::ListDisc);
             bullets.setIndent(1);
             c.insertBlock();
             // createList turns the new block into the first item of a disc list at indent 1. The
             // next insertBlock without a format copies that block format and joins the list.
             QTextList* l = c.createList(bullets);
             c.insertText("bullet one");
             c.insertBlock();
             c.insertText("bullet two");
             QTextListFormat nested;
             nested.setStyle(QTextListFormat::ListLowerAlpha);
             nested.setIndent(2);
             c.insertBlock();
             c.createList(nested);
             c.insertText("nested a");
             c.insertBlock();
             c.insertText("nested b");
             c.insertBlock();
             // The block just inserted inherited the nested list. Adding it to l moves it back to
             // the outer list, so "bullet three" is that list's third item (#2) and the outer list
             // resumes after the nested one.
             l->add(c.block());
             c.insertText("bullet three");
             QTextListFormat numbers;
             numbers.setStyle(QTextListFormat::ListDecimal);
             numbers.setIndent(1);
             // insertBlock with an empty format leaves every list, so the decimal list below
             // starts afresh rather than continuing the bullets.
             c.insertBlock(QTextBlockFormat());
             c.createList(numbers);
             c.insertText("step one");
             c.insertBlock();
             c.insertText("step two");
             QTextListFormat roman;
             roman.setStyle(QTextListFormat::ListUpperRoman);
             roman.setIndent(1);
             c.insertBlock(QTextBlockFormat());
             c.createList(roman);
             c.insertText("roman");
             c.insertBlock(QTextBlockFormat());
             c.insertText("After");
         }},
        {"tables", [](RichDocument& d) {
             QTextCursor c(d.body());
             // The table has a header row and fixed column widths, though the dump records the
             // widths of neither.
             c.insertText("Table:");
             c.insertBlock();
             QTextTableFormat tf;
             tf.setHeaderRowCount(1);
             tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 72),
                                           QTextLength(QTextLength::FixedLength, 108),
                                           QTextLength(QTextLength::FixedLength, 144)});
             // insertTable leaves the cursor in the first cell; the cells are filled through their
             // own cursors below.
             QTextTable* t = c.insertTable(4, 3, tf);
             const char* texts[4][3] = {{"Head", "", "Unit"}, {"a1", "b1", "c1"}, {"a2", "b2", ""}, {"a3", "b3", "c3"}};
             for (int r = 0; r < 4; ++r)
                 for (int col = 0; col < 3; ++col) {
                     QTextCursor cc = t->cellAt(r, col).firstCursorPosition();
                     cc.insertText(texts[r][col]);
                 }
             // Cells are filled before merging: the heading absorbs the empty cell to its right,
             // and "c1" the empty cell below it. That is why those text slots are "".
             t->mergeCells(0, 0, 1, 2);   // heading across two columns
             t->mergeCells(1, 2, 2, 1);   // c1 down two rows
             // Cell (3,0) gets shading and middle alignment, both of which the dump records for
             // that cell.
             QTextTableCell cell = t->cellAt(3, 0);
             QTextTableCellFormat cf = cell.format().toTableCellFormat();
             cf.setBackground(QColor(200, 220, 255));
             cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
             cell.setFormat(cf);
             QTextCursor cc = t->cellAt(3, 1).lastCursorPosition();
             cc.insertBlock();
             cc.insertText("two paragraphs", fmt([](auto& f) { f.setFontWeight(QFont::Bold); }));
             // After the table the cursor moves to the paragraph Qt keeps after every table, so
             // the following text lands outside it.
             c.movePosition(QTextCursor::End);
             c.insertText("After the table");
         }},
        {"table first", [](RichDocument& d) {
             QTextCursor c(d.body());
             // A table as the very first item. Qt then keeps an empty paragraph before it, which
             // the dump hides and the writer must not turn into a visible one.
             QTextTable* t = c.insertTable(2, 2);
             t->cellAt(0, 0).firstCursorPosition().insertText("x");
             t->cellAt(1, 1).firstCursorPosition().insertText("y");
         }},
        {"headers footers and page", [](RichDocument& d) {
             // Landscape with the paper size of the fixture test's landscape Letter page, every
             // margin different and a title page. Each of these numbers appears in the dump's page
             // line.
             d.page.landscape = true;
             d.page.paperWidth = 15840;
             d.page.paperHeight = 12240;
             d.page.marginLeft = 1000;
             d.page.marginRight = 1100;
             d.page.marginTop = 900;
             d.page.marginBottom = 800;
             d.page.headerDistance = 500;
             d.page.footerDistance = 400;
             d.page.titlePage = true;
             QTextCursor(d.body()).insertText("Body");
             QTextCursor(d.header()).insertText("Default header", fmt([](auto& f) { f.setFontItalic(true); }));
             QTextCursor f(d.footer());
             f.insertText("Page ");
             // A field is a run carrying its instruction; the run's text ("3") is the result last
             // shown, and both have to survive.
             f.insertText("3", fmt([](auto& x) { x.setProperty(rtfprop::FieldInstruction, "PAGE"); }));
             // An explicit empty format. Otherwise insertText would take the cursor's current
             // format, which is still the field's, and " of " would become part of the PAGE field.
             f.insertText(" of ", QTextCharFormat());
             f.insertText("9", fmt([](auto& x) { x.setProperty(rtfprop::FieldInstruction, "NUMPAGES"); }));
             QTextCursor(d.firstHeader()).insertText("First page header");
             QTextCursor(d.firstFooter()).insertText("First page footer");
         }},
        {"fields and links", [](RichDocument& d) {
             QTextCursor c(d.body());
             c.insertText("See ");
             c.insertText("the notes", fmt([](auto& f) {
                 f.setAnchor(true);
                 // The href holds '?', '&' and double quotes, so the writer must quote and escape
                 // it inside the link's instruction for it to come back unchanged.
                 f.setAnchorHref("https://example.org/a?b=1&c=\"2\"");
                 f.setFontUnderline(true);
             }));
             c.insertText(" and ", QTextCharFormat());
             c.insertText("bold link", fmt([](auto& f) {
                 f.setAnchor(true);
                 f.setAnchorHref("file:///C:/x/y.txt");
                 f.setFontWeight(QFont::Bold);
             }));
             c.insertText(", printed ", QTextCharFormat());
             c.insertText("2026-01-02", fmt([](auto& f) { f.setProperty(rtfprop::FieldInstruction, "DATE \\@ \"yyyy-MM-dd\""); }));
         }},
        {"rows of their own height kept on a page", [](RichDocument& d) {
             // Rows with a positive height, none, and a negative one. RTF reads a negative row
             // height as exact and a positive one as a minimum. Row properties are stored on every
             // cell of their row.
             QTextCursor c(d.body());
             c.insertText("Readings:");
             c.insertBlock();
             QTextTableFormat tf;
             tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120),
                                           QTextLength(QTextLength::FixedLength, 120)});
             QTextTable* t = c.insertTable(3, 2, tf);
             // A zero entry stands for no height: the property is not set at all, and the dump
             // then prints no rowheight for that row.
             const int heights[] = {1440, 0, -720};
             for (int r = 0; r < 3; ++r)
                 for (int col = 0; col < 2; ++col) {
                     QTextTableCell cell = t->cellAt(r, col);
                     QTextTableCellFormat cf = cell.format().toTableCellFormat();
                     // Row 1 also keeps together and gives its paragraphs non-breakable lines, so
                     // both the row flag and the paragraph flag have to survive.
                     if (heights[r]) cf.setProperty(rtfprop::RowHeight, heights[r]);
                     if (r == 1) cf.setProperty(rtfprop::RowKeepTogether, true);
                     cell.setFormat(cf);
                     QTextCursor cc = cell.firstCursorPosition();
                     if (r == 1) {
                         QTextBlockFormat kept = cc.blockFormat();
                         kept.setNonBreakableLines(true);
                         cc.setBlockFormat(kept);
                     }
                     cc.insertText(QStringLiteral("r%1c%2").arg(r).arg(col));
                 }
         }},
        {"page fields side by side", [](RichDocument& d) {
             // Each field its own, though nothing stands between them.
             QTextCursor c(d.body());
             // Three field runs in a row, separated by no plain text. The writer must emit each
             // one as its own field, not one field over "132".
             c.insertText("Page ");
             c.insertText("1", fmt([](auto& f) { f.setProperty(rtfprop::FieldInstruction, "PAGE"); }));
             c.insertText("3", fmt([](auto& f) { f.setProperty(rtfprop::FieldInstruction, "NUMPAGES"); }));
             // Like the first field, this is PAGE. The NUMPAGES run between them keeps Qt from
             // merging the two into one fragment.
             c.insertText("2", fmt([](auto& f) { f.setProperty(rtfprop::FieldInstruction, "PAGE"); }));
             c.insertText(" done", QTextCharFormat());
         }},
        {"picture", [](RichDocument& d) {
             // The resource is registered before the image is inserted, so the format's name finds
             // its pixels both in the dump and when the writer encodes it.
             d.body()->addResource(QTextDocument::ImageResource, QUrl("mem:pic"), testImage());
             QTextCursor c(d.body());
             c.insertText("Picture: ");
             QTextImageFormat im;
             im.setName("mem:pic");
             // Displayed at 24 by 14, twice the 12 by 7 pixel size, so displayed size and pixel
             // size are distinct values that must each survive.
             im.setWidth(24);
             im.setHeight(14);
             c.insertImage(im);
             c.insertText(" done", QTextCharFormat());
         }},
    };
    return cases;
}

class RtfRoundTrip : public ::testing::TestWithParam<size_t> {};

TEST_P(RtfRoundTrip, WritingAndReadingBackKeepsTheDocument) {
    // The test parameter is an index into docCases.
    const DocCase& dc = docCases()[GetParam()];
    RichDocument original;
    dc.build(original);
    const QByteArray rtf = writeRtf(original);
    // Stops at the first byte of 0x80 or above: the RTF must be 7-bit, with everything else
    // written as escapes.
    for (char ch : rtf) ASSERT_TRUE(uchar(ch) < 0x80) << "the RTF is 7-bit";
    RichDocument back;
    const RtfReadResult r = readRtf(rtf, back);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();
    // On failure the RTF is printed after the two dumps.
    EXPECT_EQ(dump(back).toStdString(), dump(original).toStdString()) << rtf.toStdString();
    // Deterministic, and stable on a second trip.
    EXPECT_EQ(writeRtf(original).toStdString(), rtf.toStdString());
    // The document read back writes the same bytes as the original, so a second trip cannot drift.
    EXPECT_EQ(writeRtf(back).toStdString(), rtf.toStdString());
}

// Each case's name becomes the test name. Spaces become underscores because gtest only accepts
// letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Documents, RtfRoundTrip, ::testing::Range<size_t>(0, docCases().size()),
                         [](const auto& info) {
                             // info.param is the index into docCases.
                             QString n = QString::fromLatin1(docCases()[info.param].name);
                             n.replace(' ', '_');
                             return n.toStdString();
                         });


// ---------------------------------------------------------------- real word processors

// Runs of a paragraph as "text" with a marker for bold and italic: [b]..., [i]...
QString runs(const QTextBlock& b) {
    // Marks each run by weight and slant, e.g. "[bi]word[/]" for bold italic. Unmarked runs are
    // bare, and colours and sizes are left out.
    QString s;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        QString tag;
        // Anything DemiBold or heavier counts as bold, as in charDump.
        if (f.fontWeight() >= QFont::DemiBold) tag += 'b';
        if (f.fontItalic()) tag += 'i';
        // Two adjacent fragments with the same marks come out as two tagged runs, e.g.
        // "[b]a[/][b]b[/]".
        s += tag.isEmpty() ? it.fragment().text() : "[" + tag + "]" + it.fragment().text() + "[/]";
    }
    return s;
}

std::vector<QTextBlock> topBlocks(QTextDocument* d) {
    // Only paragraphs that stand directly in the root frame are collected. Cells are skipped,
    // while the paragraphs kept beside tables are included, unlike plainText, which drops them.
    std::vector<QTextBlock> v;
    // The iterator returns either a frame or a block, and only blocks are kept.
    for (auto it = d->rootFrame()->begin(); !it.atEnd(); ++it)
        if (!it.currentFrame()) v.push_back(it.currentBlock());
    return v;
}

// The first table nested in a cell.
QTextTable* nestedTable(const QTextTableCell& cell) {
    // Only the cell's own items are searched, so a table nested one level deeper is not found.
    for (auto it = cell.begin(); !it.atEnd(); ++it)
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) return t;
    return nullptr;
}

QTextTable* firstTable(QTextDocument* d) {
    // Searches the top level only; tables inside cells are not returned.
    for (auto it = d->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) return t;
    return nullptr;
}

TEST(RtfFixtures, LibreOfficeWriterDocument) {
    // A document from another word processor must read without a single warning.
    RichDocument d;
    const RtfReadResult r = readRtf(fixture("libreoffice_writer.rtf"), d);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();

    EXPECT_EQ(plainText(d.body()->rootFrame()).toStdString(),
              QString::fromUtf8("Pressure gauge calibration\n"
                                "Plain text with bold words and italic words, degrees: 20 °C ± 0,5 — µA.\n"
                                "Centred line\nFirst bullet\nSecond bullet\nStep one\nStep two\nStep three\n"
                                "Merged heading|Unit\nA1|B1|kPa\nA2|B2|bar\n"
                                "See the gauge notes.\nPicture: \uFFFC\nSecond page text.")
                  .toStdString());
    // Eleven top-level paragraphs: 0 heading, 1 formatted text, 2 centred, 3–4 bullets, 5–7 steps,
    // 8 link, 9 picture, 10 second page. The table is not among them.
    const auto blocks = topBlocks(d.body());
    ASSERT_EQ(blocks.size(), 11u);
    EXPECT_EQ(blocks[0].blockFormat().headingLevel(), 1);
    EXPECT_EQ(runs(blocks[0]), "[b]Pressure gauge calibration[/]");
    EXPECT_EQ(blocks[0].textList(), nullptr) << "a heading numbered 'none' is no list";
    EXPECT_EQ(runs(blocks[1]), QString::fromUtf8("Plain text with [b]bold words[/] and [i]italic words[/], "
                                                 "degrees: 20 °C ± 0,5 — µA."));
    EXPECT_EQ(blocks[2].blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // Two bullets in one list, three numbered steps in another.
    ASSERT_NE(blocks[3].textList(), nullptr);
    EXPECT_EQ(blocks[3].textList(), blocks[4].textList());
    EXPECT_EQ(blocks[3].textList()->format().style(), QTextListFormat::ListDisc);
    ASSERT_NE(blocks[5].textList(), nullptr);
    EXPECT_EQ(blocks[5].textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(blocks[5].textList()->count(), 3);
    // itemNumber counts from zero, so "Step three" is item 2 of its list.
    EXPECT_EQ(blocks[7].textList()->itemNumber(blocks[7]), 2);

    // The table: its first cell spans two of the three columns.
    QTextTable* t = firstTable(d.body());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(t->cellAt(0, 2).firstCursorPosition().block().text(), "Unit");
    EXPECT_EQ(t->cellAt(2, 2).firstCursorPosition().block().text(), "bar");

    // The link is kept as a link; the picture is the PNG, sized as in Writer (0.5 x 0.375 in).
    bool link = false;
    // link is reassigned at every fragment with this href, so the last such fragment decides.
    for (auto it = blocks[8].begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().anchorHref() == "https://example.org/gauges")
            link = it.fragment().text() == "the gauge notes";
    EXPECT_TRUE(link);
    bool picture = false;
    for (auto it = blocks[9].begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (!f.isImageFormat()) continue;
        const QTextImageFormat im = f.toImageFormat();
        const QImage img = d.body()->resource(QTextDocument::ImageResource, QUrl(im.name())).value<QImage>();
        // 48 by 36 layout units is 0.5 by 0.375 inch at 96 per inch. The PNG's own pixels are 8 by
        // 6, and PictureKind must be absent, meaning the picture was decoded rather than kept as a
        // box.
        picture = img.size() == QSize(8, 6) && qRound(im.width()) == 48 && qRound(im.height()) == 36 &&
                  !im.hasProperty(rtfprop::PictureKind);
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(blocks[10].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

    // Section: landscape Letter with Writer's margins; header and footer with fields.
    EXPECT_TRUE(d.page.landscape);
    EXPECT_EQ(d.page.paperWidth, 15840);
    EXPECT_EQ(d.page.paperHeight, 12240);
    EXPECT_EQ(d.page.marginLeft, 1440);
    EXPECT_EQ(d.page.marginTop, 1008);
    EXPECT_EQ(d.header()->toPlainText(), "Calibration procedure header");
    EXPECT_EQ(d.footer()->toPlainText(), "Page 2 of 2");
    QStringList fields;
    for (auto it = d.footer()->firstBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().hasProperty(rtfprop::FieldInstruction))
            fields << it.fragment().charFormat().stringProperty(rtfprop::FieldInstruction);
    EXPECT_EQ(fields, QStringList({"PAGE", "NUMPAGES"}));
    // The fixture has no first-page header, and reading must not make an empty one.
    EXPECT_TRUE(isEmptyDocument(d.firstHeader()));

    // Written again, the landscape section is marked the way the preview looks for it.
    const QString again = writeRtfText(d);
    EXPECT_TRUE(again.contains("\\lndscpsxn\\"));
    RichDocument back;
    // The result of this read is not checked; the dump comparison below is the check.
    readRtfText(again, back);
    EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
}

// Writer's document with what instruction documents written elsewhere hold
// (see data/rtf/libreoffice_fidelity.fodt).
TEST(RtfFixtures, LibreOfficeFidelityDocument) {
    // The second fixture of the same word processor must also read without warnings.
    RichDocument d;
    const RtfReadResult r = readRtf(fixture("libreoffice_fidelity.rtf"), d);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();

    // Three PNG pictures: the body's (a shape), the table cell's and the
    // header's (\shppict, their metafile fallbacks skipped), at Writer's sizes.
    const QList<QTextImageFormat> body = imagesOf(d.body()), header = imagesOf(d.header());
    // Two body pictures (the shape's and the cell's) and one in the header; ASSERT stops before
    // indexing if any is missing.
    ASSERT_EQ(body.size(), 2);
    ASSERT_EQ(header.size(), 1);
    struct Picture {
        QTextDocument* part;
        QTextImageFormat f;
        QSize pixels;
        QColor colour;
        double inchesWide, inchesHigh;
    };
    // Each expected picture: its part, its format, its pixel size, its first pixel's colour and
    // its displayed size in inches.
    const Picture pictures[] = {{d.body(), body[0], QSize(8, 6), QColor(220, 30, 30), 0.5, 0.375},
                                {d.body(), body[1], QSize(6, 4), QColor(40, 60, 220), 0.3, 0.2},
                                {d.header(), header[0], QSize(10, 10), QColor(30, 180, 60), 0.4, 0.4}};
    for (const Picture& p : pictures) {
        const QImage img = imageOf(p.part, p.f);
        EXPECT_EQ(img.size(), p.pixels);
        EXPECT_EQ(img.pixelColor(0, 0), p.colour);
        EXPECT_FALSE(p.f.hasProperty(rtfprop::PictureKind));
        // Displayed sizes are checked as inches times 96, the layout units per inch, to within one
        // unit.
        EXPECT_NEAR(p.f.width(), p.inchesWide * 96, 1);
        EXPECT_NEAR(p.f.height(), p.inchesHigh * 96, 1);
    }
    QTextTable* outer = firstTable(d.body());
    ASSERT_NE(outer, nullptr);
    // The lambda returns the name of the first picture in the outer table's first cell, or an
    // empty string if there is none. Comparing it with the body's second picture ties that picture
    // to its cell.
    EXPECT_EQ(imagesOf(d.body())[1].name(), [&] {
        for (auto it = outer->cellAt(0, 0).begin(); !it.atEnd(); ++it)
            for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
                if (f.fragment().charFormat().isImageFormat()) return f.fragment().charFormat().toImageFormat().name();
        return QString();
    }()) << "the second picture stands in the first cell";

    // The table in the second cell is a table of its own, with Writer's
    // column widths (in layout units, 15 twips each).
    EXPECT_EQ(tableStructure(outer).toStdString(),
              QString::fromUtf8("[Cell picture: \uFFFC|Outer B/[in1|in2;in3|in4]/After inner;A2|B2]").toStdString());
    QTextTable* inner = nestedTable(outer->cellAt(0, 1));
    ASSERT_NE(inner, nullptr);
    const QList<QTextLength> widths = inner->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // Layout units are 15 twips each. Multiplied back, the two columns of 2340 and 2341 twips keep
    // their one-twip difference.
    EXPECT_EQ(qRound(widths[0].rawValue() * 15), 2340);
    EXPECT_EQ(qRound(widths[1].rawValue() * 15), 2341);

    // A portrait first section and a landscape second one (Writer gives its
    // size, wider than high, without the landscape word).
    EXPECT_EQ(sectionList(d), QStringList({"Balance calibration: 12240x15840 l1440",
                                           "Landscape section text.: 15840x12240 landscape l720"}));
    const PageSetup second = d.sections()[1].page;
    EXPECT_EQ(second.marginTop, 1080);
    EXPECT_EQ(second.marginBottom, 1080);

    // Lists numbered "a)" and "(i)".
    const auto items = topBlocks(d.body());
    ASSERT_GE(items.size(), 6u);
    // itemText gives the marker as the list would show it, including the text around the number.
    for (const auto& [i, mark] : std::vector<std::pair<int, QString>>{{3, "a)"}, {4, "b)"}, {5, "(i)"}}) {
        ASSERT_NE(items[i].textList(), nullptr) << i;
        EXPECT_EQ(items[i].textList()->itemText(items[i]), mark);
    }

    // The hidden words are kept, out of sight.
    EXPECT_EQ(hiddenTexts(d.body()), QStringList{" hidden remark"});
    // The footnote's mark stays in its paragraph; its text ends the body.
    EXPECT_EQ(topBlocks(d.body())[2].text(), QString::fromUtf8("Visible text\uFFFC continues.1 After the mark."));
    // The note's text is moved to the end of the body; it is preceded by an empty paragraph, and
    // before that the last paragraph of the document's own text.
    EXPECT_EQ(d.body()->lastBlock().text(), "1\tFootnote: use the class F1 weights.");
    EXPECT_EQ(d.body()->lastBlock().previous().text(), "");
    EXPECT_EQ(d.body()->lastBlock().previous().previous().text(), "Landscape section text.");
}

// pandoc's footnote and picture (see tests/richtext/data/rtf/pandoc_notes.md).
TEST(RtfFixtures, PandocNotesDocument) {
    // A fixture from a document converter, read without warnings.
    RichDocument d;
    const RtfReadResult r = readRtf(fixture("pandoc_notes.rtf"), d);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();
    // Here the list markers "a)" and "b)" arrive as text with a tab, not as a list. The note comes
    // last after an empty paragraph, its number followed by a no-break space.
    EXPECT_EQ(structure(d.body()).toStdString(),
              QString::fromUtf8("Thermometer check/Read the display at the reference point.1 Then go on./"
                                "a)\tImmerse the probe/b)\tWait two minutes/\uFFFC//1\u00a0Use the ice point as the reference.")
                  .toStdString());
    const QList<QTextImageFormat> images = imagesOf(d.body());
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(imageOf(d.body(), images[0]).size(), QSize(8, 6));
    EXPECT_NEAR(images[0].width(), 48, 1);
    RichDocument back;
    // Checked as a whole: the dump of the document read back must equal the one read from the
    // fixture.
    ASSERT_TRUE(readRtf(writeRtf(d), back).ok);
    EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
}

TEST(RtfFixtures, PandocDocument) {
    // Only ok is required here, so warnings are allowed for this fixture.
    RichDocument d;
    const RtfReadResult r = readRtf(fixture("pandoc.rtf"), d);
    ASSERT_TRUE(r.ok);
    // pandoc writes list markers as text and a trailing paragraph mark in each cell.
    EXPECT_EQ(plainText(d.body()->rootFrame()).toStdString(),
              QString::fromUtf8("Torque wrench check\nPlain text with bold words and italic words, 20 °C.\n"
                                "\u2022\tFirst bullet\n\u2022\tSecond bullet\n1.\tStep one\n2.\tStep two\n"
                                "Item|Value\nA1|10\nA2|20\n\nSee the notes.")
                  .toStdString());
    const auto blocks = topBlocks(d.body());
    ASSERT_GE(blocks.size(), 7u);
    EXPECT_EQ(runs(blocks[0]), "[b]Torque wrench check[/]");
    EXPECT_EQ(blocks[0].blockFormat().headingLevel(), 1);
    EXPECT_EQ(blocks[0].begin().fragment().charFormat().fontPointSize(), 18);
    EXPECT_EQ(runs(blocks[1]), QString::fromUtf8("Plain text with [b]bold words[/] and [i]italic words[/], 20 °C."));
    // layoutToTwips converts back to twips: a 360-twip left indent with a -360 first line is the
    // hanging indent of the bullet paragraphs.
    EXPECT_EQ(qRound(layoutToTwips(blocks[2].blockFormat().leftMargin())), 360);
    EXPECT_EQ(qRound(layoutToTwips(blocks[2].blockFormat().textIndent())), -360);
    QTextTable* t = firstTable(d.body());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 2);
    // The cell's bottom border comes back as 10 twips to within a hundredth.
    EXPECT_NEAR(layoutToTwips(t->cellAt(0, 0).format().toTableCellFormat().bottomBorder()), 10, 0.01);
    EXPECT_EQ(d.body()->lastBlock().text(), "See the notes.");
    bool link = false;
    for (auto it = d.body()->lastBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().anchorHref() == "https://example.org/notes")
            link = it.fragment().text() == "the notes" && it.fragment().charFormat().fontUnderline();
    EXPECT_TRUE(link);
}

// ---------------------------------------------------------------- LibreOffice's own ways
// Small documents as LibreOffice 7.4 writes them (data/rtf/libreoffice_*.fodt,
// converted with soffice; see tests/richtext/data/rtf/README.md).

// Written and read back, the same document (and the same once more).
void expectKeptByAWrite(const RichDocument& d) {
    // Writes d, reads it into a fresh document and compares dumps, then writes the document read
    // back and requires the same bytes. An ASSERT failing here returns from this helper only, and
    // the calling test goes on.
    const QByteArray rtf = writeRtf(d);
    RichDocument back;
    const RtfReadResult r = readRtf(rtf, back);
    // A failed read stops the helper before the dumps are compared.
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();
    EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
    // The second write must equal the first byte for byte.
    EXPECT_EQ(writeRtf(back).toStdString(), rtf.toStdString());
}

QString familyOf(const QTextBlock& b) {
    // Collects the first family of each fragment, with an empty string for a fragment that names
    // none. Duplicates are removed keeping first occurrence, so a paragraph in one font gives just
    // that name.
    QStringList families;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QStringList f = it.fragment().charFormat().fontFamilies().toStringList();
        families << (f.isEmpty() ? QString() : f.first());
    }
    // removeDuplicates keeps the first occurrence of each name, so the order of fonts in the
    // paragraph is kept.
    families.removeDuplicates();
    return families.join(u',');
}

TEST(RtfLibreOffice, FontsWithAnAlternativeNameKeepTheirName) {
    // Writer names its fonts with an alternative: "Liberation Serif{\*\falt Times New Roman};".
    RichDocument d;
    // The fixture must read, though its warnings are not checked here.
    ASSERT_TRUE(readRtf(fixture("libreoffice_fonts.rtf"), d).ok);
    const auto blocks = topBlocks(d.body());
    // The fixture's 24 paragraphs; the first is set in the monospace font and the rest checked are
    // in the serif one.
    ASSERT_EQ(blocks.size(), 24u);
    EXPECT_EQ(familyOf(blocks[0]), "Liberation Mono");
    EXPECT_EQ(familyOf(blocks[1]), "Liberation Serif");
    EXPECT_EQ(familyOf(blocks[23]), "Liberation Serif");
    // The alternative stands in where the font itself is missing.
    const QStringList families = blocks[1].begin().fragment().charFormat().fontFamilies().toStringList();
    // The family list keeps the font's own name first and its alternative second.
    EXPECT_EQ(families, QStringList({"Liberation Serif", "Times New Roman"}));

    // The writer must write the alternative back inside the font's entry, after a space that ends
    // the preceding control words.
    const QByteArray rtf = writeRtf(d);
    EXPECT_TRUE(rtf.contains(" Liberation Serif{\\*\\falt Times New Roman};")) << rtf.left(400).toStdString();
    EXPECT_TRUE(rtf.contains(" Liberation Mono{\\*\\falt Courier New};"));
    expectKeptByAWrite(d);
}

TEST(RtfLibreOffice, LaterSectionsKeepTheirOwnHeadersAndFooters) {
    // A portrait section, a landscape one and a portrait one again, each
    // with its page style's header and footer.
    RichDocument d;
    // Three sections: portrait, landscape, portrait.
    ASSERT_TRUE(readRtf(fixture("libreoffice_sections.rtf"), d).ok);
    const std::vector<Section> sections = d.sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_FALSE(sections[0].page.landscape);
    EXPECT_TRUE(sections[1].page.landscape);
    EXPECT_FALSE(sections[2].page.landscape);
    // Reads the header and footer of one section through its key, joined by " / ".
    auto texts = [&](int section) {
        const HeaderFooterParts hf = d.headerFooter(d.sections()[size_t(section)].headerFooter);
        return hf.header->toPlainText() + " / " + hf.footer->toPlainText();
    };
    EXPECT_EQ(texts(0), "Portrait header / Portrait footer");
    EXPECT_EQ(texts(1), "Landscape header / Landscape footer");
    EXPECT_EQ(texts(2), "Portrait header / Portrait footer");
    EXPECT_EQ(sections[1].firstBlock.text().left(16), "Landscape step 1");

    // Written back, each section names its own again.
    const QByteArray rtf = writeRtf(d);
    // One header group per section, even though the first and third have the same texts.
    EXPECT_EQ(rtf.count("{\\header"), 3);
    RichDocument back;
    ASSERT_TRUE(readRtf(rtf, back).ok);
    ASSERT_EQ(back.sections().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const HeaderFooterParts hf = back.headerFooter(back.sections()[size_t(i)].headerFooter);
        EXPECT_EQ(hf.header->toPlainText() + " / " + hf.footer->toPlainText(), texts(i)) << i;
    }
    expectKeptByAWrite(d);
}

TEST(RtfLibreOffice, APictureAnchoredAsAShapeTakesTheShapesSize) {
    // A 2 x 1 pixel PNG in a 4 x 2 cm frame anchored to its paragraph:
    // Writer gives the size on the shape only.
    RichDocument d;
    // The shape fixture must read, warnings aside.
    ASSERT_TRUE(readRtf(fixture("libreoffice_shape.rtf"), d).ok);
    const QList<QTextImageFormat> images = imagesOf(d.body());
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(imageOf(d.body(), images[0]).size(), QSize(2, 1));
    // A 4 by 2 cm shape is 4 / 2.54 × 96 ≈ 151.2 by 75.6 layout units, so the picture takes the
    // shape's size while its PNG stays 2 by 1 pixels.
    EXPECT_NEAR(images[0].width(), 4 / 2.54 * 96, 1);
    EXPECT_NEAR(images[0].height(), 2 / 2.54 * 96, 1);
    // In its place: at the start of the paragraph it is anchored to.
    EXPECT_EQ(structure(d.body()).toStdString(),
              QString::fromUtf8("Gauge photograph:/\uFFFCText after the picture./Last line.").toStdString());
    expectKeptByAWrite(d);
}

TEST(RtfLibreOffice, EachLevelOfABulletedListKeepsItsBullet) {
    RichDocument d;
    ASSERT_TRUE(readRtf(fixture("libreoffice_bullets.rtf"), d).ok);
    // One entry per listed paragraph: indent level, list style number, and its bullet character or
    // "-" when none is stored.
    QStringList items;
    for (const QTextBlock& b : topBlocks(d.body())) {
        const QTextList* l = b.textList();
        if (!l) continue;
        // Only list levels whose bullet is not the style's usual one carry ListBullet. The first
        // level's disc stores none and prints "-".
        items << QStringLiteral("%1 %2 %3").arg(l->format().indent()).arg(l->format().style())
                     .arg(l->format().hasProperty(rtfprop::ListBullet) ? l->format().stringProperty(rtfprop::ListBullet)
                                                                       : QStringLiteral("-"));
    }
    // The style enum values as strings, built so the expectation does not depend on their numbers.
    const QString disc = QString::number(QTextListFormat::ListDisc), circle = QString::number(QTextListFormat::ListCircle),
                  square = QString::number(QTextListFormat::ListSquare);
    EXPECT_EQ(items, QStringList({"1 " + disc + " -", "2 " + circle + QString::fromUtf8(" \u25e6"),
                                  "3 " + square + QString::fromUtf8(" \u25aa"), "3 " + square + QString::fromUtf8(" \u25aa"),
                                  "2 " + circle + QString::fromUtf8(" \u25e6"), "1 " + disc + " -"}));
    const QByteArray rtf = writeRtf(d);
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'01\\u9702 ?;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'01\\u9642 ?;}"));
    expectKeptByAWrite(d);
}

TEST(RtfLibreOffice, FootnotesAreWrittenBackAsFootnotes) {
    RichDocument d;
    // The notes fixture must read, warnings aside.
    ASSERT_TRUE(readRtf(fixture("libreoffice_footnotes.rtf"), d).ok);
    // Shown here after the body, each after its number.
    EXPECT_EQ(structure(d.body()).toStdString(),
              QString::fromUtf8("Set the bath to 20 °C1 and wait./Read the reference thermometer2./Last line./"
                                "/1\tWithin 0.1 °C of the set point./2\tClass A probe, calibrated yearly./"
                                "Second paragraph of the note.")
                  .toStdString());
    // Written as notes at their marks, not as paragraphs of the body.
    const QByteArray rtf = writeRtf(d);
    // Each note is written as a footnote group at its own mark.
    EXPECT_EQ(rtf.count("{\\*\\footnote"), 2) << rtf.toStdString();
    EXPECT_EQ(rtf.count("\\chftn"), 4);
    // The positions show the first note group between its mark and the text that follows it. The
    // second note's second paragraph is written before "Last line.", inside the body, not after
    // it.
    const qsizetype note = rtf.indexOf("Within 0.1"), mark = rtf.indexOf("{\\*\\footnote"), after = rtf.indexOf(" and wait.");
    EXPECT_LT(mark, note);
    EXPECT_LT(note, after);
    // Taken together, these two lines place the second note's text between its mark's paragraph
    // and the last line.
    EXPECT_GT(rtf.indexOf("Second paragraph of the note."), rtf.indexOf("Read the reference"));
    EXPECT_LT(rtf.indexOf("Second paragraph of the note."), rtf.indexOf("Last line."));
    expectKeptByAWrite(d);
}

TEST(RtfLibreOffice, ALongTableWhoseRowsGoOnWithoutARowDefinition) {
    // Writer's table of 150 rows with the row definition before the first row only.
    RichDocument d;
    // The fixture gives its row definition once, before the first row.
    const QByteArray rtf = fixture("libreoffice_long_table.rtf");
    // This guards the fixture itself: a single row definition is the point of the test.
    ASSERT_EQ(rtf.count("\\trowd"), 1);
    ASSERT_TRUE(readRtf(rtf, d).ok);
    QTextTable* t = firstTable(d.body());
    ASSERT_NE(t, nullptr);
    // All 150 rows reuse that one definition.
    EXPECT_EQ(t->rows(), 150);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().block().text(), "Point 1");
    EXPECT_EQ(t->cellAt(149, 1).firstCursorPosition().block().text(), "372.5 kPa");
    EXPECT_EQ(d.body()->lastBlock().text(), "End of the readings.");
    expectKeptByAWrite(d);
}

// A table typed at the full text width, stored and read again, is laid out
// at the full text width.
TEST(RtfTables, AFullWidthTableKeepsItsWidthAfterAWriteAndARead) {
    // A table in percent widths summing to 100, with cell spacing 0.
    RichDocument d;
    QTextCursor c(d.body());
    c.insertText("Readings");
    c.insertBlock();
    QTextTableFormat tf;
    // 25, 25 and 50 percent: the wide column should come back as half the text width.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25), QTextLength(QTextLength::PercentageLength, 25),
                                  QTextLength(QTextLength::PercentageLength, 50)});
    // Full width, and no cell spacing, so the columns alone fill the width.
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setCellSpacing(0);
    QTextTable* typed = c.insertTable(2, 3, tf);
    typed->cellAt(0, 0).firstCursorPosition().insertText("a");

    // Lays a document out on the page's text width (layout units: 1/96 inch).
    const double textWidth = (d.page.paperWidth - d.page.marginLeft - d.page.marginRight) / 15.0;
    // Lays the body out at the page's text width and returns the table frame's width, or 0 when
    // there is no table.
    auto widthOf = [&](RichDocument& doc) {
        doc.body()->setTextWidth(textWidth);
        QTextTable* t = firstTable(doc.body());
        // frameBoundingRect measures the whole table, outer borders included.
        return t ? doc.body()->documentLayout()->frameBoundingRect(t).width() : 0.0;
    };
    const double before = widthOf(d);
    EXPECT_NEAR(before, textWidth, 1);

    // (Its outer border lines lie beside the columns: a pixel or two each.)
    RichDocument back;
    // One write and read. The width may move by up to 4 units, for the outer border lines beside
    // the columns.
    ASSERT_TRUE(readRtf(writeRtf(d), back).ok);
    EXPECT_NEAR(widthOf(back), textWidth, 4);
    QTextTable* t = firstTable(back.body());
    ASSERT_NE(t, nullptr);
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // The third constraint's raw value comes back near half the text width, so the 50% column is
    // stored by its size.
    EXPECT_NEAR(widths[2].rawValue(), textWidth / 2, 1);
    // And again: the width holds over any number of saves.
    RichDocument again;
    // A third generation, read from the second one's output, holds the same width.
    ASSERT_TRUE(readRtf(writeRtf(back), again).ok);
    EXPECT_NEAR(widthOf(again), textWidth, 4);
}

// ---------------------------------------------------------------- characters and code pages

TEST(RtfCharacters, CodePagesUnicodeAndSpecialCharacters) {
    // Each case pairs an RTF input with the expected raw text of the body, given in UTF-8.
    struct Case {
        const char* rtf;
        const char* text;  // UTF-8
    };
    // The same bytes decode differently under each \ansicpg: \'e9 is é in 1252 and й under the
    // Cyrillic font with \fcharset204. 932 takes two-byte sequences.
    const Case cases[] = {
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80 \'93q\'94})", "café € “q”"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
        {R"({\rtf1\ansi\ansicpg1250 \'a3\'f3d\'9f})", "Łódź"},
        {R"({\rtf1\ansi\ansicpg1253 \'e1\'e2\'e3})", "αβγ"},
        {R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})", "日本"},
        // A font's character set decides for its text.
        {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f0 a\'e9{\f1 \'e9}})", "aéй"},
        // \u with its fallback: one character by default, \uc2 two, groups restore.
        {R"({\rtf1 \u8364?x\uc2\u937\'4f\'4dy{\uc0\u937 z}\u8226?})", "€xΩyΩz•"},
        {R"({\rtf1 \u-3913?\u-10179?\u-8704?})", "\xEF\x82\xB7\xF0\x9F\x98\x80"},  // negative values, a surrogate pair
        {R"({\rtf1 a\tab b\line c\~d\-e\_f\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
         "a\tb\u2028c\u00a0d\u00ade\u2011f—–•‘’“”"},
        // Hidden text is kept as an object that is not shown (see RtfHiddenText).
        {R"({\rtf1 \\ \{ \} {\*\unknowndest hidden}{\info{\title T}}visible{\v hidden}})", "\\ { } visible\uFFFC"},
    };
    // Each case reads into a fresh document.
    for (const Case& c : cases) {
        RichDocument d;
        ASSERT_TRUE(readRtf(c.rtf, d).ok) << c.rtf;
        // toRawText keeps U+2028 and the object characters as they are, which toPlainText would
        // change.
        EXPECT_EQ(d.body()->toRawText().toStdString(), std::string(c.text)) << c.rtf;
    }
}

TEST(RtfCharacters, WriterUsesAnsiEscapesThenUnicode) {
    // The writer output for a string that needs every kind of escape.
    RichDocument d;
    QTextCursor(d.body()).insertText(QString::fromUtf8("é€Ω\U0001F600{}\\"));
    const QByteArray rtf = writeRtf(d);
    EXPECT_TRUE(rtf.contains("\\'e9\\'80\\u937?\\u-10179?\\u-8704?\\{\\}\\\\")) << rtf.toStdString();
}

TEST(RtfPlainText, FilesThatAreNotRtfAreText) {
    // Temporary files are removed with the directory at the end of the test.
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The content decides, not the name. CRLF becomes one paragraph break, "{\rtf1" later in the
    // text stays text, valid UTF-8 is read as UTF-8, other bytes as Windows-1252, and RTF after
    // leading spaces is read as RTF even in a .TXT file.
    const Case cases[] = {
        {QByteArray("first line\r\nsecond {\\rtf1 not at the start}"), "first line\nsecond {\\rtf1 not at the start}"},
        {QByteArray("caf\xc3\xa9 \xe2\x82\xac"), QString::fromUtf8("café €")},      // UTF-8
        {QByteArray("caf\xe9 \x80"), QString::fromUtf8("café €")},                  // Windows-1252
        {QByteArray("  {\\rtf1 {\\b bold} text}"), "bold text"},                       // RTF whatever the name
    };
    int i = 0;
    for (const Case& c : cases) {
        // i++ gives each case its own file name, f0.TXT to f3.TXT.
        const QString path = dir.filePath(QStringLiteral("f%1.TXT").arg(i++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        RichDocument d;
        // Every case reads successfully; the body's plain text is then compared.
        EXPECT_TRUE(readRichTextFile(path, d).ok);
        EXPECT_EQ(d.body()->toPlainText(), c.text);
    }
    RichDocument d;
    // A missing file fails with an error message rather than an empty document.
    const RtfReadResult r = readRichTextFile(dir.filePath("missing.rtf"), d);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // readRtf itself does not fall back to plain text: input that is not RTF fails.
    EXPECT_FALSE(readRtf("plain words", d).ok);
}

// ---------------------------------------------------------------- other writers' constructs

TEST(RtfConstructs, OlderNumberingStylesAndTablesWithMerges) {
    // Numbering words of older writers, a style sheet, vertical merges and
    // row definitions repeated after the cells.
    const QByteArray rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}{\f1 Arial;}}
{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}
{\stylesheet{\s0 Normal;}{\s1\b\fs32\f1\sb240 heading 1;}}
\pard\plain\s1 Title\par
\pard\plain{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}\fi-360\li360 first\par
{\pntext 2.\tab}second\par
\pard\plain{\pntext\f0 \'b7\tab}{\*\pn\pnlvlblt{\pntxtb \'b7}}bullet\par
\pard\plain after\par
\trowd\trgaph108\clvmgf\clcbpat1\cellx2000\cellx4000\pard\intbl tall\cell b1\cell\row
\trowd\trgaph108\clvmrg\cellx2000\clvertalc\cellx4000\pard\intbl\cell b2\cell\row
\pard {\cf2\highlight1 coloured}\par
\pard\qc\sl360\slmult1\sa120\keep\keepn\brdrb\brdrs\brdrw15\brdrcf1 spaced\par
})";
    // Font 1 is Arial; colour 1 is red and 2 is blue, entry 0 being the empty default; style 1 is
    // bold, 16 point and 240 twips above.
    RichDocument d;
    ASSERT_TRUE(readRtf(rtf, d).ok);
    const auto blocks = topBlocks(d.body());
    EXPECT_EQ(runs(blocks[0]), "[b]Title[/]");
    // The paragraph mark's own format carries no size. Only the text run gets the style's \fs32,
    // which is in half points and so 16 point.
    EXPECT_EQ(blocks[0].charFormat().fontPointSize(), 0) << "the mark keeps no stray size";
    // \fs32 is in half points: 32 half points are 16 point.
    EXPECT_EQ(blocks[0].begin().fragment().charFormat().fontPointSize(), 16);
    EXPECT_EQ(blocks[0].begin().fragment().charFormat().fontFamilies().toStringList(), QStringList{"Arial"});
    // The style's \sb240 comes back as 240 twips above.
    EXPECT_EQ(qRound(layoutToTwips(blocks[0].blockFormat().topMargin())), 240);
    ASSERT_NE(blocks[1].textList(), nullptr);
    EXPECT_EQ(blocks[1].textList(), blocks[2].textList());
    // The older numbering's \pndec gives a decimal list. The \pntext groups are the markers as
    // shown, and they are dropped from the text, leaving "first".
    EXPECT_EQ(blocks[1].textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(blocks[1].text(), "first");
    ASSERT_NE(blocks[3].textList(), nullptr);
    EXPECT_EQ(blocks[3].textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(blocks[3].text(), "bullet");
    EXPECT_EQ(blocks[4].textList(), nullptr);

    QTextTable* t = firstTable(d.body());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 2);
    // \clvmgf begins a vertical merge and \clvmrg continues it, so the first cell spans both rows.
    EXPECT_EQ(t->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().block().text(), "tall");
    // \clcbpat1 is colour table entry 1, red.
    EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(255, 0, 0));
    EXPECT_EQ(t->cellAt(1, 1).firstCursorPosition().block().text(), "b2");
    // \clvertalc centres the second row's second cell vertically.
    EXPECT_EQ(t->cellAt(1, 1).format().toTableCellFormat().verticalAlignment(), QTextCharFormat::AlignMiddle);

    const auto after = topBlocks(d.body());
    // The last two top-level paragraphs are the coloured one and the spaced one.
    const QTextBlock coloured = after[after.size() - 2];
    EXPECT_EQ(coloured.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(coloured.begin().fragment().charFormat().background().color(), QColor(255, 0, 0));
    const QTextBlockFormat spaced = after.back().blockFormat();
    EXPECT_EQ(spaced.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // \sl360\slmult1 is 360 twips against a single line of 240, so proportional 150 percent.
    EXPECT_EQ(spaced.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_EQ(spaced.lineHeight(), 150);
    EXPECT_EQ(qRound(layoutToTwips(spaced.bottomMargin())), 120);
    EXPECT_TRUE(spaced.nonBreakableLines());
    EXPECT_TRUE(spaced.boolProperty(rtfprop::KeepWithNext));
    // Only the bottom border was given, stored as BorderSides 2.
    EXPECT_EQ(spaced.intProperty(rtfprop::BorderSides), 2);
}

TEST(RtfConstructs, CellsMergedAcrossTheOlderWay) {
    // \clmgf and \clmrg merge horizontally: the first row's second \cell is the merged cell's and
    // adds no column of its own.
    RichDocument d;
    ASSERT_TRUE(readRtf(R"({\rtf1 \trowd\clmgf\cellx1000\clmrg\cellx2000\cellx3000\intbl wide\cell\cell c\cell\row
\trowd\cellx1000\cellx2000\cellx3000\intbl a\cell b\cell c\cell\row\pard after\par})", d).ok);
    QTextTable* t = firstTable(d.body());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 3);
    // The row still defines three columns, so the merged cell spans two of them.
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(plainText(d.body()->rootFrame()), "wide|c\na|b|c\nafter");
}

TEST(RtfConstructs, TablesKeepTheRowsTheyHold) {
    // The reader makes a table's rows ahead of its cells from a look-ahead;
    // where that look-ahead counts more or fewer rows than the table holds,
    // the table still has exactly its own.
    const RtfCase cases[] = {
        {"row marks in a skipped group", R"({\rtf1 \trowd\cellx1000\intbl a\cell\row{\*\junk \cell\row\cell\row}\intbl b\cell\row\pard after\par})",
         "a\nb\nafter"},
        {"a paragraph mark between rows", R"({\rtf1 \trowd\cellx1000\intbl a\cell\row\par\intbl b\cell\row\intbl c\cell\row\pard after\par})",
         "a\n/b\nc\nafter"},
        {"rows without cells", R"({\rtf1 \trowd\cellx1000\row\row\intbl a\cell\row\row\pard after\par})", "a\nafter"},
    };
    // Each case must yield one table with only its own rows, whatever the look-ahead counted.
    for (const RtfCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        ASSERT_TRUE(readRtf(c.rtf, d).ok);
        QTextTable* t = firstTable(d.body());
        ASSERT_NE(t, nullptr);
        const QString text = plainText(d.body()->rootFrame());
        EXPECT_EQ(text.toStdString(), std::string(c.expected));
        // No row is left empty at the end of a table.
        const QTextTableCell last = t->cellAt(t->rows() - 1, 0);
        // The last row's first cell holds at least one character, so no empty row was left over
        // from the look-ahead.
        EXPECT_GT(last.lastPosition(), last.firstPosition()) << text.toStdString();
    }
}

TEST(RtfNestedTables, ReadAsTablesInCellsAndWrittenBackSo) {
    // \itap2 marks depth 2. \nestcell and \nestrow end a nested cell and row, and \nesttableprops
    // carries the nested row's definition. The outer row's definition comes after its cells.
    const RtfCase cases[] = {
        {"a nested table at the start of a cell; its columns are not the outer table's",
         R"({\rtf1 \trowd\cellx3000\cellx6000
\pard\intbl\itap2 a\nestcell b\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}
\pard\intbl\itap2 c\nestcell d\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}
\pard\intbl after\cell outer2\cell\trowd\cellx3000\cellx6000\row
\pard next\par})",
         "/[/[a|b;c|d]/after|outer2]/next"},
        {"three levels",
         R"({\rtf1 \trowd\cellx4000\pard\intbl top\par
\pard\intbl\itap2 mid\par
\pard\intbl\itap3 deep\nestcell{\*\nesttableprops\trowd\cellx500\nestrow}{\nonesttables\par}
\pard\intbl\itap2 \nestcell{\*\nesttableprops\trowd\cellx2000\nestrow}{\nonesttables\par}
\pard\intbl\cell\row})",
         "/[top/[mid/[deep]/]/]/"},
        {"a nested cell two columns wide",
         R"({\rtf1 \trowd\cellx6000
\pard\intbl\itap2 wide\nestcell right\nestcell{\*\nesttableprops\trowd\cellx2000\cellx3000\nestrow}{\nonesttables\par}
\pard\intbl\itap2 x\nestcell y\nestcell z\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\cellx3000\nestrow}{\nonesttables\par}
\pard\intbl\cell\row})",
         "/[/[wide|right;x|y|z]/]/"},
    };
    for (const RtfCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        // readCase requires no warnings and the expected structure.
        readCase(c, d);
        const QByteArray rtf = writeRtf(d);
        EXPECT_TRUE(rtf.contains("\\nestrow")) << rtf.toStdString();
        RichDocument back;
        ASSERT_TRUE(readRtf(rtf, back).ok);
        EXPECT_EQ(structure(back.body()).toStdString(), c.expected) << rtf.toStdString();
        EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
    }
    // The first case again: the outer table takes its two columns from its own row definition, not
    // from the nested one's.
    RichDocument d;
    ASSERT_TRUE(readRtf(cases[0].rtf, d).ok);
    QTextTable* outer = firstTable(d.body());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->columns(), 2);
    // In the third case the nested rows have two and three cells. "wide" ends at 2000, past the
    // 1000 boundary of the three-cell row, so it spans two columns.
    ASSERT_TRUE(readRtf(cases[2].rtf, d).ok);
    QTextTable* nested = nestedTable(firstTable(d.body())->cellAt(0, 0));
    ASSERT_NE(nested, nullptr);
    // The nested table's columns are the union of both rows' boundaries: 1000, 2000 and 3000.
    EXPECT_EQ(nested->columns(), 3);
    EXPECT_EQ(nested->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(nested->cellAt(1, 2).firstCursorPosition().block().text(), "z");
}

TEST(RtfSections, EachSectionKeepsItsOwnPageSetUp) {
    // The document's page defaults come first. Each \sect starts a section, and \sectd resets its
    // set-up to the document's before the section's own values are applied.
    const QByteArray rtf = R"({\rtf1\paperw12240\paperh15840\margl1800\margr1800
\sectd first\par
\sect\sectd\lndscpsxn\pgwsxn15840\pghsxn12240\marglsxn720 second\par
\sect third, as the second\par
\sect\sectd back to the document's page\par
\sect\sectd\pgwsxn16838\pghsxn11906 \trowd\cellx2000\pard\intbl a table first\cell\row\pard after\par})";
    // The third section has no \sectd and keeps the second's set-up. The last gives only a size
    // wider than high, and the reader marks it landscape.
    const QStringList expected = {"first: 12240x15840 l1800", "second: 15840x12240 landscape l720",
                                  "third, as the second: 15840x12240 landscape l720",
                                  "back to the document's page: 12240x15840 l1800",
                                  ": 16838x11906 landscape l1800"};
    // The sections listed are those of the body as read.
    RichDocument d;
    ASSERT_TRUE(readRtf(rtf, d).ok);
    EXPECT_EQ(sectionList(d), expected);
    const std::vector<Section> sections = d.sections();
    ASSERT_EQ(sections.size(), 5u);
    // The landscape section sets only its left margin; its right margin is still the document's
    // 1800.
    EXPECT_EQ(sections[1].page.marginRight, 1800) << "the document's margin, not set by the section";
    EXPECT_EQ(d.sectionAt(0), 0);
    EXPECT_EQ(d.sectionAt(sections[2].firstBlock.position()), 2);
    // sectionAt maps a position to its section index: the last paragraph is in the fifth section.
    EXPECT_EQ(d.sectionAt(d.body()->lastBlock().position()), 4);
    // The last section starts with a table: the paragraph before it starts the section.
    ASSERT_TRUE(sections[4].firstBlock.next().isValid());
    // The table stands in the last section, though that section's first block is the paragraph
    // before it.
    EXPECT_NE(firstTable(d.body()), nullptr);
    EXPECT_EQ(d.sectionAt(firstTable(d.body())->cellAt(0, 0).firstPosition()), 4);

    const QByteArray written = writeRtf(d);
    // The landscape section is written with its whole set-up, right after \sect\sectd.
    EXPECT_TRUE(written.contains("\\sect\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn720")) << written.toStdString();
    RichDocument back;
    ASSERT_TRUE(readRtf(written, back).ok);
    EXPECT_EQ(sectionList(back), expected);
    EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
}

TEST(RtfHiddenText, KeptOutOfSightAndWrittenBack) {
    // Two spaces after \v: the first ends the control word and the second is text, so the hidden
    // text starts with a space. The bold group in the middle splits it into three objects.
    const QByteArray rtf = R"({\rtf1 Visible{\v  hidden {\b bold} part\emdash  end} text.\par{\v whole hidden paragraph}\par shown\par})";
    RichDocument d;
    ASSERT_TRUE(readRtf(rtf, d).ok);
    // The three parts of the first paragraph's hidden text, then the whole hidden second
    // paragraph.
    const QStringList expected = {" hidden ", "[b]bold", QString::fromUtf8(" part\u2014 end"), "whole hidden paragraph"};
    EXPECT_EQ(hiddenTexts(d.body()), expected);
    QString visible = d.body()->toPlainText();
    // Four object characters: three in the first paragraph and one in the second.
    EXPECT_EQ(visible.count(QChar::ObjectReplacementCharacter), 4);
    visible.remove(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(visible, "Visible text.\n\nshown");

    // Laid out, the hidden text takes no room.
    d.body()->setTextWidth(600);
    // Asking for the layout makes the document create it, so the block's layout can be read.
    d.body()->documentLayout();
    const QTextBlock first = d.body()->firstBlock();
    QTextLayout* layout = first.layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_GT(layout->lineCount(), 0);
    const QTextLine line = layout->lineAt(0);
    int objects = 0;
    // Walks the first block's characters up to, but not including, its paragraph separator.
    for (int i = 0; i < first.length() - 1; ++i) {
        if (first.text().at(i) != QChar::ObjectReplacementCharacter) continue;
        ++objects;
        // An object with zero width leaves the cursor where it was: the x before and after it is
        // the same.
        EXPECT_EQ(line.cursorToX(i), line.cursorToX(i + 1)) << "object at " << i;
    }
    EXPECT_EQ(objects, 3);
    // Position 7 is just after "Visible". The end of the line lies further right, so the visible
    // text does take room.
    EXPECT_GT(line.cursorToX(first.length() - 1), line.cursorToX(7)) << "the visible text does take room";

    const QByteArray written = writeRtf(d);
    // The leading space of the hidden text survives writing, after the space that ends \v.
    EXPECT_TRUE(written.contains("\\v  hidden }")) << written.toStdString();
    RichDocument back;
    ASSERT_TRUE(readRtf(written, back).ok);
    EXPECT_EQ(hiddenTexts(back.body()), expected);
    EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
}

TEST(RtfLists, TextAroundTheNumberIsKept) {
    // A one-level list whose level uses the given number format and level text. In the level text
    // the first byte is the length and \'00 stands for this level's number, so "\'02\'00)" is the
    // number followed by ')'.
    auto listTable = [](const char* nfc, const char* levelText) {
        return QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc") + nfc + "\\levelstartat1{\\leveltext " +
               levelText + ";}{\\levelnumbers\\'01;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}" +
               "\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl0 two\\par}";
    };
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* first;  // the marks of the two items
        const char* second;
    };
    // \levelnfc 4 is lower-case letters, 2 lower-case roman and 0 decimal. The older \pn cases
    // give the same marks through \pntxtb (before) and \pntxta (after).
    const Case cases[] = {
        {"letter and bracket", listTable("4", "\\'02\\'00)"), "a)", "b)"},
        {"roman in brackets", listTable("2", "\\'03(\\'00)"), "(i)", "(ii)"},
        {"the number alone", listTable("0", "\\'01\\'00"), "1", "2"},
        {"a number of the level above too", listTable("0", "\\'04\\'01.\\'00."), "1.", "2."},
        {"older numbering, text after", R"({\rtf1 \pard{\*\pn\pnlvlbody\pnlcltr\pnstart1{\pntxta )}}one\par two\par})", "a)", "b)"},
        {"older numbering, text around",
         R"({\rtf1 \pard{\*\pn\pnlvlbody\pnucrm\pnstart1{\pntxtb (}{\pntxta )}}one\par two\par})", "(I)", "(II)"},
        {"older numbering without text", R"({\rtf1 \pard{\*\pn\pnlvlbody\pndec}one\par two\par})", "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Trip 0 reads the RTF as given; trip 1 reads the writer's output of it.
        for (int trip = 0; trip < 2; ++trip) {
            RichDocument d;
            RichDocument original;
            ASSERT_TRUE(readRtf(c.rtf, original).ok);
            // original is read on both trips but used only on the second, as the source of the
            // written RTF.
            ASSERT_TRUE(readRtf(trip ? writeRtf(original) : c.rtf, d).ok);
            const QTextBlock one = d.body()->firstBlock(), two = one.next();
            ASSERT_NE(one.textList(), nullptr);
            EXPECT_EQ(one.textList(), two.textList());
            EXPECT_EQ(one.textList()->itemText(one).toStdString(), c.first) << (trip ? "written back" : "read");
            EXPECT_EQ(two.textList()->itemText(two).toStdString(), c.second) << (trip ? "written back" : "read");
        }
    }
}

// A word processor's list of steps and sub-steps is one list of two levels:
// the sub-steps count from 1 again under each step, as such a list is shown,
// in the newer numbering and in the older; written back and read again alike.
TEST(RtfLists, SubStepsCountFromOneUnderEachStep) {
    // One list of two levels. Level 0 is decimal with "." after, and level 1 is lower-case letters
    // with ")" after; \'01 in the second level text is that level's own number.
    const QByteArray newer =
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}}\\listid3}}"
        "{\\*\\listoverridetable{\\listoverride\\listid3\\ls1}}"
        "\\pard\\ls1\\ilvl0 Step one\\par\\pard\\ls1\\ilvl1 sub a\\par\\pard\\ls1\\ilvl0 Step two\\par"
        "\\pard\\ls1\\ilvl1 sub b\\par\\pard\\ls1\\ilvl1 sub c\\par\\pard\\ls1\\ilvl0 Step three\\par}";
    // The same steps in older numbering: \pnlvl1 and \pnlvl2 give the level of each paragraph.
    const QByteArray older =
        "{\\rtf1 \\pard{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}Step one\\par\\pard{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}sub a\\par"
        "\\pard{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}Step two\\par\\pard{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}sub b\\par"
        "\\pard{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}sub c\\par\\pard{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}Step three\\par}";
    // Each variant is read, and then read again from the writer's output.
    for (const auto& [name, rtf] : {std::pair{"newer", newer}, std::pair{"older", older}}) {
        SCOPED_TRACE(name);
        RichDocument read;
        ASSERT_TRUE(readRtf(rtf, read).ok);
        RichDocument back;
        ASSERT_TRUE(readRtf(writeRtf(read), back).ok);
        for (const RichDocument* d : {&read, &back}) {
            // Collects each non-empty paragraph's marker as shown, followed by its text.
            QStringList shown;
            for (QTextBlock b = d->body()->begin(); b.isValid(); b = b.next())
                if (!b.text().isEmpty()) shown << listMarkerText(b) + b.text();
            // The sub-steps restart at "a)" under "Step two", and the steps keep counting 1, 2, 3
            // across them.
            EXPECT_EQ(shown, (QStringList{"1.Step one", "a)sub a", "2.Step two", "a)sub b", "b)sub c", "3.Step three"}))
                << (d == &read ? "read" : "written back");
        }
    }
}

TEST(RtfFootnotes, NoteTextLeavesItsParagraphForTheEndOfTheBody) {
    const QByteArray red = pngHex(QColor(255, 0, 0));
    // Each structure ends with the body, an empty paragraph, then the notes' paragraphs. A note in
    // a cell leaves the cell, an endnote is handled the same way, and a note's picture goes with
    // it.
    const RtfCase cases[] = {
        {"two numbered notes",
         R"({\rtf1 Text{\super\chftn}{\footnote\pard\plain{\super\chftn} First note.} continues{\super\chftn}{\footnote\pard Second {\b bold} note.\par}.\par Last paragraph.\par})",
         "Text1 continues2./Last paragraph.//1 First note./Second bold note."},
        {"a note in a table cell",
         R"({\rtf1 \trowd\cellx2000\pard\intbl cell{\super\chftn}{\footnote\pard\plain note in a cell\par}\cell\row\pard after\par})",
         "/[cell1]/after//note in a cell"},
        {"an endnote of two paragraphs, the document without a last paragraph mark",
         R"({\rtf1 An endnote{\super\chftn}{\*\footnote\ftnalt\pard{\super\chftn} at the end.\par And more.}})",
         "An endnote1//1 at the end./And more."},
        {"a note with a picture", "{\\rtf1 Look{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} here: {\\pict\\pngblip " + red + "}}\\par}",
         "Look1//1 here: \xEF\xBF\xBC"},
    };
    for (const RtfCase& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        // readCase checks that the document reads without warnings and to the expected structure.
        readCase(c, d);
        // The mark stays where it was, raised.
        bool raised = false;
        // Stops at the first raised "1" in any paragraph; the outer condition ends the block walk
        // once it is found.
        for (QTextBlock b = d.body()->begin(); b.isValid() && !raised; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().text() == "1" &&
                    it.fragment().charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript)
                    raised = true;
        EXPECT_TRUE(raised);
        // The only pictures in these cases are red, so every picture must be red.
        for (const QTextImageFormat& f : imagesOf(d.body())) EXPECT_EQ(imageOf(d.body(), f).pixelColor(0, 0), QColor(255, 0, 0));
        RichDocument back;
        ASSERT_TRUE(readRtf(writeRtf(d), back).ok);
        // Written back and read again, the note stays a note: same structure and same pictures.
        EXPECT_EQ(structure(back.body()).toStdString(), c.expected);
        EXPECT_EQ(pictureList(back.body()), pictureList(d.body()));
    }
}

TEST(RtfConstructs, PicturesFieldsAndBreaks) {
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        testImage().save(&b, "PNG");
    }
    // A 2x1 24-bit device-independent bitmap (bottom-up, rows padded to 4 bytes).
    const QByteArray dib = QByteArray::fromHex("28000000020000000100000001001800000000000800000000000000000000000000000000000000"
                                               "0000ff00ff000000");
    // Four pictures. The PNG's \picwgoal360 is 360 twips, that is 24 layout units; the bitmap is 2
    // by 1; the metafile's \picw2540\pich1270 are hundredths of a millimetre, 1 by 0.5 inch; \bin4
    // gives four raw JPEG bytes.
    const QByteArray rtf = "{\\rtf1 {\\pict\\pngblip\\picw12\\pich7\\picwgoal360\\pichgoal210 " + png.toHex() +
                           "}{\\pict\\dibitmap0\\picw2\\pich1 " + dib.toHex() +
                           "}{\\pict\\wmetafile8\\picw2540\\pich1270 0100090000}"
                           "{\\pict\\jpegblip\\bin4 \xff\xd8\xff\xe0}"
                           "\\par{\\field{\\*\\fldinst PAGE}{\\fldrslt }} {\\field{\\*\\fldinst {\\b INCLUDEPICTURE} \"x.png\"}{\\fldrslt kept}}"
                           "\\page after page\\sect\\sectd after section\\par}";
    RichDocument d;
    ASSERT_TRUE(readRtf(rtf, d).ok);
    QList<QTextImageFormat> images;
    for (auto it = d.body()->firstBlock().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) images << it.fragment().charFormat().toImageFormat();
    // All four are in the first paragraph, since no \par comes before the fields.
    ASSERT_EQ(images.size(), 4);
    auto image = [&](int i) {
        return d.body()->resource(QTextDocument::ImageResource, QUrl(images[i].name())).value<QImage>();
    };
    EXPECT_EQ(image(0).size(), QSize(12, 7));
    // The displayed width is the goal width, 24 layout units, not the 12 pixels.
    EXPECT_EQ(qRound(images[0].width()), 24);
    EXPECT_EQ(image(0).pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(image(1).size(), QSize(2, 1));
    EXPECT_EQ(image(1).pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image(1).pixelColor(1, 0), QColor(0, 255, 0));
    // A metafile cannot be drawn here: a placeholder box of its size (1 x 0.5 in), kept for writing.
    EXPECT_EQ(qRound(images[2].width()), 96);
    // 1 by 0.5 inch at 96 units per inch gives 96 by 48.
    EXPECT_EQ(qRound(images[2].height()), 48);
    EXPECT_EQ(images[2].stringProperty(rtfprop::PictureKind), "wmetafile8");
    // The metafile comes back with its data, its stated size and the goal size in twips, 1440 by
    // 720.
    EXPECT_TRUE(writeRtf(d).contains("{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\n0100090000}"));
    // The four bytes do not form a decodable JPEG, yet a non-null image still holds the picture's
    // place.
    EXPECT_FALSE(image(3).isNull()) << "a broken JPEG still takes its place";

    // Four paragraphs: the pictures, the fields, the one after the page break and the one after
    // the section break.
    const auto blocks = topBlocks(d.body());
    ASSERT_EQ(blocks.size(), 4u);
    // PAGE's empty result is shown as "1", and INCLUDEPICTURE keeps its result text "kept".
    EXPECT_TRUE(blocks[1].text().startsWith("1 kept")) << blocks[1].text().toStdString();
    EXPECT_TRUE(blocks[2].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(blocks[2].text(), "after page");
    EXPECT_TRUE(blocks[3].blockFormat().boolProperty(rtfprop::SectionBreakBefore));
    EXPECT_EQ(blocks[3].text(), "after section");
}

// ---------------------------------------------------------------- pictures of shapes

TEST(RtfShapes, PicturesOfShapesAreReadOnceWhereverTheyStand) {
    // Three solid PNGs. Their first-pixel colours show which picture a case ended up with.
    const QByteArray red = pngHex(QColor(255, 0, 0)), green = pngHex(QColor(0, 255, 0)),
                     blue = pngHex(QColor(0, 0, 255));
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* body;    // pictures of the body
        const char* header;  // pictures of the header
    };
    // The shape's "pib" picture wins over "fillBlip" and over the shape's result. \shppict wins
    // over \nonshppict, a \nonshppict alone is read, and a shape without a picture falls back to
    // its result. An undrawable \shppict picture stays a box.
    const Case cases[] = {
        {"a shape's picture property; its result is skipped",
         "{\\rtf1 {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright600\\shpbottom400{\\sp{\\sn shapeType}{\\sv 75}}"
         "{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + blue + "}}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + red + "}}}}"
         "{\\shprslt\\par\\pard{\\pict\\wmetafile8 0100}\\par}}after\\par}",
         "#ff0000", ""},
        {"\\shppict in a table cell; its \\nonshppict is skipped",
         "{\\rtf1 \\trowd\\cellx2000\\pard\\intbl {\\*\\shppict{\\pict\\pngblip " + green + "}}"
         "{\\nonshppict{\\pict\\wmetafile8 0100}}\\cell\\row\\pard after\\par}",
         "#00ff00", ""},
        {"a shape in the header",
         "{\\rtf1 {\\header\\pard {\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + red + "}}}}"
         "{\\shprslt{\\pict\\wmetafile8 0100}}}\\par}body\\par}",
         "", "#ff0000"},
        {"a \\nonshppict without \\shppict is read",
         "{\\rtf1 {\\nonshppict{\\pict\\pngblip " + red + "}}\\par}", "#ff0000", ""},
        {"a shape without a picture shows its result",
         "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\shptxt text box}}{\\shprslt{\\pict\\pngblip " + green +
             "}}}\\par}",
         "#00ff00", ""},
        {"a shape picture that cannot be drawn is kept; the fallback is skipped",
         "{\\rtf1 {\\*\\shppict{\\pict\\emfblip 0102}}{\\nonshppict{\\pict\\pngblip " + red + "}}\\par}",
         "box:emfblip", ""},
    };
    // Each case is checked in the body and in the header, as read and after a write and a read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        ASSERT_TRUE(readRtf(c.rtf, d).ok);
        EXPECT_EQ(pictureList(d.body()).toStdString(), c.body);
        EXPECT_EQ(pictureList(d.header()).toStdString(), c.header);
        // Written back and read again, the same pictures.
        RichDocument back;
        ASSERT_TRUE(readRtf(writeRtf(d), back).ok);
        EXPECT_EQ(pictureList(back.body()).toStdString(), c.body);
        EXPECT_EQ(pictureList(back.header()).toStdString(), c.header);
    }
}

// ---------------------------------------------------------------- picture memory

// Bytes of the bitmaps that the document's pictures use (each bitmap once).
qint64 pictureBytes(const RichDocument& d) {
    // Sums the decoded bytes of each part's pictures. A resource used by several pictures counts
    // once per part.
    qint64 total = 0;
    for (QTextDocument* part : {d.body(), d.header(), d.footer(), d.firstHeader(), d.firstFooter()}) {
        // Names are tracked per part, since each part has resources of its own.
        QSet<QString> seen;
        for (const QTextImageFormat& f : imagesOf(part))
            if (!seen.contains(f.name())) {
                seen.insert(f.name());
                // sizeInBytes is the decoded bitmap's memory, not the size of the data in the RTF.
                total += imageOf(part, f).sizeInBytes();
            }
    }
    return total;
}

TEST(RtfPictureMemory, BoxesDoNotGrowWithTheSizeADocumentStates) {
    // 49 bytes that state a metafile of about one metre square.
    const QByteArray one = "{\\rtf1{\\pict\\wmetafile8\\picw99999\\pich99999 00}}";
    // The stated size is in hundredths of a millimetre; 99999 is about one metre.
    RichDocument d;
    const RtfReadResult r = readRtf(one, d);
    ASSERT_TRUE(r.ok);
    const QList<QTextImageFormat> images = imagesOf(d.body());
    ASSERT_EQ(images.size(), 1);
    // The box's bitmap stays within 256 by 256 pixels at 4 bytes each, however large the picture
    // claims to be.
    EXPECT_LE(pictureBytes(d), 256 * 256 * 4);
    // 99999 × 96 / 2540 ≈ 3779.5 layout units: the box is shown at the full stated size.
    EXPECT_NEAR(images[0].width(), 99999 * 96.0 / 2540, 1) << "shown at the size it states";
    EXPECT_FALSE(r.picturesLimited);
    EXPECT_TRUE(writeRtf(d).contains("{\\pict\\wmetafile8\\picw99999\\pich99999")) << "and kept as it was";

    // Seven kilobytes of them.
    QByteArray many = "{\\rtf1 ";
    // 150 such pictures in one document.
    for (int i = 0; i < 150; ++i) many += "{\\pict\\wmetafile8\\picw99999\\pich99999 00}";
    many += "}";
    RichDocument m;
    ASSERT_TRUE(readRtf(many, m).ok);
    EXPECT_EQ(imagesOf(m.body()).size(), 150);
    // Each box is still bounded, so 150 of them stay within 150 small bitmaps.
    EXPECT_LE(pictureBytes(m), 150 * 256 * 256 * 4);
    // Past the document's limit the boxes share one small bitmap.
    RichDocument capped;
    // A limit of 1 MiB for decoded pictures.
    ASSERT_TRUE(readRtf(many, capped, RtfReadLimits{1024 * 1024}).ok);
    EXPECT_EQ(imagesOf(capped.body()).size(), 150);
    // Once the limit is reached, the boxes share one 16 by 16 bitmap, which adds 1024 bytes at
    // most.
    EXPECT_LE(pictureBytes(capped), 1024 * 1024 + 16 * 16 * 4);
    EXPECT_EQ(writeRtf(capped).count("\\wmetafile8\\picw99999"), 150);
}

TEST(RtfPictureMemory, PicturesPastTheDocumentsLimitAreBoxesKeptUnchanged) {
    // A 400 by 400 RGB32 bitmap is 640,000 bytes decoded, 625 KiB.
    QImage big(400, 400, QImage::Format_RGB32);
    big.fill(QColor(20, 120, 200));
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        big.save(&b, "PNG");
    }
    // The same PNG three times.
    const QByteArray rtf = "{\\rtf1 " + QByteArray("{\\pict\\pngblip\\picw400\\pich400 " + png.toHex() + "}").repeated(3) + "}";

    RichDocument all;
    const RtfReadResult full = readRtf(rtf, all);
    EXPECT_FALSE(full.picturesLimited);
    for (const QTextImageFormat& f : imagesOf(all.body())) EXPECT_EQ(imageOf(all.body(), f).size(), QSize(400, 400));

    // 1 MB holds one of them (625 KB decoded), not two.
    RichDocument d;
    // Two decoded copies, 1,280,000 bytes, exceed 1,048,576, so only the first fits.
    const RtfReadResult r = readRtf(rtf, d, RtfReadLimits{1024 * 1024});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.picturesLimited);
    // Exactly one warning for the whole document, however many pictures go over the limit.
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains("memory")) << r.warnings[0].toStdString();
    const QList<QTextImageFormat> images = imagesOf(d.body());
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(imageOf(d.body(), images[0]).size(), QSize(400, 400));
    // The first picture is decoded, so it carries no PictureKind.
    EXPECT_FALSE(images[0].hasProperty(rtfprop::PictureKind));
    for (int i : {1, 2}) {
        EXPECT_EQ(qRound(images[i].width()), 400);
        EXPECT_EQ(images[i].stringProperty(rtfprop::PictureKind), "pngblip");
        // The pictures past the limit keep their PNG bytes as read, in PictureData, so writing
        // them loses nothing.
        EXPECT_EQ(images[i].property(rtfprop::PictureData).toByteArray(), png);
    }
    // The decoded bitmaps together stay within the limit.
    EXPECT_LE(pictureBytes(d), 1024 * 1024);
    // Written back, nothing of them is lost.
    RichDocument back;
    // Read again without a limit, all three decode to the original blue.
    EXPECT_FALSE(readRtf(writeRtf(d), back).picturesLimited);
    for (const QTextImageFormat& f : imagesOf(back.body())) EXPECT_EQ(imageOf(back.body(), f).pixelColor(5, 5), QColor(20, 120, 200));
    EXPECT_EQ(imagesOf(back.body()).size(), 3);
}

// ---------------------------------------------------------------- hostile input

void expectBounded(const QByteArray& input, const RichDocument& d) {
    // Nothing is invented: the text is never longer than the input.
    qint64 chars = 0;
    // characterCount counts a paragraph separator at the end of each part too, so even empty parts
    // add one each.
    for (QTextDocument* p : {d.body(), d.header(), d.footer(), d.firstHeader(), d.firstFooter()})
        chars += p->characterCount();
    // 64 characters of slack cover those separators and the few characters that the reader adds
    // itself, such as a field's shown result.
    EXPECT_LE(chars, input.size() + 64);
}

TEST(RtfMalformed, BestEffortWithoutCrash) {
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* text;  // expected body text; nullptr: anything
        bool warned;
    };
    // 10000 open groups, the text, then 10000 closes.
    QByteArray deep = "{\\rtf1 ";
    for (int i = 0; i < 10000; ++i) deep += "{\\b ";
    deep += "deep";
    for (int i = 0; i < 10000; ++i) deep += "}";
    deep += " out}";
    QByteArray hugeNumber = "{\\rtf1 a\\fs";
    hugeNumber += QByteArray(100 * 1024 * 1024, '7');
    hugeNumber += " b\\li-" + QByteArray(40, '9') + " c\\u" + QByteArray(30, '9') + "?d}";
    QByteArray blob = "{\\rtf1 ";
    // A fixed seed, so the random bytes are the same on each run.
    QRandomGenerator gen(42);
    for (int i = 0; i < 200000; ++i) blob += char(gen.bounded(256));
    blob += "}";
    const QByteArray lo = fixture("libreoffice_writer.rtf");
    // warned must match exactly: cases marked false must read without any warning. "truncated"
    // cuts the fixture six characters into "Centred line", in the middle of a word.
    const Case cases[] = {
        {"truncated", lo.left(lo.indexOf("Centred line") + 6), nullptr, true},
        {"unbalanced open", "{\\rtf1 {{{{ one {\\b two", " one two", true},
        {"unbalanced close", "{\\rtf1 one}}}} two}", "one", false},
        {"10000 nested groups", deep, "deep out", true},
        {"100 MB number", hugeNumber, nullptr, false},
        {"binary blob", blob, nullptr, false},
        {"huge \\bin", "{\\rtf1 a\\bin999999999999 xyz}", "a", true},
        {"huge table", "{\\rtf1 \\trowd" + QByteArray("\\cellx99999999999").repeated(500) + "\\intbl a\\cell\\row}", nullptr, false},
        {"cell without row", "{\\rtf1 \\cell\\cell\\row\\row x\\cell\\nestcell\\nestrow}", nullptr, false},
        {"picture without data", "{\\rtf1 {\\pict\\pngblip\\picw99999999\\pich99999999}}", nullptr, false},
        {"field without result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK}} {\\field}{\\fldrslt x}}", nullptr, false},
        {"only header", "{\\rtf1", "", true},
        {"backslash at end", "{\\rtf1 a\\", "a", true},
        {"many tables that never end", "{\\rtf1 " + QByteArray("\\pard\\intbl a\\cell\\pard b\\par ").repeated(5000) + "}", nullptr, false},
        {"lists without tables", "{\\rtf1 \\ls99\\ilvl99 x\\par\\ls-5 y\\par}", "x\ny", false},
        // A listed paragraph moved into a cell leaves its list, which the
        // document then deletes: the reader must not use it afterwards.
        {"list left for a cell", "{\\rtf1 \\ls1{\\intbl x}\\cell\\par}", nullptr, false},
        {"old numbering left for a cell", "{\\rtf1 {\\*\\pn\\pnlvlbody\\pndec}{\\intbl x}\\cell\\par}", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument d;
        const RtfReadResult r = readRtf(c.rtf, d);
        // Damaged input still reads; ok is true in every case.
        EXPECT_TRUE(r.ok);
        if (c.text) {
            EXPECT_EQ(d.body()->toPlainText().toStdString(), std::string(c.text));
        }
        // Each case either warns or does not, as marked.
        EXPECT_EQ(!r.warnings.isEmpty(), c.warned) << r.warnings.join(';').toStdString();
        // The document read holds no more characters than its input.
        expectBounded(c.rtf, d);
        // Whatever was read can be written and read again.
        RichDocument again;
        // Any document read this way can also be written and read.
        EXPECT_TRUE(readRtf(writeRtf(d), again).ok);
    }
}

TEST(RtfMalformed, SectionsWithHeadersOfTheirOwnStayBounded) {
    // Ten thousand sections, each with a header of its own: a few hundred
    // keep theirs, the others show the one before.
    QByteArray rtf = "{\\rtf1 first\\par";
    // Each of the 10000 sections opens with a header group of its own.
    for (int i = 0; i < 10000; ++i) rtf += "\\sect{\\header h" + QByteArray::number(i) + "\\par}s\\par";
    rtf += "}";
    RichDocument d;
    ASSERT_TRUE(readRtf(rtf, d).ok);
    EXPECT_EQ(d.sections().size(), 10001u);
    // At most 256 distinct header and footer sets are kept.
    EXPECT_LE(d.headerFooterKeys().size(), 256u);
    EXPECT_EQ(d.headerFooter(d.sections()[1].headerFooter).header->toPlainText(), "h0");
    // The 256th set, holding "h255", is the last kept, so every later section shows it.
    EXPECT_EQ(d.headerFooter(d.sections()[10000].headerFooter).header->toPlainText(), "h255");
}

TEST(RtfMalformed, RandomMutationsOfTheFixtures) {
    // A bounded fuzz run: random edits of real documents, a fixed seed, at most
    // a couple of seconds. The reader must neither crash nor grow.
    const QList<QByteArray> seeds = {fixture("libreoffice_writer.rtf"), fixture("pandoc.rtf"),
                                     fixture("libreoffice_fidelity.rtf"), fixture("pandoc_notes.rtf"),
                                     fixture("libreoffice_sections.rtf"), fixture("libreoffice_footnotes.rtf"),
                                     fixture("libreoffice_bullets.rtf"), fixture("libreoffice_shape.rtf"),
                                     [] {
                                         RichDocument d;
                                         docCases()[5].build(d);  // tables
                                         return writeRtf(d);
                                     }()};
    const QByteArray tokens[] = {"{", "}", "\\", "\\par", "\\cell", "\\row", "\\trowd", "\\intbl", "\\bin",
                                 "\\u", "\\'", "\\*", "\\pict", "\\field", "\\fldrslt", "\\header", "\\ls",
                                 "\\cellx", "\\clvmrg", "\\sect", "\\pn", "-", "999999999999", "\\'ff",
                                 "\\itap2", "\\itap9", "\\nestcell", "\\nestrow", "{\\*\\nesttableprops", "\\shp",
                                 "{\\sp{\\sn pib}{\\sv ", "\\shppict", "\\nonshppict", "{\\footnote ", "\\chftn",
                                 "\\v", "{\\leveltext\\'", "\\pntxta", "{\\*\\falt ", "\\shpbottom", "\\ftnalt",
                                 "\\footer"};
    // The seed can be set through RTF_FUZZ_SEED to replay a run; otherwise it is fixed.
    QRandomGenerator gen(qEnvironmentVariableIsSet("RTF_FUZZ_SEED") ? quint32(qEnvironmentVariableIntValue("RTF_FUZZ_SEED")) : 20261213u);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    // At least kMinRuns inputs whatever the machine's load (a slow or busy
    // machine takes longer rather than testing less), then as many as fit in
    // the time budget.
    constexpr int kMinRuns = 60;
    // 5000 runs at most unless RTF_FUZZ_MS is set, which raises the cap to a million.
    const int maxRuns = qEnvironmentVariableIsSet("RTF_FUZZ_MS") ? 1000000 : 5000;
    // qEnvironmentVariableIntValue returns 0 when the variable is unset, so the default budget is
    // 2000 ms. The first 60 runs happen whatever the time.
    while (runs < kMinRuns || (timer.elapsed() < qEnvironmentVariableIntValue("RTF_FUZZ_MS") + 2000 && runs < maxRuns)) {
        QByteArray input = seeds[gen.bounded(int(seeds.size()))];
        // One to eight edits per input.
        const int edits = 1 + gen.bounded(8);
        // Stops early when the input becomes empty, since a position cannot then be drawn.
        for (int e = 0; e < edits && !input.isEmpty(); ++e) {
            const int pos = gen.bounded(int(input.size()));
            switch (gen.bounded(5)) {
            case 0: input[pos] = char(gen.bounded(256)); break;
            case 1: input.insert(pos, tokens[gen.bounded(int(std::size(tokens)))]); break;
            // Removes 0 to 63 bytes at pos.
            case 2: input.remove(pos, gen.bounded(64)); break;
            case 3: input.truncate(pos); break;
            // Inserts a slice of up to 199 bytes taken from elsewhere in the input, which repeats
            // tokens and groups.
            case 4: input.insert(pos, input.mid(gen.bounded(int(input.size())), gen.bounded(200))); break;
            }
        }
        RichDocument d;
        // With RTF_FUZZ_DUMP set, each input is written to that file before it is read. The file
        // is overwritten on each run, so after a crash it holds the input that caused it.
        if (qEnvironmentVariableIsSet("RTF_FUZZ_DUMP")) {
            QFile dumpFile(qEnvironmentVariable("RTF_FUZZ_DUMP"));
            dumpFile.open(QIODevice::WriteOnly);
            dumpFile.write(input);
        }
        readRtf(input, d);
        expectBounded(input, d);
        // One run in ten also writes the result and reads it again.
        if (runs % 10 == 0) {
            RichDocument again;
            readRtf(writeRtf(d), again);
        }
        ++runs;
    }
}

TEST(RichDocumentModel, OrientationAndHeaderFooterDeletion) {
    RichDocument d;
    // setLandscape swaps paper width and height, giving 15840 by 12240 here.
    d.page.setLandscape(true);
    EXPECT_EQ(d.page.paperWidth, 15840);
    EXPECT_EQ(d.page.paperHeight, 12240);
    EXPECT_TRUE(writeRtfText(d).contains("\\lndscpsxn\\pgwsxn15840\\pghsxn12240"));
    d.page.setLandscape(false);
    EXPECT_EQ(d.page.paperWidth, 12240);
    EXPECT_FALSE(writeRtfText(d).contains("lndscpsxn"));

    EXPECT_FALSE(d.hasHeaderFooter());
    // Deleting with no header or footer reports false.
    EXPECT_FALSE(d.deleteHeaderFooter());
    QTextCursor(d.footer()).insertText("footer");
    QTextCursor(d.firstHeader()).insertText("first");
    d.page.titlePage = true;
    EXPECT_TRUE(d.hasHeaderFooter());
    // Deleting the first-page parts also clears titlePage, and leaves the other header and footer.
    EXPECT_TRUE(d.deleteFirstHeaderFooter());
    EXPECT_FALSE(d.page.titlePage);
    EXPECT_FALSE(d.hasFirstHeaderFooter());
    EXPECT_TRUE(d.hasHeaderFooter());
    EXPECT_TRUE(d.deleteHeaderFooter());
    EXPECT_FALSE(d.hasHeaderFooter());
    // With its header and footer deleted, the document writes no footer group.
    EXPECT_FALSE(writeRtf(d).contains("{\\footer "));
}

TEST(RichDocumentModel, SectionsAndTheirPageSetUp) {
    RichDocument d;
    QTextCursor c(d.body());
    c.insertText("one");
    QTextBlockFormat section;
    // A paragraph that starts a section carries both a page break and the section flag.
    section.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    section.setProperty(rtfprop::SectionBreakBefore, true);
    c.insertBlock(section);
    c.insertText("two");
    c.insertBlock(QTextBlockFormat());
    c.insertText("still two");
    ASSERT_EQ(d.sections().size(), 2u);
    // The new section has no set-up of its own and takes the previous one's.
    EXPECT_EQ(d.sections()[1].page, d.page) << "a section break without its own set-up has the one before";

    PageSetup wide = d.page;
    wide.setLandscape(true);
    wide.marginTop = 500;
    const QTextBlock two = d.sections()[1].firstBlock;
    // setSectionPage takes the section's first block.
    EXPECT_TRUE(d.setSectionPage(two, wide));
    EXPECT_EQ(d.sections()[1].page, wide);
    EXPECT_FALSE(d.page.landscape) << "the first section keeps its own";
    // A block that starts no section gets no set-up, and the call reports false.
    EXPECT_FALSE(d.setSectionPage(two.next(), wide)) << "no section starts there";
    PageSetup small = d.page;
    small.paperWidth = 11906;
    // The first block's section set-up is the document's own d.page.
    EXPECT_TRUE(d.setSectionPage(d.body()->firstBlock(), small));
    EXPECT_EQ(d.page.paperWidth, 11906);
    EXPECT_EQ(d.sectionAt(two.next().position()), 1);

    RichDocument back;
    ASSERT_TRUE(readRtf(writeRtf(d), back).ok);
    EXPECT_EQ(sectionList(back), sectionList(d));
    EXPECT_EQ(back.sections()[1].page, wide);
}

// How many pixels of an image have about this colour.
int pixelsOf(const QImage& img, const QColor& colour) {
    // Counts pixels whose channels each lie within 7 of the target's.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The tolerance lets pixels through that drawing has shifted slightly in colour.
            if (qAbs(c.red() - colour.red()) < 8 && qAbs(c.green() - colour.green()) < 8 && qAbs(c.blue() - colour.blue()) < 8) ++n;
        }
    return n;
}

QImage rendered(QTextDocument* d) {
    // Lays the part out at 700 units wide before drawing it.
    d->setTextWidth(700);
    // At least 1 by 1, so an empty part still gives a valid image.
    QImage img(d->size().toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    d->drawContents(&p);
    return img;
}

// A document that another word processor wrote, with three pictures (body,
// table cell, header), a nested table and a landscape second section: read,
// shown, and written back with all of them.
TEST(RtfFidelity, AnotherWordProcessorsDocumentIsReadShownAndWrittenBack) {
    RichTextView view;
    // The view reads the fixture's bytes as Latin-1 text and must report success.
    ASSERT_TRUE(view.setRtf(QString::fromLatin1(fixture("libreoffice_fidelity.rtf"))).ok);
    RichDocument& d = view.richDocument();
    EXPECT_EQ(view.document(), d.body());

    // Shown: the pictures are drawn where they stand (each in its colour),
    // and the nested table lies inside the outer table's cell.
    const QImage body = rendered(d.body()), header = rendered(d.header());
    // More than half the picture's displayed area, 48 by 36 units (0.5 by 0.375 inch), must show
    // its red.
    EXPECT_GT(pixelsOf(body, QColor(220, 30, 30)), 48 * 36 / 2) << "the body's picture";
    EXPECT_GT(pixelsOf(body, QColor(40, 60, 220)), 29 * 19 / 2) << "the cell's picture";
    EXPECT_GT(pixelsOf(header, QColor(30, 180, 60)), 38 * 38 / 2) << "the header's picture";
    QTextTable* outer = firstTable(d.body());
    ASSERT_NE(outer, nullptr);
    QTextTable* inner = nestedTable(outer->cellAt(0, 1));
    ASSERT_NE(inner, nullptr);
    // Both rectangles come from the same layout of the body.
    const QRectF outerRect = d.body()->documentLayout()->frameBoundingRect(outer);
    const QRectF innerRect = d.body()->documentLayout()->frameBoundingRect(inner);
    EXPECT_FALSE(innerRect.isEmpty());
    EXPECT_TRUE(outerRect.contains(innerRect));
    // The inner table starts at or right of the outer table's centre, less one unit.
    EXPECT_GE(innerRect.left(), outerRect.center().x() - 1) << "in the second column";
    // Page mode must lay out at least one page.
    view.setPageMode(true);
    EXPECT_GE(view.pageCount(), 1);

    // Written back and read again: the same document, part by part.
    const QByteArray written = writeRtf(d);
    RichDocument back;
    const RtfReadResult r = readRtf(written, back);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();
    EXPECT_EQ(dump(back).toStdString(), dump(d).toStdString());
    // #dc1e1e, #283cdc and #1eb43c are the colours (220,30,30), (40,60,220) and (30,180,60) of the
    // pictures above.
    EXPECT_EQ(pictureList(back.body()), "#dc1e1e,#283cdc");
    EXPECT_EQ(pictureList(back.header()), "#1eb43c");
    EXPECT_EQ(structure(back.body()), structure(d.body()));
    EXPECT_EQ(tableStructure(firstTable(back.body())).toStdString(),
              QString::fromUtf8("[Cell picture: \uFFFC|Outer B/[in1|in2;in3|in4]/After inner;A2|B2]").toStdString());
    EXPECT_EQ(sectionList(back), sectionList(d));
    ASSERT_EQ(back.sections().size(), 2u);
    EXPECT_TRUE(back.sections()[1].page.landscape);
    EXPECT_FALSE(back.sections()[0].page.landscape);
    EXPECT_EQ(hiddenTexts(back.body()), QStringList{" hidden remark"});
    // And once more: what we write, we read and write alike.
    EXPECT_EQ(writeRtf(back).toStdString(), written.toStdString());
}

// ---------------------------------------------------------------- the view

TEST(RichTextView, ShowsRtfAndFilesReadOnly) {
    RichTextView view;
    // A new view starts read-only.
    EXPECT_TRUE(view.isReadOnly());
    view.setRtf("{\\rtf1 {\\b Step} one\\par{\\field{\\*\\fldinst HYPERLINK \"https://example.org\"}{\\fldrslt link}}}");
    EXPECT_EQ(view.toPlainText(), "Step one\nlink");
    // Links are shown but cannot be followed with the mouse.
    EXPECT_EQ(view.textInteractionFlags() & Qt::LinksAccessibleByMouse, 0) << "links are not followed";
    // Text that is not RTF is shown as it is, braces and backslash included.
    view.setRtf("not rtf {\\b}");
    EXPECT_EQ(view.toPlainText(), "not rtf {\\b}");

    QTemporaryDir dir;
    QFile f(dir.filePath("inst.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A Letter page with one-inch margins, and a page break before "two".
    f.write("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440 one\\par\\page two\\par}");
    f.close();
    EXPECT_TRUE(view.loadFile(f.fileName()).ok);
    EXPECT_EQ(view.toPlainText(), "one\ntwo");
    view.setPageMode(true);
    // The \page gives the second page.
    EXPECT_EQ(view.pageCount(), 2);
    // Page mode wraps at the page's text width, not at nothing.
    EXPECT_EQ(view.lineWrapMode(), QTextEdit::FixedPixelWidth);
    // In page mode the view wraps at a fixed pixel width, the page's text width, which is well
    // above 100.
    EXPECT_GT(view.lineWrapColumnOrWidth(), 100);
    EXPECT_EQ(view.document()->lineCount(), 2) << "one line per paragraph";
}

// The instructions pane of a calibration shows a procedure's numbered and
// bulleted steps (hanging indents with a tab after the marker) with the
// step's text at the indent, in line with its next lines.
TEST(RichTextView, TextAfterAListMarkerAndATabStartsAtTheHangingIndent) {
    RichTextView view;
    // A view wide enough for each paragraph to fit on one line.
    view.resize(700, 400);
    // Two hanging-indent paragraphs, \fi-360\li360, with a marker and a tab, then one with just
    // \li360 as the reference.
    view.setRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\fs20"
                "\\pard\\fi-360\\li360\\sa60 1.\\tab Settle\\par"
                "\\pard\\fi-360\\li360\\sa60 -\\tab Simulator\\par"
                "\\pard\\li360 Below\\par}");
    QTextDocument* d = view.document();
    d->documentLayout();  // laid out
    // Returns the x of a word in a paragraph, checking that the word and its line exist.
    auto xOf = [d](int block, const QString& word) {
        const QTextBlock b = d->findBlockByNumber(block);
        const int at = int(b.text().indexOf(word));
        EXPECT_GE(at, 0) << word.toStdString();
        const QTextLine line = b.layout()->lineForTextPosition(at);
        EXPECT_TRUE(line.isValid());
        return line.cursorToX(at);
    };
    // The reference: text at a 360-twip left indent.
    const double below = xOf(2, QStringLiteral("Below"));
    // 360 twips at layoutDpi layout units per inch is 360 × layoutDpi() / 1440.
    EXPECT_NEAR(below, 360 * layoutDpi() / 1440.0, 1.0);
    EXPECT_NEAR(xOf(0, QStringLiteral("Settle")), below, 1.0);
    EXPECT_NEAR(xOf(1, QStringLiteral("Simulator")), below, 1.0);
}

} // namespace

// A bullet of the Symbol font prints as the same bullet however the file
// gives it: as the byte \'b7 of a list level in that font, as its private
// character \u-3913, or through older numbering (\pn); a middle dot of an
// ordinary font stays a middle dot.
TEST(RtfLists, ASymbolFontsBulletIsOneBulletHoweverItIsGiven) {
    // Font 3 is Symbol, with \fcharset2; font 4 is Wingdings; font 1 is Arial.
    const QByteArray fonts = R"({\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss Arial;}{\f3\fnil\fcharset2 Symbol;}{\f4\fnil Wingdings;}})";
    // A one-level bullet list, \levelnfc23, whose level text and font are the given ones, with two
    // items.
    auto listTable = [&](const QByteArray& level) {
        return "{\\rtf1" + fonts + "{\\*\\listtable{\\list{\\listlevel\\levelnfc23" + level +
               "\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
               "\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl0 two\\par}";
    };
    struct Case {
        const char* name;
        QByteArray rtf;
        QString marker;
    };
    const Case cases[] = {
        {"list level, Symbol's byte", listTable("{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f3"), QString(QChar(0x2022))},
        {"list level, the font given in the level text", listTable("{\\leveltext\\f3\\'01\\'b7;}{\\levelnumbers;}"),
         QString(QChar(0x2022))},
        {"list level, Symbol's private character", listTable("{\\leveltext\\'01\\u-3913 ?;}{\\levelnumbers;}\\f3"),
         QString(QChar(0x2022))},
        {"list level, Wingdings' square", listTable("{\\leveltext\\'01\\'a7;}{\\levelnumbers;}\\f4"),
         QString(QChar(0x25AA))},
        {"older numbering", "{\\rtf1" + fonts + "\\pard{\\*\\pn\\pnlvlblt\\pnf3{\\pntxtb\\'b7}}one\\par two\\par}",
         QString(QChar(0x2022))},
        {"a middle dot of Arial", listTable("{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1"), QString(QChar(0x00B7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Trip 0 reads the RTF as given; trip 1 reads what the writer wrote of it.
        for (int trip = 0; trip < 2; ++trip) {
            RichDocument original, d;
            ASSERT_TRUE(readRtf(c.rtf, original).ok);
            ASSERT_TRUE(readRtf(trip ? writeRtf(original) : c.rtf, d).ok);
            const QTextBlock one = d.body()->firstBlock();
            ASSERT_NE(one.textList(), nullptr);
            EXPECT_EQ(listMarkerText(one), c.marker) << (trip ? "written back" : "read");
            EXPECT_EQ(listMarkerText(one.next()), c.marker) << (trip ? "written back" : "read");
        }
    }
}
