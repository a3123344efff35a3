// Printing datasheets for the field: the list (approval, the interval text),
// the report buttons, the worksheet pass and then the instructions pass, the
// printer dialog once per print run, instructions through the
// word-processor control or the desktop (never run), the search with F3 and
// the header sort.
#include "report_session_fixture.h"
#include "report_test_support.h"
#include "report_windows_support.h"

#include "reports/print_datasheet.h"
#include "datasheet/store.h"
#include "reports/runner.h"
#include "reports/ui/frm_PrintDatasheet.h"
#include "reports/ui/report_printing.h"

#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "platform/desktop_opener.h"

#include <QAbstractPrintDialog>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QHeaderView>
#include <QInputDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace tsl::reports;
using namespace tsl::test;
using Kind = InstructionOutput::Kind;

// findDatasheetRow is expected to search downward from the start row, ignore case, trim the search
// text and match anywhere in a name. It returns std::nullopt when no row at or below the start
// matches. For example, "alpha" from row 1 passes "Bravo" and stops at "alpha scope" in row 2.
// From row 3 only "Charlie" is left, so there is no match.
TEST(PrintDatasheetRules, FindGoesDownwardsWithoutWrapping) {
    const QStringList names = {QStringLiteral("Alpha DMM"), QStringLiteral("Bravo"), QStringLiteral("alpha scope"),
                               QStringLiteral("Charlie")};
    // The start row itself is searched, and case does not matter: "ALPHA" from row 0 finds "Alpha
    // DMM" at once.
    EXPECT_EQ(findDatasheetRow(names, QStringLiteral("ALPHA"), 0), std::optional<int>(0));
    EXPECT_EQ(findDatasheetRow(names, QStringLiteral("alpha"), 1), std::optional<int>(2));
    EXPECT_EQ(findDatasheetRow(names, QStringLiteral("alpha"), 3), std::nullopt);   // no wrap to the top
    // "  rav " is trimmed to "rav" and found inside "Bravo", so a match need not start the name.
    EXPECT_EQ(findDatasheetRow(names, QStringLiteral("  rav "), 0), std::optional<int>(1));
    // An empty search text matches nothing, rather than matching the first row.
    EXPECT_EQ(findDatasheetRow(names, QString(), 0), std::nullopt);
    // A start past the last row (9 in a list of 4) gives std::nullopt, not an out-of-range read.
    EXPECT_EQ(findDatasheetRow(names, QStringLiteral("x"), 9), std::nullopt);
}

TEST(PrintDatasheetRules, WhatInstructionsGive) {
    QTemporaryDir dir;
    // Creates an empty file and returns its path; the files stay empty, yet the cases below expect
    // ControlFile and PdfFile for them.
    auto file = [&](const char* name) {
        const QString p = dir.filePath(QString::fromLatin1(name));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    };
    const QString txt = file("steps.TXT"), rtf = file("steps.rtf"), pdf = file("manual.pdf");
    // A real PDF placed inside a folder named "scans.rtf", for the case that has ".rtf" in the
    // folder part of the path and not in the file name.
    QDir(dir.path()).mkdir(QStringLiteral("scans.rtf"));
    QFile::copy(pdf, dir.filePath(QStringLiteral("scans.rtf/scan.pdf")));
    const QString pdfInRtfFolder = dir.filePath(QStringLiteral("scans.rtf/scan.pdf"));
    struct Case {
        const char* why;
        QString kind, source, text;
        Kind expected;
    } const cases[] = {
        {"a stored document", "1", "{DOC}", "{\\rtf1 x}", Kind::Document},
        {"a stored document without text", "1", "{DOC}", "", Kind::None},
        {"a text file in capitals", "2", txt, "", Kind::ControlFile},
        {"an RTF file", "2", rtf, "", Kind::ControlFile},
        {"a PDF file", "2", pdf, "", Kind::PdfFile},
        {"a PDF in a folder whose name holds .rtf", "2", pdfInRtfFolder, "", Kind::ControlFile},
        {"a missing file", "2", dir.filePath(QStringLiteral("gone.txt")), "", Kind::None},
        {"an empty source", "2", "", "", Kind::None},
        {"a folder", "2", dir.path(), "", Kind::None},
        {"a web address", "3", "https://example.com/x.txt", "", Kind::None},
        {"none", "0", "", "", Kind::None},
        {"no kind", "", "", "", Kind::None},
    };
    // Each case is checked on its own, and a failure names the case by its why text.
    for (const Case& c : cases) {
        const InstructionOutput out = instructionOutputOf(c.kind, c.source, c.text);
        EXPECT_EQ(out.kind, c.expected) << c.why;
    }
}

