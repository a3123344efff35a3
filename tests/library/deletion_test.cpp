// Deleting datasheets with their steps and instruction documents that no
// datasheet links, on both engines.
#include "library/deletion.h"
#include "library_fixture.h"
#include "platform/database.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace tsl;
using namespace tsl::library;

namespace {

class DeletionTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        a = add({"DMM 4-wire", "Fluke", "87V"});
        b = add({"Scope check", "Tektronix", "TBS1052B"});
        c = add({"Pressure gauge 0-10 bar", "Wika", "CPG1500"});
        addDocument(docA, "Warm-up procedure");
        addDocument(docB, "Safety notes");
        addDocument(docC, "Cleaning");
        logOn("super", "4", "ZV");
        db = core::session().MainConnection;
    }
    void addDocument(const QString& id, const QString& title) {
        owner->exec("INSERT INTO zv.TSL_Documents (Document_ID, Title, Author) VALUES (?, ?, ?)", {id, title, "Ann"});
    }
    int count(const QString& table, const QString& where = {}, const QVariantList& params = {}) {
        return owner->scalar("SELECT count(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where), params)
            .toInt();
    }
    int steps(const QString& id) { return count("zv.tsl_DatasheetDetails", "Datasheet_ID = ?", {id}); }
    // The documents as the deletion's chooser lists them: the versions listed.
    QList<instructions::DocumentVersion> listed(const QStringList& ids) {
        const platform::RowSet rows = db->select(documentDeleteListSql(*db));
        QList<instructions::DocumentVersion> out;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (ids.contains(rows.text(r, "Document_ID")))
                out << instructions::docstore::versionFromKey(rows.text(r, "Document_Version"));
        return out;
    }

    std::shared_ptr<platform::Database> db;
    QString a, b, c;
    const QString docA = "{AAAAAAAA-0000-0000-0000-000000000001}";
    const QString docB = "{AAAAAAAA-0000-0000-0000-000000000002}";
    const QString docC = "{AAAAAAAA-0000-0000-0000-000000000003}";
};

TEST_P(DeletionTest, TwoDatasheetsGoWithTheirStepsAndNothingElseChanges) {
    EXPECT_EQ(deleteDatasheets(*db, {{a}, {c}}).deleted, 2);
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 1);
    EXPECT_EQ(steps(a) + steps(c), 0);
    EXPECT_EQ(steps(b), 1);
    // Assets keep the names of their default datasheets.
    EXPECT_EQ(owner->scalar("SELECT I4241 FROM zv.inventory WHERE I4201 = ?", {"E-100"}).toString(), "DMM 4-wire");
}

TEST_P(DeletionTest, ADatasheetWithoutStepsCountsAsDeleted) {
    owner->exec("DELETE FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?", {b});
    EXPECT_EQ(deleteDatasheets(*db, {{b}}).deleted, 1);
    // Deleted meanwhile: no row affected.
    EXPECT_EQ(deleteDatasheets(*db, {{b}}).deleted, 0);
}

TEST_P(DeletionTest, AFailureAtTheSecondStatementDeletesNothing) {
    db->failAtStatement(2);
    EXPECT_THROW(deleteDatasheets(*db, {{a}, {b}}), platform::DbException);
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
    EXPECT_EQ(steps(a), 1);
    EXPECT_EQ(steps(b), 1);
    // The connection works on.
    EXPECT_EQ(deleteDatasheets(*db, {{a}}).deleted, 1);
}

TEST_P(DeletionTest, KeysAreBoundValues) {
    EXPECT_EQ(deleteDatasheets(*db, {{"x') or ('1' = '1"}}).deleted, 0);
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
}

TEST_P(DeletionTest, ALinkedDocumentStopsTheWholeDeletion) {
    owner->exec("UPDATE zv.tsl_DatasheetMgr SET Inst_Type = 1, Inst_Source = ? WHERE Datasheet_ID IN (?, ?)",
                {docB, a, c});
    EXPECT_EQ(datasheetsLinking(*db, {docA, docB}), 2);
    const DocumentDeletion refused = deleteDocuments(*db, listed({docA, docB}));
    EXPECT_EQ(refused.linking, 2);
    EXPECT_EQ(refused.deleted, 0);
    EXPECT_EQ(count("zv.TSL_Documents"), 3);

    const DocumentDeletion done = deleteDocuments(*db, listed({docA, docC}));
    EXPECT_EQ(done.linking, 0);
    EXPECT_EQ(done.deleted, 2);
    EXPECT_EQ(count("zv.TSL_Documents"), 1);
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 3);
}

