#pragma once
// The one seam through which every message box that wants an answer and every
// modal dialog is shown. The program answers with real Qt dialogs; tests
// install a ScriptedPrompter that answers from a script, so no test ever waits
// on a real modal window.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace tsl::platform {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgAnswer { OK, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    // Which button is the default: 0 the first, 1 the second, 2 the third.
    int defaultButton = 0;
};

struct FileRequest {
    QString title;
    QString directory;
    QString filter;        // Qt filter text, e.g. "Datasheet (*.tds)"
    QString defaultName;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // A message box. Returns the button pressed (the Escape answer when closed).
    virtual MsgAnswer message(const MessageRequest& request, QWidget* parent = nullptr) = 0;
    // Shows a modal dialog and returns its result code (QDialog::Accepted/Rejected).
    virtual int exec(QDialog& dialog) = 0;
    // File choosers; an empty text means cancelled.
    virtual QString openFileName(const FileRequest& request, QWidget* parent = nullptr) = 0;
    virtual QString saveFileName(const FileRequest& request, QWidget* parent = nullptr) = 0;
    // The warning sound of the platform.
    virtual void beep() = 0;
};

// The prompter in force: the real one unless a test installed another.
Prompter& prompter();
// Installs p (not owned) as the prompter; nullptr restores the real one.
void setPrompter(Prompter* p);

// Answers with real Qt windows.
class QtPrompter : public Prompter {
public:
    MsgAnswer message(const MessageRequest& request, QWidget* parent) override;
    int exec(QDialog& dialog) override;
    QString openFileName(const FileRequest& request, QWidget* parent) override;
    QString saveFileName(const FileRequest& request, QWidget* parent) override;
    void beep() override;
};

// Answers from a script, recording what was asked. Installs itself on
// construction and restores the real prompter on destruction.
class ScriptedPrompter : public Prompter {
public:
    using DialogDriver = std::function<int(QDialog&)>;

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Queue the answer to the next message box.
    ScriptedPrompter& answer(MsgAnswer a);
    // Queue a driver for the next modal dialog: it may set fields and click
    // buttons on the (already loaded) dialog and returns the dialog's result.
    // Its return value is what exec() returns (drivers that click OK usually
    // return dialog.result()).
    ScriptedPrompter& onDialog(DialogDriver driver);
    // Queue the answer of the next file chooser (empty: cancelled).
    ScriptedPrompter& file(const QString& path);

    MsgAnswer message(const MessageRequest& request, QWidget* parent) override;
    int exec(QDialog& dialog) override;
    QString openFileName(const FileRequest& request, QWidget* parent) override;
    QString saveFileName(const FileRequest& request, QWidget* parent) override;
    void beep() override { ++beeps; }

    // What was shown, in order.
    std::vector<MessageRequest> messages;
    QStringList dialogTitles;
    std::vector<FileRequest> fileRequests;
    int beeps = 0;

    // When the script has no answer left: the default answer is used for a
    // message (its first button) and a dialog is rejected; strict makes both
    // a test failure through the handler below instead.
    bool strict = false;
    std::function<void(const QString&)> onUnscripted;

    bool exhausted() const { return answers_.empty() && drivers_.empty() && files_.empty(); }

private:
    std::deque<MsgAnswer> answers_;
    std::deque<DialogDriver> drivers_;
    std::deque<QString> files_;
    Prompter* previous_ = nullptr;
};

// Places a dialog centred over the window that owns it: its parent's window
// when that is on screen, else the active window, else the program's visible
// main window. Both prompters call it before they show a dialog.
void placeOverOwner(QDialog& dialog);

// The buttons of a request, in order, as answers.
std::vector<MsgAnswer> buttonsOf(MsgButtons b);

} // namespace tsl::platform
