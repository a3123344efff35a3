#include "richtext/ui/page_text_edit.h"

#include "richtext/html_import.h"
#include "richtext/page_layout_parts.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "richtext/wp_commands.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <memory>

namespace tsl::richtext {

namespace {

const char* kRtfMime = "text/rtf";
const QColor kDesk(0x8c, 0x8c, 0x8c);
constexpr int kPageGap = 10;  // pixels of desk between two pages

// Gives the pictures of `from` names that `to` does not use, and copies them
// into `to`'s resources, so that pasted pictures never replace others.
// A name for a picture that comes into a document from outside.
QString newPictureName() {
    static int serial = 0;
    return QStringLiteral("pasted:%1").arg(++serial);
}

void adoptPictures(QTextDocument* from, QTextDocument* to) {
    QTextCursor c(from);
    for (QTextBlock b = from->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            QTextImageFormat imf = f.charFormat().toImageFormat();
            const QVariant picture = from->resource(QTextDocument::ImageResource, QUrl(imf.name()));
            if (!picture.isValid()) continue;
            const QString name = newPictureName();
            to->addResource(QTextDocument::ImageResource, QUrl(name), picture);
            imf.setName(name);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(imf);
        }
    }
}

// Copies the pictures a fragment shows from the document it came from.
void copyPictures(const QTextDocument* from, QTextDocument* to) {
    for (QTextBlock b = to->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (!cf.isImageFormat()) continue;
            const QUrl url(cf.toImageFormat().name());
            const QVariant v = from->resource(QTextDocument::ImageResource, url);
            if (v.isValid()) to->addResource(QTextDocument::ImageResource, url, v);
        }
}

bool tableShowsBorders(QTextTable* t) {
    const QTextTableFormat tf = t->format();
    if (tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None) return true;
    const QTextTableCellFormat cf = t->cellAt(0, 0).format().toTableCellFormat();
    return cf.topBorder() > 0 || cf.leftBorder() > 0 || cf.bottomBorder() > 0 || cf.rightBorder() > 0;
}

} // namespace

PageTextEdit::PageTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    setTabChangesFocus(false);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &PageTextEdit::extendScrollRange);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PageTextEdit::limitScrollRange);
}

PageTextEdit::~PageTextEdit() {
    // The document outlives its editor: it must not keep the zoom's device.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    if (layout->paintDevice() == &zoomDevice_) layout->setPaintDevice(nullptr);
}

void PageTextEdit::attachDocument(QTextDocument* d) {
    if (document() != d) {
        // The zoom device belongs to the layout of the document shown.
        document()->documentLayout()->setPaintDevice(nullptr);
        setDocument(d);
    }
    connect(d->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PageTextEdit::documentSizeChanged, Qt::UniqueConnection);
    // A paragraph's border stands outside the paragraph: the part of the
    // view the layout repaints is repainted with the room round it, so that
    // a line moved, changed or taken away leaves nothing where it was.
    connect(d->documentLayout(), &QAbstractTextDocumentLayout::update, this, &PageTextEdit::updateRoundText,
            Qt::UniqueConnection);
    const double z = zoom_;
    zoom_ = 0;  // forces the layout's device to be set again
    setView(mode_, geo_, z);
}

