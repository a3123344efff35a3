/*
 * Sets the upgrade window's wrapped message and fixed size, then starts the caller's work with the
 * progress callback ignored.
 */
#include "shell/ui/upgrade_progress.h"

#include "core/translation.h"

#include <QLabel>

namespace tsl::shell {

UpgradeProgress::UpgradeProgress(const QString& text, Work work, platform::Database::Likeness like, QWidget* parent)
    : DatabaseWorkWindow(QStringLiteral("UpgradeProgress"), core::Translate(QStringLiteral("Upgrading the database...")),
                         core::Translate(text), std::move(like), parent) {
    lbl_Message->setWordWrap(true);
    lbl_Message->setMinimumWidth(440);
    // Taken after the wrap and minimum width are set, so the fixed size fits the wrapped text.
    setFixedSize(sizeHint());
    start([work = std::move(work)](platform::Database& db, const std::function<void(int)>&) { work(db); });
}

} // namespace tsl::shell
