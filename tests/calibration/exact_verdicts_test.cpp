// Readings of a meter's 7-, 8- and 15-place steps judged in the calibration
// window (both engines): typed with the keyboard, a reading one digit past
// its limit fails and one equal to its limit in its decimal text passes;
// the saved result rows and the certificate printed from them say the same,
// with figures from the same exact numbers.
#include "../reports/report_test_support.h"
#include "cal_support.h"
#include "window_save_support.h"
#include "window_support.h"
#include "calibration/ui/frm_runtime.h"
#include "reports/report.h"
#include "worksheet/worksheet.h"

#include <QCoreApplication>
#include <QTest>

using namespace tsl;

namespace {

const QString kReference = QStringLiteral("Voltage reference");

// The steps of the walked table: 10 V at 7 places, 1 V at 8 and 1 V at 15.
const std::vector<test::CalStep>& referenceSteps() {
    static const std::vector<test::CalStep> s = {
        {1, "1", "DC 10 V", "10", "V", "9.9999980", "10.0000020", 7},
        {1, "2", "DC 1 V", "1", "V", "0.99999990", "1.00000010", 8},
        {1, "3", "DC 1 V fine", "1", "V", "0.999999999999000", "1.000000000001000", 15},
    };
    return s;
}

class ExactVerdictTest : public test::WindowSaveFixture {
protected:
    void SetUp() override {
        WindowSaveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        storeDatasheet(kReference, QStringLiteral("1.0"), referenceSteps());
        // A failed unit is offered no As-Left column at Save.
        core::appOptions().DisableAsLeft = true;
        core::appOptions().Pass100 = true;
    }

