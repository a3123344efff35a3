/*
 * Builds the two field lists of the options dialog's post-calibration section: the fields that may
 * go on the post-calibration save form, and those chosen for it, in the order they will be saved.
 * Populate_CalFields fills the available list from three fixed groups of field numbers in the
 * calibration form's field set. It then moves each number of the stored comma-separated list into
 * the selected list through the same add command the button uses. Fields move between the lists by
 * the arrow buttons and by Enter and Delete, and only the selected list lets rows be reordered by
 * dragging. selectedFieldList joins the selected numbers in list order, and that text is what the
 * dialog saves.
 */
#include "shell/ui/post_cal_fields.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/field_set.h"
#include "core/state.h"
#include "core/translation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tsl::shell {

namespace {

// Column indexes shared by both lists. copyRow and InitPost's width array rely on ColumnCount
// covering all seven.
enum Column { ColTitle, ColNumber, ColType, ColRequired, ColValidated, ColCopy, ColDefault, ColumnCount };

// The three groups Populate_CalFields reads, each shown with its own type. A stored number found
// in none of them appears in neither list and is dropped when the lists are built.
const QList<int> kTextFields = {2304, 2307, 2313, 2314, 2322, 2327, 2329, 2330, 2341, 2354, 2355, 2356, 2357, 2358, 2359,
                                2360, 2361, 2364, 2365, 2366, 2367, 2368, 2369, 2370, 2395, 2396, 2326, 2328, 2384, 2385};
const QList<int> kDateFields = {2306, 2371, 2372, 2373, 2374, 2316};
const QList<int> kNumberFields = {2324, 2375, 2376, 2377, 2378, 2379};

// The default of a text field with the field-definition tokens spelled out
// in the user's language.
QString textDefault(QString d) {
    // The whole default is lowercased first, so the tokens match whatever case is stored, and any
    // other text shows in lowercase. "U_NAM" becomes the translated "< Log-in name >".
    d = d.toLower().trimmed();
    d.replace(QLatin1String("dsk_top"), core::Translate(QStringLiteral("< Desktop >")));
    d.replace(QLatin1String("u_fnam"), core::Translate(QStringLiteral("< Users full name >")));
    d.replace(QLatin1String("u_nam"), core::Translate(QStringLiteral("< Log-in name >")));
    d.replace(QLatin1String("u_wrk"), core::Translate(QStringLiteral("< Workstation >")));
    d.replace(QLatin1String("u_seg"), core::Translate(QStringLiteral("< Segregate >")));
    return d;
}

// A value of the field definitions as the lists show it: the kinds of entry
// ("pick", "simple", "fixed") and of copying ("off", "on") in the user's
// language; any other text (a field number to copy from, a laboratory's own
// kind) as it is stored. Only the field numbers are read back from the lists.
QString shownKind(const QString& value) {
    static const QStringList kinds = {QStringLiteral("pick"), QStringLiteral("simple"), QStringLiteral("fixed"),
                                      QStringLiteral("off"), QStringLiteral("on")};
    // Matches exactly, so callers lowercase and trim first; "Pick" would show unchanged.
    return kinds.contains(value) ? core::Translate(value) : value;
}

// Detaches the item without deleting it. The caller owns it until another list adopts it.
QTreeWidgetItem* takeRow(QTreeWidget* list, int row) { return list->takeTopLevelItem(row); }

// Copies only the column texts and the flags. The drag highlight, which dropOn clears first, and
// any other item data are not carried over.
QTreeWidgetItem* copyRow(const QTreeWidgetItem* item) {
    auto* c = new QTreeWidgetItem;
    for (int i = 0; i < ColumnCount; ++i) c->setText(i, item->text(i));
    c->setFlags(item->flags());
    return c;
}

} // namespace

// ["1234","1240"] gives "1234,1240", and an empty list gives an empty text.
QString joinFieldList(const QStringList& numbers) { return numbers.join(QLatin1Char(',')); }

