/*
 * Sets up a fresh database for each test, on SQLite or on the PostgreSQL cluster named by
 * TESSALY_TEST_PG, and points a private odbc.ini data source at it. Filled content comes from
 * templates keyed by a hash of the schema's generated statements: a SQLite file in the temp
 * folder, or a template database in the cluster, each built once and then copied for each test.
 * SetUp must run before makeDatabase, which a test may call only once. Helpers then make the
 * SQLite file unwritable in several ways, or make the server database read-only, and TearDown
 * undoes them, drops every database the test made and restores ODBCINI. The mount cases need root,
 * which smallFileSystems probes for.
 */
#include "db_fixture.h"

#include "core/state.h"
#include "schema/delete_patch.h"
#include "schema/own_tables.h"
#include "schema/standin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <cstring>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <functional>

namespace tsl::test {

using tsl::platform::Database;
using tsl::platform::DataSource;
using tsl::platform::DbException;
using tsl::platform::Engine;

namespace {

// Shared by all threads of the process; together with the pid and a random part it keeps generated
// names apart across threads and processes.
std::atomic<int> dbCounter{0};

// The index must be 0 to 3; the name goes into the template's file or database name, so each
// content gets its own template.
const char* contentName(int c) {
    static const char* names[] = {"empty", "standin", "demo", "demoown"};
    return names[c];
}

// For example, pid 4321, counter 7 and a random value whose low 24 bits are 0xa3f1 give
// "4321_7_00a3f1": six hex digits, zero-padded.
QString uniqueSuffix() {
    return QStringLiteral("%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++dbCounter)
        .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
}

// Connects with the cluster's own credentials, to the database named in the connection text unless
// one is given. It dereferences the optional unchecked, so only PostgreSQL cases may call it, and
// SetUp skips those when the variable is unset.
std::shared_ptr<Database> adminConnection(const QString& database = {}) {
    auto ci = platform::parseConnInfo(*testClusterConnInfo());
    if (!database.isEmpty())
        ci.server.database = database;
    return Database::open(ci.server, ci.user, ci.password);
}

// Fills a new database with the content; `owner` opens a connection as the
// System Manager (for Tessaly's own tables, which belong to zv).
void fill(Database& admin, int content, const std::function<std::shared_ptr<Database>()>& owner) {
    // Content 2 and 3 get demo data; only 3 gets the own tables and the delete patch, through a
    // second connection.
    schema::standin::CreateOptions opt;
    opt.demo = content >= 2;
    opt.sysMgrPassword = QStringLiteral("zv");
    schema::standin::create(admin, opt);
    if (content == 3) {
        auto zv = owner();
        schema::createAllOwnTables(*zv);
        schema::patchDeleteProcedures(*zv);
    }
}

// The key of a template: the statements that fill it, as generated (the
// stand-in schema's and demo data's, and for the own tables theirs and the
// delete patch's), so that a changed column type, trigger or default never
// meets an old template.
QString templateKey(int content) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(schema::standin::fingerprint().toUtf8());
    if (content == 3) {
        h.addData(schema::ownTablesFingerprint().toUtf8());
        h.addData(schema::deletePatchFingerprint().toUtf8());
    }
    // Only the first 16 hex digits (64 bits) of the SHA-1 are kept, enough to tell generated
    // schemas apart.
    return QString::fromLatin1(h.result().toHex().left(16));
}

// Builds under a unique temporary name and renames it into place, so another process never opens a
// half-filled template.
QString sqliteTemplate(int content) {
    const QString dir = QDir::tempPath() + QStringLiteral("/tessaly-test-templates");
    QDir().mkpath(dir);
    const QString path =
        QStringLiteral("%1/%2-%3.db").arg(dir, QString::fromLatin1(contentName(content)), templateKey(content));
    if (QFileInfo::exists(path))
        return path;
    const QString tmp = path + QStringLiteral(".tmp-") + uniqueSuffix();
    {
        auto db = Database::openSqliteFile(tmp, true);
        // SQLite has no separate roles, so the owner connection is the same one that created the
        // file.
        fill(*db, content, [&] { return db; });
        // A template is one file, copied alone: nothing of it may stay in a
        // write-ahead log beside it (a test's own connection puts its copy
        // back in WAL mode).
        db->exec(QStringLiteral("PRAGMA zv.journal_mode = DELETE"));
    }
    // These side files can be left after the connection closes at the end of the scope above; only
    // the main file is copied.
    for (const char* side : {"-journal", "-wal", "-shm"})
        QFile::remove(tmp + QLatin1String(side));
    // Another process may have won the race: its file is as good as ours.
    if (!QFile::rename(tmp, path))
        QFile::remove(tmp);
    return path;
}

// An empty template means a plain CREATE DATABASE. Only the "being accessed" error is retried, up
// to 51 attempts 100 ms apart (about 5 s); any other error, or the last one, is rethrown.
void createDatabaseFrom(Database& admin, const QString& name, const QString& templ) {
    const QString sql = templ.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                                        : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, templ);
    for (int attempt = 0;; ++attempt) {
        try {
            admin.exec(sql);
            return;
        } catch (const DbException& e) {
            // Copying a template that another process is still closing.
            if (attempt < 50 && e.message().contains(QLatin1String("being accessed by other users"))) {
                QThread::msleep(100);
                continue;
            }
            throw;
        }
    }
}

// The lock is held until `unlock` is destroyed, on return or on throw. The existence check runs
// under the lock, so a second builder finds the first one's finished template instead of building
// again.
QString pgTemplate(Database& admin, int content) {
    const QString name = QStringLiteral("tsl_tpl_%1_%2")
                             .arg(QString::fromLatin1(contentName(content)), templateKey(content));
    // One builder at a time in the whole cluster (all fixtures lock in the
    // same maintenance database).
    admin.exec(QStringLiteral("SELECT pg_advisory_lock(727001)"));
    // Errors from unlocking are swallowed, so they never replace an exception already on its way
    // out.
    struct Unlock {
        Database& db;
        ~Unlock() {
            try {
                db.exec(QStringLiteral("SELECT pg_advisory_unlock(727001)"));
            } catch (...) {
            }
        }
    } unlock{admin};
    if (admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}).isValid())
        return name;
    // The build happens under a throwaway name and gets the final name only after it is filled, so
    // a failed build never leaves a template that later runs would trust.
    const QString build = QStringLiteral("tsl_build_") + uniqueSuffix();
    createDatabaseFrom(admin, build, {});
    try {
        auto ci = platform::parseConnInfo(*testClusterConnInfo());
        ci.server.database = build;
        // These connections, and the owner's inside fill, are closed when the try block ends,
        // before the rename, which needs the database to be idle.
        auto db = Database::open(ci.server, ci.user, ci.password);
        fill(*db, content, [&] { return Database::open(ci.server, QStringLiteral("zv"), QStringLiteral("zv")); });
    } catch (...) {
        // FORCE ends any sessions still in the half-built database, so the drop cannot fail on
        // them.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(build));
        throw;
    }
    admin.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(build, name));
    return name;
}

