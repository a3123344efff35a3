// The report files the program ships, run on the demo data as a reader of
// their PDF sees them: the field worksheet of a datasheet (and its transducer
// form), the calibration certificate, the results list and the asset list.
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/report_paint.h"

#include "core/state.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "platform/display_locale.h"
#include "qt_print.h"
#include "schema/grow.h"
#include "schema/own_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace tsl::reports;
using namespace tsl::test;
using tsl::platform::Database;

namespace {

struct Step {
    const char* label;
    const char* desc;
    int type;
    const char* nominal = "";
    const char* units = "";
    const char* low = "";
    const char* high = "";
    const char* input = "";
    const char* inputUnits = "";
};

void insertDatasheet(Database& db, const QString& id, const QString& name, int type, const QList<Step>& steps) {
    const auto& d = db.dialect();
    auto tx = db.begin();
    db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Manufacturer, Model, Description, "
                           "Datasheet_ID, Version, %1, %2, Author, Approved, DataSheet_Type) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(d.quoteIdent(QStringLiteral("Interval")), d.quoteIdent(QStringLiteral("Interval Type"))),
            {name, QStringLiteral("Fluke"), QStringLiteral("87V"), QStringLiteral("Digital multimeter"), id,
             QStringLiteral("2.1"), 12, QStringLiteral("M"), QStringLiteral("Erin East"), 1, type});
    int row = 0;
    for (const Step& s : steps) {
        db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, "
                               "SourceNominal, SourceUnits, Nominal, Units, Test_Type, Low_Limit, High_Limit) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(d.quoteIdent(QStringLiteral("Row"))),
                {id, row++, QString::fromUtf8(s.label), QString::fromUtf8(s.desc), QString::fromUtf8(s.input),
                 QString::fromUtf8(s.inputUnits), QString::fromUtf8(s.nominal), QString::fromUtf8(s.units), s.type,
                 QString::fromUtf8(s.low), QString::fromUtf8(s.high)});
    }
    tx.commit();
}

class ShippedReportsTest : public DbTest {
protected:
    // Renders a shipped report with its first parameter (if any) and gives
    // the PDF's text.
    QString run(const QString& file, Database& db, const QString& seg, const QString& param, int* pages = nullptr,
                int* orientation = nullptr) {
        Report r = Report::open(shippedReport(file));
        if (r.parameterCount() > 0) r.setParameterValue(0, param);
        const LaidOutReport doc = r.render(db, seg);
        if (pages) *pages = doc.pageCount();
        if (orientation) *orientation = r.paperOrientation();
        const QString pdf = tmp_.filePath(QStringLiteral("out.pdf"));
        writePdf(doc, pdf);
        return squeezed(pdfText(pdf));
    }
    QTemporaryDir tmp_;
};

const QString kId = QStringLiteral("{6B1F0A52-9C7E-4E0B-8F21-3D5A7C9E0B11}");

// A text of exactly n characters in the widest capitals: words of seven
// letters and a blank, or (code) one word without blanks, as asset and
// serial numbers are.
QString longText(int n, bool code = false) {
    QString s;
    while (s.size() < n) s += (!code && s.size() % 8 == 7) ? QLatin1Char(' ') : QLatin1Char(s.size() % 2 ? 'M' : 'W');
    if (s.endsWith(QLatin1Char(' '))) s[s.size() - 1] = QLatin1Char('W');
    return s;
}
QString longText(int n, char first) { return QLatin1Char(first) + longText(n - 1); }

// Every shipped report file: the worksheets of the program's folder and
// the reports of the report folder.
QStringList shippedReportFiles() {
    QStringList out;
    const QDir data(QStringLiteral(TESSALY_SOURCE_DIR "/data"));
    for (const QString& f : data.entryList({QStringLiteral("TSL Field Calibration Worksheet*.rpt")}, QDir::Files))
        out << data.filePath(f);
    const QDir reports(data.filePath(QStringLiteral("reports")));
    for (const QString& f : reports.entryList({QStringLiteral("*.rpt")}, QDir::Files)) out << reports.filePath(f);
    return out;
}

// The longest values the columns of every shipped report take, in the
// widest letters: a datasheet (kId) of every step type and a calibration
// record with its unit, customer, two standards and a result row of every
// kind, as-found and as-left. Returns the record's key.
QString insertLongValues(Database& db) {
    const auto& d = db.dialect();
    const QString step = longText(11, true);
    // The datasheet (standard and transducer worksheets read the same rows).
    {
        auto tx = db.begin();
        db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Manufacturer, Model, Description, "
                               "Datasheet_ID, Version, %1, %2, Author, Approved, DataSheet_Type) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(d.quoteIdent(QStringLiteral("Interval")), d.quoteIdent(QStringLiteral("Interval Type"))),
                {longText(64), longText(64), longText(64, true), longText(64), kId, longText(10, true), 999,
                 QStringLiteral("U"), longText(32), 1, 1});
        for (int type = 0; type <= 9; ++type)
            db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, "
                                   "SourceNominal, SourceUnits, Nominal, Units, Test_Type, Low_Limit, High_Limit) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(d.quoteIdent(QStringLiteral("Row"))),
                    {kId, type, step, longText(64), longText(38, true), longText(16, true),
                     type >= 4 && type <= 6 ? longText(64) : longText(64, true), longText(16, true), type,
                     longText(38, true), longText(38, true)});
        tx.commit();
    }
    // The laboratory, a customer, the unit, two standards and a calibration
    // with a result row of every kind, as-found and as-left.
    const QString ctag = QStringLiteral("LONG-CAL");
    {
        auto tx = db.begin();
        db.exec(QStringLiteral("UPDATE zv.dbconfig SET dbname = ?"), {longText(64)});
        db.exec(QStringLiteral("INSERT INTO zv.customers (ktag, K4601, K4602, K4603) VALUES ('KL', ?, ?, ?)"),
                {longText(60), longText(60), longText(60)});
        const char* const units[][2] = {{"MLONG", "EAST"}, {"MLSTD1", "STD"}, {"MLSTD2", "STD"}};
        char first = 'A';
        for (const auto& u : units)
            db.exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4202, I4203, I4204, I4206, I4228, I4229, "
                                   "I4240, I4299, ktag) VALUES (?, ?, ?, ?, ?, ?, 'M', 12, ?, 'A', 'KL')"),
                    {QString::fromLatin1(u[0]), longText(20, first++), longText(40), longText(40, true),
                     longText(60), longText(30, true), QString::fromLatin1(u[1])});
        db.exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2307, C2308, C2311, "
                               "C2312, C2320, C2321, C2304, C2395, C2341, C2339) "
                               "VALUES (?, 'MLONG', '2025-09-30', '2026-09-30', 'I', ?, 'FOUND-LEFT', '-100.5', "
                               "'-100.5', ?, ?, ?, ?, ?, 1)"),
                {ctag, longText(30), longText(64), longText(10, true), longText(30, true), longText(20, true),
                 longText(80)});
        for (const char* s : {"MLSTD1", "MLSTD2"}) {
            db.exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2339) "
                                   "VALUES (?, ?, '2025-09-28', '2026-09-28', 'Y', 1)"),
                    {QStringLiteral("C-") + QLatin1String(s), QLatin1String(s)});
            db.exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES ('MLONG', ?, ?)"),
                    {ctag, QLatin1String(s)});
        }
        struct Row {
            const char* fsc;
            const char* type;
        };
        const Row rows[] = {{">pass<", "Numeric"}, {"<pass", "Numeric"}, {">pass", "Numeric"}, {"Ypass", "Text"},
                            {"Npass", "Text"},     {"check", ""},        {"text", ""},         {"label", ""},
                            {"bold", ""},          {"", ""}};
        int n = 0;
        for (const Row& r : rows) {
            for (const char* suffix : {" (as-found)", " (as-left)"}) {
                const bool numeric = QLatin1String(r.type) == QLatin1String("Numeric");
                db.exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, "
                                       "sys_actual, uut_ind, uut_ind_u, dev, tol_err, lower_limit, lower_limit_u, "
                                       "upper_limit, upper_limit_u, test_status, condition, tur, fsc, result_type, "
                                       "remark, mtag, ctag) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'MLONG', ?)"),
                        {n++, step + QLatin1String(suffix), longText(64), longText(64, numeric), longText(16, true),
                         longText(64, true), longText(64, numeric), longText(16, true), longText(38, true),
                         longText(12, true), longText(38, true), longText(16, true), longText(38, true),
                         longText(16, true), QStringLiteral("Incomplete"), longText(12, true), longText(32, true),
                         QLatin1String(r.fsc), QLatin1String(r.type), longText(64), ctag});
            }
        }
        tx.commit();
    }

    return ctag;
}

