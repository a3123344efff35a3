/*
 * A modal dialog in which the user composes a results view from the columns of the results table,
 * reading only that table's catalogue from the database. The constructor builds the name box, OK
 * and Cancel, the public-use and show-checked boxes and a column list over a BuilderColumns model,
 * then fills the list from the catalogue. The popup menu's find, check-all, uncheck-all and sort
 * entries act on that model. OK checks the entries against existingNames_, composes the view's SQL
 * from the model's lines and keeps a ViewRecord in result_ before accepting; Cancel clears
 * result_. ask runs the dialog and hands result_ back.
 */
#include "viewer/ui/frm_view_builder.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/cell_entry.h"
#include "platform/ui/entry_box.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "viewer/ui/viewer_look.h"
#include "schema/own_tables.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace tsl::viewer {

namespace {

// A name box takes at once (pasted or dropped) what typing takes: any text
// on one line, but no tab or other control character, one of which holds
// the fields of a view record apart.
void typedOnly(QLineEdit* e) {
    platform::takeOnlyOneLine(e);
}

// The editor of a column's own name (F2) is such a box.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The default editor is kept; only a QLineEdit gets the one-line rule, and any other kind of
    // editor is returned as it is.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) typedOnly(e);
        return w;
    }
};

} // namespace

// A function-local static: one text shared by every builder dialog for the whole run, empty until
// the first Find stores an answer.
QString& frm_View_Builder::LastSearchText() {
    static QString text;
    return text;
}

