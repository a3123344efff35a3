/*
 * The calibration run-time window: a Setup tab that gathers units under test, one datasheet and
 * the standards, and a Calibrate tab that holds the worksheet grid, its command buttons and an
 * instructions pane under a draggable splitter bar. The constructor builds both panels at fixed
 * design positions in twips and wires their buttons to setup_, the worksheet commands and the save
 * flow; Form_Load must then run once to size the window and start a calibration. A tab change goes
 * through onTabBarChanged, selectTab, the TabStrip1_BeforeClick check and TabStrip1_Click, which
 * loads the datasheet the first time Calibrate opens. The tab, New, resume and close paths share
 * keepReadings_, shownTab_, busy_ and the worksheet's UnsavedReadings and DatasheetLoaded flags.
 */
#include "calibration/ui/frm_runtime.h"

#include "calibration/save_flow.h"
#include "calibration/std_rules.h"
#include "calibration/ui/runtime_save.h"

#include "calibration/ui/cal_pictures.h"
#include "calibration/ui/runtime_panels.h"
#include "calibration/resume.h"
#include "core/errors.h"
#include "core/lookups.h"
#include "core/main_window_actions.h"
#include "core/ui/image_lists.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/row_chooser.h"
#include "core/ui/window_services.h"
#include "platform/ui/entry_box.h"
#include "platform/desktop_opener.h"
#include "platform/prompter.h"
#include "richtext/ui/rich_text_view.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/worksheet.h"

#include <QApplication>
#include <algorithm>
#include <utility>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace tsl::cal {

using core::Translate;

// Class-wide defaults. The constructor copies them into each window's warningMs and buttonFlashMs,
// so a later change reaches only windows built after it.
int frm_RunTime::defaultWarningMs_ = 1500;
int frm_RunTime::defaultButtonFlashMs_ = 300;

// Sets the flash durations for windows made from now on; windows that already exist keep the
// values they copied. A negative value is not rejected here, but the timers start with std::max(…,
// 0), so it acts as an immediate timeout.
void frm_RunTime::setDefaultFlashDurations(int warningMs, int buttonFlashMs) {
    defaultWarningMs_ = warningMs;
    defaultButtonFlashMs_ = buttonFlashMs;
}

