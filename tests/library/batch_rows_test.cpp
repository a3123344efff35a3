// The library grids' rows: read once with a hidden key, filtered and sorted
// in memory, edited pending, and written back in one checked batch.
#include "library/batch_rows.h"
#include "library_fixture.h"
#include "platform/database.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tsl;
using library::SkippedRows;
using library::BatchRows;
using test::StoredDatasheet;

namespace {

class BatchRowsTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        add({"Fluke 87V", "Fluke", "87V"});
        add({"Agilent 34401A", "Agilent", "34401A"});
        add({"Acme supply", "Acme", "1200"});
        add({"Aeroflex scope", "Aeroflex", "12B"});
        add({"O'Brien gauge", "O'Brien", "OB-1"});
        add({"No maker", QVariant(), "12"});
        logOn("super", "4", "ZV");
        db = core::session().MainConnection;
    }
    void load() {
        rows.load(*db, "select Approved, ApprovalNotes, DatasheetName, Manufacturer, Model, Datasheet_ID "
                       "from zv.tsl_DatasheetMgr order by DatasheetName",
                  {}, "Datasheet_ID");
    }
    QStringList names() const {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, 2).toString();
        return out;
    }
    BatchRows::Target target() const { return {"zv.tsl_DatasheetMgr", "Datasheet_ID", {}, {}, "DatasheetName"}; }

    std::shared_ptr<platform::Database> db;
    BatchRows rows;
};

TEST_P(BatchRowsTest, KeyIsReadButNotShown) {
    load();
    EXPECT_EQ(rows.columnCount(), 5);
    EXPECT_EQ(rows.columnOf("Datasheet_ID"), -1);
    EXPECT_EQ(rows.columnOf("model"), 4);
    EXPECT_EQ(rows.rowCount(), 6);
    EXPECT_TRUE(rows.key(0).toString().startsWith("{00000000"));
}

TEST_P(BatchRowsTest, PrefixFiltersCombineByColumn) {
    load();
    struct Case {
        QString manufacturer, model;
        QStringList expected;
    };
    const Case cases[] = {
        {"A", "12", {"Acme supply", "Aeroflex scope"}},
        {"a", "", {"Acme supply", "Aeroflex scope", "Agilent 34401A"}},
        {"O'B", "", {"O'Brien gauge"}},
        {"", "12", {"Acme supply", "Aeroflex scope", "No maker"}},
        {"A*e", "", {"Acme supply", "Aeroflex scope", "Agilent 34401A"}},
        {"Z", "", {}},
        // As LIKE: a Null manufacturer matches no term, not even "*".
        {"*", "", {"Acme supply", "Aeroflex scope", "Agilent 34401A", "Fluke 87V", "O'Brien gauge"}},
        {"  ", "", {"Acme supply", "Aeroflex scope", "Agilent 34401A", "Fluke 87V", "No maker", "O'Brien gauge"}},
    };
    for (const Case& c : cases) {
        rows.setFilter({"", "", "", c.manufacturer, c.model});
        EXPECT_EQ(names(), c.expected) << c.manufacturer.toStdString() << " / " << c.model.toStdString();
    }
    rows.setFilter({});
    EXPECT_EQ(rows.rowCount(), 6);
}

TEST_P(BatchRowsTest, SortsByCurrentValuesWithNullsFirstAndKeepsTheFilter) {
    load();
    rows.setSort(3, false);
    EXPECT_TRUE(rows.value(0, 3).isNull());
    EXPECT_EQ(rows.value(1, 3).toString(), "Acme");
    rows.setSort(3, true);
    EXPECT_EQ(rows.value(0, 3).toString(), "O'Brien");
    EXPECT_TRUE(rows.value(5, 3).isNull());
    rows.setFilter({"", "", "", "A"});
    rows.setSort(2, true);
    EXPECT_EQ(names(), (QStringList{"Agilent 34401A", "Aeroflex scope", "Acme supply"}));
}

