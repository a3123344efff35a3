#pragma once
// frm_RunTime: the calibration window, a child of the main frame of which
// any number may be open at once. Its Setup tab names the units under test,
// the datasheet and the standards (cal::Setup); its Calibrate tab holds the
// worksheet grid with the instructions pane under it. Everything the window
// knows about its calibration (the worksheet, the units, the standards, the
// datasheet, CalInfo and the save state) is its own.
//
// The tab strip refuses a change through one path, whether the user clicks a
// tab, uses its keys or shortcuts, or code selects one (selectTab).
#include "calibration/cal_info.h"
#include "calibration/runtime.h"
#include "calibration/setup.h"
#include "core/ui/work_window.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QFrame;

namespace tsl::richtext { class RichTextView; }
namespace tsl::ws {
class Worksheet;
class WorksheetCommands;
class WorksheetGrid;
} // namespace tsl::ws

namespace tsl::cal {

struct HibernatedCalibration;
class SetupPanel;
class CalibratePanel;
class SplitterBar;
class SaveFlow;
class RunTimeSaveView;

class frm_RunTime : public QWidget, private SetupView, public core::WorkWindow {
    Q_OBJECT
public:
    explicit frm_RunTime(QWidget* parent = nullptr);
    ~frm_RunTime() override;

    // The closing question about readings not saved (Yes saves; a save that
    // does not complete keeps the window as Cancel does), asked by the
    // program's end without closing the window; and the readings let go once
    // every window agreed to end.
    bool holdsWork() const override;
    bool mayEnd() override;
    void dropWork() override;

    // The opening, once, when the main window first shows the window.
    void Form_Load();
    // Each time the window becomes the active child window.
    void Form_Activate();

    // ---- Tabs (0 Setup, 1 Calibrate) ----------------------------------------
    // The check before any change of tab: true lets it go ahead.
    bool TabStrip1_BeforeClick();
    // The switch to the tab now selected.
    void TabStrip1_Click(int index);
    // Selects a tab from code, through the same check and switch as a click;
    // true when the tab is then the selected one.
    bool selectTab(int index);
    int currentTab() const;

    // ---- Layout and the instructions pane ----------------------------------
    void Form_Resize();
    void SetGridHeight();
    void ShowInstructions(bool visible);
    void chk_Instructions_Click();
    // The window's minimum size (outer size, pixels).
    QSize minimumWindowSize() const;

    // ---- Commands of the Calibrate tab -----------------------------------
    // Save: true when the calibration was saved (closing waits for it).
    // Tests may put another save in its place.
    std::function<bool()> saveCalibration;
    bool cmd_PopSave_Click();
    void cmd_SavePartial_Click();
    void cmd_reports_Click();
    void cmd_New_Click();
    void cmd_GetHibernatedCalibrations_Click();
    // The chooser of the hibernated calibrations (the program's row chooser;
    // tests script it).
    core::RowChooser resumeChooser;

    // ---- State of this window ---------------------------------------------
    Setup& setup() { return setup_; }
    CalibrationState& calibration() { return state_; }
    ws::Worksheet& worksheet();
    bool StandardsRequired = false;
    bool NewInProgress = false;
    // After a standard refused at save: the next stay on the Setup tab keeps
    // the worksheet with its readings, and the way back to the Calibrate tab
    // shows it again, unless the units or the datasheet changed meanwhile.
    void keepReadingsForSetup();
    bool keepsReadings() const { return keepReadings_; }
    bool IgnoreInstructionsClick = false;
    bool SplitterDragging = false;
    Splitter splitter;                 // SplitterFraction
    int LastRow = 0;
    int LastCol = 19;
    // The number of hibernated calibrations counted at the opening.
    int HibernatedCount = 0;

    // How long the refusal flash of a text box and the flash of "Update DB"
    // last (milliseconds); tests make them 0. New windows take the defaults.
    int warningMs = 1500;
    int buttonFlashMs = 300;
    static void setDefaultFlashDurations(int warningMs, int buttonFlashMs);
    // The text a box shows now (a flash may be showing over it) and the
    // text it keeps under a flash.
    QString shownBoxText(SetupBox box) const;
    QString boxText(SetupBox box) const override;
    bool flashing(SetupBox box) const;
    // The messages flashed so far, in order (what the user saw), and the
    // flashes of "Update DB" (true: green, stored).
    QStringList flashedMessages;
    QList<bool> updateFlashes;

