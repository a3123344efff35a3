// Tessaly's own tables: first-time creation, the check at log-on, the
// upgrades of tables of earlier versions and the developer items, on both
// engines.
#include "core/state.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "shell/ui/db_check.h"
#include "schema/delete_patch.h"
#include "schema/own_tables.h"
#include "schema/standin.h"
#include "schema/standin_sql.h"
#include "schema/standin_upgrade.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/sysmgr_logon.h"
#include "shell/ui/table_creation.h"
#include "shell/ui/upgrade_progress.h"
#include "settings_folder.h"

#include <algorithm>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace tsl;
using platform::Database;
using platform::DbException;
using platform::MsgAnswer;
using platform::ScriptedPrompter;
using shell::CheckOutcome;
using shell::OwnTable;

namespace {

ScriptedPrompter::DialogDriver sysMgr(const QString& id, const QString& password) {
    return [=](QDialog& d) {
        auto& f = dynamic_cast<shell::frm_SysMgrLogOn&>(d);
        QTest::keyClicks(f.txtUID, id);
        QTest::keyClicks(f.txtPWD, password);
        QTest::mouseClick(f.cmdOK, Qt::LeftButton);
        return d.result();
    };
}

ScriptedPrompter::DialogDriver sysMgrCancel() {
    return [](QDialog& d) {
        QTest::mouseClick(dynamic_cast<shell::frm_SysMgrLogOn&>(d).cmdCancel, Qt::LeftButton);
        return d.result();
    };
}

QStringList texts(const ScriptedPrompter& p) {
    QStringList out;
    for (const auto& m : p.messages) out << m.text;
    return out;
}

// Whether the messages say that CONNECT was taken from every role but the
// laboratory's own: a role of the server that reads every database (a backup
// role another test makes at the same time on the same server) is named by the
// question and keeps it, but `stranger`, a role of no right, never does.
bool saidClosedTo(const QStringList& said, const QString& stranger) {
    const QString keptPrefix =
        QStringLiteral("Only the laboratory's own accounts and these roles may now connect to this database: ");
    return std::any_of(said.begin(), said.end(), [&](const QString& t) {
        return t == QLatin1String("Only the laboratory's own accounts may now connect to this database.") ||
               (t.startsWith(keptPrefix) && !t.contains(stranger, Qt::CaseInsensitive));
    });
}

const QString kFirstUse = "The system must be prepared for first time use.\r\n"
                          "Please enter the System Manager ID and Password.";
const QString kMissing = "The Database needs to be inititized by the System Manager.\r\n"
                         "Please enter the System Manager ID and Password.";
const QString kUpdate = "Tessaly needs to update the Database.\r\n"
                        "Please enter the System Manager ID and Password.";

const QString kIndexed = "The datasheet steps are now indexed: datasheets open, save and delete faster.";

class OwnTablesTest : public tsl::test::DbTest {
protected:
    std::shared_ptr<Database> owner;   // the System Manager's connection of the test
    int logOutMenu = 0, logOut = 0, endProgram = 0, unloadMain = 0, menusOff = 0, toolbarOff = 0;
    QStringList prompts;               // the prompts the System Manager dialog showed

    // A database with the asset product's tables and demo users; the session
    // logged on as the technician.
    void start() {
        owner = makeDatabase(Content::Demo);
        ASSERT_TRUE(owner);
        core::session().LoginDSN = dsn();
        core::session().LoginUser = "tech";
        core::session().MainConnection = connectAs("tech", "tech");
        ASSERT_TRUE(core::session().MainConnection);
        auto& a = shell::mainWindowActions();
        a.logOutMenu = [this] { ++logOutMenu; };
        a.logOut = [this] { ++logOut; };
        a.endProgram = [this] { ++endProgram; };
        a.unloadMainWindow = [this] { ++unloadMain; };
        a.mainMenuState = [this](bool on) { if (!on) ++menusOff; };
        a.toolbarEnabled = [this](bool on) { if (!on) ++toolbarOff; };
    }
    void TearDown() override {
        shell::mainWindowActions() = {};
        core::session().MainConnection.reset();
        owner.reset();
        DbTest::TearDown();
    }
    // Records the prompt, then answers as `driver` does.
    ScriptedPrompter::DialogDriver recording(ScriptedPrompter::DialogDriver driver) {
        return [this, driver](QDialog& d) {
            prompts << core::session().SysMgrPrompt;
            return driver(d);
        };
    }

