#pragma once
// The database layer: one connection to the shared asset-management database,
// on either engine (an embedded SQLite file or a PostgreSQL server), reached
// through a data source of the standard ODBC data-source files.
//
//   auto db = Database::open("Lab", user, password);   // throws DbException
//   db->exec("UPDATE zv.inventory SET I4241 = ? WHERE mtag = ?", {id, mtag});
//   auto n = db->scalar("SELECT count(*) FROM " + db->dialect().assetView(seg, "inventory"));
//   {
//       auto tx = db->begin();        // BEGIN IMMEDIATE on SQLite
//       db->exec(...); db->exec(...);
//       tx.commit();                  // throws when the commit fails
//   }                                 // not committed: rolled back
//
// Every value is a bound parameter ('?' placeholders on both engines). Names
// that come from data (field numbers, segregation codes) pass checkedName()
// before they enter SQL text. One statement per execution.
//
// A write refused because the database itself is read-only (SQLite: the
// file, its folder or its mount was read-only when the connection was
// opened; PostgreSQL: a server or database in read-only mode) reopens the
// connection, with the same data source and account, before the next write
// (a write transaction, or a statement other than a SELECT outside a
// transaction): a connection keeps the state it was opened with, so the next
// attempt saves once the database is writable again. The reopened connection
// has the session's state again: on SQLite the segregation views of the
// code the session was opened with, and their insert counter. A refusal by
// the connection's own guard (SQLite's PRAGMA query_only, a write inside a
// read transaction of beginRead()) only fails that statement.
//
// SQLite: the file is kept in WAL journal mode (set when a connection opens
// it), so that readers and the one writer never wait on each other; write
// transactions begin IMMEDIATE, taking the write lock before they write
// anything, and a writer kept out waits in a busy handler that tries again
// every millisecond or so (the engine's own waits grow to 100 ms, which a
// writer that goes on writing would win every time). WAL needs the file's
// shared memory, so a SQLite database belongs on a local disk of one
// machine; laboratories that share a database across machines use
// PostgreSQL.
#include "platform/db_error.h"
#include "platform/rowset.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsl::platform {

enum class Engine { SQLite, PostgreSQL };
QString engineName(Engine e);   // "SQLite", "PostgreSQL"

// ---------------------------------------------------------------------------
// Data sources

// One data source as the ODBC data-source files define it.
struct DataSource {
    QString name;          // the section name
    Engine engine = Engine::SQLite;
    QString driver;        // the Driver value as written
    QString database;      // SQLite: the file; PostgreSQL: the database name
    QString host;          // Servername, Server or Host
    int port = 0;          // 0: the engine's default
    QString sslMode;       // PostgreSQL SSLmode, empty for the default
};

// The data-source files searched, in order: $ODBCINI (else ~/.odbc.ini), then
// $ODBCSYSINI/odbc.ini (else /etc/odbc.ini).
QStringList dataSourceFiles();

// The data source of that name (section names compared without case), or
// nullopt when no file defines it. Throws DbException(Other) when it is
// defined with a driver that is neither SQLite nor PostgreSQL.
std::optional<DataSource> findDataSource(const QString& name);

// Whether a name may name a data source in the ODBC data-source files: not
// blank, no control character and none of []{}(),;?*=!@\ (blanks, hyphens,
// dots and letters of any script are fine).
bool isValidDataSourceName(const QString& name);

// Writes (or replaces) the data source's section in an ODBC data-source file,
// keeping the rest of the file. False when the file cannot be written.
bool writeDataSource(const QString& iniPath, const DataSource& ds);

// A libpq key=value connection text split into its items (single-quoted values
// and backslash escapes as libpq reads them). Throws DbException(Other) on a
// malformed text.
struct ConnInfo {
    DataSource server;     // engine PostgreSQL, host, port, database (dbname), sslMode
    QString user;
    QString password;
};
ConnInfo parseConnInfo(const QString& conninfo);

// ---------------------------------------------------------------------------
// Errors

