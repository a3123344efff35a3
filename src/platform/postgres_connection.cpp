// PostgreSQL's connection set-up: the server reached with the data
// source's host, port and SSL mode, a refused log-on told apart from a
// server that does not answer, the session's settings, and the role
// password verifier computed by the client library.
#include "platform/database.h"
#include "platform/database_internal.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>
#include <atomic>
#include <libpq-fe.h>
#include <poll.h>

namespace tsl::platform {

using detail::makeError;

void Database::openPostgres(const QString& password) {
    static const QRegularExpression sslPattern(QStringLiteral("^[a-z-]{0,20}$"));
    if (!sslPattern.match(ds_.sslMode.toLower()).hasMatch())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("The data source \"%1\" has an unknown SSLmode \"%2\".")
                              .arg(ds_.name, ds_.sslMode));
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
    if (!db_.isValid())
        throw DbException(DbException::Kind::Unreachable,
                          QStringLiteral("The PostgreSQL driver of Qt is not installed."));
    db_.setHostName(ds_.host);
    if (ds_.port > 0)
        db_.setPort(ds_.port);
    db_.setDatabaseName(ds_.database);
    db_.setUserName(user_);
    db_.setPassword(password);
    QString opts = QStringLiteral("connect_timeout=10");
    if (!ds_.sslMode.isEmpty())
        opts += QStringLiteral(";sslmode=") + ds_.sslMode.toLower();
    db_.setConnectOptions(opts);
    if (!db_.open())
        throw openFailure(db_.lastError());
    startPostgresSession();
}

DbException Database::openFailure(const QSqlError& e) const {
    // The same at log-on and when the session is opened again later: a
    // password changed or a role dropped meanwhile is a refusal, not a
    // server that cannot be reached.
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const QString t = text.toLower();
    DbException::Kind kind = DbException::Kind::Unreachable;
    if (t.contains(QLatin1String("password authentication failed")) ||
        (t.contains(QLatin1String("role \"")) && t.contains(QLatin1String("does not exist"))) ||
        t.contains(QLatin1String("no pg_hba.conf entry")) ||
        t.contains(QLatin1String("permission denied for database")) ||
        t.contains(QLatin1String("not permitted to log in")) ||
        t.contains(QLatin1String("authentication failed")) ||
        t.contains(QLatin1String("no password supplied")))
        kind = DbException::Kind::Refused;
    QString msg = kind == DbException::Kind::Refused ? QStringLiteral("The server refused the user or password.")
                                                     : serverUnreachableMessage();
    // The client library gives no state for a connection it could not make:
    // the two cases a log-on names are told by the server's words, and get
    // the state the server gave them.
    QString state = e.nativeErrorCode();
    if (t.contains(QLatin1String("permission denied for database")) ||
        t.contains(QLatin1String("does not have connect privilege"))) {
        state = QStringLiteral("42501");
        msg = QStringLiteral("The account %1 may not use the database \"%2\" of this server: the server lets it "
                             "connect only to the databases of its own laboratory.")
                  .arg(user_, ds_.database);
    } else if (t.contains(QLatin1String("not permitted to log in"))) {
        // A role that may not log in: the server says so only once the
        // password was right (a retired account).
        state = QStringLiteral("28000");
        msg = QStringLiteral("The account %1 is retired: it may no longer log on.").arg(user_);
    } else if (kind == DbException::Kind::Unreachable && t.contains(QLatin1String("database \"")) &&
               t.contains(QLatin1String("does not exist"))) {
        state = QStringLiteral("3D000");
        msg = QStringLiteral("The database \"%1\" does not exist on the server %2%3.")
                  .arg(ds_.database, ds_.host.isEmpty() ? QStringLiteral("(local)") : ds_.host,
                       ds_.name.isEmpty() ? QString() : QStringLiteral(" (data source \"%1\")").arg(ds_.name));
    }
    return DbException(kind, msg, {makeError(text.trimmed(), QStringLiteral("QPSQL"), 0, state)});
}

QString Database::serverUnreachableMessage() const {
    return QStringLiteral("The database server of \"%1\" cannot be reached.").arg(ds_.name.isEmpty() ? ds_.host : ds_.name);
}

namespace {

PGconn* libpqConnection(const QSqlDatabase& db) { return db.isValid() ? detail::libpqConnection(db.driver()) : nullptr; }

} // namespace

