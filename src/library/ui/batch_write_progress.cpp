/*
 * Builds the saving window for a batch write. The message names how many rows are saved, the bar
 * spans those rows, and the write starts at once on the work window's connection, keeping the rows
 * it skipped.
 */
#include "library/ui/batch_write_progress.h"

#include "core/translation.h"

#include <QLabel>
#include <QProgressBar>

namespace tsl::library {

namespace {
QString savingText(int rows) {
    QString text = core::Translate(QStringLiteral("Saving xxx changed rows..."));
    return text.replace(QLatin1String("xxx"), QString::number(rows));
}
} // namespace

BatchWriteProgress::BatchWriteProgress(BatchWrite write, platform::Database::Likeness like, QWidget* parent)
    : DatabaseWorkWindow(QStringLiteral("BatchWriteProgress"), core::Translate(QStringLiteral("Saving...")),
                         savingText(write.rowCount()), std::move(like), parent),
      write_(std::move(write)) {
    lbl_Message->setMinimumWidth(300);
    // The maximum is at least 1, so an empty write (0 rows) gets the range 0..1 and not 0..0,
    // which a QProgressBar shows as a busy bar.
    bar->setRange(0, std::max(1, write_.rowCount()));
    bar->setValue(0);
    setFixedSize(sizeHint());
    start([this](platform::Database& db, const std::function<void(int)>& rows) { skipped_ = write_.run(db, rows); });
}

} // namespace tsl::library
