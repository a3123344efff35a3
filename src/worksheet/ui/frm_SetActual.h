#pragma once
// The dialog in which the actual value of one step is typed.
#include "worksheet/ui/worksheet_commands.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace tsl::platform { class MaskedEdit; }

namespace tsl::ws {

class frm_SetActual : public QDialog {
    Q_OBJECT
public:
    // Reads Nominal and Resolution from info and writes the result back.
    frm_SetActual(ActualInfo& info, QWidget* parent = nullptr);

    void OKButton_Click();
    void CancelButton_Click();
    void Command1_Click();

    QLabel* lbl_NominalValue = nullptr;
    platform::MaskedEdit* nb_StdValue = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    ActualInfo& info_;
};

} // namespace tsl::ws
