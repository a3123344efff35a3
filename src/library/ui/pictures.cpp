/*
 * Supplies the button pictures of the library windows and two helpers that put them on buttons.
 * Save, Cancel and Funnel are taken from the enabled image list and returned at once; every other
 * kind is painted with QPainter onto a transparent 32x32 pixmap. setPictureButton shows the
 * picture at 24x24, with the caption under it on tool buttons. flashGreen swaps the button's style
 * sheet for a green one and puts the old sheet back when a single-shot timer fires.
 */
#include "library/ui/pictures.h"

#include "core/ui/image_lists.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace tsl::library {

QIcon picture(Picture kind) {
    // The pictures the main window's image list holds come from there.
    switch (kind) {
    case Picture::Save: return core::Image_Lst_Enabled().icon(QStringLiteral("Save"));
    case Picture::Cancel: return core::Image_Lst_Enabled().icon(QStringLiteral("Cancel"));
    case Picture::Funnel: return core::Image_Lst_Enabled().icon(QStringLiteral("Funnel"));
    default: break;
    }
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Picture::Save:
    case Picture::Cancel:
    case Picture::Funnel:
        break;
    case Picture::Time:   // a clock
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.setBrush(QColor(255, 250, 220));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        break;
    case Picture::Assign:   // an arrow to the right onto a tag
    case Picture::UnAssign: {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(QColor(255, 236, 139));
        p.drawRoundedRect(QRectF(16, 8, 13, 16), 2, 2);
        // Both kinds share the tag and differ only in the mark drawn left of it: a green arrow for
        // Assign, a red cross for UnAssign.
        const QColor c = kind == Picture::Assign ? QColor(30, 140, 50) : QColor(200, 30, 30);
        p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (kind == Picture::Assign) {
            p.drawLine(3, 16, 13, 16);
            p.drawLine(9, 11, 14, 16);
            p.drawLine(9, 21, 14, 16);
        } else {
            p.drawLine(4, 11, 12, 21);
            p.drawLine(12, 11, 4, 21);
        }
        break;
    }
    case Picture::SelectFromList:   // a list with a pointer
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 4, 22, 24));
        p.setPen(QPen(QColor(30, 90, 160), 2));
        // With y stepping by 6 from 10 up to 22 this draws three list lines, at 10, 16 and 22.
        for (int y = 10; y <= 22; y += 6) p.drawLine(8, y, 22, y);
        break;
    }
    return QIcon(pm);
}

void setPictureButton(QAbstractButton* b, Picture kind) {
    b->setIcon(picture(kind));
    b->setIconSize(QSize(24, 24));
    if (auto* t = qobject_cast<QToolButton*>(b)) t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void flashGreen(QAbstractButton* b, int ms, const std::function<void()>& done) {
    const QString before = b->styleSheet();
    b->setStyleSheet(QStringLiteral("background-color: #80FF80;"));
    QPointer<QAbstractButton> guard(b);
    // A negative ms is clamped to 0. Because the timer has b as its context, it is dropped if b is
    // destroyed first, and then neither the restore nor done runs.
    QTimer::singleShot(std::max(0, ms), b, [guard, before, done] {
        if (guard) guard->setStyleSheet(before);
        if (done) done();
    });
}

} // namespace tsl::library
