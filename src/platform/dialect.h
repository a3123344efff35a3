#pragma once
// What SQL text needs to know of an engine: the names that come from data,
// checked before they enter SQL text, and the engine's dialect.
#include "platform/engine.h"

#include <QString>
#include <QStringList>

namespace tsl::platform {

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
    // The SHA-256 of a text expression's UTF-8 bytes in hexadecimal, a Null
    // taken as the empty text (SQLite: a function that the connection
    // registers). A reader keeps it to tell later whether a long text it read
    // is still the one stored, without reading the text again.
    QString textDigest(const QString& expression) const;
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

} // namespace tsl::platform
