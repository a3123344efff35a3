#include "richtext/page_layout.h"
#include "richtext/page_layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>

namespace tsl::richtext {

QPalette printPalette() {
    QPalette pal;
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    return pal;
}

// ---- The paragraphs within a band ---------------------------------------------------------

namespace {

QRectF cellTop(QAbstractTextDocumentLayout* layout, QTextTable* t, int row) {
    return layout->blockBoundingRect(t->cellAt(row, 0).firstCursorPosition().block());
}

void visitFrame(QTextDocument* d, QTextFrame* frame, const QRectF& clip,
                const std::function<void(const QTextBlock&, const QRectF&)>& f);

// The blocks and frames of one frame's level (a cell's, a frame's) in order.
void visitItems(QTextDocument* d, QTextFrame::iterator it, const QRectF& clip,
                const std::function<void(const QTextBlock&, const QRectF&)>& f) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            visitFrame(d, child, clip, f);
            continue;
        }
        const QTextBlock b = it.currentBlock();
        const QRectF r = layout->blockBoundingRect(b);
        if (r.bottom() >= clip.top() && r.top() <= clip.bottom()) f(b, r);
    }
}

void visitFrame(QTextDocument* d, QTextFrame* frame, const QRectF& clip,
                const std::function<void(const QTextBlock&, const QRectF&)>& f) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    const QRectF box = layout->frameBoundingRect(frame);
    if (box.bottom() < clip.top() || box.top() > clip.bottom()) return;
    auto* t = qobject_cast<QTextTable*>(frame);
    if (!t) {
        visitItems(d, frame->begin(), clip, f);
        return;
    }
    // Rows stand one below the other: the first that can reach the band is
    // found by halving, and the rows are walked until one starts below it.
    int lo = 0, hi = t->rows() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (cellTop(layout, t, mid).top() <= clip.top()) lo = mid;
        else hi = mid - 1;
    }
    // (A cell spanning rows from above the band is met in the band's first row.)
    for (int row = lo; row < t->rows(); ++row) {
        if (row > lo && cellTop(layout, t, row).top() > clip.bottom()) break;
        for (int c = 0; c < t->columns();) {
            const QTextTableCell cell = t->cellAt(row, c);
            if (!cell.isValid()) break;
            const QTextCharFormat cf = cell.format();
            c += std::max(1, cf.tableCellColumnSpan());
            if (cf.tableCellRowSpan() > 1 && row != lo && cell.row() != row) continue;
            visitItems(d, cell.begin(), clip, f);
        }
    }
}

} // namespace

void forEachBlockIn(QTextDocument* d, const QRectF& clip,
                    const std::function<void(const QTextBlock&, const QRectF&)>& f) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    QTextFrame* root = d->rootFrame();
    // The frame of the body's own level (a table) that holds a position.
    auto outerFrame = [&](int position) {
        QTextFrame* outer = nullptr;
        for (QTextFrame* fr = d->frameAt(position); fr && fr != root; fr = fr->parentFrame()) outer = fr;
        return outer;
    };
    // Where the item of the body's own level at a position starts: they
    // stand one below the other, so the last that starts above the band is
    // found by halving the positions.
    auto topAt = [&](int position) {
        if (QTextFrame* outer = outerFrame(position)) return layout->frameBoundingRect(outer).top();
        return layout->blockBoundingRect(d->findBlock(position)).top();
    };
    int lo = 0, hi = std::max(0, d->characterCount() - 1);
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (topAt(mid) <= clip.top()) lo = mid;
        else hi = mid - 1;
    }
    QTextFrame* first = outerFrame(lo);
    QTextBlock b = d->findBlock(first ? first->firstPosition() - 1 : lo);
    if (b.previous().isValid()) b = b.previous();
    while (b.isValid()) {
        if (QTextFrame* outer = outerFrame(b.position())) {
            if (layout->frameBoundingRect(outer).top() > clip.bottom()) break;
            visitFrame(d, outer, clip, f);
            b = d->findBlock(outer->lastPosition() + 1);
            continue;
        }
        const QRectF r = layout->blockBoundingRect(b);
        if (r.top() > clip.bottom()) break;
        if (r.bottom() >= clip.top()) f(b, r);
        b = b.next();
    }
}

