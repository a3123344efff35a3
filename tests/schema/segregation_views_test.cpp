// The segregation views of a user, on both engines, over a database with
// codes in mixed spellings, assets without a code, and records of assets
// that do not exist: each view shows exactly the rows of the assets the user
// may see (compared with a join of the base tables), the calibration view
// takes exactly the records of those assets, and on SQLite a look-up by key
// through a view probes the asset by its index instead of reading the whole
// asset table.
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/asset_session.h"
#include "schema/grow.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

QSet<QString> keys(const RowSet& rs) {
    QSet<QString> out;
    for (int r = 0; r < rs.rowCount(); ++r) out.insert(rs.value(r, 0).toString().toUpper());
    return out;
}

struct ViewCase {
    const char* view;
    const char* key;         // the view's key column
    const char* reference;   // the same rows from the base tables; %1: the visible codes
};

// Visible: an asset whose code, without case, is the user's or STD.
const ViewCase kViews[] = {
    {"inventory", "mtag", "SELECT i.mtag FROM zv.inventory i WHERE upper(i.I4240) IN (%1)"},
    {"calibration", "ctag",
     "SELECT c.ctag FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag WHERE upper(i.I4240) IN (%1)"},
    {"standards", "stdseq",
     "SELECT s.stdseq FROM zv.standards s JOIN zv.inventory i ON i.mtag = s.mtag WHERE upper(i.I4240) IN (%1)"},
    {"location", "ltag",
     "SELECT l.ltag FROM zv.location l JOIN zv.inventory i ON i.mtag = l.mtag WHERE upper(i.I4240) IN (%1)"},
    {"repair", "rtag",
     "SELECT p.rtag FROM zv.repair p JOIN zv.inventory i ON i.mtag = p.mtag WHERE upper(i.I4240) IN (%1)"},
    {"customers", "ktag",
     "SELECT DISTINCT k.ktag FROM zv.customers k JOIN zv.inventory i ON i.ktag = k.ktag WHERE upper(i.I4240) IN (%1)"},
};

} // namespace

class SegregationViewsTest : public DbTest {
protected:
    // The demo grown a little, with location, repair and customer rows of
    // every kind of asset, and rows that name no asset at all.
    std::shared_ptr<Database> makeMixedDatabase() {
        auto db = makeDatabase(Content::Demo);
        if (!db) return db;
        tsl::schema::GrowthSize size;
        size.assets = 80;
        size.calibrations = 60;
        size.resultsPerCalibration = 0;
        tsl::schema::growDemo(*db, size, QDate(2026, 3, 1));
        const RowSet assets = db->select("SELECT mtag FROM zv.inventory ORDER BY mtag");
        for (int r = 0; r < assets.rowCount(); r += 3) {
            const QString mtag = assets.value(r, 0).toString();
            db->exec("INSERT INTO zv.location (ltag, mtag, L2802) VALUES (?, ?, 'Lab')", {"LX" + mtag, mtag});
            db->exec("INSERT INTO zv.repair (rtag, mtag, R3202) VALUES (?, ?, 'Fixed')", {"RX" + mtag, mtag});
        }
        for (const char* orphan : {"MNOSUCH1", "MNOSUCH2"}) {
            db->exec("INSERT INTO zv.location (ltag, mtag) VALUES (?, ?)", {QString("LX") + orphan, orphan});
            db->exec("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES (?, 'NOCTAG', 'MSTD001')", {orphan});
            db->exec("INSERT INTO zv.calibration (ctag, mtag, C2301) VALUES (?, ?, '2025-01-01')",
                     {QString("C") + orphan, orphan});
        }
        // customers of a lower-case EAST asset only, of a STD asset only,
        // and of no asset
        db->exec("INSERT INTO zv.customers (ktag, K4601) VALUES ('K7', 'Lower case east'), ('K8', 'Standards'), "
                 "('K9', 'Nobody')");
        db->exec("UPDATE zv.inventory SET ktag = 'K7' WHERE mtag = (SELECT min(mtag) FROM zv.inventory "
                 "WHERE I4240 = 'east' AND mtag LIKE 'MGR%')");
        db->exec("UPDATE zv.inventory SET ktag = 'K8' WHERE mtag = 'MSTD002'");
        return db;
    }
};