    // ---- Controls ------------------------------------------------------------
    QTabBar* TabStrip1 = nullptr;
    QLabel* pic_DrevantLogo = nullptr;
    SetupPanel* pnl_master = nullptr;
    SetupPanel* Pnl_UUT = nullptr;
    SetupPanel* pnl_DataSheets = nullptr;
    SetupPanel* pnl_Standards = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* tb_AssetNumber = nullptr;
    QToolButton* cmd_Enter = nullptr;
    QToolButton* cmd_AddUUT = nullptr;
    QToolButton* cmd_ClearUUT = nullptr;
    QTreeWidget* lv_UUT_List = nullptr;
    QLabel* lbl_Hibernated = nullptr;
    QToolButton* cmd_GetHibernatedCalibrations = nullptr;
    QLabel* lbl_DatasheetToUse = nullptr;
    QLabel* lbl_Conflict = nullptr;
    QToolButton* cmd_Select_DS = nullptr;
    QToolButton* cmd_UpdateDB = nullptr;
    QLineEdit* tb_STD = nullptr;
    QToolButton* cmd_EnterSTD = nullptr;
    QToolButton* cmd_Select_Std = nullptr;
    QToolButton* cmd_Last = nullptr;
    QToolButton* cmd_ClearSTD = nullptr;
    QTreeWidget* lv_Std_List = nullptr;

    CalibratePanel* pnl_RunTime = nullptr;
    QToolButton* cmd_PopSave = nullptr;
    QToolButton* cmd_SavePartial = nullptr;
    QToolButton* cmd_reports = nullptr;
    QToolButton* cmd_New = nullptr;
    ws::WorksheetGrid* Grid = nullptr;
    ws::WorksheetCommands* Commands = nullptr;
    QToolButton* cmd_AsLeft = nullptr;
    QToolButton* chk_Instructions = nullptr;
    QToolButton* cmdSetActual = nullptr;
    QToolButton* cmd_Average = nullptr;
    QToolButton* cmd_Comments = nullptr;
    richtext::RichTextView* RTB = nullptr;
    SplitterBar* picSplitter = nullptr;
    QLabel* lbl_Procedure = nullptr;
    QLabel* lbl_DS_ID = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;   // Form_Unload
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    friend class SplitterBar;
    void buildSetup();
    void buildCalibrate();
    // After the translation: labels sized to their texts, list columns and
    // captioned buttons widened where a caption is longer than the design.
    void fitCaptions();
    // The opening width: the design's, or what the Setup lists need to show
    // every column under its whole caption.
    int openingWidth() const;
    void bindWorksheet();
    void onTabBarChanged(int index);
    void OutlineShape(int index);
    // The splitter bar's mouse events (pixels in the Calibrate panel).
    void picSplitter_MouseDown();
    void picSplitter_MouseMove(int y);
    void picSplitter_MouseUp();
    // After the datasheet loaded: the calibration record and the label.
    void afterDatasheetLoaded();
    // The hibernation label and the resume button for a number of
    // hibernated calibrations, in the user's language.
    void showHibernated(int count);
    // The steps of a resume after the chooser (false: it stopped).
    bool resume(const HibernatedCalibration& cal);
    // The Setup controls a resume disables, enabled again.
    void enableResumeControls();
    // After Save, Hibernate or Reports: the keys reach this window again.
    void takeTheKeysBack();

    // SetupView
    void warning(SetupBox box, const QString& message) override;
    void setBoxText(SetupBox box, const QString& text) override;
    void selectBox(SetupBox box) override;
    void focusBox(SetupBox box) override;
    void setCommandEnabled(SetupCommand command, bool enabled) override;
    void unitsChanged() override;
    void standardsChanged() override;
    void datasheetChanged() override;
    void clearWorksheetUnits() override;
    void forgetLoadedDatasheet() override;
    bool readingsMayGo() override;
    void flashUpdateButton(bool stored) override;
    void busy(bool on) override;

    QLineEdit* boxOf(SetupBox box) const;
    void showNextFlash(SetupBox box);
    // Makes the box hold `notice` whole while it shows (see the definition).
    void fitNotice(SetupBox box, const QString& notice);

    // Save, Hibernate and Reports (made at their first use), with the
    // standards as listed now.
    SaveFlow& saveFlow();

    Setup setup_;
    CalibrationState state_;
    std::unique_ptr<RunTimeSaveView> saveView_;
    std::unique_ptr<SaveFlow> saveFlow_;
    QFrame* tabFrame_ = nullptr;
    int shownTab_ = 0;
    bool changingTab_ = false;
    bool keepReadings_ = false;
    // The kept worksheet no longer fits the Setup tab's units or datasheet:
    // it is cleared as a change of tab would have.
    void dropKeptReadings();
    bool loaded_ = false;
    bool busy_ = false;
    // The datasheet the last load refused as not approved (empty: none).
    QString refusedDatasheet_;

    // The refusal flashes of each box: queued messages, the box's own text.
    struct BoxFlash {
        QStringList queue;
        QString text;
        bool showing = false;
        QTimer* timer = nullptr;
        QRect home;   // the box's own place, taken again when the notices end
    };
    std::map<SetupBox, BoxFlash> flashes_;
    QTimer* buttonFlash_ = nullptr;

    static int defaultWarningMs_;
    static int defaultButtonFlashMs_;
};

// Opens a new calibration window as a child of the frame (or as a window of
// its own without one), runs its opening and shows it.
frm_RunTime* openCalibrationWindow(QMdiArea* frame);

} // namespace tsl::cal
