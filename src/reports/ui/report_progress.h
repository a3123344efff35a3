#pragma once
// A report run that can be stopped: the bounds of the configuration, and a
// small window "Running report..." with a Cancel button, shown when a run
// takes longer than a moment.
//
// The window thread runs the datasets itself (the session's connection
// belongs to it), so the Cancel button can only be pressed where the run
// lets window events through: at the run's checkpoints, between two dataset
// statements and between the rows it lays out, where no transaction is
// open. A statement that is running is stopped by its time limit, by the
// engine. While the window is shown it is application-modal: the other
// windows take no input until the run ends.
//
//   runs::CancelScope command;               // one user command (a batch of reports)
//   runs::RunGuard guard(owner, title);
//   report.render(db, seg, now, guard.limits());   // throws ReportStopped
//   ... if (runs::cancelRequested()) stop the batch
#include "reports/report_data.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QPushButton;

namespace tsl::reports::runs {

// The user's Cancel of the command under way: set by the window's button,
// cleared when the outermost CancelScope begins.
bool cancelRequested();
void requestCancel();

class CancelScope {
public:
    CancelScope();
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
};

// The window of a running report (caption "Running report...").
class RunProgress : public QDialog {
    Q_OBJECT
public:
    explicit RunProgress(const QString& title, QWidget* owner = nullptr);
    QLabel* lbl_Report = nullptr;
    QPushButton* cmd_Cancel = nullptr;

protected:
    void reject() override;   // Esc and the close box cancel as the button does
};

// The bounds of one run: the configured ones, with a checkpoint that shows
// the window once the run has taken kShowAfterMs, lets its events through,
// and throws ReportStopped (Cancelled) once the user has cancelled.
class RunGuard {
public:
    RunGuard(QWidget* owner, QString title);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    RunLimits limits();
    // The window while it is shown (tests).
    static RunProgress* shown();
    // Tests: how long a run goes before the window shows (-1: the default).
    static void setShowAfterMs(int ms);
    static constexpr int kShowAfterMs = 400;

private:
    void checkpoint();

    QPointer<QWidget> owner_;
    QString title_;
    QElapsedTimer started_;
    QElapsedTimer lastEvents_;
    std::unique_ptr<RunProgress> window_;
    CancelScope scope_;
};

} // namespace tsl::reports::runs
