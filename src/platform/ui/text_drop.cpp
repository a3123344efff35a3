#include "platform/ui/text_drop.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

namespace tsl::platform {

bool takeTextDrop(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* de = static_cast<QDropEvent*>(event);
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

} // namespace tsl::platform