// The run's order, with a view that writes down what happens.
namespace {

// Records the calls that runPrintDatasheet makes as short strings ("ws A", "inst B", "uncheck C"),
// so that a whole run can be compared as one list. Rows are named A, B, C… by their index. A
// cancel is simulated through cancelAt: once the logged event equals it, cancelled() reports true.
class RecordingView : public PrintDatasheetView {
public:
    QList<bool> checks;
    QStringList events;
    QString cancelAt;   // "ws B": cancelled while the worksheet of B is put out
    int rowCount() const override { return int(checks.size()); }
    bool isChecked(int row) const override { return checks[row]; }
    // Row 0 gives "A", row 1 gives "B" and so on, by adding the row to the character 'A'.
    QString datasheetId(int row) const override { return QString(QChar('A' + row)); }
    void uncheck(int row) override {
        checks[row] = false;
        events << QStringLiteral("uncheck %1").arg(QChar('A' + row));
    }
    void worksheet(const QString& id) override {
        events << QStringLiteral("ws ") + id;
        // The flag is set only after the event is logged, so the step at which the cancel happens
        // still shows in the events ("ws B" in the worksheet-cancel case).
        if (events.last() == cancelAt) cancelled_ = true;
    }
    void instructions(const InstructionOutput& out) override {
        // docOf puts the datasheet id into rtf, so "inst A" shows whose instructions went out.
        events << QStringLiteral("inst ") + out.rtf;
        if (events.last() == cancelAt) cancelled_ = true;
    }
    bool cancelled() const override { return cancelled_; }
    bool cancelled_ = false;
};

// The instruction lookup handed to runPrintDatasheet. Every id gets a stored document whose rtf is
// the id, except C. C gets a default InstructionOutput, and the cases expect no "inst C" for it.
InstructionOutput docOf(const QString& id) {
    InstructionOutput o;
    if (id == QLatin1String("C")) return o;   // C has none
    o.kind = Kind::Document;
    o.rtf = id;
    return o;
}

} // namespace

// The cases fix the order of a run. First comes a worksheet pass over the checked rows. Then comes
// an instructions pass that visits every row: it puts out the instructions of a checked row if it
// has any, then unchecks the row. A row that was not checked is unchecked too. For checks {A, C}
// with both options, the run gives "ws A", "ws C", then "inst A", "uncheck A", "uncheck B",
// "uncheck C"; C has nothing to put out.
TEST(PrintDatasheetRules, WorksheetsFirstThenInstructionsAndACancelEndsAtOnce) {
    struct Case {
        const char* why;
        bool ws, inst;
        QList<bool> checks;
        QString cancelAt;
        PrintDatasheetEnd end;
        QStringList events;
        QList<bool> after;
    };
    // "Worksheets alone" never unchecks anything. A cancel in the worksheet pass skips the whole
    // instructions pass. A cancel at "inst A" stops before A is unchecked, so every mark stays.
    const Case cases[] = {
        {"both options", true, true, {true, false, true}, "", PrintDatasheetEnd::Finished,
         {"ws A", "ws C", "inst A", "uncheck A", "uncheck B", "uncheck C"}, {false, false, false}},
        {"worksheets alone leave the marks", true, false, {true, true, false}, "", PrintDatasheetEnd::Finished,
         {"ws A", "ws B"}, {true, true, false}},
        {"instructions alone", false, true, {false, true, true}, "", PrintDatasheetEnd::Finished,
         {"uncheck A", "inst B", "uncheck B", "uncheck C"}, {false, false, false}},
        {"cancelled in the worksheets: no instructions", true, true, {true, true, true}, "ws B",
         PrintDatasheetEnd::Cancelled, {"ws A", "ws B"}, {true, true, true}},
        {"cancelled in the instructions: the rest stays checked", false, true, {true, true, true}, "inst A",
         PrintDatasheetEnd::Cancelled, {"inst A"}, {true, true, true}},
    };
    // Each case gets a fresh view, so neither events nor the cancelled flag carry over from the
    // case before.
    for (const Case& c : cases) {
        RecordingView v;
        v.checks = c.checks;
        v.cancelAt = c.cancelAt;
        PrintDatasheetOptions o;
        o.worksheet = c.ws;
        o.instructions = c.inst;
        // The returned end value tells a finished run from a cancelled one; the events then show
        // how far the run got.
        EXPECT_EQ(runPrintDatasheet(o, v, docOf), c.end) << c.why;
        EXPECT_EQ(v.events, c.events) << c.why << ": " << v.events.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(v.checks, c.after) << c.why;
    }
}

// --- The window ----------------------------------------------------------------

namespace {

// A database-backed session with the demo tables. Each test adds its own datasheets, documents and
// files in tmp_, and the helpers below drive the window as a user would.
class PrintDatasheetTest : public ReportSessionTest {
protected:
    Content content() const override { return Content::DemoOwnTables; }
    void SetUp() override {
        ReportSessionTest::SetUp();
        QFile::copy(shippedReport(QStringLiteral("TSL Field Calibration Worksheet.rpt")),
                    tmp_.filePath(QStringLiteral("TSL Field Calibration Worksheet.rpt")));
        // Must come after the copy: the window looks for its worksheet report in the program
        // folder, and File1 is then expected to list the copied report.
        // WithoutWorksheetReportsOrDatasheetsTheWindowSaysSo points this at an empty folder, where
        // Form_Load fails.
        tsl::core::setProgramFolder(tmp_.path());
    }

