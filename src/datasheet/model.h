#pragma once
// The datasheet as the program keeps it: one value type that the designer
// edits, the store (datasheet/store.h) loads and saves, and the worksheet
// lays itself out from.
//
//   Datasheet
//     key       the Datasheet_ID it is stored under (empty: never saved)
//     header    DS_Info: name, maker, model, interval, version, approval ...
//     link      InstLink: the instructions it points the technician to
//     steps     StepArray: one Step per row of tsl_DatasheetDetails
//
// Texts are held as stored: numbers with "." as decimal point, and Null (the
// column holds no value) kept apart from the empty text. Beside the texts a
// step holds its test type as an enum and the numbers its texts read as, so
// that nothing downstream parses them again. The user's decimal symbol is
// applied only where a value is shown or typed (shownText, typeCell).
#include "platform/decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace tsl::ds {

// ---------------------------------------------------------------------------
// Header record

// The name of a datasheet not yet named, in the user's language.
QString untitledName();
// A datasheet's name as a window shows it: the name of one not yet named
// ("Untitled", given before the language was chosen) in the user's language.
QString shownName(const QString& name);
// A datasheet's interval as a window shows it, its type in words of the
// user's language ("12 months", "1 week"; an interval of type U, which sets
// no due date, "12, without a due date"); a type the program does not know
// stays as stored beside the number.
QString shownInterval(const QString& interval, const QString& type);

struct DS_InfoType {
    QString DatasheetName = untitledName();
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
    int DataSheetType = 0;                       // 0 standard, 1 transducer
    bool UUTMeasures = true;

    bool operator==(const DS_InfoType&) const = default;
};

// The header of a new datasheet: every field at its default, the version
// date now, the approval date today without time, the author the logged-on
// user's full name and the approver the log-in user id.
DS_InfoType newHeader();
// Sets the header to newHeader().
void Clear_DS_InfoType(DS_InfoType& header);

// ---------------------------------------------------------------------------
// Instruction link

enum InstTypeCode : int { InstNone = 0, InstDocument = 1, InstFile = 2, InstWeb = 3 };

struct InstLinkType {
    int InstType = InstNone;
    // Document: its title (the stored form holds the Document_ID instead);
    // file: the full path; web: the address; none: empty.
    QString InstSource;
    bool operator==(const InstLinkType&) const = default;
};

// ---------------------------------------------------------------------------
// Steps

// The thirteen columns of a step row, as the designer's grid shows them.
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

// Test types: the position of the text in the designer's test-type list and
// the stored Test_Type. NoType: the type cell holds nothing that reads as a
// whole number.
enum TestType : int {
    NoType = -1,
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

// A text as stored; nullopt is Null.
using StoredText = std::optional<QString>;

// A stored number text read as the exact number it writes: the stored form
// alone, "." as the decimal point (platform::Decimal::read); nullopt when it
// holds no number in that form (Null, "", "abc", "NaN", "0x10", "1,5").
std::optional<platform::Decimal> storedNumber(const StoredText& text);

// One step.
struct Step {
    StoredText label;         // Test_Step
    StoredText description;   // Test_Desc
    TestType type = NoType;   // Test_Type
    StoredText input;         // SourceNominal (transducer datasheets)
    StoredText inputUnits;    // SourceUnits
    StoredText value;         // Nominal: the nominal, or the question / check text
    StoredText units;         // Units
    StoredText low;           // Low_Limit
    StoredText high;          // High_Limit
    StoredText resolution;    // Resolution: decimal places of the readings
    StoredText tur;           // TUR
    StoredText uncertainty;   // MeasUnc
    StoredText spare;         // never stored
    // The test type as stored where it is none of the ten ("-1", "10",
    // Null as the empty text), as the load read it; nullopt when the type
    // is one of them or was set since. A save that would write the step
    // otherwise names it instead.
    StoredText unknownType;

    // The numbers the texts read as (storedNumber), kept up to date by
    // setCell: the input, the nominal, the two limits, exactly, and the
    // decimal places (a whole number of them, else none).
    std::optional<platform::Decimal> inputNumber;
    std::optional<platform::Decimal> nominal;
    std::optional<platform::Decimal> lowLimit;
    std::optional<platform::Decimal> highLimit;
    std::optional<int> decimals;

    // The cell of a grid column (Col): Null as a null QVariant, the type as
    // its code (the empty text for NoType), every other cell as its text.
    QVariant cell(int col) const;
    // Sets the cell of a grid column from a value (a null QVariant is Null;
    // the type cell takes a code or its text) and the numbers beside it.
    void setCell(int col, const QVariant& value);
    // Reads the numbers from the texts again.
    void updateNumbers();