TEST_P(BatchRowsTest, SaveWritesOnlyPendingRowsAndCancelRestores) {
    load();
    const int fluke = names().indexOf("Fluke 87V");
    const int acme = names().indexOf("Acme supply");
    rows.setValue(fluke, 0, 1);
    rows.setValue(acme, 1, "checked");
    rows.setValue(acme, 1, QVariant());   // back to the value read: not pending
    EXPECT_EQ(rows.pendingRows(), 1);
    rows.save(*db, target());
    EXPECT_FALSE(rows.hasPending());
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 1);
    EXPECT_TRUE(stored("Acme supply", "ApprovalNotes").isNull());
    EXPECT_EQ(stored("Agilent 34401A", "Approved").toInt(), 0);

    rows.setValue(acme, 3, "ACME");
    rows.cancelPending();
    EXPECT_EQ(rows.value(acme, 3).toString(), "Acme");
    rows.save(*db, target());
    EXPECT_EQ(stored("Acme supply", "Manufacturer").toString(), "Acme");
}

// A cell edited several times is written with the value it was read with in
// its condition, not an edit between; after the save the saved value is the
// one read.
TEST_P(BatchRowsTest, ACellEditedSeveralTimesIsCheckedAgainstTheValueRead) {
    load();
    const int fluke = names().indexOf("Fluke 87V");
    rows.setValue(fluke, 3, "Fluke Corp");
    rows.setValue(fluke, 3, "Fluke Ltd");
    EXPECT_EQ(rows.original(fluke, 3).toString(), "Fluke");
    EXPECT_TRUE(rows.isChanged(fluke, 3));
    EXPECT_NO_THROW(rows.save(*db, target()));
    EXPECT_EQ(stored("Fluke 87V", "Manufacturer").toString(), "Fluke Ltd");
    EXPECT_EQ(rows.original(fluke, 3).toString(), "Fluke Ltd");
    rows.setValue(fluke, 3, "Fluke");
    EXPECT_NO_THROW(rows.save(*db, target()));
    EXPECT_EQ(stored("Fluke 87V", "Manufacturer").toString(), "Fluke");
}

// A filter change orders the rows by their current values: an edit in the
// sort column moves its row then (not while it is typed), and so does
// discarding it.
TEST_P(BatchRowsTest, AFilterAfterAnEditInTheSortColumnSortsByTheCurrentValues) {
    load();
    rows.setSort(3, false);
    ASSERT_EQ(names().at(1), "Acme supply");
    rows.setValue(1, 3, "Zeta");
    EXPECT_EQ(names().at(1), "Acme supply");
    rows.setFilter({"", "", "", "", ""});
    EXPECT_EQ(names().last(), "Acme supply");
    rows.setFilter({"", "", "", "*", ""});
    EXPECT_EQ(names().last(), "Acme supply");
    rows.cancelPending();
    rows.setFilter({});
    EXPECT_EQ(names().at(1), "Acme supply");
}

// A row that another user changed (even in letter case only) or deleted
// since it was read is left unwritten and named, with who saved it when
// where the table keeps that; the other rows are written, and the row left
// shows what is stored now, its edit dropped.
TEST_P(BatchRowsTest, RowChangedOrDeletedByAnotherUserIsLeftAndTheRestWritten) {
    const QString name = "O'Brien gauge";   // read last, after a row that is written first
    struct Case {
        const char* what;
        QString sql;
        QVariant shown;   // the row's manufacturer after the save
    };
    const Case cases[] = {
        {"letter case", "UPDATE zv.tsl_DatasheetMgr SET Manufacturer = 'O''BRIEN' WHERE DatasheetName = ?", "O'BRIEN"},
        {"changed", "UPDATE zv.tsl_DatasheetMgr SET Manufacturer = 'Brien & Co' WHERE DatasheetName = ?", "Brien & Co"},
        {"deleted", "DELETE FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID IN (SELECT Datasheet_ID FROM "
                    "zv.tsl_DatasheetMgr WHERE DatasheetName = ?)", "Brien & Co"},   // as read
    };
    BatchRows::Target t = target();
    t.savedByField = "Who_Modified";
    t.savedAtField = "When_Modified";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner->exec("UPDATE zv.tsl_DatasheetMgr SET Approved = 0");
        load();
        const int fluke = names().indexOf("Fluke 87V");
        const int obrien = names().indexOf(name);
        rows.setValue(fluke, 0, 1);
        rows.setValue(obrien, 3, "O'Brien Ltd");
        auto other = connectAs("admin", "admin");
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        other->exec(c.sql, {name});
        const bool deleted = QString(c.what) == "deleted";
        if (deleted) other->exec("DELETE FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?", {name});
        const SkippedRows left = rows.save(*db, t);
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left[0].label, name);
        EXPECT_EQ(left[0].deleted, deleted);
        if (!deleted) {
            EXPECT_EQ(left[0].savedBy, "admin");
            EXPECT_GE(left[0].savedAt, before);
        }
        EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 1);
        EXPECT_EQ(rows.pendingRows(), 0);
        EXPECT_EQ(rows.value(obrien, 3), c.shown);
        EXPECT_EQ(rows.value(fluke, 0).toInt(), 1);
        // The connection is usable afterwards.
        EXPECT_GT(db->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr").toInt(), 0);
    }
}

