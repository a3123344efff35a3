// The note a box shows beside it when it refuses a key: it takes neither the
// focus nor a key, and goes with the next key, a click, the focus leaving
// the box, or the box or its window going.
#include "platform/ui/box_notice.h"
#include "platform/ui/prompters.h"
#include "text_entry.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tsl;
using platform::sayBeside;

namespace {

// A window of two boxes and a grid, the first box with the focus.
struct Boxes {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPointer<QLineEdit> first = new QLineEdit(window.get());
    QPointer<QLineEdit> second = new QLineEdit(window.get());
    QPointer<QTableWidget> grid = new QTableWidget(4, 3, window.get());

    Boxes() {
        auto* lay = new QVBoxLayout(window.get());
        lay->addWidget(first);
        lay->addWidget(second);
        lay->addWidget(grid);
        window->resize(400, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        first->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(first, "10");
    }
};

} // namespace

TEST(BoxNotice, StandsUnderTheBoxTakesNoKeyAndGoesWithTheNextKey) {
    platform::ScriptedPrompter prompter;
    Boxes b;
    sayBeside(b.first, QStringLiteral("This box takes digits."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(b.first));
    EXPECT_EQ(test::noteText(), "This box takes digits.");
    // Nothing modal, the keys stay in the box, the warning sound.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_TRUE(b.first->hasFocus());
    EXPECT_TRUE(b.window->isActiveWindow());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The release of the refused key and a modifier alone type nothing.
    QTest::keyRelease(b.first, Qt::Key_Period);
    QTest::keyPress(b.first, Qt::Key_Shift);
    QTest::keyRelease(b.first, Qt::Key_Shift);
    EXPECT_TRUE(test::noteBeside(b.first));
    // The next key goes on with the text and takes the note away.
    QTest::keyClick(b.first, ',');
    EXPECT_EQ(test::noteText(), "");
    EXPECT_EQ(b.first->text(), "10,");
    // A key typed anywhere else in the program does too.
    sayBeside(b.first, QStringLiteral("Again."));
    QTest::keyClick(b.grid, Qt::Key_Down);
    EXPECT_EQ(platform::shownNote(), nullptr);
}

TEST(BoxNotice, GoesWithAClickTheFocusLeavingOrTheBoxGoing) {
    platform::ScriptedPrompter prompter;
    const struct {
        const char* name;
        std::function<void(Boxes&)> act;
    } ways[] = {
        {"a click elsewhere", [](Boxes& b) { QTest::mouseClick(b.second, Qt::LeftButton); }},
        {"a click in the box", [](Boxes& b) { QTest::mouseClick(b.first, Qt::LeftButton); }},
        {"the focus to another box", [](Boxes& b) { b.second->setFocus(Qt::TabFocusReason); }},
        {"the box deleted", [](Boxes& b) { delete b.first.data(); }},
        {"the box hidden", [](Boxes& b) { b.first->hide(); }},
        {"the window moved", [](Boxes& b) { b.window->move(b.window->pos() + QPoint(30, 30)); }},
        {"the window closed", [](Boxes& b) { b.window->close(); }},
        {"the window deleted", [](Boxes& b) { b.window.reset(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        Boxes b;
        sayBeside(b.first, QStringLiteral("Refused."));
        QCoreApplication::processEvents();
        ASSERT_TRUE(test::noteBeside(b.first));
        w.act(b);
        QCoreApplication::processEvents();
        EXPECT_EQ(platform::shownNote(), nullptr);
        EXPECT_EQ(platform::shownNoteBox(), nullptr);
    }
}

// The box's own context menu leaves the box in its edit: the note stays.
TEST(BoxNotice, StaysWhileTheBoxsOwnMenuIsUp) {
    platform::ScriptedPrompter prompter;
    Boxes b;
    sayBeside(b.first, QStringLiteral("Refused."));
    const QPoint at = b.first->rect().center();
    QContextMenuEvent right(QContextMenuEvent::Keyboard, at, b.first->mapToGlobal(at));
    QCoreApplication::sendEvent(b.first, &right);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(test::noteBeside(b.first));
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(b.first));
}

// A note at a cell of a grid stands under the cell; a new note replaces the
// one shown, in this window or another.
TEST(BoxNotice, StandsUnderACellAndANewNoteReplacesTheOld) {
    platform::ScriptedPrompter prompter;
    Boxes b;
    QWidget* viewport = b.grid->viewport();
    const QRect cell = b.grid->visualRect(b.grid->model()->index(1, 1));
    sayBeside(viewport, QStringLiteral("This row takes no reading."), cell);
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::noteBeside(viewport));
    const QWidget* note = platform::shownNote();
    EXPECT_EQ(note->frameGeometry().topLeft(), viewport->mapToGlobal(cell.bottomLeft() + QPoint(0, 2)));

    sayBeside(b.second, QStringLiteral("Second."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(b.second));
    EXPECT_EQ(test::noteText(), "Second.");
    Boxes other;
    sayBeside(other.first, QStringLiteral("Third."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::noteBeside(other.first));
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("tslBoxNotice") && w->isVisible()) ++shown;
    EXPECT_EQ(shown, 1);
}

// Where the screen has no room under the box, the note stands over it; at
// the screen's right edge it moves left as far as it must to be seen whole.
TEST(BoxNotice, StaysOnTheScreenBesideABoxAtItsEdge) {
    platform::ScriptedPrompter prompter;
    Boxes b;
    const QRect screen = b.window->screen()->availableGeometry();
    b.window->move(screen.right() - b.window->frameGeometry().width() + 1,
                   screen.bottom() - b.window->frameGeometry().height() + 1);
    QCoreApplication::processEvents();
    const QRect box(b.grid->mapToGlobal(QPoint(0, 0)), b.grid->size());
    ASSERT_GT(box.bottom() + 40, screen.bottom());
    sayBeside(b.grid, QStringLiteral("A refusal long enough to be wider than the box it is said beside, on one line."));
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::noteBeside(b.grid));
    const QRect note = platform::shownNote()->frameGeometry();
    EXPECT_LT(note.bottom(), box.top());
    EXPECT_TRUE(screen.contains(note)) << note.x() << ',' << note.y() << ' ' << note.width() << 'x' << note.height();
    EXPECT_GT(note.width(), box.width());
    EXPECT_EQ(note.right(), screen.right());
}
