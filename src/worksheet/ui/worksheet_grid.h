#pragma once
// The worksheet grid: two panes over one WorksheetModel that share their rows
// and scroll up and down together, each sideways on its own. Pane 0 (left)
// shows the step's data and is locked; pane 1 (right) shows the reading
// columns of the units under test. Above pane 1 a strip of labels names the
// asset number of each unit over its columns.
//
// The calibration window embeds one WorksheetGrid and points its buttons()
// at its own controls. Key rules and context
// menus are added from outside: installKeyFilter() puts an event filter on
// both panes and on every cell editor, and contextMenuRequested() is raised
// on a right click.
#include "worksheet/worksheet.h"
#include "worksheet/ui/worksheet_buttons.h"
#include "worksheet/ui/worksheet_model.h"

#include <QPointer>
#include <functional>
#include <QStyledItemDelegate>
#include <QWidget>
#include <map>

class QLabel;
#include <QLineEdit>
class QTableView;
class QHeaderView;

namespace tsl::ws {

// Edits reading cells in a plain line editor; keeps track of the open one so
// that a pending edit can be committed on request.
class WorksheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // The editor's text, then (once per editor) editorOpened.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Writes nothing while the editor holds the other decimal sign: no
    // number is taken that the user did not type.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A cell's text as it is drawn: its numbers never broken across lines
    // (numbersKeptWhole).
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    // Writes the open editor's text into the model (no-op without one).
    void commitOpenEditor();
    QLineEdit* openEditor() const { return editor_; }
    void addEditorFilter(QObject* filter) { filters_.push_back(filter); }

Q_SIGNALS:
    // An editor was opened and holds its cell's text; the view's own filter
    // (the delegate) is on it, so that a filter installed now sees the
    // editor's events before the delegate commits or closes it.
    void editorOpened(QLineEdit* editor, const QModelIndex& index) const;
    // Enter or Return committed the cell's edit.
    void committedByEnter() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<QLineEdit> editor_;
    std::vector<QPointer<QObject>> filters_;
};

class WorksheetGrid : public QWidget {
    Q_OBJECT
public:
    explicit WorksheetGrid(QWidget* parent = nullptr);
    ~WorksheetGrid() override;

    Worksheet& worksheet() { return *ws_; }
    const Worksheet& worksheet() const { return *ws_; }
    // The window's buttons and panes the worksheet reaches (its view).
    WorksheetButtons& buttons() { return buttons_; }
    WorksheetModel& model() { return *model_; }
    // Pane 0 (steps) or pane 1 (readings).
    QTableView* pane(int split) const { return split == 0 ? stepView_ : unitView_; }
    // The cell editor of a pane (each pane has its own).
    WorksheetDelegate* delegate(int split = 1) const { return split == 0 ? stepDelegate_ : delegate_; }

    // ---- The grid's current cell -------------------------------------------
    int currentSplit() const { return currentSplit_; }
    // The current column (-1 when none).
    int currentColumn() const;
    // Makes a cell current in the pane that shows its column.
    void setCurrentCell(int row, int col);
    void setCurrentSplit(int split);
    // Commits the pending edit of the current cell to the worksheet.
    void commitPendingEdit();
    // The open cell editor of either pane that holds a refused sign or key
    // (nullptr when none): its entry cannot end until it is mended.
    QLineEdit* heldEditor() const;
    // With such an editor: says beside it why its entry cannot end, gives
    // it the focus back and returns true. For a command that would end the
    // entry or take the keys from it.
    bool sayHeldEntry();

    // ---- Layout procedures ---------------------------------------------------
    void Init_Worksheet_Columns();
    bool Load_Datasheet(const QString& chosenDatasheetId, const QString& datasheetName, int unitCount);
    void Add_UUT_Columns(const QStringList& assetNumbers);
    // Shows the As-Left column of the unit whose As-Found column is current.
    void Add_AsLeftColumn();
    void Clear_Column(int col);
    void Clear_All_UUT();
    void Position_Asset_Labels();
    // The height the grid needs to show every row of the worksheet at once
    // (its strip of unit labels, the column captions and the scroll bar
    // included).
    int heightForAllRows() const;
    // The worksheet row of the grid's current row.
    int fTrueRow() const;
    // The first row that takes a reading (not a blank line or a label),
    // where the cursor starts: a first key typed goes to a step. 0 when
    // no row takes one.
    int firstReadingRow() const;
    // The first row whose reading in column `col` is still to be taken (a
    // step that takes one, its cell empty); firstReadingRow() when every
    // one is in. Where a resumed calibration goes on.
    int firstEmptyReadingRow(int col) const;
    // Enables or disables every control of a window.
    static void Enable_Controls(QWidget* window, bool state);

    // ---- Judging ------------------------------------------------------------
    // Judges the grid's current cell.
    void Set_PassFail();
    bool Grid_Complete();
    void CheckForAllDataEntered();
    // A cell edit was committed.
    void Grid_AfterColUpdate(int row, int col);

    // ---- Extension points ---------------------------------------------------
    // Puts an event filter on both panes and on every cell editor.
    void installKeyFilter(QObject* filter);
    // Asked before any cell editor opens, however the edit starts (a typed
    // key, F2, a double click): false keeps the cell closed.
    void setBeforeEdit(std::function<bool(int row, int col)> gate);
    // The label over a unit column (nullptr when none): element `index` of
    // the asset labels, index being the unit's As-Found or As-Left column.
    QLabel* assetLabel(int index) const;
    // Re-applies the column layout of the worksheet to both panes.
    void applyColumns();

Q_SIGNALS:
    // A right click in a pane (index invalid when not over a cell).
    void contextMenuRequested(int split, const QModelIndex& index, const QPoint& globalPos);
    // The current cell moved (previous row and column, -1 when none).
    void currentCellChanged(int row, int col, int previousRow, int previousCol);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildLabels();
    void updateStepPaneWidth();
    int captionWidth(const QHeaderView* h, int c) const;
    int widestWord(const QTableView* v, int c) const;
    void moveDownAfterEnter();

    WorksheetButtons buttons_;
    Worksheet* ws_ = nullptr;
    WorksheetModel* model_ = nullptr;
    WorksheetDelegate* delegate_ = nullptr;       // readings pane
    WorksheetDelegate* stepDelegate_ = nullptr;   // steps pane
    QTableView* stepView_ = nullptr;
    QTableView* unitView_ = nullptr;
    QWidget* labelStrip_ = nullptr;
    QWidget* stripSpacer_ = nullptr;
    std::map<int, QLabel*> labels_;
    std::function<bool(int, int)> beforeEdit_;
    int currentSplit_ = 1;
    int minRowHeight_ = 36;
    bool syncing_ = false;
    bool committing_ = false;
};

} // namespace tsl::ws
