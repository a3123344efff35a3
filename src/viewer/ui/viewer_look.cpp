/*
 * Draws the results viewer's look in code. `blueLabel` creates a QLabel with the given object name
 * and text, and sets its palette's window text to pure blue. Each `Picture` is painted onto a
 * transparent 20×20 pixmap with antialiasing, using the `window`, `plus` and `arrowHead` helpers
 * and the shared frame, title and paper colours. `icon` wraps the pixmap in a QIcon. Each call
 * paints the picture again, since nothing is cached.
 */
#include "viewer/ui/viewer_look.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tsl::viewer {

QLabel* blueLabel(const char* objectName, const char* text, QWidget* parent) {
    auto* l = new QLabel(QLatin1String(text), parent);
    l->setObjectName(QLatin1String(objectName));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    l->setPalette(p);
    return l;
}

} // namespace tsl::viewer

namespace tsl::viewer::icons {

namespace {

const QColor kFrame(60, 72, 96);
const QColor kTitle(70, 110, 190);
const QColor kPaper(250, 250, 250);

// A small window: a frame with a blue title bar.
void window(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kFrame, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    // The title bar is moved half a pixel in from the rectangle's corner, so it starts on the
    // pixel grid inside the 1-pixel frame stroke. It is 3 pixels high. For the NewViewer window at
    // (1.5, 3.5, 14, 12), the bar covers x 2.0 to 15.5 and y 4.0 to 7.0.
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 3), kTitle);
}

// The two strokes have flat caps, so each arm ends exactly `half` from the centre `c`. A `half` of
// 4 gives a cross 8 units wide.
void plus(QPainter& p, const QPointF& c, qreal half, const QColor& colour) {
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

// The triangle uses the current pen colour, so callers set the pen first. `back` lies 4 steps
// behind `tip` along (dx, dy), and `side` is 3 steps across it. For `tip` (11.5, 3.5) and
// direction (1, 0), the corners are (11.5, 3.5), (7.5, 6.5) and (7.5, 0.5).
void arrowHead(QPainter& p, const QPointF& tip, qreal dx, qreal dy) {
    // A filled head pointing along (dx, dy).
    const QPointF back(tip.x() - dx * 4, tip.y() - dy * 4);
    const QPointF side(-dy * 3, dx * 3);
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(back + side);
    path.lineTo(back - side);
    path.closeSubpath();
    p.fillPath(path, p.pen().color());
}

QPixmap draw(Picture pic) {
    QPixmap pm(20, 20);
    // The pixmap is cleared to transparent so any part left unpainted shows the button behind it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (pic) {
    case Picture::NewViewer:
        window(p, QRectF(1.5, 3.5, 14, 12));
        plus(p, QPointF(14.5, 14.5), 4, QColor(20, 140, 40));
        break;
    case Picture::Cascade:
        window(p, QRectF(1.5, 1.5, 11, 9));
        window(p, QRectF(5.5, 5.5, 11, 9));
        window(p, QRectF(8.5, 9.5, 10, 9));
        break;
    case Picture::TileVertically:
        window(p, QRectF(2.5, 1.5, 15, 7.5));
        window(p, QRectF(2.5, 10.5, 15, 7.5));
        break;
    case Picture::TileHorizontally:
        window(p, QRectF(1.5, 2.5, 7.5, 15));
        window(p, QRectF(10.5, 2.5, 7.5, 15));
        break;
    case Picture::Refresh: {
        p.setPen(QPen(QColor(30, 120, 60), 2.2, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // QPainter arc angles are in sixteenths of a degree. This arc starts at 100° and turns
        // 280° anticlockwise, ending at 20°. That leaves an 80° gap near the top right, where the
        // arrow head is drawn.
        p.drawArc(QRectF(3.5, 3.5, 13, 13), 100 * 16, 280 * 16);
        p.setPen(QPen(QColor(30, 120, 60), 1));
        arrowHead(p, QPointF(11.5, 3.5), 1, 0);
        break;
    }
    case Picture::Autosize: {
        p.setPen(QPen(kFrame, 1.5));
        p.drawLine(QPointF(3.5, 2), QPointF(3.5, 18));
        p.drawLine(QPointF(16.5, 2), QPointF(16.5, 18));
        p.setPen(QPen(QColor(40, 80, 170), 1.6));
        p.drawLine(QPointF(6, 10), QPointF(14, 10));
        arrowHead(p, QPointF(5.5, 10), -1, 0);
        arrowHead(p, QPointF(14.5, 10), 1, 0);
        break;
    }
    case Picture::AddView:
        p.setPen(QPen(kFrame, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 1.5, 12, 15));
        // The rules sit at y = 5, 8, 11 and 14, making four lines of "text" on the sheet.
        for (qreal y = 5; y < 15; y += 3) p.drawLine(QPointF(4, y), QPointF(11, y));
        plus(p, QPointF(14.5, 14.5), 4, QColor(20, 140, 40));
        break;
    case Picture::SaveView:
        p.setPen(QPen(kFrame, 1));
        p.setBrush(QColor(70, 100, 170));
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(5.5, 11.5, 9, 6));
        break;
    case Picture::DeleteView:
        p.setPen(QPen(QColor(190, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    }
    return pm;
}

} // namespace

QIcon icon(Picture p) { return QIcon(draw(p)); }

} // namespace tsl::viewer::icons
