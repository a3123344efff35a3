// One SQLite database for several Unix accounts, set up as the README says:
// a group of the laboratory, a folder of that group with the set-group-ID
// bit, the database file made by tessaly-db (rw-rw----). The second account
// saves while the first one's program holds the database open. Without the
// set-group-ID bit the first program's -shm file is of its own group: the
// second account can only read, and is told which file keeps it from
// writing, with the file's owner, group and mode. The accounts are numbers
// without a name (setpriv), so nothing is added to the system's users.
#include "platform/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

// The child program as account uid (its own group uid, and the laboratory's
// group), with the users' umask of the README.
std::unique_ptr<QProcess> startAs(int uid, const QString& file, const QString& action) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(setprivPath());
    p->setArguments({QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                     QStringLiteral("--groups=%1").arg(kLabGroup), QStringLiteral("--"), QStringLiteral("sh"),
                     QStringLiteral("-c"), QStringLiteral("umask 0007 && exec \"$0\" \"$@\""),
                     QStringLiteral(ACCOUNT_CHILD), file, action});
    p->start();
    return p;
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

// A folder without the set-group-ID bit: the first program's -shm file is of
// that account's own group, so the second account may only read. It is told
// so when it opens the database (the file, its owner, group and mode), and
// its save is refused, naming the same file.
TEST_F(SharedSqliteAccounts, ASideFileOfAnotherAccountsGroupIsNamedWhenTheDatabaseCanOnlyBeRead) {
    const QString file = makeLab(QStringLiteral("plain"), 0770);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, kLabGroup), 0);
    auto first = startAs(kFirst, file, QStringLiteral("hold"));
    EXPECT_EQ(readLine(*first), QStringLiteral("cause:"));
    ASSERT_EQ(readLine(*first), QStringLiteral("ready"));
    EXPECT_EQ(rightsOf(file + QStringLiteral("-shm")).gid, gid_t(kFirst));

    auto second = startAs(kSecond, file, QStringLiteral("save"));
    const QString cause = readLine(*second);
    EXPECT_EQ(cause, QStringLiteral("cause: This account (%1) may not write the database's file %2-shm (owner %3, "
                                    "group %3, mode rw-rw----), which the program of the account that made it keeps "
                                    "beside the database: the folder needs the set-group-ID bit of the laboratory's "
                                    "group.")
                         .arg(kSecond)
                         .arg(file)
                         .arg(kFirst));
    EXPECT_TRUE(readLine(*second).startsWith(QStringLiteral("refused:")));
    second->waitForFinished(20000);
    first->closeWriteChannel();
    EXPECT_TRUE(first->waitForFinished(20000));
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
                                                   "/srv/lab/tessaly.db (owner jsmith, group lab, mode rw-r-----)."));
    c.kind = ReadOnlyCause::Kind::Folder;
    c.path = QStringLiteral("/srv/lab");
    EXPECT_EQ(readOnlyCauseText(c), QStringLiteral("This account (tmiller) may not write the database's folder "
                                                   "/srv/lab (owner jsmith, group lab, mode rw-r-----)."));
    c.kind = ReadOnlyCause::Kind::None;
    EXPECT_TRUE(readOnlyCauseText(c).isEmpty());
    // A file this account may write has no cause.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("a.db"));
    Database::openSqliteFile(db, true).reset();
    EXPECT_EQ(sqliteReadOnlyCause(db).kind, ReadOnlyCause::Kind::None);
}