    QString t(const char* name) const { return owner->dialect().table(name); }
    QString q(const char* name) const { return owner->dialect().quoteIdent(name); }
    int count(const char* table) { return owner->scalar("select count(*) from " + t(table)).toInt(); }
    bool hasColumn(const char* table, const char* column) {
        return shell::ownerColumnExists(*owner, table, column);
    }
    void dropTable(const char* table) { owner->exec("drop table " + t(table)); }
    // The plan of a statement, one line a step: SQLite's EXPLAIN QUERY PLAN;
    // PostgreSQL's EXPLAIN with sequential scans priced out, so that a
    // usable index is used whatever the size of the table.
    QString planOf(const QString& sql) {
        QStringList lines;
        if (isPostgres()) {
            owner->exec("set enable_seqscan = off");
            const auto plan = owner->select("explain " + sql);
            for (int r = 0; r < plan.rowCount(); ++r) lines << plan.value(r, 0).toString();
            owner->exec("reset enable_seqscan");
        } else {
            const auto plan = owner->select("explain query plan " + sql);
            for (int r = 0; r < plan.rowCount(); ++r) lines << plan.text(r, "detail");
        }
        return lines.join('\n');
    }
    // The steps of a datasheet as the designer and the calibration window
    // read them and as a save or a deletion removes them.
    void expectStepsIndexed() {
        const QString key = "'{DS1}'";
        for (const QString& sql :
             {"Select * from ZV.TSL_DatasheetDetails where Datasheet_ID = " + key + " order by " + q("Row"),
              "Delete from ZV.TSL_DatasheetDetails where datasheet_ID = " + key}) {
            const QString plan = planOf(sql);
            EXPECT_TRUE(plan.contains("tsl_datasheetdetails_datasheet")) << sql.toStdString() << "\n" << plan.toStdString();
            EXPECT_FALSE(plan.contains("TEMP B-TREE") || plan.contains("Sort")) << plan.toStdString();
        }
    }
    // Another program on the same database, with a session and connections
    // of its own, that starts while this one waits at the System Manager's
    // prompt: it logs on as the technician, the System Manager prepares the
    // database there (the dialog driver queued next answers its prompt), and
    // then it works: a document, a view, the certificate counter at 1234 and
    // numbering by method 2. `shownByOther` is how many messages had been
    // shown when it was done.
    void anotherProgramPreparesAndWorks() {
        const core::Session mine = core::session();
        core::session() = core::Session{};
        auto& s = core::session();
        s.LoginDSN = dsn();
        s.LoginUser = "tech";
        s.MainConnection = connectAs("tech", "tech");
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        Database& tech = *s.MainConnection;
        tech.exec(QString("insert into %1 (%2, %3, %4) values (?, ?, ?)")
                      .arg(t("tsl_Documents"), q("Document_ID"), q("Title"), q("Instructions_RTF")),
                  {"{DOC-OF-C}", "Thermometer calibration procedure", "{\\rtf1 Immerse the probe.}"});
        tech.exec(QString("insert into %1 (%2, %3, %4, %5) values (?, ?, ?, ?)")
                      .arg(t("tsl_Viewers"), q("View_Name"), q("Query"), q("View_Owner"), q("View_Public")),
                  {"Readings of C", "select 1", "tech", "1"});
        tech.exec(QString("update %1 set %2 = 1234").arg(t("tsl_Options"), q("Cert_Num")));
        shell::refreshSchema(*owner);
        owner->exec(QString("update %1 set %2 = 2").arg(t("tsl_Options"), q("Cert_Method")));
        shownByOther = int(dynamic_cast<ScriptedPrompter&>(platform::prompter()).messages.size());
        core::session() = mine;
    }
    // A driver of this program's prompt: the other program does its part
    // while the prompt is up, then the System Manager answers here.
    ScriptedPrompter::DialogDriver whileAnotherProgramWorks(ScriptedPrompter::DialogDriver driver) {
        return [this, driver](QDialog& d) {
            anotherProgramPreparesAndWorks();
            return driver(d);
        };
    }
    // What the other program saved is all there.
    void expectTheOtherProgramsWork() {
        shell::refreshSchema(*owner);
        EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
        EXPECT_EQ(owner->scalar("select " + q("Title") + " from " + t("tsl_Documents")).toString(),
                  "Thermometer calibration procedure");
        EXPECT_EQ(count("tsl_Documents"), 1);
        EXPECT_EQ(owner->scalar("select " + q("View_Name") + " from " + t("tsl_Viewers")).toString(), "Readings of C");
        ASSERT_EQ(count("tsl_Options"), 1);
        auto options = owner->select("select * from " + t("tsl_Options"));
        EXPECT_EQ(options.value(0, "cert_num").toInt(), 1234);
        EXPECT_EQ(options.value(0, "cert_method").toInt(), 2);
    }
    int shownByOther = 0;
    void insertDatasheet(const QString& id, const QString& name) {
        owner->exec(QString("insert into %1 (%2, %3, %4) values (?, ?, ?)")
                        .arg(t("tsl_DatasheetMgr"), q("DatasheetName"), q("Datasheet_ID"), q("SaveCount")),
                    {name, id, 3});
        owner->exec(QString("insert into %1 (%2, %3, %4) values (?, ?, ?)")
                        .arg(t("tsl_DatasheetDetails"), q("Datasheet_ID"), q("Row"), q("Test_Step")),
                    {id, 0, "1.0"});
    }
};

TEST_P(OwnTablesTest, EmptyDatabaseGetsTheFiveTablesAfterOnePrompt) {
    start();
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    QString progress;
    EXPECT_EQ(shell::Init_Database(&progress), CheckOutcome::Done);

    EXPECT_EQ(prompts, QStringList{kFirstUse});
    EXPECT_EQ(progress, "12367");
    EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
    for (const auto& m : texts(p)) EXPECT_FALSE(m.contains("ail")) << m.toStdString();
    EXPECT_EQ(logOutMenu, 0);
    // The delete procedures are patched with the tables.
    EXPECT_FALSE(schema::deleteProceduresNeedPatch(*owner));
    if (isPostgres()) EXPECT_EQ(texts(p), QStringList{"Modification succeded"});

    // The first options row.
    ASSERT_EQ(count("tsl_Options"), 1);
    auto row = owner->select("select * from " + t("tsl_Options"));
    EXPECT_EQ(row.text(0, "as_found"), "");
    EXPECT_EQ(row.text(0, "as_left"), "");
    EXPECT_EQ(row.text(0, "cal_cert"), "");
    EXPECT_EQ(row.value(0, "cert_method").toInt(), 0);
    EXPECT_EQ(row.value(0, "cert_num").toInt(), 999);
    EXPECT_EQ(row.value(0, "autorenumber").toInt(), 1);
    EXPECT_EQ(row.value(0, "disablecertreports").toInt(), 1);
    EXPECT_TRUE(row.value(0, "saveform_fields").isNull());
    // Every column of every table.
    for (OwnTable tb : tsl::schema::allOwnTables())
        for (const auto& c : tsl::schema::ownColumnNames(tb))
            EXPECT_TRUE(shell::ownerColumnExists(*owner, tsl::schema::ownTableName(tb), c)) << c.toStdString();

    // The next check finds everything in place: no prompt, no message.
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

TEST_P(OwnTablesTest, UsersWriteTheTablesAndTheAuditColumnsFollowTheChanges) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    auto& user = *core::session().MainConnection;
    // An insert by the user, with a modification time of long ago.
    user.exec(QString("insert into %1 (%2, %3, %4) values (?, ?, ?)")
                  .arg(t("tsl_Documents"), q("Document_ID"), q("Title"), q("When_Modified")),
              {"{DOC}", "Title", QDateTime(QDate(2000, 1, 1), QTime(0, 0))});
    auto before = owner->select("select * from " + t("tsl_Documents"));
    EXPECT_EQ(before.text(0, "who_created"), "tech");
    EXPECT_EQ(before.text(0, "who_modified"), "tech");
    EXPECT_EQ(before.value(0, "when_modified").toDateTime().date(), QDate(2000, 1, 1));
    EXPECT_FALSE(before.value(0, "when_created").isNull());

    owner->exec(QString("update %1 set %2 = ?").arg(t("tsl_Documents"), q("Author")), {"Me"});
    auto after = owner->select("select * from " + t("tsl_Documents"));
    EXPECT_EQ(after.text(0, "who_modified"), "zv");
    EXPECT_EQ(after.text(0, "who_created"), "tech");
    EXPECT_GT(after.value(0, "when_modified").toDateTime().date().year(), 2000);

    // Users may change the certificate counter, not add options rows.
    user.exec(QString("update %1 set %2 = %2 + 1").arg(t("tsl_Options"), q("Cert_Num")));
    EXPECT_EQ(owner->scalar("select " + q("Cert_Num") + " from " + t("tsl_Options")).toInt(), 1000);
    if (isPostgres()) {
        EXPECT_THROW(user.exec(QString("insert into %1 (%2) values ('1')").arg(t("tsl_Options"), q("As_Found"))),
                     DbException);
        EXPECT_THROW(user.exec(QString("update %1 set %2 = 1").arg(t("tsl_Options"), q("EnableApproval"))),
                     DbException);
    }
}

TEST_P(OwnTablesTest, CreationIsAllOrNothing) {
    start();
    owner->failAtStatement(9);
    EXPECT_THROW(tsl::schema::createAllOwnTables(*owner), DbException);
    owner->failAtStatement(0);
    EXPECT_TRUE(shell::existingOwnTables(*owner).isEmpty());
}

TEST_P(OwnTablesTest, MissingTablesAreCreatedAndTheOthersKeepTheirData) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    insertDatasheet("{DS1}", "Meter");
    owner->exec(QString("update %1 set %2 = 1234").arg(t("tsl_Options"), q("Cert_Num")));
    dropTable("tsl_Documents");
    dropTable("tsl_Viewers");
    // Other tables whose names begin with "tsl": they hide no missing table.
    owner->exec("create table " + t("tsl_Results") + " (mtag integer, ctag integer)");
    for (const char* copy : {"tsl_Copy1", "tsl_Copy2", "tsl_Copy3"})
        owner->exec("create table " + t(copy) + " (x integer)");

    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, QStringList{kMissing});
    EXPECT_TRUE(p.messages.empty()) << texts(p).join(" | ").toStdString();
    EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
    EXPECT_EQ(count("tsl_DatasheetMgr"), 1);
    EXPECT_EQ(count("tsl_DatasheetDetails"), 1);
    EXPECT_EQ(owner->scalar("select " + q("Cert_Num") + " from " + t("tsl_Options")).toInt(), 1234);
    EXPECT_EQ(count("tsl_Results"), 0);   // untouched, still there
}

// Two programs at the System Manager's prompt of the same check, answered
// one after the other: the second goes on with the tables as the first left
// them, and what was saved in them between is kept. At first use (no table
// yet) and with two tables missing.
TEST_P(OwnTablesTest, TwoProgramsPreparedOneAfterTheOtherKeepWhatTheFirstSaved) {
    start();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString prompt;
    };
    const Case cases[] = {
        {"first use", [] {}, kFirstUse},
        {"two tables missing",
         [this] {
             dropTable("tsl_Documents");
             dropTable("tsl_Viewers");
             owner->exec(QString("update %1 set %2 = 999, %3 = 0").arg(t("tsl_Options"), q("Cert_Num"), q("Cert_Method")));
         },
         kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        core::session().SysMgrPassword.clear();
        prompts.clear();
        ScriptedPrompter p;
        p.onDialog(recording(whileAnotherProgramWorks(sysMgr("zv", "zv")))).onDialog(recording(sysMgr("zv", "zv")));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        // This program's prompt, then the other's.
        EXPECT_EQ(prompts, (QStringList{c.prompt, c.prompt}));
        EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join(" | ").toStdString();
        const QStringList shown = texts(p).mid(shownByOther);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
        EXPECT_EQ(logOutMenu + logOut + endProgram + unloadMain, 0);
        expectTheOtherProgramsWork();
        // This program goes on with the tables.
        EXPECT_EQ(core::session().MainConnection->scalar("select count(*) from " + t("tsl_Documents")).toInt(), 1);
    }
}

