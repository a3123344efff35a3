/*
 * Builds and runs the DDL for the program's five own tables on PostgreSQL or SQLite. Each table's
 * static column list, plus four shared audit columns, becomes a CREATE TABLE text. On PostgreSQL a
 * table comment and grants to public follow, and on both engines an audit trigger.
 * createTableRoutine runs one table's statements under savepoints, shows that table's failure
 * messages and records its progress digit in DlgResult. Create_All_Tables asks for the System
 * Manager password and commits only when the digits show that all five tables were made.
 * createAllOwnTables does the same work silently.
 */
#include "shell/own_tables.h"

#include "core/state.h"
#include "platform/database.h"
#include "shell/delete_patch.h"
#include "shell/schema_ui.h"
#include "shell/sysmgr_logon.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tsl::shell {

using platform::Database;
using platform::DbException;
using platform::Engine;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The kinds of column of the own tables, written in each engine's types.
enum class T {
    Ci,      // text the program compares (names, keys, codes, flags): case-insensitive
    Var,     // other text of at most n characters
    Text,    // long text
    Int,
    // Enforced by a check constraint that typeOf adds to the integer type.
    UInt,    // a count that is never negative
    Dec3,    // a number of three digits
    Bit,
    Date,
    Stamp,
    // Who and When carry their default inside the type text that typeOf writes, so an insert that
    // leaves them out records the user and the time; on update the audit trigger rewrites the
    // Modified pair.
    Who,     // audit: the user (default the current user)
    When     // audit: the time (default the current time)
};

// size is a character count for Ci, Var and Who and is ignored for the other kinds. tail is
// appended verbatim after the type, so its text has to be valid on both engines.
struct Col {
    const char* name;
    T type;
    int size;
    const char* tail;   // null rule, unique, key, default: the same on both engines
};

