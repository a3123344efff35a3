/*
 * Runs a batch of post-calibration reports for the units and calibration keys of a
 * BatchReportRequest, in a modal dialog. The list comes from the report register. The user ticks
 * reports in it, and every tick change is stored at once by writePostCalReports and restored by
 * row index on the next load. Preview and Print, reached by the buttons, the menu, Ctrl+V or
 * Ctrl+P, set reportInfo().PrintDirect and then collect the ticked file names into a BatchRun.
 * runBatch receives that run together with the dialog itself. printReport and previewReport put a
 * path and CTag into reportInfo() before they print the file CopyCount times or open the report
 * window. running_ keeps a second run from starting while one is under way, and Form_Load must run
 * before exec, as ShowBatchReporting does.
 */
#include "reports/ui/frm_Reports_Inst_Runner.h"

#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/report_pictures.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"
#include "reports/ui/report_runs.h"
#include "reports/ui/run_support.h"
#include "platform/plain_text.h"

#include "core/errors.h"
#include "platform/ui/print_dialog.h"
#include "core/main_window_actions.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"

#include <algorithm>
#include <optional>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tsl::reports {

namespace {

constexpr int kMargin = 60;   // twips around the report list
// Column 0 shows the translated description, so the report's file name travels with the row under
// this role.
constexpr int kFileNameRole = Qt::UserRole + 1;

QString printTip() {
    const QString name = programPrinterName();
    const QString print = QLatin1Char(' ') + core::Translate(QStringLiteral("Print"));
    // With a printer named "Office", the tip reads " Print (Office)"; with no name, it reads just
    // " Print".
    return name.isEmpty() ? print : print + QStringLiteral(" (") + name + QLatin1Char(')');
}

// Runs a handler and reports what it did not trap itself under its label.
template <class F>
void trapped(const char* label, F&& f) {
    // Any exception is caught and reported under the label, so no handler lets one escape into
    // Qt's event loop.
    try {
        f();
    } catch (...) {
        core::reportCurrentError(QString::fromLatin1(label));
    }
}

} // namespace