void PageTextEdit::setView(Mode mode, const PageGeometry& geo, double zoom) {
    mode_ = mode;
    geo_ = geo;
    // The zoom is a paint device of the zoomed resolution: the layout scales
    // fonts, margins, indents and pictures to it.
    const double base = layoutDpi();
    const int dpi = mode == Mode::Part ? qRound(base) : std::clamp(qRound(base * zoom), 10, 2000);
    const double newZoom = dpi / base;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const bool deviceChanged = std::abs(newZoom - zoom_) > 1e-9 || layout->paintDevice() != (std::abs(newZoom - 1) < 1e-9 ? nullptr : &zoomDevice_);
    zoom_ = newZoom;
    if (std::abs(zoom_ - 1.0) < 1e-9) {
        layout->setPaintDevice(nullptr);
    } else {
        zoomDevice_ = QImage(1, 1, QImage::Format_RGB32);
        zoomDevice_.setDotsPerMeterX(qRound(dpi / 0.0254));
        zoomDevice_.setDotsPerMeterY(qRound(dpi / 0.0254));
        layout->setPaintDevice(&zoomDevice_);
    }
    document()->setUseDesignMetrics(true);
    if (mode == Mode::Fitted) {
        setLineWrapMode(QTextEdit::WidgetWidth);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        const double width = mode == Mode::Part ? geo.textWidth() : geo.paper.width() * zoom_;
        setLineWrapColumnOrWidth(std::max(1, qRound(width)));
    }
    applyPageSize();
    if (deviceChanged) document()->markContentsDirty(0, document()->characterCount());
    updateMargins();
    // (A scroll bar that came or went made the editor lay the text out
    // again, without pages.)
    applyPageSize();
    extendScrollRange();
    limitScrollRange();
    viewport()->update();
}

void PageTextEdit::applyPageSize() {
    QTextDocument* d = document();
    if (mode_ == Mode::Pages) {
        const QSizeF page(qRound(geo_.paper.width() * zoom_), geo_.paper.height() * zoom_);
        if (d->pageSize() != page) d->setPageSize(page);
        return;
    }
    if (d->pageSize().height() > 0) {
        const double width = mode_ == Mode::Fitted ? viewport()->width()
                             : mode_ == Mode::Part ? geo_.textWidth()
                                                   : qRound(geo_.paper.width() * zoom_);
        d->setPageSize(QSizeF(width, -1));
    }
}

void PageTextEdit::updateRoundText(const QRectF& rect) {
    const double room = (paragraphBorderRoom() + 1) * zoom_;
    const QRectF shown = rect.isValid() ? rect : QRectF(viewport()->rect()).translated(horizontalScrollBar()->value(),
                                                                                      verticalScrollBar()->value());
    viewport()->update(shown.adjusted(-room, -room, room, room)
                           .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
                           .toAlignedRect());
}

void PageTextEdit::setHeaderFooter(std::shared_ptr<HeaderFooterSet> hf) {
    hf_ = std::move(hf);
    viewport()->update();
}

void PageTextEdit::setGridlines(bool on) {
    gridlines_ = on;
    viewport()->update();
}

double PageTextEdit::pageHeight() const { return document()->pageSize().height(); }

int PageTextEdit::pagesShown() const {
    if (mode_ != Mode::Pages || pageHeight() <= 0) return 0;
    return std::max(1, document()->pageCount());
}

int PageTextEdit::cursorPage() const {
    if (mode_ != Mode::Pages || pageHeight() <= 0) return 0;
    const double y = cursorRect().center().y() + verticalScrollBar()->value();
    return std::clamp(int(y / pageHeight()) + 1, 1, pagesShown());
}

int PageTextEdit::paperLeft() const { return viewport()->x() - horizontalScrollBar()->value(); }

