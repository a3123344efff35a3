// The embedded database on a bad day: its file, its folder or its mount
// read-only, or its disk full (no room, or 16 KB), when the technician logs
// on, as for a user without root's override of file modes. The log-on and
// every read work (the calibration window, a report's dataset on a
// connection of its own, the datasheet as the designer loads it); Save and
// Hibernate are refused with the read-only or disk-full message and the
// readings kept; once the database is writable again, the same button in the
// same window writes every unit once. One refusal gives one window. So for a
// database moved away under the window.
#include "cal_support.h"
#include "datasheet/store.h"
#include "reports/statement_worker.h"
#include "window_save_support.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

using test::Unwritable;

class SqliteBadDayTest : public test::WindowSaveFixture {
protected:
    void SetUp() override {
        if (GetParam() != platform::Engine::SQLite) GTEST_SKIP() << "a server keeps its own disks";
        setUp = true;
        test::WindowSaveFixture::SetUp();
    }
    void TearDown() override {
        if (setUp) test::WindowSaveFixture::TearDown();
    }

    // The database made unwritable with every connection closed, as when
    // the program starts on such a disk; then the log-on and the window.
    // False where it cannot be done (skipWhy says why when this environment
    // cannot make it).
    bool startOn(Unwritable how) {
        if (how == Unwritable::FullDisk || how == Unwritable::FullDisk16K || how == Unwritable::Mount)
            if (!smallFileSystems(&skipWhy)) return false;
        core::session().MainConnection.reset();
        owner.reset();
        EXPECT_TRUE(makeSqliteUnwritable(how));
        EXPECT_FALSE(QFileInfo::exists(sqlitePath() + QStringLiteral("-shm")));
        // The log-on as the program does it, on its own connection.
        std::shared_ptr<platform::Database> db;
        try {
            db = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
        } catch (const platform::DbException& e) {
            ADD_FAILURE() << "the log-on failed: " << e.what();
            return false;
        }
        const platform::RowSet u =
            db->select(QStringLiteral("SELECT name, I4240, zvlevel FROM zv.userlist WHERE zvuser = ?"), {db->user()});
        auto& s = core::session();
        s.MainConnection = db;
        s.LoginUser = db->user();
        s.UserFullName = u.text(0, QStringLiteral("name"));
        s.SegregateOwner = u.text(0, QStringLiteral("I4240")).trimmed();
        s.UserLevel = u.text(0, QStringLiteral("zvlevel"));
        core::LoadCalFormFields();
        return true;
    }

    // One refusal, one window: the notice says what happened, what to do
    // and how far the save came; no error window in SQLite's words.
    void expectRefused(Unwritable how, const QString& button) {
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        const bool full = how == Unwritable::FullDisk || how == Unwritable::FullDisk16K;
        ASSERT_FALSE(prompter.messages.empty());
        // A file or folder whose mode keeps this account out is named, with
        // its owner, group and mode; a read-only mount is no file's doing.
        const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
        const QString named =
            QStringLiteral("The database cannot be written. This account (%1) may not write %2 (owner %1, group %3, "
                           "mode %4). Its owner or root mends it with one command: %5\r\n\r\nThe readings are kept; "
                           "once this account may write it, the units not yet saved can be saved.");
        const QString folder = QFileInfo(file).absolutePath();
        const QString why =
            full ? QStringLiteral("The database cannot be written: the disk it is on is full. The readings are kept; "
                                  "once room has been made on the disk, the units not yet saved can be saved.")
            : how == Unwritable::File
                ? named.arg(ownAccountName(), QStringLiteral("the database file ") + file, ownGroupName(),
                            QStringLiteral("r--r--r--"), QStringLiteral("chmod u+rw ") + file)
            : how == Unwritable::Folder
                ? named.arg(ownAccountName(), QStringLiteral("the database's folder ") + folder, ownGroupName(),
                            QStringLiteral("r-xr-xr-x"), QStringLiteral("chmod u+rwx ") + folder)
                : QStringLiteral("The database cannot be written: its file, its folder or the disk it is on is "
                                 "read-only. The readings are kept; once this program may write the file and its "
                                 "folder, the units not yet saved can be saved.");
        EXPECT_EQ(prompter.messages.back().text,
                  why + QStringLiteral(" 0 of the 2 units were saved; click %1 to save the rest.").arg(button));
        // A read-only file gets no -shm file (which would take the file's
        // read-only mode and keep every writer out afterwards).
        if (!full) EXPECT_FALSE(QFileInfo::exists(sqlitePath() + QStringLiteral("-shm")));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->worksheet().cellText(0, window->worksheet().FirstUUTCol), QStringLiteral("10.012"));
    }

    // Each unit has one record of the datasheet, of the result given.
    void expectWrittenOnce(const QString& result) {
        owner = connectAs(QStringLiteral("zv"), QStringLiteral("zv"));
        ASSERT_TRUE(owner);
        for (const QString& asset : {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
            SCOPED_TRACE(asset.toStdString());
            const QList<QStringList> recs = recordsOf(asset);
            ASSERT_EQ(recs.size(), 1);
            EXPECT_EQ(recs[0][1], result);
            EXPECT_EQ(rowsOf("standards", recs[0][0]), 1);
        }
    }

    void save(Unwritable how) {
        if (!startOn(how)) {
            if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
            return;
        }
        // Reading works: a report's dataset on a connection of its own, the
        // datasheet as the designer loads it.
        auto db = core::session().MainConnection;
        reports::StatementWorker worker(db->likeness());
        worker.start(QStringLiteral("SELECT I4201 FROM ") + db->dialect().assetView(QStringLiteral("EAST"), QStringLiteral("inventory")) +
                         QStringLiteral(" WHERE I4201 = ?"),
                     {QStringLiteral("E-100")}, 0);
        ASSERT_TRUE(worker.waitDone(10000));
        EXPECT_EQ(worker.take().rowCount(), 1);
        const ds::LoadResult loaded = ds::DatasheetStore(*db).loadByName(test::kWindowSaveDatasheet);
        ASSERT_TRUE(loaded.datasheet);
        EXPECT_EQ(loaded.datasheet->steps.rows(), 2);

        cal::frm_RunTime& w = openOnCalibrate();
        typeAll();
        answerDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        expectRefused(how, QStringLiteral("Save"));
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_TRUE(w.worksheet().UnsavedReadings);
        ASSERT_TRUE(w.cmd_PopSave->isEnabled());
        // New asks before it drops the readings that could not be saved.
        ASSERT_TRUE(w.cmd_New->isEnabled());
        prompter.answer(MsgAnswer::Cancel);
        QTest::mouseClick(w.cmd_New, Qt::LeftButton);
        ASSERT_EQ(prompter.messages.size(), 2u);
        EXPECT_EQ(prompter.messages[1].text, QStringLiteral("The calibration data has not been saved. Save it now?"));
        EXPECT_EQ(w.currentTab(), 1);
        EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("10.012"));

        ASSERT_TRUE(makeSqliteWritable());
        answerDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(prompter.messages.size(), 2u);
        EXPECT_FALSE(w.worksheet().UnsavedReadings);
        expectWrittenOnce(QStringLiteral("Y"));
    }

    void hibernate(Unwritable how) {
        if (!startOn(how)) {
            if (!skipWhy.empty()) GTEST_SKIP() << skipWhy;
            return;
        }
        cal::frm_RunTime& w = openOnCalibrate();
        type(0, w.worksheet().FirstUUTCol, QStringLiteral("10.012"));
        prompter.answer(MsgAnswer::OK);
        answerDialog();
        QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
        QCoreApplication::processEvents();
        expectRefused(how, QStringLiteral("Hibernate"));
        ASSERT_EQ(prompter.messages.size(), 2u);
        ASSERT_TRUE(w.cmd_SavePartial->isEnabled());

        ASSERT_TRUE(makeSqliteWritable());
        prompter.answer(MsgAnswer::OK);
        answerDialog();
        QTest::mouseClick(w.cmd_SavePartial, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
        expectWrittenOnce(QStringLiteral("I"));
    }

    bool setUp = false;
    std::string skipWhy;
};

