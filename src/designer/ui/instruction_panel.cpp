/*
 * Builds the designer's instruction panel in a given frame, with a heading, picture buttons for
 * OK, Select, Reset and Preview, four labels naming the link kinds with a red marker beside the
 * chosen one, and a title plus a boxed file label. Button clicks go through lambdas to the Click
 * methods. Select and Reset pass the owner's editor and this panel, as the view, to the
 * datasheet's procedures. Those procedures answer back through show, Set_RadioButtons,
 * showSelectInstructions and focusPanelClose. All positions and sizes are given in twips and
 * converted to pixels.
 */
#include "designer/ui/instruction_panel.h"

#include "core/errors.h"
#include "core/translation.h"
#include "designer/instruction_preview.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/wizard_panels.h"
#include "instructions/ui/frm_ReportPreview.h"
#include "instructions/ui/frm_Select_Instructions.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace tsl::designer {

using core::Translate;
using ws::twipsToPixels;

namespace {

// Changes only the text colour, working on a copy of the label's palette.
void colour(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Position and size are in twips, while the icon is fixed at 22 by 22 pixels. A null tip leaves
// the button without a tooltip; any other tip is translated first.
QToolButton* pictureButton(QWidget* parent, const char* name, const char* picture, const char* tip, int left,
                           int top, int width, int height) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(panelPicture(QString::fromLatin1(picture)));
    b->setIconSize(QSize(22, 22));
    if (tip) b->setToolTip(Translate(QString::fromLatin1(tip)));
    b->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
    return b;
}

// A red, right-pointing filled triangle, 180 twips square on a transparent background, inset one
// pixel from the left, top and bottom edges.
QPixmap markerPicture() {
    const int side = twipsToPixels(180);
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(side - 1, side / 2), QPoint(1, side - 1)}));
    return pm;
}

} // namespace

InstructionPanelUi::InstructionPanelUi(frm_Editor& owner, QFrame* frame) : QObject(frame), owner_(owner), frame_(frame) {
    panelHeading(frame, "lbl_InstHeading", "Instruction Wizard...", 120);

    cmd_Inst_OK = pictureButton(frame, "cmd_Inst_OK", "ok", nullptr, 9000, 120, 540, 540);
    cmd_Inst_Select = pictureButton(frame, "cmd_Inst_Select", "select", "Select Instructions", 120, 480, 495, 435);
    cmd_Inst_Clear = pictureButton(frame, "cmd_Inst_Clear", "clear", "Reset Instructions", 120, 960, 495, 435);
    cmd_Inst_Clear->setEnabled(false);

    QLabel* type = panelLabel(frame, "lbl_DocumentType", Translate(QStringLiteral("Document Type")), 720, 480);
    QFont under = type->font();
    under.setUnderline(true);
    type->setFont(under);
    colour(type, QColor(0, 0, 128));
    type->adjustSize();
    // The order of the kinds is the index Set_RadioButtons takes (0 for none, up to 3 for web).
    // The rows sit 195 twips apart, and the first row's top matches the marker's starting top of
    // 720.
    const char* kinds[4] = {"No Instructions", "TSL Document", "External Document", "WEB Document"};
    const int tops[4] = {720, 915, 1110, 1305};
    for (int i = 0; i < 4; ++i)
        lbl_RadioButton[size_t(i)] =
            panelLabel(frame, "lbl_RadioButton", Translate(QString::fromLatin1(kinds[i])), 960, tops[i]);
    pic_RadioButton = new QLabel(frame);
    pic_RadioButton->setObjectName(QStringLiteral("pic_RadioButton"));
    pic_RadioButton->setPixmap(markerPicture());
    pic_RadioButton->setGeometry(twipsToPixels(780), twipsToPixels(720), twipsToPixels(180), twipsToPixels(180));

    lbl_SpecTitle = panelLabel(frame, "lbl_SpecTitle", Translate(QStringLiteral("Title")), 3180, 650);
    colour(lbl_SpecTitle, QColor(0, 0, 192));
    // The document's title and file as stored, never taken for HTML.
    lbl_SpecTitle->setTextFormat(Qt::PlainText);
    lbl_SpecTitle->setMinimumWidth(twipsToPixels(3000));
    lbl_Filespec = new QLabel(frame);
    lbl_Filespec->setObjectName(QStringLiteral("lbl_Filespec"));
    lbl_Filespec->setTextFormat(Qt::PlainText);
    lbl_Filespec->setFrameShape(QFrame::Box);
    lbl_Filespec->setAutoFillBackground(true);
    lbl_Filespec->setGeometry(twipsToPixels(3180), twipsToPixels(852), twipsToPixels(5775), twipsToPixels(315));
    // The box starts on the button face, not white.
    setFilespecWhite(false);
    cmd_ExtPreview =
        pictureButton(frame, "cmd_ExtPreview", "preview", "Preview Instructions", 2640, 792, 495, 435);
    cmd_ExtPreview->setEnabled(false);
    // The kinds' names end before the preview button, whatever their
    // language and font: the button, the title and the file's box move
    // right by what the longest name needs, the box keeping its right edge.
    int namesEnd = 0;
    for (QLabel* l : lbl_RadioButton) namesEnd = std::max(namesEnd, l->x() + l->width());
    // Worked example: if the longest name ends at pixel 200, 60 twips comes to 4 pixels and the
    // button starts at 176, the overlap is 28. The button and title then move right by 28 and the
    // box narrows by 28.
    const int overlap = namesEnd + twipsToPixels(60) - cmd_ExtPreview->x();
    if (overlap > 0) {
        cmd_ExtPreview->move(cmd_ExtPreview->x() + overlap, cmd_ExtPreview->y());
        lbl_SpecTitle->move(lbl_SpecTitle->x() + overlap, lbl_SpecTitle->y());
        // The box's width never falls below 1500 twips, so with a large overlap its right edge
        // moves right as well.
        lbl_Filespec->setGeometry(lbl_Filespec->x() + overlap, lbl_Filespec->y(),
                                  std::max(lbl_Filespec->width() - overlap, twipsToPixels(1500)),
                                  lbl_Filespec->height());
    }

    connect(cmd_Inst_OK, &QToolButton::clicked, this, [this] { cmd_Inst_OK_Click(); });
    connect(cmd_Inst_Select, &QToolButton::clicked, this, [this] { cmd_Inst_Select_Click(); });
    connect(cmd_Inst_Clear, &QToolButton::clicked, this, [this] { cmd_Inst_Clear_Click(); });
    connect(cmd_ExtPreview, &QToolButton::clicked, this, [this] { cmd_ExtPreview_Click(); });
}

