#pragma once
// Dataset statements of a report run on a connection of their own, on a
// thread of their own: the window's thread stays free to show the run and
// its Cancel while one long statement runs, and Cancel stops the statement
// itself (SQLite: the engine's interrupt; PostgreSQL: a cancel request to
// the server).
//
// The connection is like the session's (same data source and account, on
// SQLite with the segregation views of the code the session logged on
// with, whatever the user list says now), opened on the worker's
// thread when the worker starts and closed when it ends; each statement runs
// there through runReadOnly (read-only session, time limit, advisory locks
// released). Reads only: a report never needs to see what its own session
// has not committed, since it never runs inside a write.
//
//   StatementWorker w(db.likeness());
//   w.start(sql, binds, timeLimitSeconds);
//   ... wait for finished() (or waitDone), w.interrupt() to stop it
//   ReportRows rows = w.take();   // or the statement's failure, thrown again
#include "platform/database.h"
#include "reports/report_rows.h"

#include <QObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace tsl::reports {

class StatementWorker : public QObject {
    Q_OBJECT
public:
    explicit StatementWorker(platform::Database::Likeness like, QObject* parent = nullptr);
    // Stops a statement still running, ends the thread and waits for it.
    ~StatementWorker() override;

    // Starts one statement; the one before must be done.
    void start(const QString& sql, const QVariantList& binds, int timeLimitSeconds);
    bool isDone() const;
    // Waits until the statement is done, at most `ms` milliseconds; true when done.
    bool waitDone(int ms) const;
    // Stops the statement under way, from any thread; nothing when none runs
    // (one not yet begun on the worker's thread may miss it: call again).
    void interrupt();
    // The rows of the statement just done, or its failure (DbException,
    // ReportStopped(TimeLimit), or the connection's failure to open) thrown again.
    ReportRows take();

signals:
    // A statement is done (emitted on this object's thread).
    void finished();

private:
    void run();

    platform::Database::Likeness like_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool quit_ = false;
    bool pending_ = false;   // a statement waits for the thread
    bool done_ = true;
    QString sql_;
    QVariantList binds_;
    int timeLimitSeconds_ = 0;
    ReportRows rows_;
    std::exception_ptr error_;
    std::function<void()> interrupt_;   // while the connection is open
    std::unique_ptr<QThread> thread_;
};

} // namespace tsl::reports
