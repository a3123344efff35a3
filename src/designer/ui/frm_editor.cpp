#include "designer/ui/frm_editor.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/row_chooser.h"
#include "core/ui/window_services.h"
#include "datasheet/exchange.h"
#include "datasheet/store.h"
#include "designer/cell_rules.h"
#include "designer/examples.h"
#include "designer/ui/designer_pictures.h"
#include "designer/ui/instruction_panel.h"
#include "designer/ui/wizard_panels.h"
#include "library/ui/frm_Save_DS.h"
#include "platform/ui/work_area.h"
#include "platform/prompter.h"
#include "platform/ui/grid_focus.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "worksheet/ws_text.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsl::designer {

using namespace ds;
using core::Translate;
using ws::twipsToPixels;

namespace {

const QColor kToggleDown(255, 128, 128);
const QColor kListBack(255, 192, 192);

// Window sizes in twips.
constexpr int WindowWidth = 12990;
constexpr int TransducerWidth = 14895;
constexpr int MinimumHeight = 4095;
constexpr int ToolbarHeight = 870;

bool navigationKey(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
    }
}

// The character a key event types: Backspace as character 8; nothing for
// keys that type no printable character.
std::optional<QChar> typedChar(const QKeyEvent* k) {
    if (k->key() == Qt::Key_Backspace) return Backspace;
    const QString t = k->text();
    if (t.size() != 1 || !t.at(0).isPrint()) return std::nullopt;
    return t.at(0);
}

} // namespace

// ---------------------------------------------------------------------------
// The clipboard and the grid's caret for the exchange commands.

class frm_Editor::Exchange : public ExchangeView {
public:
    explicit Exchange(frm_Editor& w) : w_(w) {}
    void gridCaretToStart() override {
        if (CellEditor* e = w_.Grid->openEditor()) {
            e->deselect();
            e->setCursorPosition(0);
        }
    }
    bool transducerChecked(const DatasheetEditor&) override { return w_.chk_Transducer->isChecked(); }
    void rebindGrid() override { w_.Grid->rebind(); }

private:
    frm_Editor& w_;
};

// ---------------------------------------------------------------------------
// The test-type list

