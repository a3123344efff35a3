/*
 * Loads a built-in example datasheet into the designer. loadExample first asks before overwriting
 * a changed datasheet and clears the previous one. It then writes the example's header from
 * headerOf. Next it either writes the step rows listed by rowsOf through writeRow, or, for the
 * transducer example, fills a TransducerPanel, lets CreateT_DataSheet generate the steps and adds
 * check rows around them. Finally the steps are renumbered, the editor is marked clean, the grid
 * is refreshed and the caption comes from captionOf. Texts go through T when they are shown
 * translated and through L when they are taken as they stand.
 */
#include "designer/examples.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "designer/designer.h"
#include "platform/prompter.h"

#include <vector>

namespace tsl::designer {

using core::Translate;
using namespace ds;

namespace {

// Texts shown in the user's language, through core::Translate.
QString T(const char* s) { return Translate(QString::fromUtf8(s)); }
// Texts taken as they stand, without translation.
QString L(const char* s) { return QString::fromUtf8(s); }

// One row of an example; an empty text leaves its cell empty.
struct Row {
    QString desc;
    int type = 0;
    QString value, units, low, high;
    // Text or number. A default QVariant is invalid, so writeRow leaves the Resolution cell
    // untouched for rows that give none.
    QVariant res;
    QString tur, unc;
};

// value -/+ fraction x value in "#0.0..." with `places` decimals.
QString limit(const QString& value, double fraction, int places, int sign) {
    const double v = value.toDouble();
    return QString::number(v + sign * fraction * v, 'f', places);
}

// A Between-passes row whose limits lie the same fraction of the value on either side of it. Value
// "100.0", fraction 0.01 and one place give limits "99.0" and "101.0". A value of 0 would give
// "0.0" for both limits, which is why the pressure gauge's zero row is written with row() instead.
Row band(const QString& desc, const QString& value, const QString& units, double fraction, int places) {
    Row r;
    r.desc = desc;
    r.type = BetweenPasses;
    r.value = value;
    r.units = units;
    r.low = limit(value, fraction, places, -1);
    r.high = limit(value, fraction, places, +1);
    return r;
}

// The parameters follow the column order; any left at their default stay empty, and so do their
// cells.
Row row(const QString& desc, int type, const QString& value = {}, const QString& units = {}, const QString& low = {},
        const QString& high = {}, const QVariant& res = {}, const QString& tur = {}, const QString& unc = {}) {
    return Row{desc, type, value, units, low, high, res, tur, unc};
}

// The step rows of each example, in grid order.
std::vector<Row> rowsOf(Example e) {
    const QString sep = core::globals().DecimalSymbol;
    switch (e) {
    case Example::FourLine: {
        std::vector<Row> r;
        // The TUR and uncertainty texts of the four rows, indexed by the loop's i.
        const char* tur[] = {"18", "16", "22", "28"};
        const char* unc[] = {"1.1 mv", "1.25 mv", "909 \xC2\xB5v", "714 \xC2\xB5v"};
        for (int i = 0; i < 4; ++i) {
            // Row i+1 is "Test i+1" at i+1 volts with limits 2% either side and two decimals. For
            // example, i=1 gives "2.00" V with limits "1.96" and "2.04".
            Row x = band(L("Test ") + QString::number(i + 1), QString::number(i + 1) + L(".00"), L("V"), 0.02, 2);
            x.res = L("2");
            x.tur = L(tur[i]);
            x.unc = L(unc[i]);
            r.push_back(x);
        }
        return r;
    }
    case Example::TestTypes: {
        QString between = L(" 1.25 and 3.47");
        // Only this text takes the user's decimal symbol; the number cells of the examples are
        // written with '.'.
        between.replace(QLatin1Char('.'), sep);
        // The frequency limits come from QString::number with 'f' and 2 places, giving "10.80" and
        // "13.20".
        return {
            row(T("General Tests"), BoldLabel),
            row(T("Connector"), Check, T("Check - Threads are OK")),
            row(T("Noise"), Yfails, T("Is fan noisy?")),
            row(T("Open Input Test"), Ypasses, T("Reading between") + between),
            row({}, BlankLine),
            row(T("Performance Tests"), BoldLabel),
            row(T("Frequency Measure"), BetweenPasses, L("12.00"), L("Mhz"), QString::number(10.8, 'f', 2),
                QString::number(13.2, 'f', 2), L("2"), L("4.86"), L("453 Hz")),
            row(T("Residual Noise"), LessThanPasses, L("6.50"), L("\xC2\xB5V"), {}, L("6.50"), L("2"), L("6.6"),
                L("0.1 \xC2\xB5V")),
            row(T("Minimum Power"), GreaterThanPasses, L("13.50"), L("dbm"), L("13.50"), {}, 2, L("4.8"),
                L("0.1 dbm")),
            row({}, BlankLine),
            row(T("Enter case color"), EnterText),
        };
    }
    case Example::Dmm:
        return {
            row(T("General Tests"), BoldLabel),
            row(L("Fuse Check"), Check, T("10A fuse OK?")),
            row(T("Display test"), Ypasses, L("All display segments functional?")),
            row(T("dc Volts"), BoldLabel),
            row(T("1v Range"), BetweenPasses, L("1.000000"), L("V"), L("0.999968"), L("1.000032"), L("6"), L("6.67"),
                L("4.8\xC2\xB5v")),
            row(T("10v Range"), BetweenPasses, L("10.000000"), L("V"), L("9.999710"), L("10.000290"), L("6"),
                L("8.78"), L("34\xC2\xB5v")),
            row(T("100v Range"), BetweenPasses, L("100.0000"), L("V"), L("99.9956"), L("100.0044"), L("4"),
                L("9.78"), L("450\xC2\xB5v")),
            row(T("ac Volts"), BoldLabel),
            row(T("1v Range") + L(" @20Khz"), BetweenPasses, L("1.0000"), L("V"), L("0.9991"), L("1.0009"), L("4"),
                L("15.80"), L("57\xC2\xB5v")),
            row(T("10v Range") + L("  @20Khz"), BetweenPasses, L("10.000"), L("V"), L("9.991"), L("10.009"), L("3"),
                L("16.67"), L("540\xC2\xB5v")),
            row(T("100v Range") + L(" @20Khz"), BetweenPasses, L("100.00"), L("V"), L("99.91"), L("100.09"), L("2"),
                L("13.43"), L("6.7mv")),
        };
    case Example::PressureGauge: {
        std::vector<Row> r;
        // Explicit limits of ±0.3 around zero, which a fractional band cannot give.
        r.push_back(row(L("Zero"), BetweenPasses, L("0.0"), T("PSIG"), L("-0.3"), L("0.3")));
        r.push_back(band({}, L("100.0"), T("PSIG"), 0.01, 1));
        r.push_back(band({}, L("200.0"), T("PSIG"), 0.01, 1));
        r.push_back(band({}, L("300.0"), L("PSIG"), 0.01, 1));
        r.push_back(band({}, L("400.0"), T("PSIG"), 0.01, 1));
        r.push_back(band(L("Full Scale"), L("500.0"), T("PSIG"), 0.01, 1));
        return r;
    }
    case Example::Ammeter:
        return {
            row(T("Fuse check"), Check, T("Is the fuse OK?")),
            row(L("Segment check"), Check, T("Are all display segments OK?")),
            row(T("Zero test"), LessThanPasses, L("0.000"), L("A"), {}, L("0.002")),
            row(T("Full-scale"), BetweenPasses, L("1.000"), L("A"), L("0.997"), L("1.003")),
        };
    case Example::Micrometer:
        return {
            row({}, Check, T("Item is clean and undamaged")),
            row({}, Check, T("Thimble moves freely")),
            row(T("Anvil face flatness"), LessThanPasses, L("0.0"), T("micro inch"), {}, L("5.0 ")),
            row(T("Spindle face flatness"), LessThanPasses, L("0.0"), L("micro inch"), {}, L("5.0")),
            row(T("Zero test"), LessThanPasses, L("0.0"), L("inch"), {}, L("1.0")),
            row(L("Length tests"), BetweenPasses, L("0.1950"), T("inch"), L("0.1949"), L("0.1951")),
            row({}, BetweenPasses, L("0.3900"), T("inch"), L("0.3899"), L("0.3901")),
            row({}, BetweenPasses, L("0.5850 "), T("inch"), L("0.5849"), L("0.5851")),
            row({}, BetweenPasses, L("0.7800"), T("inch"), L("0.7799"), L("0.7801")),
            row({}, BetweenPasses, L("1.0000"), T("inch"), L("0.9999"), L("1.0001")),
        };
    // No listed rows here: loadExample builds the transducer example's steps with the generator
    // instead.
    case Example::Transducer:
        return {};
    }
    // Reached only for a value outside the cases above, which yields no rows.
    return {};
}

// Writes one Row into step r. Empty texts are skipped, so their cells are left as they are. The
// test type is always written, even when it is 0.
void writeRow(StepArray& a, int r, const Row& x) {
    auto put = [&](int c, const QString& v) {
        if (!v.isEmpty()) a.set(r, c, v);
    };
    put(Col::TestDesc, x.desc);
    a.set(r, Col::TestType, x.type);
    put(Col::TestValue, x.value);
    put(Col::Units, x.units);
    put(Col::LowLimit, x.low);
    put(Col::HighLimit, x.high);
    if (x.res.isValid()) a.set(r, Col::Resolution, x.res);
    put(Col::TUR, x.tur);
    put(Col::Uncertainty, x.unc);
}

struct Header {
    QString name, manufacturer, model, description, interval, intervalType;
    // When true, the datasheet's Description is left as the clearing left it rather than
    // overwritten. Only the transducer header sets it.
    bool keepDescription = false;
};

// The name, manufacturer, model, description, interval and interval type of each example's header.
Header headerOf(Example e) {
    switch (e) {
    case Example::FourLine: return {T("4 Line Datasheet"), {}, {}, T("A simple 4 line datasheet"), L("12"), L("M")};
    case Example::TestTypes: return {T("Test Types"), {}, {}, T("Display of Test Types"), L("12"), L("M")};
    case Example::Dmm: return {T("dmm"), L("Drevant"), L("7Q31B DMM"), T("Using 4R27C"), L("12"), L("M")};
    case Example::PressureGauge: return {T("Pressure Gauge"), {}, {}, {}, L("6"), L("M")};
    case Example::Ammeter: return {T("Ammeter"), {}, {}, {}, L("24"), L("M")};
    case Example::Micrometer: return {L("Micrometer"), {}, {}, T("1 inch outside micrometer"), L("90"), L("D")};
    case Example::Transducer: return {T("TC to mA transducer"), {}, {}, {}, L("12"), L("M"), true};
    }
    return {};
}

QString captionOf(Example e) {
    // As every caption of the designer: its name in the user's language, a
    // blank and the datasheet's name in brackets.
    const QString designer = T("Datasheet Designer") + L(" [");
    switch (e) {
    case Example::FourLine: return designer + T("4 Line Datasheet") + L("]");
    case Example::TestTypes: return designer + T("test-types") + L("]");
    case Example::Dmm: return designer + T("drevant 7Q31B dmm") + L("]");
    case Example::PressureGauge: return designer + T("pressure gauge") + L("]");
    case Example::Ammeter: return designer + T("ammeter") + L("]");
    case Example::Micrometer: return designer + T("micrometer") + L("]");
    case Example::Transducer: return designer + T("transmitter") + L("]");
    }
    return {};
}

// The handler name under which a failed load is reported.
const char* handlerName(Example e) {
    switch (e) {
    case Example::FourLine: return "mnu_4_LineDatasheet_Click";
    case Example::TestTypes: return "mnu_Example_TestTypes_Click";
    case Example::Dmm: return "mnu_Example_DMM_Click";
    case Example::PressureGauge: return "mnu_Example_PressureGage_Click";
    case Example::Ammeter: return "mnu_Example_Ammeter_Click";
    case Example::Micrometer: return "mnu_Example_Micrometer_Click";
    case Example::Transducer: return "mnu_Example_Transducer_Click";
    }
    return "";
}

// Returns true without asking when the editor holds no unsaved changes; otherwise true only for OK
// on an OK/Cancel box. The Test Types example shows its text and the title "Warning..."
// untranslated. The 4 Line example's title is "Warning" translated, and the other examples add
// "..." to it.
bool confirmOverwrite(const DatasheetEditor& ed, Example e) {
    if (!ed.IsDirty) return true;
    platform::MessageRequest q;
    q.icon = platform::MsgIcon::Exclamation;
    q.buttons = platform::MsgButtons::OKCancel;
    if (e == Example::TestTypes) {
        q.text = L("Overwrite the existing Datasheet?");
        q.title = L("Warning...");
    } else {
        q.text = T("Overwrite the existing Datasheet?");
        q.title = e == Example::FourLine ? T("Warning") : T("Warning") + L("...");
    }
    return platform::prompter().message(q) == platform::MsgAnswer::OK;
}

} // namespace

const char* exampleMenuCaption(Example e) {
    // The menu's captions, each with its Alt letter (the language file has
    // them so, apart from the example's name).
    switch (e) {
    case Example::FourLine: return "&4 Line Datasheet";
    case Example::TestTypes: return "&Test Types";
    case Example::Dmm: return "&Drevant 7Q31 DMM";
    case Example::PressureGauge: return "&Pressure Gauge";
    case Example::Ammeter: return "&Ammeter";
    case Example::Micrometer: return "&Micrometer";
    case Example::Transducer: return "T&C to mA Transmitter";
    }
    return "";
}

// Returns false only when the user refuses the overwrite. It returns true after a load and also
// after an error, which is reported rather than thrown. `trans` is overwritten only by the
// transducer example.
bool loadExample(Designer& d, Example e, TransducerPanel& trans) {
    DatasheetEditor& ed = d.editor();
    DesignerWindow& w = d.window();
    try {
        if (!confirmOverwrite(ed, e)) return false;
        // Cleared once the user has agreed, before the previous datasheet is taken down.
        ed.IsDirty = false;

        // The previous datasheet goes: header, link and key.
        if (e == Example::FourLine || e == Example::TestTypes || e == Example::Dmm) {
            ed.ClearAll();
        } else {
            // These examples reset step by step what ClearAll resets for the other three: the
            // instructions, the radio buttons, the shown instrument type, the datasheet ID and the
            // header. The pressure gauge also enables the controls.
            ed.Reset_Instructions();
            w.setRadioButtons(0);
            ed.Inst_Type_Shown = 0;
            ed.Current_Datasheet_ID.clear();
            Clear_DS_InfoType(ed.dsInfo());
            if (e == Example::PressureGauge) d.Controls_Enabled(true);
        }
        d.IsNewDS = true;

        // This one flag sets the Transducer switch, makes DataSheetType 1 or 0, and chooses the
        // generator branch below.
        const bool transducer = e == Example::Transducer;
        w.setTransducerSwitch(transducer);
        DS_InfoType& h = ed.dsInfo();
        h.DataSheetType = transducer ? 1 : 0;
        const Header hv = headerOf(e);
        h.DatasheetName = hv.name;
        h.Manufacturer = hv.manufacturer;
        h.Model = hv.model;
        if (!hv.keepDescription) h.Description = hv.description;
        h.Interval = hv.interval;
        h.IntervalType = hv.intervalType;
        h.Version = L("1.0");
        // Only the micrometer names an author; the other examples leave Author as the clearing
        // left it.
        if (e == Example::Micrometer) h.Author = L("Drevant Corporation");

        w.resetGrid();
        StepArray& a = ed.stepArray();
        if (!transducer) {
            a.clear();
            for (const Row& x : rowsOf(e)) writeRow(a, a.appendRow(), x);
            // Enables the Insert button when there are more than two rows; each example listed in
            // rowsOf has at least four.
            if (a.rows() - 1 > 1) ed.view().enableInsertButton();
        } else {
            // One empty row, which the generator fills first.
            a.redim(1);
            // The panel starts from its defaults, and only the fields below are given the
            // example's values and units. tb_Trans[8] is written with the user's decimal symbol,
            // unlike the other values.
            trans = TransducerPanel{};
            const QString sep = core::globals().DecimalSymbol;
            trans.tb_Trans[0] = L("-25");
            trans.tb_Trans[5] = L("100");
            trans.tb_Trans[6] = L("25");
            trans.rtb_Trans_I_units = L("\xC2\xB0" "C");
            trans.tb_Trans[2] = L("4");
            trans.tb_Trans[7] = L("20");
            trans.rtb_Trans_O_units = L("mA");
            trans.tb_Trans[4] = L("4");
            trans.tb_Trans[8] = L("0") + sep + L("5");
            w.refreshGrid();
            // Generates the steps from the panel through the designer's wizard view, starting in
            // the single empty row.
            CreateT_DataSheet(ed, trans, d.wizardView());
            // The window handles its pending events before the grid is reset again and the extra
            // rows go in.
            w.processEvents();
            w.resetGrid();
            // Two check rows go in above the generated steps, at rows 0 and 1. A blank line
            // carrying a description is then appended after all the steps.
            a.insertRow(0);
            a.set(0, Col::TestType, int(Check));
            a.set(0, Col::TestValue, T("Check water proof seals"));
            a.insertRow(1);
            a.set(1, Col::TestType, int(Check));
            a.set(1, Col::TestValue, T("Be sure there are no frayed wires"));
            const int last = a.appendRow();
            a.set(last, Col::TestType, int(BlankLine));
            a.set(last, Col::TestDesc, T("Done - Return to tool crib"));
        }

        // Numbered whatever the Auto-Renumber option says, then clean.
        d.Renumber_Rows();
        // Marked clean only after every write and the renumbering, so these belong to the loaded
        // example rather than counting as edits.
        ed.MakeClean();
        ed.dsCheckEnabled(true);

        w.refreshGrid();
        // Writes any text still being edited into the steps before the cursor moves.
        w.commitEdit();
        w.setFirstVisibleRow(0);
        // Row 0 becomes current and is scrolled to the top. A cursor in the Test Type column moves
        // to Test Description, and any other column is passed as -1.
        w.setCurrentCell(0, w.currentColumn() == Col::TestType ? Col::TestDesc : -1);
        if (w.gridVisible()) w.focusGrid();
        ed.setCaption(captionOf(e));
        return true;
    } catch (...) {
        // Any exception is reported under the name handlerName gives for the example.
        core::reportCurrentError(L("Tessaly.frm_Editor.") + L(handlerName(e)));
        return true;
    }
}

} // namespace tsl::designer
