/*
 * Reads or inspects files that come from outside the program. A stat on the name refuses anything
 * but a regular file without opening it; the file is then opened without blocking, its descriptor
 * is checked again, and at most one byte past the bound is read. The outcome travels as an
 * OutsideRead, which outsideReadReason and outsideReadRefusal turn into the user's words. Refusals
 * of settings files are kept in a mutex-guarded table keyed by absolute path, so that
 * filesNotReadText reports each one once. noteFileNotRead is to be called after each read, to add
 * an entry or forget one.
 */
#include "platform/outside_file.h"

#include "platform/file_rights.h"
#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

namespace {

// Used only on modes from stat or fstat, which follow links, so a link never arrives here;
// whatever is not a regular file, folder, pipe or socket is counted as Device.
FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::File;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Device;   // a character or block device (nothing else is left after links)
}

// Shared body of readOutsideFile and lookAtOutsideFile; with `read` false it stops after the
// checks on the descriptor, so a Read result has no bytes.
OutsideRead looked(const QString& path, qint64 bound, bool read) {
    OutsideRead r;
    r.bound = bound;
    const QByteArray native = QFile::encodeName(path);
    // What stands there first: a device or a socket is never opened (opening
    // a device may do something of its own), a named pipe is refused too.
    struct stat st {};
    // An empty path is given ENOENT so that it ends as Missing, like an absent name; ENOTDIR (a
    // part of the path that is a file) also counts as Missing, and every other errno as Failed.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0) {
        r.error = path.isEmpty() ? ENOENT : errno;
        r.end = r.error == ENOENT || r.error == ENOTDIR ? OutsideRead::End::Missing : OutsideRead::End::Failed;
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.end = OutsideRead::End::NotAFile;
        r.kind = kindOf(st.st_mode);
        return r;
    }
    // Then the file as opened: without waiting, whatever was put under the
    // name meanwhile, and looked at again on its own descriptor.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.error = errno;
        r.end = r.error == ENOENT || r.error == ENOTDIR ? OutsideRead::End::Missing : OutsideRead::End::Failed;
        return r;
    }
    // Read is set before the checks, so that it stands only when none of them replaces it.
    r.end = OutsideRead::End::Read;
    // These checks are made on the opened descriptor, so they describe the file actually being
    // read even if the name was swapped after the first stat.
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
        r.end = OutsideRead::End::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        r.end = OutsideRead::End::NotAFile;
        r.kind = kindOf(st.st_mode);
    } else if (st.st_size > bound) {
        r.end = OutsideRead::End::TooLarge;
        r.size = st.st_size;
    } else if (read) {
        // One byte past the bound at most: a file that grew meanwhile is
        // refused too.
        r.bytes.resize(qsizetype(st.st_size < bound ? st.st_size + 1 : bound + 1));
        qint64 got = 0;
        for (;;) {
            if (got == r.bytes.size()) {
                // A full buffer of bound + 1 bytes means the file went past its bound; otherwise
                // the buffer grows. For example, a file reported at 100 bytes that has grown
                // meanwhile fills 101 bytes, and the buffer then grows to min(4194305, 101 * 2 +
                // 4096) = 4298.
                if (got > bound) break;
                r.bytes.resize(qsizetype(std::min<qint64>(bound + 1, got * 2 + 4096)));
            }
            const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(r.bytes.size() - got));
            // A read cut short by a signal is retried rather than reported as a failure.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.error = errno;
                r.end = OutsideRead::End::Failed;
                break;
            }
            if (n == 0) break;
            got += n;
        }
        r.bytes.resize(qsizetype(got));
        // got exceeds the bound only when the spare byte was filled, so the size reported is bound
        // + 1, not the file's full size.
        if (r.end == OutsideRead::End::Read && got > bound) {
            r.end = OutsideRead::End::TooLarge;
            r.size = got;
        }
    }
    ::close(fd);
    // Any result but Read returns no partial bytes.
    if (r.end != OutsideRead::End::Read) r.bytes.clear();
    return r;
}

// What a refusal needs of an OutsideRead, without its bytes; `said` records whether
// filesNotReadText has already reported it.
struct Noted {
    OutsideRead::End end;
    FileKind kind;
    int error;
    qint64 size;
    qint64 bound;
    bool said = false;
};

QMutex g_notedMutex;
// Built on first use; every caller locks g_notedMutex around it.
QHash<QString, Noted>& noted() {
    static QHash<QString, Noted> n;
    return n;
}

} // namespace