TestTypeList::TestTypeList(frm_Editor& owner, QWidget* parent) : QListWidget(parent), owner_(owner) {
    setObjectName(QStringLiteral("lb_Test_Types"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = palette();
    p.setColor(QPalette::Base, kListBack);
    setPalette(p);
    setFrameShape(QFrame::Box);
}

bool TestTypeList::event(QEvent* e) {
    // Tab chooses, as Enter does, instead of moving the focus on.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QListWidget::event(e);
}

void TestTypeList::keyPressEvent(QKeyEvent* e) {
    Designer& d = owner_.designer_;
    try {
        switch (listKey(e->key())) {
        case ListKeyAction::Choose: d.lb_Test_Types_Choose(currentRow()); return;
        case ListKeyAction::Restore:
            setCurrentRow(d.PreviousTestType);
            d.lb_Test_Types_Escape();
            return;
        case ListKeyAction::Left: d.lb_Test_Types_Left(); return;
        case ListKeyAction::Right: d.lb_Test_Types_Right(); return;
        case ListKeyAction::None: break;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.lb_Test_Types_KeyDown"));
        return;
    }
    QListWidget::keyPressEvent(e);
}

void TestTypeList::mouseReleaseEvent(QMouseEvent* e) {
    QListWidget::mouseReleaseEvent(e);
    owner_.designer_.lb_Test_Types_MouseUp(currentRow());
}

void TestTypeList::focusInEvent(QFocusEvent* e) {
    QListWidget::focusInEvent(e);
    owner_.designer_.lb_Test_Types_GotFocus();
}

void TestTypeList::focusOutEvent(QFocusEvent* e) {
    QListWidget::focusOutEvent(e);
    if (isVisible()) owner_.designer_.lb_Test_Types_LostFocus();
}

// ---------------------------------------------------------------------------
// The window

frm_Editor::frm_Editor(QWidget* parent) : QDialog(parent), exchange_(std::make_unique<Exchange>(*this)) {
    setObjectName(QStringLiteral("frm_Editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    popupMenu = [](QMenu* m, const QPoint& at) { m->popup(at); };
    keyState = [] { return QGuiApplication::queryKeyboardModifiers(); };

    auto* lay = new QVBoxLayout(this);
    const int side = twipsToPixels(60);
    lay->setContentsMargins(side, 0, side, twipsToPixels(40));
    lay->setSpacing(0);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    lay->setMenuBar(menuBar);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Toolbar"));
    buildToolbar(bar);
    lay->addWidget(bar);
    // The two lines under the toolbar.
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lay->addWidget(line);
    lay->addSpacing(twipsToPixels(960 - ToolbarHeight - 30));

    // The panels open here, one at a time, and push the grid down.
    auto panel = [&](const char* name, int heightTwips) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFixedHeight(twipsToPixels(heightTwips));
        f->setAutoFillBackground(true);
        f->hide();
        lay->addWidget(f);
        return f;
    };
    f_Spec_Wizard = panel("f_Spec_Wizard", 1575);
    f_TransWiz = panel("f_TransWiz", 2235);
    f_Document = panel("f_Document", 1755);
    testWizard = new TestWizard(*this, f_Spec_Wizard);
    transWizard = new TransducerWizard(*this, f_TransWiz);
    instructionPanel = new InstructionPanelUi(*this, f_Document);

    Grid = new StepGrid(designer_, this);
    lay->addWidget(Grid, 1);
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    Grid->stepDelegate().setKeyRoutine(this);
    // Tab and Enter go from cell to cell; Ctrl+Tab and Ctrl+Shift+Tab leave
    // the grid for the window's other controls, once the cell may be left
    // (its checks passed, its edit written).
    platform::leaveWithCtrlTab(Grid, [this](bool forward) {
        if (!leaveCurrentCell()) return;
        skipLeaveCheck_ = true;
        platform::focusPastView(Grid, forward);
        skipLeaveCheck_ = false;
    });
    connect(&Grid->stepDelegate(), &StepDelegate::editorTextEdited, this, [this] { designer_.Grid_Change(); });
    // A number cell holds a "." typed where the numbers take "," (and the
    // other way round), marked, until it is mended: no number joins its
    // digits and none takes it for the separator. So does it a sign it
    // refuses (a second separator, one in the resolution's whole number):
    // `3,0,9` is never 3,09, nor `100.02` 10002 places.
    connect(&Grid->stepDelegate(), &StepDelegate::editorOpened, this, [this](CellEditor* e, const QModelIndex& index) {
        const int row = index.row();
        const int col = e->column();
        const CellRule rule = cellRule(col, ruleType(designer_.steps(), row));
        if (rule != CellRule::Number && rule != CellRule::InputValue && rule != CellRule::Digits) return;
        platform::holdOtherDecimalSign(
            e, [] { return core::globals().DecimalSymbol; },
            [this, row, col](QChar key, const QString& text, int, int length) {
                return filterChar(col, ruleType(designer_.steps(), row), key, text, length,
                                  core::globals().DecimalSymbol) == CharVerdict::Accept;
            },
            [this, col] { return cellRuleText(col); });
    });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                // The list belongs to the Type cell it was opened on: the
                // cursor leaving that cell shuts it, writing nothing.
                if (lb_Test_Types->isVisible() && !designer_.testTypeListBelongsTo(cur.row(), cur.column()))
                    hideTestTypeList();
                // Grid_RowColChange: the Test Type cell opens the list; the
                // grid reading its steps again and putting the cursor back
                // where it stood is no move of the user's.
                if (cur.isValid() && cur.column() == Col::TestType && !lb_Test_Types->isVisible() &&
                    !Grid->rebinding())
                    designer_.PopupTestTypelistBox();
            });
    connect(Grid, &StepGrid::typeColumnResized, this,
            [this](int w) { lb_Test_Types->setFixedWidth(testTypeListWidth(w)); });
    connect(Grid, &StepGrid::rowsResized, this, [this] { hideTestTypeList(); });
    // A click in the gutter left of the rows (not on an edge, which sets the
    // rows' height) selects that row.
    connect(Grid->verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) { rowGutterPressed(row); });

    lb_Test_Types = new TestTypeList(*this, this);
    lb_Test_Types->hide();

    buildMenus();
    bindCommands();

    designer_.setWindow(this);
    designer_.editor().setRowChooser(core::gridRowChooser(this));
    designer_.editor().setSaveDialog(library::saveDialog(this));
    Form_Load();
}

frm_Editor::~frm_Editor() {
    // Leaving the screen moves the focus, and an open cell editor would then
    // write its text through the grid into the designer, which the base
    // class's destructor would find already gone. Leave while everything is
    // still here, dropping a cell that was never committed.
    disconnect(&Grid->stepDelegate(), nullptr, Grid, nullptr);
    hide();
    if (busy_) QApplication::restoreOverrideCursor();
    designer_.setWindow(nullptr);
}

void frm_Editor::buildToolbar(QWidget* bar) {
    bar->setFixedHeight(twipsToPixels(ToolbarHeight));
    struct Button {
        QToolButton** slot;
        const char* name;
        const char* caption;
        const char* tip;
        int left, width;
        bool toggle;
    };
    const Button buttons[] = {
        {&cmd_OpenDS, "cmd_OpenDS", "&Open", "Load Datasheet", 60, 720, false},
        {&cmd_CheckDS, "cmd_CheckDS", "&Check", "Be sure datasheet values are OK", 840, 720, false},
        {&cmd_Save_Procedure, "cmd_Save_Procedure", "&Save", "Save Datasheet", 1620, 720, false},
        {&cmd_Info, "cmd_Info", "&Info", "Datasheet Information", 2400, 900, false},
        {&chk_Transducer, "chk_Transducer", "Transd&ucer", "Transducer/Transmitter mode", 3360, 1200, true},
        {&chk_Wizard, "chk_Wizard", "&Wizard", "Test Wizard", 4560, 1200, true},
        {&chk_Instructions, "chk_Instructions", "I&nstructions", "Instructions Wizard", 5760, 1200, true},
        {&cmd_Append_Line, "cmd_Append_Line", "&Append", "Add Row", 7020, 780, false},
        {&cmd_Insert_line, "cmd_Insert_line", "Inse&rt", "Insert Row", 7800, 780, false},
        {&cmd_DupLine, "cmd_DupLine", "Co&py", "Duplicate Row", 8580, 780, false},
        {&cmd_Mult, "cmd_Mult", "&Multiply", "Duplicate Row * 10", 9360, 780, false},
        {&cmd_Delete_line, "cmd_Delete_line", "&Delete", "Delete Row", 10140, 780, false},
        {&Command2, "Command2", "Delete A&ll", "Delete all rows", 10920, 960, false},
    };
    // The buttons stand where the layout puts them; a caption that needs more
    // room (in another language) widens its button and moves the rest on.
    int shift = 0;
    for (const Button& b : buttons) {
        auto* t = new QToolButton(bar);
        t->setObjectName(QString::fromLatin1(b.name));
        t->setText(Translate(QString::fromLatin1(b.caption)));
        t->setToolTip(Translate(QString::fromLatin1(b.tip)));
        t->setIcon(buttonPicture(QString::fromLatin1(b.name)));
        t->setIconSize(QSize(28, 28));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setCheckable(b.toggle);
        t->setAutoFillBackground(true);
        const QFontMetrics fm(t->font());
        QString shown = t->text();
        shown.remove(QLatin1Char('&'));
        const int width = std::max(twipsToPixels(b.width), fm.horizontalAdvance(shown) + 10);
        t->setGeometry(twipsToPixels(b.left) + shift, twipsToPixels(30), width, twipsToPixels(800));
        shift += width - twipsToPixels(b.width);
        *b.slot = t;
    }
    bar->setMinimumWidth(Command2->geometry().right() + 4);
    cmd_CheckDS->setEnabled(false);
}

void frm_Editor::buildMenus() {
    auto item = [this](QMenu* m, const char* name, const char* caption, const QKeySequence& key = {}) {
        QAction* a = m->addAction(Translate(QString::fromLatin1(caption)));
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    mnuFile = menuBar->addMenu(Translate(QStringLiteral("&File")));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNewDS = item(mnuFile, "mnuNewDS", "&New");
    mnuOpen = item(mnuFile, "mnuOpen", "&Open Datasheet", QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFile->addSeparator();
    mnuSave = item(mnuFile, "mnuSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAs = item(mnuFile, "mnuSaveAs", "Save Datasheet &As...");
    mnuFile->addSeparator();
    mnuImportDatasheet = item(mnuFile, "mnuImportDatasheet", "&Import Datasheet");
    mnuExportDatasheet = item(mnuFile, "mnuExportDatasheet", "&Export Datasheet");
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", "&Close");
    // The two hidden items: not in the menu, their shortcuts act in the window.
    mnuClear = new QAction(Translate(QStringLiteral("&Clear Datasheet")), this);
    mnuClear->setObjectName(QStringLiteral("mnuClear"));
    mnuClear->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction(mnuClear);
    mnuCheck = new QAction(Translate(QStringLiteral("&Check Datasheet")), this);
    mnuCheck->setObjectName(QStringLiteral("mnuCheck"));
    mnuCheck->setShortcut(QKeySequence(Qt::Key_F9));
    addAction(mnuCheck);

    mnuTools = menuBar->addMenu(Translate(QStringLiteral("&Tools")));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuAutoRenumber = item(mnuTools, "mnuAutoRenumber", "&Auto-Renumber");
    mnuAutoRenumber->setCheckable(true);
    mnuTools->addSeparator();
    mnuTestStepFormat = item(mnuTools, "mnuTestStepFormat", "Test Step &Format");
    mnuRenumber = item(mnuTools, "mnuRenumber", "&Re-Number");
    mnuTools->addSeparator();
    mnuCopyDS = item(mnuTools, "mnuCopyDS", "&Copy Datasheet");
    mnuPasteDS = item(mnuTools, "mnuPasteDS", "&Paste Datasheet");

    // Symbols: only ever a pop-up menu, never on the menu bar.
    mnuSymbols = new QMenu(QStringLiteral("Symbols"), this);
    mnuSymbols->setObjectName(QStringLiteral("mnuSymbols"));
    mnuPlusMinus = item(mnuSymbols, "mnuPlusMinus", "");
    mnuPlusMinus->setText(QString(QChar(0x00B1)));
    mnuDegrees = item(mnuSymbols, "mnuDegrees", "");
    mnuDegrees->setText(QString(QChar(0x00B0)) + QLatin1Char('X'));
    mnuSymbol_micro = item(mnuSymbols, "mnuSymbol_micro", "");
    mnuSymbol_micro->setText(QString(QChar(0x00B5)));
    const QChar powers[3] = {QChar(0x00B9), QChar(0x00B2), QChar(0x00B3)};
    for (int i = 0; i < 3; ++i) {
        mnuPower[size_t(i)] = item(mnuSymbols, "mnuPower", "");
        mnuPower[size_t(i)]->setObjectName(QStringLiteral("mnuPower%1").arg(i));
        mnuPower[size_t(i)]->setText(QLatin1Char('X') + QString(powers[i]));
    }

    mnuExamples = menuBar->addMenu(Translate(QStringLiteral("&Examples")));
    mnuExamples->setObjectName(QStringLiteral("mnuExamples"));
    const char* examples[7][2] = {{"mnu_4_LineDatasheet", "&4 Line Datasheet"},
                                  {"mnu_Example_TestTypes", "&Test Types"},
                                  {"mnu_Example_DMM", "&Drevant 7Q31 DMM"},
                                  {"mnu_Example_PressureGage", "&Pressure Gauge"},
                                  {"mnu_Example_Ammeter", "&Ammeter"},
                                  {"mnu_Example_Micrometer", "&Micrometer"},
                                  {"mnu_Example_Transducer", "T&C to mA Transmitter"}};
    for (int i = 0; i < 7; ++i) {
        if (i == 2) mnuExamples->addSeparator()->setObjectName(QStringLiteral("SepTT"));
        mnuExample[size_t(i)] = item(mnuExamples, examples[i][0], examples[i][1]);
    }
}

void frm_Editor::bindCommands() {
    Designer& d = designer_;
    // A command works on what the user sees: the text still being typed in a
    // cell is written and its editor closed first (the toolbar buttons and
    // the menus leave the focus in the cell editor, and an editor left open
    // over rows that a command replaces would write into the wrong step).
    // An open test-type list is shut first, writing nothing: a toolbar
    // button takes no focus from it, and the rows a command moves would
    // leave it over another step.
    auto cmd = [this](auto f) {
        return [this, f] {
            const CommandScope scope(*this);
            hideTestTypeList();
            Grid->commitAndClose();
            f();
        };
    };
    connect(cmd_OpenDS, &QToolButton::clicked, this, cmd([&d] { d.cmd_OpenDS_Click(); }));
    connect(mnuOpen, &QAction::triggered, this, cmd([&d] { d.mnuOpen_Click(); }));
    connect(cmd_CheckDS, &QToolButton::clicked, this, cmd([&d] { d.cmd_CheckDS_Click(); }));
    connect(mnuCheck, &QAction::triggered, this, cmd([&d] { d.mnuCheck_Click(); }));
    connect(cmd_Save_Procedure, &QToolButton::clicked, this, cmd([&d] { d.cmd_Save_Procedure_Click(); }));
    connect(mnuSave, &QAction::triggered, this, cmd([&d] { d.mnuSave_Click(); }));
    connect(mnuSaveAs, &QAction::triggered, this, cmd([&d] { d.mnuSaveAs_Click(); }));
    connect(mnuNewDS, &QAction::triggered, this, cmd([&d] { d.mnuNewDS_Click(); }));
    connect(mnuClear, &QAction::triggered, this, cmd([&d] { d.mnuClear_Click(); }));
    connect(mnuExit, &QAction::triggered, this, [this] {
        try {
            const CommandScope scope(*this);
            close();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("frm_Editor.mnuExit_Click"));
        }
    });
    connect(cmd_Info, &QToolButton::clicked, this, cmd([&d] { d.cmd_Info_Click(); }));
    // Only the user's click changes the datasheet's type; a type set from a
    // datasheet runs the mode toggle itself (setTransducerSwitch).
    connect(chk_Transducer, &QToolButton::clicked, this, [this](bool on) { transducerClicked(on); });
    chk_Transducer->installEventFilter(this);
    connect(chk_Wizard, &QToolButton::clicked, this, [this] {
        const CommandScope scope(*this);
        chk_Wizard_Click();
    });
    connect(chk_Instructions, &QToolButton::clicked, this, [this] {
        const CommandScope scope(*this);
        chk_Instructions_Click();
    });
    connect(cmd_Append_Line, &QToolButton::clicked, this, cmd([&d] { d.cmd_Append_Line_Click(); }));
    connect(cmd_Insert_line, &QToolButton::clicked, this, cmd([&d] { d.cmd_Insert_line_Click(); }));
    connect(cmd_DupLine, &QToolButton::clicked, this, cmd([&d] { d.cmd_DupLine_Click(); }));
    connect(cmd_Mult, &QToolButton::clicked, this, cmd([&d] { d.cmd_Mult_Click(); }));
    cmd_Mult->installEventFilter(this);
    connect(cmd_Delete_line, &QToolButton::clicked, this, cmd([&d] { d.cmd_Delete_line_Click(); }));
    connect(Command2, &QToolButton::clicked, this, cmd([&d] { d.Command2_Click(); }));
    connect(mnuAutoRenumber, &QAction::triggered, this, cmd([&d] { d.mnuAutoRenumber_Click(); }));
    connect(mnuTestStepFormat, &QAction::triggered, this, cmd([&d] { d.mnuTestStepFormat_Click(); }));
    connect(mnuRenumber, &QAction::triggered, this, cmd([&d] { d.mnuRenumber_Click(); }));
    connect(mnuCopyDS, &QAction::triggered, this, cmd([this] { mnuCopyDS_Click(editor(), *exchange_); }));
    connect(mnuPasteDS, &QAction::triggered, this, cmd([this] { mnuPasteDS_Click(editor(), *exchange_); }));
    connect(mnuImportDatasheet, &QAction::triggered, this,
            cmd([this] { mnuImportDatasheet_Click(editor(), *exchange_); }));
    connect(mnuExportDatasheet, &QAction::triggered, this,
            cmd([this] { mnuExportDatasheet_Click(editor(), *exchange_); }));
    connect(mnuPlusMinus, &QAction::triggered, this, [this] { sendSymbol(QChar(0x00B1)); });
    connect(mnuDegrees, &QAction::triggered, this, [this] { sendSymbol(QChar(0x00B0)); });
    connect(mnuSymbol_micro, &QAction::triggered, this, [this] { sendSymbol(QChar(0x00B5)); });
    const QChar powers[3] = {QChar(0x00B9), QChar(0x00B2), QChar(0x00B3)};
    for (int i = 0; i < 3; ++i)
        connect(mnuPower[size_t(i)], &QAction::triggered, this, [this, c = powers[i]] { sendSymbol(c); });
    for (int i = 0; i < 7; ++i)
        connect(mnuExample[size_t(i)], &QAction::triggered, this, [this, i] { exampleChosen(i); });
}

// ---- the panels' handlers ---------------------------------------------------

void frm_Editor::WizardVisible(int state) {
    try {
        // The panels stand one at a time between the toolbar and the grid,
        // which the layout moves down under the one shown.
        f_Spec_Wizard->setVisible(state == 1);
        f_TransWiz->setVisible(state == 2);
        f_Document->setVisible(state == 3);
        // A panel that makes the window grow leaves it on the work area.
        if (isVisible()) {
            if (QLayout* l = layout()) l->activate();
            platform::keepOnWorkArea(*this);
        }
        switch (state) {
        case 0:
            chk_Wizard->setEnabled(true);
            chk_Instructions->setEnabled(true);
            if (Grid->isVisible()) Grid->setFocus();
            break;
        case 1:
            chk_Instructions->setEnabled(false);
            testWizard->Spec[0]->setFocus();
            break;
        case 2:
            chk_Instructions->setEnabled(false);
            transWizard->tb_Trans[0]->setFocus();
            break;
        case 3: {
            chk_Wizard->setEnabled(false);
            const QString source = editor().instLink().InstSource;
            if (!source.isEmpty()) instructionPanel->lbl_Filespec->setText(source);
            instructionPanel->setFilespecWhite(!source.isEmpty());
            break;
        }
        default:
            break;
        }
        QCoreApplication::processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.WizardVisible"));
    }
}

void frm_Editor::chk_Wizard_Click() {
    try {
        QCoreApplication::processEvents();
        if (chk_Wizard->isChecked()) {
            chk_Instructions->setEnabled(false);
            const bool transducer = chk_Transducer->isChecked();
            WizardVisible(transducer ? 2 : 1);
            if (transducer) transWizard->tb_Trans[0]->setFocus();
            else testWizard->Spec[0]->setFocus();
            setToggleColour(chk_Wizard, true);
        } else {
            WizardVisible(0);
            setToggleColour(chk_Wizard, false);
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.chk_Wizard_Click"));
    }
}

void frm_Editor::chk_Instructions_Click() {
    try {
        if (chk_Wizard->isChecked()) {
            chk_Wizard->setChecked(false);
            chk_Wizard_Click();
        }
        QCoreApplication::processEvents();
        if (chk_Instructions->isChecked()) {
            setToggleColour(chk_Instructions, true);
            WizardVisible(0);
            WizardVisible(3);
        } else {
            setToggleColour(chk_Instructions, false);
            WizardVisible(0);
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.chk_Instructions_Click"));
    }
}

void frm_Editor::exampleChosen(int index) {
    if (index < 0 || index >= ExampleCount) return;
    const CommandScope scope(*this);
    hideTestTypeList();
    ds::TransducerPanel trans = transWizard->fields();
    if (loadExample(designer_, Example(index), trans) && Example(index) == Example::Transducer)
        transWizard->setFields(trans);
}

bool frm_Editor::ctrlHeld() const { return keyState && keyState().testFlag(Qt::ControlModifier); }

void frm_Editor::focusWizardBox(ds::WizardBox box) {
    if (box == ds::WizardBox::TransInputStart || box == ds::WizardBox::TransInputEnd ||
        box == ds::WizardBox::TransStep)
        transWizard->focusBox(box);
    else
        testWizard->focusBox(box);
}

void frm_Editor::clearWizardFields() {
    testWizard->clear();
    transWizard->clear();
    if (chk_Wizard->isChecked()) {
        chk_Wizard->setChecked(false);
        chk_Wizard_Click();
    }
}

void frm_Editor::setRadioButtons(int index) { instructionPanel->Set_RadioButtons(index); }

void frm_Editor::clearInstructionLabel() {
    instructionPanel->lbl_Filespec->clear();
    instructionPanel->setFilespecWhite(false);
}

void frm_Editor::instructionPanelChanged(const ds::InstructionPanel& panel) { instructionPanel->show(panel); }

void frm_Editor::wizardButtonClicked() { chk_Wizard_Click(); }

// ---- lifecycle ------------------------------------------------------------

void frm_Editor::Form_Load() {
    try {
        const int screenHeight = platform::workArea(this).isValid() ? platform::workArea(this).height() : 768;
        resize(std::max(twipsToPixels(WindowWidth), menuBar->sizeHint().width()), int(screenHeight * 0.7));
        widenToColumns();
        setMinimumHeight(twipsToPixels(MinimumHeight));
        core::CenterForm(this);
        core::SetMyIcon(this);
        lb_Test_Types->clear();
        for (const char* t : TestTypeListTexts) lb_Test_Types->addItem(Translate(QString::fromLatin1(t)));
        lb_Test_Types->setCurrentRow(1);
        // 200 twips an item, but never so low that the last items are cut off
        // in the user's font.
        const int itemHeight = std::max(twipsToPixels(200), lb_Test_Types->sizeHintForRow(0));
        lb_Test_Types->setFixedHeight(itemHeight * TestTypeCount + 2 * lb_Test_Types->frameWidth());
        designer_.Form_Load();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Form_Load"));
    }
}

void frm_Editor::Form_Activate() {
    const CommandScope scope(*this);
    try {
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            QCoreApplication::processEvents();
        }
        designer_.Form_Activate();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Form_Activate"));
    }
}

void frm_Editor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        Form_Activate();
        // The grid opens at its first column, whatever its width was while
        // the window was being laid out.
        Grid->horizontalScrollBar()->setValue(0);
    }
}

bool frm_Editor::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && shownOnce_) {
        const bool r = QDialog::event(e);
        Form_Activate();
        return r;
    }
    return QDialog::event(e);
}

