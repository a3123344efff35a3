/*
 * Builds and runs the instruction-type chooser, a fixed-size dialog with a label, four radio
 * buttons in one button group, and Select and Cancel buttons. The constructor also does the load
 * steps: it sets the icon, translates the dialog and checks the radio for the kind it was opened
 * with. Select stores the checked kind with Cancelled 0 and accepts. Cancel stores the opened kind
 * with -1 and rejects. The close box stores nothing. SelectInstructionType runs the dialog modally
 * and returns whatever answer was stored.
 */
#include "instructions/ui/frm_Select_Instructions.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tsl::instructions {

namespace {
// Passes each English caption through the translation table, so the captions built here are in the
// current language before TranslateFormToLocal runs.
QString text(const char* english) { return core::Translate(QString::fromUtf8(english)); }
} // namespace

frm_Select_Instructions::frm_Select_Instructions(int instType, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      opened_(instType) {
    setObjectName(QStringLiteral("frm_Select_Instructions"));
    setWindowTitle(text("Instructions..."));
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(28, 12, 12, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(2);

    Label1 = new QLabel(text("Instruction Type"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setUnderline(true);
    Label1->setFont(f);
    Label1->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    grid->addWidget(Label1, 0, 0);

    // A caption's position is its button index, and that index serves both as the button group id
    // and as the kind value that Select hands back.
    const char* captions[] = {"No Instructions used", "TSL document", "External document", "Web Document"};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        optInstType[i] = new QRadioButton(text(captions[i]), this);
        optInstType[i]->setObjectName(QStringLiteral("optInstType%1").arg(i));
        group->addButton(optInstType[i], i);
        grid->addWidget(optInstType[i], i + 1, 0);
        // Each button's index is captured so that the one shared handler knows which radio was
        // clicked.
        connect(optInstType[i], &QRadioButton::clicked, this, [this, i] { optInstType_Click(i); });
    }
    optInstType[0]->setChecked(true);  // as designed

    cmd_select = new QPushButton(text("&Select"), this);
    cmd_select->setObjectName(QStringLiteral("cmd_select"));
    cmd_select->setDefault(true);
    CancelButton = new QPushButton(text("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* b : {cmd_select, CancelButton}) b->setMinimumSize(81, 25);
    grid->addWidget(cmd_select, 0, 1, 2, 1, Qt::AlignTop);
    grid->addWidget(CancelButton, 2, 1, 2, 1, Qt::AlignTop);
    connect(cmd_select, &QPushButton::clicked, this, &frm_Select_Instructions::cmd_select_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_Select_Instructions::CancelButton_Click);

    // Form_Load
    try {
        core::SetMyIcon(this);
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            QCoreApplication::processEvents();
        }
        // An out-of-range kind leaves radio 0 checked. Checking a radio in range unchecks the
        // others, because the radios are in one button group.
        if (instType >= ds::InstNone && instType <= ds::InstWeb) optInstType[instType]->setChecked(true);
    } catch (...) {
        // A failure while loading is reported, and the dialog still opens with what was built.
        core::reportCurrentError(QStringLiteral("frm_Select_Instructions.Form_Load"));
    }
}

void frm_Select_Instructions::optInstType_Click(int index) {
    Q_UNUSED(index);
    try {
        // Enter then chooses.
        if (cmd_select->isVisible()) cmd_select->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Select_Instructions.optInstType_Click"));
    }
}

void frm_Select_Instructions::cmd_select_Click() {
    try {
        // InstType starts at ds::InstNone, so it keeps that value if no radio is found checked.
        InstTypeChoice c;
        c.Cancelled = 0;
        for (int i = 0; i < 4; ++i)
            if (optInstType[i]->isChecked()) {
                c.InstType = i;
                break;
            }
        // The answer must be stored before accept(), because the caller reads answer() only after
        // exec returns.
        answer_ = c;
        accept();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Select_Instructions.cmd_select_Click"));
    }
}

void frm_Select_Instructions::CancelButton_Click() {
    try {
        // Cancel hands back the raw kind given to the constructor, even one out of range. For
        // example, opened with 2, Cancel gives {2, -1}.
        answer_ = InstTypeChoice{opened_, -1};
        reject();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Select_Instructions.CancelButton_Click"));
    }
}

std::optional<InstTypeChoice> SelectInstructionType(int instType, QWidget* parent) {
    frm_Select_Instructions dlg(instType, parent);
    // Modal: when exec returns, the answer holds what Select or Cancel stored, or nothing after
    // the close box.
    platform::prompter().exec(dlg);
    return dlg.answer();
}

} // namespace tsl::instructions
