#include "library/batch_rows.h"

#include "core/dates.h"
#include "core/list_filter.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/plain_text.h"
#include "platform/prompter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace tsl::library {

namespace {

qint64 cellId(int row, int dataColumn) { return (qint64(row) << 16) | qint64(dataColumn); }

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// The condition that a column still holds the value it was read with, exactly
// (the columns compare without case for the program's lookups, but a change
// of letter case by another user is a change all the same).
QString stillHolds(const platform::Database& db, const QString& column, const QVariant& original, QVariantList& params) {
    if (original.isNull()) return column + QStringLiteral(" IS NULL");
    params << original;
    if (!isText(original)) return column + QStringLiteral(" = ?");
    if (db.engine() == platform::Engine::PostgreSQL) return column + QStringLiteral("::text = ?");
    return column + QStringLiteral(" = ? COLLATE BINARY");
}

} // namespace

BatchRows::BatchRows(QObject* parent) : QAbstractTableModel(parent) {}

void BatchRows::clearAll() {
    fields_.clear();
    shown_.clear();
    keyColumn_ = -1;
    current_.clear();
    originals_.clear();
    captions_.clear();
    editable_.clear();
    checkColumn_ = -1;
    background_.clear();
    wholeTextTip_.clear();
    maxLength_.clear();
    filter_.clear();
    sortColumn_ = -1;
    sortDescending_ = false;
    sorted_.clear();
    sortStale_ = true;
    order_.clear();
}

void BatchRows::load(platform::Database& db, const QString& sql, const QVariantList& params, const QString& keyField,
                     const QStringList& hiddenFields) {
    platform::RowSet rows = db.select(sql, params);
    beginResetModel();
    clearAll();
    fields_ = rows.columns();
    keyColumn_ = rows.indexOf(keyField);
    for (int c = 0; c < fields_.size(); ++c)
        if (c != keyColumn_ && !hiddenFields.contains(fields_[c], Qt::CaseInsensitive)) {
            shown_.push_back(c);
            captions_ << fields_[c];
        }
    current_ = rows.rows();
    rows = platform::RowSet();
    order_.resize(size_t(current_.size()));
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

int BatchRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

int BatchRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(order_.size()); }

QString BatchRows::field(int column) const {
    return column >= 0 && column < int(shown_.size()) ? fields_.at(dataColumn(column)) : QString();
}

