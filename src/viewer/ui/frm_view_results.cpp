#include "viewer/ui/frm_view_results.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/main_window_actions.h"
#include "core/translation.h"
#include "instructions/instruction_store.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/file_rights.h"
#include "platform/prompter.h"
#include "platform/ui/entry_box.h"
#include "platform/ui/grid_focus.h"
#include "schema/own_tables.h"
#include "core/ui/form_translation.h"
#include "core/ui/menu_letters.h"
#include "core/ui/window_services.h"
#include "viewer/ui/frm_view_builder.h"
#include "viewer/ui/viewer_look.h"
#include "viewer/view_store.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTransposeProxyModel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tsl::viewer {

using core::Translate;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

constexpr int kTagRole = Qt::UserRole;        // built-in view: its SQL; user view: its record
constexpr int kNewRole = Qt::UserRole + 1;    // a view added in this window, not saved yet
constexpr int kKeyRole = Qt::UserRole + 2;    // the root's key "FR"

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The results grid. A plain click or a move with the keys only moves the
// current cell: it selects nothing, so that Ctrl+C copies the whole result
// set until the user selects a range (by dragging, Shift or Ctrl with a click
// or the keys, or a row by its heading), which Ctrl+C then copies instead.
class ResultsGrid : public QTableView {
public:
    using QTableView::QTableView;
    // Opens the grid's menu at a point of the grid's viewport.
    std::function<void(const QPoint& at)> openMenu;

protected:
    // The menu by the Menu key or Shift+F10 (at the current cell), and by
    // the right mouse button (where it was pressed). Some window systems
    // send the Menu key as a key and a context-menu request both: the
    // request finds the menu open and is left.
    void keyPressEvent(QKeyEvent* e) override {
        const bool menuKey = e->key() == Qt::Key_Menu && !(e->modifiers() & ~Qt::KeypadModifier);
        const bool shiftF10 = e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier;
        if ((menuKey || shiftF10) && openMenu) {
            openMenu(atCurrentCell());
            e->accept();
            return;
        }
        QTableView::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!openMenu) return QTableView::contextMenuEvent(e);
        e->accept();
        if (QApplication::activePopupWidget()) return;
        if (e->reason() != QContextMenuEvent::Mouse) {
            openMenu(atCurrentCell());
            return;
        }
        const QPoint at = viewport()->mapFromGlobal(e->globalPos());
        // A press on a cell makes it the current one, whose column the menu sorts.
        const QModelIndex cell = indexAt(at);
        if (cell.isValid()) selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        openMenu(at);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        const QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
        if (!event) return flags;   // the code's own selections (a row by its heading)
        Qt::KeyboardModifiers modifiers;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            modifiers = static_cast<const QMouseEvent*>(event)->modifiers();
            break;
        case QEvent::KeyPress: modifiers = static_cast<const QKeyEvent*>(event)->modifiers(); break;
        default: return flags;
        }
        if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) return flags;
        // A press that moves within the cell it began on is still a click.
        if (event->type() == QEvent::MouseMove)
            return index == currentIndex() && !selectionModel()->hasSelection() ? QItemSelectionModel::NoUpdate
                                                                                : flags;
        if (flags.testFlag(QItemSelectionModel::Clear) && flags.testFlag(QItemSelectionModel::Select))
            return QItemSelectionModel::Clear;
        return flags;
    }

private:
    QPoint atCurrentCell() const {
        const QRect cell = visualRect(currentIndex());
        return cell.isValid() && viewport()->rect().intersects(cell) ? cell.center() : viewport()->rect().center();
    }
};

// A row of controls that is cut off at its right when its place is narrower
// than the row needs (the splitter dragged far to the right), instead of
// squeezing its controls over each other.
class CutRow : public QWidget {
public:
    explicit CutRow(QWidget* parent) : QWidget(parent), row_(new QWidget(this)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QWidget* row() const { return row_; }
    QSize sizeHint() const override { return row_->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, row_->minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        place();
    }
    bool event(QEvent* e) override {
        // The row's texts changed (the user's language): its needs with them.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(e);
    }

private:
    void place() { row_->setGeometry(0, 0, std::max(width(), row_->minimumSizeHint().width()), height()); }
    QWidget* row_;
};

// The busy pointer while a database read runs.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

QToolButton* pictureButton(const char* name, icons::Picture pic, const char* tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(icons::icon(pic));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(QLatin1String(tip));
    b->setAutoRaise(false);
    b->setFixedSize(28, 26);
    return b;
}


} // namespace

// ---------------------------------------------------------------------------
// Drop-down lists

void DropDownList::showPopup() {
    Q_EMIT opening();
    QComboBox::showPopup();
}

