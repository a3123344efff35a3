#pragma once
// The post-calibration prompts dialog: the calibration date, the room's
// temperature and humidity and one value per field of the options' list of
// calibration-record fields, laid out in one column (or two for more than
// six fields). Save checks the required fields and hands everything back.
//
//   frm_Save_Cal dlg(SaveCalRequest::fromOptions(hibernating), window);
//   platform::prompter().exec(dlg);
//   if (const auto& a = dlg.answer()) ... a->CalDate, a->ExtraColumns ...
#include "calibration/save_cal.h"

#include <QColor>
#include <QDialog>
#include <optional>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
namespace tsl::platform {
class DateEdit;
class MaskedEdit;
} // namespace tsl::platform

namespace tsl::cal {

class frm_Save_Cal : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog for the request; `sources` reads the value lists,
    // the certificate counter and the default tokens (the session's by
    // default).
    explicit frm_Save_Cal(const SaveCalRequest& request, QWidget* parent = nullptr,
                          const SaveCalSources& sources = SaveCalSources::fromSession());

    // The hand-back after Save; nullopt after Cancel and the close box.
    const std::optional<SaveCalAnswer>& answer() const { return answer_; }
    // The fields as they were built.
    const SaveCalForm& form() const { return form_; }

    // A field of the list with its controls.
    struct Field {
        QString code;
        FieldKind kind = FieldKind::Text;
        QLabel* title = nullptr;       // lbl_Title(k)
        QWidget* control = nullptr;    // DateField, NumberField, CB_Combo, lb_Listbox or tb_TextBox (k)
        QFrame* line = nullptr;        // ln_Pick(k), pick lists only
    };
    const std::vector<Field>& fields() const { return fields_; }
    // The field of a code (nullptr when it is not shown).
    const Field* field(const QString& code) const;
    // The text a value control shows.
    static QString controlText(const QWidget* control);

    QLabel* lbl_Save0 = nullptr;     // "Calibration Date"
    QLabel* lbl_Save4 = nullptr;     // "Temperature"
    QLabel* lbl_Save5 = nullptr;     // "Humidity"
    platform::DateEdit* Cal_date = nullptr;
    platform::MaskedEdit* num_Temp = nullptr;
    platform::MaskedEdit* num_Humidity = nullptr;
    QPushButton* cmd_Save = nullptr;
    QPushButton* cmd_Cancel = nullptr;

public Q_SLOTS:
    void cmd_Save_Click();
    void cmd_Cancel_Click();
    void Cal_date_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void buildFields();
    void orderTabs();
    void enterMovesOn(QWidget* w);
    void selectsOnFocus(QWidget* w);

    SaveCalRequest request_;
    SaveCalSources sources_;
    SaveCalForm form_;
    std::vector<Field> fields_;
    QGridLayout* fieldGrid_ = nullptr;
    std::optional<SaveCalAnswer> answer_;
};

// A field colour of the session (RequiredFieldColor, DefaultFieldColor:
// Windows colour numbers, blue in the high byte); invalid when none is set.
QColor sessionFieldColour(FieldColour colour);

} // namespace tsl::cal