// A row's version is more than the cells edited: a hidden save count and
// the values shown are checked too, whichever the user changed.
TEST_P(BatchRowsTest, ARowIsWrittenOnlyWhileItIsTheVersionRead) {
    BatchRows::Target t = target();
    t.versionFields = {"SaveCount", "Manufacturer", "Model"};
    t.savedByField = "Who_Modified";
    struct Case {
        const char* what;
        QString sql;
        bool written;
    };
    const Case cases[] = {
        {"unchanged", "UPDATE zv.tsl_DatasheetMgr SET Version = Version WHERE DatasheetName = ?", true},
        {"saved again", "UPDATE zv.tsl_DatasheetMgr SET SaveCount = coalesce(SaveCount, 0) + 1 WHERE DatasheetName = ?",
         false},
        {"a shown value", "UPDATE zv.tsl_DatasheetMgr SET Model = '87V-EX' WHERE DatasheetName = ?", false},
        {"a column not shown", "UPDATE zv.tsl_DatasheetMgr SET Status = 'x' WHERE DatasheetName = ?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner->exec("UPDATE zv.tsl_DatasheetMgr SET Approved = 0, SaveCount = 3");
        rows.load(*db, "select Approved, DatasheetName, Manufacturer, Model, Datasheet_ID, SaveCount "
                       "from zv.tsl_DatasheetMgr order by DatasheetName",
                  {}, "Datasheet_ID", {"SaveCount"});
        EXPECT_EQ(rows.columnCount(), 4) << "the save count is read, not shown";
        for (int r = 0; r < rows.rowCount(); ++r) rows.setValue(r, 0, 1);
        connectAs("admin", "admin")->exec(c.sql, {"Fluke 87V"});
        const SkippedRows left = rows.save(*db, t);
        EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), c.written ? 1 : 0);
        EXPECT_EQ(stored("Acme supply", "Approved").toInt(), 1);
        ASSERT_EQ(left.size(), c.written ? 0 : 1);
        if (!c.written) EXPECT_EQ(left[0].savedBy, "admin");
        EXPECT_FALSE(rows.hasPending());
    }
}

// Texts with line breaks, tabs and every other control character, read
// and written, are matched by the list's one statement: none of their rows
// falls back to an UPDATE of its own (the embedded database compares a
// row's values read as one array of texts, which both sides must write
// alike), and each is written whole.
TEST_P(BatchRowsTest, TextsWithControlCharactersAreMatchedByTheListsOneStatement) {
    QString every;
    for (char16_t c = 1; c < 0x20; ++c) every += QChar(c);
    const QStringList read = {"Line one\nline two", "Tab\there\r\nand a form feed\f", every + "\u00e9\\\"/"};
    const platform::RowSet sheets = owner->select("SELECT Datasheet_ID FROM zv.tsl_DatasheetMgr ORDER BY DatasheetName");
    ASSERT_GE(sheets.rowCount(), read.size());
    for (int i = 0; i < read.size(); ++i)
        owner->exec("UPDATE zv.tsl_DatasheetMgr SET Comments = ?, Model = ? WHERE Datasheet_ID = ?",
                    {read[i], "Model\n" + read[i].left(12), sheets.value(i, 0)});
    BatchRows::Target t = target();
    t.versionFields = {"Manufacturer", "Model"};
    rows.load(*db, "select Comments, DatasheetName, Manufacturer, Model, Datasheet_ID from zv.tsl_DatasheetMgr "
                   "order by DatasheetName",
              {}, "Datasheet_ID");
    for (int r = 0; r < rows.rowCount(); ++r) rows.setValue(r, 0, "Written\r\nagain " + QString::number(r) + every);
    int updates = 0;
    db->setBeforeStatement([&](const QString& sql) { updates += sql.contains("update", Qt::CaseInsensitive); });
    EXPECT_TRUE(rows.save(*db, t).isEmpty());
    db->setBeforeStatement(nullptr);
    EXPECT_EQ(updates, 1) << "one statement for the list, none for a row of its own";
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_EQ(stored(rows.value(r, 1).toString(), "Comments").toString(), "Written\r\nagain " + QString::number(r) + every);
}

