/*
 * Builds the customized-field part of the save-calibration dialog and reads its answer back.
 * saveCalFieldCodes picks the field codes from the options and the -sfl switch.
 * Add_Customized_Fields turns each code's definition row into a placed SaveCalField with its kind,
 * entries, starting value and colour, and sizes the form from the last row. firstMissingRequired
 * checks the entered values, and fillExtraLists turns them into the record's extra columns, labor
 * minutes and certificate number. SaveCalSources puts the database reads behind functions that
 * fromSession binds to the session, and the definitions FieldSet is refiltered for each code and
 * left on the last filter.
 */
#include "calibration/save_cal.h"

#include "core/command_line.h"
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/number_mask.h"
#include "platform/user_settings.h"

namespace tsl::cal {

namespace {

// The designed sizes (twips): the first row's top (the template title's),
// the template title's and text box's heights, and the column lefts.
constexpr int kFirstTop = 1620;
constexpr int kTitleHeight = 195;
constexpr int kBoxHeight = 315;
// Each row takes a title, a box and a 100-twip gap: 195 + 315 + 100 = 610.
constexpr int kPitch = kTitleHeight + kBoxHeight + 100;

QString lowerTrimmed(const QString& s) { return s.trimmed().toLower(); }

// The entry a default selects: the first that begins with it, ignoring case.
int entryBeginningWith(const QStringList& entries, const QString& text, int otherwise) {
    // For example, with AS-FOUND, AS-LEFT and FOUND-LEFT, the text "as" selects 0 and "f" selects
    // 2; an empty text selects `otherwise`.
    if (text.isEmpty()) return otherwise;
    for (int i = 0; i < int(entries.size()); ++i)
        if (entries[i].startsWith(text, Qt::CaseInsensitive)) return i;
    return otherwise;
}

// The definition row of a field code (the filter stays on it); throws when
// the calibration form defines no such field.
void findDefinition(core::FieldSet& definitions, const QString& code) {
    // The filter is left on this code so that the defText reads that follow see its row 0.
    definitions.setFilter(QStringLiteral("fldnum = '") + code + QStringLiteral("'"));
    if (definitions.rowCount() == 0)
        throw platform::Failure(3021, QStringLiteral("No current record: the calibration form defines no field \"") +
                                          code + QStringLiteral("\"."));
}

// A definition value as text; Null reads as the empty text.
QString defText(const core::FieldSet& definitions, const char* column) {
    const QVariant v = definitions.value(0, QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

SaveCalRequest SaveCalRequest::fromOptions(bool partialSave) {
    SaveCalRequest r;
    r.PartialSave = partialSave;
    r.SaveFormFields = core::appOptions().SaveFormFields;
    r.CertMethod = core::appOptions().CertMethod;
    // The switch is looked up in the global command arguments and adds field 2308 to full saves.
    r.SflSwitch = core::hasCommandSwitch(core::globals().CommandArguments, QStringLiteral("-sfl"));
    return r;
}

SaveCalSources SaveCalSources::fromSession() {
    SaveCalSources s;
    s.values = [](const QString& code) {
        const platform::RowSet rows = core::mainConnection()->select(
            QStringLiteral("select val from zv.valfield where fldnum = ? order by val"), {code.trimmed()});
        QStringList out;
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QVariant v = rows.value(i, 0);
            if (!v.isNull() && !v.toString().isEmpty()) out << v.toString();
        }
        return out;
    };
    s.nextCertNumber = [] { return core::GetCertNumber(); };
    s.defaultValue = [](const QString& d) { return core::Get_Default_Value(d); };
    return s;
}

bool isDateFieldCode(const QString& code) {
    // These codes become date fields whatever their validation says.
    static const QStringList dates = {QStringLiteral("2306"), QStringLiteral("2371"), QStringLiteral("2372"),
                                      QStringLiteral("2373"), QStringLiteral("2374"), QStringLiteral("2316")};
    return dates.contains(code);
}

QStringList saveCalFieldCodes(const SaveCalRequest& request) {
    QString list = request.SaveFormFields;
    // For example, SaveFormFields "2304,2395" with -sfl on a full save gives 2308, 2304, 2395; on
    // a partial save the switch is ignored.
    if (request.SflSwitch && !request.PartialSave)
        list = list.trimmed().isEmpty() ? QStringLiteral("2308") : QStringLiteral("2308,") + list;
    if (list.trimmed().isEmpty()) return {};
    return list.split(QLatin1Char(','));
}

SaveCalForm Add_Customized_Fields(const SaveCalRequest& request, core::FieldSet& definitions,
                                  const SaveCalSources& sources) {
    SaveCalForm form;
    const QStringList codes = saveCalFieldCodes(request);
    if (codes.isEmpty()) {
        // With no codes the form holds only its fixed part, 2220 twips high.
        form.height = 2220;
        return form;
    }
    // More than six codes use two columns: field i goes to row i/2 and column i%2, so the seventh
    // (i = 6) lands in row 3, column 0.
    form.twoColumns = codes.size() > 6;
    const QString ds = core::globals().DecimalSymbol;
    // Only the first character of the decimal symbol is used, and '.' when the symbol is empty.
    const QChar point = ds.isEmpty() ? QLatin1Char('.') : ds.at(0);
    try {
        definitions.setFilter(QString());
        for (int i = 0; i < int(codes.size()); ++i) {
            const QString code = codes[i];
            // An undefined code throws out of the loop; the catch then returns an incomplete form
            // that holds the fields built so far.
            findDefinition(definitions, code);
            SaveCalField f;
            f.code = code;
            f.title = defText(definitions, "title");
            // For example, the tooltip "Hours" for 2304 reads "Hours (2304)".
            f.toolTip = defText(definitions, "tooltip") + QStringLiteral(" (") + code + QStringLiteral(")");
            const QString stored = defText(definitions, "idefault").trimmed();
            const bool hasDefault = !stored.isEmpty();
            const QString validation = defText(definitions, "validation").toLower();
            const QString scopy = defText(definitions, "scopy");
            const bool required = lowerTrimmed(defText(definitions, "ireq")) == QLatin1String("y");
            f.row = form.twoColumns ? i / 2 : i;
            f.column = form.twoColumns ? i % 2 : 0;

            // A fixed list ignores the database and falls back to fixedSelected; a database list
            // falls back to -1, meaning nothing is selected.
            auto fillList = [&](const QString& selectText, QStringList fixed, int fixedSelected) {
                if (!fixed.isEmpty()) {
                    f.entries = fixed;
                    f.selected = entryBeginningWith(fixed, selectText, fixedSelected);
                } else {
                    f.entries = sources.values(code);
                    f.selected = entryBeginningWith(f.entries, selectText, -1);
                }
            };

            if (isDateFieldCode(code)) {
                f.kind = FieldKind::Date;
                f.date = QDate::currentDate();
                // Date fields start at today. With scopy "off", a stored default only adds the
                // default colour, and having no default empties the date; any other scopy keeps
                // today.
                if (scopy.toLower() == QLatin1String("off")) {
                    if (hasDefault) f.colour = FieldColour::Default;
                    else f.date.reset();
                }
            } else if (code == QLatin1String("2304")) {
                f.kind = FieldKind::Number;
                f.mask = QStringLiteral("######");
                if (hasDefault) {
                    f.colour = FieldColour::Default;
                    f.number = core::leadingNumber(stored);
                }
            } else if (code == QLatin1String("2324") || code == QLatin1String("2328")) {
                f.kind = FieldKind::Number;
                f.mask = QStringLiteral("####0.0");
                // These fields start at 0.1, and numberText carries the default, reformatted with
                // one decimal and the local point when it reads as a number with '.'.
                f.number = 0.1;
                // The default as a number with one decimal; a default that is
                // no number is shown as it is.
                const auto n = core::readNumber(stored, QStringLiteral("."));
                const QString shown = n ? platform::formatWithMask(*n, QStringLiteral("###0.0"), point) : stored;
                if (!shown.isEmpty()) {
                    f.colour = FieldColour::Default;
                    f.numberText = shown;
                }
            } else if (code.size() == 4 && code >= QLatin1String("2375") && code <= QLatin1String("2379")) {
                f.kind = FieldKind::Number;
                f.mask = QStringLiteral("########0.0#");
                if (hasDefault) {
                    f.colour = FieldColour::Default;
                    if (const auto n = core::readNumber(stored, QStringLiteral(".")))
                        f.number = *n;
                    else
                        f.numberText = stored;
                }
            } else if (validation == QLatin1String("pick")) {
                f.kind = FieldKind::Pick;
                // The stored default is expanded first, and the entry the expansion begins selects
                // the text; with no match the text stays empty.
                const QString expanded = sources.defaultValue(stored);
                fillList(expanded, {}, -1);
                if (f.selected >= 0) f.text = f.entries[f.selected];
                if (hasDefault) f.colour = FieldColour::Default;
            } else if (validation == QLatin1String("simple") || validation == QLatin1String("fixed")) {
                f.kind = FieldKind::List;
                const bool fixedList = validation == QLatin1String("fixed");
                // A fixed list matches the raw stored default and a simple list matches its
                // expansion; 2322 falls back to N and 2308 to AS-FOUND.
                const QString selectText = fixedList ? stored : sources.defaultValue(stored);
                if (code == QLatin1String("2322"))
                    fillList(selectText, {QStringLiteral("Y"), QStringLiteral("N")}, 1);
                else if (code == QLatin1String("2308"))
                    fillList(selectText, {QStringLiteral("AS-FOUND"), QStringLiteral("AS-LEFT"), QStringLiteral("FOUND-LEFT")}, 0);
                else
                    fillList(selectText, {}, -1);
                // A fixed list gets the default colour only when its stored default is "y", while
                // a simple list gets it for any default.
                if (fixedList ? stored.toLower() == QLatin1String("y") : hasDefault) f.colour = FieldColour::Default;
            } else {
                f.kind = FieldKind::Text;
                const QVariant len = definitions.value(0, QStringLiteral("len"));
                // A Null or negative len gives 0.
                f.maxLength = len.isNull() ? 0 : std::max(0, len.toInt());
                if (code == QLatin1String("2395")) {
                    // With CertMethod 2, field 2395 takes the next certificate number, otherwise
                    // its raw stored default; a stored default then replaces either one with its
                    // expansion below.
                    if (request.CertMethod == 2) {
                        f.text = sources.nextCertNumber();
                        f.colour = FieldColour::Default;
                    } else {
                        f.text = stored;
                    }
                }
                if (hasDefault) {
                    f.colour = FieldColour::Default;
                    f.text = sources.defaultValue(stored);
                }
            }
            // The required colour overrides the default colour.
            if (required) f.colour = FieldColour::Required;
            form.fields.push_back(std::move(f));
        }
        const int lastRow = form.fields.empty() ? 0 : form.fields.back().row;
        form.width = form.twoColumns ? 9300 : 4710;
        form.buttonsLeft = form.twoColumns ? 8100 : 3540;
        // For example, seven codes in two columns end on row 3, which gives a height of 1620 +
        // 3·610 + 195 + 2·610 = 4865.
        form.height = kFirstTop + lastRow * kPitch + kTitleHeight + 2 * kPitch;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Cal.Add_Customized_Fields"));
        // The fallback sizes are fixed, and the fields built before the failure stay in the form.
        form.complete = false;
        form.width = 4380;
        form.height = 5040;
        form.buttonsLeft = 3300;
    }
    return form;
}

std::optional<size_t> firstMissingRequired(const std::vector<SaveCalValue>& values, core::FieldSet& definitions) {
    for (size_t i = 0; i < values.size(); ++i) {
        const SaveCalValue& v = values[i];
        // Hidden fields, fields without a code and filled fields are skipped; a field counts as
        // filled when its text is non-empty after trimming.
        if (!v.visible || v.code.isEmpty() || !v.text.trimmed().isEmpty()) continue;
        // The calibration date, temperature and humidity are always asked.
        if (i < 3) return i;
        // Any later empty field fails only when its ireq is y, so a code with no definition row
        // passes; the filter stays on the last code checked.
        definitions.setFilter(QStringLiteral("fldnum = '") + v.code + QStringLiteral("'"));
        if (definitions.rowCount() > 0 && lowerTrimmed(defText(definitions, "ireq")) == QLatin1String("y")) return i;
    }
    return std::nullopt;
}

// The text is trimmed before storedNumberText turns it into the stored number form.
QString pointedNumber(const QString& text) { return core::storedNumberText(text.trimmed()); }

void fillExtraLists(const std::vector<SaveCalValue>& values, SaveCalAnswer& answer) {
    // All four outputs are cleared first, so calling this again replaces the lists instead of
    // adding to them.
    answer.ExtraColumns.clear();
    answer.ExtraValues.clear();
    answer.LaborMinutes.clear();
    answer.CertNumber.clear();
    for (const SaveCalValue& v : values) {
        if (!v.visible || v.code.isEmpty()) continue;
        if (v.kind == FieldKind::Date) {
            // A date is written only when it is set and valid, as "C" plus the code, so 2306
            // becomes C2306.
            if (v.date && v.date->isValid()) {
                answer.ExtraColumns << QStringLiteral("C") + v.code;
                answer.ExtraValues << *v.date;
            }
            continue;
        }
        // Empty text leaves the column out rather than storing an empty value.
        if (v.text.isEmpty()) continue;
        const QString value = v.kind == FieldKind::Number ? pointedNumber(v.text) : v.text;
        // Labor minutes (2324) go only to LaborMinutes, while the certificate number (2395) goes
        // to CertNumber and also into the extra columns.
        if (v.code == QLatin1String("2324")) {
            answer.LaborMinutes = value;
            continue;
        }
        if (v.code == QLatin1String("2395")) answer.CertNumber = value;
        answer.ExtraColumns << QStringLiteral("C") + v.code;
        answer.ExtraValues << value;
    }
}

QString writeEnvironment(const QString& temperature, const QString& humidity) {
    // Temperature and humidity are kept in the user settings under Environment, and whatever
    // keepUserSettings returns is passed back.
    return platform::keepUserSettings(
        {{QStringLiteral("Environment/Temp"), temperature}, {QStringLiteral("Environment/Humidity"), humidity}});
}

} // namespace tsl::cal
