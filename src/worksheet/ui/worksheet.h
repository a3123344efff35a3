#pragma once
// The worksheet of one calibration: one row per datasheet step, 19 fixed
// columns with the step's data, then an As-Found and an As-Left reading column
// per unit under test; beside it the per-cell marks, notes, averaging counts
// and standard deviations. Each calibration window owns one Worksheet, so two
// windows never share readings, marks or the datasheet they calibrate against.
//
// This class holds the data, the column layout and the judging and counting
// rules; WorksheetGrid (worksheet_grid.h) shows it in two panes and turns the
// grid's events into calls of the procedures here.
#include "platform/xarray.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QWidget;

namespace tsl::ws {

// The fixed columns (numbers are fixed; every worksheet procedure uses them).
namespace WsCol {
constexpr int TestStep = 0;
constexpr int TestDesc = 1;
constexpr int TInput = 2;           // transducer input, local decimal symbol
constexpr int TUnits = 3;
constexpr int TransducerInput = 4;  // input value and units, for display
constexpr int Scaled = 5;
constexpr int Tnominal = 6;         // nominal as stored ("." decimal point)
constexpr int Tunits = 7;
constexpr int TestValue = 8;        // nominal and units, for display
constexpr int Actual = 9;           // actual applied value (the nominal until set)
constexpr int LowLimit = 10;        // as stored
constexpr int HighLimit = 11;       // as stored
constexpr int Limits = 12;          // limits for display
constexpr int TestType = 13;
constexpr int M = 14;
constexpr int B = 15;
constexpr int Res = 16;             // decimal places of readings, as text
constexpr int TUR = 17;
constexpr int MU = 18;
} // namespace WsCol
constexpr int BaseColumnCount = 19;

// The marks of a reading cell in PassFail (always compared lower-cased).
namespace Mark {
inline const QString Pass = QStringLiteral("pass");
inline const QString Fail = QStringLiteral("fail");
inline const QString Checked = QStringLiteral("checked");
inline const QString NA = QStringLiteral("n/a");
} // namespace Mark

// Tags of the reading columns.
inline const QString AsFoundTag = QStringLiteral("As Found");
inline const QString AsLeftTag = QStringLiteral("as-left");

// How one column shows in the two panes: pane 0 holds the step's data, pane 1
// the readings. Widths are in twips (1440 to the inch).
struct ColumnSpec {
    QString caption;
    QString tag;
    int width[2] = {1200, 1200};
    bool visible[2] = {false, false};
    bool resizable[2] = {false, false};
    bool takesCursor[2] = {false, false};
    bool locked = true;
    bool centredHeading = true;
    bool centredText = false;
    bool bold = false;
    bool cellStyles = false;
    QColor background;        // invalid: the grid's default (white)
    QColor textColour;        // invalid: default
};

// A plain two-dimensional array indexed (column, row), re-created with given
// upper bounds; reads outside give the default value, writes outside are
// ignored.
template <typename T>
class ColRowArray {
public:
    void recreate(int lastCol, int lastRow, const T& fill = T()) {
        cols_ = lastCol < 0 ? 0 : lastCol + 1;
        rows_ = lastRow < 0 ? 0 : lastRow + 1;
        cells_.assign(size_t(cols_) * size_t(rows_), fill);
    }
    int upperCol() const { return cols_ - 1; }
    int upperRow() const { return rows_ - 1; }
    bool inRange(int col, int row) const { return col >= 0 && row >= 0 && col < cols_ && row < rows_; }
    T get(int col, int row) const { return inRange(col, row) ? cells_[size_t(col) * rows_ + row] : T(); }
    void set(int col, int row, const T& v) {
        if (inRange(col, row)) cells_[size_t(col) * rows_ + row] = v;
    }

private:
    int cols_ = 0;
    int rows_ = 0;
    std::vector<T> cells_;
};

// The stored datasheet as the worksheet reads it: the header row of
// tsl_DatasheetMgr and the step rows of tsl_DatasheetDetails (Null kept).
struct StoredHeader {
    QVariant DatasheetName, Version, Datasheet_ID, UUTmeasures, datasheet_type, Inst_Type,
        Inst_Source, AllowHibernation;
};
struct StoredStep {
    QVariant Test_Type, Test_Step, Test_Desc, Nominal, SourceNominal, SourceUnits, Units,
        Low_Limit, High_Limit, TUR, Resolution, MeasUnc;
};

// The datasheet a worksheet was loaded from, kept with the worksheet (not in
// the process-wide records) so that a window's save reads its own datasheet.
struct LoadedDatasheet {
    QString DatasheetName;
    QString DatasheetVersion;
    QString DatasheetID;
    bool UUTMeasures = true;
};

// Window controls the worksheet enables, disables or fills. The window that
// embeds the worksheet points them at its own controls; any may stay null.
struct WorksheetControls {
    QPointer<QWidget> cmd_PopSave;       // "&Save"
    QPointer<QWidget> cmd_SavePartial;   // "&Hibernate"
    QPointer<QWidget> cmd_reports;
    QPointer<QWidget> cmd_UpdateDB;
    QPointer<QWidget> cmd_New;
    QPointer<QWidget> cmd_AsLeft;
    QPointer<QWidget> cmdSetActual;
    QPointer<QAbstractButton> chk_Instructions;
    QPointer<QLabel> lbl_DS_ID;
    QPointer<QWidget> tb_AssetNumber;
    QPointer<QWidget> TabStrip1;
    // The instructions pane shown or hidden under the grid (ShowInstructions).
    std::function<void(bool)> ShowInstructions;
    // Puts RTF text, or the contents of an .rtf or .txt file, into the pane
    // and makes it read-only; returns false when it could not.
    std::function<bool(const QString&)> setInstructionsRtf;
    std::function<bool(const QString&)> loadInstructionsFile;
    // Closes the calibration window (a datasheet without steps).
    std::function<void()> closeWindow;
    // Context-menu items the loader hides when As-Left readings are off.
    std::function<void(bool)> setAsLeftMenuVisible;
    // Enables or disables the whole window (Enable_Controls; the grid sets
    // it to its own window).
    std::function<void(bool)> enableControls;
};

class Worksheet : public QObject {
    Q_OBJECT
public:
    explicit Worksheet(QObject* parent = nullptr);

