/*
 * Dialog that lists the datasheets, lets the user tick some, and previews or prints each ticked
 * one's field worksheet and its instructions. Form_Load fills the worksheet list from the
 * program's folder and the datasheet table from the main connection, and must return true before
 * the dialog is shown, as ShowPrintDatasheet does. Each report button goes to cmd_DoReport_Click,
 * which hands this object to runPrintDatasheet as the PrintDatasheetView whose overrides answer
 * for the rows and produce the output. printState is shared by those overrides, the Cancel button
 * and done(): PrinterDialogPending brings the printer dialog once per run, and PrintCancelled
 * stops the run.
 */
#include "reports/ui/frm_PrintDatasheet.h"

#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/report_pictures.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"
#include "reports/ui/run_support.h"

#include "core/errors.h"
#include "core/main_window_actions.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "instructions/ui/frm_ReportPreview.h"
#include "platform/desktop_opener.h"
#include "platform/prompter.h"
#include "richtext/ui/word_processor.h"
#include "richtext/wp_commands.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace tsl::reports {

namespace {

// Each datasheet row keeps its key under this role in column 0, so sorting the table never
// separates a row from its key.
constexpr int kIdRole = Qt::UserRole + 1;
// The gap Form_Resize keeps between the lists and the dialog's right and bottom edges.
constexpr int kMargin = 60;   // twips
// Matches the base worksheet report and every variant whose name starts with its name.
const QString kWorksheetPattern = QStringLiteral("TSL Field Calibration Worksheet*.rpt");

// The folder of the field worksheets the program ships: beside the program,
// or its installed data folder.
QString worksheetFolder() {
    // The folder comes from the base report's path, so the variants are looked for beside it.
    return QFileInfo(core::programFile(QStringLiteral("TSL Field Calibration Worksheet.rpt"))).absolutePath();
}

// The input box of the find command: one line under a prompt; an empty
// text when cancelled.
QString askSearchValue(const QString& suggestion, QWidget* owner) {
    platform::InputRequest r;
    r.title = core::Translate(QStringLiteral("Find..."));
    r.label = core::Translate(QStringLiteral("Enter search value"));
    r.text = suggestion;
    // cmd_FindDS_Click takes an empty text as no search, so cancelling and entering nothing act
    // alike.
    return platform::prompter().input(r, owner).value_or(QString());
}

} // namespace

