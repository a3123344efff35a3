#pragma once
// What the files of the paginator (page_layout.h) share among themselves:
// the runs of a page field, the colours a page is painted in, the tables of
// a part and its paragraphs with a border.
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QTextFormat>

#include <vector>

class QPainter;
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

// The numbers of the part's paragraphs that have a border, and their
// borders painted within clip.
std::vector<int> borderedBlocks(const QTextDocument* d);
void paintBorders(QPainter& p, QTextDocument* d, const std::vector<int>& blocks, const QRectF& clip);

} // namespace tsl::richtext
