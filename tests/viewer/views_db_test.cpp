// The results views against a database, on both engines: the built-in views
// run, stored views are kept per owner, and a stored view runs only in the
// builder's form.
#include "qt_print.h"
#include "viewer/results.h"
#include "viewer/view_sql.h"
#include "viewer/view_store.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::viewer;

namespace {

// Fixture for these tests; addResult writes one zv.results row, with mtag always set to MX, so
// each test controls only step, nominal value, prefix, unit and ctag.
class ViewsDbTest : public test::ViewerDbTest {
protected:
    // Nominal, prefix and unit are QVariants so a test can pass a null QVariant for a missing
    // value, which is different from an empty string.
    void addResult(int row, const char* step, const QVariant& nominal, const QVariant& prefix, const QVariant& unit,
                   const QString& ctag) {
        db->exec("insert into zv.results (row_num, test_step, nominal, nominal_p, nominal_u, ctag, mtag) "
                 "values (?, ?, ?, ?, ?, ?, ?)",
                 {row, QString(step), nominal, prefix, unit, ctag, QString("MX")});
    }
};

TEST_P(ViewsDbTest, BuiltInViewsRunAndShowValuesWithTheirUnits) {
    // Three rows under CT1 and one under OTHER, which also reuses row number 0, so the ctag filter
    // must keep the count at 3; the last row has an empty prefix rather than a null one.
    addResult(0, "1", "10", "m", "V", "CT1");
    addResult(1, "2", "5", QVariant(), QVariant(), "CT1");
    addResult(2, "3", QVariant(), "k", "Ohm", "CT1");
    addResult(0, "9", "99", "", "A", "OTHER");

    ResultsLoader loader;
    // Each built-in view must give a statement when flagged as built in, select only the CT1 rows,
    // and format the first nominal as value, two spaces, prefix and unit: "10" + "  " + "m" + "V"
    // gives "10  mV".
    for (BuiltInView v : kBuiltInViews) {
        const auto st = loader.statementFor(builtInViewSql(v), true);
        ASSERT_TRUE(st.has_value());
        // The ctag is bound as a parameter, so the statement's SQL is run unchanged for every
        // view.
        const platform::RowSet rows = db->select(st->sql, {QString("CT1")});
        EXPECT_EQ(rows.rowCount(), 3) << builtInViewName(v).toStdString();
        EXPECT_EQ(rows.text(0, "nominal"), "10  mV") << builtInViewName(v).toStdString();
    }
    const platform::RowSet all = db->select(builtInStatement(Get_FR_Combined_Fields()).sql, {QString("CT1")});
    // The combined view is pinned to its full width of 125 columns, so adding or dropping a field
    // breaks this line.
    ASSERT_EQ(all.columnCount(), 125);
    // With a null prefix and unit the two-space separator is still kept, so row 1 reads "5  ".
    EXPECT_EQ(all.text(1, "nominal"), "5  ");                  // no prefix or unit
    // A null nominal stays null even though a prefix and unit exist, so "k" and "Ohm" do not show
    // up alone.
    EXPECT_TRUE(all.value(2, "nominal").isNull());             // no value: an empty cell
    EXPECT_EQ(ResultsModel::text(all.value(2, "nominal")), "");
    EXPECT_EQ(all.text(0, "test_step"), "1");                  // ordered by row number
    const platform::RowSet transducer =
        db->select(builtInStatement(Get_FR_Transducer_Fields()).sql, {QString("CT1")});
    // The transducer view renames its columns: the first one is "step" and the third is
    // "transducer_input".
    EXPECT_EQ(transducer.columns().first(), "step");
    EXPECT_EQ(transducer.columns().at(2), "transducer_input");
}

// The rows are stored with the query's quotes already doubled; load must undouble them exactly
// once, list the user's own views and other users' public ones, and sort them by name.
TEST_P(ViewsDbTest, LoadListsOwnAndPublicViewsByNameAndReadsQuotesOnce) {
    storeRow("Zeta", "admin", "0", "Select test_step from zv.results where ctag = ''xxx'' order by row_num");
    storeRow("Alpha", "tech", "1", "q1");
    storeRow("Hidden", "tech", "0", "q2");
    // "Hidden" is tech's private view, so it is left out; "Mid" is kept because "ADMIN" matches
    // "admin" without regard to case.
    storeRow("Mid", "ADMIN", "0", "q3");   // the owner compared without case
    const QList<ViewRecord> views = ViewStore(*db).load("admin");
    QStringList names;
    for (const ViewRecord& v : views) names << v.name;
    EXPECT_EQ(names, QStringList({"Alpha", "Mid", "Zeta"}));
    // Zeta sorts last, so it is the back of the list; a record fresh from the store counts as
    // saved and not dirty.
    const ViewRecord& zeta = views.back();
    EXPECT_FALSE(zeta.dirty);
    EXPECT_TRUE(zeta.saved);
    EXPECT_FALSE(zeta.isPublic);
    EXPECT_EQ(zeta.owner, "admin");
    EXPECT_EQ(zeta.sql, "Select test_step from zv.results where ctag = 'xxx' order by row_num");
}

// An empty optional from save means the row was written; a value would report a clash with a
// stored row.
TEST_P(ViewsDbTest, SaveStoresSourceOwnerPublicAndTheDoubledQuery) {
    ViewRecord r;
    r.owner = "admin";
    r.isPublic = true;
    r.name = "Weekly's";
    r.sql = "Select test_desc as \"Operator's note\" from zv.results where ctag = 'xxx' order by row_num";
    EXPECT_FALSE(ViewStore(*db).save(r).has_value());
    ViewRecord other = r;
    other.name = "Elsewhere";
    other.isPublic = false;
    other.sql = "Select 1";
    EXPECT_FALSE(ViewStore(*db).save(other).has_value());

    // Ordered by name, "Elsewhere" is row 0 and "Weekly's" is row 1.
    const platform::RowSet rows = db->select(
        "select View_Name, Source, View_Owner, View_Public, Query from zv.tsl_Viewers order by View_Name");
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.text(1, "View_Name"), "Weekly's");
    // Source is expected to be 0 for the public view saved first and 1 for the private one.
    EXPECT_EQ(rows.value(1, "Source").toInt(), 0);
    EXPECT_EQ(rows.text(1, "View_Owner"), "admin");
    EXPECT_EQ(rows.text(1, "View_Public"), "1");
    // Every single quote is doubled on the way in, including the one inside the double-quoted
    // alias, and load reverses this.
    EXPECT_EQ(rows.text(1, "Query"),
              "Select test_desc as \"Operator''s note\" from zv.results where ctag = ''xxx'' order by row_num");
    EXPECT_EQ(rows.value(0, "Source").toInt(), 1);
    EXPECT_EQ(rows.text(0, "View_Public"), "0");
    // Read back, the query is the one built.
    EXPECT_EQ(ViewStore(*db).load("admin").back().sql, r.sql);
}

