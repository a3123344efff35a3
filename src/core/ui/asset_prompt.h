#pragma once
// The asset prompt: asks for one asset number and whether the most recent
// calibration or another one is wanted. It starts with the number (and
// choice) of its request and hands back an answer.
#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tsl::core {

struct AssetPromptRequest {
    QString PromptAssetNo;       // the text the prompt starts with
    bool PromptMostRecent = false;
};
struct AssetPromptAnswer {
    QString PromptAssetNo;       // the asset number; empty after Cancel
    bool PromptMostRecent = false;   // "Most recent" was chosen
};

class frm_AssetPrompt : public QDialog {
    Q_OBJECT
public:
    explicit frm_AssetPrompt(const AssetPromptRequest& request = {}, QWidget* parent = nullptr);

    // After OK: the number typed and the option; after Cancel or Esc: an
    // empty number; after the close box: the request as it came (the close
    // box changes nothing).
    AssetPromptAnswer answer() const { return answer_; }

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
    // The refusal in the label's place, or the label again.
    void showRefusal(const QString& text);
    void hideRefusal();
    bool ListLoaded = false;
    AssetPromptRequest request_;
    AssetPromptAnswer answer_;
};

} // namespace tsl::core
