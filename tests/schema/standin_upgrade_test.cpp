// A stand-in database made by an earlier version, brought up to this one by
// the System Manager's database check (schema/standin_upgrade.h), on both
// engines: the stand-in's own current-record marking is replaced and marks
// as this version's does, and its indexes are made; a marking that is not
// the stand-in's own is left as it is.
#include "db_fixture.h"
#include "platform/database.h"
#include "schema/standin_sql.h"
#include "schema/standin_upgrade.h"

#include <gtest/gtest.h>

using namespace tsl::platform;
using tsl::test::DbTest;
namespace upgrade = tsl::schema::standin;

namespace {

// The marking as the first versions of the stand-in made it (every record of
// the asset rewritten), word for word.
const char* const kFirstMarkingPg =
    "UPDATE zv.calibration c SET c2339 = CASE WHEN c.calseq = (SELECT x.calseq FROM zv.calibration x "
    "WHERE x.mtag = p_mtag ORDER BY x.c2301 DESC NULLS LAST, x.c2333 DESC NULLS LAST, x.calseq DESC LIMIT 1) "
    "THEN 1 ELSE 0 END WHERE c.mtag = p_mtag";
const char* const kFirstMarkingSqlite =
    "UPDATE calibration SET C2339 = CASE WHEN calseq = (SELECT x.calseq FROM calibration x "
    "WHERE x.mtag = %1.mtag ORDER BY x.C2301 DESC NULLS LAST, x.C2333 DESC NULLS LAST, x.calseq DESC LIMIT 1) "
    "THEN 1 ELSE 0 END WHERE mtag = %1.mtag;";

} // namespace

class StandInUpgradeTest : public DbTest {
protected:
    // The database as an earlier version made it: the first marking, without
    // the marking's indexes or those of the hibernated records and of the
    // assets' default datasheets, an asset's customer indexed without its
    // code.
    void makeEarlier(Database& db, const QString& marking) {
        if (isPostgres()) {
            db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION zv.zv_mark_current(p_mtag citext) RETURNS void "
                                   "LANGUAGE sql AS $f$ %1 $f$")
                        .arg(marking));
        } else {
            for (const char* t : {"ins", "del", "upd"})
                db.exec(QStringLiteral("DROP TRIGGER zv.calibration_current_%1").arg(QLatin1String(t)));
            const QString mark = marking;
            db.exec(QStringLiteral("CREATE TRIGGER zv.calibration_current_ins AFTER INSERT ON calibration BEGIN %1 END")
                        .arg(mark.arg("NEW")));
            db.exec(QStringLiteral("CREATE TRIGGER zv.calibration_current_del AFTER DELETE ON calibration BEGIN %1 END")
                        .arg(mark.arg("OLD")));
            db.exec(QStringLiteral("CREATE TRIGGER zv.calibration_current_upd AFTER UPDATE OF mtag, C2301, C2333 ON "
                                   "calibration BEGIN %1 %2 END")
                        .arg(mark.arg("OLD"), mark.arg("NEW")));
        }
        for (const char* index : {"calibration_newest", "calibration_flagged", "inventory_customer",
                                  "calibration_hibernated", "inventory_datasheet"})
            db.exec(QStringLiteral("DROP INDEX zv.%1").arg(QLatin1String(index)));
        db.exec(isPostgres() ? "CREATE INDEX inventory_ktag ON zv.inventory (ktag)"
                             : "CREATE INDEX zv.inventory_ktag ON inventory (ktag)");
    }

    QString marking(Database& db) {
        if (isPostgres())
            return db.scalar("SELECT prosrc FROM pg_proc WHERE proname = 'zv_mark_current'").toString().trimmed();
        return db.scalar("SELECT sql FROM zv.sqlite_master WHERE name = 'calibration_current_ins'").toString();
    }
    bool hasIndex(Database& db, const QString& name) {
        if (isPostgres())
            return db.scalar("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zv' AND indexname = ?", {name}).toInt() == 1;
        return db.scalar("SELECT count(*) FROM zv.sqlite_master WHERE type = 'index' AND name = ?", {name}).toInt() == 1;
    }
};