namespace {

// Where the worksheet grid starts on the Calibrate panel (its strip of asset
// labels lies over the grey strip at 1500 twips).
constexpr int kGridLeftTw = 960;
// The Datasheet ID label is also placed at 1500 twips, so it lies on the grid's top edge.
// afterDatasheetLoaded raises it above the grid.
constexpr int kGridTopTw = 1500;

// Builds a tool button at a design rectangle given in twips. The icon is sized to fit the button's
// pixel height. Without a caption it is the height less 6, kept within 12..24. With a caption
// under it, it is the height less 22, kept within 16..32, so the text still has room. Examples: a
// 21-pixel plain button gets a 15-pixel icon; a 61-pixel captioned one gets 39, capped to 32.
QToolButton* pictureButton(QWidget* parent, const char* name, const QIcon& picture, const QString& tip,
                           int leftTw, int topTw, int widthTw, int heightTw, const QString& caption = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    const int h = px(heightTw);
    const int icon = caption.isEmpty() ? std::max(12, std::min(h - 6, 24)) : std::max(16, std::min(h - 22, 32));
    b->setIcon(picture);
    b->setIconSize(QSize(icon, icon));
    if (!caption.isEmpty()) {
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    b->setGeometry(px(leftTw), px(topTw), px(widthTw), h);
    b->setAutoRaise(false);
    return b;
}

// A button with one of this window's own pictures.
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& picture, const QString& tip,
                           int leftTw, int topTw, int widthTw, int heightTw, const QString& caption = {}) {
    // Loads one of this window's own pictures by key at 32 pixels, and the icon size chosen above
    // scales it down. Per the pictures header, an unknown key gives an empty picture rather than
    // failing.
    return pictureButton(parent, name, calIcon(picture, 32), tip, leftTw, topTw, widthTw, heightTw, caption);
}

// adjustSize runs before the move, so the label is exactly as large as its text at that moment.
// fitCaptions repeats this after translation, because the translated text can be longer.
QLabel* label(QWidget* parent, const char* name, const QString& text, int leftTw, int topTw, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->adjustSize();
    l->move(px(leftTw), px(topTw));
    return l;
}

// A flat, read-only, single-selection list whose rows are selected whole. The Setup tab's unit and
// standard lists both use it, and each row is rebuilt from setup_ in unitsChanged or
// standardsChanged.
QTreeWidget* listView(QWidget* parent, const char* name, int leftTw, int topTw, int widthTw, int heightTw) {
    auto* v = new QTreeWidget(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setAlternatingRowColors(true);
    v->setGeometry(px(leftTw), px(topTw), px(widthTw), px(heightTw));
    return v;
}

// What a list's columns need: each its caption in full (and at least the
// design's width of a column), and at most its widest text as well.
struct ColumnNeeds {
    // One minimum per column: the caption's width plus 20, but never under px(1440).
    std::vector<int> least;
    // One wish per column: the larger of that minimum and the widest cell text plus 16.
    std::vector<int> want;
};

// Measures the captions with the header's font and the cells with the list's font, because the two
// can differ. Example: a caption needing 60 pixels gets least = px(1440) when that is larger; a
// cell text of 200 pixels then makes want 216 if that exceeds least.
ColumnNeeds columnNeeds(const QTreeWidget* list) {
    const QFontMetrics head(list->header()->font()), body(list->font());
    ColumnNeeds n;
    for (int c = 0; c < list->columnCount(); ++c) {
        const int least = std::max(px(1440), head.horizontalAdvance(list->headerItem()->text(c)) + 20);
        int want = least;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            want = std::max(want, body.horizontalAdvance(list->topLevelItem(r)->text(c)) + 16);
        n.least.push_back(least);
        n.want.push_back(want);
    }
    return n;
}

// The width of the rows' area of a list: its own less its frame and, when
// its rows need one, its vertical scroll bar.
int rowsWidth(const QTreeWidget* list) {
    // The list has no scroll bar yet when its width is being planned, so one is predicted. The
    // header height plus every row's size hint is compared with the inner height. A list set to
    // ScrollBarAlwaysOff never reserves the bar's width.
    const int frame = 2 * list->frameWidth();
    int rowsHeight = list->header()->height();
    for (int r = 0; r < list->topLevelItemCount(); ++r) rowsHeight += list->sizeHintForRow(r);
    const bool scrolls = list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && rowsHeight > list->height() - frame;
    return list->width() - frame - (scrolls ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) : 0);
}

// The width a list needs to show every column under its whole caption.
int listWidthNeeded(const QTreeWidget* list) {
    // Unlike rowsWidth, this always reserves a scroll bar's width, so the result is enough whether
    // or not the rows later overflow. openingWidth uses it to size the window at opening.
    const ColumnNeeds n = columnNeeds(list);
    int total = 0;
    for (int w : n.least) total += w;
    return total + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

// A list's columns as wide as their captions and texts. When the list is too
// narrow for that, the texts give way (never a caption): every column stays
// in view while the list has room for the captions.
void fitColumns(QTreeWidget* list) {
    // Three cases follow. If everything fits (want ≤ room), each column gets its wish. If room
    // lies between the two totals, each column gets its least plus the same share of its extra.
    // Otherwise every column gets only its least, and the list scrolls sideways. Example: least
    // 300, want 500, room 400: each column gets its least plus half of (want − least). The qint64
    // product avoids overflow before the division.
    const ColumnNeeds n = columnNeeds(list);
    const int count = int(n.least.size());
    int least = 0, want = 0;
    for (int c = 0; c < count; ++c) {
        least += n.least[size_t(c)];
        want += n.want[size_t(c)];
    }
    const int room = rowsWidth(list);
    for (int c = 0; c < count; ++c) {
        int w = n.want[size_t(c)];
        if (want > room && room > least)
            w = n.least[size_t(c)] + int(qint64(n.want[size_t(c)] - n.least[size_t(c)]) * (room - least) / (want - least));
        else if (want > room)
            w = n.least[size_t(c)];
        list->setColumnWidth(c, w);
    }
}

// The MDI sub-window that frames this widget when it was added to an MDI area, else nullptr.
// Sizes, minimum sizes and icons go to the frame when there is one.
QMdiSubWindow* subWindowOf(const QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

} // namespace

// ---------------------------------------------------------------------------
// The window

frm_RunTime::frm_RunTime(QWidget* parent) : QWidget(parent) {
    // The widget is not deleted on close. openCalibrationWindow sets WA_DeleteOnClose on the MDI
    // sub-window instead, or on the widget itself when it has no frame.
    setObjectName(QStringLiteral("frm_RunTime"));
    setProperty(core::kGreysMainMenus, true);
    setWindowTitle(QStringLiteral("Calibration Run-Time..."));
    setAttribute(Qt::WA_DeleteOnClose, false);
    warningMs = defaultWarningMs_;
    buttonFlashMs = defaultButtonFlashMs_;

    // Tab index 0 is Setup and 1 is Calibrate. TabStrip1_Click, currentTab and shownTab_ all rely
    // on these two indices.
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->addTab(QStringLiteral("S&etup..."));
    TabStrip1->addTab(QStringLiteral("C&alibrate..."));
    TabStrip1->setTabToolTip(0, QStringLiteral("Select UUT's, datasheet and standards"));
    TabStrip1->setTabToolTip(1, QStringLiteral("Perform the calibration"));
    TabStrip1->setDrawBase(false);
    TabStrip1->setExpanding(false);
    // The frame is lowered behind the panels. Form_Resize places both panels over its client area,
    // two pixels inside its border.
    tabFrame_ = new QFrame(this);
    tabFrame_->setFrameShape(QFrame::StyledPanel);
    tabFrame_->setFrameShadow(QFrame::Raised);
    tabFrame_->lower();

    pic_DrevantLogo = new QLabel(QStringLiteral("Quorvin"), this);
    pic_DrevantLogo->setObjectName(QStringLiteral("pic_DrevantLogo"));
    pic_DrevantLogo->setStyleSheet(QStringLiteral("color: #1e5aa0; font-style: italic; font-weight: bold"));
    pic_DrevantLogo->adjustSize();

    // The order matters: buildCalibrate creates the Grid and the buttons that bindWorksheet hands
    // to the worksheet, so both build steps must come first.
    buildSetup();
    buildCalibrate();
    bindWorksheet();
    // A calibration only against an approved datasheet, checked on what the
    // load read: said once the load has ended.
    worksheet().acceptDatasheet = [this](const ds::Datasheet& d) {
        // A refused datasheet is not reported inside the load. Its name is kept in
        // refusedDatasheet_, and TabStrip1_Click shows the message once the failed load has
        // returned.
        if (datasheetUsableForCalibration(d)) return true;
        refusedDatasheet_ = d.header.DatasheetName;
        return false;
    };

    connect(TabStrip1, &QTabBar::currentChanged, this, &frm_RunTime::onTabBarChanged);
    // This window becomes setup_'s view, and the destructor detaches it. resumeChooser is a
    // separate chooser used only to pick a hibernated calibration.
    setup_.setView(this);
    setup_.setRowChooser(core::gridRowChooser(this));
    resumeChooser = core::gridRowChooser(this);
    // A first size only. Form_Load recomputes the width from the lists' needs and the height from
    // the screen or the MDI area.
    resize(px(OpeningWidthTwips), px(7275));
}

// setup_ is detached first, so it no longer refers to this window. A wait cursor pushed by
// busy(true) and not yet popped is popped here, so the application does not keep it.
frm_RunTime::~frm_RunTime() {
    setup_.setView(nullptr);
    if (busy_) QApplication::restoreOverrideCursor();
}

// Three SetupPanel children of pnl_master, with indices 0, 1 and 2 matching OutlineShape's array.
// Their shapeA and shapeB rectangles are in twips. Form_Resize widens shapeB with the window, and
// OutlineShape draws the lines from it.
void frm_RunTime::buildSetup() {
    pnl_master = new SetupPanel(this);
    pnl_master->setObjectName(QStringLiteral("pnl_master"));

    // Units under test.
    Pnl_UUT = new SetupPanel(pnl_master, 0, QColor(255, 128, 0));
    Pnl_UUT->setObjectName(QStringLiteral("Pnl_UUT"));
    Pnl_UUT->setGeometry(0, 0, px(10725), px(3015));
    Pnl_UUT->shapeA = QRect(15, 120, 4875, 1140);
    Pnl_UUT->shapeB = QRect(15, 960, 8895, 1845);
    Label5 = label(Pnl_UUT, "Label5", QStringLiteral("Items to be calibrated..."), 120, 300, true);
    tb_AssetNumber = new QLineEdit(Pnl_UUT);
    tb_AssetNumber->setObjectName(QStringLiteral("tb_AssetNumber"));
    tb_AssetNumber->setToolTip(QStringLiteral("Enter an Asset number and press enter"));
    tb_AssetNumber->setGeometry(px(120), px(660), px(3075), px(315));
    cmd_Enter = pictureButton(Pnl_UUT, "cmd_Enter", QStringLiteral("Enter"), QStringLiteral("Enter this asset number"),
                              3240, 660, 495, 315);
    cmd_AddUUT = pictureButton(Pnl_UUT, "cmd_AddUUT", QStringLiteral("List"),
                               QStringLiteral("Select Assets from a list"), 3735, 660, 495, 315);
    cmd_ClearUUT = pictureButton(Pnl_UUT, "cmd_ClearUUT", QStringLiteral("Clear"), QStringLiteral("Clear UUT list"),
                                 4230, 660, 495, 315);
    // Commands that need content start disabled. setup_ turns them on and off later through
    // setCommandEnabled.
    cmd_ClearUUT->setEnabled(false);
    cmd_GetHibernatedCalibrations =
        pictureButton(Pnl_UUT, "cmd_GetHibernatedCalibrations", QStringLiteral("Hibernated"),
                      QStringLiteral("Get hibernated calibrations"), 4980, 540, 495, 375);
    // The hibernation button and its red label stay hidden until showHibernated finds a count
    // above zero.
    cmd_GetHibernatedCalibrations->hide();
    lbl_Hibernated = label(Pnl_UUT, "lbl_Hibernated", QString(), 5520, 660);
    lbl_Hibernated->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    lbl_Hibernated->hide();
    lv_UUT_List = listView(Pnl_UUT, "lv_UUT_List", 120, 1080, 8235, 1680);

    // The datasheet to use.
    pnl_DataSheets = new SetupPanel(pnl_master, 1, QColor(0, 192, 192));
    pnl_DataSheets->setObjectName(QStringLiteral("pnl_DataSheets"));
    pnl_DataSheets->setGeometry(0, px(3015), px(4335), px(2895));
    pnl_DataSheets->shapeA = QRect(15, 45, 4260, 1140);
    pnl_DataSheets->shapeB = QRect(15, 960, 4260, 1845);
    pnl_DataSheets->topLine = kButtonFace;
    Label4 = label(pnl_DataSheets, "Label4", QStringLiteral("Datasheet to use..."), 120, 240, true);
    lbl_DatasheetToUse = new QLabel(pnl_DataSheets);
    lbl_DatasheetToUse->setObjectName(QStringLiteral("lbl_DatasheetToUse"));
    lbl_DatasheetToUse->setTextFormat(Qt::PlainText);   // the datasheet's name, as stored
    lbl_DatasheetToUse->setFrameShape(QFrame::Box);
    lbl_DatasheetToUse->setAutoFillBackground(true);
    lbl_DatasheetToUse->setGeometry(px(120), px(660), px(4025), px(315));
    lbl_DatasheetToUse->setIndent(3);
    lbl_Conflict = label(pnl_DataSheets, "lbl_Conflict", QStringLiteral("Conflicting datasheets..."), 120, 1020, true);
    lbl_Conflict->setStyleSheet(QStringLiteral("color: rgb(255,0,0)"));
    lbl_Conflict->hide();
    cmd_Select_DS = pictureButton(pnl_DataSheets, "cmd_Select_DS", QStringLiteral("SelectDS"),
                                  QStringLiteral("Select datasheet from list"), 1260, 2040, 1425, 675,
                                  QStringLiteral("Se&lect DS"));
    cmd_UpdateDB = pictureButton(pnl_DataSheets, "cmd_UpdateDB", QStringLiteral("UpdateDB"),
                                 QStringLiteral("Update default datasheet"), 2745, 2040, 1425, 675,
                                 QStringLiteral("&Update DB"));
    cmd_Select_DS->setEnabled(false);
    cmd_UpdateDB->setEnabled(false);

    // Standards.
    pnl_Standards = new SetupPanel(pnl_master, 2, QColor(192, 0, 192));
    pnl_Standards->setObjectName(QStringLiteral("pnl_Standards"));
    pnl_Standards->setGeometry(px(4335), px(3015), px(8715), px(2955));
    pnl_Standards->shapeA = QRect(15, 45, 5595, 1140);
    pnl_Standards->shapeB = QRect(15, 960, 8580, 1850);
    Label2 = label(pnl_Standards, "Label2", QStringLiteral("Calibration Standards to be used..."), 120, 240, true);
    tb_STD = new QLineEdit(pnl_Standards);
    tb_STD->setObjectName(QStringLiteral("tb_STD"));
    tb_STD->setToolTip(QStringLiteral("Enter an Asset number and press enter"));
    tb_STD->setGeometry(px(120), px(660), px(3015), px(315));
    cmd_EnterSTD = pictureButton(pnl_Standards, "cmd_EnterSTD", QStringLiteral("Enter"),
                                 QStringLiteral("Enter this Calibration Standard"), 3300, 660, 495, 315);
    cmd_Select_Std = pictureButton(pnl_Standards, "cmd_Select_Std", QStringLiteral("List"),
                                   QStringLiteral("Select Standards from a list"), 3795, 660, 495, 315);
    cmd_Last = pictureButton(pnl_Standards, "cmd_Last", QStringLiteral("Last"),
                             QStringLiteral("Select standards used last time"), 4290, 660, 555, 315);
    cmd_ClearSTD = pictureButton(pnl_Standards, "cmd_ClearSTD", QStringLiteral("Clear"),
                                 QStringLiteral("Clear standards list"), 4845, 660, 495, 315);
    cmd_Last->setEnabled(false);
    cmd_ClearSTD->setEnabled(false);
    lv_Std_List = listView(pnl_Standards, "lv_Std_List", 120, 1140, 2625, 1590);

    // The filter makes Enter submit the box (see eventFilter) and selects the text on focus.
    // takeOnlyOneLine keeps pasted asset numbers on one line.
    for (QLineEdit* box : {tb_AssetNumber, tb_STD}) {
        box->installEventFilter(this);
        // Asset numbers are typed: a paste or a drop takes no tab or line
        // break inside them.
        platform::takeOnlyOneLine(box);
    }
    // The lists are filtered so that Delete removes the current unit or standard.
    for (QTreeWidget* list : {lv_UUT_List, lv_Std_List}) list->installEventFilter(this);

    // The Enter buttons pass boxText, not the shown text. While a warning flashes in the box, that
    // is the text typed before the warning, not the warning itself.
    connect(cmd_Enter, &QToolButton::clicked, this, [this] { setup_.cmd_Enter_Click(boxText(SetupBox::AssetNumber)); });
    connect(cmd_AddUUT, &QToolButton::clicked, this, [this] { setup_.cmd_AddUUT_Click(); });
    connect(cmd_ClearUUT, &QToolButton::clicked, this, [this] { setup_.cmd_ClearUUT_Click(); });
    connect(cmd_Select_DS, &QToolButton::clicked, this, [this] { setup_.cmd_Select_DS_Click(); });
    connect(cmd_UpdateDB, &QToolButton::clicked, this, [this] { setup_.cmd_UpdateDB_Click(); });
    connect(cmd_EnterSTD, &QToolButton::clicked, this, [this] { setup_.cmd_EnterSTD_Click(boxText(SetupBox::Standard)); });
    connect(cmd_Select_Std, &QToolButton::clicked, this, [this] { setup_.cmd_Select_Std_Click(); });
    connect(cmd_Last, &QToolButton::clicked, this, [this] { setup_.cmd_Last_Click(); });
    connect(cmd_ClearSTD, &QToolButton::clicked, this, [this] { setup_.cmd_ClearSTD_Click(); });
    connect(cmd_GetHibernatedCalibrations, &QToolButton::clicked, this,
            [this] { cmd_GetHibernatedCalibrations_Click(); });
    // Paints the datasheet label from setup_'s current choice, so the panel starts out matching
    // it.
    datasheetChanged();
}

// The Calibrate panel starts hidden and disabled. Only TabStrip1_Click shows and enables it, after
// a datasheet has loaded.
void frm_RunTime::buildCalibrate() {
    pnl_RunTime = new CalibratePanel(this);
    pnl_RunTime->setObjectName(QStringLiteral("pnl_RunTime"));
    pnl_RunTime->hide();
    pnl_RunTime->setEnabled(false);

    // Save, Reports and Set Actual take the main window's pictures (with
    // their own disabled forms); the worksheet swaps Set Actual's picture
    // with its mode.
    const core::ImageList& enabled = core::Image_Lst_Enabled();
    // The Save picture's disabled form comes from the main window's disabled image list. Reports
    // instead takes a "Cert_Disabled" picture from the enabled list.
    cmd_PopSave = pictureButton(pnl_RunTime, "cmd_PopSave",
                                enabled.icon(QStringLiteral("Save"), core::Image_Lst_Disabled(), QStringLiteral("Save")),
                                QStringLiteral("Save Calibration Records"), 120, 420, 1020, 915, QStringLiteral("&Save"));
    cmd_SavePartial = pictureButton(pnl_RunTime, "cmd_SavePartial", QStringLiteral("Hibernate"),
                                    QStringLiteral("Save Partial"), 1140, 420, 960, 915, QStringLiteral("H&ibernate"));
    cmd_reports = pictureButton(pnl_RunTime, "cmd_reports",
                                enabled.icon(QStringLiteral("Cert"), enabled, QStringLiteral("Cert_Disabled")),
                                QStringLiteral("Instrument Reports"), 2100, 420, 960, 915, QStringLiteral("Rep&orts"));
    cmd_New = pictureButton(pnl_RunTime, "cmd_New", QStringLiteral("New"), QStringLiteral("Calibrate a new item"), 83,
                            5085, 780, 555, QStringLiteral("&New"));
    // New shows its caption beside the picture. captionWidth adds the icon's width for this style
    // when fitCaptions widens the button.
    cmd_New->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // These stay disabled until the worksheet enables them; bindWorksheet gives it their pointers.
    for (QToolButton* b : {cmd_PopSave, cmd_SavePartial, cmd_reports, cmd_New}) b->setEnabled(false);

    cmd_AsLeft = pictureButton(pnl_RunTime, "cmd_AsLeft", QStringLiteral("AsLeft"),
                               QStringLiteral("Toggle As-Left column"), 83, 1800, 780, 555);
    chk_Instructions = pictureButton(pnl_RunTime, "chk_Instructions", QStringLiteral("Instructions"),
                                     QStringLiteral("View Instructions"), 83, 2355, 780, 555);
    // Checkable so that chk_Instructions_Click can read whether the pane was just asked for or
    // dismissed.
    chk_Instructions->setCheckable(true);
    cmdSetActual = pictureButton(pnl_RunTime, "cmdSetActual", enabled.icon(QStringLiteral("Actual_Open")),
                                 QStringLiteral("Set Actual Test Value"), 83, 2910, 780, 555);
    cmd_Average = pictureButton(pnl_RunTime, "cmd_Average", QStringLiteral("Average"),
                                QStringLiteral("Average readings"), 83, 3465, 780, 555);
    cmd_Comments = pictureButton(pnl_RunTime, "cmd_Comments", QStringLiteral("Comments"),
                                 QStringLiteral("Add a note or comment"), 83, 4020, 780, 555);
    for (QToolButton* b : {cmd_AsLeft, cmd_Average, cmd_Comments}) b->setEnabled(false);

    Grid = new ws::WorksheetGrid(pnl_RunTime);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Only a first geometry. Form_Resize stretches the grid to the panel's right edge and sets its
    // height from the splitter or the panel.
    Grid->setGeometry(px(kGridLeftTw), px(kGridTopTw), px(3015), px(1395));

    lbl_DS_ID = new QLabel(QStringLiteral("Datasheet ID"), pnl_RunTime);
    lbl_DS_ID->setObjectName(QStringLiteral("lbl_DS_ID"));
    lbl_DS_ID->setTextFormat(Qt::PlainText);   // the datasheet's name, as stored
    lbl_DS_ID->setStyleSheet(QStringLiteral("color: white; font-weight: bold"));
    lbl_DS_ID->move(px(kGridLeftTw), px(1500));
    lbl_DS_ID->setFixedHeight(px(225) + 2);

    // The splitter bar, instructions caption and rich-text pane stay hidden, and the pane is zero
    // high, until ShowInstructions shows them.
    picSplitter = new SplitterBar(pnl_RunTime, *this);
    picSplitter->setGeometry(px(kGridLeftTw), px(3360), px(2235), px(90));
    picSplitter->hide();
    lbl_Procedure = new QLabel(QStringLiteral(" Instructions"), pnl_RunTime);
    lbl_Procedure->setObjectName(QStringLiteral("lbl_Procedure"));
    lbl_Procedure->setAutoFillBackground(true);
    lbl_Procedure->setStyleSheet(QStringLiteral("color: white; background-color: rgb(128,128,128); font-weight: bold"));
    lbl_Procedure->setGeometry(px(kGridLeftTw), px(3480), px(8595), px(225) + 2);
    lbl_Procedure->hide();
    RTB = new richtext::RichTextView(pnl_RunTime);
    RTB->setObjectName(QStringLiteral("RTB"));
    RTB->setReadOnly(true);
    RTB->setGeometry(px(kGridLeftTw), px(3780), px(2655), 0);
    RTB->hide();
    // The instructions stay readable when a save has disabled the window,
    // as the worksheet above them does.
    {
        QPalette p = RTB->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, ws::Style::DisabledFore);
        RTB->setPalette(p);
    }

    // After Save, Hibernate and Reports, takeTheKeysBack runs because a save disables the window
    // and the focus can end up outside it.
    connect(cmd_PopSave, &QToolButton::clicked, this, [this] {
        cmd_PopSave_Click();
        takeTheKeysBack();
    });
    connect(cmd_SavePartial, &QToolButton::clicked, this, [this] {
        cmd_SavePartial_Click();
        takeTheKeysBack();
    });
    connect(cmd_reports, &QToolButton::clicked, this, [this] {
        cmd_reports_Click();
        takeTheKeysBack();
    });
    connect(cmd_New, &QToolButton::clicked, this, [this] { cmd_New_Click(); });
    connect(chk_Instructions, &QToolButton::clicked, this, [this] { chk_Instructions_Click(); });
}

// Gives the worksheet grid direct pointers to this window's buttons and labels, plus callbacks, so
// the grid's own logic can enable controls and fill the instructions pane. The pane is set
// read-only again after every load, so the shown instructions cannot be edited.
void frm_RunTime::bindWorksheet() {
    ws::WorksheetButtons& b = Grid->buttons();
    b.cmd_PopSave = cmd_PopSave;
    b.cmd_SavePartial = cmd_SavePartial;
    b.cmd_reports = cmd_reports;
    b.cmd_UpdateDB = cmd_UpdateDB;
    b.cmd_New = cmd_New;
    b.cmd_AsLeft = cmd_AsLeft;
    b.cmdSetActual = cmdSetActual;
    b.cmd_Average = cmd_Average;
    b.cmd_Comments = cmd_Comments;
    b.TabStrip1 = TabStrip1;
    b.chk_Instructions = chk_Instructions;
    b.lbl_DS_ID = lbl_DS_ID;
    b.tb_AssetNumber = tb_AssetNumber;
    b.ShowInstructions = [this](bool on) { ShowInstructions(on); };
    b.InstructionsRtf = [this](const QString& rtf) {
        const bool ok = RTB->setRtf(rtf).ok;
        RTB->setReadOnly(true);
        return ok;
    };
    b.InstructionsFile = [this](const QString& path) {
        const bool ok = RTB->loadFile(path).ok;
        RTB->setReadOnly(true);
        return ok;
    };
    b.ClearInstructions = [this] { RTB->setRtf(QString()); };
    // Goes through close(), so closeEvent and mayEnd still ask about unsaved readings.
    b.CloseWindow = [this] { close(); };
    // Enable_Controls acts on this window, not on the frame around it.
    b.EnableControls = [this](bool state) { ws::WorksheetGrid::Enable_Controls(this, state); };

    // The command object works on the Grid made in buildCalibrate. The button lambdas below use it
    // only when clicked.
    Commands = new ws::WorksheetCommands(*Grid);
    // The worksheet shows the Set-Actual mode on the button and gives the
    // grid the focus back when a mouse button is released over it.
    Commands->attachSetActualButton();
    connect(cmd_AsLeft, &QToolButton::clicked, this, [this] { Commands->cmd_AsLeft_Click(); });
    connect(cmdSetActual, &QToolButton::clicked, this, [this] { Commands->cmdSetActual_Click(); });
    connect(cmd_Average, &QToolButton::clicked, this, [this] {
        // Each command is wrapped so that an exception raised in the worksheet is reported instead
        // of leaving the slot.
        try {
            Commands->Pop_Average();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("Tessaly.cmd_Average_Click"));
        }
    });
    connect(cmd_Comments, &QToolButton::clicked, this, [this] {
        try {
            Commands->InsertComment();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("Tessaly.cmd_Comments_Click"));
        }
    });
}

