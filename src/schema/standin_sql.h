#pragma once
// The statements of the stand-in schema and its demo data, per engine
// (internal to standin.cpp, the fixtures and their tests).
#include "platform/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tsl::schema::standin {

using platform::Engine;

struct DemoAccount {
    QString name;           // user id (lower case); the demo password is the same
    QString password;
    QString fullName;
    QString segregation;    // I4240: "ZV" sees all
    int level = 0;          // zvlevel 0..5
    qint64 tasks = 0;       // TaskPermission bit mask (512 design, 256 calibrate, 128 delete, 4 reports)
};

struct Statement {
    QString sql;
    QVariantList params;
};

// One column of a stand-in table.
struct ColumnDef {
    QString name;
    char type;              // 'c' case-insensitive text, 'i' integer, 's' smallint, 'f' double,
                            // 'd' date, 't' timestamp, 'k' own numbered key (primary key)
    QString def;            // DEFAULT: "now", "user" or a literal as SQL text; empty for none
    QString extra;          // NOT NULL, UNIQUE, PRIMARY KEY ...
    int size = 0;           // 'c': the most characters the column holds (0: any number)
};
struct TableDef {
    QString name;           // created in lower case on PostgreSQL
    QList<ColumnDef> columns;
};

// The demo accounts: zv (the System Manager), tech, super, admin, one user per
// segregation code and users of every level 0 to 5.
QList<DemoAccount> demoAccounts();
// The segregation codes that get views (besides ZV, which means the tables).
QStringList segregationCodes(bool demo);

const QList<TableDef>& tables();
const TableDef* findTable(const QString& name);
// The report register's rows of the reports the program ships (the
// certificate and results offered after a calibration, the asset list).
QList<Statement> reportRegisterStatements();

QStringList schemaStatements(Engine e);
// The current-record marking of this version: PostgreSQL, the body of
// zv.zv_mark_current(citext); SQLite, the three triggers (CREATE TRIGGER
// zv.calibration_current_ins, _del, _upd). Part of schemaStatements.
QString markingBody(Engine e);
QStringList markingTriggers();
// The markings that earlier versions of the stand-in made: PostgreSQL, the
// bodies of zv_mark_current; SQLite, each form's three triggers as the file
// keeps their text (sqlite_master.sql). A database whose marking is one of
// them is the stand-in's own, never a real asset product's.
QStringList earlierMarkingBodies();
QList<QStringList> earlierMarkingTriggers();
QStringList segregationStatements(Engine e, const QString& code);
QStringList accountStatements(Engine e, const DemoAccount& a);
QVariantList accountParams(const DemoAccount& a);
// The database's version row and the field colours: what the log-on reads
// before anything else (`databaseName` names the database in the version row).
QList<Statement> configurationStatements(const QString& databaseName);
// What a database made without the demo data set starts with: the
// configuration, the product's field definitions, the pick lists of its
// own codes and the register of the reports the program ships.
QList<Statement> startStatements(const QString& databaseName);
// The demo data set, dated relative to `today` (its configuration included).
QList<Statement> demoStatements(Engine e, const QDate& today = QDate::currentDate());
QStringList grantStatements(const QStringList& segregationCodes);
// PostgreSQL: what only the owner may change (the users with their levels,
// rights and codes; the field definitions with their security), taken back
// from every other account. Part of grantStatements; run again by the
// log-on's check on a database made before it was.
QStringList ownerOnlyRevokeStatements();
// PostgreSQL: a statement that returns true while any account other than the
// owner may still change one of them (read from the catalog, so any account
// may ask).
QString ownerOnlyRightsOpenQuery();

} // namespace tsl::schema::standin
