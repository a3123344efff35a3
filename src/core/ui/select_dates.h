#pragma once
// The calibration-date chooser: the caller fills List1 and selects its first
// line; OK, a double click or Enter answer the chosen line's position (0 for
// the first); Cancel, Esc and the close box answer nothing.
#include <QDialog>
#include <optional>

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

    // Widens the list and the window so that every line of List1 shows in
    // full (the caller calls it once the list is filled).
    void fitItems();

    // The position of the chosen line; nullopt when none was chosen.
    std::optional<int> answer() const { return answer_; }

public Q_SLOTS:
    void OKButton_Click();
    void CancelButton_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    // Makes the window (and its list) `wanted` pixels wide when it is
    // narrower.
    void widenTo(int wanted);
    std::optional<int> answer_;
};

} // namespace tsl::core
