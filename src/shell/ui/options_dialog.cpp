/*
 * Runs the System Manager's options dialog. mnuOptions_Click asks for the System Manager log-on,
 * builds frm_Options, and shows it only when Form_Load succeeds. Form_Load opens a connection of
 * the dialog's own as the owner, fills the two status lists and the method list, reads the stored
 * row into read_, and applies that row to appOptions before showing it. On OK, cmdApply_Click
 * checks the choices, writes appOptions and saves only the changed values against read_; it then
 * either closes or stays open showing what another user stored. The toolbar is off while the
 * dialog lives and comes back on in Form_Unload, which done and the destructor both reach, guarded
 * by unloaded_.
 */
#include "shell/ui/options_dialog.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/field_set.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "shell/ui/post_cal_fields.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/sysmgr_logon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tsl::shell {

using core::appOptions;
using core::globals;
using core::session;
using core::Translate;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The field numbers a status list may offer. A customization row whose fldnum is not among them is
// left out of both the As-Found and the As-Left lists.
const QList<int> kStatusFields = {2330, 2354, 2355, 2356, 2357, 2358, 2359, 2360,
                                  2361, 2364, 2365, 2366, 2367, 2368, 2369, 2370};

// The load step that failed, for the "Error in line" message.
struct LoadStep {
    int step = 0;
};

} // namespace

// Takes the four characters after the opening "(" and the first letter of an entry built by
// fillStatusLists, so "(C1234)   Title" gives "1234". cmdApply_Click and shownValues test for a
// blank entry before calling it.
QString frm_Options::statusValue(const QString& entryText) { return entryText.mid(2, 4); }

