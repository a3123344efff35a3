/*
 * Shows one warning note at a time beside a text box, in a tool-tip window that takes neither the
 * focus nor a key, and takes it away at the next sign that the user has moved on. sayBeside beeps,
 * then reuses the single note that theNote keeps, or makes a new one when the box is in another
 * window, since the note is a child of that window. say sets the note's text, width and place and
 * installs an application-wide event filter. That filter and the box's destroyed signal both lead
 * to takeAway, which removes the filter, hides the note and forgets the box. The shownNote
 * functions report the note only while it is visible.
 */
#include "platform/ui/box_notice.h"

#include "platform/prompter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace tsl::platform {

namespace {

// The note: a frameless tool-tip window of the box's window, in the colours
// of a tool tip, with the warning sign before the text.
class BoxNote : public QFrame {
public:
    // The note is a child of the box's window and goes with it. WA_ShowWithoutActivating and
    // NoFocus leave the focus, caret and keys with the box.
    explicit BoxNote(QWidget* window) : QFrame(window, Qt::ToolTip | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("tslBoxNotice"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QApplication::palette("QTipLabel"));
        setAutoFillBackground(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 4, 8, 4);
        row->setSpacing(6);
        icon_ = new QLabel(this);
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
        icon_->setAlignment(Qt::AlignTop);
        text_ = new QLabel(this);
        text_->setObjectName(QStringLiteral("tslBoxNoticeText"));
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(true);
        text_->setForegroundRole(QPalette::ToolTipText);
        row->addWidget(icon_, 0, Qt::AlignTop);
        row->addWidget(text_, 1);
    }

    void say(QWidget* box, const QString& text, const QRect& area) {
        // Dropping the previous connection first means the end of a box the note spoke for earlier
        // cannot take away a note now said for another box.
        disconnect(boxGone_);
        box_ = box;
        boxGone_ = connect(box, &QObject::destroyed, this, [this] { takeAway(); });
        text_->setText(text);
        // At most about sixty characters a line; a short text as wide as it is.
        const QFontMetrics fm = text_->fontMetrics();
        int natural = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            natural = std::max(natural, fm.horizontalAdvance(line));
        text_->setFixedWidth(std::min(natural + 2, fm.averageCharWidth() * 60));
        // A fixed width alone does not let the label grow for wrapped lines; this minimum height
        // makes adjustSize give the frame room for every line.
        text_->setMinimumHeight(text_->heightForWidth(text_->width()));
        adjustSize();
        place(box, area.isValid() ? area : box->rect());
        // The filter is installed only once, so a note said again while it is shown keeps one
        // filter.
        if (!watching_) {
            qApp->installEventFilter(this);
            watching_ = true;
        }
        show();
    }

    void takeAway() {
        if (watching_) {
            qApp->removeEventFilter(this);
            watching_ = false;
        }
        hide();
        disconnect(boxGone_);
        box_ = nullptr;
    }

    QWidget* box() const { return box_; }
    QString text() const { return text_->text(); }

protected:
    // It always returns false: the note only watches, and every event still reaches its target.
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A modifier alone (Shift before a capital) types nothing.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // In Qt's key order, Key_Shift through Key_ScrollLock covers Shift, Control, Meta,
            // Alt, CapsLock, NumLock and ScrollLock.
            const bool modifier = (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr ||
                                  key == Qt::Key_Super_L || key == Qt::Key_Super_R;
            if (!modifier) takeAway();
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel:
            takeAway();
            break;
        case QEvent::FocusOut: {
            // The focus leaving the box (or the grid whose cell it is beside);
            // the box's own menu leaves it in its edit.
            auto* widget = qobject_cast<QWidget*>(object);
            // The application filter sees focus-out for every widget; only the box, or a widget
            // that contains it, counts.
            const bool boxs = box_ && widget && (widget == box_ || widget->isAncestorOf(box_));
            if (boxs && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) takeAway();
            break;
        }
        case QEvent::Hide:
            if (box_ && (object == box_ || object == box_->window())) takeAway();
            break;
        // The note stands at global screen coordinates, so a window that moves or resizes would
        // leave it beside nothing.
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowDeactivate:
            if (box_ && object == box_->window()) takeAway();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void place(QWidget* box, const QRect& area) {
        const QPoint below = box->mapToGlobal(area.bottomLeft() + QPoint(0, 2));
        QPoint at = below;
        if (const QScreen* screen = box->screen()) {
            const QRect room = screen->availableGeometry();
            // With no room below, the note goes 2 pixels above the area's top instead.
            if (at.y() + height() > room.bottom()) at.setY(box->mapToGlobal(area.topLeft()).y() - 2 - height());
            // std::max keeps the upper bound from falling below the lower one, as std::clamp
            // requires. A note wider than the screen starts at its left edge.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.left() + room.width() - width())));
        }
        move(at);
    }

    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QPointer<QWidget> box_;
    QMetaObject::Connection boxGone_;
    bool watching_ = false;
};

// The QPointer turns null when the window that owns the note deletes it, so a later call makes a
// new note.
QPointer<BoxNote>& theNote() {
    static QPointer<BoxNote> note;
    return note;
}

} // namespace

void sayBeside(QWidget* box, const QString& text, const QRect& area) {
    prompter().beep();
    if (!box) return;
    QPointer<BoxNote>& note = theNote();
    QWidget* window = box->window();
    // A box in another window needs a note parented there.
    if (note && note->parentWidget() != window) {
        note->takeAway();
        // Not inside a handler of its own: the note only watches events.
        delete note.data();
    }
    if (!note) note = new BoxNote(window);
    // One line break, as a label shows it.
    note->say(box, QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), area);
}

QWidget* shownNote() {
    const QPointer<BoxNote>& note = theNote();
    return note && note->isVisible() ? note.data() : nullptr;
}

QString shownNoteText() {
    const QPointer<BoxNote>& note = theNote();
    return note && note->isVisible() ? note->text() : QString();
}

QWidget* shownNoteBox() {
    const QPointer<BoxNote>& note = theNote();
    return note && note->isVisible() ? note->box() : nullptr;
}

void hideNote() {
    if (QPointer<BoxNote>& note = theNote()) note->takeAway();
}

} // namespace tsl::platform
