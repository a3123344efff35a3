/*
 * Holds the database work behind deleting datasheets and instruction documents. The chooser lists'
 * SQL carries a hidden version column holding each row's key and its save count or digest.
 * chosenDatasheets and chosenDocuments split the chosen versions back out. deleteDatasheets and
 * deleteDocuments then delete, in one transaction, only the rows whose stored version still
 * matches, and report the others as left. leftBehindBy and leftBehindText describe, for the
 * confirming question, the calibrations and assets that refer to the chosen datasheets. Every IN
 * list is built by marks, with its keys bound through values in the same order.
 */
#include "library/deletion.h"

#include "core/dates.h"
#include "core/lookups.h"
#include "core/rights.h"
#include "core/translation.h"
#include "core/state.h"
#include "platform/database.h"

#include <QHash>
#include <QVariantList>
#include <algorithm>

namespace tsl::library {

namespace {

// "?, ?, ?" for an IN list, and the keys as its bound values.
QString marks(const QStringList& keys) {
    // One "?" per key, so {"A","B","C"} gives "?, ?, ?". An empty list gives an empty string,
    // which is why each caller returns before building an IN list from no keys.
    QStringList m;
    for (qsizetype i = 0; i < keys.size(); ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}
QVariantList values(const QStringList& keys) {
    QVariantList v;
    for (const QString& k : keys) v << k;
    return v;
}

} // namespace

// Without a main connection nobody may delete. Level 5 always may. Levels 2, 3 and 4 may only when
// task 3 is granted in the user's task permission digits. Any other level may not.
bool mayDelete() {
    const auto& s = core::session();
    if (!s.MainConnection) return false;
    // As the main window's menus give the right (GetTasks).
    const QString level = s.UserLevel;
    if (level == QLatin1String("5")) return true;
    if (level != QLatin1String("2") && level != QLatin1String("3") && level != QLatin1String("4")) return false;
    try {
        return core::taskGranted(core::taskDigits(s.UserTaskPermission), 3);
    } catch (const std::exception&) {
        return false;   // a mask the menus cannot read grants nothing
    }
}

// Each row's Datasheet_Version is its key, a space and its SaveCount, with a missing count written
// as 0: key "DS 7" saved twice gives "DS 7 2".
QString datasheetDeleteListSql() {
    return QStringLiteral("Select DatasheetName \"Datasheet Name\", Manufacturer as \"Manufacturer\", Model as \"Model\", "
                          "Description as \"Description\", Author as \"Author\", Comments as \"Comments\", "
                          "Datasheet_ID as \"Datasheet_ID\", Datasheet_ID || ' ' || cast(coalesce(SaveCount, 0) as "
                          "varchar(12)) as \"Datasheet_Version\" from zv.tsl_DatasheetMgr order by 1");
}

// Splits each version key at its last space, so a key holding spaces stays whole: "DS 7 2" gives
// key "DS 7" and save count 2. A key with no space, or whose tail is not a number, is kept whole
// with save count -1. An empty text gives no rows.
QList<ChosenDatasheet> chosenDatasheets(const QString& versionKeys) {
    QList<ChosenDatasheet> out;
    if (versionKeys.isEmpty()) return out;
    for (const QString& v : versionKeys.split(core::ListDelimiter())) {
        const qsizetype space = v.lastIndexOf(QLatin1Char(' '));
        bool ok = false;
        const int count = space < 0 ? 0 : v.mid(space + 1).toInt(&ok);
        out << ChosenDatasheet{ok ? v.left(space) : v, ok ? count : -1};
    }
    return out;
}

QStringList keysOf(const QList<ChosenDatasheet>& chosen) {
    QStringList keys;
    for (const ChosenDatasheet& c : chosen) keys << c.key;
    return keys;
}

QString documentDeleteListSql(platform::Database& db) {
    return QStringLiteral("Select Title as \"Title\", DocumentNum \"Document Number\", Author as \"Author\", Version as \"Version\", "
                          "Comments as \"Comments\", Document_ID as \"Document_ID\", ") +
           instructions::docstore::documentVersionKeySql(db) +
           QStringLiteral(" as \"Document_Version\" from zv.TSL_Documents order by Title");
}

QList<instructions::DocumentVersion> chosenDocuments(const QString& versionKeys) {
    QList<instructions::DocumentVersion> out;
    if (versionKeys.isEmpty()) return out;
    for (const QString& key : versionKeys.split(core::ListDelimiter()))
        out << instructions::docstore::versionFromKey(key);
    return out;
}

// Blank fields are tested trimmed but appended as they stand: {"DMM", "Maker", " ", "4-wire"}
// gives "DMM, Maker, 4-wire". Missing fields count as blank.
QString datasheetLabel(const QStringList& fields) {
    QString label = fields.value(0);
    for (int i = 1; i <= 3; ++i)
        if (!fields.value(i).trimmed().isEmpty()) label += QStringLiteral(", ") + fields.value(i);
    return label;
}

LeftBehind leftBehindBy(platform::Database& db, const QStringList& keys) {
    LeftBehind out;
    if (keys.isEmpty()) return out;
    // The datasheets' names once: the four statements below then look their
    // records and assets up by them (not each the chosen keys again among
    // all the datasheets of the laboratory).
    QStringList datasheets;
    {
        const platform::RowSet rows = db.select(
            QStringLiteral("SELECT DatasheetName FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID IN (") + marks(keys) +
                QLatin1Char(')'),
            values(keys));
        for (int r = 0; r < rows.rowCount(); ++r) datasheets << rows.value(r, 0).toString();
    }
    // None of the keys still exists, so nothing can be left behind and no IN list is built from no
    // names.
    if (datasheets.isEmpty()) return out;
    // One "(?, ...)" for the names, reused by all four statements, each of which binds the names
    // again in the same order.
    const QString names = QLatin1Char('(') + marks(datasheets) + QLatin1Char(')');
    const QString seg = core::session().SegregateOwner;
    const platform::Dialect& d = db.dialect();
    // Names through the user's views; the whole number from the tables,
    // which every account reads.
    auto named = [&](const QString& sql) {
        // Each row becomes "asset (datasheet)" from its first two columns, both trimmed, in the
        // order the statement sorts them.
        QStringList list;
        const platform::RowSet rows = db.select(sql, values(datasheets));
        for (int r = 0; r < rows.rowCount(); ++r)
            list << rows.value(r, 0).toString().trimmed() + QStringLiteral(" (") +
                        rows.value(r, 1).toString().trimmed() + QLatin1Char(')');
        return list;
    };
    const QString hibernated = core::hibernatedCondition() + QStringLiteral(" AND C2320 IN ") + names;
    // The asset's view decides which records are named: a record is in the
    // records' view exactly when its asset is visible, so joining that view
    // as well would only look each asset up twice.
    out.hibernated = named(QStringLiteral("SELECT inventory.I4201, calibration.C2320 FROM ") +
                           d.assetViewAs(seg, QStringLiteral("inventory")) +
                           QStringLiteral(" INNER JOIN zv.calibration calibration ON inventory.mtag = "
                                          "calibration.mtag WHERE ") +
                           hibernated + QStringLiteral(" ORDER BY inventory.I4201"));
    // The hidden count is the table's total less those the view named: 5 rows in zv.calibration
    // with 3 visible gives 2.
    out.hibernatedHidden = db.scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE ") + hibernated,
                                     values(datasheets))
                               .toInt() -
                           int(out.hibernated.size());
    const QString defaults = QStringLiteral("I4241 IN ") + names;
    out.defaults = named(QStringLiteral("SELECT I4201, I4241 FROM ") + d.assetView(seg, QStringLiteral("inventory")) +
                         QStringLiteral(" WHERE ") + defaults + QStringLiteral(" ORDER BY I4201"));
    out.defaultsHidden =
        db.scalar(QStringLiteral("SELECT count(*) FROM zv.inventory WHERE ") + defaults, values(datasheets)).toInt() -
        int(out.defaults.size());
    // A negative difference is shown as nothing hidden rather than as a minus count.
    out.hibernatedHidden = std::max(out.hibernatedHidden, 0);
    out.defaultsHidden = std::max(out.defaultsHidden, 0);
    return out;
}

QString leftBehindText(const LeftBehind& left, int listed) {
    QString text;
    // Each kind gets a blank line and its translated heading, at most `listed` names, then one
    // count covering the rest and the hidden ones together. For example, 25 names and 3 hidden
    // with listed 20 shows 20 names and "and 8 more". A kind with no names and nothing hidden adds
    // nothing.
    auto part = [&](const char* heading, const QStringList& names, int hidden) {
        if (names.isEmpty() && hidden == 0) return;
        text += QStringLiteral("\r\n\r\n") + core::Translate(QString::fromLatin1(heading));
        const QStringList shown = names.mid(0, listed);
        if (!shown.isEmpty()) text += QStringLiteral("\r\n") + shown.join(QStringLiteral(", "));
        if (const int more = int(names.size() - shown.size()) + hidden; more > 0)
            text += QStringLiteral("\r\n") +
                    core::Translate(QStringLiteral("and %1 more")).arg(more);
    };
    part("Hibernated calibrations that can then no longer be resumed:", left.hibernated, left.hibernatedHidden);
    part("Assets whose default datasheet it is:", left.defaults, left.defaultsHidden);
    return text;
}

DatasheetDeletion deleteDatasheets(platform::Database& db, const QList<ChosenDatasheet>& chosen) {
    core::requireRight(mayDelete());
    DatasheetDeletion out;
    if (chosen.isEmpty()) return out;
    platform::Transaction tx = db.begin();
    // As the store's save does: a designer saving one of them meanwhile
    // commits first, and its save is then seen by the read that follows
    // (a statement of its own, whose rows are those committed when it
    // starts). All the locks in one statement, then all the versions.
    QStringList locks, chosenKeys;
    for (const ChosenDatasheet& c : chosen) {
        // Lock names are upper-cased, so any case of a key takes the same lock.
        locks << QStringLiteral("tsl_datasheet:") + c.key.toUpper();
        chosenKeys << c.key;
    }
    db.lockForWrite(locks);
    // Every save inserts the header row anew: its creation columns name
    // the last save.
    const platform::RowSet now = db.select(QStringLiteral("Select Datasheet_ID, SaveCount, DatasheetName, Who_Created, "
                                                          "When_Created from zv.tsl_DatasheetMgr where Datasheet_ID in (") +
                                               marks(chosenKeys) + QLatin1Char(')'),
                                           values(chosenKeys));
    QHash<QString, int> rowOf;
    // Stored keys are trimmed and upper-cased, so each chosen key finds its row whatever its case
    // or surrounding spaces.
    for (int r = 0; r < now.rowCount(); ++r) rowOf.insert(now.value(r, 0).toString().trimmed().toUpper(), r);
    QStringList keys;
    for (const ChosenDatasheet& c : chosen) {
        const auto found = rowOf.constFind(c.key.trimmed().toUpper());
        if (found == rowOf.constEnd()) continue;   // deleted meanwhile
        const int r = *found;
        const QVariant count = now.value(r, 1);
        // A null SaveCount counts as 0, as the list's coalesce showed it. Any other difference
        // means a save came in between.
        if ((count.isNull() ? 0 : count.toInt()) == c.saveCount) {
            keys << c.key;
            continue;
        }
        // A skipped datasheet is named with the name, account and time from its current header
        // row.
        SkippedRow left;
        left.key = c.key;
        left.label = now.value(r, 2).toString().trimmed();
        left.savedBy = now.value(r, 3).toString().trimmed();
        left.savedAt = core::dateTimeOf(now.value(r, 4));
        out.left << left;
    }
    if (!keys.isEmpty()) {
        const QString in = QStringLiteral(" in (") + marks(keys) + QLatin1Char(')');
        // Steps go before their header rows inside the transaction; deleted counts only the header
        // rows.
        db.exec(QStringLiteral("Delete from ZV.TSL_DatasheetDetails where datasheet_id") + in, values(keys));
        db.exec(QStringLiteral("Delete from zv.tsl_DatasheetMgr where datasheet_id") + in, values(keys));
        out.deleted = db.lastRowsAffected();
    }
    tx.commit();
    return out;
}

// Counts datasheets whose inst_source is one of the keys; no keys gives 0 without a query.
int datasheetsLinking(platform::Database& db, const QStringList& documentKeys) {
    if (documentKeys.isEmpty()) return 0;
    return db.scalar(QStringLiteral("Select count(*) from zv.tsl_datasheetmgr where inst_source in (") +
                         marks(documentKeys) + QLatin1Char(')'),
                     values(documentKeys))
        .toInt();
}

DocumentDeletion deleteDocuments(platform::Database& db, const QList<instructions::DocumentVersion>& chosen) {
    core::requireRight(mayDelete());
    DocumentDeletion out;
    if (chosen.isEmpty()) return out;
    platform::Transaction tx = db.begin();
    QStringList all;
    for (const instructions::DocumentVersion& c : chosen) all << c.documentId;
    // The link count is read inside the same transaction, before any version read, and any link
    // stops the whole deletion.
    out.linking = datasheetsLinking(db, all);
    if (out.linking > 0) return out;   // rolled back: nothing was changed
    // As the datasheets' deletion does: every lock in one statement, in one
    // order, then every version in one read.
    const QList<std::optional<instructions::DocumentChanged>> changes = instructions::docstore::changedSince(db, chosen);
    QStringList keys;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        const instructions::DocumentVersion& c = chosen[i];
        const std::optional<instructions::DocumentChanged>& changed = changes[i];
        if (!changed) {
            keys << c.documentId;
            continue;
        }
        // A document gone since is dropped silently: not deleted, not counted, not named.
        if (changed->deleted) continue;
        SkippedRow left;
        left.key = c.documentId;
        left.label = changed->title;
        left.savedBy = changed->savedBy;
        left.savedAt = changed->savedAt;
        out.left << left;
    }
    // Nothing is left to delete: the transaction is still committed, and only the skipped
    // documents are reported.
    if (keys.isEmpty()) {
        tx.commit();
        return out;
    }
    db.exec(QStringLiteral("Delete from zv.TSL_Documents where Document_ID in (") + marks(keys) + QLatin1Char(')'),
            values(keys));
    out.deleted = db.lastRowsAffected();
    tx.commit();
    return out;
}

} // namespace tsl::library