frm_Reports_Inst_Runner::frm_Reports_Inst_Runner(BatchReportRequest request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      request_(std::move(request)) {
    setObjectName(QStringLiteral("frm_Reports_Inst_Runner"));
    setWindowTitle(QStringLiteral("Batch Reporting..."));
    setSizeGripEnabled(true);

    // The menu bar sits above client_, which fills the rest of the dialog with no margins; the
    // widgets inside client_ are placed by hand in twips.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    layout->setMenuBar(menuBar);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuPrintSetup = file->addAction(QStringLiteral("Printer Set&up"));
    mnuPrintSetup->setObjectName(QStringLiteral("mnuPrintSetup"));
    mnuPrint = file->addAction(QStringLiteral("&Print"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuPreview = file->addAction(QStringLiteral("Print Pre&view"));
    mnuPreview->setObjectName(QStringLiteral("mnuPreview"));
    mnuPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    file->addSeparator();
    mnuClose = file->addAction(QStringLiteral("&Close"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    // Added to the dialog with a window context, so Ctrl+P and Ctrl+V work wherever the focus is
    // in the dialog, the list included.
    for (QAction* a : {mnuPrint, mnuPreview}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    client_ = new QWidget(this);
    layout->addWidget(client_);
    cmd_Preview = pictureButton(client_, "cmd_Preview", ReportPicture::Preview, QString(),
                                QStringLiteral("Print Preview"), 60, 185, 735, 580);
    cmd_Print = pictureButton(client_, "cmd_Print", ReportPicture::Print, QString(), QStringLiteral("Print Report"),
                              795, 185, 735, 580);
    // Both stay off until PopulateListView finds at least one report.
    cmd_Preview->setEnabled(false);
    cmd_Print->setEnabled(false);
    lbl_Copies = new QLabel(QStringLiteral("# Copies"), client_);
    lbl_Copies->setObjectName(QStringLiteral("lbl_Copies"));
    lbl_Copies->setStyleSheet(QStringLiteral("color: #0000c0"));
    lbl_Copies->move(twips(1680), twips(180));
    lbl_Copies->adjustSize();
    LB_Copies = new QComboBox(client_);
    LB_Copies->setObjectName(QStringLiteral("LB_Copies"));
    LB_Copies->setEditable(false);
    LB_Copies->setGeometry(twips(1620), twips(420), twips(675), twips(315) + 2);
    lbl_Status = new QLabel(client_);
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    lbl_Status->setTextFormat(Qt::PlainText);   // it names the files and printers, as the user named them
    // Beside the copies, down to the list: a long folder wraps.
    lbl_Status->setGeometry(twips(2400), twips(180), twips(7200), twips(600));
    lbl_Status->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lbl_Status->setWordWrap(true);
    lbl_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ListView1 = new QTreeWidget(client_);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setToolTip(QStringLiteral("Available Reports"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->move(twips(60), twips(840));
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(false);
    // The layout resizes client_ rather than the dialog's own children, so its resize events drive
    // Form_Resize.
    client_->installEventFilter(this);
    ListView1->installEventFilter(this);

    // The menu bar's height is added so that client_ gets 4590 twips of height below it.
    resize(twips(9690), twips(4590) + menuBar->sizeHint().height());
    setMinimumSize(twips(8640), twips(3920));

    connect(cmd_Preview, &QToolButton::clicked, this, &frm_Reports_Inst_Runner::cmd_Preview_Click);
    connect(cmd_Print, &QToolButton::clicked, this, &frm_Reports_Inst_Runner::cmd_Print_Click);
    connect(LB_Copies, qOverload<int>(&QComboBox::activated), this, &frm_Reports_Inst_Runner::LB_Copies_Click);
    // A tick is written into the list's model: what its handler says waits
    // for that to finish.
    connect(ListView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                const platform::CellCommit commit;
                if (column == 0) ListView1_ItemCheck(item);
            });
    // Header clicks sort the list; see ListView1_ColumnClick.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frm_Reports_Inst_Runner::ListView1_ColumnClick);
    connect(mnuPrintSetup, &QAction::triggered, this, &frm_Reports_Inst_Runner::mnuPrintSetup_Click);
    connect(mnuPrint, &QAction::triggered, this, &frm_Reports_Inst_Runner::mnuPrint_Click);
    connect(mnuPreview, &QAction::triggered, this, &frm_Reports_Inst_Runner::mnuPreview_Click);
    connect(mnuClose, &QAction::triggered, this, &frm_Reports_Inst_Runner::mnuClose_Click);
}

frm_Reports_Inst_Runner::~frm_Reports_Inst_Runner() = default;

QString frm_Reports_Inst_Runner::fileNameOf(const QTreeWidgetItem* row) {
    return row ? row->data(0, kFileNameRole).toString() : QString();
}

void frm_Reports_Inst_Runner::Form_Load() {
    // The order matters: the form's translation comes before the list's own headers are set, and
    // the rows must exist before PresetCheckMarks matches ticks to them by index.
    trapped("frm_Inst_Report_Runner.Form_Load", [&] {
        core::Toolbar_enabled(false);
        core::SetMyIcon(this);
        if (core::globals().CurrentLanguage != QLatin1String("english")) core::TranslateFormToLocal(this);
        lbl_Copies->adjustSize();
        Form_Resize();
        CopyCount = 1;
        setWindowTitle(core::Translate(QStringLiteral("Batch Reporting...")));
        PopulateListView();
        PresetCheckMarks();
        {
            // The combo is refilled without signals, and LB_Copies_Click is then called once
            // directly to set CopyCount from the first entry.
            const QSignalBlocker quiet(LB_Copies);
            LB_Copies->clear();
            for (int i = 1; i <= 10; ++i) LB_Copies->addItem(QString::number(i));
            LB_Copies->setCurrentIndex(0);
        }
        LB_Copies_Click();
        printButtonByPrinter();
        // The keys go to the list from the start, on its first report:
        // Space ticks it, Ctrl+P prints what is ticked.
        ListView1->setFocus(Qt::OtherFocusReason);
    });
}

void frm_Reports_Inst_Runner::printButtonByPrinter() {
    // Printing to a PDF file is always possible: without a printer set up,
    // Print asks for one (or a file) first.
    cmd_Print->setToolTip(printTip());
    cmd_Print->setEnabled(true);
}

bool frm_Reports_Inst_Runner::printerSetup() {
    QPrintDialog dlg(&programPrinter(), this);
    dlg.setWindowTitle(core::Translate(QStringLiteral("Printer Setup")));
    platform::offerPrintToFile(dlg);
    // A cancelled set-up changes nothing.
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return false;
    // Stores the chosen printer together with the dialog's consent to replace a file.
    printerConfirmed(programPrinter(), platform::replaceConsent(dlg));
    // Marks this window's set-up as done, which RuntimeBatchReporting checks before printing to a
    // file-writing printer.
    printerChosen_ = true;
    cmd_Print->setToolTip(printTip());
    return true;
}

void frm_Reports_Inst_Runner::PopulateListView() {
    // Without the blocker, the checkable rows added below would fire itemChanged, and
    // ListView1_ItemCheck would overwrite the remembered ticks.
    const QSignalBlocker quiet(ListView1);
    ListView1->clear();
    // The headers are set after the form's translation: each is translated here.
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({core::Translate(QStringLiteral("Report Name")), core::Translate(QStringLiteral("Description")),
                                core::Translate(QStringLiteral("Author")), core::Translate(QStringLiteral("Report Type"))});
    // The designed widths in twips, one per column; fitColumns may widen them.
    const int widths[] = {3500, 1800, 1800, 1800};
    for (int c = 0; c < 4; ++c) ListView1->setColumnWidth(c, twips(widths[c]));
    try {
        // If the register query throws, the error is reported and the list keeps whatever rows
        // were added before it.
        const std::vector<RegisterReport> reports = postCalibrationReports(*core::mainConnection());
        const QString reportFileText = core::Translate(QStringLiteral("Report File"));
        for (const RegisterReport& r : reports) {
            // The register's texts are the laboratory's; those of the reports
            // the program ships are in the language file.
            auto* item = new QTreeWidgetItem(ListView1, {core::Translate(r.description), core::Translate(r.comments),
                                                         r.author, reportFileText});
            item->setData(0, kFileNameRole, r.fileName);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        fitColumns(widths);
        // The first report becomes current, so Space can tick it right away.
        if (ListView1->topLevelItemCount() > 0) {
            ListView1->setCurrentItem(ListView1->topLevelItem(0));
            cmd_Preview->setEnabled(true);
            printButtonByPrinter();
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Reports_Inst_Runner.PopulateListView"));
    }
}

void frm_Reports_Inst_Runner::fitColumns(const int (&designTwips)[4]) {
    // Each column as designed, or wider where its caption or a report's
    // name, description or author needs it in full.
    const QFontMetrics fm(ListView1->header()->font());
    for (int c = 0; c < 4; ++c) {
        // A caption's width plus 16 pixels of room.
        const int caption = fm.horizontalAdvance(ListView1->headerItem()->text(c)) + 16;
        // The cast reaches the public virtual sizeHintForColumn of QAbstractItemView; the call
        // still dispatches to the tree's own version.
        const int cells = static_cast<QAbstractItemView*>(ListView1)->sizeHintForColumn(c);
        ListView1->setColumnWidth(c, std::max({twips(designTwips[c]), caption, cells}));
    }
    // The window widens, as far as the screen allows, to show every column.
    const int need = ListView1->header()->length() + 2 * ListView1->frameWidth() +
                     ListView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1);
    const int listWidth = width() - 2 * twips(60);
    if (need <= listWidth) return;
    // For a dialog 600 pixels wide with a list width of 592 and a need of 700, the dialog grows by
    // 108, to 708.
    int w = width() + need - listWidth;
    if (const QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen())
        w = std::min(w, sc->availableGeometry().width() - (frameGeometry().width() - width()));
    if (w > width()) resize(w, height());
}

void frm_Reports_Inst_Runner::PresetCheckMarks() {
    // Restoring the marks is no change of the user's: the remembered text
    // stays as it was until a mark is changed.
    const QSignalBlocker quiet(ListView1);
    // Marks are matched to rows by their position in the freshly filled, unsorted list.
    const std::vector<bool> marks = presetMarks(readPostCalReports(), ListView1->topLevelItemCount());
    for (int i = 0; i < int(marks.size()); ++i)
        if (marks[size_t(i)]) ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void frm_Reports_Inst_Runner::RememberReports() {
    trapped("Tessaly.frm_Reports_Inst_Runner.RememberReports", [&] {
        // One entry per row, in the list's current row order.
        std::vector<bool> checked;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            checked.push_back(ListView1->topLevelItem(i)->checkState(0) == Qt::Checked);
        writePostCalReports(rememberedMarks(checked));
    });
}

bool frm_Reports_Inst_Runner::anyChecked() const {
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked) return true;
    return false;
}

void frm_Reports_Inst_Runner::ListView1_ItemCheck(QTreeWidgetItem*) {
    trapped("frm_Reports_Inst_Runner.ListView1_ItemCheck", [&] {
        // Any tick turns on both Preview and Print; with no tick, both are off.
        if (anyChecked()) {
            cmd_Preview->setEnabled(true);
            printButtonByPrinter();
        } else {
            cmd_Preview->setEnabled(false);
            cmd_Print->setEnabled(false);
        }
        // Every change of a tick is saved immediately.
        RememberReports();
    });
}

void frm_Reports_Inst_Runner::LB_Copies_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.LB_Copies_Click",
            [&] { CopyCount = std::clamp(LB_Copies->currentText().toInt(), 1, 10); });
}

void frm_Reports_Inst_Runner::cmd_Preview_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.cmd_Preview_Click", [&] {
        // PrintDirect in the shared reportInfo() selects between preview and print for the run
        // that follows.
        reportInfo().PrintDirect = false;
        RuntimeBatchReporting();
        ListView1->setFocus();
    });
}

void frm_Reports_Inst_Runner::cmd_Print_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.cmd_Print_Click", [&] {
        reportInfo().PrintDirect = true;
        RuntimeBatchReporting();
        ListView1->setFocus();
    });
}

