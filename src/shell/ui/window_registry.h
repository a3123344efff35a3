#pragma once
// The working windows that the main window's commands open. Each subsystem
// that builds one of them fills its entry; a command whose window is not
// filled in says so after its own checks.
#include <functional>

class QMdiArea;
class QWidget;

namespace tsl::shell {

struct WorkingWindows {
    // Modeless children of the main frame, a new one at each request.
    std::function<void(QMdiArea*)> calibration;        // frm_RunTime
    std::function<void(QMdiArea*)> resultsViewer;      // frm_View_Results
    // Modal windows.
    std::function<void(QWidget*)> printDatasheet;      // frm_PrintDatasheet
    std::function<void(QWidget*)> reportBrowser;       // frm_Reports_Browser
    std::function<void(QWidget*, bool shared)> designer;   // frm_Editor (new, or the shared one)
    std::function<void(QWidget*)> instructionEditor;   // frm_WordProcessor
    std::function<void(QWidget*)> approveDatasheets;   // frm_ApproveDS
    std::function<void(QWidget*)> assignDatasheets;    // frm_Assign_Datasheets
    // The deletion commands of the Tools menu.
    std::function<void()> deleteDatasheets;            // mnuDeleteDatasheet_Click
    std::function<void()> deleteInstructions;          // mnuDeleteInstructions_Click
};
WorkingWindows& workingWindows();

} // namespace tsl::shell
