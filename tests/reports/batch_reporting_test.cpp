// Batch certificate reporting: the remembered check marks, the order of a
// run (units, then reports), what a missing file and a unit without a
// calibration record do, and the batch window as the user drives it, up to
// the certificates of two units just calibrated.
#include "report_session_fixture.h"
#include "real_message_box.h"
#include "report_test_support.h"
#include "report_windows_support.h"

#include "reports/batch_reporting.h"
#include "reports/report_paint.h"
#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_progress.h"

#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "full_file_system.h"
#include "platform/ui/prompters.h"
#include "platform/ini_file.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QToolButton>
#include <QTreeWidget>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace tsl::reports;
using namespace tsl::test;
namespace core = tsl::core;

namespace {

// The window of a running report while its Cancel may be clicked.
QWidget* cancellableRun() {
    runs::RunProgress* p = runs::RunGuard::shown();
    return p && p->isVisible() && p->cmd_Cancel->isEnabled() ? p : nullptr;
}

QString marksOf(const std::vector<bool>& marks) {
    QString s;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) s += QString::number(i + 1);
    return s;
}

} // namespace

TEST(BatchMarks, TheRememberedTextChecksRowsFromTheLast) {
    struct Case {
        const char* stored;
        int rows;
        const char* checked;   // row numbers from 1
    } const cases[] = {
        {"0101", 4, "13"}, {"0101", 5, "24"}, {"0101", 3, "2"}, {"0101", 1, ""},
        {"1", 3, "3"},          // characters missing at the end count as "0"
        {" 011 ", 3, "12"},     // blanks around it trimmed
        {"0", 4, ""}, {"0000", 4, ""}, {"", 4, ""}, {"-1", 2, ""}, {"ab1", 3, ""}, {"0101", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marksOf(presetMarks(QString::fromLatin1(c.stored), c.rows)), QString::fromLatin1(c.checked))
            << c.stored << " with " << c.rows << " rows";
    // Marks of more reports than a double's digits: the last row's mark
    // first, then 399 rows without one; all unmarked checks nothing.
    EXPECT_EQ(marksOf(presetMarks(QStringLiteral("1") + QString(399, QLatin1Char('0')), 400)), QStringLiteral("400"));
    EXPECT_EQ(marksOf(presetMarks(QString(400, QLatin1Char('0')), 400)), QString());
    EXPECT_EQ(rememberedMarks({true, false, true, false}), QStringLiteral("0101"));
    EXPECT_EQ(rememberedMarks({false, true, false}), QStringLiteral("010"));
    EXPECT_EQ(rememberedMarks({}), QString());
    // What is written reads back as the same marks.
    const std::vector<bool> marks = {false, true, true, false, true};
    EXPECT_EQ(presetMarks(rememberedMarks(marks), 5), marks);
}

TEST(BatchMarks, UnitsAndKeysFromTheCalibrationWindowsTexts) {
    const QString d = core::ListDelimiter();
    EXPECT_EQ(batchUnits(QStringLiteral("'E-100'") + d + QStringLiteral("'O''Neil'")),
              (QStringList{QStringLiteral("E-100"), QStringLiteral("ONeil")}));
    EXPECT_TRUE(batchUnits(QString()).isEmpty());
    EXPECT_EQ(splitSavedCTags(QStringLiteral("c1,,c3")),
              (QStringList{QStringLiteral("c1"), QString(), QStringLiteral("c3")}));
    EXPECT_TRUE(splitSavedCTags(QString()).isEmpty());
}

// --- The order of a run --------------------------------------------------------

namespace {

class RecordingActions : public BatchActions {
public:
    QStringList events;
    void reportMissing(const QString& path) override { events << QStringLiteral("missing ") + QFileInfo(path).fileName(); }
    void noCalibrationRecord() override { events << QStringLiteral("notice"); }
    void printReport(const QString& path, const QString& ctag) override {
        events << QStringLiteral("print %1 %2").arg(QFileInfo(path).completeBaseName(), ctag);
    }
    void previewReport(const QString& path, const QString& ctag) override {
        events << QStringLiteral("preview %1 %2").arg(QFileInfo(path).completeBaseName(), ctag);
    }
};

} // namespace

TEST(BatchRun, UnitsOutsideReportsInside) {
    QTemporaryDir dir;
    for (const char* f : {"A.rpt", "B.rpt"}) writeNamedReport(dir.filePath(QString::fromLatin1(f)), QStringLiteral("x"));
    const QStringList two = {QStringLiteral("E-100"), QStringLiteral("E-101")};
    const QStringList three = two + QStringList{QStringLiteral("E-102")};
    struct Case {
        const char* why;
        QStringList units, keys, files;
        bool print;
        BatchEnd end;
        QStringList events;
    };
    const Case cases[] = {
        {"preview of two units and two reports", two, {"c1", "c2"}, {"A.rpt", "B.rpt"}, false, BatchEnd::Finished,
         {"preview A c1", "preview B c1", "preview A c2", "preview B c2"}},
        {"print in the same order", two, {"c1", "c2"}, {"A.rpt", "B.rpt"}, true, BatchEnd::Finished,
         {"print A c1", "print B c1", "print A c2", "print B c2"}},
        {"a missing file is announced for every unit, the other report still runs", three, {"c1", "c2", "c3"},
         {"A.rpt", "gone.rpt"}, false, BatchEnd::Finished,
         {"preview A c1", "missing gone.rpt", "preview A c2", "missing gone.rpt", "preview A c3", "missing gone.rpt"}},
        {"a name that is not a plain file name of the folder counts as missing", {"E-100"}, {"c1"},
         {"../A.rpt", "B.rpt"}, false, BatchEnd::Finished, {"missing A.rpt", "preview B c1"}},
        {"preview: unit 2 without a record shows the notice and ends the run", three, {"c1", "", "c3"},
         {"A.rpt", "B.rpt"}, false, BatchEnd::Stopped, {"preview A c1", "preview B c1", "notice"}},
        {"print: unit 2 without a record is announced and skipped, not printed unfilled", three, {"c1", "", "c3"},
         {"A.rpt", "B.rpt"}, true, BatchEnd::Finished, {"print A c1", "print B c1", "notice", "print A c3", "print B c3"}},
        {"a key list shorter than the units: the unit without a key is announced", two, {"c1"}, {"A.rpt"}, true,
         BatchEnd::Finished, {"print A c1", "notice"}},
        {"the missing file comes before the notice", {"E-100"}, {""}, {"gone.rpt", "A.rpt"}, false, BatchEnd::Stopped,
         {"missing gone.rpt", "notice"}},
        {"no units: nothing", {}, {"c1"}, {"A.rpt"}, false, BatchEnd::Finished, {}},
        {"no checked report: nothing", two, {"c1", "c2"}, {}, true, BatchEnd::Finished, {}},
    };
    for (const Case& c : cases) {
        BatchRun run;
        run.units = c.units;
        run.keys = c.keys;
        run.reportFolder = dir.path();
        run.fileNames = c.files;
        run.print = c.print;
        RecordingActions a;
        EXPECT_EQ(runBatch(run, a), c.end) << c.why;
        EXPECT_EQ(a.events, c.events) << c.why << "\n" << a.events.join(QStringLiteral(" | ")).toStdString();
    }
}

// The reports the program ships are found beside the program where the
// laboratory's report folder does not hold them, or where it has none or
// names a folder that is not there ("Cannot locate report
// './rt_Certificate.rpt'" after the first calibration of a laboratory
// without quorvin.ini); a report of the folder takes the place of the
// shipped one of its name; a name neither holds is missing.
TEST(BatchRun, TheShippedReportsServeWhereTheReportFolderLacksThem) {
    class Paths : public RecordingActions {
    public:
        void previewReport(const QString& path, const QString&) override { events << path; }
    };
    QTemporaryDir dir;
    for (const char* f : {"A.rpt", "rt_Results.rpt"}) writeNamedReport(dir.filePath(QString::fromLatin1(f)), QStringLiteral("x"));
    const QString shipped = core::shippedReportFolder();
    ASSERT_TRUE(QFileInfo(QDir(shipped).filePath(QStringLiteral("rt_Certificate.rpt"))).isFile()) << shipped.toStdString();
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));   // started from a folder of reports: no matter
    struct Case {
        const char* why;
        QString folder;
        QStringList events;
    };
    const Case cases[] = {
        {"the folder's own first, the shipped where it has none", dir.path(),
         {QDir(shipped).filePath(QStringLiteral("rt_Certificate.rpt")), dir.filePath(QStringLiteral("rt_Results.rpt")),
          dir.filePath(QStringLiteral("A.rpt")), QStringLiteral("missing gone.rpt")}},
        {"no report folder", QString(),
         {QDir(shipped).filePath(QStringLiteral("rt_Certificate.rpt")),
          QDir(shipped).filePath(QStringLiteral("rt_Results.rpt")), QStringLiteral("missing A.rpt"),
          QStringLiteral("missing gone.rpt")}},
        {"a report folder that is not there", dir.filePath(QStringLiteral("nowhere")),
         {QDir(shipped).filePath(QStringLiteral("rt_Certificate.rpt")),
          QDir(shipped).filePath(QStringLiteral("rt_Results.rpt")), QStringLiteral("missing A.rpt"),
          QStringLiteral("missing gone.rpt")}},
    };
    for (const Case& c : cases) {
        BatchRun run;
        run.units = {QStringLiteral("E-100")};
        run.keys = {QStringLiteral("c1")};
        run.reportFolder = c.folder;
        run.fileNames = {QStringLiteral("rt_Certificate.rpt"), QStringLiteral("rt_Results.rpt"), QStringLiteral("A.rpt"),
                         QStringLiteral("gone.rpt")};
        Paths a;
        EXPECT_EQ(runBatch(run, a), BatchEnd::Finished) << c.why;
        EXPECT_EQ(a.events, c.events) << c.why << "\n" << a.events.join(QStringLiteral(" | ")).toStdString();
    }
    QDir::setCurrent(was);
}

