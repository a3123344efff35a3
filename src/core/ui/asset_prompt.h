#pragma once
// The asset prompt: asks for one asset number and whether the most recent
// calibration or another one is wanted. Reads PromptAssetNo when it loads and
// hands back PromptAssetNo and PromptMostRecent (core/state.h).
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tsl::core {

class frm_AssetPrompt : public QDialog {
    Q_OBJECT
public:
    explicit frm_AssetPrompt(QWidget* parent = nullptr);

    // Typed text may not grow beyond this many characters.
    static constexpr int LengthLimit = 25;

    QLabel* Label1 = nullptr;
    QLabel* lblAcceptance = nullptr;
    QComboBox* Combo1 = nullptr;
    QRadioButton* Opt_ReportScope[2] = {nullptr, nullptr};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Whether the drop-down list was filled in this showing.
    bool listLoaded() const { return ListLoaded; }

public Q_SLOTS:
    void OKButton_Click();
    void CancelButton_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Combo1_DropDown();
    bool ListLoaded = false;
};

} // namespace tsl::core
