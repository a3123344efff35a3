// The program's file chooser on the folder of an open embedded database:
// listing the folder opens none of its files, so the database engine keeps
// its locks on the database, and another program that opens and closes the
// database afterwards does not take itself for the last one (which would
// remove the write-ahead log this program still writes to, and with it
// every later save of this program).
#include "db_fixture.h"
#include "held_locks.h"
#include "qt_print.h"
#include "platform/database.h"
#include "platform/file_choice.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/prompters.h"
#include "full_file_system.h"
#include "printer_dialog_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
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
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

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
    const QStringList held = tsl::test::databaseLocks(file);
    ASSERT_FALSE(held.isEmpty());
    tsl::test::FileOpenings openings({file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")});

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
        EXPECT_EQ(tsl::test::databaseLocks(file), held) << "while the dialog lists the folder";
        EXPECT_EQ(openings.take(), QStringList()) << "the list opened none of the database's files";
        dialog->reject();
    }
    EXPECT_EQ(tsl::test::databaseLocks(file), held) << "after Cancel";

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

// The database's folder typed into the printer dialog's file name: the
// name's completer lists the folder's files, and opens none of the
// database's for it (Qt's own list reads the first bytes of each file whose
// name does not settle its type, to give it an icon and a type).
TEST_P(FileDialogTest, TheFolderTypedIntoThePrinterDialogIsListedWithoutOpeningTheDatabase) {
    if (isPostgres()) GTEST_SKIP() << "a server keeps its own files";
    auto db = makeDatabase(Content::StandIn);
    ASSERT_TRUE(db);
    const QString file = sqlitePath();
    db->exec(QStringLiteral("CREATE TABLE zv.t63 (who TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t63 (who) VALUES ('mine')"));
    const QStringList held = tsl::test::databaseLocks(file);
    ASSERT_FALSE(held.isEmpty());
    tsl::test::FileOpenings openings({file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")});

    QPrinter printer;
    QPrintDialog dialog(&printer);
    ASSERT_TRUE(offerPrintToFile(dialog));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(printers && name);
    printers->setCurrentIndex(printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    // Typed as a user types, the completer following each folder as it loads.
    QTest::keyClicks(name, QFileInfo(file).absolutePath() + QLatin1Char('/'), Qt::NoModifier, 30);
    QCompleter* completer = name->completer();
    ASSERT_TRUE(completer);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return completer->popup()->isVisible() && completer->completionModel()->rowCount() >= 3; }, 10000))
        << "the completer lists " << completer->completionModel()->rowCount() << " files of "
        << name->text().toStdString();
    QStringList listed;
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row) {
        const QModelIndex at = completer->completionModel()->index(row, 0);
        listed << at.data().toString();
        at.data(Qt::DecorationRole);
    }
    QTest::qWait(300);
    EXPECT_TRUE(listed.contains(QFileInfo(file).fileName() + QStringLiteral("-shm"))) << listed.join(' ').toStdString();
    EXPECT_EQ(openings.take(), QStringList());
    EXPECT_EQ(tsl::test::databaseLocks(file), held);
    dialog.reject();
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

// Print to File on `target` in the real dialog: whether it was accepted
// (the messages it gave are the prompter's).
bool printOn(const QString& target) {
    QPrinter printer;
    QPrintDialog dialog(&printer);
    offerPrintToFile(dialog);
    QStringList offered;
    tsl::test::printToPdfFile(target, &offered)(dialog);
    const bool accepted = dialog.result() == QDialog::Accepted;
    EXPECT_EQ(dialog.isVisible(), !accepted);
    dialog.reject();
    return accepted;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The open database's own files are never printed over: a name takes
// ".pdf", so Print reaches one of them (the database, its write-ahead log,
// its shared memory) through a link of such a name, and is refused with
// what it is, without the question whether to replace it, and the dialog
// stays open. Once the database is closed its file is still a database,
// refused as any program's is.
TEST(PrintDialogFile, TheOpenDatabasesOwnFilesAreRefused) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("lab.db"));
    auto db = Database::openSqliteFile(file, true);
    db->exec(QStringLiteral("CREATE TABLE zv.t (a TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('kept')"));
    auto printOn = [](const QString& target, ScriptedPrompter&) { return ::printOn(target); };
    const auto linkTo = [](const QString& name) {
        EXPECT_TRUE(QFile::link(name, name + QStringLiteral(".pdf")));
        return name + QStringLiteral(".pdf");
    };
    for (const QString& name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFileInfo::exists(name));
        ScriptedPrompter p;
        EXPECT_FALSE(printOn(linkTo(name), p));
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, QStringLiteral("This is the database's own file; choose another."));
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT a FROM zv.t")).toString(), QStringLiteral("kept"));

    db.reset();
    ScriptedPrompter p;
    EXPECT_FALSE(printOn(file + QStringLiteral(".pdf"), p));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.startsWith(QDir::toNativeSeparators(file) + QStringLiteral(" belongs to a database")))
        << p.messages[0].text.toStdString();
}