// --- The window ----------------------------------------------------------------

namespace {

class BatchWindowTest : public ReportSessionTest {
protected:
    void SetUp() override {
        ReportSessionTest::SetUp();
        core::globals().IniFilePath = tmp_.filePath(QStringLiteral("quorvin.ini"));
        reportDir_ = tmp_.filePath(QStringLiteral("reports"));
        QDir().mkpath(reportDir_);
        core::globals().ReportDirectory = reportDir_;
    }

    // The register's run-time reports become these (name, file), in order;
    // each file is written unless its name starts with "gone".
    void setRegister(const QList<QPair<QString, QString>>& reports) {
        db_->exec(QStringLiteral("DELETE FROM zv.reports"));
        const QString runTime = db_->dialect().quoteIdent(QStringLiteral("Run-Time"));
        for (const auto& r : reports) {
            db_->exec(QStringLiteral("INSERT INTO zv.reports (%1, Description, FileName, Comments, Author) "
                                     "VALUES (?, ?, ?, ?, ?)")
                          .arg(runTime),
                      {QStringLiteral("-1"), r.first, r.second, QStringLiteral("about ") + r.first, QStringLiteral("lab")});
            if (!r.second.startsWith(QLatin1String("gone")))
                writeNamedReport(QDir(reportDir_).filePath(r.second), r.first);
        }
    }
    QString stored() const {
        return tsl::platform::IniFile(core::globals().IniFilePath).read(QStringLiteral("TSL"),
                                                                               QStringLiteral("PostCalReports"),
                                                                               QStringLiteral("(none)"));
    }
    QStringList checkedRows(const frm_Reports_Inst_Runner& w) const {
        QStringList names;
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            if (w.ListView1->topLevelItem(i)->checkState(0) == Qt::Checked) names << w.ListView1->topLevelItem(i)->text(0);
        return names;
    }
    QString reportDir_;
};

BatchReportRequest twoUnits() {
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100"), QStringLiteral("E-101")};
    rq.savedCTags = {QStringLiteral("c1"), QStringLiteral("c2")};
    return rq;
}

} // namespace

TEST_P(BatchWindowTest, CheckingARowRemembersTheMarksAndSetsTheButtons) {
    setRegister({{QStringLiteral("One"), QStringLiteral("one.rpt")},
                 {QStringLiteral("Two"), QStringLiteral("two.rpt")},
                 {QStringLiteral("Three"), QStringLiteral("three.rpt")}});
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Batch Reporting..."));
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), QStringLiteral("about One"));
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(3), QStringLiteral("Report File"));
    EXPECT_TRUE(checkedRows(w).isEmpty());
    EXPECT_TRUE(w.cmd_Preview->isEnabled());   // a listed row is enough at first
    EXPECT_TRUE(w.cmd_Print->isEnabled());     // a printer is there
    EXPECT_EQ(w.cmd_Print->toolTip(), QStringLiteral(" Print (printed.pdf)"));
    EXPECT_EQ(stored(), QStringLiteral("(none)"));   // loading writes nothing

    clickCheckBox(w.ListView1, 1);
    EXPECT_EQ(checkedRows(w), QStringList{QStringLiteral("Two")});
    EXPECT_EQ(stored(), QStringLiteral("010"));
    EXPECT_TRUE(w.cmd_Preview->isEnabled());
    EXPECT_TRUE(w.cmd_Print->isEnabled());

    clickCheckBox(w.ListView1, 1);
    EXPECT_TRUE(checkedRows(w).isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("000"));
    EXPECT_FALSE(w.cmd_Preview->isEnabled());
    EXPECT_FALSE(w.cmd_Print->isEnabled());
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
}

