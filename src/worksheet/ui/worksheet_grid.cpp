#include "worksheet/ui/worksheet_grid.h"

#include "platform/ui/cell_entry.h"
#include "platform/ui/entry_box.h"

#include "core/errors.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "worksheet/entry_rules.h"
#include "worksheet/ws_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QFontMetrics>
#include <QTableView>

namespace tsl::ws {

namespace {

constexpr int RowHeightTwips = 540;
constexpr int LabelHeightTwips = 225;
constexpr int LabelInsetTwips = 30;

void enable(QWidget* w, bool on) {
    if (w) w->setEnabled(on);
}

// A pane of the grid: every way into a cell's editor (a typed key, F2, a
// double click, a call of edit()) passes the grid's gate first. Tab and
// Shift+Tab go from reading to reading (blank lines and labels passed) and,
// from the last or the first, on to the window's next control: the pane
// never keeps the focus in a round of its own.
class GridPane : public QTableView {
public:
    GridPane(QWidget* parent, const std::function<bool(int, int)>& gate, std::function<bool(int)> passRow)
        : QTableView(parent), gate_(gate), passRow_(std::move(passRow)) {}

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action != MoveNext && action != MovePrevious) return QTableView::moveCursor(action, modifiers);
        const QModelIndex at = currentIndex();
        if (!at.isValid()) return QTableView::moveCursor(action, modifiers);
        // The columns shown, in the order they stand.
        QList<int> columns;
        const QHeaderView* h = horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (!isColumnHidden(h->logicalIndex(v))) columns << h->logicalIndex(v);
        qsizetype c = columns.indexOf(at.column());
        if (c < 0) return at;
        const int step = action == MoveNext ? 1 : -1;
        for (int r = at.row();;) {
            c += step;
            if (c >= columns.size()) {
                c = 0;
                ++r;
            } else if (c < 0) {
                c = columns.size() - 1;
                --r;
            }
            // Past the last cell (or before the first): the cursor stays,
            // the key is not used, and the focus goes on.
            if (r < 0 || r >= model()->rowCount()) return at;
            if (passRow_ && passRow_(r)) continue;
            return model()->index(r, columns.at(c));
        }
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // Tab in a cell's editor: the entry ends (committed already) and the
        // cursor goes on as Tab goes from a cell, without opening the next
        // cell's editor (a key typed there opens it), and out of the grid
        // from the last one.
        if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
            QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
            focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
            return;
        }
        QTableView::closeEditor(editor, hint);
    }
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool opens = index.isValid() && state() != EditingState && trigger != SelectedClicked &&
                           (trigger == AllEditTriggers || (editTriggers() & trigger)) &&
                           (model()->flags(index) & Qt::ItemIsEditable);
        // Refused: the event is used up and no editor opens.
        if (opens && gate_ && !gate_(index.row(), index.column())) return true;
        return QTableView::edit(index, trigger, event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool editing = state() == EditingState;
        QTableView::keyPressEvent(event);
        // The key that opened a cell's editor was typed into it: it goes no
        // further up (the view leaves it unaccepted, and the window around
        // would take it as its own; a note said beside the cell would go).
        if (!editing && state() == EditingState) event->accept();
    }

private:
    const std::function<bool(int, int)>& gate_;
    std::function<bool(int)> passRow_;
};

} // namespace

// ---------------------------------------------------------------------------
// Delegate

QWidget* WorksheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    if (align.isValid()) e->setAlignment(Qt::Alignment(align.toInt()));
    for (const auto& f : filters_)
        if (f) e->installEventFilter(f);
    editor_ = e;
    return e;
}

void WorksheetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::setEditorData(editor, index);
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || e->property("tslEditorOpened").toBool()) return;
    e->setProperty("tslEditorOpened", true);
    Q_EMIT editorOpened(e, index);
}

void WorksheetDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (editor == editor_) editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void WorksheetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (platform::holdsOtherDecimalSign(editor)) return;
    const platform::CellCommit commit;
    QStyledItemDelegate::setModelData(editor, model, index);
}

QString WorksheetDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    return numbersKeptWhole(QStyledItemDelegate::displayText(value, locale));
}

void WorksheetDelegate::commitOpenEditor() {
    if (editor_) Q_EMIT commitData(editor_);
}

bool WorksheetDelegate::eventFilter(QObject* object, QEvent* event) {
    // Qt's commit of the cell (Return, Tab, the focus leaving) runs here.
    const platform::CellCommit commit;
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && object == editor_) {
            const bool handled = QStyledItemDelegate::eventFilter(object, event);
            Q_EMIT committedByEnter();
            return handled;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------------------
// Grid

WorksheetGrid::WorksheetGrid(QWidget* parent) : QWidget(parent) {
    ws_ = new Worksheet(this);
    model_ = new WorksheetModel(*ws_, this);
    delegate_ = new WorksheetDelegate(this);
    stepDelegate_ = new WorksheetDelegate(this);
    minRowHeight_ = twipsToPixels(RowHeightTwips);

    auto makeView = [&](const char* name, WorksheetDelegate* d) {
        auto* v = new GridPane(this, beforeEdit_, [this](int row) { return model_->isLockedRow(row); });
        v->setObjectName(QString::fromLatin1(name));
        v->setModel(model_);
        v->setItemDelegate(d);
        v->verticalHeader()->hide();
        v->verticalHeader()->setDefaultSectionSize(minRowHeight_);
        v->verticalHeader()->setMinimumSectionSize(minRowHeight_);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
        // A key typed on a reading replaces it; F2 and a double-click edit it.
        platform::editCellsByTheRule(v);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->setWordWrap(true);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        return v;
    };
    stepView_ = makeView("Grid_Split0", stepDelegate_);
    unitView_ = makeView("Grid_Split1", delegate_);
    // The steps' pane is read: Tab passes it (a click or the Set-Actual
    // mode gives it the focus), so that Tab goes round the window's
    // controls and back to the readings.
    stepView_->setFocusPolicy(Qt::ClickFocus);
    stepView_->setTabKeyNavigation(false);

    // A finished worksheet is disabled but stays readable: the style's pale
    // grey of disabled text would vanish on the grey Test Value column and
    // the grey locked rows, so disabled texts are drawn in a dark grey.
    {
        QPalette p = palette();
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, Style::DisabledFore);
        setPalette(p);
    }
    stepView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    labelStrip_ = new QWidget(this);
    labelStrip_->setObjectName(QStringLiteral("AssetLabelStrip"));
    labelStrip_->setFixedHeight(twipsToPixels(LabelHeightTwips) + 2);
    stripSpacer_ = new QWidget(this);
    stripSpacer_->setFixedHeight(labelStrip_->height());

    auto* lay = new QGridLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setHorizontalSpacing(0);
    lay->setVerticalSpacing(0);
    lay->addWidget(stripSpacer_, 0, 0);
    lay->addWidget(labelStrip_, 0, 1);
    lay->addWidget(stepView_, 1, 0);
    lay->addWidget(unitView_, 1, 1);
    lay->setColumnStretch(1, 1);

    // The two panes share their rows: scrolling and row heights follow each other.
    auto syncScroll = [this](QScrollBar* to) {
        return [this, to](int value) {
            if (syncing_) return;
            QScopedValueRollback guard(syncing_, true);
            to->setValue(value);
        };
    };
    connect(unitView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            syncScroll(stepView_->verticalScrollBar()));
    connect(stepView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            syncScroll(unitView_->verticalScrollBar()));
    auto syncRows = [this](QTableView* to) {
        return [this, to](int row, int, int size) {
            if (syncing_) return;
            QScopedValueRollback guard(syncing_, true);
            // Rows are never lower than the height they were made with.
            const int h = std::max(size, minRowHeight_);
            stepView_->verticalHeader()->resizeSection(row, h);
            unitView_->verticalHeader()->resizeSection(row, h);
            (void)to;
        };
    };
    connect(unitView_->verticalHeader(), &QHeaderView::sectionResized, this, syncRows(stepView_));
    connect(stepView_->verticalHeader(), &QHeaderView::sectionResized, this, syncRows(unitView_));

    connect(stepView_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { updateStepPaneWidth(); });
    connect(unitView_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { Position_Asset_Labels(); });
    connect(unitView_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { Position_Asset_Labels(); });

    for (int split : {0, 1}) {
        QTableView* v = pane(split);
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, split](const QModelIndex& cur, const QModelIndex& prev) {
                    if (cur.isValid()) currentSplit_ = split;
                    Q_EMIT currentCellChanged(cur.row(), cur.column(), prev.row(), prev.column());
                });
        connect(v, &QWidget::customContextMenuRequested, this, [this, split, v](const QPoint& pos) {
            Q_EMIT contextMenuRequested(split, v->indexAt(pos), v->viewport()->mapToGlobal(pos));
        });
    }

    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        rebuildLabels();
        Position_Asset_Labels();
    });
    connect(ws_, &Worksheet::columnsChanged, this, [this] {
        applyColumns();
        Position_Asset_Labels();
    });
    connect(model_, &WorksheetModel::committed, this, &WorksheetGrid::Grid_AfterColUpdate);
    for (WorksheetDelegate* d : {delegate_, stepDelegate_})
        connect(d, &WorksheetDelegate::committedByEnter, this, &WorksheetGrid::moveDownAfterEnter,
                Qt::QueuedConnection);

    buttons_.EnableControls = [this](bool state) { Enable_Controls(window(), state); };
    ws_->setView(&buttons_);
    ws_->measureFont = font();
    applyColumns();
}