TEST_P(SegregationViewsTest, EachViewShowsExactlyTheRowsOfTheAssetsTheUserMaySee) {
    auto zv = makeMixedDatabase();
    ASSERT_TRUE(zv);
    for (const auto& [user, code] : {std::pair{"east", "EAST"}, std::pair{"west", "WEST"}, std::pair{"std", "STD"}}) {
        auto u = connectAs(user, user);
        const QString codes = asset_session::visibleCodes(code);
        for (const ViewCase& v : kViews) {
            const QString view = u->dialect().assetView(code, v.view);
            const QSet<QString> seen = keys(u->select(QStringLiteral("SELECT %1 FROM %2").arg(v.key, view)));
            const QSet<QString> expected = keys(zv->select(QString::fromLatin1(v.reference).arg(codes)));
            EXPECT_FALSE(expected.isEmpty()) << user << " " << v.view;
            EXPECT_EQ(seen, expected) << user << " " << v.view;
            // A look-up by key gives the same as the base table, or nothing.
            const RowSet all = zv->select(QStringLiteral("SELECT %1 FROM zv.%2").arg(v.key, v.view));
            for (int r = 0; r < all.rowCount(); r += 7) {
                const QVariant k = all.value(r, 0);
                const int n = u->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(view, v.key), {k})
                                  .toInt();
                EXPECT_EQ(n, expected.contains(k.toString().toUpper()) ? 1 : 0) << user << " " << v.view << " "
                                                                                 << k.toString().toStdString();
            }
        }
    }
}

// The calibration view takes a record exactly when the user may see its
// asset, whatever the spelling of the asset's code; anything else is
// refused and leaves nothing.
TEST_P(SegregationViewsTest, TheCalibrationViewTakesRecordsOfVisibleAssetsOnly) {
    auto zv = makeMixedDatabase();
    ASSERT_TRUE(zv);
    auto one = [&](const char* where) {
        return zv->scalar(QStringLiteral("SELECT min(mtag) FROM zv.inventory WHERE ") + where).toString();
    };
    struct Case {
        QString mtag;
        bool taken;
    };
    const Case cases[] = {
        {one("I4240 = 'EAST' AND mtag LIKE 'MGR%'"), true},
        {one("I4240 = 'east' AND mtag LIKE 'MGR%'"), true},   // the same code in another spelling
        {one("I4240 = 'std' AND mtag LIKE 'MGR%'"), true},
        {"MSTD001", true},
        {one("I4240 = 'WEST' AND mtag LIKE 'MGR%'"), false},
        {one("I4240 = 'West' AND mtag LIKE 'MGR%'"), false},
        {one("I4240 IS NULL AND mtag LIKE 'MGR%'"), false},
        {"MNOSUCH1", false},   // no such asset
    };
    auto east = connectAs("east", "east");
    const QString sql = "INSERT INTO " + east->dialect().assetView("EAST", "calibration") +
                        " (mtag, ctag, C2301, C2323, cdsrc) VALUES (?, ?, '2026-02-01', 'Y', 'TSL')";
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.mtag.isEmpty());
        const QString ctag = QStringLiteral("INS%1").arg(++n);
        if (c.taken) {
            EXPECT_NO_THROW(east->exec(sql, {c.mtag, ctag})) << c.mtag.toStdString();
            EXPECT_EQ(east->lastRowsAffected(), 1) << c.mtag.toStdString();
        } else {
            EXPECT_THROW(east->exec(sql, {c.mtag, ctag}), DbException) << c.mtag.toStdString();
        }
        EXPECT_EQ(zv->scalar("SELECT count(*) FROM zv.calibration WHERE ctag = ?", {ctag}).toInt(), c.taken ? 1 : 0)
            << c.mtag.toStdString();
    }
}

// SQLite plans a view's asset test as written: a look-up by key through a
// view finds the asset through its index (SEARCH), never by reading the
// asset table (SCAN), which costs a read of every asset per statement.
TEST_P(SegregationViewsTest, ALookUpByKeyThroughAViewProbesTheAssetByItsIndex) {
    if (isPostgres()) GTEST_SKIP() << "the server plans by its statistics; the benchmark measures it";
    ASSERT_TRUE(makeMixedDatabase());
    auto east = connectAs("east", "east");
    for (const auto& [view, key] : {std::pair{"calibration", "mtag"}, std::pair{"calibration", "ctag"},
                                    std::pair{"standards", "ctag"}, std::pair{"location", "ltag"},
                                    std::pair{"repair", "rtag"}, std::pair{"customers", "ktag"},
                                    std::pair{"inventory", "mtag"}}) {
        const RowSet plan = east->select(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE %2 = ?")
                                             .arg(east->dialect().assetView("EAST", view), key),
                                         {"X"});
        QStringList lines;
        for (int r = 0; r < plan.rowCount(); ++r) lines << plan.text(r, "detail");
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith("SCAN") && (line.contains("inventory") || line == "SCAN g"))
                << view << " by " << key << ":\n" << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.join('\n').contains("USING")) << lines.join('\n').toStdString();
    }
}

