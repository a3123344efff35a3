#pragma once
// The calibration window's side of Save, Hibernate and Reports: the view
// through which cal::SaveFlow reaches the buttons, the grid, the
// post-calibration dialog and the batch reports of one frm_RunTime. The
// rules themselves stay in the flow.
#include "calibration/save_flow.h"

namespace tsl::platform { class Database; }

namespace tsl::cal {

class frm_RunTime;

class RunTimeSaveView : public SaveFlowView {
public:
    explicit RunTimeSaveView(frm_RunTime& window);
    ~RunTimeSaveView() override;

    void commitPendingEdit() override;
    bool sayHeldEntry() override;
    void setCommandEnabled(ws::WsCommand command, bool enabled) override;
    void setPanelEnabled(bool enabled) override;
    void showAsLeftColumn(int asFoundCol) override;
    void focusGrid() override;
    bool runSaveDialog(CalibrationState& state) override;
    void setBusy(bool busy) override;
    void flashSave(bool ok) override;
    void disableAllControls() override;
    void clearHibernatedLabel() override;
    void closeWindow() override;
    void keepReadingsForSetup() override;
    void runBatchReports(const BatchReportRequest& request) override;
    // The busy window over this window while other programs hold the
    // database (the flow's busyWait): true once the database is free, false
    // when the user stopped waiting.
    bool waitWhileBusy(platform::Database& db);

    // How long the Save button shows its flash (milliseconds; tests: 0).
    static int flashMs;

private:
    frm_RunTime& w_;
    bool busy_ = false;
};

} // namespace tsl::cal
