#pragma once
// The laid-out report: its pages, each a list of items placed in millimetres
// from the paper's top left corner, with every field already replaced by its
// value. The layout takes two passes. The first runs the datasets (their rows
// kept compact, report_rows.h), places the bands and breaks the pages; of
// each band it places it keeps only which band it is, the rows it was filled
// from and where it stands, not its items. Once the page count is known, the
// second pass lays out a page when it is shown, printed or written to a PDF,
// from what the first kept, and puts the page numbers and counts into its
// texts: the same items in the same places as a layout that kept them all,
// while a report holds little more than its rows. Painting (report_paint.h)
// only draws the items, the same way on every device.
#include "reports/report_definition.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QVariant>

#include <memory>

namespace tsl::reports {

class RowSource;
class PagePlan;

struct PageItem {
    enum Kind : quint8 { Text, Line, Box, Image };
    Kind kind = Text;
    bool pageFields = false;  // while its page is laid out: the text still holds page-number marks
    QRectF rect;              // Text, Box, Image
    QLineF line;              // Line
    QString text;
    QFont font;
    int flags = 0;            // Qt alignment and wrapping of the text
    QColor color = Qt::black;
    QColor fill;              // invalid: none
    double pen = 0;           // outline width (mm); 0 none
    double padding = 0;
    QImage image;
    int sourceLine = 0;       // the element's line in the report file
    bool overflows = false;   // Text: the text does not fit its box (report_layout.cpp, fitsBox)
};

// A text that did not fit its box: its page (from 0), the line of the report
// file that placed it, and the text as printed.
struct TextOverflow {
    int page = 0;
    int sourceLine = 0;
    QString text;
};

struct LaidOutReport {
    QString title;
    PageSetup page;

    int pageCount() const;
    // The items of a page (from 0), in the order they are painted, laid out
    // from the report's rows (none outside the pages).
    QList<PageItem> pageItems(int page) const;
    // The texts of a page from top to bottom and left to right, one per line
    // (for searching and for tests).
    QString pageText(int page) const;
    // The texts that do not fit their boxes: wider than the box (inside its
    // padding), or with more lines than its height holds. A report whose
    // values may be long gives them "grow" (docs/report-format.md).
    QList<TextOverflow> overflows() const;

    // What the first pass kept: the rows and the bands of every page. Copies
    // of a report share it; it goes with the last of them, and the memory it
    // took goes back to the system. A report is laid out on one thread at a
    // time.
    std::shared_ptr<PagePlan> plan;
};

// Lays the report out with the parameters' values (a null value for a
// parameter that was given none) and the rows of `source`. `now` gives the
// {Date} and {Time} fields. Throws ReportFailure for a field the datasets do
// not have, and whatever the source throws.
LaidOutReport layoutReport(const ReportDefinition& def, const QVariantList& parameterValues, RowSource& source,
                           const QDateTime& now);

// Hands the memory the program has freed back to the system (glibc keeps
// freed memory for later otherwise): when a report goes, with its rows, and
// after a document is painted.
void releaseFreeMemory();

// The font of a text style, set up to measure the same on every device.
QFont reportFont(const TextStyle& style);

// The formatted text of a value: a number format ("0.000": that many
// decimals), a date or time format of Qt ("dd MMM yyyy", for values that are
// dates or ISO date texts), "long" (a date in the language's own form with
// its month written out), or nothing (a date or time stamp in the
// language's own form with its month abbreviated, the time after it; any
// other value as it stands: a text that looks like a date is no date).
QString formatValue(const QVariant& value, const QString& format);

} // namespace tsl::reports