WorksheetGrid::~WorksheetGrid() {
    // The buttons go before the worksheet (a child object).
    ws_->setView(nullptr);
}

// ---- Current cell ----------------------------------------------------------

int WorksheetGrid::currentColumn() const {
    const QModelIndex i = pane(currentSplit_)->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void WorksheetGrid::setCurrentSplit(int split) {
    currentSplit_ = split == 0 ? 0 : 1;
}

void WorksheetGrid::setCurrentCell(int row, int col) {
    const int split = ws_->shownInUnitPane(col) ? 1 : 0;
    QTableView* v = pane(split);
    currentSplit_ = split;
    v->setCurrentIndex(model_->index(row, col));
}

void WorksheetGrid::commitPendingEdit() { delegate(currentSplit_)->commitOpenEditor(); }

QLineEdit* WorksheetGrid::heldEditor() const {
    for (int split : {0, 1}) {
        QLineEdit* open = delegate(split)->openEditor();
        if (open && platform::holdsOtherDecimalSign(open)) return open;
    }
    return nullptr;
}

bool WorksheetGrid::sayHeldEntry() {
    QLineEdit* open = heldEditor();
    if (!open) return false;
    platform::sayOtherDecimalSign(open);
    return true;
}

int WorksheetGrid::fTrueRow() const {
    try {
        QTableView* v = pane(currentSplit_);
        const QModelIndex i = v->currentIndex();
        if (i.isValid()) return i.row();
        // No current row: the last row in view.
        int r = v->rowAt(v->viewport()->height() - 1);
        if (r < 0) r = model_->rowCount() - 1;
        return std::max(r, 0);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("fTrueRow"));
        return 0;
    }
}

// ---- Layout ----------------------------------------------------------------