// The window opens with the keys in its list, on the first report: Space
// ticks the highlighted report (also after a click on another of its
// columns) and Ctrl+P prints what is ticked. Print, Preview and their keys
// with nothing ticked say so and run nothing.
TEST_P(BatchWindowTest, SpaceTicksTheHighlightedReportAndNothingTickedIsSaid) {
    setRegister({{QStringLiteral("One"), QStringLiteral("one.rpt")},
                 {QStringLiteral("Two"), QStringLiteral("two.rpt")},
                 {QStringLiteral("Three"), QStringLiteral("three.rpt")}});
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(QApplication::focusWidget(), w.ListView1);
    EXPECT_EQ(w.ListView1->currentItem(), w.ListView1->topLevelItem(0));

    const QString printNothing =
        QStringLiteral("message: No report is ticked: tick the reports to print (Space ticks the highlighted report).");
    const QString previewNothing = QStringLiteral(
        "message: No report is ticked: tick the reports to preview (Space ticks the highlighted report).");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(w.cmd_Print->isEnabled());
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    QTest::keyClick(w.ListView1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(prompter.events, (QStringList{printNothing, printNothing, previewNothing}));
    EXPECT_EQ(stored(), QStringLiteral("(none)"));

    prompter.events.clear();
    QTest::keyClick(w.ListView1, Qt::Key_Space);
    EXPECT_EQ(checkedRows(w), QStringList{QStringLiteral("One")});
    EXPECT_EQ(stored(), QStringLiteral("001"));   // remembered from the last row
    QTest::keyClick(w.ListView1, Qt::Key_Down);
    QTest::keyClick(w.ListView1, Qt::Key_Space);
    EXPECT_EQ(checkedRows(w), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    QTest::keyClick(w.ListView1, Qt::Key_Space);
    EXPECT_EQ(checkedRows(w), QStringList{QStringLiteral("One")});
    // A click on the third report's author, then Space.
    const QModelIndex author = w.ListView1->model()->index(2, 2);
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, w.ListView1->visualRect(author).center());
    QTest::keyClick(w.ListView1, Qt::Key_Space);
    EXPECT_EQ(checkedRows(w), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
    EXPECT_EQ(stored(), QStringLiteral("101"));
    EXPECT_TRUE(w.cmd_Print->isEnabled());
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty())   // to be looked at
        w.grab().save(QDir(dir).filePath(QStringLiteral("batch-reports-ticked-by-space.png")));

    // What is ticked is previewed by its key, for every unit.
    QTest::keyClick(w.ListView1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(prompter.events, (QStringList{QStringLiteral("report: Report One for [c1]"),
                                            QStringLiteral("report: Report Three for [c1]"),
                                            QStringLiteral("report: Report One for [c2]"),
                                            QStringLiteral("report: Report Three for [c2]")}));
}

// The reports the program ships are listed by their names and descriptions
// in the user's language (in German the list read "Calibration Certificate /
// Certificate per unit"); a laboratory's own report keeps its own words.
TEST_P(BatchWindowTest, TheShippedReportsAreListedInTheUsersLanguage) {
    db_->exec(QStringLiteral("INSERT INTO zv.reports (%1, Description, FileName, Comments, Author) VALUES (?, ?, ?, ?, ?)")
                  .arg(db_->dialect().quoteIdent(QStringLiteral("Run-Time"))),
              {QStringLiteral("-1"), QStringLiteral("Druckprotokoll Hausformat"), QStringLiteral("own.rpt"),
               QStringLiteral("Unser eigenes"), QStringLiteral("lab")});
    const struct {
        int language;
        QStringList rows;
    } cases[] = {
        {4, {QStringLiteral("Kalibrierschein|Kalibrierschein je Prüfling"), QStringLiteral("Kalibrierergebnisse|Alle Schritte einer Kalibrierung"),
             QStringLiteral("Druckprotokoll Hausformat|Unser eigenes")}},
        {3, {QStringLiteral("Certificat d'étalonnage|Certificat par appareil"),
             QStringLiteral("Résultats d'étalonnage|Toutes les étapes d'un étalonnage"),
             QStringLiteral("Druckprotokoll Hausformat|Unser eigenes")}},
    };
    for (const auto& c : cases) {
        const tsl::test::Language& l = tsl::test::kLanguages[c.language];
        tsl::test::switchTo(l);
        EventPrompter prompter;
        frm_Reports_Inst_Runner w(twoUnits());
        w.Form_Load();
        w.show();
        QCoreApplication::processEvents();
        QStringList rows;
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            rows << w.ListView1->topLevelItem(i)->text(0) + QLatin1Char('|') + w.ListView1->topLevelItem(i)->text(1);
        for (const QString& row : c.rows) EXPECT_TRUE(rows.contains(row)) << l.name << ": " << rows.join(" / ").toStdString();
        tsl::test::grab(&w, QStringLiteral("batch-window"), l);
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

TEST_P(BatchWindowTest, TheRememberedMarksComeBackByPosition) {
    setRegister({{QStringLiteral("One"), QStringLiteral("one.rpt")},
                 {QStringLiteral("Two"), QStringLiteral("two.rpt")},
                 {QStringLiteral("Three"), QStringLiteral("three.rpt")}});
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("tsl"), QStringLiteral("postcalreports"), QStringLiteral("0101"));
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    EXPECT_EQ(checkedRows(w), QStringList{QStringLiteral("Two")});
    EXPECT_EQ(stored(), QStringLiteral("0101"));   // kept until the user changes a mark
    EXPECT_EQ(w.CopyCount, 1);
    EXPECT_EQ(w.LB_Copies->count(), 10);
}

// The marks of a register of 300 reports come back whole when the window is
// opened again, the first row's too (its mark is the last character of the
// remembered text).
TEST_P(BatchWindowTest, TheMarksOfThreeHundredReportsAreKeptAcrossReopening) {
    QList<QPair<QString, QString>> reports;
    for (int i = 0; i < 300; ++i)
        reports.append({QStringLiteral("Report %1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("gone%1.rpt").arg(i)});
    setRegister(reports);
    const QList<int> marked = {0, 1, 150, 299};
    QStringList expected;
    {
        EventPrompter prompter;
        frm_Reports_Inst_Runner w(twoUnits());
        w.Form_Load();
        w.show();
        ASSERT_EQ(w.ListView1->topLevelItemCount(), 300);
        for (int row : marked) {
            clickCheckBox(w.ListView1, row);
            expected << w.ListView1->topLevelItem(row)->text(0);
        }
        EXPECT_EQ(checkedRows(w), expected);
    }
    const QString text = tsl::platform::IniFile(core::globals().IniFilePath)
                             .read(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QString(), -1);
    EXPECT_EQ(text.size(), 300);
    EventPrompter prompter;
    frm_Reports_Inst_Runner again(twoUnits());
    again.Form_Load();
    EXPECT_EQ(checkedRows(again), expected);
}

TEST_P(BatchWindowTest, AHeaderClickSortsAndTheMarksAreStoredInThatOrder) {
    setRegister({{QStringLiteral("Bravo"), QStringLiteral("b.rpt")},
                 {QStringLiteral("Alpha"), QStringLiteral("a.rpt")},
                 {QStringLiteral("Charlie"), QStringLiteral("c.rpt")}});
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    w.show();
    auto names = [&] {
        QStringList n;
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i) n << w.ListView1->topLevelItem(i)->text(0);
        return n.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(), QStringLiteral("Bravo,Alpha,Charlie"));   // the register's order
    w.ListView1_ColumnClick(0);
    EXPECT_EQ(names(), QStringLiteral("Alpha,Bravo,Charlie"));
    clickCheckBox(w.ListView1, 0);
    EXPECT_EQ(stored(), QStringLiteral("001"));
    w.ListView1_ColumnClick(0);
    EXPECT_EQ(names(), QStringLiteral("Charlie,Bravo,Alpha"));
    w.ListView1_ColumnClick(2);   // another column flips the order again
    w.ListView1_ColumnClick(0);
    EXPECT_EQ(names(), QStringLiteral("Charlie,Bravo,Alpha"));
}

TEST_P(BatchWindowTest, PreviewShowsEveryCheckedReportForEveryUnitInOrder) {
    setRegister({{QStringLiteral("A"), QStringLiteral("a.rpt")},
                 {QStringLiteral("Skipped"), QStringLiteral("s.rpt")},
                 {QStringLiteral("B"), QStringLiteral("b.rpt")}});
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QStringLiteral("101"));
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    w.show();
    // Three copies change nothing in a preview.
    w.LB_Copies->setCurrentIndex(2);
    w.LB_Copies_Click();
    EXPECT_EQ(w.CopyCount, 3);
    QTest::mouseClick(w.cmd_Preview, Qt::LeftButton);
    EXPECT_EQ(prompter.events, (QStringList{QStringLiteral("report: Report A for [c1]"),
                                            QStringLiteral("report: Report B for [c1]"),
                                            QStringLiteral("report: Report A for [c2]"),
                                            QStringLiteral("report: Report B for [c2]")}));
    EXPECT_FALSE(reportInfo().PrintDirect);
}

TEST_P(BatchWindowTest, AMissingReportIsAnnouncedForEachUnitAndTheOthersStillRun) {
    setRegister({{QStringLiteral("A"), QStringLiteral("a.rpt")}, {QStringLiteral("Gone"), QStringLiteral("gone.rpt")}});
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QStringLiteral("11"));
    EventPrompter prompter;
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100"), QStringLiteral("E-101"), QStringLiteral("E-102")};
    rq.savedCTags = {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.cmd_Preview_Click();
    const QString missing =
        QStringLiteral("message: Cannot locate report '%1'.").arg(QDir(reportDir_).filePath(QStringLiteral("gone.rpt")));
    EXPECT_EQ(prompter.events, (QStringList{QStringLiteral("report: Report A for [c1]"), missing,
                                            QStringLiteral("report: Report A for [c2]"), missing,
                                            QStringLiteral("report: Report A for [c3]"), missing}));
    ASSERT_FALSE(prompter.messages.empty());
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Tessaly"));
}

TEST_P(BatchWindowTest, APreviewStopsAtTheFirstUnitWithoutARecord) {
    setRegister({{QStringLiteral("A"), QStringLiteral("a.rpt")}});
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QStringLiteral("1"));
    EventPrompter prompter;
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100"), QStringLiteral("E-101"), QStringLiteral("E-102")};
    rq.savedCTags = {QStringLiteral("c1"), QString(), QStringLiteral("c3")};
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    QApplication::setActiveWindow(&w);
    w.ListView1->setFocus();
    QTest::keyClick(w.ListView1, Qt::Key_V, Qt::ControlModifier);   // Print Preview
    EXPECT_EQ(prompter.events, (QStringList{QStringLiteral("report: Report A for [c1]"),
                                            QStringLiteral("message: There are no calibration records for this asset")}));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Notice..."));
    EXPECT_EQ(prompter.messages[0].icon, tsl::platform::MsgIcon::Exclamation);
}

TEST_P(BatchWindowTest, PrintingMakesTheChosenCopiesCollatedAndSkipsAUnitWithoutARecord) {
    QList<int> rows;
    for (int i = 0; i < 60; ++i) rows << i;   // two pages
    insertResultRows(*db_, QStringLiteral("C60"), QStringLiteral("ME100"), rows);
    db_->exec(QStringLiteral("DELETE FROM zv.reports"));
    db_->exec(QStringLiteral("INSERT INTO zv.reports (%1, Description, FileName) VALUES ('255', 'Rows', 'rows.rpt')")
                  .arg(db_->dialect().quoteIdent(QStringLiteral("Run-Time"))));
    QFile::copy(testReport(QStringLiteral("rows.rpt")), QDir(reportDir_).filePath(QStringLiteral("rows.rpt")));
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QStringLiteral("1"));
    EventPrompter prompter;
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100"), QStringLiteral("E-101")};
    rq.savedCTags = {QStringLiteral("C60")};   // the second unit has no record
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    w.LB_Copies->setCurrentIndex(2);
    w.LB_Copies_Click();
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    EXPECT_EQ(prompter.events, QStringList{QStringLiteral("message: There are no calibration records for this asset")});
    EXPECT_EQ(printer_.copyCount(), 3);
    EXPECT_TRUE(printer_.collateCopies());
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 6);   // the first unit's two pages, three times, collated
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of 2").arg(i % 2 + 1))) << i;
    EXPECT_TRUE(reportInfo().PrintDirect);
}

namespace {

// Two units, each with a calibration record of 60 result rows, and the
// register's one report listing them, checked; the request of the batch
// window for the two.
BatchReportRequest twoRecordsOfRows(tsl::platform::Database& db, const QString& reportDir) {
    QList<int> rows;
    for (int i = 0; i < 60; ++i) rows << i;
    insertResultRows(db, QStringLiteral("C60"), QStringLiteral("ME100"), rows);
    insertResultRows(db, QStringLiteral("C61"), QStringLiteral("ME101"), rows);
    db.exec(QStringLiteral("DELETE FROM zv.reports"));
    db.exec(QStringLiteral("INSERT INTO zv.reports (%1, Description, FileName) VALUES ('255', 'Rows', 'rows.rpt')")
                .arg(db.dialect().quoteIdent(QStringLiteral("Run-Time"))));
    QFile::copy(testReport(QStringLiteral("rows.rpt")), QDir(reportDir).filePath(QStringLiteral("rows.rpt")));
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QStringLiteral("1"));
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100"), QStringLiteral("E-101")};
    rq.savedCTags = {QStringLiteral("C60"), QStringLiteral("C61")};
    return rq;
}

} // namespace