int BatchRows::columnOf(const QString& field) const {
    for (int c = 0; c < int(shown_.size()); ++c)
        if (fields_.at(dataColumn(c)).compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

void BatchRows::setCaption(int column, const QString& caption) {
    if (column < 0 || column >= captions_.size()) return;
    captions_[column] = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString BatchRows::caption(int column) const { return captions_.value(column); }

void BatchRows::setEditable(int column, bool editable) {
    if (editable) editable_.insert(column);
    else editable_.remove(column);
}

void BatchRows::setCheckColumn(int column) { checkColumn_ = column; }

void BatchRows::setBackground(int column, const QColor& colour) { background_.insert(column, colour); }

void BatchRows::setWholeTextTip(int column) { wholeTextTip_.insert(column); }

void BatchRows::setMaxLength(int column, int length) { maxLength_.insert(column, length); }

QVariant BatchRows::value(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return current_.at(sourceRow(row)).value(dataColumn(column));
}

QVariant BatchRows::original(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return readValue(sourceRow(row), dataColumn(column));
}

QVariant BatchRows::key(int row) const {
    if (row < 0 || row >= rowCount() || keyColumn_ < 0) return {};
    return current_.at(sourceRow(row)).value(keyColumn_);
}

QString BatchRows::displayText(const QVariant& v) { return core::listText(v); }

void BatchRows::setValue(int row, int column, const QVariant& value) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    // An empty text is a value, not Null (the database layer would bind a
    // null string as Null).
    const QVariant v = value.typeId() == QMetaType::QString && value.toString().isNull()
                           ? QVariant(QStringLiteral(""))
                           : value;
    const int r = sourceRow(row);
    const int c = dataColumn(column);
    const QVariant was = readValue(r, c);
    current_[r][c] = v;
    const bool same = was.isNull() == v.isNull() && (v.isNull() || (isText(was) == isText(v) && was == v));
    if (same) originals_.remove(cellId(r, c));
    else if (!originals_.contains(cellId(r, c))) originals_.insert(cellId(r, c), was);
    if (sortColumn_ >= 0 && sortColumn_ < columnCount() && c == dataColumn(sortColumn_)) sortStale_ = true;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i);
}

bool BatchRows::isChanged(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
    return originals_.contains(cellId(sourceRow(row), dataColumn(column)));
}

void BatchRows::cancelPending() {
    for (auto it = originals_.cbegin(); it != originals_.cend(); ++it)
        current_[int(it.key() >> 16)][int(it.key() & 0xFFFF)] = it.value();
    if (!originals_.isEmpty()) sortStale_ = true;
    originals_.clear();
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int BatchRows::pendingRows() const {
    QSet<int> rows;
    for (auto it = originals_.cbegin(); it != originals_.cend(); ++it) rows.insert(int(it.key() >> 16));
    return int(rows.size());
}

void BatchRows::setFilter(const QStringList& perColumn) {
    filter_ = perColumn;
    rebuild();
}

void BatchRows::setSort(int column, bool descending) {
    sortColumn_ = column;
    sortDescending_ = descending;
    sortStale_ = true;
    rebuild();
}

void BatchRows::rebuild() {
    beginResetModel();
    const core::CellValue value = [this](int r, int c) { return current_[r].at(dataColumn(c)); };
    if (sortStale_ || sorted_.size() != size_t(current_.size())) {
        sorted_ = core::sortedOrder(int(current_.size()), columnCount(), value, sortColumn_, sortDescending_);
        sortStale_ = false;
    }
    order_ = core::filterOrder(sorted_, columnCount(), value, filter_);
    endResetModel();
}

BatchWrite BatchRows::pendingWrite(const Target& target) const {
    BatchWrite w;
    if (originals_.isEmpty()) return w;
    if (keyColumn_ < 0) throw std::logic_error("The rows were read without their key.");
    w.table_ = target.table;
    w.keyField_ = target.keyField;
    w.guard_ = target.guard;
    w.guardParams_ = target.guardParams;
    w.savedByField_ = target.savedByField;
    w.savedAtField_ = target.savedAtField;
    w.fields_ = fields_;
    for (const QString& f : target.versionFields) {
        int c = 0;
        while (c < fields_.size() && fields_[c].compare(f, Qt::CaseInsensitive) != 0) ++c;
        if (c == fields_.size()) throw std::logic_error("A version column was not read with the rows.");
        w.versionColumns_.push_back(c);
    }
    // The changed cells in row order, the columns of a row in order.
    std::vector<qint64> cells;
    cells.reserve(size_t(originals_.size()));
    for (auto it = originals_.cbegin(); it != originals_.cend(); ++it) cells.push_back(it.key());
    std::sort(cells.begin(), cells.end());
    int labelColumn = -1;
    for (int c = 0; c < fields_.size(); ++c)
        if (fields_[c].compare(target.labelField, Qt::CaseInsensitive) == 0) labelColumn = c;
    for (size_t i = 0; i < cells.size();) {
        BatchWrite::Row row;
        row.sourceRow = int(cells[i] >> 16);
        for (; i < cells.size() && int(cells[i] >> 16) == row.sourceRow; ++i) {
            const int c = int(cells[i] & 0xFFFF);
            row.columns.push_back(c);
            row.values << current_[row.sourceRow].at(c);
            row.originals << originals_.value(cells[i]);
        }
        row.key = readValue(row.sourceRow, keyColumn_);
        for (int c : w.versionColumns_) row.versions << readValue(row.sourceRow, c);
        if (labelColumn >= 0) row.label = current_[row.sourceRow].at(labelColumn);
        w.rows_.push_back(std::move(row));
    }
    return w;
}

void BatchRows::markWritten(const BatchWrite& written, const SkippedRows& skipped) {
    QSet<int> left;
    for (const SkippedRow& s : skipped) left.insert(s.sourceRow);
    for (const BatchWrite::Row& row : written.rows_) {
        if (left.contains(row.sourceRow)) continue;
        for (size_t i = 0; i < row.columns.size(); ++i) {
            const qint64 id = cellId(row.sourceRow, row.columns[i]);
            const auto it = originals_.find(id);
            if (it == originals_.end()) continue;
            const QVariant& now = current_[row.sourceRow].at(row.columns[i]);
            const QVariant& stored = row.values.at(int(i));
            const bool same =
                now.isNull() == stored.isNull() && (now.isNull() || (isText(now) == isText(stored) && now == stored));
            if (same) originals_.erase(it);
            else it.value() = stored;   // edited again meanwhile: pending against what was written
        }
    }
    // A row saved elsewhere shows that version, without the edits made
    // over the one before it; a row deleted keeps what was read.
    for (const SkippedRow& s : skipped) {
        if (s.sourceRow < 0 || s.sourceRow >= int(current_.size())) continue;
        platform::RowSet::Row& row = current_[s.sourceRow];
        for (int c = 0; c < int(row.size()); ++c) {
            const auto it = originals_.find(cellId(s.sourceRow, c));
            if (it != originals_.end()) {
                row[c] = it.value();
                originals_.erase(it);
            }
            if (!s.deleted && c < int(s.stored.size())) row[c] = s.stored.at(c);
        }
    }
    if (!skipped.isEmpty()) {
        sortStale_ = true;
        if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

QList<BatchRows::PendingCell> BatchRows::pendingIn(int column) const {
    QList<PendingCell> out;
    if (column < 0 || column >= columnCount()) return out;
    const int c = dataColumn(column);
    for (int r = 0; r < int(current_.size()); ++r) {
        const auto it = originals_.constFind(cellId(r, c));
        if (it == originals_.cend()) continue;
        out << PendingCell{keyColumn_ < 0 ? QVariant() : readValue(r, keyColumn_), *it, current_[r].at(c)};
    }
    return out;
}

SkippedRows BatchRows::save(platform::Database& db, const Target& target) {
    const BatchWrite w = pendingWrite(target);
    if (w.isEmpty()) return {};
    const SkippedRows skipped = w.run(db);
    markWritten(w, skipped);
    return skipped;
}

// ---------------------------------------------------------------------------
// The write

namespace {

// The SQL types of a table's columns by lower-case name (PostgreSQL, which
// types the values of a list by its own rules otherwise: every one a text),
// without a length or precision: the assignment to the column then converts
// the value as the row's own UPDATE would, refusing a text longer than its
// column (a cast to varchar(n) would cut it short) and rounding a number to
// the column's scale. A fixed-length text is typed bpchar: the type's name
// without a length, "character", means character(1), and a cast to it keeps
// the first letter only.
QHash<QString, QString> columnTypes(platform::Database& db, const QString& table) {
    QHash<QString, QString> types;
    if (db.engine() != platform::Engine::PostgreSQL) return types;
    const platform::RowSet r = db.select(
        QStringLiteral("select a.attname, case a.atttypid when 'pg_catalog.bpchar'::regtype then 'pg_catalog.bpchar' "
                       "when 'pg_catalog.bit'::regtype then 'pg_catalog.varbit' "
                       "else pg_catalog.format_type(a.atttypid, null) end "
                       "from pg_catalog.pg_attribute a "
                       "where a.attrelid = to_regclass(?) and a.attnum > 0 and not a.attisdropped"),
        {table});
    for (int i = 0; i < r.rowCount(); ++i) types.insert(r.value(i, 0).toString().toLower(), r.value(i, 1).toString());
    return types;
}

} // namespace

int BatchWrite::rowsPerStatement(platform::Engine, int) {
    // A few statements for a large save (each shows in the progress), each
    // well within what one JSON text carries.
    return 1000;
}

SkippedRows BatchWrite::run(platform::Database& db, const std::function<void(int)>& progress) const {
    if (rows_.empty()) return {};
    const QHash<QString, QString> types = columnTypes(db, table_);
    // Rows that changed the same columns share their statements, in the
    // order of their first row.
    std::vector<std::vector<const Row*>> groups;
    for (const Row& r : rows_) {
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const std::vector<const Row*>& v) { return v.front()->columns == r.columns; });
        if (g == groups.end()) groups.push_back({&r});
        else g->push_back(&r);
    }
    platform::Transaction tx = db.begin();
    int done = 0;
    std::vector<const Row*> left;
    for (const auto& group : groups) {
        const int chunk = rowsPerStatement(db.engine(), int(group.front()->columns.size()));
        for (size_t from = 0; from < group.size(); from += size_t(chunk)) {
            const std::vector<const Row*> rows(group.begin() + qsizetype(from),
                                               group.begin() + qsizetype(std::min(group.size(), from + size_t(chunk))));
            runGroup(db, rows, types, left, [&](int rowsDone) {
                if (progress) progress(done + rowsDone);
            });
            done += int(rows.size());
            if (progress) progress(done);
        }
    }
    std::sort(left.begin(), left.end(), [](const Row* a, const Row* b) { return a->sourceRow < b->sourceRow; });
    SkippedRows out = skipped(db, left);
    tx.commit();
    return out;
}

SkippedRows BatchWrite::skipped(platform::Database& db, const std::vector<const Row*>& rows) const {
    SkippedRows out;
    if (rows.empty()) return out;
    const platform::Dialect& d = db.dialect();
    QStringList columns;
    for (const QString& f : fields_) columns << d.quoteIdent(f);
    const bool who = !savedByField_.isEmpty(), when = !savedAtField_.isEmpty();
    if (who) columns << d.quoteIdent(savedByField_);
    if (when) columns << d.quoteIdent(savedAtField_);
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                        table_ + QStringLiteral(" WHERE ") + d.quoteIdent(keyField_) + QStringLiteral(" = ?");
    for (const Row* r : rows) {
        SkippedRow s;
        s.sourceRow = r->sourceRow;
        s.key = r->key;
        s.label = BatchRows::displayText(r->label);
        const platform::RowSet now = db.select(sql, {r->key});
        if (now.isEmpty()) {
            s.deleted = true;
        } else {
            platform::RowSet::Row row = now.rows().first();
            int c = int(fields_.size());
            if (who) s.savedBy = row.value(c++).toString().trimmed();
            if (when) s.savedAt = core::dateTimeOf(row.value(c++));
            row.resize(fields_.size());
            s.stored = std::move(row);
        }
        out << s;
    }
    return out;
}

namespace {

// A value in the list of rows of a statement, as JSON, as the connection
// would bind it (platform::Database: a date as text, a truth as 1 or 0).
// Written straight into the statement's text: Qt's JSON writer builds a
// document first and then writes and converts it, about a tenth of a large
// Assign save on the embedded database. A text is escaped as SQLite's
// json_array() escapes it (the short forms of a backspace, tab, line feed,
// form feed and carriage return, \u00xx for the other control characters,
// everything else as it is): the embedded database compares a row's values
// read, taken from this list as written, with the same values rendered by
// the engine, so an escape written otherwise would never match.
void appendJson(QString& out, const QVariant& v) {
    auto text = [&out](const QString& t) {
        out += QLatin1Char('"');
        for (const QChar c : t) {
            switch (c.unicode()) {
            case '"': out += QLatin1String("\\\""); break;
            case '\\': out += QLatin1String("\\\\"); break;
            case '\b': out += QLatin1String("\\b"); break;
            case '\t': out += QLatin1String("\\t"); break;
            case '\n': out += QLatin1String("\\n"); break;
            case '\f': out += QLatin1String("\\f"); break;
            case '\r': out += QLatin1String("\\r"); break;
            default:
                if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
                else out += c;
            }
        }
        out += QLatin1Char('"');
    };
    if (v.isNull()) {
        out += QLatin1String("null");
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: out += v.toBool() ? QLatin1Char('1') : QLatin1Char('0'); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: out += v.toString(); return;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest decimal that reads back as the same number: the
        // decimal that was read (0.1 from a numeric(p,s) column, not
        // 0.10000000000000001, which an exact decimal column holds as
        // another value).
        const double d = v.toDouble();
        if (std::isfinite(d)) out += QString::number(d, 'g', QLocale::FloatingPointShortest);
        else out += QLatin1String("null");
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) out += QLatin1String("null");
        else text(dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return;
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid()) out += QLatin1String("null");
        else text(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        return;
    case QMetaType::QTime:
        if (!v.toTime().isValid()) out += QLatin1String("null");
        else text(v.toTime().toString(QStringLiteral("HH:mm:ss")));
        return;
    case QMetaType::QByteArray: text(QString::fromUtf8(v.toByteArray())); return;
    default: text(v.toString()); return;
    }
}

} // namespace

// The statement of a list of rows: the list as a common table `v` of each
// row's key, new values, values read and its place in the list, and the
// condition that a row of the table is the row of the list and still holds
// what was read.
struct BatchWrite::ListStatement {
    QString with;           // "with v(...) as (select ... from <the list>)"
    QString sets;           // "col = v.n0, ..."
    QString where;          // "<table>.<key> = v.k and ... and (<guard>)"
    QVariantList params;    // the list, then the guard's values
};

BatchWrite::ListStatement BatchWrite::listStatement(platform::Database& db, const std::vector<const Row*>& rows,
                                                    const QHash<QString, QString>& types) const {
    const platform::Dialect& d = db.dialect();
    const bool pg = db.engine() == platform::Engine::PostgreSQL;
    const std::vector<int>& columns = rows.front()->columns;
    QStringList names = {QStringLiteral("k")};
    QStringList sets, where;
    const QString target = table_;
    where << target + QLatin1Char('.') + d.quoteIdent(keyField_) + QStringLiteral(" = v.k");
    // On SQLite, a row whose values read (those it changes and those of its
    // version) are all texts is compared as one JSON array of them, both
    // sides rendered by the engine: one value taken from each row of the
    // list instead of one a column, which a large save feels.
    bool asArray = !pg && !versionColumns_.empty();
    for (const Row* r : rows) {
        if (!asArray) break;
        for (const QVariantList* values : {&r->originals, &r->versions})
            for (const QVariant& v : *values)
                if (!v.isNull() && !isText(v)) asArray = false;
    }
    if (asArray) {
        QStringList stored;
        for (int c : columns) stored << target + QLatin1Char('.') + d.quoteIdent(fields_.at(c));
        for (int c : versionColumns_) stored << target + QLatin1Char('.') + d.quoteIdent(fields_.at(c));
        for (size_t i = 0; i < columns.size(); ++i) {
            names << QStringLiteral("n%1").arg(i);
            sets << d.quoteIdent(fields_.at(columns[i])) + QStringLiteral(" = v.n%1").arg(i);
        }
        names << QStringLiteral("r");
        where << QStringLiteral("json_array(") + stored.join(QStringLiteral(", ")) +
                     QStringLiteral(") = v.r collate binary");
    }
    // A column still holds the value the list gives as v.<name>, exactly (a
    // change of letter case by another user is a change all the same); Null
    // included. Texts compare as texts: the list's first value that is not
    // Null tells.
    const auto stillAsRead = [&](int field, const QString& name, QVariantList Row::*values, int at) {
        const QString column = target + QLatin1Char('.') + d.quoteIdent(fields_.at(field));
        bool text = false;
        for (const Row* r : rows)
            if (!((*r).*values).at(at).isNull()) {
                text = isText(((*r).*values).at(at));
                break;
            }
        if (pg)
            return text ? column + QStringLiteral("::text is not distinct from v.") + name + QStringLiteral("::text")
                        : column + QStringLiteral(" is not distinct from v.") + name;
        return column + QStringLiteral(" is v.") + name + (text ? QStringLiteral(" collate binary") : QString());
    };
    for (size_t i = 0; i < columns.size() && !asArray; ++i) {
        const QString n = QStringLiteral("n%1").arg(i), o = QStringLiteral("o%1").arg(i);
        names << n << o;
        sets << d.quoteIdent(fields_.at(columns[i])) + QStringLiteral(" = v.") + n;
        where << stillAsRead(columns[i], o, &Row::originals, int(i));
    }
    // The row's version: the columns it was read with besides those it
    // changes (a save count, the values shown).
    for (size_t j = 0; j < versionColumns_.size() && !asArray; ++j) {
        const QString o = QStringLiteral("r%1").arg(j);
        names << o;
        where << stillAsRead(versionColumns_[j], o, &Row::versions, int(j));
    }
    names << QStringLiteral("i");
    if (!guard_.isEmpty()) where << QLatin1Char('(') + guard_ + QLatin1Char(')');

    // The list of rows travels as one bound JSON text: a statement with a
    // bound value per cell costs more with each value (Qt's SQLite driver
    // and the engine look each one up among all of them; PostgreSQL parses
    // them as literals of an EXECUTE).
    QString json;
    json.reserve(int(rows.size()) * 64);
    json += QLatin1Char('[');
    for (const Row* r : rows) {
        if (json.size() > 1) json += QLatin1Char(',');
        json += QLatin1Char('[');
        appendJson(json, r->key);
        if (asArray) {
            // [key, new values..., [values read..., version...]]
            for (const QVariant& v : r->values) {
                json += QLatin1Char(',');
                appendJson(json, v);
            }
            json += QStringLiteral(",[");
            bool first = true;
            for (const QVariantList* values : {&r->originals, &r->versions})
                for (const QVariant& v : *values) {
                    if (!first) json += QLatin1Char(',');
                    first = false;
                    appendJson(json, v);
                }
            json += QStringLiteral("]]");
            continue;
        }
        for (int i = 0; i < r->values.size(); ++i) {
            json += QLatin1Char(',');
            appendJson(json, r->values.at(i));
            json += QLatin1Char(',');
            appendJson(json, r->originals.at(i));
        }
        for (const QVariant& v : r->versions) {
            json += QLatin1Char(',');
            appendJson(json, v);
        }
        json += QLatin1Char(']');
    }
    json += QLatin1Char(']');
    QStringList fields;
    if (pg) {
        // Each value typed as its column.
        QStringList columnOf = {keyField_};
        for (int c : columns) columnOf << fields_.at(c) << fields_.at(c);
        for (int c : versionColumns_) columnOf << fields_.at(c);
        for (int i = 0; i < columnOf.size(); ++i) {
            const QString type = types.value(columnOf.at(i).toLower());
            fields << (type.isEmpty() ? QStringLiteral("e ->> %1").arg(i)
                                      : QStringLiteral("cast(e ->> %1 as %2)").arg(i).arg(type));
        }
        fields << QStringLiteral("p.i");   // from 1
    } else {
        for (int i = 0; i + 1 < names.size(); ++i) fields << QStringLiteral("json_extract(value, '$[%1]')").arg(i);
        fields << QStringLiteral("key + 1");
    }
    ListStatement st;
    st.with = QStringLiteral("with v(%1) as (select %2%3)")
                  .arg(names.join(QStringLiteral(", ")), fields.join(QStringLiteral(", ")),
                       pg ? QStringLiteral(" from json_array_elements(cast(? as json)) with ordinality p(e, i)")
                          : QStringLiteral(" from json_each(?)"));
    st.sets = sets.join(QStringLiteral(", "));
    st.where = where.join(QStringLiteral(" and "));
    st.params = {json};
    st.params << guardParams_;
    return st;
}

bool BatchWrite::runList(platform::Database& db, const ListStatement& st, int rows) const {
    platform::Transaction sp = db.begin();
    db.exec(st.with + QStringLiteral(" update ") + table_ + QStringLiteral(" set ") + st.sets +
                QStringLiteral(" from v where ") + st.where,
            st.params);
    if (db.lastRowsAffected() == rows) {
        sp.commit();
        return true;
    }
    sp.rollback();
    return false;
}

void BatchWrite::runGroup(platform::Database& db, const std::vector<const Row*>& rows,
                          const QHash<QString, QString>& types, std::vector<const Row*>& left,
                          const std::function<void(int)>& progress) const {
    const ListStatement st = listStatement(db, rows, types);
    if (runList(db, st, int(rows.size()))) return;
    // A row of the list was saved or deleted meanwhile (or holds a value
    // the list gives in another form). The rows the statement did not match
    // are found by one statement, not by a statement per row: each of them
    // is written by a statement of its own, and left when that does not
    // match it either; then the others, again as a list.
    const platform::RowSet unmatched =
        db.select(st.with + QStringLiteral(" select v.i from v where not exists (select 1 from ") + table_ +
                      QStringLiteral(" where ") + st.where + QStringLiteral(") order by v.i"),
                  st.params);
    std::vector<bool> alone(rows.size(), false);
    for (int u = 0; u < unmatched.rowCount(); ++u) {
        const int i = unmatched.value(u, 0).toInt() - 1;
        if (i >= 0 && i < int(rows.size())) alone[size_t(i)] = true;
    }
    std::vector<const Row*> rest;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!alone[i]) {
            rest.push_back(rows[i]);
            continue;
        }
        if (!runOne(db, *rows[i], types)) left.push_back(rows[i]);
    }
    if (rest.size() == rows.size() || (!rest.empty() && !runList(db, listStatement(db, rest, types), int(rest.size())))) {
        // Nothing told apart (or a row changed again meanwhile): the rows
        // one by one, the progress moving with them.
        int done = 0;
        for (const Row* r : rest) {
            if (!runOne(db, *r, types)) left.push_back(r);
            if (progress && ++done % 50 == 0) progress(done);
        }
    }
}

