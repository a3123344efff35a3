/*
 * Draws the ruler above the text from a RulerState it is given, and paints the toolbar icons.
 * setState keeps a new state and repaints only when it differs from the one held. paintEvent draws
 * a grey strip, a white band as wide as the text, ticks counted from the text's left edge and
 * three triangles for the indents. toolbarIcon paints a 20×20 transparent pixmap for an icon
 * number, using small helpers for lines of text, a folded page, a magnifier and a curved arrow. An
 * unknown number yields an empty icon.
 */
#include "richtext/ui/wp_ruler.h"

#include "richtext/ui/word_processor.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace tsl::richtext {

WpRuler::WpRuler(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ruler"));
    setAutoFillBackground(true);
    // The height is fixed at the font's height plus 12 pixels, which leaves the 3-pixel margins
    // that paintEvent uses above and below the band.
    setFixedHeight(sizeHint().height());
}

QSize WpRuler::sizeHint() const { return QSize(200, fontMetrics().height() + 12); }

void WpRuler::setState(const RulerState& s) {
    // When the new state compares equal to the one held, no repaint is asked for.
    if (s == state_) return;
    state_ = s;
    update();
}

void WpRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const RulerState& s = state_;
    p.fillRect(rect(), QColor(0xd8, 0xd8, 0xd8));
    const int top = 3, bottom = height() - 3;
    const QRectF text(s.textLeft, top, s.textWidth, bottom - top);
    p.fillRect(text, Qt::white);
    p.setPen(QColor(0x60, 0x60, 0x60));
    // The rectangle is shrunk by one pixel so its right and bottom lines fall inside the band.
    p.drawRect(text.adjusted(0, 0, -1, -1));
    // Ticks: eighths of an inch or quarters of a centimetre, numbered on
    // whole units, counted from the text's left edge.
    const double unit = s.metric ? s.pixelsPerInch / 2.54 : s.pixelsPerInch;
    const int parts = s.metric ? 4 : 8;
    // At 96 pixels per inch an inch step is 12 pixels and a centimetre step is about 9.45. When a
    // step falls under 2 pixels, the paint ends here and nothing more is drawn.
    if (unit / parts < 2) return;
    QFont f = font();
    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 2));
    p.setFont(f);
    const double step = unit / parts;
    // Ticks run from the widget's left edge to its right edge: with textLeft 50 and step 12, first
    // = floor(-4.17) = -5. Ticks left of the text are numbered by their absolute value.
    const int first = int(std::floor(-s.textLeft / step)), last = int(std::ceil((width() - s.textLeft) / step));
    for (int i = first; i <= last; ++i) {
        const double x = s.textLeft + i * step;
        const double mid = (top + bottom) / 2.0;
        // Whole units are numbered, except 0 at the text's edge. Half units get 4-pixel ticks (i %
        // 4 for inches, i % 2 for centimetres) and all other ticks 2 pixels. Negative remainders
        // still compare equal to zero correctly.
        if (i % parts == 0) {
            if (i != 0) p.drawText(QRectF(x - 12, top, 24, bottom - top), Qt::AlignCenter, QString::number(std::abs(i / parts)));
        } else {
            const double len = (i % (parts / 2) == 0) ? 4 : 2;
            p.drawLine(QPointF(x, mid - len), QPointF(x, mid + len));
        }
    }
    // Indent marks: the first line above, the paragraph's left edge and the
    // right indent below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    // A down mark hangs from the top edge, pointing down 5 pixels; any other mark rises from the
    // bottom. Each is 8 pixels wide.
    auto mark = [&](double x, bool down) {
        QPainterPath path;
        const double y = down ? top : bottom;
        const double d = down ? 5 : -5;
        path.moveTo(x - 4, y);
        path.lineTo(x + 4, y);
        path.lineTo(x, y + d);
        path.closeSubpath();
        p.drawPath(path);
    };
    // The first-line mark is placed relative to the left indent, so a negative firstIndent puts it
    // left of the lower mark.
    mark(s.textLeft + s.leftIndent + s.firstIndent, true);
    mark(s.textLeft + s.leftIndent, false);
    mark(s.textLeft + s.textWidth - s.rightIndent, false);
}

// ---- Toolbar icons ----------------------------------------------------------

namespace {

void lines(QPainter& p, Qt::Alignment a) {
    const int widths[] = {16, 10, 16, 12, 16};
    for (int i = 0; i < 5; ++i) {
        int w = widths[i];
        if (a == Qt::AlignJustify) w = 16;
        int x = 2;
        if (a == Qt::AlignHCenter) x = 2 + (16 - w) / 2;
        else if (a == Qt::AlignRight) x = 18 - w;
        p.drawLine(x, 3 + i * 3 + 1, x + w, 3 + i * 3 + 1);
    }
}

// A white page outline with its top-right corner cut 4 pixels to show a fold.
void page(QPainter& p, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.fillPath(path, Qt::white);
    p.drawPath(path);
}

void magnifier(QPainter& p, QPointF c, double r) {
    p.drawEllipse(c, r, r);
    // The handle starts at 0.7 r on the diagonal, just at the circle's edge (0.7 × √2 ≈ 0.99), and
    // runs out to 1.8 r.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.8, r * 1.8));
}

// Back draws a curve from the lower right up to a head at (5, 8); forward mirrors it, with the
// head at (15, 8).
void arrow(QPainter& p, bool back) {
    QPainterPath path;
    if (back) {
        path.moveTo(16, 15);
        path.cubicTo(16, 6, 9, 5, 5, 8);
        p.drawPath(path);
        p.drawLine(QPointF(5, 8), QPointF(9, 5));
        p.drawLine(QPointF(5, 8), QPointF(9, 11));
    } else {
        path.moveTo(4, 15);
        path.cubicTo(4, 6, 11, 5, 15, 8);
        p.drawPath(path);
        p.drawLine(QPointF(15, 8), QPointF(11, 5));
        p.drawLine(QPointF(15, 8), QPointF(11, 11));
    }
}

} // namespace