// Each list is built once as a function-local static and returned by reference. Its order is the
// column order of CREATE TABLE and of ownColumnNames.
const QList<Col>& columnsOf(OwnTable t) {
    // createTableText also makes Datasheet_ID the table's primary key, on top of its not null
    // unique tail.
    static const QList<Col> mgr = {
        {"DatasheetName", T::Ci, 64, "not null unique"},
        {"Manufacturer", T::Ci, 64, ""},
        {"Model", T::Ci, 64, ""},
        {"Description", T::Var, 64, ""},
        {"Datasheet_ID", T::Ci, 38, "not null unique"},
        {"SaveCount", T::Int, 0, ""},
        {"Status", T::Var, 32, ""},
        {"DataSheet_Type", T::Int, 0, "default 0"},
        {"AllowHibernation", T::Int, 0, "default 0"},
        {"Version", T::Var, 10, ""},
        {"Version Date", T::Date, 0, ""},
        {"Interval", T::Dec3, 0, "default 90"},
        {"Interval Type", T::Ci, 1, "default 'D'"},
        {"Author", T::Var, 32, ""},
        {"Inst_Type", T::Int, 0, "default 0"},
        {"Inst_Source", T::Var, 128, ""},
        {"Approved", T::Bit, 0, "default 0"},
        {"Approver", T::Ci, 32, ""},
        {"Approved Date", T::Stamp, 0, ""},
        {"ApprovalNotes", T::Text, 0, ""},
        {"Comments", T::Text, 0, ""},
        {"AppVersion", T::Var, 10, ""},
        {"UUTMeasures", T::Bit, 0, "default 1"},
    };
    // Rows of a datasheet, tied to tsl_DatasheetMgr by a foreign key on Datasheet_ID that
    // createTableText adds; the column itself carries no null rule.
    static const QList<Col> details = {
        {"Datasheet_ID", T::Ci, 38, ""},
        {"Row", T::Int, 0, ""},
        {"Test_Step", T::Var, 11, ""},
        {"Test_Desc", T::Var, 64, ""},
        {"SourceNominal", T::Var, 38, ""},
        {"SourceUnits", T::Var, 16, ""},
        {"Nominal", T::Var, 64, ""},
        {"Units", T::Var, 16, ""},
        {"Test_Type", T::Int, 0, "default 0"},
        {"Low_Limit", T::Var, 38, ""},
        {"High_Limit", T::Var, 38, ""},
        {"Resolution", T::UInt, 0, ""},
        {"TUR", T::Var, 32, ""},
        {"MeasUnc", T::Var, 32, ""},
    };
    static const QList<Col> documents = {
        {"Document_ID", T::Ci, 38, "primary key"},
        {"Title", T::Ci, 64, "not null unique"},
        {"DocumentNum", T::Var, 64, ""},
        {"Author", T::Var, 32, ""},
        {"Comments", T::Var, 64, ""},
        {"Version", T::Var, 12, ""},
        {"Instructions_RTF", T::Text, 0, ""},
    };
    static const QList<Col> viewers = {
        {"View_Name", T::Ci, 64, "primary key"},
        {"Source", T::Int, 0, "default 0"},
        {"Query", T::Text, 0, ""},
        {"View_Owner", T::Ci, 64, "not null"},
        {"View_Public", T::Ci, 1, "not null"},
    };
    // Thirteen columns. firstOptionsRowStatement fills only four of them; the rest take these
    // defaults, for example Cert_Num 999 and AutoRenumber 1.
    static const QList<Col> options = {
        {"As_Found", T::Ci, 4, "unique default ''"},
        {"As_Left", T::Ci, 4, "unique default ''"},
        {"Cal_Cert", T::Ci, 4, "unique default ''"},
        {"Cert_Method", T::Int, 0, "default 0"},
        {"Cert_Num", T::Int, 0, "default 999"},
        {"EnableApproval", T::Int, 0, "default 0"},
        {"DisableCertReports", T::Int, 0, "default 1"},
        {"DisableAdHocReports", T::Int, 0, "default 1"},
        {"DisableAsLeft", T::Int, 0, "default 0"},
        {"ForceMfgModel", T::Int, 0, "default 0"},
        {"Beep", T::Int, 0, "default 0"},
        {"SaveForm_Fields", T::Text, 0, ""},
        {"AutoRenumber", T::Bit, 0, "default 1"},
    };
    switch (t) {
    case OwnTable::DatasheetMgr: return mgr;
    case OwnTable::DatasheetDetails: return details;
    case OwnTable::Documents: return documents;
    case OwnTable::Viewers: return viewers;
    case OwnTable::Options: return options;
    }
    // Reached only for a value outside the enum, and then answers with the options list.
    return options;
}

// Appended to every own table after its own columns.
const QList<Col>& auditColumns() {
    static const QList<Col> audit = {
        {"Who_Created", T::Who, 128, ""},
        {"When_Created", T::When, 0, ""},
        {"Who_Modified", T::Who, 128, ""},
        {"When_Modified", T::When, 0, ""},
    };
    return audit;
}

// Used by createStatements only on PostgreSQL, as the table's comment.
QString comment(OwnTable t) {
    switch (t) {
    case OwnTable::DatasheetMgr: return QStringLiteral("Tessaly Datasheet Manager");
    case OwnTable::DatasheetDetails: return QStringLiteral("Datasheet Details");
    case OwnTable::Documents: return QStringLiteral("Tessaly Instructions");
    case OwnTable::Viewers: return QStringLiteral("Custom Cal Results Viewers");
    case OwnTable::Options: return QStringLiteral("Tessaly Options");
    }
    return {};
}