void DropDownList::hidePopup() {
    // Qt also calls this whenever the box is hidden (its window closing),
    // with no list shown and so no choice made: nothing to tell then, or the
    // viewer would say its notice about the asset number again.
    const bool shown = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (!shown) return;
    // The list closes before the item clicked in it becomes the current one:
    // tell it once that choice has landed.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT closed(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Building the window

frm_View_Results::frm_View_Results(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_View_Results"));
    setProperty(core::kGreysMainMenus, true);
    setWindowTitle(QStringLiteral("Cal Results Viewer..."));
    setMinimumSize(tw(9165), tw(4600));
    results_ = new ResultsModel(this);
    assets_ = new ResultsModel(this);
    pivot_ = new QTransposeProxyModel(this);
    pivot_->setSourceModel(results_);
    buildControls();
    gridPalette_ = Grid->palette();
    fitMinimumWidth();
    viewBuilder = [this](const QStringList& names) { return frm_View_Builder::ask(names, this); };
}

frm_View_Results::~frm_View_Results() = default;

void frm_View_Results::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(tw(75), tw(60), tw(60), tw(60));
    outer->setSpacing(4);

    // Opening and arranging viewers.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    cmd_New_Viewer = pictureButton("cmd_New_Viewer", icons::Picture::NewViewer, "Add another viewer", this);
    cmd_Cascade = pictureButton("cmd_Cascade", icons::Picture::Cascade, "Cascade", this);
    cmd_V_Tile = pictureButton("cmd_V_Tile", icons::Picture::TileVertically, "Tile Vertically", this);
    cmd_H_Tile = pictureButton("cmd_H_Tile", icons::Picture::TileHorizontally, "Tile Horizontally", this);
    for (QToolButton* b : {cmd_New_Viewer, cmd_Cascade, cmd_V_Tile, cmd_H_Tile}) bar->addWidget(b);
    bar->addStretch(1);
    outer->addLayout(bar);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* body = new QHBoxLayout;
    body->setSpacing(4);
    outer->addLayout(body, 1);

    // The view commands, left of the tree.
    auto* viewCommands = new QVBoxLayout;
    viewCommands->setSpacing(4);
    cmd_AddView = pictureButton("cmd_AddView", icons::Picture::AddView, "Create a new view", this);
    cmd_Save = pictureButton("cmd_Save", icons::Picture::SaveView, "Save View", this);
    cmd_RenameView = new QToolButton(this);
    cmd_RenameView->setObjectName(QStringLiteral("cmd_RenameView"));
    cmd_RenameView->setText(QStringLiteral("R"));
    cmd_RenameView->setToolTip(QStringLiteral("Rename View"));
    cmd_RenameView->setFixedSize(28, 26);
    QFont bold = cmd_RenameView->font();
    bold.setBold(true);
    cmd_RenameView->setFont(bold);
    cmdDeleteView = pictureButton("cmdDeleteView", icons::Picture::DeleteView, "Delete View", this);
    viewCommands->addSpacing(tw(1080 - 660));
    for (QToolButton* b : {cmd_AddView, cmd_Save, cmd_RenameView, cmdDeleteView}) viewCommands->addWidget(b);
    viewCommands->addStretch(1);
    body->addLayout(viewCommands);

    FieldsSplitter = new QSplitter(Qt::Horizontal, this);
    FieldsSplitter->setObjectName(QStringLiteral("FieldsSplitter"));
    FieldsSplitter->setChildrenCollapsible(false);
    FieldsSplitter->setHandleWidth(tw(90));
    FieldsSplitter->installEventFilter(this);
    body->addWidget(FieldsSplitter, 1);

    leftPane_ = new QWidget(FieldsSplitter);
    auto* left = new QVBoxLayout(leftPane_);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    lbl_View = blueLabel("lbl_View", "View", leftPane_);
    TreeView1 = new QTreeWidget(leftPane_);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setToolTip(QStringLiteral("Select a View"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->installEventFilter(this);
    left->addWidget(lbl_View);
    left->addWidget(TreeView1, 1);

    rightPane_ = new QWidget(FieldsSplitter);
    auto* right = new QVBoxLayout(rightPane_);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(2);
    auto* pickRow = new CutRow(rightPane_);
    pickRow_ = pickRow->row();
    auto* pick = new QGridLayout(pickRow_);
    pick->setContentsMargins(0, 0, 0, 0);
    pick->setHorizontalSpacing(tw(60));
    pick->setVerticalSpacing(2);
    lbl_sampleAsset = blueLabel("lbl_sampleAsset", "Asset Number", rightPane_);
    lbl_CalDate = blueLabel("lbl_CalDate", "Cal Date", rightPane_);

    Test_UUT = new DropDownList(rightPane_);
    Test_UUT->setObjectName(QStringLiteral("Test_UUT"));
    Test_UUT->setEditable(true);
    Test_UUT->setInsertPolicy(QComboBox::NoInsert);
    Test_UUT->setCompleter(nullptr);
    Test_UUT->setMinimumWidth(tw(1935));
    auto* assetPopup = new QTableView(Test_UUT);
    assetPopup->setObjectName(QStringLiteral("Test_UUT_List"));
    assetPopup->setSelectionBehavior(QAbstractItemView::SelectRows);
    assetPopup->setSelectionMode(QAbstractItemView::SingleSelection);
    assetPopup->verticalHeader()->hide();
    assetPopup->horizontalHeader()->setSectionsClickable(true);
    assetPopup->horizontalHeader()->setHighlightSections(false);
    assetPopup->setShowGrid(false);
    Test_UUT->setModel(assets_);
    Test_UUT->setView(assetPopup);
    Test_UUT->setModelColumn(0);
    // Keys reach the combo (which passes them on to its line edit) or,
    // typed into the line edit directly, the line edit.
    Test_UUT->installEventFilter(this);
    Test_UUT->lineEdit()->installEventFilter(this);

    lb_CalDate = new DropDownList(rightPane_);
    lb_CalDate->setObjectName(QStringLiteral("lb_CalDate"));
    lb_CalDate->setMinimumWidth(tw(3075));
    lb_CalDate->installEventFilter(this);

    cmd_RefreshView = pictureButton("cmd_RefreshView", icons::Picture::Refresh, "Refresh view", rightPane_);
    cmd_AutosizeColumns =
        pictureButton("cmd_AutosizeColumns", icons::Picture::Autosize, "Autosize all columns", rightPane_);
    GridView0 = new QRadioButton(QStringLiteral("&Normal View"), rightPane_);
    GridView0->setObjectName(QStringLiteral("GridView0"));
    GridView1 = new QRadioButton(QStringLiteral("&Pivot Data"), rightPane_);
    GridView1->setObjectName(QStringLiteral("GridView1"));
    GridView0->setChecked(true);

    pick->addWidget(lbl_sampleAsset, 0, 0);
    pick->addWidget(lbl_CalDate, 0, 1);
    pick->addWidget(Test_UUT, 1, 0);
    pick->addWidget(lb_CalDate, 1, 1);
    pick->addWidget(cmd_RefreshView, 1, 2);
    pick->addWidget(cmd_AutosizeColumns, 1, 3);
    pick->setColumnStretch(4, 1);
    pick->addWidget(GridView0, 1, 5);
    pick->addWidget(GridView1, 1, 6);
    right->addWidget(pickRow);
    right->addSpacing(tw(120));
    lbl_Data = blueLabel("lbl_Data", "Calibration Results Data", rightPane_);
    right->addWidget(lbl_Data);

    Grid = new ResultsGrid(rightPane_);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(results_);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows go from cell to cell; Tab, Shift+Tab and Ctrl with either
    // go on to the window's other controls, as from every other control.
    Grid->setTabKeyNavigation(false);
    platform::leaveWithCtrlTab(Grid);
    Grid->setAlternatingRowColors(true);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->horizontalHeader()->setHighlightSections(false);
    // A heading click sorts; it does not select the column as well.
    disconnect(Grid->horizontalHeader(), &QHeaderView::sectionPressed, Grid, nullptr);
    disconnect(Grid->horizontalHeader(), &QHeaderView::sectionEntered, Grid, nullptr);
    Grid->installEventFilter(this);
    right->addWidget(Grid, 1);
    // The sort of a heading click, reached by keys too: the grid's menu
    // (Menu key, Shift+F10, right button) sorts the current cell's column.
    mnuGrid = new QMenu(QStringLiteral("Grid"), this);
    mnuGrid->setObjectName(QStringLiteral("mnuGrid"));
    mnuSortAsc = mnuGrid->addAction(QStringLiteral("Sort Ascending"));
    mnuSortAsc->setObjectName(QStringLiteral("mnuSortAsc"));
    mnuSortDesc = mnuGrid->addAction(QStringLiteral("Sort Descending"));
    mnuSortDesc->setObjectName(QStringLiteral("mnuSortDesc"));
    connect(mnuSortAsc, &QAction::triggered, this, [this] { sortGrid(Grid->currentIndex().column(), false); });
    connect(mnuSortDesc, &QAction::triggered, this, [this] { sortGrid(Grid->currentIndex().column(), true); });
    static_cast<ResultsGrid*>(Grid)->openMenu = [this](const QPoint& at) { openGridMenu(at); };

    FieldsSplitter->addWidget(leftPane_);
    FieldsSplitter->addWidget(rightPane_);
    FieldsSplitter->setStretchFactor(0, 0);
    FieldsSplitter->setStretchFactor(1, 1);
    FieldsSplitter->setSizes({tw(2500), 1000});
    // The panes may be narrower than their contents: the limits of the
    // splitter are those of applySplitterLimits.
    leftPane_->setMinimumWidth(1);
    rightPane_->setMinimumWidth(1);

    // Commands.
    connect(cmd_New_Viewer, &QToolButton::clicked, this, &frm_View_Results::ShowAnotherViewer);
    connect(cmd_Cascade, &QToolButton::clicked, this, &frm_View_Results::cmd_Cascade_Click);
    connect(cmd_H_Tile, &QToolButton::clicked, this, &frm_View_Results::cmd_H_Tile_Click);
    connect(cmd_V_Tile, &QToolButton::clicked, this, &frm_View_Results::cmd_V_Tile_Click);
    connect(cmd_AddView, &QToolButton::clicked, this, &frm_View_Results::cmd_AddView_Click);
    connect(cmd_Save, &QToolButton::clicked, this, &frm_View_Results::cmd_Save_Click);
    connect(cmd_RenameView, &QToolButton::clicked, this, &frm_View_Results::cmd_RenameView_Click);
    connect(cmdDeleteView, &QToolButton::clicked, this, &frm_View_Results::cmdDeleteView_Click);
    connect(cmd_RefreshView, &QToolButton::clicked, this, [this] {
        try {
            // The asset list too is read again (with its calibration
            // counts), as a new viewer reads it.
            if (AssetListLoaded) {
                AssetListLoaded = false;
                const QString typed = Test_UUT->currentText();
                assets_->clear();
                Test_UUT_Open();
                Test_UUT->setEditText(typed);
            }
            PopulateGrid();
        } catch (const std::exception&) {
            core::reportCurrentError(QStringLiteral("frm_View_Results.cmd_RefreshView_Click"));
        }
    });
    connect(cmd_AutosizeColumns, &QToolButton::clicked, this, &frm_View_Results::AutoSizeGridColumns);
    connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { holdHighlight(); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        heldHighlight_ = nullptr;
        TreeView1_Click();
    });
    // A click runs on the node it lands on also when that node is already
    // the current one (the node a delete left highlighted, or the view shown,
    // read again); a click that made it current has run already.
    TreeView1->viewport()->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item == TreeView1->currentItem() && treeRunsAtPress_ == treeRuns_) {
            heldHighlight_ = nullptr;
            TreeView1_Click();
        }
    });
    connect(Test_UUT, &DropDownList::opening, this, &frm_View_Results::Test_UUT_Open);
    connect(Test_UUT, &DropDownList::closed, this, &frm_View_Results::PopulateGrid);
    connect(lb_CalDate, &DropDownList::closed, this, &frm_View_Results::PopulateGrid);
    connect(assetPopup->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &frm_View_Results::Test_UUT_HeadClick);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &frm_View_Results::Grid_HeadClick);
    connect(GridView0, &QRadioButton::clicked, this, [this] { GridView_Click(0); });
    connect(GridView1, &QRadioButton::clicked, this, [this] { GridView_Click(1); });
    connect(FieldsSplitter, &QSplitter::splitterMoved, this, [this] { Grid->setFocus(); });

    cmd_Save->setEnabled(false);
    cmd_RenameView->setEnabled(false);
    cmdDeleteView->setEnabled(false);
}

