#include "datasheet/generators.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "datasheet/cell_limits.h"
#include "datasheet/messages.h"
#include "datasheet/model.h"
#include "platform/failure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace tsl::ds {

using core::trimBlanks;

using platform::Failure;

bool WizardView::autoRenumberChecked() { return core::appOptions().AutoRenumber; }

namespace {

const QString kDot = QStringLiteral(".");

bool blank(const QString& s) { return trimBlanks(s).isEmpty(); }

// A box read by the locale's number rules; a text that is not a number is a
// type mismatch, as it always was.
double readBox(const QString& text) {
    const auto v = core::readNumber(text);
    if (!v) throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch"));
    return *v;
}

// A result stored as a 32-bit float.
float single(double v) {
    if (std::isnan(v) || std::fabs(v) > double(FLT_MAX))
        throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
    return float(v);
}

// A whole number, halves away from zero.
int wholeNumber(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 32767.0)
        throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
    return int(std::round(v));
}

// The plain decimal text (separator ".") rounded half away from zero to
// `places` decimals and padded to exactly that many; no separator when
// places is 0. Zero never keeps a minus sign.
QString roundPlain(const QString& plain, int places) {
    QString s = plain;
    bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) s.remove(0, 1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    bool roundUp = false;
    if (frac.size() > places) {
        roundUp = frac.at(places) >= QLatin1Char('5');
        frac.truncate(places);
    }
    frac = frac.leftJustified(places, QLatin1Char('0'));
    QString digits = intPart + frac;
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0) digits.prepend(QLatin1Char('1'));
    }
    const qsizetype intLen = digits.size() - places;
    QString out = digits.left(intLen);
    if (places > 0) out += kDot + digits.mid(intLen);
    bool zero = true;
    for (QChar c : digits)
        if (c != QLatin1Char('0')) zero = false;
    if (negative && !zero) out.prepend(QLatin1Char('-'));
    return out;
}

void dotsToDecimalSymbol(QString& text) {
    const QString sym = core::globals().DecimalSymbol;
    if (sym != kDot) text.replace(kDot, sym);
}

// A number in the user's form as the steps keep it: "." as decimal point.
QString storedFormOf(const QString& local) { return core::storedNumberText(local); }

void convertPanelBoxes(TestWizardPanel& p) {
    if (core::globals().DecimalSymbol == kDot) return;
    for (QString& s : p.Spec) dotsToDecimalSymbol(s);
    dotsToDecimalSymbol(p.num_Step_Size);
}

// One generated step.
struct GenRow {
    QString value;
    QString low;
    QString high;
    QString input;   // transducer only
    int places = 0;
};

// The row a generated step goes to: the empty first row when it may be
// reused, else a new row inserted after the last one written (r moves on).
int placeGeneratedRow(StepArray& a, int& r, bool reuseFirstRow) {
    if (reuseFirstRow) return 0;
    ++r;
    a.insertRow(r);
    return r;
}

// The steps a wizard made whose readings cannot have all their places
// (rows [from, to)) are said once they are in the grid.
void sayReadingPlaces(const StepArray& a, int from, int to) {
    if (const std::optional<QString> notice = readingPlacesNotice(a, from, to))
        msgBoxPlain(*notice, IconInformation, tr(QStringLiteral("Notice")));
}

} // namespace

// ---- the shared rules -------------------------------------------------------

float ToleranceRule(const TestWizardPanel& p, float R) {
    float T = 0.0f;
    if (!blank(p.Spec[2]))
        T = single(double(R) * readBox(p.Spec[2]) / (p.chK_PPM_Reading ? 1000000.0 : 100.0));
    if (!blank(p.Spec[1]) && !blank(p.Spec[3])) {
        const double F = readBox(p.Spec[1]);
        T = single(double(T) + F * readBox(p.Spec[3]) / (p.chk_PPM_Range ? 1000000.0 : 100.0));
    }
    if (!blank(p.Spec[0]) && !blank(p.Spec[4])) {
        const double floorValue = readBox(p.Spec[4]);
        T = single(R < 0 ? double(T) - floorValue : double(T) + floorValue);
    }
    return T;
}

int DecimalPlacesRule(float T, const QString& resolutionBox) {
    // The tolerance as the user would read it (seven significant digits),
    // rounded to six decimals; trailing zeros do not count.
    QString t = roundPlain(core::singleText(T, kDot), 6);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    const qsizetype sep = t.indexOf(QLatin1Char('.'));
    int D = int(sep < 0 ? t.size() : t.size() - sep - 1);
    if (!blank(resolutionBox)) {
        const double res = readBox(resolutionBox);
        if (res >= D) D = wholeNumber(res);
    }
    return D;
}

