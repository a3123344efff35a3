#pragma once
// The files the program reads from outside (quorvin.ini, the user's
// settings, the data-source files, the language file, report files and
// their pictures): read only where the name stands for a regular file
// (links followed) of a bounded size. The file is opened without waiting
// (O_NONBLOCK), so that a named pipe never holds the program, and looked at
// once it is open (fstat on that descriptor), so that nothing can be put in
// its place between the look and the read; at most one byte past the bound
// is read, so that a device or a file that grows meanwhile never fills the
// memory. What is refused is said with the file and the reason.
#include <QByteArray>
#include <QString>

namespace tsl::platform {

// What stands at a name, through its links.
enum class FileKind { Missing, File, Folder, Fifo, Device, Socket };
FileKind fileKindAt(const QString& path);
// "a folder", "a named pipe (FIFO)", "a device", "a socket", in the user's
// language (empty for Missing and File).
QString fileKindWords(FileKind kind);
// The name as the user is to read it: the path (or `shown`, as the user
// named it), and where it is a link, the file the link leads to ("x (a link
// to y)"), in the user's language.
QString shownWithLinkTarget(const QString& path, const QString& shown = {});

struct OutsideRead {
    enum class End { Read, Missing, NotAFile, TooLarge, Failed };
    End end = End::Missing;
    QByteArray bytes;            // Read: the whole file
    FileKind kind = FileKind::Missing;   // NotAFile: what stands there
    qint64 size = 0;             // TooLarge: its size
    qint64 bound = 0;            // the most it may hold
    int error = 0;               // Failed: the system's errno
};

// Reads the file at `path` whole when it is a regular file of at most
// `bound` bytes (see above).
OutsideRead readOutsideFile(const QString& path, qint64 bound);
// The same look without reading: whether the file would be read (Read, with
// no bytes), or why not.
OutsideRead lookAtOutsideFile(const QString& path, qint64 bound);

// Why the file was not read, as the end of a sentence in the user's
// language ("it is a named pipe (FIFO), not a file"); empty for Read and
// Missing.
QString outsideReadReason(const OutsideRead& r);
// "The file fff is not read: why." in the user's language, naming the file
// and where a link leads; empty for Read and Missing.
QString outsideReadRefusal(const QString& path, const OutsideRead& r);

// The bound of a settings or data-source file: far above any such file.
constexpr qint64 kSettingsFileBound = 4 * 1024 * 1024;

// A settings or data-source file that a read for its values refused (not a
// file, too large, unreadable) is noted here, so that the program can say
// it once (the start, the log-on) rather than go on as if it held nothing;
// a read of it that succeeds (or finds nothing there) forgets it.
void noteFileNotRead(const QString& path, const OutsideRead& r);
// The refusals noted and not said yet, one sentence each in the user's
// language (outsideReadRefusal), joined by line ends; empty when none.
// Each is said once.
QString filesNotReadText();

} // namespace tsl::platform