void frm_Editor::closeEvent(QCloseEvent* e) {
    if (unloading_) {
        QDialog::closeEvent(e);
        return;
    }
    const CommandScope scope(*this);
    Grid->commitPendingEdit();
    bool cancel = false;
    designer_.Form_Unload(cancel);
    if (cancel) {
        e->ignore();
        return;
    }
    unloading_ = true;
    QDialog::closeEvent(e);
    unloading_ = false;
}

bool frm_Editor::mayEnd() {
    const CommandScope scope(*this);
    Grid->commitPendingEdit();
    try {
        return designer_.mayUnload();
    } catch (...) {
        // The datasheet stays with the window.
        core::reportCurrentError(QStringLiteral("frm_Editor.Form_Unload"));
        return false;
    }
}

bool frm_Editor::holdsWork() const { return designer_.editor().IsDirty; }

void frm_Editor::dropWork() { designer_.dropChanges(); }

void frm_Editor::reject() {
    // The close box, Escape and the system close through the unload.
    if (unloading_) {
        QDialog::reject();
        return;
    }
    close();
}

void frm_Editor::keyPressEvent(QKeyEvent* e) {
    // Escape does not close the designer.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

// ---- the key routine --------------------------------------------------------

void frm_Editor::rowGutterPressed(int row) {
    const CommandScope scope(*this);
    try {
        if (row < 0 || row >= Grid->model()->rowCount()) return;
        if (row != Grid->currentRow()) {
            // The checks of the cell left first; one that keeps the cursor
            // keeps the row too.
            if (!leaveCurrentCell()) return;
            // The row is selected, not its type: the Test Type column gives
            // way to the description, so that no list opens.
            int col = Grid->currentColumn();
            if (col < 0 || col == Col::TestType) col = Col::TestDesc;
            Grid->setCurrentCell(row, col);
            if (Grid->isVisible()) Grid->setFocus();
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_RowColChange"));
    }
}

bool frm_Editor::leaveCurrentCell() {
    // A number that holds the other decimal sign is mended before the cell
    // is left.
    if (CellEditor* e = Grid->openEditor(); e && platform::holdsOtherDecimalSign(e)) {
        platform::sayOtherDecimalSign(e);
        return false;
    }
    if (skipLeaveCheck_) return true;
    const int col = Grid->currentColumn();
    if (col < 0 || Grid->currentRow() < 0) return true;
    const QString before = Grid->currentText();
    QString text = before;
    const bool move = designer_.Grid_BeforeRowColChange(col, text);
    if (designer_.takeDropEdit()) {
        // The cell shows what it held, selected, so that the next keys type
        // over it; nothing is written.
        if (CellEditor* e = Grid->openEditor()) {
            e->setText(Grid->model()->index(Grid->currentRow(), col).data(Qt::EditRole).toString());
            e->selectAll();
        }
        return false;
    }
    if (text != before) {
        Grid->setCurrentText(text);
        if (Grid->openEditor()) designer_.Grid_Change();
    }
    // The edit is written either way; a refused move keeps the editor open.
    Grid->commitPendingEdit();
    return move;
}

void frm_Editor::sendAsTab(QObject* target, Qt::KeyboardModifiers modifiers) {
    const bool back = modifiers.testFlag(Qt::ShiftModifier);
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
    skipLeaveCheck_ = true;
    QCoreApplication::sendEvent(target, &tab);
    skipLeaveCheck_ = false;
}

void frm_Editor::insertChecked(CellEditor* e, const QString& pasted, int at) {
    // A cell copied from elsewhere often ends with a line break; inside the
    // text a tab or a line break refuses it whole (typing makes neither).
    QString text = pasted;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    while (text.startsWith(QLatin1Char('\n')) || text.startsWith(QLatin1Char('\r'))) text.remove(0, 1);
    int start = at;
    int length = 0;
    if (at < 0) {
        start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        length = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
    }
    CharVerdict refusal = CharVerdict::Refuse;
    const std::optional<TypedText> typed =
        typeText(e->column(), ruleType(designer_.steps(), Grid->currentRow()), e->text(), start, length, text,
                 core::globals().DecimalSymbol, &refusal);
    if (!typed) {
        if (refusal == CharVerdict::TooLong) sayTooLong(e->column(), int(e->text().size()) - length + int(text.size()));
        if (refusal == CharVerdict::TooManyDigits || refusal == CharVerdict::Refuse) sayRefused(e->column(), true);
        return;
    }
    e->setText(typed->text);
    e->setCursorPosition(typed->caret);
    designer_.Grid_Change();
}

void frm_Editor::sayTooLong(int column, int length) {
    // As an import says of a value longer than its column.
    OverlongValue o;
    o.row = Grid->currentRow();
    if (column != Col::TestStep && o.row >= 0 && o.row < designer_.steps().rows())
        o.label = designer_.steps().step(o.row).label;
    o.caption = QString::fromLatin1(StepColumnCaptions[size_t(column)]);
    o.length = length;
    o.size = columnMaxLength(column);
    sayAtCell(Translate(QStringLiteral("These values are longer than their columns can hold:")) +
              QStringLiteral("\r\n") + overlongLines({o}));
}

QString frm_Editor::cellRuleText(int column) const {
    const QString caption = Translate(QString::fromLatin1(StepColumnCaptions[size_t(column)]));
    const QString sym = core::globals().DecimalSymbol;
    switch (cellRule(column, ruleType(designer_.steps(), Grid->currentRow()))) {
    case CellRule::Any:
        // A text cell refuses only what no key types (a tab, a line break).
        return platform::oneLineRule(caption, columnMaxLength(column));
    case CellRule::Number:
        return Translate(QStringLiteral("%1 takes a number of at most %2 digits: digits, one decimal separator (%3), "
                                        "a minus sign in front and an exponent (E) of at most %4 digits."))
            .arg(caption)
            .arg(NumberCellDigits)
            .arg(sym)
            .arg(NumberExponentDigits);
    case CellRule::InputValue:
        return Translate(QStringLiteral("%1 takes a number of at most %2 digits: digits and the decimal separator (%3)."))
            .arg(caption)
            .arg(NumberCellDigits)
            .arg(sym);
    case CellRule::Digits:
        // The Resolution: a count of decimal places.
        return ds::resolutionRule();
    case CellRule::None: break;
    }
    return {};
}

void frm_Editor::sayRefused(int column, bool soundWhenSilent) {
    // What the cell takes, as its length says its limit. A cell that takes
    // nothing at all has nothing to say.
    const QString text = cellRuleText(column);
    if (!text.isEmpty()) sayAtCell(text);
    else if (soundWhenSilent) platform::prompter().beep();
}

void frm_Editor::sayAtCell(const QString& text) {
    // Beside the open editor, which keeps its edit, or beside the current
    // cell.
    if (CellEditor* e = Grid->openEditor()) {
        platform::sayBeside(e, text);
        return;
    }
    platform::sayBeside(Grid->viewport(), text, Grid->visualRect(Grid->currentIndex()));
}

bool frm_Editor::editorKey(CellEditor* e, QKeyEvent* k) {
    const int key = k->key();
    if (k->matches(QKeySequence::Paste)) {
        if (const QClipboard* c = QGuiApplication::clipboard()) insertChecked(e, c->text(), -1);
        return true;
    }
    // The keypad's decimal key types the user's decimal symbol.
    if (platform::retypeKeypadDecimal(e, k, core::globals().DecimalSymbol)) return true;
    // The checks before the cursor leaves may ask a question: its box takes
    // the focus, and the editor closes and is deleted while it is up. The
    // key then goes on to the grid, never to the editor.
    const QPointer<CellEditor> alive(e);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const GridKeyDecision d =
            gridKeyDown(key, k->modifiers(), Grid->currentColumn(), designer_.enables().cmd_Insert_line);
        if (d.action == GridKeyAction::CommitAndStay) {
            Grid->commitAndClose();
        } else if (!leaveLater(k) && leaveCurrentCell()) {
            sendAsTab(alive ? static_cast<QObject*>(e) : Grid, k->modifiers());
        }
        return true;
    }
    if (navigationKey(key)) {
        if (leaveLater(k)) return true;
        // Keys the editor leaves alone go on to the grid: checked once.
        checkedKey_ = k;
        const bool move = leaveCurrentCell();
        if (alive) return !move;
        checkedKey_ = nullptr;
        if (move) {
            QKeyEvent again(k->type(), k->key(), k->modifiers(), k->text());
            skipLeaveCheck_ = true;
            QCoreApplication::sendEvent(Grid, &again);
            skipLeaveCheck_ = false;
        }
        return true;
    }
    if (k->modifiers().testFlag(Qt::ControlModifier)) {
        // A shortcut typed in the editor (a row deleted after a question,
        // the Multiply box) runs once the editor's key has been handled.
        const Qt::KeyboardModifiers modifiers = k->modifiers();
        const GridKeyDecision d =
            gridKeyDown(key, modifiers, Grid->currentColumn(), designer_.enables().cmd_Insert_line);
        if (d.action != GridKeyAction::None)
            platform::runAfterCommit(this, [this, key, modifiers] {
                const CommandScope scope(*this);
                designer_.Grid_KeyDown(key, modifiers);
            });
        if (d.action != GridKeyAction::None || d.consumed) return true;
    }
    // One key event that carries several characters (the window system
    // may join keys typed faster than they are handled) is typed key by
    // key: each is filtered, and one past the column's size is said, never
    // cut by the editor's length without a word.
    if (const QString t = k->text(); t.size() > 1 && std::all_of(t.begin(), t.end(), [](QChar c) {
                                         return c.isPrint() && !c.isSurrogate();
                                     })) {
        for (QChar c : t) {
            if (!alive) break;
            QKeyEvent one(QEvent::KeyPress, 0, k->modifiers(), QString(c), k->isAutoRepeat());
            QCoreApplication::sendEvent(e, &one);
        }
        return true;
    }
    const std::optional<QChar> ch = typedChar(k);
    if (!ch) return false;
    const int selection = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
    switch (designer_.Grid_KeyPress(*ch, e->text(), selection)) {
    case CharVerdict::Accept: return false;
    case CharVerdict::Refuse:
    case CharVerdict::TooManyDigits:
        // No key vanishes without a word: the cell says what it takes.
        sayRefused(e->column(), false);
        return true;
    case CharVerdict::TooLong:
        sayTooLong(e->column(), int(e->text().size()) - selection + 1);
        return true;
    case CharVerdict::LeadingMinus:
        QCoreApplication::processEvents();
        e->setText(leadingMinus(e->text()));
        e->deselect();
        e->setCursorPosition(int(e->text().size()));
        designer_.Grid_Change();
        return true;
    }
    return false;
}

bool frm_Editor::leaveLater(QKeyEvent* k) {
    if (skipLeaveCheck_ || leaving_) return false;
    const int col = Grid->currentColumn();
    if (col < 0 || Grid->currentRow() < 0) return false;
    if (CellEditor* e = Grid->openEditor(); e && platform::holdsOtherDecimalSign(e)) return false;
    if (!designer_.leaveAsks(col, Grid->currentText())) return false;
    leaving_ = HeldKey{k->key(), k->modifiers(), k->text()};
    platform::runAfterCommit(this, [this] { leaveAfterQuestion(); });
    return true;
}

void frm_Editor::leaveAfterQuestion() {
    if (!leaving_) return;
    const CommandScope scope(*this);
    const HeldKey key = *std::exchange(leaving_, std::nullopt);
    try {
        // The box takes the focus: the editor may close while it is up.
        if (leaveCurrentCell()) {
            QObject* target = Grid->openEditor() ? static_cast<QObject*>(Grid->openEditor()) : Grid;
            if (key.key == Qt::Key_Return || key.key == Qt::Key_Enter) {
                sendAsTab(target, key.modifiers);
            } else {
                QKeyEvent again(QEvent::KeyPress, key.key, key.modifiers, key.text);
                skipLeaveCheck_ = true;
                QCoreApplication::sendEvent(target, &again);
                skipLeaveCheck_ = false;
                checkedKey_ = nullptr;
            }
        }
    } catch (...) {
        skipLeaveCheck_ = false;
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_KeyDown"));
    }
    // The keys typed while the question waited, where the focus is now.
    const std::vector<HeldKey> held = std::exchange(heldKeys_, {});
    for (const HeldKey& h : held) {
        QWidget* to = QApplication::focusWidget();
        if (!to) break;
        QKeyEvent press(QEvent::KeyPress, h.key, h.modifiers, h.text);
        QCoreApplication::sendEvent(to, &press);
    }
}

bool frm_Editor::gridKey(QKeyEvent* k) {
    const int key = k->key();
    const auto forget = qScopeGuard([this] { checkedKey_ = nullptr; });
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const GridKeyDecision d = designer_.Grid_KeyDown(key, k->modifiers());
        if (d.action == GridKeyAction::AsTab && leaveCurrentCell()) sendAsTab(Grid, k->modifiers());
        return true;
    }
    if (k->modifiers().testFlag(Qt::ControlModifier)) {
        const GridKeyDecision d = designer_.Grid_KeyDown(key, k->modifiers());
        if (d.action != GridKeyAction::None || d.consumed) return true;
    }
    if (navigationKey(key) || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
        key == Qt::Key_End) {
        if (checkedKey_ == k) return false;
        return !leaveCurrentCell();
    }
    // A character typed on a cell that takes none goes nowhere (the grid
    // would search its rows for it); on an open cell it starts the editor,
    // which filters it.
    if (typedChar(k)) {
        const QModelIndex i = Grid->currentIndex();
        if (!i.isValid() || !(i.flags() & Qt::ItemIsEditable)) return true;
        if (key == Qt::Key_Backspace) return false;
        // The keypad's decimal key types the user's decimal symbol.
        if (platform::retypeKeypadDecimal(Grid, k, core::globals().DecimalSymbol)) return true;
        const CharVerdict v = designer_.Grid_KeyPress(*typedChar(k), QString(), 0);
        if (v == CharVerdict::Refuse) sayRefused(i.column(), false);
        return v == CharVerdict::Refuse || v == CharVerdict::TooLong;
    }
    return false;
}