// A shipped report run for the long values' asset and datasheet, at one
// fixed moment so that its dates are the same in every run.
LaidOutReport renderShipped(const QString& file, Database& db, const QString& ctag) {
    Report r = Report::open(file);
    for (int i = 0; i < r.parameterCount(); ++i) {
        if (r.parameterName(i) == QLatin1String("{?asset_ctag}")) r.setParameterValue(i, ctag);
        if (r.parameterName(i) == QLatin1String("{?datasheet_id}")) r.setParameterValue(i, kId);
    }
    return r.render(db, QStringLiteral("ZV"), QDateTime(QDate(2025, 9, 30), QTime(23, 59, 58)));
}

} // namespace

TEST_P(ShippedReportsTest, TheWorksheetShowsEveryStep) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const QList<Step> steps = {
        {"DCV", "DC voltage", 8},
        {"DCV-1", "10 V range, full scale", 1, "10.000", "V", "9.995", "10.005"},
        {"DCV-2", "1 V range", 1, "1.0000", "V", "0.9995", "1.0005"},
        {"NOISE", "Noise with input shorted", 2, "0.5", "mV", "", "0.5"},
        {"INSUL", "Insulation resistance", 3, "100", "MOhm", "100", ""},
        {"", "", 0},
        {"NOTE", "Allow 30 minutes to warm up", 7},
        {"DISP", "Display", 4, "All segments lit?"},
        {"FUSE", "Fuses", 6, "Fuse rating 440 mA"},
        {"FW", "Firmware version", 9},
    };
    insertDatasheet(*db, kId, QStringLiteral("DMM 4-wire"), 0, steps);
    int pages = 0;
    const QString text = run(QStringLiteral("TSL Field Calibration Worksheet.rpt"), *db, QStringLiteral("ZV"), kId, &pages);
    ASSERT_EQ(pages, 1) << text.toStdString();
    for (const Step& s : steps) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(s.label))) << s.label;
        EXPECT_TRUE(text.contains(QString::fromUtf8(s.desc))) << s.desc;
    }
    for (const char* t : {"Field Calibration Worksheet", "DMM 4-wire", "Version 2.1", "Fluke", "87V", "12 months",
                          "10.000", "9.995", "10.005", "All segments lit?", "Technician", "Temperature", "Humidity",
                          "Asset number", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    // A "less than" step has no low limit, a "greater than" step no high one.
    EXPECT_FALSE(text.contains(QLatin1String("Noise with input shorted 0.5 mV 0.5 0.5")));
}

TEST_P(ShippedReportsTest, TheTransducerWorksheetShowsTheInput) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    insertDatasheet(*db, kId, QStringLiteral("Pressure transmitter"), 1,
                    {{"P1", "Zero", 1, "4.000", "mA", "3.984", "4.016", "0", "bar"},
                     {"P2", "Half scale", 1, "12.000", "mA", "11.984", "12.016", "5", "bar"}});
    int pages = 0, orientation = 0;
    const QString text = run(QStringLiteral("TSL Field Calibration Worksheet (Transducer).rpt"), *db,
                             QStringLiteral("ZV"), kId, &pages, &orientation);
    EXPECT_EQ(orientation, 2);
    for (const char* t : {"P1", "P2", "Half scale", "bar", "12.000", "11.984", "mA", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
}

TEST_P(ShippedReportsTest, TheCertificateShowsAssetStandardsAndResults) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    const QString ctag =
        owner->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    ASSERT_FALSE(ctag.isEmpty());
    auto tech = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
    ASSERT_TRUE(tech);
    const QString text = run(QStringLiteral("reports/rt_Certificate.rpt"), *tech, QStringLiteral("EAST"), ctag);
    for (const char* t : {"Certificate of Calibration", "Demo laboratory", "E-100", "Digital multimeter", "Fluke",
                          "87V", "E87-100", "Eastern Instruments Ltd", "PASS", "21.5 °C", "45 %RH", "Terry Technician",
                          "DMM 4-wire, version 1.0", "Standards used", "STD-001", "Multi-product calibrator",
                          "5522A", "SN5522-01", "Results", "DC Volts 10 V", "10.0000 V", "10.0012 V",
                          "DC Volts 1 V", "0.99990 V", "Continuity", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // Results by row number.
    EXPECT_LT(text.indexOf(QLatin1String("DC Volts 10 V")), text.indexOf(QLatin1String("DC Volts 1 V")));
    EXPECT_LT(text.indexOf(QLatin1String("DC Volts 1 V")), text.indexOf(QLatin1String("Continuity")));

    // Another segregation does not see the record.
    auto west = connectAs(QStringLiteral("west"), QStringLiteral("west"));
    ASSERT_TRUE(west);
    const QString none = run(QStringLiteral("reports/rt_Certificate.rpt"), *west, QStringLiteral("WEST"), ctag);
    EXPECT_FALSE(none.contains(QLatin1String("E-100")));
    EXPECT_FALSE(none.contains(QLatin1String("DC Volts")));
}

// The certificate names the technician by the full name the user list
// gives the account that saved the calibration ("Technician" and
// "Calibrated by" read "tech"), the log-on where the list gives none or no
// longer holds the account; the log-on is matched without letter case.
TEST_P(ShippedReportsTest, TheCertificateNamesTheTechnicianByTheFullName) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    owner->exec(QStringLiteral("INSERT INTO zv.userlist (zvuser, name, TaskPermission, I4240, zvlevel) "
                               "VALUES ('nameless', '  ', 0, 'EAST', 2)"));
    const struct {
        const char* logOn;
        const char* printed;
    } cases[] = {{"tech", "Terry Technician"}, {"TECH", "Terry Technician"}, {"nameless", "nameless"}, {"gone", "gone"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logOn);
        const QString ctag = QStringLiteral("CT%1").arg(++n);
        owner->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2307) "
                                   "VALUES (?, 'ME101', '2025-12-01', '2026-12-01', 'Y', ?)"),
                    {ctag, QLatin1String(c.logOn)});
        const QString text = run(QStringLiteral("reports/rt_Certificate.rpt"), *owner, QStringLiteral("ZV"), ctag);
        const QString printed = QString::fromUtf8(c.printed);
        EXPECT_TRUE(text.contains(QStringLiteral("Technician ") + printed + QStringLiteral(" Datasheet")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Calibrated by ") + printed + QStringLiteral(" Approved by")))
            << text.toStdString();
    }
}

TEST_P(ShippedReportsTest, TheResultsListAndTheAssetList) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    const QString ctag =
        owner->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'MW200' AND C2339 = 1")).toString();
    int orientation = 0;
    const QString results =
        run(QStringLiteral("reports/rt_Results.rpt"), *owner, QStringLiteral("ZV"), ctag, nullptr, &orientation);
    EXPECT_EQ(orientation, 2);
    for (const char* t : {"Calibration Results", "W-200", "Keithley", "DC Volts 10 V", "Continuity", "Page 1 of 1"})
        EXPECT_TRUE(results.contains(QLatin1String(t))) << t << "\n" << results.toStdString();

    auto tech = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
    ASSERT_TRUE(tech);
    const QString assets = run(QStringLiteral("reports/AssetList.rpt"), *tech, QStringLiteral("EAST"), QString());
    for (const char* t : {"Asset List", "Segregation EAST", "Segregation STD", "E-100", "E-104", "STD-001"})
        EXPECT_TRUE(assets.contains(QLatin1String(t))) << t << "\n" << assets.toStdString();
    EXPECT_FALSE(assets.contains(QLatin1String("W-200")));
    EXPECT_LT(assets.indexOf(QLatin1String("Segregation EAST")), assets.indexOf(QLatin1String("E-100")));
}

