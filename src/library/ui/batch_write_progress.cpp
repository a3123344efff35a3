#include "library/ui/batch_write_progress.h"

#include "core/translation.h"
#include "core/ui/window_services.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace tsl::library {

BatchWriteProgress::BatchWriteProgress(BatchWrite write, platform::Database::Likeness like, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), write_(std::move(write)) {
    setObjectName(QStringLiteral("BatchWriteProgress"));
    setWindowTitle(core::Translate(QStringLiteral("Saving...")));
    core::SetMyIcon(this);
    auto* layout = new QVBoxLayout(this);
    QString text = core::Translate(QStringLiteral("Saving xxx changed rows..."));
    text.replace(QLatin1String("xxx"), QString::number(write_.rowCount()));
    lbl_Message = new QLabel(text, this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Message->setMinimumWidth(300);
    layout->addWidget(lbl_Message);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setRange(0, std::max(1, write_.rowCount()));
    bar->setValue(0);
    layout->addWidget(bar);
    setFixedSize(sizeHint());

    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &BatchWriteProgress::poll);

    thread_.reset(QThread::create([this, like = std::move(like)] {
        try {
            // The connection belongs to this thread and closes with the write.
            auto db = platform::Database::openLike(like);
            write_.run(*db, [this](int rows) { done_.store(rows); });
        } catch (...) {
            error_ = std::current_exception();
        }
        ended_.store(true);
    }));
    thread_->start();
}

BatchWriteProgress::~BatchWriteProgress() {
    if (thread_) thread_->wait();
}

bool BatchWriteProgress::writing() const { return !ended_.load(); }

void BatchWriteProgress::finish() {
    if (thread_) thread_->wait();
    if (error_) std::rethrow_exception(error_);
}

void BatchWriteProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer_->start();
    // A write that ended before the window showed closes it from its event
    // loop, not from here.
    QTimer::singleShot(0, this, &BatchWriteProgress::poll);
}

void BatchWriteProgress::poll() {
    bar->setValue(done_.load());
    if (!ended_.load() || !isVisible()) return;
    timer_->stop();
    accept();
}

} // namespace tsl::library