bool frm_Editor::transducerTakesInput() const { return commandDepth_ == 0 && designer_.editor().FormActivated; }

void frm_Editor::transducerClicked(bool down) {
    // A click that reaches the button while a command runs (the delayed
    // click of its Alt shortcut pressed meanwhile, say) is not taken: the
    // button shows the datasheet's type again.
    const bool ready = commandDepth_ == 0;
    const CommandScope scope(*this);
    if (!ready || !designer_.chk_Transducer_Click(down)) showDatasheetType();
}

void frm_Editor::showDatasheetType() {
    const bool transducer = editor().dsInfo().DataSheetType != 0;
    if (chk_Transducer->isChecked() == transducer) return;
    const QSignalBlocker quiet(chk_Transducer);
    chk_Transducer->setChecked(transducer);
}

bool frm_Editor::eventFilter(QObject* object, QEvent* event) {
    if (object == chk_Transducer && !transducerTakesInput()) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // A press taken before lets its button up (the click is then
            // refused as it lands).
            return !chk_Transducer->isDown();
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }
    if (object == chk_Transducer) return false;
    // The keys typed while a cell's question waits follow it.
    if (leaving_ && event->type() == QEvent::KeyPress &&
        (qobject_cast<CellEditor*>(object) || object == Grid)) {
        const auto* k = static_cast<QKeyEvent*>(event);
        heldKeys_.push_back({k->key(), k->modifiers(), k->text()});
        return true;
    }
    const CommandScope scope(*this);
    try {
        if (auto* e = qobject_cast<CellEditor*>(object)) {
            // The editor's keys are part of its commit: nothing modal runs
            // before they have been handled.
            const platform::CellCommit commit;
            switch (event->type()) {
            case QEvent::KeyPress: return editorKey(e, static_cast<QKeyEvent*>(event));
            case QEvent::ContextMenu:
                // Only the Symbols menu, and only where it is offered.
                if (designer_.symbolsMenuWanted())
                    showSymbols(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return platform::takeTextDrop(e, event, [this, e](const QString& text, int at) {
                    insertChecked(e, text, at);
                });
            case QEvent::MouseButtonRelease:
                // No unchecked paste of the selection with the middle button.
                return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
            default: return false;
            }
        }
        if (object == Grid) {
            if (event->type() == QEvent::KeyPress) return gridKey(static_cast<QKeyEvent*>(event));
            if (event->type() == QEvent::FocusIn) hideTestTypeList();
            return false;
        }
        if (object == Grid->viewport() && event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::RightButton) {
                // Grid_MouseDown: the current cell decides, not the one under the pointer.
                if (Grid->currentRow() >= 0 && designer_.symbolsMenuWanted())
                    showSymbols(m->globalPosition().toPoint());
                return true;
            }
            const QModelIndex target = Grid->indexAt(m->position().toPoint());
            if (target.isValid() && target != Grid->currentIndex()) return !leaveCurrentCell();
            return false;
        }
        if (object == cmd_Mult && event->type() == QEvent::KeyPress)
            designer_.cmd_Mult_KeyDown(static_cast<QKeyEvent*>(event)->modifiers());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Grid_KeyDown"));
        return true;
    }
    return QDialog::eventFilter(object, event);
}