void PageTextEdit::updateMargins() {
    if (adjusting_) return;
    adjusting_ = true;
    int side = 0;
    const bool paper = mode_ != Mode::Fitted;
    // A scroll bar that comes and goes would move the paper sideways.
    setVerticalScrollBarPolicy(paper ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    if (paper) {
        // The paper (or a header's text column) in the middle of the desk.
        const int scrollbar = verticalScrollBar()->sizeHint().width();
        const int available = contentsRect().width() - scrollbar;
        const double width = mode_ == Mode::Part ? geo_.textWidth() : geo_.paper.width() * zoom_;
        side = std::max(0, (available - qRound(width)) / 2);
    }
    setViewportMargins(side, 0, side, 0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, paper ? kDesk : pal.color(QPalette::Base));
    setPalette(pal);
    setAutoFillBackground(true);
    adjusting_ = false;
}

void PageTextEdit::documentSizeChanged() {
    // The editor lays the text out again without pages whenever its
    // viewport changes width; the pages come back at once after.
    if (mode_ == Mode::Pages && document()->pageSize().height() <= 0 && !repaging_) {
        repaging_ = true;
        QMetaObject::invokeMethod(this, [this] {
            repaging_ = false;
            applyPageSize();
        }, Qt::QueuedConnection);
    }
    extendScrollRange();
}

void PageTextEdit::extendScrollRange() {
    // The layout ends where the text ends; the last page ends at its paper's
    // bottom edge, with its footer.
    if (adjusting_ || mode_ != Mode::Pages) return;
    QScrollBar* bar = verticalScrollBar();
    const int need = int(std::ceil(pagesShown() * pageHeight())) - viewport()->height();
    if (need > bar->maximum()) {
        adjusting_ = true;
        bar->setRange(0, need);
        bar->setPageStep(viewport()->height());
        adjusting_ = false;
    }
}

void PageTextEdit::limitScrollRange() {
    // Across, the paper decides: a table that reaches a little into the
    // margin (as word processors' tables do) is no reason to scroll when
    // the page fits the view.
    if (adjusting_ || (mode_ != Mode::Pages && mode_ != Mode::Draft)) return;
    QScrollBar* bar = horizontalScrollBar();
    const int need = std::max(0, int(std::ceil(geo_.paper.width() * zoom_ - 0.01)) - viewport()->width());
    if (bar->maximum() > need) {
        adjusting_ = true;
        bar->setRange(0, need);
        adjusting_ = false;
    }
}

void PageTextEdit::resizeEvent(QResizeEvent* e) {
    QTextEdit::resizeEvent(e);
    applyPageSize();
    updateMargins();
    extendScrollRange();
    limitScrollRange();
}

void PageTextEdit::changeEvent(QEvent* e) {
    QTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) applyPageSize();
}

void PageTextEdit::paintEvent(QPaintEvent* e) {
    const QRect exposed = e->rect();
    if (mode_ == Mode::Pages || mode_ == Mode::Draft) {
        QPainter p(viewport());
        if (mode_ == Mode::Pages) {
            p.fillRect(exposed, kDesk);
            paintPages(p, exposed);
        } else {
            p.fillRect(exposed, Qt::white);
        }
    }
    QTextEdit::paintEvent(e);
    QPainter p(viewport());
    const int hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
    p.translate(-hs, -vs);
    const QRectF clip = QRectF(exposed).translated(hs, vs);
    if (mode_ == Mode::Pages) keepRowsAtPageEnds(p, clip);
    paintDecorations(p, document(), clip, palette().color(QPalette::Text));
    if (gridlines_) paintGridlines(p, exposed);
    if (mode_ == Mode::Draft || mode_ == Mode::Fitted) paintBreaks(p, clip);
}

void PageTextEdit::keepRowsAtPageEnds(QPainter& p, const QRectF& clip) {
    // A table row that ends a page keeps its own height and bottom line:
    // the text's layout draws it down to the page's text end (the paper is
    // painted white over that, as it shows there).
    const double h = pageHeight();
    if (h <= 0) return;
    const double bottomMargin = document()->rootFrame()->frameFormat().bottomMargin() * zoom_;
    // (Within the paper's frame line.)
    const QRectF paper(1, clip.top(), geo_.paper.width() * zoom_ - 2, clip.height());
    for (int page = std::max(0, int(clip.top() / h)); page < pagesShown() && page * h <= clip.bottom(); ++page) {
        const double pageEnd = (page + 1) * h;
        for (const RowAtPageEnd& end : rowsEndingPage(document(), pageEnd - bottomMargin, pageEnd)) {
            p.fillRect(end.rest & paper, Qt::white);
            for (const auto& [line, pen] : end.bottomLines) {
                p.setPen(pen);
                p.drawLine(line);
            }
        }
    }
}

