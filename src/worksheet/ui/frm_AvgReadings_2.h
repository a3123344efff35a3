#pragma once
// The dialog that collects several readings of one cell and gives their mean,
// count and sample standard deviation.
#include "worksheet/ui/worksheet_commands.h"

#include <QDialog>
#include <QStringList>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
namespace tsl::platform { class MaskedEdit; }

namespace tsl::ws {

class frm_AvgReadings_2 : public QDialog {
    Q_OBJECT
public:
    // The reading box takes the request's mask and starts with its value.
    explicit frm_AvgReadings_2(const AverageRequest& request, QWidget* parent = nullptr);

    // The count, mean and deviation after OK; nullopt after Cancel and the
    // close box.
    const std::optional<AverageAnswer>& answer() const { return answer_; }

    void AppendValue();
    // The average text (empty with fewer than two readings).
    QString GetAvgReadings();
    // The standard-deviation text (empty with fewer than two readings).
    QString StandardDeviation();
    void cmd_ClearCurrent_Click();
    void cmd_ClearAll_Click();
    void OKButton_Click();
    void CancelButton_Click();

    QStringList readings() const;

    QLabel* lbl_Reading = nullptr;
    platform::MaskedEdit* nb_Reading = nullptr;
    QToolButton* cmd_Enter = nullptr;
    QTableWidget* Reading_Grid = nullptr;
    QToolButton* cmd_ClearCurrent = nullptr;
    QToolButton* cmd_ClearAll = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* lbl_Average = nullptr;
    QLabel* lbl_StdDev = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // A text pasted or dropped into the reading box, through the reading
    // cell's rules (at: where it goes, -1 over the selection).
    void insertReading(const QString& text, int at);
    // Says why the box refused a key or a text, beside the box.
    void sayRefusal(const QString& refusal);
    bool readingKey(QKeyEvent* key);
    void updateButtons();
    void recompute();
    std::optional<AverageAnswer> answer_;
    QString average_;
    QString stdDev_;
    bool closingByCode_ = false;
    Decimals decimals_;
};

} // namespace tsl::ws
