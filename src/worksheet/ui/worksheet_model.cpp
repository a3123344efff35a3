/*
 * Presents the Worksheet as a Qt table model, with cell (r, c) of the model being cell (r, c) of
 * the worksheet. The constructor turns the worksheet's own signals into model resets, header
 * refreshes and single-cell updates, so views follow changes made anywhere. data() works out each
 * role from the column's spec, the row's type, the cell's mark, its measurement count and its
 * note. flags() decides which cells take edits, and setData() re-checks that before writing
 * through and emitting committed().
 */
#include "worksheet/ui/worksheet_model.h"

#include "core/ui/image_lists.h"
#include "platform/prompter.h"
#include "worksheet/worksheet.h"
#include "worksheet/ws_text.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <array>

namespace tsl::ws {

// A reset with nothing in between makes every attached view drop its indexes and ask for
// rowCount() and columnCount() again.
WorksheetModel::WorksheetModel(Worksheet& ws, QObject* parent) : QAbstractTableModel(parent), ws_(ws) {
    connect(&ws_, &Worksheet::layoutReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&ws_, &Worksheet::columnsChanged, this, [this] {
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
    connect(&ws_, &Worksheet::cellChanged, this, [this](int r, int c) {
        // index() gives an invalid index for a cell outside the current rows or columns, so a
        // change there emits nothing.
        const QModelIndex i = index(r, c);
        if (i.isValid()) Q_EMIT dataChanged(i, i);
    });
}

int WorksheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ws_.rowCount();
}

int WorksheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ws_.columnCount();
}

bool WorksheetModel::isLockedRow(int row) const {
    const int t = ws_.rowType(row);
    return t == 0 || t == 7 || t == 8;
}

QVariant WorksheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    // A column past the worksheet's columns yields no data; this also guards the columns() lookup
    // below.
    if (c >= ws_.columnCount()) return {};
    const ColumnSpec& col = ws_.columns()[size_t(c)];
    const int type = ws_.rowType(r);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A check shows in the user's language; the cell keeps "Checked".
        if (type == 6 && ws_.isReadingColumn(c) && ws_.cellText(r, c) == CheckedReading)
            return wsTranslate(CheckedReading);
        return ws_.cell(r, c);
    case Qt::DecorationRole: {
        // The Limits cell shows the picture of its step's test type, so that
        // "<=" tells from ">=" and "Y = Pass" from "Y = Fail" at a glance.
        if (c != WsCol::Limits || type < 0 || type > 6) return {};
        // The table is built once, on first use, with entry t holding the picture for type t; the
        // range check above keeps the index within 0–6.
        static const std::array<QIcon, 7> pictures = [] {
            std::array<QIcon, 7> out;
            for (int t = 0; t <= 6; ++t) out[size_t(t)] = core::TestTypeImages().icon(core::testTypeImageKey(t));
            return out;
        }();
        return pictures[size_t(type)];
    }
    case Qt::TextAlignmentRole:
        return col.centredText ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont f;
        bool bold = col.bold;
        bool italic = false;
        // Later rules win over earlier ones. In TestDesc a type 7 row is never bold, even when
        // marked failed. A reading cell with one or more measurements is bold when the column
        // itself is not.
        if (col.cellStyles) {
            const QString m = ws_.mark(r, c);
            if (m == Mark::Fail) bold = true;
            else if (ws_.isReadingColumn(c) && ws_.numMeas(r, c) > 0) bold = true;
            if (c == WsCol::TestDesc) {
                if (type == 0) italic = true;
                if (type == 7) bold = false;
                if (type == 8 || type == 9) bold = true;
            }
        }
        // With neither bold nor italic, nothing is returned and the view keeps its default font.
        if (!bold && !italic) return {};
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }
    case Qt::ForegroundRole: {
        QColor fore = col.textColour;
        if (col.cellStyles) {
            const QString m = ws_.mark(r, c);
            // Precedence follows the order of the assignments, so a TestValue whose text holds '@'
            // is blue even when its mark is Fail.
            if (m == Mark::Fail)
                fore = Style::FailedFore;
            else if (ws_.isReadingColumn(c) && ws_.numMeas(r, c) > 0)
                fore = Style::AveragedFore;
            if (c == WsCol::TestDesc) {
                if (type == 0) fore = QColor(0, 0, 0);
                if (type == 7 || type == 8) fore = Style::OffsetFore;
                if (type == 9) fore = QColor(128, 0, 0);
            }
            if (c == WsCol::TestValue && ws_.cellText(r, c).contains(QLatin1Char('@')))
                fore = Style::OffsetFore;
        }
        if (!fore.isValid()) return {};
        return QBrush(fore);
    }
    case Qt::BackgroundRole: {
        // Each later rule overrides the earlier ones. A locked row is always grey, note or not.
        // The Actual cell of types 4–6 is grey even in a column without cellStyles.
        QColor back = col.background;
        if (col.cellStyles && ws_.hasNote(r, c)) back = Style::NoteBack;
        if (col.cellStyles && type == 9 &&
            (c == WsCol::TestValue || c == WsCol::Actual || c == WsCol::Limits))
            back = Style::DisabledBack;
        if (c == WsCol::Actual && (type == 4 || type == 5 || type == 6)) back = Style::DisabledBack;
        if (isLockedRow(r)) back = Style::DisabledBack;
        if (!back.isValid()) return {};
        return QBrush(back);
    }
    default:
        return {};
    }
}

QVariant WorksheetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= ws_.columnCount()) return {};
    const ColumnSpec& col = ws_.columns()[size_t(section)];
    if (role == Qt::DisplayRole) return col.caption;
    if (role == Qt::TextAlignmentRole) return col.centredHeading ? int(Qt::AlignCenter) : int(Qt::AlignLeft);
    return {};
}

Qt::ItemFlags WorksheetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int r = index.row(), c = index.column();
    // While the actual values are typed the readings stay as they were
    // taken: no key, click or call opens an editor on one.
    if (c < ws_.columnCount() && !ws_.columns()[size_t(c)].locked && ws_.isReadingColumn(c) &&
        !isLockedRow(r) && !ws_.typingActuals())
        f |= Qt::ItemIsEditable;
    // The Actual cell of a numeric step takes the actual value while its
    // column is open for typing (the Set-Actual mode).
    const int t = ws_.rowType(r);
    // This rule is separate from the one above: it ignores typingActuals() and whether the column
    // counts as a reading column, and depends only on the column not being locked and the row type
    // being 1–3.
    if (c == WsCol::Actual && c < ws_.columnCount() && !ws_.columns()[size_t(c)].locked && t >= 1 && t <= 3)
        f |= Qt::ItemIsEditable;
    return f;
}

bool WorksheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // The reading is judged as it is written: what that says waits for the
    // commit to finish.
    const platform::CellCommit commit;
    // Editability is checked again at write time, so a commit from an editor that opened before
    // the cell stopped being editable writes nothing.
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    QString text = value.toString();
    // The word a check shows is stored as "Checked".
    if (ws_.rowType(index.row()) == 6 && ws_.isReadingColumn(index.column()) && !text.isEmpty() &&
        text == wsTranslate(CheckedReading))
        text = CheckedReading;
    ws_.setCellText(index.row(), index.column(), text);
    // Emitted only after the write, so a listener judging the cell reads the new text.
    Q_EMIT committed(index.row(), index.column());
    return true;
}

} // namespace tsl::ws
