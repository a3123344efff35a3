#pragma once
// The window of a long batch write (many assets assigned at once): the write
// runs as the work of a core::DatabaseWorkWindow (a connection like the
// session's, a thread of its own, one transaction there, which writes every
// row or none), while this window says how many rows are written.
//
//   BatchWriteProgress progress(write, db.likeness(), window);
//   platform::prompter().exec(progress);
//   progress.finish();   // waits for the write, throws its failure
#include "core/ui/database_work_window.h"
#include "library/batch_rows.h"

namespace tsl::library {

class BatchWriteProgress : public core::DatabaseWorkWindow {
    Q_OBJECT
public:
    // Starts the write at once, whether or not the window is shown.
    BatchWriteProgress(BatchWrite write, platform::Database::Likeness like, QWidget* parent = nullptr);

    bool writing() const { return working(); }
    int rowsWritten() const { return stepsDone(); }
    // finish() throws the write's failure (platform::DbException); after it,
    // the rows the write left (saved by another user since they were read).
    const SkippedRows& skipped() const { return skipped_; }

private:
    BatchWrite write_;
    SkippedRows skipped_;
};

} // namespace tsl::library