QIcon toolbarIcon(int icon) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x20, 0x30);
    p.setPen(QPen(ink, 1.2));
    // Centres one 15-pixel serif letter in the whole pixmap with the requested style.
    auto letter = [&](const QString& t, bool bold, bool italic, bool underline) {
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(15);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, t);
    };
    using W = WordProcessor;
    switch (icon) {
    case W::IconBold: letter(QStringLiteral("B"), true, false, false); break;
    case W::IconItalic: letter(QStringLiteral("I"), false, true, false); break;
    case W::IconUnderline: letter(QStringLiteral("U"), false, false, true); break;
    case W::IconLeft: lines(p, Qt::AlignLeft); break;
    case W::IconCenter: lines(p, Qt::AlignHCenter); break;
    case W::IconRight: lines(p, Qt::AlignRight); break;
    case W::IconJustify: lines(p, Qt::AlignJustify); break;
    case W::IconBullet:
    case W::IconNumbering:
        for (int i = 0; i < 3; ++i) {
            const int y = 4 + i * 6;
            if (icon == W::IconBullet) {
                // The bullet is filled, then the brush is cleared so that later shapes stay
                // hollow.
                p.setBrush(ink);
                p.drawEllipse(QPointF(4, y), 1.6, 1.6);
                p.setBrush(Qt::NoBrush);
            } else {
                QFont f = p.font();
                f.setPixelSize(6);
                p.setFont(f);
                p.drawText(QRectF(0, y - 4, 7, 8), Qt::AlignCenter, QString::number(i + 1));
            }
            p.drawLine(8, y, 18, y);
        }
        break;
    case W::IconTable:
        p.drawRect(QRectF(2.5, 3.5, 15, 13));
        p.drawLine(QPointF(7.5, 3.5), QPointF(7.5, 16.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(12.5, 16.5));
        p.drawLine(QPointF(2.5, 8), QPointF(17.5, 8));
        p.drawLine(QPointF(2.5, 12.5), QPointF(17.5, 12.5));
        break;
    case W::IconNew: page(p, QRectF(4.5, 2.5, 11, 15)); break;
    case W::IconOpen: {
        QPainterPath path;
        path.moveTo(2.5, 5.5);
        path.lineTo(7.5, 5.5);
        path.lineTo(9, 7);
        path.lineTo(17.5, 7);
        path.lineTo(17.5, 16.5);
        path.lineTo(2.5, 16.5);
        path.closeSubpath();
        p.fillPath(path, QColor(0xf0, 0xd0, 0x70));
        p.drawPath(path);
        break;
    }
    case W::IconSave:
        p.fillRect(QRectF(3, 3, 14, 14), QColor(0x50, 0x70, 0xb0));
        p.drawRect(QRectF(3, 3, 14, 14));
        p.fillRect(QRectF(6, 3.5, 8, 5), Qt::white);
        p.fillRect(QRectF(6, 11, 8, 6), QColor(0xe0, 0xe0, 0xe0));
        break;
    case W::IconPrint:
        page(p, QRectF(6, 2.5, 8, 6));
        p.fillRect(QRectF(2.5, 8.5, 15, 6), QColor(0xb0, 0xb0, 0xb0));
        p.drawRect(QRectF(2.5, 8.5, 15, 6));
        p.fillRect(QRectF(5.5, 12.5, 9, 5), Qt::white);
        p.drawRect(QRectF(5.5, 12.5, 9, 5));
        break;
    case W::IconPreview:
        page(p, QRectF(2.5, 2.5, 11, 15));
        magnifier(p, QPointF(11, 11), 3.5);
        break;
    case W::IconPageMode:
        page(p, QRectF(5.5, 1.5, 10, 8));
        page(p, QRectF(5.5, 10.5, 10, 8));
        break;
    case W::IconFind: magnifier(p, QPointF(8, 8), 4.5); break;
    case W::IconZoom:
        magnifier(p, QPointF(8, 8), 5);
        p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
        break;
    case W::IconCut:
        p.drawEllipse(QPointF(6, 15), 2.5, 2.5);
        p.drawEllipse(QPointF(14, 15), 2.5, 2.5);
        p.drawLine(QPointF(7.5, 13), QPointF(13, 2));
        p.drawLine(QPointF(12.5, 13), QPointF(7, 2));
        break;
    case W::IconCopy:
        page(p, QRectF(2.5, 2.5, 9, 11));
        page(p, QRectF(8.5, 6.5, 9, 11));
        break;
    case W::IconPaste:
        p.fillRect(QRectF(3.5, 4.5, 12, 13), QColor(0xc8, 0xa0, 0x60));
        p.drawRect(QRectF(3.5, 4.5, 12, 13));
        p.fillRect(QRectF(7, 2.5, 5, 3), QColor(0x80, 0x80, 0x80));
        page(p, QRectF(8.5, 8.5, 9, 10));
        break;
    case W::IconUndo: arrow(p, true); break;
    case W::IconRedo: arrow(p, false); break;
    default: break;
    }
    // Painting is ended before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

} // namespace tsl::richtext