// The SQL text of a literal (a text from the program itself, not from input).
QString literal(const QString& s) {
    // Each quote is doubled and the whole is wrapped in quotes: it's becomes 'it''s'.
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The expression of the logged-on user on the engine.
QString currentUserExpr(const Database& db) {
    // On SQLite the call is wrapped in parentheses, because a SQLite DEFAULT clause takes an
    // expression only in that form.
    return db.engine() == Engine::PostgreSQL ? QStringLiteral("current_user")
                                             : QStringLiteral("(zv_current_user())");
}

QString typeOf(const Database& db, const Col& c) {
    const auto& d = db.dialect();
    const QString name = d.quoteIdent(QString::fromLatin1(c.name));
    switch (c.type) {
    case T::Ci: return d.ciTextType(c.size);
    case T::Var: return d.varcharType(c.size);
    case T::Text: return d.textType();
    case T::Int: return d.integerType();
    // For Resolution this gives the integer type followed by check (<quoted Resolution> >= 0).
    case T::UInt: return d.integerType() + QStringLiteral(" check (") + name + QStringLiteral(" >= 0)");
    // Three digits with no fraction, so values run from -999 to 999; the Interval default of 90
    // fits.
    case T::Dec3: return QStringLiteral("numeric(3)");
    case T::Bit: return d.bitType();
    case T::Date: return QStringLiteral("date");
    case T::Stamp: return d.timestampType();
    case T::Who: return d.varcharType(c.size) + QStringLiteral(" default ") + currentUserExpr(db);
    // The current-time expression is parenthesised for the same DEFAULT rule as the SQLite user
    // expression.
    case T::When: return d.timestampType() + QStringLiteral(" default (") + d.currentTimestamp() + QLatin1Char(')');
    }
    return {};
}

QString columnDefinition(const Database& db, const Col& c) {
    QString def = db.dialect().quoteIdent(QString::fromLatin1(c.name)) + QLatin1Char(' ') + typeOf(db, c);
    // An empty tail adds nothing, so the definition has no trailing blank.
    if (*c.tail) def += QLatin1Char(' ') + QString::fromLatin1(c.tail);
    return def;
}

QString tableRef(const Database& db, OwnTable t) { return db.dialect().table(ownTableName(t)); }

// The name of a table of the same owner inside a table constraint or a
// trigger: SQLite wants it unqualified there.
QString localRef(const Database& db, OwnTable t) {
    return db.engine() == Engine::PostgreSQL ? tableRef(db, t) : ownTableName(t);
}

// asName writes the same columns under another table name; the foreign key still refers to the
// real tsl_DatasheetMgr either way. The lines are joined with CR LF.
QString createTableText(const Database& db, OwnTable t, const QString& asName = QString()) {
    QStringList defs;
    for (const auto& c : columnsOf(t)) defs << columnDefinition(db, c);
    for (const auto& c : auditColumns()) defs << columnDefinition(db, c);
    const auto& d = db.dialect();
    if (t == OwnTable::DatasheetMgr)
        defs << QStringLiteral("primary key (%1)").arg(d.quoteIdent(QStringLiteral("Datasheet_ID")));
    if (t == OwnTable::DatasheetDetails)
        defs << QStringLiteral("foreign key (%1) references %2 (%1)")
                    .arg(d.quoteIdent(QStringLiteral("Datasheet_ID")), localRef(db, OwnTable::DatasheetMgr));
    const QString target = asName.isEmpty() ? tableRef(db, t) : db.dialect().table(asName);
    return QStringLiteral("Create table ") + target + QStringLiteral(" (\r\n") +
           defs.join(QStringLiteral(", \r\n")) + QStringLiteral("\r\n)");
}

// For example, tsl_Options gives tsl_options_modified. The same name is used for the drop that
// precedes each create.
QString triggerName(OwnTable t) { return ownTableName(t).toLower() + QStringLiteral("_modified"); }

} // namespace