// Another workstation holds the own tables' lock while it prepares the
// tables (here a connection of the test's, on a thread of its own, between
// its look at what is missing and its creation). This program, answered by
// the System Manager, waits for it, saying so on the main window, and then
// finds the tables made: it makes none again and keeps what the other saved
// in them. Without the lock it would look while the other is half done.
TEST_P(OwnTablesTest, AProgramWaitsForTheLockAnotherWorkstationHoldsAndSaysSo) {
    start();
    const auto like = owner->likeness();
    std::atomic<bool> held{false}, saidWaiting{false};
    std::atomic<int> madeByOther{-1};
    QString otherFailure;
    std::thread other([&] {
        try {
            auto db = Database::openLike(like);
            auto tx = db->begin();
            db->lockForWrite(shell::ownTablesLock());
            const int before = int(shell::existingOwnTables(*db).size());
            held = true;
            // Until this program waits for the lock, and says so.
            for (int i = 0; i < 2000 && !saidWaiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            tsl::schema::createAllOwnTables(*db);
            db->exec(QString("insert into %1 (%2, %3, %4) values (?, ?, ?)")
                         .arg(db->dialect().table("tsl_Documents"), db->dialect().quoteIdent("Document_ID"),
                              db->dialect().quoteIdent("Title"), db->dialect().quoteIdent("Instructions_RTF")),
                     {"{DOC-OF-B}", "Saved by the other workstation", "{\\rtf1 x}"});
            tx.commit();
            madeByOther = int(shell::existingOwnTables(*db).size()) - before;
        } catch (const std::exception& e) {
            otherFailure = QString::fromUtf8(e.what());
            held = true;
        }
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QStringList notices;
    shell::mainWindowActions().waitNotice = [&](const QString& text) {
        notices << text;
        if (!text.isEmpty()) saidWaiting = true;
    };
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    const CheckOutcome outcome = shell::Init_Database();
    other.join();
    ASSERT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    EXPECT_EQ(outcome, CheckOutcome::Done);
    EXPECT_EQ(prompts, QStringList{kFirstUse});
    EXPECT_EQ(notices, (QStringList{"Another workstation is preparing the database; waiting until it is done...", ""}));
    EXPECT_EQ(madeByOther, 5);
    EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join(" | ").toStdString();
    EXPECT_EQ(logOutMenu + logOut + endProgram + unloadMain, 0);
    shell::refreshSchema(*owner);
    EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
    EXPECT_EQ(owner->scalar("select " + q("Title") + " from " + t("tsl_Documents")).toString(),
              "Saved by the other workstation");
    EXPECT_EQ(count("tsl_Options"), 1);
}

// Inside a transaction the own tables' lock is taken in a savepoint of it:
// another program can take neither the lock (PostgreSQL) nor the database
// (SQLite) while it is held; rolled back, the savepoint gives back its own
// part alone (and on PostgreSQL the lock it took); committed, its part and
// the lock stay with the transaction until that ends. On PostgreSQL a lock
// another workstation holds is waited for with the word on the main window.
// (The transaction once called itself here until the stack ran out.)
TEST_P(OwnTablesTest, InsideATransactionTheLockIsTakenInASavepoint) {
    start();
    const QString probe = t("tsl_lock_probe");
    owner->exec("create table " + probe + " (n integer)");
    auto other = Database::openLike(owner->likeness());
    QStringList notices;
    shell::mainWindowActions().waitNotice = [&](const QString& text) { notices << text; };
    // Whether the other program could take the lock now.
    auto otherMayTakeIt = [&] {
        if (!isPostgres()) {
            auto tx = other->tryBegin(0);
            return tx.has_value();
        }
        auto tx = other->begin();
        return other->tryLockForWrite(shell::ownTablesLock());
    };
    auto rows = [&] {
        QStringList out;
        const auto read = owner->select("select n from " + probe + " order by n");
        for (const auto& r : read.rows()) out << r.at(0).toString();
        return out.join(",");
    };

    auto tx = owner->begin();
    owner->exec("insert into " + probe + " (n) values (1)");
    {
        auto savepoint = shell::beginUnderOwnTablesLock(*owner);
        EXPECT_FALSE(otherMayTakeIt());
        owner->exec("insert into " + probe + " (n) values (2)");
        EXPECT_EQ(rows(), "1,2");
        savepoint.rollback();
    }
    EXPECT_TRUE(owner->inTransaction());
    EXPECT_EQ(rows(), "1");
    if (isPostgres()) {
        EXPECT_TRUE(otherMayTakeIt()) << "the lock outlived the savepoint rolled back";
    }
    {
        auto savepoint = shell::beginUnderOwnTablesLock(*owner);
        owner->exec("insert into " + probe + " (n) values (3)");
        savepoint.commit();
    }
    EXPECT_TRUE(owner->inTransaction());
    EXPECT_FALSE(otherMayTakeIt());
    tx.commit();
    EXPECT_EQ(rows(), "1,3");
    EXPECT_TRUE(otherMayTakeIt());
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    if (!isPostgres()) return;   // SQLite: the transaction itself waited for the database at its begin

    // Another workstation holds the lock: the savepoint waits for it, and
    // says so on the main window while it waits.
    std::atomic<bool> held{false}, saidWaiting{false};
    std::thread holder([&, like = owner->likeness()] {
        auto db = Database::openLike(like);
        auto htx = db->begin();
        db->lockForWrite(shell::ownTablesLock());
        held = true;
        for (int i = 0; i < 2000 && !saidWaiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        htx.commit();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shell::mainWindowActions().waitNotice = [&](const QString& text) {
        notices << text;
        if (!text.isEmpty()) saidWaiting = true;
    };
    auto tx2 = owner->begin();
    {
        auto savepoint = shell::beginUnderOwnTablesLock(*owner);
        owner->exec("insert into " + probe + " (n) values (4)");
        savepoint.commit();
    }
    holder.join();
    tx2.commit();
    EXPECT_EQ(notices, (QStringList{"Another workstation is preparing the database; waiting until it is done...", ""}));
    EXPECT_EQ(rows(), "1,3,4");
}

TEST_P(OwnTablesTest, AllFiveWithAnOldResultsTableAskNothingAndDropNothing) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    insertDatasheet("{DS1}", "Meter");
    owner->exec("create table " + t("tsl_Results") + " (mtag integer, ctag integer)");
    ScriptedPrompter p;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(p.dialogTitles.isEmpty());
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(count("tsl_DatasheetMgr"), 1);
}

TEST_P(OwnTablesTest, ATableTheUserCannotReadIsNotTakenForMissing) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no grants";
    start();
    tsl::schema::createAllOwnTables(*owner);
    owner->exec(QString("insert into %1 (%2, %3, %4, %5) values ('Mine', 'select 1', 'zv', '0')")
                    .arg(t("tsl_Viewers"), q("View_Name"), q("Query"), q("View_Owner"), q("View_Public")));
    owner->exec("revoke all on " + t("tsl_Viewers") + " from public");
    EXPECT_THROW(core::session().MainConnection->scalar("select count(*) from " + t("tsl_Viewers")), DbException);

    ScriptedPrompter p;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(p.dialogTitles.isEmpty());
    EXPECT_EQ(count("tsl_Viewers"), 1);
}

// A database made while every account could still change the users and the
// field definitions: the check at log-on takes those rights back (with the
// System Manager's log-on) and says so; a technician can then no longer
// raise their own level. SQLite has no accounts: nothing to do there.
TEST_P(OwnTablesTest, RightsOfAnOlderDatabaseOnTheUsersAndFieldSecurityAreTakenBack) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    Database& tech = *core::session().MainConnection;
    if (isPostgres()) {
        owner->exec("GRANT INSERT, UPDATE, DELETE ON zv.userlist, zv.qx7_customiz TO PUBLIC");
        tech.exec("UPDATE zv.userlist SET zvlevel = zvlevel WHERE zvuser = 'tech'");   // still allowed
    }
    EXPECT_EQ(shell::ownerOnlyRightsOpen(tech), isPostgres());
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    if (!isPostgres()) {
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        EXPECT_TRUE(p.messages.empty());
        return;
    }
    EXPECT_EQ(prompts, QStringList{kUpdate});
    EXPECT_EQ(texts(p), QStringList{"Only the System Manager may now change the users and the field security."});
    EXPECT_THROW(tech.exec("UPDATE zv.userlist SET zvlevel = 5 WHERE zvuser = 'tech'"), DbException);
    EXPECT_THROW(tech.exec("DELETE FROM zv.qx7_customiz"), DbException);
    EXPECT_FALSE(shell::ownerOnlyRightsOpen(tech));
    // Still readable, and the next log-on's check asks nothing.
    EXPECT_GT(tech.scalar("SELECT count(*) FROM zv.userlist").toInt(), 0);
    core::session().SysMgrPassword.clear();
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

// A server's database made while every role of the server could connect to
// it: the check at log-on lets only the laboratory's own accounts connect
// (with the System Manager's log-on), and says so. Where the System Manager
// may not change that (the database is another account's), nothing is asked.
// SQLite has no accounts: nothing to do there.
TEST_P(OwnTablesTest, ADatabaseEveryRoleMayConnectToIsKeptToTheLaboratorysAccounts) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    if (!isPostgres()) {
        ScriptedPrompter p;
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        EXPECT_FALSE(shell::connectOpenToEveryRole(*core::session().MainConnection));
        return;
    }
    const auto ci = platform::parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    const QString database = ci.server.database;
    // A role of another laboratory on the same server.
    const QString stranger = QStringLiteral("tsl_other_%1").arg(QCoreApplication::applicationPid());
    struct DropRole {
        Database& db;
        QString role, database;
        ~DropRole() {
            try {
                db.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, role));
                db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{*admin, stranger, database};
    admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(stranger));
    admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'other-pw'").arg(stranger));
    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
    EXPECT_NO_THROW(Database::open(ci.server, stranger, QStringLiteral("other-pw")));
    Database& tech = *core::session().MainConnection;

    // The database's owner is the administrator's account: zv may not change
    // who connects, so the check asks nothing.
    EXPECT_FALSE(shell::connectOpenToEveryRole(tech));
    {
        ScriptedPrompter p;
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_TRUE(p.dialogTitles.isEmpty());
        EXPECT_TRUE(p.messages.empty());
    }
    // Owned by zv, it may.
    admin->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO zv").arg(database));
    EXPECT_TRUE(shell::connectOpenToEveryRole(tech));
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, QStringList{kUpdate});
    EXPECT_TRUE(saidClosedTo(texts(p), stranger)) << texts(p).join('\n').toStdString();
    try {
        Database::open(ci.server, stranger, QStringLiteral("other-pw"));
        ADD_FAILURE() << "another laboratory's role still connects";
    } catch (const DbException& e) {
        EXPECT_EQ(e.kind(), DbException::Kind::Refused) << e.what();
    }
    // Every account of the user list still connects, and the next log-on's
    // check asks nothing.
    for (const char* user : {"tech", "super", "east", "level0"})
        EXPECT_NO_THROW(connectAs(user, user)) << user;
    EXPECT_FALSE(shell::connectOpenToEveryRole(tech));
    core::session().SysMgrPassword.clear();
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

// A server database that every role of the server may connect to, whose
// owner is the administrator's account and not zv: the System Manager's
// first log-on prepares the tables and says that every role may still
// connect, and who closes it (the owner's next tessaly-db user add or
// change); it leaves the database as it is. A later check, with the System
// Manager's password known already, says nothing.
TEST_P(OwnTablesTest, ConnectLeftOpenByAnotherOwnerIsSaidAtTheSystemManagersLogOn) {
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no accounts";
    start();
    const auto ci = platform::parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    const QString database = ci.server.database;
    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
    const QString dbOwner =
        admin->scalar("SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_catalog.pg_database WHERE datname = ?",
                      {database})
            .toString();
    ASSERT_NE(dbOwner, "zv");
    {
        ScriptedPrompter p;
        p.onDialog(recording(sysMgr("zv", "zv")));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(prompts, QStringList{kFirstUse});
        EXPECT_TRUE(texts(p).contains(
            QString("Every role of the database server may still connect to this database (%1), and only the "
                    "laboratory's own accounts are to. Only the database's owner (%2) or a superuser may change "
                    "that, and the System Manager is neither: the owner's next tessaly-db user add or user change "
                    "lets only the laboratory's accounts connect.")
                .arg(database, dbOwner)))
            << texts(p).join('\n').toStdString();
    }
    EXPECT_TRUE(tsl::schema::standin::connectOpenToEveryRole(*owner));   // left as it was
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty()) << texts(again).join('\n').toStdString();
}

// An earlier server database without the own tables, that every role of
// the server may connect to and every account may change the users of: the
// first log-on prepares the tables and, with the same System Manager's
// log-on, closes both; the next log-on asks nothing. On SQLite the one
// prompt prepares everything there is.
TEST_P(OwnTablesTest, OneLogOnPreparesAnEarlierDatabaseAndClosesItAskingOnce) {
    start();
    std::shared_ptr<Database> admin;
    QString stranger, database;
    if (isPostgres()) {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        admin = Database::open(ci.server, ci.user, ci.password);
        database = ci.server.database;
        stranger = QStringLiteral("tsl_first_%1").arg(QCoreApplication::applicationPid());
        admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(stranger));
        admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'other-pw'").arg(stranger));
        admin->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO zv").arg(database));
        admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
        owner->exec("GRANT INSERT, UPDATE, DELETE ON zv.userlist, zv.qx7_customiz TO PUBLIC");
        EXPECT_TRUE(shell::connectOpenToEveryRole(*core::session().MainConnection));
    }
    struct DropRole {
        std::shared_ptr<Database> db;
        QString role, database;
        ~DropRole() {
            if (!db) return;
            try {
                db->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, role));
                db->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{admin, stranger, database};
    {
        ScriptedPrompter p;
        p.onDialog(recording(sysMgr("zv", "zv")));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(prompts, QStringList{kFirstUse});
        EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
        if (isPostgres()) {
            EXPECT_TRUE(saidClosedTo(texts(p), stranger)) << texts(p).join('\n').toStdString();
            EXPECT_TRUE(texts(p).contains("Only the System Manager may now change the users and the field security."));
        }
    }
    Database& tech = *core::session().MainConnection;
    EXPECT_FALSE(shell::connectOpenToEveryRole(tech));
    EXPECT_FALSE(shell::ownerOnlyRightsOpen(tech));
    if (isPostgres()) {
        EXPECT_FALSE(admin->scalar("SELECT has_database_privilege(?, current_database(), 'CONNECT')", {stranger}).toBool());
    }
    core::session().SysMgrPassword.clear();
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

// Before the check takes CONNECT from every role, the roles that use the
// database today and would lose it are named in the question: a role made
// by hand with capitals that was granted a table, a backup role that reads
// every database; not a role of another laboratory that never used it.
// Cancel leaves the database as it was, Yes lets them keep connecting, No
// takes it from them too.
TEST_P(OwnTablesTest, TheRolesThatWouldLoseConnectAreNamedBeforeTheChange) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no accounts";
    const auto ci = platform::parseConnInfo(adminConnInfo());
    auto admin = Database::open(ci.server, ci.user, ci.password);
    const QString database = ci.server.database;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString reporter = "Tsl_Reporter_" + pid, backup = "tsl_backup_" + pid, stranger = "tsl_other_" + pid;
    const QString reporterIdent = "\"" + reporter + "\"";
    struct DropRoles {
        Database& db;
        QStringList roles;
        QString database;
        ~DropRoles() {
            for (const QString& role : roles) {
                try {
                    db.exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, role));
                    db.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA zv FROM %1").arg(role));
                    db.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
                } catch (...) {
                }
            }
        }
    } dropRoles{*admin, {reporterIdent, backup, stranger}, database};
    for (const QString& r : {reporterIdent, backup, stranger}) {
        admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
        admin->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'role-pw'").arg(r));
    }
    admin->exec(QStringLiteral("GRANT SELECT ON zv.inventory TO %1").arg(reporterIdent));
    admin->exec(QStringLiteral("GRANT pg_read_all_data TO %1").arg(backup));
    admin->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO zv").arg(database));
    auto mayConnect = [&](const QString& role) {
        return admin->scalar("SELECT has_database_privilege(?, current_database(), 'CONNECT')", {role}).toBool();
    };
    struct Case {
        MsgAnswer answer;
        bool everyRole, theyConnect;
        const char* notice;
    };
    const Case cases[] = {
        {MsgAnswer::Cancel, true, true, nullptr},
        {MsgAnswer::Yes, false, true, "Only the laboratory's own accounts and these roles may now connect to this database: "},
        {MsgAnswer::No, false, false, "Only the laboratory's own accounts may now connect to this database; these roles no longer may: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
        admin->exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2, %3").arg(database, reporterIdent, backup));
        core::session().SysMgrPassword.clear();
        prompts.clear();
        ScriptedPrompter p;
        p.onDialog(recording(sysMgr("zv", "zv")));
        p.answer(c.answer);
        shell::Init_Database();
        EXPECT_EQ(prompts, QStringList{kUpdate});
        ASSERT_FALSE(p.messages.empty());
        const QString question = p.messages[0].text;
        EXPECT_EQ(p.messages[0].buttons, platform::MsgButtons::YesNoCancel);
        EXPECT_TRUE(question.contains(reporter + ", " + backup) || question.contains(backup + ", " + reporter))
            << question.toStdString();
        EXPECT_FALSE(question.contains(stranger)) << question.toStdString();
        EXPECT_FALSE(question.contains("tech")) << question.toStdString();
        EXPECT_EQ(shell::connectOpenToEveryRole(*core::session().MainConnection), c.everyRole);
        EXPECT_EQ(mayConnect(reporter), c.theyConnect);
        EXPECT_EQ(mayConnect(backup), c.theyConnect);
        EXPECT_EQ(mayConnect(stranger), c.everyRole);
        EXPECT_TRUE(mayConnect("tech"));
        if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty() && c.answer == MsgAnswer::Cancel) {
            QMessageBox box;
            platform::fillMessageBox(box, p.messages[0]);
            box.show();
            QCoreApplication::processEvents();
            box.grab().save(dir + "/connect-question-eng.png");
        }
        if (c.notice) {
            ASSERT_EQ(p.messages.size(), 2u);
            EXPECT_TRUE(p.messages[1].text.startsWith(c.notice)) << p.messages[1].text.toStdString();
            EXPECT_TRUE(p.messages[1].text.contains(reporter)) << p.messages[1].text.toStdString();
        } else {
            EXPECT_EQ(p.messages.size(), 1u);
        }
    }
    // In German the question names the same roles.
    test::switchTo(test::kLanguages[4]);
    admin->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO PUBLIC").arg(database));
    admin->exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2, %3").arg(database, reporterIdent, backup));
    core::session().SysMgrPassword.clear();
    ScriptedPrompter p;
    p.onDialog(sysMgr("zv", "zv"));
    p.answer(MsgAnswer::Cancel);
    shell::Init_Database();
    ASSERT_EQ(p.messages.size(), 1u);
    const QString frage = p.messages[0].text;
    EXPECT_TRUE(frage.startsWith("Jede Rolle des Datenbankservers")) << frage.toStdString();
    EXPECT_TRUE(frage.contains(reporter) && frage.contains(backup)) << frage.toStdString();
    EXPECT_TRUE(frage.contains("Abbrechen:")) << frage.toStdString();
    if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty()) {
        QMessageBox box;
        platform::fillMessageBox(box, p.messages[0]);
        box.show();
        QCoreApplication::processEvents();
        box.grab().save(dir + "/connect-question-deu.png");
    }
    test::switchTo(test::kLanguages[0]);
}

