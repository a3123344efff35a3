#pragma once
// The database layer: one connection to the shared asset-management database,
// on either engine (an embedded SQLite file or a PostgreSQL server), reached
// through a data source of the standard ODBC data-source files. Its data
// sources, errors and dialect have headers of their own, included here; its
// sources are split by concern (each engine's set-up, SQLite's journal and
// locking, the kept reads, SQLite's reads on statements of its own, the
// engines' handles, PostgreSQL's lock waits, transactions, the reopen, the
// error mapping: see docs/architecture.md).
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
// file, its folder or its mount was read-only, or its disk full, when the
// connection was opened; PostgreSQL: a server or database in read-only mode)
// reopens the connection, with the same data source and account, before the
// next write (a write transaction, or a statement other than a SELECT
// outside a transaction): a connection keeps the state it was opened with,
// so the next attempt saves once the database is writable again. The
// reopened connection has the session's state again: on SQLite the
// segregation views of the code the session was opened with, and their
// insert counter. A refusal by the connection's own guard (SQLite's PRAGMA
// query_only, a write inside a read transaction of beginRead()) only fails
// that statement.
//
// SQLite on a bad day: a database that cannot be written still opens and
// reads. The file stays in WAL mode, whose -wal and -shm files beside it the
// first connection makes; where they cannot be made (a file this program may
// not write, a read-only folder or mount, a full disk: SQLite's
// SQLITE_READONLY_CANTINIT, _RECOVERY, _DIRECTORY, SQLITE_CANTOPEN, an I/O
// error making the -shm file, SQLITE_FULL), the file is opened read-only and
// `immutable` (no lock, nothing made beside it), provided its -wal file holds
// nothing. Since SQLite then takes the file for one that nobody changes,
// each statement and transaction outside a transaction first looks whether
// another program has changed it (stat only), and attaches it again if so:
// the ordinary way once its -shm file is there. A write on it is refused as
// read-only (on a full disk: "database or disk is full"), and each write
// transaction opens the connection again first, the ordinary way once the
// database is writable.
//
// PostgreSQL: a connection that the server ended (a restart, the session's
// server process ended) fails its statement with DbException(Unreachable),
// "The database server of ... cannot be reached.", told apart from a
// refusal by its SQL state (class 08, 57P01 to 57P03) or by the client
// library's own report of a connection gone. The next statement outside a
// transaction opens the connection again first (same account and password,
// the session's settings), without a new log-on; while the server is away
// each attempt fails alike, and a server that refuses the account then (a
// password changed, a role dropped meanwhile) fails it with
// DbException(Refused), as at log-on. A server that ended the connection
// between two statements is noticed before the next one is sent, so that
// statement goes to the new connection. Nothing is run twice by the layer.
// Write transactions begin READ COMMITTED, whatever the database's default.
//
// SQLite: the file is kept in WAL journal mode (set when a connection opens
// it, and never taken back), so that readers and the one writer never wait
// on each other; write transactions begin IMMEDIATE, taking the write lock
// before they write anything, and a writer kept out waits in a busy handler
// that tries again every millisecond or so (the engine's own waits grow to
// 100 ms, which a writer that goes on writing would win every time). WAL
// needs the file's shared memory, so a SQLite database belongs on a local
// disk of one machine; laboratories that share a database across machines
// use PostgreSQL. PostgreSQL queues writers itself; tryBegin bounds the wait
// of its transaction's statements for the calibration window's busy window.
#include "platform/data_source.h"
#include "platform/db_error.h"
#include "platform/dialect.h"
#include "platform/engine.h"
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

struct sqlite3;

