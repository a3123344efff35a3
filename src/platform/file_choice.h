#pragma once
// The file the user chooses to write (an export, a saved document, a PDF, a
// print to a file): checked before it is written, asked about by its own
// name through the prompter, and claimed when it is written, so that a file
// another program put under the name after the user was asked stays as it
// is. The writing itself is platform/file_writer.h's.
#include "platform/prompter.h"

#include <QString>
#include <optional>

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

// What the user agreed to when a file to write was chosen: its absolute
// name, and the file that was there when the user was asked whether to
// replace it (nullopt: none was there, nothing was asked). The word covers
// that file alone.
struct ReplaceConsent {
    QString path;
    std::optional<FileIdentity> asked;
};

// The file a write for the user on `path` (absolute) writes: through its links.
QString writtenFile(const QString& path);

// Why no file for the user may be written at `path` (absolute, as chosen;
// `shown` as the user named it), in the user's language; empty when it
// may: a folder, a named pipe, a device or a socket (or a link to one: no
// file to replace), a database's file (platform/open_database_files.h), a file
// this account may not write or one in a folder it may not write (the file
// is made beside its name before it takes the name's place).
QString refusalToWrite(const QString& path, const QString& shown);

// Asks through the prompter whether to replace the file at `target` (the
// file that will be written), naming it, with `title`: `yes` is the answer
// (true when nothing is there and nothing was asked), `asked` the file as
// it was when asked.
struct Replacing {
    bool yes = true;
    std::optional<FileIdentity> asked;
};
Replacing askToReplace(const QString& target, QWidget* parent, const QString& title);

// The name of a file to write for the user, chosen with the prompter's save
// chooser `request` (whose own question is left out), with `suffix` added
// when the name does not end with it (in any case). The file that will be
// written is checked (refusalToWrite), and a file there is asked about by
// its own name (a link's through the link) through the prompter; a refusal
// (said with its reason) or No opens the chooser again on the name. The
// word given, for claimPrintFile (its path: the name with its suffix);
// nullopt when the chooser was cancelled.
std::optional<ReplaceConsent> chooseFileToWrite(FileRequest request, const QString& suffix, QWidget* parent);

// "Name.pdf" numbered: "Name (n).pdf".
QString numberedFileName(const QString& path, int n);

// Claims `path` where nothing of that name is there (a file, a folder, a
// link) and the folder takes a new file: true when the caller has it now.
// Nothing is made under the name (it shows nothing until the whole file
// takes it): the name is held within this program (holdFileName) until the
// FileWriter that writes it ends, and the file takes it only where nothing
// is there then (FileWriter, `claimed`). False when something is there or
// the name is held; false with `error` set when the folder refuses it.
bool claimFileName(const QString& path, QString* error);

// The file itself when nothing of its name is there, else the first free
// numbered name beside it, claimed as it is chosen, so that another print
// into the folder at the same time takes the next. Empty, with `error` set,
// when the folder refuses.
QString claimFreeFileName(const QString& path, QString* error);

// Where a write on the file `chosen` (a print, a PDF or an export) goes
// after the user chose it with `consent`: the chosen file when it is the
// very file the user agreed to replace, as it was when asked, or when
// nothing of its name is there (made now); else a file made, put in its
// place or written over after the user was asked stays as it is and the
// write takes the next free name (`diverted`). The file the user agreed to
// replace is named through its links, as a save writes it. `claimed`: the
// path was claimed for this write (claimFileName; FileWriter gives it back
// when it ends, and the file takes the name only where nothing is there by
// then, else the next free one). Empty path with `error` set (the cause, in
// the user's language) when the folder refuses, or when the file is a folder.
struct PrintFile {
    QString path;
    bool diverted = false;
    bool claimed = false;
};
PrintFile claimPrintFile(const QString& chosen, const std::optional<ReplaceConsent>& consent, QString* error);

} // namespace tsl::platform
