// SQLite's connection set-up: the file checked and attached as the owner
// zv to an in-memory main database (read-only where its write-ahead log
// cannot be made), the session's user function, the account check and the
// session's segregation views.
#include "platform/database.h"
#include "platform/database_internal.h"

#include "platform/asset_session.h"
#include "platform/file_rights.h"
#include "platform/open_database_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace tsl::platform {

using detail::makeError;

namespace {

void sqliteCurrentUser(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* user = static_cast<const std::string*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, user->c_str(), int(user->size()), SQLITE_TRANSIENT);
}

// zv_sha256(text): the SHA-256 of the text's UTF-8 bytes in hexadecimal, a
// Null as the empty text (Dialect::textDigest).
void sqliteSha256(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = bytes ? sqlite3_value_bytes(argv[0]) : 0;
    const QByteArray hex =
        QCryptographicHash::hash(QByteArrayView(bytes ? bytes : "", size), QCryptographicHash::Sha256).toHex();
    sqlite3_result_text(ctx, hex.constData(), int(hex.size()), SQLITE_TRANSIENT);
}

} // namespace

std::shared_ptr<Database> Database::openSqliteFile(const QString& path, bool create, const QString& asUser) {
    DataSource ds;
    ds.engine = Engine::SQLite;
    ds.driver = QStringLiteral("SQLite3");
    ds.database = path;
    std::shared_ptr<Database> db(new Database(Engine::SQLite, ds, asUser));
    db->openSqlite({}, false, create);
    return db;
}

void Database::openSqlite(const QString& password, bool checkAccount, bool create) {
    const QString path = ds_.database;
    const QFileInfo fi(path);
    if (path.isEmpty())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The data source \"%1\" names no database file.").arg(ds_.name));
    if (!create && !(fi.exists() && fi.isFile() && fi.isReadable())) {
        // A folder this account may not enter, or the file's own rights:
        // named where they are the cause.
        QString text = QStringLiteral("The database file \"%1\" is missing or cannot be read.").arg(path);
        if (const QString why = readOnlyCauseText(sqliteReadOnlyCause(path)); !why.isEmpty())
            text += QLatin1Char(' ') + why;
        throw DbException(DbException::Kind::Unreachable, text);
    }
    if (create && !fi.absoluteDir().exists())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The folder of the database file \"%1\" does not exist.").arg(path));

    noteOpenDatabaseFile(connectionName_, path);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(QStringLiteral(":memory:"));
    busyTimeoutMs_ = detail::g_busyTimeoutMs.load();
    // The session's own user, for triggers that keep a "last user" column.
    sqliteUser_ = std::make_unique<std::string>(user_.toStdString());
    connectSqlite();

    if (checkAccount)
        user_ = asset_session::checkSqliteAccount(*this, user_, password);
    // user_ may have changed to the stored spelling of the account
    *sqliteUser_ = user_.toStdString();
    if (checkAccount) {
        asset_session::prepareSqliteSession(*this);
        sqliteSession_ = true;
    }
}

void Database::attachSqliteFile(const QString& file) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS zv"));
    q.addBindValue(file);
    if (!q.exec())
        throw errorOf(q.lastError(), q.lastQuery());
    q.finish();
    // ATTACH reads nothing yet: the first read opens the file (and, in WAL
    // mode, its -wal and -shm files).
    QSqlQuery probe(db_);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM zv.sqlite_master"))) {
        const DbException e = errorOf(probe.lastError(), probe.lastQuery());
        probe.finish();
        QSqlQuery(db_).exec(QStringLiteral("DETACH DATABASE zv"));
        throw e;
    }
    probe.finish();
}

namespace {

// The file as SQLite opens a database that nothing writes: read-only, no
// locks, no -wal or -shm file.
QString immutableUri(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro&immutable=1");
}

} // namespace

