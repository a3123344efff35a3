// The segregation views of a user, on both engines, over a database with
// codes in mixed spellings, assets without a code, and records of assets
// that do not exist: each view shows exactly the rows of the assets the user
// may see (compared with a join of the base tables), the calibration view
// takes exactly the records of those assets, and on SQLite a look-up by key
// through a view probes the asset by its index instead of reading the whole
// asset table.
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/standin.h"
#include "schema/grow.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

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
        size.hibernated = 4;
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
        const QString codes = standin::visibleCodes(code);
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

TSL_DB_TEST_SUITE(SegregationViewsTest);