QStringList splitFieldList(const QString& stored) {
    const QString t = stored.trimmed();
    // Empty or blank text gives no numbers, rather than the single empty number that
    // QString::split would return.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char(','));
}

// ---------------------------------------------------------------------------

FieldListView::FieldListView(bool reorderable, QWidget* parent) : QTreeWidget(parent), reorderable_(reorderable) {
    // A flat list with single-row selection and sorting off. Row order is whatever sortItems or a
    // drag last made it, and a header click does not sort by itself.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
}

QSize FieldListView::sizeHint() const {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Row height comes from the first row, or is the font height plus 4 when the list is empty.
    const int rowHeight = topLevelItemCount() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 4;
    // Three fields still ask for 6 rows and 25 fields for 10; the scroll bar covers the rest.
    const int rows = std::clamp(topLevelItemCount(), 6, 10);
    return QSize(header()->length() + 2 * frameWidth() + scrollBar,
                 header()->sizeHint().height() + rows * rowHeight + 2 * frameWidth() + scrollBar);
}

void FieldListView::clearTarget() {
    // The bounds check covers a target row removed since it was highlighted.
    if (targetRow_ >= 0 && targetRow_ < topLevelItemCount())
        for (int c = 0; c < columnCount(); ++c) topLevelItem(targetRow_)->setBackground(c, QBrush());
    targetRow_ = -1;
}

void FieldListView::dropOn(int draggedRow, int targetRow) {
    clearTarget();
    dragFlag_ = false;
    if (draggedRow < 0 || draggedRow >= topLevelItemCount() || targetRow < 0 || targetRow >= topLevelItemCount())
        return;
    QTreeWidgetItem* dragged = topLevelItem(draggedRow);
    QTreeWidgetItem* target = topLevelItem(targetRow);
    // Equal titles count as the same row, so dropping a row on itself, or on another row with its
    // title, does nothing.
    if (dragged->text(ColTitle) == target->text(ColTitle)) return;
    insertTopLevelItem(targetRow, copyRow(dragged));
    // The original moved down by one when the copy went in above it.
    delete takeTopLevelItem(draggedRow > targetRow ? draggedRow + 1 : draggedRow);
    // Dragging row 4 onto row 1 inserts the copy at 1 and deletes the original, now at 5, leaving
    // row 1 current. Dragging row 1 onto row 4 inserts the copy at 4 and deletes row 1, and the
    // copy slides to 3. A row moved down therefore lands just above its target.
    setCurrentItem(topLevelItem(draggedRow > targetRow ? targetRow : targetRow - 1));
    viewport()->update();
}

void FieldListView::mousePressEvent(QMouseEvent* e) {
    // The base handler runs first, so currentItem is already the clicked row when it is recorded
    // as the dragged one.
    QTreeWidget::mousePressEvent(e);
    if (!reorderable_ || e->button() != Qt::LeftButton) return;
    try {
        // dragRow_ is -1 only when the list has no current item, and then no drag starts.
        dragRow_ = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
        dragFlag_ = dragRow_ >= 0;
        pressed_ = true;
        moved_ = false;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.lv_SelectedFields_MouseDown"));
    }
}