// A run that reads more rows than a run may is stopped, and says so; the
// other reports of the batch still run.
TEST_P(BatchWindowTest, ARunBeyondTheRowLimitIsStoppedAndSaysWhy) {
    const BatchReportRequest rq = twoRecordsOfRows(*db_, reportDir_);
    core::globals().ReportRowLimit = 50;
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    // The administrator reads which setting sets the limit, and where.
    const QString why = QStringLiteral("The report was stopped: its datasets read more than 50 rows (the dataset \"r\" "
                                       "went beyond). An administrator sets this limit with report_row_limit in the "
                                       "section [startup] of quorvin.ini (0: no limit).");
    ASSERT_EQ(prompter.events.size(), 2) << prompter.events.join(QLatin1Char('\n')).toStdString();
    for (const QString& e : prompter.events) {
        EXPECT_TRUE(e.startsWith(QStringLiteral("message: The report ") + QDir(reportDir_).filePath(QStringLiteral("rows.rpt")) +
                                 QStringLiteral(" could not be run.")))
            << e.toStdString();
        EXPECT_TRUE(e.endsWith(why)) << e.toStdString();
    }
    EXPECT_TRUE(printedPages().isEmpty());
}

namespace {

// A report whose one dataset statement never ends by itself: a recursive
// count with no end, of which no row is ever kept.
void writeEndlessReport(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TESSALY REPORT 1\n[Report]\nTitle = Endless\n\n[Parameters]\n{?asset_ctag}\n\n"
            "[Dataset r]\nWITH RECURSIVE tsl_endless(n) AS (SELECT CAST(1 AS bigint) UNION ALL "
            "SELECT n + 1 FROM tsl_endless) SELECT n AS row_num FROM tsl_endless WHERE n < 0\n\n"
            "[Detail r]\nData = r\nHeight = 5\nText 0 0 50 5 : Row {row_num}\n");
}

