#include "core/ui/asset_prompt.h"

#include "core/lookups.h"
#include "core/list_rows.h"
#include "core/lookups_internal.h"
#include "core/ui/form_translation.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/ui/entry_box.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>
#include <functional>

namespace tsl::core {

namespace {

constexpr int tw(int twips) { return twips / 15; }

// An editable combo whose list is filled the first time it opens.
class AssetCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};

} // namespace

frm_AssetPrompt::frm_AssetPrompt(const AssetPromptRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), answer_{request.PromptAssetNo, request.PromptMostRecent} {
    setObjectName(QStringLiteral("frm_AssetPrompt"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(tw(5910), tw(1650));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(tw(240), tw(360), tw(3855), tw(255));

    lblAcceptance = new QLabel(QStringLiteral("Did not find it"), this);
    lblAcceptance->setObjectName(QStringLiteral("lblAcceptance"));
    lblAcceptance->move(tw(260), tw(360));
    lblAcceptance->setStyleSheet(QStringLiteral("color: red;"));
    lblAcceptance->setWordWrap(true);
    lblAcceptance->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblAcceptance->adjustSize();

    auto* combo = new AssetCombo(this);
    Combo1 = combo;
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setGeometry(tw(240), tw(600), tw(4095), tw(345));
    // A three-column list (number, manufacturer, model); the number fills the text.
    // One compact copy of the rows, no item per cell: the list may hold every
    // asset of the laboratory.
    auto* model = new ListModel(Combo1);
    Combo1->setModel(model);
    auto* view = new QTableView(Combo1);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->setMinimumWidth(tw(6000));
    Combo1->setView(view);
    Combo1->setModelColumn(0);
    Combo1->setMaxVisibleItems(LengthLimit);
    combo->beforePopup = [this] { Combo1_DropDown(); };
    Combo1->installEventFilter(this);
    Combo1->lineEdit()->installEventFilter(this);
    // A paste or a drop takes what typing takes: no more than the limit.
    // A text refused says what the box takes.
    platform::takeOnlyTypedText(
        Combo1->lineEdit(),
        platform::admitting([](QChar, const QString& text, int, int) { return text.size() < LengthLimit; }), true, {},
        [e = Combo1->lineEdit()] { platform::sayOneLineRule(e, LengthLimit); });

    Opt_ReportScope[0] = new QRadioButton(QStringLiteral("Most recent"), this);
    Opt_ReportScope[0]->setObjectName(QStringLiteral("Opt_ReportScope_0"));
    Opt_ReportScope[0]->setGeometry(tw(300), tw(1020), tw(4815), tw(255));
    Opt_ReportScope[0]->setChecked(true);
    Opt_ReportScope[1] = new QRadioButton(QStringLiteral("Other calibration dates"), this);
    Opt_ReportScope[1]->setObjectName(QStringLiteral("Opt_ReportScope_1"));
    Opt_ReportScope[1]->setGeometry(tw(300), tw(1260), tw(3315), tw(255));

    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(tw(4560), tw(180), tw(1275), tw(315));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(tw(4560), tw(540), tw(1275), tw(315));

    connect(OKButton, &QPushButton::clicked, this, &frm_AssetPrompt::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_AssetPrompt::CancelButton_Click);

    Form_Load();
}

void frm_AssetPrompt::Form_Load() {
    try {
        Label1->setText(tr_(QStringLiteral("Enter Asset Number:")));
        OKButton->setToolTip(QStringLiteral("OK"));
        CancelButton->setToolTip(QStringLiteral("Cancel"));
        translateWindow(*this);
        hideRefusal();
        Combo1->setEditText(request_.PromptAssetNo);
        // The number of the last use stands selected: typing the next one
        // replaces it, while Enter takes it again.
        Combo1->lineEdit()->selectAll();
        Combo1->setFocus();
    } catch (...) {
        reportTrapped(QStringLiteral("frm_AssetPrompt.Form_Load"));
    }
}

void frm_AssetPrompt::Combo1_DropDown() {
    if (ListLoaded) return;
    try {
        const QString typed = Combo1->currentText();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ListRows rows = assetChoices();
        QApplication::restoreOverrideCursor();
        if (rows.rowCount() == 0) return;   // nothing bound: the next opening asks again
        auto* model = static_cast<ListModel*>(Combo1->model());
        model->setRows(std::move(rows));
        model->setCaptions({tr_(QStringLiteral("Asset Number")), tr_(QStringLiteral("Manufacturer")),
                            tr_(QStringLiteral("Model"))});
        // Filling the list must not replace what the user typed.
        Combo1->setCurrentIndex(-1);
        Combo1->setEditText(typed);
        ListLoaded = true;
    } catch (...) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        reportTrapped(QStringLiteral("frm_AssetPrompt.Combo1_DropDown"));
    }
}

void frm_AssetPrompt::OKButton_Click() {
    answer_.PromptAssetNo = Combo1->currentText().trimmed();
    answer_.PromptMostRecent = Opt_ReportScope[0]->isChecked();
    if (ValidAsset(answer_.PromptAssetNo) != 0) {
        hideRefusal();
        accept();
        return;
    }
    // The server gone (said already): the number was not looked for.
    if (sessionServerLost()) return;
    showRefusal(Translate(QStringLiteral("Asset number cannot be located. Try again!")));
}

// The refusal stands where the label stood, in its place and not over it:
// the label is hidden meanwhile. It keeps left of the buttons and above the
// box, and a text longer than the label's width ("Inventarnummer nicht
// gefunden. Bitte erneut versuchen.") takes a second line above it.
void frm_AssetPrompt::showRefusal(const QString& text) {
    lblAcceptance->setText(text);
    const int left = Label1->x();
    const int width = OKButton->x() - tw(120) - left;
    const int bottom = std::min(Label1->geometry().bottom(), Combo1->y() - 1);
    const int height = std::max(Label1->height(), lblAcceptance->heightForWidth(width));
    const int top = std::max(2, bottom + 1 - height);
    lblAcceptance->setGeometry(left, top, width, bottom + 1 - top);
    Label1->hide();
    lblAcceptance->show();
    lblAcceptance->raise();
}

void frm_AssetPrompt::hideRefusal() {
    lblAcceptance->hide();
    Label1->show();
}

void frm_AssetPrompt::CancelButton_Click() {
    answer_.PromptAssetNo.clear();
    reject();
}

bool frm_AssetPrompt::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Combo1 || watched == Combo1->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (lblAcceptance->isVisible()) hideRefusal();
        switch (key->key()) {
        case Qt::Key_Escape:
            CancelButton_Click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OKButton_Click();
            return true;
        case Qt::Key_Down:
            Combo1->showPopup();
            return true;
        case Qt::Key_Backspace:
            break;
        default:
            // Only keys that type a character count against the limit.
            if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                Combo1->currentText().size() >= LengthLimit)
                return true;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_AssetPrompt::keyPressEvent(QKeyEvent* event) {
    // Esc anywhere in the window answers as Cancel; only the close box leaves
    // the values as they were.
    if (event->key() == Qt::Key_Escape) {
        CancelButton_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tsl::core