// The instruments without a segregation code come after every segregation,
// on both engines (which differ on where they sort a NULL).
TEST_P(ShippedReportsTest, TheAssetListPutsTheInstrumentsWithoutSegregationLast) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    owner->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4204, I4240, I4299) "
                               "VALUES ('MLOOSE', 'L-1', 'Loose instrument', NULL, 'A')"));
    const QString assets = run(QStringLiteral("reports/AssetList.rpt"), *owner, QStringLiteral("ZV"), QString());
    const qsizetype without = assets.indexOf(QLatin1String("Without segregation"));
    ASSERT_GE(without, 0) << assets.toStdString();
    EXPECT_LT(without, assets.indexOf(QLatin1String("L-1")));
    EXPECT_EQ(assets.count(QLatin1String("Without segregation")), 1);
    for (const char* code : {"Segregation EAST", "Segregation STD", "Segregation WEST"}) {
        const qsizetype at = assets.indexOf(QLatin1String(code));
        ASSERT_GE(at, 0) << code;
        EXPECT_LT(at, without) << code;
    }
}

// The Asset List shows an instrument's last finished calibration: a
// hibernated calibration (unfinished, the asset's current record) is none,
// so the list shows the finished calibration before it, or no date where
// there is none; for a user of a segregation code as for the owner.
TEST_P(ShippedReportsTest, TheAssetListShowsTheLastFinishedCalibrationNotAHibernation) {
    auto owner = makeDatabase(Content::Demo);
    ASSERT_TRUE(owner);
    {
        auto tx = owner->begin();
        for (const char* a : {"MH1", "MH2"})
            owner->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4204, I4228, I4229, I4240, I4299) "
                                       "VALUES (?, ?, 'Hibernated one', 'M', 12, 'EAST', 'A')"),
                        {QLatin1String(a), QStringLiteral("H-") + QLatin1String(a).right(1)});
        // In the order written: H-1's finished calibration, then a
        // hibernation of each (the newest record, so the current one).
        const char* const records[][5] = {{"CH1A", "MH1", "2025-03-10", "2026-03-10", "Y"},
                                          {"CH1B", "MH1", "2025-09-01", "2025-09-01", "I"},
                                          {"CH2A", "MH2", "2025-09-02", "2025-09-02", "I"}};
        for (const auto& r : records)
            owner->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2303, C2323, C2363, cdsrc) "
                                       "VALUES (?, ?, ?, '10:00:00', ?, ?, ?, 'TSL')"),
                        {QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3]),
                         QLatin1String(r[4]), QLatin1String(r[4]) == QLatin1String("I") ? QStringLiteral("h") : QString()});
        tx.commit();
    }
    ASSERT_EQ(owner->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'MH1' AND C2339 = 1")).toString(),
              QStringLiteral("CH1B"));
    auto tech = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
    ASSERT_TRUE(tech);
    for (auto* db : {owner.get(), tech.get()}) {
        const QString assets = run(QStringLiteral("reports/AssetList.rpt"), *db,
                                   db == owner.get() ? QStringLiteral("ZV") : QStringLiteral("EAST"), QString());
        const auto line = [&](const char* asset) {
            const qsizetype at = assets.indexOf(QLatin1String(asset) + QLatin1Char(' '));
            return at < 0 ? QString() : assets.mid(at, assets.indexOf(QLatin1Char('\n'), at) - at);
        };
        EXPECT_EQ(line("H-1"), QStringLiteral("H-1 Hibernated one 10 Mar 2025 10 Mar 2026")) << assets.toStdString();
        EXPECT_EQ(line("H-2"), QStringLiteral("H-2 Hibernated one")) << assets.toStdString();
        EXPECT_FALSE(assets.contains(QLatin1String("Sep 2025"))) << assets.toStdString();
    }
}

// The standards of a certificate are shown with the calibration record each
// had on the date of calibration, not the one it has now; the statement that
// all were within their interval is made only when it is true, and a
// standard that was overdue is named.
TEST_P(ShippedReportsTest, TheCertificateShowsTheStandardsRecordsInForceOnTheCalibrationDate) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    {
        auto tx = db->begin();
        // A: recalibrated after the calibration; B: overdue on the date; N:
        // needs no calibration and has no record.
        const char* const standards[][3] = {{"MSTDA", "STD-A", "M"}, {"MSTDB", "STD-B", "M"}, {"MSTDN", "STD-N", "N"}};
        for (const auto& a : standards)
            db->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4204, I4228, I4240, I4299) "
                                    "VALUES (?, ?, 'Reference', ?, 'STD', 'A')"),
                     {QLatin1String(a[0]), QLatin1String(a[1]), QLatin1String(a[2])});
        const char* const records[][5] = {
            {"CA1", "MSTDA", "2025-01-10", "2026-01-10", "0"}, {"CA2", "MSTDA", "2026-06-01", "2027-06-01", "1"},
            {"CB1", "MSTDB", "2024-06-01", "2025-06-01", "1"},
            // a hibernated record of B on the date is no calibration
            {"CB2", "MSTDB", "2025-12-01", "2026-12-01", "0"},
        };
        for (const auto& r : records)
            db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2339) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3]),
                      QLatin1String(r[0]) == QLatin1String("CB2") ? QStringLiteral("I") : QStringLiteral("Y"),
                      QLatin1String(r[4]).toInt()});
        for (const char* c : {"CU1", "CU2"})
            db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2339) "
                                    "VALUES (?, 'ME101', '2025-12-01', '2026-12-01', 'Y', 0)"),
                     {QLatin1String(c)});
        for (const char* s : {"MSTDA", "MSTDB", "MSTDN"})
            db->exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES ('ME101', 'CU1', ?)"),
                     {QLatin1String(s)});
        for (const char* s : {"MSTDA", "MSTDN"})
            db->exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES ('ME101', 'CU2', ?)"),
                     {QLatin1String(s)});
        tx.commit();
    }
    const QString all = QStringLiteral("Every standard was within its calibration interval on the date of calibration.");
    // CU1: A as it was on 2025-12-01, B overdue and named.
    const QString one = run(QStringLiteral("reports/rt_Certificate.rpt"), *db, QStringLiteral("ZV"), QStringLiteral("CU1"));
    EXPECT_TRUE(one.contains(QLatin1String("STD-A Reference 10 Jan 2025 10 Jan 2026"))) << one.toStdString();
    EXPECT_FALSE(one.contains(QLatin1String("1 Jun 2026"))) << one.toStdString();
    EXPECT_FALSE(one.contains(QLatin1String("1 Jun 2027"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QLatin1String("STD-B Reference 1 Jun 2024 1 Jun 2025"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QLatin1String("Standard STD-B was beyond its calibration due date (1 Jun 2025) on the "
                                           "date of calibration.")))
        << one.toStdString();
    EXPECT_FALSE(one.contains(QLatin1String("STD-A was"))) << one.toStdString();
    EXPECT_FALSE(one.contains(QLatin1String("STD-N was"))) << one.toStdString();
    EXPECT_FALSE(squeezed(one).simplified().contains(all)) << one.toStdString();
    // CU2: every standard in calibration on the date.
    const QString two = run(QStringLiteral("reports/rt_Certificate.rpt"), *db, QStringLiteral("ZV"), QStringLiteral("CU2"));
    EXPECT_TRUE(two.contains(QLatin1String("STD-A Reference 10 Jan 2025 10 Jan 2026"))) << two.toStdString();
    EXPECT_TRUE(two.contains(QLatin1String("STD-N Reference"))) << two.toStdString();
    EXPECT_FALSE(two.contains(QLatin1String("beyond its calibration due date"))) << two.toStdString();
    EXPECT_TRUE(two.simplified().contains(all)) << two.toStdString();
}

// In every language the certificate writes its standards' dates in the
// language's own form, as it writes the calibration's own ("15 décembre
// 2026" stood beside "2026-09-15 2027-09-15"; "15 Dezember 2026" lacked the
// German day's dot), each whole in its column, an overdue one (bold) too;
// the month of the longest names.
TEST_P(ShippedReportsTest, TheCertificatesDatesTakeTheLanguagesFormInEveryLanguage) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    {
        auto tx = db->begin();
        db->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4204, I4228, I4240, I4299) "
                                "VALUES ('MSTDS', 'STD-S', 'Reference', 'M', 'STD', 'A')"));
        db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2339) "
                                "VALUES ('CS1', 'MSTDS', '2024-09-30', '2025-09-30', 'Y', 1)"));
        db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2339) "
                                "VALUES ('CU9', 'ME101', '2025-12-15', '2026-12-15', 'Y', 0)"));
        db->exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES ('ME101', 'CU9', 'MSTDS')"));
        tx.commit();
    }
    // The language's own forms: the German day with its dot, the Spanish
    // and Portuguese month joined by "de" when written out.
    const char* const forms[][3] = {
        {"30 Sep 2024", "30 Sep 2025", "15 December 2025"},         {"30 sept 2024", "30 sept 2025", "15 de diciembre de 2025"},
        {"30 set 2024", "30 set 2025", "15 dicembre 2025"},         {"30 sept. 2024", "30 sept. 2025", "15 décembre 2025"},
        {"30. Sept. 2024", "30. Sept. 2025", "15. Dezember 2025"}, {"30 set. 2024", "30 set. 2025", "15 de dezembro de 2025"}};
    for (int language = 0; language < 6; ++language) {
        const tsl::test::Language& l = tsl::test::kLanguages[language];
        SCOPED_TRACE(l.name);
        tsl::core::resetState();
        tsl::test::switchTo(l);
        Report r = Report::open(shippedReport(QStringLiteral("reports/rt_Certificate.rpt")));
        r.setParameterValue(0, QStringLiteral("CU9"));
        const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
        for (const TextOverflow& o : doc.overflows())
            ADD_FAILURE() << "line " << o.sourceLine << " cuts \"" << o.text.toStdString() << "\"";
        const QString pdf = tmp_.filePath(QStringLiteral("dates.pdf"));
        writePdf(doc, pdf);
        const QString text = squeezed(pdfText(pdf));
        const QString cal = QString::fromUtf8(forms[language][0]), due = QString::fromUtf8(forms[language][1]);
        EXPECT_TRUE(text.contains(QStringLiteral("STD-S Reference ") + cal + QLatin1Char(' ') + due)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(forms[language][2]))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("2024-09-30"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("2025-09-30"))) << text.toStdString();
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    tsl::core::resetState();
}

