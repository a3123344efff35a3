// A thermometer on the demo database, through the program's real windows,
// on both engines: its datasheet links the thermometer procedure, which the
// calibration window shows under the worksheet, and its 250 °C step can be
// read against an actual applied value. After its calibration the window
// goes on to the multimeters, whose datasheet links no instructions; and a
// standard used for it is itself calibrated later the same day, before the
// thermometer's certificate is printed again.
#include "platform/display_locale.h"
#include "../calibration/cal_support.h"
#include "journey_support.h"

#include "datasheet/demo_datasheets.h"
#include "richtext/ui/rich_text_view.h"
#include "calibration/ui/runtime_panels.h"
#include "reports/report_layout.h"
#include "reports/runner.h"
#include "reports/ui/frm_Reports_Browser.h"
#include "core/ui/asset_prompt.h"
#include "core/ui/row_chooser.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "worksheet/entry_rules.h"

#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>

#include <QDate>

using namespace tsl;
using platform::MsgAnswer;

namespace {

const QString kProcedureTitle = QStringLiteral("Thermocouple thermometer: calibration procedure");

// The thermometer datasheet's rows: a label, a check, a yes/no question, a
// label, the 0, 100 and 250 °C steps and the ambient temperature as text.
enum Row { Before = 0, Probe, Battery, Temperatures, T0, T100, T250, Ambient };

class ThermometerDayTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The demo's datasheets, its instruction document and the default
        // datasheets of its assets, as tessaly-db --demo writes them.
        ds::demo::writeDemoDatasheets(*owner, QDate::currentDate());
        ASSERT_TRUE(QFile::copy(test::shippedReport(QStringLiteral("reports/rt_Certificate.rpt")),
                                QDir(reportDir).filePath(QStringLiteral("rt_Certificate.rpt"))));
        reports::resetReportInfo();
    }
    void TearDown() override {
        reports::resetReportInfo();
        JourneyTest::TearDown();
    }

    // Units and standards typed on the Setup tab, then the Calibrate tab.
    void setUp(cal::frm_RunTime& w, const QString& units, const QString& standards) {
        enterInto(w.tb_AssetNumber, units);
        enterInto(w.tb_STD, standards);
        ASSERT_FALSE(w.setup().units().empty()) << messages().toStdString();
        ASSERT_FALSE(w.setup().standards().empty()) << messages().toStdString();
        clickTab(w, 1);
        ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
    }
    // Every reading of the thermometer datasheet for the first unit, the
    // 250 °C step read as given.
    void readThermometer(cal::frm_RunTime& w, const QString& at250) {
        const int c = w.worksheet().FirstUUTCol;
        tick(w, Probe, c);
        test::typeReading(w, Battery, c, QStringLiteral("Y"));
        test::typeReading(w, T0, c, QStringLiteral("0.1"));
        test::typeReading(w, T100, c, QStringLiteral("100.2"));
        test::typeReading(w, T250, c, at250);
        test::typeReading(w, Ambient, c, QStringLiteral("22 C"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
    }
    // Save with the post-calibration prompts; nothing went wrong.
    void save(cal::frm_RunTime& w) {
        answerSaveDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        ASSERT_TRUE(w.cmd_New->isEnabled()) << messages().toStdString();
    }
    // The instructions pane as the window shows it.
    static bool paneShown(cal::frm_RunTime& w) { return w.RTB->isVisibleTo(w.pnl_RunTime); }
    struct Pane {
        bool shown, labelShown, toggleChecked, toggleEnabled, gridToBottom;
        QString text;
    };
    static Pane pane(cal::frm_RunTime& w) {
        return {paneShown(w), w.lbl_Procedure->isVisibleTo(w.pnl_RunTime), w.chk_Instructions->isChecked(),
                w.chk_Instructions->isEnabled(), w.Grid->geometry().bottom() + 1 == w.pnl_RunTime->height(),
                w.RTB->toPlainText()};
    }
    // The calibration windows closed (only one may be open at a time: it
    // takes the main window's toolbar).
    void closeWindows() {
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(main->mdiArea()->subWindowList().isEmpty()) << messages().toStdString();
    }
    // A certificate printed again later: the main window's Reports, the
    // certificate chosen in the report browser, the unit's asset number
    // typed into its prompt with its most recent calibration. Gives the
    // text of the certificate's first page.
    QString reprint(const QString& asset) {
        QString text;
        prompter.onDialog([&](QDialog& d) {
            auto* b = dynamic_cast<reports::frm_Reports_Browser*>(&d);
            if (!b) {
                ADD_FAILURE() << "not the report browser: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            const auto found = b->File1->findItems(QStringLiteral("rt_Certificate.rpt"), Qt::MatchExactly);
            if (found.size() != 1) {
                ADD_FAILURE() << "the certificate is not listed";
                return int(QDialog::Rejected);
            }
            QTest::mouseClick(b->File1->viewport(), Qt::LeftButton, {}, b->File1->visualItemRect(found.first()).center());
            prompter.onDialog([asset](QDialog& p) {
                auto* prompt = dynamic_cast<core::frm_AssetPrompt*>(&p);
                if (!prompt) {
                    ADD_FAILURE() << "not the asset prompt: " << p.windowTitle().toStdString();
                    return int(QDialog::Rejected);
                }
                QTest::keyClicks(prompt->Combo1->lineEdit(), asset);
                QTest::mouseClick(prompt->Opt_ReportScope[0], Qt::LeftButton);
                QTest::mouseClick(prompt->OKButton, Qt::LeftButton);
                return p.result();
            });
            QTest::mouseClick(b->cmd_Run, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (b->ReportViewer1->hasReport()) text = b->ReportViewer1->report()->pageText(0);
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(main->cmd_InstReports, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(text.isEmpty()) << "no certificate was shown\n" << messages().toStdString();
        return test::squeezed(text).simplified();
    }
};

// New after a datasheet with instructions: the next datasheet, which links
// none, shows no pane and nothing of the earlier procedure, as a window
// opened afresh for the same units does.
TEST_P(ThermometerDayTest, AfterNewThePaneFollowsTheDatasheetLoadedNow) {
    start(QStringLiteral("tech"));
    cal::frm_RunTime& w = openCalibration();
    setUp(w, QStringLiteral("E-103"), QStringLiteral("STD-004"));
    ASSERT_TRUE(paneShown(w));
    EXPECT_TRUE(w.RTB->toPlainText().contains(kProcedureTitle)) << w.RTB->toPlainText().toStdString();
    readThermometer(w, QStringLiteral("250.3"));
    save(w);

    QTest::mouseClick(w.cmd_New, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.currentTab(), 0);
    setUp(w, QStringLiteral("E-100, E-101"), QStringLiteral("STD-001"));
    EXPECT_EQ(w.lbl_DS_ID->text(), QStringLiteral("DS: ") + ds::demo::kMultimeter);

    const Pane afterNew = pane(w);
    closeWindows();

    cal::frm_RunTime& fresh = openCalibration();
    setUp(fresh, QStringLiteral("E-100, E-101"), QStringLiteral("STD-001"));
    const Pane inFresh = pane(fresh);
    for (const Pane* p : {&afterNew, &inFresh}) {
        SCOPED_TRACE(p == &afterNew ? "after New" : "a new window");
        EXPECT_FALSE(p->shown);
        EXPECT_FALSE(p->labelShown);
        EXPECT_FALSE(p->toggleChecked);
        EXPECT_FALSE(p->toggleEnabled);
        EXPECT_FALSE(p->text.contains(kProcedureTitle)) << p->text.toStdString();
        // The worksheet has the room the pane had.
        EXPECT_TRUE(p->gridToBottom);
    }
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

// The certificate of a calibration with an actual value at 250 °C prints the
// value the limits were set around, and names each standard's record as it
// was when the calibration was saved: the first print and a reprint after
// the standard's own calibration that day say the same.
TEST_P(ThermometerDayTest, TheCertificateShowsTheAppliedValueAndTheStandardsRecordsAsSaved) {
    // The standard is calibrated on the thermometer datasheet too.
    owner->exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE I4201 = 'STD-004'"), {ds::demo::kThermometer});
    // Dates as the certificate prints them: the language's form.
    auto printed = [](const QDate& d) { return platform::displayLocale().toString(d, QStringLiteral("d MMM yyyy")); };
    const QString stdRecord = printed(owner
                                          ->scalar(QStringLiteral("SELECT c.C2301 FROM zv.calibration c JOIN zv.inventory i "
                                                                  "ON i.mtag = c.mtag WHERE i.I4201 = 'STD-004'"))
                                          .toDate());
    ASSERT_FALSE(stdRecord.isEmpty());
    const QString today = printed(QDate::currentDate());
    ASSERT_NE(stdRecord, today);
    start(QStringLiteral("tech"));

    cal::frm_RunTime& thermometer = openCalibration();
    setUp(thermometer, QStringLiteral("E-103"), QStringLiteral("STD-004"));
    setActual(thermometer, T250, QStringLiteral("250.2"));
    ASSERT_TRUE(thermometer.worksheet().cellText(T250, ws::WsCol::TestValue).startsWith(QLatin1Char('@')));
    readThermometer(thermometer, QStringLiteral("250.4"));
    EXPECT_EQ(thermometer.worksheet().mark(T250, thermometer.worksheet().FirstUUTCol), QStringLiteral("pass"));
    save(thermometer);

    // The standard's line: asset, description, make and model, serial,
    // the date of its record in force and (interval by use) no due date.
    const QString standardLine = QStringLiteral("STD-004 Gauge block set Mitutoyo 516-940 SN516-04 ");
    const QString first = printCertificate(thermometer, QStringLiteral("E-103.pdf")).simplified();
    // The 250 °C step: nominal and applied value (which may stand on a line
    // of its own in the Nominal column), the reading (cut to the step's one
    // decimal), the limits shifted by 0.2 °C.
    const qsizetype from = first.indexOf(QStringLiteral("7 250 °C")), to = first.indexOf(QStringLiteral("8 Enter"));
    ASSERT_TRUE(from >= 0 && to > from) << first.toStdString();
    const QString step250 = first.mid(from, to - from);
    for (const char* t : {"250.0 °C,", "applied", "250.2 °C", "250.4 °C", "249.5 °C", "250.9 °C", "Pass"})
        EXPECT_TRUE(step250.contains(QString::fromUtf8(t))) << t << "\n" << first.toStdString();
    EXPECT_TRUE(first.contains(standardLine + stdRecord)) << first.toStdString();

    // The standard's own calibration, later the same day: New, the
    // standard as the unit under test.
    QTest::mouseClick(thermometer.cmd_New, Qt::LeftButton);
    QCoreApplication::processEvents();
    setUp(thermometer, QStringLiteral("STD-004"), QStringLiteral("STD-001"));
    readThermometer(thermometer, QStringLiteral("250.1"));
    save(thermometer);
    ASSERT_EQ(owner
                  ->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration c JOIN zv.inventory i "
                                          "ON i.mtag = c.mtag WHERE i.I4201 = 'STD-004' AND c.C2301 = ?"),
                           {QDate::currentDate()})
                  .toInt(),
              1);
    closeWindows();

    const QString again = reprint(QStringLiteral("E-103"));
    EXPECT_TRUE(again.contains(QStringLiteral("Asset number E-103"))) << again.toStdString();
    EXPECT_TRUE(again.contains(standardLine + stdRecord)) << again.toStdString();
    EXPECT_FALSE(again.contains(standardLine + today)) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("250.0 °C, applied"))) << again.toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

// A datasheet stored by an older program may hold a Resolution of any size.
// A step of 999,999,999 places, written straight into its table, loads,
// takes an actual value, is hibernated, resumed and saved, its numbers
// written with at most 15 places: a format of that many zeros once ended
// the program in the save, and the technician's readings were lost.
TEST_P(ThermometerDayTest, AStoredStepOfABillionPlacesCalibratesHibernatesResumesAndSaves) {
    owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetDetails SET Resolution = 999999999 WHERE %1 = ? AND "
                               "Datasheet_ID = (SELECT Datasheet_ID FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?)")
                    .arg(owner->dialect().quoteIdent(QStringLiteral("Row"))),
                {int(T250), ds::demo::kThermometer});
    start(QStringLiteral("tech"));
    cal::frm_RunTime& w = openCalibration();
    setUp(w, QStringLiteral("E-103"), QStringLiteral("STD-004"));
    const QString fifteen(15, QLatin1Char('0'));
    setActual(w, T250, QStringLiteral("250.2"));
    EXPECT_EQ(w.worksheet().cellText(T250, ws::WsCol::TestValue), QString::fromUtf8("@250.2") + fifteen.mid(1) +
                                                                       QString::fromUtf8(" \xC2\xB0" "C"));
    const int c = w.worksheet().FirstUUTCol;
    tick(w, Probe, c);
    test::typeReading(w, Battery, c, QStringLiteral("Y"));
    test::typeReading(w, T0, c, QStringLiteral("0.1"));
    test::typeReading(w, T100, c, QStringLiteral("100.2"));
    test::typeReading(w, T250, c, QStringLiteral("250.4"));
    EXPECT_EQ(w.worksheet().mark(T250, c), QStringLiteral("pass"));

    // Hibernated with the ambient temperature still to read.
    prompter.answer(MsgAnswer::OK);
    answerSaveDialog();
    QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    closeWindows();

    // Resumed in a new window: the step as it was left, then saved.
    cal::frm_RunTime& again = openCalibration();
    prompter.onDialog([](QDialog& d) {
        auto* chooser = dynamic_cast<core::frmGrid_Selection*>(&d);
        if (!chooser) {
            ADD_FAILURE() << "not the chooser: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        QTableView* g = chooser->grid();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
        QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
        return d.result();
    });
    ASSERT_TRUE(again.cmd_GetHibernatedCalibrations->isVisible());
    QTest::mouseClick(again.cmd_GetHibernatedCalibrations, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(again.currentTab(), 1) << messages().toStdString();
    ASSERT_EQ(again.setup().unitAssets(), QStringList{QStringLiteral("E-103")});
    EXPECT_TRUE(again.worksheet().cellText(T250, ws::WsCol::TestValue).startsWith(QStringLiteral("@250.2")));
    EXPECT_EQ(again.worksheet().cellText(T250, again.worksheet().FirstUUTCol), QStringLiteral("250.4") + fifteen.mid(1));
    test::typeReading(again, Ambient, again.worksheet().FirstUUTCol, QStringLiteral("22 C"));
    save(again);

    const platform::RowSet r = owner->select(
        QStringLiteral("SELECT r.uut_ind, r.sys_actual, r.lower_limit, r.upper_limit, r.uut_res, r.test_status "
                       "FROM zv.results r JOIN zv.calibration c ON c.ctag = r.ctag JOIN zv.inventory i ON i.mtag = c.mtag "
                       "WHERE i.I4201 = 'E-103' AND c.C2301 = ? AND r.test_step = ? AND c.C2363 IS NULL"),
        {QDate::currentDate(), QString::number(int(T250) + 1)});
    ASSERT_EQ(r.rowCount(), 1) << messages().toStdString();
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("250.4") + fifteen.mid(1));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("250.2"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("249.5") + fifteen.mid(1));
    EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("250.9") + fifteen.mid(1));
    EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("0.") + fifteen.left(14) + QLatin1Char('1'));
    EXPECT_EQ(r.value(0, 5).toString(), QStringLiteral("Pass"));
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

// One number shows in one form however it reached its cell. The 250 °C
// step of 15 places (the most a step has), its actual set with Set Actual
// and its readings typed, shows the same test value, limits and readings
// after it is hibernated and resumed in a new window as before, in German
// with "-ds=," and in English with "-ds=."; saved, its uncertainty keeps
// its words as the datasheet holds them. Before, the resumed step showed
// "@250,2 °C" where Set Actual had shown "@250,200000000000000 °C", and
// the uncertainty "0.15 °C, k=2" was saved as "0.15 °C. k=2".
TEST_P(ThermometerDayTest, AResumedStepShowsItsActualLimitsAndReadingsAsTheyShowedBefore) {
    owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetDetails SET Resolution = 15, MeasUnc = ? WHERE %1 = ? AND "
                               "Datasheet_ID = (SELECT Datasheet_ID FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?)")
                    .arg(owner->dialect().quoteIdent(QStringLiteral("Row"))),
                {QString::fromUtf8("0.15 \xC2\xB0" "C, k=2"), int(T250), ds::demo::kThermometer});
    const QString degrees = QString::fromUtf8(" \xC2\xB0" "C");
    const QString fourteen(14, QLatin1Char('0'));
    const struct {
        const char* language;
        const char* symbol;
    } cases[] = {{"deutsch", ","}, {"english", "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString symbol = QString::fromLatin1(c.symbol);
        auto shown = [&](const QString& stored) { return QString(stored).replace(QLatin1Char('.'), symbol); };
        core::globals().CommandArguments = {QStringLiteral("-l"), QStringLiteral("dsn=%1;uid=tech;pwd=tech").arg(dsn()),
                                            QStringLiteral("-ds=") + symbol};
        main = std::make_unique<shell::Main>();
        main->instanceKey = QStringLiteral("tessaly-journey-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        main->pause = [](int) {};
        ASSERT_TRUE(main->Form_Load());
        QApplication::setActiveWindow(main.get());
        main->chooseLanguage(QString::fromLatin1(c.language));
        ASSERT_EQ(core::globals().DecimalSymbol, symbol);

        cal::frm_RunTime& w = openCalibration();
        setUp(w, QStringLiteral("E-103"), QStringLiteral("STD-004"));
        setActual(w, T250, shown(QStringLiteral("250.2")));
        const int unit = w.worksheet().FirstUUTCol;
        tick(w, Probe, unit);
        test::typeReading(w, Battery, unit, QStringLiteral("Y"));
        test::typeReading(w, T0, unit, shown(QStringLiteral("0.1")));
        test::typeReading(w, T100, unit, shown(QStringLiteral("100.2")));
        test::typeReading(w, T250, unit, shown(QStringLiteral("250.4")));
        EXPECT_EQ(w.worksheet().mark(T250, unit), QStringLiteral("pass"));
        // What the steps pane and the readings pane show.
        auto texts = [](cal::frm_RunTime& on) {
            QStringList out;
            const int first = on.worksheet().FirstUUTCol;
            for (int row : {T0, T100, T250})
                for (int col : {int(ws::WsCol::TestValue), int(ws::WsCol::Limits), first})
                    out << on.Grid->model().index(row, col).data().toString();
            return out;
        };
        const QStringList before = texts(w);
        EXPECT_EQ(before.at(6), QStringLiteral("@") + shown(QStringLiteral("250.2")) + fourteen + degrees);
        EXPECT_EQ(before.at(8), shown(QStringLiteral("250.4")) + fourteen);

        prompter.answer(MsgAnswer::OK);
        answerSaveDialog(shown(QStringLiteral("21.5")));
        QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        closeWindows();

        cal::frm_RunTime& again = openCalibration();
        prompter.onDialog([](QDialog& d) {
            auto* chooser = dynamic_cast<core::frmGrid_Selection*>(&d);
            if (!chooser) {
                ADD_FAILURE() << "not the chooser: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            QTableView* g = chooser->grid();
            EXPECT_EQ(g->model()->rowCount(), 1) << "only this hibernation";
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
            QTest::mouseClick(chooser->okButton(), Qt::LeftButton);
            return d.result();
        });
        ASSERT_TRUE(again.cmd_GetHibernatedCalibrations->isVisible());
        QTest::mouseClick(again.cmd_GetHibernatedCalibrations, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(again.currentTab(), 1) << messages().toStdString();
        EXPECT_EQ(texts(again), before);

        test::typeReading(again, Ambient, again.worksheet().FirstUUTCol, QStringLiteral("22 C"));
        answerSaveDialog(shown(QStringLiteral("21.5")));
        QTest::mouseClick(again.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(again.worksheet().UnsavedReadings) << messages().toStdString() << errors().toStdString();
        const platform::RowSet r = owner->select(
            QStringLiteral("SELECT r.sys_actual, r.lower_limit, r.upper_limit, r.uut_ind, r.exp_uncert FROM zv.results r "
                           "JOIN zv.calibration c ON c.ctag = r.ctag JOIN zv.inventory i ON i.mtag = c.mtag "
                           "WHERE i.I4201 = 'E-103' AND r.test_step = ? AND c.C2363 IS NULL ORDER BY c.C2343 DESC"),
            {QString::number(int(T250) + 1)});
        ASSERT_GE(r.rowCount(), 1);
        EXPECT_EQ(r.text(0, QStringLiteral("sys_actual")), QStringLiteral("250.2"));
        EXPECT_EQ(r.text(0, QStringLiteral("lower_limit")), QStringLiteral("249.5") + fourteen);
        EXPECT_EQ(r.text(0, QStringLiteral("upper_limit")), QStringLiteral("250.9") + fourteen);
        EXPECT_EQ(r.text(0, QStringLiteral("uut_ind")), QStringLiteral("250.4") + fourteen);
        EXPECT_EQ(r.text(0, QStringLiteral("exp_uncert")), QString::fromUtf8("0.15 \xC2\xB0" "C, k=2"));
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main->mnuExit_Click();
        main.reset();
    }
}

// Set All on the thermometer's 0 °C step (one decimal, limits -0.5 and 0.5),
// started in German with "-ds=," and in English with "-ds=.": the actual
// 0,25 typed into the Actual cell holds its "5" with the note, through
// Return and the Set Actual button that would end the mode, as the Set
// Actual box holds it; mended to 0,2, the step shows @0,2 °C and the limits
// -0,3 and 0,7, a reading of 0,7 on the upper limit passes, and the results
// and the certificate hold the limits it was judged against. Before, 0,25
// was taken: the step showed @0,3 °C and the limits -0,3 and 0,8, stored
// and printed them, and a reading of 0,8 was marked Fail beside an upper
// limit of 0,8.
TEST_P(ThermometerDayTest, SetAllTakesTheStepsPlacesAndTheLimitsJudgedAreStoredAndPrinted) {
    const QString t0 = QString::fromUtf8("0 \xC2\xB0" "C");
    const struct {
        const char* language;
        const char* symbol;
    } cases[] = {{"deutsch", ","}, {"english", "."}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString symbol = QString::fromLatin1(c.symbol);
        auto shown = [&](const char* stored) { return QString::fromUtf8(stored).replace(QLatin1Char('.'), symbol); };
        core::globals().CommandArguments = {QStringLiteral("-l"), QStringLiteral("dsn=%1;uid=tech;pwd=tech").arg(dsn()),
                                            QStringLiteral("-ds=") + symbol};
        main = std::make_unique<shell::Main>();
        main->instanceKey = QStringLiteral("tessaly-journey-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        main->pause = [](int) {};
        ASSERT_TRUE(main->Form_Load());
        QApplication::setActiveWindow(main.get());
        main->chooseLanguage(QString::fromLatin1(c.language));
        ASSERT_EQ(core::globals().DecimalSymbol, symbol);
        cal::frm_RunTime& w = openCalibration();
        setUp(w, QStringLiteral("E-103"), QStringLiteral("STD-004"));
        const int unit = w.worksheet().FirstUUTCol;

        // Set Actual, "Actual - Set All", OK: the cursor on the 0 °C step's Actual.
        QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
        QMenu* menu = w.Commands->mnuPopup2;
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        prompter.answer(MsgAnswer::OK);
        const QPoint setAll = menu->actionGeometry(w.Commands->mnuSetActualAll).center();
        QTest::mouseMove(menu, setAll);
        QTest::mouseClick(menu, Qt::LeftButton, {}, setAll);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Commands->actualColumnShown(); }, 2000));
        QTableView* steps = w.Grid->pane(0);
        ASSERT_EQ(steps->currentIndex(), w.Grid->model().index(T0, ws::WsCol::Actual));
        ASSERT_EQ(QApplication::focusWidget(), steps);
        for (const QChar k : shown("0.25")) QTest::keyClicks(QApplication::focusWidget(), QString(k));
        QLineEdit* actual = w.Grid->delegate(0)->openEditor();
        ASSERT_TRUE(actual);
        EXPECT_EQ(actual->text(), shown("0.25"));
        EXPECT_TRUE(platform::holdsOtherDecimalSign(actual));
        const QString note = platform::refusedSignRule(ws::placesRule(ws::Decimals::upTo(1), ws::NumberField::Actual),
                                                       QStringLiteral("5"));
        EXPECT_EQ(platform::shownNoteText(), note);
        QTest::keyClick(actual, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.Grid->delegate(0)->openEditor(), actual) << "Return took a cut actual";
        platform::hideNote();
        QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.Commands->actualColumnShown()) << "the mode ended with the actual held";
        ASSERT_EQ(w.Grid->delegate(0)->openEditor(), actual);
        EXPECT_EQ(platform::shownNoteText(), note);
        // Mended: 0,2.
        QTest::keyClick(actual, Qt::Key_Backspace);
        QTest::keyClick(actual, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.worksheet().cellText(T0, ws::WsCol::Actual), shown("0.2"));
        QTest::mouseClick(w.cmdSetActual, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(w.Commands->actualColumnShown());
        EXPECT_EQ(w.worksheet().cellText(T0, ws::WsCol::TestValue), QStringLiteral("@") + shown("0.2") + QString::fromUtf8(" \xC2\xB0" "C"));
        EXPECT_EQ(w.worksheet().cellText(T0, ws::WsCol::Limits), shown("-0.3") + QString(8, QLatin1Char(' ')) + shown("0.7"));

        tick(w, Probe, unit);
        test::typeReading(w, Battery, unit, QStringLiteral("Y"));
        test::typeReading(w, T0, unit, shown("0.7"));
        test::typeReading(w, T100, unit, shown("100.2"));
        test::typeReading(w, T250, unit, shown("250.3"));
        test::typeReading(w, Ambient, unit, QStringLiteral("22 C"));
        EXPECT_EQ(w.worksheet().mark(T0, unit), QStringLiteral("pass"));
        ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
        answerSaveDialog(shown("21.5"), QStringLiteral("45"));
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(w.worksheet().UnsavedReadings) << messages().toStdString() << errors().toStdString();

        const platform::RowSet r = owner->select(
            QStringLiteral("SELECT r.sys_actual, r.lower_limit, r.upper_limit, r.uut_ind, r.test_status FROM zv.results r "
                           "JOIN zv.calibration c ON c.ctag = r.ctag JOIN zv.inventory i ON i.mtag = c.mtag "
                           "WHERE i.I4201 = 'E-103' AND r.test_desc = ? ORDER BY c.C2343 DESC"),
            {t0});
        ASSERT_GE(r.rowCount(), 1);
        EXPECT_EQ(r.text(0, QStringLiteral("sys_actual")), QStringLiteral("0.2"));
        EXPECT_EQ(r.text(0, QStringLiteral("lower_limit")), QStringLiteral("-0.3"));
        EXPECT_EQ(r.text(0, QStringLiteral("upper_limit")), QStringLiteral("0.7"));
        EXPECT_EQ(r.text(0, QStringLiteral("uut_ind")), QStringLiteral("0.7"));
        EXPECT_EQ(r.text(0, QStringLiteral("test_status")), QStringLiteral("Pass"));

        const QString text = printCertificate(w, QStringLiteral("E-103-%1.pdf").arg(++n)).simplified();
        const qsizetype from = text.indexOf(QStringLiteral("5 ") + t0), to = text.indexOf(QStringLiteral("6 100 "));
        ASSERT_TRUE(from >= 0 && to > from) << text.toStdString();
        const QString step = text.mid(from, to - from);
        for (const char* printed : {"0.2 \xC2\xB0" "C", "-0.3 \xC2\xB0" "C", "0.7 \xC2\xB0" "C", "Pass"})
            EXPECT_TRUE(step.contains(shown(printed))) << shown(printed).toStdString() << "\n" << step.toStdString();
        for (const char* never : {"0.25", "0.8", "Fail"})
            EXPECT_FALSE(step.contains(shown(never))) << step.toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main->mnuExit_Click();
        main.reset();
    }
}

TSL_DB_TEST_SUITE(ThermometerDayTest);

} // namespace