// Each document chosen goes only while it is the version listed: any change
// of a column shown or of the text since (within the second of the last
// save too, which its time of change cannot tell) leaves it, named with its
// last save; one deleted since is neither counted nor named.
TEST_P(DeletionTest, ADocumentChangedSinceTheListWasReadIsLeft) {
    struct Case {
        const char* change;
        QString sql;
    };
    const Case cases[] = {
        {"text", "UPDATE zv.TSL_Documents SET Instructions_RTF = '{\\rtf1 new\\par}' WHERE Document_ID = ?"},
        {"version", "UPDATE zv.TSL_Documents SET Version = '1.1' WHERE Document_ID = ?"},
        {"letter case of the author", "UPDATE zv.TSL_Documents SET Author = 'ANN' WHERE Document_ID = ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const QList<instructions::DocumentVersion> chosen = listed({docA, docC});
        ASSERT_EQ(chosen.size(), 2);
        connectAs("admin", "admin")->exec(c.sql, {docA});
        const DocumentDeletion done = deleteDocuments(*db, chosen);
        EXPECT_EQ(done.deleted, 1);
        ASSERT_EQ(done.left.size(), 1);
        EXPECT_EQ(done.left[0].key.toString(), docA);
        EXPECT_EQ(done.left[0].label, "Warm-up procedure");
        EXPECT_EQ(done.left[0].savedBy, "admin");
        EXPECT_TRUE(done.left[0].savedAt.isValid());
        EXPECT_EQ(count("zv.TSL_Documents", "Document_ID = ?", {docA}), 1);
        EXPECT_EQ(count("zv.TSL_Documents", "Document_ID = ?", {docC}), 0);
        addDocument(docC, "Cleaning");
    }
    // Deleted since: nothing to leave, nothing to count.
    const QList<instructions::DocumentVersion> chosen = listed({docB});
    owner->exec("DELETE FROM zv.TSL_Documents WHERE Document_ID = ?", {docB});
    const DocumentDeletion gone = deleteDocuments(*db, chosen);
    EXPECT_EQ(gone.deleted, 0);
    EXPECT_TRUE(gone.left.isEmpty());
}

// The chosen rows' write locks and versions are taken by the same
// statements before the deletes, whether one datasheet or document is
// chosen or several (not two statements for each, one after the other in
// the order chosen).
TEST_P(DeletionTest, TheLocksAndVersionsOfManyTakeTheStatementsOfOne) {
    const QString d = add({"Caliper", "Mitutoyo", "500-196"});
    const QString docD = "{AAAAAAAA-0000-0000-0000-000000000004}";
    addDocument(docD, "Storage");
    auto statementsBeforeTheDeletes = [&](const std::function<int()>& deletion, int chosen) {
        int n = 0;
        bool deleting = false;
        db->setBeforeStatement([&](const QString& sql) {
            deleting = deleting || sql.startsWith("Delete", Qt::CaseInsensitive);
            n += !deleting;
        });
        EXPECT_EQ(deletion(), chosen);
        db->setBeforeStatement(nullptr);
        return n;
    };
    {
        SCOPED_TRACE("datasheets");
        const int one = statementsBeforeTheDeletes([&] { return deleteDatasheets(*db, {{a}}).deleted; }, 1);
        EXPECT_GE(one, 1);
        EXPECT_EQ(statementsBeforeTheDeletes([&] { return deleteDatasheets(*db, {{b}, {c}, {d}}).deleted; }, 3), one);
        EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 0);
    }
    {
        SCOPED_TRACE("documents");
        const auto chosenOne = listed({docA});
        const auto chosenThree = listed({docB, docC, docD});
        const int one = statementsBeforeTheDeletes([&] { return deleteDocuments(*db, chosenOne).deleted; }, 1);
        EXPECT_GE(one, 1);
        EXPECT_EQ(statementsBeforeTheDeletes([&] { return deleteDocuments(*db, chosenThree).deleted; }, 3), one);
        EXPECT_EQ(count("zv.TSL_Documents"), 0);
    }
}

// Two users delete documents of sets that overlap, chosen in the other
// order, at the same moment: the second waits for the first, then finds
// the shared ones gone; neither fails (one at a time in the order chosen,
// each would hold one lock and wait for the other's: the server ends one).
TEST_P(DeletionTest, TwoDeletionsOfDocumentsInTheOtherOrderTakeTurns) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite's write transactions take turns whole";
    const QList<instructions::DocumentVersion> forward = listed({docA, docB});
    ASSERT_EQ(forward.size(), 2);
    const QList<instructions::DocumentVersion> backward{forward[1], forward[0]};
    const QString source = dsn();
    std::atomic<bool> firstHoldsALock{false};
    DocumentDeletion one, two;
    QString failure;
    std::mutex failureLock;
    const auto fail = [&](const std::exception& e) {
        const std::lock_guard<std::mutex> hold(failureLock);
        failure += QString::fromUtf8(e.what()) + QLatin1Char('\n');
    };
    // Each user's connection is opened in the user's own thread.
    std::thread firstUser([&] {
        try {
            auto conn = platform::Database::open(source, "super", "super");
            auto probe = platform::Database::open(source, "zv", "zv");
            // Holding the lock of the first document it chose, the first
            // waits until the second waits for a lock before it goes on.
            conn->setBeforeStatement([&](const QString& sql) {
                if (firstHoldsALock || !sql.contains("Who_Modified", Qt::CaseInsensitive)) return;
                firstHoldsALock = true;
                QElapsedTimer waited;
                waited.start();
                while (probe->scalar("SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND "
                                     "NOT granted")
                               .toInt() == 0 &&
                       waited.elapsed() < 10000)
                    QThread::msleep(5);
            });
            one = deleteDocuments(*conn, forward);
        } catch (const std::exception& e) {
            fail(e);
        }
        firstHoldsALock = true;
    });
    QElapsedTimer started;
    started.start();
    while (!firstHoldsALock && started.elapsed() < 10000) QThread::msleep(5);
    std::thread secondUser([&] {
        try {
            auto conn = platform::Database::open(source, "admin", "admin");
            two = deleteDocuments(*conn, backward);
        } catch (const std::exception& e) {
            fail(e);
        }
    });
    firstUser.join();
    secondUser.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(one.deleted + two.deleted, 2);
    EXPECT_TRUE(one.left.isEmpty());
    EXPECT_TRUE(two.left.isEmpty());
    EXPECT_EQ(count("zv.TSL_Documents"), 1);
}

