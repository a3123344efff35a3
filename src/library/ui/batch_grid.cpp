/*
 * Builds a list widget from a filter bar of line edits, one per model column, above a cell grid
 * showing a BatchRows model. Typing in a filter cell emits filterEdited with its column.
 * layoutFilterBar places each cell over its header section and reruns on resize, show, section
 * resize and horizontal scroll. rebuildColumns recreates the cells and moves the check column's
 * delegate. The table's highlight colours are dimmed while focus is outside it.
 */
#include "library/ui/batch_grid.h"

#include "library/batch_rows.h"
#include "platform/prompter.h"
#include "platform/ui/cell_entry.h"
#include "platform/ui/grid_focus.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tsl::library {

namespace {

// A check box column: the box in the middle of its cell, ticked by a click on
// it or by the space key.
class CentredCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style's indicator size, centred in the cell: a 13-pixel box in a cell centred at x 50
    // spans 44 to 56.
    static QRect boxRect(const QStyleOptionViewItem& option) {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        QStyleOptionButton b;
        const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &b, option.widget);
        return QRect(option.rect.center() - QPoint(r.width() / 2, r.height() / 2), r.size());
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The item is drawn without its own indicator or text, so only the background and
        // selection show under the centred box drawn next.
        o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        o.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        QStyleOptionButton box;
        box.rect = boxRect(option);
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only checkable cells react. A left-button release on the box, or Space or Select, flips
        // the state through the model's setData, whose result is returned.
        if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
        bool toggle = false;
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            toggle = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
                     boxRect(option).contains(static_cast<QMouseEvent*>(e)->position().toPoint());
            break;
        case QEvent::MouseButtonDblClick:
            // A double click on the box is taken, so the view does not act on it.
            return boxRect(option).contains(static_cast<QMouseEvent*>(e)->position().toPoint());
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(e)->key();
            toggle = k == Qt::Key_Space || k == Qt::Key_Select;
            break;
        }
        default: break;
        }
        if (!toggle) return false;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

} // namespace

BatchGrid::BatchGrid(BatchRows* rows, QWidget* parent) : QWidget(parent), rows_(rows) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    filterBar_ = new QWidget(this);
    filterBar_->setObjectName(QStringLiteral("FilterBar"));
    filterBar_->setVisible(false);
    v->addWidget(filterBar_);
    // Tab goes from cell to cell of a list whose cells take typing, and on
    // from its last; a list of rows passes Tab on (tabKeyNavigation off).
    table_ = new platform::CellGrid(this);
    table_->setModel(rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSortingEnabled(false);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setHighlightSections(false);
    // Rows are one line of the font tall plus 6 pixels.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setWordWrap(false);
    v->addWidget(table_, 1);
    setFocusProxy(table_);

    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &BatchGrid::headerClicked);
    // The filter cells follow the columns when one is resized or the table scrolls sideways.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { layoutFilterBar(); });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutFilterBar(); });
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset rebuilds the filter cells only when the column count changed, so typed filter
        // texts survive a reset with the same columns.
        if (cells_.size() != rows_->columnCount()) rebuildColumns();
    });
    checkDelegate_ = new CentredCheckDelegate(table_);
    rebuildColumns();
    // A cell editor open in the table keeps the keys in it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus counts as inside when it is on the table or any child of it, such as an open cell
        // editor.
        showFocus(now && (now == table_ || table_->isAncestorOf(now)));
    });
    showFocus(false);
}

void BatchGrid::showFocus(bool focused) {
    // Acts only on a change of state. Unfocused, Highlight takes Midlight and HighlightedText
    // takes Text in the active and inactive groups, so the selection shows dimmed.
    if (int(focused) == focused_) return;
    focused_ = int(focused);
    const QPalette own = palette();
    QPalette p = own;
    if (!focused)
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::Highlight, own.color(g, QPalette::Midlight));
            p.setColor(g, QPalette::HighlightedText, own.color(g, QPalette::Text));
        }
    table_->setPalette(p);
}