frm_Options::frm_Options(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_Options"));
    setWindowTitle(QStringLiteral("Options / Customizing..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* calScreen = new QGroupBox(QStringLiteral("Calibration Screen"), this);
    auto* cs = new QVBoxLayout(calScreen);
    // Every list and box is reached by its Alt letter (each language's line
    // gives its own).
    const char* labels[3] = {"As-&Found status field", "As-&Left status field", "&Auto cert number method (C2395)"};
    // Combo[0] and Combo[1] are the As-Found and As-Left lists, and Combo[2] is the certificate
    // number method. The rest of the dialog reaches them by index.
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(QLatin1String(labels[i]), calScreen);
        cs->addWidget(caption);
        Combo[i] = new QComboBox(calScreen);
        Combo[i]->setObjectName(QStringLiteral("Combo%1").arg(i));
        // Not editable, so currentText is always one of the items fillStatusLists built, the form
        // statusValue reads.
        Combo[i]->setEditable(false);
        caption->setBuddy(Combo[i]);
        cs->addWidget(Combo[i]);
    }
    auto* general = new QGroupBox(QStringLiteral("General"), this);
    auto* gl = new QVBoxLayout(general);
    cb_ApproveDS = new QCheckBox(QStringLiteral("&Enable datasheet approval system"), general);
    cb_ApproveDS->setObjectName(QStringLiteral("cb_ApproveDS"));
    chk_Complete_MFG_Model = new QCheckBox(QStringLiteral("&Name + Mfg + Model must be unique"), general);
    chk_Complete_MFG_Model->setObjectName(QStringLiteral("chk_Complete_MFG_Model"));
    chkDisableFoundLeft = new QCheckBox(QStringLiteral("&Disable Run-Time As-Left"), general);
    chkDisableFoundLeft->setObjectName(QStringLiteral("chkDisableFoundLeft"));
    chk_Beep = new QCheckBox(QStringLiteral("&Beep when test out-of-tolerance"), general);
    chk_Beep->setObjectName(QStringLiteral("chk_Beep"));
    for (QCheckBox* c : {cb_ApproveDS, chk_Complete_MFG_Model, chkDisableFoundLeft, chk_Beep}) gl->addWidget(c);

    fraPostCal = new QGroupBox(QStringLiteral("Post-Calibration Fields"), this);
    auto* pl = new QVBoxLayout(fraPostCal);
    fields = new PostCalFields(fraPostCal);
    pl->addWidget(fields);

    cmdApply = new QPushButton(QStringLiteral("&OK"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Neither button becomes the default on its own, so Enter in a list or check box does not
    // press OK.
    cmdApply->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(calScreen);
    left->addWidget(general);
    left->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(fraPostCal, 1);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 0);
    top->addLayout(right, 1);
    resize(869, 392);   // 13035 by 5880 twips

    connect(cmdApply, &QPushButton::clicked, this, &frm_Options::cmdApply_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_Options::cmdCancel_Click);
    // Only the two status lists are watched. eventFilter checks on their focus loss that they do
    // not name the same field.
    Combo[0]->installEventFilter(this);
    Combo[1]->installEventFilter(this);
}

// Also covers a dialog that never reached exec because Form_Load returned false: when it goes out
// of scope the toolbar comes back on and the connection is dropped.
frm_Options::~frm_Options() { Form_Unload(); }

bool frm_Options::Form_Load() {
    // step names the stage reached, and the outer catch shows it as "Error in line N". For
    // example, a failure while filling the status lists reports 5.
    int step = 1;
    try {
        if (globals().CurrentLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0) {
            core::TranslateFormToLocal(this);
            QApplication::processEvents();
        }
        step = 2;
        // The toolbar stays off until Form_Unload, even when the load returns false.
        ui::run(mainWindowActions().toolbarEnabled, false);
        // Cleared so that a failed open leaves no connection for Form_Unload or cmdApply_Click to
        // use.
        connected_ = false;
        owner_.reset();

        // Repeats the log-on and the open until one of three things happens: the owner's
        // connection opens, the log-on is abandoned, or the user declines to retry a refused
        // password.
        for (;;) {
            step = 3;
            if (session().SysMgrPassword.isEmpty()) {
                showSysMgrLogOn(Translate(QStringLiteral("Only the System Manager can set options.")) +
                                    QStringLiteral("\r\n") +
                                    Translate(QStringLiteral("Please enter the System Manager ID and Password.")),
                                this);
                // A password that is blank or spaces only after the log-on counts as an abandoned
                // log-on.
                if (session().SysMgrPassword.trimmed().isEmpty()) {
                    ui::normalPointer();
                    return false;
                }
            }
            step = 4;
            try {
                // The owner's id and password go to the engine as separate
                // values, never inside a connection text.
                owner_ = platform::Database::open(session().LoginDSN, QStringLiteral("zv"), session().SysMgrPassword);
                connected_ = true;
                break;
            } catch (const platform::DbException& e) {
                // Only a refused log-on is retried. Any other database failure goes to the outer
                // catch with step 4.
                if (e.kind() != platform::DbException::Kind::Refused) throw;
                const MsgAnswer a = platform::prompter().message(
                    {Translate(QStringLiteral("Incorrect System Manager password. Try again?")),
                     Translate(QStringLiteral("Warning")), MsgIcon::Question, MsgButtons::OKCancel},
                    this);
                if (a != MsgAnswer::OK) return false;
                // Clearing the password makes the next pass show the log-on again instead of
                // retrying the same refused value.
                session().SysMgrPassword.clear();
            }
        }
        step = 5;
        fillStatusLists();
        step = 6;
        // All three lists start on their first item: the blank entry for the status lists,
        // "Disable" for the method list. showStoredOptions then picks the stored ones.
        Combo[2]->clear();
        Combo[2]->addItems({Translate(QStringLiteral("Disable")), Translate(QStringLiteral("Manual Entry")),
                            Translate(QStringLiteral("Auto Number"))});
        for (QComboBox* c : Combo) c->setCurrentIndex(0);
        step = 7;
        fraPostCal->setTitle(Translate(QStringLiteral("Post-Calibration Fields")));
        QApplication::processEvents();
        step = 8;
        // What is stored now, not what the program read at start-up: the
        // program goes on with it too.
        read_ = readOptionsRow(*owner_);
        // applyOptionsRow comes before showStoredOptions because the latter reads appOptions, not
        // read_.
        applyOptionsRow(read_, appOptions());
        showStoredOptions();
        step = 9;
        // InitPost builds the post-calibration lists from appOptions().SaveFormFields, which the
        // lines above just refreshed.
        fields->InitPost();
        return true;
    } catch (...) {
        const core::ErrorInfo info = core::currentErrorInfo();
        platform::prompter().message({Translate(QStringLiteral("Error in line %1")).arg(step), QString(), MsgIcon::None,
                                      MsgButtons::OK},
                                     this);
        // After reporting, the load returns false, so mnuOptions_Click does not show the dialog.
        core::ReportError(QStringLiteral("frmOptions.Form_Load"), info.number, info.description,
                          core::kOperationalError, 0);
        return false;
    }
}

void frm_Options::fillStatusLists() {
    // The customization field set is shared. Its filter is cleared first and again at the end, so
    // later users of the set see it unfiltered; the sort set here is left in place.
    core::FieldSet& f = core::customFields();
    f.setFilter(QString());
    f.setFilter(QStringLiteral("fform = '8'"));
    f.setSort(QStringLiteral("fldnum"));
    Combo[0]->clear();
    Combo[1]->clear();
    // The blank first entry is the "none" choice, stored as the empty text.
    Combo[0]->addItem(QString());
    Combo[1]->addItem(QString());
    const QString titleCol = core::titleColumn();
    for (int r = 0; r < f.rowCount(); ++r) {
        bool ok = false;
        // Rows whose fldnum is not a whole number are skipped rather than failing the fill.
        const int n = f.text(r, QStringLiteral("fldnum")).trimmed().toInt(&ok);
        if (!ok || !kStatusFields.contains(n)) continue;
        // statusValue and showStoredOptions both read the datacol text back out of the
        // parentheses, so the "(datacol)   title" format must stay in step with both.
        const QString entry = QStringLiteral("(") + f.text(r, QStringLiteral("datacol")).trimmed() +
                              QStringLiteral(")   ") + f.text(r, titleCol);
        Combo[0]->addItem(entry);
        Combo[1]->addItem(entry);
    }
    f.setFilter(QString());
}

void frm_Options::showStoredOptions() {
    const auto& o = appOptions();
    // Selects the entry whose text starts with "(C" plus the stored number, ignoring case: a
    // stored "1234" selects "(C1234)   Title". A blank stored number shows no selection (index
    // -1), whose currentText is empty, the same as the blank entry to the rest of the dialog.
    auto select = [](QComboBox* c, const QString& number) {
        if (number.trimmed().isEmpty()) {
            c->setCurrentIndex(-1);
            return;
        }
        const QString prefix = QStringLiteral("(C") + number.trimmed();
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
                c->setCurrentIndex(i);
                return;
            }
        // A stored field that no longer qualifies shows as none.
        c->setCurrentIndex(-1);
    };
    select(Combo[0], o.AsFoundField);
    select(Combo[1], o.AsLeftField);
    // A stored method outside the list's range falls back to 0, "Disable".
    Combo[2]->setCurrentIndex(o.CertMethod >= 0 && o.CertMethod < Combo[2]->count() ? o.CertMethod : 0);
    cb_ApproveDS->setChecked(o.EnableApproval);
    chk_Complete_MFG_Model->setChecked(o.ForceMfgModel);
    chk_Beep->setChecked(o.Beep);
    chkDisableFoundLeft->setChecked(o.DisableAsLeft);
}

bool frm_Options::eventFilter(QObject* o, QEvent* e) {
    // Only focus loss of the two status lists is examined. The event always goes on to the base
    // class, so the check never stops the focus change itself.
    if (e->type() == QEvent::FocusOut && (o == Combo[0] || o == Combo[1])) {
        // Cancel closes without checking; and focus that leaves the window
        // (the list's own drop-down, a message box) does not leave the list.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (QApplication::focusWidget() == cmdCancel || reason == Qt::ActiveWindowFocusReason ||
            reason == Qt::PopupFocusReason || !isVisible())
            return QDialog::eventFilter(o, e);
        auto* combo = static_cast<QComboBox*>(o);
        // Two blank selections are allowed; only a real field chosen in both lists is refused.
        if (!combo->currentText().trimmed().isEmpty() && Combo[0]->currentText() == Combo[1]->currentText()) {
            core::sMsgBox(QStringLiteral("The field for As-found field and the field for As-Left cannot be the same."),
                          48, QStringLiteral("Notice..."));
            // The focus goes back on the next event-loop pass, after the focus change under way
            // has finished. Set any earlier, that change would take the focus away again.
            QTimer::singleShot(0, combo, [combo] { combo->setFocus(); });
        }
    }
    return QDialog::eventFilter(o, e);
}

