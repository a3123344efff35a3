// The report runs: the parameter rules of each kind of run, the report
// window (its messages, its size by the paper's orientation, what it shows),
// printing with copies, the worksheet print's printer dialog and the
// browser's run.
#include "report_session_fixture.h"
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_runs.h"
#include "reports/ui/report_view.h"

#include "core/main_window_actions.h"
#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

using namespace tsl::reports;
using namespace tsl::test;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

// Builds a report from text holding only the header and a [Parameters] section with one parameter
// per line in the given order, so parameter i is params[i]; the path is passed to parseReport
// along with the text.
Report reportWith(const QStringList& params) {
    QByteArray text = "TESSALY REPORT 1\n[Parameters]\n";
    for (const QString& p : params) text += p.toUtf8() + "\n";
    return Report(parseReport(text, QStringLiteral("/tmp/p.rpt")));
}

// A parameter's value as the test writes it: "-" for none.
QString valueOf(const Report& r, const QString& name) {
    // Looks the parameter up by exact name and takes the first match: "-" when it is declared but
    // has no value, and otherwise its value as text, which may be an empty string.
    for (int i = 0; i < r.parameterCount(); ++i)
        if (r.parameterName(i) == name) return r.hasValue(i) ? r.parameterValue(i).toString() : QStringLiteral("-");
    // "absent" tells a parameter the report does not declare apart from one that is declared but
    // left without a value.
    return QStringLiteral("absent");
}

} // namespace

// Table-driven test: each case builds a fresh report, applies the rules of one run kind, and
// checks the return value, both parameters, the dialog result afterwards and how often the
// calibration key was prompted for.
TEST(ReportRunner, ParameterRulesOfEveryRun) {
    const QString ds = QStringLiteral("{?datasheet_id}"), ct = QStringLiteral("{?asset_ctag}");
    // dlgBefore is the dialog result before the run, prompt is what the browser's key prompt
    // answers, runs is the expected return, and datasheet, asset and dlgAfter are the expected
    // results as valueOf and the dialog result show them.
    struct Case {
        const char* why;
        RunKind kind;
        QStringList params;
        QString ctag, dlgBefore, prompt;
        bool runs;
        QString datasheet, asset, dlgAfter;
    };
    // The cases show that order matters in the report window: with the datasheet parameter before
    // the key it gets DS1, and after the key it gets an empty string. The browser takes the
    // prompt's C9 over in.ctag C1. An empty key or an empty prompt answer stops the run. A
    // worksheet print keeps the dialog result, and the other kinds clear it unless the report has
    // no parameters.
    const Case cases[] = {
        {"worksheet print", RunKind::WorksheetPrint, {ds, ct}, "C1", "DS1", "", true, "DS1", "-", "DS1"},
        {"worksheet print, no key", RunKind::WorksheetPrint, {ds}, "", "", "", true, "", "absent", ""},
        {"batch print", RunKind::BatchPrint, {ct, ds}, "C1", "DS1", "", true, "-", "C1", ""},
        {"batch print, empty key", RunKind::BatchPrint, {ct}, "", "DS1", "", true, "absent", "-", ""},
        {"browser", RunKind::BrowserRun, {ds, ct}, "C1", "DS1", "C9", true, "", "C9", ""},
        {"browser, prompt cancelled", RunKind::BrowserRun, {ct}, "C1", "DS1", "", false, "absent", "-", ""},
        {"report window, datasheet first", RunKind::ReportWindowRun, {ds, ct}, "C1", "DS1", "", true, "DS1", "C1", ""},
        {"report window, key first", RunKind::ReportWindowRun, {ct, ds}, "C1", "DS1", "", true, "", "C1", ""},
        {"report window, empty key", RunKind::ReportWindowRun, {ct, ds}, "", "DS1", "", false, "-", "-", ""},
        {"report window, no parameters", RunKind::ReportWindowRun, {}, "", "DS1", "", true, "absent", "absent",
         "DS1"},
    };
    for (const Case& c : cases) {
        Report r = reportWith(c.params);
        // A per-case copy that in.dlgResult points at, so the rules can read and clear it; it
        // lives for the whole iteration, which covers the call.
        QString dlg = c.dlgBefore;
        ParameterInputs in;
        in.ctag = c.ctag;
        in.dlgResult = &dlg;
        int prompts = 0;
        // The lambda captures prompts and c by reference and only counts calls and returns the
        // case's answer.
        in.promptCtag = [&] {
            ++prompts;
            return c.prompt;
        };
        // startRun gets the same kind and dialog result before applyParameterRules is called.
        startRun(c.kind, dlg);
        // The return value says whether the run goes ahead; the << c.why names the failing case in
        // the output.
        EXPECT_EQ(applyParameterRules(r, c.kind, in), c.runs) << c.why;
        EXPECT_EQ(valueOf(r, ds), c.datasheet) << c.why;
        EXPECT_EQ(valueOf(r, ct), c.asset) << c.why;
        EXPECT_EQ(dlg, c.dlgAfter) << c.why;
        // Exactly one prompt is expected only for a browser run whose report declares the key. For
        // example, "browser" with {ds, ct} expects 1, and "worksheet print" expects 0.
        EXPECT_EQ(prompts, c.kind == RunKind::BrowserRun && c.params.contains(ct) ? 1 : 0) << c.why;
    }
}

