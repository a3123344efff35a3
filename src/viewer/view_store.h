#pragma once
// The stored user views in zv.tsl_Viewers: the user's own and the public
// ones read, a view saved, renamed and deleted. Rename and delete touch only
// the user's own rows; saving a new view replaces no row, the user's own of
// that name included (saved from another window or workstation since).
// Values are bound; every failure throws platform::DbException.
#include "viewer/view_sql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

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

    // A name that a stored view has (names are unique over all users, in
    // any letter case): who saved that view last, and when.
    struct Taken {
        QString savedBy;
        QDateTime savedAt;
    };
    // Stores the record as a new row, unless a view of that name is stored
    // (nothing is written then, and the answer says whose it is).
    std::optional<Taken> save(const ViewRecord& record);
    // The rows renamed (0 or 1): only a row of `owner`.
    int rename(const QString& oldName, const QString& newName, const QString& owner);
    // The rows deleted (0 or 1): only a row of `owner`.
    int remove(const QString& name, const QString& owner);

private:
    platform::Database& db_;
};

} // namespace tsl::viewer
