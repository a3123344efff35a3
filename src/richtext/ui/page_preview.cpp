#include "richtext/ui/page_preview.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace tsl::richtext {

namespace {
const QColor kDesk(0xa0, 0xa0, 0xa4);
constexpr double kGap = 24;     // layout units between two pages and round them
constexpr double kShadow = 4;   // the shadow under a page's right and bottom edges
} // namespace

// One page: its paper with a shadow, painted by the paginator in layout
// units, the paper's top left corner at the item's origin.
class PagePreview::PageItem : public QGraphicsItem {
public:
    PageItem(const Paginator* pages, int page) : pages_(pages), page_(page), paper_(pages->pageSize(page)) {
        // Painted again only when the zoom changes, not at every scroll.
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }
    QSizeF paper() const { return paper_; }
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), paper_ + QSizeF(kShadow, kShadow)); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem* option, QWidget*) override {
        const QRectF sheet(QPointF(0, 0), paper_);
        p->fillRect(sheet.translated(kShadow, kShadow), QColor(0x50, 0x50, 0x50));
        p->save();
        p->setClipRect(sheet.intersected(option->exposedRect));
        pages_->paintPage(*p, page_);
        p->restore();
        p->setPen(QPen(QColor(0x50, 0x50, 0x50), 0));
        p->drawRect(sheet);
    }

private:
    const Paginator* pages_;
    int page_;
    QSizeF paper_;
};

PagePreview::PagePreview(QWidget* parent) : QGraphicsView(parent) {
    scene_ = new QGraphicsScene(this);
    scene_->setBackgroundBrush(kDesk);
    setScene(scene_);
    setBackgroundBrush(kDesk);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFocusPolicy(Qt::StrongFocus);
}

PagePreview::~PagePreview() {
    // The items paint with the pages: they go first.
    scene_->clear();
    items_.clear();
}

void PagePreview::setPages(std::unique_ptr<Paginator> pages) {
    scene_->clear();
    items_.clear();
    pages_ = std::move(pages);
    if (!pages_) return;
    for (int i = 0; i < pages_->pageCount(); ++i) {
        auto* item = new PageItem(pages_.get(), i);
        scene_->addItem(item);
        items_.push_back(item);
    }
    arrange();
}

int PagePreview::pageCount() const { return int(items_.size()); }

QRectF PagePreview::pageRect(int page) const {
    if (page < 0 || page >= pageCount()) return {};
    return QRectF(items_[size_t(page)]->pos(), items_[size_t(page)]->paper());
}

void PagePreview::setAllPagesView(bool on) {
    allPages_ = on;
    arrange();
}

void PagePreview::arrange() {
    if (items_.empty()) {
        scene_->setSceneRect(QRectF());
        return;
    }
    // Rows of pages, each page centred in its place; one page a row unless
    // all pages are to be seen at once.
    const int n = int(items_.size());
    const int perRow = allPages_ ? std::max(1, int(std::ceil(std::sqrt(double(n))))) : 1;
    double widest = 0;
    for (PageItem* item : items_) widest = std::max(widest, item->paper().width());
    double y = kGap;
    for (int first = 0; first < n; first += perRow) {
        const int last = std::min(n, first + perRow);
        double rowWidth = 0, rowHeight = 0;
        for (int i = first; i < last; ++i) {
            rowWidth += items_[size_t(i)]->paper().width() + (i > first ? kGap : 0);
            rowHeight = std::max(rowHeight, items_[size_t(i)]->paper().height());
        }
        const double across = allPages_ ? (widest + kGap) * perRow - kGap : widest;
        double x = kGap + (across - rowWidth) / 2;
        for (int i = first; i < last; ++i) {
            PageItem* item = items_[size_t(i)];
            item->setPos(x, y + (rowHeight - item->paper().height()) / 2);
            x += item->paper().width() + kGap;
        }
        y += rowHeight + kGap;
    }
    const double across = allPages_ ? (widest + kGap) * perRow - kGap : widest;
    scene_->setSceneRect(QRectF(0, 0, across + 2 * kGap, y));
}

void PagePreview::fitInView() {
    fitted_ = true;
    if (items_.empty()) return;
    const QRectF target = allPages_ ? scene_->sceneRect()
                                    : pageRect(0).adjusted(-kGap / 2, -kGap / 2, kGap / 2 + kShadow, kGap / 2 + kShadow);
    QGraphicsView::fitInView(target, Qt::KeepAspectRatio);
    if (!allPages_) centerOn(target.center());
}

void PagePreview::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    // A view fitted to its pages stays fitted as the window changes size.
    if (fitted_) fitInView();
}

} // namespace tsl::richtext
