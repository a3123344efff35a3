#include "shell/ui/sysmgr_logon.h"

#include "core/state.h"
#include "core/translation.h"
#include "shell/ui/schema_ui.h"

#include "platform/ui/label_room.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsl::shell {

using core::appOptions;
using core::session;

QString sysMgrPromptTail() { return QStringLiteral("Please enter the System Manager ID and Password."); }

frm_SysMgrLogOn::frm_SysMgrLogOn(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_SysMgrLogOn"));
    setWindowTitle(QStringLiteral("System Manager Log-on"));
    // A fixed dialog border without minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    lbl_Message = new QLabel(this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    lbl_Message->setWordWrap(true);
    // As wide as the text boxes; as tall as the prompt needs in its language.
    lbl_Message->setFixedWidth(300);
    lbl_Message->setAutoFillBackground(true);
    lbl_Message->setBackgroundRole(QPalette::Button);   // the button-face colour

    auto* lblUID = new QLabel(QStringLiteral("System Manager ID:"), this);
    lblUID->setObjectName(QStringLiteral("lbl_UID"));
    txtUID = new QLineEdit(this);
    txtUID->setObjectName(QStringLiteral("txtUID"));
    txtUID->setFixedWidth(300);
    auto* lblPWD = new QLabel(QStringLiteral("System Manager Password:"), this);
    lblPWD->setObjectName(QStringLiteral("lbl_PWD"));
    txtPWD = new QLineEdit(this);
    txtPWD->setObjectName(QStringLiteral("txtPWD"));
    txtPWD->setFixedWidth(300);
    txtPWD->setEchoMode(QLineEdit::Password);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter is handled by the text boxes themselves (see eventFilter), so no
    // button is pressed by Enter unless it has the focus.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl_Message);
    layout->addWidget(lblUID);
    layout->addWidget(txtUID);
    layout->addWidget(lblPWD);
    layout->addWidget(txtPWD);
    layout->addLayout(buttons);
    // A fixed dialog that takes the size its texts need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frm_SysMgrLogOn::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_SysMgrLogOn::cmdCancel_Click);
    txtUID->installEventFilter(this);
    txtPWD->installEventFilter(this);

    // Load.
    appOptions().Cancelled = true;
    ui::translateForm(this);
    // The prompt is translated line by line: the language file holds lines.
    QStringList lines = session().SysMgrPrompt.split(QStringLiteral("\r\n"));
    for (QString& line : lines) line = core::Translate(line);
    lbl_Message->setText(lines.join(QStringLiteral("\r\n")));
    // The dialog cannot be widened: it is wide enough for its title in the
    // language ("Inicio de sesión del administrador del sistema").
    const QMargins margins = layout->contentsMargins();
    const int room = platform::titleBarWidth(*this) - margins.left() - margins.right();
    if (room > lbl_Message->width())
        for (QWidget* w : {static_cast<QWidget*>(lbl_Message), static_cast<QWidget*>(txtUID), static_cast<QWidget*>(txtPWD)})
            w->setFixedWidth(room);
    lbl_Message->repaint();
    txtUID->setFocus();
}

bool frm_SysMgrLogOn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == txtUID) {
                // Enter in the id moves on as Tab does.
                focusNextChild();
                return true;
            }
            if (watched == txtPWD) {
                cmdOK->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_SysMgrLogOn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frm_SysMgrLogOn::cmdOK_Click() {
    // The id is compared as typed (no trimming), in any case.
    if (txtUID->text().toLower() != QStringLiteral("zv")) {
        ui::sMsg(QStringLiteral("Incorrect ID or Password."), platform::MsgIcon::Critical,
                 QStringLiteral("Warning"));
        txtUID->clear();
        txtPWD->clear();
        txtUID->setFocus();
        return;
    }
    auto& s = session();
    s.SysMgrID = QStringLiteral("ZV");
    // An empty password is accepted here; the caller decides what it means.
    s.SysMgrPassword = txtPWD->text().trimmed();
    txtPWD->clear();
    ui::normalPointer();
    appOptions().Cancelled = false;
    accept();
}

void frm_SysMgrLogOn::cmdCancel_Click() {
    auto& s = session();
    s.SysMgrID.clear();
    s.SysMgrPassword.clear();
    s.LogonCancelled = QStringLiteral("True");
    appOptions().Cancelled = true;
    reject();
}

void showSysMgrLogOn(const QString& prompt, QWidget* parent) {
    session().SysMgrPrompt = prompt;
    frm_SysMgrLogOn dlg(parent);
    platform::prompter().exec(dlg);
}

void forgetSysMgrLogOn() {
    auto& s = session();
    s.SysMgrID.clear();
    s.SysMgrPassword.clear();
}

} // namespace tsl::shell
