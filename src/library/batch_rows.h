#pragma once
// The rows of a library grid (the approval manager, the assignment window):
// read once from the database with a key column that the grid does not show,
// filtered and sorted in memory, edited in memory (every edit stays pending
// beside the value that was read) and written back in one batch:
//
//     BatchRows rows;
//     rows.load(db, "select Approved, DatasheetName, Datasheet_ID from zv.tsl_DatasheetMgr", {},
//               "Datasheet_ID");
//     rows.setValue(0, rows.columnOf("Approved"), 1);          // pending
//     rows.save(db, {"zv.tsl_DatasheetMgr", "Datasheet_ID"});  // one transaction
//
// Save writes the changed rows set-based: one UPDATE for up to
// BatchWrite::rowsPerStatement rows that changed the same columns, joined to
// a list of each row's key, new values and, for every changed column and
// every column of the row's version (Target::versionFields: a save count,
// the values the list shows), the value it was read with (one bound JSON
// text); it must change every row of its list. A row that another user
// saved or deleted meanwhile is not the version the user saw: that
// statement is undone, one statement finds the rows of its list that it did
// not match, each of them is tried alone (a value the list gives in another
// form) and, still not matched, left unwritten, and the rest are written.
// Save answers the rows it left (SkippedRow: the row, who saved it when, and
// the row as now stored), which then show what is stored, their edits
// dropped: the user sees the version saved elsewhere before deciding again.
//
// The write can also be taken apart, for a write on another connection (on
// a thread of its own): pendingWrite() takes the pending edits as a value,
// BatchWrite::run() writes them on any connection, and markWritten() makes
// them the values read once the write has succeeded.
#include "platform/database.h"
#include "platform/rowset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tsl::platform { class Database; }

namespace tsl::library {

// A row that Save did not write: another user saved or deleted it since the
// list was read.
struct SkippedRow {
    int sourceRow = -1;
    QVariant key;
    // The row as the user knows it (the value of the target's label column).
    QString label;
    // The last save of the row (Target::savedByField, savedAtField): empty
    // where the table keeps neither, or the row is gone.
    QString savedBy;
    QDateTime savedAt;
    bool deleted = false;
    // The row as it is stored now (every column read with the list), when
    // not deleted.
    platform::RowSet::Row stored;
};
using SkippedRows = QList<SkippedRow>;

// The pending edits of a BatchRows as a value: what one save writes, where,
// and the values each row was read with. It holds no reference to the rows
// and may be run on any thread, on a connection of that thread.
class BatchWrite {
public:
    // Rows of one statement that changed `columns` columns.
    static int rowsPerStatement(platform::Engine engine, int columns);

    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    // Writes every row that is still the version read in one transaction of
    // `db` (a savepoint when one is open) and answers the rows it left
    // (saved or deleted by another user since). `progress` is called with
    // the rows done after each statement; it must show nothing and process
    // no event. Throws platform::DbException; then nothing is written.
    SkippedRows run(platform::Database& db, const std::function<void(int rowsDone)>& progress = {}) const;

private:
    friend class BatchRows;
    struct Row {
        int sourceRow = 0;
        QVariant key;               // as read
        std::vector<int> columns;   // the changed data columns, in order
        QVariantList values;        // the new value of each
        QVariantList originals;     // the value each was read with
        QVariantList versions;      // the value each version column was read with
        QVariant label;             // the value that names the row in a conflict
    };
    // Rows of one statement: the same changed columns. `progress` is told
    // the rows of the list written so far when they are written one by one.
    void runGroup(platform::Database& db, const std::vector<const Row*>& rows,
                  const QHash<QString, QString>& columnTypes, std::vector<const Row*>& left,
                  const std::function<void(int)>& progress) const;
    struct ListStatement;
    ListStatement listStatement(platform::Database& db, const std::vector<const Row*>& rows,
                                const QHash<QString, QString>& columnTypes) const;
    // The rows as one statement (a savepoint): true when it changed every
    // one; otherwise nothing of it stays.
    bool runList(platform::Database& db, const ListStatement& statement, int rows) const;
    bool runOne(platform::Database& db, const Row& row, const QHash<QString, QString>& columnTypes) const;
    // The rows left, as now stored, with their last save.
    SkippedRows skipped(platform::Database& db, const std::vector<const Row*>& rows) const;

    QString table_, keyField_, guard_, savedByField_, savedAtField_;
    QVariantList guardParams_;
    QStringList fields_;            // every column read, by data column
    std::vector<int> versionColumns_;   // data columns of the rows' version
    std::vector<Row> rows_;         // in row order
};

class BatchRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BatchRows(QObject* parent = nullptr);

    // Reads the rows of a statement (values bound). keyField names the column
    // that identifies a row in the table the rows are written back to; it is
    // read but not shown, as are the hiddenFields (a save count the rows'
    // version is checked by). Replaces any rows, pending edits, filter and
    // sort. Throws platform::DbException when the statement fails.
    void load(platform::Database& db, const QString& sql, const QVariantList& params, const QString& keyField,
              const QStringList& hiddenFields = {});