// ---- symbols ----------------------------------------------------------------

void frm_Editor::showSymbols(const QPoint& globalPos) {
    symbolsTarget_ = QApplication::focusWidget();
    if (CellEditor* e = Grid->openEditor()) symbolsTarget_ = e;
    popupMenu(mnuSymbols, globalPos);
}

void frm_Editor::sendSymbol(QChar ch) {
    const CommandScope scope(*this);
    try {
        QWidget* target = symbolsTarget_ ? symbolsTarget_.data() : QApplication::focusWidget();
        if (!target) return;
        // As if typed: the character passes the control's own key filter.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(target, &release);
        if (ch != QChar(0x00B1) && ch != QChar(0x00B5)) QCoreApplication::processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.mnuPower_Click"));
    }
}

// ---- DesignerWindow -----------------------------------------------------------

void frm_Editor::resetGrid() { Grid->dropEditor(); }

void frm_Editor::refreshGrid() {
    Grid->rebind();
    Grid->viewport()->update();
}

void frm_Editor::setCurrentCell(int row, int col) { Grid->setCurrentCell(row, col); }

void frm_Editor::commandsChanged(const CommandStates&) {}

void frm_Editor::enablesChanged(const Enables& e) {
    const CommandStates& c = e.commands;
    cmd_CheckDS->setEnabled(c.cmd_CheckDS);
    mnuCheck->setEnabled(c.mnuCheck);
    cmd_Save_Procedure->setEnabled(c.cmd_Save_Procedure);
    mnuSave->setEnabled(c.mnuSave);
    mnuSaveAs->setEnabled(c.mnuSaveAs);
    mnuExportDatasheet->setEnabled(c.mnuExportDatasheet);
    cmd_OpenDS->setEnabled(e.cmd_OpenDS);
    mnuOpen->setEnabled(e.mnuOpen);
    Grid->setEnabled(e.Grid);
    cmd_Append_Line->setEnabled(e.cmd_Append_Line);
    cmd_Insert_line->setEnabled(e.cmd_Insert_line);
    cmd_DupLine->setEnabled(e.cmd_DupLine);
    cmd_Mult->setEnabled(e.cmd_Mult);
    cmd_Delete_line->setEnabled(e.cmd_Delete_line);
}

