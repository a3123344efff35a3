// A hibernated calibration made by the grower (tessaly-db grow) is the one
// the calibration window's save writes for the same readings: its record and
// every result row, column by column, on both engines, for datasheets of
// every test type (a transducer's among them).
#include "calibration/record_writer.h"
#include "calibration/save_flow.h"
#include "cal_support.h"
#include "datasheet/demo_datasheets.h"
#include "schema/grow.h"
#include "worksheet/worksheet.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>
#include <set>

using namespace tsl;

namespace {

// What the two records may hold apart: their keys and order of entry, the
// current-record flag (the later one is current) and the moment each was
// entered (compared below by their days).
const std::set<QString> kRecordOwn = {"calseq", "ctag", "c2339", "c2301", "c2303", "c2333", "c2335", "c2342", "c2343"};
// A result row's own key and its audit columns.
const std::set<QString> kRowOwn = {"resseq", "ctag", "created", "createdby", "editlogtime", "modifiedby"};

class GrownHibernationTest : public test::CalibrationDbTest {
protected:
    platform::RowSet recordOf(const QString& ctag) {
        return owner->select(QStringLiteral("SELECT * FROM zv.calibration WHERE ctag = ?"), {ctag});
    }
    platform::RowSet rowsOf(const QString& ctag) {
        return owner->select(QStringLiteral("SELECT * FROM zv.results WHERE ctag = ? ORDER BY row_num"), {ctag});
    }
    // Each column of `a` and `b` but those of `own`: the same value, Null
    // and empty told apart.
    void expectSameColumns(const platform::RowSet& a, int ra, const platform::RowSet& b, int rb,
                           const std::set<QString>& own, const QString& where) {
        for (int c = 0; c < a.columnCount(); ++c) {
            const QString column = a.columns().at(c).toLower();
            if (own.count(column)) continue;
            const QVariant x = a.value(ra, c), y = b.value(rb, column);
            EXPECT_TRUE(x.isNull() == y.isNull() && x.toString() == y.toString())
                << where.toStdString() << ", " << column.toStdString() << ": grown "
                << (x.isNull() ? "Null" : "\"" + x.toString().toStdString() + "\"") << ", saved "
                << (y.isNull() ? "Null" : "\"" + y.toString().toStdString() + "\"");
        }
    }
    static QDate dayOf(const QVariant& v) {
        const QString t = v.toString();
        return QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    }
};

TEST_P(GrownHibernationTest, AGrownHibernationIsWhatTheWindowsSaveWritesForItsReadings) {
    ds::demo::writeDemoDatasheets(*owner);
    // The multimeter's datasheet (a step of every type) and the
    // transmitter's (a transducer) may be hibernated, the thermometer's may
    // not any more.
    owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET AllowHibernation = CASE WHEN DatasheetName IN (?, ?) "
                               "THEN 1 ELSE 0 END"),
                {ds::demo::kMultimeter, ds::demo::kTransmitter});
    const int assets = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.inventory")).toInt();
    const int records = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt();
    schema::GrowthSize size;
    size.assets = assets + 40;
    size.calibrations = records + 30;
    size.resultsPerCalibration = 2;
    size.hibernated = 4;
    ASSERT_EQ(schema::growDemo(*owner, size).hibernated, 4);

    const platform::RowSet grown = owner->select(QStringLiteral(
        "SELECT c.ctag, c.mtag, i.I4201, c.C2320 FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
        "WHERE c.C2323 = 'I' ORDER BY c.C2320, c.ctag"));
    ASSERT_EQ(grown.rowCount(), 4);
    std::set<QString> kinds;
    for (int h = 0; h < grown.rowCount(); ++h) {
        const QString ctag = grown.value(h, 0).toString(), mtag = grown.value(h, 1).toString();
        const QString asset = grown.value(h, 2).toString(), name = grown.value(h, 3).toString();
        SCOPED_TRACE((asset + " / " + name).toStdString());
        kinds.insert(name);
        const platform::RowSet grownRows = rowsOf(ctag);
        const QDate day = dayOf(recordOf(ctag).value(0, QStringLiteral("C2301")));

        // The same readings typed into the window's worksheet for the asset.
        const ds::LoadResult loaded = ds::DatasheetStore(*owner).loadByName(name);
        ASSERT_TRUE(loaded.datasheet);
        ws::Worksheet sheet;
        sheet.Init_Worksheet_Columns();
        ASSERT_TRUE(sheet.layOut(*loaded.datasheet, 1));
        sheet.Add_UUT_Columns({asset});
        const int af = sheet.FirstUUTCol;
        ASSERT_EQ(grownRows.rowCount(), sheet.rowCount());
        int read = 0;
        for (int r = 0; r < grownRows.rowCount(); ++r) {
            const QVariant reading = grownRows.value(r, QStringLiteral("uut_ind"));
            if (reading.isNull() || sheet.rowType(r) < 1 || sheet.rowType(r) == 7 || sheet.rowType(r) == 8) continue;
            sheet.setCellText(r, af, reading.toString());
            sheet.judgeCell(r, af);
            ++read;
        }
        EXPECT_GT(read, 0);
        EXPECT_LT(read, grownRows.rowCount());

        // Hibernated through the save, on the day of the grown one, by the
        // technician of its asset's code.
        ASSERT_TRUE(logOn(QStringLiteral("zv")));
        cal::CalibrationState state;
        state.PartialSave = true;
        state.CalInfo.CalDate = day.toString(QStringLiteral("yyyy-MM-dd"));
        state.CalInfo.DatasheetName = sheet.Loaded.DatasheetName;
        state.CalInfo.DatasheetVersion = sheet.Loaded.DatasheetVersion;
        state.CalInfo.LaborMinutes = QStringLiteral("0.5");
        state.CalInfo.UUTCount = 1;
        state.CalInfo.ExtraColumns = QStringLiteral("C2301,C2311,C2312");
        state.CalInfo.ExtraValues = {day.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("21.5"),
                                     QStringLiteral("45")};
        core::session().LoginUser = QStringLiteral("tech");
        cal::SaveUnits units = cal::unitsOf(sheet);
        units.standards = {owner->scalar(QStringLiteral("SELECT C2430 FROM zv.standards WHERE ctag = ?"), {ctag}).toString()};
        const cal::SaveOutcome out = cal::Save_CalResults(state, units);
        ASSERT_TRUE(out.completed);
        const QString saved = state.SavedCTags;

        // The record, column by column. Its days: the calibration's, and
        // the day it was entered (the grown one on the calibration's, the
        // saved one today), which the resume chooser shows as "Cal Date".
        const platform::RowSet a = recordOf(ctag), b = recordOf(saved);
        ASSERT_EQ(b.rowCount(), 1);
        expectSameColumns(a, 0, b, 0, kRecordOwn, QStringLiteral("record"));
        for (const char* column : {"C2301", "C2303"}) {
            EXPECT_EQ(dayOf(a.value(0, QString::fromLatin1(column))), day) << column;
            EXPECT_EQ(dayOf(b.value(0, QString::fromLatin1(column))), day) << column;
        }
        for (const char* column : {"C2335", "C2342"}) {
            EXPECT_EQ(dayOf(a.value(0, QString::fromLatin1(column))), day) << column;
            EXPECT_EQ(dayOf(b.value(0, QString::fromLatin1(column))), QDate::currentDate()) << column;
        }
        EXPECT_EQ(a.value(0, QStringLiteral("C2335")).toString().mid(11, 5),
                  a.value(0, QStringLiteral("C2333")).toString().left(5));
        EXPECT_EQ(a.value(0, QStringLiteral("C2343")).toString(), a.value(0, QStringLiteral("C2333")).toString());

        // Each result row, column by column.
        const platform::RowSet savedRows = rowsOf(saved);
        ASSERT_EQ(savedRows.rowCount(), grownRows.rowCount());
        for (int r = 0; r < grownRows.rowCount(); ++r)
            expectSameColumns(grownRows, r, savedRows, r, kRowOwn, QStringLiteral("row %1").arg(r));
    }
    EXPECT_EQ(kinds, (std::set<QString>{ds::demo::kMultimeter, ds::demo::kTransmitter}))
        << "the hibernations are made of the datasheets that allow it, and of no other";
}

} // namespace

TSL_DB_TEST_SUITE(GrownHibernationTest);
