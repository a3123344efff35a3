#pragma once
// A prompter whose message boxes are the program's real ones: each is shown
// modal by the real prompter, takes the activation and the focus from the
// window under it (a cell editor open there loses it, as in the program), and
// is answered by a click on its button (or a key) once it has them, again
// until it closes, and closed with a failure after a deadline. Dialogs and files
// are answered from the script as ScriptedPrompter does.
#include "platform/ui/prompters.h"
#include "real_message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace tsl::test {

class RealBoxPrompter : public platform::ScriptedPrompter {
public:
    // Queue the button the user clicks in the next real box.
    RealBoxPrompter& click(platform::MsgAnswer a) {
        clicks_.push_back({a, 0});
        return *this;
    }
    // Queue a key the user presses in the next real box (Return on its
    // default button, Escape).
    RealBoxPrompter& press(Qt::Key key) {
        clicks_.push_back({platform::MsgAnswer::No, key});
        return *this;
    }

    platform::MsgAnswer message(const platform::MessageRequest& r, QWidget* parent) override {
        messages.push_back(r);
        const Answer given = clicks_.empty() ? Answer{platform::MsgAnswer::No, 0} : clicks_.front();
        const platform::MsgAnswer answer = given.button;
        if (!clicks_.empty()) clicks_.pop_front();
        // Answered once the box has the activation and the focus, and again
        // until it closes (ModalAnswer).
        ModalAnswer answering(&ModalAnswer::messageBox, [given, answer](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            if (given.key) {
                // Sent to what has the focus in the box, as the window
                // system does.
                QWidget* target = ModalAnswer::keyTarget(box);
                QKeyEvent press(QEvent::KeyPress, given.key, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, given.key, Qt::NoModifier);
                if (QApplication::focusWidget()) QCoreApplication::sendEvent(QApplication::focusWidget(), &release);
                return;
            }
            const QMessageBox::StandardButton b = answer == platform::MsgAnswer::Yes   ? QMessageBox::Yes
                                                  : answer == platform::MsgAnswer::OK  ? QMessageBox::Ok
                                                                                       : QMessageBox::No;
            if (QAbstractButton* button = box.button(b)) QTest::mouseClick(button, Qt::LeftButton);
            else box.reject();
        });
        answering.shown = [this](QWidget& w) {
            auto& box = static_cast<QMessageBox&>(w);
            const QWidget* focus = QApplication::focusWidget();
            if (box.isActiveWindow() && focus && focus->window() == &box) tookFocus = true;
            shownTexts << box.text();
            shownTitles << box.windowTitle();
            if (onShown) onShown(box);
        };
        return real_.message(r, parent);
    }

    // Whether a box had the activation and the focus before it was answered.
    bool tookFocus = false;
    QStringList shownTexts, shownTitles;
    // Called with each box once it has the focus, before it is answered.
    std::function<void(QMessageBox&)> onShown;

private:
    struct Answer {
        platform::MsgAnswer button;
        int key;   // 0: the button is clicked
    };
    platform::QtPrompter real_;
    std::deque<Answer> clicks_;
};

} // namespace tsl::test
