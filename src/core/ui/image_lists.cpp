/*
 * Draws every picture in code with QPainter. Each list entry pairs a key with a drawing function
 * laid out in 16 or 32 units, and ImageList scales that space to the size asked for, greying the
 * result where the entry says so. Icons wrap a copy of a list in an icon engine that draws each
 * size and mode once and caches it. The three lists are built once on first use and handed out by
 * reference.
 */
#include "core/ui/image_lists.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tsl::core {

namespace {

// ---- Colours ---------------------------------------------------------------

const QColor kInk(45, 45, 50);
const QColor kPassGreen(0, 135, 60);
const QColor kFailRed(200, 30, 30);
const QColor kLessBlue(20, 90, 190);
const QColor kMoreBrown(190, 95, 0);

// Strokes in these drawings take round caps and joins, except where a function sets its own pen.
QPen pen(const QColor& c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---- Test types (16 units) --------------------------------------------------

void drawBetween(QPainter& p) {
    // Two upright bars at x 2 and 14, a grey line between them, and a filled disc of radius 3 at
    // the centre (8, 8).
    p.setPen(pen(kInk, 1.6));
    p.drawLine(QPointF(2, 3.5), QPointF(2, 12.5));
    p.drawLine(QPointF(14, 3.5), QPointF(14, 12.5));
    p.setPen(pen(QColor(120, 120, 120), 1.2));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
    p.setPen(pen(kPassGreen.darker(130), 1));
    p.setBrush(kPassGreen);
    p.drawEllipse(QPointF(8, 8), 3, 3);
}

// "<=" (less) or ">=" (greater): the sign drawn in strokes, not from a font.
void drawCompare(QPainter& p, bool less) {
    p.setPen(pen(less ? kLessBlue : kMoreBrown, 2.2));
    p.setBrush(Qt::NoBrush);
    // The chevron's point lies at x 3.5 for less and at 12.5 for greater, with its open ends on
    // the other side, so the two signs mirror each other; the underline at y 13.8 is the same for
    // both.
    const double tip = less ? 3.5 : 12.5, open = less ? 12.5 : 3.5;
    QPolygonF v;
    v << QPointF(open, 2.5) << QPointF(tip, 6.5) << QPointF(open, 10.5);
    p.drawPolyline(v);
    p.drawLine(QPointF(3.5, 13.8), QPointF(12.5, 13.8));
}

// "Y" with a tick (passes) or a cross (fails).
void drawYes(QPainter& p, bool passes) {
    // The Y's arms meet at (4.5, 7.5), where its stem starts; the mark to its right uses the same
    // colour with a slightly wider pen.
    const QColor c = passes ? kPassGreen : kFailRed;
    p.setPen(pen(c, 2));
    p.drawLine(QPointF(1.5, 2.5), QPointF(4.5, 7.5));
    p.drawLine(QPointF(7.5, 2.5), QPointF(4.5, 7.5));
    p.drawLine(QPointF(4.5, 7.5), QPointF(4.5, 13.5));
    p.setPen(pen(c, 2.2));
    if (passes) {
        QPolygonF tick;
        tick << QPointF(9, 9.5) << QPointF(11.2, 12.5) << QPointF(15, 5);
        p.drawPolyline(tick);
    } else {
        p.drawLine(QPointF(9.5, 6), QPointF(14.5, 13));
        p.drawLine(QPointF(14.5, 6), QPointF(9.5, 13));
    }
}

// A white rounded box 12 units wide with a tick across it.
void drawCheckBox(QPainter& p) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 2, 12, 12), 1.5, 1.5);
    p.setPen(pen(kLessBlue, 2));
    QPolygonF tick;
    tick << QPointF(4.5, 8) << QPointF(7, 11) << QPointF(11.8, 4.5);
    p.drawPolyline(tick);
}

void drawBlank(QPainter& p) {
    QPen dots = pen(QColor(150, 150, 150), 1.2);
    // QPen dash patterns are given in pen widths, so dashes of 1.5 and gaps of 2.5 come to 1.8 and
    // 3 units at width 1.2.
    dots.setDashPattern({1.5, 2.5});
    p.setPen(dots);
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
}

