#include "shell/ui/logon.h"

#include "core/command_line.h"
#include "core/errors.h"
#include "core/field_set.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "platform/connect_failure.h"
#include "platform/data_source.h"
#include "platform/database.h"
#include "platform/file_rights.h"
#include "platform/ini_file.h"
#include "platform/outside_file.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "schema/own_tables.h"
#include "shell/ui/db_check.h"
#include "shell/program_end.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/session_helpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

namespace tsl::shell {

using core::globals;
using core::session;
using core::Translate;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

bool& ForceLogonDialog() { return core::session().ForceLogonDialog; }

namespace {

// Lower case one character at a time, so that positions in the result are
// positions in the original text.
QString lowerSameLength(const QString& s) {
    QString out(s);
    for (QChar& c : out) c = c.toLower();
    return out;
}

QString collapseEquals(QString s) {
    s.replace(QLatin1String(" = "), QLatin1String("="));
    s.replace(QLatin1String("= "), QLatin1String("="));
    s.replace(QLatin1String(" ="), QLatin1String("="));
    return s;
}

// What follows the first "=" of an item, trimmed, with the blanks around
// "=" inside it removed.
QString valueOf(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return collapseEquals(item.mid(eq + 1).trimmed()).trimmed();
}

// How a data source is named when none was: on the command line, with the
// data-source files it is looked for in.
QString howToNameADataSource() {
    return Translate(QStringLiteral("Name the data source on the command line, with the account to log on as (the "
                                    "log-on dialog asks for the password):")) +
           QStringLiteral("\r\n\r\n    tessaly -l \"dsn=NAME;uid=USER\"\r\n\r\n") +
           Translate(QStringLiteral("NAME is a data source of the data-source files %1; tessaly --help shows every "
                                    "switch."))
               .arg(platform::dataSourceFiles().join(QStringLiteral(", ")));
}

void waitCursor(bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

} // namespace

void ParseLoginString(const QString& text) {
    auto& s = session();
    const QStringList items = text.split(QLatin1Char(';'));
    const QString first = lowerSameLength(items.value(0));
    if (first.contains(QLatin1String("dsn"))) {
        QString item = collapseEquals(first).trimmed();
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        s.LoginDSN = (eq >= 0 ? item.mid(eq + 1) : item).trimmed();
    }
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString& original = items[i];
        const QString lower = lowerSameLength(original);
        if (lower.contains(QLatin1String("uid"))) s.LoginUser = valueOf(lower);
        // A password keeps its case: a server compares it exactly.
        if (lower.contains(QLatin1String("pwd"))) s.LoginPassword = valueOf(original);
    }
}

QString loginStringOfCommandLine(const QStringList& arguments) { return core::logOnTextOfCommandLine(arguments); }

// ---------------------------------------------------------------------------

namespace {

enum class Attempt { Connected, TryAgain, Declined };

// Any other failure of the log-on: the first log-on of the process ends the
// program; "Log-in as a new user" goes off-line instead, as for a database
// that cannot be reached, so that the windows the user kept open stay.
Attempt cannotConnect(bool fromMenu, const QString& source, const QString& description) {
    const QString details =
        QStringLiteral("\r\n\r\nError Source: ") + source + QStringLiteral("\r\nError Description: ") + description;
    if (fromMenu) {
        platform::prompter().message({Translate(QStringLiteral("Unable to connect to the database.")) + details,
                                      QStringLiteral("Tessaly"), MsgIcon::Exclamation, MsgButtons::OK});
        session().MainConnection.reset();
        return Attempt::Declined;
    }
    platform::prompter().message({Translate(QStringLiteral("Quitting, unable to connect")) + details,
                                  QStringLiteral("Tessaly"), MsgIcon::None, MsgButtons::OK});
    EndProgram(1);
}

// The data source as the files define it; nullopt when none does (or it
// cannot be read).
std::optional<platform::DataSource> definedDataSource(const QString& name) {
    try {
        return platform::findDataSource(name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A data source that no data-source file this account can read defines:
// the files that cannot be read are named, rather than a data source said
// to be missing; else the files looked in.
QString notDefinedText(const QString& dsn) {
    const QString unread = platform::unreadableDataSourceFilesText(&Translate);
    if (!unread.isEmpty())
        return Translate(QStringLiteral("The data source \"%1\" is not defined in the data-source files this "
                                        "account can read."))
                   .arg(dsn) +
               QLatin1Char(' ') + unread;
    return Translate(QStringLiteral("The data source \"%1\" is not defined in the data-source files looked in: "
                                    "%2."))
        .arg(dsn, platform::dataSourceFiles().join(QStringLiteral(", ")));
}

// A SQLite file that is there but cannot be opened, or cannot be seen for a
// folder this account may not enter: the rights of the file or a folder
// say why, where they do; a file that is not there is said so.
QString sqliteFileCause(const platform::DataSource& ds) {
    if (ds.engine != platform::Engine::SQLite || ds.database.isEmpty()) return {};
    if (const QString why = platform::readOnlyCauseText(platform::sqliteReadOnlyCause(ds.database), &Translate);
        !why.isEmpty())
        return why;
    if (!QFileInfo::exists(ds.database))
        return Translate(QStringLiteral("The database \"%1\" of the data source \"%2\" does not exist."))
            .arg(ds.database, ds.name);
    return {};
}

// Why the log-on cannot reach the database, where that is known before the
// account and password are: the data source is not defined where this
// account can read, or its SQLite file cannot be read (a folder on its way
// this account may not enter, the file's own rights) or is not there. Said
// before the password is asked for. Empty otherwise (a file that can be
// read but not written opens for reading; a server is asked by the log-on).
QString causeKnownBeforeLogOn() {
    const QString dsn = session().LoginDSN.trimmed();
    if (dsn.isEmpty()) return {};
    std::optional<platform::DataSource> ds;
    try {
        ds = platform::findDataSource(dsn);
    } catch (const std::exception&) {
        return {};   // a driver the log-on names itself
    }
    if (!ds) return notDefinedText(dsn);
    if (ds->engine == platform::Engine::SQLite && !ds->database.isEmpty() &&
        !(QFileInfo(ds->database).isFile() && platform::mayRead(ds->database)))
        return sqliteFileCause(*ds);
    return {};
}

// Why the database cannot be reached, where that is known: the data source
// is not defined (named, with the files looked in), or its database does not
// exist (the database named, with its data source). Empty otherwise.
QString unreachableCause(const platform::DbException& e) {
    const QString dsn = session().LoginDSN.trimmed();
    const auto ds = definedDataSource(dsn);
    if (!ds || platform::connectFailureOf(e) == platform::ConnectFailure::NoSuchDataSource) return notDefinedText(dsn);
    if (const QString why = sqliteFileCause(*ds); !why.isEmpty()) return why;
    if (platform::connectFailureOf(e) == platform::ConnectFailure::NoSuchDatabase)
        return Translate(QStringLiteral("The database \"%1\" of the data source \"%2\" does not exist on the "
                                        "server %3."))
            .arg(ds->database, ds->name, ds->host.isEmpty() ? QStringLiteral("localhost") : ds->host);
    return {};
}

// An account the System Manager retired (true), or one that is not in the
// user list of the database (removed by hand): said as such, with the data
// source, and whether to log on with another account.
QString retiredOrGone(bool retired) {
    const QString dsn = session().LoginDSN.trimmed();
    const auto ds = definedDataSource(dsn);
    return (retired ? Translate(QStringLiteral("The account %1 has been retired from the database of the data source "
                                               "\"%2\": it may no longer log on. Log on with another account?"))
                    : Translate(QStringLiteral("The account %1 is not in the user list of the database of the data "
                                               "source \"%2\": it was removed, and may no longer log on. Log on with "
                                               "another account?")))
        .arg(session().LoginUser.trimmed().toLower(), ds ? ds->name : dsn);
}

// A question whose Yes asks for the account and password again.
Attempt tryAgainOrDecline(const QString& question) {
    auto& s = session();
    if (platform::prompter().message({question, QStringLiteral("Tessaly"), MsgIcon::Question, MsgButtons::YesNo}) ==
        MsgAnswer::Yes) {
        s.LoginPassword.clear();
        s.LogonCancelled = QStringLiteral("False");
        return Attempt::TryAgain;
    }
    return Attempt::Declined;
}

// The database cannot be reached, for the cause given: the first log-on of
// the process ends the program; "Log-in as a new user" goes off-line, so
// that the windows the user left open stay.
Attempt cannotReach(bool fromMenu, const QString& cause) {
    waitCursor(false);
    if (fromMenu) {
        platform::prompter().message({Translate(QStringLiteral("Unable to connect to the database.")) +
                                          QStringLiteral("\r\n\r\n") + cause,
                                      QStringLiteral("Tessaly"), MsgIcon::Exclamation, MsgButtons::OK});
        session().MainConnection.reset();
        return Attempt::Declined;
    }
    platform::prompter().message({Translate(QStringLiteral("Terminating")) + QStringLiteral("...\r\n") +
                                      Translate(QStringLiteral("Unable to connect to the database.")) +
                                      QStringLiteral("\r\n\r\n") + cause,
                                  QStringLiteral("Tessaly"), MsgIcon::Exclamation, MsgButtons::OK});
    EndProgram(1);
}

// Opens the connection and reads the session's values; the failures of the
// connection are mapped here.
Attempt connectAndRead(bool fromMenu, bool* ok) {
    auto& s = session();
    try {
        s.MainConnection.reset();
        QApplication::processEvents();
        waitCursor(true);
        // The user and password travel as separate values.
        s.MainConnection = platform::Database::open(s.LoginDSN, s.LoginUser, s.LoginPassword);
        QApplication::processEvents();

        s.DatabaseVersion = core::Get_Column(QStringLiteral("Zv.dbconfig"), QStringLiteral("version"));
        if (core::leadingNumber(s.DatabaseVersion) < 7) {
            waitCursor(false);
            // A database without its version row says so, rather than name
            // an empty version.
            const QString text =
                (s.DatabaseVersion.trimmed().isEmpty()
                     ? Translate(QStringLiteral("Tessaly cannot be run on a database that records no version."))
                     : Translate(QStringLiteral("Tessaly cannot be run in version xxx."))
                           .replace(QLatin1String("xxx"), s.DatabaseVersion)) +
                QStringLiteral("\r\n") + Translate(QStringLiteral("Upgrade to version 7 or later."));
            if (fromMenu) {
                // Going off-line keeps the windows the user left open.
                core::sMsgBox(text, 16, QString());
                s.MainConnection.reset();
                return Attempt::Declined;
            }
            core::sMsgBox(text + QStringLiteral("\r\n\r\n\r\n") + Translate(QStringLiteral("Terminating")) + QLatin1Char('!'),
                          16, QString());
            EndProgram(1);
        }
        const platform::RowSet colours = s.MainConnection->select(
            QStringLiteral("SELECT RequiredColor, DefaultColor FROM zv.Desktop WHERE Desktop = ?"), {QStringLiteral("default")});
        if (colours.rowCount() == 0)
            throw platform::Failure(13, QStringLiteral("Type mismatch"));
        bool c1 = false, c2 = false;
        const qint32 required = qint32(colours.value(0, 0).toString().toLongLong(&c1));
        const qint32 deflt = qint32(colours.value(0, 1).toString().toLongLong(&c2));
        if (!c1 || !c2) throw platform::Failure(13, QStringLiteral("Type mismatch"));
        s.RequiredFieldColor = QString::number(required);
        s.DefaultFieldColor = QString::number(deflt);

        // An account whose row of the user list was removed (by hand) may
        // still be let in by the server or the file's accounts: it is told
        // that it is gone, and nothing is asked or checked for it.
        if (!s.MainConnection->scalar(QStringLiteral("SELECT 1 FROM zv.userlist WHERE zvuser = ?"), {s.LoginUser})
                 .isValid()) {
            s.MainConnection.reset();
            waitCursor(false);
            return tryAgainOrDecline(retiredOrGone(false));
        }

        // A database this account can only read, before Tessaly's own
        // tables are made: nobody could make them from here (the System
        // Manager's connection would open the file with this account's
        // rights). Said once, with what keeps it from writing, and nothing
        // is asked.
        if (s.MainConnection->readOnlyCause().kind != platform::ReadOnlyCause::Kind::None &&
            existingOwnTables(*s.MainConnection).size() < schema::allOwnTables().size()) {
            waitCursor(false);
            QString text = Translate(QStringLiteral("The database can only be read, and Tessaly's own tables are not "
                                                    "made in it yet: an account that may write the database makes "
                                                    "them at its first log-on, with the System Manager's password. "
                                                    "ccc"));
            text.replace(QLatin1String("ccc"),
                         platform::readOnlyCauseText(s.MainConnection->readOnlyCause(), &Translate));
            s.MainConnection.reset();
            if (fromMenu) {
                platform::prompter().message({text, QStringLiteral("Tessaly"), MsgIcon::Exclamation, MsgButtons::OK});
                return Attempt::Declined;
            }
            platform::prompter().message({Translate(QStringLiteral("Terminating")) + QStringLiteral("...\r\n") + text,
                                          QStringLiteral("Tessaly"), MsgIcon::Exclamation, MsgButtons::OK});
            EndProgram(1);
        }
        QApplication::processEvents();
        Init_Database();
        *ok = true;

        // The check may have logged out (the System Manager's prompt
        // cancelled, an upgrade refused, a failed first-time creation): the
        // connection is gone, and reading the user's row fails as reading
        // through no connection does.
        if (!s.MainConnection) throw platform::Failure(91, QStringLiteral("Object variable not set"));
        const platform::RowSet user = s.MainConnection->select(
            QStringLiteral("SELECT * FROM zv.userlist WHERE zvuser = ?"), {s.LoginUser});
        if (user.rowCount() == 0) throw platform::Failure(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
        if (!user.value(0, QStringLiteral("name")).isNull()) s.UserFullName = user.text(0, QStringLiteral("name"));
        if (!user.value(0, QStringLiteral("TaskPermission")).isNull())
            s.UserTaskPermission = user.text(0, QStringLiteral("TaskPermission"));
        const QVariant seg = user.value(0, QStringLiteral("I4240"));
        const QVariant level = user.value(0, QStringLiteral("zvlevel"));
        if (seg.isNull() || level.isNull()) throw platform::Failure(94, QStringLiteral("Invalid use of Null"));
        s.SegregateOwner = seg.toString().trimmed();
        if (const auto& label = mainWindowActions().segregationLabel) label(segregationCaption(s.SegregateOwner));
        s.UserLevel = level.toString().trimmed();
        waitCursor(false);
        return Attempt::Connected;
    } catch (const platform::DbException& e) {
        waitCursor(false);
        if (e.kind() == platform::DbException::Kind::Unreachable) {
            // A data source not defined and a database that does not exist
            // are said as such; a server that does not answer with the data
            // source, server and port.
            QString cause = unreachableCause(e);
            if (cause.isEmpty()) cause = core::serverNotAnsweringText();
            return cannotReach(fromMenu, cause);
        }
        if (e.kind() == platform::DbException::Kind::Refused) {
            session().MainConnection.reset();
            // An account of another laboratory of the server, with its own
            // right password: the server lets it not connect here.
            QString text = Translate(QStringLiteral("Invalid User ID or Password, Try again?"));
            if (platform::connectFailureOf(e) == platform::ConnectFailure::NoConnectRight) {
                const auto ds = definedDataSource(s.LoginDSN);
                text = Translate(QStringLiteral("The account %1 may not use this laboratory's database \"%2\" (data "
                                                "source \"%3\"): the server lets it connect only to its own "
                                                "laboratory's database. Try again?"))
                           .arg(s.LoginUser.trimmed().toLower(), ds ? ds->database : QString(),
                                ds ? ds->name : s.LoginDSN);
            }
            // An account the System Manager retired, with its own password.
            if (platform::connectFailureOf(e) == platform::ConnectFailure::AccountRetired) text = retiredOrGone(true);
            return tryAgainOrDecline(text);
        }
        const QString source = e.errors().isEmpty() ? QString() : e.errors().first().source;
        const QString description = e.errors().isEmpty() ? e.message() : e.errors().first().description;
        return cannotConnect(fromMenu, source, description);
    } catch (const std::exception& e) {
        waitCursor(false);
        return cannotConnect(fromMenu, QStringLiteral("Tessaly"), core::errorInfo(e).description);
    }
}

} // namespace

QString segregationCaption(const QString& segregateOwner) {
    if (segregateOwner.toLower() == QLatin1String("zv")) return {};
    return Translate(QStringLiteral("Segregate =")) + QLatin1Char(' ') + segregateOwner;
}

// A database this account can only read is said at the log-on, with what
// keeps it from writing (the file, a file beside it or the folder, with its
// owner, group and mode), rather than found at the first Save.
void tellIfOnlyRead() {
    const auto& db = session().MainConnection;
    if (!db || db->readOnlyCause().kind == platform::ReadOnlyCause::Kind::None) return;
    QString text = Translate(QStringLiteral("The database can only be read: saving is refused until this account may "
                                            "write it. ccc"));
    text.replace(QLatin1String("ccc"), platform::readOnlyCauseText(db->readOnlyCause(), &Translate));
    platform::prompter().message({text, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK});
}

// A data-source file that is no file or far too large was passed over when
// the data source was looked up (another file defined it): said once, with
// the file and why.
// A database whose file system refuses the locks that only this program's
// connection holds is locked with locks of the process: said at the log-on,
// with what that risks for a database other programs use.
void tellProcessLocks() {
    const auto& db = session().MainConnection;
    if (!db) return;
    const QString notice = db->sqliteLockNotice(&Translate);
    if (notice.isEmpty()) return;
    platform::prompter().message({notice, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK});
}

void tellFilesNotRead() {
    const QString notRead = platform::filesNotReadText();
    if (notRead.isEmpty()) return;
    platform::prompter().message({notRead, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK});
}

bool OpenDatabase(bool fromMenu) {
    auto& s = session();
    s.LogonCancelled = QStringLiteral("False");
    QString iniLogin = core::iniValue(QStringLiteral("database"), QStringLiteral("DB_login"));
    bool skipDialog = false;
    QString givenUser;
    if (!ForceLogonDialog()) {
        const QString fromCommandLine = loginStringOfCommandLine(globals().CommandArguments);
        if (!fromCommandLine.isNull()) {
            // Read whole, item by item: a text that cannot be read is refused
            // with what was not understood, never used in part.
            const core::LogOnText given = core::readLogOnText(fromCommandLine);
            if (!given.problem.isEmpty()) {
                QString problem = given.problem;
                if (!given.missingSemicolonBefore.isEmpty())
                    problem += QStringLiteral(" (") +
                               Translate(QStringLiteral("a \";\" is missing before \"%1=\""))
                                   .arg(given.missingSemicolonBefore) +
                               QLatin1Char(')');
                platform::prompter().message(
                    {Translate(QStringLiteral("The log-on text of the command line (after -l) is not understood: %1"))
                             .arg(problem) +
                         QStringLiteral("\r\n\r\n") +
                         Translate(QStringLiteral("It is written dsn=NAME;uid=USER;pwd=PASSWORD, in double quotes "
                                                  "when it holds a blank; a password holds no \";\".")) +
                         QStringLiteral("\r\n\r\n") + Translate(QStringLiteral("Terminating")),
                     QStringLiteral("Tessaly"), MsgIcon::Critical, MsgButtons::OK});
                EndProgram(1);
            }
            // The account in lower case; the data source as written (its
            // section is found without case, and a message names it as the
            // user wrote it); the password as written (a server compares it
            // exactly).
            if (given.hasDsn) s.LoginDSN = given.dsn;
            if (given.hasUid) s.LoginUser = given.uid.toLower();
            if (given.hasPwd) s.LoginPassword = given.pwd;
        } else if (iniLogin.contains(QLatin1String("dsn"), Qt::CaseInsensitive)) {
            ParseLoginString(iniLogin);
            if (s.LoginDSN.isEmpty()) {
                core::sMsgBox(QStringLiteral("Improper formatting of \"dsn=\" on the command line in the Quorvin "
                                             "initialization file."),
                              16, QString());
                EndProgram(1);
            }
        }
        if (s.LoginDSN.trimmed().isEmpty()) {
            // How to name one, on the terminal and in the window.
            std::fputs(qPrintable(QStringLiteral("tessaly: no data source was named.\n\n") + core::commandUsage()),
                       stderr);
            platform::prompter().message({Translate(QStringLiteral("No DSN specified. Terminating")) +
                                              QStringLiteral("\r\n\r\n") + howToNameADataSource(),
                                          QStringLiteral("Tessaly"), MsgIcon::Critical, MsgButtons::OK});
            EndProgram(1);
        }
        skipDialog = !s.LoginPassword.trimmed().isEmpty() && !s.LoginUser.trimmed().isEmpty();
        // A log-in string that names the user without a password: the
        // dialog asks only for the password.
        if (!skipDialog) givenUser = s.LoginUser.trimmed();
    }
    // What is known before the account and password is said first: nobody
    // is asked for a password the log-on cannot use.
    if (const QString known = causeKnownBeforeLogOn(); !known.isEmpty()) {
        ForceLogonDialog() = false;
        cannotReach(fromMenu, known);
        return false;
    }
    for (;;) {
        if (!skipDialog) {
            ForceLogonDialog() = false;
            frm_ODBCLogon dlg(QApplication::activeWindow());
            if (!givenUser.isEmpty()) dlg.giveUser(givenUser);
            // Asked again (boxes left empty, a refused password), it opens empty.
            givenUser.clear();
            // The dialog opens clear of the splash panel, whose text it
            // would hide.
            if (const auto& splash = mainWindowActions().splashArea) {
                dlg.setProperty(platform::kKeepClearOf, splash());
            }
            platform::prompter().exec(dlg);
            if (s.LogonCancelled == QLatin1String("True")) return false;
            if (s.LoginPassword.isEmpty() || s.LoginUser.isEmpty()) {
                core::sMsgBox(QStringLiteral("Insufficient data to Log-On. Try again"), 16, QStringLiteral("Tessaly"));
                continue;
            }
        }
        skipDialog = false;
        if (s.LoginUser.toLower() == QLatin1String("zv")) {
            core::sMsgBox(QStringLiteral("The system manager ID cannot be used."), 16, QStringLiteral("Warning:"));
            continue;
        }
        bool ok = false;
        switch (connectAndRead(fromMenu, &ok)) {
        case Attempt::Connected:
            tellIfOnlyRead();
            tellProcessLocks();
            tellFilesNotRead();
            return true;
        case Attempt::TryAgain: continue;
        case Attempt::Declined: return false;
        }
    }
}

void UserCanUpdate_I4241() {
    auto& s = session();
    s.CanUpdateI4241 = false;
    try {
        core::FieldSet& f = core::customFields();
        f.setFilter(QString());
        f.setFilter(QStringLiteral("fldnum = '4241' and fform = 7 and desktop = 'default'"));
        if (f.rowCount() == 0) {
            f.setFilter(QString());
            throw platform::Failure(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
        }
        const QVariant v = f.value(0, QStringLiteral("slevels"));
        f.setFilter(QString());
        if (v.isNull()) throw platform::Failure(94, QStringLiteral("Invalid use of Null"));
        s.CanUpdateI4241 = core::mayUpdateI4241(core::leadingNumber(s.UserLevel), v.toString());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.Main.UserCanUpdate_I4241"));
    }
}

void mnu_Log_In_Click() {
    try {
        auto& a = mainWindowActions();
        // The user's session ends: the windows with work not saved are asked
        // first, and one kept keeps the user logged on with it.
        if (a.askWindowsToEnd && !a.askWindowsToEnd()) return;
        ui::run(a.toolbarEnabled, false);
        ui::run(a.showSplash, true);
        ui::run(a.unloadChildWindows);
        ForceLogonDialog() = true;
        if (!OpenDatabase(true)) {
            ui::run(a.mainMenuState, false);
            ui::run(a.toolbarEnabled, false);
            ui::run(a.logOut);
            ui::run(a.offline, true);
            ui::run(a.showSplash, false);
            return;
        }
        ui::run(a.offline, false);
        ui::run(a.logOutMenuEnabled, true);
        ui::run(a.toolbarEnabled, true);
        const bool approval = core::leadingNumber(session().UserLevel) > 3 && core::appOptions().EnableApproval;
        ui::run(a.approvalMenu, approval);
        UserCanUpdate_I4241();
        ui::run(a.assignMenuEnabled, session().CanUpdateI4241);
        ui::run(a.showSplash, false);
        ui::run(a.getTasks);
        sayUnreadableTaskRights(nullptr);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Main.mnu_Log_In_Click"));
    }
}

// ---------------------------------------------------------------------------

frm_ODBCLogon::frm_ODBCLogon(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_ODBCLogon"));
    setWindowTitle(QStringLiteral("Log-On..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* lblUID = new QLabel(QStringLiteral("User Name:"), this);
    txtUID = new QLineEdit(this);
    txtUID->setObjectName(QStringLiteral("txtUID"));
    auto* lblPWD = new QLabel(QStringLiteral("Password:"), this);
    txtPWD = new QLineEdit(this);
    txtPWD->setObjectName(QStringLiteral("txtPWD"));
    txtPWD->setEchoMode(QLineEdit::Password);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblUID);
    v->addWidget(txtUID);
    v->addWidget(lblPWD);
    v->addWidget(txtPWD);
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(cmdOK);
    b->addWidget(cmdCancel);
    v->addLayout(b);
    setFixedSize(300, 170);
    setTabOrder(txtUID, txtPWD);
    setTabOrder(txtPWD, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, &frm_ODBCLogon::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_ODBCLogon::cmdCancel_Click);
    txtUID->installEventFilter(this);
    txtPWD->installEventFilter(this);
    try {
        if (globals().CurrentLanguage != QLatin1String("english")) core::TranslateFormToLocal(this);
        session().LogonCancelled = QStringLiteral("False");
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_ODBCLogon.Form_Load"));
    }
    txtUID->setFocus();
}

bool frm_ODBCLogon::eventFilter(QObject* o, QEvent* e) {
    auto* box = qobject_cast<QLineEdit*>(o);
    if (box && e->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, box, [box] { box->setSelection(0, 100); });
    } else if (box && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (box == txtUID) {
                txtPWD->setFocus();
            } else {
                takeTyped();
                accept();
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void frm_ODBCLogon::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frm_ODBCLogon::giveUser(const QString& user) {
    txtUID->setText(user);
    txtPWD->setFocus();
}

// The account's name without the blanks around it; the password as typed,
// every blank of it included: a server compares it exactly, as it does the
// password of the command line.
void frm_ODBCLogon::takeTyped() {
    auto& s = session();
    s.LoginUser = txtUID->text().trimmed();
    s.LoginPassword = txtPWD->text();
}

void frm_ODBCLogon::cmdOK_Click() {
    takeTyped();
    accept();
}

void frm_ODBCLogon::cmdCancel_Click() { reject(); }

// The close box and Escape give the answer that keeps what the user had:
// Cancel. Taken as no answer, the log-on went on with the values held
// before: asked again with "Insufficient data to Log-On" at the start, or
// the previous user logged on again from "Log-in as a new user".
void frm_ODBCLogon::reject() {
    session().LogonCancelled = QStringLiteral("True");
    QDialog::reject();
}

// ---------------------------------------------------------------------------

namespace {
QPixmap checkBoxPicture(bool ticked) {
    QPixmap pm(13, 13);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, 12, 12);
    if (ticked) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(3, 6, 5, 9);
        p.drawLine(5, 9, 10, 3);
    }
    return pm;
}
} // namespace

frm_AboutYou::frm_AboutYou(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_AboutYou"));
    setWindowTitle(QStringLiteral("About You..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto heading = [this](const char* text) {
        auto* l = new QLabel(QLatin1String(text), this);
        QFont f = l->font();
        f.setUnderline(true);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: blue"));
        return l;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(heading("User:"), 0, 0, 1, 2);
    const char* rows[4] = {"ID:", "Name:", "Level:", "Segregate:"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QLatin1String(rows[i]), this), i + 1, 0);
        lbl_Info[i] = new QLabel(this);
        lbl_Info[i]->setObjectName(QStringLiteral("lbl_Info%1").arg(i));
        lbl_Info[i]->setTextFormat(Qt::PlainText);   // the account's record, as stored
        grid->addWidget(lbl_Info[i], i + 1, 1);
    }
    grid->addWidget(heading("Permissions:"), 5, 0, 1, 2);
    const char* tasks[4] = {"Perform Calibrations", "Create / Edit Datasheets && Reports",
                            "Delete Datasheets && Reports", "Run Reports"};
    for (int i = 0; i < 4; ++i) {
        pic_Task[i] = new QLabel(this);
        pic_Task[i]->setPixmap(checkBoxPicture(true));
        lbl_Tasks[i] = new QLabel(QString::fromLatin1(tasks[i]).replace(QLatin1String("&&"), QLatin1String("&")), this);
        lbl_Tasks[i]->setTextFormat(Qt::PlainText);
        grid->addWidget(pic_Task[i], i + 6, 0, Qt::AlignRight);
        grid->addWidget(lbl_Tasks[i], i + 6, 1);
    }
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setDefault(true);
    grid->addWidget(cmdOK, 10, 1, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        try {
            accept();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("frm_AboutYou.cmdOK_Click"));
        }
    });

    QString mask;
    try {
        if (globals().CurrentLanguage != QLatin1String("english")) core::TranslateFormToLocal(this);
        auto& s = session();
        lbl_Info[0]->setText(s.LoginUser);
        if (!s.MainConnection) throw platform::Failure(91, QStringLiteral("Object variable not set"));
        const platform::RowSet user =
            s.MainConnection->select(QStringLiteral("SELECT * FROM zv.userlist WHERE zvuser = ?"), {s.LoginUser});
        if (user.rowCount() == 0) throw platform::Failure(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
        auto need = [&](const char* col) {
            const QVariant v = user.value(0, QLatin1String(col));
            if (v.isNull()) throw platform::Failure(94, QStringLiteral("Invalid use of Null"));
            return v.toString();
        };
        lbl_Info[1]->setText(need("name"));
        lbl_Info[2]->setText(need("zvlevel"));
        lbl_Info[3]->setText(s.SegregateOwner);
        mask = need("TaskPermission");
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AboutYou.Form_Load"));
        return;
    }
    DisplayTasks(mask);
}

void frm_AboutYou::DisplayTasks(const QString& taskPermission) {
    try {
        // The same digits, counted from the left, by which the menus are enabled.
        // A mask that does not read grants nothing (said at the log-on).
        const QString digits = core::readableTaskDigits(taskPermission);
        const int digitOf[4] = {2, 1, 3, 8};
        for (int i = 0; i < 4; ++i) {
            ticked_[i] = taskGranted(digits, digitOf[i]);
            pic_Task[i]->setPixmap(checkBoxPicture(ticked_[i]));
        }
    } catch (...) {
        QApplication::restoreOverrideCursor();
        core::reportCurrentError(QStringLiteral("frm_AboutYou.DisplayTasks"));
    }
}

} // namespace tsl::shell