void PageTextEdit::paintBreaks(QPainter& p, const QRectF& clip) {
    // Without pages, a page break shows as a dotted line above its paragraph.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int from = layout->hitTest(QPointF(clip.left(), clip.top()), Qt::FuzzyHit);
    p.save();
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 0, Qt::DotLine));
    const double width = document()->size().width();
    for (QTextBlock b = document()->findBlock(std::max(0, from)); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.top() > clip.bottom()) break;
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            const double y = r.top() - 2 - b.blockFormat().topMargin() * zoom_;
            p.drawLine(QPointF(0, y), QPointF(width, y));
        }
    }
    p.restore();
}

void PageTextEdit::paintPages(QPainter& p, const QRect& exposed) {
    const double h = pageHeight();
    if (h <= 0) return;
    const int pages = pagesShown();
    const double w = geo_.paper.width() * zoom_;
    const int hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
    const int first = std::max(0, int((vs + exposed.top()) / h));
    const int last = std::min(pages - 1, int((vs + exposed.bottom()) / h));
    for (int i = first; i <= last; ++i) {
        const QRectF page(-hs, i * h - vs, w, h);
        const QRectF paper = page.adjusted(0, i == 0 ? 0 : kPageGap / 2.0, 0, -kPageGap / 2.0);
        p.fillRect(paper, Qt::white);
        p.save();
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.drawRect(paper.adjusted(0, 0, -1, -1));
        p.restore();
        if (hf_) {
            p.save();
            p.setClipRect(paper);
            p.translate(page.topLeft());
            p.scale(zoom_, zoom_);
            hf_->paint(p, i == 0, PageFieldContext{i + 1, pages, {}});
            p.restore();
        }
    }
}

void PageTextEdit::paintGridlines(QPainter& p, const QRect& exposed) {
    std::vector<QTextTable*> tables;
    collectTables(document()->rootFrame(), tables);
    if (tables.empty()) return;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const int hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
    const QRectF view = QRectF(exposed).translated(hs, vs);
    p.save();
    p.setPen(QPen(QColor(0x80, 0x80, 0xc0), 0, Qt::DotLine));
    for (QTextTable* t : tables) {
        if (tableShowsBorders(t)) continue;
        const QRectF box = layout->frameBoundingRect(t);
        if (!box.intersects(view)) continue;
        const double pad = t->format().cellPadding();
        auto padding = [&](const QTextTableCellFormat& f, QTextFormat::Property side) {
            return (f.hasProperty(side) ? f.doubleProperty(side) : pad) * zoom_;
        };
        // Each cell's box: its text and its padding (a row of a height of
        // its own has its room in its cells' padding, so it is drawn as
        // high as it is). A row is as high as its highest cell; lines are
        // drawn where a cell starts. (The frame's own box is off by the
        // padding when the table starts left of the margin, as \trleft-108
        // puts it so that the cells' text is flush with the margin: drawn
        // there, it would touch the text.)
        struct Box {
            int row, column, rows, columns;
            QRectF rect;
        };
        std::vector<Box> cells;
        std::vector<double> rowTop(size_t(t->rows()), 1e300), rowBottom(size_t(t->rows()), -1e300);
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns();) {
                const QTextTableCell cell = t->cellAt(r, c);
                if (!cell.isValid()) break;
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                const int span = std::max(1, f.tableCellColumnSpan());
                if (f.tableCellRowSpan() <= 1 || cell.row() == r) {
                    const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
                    const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
                    const QRectF rect(QPointF(first.left() - padding(f, QTextFormat::TableCellLeftPadding),
                                              first.top() - padding(f, QTextFormat::TableCellTopPadding)),
                                      QPointF(first.right() + padding(f, QTextFormat::TableCellRightPadding),
                                              last.bottom() + padding(f, QTextFormat::TableCellBottomPadding)));
                    const int rows = std::max(1, f.tableCellRowSpan());
                    cells.push_back({r, c, rows, span, rect});
                    rowTop[size_t(r)] = std::min(rowTop[size_t(r)], rect.top());
                    if (rows == 1) rowBottom[size_t(r)] = std::max(rowBottom[size_t(r)], rect.bottom());
                }
                c += span;
            }
        QRectF outline;
        for (const Box& b : cells) {
            const double top = rowTop[size_t(b.row)];
            const int lastRow = std::min(t->rows(), b.row + b.rows) - 1;
            const double bottom = std::max(b.rect.bottom(), rowBottom[size_t(lastRow)]);
            if (b.column > 0) p.drawLine(QPointF(b.rect.left(), top), QPointF(b.rect.left(), bottom));
            if (b.row > 0) p.drawLine(QPointF(b.rect.left(), top), QPointF(b.rect.right(), top));
            outline |= QRectF(QPointF(b.rect.left(), top), QPointF(b.rect.right(), bottom));
        }
        p.drawRect(outline.isValid() ? outline : box);
    }
    p.restore();
}