// The Asset List holds each date on one line in every language, in both
// date columns: in German "16. Sept. 2026" broke onto two lines under
// Calibrated while Due held it on one.
TEST_P(ShippedReportsTest, TheAssetListHoldsEachDateOnOneLineInEveryLanguage) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    {
        auto tx = db->begin();
        db->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4204, I4240, I4299) "
                                "VALUES ('MSEPT', 'SEPT-1', 'Reference', 'EAST', 'A')"));
        // Calibrated in September, due in September (overdue: bold).
        db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2339) "
                                "VALUES ('CSEPT', 'MSEPT', '2025-09-16', '2026-09-16', 'Y', 1)"));
        tx.commit();
    }
    for (const tsl::test::Language& l : tsl::test::kLanguages) {
        SCOPED_TRACE(l.name);
        tsl::core::resetState();
        tsl::test::switchTo(l);
        Report r = Report::open(shippedReport(QStringLiteral("reports/AssetList.rpt")));
        const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
        bool calibrated = false, due = false;
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const PageItem& it : doc.pageItems(p)) {
                if (it.kind != PageItem::Text || !(it.text.contains(QLatin1String("2025")) || it.text.contains(QLatin1String("2026"))))
                    continue;
                // (the page header's date of today stands above the list)
                if (it.text.startsWith(QLatin1String("16")) && it.rect.y() > 25) (it.text.contains(QLatin1String("2025")) ? calibrated : due) = true;
                EXPECT_FALSE(it.text.contains(QLatin1Char('\n'))) << "line " << it.sourceLine << ": \""
                                                                  << it.text.toStdString() << "\"";
            }
        EXPECT_TRUE(calibrated && due);
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    tsl::core::resetState();
}

// A standard's records are taken in the order they were written: a reprint
// names the record that was in force when the calibration was saved, not
// one written afterwards, whether dated the same day or back-dated.
TEST_P(ShippedReportsTest, TheCertificateNamesTheStandardsRecordsWrittenBeforeTheCalibration) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    {
        auto tx = db->begin();
        db->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4204, I4228, I4240, I4299) "
                                "VALUES ('MSTDA', 'STD-A', 'Reference', 'M', 'STD', 'A')"));
        // In the order written: the standard's record, the unit's first
        // calibration, the standard's records of later that day and a
        // back-dated one, the unit's second calibration.
        const char* const records[][5] = {
            {"CA1", "MSTDA", "2025-01-10", "09:00:00", "2026-01-10"}, {"CU1", "ME101", "2025-12-01", "14:00:00", "2026-12-01"},
            {"CA2", "MSTDA", "2025-12-01", "14:30:00", "2026-12-01"}, {"CA3", "MSTDA", "2025-11-20", "10:00:00", "2026-11-20"},
            {"CU2", "ME101", "2025-12-01", "16:00:00", "2026-12-01"},
        };
        for (const auto& r : records)
            db->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2303, C2323) "
                                    "VALUES (?, ?, ?, ?, ?, 'Y')"),
                     {QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3]),
                      QLatin1String(r[4])});
        for (const char* c : {"CU1", "CU2"})
            db->exec(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES ('ME101', ?, 'MSTDA')"),
                     {QLatin1String(c)});
        tx.commit();
    }
    struct Case {
        const char* ctag;
        const char* shown;
        QStringList notShown;
    };
    const Case cases[] = {
        {"CU1", "STD-A Reference 10 Jan 2025 10 Jan 2026", {"1 Dec 2025 1 Dec 2026", "20 Nov 2025"}},
        // the newest by date of those written before: the same day's, not
        // the back-dated one
        {"CU2", "STD-A Reference 1 Dec 2025 1 Dec 2026", {"10 Jan 2025", "20 Nov 2025"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctag);
        const QString text =
            run(QStringLiteral("reports/rt_Certificate.rpt"), *db, QStringLiteral("ZV"), QLatin1String(c.ctag));
        EXPECT_TRUE(text.contains(QLatin1String(c.shown))) << text.toStdString();
        for (const QString& n : c.notShown) EXPECT_FALSE(text.contains(QStringLiteral("STD-A Reference ") + n)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("beyond its calibration due date"))) << text.toStdString();
    }
}