void InstructionPanelUi::setFilespecWhite(bool white) {
    QPalette p = lbl_Filespec->palette();
    // The unwhite case takes the application's button colour, not the label's own palette.
    p.setColor(QPalette::Window, white ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button));
    lbl_Filespec->setPalette(p);
}

void InstructionPanelUi::Set_RadioButtons(int index) {
    try {
        // An index outside 0 to 3 is ignored and the marker stays where it is. The marker only
        // moves vertically; index 0 also empties the file label but leaves the title.
        if (index < 0 || index > 3) return;
        pic_RadioButton->move(pic_RadioButton->x(), lbl_RadioButton[size_t(index)]->y());
        if (index == 0) lbl_Filespec->clear();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Set_RadioButtons"));
    }
}

void InstructionPanelUi::show(const ds::InstructionPanel& p) {
    // Every field is taken from the given state, but the marker is left alone; Set_RadioButtons
    // moves it.
    lbl_Filespec->setText(p.filespec);
    setFilespecWhite(p.filespecWhite);
    lbl_SpecTitle->setText(p.specTitle);
    cmd_ExtPreview->setEnabled(p.previewEnabled);
    cmd_Inst_Clear->setEnabled(p.resetEnabled);
}

void InstructionPanelUi::cmd_Inst_Select_Click() { ds::cmd_Inst_Select_Click(owner_.editor(), *this); }

void InstructionPanelUi::cmd_Inst_Clear_Click() { ds::cmd_Inst_Clear_Click(owner_.editor(), *this); }

void InstructionPanelUi::cmd_Inst_OK_Click() {
    // The scope is held for the whole handler, including the error report.
    const frm_Editor::CommandScope scope(owner_);
    try {
        owner_.chk_Instructions->setChecked(false);
        owner_.chk_Instructions_Click();
        // Events queued by the checkbox handler run before this one returns.
        QCoreApplication::processEvents();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.cmd_Inst_OK_Click"));
    }
}

void InstructionPanelUi::cmd_ExtPreview_Click() {
    // The callback shows the RTF text in a report preview parented to the editor. Focus moves to
    // OK only when a document was actually shown.
    const bool shown = designer::cmd_ExtPreview_Click(
        owner_.editor(), [this](const QString& rtf) { instructions::frm_ReportPreview::ShowDocument(rtf, &owner_); });
    if (shown) focusPanelClose();
}

std::optional<int> InstructionPanelUi::showSelectInstructions(int current) {
    const auto answer = instructions::SelectInstructionType(current, &owner_);
    // With no answer the current type is kept, a nonzero Cancelled gives no value, and otherwise
    // the chosen type is returned.
    if (!answer) return current;
    if (answer->Cancelled != 0) return std::nullopt;
    return answer->InstType;
}

void InstructionPanelUi::focusPanelClose() {
    // Focus is set only while OK is visible, so a hidden panel never takes focus.
    if (cmd_Inst_OK->isVisible()) cmd_Inst_OK->setFocus();
}

} // namespace tsl::designer
