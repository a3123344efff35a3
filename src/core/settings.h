#pragma once
// Readers of the family configuration file quorvin.ini, of the options row of
// tsl_Options and of the room sensor's temperature and humidity file, and the
// expansion of the default-value tokens of the field definitions.
#include <QString>

#include <vector>

namespace tsl::core {

// The configuration directory of the product family: QUORVIN_CONFIG_DIR,
// else $XDG_CONFIG_HOME/quorvin (~/.config/quorvin when unset). Empty when
// none can be named. Without a trailing separator.
QString QuorvinConfigDirectory();

// Sets IniFilePath and IniDirectory: the user's quorvin.ini in the
// configuration directory (the folder made now, the file when the user first
// chooses something to keep), and SiteIniFilePath: a quorvin.ini a site keeps
// beside the program (or in the installed program's data folder), read under
// the user's and never written. The program's folder where no configuration
// directory can be named.
void GetQuorvinDirectory();

// The value of key in section: the user's quorvin.ini's, else the site's,
// else def; at most maxChars characters (-1: the whole value).
QString iniValue(const QString& section, const QString& key, const QString& def = {}, int maxChars = 254);
// Keeps what the user chose in the user's own quorvin.ini (never the
// site's); false when it cannot be written, with `error` naming the file and
// the cause in the user's language (the file then stays as it was).
bool keepInIni(const QString& section, const QString& key, const QString& value, QString* error = nullptr);

// The folder of the reports the program ships (certificate, results, asset
// list): "reports" beside the program, or its installed data folder.
QString shippedReportFolder();

// Locates quorvin.ini and sets ReportDirectory (report_dir of the section
// startup; the shipped reports' folder where the file names none), the report runs' bounds
// (ReportTimeLimit, ReportRowLimit: a whole number from 0, else the
// default) and AdjustmentThreshold (a number, else the default 70); a value
// written that cannot be read is kept in unreadIniSettings, for the start-up
// to say with the value used instead.
void ReadIniSettings();

// A value of quorvin.ini that the last ReadIniSettings could not read: a
// whole number of 0 or more (report_time_limit, report_row_limit), or any
// number (adjustmentthreshold, anyNumber): the key, the value as written and
// the value used instead.
struct UnreadSetting {
    QString key;
    QString value;
    QString used;
    bool anyNumber = false;
};
const std::vector<UnreadSetting>& unreadIniSettings();
// What the start-up says of them, in the user's language: one line each
// ("" when every value could be read).
QString unreadIniSettingsText();

// The value of key in section (iniValue); empty when missing.
QString GetFromINI(const QString& section, const QString& key);

// Reads the options row of zv.tsl_Options (on MainConnection) and the INI
// switch pass100 into AppOptions. Reports its own failures.
void Get_Options();

// The room's temperature and humidity for a calibration being saved: from the
// RHT data file when quorvin.ini names one that exists, else the stored
// defaults of fields 2311 and 2312 (CustomFields must be loaded). Both are
// emptied first. Temperature has "." as its decimal point.
void Get_Cal_Environment(QString& temperature, QString& humidity);

// The value of a field definition's default: a token ("99/99/99", "u_nam",
// ...) becomes its value, anything else comes back unchanged.
QString Get_Default_Value(const QString& storedDefault);

} // namespace tsl::core