class DbException : public std::exception {
public:
    enum class Kind {
        Unreachable,   // undefined data source, missing or unreadable file, server not answering
        Refused,       // user or password refused
        Busy,          // another program holds the lock the statement waited for
        Other          // anything else: see errors()
    };
    DbException(Kind kind, QString message, DbErrorList errors = {}, QString sql = {});

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    // The engine's errors (number, state and text per error); never empty.
    const DbErrorList& errors() const { return errors_; }
    // The statement that failed (empty for a connection failure).
    const QString& sql() const { return sql_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    QString message_;
    DbErrorList errors_;
    QString sql_;
    std::string what_;
};

// The message of DbException::Kind::Busy: what the user is told when
// another program holds the database longer than a statement waits.
QString databaseBusyMessage();

// ---------------------------------------------------------------------------
// Names from data

enum class NameKind {
    Identifier,    // a plain SQL name: letter or '_', then letters, digits, '_' (at most 63)
    FieldNumber,   // a field of the asset product: one letter and 3 to 5 digits ("C2301", "I4241")
    Segregation    // a segregation code: a letter, then letters, digits or '_' (at most 30)
};
// The name when it matches its strict pattern; throws DbException(Other)
// otherwise. Use it for every name that comes from data before it enters SQL.
QString checkedName(const QString& name, NameKind kind = NameKind::Identifier);
bool isValidName(const QString& name, NameKind kind = NameKind::Identifier);

// ---------------------------------------------------------------------------
// The engine's dialect: everything in SQL text that differs between engines.

class Dialect {
public:
    explicit Dialect(Engine e) : engine_(e) {}
    Engine engine() const { return engine_; }

    // The full name of an asset view of a segregation (view is one of
    // "inventory", "calibration", "standards", "customers"; any case):
    //   PostgreSQL: east.inventory; SQLite: temp.seg_inventory (the TEMP views
    //   made at log-on for the logged-on user's code); code ZV: zv.inventory.
    // The code is checked (NameKind::Segregation).
    QString assetView(const QString& segregationCode, const QString& view) const;
    // The same followed by " AS <view>" ("temp.seg_inventory AS inventory"),
    // so that a statement can name its columns inventory.mtag on every engine
    // (SQLite's TEMP view has a name of its own). Columns are then qualified
    // by the alias only.
    QString assetViewAs(const QString& segregationCode, const QString& view) const;
    // The owner-qualified name of a table of the owner zv: zv.<name>.
    QString table(const QString& name) const;

    // A quoted identifier, as the program writes Row, Interval, "Version Date":
    // PostgreSQL folds it to lower case (names are created in lower case there).
    QString quoteIdent(const QString& name) const;

    // Types for DDL.
    QString varcharType(int n) const;      // varchar(n)
    QString textType() const;              // long text
    QString bitType() const;               // smallint
    QString timestampType() const;         // timestamp / text
    QString ciTextType(int n = 0) const;   // case-insensitive text: varchar(n) COLLATE NOCASE / citext
    QString integerType() const;
    QString doubleType() const;
    QString autoKeyType() const;           // an integer key the engine numbers itself

