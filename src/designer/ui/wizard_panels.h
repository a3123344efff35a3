#pragma once
// The designer's Test Wizard and Transducer Wizard panels: their boxes,
// captions and check boxes inside the frames f_Spec_Wizard and f_TransWiz
// of frm_Editor, the key filters and normalisation of the boxes
// (designer/wizard_fields.h) and the OK buttons, which hand the boxes to
// the step generators (datasheet/generators.h).
#include "datasheet/generators.h"
#include "designer/wizard_fields.h"

#include <QObject>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tsl::designer {

class frm_Editor;

// A small picture drawn for the panels' buttons: "ok", "select", "clear",
// "preview".
QIcon panelPicture(const QString& name);
// A caption of the designer's panels (the wizards and the instruction
// panel) at (left, top) twips, sized to its text.
QLabel* panelLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
// A panel's title: translated, bold, dark blue, 120 twips from the left.
QLabel* panelHeading(QWidget* parent, const char* name, const char* text, int top);

class TestWizard : public QObject {
    Q_OBJECT
public:
    TestWizard(frm_Editor& owner, QFrame* frame);

    std::array<QLineEdit*, 5> Spec{};
    QLineEdit* num_Step_Size = nullptr;
    QLineEdit* tb_Places = nullptr;
    QLineEdit* tb_Units = nullptr;
    QLabel* Label9 = nullptr;      // over Spec(0)
    QLabel* Label10 = nullptr;     // over Spec(1)
    QLabel* lbl_StepSize = nullptr;
    QLabel* Label1 = nullptr;      // over Spec(2)
    QLabel* Label4 = nullptr;      // over Spec(3)
    QCheckBox* chk_MultiLine = nullptr;
    QCheckBox* chK_PPM_Reading = nullptr;
    QCheckBox* chk_PPM_Range = nullptr;
    QToolButton* OKButton = nullptr;

    // The boxes as the generators read them, and back.
    ds::TestWizardPanel fields() const;
    void setFields(const ds::TestWizardPanel& p);

    // OK: `ctrl` is the Ctrl key's state (a multi-line run goes backwards).
    void OKButton_Click(bool ctrl);
    void chk_MultiLine_Click();
    void chK_PPM_Reading_Click();
    void chk_PPM_Range_Click();
    // File New: empty boxes, Resolution "2", every check box cleared.
    void clear();
    void focusBox(ds::WizardBox box);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int specIndex(QObject* o) const;
    // Each caption as wide as its text, and the columns (caption, box and
    // the check box under it) moved right where a caption is wider than its
    // box and would reach the next one.
    void layOutColumns();
    frm_Editor& owner_;
    QFrame* frame_;
    std::array<int, 8> designedLeft_{};
};

class TransducerWizard : public QObject {
    Q_OBJECT
public:
    TransducerWizard(frm_Editor& owner, QFrame* frame);

    // Indexes 1 and 3 stay empty.
    std::array<QLineEdit*, 11> tb_Trans{};
    QLineEdit* rtb_Trans_I_units = nullptr;
    QLineEdit* rtb_Trans_O_units = nullptr;
    QLabel* lbl_StartInput = nullptr;
    QLabel* lbl_EndInput = nullptr;
    QLabel* lbl_StartOutput = nullptr;
    QLabel* Label7 = nullptr;      // over tb_Trans(8)
    QLabel* Label3 = nullptr;      // over tb_Trans(9)
    QCheckBox* chK_T_PPM_Reading = nullptr;
    QCheckBox* chk_T_PPM_Range = nullptr;
    QCheckBox* chk_Span = nullptr;
    QToolButton* cmd_T_OK = nullptr;

    ds::TransducerPanel fields() const;
    void setFields(const ds::TransducerPanel& p);

    void cmd_T_OK_Click();
    void chK_T_PPM_Reading_Click();
    void rangeCaption();
    void clear();
    void focusBox(ds::WizardBox box);
    void focusBox(TransBox box);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int transIndex(QObject* o) const;
    // The tolerance columns (% Reading, % FS, Floor Value): each caption as
    // wide as its text ("PPM Reading", a caption in another language), and
    // a column moved right, with the check boxes under it, where the one
    // before would reach it.
    void layOutTolerance();
    frm_Editor& owner_;
    QFrame* frame_;
};

} // namespace tsl::designer