// A designer that saves a chosen datasheet while the deletion begins holds
// its write lock: the deletion waits for the save, then reads the version
// it saved, and leaves that datasheet, naming who saved it; the others go.
TEST_P(DeletionTest, ASaveThatHoldsTheLockIsWaitedForAndItsVersionRead) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite's write transactions take turns whole";
    auto designer = connectAs("admin", "admin");
    auto saving = designer->begin();
    designer->lockForWrite(QStringLiteral("tsl_datasheet:") + b.toUpper());
    designer->exec("UPDATE zv.tsl_DatasheetMgr SET SaveCount = coalesce(SaveCount, 0) + 1, Who_Created = 'admin' "
                   "WHERE Datasheet_ID = ?",
                   {b});
    DatasheetDeletion result;
    QString failure;
    const QString source = dsn();
    std::thread deleting([&] {
        try {
            auto other = platform::Database::open(source, "super", "super");
            result = deleteDatasheets(*other, {{a}, {b}, {c}});
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    // Until the deletion waits for the designer's lock.
    QElapsedTimer waited;
    waited.start();
    while (owner->scalar("SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND NOT granted").toInt() == 0 &&
           waited.elapsed() < 10000)
        QThread::msleep(5);
    saving.commit();
    deleting.join();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(result.deleted, 2);
    ASSERT_EQ(result.left.size(), 1);
    EXPECT_EQ(result.left[0].label, "Scope check");
    EXPECT_EQ(result.left[0].savedBy, "admin");
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 1);
    EXPECT_EQ(steps(b), 1);
}

TSL_DB_TEST_SUITE(DeletionTest);

// What the deletion's question adds: each kind under its heading, at most
// `listed` names, then how many more (beyond the list or unseen).
TEST(DeletionLeftBehind, HeadingsNamesAndHowManyMore) {
    EXPECT_EQ(leftBehindText(LeftBehind{}), QString());
    QStringList many;
    for (int i = 1; i <= 5; ++i) many << QStringLiteral("A-%1 (DS)").arg(i);
    LeftBehind onlyDefaults;
    onlyDefaults.defaults = many;
    EXPECT_EQ(leftBehindText(onlyDefaults, 3),
              "\r\n\r\nAssets whose default datasheet it is:\r\nA-1 (DS), A-2 (DS), A-3 (DS)\r\nand 2 more");
    LeftBehind unseen;
    unseen.hibernatedHidden = 4;
    unseen.defaults = {QStringLiteral("A-1 (DS)")};
    unseen.defaultsHidden = 1;
    EXPECT_EQ(leftBehindText(unseen, 3),
              "\r\n\r\nHibernated calibrations that can then no longer be resumed:\r\nand 4 more"
              "\r\n\r\nAssets whose default datasheet it is:\r\nA-1 (DS)\r\nand 1 more");
}

TEST(DeletionLabel, NameThenTheFieldsThatAreNotBlank) {
    EXPECT_EQ(datasheetLabel({"DMM", "Fluke", "87V", "Handheld", "Ann", ""}), "DMM, Fluke, 87V, Handheld");
    EXPECT_EQ(datasheetLabel({"DMM", " ", "", "Handheld"}), "DMM, Handheld");
    EXPECT_EQ(datasheetLabel({"DMM", "", "", ""}), "DMM");
}

TEST(DeletionRight, LevelAndTaskBit) {
    struct Case {
        const char* level;
        const char* tasks;
        bool allowed;
    };
    const Case cases[] = {{"5", "0", true},    {"4", "128", true},  {"3", "900", true}, {"4", "4", false},
                          {"2", "516", false}, {"1", "1023", false}, {"0", "128", false}};
    core::resetState();
    core::session().MainConnection = platform::Database::openSqliteFile(":memory:", true);
    for (const Case& c : cases) {
        core::session().UserLevel = c.level;
        core::session().UserTaskPermission = c.tasks;
        EXPECT_EQ(mayDelete(), c.allowed) << c.level << " " << c.tasks;
    }
    core::resetState();
    EXPECT_FALSE(mayDelete());
}

} // namespace