    // The engine's current local time as an SQL expression, and as a column
    // DEFAULT.
    QString currentTimestamp() const;
    QString currentTimestampDefault() const;
    // The logged-on user as an SQL expression (SQLite: a function that the
    // connection registers, since the engine has no users).
    QString currentUser() const;
    // Statements that keep a table of the owner zv's audit columns, as a
    // server's "default current user / last user / timestamp" would: on
    // insert, the user and time columns left empty get the session's user and
    // the time; on update, the modifying user and the time of the change. Empty names are skipped;
    // the creation time is a plain DEFAULT of the table (currentTimestampDefault).
    // PostgreSQL uses the function zv.zv_audit of the stand-in schema.
    QStringList auditTriggerStatements(const QString& table, const QString& whoCreated, const QString& whoModified,
                                       const QString& whenModified) const;
    // A statement that returns the names of the columns of a table of the owner
    // zv in their order; bind the table name (any case) as its one parameter.
    QString columnsQuery() const;
    // A statement that returns one row when a table or view of the owner zv
    // exists; bind the name as its one parameter.
    QString tableExistsQuery() const;
    // A statement that returns one row when a function of the owner zv exists
    // (PostgreSQL only; on SQLite the asset product's procedures are C++).
    QString functionExistsQuery() const;
    // UPDATE ... SET ... WHERE ... RETURNING ...: one atomic statement for a
    // counter on both engines.
    QString updateReturning(const QString& table, const QString& assignments, const QString& where,
                            const QString& returning) const;
    // A literal for a boolean-like bit column.
    QString bitLiteral(bool v) const { return v ? QStringLiteral("1") : QStringLiteral("0"); }

private:
    Engine engine_;
};

// ---------------------------------------------------------------------------
// The connection

class Transaction;
class Database;
// Internal: the SQLite session's TEMP views of a segregation code are in
// place (see lastRowsAffected); a reopen makes them again for that code.
void markSqliteViewCounter(Database& db, const QString& code);

class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens a connection through a data source with a user and password.
    // The two are handed to the engine as separate values, never written into
    // a connection text. On SQLite the password is checked against the
    // accounts of the stand-in database, where a server would check it.
    // Throws DbException: Unreachable (no such data source, missing or
    // unreadable file, server not answering), Refused (user or password), Other.
    static std::shared_ptr<Database> open(const QString& dsn, const QString& user, const QString& password);
    static std::shared_ptr<Database> open(const DataSource& ds, const QString& user, const QString& password);
    // A SQLite file without the account check, as the user named: for the
    // tool that creates the file (create: make it when missing) and tests.
    static std::shared_ptr<Database> openSqliteFile(const QString& path, bool create,
                                                    const QString& asUser = QStringLiteral("zv"));

    // What opens another connection like this one (openLike): its data
    // source and account, with the password that opened it.
    struct Likeness {
        Engine engine = Engine::SQLite;
        DataSource ds;
        QString user;
        QString password;
    };
    Likeness likeness() const;
    // Another connection like the one `l` was taken of: the same data source
    // and account, on SQLite with the account's segregation views. It belongs
    // to the thread that calls this (a connection is used on its own thread
    // only). Throws DbException as open() does.
    static std::shared_ptr<Database> openLike(const Likeness& l);