ws::Worksheet& frm_RunTime::worksheet() { return Grid->worksheet(); }

// ---------------------------------------------------------------------------
// Opening

void frm_RunTime::Form_Load() {
    // Runs once per window. openCalibrationWindow calls it before the window is shown, and any
    // later call returns at once.
    if (loaded_) return;
    loaded_ = true;
    try {
        core::Toolbar_enabled(false);
        core::SetMyIcon(this);
        if (QMdiSubWindow* sub = subWindowOf(this)) core::SetMyIcon(sub);
        // The form is translated only when the language is not English, and pending events are
        // processed right after.
        if (core::globals().CurrentLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0) {
            core::TranslateFormToLocal(this);
            QCoreApplication::processEvents();
        }
        startCalibration(state_);
        ws::Worksheet& ws = worksheet();
        // DatasheetLoaded is cleared so that the first switch to Calibrate loads the chosen
        // datasheet.
        ws.DatasheetLoaded = false;
        IgnoreInstructionsClick = false;
        Grid->Init_Worksheet_Columns();

        // The list headers, translated.
        lv_UUT_List->setHeaderLabels({Translate(QStringLiteral("Asset Number")), Translate(QStringLiteral("Manufacturer")),
                                      Translate(QStringLiteral("Model")), Translate(QStringLiteral("Description")),
                                      Translate(QStringLiteral("Serial Number")),
                                      Translate(QStringLiteral("Procedure Name"))});
        lv_Std_List->setHeaderLabels({Translate(QStringLiteral("Asset Number")), Translate(QStringLiteral("Manufacturer")),
                                      Translate(QStringLiteral("Model")), Translate(QStringLiteral("Description")),
                                      Translate(QStringLiteral("Serial Number")),
                                      Translate(QStringLiteral("Calibration Date")),
                                      Translate(QStringLiteral("Due Date"))});
        // Runs after the translated headers are set, because column and button widths follow the
        // translated texts.
        fitCaptions();
        // Size: 15930 twips wide, or as wide as the Setup lists need to show
        // every column, and 0.7 of the screen high (at least 6780); inside
        // the main window's frame as high as the frame, so that the
        // worksheet and its instructions both have room; never larger than
        // the screen or the frame.
        QScreen* screen = QGuiApplication::primaryScreen();
        // The screen height is converted to twips for openingHeightTwips. If there is no primary
        // screen, 800 pixels are assumed.
        const int screenTw = tw(screen ? screen->geometry().height() : 800);
        QSize size(openingWidth(), px(openingHeightTwips(screenTw)));
        if (screen) size.setWidth(std::min(size.width(), screen->availableGeometry().width()));
        // Inside an MDI area, the width gains the frame's own border (sub-window width minus
        // widget width) and is capped at the viewport. The height is the viewport's, but at least
        // the Setup minimum. The frame is then centred, and negative offsets clamp to 0, so a
        // frame larger than the area starts at its top-left.
        if (QMdiSubWindow* sub = subWindowOf(this)) {
            if (QMdiArea* mdi = sub->mdiArea()) {
                const QSize area = mdi->viewport()->size();
                const int frameW = sub->width() - width();
                size = QSize(std::min(size.width() + std::max(frameW, 0), area.width()),
                             std::max(area.height(), px(minimumHeightTwips(false))));
            }
            sub->resize(size);
            if (QMdiArea* mdi = sub->mdiArea()) {
                const QSize area = mdi->viewport()->size();
                sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
            }
        } else {
            resize(size);
        }

        // The instructions pane hidden.
        RTB->hide();
        // A zero height matters: SetGridHeight subtracts RTB->height() when it sizes the grid.
        RTB->resize(RTB->width(), 0);
        picSplitter->hide();
        ws.UUTCount = 0;
        pnl_master->raise();
        cmd_PopSave->setEnabled(false);

        // The splitter bar starts at half the panel's height until the user or ShowInstructions
        // moves it.
        splitter.fraction = 0.5;
        // StartTime is taken in seconds since midnight, and SaveTime stays 0 until a save.
        state_.CalInfo.StartTime = secondsSinceMidnight();
        state_.CalInfo.SaveTime = 0;

        HibernatedCount = countHibernated();
        // A calibration form without field 2340 needs no standards.
        StandardsRequired = standardsRequired();
        showHibernated(HibernatedCount);

        // Called while the Calibrate panel is hidden, so the minimum height is the Setup tab's.
        minimumWindowSize();
        LastRow = 0;
        LastCol = ws.FirstUUTCol;
        ws.UnsavedReadings = false;
        Form_Resize();
        if (tb_AssetNumber->isVisible()) tb_AssetNumber->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Form_Load"));
    }
}