    // Equal texts and types (the numbers follow from them).
    bool operator==(const Step& o) const;
};

// The steps of a datasheet, addressed by row and grid column as the designer
// edits them. Row r is step r and is stored with Row = r.
//
// A cell that was never written holds the empty text; only a load puts Null
// into a cell, where the stored column is null. So the shape-changing calls
// fill new rows with the empty text.
class StepArray {
public:
    StepArray() = default;
    StepArray(int rows, int cols) { redim(rows, cols); }

    int rows() const { return int(steps_.size()); }
    int cols() const { return StepColumnCount; }
    bool isEmpty() const { return steps_.empty(); }

    // `rows` new rows of empty cells (the column count is always 13).
    void redim(int rows, int cols = StepColumnCount);
    // Keeps the rows inside the new count and adds empty ones.
    void resize(int rows, int cols = StepColumnCount);
    void clear() { steps_.clear(); }
    // Inserts an empty row before row r (r == rows() appends).
    void insertRow(int r);
    void removeRow(int r);
    void swapRows(int a, int b);
    // Appends one row of empty cells; returns its index.
    int appendRow() { insertRow(rows()); return rows() - 1; }
    // One row of type 1, every other cell empty: a new datasheet.
    void makeNew();

    bool inRange(int r, int c) const { return r >= 0 && c >= 0 && r < rows() && c < StepColumnCount; }
    // The cell as Step::cell gives it; out of range reads give Null.
    QVariant at(int r, int c) const;
    // The cell as text; Null reads as the empty text.
    QString text(int r, int c) const;
    bool isNull(int r, int c) const { return at(r, c).isNull(); }
    // Writes a cell (the value as stored). A write outside the array is a
    // fault of the caller (checked in debug builds) and changes nothing.
    void set(int r, int c, const QVariant& v);
    void setNull(int r, int c) { set(r, c, QVariant()); }
    // The test-type code of a row (-1 when it has none).
    int testType(int row) const { return row >= 0 && row < rows() ? int(steps_[size_t(row)].type) : -1; }

    const Step& step(int r) const { return steps_.at(size_t(r)); }
    Step& step(int r) { return steps_.at(size_t(r)); }
    const std::vector<Step>& steps() const { return steps_; }
    std::vector<Step>& steps() { return steps_; }

    bool operator==(const StepArray& o) const { return steps_ == o.steps_; }

private:
    std::vector<Step> steps_;
};

// True when the steps are an untouched new datasheet: the texts of columns 1
// to 12 of row 0, joined and trimmed, are exactly "1".
bool BlankDataSheet(const StepArray& a);

// Whether a cell "holds a value" for the decimal rules: not Null and not the
// empty text.
bool holdsValue(const QVariant& cell);

// ---------------------------------------------------------------------------
// The local decimal symbol, applied only where values are shown or typed.

// The cell as the user sees it: in rows of type 1 to 3 the Test Value and
// (when it holds a value) the Input Value, and in every row the Low Limit,
// High Limit, TUR and Uncertainty (when they hold a value) show
// DecimalSymbol for "." (the Uncertainty only in the number it opens with,
// core::shownLeadingNumberText). Null stays Null.
QVariant shownCell(const StepArray& a, int r, int c);
QString shownText(const StepArray& a, int r, int c);

// Writes what the user typed into a cell: in rows of type 1 to 3 the Test
// Value and the Input Value, Low Limit, High Limit, TUR and Uncertainty
// (when they hold a value) take "." for DecimalSymbol (the Uncertainty only
// in the number it opens with, its words as typed). A type cell that
// makes a row numeric turns that row's number cells to the stored form.
void typeCell(StepArray& a, int r, int c, const QVariant& typed);

// ---------------------------------------------------------------------------
// The datasheet

// A number of a stored step as its column held it, where the load took it
// otherwise: written with a decimal comma, it is taken with a point (as an
// older program or database wrote it). Whoever cannot use the number so
// taken names it as it was stored.
struct StoredAs {
    int row = -1;
    int col = 0;          // the grid column (Col)
    QVariant stored;      // as the column held it (null: Null)
    bool operator==(const StoredAs&) const = default;
};

struct Datasheet {
    QString key;               // Datasheet_ID; empty: never saved
    DS_InfoType header;
    InstLinkType link;
    StepArray steps;
    // The values the load took otherwise than stored (empty for a datasheet
    // not loaded from the database).
    std::vector<StoredAs> storedAs;
};

} // namespace tsl::ds
