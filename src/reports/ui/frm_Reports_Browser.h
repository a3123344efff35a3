#pragma once
// frm_Reports_Browser, the report browser: the report files of the report
// folder (all of them, or only the calibration run-time reports) and a
// viewer of its own. Preview (the button, a double click or Enter in the
// list) runs the chosen report; a report of one calibration asks for the
// asset and the calibration first. One run at a time.
//
//   ShowReportBrowser(mainWindow);   // modal; returns when it is closed
#include <QDialog>
#include <QString>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QToolButton;

namespace tsl::reports {

class ReportView;

class frm_Reports_Browser : public QDialog {
    Q_OBJECT
public:
    explicit frm_Reports_Browser(QWidget* parent = nullptr);
    ~frm_Reports_Browser() override;

    // Icon, translation, the report folder's files, the window's size.
    void Form_Load();

    QToolButton* cmd_Run = nullptr;
    QRadioButton* Option1 = nullptr;   // "All Reports"
    QRadioButton* Option2 = nullptr;   // "Calibration Run-time Reports"
    QListWidget* File1 = nullptr;
    ReportView* ReportViewer1 = nullptr;

    // True while a run is under way; no other run starts meanwhile.
    bool ReportRunning = false;

    // The prompt that gives the calibration key of a report that needs one
    // (the asset prompt and the calibration-date chooser).
    std::function<QString()> promptCtag;

    // The folder listed (ReportDirectory when the window loads).
    QString folder() const { return folder_; }

public Q_SLOTS:
    void cmd_Run_Click();
    void Option1_Click();
    void Option2_Click();
    void File1_DblClick();
    // Runs the chosen report in the viewer (Index 0: view).
    void RunReport(int Index = 0);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Resize();
    void listFiles(const QString& pattern);
    bool hasFile() const;

    QString folder_;
};

// Creates the browser, loads it and shows it modally.
void ShowReportBrowser(QWidget* owner = nullptr);

} // namespace tsl::reports
