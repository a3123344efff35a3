#pragma once
// What the files of the paginator (page_layout.h) share among themselves:
// the runs of a page field, the colours a page is painted in, the tables of
// a part and its paragraphs with a border.
#include <QLineF>
#include <QMarginsF>
#include <QPen>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTextBlock;
class QTextDocument;
class QTextFrame;
class QTextTable;

namespace tsl::richtext {

// A page field: its run of text, its instruction and its format.
struct FieldRange {
    int start = 0;
    int length = 0;
    QString instruction;
    QTextCharFormat format;
};

// The runs of text that belong to one page field, in document order.
std::vector<FieldRange> pageFieldRanges(const QTextDocument* d);
// Replaces the text of one field; true when it changed.
bool setFieldText(QTextDocument* d, const FieldRange& r, const QString& text);

// Black on white, whatever the screen's colours.
QPalette printPalette();

// The tables in the frame and in its frames, outer ones first.
void collectTables(QTextFrame* frame, std::vector<QTextTable*>& out);

// Calls f for each paragraph of the part that the layout places within the
// band of clip (top to bottom), with its box: walked from the one the
// layout finds at the band's top, in a table from the row there, so that a
// page of a long document or table costs what it shows.
void forEachBlockIn(QTextDocument* d, const QRectF& clip,
                    const std::function<void(const QTextBlock&, const QRectF&)>& f);

// A table row that the layout ends a page with while the row after it
// starts the next page: the layout draws the row down to the page's text
// end, without its bottom line (a row's cells reach to where the next row
// starts). The part of the table below the row's own bottom on this page,
// to be left out, and the row's bottom line, cell by cell, to be drawn.
struct RowAtPageEnd {
    QRectF rest;
    std::vector<std::pair<QLineF, QPen>> bottomLines;
};
// Such rows of the page that ends at pageEnd (its text at textBottom), in
// the part's layout coordinates.
std::vector<RowAtPageEnd> rowsEndingPage(QTextDocument* d, double textBottom, double pageEnd);

// True when a paragraph of the part has a border, or a number or bullet
// that paintDecorations draws: a copy laid out for pages that has none is
// not walked for them page by page.
bool hasDecorations(const QTextDocument* d);

// A copy of a part (or of the text of one run of sections) laid out once
// on pages of pageSize (a height of -1: one page as long as the text) with
// the margins. Everything that moves its text (design metrics, the root
// frame's margins, the page size, its pictures) is set before the text
// comes in, and the text comes into a document whose layout is made: each
// change after would lay the whole text out again (a table at once,
// whole), and a layout made for a document that holds its text lays a
// table out twice.
std::unique_ptr<QTextDocument> laidOutCopy(const QTextDocument* source, const QMarginsF& margins,
                                           const QSizeF& pageSize);

} // namespace tsl::richtext