void frm_Reports_Inst_Runner::RuntimeBatchReporting() {
    // Printing lets window events through while it waits: a second run must
    // not start inside this one.
    if (running_) return;
    // Every way out of this method clears running_ again: the two early returns and the end, which
    // is also reached after a caught exception.
    running_ = true;
    runs::CancelScope command;   // a Cancel in one report ends the whole run
    try {
        BatchRun run;
        run.units = request_.units;
        run.keys = request_.savedCTags;
        run.reportFolder = core::globals().ReportDirectory;
        run.print = reportInfo().PrintDirect;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = ListView1->topLevelItem(i);
            // File names follow the list's current row order, which a column sort may have
            // changed.
            if (row->checkState(0) == Qt::Checked) run.fileNames << fileNameOf(row);
        }
        if (run.fileNames.isEmpty()) {
            // Print, Preview or their keys with nothing ticked: said, not
            // passed over in silence.
            running_ = false;
            platform::MessageRequest r;
            r.text = core::Translate(run.print ? QStringLiteral("No report is ticked: tick the reports to print "
                                                                "(Space ticks the highlighted report).")
                                               : QStringLiteral("No report is ticked: tick the reports to preview "
                                                                "(Space ticks the highlighted report)."));
            r.title = core::Translate(QStringLiteral("Notice"));
            r.icon = platform::MsgIcon::Exclamation;
            platform::prompter().message(r, this);
            return;
        }
        std::optional<PrintRun> jobs;
        if (run.print) {
            // Nothing to print on yet (no printer, no file chosen), or a
            // printer that writes files, chosen elsewhere: the set-up first,
            // so that a direct print goes nowhere the user did not choose here.
            const bool ask = !programPrinterReady() || (programPrinterWritesFiles() && !printerChosen_);
            if (ask && !run.fileNames.isEmpty() && !printerSetup()) {
                running_ = false;
                return;
            }
            // The printer itself prints one copy; CopyCount is passed to PrintReportFile for each
            // report instead.
            programPrinter().setCopyCount(1);
            // The PrintRun lives across runBatch; afterwards its said() text tells where the print
            // went.
            jobs.emplace();
        }
        runBatch(run, *this);
        // Where the print went, until the next one.
        if (jobs) {
            const QString said = jobs->said();
            lbl_Status->setText(said);
            // The status label is plain text, so its tooltip is turned into plain text as well.
            lbl_Status->setToolTip(platform::plainToolTip(said));
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Reports_Inst_Runner.RuntimeBatchReporting"));
    }
    running_ = false;
}

