#include "core/ui/window_services.h"

#include "core/errors.h"

#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace tsl::core {

void SetMyIcon(QWidget* window) {
    try {
        if (!window) return;
        static QIcon icon = [] {
            QPixmap pm(32, 32);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(255, 236, 139));
            p.setPen(QPen(QColor(120, 100, 30), 1.5));
            p.drawRoundedRect(QRectF(4, 3, 24, 26), 3, 3);
            p.setPen(QPen(QColor(60, 60, 60), 1.5));
            for (int y = 10; y <= 22; y += 6) p.drawLine(9, y, 23, y);
            return QIcon(pm);
        }();
        window->setWindowIcon(icon);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Tessaly.General.SetMyIcon"));
    }
}

void CenterForm(QWidget* window) {
    try {
        if (!window || !window->parentWidget()) return;
        // The work area of the main window: its frame of child windows.
        QWidget* main = window->parentWidget()->window();
        auto* mdi = main->findChild<QMdiArea*>();
        if (!mdi) return;
        const QRect area = mdi->geometry();
        const int w = area.width() / 2;
        const int h = area.height() / 2;
        if (qobject_cast<QMdiSubWindow*>(window->parentWidget()) || window->parentWidget() == mdi) {
            window->move(w - window->width() / 2, h - window->height() / 2);
        } else {
            const QPoint origin = mdi->mapToGlobal(QPoint(0, 0));
            window->move(origin.x() + w - window->frameGeometry().width() / 2,
                         origin.y() + h - window->frameGeometry().height() / 2);
        }
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("General.CenterForm"));
    }
}

} // namespace tsl::core
