/*
 * Two window helpers that return quietly on a null window, or for centring on one without a parent
 * or without an MDI area in its main window, and report any std::exception under their own name
 * instead of letting it escape.
 */
#include "core/ui/window_services.h"

#include "core/errors.h"
#include "core/ui/image_lists.h"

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
        // The picture "Note" of the main window's image list.
        static const QIcon icon = Image_Lst_Enabled().icon(QStringLiteral("Note"));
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
        // A window inside the MDI area moves in the area's own coordinates: with an 800 by 600
        // area and a 200 by 100 window it goes to (300, 250).
        if (qobject_cast<QMdiSubWindow*>(window->parentWidget()) || window->parentWidget() == mdi) {
            window->move(w - window->width() / 2, h - window->height() / 2);
        } else {
            // Any other window is placed in screen coordinates from the area's top-left corner,
            // using its frame size so the title bar counts.
            const QPoint origin = mdi->mapToGlobal(QPoint(0, 0));
            window->move(origin.x() + w - window->frameGeometry().width() / 2,
                         origin.y() + h - window->frameGeometry().height() / 2);
        }
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("General.CenterForm"));
    }
}

} // namespace tsl::core
