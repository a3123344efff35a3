#include "shell/ui/upgrade_progress.h"

#include "core/translation.h"
#include "core/ui/window_services.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace tsl::shell {

UpgradeProgress::UpgradeProgress(const QString& text, Work work, platform::Database::Likeness like, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), work_(std::move(work)) {
    setObjectName(QStringLiteral("UpgradeProgress"));
    setWindowTitle(core::Translate(QStringLiteral("Upgrading the database...")));
    core::SetMyIcon(this);
    auto* layout = new QVBoxLayout(this);
    lbl_Message = new QLabel(core::Translate(text), this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Message->setWordWrap(true);
    lbl_Message->setMinimumWidth(440);
    layout->addWidget(lbl_Message);
    // How long the step takes is not known beforehand: a bar that moves.
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, 0);
    layout->addWidget(bar);
    setFixedSize(sizeHint());

    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &UpgradeProgress::poll);

    thread_.reset(QThread::create([this, like = std::move(like)] {
        try {
            // The connection belongs to this thread and closes with the step.
            auto db = platform::Database::openLike(like);
            work_(*db);
        } catch (...) {
            error_ = std::current_exception();
        }
        ended_.store(true);
    }));
    thread_->start();
}

UpgradeProgress::~UpgradeProgress() {
    if (thread_) thread_->wait();
}

void UpgradeProgress::finish() {
    if (thread_) thread_->wait();
    if (error_) std::rethrow_exception(error_);
}

void UpgradeProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_->start();
    // A step that ended before the window showed closes it from its event
    // loop, not from here.
    QTimer::singleShot(0, this, &UpgradeProgress::poll);
}

void UpgradeProgress::poll() {
    if (!ended_.load() || !isVisible()) return;
    timer_->stop();
    accept();
}

} // namespace tsl::shell