int PageTextEdit::commandOfKey(const QKeyEvent* e) const {
    if (e->matches(QKeySequence::Copy)) return wp::Copy;
    if (e->matches(QKeySequence::Cut)) return wp::Cut;
    if (e->matches(QKeySequence::Paste)) return wp::Paste;
    if (e->matches(QKeySequence::Undo)) return wp::Undo;
    if (QKeySequence(e->keyCombination()) == redoKey()) return wp::Redo;
    if (e->matches(QKeySequence::SelectAll)) return wp::SelectAll;
    if (e->matches(QKeySequence::Bold)) return wp::Bold;
    if (e->matches(QKeySequence::Italic)) return wp::Italic;
    if (e->matches(QKeySequence::Underline)) return wp::Underline;
    return 0;
}

void PageTextEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu(e->pos());
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-redo"))
            a->setText(a->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') +
                       redoKey().toString(QKeySequence::NativeText));
    menu->popup(e->globalPos());
}

bool PageTextEdit::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride && commandHandler) {
        if (commandOfKey(static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
    }
    const bool edit = e->type() == QEvent::KeyPress || e->type() == QEvent::InputMethod;
    const bool taken = QTextEdit::event(e);
    if (edit && afterEdit && !isReadOnly()) afterEdit();
    return taken;
}

void PageTextEdit::keyPressEvent(QKeyEvent* e) {
    // Redo has one key: the platform's others (Ctrl+Shift+Z) do nothing.
    if (e->matches(QKeySequence::Redo) && QKeySequence(e->keyCombination()) != redoKey()) {
        e->accept();
        return;
    }
    if (commandHandler) {
        if (const int code = commandOfKey(e)) {
            commandHandler(code);
            e->accept();
            return;
        }
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        // Alt with a letter is a menu's key: one that no menu takes types
        // nothing. (Ctrl+Alt, which some keyboards give for their third
        // letters, still types them.)
        e->ignore();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !mods && !isReadOnly()) {
        // The paragraph split off one that starts a page does not start
        // one too: the break stays with the paragraph it stood before.
        const QTextBlock from = document()->findBlock(textCursor().selectionStart());
        const bool broke = startsPage(from.blockFormat());
        QTextEdit::keyPressEvent(e);
        QTextCursor c = textCursor();
        if (broke && c.block() != from) {
            c.joinPreviousEditBlock();
            keepPageStartToItsParagraph(from, c.block());
            c.endEditBlock();
            // The editor showed the new paragraph on the page the copied
            // break gave it: the view follows it back to where it stands.
            ensureCursorVisible();
        }
        return;
    }
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !isReadOnly()) {
        const bool back = e->key() == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier);
        QTextCursor c = textCursor();
        if (c.currentList() && c.atBlockStart() && !c.hasSelection()) {
            // At the start of a list item: a level deeper, or back out.
            c.beginEditBlock();
            changeListLevel(c.block(), back ? -1 : 1);
            c.endEditBlock();
            e->accept();
            return;
        }
        if (back) {
            // Shift+Tab types nothing, and the keys stay in the text.
            e->accept();
            return;
        }
    }
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier) && !isReadOnly()) {
        // Backspace at the start of a list paragraph takes it out of its
        // list: a plain paragraph at the margin again, as it was before.
        QTextCursor c = textCursor();
        QTextList* list = c.currentList();
        if (list && c.atBlockStart() && !c.hasSelection()) {
            const QTextBlock b = c.block();
            QTextBlockFormat f = b.blockFormat();
            c.beginEditBlock();
            list->remove(b);
            f.clearProperty(QTextFormat::ObjectIndex);
            leaveListFormat(f);
            c.setBlockFormat(f);
            c.endEditBlock();
            e->accept();
            return;
        }
    }
    const bool pageKey = e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown;
    if (pageKey && mode_ == Mode::Pages && pageHeight() > 0 && !(e->modifiers() & ~Qt::ShiftModifier)) {
        // Page Up and Page Down turn whole pages in the page view.
        const double h = pageHeight();
        const int hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
        const QRect at = cursorRect();
        const double y = at.center().y() + vs + (e->key() == Qt::Key_PageUp ? -h : h);
        const auto move = (e->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        QTextCursor c = textCursor();
        int page = 0;
        if (y < 0) {
            c.movePosition(QTextCursor::Start, move);
        } else if (y >= pagesShown() * h) {
            c.movePosition(QTextCursor::End, move);
            page = pagesShown() - 1;
        } else {
            c.setPosition(document()->documentLayout()->hitTest(QPointF(at.center().x() + hs, y), Qt::FuzzyHit), move);
            page = int(y / h);
        }
        setTextCursor(c);
        verticalScrollBar()->setValue(int(page * h));
        e->accept();
        return;
    }
    if (!e->text().isEmpty() && e->text().at(0).isPrint() && !isReadOnly()) {
        // Text typed right after a field is not part of it (a page field's
        // text is written anew on every page, and would take it along).
        const QTextCursor c = textCursor();
        QTextCharFormat f = c.charFormat();
        if (!c.hasSelection() && f.hasProperty(rtfprop::FieldInstruction)) {
            QTextCursor after(document());
            after.setPosition(std::min(c.position() + 1, document()->characterCount() - 1));
            const bool inside = !c.atBlockEnd() && after.charFormat().stringProperty(rtfprop::FieldInstruction) ==
                                                       f.stringProperty(rtfprop::FieldInstruction);
            if (!inside) {
                f.clearProperty(rtfprop::FieldInstruction);
                setCurrentCharFormat(f);
            }
        }
    }
    QTextEdit::keyPressEvent(e);
}