TEST_P(OwnTablesTest, TheStepsOfADatasheetAreFoundThroughTheirIndex) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    insertDatasheet("{DS1}", "Meter");
    insertDatasheet("{DS2}", "Scope");
    expectStepsIndexed();
    // The engine's check of the foreign key, when a header goes, looks the
    // steps up by the same index: the key leads it.
    EXPECT_EQ(tsl::schema::ownIndexes().front().columns.front(), "Datasheet_ID");
}

// A database whose tables were made before the index was part of them: the
// check at log-on adds it (with the System Manager's log-on) and says so; a
// cancelled log-on leaves it for the next check.
TEST_P(OwnTablesTest, TheCheckAddsTheStepIndexToAnOlderDatabase) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    insertDatasheet("{DS1}", "Meter");
    owner->exec("drop index zv.tsl_datasheetdetails_datasheet");
    ASSERT_EQ(shell::missingOwnIndexes(*core::session().MainConnection).size(), 1);
    {
        ScriptedPrompter p;
        p.onDialog(recording(sysMgrCancel()));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(prompts, QStringList{kUpdate});
        EXPECT_TRUE(p.messages.empty()) << texts(p).join(" | ").toStdString();
        EXPECT_EQ(shell::missingOwnIndexes(*owner).size(), 1);
        EXPECT_EQ(logOut + logOutMenu + endProgram, 0);
    }
    prompts.clear();
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, QStringList{kUpdate});
    EXPECT_EQ(texts(p), QStringList{kIndexed});
    shell::refreshSchema(*owner);
    EXPECT_TRUE(shell::missingOwnIndexes(*owner).isEmpty());
    expectStepsIndexed();
    EXPECT_EQ(count("tsl_DatasheetDetails"), 1);
    // The next log-on's check asks nothing.
    core::session().SysMgrPassword.clear();
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