TEST_P(BatchRowsTest, RefusedValueRollsBackEveryRow) {
    load();
    rows.setValue(names().indexOf("Fluke 87V"), 0, 1);
    rows.setValue(names().indexOf("O'Brien gauge"), 2, "Agilent 34401A");   // the name is unique
    EXPECT_THROW(rows.save(*db, target()), platform::DbException);
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);
    EXPECT_EQ(rows.pendingRows(), 2);
}

// The server refuses a value longer than its column, as it does for one
// row's statement: the list of rows never cuts it short to fit.
TEST_P(BatchRowsTest, AValueLongerThanItsColumnIsRefusedNotCutShort) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite keeps a text of any length";
    rows.load(*db, "select Version, DatasheetName, Datasheet_ID from zv.tsl_DatasheetMgr order by DatasheetName", {},
              "Datasheet_ID");
    const QString before = stored("Fluke 87V", "Version").toString();
    int fluke = -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, 1).toString() == "Fluke 87V") fluke = r;
    ASSERT_GE(fluke, 0);
    rows.setValue(fluke, 0, "1.0 revised twice");   // the column holds 10 characters
    EXPECT_THROW(rows.save(*db, target()), platform::DbException);
    EXPECT_EQ(stored("Fluke 87V", "Version").toString(), before);
    EXPECT_EQ(rows.pendingRows(), 1);
}

TEST_P(BatchRowsTest, QuotesInValuesAreData) {
    load();
    const int obrien = names().indexOf("O'Brien gauge");
    rows.setValue(obrien, 4, "OB-2'; drop table x; -- \"\\\t\u00e9");
    rows.save(*db, target());
    EXPECT_EQ(stored("O'Brien gauge", "Model").toString(), QString::fromUtf8("OB-2'; drop table x; -- \"\\\t\u00e9"));
    // The value read back is the new original: a second edit is checked against it.
    rows.setValue(obrien, 4, "OB-3");
    rows.save(*db, target());
    EXPECT_EQ(stored("O'Brien gauge", "Model").toString(), "OB-3");
}

TEST_P(BatchRowsTest, GuardLimitsWhichRowsMayBeWritten) {
    BatchRows assets;
    assets.load(*db, "select I4201, I4241, mtag from zv.inventory order by I4201", {}, "mtag");
    int west = -1, east = -1;
    for (int r = 0; r < assets.rowCount(); ++r) {
        if (assets.value(r, 0).toString() == "W-200") west = r;
        if (assets.value(r, 0).toString() == "E-102") east = r;
    }
    ASSERT_GE(west, 0);
    assets.setValue(east, 1, "Fluke 87V");
    assets.setValue(west, 1, "Fluke 87V");
    BatchRows::Target t{"zv.inventory", "mtag", "I4240 = ?", {"EAST"}, "I4201"};
    const SkippedRows left = assets.save(*db, t);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].label, "W-200");
    EXPECT_EQ(assetDatasheet("E-102").toString(), "Fluke 87V");
    EXPECT_NE(assetDatasheet("W-200").toString(), "Fluke 87V");
}

