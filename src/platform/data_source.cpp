/*
 * Finds, checks and writes ODBC data sources, and reads key=value connection text. dataSourceFiles
 * names the user's file before the system's, and findDataSource takes the first file holding a
 * matching section, so a user's definition of a name hides the system's. unreadableDataSourceFiles
 * and its text name the files that this search cannot read and why. writeDataSource replaces one
 * section and its entry under "ODBC Data Sources"; parseConnInfo turns key=value text into a
 * PostgreSQL ConnInfo.
 */
#include "platform/data_source.h"

#include "platform/db_error.h"
#include "platform/file_rights.h"
#include "platform/ini_file.h"
#include "platform/outside_file.h"

#include <QDir>
#include <QFileInfo>

namespace tsl::platform {

QStringList dataSourceFiles() {
    QStringList files;
    const QString user = qEnvironmentVariable("ODBCINI");
    // ODBCINI names the user's file itself, ODBCSYSINI only the folder of the system file:
    // ODBCSYSINI=/opt/odbc gives /opt/odbc/odbc.ini.
    files << (user.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : user);
    const QString sys = qEnvironmentVariable("ODBCSYSINI");
    files << (sys.isEmpty() ? QStringLiteral("/etc/odbc.ini") : sys + QStringLiteral("/odbc.ini"));
    return files;
}

namespace {

// Why a data-source file that is there is not read as one (not a file, far
// too large); empty when it is read or cannot be read for its rights.
QString notReadAsFile(const QString& file) {
    const OutsideRead r = lookAtOutsideFile(file, kSettingsFileBound);
    // Only these two ends give a reason; every other outcome gives an empty string, so the caller
    // tests read rights separately.
    if (r.end != OutsideRead::End::NotAFile && r.end != OutsideRead::End::TooLarge) return {};
    return outsideReadReason(r);
}

} // namespace

QStringList unreadableDataSourceFiles() {
    QStringList out;
    for (const QString& file : dataSourceFiles()) {
        // An existing file is listed when this account may not read it or it is not read as a
        // file; a missing one only when a folder on its path cannot be entered, so an absent file
        // in an open folder is not listed.
        if (QFileInfo::exists(file) ? !mayRead(file) || !notReadAsFile(file).isEmpty()
                                    : !folderNotEntered(file).isEmpty())
            out << file;
    }
    return out;
}

QString unreadableDataSourceFilesText(const std::function<QString(const QString&)>& translate) {
    // Without a translate function the English text is used as it stands.
    const auto tr = [&](const QString& english) { return translate ? translate(english) : english; };
    QStringList sentences;
    for (const QString& file : unreadableDataSourceFiles()) {
        // An existing file that is not a file or is too large gets the reason sentence; any other
        // listed file falls through to the sentences about rights.
        if (const QString why = QFileInfo::exists(file) ? notReadAsFile(file) : QString(); !why.isEmpty()) {
            sentences << fillMarks(tr(QStringLiteral("The data-source file fff is not read: rrr. The data sources it "
                                                     "defines are not found.")),
                                   {{QStringLiteral("fff"), shownWithLinkTarget(file)}, {QStringLiteral("rrr"), why}});
            continue;
        }
        // For a missing file `closed` is the folder that could not be entered, and the owner,
        // group and mode shown are that folder's.
        const QString closed = QFileInfo::exists(file) ? QString() : folderNotEntered(file);
        const FileRights r = fileRights(closed.isEmpty() ? file : closed);
        const QString t = closed.isEmpty()
                              ? tr(QStringLiteral("The data-source file fff (owner ooo, group ggg, mode mmm) cannot be "
                                                  "read by this account (aaa): the data sources it defines are not "
                                                  "found."))
                              : tr(QStringLiteral("The data-source file fff cannot be looked at: this account (aaa) "
                                                  "may not enter its folder ddd (owner ooo, group ggg, mode mmm)."));
        // Each three-letter mark is replaced by its value; the first sentence has no ddd, so the
        // empty folder name there is never shown.
        sentences << fillMarks(t, {{QStringLiteral("aaa"), accountName()},
                                   {QStringLiteral("ooo"), r.owner},
                                   {QStringLiteral("ggg"), r.group},
                                   {QStringLiteral("mmm"), r.mode},
                                   {QStringLiteral("ddd"), closed},
                                   {QStringLiteral("fff"), file}});
    }
    // One sentence per listed file, joined by spaces; an empty string when none is listed.
    return sentences.join(QLatin1Char(' '));
}

namespace {

// Matched by substring of the lower-cased driver, so "SQLite3" and a driver library named with
// "psql" both match; SQLite is tested first.
std::optional<Engine> engineOfDriver(const QString& driver) {
    const QString d = driver.toLower();
    if (d.contains(QLatin1String("sqlite")))
        return Engine::SQLite;
    if (d.contains(QLatin1String("psql")) || d.contains(QLatin1String("postgres")))
        return Engine::PostgreSQL;
    return std::nullopt;
}

} // namespace

std::optional<DataSource> findDataSource(const QString& name) {
    if (name.trimmed().isEmpty())
        return std::nullopt;
    for (const QString& file : dataSourceFiles()) {
        IniFile ini(file);
        if (!ini.exists())
            continue;
        bool found = false;
        // Section names match without regard to case; the loop only records whether any matched.
        for (const QString& s : ini.sections())
            if (s.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = true;
        if (!found)
            continue;
        const QString sect = name.trimmed();
        DataSource ds;
        ds.name = sect;
        ds.driver = ini.read(sect, QStringLiteral("Driver"), {}, 4096);
        ds.database = ini.read(sect, QStringLiteral("Database"), {}, 4096);
        // The host is the first non-empty value of Servername, Server and Host, in that order.
        for (const char* k : {"Servername", "Server", "Host"}) {
            ds.host = ini.read(sect, QString::fromLatin1(k), {}, 4096);
            if (!ds.host.isEmpty())
                break;
        }
        // A missing or non-numeric Port gives 0.
        ds.port = ini.read(sect, QStringLiteral("Port")).toInt();
        ds.sslMode = ini.read(sect, QStringLiteral("SSLmode"));
        const auto engine = engineOfDriver(ds.driver);
        // A matching section with an unknown driver throws instead of going on to the next file.
        if (!engine)
            throw DbException(DbException::Kind::Other,
                              QStringLiteral("The data source \"%1\" uses the driver \"%2\", which is neither "
                                             "SQLite nor PostgreSQL.")
                                  .arg(sect, ds.driver));
        ds.engine = *engine;
        return ds;
    }
    return std::nullopt;
}

bool isValidDataSourceName(const QString& name) {
    if (name.trimmed().isEmpty())
        return false;
    // A name is refused when blank or when it holds any of these characters or a control
    // character.
    static const QString forbidden = QStringLiteral("[]{}(),;?*=!@\\");
    for (const QChar c : name)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool writeDataSource(const QString& iniPath, const DataSource& ds) {
    IniFile ini(iniPath);
    // Removing the section first drops keys of an earlier definition, such as a host the new one
    // lacks.
    ini.removeSection(ds.name);
    // An empty driver is replaced by the engine's name, and the same text goes to both the source
    // list and the section.
    const QString driver = !ds.driver.isEmpty() ? ds.driver
                           : ds.engine == Engine::SQLite ? QStringLiteral("SQLite3")
                                                         : QStringLiteral("PostgreSQL");
    // Each write runs only while every earlier one succeeded; the result tells whether all did.
    bool ok = ini.write(QStringLiteral("ODBC Data Sources"), ds.name, driver);
    ok = ok && ini.write(ds.name, QStringLiteral("Driver"), driver);
    ok = ok && ini.write(ds.name, QStringLiteral("Database"), ds.database);
    // Only PostgreSQL gets server keys, and an empty host, a port of 0 or less and an empty SSL
    // mode are left out.
    if (ds.engine == Engine::PostgreSQL) {
        if (!ds.host.isEmpty())
            ok = ok && ini.write(ds.name, QStringLiteral("Servername"), ds.host);
        if (ds.port > 0)
            ok = ok && ini.write(ds.name, QStringLiteral("Port"), QString::number(ds.port));
        if (!ds.sslMode.isEmpty())
            ok = ok && ini.write(ds.name, QStringLiteral("SSLmode"), ds.sslMode);
    }
    return ok;
}

ConnInfo parseConnInfo(const QString& conninfo) {
    ConnInfo ci;
    // The result always describes a PostgreSQL server, whatever the text holds.
    ci.server.engine = Engine::PostgreSQL;
    ci.server.driver = QStringLiteral("PostgreSQL");
    const QString s = conninfo;
    int i = 0;
    auto bad = [&](const QString& why) {
        return DbException(DbException::Kind::Other, QStringLiteral("Malformed connection text: %1").arg(why));
    };
    // A postgres... URI is refused with its own message instead of being parsed as a key.
    if (s.trimmed().startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) && s.contains(QLatin1String("://")))
        throw bad(QStringLiteral("write it as key=value items, not as a URI"));
    while (true) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size())
            break;
        QString key;
        // A key ends at a blank or "="; blanks may stand on both sides of the "=".
        while (i < s.size() && !s[i].isSpace() && s[i] != QLatin1Char('='))
            key += s[i++];
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i >= s.size() || s[i] != QLatin1Char('='))
            throw bad(QStringLiteral("\"%1\" has no value").arg(key));
        ++i;
        while (i < s.size() && s[i].isSpace())
            ++i;
        QString val;
        if (i < s.size() && s[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < s.size()) {
                // Inside quotes a backslash takes the next character as it is: 'it\'s' gives it's.
                if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
                    val += s[i + 1];
                    i += 2;
                } else if (s[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    val += s[i++];
                }
            }
            if (!closed)
                throw bad(QStringLiteral("unterminated quoted value"));
        } else {
            while (i < s.size() && !s[i].isSpace()) {
                if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
                    val += s[i + 1];
                    i += 2;
                } else {
                    val += s[i++];
                }
            }
        }
        // Keys match without regard to case, a later repeat of a key replaces the earlier value,
        // and host and hostaddr both set the host.
        const QString k = key.toLower();
        if (k == QLatin1String("host") || k == QLatin1String("hostaddr"))
            ci.server.host = val;
        else if (k == QLatin1String("port"))
            ci.server.port = val.toInt();
        else if (k == QLatin1String("dbname"))
            ci.server.database = val;
        else if (k == QLatin1String("user"))
            ci.user = val;
        else if (k == QLatin1String("password"))
            ci.password = val;
        else if (k == QLatin1String("sslmode"))
            ci.server.sslMode = val;
        // other items (connect_timeout, application_name ...) are not needed here
    }
    // Without dbname the database takes the user's name, as libpq does.
    if (ci.server.database.isEmpty())
        ci.server.database = ci.user;
    return ci;
}

} // namespace tsl::platform