// A stand-in asset database made by an earlier version, whose marking of
// the current record rewrote every record of the asset (and let two saves
// at once leave two current records on the server): the check at log-on
// replaces it with this version's under the System Manager's log-on,
// silently; a cancelled log-on leaves it for the next check.
TEST_P(OwnTablesTest, TheCheckReplacesTheStandInsEarlierMarking) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    auto marking = [&] {
        return isPostgres() ? owner->scalar("select prosrc from pg_proc where proname = 'zv_mark_current'").toString().trimmed()
                            : owner->scalar("select sql from zv.sqlite_master where name = 'calibration_current_ins'")
                                  .toString();
    };
    const QString current = marking();
    if (isPostgres()) {
        owner->exec("create or replace function zv.zv_mark_current(p_mtag citext) returns void language sql as $f$ " +
                    tsl::schema::standin::earlierMarkingBodies().first() + " $f$");
    } else {
        const QList<QStringList> earlier = tsl::schema::standin::earlierMarkingTriggers();
        for (QString trigger : earlier.first()) {
            const QString name = trigger.section(' ', 2, 2);
            owner->exec("drop trigger zv." + name);
            owner->exec(trigger.replace("CREATE TRIGGER ", "CREATE TRIGGER zv."));
        }
    }
    ASSERT_NE(marking(), current);
    ASSERT_FALSE(tsl::schema::standin::upgradeStatements(*core::session().MainConnection).isEmpty());
    {
        ScriptedPrompter p;
        p.onDialog(recording(sysMgrCancel()));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(prompts, QStringList{kUpdate});
        EXPECT_TRUE(p.messages.empty()) << texts(p).join(" | ").toStdString();
        EXPECT_NE(marking(), current);
        EXPECT_EQ(logOut + logOutMenu + endProgram, 0);
    }
    prompts.clear();
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, QStringList{kUpdate});
    EXPECT_TRUE(p.messages.empty()) << texts(p).join(" | ").toStdString();
    shell::refreshSchema(*owner);
    EXPECT_EQ(marking(), current);
    // The technician's save marks as this version's.
    auto& tech = *core::session().MainConnection;
    const QString mtag = tech.scalar("select min(mtag) from " + tech.dialect().assetView("EAST", "inventory")).toString();
    tech.exec("insert into " + tech.dialect().assetView("EAST", "calibration") +
                  " (ctag, mtag, C2301, C2333) values ('UPGRADED', ?, '2099-01-01', '08:00:00')",
              {mtag});
    EXPECT_EQ(owner->scalar("select ctag from zv.calibration where mtag = ? and C2339 = 1", {mtag}).toString(),
              "UPGRADED");
    // The next log-on's check asks nothing.
    core::session().SysMgrPassword.clear();
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

// Building the step index of a large older database takes seconds: a
// window says what is being done while it runs, the build runs on a
// connection of its own (here it waits for another program's write), this
// thread's events go on meanwhile, and the window closes by itself once the
// index is there.
TEST_P(OwnTablesTest, BuildingTheStepIndexShowsWhatIsBeingDoneWhileItRuns) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    insertDatasheet("{DS1}", "Meter");
    owner->exec("drop index zv.tsl_datasheetdetails_datasheet");
    ScriptedPrompter p;
    p.onDialog(sysMgr("zv", "zv"));
    QString shown;
    bool visibleWhileWorking = false, eventsRan = false, closedByItself = false;
    // Another program's write keeps the steps' table until the window has
    // been looked at.
    std::optional<platform::Transaction> other(owner->begin());
    owner->exec("update " + t("tsl_DatasheetDetails") + " set " + q("Test_Step") + " = " + q("Test_Step"));
    p.onDialog([&](QDialog& d) {
        auto* progress = dynamic_cast<shell::UpgradeProgress*>(&d);
        if (!progress) {
            ADD_FAILURE() << "not the upgrade's window: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        shown = progress->lbl_Message->text();
        QTimer::singleShot(0, [&] { eventsRan = true; });
        QTest::qWait(300);
        if (const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !dir.isEmpty())
            progress->grab().save(dir + "/upgrade-progress.png");
        visibleWhileWorking = progress->isVisible() && progress->working();
        other->rollback();
        closedByItself = QTest::qWaitFor([&] { return !progress->isVisible(); }, 20000);
        return progress->result();
    });
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    other.reset();
    EXPECT_EQ(shown, "Upgrading the database: building the index of datasheet steps...");
    EXPECT_TRUE(visibleWhileWorking);
    EXPECT_TRUE(eventsRan);
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(p.dialogTitles.size(), 2);
    EXPECT_EQ(p.dialogTitles.value(1), "Upgrading the database...");
    EXPECT_EQ(texts(p), QStringList{kIndexed});
    shell::refreshSchema(*owner);
    EXPECT_TRUE(shell::missingOwnIndexes(*owner).isEmpty());
    expectStepsIndexed();
    EXPECT_FALSE(core::session().MainConnection->inTransaction());
}

