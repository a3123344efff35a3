#include "core/settings.h"

#include "core/lookups.h"
#include "core/lookups_internal.h"
#include "core/numbers.h"
#include "platform/failure.h"
#include "platform/file_rights.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/ini_file.h"

#include <QCoreApplication>

#include <algorithm>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTime>

#include <cmath>

namespace tsl::core {

namespace {

QString withoutTrailingSeparator(QString dir) {
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    return dir;
}

std::vector<UnreadSetting>& unreadSettings() {
    static std::vector<UnreadSetting> unread;
    return unread;
}

} // namespace

const std::vector<UnreadSetting>& unreadIniSettings() { return unreadSettings(); }

namespace {

// The file of the two that gives a key of the section [startup] (the user's
// counts over the site's), by its path.
QString startupSettingFile(const QString& key) {
    const auto& g = globals();
    for (const QString& path : {g.IniFilePath, g.SiteIniFilePath}) {
        if (path.isEmpty()) continue;
        if (platform::IniFile(path).find(QStringLiteral("startup"), key)) return path;
    }
    return QStringLiteral("quorvin.ini");
}

} // namespace

QString unreadIniSettingsText() {
    QStringList lines;
    for (const UnreadSetting& u : unreadSettings()) {
        const QString line = Translate(u.anyNumber ? QStringLiteral("The setting xxx=yyy in fff is not a number: zzz "
                                                                    "is used instead.")
                                                   : QStringLiteral("The setting xxx=yyy in fff is not a whole number "
                                                                    "of 0 or more: zzz is used instead."));
        // In one pass: the value and the path may hold the marks themselves.
        lines << platform::fillMarks(line, {{QStringLiteral("xxx"), u.key},
                                            {QStringLiteral("zzz"), u.used},
                                            {QStringLiteral("fff"), startupSettingFile(u.key)},
                                            {QStringLiteral("yyy"), u.value}});
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString QuorvinConfigDirectory() {
    const QString own = qEnvironmentVariable("QUORVIN_CONFIG_DIR");
    if (!own.trimmed().isEmpty()) return withoutTrailingSeparator(own);
    // Honours $XDG_CONFIG_HOME and falls back to ~/.config as the XDG rules say.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) return {};
    return withoutTrailingSeparator(base) + QStringLiteral("/quorvin");
}

void GetQuorvinDirectory() {
    auto& g = globals();
    // A file a site keeps beside the program (or in the installed program's
    // data folder), for every user of the machine: read, never written (the
    // analogue of the bare name that Windows looks up in the program's own
    // folder: a bare relative name here would depend on the working
    // directory).
    const QString site = programFile(QStringLiteral("quorvin.ini"));
    // Whatever stands under the name (through links) is the site's file: one
    // that is no file is said when it is read, not passed over.
    const bool siteExists = QFileInfo::exists(site);
    const QString dir = QuorvinConfigDirectory();
    if (dir.isEmpty()) {
        // No configuration folder can be named: the program's folder is the
        // only place there is.
        g.IniDirectory = ProgramFolder();
        g.IniFilePath = siteExists ? site : QDir(g.IniDirectory).filePath(QStringLiteral("quorvin.ini"));
        g.SiteIniFilePath.clear();
        return;
    }
    // The user's own file, in the user's configuration folder (made here;
    // the file is made when the user first chooses something to keep).
    QDir().mkpath(dir);
    g.IniDirectory = dir;
    g.IniFilePath = QDir(dir).filePath(QStringLiteral("quorvin.ini"));
    const bool same = siteExists && QFileInfo(site).canonicalFilePath() == QFileInfo(g.IniFilePath).canonicalFilePath();
    g.SiteIniFilePath = siteExists && !same ? site : QString();
}

QString iniValue(const QString& section, const QString& key, const QString& def, int maxChars) {
    const auto& g = globals();
    for (const QString& path : {g.IniFilePath, g.SiteIniFilePath}) {
        if (path.isEmpty()) continue;
        if (auto v = platform::IniFile(path).find(section, key, maxChars)) return *v;
    }
    QString result = def;
    if (maxChars >= 0 && result.size() > maxChars) result.truncate(maxChars);
    return result;
}

bool keepInIni(const QString& section, const QString& key, const QString& value, QString* error) {
    const auto& g = globals();
    if (error) error->clear();
    if (g.IniFilePath.isEmpty()) return false;
    QDir().mkpath(QFileInfo(g.IniFilePath).absolutePath());
    platform::IniFile ini(g.IniFilePath);
    const bool kept = ini.write(section, key, value);
    if (error) *error = ini.error();
    return kept;
}

QString shippedReportFolder() { return programFile(QStringLiteral("reports")); }

void ReadIniSettings() {
    GetQuorvinDirectory();
    auto& g = globals();
    // Without a report folder of the laboratory's own, the shipped reports'.
    const QString reportDir = iniValue(QStringLiteral("startup"), QStringLiteral("report_dir"));
    g.ReportDirectory = reportDir.trimmed().isEmpty() ? shippedReportFolder() : reportDir;
    // The bounds of a report run: a whole number (0 for none, at most a day
    // and a thousand million rows), else the default. A value that is written
    // but is no such number is kept, to be said with the default used.
    unreadSettings().clear();
    auto bound = [&](const char* key, int fallback, int most) {
        bool ok = false;
        const QString text = iniValue(QStringLiteral("startup"), QLatin1String(key)).trimmed();
        const qint64 v = text.toLongLong(&ok);
        if (ok && v >= 0) return int(std::min<qint64>(v, most));
        if (!text.isEmpty()) unreadSettings().push_back({QLatin1String(key), text, QString::number(fallback)});
        return fallback;
    };
    const Globals defaults;
    g.ReportTimeLimit = bound("report_time_limit", defaults.ReportTimeLimit, 86400);
    g.ReportRowLimit = bound("report_row_limit", defaults.ReportRowLimit, 1000000000);

    const QString text = iniValue(QStringLiteral("startup"), QStringLiteral("adjustmentthreshold")).trimmed();
    const platform::Decimal seventy(70);
    platform::Decimal percent = seventy;
    if (!text.isEmpty()) {
        // A settings file has one notation, the one it is written in: the
        // C notation with "." (a site's file serves users of every
        // language, and 70.500 is 70.5 for each of them). A "," is no
        // decimal sign here, nor a thousands separator. Read exactly: the
        // threshold is compared with a reading's exact share of its
        // tolerance.
        if (const auto read = platform::Decimal::read(text)) {
            percent = *read;
        } else {
            // Not a number ("abc", "nan"): the start goes on with the
            // default, and says so (a start-up that stopped here left a
            // program without a window).
            unreadSettings().push_back({QStringLiteral("adjustmentthreshold"), text, QStringLiteral("70"), true});
        }
    }
    const platform::Decimal least = *platform::Decimal::read(QStringLiteral("0.40"));
    const platform::Decimal most = *platform::Decimal::read(QStringLiteral("0.99"));
    platform::Decimal threshold = percent * *platform::Decimal::read(QStringLiteral("0.01"));
    if (threshold < least) threshold = least;
    if (threshold > most) threshold = most;
    g.AdjustmentThreshold = threshold;
}

QString GetFromINI(const QString& section, const QString& key) {
    try {
        return iniValue(section, key);
    } catch (...) {
        reportTrapped(QStringLiteral("General.GetFromINI"));
        return {};
    }
}

void Get_Options() {
    auto& o = appOptions();
    try {
        auto db = mainConnection();
        auto rows = db->select(QStringLiteral("Select * from zv.tsl_Options"));
        if (rows.rowCount() == 0) {
            o.AsFoundField.clear();
            o.AsLeftField.clear();
            o.SaveFormFields.clear();
            o.CertMethod = 0;
            o.EnableApproval = false;
            o.DisableAsLeft = false;
            o.Beep = false;
            o.ForceMfgModel = false;
            o.AutoRenumber = false;
        } else {
            // Read in the order of old: a Null among the switches ends the
            // load with the earlier members already taken.
            o.AsFoundField = textOf(rows, 0, QStringLiteral("as_found"));
            o.AsLeftField = textOf(rows, 0, QStringLiteral("as_left"));
            o.CertMethod = int16Of(rows, 0, QStringLiteral("cert_method"));
            o.EnableApproval = int16Of(rows, 0, QStringLiteral("EnableApproval")) != 0;
            o.ForceMfgModel = int16Of(rows, 0, QStringLiteral("ForceMfgModel")) != 0;
            o.DisableAsLeft = int16Of(rows, 0, QStringLiteral("DisableAsLeft")) != 0;
            o.Beep = int16Of(rows, 0, QStringLiteral("beep")) != 0;
            o.AutoRenumber = int16Of(rows, 0, QStringLiteral("AutoRenumber")) != 0;
            const QVariant fields = rows.value(0, QStringLiteral("SaveForm_Fields"));
            o.SaveFormFields = fields.isNull() ? QString() : fields.toString();
        }
    } catch (...) {
        reportTrapped(QStringLiteral("General.Get_Options"));
        return;
    }
    const QString pass = iniValue(QStringLiteral("startup"), QStringLiteral("pass100"), QStringLiteral("YES"))
                             .trimmed()
                             .toLower();
    o.Pass100 = pass != QStringLiteral("no");
}

void Get_Cal_Environment(QString& temperature, QString& humidity) {
    temperature.clear();
    humidity.clear();
    try {
        const QString dataFile = iniValue(QStringLiteral("RHT"), QStringLiteral("rht_DataFile"));
        if (!dataFile.isEmpty() && QFileInfo(dataFile).isFile()) {
            const QString serial = iniValue(QStringLiteral("RHT"), QStringLiteral("RHT_SerialNumber"));
            const platform::IniFile rht(dataFile);
            temperature = doubleText(leadingNumber(rht.read(serial, QStringLiteral("temperature"), QString())), QStringLiteral("."));
            humidity = doubleText(leadingNumber(rht.read(serial, QStringLiteral("humidity"), QString())), QStringLiteral("."));
            return;
        }
        auto& fields = customFields();
        fields.setFilter(QString());
        fields.setFilter(QStringLiteral("Fldnum = '2311' AND fform = '8' and desktop = 'default'"));
        temperature = storedDefault(fields);
        fields.setFilter(QStringLiteral("Fldnum = '2312' AND fform = '8' and desktop = 'default'"));
        humidity = storedDefault(fields);
        fields.setFilter(QString());
    } catch (...) {
        reportTrapped(QStringLiteral("Tessaly.frm_Save_Cal.Get_Cal_Environment"));
    }
}

QString Get_Default_Value(const QString& storedDefault) {
    try {
        const QString token = storedDefault.toLower();
        if (token.trimmed().isEmpty()) return QString();
        const QLocale locale;
        if (token == QStringLiteral("99/99/99")) return locale.toString(QDate::currentDate(), QLocale::ShortFormat);
        if (token == QStringLiteral("99:99")) return localTimeText(QTime::currentTime());
        if (token == QStringLiteral("dsk_top")) return QStringLiteral("default");
        if (token == QStringLiteral("u_nam")) return session().LoginUser;
        if (token == QStringLiteral("u_fnam")) return session().UserFullName;
        if (token == QStringLiteral("u_seg")) return session().SegregateOwner;
        if (token == QStringLiteral("u_wrk")) {
            const QString wrk = iniValue(QStringLiteral("database"), QStringLiteral("Workstation"));
            if (!wrk.trimmed().isEmpty()) return wrk;
            return QSysInfo::machineHostName();
        }
        return storedDefault;
    } catch (...) {
        reportTrapped(QStringLiteral("frm_Save_Cal.Get_Default_Value"));
        return {};
    }
}

} // namespace tsl::core
