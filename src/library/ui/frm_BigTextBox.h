#pragma once
// frm_BigTextBox: the notes editor, a small modal window with one large
// multi-line text box and a time-stamp button. It knows nothing of
// datasheets: it takes a text and a length limit and hands back the edited
// text with a result code.
//
//     BigTextInfoType in{notes, 0, 64000};
//     const BigTextInfoType out = frm_BigTextBox::edit(in, "Approval Notes", this);
//     if (out.Result == 0) store(out.Text);
#include "library/notes.h"

#include <QDialog>
#include <QPlainTextEdit>

class QToolButton;

namespace tsl::library {

// A plain text box that never holds more than its maximum length: typing,
// pasting and the time stamp stop at the limit.
class LimitedTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextBox(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    void setMaxLength(int n) { max_ = n; }
    int maxLength() const { return max_; }
    // Types a text at the caret, as keystrokes would: it replaces the
    // selection and is cut where the limit is reached.
    void typeText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int max_ = 48000;
};

class frm_BigTextBox : public QDialog {
    Q_OBJECT
public:
    // Creating the window is its load: it takes the text and the limit.
    explicit frm_BigTextBox(const BigTextInfoType& info, QWidget* parent = nullptr);

    // Shows the editor modally (through the prompter) with an untranslated
    // caption and returns the record as the editor left it.
    static BigTextInfoType edit(const BigTextInfoType& info, const QString& caption, QWidget* parent);

    // The record as the editor leaves it (read after the window closed).
    const BigTextInfoType& info() const { return info_; }
    bool changed() const { return changed_; }

    QToolButton* cmd_Save = nullptr;
    QToolButton* cmd_Cancel = nullptr;
    QToolButton* Command1 = nullptr;   // "Time"
    LimitedTextBox* textBox = nullptr;

public Q_SLOTS:
    void Command1_Click();
    void cmd_Save_Click();
    void cmd_Cancel_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    // The closing question; true when the window may close.
    bool askToSave();

    BigTextInfoType info_;
    bool changed_ = false;
    bool closing_ = false;
};

} // namespace tsl::library