void frm_Options::cmdApply_Click() {
    // Everything is read from the widgets first, and nothing is written until both checks below
    // pass.
    const QString newList = fields->selectedFieldList();
    const QString found = Combo[0]->currentText();
    const QString left = Combo[1]->currentText();
    const QString foundNo = found.trimmed().isEmpty() ? QString() : statusValue(found);
    const QString leftNo = left.trimmed().isEmpty() ? QString() : statusValue(left);
    // The focus-out check is skipped in some cases, such as the dialog hidden or another window
    // active, so the pair is checked again before anything is saved.
    if (!foundNo.isEmpty() && !leftNo.isEmpty() && found == left) {
        // The two fields by the captions the dialog shows them under.
        platform::prompter().message({QLatin1Char('"') + Translate(QStringLiteral("As-Found status field")) +
                                          QStringLiteral("\" ") + Translate(QStringLiteral("cannot be set the the same as")) +
                                          QStringLiteral(" \"") + Translate(QStringLiteral("As-Left status field")) +
                                          QLatin1Char('"'),
                                      QStringLiteral("Tessaly"), MsgIcon::None, MsgButtons::OK},
                                     this);
        Combo[1]->setFocus();
        return;
    }
    // A status field may not also be a post-calibration field. With foundNo "1234" and the
    // selected list "1234,1240", the save stops on the As-Found field.
    const QStringList chosen = splitFieldList(newList);
    for (const auto& [number, text] : {std::pair{foundNo, found}, std::pair{leftNo, left}}) {
        if (!number.isEmpty() && chosen.contains(number)) {
            platform::prompter().message({Translate(QStringLiteral("Field")) + QStringLiteral(" \"") + text.trimmed() +
                                              QStringLiteral("\" ") +
                                              Translate(QStringLiteral("cannot be included in the Post Cal Save form")),
                                          Translate(QStringLiteral("Notice")), MsgIcon::Critical, MsgButtons::OK},
                                         this);
            return;
        }
    }
    // The program's options take the shown values now. applyOptionsRow below then overwrites them
    // with the row the save stored.
    auto& o = appOptions();
    o.AsFoundField = foundNo;
    o.AsLeftField = leftNo;
    o.CertMethod = Combo[2]->currentIndex() < 0 ? 0 : Combo[2]->currentIndex();
    o.EnableApproval = cb_ApproveDS->isChecked();
    o.Beep = chk_Beep->isChecked();
    o.DisableAsLeft = chkDisableFoundLeft->isChecked();
    o.ForceMfgModel = chk_Complete_MFG_Model->isChecked();
    o.SaveFormFields = newList;
    OptionsSaved saved;
    try {
        // Without an owner connection the save fails as an ordinary reported error, and the dialog
        // stays open.
        if (!owner_) throw platform::Failure(91, QStringLiteral("The options connection is not open"));
        // Only what this user changed, and only where nobody changed it
        // since the dialog opened.
        saved = saveOptionsRow(*owner_, read_, shownValues());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frmOptions.cmdApply_Click"));
        return;
    }
    // read_ becomes the stored row, so a second OK compares against what is stored now rather than
    // what was read at opening.
    read_ = saved.stored;
    applyOptionsRow(read_, o);
    if (!saved.left.isEmpty()) {
        // The dialog stays open on what is stored now.
        static const char* const captions[kOptionColumns] = {
            "As-Found status field", "As-Left status field", "Auto cert number method (C2395)",
            "Enable datasheet approval system", "Beep when test out-of-tolerance", "Disable Run-Time As-Left",
            "Name + Mfg + Model must be unique", "Post-Calibration Fields"};
        QString text = Translate(QStringLiteral("These options were changed by another user since this dialog was "
                                                "opened and have not been saved:")) +
                       QStringLiteral("\r\n");
        // saved.left holds column indexes. captions follows the order in which shownValues builds
        // the eight values, so index 0 names the As-Found field and 7 the post-calibration list.
        for (int c : saved.left) text += QStringLiteral("\r\n") + Translate(QString::fromLatin1(captions[c]));
        // An empty saved.written means none of this user's changes were stored.
        text += QStringLiteral("\r\n\r\n") +
                Translate(saved.written.isEmpty()
                              ? QStringLiteral("The options named now show what is stored.")
                              : QStringLiteral("Your other changes have been saved. The options named now show what is "
                                               "stored."));
        platform::prompter().message({text, Translate(QStringLiteral("Warning")), MsgIcon::Exclamation, MsgButtons::OK},
                                     this);
        showStoredOptions();
        // InitPost rebuilds both field lists from the stored list that applyOptionsRow just put
        // into appOptions.
        fields->InitPost();
        return;
    }
    // Cancelled is cleared and closingByCode_ set before accept, so closeEvent does not turn a
    // later close into a cancel.
    o.Cancelled = false;
    closingByCode_ = true;
    accept();
}

