/*
 * Reads and writes the one row of tsl_options through a fixed list of eight columns, kept in the
 * order of the OptionColumn enum so that the same index names the same option in kNames,
 * OptionValues and a result row. readRow is the only reader. readOptionsRow passes its result to
 * the dialog and applyOptionsRow turns it into the start-up's options. saveOptionsRow calls it
 * twice inside its transaction: once after taking the write lock, to see other users' saves, and
 * once after writing, to return what is stored.
 */
#include "shell/options_row.h"

#include "core/state.h"
#include "platform/database.h"

namespace tsl::shell {

namespace {

// Indexed by OptionColumn, so the entries must stay in the enum's order.
const char* const kNames[kOptionColumns] = {"as_found", "as_left", "cert_method", "EnableApproval",
                                            "Beep",     "DisableAsLeft", "ForceMfgModel", "SaveForm_Fields"};

// These three are compared as trimmed text, CertMethod as a number, and the others as on/off
// switches.
bool isText(int column) { return column == AsFound || column == AsLeft || column == SaveFormFields; }

QString columnList() {
    QStringList names;
    for (const char* n : kNames) names << QString::fromLatin1(n);
    return names.join(QStringLiteral(", "));
}

OptionsRow readRow(platform::Database& db) {
    const platform::RowSet rows = db.select(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM ") +
                                            db.dialect().table(QStringLiteral("tsl_options")));
    OptionsRow row;
    // An empty table leaves exists false and every value a null QVariant. Only the first row of
    // the result is ever read.
    if (rows.isEmpty()) return row;
    row.exists = true;
    for (int c = 0; c < kOptionColumns; ++c) row.values[c] = rows.value(0, c);
    return row;
}

} // namespace

QString optionColumnName(int column) {
    return column >= 0 && column < kOptionColumns ? QString::fromLatin1(kNames[column]) : QString();
}

bool sameOption(int column, const QVariant& a, const QVariant& b) {
    if (isText(column)) return a.toString().trimmed() == b.toString().trimmed();
    if (column == CertMethod) return a.toInt() == b.toInt();
    return (a.toInt() != 0) == (b.toInt() != 0);
}

OptionsRow readOptionsRow(platform::Database& db) { return readRow(db); }

void applyOptionsRow(const OptionsRow& row, core::Options& o) {
    const OptionValues& v = row.values;
    o.AsFoundField = row.exists ? v[AsFound].toString().trimmed() : QString();
    o.AsLeftField = row.exists ? v[AsLeft].toString().trimmed() : QString();
    o.CertMethod = row.exists ? v[CertMethod].toInt() : 0;
    o.EnableApproval = row.exists && v[EnableApproval].toInt() != 0;
    o.Beep = row.exists && v[Beep].toInt() != 0;
    o.DisableAsLeft = row.exists && v[DisableAsLeft].toInt() != 0;
    o.ForceMfgModel = row.exists && v[ForceMfgModel].toInt() != 0;
    // Unlike the two field names, the saved field text keeps its blanks; a Null becomes the empty
    // text.
    o.SaveFormFields = row.exists && !v[SaveFormFields].isNull() ? v[SaveFormFields].toString() : QString();
}

OptionsSaved saveOptionsRow(platform::Database& db, const OptionsRow& read, const OptionValues& mine) {
    OptionsSaved out;
    const QString table = db.dialect().table(QStringLiteral("tsl_options"));
    auto tx = db.begin();
    // The options' writers take turns: a save meanwhile commits first and
    // is seen here.
    db.lockForWrite(QStringLiteral("tsl_options"));
    const OptionsRow now = readRow(db);
    // A row that was not there when the dialog opened counts as its defaults.
    OptionValues base = read.values;
    if (!read.exists)
        base = {QStringLiteral(""), QStringLiteral(""), 0, 0, 0, 0, 0, QStringLiteral("")};
    if (!now.exists) {
        // An upgrade emptied the table: one row with every value of the dialog.
        QVariantList values;
        QStringList marks;
        for (int c = 0; c < kOptionColumns; ++c) {
            values << mine[c];
            marks << QStringLiteral("?");
            out.written << c;
        }
        db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columnList() +
                    QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                values);
    } else {
        QStringList sets;
        QVariantList values;
        for (int c = 0; c < kOptionColumns; ++c) {
            // Three-way test per column. For example, with Beep read 0 and mine 1: it is written
            // while the stored value is still 0, and left when it is now 1, even though 1 is the
            // value this user chose.
            if (sameOption(c, mine[c], base[c])) continue;   // not changed here
            if (!sameOption(c, now.values[c], base[c])) {
                out.left << c;   // changed by another user since it was read
                continue;
            }
            sets << optionColumnName(c) + QStringLiteral(" = ?");
            values << mine[c];
            out.written << c;
        }
        // The UPDATE has no WHERE, so it sets these columns in every row of the table. When no
        // column qualifies, no statement runs.
        if (!sets.isEmpty())
            db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")), values);
    }
    // Read again inside the same transaction, so the caller sees the merged row, including the
    // values other users changed that were kept.
    out.stored = readRow(db);
    tx.commit();
    return out;
}

} // namespace tsl::shell
