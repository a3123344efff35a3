#include "core/errors.h"

#include "core/state.h"
#include "core/translation.h"
#include "platform/codepage.h"
#include "platform/connect_failure.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"
#include "tessaly_version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>

namespace tsl::core {

using platform::Failure;

ErrorInfo errorInfo(const std::exception& e) {
    if (const auto* f = dynamic_cast<const Failure*>(&e)) return {f->number(), f->description()};
    if (const auto* db = dynamic_cast<const platform::DbException*>(&e)) {
        // The engine's own code where it gives one; otherwise the general
        // failure number of a database call.
        qint32 number = kDatabaseFailure;
        for (const platform::DbError& d : db->errors())
            if (d.number != 0) {
                number = qint32(d.number);
                break;
            }
        return {number, db->message()};
    }
    return {platform::ErrInvalidArgument, QString::fromUtf8(e.what())};
}

ErrorInfo currentErrorInfo() {
    try {
        throw;
    } catch (const std::exception& e) {
        return errorInfo(e);
    } catch (...) {
        return {platform::ErrInvalidArgument, QStringLiteral("Unknown failure")};
    }
}

platform::DbErrorList currentDbErrors() {
    try {
        throw;
    } catch (const platform::DbException& e) {
        return e.errors();
    } catch (...) {
        return {};
    }
}

// --- ReportError -----------------------------------------------------------

void ReportError(const QString& procedure, qint32 number, const QString& description,
                 const QString& message, int line) {
    Q_UNUSED(message);   // never shown: the window names the procedure instead
    if (!platform::installedPrompter()) {
        // A tool without windows: the report goes to the error stream, in
        // English as the error log keeps it.
        const QString details = QStringLiteral("Err number: ") + QString::number(number) +
                                QStringLiteral("\nDescription: ") + description +
                                (line > 0 ? QStringLiteral("\nLine: ") + QString::number(line) : QString());
        std::fprintf(stderr, "An error has occured in module:\n%s\n%s\n", qPrintable(procedure),
                     qPrintable(maskPasswords(details)));
        return;
    }
    // A database failure while the session's server is gone is that: said
    // as such, in the user's language, wherever it was met.
    if (number == kDatabaseFailure && sessionServerLost()) {
        ShowServerLost();
        return;
    }
    // A write refused because the database's files were moved, replaced or
    // deleted under the program: nothing is wrong with the program, and the
    // refusal says in the user's language which file and what to do.
    if (number == qint32(platform::kDatabaseFilesReplaced)) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        platform::prompter().message({description, Translate(QStringLiteral("Notice")),
                                      platform::MsgIcon::Exclamation, platform::MsgButtons::OK});
        return;
    }
    const auto [msg, details] = errorWindowTexts(procedure, number, description, line);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    platform::prompter().errorWindow(msg, details);
}

std::pair<QString, QString> errorWindowTexts(const QString& procedure, qint32 number, const QString& description,
                                             int line) {
    // The window speaks the user's language; what it names (the procedure,
    // the number, the engine's description) stays as it was reported.
    std::pair<QString, QString> texts;
    texts.first = Translate(QStringLiteral("An error has occured in module:")) + QLatin1Char('\n') + procedure;
    texts.second = Translate(QStringLiteral("Err number:")) + QLatin1Char(' ') + QString::number(number) +
                   QLatin1Char('\n') + Translate(QStringLiteral("Description")) + QStringLiteral(": ") + description;
    if (line > 0) texts.second += QLatin1Char('\n') + Translate(QStringLiteral("Line")) + QStringLiteral(": ") + QString::number(line);
    return texts;
}

void reportCurrentError(const QString& procedure, const QString& message, int line) {
    if (currentIsServerLost() && platform::installedPrompter()) {
        ShowServerLost();
        return;
    }
    if (currentIsDatabaseBusy()) {
        // Nothing is wrong with the program or the data: the user is told in
        // plain words, and the caller keeps what the user was doing.
        ShowDatabaseBusy();
        return;
    }
    const ErrorInfo e = currentErrorInfo();
    ReportError(procedure, e.number, e.description, message, line);
}