TEST_P(OwnTablesTest, CancelledPromptForMissingTablesLogsOutAndCreatesNothing) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    dropTable("tsl_Viewers");
    ScriptedPrompter p;
    p.onDialog(sysMgrCancel());
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::LoggedOut);
    EXPECT_EQ(logOutMenu, 2);   // by the prompt and by the check
    EXPECT_FALSE(shell::ownerTableExists(*owner, "tsl_Viewers"));
}

TEST_P(OwnTablesTest, FirstUseAsksAgainAfterAnEmptyOrWrongPassword) {
    start();
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", ""))).answer(MsgAnswer::OK);
    p.onDialog(recording(sysMgr("zv", "wrong"))).answer(MsgAnswer::OK);
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, (QStringList{kFirstUse, kFirstUse, kFirstUse}));
    const QStringList shown = texts(p);
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[0], "Incorrect System Manager password. Try again?");
    EXPECT_EQ(shown[1], "Incorrect System Manager password. Try again?");
    EXPECT_EQ(p.messages[0].buttons, platform::MsgButtons::OKCancel);
    EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
}

TEST_P(OwnTablesTest, FirstUseRefusedAndCancelledClosesTheMainWindow) {
    start();
    ScriptedPrompter p;
    p.onDialog(sysMgr("zv", "wrong")).answer(MsgAnswer::Cancel);
    shell::Init_Database();
    EXPECT_EQ(unloadMain, 1);
    EXPECT_TRUE(shell::existingOwnTables(*owner).isEmpty());
}

TEST_P(OwnTablesTest, FirstUseCancelledEndsTheProgram) {
    start();
    ScriptedPrompter p;
    p.onDialog(sysMgrCancel());
    shell::Init_Database();
    EXPECT_EQ(logOutMenu, 1);
    EXPECT_EQ(endProgram, 1);
    EXPECT_EQ(texts(p), QStringList{"Cannot initilize the system. Terminating."});
    EXPECT_TRUE(shell::existingOwnTables(*owner).isEmpty());
}

TEST_P(OwnTablesTest, AFailedCreateIsReportedAndLeavesNoHalfMadeTables) {
    start();
    // Something else already holds the name of one table.
    owner->exec("create view " + t("tsl_Documents") + " as select 1 as x");
    ScriptedPrompter p;
    p.onDialog(sysMgr("zv", "zv"));
    QString progress;
    shell::Init_Database(&progress);
    const QStringList shown = texts(p);
    EXPECT_TRUE(shown.contains("Create Table tsl_Documents Failed")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("Initialization Failed. Contact the Auxenda hot line."));
    EXPECT_EQ(progress, "1367");
    EXPECT_EQ(logOutMenu, 1);
    EXPECT_TRUE(shell::existingOwnTables(*owner).isEmpty());
}

// Tables as an earlier version made them: the old column names, without the
// later columns, with rows in them.
void createOldVersionTables(Database& db) {
    const auto& d = db.dialect();
    auto q = [&](const char* n) { return d.quoteIdent(n); };
    const QString who = QString("%1 %2, %3 %4, %5 %2, %6 %4")
                            .arg(q("Who_Created"), d.varcharType(128), q("When_Created"), d.timestampType(),
                                 q("Who_Modified"), q("When_Modified"));
    db.exec(QString("create table %1 (%2 %3 not null unique, %4 %3, %5 %3, %6 %3, %7 %8 not null unique, "
                    "%9 integer not null default 0, %10 %11, %12 integer default 0, %13 %14, %15 date, "
                    "%16 numeric(3) default 90, %17 %18 default 'D', %19 %11, %20 integer default 0, %21 %22, "
                    "%23 smallint default 0, %24 %11, %25 timestamp, %26 %27 not null default '', %28 %14, %29, "
                    "primary key (%7))")
                .arg(d.table("tsl_DatasheetMgr"), q("Datasheet Name"), d.ciTextType(64), q("Manufacturer"),
                     q("Model"), q("Description"), q("Datasheet_ID"), d.ciTextType(38), q("DataSheet_Revision"))
                .arg(q("Status"), d.varcharType(32), q("DataSheet_Type"), q("Version"), d.varcharType(10),
                     q("Version Date"), q("Interval"), q("Interval Type"), d.ciTextType(1))
                .arg(q("Author"), q("Inst_Type"), q("Inst_Source"), d.varcharType(128), q("Approved"), q("Approver"),
                     q("Approved Date"), q("Comments"), d.varcharType(254))
                .arg(q("AppVersion"), who));
    QStringList steps;
    for (const char* c : {"Test_Step", "Test_Desc", "SourceNominal", "SourceUnits", "Nominal", "Units", "Low_Limit",
                          "High_Limit"})
        steps << q(c) + " " + d.varcharType(64);
    db.exec(QString("create table %1 (%2 %3, %4 integer, %5, %6 integer default 0, %7, "
                    "foreign key (%2) references %8 (%2))")
                .arg(d.table("tsl_DatasheetDetails"), q("Datasheet_ID"), d.ciTextType(38), q("Row"),
                     steps.join(", "), q("Test_Type"), who,
                     db.engine() == platform::Engine::PostgreSQL ? d.table("tsl_DatasheetMgr")
                                                                 : QString("tsl_DatasheetMgr")));
    db.exec(QString("create table %1 (%2 %3 unique default '', %4 %3 unique default '', %5 %3 unique default '', "
                    "%6 integer default 0, %7 integer default 999, %8 integer default 1, %9 integer default 1, "
                    "%10 integer default 1, %11)")
                .arg(d.table("tsl_Options"), q("As_Found"), d.ciTextType(4), q("As_Left"), q("Cal_Cert"),
                     q("Cert_Method"), q("Cert_Num"), q("Pass100"), q("DisableCertReports"))
                .arg(q("DisableAdHocReports"), who));
    for (OwnTable t : {OwnTable::DatasheetMgr, OwnTable::DatasheetDetails, OwnTable::Options})
        for (const auto& s : tsl::schema::auditStatements(db, t)) tsl::schema::runSchemaStatement(db, s);
    for (OwnTable t : {OwnTable::Documents, OwnTable::Viewers})
        for (const auto& s : tsl::schema::createStatements(db, t)) tsl::schema::runSchemaStatement(db, s);

    db.exec(QString("insert into %1 (%2, %3, %4, %5) values ('Old Meter', '{OLD1}', 7, 'note')")
                .arg(d.table("tsl_DatasheetMgr"), q("Datasheet Name"), q("Datasheet_ID"), q("DataSheet_Revision"),
                     q("Comments")));
    db.exec(QString("insert into %1 (%2, %3, %4) values ('Old Scope', '{OLD2}', 2)")
                .arg(d.table("tsl_DatasheetMgr"), q("Datasheet Name"), q("Datasheet_ID"), q("DataSheet_Revision")));
    for (int row = 0; row < 3; ++row)
        db.exec(QString("insert into %1 (%2, %3, %4) values ('{OLD1}', ?, ?)")
                    .arg(d.table("tsl_DatasheetDetails"), q("Datasheet_ID"), q("Row"), q("Test_Step")),
                {row, QString("1.%1").arg(row)});
    db.exec(QString("insert into %1 (%2, %3, %4, %5, %6) values ('2307', '2308', '', 2, 4321)")
                .arg(d.table("tsl_Options"), q("As_Found"), q("As_Left"), q("Cal_Cert"), q("Cert_Method"),
                     q("Cert_Num")));
}

