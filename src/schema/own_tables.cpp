/*
 * Builds the SQL that creates Tessaly's five own tables on SQLite and PostgreSQL from one column
 * list per table plus four shared audit columns, with each engine's types taken from Dialect.
 * createStatements gives, for one table, its create text, its indexes, a PostgreSQL table comment
 * and the audit trigger that stamps Who_Modified and When_Modified on update; grantStatements adds
 * the PostgreSQL grants. createAllOwnTables runs all of these in allOwnTables order inside one
 * transaction, then inserts the single options row and patches the delete procedures.
 * ownTablesFingerprint hashes the statements of both engines, so any change to a column, type,
 * grant or first-row value changes its result.
 */
#include "schema/own_tables.h"

#include "schema/delete_patch.h"

#include "platform/database.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

namespace tsl::schema {

using platform::Database;
using platform::DbException;
using platform::Dialect;
using platform::Engine;

namespace {

// The kinds of column of the own tables, written in each engine's types.
enum class T {
    // Becomes dl.ciTextType(size), so comparisons on these columns ignore case on both engines.
    Ci,      // text the program compares (names, keys, codes, flags): case-insensitive
    Var,     // other text of at most n characters
    Text,    // long text
    Int,
    // The integer gets a check constraint naming its own column, so a negative value is refused by
    // the engine.
    UInt,    // a count that is never negative
    // Written as numeric(size): Interval, with size 3, holds whole numbers up to 999.
    Dec3,    // a whole number of at most n digits
    Bit,
    Date,
    Stamp,
    // A varchar of `size` characters whose default is the engine's current-user expression, so an
    // insert that omits it records who made the row.
    Who,     // audit: the user (default the current user)
    When     // audit: the time (default the current time)
};

// One column of an own table. `size` is the length for Ci, Var and Who, the digit count for Dec3
// and ignored otherwise; `tail` must point to a string, empty when there is no rule, because
// columnDefinition reads its first character.
struct Col {
    const char* name;
    T type;
    int size;
    const char* tail;   // null rule, unique, key, default: the same on both engines
};

// The lists are built once and returned by reference; their order is the column order of the
// create text and of ownColumnNames. The final return is reached only for a value outside the
// enum.
const QList<Col>& columnsOf(OwnTable t) {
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
        {"Interval", T::Dec3, 3, "default 90"},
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
    // No key here: Datasheet_ID repeats once per step row, tied to the manager by the foreign key
    // added in createTableText and searched through the (Datasheet_ID, Row) index.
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
    // The three codes are unique with default '', so a second row left at its defaults clashes
    // with the first; the table holds one row, written by firstOptionsRowStatement.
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
    return options;
}

// Appended after each table's own columns in the create text and in ownColumnNames, and not
// searched by ownColumnSize.
const QList<Col>& auditColumns() {
    static const QList<Col> audit = {
        {"Who_Created", T::Who, 128, ""},
        {"When_Created", T::When, 0, ""},
        {"Who_Modified", T::Who, 128, ""},
        {"When_Modified", T::When, 0, ""},
    };
    return audit;
}

// Used only for PostgreSQL's comment on table; SQLite gets no comment.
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
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The expression of the logged-on user on the engine.
QString currentUserExpr(const Dialect& dl) {
    // SQLite has no current_user, so it calls zv_current_user(), which the SQLite connection must
    // provide; the parentheses let it stand as a column default.
    return dl.engine() == Engine::PostgreSQL ? QStringLiteral("current_user")
                                             : QStringLiteral("(zv_current_user())");
}

QString typeOf(const Dialect& dl, const Col& c) {
    const auto& d = dl;
    const QString name = d.quoteIdent(QString::fromLatin1(c.name));
    switch (c.type) {
    case T::Ci: return d.ciTextType(c.size);
    case T::Var: return d.varcharType(c.size);
    case T::Text: return d.textType();
    case T::Int: return d.integerType();
    // For Resolution this yields the integer type followed by check ("Resolution" >= 0), the name
    // quoted by the dialect.
    case T::UInt: return d.integerType() + QStringLiteral(" check (") + name + QStringLiteral(" >= 0)");
    case T::Dec3: return QStringLiteral("numeric(%1)").arg(c.size);
    case T::Bit: return d.bitType();
    case T::Date: return QStringLiteral("date");
    case T::Stamp: return d.timestampType();
    case T::Who: return d.varcharType(c.size) + QStringLiteral(" default ") + currentUserExpr(dl);
    // The timestamp default is wrapped in parentheses, the form SQLite needs for a non-constant
    // default.
    case T::When: return d.timestampType() + QStringLiteral(" default (") + d.currentTimestamp() + QLatin1Char(')');
    }
    return {};
}

QString columnDefinition(const Dialect& dl, const Col& c) {
    QString def = dl.quoteIdent(QString::fromLatin1(c.name)) + QLatin1Char(' ') + typeOf(dl, c);
    // An empty tail adds nothing, so the definition ends at the type.
    if (*c.tail) def += QLatin1Char(' ') + QString::fromLatin1(c.tail);
    return def;
}

QString tableRef(const Dialect& dl, OwnTable t) { return dl.table(ownTableName(t)); }

// The name of a table of the same owner inside a table constraint or a
// trigger: SQLite wants it unqualified there.
QString localRef(const Dialect& dl, OwnTable t) {
    return dl.engine() == Engine::PostgreSQL ? tableRef(dl, t) : ownTableName(t);
}

// With asName empty the table gets its own name; otherwise the same columns and constraints are
// written under asName through dl.table.
QString createTableText(const Dialect& dl, OwnTable t, const QString& asName = QString()) {
    QStringList defs;
    for (const auto& c : columnsOf(t)) defs << columnDefinition(dl, c);
    for (const auto& c : auditColumns()) defs << columnDefinition(dl, c);
    const auto& d = dl;
    // Datasheet_ID is already declared not null unique; this adds it as the table's primary key
    // constraint.
    if (t == OwnTable::DatasheetMgr)
        defs << QStringLiteral("primary key (%1)").arg(d.quoteIdent(QStringLiteral("Datasheet_ID")));
    // References the manager table, so the manager must exist first; allOwnTables lists
    // DatasheetMgr before DatasheetDetails.
    if (t == OwnTable::DatasheetDetails)
        defs << QStringLiteral("foreign key (%1) references %2 (%1)")
                    .arg(d.quoteIdent(QStringLiteral("Datasheet_ID")), localRef(dl, OwnTable::DatasheetMgr));
    const QString target = asName.isEmpty() ? tableRef(dl, t) : dl.table(asName);
    // Lines are joined with CRLF; this text feeds ownTablesFingerprint, so even a whitespace
    // change gives a new fingerprint.
    return QStringLiteral("Create table ") + target + QStringLiteral(" (\r\n") +
           defs.join(QStringLiteral(", \r\n")) + QStringLiteral("\r\n)");
}

// The table name lowercased with a suffix: tsl_DatasheetMgr gives tsl_datasheetmgr_modified.
QString triggerName(OwnTable t) { return ownTableName(t).toLower() + QStringLiteral("_modified"); }

} // namespace

// Other statements go through db.exec. A failing SQLite trigger is reported as DbException(Other)
// carrying the native error code and the driver's text, or the general error text when the driver
// gives none.
void runSchemaStatement(Database& db, const QString& sql) {
    // A SQLite trigger is one statement whose body holds several, each ended
    // by ';': it goes to the engine as it stands.
    if (db.engine() == Engine::SQLite && sql.startsWith(QStringLiteral("create trigger"), Qt::CaseInsensitive)) {
        QSqlQuery q(db.qt());
        if (!q.exec(sql)) {
            platform::DbError err;
            err.source = QStringLiteral("QSQLITE");
            err.number = q.lastError().nativeErrorCode().toLongLong();
            err.description = q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                     : q.lastError().databaseText();
            throw DbException(DbException::Kind::Other, err.description, {err}, sql);
        }
        return;
    }
    db.exec(sql);
}

// Creation order: DatasheetMgr comes before DatasheetDetails because of the foreign key.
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

// Each table has a fixed digit; the numbers are not consecutive.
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

QStringList auditStatements(const Dialect& dl, OwnTable t) {
    QStringList out;
    // On PostgreSQL a before-update trigger sets the new row's audit fields through one shared
    // function, replaced on every call, so creating five tables replaces it five times with the
    // same body.
    if (dl.engine() == Engine::PostgreSQL) {
        // One trigger function serves the five tables.
        out << QStringLiteral(
                   "create or replace function zv.tsl_audit_modified() returns trigger language plpgsql as $body$\n"
                   "begin\n"
                   "  new.who_modified := current_user;\n"
                   "  new.when_modified := %1;\n"
                   "  return new;\n"
                   "end\n"
                   "$body$")
                   .arg(dl.currentTimestamp());
        // Dropping first lets the statements run again on a database that already has the trigger.
        out << QStringLiteral("drop trigger if exists %1 on %2").arg(triggerName(t), tableRef(dl, t));
        out << QStringLiteral("create trigger %1 before update on %2 for each row execute function "
                              "zv.tsl_audit_modified()")
                   .arg(triggerName(t), tableRef(dl, t));
    } else {
        const auto& d = dl;
        // The trigger name is qualified with zv while the table in its body stays unqualified, as
        // SQLite wants inside a trigger.
        out << QStringLiteral("drop trigger if exists zv.%1").arg(triggerName(t));
        out << QStringLiteral("create trigger zv.%1 after update on %2 for each row begin "
                              "update %2 set %3 = %4, %5 = %6 where rowid = new.rowid; end")
                   .arg(triggerName(t), ownTableName(t), d.quoteIdent(QStringLiteral("Who_Modified")),
                        currentUserExpr(dl), d.quoteIdent(QStringLiteral("When_Modified")), d.currentTimestamp());
    }
    return out;
}

QString createTableStatement(const Dialect& dl, OwnTable t, const QString& asName) {
    return createTableText(dl, t, asName);
}

QStringList ownColumnNames(OwnTable t) {
    QStringList names;
    for (const auto& c : columnsOf(t)) names << QString::fromLatin1(c.name);
    for (const auto& c : auditColumns()) names << QString::fromLatin1(c.name);
    return names;
}

// The name matches case-insensitively, so "interval" gives 3. Returns 0 for types without a size,
// for audit columns and for unknown names.
int ownColumnSize(OwnTable t, const QString& column) {
    for (const auto& c : columnsOf(t)) {
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0) continue;
        switch (c.type) {
        case T::Ci:
        case T::Var:
        case T::Dec3: return c.size;
        default: return 0;
        }
    }
    return 0;
}

