#pragma once
// frm_Report_Called, the report window: the modal window that the
// print-datasheet and batch reporting windows show for one report. Its load
// runs the report of ReportInfo (for ReportInfo.CTag, and for the datasheet
// key in DlgResult) into its viewer; it stays open until the user closes it.
//
//   reportInfo().ReportFile = path;  reportInfo().CTag = ctag;
//   showReportWindow(this);          // returns when the user closes it
#include "core/main_window_actions.h"

#include <QDialog>

namespace tsl::reports {

class ReportView;

class frm_Report_Called : public QDialog {
    Q_OBJECT
public:
    explicit frm_Report_Called(QWidget* parent = nullptr);
    ~frm_Report_Called() override;

    // Icon, translation, the main window's toolbar off, then RunReport.
    void Form_Load();
    // Widens the window to what its translated texts need.
    void fitToTexts();
    // The report-window run: ReportInfo's report into the viewer, the window
    // sized by the report's paper orientation.
    void RunReport();

    ReportView* ReportViewer1 = nullptr;

    // The screen height (twips) that sizes the window; 0 takes the screen's.
    static void setScreenHeightTwips(int twips);
    static int screenHeightTwips();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void Form_Resize();
    bool toolbarOff_ = false;
    core::ToolbarState toolbarBefore_;
};

// Creates the report window, loads it (which runs the report) and shows it
// modally through the prompter.
void showReportWindow(QWidget* owner = nullptr);

} // namespace tsl::reports