frm_View_Builder::frm_View_Builder(const QStringList& existingNames, QWidget* parent)
    : QDialog(parent), existingNames_(existingNames) {
    setObjectName(QStringLiteral("frm_View_Builder"));
    setWindowTitle(QStringLiteral("View Builder..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Made before the list view, which takes it as its model further down.
    columns_ = new BuilderColumns(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(tw(120), tw(120), tw(120), tw(60));
    grid->setHorizontalSpacing(tw(150));
    grid->setVerticalSpacing(4);
    lbl_ViewName = blueLabel("lbl_ViewName", "View Name", this);
    tb_ViewName = new QLineEdit(this);
    tb_ViewName->setObjectName(QStringLiteral("tb_ViewName"));
    tb_ViewName->installEventFilter(this);
    // No longer than the stored name holds, typed or pasted.
    tb_ViewName->setMaxLength(schema::ownColumnSize(schema::OwnTable::Viewers, QStringLiteral("View_Name")));
    typedOnly(tb_ViewName);
    platform::sayKeysPastLength(tb_ViewName);
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // "Show &checked" has C.
    CancelButton = new QPushButton(QStringLiteral("Ca&ncel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    chkPublicUse = new QCheckBox(QStringLiteral("&Allow public use"), this);
    chkPublicUse->setObjectName(QStringLiteral("chkPublicUse"));
    // A new view is public unless the user unticks this; OK reads it into the record's isPublic.
    chkPublicUse->setChecked(true);
    chk_ShowChecked = new QCheckBox(QStringLiteral("Show &checked"), this);
    chk_ShowChecked->setObjectName(QStringLiteral("chk_ShowChecked"));
    lbl_Columns = blueLabel("lbl_Columns", "Columns", this);

    Full_ListView = new QTreeView(this);
    Full_ListView->setObjectName(QStringLiteral("Full_ListView"));
    Full_ListView->setModel(columns_);
    // Parented to the view, so the delegate is deleted along with it.
    Full_ListView->setItemDelegate(new NameDelegate(Full_ListView));
    Full_ListView->setRootIsDecorated(false);
    Full_ListView->setItemsExpandable(false);
    Full_ListView->setUniformRowHeights(true);
    Full_ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A column's name is typed over by a key and edited by F2 or a
    // double-click, as every grid's cell is; the space bar ticks its line.
    Full_ListView->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::DoubleClicked);
    platform::editCellsByTheRule(Full_ListView);
    Full_ListView->setDragEnabled(true);
    Full_ListView->setAcceptDrops(true);
    Full_ListView->setDropIndicatorShown(true);
    Full_ListView->setDragDropMode(QAbstractItemView::DragDrop);
    // With overwrite mode on, a drop lands on a line rather than between two; what a copy dropped
    // there does to the lines is up to BuilderColumns.
    Full_ListView->setDefaultDropAction(Qt::CopyAction);
    Full_ListView->setDragDropOverwriteMode(true);
    Full_ListView->header()->setSectionsMovable(false);
    Full_ListView->header()->setStretchLastSection(false);
    Full_ListView->header()->resizeSection(0, tw(3500));
    Full_ListView->setContextMenuPolicy(Qt::CustomContextMenu);

    platform::setBoxCaption(tb_ViewName, lbl_ViewName);
    grid->addWidget(lbl_ViewName, 0, 0);
    grid->addWidget(tb_ViewName, 1, 0);
    grid->addWidget(OKButton, 1, 1);
    grid->addWidget(CancelButton, 2, 1);
    grid->addWidget(chkPublicUse, 3, 0);
    grid->addWidget(chk_ShowChecked, 3, 1);
    grid->addWidget(lbl_Columns, 4, 0);
    grid->addWidget(Full_ListView, 5, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);

    mnuPopup = new QMenu(QStringLiteral("Popup"), this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    // Makes one popup entry with its object name and text, connected to a slot of this dialog.
    auto item = [this](const char* name, const char* text, void (frm_View_Builder::*slot)()) {
        QAction* a = mnuPopup->addAction(QLatin1String(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    item("mnuFind", "Find", &frm_View_Builder::mnuFind_Click);
    mnuPopup->addSeparator();
    item("mnuSelectAll", "Select All", &frm_View_Builder::mnuSelectAll_Click);
    item("mnuDeSelect", "De-Select all", &frm_View_Builder::mnuDeSelect_Click);
    mnuPopup->addSeparator();
    item("mnuSortAsc", "Sort Ascending", &frm_View_Builder::mnuSortAsc_Click);
    item("mnuSortDesc", "Sort Descending", &frm_View_Builder::mnuSortDesc_Click);

    connect(OKButton, &QPushButton::clicked, this, &frm_View_Builder::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_View_Builder::CancelButton_Click);
    connect(chk_ShowChecked, &QCheckBox::clicked, this, &frm_View_Builder::chk_ShowChecked_Click);
    // The point comes in viewport coordinates and is mapped to the screen for popup; a failure is
    // reported under the list's name.
    connect(Full_ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        try {
            mnuPopup->popup(Full_ListView->viewport()->mapToGlobal(at));
        } catch (const std::exception&) {
            core::reportCurrentError(QStringLiteral("frm_View_Builder.full_ListView_MouseDown"));
        }
    });
    // Toggling a line's check box makes it the current line.
    connect(columns_, &BuilderColumns::lineChecked, this,
            [this](int row) { Full_ListView->setCurrentIndex(columns_->index(row)); });

    // The load.
    core::SetMyIcon(this);
    // The width starts fixed at 4875 twips; the height is at least 4200 twips, or three quarters
    // of the primary screen's free height when that is more (a free height of 1000 pixels gives
    // 750).
    setFixedWidth(tw(4875));
    setMinimumHeight(tw(4200));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(width(), qMax(tw(4200), int(screen->availableGeometry().height() * 0.75)));
    if (core::globals().CurrentLanguage != QLatin1String("english")) core::TranslateFormToLocal(this);
    // Wider than designed where a language's captions need it.
    setFixedWidth(std::max(tw(4875), layout()->minimumSize().width()));
    // Filled last, once the layout and the translated captions are in place.
    Populate_FullView();
}

// The dialog lives on the stack, so its result is read and returned by value before it is
// destroyed at return.
std::optional<ViewRecord> frm_View_Builder::ask(const QStringList& existingNames, QWidget* parent) {
    frm_View_Builder dlg(existingNames, parent);
    platform::prompter().exec(dlg);
    return dlg.result();
}

void frm_View_Builder::Populate_FullView() {
    try {
        // On failure the error is reported and fill is not called, so the list keeps the lines it
        // had (none at construction).
        const QStringList catalogue = core::mainConnection()->columns(QStringLiteral("results"));
        columns_->fill(catalogue);
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("frm_View_Builder.Populate_FullView"));
    }
}

// Ticking narrows the list to the checked lines; unticking reads the catalogue again and fills the
// list anew through Populate_FullView.
void frm_View_Builder::chk_ShowChecked_Click() {
    if (chk_ShowChecked->isChecked()) columns_->keepChecked();
    else Populate_FullView();
}

void frm_View_Builder::mnuFind_Click() {
    try {
        QInputDialog box(this);
        box.setWindowTitle(core::Translate(QStringLiteral("Search")));
        box.setLabelText(core::Translate(QStringLiteral("Enter search string")));
        box.setInputMode(QInputDialog::TextInput);
        box.setTextValue(LastSearchText());
        // A cancelled box and an empty answer both give empty text, which ends here and leaves the
        // remembered search text unchanged.
        const QString answer = platform::prompter().exec(box) == QDialog::Accepted ? box.textValue() : QString();
        if (answer.isEmpty()) return;
        LastSearchText() = answer;
        // A negative row means no line matched; how a line is matched is BuilderColumns' rule.
        const int row = columns_->find(answer);
        if (row < 0) {
            platform::MessageRequest r;
            r.text = core::Translate(QStringLiteral("Cannot find")) + QStringLiteral(" '") + answer + QLatin1Char('\'');
            r.title = QStringLiteral("Tessaly");
            platform::prompter().message(r, this);
            return;
        }
        // The line found becomes the current one as well as the highlighted
        // one: Space and F2 act on it, not on the line last clicked.
        const QModelIndex at = columns_->index(row);
        Full_ListView->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        Full_ListView->scrollTo(at);
        Full_ListView->setFocus();
    } catch (const std::exception&) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_View_Builder.mnuFind_Click"));
    }
}

void frm_View_Builder::mnuSelectAll_Click() { columns_->checkAll(true); }
void frm_View_Builder::mnuDeSelect_Click() { columns_->checkAll(false); }
void frm_View_Builder::mnuSortAsc_Click() { columns_->sortByText(true); }
void frm_View_Builder::mnuSortDesc_Click() { columns_->sortByText(false); }

void frm_View_Builder::OKButton_Click() {
    // Cleared first, so that OK refused by a check below leaves no view behind.
    result_.reset();
    // Each problem keeps the dialog open and puts the focus where it can be mended; which problem
    // is found first is checkBuilderEntries' order.
    switch (checkBuilderEntries(tb_ViewName->text(), columns_->lines(), existingNames_)) {
    case BuilderProblem::NoName:
        core::sMsgBox(QStringLiteral("Please enter a view name"), 0, QString());
        tb_ViewName->setFocus();
        return;
    case BuilderProblem::NoColumn:
        core::sMsgBox(QStringLiteral("One or more results columns must be selected."), 64, QStringLiteral("Notice:"));
        Full_ListView->setFocus();
        return;
    case BuilderProblem::NameTaken:
        core::sMsgBox(QStringLiteral("The View name conflicts with an existing name"), 64, QStringLiteral("Notice:"));
        tb_ViewName->setFocus();
        return;
    case BuilderProblem::None: break;
    }
    // The new record starts dirty and unsaved, owned by the login user; its SQL is composed from
    // the model's lines as they stand at OK.
    ViewRecord r;
    r.dirty = true;
    r.saved = false;
    r.owner = core::session().LoginUser;
    r.isPublic = chkPublicUse->isChecked();
    r.name = tb_ViewName->text();
    r.sql = composeBuilderSql(columns_->lines());
    result_ = r;
    accept();
}

void frm_View_Builder::CancelButton_Click() {
    result_.reset();
    reject();
}

// The selection is queued, so it runs after the line edit's own focus and mouse handling, which
// would otherwise move the cursor and undo it; 0 to 100 selects the whole text when it is at most
// 100 characters. The event still goes on to the base filter.
bool frm_View_Builder::eventFilter(QObject* o, QEvent* e) {
    // The name box selects its text when it gets the focus.
    if (o == tb_ViewName && e->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(tb_ViewName, [this] { tb_ViewName->setSelection(0, 100); }, Qt::QueuedConnection);
    return QDialog::eventFilter(o, e);
}

} // namespace tsl::viewer
