/*
 * Runs one statement at a time on a thread of its own, which opens, uses and closes its own
 * connection, with requests and results passed under mutex_ and announced through changed_.
 * start() stores the statement and sets pending_; run() waits for pending_ or quit_, copies the
 * request out under the lock, runs it without the lock, then stores the rows or the failure, sets
 * done_, wakes the waiters and queues finished() to this object's thread. take() hands back the
 * rows or throws the stored failure again. The destructor sets quit_, interrupts a statement still
 * running and joins the thread.
 */
#include "reports/statement_worker.h"

#include "reports/report_data.h"

#include <QThread>

namespace tsl::reports {

StatementWorker::StatementWorker(platform::Database::Likeness like, QObject* parent)
    : QObject(parent), like_(std::move(like)) {
    // run() begins before the constructor returns; every member it touches is already initialised,
    // since the constructor body runs after all of them.
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start();
}

StatementWorker::~StatementWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        // The interrupt is called under the lock so run() cannot clear interrupt_ meanwhile;
        // without it the thread could stay in a long statement and wait() below would block until
        // that statement ends.
        if (!done_ && interrupt_) interrupt_();
    }
    changed_.notify_all();
    thread_->wait();
}

void StatementWorker::start(const QString& sql, const QVariantList& binds, int timeLimitSeconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sql_ = sql;
        binds_ = binds;
        timeLimitSeconds_ = timeLimitSeconds;
        // The last run's rows and error are cleared here, so take() before this statement is done
        // returns empty rows rather than old ones.
        rows_ = ReportRows();
        error_ = nullptr;
        done_ = false;
        pending_ = true;
    }
    changed_.notify_all();
}

bool StatementWorker::isDone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

bool StatementWorker::waitDone(int ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
}

void StatementWorker::interrupt() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_ && interrupt_) interrupt_();
}

ReportRows StatementWorker::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) {
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
    // The rows are moved out, so a second take() yields empty rows; the error was cleared before
    // rethrowing, so it is thrown only once.
    return std::move(rows_);
}

void StatementWorker::run() {
    // The connection belongs to this thread: opened, used and closed here.
    std::shared_ptr<platform::Database> db;
    std::exception_ptr openFailure;
    try {
        db = platform::Database::openLike(like_);
        std::function<void()> stop = db->interrupter();
        std::lock_guard<std::mutex> lock(mutex_);
        interrupt_ = std::move(stop);
    } catch (...) {
        // db stays null, so this failure is reported as the failure of every statement started
        // later.
        openFailure = std::current_exception();
    }
    for (;;) {
        QString sql;
        QVariantList binds;
        int limit = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return quit_ || pending_; });
            // quit_ wins over pending_: a statement started but not yet begun is dropped.
            if (quit_) break;
            pending_ = false;
            sql = sql_;
            binds = binds_;
            limit = timeLimitSeconds_;
        }
        ReportRows rows;
        std::exception_ptr error = openFailure;
        if (!error) {
            try {
                rows = runReadOnly(*db, sql, binds, limit);
            } catch (...) {
                error = std::current_exception();
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            rows_ = std::move(rows);
            error_ = error;
            done_ = true;
        }
        changed_.notify_all();
        QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the lock before the connection closes, so a later interrupt() finds
        // nothing to call.
        interrupt_ = nullptr;
    }
    db.reset();
}

} // namespace tsl::reports
