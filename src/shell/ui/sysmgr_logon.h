#pragma once
// The System Manager log-on: the small modal dialog that asks for the id and
// password of the database owner account before the program changes its own
// tables or the options row. The password is proved only by opening a
// connection with it; the dialog checks the id alone.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tsl::shell {

class frm_SysMgrLogOn : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog: shows SysMgrPrompt and marks the options dialog's
    // input as cancelled until OK is pressed.
    explicit frm_SysMgrLogOn(QWidget* parent = nullptr);

    QLabel* lbl_Message = nullptr;
    QLineEdit* txtUID = nullptr;
    QLineEdit* txtPWD = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public Q_SLOTS:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows the dialog modally (through the prompter) with the prompt `prompt`
// in SysMgrPrompt. The outcome is in the session: SysMgrID, SysMgrPassword
// and LogonCancelled.
void showSysMgrLogOn(const QString& prompt, QWidget* parent = nullptr);

// The second line of every System Manager prompt.
QString sysMgrPromptTail();

// Forgets the System Manager id and password (log-out).
void forgetSysMgrLogOn();

} // namespace tsl::shell