void frm_Reports_Inst_Runner::reportMissing(const QString& path) {
    platform::MessageRequest r;
    r.text = core::Translate(QStringLiteral("Cannot locate report")) + QStringLiteral(" '") + path + QStringLiteral("'.");
    r.title = QStringLiteral("Tessaly");
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r, this);
}

void frm_Reports_Inst_Runner::noCalibrationRecord() {
    core::sMsgBox(QStringLiteral("There are no calibration records for this asset"), 48, QStringLiteral("Notice..."));
}

void frm_Reports_Inst_Runner::printReport(const QString& path, const QString& ctag) {
    reportInfo().ReportFile = path;
    reportInfo().CTag = ctag;
    // Each report is printed CopyCount times, from 1 to 10.
    PrintReportFile(CopyCount, this);
}

void frm_Reports_Inst_Runner::previewReport(const QString& path, const QString& ctag) {
    reportInfo().ReportFile = path;
    reportInfo().CTag = ctag;
    // Modal: this returns only after the user closes the report window.
    showReportWindow(this);
}

// True after a Cancel inside the CancelScope of the current run.
bool frm_Reports_Inst_Runner::stopRequested() const { return runs::cancelRequested(); }

void frm_Reports_Inst_Runner::ListView1_ColumnClick(int column) {
    trapped("frm_Reports_Inst_Runner.ListView1_ColumnClick", [&] {
        // The order flips on every click, even when the column changes: the first click sorts
        // ascending, the next one descending, whichever column it is on.
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        ListView1->sortItems(column, sortOrder_);
        ListView1->header()->setSortIndicatorShown(true);
        ListView1->header()->setSortIndicator(column, sortOrder_);
    });
}

