/*
 * Draws the toolbar button pictures in code and looks up the test-type pictures, so the designer
 * needs no image files for either. `drawButton` paints a 32×32 transparent pixmap chosen by
 * control name, using the shared `rows`, `plus`, `checkMark` and `cross` shapes. `buttonPicture`
 * wraps each drawing in a `QIcon` and caches it by name in a function-local hash.
 * `testTypePictureKey` turns a step's type code into a picture key, and `testTypePicture` fetches
 * that key from the core image list at a fixed 20-pixel size.
 */
#include "designer/ui/designer_pictures.h"

#include "core/ui/image_lists.h"
#include "datasheet/model.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace tsl::designer {

namespace {

// Stroke colours shared by the shapes: green for adding or passing, red for deleting, dark grey
// for outlines.
const QColor kPass(0, 150, 60);
const QColor kFail(200, 30, 30);
const QColor kLimit(60, 60, 60);
// Size in pixels requested from the core image list for every test-type picture.
constexpr int kTypePictureSize = 20;

// Starts fully transparent, so whatever lies outside the drawn shapes shows the button's own
// background.
QPixmap canvas(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

// Draws a tick from the left middle down to 40% of the width at the bottom, then up to the top
// right. For `QRectF(14, 14, 16, 14)` the points are (14, 21), (20.4, 28) and (30, 14).
void checkMark(QPainter& p, QRectF r, const QColor& c) {
    QPainterPath path;
    path.moveTo(r.left(), r.center().y());
    path.lineTo(r.left() + r.width() * 0.4, r.bottom());
    path.lineTo(r.right(), r.top());
    p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Draws the two diagonals of `r`, corner to corner.
void cross(QPainter& p, QRectF r, const QColor& c) {
    p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// ---- toolbar buttons -------------------------------------------------------

QPixmap drawButton(const QString& name) {
    QPixmap pm = canvas(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws `n` alternately white and blue-grey rows, 22×6 pixels, one every 7 pixels from `top`.
    // The 0.5 offsets put the 1-pixel pen on pixel centres. `rows(3, 4)` gives tops at 4.5, 11.5
    // and 18.5.
    auto rows = [&](int n, int top) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        for (int i = 0; i < n; ++i) {
            p.setBrush(i % 2 ? QColor(230, 236, 245) : Qt::white);
            p.drawRect(QRectF(4.5, top + i * 7 + 0.5, 22, 6));
        }
    };
    // Draws a plus sign with 5-pixel arms around `c`; flat caps keep its ends square.
    auto plus = [&](QPointF c, const QColor& col) {
        p.setPen(QPen(col, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
    };
    if (name == QLatin1String("cmd_OpenDS")) {
        p.setPen(QPen(QColor(150, 110, 20), 1.5));
        p.setBrush(QColor(250, 210, 90));
        p.drawRect(QRectF(3, 9, 26, 18));
        p.drawRect(QRectF(3, 6, 10, 4));
        p.setBrush(QColor(255, 230, 140));
        p.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(31, 14), QPointF(27, 27), QPointF(3, 27)}));
    } else if (name == QLatin1String("cmd_CheckDS")) {
        rows(3, 4);
        checkMark(p, QRectF(14, 14, 16, 14), kPass);
    } else if (name == QLatin1String("cmd_Save_Procedure")) {
        p.setPen(QPen(QColor(30, 50, 110), 1.5));
        p.setBrush(QColor(60, 90, 170));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 5, 16, 9));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(10, 19, 12, 8));
    } else if (name == QLatin1String("cmd_Info")) {
        p.setPen(QPen(QColor(20, 70, 160), 2));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(18);
        p.setFont(f);
        p.drawText(QRectF(4, 4, 24, 24), Qt::AlignCenter, QStringLiteral("i"));
    } else if (name == QLatin1String("chk_Transducer")) {
        p.setPen(QPen(kLimit, 1.5));
        p.setBrush(QColor(255, 255, 192));
        p.drawRect(QRectF(2, 10, 10, 12));
        p.setBrush(QColor(203, 232, 255));
        p.drawRect(QRectF(20, 10, 10, 12));
        p.setPen(QPen(QColor(220, 120, 0), 2));
        p.drawLine(QPointF(12, 16), QPointF(19, 16));
        p.drawLine(QPointF(16, 13), QPointF(19, 16));
        p.drawLine(QPointF(16, 19), QPointF(19, 16));
    } else if (name == QLatin1String("chk_Wizard")) {
        p.setPen(QPen(QColor(80, 50, 20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 27), QPointF(21, 12));
        p.setPen(QPen(QColor(240, 190, 0), 2));
        // Four single-pixel sparkles near the wand's tip; the two lines after them add a small
        // star.
        for (auto [x, y] : {std::pair{24.0, 5.0}, {27.0, 11.0}, {18.0, 4.0}, {28.0, 3.0}})
            p.drawPoint(QPointF(x, y));
        p.drawLine(QPointF(21, 9), QPointF(25, 9));
        p.drawLine(QPointF(23, 7), QPointF(23, 11));
    } else if (name == QLatin1String("chk_Instructions")) {
        p.setPen(QPen(QColor(90, 40, 20), 1.5));
        p.setBrush(QColor(170, 70, 40));
        p.drawRect(QRectF(6, 4, 20, 24));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 7, 14, 18));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        for (int y = 11; y <= 21; y += 3) p.drawLine(11, y, 21, y);
    } else if (name == QLatin1String("cmd_Append_Line")) {
        rows(2, 4);
        plus(QPointF(15.5, 25), kPass);
    } else if (name == QLatin1String("cmd_Insert_line")) {
        // Two rows with a gap between them, and the plus drawn in that gap.
        rows(1, 4);
        rows(1, 22);
        plus(QPointF(15.5, 15.5), kPass);
    } else if (name == QLatin1String("cmd_DupLine")) {
        rows(1, 6);
        rows(1, 16);
        p.setPen(QPen(QColor(20, 70, 160), 2));
        p.drawLine(QPointF(28, 9), QPointF(28, 19));
        p.drawLine(QPointF(26, 17), QPointF(28, 19));
        p.drawLine(QPointF(30, 17), QPointF(28, 19));
    } else if (name == QLatin1String("cmd_Mult")) {
        rows(1, 4);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(QColor(20, 70, 160));
        p.drawText(QRectF(0, 12, 32, 18), Qt::AlignCenter, QStringLiteral("x10"));
    } else if (name == QLatin1String("cmd_Delete_line")) {
        rows(3, 4);
        cross(p, QRectF(17, 17, 11, 11), kFail);
    } else if (name == QLatin1String("Command2")) {
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.setBrush(QColor(210, 210, 210));
        p.drawRect(QRectF(8, 9, 16, 19));
        p.drawLine(QPointF(5, 7), QPointF(27, 7));
        p.drawRect(QRectF(13, 4, 6, 3));
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        for (int x = 12; x <= 20; x += 4) p.drawLine(x, 12, x, 25);
    } else {
        return QPixmap();
    }
    return pm;
}

} // namespace

QPixmap testTypePicture(const QString& key) {
    // The main window's list of test-type pictures, as the worksheet shows them.
    return core::TestTypeImages().pixmap(key, kTypePictureSize);
}

// Only the seven listed codes have a picture; every other code returns an empty key, and -1 stands
// for an empty cell.
QString testTypePictureKey(int code) {
    switch (code) {
    case -1: return QStringLiteral("Empty");
    case ds::BetweenPasses: return QStringLiteral("BetweenPasses");
    case ds::LessThanPasses: return QStringLiteral("LessThanPasses");
    case ds::GreaterThanPasses: return QStringLiteral("GreaterThanPasses");
    case ds::Ypasses: return QStringLiteral("Ypasses");
    case ds::Yfails: return QStringLiteral("Yfails");
    case ds::Check: return QStringLiteral("Check");
    default: return QString();
    }
}

QIcon buttonPicture(const QString& control) {
    // Keyed by control name, so each picture is drawn once and then reused, including the null
    // icon of an unknown name.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(control);
    // `insert` returns an iterator to the new entry, so a hit and a miss both read the icon
    // through `it`.
    if (it == cache.end()) it = cache.insert(control, QIcon(drawButton(control)));
    return it.value();
}

} // namespace tsl::designer