namespace tsl::platform {

// Why a SQLite database was opened for reading only, where the file's rights
// say it: what this account may not write (the database file, a file beside
// it that another program made, its folder), with its owner, group and mode
// as `ls -l` shows them; or why it cannot be reached at all (a folder on its
// way that this account may not enter). Kind None where none of them is the
// cause (a read-only mount, a full disk) or the database can be written.
struct ReadOnlyCause {
    enum class Kind { None, File, SideFile, Folder, FolderNotEntered };
    Kind kind = Kind::None;
    QString path;
    QString owner;
    QString group;
    QString mode;      // "rw-r-----"
    QString account;   // this program's account
    QString database;  // the database file
    // SideFile: a file beside the database that kept the rights it was made
    // with (the database's mode of the time, or its maker's group) rather
    // than one the folder gives another group because it lacks the
    // set-group-ID bit: the database file's group and mode ("660") it
    // takes again (the -wal may hold records not yet in the database file).
    bool keptOldRights = false;
    QString databaseGroup;   // empty where the file is of the database's group already
    QString databaseMode;    // "rw-rw----"
    QString databaseOctal;   // "660"
    // SideFile: every file beside the database that this account may not
    // write (the -shm, the -wal), the first of them the one above, so that
    // one message names them all and one command mends them all.
    struct SideFile {
        QString path, owner, group, mode;
        bool keptOldRights = false;
    };
    QList<SideFile> sideFiles;
    // FolderNotEntered, File, Folder: the system lists the account in the
    // file's (folder's) group, but this program runs without that group:
    // the account was added after it logged in.
    bool groupJoinedAfterLogIn = false;

    // Everything else that stops this account, so that one message names
    // it all with one command that mends it all (readOnlyCauseText): the
    // database file where this account may not write it, the folder where
    // it may not make the files beside the database (now, or once they are
    // gone: after the last program closes the database, or a backup that
    // removes them), with whether the folder passes its group on (the
    // set-group-ID bit).
    struct Item {
        QString path, owner, group, mode;
        uint permissions = 0;          // the permission bits, with the set-group-ID bit
        bool ownedByAccount = false;   // this account owns it: its owner's rights are the ones that count
    };
    std::optional<Item> databaseFile;
    std::optional<Item> folder;
    // The folder stops the account only once the files beside the database
    // are gone (they are there now).
    bool folderOnceSideFilesGone = false;
    // The group every file of the database is to be of (the database
    // file's), and whether the system lists this account in it.
    QString laboratoryGroup;
    bool accountInGroup = true;
};
// The cause for a database file as the rights stand now (stat and access
// only; no file is opened).
ReadOnlyCause sqliteReadOnlyCause(const QString& databaseFile);
// The cause in words ("" for none), with what mends it where the rights of
// one file do; translate, where given, takes the English sentences with
// their marks to the user's language.
QString readOnlyCauseText(const ReadOnlyCause& cause,
                          const std::function<QString(const QString&)>& translate = {});


// ---------------------------------------------------------------------------
// The connection

class Transaction;
class Database;
class SqliteStatementRows;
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
    // source and account, with the password that opened it, and the
    // session's segregation as it logged on.
    struct Likeness {
        Engine engine = Engine::SQLite;
        DataSource ds;
        QString user;
        QString password;
        // SQLite: the code of the session's segregation views (empty: none),
        // the one it logged on with, whatever the user list says now.
        QString segregation;
    };
    Likeness likeness() const;
    // Another connection like the one `l` was taken of: the same data source
    // and account, on SQLite with the segregation views of the session's
    // code. It belongs to the thread that calls this (a connection is used
    // on its own thread only). Throws DbException as open() does.
    static std::shared_ptr<Database> openLike(const Likeness& l);

    // Something that stops the statement this connection is running, and
    // may be called from any thread (SQLite: the engine's interrupt;
    // PostgreSQL: a cancel request to the server). The stopped statement
    // fails with the engine's error. It follows the connection when the
    // connection is opened again (a server that ended the session, a
    // database reopened for a write), and reaches only the connection open
    // at the moment: never one that was closed, nor this one once it is
    // gone. Take it on the connection's own thread. Does nothing when no
    // statement runs.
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
    // Throws a row that the engine failed to work out as next() throws it.
    [[noreturn]] void failRead(const class QSqlError& e, const QString& sql);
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
    // always begins, and each statement of the transaction waits at most
    // `waitMs` for a lock that another session holds (lock_timeout): one
    // kept out longer fails as busy (DbException::Kind::Busy), which spoils
    // the transaction. Outside a transaction only.
    [[nodiscard]] std::optional<Transaction> tryBegin(int waitMs);
    // Whether a write transaction could begin now, without waiting and
    // without keeping anything open (SQLite: the write lock is taken and
    // given back at once; PostgreSQL: the statement that another session's
    // lock kept out last is run again, waiting a few milliseconds at most,
    // in a transaction rolled back at once; true when none was kept out).
    // Throws on any failure other than busy.
    bool writeLockFree();
    // Starts a read transaction: every statement until it ends reads one
    // consistent state of the database, whatever other connections commit
    // meanwhile (PostgreSQL: REPEATABLE READ, READ ONLY; SQLite: a deferred
    // transaction, whose shared lock keeps writers from committing until it
    // ends). Inside a transaction it is a savepoint of that one.
    [[nodiscard]] Transaction beginRead();
    bool inTransaction() const { return !levels_.empty(); }

