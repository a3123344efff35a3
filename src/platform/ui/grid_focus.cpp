#include "platform/ui/grid_focus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace tsl::platform {

void focusPastView(QAbstractItemView* view, bool forward) {
    if (!view) return;
    // A Tab that the view does not keep for its cells goes on from it the
    // way Qt moves the focus from any control (within a child window of the
    // main window's area too).
    const bool ownTab = view->tabKeyNavigation();
    view->setTabKeyNavigation(false);
    if (!view->hasFocus()) view->setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(view, &tab);
    view->setTabKeyNavigation(ownTab);
}

void leaveWithCtrlTab(QAbstractItemView* view, std::function<void(bool forward)> leave) {
    if (!view) return;
    const auto add = [view, leave](bool forward, const QList<QKeySequence>& keys) {
        auto* a = new QAction(view);
        a->setObjectName(forward ? QStringLiteral("leaveGridForward") : QStringLiteral("leaveGridBack"));
        a->setShortcuts(keys);
        // The grid's cell editors are its children: the keys leave from
        // them too.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(a, &QAction::triggered, view, [view, leave, forward] {
            if (leave) leave(forward);
            else focusPastView(view, forward);
        });
        view->addAction(a);
    };
    // Shift+Tab comes as Backtab from most keyboards.
    add(true, {QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    add(false, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                QKeySequence(Qt::CTRL | Qt::Key_Backtab)});
}

} // namespace tsl::platform
