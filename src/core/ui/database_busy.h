#pragma once
// The small window of a write that waits because other programs hold the
// database: it says so and offers "Stop waiting". While it is shown it tries
// the database again on a timer; it closes by itself (accepted) as soon as a
// try finds the database free, and is rejected when the user stops waiting
// (the button, Esc or the close box). The try runs in the window's own event
// loop between events, never inside a transaction: it takes nothing that
// stays open (see platform::Database::writeLockFree).
//
//   DatabaseBusyDialog busy([&] { return db.writeLockFree(); });
//   const bool free = platform::prompter().exec(busy) == QDialog::Accepted;
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tsl::core {

class DatabaseBusyDialog : public QDialog {
    Q_OBJECT
public:
    // How often the database is tried again while the window is shown.
    static constexpr int TryAgainMs = 250;

    // `isFree` tries the database once: true when it is free for the write.
    // A failure it throws closes the window as free: the write that follows
    // meets the same failure and reports it.
    explicit DatabaseBusyDialog(std::function<bool()> isFree, QWidget* parent = nullptr);

    QLabel* lbl_Message = nullptr;
    QPushButton* cmd_StopWaiting = nullptr;

    // The tries made so far.
    int tries() const { return tries_; }

public Q_SLOTS:
    void tryAgain();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<bool()> isFree_;
    QTimer* timer_ = nullptr;
    int tries_ = 0;
};

} // namespace tsl::core