    // PostgreSQL: the server ended this connection (a server restarted, the
    // session's server process ended), or could not be reached when it was
    // opened again. A statement that meets it fails with
    // DbException(Unreachable); the next statement outside a transaction
    // opens the connection again first. False on SQLite.
    bool connectionLost() const { return reconnectDue_; }
    // SQLite: why the file was opened for reading only, where its rights say
    // it (see ReadOnlyCause); Kind None when it can be written, and on
    // PostgreSQL.
    const ReadOnlyCause& readOnlyCause() const { return readOnlyCause_; }
    // SQLite: where the file system of the database file (or of its -shm)
    // refuses open-file-description locks, so that the engine's locks on it
    // are the process's own (see sqlite_file_locks.cpp), what that risks for
    // a database that several programs use, naming the file and the
    // system's refusal; translate, where given, takes the English sentences
    // with their marks to the user's language. Empty otherwise, and on
    // PostgreSQL.
    QString sqliteLockNotice(const std::function<QString(const QString&)>& translate = {}) const;
    // Tests: the file system of every file whose name (as the system gives
    // it) `refused` accepts refuses open-file-description locks, from the
    // next file the engine locks on; empty: none does.
    static void refuseOpenFileDescriptionLocks(std::function<bool(const QString& file)> refused);
    // Outside a transaction: when the server has ended this connection,
    // opens it again now, with the session's account and settings (as the
    // next statement would). Throws DbException(Unreachable) while the server
    // cannot be reached, DbException(Refused) while it refuses the account.
    // Nothing on SQLite.
    void ensureConnected();
    // Inside a write transaction: holds the thing called `name` for this
    // transaction, so that other writers of the same name wait until it ends
    // (PostgreSQL: a transaction-level advisory lock on the name; SQLite:
    // nothing more, its write transaction holds the whole database).
    void lockForWrite(const QString& name);
    // The same without waiting: false, with nothing taken, when another
    // session holds it (PostgreSQL: pg_try_advisory_xact_lock; SQLite: true,
    // the write transaction holds the whole database already).
    bool tryLockForWrite(const QString& name);
    // The same for several names in one statement, taken in one order
    // whatever the order given, so that two writers of sets that overlap
    // never wait for each other in a circle.
    void lockForWrite(const QStringList& names);