// ---- Paragraph borders ----------------------------------------------------------------

namespace {

constexpr int kBorderGapTwips = 40;

void paintBorder(QPainter& p, QTextDocument* d, const QTextBlock& b, const QRectF& clip) {
    const QTextBlockFormat f = b.blockFormat();
    const int sides = f.intProperty(rtfprop::BorderSides);
    if (!sides) return;
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    QRectF r = layout->blockBoundingRect(b);
    // (A layout for a device of another resolution, a zoom, has its lengths scaled.)
    const QPaintDevice* device = layout->paintDevice();
    const double scale = device ? device->logicalDpiY() / layoutDpi() : 1.0;
    const double w = std::max(0.5, twipsToLayout(std::max(1, f.intProperty(rtfprop::BorderWidth)))) * scale;
    // A little room between the text and its border, as word processors leave.
    const double gap = twipsToLayout(kBorderGapTwips) * scale;
    r.adjust(-gap, -gap, gap, gap);
    // (Drawn where it stands, outside its paragraph too: a part of the view
    // painted again over the line draws it again.)
    if (!r.adjusted(-w, -w, w, w).intersects(clip)) return;
    QColor colour = f.property(rtfprop::BorderColor).value<QColor>();
    if (!colour.isValid()) colour = Qt::black;
    p.save();
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::FlatCap));
    if (sides & 1) p.drawLine(r.topLeft(), r.topRight());
    if (sides & 2) p.drawLine(r.bottomLeft(), r.bottomRight());
    if (sides & 4) p.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & 8) p.drawLine(r.topRight(), r.bottomRight());
    p.restore();
}

} // namespace

void paintParagraphBorders(QPainter& p, QTextDocument* d, const QRectF& clip) {
    // (A border stands a little outside its paragraph.)
    const QPaintDevice* zoom = d->documentLayout()->paintDevice();
    const double room = paragraphBorderRoom() * 2 * (zoom ? zoom->logicalDpiY() / layoutDpi() : 1.0);
    forEachBlockIn(d, clip.adjusted(0, -room, 0, room), [&](const QTextBlock& b, const QRectF&) {
        if (b.blockFormat().intProperty(rtfprop::BorderSides) != 0) paintBorder(p, d, b, clip);
    });
}

// The gap and half of the widest line the Borders dialog gives (the line is
// drawn on the gap's edge), and a pixel for the pen's rounding.
double paragraphBorderRoom() { return twipsToLayout(kBorderGapTwips + 60) + 1; }

// ---- List numbers and bullets ---------------------------------------------------------

QTextCharFormat listMarkerFormat(const QTextBlock& b) {
    // What the paragraph's text shares (its mark's format when it has no
    // text), as plain text: no underline, link or object of its own. A word
    // made bold, italic, larger or coloured does not carry over to the number
    // or bullet; a whole paragraph so made does, as in word processors.
    QTextCharFormat f;
    bool any = false;
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment part = it.fragment();
        if (!part.isValid() || part.length() == 0) continue;
        const QTextCharFormat cf = part.charFormat();
        if (cf.objectType() != QTextFormat::NoObject || cf.isImageFormat()) continue;   // a picture, hidden text
        if (!any) {
            f = cf;
            any = true;
            continue;
        }
        const QMap<int, QVariant> props = f.properties();
        for (auto p = props.cbegin(); p != props.cend(); ++p)
            if (!cf.hasProperty(p.key()) || cf.property(p.key()) != p.value()) f.clearProperty(p.key());
    }
    if (!any) f = b.charFormat();
    f.setUnderlineStyle(QTextCharFormat::NoUnderline);
    f.setFontStrikeOut(false);
    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    f.setAnchor(false);
    f.clearProperty(QTextFormat::AnchorHref);
    f.clearProperty(QTextFormat::ObjectType);
    f.clearProperty(QTextFormat::BackgroundBrush);
    for (int p : {rtfprop::FieldInstruction, rtfprop::HiddenText, rtfprop::FootnoteRef, rtfprop::FootnoteMark})
        f.clearProperty(p);
    return f;
}

