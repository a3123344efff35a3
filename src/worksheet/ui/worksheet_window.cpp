/*
 * Builds a standalone worksheet window with a row of buttons and a datasheet label above a
 * vertical splitter. The splitter holds the grid on top and a hidden, read-only instructions pane
 * below it. The constructor hands those controls and a set of callbacks to the grid's
 * WorksheetButtons, so worksheet code can drive this window, and routes button clicks to a
 * WorksheetCommands built on the grid. showDatasheet() loads a datasheet, then lays out unit
 * columns and labels. The instructions button either toggles the pane or opens the source on the
 * desktop.
 */
#include "worksheet/ui/worksheet_window.h"

#include "core/errors.h"
#include "platform/desktop_opener.h"
#include "platform/prompter.h"
#include "richtext/ui/rich_text_view.h"
#include "worksheet/ws_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tsl::ws {

WorksheetWindow::WorksheetWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(wsTranslate(QStringLiteral("Worksheet")));
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    // Each button belongs to the window, carries an object name so it can be found by name, and is
    // placed left to right in the order it is made.
    auto button = [&](const char* name, const QString& caption, const QString& tip = {}) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        if (!tip.isEmpty()) b->setToolTip(tip);
        bar->addWidget(b);
        return b;
    };
    cmd_PopSave = button("cmd_PopSave", wsTranslate(QStringLiteral("&Save")),
                         wsTranslate(QStringLiteral("Save Calibration Records")));
    cmd_SavePartial = button("cmd_SavePartial", wsTranslate(QStringLiteral("H&ibernate")),
                             wsTranslate(QStringLiteral("Save Partial")));
    cmd_AsLeft = button("cmd_AsLeft", wsTranslate(QStringLiteral("As-Left")));
    cmdSetActual = button("cmdSetActual", wsTranslate(QStringLiteral("Set Actual")));
    // As the calibration window's tool button: a click leaves the focus in
    // the grid, which its release gives the focus back to (a button that
    // took it would lose it there, and with it the click).
    cmdSetActual->setFocusPolicy(Qt::TabFocus);
    chk_Instructions = button("chk_Instructions", wsTranslate(QStringLiteral("Instructions")));
    chk_Instructions->setCheckable(true);
    cmd_Average = button("cmd_Average", wsTranslate(QStringLiteral("Average")),
                         wsTranslate(QStringLiteral("Average readings")));
    cmd_Comments = button("cmd_Comments", wsTranslate(QStringLiteral("Note")),
                          wsTranslate(QStringLiteral("Add a note or comment")));
    // The stretch pushes the datasheet label to the right end of the bar.
    bar->addStretch(1);
    lbl_DS_ID = new QLabel(this);
    lbl_DS_ID->setObjectName(QStringLiteral("lbl_DS_ID"));
    lbl_DS_ID->setTextFormat(Qt::PlainText);   // the datasheet's name, as stored
    bar->addWidget(lbl_DS_ID);
    top->addLayout(bar);

    splitter_ = new QSplitter(Qt::Vertical, this);
    Grid = new WorksheetGrid(splitter_);
    Grid->setObjectName(QStringLiteral("Grid"));
    auto* pane = new QWidget(splitter_);
    auto* paneLay = new QVBoxLayout(pane);
    paneLay->setContentsMargins(0, 0, 0, 0);
    lbl_Instructions = new QLabel(wsTranslate(QStringLiteral("Instructions")), pane);
    RTB = new richtext::RichTextView(pane);
    RTB->setObjectName(QStringLiteral("RTB"));
    RTB->setReadOnly(true);
    paneLay->addWidget(lbl_Instructions);
    paneLay->addWidget(RTB);
    splitter_->addWidget(Grid);
    splitter_->addWidget(pane);
    top->addWidget(splitter_, 1);
    pane->hide();

    cmd_PopSave->setEnabled(false);
    cmd_SavePartial->setEnabled(false);
    cmd_AsLeft->setEnabled(false);

    // These are filled in before WorksheetCommands is constructed on the grid below.
    WorksheetButtons& c = Grid->buttons();
    c.cmd_PopSave = cmd_PopSave;
    c.cmd_SavePartial = cmd_SavePartial;
    c.cmd_AsLeft = cmd_AsLeft;
    c.cmdSetActual = cmdSetActual;
    c.chk_Instructions = chk_Instructions;
    c.lbl_DS_ID = lbl_DS_ID;
    c.ShowInstructions = [this](bool on) { ShowInstructions(on); };
    // The pane is set read-only again after every load, so it stays a viewer whatever the load
    // did; the callback returns whether the load succeeded.
    c.InstructionsRtf = [this](const QString& rtf) {
        const bool ok = RTB->setRtf(rtf).ok;
        RTB->setReadOnly(true);
        return ok;
    };
    c.InstructionsFile = [this](const QString& path) {
        const bool ok = RTB->loadFile(path).ok;
        RTB->setReadOnly(true);
        return ok;
    };
    c.ClearInstructions = [this] { RTB->setRtf(QString()); };
    c.CloseWindow = [this] { close(); };
    c.cmd_Average = cmd_Average;
    c.cmd_Comments = cmd_Comments;

    Commands = new WorksheetCommands(*Grid);
    cmd_AsLeft->setToolTip(wsTranslate(QStringLiteral("Toggle As-Left column")));
    cmdSetActual->setToolTip(wsTranslate(QStringLiteral("Set Actual Test Value")));
    connect(cmd_AsLeft, &QPushButton::clicked, this, [this] { Commands->cmd_AsLeft_Click(); });
    connect(cmdSetActual, &QPushButton::clicked, this, [this] { Commands->cmdSetActual_Click(); });
    // Any exception from the command is caught here and reported under the button's name, so it
    // does not escape the click handler into the event loop.
    connect(cmd_Average, &QPushButton::clicked, this, [this] {
        try {
            Commands->Pop_Average();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("Tessaly.cmd_Average_Click"));
        }
    });
    connect(cmd_Comments, &QPushButton::clicked, this, [this] {
        try {
            Commands->InsertComment();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("Tessaly.cmd_Comments_Click"));
        }
    });
    connect(chk_Instructions, &QPushButton::clicked, this, [this] { chk_Instructions_Click(); });
    resize(1000, 600);
}

