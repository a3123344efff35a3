#pragma once
// The stored user views in zv.tsl_Viewers: the user's own and the public
// ones read, a view saved, renamed and deleted. Rename and delete touch only
// the user's own rows; saving a new view replaces only the user's own row of
// that name. Values are bound; every failure throws platform::DbException.
#include "viewer/view_sql.h"

#include <QList>
#include <QString>

namespace tsl::platform { class Database; }

namespace tsl::viewer {

class ViewStore {
public:
    explicit ViewStore(platform::Database& db) : db_(db) {}

    // The views whose owner is `user` or that are public, by name. Each
    // record is "N", "Y" with its stored owner, public flag, name and query
    // (the query's doubled quotes made single once, here).
    QList<ViewRecord> load(const QString& user);

    // Source of a view's SQL: 0 when it names zv.results, 1 otherwise.
    static int sourceOf(const QString& sql);

    // Stores the record. replaceOwn: a view added in this window; the
    // record owner's own row of that name, if any, is replaced (in one
    // transaction). Otherwise the row is inserted alone.
    void save(const ViewRecord& record, bool replaceOwn);
    // The rows renamed (0 or 1): only a row of `owner`.
    int rename(const QString& oldName, const QString& newName, const QString& owner);
    // The rows deleted (0 or 1): only a row of `owner`.
    int remove(const QString& name, const QString& owner);

private:
    platform::Database& db_;
};

} // namespace tsl::viewer
