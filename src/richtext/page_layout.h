#pragma once
// Pages of a RichDocument: the body laid out on pages of the document's
// paper, margins and orientation, with the default and first-page headers
// and footers and their page fields (page number, page count, date).
//
// One painter draws a page for every output: the word processor's page view
// (paper, headers and footers around the text it edits), its print preview,
// the printer and PDF (QPdfWriter).
//
// Units: the text layout measures lengths in pixels of the screen's logical
// resolution (layoutDpi()); the page set-up is in twips. Page lengths are
// converted once, in PageGeometry. A page is painted with its paper's top
// left corner at the origin, in layout units; printing scales the painter
// to the device's resolution, so line and page breaks are the same on the
// screen, in the preview, on paper and in PDF.
#include "richtext/rich_document.h"

#include <QColor>
#include <QDateTime>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace tsl::richtext {

// Pixels per inch of the text layout without a paint device (the screen's
// logical resolution, as the layout itself uses it).
double layoutDpi();
inline double twipsToLayout(double twips) { return twips * layoutDpi() / 1440.0; }
inline double layoutToTwips(double units) { return units * 1440.0 / layoutDpi(); }
// Points (a twentieth of which is a twip) in layout units, and back: the
// dialogs give spaces, line heights and line widths in points.
inline double pointsToLayout(double points) { return twipsToLayout(points * 20.0); }
inline double layoutToPoints(double units) { return layoutToTwips(units) / 20.0; }

// A page of a page set-up, in layout units.
struct PageGeometry {
    QSizeF paper;
    QMarginsF margins;        // of the body, as set up
    double headerTop = 0;     // from the top edge to the header
    double footerBottom = 0;  // from the bottom edge to the footer's end

    double textWidth() const { return std::max(1.0, paper.width() - margins.left() - margins.right()); }
    static PageGeometry of(const PageSetup& page);
};

// ---- Sections -------------------------------------------------------------------------

// The page set-up of a section (0 is the first): that of
// RichDocument::sections(), found without making the whole list (the
// document's own for the first section, at once).
PageSetup sectionPageSetup(const RichDocument& doc, int section);
// Sections of the body: one more than its section breaks.
int sectionCount(const QTextDocument* body);

// ---- Page fields ----------------------------------------------------------------------

// What a page field shows on one page.
struct PageFieldContext {
    int page = 1;        // 1-based
    int pageCount = 1;
    QDateTime now;       // the date and time fields show; invalid: the current time
};

enum class FieldKind { Other, Page, NumPages, Date, Time };
// The kind of a field instruction ("PAGE", "NUMPAGES \* Arabic",
// "DATE \@ \"d MMMM yyyy\"", ...). Hyperlinks and anything else: Other.
FieldKind fieldKind(const QString& instruction);
// The text a page field shows; a null string for a field that is not one.
QString fieldResult(const QString& instruction, const PageFieldContext& ctx);
// A word processor's date picture ("dddd, MMMM d, yyyy", "h:mm AM/PM") as a
// QDateTime format, and back.
QString datePictureToQt(const QString& picture);
QString qtFormatToDatePicture(const QString& format);
// The forms "Date and Time" offers (QDateTime formats), the user's own
// first: those of the locale dates are shown in (platform::displayLocale:
// the program's language), its short and long date, the date with the
// month's name written out and abbreviated, the ISO date, each date with
// the time, and the time without and with seconds. A year of two digits is
// written with four; no form of another language is offered.
QStringList dateTimeFormats();
// True when the part holds a page field.
bool hasPageFields(const QTextDocument* d);
// Writes each page field's text for ctx into d. True when a text changed.
bool updatePageFields(QTextDocument* d, const PageFieldContext& ctx);
// Writes the date and time fields' text for `now` (invalid: the current
// time) into d, in the program's language, as the paper prints them: a
// document read or pasted shows the date its printout will, not the one
// stored with it. True when a text changed.
bool updateDateFields(QTextDocument* d, const QDateTime& now = {});

// Rows of a height of their own (rtfprop::RowHeight): each cell of such a
// row gets the room above or below its text (its top and bottom padding)
// that makes it as high as the row, where its text is lower, as its
// vertical alignment places the text (top: the room below it, centre: half
// each side, bottom: above it); a cell whose text is higher makes the row
// higher, as word processors do. Cells of rows without a height have no
// padding of their own. The text is measured as `d`'s layout lays it out;
// call again after the text or its width changed. beforeChange is called
// once, before the first change. True when a cell changed.
bool fitRowHeights(QTextDocument* d, const std::function<void()>& beforeChange = {});
// True when a table of the document has a row of a height of its own.
bool hasRowHeights(const QTextDocument* d);
// Lays the tables with rows of a height of their own out again (after an
// undo gave their cells their room back: the layout does not always follow
// a change of cell formats alone).
void layOutRowHeightsAgain(QTextDocument* d);

// Gives the body's pages these margins (the root frame's, so that every page
// of a paginated layout starts below its top margin). Only a change is
// written; true when the margins changed.
bool setPageMargins(QTextDocument* body, const QMarginsF& margins);