namespace {

// The width a captioned picture button needs for its caption (and its
// picture, when that stands beside the caption).
int captionWidth(const QToolButton* b) {
    // A doubled "&&" is a literal ampersand. It is swapped for a placeholder before single "&"
    // mnemonic marks are removed, so it still counts as one character. Example: "Se&lect DS" is
    // measured as "Select DS". The padding is 14 pixels, plus the icon width and 4 when the
    // picture sits beside the text.
    QString text = b->text();
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    const int textW = QFontMetrics(b->font()).horizontalAdvance(text) + 14;
    if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) return textW + b->iconSize().width() + 4;
    return textW;
}

} // namespace

void frm_RunTime::fitCaptions() {
    // The labels are resized to their possibly translated texts first, then the list columns and
    // buttons are fitted.
    for (QLabel* l : {Label5, Label4, Label2, lbl_Conflict, lbl_Hibernated, lbl_DS_ID}) l->adjustSize();

    // List columns: the control's default width, or the caption's.
    for (QTreeWidget* list : {lv_UUT_List, lv_Std_List}) fitColumns(list);

    // "Select DS" and "Update DB" keep their right edges and their gap.
    const int gap = px(2745 - (1260 + 1425));
    // Update DB keeps its right edge at 2745 + 1425 twips and grows to the left when its caption
    // needs more. Select DS is then placed left of it with the design's gap of 60 twips. Example:
    // a caption needing 120 pixels puts Update DB at px(4170) − 120.
    const int updateW = std::max(px(1425), captionWidth(cmd_UpdateDB));
    cmd_UpdateDB->setGeometry(px(2745 + 1425) - updateW, cmd_UpdateDB->y(), updateW, cmd_UpdateDB->height());
    const int selectW = std::max(px(1425), captionWidth(cmd_Select_DS));
    cmd_Select_DS->setGeometry(cmd_UpdateDB->x() - gap - selectW, cmd_Select_DS->y(), selectW, cmd_Select_DS->height());

    // Save, Hibernate and Reports side by side from the design's left, with
    // the shape behind them reaching past the last one as in the design.
    int x = px(120);
    // The three large buttons are laid left to right from px(120), each at least its design width,
    // and x collects the running right edge. The shape behind them reaches 135 twips past that
    // edge (3195 − 3060) and is never narrower than 3195.
    const std::pair<QToolButton*, int> large[] = {{cmd_PopSave, 1020}, {cmd_SavePartial, 960}, {cmd_reports, 960}};
    for (const auto& [b, designTw] : large) {
        const int w = std::max(px(designTw), captionWidth(b));
        b->setGeometry(x, b->y(), w, b->height());
        x += w;
    }
    pnl_RunTime->buttonsShapeWidthTw = std::max(3195, tw(x) + (3195 - (2100 + 960)));
    // New is widened in place. Its shape reaches 712 twips past its right edge (1575 − 863), with
    // a minimum of 1575.
    const int newW = std::max(px(780), captionWidth(cmd_New));
    cmd_New->resize(newW, cmd_New->height());
    pnl_RunTime->newShapeWidthTw = std::max(1575, tw(cmd_New->x() + newW) + (1575 - (83 + 780)));

    // The worksheet and the instructions under it start right of the column
    // of buttons, also where a caption widened New.
    const int gridLeft = std::max(px(kGridLeftTw), cmd_New->x() + newW + 4);
    // The grid and everything under it start at kGridLeftTw, or 4 pixels right of a widened New.
    // The button column's shape ends 30 twips past that point, and never before 990.
    pnl_RunTime->columnShapeWidthTw = std::max(990, tw(gridLeft) + 30);
    Grid->move(gridLeft, Grid->y());
    lbl_DS_ID->move(gridLeft, lbl_DS_ID->y());
    picSplitter->move(gridLeft, picSplitter->y());
    lbl_Procedure->move(gridLeft, lbl_Procedure->y());
    RTB->move(gridLeft, RTB->y());
    pnl_RunTime->update();
}

// The margins match Form_Resize: px(60) each side for the tab frame, plus the 2-pixel client inset
// on both sides. Example for the unit list: its x, its needed width and the px(60) that
// Form_Resize leaves to its right. The result is never below OpeningWidthTwips.
int frm_RunTime::openingWidth() const {
    // The Setup panels' lists show every column under its whole caption:
    // the standards list lies right of the datasheet panel, inside its
    // panel's body (160 twips narrower than it, which stands 15 twips in).
    const int margins = 2 * px(60) + 4;
    const int standards = pnl_Standards->x() + listWidthNeeded(lv_Std_List) + px(15 + 160) + margins;
    const int units = lv_UUT_List->x() + listWidthNeeded(lv_UUT_List) + px(60) + margins;
    return std::max({px(OpeningWidthTwips), standards, units});
}

// Pops every override cursor left on the application's stack, unless this window is busy and holds
// one itself.
void frm_RunTime::Form_Activate() {
    try {
        update();
        while (QApplication::overrideCursor() && !busy_) QApplication::restoreOverrideCursor();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Form_Activate"));
    }
}

// The minimum height depends on whether the Calibrate panel is shown. In an MDI area the limit
// goes on the frame, which is why the const method still changes a widget.
QSize frm_RunTime::minimumWindowSize() const {
    const QSize min(px(MinimumWidthTwips), px(minimumHeightTwips(pnl_RunTime->isVisibleTo(this))));
    // The limits hold for the window's outer size.
    if (QMdiSubWindow* sub = subWindowOf(this)) sub->setMinimumSize(min);
    else const_cast<frm_RunTime*>(this)->setMinimumSize(min);
    return min;
}

// ---------------------------------------------------------------------------
// Tabs

int frm_RunTime::currentTab() const { return TabStrip1->currentIndex(); }

// By the time the signal arrives, the bar already shows the new index. It is put back silently to
// shownTab_, and selectTab decides, so a click, a key or a shortcut passes the same check as code
// does.
void frm_RunTime::onTabBarChanged(int index) {
    if (changingTab_) return;
    // The bar goes back to the tab shown until the check lets the change
    // through: a click, a key or a shortcut takes the same way as code.
    {
        const QSignalBlocker block(TabStrip1);
        TabStrip1->setCurrentIndex(shownTab_);
    }
    selectTab(index);
}

// Returns whether the requested tab ends up current. On a refusal that is true only if it already
// was. The bar moves with its signals blocked while changingTab_ guards against re-entry.
// TabStrip1_Click can still move it back on a failed load, so the result is checked again
// afterwards.
bool frm_RunTime::selectTab(int index) {
    if (changingTab_ || index < 0 || index >= TabStrip1->count()) return false;
    if (!TabStrip1_BeforeClick()) return currentTab() == index;
    {
        const QScopedValueRollback guard(changingTab_, true);
        const QSignalBlocker block(TabStrip1);
        TabStrip1->setCurrentIndex(index);
    }
    TabStrip1_Click(index);
    return currentTab() == index;
}

// Packs the current counts into a TabCheck for checkTabChange. On a refusal it shows the message
// and focuses the box that needs filling. An exception lets the change through.
bool frm_RunTime::TabStrip1_BeforeClick() {
    try {
        TabCheck c;
        c.newInProgress = NewInProgress;
        c.standardCount = int(setup_.standards().size());
        c.standardsRequired = StandardsRequired;
        c.unitCount = int(setup_.units().size());
        c.datasheetName = setup_.datasheet().name;
        const TabRefusal refusal = checkTabChange(c);
        if (refusal == TabRefusal::None) return true;
        platform::prompter().message(refusalMessage(refusal), this);
        if (refusal == TabRefusal::NeedStandards) tb_STD->setFocus();
        if (refusal == TabRefusal::NeedUnit) tb_AssetNumber->setFocus();
        return false;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("TabStrip1_BeforeClick"));
        return true;
    }
}