bool WorksheetWindow::showDatasheet(const QString& datasheetId, const QString& datasheetName,
                                    const QStringList& assetNumbers) {
    // std::exchange empties LoadRefusal as the message is shown, so a refusal is reported only
    // once.
    if (!Grid->Load_Datasheet(datasheetId, datasheetName, int(assetNumbers.size()))) {
        if (Grid->worksheet().LoadRefusal)
            platform::prompter().message(*std::exchange(Grid->worksheet().LoadRefusal, std::nullopt), this);
        return false;
    }
    // Unit columns must exist before the labels are positioned over them; then the readings pane
    // takes the focus so typing starts there.
    Grid->Add_UUT_Columns(assetNumbers);
    Grid->Position_Asset_Labels();
    Grid->setCurrentSplit(1);
    Grid->pane(1)->setFocus();
    return true;
}

void WorksheetWindow::ShowInstructions(bool show) {
    try {
        QWidget* pane = RTB->parentWidget();
        pane->setVisible(show);
        chk_Instructions->setStyleSheet(show ? QStringLiteral("background-color: rgb(128,255,128);")
                                             : QString());
        if (show) {
            // Each half of the splitter gets half the window height, with at least 100 px: a 600
            // px window gives 300/300 and a 150 px window gives 100/100.
            const int h = std::max(height() / 2, 100);
            splitter_->setSizes({h, h});
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("ShowInstructions"));
    }
}

void WorksheetWindow::chk_Instructions_Click() {
    const Worksheet& ws = Grid->worksheet();
    const QString source = ws.InstructionSource;
    const QString lower = source.toLower();
    // Matching is case-insensitive and can hit anywhere in the path: kind 2 "cal.PDF" is external,
    // while "notes.txt.bak" shows in the pane.
    const bool external =
        ws.InstructionKind == 3 ||
        (ws.InstructionKind == 2 && !lower.contains(QLatin1String(".rtf")) && !lower.contains(QLatin1String(".txt")));
    if (!external) {
        ShowInstructions(chk_Instructions->isChecked());
        return;
    }
    // Documents of other kinds and web addresses open on the desktop, and
    // only those on the allow-list.
    chk_Instructions->setChecked(false);
    const platform::OpenResult r =
        ws.InstructionKind == 3 ? platform::openWebAddress(source) : platform::openDocument(source);
    // Any result other than Opened gives a notice that names the source.
    if (r != platform::OpenResult::Opened) {
        platform::MessageRequest m;
        m.text = wsTranslate(QStringLiteral("The instructions cannot be opened:")) + QLatin1Char('\n') + source;
        m.title = wsTranslate(QStringLiteral("Notice..."));
        m.icon = platform::MsgIcon::Information;
        platform::prompter().message(m, this);
    }
}

} // namespace tsl::ws