void drawTextEntry(QPainter& p) {
    p.setPen(pen(kInk, 1));
    p.setBrush(Qt::white);
    // A white entry box with a text cursor, drawn as an upright stroke with two short serifs at
    // its ends.
    p.drawRect(QRectF(1.5, 4, 13, 8));
    p.setPen(pen(QColor(128, 0, 0), 1.4));
    p.drawLine(QPointF(5, 5.5), QPointF(5, 10.5));
    p.setPen(pen(QColor(128, 0, 0), 1));
    p.drawLine(QPointF(3.8, 5.5), QPointF(6.2, 5.5));
    p.drawLine(QPointF(3.8, 10.5), QPointF(6.2, 10.5));
}

void drawLetterA(QPainter& p, bool bold) {
    // Bold only widens the pen, from 1.4 to 2.6; the letter's shape stays the same.
    p.setPen(pen(QColor(0, 0, 200), bold ? 2.6 : 1.4));
    QPolygonF a;
    a << QPointF(3, 14) << QPointF(8, 2) << QPointF(13, 14);
    p.drawPolyline(a);
    p.drawLine(QPointF(5, 9.5), QPointF(11, 9.5));
}

void drawPointer(QPainter& p) {
    // A filled triangle pointing right, with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPolygonF t;
    t << QPointF(5, 3) << QPointF(12, 8) << QPointF(5, 13);
    p.drawPolygon(t);
}

// ---- Buttons (32 units) ----------------------------------------------------

void drawSave(QPainter& p) {
    // The body's corner from (24, 5) to (28, 9) is cut off, and a shutter and a label are laid
    // over the body.
    p.setPen(pen(QColor(20, 40, 90), 1.2));
    p.setBrush(QColor(45, 90, 170));
    QPainterPath body;
    body.moveTo(4, 5);
    body.lineTo(24, 5);
    body.lineTo(28, 9);
    body.lineTo(28, 27);
    body.lineTo(4, 27);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 210, 220));
    p.drawRect(QRectF(10, 5.5, 12, 8));
    p.setBrush(QColor(45, 90, 170));
    p.drawRect(QRectF(17.5, 7, 2.5, 5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 17, 16, 9.5), 1, 1);
    p.setPen(pen(QColor(150, 170, 210), 1));
    p.drawLine(QPointF(10.5, 20.5), QPointF(21.5, 20.5));
    p.drawLine(QPointF(10.5, 23.5), QPointF(21.5, 23.5));
}

void drawDesigner(QPainter& p) {
    p.setPen(pen(QColor(130, 130, 130), 1));
    // Grid lines at 4, 10, 16, 22 and 28, five each way.
    for (int i = 4; i <= 28; i += 6) {
        p.drawLine(4, i, 28, i);
        p.drawLine(i, 4, i, 28);
    }
    // A pencil: body, wood tip and lead.
    p.setPen(QPen(QColor(225, 150, 20), 5, Qt::SolidLine, Qt::FlatCap));
    // Flat caps end the body squarely. The tip triangle's base runs from (10.2, 20.2) to (13.8,
    // 23.8), whose midpoint (12, 22) is where the body ends, and the lead sits in the tip's point.
    p.drawLine(QPointF(12, 22), QPointF(26, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 205, 150));
    QPolygonF tip;
    tip << QPointF(10.2, 20.2) << QPointF(13.8, 23.8) << QPointF(7.5, 26.5);
    p.drawPolygon(tip);
    p.setBrush(kInk);
    QPolygonF lead;
    lead << QPointF(8.6, 24.2) << QPointF(9.8, 25.4) << QPointF(7.5, 26.5);
    p.drawPolygon(lead);
}

void drawBook(QPainter& p) {
    p.setPen(pen(QColor(80, 15, 25), 1.2));
    p.setBrush(QColor(140, 30, 45));
    // The cover comes first, then a darker spine over its left edge, then a page edge along the
    // bottom and two lines as a title.
    p.drawRoundedRect(QRectF(7, 4, 19, 23), 1.5, 1.5);
    p.setBrush(QColor(100, 20, 30));
    p.drawRect(QRectF(5, 4.5, 4, 22.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 240, 225));
    p.drawRect(QRectF(9, 26.5, 16, 2.5));
    p.setPen(pen(QColor(230, 200, 120), 1.2));
    p.drawLine(QPointF(12, 9), QPointF(22, 9));
    p.drawLine(QPointF(12, 12), QPointF(20, 12));
}

