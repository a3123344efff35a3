#pragma once
// The worksheet of one calibration: one row per datasheet step, 19 fixed
// columns with the step's data, then an As-Found and an As-Left reading column
// per unit under test; beside it the per-cell marks, notes, averaging counts
// and standard deviations. Each calibration window owns one Worksheet, so two
// windows never share readings, marks or the datasheet they calibrate against.
//
// This class holds the data, the column layout and the judging and counting
// rules, laid out from the datasheet it was given (ds::Datasheet): judging
// reads the step's type and numbers, never the texts shown. It reaches the
// buttons of its window through a WorksheetView; WorksheetGrid
// (ui/worksheet_grid.h) shows it in two panes and turns the grid's events
// into calls of the procedures here.
#include "datasheet/model.h"
#include "platform/prompter.h"
#include "worksheet/grid.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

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

// The reading of a check step, as the results keep it in every language;
// the worksheet shows it in the user's.
inline const QString CheckedReading = QStringLiteral("Checked");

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

// The datasheet a worksheet was loaded from, kept with the worksheet (not in
// the process-wide records) so that a window's save reads its own datasheet.
struct LoadedDatasheet {
    QString DatasheetName;
    QString DatasheetVersion;
    QString DatasheetID;
    int SaveCount = 0;
    bool UUTMeasures = true;
};

// The commands of the window around a worksheet that it enables and disables.
enum class WsCommand {
    Save,          // cmd_PopSave "&Save"
    Hibernate,     // cmd_SavePartial "H&ibernate"
    Reports,       // cmd_reports
    UpdateDB,      // cmd_UpdateDB
    New,           // cmd_New
    AsLeft,        // cmd_AsLeft
    SetActual,     // cmdSetActual
    Average,       // cmd_Average
    Comments,      // cmd_Comments
    Tabs,          // the tab strip of the calibration window
};

// What the worksheet asks of the window around it. Every call has a harmless
// default, so that a worksheet runs without a window (tests, batch use).
class WorksheetView {
public:
    virtual ~WorksheetView() = default;
    virtual void setCommandEnabled(WsCommand command, bool enabled) {}
    // The instructions button: enabled, and checked (pressed) or not.
    virtual void setInstructionsButton(bool enabled, bool checked) {}
    // The instructions pane under the grid shown or hidden.
    virtual void showInstructions(bool show) {}
    // Puts RTF text, or the contents of an .rtf or .txt file, into the pane
    // read-only; false when it could not.
    virtual bool setInstructionsRtf(const QString& rtf) { return false; }
    virtual bool loadInstructionsFile(const QString& path) { return false; }
    // Empties the pane.
    virtual void clearInstructions() {}
    // Closes the calibration window (a datasheet without steps).
    virtual void closeWindow() {}
    // The context-menu items of the As-Left column shown or hidden.
    virtual void setAsLeftMenuVisible(bool visible) {}
    // Enables or disables the whole window (Enable_Controls).
    virtual void enableControls(bool enabled) {}
    // The label that names the datasheet in use.
    virtual void setDatasheetLabel(const QString& text) {}
    // Gives the asset-number box the focus when it is shown.
    virtual void focusAssetNumber() {}
};

class Worksheet : public QObject {
    Q_OBJECT
public:
    explicit Worksheet(QObject* parent = nullptr);

    // The window this worksheet reports to (not owned; nullptr: none).
    void setView(WorksheetView* view) { view_ = view ? view : &defaultView_; }
    WorksheetView& view() { return *view_; }

    // ---- The tables, each (row, column) --------------------------------------
    // The cell texts, the marks (PassFail), the notes (CellNotes), the
    // averaging counts (NumMeas) and standard deviations (SDev).
    int tableRows() const { return cells_.rows(); }
    int tableCols() const { return cells_.cols(); }
    const QVariant& cell(int r, int c) const { return cells_.at(r, c); }
    QString note(int r, int c) const { return textOf(notes_, r, c); }
    void setNote(int r, int c, const QString& text) { notes_.set(r, c, text); }
    int numMeas(int r, int c) const { return numMeas_.at(r, c); }
    void setNumMeas(int r, int c, int n) { numMeas_.set(r, c, n); }
    QString sDev(int r, int c) const { return sDev_.at(r, c); }
    void setSDev(int r, int c, const QString& s) { sDev_.set(r, c, s); }
    // Empties a reading cell: text, mark, note and averaging count.
    void clearReading(int r, int c);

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

    // ---- Layout ------------------------------------------------------------
    const std::vector<ColumnSpec>& columns() const { return columns_; }
    ColumnSpec& column(int c) { return columns_.at(size_t(c)); }
    int columnCount() const { return int(columns_.size()); }
    bool isReadingColumn(int c) const { return c >= FirstUUTCol && c < columnCount(); }
    bool isAsLeftColumn(int c) const;
    bool isAsFoundColumn(int c) const;
    // Whether a column is shown in pane 1 (the readings).
    bool shownInUnitPane(int c) const;
    // The actual values of the steps are being typed (the Actual column is
    // open in the steps' pane): no reading may change and nothing may be
    // saved until the values are applied to the steps.
    bool typingActuals() const {
        return columnCount() > WsCol::Actual && columns_[size_t(WsCol::Actual)].visible[0];
    }

