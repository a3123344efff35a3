#pragma once
// The calibration-date chooser: the caller fills List1 and selects its first
// line; OK, a double click or Enter leave the chosen line's position in
// DlgResult ("0" for the first), Cancel leaves the empty text, the close box
// leaves DlgResult as it was.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace tsl::core {

class frm_SelectDates : public QDialog {
    Q_OBJECT
public:
    explicit frm_SelectDates(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

public Q_SLOTS:
    void OKButton_Click();
    void CancelButton_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
};

} // namespace tsl::core