    // A datasheet with one step, saved through the datasheet store (with
    // approval required when it is not to be approved), its instructions of
    // the given kind and source. Returns its key.
    QString storeDatasheet(const QString& name, bool approved, int instType = 0, const QString& instSource = {},
                           const QString& interval = QStringLiteral("90"),
                           const QString& intervalType = QStringLiteral("D")) {
        tsl::ds::Datasheet d;
        d.header.DatasheetName = name;
        d.header.Manufacturer = QStringLiteral("Fluke");
        d.header.Model = QStringLiteral("87V");
        d.header.Description = QStringLiteral("DMM ") + name;
        // n_ grows with every stored datasheet or document, so versions follow storing order.
        // Bravo, Alpha, Charlie stored in that order get 2.1, 2.2 and 2.3, which the header-sort
        // test relies on. A document stored in between also uses up a number.
        d.header.Version = QStringLiteral("2.%1").arg(++n_);
        // The list shows these as "<interval> <type>", for example "90 D". When the interval is
        // empty the column is empty, even with a type such as "W".
        d.header.Interval = interval;
        d.header.IntervalType = intervalType;
        d.header.Author = QStringLiteral("Erin East");
        d.link.InstType = instType;
        d.link.InstSource = instSource;
        // One step is enough to make the worksheet print "Step of <name>", which the report texts
        // are checked for.
        d.steps.redim(1);
        d.steps.set(0, tsl::ds::Col::TestStep, QStringLiteral("1"));
        d.steps.set(0, tsl::ds::Col::TestType, int(tsl::ds::BetweenPasses));
        d.steps.set(0, tsl::ds::Col::TestDesc, QStringLiteral("Step of ") + name);
        d.steps.set(0, tsl::ds::Col::TestValue, QStringLiteral("10"));
        d.steps.set(0, tsl::ds::Col::Units, QStringLiteral("V"));
        d.steps.set(0, tsl::ds::Col::LowLimit, QStringLiteral("9.9"));
        d.steps.set(0, tsl::ds::Col::HighLimit, QStringLiteral("10.1"));
        tsl::ds::SaveOptions options;
        // Approval is required exactly when the sheet is not to be approved. With EnableApproval
        // on, such a sheet is left out of the list, as "bravo" is in
        // TheListFollowsTheApprovalOption.
        options.approvalRequired = !approved;
        const tsl::ds::SaveResult saved = tsl::ds::DatasheetStore(*db_).save(d, options);
        // On failure the store's own description is printed; the returned key is not checked.
        EXPECT_TRUE(saved.ok()) << (saved.failure ? saved.failure->info.description.toStdString() : std::string());
        return saved.key;
    }
    QString storeDocument(const QString& title, const QString& text) {
        // The last group of the id is n_ in decimal, zero-filled to 12 digits: n_ = 4 gives
        // "…-000000000004". The text is wrapped in a minimal RTF body, and the id serves as the
        // source of a kind 1 instruction.
        const QString id = QStringLiteral("{00000000-0000-4000-9000-%1}").arg(++n_, 12, 10, QLatin1Char('0'));
        db_->exec(QStringLiteral("INSERT INTO zv.tsl_Documents (Document_ID, Title, Instructions_RTF) VALUES (?, ?, ?)"),
                  {id, title, QStringLiteral("{\\rtf1\\ansi ") + text + QStringLiteral("\\par}")});
        return id;
    }
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString p = tmp_.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return p;
    }

    // Loads and shows the window, checks the rows and sets the two options
    // as the user does.
    void open(frm_PrintDatasheet& w, const QList<int>& checkedRows, bool worksheet, bool instructions) {
        // An ASSERT inside this helper returns only from the helper; the calling test goes on with
        // a window that did not load.
        ASSERT_TRUE(w.Form_Load());
        w.show();
        // Row indexes count in the order shown, and each click toggles the check.
        for (int row : checkedRows) clickCheckBox(w.lv_Procedures, row);
        // Option 1 is Worksheet and option 0 is Instructions. Each is clicked only when its state
        // differs from the wanted one, because a click toggles it.
        if (w.chk_Print_Options[1]->isChecked() != worksheet) clickOption(w.chk_Print_Options[1]);
        if (w.chk_Print_Options[0]->isChecked() != instructions) clickOption(w.chk_Print_Options[0]);
    }

    // Returns the texts of one column in the order shown. The tests read column 0 as the name, 1
    // as the maker, 4 as the interval and 5 as the version.
    QStringList rows(const frm_PrintDatasheet& w, int column = 0) const {
        QStringList r;
        for (int i = 0; i < w.lv_Procedures->topLevelItemCount(); ++i) r << w.lv_Procedures->topLevelItem(i)->text(column);
        return r;
    }
    // Adds 1 for each row whose column-0 box is Checked; a partial state does not count.
    int checkedCount(const frm_PrintDatasheet& w) const {
        int n = 0;
        for (int i = 0; i < w.lv_Procedures->topLevelItemCount(); ++i)
            n += w.lv_Procedures->topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    }
    // Button 0 previews and button 1 prints. Both are expected to be enabled or disabled together,
    // and the shared state is returned.
    bool reportButtons(const frm_PrintDatasheet& w) const {
        EXPECT_EQ(w.cmd_DoReport[0]->isEnabled(), w.cmd_DoReport[1]->isEnabled());
        return w.cmd_DoReport[0]->isEnabled();
    }