void WorksheetGrid::applyColumns() {
    const auto& cols = ws_->columns();
    for (int split : {0, 1}) {
        QTableView* v = pane(split);
        QHeaderView* h = v->horizontalHeader();
        for (int c = 0; c < int(cols.size()); ++c) {
            const ColumnSpec& s = cols[size_t(c)];
            v->setColumnHidden(c, !s.visible[split]);
            if (s.visible[split]) {
                h->setSectionResizeMode(c, s.resizable[split] ? QHeaderView::Interactive : QHeaderView::Fixed);
                int width = std::max(twipsToPixels(s.width[split]), captionWidth(h, c));
                if (c == WsCol::TestValue) width = std::max(width, widestWord(v, c));
                v->setColumnWidth(c, width);
            }
        }
        h->setDefaultAlignment(Qt::AlignCenter);
    }
    updateStepPaneWidth();
}

// The width a column needs to show its widest word (a test value's number
// of 15 places) on one line, since a number is never broken.
int WorksheetGrid::widestWord(const QTableView* v, int c) const {
    QHash<QString, int> measured;
    int widest = 0;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex i = model_->index(r, c);
        const QString text = i.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        QFont f = v->font();
        if (const QVariant role = i.data(Qt::FontRole); role.isValid()) f = role.value<QFont>();
        const QString key = text + (f.bold() ? QLatin1Char('b') : QLatin1Char('r'));
        auto it = measured.constFind(key);
        if (it == measured.constEnd()) {
            const QFontMetrics fm(f);
            int w = 0;
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w = std::max(w, fm.horizontalAdvance(word));
            it = measured.insert(key, w);
        }
        widest = std::max(widest, *it);
    }
    if (widest == 0) return 0;
    // The cell's margins on both sides and the grid line.
    return widest + 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1) + 2;
}

// The width a column needs to show its whole caption, bold as the current
// reading's caption is: the designed widths fit the English captions in
// regular type, and a translated or bold caption would be cut.
int WorksheetGrid::captionWidth(const QHeaderView* h, int c) const {
    QFont bold = h->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int widest = 0;
    for (const QString& line : model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    if (widest == 0) return 0;
    return widest + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
}

void WorksheetGrid::updateStepPaneWidth() {
    int w = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!stepView_->isColumnHidden(c)) w += stepView_->columnWidth(c);
    w += 2 * stepView_->frameWidth();
    stepView_->setFixedWidth(w);
    stripSpacer_->setFixedWidth(w);
}

void WorksheetGrid::rebuildLabels() {
    for (auto& [i, l] : labels_) delete l;
    labels_.clear();
    for (int k = 0; k < ws_->UUTCount; ++k) {
        const int c = ws_->FirstUUTCol + 2 * k;
        const QString asset = k < ws_->UnitAssets.size() ? ws_->UnitAssets.at(k) : QString();
        for (int e : {c, c + 1}) {
            auto* l = new QLabel(labelStrip_);
            l->setObjectName(QStringLiteral("lbl_Asset_%1").arg(e));
            // The asset number as typed, never taken for HTML.
            l->setTextFormat(Qt::PlainText);
            l->setText(asset);
            l->setAlignment(Qt::AlignCenter);
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            QColor bg = ws_->columns()[size_t(c)].background;
            if (!bg.isValid()) bg = Qt::white;
            p.setColor(QPalette::Window, bg);
            l->setPalette(p);
            l->setGeometry(-10000, 0, 10, labelStrip_->height());
            l->hide();
            labels_[e] = l;
        }
    }
}

QLabel* WorksheetGrid::assetLabel(int index) const {
    auto it = labels_.find(index);
    return it == labels_.end() ? nullptr : it->second;
}