    // Fresh tables (one empty row) and the 19 fixed columns.
    void Init_Worksheet_Columns();
    // A column pair and table columns per asset number, in order.
    void Add_UUT_Columns(const QStringList& assetNumbers);
    // Shows the As-Left column of the unit whose As-Found column is given.
    void Add_AsLeftColumn(int asFoundCol);
    void Clear_Column(int col);
    // Removes every unit column and empties the tables.
    void Clear_All_UUT();
    // A new number of rows: cell texts, marks and notes inside the new shape
    // stay, the averaging tables start empty; rows added at the end have no
    // step (a calibration that had more steps than the datasheet now has).
    void reshapeRows(int rows);

    // ---- Loading -----------------------------------------------------------
    // The font the Limits texts are measured in (the grid's).
    QFont measureFont;
    // The datasheet's name as chosen on the Setup tab (lbl_DatasheetToUse).
    QString DatasheetToUse;
    // Reads the RTF text of an instruction document by its key; nullopt when
    // it is not stored. Load_Datasheet points it at the database.
    std::function<std::optional<QString>(const QString&)> documentReader;
    // Called by Load_Datasheet with the datasheet it read, before anything
    // is laid out: false refuses it, and the load fails with none of its
    // steps laid out (the caller says why). Empty: every datasheet is taken.
    std::function<bool(const ds::Datasheet&)> acceptDatasheet;
    // Reads the datasheet (by key, else by name) through the store and lays
    // its steps out. unitCount sizes the averaging tables. Returns false when
    // it failed (not stored, a database error), acceptDatasheet refused it
    // or the datasheet has no steps.
    // A datasheet holding a value a calibration cannot use (a limit "abc",
    // a test type 10: ds::unusableForCalibration) is refused the same way,
    // with none of it laid out: the notice that names each value is left in
    // LoadRefusal for the caller to show once the load has ended.
    bool Load_Datasheet(const QString& chosenDatasheetId, const QString& datasheetName, int unitCount);
    std::optional<platform::MessageRequest> LoadRefusal;
    // The part of the load after the datasheet was read (also used by tests
    // and by a load without a database): lays the worksheet out from it.
    // Returns false when there are no steps.
    bool layOut(const ds::Datasheet& datasheet, int unitCount);
    // Fills one worksheet row from a step; returns its Limits text.
    QVariant fillStepRow(int r, const ds::Step& step);
    // The step of a row, as the datasheet holds it (out of range: an empty
    // step).
    const ds::Step& step(int r) const;
    // Width of the Limits column (twips) after the last load.
    int limitsWidth() const { return columns_[WsCol::Limits].width[0]; }

    // ---- Reading cells -----------------------------------------------------
    int rowCount() const { return cells_.rows(); }
    // The test type of a row (-1 when it has none).
    int rowType(int r) const { return int(step(r).type); }
    QString cellText(int r, int c) const { return textOf(cells_, r, c); }
    // Writes a cell's text (every write of a reading goes through here so
    // that completeness is known without scanning the sheet).
    void setCellText(int r, int c, const QVariant& v);
    void setMark(int r, int c, const QString& mark);
    QString mark(int r, int c) const { return textOf(marks_, r, c).toLower(); }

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
    bool hasNote(int r, int c) const { return !note(r, c).trimmed().isEmpty(); }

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
    void applyInstructions(const ds::InstLinkType& link);
    void resizeTables(int rows, int cols);
    bool requiredMissing(int r, int c) const;
    void recountMissing();
    void updateMissing(int r, int c);

    WorksheetView defaultView_;
    WorksheetView* view_ = &defaultView_;
    Grid<QVariant> cells_;     // WorksheetArray
    Grid<QVariant> marks_;     // PassFail
    Grid<QVariant> notes_;     // CellNotes
    Grid<int> numMeas_;        // NumMeas
    Grid<QString> sDev_;       // SDev
    std::vector<ds::Step> steps_;   // the datasheet's steps, one per row
    std::vector<ColumnSpec> columns_;
    // One flag per (row, unit): As-Found cell required and not filled.
    std::vector<char> missingFlags_;
    int missing_ = 0;
};

// A reading as the results table keeps it and as its cell shows it: the
// one place where one becomes the other. A number reading of a number step
// (types 1 to 3) is kept with "." and shown with the user's decimal symbol
// (a calibration hibernated in one language is resumed in another); every
// other reading (an answer, "Checked", a text, "N/A") is the same in both.
// A stored text that is no number in the stored form is shown as it is.
QString shownReading(int testType, const QString& stored);
QString storedReading(int testType, const QString& shown);

// Numbers as judging reads them, exactly: in a "," locale every "." is
// turned into "," first, then the text is read in the user's notation
// (platform::Decimal::read), so that a stored number and a typed one read
// alike.
std::optional<platform::Decimal> readJudgedNumber(const QString& text);

} // namespace tsl::ws