    // The columns of a unit's result row of a step.
    QStringList resultRow(const QString& asset, const char* step, const QStringList& columns) {
        const QString sql = QStringLiteral("SELECT %1 FROM zv.results r JOIN zv.calibration c ON c.ctag = r.ctag "
                                           "JOIN zv.inventory i ON i.mtag = c.mtag WHERE i.I4201 = ? AND "
                                           "c.C2320 = ? AND r.test_step = ?")
                                .arg(columns.join(QStringLiteral(", ")));
        const platform::RowSet r = owner->select(sql, {asset, kReference, QString::fromLatin1(step)});
        QStringList out;
        if (r.rowCount() != 1) return out;
        for (int i = 0; i < columns.size(); ++i) out << r.value(0, i).toString();
        return out;
    }
    QString recordOf(const QString& asset, const char* column) {
        return owner
            ->scalar(QStringLiteral("SELECT c.%1 FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                                    "WHERE i.I4201 = ? AND c.C2320 = ?")
                         .arg(QLatin1String(column)),
                     {asset, kReference})
            .toString();
    }
    // The certificate of a unit's record: its first page's texts, each
    // between "|".
    QString certificateOf(const QString& asset) {
        reports::Report r = reports::Report::open(test::shippedReport(QStringLiteral("reports/rt_Certificate.rpt")));
        for (int i = 0; i < r.parameterCount(); ++i)
            if (r.parameterName(i) == QLatin1String("{?asset_ctag}")) r.setParameterValue(i, recordOf(asset, "ctag"));
        const QString text = r.render(*core::session().MainConnection, core::session().SegregateOwner).pageText(0);
        return QLatin1Char('|') + text.split(QLatin1Char('\n')).join(QLatin1Char('|')) + QLatin1Char('|');
    }
};

// The walked table, Pass100 on: E-100 reads each step one digit past its
// high limit (the 15-place step 1E-8 below its low one), E-101 one digit
// below the 10 V step's low limit, on the 1 V step's low limit written with
// a place less, and inside the 15-place step.
TEST_P(ExactVerdictTest, ReadingsPastTheirLimitsFailOnTheWorksheetTheRowsAndTheCertificate) {
    cal::frm_RunTime& w = openOnCalibrate(kReference);
    ws::Worksheet& sheet = w.worksheet();
    const int a = sheet.FirstUUTCol, b = a + 2;
    // A reading is kept as typed, padded with zeros to its step's places.
    struct Entry {
        int row, col;
        const char* typed;
        const char* kept;
        const char* mark;
    } const entries[] = {
        {0, a, "10.0000021", "10.0000021", "fail"},
        {1, a, "1.00000011", "1.00000011", "fail"},
        {2, a, "0.99999999", "0.999999990000000", "fail"},
        {0, b, "9.9999979", "9.9999979", "fail"},
        {1, b, "0.9999999", "0.99999990", "pass"},
        {2, b, "1.00000000", "1.000000000000000", "pass"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.typed);
        type(e.row, e.col, QString::fromLatin1(e.typed));
        EXPECT_EQ(sheet.cellText(e.row, e.col), QString::fromLatin1(e.kept));
        EXPECT_EQ(sheet.mark(e.row, e.col), QString::fromLatin1(e.mark));
    }
    // The shifted-limit texts of the 15-place step carry no binary noise.
    EXPECT_EQ(sheet.cellText(2, ws::WsCol::Limits),
              QStringLiteral("0.999999999999000") + QString(8, QLatin1Char(' ')) + QStringLiteral("1.000000000001000"));

    ASSERT_TRUE(w.cmd_PopSave->isEnabled());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(recordOf(QStringLiteral("E-100"), "C2323"), QStringLiteral("N"));
    EXPECT_EQ(recordOf(QStringLiteral("E-101"), "C2323"), QStringLiteral("N"));

    // Each row's status and figures from the same exact numbers: a failed
    // reading is beyond its tolerance (more than 100 % of it) and notifies.
    const QStringList columns = {QStringLiteral("uut_ind"),     QStringLiteral("test_status"),
                                 QStringLiteral("lower_limit"), QStringLiteral("upper_limit"),
                                 QStringLiteral("dev"),         QStringLiteral("tol_err"),
                                 QStringLiteral("condition")};
    struct Row {
        const char* asset;
        const char* step;
        QStringList values;
    } const rows[] = {
        {"E-100", "1", {"10.0000021", "Fail", "9.9999980", "10.0000020", "0.0000021", "105.0", "Notify User"}},
        {"E-100", "2", {"1.00000011", "Fail", "0.99999990", "1.00000010", "0.00000011", "110.0", "Notify User"}},
        {"E-100", "3",
         {"0.999999990000000", "Fail", "0.999999999999000", "1.000000000001000", "-0.000000010000000", "1000000.0",
          "Notify User"}},
        {"E-101", "1", {"9.9999979", "Fail", "9.9999980", "10.0000020", "-0.0000021", "105.0", "Notify User"}},
        // On its limit: a pass that uses all of its tolerance is marginal.
        {"E-101", "2", {"0.99999990", "Pass", "0.99999990", "1.00000010", "-0.00000010", "100.0", "Marginal"}},
        {"E-101", "3",
         {"1.000000000000000", "Pass", "0.999999999999000", "1.000000000001000", "0.000000000000000", "0.0", ""}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 step %2").arg(QLatin1String(r.asset), QLatin1String(r.step)).toStdString());
        EXPECT_EQ(resultRow(QString::fromLatin1(r.asset), r.step, columns), r.values);
    }

    // The certificate prints the readings, limits and statuses stored (its
    // texts one to a line; the 15-place numbers put their unit on a line of
    // its own).
    const QString e100 = certificateOf(QStringLiteral("E-100"));
    for (const char* shown : {"|1|DC 10 V|10 V|10.0000021 V|9.9999980 V|10.0000020 V|Fail|",
                              "|2|DC 1 V|1 V|1.00000011 V|0.99999990 V|1.00000010 V|Fail|",
                              "|3|DC 1 V fine|1 V|0.999999990000000|V|0.999999999999000|V|1.000000000001000|V|Fail|"})
        EXPECT_TRUE(e100.contains(QLatin1String(shown))) << shown << "\n" << e100.toStdString();
    const QString e101 = certificateOf(QStringLiteral("E-101"));
    for (const char* shown : {"|1|DC 10 V|10 V|9.9999979 V|9.9999980 V|10.0000020 V|Fail|",
                              "|2|DC 1 V|1 V|0.99999990 V|0.99999990 V|1.00000010 V|Pass|"})
        EXPECT_TRUE(e101.contains(QLatin1String(shown))) << shown << "\n" << e101.toStdString();
}

// Pass100 off: a reading on its limit fails, however many places its text
// has; one a digit inside passes.
TEST_P(ExactVerdictTest, WithoutPass100AReadingOnItsLimitFails) {
    core::appOptions().Pass100 = false;
    cal::frm_RunTime& w = openOnCalibrate(kReference);
    ws::Worksheet& sheet = w.worksheet();
    const int a = sheet.FirstUUTCol;
    struct Entry {
        int row;
        const char* typed;
        const char* mark;
    } const entries[] = {
        {0, "10.000002", "fail"}, {0, "10.0000019", "pass"}, {0, "9.999998", "fail"}, {0, "9.9999981", "pass"},
        {1, "0.9999999", "fail"}, {1, "1.0000001", "fail"},  {1, "1.00000009", "pass"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.typed);
        type(e.row, a, QString::fromLatin1(e.typed));
        EXPECT_EQ(sheet.mark(e.row, a), QString::fromLatin1(e.mark));
    }
}

TSL_DB_TEST_SUITE(ExactVerdictTest);

} // namespace
