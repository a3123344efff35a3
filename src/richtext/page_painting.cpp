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

// ---- Paragraph borders ----------------------------------------------------------------

namespace {
constexpr int kBorderGapTwips = 40;
} // namespace

std::vector<int> borderedBlocks(const QTextDocument* d) {
    std::vector<int> out;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().intProperty(rtfprop::BorderSides) != 0) out.push_back(b.blockNumber());
    return out;
}

namespace {

void paintBorder(QPainter& p, QTextDocument* d, const QTextBlock& b, const QRectF& clip) {
    const QTextBlockFormat f = b.blockFormat();
    const int sides = f.intProperty(rtfprop::BorderSides);
    if (!sides) return;
    QRectF r = d->documentLayout()->blockBoundingRect(b);
    if (!r.intersects(clip)) return;
    const double w = std::max(0.5, twipsToLayout(std::max(1, f.intProperty(rtfprop::BorderWidth))));
    // A little room between the text and its border, as word processors leave.
    const double gap = twipsToLayout(kBorderGapTwips);
    r.adjust(-gap, -gap, gap, gap);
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

void paintBorders(QPainter& p, QTextDocument* d, const std::vector<int>& blocks, const QRectF& clip) {
    for (int n : blocks) paintBorder(p, d, d->findBlockByNumber(n), clip);
}

void paintParagraphBorders(QPainter& p, QTextDocument* d, const QRectF& clip) {
    paintBorders(p, d, borderedBlocks(d), clip);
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
// The first block that can reach into a band starting at top: the one the
// layout finds there (the first of its outermost table, when it is in one),
// and the one before it.
QTextBlock firstBlockFrom(QTextDocument* d, double top) {
    const int at = d->documentLayout()->hitTest(QPointF(0, top), Qt::FuzzyHit);
    if (at < 0) return d->begin();
    QTextFrame* outer = nullptr;
    for (QTextFrame* f = d->frameAt(at); f && f != d->rootFrame(); f = f->parentFrame()) outer = f;
    const QTextBlock b = d->findBlock(outer ? outer->firstPosition() : at);
    return b.previous().isValid() ? b.previous() : b;
}
} // namespace

void paintListMarkers(QPainter& p, QTextDocument* d, const QRectF& clip, const QColor& fallback) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    QPaintDevice* device = layout->paintDevice();
    for (QTextBlock b = firstBlockFrom(d, clip.top()); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.top() > clip.bottom() && d->frameAt(b.position()) == d->rootFrame()) break;
        const QTextBlockFormat bf = b.blockFormat();
        if (!b.textList() || !hasOwnListMarker(bf) || !b.isVisible()) continue;
        if (r.bottom() < clip.top() || r.top() > clip.bottom()) continue;
        const QTextLayout* tl = b.layout();
        if (!tl || tl->lineCount() == 0) continue;
        const QString text = listMarkerText(b);
        if (text.isEmpty()) continue;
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
        if (!line.isValid()) continue;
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
}

} // namespace tsl::richtext
