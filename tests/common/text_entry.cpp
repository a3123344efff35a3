#include "text_entry.h"
#include "real_message_box.h"

#include "platform/ui/box_notice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tsl::test {

const WayName kWays[4] = {
    {Way::Menu, "context menu"}, {Way::CtrlV, "Ctrl+V"}, {Way::ShiftInsert, "Shift+Insert"}, {Way::Drop, "drop"}};

namespace {

// Chooses Paste in the menu that has popped up, then closes it. True when
// there was one.
bool choosePaste() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") || a->text().section(QLatin1Char('\t'), 0, 0) == pasteText)
            paste = a;
    EXPECT_NE(paste, nullptr) << "no Paste in the box's menu";
    EXPECT_TRUE(!paste || paste->isEnabled()) << "Paste is disabled";
    if (paste) paste->trigger();
    menu->close();
    return true;
}

} // namespace

void putIn(QLineEdit* box, const QString& text, Way way, QWidget* menuOwner) {
    switch (way) {
    case Way::Menu: {
        QApplication::clipboard()->setText(text);
        QWidget* owner = menuOwner ? menuOwner : box;
        owner->setFocus(Qt::MouseFocusReason);
        // The menu is answered once it has been up for a moment, as a user
        // answers it (the window system's events of its opening first),
        // whether it runs in a loop of its own (a spin box's) or pops up.
        bool answered = false;
        {
            ModalAnswer answering(&ModalAnswer::popupMenu, [&answered](QWidget&) { answered = choosePaste() || answered; },
                                  {.waitForActivation = false});
            const QPoint at = owner->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, owner->mapToGlobal(at));
            QCoreApplication::sendEvent(owner, &menu);
            QTest::qWaitFor([&] { return answered && !ModalAnswer::popupMenu(); }, 5000);
        }
        EXPECT_TRUE(answered) << "no menu popped up";
        break;
    }
    case Way::CtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::Drop: {
        QMimeData data;
        data.setText(text);
        const QPoint at(box->width() - 2, box->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &drop);
        break;
    }
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString noteText() { return platform::shownNoteText(); }

::testing::AssertionResult noteBeside(const QWidget* box) {
    const QWidget* note = platform::shownNote();
    if (!note) return ::testing::AssertionFailure() << "no note is shown";
    if (platform::shownNoteBox() != box)
        return ::testing::AssertionFailure() << "the note is another box's: \"" << noteText().toStdString() << '"';
    // Beside the box, or beside a cell of it: from its left edge, or the
    // cell's (or as far left as the screen's edge makes it), overlapping it
    // across, its top at the bottom of what it stands under, or its bottom
    // over it.
    const QRect shown(box->mapToGlobal(QPoint(0, 0)), box->size());
    const QRect at = note->frameGeometry();
    const bool below = at.top() > shown.top() && at.top() <= shown.bottom() + 8;
    const bool above = at.bottom() < shown.bottom() && at.bottom() >= shown.top() - 8;
    const QRect screen = note->screen()->availableGeometry();
    const bool from = at.left() >= shown.left() || at.right() == screen.right();
    if (!from || at.left() > shown.right() || at.right() < shown.left() || !(below || above))
        return ::testing::AssertionFailure() << "the note stands at " << at.x() << ',' << at.y() << ", the box at "
                                             << shown.x() << ',' << shown.y() << ' ' << shown.width() << 'x'
                                             << shown.height();
    if (note->isActiveWindow() || QApplication::focusWidget() == note)
        return ::testing::AssertionFailure() << "the note took the focus";
    return ::testing::AssertionSuccess();
}

} // namespace tsl::test
