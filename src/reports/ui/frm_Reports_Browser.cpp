/*
 * Lists the report files of a folder and shows the chosen one in a viewer beside the list, in a
 * modal dialog. The two radio buttons pick the file pattern that browserReportFiles applies: all
 * reports, or only the run-time ones. Form_Load must run before the dialog is shown, as
 * ShowReportBrowser does. It translates the dialog, widens it to the viewer's tool bar, lists
 * ReportDirectory and fits the dialog to four fifths of its owner. The Preview button, a double
 * click and Enter in the list all reach RunReport only while a row is current and ReportRunning is
 * false. RunReport passes the viewer, folder, file name, CTag prompt and the address of
 * ReportRunning to RunBrowserReport.
 */
#include "reports/ui/frm_Reports_Browser.h"

#include "reports/report_browser.h"
#include "reports/ui/report_pictures.h"
#include "reports/ui/report_runs.h"
#include "reports/ui/report_view.h"
#include "reports/ui/run_support.h"

#include "core/errors.h"
#include "core/main_window_actions.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "core/ui/calibration_prompt.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"

#include <algorithm>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

namespace tsl::reports {

namespace {
constexpr int kMargin = 60;        // twips kept free below and to the right
constexpr int kViewerGap = 120;    // the viewer's margin below
} // namespace

frm_Reports_Browser::frm_Reports_Browser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("frm_Reports_Browser"));
    setWindowTitle(QStringLiteral("Report Browser..."));
    setSizeGripEnabled(true);

    cmd_Run = pictureButton(this, "cmd_Run", ReportPicture::Preview, QStringLiteral("&Preview"), QString(), 60, 60,
                            975, 855);
    Option1 = new QRadioButton(QStringLiteral("All Reports"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips(60), twips(1020), twips(4215), twips(255));
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("Calibration Run-time Reports"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips(60), twips(1260), twips(4215), twips(255));
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twips(60), twips(1620), twips(4215), twips(2955));
    // Lets eventFilter see the list's key presses before the list handles them, so that Enter can
    // start a run.
    File1->installEventFilter(this);
    ReportViewer1 = new ReportView(this);
    ReportViewer1->setObjectName(QStringLiteral("ReportViewer1"));
    ReportViewer1->setGeometry(twips(4320), twips(60), twips(4395), twips(4095));
    resize(twips(9030), twips(5970));

    connect(cmd_Run, &QToolButton::clicked, this, &frm_Reports_Browser::cmd_Run_Click);
    connect(Option1, &QRadioButton::clicked, this, &frm_Reports_Browser::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &frm_Reports_Browser::Option2_Click);
    // The clicked item is not used; File1_DblClick runs the list's current row.
    connect(File1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { File1_DblClick(); });
    // The default prompt; promptCtag is a public member, so another prompt can be put in its place
    // before a run.
    promptCtag = [] { return core::Prompt_for_CTAG(); };
}

frm_Reports_Browser::~frm_Reports_Browser() = default;

void frm_Reports_Browser::Form_Load() {
    core::SetMyIcon(this);
    runs::yield();
    // Kept because the dialog is translated twice, once here and again at the end of the load.
    const bool english = core::globals().CurrentLanguage == QLatin1String("english");
    if (!english) {
        core::TranslateFormToLocal(this);
        runs::yield();
    }
    // The button and the options as wide as their translated texts.
    cmd_Run->resize(std::max(cmd_Run->width(), cmd_Run->sizeHint().width()), cmd_Run->height());
    for (QRadioButton* o : {Option1, Option2}) o->resize(std::max(o->width(), o->sizeHint().width()), o->height());
    // Never narrower than the viewer's tool bar in this language.
    setMinimumWidth(ReportViewer1->x() + ReportViewer1->minimumSizeHint().width() + twips(kMargin));
    // Raises the width to the new minimum if the constructor's width falls short of it.
    resize(std::max(width(), minimumWidth()), height());
    folder_ = core::globals().ReportDirectory;
    // listFiles makes the first file current, so Preview and Enter work at once whenever the
    // folder has a matching file.
    listFiles(kAllReportsPattern);
    runs::yield();
    // Four fifths of the main window, centred on it.
    if (QWidget* owner = parentWidget()) {
        const QRect o = owner->window()->geometry();
        // For an owner of 1000 by 800 pixels, this gives 800 by 640, and the move puts the two
        // centres on the same point.
        resize(int(o.width() * 0.8), int(o.height() * 0.8));
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
    // The dialog is not shown yet, so list and viewer are fitted to the new size here directly.
    Form_Resize();
    runs::yield();
    File1->setFocus();
    if (!english) core::TranslateFormToLocal(this);
}

void frm_Reports_Browser::listFiles(const QString& pattern) {
    File1->clear();
    File1->addItems(browserReportFiles(folder_, pattern));
    // With no matching file, no row is current, and hasFile keeps every kind of run from starting.
    if (File1->count() > 0) File1->setCurrentRow(0);
}

bool frm_Reports_Browser::hasFile() const { return File1->currentItem() != nullptr; }

void frm_Reports_Browser::Option1_Click() {
    listFiles(kAllReportsPattern);
    File1->setFocus();
}

void frm_Reports_Browser::Option2_Click() {
    try {
        listFiles(kRunTimeReportsPattern);
        File1->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Reports_Browser.Option2_Click"));
    }
}

void frm_Reports_Browser::cmd_Run_Click() {
    try {
        if (hasFile() && !ReportRunning) RunReport(0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Reports_Browser.cmd_Run_Click"));
    }
}

void frm_Reports_Browser::File1_DblClick() {
    if (hasFile() && !ReportRunning) RunReport(0);
}

// The Index argument is ignored: every call runs the report in the viewer.
void frm_Reports_Browser::RunReport(int) {
    BrowserRunRequest rq;
    rq.viewer = ReportViewer1;
    rq.folder = folder_;
    // An empty name is passed when no row is current; the callers in this file check hasFile
    // first.
    rq.file = File1->currentItem() ? File1->currentItem()->text() : QString();
    rq.promptCtag = promptCtag;
    rq.reportRunning = &ReportRunning;
    rq.owner = this;
    RunBrowserReport(rq);
    File1->setFocus();
}

bool frm_Reports_Browser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == File1 && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (hasFile() && !ReportRunning) RunReport(0);
            // Enter is consumed even when no run starts, so neither the list nor the dialog
            // handles it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_Reports_Browser::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

void frm_Reports_Browser::Form_Resize() {
    // A window smaller than the margins keeps the sizes it had.
    const int listHeight = height() - File1->y() - twips(kMargin);
    // For example, a dialog 5970 twips high with the list at 1620 leaves 5970 − 1620 − 60 = 4290
    // twips for the list.
    if (listHeight > 0) File1->resize(File1->width(), listHeight);
    const int viewerHeight = height() - ReportViewer1->y() - twips(kViewerGap);
    const int viewerWidth = width() - ReportViewer1->x() - twips(kMargin);
    // The viewer keeps 120 twips free below it but only 60 on its right.
    if (viewerHeight > 0 && viewerWidth > 0) ReportViewer1->resize(viewerWidth, viewerHeight);
}

// The dialog lives on the stack, so it is destroyed when exec returns.
void ShowReportBrowser(QWidget* owner) {
    frm_Reports_Browser w(owner);
    w.Form_Load();
    platform::prompter().exec(w);
}

} // namespace tsl::reports