QString displayPattern(float value, int places) {
    if (places < 0) places = 0;
    QString out = roundPlain(core::singleText(value, kDot), places);
    if (places == 0) out += kDot;
    dotsToDecimalSymbol(out);
    return out;
}

namespace {

// A Resolution box holding more places than a step may have (or no whole
// number of them) is refused with the Resolution's rule, as the designer's
// cell refuses it. True when refused.
bool refusePlaces(const QString& box, WizardView& view) {
    const std::optional<QString> refusal = wizardPlacesRefusal(box);
    if (!refusal) return false;
    msgBoxPlain(*refusal, IconExclamation, tr(QStringLiteral("Notice")));
    view.focusBox(WizardBox::Places);
    return true;
}

} // namespace

// ---- the Test Wizard: one step ------------------------------------------------

bool DoSingleStep(DatasheetEditor& ed, TestWizardPanel& p, WizardView& view) {
    DesignerView& v = ed.view();
    try {
        const QString places = trimBlanks(p.tb_Places);
        if (places.isEmpty() || p.tb_Places == QLatin1String("-")) {
            msgBox(QStringLiteral("Please enter the resolution."), IconExclamation, QStringLiteral("Notice"));
            view.focusBox(WizardBox::Places);
            return false;
        }
        if (refusePlaces(p.tb_Places, view)) return false;
        if (blank(p.Spec[0])) {
            msgBox(QStringLiteral("Please enter a value in the Reading box."), IconExclamation,
                   QStringLiteral("Notice"));
            view.focusBox(WizardBox::Spec0);
            return false;
        }
        QString joined = p.Spec[2] + p.Spec[3] + p.Spec[4];
        joined.remove(QLatin1Char(' '));
        if (joined.isEmpty()) {
            msgBox(QStringLiteral("Please enter a specification."), IconExclamation, QStringLiteral("Notice"));
            view.focusBox(WizardBox::Spec2);
            return false;
        }

        // Everything is computed before the array is touched, so that a box
        // that is not a number leaves no half-written row behind.
        const float R = single(readBox(p.Spec[0]));
        const float T = ToleranceRule(p, R);
        const int D = DecimalPlacesRule(T, p.tb_Places);
        const QString placesText = QString::number(D);
        GenRow row;
        row.places = D;
        row.value = core::Format_Places(p.Spec[0], placesText);
        // The limits are exchanged for a negative reading, the same test that
        // gave the tolerance its sign (the cut value of a tiny negative
        // reading may read as 0 and must not turn the limits round).
        const float lowF = single(R < 0 ? double(R) + double(T) : double(R) - double(T));
        const float highF = single(R < 0 ? double(R) - double(T) : double(R) + double(T));
        row.low = core::Format_Places(core::singleText(lowF), placesText);
        row.high = core::Format_Places(core::singleText(highF), placesText);
        row.value = storedFormOf(row.value);
        row.low = storedFormOf(row.low);
        row.high = storedFormOf(row.high);

        StepArray& a = ed.stepArray();
        const int r = std::clamp(view.cursorRow() + 1, 0, a.rows());
        if (r > MaxStepRowIndex) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
        if (a.cols() < StepColumnCount) a.resize(a.rows(), StepColumnCount);
        a.insertRow(r);
        v.refreshGrid();
        a.set(r, Col::TestValue, row.value);
        if (!blank(p.tb_Units)) a.set(r, Col::Units, trimBlanks(p.tb_Units));
        a.set(r, Col::Resolution, D);
        a.set(r, Col::TestType, int(BetweenPasses));
        a.set(r, Col::LowLimit, row.low);
        a.set(r, Col::HighLimit, row.high);

        convertPanelBoxes(p);
        if (view.autoRenumberChecked()) v.renumberRows();
        view.positionCursorAt(r);
        v.refreshGrid();
        sayReadingPlaces(a, r, r + 1);
        view.focusBox(WizardBox::Spec0);
        return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.DoSingleStep"));
        return false;
    }
}

// ---- the Test Wizard: a range -------------------------------------------------