void runSchemaStatement(Database& db, const QString& sql) {
    // A SQLite trigger is one statement whose body holds several, each ended
    // by ';': it goes to the engine as it stands.
    if (db.engine() == Engine::SQLite && sql.startsWith(QStringLiteral("create trigger"), Qt::CaseInsensitive)) {
        QSqlQuery q(db.qt());
        if (!q.exec(sql)) {
            platform::DbError err;
            err.source = QStringLiteral("QSQLITE");
            // A driver code that is not a number becomes 0.
            err.number = q.lastError().nativeErrorCode().toLongLong();
            // Prefers the engine's own message and falls back to the driver's full text, so
            // callers such as tryStatements get a DbException either way.
            err.description = q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                     : q.lastError().databaseText();
            throw DbException(DbException::Kind::Other, err.description, {err}, sql);
        }
        return;
    }
    db.exec(sql);
}

// The creation order. tsl_DatasheetMgr comes before tsl_DatasheetDetails, whose foreign key refers
// to it, and this is also the order in which progress digits are appended.
const QList<OwnTable>& allOwnTables() {
    static const QList<OwnTable> all = {OwnTable::DatasheetMgr, OwnTable::Documents, OwnTable::DatasheetDetails,
                                        OwnTable::Viewers, OwnTable::Options};
    return all;
}

QString ownTableName(OwnTable t) {
    switch (t) {
    case OwnTable::DatasheetMgr: return QStringLiteral("tsl_DatasheetMgr");
    case OwnTable::DatasheetDetails: return QStringLiteral("tsl_DatasheetDetails");
    case OwnTable::Documents: return QStringLiteral("tsl_Documents");
    case OwnTable::Viewers: return QStringLiteral("tsl_Viewers");
    case OwnTable::Options: return QStringLiteral("tsl_Options");
    }
    return {};
}

// Read in allOwnTables order, so a full run appends 1, 2, 3, 6, 7 in that sequence.
QChar progressDigit(OwnTable t) {
    switch (t) {
    case OwnTable::DatasheetMgr: return QLatin1Char('1');
    case OwnTable::Documents: return QLatin1Char('2');
    case OwnTable::DatasheetDetails: return QLatin1Char('3');
    case OwnTable::Viewers: return QLatin1Char('6');
    case OwnTable::Options: return QLatin1Char('7');
    }
    return {};
}

QStringList auditStatements(const Database& db, OwnTable t) {
    QStringList out;
    // A BEFORE UPDATE trigger changes the new row before it is stored. The function is replaced
    // each time a table is made, so whichever table comes first creates it.
    if (db.engine() == Engine::PostgreSQL) {
        // One trigger function serves the five tables.
        out << QStringLiteral(
                   "create or replace function zv.tsl_audit_modified() returns trigger language plpgsql as $body$\n"
                   "begin\n"
                   "  new.who_modified := current_user;\n"
                   "  new.when_modified := %1;\n"
                   "  return new;\n"
                   "end\n"
                   "$body$")
                   .arg(db.dialect().currentTimestamp());
        // The trigger is dropped first, so the statements can run again on a table that already
        // has one.
        out << QStringLiteral("drop trigger if exists %1 on %2").arg(triggerName(t), tableRef(db, t));
        out << QStringLiteral("create trigger %1 before update on %2 for each row execute function "
                              "zv.tsl_audit_modified()")
                   .arg(triggerName(t), tableRef(db, t));
    } else {
        // SQLite cannot assign to new, so an AFTER UPDATE trigger writes the audit columns back
        // into the changed row by rowid. Table names in the trigger body stay unqualified, as
        // SQLite requires there.
        const auto& d = db.dialect();
        out << QStringLiteral("drop trigger if exists zv.%1").arg(triggerName(t));
        // For tsl_Viewers this gives create trigger zv.tsl_viewers_modified after update on
        // tsl_Viewers … where rowid = new.rowid; end, one text that runSchemaStatement passes
        // whole.
        out << QStringLiteral("create trigger zv.%1 after update on %2 for each row begin "
                              "update %2 set %3 = %4, %5 = %6 where rowid = new.rowid; end")
                   .arg(triggerName(t), ownTableName(t), d.quoteIdent(QStringLiteral("Who_Modified")),
                        currentUserExpr(db), d.quoteIdent(QStringLiteral("When_Modified")), d.currentTimestamp());
    }
    return out;
}

