// A technician's calibration day through the program's real windows, on
// both engines: two units set up with two standards, some readings typed and
// the rest left blank, Hibernate, the window closed; then each unit resumed
// in a new calibration window, its readings finished (a failed one, a
// marginal one, one against an actual value, an averaged one, a note), Save
// with the post-calibration prompts, and its certificate printed to a PDF
// file through the printer dialog, as on a PC without a printer. No
// error window may appear on the way; what is stored is checked at the end.
#include "../reports/report_test_support.h"
#include "../reports/report_windows_support.h"
#include "../calibration/cal_support.h"
#include "journey_support.h"
#include "dialog_check.h"

#include "core/ui/row_chooser.h"
#include "datasheet/store.h"
#include "reports/report_paint.h"
#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "viewer/results.h"
#include "viewer/ui/frm_view_results.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ui/worksheet_commands.h"
#include "settings_folder.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <map>

using namespace tsl;
using platform::MsgAnswer;
namespace WsCol = ws::WsCol;

namespace {

const QString kDatasheet = QStringLiteral("DMM 4-wire");   // the default datasheet of E-100 and E-101

// The datasheet's rows: a label, six DC steps, a yes/no step.
enum Row { Label = 0, V10, V1, MV100, V5, V2, V20, Display };

class CalibrationDayTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        storeDatasheet();
        for (const char* f : {"rt_Certificate.rpt", "rt_Results.rpt"})
            ASSERT_TRUE(QFile::copy(test::shippedReport(QStringLiteral("reports/") + QString::fromLatin1(f)),
                                    QDir(reportDir).filePath(QString::fromLatin1(f))));
        reports::resetReportInfo();
        reports::frm_Report_Called::setScreenHeightTwips(11520);
        // The demo's history stays out of what this test looks at.
        lastBefore = owner->scalar(QStringLiteral("SELECT max(calseq) FROM zv.calibration")).toLongLong();
    }
    void TearDown() override {
        reports::frm_Report_Called::setScreenHeightTwips(0);
        reports::resetReportInfo();
        JourneyTest::TearDown();
    }

    void storeDatasheet() {
        std::vector<test::CalStep> steps = {{7, nullptr, "DC voltage", nullptr, nullptr, nullptr, nullptr, 0},
                                            {1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3},
                                            {1, "2", "DC volts 1 V", "1", "V", "0.995", "1.005", 4},
                                            {1, "3", "DC volts 100 mV", "100", "mV", "99.90", "100.10", 2},
                                            {1, "4", "DC volts 5 V", "5", "V", "4.990", "5.010", 3},
                                            {1, "5", "DC volts 2 V", "2", "V", "1.980", "2.020", 3},
                                            {1, "6", "DC volts 20 V", "20", "V", "19.980", "20.020", 3},
                                            {4, "7", "Display readable?", nullptr, nullptr, nullptr, nullptr, 0}};
        if (firmwareStep) steps.push_back({9, "8", "Enter the firmware version", nullptr, nullptr, nullptr, nullptr, 0});
        const ds::Datasheet d = test::datasheetOf(kDatasheet, QStringLiteral("2.0"), steps);
        ASSERT_TRUE(ds::DatasheetStore(*owner).save(d, {}).ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
    }

    void type(cal::frm_RunTime& w, int row, int col, const QString& text) { test::typeReading(w, row, col, text); }

    // Resume on the Setup tab: the chooser of hibernated calibrations
    // answered with the row of the asset.
    void resume(cal::frm_RunTime& w, const QString& asset) {
        prompter.onDialog([asset](QDialog& d) {
            auto* chooser = dynamic_cast<core::frmGrid_Selection*>(&d);
            if (!chooser) {
                ADD_FAILURE() << "not the chooser: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTableView* g = chooser->grid();
            int row = -1;
            for (int r = 0; r < g->model()->rowCount(); ++r)
                for (int c = 0; c < g->model()->columnCount(); ++c)
                    if (g->model()->index(r, c).data().toString() == asset) row = r;
            if (row < 0) {
                ADD_FAILURE() << asset.toStdString() << " is not listed";
                return int(QDialog::Rejected);
            }
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 0)).center());
            QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
            return d.result();
        });
        ASSERT_TRUE(w.cmd_GetHibernatedCalibrations->isVisible());
        QTest::mouseClick(w.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
        ASSERT_EQ(w.setup().unitAssets(), QStringList{asset});
    }

    // An averaged reading: Ctrl+A on the cell, the readings typed into the
    // averaging dialog, OK.
    void average(cal::frm_RunTime& w, int row, int col, const QStringList& readings) {
        prompter.onDialog([readings](QDialog& d) {
            auto* dlg = dynamic_cast<ws::frm_AvgReadings_2*>(&d);
            if (!dlg) {
                ADD_FAILURE() << "not the averaging dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            for (const QString& r : readings) {
                dlg->nb_Reading->selectAll();
                QTest::keyClicks(dlg->nb_Reading, r);
                QTest::keyClick(dlg->nb_Reading, Qt::Key_Return);
            }
            QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
            return d.result();
        });
        clickCell(w, 1, row, col);
        QTest::keyClick(w.Grid->pane(1), Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }

    // A note on a reading: the cell clicked, the Note button, the text typed.
    void note(cal::frm_RunTime& w, int row, int col, const QString& text) {
        prompter.onDialog([text](QDialog& d) {
            auto* dlg = dynamic_cast<ws::NoteDialog*>(&d);
            if (!dlg) {
                ADD_FAILURE() << "not the note dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTest::keyClicks(dlg->edit, text);
            QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d.result();
        });
        clickCell(w, 1, row, col);
        ASSERT_TRUE(w.cmd_Comments->isEnabled());
        QTest::mouseClick(w.cmd_Comments, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // The records this test wrote for an asset, oldest first.
    struct Record {
        QString ctag, result, hibernated;
        int fails = 0, marginal = 0;
    };
    std::vector<Record> recordsOf(const QString& asset) {
        const platform::RowSet r = owner->select(
            QStringLiteral("SELECT c.ctag, c.C2323, c.C2363, c.C2347, c.C2350 FROM zv.calibration c "
                           "JOIN zv.inventory i ON i.mtag = c.mtag WHERE i.I4201 = ? AND c.calseq > ? ORDER BY c.calseq"),
            {asset, lastBefore});
        std::vector<Record> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out.push_back({r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString(),
                           r.value(i, 3).toInt(), r.value(i, 4).toInt()});
        return out;
    }
    // A column of the result row of a step ("1" ... "7") of a record.
    QString result(const QString& ctag, const char* step, const char* column) {
        return owner
            ->scalar(QStringLiteral("SELECT %1 FROM zv.results WHERE ctag = ? AND test_step = ?").arg(QLatin1String(column)),
                     {ctag, QString::fromLatin1(step)})
            .toString();
    }

    qint64 lastBefore = 0;
    bool firmwareStep = false;
};

TEST_P(CalibrationDayTest, SetUpHibernateResumeFinishSaveAndCertify) {
    start(QStringLiteral("tech"));

    // ---- Morning: two units, a standard, the first readings ----------------
    cal::frm_RunTime& first = openCalibration();
    enterInto(first.tb_AssetNumber, QStringLiteral("E-100, E-101"));
    ASSERT_EQ(first.setup().unitAssets(), (QStringList{"E-100", "E-101"}));
    EXPECT_EQ(first.lbl_DatasheetToUse->text(), kDatasheet);
    enterInto(first.tb_STD, QStringLiteral("STD-001, STD-004"));
    ASSERT_EQ(first.setup().standardAssets(), (QStringList{"STD-001", "STD-004"})) << messages().toStdString();
    clickTab(first, 1);
    ASSERT_EQ(first.currentTab(), 1) << messages().toStdString();
    const int a = first.worksheet().FirstUUTCol, b = a + 2;
    type(first, V10, a, QStringLiteral("10.012"));
    type(first, MV100, a, QStringLiteral("100.02"));
    type(first, V10, b, QStringLiteral("9.996"));
    ASSERT_FALSE(first.cmd_PopSave->isEnabled());
    ASSERT_TRUE(first.cmd_SavePartial->isEnabled());

    // Hibernate: the question, the prompts, two hibernation records.
    prompter.answer(MsgAnswer::OK);
    answerSaveDialog();
    QTest::mouseClick(first.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        const auto recs = recordsOf(asset);
        ASSERT_EQ(recs.size(), 1u) << asset.toStdString();
        EXPECT_EQ(recs[0].result, QStringLiteral("I"));
        EXPECT_EQ(recs[0].hibernated, QStringLiteral("h"));
    }
    const QString hibernated100 = recordsOf(QStringLiteral("E-100"))[0].ctag;
    EXPECT_EQ(result(hibernated100, "1", "uut_ind"), QStringLiteral("10.012"));
    EXPECT_EQ(result(hibernated100, "2", "test_status"), QStringLiteral("Incomplete"));
    // The window is closed for the day.
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << messages().toStdString();

    // ---- Afternoon: each unit resumed, finished, saved and certified ------
    struct Finish {
        QString asset;
        QString fail, marginal, againstActual, actual;
        QStringList averaged;
        QString average, note, pdf;
    };
    const Finish units[] = {
        {QStringLiteral("E-100"), QStringLiteral("1.0062"), QStringLiteral("5.008"), QStringLiteral("2.012"),
         QStringLiteral("2.003"), {QStringLiteral("20.004"), QStringLiteral("20.006")}, QStringLiteral("20.005"),
         QStringLiteral("Leads re-seated"), QStringLiteral("E-100.pdf")},
        {QStringLiteral("E-101"), QStringLiteral("0.9932"), QStringLiteral("4.992"), QStringLiteral("1.991"),
         QStringLiteral("1.995"), {QStringLiteral("19.997"), QStringLiteral("19.999")}, QStringLiteral("19.998"),
         QStringLiteral("Display dim at first"), QStringLiteral("E-101.pdf")},
    };
    cal::frm_RunTime& w = openCalibration();
    EXPECT_EQ(w.lbl_Hibernated->text(), QStringLiteral("There are 2 calibrations in hibernation"));
    for (const Finish& u : units) {
        SCOPED_TRACE(u.asset.toStdString());
        if (&u != &units[0]) {
            QTest::mouseClick(w.cmd_New, Qt::LeftButton);
            QCoreApplication::processEvents();
            ASSERT_EQ(w.currentTab(), 0);
        }
        resume(w, u.asset);
        const int c = w.worksheet().FirstUUTCol;
        // What the morning typed is back; the blank steps are still blank.
        EXPECT_EQ(w.worksheet().cellText(V10, c), u.asset == QLatin1String("E-100") ? "10.012" : "9.996");
        EXPECT_EQ(w.setup().standardAssets(), (QStringList{"STD-001", "STD-004"}));
        EXPECT_TRUE(w.worksheet().cellText(V1, c).isEmpty());

        setActual(w, V2, u.actual);
        EXPECT_TRUE(w.worksheet().cellText(V2, WsCol::TestValue).startsWith(QLatin1Char('@')))
            << w.worksheet().cellText(V2, WsCol::TestValue).toStdString();
        type(w, V1, c, u.fail);
        if (u.asset == QLatin1String("E-101")) type(w, MV100, c, QStringLiteral("99.97"));
        type(w, V5, c, u.marginal);
        type(w, V2, c, u.againstActual);
        average(w, V20, c, u.averaged);
        EXPECT_EQ(w.worksheet().cellText(V20, c), u.average);
        note(w, MV100, c, u.note);
        type(w, Display, c, QStringLiteral("Y"));
        EXPECT_EQ(w.worksheet().mark(V1, c), QStringLiteral("fail"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();

        // On the server, the second unit's session is ended while the
        // readings wait (a restart over lunch): Save goes through as ever.
        if (isPostgres() && &u != &units[0]) ASSERT_TRUE(endServerSession(*core::session().MainConnection));

        // Save: the unit failed; no As-Left readings now. The prompts.
        prompter.answer(MsgAnswer::No);
        answerSaveDialog(QStringLiteral("22.0"), QStringLiteral("40"));
        const size_t asked = prompter.messages.size();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(prompter.messages.size(), asked + 1);
        EXPECT_TRUE(prompter.messages.back().text.contains(QLatin1String("has failed"))) << messages().toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();

        // Stored: the hibernation record and the calibration record, with
        // the counts and every reading, its condition, actual value, average
        // and note.
        const auto recs = recordsOf(u.asset);
        ASSERT_EQ(recs.size(), 2u);
        const Record& saved = recs[1];
        EXPECT_EQ(saved.result, QStringLiteral("N"));
        EXPECT_TRUE(saved.hibernated.isEmpty());
        EXPECT_EQ(saved.fails, 1);
        EXPECT_EQ(saved.marginal, 1);
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.standards WHERE ctag = ?"), {saved.ctag}).toInt(), 2);
        EXPECT_EQ(result(saved.ctag, "2", "uut_ind"), u.fail);
        EXPECT_EQ(result(saved.ctag, "2", "condition"), QStringLiteral("Notify User"));
        EXPECT_EQ(result(saved.ctag, "4", "uut_ind"), u.marginal);
        EXPECT_EQ(result(saved.ctag, "4", "condition"), QStringLiteral("Marginal"));
        EXPECT_EQ(result(saved.ctag, "5", "sys_actual"), u.actual);
        EXPECT_EQ(result(saved.ctag, "5", "uut_ind"), u.againstActual);
        EXPECT_EQ(result(saved.ctag, "6", "uut_ind"), u.average);
        EXPECT_EQ(result(saved.ctag, "6", "num_meas"), QStringLiteral("2"));
        EXPECT_EQ(result(saved.ctag, "3", "remark"), u.note);
        EXPECT_EQ(result(saved.ctag, "7", "test_status"), QStringLiteral("Pass"));
        // The prompts' temperature, kept for the next calibration.
        EXPECT_EQ(platform::UserSettings().value(QStringLiteral("Environment/Temp"), QString()).toDouble(), 22.0);

        // The certificate names the unit and shows every reading typed, and
        // the actual value the 2 V step was read against (in the Nominal
        // column, the applied value may stand on a line of its own).
        const QString text = printCertificate(w, u.pdf).simplified();
        QStringList expected = {u.asset, QStringLiteral("STD-001"), QStringLiteral("STD-004"), u.fail, u.marginal,
                                QStringLiteral("2 V, applied"), u.actual + QStringLiteral(" V"), u.againstActual, u.average,
                                u.asset == QLatin1String("E-100") ? QStringLiteral("10.012") : QStringLiteral("9.996"),
                                u.asset == QLatin1String("E-100") ? QStringLiteral("100.02") : QStringLiteral("99.97")};
        for (const QString& e : expected) EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    }
    // ---- Evening: the day's results looked over in the results viewer ----
    const size_t messagesBefore = prompter.messages.size();
    // The calibration window closed, the main window's menus are back.
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << messages().toStdString();
    QApplication::setActiveWindow(main.get());
    QTest::keyClick(main.get(), Qt::Key_R, Qt::ControlModifier);
    QCoreApplication::processEvents();
    viewer::frm_View_Results* results = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* v = qobject_cast<viewer::frm_View_Results*>(sub->widget())) results = v;
    ASSERT_TRUE(results) << messages().toStdString() << errors().toStdString();
    for (const Finish& u : units) {
        SCOPED_TRACE(u.asset.toStdString());
        results->Test_UUT->lineEdit()->clear();
        QTest::keyClicks(results->Test_UUT, u.asset);
        QTest::keyClick(results->Test_UUT, Qt::Key_Return);
        QCoreApplication::processEvents();
        // "Most Recent": the record saved this afternoon, every step of it.
        const viewer::ResultsModel* m = results->resultsModel();
        const QString saved = recordsOf(u.asset).back().ctag;
        EXPECT_EQ(m->rowCount(),
                  owner->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE ctag = ?"), {saved}).toInt());
        QStringList cells;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) cells << m->text(r, c);
        for (const QString& e : {u.fail, u.marginal, u.average})
            EXPECT_TRUE(cells.contains(e)) << e.toStdString() << "\n" << cells.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    }
    // The viewer said nothing: each unit had its records and a current one.
    EXPECT_EQ(prompter.messages.size(), messagesBefore) << messages().toStdString();

    // Nothing is left in hibernation.
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE C2363 = 'h' AND C2339 = 1"))
                  .toInt(),
              0);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(CalibrationDayTest);

// The same datasheet with a text step at its end.
class CommaLanguageDayTest : public CalibrationDayTest {
protected:
    void SetUp() override {
        firmwareStep = true;
        CalibrationDayTest::SetUp();
    }
    void TearDown() override {
        test::switchTo(test::kLanguages[0]);
        CalibrationDayTest::TearDown();
    }
    static constexpr int Firmware = Display + 1;
};

// A technician who writes numbers with ",": the morning in French, the
// readings typed, a "." typed by habit held until it is mended (no 10002),
// the firmware version "FW 2.5" kept as typed, Hibernate; the afternoon in
// German, the calibration resumed: its readings show with ",", they judge
// and count as typed ones, Save shows no error window and stores what was
// shown, and the certificate prints "2,000 V" as the worksheet showed it.
TEST_P(CommaLanguageDayTest, HibernatedInFrenchResumedInGermanSavesAndPrintsWhatWasShown) {
    start(QStringLiteral("tech"));
    test::switchTo(test::kLanguages[3]);
    core::globals().DecimalSymbol = QStringLiteral(",");

    cal::frm_RunTime& first = openCalibration();
    enterInto(first.tb_AssetNumber, QStringLiteral("E-100"));
    enterInto(first.tb_STD, QStringLiteral("STD-001"));
    clickTab(first, 1);
    ASSERT_EQ(first.currentTab(), 1) << messages().toStdString();
    const int a = first.worksheet().FirstUUTCol;
    type(first, V10, a, QStringLiteral("10,012"));
    type(first, V2, a, QStringLiteral("2,000"));
    type(first, Firmware, a, QStringLiteral("FW 2.5"));
    EXPECT_EQ(first.worksheet().cellText(Firmware, a), QStringLiteral("FW 2.5"));
    // `1 0 0 . 0 2` Return: the cell keeps its edit, the "." marked.
    clickCell(first, 1, MV100, a);
    QTest::keyClicks(first.Grid->pane(1), QStringLiteral("1"));
    QLineEdit* editor = first.Grid->delegate()->openEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("00.02"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(first.Grid->delegate()->openEditor(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("100.02"));
    EXPECT_TRUE(first.worksheet().cellText(MV100, a).isEmpty());
    editor->setCursorPosition(4);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral(","));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(first.worksheet().cellText(MV100, a), QStringLiteral("100,02"));

    prompter.answer(MsgAnswer::OK);
    answerSaveDialog(QStringLiteral("21,5"));
    QTest::mouseClick(first.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    const auto hibernated = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(hibernated.size(), 1u) << messages().toStdString();
    EXPECT_EQ(result(hibernated[0].ctag, "3", "uut_ind"), QStringLiteral("100.02"));
    EXPECT_EQ(result(hibernated[0].ctag, "8", "uut_ind"), QStringLiteral("FW 2.5"));
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << messages().toStdString();

    // ---- The afternoon in German ----
    test::switchTo(test::kLanguages[4]);
    cal::frm_RunTime& w = openCalibration();
    resume(w, QStringLiteral("E-100"));
    const int c = w.worksheet().FirstUUTCol;
    EXPECT_EQ(w.worksheet().cellText(V10, c), QStringLiteral("10,012"));
    EXPECT_EQ(w.worksheet().cellText(V2, c), QStringLiteral("2,000"));
    EXPECT_EQ(w.worksheet().cellText(MV100, c), QStringLiteral("100,02"));
    EXPECT_EQ(w.worksheet().cellText(Firmware, c), QStringLiteral("FW 2.5"));
    EXPECT_EQ(w.Grid->model().index(V2, c).data().toString(), QStringLiteral("2,000"));
    type(w, V1, c, QStringLiteral("1,0062"));
    type(w, V5, c, QStringLiteral("5,008"));
    type(w, V20, c, QStringLiteral("20,001"));
    type(w, Display, c, QStringLiteral("Y"));
    EXPECT_EQ(w.worksheet().mark(V1, c), QStringLiteral("fail"));
    EXPECT_EQ(w.worksheet().mark(V2, c), QStringLiteral("pass"));
    ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
    prompter.answer(MsgAnswer::No);
    answerSaveDialog(QStringLiteral("22,0"), QStringLiteral("40"));
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    const auto recs = recordsOf(QStringLiteral("E-100"));
    ASSERT_EQ(recs.size(), 2u) << messages().toStdString();
    const Record& saved = recs[1];
    EXPECT_EQ(saved.fails, 1);
    EXPECT_EQ(saved.marginal, 1);
    for (auto [step, stored] : {std::pair{"1", "10.012"}, std::pair{"2", "1.0062"}, std::pair{"3", "100.02"},
                                std::pair{"4", "5.008"}, std::pair{"5", "2.000"}, std::pair{"6", "20.001"},
                                std::pair{"8", "FW 2.5"}})
        EXPECT_EQ(result(saved.ctag, step, "uut_ind"), QLatin1String(stored)) << step;
    for (const QString& stored : {QStringLiteral("10002"), QStringLiteral("10.002")})
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE ctag = ? AND uut_ind = ?"),
                                {saved.ctag, stored})
                      .toInt(),
                  0);

    const QString text = printCertificate(w, QStringLiteral("E-100-de.pdf")).simplified();
    for (const char* shown : {"2,000 V", "10,012 V", "100,02 mV", "FW 2.5"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("2.000 V"))) << text.toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(CommaLanguageDayTest);

// The program in German started on a system whose locale writes "." (or
// started with "-ds=."), and in German on an English system started with
// "-ds=,": the worksheet shows each reading with the symbol the start
// chose, and the certificate prints the readings, the temperature and the
// humidity with that same symbol (it printed "2,000" beside the worksheet's
// "2.000"), its dates in German.
class DecimalSymbolDayTest : public CalibrationDayTest {
protected:
    void TearDown() override {
        QLocale::setDefault(before);
        test::switchTo(test::kLanguages[0]);
        CalibrationDayTest::TearDown();
    }
    QLocale before;
};

TEST_P(DecimalSymbolDayTest, TheCertificatePrintsTheSymbolTheWorksheetShows) {
    const struct {
        QLocale locale;
        const char* switches;
        const char* symbol;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "", "."},
                 {QLocale(QLocale::German, QLocale::Germany), " -ds=.", "."},
                 {QLocale(QLocale::English, QLocale::UnitedStates), " -ds=,", ","}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + c.switches);
        QLocale::setDefault(c.locale);
        // The laboratory's program in German.
        QFile ini(tempPath() + QStringLiteral("/quorvin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[startup]\r\nreport_dir=%1\r\n[TSL]\r\nlanguage=Deutsch\r\n").arg(reportDir).toUtf8());
        ini.close();
        core::globals().CommandArguments = QStringList{QStringLiteral("-l"), QStringLiteral("dsn=%1;uid=tech;pwd=tech").arg(dsn())};
        if (*c.switches) core::globals().CommandArguments << QString::fromLatin1(c.switches).trimmed();
        main = std::make_unique<shell::Main>();
        main->instanceKey = QStringLiteral("tessaly-journey-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        main->pause = [](int) {};
        ASSERT_TRUE(main->Form_Load());
        QApplication::setActiveWindow(main.get());
        ASSERT_EQ(core::globals().CurrentLanguage, QStringLiteral("deutsch"));
        const QString symbol = QString::fromLatin1(c.symbol);
        ASSERT_EQ(core::globals().DecimalSymbol, symbol);
        auto shown = [&](const char* stored) { return QString::fromUtf8(stored).replace(QLatin1Char('.'), symbol); };

        cal::frm_RunTime& w = openCalibration();
        enterInto(w.tb_AssetNumber, QStringLiteral("E-100"));
        enterInto(w.tb_STD, QStringLiteral("STD-001"));
        clickTab(w, 1);
        ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
        const int a = w.worksheet().FirstUUTCol;
        const std::pair<int, const char*> readings[] = {{V10, "10.004"}, {V1, "1.0003"}, {MV100, "100.02"},
                                                        {V5, "5.002"},   {V2, "2.000"},  {V20, "20.001"}};
        for (const auto& [row, reading] : readings) type(w, row, a, shown(reading));
        type(w, Display, a, QStringLiteral("Y"));
        // What the worksheet shows.
        EXPECT_EQ(w.Grid->model().index(V2, a).data().toString(), shown("2.000"));
        EXPECT_EQ(w.Grid->model().index(V10, a).data().toString(), shown("10.004"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
        test::grab(main.get(), QStringLiteral("worksheet-decimal-%1").arg(n + 1), test::kLanguages[4]);
        answerSaveDialog(shown("21.5"), shown("45.5"));
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        const auto saved = recordsOf(QStringLiteral("E-100"));
        ASSERT_EQ(saved.size(), size_t(++n)) << messages().toStdString();
        EXPECT_EQ(result(saved.back().ctag, "5", "uut_ind"), QStringLiteral("2.000"));

        const QString text = printCertificate(w, QStringLiteral("E-100-%1.pdf").arg(n)).simplified();
        if (const QString grab = qEnvironmentVariable("TESSALY_GRAB_DIR"); !grab.isEmpty())   // to be looked at
            QFile::copy(tempPath() + QStringLiteral("/E-100-%1.pdf").arg(n),
                        QDir(grab).filePath(QStringLiteral("certificate-decimal-%1.pdf").arg(n)));
        for (const char* stored : {"2.000 V", "10.004 V", "1.0003 V", "100.02 mV", "21.5 °C", "45.5 %RH"}) {
            const QString printed = shown(stored);
            EXPECT_TRUE(text.contains(printed)) << printed.toStdString() << "\n" << text.toStdString();
        }
        const QString other = symbol == QLatin1String(".") ? QStringLiteral(",") : QStringLiteral(".");
        for (const char* stored : {"2.000 V", "21.5 °C", "45.5 %RH"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(stored).replace(QLatin1Char('.'), other))) << text.toStdString();
        // Its dates in German.
        const QString month = QLocale(QLocale::German).monthName(QDate::currentDate().month(), QLocale::LongFormat);
        EXPECT_TRUE(text.contains(month)) << month.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();

        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (auto* cw = qobject_cast<cal::frm_RunTime*>(sub->widget())) cw->worksheet().UnsavedReadings = false;
        main->mnuExit_Click();
        main.reset();
    }
}

TSL_DB_TEST_SUITE(DecimalSymbolDayTest);

} // namespace