bool DoMultiStep(DatasheetEditor& ed, TestWizardPanel& p, WizardView& view, bool WizardCtrlHeld) {
    DesignerView& v = ed.view();
    try {
        const QString warning = QStringLiteral("Warning");
        if (blank(p.Spec[0])) {
            msgBox(QStringLiteral("Please enter a Start value."), IconStop, warning);
            view.focusBox(WizardBox::Spec0);
            return false;
        }
        if (blank(p.Spec[1])) {
            msgBox(QStringLiteral("Please enter a End Value"), IconStop, warning);
            view.focusBox(WizardBox::Spec1);
            return false;
        }
        if (blank(p.num_Step_Size)) {
            msgBox(QStringLiteral("Please enter a Step Size."), IconStop, warning);
            view.focusBox(WizardBox::StepSize);
            return false;
        }
        if (refusePlaces(p.tb_Places, view)) return false;
        if (blank(p.Spec[2]) && blank(p.Spec[3]) && blank(p.Spec[4])) {
            msgBox(QStringLiteral("Please enter a specification."), IconExclamation, QStringLiteral("Notice"));
            view.focusBox(WizardBox::Spec2);
            return false;
        }
        if (!(readBox(p.num_Step_Size) > 0)) {
            msgBox(QStringLiteral("The step size must be greater than zero."), IconStop, warning);
            view.focusBox(WizardBox::StepSize);
            return false;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.DoMultiStep"));
        return false;
    }

    const bool wrote = CreateDataSheet(ed, p, view, WizardCtrlHeld);

    try {
        convertPanelBoxes(p);
        if (view.autoRenumberChecked()) v.renumberRows();
        view.positionCursorOnBottomRow();
        v.focusGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.DoMultiStep"));
    }
    return wrote;
}

bool CreateDataSheet(DatasheetEditor& ed, const TestWizardPanel& p, WizardView& view, bool WizardCtrlHeld) {
    DesignerView& v = ed.view();
    v.setBusy(true);
    v.processEvents();
    try {
        float step = single(core::True_Value(p.num_Step_Size));
        if (step == 0.0f) step = 1.0f;
        const float start = single(core::True_Value(WizardCtrlHeld ? p.Spec[1] : p.Spec[0]));
        const float end = single(core::True_Value(WizardCtrlHeld ? p.Spec[0] : p.Spec[1]));

        StepArray& a = ed.stepArray();
        if (a.cols() < StepColumnCount) a.resize(a.rows(), StepColumnCount);
        const bool reuseFirst = a.rows() == 1 && !holdsValue(a.at(0, Col::TestValue));
        int r = reuseFirst ? 0 : std::clamp(view.cursorRow(), -1, a.rows() - 1);
        // Rows fit while their index stays within the 16-bit row numbers.
        const int maxRows = reuseFirst ? MaxStepRowIndex + 1 : MaxStepRowIndex - r;

        // The running value advances by repeated 32-bit addition, so whether
        // an end that is a multiple of the step is reached follows float
        // rounding (0 to 1 by 0.1 stops at 0.9).
        const bool falling = start > end;
        if (falling) step = -step;
        std::vector<GenRow> rows;
        float x = start;
        while (falling ? x >= end : x <= end) {
            if (int(rows.size()) >= maxRows) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
            const float T = ToleranceRule(p, x);
            GenRow g;
            g.places = DecimalPlacesRule(T, p.tb_Places);
            const float lowF = single(x >= 0 ? double(x) - double(T) : double(x) + double(T));
            const float highF = single(x >= 0 ? double(x) + double(T) : double(x) - double(T));
            g.value = storedFormOf(displayPattern(x, g.places));
            g.low = storedFormOf(displayPattern(lowF, g.places));
            g.high = storedFormOf(displayPattern(highF, g.places));
            rows.push_back(g);
            const float next = x + step;
            // A step too small to move the value would never end.
            if (next == x) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
            x = next;
        }

        const int firstRow = reuseFirst ? 0 : r + 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = placeGeneratedRow(a, r, i == 0 && reuseFirst);
            const GenRow& g = rows[i];
            a.set(row, Col::TestType, int(BetweenPasses));
            if (!blank(p.tb_Units)) a.set(row, Col::Units, p.tb_Units);
            a.set(row, Col::LowLimit, g.low);
            a.set(row, Col::HighLimit, g.high);
            a.set(row, Col::Resolution, g.places);
            a.set(row, Col::TestValue, g.value);
        }

        if (core::appOptions().AutoRenumber) v.renumberRows();
        v.setBusy(false);
        view.controlsEnabled(true);
        v.refreshGrid();
        v.processEvents();
        ed.MakeDirty();
        v.processEvents();
        sayReadingPlaces(a, firstRow, firstRow + int(rows.size()));
        v.focusGrid();
        return !rows.empty();
    } catch (...) {
        v.setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.CreateDataSheet"));
        return false;
    }
}

// ---- the Transducer Wizard ------------------------------------------------------

