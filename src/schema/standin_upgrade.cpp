#include "schema/standin_upgrade.h"

#include "platform/database.h"
#include "schema/standin_sql.h"

namespace tsl::schema::standin {

using platform::Database;
using platform::Engine;

namespace {

// The CREATE INDEX statement of this version's stand-in schema for `index`.
QString indexStatement(Engine e, const QString& index) {
    for (const QString& s : schemaStatements(e)) {
        if (!s.startsWith(QLatin1String("CREATE INDEX "))) continue;
        const QString name = s.mid(13).section(QLatin1Char(' '), 0, 0);
        if (name.compare(index, Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("zv.") + index, Qt::CaseInsensitive) == 0)
            return s;
    }
    return {};
}

// The definition of index `name` of the owner zv; empty when there is none.
QString indexDefinition(Database& db, const QString& name) {
    if (db.engine() == Engine::PostgreSQL)
        return db.scalar(QStringLiteral("SELECT indexdef FROM pg_catalog.pg_indexes WHERE schemaname = 'zv' "
                                        "AND indexname = ?"),
                         {name})
            .toString();
    return db.scalar(QStringLiteral("SELECT sql FROM zv.sqlite_master WHERE type = 'index' AND name = ?"), {name})
        .toString();
}

QString dropIndex(Engine, const QString& name) { return QStringLiteral("DROP INDEX zv.") + name; }

// The marking's indexes: made when missing, made again when an earlier
// stand-in made them in another form (the flagged records as a partial
// index that the marking of this version cannot use).
void markingIndexes(Database& db, QStringList& out) {
    const Engine e = db.engine();
    for (const QString& name : {QStringLiteral("calibration_newest"), QStringLiteral("calibration_flagged")}) {
        const QString def = indexDefinition(db, name);
        if (def.isEmpty()) {
            out << indexStatement(e, name);
        } else if (name == QLatin1String("calibration_flagged") &&
                   def.contains(e == Engine::PostgreSQL ? QStringLiteral("IS DISTINCT FROM 0")
                                                        : QStringLiteral("WHERE C2339 IS NOT 0"),
                                Qt::CaseInsensitive)) {
            out << dropIndex(e, name) << indexStatement(e, name);
        }
    }
}

// Whether index `name` of the owner zv is exactly the one `definition`
// makes (as the engine writes it back), so that only an index the stand-in
// itself made is dropped or made again, never a laboratory's own.
bool madeAs(Database& db, const QString& name, const QString& definition) {
    return indexDefinition(db, name).compare(definition, Qt::CaseInsensitive) == 0;
}

// The stand-in's indexes beyond the marking's: the hibernated records and
// the assets by their default datasheet made when missing (the latter made
// again on PostgreSQL where an earlier stand-in made it a b-tree); the index
// of an asset's customer alone, which an earlier stand-in made and whose
// columns lead inventory_customer (ktag, I4240), dropped, so that a write of
// an asset keeps one of them.
void ownIndexes(Database& db, QStringList& out) {
    const Engine e = db.engine();
    const bool pg = e == Engine::PostgreSQL;
    for (const QString& name : {QStringLiteral("calibration_hibernated"), QStringLiteral("inventory_datasheet")})
        if (indexDefinition(db, name).isEmpty()) out << indexStatement(e, name);
    const QString datasheet = QStringLiteral("inventory_datasheet");
    if (pg && madeAs(db, datasheet, QStringLiteral("CREATE INDEX inventory_datasheet ON zv.inventory USING btree (i4241)")))
        out << dropIndex(e, datasheet) << indexStatement(e, datasheet);
    const QString ktag = QStringLiteral("inventory_ktag");
    if (madeAs(db, ktag, pg ? QStringLiteral("CREATE INDEX inventory_ktag ON zv.inventory USING btree (ktag)")
                            : QStringLiteral("CREATE INDEX inventory_ktag ON inventory (ktag)")))
        out << dropIndex(e, ktag);
}

void postgresStatements(Database& db, QStringList& out) {
    // The marking: the stand-in's own when its text is one an earlier
    // stand-in made (compared whole).
    const QString body = db.scalar(QStringLiteral(
                                       "SELECT p.prosrc FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n "
                                       "ON n.oid = p.pronamespace WHERE n.nspname = 'zv' AND p.proname = "
                                       "'zv_mark_current' AND pg_catalog.pg_get_function_identity_arguments(p.oid) = "
                                       "'p_mtag citext'"))
                             .toString()
                             .trimmed();
    const bool earlier = !body.isEmpty() && earlierMarkingBodies().contains(body);
    if (earlier || body == markingBody(Engine::PostgreSQL)) {
        if (earlier)
            out << QStringLiteral("CREATE OR REPLACE FUNCTION zv.zv_mark_current(p_mtag citext) RETURNS void "
                                  "LANGUAGE sql AS $f$ %1 $f$")
                       .arg(markingBody(Engine::PostgreSQL));
        markingIndexes(db, out);
    }
    const bool ours = earlier || body == markingBody(Engine::PostgreSQL);
    if (ours && indexDefinition(db, QStringLiteral("inventory_customer")).isEmpty())
        out << indexStatement(Engine::PostgreSQL, QStringLiteral("inventory_customer"));
    if (ours) ownIndexes(db, out);
}

void sqliteStatements(Database& db, QStringList& out) {
    // The stand-in keeps its accounts in the file (a real asset product's
    // database has no such table).
    if (db.scalar(QStringLiteral("SELECT 1 FROM zv.sqlite_master WHERE type = 'table' AND name = 'dbaccounts'")).isNull())
        return;
    const QStringList current = markingTriggers();
    QStringList kept;
    for (const QString& t : current) {
        const QString name = t.section(QLatin1Char(' '), 2, 2).mid(3);   // after "zv."
        kept << db.scalar(QStringLiteral("SELECT sql FROM zv.sqlite_master WHERE type = 'trigger' AND name = ?"), {name})
                    .toString();
    }
    const bool earlier = earlierMarkingTriggers().contains(kept);
    QStringList currentKept;
    for (QString t : current) currentKept << t.replace(QLatin1String("TRIGGER zv."), QLatin1String("TRIGGER "));
    if (earlier) {
        for (const QString& t : current) out << QStringLiteral("DROP TRIGGER zv.") + t.section(QLatin1Char(' '), 2, 2).mid(3);
        out << current;
    }
    const bool ours = earlier || kept == currentKept;
    if (ours) markingIndexes(db, out);
    // The index of an asset's customer with its code.
    if (indexDefinition(db, QStringLiteral("inventory_customer")).isEmpty())
        out << indexStatement(Engine::SQLite, QStringLiteral("inventory_customer"));
    if (ours) ownIndexes(db, out);
}

} // namespace

QStringList upgradeStatements(Database& db) {
    QStringList out;
    if (!db.tableExists(QStringLiteral("calibration"))) return out;
    if (db.engine() == Engine::PostgreSQL)
        postgresStatements(db, out);
    else
        sqliteStatements(db, out);
    return out;
}

bool upgrade(Database& owner) {
    const QStringList statements = upgradeStatements(owner);
    if (statements.isEmpty()) return false;
    auto tx = owner.begin();
    for (const QString& s : statements) owner.exec(s);
    tx.commit();
    return true;
}

} // namespace tsl::schema::standin
