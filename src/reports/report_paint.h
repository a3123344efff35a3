#pragma once
// The one paint of a laid-out report: the same drawing for the screen (page
// images), for PDF files and for the printer. Coordinates are millimetres
// from the paper's corner, turned into the device's dots by its resolution.
#include "reports/report_layout.h"

#include <QImage>
#include <QPageLayout>

#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace tsl::reports {

// The page layout of the report: its paper, its orientation and no margins
// (the items are placed from the paper's corner).
QPageLayout pageLayoutOf(const LaidOutReport& doc);

// A text drawn by Qt into a box it does not fit (its line taller or wider
// than the box) is cut at the box. Where every glyph of a plain text lies
// inside its box anyway, the paint leaves the cut out, which changes no dot
// of the page but spares a PDF or printer a clip region for every such text;
// Always keeps every cut Qt would make (tests compare the two).
enum class TextCuts { WhereGlyphsReach, Always };

// Paints one page (counted from 0) with a painter on any device, the paper's
// corner at the painter's origin.
void paintPage(const LaidOutReport& doc, int page, QPainter& painter, TextCuts cuts = TextCuts::WhereGlyphsReach);

// Paints the pages on a paged device (a PDF writer, a printer) that has been
// given pageLayoutOf(doc) and whose origin is the paper's corner: every page,
// `copies` times, collated (1 2 3, 1 2 3) or not (1 1, 2 2, 3 3). Throws
// ReportFailure when the device cannot be painted on.
void paintDocument(const LaidOutReport& doc, QPagedPaintDevice& device, int copies = 1, bool collate = true);

// The pages of paintDocument painted a few at a time, so that a window can
// show how far a long output has come between two calls, and stop it: the
// painter begins on the device when it is made (throws ReportFailure when it
// cannot) and ends after the last page, or when it goes before that (an
// output given up; what the device then holds is the caller's to discard).
// One thread paints, the one that lays the report's pages out.
class PagePainter {
public:
    PagePainter(const LaidOutReport& doc, QPagedPaintDevice& device, int copies = 1, bool collate = true);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    // Pages to paint (every copy's), and painted so far.
    int total() const;
    int done() const { return done_; }
    // Paints pages, at least one, until `budgetMs` milliseconds have gone
    // or every page is painted; true when every page is (the painter has
    // then ended). Throws ReportFailure when the device refuses a page.
    bool paintSome(int budgetMs);
    // Paints the rest.
    void finish();

private:
    struct State;
    std::unique_ptr<State> s_;
    int done_ = 0;
};

// The failure of a file of the user's that cannot be written (path), with
// the reason (why), in the user's language.
ReportFailure cannotWrite(const QString& path, const QString& why);

// Writes the report as a PDF file, or to a device open for writing.
// Throws ReportFailure when the file cannot be written. The file is written
// as PdfFileWriter writes it: whole, or not at all.
void writePdf(const LaidOutReport& doc, const QString& path);
void writePdf(const LaidOutReport& doc, QIODevice& out);

// A PDF file written a few pages at a time (PagePainter), through the
// program's one writer (platform/file_writer.h): into a temporary file in
// the same folder, which takes the file's name when the last page is
// written and the file is whole and on the disk (commit). A writer that
// goes without commit leaves no file behind, and an earlier file of that
// name as it was; `claimed`: the name was made for this PDF
// (platform::claimPrintFile) and is given back then. Throws ReportFailure
// when the file cannot be written, naming it and the cause.
class PdfFileWriter {
public:
    PdfFileWriter(const LaidOutReport& doc, const QString& path, bool claimed = false);
    ~PdfFileWriter();
    PdfFileWriter(const PdfFileWriter&) = delete;
    PdfFileWriter& operator=(const PdfFileWriter&) = delete;

    int total() const;
    int done() const;
    bool paintSome(int budgetMs);
    // After the last page: the file takes its name.
    void commit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// One page as an image of the given resolution, on white paper.
QImage pageImage(const LaidOutReport& doc, int page, double dpi, TextCuts cuts = TextCuts::WhereGlyphsReach);

} // namespace tsl::reports
