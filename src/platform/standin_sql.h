#pragma once
// The statements of the stand-in schema and its demo data, per engine
// (internal to standin.cpp and its tests).
#include "platform/database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tsl::platform::standin {

struct DemoAccount {
    QString name;           // user id (lower case); the demo password is the same
    QString password;
    QString fullName;
    QString segregation;    // I4240: "ZV" sees all
    int level = 0;          // zvlevel 0..5
    qint64 tasks = 0;       // TaskPermission bit mask
};

// The demo accounts: zv (the System Manager), tech, super, admin, one user per
// segregation code and users of every level 0 to 5.
QList<DemoAccount> demoAccounts();
// The segregation codes that get views (besides ZV, which means the tables).
QStringList segregationCodes(bool demo);

QStringList schemaStatements(Engine e);
QStringList segregationStatements(Engine e, const QString& code);
QStringList accountStatements(Engine e, const DemoAccount& a);
QVariantList accountParams(const DemoAccount& a);
QStringList demoStatements(Engine e);
QStringList grantStatements(const QStringList& segregationCodes);
// SQLite: the TEMP views (and their INSTEAD OF triggers) of one segregation.
QStringList sqliteSessionStatements(const QString& code);

} // namespace tsl::platform::standin
