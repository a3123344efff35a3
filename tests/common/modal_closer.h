#pragma once
// The program's real modal boxes (a message box, the error window) left the
// four ways a user leaves one: the Return key, the Escape key, a click on its
// own button, the close box of its title bar.
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tsl::test {

enum class CloseBy { ReturnKey, EscapeKey, ItsButton, CloseBox };

inline const char* closeByName(CloseBy how) {
    switch (how) {
    case CloseBy::ReturnKey: return "Return";
    case CloseBy::EscapeKey: return "Escape";
    case CloseBy::ItsButton: return "its button";
    case CloseBy::CloseBox: return "its close box";
    }
    return "";
}

// While it lives, `real` (the real Qt prompter when none is given) is the
// prompter, and each modal box that comes up is left `how` from a timer:
// the key sent to what has the focus in the box, as the window system
// sends it; a click on its default button (or its only one); a close event
// as the window manager sends for the close box. The way is tried again
// until the box has gone; a box still up after two seconds is closed by
// code and counted in `stuck`, so that no test waits for ever.
class ModalCloser {
public:
    explicit ModalCloser(CloseBy how, platform::Prompter* real = nullptr)
        : how_(how), previous_(platform::installedPrompter()) {
        platform::setPrompter(real ? real : &own_);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    ~ModalCloser() {
        timer_.stop();
        platform::setPrompter(previous_);
    }
    ModalCloser(const ModalCloser&) = delete;
    ModalCloser& operator=(const ModalCloser&) = delete;

    // The text of each box as it came up (a message box's text, the error
    // window's message), in order.
    QStringList texts;
    // Called with each box once, as it comes up (before it is left).
    std::function<void(QDialog&)> shown;
    int stuck = 0;

    // Whether a message box or the error window is up.
    static bool boxUp() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return box && box->isVisible() &&
               (qobject_cast<QMessageBox*>(box) || box->objectName() == QLatin1String("frm_ErrMessage"));
    }

    // Lets the event loop run until `done` holds or `ms` have passed.
    static bool waitFor(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QTest::qWait(10);
        return done();
    }

private:
    static QString textOf(QDialog& box) {
        if (auto* m = qobject_cast<QMessageBox*>(&box)) return m->text();
        if (auto* l = box.findChild<QLabel*>(QStringLiteral("lblMsg"))) return l->text();
        return box.windowTitle();
    }
    static QAbstractButton* buttonOf(QDialog& box) {
        if (auto* m = qobject_cast<QMessageBox*>(&box)) {
            if (m->defaultButton()) return m->defaultButton();
            return m->buttons().isEmpty() ? nullptr : m->buttons().first();
        }
        for (QPushButton* b : box.findChildren<QPushButton*>())
            if (b->isDefault()) return b;
        const auto all = box.findChildren<QAbstractButton*>();
        return all.isEmpty() ? nullptr : all.first();
    }

    void poll() {
        // A message box or the error window; not a window of the program's
        // own that is modal (the designer).
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (!qobject_cast<QMessageBox*>(box) && box->objectName() != QLatin1String("frm_ErrMessage")) return;
        if (box != current_) {
            current_ = box;
            clock_.start();
            texts << textOf(*box);
            if (shown) shown(*box);
            if (!current_) return;
        }
        if (clock_.elapsed() > 2000) {
            ++stuck;
            box->done(0);
            return;
        }
        QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
        switch (how_) {
        case CloseBy::ReturnKey: QTest::keyClick(focus, Qt::Key_Return); break;
        case CloseBy::EscapeKey: QTest::keyClick(focus, Qt::Key_Escape); break;
        case CloseBy::ItsButton:
            if (QAbstractButton* b = buttonOf(*box)) QTest::mouseClick(b, Qt::LeftButton);
            break;
        case CloseBy::CloseBox: box->close(); break;
        }
    }

    CloseBy how_;
    platform::QtPrompter own_;
    platform::Prompter* previous_;
    QTimer timer_;
    QPointer<QDialog> current_;
    QElapsedTimer clock_;
};

inline constexpr CloseBy kEveryWayOut[] = {CloseBy::ReturnKey, CloseBy::EscapeKey, CloseBy::ItsButton,
                                           CloseBy::CloseBox};

} // namespace tsl::test
