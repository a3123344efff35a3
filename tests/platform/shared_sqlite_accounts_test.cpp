// One SQLite database for several Unix accounts, set up as the README says:
// a group of the laboratory, a folder of that group with the set-group-ID
// bit, the database file made by tessaly-db (rw-rw----). The second account
// saves while the first one's program holds the database open. Without the
// set-group-ID bit the first program's -shm and -wal files are of its own
// group: the second account can only read, and is told which files keep it
// from writing, with their owner, group and mode. The accounts are numbers
// without a name (setpriv), so nothing is added to the system's users; what
// they run is a copy in the test's own folder, which every account may
// enter, wherever the build is.
#include "platform/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::platform;

namespace {

constexpr int kLabGroup = 47011;
constexpr int kFirst = 47001;
constexpr int kSecond = 47002;

QString setprivPath() {
    for (const char* p : {"/usr/bin/setpriv", "/bin/setpriv"})
        if (QFileInfo::exists(QString::fromLatin1(p))) return QString::fromLatin1(p);
    return {};
}

// The child program that the other accounts run: a copy in the test's own
// folder, which they may enter (the build folder may be one that only its
// owner enters, such as a clone in root's home). Set by the fixture.
QString g_child;

// The child program as account uid (its own group uid, and the laboratory's
// group), with the users' umask of the README.
std::unique_ptr<QProcess> startAs(int uid, const QString& file, const QString& action) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(setprivPath());
    p->setWorkingDirectory(QFileInfo(g_child).absolutePath());
    p->setArguments({QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                     QStringLiteral("--groups=%1").arg(kLabGroup), QStringLiteral("--"), QStringLiteral("sh"),
                     QStringLiteral("-c"), QStringLiteral("umask 0007 && exec \"$0\" \"$@\""), g_child, file,
                     action});
    p->start();
    return p;
}

// The child program with the privileges given to setpriv (an account and
// its groups), its answer (its lines).
QString runChild(const QStringList& privileges, const QString& file, const QString& action) {
    QProcess p;
    p.setProgram(setprivPath());
    p.setWorkingDirectory(QFileInfo(g_child).absolutePath());
    p.setArguments(privileges + QStringList{QStringLiteral("--"), g_child, file, action});
    p.start();
    if (!p.waitForFinished(60000)) return QStringLiteral("(no answer)");
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The first folder on the way to `path` (itself included) that accounts
// other than its owner and group may not pass; empty when there is none.
QString closedToOthers(const QString& path) {
    QString at = QFileInfo(path).absoluteFilePath();
    for (;;) {
        struct stat s {};
        if (::stat(QFile::encodeName(at).constData(), &s) != 0 || (s.st_mode & S_IXOTH) == 0) return at;
        if (at == QLatin1String("/")) return {};
        at = QFileInfo(at).absolutePath();
    }
}

QString readLine(QProcess& p) {
    while (!p.canReadLine())
        if (!p.waitForReadyRead(20000)) return QStringLiteral("(no answer: ") + QString::fromLocal8Bit(p.readAllStandardError()) + QLatin1Char(')');
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

struct FileRights {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

FileRights rightsOf(const QString& path) {
    struct stat s {};
    ::stat(QFile::encodeName(path).constData(), &s);
    return {s.st_uid, s.st_gid, mode_t(s.st_mode & 07777)};
}

class SharedSqliteAccounts : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "acting as two Unix accounts needs root (setpriv)";
        if (setprivPath().isEmpty()) GTEST_SKIP() << "setpriv is not installed";
        if (!QFileInfo::exists(tool())) GTEST_SKIP() << "tessaly-db is not built next to the tests";
        ASSERT_TRUE(base_.isValid());
        // The accounts pass through the test's folder to the laboratory's.
        ASSERT_EQ(::chmod(QFile::encodeName(base_.path()).constData(), 0755), 0);
        if (const QString closed = closedToOthers(base_.path()); !closed.isEmpty())
            GTEST_SKIP() << "the other accounts may not enter " << closed.toStdString()
                         << ", on the way to the test's folder (the system's temporary folder)";
        // What they run is put where they may reach it: the child program
        // (it needs no library or file of the build), readable and runnable
        // by every account.
        g_child = base_.filePath(QStringLiteral("sqlite_account_child"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ACCOUNT_CHILD), g_child));
        ASSERT_EQ(::chmod(QFile::encodeName(g_child).constData(), 0755), 0);
    }
    static QString tool() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaly-db"); }

    // The laboratory's folder of the group, and the database made in it by
    // the administrator (root) with tessaly-db.
    QString makeLab(const QString& name, mode_t folderMode) {
        const QString folder = base_.filePath(name);
        EXPECT_TRUE(QDir().mkdir(folder));
        EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kLabGroup), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
        const QString file = folder + QStringLiteral("/tessaly.db");
        QProcess p;
        p.start(tool(), {QStringLiteral("create"), QStringLiteral("--sqlite"), file, QStringLiteral("--demo")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return file;
    }

    QTemporaryDir base_;
};

} // namespace