// A numeric step read against an actual value prints that value beside the
// nominal, its limits being set around it; a step whose actual value is its
// nominal (written the same or as a blank) prints the nominal alone.
TEST_P(ShippedReportsTest, TheCertificatePrintsTheAppliedValueOfAStepWithAnActualValue) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag =
        db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    ASSERT_FALSE(ctag.isEmpty());
    db->exec(QStringLiteral("DELETE FROM zv.results WHERE ctag = ?"), {ctag});
    struct Row {
        const char* step;
        const char* nominal;
        const char* actual;   // nullptr: not written
        const char* reading;
        const char* low;
        const char* high;
    };
    const Row rows[] = {
        {"T250", "250.0", "250.2", "250.43", "249.5", "250.9"},
        {"T100", "100.0", "100.0", "100.2", "99.5", "100.5"},
        {"T0", "0.0", " ", "0.1", "-0.5", "0.5"},
        {"T50", "50.0", nullptr, "50.1", "49.5", "50.5"},
    };
    int n = 0;
    for (const Row& r : rows)
        db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, nominal, nominal_u, sys_actual, uut_ind, "
                                "uut_ind_u, lower_limit, lower_limit_u, upper_limit, upper_limit_u, test_status, fsc, "
                                "result_type, ctag) VALUES (?, ?, ?, 'C', ?, ?, 'C', ?, 'C', ?, 'C', 'Pass', '>pass<', "
                                "'Numeric', ?)"),
                 {n++, QLatin1String(r.step), QLatin1String(r.nominal),
                  r.actual ? QVariant(QLatin1String(r.actual)) : QVariant(), QLatin1String(r.reading),
                  QLatin1String(r.low), QLatin1String(r.high), ctag});
    const QString text = run(QStringLiteral("reports/rt_Certificate.rpt"), *db, QStringLiteral("ZV"), ctag).simplified();
    // Each row's text, from its step label to the next row's (a cell may
    // wrap onto a second line).
    auto rowText = [&](int i) {
        const qsizetype from = text.indexOf(QLatin1String(rows[i].step) + QLatin1Char(' '));
        const qsizetype to = i + 1 < int(std::size(rows)) ? text.indexOf(QLatin1String(rows[i + 1].step) + QLatin1Char(' '))
                                                          : text.indexOf(QLatin1String("The results relate"));
        return from < 0 || to < from ? QString() : text.mid(from, to - from);
    };
    const QString t250 = rowText(0);
    for (const char* t : {"250.0 C, applied", "250.2 C", "250.43 C", "249.5 C", "250.9 C", "Pass"})
        EXPECT_TRUE(t250.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    for (int i = 1; i < int(std::size(rows)); ++i) {
        const QString row = rowText(i);
        EXPECT_TRUE(row.startsWith(QStringLiteral("%1 %2 C %3 C").arg(QLatin1String(rows[i].step), QLatin1String(rows[i].nominal),
                                                                      QLatin1String(rows[i].reading))))
            << row.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(row.contains(QLatin1String("applied"))) << row.toStdString();
    }
}

// The certificate prints every number with the decimal symbol the windows
// show, the user's (the locale's, or the one of "-ds="), whatever the
// language of its dates: in German on an English locale the worksheet shows
// "2.000" and the certificate printed "2,000". The readings, the applied
// value, the limits, the temperature and the humidity alike ("23.5 °C" stood
// beside "4,020 mA"), in each language with either symbol; a text reading
// prints as typed ("FW 2.5"), and what is stored is not changed.
TEST_P(ShippedReportsTest, TheCertificatePrintsNumbersWithTheUsersDecimalSymbolInEveryLanguage) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag =
        db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    ASSERT_FALSE(ctag.isEmpty());
    db->exec(QStringLiteral("UPDATE zv.calibration SET C2301 = '2025-12-15', C2311 = '23.5', C2312 = '45.5' WHERE ctag = ?"), {ctag});
    db->exec(QStringLiteral("DELETE FROM zv.results WHERE ctag = ?"), {ctag});
    db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, nominal, nominal_u, sys_actual, uut_ind, "
                            "uut_ind_u, lower_limit, lower_limit_u, upper_limit, upper_limit_u, test_status, fsc, "
                            "result_type, ctag) VALUES (0, 'V2', '2.000', 'V', '2.001', '4.020', 'mA', '1.995', 'V', "
                            "'2.005', 'V', 'Pass', '>pass<', 'Numeric', ?)"),
             {ctag});
    db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, uut_ind, test_status, fsc, "
                            "result_type, ctag) VALUES (1, 'FW', 'Enter the firmware version', 'FW 2.5', 'Pass', "
                            "'text', 'Text', ?)"),
             {ctag});
    const QStringList numbers = {QStringLiteral("2.000 V"),  QStringLiteral("2.001 V"),   QStringLiteral("4.020 mA"),
                                 QStringLiteral("1.995 V"),  QStringLiteral("2.005 V"),   QStringLiteral("23.5 °C"),
                                 QStringLiteral("45.5 %RH")};
    const char* const december[] = {"December", "diciembre", "dicembre", "décembre", "Dezember", "dezembro"};
    for (int language = 0; language < 6; ++language) {
        for (const QString symbol : {QStringLiteral("."), QStringLiteral(",")}) {
            const tsl::test::Language& l = tsl::test::kLanguages[language];
            SCOPED_TRACE(std::string(l.name) + " with " + symbol.toStdString());
            tsl::core::resetState();
            tsl::test::switchTo(l);
            tsl::core::globals().DecimalSymbol = symbol;
            const QString text = run(QStringLiteral("reports/rt_Certificate.rpt"), *db, QStringLiteral("ZV"), ctag);
            const QString other = symbol == QLatin1String(".") ? QStringLiteral(",") : QStringLiteral(".");
            for (const QString& stored : numbers) {
                EXPECT_TRUE(text.contains(QString(stored).replace(QLatin1Char('.'), symbol)))
                    << stored.toStdString() << "\n" << text.toStdString();
                EXPECT_FALSE(text.contains(QString(stored).replace(QLatin1Char('.'), other)))
                    << stored.toStdString() << "\n" << text.toStdString();
            }
            // The dates stay in the language.
            EXPECT_TRUE(text.contains(QString::fromUtf8(december[language]))) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String("FW 2.5"))) << text.toStdString();
        }
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    tsl::core::resetState();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT uut_ind FROM zv.results WHERE ctag = ? AND row_num = 0"), {ctag})
                  .toString()
                  .trimmed(),
              QStringLiteral("4.020"));
}

// The rows of an as-found and as-left calibration: the step labels with
// their suffix and the questions of check and yes/no steps are printed
// whole, not cut at the column's edge.
TEST_P(ShippedReportsTest, TheCertificateShowsLongQuestionsAndStepLabelsWhole) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag =
        db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    db->exec(QStringLiteral("DELETE FROM zv.results WHERE ctag = ?"), {ctag});
    const char* const rows[][6] = {
        {"9 (as-found)", "Test leads", "Probes undamaged and leads shorted?", "Y", "Ypass", "Text"},
        {"9 (as-left)", "Test leads", "Probes undamaged and leads shorted?", "Y", "Ypass", "Text"},
        {"10 (as-found)", "Visual check", "Case, display and terminals clean", "OK", "check", ""},
        {"10 (as-left)", "Visual check", "Case, display and terminals clean", "OK", "check", ""},
    };
    int n = 0;
    for (const auto& r : rows)
        db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, uut_ind, test_status, "
                                "fsc, result_type, lower_limit, mtag, ctag) "
                                "VALUES (?, ?, ?, ?, ?, 'Pass', ?, ?, 'Y = Pass', 'ME100', ?)"),
                 {n++, QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3]),
                  QLatin1String(r[4]), QLatin1String(r[5]), ctag});
    Report r = Report::open(shippedReport(QStringLiteral("reports/rt_Certificate.rpt")));
    r.setParameterValue(0, ctag);
    const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
    for (const TextOverflow& o : doc.overflows())
        ADD_FAILURE() << "line " << o.sourceLine << " cuts \"" << o.text.toStdString() << "\"";
    const QString grab = qEnvironmentVariable("TESSALY_GRAB_DIR");   // to be looked at
    const QString pdf = (grab.isEmpty() ? tmp_.path() : grab) + QStringLiteral("/certificate-questions.pdf");
    writePdf(doc, pdf);
    const QString text = squeezed(pdfText(pdf));
    // (The questions wrap in their column: each of their words is there.)
    for (const char* t : {"9 (as-found)", "9 (as-left)", "10 (as-found)", "10 (as-left)", "Probes", "undamaged",
                          "leads", "shorted?", "Case,", "display", "terminals", "clean"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
}

// A step with its condition, in the step numbers the worksheet gives
// ("1.00", "100.00"), stands on one line in the certificate's Step column:
// the row is as high as a row of one line, on the page and in the PDF.
TEST_P(ShippedReportsTest, TheCertificatesStepColumnHoldsAStepAndItsConditionOnOneLine) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag =
        db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    db->exec(QStringLiteral("DELETE FROM zv.results WHERE ctag = ?"), {ctag});
    const QStringList steps = {QStringLiteral("1.00 (as-found)"), QStringLiteral("1.00 (as-left)"),
                               QStringLiteral("100.00 (as-found)"), QStringLiteral("100.00 (as-left)"),
                               QStringLiteral("#12.50 (as-found)")};
    int n = 0;
    for (const QString& step : steps)
        db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, uut_ind, "
                                "uut_ind_u, lower_limit, upper_limit, test_status, fsc, result_type, mtag, ctag) "
                                "VALUES (?, ?, 'DC Volts', '10.000', 'V', '10.001', 'V', '9.990', '10.010', 'Pass', "
                                "'>pass<', 'Numeric', 'ME100', ?)"),
                 {n++, step, ctag});
    Report r = Report::open(shippedReport(QStringLiteral("reports/rt_Certificate.rpt")));
    r.setParameterValue(0, ctag);
    const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
    int found = 0;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PageItem& it : doc.pageItems(p))
            if (it.kind == PageItem::Text && steps.contains(QString(it.text).replace(QLatin1Char('\n'), QLatin1Char(' ')))) {
                ++found;
                EXPECT_LE(it.rect.height(), 5.5 + 1e-6) << it.text.toStdString() << " wraps";
            }
    EXPECT_EQ(found, steps.size());
    const QString grab = qEnvironmentVariable("TESSALY_GRAB_DIR");   // to be looked at
    const QString pdf = (grab.isEmpty() ? tmp_.path() : grab) + QStringLiteral("/certificate-steps.pdf");
    writePdf(doc, pdf);
    const QString text = pdfText(pdf);
    for (const QString& step : steps) EXPECT_TRUE(text.contains(step)) << step.toStdString() << "\n" << text.toStdString();
}

