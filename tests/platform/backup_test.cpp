// The README's backup of a SQLite database, run as it stands there while a
// program holds the database open with its latest records still in the
// -wal file beside it.
#include "db_fixture.h"
#include "platform/database.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

// The README's backups of a SQLite database: each block of commands that
// runs sqlite3 (with the lines that give the copy the database file's group
// and mode), in the order it gives them.
QList<QStringList> readmeBackupCommands() {
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("## Backups"));
    const qsizetype to = text.indexOf(QStringLiteral("**PostgreSQL.**"), from + 1);
    if (from < 0)
        return {};
    QList<QStringList> blocks;
    QStringList block;
    for (const QString& line : text.mid(from, to < 0 ? -1 : to - from).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("    "))) {
            block << line.mid(4);
            continue;
        }
        if (block.join(QLatin1Char('\n')).contains(QStringLiteral("sqlite3 "))) blocks << block;
        block.clear();
    }
    return blocks;
}

} // namespace

class BackupTest : public DbTest {};

TEST_P(BackupTest, TheReadmesBackupHoldsTheRecordsStillInTheWriteAheadLog) {
    if (isPostgres()) GTEST_SKIP() << "pg_dump reads the server's own snapshot: nothing lies beside the database";
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "the sqlite3 command is not installed";
    const QList<QStringList> blocks = readmeBackupCommands();
    ASSERT_EQ(blocks.size(), 2) << "the README gives .backup and VACUUM INTO";
    EXPECT_TRUE(blocks[0].join('\n').contains(QStringLiteral("\".backup ")));
    EXPECT_TRUE(blocks[1].join('\n').contains(QStringLiteral("\"VACUUM INTO ")));

    // A program at work: its connection open, the day's records written.
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const int before = db->scalar(QStringLiteral("SELECT count(*) FROM zv.results")).toInt();
    {
        auto tx = db->begin();
        for (int row = 1; row <= 25; ++row)
            db->exec(QStringLiteral("INSERT INTO zv.results (row_num, mtag, ctag) VALUES (?, 'M-BACKUP', 'C-BACKUP')"),
                     {row});
        tx.commit();
    }
    const QString file = sqlitePath();
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << "the records are not in the -wal file";
    // The laboratory's modes: the database its group's only.
    constexpr int kLabGroup = 47011;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, kLabGroup), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
    // A copy of the file alone lacks them (another process copies it: this
    // one's connection keeps its locks).
    const QString plain = tempPath() + QStringLiteral("/plain-copy.db");
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {file, plain}), 0);
    EXPECT_EQ(Database::openSqliteFile(plain, false)
                  ->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE mtag = 'M-BACKUP'"))
                  .toInt(),
              0)
        << "the fixture's records were already in the database file";

    for (int k = 0; k < blocks.size(); ++k) {
        SCOPED_TRACE(blocks[k].join('\n').toStdString());
        // The README's paths made this test's own; run as written, by a
        // shell of root's umask.
        const QString copy = tempPath() + QStringLiteral("/backup-%1.db").arg(k);
        QString script = blocks[k].join(QLatin1Char('\n'));
        static const QRegularExpression target(QStringLiteral("/srv/backup/\\S+?\\.db"));
        ASSERT_TRUE(script.contains(target)) << script.toStdString();
        script.replace(target, copy);
        script.replace(QStringLiteral("/srv/lab/tessaly.db"), file);
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral("-e"), QStringLiteral("-c"), QStringLiteral("umask 022\n") + script});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The copy holds the password hashes: the database file's group and
        // mode, never every account's.
        struct stat made {}, original {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &made), 0);
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &original), 0);
        EXPECT_EQ(made.st_mode & 07777, mode_t(0660)) << std::oct << (made.st_mode & 07777);
        EXPECT_EQ(made.st_gid, original.st_gid);
        auto restored = Database::openSqliteFile(copy, false);
        EXPECT_EQ(restored->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE mtag = 'M-BACKUP'")).toInt(),
                  25);
        EXPECT_EQ(restored->scalar(QStringLiteral("SELECT count(*) FROM zv.results")).toInt(), before + 25);
        EXPECT_EQ(restored->scalar(QStringLiteral("PRAGMA zv.integrity_check")).toString(), QStringLiteral("ok"));
    }
    // The program goes on writing meanwhile.
    EXPECT_NO_THROW(db->exec(QStringLiteral("INSERT INTO zv.results (row_num, mtag, ctag) VALUES (26, 'M-BACKUP', "
                                            "'C-BACKUP')")));
}

TSL_DB_TEST_SUITE(BackupTest);
