// The embedded database engine's locks on its files belong to it alone:
// another handle of the same files opened and closed in this process (a
// file chooser's listing, a header read, a copy) leaves them, so that
// another program that opens and closes the database does not take itself
// for the last one and remove the -wal file this program still writes to.
// Several connections of this process to one file share the locks as they
// always did, and the locks conflict with other programs' as before.
#include "held_locks.h"
#include "qt_print.h"
#include "platform/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tsl::platform;
using tsl::test::databaseLocks;
using tsl::test::heldLockKinds;
using tsl::test::heldLocks;
using tsl::test::openDescriptors;

namespace {

// What another program built on the engine alone (its own POSIX locks)
// printed, or "failed: ..." with what it said.
std::string otherProgram(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(OTHER_PROGRAM), args);
    if (!p.waitForFinished(30000)) return "failed: no answer";
    const QByteArray out = p.readAllStandardOutput().trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "failed: " + p.readAllStandardError().trimmed().toStdString();
    return out.toStdString();
}

// Another program that holds the database open (holding what `sql` took)
// until it is let go; what it printed before it held.
QByteArray startHolding(QProcess& other, const QString& file, const QStringList& sql) {
    other.start(QStringLiteral(OTHER_PROGRAM), QStringList{QStringLiteral("-hold"), file} + sql);
    QByteArray out;
    while (!out.endsWith("held\n") && other.waitForReadyRead(30000)) out += other.readAllStandardOutput();
    return out;
}

::testing::AssertionResult letGo(QProcess& other) {
    other.write("\n");
    if (!other.waitForFinished(30000)) return ::testing::AssertionFailure() << "the other program does not end";
    if (other.exitCode() != 0) return ::testing::AssertionFailure() << other.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// Reads the first bytes of `path` through a handle of its own and closes
// it, as a type probe, a header read or a copy does.
QByteArray readAndClose(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(100);
}

// Root writes files whatever their mode: this thread gives that up while
// the object lives (nothing to do for another account).
class WithoutOverride {
public:
    WithoutOverride() : ok_(set(false)) {}
    ~WithoutOverride() { set(true); }
    bool ok() const { return ok_; }

private:
    static bool set(bool on) {
        if (::geteuid() != 0) return true;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        const unsigned bit = 1u << CAP_DAC_OVERRIDE;
        data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    bool ok_;
};

class SqliteLocks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = QDir(dir_.path()).filePath(QStringLiteral("lab.db"));
    }
    QString wal() const { return file_ + QStringLiteral("-wal"); }
    QString shm() const { return file_ + QStringLiteral("-shm"); }
    std::string rows() { return otherProgram({file_, QStringLiteral("SELECT who FROM t ORDER BY who")}); }

    QTemporaryDir dir_;
    QString file_;
};

} // namespace

TEST_F(SqliteLocks, OtherHandlesOfTheFilesLeaveTheLocksAndTheLogAndTheSavesAfterThem) {
    auto db = Database::openSqliteFile(file_, true);
    db->exec(QStringLiteral("CREATE TABLE zv.t (who TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('mine-1')"));
    const QStringList held = databaseLocks(file_);
    // The engine's shared lock on the database and its own on the -shm file.
    ASSERT_TRUE(held.filter(QStringLiteral("db: READ")).size() >= 1) << held.join(", ").toStdString();
    ASSERT_TRUE(held.filter(QStringLiteral("shm: READ")).size() >= 1) << held.join(", ").toStdString();

    for (const QString& name : {file_, wal(), shm()}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(readAndClose(name).isEmpty());
        // Opened for writing too, as a copy over it or a check of rights.
        QFile(name).open(QIODevice::ReadWrite);
        EXPECT_EQ(databaseLocks(file_), held);
    }

    // Another program opens, writes and closes the database: it is not the
    // last one, so the log stays, and this program's later save goes where
    // everyone reads it.
    EXPECT_EQ(otherProgram({file_, QStringLiteral("INSERT INTO t VALUES ('other')")}), std::string());
    EXPECT_TRUE(QFileInfo::exists(wal()));
    db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('mine-2')"));
    EXPECT_EQ(rows(), "mine-1\nmine-2\nother");
    EXPECT_EQ(databaseLocks(file_), held);

    // The last one closes: nothing of the files is left open or locked here.
    db.reset();
    EXPECT_TRUE(heldLocks(file_).isEmpty());
    EXPECT_EQ(openDescriptors(file_), 0);
    EXPECT_FALSE(QFileInfo::exists(wal())) << "the last program takes the log away";
    EXPECT_EQ(rows(), "mine-1\nmine-2\nother");
}

