/*
 * Implements the notes editor and its LimitedTextBox. The box sends typed keys, pastes, drops and
 * the time stamp through fittingPart, which is given the current length, the selection's size and
 * max_, and it inserts only what fits. frm_BigTextBox loads info_.Text in editor form and counts
 * changes only after loading. It writes the text back in stored form on Save or on a Yes to the
 * closing question, with Result 0; a No sets Result to -1. A close without changes leaves Result
 * and Text as they came in.
 */
#include "library/ui/frm_BigTextBox.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "library/ui/window_parts.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsl::library {

using platform::MsgAnswer;


// ---------------------------------------------------------------------------

void LimitedTextBox::typeText(const QString& text) {
    QTextCursor c = textCursor();
    const int length = toPlainText().size();
    const QString part = fittingPart(text, length, c.selectionEnd() - c.selectionStart(), max_);
    // An empty part with no selection would change nothing. With a selection, inserting empty text
    // still deletes it, as typing over it would.
    if (part.isEmpty() && !c.hasSelection()) return;
    c.insertText(part);
    setTextCursor(c);
}

void LimitedTextBox::keyPressEvent(QKeyEvent* e) {
    const bool newLine = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const QString typed = newLine ? QStringLiteral("\n") : e->text();
    // Only printable keys and Return/Enter without Ctrl or Alt are measured, and a new line counts
    // as the single character "\n".
    const bool inserts = !typed.isEmpty() && (newLine || typed.at(0).isPrint()) &&
                         !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (inserts) {
        QTextCursor c = textCursor();
        const QString part =
            fittingPart(typed, toPlainText().size(), c.selectionEnd() - c.selectionStart(), max_);
        // A key that fits whole goes to the base editor. One that does not is inserted cut and
        // consumed.
        if (part.size() < typed.size()) {
            typeText(part);
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void LimitedTextBox::insertFromMimeData(const QMimeData* source) {
    // Only the plain text of a paste or drop is taken, and it goes through the same limit. Content
    // without text inserts nothing.
    if (source && source->hasText()) typeText(source->text());
}

// ---------------------------------------------------------------------------

frm_BigTextBox::frm_BigTextBox(const BigTextInfoType& info, QWidget* parent) : QDialog(parent), info_(info) {
    setObjectName(QStringLiteral("frm_BigTextBox"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(562, 289);   // 8430 by 4335 twips

    const ButtonBar buttons = saveCancelBar(this);
    cmd_Save = buttons.save;
    cmd_Cancel = buttons.cancel;
    Command1 = pictureButton(this, "Command1", "&Time", Picture::Time);
    Command1->setToolTip(QStringLiteral("Insert a timestamp"));
    buttons.row->addSpacing(8);
    buttons.row->addWidget(Command1);
    endButtonBar(buttons);
    QVBoxLayout* v = buttons.column;
    textBox = new LimitedTextBox(this);
    textBox->setObjectName(QStringLiteral("textBox"));
    // Tab moves the focus on instead of inserting a tab character.
    textBox->setTabChangesFocus(true);
    textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(textBox, 1);

    connect(cmd_Save, &QToolButton::clicked, this, &frm_BigTextBox::cmd_Save_Click);
    connect(cmd_Cancel, &QToolButton::clicked, this, &frm_BigTextBox::cmd_Cancel_Click);
    connect(Command1, &QToolButton::clicked, this, &frm_BigTextBox::Command1_Click);
    Form_Load();
}

void frm_BigTextBox::Form_Load() {
    try {
        setUpWindow(this);
        // setPlainText does not pass through the key or paste handlers, so a stored text longer
        // than the limit is shown whole.
        textBox->setPlainText(toEditorLines(info_.Text));
        textBox->setMaxLength(maxCharacters(info_.MaxLength));
        textBox->moveCursor(QTextCursor::End);
        textBox->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_BigTextBox.Form_Load"));
    }
    // Filling the box is no change.
    changed_ = false;
    // The change signal is connected only after the box is filled, and changed_ is reset even if
    // the load threw.
    connect(textBox, &QPlainTextEdit::textChanged, this, [this] { changed_ = true; });
}

BigTextInfoType frm_BigTextBox::edit(const BigTextInfoType& info, const QString& caption, QWidget* parent) {
    frm_BigTextBox box(info, parent);
    box.setWindowTitle(core::Translate(caption));
    platform::prompter().exec(box);
    // The record is read after exec returns, while the box still exists on the stack.
    return box.info();
}

void frm_BigTextBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    centerOnParent(this);
    textBox->setFocus();
}

void frm_BigTextBox::Command1_Click() {
    textBox->setFocus();
    // The focus is set first so the stamp lands at the box's caret, cut at the limit like typing.
    textBox->typeText(timeStampText(QDateTime::currentDateTime()));
}

void frm_BigTextBox::cmd_Save_Click() {
    changed_ = false;
    info_.Result = 0;
    info_.Text = toStoredLines(textBox->toPlainText());
    // closing_ marks the window as leaving by its own command, so closeEvent asks nothing.
    closing_ = true;
    accept();
}

bool frm_BigTextBox::askToSave() {
    platform::MessageRequest r;
    r.text = core::Translate(QStringLiteral("The Approval notes has not been saved. Save now?"));
    r.title = core::Translate(QStringLiteral("Warning"));
    r.icon = platform::MsgIcon::Question;
    r.buttons = platform::MsgButtons::YesNoCancel;
    switch (platform::prompter().message(r, this)) {
    case MsgAnswer::Yes:
        info_.Result = 0;
        info_.Text = toStoredLines(textBox->toPlainText());
        changed_ = false;
        return true;
    case MsgAnswer::No:
        info_.Result = -1;
        changed_ = false;
        return true;
    // Cancel, or any other answer, keeps the window open with the focus back in the text.
    default:
        textBox->setFocus();
        return false;
    }
}

void frm_BigTextBox::cmd_Cancel_Click() {
    // Without changes the window closes without asking, and Result stays as it was passed in.
    if (changed_ && !askToSave()) return;
    closing_ = true;
    QDialog::reject();
}

void frm_BigTextBox::reject() {
    // Esc: as the close box.
    close();
}

void frm_BigTextBox::closeEvent(QCloseEvent* e) {
    if (!closing_ && changed_ && !askToSave()) {
        e->ignore();
        return;
    }
    closing_ = true;
    e->accept();
    // The base reject ends the modal exec. This window's reject would call close() again.
    QDialog::reject();
}

} // namespace tsl::library