void FieldListView::mouseMoveEvent(QMouseEvent* e) {
    // Unless a recorded row is held down, the move is the list's own. During a drag the base move
    // handling is skipped.
    if (!reorderable_ || !pressed_ || dragRow_ < 0) {
        QTreeWidget::mouseMoveEvent(e);
        return;
    }
    try {
        dragFlag_ = true;
        moved_ = true;
        clearTarget();
        // The row under the pointer is highlighted as the drop target. A pointer below the last
        // row leaves no target.
        if (QTreeWidgetItem* over = itemAt(e->position().toPoint())) {
            targetRow_ = indexOfTopLevelItem(over);
            for (int c = 0; c < columnCount(); ++c) over->setBackground(c, palette().highlight().color().lighter(160));
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.lv_SelectedFields_DragOver"));
    }
}

void FieldListView::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    if (!reorderable_ || e->button() != Qt::LeftButton) return;
    pressed_ = false;
    try {
        // A press and release without a move is an ordinary click and reorders nothing.
        if (dragFlag_ && moved_) {
            QTreeWidgetItem* over = itemAt(e->position().toPoint());
            // A release outside any row gives -1, which dropOn ignores.
            dropOn(dragRow_, over ? indexOfTopLevelItem(over) : -1);
        }
        // Reset on every release, so the next press starts with no drag.
        clearTarget();
        dragFlag_ = false;
        moved_ = false;
        dragRow_ = -1;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.lv_SelectedFields_DragDrop"));
    }
}

void FieldListView::focusOutEvent(QFocusEvent* e) {
    QTreeWidget::focusOutEvent(e);
    if (!reorderable_) return;
    // Losing focus mid-drag, for example to a message box or another window, ends the drag without
    // a drop, so a later release moves no row.
    clearTarget();
    dragFlag_ = false;
    pressed_ = false;
    dragRow_ = -1;
    viewport()->update();
}

// ---------------------------------------------------------------------------

PostCalFields::PostCalFields(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Each list is reached by its caption's Alt letter.
    auto* availableCaption = new QLabel(QStringLiteral("A&vailable fields"), this);
    v->addWidget(availableCaption);
    // Available fields are never reordered by dragging; their order comes only from sorting.
    lv_AvailableFields = new FieldListView(false, this);
    lv_AvailableFields->setObjectName(QStringLiteral("lv_AvailableFields"));
    availableCaption->setBuddy(lv_AvailableFields);
    v->addWidget(lv_AvailableFields, 1);

    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const char* name, QStyle::StandardPixmap icon, const char* tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QLatin1String(tip));
        b->setAutoRaise(false);
        buttons->addWidget(b);
        return b;
    };
    cmd_AddField = makeButton("cmd_AddField", QStyle::SP_ArrowDown, "Select a field");
    cmdDeleteField = makeButton("cmdDeleteField", QStyle::SP_ArrowUp, "Unselect a field");
    cmd_DeleteAll = makeButton("cmd_DeleteAll", QStyle::SP_DialogResetButton, "Unselect All fields");
    buttons->addStretch(1);
    v->addLayout(buttons);

    auto* selectedCaption = new QLabel(QStringLiteral("&Selected fields"), this);
    v->addWidget(selectedCaption);
    // Selected fields can be dragged into a new order, and that order is the one saved.
    lv_SelectedFields = new FieldListView(true, this);
    lv_SelectedFields->setObjectName(QStringLiteral("lv_SelectedFields"));
    selectedCaption->setBuddy(lv_SelectedFields);
    v->addWidget(lv_SelectedFields, 1);

    connect(cmd_AddField, &QToolButton::clicked, this, &PostCalFields::cmd_AddField_Click);
    connect(cmdDeleteField, &QToolButton::clicked, this, &PostCalFields::cmdDeleteField_Click);
    connect(cmd_DeleteAll, &QToolButton::clicked, this, &PostCalFields::cmd_DeleteAll_Click);
    // Clicking a header sorts the available list through availableHeaderClicked, even though
    // sorting is off in the view.
    lv_AvailableFields->header()->setSectionsClickable(true);
    connect(lv_AvailableFields->header(), &QHeaderView::sectionClicked, this, &PostCalFields::availableHeaderClicked);
    // Both lists' keys go through eventFilter: Enter moves a field across, Delete unselects it,
    // and F2 edits a title.
    lv_AvailableFields->installEventFilter(this);
    lv_SelectedFields->installEventFilter(this);
}

