#include "platform/ui/work_area.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tsl::platform {

namespace {

constexpr char kScrollsContents[] = "tslScrollsContents";

// The margins of a window shown with its frame (none while it has no frame).
QMargins shownMargins(const QWidget* w) {
    if (!w || !w->isWindow() || !w->isVisible()) return {};
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) return {};
    return m;
}

QRect clampInto(QRect r, const QRect& area) {
    r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
    r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    return r;
}

} // namespace

QRect workArea(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* window) {
    const QWidget* top = window ? window->window() : nullptr;
    if (const QMargins own = shownMargins(top); !own.isNull()) return own;
    QList<const QWidget*> others;
    if (top && top->parentWidget()) others << top->parentWidget()->window();
    others << QApplication::activeWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) others << w;
    for (const QWidget* w : others)
        if (w && w != top && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            if (const QMargins m = shownMargins(w); !m.isNull()) return m;
    return {};
}

QSize clientRoom(const QWidget* window) {
    const QRect area = workArea(window);
    if (!area.isValid()) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QMargins m = frameMargins(window);
    return area.size().shrunkBy(m).expandedTo(QSize(1, 1));
}

void keepOnWorkArea(QWidget& window) {
    if (!window.isWindow() || window.isMaximized() || window.isFullScreen()) return;
    const QRect area = workArea(&window);
    if (!area.isValid()) return;
    const QMargins m = frameMargins(&window);
    const QSize size = window.size().boundedTo(area.size().shrunkBy(m)).expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    // A top-level window's position is its frame's.
    const QRect frame(window.pos(), size.grownBy(m));
    const QRect placed = clampInto(frame, area);
    if (placed.topLeft() != frame.topLeft()) window.move(placed.topLeft());
}

namespace {

// Watches a window's layout: once it has taken its new size, the window is
// made as large as the contents need.
class ContentsGrowth : public QObject {
public:
    explicit ContentsGrowth(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == window_ && e->type() == QEvent::LayoutRequest && !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(this, [this] { grow(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(o, e);
    }

private:
    void grow() {
        pending_ = false;
        if (!window_ || !window_->isVisible() || !window_->layout()) return;
        const QSize need = window_->layout()->totalMinimumSize().boundedTo(clientRoom(window_));
        if (need.width() > window_->width() || need.height() > window_->height())
            window_->resize(window_->size().expandedTo(need));
        keepOnWorkArea(*window_);
    }
    QPointer<QWidget> window_;
    bool pending_ = false;
};

} // namespace

void growWithContents(QWidget& window) {
    if (!window.findChild<ContentsGrowth*>(QString(), Qt::FindDirectChildrenOnly)) new ContentsGrowth(window);
}

bool scrollWhenLarger(QDialog& dialog, QSize room) {
    if (dialog.property(kScrollsContents).toBool()) return true;
    QLayout* contents = dialog.layout();
    if (!contents) return false;
    contents->activate();
    const QSize need = contents->totalMinimumSize().expandedTo(dialog.minimumSize());
    if (need.width() <= room.width() && need.height() <= room.height()) return false;
    const QSize wanted = contents->totalSizeHint().expandedTo(need);
    // The order of the keys as the dialog set it: moving its controls puts
    // them in the order of the layout.
    QList<QWidget*> order;
    for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain()) {
        if (!dialog.isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
        QWidget* stop = w;
        // A box whose inner editor takes its focus (a spin or date box).
        if (QWidget* p = w->parentWidget(); p && p != &dialog && p->focusProxy() == w) stop = p;
        if (!order.contains(stop)) order << stop;
    }
    // The contents with their layout into a widget of their own (the layout
    // takes its controls with it), shown in a scroll area that fills the
    // dialog.
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrolledContents"));
    inner->setLayout(contents);
    auto* area = new QScrollArea(&dialog);
    area->setObjectName(QStringLiteral("contentsScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(inner);
    // The scroll area is no stop of its own: the controls in it are.
    area->setFocusPolicy(Qt::NoFocus);
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    dialog.setMinimumSize(dialog.minimumSize().boundedTo(room));
    dialog.setProperty(kScrollsContents, true);
    // A control that takes the focus (by Tab, Return or its Alt letter) is
    // scrolled into view.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now);
    });
    // As large as the contents want, as far as the room allows, the scroll
    // bars' room added where they show.
    const int bar = dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dialog);
    QSize size = wanted;
    if (size.height() > room.height()) size.rwidth() += bar;
    if (size.width() > room.width()) size.rheight() += bar;
    // A dialog of a fixed size (its layout's) may now be as large as its
    // contents with the scroll bars.
    dialog.setMaximumSize(dialog.maximumSize().expandedTo(size));
    dialog.resize(size.boundedTo(room));
    return true;
}

} // namespace tsl::platform
