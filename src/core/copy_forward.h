#pragma once
// Copy-forward of a calibration save: which fields of the asset's current
// records (inventory, current calibration, location and repair records,
// customer) a new calibration record receives, the one statement that
// fetches them for an asset, and the fetched values as an SQL value list.
//
// The lists are values that the calibration of one window keeps:
//   CopyFromColumns  "I4203,C2350"   source columns, field-number order
//   CopyToColumns    "C2355,C2350"   target columns of the calibration record
//   CopyValues       "'Fluke', NULL" one literal per source column
//   CopyValueList    the same values typed, for bound parameters
#include <QString>
#include <QVariant>

namespace tsl::core {

// The column of a field number with its table letter in front: "42" I
// (inventory), "23" C (calibration), "28" L (location), "32" R (repair),
// "46" K (customers); any other text unchanged.
QString copyColumnOf(const QString& fieldNumber);

struct CopyColumns {
    QString CopyFromColumns;   // source columns, joined by ","
    QString CopyToColumns;     // target columns of the calibration record
};
struct CopyValues {
    QString CopyValues;        // SQL literals of one asset, joined by ", "
    QVariantList CopyValueList;   // the same values, typed, for bound parameters
};

// The column lists from the calibration form's field definitions
// (CustomFields: not suppressed, form 8, scopy not OFF), leaving out the
// fields the calibration save writes itself and those of
// AppOptions.SaveFormFields. Leaves CustomFields unfiltered, sorted by
// fldnum. Empty lists after a failure (reported).
CopyColumns Get_sCopy_Flds();

// The SELECT statement that fetches the listed columns of the asset's current
// records: one row for an asset of the user's inventory, with Null where the
// asset has no such record (or its table has no such column). The asset's
// mtag is bound as the statement's one parameter, placed in *params.
// Empty for a blank column list, or (after the message "No MTAG") for an
// asset missing from the asset directory.
QString MakeQuery(const QString& assetNumber, const QString& columnList, QVariantList* params = nullptr);

// Trims the asset number in place and gives the values of the source
// columns `copyFromColumns` from the asset's current records: always one
// value per entry, NULL where there is no source value; nothing for an empty
// list.
CopyValues Get_sCopy_Values(QString& assetNumber, const QString& copyFromColumns);

} // namespace tsl::core
