#pragma once
// frm_PrintDatasheet, printing datasheets for the field: the checked
// datasheets' field calibration worksheets (a worksheet report of the
// program's folder, run for each datasheet) and then their instructions (a
// stored document, an RTF or text file through the word-processor control,
// another document type opened by the desktop), all previewed on screen or
// all printed. The printer dialog comes once per print run.
//
//   ShowPrintDatasheet(mainWindow);   // modal; nothing when no worksheet report exists
#include "reports/print_datasheet.h"
#include "reports/ui/report_runs.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tsl::richtext { class WordProcessor; }

namespace tsl::reports {

class frm_PrintDatasheet : public QDialog, private PrintDatasheetView {
    Q_OBJECT
public:
    explicit frm_PrintDatasheet(QWidget* parent = nullptr);
    ~frm_PrintDatasheet() override;

    // Set-up and the datasheet list. False when there is no worksheet
    // report: the window is then not to be shown.
    bool Form_Load();

    QToolButton* cmd_FindDS = nullptr;
    QToolButton* cmd_DoReport[2] = {nullptr, nullptr};   // 0 preview, 1 print
    QPushButton* CancelButton = nullptr;
    QGroupBox* frmInclusion = nullptr;
    QCheckBox* chk_Print_Options[2] = {nullptr, nullptr};   // 0 "Instructions", 1 "Worksheet"
    QLabel* DrevantLogo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    // Where the last print went ("Printed to ...", "Sent to the printer ...").
    QLabel* lbl_Status = nullptr;
    QListWidget* File1 = nullptr;
    QTreeWidget* lv_Procedures = nullptr;
    richtext::WordProcessor* RTB = nullptr;

    // The last search text (trimmed), reused by F3.
    QString SearchText;
    // The flags of the run under way.
    WorksheetPrintState printState;
    bool PrintCancelled() const { return printState.PrintCancelled; }
    bool running() const { return running_; }

    // The datasheet key of a row.
    static QString datasheetIdOf(const QTreeWidgetItem* row);

public Q_SLOTS:
    void cmd_DoReport_Click(int Index);
    void cmd_FindDS_Click();
    void CancelButton_Click();
    void chk_Print_Options_Click();
    void lv_Procedures_ItemCheck();
    void lv_Procedures_ColumnClick(int column);
    void EnableReportButtons();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void done(int r) override;

private:
    void Form_Resize();
    void fitTexts();
    void lv_Procedures_KeyDown(QKeyEvent* e);
    void findFrom(int row);
    // The printer dialog of this print run, if it is still to come; false
    // when it was cancelled.
    bool printerReady();

    // PrintDatasheetView
    int rowCount() const override;
    bool isChecked(int row) const override;
    QString datasheetId(int row) const override;
    void uncheck(int row) override;
    void worksheet(const QString& datasheetId) override;
    void instructions(const InstructionOutput& output) override;
    bool cancelled() const override { return printState.PrintCancelled; }

    bool print_ = false;        // the run prints (else previews)
    bool running_ = false;
    bool unloaded_ = false;
    QString worksheetFile_;     // the worksheet report of the run
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;   // the first header click sorts ascending
};

// The main window's "Print Datasheet" command once its checks have passed:
// creates the window and shows it modally (not when it unloads itself).
void ShowPrintDatasheet(QWidget* owner = nullptr);

} // namespace tsl::reports