bool CreateT_DataSheet(DatasheetEditor& ed, const TransducerPanel& p, WizardView& view) {
    DesignerView& v = ed.view();
    v.setBusy(true);
    try {
        const auto& tb = p.tb_Trans;
        const bool ctrl = view.ctrlHeld();
        const float in0 = single(readBox(tb[0]));
        const float in5 = single(readBox(tb[5]));
        const float out2 = single(readBox(tb[2]));
        const float out7 = single(readBox(tb[7]));
        const float inStart = ctrl ? in5 : in0;
        const float inEnd = ctrl ? in0 : in5;
        const float outStart = ctrl ? out7 : out2;
        const float outEnd = ctrl ? out2 : out7;

        if (inEnd == inStart) {
            // The slope would divide by zero.
            v.setBusy(false);
            msgBox(QStringLiteral("The input Start and End values must differ."), IconExclamation,
                   QStringLiteral("Notice"));
            view.focusBox(WizardBox::TransInputEnd);
            return false;
        }
        const float slope = single(double((outEnd - outStart) / (inEnd - inStart)));
        float step = single(readBox(tb[6]));
        if (in5 < in0) step = -step;
        if (const std::optional<QString> refusal = wizardPlacesRefusal(tb[4])) {
            v.setBusy(false);
            msgBoxPlain(*refusal, IconExclamation, tr(QStringLiteral("Notice")));
            return false;
        }
        const int inputPlaces = wholeNumber(readBox(tb[4]));

        // The full-scale term: the output End as typed, or with "Span" the
        // output span (End - Start as typed, whichever way it runs).
        const bool fsTerm = !blank(tb[9]);
        double fsBase = 0;
        double fsFactor = 0;
        if (fsTerm) {
            fsBase = p.chk_Span ? std::fabs(double(out7) - double(out2)) : double(out7);
            fsFactor = readBox(tb[9]) / (p.chk_T_PPM_Range ? 1000000.0 : 100.0);
        }
        const bool readingTerm = !blank(tb[8]);
        const double readingFactor =
            readingTerm ? readBox(tb[8]) / (p.chK_T_PPM_Reading ? 1000000.0 : 100.0) : 0.0;
        const bool floorTerm = !blank(tb[10]);
        const double floorValue = floorTerm ? readBox(tb[10]) : 0.0;

        StepArray& a = ed.stepArray();
        if (a.cols() < StepColumnCount) a.resize(a.rows(), StepColumnCount);
        int r = a.rows() - 1;
        const bool reuseFirst = r == 0 && !holdsValue(a.at(0, Col::TestValue));
        const int maxRows = reuseFirst ? MaxStepRowIndex + 1 : MaxStepRowIndex - r;

        std::vector<GenRow> rows;
        const bool falling = inStart > inEnd;
        float x = inStart;
        while (falling ? x >= inEnd : x <= inEnd) {
            if (int(rows.size()) >= maxRows) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
            const float out = (x - inStart) * slope + outStart;
            float T = 0.0f;
            if (readingTerm) T = single(readingFactor * double(out));
            if (fsTerm) T = single(double(T) + fsFactor * fsBase);
            if (floorTerm) T = single(double(T) + floorValue);
            GenRow g;
            g.places = DecimalPlacesRule(T, tb[4]);
            const QString placesText = QString::number(g.places);
            float lowF = single(double(out) - double(T));
            float highF = single(double(out) + double(T));
            // A negative output gives a negative reading term; keep the
            // limits in order so the low limit is never above the high one.
            if (lowF > highF) std::swap(lowF, highF);
            g.input = storedFormOf(displayPattern(x, inputPlaces));
            g.value = storedFormOf(core::Format_Places(core::singleText(out), placesText));
            g.low = storedFormOf(core::Format_Places(core::singleText(lowF), placesText));
            g.high = storedFormOf(core::Format_Places(core::singleText(highF), placesText));
            rows.push_back(g);
            const float next = ctrl ? x - step : x + step;
            if (next == x) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
            x = next;
        }

        const int firstRow = reuseFirst ? 0 : r + 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = placeGeneratedRow(a, r, i == 0 && reuseFirst);
            const GenRow& g = rows[i];
            a.set(row, Col::InputValue, g.input);
            a.set(row, Col::TestValue, g.value);
            a.set(row, Col::LowLimit, g.low);
            a.set(row, Col::HighLimit, g.high);
            a.set(row, Col::Resolution, g.places);
            a.set(row, Col::TestType, int(BetweenPasses));
            if (!blank(p.rtb_Trans_I_units)) a.set(row, Col::InputUnits, p.rtb_Trans_I_units);
            if (!blank(p.rtb_Trans_O_units)) a.set(row, Col::Units, p.rtb_Trans_O_units);
        }

        v.setBusy(false);
        view.controlsEnabled(true);
        v.refreshGrid();
        v.processEvents();
        v.focusGrid();
        if (core::appOptions().AutoRenumber) v.renumberRows();
        view.positionCursorOnBottomRow();
        v.processEvents();
        ed.MakeDirty();
        sayReadingPlaces(a, firstRow, firstRow + int(rows.size()));
        return !rows.empty();
    } catch (...) {
        v.setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.CreateTDataSheet"));
        return false;
    }
}

} // namespace tsl::ds
