#pragma once
// The process-wide values that every window reads, kept in a few explicit
// structs with one accessor each so that tests can set and reset them.
// Values that belong to one window (a calibration's worksheet, CalInfo) are
// kept by that window, not here.
#include "core/field_set.h"
#include "platform/decimal.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tsl::platform { class Database; }

namespace tsl::core {

// The log-on session.
struct Session {
    // The user's connection for the whole session (null while off-line).
    std::shared_ptr<platform::Database> MainConnection;
    QString LoginDSN;
    QString LoginUser;
    QString LoginPassword;
    QString UserFullName;
    QString UserLevel;            // "0" to "5"
    QString UserTaskPermission;   // decimal text of a bit mask
    QString SegregateOwner;       // the user's segregation code; "ZV" sees all
    QString DatabaseVersion;
    QString RequiredFieldColor;
    QString DefaultFieldColor;
    bool CanUpdateI4241 = false;
    QString LogonCancelled = QStringLiteral("False");
    // System Manager (owner account) log-on, kept only while needed.
    QString SysMgrID;
    QString SysMgrPassword;
    QString SysMgrPrompt;         // the message the System Manager dialog shows
    // "Log-in as a new user" was chosen: the next log-on ignores the log-in
    // string and opens the log-on dialog at once.
    bool ForceLogonDialog = false;
};
Session& session();

// The options row of tsl_Options plus the INI switch pass100.
struct Options {
    QString AsFoundField;
    QString AsLeftField;
    int CertMethod = 0;
    bool Pass100 = true;
    bool EnableApproval = false;
    bool DisableAsLeft = false;
    bool Beep = true;
    bool ForceMfgModel = false;
    QString SaveFormFields;
    bool Cancelled = false;
    bool AutoRenumber = true;
};
Options& appOptions();

// Other shared values of the program.
struct Globals {
    QString CurrentLanguage = QStringLiteral("english");   // always lower case
    int LanguageColumn = 0;
    QString DecimalSymbol = QStringLiteral(".");
    // The user's default locale identifier, settled with DecimalSymbol by the
    // language switch; windows read further locale information by it
    // (GetLocaleText). 0 until then: the system's default locale.
    qint32 LocaleID = 0;
    // The text the report runs share: the print-datasheet run leaves the
    // datasheet key in it for the report parameter "{?datasheet_id}", and the
    // runs empty it at the points their parameter rules name, so a later
    // parameter sees what an earlier step left. No dialog answers through it.
    QString DlgResult;
    // The user's own quorvin.ini (in the user's configuration folder): what
    // the user chooses is kept there, and read over the site's.
    QString IniFilePath;
    QString IniDirectory;
    // A site's quorvin.ini beside the program (or in its installed data
    // folder), for every user of the machine: read under the user's, never
    // written. Empty where there is none, or where it is the user's file.
    QString SiteIniFilePath;
    QString ReportDirectory;
    // The bounds of a report run (keys report_time_limit and
    // report_row_limit of the section startup): seconds one dataset
    // statement may run, rows all datasets of a run may read; 0: none.
    int ReportTimeLimit = 60;
    int ReportRowLimit = 100000;
    // The share of its tolerance above which a passing reading is marginal,
    // exactly as the settings write it (70 is 0.70), between 0.40 and 0.99.
    platform::Decimal AdjustmentThreshold = *platform::Decimal::read(QStringLiteral("0.70"));
    int FieldTitleSet = 1;
    QString StepNumberFormat;
    // The asset prompt's memory (core/ui/calibration_prompt.h): the number
    // asked last is offered again at the next prompt, and a prompt closed by
    // its close box leaves both as they were.
    QString PromptAssetNo;
    bool PromptMostRecent = false;
    // The row chooser sorts by a heading click in the other direction from
    // the last click, across every opening during the run.
    bool ChooserLastSortAscending = false;
    // The developer switch "\Drop" was on the command line: shows the Tools
    // item that drops the own tables.
    bool DropSwitch = false;
    // The program's arguments after its name, each whole as the system
    // handed it over (a blank or a double quote inside one is its own).
    QStringList CommandArguments;
};
Globals& globals();

// The asset product's field definitions, loaded once after the first log-on.
struct FieldDefinitions {
    FieldSet CustomFields;     // every form of the screen set 'default'
    FieldSet CalFormFields;    // the calibration record form (8)
    QVariantList DbConfigRow;  // the first row of zv.dbconfig
};
FieldDefinitions& fieldDefinitions();
inline FieldSet& customFields() { return fieldDefinitions().CustomFields; }
inline FieldSet& calFormFields() { return fieldDefinitions().CalFormFields; }

// Fields, and rows in chooser results, are joined by these three characters
// (codes 253, 254 and 255).
inline QString ListDelimiter() {
    const QChar d[3] = {QChar(253), QChar(254), QChar(255)};
    return QString(d, 3);
}

// Back to the values of a fresh start: the session, the options, the shared
// values, the field definitions and the translation table. The one reset of
// everything process-wide (the test fixtures call it before and after each
// test).
void resetState();

} // namespace tsl::core