QString Database::sqliteLockNotice(const std::function<QString(const QString&)>& translate) const {
    if (processLocksError_ == 0) return {};
    const auto tr = [&](const QString& english) { return translate ? translate(english) : english; };
    return fillMarks(
        tr(QStringLiteral("The file system of the database file fff refuses open-file-description locks (rrr), "
                          "so this program locks that file with locks of the process instead. The system drops "
                          "those whenever the program opens and closes the file in any other way (a file chooser "
                          "showing its folder, for one): another program that then closes the database takes its "
                          "write-ahead log away, and what this program saves after that is lost. While the "
                          "database is on this file system, use it from one program at a time.")),
        {{QStringLiteral("fff"), QDir::toNativeSeparators(processLocksFile_)},
         {QStringLiteral("rrr"), QString::fromLocal8Bit(std::strerror(processLocksError_))}});
}

void Database::refuseOpenFileDescriptionLocks(std::function<bool(const QString& file)> refused) {
    detail::refuseOfdLocksForTests(std::move(refused));
}

Database::SqliteFileStamp Database::stampOf(const QString& file) {
    SqliteFileStamp st;
    struct stat s {};
    if (::stat(QFile::encodeName(file).constData(), &s) == 0) {
        st.exists = true;
        st.device = s.st_dev;
        st.inode = s.st_ino;
        st.size = s.st_size;
        st.modified = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
        st.changed = qint64(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec;
    }
    // Only their names are looked at (stat): the engine alone opens them.
    const QFileInfo wal(file + QStringLiteral("-wal"));
    st.walSize = wal.exists() ? wal.size() : -1;
    st.shm = QFileInfo::exists(file + QStringLiteral("-shm"));
    return st;
}

void Database::followSqliteFile() {
    if (engine() != Engine::SQLite || !levels_.empty())
        return;
    if (!sqliteReattachDue_) {
        if (sqliteReadOnlyOpen_ == SqliteReadOnlyOpen::No)
            return;
        if (stampOf(QFileInfo(ds_.database).absoluteFilePath()) == sqliteFileStamp_)
            return;
        // Opened as a file that nothing writes (immutable), SQLite takes no
        // lock, reads no -wal and keeps the pages it read: once another
        // program has written the file, the connection would count old rows
        // and, with pages of both states in its cache, read rows that were
        // never stored. The file is attached again, on the same handle (its
        // session's views, guards and functions stay): the ordinary way once
        // the -shm file is there or the file can be written, else as it now is.
        // The kept reads were compiled against the attachment that goes.
        dropKeptQueries();
        QSqlQuery detach(db_);
        if (!detach.exec(QStringLiteral("DETACH DATABASE zv"))) {
            // A read of the caller's is still open on the attachment, which
            // holds the file as it was: a statement run on it now could mix
            // both states of the file. None is run; once that read is closed,
            // the next statement attaches the file again.
            const QString why = detach.lastError().text();
            throw DbException(DbException::Kind::Other,
                              QStringLiteral("The database file was changed by another program while a read of it "
                                             "is still open here. Nothing was read from the file as it was before; "
                                             "close that read and try again."),
                              {makeError(why, QStringLiteral("QSQLITE"))});
        }
        sqliteReattachDue_ = true;
    }
    attachSqliteDatabase();
    sqliteReattachDue_ = false;
}

void Database::connectSqlite() {
    const QString path = ds_.database;
    sqliteReadOnlyOpen_ = SqliteReadOnlyOpen::No;
    // Closing another handle of the file never drops the engine's locks.
    detail::holdSqliteLocksOnOneDescription();
    // URI file names: the read-only way in below.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(busyTimeoutMs_));
    if (!db_.open())
        throw DbException(DbException::Kind::Unreachable, QStringLiteral("SQLite cannot be started."),
                          {makeError(db_.lastError().text(), QStringLiteral("QSQLITE"))});

    if (sqlite3* handle = sqliteHandle()) {
        sqlite3_create_function_v2(handle, "zv_current_user", 0, SQLITE_UTF8, sqliteUser_.get(), &sqliteCurrentUser,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(handle, "zv_sha256", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sqliteSha256,
                                   nullptr, nullptr, nullptr);
    }
    // The progress handler's checks, on the connection opened (again).
    attachProgressChecks();
    const auto cannotBeRead = [&](const DbException& e) {
        return DbException(DbException::Kind::Unreachable,
                           QStringLiteral("The database file \"%1\" cannot be read.").arg(path), e.errors());
    };
    try {
        control(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs_));
        installBusyWait();
    } catch (const DbException& e) {
        throw cannotBeRead(e);
    }

    attachSqliteDatabase();
    sqliteReattachDue_ = false;
}

void Database::attachSqliteDatabase() {
    const QString path = ds_.database;
    const QString file = QFileInfo(path).absoluteFilePath();
    sqliteReadOnlyOpen_ = SqliteReadOnlyOpen::No;
    readOnlyCause_ = {};
    sqliteFilesOpen_.clear();
    processLocksFile_.clear();
    processLocksError_ = 0;
    const auto cannotBeRead = [&](const DbException& e) {
        // Where the rights of a file say why, the reason comes with it.
        QString text = QStringLiteral("The database file \"%1\" cannot be read.").arg(path);
        if (const QString why = readOnlyCauseText(sqliteReadOnlyCause(file)); !why.isEmpty())
            text += QLatin1Char(' ') + why;
        return DbException(DbException::Kind::Unreachable, text, e.errors());
    };
    // A file in WAL mode is read with its -wal and -shm files beside it,
    // which the first connection makes. Where they cannot be made (a file
    // this program may not write, a read-only folder or mount, a full
    // disk), the file is opened for reading only, as SQLite opens a file
    // that nothing writes (immutable): no lock and no file beside it. A
    // read-only connection that made the -shm file itself would give it the
    // database file's read-only mode, and it would refuse every writer after
    // the file is writable again. That way in is taken only while the -wal
    // file holds nothing (every commit is then in the file itself); each
    // write transaction on such a connection opens it again first, the
    // ordinary way when it can be (see database.h), and each statement or
    // transaction first looks whether another program has changed the file
    // since (followSqliteFile).
    const bool exists = QFileInfo::exists(file);
    const QFileInfo wal(file + QStringLiteral("-wal"));
    const bool walEmpty = !wal.exists() || wal.size() == 0;
    const bool shmMade = QFileInfo::exists(file + QStringLiteral("-shm"));
    std::optional<DbException> failure;
    if (!exists || mayAccess(file, W_OK) || shmMade || !walEmpty) {
        try {
            attachSqliteFile(file);
            useWalJournal();
            // The files the engine has open now: the ones each write goes to.
            noteSqliteFilesOpen();
            // Locked with locks of the process where the file system refuses
            // the others: said (sqliteLockNotice).
            for (const QString& locked : {file, file + QStringLiteral("-shm")}) {
                if (const int refusal = detail::processLocksOf(locked); refusal != 0) {
                    processLocksFile_ = file;
                    processLocksError_ = refusal;
                    break;
                }
            }
            reopenDue_ = false;
            // Opened the ordinary way, it may still be read-only (SQLite
            // falls back to reading a file it may not write while another
            // program's -shm file is there): why, where the rights say it.
            readOnlyCause_ = sqliteReadOnlyCause(file);
            return;
        } catch (const DbException& e) {
            failure = e;
        }
    }
    const qint64 code = failure ? failure->errors().front().number : 0;
    const int primary = int(code & 0xff);
    // Another program's lock, or a file that is no database: no other way in.
    const bool noOtherWay = primary == 5 || primary == 6 || primary == 11 || primary == 26;
    if (exists && walEmpty && !noOtherWay) {
        try {
            // What the file is now: a change of it is noticed before the
            // next read (see followSqliteFile).
            sqliteFileStamp_ = stampOf(file);
            attachSqliteFile(immutableUri(file));
            // SQLITE_FULL, or an I/O error making the -shm file on a disk
            // without room: the refusal of a write says the disk is full.
            const bool diskFull = primary == 13 || (primary == 10 && QStorageInfo(QFileInfo(file).absolutePath())
                                                                             .bytesAvailable() < kDiskFullBelowBytes);
            sqliteReadOnlyOpen_ = diskFull ? SqliteReadOnlyOpen::DiskFull : SqliteReadOnlyOpen::NotWritable;
            if (!diskFull) readOnlyCause_ = sqliteReadOnlyCause(file);
            // (The refusal of the ordinary way is no refusal of a write.)
            reopenDue_ = false;
            return;
        } catch (const DbException& e) {
            if (!failure) failure = e;
        }
    }
    throw cannotBeRead(*failure);
}

} // namespace tsl::platform