// In capitals.rpt the datasheet rule still matches {?DATASHEET_ID}, but the key rule does not
// match {?ASSET_CTAG}, so parameter 0 stays without a value even though in.ctag is C1.
TEST(ReportRunner, CapitalNamesMatchOnlyTheDatasheetRule) {
    Report r = Report::open(testReport(QStringLiteral("capitals.rpt")));
    QString dlg = QStringLiteral("DS1");
    ParameterInputs in;
    in.ctag = QStringLiteral("C1");
    in.dlgResult = &dlg;
    EXPECT_TRUE(applyParameterRules(r, RunKind::ReportWindowRun, in));
    EXPECT_FALSE(r.hasValue(0));   // {?ASSET_CTAG}
    EXPECT_EQ(r.parameterValue(1).toString(), QStringLiteral("DS1"));   // {?DATASHEET_ID}
    // Unlike the lower-case report-window cases of the table, the dialog result is left as it was.
    EXPECT_EQ(dlg, QStringLiteral("DS1"));
}

// Orientation 2 is landscape and 1 is portrait. The height is 9216 (four fifths of 11520) in both,
// and only the width depends on the orientation, within one twip.
TEST(ReportRunner, WindowSizeFollowsTheOrientation) {
    const QSizeF land = reportWindowSizeTwips(2, 11520);
    EXPECT_DOUBLE_EQ(land.height(), 9216);
    EXPECT_NEAR(land.width(), 13417, 1);
    const QSizeF port = reportWindowSizeTwips(1, 11520);
    EXPECT_DOUBLE_EQ(port.height(), 9216);
    EXPECT_NEAR(port.width(), 8012, 1);
}

// A name from the database is joined to the folder and trailing blanks are dropped, so
// "rt_Cert.rpt   " gives "/r/rt_Cert.rpt".
TEST(ReportRunner, ReportFilesFromTheDatabaseAreBareNames) {
    EXPECT_EQ(reportFileInFolder(QStringLiteral("/r"), QStringLiteral("rt_Cert.rpt")),
              std::optional<QString>(QStringLiteral("/r/rt_Cert.rpt")));
    EXPECT_EQ(reportFileInFolder(QStringLiteral("/r"), QStringLiteral("rt_Cert.rpt   ")),
              std::optional<QString>(QStringLiteral("/r/rt_Cert.rpt")));
    // Each of these gives no path: an empty or blank name, a dot name, a parent reference, a
    // subfolder, a drive prefix, a share path, an absolute path, and a control character.
    for (const char* bad : {"", "  ", "..", ".", "../x.rpt", "sub/x.rpt", "c:x.rpt", "\\\\server\\x.rpt", "/etc/passwd",
                            "a\x01.rpt"})
        EXPECT_FALSE(reportFileInFolder(QStringLiteral("/r"), QString::fromLatin1(bad)).has_value()) << bad;
}

