/*
 * Event-filter helpers for a QLineEdit that catch each way text reaches it (a drop, Ctrl+V, the
 * context menu's Paste, a middle click) and pass the text to the caller's `insert` instead of the
 * edit's own insertion. takeTextInsertion handles keys, the menu and the mouse, and hands drag
 * events to takeTextDrop. A paste has no point of its own, so it passes -1 as the position. Both
 * return true when they took the event, so the filter ends it there.
 */
#include "platform/ui/text_drop.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace tsl::platform {

bool takeTextDrop(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* de = static_cast<QDropEvent*>(event);
        // A drag without text is ignored, yet true is still returned, so the line edit never
        // offers a drop of its own.
        if (de->mimeData()->hasText()) de->acceptProposedAction();
        else de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(event);
        if (de->mimeData()->hasText()) {
            de->acceptProposedAction();
            edit->deselect();
            insert(de->mimeData()->text(), edit->cursorPositionAt(de->position().toPoint()));
        }
        return true;
    }
    default:
        return false;
    }
}

bool takeTextInsertion(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert,
                       const QString& menuName, const std::function<void(QMenu*, const QPoint&)>& popup) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
        insert(QGuiApplication::clipboard()->text(), -1);
        return true;
    case QEvent::ContextMenu: {
        QMenu* menu = edit->createStandardContextMenu();
        // Passing the menu's own flags keeps it a popup while the edit becomes its parent;
        // WA_DeleteOnClose frees it once it closes.
        menu->setParent(edit, menu->windowFlags());
        if (!menuName.isEmpty()) menu->setObjectName(menuName);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* paste : menu->actions()) {
            // An action's text may carry its shortcut after a tab, so only the part before it is
            // compared with Qt's translated "&Paste".
            if (paste->text().section(QLatin1Char('\t'), 0, 0) != pasteText) continue;
            paste->setObjectName(QStringLiteral("edit-paste"));
            // The edit's own paste slot is cut off, so the menu's Paste also goes through
            // `insert`, at -1 like Ctrl+V.
            QObject::disconnect(paste, &QAction::triggered, edit, nullptr);
            QObject::connect(paste, &QAction::triggered, edit,
                             [insert] { insert(QGuiApplication::clipboard()->text(), -1); });
        }
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        // A caller's popup function shows the menu itself; without one the menu pops up and this
        // returns at once.
        if (popup) popup(menu, at);
        else menu->popup(at);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return takeTextDrop(edit, event, insert);
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::MiddleButton) return false;
        const QClipboard* c = QGuiApplication::clipboard();
        // Where the platform has no selection clipboard, the middle click is still taken and
        // inserts nothing.
        if (c->supportsSelection()) {
            edit->deselect();
            insert(c->text(QClipboard::Selection), edit->cursorPositionAt(me->position().toPoint()));
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace tsl::platform
