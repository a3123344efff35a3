/*
 * Draws the report windows' 32-pixel button pictures with QPainter and builds the buttons and the
 * logo label that show them. reportPicture paints one picture into a transparent pixmap using
 * helpers that build on one another: the printer sets a page above its body, and the preview and
 * find pictures lay a lens over a page or a list. pictureButton converts the design's twips to
 * pixels through twips() before placing a button.
 */
#include "reports/ui/report_pictures.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace tsl::reports {

namespace {

void drawPage(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(70, 70, 70), 1.2));
    p.setBrush(Qt::white);
    QPainterPath page;
    // The folded corner takes 30% of the width: on the preview page, 20 wide at x 4, that is 6
    // units, so the fold runs from x 18 down to y 8.
    const double fold = r.width() * 0.3;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    p.setPen(QPen(QColor(40, 90, 160), 1.4));
    // Text lines start 3 units below the fold and stop 3 units short of each edge, one every 4
    // units: on the preview page (top 2, bottom 28) they fall at y 11, 15, 19 and 23.
    for (double y = r.top() + fold + 3; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void drawLens(QPainter& p, const QPointF& centre, double radius) {
    p.setPen(QPen(QColor(60, 45, 20), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle runs diagonally down-right from 0.7 to 1.8 radii off the centre and is drawn
    // before the disc, which lies over its inner end.
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
    p.setPen(QPen(QColor(50, 50, 50), 2));
    p.setBrush(QColor(200, 225, 250, 200));
    p.drawEllipse(centre, radius, radius);
}

void drawPrinter(QPainter& p) {
    // The page is drawn before the body, which starts at y 12 and covers the page's lower edge, so
    // the page seems to come out of the top.
    drawPage(p, QRectF(9, 2, 14, 12));
    p.setPen(QPen(QColor(50, 50, 50), 1.3));
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    p.setBrush(QColor(120, 125, 135));
    p.drawRect(QRectF(7, 21, 18, 3));
    p.setBrush(Qt::white);
    // The output sheet is drawn after the tray so that it lies over it.
    p.drawRect(QRectF(9, 22, 14, 7));
    p.setBrush(QColor(60, 170, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(25, 15.5), 1.3, 1.3);
}

} // namespace

QIcon reportPicture(ReportPicture picture) {
    QPixmap pm(32, 32);
    // The transparent fill lets only the drawn shapes show on the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case ReportPicture::Preview:
        drawPage(p, QRectF(4, 2, 20, 26));
        drawLens(p, QPointF(18, 18), 6);
        break;
    case ReportPicture::Print: drawPrinter(p); break;
    case ReportPicture::Find: {
        // A list of names, one of them marked, under a large lens.
        p.setPen(QPen(QColor(70, 70, 70), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 3, 20, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 214, 90));
        p.drawRect(QRectF(3, 11, 18, 5));
        p.setPen(QPen(QColor(40, 90, 160), 1.4));
        for (double y = 7.5; y < 26; y += 4.5) p.drawLine(QPointF(5, y), QPointF(19, y));
        drawLens(p, QPointF(19, 15), 8);
        break;
    }
    }
    return QIcon(pm);
}

QToolButton* pictureButton(QWidget* parent, const char* name, ReportPicture picture, const QString& text,
                           const QString& toolTip, int left, int top, int width, int height) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(reportPicture(picture));
    // The icon size matches the 32-pixel pictures, so they are not scaled.
    b->setIconSize(QSize(32, 32));
    b->setToolTip(toolTip);
    b->setAutoRaise(false);
    if (!text.isEmpty()) {
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Twips are rounded to the nearest pixel: a left of 1200 twips gives (1200 + 7) / 15 = 80
    // pixels.
    b->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return b;
}

QLabel* productLogo(QWidget* parent, const char* name) {
    auto* l = new QLabel(QStringLiteral("Quorvin"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setToolTip(QStringLiteral("Click me"));
    l->setStyleSheet(QStringLiteral("color: #1e5aa0; font-style: italic; font-weight: bold"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace tsl::reports
