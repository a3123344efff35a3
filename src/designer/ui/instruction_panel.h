#pragma once
// The designer's instruction panel (frame f_Document of frm_Editor): the
// link of the datasheet being edited (none, a stored document, an external
// file or a web address), its Select, Reset and Preview buttons and the
// marker of the link's type. The choosing itself is the datasheet's
// (datasheet/instructions_link.h), the preview the designer's
// (designer/instruction_preview.h).
#include "datasheet/instructions_link.h"

#include <QObject>
#include <array>

class QFrame;
class QLabel;
class QToolButton;

namespace tsl::designer {

class frm_Editor;

class InstructionPanelUi : public QObject, public ds::InstructionView {
    Q_OBJECT
public:
    InstructionPanelUi(frm_Editor& owner, QFrame* frame);

    QToolButton* cmd_Inst_OK = nullptr;
    QToolButton* cmd_Inst_Select = nullptr;
    QToolButton* cmd_Inst_Clear = nullptr;
    QToolButton* cmd_ExtPreview = nullptr;
    std::array<QLabel*, 4> lbl_RadioButton{};
    QLabel* pic_RadioButton = nullptr;
    QLabel* lbl_SpecTitle = nullptr;
    QLabel* lbl_Filespec = nullptr;

    void Set_RadioButtons(int index);
    void cmd_Inst_Select_Click();
    void cmd_Inst_Clear_Click();
    void cmd_Inst_OK_Click();
    void cmd_ExtPreview_Click();
    // The link label on white (a link shown) or the button face.
    void setFilespecWhite(bool white);
    // Shows a state of the panel given by the datasheet's procedures.
    void show(const ds::InstructionPanel& p);

    // ---- ds::InstructionView
    std::optional<int> showSelectInstructions(int current) override;
    void focusPanelClose() override;

private:
    frm_Editor& owner_;
    QFrame* frame_;
};

} // namespace tsl::designer
