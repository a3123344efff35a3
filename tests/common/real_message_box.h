#pragma once
// Questions answered in the real message box, as a user leaves one without
// choosing a button: the Escape key, or the close button of its title bar.
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tsl::test {

enum class LeaveBy { EscapeKey, CloseButton };

// While it lives, the real Qt prompter shows every message box (the one in
// force before comes back at its end), and each box that comes up is left
// from a timer: Escape typed into the widget of the box that has the focus
// (the key travels up to the box as a user's does), or a close event as the
// window manager sends for the close button. `shown` sees each box first
// (to grab a picture of it); `texts` keeps what each box said.
class RealMessageBoxes {
public:
    explicit RealMessageBoxes(LeaveBy how = LeaveBy::EscapeKey) : how_(how), previous_(platform::installedPrompter()) {
        platform::setPrompter(&real_);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    ~RealMessageBoxes() {
        timer_.stop();
        platform::setPrompter(previous_);
    }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    QStringList texts;
    std::function<void(QMessageBox&)> shown;
    // A box that Escape or its close button did not close (it was then
    // closed with its first button, so that the test does not hang).
    bool stuck = false;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (box != current_) {
            current_ = box;
            tries_ = 0;
            texts << box->text();
            if (shown) shown(*box);
        }
        if (++tries_ > 20) {
            stuck = true;
            if (!box->buttons().isEmpty()) box->buttons().first()->click();
            return;
        }
        if (how_ == LeaveBy::CloseButton) {
            box->close();
        } else {
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, Qt::Key_Escape);
        }
    }

    LeaveBy how_;
    platform::QtPrompter real_;
    platform::Prompter* previous_;
    QTimer timer_;
    QPointer<QMessageBox> current_;
    int tries_ = 0;
};

} // namespace tsl::test
