#include "richtext/page_layout.h"
#include "richtext/page_layout_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace tsl::richtext {

// ---- Paginator ------------------------------------------------------------------------

struct Paginator::Run {
    PageSetup setup;
    int headerFooter = 0;  // the key of the headers and footers its pages show
    PageGeometry geo;
    std::shared_ptr<HeaderFooterSet> hf;
    std::unique_ptr<QTextDocument> body;
    int start = 0, end = 0;  // positions of the document's body laid out here
    int firstPage = 0;
    int pages = 1;
    int maxPages = 1;  // the pages it may take
    bool fields = false;
    bool decorated = false;  // borders, or numbers and bullets of its own
    QMarginsF margins;       // of the body on its pages
};

namespace {

// The text of [start, end) of the body as a document of its own: a section
// (or sections) laid out on its own pages. Only the range is copied, so that
// the copies of all the sections together are as large as the body. `end` is
// the start of the next section's first paragraph, or the body's end.
std::unique_ptr<QTextDocument> copyRange(const QTextDocument* body, int start, int end) {
    std::unique_ptr<QTextDocument> d = selfContainedDocument();
    d->setUndoRedoEnabled(false);
    d->setDefaultFont(body->defaultFont());
    d->setDefaultTextOption(body->defaultTextOption());
    d->setIndentWidth(body->indentWidth());
    d->setDefaultStyleSheet(body->defaultStyleSheet());
    d->rootFrame()->setFrameFormat(body->rootFrame()->frameFormat());
    const int last = std::min(end, body->characterCount()) - 1;  // the range's last paragraph mark
    const QTextBlock source = body->findBlock(start);
    // Up to the range's last paragraph mark, without it: the copy has its own.
    // A table that ends the range is copied whole (the selection takes in
    // the table its end stands in), and the copy gets the empty paragraph that
    // follows every table.
    QTextCursor from(const_cast<QTextDocument*>(body));
    from.setPosition(start);
    from.setPosition(std::max(start, last), QTextCursor::KeepAnchor);
    const int length = from.selectionEnd() - from.selectionStart();
    if (length > 0) QTextCursor(d.get()).insertFragment(from.selection());
    if (length > 0 && d->characterCount() == length + 2) {
        // A selection that starts at a list item's start comes with an empty
        // paragraph before it: the item takes its place.
        const QTextBlock item = d->firstBlock().next();
        const QTextBlockFormat f = item.blockFormat();
        const QTextCharFormat cf = item.charFormat();
        QTextCursor c(d.get());
        c.deleteChar();
        c.setBlockFormat(f);
        c.setBlockCharFormat(cf);
    } else if (body->frameAt(start) == body->rootFrame()) {
        // Otherwise the copy's first paragraph has the format of the
        // paragraph the fragment went into: it takes its own again.
        QTextBlockFormat f = source.blockFormat();
        f.clearProperty(QTextFormat::ObjectIndex);
        QTextCursor c(d.get());
        c.setBlockFormat(f);
        c.setBlockCharFormat(source.charFormat());
        if (const QTextList* list = source.textList(); list && !d->firstBlock().textList())
            c.createList(list->format());
    }
    // Each list goes on counting from the number its first item here has in
    // the body, as the editor shows it.
    QSet<QTextList*> lists;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        QTextList* copy = b.textList();
        if (!copy || lists.contains(copy)) continue;
        lists.insert(copy);
        const QTextBlock original = body->findBlock(start + b.position());
        const QTextList* list = original.textList();
        if (!list) continue;
        auto startOf = [](const QTextListFormat& f) {
            return f.hasProperty(rtfprop::ListStart) ? f.intProperty(rtfprop::ListStart) : 1;
        };
        const int number = list->itemNumber(original) + startOf(list->format());
        QTextListFormat f = copy->format();
        if (number != startOf(f)) {
            f.setProperty(rtfprop::ListStart, number);
            copy->setFormat(f);
        }
    }
    // The pictures the range shows.
    QSet<QString> pictures;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat()) continue;
            const QString name = cf.toImageFormat().name();
            if (pictures.contains(name)) continue;
            pictures.insert(name);
            const QVariant v = body->resource(QTextDocument::ImageResource, QUrl(name));
            if (v.isValid()) d->addResource(QTextDocument::ImageResource, QUrl(name), v);
        }
    // The paragraph after a table that ends the range is the one the copy
    // keeps there, as the body does before the next section.
    const QTextBlock tail = d->lastBlock();
    if (tail != d->firstBlock() && tail.length() == 1 && tail.previous().isValid() &&
        d->frameAt(tail.previous().position()) != d->rootFrame()) {
        QTextCursor c(tail);
        c.setBlockFormat(QTextBlockFormat());
    }
    return d;
}

