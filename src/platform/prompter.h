#pragma once
// The one seam through which every message box that wants an answer, every
// modal dialog and the error window are shown. The program installs a
// QtPrompter that answers with real Qt dialogs; tests install a
// ScriptedPrompter that answers from a script, so no test ever waits on a real
// modal window (both in platform/ui/prompters.h). Logic libraries use only
// this interface: it names QDialog and QWidget but needs no widget library.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QObject;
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
    // The answer that keeps what the user had, which Escape and the box's
    // close button give: a question whose No throws work away names its Yes
    // here ("Resume the calibration?"). Unset (or not one of the buttons):
    // Cancel where there is one, else No, Abort or OK (escapeAnswer).
    std::optional<MsgAnswer> keeps{};
};

struct FileRequest {
    QString title;
    QString directory;
    QString filter;        // Qt filter text, e.g. "Datasheet (*.tds)"
    QString defaultName;
    // A save chooser asks whether to replace a file of the chosen name; off
    // where the caller asks itself, about the file it will write (a name
    // that takes a suffix, a link followed), so that no question is asked
    // about another file, nor twice.
    bool confirmReplace = true;
};

// An input box: one line of text under a prompt.
struct InputRequest {
    QString title;
    QString label;
    QString text;          // what the box starts with
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // A message box. Returns the button pressed; Escape and the close button
    // give escapeAnswer(request).
    virtual MsgAnswer message(const MessageRequest& request, QWidget* parent = nullptr) = 0;
    // Shows a modal dialog and returns its result code (QDialog::Accepted/Rejected).
    virtual int exec(QDialog& dialog) = 0;
    // An input box; nullopt when cancelled. Without a window: cancelled.
    virtual std::optional<QString> input(const InputRequest& request, QWidget* parent = nullptr) {
        return std::nullopt;
    }
    // File choosers; an empty text means cancelled.
    virtual QString openFileName(const FileRequest& request, QWidget* parent = nullptr) = 0;
    virtual QString saveFileName(const FileRequest& request, QWidget* parent = nullptr) = 0;
    // The warning sound of the platform.
    virtual void beep() = 0;
    // The modal error window of a trapped failure (ReportError): `message`
    // names the procedure, `details` gives number, description and line.
    // Returns when the window is closed.
    virtual void errorWindow(const QString& message, const QString& details) = 0;
};

// The prompter in force: the one installed last, else a HeadlessPrompter.
// Inside a cell's commit (CellCommit below) it shows what it may show later.
Prompter& prompter();
// Installs p (not owned) as the prompter; nullptr restores the headless one.
void setPrompter(Prompter* p);
// The prompter installed (nullptr: none, the headless one answers).
Prompter* installedPrompter();

// Answers without any window, for tools and logic that run with no window
// system: every message gets its default button, every dialog is rejected
// without being shown, every file chooser is cancelled and an error window
// goes to the standard error stream. It is in force until the program
// installs its real prompter (platform/ui/prompters.h).
class HeadlessPrompter : public Prompter {
public:
    MsgAnswer message(const MessageRequest& request, QWidget* parent) override;
    int exec(QDialog& dialog) override;
    QString openFileName(const FileRequest& request, QWidget* parent) override;
    QString saveFileName(const FileRequest& request, QWidget* parent) override;
    void beep() override {}
    void errorWindow(const QString& message, const QString& details) override;
};

// While one lives, the program is inside a grid's commit: an item
// delegate's setModelData, a model's setData, a cell editor's event filter,
// or what they call (the judging of a reading, a handler of the model's
// signals). A modal box's own event loop there lets Qt commit, close and
// delete the cell's editor under the commit that is still running, so
// there the prompter shows a message that asks nothing (one button) and
// the error window once the event being handled has finished, in the
// order they came (queued), and answers at once; the commit finishes and
// the cell keeps what was typed. A question, a dialog or a file chooser
// cannot wait for its answer: asking one there is a fault of the caller,
// which must ask after the commit (runAfterCommit); it is shown as before
// and said to the handler below (the tests fail on it).
class CellCommit {
public:
    CellCommit();
    ~CellCommit();
    CellCommit(const CellCommit&) = delete;
    CellCommit& operator=(const CellCommit&) = delete;
};
bool insideCellCommit();
// Called with what was asked inside a commit; by default a warning on the
// error stream. nullptr restores the default.
void setAskedInsideCommitHandler(std::function<void(const QString& what)> handler);

// What waits to be shown after a commit, and dropping it (a test whose
// event loop never ran again, so that another test does not show it).
int waitingAfterCommit();
void discardWaitingAfterCommit();

// Runs `f` once the event being handled has finished (queued on the event
// loop), while `context` lives: the way out of a commit or an editor's
// event filter for a command that asks or opens a window.
void runAfterCommit(QObject* context, std::function<void()> f);

// The buttons of a request, in order, as answers.
std::vector<MsgAnswer> buttonsOf(MsgButtons b);

// What Escape and the close button of a message box answer: the request's
// keeping answer when it is one of its buttons, else Cancel where there is
// one, else No (Yes/No), Abort (Abort/Retry/Ignore) or OK.
MsgAnswer escapeAnswer(const MessageRequest& request);

} // namespace tsl::platform