TEST_F(SharedSqliteAccounts, TheSecondAccountSavesWhileTheFirstsProgramIsOpen) {
    const QString file = makeLab(QStringLiteral("lab"), 02770);
    // The file holds the accounts' password hashes: its group's only.
    const FileRights made = rightsOf(file);
    EXPECT_EQ(made.mode, mode_t(0660)) << std::oct << made.mode;
    EXPECT_EQ(made.gid, gid_t(kLabGroup));

    auto first = startAs(kFirst, file, QStringLiteral("hold"));
    EXPECT_EQ(readLine(*first), QStringLiteral("cause:"));
    ASSERT_EQ(readLine(*first), QStringLiteral("ready"));
    // The first program made the files beside the database, in the folder's group.
    for (const char* side : {"-wal", "-shm"}) {
        const FileRights r = rightsOf(file + QLatin1String(side));
        EXPECT_EQ(r.uid, uid_t(kFirst)) << side;
        EXPECT_EQ(r.gid, gid_t(kLabGroup)) << side;
        EXPECT_EQ(r.mode, mode_t(0660)) << side << " " << std::oct << r.mode;
    }
    auto second = startAs(kSecond, file, QStringLiteral("save"));
    EXPECT_EQ(readLine(*second), QStringLiteral("cause:"));
    EXPECT_EQ(readLine(*second), QStringLiteral("saved"));
    second->waitForFinished(20000);
    first->closeWriteChannel();
    EXPECT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(Database::openSqliteFile(file, false)->scalar(QStringLiteral("SELECT dbname FROM zv.dbconfig")).toString(),
              QStringLiteral("Saved by ") + file);
}

// A folder without the set-group-ID bit: the first program's -shm and -wal
// files are of that account's own group, so the second account may only
// read. It is told so when it opens the database (both files, each with its
// owner, group and mode), and its save is refused.
TEST_F(SharedSqliteAccounts, ASideFileOfAnotherAccountsGroupIsNamedWhenTheDatabaseCanOnlyBeRead) {
    const QString file = makeLab(QStringLiteral("plain"), 0770);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, kLabGroup), 0);
    auto first = startAs(kFirst, file, QStringLiteral("hold"));
    EXPECT_EQ(readLine(*first), QStringLiteral("cause:"));
    ASSERT_EQ(readLine(*first), QStringLiteral("ready"));
    EXPECT_EQ(rightsOf(file + QStringLiteral("-shm")).gid, gid_t(kFirst));

    auto second = startAs(kSecond, file, QStringLiteral("save"));
    const QString cause = readLine(*second);
    const QString folder = QFileInfo(file).absolutePath();
    EXPECT_EQ(cause.toStdString(),
              QStringLiteral("cause: This account (%1) may not write the database's files %2-shm (owner %3, group %3, "
                             "mode rw-rw----) and %2-wal (owner %3, group %3, mode rw-rw----), which the programs of "
                             "the accounts that made them keep beside the database: the folder needs the "
                             "set-group-ID bit of the laboratory's group. Root mends it all with one command: chgrp "
                             "%4 %2-shm %2-wal && chmod 660 %2-shm %2-wal && chmod g+s %5")
                  .arg(kSecond)
                  .arg(file)
                  .arg(kFirst)
                  .arg(kLabGroup)
                  .arg(folder)
                  .toStdString());
    EXPECT_TRUE(readLine(*second).startsWith(QStringLiteral("refused:")));
    second->waitForFinished(20000);
    // The command, run while the first program still has the files open,
    // lets the second account save; files made later take the group.
    const QString command = cause.mid(cause.indexOf(QStringLiteral("with one command: ")) + 18);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}), 0) << command.toStdString();
    auto again = startAs(kSecond, file, QStringLiteral("save"));
    EXPECT_EQ(readLine(*again), QStringLiteral("cause:"));
    EXPECT_EQ(readLine(*again), QStringLiteral("saved"));
    again->waitForFinished(20000);
    first->closeWriteChannel();
    EXPECT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(rightsOf(folder).mode, mode_t(02770));
}