    // SQLite: `stop` is asked every thousand or so of the engine's steps
    // while a statement of this connection runs; true interrupts the
    // statement, which then fails as interrupted (DbException). A connection
    // has one progress handler, which the layer keeps: any number of checks
    // may be set at once, each asked in turn, each until the ProgressCheck
    // returned goes (it may outlive the connection). The checks stay with a
    // connection opened again. Nothing on PostgreSQL (a statement_timeout of
    // the session bounds a statement there).
    class ProgressCheck;
    [[nodiscard]] ProgressCheck watchProgress(std::function<bool()> stop);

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
    friend class SqliteStatementRows;
    friend void markSqliteViewCounter(Database& db, const QString& code);
    Database(Engine e, DataSource ds, QString user);
    void openSqlite(const QString& password, bool checkAccount, bool create);
    void connectSqlite();                      // the engine, the function and the attached file
    void useWalJournal();                      // SQLite: the attached file in WAL journal mode
    // SQLite: attaches the file (a path or a URI) as zv and reads it once;
    // detached again when the read fails.
    void attachSqliteFile(const QString& file);
    void openPostgres(const QString& password);
    void startPostgresSession();               // the session's settings after connecting
    // Outside a transaction, before a statement: the connection opened
    // again when the server ended it (PostgreSQL, before any statement), or
    // after a refusal because the database was read-only (before the next
    // write). See above.
    void reopenIfDue(bool forWrite);
    // SQLite, before a write transaction: a connection opened for reading
    // only (its write-ahead log could not be made) is due to be opened again.
    void reopenIfOpenedReadOnly();
    // PostgreSQL's side of tryBegin and writeLockFree (postgres_lock_wait.cpp):
    // a transaction whose statements wait at most `waitMs` for a lock, and
    // the lock a statement so kept out waited for, tried without waiting.
    Transaction beginWithLockTimeout(int waitMs);
    bool keptOutLockFree();
    // The failure of a statement, noting a statement kept out by another
    // session's lock (PostgreSQL) as the one writeLockFree tries again.
    DbException keptOutOr(DbException e, const QString& sql, const QVariantList& params);
    // PostgreSQL: whether the server has ended this connection (its end read
    // from the socket without waiting), and whether a failure says so.
    bool serverEndedConnection();
    bool connectionEnded(const class QSqlError& e);
    // PostgreSQL: the connection opened again with the session's account and
    // settings; throws DbException(Unreachable) when the server does not
    // answer, DbException(Refused) when it refuses the account.
    void reconnectPostgres();
    // PostgreSQL: the failure of an open, a refusal told apart from a
    // server that cannot be reached.
    DbException openFailure(const class QSqlError& e) const;
    QString serverUnreachableMessage() const;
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
    struct KeptQuery;
    // exec(). Given keptOut, a read may run as a statement this connection
    // keeps prepared: *keptOut then points at it, ready to read (until the
    // next statement), and the query returned is empty.
    QSqlQuery run(const QString& sqlIn, const QVariantList& params, KeptQuery** keptOut, bool forwardOnly = false);
    // A statement of the layer's own about to be prepared (SqliteStatementRows):
    // as run() begins one. Returns its one statement.
    QString startOwnStatement(const QString& sqlIn);
    // The rows of a read (at most `maxRows`, -1: all), by a kept statement
    // where it may be one (scalar and select).
    RowSet readRows(const QString& sql, const QVariantList& params, int maxRows);
    KeptQuery* keptQuery(const QString& sql);   // nullptr when it cannot be prepared
    // Runs a read as a kept statement: the statement, ready to read, or
    // nullptr when it must run the ordinary way.
    KeptQuery* runKept(const QString& sql, const QVariantList& params);
    void dropKeptQueries();                     // before the connection closes
    // PostgreSQL: the connection the server ended is let go with its driver
    // before its kept statements, which then go without a round trip (and
    // without the driver's warning that it could not free them); db_ is a
    // new handle with the same settings, not yet opened.
    void letGoOfLostConnection();
    // PostgreSQL: whether the server has ended this connection.
    bool connectionGone();
    void doneWithKept(KeptQuery* kept);         // its rows read: what it keeps of them is let go
    // The exception of a failure; notes a refusal of a read-only database.
    DbException errorOf(const class QSqlError& e, const QString& sql);