// The server plans by its statistics: a look-up of one asset's rows through
// each view, as the program makes them, reads (rows returned and rows
// removed by a filter, in every node of the plan) about what the same
// look-up reads through the tables, however many assets of other codes a
// customer has. (The customers view once tested a customer's assets with
// the visible codes in one list, which the server kept as a filter over
// every asset of the customer.)
TEST_P(SegregationViewsTest, ALookUpOfOneAssetsRowsOnTheServerReadsWhatTheTablesRead) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite's plans are tested above";
    auto zv = makeDatabase(Content::Demo);
    ASSERT_TRUE(zv);
    tsl::schema::GrowthSize size;
    size.assets = 4000;
    size.calibrations = 3000;
    size.resultsPerCalibration = 2;
    tsl::schema::growDemo(*zv, size, QDate(2026, 3, 1));
    const QString mtag = zv->scalar("SELECT min(c.mtag) FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                                    "WHERE i.I4240 = 'EAST' AND i.ktag = 'K1' AND c.mtag LIKE 'MGR%'")
                             .toString();
    // (The other customer has the WEST assets, thousands.)
    zv->exec("ANALYZE");
    const QString ctag = zv->scalar("SELECT min(ctag) FROM zv.calibration WHERE mtag = ?", {mtag}).toString();
    ASSERT_FALSE(ctag.isEmpty());
    auto east = connectAs("tech", "tech");
    // Rows read by a statement's plan, summed over its nodes.
    // (EXPLAIN takes no bound values: the key goes into a setting of the
    // session, which the statement reads as a constant.)
    auto rowsRead = [&](Database& db, QString sql, const QVariant& key) {
        db.scalar("SELECT set_config('tsl.probe_key', ?, false)", {key});
        sql.replace("?", "current_setting('tsl.probe_key')::citext");
        const QString plan = db.scalar("EXPLAIN (ANALYZE, FORMAT JSON) " + sql).toString();
        double total = 0;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            const double loops = node.value("Actual Loops").toDouble();
            total += loops * (node.value("Actual Rows").toDouble() + node.value("Rows Removed by Filter").toDouble() +
                              node.value("Rows Removed by Join Filter").toDouble());
            for (const QJsonValue& child : node.value("Plans").toArray()) walk(child.toObject());
        };
        walk(QJsonDocument::fromJson(plan.toUtf8()).array().first().toObject().value("Plan").toObject());
        return total;
    };
    struct LookUp {
        const char* what;
        const char* sql;   // %1: the inventory, %2: calibration, %3: standards, %4: location, %5: repair, %6: customers
        bool byCtag;
    };
    const LookUp lookUps[] = {
        {"the asset", "SELECT * FROM %1 WHERE mtag = ?", false},
        {"its records", "SELECT ctag, C2301 FROM %2 WHERE mtag = ? ORDER BY C2301", false},
        {"its current record", "SELECT ctag FROM %2 WHERE mtag = ? AND C2339 = 1", false},
        {"a record", "SELECT * FROM %2 WHERE ctag = ?", true},
        {"a record's standards", "SELECT C2430 FROM %3 WHERE ctag = ?", true},
        {"its standards", "SELECT C2430 FROM %3 WHERE mtag = ?", false},
        {"its locations", "SELECT * FROM %4 WHERE mtag = ?", false},
        {"its repairs", "SELECT * FROM %5 WHERE mtag = ?", false},
        {"a record's results", "SELECT r.row_num FROM zv.results r JOIN %2 c ON c.ctag = r.ctag WHERE r.ctag = ?", true},
        {"its customer", "SELECT k.K4601 FROM %1 i LEFT JOIN %6 k ON i.ktag = k.ktag WHERE i.mtag = ?", false},
        {"the copied fields (the asset's customer read from the table, as the save does)",
         "SELECT i.I4203, c.C2350, k.K4601 FROM %1 i LEFT OUTER JOIN %2 c ON i.mtag = c.mtag AND c.C2339 = '1' "
         "LEFT OUTER JOIN zv.customers k ON i.ktag = k.ktag WHERE i.mtag = ?",
         false},
    };
    auto named = [&](Database& db, const QString& code, const char* sql) {
        QString out = QString::fromLatin1(sql);
        int n = 0;
        for (const char* view : {"inventory", "calibration", "standards", "location", "repair", "customers"})
            out.replace(QStringLiteral("%%1").arg(++n), db.dialect().assetView(code, view));
        return out;
    };
    for (const LookUp& l : lookUps) {
        SCOPED_TRACE(l.what);
        const QVariant key = l.byCtag ? ctag : mtag;
        const double tables = rowsRead(*zv, named(*zv, "ZV", l.sql), key);
        const double views = rowsRead(*east, named(*east, "EAST", l.sql), key);
        EXPECT_LE(views, 3 * tables + 10) << "tables " << tables << ", views " << views;
    }
}

TSL_DB_TEST_SUITE(SegregationViewsTest);
