#pragma once
// The window of a long upgrade step (building an index over every datasheet
// step of a large database): the step runs as the work of a
// core::DatabaseWorkWindow, on a connection like the System Manager's, while
// this window says what is being done with a bar that moves.
//
//   UpgradeProgress progress(text, work, owner.likeness(), window);
//   platform::prompter().exec(progress);
//   progress.finish();   // waits for the step, throws its failure
#include "core/ui/database_work_window.h"

#include <functional>

namespace tsl::shell {

class UpgradeProgress : public core::DatabaseWorkWindow {
    Q_OBJECT
public:
    using Work = std::function<void(platform::Database&)>;
    // Starts the step at once, whether or not the window is shown. `text`
    // is shown translated.
    UpgradeProgress(const QString& text, Work work, platform::Database::Likeness like, QWidget* parent = nullptr);
};

} // namespace tsl::shell