    int n_ = 0;
};

// Answers the printer dialog: confirmed or cancelled.
tsl::platform::ScriptedPrompter::DialogDriver printerDialog(bool confirm) {
    // Never shows the dialog. The driver checks that a printer dialog was asked for, then answers
    // Accepted or Rejected straight away.
    return [confirm](QDialog& d) {
        EXPECT_NE(qobject_cast<QAbstractPrintDialog*>(&d), nullptr) << d.windowTitle().toStdString();
        return int(confirm ? QDialog::Accepted : QDialog::Rejected);
    };
}

} // namespace

// With approval on, "bravo" (saved as still needing approval) is left out. The order Alpha, bravo,
// Charlie shows that names are sorted without regard to case.
TEST_P(PrintDatasheetTest, TheListFollowsTheApprovalOption) {
    storeDatasheet(QStringLiteral("Charlie"), true, 0, {}, QStringLiteral("90"), QStringLiteral("D"));
    storeDatasheet(QStringLiteral("bravo"), false, 0, {}, QStringLiteral("12"), QStringLiteral("M"));
    storeDatasheet(QStringLiteral("Alpha"), true, 0, {}, QString(), QStringLiteral("W"));
    EventPrompter prompter;
    // Set before Form_Load, because the list is built as the window loads.
    tsl::core::appOptions().EnableApproval = true;
    {
        frm_PrintDatasheet w;
        ASSERT_TRUE(w.Form_Load());
        EXPECT_EQ(w.windowTitle(), QStringLiteral(" Print Datasheet..."));
        EXPECT_EQ(rows(w), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Charlie")}));
        EXPECT_EQ(rows(w, 4), (QStringList{QString(), QStringLiteral("90 D")}));   // no interval: empty
        EXPECT_EQ(rows(w, 1), (QStringList{QStringLiteral("Fluke"), QStringLiteral("Fluke")}));
        // After loading, the first row is current, but no row is checked.
        EXPECT_EQ(w.lv_Procedures->currentItem()->text(0), QStringLiteral("Alpha"));
        EXPECT_EQ(checkedCount(w), 0);
        EXPECT_FALSE(reportButtons(w));
        EXPECT_FALSE(w.CancelButton->isEnabled());
        // By default Worksheet is on and Instructions is off, so with no checked row both report
        // buttons start disabled.
        EXPECT_TRUE(w.chk_Print_Options[1]->isChecked());
        EXPECT_FALSE(w.chk_Print_Options[0]->isChecked());
        EXPECT_EQ(w.File1->currentItem()->text(), QStringLiteral("TSL Field Calibration Worksheet.rpt"));
        EXPECT_TRUE(w.RTB->isHidden());
    }
    // A second window loaded with approval off lists all three sheets.
    tsl::core::appOptions().EnableApproval = false;
    frm_PrintDatasheet w;
    ASSERT_TRUE(w.Form_Load());
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("Alpha"), QStringLiteral("bravo"), QStringLiteral("Charlie")}));
    EXPECT_EQ(rows(w, 4), (QStringList{QString(), QStringLiteral("12 M"), QStringLiteral("90 D")}));
    // Neither window asked or said anything.
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
}

TEST_P(PrintDatasheetTest, WithoutWorksheetReportsOrDatasheetsTheWindowSaysSo) {
    EventPrompter prompter;
    {
        // With no datasheet stored the list is empty and the buttons are off, yet Form_Load still
        // succeeds.
        frm_PrintDatasheet w;   // no datasheet stored
        EXPECT_TRUE(w.Form_Load());
        EXPECT_EQ(w.lv_Procedures->topLevelItemCount(), 0);
        EXPECT_FALSE(reportButtons(w));
    }
    QTemporaryDir empty;
    // The empty folder has no worksheet report, so this window's Form_Load fails.
    tsl::core::setProgramFolder(empty.path());
    frm_PrintDatasheet w;
    EXPECT_FALSE(w.Form_Load());
    // Across both windows exactly these two messages are recorded, in this order; the second is a
    // critical notice.
    EXPECT_EQ(prompter.events, (QStringList{QStringLiteral("message: No Datasheets available"),
                                            QStringLiteral("message: The Field calibration reports are missing.")}));
    EXPECT_EQ(prompter.messages[1].icon, tsl::platform::MsgIcon::Critical);
    EXPECT_EQ(prompter.messages[1].title, QStringLiteral("Notice"));
}

// The report buttons are on only while at least one option is on and at least one row is checked.
TEST_P(PrintDatasheetTest, TheReportButtonsNeedAnOptionAndARow) {
    storeDatasheet(QStringLiteral("Alpha"), true);
    storeDatasheet(QStringLiteral("Bravo"), true);
    EventPrompter prompter;
    frm_PrintDatasheet w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    // Worksheet starts on, so this click turns it off and leaves no option on.
    clickOption(w.chk_Print_Options[1]);   // Worksheet off: no option
    clickCheckBox(w.lv_Procedures, 1);
    EXPECT_FALSE(reportButtons(w));
    clickOption(w.chk_Print_Options[0]);   // Instructions on
    EXPECT_TRUE(reportButtons(w));
    clickOption(w.chk_Print_Options[0]);
    EXPECT_FALSE(reportButtons(w));
    clickOption(w.chk_Print_Options[1]);
    EXPECT_TRUE(reportButtons(w));
    // Unchecking the only checked row disables the buttons again, with both options on.
    clickCheckBox(w.lv_Procedures, 1);
    EXPECT_FALSE(reportButtons(w));
}