// A step's values with their units stand on one line each in the
// certificate's columns ("100.010 Ohm" was broken after its number), in
// every language: nominal, reading and limits of the values a datasheet
// gives, up to eight figures with a sign and a unit of four letters.
TEST_P(ShippedReportsTest, TheCertificatesValuesWithTheirUnitsStayOnOneLine) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag =
        db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    const char* const rows[][5] = {
        // unit, nominal, reading, low, high
        {"Ohm", "100.000", "100.010", "99.950", "100.050"},       {"mOhm", "-100.005", "-100.004", "-100.009", "-100.001"},
        {"VAC", "-10.00050", "-10.00049", "-10.00100", "-9.99990"}, {"MOhm", "1000.00", "1000.03", "999.000", "1001.00"},
        {"mA", "-0.000123", "-0.000122", "-0.000130", "-0.000110"}, {"kHz", "1.000000", "1.000001", "0.999990", "1.000010"},
        {"kOhm", "99.9995", "99.9996", "99.9990", "100.0000"},     {"°C", "250.43", "250.40", "249.50", "251.50"},
    };
    {
        auto tx = db->begin();
        db->exec(QStringLiteral("DELETE FROM zv.results WHERE ctag = ?"), {ctag});
        int n = 0;
        for (const auto& r : rows) {
            const QString unit = QString::fromUtf8(r[0]);
            db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, uut_ind, "
                                    "uut_ind_u, lower_limit, lower_limit_u, upper_limit, upper_limit_u, test_status, "
                                    "fsc, result_type, mtag, ctag) "
                                    "VALUES (?, ?, 'Reading', ?, ?, ?, ?, ?, ?, ?, ?, 'Pass', '>pass<', 'Numeric', "
                                    "'ME100', ?)"),
                     {n, QStringLiteral("%1.00 (as-found)").arg(n + 1), QLatin1String(r[1]), unit, QLatin1String(r[2]), unit,
                      QLatin1String(r[3]), unit, QLatin1String(r[4]), unit, ctag});
            ++n;
        }
        tx.commit();
    }
    for (const tsl::test::Language& l : tsl::test::kLanguages) {
        SCOPED_TRACE(l.name);
        // Each number with the decimal symbol of a user of the language.
        const QString point = &l == &tsl::test::kLanguages[0] ? QStringLiteral(".") : QStringLiteral(",");
        QStringList values;
        for (const auto& r : rows)
            for (int k = 1; k <= 4; ++k)
                values << QString::fromLatin1(r[k]).replace(QLatin1Char('.'), point) + QLatin1Char(' ') +
                              QString::fromUtf8(r[0]);
        tsl::core::resetState();
        tsl::test::switchTo(l);
        tsl::core::globals().DecimalSymbol = point;   // as the user's locale of the language writes it
        Report r = Report::open(shippedReport(QStringLiteral("reports/rt_Certificate.rpt")));
        r.setParameterValue(0, ctag);
        const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
        QStringList found, broken;
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const PageItem& it : doc.pageItems(p)) {
                if (it.kind != PageItem::Text) continue;
                const QString whole = QString(it.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (!values.contains(whole)) continue;
                found << whole;
                if (it.text.contains(QLatin1Char('\n'))) broken << it.text;
            }
        EXPECT_EQ(found.size(), values.size()) << found.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(broken.isEmpty()) << broken.join(QStringLiteral(" | ")).toStdString();
        for (const TextOverflow& o : doc.overflows())
            ADD_FAILURE() << "line " << o.sourceLine << " cuts \"" << o.text.toStdString() << "\"";
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    tsl::core::resetState();
}

// The certificate's closing statement and signature block never stand on a
// page of their own: for every number of steps (13 put them alone on the
// second page), the page that holds them holds the last step too, under
// the results' heading.
TEST_P(ShippedReportsTest, TheCertificatesClosingStaysWithItsLastSteps) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString ctag =
        db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
    for (int steps = 1; steps <= 40; ++steps) {
        SCOPED_TRACE(steps);
        {
            auto tx = db->begin();
            db->exec(QStringLiteral("DELETE FROM zv.results WHERE ctag = ?"), {ctag});
            for (int n = 1; n <= steps; ++n)
                db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, "
                                        "uut_ind, uut_ind_u, lower_limit, lower_limit_u, upper_limit, upper_limit_u, "
                                        "test_status, fsc, result_type, mtag, ctag) "
                                        "VALUES (?, ?, 'Resistance 100 Ohm', '100.000', 'Ohm', '100.010', 'Ohm', "
                                        "'99.950', 'Ohm', '100.050', 'Ohm', 'Pass', '>pass<', 'Numeric', 'ME100', ?)"),
                         {n, QStringLiteral("%1.00").arg(n), ctag});
            tx.commit();
        }
        Report r = Report::open(shippedReport(QStringLiteral("reports/rt_Certificate.rpt")));
        r.setParameterValue(0, ctag);
        const LaidOutReport doc = r.render(*db, QStringLiteral("ZV"));
        const QString last = doc.pageText(doc.pageCount() - 1);
        EXPECT_TRUE(last.contains(QLatin1String("The results relate only"))) << last.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("\n%1.00\n").arg(steps))) << last.toStdString();
        if (doc.pageCount() > 1) EXPECT_TRUE(last.contains(QLatin1String("\nMeasured\n"))) << last.toStdString();
    }
}

// Every value at the longest the stored columns hold (the datasheet's
// columns, the field definitions' lengths; 64 for the texts no definition
// limits), in the widest letters: no text of any shipped report runs out of
// its box, on the screen, on paper or in a PDF.
TEST_P(ShippedReportsTest, EveryShippedReportShowsTheLongestValuesWhole) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const QString ctag = insertLongValues(*db);

    const QStringList files = shippedReportFiles();
    ASSERT_GE(files.size(), 5);
    for (const QString& file : files) {
        const LaidOutReport doc = renderShipped(file, *db, ctag);
        ASSERT_GT(doc.pageCount(), 0) << file.toStdString();
        // The long values are there at all (not hidden by a condition).
        QString all;
        for (int p = 0; p < doc.pageCount(); ++p) all += doc.pageText(p);
        EXPECT_GT(all.count(QLatin1String("WMWMWMW")), 10) << file.toStdString();
        // TESSALY_GRAB_DIR=folder keeps the PDFs to look at.
        if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty())
            writePdf(doc, QDir(dir).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(" (long).pdf")));
        for (const TextOverflow& o : doc.overflows())
            ADD_FAILURE() << QFileInfo(file).fileName().toStdString() << ", line " << o.sourceLine << ", page "
                          << o.page + 1 << ": " << o.text.toStdString();
    }
}

