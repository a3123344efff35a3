// The report browser: its list of report files (all or the run-time ones,
// without regard to letter case), Preview by the button, a double click and
// Enter, the asset and calibration prompts of a certificate, and one run at
// a time.
#include "report_test_support.h"
#include "report_windows_support.h"

#include "reports/report_browser.h"
#include "reports/report_layout.h"
#include "reports/ui/frm_Reports_Browser.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_view.h"

#include "core/ui/asset_prompt.h"
#include "core/ui/select_dates.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "schema/grow.h"

#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QPushButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tsl::reports;
using namespace tsl::test;

namespace {

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

QStringList listed(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

} // namespace

TEST(ReportBrowserFiles, RunTimeReportsMatchWithoutRegardToCase) {
    QTemporaryDir dir;
    for (const char* f : {"RT_Cert.rpt", "cert.rpt", "rows.RPT", "rt_results.Rpt", "notes.txt", "rt_x.rpt.bak"})
        touch(dir.filePath(QString::fromLatin1(f)));
    QDir(dir.path()).mkdir(QStringLiteral("rt_folder.rpt"));
    EXPECT_EQ(reportFilesOf(dir.path(), kAllReportsPattern),
              (QStringList{QStringLiteral("cert.rpt"), QStringLiteral("rows.RPT"), QStringLiteral("RT_Cert.rpt"),
                           QStringLiteral("rt_results.Rpt")}));
    EXPECT_EQ(reportFilesOf(dir.path(), kRunTimeReportsPattern),
              (QStringList{QStringLiteral("RT_Cert.rpt"), QStringLiteral("rt_results.Rpt")}));
    EXPECT_TRUE(reportFilesOf(dir.filePath(QStringLiteral("missing")), kAllReportsPattern).isEmpty());
    EXPECT_TRUE(reportFilesOf(QString(), kAllReportsPattern).isEmpty());
}

namespace {

class ReportBrowserTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db_ = makeDatabase(Content::Demo);
        ASSERT_TRUE(db_);
        auto east = connectAs(QStringLiteral("east"), QStringLiteral("east"));
        ASSERT_TRUE(east);
        tsl::core::session().MainConnection = east;
        tsl::core::session().SegregateOwner = QStringLiteral("EAST");
        tsl::core::globals().ReportDirectory = dir_.path();
        for (const char* f : {"rt_Certificate.rpt", "AssetList.rpt"})
            QFile::copy(shippedReport(QStringLiteral("reports/") + QString::fromLatin1(f)),
                        dir_.filePath(QString::fromLatin1(f)));
    }

    // The asset prompt: types the number, chooses the scope, presses OK.
    static tsl::platform::ScriptedPrompter::DialogDriver asset(const QString& number, bool mostRecent,
                                                                bool* refused = nullptr) {
        return [=](QDialog& d) {
            auto& p = dynamic_cast<tsl::core::frm_AssetPrompt&>(d);
            p.Combo1->lineEdit()->selectAll();
            QTest::keyClicks(p.Combo1->lineEdit(), number);
            QTest::mouseClick(p.Opt_ReportScope[mostRecent ? 0 : 1], Qt::LeftButton);
            QTest::mouseClick(p.OKButton, Qt::LeftButton);
            if (refused) {
                // Still open, saying so; then Cancel.
                *refused = p.isVisible() && p.lblAcceptance->isVisible() &&
                           p.lblAcceptance->text() == QLatin1String("Asset number cannot be located. Try again!");
                QTest::mouseClick(p.CancelButton, Qt::LeftButton);
            }
            return p.result();
        };
    }

    std::shared_ptr<tsl::platform::Database> db_;
    QTemporaryDir dir_;
};

void select(frm_Reports_Browser& w, const QString& file) {
    const auto found = w.File1->findItems(file, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << file.toStdString();
    w.File1->setCurrentItem(found.first());
}

} // namespace

