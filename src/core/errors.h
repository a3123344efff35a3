#pragma once
// Error reporting: the modal error window, the error log of failed
// statements and the box that lists a connection's database errors.
//
// A procedure that traps its own failures catches them at its boundary and
// hands them to ReportError, then returns the result it held:
//
//     try { ... } catch (...) { reportCurrentError("General.Asset_Exists"); }
//
// None of these texts is translated; they always appear in English.
#include "platform/db_error.h"
#include "platform/failure.h"

#include <QString>

#include <utility>
#include <exception>

namespace tsl::core {

// The message nearly every trap passes (spelled as the program always had it).
inline const QString kOperationalError = QStringLiteral("An operational error occured");

using platform::Failure;

// The number a database failure shows when its engine gives no code of its own.
constexpr qint32 kDatabaseFailure = -2147467259;

// The number and description of a failure, as the error window shows them.
struct ErrorInfo {
    qint32 number = 0;
    QString description;
};
// A platform::Failure gives its own number, a platform::DbException its
// engine's code (or kDatabaseFailure); any other exception the general number
// of an invalid call; each with its text.
ErrorInfo errorInfo(const std::exception& e);
// The failure being handled (call only inside a catch block).
ErrorInfo currentErrorInfo();
// The engine's error list of the failure being handled when it is a database
// failure, else empty (call only inside a catch block).
platform::DbErrorList currentDbErrors();

// Shows the modal error window frm_ErrMessage through the prompter: the
// procedure's name and the failure's number, description and (when above 0)
// line. The message is never shown. Returns when the window is closed. With
// no prompter installed (a tool without windows) the report goes to the
// standard error stream instead.
void ReportError(const QString& procedure, qint32 number, const QString& description,
                 const QString& message, int line = 0);
// The error window's two texts for a report, in the current language: the
// message ("An error has occured in module:" and the procedure) and the
// details (number, description, and the line when above 0). The procedure's
// name and the description stay as reported.
std::pair<QString, QString> errorWindowTexts(const QString& procedure, qint32 number, const QString& description,
                                             int line = 0);
// The same for the failure being handled (call only inside a catch block).
// A database that another program holds (DbException::Kind::Busy) is no
// error of the program: it is said in plain words (ShowDatabaseBusy) instead.
void reportCurrentError(const QString& procedure, const QString& message = kOperationalError,
                        int line = 0);
// Whether the failure being handled is a database that another program
// holds (call only inside a catch block).
bool currentIsDatabaseBusy();
// The translated notice that another program is using the database.
void ShowDatabaseBusy();

// A database server that does not answer, in the user's language: that it
// is to be started, and the data source with the server and port it names
// (the client library's defaults where it names none). The session's data
// source: the one its connection was opened with, else the one it logs on
// to. Only the first sentence where the data source names no server.
QString serverNotAnsweringText();
// Whether the failure being handled is the session's database server gone
// (the server ended the connection, or does not answer when it is opened
// again), as opposed to a statement that failed (call only inside a catch
// block). False on SQLite.
bool currentIsServerLost();
// That the database server cannot be reached, what was asked was not done
// and the program connects again by itself, then serverNotAnsweringText.
QString serverLostText();
// Says that the database server cannot be reached, what was asked was not
// done and the program connects again by itself, with serverNotAnsweringText:
// a notice in the user's language, not the error window (no procedure's
// name, no engine's text). ReportError and reportCurrentError say a lost
// server so.
void ShowServerLost();
// Whether the session's database server is gone as far as the session
// knows (its last statement met it, and nothing has reached it since): a
// look-up that failed so has not shown that what it looked for is not
// there.
bool sessionServerLost();

// Appends an entry for the failure `failure` of the statement `sql` to
// "tsl_ErrorLog.txt" in IniDirectory, with the connection's error list.
// Lines end with CR LF; the file is Windows-1252 text. Passwords are masked.
// A log that cannot be written (its folder or file not writable) raises no
// error and no window: the entry is left out, the reason written to the
// error stream, and the answer is false.
bool WriteErrorLog(const QString& sql, const ErrorInfo& failure,
                   const platform::DbErrorList& errors);

// The same inside a catch block: the failure being handled, and its engine's
// error list when it is a database failure.
bool WriteErrorLog(const QString& sql);

// For modules that write entries of their own layout to the error log: the
// line "TSL Version: major.minor Build: n", the current time as the log
// writes it, and the append of a whole entry (passwords masked, Windows-1252).
// appendErrorLog answers false, and raises nothing, when the log cannot be
// written (see WriteErrorLog).
QString errorLogVersionLine();
// The closing block of an entry: one line "Database Error n<TAB>text" per
// error of the list and three empty lines; nothing for an empty list.
QString errorLogDatabaseErrors(const platform::DbErrorList& errors);
QString errorLogTime();
bool appendErrorLog(const QString& entry);

// The information box listing a connection's database errors and the line of
// the failure being handled; title "DB Errors" when the title is blank.
void ShowDbErrors(const QString& title, const platform::DbErrorList& errors, int line = 0);

// The text with every password it carries replaced by asterisks where it
// stands as a password: the values of connection keys and password fields
// ("pwd=x", "password=x", "Password: x") and of password clauses
// ("PASSWORD 'x'", "IDENTIFIED BY x"). The same letters elsewhere (an
// account named like its password, a statement, a message) stay as they are.
QString maskPasswords(const QString& text);

} // namespace tsl::core