void frm_View_Results::Form_Load() {
    try {
        core::SetMyIcon(this);
        if (parentWidget()) core::SetMyIcon(parentWidget());
        // Size and place against the main frame: 0.9 of its width, half its
        // height, 400 twips from the top, centred.
        QWidget* sub = parentWidget();
        if (auto* s = qobject_cast<QMdiSubWindow*>(sub); s && frame) {
            const QWidget* main = frame->window();
            const int w = int(std::lround(0.9 * main->width()));
            const int h = int(std::lround(0.5 * main->height()));
            s->resize(qMax(w, s->minimumSizeHint().width()), qMax(h, s->minimumSizeHint().height()));
            // Wider than the frame, it starts at the frame's left edge, where
            // the window area can scroll to it.
            s->move(qMax(0, main->width() / 2 - s->width() / 2), tw(400));
        }
        if (sub) sub->show();
        else show();
        PopulateTreeView();
        Test_UUT->setEditText(QString());
        clearDates();
        if (core::globals().CurrentLanguage != QLatin1String("english")) core::TranslateFormToLocal(this);
        core::giveMenuItemsLetters(mnuGrid);
        fitMinimumWidth();
        // It opens wide enough for the views' names and the results' boxes
        // and buttons side by side, also in a small main window (whose area
        // then scrolls).
        if (auto* s = qobject_cast<QMdiSubWindow*>(sub)) {
            // For the names, no wider than the main window's area (a longer
            // name scrolls across in the tree); for the boxes and buttons, as
            // wide as they need.
            const int frameSides = s->width() - width();
            const int least = frameSides + widthWithViewsPane(viewsPaneNeed());
            int full = frameSides + widthWithViewsPane(std::max(viewNamesNeed(), viewsPaneNeed()));
            if (frame) full = std::min(full, std::max(least, frame->viewport()->width()));
            if (s->width() < full) s->resize(full, s->height());
            fitViewNames();
        }
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_ResultsViewer.Form_Load"));
    }
}

// ---------------------------------------------------------------------------
// The view tree

QTreeWidgetItem* frm_View_Results::rootNode() const { return TreeView1->topLevelItem(0); }

bool frm_View_Results::isUserView(QTreeWidgetItem* node) const {
    // Index in the tree counted from 1: root 1, built-in views 2 to 5.
    return node && node->parent() == rootNode() && rootNode()->indexOfChild(node) + 2 > BuiltInViewCount;
}

bool frm_View_Results::isNewNode(QTreeWidgetItem* node) const {
    return node && node->data(0, kNewRole).toBool();
}

std::optional<ViewRecord> frm_View_Results::nodeRecord(QTreeWidgetItem* node) const {
    if (!isUserView(node)) return std::nullopt;
    return ViewRecord::fromText(node->data(0, kTagRole).toString());
}

QTreeWidgetItem* frm_View_Results::chosenNode() const {
    return heldHighlight_ ? heldHighlight_ : TreeView1->currentItem();
}

