/*
 * Turns a RichDocument's body, headers, footers and footnotes into RTF bytes in two passes. The
 * collect methods walk every frame, table and block to build the font, colour and list tables. The
 * write methods then emit the header with those tables, the first section's set-up and its headers
 * and footers, and the body frame by frame. Tables recurse into nested tables with a growing
 * level, and paragraphs go through writeParaFormat, then fragment by fragment through
 * writeCharFormat and escapeInto, with footnotes moved to their marks. Indexes handed out while
 * collecting are looked up again while writing, so collecting must finish before writing starts.
 */
#include "richtext/rtf_writer.h"

#include "richtext/page_layout.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace tsl::richtext {

namespace {

// Unicode -> Windows-1252 byte for the characters 0x80..0xFF of that code page.
const QHash<char16_t, uchar>& ansiTable() {
    static const QHash<char16_t, uchar> table = [] {
        QHash<char16_t, uchar> t;
        for (int b = 0x80; b < 0x100; ++b) {
            // A fresh decoder for each byte keeps hasError about that one byte alone.
            QStringDecoder dec("windows-1252", QStringConverter::Flag::Stateless);
            const char c = char(b);
            const QString s = dec.decode(QByteArrayView(&c, 1));
            if (!dec.hasError() && s.size() == 1 && s.at(0) != QChar::ReplacementCharacter)
                t.insert(s.at(0).unicode(), uchar(b));
        }
        return t;
    }();
    return table;
}

// A length of the text layout (margins, indents, tab stops, line heights,
// padding, lines) in twips.
int twips(double units) { return int(std::lround(layoutToTwips(units))); }

// Lower-case hex digits, shared by hexByte, escapeInto's \' escapes and the picture data.
const char* hexDigits = "0123456789abcdef";

// The empty paragraphs that Qt keeps before and after every table, which
// the layout gives no height, are no paragraphs of the document; one that
// carries a page's or section's start is written for it.
bool skipped(const QTextBlock& b) {
    return isHiddenByTable(b) && !(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

// True when the block at `it` stands between two tables of its frame.
bool betweenTables(QTextFrame::iterator it) {
    // Copies of the iterator, stepped one back and one forward; the first item of a frame has
    // nothing before it, so it returns false before stepping back.
    QTextFrame::iterator before = it, after = it;
    if (before == it.parentFrame()->begin()) return false;
    --before;
    ++after;
    // After the block there must be a further item, not the frame's end, and both neighbours must
    // be tables rather than other frames or paragraphs.
    return !after.atEnd() && qobject_cast<QTextTable*>(before.currentFrame()) &&
           qobject_cast<QTextTable*>(after.currentFrame());
}

// The level (0 to 8) of a list.
int listLevel(const QTextList* l) { return std::clamp(l->format().indent() - 1, 0, 8); }

// A list paragraph's indents in twips: the text's left indent and the
// number's first-line indent, as the paragraph shows them.
std::pair<int, int> listIndentsOf(const QTextBlock& b) {
    const QTextBlockFormat f = b.blockFormat();
    // The text's left edge in layout units: the margin plus the block's indent steps, with a
    // negative indent counted as zero.
    const double left = f.leftMargin() + std::max(0, f.indent()) * b.document()->indentWidth();
    // A paragraph that draws its own marker keeps its stored marker indent as the first-line
    // indent.
    if (hasOwnListMarker(f)) return {twips(left), twips(f.doubleProperty(rtfprop::ListMarkerIndent))};
    // A list whose numbers the layout draws (one pasted from elsewhere):
    // the number in the room before the text.
    const int li = twips(left + (b.textList() ? b.textList()->format().indent() * b.document()->indentWidth() : 0));
    // The list's indent steps are added to the text's edge, and the number hangs left of it by at
    // most 360 twips: an edge at 720 gives fi -360, one at 200 gives fi -200, and one at 0 gives
    // fi 0.
    return {li, -std::clamp(li, 0, 360)};
}

QByteArray hexByte(int v) {
    // Clamped to one byte and written as two lower-case hex digits: 200 gives "c8", 300 gives
    // "ff", and -5 gives "00".
    v = std::clamp(v, 0, 255);
    return QByteArray(1, hexDigits[v >> 4]) + hexDigits[v & 15];
}

// Holds the output and the tables built while collecting. run() appends to out_ and to the tables
// without clearing them, so each Writer serves a single run() call.
class Writer {
public:
    // Keeps a reference to doc, which must outlive the Writer.
    explicit Writer(const RichDocument& doc) : doc_(doc) {}
    QByteArray run();

private:
    void collect(QTextDocument* d);
    void collectFrame(QTextFrame* f);
    void collectBlock(const QTextBlock& b);
    void collectCharFormat(const QTextCharFormat& f);
    void collectNotes();
    int fontIndex(const QString& family, const QString& alt = QString());
    int colorIndex(const QColor& c);

    void writeHeader();
    void writeSection(const PageSetup& p);
    void writeHeaderFooter(const HeaderFooterParts& parts);
    void writeNote(QTextDocument* d, int note, const QTextCharFormat& mark);
    // level: 0 outside tables, 1 in a table, 2 in a table nested in one, ...
    void writeFrame(QTextDocument* d, QTextFrame* f);
    void writeTable(QTextDocument* d, QTextTable* t, int level);
    void writeTableGap(int level);
    // lastInCell: the paragraph ends with its cell's mark; lastInNote: with its note.
    void writeBlock(QTextDocument* d, const QTextBlock& b, int level, bool lastInCell, bool lastInNote = false);
    void writeParaFormat(const QTextBlock& b, int level);
    void writeCharFormat(const QTextCharFormat& f);
    void writeText(QStringView s);
    void writeImage(QTextDocument* d, const QTextImageFormat& f);
    // Emits a control word without a delimiter; the caller's next space, brace or control word
    // ends it.
    void word(const char* w) { out_.append('\\').append(w); }
    void word(const char* w, int n) { out_.append('\\').append(w).append(QByteArray::number(n)); }
    void escapeInto(QStringView s);

    const RichDocument& doc_;
    QByteArray out_;
    PageSetup sectionPage_;  // of the section being written
    QString defaultFamily_;
    struct Font {
        QString family, alt;  // the font and the one that stands in for it
    };
    std::vector<Font> fonts_;
    // Maps a family name to its index in fonts_, so each family is listed once.
    QHash<QString, int> fontIndex_;
    // Footnotes: the paragraphs of each note at the end of the body, those
    // of notes with a mark in the text (written at their mark, not where
    // they stand), and the notes written so far.
    std::map<int, std::vector<QTextBlock>> notes_;
    std::set<int> placedNotes_;
    std::set<int> writtenNotes_;
    // Set while a note's paragraphs are written, so writeBlock places no further notes from inside
    // one and writes its number marks as \chftn.
    bool inNote_ = false;
    int keptRows_ = 0;  // > 0 while the cells of a row kept on one page are written
    // The colour table entries after the "auto" entry: colors_[i] is RTF colour i + 1.
    std::vector<QColor> colors_;
    // Maps an rgb value to its RTF colour index. The write methods look colours up here with 0 as
    // the fallback, so a colour not seen while collecting is written as auto.
    QHash<QRgb, int> colorIndex_;
    // Lists in the order first met: lists_[i] has list id and \ls number i + 1, the value kept in
    // listIndex_.
    std::vector<const QTextList*> lists_;
    QHash<const QTextList*, int> listIndex_;
};

int Writer::fontIndex(const QString& family, const QString& alt) {
    if (family.isEmpty()) return 0;
    auto it = fontIndex_.find(family);
    if (it != fontIndex_.end()) {
        if (fonts_[size_t(*it)].alt.isEmpty() && alt != family) fonts_[size_t(*it)].alt = alt;
        return *it;
    }
    // A new family is appended and its position returned: the default family, registered first,
    // gets 0, and the next new family gets 1.
    fonts_.push_back(Font{family, alt != family ? alt : QString()});
    const int i = int(fonts_.size()) - 1;
    fontIndex_.insert(family, i);
    return i;
}

int Writer::colorIndex(const QColor& c) {
    // An invalid colour is 0, the auto entry. Colours are keyed by rgb(), which drops alpha, so
    // colours that differ only in alpha share one entry. The first new colour gets 1, the next 2.
    if (!c.isValid()) return 0;
    const QRgb rgb = c.rgb();
    auto it = colorIndex_.find(rgb);
    if (it != colorIndex_.end()) return *it;
    colors_.push_back(QColor(rgb));
    const int i = int(colors_.size());  // index 0 is "auto"
    colorIndex_.insert(rgb, i);
    return i;
}

// The first of a format's font families, or a null string when it lists none.
QString familyOf(const QTextCharFormat& f) {
    const QStringList fam = f.fontFamilies().toStringList();
    return fam.isEmpty() ? QString() : fam.first();
}

void Writer::collectCharFormat(const QTextCharFormat& f) {
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList fam = f.fontFamilies().toStringList();
        fontIndex(familyOf(f), fam.size() > 1 ? fam.at(1) : QString());
    }
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        colorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        colorIndex(f.background().color());
}

// Registers a paragraph's background and border colours, its list on first sight, and the formats
// of its paragraph mark and of each fragment.
void Writer::collectBlock(const QTextBlock& b) {
    const QTextBlockFormat bf = b.blockFormat();
    if (bf.hasProperty(QTextFormat::BackgroundBrush) && bf.background().style() != Qt::NoBrush)
        colorIndex(bf.background().color());
    if (bf.hasProperty(rtfprop::BorderColor)) colorIndex(bf.property(rtfprop::BorderColor).value<QColor>());
    if (QTextList* l = b.textList(); l && !listIndex_.contains(l)) {
        // Numbering starts at 1, to match the list ids that writeHeader writes.
        listIndex_.insert(l, int(lists_.size()) + 1);
        lists_.push_back(l);
    }
    collectCharFormat(b.charFormat());
    for (auto it = b.begin(); !it.atEnd(); ++it) collectCharFormat(it.fragment().charFormat());
}

// The cells of a table are visited only for their background and border colours; the table's text
// is reached by the frame walk below, since a table is also a frame.
void Writer::collectFrame(QTextFrame* f) {
    if (auto* t = qobject_cast<QTextTable*>(f)) {
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
                    colorIndex(cf.background().color());
                // Border colours are registered whether or not the side has a width; writeTable
                // checks the width later.
                for (auto side : {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush,
                                  QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush})
                    if (cf.hasProperty(side)) colorIndex(cf.brushProperty(side).color());
            }
    }
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) collectFrame(child);
        else collectBlock(it.currentBlock());
    }
}

