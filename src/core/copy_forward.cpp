#include "core/copy_forward.h"

#include "core/lookups.h"
#include "core/lookups_internal.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/prompter.h"

#include <QDateTime>
#include <QSet>

namespace tsl::core {

using platform::Failure;
using platform::RowSet;

namespace {

// The columns the calibration save always writes itself.
const QString kExcluded = QStringLiteral(
    "mtag C2307 C2333 C2302 C2331 C2323 C2303 C2308 C2342 C2343 C2320 C2321 C2324 Ctag CDSRC C2395");

// The records a copied column may come from, by its table letter. The
// asset's customer is read from the table: the asset comes through the
// user's view, and a customer of an asset the user may see is one the user
// may see (the customers view's own rule), which the view would test again
// by looking for a visible asset among the customer's assets.
struct Source {
    QChar letter;
    QString name;          // the table of the owner zv
    bool assetView;        // read through the user's segregation view
};
const Source kSources[] = {
    {QLatin1Char('I'), QStringLiteral("inventory"), true},
    {QLatin1Char('C'), QStringLiteral("calibration"), true},
    {QLatin1Char('L'), QStringLiteral("location"), false},
    {QLatin1Char('R'), QStringLiteral("repair"), false},
    {QLatin1Char('K'), QStringLiteral("customers"), false},
};

const Source* sourceOf(const QString& column) {
    if (column.isEmpty()) return nullptr;
    const QChar l = column.at(0).toUpper();
    for (const Source& s : kSources)
        if (s.letter == l) return &s;
    return nullptr;
}

// The columns of a table of the owner zv, in lower case, with their declared
// type where the engine keeps one only as a declaration (SQLite).
struct TableColumns {
    QSet<QString> names;
    QHash<QString, QString> declaredTypes;
};

TableColumns columnsOf(platform::Database& db, const QString& table) {
    TableColumns tc;
    if (db.engine() == platform::Engine::SQLite) {
        const RowSet r = db.select(QStringLiteral("select name, type from pragma_table_info(?, 'zv')"), {table});
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString n = r.value(i, 0).toString().toLower();
            tc.names.insert(n);
            tc.declaredTypes.insert(n, r.value(i, 1).toString().toLower());
        }
    } else {
        // From the catalog itself: information_schema.columns tests the
        // account's rights on every column it lists, several milliseconds a
        // table for each unit saved (more for an account that is not the
        // owner); the asset product's tables are open to every account.
        const RowSet r = db.select(QStringLiteral("select a.attname from pg_catalog.pg_attribute a "
                                                  "join pg_catalog.pg_class c on c.oid = a.attrelid "
                                                  "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                                  "where n.nspname = 'zv' and c.relname = lower(?) "
                                                  "and a.attnum > 0 and not a.attisdropped"),
                                   {table});
        for (int i = 0; i < r.rowCount(); ++i) tc.names.insert(r.value(i, 0).toString().toLower());
    }
    return tc;
}

bool isDateType(const QString& declared) {
    return declared.contains(QLatin1String("date")) || declared.contains(QLatin1String("time"));
}

// One source value as an SQL literal and as a typed value for binding.
void appendValue(const QVariant& v, const QString& declaredType, QString& literals, QVariantList& typed) {
    if (!literals.isEmpty()) literals += QStringLiteral(", ");
    if (v.isNull()) {
        literals += QStringLiteral("NULL");
        typed << QVariant();
        return;
    }
    QDate date;
    switch (v.typeId()) {
    case QMetaType::QDate:
        date = v.toDate();
        break;
    case QMetaType::QDateTime:
        date = v.toDateTime().date();
        break;
    case QMetaType::Bool:
        literals += v.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
        typed << (v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        literals += QLatin1Char('\'') + QString::number(v.toLongLong()) + QLatin1Char('\'');
        typed << v.toLongLong();
        return;
    case QMetaType::Double: case QMetaType::Float:
        // Numbers are stored with "." whatever the user's locale.
        literals += QLatin1Char('\'') + doubleText(v.toDouble(), QStringLiteral(".")) + QLatin1Char('\'');
        typed << v.toDouble();
        return;
    default:
        // A text of a date column (SQLite keeps dates as text).
        if (isDateType(declaredType)) date = dateOf(v);
        break;
    }
    if (date.isValid()) {
        const QString iso = date.toString(QStringLiteral("yyyy-MM-dd"));
        literals += QLatin1Char('\'') + iso + QLatin1Char('\'');
        typed << date;
        return;
    }
    const QString text = v.toString();
    literals += QLatin1Char('\'') + SQLSafe(text) + QLatin1Char('\'');
    typed << text;
}

QStringList entriesOf(const QString& columnList) {
    QStringList out;
    for (const QString& e : columnList.split(QLatin1Char(','))) out << e.trimmed();
    return out;
}

} // namespace

QString copyColumnOf(const QString& fieldNumber) {
    const QString two = fieldNumber.left(2);
    if (two == QLatin1String("42")) return QLatin1Char('I') + fieldNumber;
    if (two == QLatin1String("23")) return QLatin1Char('C') + fieldNumber;
    if (two == QLatin1String("28")) return QLatin1Char('L') + fieldNumber;
    if (two == QLatin1String("32")) return QLatin1Char('R') + fieldNumber;
    if (two == QLatin1String("46")) return QLatin1Char('K') + fieldNumber;
    return fieldNumber;
}

CopyColumns Get_sCopy_Flds() {
    CopyColumns cf;
    try {
        auto& fields = customFields();
        fields.setFilter(QString());
        fields.setFilter(QStringLiteral("suppressed <> 'Y' and fform = '8' and scopy <> 'OFF'"));
        fields.setSort(QStringLiteral("fldnum"));
        const QString saveForm = appOptions().SaveFormFields;
        QStringList from, to;
        for (int i = 0; i < fields.rowCount(); ++i) {
            const QVariant scopy = fields.value(i, QStringLiteral("scopy"));
            const QString fld = fields.text(i, QStringLiteral("fldnum")).trimmed();
            if (fld.isEmpty() || scopy.isNull() || scopy.toString().trimmed().isEmpty()) continue;
            if (kExcluded.contains(fld) || saveForm.contains(fld)) continue;
            from << copyColumnOf(scopy.toString().trimmed());
            to << copyColumnOf(fld);
            cf.CopyFromColumns = from.join(QLatin1Char(','));
            cf.CopyToColumns = to.join(QLatin1Char(','));
        }
        // "ON" copies the same field of the asset's current calibration record.
        for (int i = 0; i < from.size(); ++i)
            if (from[i] == QLatin1String("ON")) from[i] = to[i];
        cf.CopyFromColumns = from.join(QLatin1Char(','));
        fields.setFilter(QString());
    } catch (...) {
        reportTrapped(QStringLiteral("Tessaly.General.Get_sCopy_Flds"));
    }
    return cf;
}

QString MakeQuery(const QString& assetNumber, const QString& columnList, QVariantList* params) {
    if (params) params->clear();
    if (columnList.trimmed().isEmpty()) return {};
    try {
        const QString mtag = Get_mTag(assetNumber);
        if (mtag.isEmpty()) {
            platform::MessageRequest r;
            r.text = QStringLiteral("No MTAG");
            r.title = QStringLiteral("Tessaly");
            platform::prompter().message(r);
            return {};
        }
        auto db = mainConnection();
        const QString owner = session().SegregateOwner;
        auto tableName = [&](const Source& s) {
            return s.assetView ? db->dialect().assetView(owner, s.name) : QStringLiteral("zv.") + s.name;
        };

        // Each column stands in the list as it is when its table has it, as
        // NULL otherwise (a field number that no table holds, a name that is
        // not a field number): the value list keeps one entry per column.
        QHash<QString, TableColumns> known;
        QSet<QChar> used;
        QStringList select;
        for (const QString& entry : entriesOf(columnList)) {
            const Source* s = sourceOf(entry);
            if (!s || !platform::isValidName(entry, platform::NameKind::FieldNumber)) {
                select << QStringLiteral("NULL");
                continue;
            }
            if (!known.contains(s->name)) known.insert(s->name, columnsOf(*db, s->name));
            if (!known[s->name].names.contains(entry.toLower())) {
                select << QStringLiteral("NULL");
                continue;
            }
            used.insert(s->letter);
            select << entry;
        }

        // One chain of outer joins from the asset's inventory row, each table
        // joined by its own need, so that the asset's one row comes back with
        // Nulls where it has no current record.
        const QString inv = tableName(kSources[0]);
        const QString cr = QStringLiteral("\r\n");
        QString from = inv;
        if (used.contains(QLatin1Char('C'))) {
            const QString cal = tableName(kSources[1]);
            from += QStringLiteral(" LEFT OUTER JOIN ") + cal + cr + QStringLiteral("ON ") + inv +
                    QStringLiteral(".mtag = ") + cal + QStringLiteral(".mtag AND ") + cal +
                    QStringLiteral(".C2339 = '1'");
        }
        if (used.contains(QLatin1Char('L'))) {
            const QString loc = tableName(kSources[2]);
            from += cr + QStringLiteral("LEFT OUTER JOIN ") + loc + cr + QStringLiteral("ON ") + inv +
                    QStringLiteral(".mtag = ") + loc + QStringLiteral(".mtag AND ") + loc +
                    QStringLiteral(".L2815 = '1'");
        }
        if (used.contains(QLatin1Char('R'))) {
            const QString rep = tableName(kSources[3]);
            from += cr + QStringLiteral("LEFT OUTER JOIN ") + rep + cr + QStringLiteral("ON ") + inv +
                    QStringLiteral(".mtag = ") + rep + QStringLiteral(".mtag AND ") + rep +
                    QStringLiteral(".R3246 = '1'");
        }
        if (used.contains(QLatin1Char('K'))) {
            const QString cus = tableName(kSources[4]);
            from += cr + QStringLiteral("LEFT OUTER JOIN ") + cus + cr + QStringLiteral("ON ") + inv +
                    QStringLiteral(".ktag = ") + cus + QStringLiteral(".ktag");
        }
        const QString sql = QStringLiteral("SELECT ") + cr + select.join(QLatin1Char(',')) + cr + cr +
                            QStringLiteral("FROM ") + cr + from + cr + cr + QStringLiteral("WHERE") + cr + inv +
                            QStringLiteral(".mtag = ? ") + cr;
        if (params) *params = {mtag};
        return sql;
    } catch (...) {
        reportTrapped(QStringLiteral("General.MakeQuery"));
        return {};
    }
}

CopyValues Get_sCopy_Values(QString& assetNumber, const QString& copyFromColumns) {
    CopyValues cf;
    assetNumber = assetNumber.trimmed();
    const QStringList columns = entriesOf(copyFromColumns);
    const bool any = !copyFromColumns.trimmed().isEmpty();
    QString literals;
    QVariantList typed;
    try {
        QVariantList params;
        const QString sql = MakeQuery(assetNumber, copyFromColumns, &params);
        if (!sql.isEmpty()) {
            auto db = mainConnection();
            // The declared types tell a date kept as text from any other text.
            QHash<QString, TableColumns> known;
            // A read the connection keeps prepared (PostgreSQL): the
            // statement's text is the same for every save of the session
            // while the field definitions stay, so it is planned once and
            // then only run, as the save's other reads are. (Planning the
            // joins of the user's views takes many times what running it
            // for one asset does.)
            const platform::RowSet row = db->select(sql, params);
            if (!row.isEmpty()) {
                const int n = row.columnCount();
                for (int i = 0; i < n; ++i) {
                    QString declared;
                    if (db->engine() == platform::Engine::SQLite && i < columns.size()) {
                        if (const Source* s = sourceOf(columns[i])) {
                            if (!known.contains(s->name)) known.insert(s->name, columnsOf(*db, s->name));
                            declared = known[s->name].declaredTypes.value(columns[i].toLower());
                        }
                    }
                    appendValue(row.value(0, i), declared, literals, typed);
                }
                cf.CopyValues = literals;
                cf.CopyValueList = typed;
                return cf;
            }
        }
    } catch (...) {
        reportTrapped(QStringLiteral("Tessaly.General.Get_sCopy_Values"));
    }
    // No source row (no such asset, no row visible, or a failed statement):
    // every column still gets its value, Null, so that the calibration
    // record's column and value lists stay the same length.
    if (!any) return cf;
    literals.clear();
    typed.clear();
    for (int i = 0; i < columns.size(); ++i) appendValue(QVariant(), QString(), literals, typed);
    cf.CopyValues = literals;
    cf.CopyValueList = typed;
    return cf;
}

} // namespace tsl::core
