// The datasheet store with other connections at work: two saves of one
// datasheet take turns, and a load reads one version while another
// connection saves the next, on both engines.
#include "core/state.h"
#include "datasheet/store.h"
#include "db_fixture.h"
#include "platform/database.h"
#include "qt_print.h"
#include "schema/own_tables.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tsl;
using namespace tsl::ds;

namespace {

// A datasheet whose header and every step carry one version mark.
Datasheet version(const QString& key, const QString& mark, int steps) {
    Datasheet d;
    d.key = key;
    d.header.DatasheetName = QStringLiteral("Shared datasheet");
    d.header.Version = mark;
    d.steps.redim(steps);
    for (int r = 0; r < steps; ++r) {
        d.steps.set(r, Col::TestStep, QString::number(r + 1));
        d.steps.set(r, Col::TestType, int(BetweenPasses));
        d.steps.set(r, Col::TestDesc, mark);
        d.steps.set(r, Col::TestValue, QStringLiteral("10.0"));
        d.steps.set(r, Col::Units, QStringLiteral("V"));
        d.steps.set(r, Col::LowLimit, QStringLiteral("9.9"));
        d.steps.set(r, Col::HighLimit, QStringLiteral("10.1"));
    }
    return d;
}

// The version marks a loaded datasheet holds: its header's, then its steps'.
QStringList marksOf(const Datasheet& d) {
    QStringList out{d.header.Version};
    for (int r = 0; r < d.steps.rows(); ++r) out << d.steps.text(r, Col::TestDesc);
    out.removeDuplicates();
    return out;
}

class DatasheetStoreTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
    }
    void TearDown() override {
        db.reset();
        DbTest::TearDown();
    }
    // Waits until another connection of this database waits for a lock
    // (PostgreSQL), or a while (SQLite, whose writers wait inside the
    // library); false after five seconds.
    bool someoneWaits() {
        if (!isPostgres()) {
            QThread::msleep(300);
            return true;
        }
        // The cluster's superuser sees what every session waits for.
        const auto ci = platform::parseConnInfo(adminConnInfo());
        auto probe = platform::Database::open(ci.server, ci.user, ci.password);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (probe->scalar(QStringLiteral("select count(*) from pg_stat_activity where "
                                             "datname = current_database() and wait_event_type = 'Lock'"))
                    .toInt() > 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    std::shared_ptr<platform::Database> db;
};

const QString kKey = QStringLiteral("{51515151-0000-0000-0000-000000000001}");

// Two users save one datasheet at the same moment: the second waits for the
// first and then replaces what it stored; neither save fails.
TEST_P(DatasheetStoreTest, TwoSavesOfOneDatasheetTakeTurns) {
    ASSERT_TRUE(DatasheetStore(*db).save(version(kKey, QStringLiteral("v0"), 30), {}).ok());

    auto first = connectAs(QStringLiteral("super"), QStringLiteral("super"));
    std::atomic<bool> secondOk{false};
    QString secondError;
    std::thread second;
    bool waited = false;
    // The first save is inside its transaction (its old rows deleted, its
    // header about to be written) when the second begins.
    first->setBeforeStatement([&](const QString& sql) {
        if (!sql.startsWith(QLatin1String("Insert into zv.tsl_DatasheetMgr"), Qt::CaseInsensitive)) return;
        first->setBeforeStatement(nullptr);
        second = std::thread([&] {
            try {
                auto conn = platform::Database::open(dsn(), QStringLiteral("admin"), QStringLiteral("admin"));
                const SaveResult r = DatasheetStore(*conn).save(version(kKey, QStringLiteral("v2"), 40), {});
                secondOk = r.ok();
                if (!r.ok()) secondError = r.failure->info.description;
            } catch (const std::exception& e) {
                secondError = QString::fromUtf8(e.what());
            }
        });
        waited = someoneWaits();
    });
    const SaveResult r1 = DatasheetStore(*first).save(version(kKey, QStringLiteral("v1"), 20), {});
    if (second.joinable()) second.join();
    EXPECT_TRUE(waited) << "the second save did not wait for the first";
    ASSERT_TRUE(r1.ok()) << r1.failure->info.description.toStdString();
    EXPECT_TRUE(secondOk) << secondError.toStdString();

    // The second save came last: its version is stored, whole.
    const LoadResult loaded = DatasheetStore(*db).loadByKey(kKey);
    ASSERT_TRUE(loaded.datasheet);
    EXPECT_EQ(marksOf(*loaded.datasheet), QStringList{QStringLiteral("v2")});
    EXPECT_EQ(loaded.datasheet->steps.rows(), 40);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from zv.tsl_DatasheetMgr where Datasheet_ID = ?"), {kKey}).toInt(), 1);
}

// A save replaces only the version its saver read: a save whose datasheet
// another save stored meanwhile (its SaveCount moved) writes nothing and
// names that save, who and when; a save of the version now stored goes on,
// and every save counts.
TEST_P(DatasheetStoreTest, ASaveOfAVersionStoredMeanwhileIsRefusedWithWhoAndWhen) {
    Datasheet v1 = version(kKey, QStringLiteral("v1"), 10);
    v1.header.SaveCount = 1;
    ASSERT_TRUE(DatasheetStore(*db).save(v1, {}).ok());
    auto a = connectAs(QStringLiteral("super"), QStringLiteral("super"));
    auto b = connectAs(QStringLiteral("admin"), QStringLiteral("admin"));
    const Datasheet readByA = *DatasheetStore(*a).loadByKey(kKey).datasheet;
    const Datasheet readByB = *DatasheetStore(*b).loadByKey(kKey).datasheet;
    ASSERT_EQ(readByA.header.SaveCount, 1);

    auto saveAs = [&](platform::Database& conn, const Datasheet& read, const QString& mark) {
        Datasheet d = version(kKey, mark, 12);
        d.header.SaveCount = read.header.SaveCount + 1;
        SaveOptions o;
        o.replacesSaveCount = read.header.SaveCount;
        return DatasheetStore(conn).save(d, o);
    };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_TRUE(saveAs(*a, readByA, QStringLiteral("a")).ok());
    const SaveResult refused = saveAs(*b, readByB, QStringLiteral("b"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure->stage, StoreFailure::Stage::Conflict);
    EXPECT_EQ(refused.failure->savedBy, QStringLiteral("super"));
    EXPECT_TRUE(refused.failure->savedAt.isValid());
    EXPECT_GE(refused.failure->savedAt, before);
    EXPECT_LE(refused.failure->savedAt, QDateTime::currentDateTime().addSecs(2));
    // A's version is stored, whole, with its count.
    LoadResult now = DatasheetStore(*db).loadByKey(kKey);
    ASSERT_TRUE(now.datasheet);
    EXPECT_EQ(marksOf(*now.datasheet), QStringList{QStringLiteral("a")});
    EXPECT_EQ(now.datasheet->header.SaveCount, 2);

    // Read again, B saves over the version it has now seen.
    ASSERT_TRUE(saveAs(*b, *now.datasheet, QStringLiteral("b")).ok());
    now = DatasheetStore(*db).loadByKey(kKey);
    EXPECT_EQ(marksOf(*now.datasheet), QStringList{QStringLiteral("b")});
    EXPECT_EQ(now.datasheet->header.SaveCount, 3);
    // A stored Null count is the count 0.
    db->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET SaveCount = NULL WHERE Datasheet_ID = ?"), {kKey});
    Datasheet zero = *now.datasheet;
    zero.header.SaveCount = 0;
    EXPECT_FALSE(saveAs(*a, *now.datasheet, QStringLiteral("c")).ok());
    EXPECT_TRUE(saveAs(*a, zero, QStringLiteral("c")).ok());
}

// A datasheet deleted after its saver read it (as Tools > Delete Datasheets
// deletes: the steps, then the header) does not come back under its old
// key: the save over the version read is refused as deleted and writes
// nothing; a datasheet of a new key (no version read) is stored.
TEST_P(DatasheetStoreTest, ASaveOverAVersionDeletedMeanwhileIsRefusedAndStoresNothing) {
    Datasheet v1 = version(kKey, QStringLiteral("v1"), 10);
    v1.header.SaveCount = 1;
    ASSERT_TRUE(DatasheetStore(*db).save(v1, {}).ok());
    auto b = connectAs(QStringLiteral("admin"), QStringLiteral("admin"));
    const Datasheet read = *DatasheetStore(*b).loadByKey(kKey).datasheet;
    db->exec(QStringLiteral("DELETE FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?"), {kKey});
    db->exec(QStringLiteral("DELETE FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"), {kKey});

    Datasheet changed = version(kKey, QStringLiteral("b"), 12);
    changed.header.SaveCount = read.header.SaveCount + 1;
    SaveOptions o;
    o.replacesSaveCount = read.header.SaveCount;
    const SaveResult refused = DatasheetStore(*b).save(changed, o);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure->stage, StoreFailure::Stage::Deleted);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?"), {kKey}).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?"), {kKey}).toInt(), 0);
    // The connection works on: the same content under a key of its own.
    changed.key = QStringLiteral("{00000000-0000-0000-0000-00000000B0B0}");
    EXPECT_TRUE(DatasheetStore(*b).save(changed, {}).ok());
}