void Writer::collect(QTextDocument* d) { collectFrame(d->rootFrame()); }

QByteArray Writer::run() {
    // The default family is registered before anything else, so it becomes font 0, the font that
    // \deff0 names.
    defaultFamily_ = doc_.body()->defaultFont().family();
    fontIndex(defaultFamily_);
    collect(doc_.body());
    // Key 0 holds the first section's headers and footers. Every other key is collected too, so
    // any section break can later write its own.
    std::vector<HeaderFooterParts> parts{doc_.headerFooter(0)};
    for (int key : doc_.headerFooterKeys()) parts.push_back(doc_.headerFooter(key));
    for (const HeaderFooterParts& hf : parts)
        for (QTextDocument* d : {hf.header, hf.footer, hf.firstHeader, hf.firstFooter}) collect(d);
    // The notes must be known before the body is written, because writeFrame skips placed notes
    // and writeBlock writes them at their marks.
    collectNotes();
    // A capacity guess only: three bytes per character, plus room for the tables.
    out_.reserve(doc_.body()->characterCount() * 3 + 1024);
    writeHeader();
    // The first section's set-up; writeTable uses it for column widths until a section break in
    // writeParaFormat replaces it.
    sectionPage_ = doc_.page;
    writeSection(doc_.page);
    writeHeaderFooter(doc_.headerFooter(0));
    writeFrame(doc_.body(), doc_.body()->rootFrame());
    // Closes the group that writeHeader opened with \rtf1.
    out_.append("}\n");
    return out_;
}