namespace {
bool sameUser(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

void frm_View_Results::setViewCommands(QTreeWidgetItem* node) {
    const auto record = nodeRecord(node);
    const bool own = record && (!record->saved || sameUser(record->owner, core::session().LoginUser));
    cmd_RenameView->setEnabled(own);
    cmdDeleteView->setEnabled(own);
    cmd_Save->setEnabled(record && record->dirty);
}

void frm_View_Results::highlightShownView() {
    QTreeWidgetItem* shown = shownNode_;
    if (!shown || results_->isEmpty() || shown == chosenNode()) return;
    // Only the highlight: the cursor stays on the view that was refused, so
    // that an arrow key goes on past it. The tree selects the node under
    // its cursor once the handlers of its current node have run: that
    // selection is turned back (holdHighlight) until the cursor moves.
    heldHighlight_ = shown;
    holdHighlight();
    setViewCommands(shown);
}

void frm_View_Results::holdHighlight() {
    if (!heldHighlight_) return;
    const QModelIndex held = TreeView1->indexFromItem(heldHighlight_);
    if (TreeView1->selectionModel()->isSelected(held) && TreeView1->selectedItems().size() == 1) return;
    TreeView1->selectionModel()->select(held, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void frm_View_Results::takeOffTree(QTreeWidgetItem* node) {
    heldHighlight_ = nullptr;
    TreeView1->blockSignals(true);
    delete node;
    TreeView1->blockSignals(false);
    unbindGrid();
    cmd_Save->setEnabled(false);
    cmd_RenameView->setEnabled(false);
    cmdDeleteView->setEnabled(false);
    Grid->setFocus();
}

void frm_View_Results::PopulateTreeView() {
    TreeView1->blockSignals(true);
    TreeView1->clear();
    shownNode_ = nullptr;
    heldHighlight_ = nullptr;
    auto* root = new QTreeWidgetItem(TreeView1, {Translate(QStringLiteral("Calibration results"))});
    root->setData(0, kKeyRole, QStringLiteral("FR"));
    for (BuiltInView v : kBuiltInViews) {
        auto* n = new QTreeWidgetItem(root, {Translate(builtInViewName(v))});
        n->setData(0, kTagRole, builtInViewSql(v));
    }
    BuiltInViewCount = 1 + root->childCount();
    TreeView1->blockSignals(false);
    try {
        // Views of other sources (none of this program's builder) are shown
        // with the others: they are refused when chosen, and may be deleted.
        ViewStore store(*core::mainConnection());
        for (const ViewRecord& r : store.load(core::session().LoginUser)) {
            auto* n = new QTreeWidgetItem(root, {r.name});
            n->setData(0, kTagRole, r.toText());
        }
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.PopulateTreeView"));
        return;
    }
    TreeView1->expandAll();
    fitViewNames();
    TreeView1->setCurrentItem(root->child(0));
}

void frm_View_Results::SetCurrentNodeClean(bool clean) {
    QTreeWidgetItem* node = chosenNode();
    auto r = nodeRecord(node);
    if (!r) return;
    r->dirty = !clean;
    node->setData(0, kTagRole, r->toText());
}

void frm_View_Results::SetCurrentNodeSaved(bool saved) {
    QTreeWidgetItem* node = chosenNode();
    auto r = nodeRecord(node);
    if (!r) return;
    r->saved = saved;
    node->setData(0, kTagRole, r->toText());
}

void frm_View_Results::TreeView1_Click() {
    ++treeRuns_;
    try {
        setViewCommands(chosenNode());
        PopulateGrid();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.TreeView1_Click"));
    }
}

void frm_View_Results::cmd_AddView_Click() {
    try {
        if (!viewBuilder) return;
        QStringList existing;
        for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
            if (!(*it)->text(0).trimmed().isEmpty()) existing << (*it)->text(0).toLower();
        const std::optional<ViewRecord> r = viewBuilder(existing);
        if (!r) return;
        auto* n = new QTreeWidgetItem(rootNode(), {r->name});
        n->setData(0, kTagRole, r->toText());
        n->setData(0, kNewRole, true);
        n->setForeground(0, QColor(255, 0, 0));
        QFont f = n->font(0);
        f.setBold(true);
        n->setFont(0, f);
        fitViewNames();
        heldHighlight_ = nullptr;
        TreeView1->blockSignals(true);
        TreeView1->setCurrentItem(n);
        TreeView1->blockSignals(false);
        setViewCommands(n);
        PopulateGrid();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.cmd_AddView_Click"));
    }
}

namespace {

// Black and not bold: a view that a save was attempted for.
void drawStored(QTreeWidgetItem* n) {
    n->setData(0, kNewRole, false);
    n->setData(0, Qt::ForegroundRole, QVariant());
    QFont f = n->font(0);
    f.setBold(false);
    n->setFont(0, f);
}

} // namespace

void frm_View_Results::cmd_RenameView_Click() {
    try {
        QTreeWidgetItem* node = chosenNode();
        auto record = nodeRecord(node);
        if (!record) return;
        const QString& user = core::session().LoginUser;
        if (refusedAsOthers(*record)) return;
        const QString oldName = node->text(0).trimmed();
        QString newName;
        for (;;) {
            QInputDialog box(this);
            box.setWindowTitle(Translate(QStringLiteral("View...")));
            box.setLabelText(Translate(QStringLiteral("Enter new View name")));
            box.setInputMode(QInputDialog::TextInput);
            // Qt's buttons have no letter; these have, in the user's language.
            box.setOkButtonText(Translate(QStringLiteral("&OK")));
            box.setCancelButtonText(Translate(QStringLiteral("&Cancel")));
            // The builder's limit, the stored name's: a name typed or pasted
            // beyond it is refused with a word.
            if (auto* e = box.findChild<QLineEdit*>()) {
                e->setMaxLength(schema::ownColumnSize(schema::OwnTable::Viewers, QStringLiteral("View_Name")));
                platform::takeOnlyOneLine(e);
                platform::sayKeysPastLength(e);
                if (auto* label = box.findChild<QLabel*>()) platform::setBoxCaption(e, label);
            }
            box.setTextValue(oldName);
            newName = platform::prompter().exec(box) == QDialog::Accepted ? box.textValue().trimmed() : QString();
            if (newName == oldName || newName.isEmpty()) {
                Grid->setFocus();
                return;
            }
            bool conflict = false;
            for (QTreeWidgetItemIterator it(TreeView1); *it && !conflict; ++it)
                if (!(*it)->data(0, kTagRole).toString().isEmpty() && (*it)->text(0) == newName) conflict = true;
            if (!conflict) break;
            core::sMsgBox(QStringLiteral("The new view name conflicts with an existing name. Please re-enter"), 64,
                          QStringLiteral("Notice:"));
        }

        int renamed = 1;
        if (record->saved &&
            !storeCommand(
                cmd_RenameView,
                [&] { renamed = ViewStore(*core::mainConnection()).rename(record->name, newName, user); },
                record->name, newName))
            return;
        if (renamed == 0) {
            // Deleted (or renamed) by another program meanwhile: gone under
            // this name, so it goes off the list.
            notice(QStringLiteral("The view xxx was not renamed: it is no longer in the database, and it is taken "
                                  "off the list."),
                   QStringLiteral("Notice"), {quoted(record->name)});
            flash(cmd_RenameView, false);
            takeOffTree(node);
            return;
        }
        node->setText(0, newName);
        fitViewNames();
        record->name = newName;
        node->setData(0, kTagRole, record->toText());
        flash(cmd_RenameView, true);
        // Not stored, the name changed in this window only and Save stores
        // it; a stored row carries the new name and the view stays clean.
        if (!record->saved) cmd_Save->setEnabled(true);
        Grid->setFocus();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.cmd_RenameView_Click"));
    }
}

void frm_View_Results::cmd_Save_Click() { saveCurrentNode(); }

bool frm_View_Results::saveCurrentNode() {
    try {
        QTreeWidgetItem* node = chosenNode();
        const auto record = nodeRecord(node);
        if (!record) return false;
        drawStored(node);
        std::optional<ViewStore::Taken> taken;
        if (!storeCommand(cmd_Save, [&] { taken = ViewStore(*core::mainConnection()).save(*record); }, record->name))
            return false;
        if (taken) {
            // Stored meanwhile under this name (by this account elsewhere
            // too): left as it is; this view keeps its changes for Rename.
            const QString by = taken->savedBy.isEmpty() ? Translate(QStringLiteral("another user")) : taken->savedBy;
            const QString at = taken->savedAt.isValid()
                                   ? platform::displayLocale().toString(taken->savedAt, QLocale::ShortFormat)
                                   : Translate(QStringLiteral("an unknown time"));
            core::sMsgBox(Translate(QStringLiteral("The view name %1 is taken: a view of that name was saved by %2 on "
                                                   "%3. Give this view another name with Rename View, then save it."))
                              .arg(quoted(record->name), by, at),
                          48, QStringLiteral("Notice"));
            flash(cmd_Save, false);
            Grid->setFocus();
            return false;
        }
        SetCurrentNodeClean(true);
        SetCurrentNodeSaved(true);
        flash(cmd_Save, true);
        cmd_Save->setEnabled(false);
        Grid->setFocus();
        return true;
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.cmd_Save_Click"));
        return false;
    }
}

void frm_View_Results::cmdDeleteView_Click() {
    try {
        QTreeWidgetItem* node = chosenNode();
        const auto record = nodeRecord(node);
        if (!record) return;
        const QString& user = core::session().LoginUser;
        if (refusedAsOthers(*record)) return;
        platform::MessageRequest ask;
        ask.text =
            Translate(QStringLiteral("Really delete view xxx?")).replace(QLatin1String("xxx"), quoted(node->text(0)));
        ask.title = Translate(QStringLiteral("Delete View"));
        ask.icon = MsgIcon::Question;
        ask.buttons = MsgButtons::OKCancel;
        // Return keeps the view: deleting takes OK's own letter or a click.
        ask.defaultButton = 1;
        if (platform::prompter().message(ask, this) != MsgAnswer::OK) return;

        // A view another viewer deleted meanwhile is gone all the same: said,
        // and taken off the list.
        int removed = 1;
        if (record->saved &&
            !storeCommand(
                cmdDeleteView, [&] { removed = ViewStore(*core::mainConnection()).remove(record->name, user); },
                record->name))
            return;
        if (removed > 0) flash(cmdDeleteView, true);
        else
            notice(QStringLiteral("The view xxx had already been deleted from the database; it is taken off the list."),
                   QStringLiteral("Notice"), {quoted(record->name)});
        takeOffTree(node);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.cmdDeleteView_Click"));
    }
}

bool frm_View_Results::refusedAsOthers(const ViewRecord& record) {
    if (!record.saved || sameUser(record.owner, core::session().LoginUser)) return false;
    notice(QStringLiteral("Only the owner of a view can rename or delete it."), QStringLiteral("Notice:"));
    Grid->setFocus();
    return true;
}

bool frm_View_Results::storeCommand(QToolButton* button, const std::function<void()>& run, const QString& name,
                                    const QString& newName) {
    try {
        run();
    } catch (const platform::DbException& e) {
        if (instructions::isUniqueViolation(e))
            // Names are unique over every user's views, the private ones of
            // others too, which this tree does not show.
            core::sMsgBox(Translate(QStringLiteral("The view name %1 is taken by another view. Choose another name."))
                              .arg(quoted(newName.isEmpty() ? name : newName)),
                          48, QStringLiteral("Notice"));
        else
            core::ShowDbErrors(QString(), e.errors());
        flash(button, false);
        Grid->setFocus();
        return false;
    }
    return true;
}

void frm_View_Results::flash(QToolButton* button, bool ok) {
    button->setStyleSheet(ok ? QStringLiteral("background-color: rgb(0, 255, 0);")
                             : QStringLiteral("background-color: rgb(255, 0, 0);"));
    QTimer::singleShot(750, button, [button] { button->setStyleSheet(QString()); });
}

// ---------------------------------------------------------------------------
// Asset, dates and results

void frm_View_Results::notice(const QString& englishTemplate, const QString& title, const QStringList& values) {
    // In one pass: a value (a view's name, the database's words) that
    // holds a mark itself stays as it is.
    static const QStringList marks = {QStringLiteral("xxx"), QStringLiteral("yyy")};
    QList<std::pair<QString, QString>> filled;
    for (int i = 0; i < values.size() && i < marks.size(); ++i) filled.append({marks[i], values[i]});
    const QString text = platform::fillMarks(Translate(englishTemplate), filled);
    core::sMsgBox(text, title.startsWith(QLatin1String("Notice:")) ? 64 : 48, title);
}

void frm_View_Results::unbindGrid() {
    results_->clear();
    shownNode_ = nullptr;
}

void frm_View_Results::loadTypedAsset(bool byClick) {
    const QString asset = Test_UUT->currentText().trimmed();
    if (asset.isEmpty() || asset == triedAsset_) return;
    // Only where the focus went to another control of this window: not to
    // the list dropped down, a message or another window, nor when the
    // window closes. A click in the view tree loads by itself, as it
    // chooses its view.
    QWidget* to = QApplication::focusWidget();
    if (!to || to == Test_UUT || !isAncestorOf(to) || !isVisible()) return;
    if (byClick && (to == TreeView1 || TreeView1->isAncestorOf(to))) return;
    const QPointer<QWidget> next(to);
    PopulateGrid();
    // The focus stays where the key or the click put it; a number that
    // loads nothing keeps it in the asset box.
    if (next && QApplication::focusWidget() == Grid && next != Grid) next->setFocus(Qt::OtherFocusReason);
}

void frm_View_Results::clearDates() {
    lb_CalDate->clear();
    lb_CalDate->setCurrentIndex(-1);
}

void frm_View_Results::Test_UUT_Open() {
    try {
        if (assets_->rowCount() > 0 || AssetListLoaded) return;
        platform::RowSet rows;
        {
            Hourglass busy;
            rows = loader_.assetList();
        }
        if (rows.isEmpty()) return;
        const QString typed = Test_UUT->currentText();
        assets_->setResult(std::move(rows), {Translate(QStringLiteral("Asset")), Translate(QStringLiteral("Mfg")),
                                             Translate(QStringLiteral("Model")), Translate(QStringLiteral("Cal Count"))});
        Test_UUT->setEditText(typed);
        AssetListLoaded = true;
        auto* list = static_cast<QTableView*>(Test_UUT->view());
        list->resizeColumnsToContents();
        int width = list->verticalScrollBar()->sizeHint().width() + 4;
        for (int c = 0; c < assets_->columnCount(); ++c) width += list->columnWidth(c);
        list->setMinimumWidth(width);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_ResultsViewer.Test_UUT_Open"));
    }
}

void frm_View_Results::Test_UUT_HeadClick(int column) {
    try {
        const bool descending = !LastSortDescending;
        LastSortDescending = descending;
        Hourglass busy;
        const QString typed = Test_UUT->currentText();
        assets_->sortRows(column, descending);
        Test_UUT->setEditText(typed);
        auto* list = static_cast<QTableView*>(Test_UUT->view());
        list->horizontalHeader()->setSortIndicatorShown(true);
        list->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_ResultsViewer.Test_UUT_HeadClick"));
    }
}

void frm_View_Results::PopulateGrid() {
    try {
        const QString asset = Test_UUT->currentText().trimmed();
        if (asset.isEmpty()) return;
        triedAsset_ = asset;
        QTreeWidgetItem* node = chosenNode();
        if (!node || node->childCount() > 0) {
            unbindGrid();
            return;
        }

        const AssetCheck check = loader_.checkAsset(asset);
        CurrentMTag = check.mtag;
        if (CurrentMTag.isEmpty()) {
            clearDates();
            unbindGrid();
            // The server gone (said already): the asset was not looked for.
            if (core::sessionServerLost()) {
                Test_UUT->setFocus();
                return;
            }
            notice(QStringLiteral("Asset xxx does not exist in the database."), QStringLiteral("Notice"),
                   {quoted(asset)});
            Test_UUT->setFocus();
            return;
        }
        if (!check.visible) {
            // In the asset directory, but of a segregation code the user
            // may not see: its records are not "none".
            clearDates();
            unbindGrid();
            notice(QStringLiteral("Asset xxx is not among your assets: it belongs to a segregation code you may not "
                                  "see."),
                   QStringLiteral("Notice"), {quoted(asset)});
            Test_UUT->setFocus();
            return;
        }
        if (check.calibrationCount == 0) {
            notice(QStringLiteral("This item does not have any calibration records."), QStringLiteral("Notice..."));
            unbindGrid();
            Test_UUT->setFocus();
            return;
        }
        if (LastMTag != CurrentMTag) {
            clearDates();
            lb_CalDate->addItem(Translate(QStringLiteral("Most Recent")), QString());
            lb_CalDate->setCurrentIndex(0);
            GetCalDates();
        }

        const bool builtIn = !isUserView(node);
        QString viewSql = node->data(0, kTagRole).toString();
        if (!builtIn) viewSql = nodeRecord(node).value_or(ViewRecord{}).sql;
        // "Most Recent" (and an empty list) stands for the current record.
        const QString dateText = lb_CalDate->currentText().trimmed();
        const QString entryKey = lb_CalDate->currentIndex() >= 0 ? lb_CalDate->currentData().toString() : QString();

        ResultsOutcome out;
        {
            Hourglass busy;
            out = loader_.load(CurrentMTag, entryKey, viewSql, builtIn);
        }
        CurrentCTag = out.ctag;
        LastMTag = CurrentMTag;
        switch (out.kind) {
        case ResultsOutcome::ViewRefused:
        case ResultsOutcome::ViewFailed:
            // The view stays chosen, with its own commands (Rename and
            // Delete where it is the user's), so that a broken view can be
            // mended or deleted here; the grid shows no other view's rows
            // under its name (its own, read before, stay).
            if (shownNode_ != node) unbindGrid();
            if (out.kind == ResultsOutcome::ViewRefused)
                notice(QStringLiteral("The view xxx cannot be shown: its query is not a results view of the view "
                                      "builder."),
                       QStringLiteral("Notice"), {quoted(node->text(0))});
            else
                notice(QStringLiteral("The view xxx cannot be shown: the database refused its query: yyy"),
                       QStringLiteral("Notice"), {quoted(node->text(0)), out.cause});
            setViewCommands(node);
            return;
        case ResultsOutcome::NoCurrentRecord:
            unbindGrid();
            notice(QStringLiteral("Asset xxx has no current calibration record."), QStringLiteral("Notice"),
                   {quoted(asset)});
            return;
        case ResultsOutcome::RecordGone:
            unbindGrid();
            notice(QStringLiteral("The calibration record for asset xxx on yyy is no longer in the database."),
                   QStringLiteral("Notice"), {quoted(asset), quoted(dateText)});
            return;
        case ResultsOutcome::Rows: break;
        }
        if (out.rows.isEmpty()) {
            unbindGrid();
            if (entryKey.isEmpty())
                notice(QStringLiteral("The most recent calibration record for asset xxx does not contain any results "
                                      "data."),
                       QStringLiteral("Notice"), {quoted(asset)});
            else
                notice(QStringLiteral("The calibration record for asset xxx on yyy does not contain any results data."),
                       QStringLiteral("Notice"), {quoted(asset), quoted(dateText)});
            return;
        }
        results_->setResult(std::move(out.rows), out.headings, out.numberColumns);
        shownNode_ = node;
        Grid->horizontalHeader()->setSortIndicatorShown(false);
        GridLoaded = true;
        // A view chosen by a key in the tree leaves the focus there, so that
        // the next key goes on to the next view; chosen otherwise (a click,
        // Enter, the asset or date lists), the grid takes it.
        const bool keysInTree = treeKeysPending_ > 0 && TreeView1->hasFocus();
        if (Grid->isVisible()) fitGridColumns();
        if (!keysInTree) Grid->setFocus();
    } catch (const std::exception&) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        core::reportCurrentError(QStringLiteral("frm_View_Results.PopulateGrid"));
        // The grid keeps the rows it showed, and the tree says whose they are.
        highlightShownView();
    }
}

void frm_View_Results::GetCalDates() {
    try {
        const QString asset = Test_UUT->currentText().trimmed();
        if (asset.isEmpty()) return;
        const QString mtag = core::Get_mTag(asset);
        if (lb_CalDate->count() != 1) return;
        QList<CalDate> dates;
        {
            Hourglass busy;
            dates = loader_.calibrationDates(mtag);
        }
        if (dates.isEmpty()) {
            clearDates();
            return;
        }
        lb_CalDate->setUpdatesEnabled(false);
        for (const CalDate& d : dates) lb_CalDate->addItem(d.text, d.ctag);
        lb_CalDate->setUpdatesEnabled(true);
        lb_CalDate->setCurrentIndex(0);
    } catch (const std::exception&) {
        lb_CalDate->setUpdatesEnabled(true);
        core::reportCurrentError(QStringLiteral("frm_ResultsViewer.GetCalDates"));
    }
}

void frm_View_Results::AutoSizeGridColumns() {
    if (fitGridColumns()) Grid->setFocus();
}

bool frm_View_Results::fitGridColumns() {
    try {
        if (!Grid->isVisible()) return false;
        Grid->resizeColumnsToContents();
        return true;
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.AutoSizeGridColumns"));
        return false;
    }
}

void frm_View_Results::Grid_HeadClick(int column) { sortGrid(column, !LastSortDescending); }

bool frm_View_Results::gridSortable() const { return !isPivoted() && GridLoaded && !results_->isEmpty(); }

void frm_View_Results::openGridMenu(const QPoint& at) {
    const bool sortable = gridSortable() && Grid->currentIndex().isValid();
    mnuSortAsc->setEnabled(sortable);
    mnuSortDesc->setEnabled(sortable);
    mnuGrid->popup(Grid->viewport()->mapToGlobal(at));
    if (QAction* first = sortable ? mnuSortAsc : nullptr) mnuGrid->setActiveAction(first);
}

void frm_View_Results::sortGrid(int column, bool descending) {
    try {
        if (!gridSortable() || column < 0) return;
        LastSortDescending = descending;
        Hourglass busy;
        const int firstVisible = Grid->horizontalScrollBar()->value();
        results_->sortRows(column, descending);
        Grid->horizontalScrollBar()->setValue(firstVisible);
        Grid->horizontalHeader()->setSortIndicatorShown(true);
        Grid->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        Grid->selectionModel()->setCurrentIndex(results_->index(0, column), QItemSelectionModel::NoUpdate);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Results.Grid_HeadClick"));
    }
}

bool frm_View_Results::isPivoted() const { return Grid->model() == pivot_; }

void frm_View_Results::GridView_Click(int index) {
    try {
        QItemSelectionModel* old = Grid->selectionModel();
        if (index == 0) {
            if (Grid->model() != results_) Grid->setModel(results_);
            GridView0->setChecked(true);
            GridView1->setEnabled(true);
        } else {
            if (Grid->model() != pivot_) Grid->setModel(pivot_);
            GridView1->setChecked(true);
        }
        if (old != Grid->selectionModel()) old->deleteLater();
        Grid->horizontalHeader()->setSortIndicatorShown(false);
        if (Grid->isVisible()) AutoSizeGridColumns();
        if (Grid->isVisible() && Grid->isEnabled()) Grid->setFocus();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_View_Results.GridView_Click"));
    }
}

// ---------------------------------------------------------------------------
// Copies to the clipboard

void frm_View_Results::flashGrid(QPalette::ColorRole role, int ms) {
    QPalette p = gridPalette_;
    p.setColor(role, QColor(0, 255, 0));
    Grid->setPalette(p);
    Grid->viewport()->repaint();
    QTimer::singleShot(ms, Grid, [this] { Grid->setPalette(gridPalette_); });
}

void frm_View_Results::Copy_AllCells() {
    try {
        // Nothing shown: nothing to copy, and the clipboard stays as it is.
        if (results_->isEmpty()) return;
        const QString text = allCellsText(*results_);
        flashGrid(QPalette::Base, 300);
        QGuiApplication::clipboard()->setText(text);
        Grid->clearSelection();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_View_Results.Copy_AllCells"));
    }
}

void frm_View_Results::Copy_SelectedCells() {
    try {
        // The selection's ranges, not its cells: a selection of every row is
        // one range, whatever the number of rows.
        const QItemSelection selection = Grid->selectionModel()->selection();
        if (selection.isEmpty() || isPivoted()) {
            core::sMsgBox(QStringLiteral("Please select a range of cells"), 64, QStringLiteral("Notice:"));
            Grid->setFocus();
            return;
        }
        int first = selection.first().left();
        int last = first;
        std::vector<bool> marked(size_t(std::max(0, results_->rowCount())), false);
        for (const QItemSelectionRange& range : selection) {
            first = qMin(first, range.left());
            last = qMax(last, range.right());
            for (int r = range.top(); r <= range.bottom(); ++r)
                if (r >= 0 && size_t(r) < marked.size()) marked[size_t(r)] = true;
        }
        QList<int> rows;
        for (size_t r = 0; r < marked.size(); ++r)
            if (marked[r]) rows << int(r);
        const QString text = selectedCellsText(*results_, first, last, rows);
        flashGrid(QPalette::Highlight, 400);
        QGuiApplication::clipboard()->setText(text);
        Grid->clearSelection();
        Grid->setFocus();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_View_Results.Copy_SelectedCells"));
    }
}

// ---------------------------------------------------------------------------
// Opening and arranging

frm_View_Results* openResultsViewer(QMdiArea* frame, frm_View_Results::ArrangeFn arrange) {
    auto* w = new frm_View_Results;
    w->frame = frame;
    w->arrange = std::move(arrange);
    if (frame) {
        QMdiSubWindow* sub = frame->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, w,
                         [w](Qt::WindowStates before, Qt::WindowStates now) {
                             if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
                                 w->Form_Activate();
                         });
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->Form_Load();
    return w;
}

void frm_View_Results::ShowAnotherViewer() {
    try {
        frm_View_Results* next = openResultsViewer(frame, arrange);
        next->viewBuilder = viewBuilder;
        if (arrange) arrange(0);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_ResultsViewer.ShowAnotherViewer"));
    }
}

void frm_View_Results::doArrange(int mode, const QString& failureName) {
    try {
        if (arrange) arrange(mode);
    } catch (const std::exception&) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        core::reportCurrentError(failureName);
    }
}

void frm_View_Results::cmd_Cascade_Click() { doArrange(0, QStringLiteral("frm_View_Results.cmd_Cascade_Click")); }
void frm_View_Results::cmd_H_Tile_Click() { doArrange(2, QStringLiteral("frm_View_Results.cmd_H_Tile_Click")); }
void frm_View_Results::cmd_V_Tile_Click() { doArrange(1, QStringLiteral("frm_View_Results.cmd_V_Tile_Click")); }

void frm_View_Results::Form_Activate() {
    try {
        TreeView1->setFocus();
        AutoSizeGridColumns();
        Test_UUT->setFocus();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_ResultsViewer.Form_Activate"));
    }
}

// ---------------------------------------------------------------------------
// Events

int frm_View_Results::viewNamesNeed() const {
    const int names = static_cast<const QAbstractItemView*>(TreeView1)->sizeHintForColumn(0);
    const QScrollBar* down = TreeView1->verticalScrollBar();
    return std::max(names, 1) + 2 * TreeView1->frameWidth() + (down->isVisible() ? down->width() : 0);
}

void frm_View_Results::fitViewNames() {
    TreeView1->header()->setMinimumSectionSize(
        std::max(static_cast<const QAbstractItemView*>(TreeView1)->sizeHintForColumn(0), 1));
    const int need = viewNamesNeed();
    const QList<int> sizes = FieldsSplitter->sizes();
    if (sizes.size() != 2 || need <= sizes[0]) return;
    const int total = sizes[0] + sizes[1];
    // The names take their room from the results' side, as long as that
    // keeps what its boxes and buttons need and at least half the width:
    // the grid is what the window is for (a longer name scrolls across).
    const int left =
        std::min({need, total - std::max(rightPane_->minimumWidth(), resultsPaneNeed()), total / 2});
    if (left > sizes[0]) FieldsSplitter->setSizes({left, total - left});
}

int frm_View_Results::resultsPaneNeed() const {
    // The asset and date boxes, their buttons and the two display choices
    // side by side, each at its least.
    return pickRow_->minimumSizeHint().width();
}

int frm_View_Results::widthWithViewsPane(int viewsPane) const {
    // The window's width with the views' side that wide and the results' side
    // as wide as its boxes and buttons need.
    return FieldsSplitter->mapTo(this, QPoint(0, 0)).x() + viewsPane + FieldsSplitter->handleWidth() +
           resultsPaneNeed() + (layout() ? layout()->contentsMargins().right() : 0);
}

int frm_View_Results::viewsPaneNeed() const { return lbl_View->sizeHint().width(); }

void frm_View_Results::fitMinimumWidth() {
    // The window is never narrower than its least width, nor than its
    // controls need once their texts are in the user's language: narrower,
    // they would lie over each other. The splitter's edge is then at its
    // least (1066 twips from the window's left).
    const int splitterLeft = FieldsSplitter->mapTo(this, QPoint(0, 0)).x();
    setMinimumWidth(std::max(tw(9165), widthWithViewsPane(std::max(tw(1066) - splitterLeft, viewsPaneNeed()))));
    // A window of the main frame's area is not made wider by its contents:
    // it grows here to its least width.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        sub && sub->width() < sub->minimumSizeHint().width())
        sub->resize(sub->minimumSizeHint().width(), sub->height());
    applySplitterLimits();
    giveResultsRowItsRoom();
}

void frm_View_Results::giveResultsRowItsRoom() {
    // The views' names give the results' side back what its boxes and
    // buttons need, as far as they can (a window made narrower takes its
    // width from the results' side first).
    const QList<int> sizes = FieldsSplitter->sizes();
    const int rowNeed = resultsPaneNeed();
    if (sizes.size() != 2 || sizes[1] <= 0 || sizes[1] >= rowNeed) return;
    const int total = sizes[0] + sizes[1];
    const int left = std::max({leftPane_->minimumWidth(), viewsPaneNeed(), total - rowNeed});
    if (left < sizes[0]) FieldsSplitter->setSizes({left, total - left});
}

void frm_View_Results::applySplitterLimits() {
    // The splitter's left edge stays between 1066 twips from the window's
    // left and 0.9 of its width.
    const int left = FieldsSplitter->mapTo(this, QPoint(0, 0)).x();
    const int maxEdge = int(std::lround(0.9 * width()));
    leftPane_->setMinimumWidth(qMax(1, tw(1066) - left));
    const int right = left + FieldsSplitter->width();
    rightPane_->setMinimumWidth(qMax(1, right - maxEdge - FieldsSplitter->handleWidth()));
}

bool frm_View_Results::eventFilter(QObject* o, QEvent* e) {
    if (o == Grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool ctrlC = k->key() == Qt::Key_C && k->modifiers().testFlag(Qt::ControlModifier);
        if (ctrlC || k->matches(QKeySequence::Copy)) {
            // Ctrl alone with C, in the normal display; never the grid's own copy.
            if (ctrlC && k->modifiers() == Qt::ControlModifier && !isPivoted()) {
                try {
                    if (Grid->selectionModel()->hasSelection()) Copy_SelectedCells();
                    else Copy_AllCells();
                } catch (const std::exception&) {
                    core::reportCurrentError(QStringLiteral("Tessaly.frm_View_Results.Grid_KeyDown"));
                }
            }
            return true;
        }
    }
    if (TreeView1 && o == TreeView1->viewport() && e->type() == QEvent::MouseButtonPress) treeRunsAtPress_ = treeRuns_;
    if (o == Test_UUT && e->type() == QEvent::FocusOut) {
        // Tab, Shift+Tab, a click or an Alt letter that takes the focus to
        // another control loads a number typed, as Enter does; once the
        // focus has landed, so that the load sees where it went.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            QMetaObject::invokeMethod(this, [this, reason] { loadTypedAsset(reason == Qt::MouseFocusReason); },
                                      Qt::QueuedConnection);
            break;
        default: break;
        }
    }
    if (o == FieldsSplitter && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) applySplitterLimits();
    // Once the splitter has shared its new width out (after this filter).
    if (o == FieldsSplitter && e->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { giveResultsRowItsRoom(); }, Qt::QueuedConnection);
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && (o == Test_UUT || o == Test_UUT->lineEdit() || o == lb_CalDate || o == TreeView1)) {
            try {
                PopulateGrid();
            } catch (const std::exception&) {
            }
            return true;
        }
        // Every other key of the tree runs on the node selected once the tree
        // has taken it: a key that moved to another node has run already.
        const bool modifierOnly = k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control ||
                                  k->key() == Qt::Key_Alt || k->key() == Qt::Key_Meta || k->key() == Qt::Key_AltGr;
        const bool leaves = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Escape;
        if (o == TreeView1 && !modifierOnly && !leaves && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const quint64 before = treeRuns_;
            // Until then a view loaded runs for a key of the tree.
            ++treeKeysPending_;
            QMetaObject::invokeMethod(
                this, [this, before] {
                    if (treeRuns_ == before && TreeView1->currentItem()) TreeView1_Click();
                    --treeKeysPending_;
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(o, e);
}

QList<QTreeWidgetItem*> frm_View_Results::unsavedNodes() const {
    QList<QTreeWidgetItem*> out;
    QTreeWidgetItem* root = rootNode();
    if (!root) return out;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        if (const auto r = nodeRecord(node); r && (r->dirty || !r->saved)) out << node;
    }
    return out;
}

bool frm_View_Results::holdsWork() const { return !workDropped_ && !unsavedNodes().isEmpty(); }

bool frm_View_Results::mayEnd() {
    if (!holdsWork()) return true;
    const QList<QTreeWidgetItem*> nodes = unsavedNodes();
    QStringList names;
    for (QTreeWidgetItem* n : nodes) names << quoted(n->text(0));
    platform::MessageRequest ask;
    ask.text = Translate(nodes.size() == 1 ? QStringLiteral("The view xxx has not been saved. Save it now?")
                                           : QStringLiteral("The views xxx have not been saved. Save them now?"))
                   .replace(QLatin1String("xxx"), names.join(QStringLiteral(", ")));
    ask.title = Translate(QStringLiteral("Notice"));
    ask.icon = MsgIcon::Question;
    ask.buttons = MsgButtons::YesNoCancel;
    switch (platform::prompter().message(ask, this)) {
    case MsgAnswer::Yes: {
        // Each is stored as Save stores it; one that is not (its name taken
        // meanwhile, the database away) keeps the window with every view.
        for (QTreeWidgetItem* n : nodes) {
            heldHighlight_ = nullptr;
            TreeView1->blockSignals(true);
            TreeView1->setCurrentItem(n);
            TreeView1->blockSignals(false);
            if (!saveCurrentNode()) return false;
        }
        return true;
    }
    case MsgAnswer::No: return true;
    default: return false;
    }
}

void frm_View_Results::dropWork() { workDropped_ = true; }

void frm_View_Results::closeEvent(QCloseEvent* e) {
    // Views not saved are asked about first (not again once the user let
    // them go at a way out of the program).
    if (!terminated_ && !mayEnd()) {
        e->ignore();
        return;
    }
    workDropped_ = true;
    QWidget::closeEvent(e);
    if (!e->isAccepted()) return;
    QGuiApplication::clipboard()->clear();
    if (!terminated_) {
        terminated_ = true;
        try {
            core::runAction(core::mainWindowActions().getTasks);
        } catch (const std::exception&) {
            core::reportCurrentError(QStringLiteral("frm_ResultsViewer.Form_Terminate"));
        }
    }
}

} // namespace tsl::viewer
