#pragma once
// The program's real modal boxes (a message box, the error window) left the
// four ways a user leaves one: the Return key, the Escape key, a click on its
// own button, the close box of its title bar.
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "real_message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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
// prompter, and each modal box that comes up (a message box or the error
// window; not a window of the program's own that is modal, the designer) is
// left `how` through ModalAnswer: the key sent to what has the focus in the
// box, as the window system sends it; a click on its default button (or its
// only one); a close event as the window manager sends for the close box.
// The way is tried again until the box has gone; a box still up after the
// deadline is closed and the test fails, so that no test waits for ever.
class ModalCloser {
public:
    explicit ModalCloser(CloseBy how, platform::Prompter* real = nullptr)
        : previous_(platform::installedPrompter()),
          answer_(&ModalCloser::box, [how](QWidget& w) { leave(static_cast<QDialog&>(w), how); }) {
        platform::setPrompter(real ? real : &own_);
        answer_.shown = [this](QWidget& w) {
            auto& d = static_cast<QDialog&>(w);
            texts << textOf(d);
            if (shown) shown(d);
        };
    }
    ~ModalCloser() {
        answer_.stop();
        platform::setPrompter(previous_);
    }
    ModalCloser(const ModalCloser&) = delete;
    ModalCloser& operator=(const ModalCloser&) = delete;

    // The text of each box as it came up (a message box's text, the error
    // window's message), in order.
    QStringList texts;
    // Called with each box once, as it comes up (before it is left).
    std::function<void(QDialog&)> shown;
    // A box that its way out did not close by the deadline (it was then
    // closed, and the test failed).
    bool stuck() const { return answer_.timedOut; }

    // The message box or error window up now, if any.
    static QWidget* box() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return nullptr;
        return qobject_cast<QMessageBox*>(d) || d->objectName() == QLatin1String("frm_ErrMessage") ? d : nullptr;
    }
    // Whether a message box or the error window is up.
    static bool boxUp() { return box() != nullptr; }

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
    static void leave(QDialog& box, CloseBy how) {
        switch (how) {
        case CloseBy::ReturnKey: QTest::keyClick(ModalAnswer::keyTarget(box), Qt::Key_Return); break;
        case CloseBy::EscapeKey: QTest::keyClick(ModalAnswer::keyTarget(box), Qt::Key_Escape); break;
        case CloseBy::ItsButton:
            if (QAbstractButton* b = buttonOf(box)) QTest::mouseClick(b, Qt::LeftButton);
            break;
        case CloseBy::CloseBox: box.close(); break;
        }
    }

    platform::QtPrompter own_;
    platform::Prompter* previous_;
    ModalAnswer answer_;
};

inline constexpr CloseBy kEveryWayOut[] = {CloseBy::ReturnKey, CloseBy::EscapeKey, CloseBy::ItsButton,
                                           CloseBy::CloseBox};

} // namespace tsl::test
