#pragma once
// The document of the word-processor control: the body as a QTextDocument,
// plus what a word processor keeps beside it (default and first-page headers
// and footers, and the page set-up of each section). RTF is read into and
// written from this model (rtf_reader.h, rtf_writer.h).
#include <QImage>
#include <QMetaType>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>

#include <memory>
#include <vector>

namespace tsl::richtext {

// Page set-up of a section. Lengths in twips.
struct PageSetup {
    int paperWidth = 12240;   // US Letter, 8.5 in
    int paperHeight = 15840;  // 11 in
    int marginLeft = 1800;
    int marginRight = 1800;
    int marginTop = 1440;
    int marginBottom = 1440;
    int headerDistance = 720;
    int footerDistance = 720;
    bool landscape = false;
    bool titlePage = false;  // a different header and footer on the first page

    // Turns the page: the width becomes the longer side in landscape and the
    // shorter one in portrait, as word processors write it.
    void setLandscape(bool on);

    bool operator==(const PageSetup&) const = default;
};

// Properties of our own on text formats for what QTextDocument has no notion
// of, so that a document read from RTF is written back with it.
namespace rtfprop {
// QTextCharFormat: the field instruction of a field's result text
// (e.g. "PAGE", "NUMPAGES", "DATE \@ \"d MMMM yyyy\"").
constexpr int FieldInstruction = QTextFormat::UserProperty + 0x7400;
// QTextBlockFormat: a section break comes before this paragraph.
constexpr int SectionBreakBefore = QTextFormat::UserProperty + 0x7401;
// QTextBlockFormat: keep with the next paragraph.
constexpr int KeepWithNext = QTextFormat::UserProperty + 0x7402;
// QTextBlockFormat: paragraph border, as sides (1 top, 2 bottom, 4 left,
// 8 right), width in twips and colour.
constexpr int BorderSides = QTextFormat::UserProperty + 0x7403;
constexpr int BorderWidth = QTextFormat::UserProperty + 0x7404;
constexpr int BorderColor = QTextFormat::UserProperty + 0x7405;
// QTextImageFormat: a picture that cannot be drawn here (e.g. a Windows
// metafile) shows a placeholder box; its original RTF picture kind (such as
// "emfblip") and bytes are kept so that writing the document keeps it.
constexpr int PictureKind = QTextFormat::UserProperty + 0x7406;
constexpr int PictureData = QTextFormat::UserProperty + 0x7407;
// QTextImageFormat: the picture's own size in pixels (\picw, \pich) for a kept picture.
constexpr int PictureSourceSize = QTextFormat::UserProperty + 0x7408;
// QTextListFormat: the first number of a numbered list when it is not 1.
constexpr int ListStart = QTextFormat::UserProperty + 0x7409;
// QTextBlockFormat: on a paragraph that starts a section (SectionBreakBefore),
// the section's page set-up (a PageSetup). A section break without it has the
// set-up of the section before.
constexpr int SectionPage = QTextFormat::UserProperty + 0x740A;
// QTextCharFormat: hidden text (RTF \v) is kept as one object replacement
// character of this object type, with the text in HiddenText and the text's
// own formats in the rest of the format. No handler draws this type, so the
// layout gives it no room and it is not shown; the writer writes it back as
// hidden text. (toPlainText() gives U+FFFC for it, as for a picture.)
constexpr int HiddenTextObject = QTextFormat::UserObject + 0x74;
constexpr int HiddenText = QTextFormat::UserProperty + 0x740B;
// QTextBlockFormat: on a paragraph that starts a section (SectionBreakBefore),
// the key of the section's own headers and footers
// (RichDocument::addHeaderFooter, headerFooter). A section without one shows
// those of the section before.
constexpr int SectionHeaderFooter = QTextFormat::UserProperty + 0x740C;
// QTextListFormat: the bullet character of a bulleted list (a white bullet, say)
// when it is not the disc; the list's style is the nearest Qt draws.
constexpr int ListBullet = QTextFormat::UserProperty + 0x740D;
// QTextImageFormat: a picture shown smaller than its file states (a box for
// a picture that cannot be shown): the stated size in twips, written back.
constexpr int PictureGoalSize = QTextFormat::UserProperty + 0x740E;
// Footnotes. The mark in the text (QTextCharFormat, FootnoteRef: the note's
// number, unique in the program's run) and the note's paragraphs
// (QTextBlockFormat, FootnoteText: the same number), which follow the body's
// last paragraph after an empty one (FootnoteSeparator). The note's own
// copy of its mark carries FootnoteMark. A note read as an endnote carries
// Endnote on its paragraphs. The writer writes each note at its mark.
constexpr int FootnoteRef = QTextFormat::UserProperty + 0x740F;
constexpr int FootnoteText = QTextFormat::UserProperty + 0x7410;
constexpr int FootnoteMark = QTextFormat::UserProperty + 0x7411;
constexpr int FootnoteSeparator = QTextFormat::UserProperty + 0x7412;
constexpr int Endnote = QTextFormat::UserProperty + 0x7413;
// QTextBlockFormat: a paragraph with a hanging indent (a negative first-line
// indent) has a tab stop at its left indent, as in word processors, so that
// the text after a number or bullet and a tab lines up with the lines below.
// Its position (layout units) is kept here: it is not one of the paragraph's
// own tab stops, and the writer leaves it out.
constexpr int HangingIndentTab = QTextFormat::UserProperty + 0x7414;
// QTextBlockFormat of a list paragraph, as word processors lay lists out:
// its number or bullet stands at the left indent plus this first-line
// indent (RTF \fi, layout units), its text at the left indent, the first
// line's at the tab stop after the number (textIndent(): 0 for a hanging
// indent wide enough for the number). Such a paragraph carries
// QTextFormat::ListStyle set to ListStyleUndefined, so that the layout draws
// no number of its own; paintListMarkers (page_layout.h) draws it.
constexpr int ListMarkerIndent = QTextFormat::UserProperty + 0x7415;
// QTextListFormat: where the number stands on its place (RTF \leveljc:
// 0 from it, 1 centred on it, 2 ending at it), and what follows it before
// the text (RTF \levelfollow: 0 a tab, 1 a space, 2 nothing).
constexpr int ListNumberAlign = QTextFormat::UserProperty + 0x7416;
constexpr int ListNumberFollow = QTextFormat::UserProperty + 0x7418;
// QTextTableCellFormat: a vertical merge that the layout cannot show (it
// would leave a row with no height of its own, as when two merged blocks
// overlap): 1 on the merge's first cell, 2 on each cell that continues it.
// The cells stay apart on screen; the writer writes the merge.
constexpr int CellVerticalMerge = QTextFormat::UserProperty + 0x7417;
// QTextBlockFormat: beside SectionPage, a number drawn from the page set-up
// (a hash of its fields). Qt's format table tells formats apart first by a hash of
// their properties, and the hash of a value of a type of our own is that of
// its type's name alone: without this number every section of a set-up of
// its own would share one hash, and reading a document would compare each
// new one with every one before it. Set with setSectionPageOf.
constexpr int SectionPageKey = QTextFormat::UserProperty + 0x7419;
// QTextTableCellFormat, on each cell that starts in a row: the row's height
// in twips as RTF \trrh gives it (more than 0: at least that high; less
// than 0: that high), and whether the row is kept on one page (RTF \trkeep).
// The text layout has no height of a row: fitRowHeights (page_layout.h)
// gives the row's cells the room above or below their text that makes the
// row as high, as each cell's vertical alignment places its text; a kept
// row's paragraphs keep their lines together.
constexpr int RowHeight = QTextFormat::UserProperty + 0x741A;
constexpr int RowKeepTogether = QTextFormat::UserProperty + 0x741B;
} // namespace rtfprop

// ---- List paragraphs --------------------------------------------------------------------

// Gives a paragraph's format a list paragraph's geometry: the number or
// bullet at leftIndent + firstIndent, the text at leftIndent and the first
// line's text at leftIndent + firstLineText (layout units, from the margin).
void setListIndents(QTextBlockFormat& f, double leftIndent, double firstIndent, double firstLineText = 0);
// Takes the list geometry away again (the indents stay as they are).
void clearListIndents(QTextBlockFormat& f);
// The format of a paragraph taken out of its list: a plain paragraph at the
// margin again when its indents were the list's, its tab stops where they
// were on the page.
void leaveListFormat(QTextBlockFormat& f);
// True when the paragraph's number or bullet is drawn by paintListMarkers
// rather than by the text layout.
bool hasOwnListMarker(const QTextBlockFormat& f);
// The list a paragraph joins when its numbering or bullet is switched on:
// that of the list paragraph right before it, else right after it (in the
// same cell), when that list has the style; nullptr when there is none, and
// the paragraph starts a list of its own. So a paragraph whose numbering was
// switched off and on again continues the list around it.
QTextList* neighbouringList(const QTextBlock& b, QTextListFormat::Style style);
// Puts a paragraph into a list as an item of the list's own: its indents
// those of the list's other items.
void joinList(QTextList* list, const QTextBlock& b);
// Moves a list paragraph one level deeper (delta 1) or back out (-1): into
// the list of that level that it continues (the nearest paragraph of that
// level before it, with none of a level above it between), else into a new
// list of that level; its indents follow, half an inch a level. Sub-steps
// count from 1 under each parent: moved out, the paragraph's former
// list goes on after it in a list of its own (from 1); moved in, the items
// of its new level right after it (its sub-steps until then) join its list.
// False when the paragraph is in no list or is at the first or the ninth
// level. The caller opens the edit block.
bool changeListLevel(const QTextBlock& b, int delta);
// The text after a list's numbers ("." unless the list gives its own).
QString listNumberSuffix(const QTextListFormat& lf);
// The number or bullet that a paragraph of a list shows ("3.", "b)", "•");
// empty outside a list.
QString listMarkerText(const QTextBlock& b);
// n counted as word processors count lists and pages, in lower case:
// i, ii, iii ... (digits from 4000 on) and a ... z, aa ... zz; digits for 0
// and below.
QString romanNumber(int n);
QString letterNumber(int n);

// ---- Page and section breaks --------------------------------------------------------------

// True when a paragraph starts a page: a page or a section break stands
// before it.
bool startsPage(const QTextBlockFormat& f);
// The format without the break before it (and a section's set-up and
// headers and footers). A break belongs to the one paragraph it stands
// before: a paragraph split off it (Return, text pasted in) does not take it.
void dropPageStart(QTextBlockFormat& f);
// Gives a paragraph that starts a section its section's page set-up
// (SectionPage, with its SectionPageKey).
void setSectionPageOf(QTextBlockFormat& f, const PageSetup& setup);
// After text was inserted into the paragraph `from` (Return, a paste): the
// paragraphs made from it up to `to` lose the break they copied from it.
// The caller opens the edit block.
void keepPageStartToItsParagraph(const QTextBlock& from, const QTextBlock& to);

// ---- Paragraphs that a table hides --------------------------------------------------------

// The text layout keeps an empty paragraph right before every table and
// right after it and gives it no height: it is no paragraph of the
// document (the writer leaves it out; the reader makes one of its own for
// an empty paragraph that stands there in the file). True for such a block.
bool isHiddenByTable(const QTextBlock& b);

// A section of the body: from its first paragraph to the paragraph before
// the next section's first.
struct Section {
    QTextBlock firstBlock;  // the body's first block for the first section
    PageSetup page;
    // The headers and footers its pages show (RichDocument::headerFooter):
    // 0 for the document's own (header(), footer(), ...).
    int headerFooter = 0;
};

// The headers and footers that pages show: default and first-page ones.
struct HeaderFooterParts {
    QTextDocument* header = nullptr;
    QTextDocument* footer = nullptr;
    QTextDocument* firstHeader = nullptr;
    QTextDocument* firstFooter = nullptr;
};

class RichDocument {
public:
    RichDocument();
    ~RichDocument();
    RichDocument(const RichDocument&) = delete;
    RichDocument& operator=(const RichDocument&) = delete;

