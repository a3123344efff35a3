#include "designer/ui/step_grid.h"

#include "platform/prompter.h"
#include "platform/ui/cell_entry.h"
#include "platform/ui/entry_box.h"

#include "core/translation.h"
#include "designer/cell_rules.h"
#include "designer/ui/designer_pictures.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace tsl::designer {

using namespace ds;
using ws::twipsToPixels;

// ---------------------------------------------------------------------------
// Layout

int ColumnLayout::designWidth(int col, bool transducer) {
    switch (col) {
    case Col::TestDesc: return 1920;
    case Col::TestType: return 1875;
    case Col::InputValue:
    case Col::InputUnits: return transducer ? 950 : 0;
    case Col::TestValue: return 2000;
    default: return 950;
    }
}

int ColumnLayout::minimumWidth(int col) {
    switch (col) {
    case Col::TestStep:
    case Col::Units:
    case Col::LowLimit:
    case Col::HighLimit: return 1000;
    case Col::TestType: return 1895;
    default: return 1500;
    }
}

QColor ColumnLayout::background(int col) {
    switch (col) {
    case Col::InputValue:
    case Col::InputUnits: return QColor(255, 255, 192);
    case Col::TestValue:
    case Col::Units: return QColor(203, 232, 255);
    case Col::LowLimit:
    case Col::HighLimit: return QColor(213, 255, 219);
    case Col::Resolution: return QColor(252, 246, 230);
    case Col::TUR: return QColor(255, 255, 255);
    case Col::Uncertainty: return QColor(213, 203, 227);
    default: return QColor();
    }
}

// ---------------------------------------------------------------------------
// Model

StepModel::StepModel(Designer& designer, QObject* parent) : QAbstractTableModel(parent), d_(designer) {}

int StepModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : d_.steps().rows(); }

int StepModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnLayout::Count; }

QString StepModel::typeText(int code) {
    switch (code) {
    case BlankLine: return core::Translate(QStringLiteral("Blank Line"));
    case Label: return core::Translate(QStringLiteral("Label"));
    case BoldLabel: return core::Translate(QStringLiteral("Bold Label"));
    case EnterText: return core::Translate(QStringLiteral("Enter Text"));
    default: return QString();
    }
}

QFont StepModel::typeFont() {
    QFont f = QApplication::font();
    f.setBold(true);
    return f;
}

QVariant StepModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row();
    const int c = index.column();
    const StepArray& a = d_.steps();
    if (r >= a.rows()) return {};
    if (c == Col::TestType) {
        const int code = a.testType(r);
        switch (role) {
        case Qt::DisplayRole: {
            if (code < 0 || !testTypePictureKey(code).isEmpty()) return QString();
            const QString text = typeText(code);
            return text.isEmpty() ? QString::number(code) : text;
        }
        case Qt::DecorationRole: {
            const QString key = testTypePictureKey(code);
            return key.isEmpty() ? QVariant() : QVariant(testTypePicture(key));
        }
        case Qt::EditRole: return a.at(r, c);
        case Qt::FontRole: return typeFont();
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return d_.editor().shownText(r, c);
    case Qt::BackgroundRole: {
        if (c < Col::InputValue) return {};
        if (d_.cellDisabled(r, c)) return GridColour::Disabled;
        const QColor bg = ColumnLayout::background(c);
        return bg.isValid() ? QVariant(bg) : QVariant();
    }
    case Qt::ForegroundRole:
        if (c == Col::TestStep) return GridColour::StepText;
        if (c == Col::TestDesc) return GridColour::DescriptionText;
        return QColor(Qt::black);
    case Qt::FontRole:
        if (c == Col::InputValue || c == Col::TestValue) {
            QFont f = QApplication::font();
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant StepModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Vertical) return {};
    if (role == Qt::DisplayRole && section >= 0 && section < ColumnLayout::Count)
        return core::Translate(QString::fromLatin1(StepColumnCaptions[size_t(section)]));
    return {};
}

Qt::ItemFlags StepModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = index.column();
    const bool locked = c == Col::TestType || d_.cellDisabled(index.row(), c) ||
                        ((c == Col::InputValue || c == Col::InputUnits) && d_.editor().StandardMode);
    if (!locked && d_.enables().Grid) f |= Qt::ItemIsEditable;
    return f;
}

bool StepModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // What the write says (a failure reported) waits for the commit to end.
    const platform::CellCommit commit;
    d_.Grid_BeforeUpdate(index.row(), index.column(), value);
    // A new resolution rewrites other cells of the row.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnLayout::Count - 1));
    return true;
}

