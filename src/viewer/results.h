#pragma once
// The data side of a results viewer window: the asset list with its
// calibration counts, an asset's calibration dates (each with its record's
// key), the resolution of an asset and a date entry to one calibration, the
// run of a view for it and the rows as the grid shows them. Everything runs
// on the session's connection (core::session().MainConnection).
#include "platform/rowset.h"
#include "viewer/view_sql.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsl::viewer {

// A value the results keep as text with "." as its point, in the user's
// form: the number that begins the text ("40.00800", "4.020  mA", a value
// with its unit as the views join them, two blanks between) written with
// `decimalSymbol` and one blank before its unit ("4,020 mA"), none after it
// where no unit follows; any other text as it is.
QString shownNumber(const QString& stored, const QString& decimalSymbol);
// The number a cell reads as: the number that begins its text, with "." or
// `decimalSymbol` as its point, alone or followed by a blank and anything
// ("4,020  mA", "1.00 (as-found)"); nullopt for any other text.
std::optional<double> cellNumber(const QString& text, const QString& decimalSymbol);

// Rows of a result set as a grid shows them: a Null value as an empty cell,
// a number in the user's form (core::globals().DecimalSymbol). The order is
// the set's own: a sort reorders the rows themselves, so that every later
// reader (the clipboard copies) sees them in that order.
class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the rows; headings (when given, one per column) replace the
    // column names as the headers. numberColumns (when given, one per
    // column) marks the columns that keep numbers as texts with "." as the
    // point (shownNumber); a value of a number type is a number in any column.
    void setResult(platform::RowSet rows, const QStringList& headings = {}, const QList<bool>& numberColumns = {});
    // No rows and no columns.
    void clear();
    bool isEmpty() const { return rows_.columnCount() == 0; }
    const platform::RowSet& rows() const { return rows_; }
    // The heading of a column (its field name).
    QString heading(int column) const;
    // The text of a value as stored: empty for Null.
    static QString text(const QVariant& v);
    // The text of a cell as shown and copied: its numbers in the user's form.
    QString text(int row, int column) const;

    // A stable sort of the rows by one column, as a spreadsheet sorts:
    // ascending, the blank cells first, then the cells that read as numbers
    // (cellNumber) by value, then the other texts; descending the reverse.
    void sortRows(int column, bool descending);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.rowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_.columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    platform::RowSet rows_;
    QStringList headings_;
    QList<bool> numberColumns_;
};

// The clipboard text of the results (ResultsGridText): a line of field
// names joined by Tabs, a line of "=" runs as long as each name, then one
// line per record; every line ends with CR LF and a Null value is empty.
// The whole set: values joined by Tabs, and one more CR LF at the end.
QString allCellsText(const ResultsModel& model);
// Columns first to last of the given rows: every value followed by a Tab,
// nothing after the last record's line.
QString selectedCellsText(const ResultsModel& model, int firstColumn, int lastColumn, const QList<int>& rows);

// One entry of a date list: its text and the key of its record.
struct CalDate {
    QString text;
    QString ctag;
};

// What the asset text names.
struct AssetCheck {
    QString mtag;                // empty: no such asset in the asset directory
    bool visible = false;        // the user's segregation shows the asset
    int calibrationCount = 0;    // records of the asset that the user's segregation shows
    QString currentCtag;         // the key of its current record there; empty when none
};

// What a request for one calibration's results gave.
struct ResultsOutcome {
    enum Kind {
        Rows,             // rows (possibly none) in `rows`
        NoCurrentRecord,  // "Most Recent" while no record of the asset is marked current
        RecordGone,       // the chosen date's record is no longer stored
        ViewRefused,      // a user view whose query is not the builder's form
        ViewFailed,       // the database refused the view's query (a column dropped): see `cause`
    } kind = Rows;
    QString ctag;
    QString cause;              // ViewFailed: the database's own words
    platform::RowSet rows;
    QStringList headings;       // empty: the field names
    QList<bool> numberColumns;  // per column: it keeps numbers (holdsNumbers)
};

class ResultsLoader {
public:
    // The asset list: I4201, I4202, I4203 and "Cal count" (records with a
    // calibration date) of every asset the user's segregation shows, by
    // asset number.
    platform::RowSet assetList();
    // The asset's calibration records, newest first: "date @ time" and key.
    QList<CalDate> calibrationDates(const QString& mtag);

    // The asset's key, the number of its calibration records and its current
    // record, in one statement (on a server each statement costs round trips).
    AssetCheck checkAsset(const QString& assetNumber);

    // The statement of a view: a built-in view's text as it is, a user view's
    // only when it reads as the builder's form (nullopt otherwise).
    std::optional<ViewStatement> statementFor(const QString& viewSql, bool builtIn);

    // The rows of the view for the asset's calibration named by `ctag`; an
    // empty key means its current record ("Most Recent"). A query the
    // database refuses is ViewFailed with the database's words; a server
    // gone or busy throws, as any statement does.
    ResultsOutcome load(const QString& mtag, const QString& ctag, const QString& viewSql, bool builtIn);

    // The columns of the results table from the catalogue, in order (read
    // once per loader).
    const QStringList& resultsColumns();

private:
    std::optional<QStringList> catalogue_;
    // The last check, for the load of its current record that follows it.
    std::optional<AssetCheck> lastCheck_;
};

} // namespace tsl::viewer