void frm_Editor::captionChanged(const QString& caption) { setWindowTitle(caption); }

void frm_Editor::processEvents() { QCoreApplication::processEvents(); }

void frm_Editor::focusGrid() {
    if (Grid->isVisible()) Grid->setFocus();
}

void frm_Editor::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void frm_Editor::flash(QToolButton* b, const QColor& c, int ms) {
    QPalette p = b->palette();
    p.setColor(QPalette::Button, c);
    b->setPalette(p);
    QTimer::singleShot(ms, b, [b] { b->setPalette(QPalette()); });
}

void frm_Editor::flashCheckButton() { flash(cmd_CheckDS, QColor(0, 200, 0), 250); }

void frm_Editor::flashSaveButton(bool saved) {
    flash(cmd_Save_Procedure, saved ? QColor(0, 200, 0) : QColor(230, 0, 0), 750);
}

void frm_Editor::setToggleColour(QToolButton* b, bool down) {
    QPalette p = b->palette();
    p.setColor(QPalette::Button, down ? kToggleDown : QApplication::palette().color(QPalette::Button));
    b->setPalette(p);
}

void frm_Editor::transducerButtonColour(bool down) { setToggleColour(chk_Transducer, down); }

void frm_Editor::setTransducerSwitch(bool on) {
    if (chk_Transducer->isChecked() != on) {
        {
            const QSignalBlocker quiet(chk_Transducer);
            chk_Transducer->setChecked(on);
        }
        // The mode toggle of a changed button; the type is the datasheet's.
        designer_.transducerModeToggle(on);
    } else {
        // The button stands already; the columns follow the datasheet's kind.
        Grid->showTransducerColumns(on);
    }
}