FileKind fileKindAt(const QString& path) {
    struct stat st {};
    // Any stat failure, not only a missing name, is reported as Missing.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return FileKind::Missing;
    return kindOf(st.st_mode);
}

QString fileKindWords(FileKind kind) {
    switch (kind) {
    case FileKind::Missing:
    case FileKind::File: return {};
    case FileKind::Folder: return uiText(QStringLiteral("a folder"));
    case FileKind::Fifo: return uiText(QStringLiteral("a named pipe (FIFO)"));
    case FileKind::Device: return uiText(QStringLiteral("a device"));
    case FileKind::Socket: return uiText(QStringLiteral("a socket"));
    }
    return {};
}

QString shownWithLinkTarget(const QString& path, const QString& named) {
    const QString shown = named.isEmpty() ? QDir::toNativeSeparators(path) : named;
    // isSymLink looks only at the name itself; realpath then follows the whole chain of links.
    // When that fails, for example on a broken link, only the name is shown.
    if (!QFileInfo(path).isSymLink()) return shown;
    // Where the system leads the name (every link on the way followed).
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real) return shown;
    const QString target = QFile::decodeName(real);
    ::free(real);
    return fillMarks(uiText(QStringLiteral("xxx (a link to yyy)")),
                     {{QStringLiteral("xxx"), shown}, {QStringLiteral("yyy"), QDir::toNativeSeparators(target)}});
}

OutsideRead readOutsideFile(const QString& path, qint64 bound) { return looked(path, bound, true); }

OutsideRead lookAtOutsideFile(const QString& path, qint64 bound) { return looked(path, bound, false); }

QString outsideReadReason(const OutsideRead& r) {
    switch (r.end) {
    case OutsideRead::End::Read:
    // Missing gives no reason, just as Read does, so a file that is not there is never reported as
    // refused.
    case OutsideRead::End::Missing: return {};
    case OutsideRead::End::NotAFile:
        return uiText(QStringLiteral("it is kkk, not a file")).replace(QLatin1String("kkk"), fileKindWords(r.kind));
    case OutsideRead::End::TooLarge:
        return fillMarks(uiText(QStringLiteral("it holds sss bytes, far more than such a file holds (at most lll)")),
                         {{QStringLiteral("sss"), QString::number(r.size)},
                          {QStringLiteral("lll"), QString::number(r.bound)}});
    case OutsideRead::End::Failed:
        if (r.error == EACCES || r.error == EPERM)
            return uiText(QStringLiteral("this account may not read it"));
        return uiText(QStringLiteral("it cannot be read (rrr)"))
            .replace(QLatin1String("rrr"), QString::fromLocal8Bit(std::strerror(r.error)));
    }
    return {};
}

QString outsideReadRefusal(const QString& path, const OutsideRead& r) {
    const QString why = outsideReadReason(r);
    if (why.isEmpty()) return {};
    return fillMarks(uiText(QStringLiteral("The file fff is not read: rrr.")),
                     {{QStringLiteral("fff"), shownWithLinkTarget(path)}, {QStringLiteral("rrr"), why}});
}

void noteFileNotRead(const QString& path, const OutsideRead& r) {
    // The key is the absolute path, so relative and absolute spellings of one name share an entry;
    // links are not resolved here.
    const QString key = QFileInfo(path).absoluteFilePath();
    const QMutexLocker lock(&g_notedMutex);
    auto at = noted().find(key);
    // Read now (or gone): what was noted of it no longer holds.
    if (r.end == OutsideRead::End::Read || r.end == OutsideRead::End::Missing) {
        if (at != noted().end()) noted().erase(at);
        return;
    }
    // The same refusal again is not said again.
    if (at != noted().end() && at->end == r.end && at->kind == r.kind && at->error == r.error) return;
    noted().insert(key, Noted{r.end, r.kind, r.error, r.size, r.bound});
}

QString filesNotReadText() {
    QStringList sentences;
    const QMutexLocker lock(&g_notedMutex);
    for (auto it = noted().begin(); it != noted().end(); ++it) {
        if (it->said) continue;
        // Entries stay in the table once said; the flag makes later calls skip them.
        it->said = true;
        OutsideRead r;
        r.end = it->end;
        r.kind = it->kind;
        r.error = it->error;
        r.size = it->size;
        r.bound = it->bound;
        sentences << outsideReadRefusal(it.key(), r);
    }
    // The sentences are sorted, so their order does not follow the hash's order.
    sentences.sort();
    return sentences.join(QStringLiteral("\r\n"));
}

} // namespace tsl::platform