// The one index serves lookups of a datasheet's steps by Datasheet_ID and Row.
const QList<OwnIndex>& ownIndexes() {
    static const QList<OwnIndex> all = {
        {OwnTable::DatasheetDetails, QStringLiteral("tsl_datasheetdetails_datasheet"),
         {QStringLiteral("Datasheet_ID"), QStringLiteral("Row")}},
    };
    return all;
}

QString createIndexStatement(const Dialect& dl, const OwnIndex& index) {
    QStringList columns;
    for (const QString& c : index.columns) columns << dl.quoteIdent(c);
    // SQLite names the index's database and leaves the table unqualified;
    // PostgreSQL puts the index beside its table.
    const bool pg = dl.engine() == Engine::PostgreSQL;
    // "if not exists" lets the statement run again; only the naming of the index differs between
    // the engines.
    return QStringLiteral("create index if not exists %1 on %2 (%3)")
        .arg(pg ? index.name : dl.table(index.name), localRef(dl, index.table), columns.join(QStringLiteral(", ")));
}

QStringList indexStatements(const Dialect& dl, OwnTable t) {
    QStringList out;
    for (const OwnIndex& i : ownIndexes())
        if (i.table == t) out << createIndexStatement(dl, i);
    return out;
}

// The table must come first: the index, the comment and the audit trigger all name it.
QStringList createStatements(const Dialect& dl, OwnTable t) {
    QStringList out;
    out << createTableText(dl, t);
    out << indexStatements(dl, t);
    if (dl.engine() == Engine::PostgreSQL)
        out << QStringLiteral("comment on table %1 is %2").arg(tableRef(dl, t), literal(comment(t)));
    out << auditStatements(dl, t);
    return out;
}