bool Database::serverEndedConnection() {
    if (engine() != Engine::PostgreSQL || !db_.isOpen())
        return false;
    PGconn* conn = libpqConnection(db_);
    if (!conn)
        return false;
    if (PQstatus(conn) == CONNECTION_BAD)
        return true;
    // A server that ends a connection (a restart, a terminated session)
    // sends its last word and closes the socket; the client learns of it
    // only when it reads. Between two statements the server has nothing
    // else to say: a socket with something to read is a server that is
    // ending the connection, and its end follows at once.
    pollfd p{PQsocket(conn), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 0) <= 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (PQstatus(conn) == CONNECTION_OK && PQconsumeInput(conn) && waited.elapsed() < 200) {
        p.revents = 0;
        ::poll(&p, 1, 20);
    }
    return PQstatus(conn) == CONNECTION_BAD;
}

bool Database::connectionEnded(const QSqlError& e) {
    if (engine() != Engine::PostgreSQL)
        return false;
    if (detail::isConnectionEndedState(e.nativeErrorCode()))
        return true;
    if (PGconn* conn = libpqConnection(db_); conn && PQstatus(conn) == CONNECTION_BAD)
        return true;
    // The client library's own words for a connection that is gone.
    const QString t = (e.databaseText() + QLatin1Char(' ') + e.driverText()).toLower();
    return t.contains(QLatin1String("no connection to the server")) ||
           t.contains(QLatin1String("server closed the connection")) ||
           t.contains(QLatin1String("connection to server was lost")) ||
           t.contains(QLatin1String("connection closed")) || t.contains(QLatin1String("connection not open"));
}

void Database::letGoOfLostConnection() {
    // Qt's driver frees a prepared statement, when it goes, by a round trip
    // of its own, and on a connection the server ended says on the terminal
    // that it could not ("Unable to free statement: no connection to the
    // server"), once for each statement kept. The server freed them with the
    // session: they go after the driver, which is let go with the lost
    // connection, so that they send nothing. The connection's settings stay
    // with a new handle, not yet opened.
    std::vector<KeptQuery> kept = std::move(kept_);
    kept_.clear();
    static std::atomic<int> generation{0};
    const QString lost = connectionName_;
    connectionName_ = lost.section(QLatin1Char('-'), 0, 2) + QStringLiteral("-%1").arg(++generation);
    QSqlDatabase next = QSqlDatabase::cloneDatabase(db_, connectionName_);
    releaseInterruptTarget();
    db_.close();
    db_ = next;
    QSqlDatabase::removeDatabase(lost);
}

bool Database::connectionGone() {
    if (engine() != Engine::PostgreSQL || !db_.isOpen())
        return false;
    if (reconnectDue_)
        return true;
    PGconn* conn = libpqConnection(db_);
    return !conn || PQstatus(conn) == CONNECTION_BAD || serverEndedConnection();
}

void Database::reconnectPostgres() {
    letGoOfLostConnection();
    if (!db_.open())
        throw openFailure(db_.lastError());
    startPostgresSession();
}

void Database::startPostgresSession() {
    // Notices (such as "does not exist, skipping") are no news to the user.
    try {
        control(QStringLiteral("SET client_min_messages TO warning"));
    } catch (const DbException&) {
    }
    // The server's clock in the client's time zone, so that current times
    // written by the server and by the program agree.
    try {
        const QByteArray tz = QTimeZone::systemTimeZoneId();
        static const QRegularExpression tzPattern(QStringLiteral("^[A-Za-z0-9_/+-]{1,60}$"));
        if (tzPattern.match(QString::fromLatin1(tz)).hasMatch())
            control(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(tz)));
    } catch (const DbException&) {
        // an unknown zone name leaves the server's own
    }
}

QString Database::passwordVerifier(const QString& role, const QString& password) {
    const auto failed = [](const QString& why) {
        return DbException(DbException::Kind::Other, QStringLiteral("The password could not be prepared for the server."),
                           {makeError(why, QStringLiteral("QPSQL"))});
    };
    if (engine() != Engine::PostgreSQL)
        throw failed(QStringLiteral("Only a PostgreSQL server keeps role passwords."));
    PGconn* conn = detail::libpqConnection(db_.driver());
    if (!conn)
        throw failed(QStringLiteral("The connection is not open."));
    // The algorithm is named, so libpq asks the server nothing: it only
    // computes.
    char* verifier = PQencryptPasswordConn(conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw failed(QString::fromLocal8Bit(PQerrorMessage(conn)).trimmed());
    const QString out = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return out;
}

} // namespace tsl::platform
