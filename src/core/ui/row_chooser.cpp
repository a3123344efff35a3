/*
 * A modal dialog lists the rows that a request's SQL reads from the main database connection and
 * hands back the picked row's key and cell text. The constructor builds a toolbar, a hidden filter
 * bar and a read-only table, then loads the data through Form_Load. Each showing runs
 * Form_Activate, which selects a row, sizes the columns and widens the window. OK fills answer_
 * from the current row or from the marked rows, while Cancel, Esc and the close box clear it.
 * Header clicks sort the rows, flipping a direction kept in globals, and typing in a filter cell
 * narrows the model. chooseRow sizes the dialog from the request and runs it through the prompter.
 */
#include "core/ui/row_chooser.h"

#include "core/errors.h"
#include "core/list_filter.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace tsl::core {

using tsl::core::globals;
using tsl::core::ListDelimiter;

namespace {

// Shows the wait cursor while it exists; the destructor restores the cursor even when an exception
// leaves the scope, as in Form_Load and Grid_HeadClick.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Makes the next header click in any chooser sort ascending, because Grid_HeadClick sorts
// descending exactly when this flag is true.
void resetChooserSortDirection() { globals().ChooserLastSortAscending = false; }

// ---------------------------------------------------------------------------
// The window

frmGrid_Selection::frmGrid_Selection(const ChooserRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("frmGrid_Selection"));
    setWindowTitle(QStringLiteral("Datasheets"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(200, 200);   // 3000 by 3000 twips

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 4);
    outer->setSpacing(0);

    toolBar_ = new QWidget(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setAutoFillBackground(true);
    toolBar_->setBackgroundRole(QPalette::Button);
    toolBar_->setFixedHeight(61);
    auto* tb = new QHBoxLayout(toolBar_);
    tb->setContentsMargins(4, 4, 4, 4);
    cmd_OK_ = new QPushButton(QStringLiteral("&OK"), toolBar_);
    cmd_OK_->setObjectName(QStringLiteral("cmd_OK"));
    cmd_Cancel_ = new QPushButton(QStringLiteral("&Cancel"), toolBar_);
    cmd_Cancel_->setObjectName(QStringLiteral("cmd_Cancel"));
    chk_EnableFilter_ = new QCheckBox(QStringLiteral("&Filter"), toolBar_);
    chk_EnableFilter_->setObjectName(QStringLiteral("chk_EnableFilter"));
    for (QWidget* b : {static_cast<QWidget*>(cmd_OK_), static_cast<QWidget*>(cmd_Cancel_)}) {
        b->setMinimumSize(65, 45);
        b->setAutoFillBackground(true);
    }
    // A button that stays down while the filter is on.
    chk_EnableFilter_->setStyleSheet(QStringLiteral(
        "QCheckBox { border: 1px solid palette(mid); border-radius: 3px; padding: 4px 10px; spacing: 0px; }"
        "QCheckBox:checked { background: palette(dark); color: palette(bright-text); }"
        "QCheckBox::indicator { width: 0px; height: 0px; border: none; image: none; background: transparent; }"));
    chk_EnableFilter_->setMinimumSize(65, 45);
    // With autoDefault off neither button becomes the dialog's default, so Return in the grid is
    // left to the event filter, which runs OK.
    cmd_OK_->setAutoDefault(false);
    cmd_Cancel_->setAutoDefault(false);
    tb->addWidget(cmd_OK_);
    tb->addWidget(cmd_Cancel_);
    tb->addWidget(chk_EnableFilter_);
    tb->addStretch(1);
    outer->addWidget(toolBar_);

    filterBar_ = new QWidget(this);
    filterBar_->setObjectName(QStringLiteral("FilterBar"));
    // Stays hidden until the Filter toggle is checked; layoutFilterBar does nothing while it is
    // hidden.
    filterBar_->setVisible(false);
    outer->addWidget(filterBar_);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    model_ = new ChooserModel(this);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen, no cell is typed into: Tab goes on to the window's
    // next control, the arrows move in the list.
    grid_->setTabKeyNavigation(false);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view never sorts by itself: model_->setSort, driven by header clicks, does the sorting.
    grid_->setSortingEnabled(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    // Keeps sectionClicked firing even though view sorting is off, so header clicks reach
    // Grid_HeadClick.
    grid_->horizontalHeader()->setSectionsClickable(true);
    // The filter handles Return, Enter, Esc, Ctrl+Home and Ctrl+End before the table sees them.
    grid_->installEventFilter(this);
    outer->addWidget(grid_, 1);

    connect(cmd_OK_, &QPushButton::clicked, this, &frmGrid_Selection::cmd_OK_Click);
    connect(cmd_Cancel_, &QPushButton::clicked, this, &frmGrid_Selection::cmd_Cancel_Click);
    connect(chk_EnableFilter_, &QCheckBox::clicked, this, &frmGrid_Selection::chk_EnableFilter_Click);
    connect(grid_, &QTableView::doubleClicked, this, [this] { cmd_OK_Click(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &frmGrid_Selection::Grid_HeadClick);
    // Both signals keep the filter cells lined up over their columns when a column is resized or
    // the table scrolls sideways.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { layoutFilterBar(); });
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutFilterBar(); });

    // The data is loaded here, before chooseRow sets the size, so the size Form_Load picks is
    // replaced whenever chooseRow has a screen or an explicit size.
    Form_Load();
}

frmGrid_Selection::~frmGrid_Selection() = default;

void frmGrid_Selection::Form_Load() {
    try {
        // The width is at least 640 and the height is 80% of the free screen height; for example,
        // a screen with 1000 free pixels gives 800.
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            resize(std::max(width(), 640), int(s->availableGeometry().height() * 0.8));
        BusyCursor busy;
        // The form is translated only when the language is not English.
        if (globals().CurrentLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0)
            core::TranslateFormToLocal(this);
        const ChooserRequest& c = request_;
        auto db = core::session().MainConnection;
        // Failure 91 goes to the catch below, which reports it and leaves an empty grid with no
        // filter cells.
        if (!db) throw platform::Failure(91, QStringLiteral("No database connection"));
        model_->setRows(ListRows::read(*db, c.sql, c.params));

        for (const QString& name : c.hiddenColumns) {
            // An unknown name throws 3265, which also skips the captions, filter cells and
            // first-row selection that follow.
            const int col = model_->all().indexOf(name);
            if (col < 0)
                throw platform::Failure(3265,
                                        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
            grid_->setColumnHidden(col, true);
        }

        if (c.setColumnCaptions) {
            const QStringList fields = model_->all().columns();
            for (int i = 0; i < fields.size(); ++i) {
                // A column shows its own translated name when every caption is translated or the
                // column is listed in ownCaptionColumns (matched without case); otherwise it shows
                // the translated GetFldTitle of the field.
                const bool own = c.translateCaptions || c.ownCaptionColumns.contains(fields[i], Qt::CaseInsensitive);
                model_->setCaption(i, core::Translate(own ? fields[i] : core::GetFldTitle(fields[i], 7)));
            }
        }

        // One filter cell per column.
        for (int i = 0; i < model_->columnCount(); ++i) {
            // One cell is made for every model column, hidden ones included, so cell i always
            // belongs to column i; layoutFilterBar hides the cells of hidden columns.
            auto* cell = new QLineEdit(filterBar_);
            cell->setObjectName(QStringLiteral("FilterCell%1").arg(i));
            connect(cell, &QLineEdit::textEdited, this, [this, i] { Grid_FilterChange(i); });
            filterCells_.append(cell);
        }
        // The bar takes the height of one line edit, or 0 when there are no columns.
        filterBar_->setFixedHeight(filterCells_.isEmpty() ? 0 : filterCells_.first()->sizeHint().height());

        // Makes the first row current, so OK has a row even before the user clicks.
        if (model_->rowCount() > 0) setCurrentRow(0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frmGrid_Selection.Form_Load"));
    }
}

// The flag also makes setCurrentRow leave the selection alone and makes OK read the marked rows
// instead of the current one.
void frmGrid_Selection::setMultiSelect(bool on) {
    multi_ = on;
    grid_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void frmGrid_Selection::setFirstColumnWidth(int px) { grid_->setColumnWidth(0, px); }

// Returns null for any column outside the cells that exist.
QLineEdit* frmGrid_Selection::filterCell(int column) const {
    return column >= 0 && column < filterCells_.size() ? filterCells_[column] : nullptr;
}

bool frmGrid_Selection::filterOn() const { return chk_EnableFilter_->isChecked(); }

void frmGrid_Selection::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Form_Activate();
    if (parentWidget()) {
        const QRect pr = parentWidget()->window()->frameGeometry();
        // Centres the dialog on the parent's top-level window frame once it is shown.
        move(pr.center() - rect().center());
    }
}

void frmGrid_Selection::Form_Activate() {
    try {
        if (model_->rowCount() > 0) {
            const int r = std::max(0, currentRow());
            // Select adds row r, or row 0 when there is no current row, to the selection without
            // clearing what is already marked.
            grid_->selectionModel()->select(model_->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            AutoSizeGridColumns();
        }
        widenToColumns();
        grid_->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frmGrid_Selection.Form_Activate"));
    }
}

void frmGrid_Selection::AutoSizeGridColumns() {
    for (int c = 0; c < model_->columnCount(); ++c) {
        // The hidden state is read before each resize and set again afterwards, so a hidden column
        // stays hidden.
        const bool hidden = grid_->isColumnHidden(c);
        grid_->resizeColumnToContents(c);
        if (hidden) grid_->setColumnHidden(c, true);
    }
    layoutFilterBar();
    grid_->viewport()->update();
}

void frmGrid_Selection::widenToColumns() {
    // The list shows every column in full when the screen has room: the
    // window grows to the columns' width, never past the screen.
    int columns = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!grid_->isColumnHidden(c)) columns += grid_->columnWidth(c);
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    // The width needed is the visible column widths plus the row header (when shown), both frames,
    // a scroll bar and the layout margins; for example, 500 + 30 + 2 + 16 + 8 gives 556.
    const int need = columns + (grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0) +
                     2 * grid_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_) +
                     m.left() + m.right();
    // The window only ever grows here, never shrinks.
    if (need <= width()) return;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // The limit is the free screen width minus the window frame's thickness; with no screen the
    // needed width itself is used.
    const int most = s ? s->availableGeometry().width() - (frameGeometry().width() - width()) : need;
    resize(std::max(width(), std::min(need, most)), height());
}

int frmGrid_Selection::currentRow() const {
    const QModelIndex i = grid_->currentIndex();
    // Returns -1 when the table has no current index.
    return i.isValid() ? i.row() : -1;
}

void frmGrid_Selection::setCurrentRow(int row) {
    // Ignores any row out of range, such as the -1 that Ctrl+End passes when the list is empty.
    if (row < 0 || row >= model_->rowCount()) return;
    const int col = std::max(0, grid_->currentIndex().column());
    // The current column is kept. In multi-select mode NoUpdate moves the current row without
    // touching the marks; otherwise the whole row becomes the only selection.
    grid_->selectionModel()->setCurrentIndex(model_->index(row, col),
                                             multi_ ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void frmGrid_Selection::cmd_OK_Click() {
    const QString keyColumn = request_.keyColumn;
    try {
        // Clearing the answer first means a failure, or OK while the filter is on, leaves no
        // answer.
        answer_.reset();
        // While the filter is on, OK, Return and double-click all do nothing and the dialog stays
        // open.
        if (filterOn()) return;
        const QString D = ListDelimiter();
        const int cols = model_->columnCount();
        if (multi_) {
            QList<int> marked;
            for (const QModelIndex& i : grid_->selectionModel()->selectedRows()) marked << i.row();
            // selectedRows comes in the order the rows were marked; sorting puts the output in
            // list order.
            std::sort(marked.begin(), marked.end());
            const int keyCol = keyColumn.trimmed().isEmpty() ? -1 : model_->all().indexOf(keyColumn);
            // A blank key column leaves keys empty, and an unknown one throws only when some row
            // is marked.
            if (!marked.isEmpty() && !keyColumn.trimmed().isEmpty() && keyCol < 0)
                throw platform::Failure(3265,
                                        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
            QString keys, rows;
            for (int r : marked) {
                if (keyCol >= 0) {
                    if (!keys.isEmpty()) keys += D;
                    keys += model_->text(r, keyCol);
                }
                for (int col = 0; col < cols; ++col) {
                    if (col > 0) rows += D;
                    rows += model_->text(r, col);
                }
                // Each row's cells are joined by D, and every row ends with CRLF only when several
                // are marked; for example, with D "|", rows (a,b) and (c,d) give "a|b\r\nc|d\r\n",
                // while one row alone gives "a|b".
                if (marked.size() > 1) rows += QStringLiteral("\r\n");
            }
            // With nothing marked both strings are empty and the dialog still closes with this
            // answer.
            answer_ = ChooserResult{keys, rows};
        } else {
            const int r = currentRow();
            if (r < 0 || model_->rowCount() == 0) {
                // An empty list: nothing was chosen.
                answer_ = ChooserResult{};
                closingByCode_ = true;
                accept();
                return;
            }
            QString keys, rows;
            if (!keyColumn.trimmed().isEmpty()) {
                const int keyCol = model_->all().indexOf(keyColumn);
                if (keyCol < 0)
                    throw platform::Failure(3265,
                                            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
                keys = model_->text(r, keyCol);
            }
            // In single mode D follows every cell, the last one included; for example, (a,b) gives
            // "a|b|".
            for (int col = 0; col < cols; ++col) rows += model_->text(r, col) + D;
            answer_ = ChooserResult{keys, rows};
        }
        // Marks the close as the code's own, so closeEvent keeps answer_ as set.
        closingByCode_ = true;
        accept();
    } catch (...) {
        // After a failure the answer is cleared and the dialog stays open.
        answer_.reset();
        core::reportCurrentError(QStringLiteral("frmGrid_Selection.cmd_OK_Click"));
    }
}

void frmGrid_Selection::cmd_Cancel_Click() {
    answer_.reset();
    closingByCode_ = true;
    // This calls the base reject, because the override below calls back into this method.
    QDialog::reject();
}

void frmGrid_Selection::reject() {
    // Esc, and the close box through closeEvent.
    cmd_Cancel_Click();
}

void frmGrid_Selection::closeEvent(QCloseEvent* e) {
    // A close that the code did not start leaves no answer.
    if (!closingByCode_) answer_.reset();
    QDialog::closeEvent(e);
}

void frmGrid_Selection::chk_EnableFilter_Click() {
    try {
        if (filterOn()) {
            filterBar_->setVisible(true);
            layoutFilterBar();
            const int r = std::max(0, currentRow());
            if (model_->rowCount() > 0 && model_->columnCount() > 0)
                grid_->selectionModel()->setCurrentIndex(model_->index(r, 0), QItemSelectionModel::NoUpdate);
            if (!filterCells_.isEmpty()) filterCells_.first()->setFocus();
            else grid_->setFocus();
        } else {
            filterBar_->setVisible(false);
            ClearFilter();
            if (model_->rowCount() > 0) {
                grid_->selectionModel()->clearSelection();
                setCurrentRow(0);
                // This extra select is needed in multi-select mode, where setCurrentRow does not
                // select.
                grid_->selectionModel()->select(model_->index(0, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            grid_->setFocus();
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frmGrid_Selection.chk_EnableFilter_Click"));
    }
}

QString frmGrid_Selection::GetFilter() const {
    QStringList terms;
    const QStringList fields = model_->all().columns();
    for (int i = 0; i < filterCells_.size() && i < fields.size(); ++i) {
        const QString t = filterCells_[i]->text();
        if (t.trimmed().isEmpty()) continue;
        // For example, cells "ab", blank and "x" over Name, Code and City give "[Name] LIKE 'ab*'
        // AND [City] LIKE 'x*'". Cells that are blank or only spaces are skipped.
        terms << QStringLiteral("[") + fields[i] + QStringLiteral("] LIKE '") + t + QStringLiteral("*'");
    }
    return terms.join(QStringLiteral(" AND "));
}

void frmGrid_Selection::Grid_FilterChange(int column) {
    try {
        QStringList perColumn;
        for (QLineEdit* cell : filterCells_) {
            // The data layer cannot take a quote inside a LIKE literal.
            if (cell->text().contains(QLatin1Char('\'')))
                throw platform::Failure(platform::ErrInvalidArgument,
                                        QStringLiteral("Filter cannot be opened."));
            perColumn << cell->text();
        }
        const QString expr = GetFilter();
        // The model gets each cell's text in column order, or an empty list, which clears the
        // filter, when every cell is blank.
        model_->setFilter(expr.isEmpty() ? QStringList() : perColumn);
        // Moves the current index to row 0 of the edited column without changing the marks.
        if (model_->rowCount() > 0)
            grid_->selectionModel()->setCurrentIndex(model_->index(0, std::max(0, column)),
                                                     QItemSelectionModel::NoUpdate);
        if (QLineEdit* cell = filterCell(column)) cell->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frmGrid_Selection.Grid_FilterChange"));
    }
}

void frmGrid_Selection::ClearFilter() {
    // clear() does not emit textEdited, so Grid_FilterChange does not run for each cell.
    for (QLineEdit* cell : filterCells_) cell->clear();
    model_->setFilter({});
}

void frmGrid_Selection::Grid_HeadClick(int column) {
    try {
        // The sideways scroll position is saved and set again after the sort, so the view does not
        // jump.
        const int scroll = grid_->horizontalScrollBar()->value();
        // The direction belongs to the chooser for the whole run of the
        // program, so it alternates across openings.
        bool& lastAscending = globals().ChooserLastSortAscending;
        // Sorts descending when the last sort was ascending, then flips the flag; for example, the
        // first click after a reset sorts ascending and the next click, in any chooser, sorts
        // descending.
        const bool descending = lastAscending;
        lastAscending = !lastAscending;
        BusyCursor busy;
        // Updates are turned on again in the catch too, so a failed sort does not leave the table
        // frozen.
        grid_->setUpdatesEnabled(false);
        model_->setSort(column, descending);
        if (model_->rowCount() > 0) setCurrentRow(0);
        grid_->horizontalScrollBar()->setValue(scroll);
        grid_->setUpdatesEnabled(true);
    } catch (...) {
        grid_->setUpdatesEnabled(true);
        core::reportCurrentError(QStringLiteral("frmGrid_Selection.Grid_HeadClick"));
    }
}

bool frmGrid_Selection::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ && e->type() == QEvent::KeyPress) {
        // What the grid's keys set off says its failures once they have
        // been handled.
        const platform::CellCommit commit;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        // Return and Enter run OK, which does nothing while the filter is on.
        case Qt::Key_Enter: cmd_OK_Click(); return true;
        case Qt::Key_Escape: cmd_Cancel_Click(); return true;
        case Qt::Key_Home:
            if (ctrl) { setCurrentRow(0); return true; }
            break;
        case Qt::Key_End:
            if (ctrl) { setCurrentRow(model_->rowCount() - 1); return true; }
            break;
        // Plain Home and End, like all other keys, go on to the table's own handling.
        default: break;
        }
    }
    return QDialog::eventFilter(o, e);
}

void frmGrid_Selection::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Keeps the filter cells over their columns when the dialog is resized.
    layoutFilterBar();
}

void frmGrid_Selection::layoutFilterBar() {
    if (!filterBar_->isVisible()) return;
    QHeaderView* h = grid_->horizontalHeader();
    // Cells start after the table's frame and row header; sectionViewportPosition already takes
    // the sideways scroll into account.
    const int x0 = grid_->frameWidth() + grid_->verticalHeader()->width();
    for (int i = 0; i < filterCells_.size(); ++i) {
        QLineEdit* cell = filterCells_[i];
        if (grid_->isColumnHidden(i)) { cell->hide(); continue; }
        const int x = x0 + h->sectionViewportPosition(i);
        // Each cell takes its column's width and the bar's full height.
        cell->setGeometry(x, 0, h->sectionSize(i), filterBar_->height());
        cell->show();
    }
}

// ---------------------------------------------------------------------------
// Showing it

std::optional<ChooserResult> chooseRow(const ChooserRequest& req, QWidget* parent) {
    // The dialog lives on the stack, and its constructor has already loaded the rows.
    frmGrid_Selection w(req, parent);
    if (!req.caption.isEmpty()) w.setWindowTitle(core::Translate(req.caption));
    if (req.widthTwips > 0 && req.heightTwips > 0) {
        // Twips become pixels at 15 per pixel, and only when both sizes are positive; for example,
        // 9000 by 6000 twips gives 600 by 400.
        w.resize(req.widthTwips / 15, req.heightTwips / 15);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QSize sz = s->availableGeometry().size();
        // Without an explicit size the dialog takes the request's fractions of the primary
        // screen's free area.
        w.resize(int(sz.width() * req.widthOfScreen), int(sz.height() * req.heightOfScreen));
    }
    if (req.firstColumnTwips > 0) w.setFirstColumnWidth(req.firstColumnTwips / 15);
    w.setMultiSelect(req.multiSelect);
    if (req.hideFilter) w.filterButton()->hide();
    // Runs the dialog modally through the prompter; the answer is read after it returns.
    platform::prompter().exec(w);
    return w.answer();
}

RowChooser gridRowChooser(QWidget* parent) {
    // QPointer turns into null if the parent is destroyed, so a later call gets no parent instead
    // of a dangling one.
    QPointer<QWidget> owner(parent);
    return [owner](const ChooserRequest& req) { return chooseRow(req, owner.data()); };
}

} // namespace tsl::core