void frm_RunTime::TabStrip1_Click(int index) {
    try {
        ws::Worksheet& ws = worksheet();
        // Setup: the Calibrate panel is hidden and disabled. Kept readings are dropped unless
        // keepReadingsForSetup asked to keep them, and Clear Standards follows whether any
        // standards are listed.
        if (index == 0) {
            pnl_RunTime->setEnabled(false);
            pnl_RunTime->hide();
            pnl_master->setEnabled(true);
            pnl_master->show();
            shownTab_ = 0;
            tb_AssetNumber->setFocus();
            if (!keepReadings_) dropKeptReadings();   // kept only for a change of standards
            cmd_ClearSTD->setEnabled(!setup_.standards().empty());
            minimumWindowSize();
            Form_Resize();
        } else if (index == 1) {
            // The worksheet kept for a change of standards, as it was left.
            if (keepReadings_ && ws.DatasheetLoaded && ws.UnitAssets == setup_.unitAssets() &&
                ws.Loaded.DatasheetName == setup_.datasheet().name) {
                keepReadings_ = false;
                // The readings are under way again: the Setup tab, whose
                // opening would now drop them, is locked as while they were
                // typed (Save opens it again if it refuses a standard).
                if (ws.UnsavedReadings) TabStrip1->setEnabled(false);
                pnl_master->setEnabled(false);
                pnl_master->hide();
                pnl_RunTime->setEnabled(true);
                pnl_RunTime->show();
                shownTab_ = 1;
                minimumWindowSize();
                Form_Resize();
                Grid->Position_Asset_Labels();
                SetGridHeight();
                if (Grid->isVisible()) Grid->pane(Grid->currentSplit())->setFocus();
                return;
            }
            if (keepReadings_) dropKeptReadings();
            if (!ws.DatasheetLoaded) {
                const DatasheetChoice& d = setup_.datasheet();
                refusedDatasheet_.clear();
                // On a failed load, the bar goes back to the panel still shown and leftover wait
                // cursors are popped. Then one message is shown: the unapproved datasheet first,
                // else the load's own refusal. std::exchange empties each, so neither shows twice.
                if (!Grid->Load_Datasheet(d.chosenId, d.name, int(setup_.units().size()))) {
                    ws.DatasheetLoaded = false;
                    while (QApplication::overrideCursor() && !busy_) QApplication::restoreOverrideCursor();
                    // The tab shows the panel that stays.
                    {
                        const QSignalBlocker block(TabStrip1);
                        TabStrip1->setCurrentIndex(shownTab_);
                    }
                    if (!refusedDatasheet_.isEmpty())
                        platform::prompter().message(unapprovedDatasheetMessage(std::exchange(refusedDatasheet_, {})),
                                                     this);
                    else if (ws.LoadRefusal)
                        platform::prompter().message(*std::exchange(ws.LoadRefusal, std::nullopt), this);
                    return;
                }
                afterDatasheetLoaded();
            }
            pnl_master->setEnabled(false);
            pnl_master->hide();
            pnl_RunTime->setEnabled(true);
            pnl_RunTime->show();
            shownTab_ = 1;
            // The unit columns are added after the panel is shown. The save flow, if one exists,
            // starts over for this worksheet. With units present, the cursor goes to the first
            // reading row of the first unit column.
            Grid->Add_UUT_Columns(setup_.unitAssets());
            if (saveFlow_) saveFlow_->startOver();
            minimumWindowSize();
            Form_Resize();
            Grid->Position_Asset_Labels();
            SetGridHeight();
            Grid->setCurrentSplit(1);
            if (ws.UUTCount > 0) Grid->setCurrentCell(Grid->firstReadingRow(), ws.FirstUUTCol);
            if (Grid->isVisible()) Grid->pane(1)->setFocus();
            LastCol = ws.FirstUUTCol;
            LastRow = 0;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("TabStrip1_Click"));
    }
}

// Marks the datasheet as loaded and fills the calibration info from its header, the user's full
// name, today's date and whether the locale uses US units. The ID label is resized to the new name
// and raised over the grid.
void frm_RunTime::afterDatasheetLoaded() {
    ws::Worksheet& ws = worksheet();
    ws.DatasheetLoaded = true;
    fillFromDatasheet(state_.CalInfo, ws.Loaded, core::session().UserFullName, QDate::currentDate(),
                      localeUsesUSUnits());
    lbl_DS_ID->adjustSize();
    lbl_DS_ID->raise();
}

// ---------------------------------------------------------------------------
// Closing

void frm_RunTime::closeEvent(QCloseEvent* event) {
    // mayEnd is asked first. The main window's task action runs either way. The flash timers stop
    // only when the close goes ahead, so no timeout touches the boxes of a closing window.
    const bool go = mayEnd();
    // The user's rights apply to the main window again, also when the window
    // stays open.
    core::runAction(core::mainWindowActions().getTasks);
    if (!go) {
        event->ignore();
        return;
    }
    for (auto& entry : flashes_)
        if (entry.second.timer) entry.second.timer->stop();
    if (buttonFlash_) buttonFlash_->stop();
    event->accept();
}

// SaveNow: Yes saves and keeps the window if the save fails; No closes without saving; any other
// answer keeps the window. Resume: Yes keeps it. An exception leaves cancel false, so the window
// closes.
bool frm_RunTime::mayEnd() {
    bool cancel = false;
    try {
        const ws::Worksheet& ws = worksheet();
        const CloseQuestion q = closeQuestion(ws.UnsavedReadings, cmd_PopSave->isEnabled());
        if (q == CloseQuestion::SaveNow) {
            switch (platform::prompter().message(closeMessage(q), this)) {
            case platform::MsgAnswer::Yes:
                // The window closes only after a save that completed; a
                // cancelled or refused save keeps it with its readings.
                cancel = !cmd_PopSave_Click();
                break;
            case platform::MsgAnswer::No: break;
            default: cancel = true; break;
            }
        } else if (q == CloseQuestion::Resume) {
            cancel = platform::prompter().message(closeMessage(q), this) == platform::MsgAnswer::Yes;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Form_Unload"));
    }
    return !cancel;
}

// The worksheet's unsaved-readings flag. dropWork clears it, so a later close or New no longer
// asks.
bool frm_RunTime::holdsWork() const { return Grid->worksheet().UnsavedReadings; }

void frm_RunTime::dropWork() { worksheet().UnsavedReadings = false; }

// ---------------------------------------------------------------------------
// Commands of the later steps

SaveFlow& frm_RunTime::saveFlow() {
    // The view and the flow are made on first use and live as long as the window. The view comes
    // first because the flow is given a reference to it. The standards list is copied fresh from
    // setup_ on every call.
    if (!saveFlow_) {
        saveView_ = std::make_unique<RunTimeSaveView>(*this);
        saveFlow_ = std::make_unique<SaveFlow>(worksheet(), state_, *saveView_);
        saveFlow_->stdInCal = [](const QString& asset, const QString& date) { return StdInCal(asset, date); };
        saveFlow_->busyWait = [this](platform::Database& db) { return saveView_->waitWhileBusy(db); };
    }
    saveFlow_->standards.clear();
    for (const StandardItem& s : setup_.standards()) saveFlow_->standards.push_back({s.assetNumber, s.mtag});
    return *saveFlow_;
}

bool frm_RunTime::cmd_PopSave_Click() {
    // A saveCalibration hook, when set, replaces the save flow. The result is true only for a save
    // that completed, and mayEnd, New and readingsMayGo decide on it.
    if (saveCalibration) return saveCalibration();
    return saveFlow().cmd_PopSave_Click();
}

void frm_RunTime::cmd_SavePartial_Click() { saveFlow().cmd_SavePartial_Click(); }

void frm_RunTime::takeTheKeysBack() {
    // Only a hidden window does nothing. The focus is left alone when it is already on an enabled,
    // visible child. Otherwise it goes to the grid's current pane, else to the first enabled,
    // visible one of New, Reports, Save and Hibernate.
    if (!isVisible()) return;
    // A save disables the whole window for a while: the focus, on a control
    // disabled under it, went on to the main window's, and a child window of
    // the frame takes its Alt letters (New's) only while the focus is in it.
    // The focus comes back to the grid where it takes readings, else to the
    // first command on.
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now) && now->isEnabled() && now->isVisible()) return;
    QWidget* to = nullptr;
    QTableView* pane = Grid->pane(Grid->currentSplit());
    if (pane->isVisible() && pane->isEnabled()) to = pane;
    for (QWidget* b : {static_cast<QWidget*>(cmd_New), static_cast<QWidget*>(cmd_reports),
                       static_cast<QWidget*>(cmd_PopSave), static_cast<QWidget*>(cmd_SavePartial)})
        if (!to && b->isVisible() && b->isEnabled()) to = b;
    if (!to) return;
    // Set while the main window is not yet active again (a dialog has just
    // gone), the focus is there when it is.
    to->setFocus(Qt::OtherFocusReason);
}
void frm_RunTime::cmd_reports_Click() { saveFlow().cmd_reports_Click(); }

// ---------------------------------------------------------------------------
// New and the resume of a hibernated calibration

void frm_RunTime::showHibernated(int count) {
    // In the user's language from the window's opening on.
    QString caption = hibernationCaption(count);
    // A count of 1 translates the caption from hibernationCaption. For more, the template is
    // translated first and the number put in afterwards, so the number is never part of the
    // lookup. Example: 3 gives "There are 3 calibrations in hibernation". At 0 the label and
    // button are hidden.
    if (count == 1) {
        caption = Translate(caption);
    } else if (count > 1) {
        caption = Translate(QStringLiteral("There are xxx calibrations in hibernation"));
        caption.replace(QLatin1String("xxx"), QString::number(count));
    }
    lbl_Hibernated->setText(caption);
    lbl_Hibernated->adjustSize();
    lbl_Hibernated->setVisible(count > 0);
    cmd_GetHibernatedCalibrations->setVisible(count > 0);
}

// Asks the same question as closing and stops unless the save completes or the user accepts losing
// the readings. NewInProgress is set during the reset so the tab check lets the move to Setup
// through, and it is cleared at the end.
void frm_RunTime::cmd_New_Click() {
    try {
        ws::Worksheet& ws = worksheet();
        // New drops the worksheet: readings not saved (a save that a failure
        // stopped leaves them so) are asked about first, as closing does.
        const CloseQuestion q = closeQuestion(ws.UnsavedReadings, cmd_PopSave->isEnabled());
        if (q == CloseQuestion::SaveNow) {
            switch (platform::prompter().message(closeMessage(q), this)) {
            case platform::MsgAnswer::Yes:
                // New goes on only after a save that completed.
                if (!cmd_PopSave_Click()) return;
                break;
            case platform::MsgAnswer::No: break;
            default: return;
            }
        } else if (q == CloseQuestion::Resume) {
            if (platform::prompter().message(closeMessage(q), this) == platform::MsgAnswer::Yes) return;
        }
        keepReadings_ = false;
        state_.PartialSave = false;
        NewInProgress = true;   // the tab check lets the change to Setup pass
        ws.DatasheetLoaded = false;
        IgnoreInstructionsClick = false;
        startCalibration(state_);

        // Controls are enabled again before the listed commands are turned off, so those buttons
        // stay disabled.
        ws::WorksheetGrid::Enable_Controls(this, true);
        for (QToolButton* b : {cmd_New, cmd_PopSave, cmd_SavePartial, cmd_reports, cmd_Last, cmd_ClearSTD})
            b->setEnabled(false);
        setup_.clearStandards();
        Grid->Clear_All_UUT();
        cmd_AsLeft->setEnabled(false);
        selectTab(0);

        HibernatedCount = countHibernated();
        showHibernated(HibernatedCount);

        setup_.clearUnits();
        setup_.setDatasheetName(QString());
        Grid->setCurrentSplit(1);
        ws.UnsavedReadings = false;
        NewInProgress = false;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmd_New_Click"));
    }
}

// The counterpart of the disabling at the start of resume, used on the paths that give up before
// any readings are restored.
void frm_RunTime::enableResumeControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{TabStrip1, cmd_Enter, cmd_AddUUT, cmd_GetHibernatedCalibrations})
        w->setEnabled(true);
}

