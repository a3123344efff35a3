#pragma once
// The one way the program writes a file, for the user (an export, a saved
// document, a PDF, a print to a file) or for itself (quorvin.ini, a data
// source): the whole content goes into a temporary file beside the file it
// is for, each write and the sync are checked, and only a whole file takes
// the name, in one step (rename), the folder synced after. A name that
// stands for no file (a named pipe, a device, a socket, or a link to one)
// is refused, never replaced by a file. Whatever fails, the file that was
// there stays as it was, and the failure names the file and its cause in
// the user's language.
//
// Qt's QSaveFile is not used: Qt 6.4's commit() answers true after a flush
// that failed (a small file on a full disk), and renames the empty or cut
// file over the one that was there.
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <sys/types.h>

class QIODevice;

namespace tsl::platform {

// The file a name stands for: a symbolic link followed to the file it names
// (whether that is there or not), as the system follows it (a relative link
// read against the folder the system reached, every link of that folder
// followed first, as realpath() does); a name that is no link, as given.
QString throughLinks(const QString& path);

// The mode a new file of the user gets (the umask applied to 0666).
mode_t userFileMode();

// Why a write failed (errno), in the user's language: the disk full, a
// quota, the file-size limit, a read-only disk, a right missing, the disk's
// own error; else the system's words.
QString writeFailureCause(int error);

// Why nothing is written at `path` (through links): a named pipe, a device
// or a socket stands there ("it is a device, not a file", in the user's
// language); empty for a file, a folder or nothing.
QString notAFileToWrite(const QString& path);

// "The file xxx cannot be written: why", in the user's language.
QString fileNotWrittenMessage(const QString& path, const QString& why);

// Whether the PDF file at `path` is whole as Qt's PDF engine writes one:
// it ends with the trailer the engine writes last, whose cross-reference
// table is where the trailer says and lists every object where it begins.
// The engine reports no failed write: a print cut short (a full disk, a
// size limit), or with a part lost in the middle (a write refused, later
// ones taken), is told by this alone.
bool pdfIsWhole(const QString& path);

class FileWriter {
public:
    // `path`: the file to write (a link is written through, and stays);
    // `claimed`: the name was claimed for this write (claimPrintFile): the
    // file takes it only where nothing is there when it is whole (a file
    // another program made meanwhile is kept, and the file takes the next
    // free name, diverted()), and the writer gives the claim back when it ends.
    explicit FileWriter(const QString& path, bool claimed = false);
    // A write not committed leaves no file of its own behind.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // The file that takes the content (the name given, through its links;
    // after a commit, the name it took).
    const QString& target() const { return target_; }
    // The claimed name was taken by another program's file meanwhile: the
    // commit put the file at the next free name, target().
    bool diverted() const { return diverted_; }

    // Makes the temporary file beside the target and gives its name, for a
    // writer that writes a file by its name (a printer); empty, with
    // cause() set, when the folder refuses it. write() and device() make
    // it themselves.
    QString open();
    // Adds `bytes` to the temporary file. False, with cause() set, when
    // not all of them were taken; the commit then fails too.
    bool write(QByteArrayView bytes);
    // The temporary file as a device, for a writer that writes to one (Qt's
    // PDF writer): each write goes to the file at once, and the first one
    // refused fails the commit (with its cause). Null, with cause() set,
    // when the temporary file cannot be made.
    QIODevice* device();

    enum class Check { Nothing, WholePdf };
    // The mode of the file written: that of the file it replaces (the
    // user's for a new name, under the umask), or the temporary file's own
    // (owner only).
    enum class Mode { OfTheFileReplaced, OwnerOnly };
    // Puts the written file in the target's place once every write was
    // taken, the file is whole as `check` asks, and it is on the disk
    // (synced and closed); then syncs the folder, so that a crash leaves the
    // old file or the new one, never a name on an empty file. The file keeps
    // the group of the file it replaces where this account may give it. False,
    // with cause() set, when any step fails: the target then stays as it was.
    bool commit(Check check = Check::Nothing, Mode mode = Mode::OfTheFileReplaced);

    // Why the write failed, in the user's language; empty when it did not.
    const QString& cause() const { return cause_; }
    // The whole message: the file as it was named, and the cause.
    QString error() const;

private:
    class Device;
    bool fail(const QString& why);
    bool failErrno();
    void discard();

    QString named_, target_, temp_;
    bool claimed_ = false;
    bool diverted_ = false;
    int fd_ = -1;
    bool failed_ = false;
    QString cause_;
    std::unique_ptr<Device> device_;
};

// A name that a write of this program claimed and has not ended
// (claimFileName): held, so that two writes into one folder take two names;
// false when it is held already. Given back by releaseFileName.
bool holdFileName(const QString& absolutePath);
void releaseFileName(const QString& absolutePath);
bool isFileNameHeld(const QString& absolutePath);

// Writes `bytes` as the whole file at `path`, through FileWriter. False,
// with `error` set to FileWriter::error(), when it is not written; the file
// that was there is then as it was.
bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace tsl::platform
