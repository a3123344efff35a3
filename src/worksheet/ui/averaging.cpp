// Averaging several readings into one cell.
#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/ui/label_room.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/grid_focus.h"
#include "worksheet/entry_rules.h"
#include "worksheet/arithmetic.h"
#include "platform/prompter.h"
#include "worksheet/ui/frm_AvgReadings_2.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace tsl::ws {

namespace {

QString ds() { return core::globals().DecimalSymbol; }

platform::MsgAnswer askQuestion(const QString& text, QWidget* parent) {
    platform::MessageRequest m;
    m.text = text;
    m.title = wsTranslate(QStringLiteral("Warning"));
    m.icon = platform::MsgIcon::Question;
    m.buttons = platform::MsgButtons::OKCancel;
    m.defaultButton = 1;
    return platform::prompter().message(m, parent);
}

} // namespace

frm_AvgReadings_2::frm_AvgReadings_2(const AverageRequest& request, QWidget* parent)
    : QDialog(parent), decimals_(request.decimals) {
    setObjectName(QStringLiteral("frm_AvgReadings_2"));
    setWindowTitle(wsTranslate(QStringLiteral("Average readings...")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* lay = new QGridLayout(this);
    lbl_Reading = new QLabel(wsTranslate(QStringLiteral("Slew to Reading")), this);
    nb_Reading = new platform::MaskedEdit(this);
    nb_Reading->setObjectName(QStringLiteral("nb_Reading"));
    cmd_Enter = new QToolButton(this);
    cmd_Enter->setObjectName(QStringLiteral("cmd_Enter"));
    cmd_Enter->setText(QStringLiteral("+"));
    Reading_Grid = new QTableWidget(0, 2, this);
    Reading_Grid->setObjectName(QStringLiteral("Reading_Grid"));
    Reading_Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Reading_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Reading_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Reading_Grid->verticalHeader()->hide();
    Reading_Grid->horizontalHeader()->hide();
    Reading_Grid->horizontalHeader()->setStretchLastSection(true);
    Reading_Grid->setColumnWidth(0, twipsToPixels(1000));
    // The arrows go from reading to reading; Tab, Shift+Tab and Ctrl with
    // either go on to the dialog's other controls, as from every other
    // control (the list has no cell to type into).
    Reading_Grid->setTabKeyNavigation(false);
    platform::leaveWithCtrlTab(Reading_Grid);
    cmd_ClearCurrent = new QToolButton(this);
    cmd_ClearCurrent->setObjectName(QStringLiteral("cmd_ClearCurrent"));
    cmd_ClearCurrent->setText(QStringLiteral("-"));
    cmd_ClearCurrent->setToolTip(wsTranslate(QStringLiteral("Delete selected reading")));
    cmd_ClearAll = new QToolButton(this);
    cmd_ClearAll->setObjectName(QStringLiteral("cmd_ClearAll"));
    cmd_ClearAll->setText(QStringLiteral("x"));
    cmd_ClearAll->setToolTip(wsTranslate(QStringLiteral("Delete ALL readings")));
    OKButton = new QPushButton(wsTranslate(QStringLiteral("&OK")), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(wsTranslate(QStringLiteral("&Cancel")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* b : {OKButton, CancelButton}) b->setAutoDefault(false);
    lbl_Average = new QLabel(wsTranslate(QStringLiteral("Average:")), this);
    lbl_Average->setObjectName(QStringLiteral("lbl_Average"));
    lbl_StdDev = new QLabel(wsTranslate(QStringLiteral("Std Dev:")), this);
    lbl_StdDev->setObjectName(QStringLiteral("lbl_StdDev"));
    // The labels' texts are in the user's language from the start.
    for (QLabel* l : {lbl_Reading, lbl_Average, lbl_StdDev}) platform::roomForAccents(l);

    lay->addWidget(lbl_Reading, 0, 0, 1, 2);
    lay->addWidget(nb_Reading, 1, 0);
    lay->addWidget(cmd_Enter, 1, 1);
    lay->addWidget(Reading_Grid, 2, 0, 3, 1);
    lay->addWidget(cmd_ClearCurrent, 2, 1);
    lay->addWidget(cmd_ClearAll, 3, 1);
    lay->addWidget(lbl_Average, 5, 0, 1, 2);
    lay->addWidget(lbl_StdDev, 6, 0, 1, 2);
    lay->addWidget(OKButton, 0, 2);
    lay->addWidget(CancelButton, 1, 2);

    nb_Reading->installEventFilter(this);
    // The box takes what a reading cell of the step takes, not what its mask
    // shows: a reading of ten characters, with the step's decimals (a digit
    // past them is held, marked, as the cell holds it). Its own guard
    // of a "." typed where the readings take "," (or the other way round)
    // reads the reading so, and holds the sign, marked, until it is mended:
    // no reading joins its digits.
    nb_Reading->setKeyRule([this](QChar key, const QString& text, int start, int length) {
        return numberKey(key, text, start, length, ds(), decimals_) == KeyVerdict::Accept;
    });
    nb_Reading->setLimits(lbl_Reading->text(), -1, 0,
                          numberRule(NumberField::Reading, ds(), decimals_));
    platform::signGuardFirst(nb_Reading);
    connect(cmd_Enter, &QToolButton::clicked, this, &frm_AvgReadings_2::AppendValue);
    connect(cmd_ClearCurrent, &QToolButton::clicked, this, &frm_AvgReadings_2::cmd_ClearCurrent_Click);
    connect(cmd_ClearAll, &QToolButton::clicked, this, &frm_AvgReadings_2::cmd_ClearAll_Click);
    connect(OKButton, &QPushButton::clicked, this, &frm_AvgReadings_2::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_AvgReadings_2::CancelButton_Click);
    connect(nb_Reading, &platform::MaskedEdit::doubleClicked, this, [this] { nb_Reading->clear(); });
    updateButtons();

    // The reading box in the user's notation, masked for the step.
    const bool comma = ds() != QLatin1String(".");
    nb_Reading->setDecimalPoint(comma ? QLatin1Char(',') : QLatin1Char('.'));
    nb_Reading->setThousandsSeparator(comma ? QLatin1Char(' ') : QLatin1Char(','));
    nb_Reading->setEditFormat(request.mask);
    nb_Reading->setDisplayFormat(request.mask);
    nb_Reading->setValue(request.value);
    nb_Reading->selectAll();
}

QStringList frm_AvgReadings_2::readings() const {
    QStringList out;
    for (int r = 0; r < Reading_Grid->rowCount(); ++r)
        out << (Reading_Grid->item(r, 1) ? Reading_Grid->item(r, 1)->text() : QString());
    return out;
}

void frm_AvgReadings_2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    nb_Reading->setFocus();
    nb_Reading->selectAll();
}

bool frm_AvgReadings_2::eventFilter(QObject* object, QEvent* event) {
    if (object != nb_Reading) return QDialog::eventFilter(object, event);
    // A reading typed into the box goes into the list of readings: what
    // that says waits for the box's key to be handled.
    const platform::CellCommit commit;
    try {
        // The box takes what a reading cell of the step takes, typed or put
        // in at once (a paste by key or menu, a drop).
        if (platform::takeTextInsertion(
                nb_Reading, event, [this](const QString& text, int at) { insertReading(text, at); },
                QStringLiteral("mnuReading")))
            return true;
        if (event->type() == QEvent::KeyPress && readingKey(static_cast<QKeyEvent*>(event))) return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AvgReadings_2.nb_Reading_KeyPress"));
        return true;
    }
    return QDialog::eventFilter(object, event);
}

bool frm_AvgReadings_2::readingKey(QKeyEvent* ke) {
    const int k = ke->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        AppendValue();
        return true;
    }
    // The keypad's decimal key types the user's decimal symbol.
    if (platform::retypeKeypadDecimal(nb_Reading, ke, ds())) return true;
    const QString t = ke->text();
    if (t.isEmpty() || !t.at(0).isPrint() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = nb_Reading->text();
    const int start = nb_Reading->hasSelectedText() ? nb_Reading->selectionStart() : nb_Reading->cursorPosition();
    const int length = nb_Reading->hasSelectedText() ? int(nb_Reading->selectedText().size()) : 0;
    switch (numberKey(t.at(0), text, start, length, ds(), decimals_)) {
    case KeyVerdict::Accept:
        // Put in here: the box's own mask would allow fewer decimals than
        // the cell.
        nb_Reading->insert(t.left(1));
        break;
    case KeyVerdict::Refuse:
        // No key vanishes without a word: one the box does not take is said
        // as one beyond its length is.
    case KeyVerdict::TooLong:
        sayRefusal(numberRule(NumberField::Reading, ds(), decimals_));
        break;
    case KeyVerdict::TooManyPlaces:
        // Held, marked, as the reading cell holds it: refused and gone, the
        // reading listed would be one the technician did not type.
        platform::holdRefusedKey(nb_Reading, t.left(1), placesRule(decimals_));
        break;
    case KeyVerdict::LeadingMinus: {
        // Over the reading selected after the last one went in, the sign
        // starts the next reading.
        const QString signed_ = withLeadingMinus(text, start, length);
        nb_Reading->setText(signed_);
        nb_Reading->setCursorPosition(int(signed_.size()));
        break;
    }
    }
    return true;
}

void frm_AvgReadings_2::insertReading(const QString& inserted, int at) {
    int start = at;
    int length = 0;
    if (at < 0) {
        start = nb_Reading->hasSelectedText() ? nb_Reading->selectionStart() : nb_Reading->cursorPosition();
        length = nb_Reading->hasSelectedText() ? int(nb_Reading->selectedText().size()) : 0;
    }
    const Insertion r = insertText(EntryKind::Number, nb_Reading->text(), start, length, inserted, ds(),
                                   decimals_);
    if (r.accepted) {
        nb_Reading->setText(r.text);
        nb_Reading->setCursorPosition(r.caret);
        return;
    }
    if (r.refusal.isEmpty()) return;
    sayRefusal(r.refusal);
}

void frm_AvgReadings_2::sayRefusal(const QString& refusal) {
    // Beside the box, which keeps the reading being typed.
    platform::sayBeside(nb_Reading, refusal);
}

void frm_AvgReadings_2::updateButtons() {
    const int n = Reading_Grid->rowCount();
    cmd_ClearAll->setEnabled(n >= 1);
    cmd_ClearCurrent->setEnabled(n >= 1);
    OKButton->setEnabled(n >= 2);
}

void frm_AvgReadings_2::recompute() {
    average_ = GetAvgReadings();
    stdDev_ = StandardDeviation();
}

void frm_AvgReadings_2::AppendValue() {
    try {
        const QString typed = nb_Reading->text().trimmed();
        if (platform::holdsOtherDecimalSign(nb_Reading)) {
            platform::sayOtherDecimalSign(nb_Reading);
        } else if (!typed.isEmpty() && !isNumberEntry(typed, ds(), decimals_)) {
            // A text that is no reading of the step (the box's start, the
            // actual at more places than a reading holds) is said, not
            // dropped without a word.
            sayRefusal(isNumberEntry(typed, ds(), Decimals::whole(decimals_.wholeNumbers()))
                           ? placesRule(decimals_)
                           : numberRule(NumberField::Reading, ds(), decimals_));
        } else if (isNumberEntry(typed, ds(), decimals_) && nb_Reading->value()) {
            const int r = Reading_Grid->rowCount();
            Reading_Grid->insertRow(r);
            auto* num = new QTableWidgetItem(QString::number(r + 1));
            num->setTextAlignment(Qt::AlignCenter);
            Reading_Grid->setItem(r, 0, num);
            Reading_Grid->setItem(r, 1, new QTableWidgetItem(nb_Reading->text().trimmed()));
            Reading_Grid->selectRow(r);
            nb_Reading->selectAll();
            nb_Reading->setFocus();
        }
        updateButtons();
        recompute();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AvgReadings_2.AppendValue"));
    }
}

QString frm_AvgReadings_2::GetAvgReadings() {
    try {
        const QChar point = ds().isEmpty() ? QLatin1Char('.') : ds().at(0);
        const QString text = averageText(readings(), nb_Reading->displayFormat(), point, ds());
        lbl_Average->setText(wsTranslate(QStringLiteral("Average:")) + QLatin1Char(' ') + text);
        return text;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AvgReadings_2.GetAvgReadings"));
        return QString();
    }
}

QString frm_AvgReadings_2::StandardDeviation() {
    try {
        const QString text = standardDeviationText(readings(), ds());
        lbl_StdDev->setText(text.isEmpty() ? wsTranslate(QStringLiteral("Std Dev:"))
                                           : wsTranslate(QStringLiteral("Std Dev:")) + QLatin1Char(' ') + text);
        return text;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AvgReadings_2.StandardDeviation"));
        return QString();
    }
}

void frm_AvgReadings_2::cmd_ClearCurrent_Click() {
    try {
        if (askQuestion(wsTranslate(QStringLiteral("Delete selected reading?")), this) != platform::MsgAnswer::OK) return;
        int r = Reading_Grid->currentRow();
        if (r < 0) r = Reading_Grid->rowCount() - 1;
        if (r >= 0) Reading_Grid->removeRow(r);
        for (int i = 0; i < Reading_Grid->rowCount(); ++i)
            if (auto* it = Reading_Grid->item(i, 0)) it->setText(QString::number(i + 1));
        if (Reading_Grid->rowCount() > 0) recompute();
        else {
            average_.clear();
            stdDev_.clear();
        }
        if (Reading_Grid->rowCount() < 2) {
            // Fewer than two readings make no average.
            average_.clear();
            stdDev_.clear();
            lbl_Average->setText(wsTranslate(QStringLiteral("Average:")) + QLatin1Char(' '));
            lbl_StdDev->setText(wsTranslate(QStringLiteral("Std Dev:")));
        }
        updateButtons();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AvgReadings.cmd_ClearCurrent_Click"));
    }
}

void frm_AvgReadings_2::cmd_ClearAll_Click() {
    try {
        if (askQuestion(wsTranslate(QStringLiteral("Clear ALL readings?")), this) != platform::MsgAnswer::OK) return;
        Reading_Grid->setRowCount(0);
        average_.clear();
        stdDev_.clear();
        updateButtons();
        lbl_Average->setText(wsTranslate(QStringLiteral("Average")));
        lbl_StdDev->setText(wsTranslate(QStringLiteral("Std Dev")));
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_AvgReadings_2.cmd_ClearAll_Click"));
    }
}

void frm_AvgReadings_2::OKButton_Click() {
    QApplication::restoreOverrideCursor();
    // An average is never made of fewer than two readings.
    if (Reading_Grid->rowCount() < 2) return;
    answer_ = AverageAnswer{Reading_Grid->rowCount(), average_, stdDev_};
    closingByCode_ = true;
    accept();
}

void frm_AvgReadings_2::CancelButton_Click() {
    QApplication::restoreOverrideCursor();
    answer_.reset();
    closingByCode_ = true;
    reject();
}

void frm_AvgReadings_2::closeEvent(QCloseEvent* event) {
    if (!closingByCode_) answer_.reset();
    QDialog::closeEvent(event);
}

// ---- Into the worksheet -----------------------------------------------------

bool WorksheetCommands::averagingOffered(int row) const {
    const int type = grid_.worksheet().rowType(row);
    return type >= 1 && type <= 3 && !actualColumnShown();
}

void WorksheetCommands::Pop_Average() {
    QApplication::restoreOverrideCursor();
    try {
        Worksheet& w = ws();
        const int col = grid_.currentColumn();
        QTableView* v = grid_.pane(grid_.currentSplit());
        if (col < 0) {
            v->setFocus();
            return;
        }
        const int row = grid_.fTrueRow();
        // An average goes into a reading of a numeric step only: never into
        // an actual value being typed, nor into a step's own columns.
        if (!averagingOffered(row) || grid_.currentSplit() != 1 || !w.isReadingColumn(col)) {
            v->setFocus();
            return;
        }
        // The actual is read as a number first: held with "," under a ","
        // locale it would otherwise lose its decimals in the mask and value.
        const QString actual = core::storedNumberText(w.cellText(row, WsCol::Actual).trimmed(), ds());
        const AverageRequest request{averagingMask(actual, w.cellText(row, WsCol::Res)), storedValue(actual),
                                     cellDecimals(row, 1)};

        frm_AvgReadings_2 dlg(request, parentWindow());
        platform::prompter().exec(dlg);
        if (const std::optional<AverageAnswer> answer = dlg.answer()) {
            QString average = answer->Average;
            average.replace(QLatin1Char('.'), ds());
            if (QLineEdit* e = grid_.delegate(grid_.currentSplit())->openEditor()) e->setText(average);
            w.setCellText(row, col, average);
            if (!answer->StdDev.isEmpty()) {
                w.setNumMeas(row, col, answer->ReadingCount);
                w.setSDev(row, col, answer->StdDev);
            }
            grid_.Set_PassFail();
            // An averaged reading is a reading: the set-up can no longer be
            // reached, as after a typed one.
            readingsUnderWay(col);
        }
        grid_.setCurrentSplit(1);
        moveOnAsAfterEnter();
        grid_.CheckForAllDataEntered();
        grid_.pane(1)->setFocus();
        w.UnsavedReadings = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Pop_Average"));
    }
}

} // namespace tsl::ws
