#pragma once
// The modal error window that ReportError shows (through the prompter): a
// fixed window with an alert picture, the message (which procedure
// failed) and the error information (number, description, line). It is
// never translated.
#include <QDialog>

class QLabel;
class QPushButton;

namespace tsl::platform {

class frm_ErrMessage : public QDialog {
    Q_OBJECT
public:
    explicit frm_ErrMessage(QWidget* parent = nullptr);

    QLabel* imgAlert = nullptr;
    QLabel* Label1 = nullptr;          // "Warning..."
    QLabel* lblMsg = nullptr;          // the message
    QLabel* Label2 = nullptr;          // "Error Information"
    QLabel* lblDetailedMsg = nullptr;  // the details
    QPushButton* cmdClose = nullptr;   // "&Close"

    // Makes the two texts' labels as tall as their texts need (never less
    // than designed), the window growing with them and staying centred.
    void fitTexts();

public Q_SLOTS:
    void cmdClose_Click();
};

} // namespace tsl::platform