// Hibernate is disabled and the asset box emptied. With no chooser set, nothing is chosen. The
// choice is read again through findHibernated. If units are already listed, kept readings are
// settled and the user must confirm that the list will be emptied.
void frm_RunTime::cmd_GetHibernatedCalibrations_Click() {
    try {
        cmd_SavePartial->setEnabled(false);
        setBoxText(SetupBox::AssetNumber, QString());
        const std::optional<core::ChooserResult> answer =
            resumeChooser ? resumeChooser(hibernatedChooserRequest()) : std::nullopt;
        if (!answer) return;
        const std::optional<HibernatedCalibration> chosen = chosenHibernated(*answer);
        if (!chosen) return;
        // The chosen calibration is read again through the user's views, so
        // only a calibration of an asset the user may see is resumed.
        const std::optional<HibernatedCalibration> cal = findHibernated(chosen->ctag);
        if (!cal) {
            platform::prompter().message({Translate(QStringLiteral("The hibernated calibration is no longer available.")),
                                          Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation,
                                          platform::MsgButtons::OK},
                                         this);
            return;
        }
        if (!setup_.units().empty()) {
            if (!readingsMayGo()) return;
            const platform::MessageRequest clear{
                Translate(QStringLiteral("The items in the UUT list must be cleared before resuming a calibration.")),
                Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation, platform::MsgButtons::OKCancel};
            if (platform::prompter().message(clear, this) != platform::MsgAnswer::OK) return;
            // As "Clear UUT" empties it: the datasheet chosen for the units
            // goes with them, and the resume starts from an empty set-up.
            setup_.emptyUnitList();
        }
        resume(*cal);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmd_GetHibernatedCalibrations_Click"));
    }
}

// Returns true only when the worksheet holds the resumed readings. The tab strip and unit commands
// are disabled during the attempt. The result of DS_Exists sets the unit's procedure text.
// NotFound lists the unit with "(missing or wrong type)" before the name and stops. Usable adopts
// the datasheet when none is chosen and marks a conflict when a different one is.
bool frm_RunTime::resume(const HibernatedCalibration& cal) {
    for (QWidget* w : std::initializer_list<QWidget*>{TabStrip1, cmd_Enter, cmd_AddUUT, cmd_GetHibernatedCalibrations})
        w->setEnabled(false);

    UnitItem unit{cal.assetNumber, cal.manufacturer, cal.model, cal.description, cal.serialNumber, {}, cal.mtag};
    const QString name = cal.datasheetName;
    const qint16 exists = core::DS_Exists(name);
    bool conflict = false;
    if (exists == core::NotFound) {
        if (!name.trimmed().isEmpty())
            unit.procedure = QLatin1Char('(') + Translate(QStringLiteral("missing or wrong type")) + QStringLiteral(") ") + name;
        setup_.addUnit(unit);
        // Nothing to load: the window stays usable on the Setup tab.
        QString text = Translate(QStringLiteral("The datasheet of this calibration does not exist: xxx"));
        text.replace(QLatin1String("xxx"), name);
        platform::prompter().message({text, Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation,
                                      platform::MsgButtons::OK},
                                     this);
        enableResumeControls();
        return false;
    }
    if (exists == core::Usable) {
        unit.procedure = name;
        if (setup_.datasheet().name.trimmed().isEmpty()) setup_.setDatasheetName(name);
        conflict = setup_.datasheet().name != name;
    }
    setup_.addUnit(unit);

    if (datasheetModifiedSince(name, cal.calDate)) {
        const platform::MessageRequest changed{
            Translate(QStringLiteral("The Datasheet has been modified since the calibration.")) +
                QStringLiteral("\r\n") + Translate(QStringLiteral("Do you want to continue?")),
            Translate(QStringLiteral("Warning...")), platform::MsgIcon::Exclamation, platform::MsgButtons::YesNo, 1};
        // Declining to go on with a changed datasheet gives Hibernate back and stops the resume.
        if (platform::prompter().message(changed, this) != platform::MsgAnswer::Yes) {
            cmd_SavePartial->setEnabled(true);
            return false;
        }
    }
    if (conflict) setup_.markConflict();

    // The standards first, so that a calibration form that requires them
    // lets the Calibrate tab open.
    for (const StandardItem& s : hibernatedStandards(cal.ctag)) {
        const bool listed = std::any_of(setup_.standards().begin(), setup_.standards().end(),
                                        [&](const StandardItem& o) { return o.mtag == s.mtag; });
        if (!listed) setup_.addStandard(s);
    }
    // A standard left out is named, with why, before the Calibrate tab's
    // check may refuse for want of one.
    if (const auto notice = leftOutStandardsNotice(cal.ctag)) platform::prompter().message(*notice, this);

    // Fails when the tab check refuses or the datasheet does not load. Either way the unit
    // commands are enabled again.
    if (!selectTab(1) || !worksheet().DatasheetLoaded) {
        platform::prompter().message({Translate(QStringLiteral("The hibernated calibration was not resumed.")),
                                      Translate(QStringLiteral("Notice")), platform::MsgIcon::Exclamation,
                                      platform::MsgButtons::OK},
                                     this);
        enableResumeControls();
        return false;
    }
    // From here on the worksheet is this calibration's.
    state_.ResumedFrom = {cal.ctag, cal.mtag, cal.assetNumber};

    const std::vector<StoredResult> rows = readResults(cal.ctag);
    if (rows.empty()) {
        core::sMsgBox(QStringLiteral("There are no results"), 0, QString());
        return false;
    }
    ws::Worksheet& ws = worksheet();
    // The stored readings are written back with the session's decimal symbol.
    restoreReadings(ws, rows, core::globals().DecimalSymbol);

    cmd_Select_DS->setEnabled(false);
    Grid->Position_Asset_Labels();
    // The cursor goes on where the readings stopped: the first reading still
    // to take (the rows laid out again lost the cursor, which then stood on
    // the first row, a label as often as not, where the first key went
    // nowhere).
    Grid->setCurrentSplit(1);
    Grid->setCurrentCell(Grid->firstEmptyReadingRow(ws.FirstUUTCol), ws.FirstUUTCol);
    if (Grid->isVisible()) Grid->pane(1)->setFocus();
    // The restored readings count as unsaved, and the tab strip stays disabled, so going to Setup
    // cannot drop them.
    ws.UnsavedReadings = true;
    TabStrip1->setEnabled(false);
    cmd_ClearSTD->setEnabled(true);
    return true;
}

// ---------------------------------------------------------------------------
// Layout