TEST_P(StandInUpgradeTest, TheStandInsOwnEarlierMarkingIsReplacedAndItsIndexesMade) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString current = marking(*db);
    EXPECT_TRUE(upgrade::upgradeStatements(*db).isEmpty()) << upgrade::upgradeStatements(*db).join('\n').toStdString();
    // A new database has the indexes of the hibernated records and of the
    // assets by their default datasheet, and never had the customer's alone.
    EXPECT_TRUE(hasIndex(*db, "calibration_hibernated"));
    EXPECT_TRUE(hasIndex(*db, "inventory_datasheet"));
    EXPECT_FALSE(hasIndex(*db, "inventory_ktag"));
    makeEarlier(*db, QString::fromLatin1(isPostgres() ? kFirstMarkingPg : kFirstMarkingSqlite));
    ASSERT_NE(marking(*db), current);
    // What the check finds from a user's connection, then brings up to date
    // as the owner.
    auto tech = connectAs("tech", "tech");
    EXPECT_FALSE(upgrade::upgradeStatements(*tech).isEmpty());
    EXPECT_TRUE(upgrade::upgrade(*db));
    EXPECT_EQ(marking(*db), current);
    for (const char* index :
         {"calibration_newest", "calibration_flagged", "inventory_customer", "calibration_hibernated", "inventory_datasheet"})
        EXPECT_TRUE(hasIndex(*db, QLatin1String(index))) << index;
    EXPECT_FALSE(hasIndex(*db, "inventory_ktag")) << "its columns lead inventory_customer";
    EXPECT_TRUE(upgrade::upgradeStatements(*db).isEmpty());
    EXPECT_FALSE(upgrade::upgrade(*db));
    // It marks as this version's: the newest record current, one only.
    db->exec("INSERT INTO zv.inventory (mtag, I4201, I4240, ktag) VALUES ('MUP1', 'UP-1', 'EAST', 'K1')");
    const QString ins = "INSERT INTO zv.calibration (ctag, mtag, C2301, C2333) VALUES (?, 'MUP1', ?, '08:00:00')";
    db->exec(ins, {"u1", "2024-01-01"});
    db->exec(ins, {"u2", "2024-02-01"});
    db->exec(ins, {"u0", "2023-02-01"});
    EXPECT_EQ(db->scalar("SELECT ctag FROM zv.calibration WHERE mtag = 'MUP1' AND C2339 = 1").toString(), "u2");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM zv.calibration WHERE mtag = 'MUP1' AND C2339 = 0").toInt(), 2);
    // The customers view shows the customers of the user's assets.
    EXPECT_EQ(tech->scalar("SELECT count(*) FROM " + tech->dialect().assetView("EAST", "customers") +
                           " WHERE ktag = 'K1'")
                  .toInt(),
              1);
}

TEST_P(StandInUpgradeTest, AMarkingThatIsNotTheStandInsOwnIsLeftAsItIs) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    // The same rule, written otherwise: a real asset product's.
    const QString other = QString::fromLatin1(isPostgres() ? kFirstMarkingPg : kFirstMarkingSqlite)
                              .replace("LIMIT 1)", "LIMIT 1 OFFSET 0)");
    makeEarlier(*db, other);
    const QString before = marking(*db);
    upgrade::upgrade(*db);
    EXPECT_EQ(marking(*db), before);
    EXPECT_FALSE(hasIndex(*db, "calibration_newest"));
    EXPECT_FALSE(hasIndex(*db, "calibration_flagged"));
    EXPECT_FALSE(hasIndex(*db, "calibration_hibernated"));
}

// An index of the customer's key that the stand-in did not make in that
// form (a laboratory's own, of more columns) is left as it is.
TEST_P(StandInUpgradeTest, ACustomerIndexOfAnotherFormStays) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    db->exec(isPostgres() ? "CREATE INDEX inventory_ktag ON zv.inventory (ktag, I4201)"
                          : "CREATE INDEX zv.inventory_ktag ON inventory (ktag, I4201)");
    EXPECT_TRUE(upgrade::upgradeStatements(*db).isEmpty()) << upgrade::upgradeStatements(*db).join('\n').toStdString();
    EXPECT_FALSE(upgrade::upgrade(*db));
    EXPECT_TRUE(hasIndex(*db, "inventory_ktag"));
}

// The index of the assets by their default datasheet as an earlier version
// made it (a b-tree on both engines) is made again as this version's where
// that differs (PostgreSQL), and left where it is the same (SQLite); one of
// another form stays.
TEST_P(StandInUpgradeTest, TheDefaultDatasheetIndexOfAnEarlierFormIsMadeAgain) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    auto definition = [&] {
        return isPostgres() ? db->scalar("SELECT indexdef FROM pg_indexes WHERE schemaname = 'zv' AND indexname = "
                                         "'inventory_datasheet'")
                                  .toString()
                            : db->scalar("SELECT sql FROM zv.sqlite_master WHERE name = 'inventory_datasheet'").toString();
    };
    const QString current = definition();
    ASSERT_FALSE(current.isEmpty());
    struct Case {
        const char* pg;
        const char* sqlite;
        bool madeAgainOnPg;
    };
    for (const Case& c : {Case{"CREATE INDEX inventory_datasheet ON zv.inventory USING btree (I4241)",
                               "CREATE INDEX zv.inventory_datasheet ON inventory (I4241)", true},
                          Case{"CREATE INDEX inventory_datasheet ON zv.inventory (I4241, mtag)",
                               "CREATE INDEX zv.inventory_datasheet ON inventory (I4241, mtag)", false}}) {
        db->exec("DROP INDEX zv.inventory_datasheet");
        db->exec(QLatin1String(isPostgres() ? c.pg : c.sqlite));
        const QString earlier = definition();
        const bool changes = upgrade::upgrade(*db);
        EXPECT_EQ(changes, isPostgres() && c.madeAgainOnPg) << c.pg;
        EXPECT_EQ(definition(), changes ? current : earlier) << c.pg;
        EXPECT_TRUE(upgrade::upgradeStatements(*db).isEmpty());
    }
}

TSL_DB_TEST_SUITE(StandInUpgradeTest);
