#pragma once
// Tessaly's own tables in the asset product's database: their definitions on
// each engine, the first options row, and their creation in one transaction
// (what tessaly-db and the test fixtures use). The interactive creation under
// the System Manager's log-on is in shell/ui/table_creation.h.
//
// Schema changes always run on a connection opened as the owner zv, never on
// the user's MainConnection.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tsl::platform {
class Database;
class Dialect;
} // namespace tsl::platform

namespace tsl::schema {

enum class OwnTable { DatasheetMgr, Documents, DatasheetDetails, Viewers, Options };

// The five, in the order of the first-time creation (the header table before
// its details).
const QList<OwnTable>& allOwnTables();
// The table's name as the program spells it ("tsl_DatasheetMgr", ...).
QString ownTableName(OwnTable t);
// The digit the table's creation adds to the progress code.
QChar progressDigit(OwnTable t);
// The progress code of a complete first-time creation.
inline QString completeProgress() { return QStringLiteral("12367"); }

// The statements that create one table on an engine: the CREATE TABLE, then
// its indexes, comment, triggers and the like (each one statement).
QStringList createStatements(const platform::Dialect& d, OwnTable t);
QStringList createStatements(const platform::Database& owner, OwnTable t);
// The CREATE TABLE statement alone, optionally under another name of the
// owner (for a table that is rebuilt).
QString createTableStatement(const platform::Dialect& d, OwnTable t, const QString& asName = QString());
QString createTableStatement(const platform::Database& owner, OwnTable t, const QString& asName = QString());
// An index of an own table beyond its primary key and unique columns (which
// the engines index by themselves).
struct OwnIndex {
    OwnTable table;
    QString name;          // unique in the owner zv
    QStringList columns;   // in the index's order
};
// Every such index, in the order of creation. The steps of a datasheet are
// found by its key in their order (every load, save and deletion of a
// datasheet, and the engine's check of the steps' foreign key when a header
// is deleted).
const QList<OwnIndex>& ownIndexes();
// The statement that creates an index when it is missing.
QString createIndexStatement(const platform::Dialect& d, const OwnIndex& index);
// The statements that create the indexes of one table.
QStringList indexStatements(const platform::Dialect& d, OwnTable t);
// The names of the table's columns in their order, audit columns included.
QStringList ownColumnNames(OwnTable t);
// The most characters a value of a column may hold when stored (the n of a
// text column of n characters; the digits of a number column of fixed
// size); 0 for a column without such a limit or a name the table does not
// have (compared without case). The program checks values against it before
// it writes, since not every engine enforces it.
int ownColumnSize(OwnTable t, const QString& column);
// The grant statements of one table (none on SQLite, which has no accounts).
QStringList grantStatements(const platform::Dialect& d, OwnTable t);
QStringList grantStatements(const platform::Database& owner, OwnTable t);
// The statements that keep the audit columns of a table ("who" and "when"
// of the last change) up to date on every update.
QStringList auditStatements(const platform::Dialect& d, OwnTable t);
QStringList auditStatements(const platform::Database& owner, OwnTable t);
// The statement that drops a table when it exists.
QString dropStatement(const platform::Database& owner, OwnTable t);
// The first row of tsl_Options and its values.
QString firstOptionsRowStatement(const platform::Database& owner);
QVariantList firstOptionsRowValues();

// Runs one statement of a schema change (a SQLite trigger included, whose
// body holds statements of its own). Throws platform::DbException.
void runSchemaStatement(platform::Database& db, const QString& sql);

// Creates all five tables with their comments and grants and the first
// options row on the owner's connection, and patches the asset product's
// delete procedures, in one transaction; any failure
// rolls everything back and is thrown (platform::DbException). No window is
// shown.
void createAllOwnTables(platform::Database& owner);

// A fingerprint of every statement above on both engines: it changes when a
// definition changes (the test fixtures key their template databases on it).
QString ownTablesFingerprint();

} // namespace tsl::schema