TEST_P(PrintDatasheetTest, APreviewShowsBothWorksheetsThenBothInstructions) {
    const QString docA = storeDocument(QStringLiteral("Steps for Alpha"), QStringLiteral("Alpha instructions"));
    const QString txt = writeFile(QStringLiteral("bravo.txt"), "Bravo instructions\nline two\n");
    storeDatasheet(QStringLiteral("Alpha"), true, 1, docA);
    storeDatasheet(QStringLiteral("Bravo"), true, 2, txt);
    storeDatasheet(QStringLiteral("Charlie"), true, 3, QStringLiteral("https://example.com/charlie"));
    EventPrompter prompter;
    tsl::platform::RecordingDesktopOpener opener;
    frm_PrintDatasheet w;
    open(w, {0, 1, 2}, true, true);
    bool duringRun = false;
    // Runs while a worksheet preview is open. It records whether the buttons were off and Cancel
    // on, then tries to start a second run, which must log no event. It returns the dialog's
    // result without closing it.
    prompter.onDialog([&](QDialog& d) {
        // While the run is under way its buttons are off and Cancel is on; a
        // second run does not start inside it.
        duringRun = !w.cmd_DoReport[0]->isEnabled() && !w.cmd_DoReport[1]->isEnabled() && w.CancelButton->isEnabled();
        const int before = prompter.events.size();
        w.cmd_DoReport_Click(0);
        EXPECT_EQ(prompter.events.size(), before);
        return int(d.result());
    });
    QTest::mouseClick(w.cmd_DoReport[0], Qt::LeftButton);
    EXPECT_TRUE(duringRun);
    ASSERT_EQ(prompter.events.size(), 5) << prompter.events.join(QLatin1Char('\n')).toStdString();
    // The first three events are the worksheet previews, in row order; Charlie's web-address
    // instructions give nothing afterwards.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(prompter.events[i].startsWith(QLatin1String("report: Field Calibration Worksheet")));
    ASSERT_EQ(prompter.reportTexts.size(), 3);
    const char* names[] = {"Step of Alpha", "Step of Bravo", "Step of Charlie"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(prompter.reportTexts[i].contains(QLatin1String(names[i]))) << i;
    EXPECT_EQ(prompter.events[3], QStringLiteral("instructions: Alpha instructions"));
    EXPECT_EQ(prompter.events[4], QStringLiteral("instructions: Bravo instructions"));
    EXPECT_TRUE(opener.opened.isEmpty());   // a web address gives nothing
    // A finished run with Instructions on clears every mark, so the buttons go off and Cancel is
    // off again.
    EXPECT_EQ(checkedCount(w), 0);
    EXPECT_FALSE(reportButtons(w));
    EXPECT_FALSE(w.CancelButton->isEnabled());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(PrintDatasheetTest, APrintRunAsksForThePrinterOnceAndPrintsATextFileThroughTheControl) {
    const QString doc = storeDocument(QStringLiteral("Steps for Alpha"), QStringLiteral("Alpha instructions"));
    const QString txt = writeFile(QStringLiteral("bravo.txt"), "Bravo instructions\nthe second line\n");
    storeDatasheet(QStringLiteral("Alpha"), true, 1, doc);
    storeDatasheet(QStringLiteral("Bravo"), true, 2, txt);
    EventPrompter prompter;
    frm_PrintDatasheet w;
    open(w, {0, 1}, true, true);
    // pdfPath(n) is read as the output file of the nth job of the run.
    prompter.onDialog(printerDialog(true));
    QTest::mouseClick(w.cmd_DoReport[1], Qt::LeftButton);
    EXPECT_EQ(prompter.dialogTitles.size(), 1) << prompter.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    // Four jobs, each in its own file: the two worksheets, then the
    // instructions; the last was the text file, read by the control (not run).
    EXPECT_TRUE(pdfText(pdfPath(1)).contains(QLatin1String("Field Calibration Worksheet")));
    EXPECT_TRUE(pdfText(pdfPath(3)).contains(QLatin1String("Alpha instructions")));
    // Only four jobs ran: two worksheets, then two sets of instructions.
    EXPECT_FALSE(QFileInfo::exists(pdfPath(5)));
    const QString printed = pdfText(pdfPath(4));
    EXPECT_TRUE(printed.contains(QLatin1String("Bravo instructions"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("the second line"))) << printed.toStdString();
    EXPECT_EQ(checkedCount(w), 0);

    // Instructions alone: the printer dialog still comes once, before the first.
    for (int job = 1; job <= 4; ++job) QFile::remove(pdfPath(job));
    // Re-checks both rows, because the finished run cleared them.
    clickCheckBox(w.lv_Procedures, 0);
    clickCheckBox(w.lv_Procedures, 1);
    clickOption(w.chk_Print_Options[1]);   // Worksheet off
    prompter.onDialog(printerDialog(true));
    QTest::mouseClick(w.cmd_DoReport[1], Qt::LeftButton);
    // dialogTitles keeps growing across runs, so 2 means exactly one more printer dialog.
    EXPECT_EQ(prompter.dialogTitles.size(), 2);
    EXPECT_TRUE(pdfText(pdfPath(1)).contains(QLatin1String("Alpha instructions")));
    EXPECT_TRUE(pdfText(pdfPath(2)).contains(QLatin1String("Bravo instructions")));
    EXPECT_FALSE(QFileInfo::exists(pdfPath(3)));
    EXPECT_EQ(checkedCount(w), 0);
    EXPECT_FALSE(reportButtons(w));
}

TEST_P(PrintDatasheetTest, CancellingThePrinterDialogPrintsNothing) {
    const QString txt = writeFile(QStringLiteral("alpha.txt"), "Alpha instructions\n");
    storeDatasheet(QStringLiteral("Alpha"), true, 2, txt);
    storeDatasheet(QStringLiteral("Bravo"), true, 2, txt);
    EventPrompter prompter;
    frm_PrintDatasheet w;
    open(w, {0, 1}, true, true);
    prompter.onDialog(printerDialog(false));
    QTest::mouseClick(w.cmd_DoReport[1], Qt::LeftButton);
    EXPECT_EQ(prompter.dialogTitles.size(), 1);
    // A rejected printer dialog ends the run as cancelled before any job is written.
    EXPECT_TRUE(w.PrintCancelled());
    EXPECT_FALSE(QFileInfo::exists(pdfPath()));
    EXPECT_EQ(checkedCount(w), 2);     // the marks stay
    EXPECT_TRUE(reportButtons(w));     // and a new run can start
    EXPECT_FALSE(w.CancelButton->isEnabled());
    EXPECT_TRUE(prompter.messages.empty());
}

// The Cancel click comes from inside the first worksheet's dialog, so only that worksheet is put
// out. This is shown by the single report text; the marks stay anyway, because a worksheet-only
// run never unchecks.
TEST_P(PrintDatasheetTest, CancelPrintEndsTheRunAfterTheCurrentDatasheet) {
    storeDatasheet(QStringLiteral("Alpha"), true);
    storeDatasheet(QStringLiteral("Bravo"), true);
    EventPrompter prompter;
    frm_PrintDatasheet w;
    open(w, {0, 1}, true, false);
    prompter.onDialog([&](QDialog& d) {
        QTest::mouseClick(w.CancelButton, Qt::LeftButton);
        return int(d.result());
    });
    QTest::mouseClick(w.cmd_DoReport[0], Qt::LeftButton);
    EXPECT_EQ(prompter.reportTexts.size(), 1) << prompter.events.join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(w.PrintCancelled());
    EXPECT_EQ(checkedCount(w), 2);
    EXPECT_TRUE(reportButtons(w));
    EXPECT_FALSE(w.CancelButton->isEnabled());
}

// Without an installed printer, the printer dialog of a print run offers
// Qt's "Print to File (PDF)", and the worksheets go to PDF files.
TEST_P(PrintDatasheetTest, WithoutAnyPrinterTheWorksheetsArePrintedToPdfFiles) {
    // On a machine with a printer the dialog would also offer that printer, and the check that
    // only "Print to File (PDF)" is offered could not hold.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    storeDatasheet(QStringLiteral("Alpha"), true);
    storeDatasheet(QStringLiteral("Bravo"), true);
    // The program printer lives between tests, so it is reset here, and its format and file are
    // restored at the end.
    setProgramPrinter(nullptr);   // the program's own printer, as it starts
    QPrinter& printer = programPrinter();
    const QPrinter::OutputFormat formatBefore = printer.outputFormat();
    const QString fileBefore = printer.outputFileName();
    EventPrompter prompter;
    frm_PrintDatasheet w;
    open(w, {0, 1}, true, false);
    const QString target = tmp_.filePath(QStringLiteral("worksheets.pdf"));
    QStringList offered;
    // Picks the PDF-file option with this target and records which printers the dialog offered.
    prompter.onDialog(printToPdfFile(target, &offered));
    QTest::mouseClick(w.cmd_DoReport[1], Qt::LeftButton);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Print to File (PDF)")});
    EXPECT_TRUE(prompter.messages.empty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pdfText(target).contains(QLatin1String("Alpha"))) << pdfText(target).toStdString();
    // The second job does not overwrite the first: " (2)" goes before the extension.
    const QString second = pdfText(tmp_.filePath(QStringLiteral("worksheets (2).pdf")));
    EXPECT_TRUE(second.contains(QLatin1String("Bravo"))) << second.toStdString();
    // The window says where they went.
    EXPECT_EQ(w.lbl_Status->text(), QStringLiteral("Printed to worksheets.pdf, worksheets (2).pdf in %1.")
                                         .arg(QFileInfo(tmp_.path()).absoluteFilePath()));
    EXPECT_TRUE(w.lbl_Status->isVisible());
    printer.setOutputFileName(fileBefore);
    printer.setOutputFormat(formatBefore);
}

// An external PDF file is printed by the program itself, page by page, once
// per copy of the printer dialog; another external document still goes to
// its own application.
TEST_P(PrintDatasheetTest, APdfInstructionFileIsPrintedOncePerCopy) {
    // A manual of two pages, each a black box on white.
    const QString manual = tmp_.filePath(QStringLiteral("manual.pdf"));
    {
        // Two A4 pages, each with a black box over the top-left quarter, so the printed pages can
        // be told apart from blank ones.
        QPdfWriter writer(manual);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&writer);
        p.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
        writer.newPage();
        p.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
    }
    // An external document that is not a PDF; it is expected to go to the desktop opener, not to
    // the printer.
    const QString sheet = writeFile(QStringLiteral("limits.docx"), "PK\x03\x04");
    storeDatasheet(QStringLiteral("Alpha"), true, 2, manual);
    storeDatasheet(QStringLiteral("Bravo"), true, 2, sheet);
    EventPrompter prompter;
    tsl::platform::RecordingDesktopOpener opener;
    frm_PrintDatasheet w;
    open(w, {0, 1}, false, true);
    prompter.onDialog([](QDialog& d) {
        // Sets three copies on the dialog's own printer and accepts without showing the dialog.
        static_cast<QAbstractPrintDialog&>(d).printer()->setCopyCount(3);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(w.cmd_DoReport[1], Qt::LeftButton);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    // The PDF: its two pages, three times, in one job.
    EXPECT_TRUE(pdfInfo(pdfPath()).contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\n"))))
        << pdfInfo(pdfPath()).toStdString();
    QPdfDocument printed;
    ASSERT_EQ(printed.load(pdfPath()), QPdfDocument::Error::None);
    for (int page = 0; page < printed.pageCount(); ++page) {
        // Each page is rendered over white, so areas the PDF leaves transparent read as white. At
        // 200×260, point (40, 50) lies inside the top-left box and (170, 230) outside it.
        QImage img(200, 260, QImage::Format_RGB32);   // the page on white paper
        img.fill(Qt::white);
        QPainter(&img).drawImage(0, 0, printed.render(page, img.size()));
        // The box of the manual's page is there: the top left dark, the bottom right light.
        EXPECT_LT(qGray(img.pixel(40, 50)), 80) << page;
        EXPECT_GT(qGray(img.pixel(170, 230)), 200) << page;
    }
    // The copy count chosen in the dialog stays on the fixture's printer after the job.
    EXPECT_EQ(printer_.copyCount(), 3);   // the dialog's count stays for the next job
    // The other document went to its application (once), the PDF did not.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toLocalFile(), sheet);
    // The .docx went to the opener, so there is no second job file.
    EXPECT_FALSE(QFileInfo::exists(pdfPath(2)));

    // A damaged PDF file is reported and ends the run.
    const QString broken = writeFile(QStringLiteral("broken.pdf"), "%PDF-1.4\nnot really\n");
    storeDatasheet(QStringLiteral("Charlie"), true, 2, broken);
    // The list is built at load time, so Charlie only shows in a newly loaded window. Sorted by
    // name, Charlie is row 2.
    w.reject();
    frm_PrintDatasheet again;
    open(again, {2}, false, true);
    prompter.onDialog(printerDialog(true));
    QTest::mouseClick(again.cmd_DoReport[1], Qt::LeftButton);
    // The damaged file gives exactly one message, naming the file.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("The instruction file ") + broken +
                                                   QStringLiteral(" cannot be printed.")))
        << prompter.messages[0].text.toStdString();
}

// In a preview, a PDF file goes to the desktop opener. The executable script is neither opened nor
// run, and the missing file gives nothing. No dialog or message comes up, and every mark is
// cleared.
TEST_P(PrintDatasheetTest, OtherDocumentsGoToTheDesktopAndNothingIsEverRun) {
    const QString pdf = writeFile(QStringLiteral("manual.pdf"), "%PDF-1.4\n");
    const QString script = writeFile(QStringLiteral("setup.sh"), "#!/bin/sh\ntouch ran\n");
    // The owner may execute the script, so the missing "ran" file at the end shows that the run
    // did not execute it.
    QFile(script).setPermissions(QFile(script).permissions() | QFileDevice::ExeOwner);
    storeDatasheet(QStringLiteral("Alpha"), true, 2, pdf);
    storeDatasheet(QStringLiteral("Bravo"), true, 2, script);
    storeDatasheet(QStringLiteral("Charlie"), true, 2, tmp_.filePath(QStringLiteral("gone.pdf")));
    EventPrompter prompter;
    tsl::platform::RecordingDesktopOpener opener;
    frm_PrintDatasheet w;
    open(w, {0, 1, 2}, false, true);
    QTest::mouseClick(w.cmd_DoReport[0], Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].toLocalFile(), pdf);
    EXPECT_EQ(checkedCount(w), 0);
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("ran"))));
}

