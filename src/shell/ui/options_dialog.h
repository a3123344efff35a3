#pragma once
// frm_Options: the System Manager's dialog for the program-wide options kept
// in the one row of tsl_Options. It works on a connection of its own as the
// owner zv and writes the row on OK, updating AppOptions at once.
#include "shell/options_row.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace tsl::platform { class Database; }

namespace tsl::shell {

class PostCalFields;

class frm_Options : public QDialog {
    Q_OBJECT
public:
    explicit frm_Options(QWidget* parent = nullptr);
    ~frm_Options() override;

    // The load: the System Manager check, the owner's connection and the
    // stored options shown. False when the dialog closed itself while loading
    // (log-on abandoned, password refused and not retried, a failure).
    bool Form_Load();

    QComboBox* Combo[3] = {nullptr, nullptr, nullptr};   // As-Found, As-Left, method
    QCheckBox* cb_ApproveDS = nullptr;
    QCheckBox* chk_Complete_MFG_Model = nullptr;
    QCheckBox* chkDisableFoundLeft = nullptr;
    QCheckBox* chk_Beep = nullptr;
    QGroupBox* fraPostCal = nullptr;
    PostCalFields* fields = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The stored value of a status list's entry: the field number without
    // the "C" ("" for the empty entry).
    static QString statusValue(const QString& entryText);

public Q_SLOTS:
    void cmdApply_Click();
    void cmdCancel_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Unload();
    void fillStatusLists();
    void showStoredOptions();
    // The eight values as the dialog shows them, in their stored form.
    OptionValues shownValues() const;

    // The row as read when the dialog opened (or as stored after a save that
    // left options another user had changed meanwhile).
    OptionsRow read_;
    std::shared_ptr<platform::Database> owner_;
    bool connected_ = false;
    bool unloaded_ = false;
    bool closingByCode_ = false;
};

// The Tools command "&Options": the System Manager log-on, then the dialog,
// then the approval menu and the user's rights applied again.
void mnuOptions_Click(QWidget* parent = nullptr);

} // namespace tsl::shell
