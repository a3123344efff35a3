/*
 * Makes table rows as high as the RowHeight property asks by giving each cell extra top or bottom
 * padding, since the text layout has no row height of its own. fitRowHeights gathers every table,
 * measures each cell's laid-out text with cellTextHeight and blockEnd, and sets the padding that
 * fills the row. Cells whose row has no height get their own padding taken away again.
 * hasRowHeights lets every entry point return early for documents with none of this, and the
 * tables are marked dirty afterwards so that the layout picks up the new paddings.
 */
#include "richtext/page_layout.h"
#include "richtext/page_layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace tsl::richtext {

// Walks the frame tree depth first and records each table before the tables in its cells, so the
// list read backwards visits inner tables before the tables that hold them.
void collectTables(QTextFrame* frame, std::vector<QTextTable*>& out) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) out.push_back(t);
        collectTables(child, out);
    }
}

namespace {

// Where the layout ends a paragraph (device units of its layout): after its
// last line as far as it moves the next one down, with its line spacing.
double blockEnd(QAbstractTextDocumentLayout* layout, const QTextBlock& b, double scaling) {
    const QRectF r = layout->blockBoundingRect(b);
    const QTextLayout* tl = b.layout();
    if (!tl || tl->lineCount() == 0) return r.bottom();
    const QTextBlockFormat f = b.blockFormat();
    // y advances by each line's own ascent, descent and leading under the paragraph's line-height
    // rule; bottom is where the last line's full height ends. The larger of the two is the
    // paragraph's end.
    double y = 0, bottom = 0;
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        const double raw = std::ceil(line.ascent() + line.descent() + line.leading());
        bottom = y + f.lineHeight(line.height(), scaling);
        y += f.lineHeight(raw, scaling);
    }
    return r.top() + std::max(y, bottom);
}

// The height of a cell's text (device units), as the layout stacks it.
double cellTextHeight(QAbstractTextDocumentLayout* layout, const QTextTableCell& cell, double scaling) {
    // The text's height runs from the top of the cell's first item to the lowest bottom of any
    // item, frames (nested tables) included; an empty cell gives 0.
    double top = 0, bottom = 0;
    bool first = true;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        double itemTop = 0, itemBottom = 0;
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF r = layout->frameBoundingRect(frame);
            itemTop = r.top();
            itemBottom = r.bottom();
        } else {
            const QTextBlock b = it.currentBlock();
            itemTop = layout->blockBoundingRect(b).top();
            itemBottom = blockEnd(layout, b, scaling);
        }
        if (first) top = itemTop;
        bottom = first ? itemBottom : std::max(bottom, itemBottom);
        first = false;
    }
    return std::max(0.0, bottom - top);
}

bool samePadding(const QTextTableCellFormat& f, QTextFormat::Property p, double want) {
    // A negative want means the cell should have no padding of its own. Otherwise the padding must
    // be set and within 0.75 of want, so tiny layout differences do not cause repeated format
    // changes.
    if (want < 0) return !f.hasProperty(p);
    return f.hasProperty(p) && std::abs(f.doubleProperty(p) - want) < 0.75;
}

} // namespace

bool hasRowHeights(const QTextDocument* d) {
    std::vector<QTextTable*> tables;
    collectTables(d->rootFrame(), tables);
    for (QTextTable* t : tables)
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextCharFormat f = t->cellAt(r, c).format();
                // Padding already on a cell also counts, so a table whose row heights were removed
                // still gets its fitted paddings cleared.
                if (f.intProperty(rtfprop::RowHeight) != 0 || f.hasProperty(QTextFormat::TableCellTopPadding) ||
                    f.hasProperty(QTextFormat::TableCellBottomPadding))
                    return true;
            }
    return false;
}

void layOutRowHeightsAgain(QTextDocument* d) {
    if (!hasRowHeights(d)) return;
    std::vector<QTextTable*> tables;
    collectTables(d->rootFrame(), tables);
    for (QTextTable* t : tables) d->markContentsDirty(t->firstPosition(), t->lastPosition() - t->firstPosition());
}

bool fitRowHeights(QTextDocument* d, const std::function<void()>& beforeChange) {
    if (!hasRowHeights(d)) return false;
    std::vector<QTextTable*> tables;
    collectTables(d->rootFrame(), tables);
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    // The layout's lengths of a device of another resolution (a zoom) are
    // those of the text scaled.
    const QPaintDevice* device = layout->paintDevice();
    // scale turns device lengths of the measured text into layout units; scaling is the factor
    // that QTextBlockFormat::lineHeight expects, relative to 96 dpi.
    const double scale = device ? device->logicalDpiY() / layoutDpi() : 1.0;
    const double scaling = device ? device->logicalDpiY() / 96.0 : 1.0;
    bool changed = false;
    // The tables in cells first: their height is part of their cell's text.
    for (auto t = tables.rbegin(); t != tables.rend(); ++t) {
        QTextTable* table = *t;
        // (The layout does not always lay a table out again when only its
        // cells' formats changed: it is laid out afresh after they did. The
        // heights of the cells' text do not depend on it.)
        auto layOutAgain = [&] {
            d->markContentsDirty(table->firstPosition(), table->lastPosition() - table->firstPosition());
        };
        bool tableChanged = false;
        const double padding = table->format().cellPadding();
        for (int r = 0; r < table->rows(); ++r) {
            // Both signs of RowHeight (at least, exactly) are fitted the same way: the tallest
            // absolute value among the cells that start in this row.
            int height = 0;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    height = std::max(height, std::abs(cell.format().intProperty(rtfprop::RowHeight)));
            }
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                // A spanned cell is returned for every grid position it covers; only its own
                // top-left position handles it, so each cell is changed at most once.
                if (cell.row() != r || cell.column() != c) continue;
                QTextTableCellFormat f = cell.format().toTableCellFormat();
                double top = -1, bottom = -1;   // no padding of its own
                // Cells spanning several rows keep no padding of their own. For example, with room
                // 20 and padding 4, a middle-aligned cell gets 14 above and 14 below, a
                // bottom-aligned one 24 above and 4 below, and any other 4 above and 24 below.
                if (height > 0 && cell.rowSpan() == 1) {
                    const double text = cellTextHeight(layout, cell, scaling) / scale;
                    const double room = std::max(0.0, twipsToLayout(height) - text - 2 * padding);
                    switch (f.verticalAlignment()) {
                    case QTextCharFormat::AlignMiddle: top = bottom = padding + room / 2; break;
                    case QTextCharFormat::AlignBottom: top = padding + room; bottom = padding; break;
                    default: top = padding; bottom = padding + room; break;
                    }
                }
                if (samePadding(f, QTextFormat::TableCellTopPadding, top) &&
                    samePadding(f, QTextFormat::TableCellBottomPadding, bottom))
                    continue;
                // beforeChange runs once, before the document's first format change, and never
                // when nothing changes.
                if (!changed && beforeChange) beforeChange();
                changed = tableChanged = true;
                if (top < 0) {
                    f.clearProperty(QTextFormat::TableCellTopPadding);
                    f.clearProperty(QTextFormat::TableCellBottomPadding);
                } else {
                    f.setTopPadding(top);
                    f.setBottomPadding(bottom);
                }
                cell.setFormat(f);
            }
        }
        if (tableChanged) layOutAgain();
    }
    return changed;
}

} // namespace tsl::richtext