// Each of the four parts that has content becomes a group named by its control word; empty parts
// are left out.
void Writer::writeHeaderFooter(const HeaderFooterParts& parts) {
    struct Part { QTextDocument* d; const char* name; };
    const Part hf[] = {{parts.header, "header"}, {parts.footer, "footer"},
                       {parts.firstHeader, "headerf"}, {parts.firstFooter, "footerf"}};
    for (const Part& p : hf) {
        if (isEmptyDocument(p.d)) continue;
        out_.append("{\\").append(p.name).append(' ');
        writeFrame(p.d, p.d->rootFrame());
        out_.append("}\n");
    }
}

// The notes at the end of the body that have their mark in the text are
// written at their mark.
void Writer::collectNotes() {
    std::set<int> marks;
    for (QTextBlock b = doc_.body()->begin(); b.isValid(); b = b.next()) {
        if (const int note = b.blockFormat().intProperty(rtfprop::FootnoteText)) {
            // A paragraph with a FootnoteText number belongs to that note. Only those in the
            // body's root frame are gathered, so note paragraphs inside tables or other frames
            // stay where they are.
            if (doc_.body()->frameAt(b.position()) == doc_.body()->rootFrame()) notes_[note].push_back(b);
            continue;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const int note = it.fragment().charFormat().intProperty(rtfprop::FootnoteRef)) marks.insert(note);
    }
    // A note is placed only when it has both paragraphs and a mark. A mark without paragraphs, or
    // paragraphs without a mark, leave everything where it stands.
    for (const auto& [note, blocks] : notes_)
        if (marks.count(note)) placedNotes_.insert(note);
}

void Writer::writeHeader() {
    out_.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (size_t i = 0; i < fonts_.size(); ++i) {
        // Fonts are numbered by their position, the same numbers that fontIndex_ hands out.
        out_.append("{\\f").append(QByteArray::number(qsizetype(i))).append("\\fnil\\fcharset0 ");
        escapeInto(fonts_[i].family);
        if (!fonts_[i].alt.isEmpty()) {
            out_.append("{\\*\\falt ");
            escapeInto(fonts_[i].alt);
            out_.append('}');
        }
        out_.append(";}");
    }
    // The empty entry before the first ';' is colour 0, auto, which is why colorIndex starts
    // counting at 1.
    out_.append("}\n{\\colortbl;");
    for (const QColor& c : colors_) {
        out_.append("\\red").append(QByteArray::number(c.red()));
        out_.append("\\green").append(QByteArray::number(c.green()));
        out_.append("\\blue").append(QByteArray::number(c.blue())).append(';');
    }
    out_.append("}\n");
    if (!lists_.empty()) {
        out_.append("{\\*\\listtable");
        for (size_t i = 0; i < lists_.size(); ++i) {
            const QTextListFormat lf = lists_[i]->format();
            // A bulleted list's bullet: its own character, else the one of its style.
            QString bullet = lf.stringProperty(rtfprop::ListBullet);
            if (bullet.isEmpty())
                bullet = QChar(lf.style() == QTextListFormat::ListCircle   ? 0x25E6
                               : lf.style() == QTextListFormat::ListSquare ? 0x25AA
                                                                           : 0x2022);
            // 23 is the value that the bullet branch below tests for. The five numbered styles map
            // to 0 to 4, and any other style keeps 23 and its bullet.
            int nfc = 23;
            switch (lf.style()) {
            case QTextListFormat::ListDecimal: nfc = 0; break;
            case QTextListFormat::ListUpperRoman: nfc = 1; break;
            case QTextListFormat::ListLowerRoman: nfc = 2; break;
            case QTextListFormat::ListUpperAlpha: nfc = 3; break;
            case QTextListFormat::ListLowerAlpha: nfc = 4; break;
            default: break;
            }
            // The template id and list id are both i + 1, the number that listIndex_ gave the
            // list.
            out_.append("\n{\\list\\listtemplateid").append(QByteArray::number(qsizetype(i + 1)));
            // The list's own level has the indents of its first paragraph;
            // the others nest by half an inch each.
            const int ownLevel = listLevel(lists_[i]);
            // A list without items falls back to the same half-inch steps as the other levels:
            // level 0 then gets li 720 and fi -360.
            const std::pair<int, int> own =
                lists_[i]->count() > 0 ? listIndentsOf(lists_[i]->item(0)) : std::pair(720 * (ownLevel + 1), -360);
            // Number alignment and the follow setting are held to 0..2 and repeated on every
            // level.
            const int jc = std::clamp(lf.intProperty(rtfprop::ListNumberAlign), 0, 2);
            const int follow = std::clamp(lf.intProperty(rtfprop::ListNumberFollow), 0, 2);
            // All nine levels are written, each with the same number style, start and alignment as
            // the list.
            for (int lvl = 0; lvl < 9; ++lvl) {
                out_.append("{\\listlevel\\levelnfc").append(QByteArray::number(nfc));
                out_.append("\\levelnfcn").append(QByteArray::number(nfc));
                word("leveljc", jc);
                word("levelfollow", follow);
                // Numbering starts at 1 unless the list stores its own start.
                out_.append("\\levelstartat").append(QByteArray::number(lf.hasProperty(rtfprop::ListStart) ? lf.intProperty(rtfprop::ListStart) : 1));
                if (nfc == 23) {
                    out_.append("{\\leveltext\\'").append(hexByte(int(bullet.size())));
                    for (QChar c : bullet) {
                        const int u = c.unicode();
                        out_.append("\\u").append(QByteArray::number(u > 32767 ? u - 65536 : u)).append(" ?");
                    }
                    out_.append(";}{\\levelnumbers;}");
                } else {
                    // Its length, the text before the number, the number, the text after it.
                    const QString prefix = lf.numberPrefix().left(100), suffix = listNumberSuffix(lf).left(100);
                    // Example: prefix "(" and suffix ")" on level 2 give leveltext \'03 ( \'02 )
                    // and levelnumbers \'02, where the second value is the position of the number
                    // within the text.
                    out_.append("{\\leveltext\\'").append(hexByte(int(prefix.size() + 1 + suffix.size())));
                    escapeInto(prefix);
                    out_.append("\\'0").append(QByteArray::number(lvl));
                    escapeInto(suffix);
                    out_.append(";}{\\levelnumbers\\'").append(hexByte(int(prefix.size() + 1))).append(";}");
                }
                // Levels other than the list's own indent by half an inch per step: level 3 gets
                // li 2880 and fi -360.
                const std::pair<int, int> indents = lvl == ownLevel ? own : std::pair(720 * (lvl + 1), -360);
                word("fi", indents.second);
                word("li", indents.first);
                out_.append('}');
            }
            out_.append("\\listid").append(QByteArray::number(qsizetype(i + 1))).append('}');
        }
        // One override per list, with no changes; \ls n points back to list id n.
        out_.append("}\n{\\*\\listoverridetable");
        for (size_t i = 0; i < lists_.size(); ++i) {
            const QByteArray n = QByteArray::number(qsizetype(i + 1));
            out_.append("{\\listoverride\\listid").append(n).append("\\listoverridecount0\\ls").append(n).append('}');
        }
        out_.append("}\n");
    }
    // The document-wide page size and margins; the first section repeats them in writeSection.
    const PageSetup& p = doc_.page;
    word("paperw", p.paperWidth);
    word("paperh", p.paperHeight);
    word("margl", p.marginLeft);
    word("margr", p.marginRight);
    word("margt", p.marginTop);
    word("margb", p.marginBottom);
    if (p.landscape) word("landscape");
    out_.append('\n');
}

