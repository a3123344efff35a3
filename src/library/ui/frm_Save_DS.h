#pragma once
// frm_Save_DS: the modal dialog in which the header fields of the datasheet
// being saved are entered. It writes nothing: it takes the header and
// whether the datasheet already has a key (ds::SaveDialogRequest), enforces
// the naming rule of stored datasheets, and hands the edited header back on
// OK (nothing on Cancel or the close box). The designer binds it to its
// editor's save:
//
//     editor.setSaveDialog(library::saveDialog(designerWindow));
#include "datasheet/editor.h"
#include "datasheet/model.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tsl::library {

class frm_Save_DS : public QDialog {
    Q_OBJECT
public:
    // Creating the dialog is its load: the fields show the request's header.
    explicit frm_Save_DS(const ds::SaveDialogRequest& request, QWidget* parent = nullptr);
    ~frm_Save_DS() override;

    // Shows the dialog modally (through the prompter); the header as OK
    // handed it back, or nullopt when the user cancelled.
    static std::optional<ds::DS_InfoType> edit(const ds::SaveDialogRequest& request, QWidget* parent,
                                               const ds::RowChooser& chooser = {});

    const std::optional<ds::DS_InfoType>& answer() const { return answer_; }

    // The chooser "Select from list" opens (unset: the program's row chooser).
    ds::RowChooser chooser;

    // tbPic_1: name, manufacturer, model, description, interval length,
    // status, author, version.
    QLineEdit* tbPic_1[8] = {};
    QComboBox* LB_Int_Type = nullptr;
    QDateEdit* d_Info = nullptr;
    QPlainTextEdit* RTB = nullptr;
    QRadioButton* opt_SourceMeasure[2] = {};
    QCheckBox* chk_AllowHibernate = nullptr;
    QToolButton* cmd_DB_Select = nullptr;
    QPushButton* cmd_Save = nullptr;
    QPushButton* cmd_Cancel = nullptr;

public Q_SLOTS:
    void cmd_Save_Click();
    void cmd_Cancel_Click();
    void cmd_DB_Select_Click();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Says beside the interval box what it takes.
    void sayIntervalLimit();
    // What the interval box takes, as its refusals say it.
    QString intervalRule() const;
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void tbPic_1_Change();

    ds::DS_InfoType header_;
    bool hasId_ = false;
    std::optional<ds::DS_InfoType> answer_;
};

// The save dialog as the datasheet editor's save asks for it, shown over
// `parent`.
ds::SaveDialog saveDialog(QWidget* parent);

} // namespace tsl::library