void PostCalFields::InitPost() {
    try {
        // Widths in twips of the original lists, at 15 twips a pixel.
        const int widths[ColumnCount] = {1800, 750, 800, 900, 900, 1000, 1600};
        const QStringList common = {QStringLiteral("Title"), QStringLiteral("Field Number"), QStringLiteral("Type"),
                                    QStringLiteral("Required"), QStringLiteral("Validated"), QStringLiteral("Copy from")};
        QStringList avail, sel;
        for (const QString& h : common) {
            avail << core::Translate(h);
            sel << core::Translate(h);
        }
        avail << core::Translate(QStringLiteral("Default value"));
        sel << core::Translate(QStringLiteral("Default Value"));
        lv_AvailableFields->setColumnCount(ColumnCount);
        lv_SelectedFields->setColumnCount(ColumnCount);
        lv_AvailableFields->setHeaderLabels(avail);
        lv_SelectedFields->setHeaderLabels(sel);
        for (int c = 0; c < ColumnCount; ++c) {
            // The designed width, or what the header needs in the language.
            for (QTreeWidget* list : {lv_AvailableFields, lv_SelectedFields}) {
                const QString header = list->headerItem()->text(c);
                const int need = list->header()->fontMetrics().horizontalAdvance(header) + 16;
                // Field Number's 750 twips give 50 pixels. A translated header measuring 80 pixels
                // with its 16-pixel margin gets 80 instead.
                list->setColumnWidth(c, std::max(widths[c] / 15, need));
            }
        }
        // Populate_CalFields ends with an ascending sort, so the first header click after it sorts
        // descending.
        availableOrder_ = Qt::AscendingOrder;
        Populate_CalFields();
        // Wider where a value needs it ("< Current Date >", a long title):
        // both lists take the wider of the two, so a field keeps its column
        // widths when it moves from one list to the other.
        for (int c = 0; c < ColumnCount; ++c) {
            int width = 0;
            for (QTreeWidget* list : {lv_AvailableFields, lv_SelectedFields})
                width = std::max({width, list->columnWidth(c), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c)});
            for (QTreeWidget* list : {lv_AvailableFields, lv_SelectedFields}) list->setColumnWidth(c, width);
        }
        // The dialog opens wide enough for the columns just set.
        for (QTreeWidget* list : {lv_AvailableFields, lv_SelectedFields}) list->updateGeometry();
        QApplication::processEvents();
    } catch (...) {
        // A failure is reported, and the lists stay as far as they got; the dialog still opens.
        core::reportCurrentError(QStringLiteral("Error in Subroutine InitPost"));
    }
}

