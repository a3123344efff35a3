#pragma once
// The print preview of a document: its pages as the printer gets them, each
// on its own paper size and orientation (a landscape section's pages are
// wide, the portrait ones before it high), painted by the paginator
// (richtext/page_layout.h), one under the other or all in view at once.
// (Qt's preview widget frames every page in the one paper size its printer
// ends with.)
#include "richtext/page_layout.h"

#include <QGraphicsView>

#include <memory>
#include <vector>

class QGraphicsScene;

namespace tsl::richtext {

class PagePreview : public QGraphicsView {
    Q_OBJECT
public:
    explicit PagePreview(QWidget* parent = nullptr);
    ~PagePreview() override;

    // Shows these pages (the preview keeps them) in place of those shown.
    void setPages(std::unique_ptr<Paginator> pages);
    int pageCount() const;
    // Where a page (0-based) stands among the pages shown, in layout units:
    // its size is its paper's.
    QRectF pageRect(int page) const;

    // All pages in rows that the view shows at once, or one under the other.
    void setAllPagesView(bool on);
    bool allPagesView() const { return allPages_; }
    // Scales the view so that the first page shown (all pages in the all
    // pages view) stands whole in it.
    void fitInView();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    class PageItem;
    void arrange();

    std::unique_ptr<Paginator> pages_;
    QGraphicsScene* scene_ = nullptr;
    std::vector<PageItem*> items_;
    bool allPages_ = false;
    bool fitted_ = false;
};

} // namespace tsl::richtext
