#pragma once
// frm_Reports_Inst_Runner, batch certificate reporting: after a calibration
// has been saved (or hibernated) the calibration window's Reports button
// shows it for the units just calibrated. It lists the reports the register
// offers after a calibration, with the check marks remembered from the last
// time, and previews or prints every checked report for every unit, with a
// number of copies for printing.
//
//   BatchReportRequest rq;
//   rq.units = {"E-100", "E-101"};           // the calibration window's units, in order
//   rq.savedCTags = {ctag1, ctag2};          // the records just written, one per unit
//   ShowBatchReporting(rq, calibrationWindow);
#include "reports/batch_reporting.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QLabel;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace tsl::reports {

class frm_Reports_Inst_Runner : public QDialog, private BatchActions {
    Q_OBJECT
public:
    explicit frm_Reports_Inst_Runner(BatchReportRequest request, QWidget* parent = nullptr);
    ~frm_Reports_Inst_Runner() override;

    // Lists the register's reports, restores the marks, one copy, the Print
    // button by the printer.
    void Form_Load();

    QToolButton* cmd_Preview = nullptr;
    QToolButton* cmd_Print = nullptr;
    QLabel* lbl_Copies = nullptr;
    QComboBox* LB_Copies = nullptr;
    // Where the last print went ("Printed to ...", "Sent to the printer ...").
    QLabel* lbl_Status = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction* mnuPrintSetup = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuPreview = nullptr;
    QAction* mnuClose = nullptr;

    int CopyCount = 1;
    const QStringList& BatchUnits() const { return request_.units; }

    // The file name a row stands for.
    static QString fileNameOf(const QTreeWidgetItem* row);

public Q_SLOTS:
    void cmd_Preview_Click();
    void cmd_Print_Click();
    void LB_Copies_Click();
    void ListView1_ItemCheck(QTreeWidgetItem* item);
    void ListView1_ColumnClick(int column);
    void mnuPrintSetup_Click();
    void mnuPrint_Click();
    void mnuPreview_Click();
    void mnuClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    void PopulateListView();
    void PresetCheckMarks();
    void RememberReports();
    void RuntimeBatchReporting();
    void Form_Resize();
    void Form_Activate();
    void printButtonByPrinter();
    // Columns wide enough for their texts; the window wider to show them.
    void fitColumns(const int (&designTwips)[4]);
    // The printer set-up dialog; true when confirmed (the tool tip follows).
    bool printerSetup();
    bool anyChecked() const;

    // BatchActions
    void reportMissing(const QString& path) override;
    void noCalibrationRecord() override;
    void printReport(const QString& path, const QString& ctag) override;
    void previewReport(const QString& path, const QString& ctag) override;
    bool stopRequested() const override;

    BatchReportRequest request_;
    QWidget* client_ = nullptr;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;   // the first header click sorts ascending
    bool running_ = false;
    // The printer was chosen in this window: until then a printer that
    // writes files is asked for before the first print.
    bool printerChosen_ = false;
};

// Creates the window, loads it and shows it modally with the caption
// "Batch Reporting...".
void ShowBatchReporting(const BatchReportRequest& request, QWidget* owner = nullptr);

} // namespace tsl::reports