// The files beside the database keep the rights they were made with. While
// the database was its writer's alone (rw-r-----), that writer's program
// made the -wal and -shm so, in the laboratory's group (the folder passes
// it on), saved a record and ended without closing: the record is only in
// the -wal. Once the database is the group's again (rw-rw----), another
// account is told which file still is not (not the folder, which has the
// set-group-ID bit), with the command that gives it the database's mode:
// both files in one sentence, and the one command it names mends both; the
// record is kept.
TEST_F(SharedSqliteAccounts, ASideFileLeftWithAnOldModeIsNamedWithWhatMendsIt) {
    const QString file = makeLab(QStringLiteral("sides"), 02770);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kFirst, kLabGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    auto first = startAs(kFirst, file, QStringLiteral("save-hold"));
    EXPECT_EQ(readLine(*first), QStringLiteral("cause:"));
    ASSERT_EQ(readLine(*first), QStringLiteral("saved"));
    first->kill();   // ended without closing: what it saved stays in the -wal
    first->waitForFinished(20000);
    for (const char* side : {"-wal", "-shm"}) {
        const FileRights r = rightsOf(file + QLatin1String(side));
        EXPECT_EQ(r.mode, mode_t(0640)) << side << " " << std::oct << r.mode;
        EXPECT_EQ(r.gid, gid_t(kLabGroup)) << side;
    }
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);

    // The account is told of both files at once, with one command that
    // mends both; run, it does.
    const QString answer = runChild({QStringLiteral("--reuid=%1").arg(kSecond),
                                     QStringLiteral("--regid=%1").arg(kSecond),
                                     QStringLiteral("--groups=%1").arg(kLabGroup)},
                                    file, QStringLiteral("save"));
    const QString expected =
        QStringLiteral("This account (%1) may not write the database's files %2-shm (owner %3, group %4, mode "
                       "rw-r-----) and %2-wal (owner %3, group %4, mode rw-r-----), which the programs of the "
                       "accounts that made them keep beside the database and which may hold records not yet in the "
                       "database file (never remove them): they kept the rights they were made with, unlike the "
                       "database file (mode rw-rw----). Their owner or root mends them with one command: chmod 660 "
                       "%2-shm %2-wal")
            .arg(kSecond)
            .arg(file)
            .arg(kFirst)
            .arg(kLabGroup);
    EXPECT_TRUE(answer.contains(expected)) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("set-group-ID"))) << answer.toStdString();
    const QStringList told{answer};
    const QString command = answer.mid(answer.indexOf(QStringLiteral("with one command: ")) + 18).section(QLatin1Char('\n'), 0, 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}), 0) << command.toStdString();
    // Mended: the record saved before is there, and the account saves.
    const QStringList second = {QStringLiteral("--reuid=%1").arg(kSecond), QStringLiteral("--regid=%1").arg(kSecond),
                                QStringLiteral("--groups=%1").arg(kLabGroup)};
    EXPECT_EQ(runChild(second, file, QStringLiteral("read")), QStringLiteral("cause: \nread: Saved by ") + file);
    auto saving = startAs(kSecond, file, QStringLiteral("save"));
    EXPECT_EQ(readLine(*saving), QStringLiteral("cause:")) << told.join('\n').toStdString();
    EXPECT_EQ(readLine(*saving), QStringLiteral("saved"));
    saving->waitForFinished(20000);
}