// Two saves of one version at the same moment: the second waits for the
// first, then finds the version it read replaced and writes nothing.
TEST_P(DatasheetStoreTest, TheSecondOfTwoSimultaneousSavesOfOneVersionIsRefused) {
    Datasheet v1 = version(kKey, QStringLiteral("v1"), 10);
    v1.header.SaveCount = 1;
    ASSERT_TRUE(DatasheetStore(*db).save(v1, {}).ok());
    auto saveOf = [](platform::Database& conn, const QString& mark) {
        Datasheet d = version(kKey, mark, 15);
        d.header.SaveCount = 2;
        SaveOptions o;
        o.replacesSaveCount = 1;
        return DatasheetStore(conn).save(d, o);
    };
    auto first = connectAs(QStringLiteral("super"), QStringLiteral("super"));
    std::optional<SaveResult> second;
    std::thread thread;
    bool waited = false;
    first->setBeforeStatement([&](const QString& sql) {
        if (!sql.startsWith(QLatin1String("Insert into zv.tsl_DatasheetMgr"), Qt::CaseInsensitive)) return;
        first->setBeforeStatement(nullptr);
        thread = std::thread([&] {
            auto conn = platform::Database::open(dsn(), QStringLiteral("admin"), QStringLiteral("admin"));
            second = saveOf(*conn, QStringLiteral("v2b"));
        });
        waited = someoneWaits();
    });
    const SaveResult r1 = saveOf(*first, QStringLiteral("v2a"));
    if (thread.joinable()) thread.join();
    EXPECT_TRUE(waited) << "the second save did not wait for the first";
    ASSERT_TRUE(r1.ok()) << r1.failure->info.description.toStdString();
    ASSERT_TRUE(second.has_value());
    ASSERT_FALSE(second->ok());
    EXPECT_EQ(second->failure->stage, StoreFailure::Stage::Conflict);
    EXPECT_EQ(second->failure->savedBy, QStringLiteral("super"));
    const LoadResult loaded = DatasheetStore(*db).loadByKey(kKey);
    EXPECT_EQ(marksOf(*loaded.datasheet), QStringList{QStringLiteral("v2a")});
    EXPECT_EQ(loaded.datasheet->header.SaveCount, 2);
}