void PostCalFields::Populate_CalFields() {
    // The calibration form's field set is shared. Its filter is cleared at the end and again in
    // the catch, so later users see it unfiltered.
    core::FieldSet& fields = core::calFormFields();
    try {
        // Built afresh, the stored list chosen again (after a save that
        // shows what another user stored meanwhile too).
        lv_AvailableFields->clear();
        lv_SelectedFields->clear();
        const QString titleCol = core::titleColumn();
        struct Group {
            const QList<int>* numbers;
            const char* type;
        };
        const Group groups[] = {{&kTextFields, "Text"}, {&kDateFields, "Date"}, {&kNumberFields, "Number"}};
        for (const Group& g : groups) {
            QStringList terms;
            // One OR filter per group, such as "fldnum = '1' OR fldnum = '2'", so each pass sees
            // only that group's rows.
            for (int n : *g.numbers) terms << QStringLiteral("fldnum = '%1'").arg(n);
            fields.setFilter(terms.join(QStringLiteral(" OR ")));
            const QString type = QLatin1String(g.type);
            for (int r = 0; r < fields.rowCount(); ++r) {
                const QString scopy = fields.text(r, QStringLiteral("scopy"));
                // Date and Number fields are listed only when their scopy is exactly "OFF"; Text
                // fields always are.
                if (type != QLatin1String("Text") && scopy != QLatin1String("OFF")) continue;
                auto* item = new QTreeWidgetItem;
                item->setText(ColTitle, fields.text(r, titleCol));
                item->setText(ColNumber, fields.text(r, QStringLiteral("fldnum")).trimmed());
                item->setText(ColType, core::Translate(type));
                // "Y", the mark of a required field, as the language writes it.
                item->setText(ColRequired, fields.text(r, QStringLiteral("ireq")) == QLatin1String("Y")
                                               ? core::Translate(QStringLiteral("Y"))
                                               : QString());
                if (type == QLatin1String("Text")) {
                    const QString v = fields.text(r, QStringLiteral("validation")).toLower();
                    // A validation of "never" or "none" shows blank, and other kinds go through
                    // shownKind.
                    item->setText(ColValidated,
                                  v == QLatin1String("never") || v == QLatin1String("none") ? QString() : shownKind(v));
                }
                item->setText(ColCopy, shownKind(scopy.toLower().trimmed()));
                const QString def = fields.text(r, QStringLiteral("idefault"));
                // Text defaults have their tokens spelled out. A Date default of "99/99/99" in any
                // case shows the translated "< Current Date >", and Number defaults show as
                // stored.
                if (type == QLatin1String("Text")) item->setText(ColDefault, textDefault(def));
                else if (type == QLatin1String("Date"))
                    item->setText(ColDefault, def.toLower() == QLatin1String("99/99/99")
                                                  ? core::Translate(QStringLiteral("< Current Date >"))
                                                  : def);
                else item->setText(ColDefault, def);
                lv_AvailableFields->addTopLevelItem(item);
            }
        }
        // The stored order becomes the selected list's order, since each field found is appended
        // in turn. A number that is not available, or repeats one already moved, finds no row and
        // is skipped.
        for (const QString& number : splitFieldList(core::appOptions().SaveFormFields)) {
            for (int r = 0; r < lv_AvailableFields->topLevelItemCount(); ++r) {
                if (lv_AvailableFields->topLevelItem(r)->text(ColNumber) == number) {
                    lv_AvailableFields->setCurrentItem(lv_AvailableFields->topLevelItem(r));
                    // Goes through the add button's command, so the moved row and the next current
                    // row follow the same rules as a click.
                    cmd_AddField_Click();
                    break;
                }
            }
        }
        // The available list always ends sorted ascending by field number.
        sortAvailableByNumber();
        fields.setFilter(QString());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Populate_CalFields"),
                                 QStringLiteral("An error occured while building a list of fields"));
        try { fields.setFilter(QString()); } catch (...) {}
    }
}

void PostCalFields::sortAvailableByNumber() {
    // Sorts on the number column's text. It runs after every move back, so returned fields land in
    // number order.
    lv_AvailableFields->sortItems(ColNumber, Qt::AscendingOrder);
    availableOrder_ = Qt::AscendingOrder;
}

void PostCalFields::availableHeaderClicked(int column) {
    // The order flips on each click whatever column is clicked. After ascending by Title, a click
    // on Type sorts Type descending.
    availableOrder_ = availableOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    lv_AvailableFields->sortItems(column, availableOrder_);
}