bool currentIsDatabaseBusy() {
    try {
        throw;
    } catch (const platform::DbException& e) {
        return e.kind() == platform::DbException::Kind::Busy;
    } catch (...) {
        return false;
    }
}

void ShowDatabaseBusy() { sMsgBox(platform::databaseBusyMessage(), 48, QStringLiteral("Notice")); }

QString serverNotAnsweringText() {
    std::optional<platform::DataSource> ds;
    if (const auto& db = session().MainConnection) ds = db->dataSource();
    if (!ds || ds->name.isEmpty()) {
        try {
            if (auto named = platform::findDataSource(session().LoginDSN.trimmed())) ds = named;
        } catch (const std::exception&) {
        }
    }
    QString text = Translate(QStringLiteral("Be sure that the database server has been started."));
    if (ds && ds->engine == platform::Engine::PostgreSQL)
        text += QStringLiteral("\r\n\r\n") +
                Translate(QStringLiteral("The data source \"%1\" names the database server %2, port %3, which does "
                                         "not answer."))
                    .arg(ds->name.isEmpty() ? session().LoginDSN.trimmed() : ds->name,
                         ds->host.isEmpty() ? QStringLiteral("localhost") : ds->host,
                         QString::number(ds->port > 0 ? ds->port : 5432));
    return text;
}

bool currentIsServerLost() {
    try {
        throw;
    } catch (const platform::DbException& e) {
        const auto& db = session().MainConnection;
        return e.kind() == platform::DbException::Kind::Unreachable && db &&
               db->engine() == platform::Engine::PostgreSQL &&
               platform::connectFailureOf(e) == platform::ConnectFailure::Other;
    } catch (...) {
        return false;
    }
}

bool sessionServerLost() {
    const auto& db = session().MainConnection;
    return db && db->connectionLost();
}

QString serverLostText() {
    return Translate(QStringLiteral("The database server cannot be reached: what was asked of it was not done. Once it "
                                    "answers again, the program connects to it again by itself, without a new "
                                    "log-on.")) +
           QStringLiteral("\r\n\r\n") + serverNotAnsweringText();
}

void ShowServerLost() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    platform::prompter().message({serverLostText(), Translate(QStringLiteral("Notice")),
                                  platform::MsgIcon::Exclamation, platform::MsgButtons::OK});
}

// --- Passwords ---------------------------------------------------------------

QString maskPasswords(const QString& text) {
    // Only a value that stands as a password is hidden: the session's own
    // password may be any text, also the account's name or a few letters of
    // a statement, and blanking it wherever it appears would blank those.
    static const QString stars = QStringLiteral("********");
    QString out = text;
    static const QRegularExpression clauses[] = {
        // Connection texts and fields: password=x, password: x, "Password : x"
        QRegularExpression(QStringLiteral(R"((\bpassword\s*[=:]\s*)('[^']*'|"[^"]*"|\{[^}]*\}|[^\s;,)]+))"),
                           QRegularExpression::CaseInsensitiveOption),
        // SQL: PASSWORD 'x', ENCRYPTED PASSWORD 'x' (a password there is a literal)
        QRegularExpression(QStringLiteral(R"((\bpassword\s+)(E?'(?:[^']|'')*'|"[^"]*"))"),
                           QRegularExpression::CaseInsensitiveOption),
        // GRANT CONNECT TO u IDENTIFIED BY x
        QRegularExpression(QStringLiteral(R"((\bidentified\s+by\s+)('[^']*'|"[^"]*"|[^\s;,)]+))"),
                           QRegularExpression::CaseInsensitiveOption),
        // ODBC connection strings: PWD=x;
        QRegularExpression(QStringLiteral(R"((\b(?:pwd|pass)\s*=\s*)('[^']*'|"[^"]*"|\{[^}]*\}|[^\s;]+))"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression& re : clauses) out.replace(re, QStringLiteral("\\1") + stars);
    return out;
}

