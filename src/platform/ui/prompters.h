#pragma once
// The two prompters with windows: QtPrompter, which the program installs at
// its start and which answers with real Qt dialogs, and ScriptedPrompter,
// which a test installs to answer from a script.
#include "platform/prompter.h"

#include <QStringList>

class QFileDialog;
class QFileSystemModel;
class QObject;
class QMessageBox;
#include <deque>
#include <optional>
#include <memory>
#include <functional>
#include <vector>

namespace tsl::platform {

// Sizes a dialog to what it shows (at least its size hint, at most the
// screen) and places it centred over the window that owns it: its parent's
// window when that is on screen, else the active window, else the program's
// visible main window. Both prompters call it before they show a dialog.
// A dialog whose property kKeepClearOf holds a rectangle of the screen (a
// panel it must not hide) is moved off it: below it, else above, else
// beside it, where the screen has room.
void placeOverOwner(QDialog& dialog);
// The window that owns a dialog or message box `self` (may be null): its
// parent's window when that is on screen (a dialog still loading, such as
// the options dialog asking for the System Manager, is not), else the
// active window, else the modal window the user works in (no window is
// active for a moment after a dialog closed), else the program's visible
// main window.
QWidget* windowOwning(QWidget* parent, const QWidget* self = nullptr);
inline constexpr char kKeepClearOf[] = "tslKeepClearOf";

// Fills a message box with a request as QtPrompter shows it: title, text
// (as plain text, never taken for HTML; lines of a label and a value parted
// by tabs shown as a table, the values in one column), icon and buttons.
void fillMessageBox(QMessageBox& box, const MessageRequest& request);

// The file chooser QtPrompter shows: Qt's own dialog (never the
// platform's), whose icons and types of the files it lists go by their
// names alone, so that listing a folder opens none of its files (an open
// database among them: see prompters.cpp). Starts in the request's folder,
// with its default name.
std::unique_ptr<QFileDialog> fileDialog(const FileRequest& request, QWidget* parent, bool forSaving);

// Gives a list of files (a file chooser's, a name box's completer's) icons
// and types by the files' names alone, with a provider that `owner` keeps
// (it must outlive the list). Qt's own provider asks the MIME database,
// which reads the first bytes of every file whose name does not settle its
// type: an open database's among them.
void typeFilesByName(QFileSystemModel& files, QObject& owner);

// Widens the columns of Qt's own file dialog (not the system's) to their
// captions in the user's language; QtPrompter's file choosers call it.
void fitFileDialog(QFileDialog& dialog);

// Answers with real Qt windows.
class QtPrompter : public Prompter {
public:
    MsgAnswer message(const MessageRequest& request, QWidget* parent) override;
    int exec(QDialog& dialog) override;
    std::optional<QString> input(const InputRequest& request, QWidget* parent) override;
    QString openFileName(const FileRequest& request, QWidget* parent) override;
    QString saveFileName(const FileRequest& request, QWidget* parent) override;
    void beep() override;
    void errorWindow(const QString& message, const QString& details) override;
};

// Answers from a script, recording what was asked. Installs itself on
// construction and puts the previous prompter back on destruction.
class ScriptedPrompter : public Prompter {
public:
    using DialogDriver = std::function<int(QDialog&)>;

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Queue the answer to the next message box.
    ScriptedPrompter& answer(MsgAnswer a);
    // Queue Escape (or the close button) for the next message box: it
    // answers what the real box answers then (escapeAnswer).
    ScriptedPrompter& escape();
    // Queue a driver for the next modal dialog: it may set fields and click
    // buttons on the (already loaded) dialog and returns the dialog's result.
    // Its return value is what exec() returns (drivers that click OK usually
    // return dialog.result()).
    ScriptedPrompter& onDialog(DialogDriver driver);
    // Queue the answer of the next file chooser (empty: cancelled).
    ScriptedPrompter& file(const QString& path);
    // Queue a driver for the next file chooser: it is given the real
    // chooser QtPrompter shows for the request (fileDialog), shown, may
    // browse in it with keys and the mouse, and returns the name chosen
    // (empty: cancelled).
    using FileDriver = std::function<QString(QFileDialog&)>;
    ScriptedPrompter& onFileDialog(FileDriver driver);

    MsgAnswer message(const MessageRequest& request, QWidget* parent) override;
    int exec(QDialog& dialog) override;
    // Loads a real input box and shows it through exec().
    std::optional<QString> input(const InputRequest& request, QWidget* parent) override;
    QString openFileName(const FileRequest& request, QWidget* parent) override;
    QString saveFileName(const FileRequest& request, QWidget* parent) override;
    void beep() override { ++beeps; }
    // Loads the real error window and shows it through exec(), so that a
    // dialog driver can read and close it.
    void errorWindow(const QString& message, const QString& details) override;

    // What was shown, in order.
    std::vector<MessageRequest> messages;
    QStringList dialogTitles;
    // The error windows (ReportError): the message, a line break and the
    // details of each.
    QStringList errorWindows;
    std::vector<FileRequest> fileRequests;
    int beeps = 0;

    // When the script has no answer left: the default answer is used for a
    // message (its first button) and a dialog is rejected; strict makes both
    // a test failure through the handler below instead.
    bool strict = false;
    std::function<void(const QString&)> onUnscripted;

    // When set, each message box is also put up for a moment as a real modal
    // window before it answers: it takes the activation and the focus from
    // the window under it and runs its own event loop, so that what a real
    // one sets off there (a cell editor that loses the focus is closed and
    // deleted) happens while the message is up.
    bool modalMessages = false;

    bool exhausted() const { return answers_.empty() && drivers_.empty() && files_.empty() && fileDrivers_.empty(); }

private:
    QString fileName(const FileRequest& request, QWidget* parent, bool forSaving);

    std::deque<std::optional<MsgAnswer>> answers_;   // nullopt: Escape
    std::deque<DialogDriver> drivers_;
    std::deque<QString> files_;
    std::deque<FileDriver> fileDrivers_;
    Prompter* previous_ = nullptr;
};

} // namespace tsl::platform