void StepModel::rebind() {
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------------------
// Editor and delegate

CellEditor::CellEditor(int column, QWidget* parent) : QLineEdit(parent), column_(column) {
    setObjectName(QStringLiteral("GridEditor"));
    setFrame(false);
    const int max = columnMaxLength(column);
    if (max > 0) setMaxLength(max);
    QPalette p = palette();
    p.setColor(QPalette::Base, GridColour::Editing);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

QWidget* StepDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* e = new CellEditor(index.column(), parent);
    if (index.column() == Col::InputValue || index.column() == Col::TestValue) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
    }
    connect(e, &QLineEdit::textEdited, this, [this] { Q_EMIT editorTextEdited(); });
    editor_ = e;
    // A click on another cell leaves the focus in the editor, so that the
    // checks of the cell left run on the editor's text before anything is
    // written: a click on the grid would otherwise take the focus first, and
    // the editor would write its text and close before the checks (a
    // question among them) could keep it.
    if (auto* view = qobject_cast<QAbstractItemView*>(parent ? parent->parentWidget() : nullptr)) {
        if (!view->property("tslFocusWhileEditing").isValid())
            view->setProperty("tslFocusWhileEditing", int(view->focusPolicy()));
        view->setFocusPolicy(Qt::TabFocus);
        view_ = view;
    }
    return e;
}

void StepDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (editor == editor_) {
        editor_ = nullptr;
        if (view_) {
            const QVariant policy = view_->property("tslFocusWhileEditing");
            if (policy.isValid()) view_->setFocusPolicy(Qt::FocusPolicy(policy.toInt()));
            view_->setProperty("tslFocusWhileEditing", QVariant());
        }
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

namespace {

// Puts a text into a cell editor whole. A value longer than its column (from
// an import, or stored before) is not cut: a cell the user only passes
// through keeps its value, and the key filter still lets no more characters
// in, only fewer.
void setWholeText(QLineEdit* e, int column, const QString& text) {
    const int max = columnMaxLength(column);
    if (max > 0) e->setMaxLength(std::max(max, int(text.size())));
    e->setText(text);
}

} // namespace

void StepDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* le = qobject_cast<QLineEdit*>(editor)) setWholeText(le, index.column(), index.data(Qt::EditRole).toString());
    auto* e = qobject_cast<CellEditor*>(editor);
    if (!e || e->property("tslEditorOpened").toBool()) return;
    e->setProperty("tslEditorOpened", true);
    Q_EMIT editorOpened(e, index);
}

void StepDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* le = qobject_cast<QLineEdit*>(editor);
    if (!le) return;
    // A number that holds the other decimal sign is not taken.
    if (platform::holdsOtherDecimalSign(le)) return;
    // Only a cell that was changed is written (a Null stays Null).
    if (le->text() == index.data(Qt::EditRole).toString()) return;
    const platform::CellCommit commit;
    model->setData(index, le->text(), Qt::EditRole);
}

void StepDelegate::commitOpenEditor() {
    if (editor_) Q_EMIT commitData(editor_);
}

void StepDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.column() != Col::TestType) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The type's picture or text, centred in the cell.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = QSize();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    if (!pm.isNull()) {
        const QRect r = opt.rect;
        const QSize s = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, pm);
    }
}

