/*
 * Turns the builder's column lines into a SELECT over zv.results, checks the builder's entries,
 * and holds the lines as a one-column Qt list model. Every change of order or membership goes
 * through setLines, which resets the model. Edits and checks of single lines emit dataChanged
 * instead. A drag carries only the source row number in a private MIME format, and a drop becomes
 * a call of moveAbove, so the list reorders itself rather than letting the view move rows.
 */
#include "viewer/builder.h"

#include "core/translation.h"
#include "platform/prompter.h"

#include <QMimeData>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace tsl::viewer {

namespace {

const QString kLineMime = QStringLiteral("application/x-tessaly-builder-line");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QString composeBuilderSql(const QList<BuilderLine>& lines) {
    QStringList pieces;
    for (const BuilderLine& l : lines) {
        if (!l.checked) continue;
        // The comparison is made trimmed and lower-cased, but the text is emitted untrimmed: text
        // " Name" with tag "name" gives " Name" as it stands.
        if (l.text.trimmed().toLower() == l.tag.trimmed().toLower()) {
            pieces << l.text;
        } else {
            QString alias = l.text;
            // Doubling the quotes keeps the alias one quoted identifier: text a"b becomes "a""b".
            alias.replace(QLatin1Char('"'), QLatin1String("\"\""));
            pieces << l.tag + QStringLiteral(" as \"") + alias + QLatin1Char('"');
        }
    }
    return QStringLiteral("Select ") + pieces.join(QStringLiteral(", ")) +
           QStringLiteral(" from zv.results where ctag = 'xxx' order by Row_num");
}

BuilderProblem checkBuilderEntries(const QString& name, const QList<BuilderLine>& lines,
                                   const QStringList& existingNames) {
    // The name is trimmed and lower-cased before the lookup, so existingNames must already be
    // lower-cased for NameTaken to match. A name of only blanks is NoName.
    const QString n = name.trimmed().toLower();
    if (n.isEmpty()) return BuilderProblem::NoName;
    if (std::none_of(lines.begin(), lines.end(), [](const BuilderLine& l) { return l.checked; }))
        return BuilderProblem::NoColumn;
    if (existingNames.contains(n)) return BuilderProblem::NameTaken;
    return BuilderProblem::None;
}

// ---------------------------------------------------------------------------
// The list

void BuilderColumns::setLines(QList<BuilderLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

// Example: lines [Volts (tag V, checked), A (checked)] with catalogue [A, V, W] give Volts on top,
// then A checked and W unchecked. V is left out because Volts holds it.
void BuilderColumns::fill(const QStringList& catalogue) {
    QList<BuilderLine> out;
    QHash<QString, bool> held;   // columns the list held under their own name, and their check
    QSet<QString> relabelled;    // columns a relabelled line holds
    for (const BuilderLine& l : lines_) {
        const bool isColumnName =
            std::any_of(catalogue.begin(), catalogue.end(), [&](const QString& c) { return sameName(c, l.text); });
        if (isColumnName) {
            // A line whose text names any column, even one other than its tag, is folded back into
            // that column's plain line with its check.
            held.insert(l.text.toLower(), l.checked);
        } else {
            out << l;
            relabelled.insert(l.tag.toLower());
        }
    }
    for (const QString& c : catalogue) {
        if (relabelled.contains(c.toLower())) continue;
        out << BuilderLine{c, c, held.value(c.toLower(), false)};
    }
    setLines(std::move(out));
}

void BuilderColumns::keepChecked() {
    QList<BuilderLine> out;
    for (const BuilderLine& l : lines_)
        if (l.checked) out << l;
    setLines(std::move(out));
}

void BuilderColumns::checkAll(bool checked) {
    for (BuilderLine& l : lines_) l.checked = checked;
    // Only the check role changes, so no reset is needed. An empty list emits nothing.
    if (!lines_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(lines_.size()) - 1), {Qt::CheckStateRole});
}

void BuilderColumns::sortByText(bool ascending) {
    QList<BuilderLine> out = lines_;
    std::stable_sort(out.begin(), out.end(), [ascending](const BuilderLine& a, const BuilderLine& b) {
        const int c = a.text.compare(b.text, Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    setLines(std::move(out));
}

// Example: in [A, B, C], moveAbove(2, 0) gives [C, A, B, C] after the insert and [C, A, B] after
// removing index 3. moveAbove(0, 2) gives [A, B, A, C], then [B, A, C].
bool BuilderColumns::moveAbove(int from, int target) {
    const int n = int(lines_.size());
    if (from < 0 || from >= n || target < 0 || target >= n) return false;
    // The comparison is by text, so a line dropped on itself, or on another line with the same
    // text, does nothing.
    if (lines_[target].text == lines_[from].text) return false;
    BuilderLine moved = lines_[from];
    // A dragged line is checked, so moving a column also puts it in the view.
    moved.checked = true;
    beginResetModel();
    lines_.insert(target, moved);
    lines_.removeAt(from < target ? from : from + 1);
    endResetModel();
    return true;
}

int BuilderColumns::find(const QString& prefix) const {
    for (int r = 0; r < lines_.size(); ++r)
        if (lines_[r].text.startsWith(prefix, Qt::CaseInsensitive)) return r;
    return -1;
}

QVariant BuilderColumns::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const BuilderLine& l = lines_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return l.text;
    case Qt::CheckStateRole: return l.checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: return l.tag;
    default: return {};
    }
}

bool BuilderColumns::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= lines_.size()) return false;
    // What the window's handlers of the edit say waits for the commit.
    const platform::CellCommit commit;
    BuilderLine& l = lines_[index.row()];
    if (role == Qt::EditRole) {
        // Taken exactly as typed: blanks and an empty text too.
        l.text = value.toString();
    } else if (role == Qt::CheckStateRole) {
        l.checked = value.toInt() == Qt::Checked;
        Q_EMIT lineChecked(index.row());
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags BuilderColumns::flags(const QModelIndex& index) const {
    // The invalid index is the list's root. Drops there are allowed by the flags but refused by
    // canDropMimeData, which needs a line as parent.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
           Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QVariant BuilderColumns::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return core::Translate(QStringLiteral("Field"));
    return {};
}

QStringList BuilderColumns::mimeTypes() const { return {kLineMime}; }

QMimeData* BuilderColumns::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    // Only the first index's row number travels, so a drag moves at most one line.
    m->setData(kLineMime, QByteArray::number(indexes.first().row()));
    return m;
}

bool BuilderColumns::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                     const QModelIndex& parent) const {
    return data && data->hasFormat(kLineMime) && parent.isValid();
}

bool BuilderColumns::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    // Only a drop onto a line moves anything; the space below the last line
    // is no target.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    bool ok = false;
    const int from = data->data(kLineMime).toInt(&ok);
    // A payload that is no number, or a row out of range, gives false and leaves the list as it
    // was.
    return ok && moveAbove(from, parent.row());
}

} // namespace tsl::viewer