// Two connections of this process to one file share its locks as one
// program's: each sees what the other wrote, a write transaction of one
// keeps the other's out, one closed leaves the other's locks, and another
// program's lock keeps them both out, theirs it.
TEST_F(SqliteLocks, TwoConnectionsOfThisProgramShareTheLocksOfOneFile) {
    auto a = Database::openSqliteFile(file_, true);
    a->exec(QStringLiteral("CREATE TABLE zv.t (who TEXT)"));
    auto b = Database::openSqliteFile(file_, false);
    a->exec(QStringLiteral("INSERT INTO zv.t VALUES ('a')"));
    EXPECT_EQ(b->scalar(QStringLiteral("SELECT count(*) FROM zv.t")).toInt(), 1);
    {
        auto tx = a->tryBegin(1000);
        ASSERT_TRUE(tx);
        a->exec(QStringLiteral("INSERT INTO zv.t VALUES ('a2')"));
        EXPECT_FALSE(b->tryBegin(0)) << "the write lock of one connection keeps the other out";
        EXPECT_EQ(otherProgram({QStringLiteral("-wait"), QStringLiteral("200"), file_,
                                QStringLiteral("INSERT INTO t VALUES ('other')")}),
                  "failed: database is locked");
        tx->commit();
    }
    {
        auto tx = b->tryBegin(1000);
        ASSERT_TRUE(tx);
        b->exec(QStringLiteral("INSERT INTO zv.t VALUES ('b')"));
        tx->commit();
    }
    EXPECT_EQ(a->scalar(QStringLiteral("SELECT count(*) FROM zv.t")).toInt(), 3);

    // Another program's write transaction keeps both out until it ends.
    QProcess other;
    ASSERT_EQ(startHolding(other, file_, {QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("INSERT INTO t VALUES ('other')")}),
              QByteArray("held\n"));
    EXPECT_FALSE(a->tryBegin(50));
    EXPECT_FALSE(b->tryBegin(50));
    ASSERT_TRUE(letGo(other));   // closed without COMMIT: its row is not kept

    const QStringList held = databaseLocks(file_);
    a.reset();
    EXPECT_EQ(databaseLocks(file_), held) << "one connection closed, the other's locks stay";
    EXPECT_EQ(otherProgram({file_, QStringLiteral("INSERT INTO t VALUES ('other-2')")}), std::string());
    EXPECT_TRUE(QFileInfo::exists(wal()));
    b->exec(QStringLiteral("INSERT INTO zv.t VALUES ('b2')"));
    EXPECT_EQ(rows(), "a\na2\nb\nb2\nother-2");
    b.reset();
    EXPECT_TRUE(heldLocks(file_).isEmpty());
    EXPECT_EQ(openDescriptors(file_), 0);
    EXPECT_FALSE(QFileInfo::exists(wal()));
}