// Writes section properties from a page set-up after \sectd, which first resets the section to its
// defaults.
void Writer::writeSection(const PageSetup& p) {
    word("sectd");
    // The landscape mark is directly followed by the page size: others look
    // for the text "\lndscpsxn\".
    if (p.landscape) word("lndscpsxn");
    word("pgwsxn", p.paperWidth);
    word("pghsxn", p.paperHeight);
    word("marglsxn", p.marginLeft);
    word("margrsxn", p.marginRight);
    word("margtsxn", p.marginTop);
    word("margbsxn", p.marginBottom);
    word("headery", p.headerDistance);
    word("footery", p.footerDistance);
    // \titlepg is what gives the section's first page the headerf and footerf parts that
    // writeHeaderFooter writes.
    if (p.titlePage) word("titlepg");
    out_.append('\n');
}

// Walks a frame's items in order. Tables are written at level 1, other frames are flattened into
// their paragraphs, and each paragraph goes to writeBlock at level 0. The footnote skips apply
// only to the body's own walk, not to headers, footers or notes.
void Writer::writeFrame(QTextDocument* d, QTextFrame* f) {
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(child)) writeTable(d, t, 1);
            else writeFrame(d, child);  // other frames: their paragraphs
            continue;
        }
        const QTextBlock b = it.currentBlock();
        if (skipped(b)) {
            // Between two tables: kept, so that the tables stay two.
            if (betweenTables(it)) writeTableGap(0);
            continue;
        }
        if (d == doc_.body() && !inNote_) {
            // Notes written at their marks, and the empty paragraph before the notes.
            const QTextBlockFormat bf = b.blockFormat();
            if (placedNotes_.count(bf.intProperty(rtfprop::FootnoteText))) continue;
            // The separator is skipped only when it is empty and at least one note has moved to
            // its mark.
            if (bf.boolProperty(rtfprop::FootnoteSeparator) && b.length() <= 1 && !placedNotes_.empty()) continue;
        }
        writeBlock(d, b, 0, false);
    }
}

// The paragraph that Qt keeps between two tables, which takes no room:
// written with a hidden mark, so that the tables stay two (rows that follow
// one another are one table) and no line comes between them. (A word
// processor hides such a paragraph when it hides hidden text.)
void Writer::writeTableGap(int level) {
    // Inside a cell, the gap carries \intbl and, from level 2 on, \itap, so it stays within the
    // cell it belongs to.
    out_.append("\\pard\\plain");
    if (level > 0) out_.append("\\intbl");
    if (level > 1) word("itap", level);
    out_.append("{\\v\\par}\n");
}

// A footnote at its mark: the mark (a number the reader counts) and the
// note's paragraphs in a footnote group.
void Writer::writeNote(QTextDocument* d, int note, const QTextCharFormat& mark) {
    // The mark is written as \chftn in the reference's own format, and the note group follows it
    // directly.
    out_.append('{');
    writeCharFormat(mark);
    out_.append("\\chftn}{\\*\\footnote");
    const std::vector<QTextBlock>& blocks = notes_[note];
    // A note is marked \ftnalt when its first paragraph carries the Endnote property.
    if (!blocks.empty() && blocks.front().blockFormat().boolProperty(rtfprop::Endnote)) out_.append("\\ftnalt");
    out_.append(' ');
    // While inNote_ is set, writeBlock places no further notes and writes FootnoteMark fragments
    // as \chftn.
    inNote_ = true;
    // The last paragraph is passed lastInNote, so it ends without \par; the group's closing brace
    // ends it instead.
    for (size_t i = 0; i < blocks.size(); ++i) writeBlock(d, blocks[i], 0, false, i + 1 == blocks.size());
    inNote_ = false;
    out_.append("}");
}