void WorksheetGrid::Position_Asset_Labels() {
    try {
        for (auto& [i, l] : labels_) l->hide();
        const int inset = twipsToPixels(LabelInsetTwips);
        const int x0 = unitView_->viewport()->x();
        const int h = labelStrip_->height();
        for (int k = 0; k < ws_->UUTCount; ++k) {
            const int c = ws_->FirstUUTCol + 2 * k;
            QLabel* l = assetLabel(c);
            if (!l || !ws_->shownInUnitPane(c)) continue;
            const int left = unitView_->columnViewportPosition(c);
            if (left < 0) continue;   // scrolled out of view to the left
            int w = unitView_->columnWidth(c);
            if (ws_->shownInUnitPane(c + 1)) w += unitView_->columnWidth(c + 1);
            l->setGeometry(x0 + left + inset, 0, std::max(w - inset, 1), h);
            l->show();
            l->raise();
        }
        // An As-Left column first in view carries its unit's asset number alone.
        const int first = unitView_->columnAt(0);
        if (first >= 0 && ws_->isAsLeftColumn(first)) {
            if (QLabel* l = assetLabel(first)) {
                const int left = unitView_->columnViewportPosition(first);
                l->setGeometry(x0 + left + inset, 0, std::max(unitView_->columnWidth(first) - inset, 1), h);
                l->show();
                l->raise();
            }
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Position_Asset_Labels"));
    }
}

int WorksheetGrid::heightForAllRows() const {
    const QTableView* v = unitView_;
    int rows = 0;
    for (int r = 0; r < model_->rowCount(); ++r) rows += std::max(v->rowHeight(r), minRowHeight_);
    const int scrollBar = v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
    return labelStrip_->height() + v->horizontalHeader()->sizeHint().height() + rows + scrollBar + 2 * v->frameWidth();
}

void WorksheetGrid::Init_Worksheet_Columns() { ws_->Init_Worksheet_Columns(); }

bool WorksheetGrid::Load_Datasheet(const QString& chosenDatasheetId, const QString& datasheetName,
                                   int unitCount) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    stepView_->setEnabled(false);
    unitView_->setEnabled(false);
    ws_->measureFont = font();
    const bool ok = ws_->Load_Datasheet(chosenDatasheetId, datasheetName, unitCount);
    QApplication::restoreOverrideCursor();
    if (ok) {
        stepView_->setEnabled(true);
        unitView_->setEnabled(true);
    }
    return ok;
}

void WorksheetGrid::Add_UUT_Columns(const QStringList& assetNumbers) {
    ws_->Add_UUT_Columns(assetNumbers);
    Position_Asset_Labels();
    if (ws_->UUTCount > 0) setCurrentCell(firstReadingRow(), ws_->FirstUUTCol);
}

int WorksheetGrid::firstReadingRow() const {
    for (int r = 0; r < model_->rowCount(); ++r)
        if (!model_->isLockedRow(r)) return r;
    return 0;
}

int WorksheetGrid::firstEmptyReadingRow(int col) const {
    for (int r = 0; r < model_->rowCount(); ++r) {
        const bool takesReading = entryKind(ws_->rowType(r)) != EntryKind::Free;
        if (takesReading && ws_->cellText(r, col).trimmed().isEmpty()) return r;
    }
    return firstReadingRow();
}

void WorksheetGrid::Add_AsLeftColumn() {
    try {
        const int c = currentColumn();
        if (!ws_->isAsFoundColumn(c)) return;
        const int row = fTrueRow();
        ws_->Add_AsLeftColumn(c);
        Position_Asset_Labels();
        setCurrentCell(row, c + 1);
    } catch (...) {
        const core::ErrorInfo e = core::currentErrorInfo();
        platform::MessageRequest m;
        m.text = QString::number(e.number) + QLatin1Char('\n') + QLatin1Char('0');
        platform::prompter().message(m, this);
        core::ReportError(QStringLiteral("Add_AsLeftColumn"), e.number, e.description, core::kOperationalError);
    }
}

void WorksheetGrid::Clear_Column(int col) { ws_->Clear_Column(col); }

void WorksheetGrid::Clear_All_UUT() { ws_->Clear_All_UUT(); }