QString createTableStatement(const Database& db, OwnTable t, const QString& asName) {
    return createTableText(db, t, asName);
}

// Same order as the CREATE TABLE text: the table's own columns, then the four audit columns.
QStringList ownColumnNames(OwnTable t) {
    QStringList names;
    for (const auto& c : columnsOf(t)) names << QString::fromLatin1(c.name);
    for (const auto& c : auditColumns()) names << QString::fromLatin1(c.name);
    return names;
}

// The table, then the PostgreSQL comment, then the audit trigger statements. Grants come
// separately from grantStatements.
QStringList createStatements(const Database& db, OwnTable t) {
    QStringList out;
    out << createTableText(db, t);
    if (db.engine() == Engine::PostgreSQL)
        out << QStringLiteral("comment on table %1 is %2").arg(tableRef(db, t), literal(comment(t)));
    out << auditStatements(db, t);
    return out;
}

QStringList grantStatements(const Database& db, OwnTable t) {
    // SQLite has no accounts to grant to, so the list is empty, and tryStatements then succeeds
    // with nothing to run.
    if (db.engine() != Engine::PostgreSQL) return {};
    const QString table = tableRef(db, t);
    if (t == OwnTable::Options) {
        // Users read the options and change only the certificate counter and
        // the renumbering switch; the row itself belongs to the owner.
        const auto& d = db.dialect();
        return {QStringLiteral("GRANT select on %1 to public").arg(table),
                QStringLiteral("GRANT select, update (%2) on %1 to public").arg(table, d.quoteIdent("Cert_Num")),
                QStringLiteral("GRANT select, update (%2) on %1 to public").arg(table, d.quoteIdent("AutoRenumber"))};
    }
    // The other four tables are open to every account for reading and writing.
    return {QStringLiteral("GRANT update, insert, select, delete on %1 to public").arg(table)};
}

namespace {

// With if exists, so a missing table is no error.
QString dropStatement(const Database& db, OwnTable t) {
    return QStringLiteral("Drop Table if exists ") + tableRef(db, t);
}

// Only the three codes and the certificate method are given; every other options column takes its
// default.
QString firstOptionsRowStatement(const Database& db) {
    const auto& d = db.dialect();
    return QStringLiteral("Insert into %1 (%2, %3, %4, %5) values (?, ?, ?, ?)")
        .arg(db.dialect().table(QStringLiteral("tsl_options")), d.quoteIdent("as_found"), d.quoteIdent("as_left"),
             d.quoteIdent("Cal_cert"), d.quoteIdent("cert_method"));
}
// The empty texts and method 0, in the statement's column order.
const QVariantList firstOptionsRowValues() { return {QString(""), QString(""), QString(""), 0}; }

// Runs statements under a savepoint: a failure rolls back only these and
// leaves the enclosing transaction usable. Returns false on a failure.
bool tryStatements(Database& db, const QStringList& statements, QString* error = nullptr) {
    // On an empty list the savepoint is opened and committed with nothing in it.
    try {
        auto sp = db.begin();
        for (const auto& s : statements) runSchemaStatement(db, s);
        sp.commit();
        return true;
    } catch (const DbException& e) {
        // Gives the first driver error's description when there is one, otherwise the exception's
        // message.
        if (error) *error = e.errors().isEmpty() ? e.message() : e.errors().first().description;
        return false;
    }
}

// One table's messages. createFailed and grantFailed are shown on failure; grantFailedPlain
// chooses the plain box over sMsg for the grant failure; reportName is passed to reportCurrent
// when an exception is caught.
struct RoutineTexts {
    QString createFailed;
    QString grantFailed;
    bool grantFailedPlain = false;
    QString reportName;
};

RoutineTexts textsOf(OwnTable t) {
    switch (t) {
    case OwnTable::DatasheetMgr:
        return {"Create Table tsl_DatasheetMgr - Failed", "Grant tsl_DatasheetMgr - Failed", true,
                "Main.CreateTable_tsl_DatasheetMgr"};
    case OwnTable::Documents:
        return {"Create Table tsl_Documents Failed", "Grant TSL_Documents - Failed", false,
                "Main.CreateTable_Documents"};
    case OwnTable::DatasheetDetails:
        return {"Create Table TSL_DatasheetDetails Failed", "GRANT all on TSL_DatasheetDetails Failed", false,
                "Main.CreateTable_Datasheets"};
    case OwnTable::Viewers:
        return {"Create Table tsl_Viewers - Failed", "Grant tsl_Viewers - Failed", false, "Main.CreateTable_Viewers"};
    case OwnTable::Options:
        return {"Create table TSL_Options failed", "Grant on TSL_Options failed", false, "Main.CreateTable_Options"};
    }
    return {};
}

// DatasheetMgr's digit replaces DlgResult and the others are appended. In allOwnTables order, a
// full run leaves 12367, and a failed Documents create leaves 1367.
void recordDigit(OwnTable t) {
    auto& result = core::globals().DlgResult;
    if (t == OwnTable::DatasheetMgr)
        result = QString(progressDigit(t));
    else
        result += progressDigit(t);
}

} // namespace