int frm_Editor::currentRow() const { return Grid->currentRow(); }
int frm_Editor::currentColumn() const { return Grid->currentColumn(); }
void frm_Editor::setCurrentColumn(int col) { Grid->setCurrentCell(-1, col); }
int frm_Editor::firstVisibleRow() const { return Grid->firstVisibleRow(); }
void frm_Editor::setFirstVisibleRow(int row) { Grid->setFirstVisibleRow(row); }
int frm_Editor::visibleRowCount() const { return Grid->visibleRowCount(); }
void frm_Editor::commitEdit() { Grid->commitPendingEdit(); }
bool frm_Editor::gridVisible() const { return Grid->isVisible(); }

void frm_Editor::setGridPainting(bool on) {
    Grid->setUpdatesEnabled(on);
    if (on) Grid->viewport()->update();
}

void frm_Editor::autoSizeColumns(const QList<int>& cols) { Grid->autoSizeColumns(cols); }

void frm_Editor::showTransducerColumns(bool shown) { Grid->showTransducerColumns(shown); }

void frm_Editor::widenForTransducer() {
    // As wide as the transducer's columns want, as far as the work area
    // allows, centred across it (a wider window went off both edges, its
    // Open button, its menus and the wizard's OK with it).
    const int width = std::max(twipsToPixels(TransducerWidth), minimumWidth());
    resize(std::min(width, std::max(platform::clientRoom(this).width(), minimumWidth())), height());
    widenToColumns();
    const QRect area = platform::workArea(this);
    if (area.isValid()) move(area.center().x() + 1 - frameGeometry().width() / 2, y());
    platform::keepOnWorkArea(*this);
}