    // ---- The tables --------------------------------------------------------
    platform::XArray WorksheetArray;
    platform::XArray PassFail;
    platform::XArray CellNotes;
    ColRowArray<int> NumMeas;      // (column, row)
    ColRowArray<QString> SDev;     // (column, row)

    int FirstUUTCol = BaseColumnCount;
    int UUTCount = 0;

    // ---- Form-level values of the loaded datasheet -------------------------
    int DatasheetType = 0;         // 0 standard, 1 transducer
    int HibernationAllowed = 0;
    int InstructionKind = 0;
    QString InstructionSource;
    bool DatasheetLoaded = false;
    bool UnsavedReadings = false;
    qint64 CalStartTime = 0;       // msecs since epoch, when the load began
    LoadedDatasheet Loaded;
    // Asset number of each unit laid out, by unit index.
    QStringList UnitAssets;

    WorksheetControls controls;

    // ---- Layout ------------------------------------------------------------
    const std::vector<ColumnSpec>& columns() const { return columns_; }
    ColumnSpec& column(int c) { return columns_.at(size_t(c)); }
    int columnCount() const { return int(columns_.size()); }
    bool isReadingColumn(int c) const { return c >= FirstUUTCol && c < columnCount(); }
    bool isAsLeftColumn(int c) const;
    bool isAsFoundColumn(int c) const;
    // Whether a column is shown in pane 1 (the readings).
    bool shownInUnitPane(int c) const;