namespace {

// A calibration record and a datasheet (kId) whose every number column holds
// a number, long ones among them (a Tol. % of 7801600.0), and whose texts
// hold none: the record with an averaged numeric step carrying a note, and a
// check step. Returns the record's key.
QString insertNumbers(Database& db) {
    const auto& d = db.dialect();
    auto tx = db.begin();
    db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Manufacturer, Model, Description, "
                           "Datasheet_ID, Version, %1, %2, Author, Approved, DataSheet_Type) "
                           "VALUES ('Meter', 'Fluke', 'Eightyseven', 'Multimeter', ?, 'B', 12, 'M', 'Erin', 1, 1)")
                .arg(d.quoteIdent(QStringLiteral("Interval")), d.quoteIdent(QStringLiteral("Interval Type"))),
            {kId});
    db.exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Desc, "
                           "SourceNominal, SourceUnits, Nominal, Units, Test_Type, Low_Limit, High_Limit) "
                           "VALUES (?, 0, 'A', 'Volts', '20.000125', 'mA', '1000.00050', 'V', 1, '999.99950', "
                           "'1000.00150')")
                .arg(d.quoteIdent(QStringLiteral("Row"))),
            {kId});
    const QString ctag = QStringLiteral("NUM-CAL");
    db.exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2303, C2323, C2307, C2308, C2311, C2312, "
                           "C2320, C2321, C2339) VALUES (?, 'ME100', '2025-12-15', '2026-12-15', 'Y', 'tech', "
                           "'AS-FOUND', '23.5', '45.5', 'Meter', 'B', 1)"),
            {ctag});
    db.exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, sys_actual, "
                           "uut_ind, uut_ind_u, dev, tol_err, lower_limit, lower_limit_u, upper_limit, upper_limit_u, "
                           "test_status, tur, num_meas, sdev, remark, fsc, result_type, mtag, ctag) "
                           "VALUES (0, 'A', 'Volts', '1000.00050', 'V', '1000.00075', '-100.000125', 'V', '0.00025', "
                           "'7801600.0', '999.99950', 'V', '1000.00150', 'V', 'Fail', '4.5', 5, '0.000125', "
                           "'Leads replaced', '>pass<', 'Numeric', 'ME100', ?)"),
            {ctag});
    db.exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, uut_ind, test_status, fsc, "
                           "mtag, ctag) VALUES (1, 'B', 'Case', 'Case clean', 'Checked', 'Pass', 'check', 'ME100', ?)"),
            {ctag});
    tx.commit();
    return ctag;
}

} // namespace

// Every shipped report prints each number the database keeps as the
// windows show it, with the user's decimal symbol (the certificate printed
// temperature and humidity as stored, "23.5 °C", beside "4,020 mA"), and
// never breaks one across lines (a Tol. % of 7801600,0 printed "780160" over
// "0,0", which reads as two numbers): each stands whole on one line.
TEST_P(ShippedReportsTest, EveryShippedReportPrintsItsNumbersWholeInTheUsersForm) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const QString ctag = insertNumbers(*db);
    tsl::core::globals().DecimalSymbol = QStringLiteral(",");
    // What each report prints of them.
    const QHash<QString, QStringList> printed = {
        {QStringLiteral("TSL Field Calibration Worksheet.rpt"), {"1000,00050", "999,99950", "1000,00150"}},
        {QStringLiteral("TSL Field Calibration Worksheet (Transducer).rpt"),
         {"20,000125", "1000,00050", "999,99950", "1000,00150"}},
        {QStringLiteral("rt_Certificate.rpt"),
         {"23,5", "45,5", "1000,00050", "1000,00075", "-100,000125", "999,99950", "1000,00150"}},
        {QStringLiteral("rt_Results.rpt"),
         {"1000,00050", "1000,00075", "-100,000125", "0,00025", "7801600,0", "999,99950", "1000,00150", "4,5",
          "0,000125"}},
        {QStringLiteral("AssetList.rpt"), {}},
    };
    static const QRegularExpression storedNumber(QStringLiteral("\\d\\.\\d"));
    const QStringList files = shippedReportFiles();
    ASSERT_EQ(files.size(), printed.size());
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(printed.contains(name));
        const LaidOutReport doc = renderShipped(file, *db, ctag);
        QStringList items;
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const PageItem& it : doc.pageItems(p))
                if (it.kind == PageItem::Text) items << it.text;
        for (const QString& text : items)
            EXPECT_FALSE(text.contains(storedNumber)) << "a number as stored: " << text.toStdString();
        for (const QString& number : printed.value(name)) {
            bool whole = false, broken = false;
            for (const QString& text : items) {
                const QStringList lines = text.split(QLatin1Char('\n'));
                if (std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(number); }))
                    whole = true;
                else if (QString(text).remove(QLatin1Char('\n')).contains(number))
                    broken = true;
            }
            EXPECT_TRUE(whole) << number.toStdString() << " is not printed whole:\n"
                               << items.join(QStringLiteral(" | ")).toStdString();
            EXPECT_FALSE(broken) << number.toStdString() << " is broken across lines:\n"
                                 << items.join(QStringLiteral(" | ")).toStdString();
        }
    }
    tsl::core::resetState();
}

// What the technician stored with a reading reaches paper: the Calibration
// Results report prints a step's note below it and, for a step averaged
// over several readings, their number and standard deviation (as the
// windows show numbers); a report label's text is its label, not a note. A
// check step prints its word in the user's language in the certificate and
// the results ("Checked" in a German certificate), and stays stored as
// "Checked".
TEST_P(ShippedReportsTest, TheResultsPrintANoteAndAnAveragedStepsCountAndDeviation) {
    auto db = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(db);
    const QString ctag = insertNumbers(*db);
    db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, remark, fsc, mtag, ctag) "
                            "VALUES (2, 'C', 'Section title', 'label', 'ME100', ?)"),
             {ctag});
    db->exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, nominal_u, uut_ind, "
                            "uut_ind_u, test_status, num_meas, fsc, result_type, mtag, ctag) VALUES (3, 'D', 'Ohms', "
                            "'100', 'Ohm', '100.01', 'Ohm', 'Pass', 1, '>pass<', 'Numeric', 'ME100', ?)"),
             {ctag});
    const struct {
        int language;
        const char* symbol;
        const char* checked;
    } cases[] = {{0, ".", "Checked"}, {4, ",", "Geprüft"}, {3, ",", "Vérifié"}, {4, ".", "Geprüft"}};
    for (const auto& c : cases) {
        const tsl::test::Language& l = tsl::test::kLanguages[c.language];
        SCOPED_TRACE(std::string(l.name) + " with " + c.symbol);
        tsl::core::resetState();
        tsl::test::switchTo(l);
        tsl::core::globals().DecimalSymbol = QString::fromLatin1(c.symbol);
        auto n = [&](const char* stored) { return QString::fromUtf8(stored).replace(QLatin1Char('.'), QLatin1String(c.symbol)); };
        const QString results = run(QStringLiteral("reports/rt_Results.rpt"), *db, QStringLiteral("ZV"), ctag);
        if (const QString grab = qEnvironmentVariable("TESSALY_GRAB_DIR"); !grab.isEmpty())   // to be looked at
            QFile::copy(tmp_.filePath(QStringLiteral("out.pdf")),
                        QDir(grab).filePath(QStringLiteral("results-%1-%2.pdf").arg(l.name).arg(c.symbol == QLatin1String(".") ? 1 : 2)));
        for (const QString& t : {QStringLiteral("Note: Leads replaced"),
                                 n("Readings averaged: 5; standard deviation 0.000125 V"),
                                 QStringLiteral("Readings averaged: 1"), QString::fromUtf8(c.checked)})
            EXPECT_TRUE(results.contains(t)) << t.toStdString() << "\n" << results.toStdString();
        EXPECT_FALSE(results.contains(QLatin1String("Note: Section title"))) << results.toStdString();
        EXPECT_EQ(results.count(QLatin1String("Readings averaged")), 2) << results.toStdString();
        EXPECT_EQ(results.count(QLatin1String("Note:")), 1) << results.toStdString();
        const QString certificate = run(QStringLiteral("reports/rt_Certificate.rpt"), *db, QStringLiteral("ZV"), ctag);
        EXPECT_TRUE(certificate.contains(QStringLiteral("Case clean ") + QString::fromUtf8(c.checked)))
            << certificate.toStdString();
        if (c.language != 0) {
            EXPECT_FALSE(results.contains(QLatin1String("Checked"))) << results.toStdString();
            EXPECT_FALSE(certificate.contains(QLatin1String("Checked"))) << certificate.toStdString();
        }
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    tsl::core::resetState();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT uut_ind FROM zv.results WHERE ctag = ? AND row_num = 1"), {ctag})
                  .toString(),
              QStringLiteral("Checked"));
}

