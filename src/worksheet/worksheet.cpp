/*
 * Keeps one calibration's tables (cell texts, marks, notes, averaging counts, standard deviations)
 * and column specs, lays them out from a datasheet's steps, judges committed readings against each
 * step's exact decimal limits, and counts passes, fails, adjustments and marginal readings per
 * unit. Init_Worksheet_Columns builds the 19 fixed columns, Add_UUT_Columns appends an
 * As-Found/As-Left pair per unit, and layOut sizes the rows to the steps and fills each through
 * fillStepRow. Writes through setCellText and setMark update one missing flag per (row, unit), so
 * allRequiredEntered needs no scan; recountMissing rebuilds the flags after every reshape. Window
 * commands go through the WorksheetView, which defaults to one that does nothing.
 */
#include "worksheet/worksheet.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "schema/result_row.h"
#include "worksheet/ws_text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <cmath>
#include <stdexcept>

namespace tsl::ws {

using core::globals;
using core::appOptions;

namespace {

// Add_UUT_Columns alternates these two backgrounds between unit column pairs; kWhite is also the
// background of every fixed column.
const QColor kWhite(255, 255, 255);
const QColor kLightYellow(255, 255, 192);

// Read on every call, so a change of the global decimal symbol takes effect at the next conversion
// or judgement.
QString decimalSymbol() { return globals().DecimalSymbol; }

// A number the judging needs but cannot read: the trap reports it.
[[noreturn]] void unreadable(const QString& what, const QString& text) {
    // Thrown rather than returned: judgeCell and TotalMarginal catch it and report it through
    // core::reportCurrentError. For example, an Actual cell holding "abc" gives: Type mismatch:
    // actual "abc" is not a number.
    throw std::runtime_error(QStringLiteral("Type mismatch: %1 \"%2\" is not a number")
                                 .arg(what, text)
                                 .toStdString());
}

// Reads the text the way judging does (readJudgedNumber) and never returns when the text is no
// number.
platform::Decimal judgedNumber(const QString& what, const QString& text) {
    auto v = readJudgedNumber(text);
    if (!v) unreadable(what, text);
    return *v;
}

// A cell that holds no reading: empty or only blanks.
bool blankReading(const QString& text) { return text.trimmed().isEmpty(); }

// Types 1 to 6 and 9 need an As-Found reading; any other value, including the type of a row
// without a step, never counts as missing.
bool isRequiredType(int t) {
    return (t >= 1 && t <= 6) || t == 9;
}

bool isNumericType(int t) { return ds::isNumericType(t); }

// A number the step's judging needs: the step holds it, or it is a fault.
platform::Decimal stepNumber(const char* what, const std::optional<platform::Decimal>& n, const ds::StoredText& text) {
    // The step's stored text only feeds the message; a step with no text shows as empty quotes.
    if (!n) unreadable(QString::fromLatin1(what), text.value_or(QString()));
    return *n;
}

} // namespace

// Only numeric types are converted, and only when the stored text reads as a number with "." as
// its point; any other stored text is returned unchanged. With the symbol ",", a stored "1.25"
// shows as "1,25".
QString shownReading(int testType, const QString& stored) {
    if (!isNumericType(testType)) return stored;
    const QString ds = decimalSymbol();
    // An empty symbol or "." needs no change, so the stored text is already the shown one.
    if (ds.isEmpty() || ds == QLatin1String(".") || !core::readNumber(stored, QStringLiteral("."))) return stored;
    QString shown = stored;
    shown.replace(QLatin1Char('.'), ds);
    return shown;
}

// Non-numeric types pass through unchanged; a number is turned back into its stored form by
// core::storedNumberText with the user's symbol.
QString storedReading(int testType, const QString& shown) {
    if (!isNumericType(testType)) return shown;
    return core::storedNumberText(shown, decimalSymbol());
}

std::optional<platform::Decimal> readJudgedNumber(const QString& text) {
    const QString ds = decimalSymbol();
    // In a "," locale both "1.5" and "1,5" read as the same number, because every "." is turned
    // into "," before reading.
    if (ds == QLatin1String(",")) {
        QString t = text;
        t.replace(QLatin1Char('.'), QLatin1Char(','));
        return platform::Decimal::read(t, QLatin1Char(','));
    }
    // A decimal symbol of several characters is no point of a number.
    if (ds.size() > 1) return std::nullopt;
    // Every other locale reads its own single-character symbol, or "." when no symbol is set.
    return platform::Decimal::read(text, ds.isEmpty() ? QLatin1Char('.') : ds.at(0));
}

Worksheet::Worksheet(QObject* parent) : QObject(parent) {
    // The constructor leaves a usable worksheet: one empty row, the fixed columns and no units.
    Init_Worksheet_Columns();
}

// ---------------------------------------------------------------------------
// Layout

bool Worksheet::isAsLeftColumn(int c) const {
    // Tags are compared lower-cased; AsLeftTag is already lower case, so it matches whatever case
    // the stored tag has.
    return isReadingColumn(c) && columns_[size_t(c)].tag.toLower() == AsLeftTag;
}

bool Worksheet::isAsFoundColumn(int c) const {
    // AsFoundTag holds capitals, so the lower-cased tag is compared with a lower-case literal
    // instead of the constant.
    return isReadingColumn(c) && columns_[size_t(c)].tag.toLower() == QLatin1String("as found");
}

bool Worksheet::shownInUnitPane(int c) const {
    // Index 1 is the readings pane. An out-of-range column counts as hidden, so callers may pass c
    // + 1 past the last column without a check.
    return c >= 0 && c < columnCount() && columns_[size_t(c)].visible[1];
}

// Every table is rebuilt empty at the new shape, with each averaging count at 0; unlike
// reshapeRows, no cell content survives.
void Worksheet::resizeTables(int rows, int cols) {
    cells_.recreate(rows, cols);
    marks_.recreate(rows, cols);
    notes_.recreate(rows, cols);
    numMeas_.recreate(rows, cols, 0);
    sDev_.recreate(rows, cols);
}

void Worksheet::reshapeRows(int rows) {
    // A negative count becomes 0. Cells, marks and notes keep their contents inside the new shape;
    // the averaging tables are rebuilt empty.
    rows = std::max(rows, 0);
    const int cols = cells_.cols();
    cells_.resize(rows, cols);
    marks_.resize(rows, cols);
    notes_.resize(rows, cols);
    numMeas_.recreate(rows, cols, 0);
    sDev_.recreate(rows, cols);
    // steps_ is only shortened, never lengthened, so rows past its end get the shared empty step
    // from step().
    if (int(steps_.size()) > rows) steps_.resize(size_t(rows));
    // The flags are indexed row * UUTCount + unit, so a new row count needs them rebuilt.
    recountMissing();
    Q_EMIT layoutReset();
}

const ds::Step& Worksheet::step(int r) const {
    // A shared static empty step lets callers always get a reference, even for a row outside the
    // steps.
    static const ds::Step none;
    return r >= 0 && r < int(steps_.size()) ? steps_[size_t(r)] : none;
}

void Worksheet::clearReading(int r, int c) {
    // setMark and setCellText each update the missing count and emit cellChanged; the standard
    // deviation is left as it is.
    setNote(r, c, QString());
    setNumMeas(r, c, 0);
    setMark(r, c, QString());
    setCellText(r, c, QString());
}

void Worksheet::Init_Worksheet_Columns() {
    // Any exception is reported, not propagated, and leaves the layout as far as it got.
    try {
        steps_.clear();
        // One row, so the grid always has a row to show before a datasheet is loaded.
        resizeTables(1, BaseColumnCount);

        struct Base {
            const char* caption;
            bool translated;
        };
        // The entries follow the WsCol numbers. Captions marked translated go through wsTranslate;
        // the others are internal names kept as written.
        static const Base base[BaseColumnCount] = {
            {"Test Step", true},   {"Test Description", true}, {"T_Input", false},
            {"T_Units", false},    {"Transducer Input", true}, {"Scaled", false},
            {"Tnominal", false},   {"Tunits", false},          {"Test Value", true},
            {"Actual", true},      {"Low Limit", false},       {"High Limit", false},
            {"Limits", true},      {"Test Type", false},       {"M", false},
            {"b", false},          {"Res", false},             {"TUR", false},
            {"MU", false},
        };
        columns_.assign(BaseColumnCount, ColumnSpec{});
        // Every fixed column starts locked, hidden in both panes and zero wide; show() then opens
        // the chosen ones in pane 0.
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
        // Makes a column visible and resizable in pane 0 at a width in twips (960 twips is two
        // thirds of an inch).
        auto show = [&](int c, int width) {
            columns_[size_t(c)].visible[0] = true;
            columns_[size_t(c)].resizable[0] = true;
            columns_[size_t(c)].width[0] = width;
        };
        show(WsCol::TestStep, 960);
        columns_[WsCol::TestStep].textColour = QColor(0, 128, 0);
        show(WsCol::TestDesc, 1800);
        columns_[WsCol::TestDesc].cellStyles = true;
        // The transducer column gets cell styles here though it stays hidden; layOut shows it only
        // for a datasheet of type 1.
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
            // Actual stays hidden; typingActuals takes its visibility in pane 0 to mean that
            // actual values are being typed.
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
        // Units start right after the fixed columns: unit k has its As-Found column at FirstUUTCol
        // + 2k and its As-Left column next to it.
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
    // For each asset the cell, mark and note tables grow by two columns, keeping their contents,
    // before the two specs and the asset are appended. The averaging tables are rebuilt once at
    // the end, so their earlier contents are lost.
    try {
        for (const QString& asset : assetNumbers) {
            const int n = columnCount();
            cells_.resize(cells_.rows(), n + 2);
            marks_.resize(marks_.rows(), n + 2);
            notes_.resize(notes_.rows(), n + 2);
            // Consecutive units alternate between light yellow and white.
            QColor left = columns_[size_t(n - 2)].background;
            // An invalid colour is the grid's default and counts as white.
            if (!left.isValid()) left = kWhite;
            const QColor colour = left == kWhite ? kLightYellow : kWhite;

            ColumnSpec found;
            found.caption = wsTranslate(QStringLiteral("UUT Reading"));
            found.tag = AsFoundTag;
            // The As-Found column shows only in the readings pane and takes the cursor there.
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
            // The As-Left column starts hidden in both panes and uncentred; Add_AsLeftColumn shows
            // it and centres its text.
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
        // The As-Left command follows the DisableAsLeft option on every call, even with an empty
        // list of assets.
        view_->setCommandEnabled(WsCommand::AsLeft, !appOptions().DisableAsLeft);
        numMeas_.recreate(cells_.rows(), cells_.cols(), 0);
        sDev_.recreate(cells_.rows(), cells_.cols());
        // The flags are sized by the new UUTCount, so every unit's As-Found column is counted.
        recountMissing();
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Add_UUT_Columns"));
    }
}

void Worksheet::Add_AsLeftColumn(int c) {
    // Does nothing unless c is an As-Found column, which makes c + 1 its As-Left partner.
    if (!isAsFoundColumn(c)) return;
    // Once the pair is shown, the reading column is captioned As-Found instead of UUT Reading.
    columns_[size_t(c)].caption = wsTranslate(QStringLiteral("As-Found"));
    ColumnSpec& l = columns_[size_t(c + 1)];
    l.visible[1] = true;
    l.resizable[1] = true;
    l.centredText = true;
    Q_EMIT columnsChanged();
}

void Worksheet::Clear_Column(int col) {
    try {
        // Empties one column of every table row by row; the standard deviation becomes "0" rather
        // than empty. updateMissing keeps the missing count right when the column is an As-Found
        // one.
        for (int r = 0; r < cells_.rows(); ++r) {
            cells_.set(r, col, QString());
            marks_.set(r, col, QString());
            notes_.set(r, col, QString());
            numMeas_.set(r, col, 0);
            sDev_.set(r, col, QStringLiteral("0"));
            updateMissing(r, col);
        }
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Clear_Column"));
    }
}

void Worksheet::Clear_All_UUT() {
    // Drops every unit column and shapes the tables to one row of fixed columns, then disables the
    // save, report and database commands and moves the focus to the asset number.
    try {
        view_->setCommandEnabled(WsCommand::AsLeft, false);
        view_->setCommandEnabled(WsCommand::New, false);
        UUTCount = 0;
        UnitAssets.clear();
        // Only the fixed columns stay; the next load sizes the rows again.
        columns_.resize(BaseColumnCount);
        resizeTables(1, BaseColumnCount);
        view_->setCommandEnabled(WsCommand::Save, false);
        view_->setCommandEnabled(WsCommand::Reports, false);
        view_->setCommandEnabled(WsCommand::UpdateDB, false);
        view_->focusAssetNumber();
        // With UUTCount at 0 this leaves no flags and a missing count of 0, so allRequiredEntered
        // reports true.
        recountMissing();
        Q_EMIT layoutReset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.Clear_All_UUT"));
    }
}

// ---------------------------------------------------------------------------
// Loading

QVariant Worksheet::fillStepRow(int r, const ds::Step& s) {
    // Only the display columns go through ConvertToLocalNumeric; Tnominal, the stored limits and
    // Actual keep the step's text as it is.
    auto conv = [](const QVariant& v) { return core::ConvertToLocalNumeric(v); };
    auto put = [&](int c, const QVariant& v) { cells_.set(r, c, v); };
    // A step field with no text becomes a null QVariant, which is how the code below tells an
    // absent value from a present one.
    auto cell = [](const ds::StoredText& t) { return t ? QVariant(*t) : QVariant(); };
    const QVariant Test_Step = cell(s.label), Test_Desc = cell(s.description), SourceNominal = cell(s.input),
                   SourceUnits = cell(s.inputUnits), Nominal = cell(s.value), Units = cell(s.units),
                   Low_Limit = cell(s.low), High_Limit = cell(s.high), Resolution = cell(s.resolution),
                   TUR = cell(s.tur), MeasUnc = cell(s.uncertainty);
    // Only a step with an input text fills the transducer columns; otherwise they keep what the
    // row held.
    const bool hasSource = !SourceNominal.isNull();
    put(WsCol::TestStep, Test_Step);
    put(WsCol::TestDesc, Test_Desc);
    if (hasSource) {
        put(WsCol::TInput, conv(SourceNominal));
        put(WsCol::TUnits, SourceUnits);
        // The shown input is the converted input text, a space and the units.
        put(WsCol::TransducerInput, conv(SourceNominal).toString() + QLatin1Char(' ') + SourceUnits.toString());
    }
    if (!Nominal.isNull()) put(WsCol::Tnominal, Nominal);
    if (!Units.isNull()) put(WsCol::Tunits, Units);

    // Test value as shown.
    if (!Nominal.isNull()) {
        QString tv = conv(Nominal).toString();
        if (!Units.isNull()) tv += QLatin1Char(' ') + Units.toString();
        put(WsCol::TestValue, tv);
    } else if (!Units.isNull()) {
        // Units without a nominal are shown after a single leading space.
        put(WsCol::TestValue, QString(QLatin1Char(' ') + Units.toString()));
    } else {
        put(WsCol::TestValue, QString());
    }

    const int t = int(s.type);
    // A row whose step has no type leaves the TestType cell as it was.
    if (s.type != ds::NoType) put(WsCol::TestType, t);
    // Actual starts as the nominal only for numeric types, so judging reads the nominal as the
    // applied value until the operator sets another.
    if (!Nominal.isNull() && isNumericType(t)) put(WsCol::Actual, Nominal);
    // The low limit is kept for types 1 and 3, the high limit for types 1 and 2; a type 2 step
    // with only a low limit stores that value as its high limit, as judgeCell and TotalMarginal
    // also read it.
    if ((t == 1 || t == 3) && !Low_Limit.isNull()) put(WsCol::LowLimit, Low_Limit);
    if (t == 1 || t == 2) {
        if (!High_Limit.isNull())
            put(WsCol::HighLimit, High_Limit);
        else if (t == 2 && !Low_Limit.isNull())
            put(WsCol::HighLimit, Low_Limit);
    }

    QVariant limits;
    switch (t) {
    case 1: {
        const bool lo = !Low_Limit.isNull(), hi = !High_Limit.isNull();
        // Type 1 with both limits shows low, eight spaces, high, converted as one text; with one
        // limit, nine spaces stand on the side of the missing one so the shown limit stays on its
        // side.
        if (lo && hi)
            limits = conv(QVariant(Low_Limit.toString() + QString(8, QLatin1Char(' ')) + High_Limit.toString()));
        else if (lo)
            limits = conv(Low_Limit).toString() + QString(9, QLatin1Char(' '));
        else if (hi)
            limits = QString(9, QLatin1Char(' ')) + conv(High_Limit).toString();
        else
            limits = QString();
        break;
    }
    case 2:
        // Type 2 shows its high limit, or its low limit when it has no high one.
        limits = conv(High_Limit.isNull() ? Low_Limit : High_Limit);
        break;
    case 3:
        limits = conv(Low_Limit);
        break;
    default:
        // Every type without limits shows 20 spaces in the Limits column.
        limits = QString(20, QLatin1Char(' '));
        break;
    }
    put(WsCol::Limits, limits);
    if (!Resolution.isNull()) put(WsCol::Res, Resolution);
    if (!TUR.isNull()) put(WsCol::TUR, TUR);
    if (!MeasUnc.isNull()) put(WsCol::MU, MeasUnc);
    // The Limits value is returned so that layOut can size the Limits column from the widest one.
    return limits;
}

bool Worksheet::layOut(const ds::Datasheet& d, int unitCount) {
    // Records the datasheet's identity in Loaded and sets up the transducer column, then refuses a
    // datasheet without steps; otherwise it sizes the tables to the steps, fills every row, widens
    // the Limits column, applies the instructions and sets the window's commands.
    const ds::DS_InfoType& h = d.header;
    const std::vector<ds::Step>& steps = d.steps.steps();
    Loaded.DatasheetName = h.DatasheetName;
    Loaded.DatasheetVersion = h.Version;
    Loaded.DatasheetID = d.key;
    Loaded.SaveCount = h.SaveCount;
    Loaded.UUTMeasures = h.UUTMeasures;
    DatasheetType = h.DataSheetType;

    {
        ColumnSpec& in = columns_[WsCol::TransducerInput];
        // A transducer datasheet (type 1) shows the input column in pane 0 and makes it editable;
        // SetActual is later disabled for it.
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
    view_->enableControls(true);
    view_->setCommandEnabled(WsCommand::Save, false);
    view_->setCommandEnabled(WsCommand::Reports, false);
    view_->setCommandEnabled(WsCommand::New, false);

    // Without steps the notice is shown and the window closed before any table is resized, and the
    // load returns false.
    if (steps.empty()) {
        platform::MessageRequest m;
        m.text = wsTranslate(QStringLiteral(
            "The procedure does not contain any test steps. Closing the datasheet calibration window."));
        m.title = wsTranslate(QStringLiteral("Notice..."));
        m.icon = platform::MsgIcon::Information;
        platform::prompter().message(m);
        UnsavedReadings = false;
        view_->closeWindow();
        return false;
    }

    const int nSteps = int(steps.size());
    steps_ = steps;
    // The tables take one row per step at the current column count; every earlier reading is gone.
    resizeTables(nSteps, columnCount());
    // The averaging tables have room for the units' columns to come.
    numMeas_.recreate(nSteps, columnCount() + 2 * unitCount, 0);
    sDev_.recreate(nSteps, columnCount() + 2 * unitCount);

    // The widest Limits text sets the width of the Limits column. Many steps
    // share a text, so each distinct one is measured once.
    QFontMetricsF fm(measureFont);
    // Distinct Limits texts are measured once each and looked up by text afterwards.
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
            // The font's advance is in pixels; the column widths are kept in twips.
            w = pixelsToTwips(fm.horizontalAdvance(text));
            measured.insert(text, w);
        }
        widest = std::max(widest, w);
    }
    UnsavedReadings = false;
    // The width is at least 940 twips, then half as much again: a widest text of 2000 twips gives
    // 3000, a narrow one gives 1410.
    const int widestWhole = std::max(940, int(widest));
    columns_[WsCol::Limits].width[0] = int(1.5 * widestWhole);
    recountMissing();
    Q_EMIT layoutReset();

    applyInstructions(d.link);

    // HibernationAllowed holds 1 or 0, and the Hibernate command follows it.
    HibernationAllowed = h.AllowHibernation ? 1 : 0;
    view_->setCommandEnabled(WsCommand::Hibernate, HibernationAllowed == 1);
    view_->setCommandEnabled(WsCommand::SetActual, DatasheetType != 1);
    view_->setDatasheetLabel(QStringLiteral("DS: ") + DatasheetToUse);
    DatasheetLoaded = true;
    // With As-Left disabled by the options, both its command and its context-menu items are
    // withdrawn.
    if (appOptions().DisableAsLeft) {
        view_->setCommandEnabled(WsCommand::AsLeft, false);
        view_->setAsLeftMenuVisible(false);
    }
    return true;
}

void Worksheet::applyInstructions(const ds::InstLinkType& link) {
    // InstructionKind stays 3 when the link has no source. Kind 1 reads a stored document through
    // documentReader, kind 2 opens a file path, kind 3 only enables the button unpressed, and any
    // other kind leaves the button disabled.
    InstructionKind = 3;
    InstructionSource.clear();
    WorksheetView& v = *view_;
    // The pane shows this datasheet's instructions or nothing: what an
    // earlier datasheet of the window put there goes, whatever this one
    // links (the toggle would otherwise show it again).
    v.showInstructions(false);
    v.clearInstructions();
    // A link without a source (a null column) has no instructions.
    if (link.InstSource.isEmpty()) {
        v.setInstructionsButton(false, false);
        return;
    }
    InstructionKind = link.InstType;
    switch (InstructionKind) {
    case 1: {
        InstructionSource = link.InstSource;
        // Without a documentReader the document counts as missing, so the notice is shown.
        std::optional<QString> rtf = documentReader ? documentReader(InstructionSource) : std::nullopt;
        if (!rtf) {
            platform::MessageRequest m;
            m.text = wsTranslate(QStringLiteral("The specified calibration instructions are missing."));
            m.title = wsTranslate(QStringLiteral("Notice..."));
            m.icon = platform::MsgIcon::Information;
            platform::prompter().message(m);
            v.setInstructionsButton(false, false);
        } else {
            v.setInstructionsRtf(*rtf);
            v.showInstructions(true);
            v.setInstructionsButton(true, true);
        }
        break;
    }
    case 2: {
        InstructionSource = link.InstSource;
        const QFileInfo fi(InstructionSource);
        const QString lower = InstructionSource.toLower();
        // Only an existing file whose path contains ".rtf" or ".txt" anywhere (not only as its
        // extension) is loaded; another existing path, such as a directory, enables the button
        // unpressed; a missing path disables it.
        if (fi.exists() && fi.isFile() &&
            (lower.contains(QLatin1String(".rtf")) || lower.contains(QLatin1String(".txt")))) {
            v.loadInstructionsFile(InstructionSource);
            v.showInstructions(true);
            v.setInstructionsButton(true, true);
        } else if (fi.exists()) {
            v.showInstructions(false);
            v.setInstructionsButton(true, false);
        } else {
            v.showInstructions(false);
            v.setInstructionsButton(false, false);
        }
        break;
    }
    case 3:
        InstructionSource = link.InstSource;
        v.showInstructions(false);
        v.setInstructionsButton(true, false);
        break;
    default:
        v.setInstructionsButton(false, false);
        break;
    }
}

// ---------------------------------------------------------------------------
// Cells

void Worksheet::setCellText(int r, int c, const QVariant& v) {
    cells_.set(r, c, v);
    // The flag update must follow the write, because requiredMissing reads the new text.
    updateMissing(r, c);
    Q_EMIT cellChanged(r, c);
}

void Worksheet::setMark(int r, int c, const QString& m) {
    marks_.set(r, c, m);
    updateMissing(r, c);
    Q_EMIT cellChanged(r, c);
}

bool Worksheet::requiredMissing(int r, int c) const {
    // Missing only for a shown As-Found column whose row's type requires a reading and whose text
    // is null or empty, or, for a numeric type, neither "n/a" nor a number readJudgedNumber
    // accepts. For types 4 to 6 and 9, any non-empty text counts as entered.
    if (!isAsFoundColumn(c) || !columns_[size_t(c)].visible[1]) return false;
    const int t = rowType(r);
    if (!isRequiredType(t)) return false;
    const QVariant& v = cells_.at(r, c);
    if (v.isNull()) return true;
    const QString text = v.toString();
    if (text.isEmpty()) return true;
    // A numeric step needs a number (or N/A): a text pasted past the key
    // filter keeps the sheet incomplete until it is corrected.
    if (isNumericType(t) && text.trimmed().toLower() != Mark::NA && !readJudgedNumber(text.trimmed()))
        return true;
    return false;
}

void Worksheet::recountMissing() {
    const int rows = cells_.rows();
    // One flag per (row, unit), row-major: the flag of row r and unit k is at r * UUTCount + k; a
    // negative UUTCount gives no flags.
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

void Worksheet::updateMissing(int r, int c) {
    if (!isAsFoundColumn(c) || r < 0 || r >= cells_.rows()) return;
    // The unit index comes from the column: with FirstUUTCol 19, column 21 belongs to unit 1.
    const int k = (c - FirstUUTCol) / 2;
    const size_t i = size_t(r) * UUTCount + k;
    // A cell outside the flags' current layout is ignored until the next recountMissing.
    if (i >= missingFlags_.size()) return;
    const bool m = requiredMissing(r, c);
    // The count moves by the change of this one flag: 0 to 1 adds one, 1 to 0 takes one away, no
    // change leaves it.
    missing_ += int(m) - int(missingFlags_[i]);
    missingFlags_[i] = m;
}

bool Worksheet::allRequiredEntered() const { return missing_ == 0; }

// ---------------------------------------------------------------------------
// Judging

QString Worksheet::judgeCell(int r, int c) {
    try {
        // The entry is tidied, judged by the row's type, its mark stored, and the entry written
        // back with the user's decimal symbol for numeric types.
        const QString ds = decimalSymbol();
        QString entry = cellText(r, c).trimmed();
        // An empty entry clears the note, standard deviation, averaging count and mark; the cell's
        // own text is not rewritten.
        if (entry.isEmpty()) {
            notes_.set(r, c, QString());
            sDev_.set(r, c, QString());
            numMeas_.set(r, c, 0);
            setMark(r, c, QString());
            return QString();
        }
        const int type = rowType(r);
        if (entry.toLower() != Mark::NA) {
            // With the symbol ",", a number typed as ",5" becomes "0,5" and one typed as "5,"
            // becomes "5,0".
            if (core::isNumber(entry) && entry.startsWith(ds)) entry.prepend(QLatin1Char('0'));
            if (core::isNumber(entry) && entry.endsWith(ds)) entry.append(QLatin1Char('0'));
            // Only readings against limits are cut to the step's decimals: a
            // "Y", "Checked" or free text is never padded with zeros.
            const QString res = cellText(r, WsCol::Res).trimmed();
            // Format_Places cuts the entry to the places held in the Res column, only before any
            // averaging (count below 1) and only for numeric types.
            if (numMeas_.at(r, c) < 1 && !res.isEmpty() && isNumericType(type))
                entry = core::Format_Places(entry, res);
        }
        // An entry that formatting left empty sets the standard deviation to "1", clears the
        // averaging count and the mark, and rewrites nothing.
        if (entry.isEmpty()) {
            sDev_.set(r, c, QStringLiteral("1"));
            numMeas_.set(r, c, 0);
            setMark(r, c, QString());
            return QString();
        }
        // "n/a" in any case keeps the current mark and the cell's text as they are.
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
            // Judged on the exact numbers: the reading as typed, the limits
            // shifted by the actual value's offset from the nominal (a
            // limit and a reading equal in their decimal texts are equal).
            const platform::Decimal& rd = *reading;
            // The limits and nominal are the step's numbers; the actual value
            // is the worksheet's (the operator may have set it).
            const ds::Step& st = step(r);
            const platform::Decimal nominal = stepNumber("nominal", st.nominal, st.value);
            const platform::Decimal actual = judgedNumber(QStringLiteral("actual"), cellText(r, WsCol::Actual));
            const bool inclusive = appOptions().Pass100;
            // Example: nominal 10, actual 10.02, limits 9.9 and 10.1 give an offset of 0.02 and
            // limits 9.92 and 10.12; a reading of 10.12 passes only when Pass100 makes the limits
            // inclusive.
            const platform::Decimal offset = actual - nominal;
            // A type 2 step without a high limit keeps its limit as its low one.
            auto low = [&] { return stepNumber("low limit", st.lowLimit, st.low) + offset; };
            auto high = [&] {
                return (type == 2 && !st.high ? stepNumber("high limit", st.lowLimit, st.low)
                                              : stepNumber("high limit", st.highLimit, st.high)) +
                       offset;
            };
            bool pass = false;
            if (type == 1) {
                const platform::Decimal lo = low(), hi = high();
                pass = inclusive ? (lo <= rd && rd <= hi) : (lo < rd && rd < hi);
            } else if (type == 2) {
                const platform::Decimal hi = high();
                pass = inclusive ? rd <= hi : rd < hi;
            } else {
                const platform::Decimal lo = low();
                pass = inclusive ? rd >= lo : rd > lo;
            }
            newMark = pass ? Mark::Pass : Mark::Fail;
            break;
        }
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
        // The mark is written directly; setCellText below then updates the missing count and emits
        // cellChanged.
        if (newMark) marks_.set(r, c, *newMark);
        // Only a number takes the user's decimal symbol; a text ("FW 2.5"),
        // an answer or a check is kept as typed.
        if (isNumericType(type)) entry.replace(QLatin1Char('.'), ds);
        setCellText(r, c, entry);
        // The beep checks the stored mark, so a cell of another type that keeps an earlier fail
        // beeps too.
        if (appOptions().Beep && mark(r, c) == Mark::Fail) {
            platform::prompter().beep();
            Q_EMIT failBeeped(r, c);
        }
        return mark(r, c);
    } catch (...) {
        // An error (an unreadable nominal, actual or limit) is reported before the mark is set, so
        // the mark and text stay as they were and the current mark is returned.
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Set_PassFail"));
        return mark(r, c);
    }
}

// ---------------------------------------------------------------------------
// Verdicts and counts

bool Worksheet::Column_Passed(int col) const {
    // Any "fail" mark fails the column; a column with no marks, blank cells included, passes.
    for (int r = 0; r < marks_.rows(); ++r)
        if (mark(r, col) == Mark::Fail) return false;
    return true;
}

// The As-Left column is judged by the same rule as any other column.
bool Worksheet::AsLeft_Passed(int col) const { return Column_Passed(col); }

// An As-Left fail fails the unit; an As-Found fail fails it only when its As-Left mark is empty.
// Found fail with left pass therefore passes.
bool Worksheet::PassedOverall(int c) const {
    for (int r = 0; r < marks_.rows(); ++r) {
        const QString left = mark(r, c + 1);
        if (left == Mark::Fail) return false;
        if (mark(r, c) == Mark::Fail && left.isEmpty()) return false;
    }
    return true;
}

bool Worksheet::IveGotData(int col) const {
    // Any non-empty text counts as data, even one of only blanks.
    for (int r = 0; r < cells_.rows(); ++r)
        if (!cellText(r, col).isEmpty()) return true;
    return false;
}

// The counts of a unit pass over blank cells: a step not measured yet (as in
// a hibernated calibration) is no reading, whatever mark it was left with.
int Worksheet::TotalPasses(int c) const {
    int n = 0;
    // Each row adds its condition as 0 or 1.
    for (int r = 0; r < marks_.rows(); ++r) n += mark(r, c) == Mark::Pass && !blankReading(cellText(r, c));
    return n;
}

int Worksheet::TotalFails(int c) const {
    int n = 0;
    for (int r = 0; r < marks_.rows(); ++r) n += mark(r, c) == Mark::Fail && !blankReading(cellText(r, c));
    return n;
}

int Worksheet::TotalAdjustments(int c) const {
    // Adjustments are the non-blank As-Left cells, "N/A" included, and count only while that
    // column is shown.
    if (!shownInUnitPane(c + 1)) return 0;
    int n = 0;
    for (int r = 0; r < cells_.rows(); ++r)
        n += !blankReading(cellText(r, c + 1));
    return n;
}

int Worksheet::TotalMarginal(int c) const {
    try {
        using platform::Decimal;
        const Decimal& threshold = globals().AdjustmentThreshold;
        // Read as judging reads it, so that a reading counts alike however
        // it reached its cell.
        auto reading = [&](const QString& text) { return judgedNumber(QStringLiteral("reading"), text); };
        const bool asLeftShown = shownInUnitPane(c + 1);
        int count = 0;
        for (int r = 0; r < cells_.rows(); ++r) {
            const int type = rowType(r);
            if (!isNumericType(type)) continue;
            const QString found = cellText(r, c);
            // An As-Found "N/A" in any case skips the whole row, its As-Left cell included.
            if (found.toLower() == Mark::NA) continue;
            // The step's numbers, exactly (none counts as 0); a type 2 step
            // without a high limit keeps its limit as its low one.
            const ds::Step& st = step(r);
            // A step number the step does not hold counts as zero.
            const Decimal N = st.nominal.value_or(Decimal());
            const Decimal L = type == 2 ? Decimal() : st.lowLimit.value_or(Decimal());
            const Decimal H =
                type == 3 ? Decimal() : (type == 2 && !st.high ? st.lowLimit : st.highLimit).value_or(Decimal());
            const QString actualText = cellText(r, WsCol::Actual);
            // A blank Actual counts as zero; a non-blank one must read as a number.
            const Decimal A = actualText.trimmed().isEmpty() ? Decimal() : judgedNumber(QStringLiteral("actual"), actualText);
            // The limits shifted by the actual value's offset from the nominal: nominal 10, actual
            // 10.02 and high limit 10.1 give 10.12.
            const Decimal Hs = H + A - N;
            const Decimal Ls = L + A - N;

            // A reading's share of its tolerance, on the side toward the
            // step's limit: type 2 passes below its high limit, type 3 above
            // its low limit, so a reading on the other side of the actual
            // value uses none of it, nor does one at the actual value itself.
            auto share = [&](const Decimal& rd) {
                const Decimal d = rd - A;
                Decimal room;
                // Example for type 1: actual 10.02, shifted high 10.12 and a reading of 10.07 give
                // a distance of 0.05 within a room of 0.10.
                if (type == 1) room = d.sign() >= 0 ? Hs - A : Ls - A;
                else if (type == 2 && d.sign() > 0) room = Hs - A;
                else if (type == 3 && d.sign() < 0) room = Ls - A;
                return schema::ToleranceShare{d.abs(), room.abs()};
            };
            // A blank cell (a step not measured yet, as in a hibernated
            // calibration) holds no reading to measure.
            if (!blankReading(found)) count += share(reading(found)).marginal(threshold);
            const QString leftText = cellText(r, c + 1);
            // An As-Left cell set to N/A has no reading to measure.
            if (asLeftShown && !blankReading(leftText) && leftText.trimmed().toLower() != Mark::NA)
                count += share(reading(leftText)).marginal(threshold);
        }
        return count;
    } catch (...) {
        // Any error aborts the whole count: it is reported and the unit counts no marginal
        // readings.
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.TotalMarginal"));
        return 0;
    }
}

} // namespace tsl::ws
