#pragma once
// Qt's printer dialog as the program opens it.
#include "platform/prompter.h"

#include <QString>
#include <optional>
#include <sys/types.h>

class QPrintDialog;
class QWidget;

namespace tsl::platform {

// The file a name stands for now (through links): its device and inode, its
// size and its time of last change. Another file put in its place, or the
// file written over since, is another identity.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Nullopt when nothing of that name is there.
std::optional<FileIdentity> fileIdentity(const QString& path);

// What the user agreed to when the printer dialog was confirmed on a file:
// its absolute name, and the file that was there when the dialog asked
// whether to replace it (nullopt: none was there, nothing was asked). The
// word covers that file alone.
struct ReplaceConsent {
    QString path;
    std::optional<FileIdentity> asked;
};

// Offers Qt's "Print to File (PDF)" beside the installed printers (the one
// way to print on a machine without a printer) and lets the printer list
// show that entry's name whole: Qt adds it only as the dialog is shown,
// after the dialog took its size from the list as it was. The file to print
// to is chosen with the prompter's file chooser. Print on a file asks
// through the prompter (not Qt's own message box) whether to replace a file
// that is there, naming the file that will be written (a link's through
// the link), and takes that file's identity as it asks (replaceConsent); a
// folder, a database's file (platform/open_database_files.h), a file this
// account may not write or one in a folder it may not write (the print is
// made beside the file before it takes the file's place) is refused with a
// word and the dialog stays. False when the dialog's printer list, file
// name, file button or buttons are not found by the names Qt's print
// support gives them (its own file dialog, or its own question, then stays).
bool offerPrintToFile(QPrintDialog& dialog);

// The word given in a dialog that offerPrintToFile prepared and that was
// confirmed on a file; nullopt when it went to a printer or the dialog did
// not ask itself.
std::optional<ReplaceConsent> replaceConsent(const QPrintDialog& dialog);

// The name of a file to write for the user (a PDF saved), chosen with the
// prompter's save chooser `request` (whose own question is left out), with
// `suffix` added when the name does not end with it. The file that will be
// written is checked as Print on a file checks it, and a file there is
// asked about by its own name (a link's through the link) through the
// prompter; a refusal (said with its reason) or No opens the chooser again
// on the name. The word given, for claimPrintFile (its path: the name with
// its suffix); nullopt when the chooser was cancelled.
std::optional<ReplaceConsent> chooseFileToWrite(FileRequest request, const QString& suffix, QWidget* parent);

// "Name.pdf" numbered: "Name (n).pdf".
QString numberedFileName(const QString& path, int n);

// Makes `path` as an empty file only where nothing of that name is there (a
// file, a folder, a link): true when the caller has it now. False when
// something is there; false with `error` set when the folder refuses it for
// another reason.
bool claimFileName(const QString& path, QString* error);

// The file itself when nothing of its name is there, else the first free
// numbered name beside it, made as it is chosen, so that another program
// printing into the folder at the same time takes the next. Empty, with
// `error` set, when the folder refuses.
QString claimFreeFileName(const QString& path, QString* error);

// Where a print on the file `chosen` writes after the printer dialog was
// confirmed with `consent` (replaceConsent): the chosen file when it is the
// very file the user agreed to replace, as it was when asked, or when nothing
// of its name is there (made now); else a file made, put in its place or
// written over after the user was asked stays as it is and the print takes
// the next free name (`diverted`). The file the user agreed to replace is
// named through its links, as a save writes it. `claimed`: the path was made
// for this print (and goes with a print that does not end). Empty path with
// `error` set when the folder refuses, or when the file is a folder.
struct PrintFile {
    QString path;
    bool diverted = false;
    bool claimed = false;
};
PrintFile claimPrintFile(const QString& chosen, const std::optional<ReplaceConsent>& consent, QString* error);

// The file a name stands for: a symbolic link followed to the file it names
// (whether that is there or not).
QString throughLinks(const QString& path);

// The mode a new file of the user gets (the umask applied to 0666).
mode_t userFileMode();

// Whether the PDF file at `path` is whole as Qt's PDF engine writes one:
// it ends with the trailer the engine writes last, whose cross-reference
// table is where the trailer says and lists every object where it begins.
// The engine reports no failed write: a print cut short (a full disk, a
// size limit), or with a part lost in the middle (a write refused, later
// ones taken), is told by this alone.
bool pdfIsWhole(const QString& path);

// A print into a file is painted into a temporary file of its own beside the
// file it is for, which takes that file's place in one step once the print
// is whole: a print that fails, or is given up, leaves the file that was
// there as it was, and gives back a name claimed for it.
class PrintIntoFile {
public:
    // `target`: where the print goes (PrintFile::path); `claimed`: the name
    // was made for this print.
    PrintIntoFile(const QString& target, bool claimed);
    ~PrintIntoFile();
    PrintIntoFile(const PrintIntoFile&) = delete;
    PrintIntoFile& operator=(const PrintIntoFile&) = delete;

    // Makes the temporary file and gives its name, for the printer to write;
    // empty, with `error` set, when the folder refuses it.
    QString open(QString* error);
    // Puts the printed file in the target's place, with the mode of the file
    // it replaces (the user's for a claimed name) unless `keepOwnMode`: on
    // the disk (synced) before it takes the name, and the folder synced
    // after, so that a crash or a power cut leaves the old file or the
    // new one whole, never a name on an empty file. False, with `error`
    // set, when the PDF is not whole (pdfIsWhole: the printer could not
    // write all of it), the disk does not take it, or it cannot take the
    // name; the target then stays as it was.
    bool commit(QString* error, bool keepOwnMode = false);

private:
    QString target_, temp_;
    bool claimed_ = false;
};
} // namespace tsl::platform
