/*
 * Draws the calibration window's toolbar pictures in code. draw paints one picture, chosen by its
 * key, on a 32 by 32 grid. picture makes a transparent square pixmap, scales the painter to fit it
 * and calls draw. calPicture and calIcon are the public entry points, and calIcon pairs the
 * coloured picture with a greyed one for the disabled state, so both come from the same drawing
 * steps.
 */
#include "calibration/ui/cal_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace tsl::cal {

namespace {

// Every picture is drawn on a 32 by 32 grid and scaled.
void draw(QPainter& p, const QString& key, bool grey) {
    // Every colour passes through c, so the one grey flag recolours a whole picture. The weighted
    // luminance (30, 59 and 11 percent) maps to a light grey between 150 and 213: ink (45, 45, 45)
    // gives v = 45 and a grey of 161.
    auto c = [grey](int r, int g, int b) {
        if (!grey) return QColor(r, g, b);
        const int v = (r * 30 + g * 59 + b * 11) / 100;
        return QColor(150 + v / 4, 150 + v / 4, 150 + v / 4);
    };
    const QColor ink = c(45, 45, 45);
    p.setRenderHint(QPainter::Antialiasing);

    // A key that matches no branch draws nothing and leaves the pixmap transparent.
    if (key == QLatin1String("Enter")) {
        // a green arrow into a bracket
        p.setPen(QPen(c(30, 140, 40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(4, 16, 22, 16);
        p.drawPolyline(QPolygonF({QPointF(15, 9), QPointF(22, 16), QPointF(15, 23)}));
        p.setPen(QPen(ink, 3));
        p.drawPolyline(QPolygonF({QPointF(22, 5), QPointF(28, 5), QPointF(28, 27), QPointF(22, 27)}));
    } else if (key == QLatin1String("List") || key == QLatin1String("SelectDS")) {
        // a page with rows, a hand pointing at one
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(255, 255, 255));
        p.drawRect(QRectF(5, 3, 22, 26));
        p.setPen(QPen(c(30, 90, 170), 2.5));
        // The rows fall at y 9, 14 and 19. The red line then paints over the middle row to mark it
        // as the one picked.
        for (int y = 9; y <= 23; y += 5) p.drawLine(9, y, 23, y);
        p.setPen(QPen(c(220, 60, 40), 3));
        p.drawLine(9, 14, 23, 14);
        if (key == QLatin1String("SelectDS")) {
            p.setPen(QPen(ink, 1.5));
            p.setBrush(c(255, 210, 60));
            p.drawEllipse(QRectF(18, 17, 12, 12));
        }
    } else if (key == QLatin1String("Clear")) {
        // a red cross over a page
        p.setPen(QPen(c(120, 120, 120), 1.5));
        p.setBrush(c(255, 255, 255));
        p.drawRect(QRectF(6, 4, 20, 24));
        p.setPen(QPen(c(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(9, 9, 23, 23);
        p.drawLine(23, 9, 9, 23);
    } else if (key == QLatin1String("Hibernated") || key == QLatin1String("Hibernate")) {
        // a moon over a sheet: a calibration put to sleep
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(255, 255, 255));
        p.drawRect(QRectF(4, 10, 18, 19));
        p.setPen(QPen(c(30, 90, 170), 2));
        for (int y = 15; y <= 25; y += 5) p.drawLine(7, y, 19, y);
        // The crescent is a disc with an offset disc subtracted from it. It is drawn without a
        // pen, so no outline shows along the cut.
        QPainterPath moon;
        moon.addEllipse(QRectF(14, 2, 16, 16));
        QPainterPath bite;
        bite.addEllipse(QRectF(19, 0, 14, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(c(70, 70, 160));
        p.drawPath(moon.subtracted(bite));
    } else if (key == QLatin1String("UpdateDB")) {
        // a database drum with an arrow into it
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(120, 170, 220));
        p.drawRect(QRectF(6, 10, 20, 16));
        p.drawEllipse(QRectF(6, 22, 20, 8));
        p.setPen(Qt::NoPen);
        // This rectangle is narrower, has no pen and uses the body colour. It covers the upper
        // half of the bottom ellipse's outline inside the drum while the side lines stay.
        p.drawRect(QRectF(6.8, 10, 18.4, 16));
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(170, 210, 240));
        p.drawEllipse(QRectF(6, 6, 20, 8));
        p.setPen(QPen(c(30, 140, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(16, 1, 16, 9);
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(16, 10), QPointF(20, 6)}));
    } else if (key == QLatin1String("Last")) {
        // a clock with an arrow turning back
        p.setPen(QPen(ink, 2));
        p.setBrush(c(255, 255, 240));
        p.drawEllipse(QRectF(5, 5, 22, 22));
        p.drawLine(16, 16, 16, 9);
        p.drawLine(16, 16, 21, 19);
        p.setPen(QPen(c(30, 140, 40), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from three
        // o'clock. A 110 degree sweep starting at 100 degrees runs from just left of the top down
        // the left side.
        p.drawArc(QRectF(1, 1, 30, 30), 100 * 16, 110 * 16);
    } else if (key == QLatin1String("New")) {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(255, 255, 255));
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(20, 3), QPointF(26, 9), QPointF(26, 29), QPointF(6, 29)}));
        p.drawPolyline(QPolygonF({QPointF(20, 3), QPointF(20, 9), QPointF(26, 9)}));
        p.setPen(Qt::NoPen);
        p.setBrush(c(240, 190, 20));
        QPainterPath star;
        // Ten vertices 36 degrees apart, starting at the top (-90 degrees) and alternating between
        // radius 7.5 and radius 3 around (13, 19), make a five-pointed star. The first vertex
        // starts the path.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.0 : 7.5;
            const double a = (i * 36 - 90) * 3.14159265 / 180.0;
            const QPointF pt(13 + r * std::cos(a), 19 + r * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    } else if (key == QLatin1String("AsLeft")) {
        // two reading columns, the second added
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(255, 255, 210));
        p.drawRect(QRectF(3, 5, 12, 22));
        p.setBrush(c(255, 255, 255));
        p.drawRect(QRectF(17, 5, 12, 22));
        p.setPen(QPen(c(30, 140, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(23, 11, 23, 21);
        p.drawLine(18, 16, 28, 16);
    } else if (key == QLatin1String("Instructions")) {
        // an open book
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(255, 255, 255));
        p.drawPolygon(QPolygonF({QPointF(2, 8), QPointF(15, 6), QPointF(15, 27), QPointF(2, 29)}));
        p.drawPolygon(QPolygonF({QPointF(30, 8), QPointF(17, 6), QPointF(17, 27), QPointF(30, 29)}));
        p.setPen(QPen(c(30, 90, 170), 1.5));
        for (int y = 11; y <= 23; y += 4) {
            p.drawLine(5, y + 1, 12, y);
            p.drawLine(20, y, 27, y + 1);
        }
    } else if (key == QLatin1String("Average")) {
        // x with a bar over it
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(22);
        f.setItalic(true);
        f.setBold(true);
        p.setFont(f);
        p.setPen(c(30, 60, 150));
        // The bar is a separate line drawn over the letter, not a text character.
        p.drawText(QRectF(0, 6, 32, 26), Qt::AlignCenter, QStringLiteral("x"));
        p.setPen(QPen(c(30, 60, 150), 2.5));
        p.drawLine(10, 8, 22, 8);
    } else if (key == QLatin1String("Comments")) {
        // a yellow note with a pencil
        p.setPen(QPen(ink, 1.5));
        p.setBrush(c(255, 240, 140));
        p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(26, 4), QPointF(26, 20), QPointF(18, 28), QPointF(3, 28)}));
        p.setPen(QPen(c(120, 100, 30), 1.5));
        for (int y = 10; y <= 22; y += 4) p.drawLine(7, y, 21, y);
        p.setPen(QPen(c(220, 120, 20), 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(17, 25, 30, 12);
    }
}

QPixmap picture(const QString& key, int size, bool grey) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Scaling by size/32 lets draw use grid coordinates at any size: a size of 16 halves every
    // coordinate and every pen width.
    p.scale(size / 32.0, size / 32.0);
    draw(p, key, grey);
    return pm;
}

} // namespace

QPixmap calPicture(const QString& key, int size) { return picture(key, size, false); }

QIcon calIcon(const QString& key, int size) {
    QIcon icon;
    icon.addPixmap(picture(key, size, false), QIcon::Normal);
    // The greyed copy is what shows when the icon's button or action is disabled.
    icon.addPixmap(picture(key, size, true), QIcon::Disabled);
    return icon;
}

} // namespace tsl::cal