void frm_Editor::widenToColumns() {
    // Every column of the grid in view, as far as the work area allows.
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    int need = Grid->sizeHint().width() + m.left() + m.right();
    need = std::min(need, platform::clientRoom(this).width());
    if (need > width()) resize(need, height());
    if (isVisible()) platform::keepOnWorkArea(*this);
}

void frm_Editor::layOutColumns(bool transducer) {
    Grid->layOutColumns(transducer);
    lb_Test_Types->setFixedWidth(testTypeListWidth(Grid->columnWidth(Col::TestType) + 1));
}

void frm_Editor::showTestTypeList(int selected) {
    const int row = Grid->currentRow();
    if (row < 0) return;
    ListPlace p;
    const QPoint gridAt = Grid->mapTo(this, QPoint(0, 0));
    const QPoint viewportAt = Grid->viewport()->mapTo(Grid, QPoint(0, 0));
    p.gridLeft = gridAt.x();
    p.gridTop = gridAt.y();
    p.gridHeight = Grid->height();
    p.rowTop = viewportAt.y() + Grid->rowViewportPosition(row);
    p.rowHeight = Grid->rowHeight(row);
    p.col1Left = viewportAt.x() + Grid->columnViewportPosition(Col::TestDesc);
    p.col1Width = Grid->columnWidth(Col::TestDesc);
    p.col2Width = Grid->columnWidth(Col::TestType);
    p.listHeight = lb_Test_Types->height();
    lb_Test_Types->setGeometry(testTypeListRect(p));
    lb_Test_Types->setFixedWidth(testTypeListWidth(p.col2Width + 1));
    lb_Test_Types->setCurrentRow(selected);
    lb_Test_Types->show();
    lb_Test_Types->raise();
    lb_Test_Types->setFocus();
}

void frm_Editor::hideTestTypeList() {
    designer_.testTypeListShut();
    lb_Test_Types->hide();
}

int frm_Editor::testTypeListWidth(int columnWidth) const {
    // As wide as the Test Type column, or as its longest item in the
    // user's language (the list then reaches over the next column).
    return std::max(columnWidth, lb_Test_Types->sizeHintForColumn(0) + 2 * lb_Test_Types->frameWidth() + 4);
}

void frm_Editor::autoRenumberChanged(bool checked) { mnuAutoRenumber->setChecked(checked); }

ExchangeView& frm_Editor::exchangeView() { return *exchange_; }

} // namespace tsl::designer