void PostCalFields::cmd_AddField_Click() {
    try {
        // There is nothing to add from an empty list.
        if (lv_AvailableFields->topLevelItemCount() == 0) return;
        QTreeWidgetItem* cur = lv_AvailableFields->currentItem();
        // Without a current row, the first row is taken.
        const int row = cur ? lv_AvailableFields->indexOfTopLevelItem(cur) : 0;
        QTreeWidgetItem* item = takeRow(lv_AvailableFields, row);
        // New selections are appended, so they are saved after those already chosen.
        lv_SelectedFields->addTopLevelItem(item);
        if (lv_AvailableFields->topLevelItemCount() > 0) {
            // The current row keeps its index, or becomes the new last row: taking row 4 of 5 rows
            // leaves 4 rows with row 3 current.
            const int next = std::min(row, lv_AvailableFields->topLevelItemCount() - 1);
            lv_AvailableFields->setCurrentItem(lv_AvailableFields->topLevelItem(next));
            // Focus is set only when the list is shown, since Populate_CalFields calls this while
            // the dialog may not be visible yet.
            if (lv_AvailableFields->isVisible()) lv_AvailableFields->setFocus();
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.cmd_AddField_Click"));
    }
}

void PostCalFields::cmdDeleteField_Click() {
    try {
        if (lv_SelectedFields->topLevelItemCount() > 0) {
            QTreeWidgetItem* cur = lv_SelectedFields->currentItem();
            const int row = cur ? lv_SelectedFields->indexOfTopLevelItem(cur) : 0;
            // A returned field goes to the end of the available list, and the sort below puts it
            // in number order.
            lv_AvailableFields->addTopLevelItem(takeRow(lv_SelectedFields, row));
            if (lv_SelectedFields->topLevelItemCount() > 0) {
                const int next = std::min(row, lv_SelectedFields->topLevelItemCount() - 1);
                lv_SelectedFields->setCurrentItem(lv_SelectedFields->topLevelItem(next));
                lv_SelectedFields->setFocus();
            }
        }
        // Sorts even when nothing was selected, which also replaces any order a header click made.
        sortAvailableByNumber();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.cmdDeleteField_Click"));
    }
}

void PostCalFields::cmd_DeleteAll_Click() {
    try {
        while (lv_SelectedFields->topLevelItemCount() > 0)
            lv_AvailableFields->addTopLevelItem(takeRow(lv_SelectedFields, 0));
        sortAvailableByNumber();
        if (lv_AvailableFields->topLevelItemCount() > 0) {
            lv_AvailableFields->setCurrentItem(lv_AvailableFields->topLevelItem(0));
            lv_AvailableFields->setFocus();
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.cmd_DeleteAll_Click"));
    }
}

bool PostCalFields::eventFilter(QObject* o, QEvent* e) {
    // Only key presses are handled here; every other event passes straight through.
    if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == lv_AvailableFields) {
        if (enter) {
            cmd_AddField_Click();
            // Returning true consumes the key, so the list's own Enter handling does not also run.
            return true;
        }
        if (k->key() == Qt::Key_F2) {
            try {
                if (QTreeWidgetItem* cur = lv_AvailableFields->currentItem()) {
                    // A row becomes editable only from F2 on. The edit changes only the shown
                    // title, while saving reads the number column.
                    cur->setFlags(cur->flags() | Qt::ItemIsEditable);
                    lv_AvailableFields->editItem(cur, ColTitle);
                }
            } catch (...) {
                core::reportCurrentError(QStringLiteral("Tessaly.frm_Options.lv_AvailableFields_KeyDown"));
            }
            return true;
        }
    } else if (o == lv_SelectedFields) {
        // Enter and Delete both unselect the current field.
        if (enter || k->key() == Qt::Key_Delete) {
            cmdDeleteField_Click();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Returns the numbers in on-screen order, which after dragging is the saved order.
QStringList PostCalFields::selectedNumbers() const {
    QStringList out;
    for (int r = 0; r < lv_SelectedFields->topLevelItemCount(); ++r)
        out << lv_SelectedFields->topLevelItem(r)->text(ColNumber);
    return out;
}

QStringList PostCalFields::availableNumbers() const {
    QStringList out;
    for (int r = 0; r < lv_AvailableFields->topLevelItemCount(); ++r)
        out << lv_AvailableFields->topLevelItem(r)->text(ColNumber);
    return out;
}

// Selected rows 1240 then 1234 give "1240,1234". No selected rows give an empty text, which
// splitFieldList reads back as no fields.
QString PostCalFields::selectedFieldList() const { return joinFieldList(selectedNumbers()); }

} // namespace tsl::shell