// Writes a table row by row. For each row, the lambdas read the cells once, then write the row
// definition and each cell's paragraphs. Nested tables are written by calling this method again
// with level + 1.
void Writer::writeTable(QTextDocument* d, QTextTable* t, int level) {
    const QTextTableFormat tf = t->format();
    const int cols = t->columns();
    // Column boundaries from the width constraints (fixed ones in layout
    // units, as the table is laid out); others share the section's text width.
    const PageSetup& p = sectionPage_;
    // In landscape the longer side is taken as the width, whichever order the set-up stores the
    // two sides in.
    const int pageW = (p.landscape ? std::max(p.paperWidth, p.paperHeight) : p.paperWidth);
    // The text width is at least 1440 twips, even when the margins leave less.
    const int textW = std::max(1440, pageW - p.marginLeft - p.marginRight);
    const QList<QTextLength> cons = tf.columnWidthConstraints();
    const int left = int(std::lround(layoutToTwips(tf.leftMargin())));
    std::vector<int> rights(cols);
    int fixed = 0, nvar = 0;
    std::vector<int> w(cols, -1);
    // Fixed widths are converted from layout units, and percentages are taken of textW; both are
    // at least 1. Columns without a constraint are counted in nvar.
    for (int c = 0; c < cols; ++c) {
        if (c < cons.size() && cons[c].type() == QTextLength::FixedLength)
            w[c] = std::max(1, int(std::lround(layoutToTwips(cons[c].rawValue()))));
        else if (c < cons.size() && cons[c].type() == QTextLength::PercentageLength)
            w[c] = std::max(1, int(textW * cons[c].rawValue() / 100.0));
        if (w[c] >= 0) fixed += w[c];
        else ++nvar;
    }
    // Example: textW 9360 with three columns, one fixed at 2000. The other two get (9360 - 2000) /
    // 2 = 3680 each, and with left 0 the right edges are 2000, 5680 and 9360. Each share is at
    // least 144, even when the fixed widths exceed textW.
    for (int c = 0; c < cols; ++c)
        if (w[c] < 0) w[c] = std::max(144, (textW - fixed) / std::max(1, nvar));
    int x = left;
    for (int c = 0; c < cols; ++c) rights[c] = (x += w[c]);

    const bool tableBorder = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
    const int gap = twips(tf.cellPadding());
    // The cells of a row, each once, from the left: those that start in it
    // and those that reach into it from a row above. (Looked up once a row:
    // a cell's row and column are searched for each time they are asked.)
    struct RowCell {
        QTextTableCell cell;
        int column, span;
        bool startsHere;
        QTextTableCellFormat format;
    };
    std::vector<RowCell> rowCells;
    auto readRow = [&](int r) {
        rowCells.clear();
        // Steps by each cell's column span, so a merged cell is listed once at its first column;
        // an invalid cell advances one column.
        for (int c = 0; c < cols;) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (!cell.isValid()) {
                ++c;
                continue;
            }
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            const int span = std::max(1, f.tableCellColumnSpan());
            // A cell that reaches down from a row above has its own row below r and is listed as a
            // continuation.
            const bool startsHere = f.tableCellRowSpan() <= 1 || cell.row() == r;
            rowCells.push_back({cell, c, span, startsHere, f});
            c += span;
        }
    };
    // The row's own height and keeping, from the cells that start in it.
    auto rowHeight = [&] {
        int height = 0;
        for (const RowCell& rc : rowCells) {
            if (!rc.startsHere) continue;
            const int h = rc.format.intProperty(rtfprop::RowHeight);
            // The height of largest size wins and keeps its sign: -300 and 200 give -300.
            if (std::abs(h) > std::abs(height)) height = h;
        }
        return height;
    };
    auto rowKept = [&] {
        for (const RowCell& rc : rowCells)
            if (rc.startsHere && rc.format.boolProperty(rtfprop::RowKeepTogether)) return true;
        return false;
    };
    auto writeRowDefinition = [&](int r) {
        word("trowd");
        word("trgaph", gap);
        word("trleft", left);
        if (r < tf.headerRowCount()) word("trhdr");
        if (const int h = rowHeight()) word("trrh", h);
        if (rowKept()) word("trkeep");
        // The table's own lines (drawn where a cell has none of its own);
        // the cells' lines come with each cell.
        if (tableBorder) {
            // When the table's border brush paints nothing, the colour stays invalid and no
            // \brdrcf is written.
            const QColor bc = tf.borderBrush().style() != Qt::NoBrush ? tf.borderBrush().color() : QColor();
            for (const char* side : {"trbrdrt", "trbrdrl", "trbrdrb", "trbrdrr", "trbrdrh", "trbrdrv"}) {
                word(side);
                word("brdrs");
                word("brdrw", std::max(1, twips(tf.border())));
                // The colour's index from the collect pass; an index of 0 or an invalid colour
                // writes no colour word.
                if (const int ci = colorIndex_.value(bc.isValid() ? bc.rgb() : 0, 0); ci && bc.isValid()) word("brdrcf", ci);
            }
        }
        for (const RowCell& rc : rowCells) {
            const QTextTableCellFormat& cf = rc.format;
            // (A merge that the layout keeps apart is written as read.)
            const int keptApart = cf.intProperty(rtfprop::CellVerticalMerge);
            // Continuation cells and cells marked 2 merge with the cell above; a cell that spans
            // rows, or is marked 1, starts a merge.
            if (!rc.startsHere || keptApart == 2) word("clvmrg");
            else if (cf.tableCellRowSpan() > 1 || keptApart == 1) word("clvmgf");
            switch (cf.verticalAlignment()) {
            case QTextCharFormat::AlignMiddle: word("clvertalc"); break;
            case QTextCharFormat::AlignBottom: word("clvertalb"); break;
            default: word("clvertalt"); break;
            }
            struct Side { const char* name; QTextFormat::Property width, brush; };
            const Side sides[] = {
                {"clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush},
                {"clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush},
                {"clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush},
                {"clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush}};
            // A side is written only when the cell gives it a positive width, and its colour is
            // read only together with that width.
            for (const Side& s : sides) {
                double bw = -1;
                QColor bc;
                if (cf.hasProperty(s.width)) {
                    bw = cf.doubleProperty(s.width);
                    if (cf.hasProperty(s.brush)) bc = cf.brushProperty(s.brush).color();
                }
                if (bw <= 0) continue;
                word(s.name);
                word("brdrs");
                word("brdrw", std::max(1, twips(bw)));
                if (const int ci = colorIndex_.value(bc.isValid() ? bc.rgb() : 0, 0); ci && bc.isValid()) word("brdrcf", ci);
            }
            if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
                word("clcbpat", colorIndex_.value(cf.background().color().rgb(), 0));
            // A cell's right edge is that of its last spanned column, held to the table's last
            // column when a span reaches past it: a cell at column 1 spanning 2 of 3 columns ends
            // at rights[2].
            word("cellx", rights[rc.column + rc.span - 1 < cols ? rc.column + rc.span - 1 : cols - 1]);
        }
    };
    // The cell mark at this level: \cell in outer tables, \nestcell in nested ones.
    const char* cellMark = level > 1 ? "\\nestcell\n" : "\\cell\n";
    for (int r = 0; r < t->rows(); ++r) {
        readRow(r);
        // The outermost rows are defined before their cells, nested rows after them.
        if (level == 1) {
            writeRowDefinition(r);
            out_.append('\n');
        }
        // The paragraphs of a kept row keep their lines by the row's keeping.
        const bool kept = rowKept();
        // keptRows_ counts the kept rows now open, so that nested tables in a kept row see it too;
        // it is lowered again after the row's cells.
        keptRows_ += kept;
        for (const RowCell& rc : rowCells) {
            const QTextTableCell& cell = rc.cell;
            // A continuation cell gets an empty paragraph with only the cell mark; its text is
            // written in the row where the cell starts.
            if (!rc.startsHere) {
                out_.append("\\pard\\plain\\intbl");
                if (level > 1) word("itap", level);
                out_.append(cellMark);
                continue;
            }
            // The cell's paragraphs and the tables nested in it; the last
            // paragraph ends with the cell mark. (Qt keeps a paragraph after
            // every table, so the last is always a paragraph.)
            struct Item {
                QTextBlock block;
                QTextTable* table = nullptr;
            };
            std::vector<Item> items;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (QTextFrame* nested = it.currentFrame()) {
                    if (auto* nt = qobject_cast<QTextTable*>(nested)) {
                        items.push_back({QTextBlock(), nt});
                    } else {
                        // Any other frame in the cell is flattened: every block from the frame's
                        // first position up to its last becomes an item of its own.
                        for (QTextBlock b = nested->firstCursorPosition().block();
                             b.isValid() && b.position() <= nested->lastPosition(); b = b.next())
                            items.push_back({b, nullptr});
                    }
                } else {
                    items.push_back({it.currentBlock(), nullptr});
                }
            }
            // When the cell has no items, or its last item is a table, only an empty paragraph
            // with the cell mark is written for it.
            if (items.empty() || items.back().table) {
                out_.append("\\pard\\plain\\intbl");
                if (level > 1) word("itap", level);
                out_.append(cellMark);
                continue;
            }
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].table) {
                    writeTable(d, items[i].table, level + 1);
                    continue;
                }
                // (The cell's last paragraph carries its mark.)
                if (i + 1 < items.size() && skipped(items[i].block)) {
                    if (i > 0 && items[i - 1].table && items[i + 1].table) writeTableGap(level);
                    continue;
                }
                writeBlock(d, items[i].block, level, i + 1 == items.size());
            }
        }
        keptRows_ -= kept;
        // Outer rows close with \row. A nested row writes its definition only now, inside
        // \nesttableprops closed by \nestrow, followed by an empty paragraph in a \nonesttables
        // group.
        if (level == 1) {
            out_.append("\\row\n");
        } else {
            out_.append("{\\*\\nesttableprops");
            writeRowDefinition(r);
            out_.append("\\nestrow}{\\nonesttables\\par}\n");
        }
    }
}

