#include "core/settings.h"

#include "core/lookups.h"
#include "core/lookups_internal.h"
#include "core/numbers.h"
#include "platform/failure.h"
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

QString unreadIniSettingsText() {
    QStringList lines;
    for (const UnreadSetting& u : unreadSettings()) {
        QString line = Translate(QStringLiteral("The setting xxx=yyy in quorvin.ini is not a whole number of 0 or "
                                                "more: zzz is used instead."));
        // The value last: it may hold the marks themselves.
        line.replace(QLatin1String("xxx"), u.key).replace(QLatin1String("zzz"), u.used);
        lines << line.replace(QLatin1String("yyy"), u.value);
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
    auto use = [&g](const QString& dir) {
        g.IniDirectory = dir;
        g.IniFilePath = QDir(dir).filePath(QStringLiteral("quorvin.ini"));
    };
    const QString dir = QuorvinConfigDirectory();
    if (!dir.isEmpty() && QFileInfo(dir + QStringLiteral("/quorvin.ini")).isFile()) return use(dir);
    // A file the site keeps beside the program (the analogue of the bare
    // name that Windows looks up in the program's own folder: a bare relative
    // name here would depend on the working directory).
    const QString program = ProgramFolder();
    if (dir.isEmpty() || QFileInfo(QDir(program).filePath(QStringLiteral("quorvin.ini"))).isFile()) return use(program);
    // None yet: the user's own, in the user's configuration folder (made
    // here), the file made when a setting is first kept. (The program's
    // folder of an installed program is no user's to write: each start said
    // "INI file not updated." there.)
    QDir().mkpath(dir);
    use(dir);
}

QString shippedReportFolder() { return programFile(QStringLiteral("reports")); }

void ReadIniSettings() {
    GetQuorvinDirectory();
    auto& g = globals();
    const platform::IniFile ini(g.IniFilePath);
    // Without a report folder of the laboratory's own, the shipped reports'.
    const QString reportDir = ini.read(QStringLiteral("startup"), QStringLiteral("report_dir"), QString());
    g.ReportDirectory = reportDir.trimmed().isEmpty() ? shippedReportFolder() : reportDir;
    // The bounds of a report run: a whole number (0 for none, at most a day
    // and a thousand million rows), else the default. A value that is written
    // but is no such number is kept, to be said with the default used.
    unreadSettings().clear();
    auto bound = [&](const char* key, int fallback, int most) {
        bool ok = false;
        const QString text = ini.read(QStringLiteral("startup"), QLatin1String(key), QString()).trimmed();
        const qint64 v = text.toLongLong(&ok);
        if (ok && v >= 0) return int(std::min<qint64>(v, most));
        if (!text.isEmpty()) unreadSettings().push_back({QLatin1String(key), text, QString::number(fallback)});
        return fallback;
    };
    const Globals defaults;
    g.ReportTimeLimit = bound("report_time_limit", defaults.ReportTimeLimit, 86400);
    g.ReportRowLimit = bound("report_row_limit", defaults.ReportRowLimit, 1000000000);

    const QString text =
        ini.read(QStringLiteral("startup"), QStringLiteral("adjustmentthreshold"), QStringLiteral("70"));
    bool ok = false;
    float percent = QLocale().toFloat(text.trimmed(), &ok);
    // A file written with "." still reads under a locale that uses ",".
    if (!ok) percent = QLocale::c().toFloat(text.trimmed(), &ok);
    if (!ok) {
        throw platform::Failure(platform::ErrTypeMismatch,
                                QStringLiteral("Type mismatch: the startup key adjustmentthreshold is not a number"));
    }
    // "nan" and "inf" read as numbers here but hold no percentage: the
    // default, as for a missing key (a NaN would pass both limits below and
    // make every marginal comparison false).
    if (!std::isfinite(percent)) percent = 70.0f;
    // Kept in single precision, as the judging has always compared it.
    float threshold = percent / 100.0f;
    if (threshold < 0.40f) threshold = 0.40f;
    if (threshold > 0.99f) threshold = 0.99f;
    g.AdjustmentThreshold = threshold;
}

QString GetFromINI(const QString& section, const QString& key) {
    try {
        return platform::IniFile(globals().IniFilePath).read(section, key, QString(), 254);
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
    const QString pass = platform::IniFile(globals().IniFilePath)
                             .read(QStringLiteral("startup"), QStringLiteral("pass100"), QStringLiteral("YES"))
                             .trimmed()
                             .toLower();
    o.Pass100 = pass != QStringLiteral("no");
}

void Get_Cal_Environment(QString& temperature, QString& humidity) {
    temperature.clear();
    humidity.clear();
    try {
        const platform::IniFile ini(globals().IniFilePath);
        const QString dataFile = ini.read(QStringLiteral("RHT"), QStringLiteral("rht_DataFile"), QString());
        if (!dataFile.isEmpty() && QFileInfo(dataFile).isFile()) {
            const QString serial = ini.read(QStringLiteral("RHT"), QStringLiteral("RHT_SerialNumber"), QString());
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
            const QString wrk = platform::IniFile(globals().IniFilePath)
                                    .read(QStringLiteral("database"), QStringLiteral("Workstation"), QString());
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
