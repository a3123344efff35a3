#pragma once
// The one paint of a laid-out report: the same drawing for the screen (page
// images), for PDF files and for the printer. Coordinates are millimetres
// from the paper's corner, turned into the device's dots by its resolution.
#include "reports/report_layout.h"

#include <QImage>
#include <QPageLayout>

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

// Writes the report as a PDF file, or to a device open for writing.
// Throws ReportFailure when the file cannot be written.
void writePdf(const LaidOutReport& doc, const QString& path);
void writePdf(const LaidOutReport& doc, QIODevice& out);

// One page as an image of the given resolution, on white paper.
QImage pageImage(const LaidOutReport& doc, int page, double dpi, TextCuts cuts = TextCuts::WhereGlyphsReach);

} // namespace tsl::reports
