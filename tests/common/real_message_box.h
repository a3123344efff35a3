#pragma once
// Real modal windows answered by a test: a message box, an input box, a
// dialog, a menu run in a loop of its own. The code under test waits on such
// a window in its own event loop, so a test answers it from a timer; a key
// sent before the window has the activation is lost, and a test that sends
// it once would then wait for ever. Every test that answers a real modal
// window does it through ModalAnswer: it answers again until the window
// closes, and after a deadline closes it and fails.
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tsl::test {

// While it lives, answers each window `find` names (nullptr: none is up):
// once the window is up and has the activation and the focus (asked for
// after a moment: a platform without a window manager gives it only when
// asked), `shown` sees it once and `press` answers it (a key typed, a
// button clicked). `press` runs again every `pressAgainMs` while the same
// window stays up. A window still up `deadlineMs` after it came up is
// closed (a dialog rejected, a menu or window closed) and the test fails,
// naming it: no test waits for ever on a window.
class ModalAnswer {
public:
    using Find = std::function<QWidget*()>;
    using See = std::function<void(QWidget&)>;
    struct Options {
        // Wait for the window to be the active one with the focus before the
        // first answer (a menu, which never is, is answered once it is up).
        bool waitForActivation = true;
        // Answered on the tick it is first seen (a window that is up for a
        // moment only, such as a short run's Cancel), rather than on the
        // next, after the events of its opening.
        bool atFirstSight = false;
        int pollMs = 10;
        int pressAgainMs = 300;
        int deadlineMs = 30000;
    };

    ModalAnswer(Find find, See press) : ModalAnswer(std::move(find), std::move(press), Options()) {}
    ModalAnswer(Find find, See press, Options options)
        : find_(std::move(find)), press_(std::move(press)), options_(options) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(options_.pollMs);
    }
    ~ModalAnswer() { timer_.stop(); }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // Sees each window once, before its first answer (a picture of it, its
    // texts).
    See shown;
    // The windows seen, and whether one had to be closed at the deadline.
    int windows = 0;
    bool timedOut = false;

    void stop() { timer_.stop(); }

    // The modal message box up now, if any.
    static QWidget* messageBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() ? box : nullptr;
    }
    // The modal window up now, whatever it is.
    static QWidget* modalWindow() {
        QWidget* w = QApplication::activeModalWidget();
        return w && w->isVisible() ? w : nullptr;
    }
    // The menu popped up now.
    static QWidget* popupMenu() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // The widget of a window that has the focus, else the window: where a
    // user's key arrives.
    static QWidget* keyTarget(QWidget& w) { return w.focusWidget() ? w.focusWidget() : &w; }

private:
    void tick() {
        QWidget* w = find_ ? find_() : nullptr;
        if (!w || !w->isVisible()) return;
        if (w != current_) {
            // Seen on this tick, answered from the next: the events of its
            // opening come first.
            current_ = w;
            ++windows;
            ready_ = false;
            presses_ = 0;
            up_.start();
            if (!options_.atFirstSight) return;
        }
        if (up_.elapsed() > options_.deadlineMs) {
            timedOut = true;
            ADD_FAILURE() << "a modal window did not close after " << options_.deadlineMs << " ms of answers: "
                          << describe(*w);
            close(*w);
            return;
        }
        if (!ready_) {
            if (options_.waitForActivation && !hasTheKeys(*w)) {
                // A platform without a window manager activates it when
                // asked; one that is slow to is answered anyway in the end.
                if (up_.elapsed() > 100) QApplication::setActiveWindow(w);
                if (up_.elapsed() < 2000) return;
            }
            ready_ = true;
            if (shown) shown(*w);
            if (!current_ || !w->isVisible()) return;
        }
        if (presses_ > 0 && sincePress_.elapsed() < options_.pressAgainMs) return;
        ++presses_;
        sincePress_.start();
        if (press_) press_(*w);
    }

    static bool hasTheKeys(QWidget& w) {
        const QWidget* focus = QApplication::focusWidget();
        return w.isActiveWindow() && (!focus || focus->window() == &w);
    }
    static std::string describe(QWidget& w) {
        QString text = w.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&w)) text += QStringLiteral(": ") + box->text();
        return (QString::fromLatin1(w.metaObject()->className()) + QStringLiteral(" \"") + text + QLatin1Char('"'))
            .toStdString();
    }
    static void close(QWidget& w) {
        if (auto* d = qobject_cast<QDialog*>(&w)) d->done(QDialog::Rejected);
        else w.close();
    }

    Find find_;
    See press_;
    Options options_;
    QTimer timer_;
    QPointer<QWidget> current_;
    QElapsedTimer up_, sincePress_;
    bool ready_ = false;
    int presses_ = 0;
};

enum class LeaveBy { EscapeKey, CloseButton };

// While it lives, the real Qt prompter shows every message box (the one in
// force before comes back at its end), and each box that comes up is left
// as a user leaves one without choosing a button: Escape typed into the
// widget of the box that has the focus (the key travels up to the box as a
// user's does), or a close event as the window manager sends for the close
// button. `shown` sees each box first (to grab a picture of it); `texts`
// keeps what each box said.
class RealMessageBoxes {
public:
    explicit RealMessageBoxes(LeaveBy how = LeaveBy::EscapeKey)
        : previous_(platform::installedPrompter()),
          answer_(&ModalAnswer::messageBox, [how](QWidget& box) {
              if (how == LeaveBy::CloseButton) box.close();
              else QTest::keyClick(ModalAnswer::keyTarget(box), Qt::Key_Escape);
          }) {
        platform::setPrompter(&real_);
        answer_.shown = [this](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            texts << box.text();
            if (shown) shown(box);
        };
    }
    ~RealMessageBoxes() { platform::setPrompter(previous_); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    QStringList texts;
    std::function<void(QMessageBox&)> shown;
    // A box that Escape or its close button did not close by the deadline
    // (it was then closed, and the test failed).
    bool stuck() const { return answer_.timedOut; }

private:
    platform::QtPrompter real_;
    platform::Prompter* previous_;
    ModalAnswer answer_;
};

} // namespace tsl::test
