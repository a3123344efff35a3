#pragma once
// The instruction-type chooser: which of the four kinds of instructions a
// datasheet uses (none, a stored document, an external file, a web
// address). It shows the kind it is opened with and hands back the user's
// choice; it knows nothing of datasheets.
#include "datasheet/model.h"

#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace tsl::instructions {

// What the chooser hands back: the kind chosen and 0 after Select, the kind
// it opened with and -1 after Cancel.
struct InstTypeChoice {
    int InstType = ds::InstNone;
    int Cancelled = 0;
    bool operator==(const InstTypeChoice&) const = default;
};

class frm_Select_Instructions : public QDialog {
    Q_OBJECT
public:
    // instType: the datasheet's current kind (0 to 3; anything else shows 0).
    explicit frm_Select_Instructions(int instType, QWidget* parent = nullptr);

    // The answer once a button closed the window; none after its close box.
    std::optional<InstTypeChoice> answer() const { return answer_; }

    void optInstType_Click(int index);
    void cmd_select_Click();
    void CancelButton_Click();

    QLabel* Label1 = nullptr;
    std::array<QRadioButton*, 4> optInstType{};
    QPushButton* cmd_select = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    int opened_ = ds::InstNone;
    std::optional<InstTypeChoice> answer_;
};

// Shows the chooser modally on the kind `instType` (0 to 3; anything else
// shows 0) and hands back its answer: the kind chosen and 0 after Select,
// the kind it opened with and -1 after Cancel, none after the close box.
std::optional<InstTypeChoice> SelectInstructionType(int instType, QWidget* parent = nullptr);

} // namespace tsl::instructions