// rename and remove return the number of rows they changed; another user's row, even a public one,
// gives 0 and stays in place.
TEST_P(ViewsDbTest, RenameAndDeleteTouchOnlyTheUsersOwnRows) {
    storeRow("Theirs", "tech", "1", "q");
    storeRow("Mine", "admin", "0", "q");
    ViewStore store(*db);
    EXPECT_EQ(store.rename("Theirs", "Taken", "admin"), 0);
    EXPECT_EQ(store.remove("Theirs", "admin"), 0);
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers where View_Name = 'Theirs'").toInt(), 1);
    EXPECT_EQ(store.rename("Mine", "Renamed", "admin"), 1);
    EXPECT_EQ(db->scalar("select View_Owner from zv.tsl_Viewers where View_Name = 'Renamed'").toString(), "admin");
    EXPECT_EQ(store.remove("Renamed", "admin"), 1);
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 1);
}

// A new view's save replaces no stored row: not another user's (a private
// one this user's tree does not show), nor the user's own of that name,
// which the same account saved from another window or workstation after
// this window read its views. The answer names who saved the row.
TEST_P(ViewsDbTest, SavingANewViewNeverReplacesAStoredRow) {
    storeRow("Shared", "tech", "0", "theirs");
    storeRow("Again", "admin", "0", "old");
    // A write to every stored row that keeps all values the same, done before the clashing saves.
    db->exec("update zv.tsl_Viewers set View_Owner = View_Owner");
    ViewRecord r;
    r.owner = "admin";
    r.sql = "Select test_step from zv.results where ctag = 'xxx' order by row_num";
    // "again" in lower case clashes with the stored "Again", which shows that the name check
    // ignores case.
    for (const char* name : {"Shared", "again"}) {
        SCOPED_TRACE(name);
        r.name = name;
        // On a clash save returns a Taken that names who saved the row and when, instead of
        // writing anything.
        const std::optional<ViewStore::Taken> taken = ViewStore(*db).save(r);
        ASSERT_TRUE(taken.has_value());
        EXPECT_FALSE(taken->savedBy.isEmpty());
        EXPECT_TRUE(taken->savedAt.isValid());
    }
    EXPECT_EQ(db->scalar("select Query from zv.tsl_Viewers where View_Name = 'Shared'").toString(), "theirs");
    EXPECT_EQ(db->scalar("select Query from zv.tsl_Viewers where View_Name = 'Again'").toString(), "old");
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 2);
}

