#pragma once
// The metadata dialog "Save...": title, document number, author, version and
// comments of an instruction document, each at most as long as its column.
// It opens on the metadata it is given, with the title read-only for a
// stored document, and hands back the five texts as typed after Save.
#include "instructions/instruction_store.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tsl::instructions {

class frm_Save_Instructions : public QDialog {
    Q_OBJECT
public:
    frm_Save_Instructions(const DocInfoType& info, bool titleEditable, QWidget* parent = nullptr);

    // The metadata after Save (Cancelled 0, the texts as typed); nullopt after
    // Cancel, the close box or a failure.
    std::optional<DocInfoType> answer() const { return answer_; }

    // The box of a field: 0 title, 1 document number, 2 author, 3 version
    // (one line each), 4 comments (several lines).
    QWidget* tb_SaveField(int index) const;
    QString fieldText(int index) const;

    void cmd_Save_Click();
    void cmd_Cancel_Click();

    QLineEdit* tb_Title = nullptr;
    QLineEdit* tb_DocumentNum = nullptr;
    QLineEdit* tb_Author = nullptr;
    QLineEdit* tb_Version = nullptr;
    QPlainTextEdit* tb_Comments = nullptr;
    QLabel* lbl_ReportTitle = nullptr;
    QLabel* lbl_DocNum = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblComments = nullptr;
    QPushButton* cmd_Save = nullptr;
    QPushButton* cmd_Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tb_SaveField_Change();
    DocInfoType info_;
    std::optional<DocInfoType> answer_;
    bool limiting_ = false;
};

// Shows the dialog modally (through the prompter) and returns its answer.
std::optional<DocInfoType> EditDocumentInfo(const DocInfoType& info, bool titleEditable, QWidget* parent = nullptr);

} // namespace tsl::instructions