double listMarkerWidth(const QTextBlock& b) {
    const QString text = listMarkerText(b);
    if (text.isEmpty()) return 0;
    return QFontMetricsF(listMarkerFormat(b).font()).horizontalAdvance(text);
}

namespace {

// The number or bullet of a list paragraph, laid out at r.
void paintMarker(QPainter& p, const QTextBlock& b, const QRectF& r, QPaintDevice* device, const QColor& fallback) {
    const QTextBlockFormat bf = b.blockFormat();
    if (!b.textList() || !hasOwnListMarker(bf) || !b.isVisible()) return;
    const QTextLayout* tl = b.layout();
    if (!tl || tl->lineCount() == 0) return;
    const QString text = listMarkerText(b);
    if (text.isEmpty()) return;
    const QTextCharFormat cf = listMarkerFormat(b);
    QFont font = cf.font();
    if (device) font = QFont(font, device);
    QTextLayout marker(text, font, device);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    marker.setTextOption(option);
    marker.beginLayout();
    QTextLine line = marker.createLine();
    marker.endLayout();
    if (!line.isValid()) return;
    // (The layout measures a paragraph's indents in its own units on
    // every device, as here.)
    double x = r.left() + bf.leftMargin() + bf.doubleProperty(rtfprop::ListMarkerIndent);
    switch (b.textList()->format().intProperty(rtfprop::ListNumberAlign)) {
    case 1: x -= line.naturalTextWidth() / 2; break;
    case 2: x -= line.naturalTextWidth(); break;
    default: break;
    }
    const QTextLine first = tl->lineAt(0);
    const double baseline = r.top() + first.y() + first.ascent();
    p.save();
    const QBrush fg = cf.foreground();
    p.setPen(fg.style() != Qt::NoBrush ? fg.color() : fallback);
    marker.draw(&p, QPointF(x, baseline - line.ascent()));
    p.restore();
}

} // namespace

void paintListMarkers(QPainter& p, QTextDocument* d, const QRectF& clip, const QColor& fallback) {
    QPaintDevice* device = d->documentLayout()->paintDevice();
    forEachBlockIn(d, clip, [&](const QTextBlock& b, const QRectF& r) { paintMarker(p, b, r, device, fallback); });
}

bool hasDecorations(const QTextDocument* d) {
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (f.intProperty(rtfprop::BorderSides) != 0 || (b.textList() && hasOwnListMarker(f))) return true;
    }
    return false;
}

void paintDecorations(QPainter& p, QTextDocument* d, const QRectF& clip, const QColor& fallback) {
    QPaintDevice* device = d->documentLayout()->paintDevice();
    // (A border stands a little outside its paragraph.)
    const QPaintDevice* zoom = d->documentLayout()->paintDevice();
    const double room = paragraphBorderRoom() * 2 * (zoom ? zoom->logicalDpiY() / layoutDpi() : 1.0);
    forEachBlockIn(d, clip.adjusted(0, -room, 0, room), [&](const QTextBlock& b, const QRectF& r) {
        if (b.blockFormat().intProperty(rtfprop::BorderSides) != 0) paintBorder(p, d, b, clip);
        if (r.bottom() >= clip.top() && r.top() <= clip.bottom()) paintMarker(p, b, r, device, fallback);
    });
}


// ---- Table rows at a page's end -----------------------------------------------------------

namespace {

// A cell's own padding on one side (layout units): its own, else the table's.
double cellPadding(const QTextTableCellFormat& f, QTextFormat::Property own, double table) {
    return f.hasProperty(own) ? f.doubleProperty(own) : table;
}

// The bottom line a cell shows: its own, else the table's.
QPen cellBottomLine(const QTextTableCellFormat& f, const QTextTableFormat& tf, double scale) {
    double width = 0;
    QBrush brush;
    if (f.hasProperty(QTextFormat::TableCellBottomBorder)) {
        width = f.doubleProperty(QTextFormat::TableCellBottomBorder);
        brush = f.brushProperty(QTextFormat::TableCellBottomBorderBrush);
        if (f.hasProperty(QTextFormat::TableCellBottomBorderStyle) &&
            f.intProperty(QTextFormat::TableCellBottomBorderStyle) == QTextFrameFormat::BorderStyle_None)
            width = 0;
    } else if (tf.borderStyle() != QTextFrameFormat::BorderStyle_None) {
        width = tf.border();
        brush = tf.borderBrush();
    }
    if (width <= 0) return QPen(Qt::NoPen);
    if (brush.style() == Qt::NoBrush) brush = QBrush(Qt::black);
    return QPen(brush, width * scale, Qt::SolidLine, Qt::FlatCap);
}

} // namespace