namespace {

QString num(double v) { return QString::number(v, 'f', 6); }

// Every item of every page as one line: what it is, where, what it shows and
// how; then the texts that do not fit their boxes.
QString layoutDump(const LaidOutReport& doc) {
    QStringList out;
    out << QStringLiteral("pages %1, %2 x %3 mm")
               .arg(doc.pageCount())
               .arg(num(doc.page.pageSizeMm().width()), num(doc.page.pageSizeMm().height()));
    for (int p = 0; p < doc.pageCount(); ++p) {
        out << QStringLiteral("page %1").arg(p + 1);
        for (const PageItem& it : doc.pageItems(p)) {
            const QRectF& r = it.rect;
            QString where = it.kind == PageItem::Line
                                ? QStringLiteral("line %1 %2 %3 %4")
                                      .arg(num(it.line.x1()), num(it.line.y1()), num(it.line.x2()), num(it.line.y2()))
                                : QStringLiteral("rect %1 %2 %3 %4").arg(num(r.x()), num(r.y()), num(r.width()),
                                                                        num(r.height()));
            QString text = it.text;
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
            out << QStringLiteral("%1 %2 pen %3 color %4 fill %5 line %6")
                       .arg(int(it.kind))
                       .arg(where, num(it.pen), it.color.name(QColor::HexArgb),
                            it.fill.isValid() ? it.fill.name(QColor::HexArgb) : QStringLiteral("-"))
                       .arg(it.sourceLine) +
                       (it.kind == PageItem::Text
                            ? QStringLiteral(" font %1 %2%3%4%5 flags %6 padding %7 [%8]")
                                  .arg(it.font.family(), num(it.font.pointSizeF()),
                                       it.font.bold() ? QStringLiteral(" bold") : QString(),
                                       it.font.italic() ? QStringLiteral(" italic") : QString(),
                                       it.font.underline() ? QStringLiteral(" underline") : QString())
                                  .arg(it.flags)
                                  .arg(num(it.padding), text)
                            : it.kind == PageItem::Image
                            ? QStringLiteral(" image %1 x %2").arg(it.image.width()).arg(it.image.height())
                            : QString());
        }
    }
    for (const TextOverflow& o : doc.overflows())
        out << QStringLiteral("overflow page %1 line %2 [%3]").arg(o.page + 1).arg(o.sourceLine).arg(o.text);
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

// Texts whose glyphs all lie inside their boxes are painted without the cut
// Qt would make at the box, and plain texts are drawn at the baseline Qt's
// layout in the box would give them: the pages look the same to the dot as
// Qt's own drawing in the box with every cut, on the screen's and the
// printer's resolutions, for every shipped report (the longest values, a
// long list) and for texts that do run out of their boxes (cut the same
// either way), in every alignment, grown (never cut) and underlined.
TEST_P(ShippedReportsTest, LeavingOutCutsThatCutNothingChangesNoDot) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    tsl::schema::createAllOwnTables(*db);
    const QString ctag = insertLongValues(*db);
    tsl::schema::GrowthSize size;
    size.assets = 120;
    size.calibrations = 100;
    tsl::schema::growDemo(*db, size, QDate(2090, 6, 1));
    QList<LaidOutReport> docs;
    for (const QString& file : shippedReportFiles()) {
        docs << renderShipped(file, *db, ctag);
    }
    // Texts cut at every side, by their box's height and width, in every alignment.
    docs << Report(parseReport("TESSALY REPORT 1\n[Report]\nTitle = Cuts\nFont = Sans, 9\n[ReportHeader]\nHeight = 40\n"
                               "Text 0 0 30 2.5 : Jgyp|Q\n"
                               "Text 0 5 12 5 right : 2025-09-30 2026-09-30\n"
                               "Text 0 12 12 5 center : WMWMWMWMWMWMWMW\n"
                               "Text 0 20 40 3 bottom size=14 : Tall letters\n"
                               "Text 0 25 40 2.8 top italic : fjord, quay\n"
                               "Text 50 0 40 3.5 padding=1 : 2025-09-30\n"
                               "Text 50 5 40 5 padding=1 right bold : Ärger Ågren\n"
                               "Text 50 12 40 2.5 grow center underline : Grown, underlined\n"
                               "Text 50 26 40 2.5 grow center : Grown and centred\n"
                               "Text 50 16 20 3 grow right : Wider than its box by far\n"
                               "Text 50 20 40 8 bottom right size=6 : Small in a tall box\n",
                               QStringLiteral("/tmp/cuts.rpt")))
                .render(*db, QStringLiteral("ZV"));
    for (const LaidOutReport& doc : docs) {
        ASSERT_GT(doc.pageCount(), 0);
        for (const int page : {0, doc.pageCount() - 1})
            for (const double dpi : {96.0, 200.0}) {
                const QImage spared = pageImage(doc, page, dpi);
                const QImage cut = pageImage(doc, page, dpi, TextCuts::Always);
                EXPECT_TRUE(spared == cut) << doc.title.toStdString() << ", page " << page + 1 << ", " << dpi << " dpi";
            }
    }
}

// The shipped reports are laid out item for item where the recorded layouts
// (tests/data/reports/layouts) have them: every page, every text with its
// font, every line and box, in the same places. The data: the longest values
// of every column, and an asset list of several hundred instruments in every
// segregation (with and without one, overdue and not) over many pages.
// TESSALY_WRITE_LAYOUTS=1 records the layouts anew.
TEST_P(ShippedReportsTest, EveryShippedReportIsLaidOutAsRecorded) {
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    tsl::schema::createAllOwnTables(*db);
    const QString ctag = insertLongValues(*db);
    tsl::schema::GrowthSize size;
    size.assets = 363;
    size.calibrations = 300;
    tsl::schema::growDemo(*db, size, QDate(2090, 6, 1));
    // Three overdue (due long ago), one of them without a calibration date.
    db->exec(QStringLiteral("UPDATE zv.calibration SET C2303 = '2001-02-03' WHERE mtag IN "
                            "('MGR0000010', 'MGR0000150', 'MGR0000299')"));
    db->exec(QStringLiteral("UPDATE zv.calibration SET C2301 = NULL WHERE mtag = 'MGR0000150'"));

    const QDir recorded(QStringLiteral(TESSALY_TEST_DATA "/reports/layouts"));
    const bool write = qEnvironmentVariableIsSet("TESSALY_WRITE_LAYOUTS");
    if (write) QDir().mkpath(recorded.path());
    const QStringList files = shippedReportFiles();
    ASSERT_GE(files.size(), 5);
    for (const QString& file : files) {
        const LaidOutReport doc = renderShipped(file, *db, ctag);
        const QString dump = layoutDump(doc);
        const QString name = QFileInfo(file).completeBaseName() +
                             (isPostgres() ? QStringLiteral(".postgres.txt") : QStringLiteral(".sqlite.txt"));
        QFile f(recorded.filePath(name));
        if (write) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(dump.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QStringList want = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        const QStringList got = dump.split(QLatin1Char('\n'));
        EXPECT_EQ(got.size(), want.size()) << name.toStdString();
        for (int i = 0; i < std::min(got.size(), want.size()); ++i)
            if (got[i] != want[i]) {
                ADD_FAILURE() << name.toStdString() << ", line " << i + 1 << ":\n  got  " << got[i].toStdString()
                              << "\n  want " << want[i].toStdString();
                break;
            }
    }
}

TSL_DB_TEST_SUITE(ShippedReportsTest);
