// A thermometer on the demo database, through the program's real windows,
// on both engines: its datasheet links the thermometer procedure, which the
// calibration window shows under the worksheet, and its 250 °C step can be
// read against an actual applied value. After its calibration the window
// goes on to the multimeters, whose datasheet links no instructions; and a
// standard used for it is itself calibrated later the same day, before the
// thermometer's certificate is printed again.
#include "../calibration/cal_support.h"
#include "journey_support.h"

#include "datasheet/demo_datasheets.h"
#include "platform/ui/rich_text_view.h"
#include "reports/report_layout.h"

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

    cal::frm_RunTime& fresh = openCalibration();
    setUp(fresh, QStringLiteral("E-100, E-101"), QStringLiteral("STD-001"));
    for (cal::frm_RunTime* win : {&w, &fresh}) {
        SCOPED_TRACE(win == &w ? "after New" : "a new window");
        EXPECT_FALSE(paneShown(*win));
        EXPECT_FALSE(win->lbl_Procedure->isVisibleTo(win->pnl_RunTime));
        EXPECT_FALSE(win->chk_Instructions->isChecked());
        EXPECT_FALSE(win->chk_Instructions->isEnabled());
        EXPECT_FALSE(win->RTB->toPlainText().contains(kProcedureTitle)) << win->RTB->toPlainText().toStdString();
    }
    // The worksheet has the room the pane had.
    EXPECT_GT(w.Grid->height(), w.pnl_RunTime->height() / 2);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

// The certificate of a calibration with an actual value at 250 °C prints the
// value the limits were set around, and names each standard's record as it
// was when the calibration was saved: the first print and a reprint after
// the standard's own calibration that day say the same.
TEST_P(ThermometerDayTest, TheCertificateShowsTheAppliedValueAndTheStandardsRecordsAsSaved) {
    // The standard is calibrated on the thermometer datasheet too.
    owner->exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE I4201 = 'STD-004'"), {ds::demo::kThermometer});
    const QString stdRecord = owner
                                  ->scalar(QStringLiteral("SELECT c.C2301 FROM zv.calibration c JOIN zv.inventory i "
                                                          "ON i.mtag = c.mtag WHERE i.I4201 = 'STD-004'"))
                                  .toDate()
                                  .toString(Qt::ISODate);
    ASSERT_FALSE(stdRecord.isEmpty());
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    ASSERT_NE(stdRecord, today);
    start(QStringLiteral("tech"));

    cal::frm_RunTime& thermometer = openCalibration();
    setUp(thermometer, QStringLiteral("E-103"), QStringLiteral("STD-004"));
    setActual(thermometer, T250, QStringLiteral("250.2"));
    ASSERT_TRUE(thermometer.worksheet().cellText(T250, ws::WsCol::TestValue).startsWith(QLatin1Char('@')));
    readThermometer(thermometer, QStringLiteral("250.43"));
    EXPECT_EQ(thermometer.worksheet().mark(T250, thermometer.worksheet().FirstUUTCol), QStringLiteral("pass"));
    save(thermometer);

    // The standard's line: asset, description, make and model, serial,
    // the date of its record in force and (interval by use) no due date.
    const QString standardLine = QStringLiteral("STD-004 Gauge block set Mitutoyo 516-940 SN516-04 ");
    const QString first = printCertificate(thermometer, QStringLiteral("E-103.pdf")).simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("250.0 °C, applied 250.2 °C 250.43 °C 249.5 °C 250.9 °C")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(standardLine + stdRecord)) << first.toStdString();

    // The standard's own calibration, later the same day, in a window of its own.
    cal::frm_RunTime& standard = openCalibration();
    setUp(standard, QStringLiteral("STD-004"), QStringLiteral("STD-001"));
    readThermometer(standard, QStringLiteral("250.1"));
    save(standard);
    ASSERT_EQ(owner
                  ->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration c JOIN zv.inventory i "
                                          "ON i.mtag = c.mtag WHERE i.I4201 = 'STD-004' AND c.C2301 = ?"),
                           {QDate::currentDate()})
                  .toInt(),
              1);

    const QString reprint = printCertificate(thermometer, QStringLiteral("E-103 again.pdf")).simplified();
    EXPECT_TRUE(reprint.contains(standardLine + stdRecord)) << reprint.toStdString();
    EXPECT_FALSE(reprint.contains(standardLine + today)) << reprint.toStdString();
    EXPECT_TRUE(reprint.contains(QStringLiteral("250.0 °C, applied 250.2 °C"))) << reprint.toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(ThermometerDayTest);

} // namespace
