#pragma once
// Data sources: where a connection goes, as the standard ODBC data-source
// files define it (the Driver decides the engine), and libpq connection
// texts split into their items.
#include "platform/engine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tsl::platform {

// One data source as the ODBC data-source files define it.
struct DataSource {
    QString name;          // the section name
    Engine engine = Engine::SQLite;
    QString driver;        // the Driver value as written
    QString database;      // SQLite: the file; PostgreSQL: the database name
    QString host;          // Servername, Server or Host
    int port = 0;          // 0: the engine's default
    QString sslMode;       // PostgreSQL SSLmode, empty for the default
};

// The data-source files searched, in order: $ODBCINI (else ~/.odbc.ini), then
// $ODBCSYSINI/odbc.ini (else /etc/odbc.ini).
QStringList dataSourceFiles();

// The data-source files of dataSourceFiles() that are there (or may be:
// behind a folder this account may not enter) and that this account cannot
// read, or that are not read as files (a folder, a named pipe, a device, a
// file far too large: platform/outside_file.h): a data source they define
// is not found. Each said in a sentence, with the file's owner, group and
// mode (or the folder's), or why it is not read; translate, where given,
// takes each English sentence with its marks to the user's language.
// Empty when every file there can be read.
QStringList unreadableDataSourceFiles();
QString unreadableDataSourceFilesText(const std::function<QString(const QString&)>& translate = {});

// The data source of that name (section names compared without case), or
// nullopt when no file defines it. Throws DbException(Other) when it is
// defined with a driver that is neither SQLite nor PostgreSQL.
std::optional<DataSource> findDataSource(const QString& name);

// Whether a name may name a data source in the ODBC data-source files: not
// blank, no control character and none of []{}(),;?*=!@\ (blanks, hyphens,
// dots and letters of any script are fine).
bool isValidDataSourceName(const QString& name);

// Writes (or replaces) the data source's section in an ODBC data-source file,
// keeping the rest of the file. False when the file cannot be written.
bool writeDataSource(const QString& iniPath, const DataSource& ds);

// A libpq key=value connection text split into its items (single-quoted values
// and backslash escapes as libpq reads them). Throws DbException(Other) on a
// malformed text.
struct ConnInfo {
    DataSource server;     // engine PostgreSQL, host, port, database (dbname), sslMode
    QString user;
    QString password;
};
ConnInfo parseConnInfo(const QString& conninfo);

} // namespace tsl::platform