    // ---- columns (the shown ones, in the order of the statement)
    int columnCount(const QModelIndex& parent = {}) const override;
    QString field(int column) const;
    // The shown column of a field (compared without case); -1 when none.
    int columnOf(const QString& field) const;
    void setCaption(int column, const QString& caption);
    QString caption(int column) const;
    // Cells the user may type into (the others change only through setValue).
    void setEditable(int column, bool editable);
    // A column shown as a check box: 1 ticked, 0 not.
    void setCheckColumn(int column);
    int checkColumn() const { return checkColumn_; }
    // A column's background colour (invalid: the grid's own).
    void setBackground(int column, const QColor& colour);
    // A column of long texts: a cell's whole text is its tooltip, for the
    // grid that shows only its start.
    void setWholeTextTip(int column);
    // The largest number of characters typed into a column (0: no limit).
    void setMaxLength(int column, int length);
    int maxLength(int column) const { return maxLength_.value(column, 0); }

    // ---- rows as shown (filtered and sorted)
    int rowCount(const QModelIndex& parent = {}) const override;
    // The row of the set at a shown row.
    int sourceRow(int row) const { return order_.at(size_t(row)); }
    // All rows read, shown or not.
    int totalRows() const { return int(current_.size()); }
    // The current value (with its pending edit), the value read, and the key.
    QVariant value(int row, int column) const;
    QVariant original(int row, int column) const;
    QVariant key(int row) const;
    // The value as the grid shows it: empty for Null, numbers in the user's form.
    static QString displayText(const QVariant& v);

    // Edits a cell: the new value is pending until save() or cancelPending().
    // Setting the value read makes the cell unchanged again.
    void setValue(int row, int column, const QVariant& v);
    bool isChanged(int row, int column) const;
    bool hasPending() const { return !originals_.isEmpty(); }
    // Every pending edit discarded; the cells show the values read again.
    void cancelPending();

    // ---- filter and sort, in memory
    // One text per shown column; a row is shown when, for every column with a
    // text that is not blank, its shown value begins with that text (without
    // regard to case; "*" and "%" stand for any run of characters). An empty
    // list shows every row. The rows shown are chosen again only here and in
    // setSort, as a recordset filter would: an edit does not hide its row.
    void setFilter(const QStringList& perColumn);
    const QStringList& filter() const { return filter_; }
    // Sorts the rows (the filtered ones stay filtered) by a column's current
    // value: nulls first, numbers as numbers, texts without case; stable.
    void setSort(int column, bool descending);

    // ---- writing back
    struct Target {
        QString table;        // owner-qualified table, e.g. zv.tsl_DatasheetMgr
        QString keyField;     // the key column of that table (the loaded key)
        // A further condition every update must meet (e.g. the row lies in
        // the user's segregation), with its bound values; empty for none.
        QString guard;
        QVariantList guardParams;
        // The shown column whose value names a row in a conflict report.
        QString labelField;
        // The columns read with the list (shown or hidden) whose values a
        // row must still hold to be written, besides the changed ones: the
        // version the user saw.
        QStringList versionFields = {};
        // The columns that name a row's last save, for a row left unwritten
        // (empty: the table keeps none).
        QString savedByField = {}, savedAtField = {};
    };
    // Writes every pending row still as read in one transaction (see above)
    // and answers the rows left. The written values become the values read;
    // a row left shows what is stored now, its edits dropped. Throws
    // platform::DbException when the database refuses a statement or the
    // commit; then nothing is written and every edit is still pending. No
    // event processing happens inside.
    SkippedRows save(platform::Database& db, const Target& target);
    // The same in parts: the pending edits as they stand; after a run that
    // succeeded, the values written become the values read (the cells
    // edited since keep their newer edits pending) and the rows the run
    // left take what is stored.
    BatchWrite pendingWrite(const Target& target) const;
    void markWritten(const BatchWrite& written, const SkippedRows& skipped = {});
    // The number of rows with pending edits.
    int pendingRows() const;
    // Every row, shown or not, with a pending edit of a shown column: its
    // key, the value read and the pending value, in row order.
    struct PendingCell {
        QVariant key, original, value;
    };
    QList<PendingCell> pendingIn(int column) const;

    // ---- QAbstractTableModel
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

Q_SIGNALS:
    // A cell was edited through the grid (not through setValue).
    void edited(int row, int column);

private:
    int dataColumn(int column) const { return shown_.at(column); }
    void rebuild();
    void clearAll();
    // The value a cell was read with (its pending edit aside).
    const QVariant& readValue(int sourceRow, int dataColumn) const;

    QStringList fields_;                    // every column read
    std::vector<int> shown_;                // data column of each shown column
    int keyColumn_ = -1;                    // data column of the key
    // One copy of the rows: the current values; a cell with a pending edit
    // keeps the value it was read with beside it, by (row << 16) | data column.
    QList<platform::RowSet::Row> current_;
    QHash<qint64, QVariant> originals_;
    QStringList captions_;
    QSet<int> editable_;
    int checkColumn_ = -1;
    QHash<int, QColor> background_;
    QSet<int> wholeTextTip_;
    QHash<int, int> maxLength_;
    QStringList filter_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    // Every row in the order of the sort, made again only when the sort or
    // a value in the sort column changes: a filter narrows it.
    std::vector<int> sorted_;
    bool sortStale_ = true;
    std::vector<int> order_;
};

} // namespace tsl::library