    QTextDocument* body() const { return body_.get(); }
    QTextDocument* header() const { return header_.get(); }
    QTextDocument* footer() const { return footer_.get(); }
    QTextDocument* firstHeader() const { return firstHeader_.get(); }
    QTextDocument* firstFooter() const { return firstFooter_.get(); }

    // Page set-up of the first section (and of the document); later sections
    // keep theirs on their first paragraph (see sections()).
    PageSetup page;

    // The body's sections in order, each with where it starts and its page
    // set-up: always at least one, the first starting at the body's first
    // block with `page`; each later one at a paragraph marked
    // rtfprop::SectionBreakBefore.
    std::vector<Section> sections() const;
    // The index in sections() of the section that holds a position of the body.
    int sectionAt(int position) const;
    // Sets the page set-up of the section that starts at the block (the
    // body's first block: `page`). False when no section starts there.
    bool setSectionPage(const QTextBlock& first, const PageSetup& setup);

    // Headers and footers of later sections. A later section has its own
    // when its first paragraph carries rtfprop::SectionHeaderFooter with the
    // key that addHeaderFooter() gave; otherwise it shows those of the
    // section before.
    // New, empty headers and footers; returns their key (never 0).
    int addHeaderFooter();
    // The parts of a key: 0 (or a key this document does not hold) gives the
    // document's own.
    HeaderFooterParts headerFooter(int key) const;
    // The keys of the later sections' own parts, in the order they were added.
    std::vector<int> headerFooterKeys() const;