// SQLite has no grants, so the list is empty there and createAllOwnTables runs none.
QStringList grantStatements(const Dialect& dl, OwnTable t) {
    if (dl.engine() != Engine::PostgreSQL) return {};
    const QString table = tableRef(dl, t);
    // Public gets no insert or delete here, so the single row made by createAllOwnTables stays the
    // only one.
    if (t == OwnTable::Options) {
        // Users read the options and change only the certificate counter and
        // the renumbering switch; the row itself belongs to the owner.
        const auto& d = dl;
        return {QStringLiteral("GRANT select on %1 to public").arg(table),
                QStringLiteral("GRANT select, update (%2) on %1 to public").arg(table, d.quoteIdent("Cert_Num")),
                QStringLiteral("GRANT select, update (%2) on %1 to public").arg(table, d.quoteIdent("AutoRenumber"))};
    }
    return {QStringLiteral("GRANT update, insert, select, delete on %1 to public").arg(table)};
}

QStringList auditStatements(const Database& db, OwnTable t) { return auditStatements(db.dialect(), t); }
QString createTableStatement(const Database& db, OwnTable t, const QString& asName) {
    return createTableText(db.dialect(), t, asName);
}
QStringList createStatements(const Database& db, OwnTable t) { return createStatements(db.dialect(), t); }
QStringList grantStatements(const Database& db, OwnTable t) { return grantStatements(db.dialect(), t); }