// Returns the eight values in the column order saveOptionsRow compares against read_ and the
// captions in cmdApply_Click follow. Blank status entries become "", and a method list with no
// selection becomes 0.
OptionValues frm_Options::shownValues() const {
    const QString found = Combo[0]->currentText();
    const QString left = Combo[1]->currentText();
    // "None" is stored as the empty text, never as Null.
    return {found.trimmed().isEmpty() ? QStringLiteral("") : statusValue(found),
            left.trimmed().isEmpty() ? QStringLiteral("") : statusValue(left),
            Combo[2]->currentIndex() < 0 ? 0 : Combo[2]->currentIndex(),
            int(cb_ApproveDS->isChecked()),
            int(chk_Beep->isChecked()),
            int(chkDisableFoundLeft->isChecked()),
            int(chk_Complete_MFG_Model->isChecked()),
            QString(fields->selectedFieldList()).isNull() ? QStringLiteral("") : fields->selectedFieldList()};
}

void frm_Options::cmdCancel_Click() {
    try {
        // Marks the options as cancelled before closing, as the close box and Esc also do.
        appOptions().Cancelled = true;
        closingByCode_ = true;
        reject();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Options.cmdCancel_Click"));
    }
}

void frm_Options::keyPressEvent(QKeyEvent* e) {
    // Esc presses Cancel, the dialog's cancel button.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Going through the button sets Cancelled. A bare reject, which is QDialog's own Esc
        // handling, would not set it.
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frm_Options::closeEvent(QCloseEvent* e) {
    // A close not started by cmdApply_Click or cmdCancel_Click, such as the title bar's close box,
    // counts as Cancel.
    if (!closingByCode_) appOptions().Cancelled = true;
    QDialog::closeEvent(e);
}

void frm_Options::done(int r) {
    // Both accept and reject pass through here. The toolbar and the connection are therefore
    // released as soon as the dialog closes, not when it is destroyed.
    QDialog::done(r);
    Form_Unload();
}

void frm_Options::Form_Unload() {
    // done and the destructor both call this. The flag makes the second call do nothing, so the
    // toolbar is switched back on once.
    if (unloaded_) return;
    unloaded_ = true;
    ui::run(mainWindowActions().toolbarEnabled, true);
    try {
        // Resetting the shared pointer closes the owner's connection once no other copy holds it.
        if (connected_) owner_.reset();
        connected_ = false;
    } catch (...) {
        ui::normalPointer();
        core::reportCurrentError(QStringLiteral("frm_Options.Form_Unload"));
    }
}

void mnuOptions_Click(QWidget* parent) {
    try {
        // Reset first, so the dialog is built only when Cancelled is still false after the log-on.
        appOptions().Cancelled = false;
        ui::run(mainWindowActions().toolbarEnabled, false);
        showSysMgrLogOn(Translate(QStringLiteral("Only the System Manager can change options.")) + QStringLiteral("\r\n") +
                            Translate(QStringLiteral("Log-on as the System Manager.")),
                        parent);
        QApplication::processEvents();
        // When the log-on leaves Cancelled set, no dialog is built, but the menu and rights below
        // still run.
        if (!appOptions().Cancelled) {
            frm_Options dlg(parent);
            // exec runs only after a successful load. In every case dlg's destructor unloads it
            // when this block ends.
            if (dlg.Form_Load()) platform::prompter().exec(dlg);
        }
        // The approval menu follows the option and the user's level together,
        // as at start-up, whether or not the dialog was shown.
        const bool approval = appOptions().EnableApproval && session().UserLevel.toInt() > 3;
        // UserLevel is text, and toInt gives 0 for anything that is not a number. With approval
        // enabled, "4" shows the menu, while "3", "" or "x" hides it.
        ui::run(mainWindowActions().approvalMenu, approval);
        // getTasks applies the user's rights again after the changes made here.
        ui::run(mainWindowActions().getTasks);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Main.mnuOptions_Click"));
    }
}

} // namespace tsl::shell
