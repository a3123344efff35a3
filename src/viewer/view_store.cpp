#include "viewer/view_store.h"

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
    return sql.contains(QLatin1String("zv.results"), Qt::CaseInsensitive) ? 0 : 1;
}

void ViewStore::save(const ViewRecord& record, bool replaceOwn) {
    const QString query = storedQuery(record.sql);
    auto tx = db_.begin();
    if (replaceOwn)
        db_.exec(QStringLiteral("delete from zv.tsl_Viewers where View_Name = ? and View_Owner = ?"),
                 {record.name, record.owner});
    db_.exec(QStringLiteral("insert into zv.tsl_Viewers (Source, View_Owner, View_Public, View_Name, Query) "
                            "values (?, ?, ?, ?, ?)"),
             {sourceOf(query), record.owner, record.isPublic ? QStringLiteral("1") : QStringLiteral("0"), record.name,
              query});
    tx.commit();
}

int ViewStore::rename(const QString& oldName, const QString& newName, const QString& owner) {
    db_.exec(QStringLiteral("update zv.tsl_Viewers set View_Name = ? where View_Name = ? and View_Owner = ?"),
             {newName, oldName, owner});
    return db_.lastRowsAffected();
}

int ViewStore::remove(const QString& name, const QString& owner) {
    db_.exec(QStringLiteral("delete from zv.tsl_Viewers where View_Name = ? and View_Owner = ?"), {name, owner});
    return db_.lastRowsAffected();
}

} // namespace tsl::viewer
