#pragma once
// The window of a long upgrade step (building an index over every datasheet
// step of a large database): the step runs on a connection of its own, like
// the System Manager's, on a thread of its own and in one transaction there,
// while this window says what is being done; it closes by itself once the
// step has ended. The window's thread holds no transaction meanwhile, so its
// events run freely. The close box and Esc do nothing: the step is one
// transaction and runs to its end.
//
//   UpgradeProgress progress(text, work, owner.likeness(), window);
//   platform::prompter().exec(progress);
//   progress.finish();   // waits for the step, throws its failure
#include "platform/database.h"

#include <QDialog>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QThread;
class QTimer;

namespace tsl::shell {

class UpgradeProgress : public QDialog {
    Q_OBJECT
public:
    using Work = std::function<void(platform::Database&)>;
    // Starts the step at once, whether or not the window is shown. `text`
    // is shown translated.
    UpgradeProgress(const QString& text, Work work, platform::Database::Likeness like, QWidget* parent = nullptr);
    // Waits for the step.
    ~UpgradeProgress() override;

    QLabel* lbl_Message = nullptr;
    QProgressBar* bar = nullptr;

    bool working() const { return !ended_.load(); }
    // Waits until the step has ended (no event is processed) and throws its
    // failure.
    void finish();

public Q_SLOTS:
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void poll();

    Work work_;
    std::atomic<bool> ended_{false};
    std::exception_ptr error_;
    std::unique_ptr<QThread> thread_;
    QTimer* timer_ = nullptr;
};

} // namespace tsl::shell