bool BatchWrite::runOne(platform::Database& db, const Row& row, const QHash<QString, QString>& types) const {
    const platform::Dialect& d = db.dialect();
    QStringList sets, where;
    QVariantList params, whereParams;
    auto holds = [&](const QString& field, const QVariant& original) {
        const QString name = d.quoteIdent(field);
        // A fixed-length text is read with the blanks that fill it, and
        // compares as text without them.
        const QString type = types.value(field.toLower());
        if (db.engine() == platform::Engine::PostgreSQL && isText(original) && !type.isEmpty()) {
            where << name + QStringLiteral("::text = cast(? as %1)::text").arg(type);
            whereParams << original;
        } else {
            where << stillHolds(db, name, original, whereParams);
        }
    };
    for (size_t i = 0; i < row.columns.size(); ++i) {
        const QString& field = fields_.at(row.columns[i]);
        sets << d.quoteIdent(field) + QStringLiteral(" = ?");
        params << row.values.at(int(i));
        holds(field, row.originals.at(int(i)));
    }
    for (size_t j = 0; j < versionColumns_.size(); ++j) holds(fields_.at(versionColumns_[j]), row.versions.at(int(j)));
    where.prepend(d.quoteIdent(keyField_) + QStringLiteral(" = ?"));
    whereParams.prepend(row.key);
    if (!guard_.isEmpty()) {
        where << QLatin1Char('(') + guard_ + QLatin1Char(')');
        whereParams << guardParams_;
    }
    db.exec(QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
            params + whereParams);
    return db.lastRowsAffected() == 1;
}