TEST_P(ReportBrowserTest, ListsTheFolderAndItsRunTimeReports) {
    touch(dir_.filePath(QStringLiteral("RT_Cert.rpt")));
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Report Browser..."));
    EXPECT_TRUE(w.Option1->isChecked());
    // The folder's, and the shipped results the folder does not replace.
    EXPECT_EQ(listed(w.File1), (QStringList{QStringLiteral("AssetList.rpt"), QStringLiteral("RT_Cert.rpt"),
                                            QStringLiteral("rt_Certificate.rpt"), QStringLiteral("rt_Results.rpt")}));
    EXPECT_EQ(w.File1->currentRow(), 0);
    clickOption(w.Option2);
    EXPECT_EQ(listed(w.File1), (QStringList{QStringLiteral("RT_Cert.rpt"), QStringLiteral("rt_Certificate.rpt"),
                                            QStringLiteral("rt_Results.rpt")}));
    EXPECT_EQ(w.File1->currentItem()->text(), QStringLiteral("RT_Cert.rpt"));
    EXPECT_TRUE(w.File1->hasFocus());
    clickOption(w.Option1);
    EXPECT_EQ(w.File1->count(), 4);
    EXPECT_TRUE(prompter.events.isEmpty());
}

// The laboratory's report folder holding one report of its own: the browser
// lists what a calibration would print, that report and every shipped one
// (the certificate among them, printed again from the browser), each once.
TEST_P(ReportBrowserTest, AFolderWithOneReportOfItsOwnStillOffersTheShippedOnes) {
    QTemporaryDir own;
    tsl::core::globals().ReportDirectory = own.path();
    ASSERT_TRUE(QFile::copy(shippedReport(QStringLiteral("reports/AssetList.rpt")),
                            own.filePath(QStringLiteral("rt_Lab Sheet.rpt"))));
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    EXPECT_EQ(listed(w.File1), (QStringList{QStringLiteral("AssetList.rpt"), QStringLiteral("rt_Certificate.rpt"),
                                            QStringLiteral("rt_Lab Sheet.rpt"), QStringLiteral("rt_Results.rpt")}));
    clickOption(w.Option2);
    EXPECT_EQ(listed(w.File1), (QStringList{QStringLiteral("rt_Certificate.rpt"), QStringLiteral("rt_Lab Sheet.rpt"),
                                            QStringLiteral("rt_Results.rpt")}));
    select(w, QStringLiteral("rt_Certificate.rpt"));
    prompter.onDialog(asset(QStringLiteral("E-100"), true));
    QTest::mouseClick(w.cmd_Run, Qt::LeftButton);
    EXPECT_FALSE(prompter.events.join('|').contains(QLatin1String("Cannot find file"))) << prompter.events.join('|').toStdString();
    EXPECT_TRUE(w.ReportViewer1->hasReport());
    // With the report folder the shipped one, each is listed once.
    tsl::core::globals().ReportDirectory = tsl::core::shippedReportFolder();
    frm_Reports_Browser plain;
    plain.Form_Load();
    EXPECT_EQ(listed(plain.File1), (QStringList{QStringLiteral("AssetList.rpt"), QStringLiteral("rt_Certificate.rpt"),
                                                QStringLiteral("rt_Results.rpt")}));
}

// Nothing to run where neither the report folder nor the shipped one holds
// a report.
TEST_P(ReportBrowserTest, AnEmptyFolderOffersNothingToRun) {
    QTemporaryDir empty;
    tsl::core::globals().ReportDirectory = empty.path();
    tsl::core::setProgramFolder(empty.path());
    const std::shared_ptr<void> restore(nullptr, [](void*) { tsl::core::setProgramFolder({}); });
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    EXPECT_EQ(w.File1->count(), 0);
    QTest::mouseClick(w.cmd_Run, Qt::LeftButton);
    doubleClick(w.File1->viewport(), QPoint(10, 10));
    QTest::keyClick(w.File1, Qt::Key_Return);
    EXPECT_TRUE(prompter.events.isEmpty());
    EXPECT_FALSE(w.ReportViewer1->hasReport());
}