// Files beside the database left with an old mode and a folder the group
// may not write: one message names both (the folder, which stops the
// account once the files are gone), with one command that mends it all.
// Run, it does: the account saves; then every program ends, the files
// beside the database go, and the account still saves, making them again.
TEST_F(SharedSqliteAccounts, EverythingThatStopsTheAccountIsNamedAtOnceWithOneCommand) {
    const QString file = makeLab(QStringLiteral("both"), 02770);
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kFirst, kLabGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    auto first = startAs(kFirst, file, QStringLiteral("save-hold"));
    EXPECT_EQ(readLine(*first), QStringLiteral("cause:"));
    ASSERT_EQ(readLine(*first), QStringLiteral("saved"));
    first->kill();   // what it saved stays in the -wal, of the old mode
    first->waitForFinished(20000);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02750), 0);

    const QStringList second = {QStringLiteral("--reuid=%1").arg(kSecond), QStringLiteral("--regid=%1").arg(kSecond),
                                QStringLiteral("--groups=%1").arg(kLabGroup)};
    const QString answer = runChild(second, file, QStringLiteral("save"));
    const QString expected =
        QStringLiteral("cause: This account (%1) may not write the database's files %2-shm (owner %3, group %4, mode "
                       "rw-r-----) and %2-wal (owner %3, group %4, mode rw-r-----), which the programs of the "
                       "accounts that made them keep beside the database and which may hold records not yet in the "
                       "database file (never remove them): they kept the rights they were made with, unlike the "
                       "database file (mode rw-rw----). This account (%1) may not write the database's folder %5 "
                       "(owner root, group %4, mode rwxr-s---), where the files beside the database are made again "
                       "once they are gone. Root mends it all with one command: chmod 660 %2-shm %2-wal && chmod "
                       "g+rwx %5\nrefused: ")
            .arg(kSecond)
            .arg(file)
            .arg(kFirst)
            .arg(kLabGroup)
            .arg(folder);
    EXPECT_TRUE(answer.startsWith(expected)) << answer.toStdString();
    const QString command = answer.mid(answer.indexOf(QStringLiteral("with one command: ")) + 18).section(QLatin1Char('\n'), 0, 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}), 0) << command.toStdString();

    EXPECT_EQ(runChild(second, file, QStringLiteral("save")), QStringLiteral("cause: \nsaved"));
    // That program was the last one: the files beside the database are gone
    // (as after a backup that removes them), and are made again.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
    EXPECT_EQ(runChild(second, file, QStringLiteral("save")), QStringLiteral("cause: \nsaved"));
    EXPECT_EQ(runChild(second, file, QStringLiteral("read")), QStringLiteral("cause: \nread: Saved by ") + file);
}

// The database file alone, of a mode that lets its group only read: the
// message gives the command too, and it mends it.
TEST_F(SharedSqliteAccounts, ADatabaseFileTheGroupMayOnlyReadIsNamedWithItsCommand) {
    const QString file = makeLab(QStringLiteral("file"), 02770);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kFirst, kLabGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const QStringList second = {QStringLiteral("--reuid=%1").arg(kSecond), QStringLiteral("--regid=%1").arg(kSecond),
                                QStringLiteral("--groups=%1").arg(kLabGroup)};
    const QString answer = runChild(second, file, QStringLiteral("save"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("cause: This account (%1) may not write the database file %2 (owner "
                                                 "%3, group %4, mode rw-r-----). Its owner or root mends it with one "
                                                 "command: chmod g+rw %2\n")
                                      .arg(kSecond)
                                      .arg(file)
                                      .arg(kFirst)
                                      .arg(kLabGroup)))
        << answer.toStdString();
    const QString command = answer.mid(answer.indexOf(QStringLiteral("with one command: ")) + 18).section(QLatin1Char('\n'), 0, 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}), 0) << command.toStdString();
    EXPECT_EQ(runChild(second, file, QStringLiteral("save")), QStringLiteral("cause: \nsaved"));
}