TEST_P(SqliteBadDayTest, SaveOnAReadOnlyFile) { save(Unwritable::File); }
TEST_P(SqliteBadDayTest, SaveInAReadOnlyFolder) { save(Unwritable::Folder); }
TEST_P(SqliteBadDayTest, SaveOnAFullDisk) { save(Unwritable::FullDisk); }
TEST_P(SqliteBadDayTest, SaveOnAFullDiskWith16KBLeft) { save(Unwritable::FullDisk16K); }
TEST_P(SqliteBadDayTest, SaveOnAReadOnlyMount) { save(Unwritable::Mount); }
TEST_P(SqliteBadDayTest, HibernateOnAReadOnlyFile) { hibernate(Unwritable::File); }
TEST_P(SqliteBadDayTest, HibernateInAReadOnlyFolder) { hibernate(Unwritable::Folder); }
TEST_P(SqliteBadDayTest, HibernateOnAFullDisk) { hibernate(Unwritable::FullDisk); }
TEST_P(SqliteBadDayTest, HibernateOnAFullDiskWith16KBLeft) { hibernate(Unwritable::FullDisk16K); }
TEST_P(SqliteBadDayTest, HibernateOnAReadOnlyMount) { hibernate(Unwritable::Mount); }

// The database moved to another folder while the window is open: Save
// writes nothing (not into the -wal left at the old place), one notice
// names the file and says to start the program again, and the readings
// stay. With the file back where it was, Save writes every unit once.
TEST_P(SqliteBadDayTest, ASaveAfterTheDatabaseWasMovedWritesNothingAndNamesTheFile) {
    cal::frm_RunTime& w = openOnCalibrate();
    typeAll();
    const QString file = QFileInfo(sqlitePath()).absoluteFilePath();
    const QString moved = QFileInfo(file).absolutePath() + QStringLiteral("/moved.db");
    ASSERT_EQ(std::rename(QFile::encodeName(file).constData(), QFile::encodeName(moved).constData()), 0);
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Nothing was written. The database file %1 is no longer there: it was moved, renamed or "
                             "deleted while this program had it open. What this program wrote now would go where no "
                             "other program reads it. Close the program and start it again; never move, replace or "
                             "delete the files of a database in use. 0 of the 2 units were saved; click Save to save "
                             "the rest.")
                  .arg(file));
    EXPECT_TRUE(w.worksheet().UnsavedReadings);
    EXPECT_EQ(w.worksheet().cellText(0, w.worksheet().FirstUUTCol), QStringLiteral("10.012"));

    ASSERT_EQ(std::rename(QFile::encodeName(moved).constData(), QFile::encodeName(file).constData()), 0);
    EXPECT_TRUE(recordsOf(QStringLiteral("E-100")).isEmpty());
    answerDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_FALSE(w.worksheet().UnsavedReadings);
    expectWrittenOnce(QStringLiteral("Y"));
}

TSL_DB_TEST_SUITE(SqliteBadDayTest);

} // namespace
