#pragma once
// frm_View_Results: the results viewer, a child window of the main frame of
// which any number may be open. It shows the per-step results of one
// calibration of one asset through the view chosen in its view tree: the
// four built-in views, the user's own and the public stored views, and the
// views built in this window.
#include "core/ui/work_window.h"
#include "viewer/results.h"
#include "viewer/view_sql.h"

#include <QComboBox>
#include <QPalette>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QMdiArea;
class QRadioButton;
class QSplitter;
class QTableView;
class QToolButton;
class QTransposeProxyModel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tsl::viewer {

// A drop-down list that tells when its list opens and when it closes.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;
Q_SIGNALS:
    void opening();
    void closed();
};

// Views built in the window and not yet stored (or whose save did not go
// through) are its work: closing the window, and every way out of the
// program or the session, asks about them first (core::WorkWindow).
class frm_View_Results : public QWidget, public core::WorkWindow {
    Q_OBJECT
public:
    // How the main frame arranges its child windows: 0 cascade, 1 one above
    // the other, 2 side by side.
    using ArrangeFn = std::function<void(int mode)>;

    explicit frm_View_Results(QWidget* parent = nullptr);
    ~frm_View_Results() override;

    // The load: sizes the window against the main frame (when it is a child
    // of one), fills the view tree, empties asset and dates.
    void Form_Load();

    // The view builder: given the lower-cased names already in the tree,
    // the new view, or nullopt when cancelled.
    std::function<std::optional<ViewRecord>(const QStringList& existingNames)> viewBuilder;
    // The frame the window lives in and its arrangement (both may be empty).
    QMdiArea* frame = nullptr;
    ArrangeFn arrange;

    // Procedures of the window.
    void PopulateTreeView();
    void PopulateGrid();
    void GetCalDates();
    void AutoSizeGridColumns();
    void ShowAnotherViewer();
    void Copy_AllCells();
    void Copy_SelectedCells();
    void SetCurrentNodeClean(bool clean);
    void SetCurrentNodeSaved(bool saved);
    // The record of a user view's node (nullopt for the root and built-ins).
    std::optional<ViewRecord> nodeRecord(QTreeWidgetItem* node) const;
    bool isUserView(QTreeWidgetItem* node) const;
    // The node the view commands act on: the one highlighted. After a view
    // that could not be shown, the highlight goes back to the view whose
    // rows the grid still shows, while the tree's cursor stays where the
    // keys left it (so that the next key goes on from there).
    QTreeWidgetItem* chosenNode() const;
    // The node whose rows the grid shows (none when the grid is empty).
    QTreeWidgetItem* shownNode() const { return shownNode_; }
    // True while the node is a view added in this window that no save was
    // attempted for (drawn red and bold).
    bool isNewNode(QTreeWidgetItem* node) const;
    bool isPivoted() const;
    // The user views of the tree not stored as they are shown (built here
    // and not saved, or renamed before their first save), in tree order.
    QList<QTreeWidgetItem*> unsavedNodes() const;

    // core::WorkWindow: the unsaved views. mayEnd asks whether to save them
    // (Yes saves each; a save that does not go through keeps the window).
    bool holdsWork() const override;
    bool mayEnd() override;
    void dropWork() override;
    ResultsModel* resultsModel() const { return results_; }
    ResultsModel* assetModel() const { return assets_; }
    QTreeWidgetItem* rootNode() const;

    // Window state.
    QString CurrentMTag;
    QString CurrentCTag;
    QString LastMTag;
    bool AssetListLoaded = false;
    bool GridLoaded = false;
    bool LastSortDescending = false;
    int BuiltInViewCount = 0;