// A load reads the header and the steps of one version even when another
// connection saves the next version between its two reads.
TEST_P(DatasheetStoreTest, LoadReadsOneVersionWhileAnotherConnectionSaves) {
    ASSERT_TRUE(DatasheetStore(*db).save(version(kKey, QStringLiteral("v1"), 20), {}).ok());

    auto reader = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
    auto writer = connectAs(QStringLiteral("super"), QStringLiteral("super"));
    // A writer that would wait for the reader gives up soon (SQLite).
    writer->setBusyTimeout(200);
    std::optional<SaveResult> saved;
    reader->setBeforeStatement([&](const QString& sql) {
        if (!sql.contains(QLatin1String("TSL_DatasheetDetails"), Qt::CaseInsensitive)) return;
        reader->setBeforeStatement(nullptr);
        saved = DatasheetStore(*writer).save(version(kKey, QStringLiteral("v2"), 25), {});
    });
    const LoadResult loaded = DatasheetStore(*reader).loadByKey(kKey);
    ASSERT_TRUE(saved.has_value()) << "the save ran between the two reads";
    ASSERT_FALSE(loaded.failure) << loaded.failure->info.description.toStdString();
    ASSERT_TRUE(loaded.datasheet);
    // One version: header and steps agree.
    EXPECT_EQ(marksOf(*loaded.datasheet), QStringList{QStringLiteral("v1")});
    EXPECT_EQ(loaded.datasheet->steps.rows(), 20);
    // Both engines let the writer go on (SQLite in its WAL journal); the
    // reader keeps the snapshot it began with.
    EXPECT_TRUE(saved->ok());
    // Whatever was stored is one whole version.
    const LoadResult after = DatasheetStore(*db).loadByKey(kKey);
    ASSERT_TRUE(after.datasheet);
    EXPECT_EQ(marksOf(*after.datasheet).size(), 1);
}

