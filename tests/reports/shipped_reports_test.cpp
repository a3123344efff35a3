// The report files the program ships, run on the demo data as a reader of
// their PDF sees them: the field worksheet of a datasheet (and its transducer
// form), the calibration certificate, the results list and the asset list.
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/report_paint.h"

#include "db_fixture.h"
#include "qt_print.h"

#include <QTemporaryDir>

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
                          "87V", "E87-100", "Eastern Instruments Ltd", "PASS", "21.5 °C", "45 %RH", "tech",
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

TSL_DB_TEST_SUITE(ShippedReportsTest);
