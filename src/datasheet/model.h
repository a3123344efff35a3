#pragma once
// The datasheet held by the designer: its header record (DS_Info), its
// instruction link (InstLink) and its step rows (StepArray). There is one of
// each for the whole process, since the designer is modal and edits one
// datasheet at a time; each is reached through one accessor so that tests can
// set and reset it (resetModelState()).
//
// Numbers: the database keeps the number texts of a step with "." as decimal
// point; while the designer shows them they carry the user's DecimalSymbol.
// SetDecimalSymbol / ResetDecimalSymbol convert between the two forms by plain
// character replacement (nothing is parsed or reformatted).
#include "platform/xarray.h"

#include <QDateTime>
#include <QString>
#include <array>

namespace tsl::ds {

// ---------------------------------------------------------------------------
// Header record

struct DS_InfoType {
    QString DatasheetName = QStringLiteral("Untitled");
    QString Manufacturer;
    QString Model;
    QString Description;
    QString Interval = QStringLiteral("12");
    QString IntervalType = QStringLiteral("M");   // "D", "W", "M" or "U"
    QString Status;
    QString Author;                              // default: UserFullName
    QString Version = QStringLiteral("1.0");
    // Times this datasheet was saved. Kept as a full integer (the stored
    // column is one), so a much-saved datasheet does not wrap around.
    int SaveCount = 0;
    QDateTime VersionDate;                       // invalid = null
    bool Approved = true;
    QString Approver;                            // default: LoginUser
    QDateTime ApprovedDate;                      // date without time; invalid = null
    bool AllowHibernation = false;
    QString Comments;
    bool SaveCancelled = false;
    int DataSheetType = 0;                       // 0 standard, 1 transducer
    bool HasID = false;
    bool UUTMeasures = true;
};

// The datasheet in the designer.
DS_InfoType& dsInfo();

// Sets every field that has a default to it (HasID is left alone): the version
// date is now, the approval date today without time, the author the logged-on
// user's full name and the approver the log-in user id.
void Clear_DS_InfoType();

// ---------------------------------------------------------------------------
// Instruction link

enum InstTypeCode : int { InstNone = 0, InstDocument = 1, InstFile = 2, InstWeb = 3 };

struct InstLinkType {
    int Cancelled = 0;      // answer of the instruction-type dialog: -1 cancelled, 0 chosen
    int InstType = InstNone;
    // Document: its title (the stored form holds the Document_ID instead);
    // file: the full path; web: the address; none: empty.
    QString InstSource;
};

InstLinkType& instLink();

// ---------------------------------------------------------------------------
// Step rows

// The thirteen columns of a step row.
namespace Col {
constexpr int TestStep = 0;
constexpr int TestDesc = 1;
constexpr int TestType = 2;
constexpr int InputValue = 3;    // transducer datasheets: input applied
constexpr int InputUnits = 4;    // transducer datasheets: units of the input
constexpr int TestValue = 5;     // nominal, or the question / check text
constexpr int Units = 6;
constexpr int LowLimit = 7;
constexpr int HighLimit = 8;
constexpr int Resolution = 9;    // decimal places of the readings, digits only
constexpr int TUR = 10;
constexpr int Uncertainty = 11;
constexpr int Spare = 12;        // never loaded or saved
} // namespace Col
constexpr int StepColumnCount = 13;

// Grid captions of columns 0 to 11 (column 12 is not shown).
extern const std::array<const char*, StepColumnCount> StepColumnCaptions;
// The stored column of tsl_DatasheetDetails for columns 0 to 11; empty for 12.
extern const std::array<const char*, StepColumnCount> StepStoredColumns;

// Test-type codes: the position of the text in the designer's test-type list.
enum TestType : int {
    BlankLine = 0,
    BetweenPasses = 1,
    LessThanPasses = 2,
    GreaterThanPasses = 3,
    Ypasses = 4,
    Yfails = 5,
    Check = 6,
    Label = 7,
    BoldLabel = 8,
    EnterText = 9,
};
constexpr int TestTypeCount = 10;

// The designer's test-type list texts, by code.
extern const std::array<const char*, TestTypeCount> TestTypeListTexts;

// True for the numeric types 1, 2 and 3.
constexpr bool isNumericType(int code) {
    return code == BetweenPasses || code == LessThanPasses || code == GreaterThanPasses;
}

// The code held in a type cell, compared as a number (the text "1" is code 1);
// -1 when the cell holds nothing that reads as a whole number.
int testTypeCode(const QVariant& cell);

// Whether a step of the given type uses a column (beside 0 to 2, which every
// type uses). Columns 3 and 4 count only on transducer datasheets.
bool typeUsesColumn(int code, int col, bool transducer);

// The designer's step array: rows by the thirteen columns, counted from 0.
// Row r is step r and is stored with Row = r.
//
// A cell that was never written holds the empty text; only the load puts Null
// into a cell, where the stored column is null. So the shape-changing calls
// below fill new cells with the empty text (they hide XArray's, which give
// Null).
class StepArray : public platform::XArray {
public:
    StepArray() = default;
    StepArray(int rows, int cols) { redim(rows, cols); }
    void redim(int rows, int cols);
    void resize(int rows, int cols);
    void insertRow(int r);
    // Appends one row of empty cells; returns its index.
    int appendRow() { insertRow(rows()); return rows() - 1; }
    // The test-type code of a row (-1 when unreadable).
    int testType(int row) const { return testTypeCode(at(row, Col::TestType)); }
    // One row of type 1, every other cell empty: a new datasheet.
    void makeNew();
};

StepArray& stepArray();

// True when the datasheet is an untouched new one: the texts of columns 1 to
// 12 of row 0, joined and trimmed, are exactly "1". False after an error.
bool BlankDataSheet();

// Stored form to local form: "." becomes DecimalSymbol in the number cells.
// Rows of type 1-3: column 5, and column 3 when it holds a value; every row:
// columns 7, 8, 10 and 11 when they hold a value.
void SetDecimalSymbol();

// Local form to stored form, rows of type 1-3 only: column 5 and each of
// columns 3, 7, 8, 10, 11 that holds a value get DecimalSymbol back to ".".
void ResetDecimalSymbol();

// Whether a cell "holds a value" for the conversions: not Null and not the
// empty text.
bool holdsValue(const QVariant& cell);

// Back to a fresh start of the process: default header (as constructed, not
// Clear_DS_InfoType), empty instruction link, empty step array. For tests.
void resetModelState();

} // namespace tsl::ds