// ---- Painting -------------------------------------------------------------------------

// Paragraph borders of the part within clip (the text layout draws none),
// in the layout's own coordinates. A border stands a little outside its
// paragraph's text, as word processors draw it: a view without page margins
// leaves paragraphBorderRoom() round its text, so that a border of up to
// 6 points stands whole in it.
void paintParagraphBorders(QPainter& p, QTextDocument* d, const QRectF& clip);
double paragraphBorderRoom();
// The numbers and bullets of the part's list paragraphs within clip, each at
// its paragraph's left indent plus its first-line indent (hasOwnListMarker,
// rich_document.h), on the baseline of its first line, in the font of the
// paragraph's first character; in the layout's own coordinates. The
// colour is the paragraph's, else that of fallback.
void paintListMarkers(QPainter& p, QTextDocument* d, const QRectF& clip, const QColor& fallback = Qt::black);
// Both: the paragraph borders and the list numbers and bullets within clip.
void paintDecorations(QPainter& p, QTextDocument* d, const QRectF& clip, const QColor& fallback = Qt::black);
// The character format a list paragraph's number or bullet is drawn in,
// and its width in it, in layout units (without a paint device).
QTextCharFormat listMarkerFormat(const QTextBlock& b);
double listMarkerWidth(const QTextBlock& b);

// The headers and footers of one section's pages: copies of the section's
// parts laid out on the text width of the page set-up. Fields are filled in
// per page. Empty parts cost nothing.
class HeaderFooterSet {
public:
    // The document's own headers and footers (those of its first section).
    HeaderFooterSet(const RichDocument& doc, const PageSetup& page);
    HeaderFooterSet(const HeaderFooterParts& parts, const PageSetup& page);
    ~HeaderFooterSet();
    HeaderFooterSet(const HeaderFooterSet&) = delete;
    HeaderFooterSet& operator=(const HeaderFooterSet&) = delete;

    // Heights in layout units of the header and footer a page shows.
    double headerHeight(bool firstPage) const;
    double footerHeight(bool firstPage) const;
    // The body's margins on this page set-up: a header or footer taller than
    // its margin pushes the body away from it, as word processors do.
    QMarginsF bodyMargins() const;
    const PageGeometry& geometry() const { return geo_; }
    // Paints the header and footer of a page (paper corner at the origin);
    // the first page shows the first-page parts when the page set-up asks
    // for a different first page.
    void paint(QPainter& p, bool firstPage, const PageFieldContext& ctx);

private:
    struct Part;
    Part* part(bool header, bool firstPage) const;
    void paintPart(QPainter& p, Part* part, bool footer, const PageFieldContext& ctx);

    PageGeometry geo_;
    bool titlePage_ = false;
    std::unique_ptr<Part> header_, footer_, firstHeader_, firstFooter_;
};

// The whole document on pages. Lays out a copy of the body (the document
// itself is not touched), page fields filled in; each section's pages show
// its own headers and footers. At most kMaxPages pages are laid out.
class Paginator {
public:
    using SectionSetup = std::function<PageSetup(int section)>;
    // setup gives each section's page set-up; by default sectionPageSetup.
    explicit Paginator(const RichDocument& doc, SectionSetup setup = {}, QDateTime now = {});
    ~Paginator();
    Paginator(const Paginator&) = delete;
    Paginator& operator=(const Paginator&) = delete;

    // The most pages a document is laid out on: a document that needs more
    // (or more than the text layout can measure) has its first pages laid
    // out, and truncated() is true.
    static constexpr int kMaxPages = 2000;

    int pageCount() const { return pageCount_; }
    bool truncated() const { return truncated_; }
    // The page set-up and size (layout units) of a page (0-based).
    PageSetup pageSetup(int page) const;
    QSizeF pageSize(int page) const;
    // The page (0-based) on which a position of the document's body stands.
    int pageOf(int position) const;

    // Paints a page with its paper's top left corner at the origin, in layout
    // units: the paper, the header, the body and the footer. A section's
    // first page shows its first-page header and footer when its page
    // set-up asks for them.
    void paintPage(QPainter& p, int page) const;

    // The pages from..to (1-based, inclusive; 0 for all) to a printer or PDF
    // writer, each on a page of its own size and orientation, with the
    // painter scaled to the device. False when the device cannot be painted on.
    bool print(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0) const;

private:
    struct Run;
    const Run* runOf(int page) const;
    int fitRun(Run& run, int pagesLeft);

    std::vector<std::unique_ptr<Run>> runs_;
    int pageCount_ = 0;
    bool truncated_ = false;
    QDateTime now_;
};

// The document as PDF, written to out, or as a file through the program's
// one writer (platform/file_writer.h: whole, or the file that was there
// stays). False with a reason in error when it cannot be written (for a
// file: the message naming it and the cause).
bool writePdf(const RichDocument& doc, QIODevice* out, QString* error = nullptr);
bool writePdf(const RichDocument& doc, const QString& path, QString* error = nullptr);

} // namespace tsl::richtext
