/*
 * Runs one database job on a thread of its own while the window shows a bar. A 50 ms timer reads
 * the atomics the thread writes and accepts the window once ended_ is set. finish() then joins the
 * thread and rethrows any failure it kept.
 */
#include "core/ui/database_work_window.h"

#include "core/ui/window_services.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace tsl::core {

DatabaseWorkWindow::DatabaseWorkWindow(const QString& objectName, const QString& title, const QString& message,
                                       platform::Database::Likeness like, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), like_(std::move(like)) {
    setObjectName(objectName);
    setWindowTitle(title);
    SetMyIcon(this);
    auto* layout = new QVBoxLayout(this);
    lbl_Message = new QLabel(message, this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    layout->addWidget(lbl_Message);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, 0);
    layout->addWidget(bar);

    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &DatabaseWorkWindow::poll);
}

void DatabaseWorkWindow::start(Work work) {
    thread_.reset(QThread::create([this, work = std::move(work)] {
        try {
            // The connection belongs to this thread and closes with the work.
            auto db = platform::Database::openLike(like_);
            work(*db, [this](int steps) { done_.store(steps); });
        } catch (...) {
            // error_ is set before ended_ and is read only after wait(), so the reading thread
            // sees it complete.
            error_ = std::current_exception();
        }
        ended_.store(true);
    }));
    thread_->start();
}

// The thread's lambda uses this, so the window must not go away while it runs.
DatabaseWorkWindow::~DatabaseWorkWindow() {
    if (thread_) thread_->wait();
}

void DatabaseWorkWindow::finish() {
    if (thread_) thread_->wait();
    if (error_) std::rethrow_exception(error_);
}

void DatabaseWorkWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_->start();
    // Work that ended before the window showed closes it from its event
    // loop, not from here.
    QTimer::singleShot(0, this, &DatabaseWorkWindow::poll);
}

void DatabaseWorkWindow::poll() {
    // A 0 to 0 range makes the bar move without end, so steps are shown only once a range has been
    // set.
    if (bar->maximum() > 0) bar->setValue(done_.load());
    if (!ended_.load() || !isVisible()) return;
    timer_->stop();
    accept();
}

} // namespace tsl::core