TEST_P(OwnTablesTest, OldVersionTablesAreUpgradedKeepingEveryRow) {
    start();
    createOldVersionTables(*owner);
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);

    // One prompt serves every step, the patch of the delete procedures too.
    EXPECT_EQ(prompts, QStringList{kUpdate});
    QStringList expected = {"Version 2.0 update complete."};
    if (isPostgres()) expected << "Modification succeded";
    expected << kIndexed;
    EXPECT_EQ(texts(p), expected);
    EXPECT_TRUE(shell::missingOwnIndexes(*owner).isEmpty());
    EXPECT_FALSE(schema::deleteProceduresNeedPatch(*owner));
    shell::refreshSchema(*owner);
    for (OwnTable tb : {OwnTable::DatasheetMgr, OwnTable::DatasheetDetails, OwnTable::Options})
        for (const auto& c : tsl::schema::ownColumnNames(tb))
            EXPECT_TRUE(shell::ownerColumnExists(*owner, tsl::schema::ownTableName(tb), c)) << c.toStdString();
    EXPECT_FALSE(hasColumn("tsl_Options", "Pass100"));
    EXPECT_FALSE(hasColumn("tsl_DatasheetMgr", "Datasheet Name"));
    EXPECT_FALSE(hasColumn("tsl_DatasheetMgr", "DataSheet_Revision"));

    auto mgr = owner->select(QString("select * from %1 order by %2").arg(t("tsl_DatasheetMgr"), q("Datasheet_ID")));
    ASSERT_EQ(mgr.rowCount(), 2);
    EXPECT_EQ(mgr.text(0, "datasheetname"), "Old Meter");
    EXPECT_EQ(mgr.value(0, "savecount").toInt(), 7);
    EXPECT_EQ(mgr.text(0, "comments"), "note");
    EXPECT_EQ(mgr.value(0, "uutmeasures").toInt(), 1);
    EXPECT_EQ(mgr.value(0, "allowhibernation").toInt(), 0);
    EXPECT_EQ(mgr.text(1, "datasheetname"), "Old Scope");
    EXPECT_EQ(count("tsl_DatasheetDetails"), 3);

    auto options = owner->select("select * from " + t("tsl_Options"));
    ASSERT_EQ(options.rowCount(), 1);
    EXPECT_EQ(options.value(0, "cert_num").toInt(), 4321);
    EXPECT_EQ(options.text(0, "as_found"), "2307");
    EXPECT_EQ(options.value(0, "cert_method").toInt(), 2);
    EXPECT_EQ(options.value(0, "autorenumber").toInt(), 1);
    EXPECT_EQ(options.value(0, "enableapproval").toInt(), 0);

    // The save count may be left empty now, and the audit columns follow.
    owner->exec(QString("update %1 set %2 = null").arg(t("tsl_DatasheetMgr"), q("SaveCount")));
    EXPECT_EQ(owner->scalar("select " + q("Who_Modified") + " from " + t("tsl_DatasheetMgr")).toString(), "zv");

    // Upgraded once: the next check does nothing.
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

// Two programs at the prompt of the same upgrade, answered one after the
// other: the second finds the tables upgraded and does it again neither in
// part nor in whole; the rows and the work of the first are kept.
TEST_P(OwnTablesTest, TwoProgramsUpgradingOneAfterTheOtherUpgradeOnce) {
    start();
    createOldVersionTables(*owner);
    for (OwnTable tb : {OwnTable::Documents, OwnTable::Viewers})
        for (const QString& s : tsl::schema::grantStatements(*owner, tb)) owner->exec(s);
    ScriptedPrompter p;
    p.onDialog(recording(whileAnotherProgramWorks(sysMgr("zv", "zv")))).onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, (QStringList{kUpdate, kUpdate}));
    ASSERT_TRUE(texts(p).contains("Version 2.0 update complete."));   // by the other program
    EXPECT_TRUE(p.errorWindows.isEmpty()) << p.errorWindows.join(" | ").toStdString();
    const QStringList shown = texts(p).mid(shownByOther);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    EXPECT_EQ(logOutMenu + logOut + endProgram + unloadMain, 0);
    expectTheOtherProgramsWork();
    auto mgr = owner->select(QString("select * from %1 order by %2").arg(t("tsl_DatasheetMgr"), q("Datasheet_ID")));
    ASSERT_EQ(mgr.rowCount(), 2);
    EXPECT_EQ(mgr.text(0, "datasheetname"), "Old Meter");
    EXPECT_EQ(mgr.value(0, "savecount").toInt(), 7);
    EXPECT_EQ(count("tsl_DatasheetDetails"), 3);
    EXPECT_TRUE(shell::missingOwnIndexes(*owner).isEmpty());
}

TEST_P(OwnTablesTest, AddingAutoRenumberKeepsTheOptionsRow) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    owner->exec(QString("update %1 set %2 = 1500, %3 = 1, %4 = '2307,2311'")
                    .arg(t("tsl_Options"), q("Cert_Num"), q("EnableApproval"), q("SaveForm_Fields")));
    owner->exec(QString("alter table %1 drop column %2").arg(t("tsl_Options"), q("AutoRenumber")));

    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts, QStringList{kUpdate});
    EXPECT_TRUE(p.messages.empty()) << texts(p).join(" | ").toStdString();
    shell::refreshSchema(*owner);   // the test's own connection saw the table before
    auto options = owner->select("select * from " + t("tsl_Options"));
    ASSERT_EQ(options.rowCount(), 1);
    EXPECT_EQ(options.value(0, "cert_num").toInt(), 1500);
    EXPECT_EQ(options.value(0, "enableapproval").toInt(), 1);
    EXPECT_EQ(options.text(0, "saveform_fields"), "2307,2311");
    EXPECT_EQ(owner->scalar("select " + q("AutoRenumber") + " from " + t("tsl_Options")).toInt(), 1);
    // The user's connection, as the options are read after the log-on.
    EXPECT_EQ(core::session().MainConnection->select("select * from " + t("tsl_Options")).value(0, "autorenumber").toInt(),
              1);
    if (isPostgres())   // users may switch renumbering again
        core::session().MainConnection->exec(
            QString("update %1 set %2 = 0").arg(t("tsl_Options"), q("AutoRenumber")));
}

TEST_P(OwnTablesTest, UpgradeAsksAgainAfterARefusedPassword) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    owner->exec(QString("alter table %1 drop column %2").arg(t("tsl_Options"), q("AutoRenumber")));
    ScriptedPrompter p;
    p.onDialog(recording(sysMgr("zv", "wrong"))).answer(MsgAnswer::OK);
    p.onDialog(recording(sysMgr("zv", "zv")));
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_EQ(prompts.size(), 2);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Incorrect System Manager Log-on. Try Again?");
    EXPECT_EQ(p.messages[0].title, "Warning");
    EXPECT_TRUE(hasColumn("tsl_Options", "AutoRenumber"));
}

TEST_P(OwnTablesTest, UpgradeRefusedAndCancelledLogsOut) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    owner->exec(QString("alter table %1 drop column %2").arg(t("tsl_Options"), q("AutoRenumber")));
    ScriptedPrompter p;
    p.onDialog(sysMgr("zv", "wrong")).answer(MsgAnswer::Cancel);
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::LoggedOut);
    EXPECT_EQ(menusOff, 1);
    EXPECT_EQ(toolbarOff, 1);
    EXPECT_EQ(logOut, 1);
    EXPECT_FALSE(hasColumn("tsl_Options", "AutoRenumber"));
}

TEST_P(OwnTablesTest, UpgradeCancelledAsksTryAgain) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    owner->exec(QString("alter table %1 drop column %2").arg(t("tsl_Options"), q("AutoRenumber")));
    {
        // Cancel, Yes, then OK with the right password: OK leaves the cancel
        // mark, so "Try again?" comes once more; Yes then runs the step.
        ScriptedPrompter p;
        p.onDialog(sysMgrCancel()).answer(MsgAnswer::Yes);
        p.onDialog(sysMgr("zv", "zv")).answer(MsgAnswer::Yes);
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(texts(p), (QStringList{"Try again?", "Try again?"}));
        EXPECT_EQ(p.dialogTitles.size(), 2);
        EXPECT_TRUE(hasColumn("tsl_Options", "AutoRenumber"));
    }
    owner->exec(QString("alter table %1 drop column %2").arg(t("tsl_Options"), q("AutoRenumber")));
    core::session().SysMgrPassword.clear();
    {
        ScriptedPrompter p;
        p.onDialog(sysMgrCancel()).answer(MsgAnswer::No);
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Ended);
        EXPECT_EQ(texts(p), (QStringList{"Try again?", "Unable to update the database. Terminating"}));
        EXPECT_EQ(endProgram, 1);
        EXPECT_FALSE(core::session().MainConnection);
    }
}

