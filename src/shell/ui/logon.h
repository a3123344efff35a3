#pragma once
// The log-on: the session's connection for one user of the asset product's
// database, the user's record and rights, the log-on dialog and About You.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tsl::shell {

// The main window's flag: the next log-on ignores the log-in string and
// opens the dialog at once ("Log-in as a new user" sets it).
bool& ForceLogonDialog();

// Sets LoginDSN, LoginUser and LoginPassword from a log-in string
// "dsn=NAME;uid=USER;pwd=PASSWORD". Keys are found without case; the data
// source and the user id are taken in lower case, the password as written.
// A value the string does not give keeps what it held. Never fails.
void ParseLoginString(const QString& text);

// The log-in string of a command line: the arguments after the switch "-l"
// up to the next switch, each taken whole (a "-" inside a data source's
// name, an account or a password is theirs; core/command_line.h); a null
// string when there is no "-l". OpenDatabase reads it item by item and
// refuses a text it cannot read, saying what it did not understand.
QString loginStringOfCommandLine(const QStringList& arguments);

// Opens MainConnection for a user and fills the session. True: connected,
// own tables checked. False: the dialog was cancelled, or a refused password
// was not tried again; also (fromMenu) when the database cannot be reached,
// is older than version 7 or the log-on fails otherwise, so that "Log-in as a
// new user" leaves the program off-line instead of ending it. Without
// fromMenu these failures end the program (EndProgram).
bool OpenDatabase(bool fromMenu = false);

// The main window's segregation label for the user's segregation code, in
// the user's language ("Segregate = EAST"); empty for the owner's code ZV,
// whose users see every asset.
QString segregationCaption(const QString& segregateOwner);

// Sets CanUpdateI4241 from UserLevel and the field security of field 4241.
void UserCanUpdate_I4241();

// "&Log-in as a new user".
void mnu_Log_In_Click();

class frm_ODBCLogon : public QDialog {
    Q_OBJECT
public:
    explicit frm_ODBCLogon(QWidget* parent = nullptr);
    QLineEdit* txtUID = nullptr;
    QLineEdit* txtPWD = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Opens with the user named (by a log-in string without a password):
    // the name in its box, the keys in the password box.
    void giveUser(const QString& user);

public Q_SLOTS:
    void cmdOK_Click();
    void cmdCancel_Click();
    // Every way the window closes without OK (Cancel, Escape, the close
    // box) cancels the log-on.
    void reject() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void takeTyped();
};

class frm_AboutYou : public QDialog {
    Q_OBJECT
public:
    explicit frm_AboutYou(QWidget* parent = nullptr);
    QLabel* lbl_Info[4] = {};
    QLabel* pic_Task[4] = {};
    QLabel* lbl_Tasks[4] = {};
    QPushButton* cmdOK = nullptr;
    // Whether row i shows the ticked box.
    bool taskTicked(int row) const { return ticked_[row]; }

    void DisplayTasks(const QString& taskPermission);

private:
    bool ticked_[4] = {false, false, false, false};
};

} // namespace tsl::shell