TEST_P(PrintDatasheetTest, FindStartsAtTheTopAndF3GoesOnWithoutWrapping) {
    for (const char* n : {"Alpha DMM", "Bravo", "alpha scope", "Charlie"}) storeDatasheet(QString::fromLatin1(n), true);
    EventPrompter prompter;
    frm_PrintDatasheet w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    // Makes the window active so that the key clicks below reach the list.
    QApplication::setActiveWindow(&w);
    auto current = [&] { return w.lv_Procedures->currentItem()->text(0); };
    // The names are sorted without regard to case, so both "alpha" rows come first.
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("Alpha DMM"), QStringLiteral("alpha scope"), QStringLiteral("Bravo"),
                                    QStringLiteral("Charlie")}));

    // F3 before any search does nothing.
    w.lv_Procedures->setFocus();
    QTest::keyClick(w.lv_Procedures, Qt::Key_F3);
    EXPECT_EQ(current(), QStringLiteral("Alpha DMM"));

    // Selects Charlie, whose name the find dialog is expected to offer.
    w.lv_Procedures->setCurrentItem(w.lv_Procedures->topLevelItem(3));
    QString suggested;
    prompter.onDialog([&](QDialog& d) {
        auto& box = dynamic_cast<QInputDialog&>(d);
        suggested = box.textValue();
        EXPECT_EQ(box.labelText(), QStringLiteral("Enter search value"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Find..."));
        box.setTextValue(QStringLiteral("  ALPHA "));
        box.accept();
        return int(QDialog::Accepted);
    });
    // The answer "  ALPHA " is stored trimmed, and the search starts from the top, not from the
    // selected row.
    QTest::mouseClick(w.cmd_FindDS, Qt::LeftButton);
    EXPECT_EQ(suggested, QStringLiteral("Charlie"));   // the selected row's name
    EXPECT_EQ(w.SearchText, QStringLiteral("ALPHA"));
    EXPECT_EQ(current(), QStringLiteral("Alpha DMM"));   // from the top, whatever was selected
    EXPECT_TRUE(w.lv_Procedures->hasFocus());

    // F3 searches from the row after the current one: from row 0 it finds "alpha scope" in row 1.
    QTest::keyClick(w.lv_Procedures, Qt::Key_F3);
    EXPECT_EQ(current(), QStringLiteral("alpha scope"));
    QTest::keyClick(w.lv_Procedures, Qt::Key_F3, Qt::ShiftModifier);   // only F3 alone finds
    EXPECT_EQ(current(), QStringLiteral("alpha scope"));
    EXPECT_TRUE(prompter.messages.empty());
    // Below row 1 are only Bravo and Charlie, so the find says "No match found" and the current
    // row stays.
    QTest::keyClick(w.lv_Procedures, Qt::Key_F3);   // no wrap to the top
    EXPECT_EQ(current(), QStringLiteral("alpha scope"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("No match found"));
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Tessaly"));

    // The next search offers the last one.
    prompter.onDialog([&](QDialog& d) {
        suggested = dynamic_cast<QInputDialog&>(d).textValue();
        d.reject();
        return int(QDialog::Rejected);
    });
    // The dialog is expected to offer the last search text. Cancelling stores an empty text, so a
    // later F3 has nothing to look for.
    QTest::mouseClick(w.cmd_FindDS, Qt::LeftButton);
    EXPECT_EQ(suggested, QStringLiteral("ALPHA"));
    EXPECT_TRUE(w.SearchText.isEmpty());   // cancelled: an empty answer
}

TEST_P(PrintDatasheetTest, HeaderClicksFlipTheOrder) {
    for (const char* n : {"Bravo", "Alpha", "Charlie"}) storeDatasheet(QString::fromLatin1(n), true);
    EventPrompter prompter;
    frm_PrintDatasheet w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    const QStringList ascending = {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")};
    const QStringList descending = {QStringLiteral("Charlie"), QStringLiteral("Bravo"), QStringLiteral("Alpha")};
    QHeaderView* h = w.lv_Procedures->header();
    auto clickHeader = [&](int column) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
    };
    // The first click on the name column gives ascending order and the second gives descending.
    clickHeader(0);
    EXPECT_EQ(rows(w), ascending);
    clickHeader(0);
    EXPECT_EQ(rows(w), descending);
    // A click on another column (5, the version) sorts by it ascending.
    clickHeader(5);   // by version: Bravo 2.1, Alpha 2.2, Charlie 2.3, flipped to ascending
    EXPECT_EQ(rows(w), (QStringList{QStringLiteral("Bravo"), QStringLiteral("Alpha"), QStringLiteral("Charlie")}));
    // A run visits the rows as shown.
    clickCheckBox(w.lv_Procedures, 0);
    clickCheckBox(w.lv_Procedures, 2);
    QTest::mouseClick(w.cmd_DoReport[0], Qt::LeftButton);
    ASSERT_EQ(prompter.reportTexts.size(), 2);
    EXPECT_TRUE(prompter.reportTexts[0].contains(QLatin1String("Step of Bravo")));
    EXPECT_TRUE(prompter.reportTexts[1].contains(QLatin1String("Step of Charlie")));
}

TSL_DB_TEST_SUITE(PrintDatasheetTest);