TEST_P(OwnTablesTest, DropTablesNeedsTheSwitchAndTheDevelopmentAccount) {
    start();
    tsl::schema::createAllOwnTables(*owner);
    {
        ScriptedPrompter p;
        shell::mnuDropTables_Click();   // no switch: nothing at all
        EXPECT_TRUE(p.messages.empty());
        EXPECT_EQ(shell::existingOwnTables(*owner).size(), 5);
    }
    core::globals().DropSwitch = true;
    EXPECT_TRUE(shell::dropTablesVisible());
    EXPECT_EQ(shell::dropTablesUser(), "DBA");
    ASSERT_TRUE(platform::UserSettings().setValues(
        {{"Developer/DropTablesUser", "zv"}, {"Developer/DropTablesPassword", "zv"}}));
    {
        ScriptedPrompter p;
        shell::mnuDropTables_Click();
        const QStringList shown = texts(p);
        ASSERT_EQ(shown.size(), 3) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown[0].startsWith("Drop Table zv.TSL_DatasheetDetails;\r\nDrop Table zv.TSL_DatasheetMgr;"));
        EXPECT_EQ(shown[1], "Drop table succeeded");
        EXPECT_EQ(shown[2], "Quitting...");
        EXPECT_EQ(logOut, 1);
        EXPECT_EQ(endProgram, 1);
        EXPECT_TRUE(shell::existingOwnTables(*owner).isEmpty());
    }
    {
        // Nothing left to drop: the failure is reported and the program goes on.
        ScriptedPrompter p;
        shell::mnuDropTables_Click();
        EXPECT_EQ(p.dialogTitles, QStringList{"Error..."});
        EXPECT_EQ(endProgram, 1);
    }
    test::removeUserSettings();
}

TEST_P(OwnTablesTest, DeleteProceduresAlsoDeleteOldResultsOnce) {
    start();
    if (!isPostgres()) {
        // No stored procedures: nothing is patched and nothing is said.
        EXPECT_EQ(tsl::schema::patchDeleteProcedures(*owner), tsl::schema::PatchOutcome::NothingToDo);
        return;
    }
    // The key type of the asset product's delete procedure.
    QString type = owner->scalar("select format_type(p.proargtypes[0], null) from pg_proc p "
                                 "join pg_namespace n on n.oid = p.pronamespace "
                                 "where n.nspname = 'zv' and p.proname = 'zv_inv_delete'").toString();
    if (type.isEmpty()) {
        type = "integer";
        owner->exec("create function zv.zv_inv_delete(mtag integer) returns void language plpgsql as $f$\n"
                     "declare n integer;\nbegin\n  n := 0;\nend\n$f$");
        owner->exec("comment on function zv.zv_inv_delete(integer) is 'Deletes an asset'");
    }
    owner->exec(QString("create table zv.tsl_results (mtag %1, ctag %1, step integer)").arg(type));
    for (int m : {1, 1, 2}) owner->exec(QString("insert into zv.tsl_results values (cast(? as %1), null, 0)").arg(type), {m});
    const QString oldComment =
        owner->scalar("select coalesce(obj_description('zv.zv_inv_delete'::regproc, 'pg_proc'), '')").toString();

    EXPECT_EQ(tsl::schema::patchDeleteProcedures(*owner), tsl::schema::PatchOutcome::Patched);
    const QString definition = owner->scalar("select pg_get_functiondef('zv.zv_inv_delete'::regproc)").toString();
    EXPECT_TRUE(definition.toLower().contains("zv.tsl_results"));
    EXPECT_EQ(owner->scalar("select obj_description('zv.zv_inv_delete'::regproc, 'pg_proc')").toString(),
              "July 2004: TSL: " + oldComment);

    owner->exec(QString("select zv.zv_inv_delete(cast(? as %1))").arg(type), {1});
    EXPECT_EQ(owner->scalar("select count(*) from zv.tsl_results where mtag::text = '1'").toInt(), 0);
    EXPECT_EQ(owner->scalar("select count(*) from zv.tsl_results where mtag::text = '2'").toInt(), 1);

    // Patched once: a second run changes nothing.
    EXPECT_EQ(tsl::schema::patchDeleteProcedures(*owner), tsl::schema::PatchOutcome::NothingToDo);
    EXPECT_EQ(owner->scalar("select pg_get_functiondef('zv.zv_inv_delete'::regproc)").toString(), definition);

    // Without the old table the procedure still works.
    owner->exec("drop table zv.tsl_results");
    EXPECT_NO_THROW(owner->exec(QString("select zv.zv_inv_delete(cast(? as %1))").arg(type), {2}));
}

TEST_P(OwnTablesTest, DeleteProceduresLeftUnpatchedAreFinishedByTheCheck) {
    start();
    auto& user = *core::session().MainConnection;
    if (!isPostgres()) {
        // No stored procedures: nothing to finish, nothing asked.
        schema::createAllOwnTables(*owner);
        EXPECT_FALSE(schema::deleteProceduresNeedPatch(user));
        return;
    }
    const QStringList procedures = {"zv.zv_inv_delete(citext)", "zv.zv_cal_delete(citext)"};
    auto definition = [&](const QString& p) {
        return owner->scalar("select pg_get_functiondef(cast(? as regprocedure))", {p}).toString();
    };
    QStringList original;
    for (const auto& p : procedures) original << definition(p);

    // The tables and the patch are one step.
    schema::createAllOwnTables(*owner);
    for (const auto& p : procedures) EXPECT_TRUE(definition(p).toLower().contains("zv.tsl_results")) << p.toStdString();
    EXPECT_FALSE(schema::deleteProceduresNeedPatch(user));

    // A database left by a program that stopped after the tables were
    // committed and before the procedures were patched.
    for (const auto& d : original) owner->exec(d);
    EXPECT_TRUE(schema::deleteProceduresNeedPatch(user));   // the user's own connection sees it

    {
        // A cancelled log-on leaves it for the next log-on, without ending anything.
        ScriptedPrompter p;
        p.onDialog(recording(sysMgrCancel()));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(prompts, QStringList{kUpdate});
        EXPECT_TRUE(p.messages.empty()) << texts(p).join(" | ").toStdString();
        EXPECT_EQ(endProgram + logOut + logOutMenu, 0);
        EXPECT_TRUE(schema::deleteProceduresNeedPatch(user));
    }
    prompts.clear();
    {
        ScriptedPrompter p;
        p.onDialog(recording(sysMgr("zv", "zv")));
        EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
        EXPECT_EQ(prompts, QStringList{kUpdate});
        EXPECT_EQ(texts(p), QStringList{"Modification succeded"});
        for (const auto& p : procedures)
            EXPECT_TRUE(definition(p).toLower().contains("zv.tsl_results")) << p.toStdString();
    }
    // Finished: the next check asks nothing.
    ScriptedPrompter again;
    EXPECT_EQ(shell::Init_Database(), CheckOutcome::Done);
    EXPECT_TRUE(again.dialogTitles.isEmpty());
    EXPECT_TRUE(again.messages.empty());
}

TSL_DB_TEST_SUITE(OwnTablesTest);

TEST(DeletePatchText, InsertsTheBlockAfterTheFirstBeginOfTheBody) {
    const QString def = "CREATE OR REPLACE FUNCTION zv.zv_cal_delete(p integer, ctag integer)\n RETURNS void\n"
                        " LANGUAGE plpgsql\nAS $function$\nDECLARE\n  n integer;\nBEGIN\n  n := 1;\nEND;\n$function$\n";
    const QString out = tsl::schema::patchedDefinition(def, "ctag", 2);
    EXPECT_TRUE(out.startsWith(def.left(def.indexOf("BEGIN") + 5)));
    EXPECT_TRUE(out.contains("DELETE FROM zv.tsl_results r WHERE r.ctag::text = $2::text;"));
    EXPECT_TRUE(out.endsWith("  n := 1;\nEND;\n$function$\n"));
    EXPECT_TRUE(tsl::schema::patchedDefinition("CREATE FUNCTION f() RETURNS int LANGUAGE sql AS 'select 1'", "mtag", 1)
                    .isEmpty());
}

} // namespace
