/*
 * Reads and writes user views in zv.tsl_Viewers through the platform Database, with every value
 * bound. `load` turns the rows visible to a user into stored, unchanged records and undoes the
 * quote doubling. `save` runs in a transaction under a lock keyed on the lower-cased name. It
 * reports an existing row of that name instead of writing, and otherwise inserts and commits.
 * `rename` and `remove` act only on the owner's rows and return how many rows changed.
 */
#include "viewer/view_store.h"

#include "core/dates.h"
#include "platform/database.h"

namespace tsl::viewer {

QList<ViewRecord> ViewStore::load(const QString& user) {
    const platform::RowSet rows = db_.select(
        QStringLiteral("Select View_Name, Source, Query, View_Owner, View_Public from zv.tsl_Viewers "
                       "where View_Owner = ? or View_Public = '1' order by View_Name"),
        {user});
    QList<ViewRecord> out;
    out.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        ViewRecord v;
        // These records come from the store, so they start out as not dirty and saved.
        v.dirty = false;
        v.saved = true;
        v.owner = rows.text(r, QStringLiteral("View_Owner"));
        v.isPublic = rows.text(r, QStringLiteral("View_Public")) == QLatin1String("1");
        v.name = rows.text(r, QStringLiteral("View_Name"));
        v.sql = queryFromStore(rows.text(r, QStringLiteral("Query")));
        out << v;
    }
    return out;
}

int ViewStore::sourceOf(const QString& sql) {
    // The match ignores case, so "ZV.Results" gives 0.
    return sql.contains(QLatin1String("zv.results"), Qt::CaseInsensitive) ? 0 : 1;
}

std::optional<ViewStore::Taken> ViewStore::save(const ViewRecord& record) {
    // The quotes are doubled before `sourceOf` and the insert both use this text.
    const QString query = storedQuery(record.sql);
    auto tx = db_.begin();
    // Saves of one name take turns: one meanwhile has committed and is seen.
    db_.lockForWrite(QStringLiteral("tsl_viewer:") + record.name.toLower());
    const platform::RowSet stored = db_.select(
        QStringLiteral("select Who_Modified, When_Modified from zv.tsl_Viewers where View_Name = ?"), {record.name});
    if (!stored.isEmpty())
        return Taken{stored.value(0, 0).toString().trimmed(), core::dateTimeOf(stored.value(0, 1))};
    db_.exec(QStringLiteral("insert into zv.tsl_Viewers (Source, View_Owner, View_Public, View_Name, Query) "
                            "values (?, ?, ?, ?, ?)"),
             {sourceOf(query), record.owner, record.isPublic ? QStringLiteral("1") : QStringLiteral("0"), record.name,
              query});
    tx.commit();
    return std::nullopt;
}

int ViewStore::rename(const QString& oldName, const QString& newName, const QString& owner) {
    db_.exec(QStringLiteral("update zv.tsl_Viewers set View_Name = ? where View_Name = ? and View_Owner = ?"),
             {newName, oldName, owner});
    // 0 when no row of that name belongs to `owner`.
    return db_.lastRowsAffected();
}

int ViewStore::remove(const QString& name, const QString& owner) {
    db_.exec(QStringLiteral("delete from zv.tsl_Viewers where View_Name = ? and View_Owner = ?"), {name, owner});
    return db_.lastRowsAffected();
}

} // namespace tsl::viewer