// --- WriteErrorLog -----------------------------------------------------------

namespace {

QString generalDate(const QDateTime& t) {
    const QLocale loc;
    // The general date shows no time zone.
    return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(t.time(), platform::longTimeFormat(loc));
}

} // namespace

QString errorLogVersionLine() {
    return QStringLiteral("TSL Version: %1.%2 Build: %3").arg(version::kMajor).arg(version::kMinor).arg(version::kBuild);
}

QString errorLogDatabaseErrors(const platform::DbErrorList& errors) {
    if (errors.isEmpty()) return {};
    const QString crlf = QStringLiteral("\r\n");
    QString lines;
    for (const platform::DbError& e : errors)
        lines += QStringLiteral("Database Error ") + QString::number(qAbs(e.number)) + QLatin1Char('\t') +
                 maskPasswords(e.description) + crlf;
    return lines + crlf + crlf + crlf;
}

QString errorLogTime() { return generalDate(QDateTime::currentDateTime()); }

bool appendErrorLog(const QString& entry) {
    QString dir = globals().IniDirectory;
    if (dir.isEmpty()) dir = ProgramFolder();
    QFile file(QDir(dir).filePath(QStringLiteral("tsl_ErrorLog.txt")));
    // The log is written while a failure is being reported: a log that cannot
    // be written must not raise a report of its own (the user would see the
    // log's trouble in place of, or after, the failure that matters). The
    // entry is left out; the reason goes to the error stream in words that
    // name it.
    auto leaveOut = [&](const QString& why) {
        std::fprintf(stderr, "The error log %s is not writable (%s); the entry was left out.\n",
                     qPrintable(QDir::toNativeSeparators(file.fileName())), qPrintable(why));
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return leaveOut(file.errorString());
    const QByteArray bytes = platform::toAnsi(maskPasswords(entry));
    if (file.write(bytes) != bytes.size() || !file.flush()) return leaveOut(file.errorString());
    file.close();
    return true;
}

bool WriteErrorLog(const QString& sql, const ErrorInfo& failure,
                   const platform::DbErrorList& errors) {
    const QString crlf = QStringLiteral("\r\n");
    const QString stars(39, QLatin1Char('*'));
    QString entry;
    entry += crlf + crlf;
    entry += stars + crlf;
    entry += QStringLiteral("Error Number: ") + QString::number(failure.number) + crlf;
    entry += QStringLiteral("Error Description: ") + maskPasswords(failure.description) + crlf;
    entry += errorLogVersionLine() + crlf + crlf + crlf;
    entry += QStringLiteral("Quorvin version: ") + session().DatabaseVersion + crlf;
    entry += QStringLiteral("Time:") + errorLogTime() + crlf;
    entry += QStringLiteral("User : ") + session().LoginUser + crlf;
    entry += stars + crlf;
    entry += crlf;
    entry += maskPasswords(sql) + crlf;
    entry += crlf + crlf;
    entry += errorLogDatabaseErrors(errors);

    return appendErrorLog(entry);
}

bool WriteErrorLog(const QString& sql) { return WriteErrorLog(sql, currentErrorInfo(), currentDbErrors()); }

// --- ShowDbErrors ------------------------------------------------------------

void ShowDbErrors(const QString& title, const platform::DbErrorList& errors, int line) {
    platform::MessageRequest r;
    r.title = title.trimmed().isEmpty() ? QStringLiteral("DB Errors") : title;
    for (const platform::DbError& e : errors)
        r.text += QStringLiteral("Error ") + QString::number(qAbs(e.number)) + QLatin1Char('\t') +
                  e.description + QLatin1Char('\n');
    r.text += QStringLiteral("\nLine: ") + QString::number(line);
    r.icon = platform::MsgIcon::Information;
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r);
}

} // namespace tsl::core
