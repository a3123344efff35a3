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

using namespace tsl::platform;
using tsl::test::DbTest;

namespace {

// The README's backup commands of a SQLite database ("sqlite3 FILE
// "COMMAND""), in the order it gives them.
QList<QStringList> readmeBackupCommands() {
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("## Backups"));
    const qsizetype to = text.indexOf(QStringLiteral("\n## "), from + 1);
    if (from < 0)
        return {};
    QList<QStringList> commands;
    static const QRegularExpression line(QStringLiteral("^    sqlite3 (\\S+) \"([^\"]+)\"$"),
                                         QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(text.mid(from, to < 0 ? -1 : to - from)))
        commands << QStringList{m.captured(1), m.captured(2)};
    return commands;
}

} // namespace

class BackupTest : public DbTest {};

TEST_P(BackupTest, TheReadmesBackupHoldsTheRecordsStillInTheWriteAheadLog) {
    if (isPostgres()) GTEST_SKIP() << "pg_dump reads the server's own snapshot: nothing lies beside the database";
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "the sqlite3 command is not installed";
    const QList<QStringList> commands = readmeBackupCommands();
    ASSERT_EQ(commands.size(), 2) << "the README gives .backup and VACUUM INTO";
    EXPECT_TRUE(commands[0][1].startsWith(QStringLiteral(".backup ")));
    EXPECT_TRUE(commands[1][1].startsWith(QStringLiteral("VACUUM INTO ")));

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
    // A copy of the file alone lacks them (another process copies it: this
    // one's connection keeps its locks).
    const QString plain = tempPath() + QStringLiteral("/plain-copy.db");
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {file, plain}), 0);
    EXPECT_EQ(Database::openSqliteFile(plain, false)
                  ->scalar(QStringLiteral("SELECT count(*) FROM zv.results WHERE mtag = 'M-BACKUP'"))
                  .toInt(),
              0)
        << "the fixture's records were already in the database file";

    for (int k = 0; k < commands.size(); ++k) {
        SCOPED_TRACE(commands[k][1].toStdString());
        // The README's paths made this test's own.
        const QString copy = tempPath() + QStringLiteral("/backup-%1.db").arg(k);
        QString command = commands[k][1];
        static const QRegularExpression target(QStringLiteral("/srv/backup/\\S+?\\.db"));
        ASSERT_TRUE(command.contains(target)) << command.toStdString();
        command.replace(target, copy);
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {file, command});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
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