void frm_RunTime::resizeEvent(QResizeEvent* event) {
    // Every size change lays the panels out again.
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Saves pane 1's scroll position and restores it at the end, on the Calibrate tab only. The tab
// frame starts one pixel above the bar's bottom, so the two join. In a window too short for the
// margins, the frame keeps its present height.
void frm_RunTime::Form_Resize() {
    try {
        // The worksheet keeps the rows it shows.
        QScrollBar* rows = Grid->pane(1)->verticalScrollBar();
        const int firstRow = rows->value();

        pic_DrevantLogo->move(width() - pic_DrevantLogo->width() - px(120), px(20));

        // The tab strip with equal margins; the panels take its client area.
        const int left = px(60);
        const int top = px(60);
        const int stripW = std::max(width() - 2 * left, 10);
        const int barH = TabStrip1->sizeHint().height();
        TabStrip1->setGeometry(left, top, std::min(TabStrip1->sizeHint().width(), stripW), barH);
        int stripH = tabFrame_->height() + barH;
        if (height() - top - px(60) > 0) stripH = height() - top - px(60);
        tabFrame_->setGeometry(left, top + barH - 1, stripW, std::max(stripH - barH + 1, 4));
        const QRect client = tabFrame_->geometry().adjusted(2, 2, -2, -2);
        pnl_master->setGeometry(client);
        pnl_RunTime->setGeometry(client);

        Pnl_UUT->resize(client.width(), Pnl_UUT->height());
        if (client.width() - pnl_Standards->x() > 0)
            pnl_Standards->resize(client.width() - pnl_Standards->x(), pnl_Standards->height());

        // The splitter bar at its share of the panel's height.
        const int panelH = pnl_RunTime->height();
        // The bar's top comes from the splitter's stored share of the panel height, in twips. The
        // bar spans from its x to the panel's right edge.
        const int barTop = px(splitter.barTop(tw(panelH)));
        picSplitter->setGeometry(picSplitter->x(), barTop, std::max(pnl_RunTime->width() - picSplitter->x(), 1),
                                 picSplitter->height());

        // The grid reaches the panel's right edge.
        Grid->resize(std::max(pnl_RunTime->width() - Grid->x(), 1), Grid->height());
        // The strip behind the asset labels runs from kStripLeftTw to the grid's right edge.
        pnl_RunTime->stripWidthTw = tw(Grid->x() + Grid->width()) - kStripLeftTw;
        if (pnl_RunTime->isVisible()) Grid->Position_Asset_Labels();
        lbl_Procedure->setGeometry(Grid->x(), lbl_Procedure->y(), Grid->width(), lbl_Procedure->height());
        RTB->setGeometry(Grid->x(), RTB->y(), Grid->width(), RTB->height());

        // With instructions shown, the grid ends at the bar, the caption sits under the bar and
        // the pane fills the rest. Without them, the grid fills the panel down to its bottom.
        if (RTB->isVisibleTo(pnl_RunTime)) {
            Grid->resize(Grid->width(), std::max(picSplitter->y() - Grid->y(), 1));
            lbl_Procedure->move(lbl_Procedure->x(), picSplitter->y() + picSplitter->height());
            RTB->move(RTB->x(), lbl_Procedure->y() + lbl_Procedure->height());
            RTB->resize(RTB->width(), std::max(panelH - RTB->y(), 0));
        } else if (Grid->y() < panelH) {
            Grid->resize(Grid->width(), panelH - Grid->y());
        }

        // On the Setup tab, the shapes widen to their panels, the three outlines are redrawn and
        // the lists are resized; their columns are then fitted again.
        if (currentTab() == 0) {
            Pnl_UUT->shapeB.setWidth(tw(pnl_master->width()) - 20);
            pnl_Standards->shapeB.setWidth(tw(pnl_Standards->width()) - pnl_Standards->shapeB.x());
            for (int i = 0; i < 3; ++i) OutlineShape(i);
            lv_UUT_List->resize(std::max(pnl_master->width() - lv_UUT_List->x() - px(60), 1), lv_UUT_List->height());
            if (pnl_Standards->shapeB.width() - 60 > 0)
                lv_Std_List->resize(std::max(px(pnl_Standards->shapeB.width() - 160), 1), lv_Std_List->height());
            for (QTreeWidget* list : {lv_UUT_List, lv_Std_List}) fitColumns(list);
        }
        pnl_RunTime->update();
        if (currentTab() == 1) rows->setValue(firstRow);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Form_Resize"));
    }
}

// Index must be 0, 1 or 2, matching the panel array. All four lines come from shapeB. The top line
// starts at shapeA's width, so it begins where the heading shape ends.
void frm_RunTime::OutlineShape(int index) {
    try {
        SetupPanel* panels[3] = {Pnl_UUT, pnl_DataSheets, pnl_Standards};
        SetupPanel* p = panels[index];
        const QRect s = p->shapeB;
        const int L = s.x(), T = s.y(), W = s.width(), H = s.height();
        p->lines[0] = QLine(L, T, L, T + H);                      // Line_Left
        p->lines[1] = QLine(p->shapeA.width(), T, W, T);          // Line_Top
        p->lines[2] = QLine(L, T + H, W, T + H);                  // Line_Bottom
        p->lines[3] = QLine(W, T, W, T + H);                      // Line_Right
        p->update();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.OutlineShape"));
    }
}

// With the bar shown, the grid ends at it. Otherwise the grid leaves room for the pane's height
// plus px(120). With instructions shown, the pane is moved below the bar and caption plus px(40),
// then resized to the panel's bottom again because its top has moved.
void frm_RunTime::SetGridHeight() {
    try {
        const int panelH = pnl_RunTime->height();
        const int barTop = picSplitter->y();
        if (picSplitter->isVisibleTo(pnl_RunTime)) {
            Grid->resize(Grid->width(), std::max(barTop - Grid->y(), 1));
        } else if (panelH - RTB->height() - Grid->y() - px(120) > 0) {
            Grid->resize(Grid->width(), panelH - RTB->height() - Grid->y() - px(120));
        }
        if (RTB->isVisibleTo(pnl_RunTime)) {
            if (panelH - RTB->y() > 0) RTB->resize(RTB->width(), panelH - RTB->y());
            Grid->resize(Grid->width(), std::max(barTop - Grid->y(), 1));
            RTB->move(RTB->x(), barTop + picSplitter->height() + lbl_Procedure->height() + px(40));
            if (panelH - RTB->y() > 0) RTB->resize(RTB->width(), panelH - RTB->y());
            lbl_Procedure->move(lbl_Procedure->x(), barTop + picSplitter->height());
            lbl_Procedure->show();
        } else if (Grid->isVisibleTo(pnl_RunTime)) {
            Grid->resize(Grid->width(), std::max(panelH - Grid->y(), 1));
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.SetGridHeight"));
    }
}

void frm_RunTime::ShowInstructions(bool visible) {
    try {
        const int row = Grid->fTrueRow();
        if (visible) {
            RTB->show();
            RTB->resize(RTB->width(), height() / 2);
            lbl_Procedure->show();
            // Until the user moves the bar, it stands where the worksheet
            // shows its rows and the pane keeps room for its text.
            const int panelH = pnl_RunTime->height();
            const int paneLeast = picSplitter->height() + lbl_Procedure->height() + 2 * RTB->frameWidth() +
                                  8 * RTB->fontMetrics().lineSpacing();
            splitter.fitRows(tw(panelH), tw(Grid->y()), tw(Grid->heightForAllRows()), tw(paneLeast));
            picSplitter->move(picSplitter->x(), px(splitter.barTop(tw(panelH))));
            picSplitter->show();
            lbl_Procedure->move(lbl_Procedure->x(), picSplitter->y() + picSplitter->height());
            picSplitter->raise();
            chk_Instructions->setStyleSheet(QStringLiteral("QToolButton { background-color: rgb(128,255,128); }"));
        } else {
            RTB->hide();
            lbl_Procedure->hide();
            RTB->resize(RTB->width(), 0);
            picSplitter->hide();
            chk_Instructions->setStyleSheet(QString());
        }
        SetGridHeight();
        // The current row back in view when the new height hid it.
        QTableView* v = Grid->pane(1);
        const QModelIndex cur = v->currentIndex();
        if (cur.isValid() && !v->viewport()->rect().intersects(v->visualRect(cur)))
            v->scrollTo(Grid->model().index(row, cur.column()), QAbstractItemView::PositionAtTop);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("ShowInstructions"));
    }
}

// IgnoreInstructionsClick is set while openOutside unchecks the button, so the click from that
// change is ignored here. Kind 0 hides the pane and kind 1 shows it. Kind 2 shows a file in the
// pane when its name contains ".rtf" or ".txt" and opens any other file outside. Kind 3 opens a
// web address. Only Refused or Missing results produce a message.
void frm_RunTime::chk_Instructions_Click() {
    if (IgnoreInstructionsClick) return;
    try {
        const ws::Worksheet& ws = worksheet();
        if (!chk_Instructions->isChecked()) {
            ShowInstructions(false);
        } else {
            const QString source = ws.InstructionSource;
            auto openOutside = [&](bool web) {
                {
                    const QScopedValueRollback ignore(IgnoreInstructionsClick, true);
                    chk_Instructions->setChecked(false);
                }
                // Only allowed document types and web addresses leave the
                // program; the target is checked again here.
                const platform::OpenResult r = web ? platform::openWebAddress(source) : platform::openDocument(source);
                if (r == platform::OpenResult::Refused || r == platform::OpenResult::Missing) {
                    platform::MessageRequest m;
                    m.text = Translate(QStringLiteral("The instructions cannot be opened:")) + QLatin1Char('\n') + source;
                    m.title = Translate(QStringLiteral("Notice..."));
                    m.icon = platform::MsgIcon::Information;
                    platform::prompter().message(m, this);
                }
            };
            switch (ws.InstructionKind) {
            case 0: ShowInstructions(false); break;
            case 1: ShowInstructions(true); break;
            case 2: {
                // The pane shows what the load could read into it (an .rtf or
                // .txt file); any other document opens outside.
                const QString lower = source.toLower();
                if (lower.contains(QLatin1String(".rtf")) || lower.contains(QLatin1String(".txt"))) {
                    ShowInstructions(true);
                    Form_Resize();
                } else {
                    ShowInstructions(false);
                    openOutside(false);
                }
                break;
            }
            case 3:
                openOutside(true);
                ShowInstructions(false);
                break;
            default: break;
            }
        }
        if (Grid->isVisible()) Grid->pane(1)->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("chk_Instructions_Click"));
    }
}

// Starts a drag only while the pane shows. The bar turns grey and thin (px(30)) at the pane's top
// and is raised above it.
void frm_RunTime::picSplitter_MouseDown() {
    try {
        if (!RTB->isVisibleTo(pnl_RunTime)) return;
        picSplitter->setColour(kGrey);
        picSplitter->setGeometry(RTB->x() + px(20), RTB->y(), picSplitter->width(), px(30));
        picSplitter->raise();
        picSplitter->show();
        SplitterDragging = true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("picSplitter_MouseDown"));
    }
}

// The bar follows the mouse within the range Splitter::dragTop allows for the window's height in
// twips.
void frm_RunTime::picSplitter_MouseMove(int y) {
    try {
        if (!SplitterDragging) return;
        const int wanted = tw(picSplitter->y() + y);
        picSplitter->move(picSplitter->x(), px(Splitter::dragTop(wanted, tw(height()))));
    } catch (...) {
        core::reportCurrentError(QStringLiteral("picSplitter_MouseMove"));
    }
}

// Painting is held off while the grid, bar, caption and pane are placed again. The bar takes back
// its face colour and px(120) height right under the grid. dropAt stores the new share, so later
// resizes keep it. Updates are re-enabled on the exception path too.
void frm_RunTime::picSplitter_MouseUp() {
    try {
        QTableView* v = Grid->pane(1);
        Grid->setUpdatesEnabled(false);
        const int firstRow = v->verticalScrollBar()->value();
        lbl_Procedure->move(lbl_Procedure->x(), picSplitter->y() + picSplitter->height());
        RTB->resize(RTB->width(), std::max(pnl_RunTime->height() - RTB->y(), 0));
        Grid->resize(Grid->width(), std::max(picSplitter->y() - Grid->y(), 1));
        picSplitter->setColour(kButtonFace);
        picSplitter->resize(picSplitter->width(), px(120));
        picSplitter->move(picSplitter->x(), Grid->height() + Grid->y());
        picSplitter->raise();
        lbl_Procedure->move(lbl_Procedure->x(), picSplitter->y() + picSplitter->height());
        SplitterDragging = false;
        splitter.dropAt(tw(picSplitter->y()), tw(pnl_RunTime->height()));
        SetGridHeight();
        v->verticalScrollBar()->setValue(firstRow);
        Grid->setUpdatesEnabled(true);
        if (Grid->isVisible()) v->setFocus();
    } catch (...) {
        Grid->setUpdatesEnabled(true);
        core::reportCurrentError(QStringLiteral("picSplitter_MouseUp"));
    }
}

// ---------------------------------------------------------------------------
// Keys

