#pragma once
// A report run that can be stopped: the bounds of the configuration, and a
// small window "Running report..." with a Cancel button, shown when a run
// takes longer than a moment.
//
// Given the session's connection, the run's dataset statements go to a
// connection of their own on a thread of their own (StatementWorker): while
// one runs, this thread waits in an event loop, shows the window once the
// run has taken a moment, and Cancel stops the statement itself. Before the
// window shows, the wait lets no user input through (it waits for later);
// while the window is shown it is application-modal, so the other windows
// take no input until the run ends. The Cancel button is also let through at
// the run's checkpoints, between the rows it lays out. No transaction of the
// session's connection is open at any of these points.
//
//   runs::CancelScope command;               // one user command (a batch of reports)
//   runs::RunGuard guard(owner, title, core::mainConnection());
//   report.render(db, seg, now, guard.limits());   // throws ReportStopped
//   ... if (runs::cancelRequested()) stop the batch
#include "reports/report_data.h"
#include "reports/statement_worker.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tsl::reports::runs {

// The user's Cancel of the command under way: set by the window's button,
// cleared when the outermost CancelScope begins. It also stops the dataset
// statement that runs at the time.
bool cancelRequested();
void requestCancel();

class CancelScope {
public:
    CancelScope();
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
};

// The window of a running report (caption "Running report..."); while a
// report is printed or saved it also shows how many of its pages are done.
class RunProgress : public QDialog {
    Q_OBJECT
public:
    explicit RunProgress(const QString& title, QWidget* owner = nullptr);
    ~RunProgress() override;
    QLabel* lbl_Report = nullptr;
    QProgressBar* bar_Pages = nullptr;   // hidden unless pages are counted
    QPushButton* cmd_Cancel = nullptr;

protected:
    void reject() override;   // Esc and the close box cancel as the button does
};

// The bounds of one run: the configured ones, with a checkpoint that shows
// the window once the run has taken kShowAfterMs, lets its events through,
// and throws ReportStopped (Cancelled) once the user has cancelled.
class RunGuard {
public:
    // With `db`, the session's connection, the statements run on a
    // connection like it off this thread (see above); without, on the
    // connection the run is given, here.
    RunGuard(QWidget* owner, QString title, std::shared_ptr<platform::Database> db = nullptr);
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
    void showWindow();
    ReportRows runStatement(const QString& sql, const QVariantList& binds, int timeLimitSeconds);

    std::shared_ptr<platform::Database> db_;
    std::unique_ptr<StatementWorker> worker_;
    QPointer<QWidget> owner_;
    QString title_;
    QElapsedTimer started_;
    QElapsedTimer lastEvents_;
    std::unique_ptr<RunProgress> window_;
    CancelScope scope_;
};

// Paints an output of `total` pages (a print job, a PDF file) from this
// thread, a few pages at a time (`paintSome(budgetMs)`: true once every
// page is painted; `done()`: pages painted so far), letting the windows
// repaint between them. Once it has taken RunGuard::kShowAfterMs the window
// shows, captioned `caption` ("Printing...", "Saving as PDF..."), with the
// report's title and a bar of the pages; its Cancel stops the painting
// between two pages: ReportStopped (Cancelled) is thrown, and the caller
// gives up its output (no file is left half written). Before the window
// shows no user input is let through; while it shows it is
// application-modal. Call it with no transaction open.
void paintWithProgress(QWidget* owner, const QString& caption, const QString& title, int total,
                       const std::function<bool(int)>& paintSome, const std::function<int()>& done);

} // namespace tsl::reports::runs
