// The program's file chooser on the folder of an open embedded database:
// listing the folder opens none of its files, so the database engine keeps
// its locks on the database, and another program that opens and closes the
// database afterwards does not take itself for the last one (which would
// remove the write-ahead log this program still writes to, and with it
// every later save of this program).
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

// The POSIX locks this process holds on a file, as /proc/locks lists them.
int locksOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return -1;
    const QString pid = QString::number(::getpid());
    const QString inode = QStringLiteral(":%1").arg(st.st_ino);
    int n = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128" (a waiter has "->")
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 8 || f.at(1) == QLatin1String("->") || f.at(1) != QLatin1String("POSIX")) continue;
        if (f.at(4) == pid && f.at(5).endsWith(inode)) ++n;
    }
    return n;
}

int programLocks(const QString& db) { return locksOf(db) + locksOf(db + QStringLiteral("-shm")); }

// Another program on the database: this test's program run again, which
// runs one statement through the engine and ends (see FileDialogChild).
// Gives its exit code: for a count, the count.
int otherProgram(const QString& db, const QString& sql) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TSL_CHILD_DB"), db);
    env.insert(QStringLiteral("TSL_CHILD_SQL"), sql);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FileDialogChild.*")});
    if (!child.waitForFinished(30000)) return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

class FileDialogTest : public DbTest {};

TEST_P(FileDialogTest, ListingTheDatabasesFolderLeavesTheEngineItsLocksAndThisProgramItsSaves) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own files";
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    const QString file = sqlitePath();
    db->exec(QStringLiteral("CREATE TABLE zv.t63 (who TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t63 (who) VALUES ('mine-1')"));
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-shm")));
    const int held = programLocks(file);
    ASSERT_GT(held, 0);

    {
        FileRequest request;
        request.title = QStringLiteral("Export Datasheet");
        request.directory = QFileInfo(file).absolutePath();
        request.filter = QStringLiteral("All files (*)");
        auto dialog = fileDialog(request, nullptr, true);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        const QModelIndex folder = model->index(request.directory);
        // Listed, with the icon and type of every entry worked out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) >= 3; }, 10000));
        QTest::qWait(300);
        QStringList listed;
        for (int row = 0; row < model->rowCount(folder); ++row) {
            listed << model->index(row, 0, folder).data().toString();
            model->index(row, 0, folder).data(Qt::DecorationRole);
            model->index(row, 2, folder).data();
        }
        QTest::qWait(100);
        EXPECT_TRUE(listed.contains(QFileInfo(file).fileName() + QStringLiteral("-shm"))) << listed.join(' ').toStdString();
        EXPECT_EQ(programLocks(file), held) << "while the dialog lists the folder";
        dialog->reject();
    }
    EXPECT_EQ(programLocks(file), held) << "after Cancel";

    // Another program opens, writes and closes the database; this program
    // saves after it, and a third program sees both.
    EXPECT_EQ(otherProgram(file, QStringLiteral("INSERT INTO t63 (who) VALUES ('other')")), 0);
    db->exec(QStringLiteral("INSERT INTO zv.t63 (who) VALUES ('mine-2')"));
    EXPECT_EQ(otherProgram(file, QStringLiteral("SELECT count(*) FROM t63 WHERE who IN ('mine-1', 'mine-2', 'other')")),
              3);
    db.reset();
    auto after = Database::openSqliteFile(file, false);
    EXPECT_EQ(after->scalar(QStringLiteral("SELECT count(*) FROM zv.t63")).toInt(), 3);
}

TSL_DB_TEST_SUITE(FileDialogTest);

// The printer dialog's file to print to is chosen with the prompter's file
// chooser, not with Qt's own file dialog (which reads the folder's files, an
// open database's among them, and drops the database's locks). The program
// reaches the dialog's widgets by the names Qt's print support gives them:
// when a version of Qt renames them, this fails.
TEST(PrintDialogFile, ChosenThroughThePrompter) {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    EXPECT_TRUE(offerPrintToFile(dialog)) << "Qt's printer dialog no longer has the widgets the program replaces";
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* browse = dialog.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(printers, nullptr) << "Qt's printer list is no longer named \"printers\"";
    ASSERT_NE(browse, nullptr) << "Qt's file button is no longer named \"fileBrowser\"";
    ASSERT_NE(name, nullptr) << "Qt's file name box is no longer named \"filename\"";
    ScriptedPrompter p;
    p.file(QStringLiteral("/tmp/certificate.pdf"));
    dialog.show();
    const QString toFile = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
    ASSERT_GE(printers->findText(toFile), 0) << "no \"Print to File (PDF)\" entry";
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(p.fileRequests.size(), 1u);
    EXPECT_EQ(name->text(), QStringLiteral("/tmp/certificate.pdf"));
    EXPECT_EQ(printers->currentText(), toFile);
    dialog.reject();
}

// The open database's own files are never printed over: Print on one of
// them (the database, its write-ahead log, its shared memory) is refused
// with what it is, without the question whether to replace it, and the
// dialog stays open. Once the database is closed its file is asked about
// like any other.
TEST(PrintDialogFile, TheOpenDatabasesOwnFilesAreRefused) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("lab.db"));
    auto db = Database::openSqliteFile(file, true);
    db->exec(QStringLiteral("CREATE TABLE zv.t (a TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('kept')"));
    // Print to File on `target` in the real dialog: the messages it gave,
    // and whether it was accepted.
    auto printOn = [](const QString& target, ScriptedPrompter& p) {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        offerPrintToFile(dialog);
        QStringList offered;
        tsl::test::printToPdfFile(target, &offered)(dialog);
        const bool accepted = dialog.result() == QDialog::Accepted;
        EXPECT_EQ(dialog.isVisible(), !accepted);
        dialog.reject();
        return accepted;
    };
    for (const QString& name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFileInfo::exists(name));
        ScriptedPrompter p;
        EXPECT_FALSE(printOn(name, p));
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, QStringLiteral("This is the database's own file; choose another."));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT a FROM zv.t")).toString(), QStringLiteral("kept"));

    db.reset();
    ScriptedPrompter p;
    p.answer(MsgAnswer::No);
    EXPECT_FALSE(printOn(file, p));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.contains(QLatin1String("already exists"))) << p.messages[0].text.toStdString();
}

// The other program of the test above: runs TSL_CHILD_SQL on TSL_CHILD_DB
// with the engine alone and ends with the first column of its first row
// (0 for a statement without rows; 100 and more: a failure).
TEST(FileDialogChild, RunsOneStatement) {
    const QByteArray db = qgetenv("TSL_CHILD_DB"), sql = qgetenv("TSL_CHILD_SQL");
    if (db.isEmpty()) GTEST_SKIP() << "run by FileDialogTest only";
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(100);
    sqlite3_busy_timeout(h, 10000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) ::_exit(101);
    const int rc = sqlite3_step(st);
    int out = 0;
    if (rc == SQLITE_ROW) out = sqlite3_column_int(st, 0);
    else if (rc != SQLITE_DONE) ::_exit(102);
    sqlite3_finalize(st);
    if (sqlite3_close(h) != SQLITE_OK) ::_exit(103);
    ::_exit(out);
}

} // namespace