const QVariant& BatchRows::readValue(int sourceRow, int dataColumn) const {
    const auto it = originals_.constFind(cellId(sourceRow, dataColumn));
    return it != originals_.cend() ? it.value() : current_.at(sourceRow).at(dataColumn);
}

// ---------------------------------------------------------------------------
// Model

QVariant BatchRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const int column = index.column();
    const QVariant v = value(index.row(), column);
    switch (role) {
    case Qt::DisplayRole:
        return column == checkColumn_ ? QVariant() : QVariant(displayText(v));
    case Qt::EditRole:
        return column == checkColumn_ ? QVariant(!v.isNull() && v.toInt() != 0) : QVariant(displayText(v));
    case Qt::CheckStateRole:
        if (column != checkColumn_) return {};
        return !v.isNull() && v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return column == checkColumn_ ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (!wholeTextTip_.contains(column) || v.isNull()) return {};
        return platform::plainToolTip(displayText(v));
    case Qt::BackgroundRole:
        if (background_.contains(column) && background_.value(column).isValid()) return background_.value(column);
        return {};
    default: return {};
    }
}

bool BatchRows::setData(const QModelIndex& index, const QVariant& v, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    // What the window's handlers of the edit say waits for the commit.
    const platform::CellCommit commit;
    const int row = index.row();
    const int column = index.column();
    QVariant stored;
    if (column == checkColumn_) {
        if (role != Qt::CheckStateRole) return false;
        stored = v.toInt() == Qt::Checked ? 1 : 0;
        // The check box keeps the type the column was read with.
        const QVariant was = original(row, column);
        if (!was.isNull() && isText(was)) stored = stored.toString();
    } else {
        if (role != Qt::EditRole) return false;
        QString text = v.toString();
        if (const int max = maxLength(column); max > 0) text.truncate(max);
        if (text == displayText(value(row, column))) return true;
        stored = text;
    }
    setValue(row, column, stored);
    Q_EMIT edited(row, column);
    return true;
}

Qt::ItemFlags BatchRows::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_.contains(index.column())) {
        if (index.column() == checkColumn_) f |= Qt::ItemIsUserCheckable;
        else f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant BatchRows::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return captions_.value(section);
    if (o == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
    return QAbstractTableModel::headerData(section, o, role);
}

} // namespace tsl::library