// Another program's SQLite database is never printed over either, nor the
// -wal, -shm or -journal file beside it (there or not yet: the engine takes
// one it finds beside its database for its own), nor any of them reached
// through a link: each is refused by its own name, without the question
// whether to replace it, and the dialog stays open with the files as they
// were. A file that only ends like a side file, beside a file that is no
// database, is asked about as any other.
TEST(PrintDialogFile, AnotherProgramsDatabaseAndItsSideFilesAreRefused) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString theirs = folder.filePath(QStringLiteral("colleague.db"));
    {
        // Made by the engine alone, as another program makes it, and left.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(theirs).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE records (who TEXT); INSERT INTO records VALUES ('theirs')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    // Its write-ahead log and shared memory as a program that has it open
    // leaves them.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(theirs + QStringLiteral("-wal"), QByteArray("\x37\x7f\x06\x82 records not yet in the database"));
    write(theirs + QStringLiteral("-shm"), QByteArray(32768, '\0'));
    ASSERT_TRUE(QFile::link(theirs + QStringLiteral("-wal"), folder.filePath(QStringLiteral("log.pdf"))));
    // A database under any name: its first bytes say what it is.
    ASSERT_TRUE(QFile::copy(theirs, folder.filePath(QStringLiteral("results.pdf"))));
    // A name takes ".pdf": the database and the files beside it (the
    // journal not there yet) reached through links of such names.
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        ASSERT_TRUE(QFile::link(theirs + QLatin1String(side), theirs + QLatin1String(side) + QStringLiteral(".pdf")));
    const QStringList files = folder.entryList(QDir::Files | QDir::System, QDir::Name);
    QHash<QString, QByteArray> before;
    for (const QString& f : files) before.insert(f, bytesOf(folder.filePath(f)));

    struct Case {
        const char* chosen;
        const char* named;   // the file the refusal names
    };
    for (const Case c : {Case{"colleague.db.pdf", "colleague.db"}, Case{"colleague.db-wal.pdf", "colleague.db-wal"},
                         Case{"colleague.db-shm.pdf", "colleague.db-shm"},
                         Case{"colleague.db-journal.pdf", "colleague.db-journal"}, Case{"log.pdf", "colleague.db-wal"},
                         Case{"results.pdf", "results.pdf"}}) {
        SCOPED_TRACE(c.chosen);
        ScriptedPrompter p;
        EXPECT_FALSE(printOn(folder.filePath(QString::fromLatin1(c.chosen))));
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text,
                  QStringLiteral("%1 belongs to a database (an SQLite database, or the -wal, -shm or -journal file "
                                 "beside one): writing over it would destroy what the database keeps. Choose another "
                                 "name.")
                      .arg(QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(c.named)))));
    }
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::System, QDir::Name), files);
    for (const QString& f : files) EXPECT_EQ(bytesOf(folder.filePath(f)), before.value(f)) << f.toStdString();

    // Not a database's: asked about.
    write(folder.filePath(QStringLiteral("notes")), "plain text");
    write(folder.filePath(QStringLiteral("notes-wal")), "more text");
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("notes-wal")), folder.filePath(QStringLiteral("notes-log.pdf"))));
    ScriptedPrompter p;
    p.answer(MsgAnswer::No);
    EXPECT_FALSE(printOn(folder.filePath(QStringLiteral("notes-log.pdf"))));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.contains(QLatin1String("already exists"))) << p.messages[0].text.toStdString();
}

// A relative link reached through a linked folder leads where the system
// leads it (al -> d/sub, d/sub/log.pdf -> ../real/lab.db-wal is
// d/real/lab.db-wal): another program's -wal there is refused as such, not
// taken for a name beside al where nothing is.
TEST(PrintDialogFile, ADatabasesSideFileReachedThroughALinkedFolderIsRefused) {
    QTemporaryDir dir;
    const QDir base(dir.path());
    ASSERT_TRUE(base.mkpath(QStringLiteral("d/sub")));
    ASSERT_TRUE(base.mkpath(QStringLiteral("d/real")));
    const QString theirs = base.filePath(QStringLiteral("d/real/lab.db"));
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(theirs).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE records (who TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
    {
        QFile wal(theirs + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write("records not yet in the database");
    }
    ASSERT_EQ(::symlink("d/sub", QFile::encodeName(base.filePath(QStringLiteral("al"))).constData()), 0);
    ASSERT_EQ(::symlink("../real/lab.db-wal",
                        QFile::encodeName(base.filePath(QStringLiteral("d/sub/log.pdf"))).constData()),
              0);
    ScriptedPrompter p;
    EXPECT_FALSE(printOn(base.filePath(QStringLiteral("al/log.pdf"))));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_TRUE(p.messages[0].text.startsWith(QDir::toNativeSeparators(theirs + QStringLiteral("-wal")) +
                                              QStringLiteral(" belongs to a database")))
        << p.messages[0].text.toStdString();
    EXPECT_EQ(bytesOf(theirs + QStringLiteral("-wal")), QByteArray("records not yet in the database"));
}

// Print to File on a link asks about the file the print will replace: the
// one the link leads to, by its own name.
TEST(PrintDialogFile, TheQuestionNamesTheFileALinkLeadsTo) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("real")));
    const QString real = folder.filePath(QStringLiteral("real/target.pdf"));
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    const QString link = folder.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(real, link));
    ScriptedPrompter p;
    p.answer(MsgAnswer::No);
    EXPECT_FALSE(printOn(link));
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text,
              QDir::toNativeSeparators(real) + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
    EXPECT_EQ(bytesOf(real), QByteArray("earlier"));
}