void drawOpenBook(QPainter& p) {
    p.setPen(pen(QColor(80, 15, 25), 1.2));
    p.setBrush(QColor(140, 30, 45));
    QPolygonF cover;
    cover << QPointF(2, 9) << QPointF(16, 11) << QPointF(30, 9) << QPointF(30, 27) << QPointF(16, 29)
          << QPointF(2, 27);
    p.drawPolygon(cover);
    p.setPen(pen(QColor(150, 150, 140), 1));
    p.setBrush(QColor(252, 250, 242));
    QPolygonF left, right;
    left << QPointF(4, 6) << QPointF(16, 9) << QPointF(16, 27) << QPointF(4, 24.5);
    // The two pages meet at the spine, x = 16, and mirror each other.
    right << QPointF(28, 6) << QPointF(16, 9) << QPointF(16, 27) << QPointF(28, 24.5);
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setPen(pen(QColor(120, 140, 180), 1));
    // Four lines on each page, at y 11, 14.5, 18 and 21, each rising 1.5 units toward the page's
    // outer edge.
    for (int i = 0; i < 4; ++i) {
        const double y = 11 + 3.5 * i;
        p.drawLine(QPointF(6.5, y - 1.5), QPointF(13.5, y));
        p.drawLine(QPointF(18.5, y), QPointF(25.5, y - 1.5));
    }
}

void drawGauge(QPainter& p) {
    p.setPen(pen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(250, 250, 240));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(pen(QColor(40, 40, 40), 1.5));
    // Seven ticks, 40 degrees apart, from 200 down to -20. Sine is subtracted because y grows
    // downward: at 200 degrees the tick starts near (7.1, 20.2), below and left of the centre (16,
    // 17).
    for (int a = 200; a >= -20; a -= 40) {
        const double r = a * M_PI / 180.0;
        p.drawLine(QPointF(16 + 9.5 * std::cos(r), 17 - 9.5 * std::sin(r)),
                   QPointF(16 + 12 * std::cos(r), 17 - 12 * std::sin(r)));
    }
    p.setPen(pen(QColor(200, 30, 30), 2.5));
    // The needle points up and to the right from the centre, and the hub disc then covers its
    // root.
    p.drawLine(QPointF(16, 17), QPointF(23, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(16, 17), 2, 2);
}

void drawPage(QPainter& p) {
    p.setPen(pen(QColor(70, 70, 70), 1.4));
    p.setBrush(Qt::white);
    QPainterPath page;
    // A page with its top-right corner folded: the path cuts from (21, 3) to (26, 8), and the two
    // lines after it draw the fold.
    page.moveTo(6, 3);
    page.lineTo(21, 3);
    page.lineTo(26, 8);
    page.lineTo(26, 29);
    page.lineTo(6, 29);
    page.closeSubpath();
    p.drawPath(page);
    p.drawLine(QPointF(21, 3), QPointF(21, 8));
    p.drawLine(QPointF(21, 8), QPointF(26, 8));
}

void drawReports(QPainter& p) {
    drawPage(p);
    p.setPen(pen(QColor(30, 90, 160), 2));
    // Four text lines, at y 12, 16, 20 and 24.
    for (int y = 12; y <= 24; y += 4) p.drawLine(10, y, 22, y);
}

void drawReport2(QPainter& p) {
    drawPage(p);
    p.setPen(pen(QColor(30, 90, 160), 1.6));
    p.drawLine(10, 9, 18, 9);
    p.setPen(Qt::NoPen);
    const QColor bars[3] = {QColor(30, 90, 160), QColor(0, 150, 90), QColor(230, 140, 20)};
    const double heights[3] = {8, 13, 5};
    // Three bars 4.5 units apart, all standing on y 26, each as tall as its entry in heights.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRectF(10 + 4.5 * i, 26 - heights[i], 3.5, heights[i]));
    }
}

void drawNote(QPainter& p) {
    p.setBrush(QColor(255, 236, 139));
    p.setPen(pen(QColor(120, 100, 30), 1.5));
    p.drawRoundedRect(QRectF(4, 3, 24, 26), 3, 3);
    p.setPen(pen(QColor(60, 60, 60), 1.5));
    // Three lines, at y 10, 16 and 22.
    for (int y = 10; y <= 22; y += 6) p.drawLine(9, y, 23, y);
}

