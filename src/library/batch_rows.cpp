#include "library/batch_rows.h"

#include "core/list_filter.h"
#include "core/state.h"
#include "platform/database.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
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

void BatchRows::load(platform::Database& db, const QString& sql, const QVariantList& params, const QString& keyField) {
    platform::RowSet rows = db.select(sql, params);
    beginResetModel();
    clearAll();
    fields_ = rows.columns();
    keyColumn_ = rows.indexOf(keyField);
    for (int c = 0; c < fields_.size(); ++c)
        if (c != keyColumn_) {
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

void BatchRows::save(platform::Database& db, const Target& target) {
    if (originals_.isEmpty()) return;
    if (keyColumn_ < 0) throw std::logic_error("The rows were read without their key.");
    const platform::Dialect& d = db.dialect();
    // Changed columns of each row, in row order.
    QMap<int, QList<int>> rows;
    for (auto it = originals_.cbegin(); it != originals_.cend(); ++it)
        rows[int(it.key() >> 16)].append(int(it.key() & 0xFFFF));
    int labelColumn = -1;
    for (int c = 0; c < fields_.size(); ++c)
        if (fields_[c].compare(target.labelField, Qt::CaseInsensitive) == 0) labelColumn = c;
    {
        platform::Transaction tx = db.begin();
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const int r = it.key();
            QList<int> cols = it.value();
            std::sort(cols.begin(), cols.end());
            QStringList sets, where;
            QVariantList params, whereParams;
            for (int c : cols) {
                const QString name = d.quoteIdent(fields_.at(c));
                sets << name + QStringLiteral(" = ?");
                params << current_[r].at(c);
                where << stillHolds(db, name, readValue(r, c), whereParams);
            }
            where.prepend(d.quoteIdent(target.keyField) + QStringLiteral(" = ?"));
            whereParams.prepend(readValue(r, keyColumn_));
            if (!target.guard.isEmpty()) {
                where << QLatin1Char('(') + target.guard + QLatin1Char(')');
                whereParams << target.guardParams;
            }
            db.exec(QStringLiteral("UPDATE ") + target.table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                    params + whereParams);
            if (db.lastRowsAffected() != 1)
                throw BatchConflict(labelColumn >= 0 ? displayText(current_[r].at(labelColumn)) : QString());
        }
        tx.commit();
    }
    originals_.clear();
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
        return displayText(v);
    case Qt::BackgroundRole:
        if (background_.contains(column) && background_.value(column).isValid()) return background_.value(column);
        return {};
    default: return {};
    }
}

bool BatchRows::setData(const QModelIndex& index, const QVariant& v, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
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
