#pragma once
// The window of a long batch write (many assets assigned at once): the write
// runs on a connection like the session's, on a thread of its own, in one
// transaction there, while this window says how many rows are written; it
// closes by itself (accepted) once the write has ended. The window's thread
// holds no transaction meanwhile, so its events run freely. The close box and
// Esc do nothing: the write is one transaction, which writes every row or
// none, and runs to its end.
//
//   BatchWriteProgress progress(write, db.likeness(), window);
//   platform::prompter().exec(progress);
//   progress.finish();   // waits for the write, throws its failure
#include "library/batch_rows.h"
#include "platform/database.h"

#include <QDialog>
#include <atomic>
#include <exception>
#include <memory>

class QLabel;
class QProgressBar;
class QThread;
class QTimer;

namespace tsl::library {

class BatchWriteProgress : public QDialog {
    Q_OBJECT
public:
    // Starts the write at once, whether or not the window is shown.
    BatchWriteProgress(BatchWrite write, platform::Database::Likeness like, QWidget* parent = nullptr);
    // Waits for the write.
    ~BatchWriteProgress() override;

    QLabel* lbl_Message = nullptr;
    QProgressBar* bar = nullptr;

    bool writing() const;
    int rowsWritten() const { return done_.load(); }
    // Waits until the write has ended (no event is processed) and throws
    // its failure: BatchConflict or platform::DbException.
    void finish();

public Q_SLOTS:
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void poll();

    BatchWrite write_;
    std::atomic<int> done_{0};
    std::atomic<bool> ended_{false};
    std::exception_ptr error_;
    std::unique_ptr<QThread> thread_;
    QTimer* timer_ = nullptr;
};

} // namespace tsl::library
