#include "reports/ui/frm_Report_Called.h"

#include "reports/report.h"
#include "reports/runner.h"
#include "reports/ui/report_view.h"
#include "reports/ui/run_support.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "core/main_window_actions.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tsl::reports {

namespace {

// Twips on the screen: 15 to a pixel, as elsewhere in the program.
constexpr double kTwipsPerPixel = 15.0;
// Kept free around the viewer on the right and at the bottom (twips).
constexpr double kViewerMarginTwips = 60.0;

int g_screenHeightTwips = 0;

int px(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

} // namespace

void frm_Report_Called::setScreenHeightTwips(int twips) { g_screenHeightTwips = twips; }

int frm_Report_Called::screenHeightTwips() {
    if (g_screenHeightTwips > 0) return g_screenHeightTwips;
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? int(s->geometry().height() * kTwipsPerPixel) : 11520;
}

frm_Report_Called::frm_Report_Called(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Report_Called"));
    setWindowTitle(QStringLiteral("Reports..."));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    ReportViewer1 = new ReportView(this);
    ReportViewer1->move(0, 0);
    resize(px(8012), px(9216));
    Form_Resize();
}

frm_Report_Called::~frm_Report_Called() = default;

void frm_Report_Called::fitToTexts() {
    // The viewer is placed by hand: its translated buttons may need a wider window.
    const int needed = ReportViewer1->minimumSizeHint().width() + ReportViewer1->x() + px(kViewerMarginTwips);
    if (width() < needed) resize(needed, height());
}

void frm_Report_Called::Form_Load() {
    try {
        core::SetMyIcon(this);
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            fitToTexts();
            runs::yield();
        }
        // The toolbar goes back to the state it had when the window closes
        // (the window that opened this one may have switched it off).
        toolbarBefore_ = core::Toolbar_state();
        core::Toolbar_enabled(false);
        toolbarOff_ = true;
        runs::yield();
        RunReport();
        runs::yield();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Report_Called.Form_Load."));
    }
}

void frm_Report_Called::RunReport() {
    runs::Hourglass busy;
    busy.on();
    runs::yield();
    const QString path = reportInfo().ReportFile;
    try {
        if (!runs::reportFileExists(path)) {
            busy.off();
            runs::notice(cannotFindFileText(path), this);
            return;
        }
        Report report = Report::open(path);
        runs::yield();
        // The window takes the shape of the report's paper.
        const QSizeF tw = reportWindowSizeTwips(report.paperOrientation(), screenHeightTwips());
        resize(px(tw.width()), px(tw.height()));
        Form_Resize();   // also while the window is not shown yet
        if (QWidget* owner = parentWidget()) {
            const QRect o = owner->window()->frameGeometry();
            move(o.center() - QPoint(width() / 2, height() / 2));
        }
        runs::yield();
        ParameterInputs in;
        in.ctag = reportInfo().CTag;
        in.dlgResult = &core::globals().DlgResult;
        if (!applyParameterRules(report, RunKind::ReportWindowRun, in)) return;   // quiet stop: an empty viewer
        ReportViewer1->setReport(runs::renderForSession(report, parentWidget()));
        ReportViewer1->setZoom(2);
        busy.off();
        runs::yield();
    } catch (...) {
        const core::ErrorInfo e = core::currentErrorInfo();
        busy.off();
        // A cancelled run leaves the window empty without a word.
        if (!runs::currentIsCancel()) runs::notice(runFailedText(path, e.description), this);
    }
}

void frm_Report_Called::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

void frm_Report_Called::Form_Resize() {
    // A window smaller than the margins (minimised) leaves the viewer as it is.
    const int w = width() - ReportViewer1->x() - px(kViewerMarginTwips);
    const int h = height() - ReportViewer1->y() - px(kViewerMarginTwips);
    if (w > 0 && h > 0) ReportViewer1->resize(w, h);
}

void frm_Report_Called::done(int r) {
    if (toolbarOff_) {
        toolbarOff_ = false;
        core::Toolbar_restore(toolbarBefore_);
    }
    QDialog::done(r);
}

void showReportWindow(QWidget* owner) {
    frm_Report_Called w(owner);
    w.Form_Load();
    platform::prompter().exec(w);
}

} // namespace tsl::reports
