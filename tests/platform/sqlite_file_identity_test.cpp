// A write goes only to the files of the database that the engine has open:
// the database moved to another folder, replaced by another file, or its
// -shm deleted (and made again by another program that then committed) while
// the connection is open refuses the next write, in a transaction or not,
// naming the file and that the program must be started again; nothing is
// written, and what the other program committed stays. With the files back
// as they were, the connection writes again. (A server keeps its own files:
// SQLite only.)
#include "platform/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace tsl::platform;

namespace {

// What another program built on the engine alone printed, or "failed: ...".
std::string otherProgram(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(OTHER_PROGRAM), args);
    if (!p.waitForFinished(30000)) return "failed: no answer";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "failed: " + p.readAllStandardError().trimmed().toStdString();
    return p.readAllStandardOutput().trimmed().toStdString();
}

bool rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

const QString kTail = QStringLiteral(" What this program wrote now would go where no other program reads it. Close the "
                                     "program and start it again; never move, replace or delete the files of a "
                                     "database in use.");

// The refusal of a write, or "written".
QString refusalOf(const std::function<void()>& write) {
    try {
        write();
        return QStringLiteral("written");
    } catch (const DbException& e) {
        if (!databaseFilesReplaced(e)) return QStringLiteral("another failure: ") + e.message();
        return e.message();
    }
}

class DatabaseFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = QDir(dir_.path()).filePath(QStringLiteral("lab.db"));
        db_ = Database::openSqliteFile(file_, true);
        db_->exec(QStringLiteral("CREATE TABLE zv.t (who TEXT)"));
        db_->exec(QStringLiteral("INSERT INTO zv.t VALUES ('mine-1')"));
        ASSERT_TRUE(QFileInfo::exists(file_ + QStringLiteral("-wal")));
        ASSERT_TRUE(QFileInfo::exists(file_ + QStringLiteral("-shm")));
    }
    // Each way a program writes: a statement of its own, a write
    // transaction, one that waits for the write lock.
    void expectEveryWriteRefused(const QString& sentence) {
        const QString expected = QStringLiteral("Nothing was written. ") + sentence + kTail;
        EXPECT_EQ(refusalOf([&] { db_->exec(QStringLiteral("INSERT INTO zv.t VALUES ('lost-1')")); }), expected);
        EXPECT_EQ(refusalOf([&] {
                      auto tx = db_->begin();
                      db_->exec(QStringLiteral("INSERT INTO zv.t VALUES ('lost-2')"));
                      tx.commit();
                  }),
                  expected);
        EXPECT_EQ(refusalOf([&] {
                      auto tx = db_->tryBegin(1000);
                      ASSERT_TRUE(tx);
                      db_->exec(QStringLiteral("INSERT INTO zv.t VALUES ('lost-3')"));
                      tx->commit();
                  }),
                  expected);
        EXPECT_FALSE(db_->inTransaction());
    }
    std::string rows(const QString& file) {
        return otherProgram({file, QStringLiteral("SELECT who FROM t ORDER BY who")});
    }

    QTemporaryDir dir_;
    QString file_;
    std::shared_ptr<Database> db_;
};

} // namespace

// Moved to another folder (the -wal and -shm left behind): refused; moved
// back, the same connection writes.
TEST_F(DatabaseFiles, ADatabaseMovedToAnotherFolderIsNotWrittenTo) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("moved")));
    const QString moved = QDir(dir_.path()).filePath(QStringLiteral("moved/lab.db"));
    ASSERT_TRUE(rename(file_, moved));
    expectEveryWriteRefused(QStringLiteral("The database file %1 is no longer there: it was moved, renamed or deleted "
                                           "while this program had it open.")
                                .arg(file_));
    ASSERT_TRUE(rename(moved, file_));
    EXPECT_EQ(refusalOf([&] { db_->exec(QStringLiteral("INSERT INTO zv.t VALUES ('mine-2')")); }),
              QStringLiteral("written"));
    db_.reset();
    EXPECT_EQ(rows(file_), "mine-1\nmine-2");
}

// Another file put in its place (a copy of another database): refused.
TEST_F(DatabaseFiles, ADatabaseReplacedByAnotherFileIsNotWrittenTo) {
    const QString other = QDir(dir_.path()).filePath(QStringLiteral("other.db"));
    {
        auto made = Database::openSqliteFile(other, true);
        made->exec(QStringLiteral("CREATE TABLE zv.t (who TEXT)"));
        made->exec(QStringLiteral("INSERT INTO zv.t VALUES ('other')"));
    }
    ASSERT_TRUE(rename(other, file_));
    expectEveryWriteRefused(
        QStringLiteral("The database file %1 was replaced by another file while this program had it open.").arg(file_));
    db_.reset();
    EXPECT_EQ(QString::fromStdString(rows(file_)).contains(QLatin1String("lost")), false);
}

// The -shm deleted by hand: refused; then another program opens the
// database (a new -shm) and commits: still refused, and what that program
// committed stays, with nothing of this one's refused writes.
TEST_F(DatabaseFiles, ADeletedShmIsNotWrittenThroughAndAnotherProgramsCommitStays) {
    const QString shm = file_ + QStringLiteral("-shm");
    ASSERT_TRUE(QFile::remove(shm));
    expectEveryWriteRefused(QStringLiteral("The file %1, which the database keeps beside its file while it is in use, "
                                           "was deleted while this program had the database open.")
                                .arg(shm));
    ASSERT_EQ(otherProgram({file_, QStringLiteral("INSERT INTO t VALUES ('account added')")}), std::string());
    ASSERT_TRUE(QFileInfo::exists(shm));
    expectEveryWriteRefused(QStringLiteral("The file %1, which the database keeps beside its file while it is in use, "
                                           "was deleted and made again while this program had the database open.")
                                .arg(shm));
    EXPECT_EQ(rows(file_), "account added\nmine-1");
    // Closed, the program does not fold in the -wal as its own -shm knew
    // it: what the other program committed stays.
    db_.reset();
    EXPECT_EQ(rows(file_), "account added\nmine-1");
}
