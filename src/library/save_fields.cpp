/*
 * Provides the save dialog's rules that need no window: interval type entries, the hibernation
 * switch, the asset list query and the checks made by OK. checkSaveFields runs its checks in order
 * and returns at the first failure, giving the box to focus and the message.
 */
#include "library/save_fields.h"

#include "core/command_line.h"
#include "core/lookups.h"
#include "core/translation.h"
#include "platform/database.h"

namespace tsl::library {

const QStringList& intervalTypeEntries() {
    static const QStringList entries = {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("M"),
                                        QStringLiteral("U")};
    return entries;
}

QString intervalTypeEntry(const QString& letter) {
    // Returns the entry in its own case: "w" gives "W". A letter matching none gives an empty
    // string.
    for (const QString& e : intervalTypeEntries())
        if (e.compare(letter, Qt::CaseInsensitive) == 0) return e;
    return {};
}

bool hibernateAlways(const QStringList& arguments) {
    return core::hasCommandSwitch(arguments, QStringLiteral("-hibAlways"));
}

QString assetListSql(const QString& segregation, const platform::Dialect& d) {
    return QStringLiteral("select I4201 \"Asset Number\", I4202 \"Manufacturer\", I4203 \"Model\", I4204 "
                          "\"Decription\", I4229 \"Interval\", I4228 \"Type\" from ") +
           d.assetView(segregation, QStringLiteral("inventory")) + QStringLiteral("  order by i4201");
}

SaveFieldsCheck checkSaveFields(const SaveFields& f, bool hasId, bool forceMfgModel) {
    using Box = SaveFieldsCheck::Box;
    const QString name = f.name.trimmed();
    const QString mfr = f.manufacturer.trimmed();
    const QString model = f.model.trimmed();
    SaveFieldsCheck c;
    // An empty or blank name fails before any other check.
    if (name.isEmpty()) {
        c = {Box::Name, core::Translate(QStringLiteral("The Datasheet Name must be entered.")),
             core::Translate(QStringLiteral("Warning"))};
        return c;
    }
    if (forceMfgModel) {
        // These two are shown in English in every language.
        if (mfr.isEmpty()) return {Box::Manufacturer, QStringLiteral("The Manufacturers name must be entered. "),
                                   QStringLiteral("Warning")};
        if (model.isEmpty())
            return {Box::Model, QStringLiteral("The Model name must be entered. "), QStringLiteral("Warning")};
    }
    // A datasheet with a key skips both duplicate counts, so no query runs for it.
    if (hasId) return c;
    const QString table = QStringLiteral("zv.TSL_DatasheetMgr");
    if (forceMfgModel) {
        // With forceMfgModel a clash needs all three trimmed fields to match. The message then
        // lists them one per line, joined by CR LF.
        if (core::Get_Row_Count(table, QStringLiteral("DatasheetName = ? AND manufacturer = ? AND model = ?"),
                                {name, mfr, model}) > 0) {
            const QString sep = QStringLiteral(": ");
            const QStringList lines = {core::Translate(QStringLiteral("A datasheet exists with:")),
                                       core::Translate(QStringLiteral("Name")) + sep + name,
                                       core::Translate(QStringLiteral("Manufacturer")) + sep + mfr,
                                       core::Translate(QStringLiteral("Model")) + sep + model,
                                       core::Translate(QStringLiteral("Choose a new name."))};
            return {Box::Name, lines.join(QStringLiteral("\r\n")), core::Translate(QStringLiteral("Notice"))};
        }
    } else if (core::Get_Row_Count(table, QStringLiteral("DatasheetName = ?"), {name}) > 0) {
        // Without forceMfgModel, any stored datasheet with the same trimmed name fails.
        return {Box::Name,
                core::Translate(
                    QStringLiteral("A datasheet exists with the same name. The name must be changed before saving.")),
                core::Translate(QStringLiteral("Notice..."))};
    }
    // c is still the default, focus None, so failed() is false.
    return c;
}

} // namespace tsl::library