// Writes everything that comes before a paragraph's text: a section break with its set-up and
// headers when the paragraph opens a section, the list's fallback text, then \pard\plain and the
// paragraph's own properties.
void Writer::writeParaFormat(const QTextBlock& b, int level) {
    const QTextBlockFormat f = b.blockFormat();
    if (f.boolProperty(rtfprop::SectionBreakBefore)) {
        // A section's own set-up, else the one of the section before.
        const QVariant v = f.property(rtfprop::SectionPage);
        // A section without its own set-up keeps sectionPage_ from the section before; whichever
        // it is also steers writeTable's widths from here on.
        if (v.canConvert<PageSetup>()) sectionPage_ = v.value<PageSetup>();
        out_.append("\\sect");
        writeSection(sectionPage_);
        // The section's own headers and footers; without them it shows
        // those of the section before.
        if (const int key = f.intProperty(rtfprop::SectionHeaderFooter)) {
            const std::vector<int> keys = doc_.headerFooterKeys();
            // Only a key the document knows is written; an unknown key writes no headers or
            // footers.
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) writeHeaderFooter(doc_.headerFooter(key));
        }
    }
    // The number or bullet as text too, for readers that know no lists.
    if (b.textList()) {
        const QString marker = listMarkerText(b);
        if (!marker.isEmpty()) {
            // The marker group carries its own character format from listMarkerFormat and ends
            // with a tab before the paragraph's text.
            out_.append("{\\listtext\\pard\\plain");
            writeCharFormat(listMarkerFormat(b));
            escapeInto(marker);
            out_.append("\\tab}");
        }
    }
    // \pard\plain resets paragraph and character properties, so each paragraph states all of its
    // own.
    out_.append("\\pard\\plain");
    if (level > 0) word("intbl");
    if (level > 1) word("itap", level);
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    // Center is tested first, then justify. A right alignment with AlignAbsolute set, and any left
    // or unset alignment, fall to \ql.
    if (a & Qt::AlignHCenter) word("qc");
    else if (a & Qt::AlignJustify) word("qj");
    else if ((a & Qt::AlignRight) && !(a & Qt::AlignAbsolute)) word("qr");
    else word("ql");
    if (QTextList* l = b.textList()) {
        // Falls back to \ls 1 if the list was not collected.
        word("ls", listIndex_.value(l, 1));
        word("ilvl", listLevel(l));
        const auto [li, fi] = listIndentsOf(b);
        word("li", li);
        word("fi", fi);
    } else {
        // Example: left margin 10 and indent 2 with indentWidth 40 give li twips(90); a paragraph
        // with neither writes no \li.
        if (f.leftMargin() != 0 || f.indent() > 0)
            word("li", twips(f.leftMargin() + f.indent() * b.document()->indentWidth()));
        if (f.textIndent() != 0) word("fi", twips(f.textIndent()));
    }
    if (f.rightMargin() != 0) word("ri", twips(f.rightMargin()));
    if (f.topMargin() != 0) word("sb", twips(f.topMargin()));
    if (f.bottomMargin() != 0) word("sa", twips(f.bottomMargin()));
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (f.lineHeight() != 100 && f.lineHeight() > 0) {
            // A proportional height in percent becomes 240 per 100 percent: 150 gives
            // \sl360\slmult1. Values of 100, or not above 0, write nothing.
            word("sl", int(std::lround(f.lineHeight() * 240.0 / 100.0)));
            word("slmult", 1);
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        // A minimum height gives a positive \sl and a fixed height a negative one, each at least 1
        // twip in size.
        word("sl", std::max(1, twips(f.lineHeight())));
        word("slmult", 0);
        break;
    case QTextBlockFormat::FixedHeight:
        word("sl", -std::max(1, twips(f.lineHeight())));
        word("slmult", 0);
        break;
    default:
        break;
    }
    // Left off while keptRows_ is positive, since the row's \trkeep does the keeping there.
    if (f.nonBreakableLines() && keptRows_ == 0) word("keep");
    if (f.boolProperty(rtfprop::KeepWithNext)) word("keepn");
    // A paragraph that opens a section gets no \pagebb; its break is the \sect written above.
    if ((f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) &&
        !f.boolProperty(rtfprop::SectionBreakBefore))
        word("pagebb");
    // Heading levels 1 to 9 map to outline levels 0 to 8.
    if (f.headingLevel() > 0 && f.headingLevel() <= 9) word("outlinelevel", f.headingLevel() - 1);
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        word("cbpat", colorIndex_.value(f.background().color().rgb(), 0));
    // Bits 0 to 3 of BorderSides pick top, bottom, left and right: 5 draws top and left. The width
    // is used as stored, at least 1.
    if (const int sides = f.intProperty(rtfprop::BorderSides)) {
        const int bw = std::max(1, f.intProperty(rtfprop::BorderWidth));
        const QColor bc = f.property(rtfprop::BorderColor).value<QColor>();
        const char* names[] = {"brdrt", "brdrb", "brdrl", "brdrr"};
        for (int i = 0; i < 4; ++i) {
            if (!(sides & (1 << i))) continue;
            word(names[i]);
            word("brdrs");
            word("brdrw", bw);
            if (bc.isValid()) word("brdrcf", colorIndex_.value(bc.rgb(), 0));
        }
    }
    // The layout measures tab stops from where the first line starts, RTF
    // from the page's margin.
    double origin = f.leftMargin() + std::max(0, f.indent()) * b.document()->indentWidth() + f.textIndent();
    // A list whose numbers the layout draws adds the list's indent steps, as listIndentsOf does.
    if (b.textList() && !hasOwnListMarker(f)) origin += b.textList()->format().indent() * b.document()->indentWidth();
    const bool hanging = f.hasProperty(rtfprop::HangingIndentTab);
    const double hangingAt = f.doubleProperty(rtfprop::HangingIndentTab);
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        // (The stop a hanging indent gives is not the paragraph's own.)
        if (hanging && tab.type == QTextOption::LeftTab && std::abs(tab.position - hangingAt) < 0.01) continue;
        // Left stops write no type word, and delimiter stops are written as decimal stops.
        if (tab.type == QTextOption::RightTab) word("tqr");
        else if (tab.type == QTextOption::CenterTab) word("tqc");
        else if (tab.type == QTextOption::DelimiterTab) word("tqdec");
        word("tx", twips(tab.position + origin));
    }
}

