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
    // Shows the request's nominal and takes an actual value in a box masked
    // by its resolution.
    frm_SetActual(const ActualRequest& request, QWidget* parent = nullptr);

    // The actual value after OK; nullopt after Cancel and the close box.
    const std::optional<ActualAnswer>& answer() const { return answer_; }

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
    ActualRequest request_;
    std::optional<ActualAnswer> answer_;
};

} // namespace tsl::ws
