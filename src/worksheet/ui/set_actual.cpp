// The actual test value of a step: shown with "@" and shifted limits, set one
// step at a time through frm_SetActual or all at once in the Set-Actual mode,
// and reset again.
#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/ui/image_lists.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/masked_edit.h"
#include "worksheet/arithmetic.h"
#include "worksheet/entry_rules.h"
#include "platform/prompter.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ws_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>

namespace tsl::ws {

namespace {

// Eight blanks separate the low and high limit in a type 1 step's Limits text, the same gap
// fillStepRow uses when both limits are present.
const QString Blanks8 = QString(8, QLatin1Char(' '));

// Read on every call, so a change to the global decimal symbol takes effect at once.
QString ds() { return core::globals().DecimalSymbol; }

// Stored numbers use '.', so every dot becomes the current decimal symbol: with "," as the symbol,
// "9.5" becomes "9,5". With "." as the symbol the text is unchanged.
QString toLocal(QString s) {
    s.replace(QLatin1Char('.'), ds());
    return s;
}

// Types 1 to 3 are the steps judged against limits (1 both, 2 high only, 3 low only, as
// Actual_Value_Clear and judgeCell treat them); only they take an actual value.
bool numericType(int t) { return t >= 1 && t <= 3; }

// Callers compare the result with MsgAnswer::OK, so any other answer counts as a refusal.
platform::MsgAnswer askOkCancel(const QString& text, const QString& title, QWidget* parent) {
    platform::MessageRequest m;
    m.text = text;
    m.title = title;
    m.icon = platform::MsgIcon::Exclamation;
    m.buttons = platform::MsgButtons::OKCancel;
    m.defaultButton = 1;
    return platform::prompter().message(m, parent);
}


} // namespace

// ---- The dialog -------------------------------------------------------------

frm_SetActual::frm_SetActual(const ActualRequest& request, QWidget* parent) : QDialog(parent), request_(request) {
    // The grid holds the labels and the entry box in column 0 and the three buttons in column 1,
    // with Cancel spanning rows 1 and 2.
    setObjectName(QStringLiteral("frm_SetActual"));
    setWindowTitle(wsTranslate(QStringLiteral("Set Actual...")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* lay = new QGridLayout(this);
    auto* lbl_Nominal = new QLabel(wsTranslate(QStringLiteral("Nominal:")), this);
    lbl_Nominal->setStyleSheet(QStringLiteral("color: rgb(0,0,192);"));
    lbl_NominalValue = new QLabel(this);
    lbl_NominalValue->setObjectName(QStringLiteral("lbl_NominalValue"));
    lbl_NominalValue->setTextFormat(Qt::PlainText);   // the step's nominal, as stored
    QFont bold = lbl_NominalValue->font();
    bold.setBold(true);
    lbl_NominalValue->setFont(bold);
    auto* Label1 = new QLabel(wsTranslate(QStringLiteral("Slew to Actual:")), this);
    Label1->setStyleSheet(lbl_Nominal->styleSheet());
    nb_StdValue = new platform::MaskedEdit(this);
    nb_StdValue->setObjectName(QStringLiteral("nb_StdValue"));
    OKButton = new QPushButton(wsTranslate(QStringLiteral("&OK")), this);
    // Help has the French Cancel's A ("&Aide").
    CancelButton = new QPushButton(wsTranslate(QStringLiteral("Ca&ncel")), this);
    Command1 = new QPushButton(wsTranslate(QStringLiteral("&Help")), this);
    // No button is auto-default, so Enter in the box does not press one; eventFilter turns Enter
    // into OK instead.
    OKButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    Command1->setAutoDefault(false);
    lay->addWidget(lbl_Nominal, 0, 0);
    lay->addWidget(lbl_NominalValue, 1, 0);
    lay->addWidget(Label1, 2, 0);
    lay->addWidget(nb_StdValue, 3, 0);
    lay->addWidget(OKButton, 0, 1);
    lay->addWidget(CancelButton, 1, 1, 2, 1);
    lay->addWidget(Command1, 3, 1);

    // The nominal is stored with '.', so it is shown with the local decimal symbol;
    // request_.Nominal itself stays in stored form for the masks and the offset.
    QString nominal = request_.Nominal;
    if (ds() != QLatin1String(".")) nominal.replace(QLatin1Char('.'), ds());
    lbl_NominalValue->setText(nominal);

    // The display and edit masks come from the nominal and the resolution together, so the box
    // offers the step's decimal places.
    const EntryMasks masks = actualEntryMasks(request_.Nominal, request_.Resolution);
    nb_StdValue->setDisplayFormat(masks.display);
    nb_StdValue->setEditFormat(masks.edit);
    // An empty decimal symbol falls back to '.'; otherwise only its first character is used.
    nb_StdValue->setDecimalPoint(ds().isEmpty() ? QLatin1Char('.') : ds().at(0));
    // With a decimal symbol other than '.', the thousands separator is a space so it cannot be the
    // comma decimal; with '.' it is a comma.
    nb_StdValue->setThousandsSeparator(ds() != QLatin1String(".") ? QLatin1Char(' ') : QLatin1Char(','));
    // The actual goes into the step's Actual cell: no more characters than
    // the cell holds, no more decimals than the mask, and so never a number
    // that the limits cannot be shifted by.
    QString name = Label1->text().trimmed();
    // The label text without its trailing colon names the field to setLimits, for example "Slew to
    // Actual".
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    nb_StdValue->setLimits(name, platform::MaskedEdit::ExactDigits, ReadingNumberLength);
    // The limits are shifted by the actual as typed: a digit past the step's
    // places stays, marked, until it is mended, rather than leaving a cut
    // actual for OK to take.
    nb_StdValue->setHoldDigitsPastPlaces(true);
    // The box starts from the stored nominal, so accepting it unchanged takes the nominal itself
    // as the actual.
    nb_StdValue->setValue(storedValue(request_.Nominal));
    // The filter lets eventFilter catch Return and Enter typed in the box.
    nb_StdValue->installEventFilter(this);

    connect(OKButton, &QPushButton::clicked, this, &frm_SetActual::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_SetActual::CancelButton_Click);
    connect(Command1, &QPushButton::clicked, this, &frm_SetActual::Command1_Click);
}

// Focusing and selecting everything on show lets the first keystroke replace the nominal. A
// failure is reported under the name Form_Activate.
void frm_SetActual::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    try {
        nb_StdValue->setFocus();
        nb_StdValue->selectAll();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_SetActual.Form_Activate"), QString());
    }
}

// Return and Enter in the box run OKButton_Click and are consumed, so the dialog's own key
// handling never sees them; every other event goes on to QDialog.
bool frm_SetActual::eventFilter(QObject* object, QEvent* event) {
    if (object == nb_StdValue && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            OKButton_Click();
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

void frm_SetActual::OKButton_Click() {
    try {
        // No value is taken while the box holds the other decimal sign.
        if (platform::holdsOtherDecimalSign(nb_StdValue)) {
            platform::sayOtherDecimalSign(nb_StdValue);
            return;
        }
        // The offset of the actual as the box shows it, exactly.
        const QString typed = nb_StdValue->text().trimmed();
        QString plain = typed;
        // The separator is stripped only when it is set and differs from the decimal point, so "1
        // 234,5" is read as 1234,5 and the point itself is never removed.
        if (!nb_StdValue->thousandsSeparator().isNull() && nb_StdValue->thousandsSeparator() != nb_StdValue->decimalPoint())
            plain.remove(nb_StdValue->thousandsSeparator());
        // Text that cannot be read yields a default Decimal rather than aborting OK.
        const platform::Decimal actual =
            platform::Decimal::read(plain, nb_StdValue->decimalPoint()).value_or(platform::Decimal());
        // The answer pairs the text as shown, which goes into the Actual cell, with the offset of
        // the actual from the nominal in stored form.
        answer_ = ActualAnswer{nb_StdValue->text(), actualOffset(actual, request_.Nominal)};
        accept();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_SetActual.OKButton_Click"));
    }
}

// Clearing the answer before reject() means the caller sees no answer after Cancel.
void frm_SetActual::CancelButton_Click() {
    answer_.reset();
    reject();
}

void frm_SetActual::Command1_Click() {
    platform::MessageRequest m;
    // The language file's lines hold the sentences without their blanks.
    m.text = wsTranslate(QStringLiteral(
                 "Enter the true value of the calibration standard. The upper and lower limits will be offset by the")) +
             QLatin1Char(' ') + wsTranslate(QStringLiteral("the difference between the nominal value and the actual value.")) +
             QLatin1Char(' ');
    m.title = wsTranslate(QStringLiteral("Actual"));
    m.icon = platform::MsgIcon::Information;
    platform::prompter().message(m, this);
    // Focus returns to the box so typing can continue after the help message.
    nb_StdValue->setFocus();
}

// A close that did not come through accept() leaves no answer, so only OK ever yields one. The
// base closeEvent still runs after an error is reported.
void frm_SetActual::closeEvent(QCloseEvent* event) {
    try {
        if (result() != QDialog::Accepted) answer_.reset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_SetActual.Form_QueryUnload"));
    }
    QDialog::closeEvent(event);
}

// ---- Showing a step ---------------------------------------------------------

bool WorksheetCommands::actualColumnShown() const { return grid_.worksheet().typingActuals(); }

// The format comes from the step's resolution and low-limit texts, and judgedFormat weighs it
// against the nominal, actual and both limit texts of the same row.
QString WorksheetCommands::stepFormat(int row) const {
    const Worksheet& w = grid_.worksheet();
    return judgedFormat(ws::stepFormat(w.cellText(row, WsCol::Res), w.cellText(row, WsCol::LowLimit)),
                        {w.cellText(row, WsCol::Tnominal), w.cellText(row, WsCol::Actual),
                         w.cellText(row, WsCol::LowLimit), w.cellText(row, WsCol::HighLimit)});
}

// The actual passed to shiftedStep is read back from the Actual cell, so callers must write that
// cell before calling; the offset is passed separately. Unreadable text becomes a default Decimal.
void WorksheetCommands::Actual_Value_Set(int row, const platform::Decimal& offset) {
    try {
        Worksheet& w = ws();
        const QChar point = ds().isEmpty() ? QLatin1Char('.') : ds().at(0);
        const platform::Decimal actual =
            readJudgedNumber(w.cellText(row, WsCol::Actual).trimmed()).value_or(platform::Decimal());
        const ShiftedStep shown =
            shiftedStep(w.rowType(row), actual, w.cellText(row, WsCol::Tunits), w.cellText(row, WsCol::LowLimit),
                        w.cellText(row, WsCol::HighLimit), offset, stepFormat(row), point);
        // The Limits cell is overwritten only when shiftedStep gives a non-empty text, so a step
        // without shifted limits keeps its old Limits.
        w.setCellText(row, WsCol::TestValue, shown.testValue);
        if (!shown.limits.isEmpty()) w.setCellText(row, WsCol::Limits, shown.limits);
        w.column(WsCol::Limits).centredText = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Actual_Value_Set"));
    }
}

// Restores the texts a step shows without an actual: the Test Value becomes the local nominal
// followed by a space and the units, and the Actual cell gets the stored nominal back.
void WorksheetCommands::Actual_Value_Clear(int row) {
    try {
        Worksheet& w = ws();
        const QString nominal = w.cellText(row, WsCol::Tnominal);
        w.setCellText(row, WsCol::TestValue, toLocal(nominal) + QLatin1Char(' ') + w.cellText(row, WsCol::Tunits));
        w.setCellText(row, WsCol::Actual, nominal);
        const QString lo = toLocal(w.cellText(row, WsCol::LowLimit));
        const QString hi = toLocal(w.cellText(row, WsCol::HighLimit));
        // Type 1 shows both limits with eight blanks between them, for example "9,5        10,5"
        // with "," as the symbol; type 2 shows only the high limit and type 3 only the low. Any
        // other type keeps its Limits text.
        switch (w.rowType(row)) {
        case 1:
            w.setCellText(row, WsCol::Limits, lo + Blanks8 + hi);
            break;
        case 2:
            w.setCellText(row, WsCol::Limits, hi);
            break;
        case 3:
            w.setCellText(row, WsCol::Limits, lo);
            break;
        default:
            break;
        }
        w.column(WsCol::Limits).centredText = true;
        // Pane 0 is repainted so the restored texts show without waiting for another update.
        grid_.pane(0)->viewport()->update();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Actual_Value_Clear"));
    }
}

// Every column from FirstUUTCol to the end is cleared, so both the As-Found and the As-Left
// reading of each unit go.
void WorksheetCommands::emptyStepReadings(int row) {
    Worksheet& w = ws();
    for (int c = w.FirstUUTCol; c < w.columnCount(); ++c) w.clearReading(row, c);
}

// ---- One step ---------------------------------------------------------------

void WorksheetCommands::mnu_SetActual_Click() {
    try {
        Worksheet& w = ws();
        // fTrueRow gives the row the command acts on; every later step uses this one row.
        const int row = grid_.fTrueRow();
        // Whether the row held any unit reading is noted before the dialog, because only then does
        // an accepted actual empty the readings and call readingsEmptied.
        bool hadReadings = false;
        for (int c = w.FirstUUTCol; c < w.columnCount(); ++c)
            if (!w.cellText(row, c).isEmpty()) hadReadings = true;
        // Whatever the outcome, the cursor goes back to the row's first unit column in the
        // readings pane and PopSave is disabled.
        auto backToUnits = [&] {
            grid_.setCurrentCell(row, w.FirstUUTCol);
            grid_.setCurrentSplit(1);
            setEnabled(controls().cmd_PopSave, false);
            grid_.pane(1)->setFocus();
        };
        // Refusing the warning moves the cursor to the first unit column and changes nothing else.
        if (w.UnsavedReadings &&
            askOkCancel(wsTranslate(QStringLiteral("Existing readings will be cleared.")),
                        wsTranslate(QStringLiteral("Warning")), parentWindow()) != platform::MsgAnswer::OK) {
            grid_.setCurrentCell(row, w.FirstUUTCol);
            return;
        }
        std::optional<ActualAnswer> answer;
        {
            // The dialog lives in its own scope, so it is destroyed before any cell changes. It
            // gets the step's nominal and resolution.
            frm_SetActual dlg({w.cellText(row, WsCol::Tnominal), w.cellText(row, WsCol::Res)}, parentWindow());
            platform::prompter().exec(dlg);
            answer = dlg.answer();
        }
        const bool emptied = answer && hadReadings;
        if (answer) {
            // The Actual cell must be written before Actual_Value_Set, which reads the actual back
            // from it.
            w.setCellText(row, WsCol::Actual, answer->Actual);
            if (emptied) emptyStepReadings(row);
            Actual_Value_Set(row, answer->Offset);
        }
        backToUnits();
        if (emptied) readingsEmptied();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("mnu_SetActual_Click"));
    }
}

// Readings of the row are emptied only when there are unsaved readings and the warning is
// accepted; otherwise the row's readings stay.
void WorksheetCommands::mnu_ClearActual_Click() {
    try {
        Worksheet& w = ws();
        const int row = grid_.fTrueRow();
        if (w.UnsavedReadings) {
            if (askOkCancel(wsTranslate(QStringLiteral("Existing readings are cleared when the actual test value is reset.")),
                            wsTranslate(QStringLiteral("Warning...")), parentWindow()) != platform::MsgAnswer::OK) {
                grid_.pane(grid_.currentSplit())->setFocus();
                return;
            }
            emptyStepReadings(row);
            setEnabled(controls().cmd_PopSave, false);
        }
        // UnsavedReadings is not changed above, so this is true exactly when the warning was shown
        // and accepted and the row was emptied.
        const bool emptied = w.UnsavedReadings;
        Actual_Value_Clear(row);
        setEnabled(controls().cmd_PopSave, false);
        grid_.setCurrentCell(row, w.FirstUUTCol);
        grid_.setCurrentSplit(1);
        if (emptied) readingsEmptied();
        grid_.pane(1)->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.mnu_ClearActual_Click"));
    }
}

// ---- All steps --------------------------------------------------------------

void WorksheetCommands::cmdSetActual_Click() {
    try {
        Worksheet& w = ws();
        // Outside the Set-Actual mode the button only opens mnuPopup2 just below itself, or at the
        // cursor if there is no button widget.
        if (!actualColumnShown()) {
            QWidget* b = controls().cmdSetActual;
            const QPoint at = b ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos();
            mnuPopup2->popup(at);
            return;
        }
        // An actual held with a refused key is mended before the mode ends.
        if (grid_.sayHeldEntry()) return;
        // Leaving the mode empties every reading, so unsaved readings need an OK first.
        if (w.UnsavedReadings &&
            askOkCancel(wsTranslate(QStringLiteral("Existing readings will be cleared.")),
                        wsTranslate(QStringLiteral("Warning")), parentWindow()) != platform::MsgAnswer::OK)
            return;
        // The mode is on at this point, so the toggle leaves it.
        Toggle_Actual_Column();
        grid_.pane(grid_.currentSplit())->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmdSetActual_Click"));
    }
}

// Focus goes back to the grid's current pane so the button does not keep it.
void WorksheetCommands::cmdSetActual_MouseUp() {
    try {
        grid_.pane(grid_.currentSplit())->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmdSetActual_MouseUp"));
    }
}

// Nothing happens without a button or when this button is already attached; otherwise the filter
// moves from the old button to the new one and the picture is set for the current mode.
void WorksheetCommands::attachSetActualButton() {
    QWidget* b = controls().cmdSetActual;
    if (!b || b == setActualButton_) return;
    if (setActualButton_) setActualButton_->removeEventFilter(this);
    setActualButton_ = b;
    b->installEventFilter(this);
    showSetActualPicture(actualColumnShown() ? QStringLiteral("Actual_Close") : QStringLiteral("Actual_Open"));
}

// A real button gets the image from the enabled image list; any other widget only gets a "picture"
// property with the key.
void WorksheetCommands::showSetActualPicture(const QString& key) {
    QWidget* b = controls().cmdSetActual;
    if (auto* button = qobject_cast<QAbstractButton*>(b))
        core::setButtonPicture(button, core::Image_Lst_Enabled(), key);
    else if (b)
        b->setProperty("picture", key);
}

void WorksheetCommands::mnuSetActualAll_Click() {
    try {
        Worksheet& w = ws();
        // A reading held with a refused key keeps its entry (and the keys)
        // until it is mended: the mode would leave it holding the keyboard.
        if (grid_.sayHeldEntry()) return;
        // The notice is always shown; the warning about clearing readings is added after a blank
        // line only when readings are unsaved.
        QString text = wsTranslate(QStringLiteral("After entering Actual Values, click this button again."));
        if (w.UnsavedReadings)
            text += QStringLiteral("\r\n\r\n") + wsTranslate(QStringLiteral("Existing readings will be cleared."));
        if (askOkCancel(text, wsTranslate(QStringLiteral("Notice")), parentWindow()) != platform::MsgAnswer::OK) {
            grid_.pane(grid_.currentSplit())->setFocus();
            return;
        }
        Toggle_Actual_Column();
        // Without a step of types 1 to 3 the mode never opened: everything
        // stays as it was.
        if (!actualColumnShown()) return;
        // Besides the commands the toggle disables, PopSave and SavePartial are switched off while
        // the mode is on.
        for (QWidget* b : {static_cast<QWidget*>(controls().cmd_AsLeft), static_cast<QWidget*>(controls().cmd_Comments),
                           static_cast<QWidget*>(controls().cmd_Average), static_cast<QWidget*>(controls().cmd_PopSave),
                           static_cast<QWidget*>(controls().cmd_SavePartial),
                           static_cast<QWidget*>(controls().TabStrip1)})
            setEnabled(b, false);
        // Clearing the flag means cmdSetActual_Click does not warn again when the mode is left,
        // although leaving still empties every reading.
        w.UnsavedReadings = false;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.mnuSetActualAll_Click"));
    }
}

void WorksheetCommands::Toggle_Actual_Column() {
    try {
        Worksheet& w = ws();
        ColumnSpec& actual = w.column(WsCol::Actual);
        // Opening needs a step that takes an actual; the first one found in row order gets the
        // cursor.
        if (!actualColumnShown()) {
            int first = -1;
            for (int r = 0; r < w.rowCount() && first < 0; ++r)
                if (numericType(w.rowType(r))) first = r;
            // No step takes an actual value: the mode does not open, and the
            // commands it would switch off stay as they are.
            if (first < 0) {
                grid_.pane(grid_.currentSplit())->setFocus();
                return;
            }
            setEnabled(controls().cmd_AsLeft, false);
            setEnabled(controls().cmd_Comments, false);
            setEnabled(controls().cmd_Average, false);
            setEnabled(controls().TabStrip1, false);
            // With a decimal symbol other than '.', each numeric step's Actual is shown in local
            // form so it can be typed over in that form.
            if (ds() != QLatin1String("."))
                for (int r = 0; r < w.rowCount(); ++r)
                    if (numericType(w.rowType(r)))
                        w.setCellText(r, WsCol::Actual, toLocal(w.cellText(r, WsCol::Actual)));
            // The readings pane's current row is remembered so leaving the mode can return to it;
            // -1 means there was none.
            const QModelIndex cur = grid_.pane(1)->currentIndex();
            modeTopRow_ = cur.isValid() ? cur.row() : -1;
            for (int c : {WsCol::Actual, WsCol::TestValue, WsCol::Limits}) w.column(c).centredText = true;
            // The Actual column becomes a fixed-width, light green, editable column in pane 0 that
            // takes the cursor.
            actual.background = QColor(192, 255, 192);
            actual.visible[0] = true;
            actual.takesCursor[0] = true;
            actual.resizable[0] = false;
            actual.width[0] = 1500;
            actual.cellStyles = true;
            actual.locked = false;
            // The column changes are announced before the cursor moves onto the newly shown
            // column.
            Q_EMIT w.columnsChanged();
            grid_.Position_Asset_Labels();
            showSetActualPicture(QStringLiteral("Actual_Close"));
            grid_.setCurrentCell(first, WsCol::Actual);
            grid_.setCurrentSplit(0);
            grid_.pane(0)->setFocus();
            return;
        }
        // Leaving: the actual being typed counts too, once it is whole.
        if (grid_.sayHeldEntry()) return;
        // The pending edit is committed so the actual still being typed is in its cell before any
        // cell is read.
        grid_.commitPendingEdit();
        // As-Left comes back only when the options do not disable it.
        setEnabled(controls().cmd_AsLeft, !core::appOptions().DisableAsLeft);
        setEnabled(controls().cmd_Comments, true);
        setEnabled(controls().cmd_Average, true);
        setEnabled(controls().TabStrip1, true);
        // Every row's readings are emptied, because the limits they were judged against may be
        // shifted now.
        for (int r = 0; r < w.rowCount(); ++r) emptyStepReadings(r);
        grid_.setEnabled(true);
        actual.takesCursor[0] = false;
        actual.visible[0] = false;
        actual.resizable[0] = false;
        actual.width[0] = 0;
        actual.locked = true;
        // Each numeric step is judged anew. With nominal "10.0" and "," as the symbol, an Actual
        // of "10,0" matches toLocal(nominal) and gets no offset, while "10,2" shifts the step. An
        // unchanged actual keeps the local form it was given on entry.
        for (int r = 0; r < w.rowCount(); ++r) {
            if (!numericType(w.rowType(r))) continue;
            const QString a = w.cellText(r, WsCol::Actual);
            const QString nominal = w.cellText(r, WsCol::Tnominal);
            const bool shifted = w.cellText(r, WsCol::TestValue).contains(QLatin1Char('@'));
            if (a.trimmed().isEmpty() || a == toLocal(nominal)) {
                // No actual value (any more): the step shows its nominal
                // texts again, as judging now uses no offset.
                if (shifted) Actual_Value_Clear(r);
                else w.setCellText(r, WsCol::Actual, a.trimmed().isEmpty() ? nominal : a);
                continue;
            }
            Actual_Value_Set(r, actualOffset(readJudgedNumber(a.trimmed()).value_or(platform::Decimal()), nominal));
        }
        Q_EMIT w.columnsChanged();
        showSetActualPicture(QStringLiteral("Actual_Open"));
        // The remembered row is used only when it is still in range; otherwise the cursor goes to
        // row 0.
        const int row = modeTopRow_ >= 0 && modeTopRow_ < w.rowCount() ? modeTopRow_ : 0;
        grid_.setCurrentCell(row, w.FirstUUTCol);
        grid_.setCurrentSplit(1);
        setEnabled(controls().cmd_Average, averagingOffered(row));
        // Every reading is gone: what was enabled before is no guide.
        readingsEmptied();
        grid_.pane(1)->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Toggle_Actual_Column"));
    }
}

void WorksheetCommands::mnuClearActualAll_Click() {
    try {
        Worksheet& w = ws();
        // Without unsaved readings no warning is shown and the readings stay; only the actuals are
        // reset.
        if (w.UnsavedReadings) {
            if (askOkCancel(wsTranslate(QStringLiteral("Existing readings will be cleared.")),
                            wsTranslate(QStringLiteral("Warning...")), parentWindow()) != platform::MsgAnswer::OK) {
                grid_.pane(grid_.currentSplit())->setFocus();
                return;
            }
            for (int r = 0; r < w.rowCount(); ++r) emptyStepReadings(r);
            setEnabled(controls().cmd_PopSave, false);
            readingsEmptied();
        }
        // Numeric steps get their nominal texts and limits back; every other row gets its Test
        // Value from nominal and units, and its Actual set to the nominal, with its Limits
        // untouched.
        for (int r = 0; r < w.rowCount(); ++r) {
            const QString nominal = w.cellText(r, WsCol::Tnominal);
            if (numericType(w.rowType(r))) {
                Actual_Value_Clear(r);
            } else {
                w.setCellText(r, WsCol::TestValue, toLocal(nominal) + QLatin1Char(' ') + w.cellText(r, WsCol::Tunits));
                w.setCellText(r, WsCol::Actual, nominal);
            }
        }
        w.column(WsCol::Limits).centredText = true;
        // Pane 0 is repainted once after all rows change.
        grid_.pane(0)->viewport()->update();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.mnuClearActualAll_Click"));
    }
}

} // namespace tsl::ws
