#include "richtext/ui/rich_text_view.h"

#include "richtext/page_layout.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace tsl::richtext {

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Selection and copy stay possible; links are inert.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setDocument(doc_.body());
}

RtfReadResult RichTextView::setRtf(const QString& text) {
    RtfReadResult r;
    const QByteArray bytes = text.toUtf8();
    if (looksLikeRtf(bytes)) {
        r = readRtfText(text, doc_);
    } else {
        doc_.clear();
        doc_.body()->setPlainText(text);
    }
    refresh();
    return r;
}

RtfReadResult RichTextView::loadFile(const QString& path) {
    RtfReadResult r = readRichTextFile(path, doc_);
    refresh();
    return r;
}

void RichTextView::refresh() {
    if (document() != doc_.body()) setDocument(doc_.body());
    // The date fields show the date the paper will.
    updateDateFields(doc_.body());
    setPageMode(pageMode_);
    // Rows of a height of their own, as this view lays the cells out.
    fitRowHeights(doc_.body());
    moveCursor(QTextCursor::Start);
}

void RichTextView::setPageMode(bool on) {
    pageMode_ = on;
    if (on) {
        // The wrap mode resets the document's text width, so the page's
        // width is read first.
        doc_.applyPageSize();
        const QSizeF page = doc_.body()->pageSize();
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(int(page.width()));
    } else {
        setLineWrapMode(QTextEdit::WidgetWidth);
        // Without pages the text has no margins of its own: a little room
        // round it keeps a paragraph's border, drawn outside its text, in view.
        const double room = paragraphBorderRoom();
        setPageMargins(doc_.body(), QMarginsF(room, room, room, room));
    }
}

int RichTextView::pageCount() { return doc_.pageCount(); }

void RichTextView::paintEvent(QPaintEvent* e) {
    QTextEdit::paintEvent(e);
    QPainter p(viewport());
    const int hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
    p.translate(-hs, -vs);
    const QRectF clip = QRectF(e->rect()).translated(hs, vs);
    paintDecorations(p, document(), clip, palette().color(QPalette::Text));
}

} // namespace tsl::richtext