// Stops the statement of the session's own connection after a while, so
// that a run that cannot be cancelled ends in a failure instead of hanging.
class Watchdog {
public:
    Watchdog(tsl::platform::Database& db, int ms) : stop_(db.interrupter()) {
        thread_ = std::thread([this, ms] {
            std::unique_lock<std::mutex> lock(m_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
                fired_ = true;
                stop_();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool fired() {
        std::lock_guard<std::mutex> lock(m_);
        return fired_;
    }

private:
    std::function<void()> stop_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace

// One statement that runs long: the window "Running report..." shows while it
// runs (the program stays responsive), and its Cancel stops the statement
// itself; the run ends without a message and nothing is printed.
TEST_P(BatchWindowTest, ALongStatementShowsTheWindowAndCancelStopsIt) {
    db_->exec(QStringLiteral("DELETE FROM zv.reports"));
    db_->exec(QStringLiteral("INSERT INTO zv.reports (%1, Description, FileName) VALUES ('255', 'Endless', 'endless.rpt')")
                  .arg(db_->dialect().quoteIdent(QStringLiteral("Run-Time"))));
    writeEndlessReport(QDir(reportDir_).filePath(QStringLiteral("endless.rpt")));
    tsl::platform::IniFile(core::globals().IniFilePath)
        .write(QStringLiteral("TSL"), QStringLiteral("PostCalReports"), QStringLiteral("1"));
    core::globals().ReportTimeLimit = 0;   // only the user stops it
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100")};
    rq.savedCTags = {QStringLiteral("C60")};
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();

    int runningOnServer = -1;
    // The run's window: its Cancel clicked once it may be, until it goes.
    ModalAnswer clicker(&cancellableRun,
                              [](QWidget& w) { QTest::mouseClick(static_cast<runs::RunProgress&>(w).cmd_Cancel, Qt::LeftButton); },
                              {.waitForActivation = false, .atFirstSight = true, .pollMs = 0});
    clicker.shown = [&](QWidget& w) {
        EXPECT_TRUE(w.isVisible());
        if (isPostgres())   // the statement is at work on the server right now
            runningOnServer = db_->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                         "AND datname = current_database() AND pid <> pg_backend_pid()"))
                                  .toInt();
    };
    {
        Watchdog watchdog(*db_, 30000);
        QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
        EXPECT_FALSE(watchdog.fired()) << "the statement was stopped only by the test's watchdog";
    }
    clicker.stop();
    EXPECT_EQ(clicker.windows, 1);
    if (isPostgres()) EXPECT_EQ(runningOnServer, 1);
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(printedPages().isEmpty());
    EXPECT_EQ(runs::RunGuard::shown(), nullptr);
    // The session's connection is free for the next statement.
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT count(*) FROM zv.reports")).toInt(), 1);
}

// While the session's connection has a transaction open, a dataset statement
// is refused at once: no window, no waiting loop that would let the user's
// events in during the transaction.
TEST_P(BatchWindowTest, AStatementWhileTheConnectionWritesIsRefusedWithoutWaiting) {
    runs::RunGuard::setShowAfterMs(0);
    runs::RunGuard guard(nullptr, QStringLiteral("Report"), db_);
    const RunLimits limits = guard.limits();
    ASSERT_TRUE(limits.runStatement);
    {
        auto tx = db_->begin();
        EXPECT_THROW(limits.runStatement(QStringLiteral("SELECT count(*) FROM zv.reports"), {}, 0), ReportFailure);
        EXPECT_EQ(runs::RunGuard::shown(), nullptr);
    }
    EXPECT_EQ(limits.runStatement(QStringLiteral("SELECT count(*) FROM zv.reports"), {}, 0).rowCount(), 1);
    runs::RunGuard::setShowAfterMs(-1);
}

// The Cancel of a running report's window stops it and the rest of the
// batch, without a message; nothing is printed.
TEST_P(BatchWindowTest, CancelStopsTheRunningReportAndTheBatch) {
    const BatchReportRequest rq = twoRecordsOfRows(*db_, reportDir_);
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    runs::RunGuard::setShowAfterMs(0);
    QString caption;
    ModalAnswer clicker(&cancellableRun,
                              [](QWidget& w) { QTest::mouseClick(static_cast<runs::RunProgress&>(w).cmd_Cancel, Qt::LeftButton); },
                              {.waitForActivation = false, .atFirstSight = true, .pollMs = 0});
    clicker.shown = [&](QWidget& w) {
        auto& p = static_cast<runs::RunProgress&>(w);
        caption = p.windowTitle();
        if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty())   // to be looked at
            p.grab().save(QDir(dir).filePath(QStringLiteral("running-report.png")));
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(p.windowModality(), Qt::ApplicationModal);
    };
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    clicker.stop();
    runs::RunGuard::setShowAfterMs(-1);
    EXPECT_EQ(clicker.windows, 1);   // the second unit's report never started
    EXPECT_EQ(caption, QStringLiteral("Running report..."));
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(printedPages().isEmpty());
    EXPECT_EQ(runs::RunGuard::shown(), nullptr);
    // The next run is not cancelled by the last one's Cancel.
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    EXPECT_EQ(printedPages().size(), 2);   // the second unit's report, the last job
}

// On a machine without an installed printer the batch window prints all
// the same: Print is enabled, asks for the printer first, and the dialog
// offers Qt's "Print to File (PDF)" (its one entry); each report of the
// run is printed to a file of its own.
TEST_P(BatchWindowTest, PrintingWithoutAnyPrinterGoesToPdfFiles) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    const BatchReportRequest rq = twoRecordsOfRows(*db_, reportDir_);
    setProgramPrinter(nullptr);   // the program's own printer, as it starts
    QPrinter& printer = programPrinter();
    const QPrinter::OutputFormat formatBefore = printer.outputFormat();
    const QString fileBefore = printer.outputFileName();
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    EXPECT_TRUE(w.cmd_Print->isEnabled());
    const QString target = tmp_.filePath(QStringLiteral("certificates.pdf"));
    QStringList offered;
    prompter.onDialog(printToPdfFile(target, &offered));
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    EXPECT_EQ(prompter.events, QStringList{QStringLiteral("window: Printer Setup")});
    EXPECT_EQ(offered, QStringList{QStringLiteral("Print to File (PDF)")});
    EXPECT_EQ(w.cmd_Print->toolTip(), QStringLiteral(" Print (certificates.pdf)"));
    // The first unit's report in the file chosen, the second's beside it.
    const QString first = pdfText(target), second = pdfText(tmp_.filePath(QStringLiteral("certificates (2).pdf")));
    EXPECT_EQ(first.count(QLatin1Char('\f')), 2);
    EXPECT_TRUE(first.contains(QLatin1String("Row 59"))) << first.toStdString();
    EXPECT_EQ(second.count(QLatin1Char('\f')), 2);
    // A second run asks nothing: the printer is set up.
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    EXPECT_EQ(prompter.events.size(), 1);
    printer.setOutputFileName(fileBefore);
    printer.setOutputFormat(formatBefore);
}

// The program's printer kept writing a file chosen elsewhere (the Asset
// List printed from the report browser): the batch window's first Print asks
// for the printer before anything is printed, and no print replaces a file
// that is there: the jobs go to the file just chosen and beside it, a print
// without the dialog to new names. The window says where each print went.
TEST_P(BatchWindowTest, PrintingNeverReplacesAFileAndSaysWhereItWent) {
    const BatchReportRequest rq = twoRecordsOfRows(*db_, reportDir_);
    setProgramPrinter(nullptr);   // the program's own printer
    QPrinter& printer = programPrinter();
    const QPrinter::OutputFormat formatBefore = printer.outputFormat();
    const QString fileBefore = printer.outputFileName();
    const QString earlier = tmp_.filePath(QStringLiteral("assetlist-print.pdf"));
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the Asset List");
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(earlier);
    auto unchanged = [&] {
        QFile f(earlier);
        return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray("the Asset List");
    };
    auto pdfsIn = [&] {
        return QDir(tmp_.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral(".*")}, QDir::Files | QDir::Hidden,
                                           QDir::Name);
    };
    const QString folder = QFileInfo(tmp_.path()).absoluteFilePath();