// An account that may not enter the laboratory's folder (not in its group)
// is told so, with the folder's owner, group and mode, not that the
// database does not exist. An account that the system lists in the group
// but whose programs started before it was added (root here, whose group
// in the system's list is the folder's, running without it and without its
// override of file modes) is told that it has the group's rights at its
// next log-in.
TEST_F(SharedSqliteAccounts, AFolderThatCannotBeEnteredIsNamed) {
    const QString file = makeLab(QStringLiteral("closed"), 02770);
    const QString folder = QFileInfo(file).absolutePath();
    const QString answer = runChild({QStringLiteral("--reuid=%1").arg(kSecond),
                                     QStringLiteral("--regid=%1").arg(kSecond), QStringLiteral("--clear-groups")},
                                    file, QStringLiteral("read"));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("failed: "))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("This account (%1) may not enter the folder %2 (owner root, group %3, "
                                               "mode rwxrws---), on the way to the database %4.")
                                    .arg(kSecond)
                                    .arg(folder)
                                    .arg(kLabGroup)
                                    .arg(file)))
        << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("does not exist"))) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("logs in again"))) << answer.toStdString();

    // The folder of root's own group in the system's list, another owner's.
    const passwd* root = ::getpwuid(0);
    ASSERT_TRUE(root);
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kFirst, root->pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    const QString later = runChild({QStringLiteral("--reuid=0"), QStringLiteral("--regid=%1").arg(kLabGroup),
                                    QStringLiteral("--clear-groups"), QStringLiteral("--inh-caps=-all"),
                                    QStringLiteral("--bounding-set=-all")},
                                   file, QStringLiteral("read"));
    EXPECT_TRUE(later.contains(QStringLiteral("may not enter the folder %1").arg(folder))) << later.toStdString();
    EXPECT_TRUE(later.contains(QStringLiteral("The system lists this account in the group %1, which this program does "
                                              "not have: the account was added to the group after it logged in, and "
                                              "has the group's rights once it logs in again.")
                                   .arg(QString::fromLocal8Bit(::getgrgid(root->pw_gid)->gr_name))))
        << later.toStdString();
}