// Each step runs under its own savepoint, so a failed step leaves the caller's transaction usable,
// and the routine either carries on or returns.
void createTableRoutine(Database& owner, OwnTable t) {
    const RoutineTexts texts = textsOf(t);
    try {
        // A table that does not exist is no error here.
        tryStatements(owner, {dropStatement(owner, t)});

        QString error;
        if (!tryStatements(owner, createStatements(owner, t), &error)) {
            // The table is not there: no grant, no first row, no digit.
            ui::sMsg(texts.createFailed);
            if (t == OwnTable::Options) ui::plainBox(error);
            return;
        }
        // A failed grant is reported but does not stop the routine: the first row and the digit
        // still follow.
        if (!tryStatements(owner, grantStatements(owner, t))) {
            if (texts.grantFailedPlain)
                ui::plainBox(texts.grantFailed);
            else
                ui::sMsg(texts.grantFailed);
        }
        if (t == OwnTable::Options) {
            ui::doEvents();
            // A failure here goes to the caller.
            owner.exec(firstOptionsRowStatement(owner), firstOptionsRowValues());
            ui::doEvents();
        }
        recordDigit(t);
    } catch (const DbException&) {
        // A database error from the options table, such as the first-row insert, is rethrown. For
        // other tables it is reported by name, and the routine ends without recording the digit.
        if (t == OwnTable::Options) throw;
        if (t == OwnTable::Viewers) ui::normalPointer();
        ui::reportCurrent(texts.reportName);
    } catch (const std::exception&) {
        if (t == OwnTable::Options || t == OwnTable::Viewers) ui::normalPointer();
        ui::reportCurrent(texts.reportName);
    }
}

void CreateTable_DatasheetMgr(Database& owner) { createTableRoutine(owner, OwnTable::DatasheetMgr); }
void CreateTable_Documents(Database& owner) { createTableRoutine(owner, OwnTable::Documents); }
void CreateTable_Datasheets(Database& owner) { createTableRoutine(owner, OwnTable::DatasheetDetails); }
void CreateTable_Viewers(Database& owner) { createTableRoutine(owner, OwnTable::Viewers); }
void CreateTable_Options(Database& owner) { createTableRoutine(owner, OwnTable::Options); }

// Runs with no savepoints and no messages, so any failing statement throws out before the commit.
// The first options row is inserted only after every table and grant.
void createAllOwnTables(Database& owner) {
    auto tx = owner.begin();
    for (OwnTable t : allOwnTables()) {
        for (const auto& s : createStatements(owner, t)) runSchemaStatement(owner, s);
        for (const auto& s : grantStatements(owner, t)) runSchemaStatement(owner, s);
    }
    owner.exec(firstOptionsRowStatement(owner), firstOptionsRowValues());
    // The delete procedures in the same transaction: the tables never stand
    // without them.
    patchDeleteProcedures(owner);
    tx.commit();
}

