/*
 * Holds a write back while the database is busy. A timer runs only while the window is shown and
 * calls the given test every TryAgainMs. The window is accepted once the test says free or throws,
 * and rejected by the button, Esc or the close box.
 */
#include "core/ui/database_busy.h"

#include "core/translation.h"
#include "platform/ui/label_room.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tsl::core {

DatabaseBusyDialog::DatabaseBusyDialog(std::function<bool()> isFree, QWidget* parent)
    : QDialog(parent), isFree_(std::move(isFree)) {
    setObjectName(QStringLiteral("DatabaseBusyDialog"));
    setWindowTitle(Translate(QStringLiteral("Database busy")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    lbl_Message = new QLabel(Translate(QStringLiteral(
                                 "Another program is writing to the database. The save goes on as soon as the "
                                 "database is free.")),
                             this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Message->setWordWrap(true);
    lbl_Message->setMinimumWidth(320);

    cmd_StopWaiting = new QPushButton(Translate(QStringLiteral("&Stop waiting")), this);
    cmd_StopWaiting->setObjectName(QStringLiteral("cmd_StopWaiting"));
    cmd_StopWaiting->setDefault(true);
    // Stop waiting is the default button and rejects, as Esc does in a QDialog.
    connect(cmd_StopWaiting, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl_Message);
    layout->addWidget(cmd_StopWaiting, 0, Qt::AlignRight);
    // A fixed window, at least as wide as its title needs in the title bar.
    layout->addStrut(platform::titleBarWidth(*this) - layout->contentsMargins().left() -
                     layout->contentsMargins().right());
    // The size is fixed to the layout's hint after the strut is added, so the message wraps within
    // that width.
    setFixedSize(sizeHint());

    timer_ = new QTimer(this);
    timer_->setInterval(TryAgainMs);
    connect(timer_, &QTimer::timeout, this, &DatabaseBusyDialog::tryAgain);
}

void DatabaseBusyDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_->start();
}

void DatabaseBusyDialog::hideEvent(QHideEvent* event) {
    timer_->stop();
    QDialog::hideEvent(event);
}

void DatabaseBusyDialog::tryAgain() {
    // A timeout queued before a hide is ignored, so nothing is tried or counted for a hidden
    // window.
    if (!isVisible()) return;
    ++tries_;
    bool free = false;
    try {
        // An empty function counts as busy, so the window then waits until the user stops it.
        free = isFree_ && isFree_();
    } catch (...) {
        // The write that follows meets the same failure and reports it.
        accept();
        return;
    }
    if (free) accept();
}

} // namespace tsl::core
