// SQLite's connection set-up: the file checked and attached as the owner
// zv to an in-memory main database, the session's user function, the
// account check and the session's segregation views.
#include "platform/database.h"
#include "platform/database_internal.h"

#include "platform/standin.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

namespace tsl::platform {

using detail::makeError;

namespace {

void sqliteCurrentUser(sqlite3_context* ctx, int, sqlite3_value**) {
    const auto* user = static_cast<const std::string*>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, user->c_str(), int(user->size()), SQLITE_TRANSIENT);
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
    if (!create && !(fi.exists() && fi.isFile() && fi.isReadable()))
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The database file \"%1\" is missing or cannot be read.").arg(path));
    if (create && !fi.absoluteDir().exists())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The folder of the database file \"%1\" does not exist.").arg(path));

    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(QStringLiteral(":memory:"));
    busyTimeoutMs_ = detail::g_busyTimeoutMs.load();
    // The session's own user, for triggers that keep a "last user" column.
    sqliteUser_ = std::make_unique<std::string>(user_.toStdString());
    connectSqlite();

    if (checkAccount)
        user_ = standin::checkSqliteAccount(*this, user_, password);
    // user_ may have changed to the stored spelling of the account
    *sqliteUser_ = user_.toStdString();
    if (checkAccount) {
        standin::prepareSqliteSession(*this);
        sqliteSession_ = true;
    }
}

void Database::connectSqlite() {
    const QString path = ds_.database;
    const QFileInfo fi(path);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
    if (!db_.open())
        throw DbException(DbException::Kind::Unreachable, QStringLiteral("SQLite cannot be started."),
                          {makeError(db_.lastError().text(), QStringLiteral("QSQLITE"))});

    const QVariant h = db_.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        if (sqlite3* handle = *static_cast<sqlite3* const*>(h.constData()))
            sqlite3_create_function_v2(handle, "zv_current_user", 0, SQLITE_UTF8, sqliteUser_.get(),
                                       &sqliteCurrentUser, nullptr, nullptr, nullptr);
    }

    try {
        control(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs_));
        installBusyWait();
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS zv"));
        q.addBindValue(fi.absoluteFilePath());
        if (!q.exec())
            throw errorOf(q.lastError(), q.lastQuery());
        q.finish();
        QSqlQuery probe(db_);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM zv.sqlite_master")))
            throw errorOf(probe.lastError(), probe.lastQuery());
        probe.finish();
        useWalJournal();
    } catch (const DbException& e) {
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The database file \"%1\" cannot be read.").arg(path), e.errors());
    }
}

} // namespace tsl::platform