void BatchGrid::rebuildColumns() {
    // The check delegate is removed from every column it was on, then set on the model's current
    // check column when that is not negative.
    for (int c = 0; c < rows_->columnCount(); ++c)
        if (table_->itemDelegateForColumn(c) == checkDelegate_) table_->setItemDelegateForColumn(c, nullptr);
    if (rows_->checkColumn() >= 0) table_->setItemDelegateForColumn(rows_->checkColumn(), checkDelegate_);
    // The old cells are deleted and one new cell is made per column, so their texts are lost.
    qDeleteAll(cells_);
    cells_.clear();
    for (int c = 0; c < rows_->columnCount(); ++c) {
        auto* cell = new QLineEdit(filterBar_);
        cell->setObjectName(QStringLiteral("FilterCell%1").arg(c));
        // Each key typed filters the rows: what that says waits for the key.
        connect(cell, &QLineEdit::textEdited, this, [this, c] {
            const platform::CellCommit commit;
            Q_EMIT filterEdited(c);
        });
        // Entered by Tab or a click it is typed over; F2 edits its text.
        platform::enterBoxByTheRule(cell);
        cells_ << cell;
    }
    // The bar is as tall as one cell, or 0 with no columns.
    filterBar_->setFixedHeight(cells_.isEmpty() ? 0 : cells_.first()->sizeHint().height());
    layoutFilterBar();
}

void BatchGrid::setFilterBarVisible(bool on) {
    filterBar_->setVisible(on);
    layoutFilterBar();
}

// Uses isHidden rather than isVisible, so this is true after setFilterBarVisible(true) even while
// this widget itself is not shown.
bool BatchGrid::filterBarVisible() const { return !filterBar_->isHidden(); }

// An out-of-range column gives nullptr.
QLineEdit* BatchGrid::filterCell(int column) const { return cells_.value(column); }

QStringList BatchGrid::filterTexts() const {
    QStringList out;
    for (QLineEdit* c : cells_) out << c->text();
    return out;
}

void BatchGrid::clearFilterTexts() {
    for (QLineEdit* c : cells_) c->clear();
}

void BatchGrid::clearFilter() {
    // Emptying the cells emits no filterEdited, so the model's filter is cleared here directly.
    clearFilterTexts();
    rows_->setFilter({});
}

int BatchGrid::currentRow() const {
    const QModelIndex i = table_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void BatchGrid::setCurrentRow(int row) {
    // An out-of-range row is ignored. The current column is kept, or column 0 is used when there
    // is no current cell.
    if (row < 0 || row >= rows_->rowCount()) return;
    const int col = std::max(0, table_->currentIndex().column());
    table_->selectionModel()->setCurrentIndex(rows_->index(row, col),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<int> BatchGrid::selectedRows() const {
    QList<int> out;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) out << i.row();
    // Ascending, whatever order the rows were selected in.
    std::sort(out.begin(), out.end());
    return out;
}

// Hidden columns are skipped; a maxWidth of 0 or less fits without a cap.
void BatchGrid::fitColumns(int maxWidth) {
    for (int c = 0; c < rows_->columnCount(); ++c) {
        if (table_->isColumnHidden(c)) continue;
        table_->resizeColumnToContents(c);
        if (maxWidth > 0 && table_->columnWidth(c) > maxWidth) table_->setColumnWidth(c, maxWidth);
    }
    layoutFilterBar();
}

void BatchGrid::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutFilterBar();
}

void BatchGrid::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    layoutFilterBar();
}

void BatchGrid::layoutFilterBar() {
    // A hidden bar is not laid out; setFilterBarVisible lays it out again after showing it.
    if (filterBar_->isHidden()) return;
    QHeaderView* h = table_->horizontalHeader();
    // Cells start after the frame and the vertical header when it is shown.
    // sectionViewportPosition already counts horizontal scrolling, so frame 1, header 30 and a
    // section at 50 put the cell at 81.
    const int x0 = table_->frameWidth() + (table_->verticalHeader()->isVisible() ? table_->verticalHeader()->width() : 0);
    for (int i = 0; i < cells_.size(); ++i) {
        QLineEdit* cell = cells_[i];
        // A hidden column's cell is hidden too, so it takes no place.
        if (table_->isColumnHidden(i)) {
            cell->hide();
            continue;
        }
        cell->setGeometry(x0 + h->sectionViewportPosition(i), 0, h->sectionSize(i), filterBar_->height());
        cell->show();
    }
}

} // namespace tsl::library