TEST_P(ReportBrowserTest, AReportWithoutACalibrationRunsAtOnceOnEnter) {
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    select(w, QStringLiteral("AssetList.rpt"));
    QTest::keyClick(w.File1, Qt::Key_Return);
    EXPECT_TRUE(prompter.events.isEmpty());
    ASSERT_TRUE(w.ReportViewer1->hasReport());
    EXPECT_TRUE(w.ReportViewer1->report()->pageText(0).contains(QLatin1String("E-100")));
    EXPECT_FALSE(w.ReportRunning);
}

TEST_P(ReportBrowserTest, AnUnknownAssetKeepsThePromptOpenAndCancelStopsQuietly) {
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    select(w, QStringLiteral("rt_Certificate.rpt"));
    bool refused = false;
    prompter.onDialog(asset(QStringLiteral("NO-SUCH-1"), true, &refused));
    QTest::mouseClick(w.cmd_Run, Qt::LeftButton);
    EXPECT_TRUE(refused);
    EXPECT_EQ(prompter.events, QStringList{QStringLiteral("window: Select item...")});
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(w.ReportViewer1->hasReport());
    EXPECT_FALSE(w.ReportRunning);

    // Preview works again: the most recent calibration of E-100.
    prompter.onDialog(asset(QStringLiteral("E-100"), true));
    QTest::mouseClick(w.cmd_Run, Qt::LeftButton);
    ASSERT_TRUE(w.ReportViewer1->hasReport());
    const QString current = db_->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = '1'"))
                                .toString();
    ASSERT_FALSE(current.isEmpty());
    EXPECT_TRUE(w.ReportViewer1->report()->pageText(0).contains(QStringLiteral("Record ") + current));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_P(ReportBrowserTest, DoubleClickingTheThirdDateShowsTheThirdCalibration) {
    const tsl::platform::RowSet cals = db_->select(
        QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' ORDER BY C2339 DESC, C2301 DESC, C2333 DESC"));
    ASSERT_EQ(cals.rowCount(), 3);
    const QString third = cals.text(2, QStringLiteral("ctag"));
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    select(w, QStringLiteral("rt_Certificate.rpt"));
    int secondRuns = 0;
    prompter.onDialog(asset(QStringLiteral("E-100"), false));
    prompter.onDialog([&](QDialog& d) {
        auto& dates = dynamic_cast<tsl::core::frm_SelectDates&>(d);
        // A run is under way: another Preview, double click or Enter starts none.
        EXPECT_TRUE(w.ReportRunning);
        const int before = prompter.events.size();
        w.cmd_Run_Click();
        w.File1_DblClick();
        QTest::keyClick(w.File1, Qt::Key_Return);
        secondRuns = prompter.events.size() - before;
        const QRect r = dates.List1->visualItemRect(dates.List1->item(2));
        doubleClick(dates.List1->viewport(), r.center());
        return dates.result();
    });
    doubleClick(w.File1->viewport(), w.File1->visualItemRect(w.File1->currentItem()).center());
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(prompter.events, (QStringList{QStringLiteral("window: Select item..."),
                                            QStringLiteral("window: Select date of calibration...")}));
    ASSERT_TRUE(w.ReportViewer1->hasReport());
    EXPECT_TRUE(w.ReportViewer1->report()->pageText(0).contains(QStringLiteral("Record ") + third))
        << w.ReportViewer1->report()->pageText(0).toStdString();
    EXPECT_FALSE(w.ReportRunning);
}

TEST_P(ReportBrowserTest, AReportDeletedAfterItWasListedSaysSoAndTheNextPreviewWorks) {
    // A report of the laboratory's own (a shipped one of the same name would
    // stand in for it).
    ASSERT_TRUE(QFile::copy(dir_.filePath(QStringLiteral("AssetList.rpt")), dir_.filePath(QStringLiteral("Mine.rpt"))));
    EventPrompter prompter;
    frm_Reports_Browser w;
    w.Form_Load();
    showActive(w);
    select(w, QStringLiteral("Mine.rpt"));
    QFile::remove(dir_.filePath(QStringLiteral("Mine.rpt")));
    QTest::mouseClick(w.cmd_Run, Qt::LeftButton);
    EXPECT_EQ(prompter.events,
              QStringList{QStringLiteral("message: Cannot find file %1.").arg(dir_.filePath(QStringLiteral("Mine.rpt")))});
    EXPECT_FALSE(w.ReportRunning);
    select(w, QStringLiteral("rt_Certificate.rpt"));
    prompter.onDialog(asset(QStringLiteral("E-100"), true));
    QTest::mouseClick(w.cmd_Run, Qt::LeftButton);
    EXPECT_TRUE(w.ReportViewer1->hasReport());
}

// A list of several hundred instruments with the row limit lifted: every
// page laid out as it is shown, each with the table heading and "Page n of
// N", every instrument once and in order, the same printed; and the report
// with everything it read is let go when the browser closes.
// The preview is printed and saved by the keyboard alone: Enter in the list
// shows the report, Tab reaches Print and Save as PDF, Ctrl+P prints from
// the list, and the Alt letters of the two are their own in the window.
TEST_P(ReportBrowserTest, ThePreviewIsPrintedAndSavedByTheKeyboard) {
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("list.pdf")));
    setProgramPrinter(&printer);
    EventPrompter prompter;
    int printDialogs = 0;
    auto print = [&](QDialog& d) {
        printDialogs += d.windowTitle() != QLatin1String("Report Browser...");
        return int(QDialog::Accepted);
    };
    prompter.onDialog([&](QDialog& d) {
        auto& w = dynamic_cast<frm_Reports_Browser&>(d);
        showActive(w);
        select(w, QStringLiteral("AssetList.rpt"));
        w.File1->setFocus();
        QTest::keyClick(w.File1, Qt::Key_Return);
        ReportView* v = w.ReportViewer1;
        EXPECT_TRUE(v->hasReport());
        // Tab from the list reaches both commands.
        w.File1->setFocus();
        QSet<QWidget*> reached;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        EXPECT_TRUE(reached.contains(v->cmd_Print));
        EXPECT_TRUE(reached.contains(v->cmd_SavePdf));
        // Space on Print, Ctrl+P in the list, Alt+R.
        prompter.onDialog(print);
        v->cmd_Print->setFocus();
        QTest::keyClick(v->cmd_Print, Qt::Key_Space);
        EXPECT_EQ(printDialogs, 1);
        prompter.onDialog(print);
        w.File1->setFocus();
        QTest::keyClick(w.File1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(printDialogs, 2);
        prompter.onDialog(print);
        QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
        for (int i = 0; i < 100 && printDialogs < 3; ++i) QTest::qWait(10);
        EXPECT_EQ(printDialogs, 3);
        // Alt+D saves it.
        prompter.file(out.filePath(QStringLiteral("saved.pdf")));
        // (Offscreen, the browser is not made the active window again after
        // a print, as a desktop's window manager makes it.)
        QApplication::setActiveWindow(&w);
        QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
        for (int i = 0; i < 100 && prompter.fileRequests.empty(); ++i) QTest::qWait(10);
        EXPECT_EQ(prompter.fileRequests.size(), 1u);
        return int(QDialog::Rejected);
    });
    ShowReportBrowser(nullptr);
    setProgramPrinter(nullptr);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(prompter.errorWindows.isEmpty());
    EXPECT_TRUE(pdfText(printer.outputFileName()).contains(QLatin1String("Asset List")));
    EXPECT_TRUE(pdfText(out.filePath(QStringLiteral("saved.pdf"))).contains(QLatin1String("Asset List")));
}

TEST_P(ReportBrowserTest, ALongListIsShownAndPrintedAcrossPagesAndLetGoWhenTheBrowserCloses) {
    tsl::schema::GrowthSize size;
    size.assets = 900;
    size.calibrations = 600;
    tsl::schema::growDemo(*db_, size, QDate(2090, 6, 1));
    tsl::core::globals().ReportRowLimit = 0;
    // The user's instruments in the list's order.
    auto east = tsl::core::session().MainConnection;
    const tsl::platform::RowSet listed = east->select(
        QStringLiteral("SELECT I4201 FROM %1 ORDER BY I4240, I4201")
            .arg(east->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("inventory"))));
    QStringList numbers;
    for (int r = 0; r < listed.rowCount(); ++r) numbers << listed.text(r, QStringLiteral("I4201"));
    ASSERT_GT(numbers.size(), 400);
    const QSet<QString> known(numbers.begin(), numbers.end());
    ASSERT_EQ(known.size(), numbers.size());

    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("list.pdf")));
    setProgramPrinter(&printer);
    EventPrompter prompter;
    std::weak_ptr<PagePlan> plan;
    int pages = 0;
    prompter.onDialog([&](QDialog& d) {
        auto& w = dynamic_cast<frm_Reports_Browser&>(d);
        showActive(w);
        select(w, QStringLiteral("AssetList.rpt"));
        QTest::keyClick(w.File1, Qt::Key_Return);
        ReportView* v = w.ReportViewer1;
        if (!v->hasReport()) {
            ADD_FAILURE() << "no report shown";
            return int(QDialog::Rejected);
        }
        plan = v->report()->plan;
        pages = v->pageCount();
        EXPECT_GE(pages, 10);
        EXPECT_EQ(v->lbl_PageCount->text(), QStringLiteral("/ %1").arg(pages));
        QStringList shown;
        for (int p = 0; p < pages; ++p) {
            const QString text = v->report()->pageText(p);
            const QStringList lines = text.split(QLatin1Char('\n'));
            EXPECT_EQ(lines.value(0), QStringLiteral("Asset List")) << p;
            EXPECT_TRUE(lines.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages))) << p;
            const qsizetype before = shown.size();
            for (const QString& line : lines)
                if (known.contains(line)) shown << line;
            // A page with rows of the list has the table's heading.
            if (shown.size() > before)
                EXPECT_TRUE(lines.contains(QStringLiteral("Manufacturer and model"))) << p << "\n" << text.toStdString();
        }
        EXPECT_EQ(shown, numbers);
        // The last page, by the keys, as the user pages.
        v->setFocus();
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(v->currentPage(), pages - 1);
        EXPECT_EQ(v->sp_Page->value(), pages);
        EXPECT_FALSE(v->shownPageImage().isNull());
        // Printed whole.
        prompter.onDialog([](QDialog&) { return int(QDialog::Accepted); });
        QTest::mouseClick(v->cmd_Print, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    ShowReportBrowser(nullptr);
    setProgramPrinter(nullptr);
    EXPECT_TRUE(prompter.messages.empty());
    // The report, its rows and pages went with the browser.
    EXPECT_TRUE(plan.expired());

    const QString printed = squeezed(pdfText(printer.outputFileName()));
    EXPECT_EQ(printed.count(QLatin1Char('\f')), pages);
    EXPECT_TRUE(printed.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    qsizetype at = 0;
    int found = 0;
    for (const QString& n : numbers) {
        const qsizetype next = printed.indexOf(n + QLatin1Char(' '), at);
        if (next < 0) {
            ADD_FAILURE() << n.toStdString() << " is not printed after the one before it";
            break;
        }
        at = next + n.size();
        ++found;
    }
    EXPECT_EQ(found, numbers.size());
}

TSL_DB_TEST_SUITE(ReportBrowserTest);