    // Fresh tables (one empty row) and the 19 fixed columns.
    void Init_Worksheet_Columns();
    // A column pair and table columns per asset number, in order.
    void Add_UUT_Columns(const QStringList& assetNumbers);
    // Shows the As-Left column of the unit whose As-Found column is given.
    void Add_AsLeftColumn(int asFoundCol);
    void Clear_Column(int col);
    // Removes every unit column and empties the tables.
    void Clear_All_UUT();

    // ---- Loading -----------------------------------------------------------
    // The font the Limits texts are measured in (the grid's).
    QFont measureFont;
    // The datasheet's name as chosen on the Setup tab (lbl_DatasheetToUse).
    QString DatasheetToUse;
    // Reads the RTF text of an instruction document by its key; nullopt when
    // it is not stored. Load_Datasheet points it at the database.
    std::function<std::optional<QString>(const QString&)> documentReader;
    // Reads the datasheet (by key, else by name) and lays its steps out.
    // unitCount sizes the averaging tables. Returns false when it failed (the
    // header not found, a database error) or the datasheet has no steps.
    bool Load_Datasheet(const QString& chosenDatasheetId, const QString& datasheetName, int unitCount);
    // The part of the load after the rows were read (also used by tests and
    // by the load without a database): fills the worksheet from the rows.
    // Returns false when there are no steps.
    bool layOut(const StoredHeader& header, const std::vector<StoredStep>& steps, int unitCount);
    // Fills one worksheet row from a step row; returns its Limits text.
    QVariant fillStepRow(int r, const StoredStep& step);
    // Width of the Limits column (twips) after the last load.
    int limitsWidth() const { return columns_[WsCol::Limits].width[0]; }

    // ---- Reading cells -----------------------------------------------------
    int rowCount() const { return WorksheetArray.rows(); }
    int rowType(int r) const;
    QString cellText(int r, int c) const { return WorksheetArray.text(r, c); }
    // Writes a cell's text (every write of a reading goes through here so
    // that completeness is known without scanning the sheet).
    void setCellText(int r, int c, const QVariant& v);
    void setMark(int r, int c, const QString& mark);
    QString mark(int r, int c) const { return PassFail.text(r, c).toLower(); }

    // ---- Judging -----------------------------------------------------------
    // Judges the committed text of a reading cell and stores the tidied entry
    // (returns the mark afterwards). Reports its own errors.
    QString judgeCell(int r, int c);
    // Every required As-Found cell filled (with a number where the step takes
    // one).
    bool allRequiredEntered() const;
    int missingRequiredCount() const { return missing_; }

    // ---- Verdicts and counts ----------------------------------------------
    bool Column_Passed(int col) const;
    bool AsLeft_Passed(int col) const;
    bool PassedOverall(int asFoundCol) const;
    bool IveGotData(int col) const;
    int TotalPasses(int asFoundCol) const;
    int TotalFails(int asFoundCol) const;
    int TotalMarginal(int asFoundCol) const;
    int TotalAdjustments(int asFoundCol) const;

    // Whether a cell carries a note (shown in the cell's style).
    bool hasNote(int r, int c) const { return !CellNotes.text(r, c).trimmed().isEmpty(); }

Q_SIGNALS:
    // The tables were re-shaped (rows or columns).
    void layoutReset();
    // Column captions, widths or visibility changed.
    void columnsChanged();
    // A cell's text, mark or note changed.
    void cellChanged(int row, int col);
    // A failed reading was committed with the beep option on.
    void failBeeped(int row, int col);

private:
    void applyInstructions(const StoredHeader& header);
    void resizeTables(int rows, int cols);
    bool requiredMissing(int r, int c) const;
    void recountMissing();
    void updateMissing(int r, int c);

    std::vector<ColumnSpec> columns_;
    // One flag per (row, unit): As-Found cell required and not filled.
    std::vector<char> missingFlags_;
    int missing_ = 0;
};

// Numbers as judging reads them: in a "," locale every "." is turned into ","
// first, then the text is read in the user's locale.
std::optional<double> readJudgedNumber(const QString& text);

} // namespace tsl::ws
