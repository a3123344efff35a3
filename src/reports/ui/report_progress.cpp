#include "reports/ui/report_progress.h"

#include "core/state.h"
#include "core/translation.h"
#include "core/ui/window_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsl::reports::runs {

namespace {

bool g_cancel = false;
int g_scopes = 0;
int g_showAfterMs = -1;
RunProgress* g_shown = nullptr;
// Stops the dataset statement under way (set while one runs).
std::function<void()> g_interrupt;

} // namespace

bool cancelRequested() { return g_cancel; }
void requestCancel() {
    g_cancel = true;
    if (g_interrupt) g_interrupt();
}

CancelScope::CancelScope() {
    if (g_scopes++ == 0) g_cancel = false;
}

CancelScope::~CancelScope() { --g_scopes; }

RunProgress::RunProgress(const QString& title, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("RunProgress"));
    setWindowTitle(core::Translate(QStringLiteral("Running report...")));
    auto* layout = new QVBoxLayout(this);
    lbl_Report = new QLabel(this);
    lbl_Report->setObjectName(QStringLiteral("lbl_Report"));
    lbl_Report->setTextFormat(Qt::PlainText);   // the report's title, as its file or the user names it
    lbl_Report->setText(title);
    lbl_Report->setMinimumWidth(280);
    lbl_Report->setWordWrap(true);
    layout->addWidget(lbl_Report);
    bar_Pages = new QProgressBar(this);
    bar_Pages->setObjectName(QStringLiteral("bar_Pages"));
    bar_Pages->setTextVisible(false);
    bar_Pages->hide();
    layout->addWidget(bar_Pages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmd_Cancel = new QPushButton(core::Translate(QStringLiteral("&Cancel")), this);
    cmd_Cancel->setObjectName(QStringLiteral("cmd_Cancel"));
    buttons->addWidget(cmd_Cancel);
    layout->addLayout(buttons);
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] {
        requestCancel();
        cmd_Cancel->setEnabled(false);
    });
    setWindowModality(Qt::ApplicationModal);
}

RunProgress::~RunProgress() {
    // Once the window has gone, the window the user worked in takes the keys
    // again: a desktop's window manager does that, not every platform does.
    const bool wasActive = isActiveWindow();
    hide();
    QWidget* owner = parentWidget();
    if (wasActive && owner && owner->isVisible() && QApplication::activeWindow() != owner) owner->activateWindow();
}

void RunProgress::reject() {
    requestCancel();
    cmd_Cancel->setEnabled(false);
}

RunGuard::RunGuard(QWidget* owner, QString title, std::shared_ptr<platform::Database> db)
    : db_(std::move(db)), owner_(owner), title_(std::move(title)) {
    started_.start();
}

RunGuard::~RunGuard() {
    if (window_ && g_shown == window_.get()) g_shown = nullptr;
    // The worker's connection closes with it, on its own thread.
    worker_.reset();
}

RunProgress* RunGuard::shown() { return g_shown; }

void RunGuard::setShowAfterMs(int ms) { g_showAfterMs = ms; }

RunLimits RunGuard::limits() {
    RunLimits l;
    l.timeLimitSeconds = core::globals().ReportTimeLimit;
    l.rowLimit = core::globals().ReportRowLimit;
    l.checkpoint = [this] { checkpoint(); };
    if (db_ && qobject_cast<QApplication*>(QCoreApplication::instance()))
        l.runStatement = [this](const QString& sql, const QVariantList& binds, int timeLimitSeconds) {
            return runStatement(sql, binds, timeLimitSeconds);
        };
    return l;
}

void RunGuard::showWindow() {
    if (window_) return;
    window_ = std::make_unique<RunProgress>(title_, owner_ ? owner_->window() : nullptr);
    core::SetMyIcon(window_.get());
    window_->show();
    g_shown = window_.get();
    lastEvents_.invalidate();
}

ReportRows RunGuard::runStatement(const QString& sql, const QVariantList& binds, int timeLimitSeconds) {
    // No event is processed while the session's connection has a transaction
    // open: the statement then goes where it would have gone without the
    // window, which refuses it.
    if (db_->inTransaction()) return runReadOnly(*db_, sql, binds, timeLimitSeconds);
    if (!worker_) worker_ = std::make_unique<StatementWorker>(db_->likeness());
    StatementWorker* worker = worker_.get();
    worker->start(sql, binds, timeLimitSeconds);
    g_interrupt = [worker] { worker->interrupt(); };
    QEventLoop loop;
    QObject::connect(worker, &StatementWorker::finished, &loop, &QEventLoop::quit);
    // The window once the run has taken a moment; from then on the loop
    // lets the user's input through (to the modal window only).
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, [this, &loop] {
        showWindow();
        loop.quit();
    });
    // A cancel request that reached the server before the statement began
    // does not stop it: asked again while the statement still runs.
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [worker] {
        if (g_cancel) worker->interrupt();
    });
    again.start(200);
    const int after = g_showAfterMs >= 0 ? g_showAfterMs : kShowAfterMs;
    while (!worker->isDone()) {
        if (!window_) showTimer.start(int(std::max<qint64>(0, after - started_.elapsed())));
        loop.exec(window_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    g_interrupt = nullptr;
    if (g_cancel) {
        try {
            worker->take();
        } catch (...) {
            // what the stop made of the statement
        }
        throw ReportStopped(ReportStopped::Reason::Cancelled, QString(), 0);
    }
    return worker->take();
}

void RunGuard::checkpoint() {
    // Called outside every transaction (RunLimits::checkpoint).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const int after = g_showAfterMs >= 0 ? g_showAfterMs : kShowAfterMs;
        if (!window_ && started_.elapsed() >= after) showWindow();
        // The window's events, a few times a second at most.
        if (window_ && (!lastEvents_.isValid() || lastEvents_.elapsed() >= 50)) {
            lastEvents_.start();
            QCoreApplication::processEvents();
        }
    }
    if (g_cancel) throw ReportStopped(ReportStopped::Reason::Cancelled, QString(), 0);
}

void paintWithProgress(QWidget* owner, const QString& caption, const QString& title, int total,
                       const std::function<bool(int)>& paintSome, const std::function<int()>& done) {
    CancelScope scope;
    const bool windows = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    const int after = g_showAfterMs >= 0 ? g_showAfterMs : RunGuard::kShowAfterMs;
    QElapsedTimer started;
    started.start();
    std::unique_ptr<RunProgress> window;
    struct Shown {
        std::unique_ptr<RunProgress>& w;
        ~Shown() {
            if (w && g_shown == w.get()) g_shown = nullptr;
        }
    } shown{window};
    for (;;) {
        if (g_cancel) throw ReportStopped(ReportStopped::Reason::Cancelled, QString(), 0);
        if (windows && !window && started.elapsed() >= after) {
            window = std::make_unique<RunProgress>(title, owner ? owner->window() : nullptr);
            window->setWindowTitle(caption);
            window->bar_Pages->setRange(0, std::max(1, total));
            window->bar_Pages->show();
            core::SetMyIcon(window.get());
            window->show();
            g_shown = window.get();
        }
        if (window) window->bar_Pages->setValue(std::min(done(), std::max(1, total)));
        // A slice of pages, then the windows' events: what the file dialog
        // left behind is painted over, the bar moves and Cancel is heard.
        if (paintSome(window ? 60 : 100)) return;
        if (windows)
            QCoreApplication::processEvents(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace tsl::reports::runs
