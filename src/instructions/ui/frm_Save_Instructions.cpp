#include "instructions/ui/frm_Save_Instructions.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/prompter.h"
#include "platform/ui/entry_box.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace tsl::instructions {

frm_Save_Instructions::frm_Save_Instructions(const DocInfoType& info, bool titleEditable, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      info_(info) {
    setObjectName(QStringLiteral("frm_Save_Instructions"));
    setWindowTitle(QStringLiteral("Save..."));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setVerticalSpacing(2);

    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto line = [this](const char* name, int length) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(length);
        e->installEventFilter(this);
        // A paste or a drop takes what typing takes: one line, no tab.
        platform::takeOnlyOneLine(e);
        connect(e, &QLineEdit::textChanged, this, [this] { tb_SaveField_Change(); });
        return e;
    };
    lbl_ReportTitle = label("lbl_ReportTitle", "&Title (required)");
    tb_Title = line("tb_SaveField0", kTitleLength);
    lbl_DocNum = label("lbl_DocNum", "&Document Number");
    tb_DocumentNum = line("tb_SaveField1", kDocumentNumLength);
    lblAuthor = label("lblAuthor", "&Author");
    tb_Author = line("tb_SaveField2", kAuthorLength);
    lblVersion = label("lblVersion", "&Version");
    tb_Version = line("tb_SaveField3", kVersionLength);
    // A refused paste names its box by the caption over it.
    platform::setBoxCaption(tb_Title, lbl_ReportTitle);
    platform::setBoxCaption(tb_DocumentNum, lbl_DocNum);
    platform::setBoxCaption(tb_Author, lblAuthor);
    platform::setBoxCaption(tb_Version, lblVersion);
    tb_Version->setMaximumWidth(tb_Version->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    lblComments = label("lblComments", "Co&mments");
    tb_Comments = new QPlainTextEdit(this);
    tb_Comments->setObjectName(QStringLiteral("tb_SaveField4"));
    tb_Comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tb_Comments->setTabChangesFocus(true);
    tb_Comments->setFixedHeight(tb_Comments->fontMetrics().lineSpacing() * 3 + 10);
    tb_Comments->installEventFilter(this);
    connect(tb_Comments, &QPlainTextEdit::textChanged, this, [this] { tb_SaveField_Change(); });

    int row = 0;
    for (auto [l, box] : {std::pair<QLabel*, QWidget*>{lbl_ReportTitle, tb_Title},
                          {lbl_DocNum, tb_DocumentNum},
                          {lblAuthor, tb_Author},
                          {lblVersion, tb_Version},
                          {lblComments, tb_Comments}}) {
        l->setBuddy(box);
        grid->addWidget(l, row++, 0);
        grid->addWidget(box, row++, 0, Qt::AlignLeft);
        box->setMinimumWidth(box == tb_Version ? 0 : 330);
    }

    cmd_Save = new QPushButton(QStringLiteral("&Save"), this);
    cmd_Save->setObjectName(QStringLiteral("cmd_Save"));
    cmd_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_Cancel->setObjectName(QStringLiteral("cmd_Cancel"));
    // Enter in a box moves on to the next, from the comments (the last) to
    // Save, and a button that has the focus is pressed by it: so no button
    // is drawn as the default but the one that has the focus, which Enter
    // presses.
    for (QPushButton* b : {cmd_Save, cmd_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumSize(81, 25);
        b->installEventFilter(this);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmd_Save);
    buttons->addWidget(cmd_Cancel);
    buttons->addStretch(1);
    grid->addItem(new QSpacerItem(0, 10), row++, 0);
    grid->addLayout(buttons, row++, 0);
    connect(cmd_Save, &QPushButton::clicked, this, &frm_Save_Instructions::cmd_Save_Click);
    connect(cmd_Cancel, &QPushButton::clicked, this, &frm_Save_Instructions::cmd_Cancel_Click);

    // Form_Load
    try {
        core::SetMyIcon(this);
        if (core::globals().CurrentLanguage != QLatin1String("english")) {
            core::TranslateFormToLocal(this);
            QCoreApplication::processEvents();
        }
        // The answer stays "cancelled" until Save.
        tb_Title->setText(info.Title);
        tb_DocumentNum->setText(info.DocumentNum);
        tb_Author->setText(info.Author);
        tb_Version->setText(info.Version);
        tb_Comments->setPlainText(info.Comments);
        tb_SaveField_Change();   // a title loaded enables Save at once
        tb_Title->setEnabled(titleEditable);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Instructions.Form_Load"));
    }
    // 5775 x 4485 twips, or what the texts of the language need.
    setFixedSize(layout()->sizeHint().expandedTo(QSize(385, 299)));
}

QWidget* frm_Save_Instructions::tb_SaveField(int index) const {
    switch (index) {
    case 0: return tb_Title;
    case 1: return tb_DocumentNum;
    case 2: return tb_Author;
    case 3: return tb_Version;
    case 4: return tb_Comments;
    default: return nullptr;
    }
}

QString frm_Save_Instructions::fieldText(int index) const {
    if (index == 4) return tb_Comments->toPlainText();
    if (auto* e = qobject_cast<QLineEdit*>(tb_SaveField(index))) return e->text();
    return {};
}

void frm_Save_Instructions::tb_SaveField_Change() {
    try {
        // The comments box takes no more than its column holds.
        if (!limiting_ && tb_Comments->toPlainText().size() > kCommentsLength) {
            limiting_ = true;
            tb_Comments->setPlainText(tb_Comments->toPlainText().left(kCommentsLength));
            tb_Comments->moveCursor(QTextCursor::End);
            limiting_ = false;
        }
        cmd_Save->setEnabled(!core::trimBlanks(tb_Title->text()).isEmpty());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Instructions.tb_SaveField_Change"));
    }
}

bool frm_Save_Instructions::eventFilter(QObject* watched, QEvent* event) {
    if (auto* button = qobject_cast<QPushButton*>(watched);
        button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Drawn as the default while it has the focus, when Enter presses it.
        button->setDefault(event->type() == QEvent::FocusIn);
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        // A box that gets the focus has its whole text selected (after the
        // click that gave it the focus has placed the cursor).
        QPointer<QObject> box(watched);
        QTimer::singleShot(0, this, [box] {
            if (auto* e = qobject_cast<QLineEdit*>(box.data())) e->selectAll();
            else if (auto* p = qobject_cast<QPlainTextEdit*>(box.data())) p->selectAll();
        });
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == tb_Comments && (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            // Shift or Ctrl with Enter: a new line of the comments.
            tb_Comments->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        if (enter && !(k->modifiers() & ~Qt::KeypadModifier)) {
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                // A button that has the focus is pressed by Enter, as by Space.
                if (button->isEnabled()) button->click();
                return true;
            }
            // Enter moves on as Tab does; from the comments, the last box,
            // to Save (or to Cancel while Save waits for a title).
            if (watched == tb_Comments) (cmd_Save->isEnabled() ? cmd_Save : cmd_Cancel)->setFocus(Qt::TabFocusReason);
            else focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_Save_Instructions::cmd_Save_Click() {
    if (!cmd_Save->isEnabled()) return;
    try {
        DocInfoType a = info_;
        a.Cancelled = 0;
        a.Title = fieldText(0);
        a.DocumentNum = fieldText(1);
        a.Author = fieldText(2);
        a.Version = fieldText(3);
        a.Comments = fieldText(4);
        answer_ = a;
        accept();
    } catch (...) {
        answer_.reset();
        core::reportCurrentError(QStringLiteral("frm_Save_Instructions.cmd_Save_Click"));
    }
}

void frm_Save_Instructions::cmd_Cancel_Click() {
    answer_.reset();
    reject();
}

std::optional<DocInfoType> EditDocumentInfo(const DocInfoType& info, bool titleEditable, QWidget* parent) {
    frm_Save_Instructions dlg(info, titleEditable, parent);
    platform::prompter().exec(dlg);
    return dlg.answer();
}

} // namespace tsl::instructions
