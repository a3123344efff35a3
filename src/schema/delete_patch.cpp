#include "schema/delete_patch.h"

#include "platform/database.h"

#include <QRegularExpression>

namespace tsl::schema {

using platform::Database;
using platform::DbException;
using platform::Engine;

namespace {

struct Procedure {
    QString name;        // zv_inv_delete
    QString keyColumn;   // mtag
};

const Procedure kProcedures[] = {
    {QStringLiteral("zv_inv_delete"), QStringLiteral("mtag")},
    {QStringLiteral("zv_cal_delete"), QStringLiteral("ctag")},
};

QString literal(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

QString patchedDefinition(const QString& definition, const QString& keyColumn, int argNumber) {
    // The body is the dollar-quoted text after AS.
    static const QRegularExpression bodyStart(QStringLiteral("\\bAS\\s+(\\$[A-Za-z0-9_]*\\$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = bodyStart.match(definition);
    if (!m.hasMatch()) return {};
    const QString tag = m.captured(1);
    const qsizetype from = m.capturedEnd(0);
    const qsizetype to = definition.indexOf(tag, from);
    if (to < 0) return {};
    // The first BEGIN of the body opens its statements (the declarations
    // before it hold no statement).
    static const QRegularExpression begin(QStringLiteral("\\bbegin\\b"), QRegularExpression::CaseInsensitiveOption);
    const auto b = begin.match(definition, from);
    if (!b.hasMatch() || b.capturedStart() >= to) return {};
    // A static statement with the key as a bound value: nothing is built
    // from the key. The comparison is made on text so that an old results
    // table keyed by another type never breaks the delete.
    const QString block =
        QStringLiteral("\n  -- Results kept by earlier Tessaly versions.\n"
                       "  IF to_regclass('%1') IS NOT NULL THEN\n"
                       "    DELETE FROM %1 r WHERE r.%2::text = $%3::text;\n"
                       "  END IF;\n")
            .arg(patchMarker(), keyColumn)
            .arg(argNumber);
    QString out = definition;
    out.insert(b.capturedEnd(), block);
    return out;
}

namespace {

// The statements that patch the procedures still without the block: for
// each, its new definition, the grant and the comment. Empty when both are
// patched, not found or not of a form that can be patched. Reads only the
// catalog, so any connection may ask.
QStringList pendingPatch(Database& db) {
    QStringList batch;
    if (db.engine() != Engine::PostgreSQL) return batch;
    const bool groupExists =
        !db.scalar(QStringLiteral("select 1 from pg_catalog.pg_roles where rolname = 'zvreports'")).isNull();
    for (const auto& proc : kProcedures) {
        const auto rows = db.select(
            QStringLiteral(
                "select pg_catalog.pg_get_functiondef(p.oid), "
                "coalesce(pg_catalog.obj_description(p.oid, 'pg_proc'), ''), "
                "coalesce(array_position(p.proargnames, ?::text), 1), "
                "p.oid::regprocedure::text, l.lanname "
                "from pg_catalog.pg_proc p "
                "join pg_catalog.pg_namespace n on n.oid = p.pronamespace "
                "join pg_catalog.pg_language l on l.oid = p.prolang "
                "where n.nspname = 'zv' and p.proname = ? order by p.oid limit 1"),
            {proc.keyColumn, proc.name});
        if (rows.rowCount() == 0) continue;   // not found
        const QString definition = rows.value(0, 0).toString();
        if (definition.toLower().contains(patchMarker())) continue;   // patched already
        if (rows.value(0, 4).toString() != QStringLiteral("plpgsql")) continue;
        const QString patched = patchedDefinition(definition, proc.keyColumn, rows.value(0, 2).toInt());
        if (patched.isEmpty()) continue;
        const QString signature = rows.value(0, 3).toString();
        batch << patched;
        if (groupExists) batch << QStringLiteral("grant execute on function %1 to zvreports").arg(signature);
        batch << QStringLiteral("comment on function %1 is %2")
                     .arg(signature, literal(patchCommentPrefix() + rows.value(0, 1).toString()));
    }
    return batch;
}

} // namespace

bool deleteProceduresNeedPatch(Database& db) { return !pendingPatch(db).isEmpty(); }

PatchOutcome patchDeleteProcedures(Database& owner) {
    const QStringList batch = pendingPatch(owner);
    if (batch.isEmpty()) return PatchOutcome::NothingToDo;
    auto tx = owner.begin();
    for (const auto& s : batch) owner.exec(s);
    tx.commit();
    return PatchOutcome::Patched;
}

QString deletePatchFingerprint() {
    const QString sample = QStringLiteral(
        "CREATE OR REPLACE FUNCTION zv.f(k citext) RETURNS void LANGUAGE plpgsql AS $f$ BEGIN NULL; END $f$");
    return patchedDefinition(sample, QStringLiteral("mtag"), 1) + patchCommentPrefix();
}

} // namespace tsl::schema