// Three stored views that must be refused: one on another table, one with a second statement, and
// one in the builder's form whose alias holds an escaped quote.
TEST_P(ViewsDbTest, AStoredViewOutsideTheBuildersFormIsRefusedAndNothingRuns) {
    addResult(0, "1", "10", "m", "V", "CT1");
    // Links the ME102 calibration row to ctag CT1, the key passed to load below.
    db->exec("update zv.calibration set ctag = 'CT1' where mtag = 'ME102'");
    storeRow("Inventory", "admin", "0", "select * from zv.inventory");
    storeRow("Two", "admin", "0",
             "Select test_step from zv.results where ctag = ''xxx'' order by row_num; delete from zv.tsl_Viewers");
    storeRow("Good", "admin", "0", "Select test_step, nominal as ''Nominal''''s value'' from zv.results "
                                   "where ctag = ''xxx'' order by row_num");
    ResultsLoader loader;
    // The column catalogue is read before the statement count is taken, so that reading it does
    // not count against any view.
    loader.resultsColumns();   // the catalogue is read once per window
    for (const ViewRecord& v : ViewStore(*db).load("admin")) {
        const int before = db->statementCount();
        // Although the stored query filters on ctag 'xxx', the CT1 row comes back, so the loader
        // swaps in the given key.
        const ResultsOutcome out = loader.load("ME102", "CT1", v.sql, false);
        if (v.name == "Good") {
            ASSERT_EQ(out.kind, ResultsOutcome::Rows);
            EXPECT_EQ(out.headings, QStringList({"test_step", "Nominal's value"}));
            ASSERT_EQ(out.rows.rowCount(), 1);
            EXPECT_EQ(out.rows.value(0, 1).toString(), "10");
            continue;
        }
        EXPECT_EQ(out.kind, ResultsOutcome::ViewRefused) << v.name.toStdString();
        // An unchanged statement count shows the view was refused before any SQL reached the
        // database.
        EXPECT_EQ(db->statementCount(), before) << v.name.toStdString();
    }
    // All three rows are still there, so the "delete" tacked onto the second view never ran.
    EXPECT_EQ(db->scalar("select count(*) from zv.tsl_Viewers").toInt(), 3);
}

// A view whose query the database refuses (a column it lacks, dropped
// before or after the catalogue was read; a keyword in a column's place)
// is told with the database's own words, naming the column, and returns
// no rows; the built-in views as well.
TEST_P(ViewsDbTest, AQueryTheDatabaseRefusesIsToldWithItsWords) {
    addResult(0, "1", "10", "m", "V", "CT1");
    db->exec("update zv.calibration set ctag = 'CT1' where mtag = 'ME102'");
    ResultsLoader loader;
    // The catalogue still lists test_desc after the rename, so only the database itself can refuse
    // that column.
    loader.resultsColumns();   // read before the column goes
    db->exec("alter table zv.results rename column test_desc to test_text");
    const struct {
        const char* sql;
        bool builtIn;
        const char* named;   // what the database's words name
    } cases[] = {
        {"Select test_step, test_desc from zv.results where ctag = 'xxx' order by row_num", false, "test_desc"},
        {"Select test_step, no_such from zv.results where ctag = 'xxx' order by row_num", false, "no_such"},
        {"Select current_user from zv.results where ctag = 'xxx' order by row_num", false, "current_user"},
        {nullptr, true, "test_desc"},   // the Basic view
    };
    for (const auto& c : cases) {
        // A null sql stands for the Basic view, which is loaded with the built-in flag set.
        const QString sql = c.sql ? QString::fromUtf8(c.sql) : Get_FR_Basic_Fields();
        SCOPED_TRACE(sql.toStdString());
        const ResultsOutcome out = loader.load("ME102", "CT1", sql, c.builtIn);
        ASSERT_EQ(out.kind, ResultsOutcome::ViewFailed);
        // The cause must name the column or keyword, fit on one line, and not start with the
        // database's "ERROR" prefix.
        EXPECT_TRUE(out.cause.contains(QLatin1String(c.named))) << out.cause.toStdString();
        EXPECT_FALSE(out.cause.contains('\n')) << out.cause.toStdString();
        EXPECT_FALSE(out.cause.startsWith("ERROR")) << out.cause.toStdString();
        EXPECT_EQ(out.rows.rowCount(), 0);
    }
    // The column back: the view shows again.
    db->exec("alter table zv.results rename column test_text to test_desc");
    // The same loader with its earlier catalogue runs the view again once the column is back.
    EXPECT_EQ(loader.load("ME102", "CT1", cases[0].sql, false).kind, ResultsOutcome::Rows);
}

TEST_P(ViewsDbTest, MostRecentWithoutACurrentRecordAndAKeyNoLongerStoredAreTold) {
    // With C2339 at 0 for ME102, an empty key (most recent) finds no current record; a key that is
    // no longer stored is reported separately as RecordGone.
    db->exec("update zv.calibration set C2339 = 0 where mtag = 'ME102'");
    ResultsLoader loader;
    EXPECT_EQ(loader.load("ME102", {}, Get_FR_Basic_Fields(), true).kind, ResultsOutcome::NoCurrentRecord);
    EXPECT_EQ(loader.load("ME100", "NO-SUCH-KEY", Get_FR_Basic_Fields(), true).kind, ResultsOutcome::RecordGone);
}

// Runs the parameterised suite on each database engine.
TSL_DB_TEST_SUITE(ViewsDbTest);

} // namespace
