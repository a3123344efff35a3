/*
 * Holds the worksheet behind the calibration grid: the cell texts (WorksheetArray), pass and fail
 * marks (PassFail), notes (CellNotes), and per-cell NumMeas and SDev values indexed column first,
 * together with one ColumnSpec per column. A fixed set of base columns describes each step, and
 * every unit under test adds an As-Found and an As-Left column to the right of FirstUUTCol. layOut
 * fills one row per stored step through fillStepRow, sizes the Limits column and applies the
 * instructions. judgeCell normalises an entry and marks it against limits shifted by actual minus
 * nominal. setCellText and setMark keep a running count of required cells still empty, which
 * recountMissing rebuilds after the layout changes.
 */
#include "worksheet/ui/worksheet.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "worksheet/ws_text.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QWidget>
#include <cmath>
#include <stdexcept>

namespace tsl::ws {

using core::globals;
using core::appOptions;

namespace {

// Unit column pairs alternate between these two backgrounds.
const QColor kWhite(255, 255, 255);
const QColor kLightYellow(255, 255, 192);

// A missing control is skipped, so callers need not check for null.
void setEnabled(QWidget* w, bool on) {
    if (w) w->setEnabled(on);
}

QString decimalSymbol() { return globals().DecimalSymbol; }

// A number the judging needs but cannot read: the trap reports it.
[[noreturn]] void unreadable(const QString& what, const QString& text) {
    throw std::runtime_error(QStringLiteral("Type mismatch: %1 \"%2\" is not a number")
                                 .arg(what, text)
                                 .toStdString());
}

// Either the number or a throw; it never falls back to zero.
double judgedNumber(const QString& what, const QString& text) {
    auto v = readJudgedNumber(text);
    if (!v) unreadable(what, text);
    return *v;
}

// Steps of these types need an As-Found entry before the sheet counts as complete.
bool isRequiredType(int t) {
    return (t >= 1 && t <= 6) || t == 9;
}

bool isNumericType(int t) { return t >= 1 && t <= 3; }

} // namespace

// With "," as the decimal symbol, dots are turned into commas first, so both the stored "1.5" and
// the typed "1,5" read as 1.5. With any other symbol the text is read unchanged.
std::optional<double> readJudgedNumber(const QString& text) {
    const QString ds = decimalSymbol();
    if (ds == QLatin1String(",")) {
        QString t = text;
        t.replace(QLatin1Char('.'), QLatin1Char(','));
        return core::readNumber(t, ds);
    }
    return core::readNumber(text, ds);
}

Worksheet::Worksheet(QObject* parent) : QObject(parent) {
    Init_Worksheet_Columns();
}

// ---------------------------------------------------------------------------
// Layout

bool Worksheet::isAsLeftColumn(int c) const {
    // The tag is compared in lower case with AsLeftTag, and only for reading columns.
    return isReadingColumn(c) && columns_[size_t(c)].tag.toLower() == AsLeftTag;
}

bool Worksheet::isAsFoundColumn(int c) const {
    return isReadingColumn(c) && columns_[size_t(c)].tag.toLower() == QLatin1String("as found");
}

// Out-of-range columns count as not shown.
bool Worksheet::shownInUnitPane(int c) const {
    return c >= 0 && c < columnCount() && columns_[size_t(c)].visible[1];
}

// The three text tables are always resized together; NumMeas and SDev are sized separately by each
// caller.
void Worksheet::resizeTables(int rows, int cols) {
    WorksheetArray.redim(rows, cols);
    PassFail.redim(rows, cols);
    CellNotes.redim(rows, cols);
}

void Worksheet::Init_Worksheet_Columns() {
    try {
        // The sheet starts with one row and only the base columns, with NumMeas and SDev rebuilt
        // to match.
        NumMeas.recreate(1, 1, 0);
        SDev.recreate(1, 1);
        resizeTables(1, BaseColumnCount);

        struct Base {
            const char* caption;
            bool translated;
        };
        // The entries are taken by index, so their order is the column order. A caption is
        // translated only where the flag says so.
        static const Base base[BaseColumnCount] = {
            {"Test Step", true},   {"Test Description", true}, {"T_Input", false},
            {"T_Units", false},    {"Transducer Input", true}, {"Scaled", false},
            {"Tnominal", false},   {"Tunits", false},          {"Test Value", true},
            {"Actual", false},     {"Low Limit", false},       {"High Limit", false},
            {"Limits", true},      {"Test Type", false},       {"M", false},
            {"b", false},          {"Res", false},             {"TUR", false},
            {"MU", false},
        };
        // Every base column starts locked, with a centred heading, hidden in both panes, zero wide
        // and white.
        columns_.assign(BaseColumnCount, ColumnSpec{});
        for (int c = 0; c < BaseColumnCount; ++c) {
            ColumnSpec& s = columns_[size_t(c)];
            s.caption = base[c].translated ? wsTranslate(QString::fromLatin1(base[c].caption))
                                           : QString::fromLatin1(base[c].caption);
            s.locked = true;
            s.centredHeading = true;
            s.visible[0] = false;
            s.visible[1] = false;   // every base column is hidden in the readings pane
            s.width[0] = 0;
            s.width[1] = 0;
            s.background = kWhite;
        }
        // Shows a column in the step pane only, resizable, at the given width; widths are in
        // twips, as layOut converts measured pixels to twips.
        auto show = [&](int c, int width) {
            columns_[size_t(c)].visible[0] = true;
            columns_[size_t(c)].resizable[0] = true;
            columns_[size_t(c)].width[0] = width;
        };
        show(WsCol::TestStep, 960);
        columns_[WsCol::TestStep].textColour = QColor(0, 128, 0);
        show(WsCol::TestDesc, 1800);
        columns_[WsCol::TestDesc].cellStyles = true;
        columns_[WsCol::TransducerInput].cellStyles = true;
        show(WsCol::TestValue, 1800);
        {
            ColumnSpec& s = columns_[WsCol::TestValue];
            s.background = QColor(189, 197, 195);
            s.centredText = true;
            s.bold = true;
            s.cellStyles = true;
        }
        {
            // Actual gets its styles here but stays hidden until the Set-Actual mode shows it.
            ColumnSpec& s = columns_[WsCol::Actual];
            s.cellStyles = true;
            s.centredText = true;
            s.bold = true;
        }
        show(WsCol::Limits, 2200);
        {
            ColumnSpec& s = columns_[WsCol::Limits];
            s.bold = true;
            s.centredText = true;
            s.cellStyles = true;
        }
        // Unit columns begin right after the base columns.
        FirstUUTCol = BaseColumnCount;
        UUTCount = 0;
        UnitAssets.clear();
        recountMissing();
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Init_Worksheet_Columns"));
    }
}

void Worksheet::Add_UUT_Columns(const QStringList& assetNumbers) {
    try {
        for (const QString& asset : assetNumbers) {
            const int n = columnCount();
            // Each unit adds two columns: As-Found at n and As-Left at n + 1.
            WorksheetArray.resize(WorksheetArray.rows(), n + 2);
            PassFail.resize(PassFail.rows(), n + 2);
            CellNotes.resize(CellNotes.rows(), n + 2);
            // Consecutive units alternate between light yellow and white.
            QColor left = columns_[size_t(n - 2)].background;
            if (!left.isValid()) left = kWhite;
            const QColor colour = left == kWhite ? kLightYellow : kWhite;

            ColumnSpec found;
            found.caption = wsTranslate(QStringLiteral("UUT Reading"));
            found.tag = AsFoundTag;
            // As-Found is visible and takes the cursor only in the readings pane.
            found.visible[0] = false;
            found.visible[1] = true;
            found.resizable[1] = true;
            found.takesCursor[1] = true;
            found.width[0] = found.width[1] = 1200;
            found.centredHeading = true;
            found.centredText = true;
            found.background = colour;
            found.locked = false;
            found.cellStyles = true;
            columns_.push_back(found);

            ColumnSpec left2;
            left2.caption = wsTranslate(QStringLiteral("As-Left"));
            left2.tag = AsLeftTag;
            // As-Left starts hidden in both panes until Add_AsLeftColumn shows it.
            left2.visible[0] = left2.visible[1] = false;
            left2.resizable[0] = left2.resizable[1] = false;
            left2.takesCursor[1] = true;
            left2.width[0] = left2.width[1] = 1200;
            left2.centredHeading = true;
            left2.background = colour;
            left2.locked = false;
            left2.cellStyles = true;
            columns_.push_back(left2);

            UnitAssets.append(asset);
            ++UUTCount;
        }
        setEnabled(controls.cmd_AsLeft, !appOptions().DisableAsLeft);
        // NumMeas and SDev are rebuilt from the new table size, which also resets their values.
        NumMeas.recreate(WorksheetArray.cols() - 1, WorksheetArray.rows() - 1, 0);
        SDev.recreate(WorksheetArray.cols() - 1, WorksheetArray.rows() - 1);
        recountMissing();
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Add_UUT_Columns"));
    }
}

// Only an As-Found column is accepted, and its As-Left partner is taken to be the next column, as
// Add_UUT_Columns lays them out.
void Worksheet::Add_AsLeftColumn(int c) {
    if (!isAsFoundColumn(c)) return;
    columns_[size_t(c)].caption = wsTranslate(QStringLiteral("As-Found"));
    ColumnSpec& l = columns_[size_t(c + 1)];
    l.visible[1] = true;
    l.resizable[1] = true;
    l.centredText = true;
    Q_EMIT columnsChanged();
}

// Clears texts, marks and notes of one column, sets NumMeas to 0 and SDev to "0" for each row, and
// updates the missing count row by row.
void Worksheet::Clear_Column(int col) {
    try {
        for (int r = 0; r < WorksheetArray.rows(); ++r) {
            WorksheetArray.set(r, col, QString());
            PassFail.set(r, col, QString());
            CellNotes.set(r, col, QString());
            NumMeas.set(col, r, 0);
            SDev.set(col, r, QStringLiteral("0"));
            updateMissing(r, col);
        }
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Clear_Column"));
    }
}

// The unit columns are dropped and the tables shrink back to one row of base columns.
void Worksheet::Clear_All_UUT() {
    try {
        setEnabled(controls.cmd_AsLeft, false);
        setEnabled(controls.cmd_New, false);
        UUTCount = 0;
        UnitAssets.clear();
        // Only the fixed columns stay; the next load sizes the rows again.
        columns_.resize(BaseColumnCount);
        resizeTables(1, BaseColumnCount);
        NumMeas.recreate(100, 0, 0);
        SDev.recreate(100, 0);
        setEnabled(controls.cmd_PopSave, false);
        setEnabled(controls.cmd_reports, false);
        setEnabled(controls.cmd_UpdateDB, false);
        // Focus goes to the asset number box only when it is visible.
        if (controls.tb_AssetNumber && controls.tb_AssetNumber->isVisible())
            controls.tb_AssetNumber->setFocus();
        recountMissing();
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.Clear_All_UUT"));
    }
}

// ---------------------------------------------------------------------------
// Loading

QVariant Worksheet::fillStepRow(int r, const StoredStep& s) {
    // Shown texts pass through ConvertToLocalNumeric, while the data cells (Tnominal, limits, Res)
    // keep the stored values for reading and judging.
    auto conv = [](const QVariant& v) { return core::ConvertToLocalNumeric(v); };
    auto put = [&](int c, const QVariant& v) { WorksheetArray.set(r, c, v); };
    // The source columns and the Transducer Input text are filled only when the step has a source
    // nominal.
    const bool hasSource = !s.SourceNominal.isNull();
    put(WsCol::TestStep, s.Test_Step);
    put(WsCol::TestDesc, s.Test_Desc);
    if (hasSource) {
        put(WsCol::TInput, conv(s.SourceNominal));
        put(WsCol::TUnits, s.SourceUnits);
        put(WsCol::TransducerInput,
            conv(s.SourceNominal).toString() + QLatin1Char(' ') + s.SourceUnits.toString());
    }
    if (!s.Nominal.isNull()) put(WsCol::Tnominal, s.Nominal);
    if (!s.Units.isNull()) put(WsCol::Tunits, s.Units);

    // Test value as shown.
    if (!s.Nominal.isNull()) {
        QString tv = conv(s.Nominal).toString();
        if (!s.Units.isNull()) tv += QLatin1Char(' ') + s.Units.toString();
        put(WsCol::TestValue, tv);
    } else if (!s.Units.isNull()) {
        put(WsCol::TestValue, QString(QLatin1Char(' ') + s.Units.toString()));
    } else {
        put(WsCol::TestValue, QString());
    }

    // A missing or non-numeric test type counts as -1, so the step gets no Actual, no limits and
    // 20 blanks as Limits.
    bool typeOk = false;
    const int type = s.Test_Type.isNull() ? -1 : s.Test_Type.toString().trimmed().toInt(&typeOk);
    const int t = typeOk ? type : -1;
    if (!s.Test_Type.isNull()) put(WsCol::TestType, s.Test_Type);
    // Only numeric steps get the nominal as their starting Actual.
    if (!s.Nominal.isNull() && isNumericType(t)) put(WsCol::Actual, s.Nominal);
    if ((t == 1 || t == 3) && !s.Low_Limit.isNull()) put(WsCol::LowLimit, s.Low_Limit);
    // A type 2 step without a high limit takes its low limit as the high limit.
    if (t == 1 || t == 2) {
        if (!s.High_Limit.isNull())
            put(WsCol::HighLimit, s.High_Limit);
        else if (t == 2 && !s.Low_Limit.isNull())
            put(WsCol::HighLimit, s.Low_Limit);
    }

    QVariant limits;
    switch (t) {
    case 1: {
        const bool lo = !s.Low_Limit.isNull(), hi = !s.High_Limit.isNull();
        // When both limits exist they are joined with eight blanks before conversion; a single
        // limit is padded with nine blanks on its open side.
        if (lo && hi)
            limits = conv(QVariant(s.Low_Limit.toString() + QString(8, QLatin1Char(' ')) +
                                   s.High_Limit.toString()));
        else if (lo)
            limits = conv(s.Low_Limit).toString() + QString(9, QLatin1Char(' '));
        else if (hi)
            limits = QString(9, QLatin1Char(' ')) + conv(s.High_Limit).toString();
        else
            limits = QString();
        break;
    }
    case 2:
        limits = conv(s.High_Limit.isNull() ? s.Low_Limit : s.High_Limit);
        break;
    case 3:
        limits = conv(s.Low_Limit);
        break;
    default:
        limits = QString(20, QLatin1Char(' '));
        break;
    }
    put(WsCol::Limits, limits);
    if (!s.Resolution.isNull()) put(WsCol::Res, s.Resolution);
    if (!s.TUR.isNull()) put(WsCol::TUR, s.TUR);
    if (!s.MeasUnc.isNull()) put(WsCol::MU, s.MeasUnc);
    // The Limits value is returned so layOut can measure it; layOut skips a null result.
    return limits;
}

bool Worksheet::layOut(const StoredHeader& h, const std::vector<StoredStep>& steps, int unitCount) {
    Loaded.DatasheetName = h.DatasheetName.toString();
    Loaded.DatasheetVersion = h.Version.toString();
    Loaded.DatasheetID = h.Datasheet_ID.toString();
    // UUTmeasures counts as set when it is a non-zero number or the text "true" in any case.
    Loaded.UUTMeasures = h.UUTmeasures.toInt() != 0 ||
                         h.UUTmeasures.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    DatasheetType = h.datasheet_type.isNull() ? 0 : h.datasheet_type.toInt();

    {
        ColumnSpec& in = columns_[WsCol::TransducerInput];
        // Datasheet type 1 shows the Transducer Input column as an editable "Input Value" column;
        // any other type hides it. cmdSetActual is disabled for type 1 further down.
        if (DatasheetType == 1) {
            in.visible[0] = true;
            in.resizable[0] = true;
            in.centredText = true;
            in.bold = true;
            in.width[0] = 1800;
            in.locked = false;
            in.caption = QStringLiteral("Input Value");
            columns_[WsCol::TestValue].caption = QStringLiteral("Test Value");
        } else {
            in.visible[0] = false;
            in.resizable[0] = false;
            in.locked = true;
            in.width[0] = 0;
        }
    }
    if (controls.enableControls) controls.enableControls(true);
    setEnabled(controls.cmd_PopSave, false);
    setEnabled(controls.cmd_reports, false);
    setEnabled(controls.cmd_New, false);

    // A procedure without steps closes the window and returns false before any table is sized.
    if (steps.empty()) {
        platform::MessageRequest m;
        m.text = wsTranslate(QStringLiteral(
            "The procedure does not contain any test steps. Closing the datasheet calibration window."));
        m.title = wsTranslate(QStringLiteral("Notice..."));
        m.icon = platform::MsgIcon::Information;
        platform::prompter().message(m);
        UnsavedReadings = false;
        if (controls.closeWindow) controls.closeWindow();
        return false;
    }

    const int nSteps = int(steps.size());
    // The tables get one row per step before fillStepRow writes into them.
    resizeTables(nSteps, columnCount());
    NumMeas.recreate(columnCount() - 1 + 2 * unitCount, nSteps, 0);
    SDev.recreate(columnCount() - 1 + 2 * unitCount, nSteps);

    // The widest Limits text sets the width of the Limits column. Many steps
    // share a text, so each distinct one is measured once.
    QFontMetricsF fm(measureFont);
    QHash<QString, double> measured;
    double widest = 0;
    for (int i = 0; i < nSteps; ++i) {
        const QVariant lim = fillStepRow(i, steps[size_t(i)]);
        if (lim.isNull()) continue;
        const QString text = lim.toString();
        auto it = measured.constFind(text);
        double w;
        if (it != measured.constEnd()) {
            w = *it;
        } else {
            // The width is measured in pixels with measureFont and converted to twips.
            w = pixelsToTwips(fm.horizontalAdvance(text));
            measured.insert(text, w);
        }
        widest = std::max(widest, w);
    }
    UnsavedReadings = false;
    // The widest text is raised to at least 940 and then widened by half: 1000 becomes 1500, and
    // 500 becomes 940, then 1410.
    const int widestWhole = std::max(940, int(widest));
    columns_[WsCol::Limits].width[0] = int(1.5 * widestWhole);
    recountMissing();
    Q_EMIT layoutReset();

    applyInstructions(h);

    // A Null flag (the column has a default, so only a row written by hand)
    // means not allowed, rather than a failed load.
    HibernationAllowed = h.AllowHibernation.toInt();
    // Partial saving is offered only when the flag is exactly 1.
    setEnabled(controls.cmd_SavePartial, HibernationAllowed == 1);
    setEnabled(controls.cmdSetActual, DatasheetType != 1);
    if (controls.lbl_DS_ID) controls.lbl_DS_ID->setText(QStringLiteral("DS: ") + DatasheetToUse);
    DatasheetLoaded = true;
    if (appOptions().DisableAsLeft) {
        setEnabled(controls.cmd_AsLeft, false);
        if (controls.setAsLeftMenuVisible) controls.setAsLeftMenuVisible(false);
    }
    return true;
}

void Worksheet::applyInstructions(const StoredHeader& h) {
    // Kind 3 is the default left behind when the header has no instruction source.
    InstructionKind = 3;
    InstructionSource.clear();
    QAbstractButton* chk = controls.chk_Instructions;
    auto show = [&](bool on) {
        if (controls.ShowInstructions) controls.ShowInstructions(on);
    };
    // Without a source the checkbox is cleared and disabled, and nothing is shown.
    if (h.Inst_Source.isNull()) {
        if (chk) {
            chk->setChecked(false);
            chk->setEnabled(false);
        }
        return;
    }
    InstructionKind = h.Inst_Type.toInt();
    switch (InstructionKind) {
    case 1: {
        InstructionSource = h.Inst_Source.toString();
        // Kind 1 reads the document through documentReader; without a reader, or when it returns
        // nothing, the instructions count as missing.
        std::optional<QString> rtf = documentReader ? documentReader(InstructionSource) : std::nullopt;
        if (!rtf) {
            platform::MessageRequest m;
            m.text = wsTranslate(QStringLiteral("The specified calibration instructions are missing."));
            m.title = wsTranslate(QStringLiteral("Notice..."));
            m.icon = platform::MsgIcon::Information;
            platform::prompter().message(m);
            if (chk) chk->setEnabled(false);
        } else {
            if (controls.setInstructionsRtf) controls.setInstructionsRtf(*rtf);
            if (chk) chk->setEnabled(true);
            show(true);
            if (chk) chk->setChecked(true);
        }
        break;
    }
    case 2: {
        InstructionSource = h.Inst_Source.toString();
        const QFileInfo fi(InstructionSource);
        const QString lower = InstructionSource.toLower();
        // Kind 2 loads an existing file only when its path contains ".rtf" or ".txt" anywhere, in
        // any case. Any other existing path can still be turned on by the checkbox; a missing one
        // disables it.
        if (fi.exists() && fi.isFile() &&
            (lower.contains(QLatin1String(".rtf")) || lower.contains(QLatin1String(".txt")))) {
            if (controls.loadInstructionsFile) controls.loadInstructionsFile(InstructionSource);
            show(true);
            if (chk) {
                chk->setEnabled(true);
                chk->setChecked(true);
            }
        } else if (fi.exists()) {
            show(false);
            if (chk) {
                chk->setEnabled(true);
                chk->setChecked(false);
            }
        } else {
            show(false);
            if (chk) {
                chk->setEnabled(false);
                chk->setChecked(false);
            }
        }
        break;
    }
    // Kind 3 keeps the source but starts hidden, with the checkbox enabled and unchecked.
    case 3:
        InstructionSource = h.Inst_Source.toString();
        show(false);
        if (chk) {
            chk->setEnabled(true);
            chk->setChecked(false);
        }
        break;
    default:
        if (chk) {
            chk->setChecked(false);
            chk->setEnabled(false);
        }
        break;
    }
}

// ---------------------------------------------------------------------------
// Cells

int Worksheet::rowType(int r) const {
    // A null type is -1, an int is used as it is, and text is trimmed and parsed, with -1 for text
    // that is not a number.
    const QVariant& v = WorksheetArray.at(r, WsCol::TestType);
    if (v.isNull()) return -1;
    if (v.typeId() == QMetaType::Int) return v.toInt();
    bool ok = false;
    const int t = v.toString().trimmed().toInt(&ok);
    return ok ? t : -1;
}

// Every write goes through updateMissing, so the missing count follows each cell change before
// cellChanged is emitted.
void Worksheet::setCellText(int r, int c, const QVariant& v) {
    WorksheetArray.set(r, c, v);
    updateMissing(r, c);
    Q_EMIT cellChanged(r, c);
}

void Worksheet::setMark(int r, int c, const QString& m) {
    PassFail.set(r, c, m);
    updateMissing(r, c);
    Q_EMIT cellChanged(r, c);
}

bool Worksheet::requiredMissing(int r, int c) const {
    // Only visible As-Found columns of required step types can be missing; As-Left cells never
    // count.
    if (!isAsFoundColumn(c) || !columns_[size_t(c)].visible[1]) return false;
    const int t = rowType(r);
    if (!isRequiredType(t)) return false;
    const QVariant& v = WorksheetArray.at(r, c);
    if (v.isNull()) return true;
    const QString text = v.toString();
    if (text.isEmpty()) return true;
    // A numeric step needs a number (or N/A): a text pasted past the key
    // filter keeps the sheet incomplete until it is corrected.
    if (isNumericType(t) && text.trimmed().toLower() != Mark::NA && !readJudgedNumber(text.trimmed()))
        return true;
    return false;
}

// One flag per row and unit, at index r * UUTCount + k, where unit k's As-Found column is
// FirstUUTCol + 2k; the total is rebuilt from scratch.
void Worksheet::recountMissing() {
    const int rows = WorksheetArray.rows();
    missingFlags_.assign(size_t(rows) * size_t(std::max(UUTCount, 0)), 0);
    missing_ = 0;
    for (int k = 0; k < UUTCount; ++k) {
        const int c = FirstUUTCol + 2 * k;
        for (int r = 0; r < rows; ++r) {
            const bool m = requiredMissing(r, c);
            missingFlags_[size_t(r) * UUTCount + k] = m;
            missing_ += m;
        }
    }
}

// Unit k is found from the column as (c - FirstUUTCol) / 2, and the total changes by the
// difference between new and old flag: a flag going from 1 to 0 lowers missing_ by one. An index
// beyond the flags is ignored.
void Worksheet::updateMissing(int r, int c) {
    if (!isAsFoundColumn(c) || r < 0 || r >= WorksheetArray.rows()) return;
    const int k = (c - FirstUUTCol) / 2;
    const size_t i = size_t(r) * UUTCount + k;
    if (i >= missingFlags_.size()) return;
    const bool m = requiredMissing(r, c);
    missing_ += int(m) - int(missingFlags_[i]);
    missingFlags_[i] = m;
}

// The sheet is complete when no required As-Found cell is flagged.
bool Worksheet::allRequiredEntered() const { return missing_ == 0; }

// ---------------------------------------------------------------------------
// Judging

QString Worksheet::judgeCell(int r, int c) {
    try {
        const QString ds = decimalSymbol();
        QString entry = cellText(r, c).trimmed();
        // An empty entry clears the cell's note, SDev and mark and sets NumMeas to 0.
        if (entry.isEmpty()) {
            CellNotes.set(r, c, QString());
            SDev.set(c, r, QString());
            NumMeas.set(c, r, 0);
            setMark(r, c, QString());
            return QString();
        }
        const int type = rowType(r);
        if (entry.toLower() != Mark::NA) {
            // A decimal symbol at either end is padded with a zero, so ",5" becomes "0,5" and "5,"
            // becomes "5,0".
            if (core::isNumber(entry) && entry.startsWith(ds)) entry.prepend(QLatin1Char('0'));
            if (core::isNumber(entry) && entry.endsWith(ds)) entry.append(QLatin1Char('0'));
            // Only readings against limits are cut to the step's decimals: a
            // "Y", "Checked" or free text is never padded with zeros.
            const QString res = WorksheetArray.text(r, WsCol::Res).trimmed();
            // The cut to the step's places is skipped when NumMeas is 1 or more, or when the step
            // has no resolution.
            if (NumMeas.get(c, r) < 1 && !res.isEmpty() && isNumericType(type))
                entry = core::Format_Places(entry, res);
        }
        // If formatting leaves nothing, SDev becomes "1" and the mark is cleared.
        if (entry.isEmpty()) {
            SDev.set(c, r, QStringLiteral("1"));
            NumMeas.set(c, r, 0);
            setMark(r, c, QString());
            return QString();
        }
        // N/A keeps the mark the cell already has, and its text is not rewritten.
        if (entry.toLower() == Mark::NA) return mark(r, c);

        std::optional<QString> newMark;
        switch (type) {
        case 1:
        case 2:
        case 3: {
            const auto reading = readJudgedNumber(entry);
            if (!reading) {
                // Not a number (pasted past the key filter): a fail, never an
                // earlier pass.
                newMark = Mark::Fail;
                break;
            }
            // The reading is compared as a float whichever mode is chosen.
            const float rd = float(*reading);
            // An unreadable nominal, actual or limit throws, so the catch reports it and the cell
            // keeps its old text and mark.
            const double nominal = judgedNumber(QStringLiteral("nominal"), cellText(r, WsCol::Tnominal));
            const double actual = judgedNumber(QStringLiteral("actual"), cellText(r, WsCol::Actual));
            // Pass100 makes the comparisons inclusive and computes the offset and shifted limits
            // in double before narrowing; otherwise float arithmetic and strict comparisons are
            // used. With nominal 10, actual 10.2 and limits 9.5 and 10.5, the limits become about
            // 9.7 and 10.7: 10.6 passes, 10.8 fails, and a reading right on a limit passes only
            // when inclusive.
            const bool inclusive = appOptions().Pass100;
            float offset;
            if (inclusive)
                offset = float(actual - nominal);
            else
                offset = float(actual) - float(nominal);
            auto limit = [&](int col, const QString& what) -> float {
                const double l = judgedNumber(what, cellText(r, col));
                return inclusive ? float(l + double(offset)) : float(float(l) + offset);
            };
            bool pass = false;
            if (type == 1) {
                const float lo = limit(WsCol::LowLimit, QStringLiteral("low limit"));
                const float hi = limit(WsCol::HighLimit, QStringLiteral("high limit"));
                pass = inclusive ? (lo <= rd && rd <= hi) : (lo < rd && rd < hi);
            } else if (type == 2) {
                const float hi = limit(WsCol::HighLimit, QStringLiteral("high limit"));
                pass = inclusive ? rd <= hi : rd < hi;
            } else {
                const float lo = limit(WsCol::LowLimit, QStringLiteral("low limit"));
                pass = inclusive ? rd >= lo : rd > lo;
            }
            newMark = pass ? Mark::Pass : Mark::Fail;
            break;
        }
        // Type 4 passes only on "y" and type 5 fails only on "y", in any case; type 6 is always
        // Checked.
        case 4:
            newMark = entry.toLower() == QLatin1String("y") ? Mark::Pass : Mark::Fail;
            break;
        case 5:
            newMark = entry.toLower() == QLatin1String("y") ? Mark::Fail : Mark::Pass;
            break;
        case 6:
            newMark = Mark::Checked;
            break;
        default:
            break;   // no mark; the cell keeps the one it had
        }
        if (newMark) PassFail.set(r, c, *newMark);
        // The entry is stored with the local decimal symbol after judging.
        entry.replace(QLatin1Char('.'), ds);
        setCellText(r, c, entry);
        // The beep and failBeeped come only for a Fail mark, and only with the Beep option.
        if (appOptions().Beep && mark(r, c) == Mark::Fail) {
            platform::prompter().beep();
            Q_EMIT failBeeped(r, c);
        }
        return mark(r, c);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Set_PassFail"));
        return mark(r, c);
    }
}

// ---------------------------------------------------------------------------
// Verdicts and counts

bool Worksheet::Column_Passed(int col) const {
    // One Fail anywhere in the column fails it; an empty column passes.
    for (int r = 0; r < PassFail.rows(); ++r)
        if (mark(r, col) == Mark::Fail) return false;
    return true;
}

bool Worksheet::AsLeft_Passed(int col) const { return Column_Passed(col); }

// c is a unit's As-Found column. A Fail in As-Left fails the unit, and an As-Found Fail fails it
// only when that row has no As-Left mark, so an adjusted reading that passes clears it.
bool Worksheet::PassedOverall(int c) const {
    for (int r = 0; r < PassFail.rows(); ++r) {
        const QString left = mark(r, c + 1);
        if (left == Mark::Fail) return false;
        if (mark(r, c) == Mark::Fail && left.isEmpty()) return false;
    }
    return true;
}

// Any non-empty text in the column counts, whatever its mark.
bool Worksheet::IveGotData(int col) const {
    for (int r = 0; r < WorksheetArray.rows(); ++r)
        if (!WorksheetArray.text(r, col).isEmpty()) return true;
    return false;
}

int Worksheet::TotalPasses(int c) const {
    int n = 0;
    for (int r = 0; r < PassFail.rows(); ++r) n += mark(r, c) == Mark::Pass;
    return n;
}

int Worksheet::TotalFails(int c) const {
    int n = 0;
    for (int r = 0; r < PassFail.rows(); ++r) n += mark(r, c) == Mark::Fail;
    return n;
}

// Counts non-empty As-Left cells, and only while the As-Left column is shown.
int Worksheet::TotalAdjustments(int c) const {
    if (!shownInUnitPane(c + 1)) return 0;
    int n = 0;
    for (int r = 0; r < WorksheetArray.rows(); ++r)
        n += !WorksheetArray.text(r, c + 1).trimmed().isEmpty();
    return n;
}

int Worksheet::TotalMarginal(int c) const {
    try {
        const float threshold = float(globals().AdjustmentThreshold);
        // A share counts as marginal from 0.7 to 1.0 inclusive, and only when it also exceeds
        // AdjustmentThreshold.
        auto marginal = [&](double share) {
            return share >= 0.7 && share <= 1.0 && float(share) > threshold;
        };
        auto reading = [&](const QString& text) {
            auto v = core::readNumber(text, decimalSymbol());
            if (!v) unreadable(QStringLiteral("reading"), text);
            return *v;
        };
        const bool asLeftShown = shownInUnitPane(c + 1);
        int count = 0;
        for (int r = 0; r < WorksheetArray.rows(); ++r) {
            const int type = rowType(r);
            if (!isNumericType(type)) continue;
            const QString found = WorksheetArray.text(r, c);
            // An N/A As-Found skips the whole row, As-Left included.
            if (found.toLower() == Mark::NA) continue;
            const double N = core::leadingNumber(cellText(r, WsCol::Tnominal));
            const double L = core::leadingNumber(cellText(r, WsCol::LowLimit));
            const double H = core::leadingNumber(cellText(r, WsCol::HighLimit));
            const QString actualText = cellText(r, WsCol::Actual);
            // An empty Actual is taken as 0; unreadable text throws, and the count then reports 0.
            const double A = actualText.trimmed().isEmpty() ? 0.0 : judgedNumber(QStringLiteral("actual"), actualText);
            // The limits are shifted by actual minus nominal, as judgeCell does.
            const double Hs = H + A - N;
            const double Ls = L + A - N;

            const double rd = reading(found);
            const double d = rd - A;
            double t = 0;
            // For type 1 the share is the reading's distance from the actual over the distance
            // from the actual to the shifted limit on that side: with N = A = 10, L = 9, H = 11, a
            // reading of 10.8 gives 0.8 / 1 = 0.8. For types 2 and 3 the share uses Ls - A and
            // stays 0 unless the reading lies above the actual.
            if (type == 1) {
                const double div = d >= 0 ? Hs - A : Ls - A;
                t = (std::fabs(d) < 1e-12 || div == 0) ? 0 : std::fabs(d / div);
            } else {
                t = (d >= 1e-12 && Ls != A) ? std::fabs(d / (Ls - A)) : 0;
            }
            double t2 = 0;
            const QVariant& leftCell = WorksheetArray.at(r, c + 1);
            const QString leftText = leftCell.toString();
            // An As-Left cell set to N/A has no reading to measure.
            if (asLeftShown && !leftCell.isNull() && !leftText.isEmpty() &&
                leftText.trimmed().toLower() != Mark::NA) {
                // The As-Left reading is measured the same way; an unreadable one throws like the
                // As-Found reading.
                const double r2 = reading(leftText);
                const double d2 = r2 - A;
                if (type == 1) {
                    const double div = r2 >= A ? Hs - A : Ls - A;
                    t2 = div == 0 ? 0 : std::fabs(d2 / div);
                } else {
                    t2 = (r2 != A && Ls != A) ? std::fabs(d2 / (Ls - A)) : 0;
                }
            }
            // One row can add two to the count, one for As-Found and one for As-Left.
            count += marginal(t);
            count += marginal(t2);
        }
        return count;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.TotalMarginal"));
        return 0;
    }
}

} // namespace tsl::ws