void WorksheetGrid::Enable_Controls(QWidget* window, bool state) {
    if (!window) return;
    // Every control of the window; the parts inside compound controls
    // (scroll bars of a grid, the editor of a spin box) follow their owner.
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow()) continue;
            w->setEnabled(state);
            if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                qobject_cast<QComboBox*>(w))
                continue;
            walk(w);
        }
    };
    try {
        walk(window);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Enable_Controls"));
    }
}

// ---- Judging ---------------------------------------------------------------

void WorksheetGrid::Set_PassFail() {
    try {
        const int col = currentColumn();
        if (col < 0) return;
        if (currentSplit_ == 0) return;
        const int row = fTrueRow();
        {
            // The commit below reports the cell as updated; it is judged here.
            QScopedValueRollback guard(committing_, true);
            commitPendingEdit();
        }
        ws_->judgeCell(row, col);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Set_PassFail"));
    }
}

bool WorksheetGrid::Grid_Complete() {
    bool result = false;
    try {
        if (currentSplit_ == 0) {
            enable(buttons_.cmd_PopSave, false);
            return false;
        }
        result = ws_->allRequiredEntered();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Grid_Complete"));
    }
    return result;
}

void WorksheetGrid::CheckForAllDataEntered() {
    try {
        // While the actual values are typed the worksheet shows the steps
        // as the readings were taken, not as they will be judged: neither
        // Save nor Hibernate until the values are applied.
        if (ws_->typingActuals()) {
            enable(buttons_.cmd_PopSave, false);
            enable(buttons_.cmd_SavePartial, false);
            return;
        }
        if (Grid_Complete()) {
            enable(buttons_.cmd_SavePartial, false);
            enable(buttons_.cmd_PopSave, true);
        } else {
            enable(buttons_.cmd_PopSave, false);
            if (ws_->HibernationAllowed == 1) enable(buttons_.cmd_SavePartial, true);
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("CheckForAllDataEntered"));
    }
}

void WorksheetGrid::Grid_AfterColUpdate(int row, int col) {
    if (committing_) return;
    try {
        // The committed cell is judged (the grid may already have moved its
        // cursor to the cell that was clicked).
        if (!ws_->shownInUnitPane(col)) return;
        currentSplit_ = 1;
        ws_->judgeCell(row, col);
        CheckForAllDataEntered();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_RunTime_Grid_AfterColUpdate"));
    }
}

void WorksheetGrid::moveDownAfterEnter() {
    QTableView* v = pane(currentSplit_);
    const QModelIndex i = v->currentIndex();
    if (!i.isValid()) return;
    if (i.row() < model_->rowCount() - 1) v->setCurrentIndex(model_->index(i.row() + 1, i.column()));
    v->setFocus();
}

// ---- Extension points ------------------------------------------------------

void WorksheetGrid::setBeforeEdit(std::function<bool(int row, int col)> gate) { beforeEdit_ = std::move(gate); }

void WorksheetGrid::installKeyFilter(QObject* filter) {
    delegate_->addEditorFilter(filter);
    stepDelegate_->addEditorFilter(filter);
    stepView_->installEventFilter(filter);
    unitView_->installEventFilter(filter);
}

bool WorksheetGrid::eventFilter(QObject* object, QEvent* event) {
    const bool inStep = object == stepView_ || object == stepView_->viewport();
    const bool inUnit = object == unitView_ || object == unitView_->viewport();
    if (inStep || inUnit) {
        // A click elsewhere in the grid does not end an entry that holds
        // the other decimal sign: the cell's editor stays, and says why.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            sayHeldEntry())
            return true;
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
            currentSplit_ = inStep ? 0 : 1;
        if (event->type() == QEvent::KeyPress && (object == stepView_ || object == unitView_)) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
                !delegate(inStep ? 0 : 1)->openEditor()) {
                currentSplit_ = inStep ? 0 : 1;
                moveDownAfterEnter();
                return true;
            }
        }
    }
    return QWidget::eventFilter(object, event);
}

void WorksheetGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Position_Asset_Labels();
}

} // namespace tsl::ws
