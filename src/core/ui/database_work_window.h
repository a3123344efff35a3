#pragma once
// The window of a long piece of database work (many assets assigned at once,
// an index built over every datasheet step): the work runs on a connection
// like the session's, on a thread of its own and in one transaction there,
// while the window says what is being done; it closes by itself (accepted)
// once the work has ended. The window's thread holds no transaction
// meanwhile, so its events run freely. The close box and Esc do nothing: the
// work is one transaction and runs to its end.
//
// A window built on it sets its texts and the bar's range in its
// constructor, then calls start(); the caller shows it and then waits:
//
//   platform::prompter().exec(window);
//   window.finish();   // waits for the work, throws its failure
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

namespace tsl::core {

class DatabaseWorkWindow : public QDialog {
    Q_OBJECT
public:
    // The work, with a function it may call with the steps done so far (the
    // bar shows them when its range is not 0 to 0).
    using Work = std::function<void(platform::Database&, const std::function<void(int)>& stepsDone)>;

    // Waits for the work.
    ~DatabaseWorkWindow() override;

    QLabel* lbl_Message = nullptr;
    QProgressBar* bar = nullptr;

    bool working() const { return !ended_.load(); }
    int stepsDone() const { return done_.load(); }
    // Waits until the work has ended (no event is processed) and throws its
    // failure.
    void finish();

public Q_SLOTS:
    void reject() override {}

protected:
    // `message` is shown as it is given; the bar moves without end until
    // its range is set.
    DatabaseWorkWindow(const QString& objectName, const QString& title, const QString& message,
                       platform::Database::Likeness like, QWidget* parent);
    // Starts the work at once, whether or not the window is shown. Whatever
    // the work uses belongs to it (or to the finished window that calls this).
    void start(Work work);
    void showEvent(QShowEvent* event) override;

private:
    void poll();

    platform::Database::Likeness like_;
    std::atomic<int> done_{0};
    std::atomic<bool> ended_{false};
    std::exception_ptr error_;
    std::unique_ptr<QThread> thread_;
    QTimer* timer_ = nullptr;
};

} // namespace tsl::core
