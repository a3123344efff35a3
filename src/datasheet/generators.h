#pragma once
// The step generators of the designer's two wizards:
//
// - the Test Wizard writes one step (DoSingleStep) or a range of steps
//   (DoMultiStep / CreateDataSheet) from an accuracy specification: percent
//   or ppm of the reading, percent or ppm of full scale and a floor;
// - the Transducer Wizard (CreateT_DataSheet) writes one step for every input
//   value of a range, scaling it linearly onto the output range.
//
// All arithmetic is done in 32-bit floats, as the wizards always did, and the
// numbers are written through the 7-significant-digit text of a float. The
// single step cuts its value and limits to the decimal places; the range
// generator rounds them (half away from zero). The panels belong to the
// designer window: it copies its boxes into the panel records below, calls
// the procedure and copies the boxes back (the procedures turn "." into the
// decimal symbol in them).
#include "datasheet/editor.h"

#include <QString>
#include <array>

namespace tsl::ds {

// The Test Wizard panel.
struct TestWizardPanel {
    // 0 reading (start value), 1 full scale (end value), 2 % or ppm of the
    // reading, 3 % or ppm of full scale, 4 floor value.
    std::array<QString, 5> Spec;
    QString tb_Places = QStringLiteral("2");   // least number of decimal places
    QString tb_Units;
    QString num_Step_Size;                     // multi-line mode only
    bool chK_PPM_Reading = false;
    bool chk_PPM_Range = false;
    bool chk_MultiLine = false;
};

// The Transducer Wizard panel.
struct TransducerPanel {
    // 0 input start, 2 output start, 4 output resolution, 5 input end,
    // 6 input step, 7 output end (also the full-scale number), 8 % or ppm of
    // the reading, 9 % or ppm of full scale (or of the span), 10 floor value.
    // Elements 1 and 3 are not used.
    std::array<QString, 11> tb_Trans;
    QString rtb_Trans_I_units;
    QString rtb_Trans_O_units;
    bool chK_T_PPM_Reading = false;
    bool chk_T_PPM_Range = false;
    // Box 9 is a percentage (or ppm) of the output span (output end - output
    // start, as typed) instead of the output end.
    bool chk_Span = false;
};

// The boxes of the two panels that a message sends the focus to.
enum class WizardBox {
    Spec0, Spec1, Spec2, Spec3, Spec4, Places, StepSize,
    TransInputStart, TransInputEnd, TransStep,
};

// What the generators need of the designer window beyond DesignerView.
// Every call has a harmless default so that they run without a window.
class WizardView {
public:
    virtual ~WizardView() = default;
    // The array index of the grid's cursor row (first visible row + the
    // cursor's row within the view).
    virtual int cursorRow() { return 0; }
    // Scroll the grid so that `row` is in view and put the cursor on it.
    virtual void positionCursorAt(int row) {}
    // Scroll the grid to the last row and put the cursor on it.
    virtual void positionCursorOnBottomRow() {}
    // Enable or disable the grid and the row buttons.
    virtual void controlsEnabled(bool enabled) {}
    // Give a wizard box the focus.
    virtual void focusBox(WizardBox box) {}
    // Whether the Ctrl key is held now (reverses the transducer range).
    virtual bool ctrlHeld() { return false; }
    // The checked state of the Tools menu item "Auto-Renumber".
    virtual bool autoRenumberChecked();
};

// ---- the shared rules -------------------------------------------------------

// The tolerance of a step of value R by the panel's specification: the
// reading term, the full-scale term (Spec(1) is the full-scale number) and
// the floor, each with the sign of its operands (a negative reading gives a
// negative tolerance). Throws platform::Failure when a box that must be read
// is not a number.
float ToleranceRule(const TestWizardPanel& panel, float R);

// The number of decimal places of a step with tolerance T: the decimals of T
// rounded to six places (a whole number counts the length of its text, so 25
// gives 2 and 0 gives 1), raised to the resolution box when that is not blank and not
// smaller. Throws platform::Failure when the resolution is not a number.
int DecimalPlacesRule(float T, const QString& resolutionBox);

// A float in the display pattern "0." followed by `places` zeros: rounded
// half away from zero, at least one digit before the separator, which is
// DecimalSymbol (with no places the text ends with it).
QString displayPattern(float value, int places);

// ---- the Test Wizard ---------------------------------------------------------

// Single step: checks the panel (message and focus on a missing entry),
// inserts one step of type 1 below the grid's cursor row with its value,
// units, limits and decimal places, and turns "." into DecimalSymbol in the
// panel's boxes. Returns true when a row was written. Errors are reported as
// "Tessaly.frm_Editor.DoSingleStep" and leave the array unchanged.
bool DoSingleStep(DatasheetEditor& ed, TestWizardPanel& panel, WizardView& view);

// Range: checks the panel, then CreateDataSheet, then turns "." into
// DecimalSymbol in the panel's boxes and scrolls to the last row.
// WizardCtrlHeld (Ctrl held on OK) generates from the end to the start.
// Returns true when rows were written.
bool DoMultiStep(DatasheetEditor& ed, TestWizardPanel& panel, WizardView& view, bool WizardCtrlHeld);

// Writes one step of type 1 for every value from start to end (read with
// their SI prefixes) by the step size, below the cursor row, reusing the
// blank starting row of a new datasheet. Errors are reported as
// "frm_Editor.CreateDataSheet" and leave the array unchanged (also a range
// that would need more rows than a 16-bit row index allows). Returns true
// when rows were written.
bool CreateDataSheet(DatasheetEditor& ed, const TestWizardPanel& panel, WizardView& view,
                     bool WizardCtrlHeld);

// ---- the Transducer Wizard ---------------------------------------------------

// Appends one step of type 1 for every input value of the range; the caller
// has checked that starts, ends and units are given and the step is not 0.
// Input start equal to input end is refused with a message. Errors are
// reported as "frm_Editor.CreateTDataSheet" and leave the array unchanged.
// Returns true when rows were written.
bool CreateT_DataSheet(DatasheetEditor& ed, const TransducerPanel& panel, WizardView& view);

// The highest row index the step array may reach (16-bit row numbers).
constexpr int MaxStepRowIndex = 32767;

} // namespace tsl::ds