// Loading by name and by key give the same datasheet; a key or name that is
// not stored gives none, and a failed read is a failure, not "none".
TEST_P(DatasheetStoreTest, LoadByKeyOrNameAndWhatIsNotThere) {
    Datasheet d = version(kKey, QStringLiteral("v1"), 3);
    d.steps.set(1, Col::Resolution, QStringLiteral("3"));
    ASSERT_TRUE(DatasheetStore(*db).save(d, {}).ok());
    const LoadResult byKey = DatasheetStore(*db).loadByKey(kKey);
    const LoadResult byName = DatasheetStore(*db).loadByName(QStringLiteral("shared DATASHEET"));
    ASSERT_TRUE(byKey.datasheet && byName.datasheet);
    EXPECT_EQ(byName.datasheet->key, kKey);
    EXPECT_TRUE(byKey.datasheet->steps == byName.datasheet->steps);
    const Step& s = byKey.datasheet->steps.step(1);
    EXPECT_EQ(s.type, BetweenPasses);
    EXPECT_EQ(s.nominal, tsl::platform::Decimal::read(QStringLiteral("10.0")));
    EXPECT_EQ(s.lowLimit, tsl::platform::Decimal::read(QStringLiteral("9.9")));
    EXPECT_EQ(s.highLimit, tsl::platform::Decimal::read(QStringLiteral("10.1")));
    EXPECT_EQ(s.decimals, 3);
    EXPECT_FALSE(s.input.has_value()) << "a column without a value is Null";

    EXPECT_FALSE(DatasheetStore(*db).loadByKey(QStringLiteral("{NOT-STORED}")).datasheet);
    EXPECT_FALSE(DatasheetStore(*db).loadByKey(QStringLiteral("{NOT-STORED}")).failure);
    db->failAtStatement(1);
    const LoadResult failed = DatasheetStore(*db).loadByKey(kKey);
    db->failAtStatement(0);
    EXPECT_TRUE(failed.failure);
    EXPECT_FALSE(failed.datasheet);
}

TSL_DB_TEST_SUITE(DatasheetStoreTest);

} // namespace
