#include "richtext/page_layout.h"
#include "richtext/page_layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace tsl::richtext {

// ---- Units ----------------------------------------------------------------------------

double layoutDpi() {
    // Measured rather than assumed: the layout scales a length given in its
    // own units by (device dpi / its resolution) when it lays out for a
    // device, so a margin laid out for a device of known resolution tells
    // the resolution it works in.
    static const double dpi = [] {
        QTextDocument d;
        d.setPlainText(QStringLiteral("x"));
        QTextFrameFormat ff = d.rootFrame()->frameFormat();
        ff.setMargin(0);
        ff.setLeftMargin(1000);
        d.rootFrame()->setFrameFormat(ff);
        QImage device(1, 1, QImage::Format_RGB32);
        const int probe = 960;
        device.setDotsPerMeterX(qRound(probe / 0.0254));
        device.setDotsPerMeterY(qRound(probe / 0.0254));
        d.documentLayout()->setPaintDevice(&device);
        d.markContentsDirty(0, d.characterCount());
        const double x = d.documentLayout()->blockBoundingRect(d.firstBlock()).x();
        d.documentLayout()->setPaintDevice(nullptr);
        if (x <= 0) return 96.0;
        return std::round(1000.0 * device.logicalDpiX() / x * 100.0) / 100.0;
    }();
    return dpi;
}

PageGeometry PageGeometry::of(const PageSetup& page) {
    double w = std::max(page.paperWidth, 1440), h = std::max(page.paperHeight, 1440);
    if (page.landscape && w < h) std::swap(w, h);
    // Margins that leave less than half an inch of text are cut back.
    auto fit = [](double a, double b, double room) {
        a = std::max(a, 0.0);
        b = std::max(b, 0.0);
        const double spare = room - 720;
        if (a + b > spare) {
            const double k = spare > 0 && a + b > 0 ? spare / (a + b) : 0;
            a *= k;
            b *= k;
        }
        return std::pair(a, b);
    };
    const auto [l, r] = fit(page.marginLeft, page.marginRight, w);
    const auto [t, b] = fit(page.marginTop, page.marginBottom, h);
    PageGeometry g;
    g.paper = QSizeF(twipsToLayout(w), twipsToLayout(h));
    g.margins = QMarginsF(twipsToLayout(l), twipsToLayout(t), twipsToLayout(r), twipsToLayout(b));
    g.headerTop = twipsToLayout(std::clamp(page.headerDistance, 0, int(h / 2)));
    g.footerBottom = twipsToLayout(std::clamp(page.footerDistance, 0, int(h / 2)));
    return g;
}

// ---- Sections -------------------------------------------------------------------------

PageSetup sectionPageSetup(const RichDocument& doc, int section) {
    // The section's own first paragraph, or the set-up of the nearest section
    // before that has one: walked up to the section only.
    PageSetup page = doc.page;
    if (section <= 0) return page;
    int at = 0;
    for (QTextBlock b = doc.body()->firstBlock().next(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (!f.boolProperty(rtfprop::SectionBreakBefore)) continue;
        const QVariant v = f.property(rtfprop::SectionPage);
        if (v.canConvert<PageSetup>()) page = v.value<PageSetup>();
        if (++at == section) return page;
    }
    return doc.page;
}

namespace {
// The positions at which the body's sections start (the first is 0).
std::vector<int> sectionStarts(const QTextDocument* body) {
    std::vector<int> starts{0};
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next())
        if (b.position() > 0 && b.blockFormat().boolProperty(rtfprop::SectionBreakBefore))
            starts.push_back(b.position());
    return starts;
}
} // namespace

int sectionCount(const QTextDocument* body) { return int(sectionStarts(body).size()); }

bool setPageMargins(QTextDocument* body, const QMarginsF& m) {
    QTextFrameFormat ff = body->rootFrame()->frameFormat();
    auto same = [](double a, double b) { return std::abs(a - b) < 0.01; };
    if (same(ff.leftMargin(), m.left()) && same(ff.rightMargin(), m.right()) && same(ff.topMargin(), m.top()) &&
        same(ff.bottomMargin(), m.bottom()) && ff.padding() == 0 && ff.border() == 0)
        return false;
    ff.setPadding(0);
    ff.setBorder(0);
    ff.setLeftMargin(m.left());
    ff.setRightMargin(m.right());
    ff.setTopMargin(m.top());
    ff.setBottomMargin(m.bottom());
    body->rootFrame()->setFrameFormat(ff);
    return true;
}

std::unique_ptr<QTextDocument> laidOutCopy(const QTextDocument* source, const QMarginsF& margins,
                                           const QSizeF& pageSize) {
    std::unique_ptr<QTextDocument> d = selfContainedDocument();
    d->setUndoRedoEnabled(false);
    d->setDefaultFont(source->defaultFont());
    d->setDefaultTextOption(source->defaultTextOption());
    d->setIndentWidth(source->indentWidth());
    d->setDefaultStyleSheet(source->defaultStyleSheet());
    d->rootFrame()->setFrameFormat(source->rootFrame()->frameFormat());
    d->setUseDesignMetrics(true);
    setPageMargins(d.get(), margins);
    d->setPageSize(pageSize);
    // Its pictures first: the layout sizes them as it meets them.
    for (QTextBlock b = source->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QUrl url(f.toImageFormat().name());
            if (d->resource(QTextDocument::ImageResource, url).isValid()) continue;
            const QVariant v = source->resource(QTextDocument::ImageResource, url);
            if (v.isValid()) d->addResource(QTextDocument::ImageResource, url, v);
        }
    // The layout, with the program's object handlers (hidden text and the
    // other inline objects draw only through them), on the empty document;
    // then the text, laid out as it comes in. (A layout made for a document
    // that holds its text lays it out bit by bit, and a table that one bit
    // ends in is laid out again, whole, by the next.)
    registerObjectHandlers(d.get());
    const QTextCursor from(const_cast<QTextDocument*>(source));
    QTextCursor to(d.get());
    if (source->isEmpty()) {
        if (const QTextBlockFormat f = from.blockFormat(); f.isValid() && !f.isEmpty()) to.setBlockFormat(f);
        if (const QTextCharFormat f = from.blockCharFormat(); f.isValid() && !f.isEmpty()) to.setBlockCharFormat(f);
    } else {
        to.insertFragment(QTextDocumentFragment(source));
    }
    return d;
}

} // namespace tsl::richtext
