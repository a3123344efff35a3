/*
 * Builds a page's header and footer from their rich-text parts and paints them on each page. The
 * constructor lays out a copy of each non-empty part at the text's width and notes whether it
 * holds page fields or decorations. part() picks the first-page pair only when the setup has a
 * title page. bodyMargins() widens the page margins so the text clears the tallest header and
 * footer. paint() refreshes page fields and then draws each part at its fixed distance from the
 * paper's top or bottom.
 */
#include "richtext/page_layout.h"
#include "richtext/page_layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace tsl::richtext {

// ---- Headers and footers --------------------------------------------------------------

struct HeaderFooterSet::Part {
    // An owned copy laid out at the text width; height() reads its laid-out size.
    std::unique_ptr<QTextDocument> doc;
    // True when the copy holds page fields, which paintPart refreshes before each draw.
    bool fields = false;
    bool decorated = false;
    double height() const { return doc->documentLayout()->documentSize().height(); }
};

HeaderFooterSet::HeaderFooterSet(const RichDocument& doc, const PageSetup& page)
    : HeaderFooterSet(doc.headerFooter(0), page) {}

HeaderFooterSet::HeaderFooterSet(const HeaderFooterParts& parts, const PageSetup& page)
    : geo_(PageGeometry::of(page)), titlePage_(page.titlePage) {
    // An empty source gives nullptr, so its height reads 0 and paintPart skips it.
    auto make = [&](QTextDocument* src) -> std::unique_ptr<Part> {
        if (isEmptyDocument(src)) return nullptr;
        auto p = std::make_unique<Part>();
        p->doc = laidOutCopy(src, QMarginsF(), QSizeF(geo_.textWidth(), -1));
        fitRowHeights(p->doc.get());
        p->fields = hasPageFields(p->doc.get());
        // Fields get an empty context here, before any paint supplies the page's own.
        if (p->fields) updatePageFields(p->doc.get(), PageFieldContext{});
        p->decorated = hasDecorations(p->doc.get());
        return p;
    };
    header_ = make(parts.header);
    footer_ = make(parts.footer);
    firstHeader_ = make(parts.firstHeader);
    firstFooter_ = make(parts.firstFooter);
}

HeaderFooterSet::~HeaderFooterSet() = default;

// Without a title page, the first page uses the ordinary header and footer as well.
HeaderFooterSet::Part* HeaderFooterSet::part(bool header, bool firstPage) const {
    if (firstPage && titlePage_) return header ? firstHeader_.get() : firstFooter_.get();
    return header ? header_.get() : footer_.get();
}

double HeaderFooterSet::headerHeight(bool firstPage) const {
    const Part* p = part(true, firstPage);
    return p ? p->height() : 0;
}

double HeaderFooterSet::footerHeight(bool firstPage) const {
    const Part* p = part(false, firstPage);
    return p ? p->height() : 0;
}

QMarginsF HeaderFooterSet::bodyMargins() const {
    QMarginsF m = geo_.margins;
    // A little space between a header or footer and the text.
    const double gap = twipsToLayout(120);
    // Both variants count, so the body margins are the same on every page.
    const double header = std::max(headerHeight(false), headerHeight(true));
    const double footer = std::max(footerHeight(false), footerHeight(true));
    if (header > 0) m.setTop(std::max(m.top(), geo_.headerTop + header + gap));
    if (footer > 0) m.setBottom(std::max(m.bottom(), geo_.footerBottom + footer + gap));
    // The text keeps at least an inch of height.
    const double room = geo_.paper.height() - twipsToLayout(1440);
    // Example: with room 900, top 600 and bottom 600, k is 0.75, giving 450 and 450.
    if (m.top() + m.bottom() > room && room > 0) {
        const double k = room / (m.top() + m.bottom());
        m.setTop(m.top() * k);
        m.setBottom(m.bottom() * k);
    }
    return m;
}

void HeaderFooterSet::paintPart(QPainter& p, Part* part, bool footer, const PageFieldContext& ctx) {
    if (!part) return;
    if (part->fields) updatePageFields(part->doc.get(), ctx);
    // A footer's bottom edge sits footerBottom above the paper's bottom edge.
    const double top = footer ? geo_.paper.height() - geo_.footerBottom - part->height() : geo_.headerTop;
    p.save();
    p.translate(geo_.margins.left(), top);
    QAbstractTextDocumentLayout::PaintContext c;
    c.palette = printPalette();
    // In the translated coordinates this clip covers the whole paper.
    c.clip = QRectF(-geo_.margins.left(), -top, geo_.paper.width(), geo_.paper.height());
    part->doc->documentLayout()->draw(&p, c);
    if (part->decorated) paintDecorations(p, part->doc.get(), c.clip);
    p.restore();
}

void HeaderFooterSet::paint(QPainter& p, bool firstPage, const PageFieldContext& ctx) {
    paintPart(p, part(true, firstPage), false, ctx);
    paintPart(p, part(false, firstPage), true, ctx);
}

} // namespace tsl::richtext