// A connection that could only read the file (its mode then) locks it
// first; once the file may be written, a connection that writes takes the
// locks over without a moment between: the last one to close still takes
// the write lock that lets it fold the log into the file and remove it.
TEST_F(SqliteLocks, AWriterAfterAReaderOfAFileItMayNotWriteTakesItsLocksOver) {
    {
        auto made = Database::openSqliteFile(file_, true);
        made->exec(QStringLiteral("CREATE TABLE zv.t (who TEXT)"));
        made->exec(QStringLiteral("INSERT INTO zv.t VALUES ('first')"));
    }
    // Another program has the database open, with its -shm file: the
    // reader opens it the ordinary way, read-only.
    QProcess other;
    ASSERT_EQ(startHolding(other, file_, {QStringLiteral("SELECT count(*) FROM t")}), QByteArray("1\nheld\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(file_).constData(), 0444), 0);
    std::shared_ptr<Database> reader;
    {
        WithoutOverride user;
        ASSERT_TRUE(user.ok());
        reader = Database::openSqliteFile(file_, false);
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM zv.t")).toInt(), 1);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file_).constData(), 0644), 0);
    auto writer = Database::openSqliteFile(file_, false);
    writer->exec(QStringLiteral("INSERT INTO zv.t VALUES ('second')"));
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM zv.t")).toInt(), 2);
    reader.reset();
    ASSERT_TRUE(letGo(other));
    EXPECT_TRUE(QFileInfo::exists(wal()));

    writer.reset();
    EXPECT_FALSE(QFileInfo::exists(wal())) << "the last connection took the write lock and folded the log in";
    EXPECT_TRUE(heldLocks(file_).isEmpty());
    EXPECT_EQ(openDescriptors(file_), 0);
    EXPECT_EQ(rows(), "first\nsecond");
}

// A file system that refuses open-file-description locks for one database
// file: that file alone is locked with locks of the process, whichever
// database this program opened first, and its connection says so with the
// system's refusal and what it risks; the other database keeps its OFD
// locks and says nothing. Both read and write, and each still keeps
// another program out while it writes.
TEST_F(SqliteLocks, AFileSystemThatRefusesOfdLocksIsDecidedForThatFileAlone) {
    const QString refusing = QDir(dir_.path()).filePath(QStringLiteral("refusing.db"));
    for (const bool refusingFirst : {true, false}) {
        SCOPED_TRACE(refusingFirst ? "the refusing file opened first" : "the other file opened first");
        QFile::remove(refusing);
        QFile::remove(file_);
        Database::refuseOpenFileDescriptionLocks(
            [&](const QString& name) { return name.startsWith(refusing); });
        std::shared_ptr<Database> refused, other;
        if (refusingFirst) refused = Database::openSqliteFile(refusing, true);
        other = Database::openSqliteFile(file_, true);
        if (!refusingFirst) refused = Database::openSqliteFile(refusing, true);
        // (A new database's -shm is made with its first table.)
        for (const auto& db : {refused, other}) {
            db->exec(QStringLiteral("CREATE TABLE zv.t (who TEXT)"));
            db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('mine')"));
        }
        Database::refuseOpenFileDescriptionLocks({});
        EXPECT_EQ(heldLockKinds(refusing), QStringList{QStringLiteral("POSIX")});
        EXPECT_EQ(heldLockKinds(refusing + QStringLiteral("-shm")), QStringList{QStringLiteral("POSIX")});
        EXPECT_EQ(heldLockKinds(file_), QStringList{QStringLiteral("OFDLCK")});
        EXPECT_EQ(heldLockKinds(shm()), QStringList{QStringLiteral("OFDLCK")});

        EXPECT_EQ(refused->sqliteLockNotice(),
                  QStringLiteral("The file system of the database file %1 refuses open-file-description locks "
                                 "(Invalid argument), so this program locks that file with locks of the process "
                                 "instead. The system drops those whenever the program opens and closes the file in "
                                 "any other way (a file chooser showing its folder, for one): another program that "
                                 "then closes the database takes its write-ahead log away, and what this program "
                                 "saves after that is lost. While the database is on this file system, use it from "
                                 "one program at a time.")
                      .arg(refusing));
        EXPECT_TRUE(other->sqliteLockNotice().isEmpty());

        // Each still keeps another program out while it writes.
        for (const auto& [db, name] : {std::pair{refused, refusing}, std::pair{other, file_}}) {
            auto tx = db->tryBegin(1000);
            ASSERT_TRUE(tx);
            EXPECT_EQ(otherProgram({QStringLiteral("-wait"), QStringLiteral("200"), name,
                                    QStringLiteral("INSERT INTO t VALUES ('other')")}),
                      "failed: database is locked")
                << name.toStdString();
            tx->commit();
        }
        refused.reset();
        other.reset();
        EXPECT_EQ(otherProgram({refusing, QStringLiteral("SELECT who FROM t")}), "mine");
        EXPECT_EQ(rows(), "mine");
        EXPECT_TRUE(heldLocks(refusing).isEmpty());
        EXPECT_EQ(openDescriptors(refusing), 0);
    }
}