// ---------------------------------------------------------------------------

class ReportRunTest : public ReportSessionTest {
protected:
    // The tests read the messages and dialog titles this prompter records, and script dialog
    // answers through onDialog.
    ScriptedPrompter prompter_;
};

// A file that does not exist gives exactly one exclamation notice naming the path, and leaves the
// viewer empty and the window title unchanged.
TEST_P(ReportRunTest, MissingReportFileInTheReportWindow) {
    reportInfo().ReportFile = QStringLiteral("/r/x.rpt");
    reportInfo().CTag = QStringLiteral("C1");
    frm_Report_Called w;
    w.Form_Load();
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_EQ(prompter_.messages[0].text, QStringLiteral("Cannot find file /r/x.rpt."));
    EXPECT_EQ(prompter_.messages[0].title, QStringLiteral("Notice"));
    EXPECT_EQ(prompter_.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_FALSE(w.ReportViewer1->hasReport());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Reports..."));
}

// Window sizes are checked in pixels at 15 twips per pixel, against the twips of
// reportWindowSizeTwips. For example, 13417 / 15 gives about 894 pixels of width for landscape.
TEST_P(ReportRunTest, TheReportWindowTakesThePapersShape) {
    reportInfo().ReportFile = testReport(QStringLiteral("both_params.rpt"));   // landscape
    reportInfo().CTag = QStringLiteral("C1");
    tsl::core::globals().DlgResult = QStringLiteral("DS1");
    frm_Report_Called land;
    land.Form_Load();
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_NEAR(land.height(), 9216 / 15.0, 1);
    EXPECT_NEAR(land.width(), 13417 / 15.0, 1);
    ASSERT_TRUE(land.ReportViewer1->hasReport());
    // A landscape report opens at zoom 2, and the portrait browser run below gets zoom 1.
    EXPECT_EQ(land.ReportViewer1->zoom(), 2);
    EXPECT_TRUE(land.ReportViewer1->isReady());
    const QString text = land.ReportViewer1->report()->pageText(0);
    EXPECT_TRUE(text.contains(QLatin1String("Datasheet [DS1]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Calibration [C1]"))) << text.toStdString();
    // The run consumes the dialog result, so it is empty once the report has been shown.
    EXPECT_TRUE(tsl::core::globals().DlgResult.isEmpty());
    // The viewer fills the window but for 60 twips right and below.
    EXPECT_EQ(land.ReportViewer1->geometry(), QRect(0, 0, land.width() - 4, land.height() - 4));

    // A second window with the same key and a portrait file: only the width changes, to about 534
    // pixels.
    reportInfo().ReportFile = testReport(QStringLiteral("rows.rpt"));   // portrait
    frm_Report_Called port;
    port.Form_Load();
    EXPECT_NEAR(port.width(), 8012 / 15.0, 1);
    EXPECT_NEAR(port.height(), 9216 / 15.0, 1);
}

// An empty key stops the run quietly, as the "report window, empty key" case of the table expects:
// no message and no report.
TEST_P(ReportRunTest, ReportWindowWithoutACalibrationKeyStaysEmptyAndSilent) {
    reportInfo().ReportFile = testReport(QStringLiteral("rows.rpt"));
    reportInfo().CTag.clear();
    frm_Report_Called w;
    w.Form_Load();
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_FALSE(w.ReportViewer1->hasReport());
}

// With capital names only the datasheet is filled in, so the printed key is empty between the
// brackets.
TEST_P(ReportRunTest, ReportWindowWithCapitalParameterNames) {
    reportInfo().ReportFile = testReport(QStringLiteral("capitals.rpt"));
    reportInfo().CTag = QStringLiteral("C1");
    tsl::core::globals().DlgResult = QStringLiteral("DS1");
    frm_Report_Called w;
    w.Form_Load();
    ASSERT_TRUE(w.ReportViewer1->hasReport());
    const QString text = w.ReportViewer1->report()->pageText(0);
    EXPECT_TRUE(text.contains(QLatin1String("Calibration []"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Datasheet [DS1]"))) << text.toStdString();
}

// A file that is found but cannot be read gives one notice that starts with the path and carries
// the reader's line number.
TEST_P(ReportRunTest, AFailureOtherThanAMissingFileSaysWhatFailed) {
    reportInfo().ReportFile = testReport(QStringLiteral("damaged.rpt"));
    reportInfo().CTag = QStringLiteral("C1");
    frm_Report_Called w;
    w.Form_Load();
    ASSERT_EQ(prompter_.messages.size(), 1u);
    const QString text = prompter_.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The report %1 could not be run.").arg(reportInfo().ReportFile)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("line 6"))) << text.toStdString();
    EXPECT_EQ(prompter_.messages[0].title, QStringLiteral("Notice"));
    EXPECT_FALSE(w.ReportViewer1->hasReport());
}

// A dataset row that the engine fails on as it reads it: the report window
// says so with the engine's message and shows no report cut short.
TEST_P(ReportRunTest, ARowThatFailsAsItIsReadIsToldNotCutShort) {
    // 123 rows, of which row 3 holds '{bad' and the others their row number, so the conversion in
    // the query fails part way through reading the dataset.
    QList<int> rows;
    for (int i = 0; i < 123; ++i) rows << i;
    insertResultRows(*db_, QStringLiteral("CTAG123"), QStringLiteral("ME100"), rows);
    db_->exec(QStringLiteral("UPDATE zv.results SET test_desc = CASE WHEN row_num = 3 THEN '{bad' "
                             "ELSE CAST(row_num AS varchar(10)) END"));
    // SQLite fails in json_extract and the other engine in the cast to integer, so the expected
    // message differs by engine.
    const bool sqlite = db_->engine() == tsl::platform::Engine::SQLite;
    QFile f(tmp_.filePath(QStringLiteral("json.rpt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The dataset's WHERE uses {?asset_ctag}, which is filled from reportInfo().CTag ("CTAG123"),
    // and the detail band prints each row's number and converted value.
    f.write(QByteArray("TESSALY REPORT 1\n[Parameters]\n{?asset_ctag}\n[Dataset r]\nSELECT row_num, ") +
            (sqlite ? "json_extract(test_desc, '$')" : "CAST(test_desc AS integer)") +
            " AS v FROM zv.results WHERE ctag = {?asset_ctag} ORDER BY row_num\n"
            "[Detail r]\nData = r\nHeight = 5\nText 0 0 50 5 : Row {row_num} {v}\n");
    f.close();
    reportInfo().ReportFile = f.fileName();
    reportInfo().CTag = QStringLiteral("CTAG123");
    frm_Report_Called w;
    w.Form_Load();
    ASSERT_EQ(prompter_.messages.size(), 1u);
    const QString text = prompter_.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The report %1 could not be run.").arg(f.fileName()))) << text.toStdString();
    EXPECT_TRUE(text.contains(sqlite ? QLatin1String("malformed JSON") : QLatin1String("invalid input syntax")))
        << text.toStdString();
    // No report cut short at the failing row is shown.
    EXPECT_FALSE(w.ReportViewer1->hasReport());
}

// showReportWindow runs the window as a dialog through the prompter. The hook checks that, by the
// time it is shown, the report is already loaded with the rows of CTAG5 (rows 0 to 2, hence "Row
// 2").
TEST_P(ReportRunTest, ShowReportWindowIsModalAndLoaded) {
    insertResultRows(*db_, QStringLiteral("CTAG5"), QStringLiteral("ME100"), {0, 1, 2});
    reportInfo().ReportFile = testReport(QStringLiteral("rows.rpt"));
    reportInfo().CTag = QStringLiteral("CTAG5");
    bool shown = false;
    prompter_.onDialog([&](QDialog& d) {
        auto* w = qobject_cast<frm_Report_Called*>(&d);
        shown = w && w->ReportViewer1->hasReport() && w->ReportViewer1->report()->pageText(0).contains("Row 2");
        // The hook's return value is taken as the dialog's result, so Rejected closes the window
        // without anything else happening.
        return int(QDialog::Rejected);
    });
    showReportWindow();
    EXPECT_TRUE(shown);
}

TEST_P(ReportRunTest, ClosingTheReportWindowPutsTheToolbarBackAsItWas) {
    // A toolbar of three buttons, as the main window binds it.
    tsl::core::ToolbarState toolbar;
    // The three callbacks bind the main window's toolbar actions to the local vector:
    // toolbarEnabled sets all three buttons to one value, and the other two read or replace the
    // whole state.
    auto& a = tsl::core::mainWindowActions();
    a.toolbarEnabled = [&](bool on) { toolbar.assign(3, on); };
    a.toolbarState = [&] { return toolbar; };
    a.restoreToolbar = [&](const tsl::core::ToolbarState& s) { toolbar = s; };
    reportInfo().ReportFile = testReport(QStringLiteral("rows.rpt"));
    reportInfo().CTag = QStringLiteral("C1");

    // All on (opened from the main window), all off (opened from a window
    // that switched the toolbar off), and a mixture left by the user's rights.
    const std::vector<tsl::core::ToolbarState> before{{true, true, true}, {false, false, false}, {true, false, true}};
    // For each starting state the toolbar must be all off while the window is open and exactly the
    // starting state afterwards, including the mixed {true, false, true}.
    for (const auto& state : before) {
        toolbar = state;
        tsl::core::ToolbarState during;
        prompter_.onDialog([&](QDialog& d) {
            during = toolbar;
            // The window is rejected and Rejected is also returned, so the window closes however
            // the result is read.
            d.reject();
            return int(QDialog::Rejected);
        });
        showReportWindow();
        EXPECT_EQ(during, tsl::core::ToolbarState(3, false));
        EXPECT_EQ(toolbar, state);
    }
}

// 60 rows of rows.rpt fill two pages, and three collated copies give six printed pages in the
// order 1, 2, 1, 2, 1, 2. That is page i % 2 + 1, so i = 3 expects "Page 2 of 2".
TEST_P(ReportRunTest, BatchPrintSetsCopiesCollated) {
    // Two pages of rows, three copies.
    QList<int> rows;
    for (int i = 0; i < 60; ++i) rows << i;
    insertResultRows(*db_, QStringLiteral("CTAG60"), QStringLiteral("ME100"), rows);
    reportInfo().ReportFile = testReport(QStringLiteral("rows.rpt"));
    reportInfo().CTag = QStringLiteral("CTAG60");
    // A leftover dialog result is cleared by the batch print, matching the "batch print" cases of
    // the table.
    tsl::core::globals().DlgResult = QStringLiteral("left over");
    PrintReportFile(3);
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_EQ(printer_.copyCount(), 3);
    EXPECT_TRUE(printer_.collateCopies());
    EXPECT_TRUE(tsl::core::globals().DlgResult.isEmpty());
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of 2").arg(i % 2 + 1))) << i;
}

// A batch print of a missing file gives the same notice as the report window and prints nothing.
TEST_P(ReportRunTest, BatchPrintOfAMissingFile) {
    reportInfo().ReportFile = QStringLiteral("/r/x.rpt");
    PrintReportFile(1);
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_EQ(prompter_.messages[0].text, QStringLiteral("Cannot find file /r/x.rpt."));
    EXPECT_TRUE(printedPages().isEmpty());
}

// The first run rejects the printer dialog: the print is cancelled, the pending flag is cleared,
// and nothing prints. A fresh state then accepts it, and a third print with that same state asks
// no more.
TEST_P(ReportRunTest, WorksheetPrintAsksForThePrinterOncePerRun) {
    // PrintWorksheet gets a bare file name, and the program folder is pointed at the test reports.
    tsl::core::setProgramFolder(QStringLiteral(TESSALY_TEST_DATA "/reports"));
    WorksheetPrintState state;
    state.PrinterDialogPending = true;
    prompter_.onDialog([](QDialog&) { return int(QDialog::Rejected); });
    PrintWorksheet(QStringLiteral("both_params.rpt"), state);
    EXPECT_TRUE(state.PrintCancelled);
    EXPECT_FALSE(state.PrinterDialogPending);
    EXPECT_TRUE(printedPages().isEmpty());

    // A fresh state, so the accepted run starts with the dialog pending again.
    state = WorksheetPrintState();
    state.PrinterDialogPending = true;
    prompter_.onDialog([](QDialog&) { return int(QDialog::Accepted); });
    tsl::core::globals().DlgResult = QStringLiteral("DS7");
    PrintWorksheet(QStringLiteral("both_params.rpt"), state);
    EXPECT_FALSE(state.PrintCancelled);
    // The count of 2 includes the dialog of the rejected run, so the accepted run asked exactly
    // once.
    EXPECT_EQ(prompter_.dialogTitles.size(), 2);
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Datasheet [DS7]")));
    // The worksheet print takes the datasheet from the dialog result (DS7) and leaves the key
    // unfilled.
    EXPECT_TRUE(pages[0].contains(QLatin1String("Calibration []")));   // not filled in a worksheet print
    // The next worksheet of the same run goes straight to the printer.
    PrintWorksheet(QStringLiteral("both_params.rpt"), state);
    EXPECT_EQ(prompter_.dialogTitles.size(), 2);
    EXPECT_TRUE(prompter_.messages.empty());
}

// One viewer and one running flag serve three runs: an empty prompt answer, a good key and a
// damaged file. Each run leaves running false.
TEST_P(ReportRunTest, BrowserRun) {
    insertResultRows(*db_, QStringLiteral("CTAG5"), QStringLiteral("ME100"), {0, 1, 2});
    ReportView viewer;
    bool running = true;
    BrowserRunRequest rq;
    rq.viewer = &viewer;
    rq.folder = QStringLiteral(TESSALY_TEST_DATA "/reports");
    rq.file = QStringLiteral("rows.rpt");
    rq.reportRunning = &running;
    rq.promptCtag = [] { return QString(); };
    // A non-empty dialog result shows that even the run stopped by an empty prompt clears it.
    tsl::core::globals().DlgResult = QStringLiteral("x");

    // The prompt answered with no calibration: nothing, quietly.
    RunBrowserReport(rq);
    EXPECT_FALSE(running);
    EXPECT_FALSE(viewer.hasReport());
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_TRUE(tsl::core::globals().DlgResult.isEmpty());

    // Running is set again so that the next check proves this run cleared it too.
    running = true;
    rq.promptCtag = [] { return QStringLiteral("CTAG5"); };
    RunBrowserReport(rq);
    EXPECT_FALSE(running);
    ASSERT_TRUE(viewer.hasReport());
    EXPECT_TRUE(viewer.report()->pageText(0).contains(QLatin1String("Row 2")));
    // The portrait file rows.rpt opens at zoom 1, where the landscape report window used 2.
    EXPECT_EQ(viewer.zoom(), 1);   // portrait

    // The damaged file runs with the same request; the browser's notice is titled "Tessaly" rather
    // than "Notice", and it ends with the error number after a blank line.
    rq.file = QStringLiteral("damaged.rpt");
    RunBrowserReport(rq);
    // Exactly one message: the two earlier runs gave none.
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_EQ(prompter_.messages[0].text,
              QStringLiteral("The report %1/damaged.rpt could not be run.\r\n\r\n"
                             "damaged.rpt, line 6: text needs four numbers first.\r\n\r\nError #: 321")
                  .arg(rq.folder));
    EXPECT_EQ(prompter_.messages[0].title, QStringLiteral("Tessaly"));
    EXPECT_FALSE(running);
}

// Each mistake of a report file is said with the file, its line and what is
// wrong, whether the reader finds it or only the rows show it (a field no
// dataset has); the number and the stage alone said the same of all three.
TEST_P(ReportRunTest, ABrowserRunSaysWhichFileWhichLineAndWhatIsWrong) {
    insertResultRows(*db_, QStringLiteral("CTAG5"), QStringLiteral("ME100"), {0, 1});
    const QByteArray head = "TESSALY REPORT 1\n[Report]\nTitle = Mine\n[Parameters]\n{?asset_ctag}\n"
                            "[Dataset r]\nSELECT row_num, test_step FROM zv.results WHERE ctag = {?asset_ctag}\n";
    const struct {
        const char* file;
        QByteArray tail;
        const char* said;
    } cases[] = {
        {"dataset.rpt", "[Detail rows]\nData = rwos\nHeight = 5\nText 0 0 50 5 : {row_num}\n",
         "dataset.rpt, line 8: [Detail rows] reads the dataset \"rwos\", which the file does not define before it."},
        {"band.rpt", "[PageHeadr]\nHeight = abc\n", "band.rpt, line 8: unknown section [PageHeadr]."},
        {"height.rpt", "[PageHeader]\nHeight = abc\n", "height.rpt, line 9: \"abc\" is not a valid height."},
        {"field.rpt", "[Detail r]\nData = r\nHeight = 5\nText 0 0 50 5 : {row_num}\nText 50 0 50 5 : {tset_step}\n",
         "field.rpt, line 12: the field {tset_step} is not a column of the dataset \"r\"."},
        {"other.rpt", "[ReportFooter]\nHeight = 5\nText 0 0 50 5 if=q.x : {q.x}\n",
         "other.rpt, line 10: there is no dataset \"q\"."},
    };
    // The folder and its files are removed when dir goes out of scope at the end of the test.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head + c.tail);
        f.close();
        ReportView viewer;
        bool running = true;
        BrowserRunRequest rq;
        rq.viewer = &viewer;
        rq.folder = dir.path();
        rq.file = QLatin1String(c.file);
        rq.reportRunning = &running;
        rq.promptCtag = [] { return QStringLiteral("CTAG5"); };
        // Cleared for each case so that the count of one covers only this run.
        prompter_.messages.clear();
        RunBrowserReport(rq);
        EXPECT_FALSE(running);
        EXPECT_FALSE(viewer.hasReport());
        ASSERT_EQ(prompter_.messages.size(), 1u);
        const QString text = prompter_.messages[0].text;
        // The whole text is compared: the full path, a blank line, the reader's sentence with the
        // bare name and line, and the error number.
        EXPECT_EQ(text, QStringLiteral("The report %1 could not be run.\r\n\r\n%2\r\n\r\nError #: 321")
                            .arg(dir.filePath(QLatin1String(c.file)), QString::fromUtf8(c.said)));
        // One line number: the file's.
        EXPECT_EQ(text.count(QStringLiteral("line")), 1) << text.toStdString();
    }
}

// A dataset whose query the database refuses (a column that is not there)
// is said as the report reader says a mistake of the file: the file, the
// dataset's line, the dataset and the cause, in the user's language, with
// the database's own words naming the column (it showed those words alone,
// in English).
TEST_P(ReportRunTest, ADatasetTheDatabaseRefusesIsNamedWithItsFileAndCause) {
    insertResultRows(*db_, QStringLiteral("CTAG5"), QStringLiteral("ME100"), {0, 1});
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("mine.rpt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TESSALY REPORT 1\n[Report]\nTitle = Mine\n[Parameters]\n{?asset_ctag}\n"
            "[Dataset steps]\nSELECT row_num, tset_step FROM zv.results WHERE ctag = {?asset_ctag}\n"
            "[Detail steps]\nData = steps\nHeight = 5\nText 0 0 50 5 : {row_num}\n");
    f.close();
    const struct {
        int language;
        const char* said;
    } cases[] = {
        {0, "The report %1 could not be run.\r\n\r\nmine.rpt, line 6: the database refused the query of the "
            "dataset \"steps\": "},
        {4, "Der Bericht %1 konnte nicht ausgeführt werden.\r\n\r\nmine.rpt, Zeile 6: die Datenbank hat die Abfrage "
            "des Datensatzes \"steps\" abgelehnt: "},
    };
    // Index 0 is English and index 4 is German, as the expected texts show; the file is the same
    // for both.
    for (const auto& c : cases) {
        SCOPED_TRACE(kLanguages[c.language].name);
        switchTo(kLanguages[c.language]);
        ReportView viewer;
        bool running = true;
        BrowserRunRequest rq;
        rq.viewer = &viewer;
        rq.folder = dir.path();
        rq.file = QStringLiteral("mine.rpt");
        rq.reportRunning = &running;
        rq.promptCtag = [] { return QStringLiteral("CTAG5"); };
        prompter_.messages.clear();
        RunBrowserReport(rq);
        EXPECT_FALSE(running);
        EXPECT_FALSE(viewer.hasReport());
        ASSERT_EQ(prompter_.messages.size(), 1u);
        const QString text = prompter_.messages[0].text;
        // Only the prefix is fixed, because the database's own words follow it.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.said).arg(f.fileName()))) << text.toStdString();
        // The column as the database names it, on one line.
        const QString cause = text.section(QStringLiteral("\r\n\r\n"), 1, 1);
        EXPECT_TRUE(cause.contains(QLatin1String("tset_step"))) << text.toStdString();
        EXPECT_FALSE(cause.contains(QLatin1Char('\n'))) << text.toStdString();
        // The database's words are given without an "ERROR:" prefix.
        EXPECT_FALSE(cause.contains(QLatin1String("ERROR:"))) << text.toStdString();
        grabMessage(prompter_.messages[0], QStringLiteral("report-dataset-refused"), kLanguages[c.language]);
    }
    // The refusal is shown only as a message and never opens an error window.
    EXPECT_TRUE(prompter_.errorWindows.isEmpty());
}

// The error window of a report file that does not parse speaks the user's
// language, names the file's line, the one line number it gives, and says
// the rest of the report format's words as the file writes them.
TEST_P(ReportRunTest, ABrowserRunSaysWhatIsWrongInTheUsersLanguage) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("mine.rpt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bad size=x is on the sixth line of the file, hence "Zeile 6" and "línea 6".
    f.write("TESSALY REPORT 1\n[Report]\nTitle = Mine\n[PageHeader]\nHeight = 5\nText 0 0 50 5 size=x : {date}\n");
    f.close();
    const struct {
        int language;
        const char* said;
    } cases[] = {
        {4, "Der Bericht %1 konnte nicht ausgeführt werden.\r\n\r\n"
            "mine.rpt, Zeile 6: Schriftgröße: \"x\" ist kein gültiger Wert.\r\n\r\nFehler Nr.: 321"},
        {1, "No se pudo ejecutar el informe %1.\r\n\r\n"
            "mine.rpt, línea 6: tamaño de fuente: \"x\" no es un valor válido.\r\n\r\nError n.º: 321"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kLanguages[c.language].name);
        switchTo(kLanguages[c.language]);
        ReportView viewer;
        bool running = true;
        BrowserRunRequest rq;
        rq.viewer = &viewer;
        rq.folder = dir.path();
        rq.file = QStringLiteral("mine.rpt");
        rq.reportRunning = &running;
        // The file declares no parameters, and rq.promptCtag is left unset.
        prompter_.messages.clear();
        RunBrowserReport(rq);
        ASSERT_EQ(prompter_.messages.size(), 1u);
        EXPECT_EQ(prompter_.messages[0].text.toStdString(), QString::fromUtf8(c.said).arg(f.fileName()).toStdString());
        // The words of the window, the report's path and name aside.
        const QStringList english = untranslatedMessages(
            {QString(prompter_.messages[0].text).remove(f.fileName()).remove(QStringLiteral("mine.rpt"))});
        EXPECT_TRUE(english.isEmpty()) << english.join("\n").toStdString();
        grabMessage(prompter_.messages[0], QStringLiteral("report-error"), kLanguages[c.language]);
    }
    // Language 0 is restored so that later tests start from it.
    switchTo(kLanguages[0]);
}

// Registers the TEST_P tests of ReportRunTest, which do not run until the suite is instantiated.
TSL_DB_TEST_SUITE(ReportRunTest);
