#pragma once
// A row of the asset product's results table (zv.results), and how one step
// of a worksheet and a unit's readings of it become its rows. The calibration
// window's save and the grower of large databases both build their rows here,
// so that a grown calibration is written exactly as a technician's would be.
//
// Everything here is plain values: the caller reads the step's cells and the
// readings from wherever it keeps them (numbers with "." as their decimal
// point) and judges the readings; the rows' columns and values follow.
#include "platform/decimal.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tsl::schema {

// One row of zv.results: its columns (lower case) and their values, in the
// order they are written.
struct ResultRow {
    QStringList columns;
    QVariantList values;

    void add(const QString& column, const QVariant& value) {
        columns << column;
        values << value;
    }
    bool has(const QString& column) const { return columns.contains(column.toLower()); }
    // The value of a column (a null QVariant when the row has none).
    QVariant value(const QString& column) const;
    QString text(const QString& column) const { return value(column).toString(); }
};

// A step as the worksheet shows it: its cells' texts, numbers with "." as
// their decimal point. An optional cell is one the worksheet leaves empty
// (Null), which the results table then takes as its default.
struct StepCells {
    int type = 0;                       // 0 a blank line, 1 to 9 as the datasheet's test types
    QString label;                      // the Test Step (never Null: "" for none)
    std::optional<QString> desc;        // Test Description
    QString units;                      // Units
    QString testValue;                  // the Test Value column: nominal and units
    std::optional<QString> nominal;     // the nominal value
    QString actual;                     // the actual value ("" for the nominal)
    QString low, high, resolution;      // the limits and the resolution's decimal places
    QString mask;                       // the display mask of the step's numbers
    QString input, inputUnits;          // a transducer's input value and units
    std::optional<QString> tur, uncertainty;
};

// A unit's reading of one step: its text as typed ("." as the decimal point
// for numbers), the worksheet's mark on it ("pass", "fail", "checked",
// "n/a" or none) and, for a number step, the exact number it was judged by.
struct StepReading {
    QString text;
    QString mark;
    std::optional<platform::Decimal> number;
};

// The share of its step's tolerance a reading uses: its deviation from the
// actual value over the room between the actual value and the limit on its
// side, both without sign and exact. No room (a limit on the actual value)
// is a share of 0. The worksheet's count of marginal readings and the result
// rows' condition and tol_err read the same share.
struct ToleranceShare {
    platform::Decimal used;
    platform::Decimal room;

    bool none() const { return room.isZero() || used.isZero(); }
    // Above 1: the reading is past its limit.
    bool beyond() const { return !none() && used > room; }
    // Marginal: at least 0.7 and at most 1, and above the adjustment
    // threshold (a share in [0.40, 0.99]).
    bool marginal(const platform::Decimal& threshold) const;
    // The share in percent, rounded half away from zero to two places.
    platform::Decimal percent() const;
};

// The adjustment threshold of a site that sets none: 70 %.
platform::Decimal defaultAdjustmentThreshold();

// What the rows of a unit share.
struct UnitRules {
    bool measures = true;            // the unit measures (UUTMeasures): the As-Left deviation's sign
    bool transducer = false;         // a transducer datasheet: number rows carry the input
    bool asLeftShown = false;        // the As-Left column is shown: steps judged in both are suffixed
    // The share of the tolerance above which a reading is marginal.
    platform::Decimal adjustmentThreshold = defaultAdjustmentThreshold();
};

// The As-Found row of a step and, when `leftRow` (the unit has an As-Left
// reading of it to write), its As-Left row. `left` is the As-Left cell
// whether or not it is written: a step judged in both columns is named
// apart in its two rows. Neither row has its number, its
// note, its averaging or its keys yet: finishRow() adds them.
struct StepRows {
    ResultRow found;
    std::optional<ResultRow> left;
};
StepRows stepRows(const StepCells& step, const StepReading& found, const StepReading& left, bool leftRow,
                  const UnitRules& rules);

// Adds a row's number in front and, after its columns, the note typed in
// its reading's cell (unless the row is a label's, whose remark is its
// text), the averaging of its reading (`numMeas` readings, their standard
// deviation `sdev`) and the keys of its unit and calibration record.
void finishRow(ResultRow& row, int rowNum, const QString& note, int numMeas, const QString& sdev, const QString& mtag,
               const QString& ctag);

} // namespace tsl::schema