    // Something that stops the statement this connection is running, and
    // may be called from any thread while the connection is open (SQLite:
    // the engine's interrupt; PostgreSQL: a cancel request to the server).
    // The stopped statement fails with the engine's error. Take it on the
    // connection's own thread. Does nothing when no statement runs.
    std::function<void()> interrupter();

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return dialect_.engine(); }
    const Dialect& dialect() const { return dialect_; }
    // The user as logged on (lower case on PostgreSQL, as its roles are).
    const QString& user() const { return user_; }
    const DataSource& dataSource() const { return ds_; }
    // The underlying Qt connection (for models that need one).
    QSqlDatabase qt() const { return db_; }

    // Runs one statement with bound values ('?' placeholders). Throws
    // DbException(Other) with the engine's errors and the statement. A text
    // with more than one statement is refused.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // The rows the last exec() inserted, changed or deleted. Use it rather
    // than QSqlQuery::numRowsAffected(): on SQLite an INSERT through a
    // segregation view is carried out by a trigger, which that count misses.
    int lastRowsAffected() const { return lastRowsAffected_; }
    // Runs one statement once for each list of bound values, prepared once
    // (the rows of a batch insert: the engine parses it a single time).
    // Returns the rows affected by all runs together (also lastRowsAffected).
    // Stops at the first failure and throws as exec() does.
    int execMany(const QString& sql, const std::vector<QVariantList>& runs);
    // Runs a read whose rows are then read once, in their order, with next():
    // the driver keeps only the row at hand (PostgreSQL hands the rows over
    // one by one) instead of the whole result beside what the caller keeps
    // of it. For long reads. Throws as exec() does.
    QSqlQuery execForward(const QString& sql, const QVariantList& params = {});
    // Moves a query that exec() ran to its next row: false after the last
    // one. Read rows with it rather than QSqlQuery::next(), which also answers
    // false when the engine fails part way through the rows (SQLite works out
    // each row as it is read): this throws DbException(Other) with the
    // engine's error instead, so that a read is never silently cut short.
    bool next(QSqlQuery& query);
    // The first column of the first row, or a null QVariant when no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // The whole result in memory (a disconnected set). Any row that fails as
    // it is read fails the whole read.
    RowSet select(const QString& sql, const QVariantList& params = {});

    // Catalog helpers on the owner zv.
    bool tableExists(const QString& name);
    QStringList columns(const QString& table);

    // PostgreSQL: the SCRAM-SHA-256 verifier of a role's password
    // ("SCRAM-SHA-256$4096:<salt>$<StoredKey>:<ServerKey>"), computed on this
    // side by the server's client library, as its own tools do when they set a
    // password (the password prepared with SASLprep, a random salt). A
    // statement that sets a password sends this instead, so that the password
    // itself never reaches the server, its log or its activity view. Throws
    // DbException(Other) on SQLite or when it cannot be computed.
    QString passwordVerifier(const QString& role, const QString& password);

    // Starts a transaction (SQLite: BEGIN IMMEDIATE, waiting up to the busy
    // timeout for other writers). Nested calls make savepoints. A statement
    // that fails inside a transaction spoils it on both engines: its commit
    // then throws and rolls back.
    [[nodiscard]] Transaction begin();
    // Starts a write transaction when no other writer holds the database
    // within `waitMs` (SQLite: BEGIN IMMEDIATE, waiting at most that long);
    // nullopt when one still does, with nothing begun. On PostgreSQL it
    // always begins (the server queues writers itself). Outside a
    // transaction only.
    [[nodiscard]] std::optional<Transaction> tryBegin(int waitMs);
    // Whether a write transaction could begin now, without waiting and
    // without keeping anything open (SQLite: the write lock is taken and
    // given back at once; PostgreSQL: always). Throws on any failure other
    // than busy.
    bool writeLockFree();
    // Starts a read transaction: every statement until it ends reads one
    // consistent state of the database, whatever other connections commit
    // meanwhile (PostgreSQL: REPEATABLE READ, READ ONLY; SQLite: a deferred
    // transaction, whose shared lock keeps writers from committing until it
    // ends). Inside a transaction it is a savepoint of that one.
    [[nodiscard]] Transaction beginRead();
    bool inTransaction() const { return !levels_.empty(); }
    // Inside a write transaction: holds the thing called `name` for this
    // transaction, so that other writers of the same name wait until it ends
    // (PostgreSQL: a transaction-level advisory lock on the name; SQLite:
    // nothing more, its write transaction holds the whole database).
    void lockForWrite(const QString& name);

    // Test seam: the n-th statement run through exec() from now on (1 = the
    // next one) fails as if the engine had refused it. 0 turns it off.
    void failAtStatement(int n);
    // Statements run through exec() so far.
    int statementCount() const { return statementCount_; }
    // Test seam: called with each statement before exec() runs it (nullptr:
    // none), so that a test can act between two statements.
    void setBeforeStatement(std::function<void(const QString& sql)> hook) { beforeStatement_ = std::move(hook); }

    // SQLite: how long a statement waits for another program's lock.
    static constexpr int BusyTimeoutMs = 10000;
    // Tests: the waiting time of the SQLite connections opened from now on
    // (0 restores BusyTimeoutMs).
    static void setDefaultBusyTimeout(int ms);
    // SQLite: another waiting time for this connection (tests); no effect on
    // PostgreSQL, where the server queues writers itself.
    void setBusyTimeout(int ms);

    // SQLite: how long, in all, a write that failed only because other
    // programs held the database is tried again (each attempt waits up to
    // the busy timeout). A statement outside a transaction and the start of
    // a transaction are retried by the connection itself; a write of several
    // statements in a transaction by retryWhileBusy.
    static constexpr int BusyRetryMs = 30000;
    // Tests: another retry time for every connection (0 restores
    // BusyRetryMs).
    static void setBusyRetryTime(int ms);
    // Runs `write`, which opens and commits its own transaction, again while
    // it fails only because the database was busy (SQLite, within the retry
    // time; its transaction was rolled back whole, so nothing of it stays);
    // otherwise, and after the retry time, its failure is thrown.
    void retryWhileBusy(const std::function<void()>& write);