// Root writes files whatever their mode, through its capability to override
// file permissions: this thread (the one that opens the test's connections)
// gives it up, or takes it back.
bool overrideFileModes(bool on) {
    // Pid 0 in the header means the calling thread. Version 3 uses two data words, and this
    // capability's bit lies in the first. Only the effective set changes; the permitted set keeps
    // the bit, so it can be taken back later.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// An unset, empty or blank variable counts as no cluster.
std::optional<QString> testClusterConnInfo() {
    const QString v = qEnvironmentVariable("TESSALY_TEST_PG");
    if (v.trimmed().isEmpty())
        return std::nullopt;
    return v;
}

// Names each parametrized case after its engine.
std::string engineParamName(const ::testing::TestParamInfo<Engine>& info) {
    return platform::engineName(info.param).toStdString();
}

// ODBCINI is saved before it is overridden, so TearDown can restore or unset it. The skip comes
// last, and TearDown still runs after a skip in SetUp.
void DbTest::SetUp() {
    core::resetState();
    tmp_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(tmp_->isValid());
    hadOdbcIni_ = qEnvironmentVariableIsSet("ODBCINI");
    oldOdbcIni_ = qgetenv("ODBCINI");
    qputenv("ODBCINI", odbcIniPath().toLocal8Bit());
    dsn_ = QStringLiteral("TslTest");
    if (isPostgres() && !testClusterConnInfo())
        GTEST_SKIP() << "PostgreSQL case skipped: TESSALY_TEST_PG is not set (scripts/test sets it; "
                        "or start a cluster with scripts/pg-cluster and export its connection text)";
}

::testing::AssertionResult DbTest::setDatabaseReadOnly(bool readOnly) {
    // ALTER DATABASE settings apply to sessions started afterwards; connections already open keep
    // their mode.
    if (isPostgres()) {
        try {
            adminConnection()->exec(readOnly ? QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on")
                                                   .arg(pgDatabase_)
                                             : QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only")
                                                   .arg(pgDatabase_));
        } catch (const DbException& e) {
            return ::testing::AssertionFailure() << e.what();
        }
        readOnly_ = readOnly;
        return ::testing::AssertionSuccess();
    }
    // For SQLite the file mode is changed. As root that alone stops nothing, so the thread's
    // override of file modes is dropped too: a read-only request turns it off.
    const QByteArray path = QFile::encodeName(sqlitePath_);
    if (!QFile(sqlitePath_).setPermissions(readOnly ? QFileDevice::ReadOwner
                                                    : QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return ::testing::AssertionFailure() << "cannot change the mode of " << path.constData();
    if (::geteuid() == 0 && !overrideFileModes(!readOnly))
        return ::testing::AssertionFailure() << "cannot " << (readOnly ? "give up" : "take back")
                                             << " root's override of file modes";
    readOnly_ = readOnly;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DbTest::endServerSession(Database& db) {
    // Ends the given connection's backend from a separate admin session.
    if (!isPostgres()) return ::testing::AssertionFailure() << "only a server has sessions to end";
    try {
        const QVariant pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        auto admin = adminConnection();
        if (!admin->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool())
            return ::testing::AssertionFailure() << "the server did not end the session " << pid.toInt();
        // Termination is asynchronous, so this polls up to 500 times 10 ms (about 5 s) until the
        // backend is gone from pg_stat_activity.
        for (int i = 0; i < 500; ++i) {
            if (!admin->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid}).isValid())
                return ::testing::AssertionSuccess();
            QThread::msleep(10);
        }
        return ::testing::AssertionFailure() << "the session " << pid.toInt() << " is still there";
    } catch (const DbException& e) {
        return ::testing::AssertionFailure() << e.what();
    }
}

// Human-readable labels for each kind of unwritable database.
std::string DbTest::unwritableName(Unwritable how) {
    switch (how) {
    case Unwritable::File: return "read-only file";
    case Unwritable::Folder: return "read-only folder";
    case Unwritable::FullDisk: return "full disk";
    case Unwritable::FullDisk16K: return "full disk, 16 KB left";
    case Unwritable::Mount: return "read-only mount";
    }
    return {};
}

namespace {

// The room left on the file system of a path, in bytes.
qint64 roomLeft(const QString& path) {
    struct statvfs s{};
    if (::statvfs(QFile::encodeName(path).constData(), &s) != 0) return -1;
    // Blocks available to unprivileged users times the fragment size; -1 if the path cannot be
    // examined.
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

bool mountSmall(const QString& dir, qint64 bytes) {
    // The tmpfs is sized in bytes; mode 0777 lets the thread write there even after it gives up
    // root's override of file modes.
    const QByteArray opts = "size=" + QByteArray::number(bytes) + ",mode=0777";
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV, opts.constData()) == 0;
}

// The remount passes no data, so only the flags change; the read-only flag switches the mount
// either way.
bool remount(const QString& dir, bool readOnly) {
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs",
                   MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

} // namespace

// Mounting needs privileges, so a 64 KB tmpfs is tried and detached at once; on failure, whyNot
// gets the reason from errno.
bool DbTest::smallFileSystems(std::string* whyNot) {
    const QString dir = QDir::tempPath() + QStringLiteral("/tsl-fs-probe-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    const bool ok = mountSmall(dir, 64 * 1024);
    if (ok) ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    else if (whyNot) *whyNot = "a small file system cannot be mounted here (" + std::string(std::strerror(errno)) +
                               "): run the tests as root to include the full disk and the read-only mount";
    QDir().rmdir(dir);
    return ok;
}

::testing::AssertionResult DbTest::makeSqliteUnwritable(Unwritable how) {
    // Works only after makeDatabase has made a SQLite file.
    if (isPostgres() || sqlitePath_.isEmpty()) return ::testing::AssertionFailure() << "no SQLite database to make unwritable";
    const QString old = sqlitePath_;
    // A non-empty WAL holds data not yet in the main file; copying that file alone would lose it.
    if (QFileInfo(old + QStringLiteral("-wal")).size() > 0)
        return ::testing::AssertionFailure() << "a connection to the database is still open";
    QString folder;
    if (how == Unwritable::FullDisk || how == Unwritable::FullDisk16K || how == Unwritable::Mount) {
        mountPoint_ = QDir::tempPath() + QStringLiteral("/tsl-fs-%1").arg(uniqueSuffix());
        // The tmpfs holds the copy plus 512 KB: a 200 KB database gets a 712 KB file system, which
        // the filler then uses up.
        if (!QDir().mkpath(mountPoint_) || !mountSmall(mountPoint_, QFileInfo(old).size() + 512 * 1024)) {
            const std::string why = std::strerror(errno);
            QDir().rmdir(mountPoint_);
            mountPoint_.clear();
            return ::testing::AssertionFailure() << "cannot mount a small file system: " << why;
        }
        folder = mountPoint_;
    } else {
        folder = tmp_->filePath(QStringLiteral("db"));
        if (!QDir().mkpath(folder)) return ::testing::AssertionFailure() << "cannot make " << folder.toStdString();
    }
    // The file moves, and the data source with it.
    sqlitePath_ = QDir(folder).filePath(QStringLiteral("test.db"));
    if (!QFile::copy(old, sqlitePath_)) return ::testing::AssertionFailure() << "cannot copy the database";
    // The old file and its side files go, so no connection can reach the old place.
    for (const char* side : {"", "-wal", "-shm"}) QFile::remove(old + QLatin1String(side));
    DataSource ds;
    ds.name = dsn_;
    ds.engine = Engine::SQLite;
    ds.database = sqlitePath_;
    // The data source is rewritten so new connections open the moved file.
    if (!platform::writeDataSource(odbcIniPath(), ds)) return ::testing::AssertionFailure() << "cannot write the data source";
    unwritable_ = how;
    const QByteArray file = QFile::encodeName(sqlitePath_), dir = QFile::encodeName(folder);
    switch (how) {
    case Unwritable::File:
        if (::chmod(file.constData(), 0444) != 0) return ::testing::AssertionFailure() << "chmod " << file.constData();
        break;
    case Unwritable::Folder:
        if (::chmod(dir.constData(), 0555) != 0) return ::testing::AssertionFailure() << "chmod " << dir.constData();
        break;
    case Unwritable::FullDisk:
    case Unwritable::FullDisk16K: {
        // FullDisk leaves 0 bytes, FullDisk16K leaves 16384 (four 4 KB blocks).
        const qint64 leave = how == Unwritable::FullDisk ? 0 : 16 * 1024;
        QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot fill the disk";
        const QByteArray block(4096, 'x');
        // Writes 4 KB blocks until the room left drops to `leave` or a write or flush fails; the
        // room must then match `leave` exactly, or the case fails.
        while (roomLeft(folder) > leave && filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        if (roomLeft(folder) != leave)
            return ::testing::AssertionFailure() << "the disk was left with " << roomLeft(folder) << " bytes";
        break;
    }
    case Unwritable::Mount:
        if (!remount(folder, true)) return ::testing::AssertionFailure() << "cannot mount read-only: " << std::strerror(errno);
        break;
    }
    // The program as a user runs it: root's override of file modes given up.
    if (::geteuid() == 0 && !overrideGivenUp_) {
        if (!overrideFileModes(false)) return ::testing::AssertionFailure() << "cannot give up root's override of file modes";
        overrideGivenUp_ = true;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DbTest::makeSqliteWritable() {
    // The state is cleared before undoing, so a failed undo is not tried again in TearDown.
    if (!unwritable_) return ::testing::AssertionSuccess();
    const Unwritable how = *unwritable_;
    unwritable_.reset();
    const QString folder = QFileInfo(sqlitePath_).absolutePath();
    switch (how) {
    case Unwritable::File:
        if (::chmod(QFile::encodeName(sqlitePath_).constData(), 0644) != 0) return ::testing::AssertionFailure() << "chmod";
        break;
    case Unwritable::Folder:
        if (::chmod(QFile::encodeName(folder).constData(), 0755) != 0) return ::testing::AssertionFailure() << "chmod";
        break;
    case Unwritable::FullDisk:
    case Unwritable::FullDisk16K:
        if (!QFile::remove(QDir(folder).filePath(QStringLiteral("filler"))))
            return ::testing::AssertionFailure() << "cannot free the disk";
        break;
    case Unwritable::Mount:
        if (!remount(folder, false)) return ::testing::AssertionFailure() << "cannot mount read-write: " << std::strerror(errno);
        break;
    }
    return ::testing::AssertionSuccess();
}

// Steps run in reverse: read-only and unwritable states go first, while the connection info and
// mount are still there; then the databases, ODBCINI and the temporary folder; the detached
// unmount comes last.
void DbTest::TearDown() {
    if (readOnly_) {
        EXPECT_TRUE(setDatabaseReadOnly(false));
    }
    EXPECT_TRUE(makeSqliteWritable());
    if (overrideGivenUp_) {
        EXPECT_TRUE(overrideFileModes(true));
        overrideGivenUp_ = false;
    }
    core::resetState();
    if (!pgDatabases_.isEmpty()) {
        try {
            auto admin = adminConnection();
            for (const QString& name : pgDatabases_)
                admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (const DbException& e) {
            ADD_FAILURE() << "cannot drop the test database: " << e.what();
        }
    }
    if (hadOdbcIni_)
        qputenv("ODBCINI", oldOdbcIni_);
    else
        qunsetenv("ODBCINI");
    tmp_.reset();
    if (!mountPoint_.isEmpty()) {
        ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
        QDir().rmdir(mountPoint_);
        mountPoint_.clear();
    }
}

QString DbTest::odbcIniPath() const { return tmp_->filePath(QStringLiteral("odbc.ini")); }

// Values are quoted for libpq: backslash first, then single quote, so a password it's becomes
// 'it\'s'. The port is added only when it is above 0.
QString DbTest::adminConnInfo() const {
    if (!isPostgres() || pgDatabase_.isEmpty())
        return {};
    auto ci = platform::parseConnInfo(*testClusterConnInfo());
    auto q = [](const QString& v) {
        QString s = v;
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    };
    QString out = QStringLiteral("host=%1 dbname=%2 user=%3 password=%4")
                      .arg(q(ci.server.host), q(pgDatabase_), q(ci.user), q(ci.password));
    if (ci.server.port > 0)
        out += QStringLiteral(" port=%1").arg(ci.server.port);
    return out;
}

// pgDatabase_ is switched only to build the connection text, then restored, so the test's main
// database stays the same; the new database is still dropped in TearDown.
QString DbTest::newEmptyPgDatabase() {
    const QString name = QStringLiteral("tsl_t_") + uniqueSuffix();
    auto admin = adminConnection();
    createDatabaseFrom(*admin, name, {});
    pgDatabases_ << name;
    const QString keep = pgDatabase_;
    pgDatabase_ = name;
    const QString ci = adminConnInfo();
    pgDatabase_ = keep;
    return ci;
}

// A second call fails the test and returns null, since the fixture tracks only one SQLite path and
// data source.
std::shared_ptr<Database> DbTest::makeDatabase(Content content) {
    if (made_) {
        ADD_FAILURE() << "makeDatabase called twice in one test";
        return nullptr;
    }
    made_ = true;
    const int c = int(content);
    try {
        DataSource ds;
        ds.name = dsn_;
        ds.engine = engine();
        if (engine() == Engine::SQLite) {
            sqlitePath_ = tmp_->filePath(QStringLiteral("test.db"));
            // An empty SQLite database is created directly, and the creating connection is
            // returned instead of one opened through the data source.
            if (content == Content::Empty) {
                auto db = Database::openSqliteFile(sqlitePath_, true);
                ds.database = sqlitePath_;
                platform::writeDataSource(odbcIniPath(), ds);
                return db;
            }
            if (!QFile::copy(sqliteTemplate(c), sqlitePath_)) {
                ADD_FAILURE() << "cannot copy the template database";
                return nullptr;
            }
            // Gives the copy owner read and write, whatever mode the template file had.
            QFile(sqlitePath_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ds.database = sqlitePath_;
        } else {
            auto admin = adminConnection();
            const QString name = QStringLiteral("tsl_t_") + uniqueSuffix();
            // Empty content needs no template; the others build it or reuse it.
            const QString templ = content == Content::Empty ? QString() : pgTemplate(*admin, c);
            createDatabaseFrom(*admin, name, templ);
            pgDatabases_ << name;
            pgDatabase_ = name;
            // A copy takes a new database's rights (every role may connect),
            // not its template's: only the laboratory's own accounts connect,
            // as after tessaly-db create.
            if (content != Content::Empty)
                schema::standin::keepConnectToAccounts(*adminConnection(name));
            auto ci = platform::parseConnInfo(*testClusterConnInfo());
            ds.host = ci.server.host;
            ds.port = ci.server.port;
            ds.sslMode = ci.server.sslMode;
            ds.database = name;
            platform::writeDataSource(odbcIniPath(), ds);
            if (content == Content::Empty)
                return adminConnection(name);
        }
        platform::writeDataSource(odbcIniPath(), ds);
        // Filled content is opened through the data source as zv, as the program would open it.
        return Database::open(dsn_, QStringLiteral("zv"), QStringLiteral("zv"));
    } catch (const DbException& e) {
        ADD_FAILURE() << "cannot make the test database: " << e.what() << " [" << e.sql().toStdString() << "]";
        return nullptr;
    }
}

// Makes 12 rows; each column steps through its four values with its own offset, so row 5 (k = 1)
// gets -42, 3.0, a null text, "a\0b" and "seven". Column x has no type on SQLite and keeps mixed
// kinds; on PostgreSQL it is text, so values go in as strings and nulls stay null.
void createValueKinds(Database& db) {
    const bool pg = db.engine() == platform::Engine::PostgreSQL;
    db.exec(QStringLiteral("CREATE TABLE zv.value_kinds (n integer, i bigint, r %1, t text, b %2, x %3)")
                .arg(pg ? "double precision" : "real", pg ? "bytea" : "blob", pg ? "text" : ""));
    const QVariantList ints = {qlonglong(9007199254740993LL), qlonglong(-42), QVariant(), qlonglong(0)};
    const QVariantList reals = {0.1, -2.5e300, 3.0, QVariant()};
    const QVariantList texts = {QStringLiteral("Fluke 87V"), QStringLiteral(""), QStringLiteral("Zeichen 😀 Ω"), QVariant()};
    const QVariantList bytes = {QByteArray("a\0b", 3), QVariant(), QByteArray("xyz"), QByteArray()};
    const QVariantList mixed = {qlonglong(7), QStringLiteral("seven"), 7.5, QVariant()};
    for (int row = 0; row < 12; ++row) {
        const int k = row % 4;
        db.exec(QStringLiteral("INSERT INTO zv.value_kinds VALUES (?, ?, ?, ?, ?, ?)"),
                {row, ints[k], reals[(k + 1) % 4], texts[(k + 2) % 4], bytes[(k + 3) % 4],
                 pg ? QVariant(mixed[k].isNull() ? QVariant() : QVariant(mixed[k].toString())) : mixed[k]});
    }
}

// Opens through the test's data source with the given account, for checks of rights.
std::shared_ptr<Database> DbTest::connectAs(const QString& user, const QString& password) {
    return Database::open(dsn_, user, password);
}

} // namespace tsl::test