// Writes a full character format at the start of a group; each call writes \f and \fs, so no group
// relies on the format of the text before it.
void Writer::writeCharFormat(const QTextCharFormat& f) {
    const QString fam = f.hasProperty(QTextFormat::FontFamilies) ? familyOf(f) : QString();
    // A missing or uncollected family falls back to font 0, the body's default.
    word("f", fam.isEmpty() ? 0 : fontIndex_.value(fam, 0));
    // The size falls back to the body's default font, then to 12pt. \fs counts half-points, so
    // 10.5pt gives 21, and it is at least 2.
    double pt = f.fontPointSize();
    if (pt <= 0) pt = doc_.body()->defaultFont().pointSizeF();
    if (pt <= 0) pt = 12;
    word("fs", std::max(2, int(std::lround(pt * 2))));
    // DemiBold and any heavier weight are written as bold.
    if (f.fontWeight() >= QFont::DemiBold) word("b");
    if (f.fontItalic()) word("i");
    if (f.fontStrikeOut()) word("strike");
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline: break;
    case QTextCharFormat::DashUnderline: word("uldash"); break;
    case QTextCharFormat::DotLine: word("uld"); break;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline: word("ulwave"); break;
    default: word("ul"); break;
    }
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) word("super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) word("sub");
    if (f.fontCapitalization() == QFont::AllUppercase) word("caps");
    else if (f.fontCapitalization() == QFont::SmallCaps) word("scaps");
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        word("cf", colorIndex_.value(f.foreground().color().rgb(), 0));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        word("chcbpat", colorIndex_.value(f.background().color().rgb(), 0));
    // The space ends the last control word, so the text that follows is not read as part of it.
    out_.append(' ');
}

void Writer::escapeInto(QStringView s) {
    const auto& ansi = ansiTable();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c < 0x80) {
            if (c == '\\' || c == '{' || c == '}') out_.append('\\');
            out_.append(char(c));
            continue;
        }
        switch (c) {
        case u'\t': out_.append("\\tab "); continue;
        // The line separator and the newline are both written as a forced line break inside the
        // paragraph.
        case 0x2028: case u'\n': out_.append("\\line "); continue;
        case 0x00A0: out_.append("\\~"); continue;
        case 0x00AD: out_.append("\\-"); continue;
        case 0x2011: out_.append("\\_"); continue;
        // Dropped here; writeBlock writes the image or hidden text that stands behind this
        // character.
        case QChar::ObjectReplacementCharacter: continue;
        default: break;
        }
        if (c < 0x20) continue;
        if (auto it = ansi.constFind(c); it != ansi.constEnd()) {
            const uchar b = *it;
            out_.append("\\'").append(hexDigits[b >> 4]).append(hexDigits[b & 15]);
            continue;
        }
        const int n = c > 32767 ? int(c) - 65536 : int(c);
        out_.append("\\u").append(QByteArray::number(n)).append('?');
    }
}

void Writer::writeText(QStringView s) { escapeInto(s); }

