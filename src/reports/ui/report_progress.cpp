#include "reports/ui/report_progress.h"

#include "core/state.h"
#include "core/translation.h"
#include "core/ui/window_services.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsl::reports::runs {

namespace {

bool g_cancel = false;
int g_scopes = 0;
int g_showAfterMs = -1;
RunProgress* g_shown = nullptr;

} // namespace

bool cancelRequested() { return g_cancel; }
void requestCancel() { g_cancel = true; }

CancelScope::CancelScope() {
    if (g_scopes++ == 0) g_cancel = false;
}

CancelScope::~CancelScope() { --g_scopes; }

RunProgress::RunProgress(const QString& title, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("RunProgress"));
    setWindowTitle(core::Translate(QStringLiteral("Running report...")));
    auto* layout = new QVBoxLayout(this);
    lbl_Report = new QLabel(title, this);
    lbl_Report->setObjectName(QStringLiteral("lbl_Report"));
    lbl_Report->setMinimumWidth(280);
    lbl_Report->setWordWrap(true);
    layout->addWidget(lbl_Report);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmd_Cancel = new QPushButton(core::Translate(QStringLiteral("Cancel")), this);
    cmd_Cancel->setObjectName(QStringLiteral("cmd_Cancel"));
    buttons->addWidget(cmd_Cancel);
    layout->addLayout(buttons);
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] {
        requestCancel();
        cmd_Cancel->setEnabled(false);
    });
    setWindowModality(Qt::ApplicationModal);
}

void RunProgress::reject() {
    requestCancel();
    cmd_Cancel->setEnabled(false);
}

RunGuard::RunGuard(QWidget* owner, QString title) : owner_(owner), title_(std::move(title)) { started_.start(); }

RunGuard::~RunGuard() {
    if (window_ && g_shown == window_.get()) g_shown = nullptr;
}

RunProgress* RunGuard::shown() { return g_shown; }

void RunGuard::setShowAfterMs(int ms) { g_showAfterMs = ms; }

RunLimits RunGuard::limits() {
    RunLimits l;
    l.timeLimitSeconds = core::globals().ReportTimeLimit;
    l.rowLimit = core::globals().ReportRowLimit;
    l.checkpoint = [this] { checkpoint(); };
    return l;
}

void RunGuard::checkpoint() {
    // Called outside every transaction (RunLimits::checkpoint).
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const int after = g_showAfterMs >= 0 ? g_showAfterMs : kShowAfterMs;
        if (!window_ && started_.elapsed() >= after) {
            window_ = std::make_unique<RunProgress>(title_, owner_ ? owner_->window() : nullptr);
            core::SetMyIcon(window_.get());
            window_->show();
            g_shown = window_.get();
            lastEvents_.invalidate();
        }
        // The window's events, a few times a second at most.
        if (window_ && (!lastEvents_.isValid() || lastEvents_.elapsed() >= 50)) {
            lastEvents_.start();
            QCoreApplication::processEvents();
        }
    }
    if (g_cancel) throw ReportStopped(ReportStopped::Reason::Cancelled, QString(), 0);
}

} // namespace tsl::reports::runs