// Fills the body's page fields with the page each one stands on.
bool updateBodyFields(QTextDocument* d, int firstPage, double pageHeight, int pageCount, const QDateTime& now) {
    const std::vector<FieldRange> fields = pageFieldRanges(d);
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    std::vector<int> pages;
    pages.reserve(fields.size());
    for (const FieldRange& r : fields) {
        const QTextBlock b = d->findBlock(r.start);
        double y = layout->blockBoundingRect(b).top();
        if (const QTextLayout* tl = b.layout()) {
            const QTextLine line = tl->lineForTextPosition(r.start - b.position());
            if (line.isValid()) y += line.y();
        }
        pages.push_back(firstPage + int(std::floor(y / pageHeight)) + 1);
    }
    bool changed = false;
    for (size_t i = fields.size(); i-- > 0;) {
        PageFieldContext ctx{pages[i], pageCount, now};
        changed |= setFieldText(d, fields[i], fieldResult(fields[i].instruction, ctx));
    }
    return changed;
}

QPageLayout pageLayoutOf(const PageGeometry& geo) {
    const double w = layoutToTwips(geo.paper.width()) / 20.0, h = layoutToTwips(geo.paper.height()) / 20.0;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

Paginator::Paginator(const RichDocument& doc, SectionSetup setup, QDateTime now)
    : now_(now.isValid() ? now : QDateTime::currentDateTime()) {
    const std::vector<Section> sections = doc.sections();
    if (!setup) setup = [&sections](int section) { return sections[size_t(section)].page; };
    const int end = doc.body()->characterCount();
    // Consecutive sections on the same page set-up with the same headers and
    // footers are laid out together (unless each starts with a first page
    // of its own).
    struct Range { int start, end; PageSetup page; int headerFooter; };
    std::vector<Range> ranges;
    for (size_t i = 0; i < sections.size(); ++i) {
        const PageSetup page = setup(int(i));
        const int from = i == 0 ? 0 : sections[i].firstBlock.position();
        const int to = i + 1 < sections.size() ? sections[i + 1].firstBlock.position() : end;
        const int hf = sections[i].headerFooter;
        if (!ranges.empty() && ranges.back().page == page && ranges.back().headerFooter == hf && !page.titlePage)
            ranges.back().end = to;
        else
            ranges.push_back({from, to, page, hf});
    }
    // Runs on the same page set-up with the same headers and footers share
    // their copies of them.
    using HeaderFooterKey = std::tuple<int, int, int, int, int, int, int, int, int, bool, bool>;
    std::map<HeaderFooterKey, std::pair<PageSetup, std::shared_ptr<HeaderFooterSet>>> headerFooters;
    int pagesLeft = kMaxPages;
    for (const Range& r : ranges) {
        if (pagesLeft <= 0) {
            truncated_ = true;
            break;
        }
        auto run = std::make_unique<Run>();
        run->setup = r.page;
        run->headerFooter = r.headerFooter;
        run->start = r.start;
        run->end = r.end;
        run->geo = PageGeometry::of(r.page);
        const PageSetup& p = r.page;
        auto& [shared, hf] = headerFooters[{r.headerFooter, p.paperWidth, p.paperHeight, p.marginLeft, p.marginRight,
                                            p.marginTop, p.marginBottom, p.headerDistance, p.footerDistance,
                                            p.landscape, p.titlePage}];
        if (!hf || !(shared == p)) {
            shared = p;
            hf = std::make_shared<HeaderFooterSet>(doc.headerFooter(r.headerFooter), p);
        }
        run->hf = hf;
        // Laid out once on its pages (paper size, margins on every page):
        // the body itself, or the run's text made apart first.
        run->margins = run->hf->bodyMargins();
        if (ranges.size() == 1) {
            run->body = laidOutCopy(doc.body(), run->margins, run->geo.paper);
        } else {
            const std::unique_ptr<QTextDocument> text = copyRange(doc.body(), r.start, r.end);
            if (r.start > 0) {
                // The section's break is the page change itself.
                QTextCursor c(text.get());
                QTextBlockFormat bf = c.blockFormat();
                bf.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                bf.clearProperty(rtfprop::SectionBreakBefore);
                c.setBlockFormat(bf);
            }
            run->body = laidOutCopy(text.get(), run->margins, run->geo.paper);
        }
        // Rows of a height of their own, as the copy lays its cells out
        // (the editor's body has them already: nothing changes then).
        fitRowHeights(run->body.get());
        run->maxPages = pagesLeft;
        pagesLeft -= fitRun(*run, pagesLeft);
        run->fields = hasPageFields(run->body.get());
        run->decorated = hasDecorations(run->body.get());
        runs_.push_back(std::move(run));
    }
    auto count = [this] {
        pageCount_ = 0;
        for (auto& r : runs_) {
            r->firstPage = pageCount_;
            r->pages = std::clamp(r->body->pageCount(), 1, r->maxPages);
            pageCount_ += r->pages;
        }
    };
    count();
    // Page fields of the body: their texts can move text to another page, so
    // they are filled in until the pages stay as they are.
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        for (auto& r : runs_)
            if (r->fields)
                changed |= updateBodyFields(r->body.get(), r->firstPage, r->geo.paper.height(), pageCount_, now_);
        if (!changed) break;
        count();
    }
}

