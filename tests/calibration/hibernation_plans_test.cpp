// The statements about hibernated calibrations are answered by the index of
// the hibernated records, on both engines, whatever else the calibration
// table holds: the calibration window's count at its opening, the resume
// chooser's list and the deletion's question (which also finds the assets
// whose default a datasheet is by their index). Each statement the program
// runs is explained as it was run, through the technician's views.
#include "calibration/resume.h"
#include "calibration/runtime.h"
#include "cal_support.h"
#include "core/list_rows.h"
#include "datasheet/demo_datasheets.h"
#include "library/deletion.h"
#include "schema/grow.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tsl;

namespace {

class HibernationPlansTest : public test::CalibrationDbTest {
protected:
    // What the engine does for the statement as run: its plan as text. The
    // values are the test's own keys or names: on the server they stand in the text
    // (a statement with markers cannot be explained there), on the embedded
    // database they are bound.
    QString plan(platform::Database& session, const QString& sql, const QStringList& values) {
        QStringList lines;
        if (!isPostgres()) {
            QVariantList bound;
            for (int i = 0; i < sql.count(QLatin1Char('?')); ++i) bound << values.value(i);
            const platform::RowSet r = session.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, bound);
            for (int i = 0; i < r.rowCount(); ++i) lines << r.value(i, r.columnCount() - 1).toString();
            return lines.join(QLatin1Char('\n'));
        }
        QString text;
        int next = 0;
        for (const QChar c : sql) text += c == QLatin1Char('?') ? "'" + values.value(next++) + "'" : QString(c);
        // A small table is read whole when that is cheaper: the question is
        // whether the index answers the statement at all.
        auto tx = session.beginRead();
        session.exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
        const platform::RowSet r = session.select(QStringLiteral("EXPLAIN ") + text);
        for (int i = 0; i < r.rowCount(); ++i) lines << r.value(i, 0).toString();
        return lines.join(QLatin1Char('\n'));
    }
};

TEST_P(HibernationPlansTest, TheCountTheChooserAndTheDeletionQuestionReadTheHibernationsByTheirIndex) {
    ds::demo::writeDemoDatasheets(*owner);
    schema::GrowthSize size;
    size.assets = 1500;
    size.calibrations = 1200;
    size.hibernated = 15;
    size.datasheets = 300;   // each the default of a few assets, as in a laboratory
    ASSERT_EQ(schema::growDemo(*owner, size).hibernated, 15);
    if (isPostgres()) owner->exec(QStringLiteral("ANALYZE zv.calibration, zv.inventory, zv.tsl_DatasheetMgr"));

    auto tech = logOn(QStringLiteral("tech"));
    ASSERT_TRUE(tech);
    // The datasheets of the hibernated calibrations, and a few that are
    // assets' defaults.
    const platform::RowSet datasheets = owner->select(QStringLiteral(
        "SELECT Datasheet_ID FROM zv.tsl_DatasheetMgr m WHERE EXISTS (SELECT 1 FROM zv.calibration c "
        "WHERE c.C2320 = m.DatasheetName AND c.C2323 = 'I') OR DatasheetName IN (SELECT DatasheetName FROM "
        "zv.tsl_DatasheetMgr d WHERE EXISTS (SELECT 1 FROM zv.inventory i WHERE i.I4241 = d.DatasheetName) "
        "ORDER BY DatasheetName LIMIT 5)"));
    QStringList keys, names;
    for (int r = 0; r < datasheets.rowCount(); ++r) {
        keys << datasheets.value(r, 0).toString();
        names << owner->scalar(QStringLiteral("SELECT DatasheetName FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"),
                               {keys.last()})
                     .toString();
    }

    QStringList run;
    tech->setBeforeStatement([&](const QString& sql) { run << sql; });
    const int count = cal::countHibernated();
    const core::ChooserRequest chooser = cal::hibernatedChooserRequest();
    const core::ListRows listed = core::ListRows::read(*tech, chooser.sql, chooser.params);
    const library::LeftBehind left = library::leftBehindBy(*tech, keys);
    tech->setBeforeStatement(nullptr);

    // What they found: the technician's hibernations, and those the
    // datasheets leave behind.
    const int visible = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration c JOIN zv.inventory i ON "
                                                     "i.mtag = c.mtag WHERE c.C2323 = 'I' AND upper(i.I4240) IN "
                                                     "('EAST', 'STD')"))
                            .toInt();
    EXPECT_GT(visible, 0);
    EXPECT_EQ(count, visible);
    EXPECT_EQ(listed.rowCount(), visible);
    EXPECT_EQ(int(left.hibernated.size()) + left.hibernatedHidden, 15);
    EXPECT_GT(int(left.defaults.size()) + left.defaultsHidden, 0);

    int hibernationStatements = 0, defaultStatements = 0;
    for (const QString& sql : run) {
        SCOPED_TRACE(sql.toStdString());
        const bool hibernations = sql.contains(QLatin1String("C2363"), Qt::CaseInsensitive);
        // The assets whose default the datasheets are, counted on the table
        // (through the view, at this size, the server may rather read the
        // assets of the user's codes).
        const bool defaults = sql.contains(QLatin1String("zv.inventory WHERE I4241 IN"), Qt::CaseInsensitive);
        if (!hibernations && !defaults) continue;
        // The datasheets' keys, or the names read by them.
        const QString p = plan(*tech, sql, sql.contains(QLatin1String("Datasheet_ID IN")) ? keys : names);
        if (hibernations) {
            ++hibernationStatements;
            EXPECT_TRUE(p.contains(QLatin1String("calibration_hibernated"))) << p.toStdString();
        } else {
            ++defaultStatements;
            EXPECT_TRUE(p.contains(QLatin1String("inventory_datasheet"))) << p.toStdString();
        }
    }
    // The count, the list, and the question's names and number of each.
    EXPECT_EQ(hibernationStatements, 4);
    EXPECT_EQ(defaultStatements, 1);
}

} // namespace

TSL_DB_TEST_SUITE(HibernationPlansTest);