    // The engine's handle of the connection open now, for the interrupter
    // (database.cpp): let go before the connection closes, taken again
    // before the next statement runs on the connection opened again.
    struct InterruptTarget;
    std::shared_ptr<InterruptTarget> interruptTarget_;
    void followConnection();
    void releaseInterruptTarget();
    // SQLite: the engine's handle of the connection (engine_handles.cpp,
    // where every engine handle behind Qt's connection is looked up); null
    // while closed, and on PostgreSQL.
    sqlite3* sqliteHandle() const;
    // The progress handler's checks (engine_handles.cpp), installed on the
    // connection as it opens and taken off before it closes.
    struct ProgressChecks;
    std::shared_ptr<ProgressChecks> progress_;
    void attachProgressChecks();
    void detachProgressChecks();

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
    bool reconnectDue_ = false;                // PostgreSQL: the server ended the connection
    // SQLite: the file opened for reading only because its write-ahead log
    // could not be made (see connectSqlite), and why.
    enum class SqliteReadOnlyOpen { No, NotWritable, DiskFull };
    SqliteReadOnlyOpen sqliteReadOnlyOpen_ = SqliteReadOnlyOpen::No;
    ReadOnlyCause readOnlyCause_;
    // SQLite: the file whose locks are the process's own because its file
    // system refused OFD locks, and the system's answer (errno; 0: none).
    QString processLocksFile_;
    int processLocksError_ = 0;
    // Below this room on the file's disk, a failure to make the -shm file is
    // a full disk.
    static constexpr qint64 kDiskFullBelowBytes = 1 << 20;
    // SQLite, a file attached immutable: what the file and the files beside
    // it were when it was attached (stat only: nothing but the engine opens
    // them, since closing any other handle of the file would drop the
    // engine's locks on it).
    struct SqliteFileStamp {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0, changed = 0;   // times in nanoseconds
        qint64 walSize = -1;                          // -1: no -wal file
        bool shm = false;
        bool operator==(const SqliteFileStamp&) const = default;
    };
    static SqliteFileStamp stampOf(const QString& file);
    // A read of a file opened as one that nothing writes, which the file
    // changed under since it was attached: read it again.
    bool readMayBeTorn() const;
    SqliteFileStamp sqliteFileStamp_;
    bool sqliteReattachDue_ = false;           // detached to follow the file; attached before the next statement
    // SQLite, outside a transaction: a file attached immutable that another
    // program has changed since (its identity, size or times, or a -wal or
    // -shm file that came or went) is attached again, on the same handle.
    void followSqliteFile();
    // SQLite: attaches the database file as zv, the ordinary way or, where
    // its write-ahead log cannot be made, immutable (see connectSqlite).
    void attachSqliteDatabase();
    // SQLite: the database file, its -wal and its -shm as the engine opened
    // them (device and inode), noted when it attaches the file the ordinary
    // way; before each write, outside a transaction, a file moved, replaced
    // or deleted since refuses the write with DbException(Other) naming it
    // (databaseFilesReplaced; sqlite_file_identity.cpp).
    struct SqliteFileId {
        QString path;
        bool there = false;
        bool beside = false;   // the -wal or the -shm
        quint64 device = 0, inode = 0;
    };
    static SqliteFileId sqliteFileIdOf(const QString& path);
    std::vector<SqliteFileId> sqliteFilesOpen_;
    QString sqliteEngineFile_;   // the database file as the engine named it
    void noteSqliteFilesOpen();
    // After a write of this connection: the -wal and -shm not noted yet
    // (a new database gets them with its first write) are noted as they are.
    void noteSqliteSideFilesMade();
    void refuseWriteToFilesNotOpen();
    bool sqliteFilesStillOpen() const;
    // Before the connection closes: where the files are no longer the ones
    // it opened, it closes without folding its -wal into the database and
    // removing the files beside it (which would take away what other
    // programs committed through the files now under those names).
    void keepOthersFilesOnClose();
    QString sqliteSegregation_;                // SQLite: the code of the session's views (empty: none)
    const QElapsedTimer* busyWindow_ = nullptr;   // the retryWhileBusy under way
    // PostgreSQL: the last statement that another session's lock kept out
    // (with its values), which writeLockFree runs again to try that lock.
    struct KeptOut {
        QString sql;
        QVariantList params;
    };
    std::optional<KeptOut> keptOut_;
    struct KeptQuery {
        QString sql;
        QSqlQuery query;                                   // PostgreSQL: prepared by the driver
        std::unique_ptr<SqliteStatementRows> statement;    // SQLite: the layer's own
        KeptQuery(QString s, QSqlQuery q);
        KeptQuery(KeptQuery&&) noexcept;
        KeptQuery& operator=(KeptQuery&&) noexcept;
        ~KeptQuery();
    };
    std::vector<KeptQuery> kept_;              // reads kept prepared, the most recent first
};

// A check of the progress handler set by Database::watchProgress: taken off
// when this goes.
class [[nodiscard]] Database::ProgressCheck {
public:
    ProgressCheck() = default;
    ProgressCheck(ProgressCheck&& o) noexcept;
    ProgressCheck& operator=(ProgressCheck&& o) noexcept;
    ProgressCheck(const ProgressCheck&) = delete;
    ProgressCheck& operator=(const ProgressCheck&) = delete;
    ~ProgressCheck();

private:
    friend class Database;
    void release();
    std::weak_ptr<ProgressChecks> checks_;
    quint64 id_ = 0;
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