frm_PrintDatasheet::frm_PrintDatasheet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frm_PrintDatasheet"));
    setWindowTitle(QStringLiteral(" Print Datasheet..."));
    setSizeGripEnabled(true);

    // The buttons sit side by side in twips: 60 + 615 = 675, 675 + 615 = 1290, and 1290 + 615 =
    // 1905, where CancelButton begins.
    cmd_FindDS = pictureButton(this, "cmd_FindDS", ReportPicture::Find, QString(), QStringLiteral("Find Datasheet"),
                               60, 180, 615, 825);
    cmd_DoReport[0] = pictureButton(this, "cmd_DoReport_0", ReportPicture::Preview, QString(),
                                    QStringLiteral("Report Preview"), 675, 180, 615, 825);
    cmd_DoReport[1] = pictureButton(this, "cmd_DoReport_1", ReportPicture::Print, QString(),
                                    QStringLiteral("Print Reports"), 1290, 180, 615, 825);
    // The report buttons stay off until an option and a row are both ticked, as
    // EnableReportButtons decides.
    for (QToolButton* b : cmd_DoReport) b->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("&Cancel Print"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(twips(1905), twips(180), twips(1095), twips(825));
    CancelButton->setEnabled(false);
    frmInclusion = new QGroupBox(QStringLiteral("Include"), this);
    frmInclusion->setObjectName(QStringLiteral("frmInclusion"));
    frmInclusion->setGeometry(twips(3060), twips(90), twips(3195), twips(915));
    chk_Print_Options[1] = new QCheckBox(QStringLiteral("Worksheet"), frmInclusion);
    chk_Print_Options[1]->setObjectName(QStringLiteral("chk_Print_Options_1"));
    chk_Print_Options[1]->setGeometry(twips(720), twips(300), twips(2415), twips(255));
    // Worksheet starts ticked and Instructions unticked, so one ticked row is enough to enable the
    // buttons.
    chk_Print_Options[1]->setChecked(true);
    chk_Print_Options[0] = new QCheckBox(QStringLiteral("Instructions"), frmInclusion);
    chk_Print_Options[0]->setObjectName(QStringLiteral("chk_Print_Options_0"));
    chk_Print_Options[0]->setGeometry(twips(720), twips(540), twips(2415), twips(255));
    DrevantLogo = productLogo(this, "DrevantLogo");
    lbl_Status = new QLabel(this);
    lbl_Status->setObjectName(QStringLiteral("lbl_Status"));
    lbl_Status->setTextFormat(Qt::PlainText);   // it names the files and printers, as the user named them
    lbl_Status->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lbl_Status->setWordWrap(true);
    lbl_Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DrevantLogo->setGeometry(twips(6420), twips(60), twips(975), twips(330));
    Label2 = new QLabel(QStringLiteral("Calibration Worksheets"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips(150), twips(1200), twips(4185), twips(285));
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twips(150), twips(1500), twips(3585), twips(2430));
    Label3 = new QLabel(QStringLiteral("Datasheets"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twips(3900), twips(1200), twips(4185), twips(285));
    lv_Procedures = new QTreeWidget(this);
    lv_Procedures->setObjectName(QStringLiteral("lv_Procedures"));
    lv_Procedures->setGeometry(twips(3810), twips(1480), twips(8595), twips(2595));
    lv_Procedures->setRootIsDecorated(false);
    lv_Procedures->setUniformRowHeights(true);
    lv_Procedures->setAllColumnsShowFocus(true);
    lv_Procedures->header()->setSectionsClickable(true);
    // The filter catches F3 on the table, which repeats the last search.
    lv_Procedures->installEventFilter(this);
    Label1 = new QLabel(QStringLiteral("Used to render Instructions"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: #c00000"));
    Label1->move(twips(120), twips(4680));
    Label1->adjustSize();
    // Label1 and RTB stay hidden; RTB only lays out and prints instruction documents.
    Label1->hide();
    RTB = new richtext::WordProcessor(this);
    RTB->setObjectName(QStringLiteral("RTB"));
    RTB->setGeometry(twips(120), twips(4920), twips(6255), twips(1095));
    RTB->setReadOnly(true);
    RTB->hide();
    // A double-click lands on the body's viewport rather than on the editor, so the filter goes
    // there; eventFilter hides RTB on it.
    if (QTextEdit* body = RTB->bodyEditor()) body->viewport()->installEventFilter(this);

    setMinimumSize(twips(7620), twips(4000));
    resize(twips(15500), twips(6500));

    connect(cmd_DoReport[0], &QToolButton::clicked, this, [this] { cmd_DoReport_Click(0); });
    connect(cmd_DoReport[1], &QToolButton::clicked, this, [this] { cmd_DoReport_Click(1); });
    connect(cmd_FindDS, &QToolButton::clicked, this, &frm_PrintDatasheet::cmd_FindDS_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_PrintDatasheet::CancelButton_Click);
    for (QCheckBox* c : chk_Print_Options)
        connect(c, &QCheckBox::clicked, this, &frm_PrintDatasheet::chk_Print_Options_Click);
    // A tick is written into the list's model: what its handler says waits
    // for that to finish.
    connect(lv_Procedures, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        const platform::CellCommit commit;
        // itemChanged fires for changes in any column; only column 0 holds the tick.
        if (column == 0) lv_Procedures_ItemCheck();
    });
    connect(lv_Procedures->header(), &QHeaderView::sectionClicked, this, &frm_PrintDatasheet::lv_Procedures_ColumnClick);
}

frm_PrintDatasheet::~frm_PrintDatasheet() = default;

QString frm_PrintDatasheet::datasheetIdOf(const QTreeWidgetItem* row) {
    // A null row gives an empty key.
    return row ? row->data(0, kIdRole).toString() : QString();
}

bool frm_PrintDatasheet::Form_Load() {
    try {
        // The main window's toolbar stays off while the dialog is open; done() restores the main
        // window's actions through getTasks.
        core::Toolbar_enabled(false);
        core::SetMyIcon(this);
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            // (The caption's leading blank keeps it from the table's lookup.)
            setWindowTitle(QLatin1Char(' ') + core::Translate(QStringLiteral("Print Datasheet...")));
        }
        fitTexts();

        File1->clear();
        // File names only, sorted by name without regard to case.
        File1->addItems(QDir(worksheetFolder()).entryList({kWorksheetPattern}, QDir::Files, QDir::Name | QDir::IgnoreCase));
        if (File1->count() == 0) {
            core::sMsgBox(QStringLiteral("The Field calibration reports are missing."), 16, QStringLiteral("Notice"));
            // done() still runs the unload steps, so the toolbar comes back even though the dialog
            // is never shown.
            done(QDialog::Rejected);
            return false;
        }
        File1->setCurrentRow(0);
        // The report files' names in full: the list of datasheets and its
        // label move right where a name is longer than the design's list.
        const int nameWidth = File1->sizeHintForColumn(0) + 2 * File1->frameWidth() + 8;
        if (nameWidth > File1->width()) {
            const int shift = nameWidth - File1->width();
            File1->resize(nameWidth, File1->height());
            lv_Procedures->move(lv_Procedures->x() + shift, lv_Procedures->y());
            Label3->move(Label3->x() + shift, Label3->y());
        }

        // Half the screen's height and 15500 twips wide.
        const QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                          : QGuiApplication::primaryScreen();
        // 800 px is assumed when no screen is known.
        const int screenHeight = screen ? screen->availableGeometry().height() : 800;
        // On a screen with 1080 px available the height is 540 px, unless that is below the
        // minimum height of twips(4000).
        resize(twips(15500), std::max(minimumHeight(), screenHeight / 2));
        // Centred over the owner's top-level window.
        if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - QPoint(width() / 2, height() / 2));

        // Signals stay blocked while the rows are built, so the unticked marks set below do not
        // reach lv_Procedures_ItemCheck.
        const QSignalBlocker quiet(lv_Procedures);
        lv_Procedures->clear();
        lv_Procedures->setColumnCount(6);
        const char* captions[] = {"DatasheetName", "Mfg", "Model", "Description", "Interval", "Version"};
        // Column widths in twips, in the order of the captions.
        const int widths[] = {3000, 1400, 1400, 2400, 1400, 1000};
        QStringList headers;
        for (const char* c : captions) headers << core::Translate(QString::fromLatin1(c));
        lv_Procedures->setHeaderLabels(headers);
        for (int c = 0; c < 6; ++c) lv_Procedures->setColumnWidth(c, twips(widths[c]));

        const std::vector<PrintableDatasheet> rows =
            printableDatasheets(*core::mainConnection(), core::appOptions().EnableApproval);
        if (rows.empty()) {
            core::sMsgBox(QStringLiteral("No Datasheets available"), 0, QString());
            // Still true: the dialog opens with an empty table and the report buttons off.
            return true;
        }
        for (const PrintableDatasheet& ds : rows) {
            auto* item = new QTreeWidgetItem(
                lv_Procedures, {ds.name, ds.manufacturer, ds.model, ds.description, ds.interval, ds.version});
            item->setData(0, kIdRole, ds.id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        lv_Procedures->setCurrentItem(lv_Procedures->topLevelItem(0));
    } catch (...) {
        // After an error the dialog is still shown, with whatever was filled in.
        core::reportCurrentError(QStringLiteral("frm_PrintDatasheet.Form_Load"));
    }
    return true;
}

void frm_PrintDatasheet::fitTexts() {
    // The translated texts in full: the cancel button and the frame of the
    // options grow with them, the frame moving along; the labels take their
    // texts' length.
    CancelButton->resize(std::max(twips(1095), CancelButton->sizeHint().width()), CancelButton->height());
    int options = twips(2415);
    for (QCheckBox* c : chk_Print_Options) options = std::max(options, c->sizeHint().width());
    for (QCheckBox* c : chk_Print_Options) c->resize(options, std::max(c->height(), c->sizeHint().height()));
    const QFontMetrics fm(frmInclusion->font());
    // The widest of three: the design width, the check boxes' right edge plus 60 twips, and the
    // title's text plus 24 px.
    const int frameWidth = std::max({twips(3195), chk_Print_Options[0]->x() + options + twips(60),
                                     fm.horizontalAdvance(frmInclusion->title()) + 24});
    // Placed just right of CancelButton, which may have grown above.
    frmInclusion->setGeometry(CancelButton->geometry().right() + 1 + twips(60), frmInclusion->y(), frameWidth,
                              frmInclusion->height());
    for (QLabel* l : {Label2, Label3}) l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
    Label1->adjustSize();
}

// --- Check marks and buttons ---------------------------------------------------

void frm_PrintDatasheet::EnableReportButtons() {
    try {
        bool option = false, row = false;
        for (QCheckBox* c : chk_Print_Options) option = option || c->isChecked();
        // The loop stops at the first ticked row.
        for (int i = 0; i < lv_Procedures->topLevelItemCount() && !row; ++i)
            row = lv_Procedures->topLevelItem(i)->checkState(0) == Qt::Checked;
        // While a run is under way no second run may start.
        const bool on = option && row && !running_;
        for (QToolButton* b : cmd_DoReport) b->setEnabled(on);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_PrintDatasheet.EnableReportButtons"));
    }
}

void frm_PrintDatasheet::chk_Print_Options_Click() { EnableReportButtons(); }

void frm_PrintDatasheet::lv_Procedures_ItemCheck() { EnableReportButtons(); }

void frm_PrintDatasheet::CancelButton_Click() {
    try {
        // Only the flag is set; the run in progress reads it through cancelled().
        printState.PrintCancelled = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_PrintDatasheet.CancelButton_Click"));
    }
}

// --- The run -------------------------------------------------------------------

void frm_PrintDatasheet::cmd_DoReport_Click(int Index) {
    // A second click arriving while a run is under way is ignored.
    if (running_) return;
    running_ = true;
    runs::CancelScope command;   // a Cancel in one report ends the whole run
    PrintRun jobs;               // each job of a print to a PDF file has its own file
    print_ = Index == 1;
    for (QToolButton* b : cmd_DoReport) b->setEnabled(false);
    CancelButton->setEnabled(true);
    try {
        // Reset for each run: the printer dialog comes at most once, at the first output that
        // prints, and a Cancel from an earlier run no longer counts.
        printState.PrinterDialogPending = true;
        printState.PrintCancelled = false;
        // An empty name when no worksheet report is selected.
        worksheetFile_ = File1->currentItem() ? File1->currentItem()->text() : QString();
        reportInfo().ReportFile = QDir(worksheetFolder()).filePath(worksheetFile_);
        PrintDatasheetOptions options;
        options.worksheet = chk_Print_Options[1]->isChecked();
        options.instructions = chk_Print_Options[0]->isChecked();
        lbl_Status->clear();
        runPrintDatasheet(options, *this);
        // Nothing is shown once the window was closed during the run.
        if (!unloaded_ && print_) lbl_Status->setText(jobs.said());
    } catch (...) {
        // Any failure of the run ends it with one message box; the ticks left unticked stay so.
        const core::ErrorInfo e = core::currentErrorInfo();
        platform::MessageRequest r;
        r.text = core::Translate(QStringLiteral("Print Datasheet Error:")) + QLatin1Char(' ') + e.description;
        r.title = core::Translate(QStringLiteral("Notice"));
        r.icon = platform::MsgIcon::Exclamation;
        platform::prompter().message(r, this);
    }
    // The marks stay as the run left them; the buttons follow them again.
    running_ = false;
    // When the window was closed during the run the controls are left as they are.
    if (unloaded_) return;
    EnableReportButtons();
    CancelButton->setEnabled(false);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    lv_Procedures->setFocus();
}

// Zero once the window is closed, so a run that still asks sees an empty list.
int frm_PrintDatasheet::rowCount() const { return unloaded_ ? 0 : lv_Procedures->topLevelItemCount(); }

bool frm_PrintDatasheet::isChecked(int row) const {
    const QTreeWidgetItem* item = lv_Procedures->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

QString frm_PrintDatasheet::datasheetId(int row) const { return datasheetIdOf(lv_Procedures->topLevelItem(row)); }

void frm_PrintDatasheet::uncheck(int row) {
    if (QTreeWidgetItem* item = lv_Procedures->topLevelItem(row)) item->setCheckState(0, Qt::Unchecked);
}

void frm_PrintDatasheet::worksheet(const QString& datasheetId) {
    // The datasheet key is passed through the global DlgResult rather than as an argument.
    core::globals().DlgResult = datasheetId;
    if (print_) PrintWorksheet(worksheetFile_, printState, this);
    else showReportWindow(this);
    // A Cancel within the report window or the printing ends the whole run, as the CancelScope in
    // cmd_DoReport_Click arranges.
    if (runs::cancelRequested()) printState.PrintCancelled = true;
}

bool frm_PrintDatasheet::printerReady() {
    // Only the run's first printing output shows the dialog; later calls return true without
    // asking, and cancelling the dialog also cancels the run.
    if (!printState.PrinterDialogPending) return true;
    printState.PrinterDialogPending = false;
    if (showPrinterDialog(programPrinter(), this)) return true;
    printState.PrintCancelled = true;
    return false;
}

void frm_PrintDatasheet::instructions(const InstructionOutput& out) {
    using Kind = InstructionOutput::Kind;
    if (out.kind == Kind::PdfFile && print_) {
        // Printed here, page by page, once per copy of the printer dialog.
        if (!printerReady()) return;
        runs::Hourglass busy;
        busy.on();
        QPrinter& printer = programPrinter();
        // The copies are taken from what the user chose in the printer dialog.
        printPdfFile(out.path, printer, printer.copyCount());
        return;
    }
    if (out.kind == Kind::DesktopFile || out.kind == Kind::PdfFile) {
        // Another document type (and a PDF file on preview): its own
        // application shows or prints it. Only document types on the
        // allow-list are ever handed over.
        platform::openDocument(out.path);
        return;
    }
    // Any other kind of output is ignored.
    if (out.kind != Kind::Document && out.kind != Kind::ControlFile) return;
    if (!print_) {
        // A stored document is previewed from its RTF text, a control file from its path.
        instructions::frm_ReportPreview::ShowInstructions(out.kind == Kind::Document ? out.rtf : QString(),
                                                          out.kind == Kind::ControlFile ? out.path : QString(), this);
        return;
    }
    if (!printerReady()) return;
    // A stored document is loaded from its RTF text, anything else from the file at out.path.
    if (out.kind == Kind::Document) RTB->setRtfText(out.rtf);
    else RTB->readFile(out.path);
    for (int code : {richtext::wp::Repaginate, richtext::wp::PageMode, richtext::wp::PageModeOn, richtext::wp::PageMode})
        RTB->runCommand(code);
    runs::Hourglass busy;
    busy.on();
    PrintJob job(programPrinter());
    RTB->print(programPrinter());
    job.done();
}

// --- Finding -------------------------------------------------------------------

void frm_PrintDatasheet::findFrom(int row) {
    QStringList names;
    // Names in the table's current order, so a search after sorting follows the sorted rows.
    for (int i = 0; i < lv_Procedures->topLevelItemCount(); ++i) names << lv_Procedures->topLevelItem(i)->text(0);
    if (const std::optional<int> found = findDatasheetRow(names, SearchText, row)) {
        QTreeWidgetItem* item = lv_Procedures->topLevelItem(*found);
        lv_Procedures->scrollToItem(item);
        lv_Procedures->setCurrentItem(item);
    } else {
        // Also said when the search started below the last match and nothing follows it.
        core::sMsgBox(QStringLiteral("No match found"), 0, QString());
    }
}

void frm_PrintDatasheet::cmd_FindDS_Click() {
    try {
        QString suggestion = SearchText.trimmed();
        // The suggestion is the last search text, or else the current row's name.
        if (suggestion.isEmpty() && lv_Procedures->currentItem()) suggestion = lv_Procedures->currentItem()->text(0);
        SearchText = askSearchValue(suggestion, this).trimmed();
        // A new search always starts at the top row; F3 continues from the row after the current
        // one.
        if (!SearchText.isEmpty()) findFrom(0);
        lv_Procedures->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_PrintDatasheet.cmd_FindDS_Click."));
    }
}

void frm_PrintDatasheet::lv_Procedures_KeyDown(QKeyEvent* e) {
    try {
        if (SearchText.trimmed().isEmpty()) return;
        // With no current row, -1 makes F3 search from row 0.
        const int current = lv_Procedures->currentItem() ? lv_Procedures->indexOfTopLevelItem(lv_Procedures->currentItem())
                                                         : -1;
        findFrom(current + 1);
        lv_Procedures->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_PrintDatasheet.lv_Procedures_KeyDown."));
    }
    Q_UNUSED(e);
}

// --- Sorting and layout --------------------------------------------------------

void frm_PrintDatasheet::lv_Procedures_ColumnClick(int column) {
    lv_Procedures->setUpdatesEnabled(false);
    // The order flips on every header click, whatever column was clicked, so the first click on
    // another column may sort it descending.
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lv_Procedures->sortItems(column, sortOrder_);
    lv_Procedures->header()->setSortIndicatorShown(true);
    lv_Procedures->header()->setSortIndicator(column, sortOrder_);
    lv_Procedures->setUpdatesEnabled(true);
    lv_Procedures->update();
}

void frm_PrintDatasheet::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

void frm_PrintDatasheet::Form_Resize() {
    try {
        DrevantLogo->move(width() - DrevantLogo->width() - twips(100), DrevantLogo->y());
        // Height and width left for the lists below and right of the table's top-left corner,
        // minus the margin.
        const int h = height() - lv_Procedures->y() - twips(kMargin);
        const int w = width() - lv_Procedures->x() - twips(kMargin);
        // The worksheet list only grows or shrinks in height, matching the table's.
        if (h > 0) File1->resize(File1->width(), h);
        if (h > 0 && w > 0) lv_Procedures->resize(w, h);
        // Right of the options, under the logo, above the lists.
        const int sx = frmInclusion->geometry().right() + 1 + twips(120);
        // The width is clamped at zero when the dialog is too narrow.
        lbl_Status->setGeometry(sx, twips(420), std::max(0, width() - sx - twips(kMargin)), twips(600));
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_PrintDatasheet.Form_Resize"));
    }
}

bool frm_PrintDatasheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lv_Procedures && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_F3 &&
            !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            lv_Procedures_KeyDown(k);
            return true;
        }
    }
    if (RTB && watched == RTB->bodyEditor()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RTB->hide();   // RTB_DblClick
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool frm_PrintDatasheet::event(QEvent* e) {
    const bool r = QDialog::event(e);
    // The table takes the focus each time the dialog becomes active.
    if (e->type() == QEvent::WindowActivate && isVisible()) lv_Procedures->setFocus();   // Form_Activate
    return r;
}

void frm_PrintDatasheet::done(int r) {
    // Form_Unload: the main window's toolbar and menus by the user's rights.
    if (!unloaded_) {
        // The unload steps run only on the first done(), however often it is called.
        unloaded_ = true;
        printState.PrintCancelled = true;   // a run still under way ends after its current datasheet
        try {
            core::runAction(core::mainWindowActions().getTasks);
        } catch (...) {
            core::reportCurrentError(QStringLiteral("frm_PrintDatasheet.FormUnload"));
        }
    }
    QDialog::done(r);
}

void ShowPrintDatasheet(QWidget* owner) {
    // The dialog lives on the stack for the modal loop and is destroyed on return.
    frm_PrintDatasheet w(owner);
    if (!w.Form_Load()) return;
    platform::prompter().exec(w);
}

} // namespace tsl::reports