QString dropStatement(const Database& db, OwnTable t) {
    return QStringLiteral("Drop Table if exists ") + tableRef(db.dialect(), t);
}

// Sets the three codes and cert_method; every other column takes its declared default, such as
// Cert_Num 999.
QString firstOptionsRowStatement(const Database& db) {
    const auto& d = db.dialect();
    return QStringLiteral("Insert into %1 (%2, %3, %4, %5) values (?, ?, ?, ?)")
        .arg(d.table(QStringLiteral("tsl_options")), d.quoteIdent("as_found"), d.quoteIdent("as_left"),
             d.quoteIdent("Cal_cert"), d.quoteIdent("cert_method"));
}

QVariantList firstOptionsRowValues() { return {QString(""), QString(""), QString(""), 0}; }

// A statement that throws ends the function before commit, so the transaction is not committed.
void createAllOwnTables(Database& owner) {
    auto tx = owner.begin();
    for (OwnTable t : allOwnTables()) {
        for (const auto& s : createStatements(owner, t)) runSchemaStatement(owner, s);
        for (const auto& s : grantStatements(owner, t)) runSchemaStatement(owner, s);
    }
    // Inserted after the loop, once Options and its grants exist.
    owner.exec(firstOptionsRowStatement(owner), firstOptionsRowValues());
    // The delete procedures in the same transaction: the tables never stand
    // without them.
    patchDeleteProcedures(owner);
    tx.commit();
}

// Always hashes both engines' statements, whatever connection is in use, so the value is the same
// on every machine. It covers the create and grant texts and the first-row values ("", "", "",
// "0") but neither the insert statement nor the delete procedures. The result is the first 12 hex
// digits, six bytes of the SHA-1.
QString ownTablesFingerprint() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect d(e);
        for (OwnTable t : allOwnTables()) {
            for (const QString& s : createStatements(d, t)) h.addData(s.toUtf8());
            for (const QString& s : grantStatements(d, t)) h.addData(s.toUtf8());
        }
    }
    for (const QVariant& v : firstOptionsRowValues()) h.addData(v.toString().toUtf8());
    return QString::fromLatin1(h.result().toHex().left(12));
}

} // namespace tsl::schema
