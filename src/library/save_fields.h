#pragma once
// The rules of the save-datasheet dialog (frm_Save_DS,
// library/ui/frm_Save_DS.h) that need no window: the interval type entries,
// the hibernation switch of the command line, the list of assets that
// "Select from list" offers, and the checks OK makes before it hands the
// header fields back.
#include <QString>
#include <QStringList>

namespace tsl::platform { class Dialect; }

namespace tsl::library {

// The interval type entries, in their order.
const QStringList& intervalTypeEntries();
// The entry equal to a letter without regard to case; empty when none is.
QString intervalTypeEntry(const QString& letter);

// True when the command line holds the switch "-hibAlways" (any case).
bool hibernateAlways(const QStringList& arguments);

// The assets of the user's segregation by asset number, for "Select from
// list": asset number, manufacturer, model, description, interval, type.
QString assetListSql(const QString& segregation, const platform::Dialect& d);

// The header fields OK checks (texts as typed).
struct SaveFields {
    QString name;
    QString manufacturer;
    QString model;
};

// The first check that fails, or none.
struct SaveFieldsCheck {
    enum class Box { None, Name, Manufacturer, Model };
    Box focus = Box::None;   // None: every check passed
    QString text;            // the message, composed and translated as shown
    QString title;           // its title, translated as shown
    bool failed() const { return focus != Box::None; }
};

// The checks of OK, in order: a name; with forceMfgModel a manufacturer and
// a model; for a datasheet without a key (hasId false) a name (with
// forceMfgModel: name, manufacturer and model together) that no stored
// datasheet has. Trimmed texts are compared, as data: quotes are no SQL.
// The count of stored datasheets runs on the session's connection; when it
// cannot be taken it is reported and the test passes (the unique name
// column still refuses a clash when the datasheet is written).
SaveFieldsCheck checkSaveFields(const SaveFields& fields, bool hasId, bool forceMfgModel);

} // namespace tsl::library