bool frm_RunTime::eventFilter(QObject* object, QEvent* event) {
    // Enter in an asset box submits it unless a warning is flashing there; the key is consumed
    // either way. Delete passes the current row, or -1 when no row is current. The select-all on
    // focus is deferred by a zero timer, so the click that gave the focus does not clear the
    // selection.
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (object == tb_AssetNumber && enter) {
            if (!flashing(SetupBox::AssetNumber)) setup_.cmd_Enter_Click(boxText(SetupBox::AssetNumber));
            return true;
        }
        if (object == tb_STD && enter) {
            if (!flashing(SetupBox::Standard)) setup_.cmd_EnterSTD_Click(boxText(SetupBox::Standard));
            return true;
        }
        if (object == lv_UUT_List && ke->key() == Qt::Key_Delete) {
            const QModelIndex i = lv_UUT_List->currentIndex();
            setup_.deleteUnit(i.isValid() ? i.row() : -1);
            return true;
        }
        if (object == lv_Std_List && ke->key() == Qt::Key_Delete) {
            const QModelIndex i = lv_Std_List->currentIndex();
            setup_.deleteStandard(i.isValid() ? i.row() : -1);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && (object == tb_AssetNumber || object == tb_STD)) {
        auto* box = static_cast<QLineEdit*>(object);
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QWidget::eventFilter(object, event);
}

// ---------------------------------------------------------------------------
// The Setup tab's view

QLineEdit* frm_RunTime::boxOf(SetupBox box) const { return box == SetupBox::AssetNumber ? tb_AssetNumber : tb_STD; }

bool frm_RunTime::flashing(SetupBox box) const {
    auto it = flashes_.find(box);
    return it != flashes_.end() && it->second.showing;
}

QString frm_RunTime::shownBoxText(SetupBox box) const { return boxOf(box)->text(); }

// While a warning flashes, the box shows the notice, and the typed text waits in the flash entry.
// This returns the waiting text, and shownBoxText returns the notice.
QString frm_RunTime::boxText(SetupBox box) const {
    auto it = flashes_.find(box);
    if (it != flashes_.end() && it->second.showing) return it->second.text;
    return boxOf(box)->text();
}

// A text set during a flash replaces the waiting text, so it appears when the flash ends and is
// not overwritten by the restore.
void frm_RunTime::setBoxText(SetupBox box, const QString& text) {
    auto it = flashes_.find(box);
    if (it != flashes_.end() && it->second.showing) it->second.text = text;
    else boxOf(box)->setText(text);
}

// Every message is added to flashedMessages. A box's timer is made once. A second warning while
// one shows is queued. Otherwise the typed text and the home geometry are saved first, because
// fitNotice reads home. The box becomes read-only, red on yellow, and wide enough for the notice.
void frm_RunTime::warning(SetupBox box, const QString& message) {
    try {
        flashedMessages << message;
        BoxFlash& f = flashes_[box];
        QLineEdit* edit = boxOf(box);
        if (!f.timer) {
            f.timer = new QTimer(this);
            f.timer->setSingleShot(true);
            connect(f.timer, &QTimer::timeout, this, [this, box] { showNextFlash(box); });
        }
        if (core::appOptions().Beep) platform::prompter().beep();
        if (f.showing) {
            f.queue << message;
            return;
        }
        f.text = edit->text();
        f.showing = true;
        f.home = edit->geometry();
        edit->setReadOnly(true);
        edit->setStyleSheet(QStringLiteral("QLineEdit { color: rgb(255,0,0); background-color: rgb(255,255,0); }"));
        fitNotice(box, message);
        edit->setText(message);
        edit->setCursorPosition(0);
        f.timer->start(std::max(warningMs, 0));
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Warning"));
    }
}

// Shows queued notices in order, each for warningMs. After the last one, the box takes back its
// place, style, editability and typed text; the text is selected and focused.
void frm_RunTime::showNextFlash(SetupBox box) {
    BoxFlash& f = flashes_[box];
    QLineEdit* edit = boxOf(box);
    if (!f.queue.isEmpty()) {
        const QString next = f.queue.takeFirst();
        fitNotice(box, next);
        edit->setText(next);
        edit->setCursorPosition(0);
        f.timer->start(std::max(warningMs, 0));
        return;
    }
    f.showing = false;
    edit->setGeometry(f.home);
    edit->setStyleSheet(QString());
    edit->setReadOnly(false);
    edit->setText(f.text);
    edit->setSelection(0, 100);
    edit->setFocus();
}

// A notice begins with the asset number it is about, and a box as wide as
// an asset number shows only its end ("100" bereits als Prüfling gewählt"):
// while the notice shows, the box is as wide as the notice (within its
// panel), lying over the buttons beside it, which take no click meanwhile
// anyway, and as high as an accented capital needs ("Équipement", "Étalon":
// the box is only as high as its font's line). It takes its own place again
// when the notices end.
void frm_RunTime::fitNotice(SetupBox box, const QString& notice) {
    // Width = text advance + both frames + 4 + text margins + 2 for the cursor. Example: a notice
    // of 300 pixels with a frame of 2 and no margins gives 310. The width is never less than the
    // home width and at most the panel room right of it. Ink beyond the ascent or descent grows
    // the box equally up and down: 2 pixels over moves it up 2 and adds 4.
    QLineEdit* edit = boxOf(box);
    const QRect home = flashes_[box].home;
    const QFontMetrics fm(edit->font());
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins text = edit->textMargins();
    // The text, the line edit's own margin of 2 on each side, the cursor.
    const int wide = fm.horizontalAdvance(notice) + 2 * frame + 4 + text.left() + text.right() + 2;
    const int room = edit->parentWidget() ? edit->parentWidget()->width() - home.x() - px(120) : wide;
    const int width = std::max(home.width(), std::min(wide, room));
    // The ink above the font's ascent or below its descent, on each side.
    const QRect ink = fm.tightBoundingRect(notice);
    const int over = std::max({0, -ink.top() - fm.ascent(), ink.bottom() + 1 - fm.descent()});
    edit->setGeometry(home.x(), home.y() - over, width, home.height() + 2 * over);
    edit->raise();
}

void frm_RunTime::selectBox(SetupBox box) {
    // setSelection(0, 100) selects from the start, up to 100 characters.
    if (flashing(box)) return;   // the flash selects the text when it ends
    boxOf(box)->setSelection(0, 100);
    boxOf(box)->setFocus();
}

void frm_RunTime::focusBox(SetupBox box) {
    QLineEdit* edit = boxOf(box);
    if (edit->isVisible()) edit->setFocus();
}

// Maps each setup command to its button. Tabs enables or disables the whole tab strip.
void frm_RunTime::setCommandEnabled(SetupCommand command, bool enabled) {
    switch (command) {
    case SetupCommand::ClearUUT: cmd_ClearUUT->setEnabled(enabled); break;
    case SetupCommand::SelectDS: cmd_Select_DS->setEnabled(enabled); break;
    case SetupCommand::UpdateDB: cmd_UpdateDB->setEnabled(enabled); break;
    case SetupCommand::Last: cmd_Last->setEnabled(enabled); break;
    case SetupCommand::ClearSTD: cmd_ClearSTD->setEnabled(enabled); break;
    case SetupCommand::Tabs: TabStrip1->setEnabled(enabled); break;
    }
}

// Rebuilds the list from setup_ and keeps the selected row, clamped to the new range. Example: row
// 4 of 5 selected and one unit deleted selects row 3. With no row before, -1 clamps to 0.
void frm_RunTime::unitsChanged() {
    const int current = lv_UUT_List->currentIndex().row();
    lv_UUT_List->clear();
    for (const UnitItem& u : setup_.units())
        new QTreeWidgetItem(lv_UUT_List,
                            {u.assetNumber, u.manufacturer, u.model, u.description, u.serialNumber, u.procedure});
    fitColumns(lv_UUT_List);
    if (lv_UUT_List->topLevelItemCount() > 0)
        lv_UUT_List->setCurrentItem(
            lv_UUT_List->topLevelItem(std::clamp(current, 0, lv_UUT_List->topLevelItemCount() - 1)));
}

// Works as unitsChanged does, for the standards, with their calibration and due dates as the last
// two columns.
void frm_RunTime::standardsChanged() {
    const int current = lv_Std_List->currentIndex().row();
    lv_Std_List->clear();
    for (const StandardItem& s : setup_.standards())
        new QTreeWidgetItem(lv_Std_List, {s.assetNumber, s.manufacturer, s.model, s.description, s.serialNumber,
                                          s.calDate, s.dueDate});
    fitColumns(lv_Std_List);
    if (lv_Std_List->topLevelItemCount() > 0)
        lv_Std_List->setCurrentItem(
            lv_Std_List->topLevelItem(std::clamp(current, 0, lv_Std_List->topLevelItemCount() - 1)));
}

// A conflict shows as a yellow background behind the name and reveals the red "Conflicting
// datasheets" label.
void frm_RunTime::datasheetChanged() {
    const DatasheetChoice& d = setup_.datasheet();
    lbl_DatasheetToUse->setText(d.name);
    QPalette p = lbl_DatasheetToUse->palette();
    p.setColor(QPalette::Window, d.conflict ? QColor(255, 255, 0) : QColor(255, 255, 255));
    lbl_DatasheetToUse->setPalette(p);
    lbl_Conflict->setVisible(d.conflict);
}

// Clearing the units also ends any keeping of readings for a return to Calibrate.
void frm_RunTime::clearWorksheetUnits() {
    keepReadings_ = false;
    Grid->Clear_All_UUT();
}

// Kept readings go with the datasheet, and the next Calibrate tab loads it again.
void frm_RunTime::forgetLoadedDatasheet() {
    if (keepReadings_) dropKeptReadings();
    worksheet().DatasheetLoaded = false;
}

// Read by TabStrip1_Click: the next Setup tab keeps the worksheet, and a return to Calibrate with
// the same units and datasheet shows it unchanged.
void frm_RunTime::keepReadingsForSetup() { keepReadings_ = true; }

// Asks only when readings are kept and unsaved. Save's own WA_ForceDisabled flag is tested because
// the whole Calibrate panel is disabled on Setup, so isEnabled would report false. A Yes answer
// saves and still returns false, so the asking command stops.
bool frm_RunTime::readingsMayGo() {
    const ws::Worksheet& ws = worksheet();
    if (!keepReadings_ || !ws.UnsavedReadings) return true;
    // As New asks: a save that completes leaves the window done, and the
    // command that asked does not go on. (The Calibrate panel is disabled
    // while the Setup tab shows: Save's own state counts.)
    const CloseQuestion q = closeQuestion(ws.UnsavedReadings, !cmd_PopSave->testAttribute(Qt::WA_ForceDisabled));
    if (q == CloseQuestion::SaveNow) {
        switch (platform::prompter().message(closeMessage(q), this)) {
        case platform::MsgAnswer::Yes: cmd_PopSave_Click(); return false;
        case platform::MsgAnswer::No: return true;
        default: return false;
        }
    }
    if (q == CloseQuestion::Resume)
        return platform::prompter().message(closeMessage(q), this) != platform::MsgAnswer::Yes;
    return true;
}

// The readings go, with the save's progress and the resumed record they came from.
void frm_RunTime::dropKeptReadings() {
    // Besides the readings, the save progress and the resumed origin go, and the datasheet must
    // load again.
    keepReadings_ = false;
    Grid->Clear_All_UUT();
    if (saveFlow_) saveFlow_->startOver();
    state_.ResumedFrom = {};   // its readings are gone
    worksheet().DatasheetLoaded = false;
}

// Green for a stored default, red otherwise, and each result is added to updateFlashes. One timer
// clears the colour, and a new flash restarts it, so back-to-back flashes extend the colour.
void frm_RunTime::flashUpdateButton(bool stored) {
    updateFlashes << stored;
    cmd_UpdateDB->setStyleSheet(stored ? QStringLiteral("QToolButton { background-color: rgb(128,255,128); }")
                                       : QStringLiteral("QToolButton { background-color: rgb(255,128,128); }"));
    if (!buttonFlash_) {
        buttonFlash_ = new QTimer(this);
        buttonFlash_->setSingleShot(true);
        connect(buttonFlash_, &QTimer::timeout, this, [this] { cmd_UpdateDB->setStyleSheet(QString()); });
    }
    buttonFlash_->start(std::max(buttonFlashMs, 0));
}

// The cursor is pushed or popped only when the state changes, so this window holds at most one
// override cursor. The destructor and Form_Activate rely on busy_.
void frm_RunTime::busy(bool on) {
    if (on == busy_) return;
    busy_ = on;
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------

frm_RunTime* openCalibrationWindow(QMdiArea* frame) {
    // In an MDI area, the sub-window deletes on close and calls Form_Activate each time it becomes
    // active. Form_Load runs before the show, so the window appears already sized. The asset box
    // is focused last, because only a visible box can take the focus.
    auto* w = new frm_RunTime;
    if (frame) {
        QMdiSubWindow* sub = frame->addSubWindow(w, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, w,
                         [w](Qt::WindowStates before, Qt::WindowStates now) {
                             if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
                                 w->Form_Activate();
                         });
        w->Form_Load();
        sub->show();
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Form_Load();
        w->show();
    }
    if (w->tb_AssetNumber->isVisible()) w->tb_AssetNumber->setFocus();
    return w;
}

} // namespace tsl::cal