// Many rows are written set-based, many rows to a statement, in one
// transaction: a row changed by another user in the last statement is
// still found, named and left, and every other row written.
TEST_P(BatchRowsTest, ManyRowsAreWrittenManyToAStatementAndStillChecked) {
    constexpr int kRows = 2500;
    std::vector<QVariantList> assets;
    for (int i = 0; i < kRows; ++i)
        assets.push_back({QString("MT%1").arg(i, 5, 10, QLatin1Char('0')), QString("T-%1").arg(i, 5, 10, QLatin1Char('0'))});
    owner->execMany("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES (?, ?, 'EAST')", assets);
    const QString sql = "select I4201, I4241, mtag from zv.inventory where I4201 like 'T-%' order by I4201";
    auto assignAll = [&] {
        rows.load(*db, sql, {}, "mtag");
        for (int r = 0; r < rows.rowCount(); ++r) rows.setValue(r, 1, "Fluke 87V");
    };
    const BatchRows::Target t{"zv.inventory", "mtag", {}, {}, "I4201"};
    int statements = 0;
    db->setBeforeStatement([&](const QString& s) { statements += s.contains("update", Qt::CaseInsensitive); });

    assignAll();
    ASSERT_EQ(rows.rowCount(), kRows);
    connectAs("admin", "admin")->exec("UPDATE zv.inventory SET I4241 = 'Other' WHERE I4201 = 'T-02400'");
    const SkippedRows left = rows.save(*db, t);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].label, "T-02400");
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Fluke 87V'").toInt(), kRows - 1);
    EXPECT_EQ(rows.pendingRows(), 0);
    owner->exec("UPDATE zv.inventory SET I4241 = NULL WHERE I4201 LIKE 'T-%'");

    assignAll();
    statements = 0;
    std::vector<int> progress;
    const library::BatchWrite w = rows.pendingWrite(t);
    w.run(*db, [&](int done) { progress.push_back(done); });
    rows.markWritten(w);
    db->setBeforeStatement(nullptr);
    const int perStatement = library::BatchWrite::rowsPerStatement(db->engine(), 1);
    EXPECT_GT(perStatement, 50);
    EXPECT_EQ(statements, (kRows + perStatement - 1) / perStatement);
    ASSERT_EQ(int(progress.size()), statements);
    EXPECT_EQ(progress.front(), perStatement);
    EXPECT_EQ(progress.back(), kRows);
    EXPECT_FALSE(rows.hasPending());
    EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Fluke 87V'").toInt(), kRows);
}

// Columns of a fixed length, of a limited length, exact decimals and dates,
// read as Null or with a value, are written by the list's one statement
// whole and exact, as the row's own UPDATE writes them, and each row is
// matched against what it was read with: no row is written on its own, and
// none is taken for one that another user changed.
TEST_P(BatchRowsTest, TypedColumnsAreWrittenWholeAndMatchedAsRead) {
    owner->exec("CREATE TABLE zv.tsl_typed (k integer PRIMARY KEY, who char(10), code varchar(8), "
                "amount numeric(10,2), due date)");
    owner->exec("INSERT INTO zv.tsl_typed (k, who, code, amount, due) VALUES (1, NULL, NULL, NULL, NULL)");
    owner->exec("INSERT INTO zv.tsl_typed (k, who, code, amount, due) VALUES (2, 'KLEE', 'AB', 0.10, '2024-02-29')");
    const BatchRows::Target t{"zv.tsl_typed", "k", {}, {}, "who"};
    int updates = 0;
    owner->setBeforeStatement([&](const QString& s) { updates += s.contains("update", Qt::CaseInsensitive); });
    struct Step {
        const char* what;
        QVariant who, code, amount, due;
    };
    const Step steps[] = {
        {"from Null and from values (0.10 read)", "JSMITH", "ABCDEFGH", 0.25, QDate(2025, 1, 31)},
        {"typed as texts", "AJONES", "X", "12.35", "2025-12-01"},
        {"read back as numbers", "B", "Y1", 0.1, QDate(2026, 2, 28)},
        {"0.10 read back", "C", "Y2", 1234.5, QDate(2026, 3, 1)},
        {"back to Null", QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        BatchRows typed;
        typed.load(*owner, "select who, code, amount, due, k from zv.tsl_typed order by k", {}, "k");
        ASSERT_EQ(typed.rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            typed.setValue(r, 0, step.who);
            typed.setValue(r, 1, step.code);
            typed.setValue(r, 2, step.amount);
            typed.setValue(r, 3, step.due);
        }
        updates = 0;
        ASSERT_NO_THROW(typed.save(*owner, t));
        EXPECT_EQ(updates, 1) << "one statement for the list, none for a row of its own";
        const platform::RowSet back = owner->select("select who, code, amount, due from zv.tsl_typed order by k");
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(back.value(r, 0).isNull(), step.who.isNull());
            EXPECT_EQ(back.value(r, 0).toString().trimmed(), step.who.toString());
            EXPECT_EQ(back.value(r, 1).toString(), step.code.toString());
            EXPECT_EQ(back.value(r, 2).isNull(), step.amount.isNull());
            EXPECT_DOUBLE_EQ(back.value(r, 2).toDouble(), step.amount.toDouble());
            EXPECT_EQ(back.value(r, 3).toDate(), step.due.toDate());
        }
    }
    owner->setBeforeStatement(nullptr);
    if (isPostgres()) {
        // A text longer than its fixed length is refused, not cut short.
        BatchRows typed;
        typed.load(*owner, "select who, k from zv.tsl_typed order by k", {}, "k");
        typed.setValue(0, 0, "JSMITH AND SONS");
        EXPECT_THROW(typed.save(*owner, t), platform::DbException);
        EXPECT_TRUE(owner->scalar("select who from zv.tsl_typed where k = 1").isNull());
    }
}