private:
    friend class Transaction;
    friend void markSqliteViewCounter(Database& db, const QString& code);
    Database(Engine e, DataSource ds, QString user);
    void openSqlite(const QString& password, bool checkAccount, bool create);
    void connectSqlite();                      // the engine, the function and the attached file
    void openPostgres(const QString& password);
    void startPostgresSession();               // the session's settings after connecting
    // After a refusal because the database was read-only: the connection
    // opened again before the next write, outside a transaction (see above).
    void reopenIfDue();
    // Whether a write refused as busy is tried again: SQLite, outside a
    // transaction of this connection, within the retry time counted from
    // `started` (or from the start of the retryWhileBusy under way). Pauses
    // a moment before saying yes.
    bool mayRetryBusy(const QElapsedTimer& started) const;
    // SQLite's writers take turns by trying the lock again and again: the
    // connection's own waiting tries every millisecond or so (the engine's
    // waits grow to 100 ms, in which a writer that goes on writing takes the
    // lock again each time), and a writer that has just released the lock
    // pauses as long, so that a waiting one gets its turn.
    void installBusyWait();
    int busyWait(int count);
    // Whether a refusal as read-only came from the database itself rather
    // than from this connection's own guard.
    bool databaseReadOnly();
    void control(const QString& sql);          // transaction control, not counted
    void beginLevel(bool readOnly = false);
    void commitLevel(int depth);
    void rollbackLevel(int depth) noexcept;
    void markFailed();
    // Before each statement runs: the test hook, the count and an injected
    // failure.
    void aboutToRun(const QString& sql, const QString& sqlIn);
    // The one statement of a text (a failure marks the transaction failed).
    QString statementText(const QString& sqlIn);
    // exec(). Given keptOut, a read may run as a statement this connection
    // keeps prepared: *keptOut then points at it, ready to read (until the
    // next statement), and the query returned is empty.
    QSqlQuery run(const QString& sqlIn, const QVariantList& params, QSqlQuery** keptOut, bool forwardOnly = false);
    QSqlQuery* keptQuery(const QString& sql);   // nullptr when it cannot be prepared
    void dropKeptQueries();                     // before the connection closes
    void doneWithKept(QSqlQuery* kept);         // its rows read: what it keeps of them is let go
    // The exception of a failure; notes a refusal of a read-only database.
    DbException errorOf(const class QSqlError& e, const QString& sql);

    Dialect dialect_;
    DataSource ds_;
    QString user_;
    QString connectionName_;
    QSqlDatabase db_;
    std::vector<bool> levels_;                 // one entry per open level: spoiled?
    int statementCount_ = 0;
    int lastRowsAffected_ = -1;
    bool sqliteViewCounter_ = false;           // the session's TEMP views count their inserts
    int failAt_ = 0;
    std::function<void(const QString&)> beforeStatement_;
    std::unique_ptr<std::string> sqliteUser_;  // kept alive for the registered function
    int busyTimeoutMs_ = BusyTimeoutMs;        // SQLite: this connection's wait
    QElapsedTimer busySince_;                  // SQLite: the wait under way
    bool writeTransaction_ = false;            // the open transaction writes
    bool sqliteSession_ = false;               // SQLite: a user's session (account, TEMP views)
    bool reopenDue_ = false;                   // refused as read-only: reopen before the next attempt
    QString sqliteSegregation_;                // SQLite: the code of the session's views (empty: none)
    const QElapsedTimer* busyWindow_ = nullptr;   // the retryWhileBusy under way
    struct KeptQuery {
        QString sql;
        QSqlQuery query;
    };
    std::vector<KeptQuery> kept_;              // PostgreSQL: reads kept prepared, the most recent first
};

// A transaction (or a savepoint inside one) that rolls back unless committed.
class [[nodiscard]] Transaction {
public:
    Transaction(Transaction&& o) noexcept : db_(o.db_), depth_(o.depth_), open_(o.open_) { o.open_ = false; }
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    // Commits; throws DbException when the commit fails or a statement of the
    // transaction failed before (the transaction is then rolled back).
    void commit();
    void rollback() noexcept;
    bool isOpen() const { return open_; }

private:
    friend class Database;
    Transaction(Database& db, int depth) : db_(&db), depth_(depth), open_(true) {}
    Database* db_;
    int depth_;
    bool open_;
};

} // namespace tsl::platform