// The causes as the rights of files of other modes and owners give them,
// without another account: the text names the file, owner, group and mode.
TEST(ReadOnlyCauses, TheTextNamesTheFileItsOwnerGroupAndMode) {
    ReadOnlyCause c;
    c.kind = ReadOnlyCause::Kind::File;
    c.path = QStringLiteral("/srv/lab/tessaly.db");
    c.owner = QStringLiteral("jsmith");
    c.group = QStringLiteral("lab");
    c.mode = QStringLiteral("rw-r-----");
    c.account = QStringLiteral("tmiller");
    EXPECT_EQ(readOnlyCauseText(c), QStringLiteral("This account (tmiller) may not write the database file "
                                                   "/srv/lab/tessaly.db (owner jsmith, group lab, mode rw-r-----). "
                                                   "Its owner or root mends it with one command: chmod g+rw "
                                                   "/srv/lab/tessaly.db"));
    c.kind = ReadOnlyCause::Kind::Folder;
    c.path = QStringLiteral("/srv/lab");
    c.mode = QStringLiteral("rwxr-x---");
    EXPECT_EQ(readOnlyCauseText(c), QStringLiteral("This account (tmiller) may not write the database's folder "
                                                   "/srv/lab (owner jsmith, group lab, mode rwxr-x---). Its owner or "
                                                   "root mends it with one command: chmod g+rwxs /srv/lab"));
    // The database file, the files beside it and the folder at once, of
    // other owners and groups, and an account the system does not list in
    // the laboratory's group: one message, one command (root's).
    {
        ReadOnlyCause all;
        all.kind = ReadOnlyCause::Kind::File;
        all.path = QStringLiteral("/srv/lab/t.db");
        all.owner = QStringLiteral("root");
        all.group = QStringLiteral("root");
        all.mode = QStringLiteral("rw-r--r--");
        all.account = QStringLiteral("tmiller");
        all.database = QStringLiteral("/srv/lab/t.db");
        all.databaseFile = ReadOnlyCause::Item{all.path, all.owner, all.group, all.mode, 0644, false};
        all.folder = ReadOnlyCause::Item{QStringLiteral("/srv/lab"), QStringLiteral("root"), QStringLiteral("root"),
                                         QStringLiteral("rwxr-xr-x"), 0755, false};
        all.folderOnceSideFilesGone = true;
        all.databaseMode = QStringLiteral("rw-r--r--");
        all.databaseOctal = QStringLiteral("644");
        all.sideFiles = {{QStringLiteral("/srv/lab/t.db-shm"), QStringLiteral("jsmith"), QStringLiteral("jsmith"),
                          QStringLiteral("rw-r--r--"), true}};
        all.laboratoryGroup = QStringLiteral("lab");
        all.accountInGroup = false;
        EXPECT_EQ(readOnlyCauseText(all).toStdString(),
                  "This account (tmiller) may not write the database file /srv/lab/t.db (owner root, group root, mode "
                  "rw-r--r--). This account (tmiller) may not write the database's file /srv/lab/t.db-shm (owner "
                  "jsmith, group jsmith, mode rw-r--r--), which the program of the account that made it keeps beside "
                  "the database and which may hold records not yet in the database file (never remove it). This "
                  "account (tmiller) may not write the database's folder /srv/lab (owner root, group root, mode rwxr-xr-x), where the files "
                  "beside the database are made again once they are gone. This account (tmiller) is not in the group "
                  "lab of the database's files: it has the group's rights once it logs in again after the command "
                  "below. Root mends it all with one command: chgrp lab /srv/lab/t.db /srv/lab/t.db-shm /srv/lab && "
                  "chmod g+rw /srv/lab/t.db && chmod 664 /srv/lab/t.db-shm && chmod g+rwxs /srv/lab && usermod -aG "
                  "lab tmiller");
    }
    // Both files beside the database, one of its maker's group because the
    // folder passes none on: one sentence, one command for both (a path with
    // a blank in quotes), and the folder's bit.
    c.kind = ReadOnlyCause::Kind::SideFile;
    c.databaseGroup = QStringLiteral("lab");
    c.databaseMode = QStringLiteral("rw-rw----");
    c.databaseOctal = QStringLiteral("660");
    c.sideFiles = {{QStringLiteral("/srv/my lab/t.db-shm"), QStringLiteral("jsmith"), QStringLiteral("jsmith"),
                    QStringLiteral("rw-rw----"), false},
                   {QStringLiteral("/srv/my lab/t.db-wal"), QStringLiteral("jsmith"), QStringLiteral("lab"),
                    QStringLiteral("rw-r-----"), true}};
    EXPECT_EQ(readOnlyCauseText(c).toStdString(),
              "This account (tmiller) may not write the database's files /srv/my lab/t.db-shm (owner jsmith, group "
              "jsmith, mode rw-rw----) and /srv/my lab/t.db-wal (owner jsmith, group lab, mode rw-r-----), which the "
              "programs of the accounts that made them keep beside the database and which may hold records not yet "
              "in the database file (never remove them): they kept the rights they were made with, unlike the "
              "database file (mode "
              "rw-rw----). The folder needs the set-group-ID bit of the laboratory's group too, so that the files "
              "made beside the database take that group. Root mends it all with one command: chgrp lab '/srv/my "
              "lab/t.db-shm' '/srv/my lab/t.db-wal' && chmod 660 '/srv/my lab/t.db-shm' '/srv/my lab/t.db-wal' && "
              "chmod g+s '/srv/my lab'");
    c.kind = ReadOnlyCause::Kind::None;
    EXPECT_TRUE(readOnlyCauseText(c).isEmpty());
    // A file this account may write has no cause.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    Database::openSqliteFile(db, true).reset();
    EXPECT_EQ(sqliteReadOnlyCause(db).kind, ReadOnlyCause::Kind::None);
}
