#pragma once
// Small lookups on the user's connection (session().MainConnection) that the
// windows use instead of writing their own queries, the field-definition
// caches with their caption lookup and the certificate counter. (The prompt
// that leads the user to one calibration record of one asset is in
// core/ui/calibration_prompt.h.)
//
// Each lookup traps its own failures: it reports them through ReportError
// under its own name and returns its failure result. Values always reach
// SQL as bound parameters; table and column texts are the program's own.
#include "core/list_rows.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace tsl::platform { class Database; }

namespace tsl::core {

// Status codes of ValidAsset and DS_Exists.
enum LookupStatus : qint16 { NotFound = 0, Usable = 1, NotUsable = 2 };

// The text with every single quote doubled (for callers that still place a
// value in an SQL literal).
QString SQLSafe(const QString& text);

// The first value of `column` of `table` (an owner may stand in front), under
// `where` (a condition without the word where; empty for none). '?' in the
// condition takes the values of `params` in order. A Null or no row gives the
// empty text. showSql shows the statement first.
QString Get_Column(const QString& table, const QString& column, const QString& where = {},
                   bool showSql = false, const QVariantList& params = {});
// The number of rows of `table` under `where` (bound as in Get_Column).
qint32 Get_Row_Count(const QString& table, const QString& where = {}, const QVariantList& params = {});

// Keys of the asset product's records; empty when there is none.
QString Get_mTag(const QString& assetNumber);            // from the asset directory
QString Get_cTag(const QString& mtag);                   // the current calibration
// The calibration named by an entry of a calibration-date list ("date @ time");
// a text that is not a date names the current calibration.
QString Get_cTag_2(const QString& mtag, const QString& dateText);
QString Get_lTag(const QString& mtag);                   // the current location record
QVariant Get_Rtag(const QString& mtag);                  // current repair record; Null kept
QVariant Get_kTag(const QString& mtag);                  // the asset's customer; Null kept

// True when the asset number is in the asset directory; False when it is not
// or the lookup fails.
bool Asset_Exists(const QString& assetNumber);
// 0 not in the asset directory; 1 visible to the user (own segregation code,
// "STD", or the owner code ZV that sees all); 2 outside the user's code.
qint16 ValidAsset(const QString& assetNumber);
// 0 no datasheet of that name; 1 usable; 2 awaiting approval while approval
// is on. `foundId` (when given) receives the key of the datasheet of that
// name (empty when there is none).
qint16 DS_Exists(const QString& datasheetName, QString* foundId = nullptr);
// When_Modified of a stored datasheet. No trap of its own: throws when the
// statement fails, the name is not stored or the time is Null.
QDateTime DatasheetModified(const QString& datasheetName);

// Counts the certificate counter of zv.tsl_options up in one atomic
// statement and returns the new number; empty on failure (an empty options
// table included).
QString GetCertNumber();
// The same on a given connection, without a trap: throws on a failure.
QString nextCertNumber(platform::Database& db);

// Loads DbConfigRow and CustomFields (no trap of its own; always true).
bool Open_Qx7Customiz_And_DbConfig();
// Loads CalFormFields (no trap of its own; always true).
bool LoadCalFormFields();

// The title column of the field definitions for FieldTitleSet ("title",
// "title2" ... "title5"; out of range: "title").
QString titleColumn();

// The caption of the field held in column `datacol` (forms above 6) in the
// title set FieldTitleSet; "-----" when it has none. The filter stays set.
QString GetFldTitle(const QString& datacol, int form = 7);

// The asset numbers, manufacturers and models the user may see, by number,
// for the asset prompt's list (held compact: every asset is one row of it).
ListRows assetChoices();

// The connection of the session; throws platform::Failure when off-line.
std::shared_ptr<platform::Database> mainConnection();
// The full name of one of the asset views of the user's segregation
// ("inventory", "calibration", "standards", "customers").
QString assetView(const QString& view);
// The condition (on the columns of a calibration record) that marks a
// hibernated calibration of this program, as the record writer leaves it,
// that is its asset's current record.
QString hibernatedCondition();

} // namespace tsl::core