// Writes a picture group. It uses the bytes and kind stored with the format when both are present,
// else an image from the document's own resources re-encoded as PNG; when neither gives an image,
// nothing is written.
void Writer::writeImage(QTextDocument* d, const QTextImageFormat& f) {
    QByteArray data;
    QByteArray kind;
    QSize px;
    if (f.hasProperty(rtfprop::PictureKind)) {
        kind = f.stringProperty(rtfprop::PictureKind).toLatin1();
        data = f.property(rtfprop::PictureData).toByteArray();
        px = f.property(rtfprop::PictureSourceSize).toSize();
    }
    if (kind.isEmpty() || data.isEmpty()) {
        // Only the document's own resources: nothing is fetched from outside.
        const QVariant res = d->resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img;
        // Images, pixmaps and encoded bytes are accepted as resources; any other resource type
        // leaves img null.
        if (res.typeId() == QMetaType::QImage) img = res.value<QImage>();
        else if (res.typeId() == QMetaType::QPixmap) img = res.value<QPixmap>().toImage();
        else if (res.typeId() == QMetaType::QByteArray) img = QImage::fromData(res.toByteArray());
        if (img.isNull()) return;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        kind = "pngblip";
        px = img.size();
    }
    // The shown size is the format's width and height when positive, else the picture's pixel
    // size; either way, twips() treats it as layout units below.
    const double w = f.width() > 0 ? f.width() : px.width();
    const double h = f.height() > 0 ? f.height() : px.height();
    // A picture shown smaller than its file stated keeps the stated size.
    QSize goal(twips(w), twips(h));
    if (const QSize stated = f.property(rtfprop::PictureGoalSize).toSize(); stated.isValid() && !stated.isEmpty())
        goal = stated;
    out_.append("{\\pict\\").append(kind);
    // \picw and \pich carry the source size in pixels; the goal size carries the shown size in
    // twips.
    word("picw", px.width());
    word("pich", px.height());
    word("picwgoal", goal.width());
    word("pichgoal", goal.height());
    out_.append('\n');
    // The data is written as lower-case hex, 64 bytes (128 digits) per line.
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar b = uchar(data[i]);
        out_.append(hexDigits[b >> 4]).append(hexDigits[b & 15]);
        if (i % 64 == 63) out_.append('\n');
    }
    out_.append("}");
}

// Writes one paragraph: its format, then each fragment in its own group, with links and fields
// wrapped around their result text, footnotes placed at their marks, hidden text and images
// handled apart, and finally the paragraph's end mark.
void Writer::writeBlock(QTextDocument* d, const QTextBlock& b, int level, bool lastInCell, bool lastInNote) {
    writeParaFormat(b, level);
    out_.append(' ');
    bool any = false;
    QString openField;  // instruction of the field whose result is being written
    auto closeField = [&] {
        // Closes both the \fldrslt group and the \field group opened for the instruction.
        if (!openField.isNull()) out_.append("}}");
        openField = QString();
    };
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat cf = frag.charFormat();
        QString inst;
        if (cf.isAnchor() && !cf.anchorHref().isEmpty()) {
            // Field-code quoting: a quote or backslash in the address is escaped.
            QString href = cf.anchorHref();
            const bool local = href.startsWith(u'#');
            if (local) href.remove(0, 1);
            // Backslashes are doubled before quotes are escaped, so the backslash added for a
            // quote is not doubled again: x"y becomes x\"y, and x\y becomes x\\y.
            href.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
            // An address starting with '#' points inside the document and uses the \l switch with
            // the rest of the address: "#top" gives HYPERLINK \l "top".
            inst = local ? QStringLiteral("HYPERLINK \\l \"%1\"").arg(href)
                         : QStringLiteral("HYPERLINK \"%1\"").arg(href);
        } else if (cf.hasProperty(rtfprop::FieldInstruction)) {
            inst = cf.stringProperty(rtfprop::FieldInstruction);
        }
        // QString treats null and empty strings as equal, so their nullness is compared too.
        // Consecutive fragments with the same instruction share one field, so a link split across
        // several formats stays one link.
        if (inst != openField || inst.isNull() != openField.isNull()) {
            closeField();
            // An empty but non-null instruction closes the open field and opens none.
            if (!inst.isEmpty()) {
                out_.append("{\\field{\\*\\fldinst ");
                escapeInto(inst);
                out_.append("}{\\fldrslt ");
                openField = inst;
            }
        }
        any = true;
        // A note's first mark in the body writes the whole note in its place, with the mark in the
        // reference's format. A later mark for the same note, or a mark inside a note, is written
        // like any other fragment.
        if (const int note = cf.intProperty(rtfprop::FootnoteRef);
            note && !inNote_ && placedNotes_.count(note) && !writtenNotes_.count(note)) {
            writtenNotes_.insert(note);
            writeNote(d, note, cf);
            continue;
        }
        // Inside a note, the note's number is written as \chftn in its format instead of as its
        // text.
        if (inNote_ && cf.boolProperty(rtfprop::FootnoteMark)) {
            out_.append('{');
            writeCharFormat(cf);
            out_.append("\\chftn}");
            continue;
        }
        // A hidden-text object writes its stored text once for each object replacement character
        // in the fragment, inside a \v group.
        if (cf.objectType() == rtfprop::HiddenTextObject) {
            const QString hidden = cf.stringProperty(rtfprop::HiddenText);
            out_.append('{');
            writeCharFormat(cf);
            word("v");
            out_.append(' ');
            for (QChar c : frag.text())
                if (c == QChar::ObjectReplacementCharacter) writeText(hidden);
            out_.append('}');
            continue;
        }
        // Each object replacement character in an image fragment writes the picture once.
        if (cf.isImageFormat()) {
            const QTextImageFormat imf = cf.toImageFormat();
            const QString text = frag.text();
            out_.append('{');
            writeCharFormat(cf);
            for (QChar c : text)
                if (c == QChar::ObjectReplacementCharacter) writeImage(d, imf);
            out_.append('}');
            continue;
        }
        out_.append('{');
        writeCharFormat(cf);
        writeText(frag.text());
        out_.append('}');
    }
    closeField();
    // A paragraph without fragments writes the format of its paragraph mark, so the empty line
    // gets that mark's font and size.
    if (!any) {
        // The paragraph mark's own format keeps an empty line's height.
        const QTextCharFormat mark = b.charFormat();
        writeCharFormat(mark);
    }
    // A note's last paragraph ends with a line break only, a cell's last paragraph ends with the
    // cell mark for its level, and every other paragraph ends with \par.
    if (lastInNote) out_.append('\n');
    else out_.append(!lastInCell ? "\\par\n" : level > 1 ? "\\nestcell\n" : "\\cell\n");
}

} // namespace

// A fresh Writer for each call, since run() appends to the writer's state.
QByteArray writeRtf(const RichDocument& doc) {
    Writer w(doc);
    return w.run();
}

// Latin-1 maps each byte to exactly one character, so the text matches the RTF bytes one to one.
QString writeRtfText(const RichDocument& doc) { return QString::fromLatin1(writeRtf(doc)); }

} // namespace tsl::richtext