Paginator::~Paginator() = default;

namespace {

// The first position of the laid-out copy that lies beyond `limit` (layout
// units from the top of its first page), or that the layout has placed out
// of order: its lengths are fixed-point numbers that wrap around past some
// 33 million pixels, after which positions are meaningless. -1 when all
// lie within. Every step of the layout is at most a few pages (the reader
// keeps pictures, spaces and line heights within that), so the layout passes
// the limit well before it can wrap.
int firstPositionBeyond(QTextDocument* d, double limit) {
    QAbstractTextDocumentLayout* layout = d->documentLayout();
    QTextFrame* root = d->rootFrame();
    auto within = [limit](const QRectF& r) { return r.top() >= 0 && r.bottom() <= limit && r.bottom() >= r.top(); };
    int passed = -1;  // the end of a table found whole within
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        if (b.position() <= passed) continue;
        // A table whose box lies within is passed whole.
        QTextFrame* outer = nullptr;
        for (QTextFrame* fr = d->frameAt(b.position()); fr && fr != root; fr = fr->parentFrame()) outer = fr;
        if (outer && outer->lastPosition() > passed && within(layout->frameBoundingRect(outer))) {
            passed = outer->lastPosition();
            continue;
        }
        const QRectF r = layout->blockBoundingRect(b);
        if (!(r.top() >= 0 && r.top() <= limit)) return b.position();
        const QTextLayout* tl = b.layout();
        if (!tl || (!outer && within(r))) continue;
        double previous = 0;
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            if (!(line.y() >= previous && r.top() + line.y() + line.height() <= limit))
                return b.position() + line.textStart();
            previous = line.y();
        }
    }
    return -1;
}

// Drops everything from a position on: in a table, from the row that holds it.
void cutAt(QTextDocument* d, int position) {
    QTextTable* outer = nullptr;
    for (QTextFrame* f = d->frameAt(position); f && f != d->rootFrame(); f = f->parentFrame())
        if (auto* t = qobject_cast<QTextTable*>(f)) outer = t;
    QTextCursor c(d);
    if (outer) {
        c.setPosition(outer->lastPosition() + 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        const int row = std::max(0, outer->cellAt(position).row());
        outer->removeRows(row, outer->rows() - row);
        return;
    }
    c.setPosition(position);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

} // namespace

// Keeps a run within the pages left: what lies beyond them (or beyond
// what the layout can measure) is cut off and the rest laid out again.
// Returns the pages the run takes.
int Paginator::fitRun(Run& run, int pagesLeft) {
    QTextDocument* d = run.body.get();
    const double limit = run.geo.paper.height() * pagesLeft;
    for (int pass = 0; pass < 4; ++pass) {
        const int cut = firstPositionBeyond(d, limit);
        if (cut < 0) break;
        truncated_ = true;
        cutAt(d, cut);
    }
    const int pages = d->pageCount();
    if (pages > pagesLeft) truncated_ = true;
    return std::clamp(pages, 1, pagesLeft);
}

const Paginator::Run* Paginator::runOf(int page) const {
    // (Looked up, not walked: a document of many sections has as many runs.)
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), page,
                                     [](int pg, const std::unique_ptr<Run>& r) { return pg < r->firstPage + r->pages; });
    if (it != runs_.end()) return it->get();
    return runs_.empty() ? nullptr : runs_.back().get();
}