void frm_Reports_Inst_Runner::mnuPrintSetup_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.mnuPrintSetup_Click", [&] {
        printerSetup();
    });
}

void frm_Reports_Inst_Runner::mnuPrint_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.mnuPrint_Click", [&] { cmd_Print_Click(); });
}

void frm_Reports_Inst_Runner::mnuPreview_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.mnuPreview_Click", [&] { cmd_Preview_Click(); });
}

void frm_Reports_Inst_Runner::mnuClose_Click() {
    trapped("Tessaly.frm_Reports_Inst_Runner.mnuClose_Click", [&] { reject(); });
}

bool frm_Reports_Inst_Runner::eventFilter(QObject* watched, QEvent* event) {
    // Keeps the list and the status label fitted whenever the layout resizes client_.
    if (watched == client_ && event->type() == QEvent::Resize) Form_Resize();
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        // Space ticks (or unticks) the highlighted report, whichever of its
        // columns was clicked last (the list ticks only in the first).
        const auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* item = ListView1->currentItem();
        // Only Space or Select with no modifier other than the keypad one, and only on a current
        // row that is enabled and checkable.
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && item &&
            (item->flags() & Qt::ItemIsUserCheckable) && (item->flags() & Qt::ItemIsEnabled)) {
            // setCheckState fires itemChanged, so ListView1_ItemCheck updates the buttons and
            // saves the ticks.
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            // Consumed, so the list's own Space handling cannot toggle the row a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frm_Reports_Inst_Runner::event(QEvent* e) {
    // The base class handles the event first; activation then resets the pointer.
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frm_Reports_Inst_Runner::Form_Resize() {
    trapped("frm_Reports_Inst_Runner.Form_Resize", [&] {
        // The list keeps 60 twips free on the left, the right and below.
        const int w = client_->width() - 2 * ListView1->x();
        const int h = client_->height() - ListView1->y() - twips(kMargin);
        if (w > 0 && h > 0) ListView1->resize(w, h);
        // The status label stretches to 60 twips short of the right edge; its height stays
        // unchanged.
        const int sw = client_->width() - lbl_Status->x() - twips(kMargin);
        if (sw > 0) lbl_Status->resize(sw, lbl_Status->height());
    });
}

void frm_Reports_Inst_Runner::Form_Activate() {
    // The normal pointer, also when a report window has just closed.
    trapped("frm_Reports_Inst_Runner.Form_Activate", [&] {
        // Pops every override cursor that is still set, but not while a batch is running.
        if (!running_)
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
}

// The request is copied into the dialog, which lives on the stack until exec returns.
void ShowBatchReporting(const BatchReportRequest& request, QWidget* owner) {
    frm_Reports_Inst_Runner w(request, owner);
    w.Form_Load();
    platform::prompter().exec(w);
}

} // namespace tsl::reports