    EventPrompter prompter;
    {
        frm_Reports_Inst_Runner w(rq);
        w.Form_Load();
        w.show();
        // Asked first; cancelled, nothing is printed.
        prompter.onDialog([](QDialog& d) {
            d.reject();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
        EXPECT_EQ(prompter.events, QStringList{QStringLiteral("window: Printer Setup")});
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(pdfsIn(), QStringList{QStringLiteral("assetlist-print.pdf")});
        EXPECT_TRUE(w.lbl_Status->text().isEmpty());

        // Asked again; a new file chosen: the first unit's certificate there,
        // the second's beside it, and the window says so.
        QStringList offered;
        prompter.onDialog(printToPdfFile(tmp_.filePath(QStringLiteral("certificates.pdf")), &offered));
        QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
        EXPECT_EQ(prompter.events.size(), 2);
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(pdfsIn(), (QStringList{QStringLiteral("assetlist-print.pdf"), QStringLiteral("certificates (2).pdf"),
                                          QStringLiteral("certificates.pdf")}));
        EXPECT_EQ(w.lbl_Status->text(),
                  QStringLiteral("Printed to certificates.pdf, certificates (2).pdf in %1.").arg(folder));

        // Printed again without a dialog: new names, nothing replaced.
        const QDateTime firstWritten = QFileInfo(tmp_.filePath(QStringLiteral("certificates.pdf"))).lastModified();
        QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
        EXPECT_EQ(prompter.events.size(), 2);
        EXPECT_EQ(pdfsIn(), (QStringList{QStringLiteral("assetlist-print.pdf"), QStringLiteral("certificates (2).pdf"),
                                          QStringLiteral("certificates (3).pdf"), QStringLiteral("certificates (4).pdf"),
                                          QStringLiteral("certificates.pdf")}));
        EXPECT_EQ(QFileInfo(tmp_.filePath(QStringLiteral("certificates.pdf"))).lastModified(), firstWritten);
        EXPECT_EQ(w.lbl_Status->text(),
                  QStringLiteral("Printed to certificates (3).pdf, certificates (4).pdf in %1.").arg(folder));
        EXPECT_EQ(pdfText(tmp_.filePath(QStringLiteral("certificates (4).pdf"))).count(QLatin1Char('\f')), 2);
    }
    // The window opened again asks again before its first print.
    {
        frm_Reports_Inst_Runner w(rq);
        w.Form_Load();
        w.show();
        prompter.onDialog([](QDialog& d) {
            d.reject();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
        EXPECT_EQ(prompter.events.size(), 3);
        EXPECT_EQ(pdfsIn().size(), 5);
    }
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
    printer.setOutputFileName(fileBefore);
    printer.setOutputFormat(formatBefore);
}

// The calibration's certificates printed from the batch window after a
// print that failed, in one program: a disk that took no more (said with
// the file and the cause, for each unit), then a report that did not run;
// the next print goes through whole, to the name the printer was set up
// with. A disk that took no more once left the printer writing nothing
// until the program was started again; the word given in the dialog of a
// print whose report did not run was kept, and a later print replaced the
// file agreed to without asking.
TEST_P(BatchWindowTest, AfterAFailedPrintTheNextPrintIsWhole) {
    const BatchReportRequest rq = twoRecordsOfRows(*db_, reportDir_);
    const QString report = QDir(reportDir_).filePath(QStringLiteral("rows.rpt"));
    setProgramPrinter(nullptr);   // the program's own printer
    const QString fileBefore = programPrinter().outputFileName();
    const QString folder = QFileInfo(tmp_.path()).absoluteFilePath();
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    QStringList offered;
    const auto printedWhole = [&](const QString& name) {
        const QString text = pdfText(tmp_.filePath(name));
        EXPECT_EQ(text.count(QLatin1Char('\f')), 2) << name.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("Row 59"))) << name.toStdString();
    };

    // A disk that takes no more, either way.
    int n = 0;
    for (const FullDisk::Way way : FullDisk::kWays) {
        FullDisk disk(way, tmp_.filePath(QStringLiteral("limited")));
        QDir().mkpath(disk.folder());
        if (!disk.ok()) continue;
        SCOPED_TRACE(disk.name());
        const QString full = disk.filePath(QStringLiteral("certificates.pdf"));
        prompter.onDialog(printToPdfFile(full, &offered));
        prompter.events.clear();
        disk.whileFull([&] { w.mnuPrintSetup->trigger(); QTest::mouseClick(w.cmd_Print, Qt::LeftButton); });
        const QString cause = disk.isFileSystem() ? QStringLiteral("the disk is full")
                                                  : QStringLiteral("the file would be larger than the system allows");
        // One for each unit (the first unit's job gave its name back, and
        // the second's took it again).
        const QString said =
            QStringLiteral("message: The report %1 could not be printed.\r\n\r\nThe file %2 cannot be written: %3")
                .arg(report, full, cause);
        EXPECT_EQ(prompter.events, QStringList({QStringLiteral("window: Printer Setup"), said, said}));
        EXPECT_TRUE(QDir(disk.folder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        // Set up on an ordinary folder: both certificates, whole.
        const QString name = QStringLiteral("after-%1.pdf").arg(++n);
        prompter.onDialog(printToPdfFile(tmp_.filePath(name), &offered));
        w.mnuPrintSetup->trigger();
        QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
        printedWhole(name);
        printedWhole(QStringLiteral("after-%1 (2).pdf").arg(n));
        EXPECT_EQ(w.lbl_Status->text(),
                  QStringLiteral("Printed to %1, after-%2 (2).pdf in %3.").arg(name).arg(n).arg(folder));
    }

    // A report that does not run, after the user agreed in the dialog to
    // replace the file there.
    const QString agreed = tmp_.filePath(QStringLiteral("agreed.pdf"));
    {
        QFile f(agreed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    QFile::rename(report, report + QStringLiteral(".good"));
    {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TESSALY REPORT 1\n[Parameters]\n{?asset_ctag}\n[Dataset r]\n"
                "SELECT row_num, tset_step FROM zv.results WHERE ctag = {?asset_ctag}\n"
                "[Detail r]\nData = r\nHeight = 5\nText 0 0 50 5 : Row {row_num}\n");
    }
    prompter.onDialog(printToPdfFile(agreed, &offered));
    prompter.answer(tsl::platform::MsgAnswer::Yes);   // replace agreed.pdf
    prompter.events.clear();
    w.mnuPrintSetup->trigger();
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    ASSERT_EQ(prompter.events.size(), 4) << prompter.events.join('\n').toStdString();
    EXPECT_TRUE(prompter.events[2].startsWith(QStringLiteral("message: The report %1 could not be run.").arg(report)))
        << prompter.events[2].toStdString();
    // The report mended: printed without a dialog, beside the file agreed
    // to, which stays.
    QFile::remove(report);
    QFile::rename(report + QStringLiteral(".good"), report);
    prompter.events.clear();
    QTest::mouseClick(w.cmd_Print, Qt::LeftButton);
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join('\n').toStdString();
    QFile f(agreed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
    printedWhole(QStringLiteral("agreed (2).pdf"));
    printedWhole(QStringLiteral("agreed (3).pdf"));
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
    programPrinter().setOutputFileName(fileBefore);
}

TEST_P(BatchWindowTest, ACancelledPrinterSetupChangesNothing) {
    setRegister({{QStringLiteral("A"), QStringLiteral("a.rpt")}});
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    const QString tip = w.cmd_Print->toolTip();
    const bool enabled = w.cmd_Print->isEnabled();
    prompter.onDialog([](QDialog& d) { d.reject(); return int(QDialog::Rejected); });
    w.mnuPrintSetup->trigger();
    EXPECT_EQ(prompter.events.size(), 1);
    EXPECT_EQ(w.cmd_Print->toolTip(), tip);
    EXPECT_EQ(w.cmd_Print->isEnabled(), enabled);
    EXPECT_TRUE(prompter.messages.empty());
}

// In French and German the window speaks the user's language (its caption,
// its column captions, the report type) and shows the demo register's
// reports in full: "All steps of a calibration" is not cut. The reports'
// own names and descriptions stay as the register holds them.
TEST_P(BatchWindowTest, TheWindowIsInTheUsersLanguageAndShowsTheReportsInFull) {
    const struct {
        int language;
        const char* caption;
        QStringList headers;
        const char* type;
    } cases[] = {
        {3, "Rapports par lot...", {"Nom du rapport", "Description", "Auteur", "Type de rapport"}, "Fichier de rapport"},
        {4, "Stapelberichte...", {"Berichtsname", "Beschreibung", "Autor", "Berichtsart"}, "Berichtsdatei"},
    };
    for (const auto& c : cases) {
        const Language& l = kLanguages[c.language];
        switchTo(l);
        EventPrompter prompter;
        frm_Reports_Inst_Runner w(twoUnits());
        w.Form_Load();
        tsl::platform::placeOverOwner(w);
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        QStringList headers;
        for (int i = 0; i < w.ListView1->columnCount(); ++i) headers << w.ListView1->headerItem()->text(i);
        EXPECT_EQ(headers, c.headers);
        ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
        bool results = false;
        for (int i = 0; i < 2; ++i) {
            const QTreeWidgetItem* row = w.ListView1->topLevelItem(i);
            EXPECT_EQ(row->text(3), QString::fromUtf8(c.type));
            // The shipped report's name and description in the window's language.
            results = results || (row->text(0) == core::Translate(QStringLiteral("Calibration Results")) &&
                                  row->text(1) == core::Translate(QStringLiteral("All steps of a calibration")));
        }
        EXPECT_TRUE(results);
        const QStringList cut = clipped(&w, true);
        EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
        grab(&w, QStringLiteral("batch-reporting-demo"), l);
        w.close();
    }
    switchTo(kLanguages[0]);
}

TEST_P(BatchWindowTest, AnEmptyRegisterListsNothingAndPreviewStaysOff) {
    db_->exec(QStringLiteral("DELETE FROM zv.reports"));
    EventPrompter prompter;
    frm_Reports_Inst_Runner w(twoUnits());
    w.Form_Load();
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
    EXPECT_FALSE(w.cmd_Preview->isEnabled());
    EXPECT_TRUE(w.cmd_Print->isEnabled());
    // Print runs nothing, and says why.
    w.cmd_Print_Click();
    EXPECT_EQ(prompter.events, QStringList{QStringLiteral("message: No report is ticked: tick the reports to print "
                                                          "(Space ticks the highlighted report).")});
    EXPECT_TRUE(printedPages().isEmpty());
}

TEST_P(BatchWindowTest, TheRegistersRunTimeReportsAreCounted) {
    // The demo register: one report after a save or hibernation ('-1'), one
    // after a save only ('255'), one never.
    EXPECT_EQ(postCalibrationReportCount(*db_), 2);
    EXPECT_EQ(postCalibrationReportCount(*db_, true), 1);
    const std::vector<RegisterReport> listed = postCalibrationReports(*db_);
    ASSERT_EQ(listed.size(), 2u);
    db_->exec(QStringLiteral("UPDATE zv.reports SET Description = NULL WHERE FileName = 'rt_Results.rpt'"));
    bool found = false;
    for (const RegisterReport& r : postCalibrationReports(*db_))
        found = found || (r.fileName == QLatin1String("rt_Results.rpt") && r.description == r.fileName);
    EXPECT_TRUE(found) << "a row without a description is listed by its file name";
}

TSL_DB_TEST_SUITE(BatchWindowTest);

// --- End to end ----------------------------------------------------------------

namespace {

class BatchCertificateTest : public BatchWindowTest {
protected:
    // A calibration of a unit with its standard and result rows, as the
    // calibration save stores them.
    void storeCalibration(const QString& ctag, const QString& mtag, const QDate& date,
                          const QList<QStringList>& results) {
        auto tx = db_->begin();
        db_->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2323, C2307, C2311, C2312, "
                                 "C2320, C2321, cdsrc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {ctag, mtag, date.toString(Qt::ISODate), QStringLiteral("10:15:00"), QStringLiteral("Y"),
                   QStringLiteral("tech"), QStringLiteral("22.0"), QStringLiteral("41"), QStringLiteral("DMM 4-wire"),
                   QStringLiteral("1.0"), QStringLiteral("TSL")});
        db_->exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES (?, ?, ?)"),
                  {mtag, ctag, QStringLiteral("MSTD001")});
        int row = 0;
        for (const QStringList& r : results)
            db_->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, uut_ind, "
                                     "uut_ind_u, test_status, fsc, result_type, mtag, ctag) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {row++, r[0], r[1], r[2], QStringLiteral("V"), r[3], QStringLiteral("V"), r[4],
                       QStringLiteral(">pass<"), QStringLiteral("Numeric"), mtag, ctag});
        tx.commit();
    }
};

} // namespace

TEST_P(BatchCertificateTest, TheCertificateOfEachUnitNamesItsUnitAndItsResults) {
    const QDate today = QDate::currentDate();
    const QString k1 = QStringLiteral("{0F6C1B7E-2D41-4A4E-9E0B-4C1A9B7D1E01}");
    const QString k2 = QStringLiteral("{0F6C1B7E-2D41-4A4E-9E0B-4C1A9B7D1E02}");
    storeCalibration(k1, QStringLiteral("ME100"), today,
                     {{QStringLiteral("1"), QStringLiteral("DC Volts 10 V"), QStringLiteral("10.0000"),
                       QStringLiteral("10.0031"), QStringLiteral("Pass")},
                      {QStringLiteral("2"), QStringLiteral("DC Volts 1 V"), QStringLiteral("1.00000"),
                       QStringLiteral("0.99871"), QStringLiteral("Pass")}});
    storeCalibration(k2, QStringLiteral("ME101"), today,
                     {{QStringLiteral("1"), QStringLiteral("DC Volts 10 V"), QStringLiteral("10.0000"),
                       QStringLiteral("9.99642"), QStringLiteral("Pass")},
                      {QStringLiteral("2"), QStringLiteral("DC Volts 1 V"), QStringLiteral("1.00000"),
                       QStringLiteral("1.00458"), QStringLiteral("Fail")}});
    // The demo register, with the shipped certificate in the report folder;
    // the certificate alone is checked.
    for (const char* f : {"rt_Certificate.rpt", "rt_Results.rpt"})
        QFile::copy(shippedReport(QStringLiteral("reports/") + QString::fromLatin1(f)),
                    QDir(reportDir_).filePath(QString::fromLatin1(f)));
    // The east user, who calibrated them, runs the reports.
    auto east = connectAs(QStringLiteral("east"), QStringLiteral("east"));
    ASSERT_TRUE(east);
    core::session().MainConnection = east;
    core::session().SegregateOwner = QStringLiteral("EAST");

    EventPrompter prompter;
    QStringList pdfs;
    for (int i = 0; i < 2; ++i)
        prompter.onDialog([&, i](QDialog& d) {
            auto& w = dynamic_cast<frm_Report_Called&>(d);
            if (w.ReportViewer1->hasReport()) {
                pdfs << tmp_.filePath(QStringLiteral("certificate%1.pdf").arg(i + 1));
                writePdf(*w.ReportViewer1->report(), pdfs.last());
            }
            return int(QDialog::Rejected);
        });
    BatchReportRequest rq;
    rq.units = {QStringLiteral("E-100"), QStringLiteral("E-101")};
    rq.savedCTags = {k1, k2};
    frm_Reports_Inst_Runner w(rq);
    w.Form_Load();
    w.show();
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        if (w.ListView1->topLevelItem(i)->text(0) == QLatin1String("Calibration Certificate")) clickCheckBox(w.ListView1, i);
    QTest::mouseClick(w.cmd_Preview, Qt::LeftButton);
    ASSERT_EQ(pdfs.size(), 2) << prompter.events.join(QLatin1Char('\n')).toStdString();
    const QString first = squeezed(pdfText(pdfs[0]));
    const QString second = squeezed(pdfText(pdfs[1]));
    EXPECT_TRUE(first.contains(QLatin1String("E-100"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QLatin1String("E87-100"))) << first.toStdString();   // its serial number
    EXPECT_TRUE(first.contains(QLatin1String("10.0031"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QLatin1String("0.99871"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QLatin1String("E-101"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QLatin1String("E-101"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QLatin1String("9.99642"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QLatin1String("1.00458"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QLatin1String("10.0031"))) << second.toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.events.join(QLatin1Char('\n')).toStdString();
}

TSL_DB_TEST_SUITE(BatchCertificateTest);