bool StepDelegate::eventFilter(QObject* object, QEvent* event) {
    // Qt's commit of the cell (Return, Tab, the focus leaving) runs here.
    const platform::CellCommit commit;
    // The designer's key routine first (Enter as Tab, the shortcuts, the
    // character filter, the checks before the cursor leaves), then the
    // editor's own handling.
    if (routine_ && routine_->eventFilter(object, event)) return true;
    // The focus gone to another window (the box of a question the checks of
    // the cell ask, or another program) leaves the editor open and its text
    // unwritten: the answer decides what is written. Qt's delegate would
    // write it and close the editor as the box takes the focus, so that No
    // could no longer keep what the cell held.
    if (event->type() == QEvent::FocusOut && object == editor_) {
        const QWidget* to = QApplication::focusWidget();
        if (!to || to->window() != editor_->window()) return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------------------
// Grid

StepGrid::StepGrid(Designer& designer, QWidget* parent) : platform::CellGrid(parent), d_(designer) {
    setObjectName(QStringLiteral("Grid"));
    model_ = new StepModel(designer, this);
    delegate_ = new StepDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    // A key typed on a cell replaces its text; F2 and a double-click edit it.
    platform::editCellsByTheRule(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setSortingEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(170, 205, 255));
    p.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(p);

    QHeaderView* h = horizontalHeader();
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(4);
    h->setDefaultAlignment(Qt::AlignCenter);
    connect(h, &QHeaderView::sectionResized, this, [this](int c, int, int size) { columnResized(c, size); });
    connect(h, &QHeaderView::sectionClicked, this, [this](int c) { d_.Grid_HeadClick(c); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (from.column() <= Col::TestStep && to.column() >= Col::TestStep) fitStepLabels();
    });

    // Record selectors: narrow, without numbers; their edges set the rows' height.
    QHeaderView* v = verticalHeader();
    rowHeight_ = twipsToPixels(ColumnLayout::RowHeight);
    v->setMinimumSectionSize(4);
    v->setDefaultSectionSize(rowHeight_);
    v->setSectionResizeMode(QHeaderView::Interactive);
    v->setFixedWidth(14);
    connect(v, &QHeaderView::sectionResized, this, [this](int r, int, int size) { rowResized(r, size); });

    layOutColumns(false);
}

void StepGrid::layOutColumns(bool transducer) {
    transducer_ = transducer;
    // The widths of the layout, but wide enough to show each caption in full
    // in the user's language.
    const QFontMetrics fm(horizontalHeader()->font());
    for (int c = 0; c < ColumnLayout::Count; ++c) {
        const int design = twipsToPixels(ColumnLayout::designWidth(c, transducer));
        const QString caption = model_->headerData(c, Qt::Horizontal).toString();
        widths_[size_t(c)] = design == 0 ? 0 : std::max(design, fm.horizontalAdvance(caption) + 12);
    }
    // The Test Type column names the types without a picture ("Bold Label"):
    // wide enough for the longest of them in the user's language, in the
    // bold letters of its cells, with the margins the style keeps on each
    // side of a cell's text and the grid line.
    const QFontMetrics cells(StepModel::typeFont());
    const int margins = std::max(12, 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1);
    for (int code : {BlankLine, Label, BoldLabel, EnterText})
        widths_[size_t(Col::TestType)] =
            std::max(widths_[size_t(Col::TestType)], cells.horizontalAdvance(StepModel::typeText(code)) + margins);
    rowHeight_ = twipsToPixels(ColumnLayout::RowHeight);
    applyLayout();
    QScopedValueRollback guard(layingOut_, true);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    for (int r = 0; r < model_->rowCount(); ++r) verticalHeader()->resizeSection(r, rowHeight_);
}

void StepGrid::applyLayout() {
    QScopedValueRollback guard(layingOut_, true);
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < ColumnLayout::Count; ++c) {
        const bool hidden = (c == Col::InputValue || c == Col::InputUnits) && !transducer_;
        setColumnHidden(c, hidden);
        h->setSectionResizeMode(c, hidden ? QHeaderView::Fixed : QHeaderView::Interactive);
        if (!hidden) h->resizeSection(c, std::max(widths_[size_t(c)], 1));
    }
    verticalHeader()->setDefaultSectionSize(rowHeight_);
}

void StepGrid::showTransducerColumns(bool shown) {
    transducer_ = shown;
    if (shown) {
        const QFontMetrics fm(horizontalHeader()->font());
        for (int c : {Col::InputValue, Col::InputUnits}) {
            const QString caption = model_->headerData(c, Qt::Horizontal).toString();
            widths_[size_t(c)] = std::max(twipsToPixels(950), fm.horizontalAdvance(caption) + 12);
        }
    }
    applyLayout();
}

void StepGrid::columnResized(int col, int size) {
    if (layingOut_ || col < 0 || col >= ColumnLayout::Count || isColumnHidden(col)) return;
    // No column is narrower than its minimum, however it is dragged.
    const int min = twipsToPixels(ColumnLayout::minimumWidth(col));
    if (size < min) {
        QScopedValueRollback guard(layingOut_, true);
        horizontalHeader()->resizeSection(col, min);
        size = min;
    }
    widths_[size_t(col)] = size;
    if (col == Col::TestType) Q_EMIT typeColumnResized(size);
    viewport()->update();
}

void StepGrid::fitStepLabels() {
    if (isColumnHidden(Col::TestStep)) return;
    const QFontMetrics cells(font());
    int widest = 0;
    for (int r = 0; r < model_->rowCount(); ++r)
        widest = std::max(widest, cells.horizontalAdvance(model_->index(r, Col::TestStep).data().toString()));
    // The cell's margins and the grid line.
    const int need = widest + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    if (need <= columnWidth(Col::TestStep)) return;
    widths_[size_t(Col::TestStep)] = need;
    QScopedValueRollback guard(layingOut_, true);
    horizontalHeader()->resizeSection(Col::TestStep, need);
}

void StepGrid::rowResized(int, int size) {
    if (layingOut_) return;
    // One height for every row, never below the height they were made with.
    const int h = std::max(size, twipsToPixels(ColumnLayout::RowHeight));
    rowHeight_ = h;
    QScopedValueRollback guard(layingOut_, true);
    QHeaderView* v = verticalHeader();
    v->setDefaultSectionSize(h);
    for (int r = 0; r < model_->rowCount(); ++r)
        if (v->sectionSize(r) != h) v->resizeSection(r, h);
    Q_EMIT rowsResized();
}

void StepGrid::rebind() {
    commitPendingEdit();
    const QModelIndex cur = currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    const int col = cur.isValid() ? cur.column() : 0;
    const int first = firstVisibleRow();
    const int across = horizontalScrollBar()->value();
    QScopedValueRollback still(rebinding_, true);
    model_->rebind();
    applyLayout();
    fitStepLabels();
    if (model_->rowCount() > 0) {
        const int r = std::clamp(row, 0, model_->rowCount() - 1);
        selectionModel()->setCurrentIndex(model_->index(r, col), QItemSelectionModel::ClearAndSelect);
    }
    setFirstVisibleRow(first);
    horizontalScrollBar()->setValue(across);
}

void StepGrid::dropEditor() {
    if (CellEditor* e = delegate_->openEditor()) closeEditor(e, QAbstractItemDelegate::NoHint);
}

void StepGrid::commitPendingEdit() { delegate_->commitOpenEditor(); }

void StepGrid::commitAndClose() {
    if (CellEditor* e = delegate_->openEditor()) {
        delegate_->commitOpenEditor();
        closeEditor(e, QAbstractItemDelegate::NoHint);
    }
}

int StepGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int StepGrid::currentColumn() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void StepGrid::setCurrentCell(int row, int col) {
    const QModelIndex cur = currentIndex();
    if (row < 0) row = cur.isValid() ? cur.row() : 0;
    if (col < 0) col = cur.isValid() ? cur.column() : 0;
    if (model_->rowCount() == 0) return;
    row = std::clamp(row, 0, model_->rowCount() - 1);
    col = std::clamp(col, 0, ColumnLayout::Count - 1);
    const QModelIndex i = model_->index(row, col);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

bool StepGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt opens the editor of a click on the current cell only after the
    // double-click time, in case a second click follows. A key typed
    // meanwhile found no editor: it went to the grid, which searched the
    // rows for it and moved the cursor there (`2` to the row whose cell
    // begins with 2), and the late editor then opened on that row and took
    // the rest of the number. Opened at once, the keys go into the cell
    // clicked; a second click goes into its editor.
    if (trigger == SelectedClicked && (editTriggers() & SelectedClicked))
        return QTableView::edit(index, EditKeyPressed, event);
    return QTableView::edit(index, trigger, event);
}

int StepGrid::firstVisibleRow() const { return verticalScrollBar()->value(); }

void StepGrid::setFirstVisibleRow(int row) { verticalScrollBar()->setValue(std::max(row, 0)); }

int StepGrid::visibleRowCount() const {
    const int h = std::max(verticalHeader()->defaultSectionSize(), 1);
    return std::max(viewport()->height() / h, 1);
}

QSize StepGrid::sizeHint() const {
    int columns = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c)) columns += columnWidth(c);
    const int width = columns + verticalHeader()->width() + 2 * frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width, QTableView::sizeHint().height());
}

void StepGrid::autoSizeColumns(const QList<int>& cols) {
    for (int c : cols)
        if (!isColumnHidden(c)) resizeColumnToContents(c);
}

QString StepGrid::currentText() const {
    if (CellEditor* e = delegate_->openEditor()) return e->text();
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.data(Qt::EditRole).toString() : QString();
}

void StepGrid::setCurrentText(const QString& text) {
    if (CellEditor* e = delegate_->openEditor()) {
        setWholeText(e, e->column(), text);
        return;
    }
    const QModelIndex i = currentIndex();
    if (i.isValid() && i.data(Qt::EditRole).toString() != text) model_->setData(i, text, Qt::EditRole);
}

} // namespace tsl::designer
