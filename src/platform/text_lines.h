#pragma once
// A text file the program changes a line of and keeps every other byte of
// (quorvin.ini, the user's settings): its lines as they are, each with its
// own end, read whole and written whole through the program's one writer
// (platform/file_writer.h).
#include <QByteArray>
#include <QList>
#include <QString>

namespace tsl::platform {

struct TextLines {
    QList<QByteArray> lines;   // without their line ends
    QList<QByteArray> ends;    // each line's own end ("\r\n", "\n"; empty for an unended last line)
    // The end of the lines the program adds: the file's own (that of most of
    // its lines; LF in a new file, as the system's own tools write it).
    QByteArray eol = "\n";

    // Inserts a line at i with the file's line end, ending the line before
    // it when that was the unended last line.
    void insert(qsizetype i, const QByteArray& line);
    // Removes the lines [from, to).
    void remove(qsizetype from, qsizetype to);
    // The file's bytes.
    QByteArray joined() const;
};

// The lines of a file's bytes.
TextLines splitLines(const QByteArray& all);

// The lines of the file at `path`; none when it is not there or is not read.
// It is read only as a regular file of a bounded size, without waiting
// (platform/outside_file.h). A file that is there and is not read sets
// `error` (naming the file and the cause, in the user's language): a change
// written over it would lose the lines the program cannot see, or replace
// what is no file. `error` is empty otherwise. Without `error` (a read for
// the file's values), the refusal is noted to be said (filesNotReadText).
TextLines readLines(const QString& path, QString* error = nullptr);

} // namespace tsl::platform
