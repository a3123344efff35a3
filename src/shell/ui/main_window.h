#pragma once
// Main: the program's start-up window, a multiple-document frame with the
// toolbar of three large buttons, the splash panel and the menus. Its load
// runs the start-up (log-on included); closing it logs out.
#include <QHash>
#include <QPointer>
#include <QMainWindow>
#include <QString>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSessionManager;
class QToolButton;

namespace tsl::shell {

class SingleInstance;

class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // The start-up. False when the program is to end (another copy runs, or
    // the log-on ended it through EndProgram's hook in tests).
    bool Form_Load();

    // Menus and panels.
    void MainMenu_State(bool state);
    void ShowSplash(bool show);
    void Arrange(int mode);   // 0 cascade, 1 tile horizontally, 2 tile vertically, 3 icons

    // Languages.
    void RememberEnglishNames();
    void RevertFormToEnglish();
    void SetNewLanguage();
    void SetLanguageMenu();
    void ResetLanguageCheckMarks();
    void chooseLanguage(const QString& language);   // the menu commands
    // The segregation label of the logged-on user in the current language.
    void showSegregationInLanguage();

    QMdiArea* mdiArea() const { return mdi_; }
    QWidget* toolBarPanel() const { return tbToolBar; }
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    // Enables or disables a top-level menu. While a window with menus of its
    // own is the active child, its disabled menus show in place of the six
    // main ones: the state is then kept for when it is no longer active.
    void setMenuEnabled(const QString& name, bool on);

    // What the main window offers follows one rule: a command is on when
    // the user's rights give it (GetTasks) and no working window takes it
    // away. While a working window is open (a modal one opened by a command
    // of this window: the designer, the instruction editor, the approval
    // manager, Assign, the deletion choosers, a report window, the options;
    // or a calibration window or results viewer in the frame), the three
    // toolbar buttons and every menu command that opens a working window
    // are off, by the menu, its key and the button alike, whatever a
    // window's own switching or a closing question's answer did meanwhile.
    // `offer` sets a button as the rights or a window's switching give it;
    // the button shows that once no working window is open.
    void offer(QToolButton* button, bool on);
    bool offered(const QToolButton* button) const;
    // The rule applied now (run whenever a working window opens or closes).
    void followOpenWindows();
    bool workingWindowOpen() const;

    // The desktop session's end (the session manager's request to save):
    // each window with work not saved is asked once, as the close box asks
    // them; false keeps the program, its windows and their work, and the
    // session manager is told to cancel the end. Without leave to ask
    // (`mayAsk` false) work not saved is kept that way too.
    bool sessionMayEnd(bool mayAsk);

    // The pause after a start with "-l" (tests make it instant).
    std::function<void(int ms)> pause;
    // The copy that holds the single-instance lock (null until the start-up).
    SingleInstance* instance() const { return instance_; }
    // The key of the single-instance lock (tests use their own).
    QString instanceKey;

    QToolButton* cmd_Cal = nullptr;
    QToolButton* cmd_InstReports = nullptr;
    QToolButton* cmd_Design = nullptr;
    QLabel* lbl_Segregate = nullptr;
    QLabel* lbl_disconnected = nullptr;
    QLabel* pic_Disconnected = nullptr;
    QLabel* pic_DrevantLogo = nullptr;
    QWidget* tbToolBar = nullptr;
    QWidget* pic_Splash = nullptr;
    QWidget* container_Splash = nullptr;
    QLabel* lblBuild = nullptr;

public Q_SLOTS:
    void mnuLog_out_Click();
    void mnuViewToolbar_Click();
    void mnuExit_Click();
    void mnu_Calibrate_Select_Procedure_Click();
    void mnuPrintDatasheet_Click();
    void mnuReportBrowser_Click();
    void mnuDesignDS_Click();
    void cmd_Design_Click();
    void mnuInst_Click();
    void mnuApproveDS_Click();
    void mnuAssignDS_Click();
    void mnuResultsViewer_Click();
    void mnuManual_Click();
    void mnuHelpAbout_Click();
    void mnuAboutYou_Click();
    void mnuDeleteDatasheet_Click();
    void mnuDeleteInstructions_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildToolbar();
    void buildSplash();
    void buildMenus();
    void bindActions();
    void MDIForm_Unload();
    void commitData(QSessionManager& manager);
    // The log-out itself, once the windows have agreed (the database check's
    // log-out at a log-on runs it directly).
    void logOutNow();
    // A second start named the data source `named`, this program's log-on
    // is to `here`: said in this program, which the second start brought
    // forward before it ended without a log-on.
    void sayOtherDataSourceNotLoggedOn(const QString& named, const QString& here);
    void reportsCommand(const QString& failureName);
    void designerCommand(const QString& failureName);
    // True when a datasheet is stored; otherwise says there is none.
    bool anyDatasheetStored();
    QAction* addItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {});
    // Runs a command that shows a modal working window: while it runs the
    // window counts as open, and the rights apply again after it.
    void runModalWork(const std::function<void()>& command);

    QMdiArea* mdi_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    // While a calibration window or a results viewer is the active child,
    // the six menus show disabled (that window's own, empty menus); their
    // states as the main window's own, for when it is no longer active.
    QHash<QString, bool> shadowedMenus_;
    QHash<QString, QString> shadowedTitles_;   // their titles with their letters
    void childActivated(QMdiSubWindow* sub);
    // Ctrl+F4 on a child window's own menu (its Close, which asks as the
    // close box does), whatever the platform's own key for it.
    static void closeKeyOfChild(QMdiSubWindow* sub);
    QList<QPair<QPointer<QObject>, QString>> englishNames_;
    SingleInstance* instance_ = nullptr;
    // The menu commands that open a working window (off while one is open).
    QActionGroup* opensWorkingWindow_ = nullptr;
    int modalWork_ = 0;   // modal working windows of this window's commands open now
    bool closingFromCode_ = false;
    bool unloaded_ = false;
};

} // namespace tsl::shell