    // Controls.
    QToolButton* cmd_New_Viewer = nullptr;
    QToolButton* cmd_Cascade = nullptr;
    QToolButton* cmd_V_Tile = nullptr;
    QToolButton* cmd_H_Tile = nullptr;
    QLabel* lbl_View = nullptr;
    QLabel* lbl_sampleAsset = nullptr;
    QLabel* lbl_CalDate = nullptr;
    QLabel* lbl_Data = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    DropDownList* Test_UUT = nullptr;
    DropDownList* lb_CalDate = nullptr;
    QToolButton* cmd_RefreshView = nullptr;
    QToolButton* cmd_AutosizeColumns = nullptr;
    QRadioButton* GridView0 = nullptr;   // "&Normal View"
    QRadioButton* GridView1 = nullptr;   // "&Pivot Data"
    QToolButton* cmd_AddView = nullptr;
    QToolButton* cmd_Save = nullptr;
    QToolButton* cmd_RenameView = nullptr;
    QToolButton* cmdDeleteView = nullptr;
    QSplitter* FieldsSplitter = nullptr;
    QTableView* Grid = nullptr;
    // The grid's menu: the sort of its current cell's column.
    QMenu* mnuGrid = nullptr;
    QAction* mnuSortAsc = nullptr;
    QAction* mnuSortDesc = nullptr;

public Q_SLOTS:
    void TreeView1_Click();
    void cmd_AddView_Click();
    void cmd_RenameView_Click();
    void cmd_Save_Click();
    void cmdDeleteView_Click();
    void Test_UUT_Open();
    void Test_UUT_HeadClick(int column);
    void Grid_HeadClick(int column);
    void GridView_Click(int index);
    void cmd_Cascade_Click();
    void cmd_H_Tile_Click();
    void cmd_V_Tile_Click();
    void Form_Activate();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    // Sorts the results by a column as a heading click does, in the
    // direction given (which the next heading click turns round); nothing
    // while pivoted or before results were shown.
    void sortGrid(int column, bool descending);
    // Fits the columns to their contents (AutoSizeGridColumns without
    // taking the focus); false when the grid is not shown.
    bool fitGridColumns();
    bool gridSortable() const;
    void openGridMenu(const QPoint& at);
    void unbindGrid();
    void clearDates();
    void applySplitterLimits();
    // Save, Rename and Delete as the node allows them: Rename and Delete
    // only on a view of the user's own or one not stored yet (another
    // user's public view is refused by both), Save on a view with changes.
    void setViewCommands(QTreeWidgetItem* node);
    // After a view that could not be shown: the highlight back on the view
    // the grid shows.
    void highlightShownView();
    // The held highlight selected again where the tree moved its selection.
    void holdHighlight();
    // A user view found no longer stored: off the tree, the grid emptied,
    // the view commands off.
    void takeOffTree(QTreeWidgetItem* node);
    // The asset number typed into the asset box, once the focus has left it
    // for another control of the window, loaded as Enter loads it (when it
    // is not the number last loaded; `byClick`: the focus went by a click).
    void loadTypedAsset(bool byClick);
    void fitMinimumWidth();
    void giveResultsRowItsRoom();
    int resultsPaneNeed() const;
    int viewsPaneNeed() const;
    int viewNamesNeed() const;
    int widthWithViewsPane(int viewsPane) const;
    // Every view name of the tree shown whole: the tree as wide as its
    // longest name, as far as the splitter's limits allow (beyond them it
    // scrolls across).
    void fitViewNames();
    // Stores the view of the tree's current node (Save); true when it was
    // stored.
    bool saveCurrentNode();
    // A colour on a command button for a moment (green: done, red: failed).
    void flash(QToolButton* button, bool ok);
    // Tells the user and is true when the view is stored and another user's.
    bool refusedAsOthers(const ViewRecord& record);
    // Runs a statement on tsl_Viewers: false (the button flashed red) when
    // the database refused it (said); what it changed is for the caller to
    // read. A name taken by another view is said so (`newName` for a rename).
    bool storeCommand(QToolButton* button, const std::function<void()>& run, const QString& name = {},
                      const QString& newName = {});
    // A colour of the grid green for a moment while a copy goes to the clipboard.
    void flashGrid(QPalette::ColorRole role, int ms);
    void notice(const QString& englishTemplate, const QString& title, const QStringList& values = {});
    void doArrange(int mode, const QString& failureName);

    ResultsLoader loader_;
    ResultsModel* results_ = nullptr;
    ResultsModel* assets_ = nullptr;
    QTransposeProxyModel* pivot_ = nullptr;
    QWidget* leftPane_ = nullptr;
    QWidget* rightPane_ = nullptr;
    QWidget* pickRow_ = nullptr;   // the asset and date boxes with their buttons and display choices
    QPalette gridPalette_;
    bool terminated_ = false;
    quint64 treeRuns_ = 0;          // how often TreeView1_Click ran
    quint64 treeRunsAtPress_ = 0;   // treeRuns_ when the tree was last pressed
    int treeKeysPending_ = 0;       // keys of the tree whose view is still being chosen
    QTreeWidgetItem* shownNode_ = nullptr;   // the view whose rows the grid shows
    // The view highlighted back after another could not be shown, while the
    // tree's cursor stays on that other one; none once the cursor moves.
    QTreeWidgetItem* heldHighlight_ = nullptr;
    QString triedAsset_;            // the asset text the last load ran for
    bool workDropped_ = false;   // the user answered No: the views not saved go with the window
};

// The window under the name the rest of the program knows it by.
using frm_ResultsViewer = frm_View_Results;

// Opens a new viewer as a child window of the frame and returns it.
frm_View_Results* openResultsViewer(QMdiArea* frame, frm_View_Results::ArrangeFn arrange = {});

} // namespace tsl::viewer