// Loops until the tables are made, the log-on is cancelled, an error escapes, or the user declines
// to retry a refused password. Returns true only when all five tables were made and committed.
bool Create_All_Tables() {
    auto& s = core::session();
    for (;;) {
        bool refused = false;
        try {
            showSysMgrLogOn(QStringLiteral("The system must be prepared for first time use.") +
                            QStringLiteral("\r\n") + sysMgrPromptTail());
            // LogonCancelled is a text flag, compared with "True".
            if (s.LogonCancelled == QStringLiteral("True")) {
                ui::run(mainWindowActions().logOutMenu);
                ui::sMsg(QStringLiteral("Cannot initilize the system. Terminating."), MsgIcon::Exclamation,
                         QStringLiteral("Warning"));
                ui::run(mainWindowActions().endProgram);
                return false;
            }
            // An empty password is never sent to the server; it leads to the same retry question
            // as a refused one.
            if (s.SysMgrPassword.isEmpty()) {
                ui::normalPointer();
                refused = true;
            } else {
                std::shared_ptr<Database> OwnerConnection;
                try {
                    OwnerConnection = Database::open(s.LoginDSN, s.SysMgrID, s.SysMgrPassword);
                } catch (const DbException& e) {
                    // Only a refusal asks again; any other failure to open reaches the outer catch
                    // and logs out.
                    if (e.kind() != DbException::Kind::Refused) throw;
                    refused = true;
                }
                if (OwnerConnection) {
                    // Cleared so that the digits of this run alone decide completeness.
                    core::globals().DlgResult.clear();
                    PatchRun patch;
                    {
                        // The five tables are made together or not at all,
                        // and the delete procedures are patched in the same
                        // transaction, so that the tables never stand
                        // without them.
                        auto tx = OwnerConnection->begin();
                        for (OwnTable t : allOwnTables()) createTableRoutine(*OwnerConnection, t);
                        // Any table whose create failed leaves its digit out, and the rollback
                        // then discards the tables already made.
                        if (core::globals().DlgResult == completeProgress()) {
                            patch = runDeletePatch(*OwnerConnection);
                            tx.commit();
                        } else {
                            tx.rollback();
                        }
                    }
                    // Checked again outside the block, so the patch report and the failure notice
                    // follow the same outcome as the commit.
                    const bool complete = core::globals().DlgResult == completeProgress();
                    if (complete) reportDeletePatch(patch);
                    if (!complete) {
                        ui::run(mainWindowActions().logOutMenu);
                        ui::doEvents();
                        ui::sMsg(QStringLiteral("Initialization Failed. Contact the Auxenda hot line."),
                                 MsgIcon::Information, QStringLiteral("Notice"));
                    }
                    // The owner connection is released before returning, whatever the outcome.
                    OwnerConnection.reset();
                    return complete;
                }
            }
        } catch (...) {
            // This also catches a database error rethrown by the options routine's first-row
            // insert.
            ui::reportCurrent(QStringLiteral("Main.Create_All_Tables"));
            ui::run(mainWindowActions().logOutMenu);
            return false;
        }
        if (refused) {
            // A refused (or empty) System Manager password.
            const MsgAnswer a = ui::translatedBox(QStringLiteral("Incorrect System Manager password. Try again?"),
                                                  QStringLiteral("Warning"), MsgIcon::Question,
                                                  MsgButtons::OKCancel);
            // OK goes round the loop and shows the log-on again.
            if (a == MsgAnswer::OK) continue;
            ui::run(mainWindowActions().unloadMainWindow);
            return false;
        }
    }
}

} // namespace tsl::shell