void drawCancel(QPainter& p) {
    p.setPen(pen(kFailRed.darker(130), 1.2));
    p.setBrush(kFailRed);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(pen(Qt::white, 3.2));
    // A white cross over a red disc.
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void drawFunnel(QPainter& p) {
    p.setPen(pen(QColor(30, 60, 110), 1.4));
    // The gradient runs top to bottom over the funnel's height, from y 5 to 28.
    QLinearGradient g(0, 5, 0, 28);
    g.setColorAt(0, QColor(120, 170, 230));
    g.setColorAt(1, QColor(40, 90, 170));
    p.setBrush(g);
    QPolygonF f;
    f << QPointF(4, 5) << QPointF(28, 5) << QPointF(18.5, 16) << QPointF(18.5, 26) << QPointF(13.5, 29)
      << QPointF(13.5, 16);
    p.drawPolygon(f);
}

void drawCert(QPainter& p) {
    drawPage(p);
    p.setPen(pen(QColor(90, 90, 90), 1.4));
    // Three text lines, at y 9, 12 and 15, above the seal.
    for (int y = 9; y <= 15; y += 3) p.drawLine(10, y, 22, y);
    // The seal with its two ribbons.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 20, 30));
    QPolygonF r1, r2;
    // Each ribbon is a five-point shape hanging below the seal centred at (19, 21); the two mirror
    // each other about x 19.
    r1 << QPointF(17, 23) << QPointF(15, 30.5) << QPointF(17.5, 29) << QPointF(19.5, 31) << QPointF(20, 24);
    r2 << QPointF(21, 23) << QPointF(23, 30.5) << QPointF(20.5, 29) << QPointF(18.5, 31) << QPointF(18, 24);
    p.drawPolygon(r1);
    p.drawPolygon(r2);
    p.setBrush(QColor(215, 40, 45));
    p.setPen(pen(QColor(150, 15, 25), 1));
    p.drawEllipse(QPointF(19, 21), 5, 5);
    p.setPen(pen(QColor(255, 215, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(19, 21), 3, 3);
}

// The Actual column, as the Set-Actual mode shows it (green cells).
void drawActualColumn(QPainter& p) {
    p.setPen(pen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 4, 26, 24));
    p.setBrush(QColor(192, 255, 192));
    // The green band from x 11 to 21 is the column; lines at y 12 and 20 split the box into three
    // rows.
    p.drawRect(QRectF(11, 4, 10, 24));
    for (int y = 12; y <= 20; y += 8) p.drawLine(3, y, 29, y);
}

void drawActualOpen(QPainter& p) {
    drawActualColumn(p);
    // A pencil over the column: its values are about to be typed.
    p.setPen(QPen(QColor(225, 150, 20), 4.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(17, 21), QPointF(28, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 205, 150));
    QPolygonF tip;
    // The tip's base from (15.4, 19.4) to (18.6, 22.6) has its midpoint at (17, 21), where the
    // flat-capped body ends.
    tip << QPointF(15.4, 19.4) << QPointF(18.6, 22.6) << QPointF(13, 25);
    p.drawPolygon(tip);
    p.setBrush(kInk);
    QPolygonF lead;
    lead << QPointF(13.9, 22.9) << QPointF(15.1, 24.1) << QPointF(13, 25);
    p.drawPolygon(lead);
}

void drawActualClose(QPainter& p) {
    drawActualColumn(p);
    // A tick: the typed values are applied and the column closes.
    p.setPen(pen(Qt::white, 6));
    QPolygonF tick;
    tick << QPointF(9, 17) << QPointF(14.5, 23.5) << QPointF(25, 9);
    p.drawPolyline(tick);
    p.setPen(pen(kPassGreen, 3.4));
    p.drawPolyline(tick);
}

void drawMainLogo(QPainter& p) {
    QLinearGradient g(0, 0, 32, 32);
    g.setColorAt(0, QColor(0, 140, 150));
    g.setColorAt(1, QColor(0, 85, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(pen(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    // drawArc takes angles in sixteenths of a degree, so the arc starts at 20 degrees and spans
    // 140, ending at 160.
    p.drawArc(QRectF(6, 8, 20, 20), 20 * 16, 140 * 16);
    p.setPen(pen(Qt::white, 1.4));
    // Five ticks at 20, 55, 90, 125 and 160 degrees, just inside the arc, around the centre (16,
    // 18).
    for (int a = 20; a <= 160; a += 35) {
        const double r = a * M_PI / 180.0;
        p.drawLine(QPointF(16 + 7 * std::cos(r), 18 - 7 * std::sin(r)),
                   QPointF(16 + 9.5 * std::cos(r), 18 - 9.5 * std::sin(r)));
    }
    p.setPen(pen(QColor(255, 190, 60), 2.4));
    p.drawLine(QPointF(16, 18), QPointF(21.5, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 18), 2.2, 2.2);
    p.setPen(pen(Qt::white, 1.6));
    p.drawLine(QPointF(9, 25), QPointF(23, 25));
}

// A picture in grey, lighter, for a disabled control.
QPixmap greyed(const QPixmap& pm) {
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            // Grey levels 0 to 255 map onto 110 to 230, so black becomes 110 and white 230. Every
            // pixel keeps three quarters of its alpha.
            const int v = 110 + qGray(c) * 120 / 255;
            line[x] = qRgba(v, v, v, qAlpha(c) * 3 / 4);
        }
    }
    return QPixmap::fromImage(img);
}

} // namespace

ImageList::ImageList(int baseSize, QList<Entry> entries) : base_(baseSize), entries_(std::move(entries)) {}

QStringList ImageList::keys() const {
    QStringList out;
    for (const Entry& e : entries_) out << e.key;
    return out;
}

// Keys match without regard to case and the first match wins, so a duplicate key behind another is
// never found.
const ImageList::Entry* ImageList::find(const QString& key) const {
    for (const Entry& e : entries_)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

bool ImageList::contains(const QString& key) const { return find(key) != nullptr; }

// Draws anew on each call, painting in the list's unit space scaled by the asked size over the
// base; for example, 24 over 16 gives 1.5. A size of zero or less means the base size, and an
// entry without a drawing function gives a transparent square.
QPixmap ImageList::pixmap(const QString& key, int size) const {
    const Entry* e = find(key);
    if (!e) return {};
    const int px = size > 0 ? size : base_;
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(double(px) / base_, double(px) / base_);
        if (e->draw) e->draw(p);
    }
    return e->greyed ? greyed(pm) : pm;
}

// Indices start at 1, so index 1 is the first entry; 0 and anything past the count give a null
// pixmap.
QPixmap ImageList::pixmap(int index, int size) const {
    if (index < 1 || index > entries_.size()) return {};
    return pixmap(entries_.at(index - 1).key, size);
}

namespace {

// An icon of a list's picture, drawn at the size it is asked for when it is
// first asked for (a window that shows it at one size draws it once), with the
// disabled form of another list where one is given and the style's greyed
// form otherwise.
class ImageIconEngine : public QIconEngine {
public:
    // The off list, when given, supplies the disabled picture under offKey; key picks the normal
    // picture from list.
    ImageIconEngine(const ImageList& list, QString key, std::optional<ImageList> offList, QString offKey)
        : list_(list), key_(std::move(key)), offList_(std::move(offList)), offKey_(std::move(offKey)) {}

    // The plain request is the scaled one at a device ratio of 1.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // Icons are square: the side is the shorter side times the ratio, so 16 by 20 at 1.5 gives
        // 24 pixels.
        const int px = qRound(std::min(size.width(), size.height()) * scale);
        if (px <= 0) return {};
        // The state is not part of the key; for example, 24 pixels in Disabled mode (1) gives 24 *
        // 256 + 1 = 6145.
        const quint64 cacheKey = (quint64(px) << 8) | quint64(mode);
        const auto it = cache_.constFind(cacheKey);
        if (it != cache_.constEnd()) return it.value();
        QPixmap pm;
        // Disabled takes the off list's picture. Other modes except Normal go through the style's
        // generated form, and without a QApplication they keep the plain picture.
        if (mode == QIcon::Disabled && offList_) {
            pm = offList_->pixmap(offKey_, px);
        } else {
            pm = list_.pixmap(key_, px);
            if (mode != QIcon::Normal && qApp) {
                QStyleOption opt;
                opt.palette = QApplication::palette();
                pm = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            }
        }
        // The ratio makes a 24-pixel picture at 1.5 count as 16 device-independent pixels.
        pm.setDevicePixelRatio(scale);
        cache_.insert(cacheKey, pm);
        return pm;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = scaledPixmap(rect.size(), mode, state, scale);
        const QSize shown = pm.deviceIndependentSize().toSize();
        // The square picture is centred in a rectangle that need not be square.
        painter->drawPixmap(rect.x() + (rect.width() - shown.width()) / 2,
                            rect.y() + (rect.height() - shown.height()) / 2, pm);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    // A clone starts with an empty cache.
    QIconEngine* clone() const override { return new ImageIconEngine(list_, key_, offList_, offKey_); }
    QString key() const override { return QStringLiteral("tsl-image-list"); }

private:
    // Copies (their pictures are shared): an icon may outlive a list of its own.
    ImageList list_;
    QString key_;
    std::optional<ImageList> offList_;
    QString offKey_;
    QHash<quint64, QPixmap> cache_;
};

} // namespace

// An unknown key gives a null icon.
QIcon ImageList::icon(const QString& key) const {
    if (!contains(key)) return {};
    return QIcon(new ImageIconEngine(*this, key, std::nullopt, {}));
}

QIcon ImageList::icon(const QString& key, const ImageList& disabledList, const QString& disabledKey) const {
    if (!contains(key)) return {};
    // When the other list lacks the disabled key, this falls back to the plain icon, which the
    // style greys.
    if (!disabledList.contains(disabledKey)) return icon(key);
    return QIcon(new ImageIconEngine(*this, key, disabledList, disabledKey));
}

const ImageList& TestTypeImages() {
    // Built once on the first call. The order of the keys is what testTypeImageKey and the 1-based
    // pixmap index count on.
    static const ImageList list(16, {
        {QStringLiteral("Empty"), {}},
        {QStringLiteral("BetweenPasses"), drawBetween},
        {QStringLiteral("LessThanPasses"), [](QPainter& p) { drawCompare(p, true); }},
        {QStringLiteral("GreaterThanPasses"), [](QPainter& p) { drawCompare(p, false); }},
        {QStringLiteral("Ypasses"), [](QPainter& p) { drawYes(p, true); }},
        {QStringLiteral("Yfails"), [](QPainter& p) { drawYes(p, false); }},
        {QStringLiteral("Check"), drawCheckBox},
        {QStringLiteral("Blank"), drawBlank},
        {QStringLiteral("Text"), drawTextEntry},
        {QStringLiteral("LabelBold"), [](QPainter& p) { drawLetterA(p, true); }},
        {QStringLiteral("Label"), [](QPainter& p) { drawLetterA(p, false); }},
        {QStringLiteral("Pointer"), drawPointer},
    });
    return list;
}

const ImageList& Image_Lst_Enabled() {
    // Cert_Disabled draws the certificate and then passes it through greyed().
    static const ImageList list(32, {
        {QStringLiteral("Save"), drawSave},
        {QStringLiteral("Logo"), drawDesigner},
        {QStringLiteral("Book closed"), drawBook},
        {QStringLiteral("Book opened"), drawOpenBook},
        {QStringLiteral("Calibrate"), drawGauge},
        {QStringLiteral("Reports"), drawReports},
        {QStringLiteral("Note"), drawNote},
        {QStringLiteral("Cancel"), drawCancel},
        {QStringLiteral("Funnel"), drawFunnel},
        {QStringLiteral("Cert"), drawCert},
        {QStringLiteral("Cert_Disabled"), drawCert, true},
        {QStringLiteral("Report_2"), drawReport2},
        {QStringLiteral("Actual_Close"), drawActualClose},
        {QStringLiteral("Actual_Open"), drawActualOpen},
        {QStringLiteral("MainLogo"), drawMainLogo},
    });
    return list;
}

const ImageList& Image_Lst_Disabled() {
    // Every entry here is greyed.
    static const ImageList list(32, {
        {QStringLiteral("Save"), drawSave, true},
        {QStringLiteral("Reports"), drawReports, true},
        {QStringLiteral("Book disabled"), drawBook, true},
    });
    return list;
}

QString testTypeImageKey(int type) {
    // Only types 0 to 6 are mapped: 0 gives Empty, 1 gives BetweenPasses and 6 gives Check, so the
    // later keys are never returned here.
    if (type < 0 || type > 6) return {};
    return TestTypeImages().keys().at(type);
}

void setButtonPicture(QAbstractButton* button, const ImageList& list, const QString& key) {
    if (!button) return;
    button->setIcon(list.icon(key));
    // The key is also kept on the button under the property "picture".
    button->setProperty("picture", key);
}

} // namespace tsl::core