// Root writes whatever the modes say: this thread gives up its override
// while it lives, as the account of a user has none.
using AsAUser = tsl::test::WithoutRootsOverride;

// A print is made beside its file and then takes the file's place, so a
// folder this account may not write takes no print, even over a file in it
// that may be written: Print on such a file, or on a new name there, is
// refused in the dialog with that reason (not asked about, then failed),
// and the dialog stays with the file as it was.
TEST(PrintDialogFile, AFileInAFolderThisAccountMayNotWriteIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("shared")));
    const QString shared = folder.filePath(QStringLiteral("shared"));
    const QString kept = folder.filePath(QStringLiteral("shared/kept.pdf"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0555), 0);
    {
        AsAUser user;
        ASSERT_TRUE(user.ok());
        for (const QString& name : {kept, folder.filePath(QStringLiteral("shared/new.pdf"))}) {
            SCOPED_TRACE(name.toStdString());
            ScriptedPrompter p;
            EXPECT_FALSE(printOn(name));
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(p.messages[0].text, QStringLiteral("The file %1 cannot be written: this account may not write in "
                                                         "its folder %2. Choose another folder.")
                                              .arg(QDir::toNativeSeparators(name), QDir::toNativeSeparators(shared)));
        }
    }
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    EXPECT_EQ(bytesOf(kept), QByteArray("kept"));
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.pdf")});
}

// A named pipe, a device or a link to one is no file to print or save over:
// Print to File and the save chooser refuse it with what it is (where a
// link leads, that too), without the question whether to replace it; the
// printer dialog stays open, the chooser opens again, and what stands
// there stays as it was.
TEST(PrintDialogFile, ANamedPipeOrADeviceIsRefusedWithWhatItIs) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString pipe = folder.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // A device of the test's own (the null device's numbers), never the
    // system's: a failure would replace it.
    const QString device = folder.filePath(QStringLiteral("device.pdf"));
    const bool devices = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_TRUE(QFile::link(pipe, folder.filePath(QStringLiteral("to-pipe.pdf"))));
    if (devices) ASSERT_TRUE(QFile::link(device, folder.filePath(QStringLiteral("to-device.pdf"))));
    struct Case {
        const char* chosen;
        const char* said;   // after the name
    };
    const QString native = QDir::toNativeSeparators(folder.path());
    for (const Case c : {Case{"pipe.pdf", " is a named pipe (FIFO), not a file"},
                         Case{"to-pipe.pdf", " (a link to %1/pipe.pdf) is a named pipe (FIFO), not a file"},
                         Case{"device.pdf", " is a device, not a file"},
                         Case{"to-device.pdf", " (a link to %1/device.pdf) is a device, not a file"}}) {
        SCOPED_TRACE(c.chosen);
        const QString chosen = folder.filePath(QString::fromLatin1(c.chosen));
        if (!QFileInfo(chosen).isSymLink() && !QFileInfo::exists(chosen)) continue;   // no device without root
        const QString expected = QDir::toNativeSeparators(chosen) + QString::fromLatin1(c.said).arg(native) +
                                 QStringLiteral(": nothing is written to it. Choose the name of a file.");
        {
            ScriptedPrompter p;
            EXPECT_FALSE(printOn(chosen));
            ASSERT_EQ(p.messages.size(), 1u);
            EXPECT_EQ(p.messages[0].text, expected);
        }
        ScriptedPrompter p;
        p.file(chosen).file(QString());
        FileRequest request;
        request.title = QStringLiteral("Save as PDF");
        EXPECT_FALSE(chooseFileToWrite(request, QStringLiteral(".pdf"), nullptr));
        EXPECT_EQ(p.fileRequests.size(), 2u);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text, expected);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (devices) {
        ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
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