QMimeData* PageTextEdit::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) return QTextEdit::createMimeDataFromSelection();
    // Qt's own formats (its mime data lists a fixed set, so they are copied
    // into plain mime data that can carry one more).
    std::unique_ptr<QMimeData> qt(QTextEdit::createMimeDataFromSelection());
    auto* m = new QMimeData;
    for (const QString& format : qt->formats()) m->setData(format, qt->data(format));
    // The selection as RTF too: word processors (and this one) read it with
    // its fields, borders and pictures.
    RichDocument part;
    QTextCursor(part.body()).insertFragment(c.selection());
    copyPictures(document(), part.body());
    m->setData(QString::fromLatin1(kRtfMime), writeRtf(part));
    return m;
}

bool PageTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(QString::fromLatin1(kRtfMime)) || source->hasImage() ||
           QTextEdit::canInsertFromMimeData(source);
}

void PageTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source->hasFormat(QString::fromLatin1(kRtfMime))) {
        insertRtfAtCursor(source->data(QString::fromLatin1(kRtfMime)));
        return;
    }
    // A picture alone (a screenshot, an image copied in a viewer) comes in as
    // a picture; text that comes with one stays text.
    const QImage picture = source->hasImage() ? qvariant_cast<QImage>(source->imageData()) : QImage();
    if (source->hasImage() && !source->hasText()) {
        insertPicture(picture);
        return;
    }
    // HTML from elsewhere as the RTF writer keeps it: what the paste shows is
    // what is stored (sizes, table widths, the document's list indents).
    // Its pictures come only from itself: one it names by a file or an
    // address is left out, said once the paste is done (picturesLeftOut).
    if (acceptRichText() && source->hasHtml()) {
        // (A table's widths are those it shows on the page, in every view.)
        const HtmlAsRtf html = htmlAsRtf(source->html(), document()->defaultFont(), geo_.textWidth());
        if (html.onlyPictures && html.picturesLeftOut > 0 && !picture.isNull()) {
            // A picture copied with its address: the clipboard's own picture.
            insertPicture(picture);
            return;
        }
        insertRtfAtCursor(html.rtf);
        if (html.picturesLeftOut > 0) emit picturesLeftOut(html.picturesLeftOut);
        return;
    }
    // Plain text: its lines do not take a page break of the paragraph
    // they go into. (One step of the undo history with the paste.) Only the
    // text: Qt's own paste would read Markdown or its rich text, and the
    // pictures they name from files.
    const QTextBlock from = document()->findBlock(textCursor().selectionStart());
    const bool broke = startsPage(from.blockFormat());
    QMimeData text;
    if (source->hasText()) text.setText(source->text());
    QTextEdit::insertFromMimeData(&text);
    if (broke) {
        QTextCursor c = textCursor();
        c.joinPreviousEditBlock();
        keepPageStartToItsParagraph(from, c.block());
        c.endEditBlock();
        ensureCursorVisible();
    }
}