PageSetup Paginator::pageSetup(int page) const {
    const Run* r = runOf(page);
    return r ? r->setup : PageSetup{};
}

QSizeF Paginator::pageSize(int page) const {
    const Run* r = runOf(page);
    return r ? r->geo.paper : QSizeF();
}

int Paginator::pageOf(int position) const {
    if (runs_.empty()) return 0;
    auto it = std::upper_bound(runs_.begin(), runs_.end(), position,
                               [](int pos, const std::unique_ptr<Run>& r) { return pos < r->end; });
    if (it == runs_.end()) --it;
    const Run* r = it->get();
    QTextDocument* d = r->body.get();
    const int local = std::clamp(position - r->start, 0, std::max(0, d->characterCount() - 1));
    const QTextBlock b = d->findBlock(local);
    double y = d->documentLayout()->blockBoundingRect(b).top();
    if (const QTextLayout* tl = b.layout()) {
        const QTextLine line = tl->lineForTextPosition(local - b.position());
        if (line.isValid()) y += line.y();
    }
    return r->firstPage + std::clamp(int(y / r->geo.paper.height()), 0, r->pages - 1);
}

void Paginator::paintPage(QPainter& p, int page) const {
    const Run* r = runOf(page);
    if (!r || page < 0 || page >= pageCount_) return;
    const int k = page - r->firstPage;
    const QSizeF paper = r->geo.paper;
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), paper), Qt::white);
    PageFieldContext ctx{page + 1, pageCount_, now_};
    // A run starts a section: its first page is the section's first.
    r->hf->paint(p, k == 0, ctx);
    p.setClipRect(QRectF(QPointF(0, 0), paper), Qt::IntersectClip);
    p.translate(0, -k * paper.height());
    QAbstractTextDocumentLayout::PaintContext c;
    c.palette = printPalette();
    c.clip = QRectF(0, k * paper.height(), paper.width(), paper.height());
    // A table row that ends the page keeps its own height and bottom line.
    const double pageEnd = (k + 1) * paper.height();
    const std::vector<RowAtPageEnd> ends = rowsEndingPage(r->body.get(), pageEnd - r->margins.bottom(), pageEnd);
    if (!ends.empty()) {
        QPainterPath shown;
        shown.addRect(c.clip);
        for (const RowAtPageEnd& e : ends) {
            QPainterPath rest;
            rest.addRect(e.rest);
            shown = shown.subtracted(rest);
        }
        p.save();
        p.setClipPath(shown, Qt::IntersectClip);
        r->body->documentLayout()->draw(&p, c);
        p.restore();
        for (const RowAtPageEnd& e : ends)
            for (const auto& [line, pen] : e.bottomLines) {
                p.setPen(pen);
                p.drawLine(line);
            }
    } else {
        r->body->documentLayout()->draw(&p, c);
    }
    if (r->decorated) paintDecorations(p, r->body.get(), c.clip);
    p.restore();
}

bool Paginator::print(QPagedPaintDevice& device, int fromPage, int toPage) const {
    if (pageCount_ <= 0) return false;
    const int first = std::clamp(fromPage <= 0 ? 1 : fromPage, 1, pageCount_);
    const int last = std::clamp(toPage <= 0 ? pageCount_ : toPage, first, pageCount_);
    QPainter painter;
    for (int page = first - 1; page < last; ++page) {
        const QPageLayout layout = pageLayoutOf(runOf(page)->geo);
        if (page == first - 1) {
            device.setPageLayout(layout);
            if (!painter.begin(&device)) return false;
        } else {
            if (!device.pageLayout().isEquivalentTo(layout)) device.setPageLayout(layout);
            if (!device.newPage()) return false;
        }
        painter.save();
        painter.scale(device.logicalDpiX() / layoutDpi(), device.logicalDpiY() / layoutDpi());
        paintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

} // namespace tsl::richtext