std::vector<RowAtPageEnd> rowsEndingPage(QTextDocument* d, double textBottom, double pageEnd) {
    std::vector<RowAtPageEnd> out;
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    const QPaintDevice* device = layout->paintDevice();
    const double scale = device ? device->logicalDpiY() / layoutDpi() : 1.0;
    // The table of the body's own level that the page's end falls in: the
    // last that starts before it (they stand one below the other).
    const QList<QTextFrame*> frames = d->rootFrame()->childFrames();
    auto it = std::partition_point(frames.cbegin(), frames.cend(), [&](QTextFrame* f) {
        return layout->frameBoundingRect(f).top() < pageEnd;
    });
    if (it == frames.cbegin()) return out;
    auto* t = qobject_cast<QTextTable*>(*(it - 1));
    if (!t) return out;
    if (layout->frameBoundingRect(t).bottom() <= pageEnd) return out;
    const QTextTableFormat tf = t->format();
    auto rowTop = [&](int row) {
        const QTextTableCell cell = t->cellAt(row, 0);
        const double pad = cellPadding(cell.format().toTableCellFormat(), QTextFormat::TableCellTopPadding,
                                       tf.cellPadding());
        return layout->blockBoundingRect(cell.firstCursorPosition().block()).top() - pad * scale;
    };
    // The last row that starts on this page, and the next one on a later page.
    int lo = 0, hi = t->rows() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (rowTop(mid) < pageEnd) lo = mid;
        else hi = mid - 1;
    }
    const int row = lo;
    if (row + 1 >= t->rows() || rowTop(row + 1) < pageEnd) return out;
    // The row's own bottom: that of its highest cell, its padding below
    // counted (the room of a row of a height of its own is that padding).
    RowAtPageEnd end;
    double bottom = -1, line = 0;
    struct Edge { double left, right; QPen pen; };
    std::vector<Edge> edges;
    for (int c = 0; c < t->columns();) {
        const QTextTableCell cell = t->cellAt(row, c);
        if (!cell.isValid()) break;
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        c += std::max(1, f.tableCellColumnSpan());
        if (f.tableCellRowSpan() > 1) continue;   // it goes on below the row
        const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
        const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
        const double pad = tf.cellPadding();
        bottom = std::max(bottom, last.bottom() + cellPadding(f, QTextFormat::TableCellBottomPadding, pad) * scale);
        const QPen pen = cellBottomLine(f, tf, scale);
        if (pen.style() != Qt::NoPen) line = std::max(line, pen.widthF());
        edges.push_back({first.left() - cellPadding(f, QTextFormat::TableCellLeftPadding, pad) * scale,
                         first.right() + cellPadding(f, QTextFormat::TableCellRightPadding, pad) * scale, pen});
    }
    // A row that reaches the page's text end is not drawn longer than it is.
    if (bottom < 0 || bottom + line >= textBottom - 0.5) return out;
    // (A cell's side lines stand on its edges, half outside: the bottom
    // line reaches their outer side.)
    for (const Edge& e : edges)
        if (e.pen.style() != Qt::NoPen) {
            const double w = e.pen.widthF(), y = bottom + w / 2;
            end.bottomLines.push_back({QLineF(e.left - w, y, e.right + w, y), e.pen});
        }
    // The band below the row to the page's text end: the table is all
    // there is across the page there.
    end.rest = QRectF(-1e6, bottom + line, 2e6, textBottom - bottom - line);
    out.push_back(std::move(end));
    return out;
}

} // namespace tsl::richtext