bool PageTextEdit::hasClipboardText() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && (m->hasFormat(QString::fromLatin1(kRtfMime)) || m->hasHtml() || m->hasText());
}

PageTextEdit::FormattedKind PageTextEdit::clipboardFormattedKind() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (!m) return FormattedKind::None;
    if (m->hasFormat(QString::fromLatin1(kRtfMime))) return FormattedKind::Rtf;
    return m->hasHtml() ? FormattedKind::Html : FormattedKind::None;
}

bool PageTextEdit::hasClipboardPicture() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasImage() && !qvariant_cast<QImage>(m->imageData()).isNull();
}

void PageTextEdit::pastePicture() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (m && m->hasImage()) insertPicture(qvariant_cast<QImage>(m->imageData()));
}

void PageTextEdit::insertPicture(const QImage& picture) {
    if (picture.isNull()) return;
    // Kept in the document as a picture read from RTF is: a resource of its
    // own, written back as PNG. Its size is its own in pixels, made smaller
    // (in proportion) where it is wider than the text.
    const QString name = newPictureName();
    document()->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    double w = picture.width(), h = picture.height();
    const double room = mode_ == Mode::Fitted ? viewport()->width() / zoom_ : geo_.textWidth();
    if (room > 16 && w > room) {
        h = h * room / w;
        w = room;
    }
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(w);
    f.setHeight(h);
    QTextCursor c = textCursor();
    c.insertImage(f);
    setTextCursor(c);
    ensureCursorVisible();
}

void PageTextEdit::insertRtfAtCursor(const QByteArray& rtf) {
    RichDocument part;
    const RtfReadResult read = readRtf(rtf, part);
    if (!read.ok) return;
    if (read.picturesLimited) emit picturesOverLimit();
    // Its date fields show the date the paper will.
    updateDateFields(part.body());
    adoptPictures(part.body(), document());
    QTextCursor c = textCursor();
    c.insertFragment(QTextDocumentFragment(part.body()));
    setTextCursor(c);
    ensureCursorVisible();
}

void PageTextEdit::pastePlainText() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (!m) return;
    // The text the clipboard holds, else that of its HTML or RTF.
    QString text;
    if (m->hasText()) {
        text = m->text();
    } else if (m->hasHtml()) {
        text = htmlText(m->html());
    } else if (m->hasFormat(QString::fromLatin1(kRtfMime))) {
        RichDocument part;
        if (readRtf(m->data(QString::fromLatin1(kRtfMime)), part).ok) text = part.body()->toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
    }
    if (text.isEmpty()) return;
    QTextCursor c = textCursor();
    const QTextBlock from = document()->findBlock(c.selectionStart());
    c.beginEditBlock();
    c.insertText(text);
    keepPageStartToItsParagraph(from, c.block());
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

} // namespace tsl::richtext