    // Empties the body, the headers and footers (the later sections' ones
    // go) and resets the page set-up.
    void clear();
    // True when a header or footer of either kind holds text.
    bool hasHeaderFooter() const;
    bool hasFirstHeaderFooter() const;
    // Deletes the default header and footer (kind 16/17 of the control), or
    // the first-page ones. True when there was something to delete.
    bool deleteHeaderFooter();
    bool deleteFirstHeaderFooter();

    // Applies the page set-up to the body's page size so that pagination
    // (page count, print) follows it.
    void applyPageSize();
    // Pages of the document as printed (the paginator's, page_layout.h).
    int pageCount() const;

private:
    std::unique_ptr<QTextDocument> body_, header_, footer_, firstHeader_, firstFooter_;
    struct OwnParts;
    const OwnParts* ownParts(int key) const;
    std::vector<std::unique_ptr<OwnParts>> sectionParts_;  // in the order of their keys
};

// True when the document part holds no text and no object.
bool isEmptyDocument(const QTextDocument* d);

// A document whose pictures, style sheets and other resources are only those
// given to it (addResource): it never opens a file, a device or the network
// for a name it holds. (QTextDocument's own loadResource reads any local file
// a name can stand for: a picture named "/dev/zero" or a FIFO in pasted HTML
// would take the program's memory or hang it.) Every part of a RichDocument
// is one.
class SelfContainedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// True for the picture formats a document or a paste may bring (PNG, JPEG,
// BMP, GIF): data that is the whole picture. Qt's reader of another, such
// as SVG, opens the files and addresses the picture names.
bool isSelfContainedPictureFormat(const QByteArray& format);
// The picture the bytes hold when its format is one of those; a null image
// otherwise.
QImage selfContainedPicture(const QByteArray& bytes);

// A new, empty SelfContainedDocument whose layout gets registerObjectHandlers'
// handlers the moment it is made, before it lays anything out: for a part,
// or a copy of one laid out apart.
std::unique_ptr<QTextDocument> selfContainedDocument();

// A copy of a part (as QTextDocument::clone() makes one) to lay out apart,
// for a print, a preview or a page count: a selfContainedDocument() with
// its pictures (a clone lays its text out with Qt's own picture handler as
// its layout is made).
std::unique_ptr<QTextDocument> copyOfPart(const QTextDocument* d);

// Makes a document's layout lay out the objects of our own kinds (hidden
// text takes no room) and its pictures from the document's own resources
// only: a picture whose name could be a file is never looked up (Qt's own
// picture handler reads a file of that name), and shows as an empty box.
// The parts of a RichDocument get it with their layout, whenever that is
// made; a copy (QTextDocument::clone(), a printing copy) needs it.
void registerObjectHandlers(QTextDocument* d);

} // namespace tsl::richtext

Q_DECLARE_METATYPE(tsl::richtext::PageSetup)
