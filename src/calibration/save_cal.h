#pragma once
// What the post-calibration prompts dialog (frm_Save_Cal) asks and hands
// back, apart from its window: the fields it shows for the options' list of
// calibration-record fields (their control, caption, start value, colour and
// place) and the hand-back built from the values the user leaves in them.
//
// The dialog takes a SaveCalRequest and answers a SaveCalAnswer; the
// calibration window copies the answer into its own calibration record.
#include "core/field_set.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace tsl::cal {

// What the dialog needs to know of the calibration being saved.
struct SaveCalRequest {
    bool PartialSave = false;      // the calibration is being hibernated
    QString SaveFormFields;        // ordered comma list of field codes ("2304,2395")
    int CertMethod = 0;            // 0 no certificate numbers, 1 typed, 2 automatic
    bool SflSwitch = false;        // "-sfl" on the command line: the as-found/as-left state is asked

    // The request of a save (or hibernation) from the options and the
    // program's command line.
    static SaveCalRequest fromOptions(bool partialSave);
};

// What the dialog hands back after Save.
struct SaveCalAnswer {
    QString CalDate;               // "yyyy-MM-dd"
    QString Temperature;           // "." as decimal point
    QString Humidity;              // "." as decimal point
    // The calibration record's columns of the prompted fields: "C2301",
    // "C2312", "C2311", then "C" and the code of each further field with a
    // value, in the order of the list; and their values in the same order
    // (a QDate for a date, the text otherwise, numbers with "." as decimal
    // point). Written as bound values.
    QStringList ExtraColumns;
    QVariantList ExtraValues;
    // The time spent as typed in field 2324 ("." as decimal point); empty
    // when the field is not shown or left empty. Never in the two lists.
    QString LaborMinutes;
    // The certificate number of field 2395 when it is shown (also in the
    // lists); empty otherwise.
    QString CertNumber;
};

// The field codes that always get a date box, and the number boxes.
bool isDateFieldCode(const QString& code);

enum class FieldKind {
    Date,       // DateField: a date box
    Number,     // NumberField: a number box
    Pick,       // CB_Combo: an editable drop-down list
    List,       // lb_Listbox: a drop-down list without editing
    Text        // tb_TextBox
};

enum class FieldColour { None, Default, Required };

// One field of the list as the dialog shows it.
struct SaveCalField {
    QString code;              // "2304"
    QString title;             // caption, as stored (not translated)
    QString toolTip;           // the definition's tool tip and " (code)"
    FieldKind kind = FieldKind::Text;
    QString mask;              // number boxes: the display and edit mask
    // Start value: a date box's date (none: empty); a number box's value or,
    // when numberText is set, its text; a text box's or pick list's text.
    std::optional<QDate> date;
    std::optional<double> number;
    QString numberText;
    QString text;
    QStringList entries;       // list entries in order
    int selected = -1;         // the entry selected at the start (-1: none)
    int maxLength = 0;         // text boxes; 0: no limit
    FieldColour colour = FieldColour::None;
    int row = 0;               // place in the field grid
    int column = 0;
};

// The fields of the dialog and its size.
struct SaveCalForm {
    std::vector<SaveCalField> fields;
    bool twoColumns = false;
    bool complete = true;      // false: building stopped at a fault (reported)
    // The designed sizes in twips: the dialog's width and height, and the
    // left of its two buttons.
    int width = 4380;
    int height = 5040;
    int buttonsLeft = 3300;
};

// Where the building reads what the database holds. Each defaults to the
// session's connection (value table, certificate counter, default tokens).
struct SaveCalSources {
    // The values of a field's value list (zv.valfield), in order; throws on
    // a database failure.
    std::function<QStringList(const QString& code)> values;
    // The next certificate number (empty when none could be drawn).
    std::function<QString()> nextCertNumber;
    // A default with its token spelled out.
    std::function<QString(const QString& storedDefault)> defaultValue;

    static SaveCalSources fromSession();
};

// The field list the dialog shows: the options' list, with 2308 put first
// when "-sfl" is given and the calibration is not being hibernated.
QStringList saveCalFieldCodes(const SaveCalRequest& request);

// Builds the fields of the list from the calibration form's definitions
// (`definitions`: its filter is left on the last field read). A field
// without a definition row, or a value list that cannot be read, stops the
// building: it is reported under "frm_Save_Cal.Add_Customized_Fields", the
// fields made so far stay and the form keeps its designed size.
SaveCalForm Add_Customized_Fields(const SaveCalRequest& request, core::FieldSet& definitions,
                                  const SaveCalSources& sources);

// The value a control holds at Save, in the order the dialog visits them
// (the calibration date, humidity, temperature, then the fields in order).
struct SaveCalValue {
    QString code;
    FieldKind kind = FieldKind::Text;
    bool visible = true;
    QString text;                   // as shown (numbers with the local decimal symbol)
    std::optional<QDate> date;      // date boxes: the date the text reads as
    QString caption;                // the field's caption, for the required check
};

// The first value whose definition marks it required ("y" in any case) and
// whose text is empty after trimming; nullopt when none.
std::optional<size_t> firstMissingRequired(const std::vector<SaveCalValue>& values, core::FieldSet& definitions);

// The two lists and the time spent from the values (the first three being
// the calibration date, humidity and temperature).
void fillExtraLists(const std::vector<SaveCalValue>& values, SaveCalAnswer& answer);

// A number as a box shows it, with "." as its decimal point.
QString pointedNumber(const QString& text);

// Keeps the temperature and humidity confirmed for a save or hibernation in
// the user's settings (group "Environment", keys "Temp" and "Humidity").
// Empty when they were kept; else the message to show once the save is
// done (platform::keepUserSettings: said once while the file cannot be
// written).
QString writeEnvironment(const QString& temperature, const QString& humidity);

} // namespace tsl::cal