// A row changed by another user in a large list is found by one statement,
// not by a statement for each row of the list: the save takes a few
// statements whatever the size of the list, names the rows changed (in
// the order of the rows) and writes the others.
TEST_P(BatchRowsTest, AConflictInALargeListIsFoundByOneStatement) {
    constexpr int kRows = 1500;
    std::vector<QVariantList> assets;
    for (int i = 0; i < kRows; ++i)
        assets.push_back({QString("MT%1").arg(i, 5, 10, QLatin1Char('0')), QString("T-%1").arg(i, 5, 10, QLatin1Char('0'))});
    owner->execMany("INSERT INTO zv.inventory (mtag, I4201, I4240) VALUES (?, ?, 'EAST')", assets);
    const QString sql = "select I4201, I4241, mtag from zv.inventory where I4201 like 'T-%' order by I4201";
    const BatchRows::Target t{"zv.inventory", "mtag", {}, {}, "I4201"};
    const int perStatement = library::BatchWrite::rowsPerStatement(db->engine(), 1);
    ASSERT_LT(perStatement, kRows);
    struct Case {
        const char* what;
        QStringList changed;   // asset numbers changed elsewhere
        QString named;
    };
    const Case cases[] = {
        {"one row, last of a list", {QString("T-%1").arg(perStatement - 1, 5, 10, QLatin1Char('0'))},
         QString("T-%1").arg(perStatement - 1, 5, 10, QLatin1Char('0'))},
        {"two rows of the second list", {"T-01499", "T-01200"}, "T-01200 T-01499"},
        {"a row deleted", {"T-00000"}, "T-00000"},
    };
    auto other = connectAs("admin", "admin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rows.load(*db, sql, {}, "mtag");
        for (int r = 0; r < rows.rowCount(); ++r) rows.setValue(r, 1, "Fluke 87V");
        for (const QString& n : c.changed) {
            if (QString(c.what) == "a row deleted") other->exec("DELETE FROM zv.inventory WHERE I4201 = ?", {n});
            else other->exec("UPDATE zv.inventory SET I4241 = 'Elsewhere' WHERE I4201 = ?", {n});
        }
        int statements = 0;
        db->setBeforeStatement([&](const QString&) { ++statements; });
        std::vector<int> progress;
        const library::BatchWrite w = rows.pendingWrite(t);
        const SkippedRows left = w.run(*db, [&](int done) { progress.push_back(done); });
        QStringList named;
        for (const library::SkippedRow& s : left) named << s.label;
        EXPECT_EQ(named.join(' '), c.named);
        db->setBeforeStatement(nullptr);
        EXPECT_LE(statements, kRows / perStatement + 6 + 2 * int(c.changed.size()));
        EXPECT_EQ(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 = 'Fluke 87V'").toInt(),
                  kRows - int(c.changed.size()));
        EXPECT_EQ(progress.back(), kRows);
        other->exec("UPDATE zv.inventory SET I4241 = NULL WHERE I4201 LIKE 'T-%'");
    }
}

TSL_DB_TEST_SUITE(BatchRowsTest);

} // namespace
