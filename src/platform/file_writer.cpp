#include "platform/file_writer.h"

#include "platform/outside_file.h"
#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

QString throughLinks(const QString& path) {
    // A name that is no link is the file itself, as named.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // A link is followed as the system follows it: its text is read against
    // the folder the system reached (the links of the folder's own name
    // followed first), so that a relative link reached through a linked
    // folder leads where the system leads it, not to a name beside the
    // folder as it was named. A link whose file is not there yet is
    // followed to that name. Split by hand: Qt cleans names as text ("a/../b"
    // is "b"), where the system follows the links before a "..".
    QString at = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    for (int depth = 0; depth < 40; ++depth) {
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        const QString name = at.mid(slash + 1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QDir::cleanPath(at);
        const QString named = slash > 0 ? at.left(slash) : QStringLiteral("/");
        char* real = ::realpath(QFile::encodeName(named).constData(), nullptr);
        if (!real) return QDir::cleanPath(at);   // a folder that is not there: nothing more to follow
        const QString folder = QFile::decodeName(real);
        std::free(real);
        at = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + name;
        const QByteArray native = QFile::encodeName(at);
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        QByteArray text(qsizetype(st.st_size > 0 ? st.st_size + 1 : PATH_MAX), Qt::Uninitialized);
        const ssize_t n = ::readlink(native.constData(), text.data(), size_t(text.size()));
        if (n < 0) return at;
        text.truncate(qsizetype(n));
        const QString target = QFile::decodeName(text);
        at = QDir::isAbsolutePath(target) ? target : folder + QLatin1Char('/') + target;
    }
    return path;   // a loop of links: the name as given (its write fails as the system's does)
}

// Read without changing it: umask() sets the process's mask while it reads
// it, and another thread making a file meanwhile would make it with the
// mask 0.
mode_t userFileMode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return 0666 & ~mode_t(mask);
        }
    }
    // Without /proc: the mask a file made now gets.
    QTemporaryFile probe(QDir::temp().filePath(QStringLiteral(".tessaly-umask.XXXXXX")));
    if (probe.open()) {
        const QByteArray name = QFile::encodeName(probe.fileName());
        probe.close();
        probe.remove();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            const bool known = ::fstat(fd, &st) == 0;
            ::close(fd);
            ::unlink(name.constData());
            if (known) return st.st_mode & 0666;
        }
    }
    return 0644;
}

QString writeFailureCause(int error) {
    switch (error) {
    case ENOSPC: return uiText(QStringLiteral("the disk is full"));
    case EDQUOT: return uiText(QStringLiteral("this account's disk quota is used up"));
    case EFBIG: return uiText(QStringLiteral("the file would be larger than the system allows"));
    case EROFS: return uiText(QStringLiteral("the file system it is on is read-only"));
    case EACCES:
    case EPERM: return uiText(QStringLiteral("this account may not write there"));
    case EIO: return uiText(QStringLiteral("the disk reported an error while writing"));
    case ENOENT:
    case ENOTDIR: return uiText(QStringLiteral("its folder does not exist"));
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString notAFileToWrite(const QString& path) {
    const FileKind kind = fileKindAt(path);
    if (kind == FileKind::Missing || kind == FileKind::File || kind == FileKind::Folder) return {};
    return uiText(QStringLiteral("it is kkk, not a file")).replace(QLatin1String("kkk"), fileKindWords(kind));
}

QString fileNotWrittenMessage(const QString& path, const QString& why) {
    return uiText(QStringLiteral("The file %1 cannot be written: %2")).arg(QDir::toNativeSeparators(path), why);
}

namespace {

// The number written in `data` from `at` on (after blanks), or -1.
qint64 numberAt(QByteArrayView data, qsizetype& at) {
    while (at < data.size() && (data[at] == ' ' || data[at] == '\r' || data[at] == '\n')) ++at;
    qint64 n = -1;
    for (; at < data.size() && data[at] >= '0' && data[at] <= '9'; ++at) {
        if (n > (qint64(1) << 48)) return -1;
        n = (n < 0 ? 0 : n * 10) + (data[at] - '0');
    }
    return n;
}

} // namespace

bool pdfIsWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 32) return false;
    const qint64 size = f.size();
    QByteArray read;
    const uchar* mapped = f.map(0, size);
    if (!mapped) read = f.readAll();
    const QByteArrayView data = mapped ? QByteArrayView(reinterpret_cast<const char*>(mapped), size) : QByteArrayView(read);
    if (data.size() != size) return false;
    // The trailer, last: "startxref", where the table begins, "%%EOF".
    const QByteArrayView tail = data.last(std::min<qsizetype>(size, 1024));
    if (!tail.trimmed().endsWith("%%EOF")) return false;
    const qsizetype start = tail.lastIndexOf(QByteArrayView("startxref"));
    if (start < 0) return false;
    qsizetype at = size - tail.size() + start + 9;
    const qint64 table = numberAt(data, at);
    if (table < 0 || table + 4 > size || !data.sliced(table, 4).startsWith("xref")) return false;
    // Its sections: "first count", then one line of 20 bytes an object:
    // where it begins, its generation, "n" in use or "f" free.
    at = table + 4;
    for (;;) {
        qsizetype next = at;
        const qint64 first = numberAt(data, next);
        if (first < 0) break;
        const qint64 count = numberAt(data, next);
        if (count < 0) return false;
        while (next < size && data[next] != '\n') ++next;
        at = next + 1;
        if (count > (size - at) / 20 + 1) return false;
        for (qint64 i = 0; i < count; ++i, at += 20) {
            if (at + 20 > size) return false;
            const QByteArrayView entry = data.sliced(at, 20);
            if (entry[17] == 'f') continue;
            if (entry[17] != 'n') return false;
            bool ok = false;
            const qint64 offset = entry.first(10).toByteArray().toLongLong(&ok);
            bool known = false;
            const int generation = entry.sliced(11, 5).toByteArray().toInt(&known);
            if (!ok || !known) return false;
            // Qt lists a number it took and never wrote at 0.
            if (offset == 0) continue;
            const QByteArray begins = QByteArray::number(first + i) + ' ' + QByteArray::number(generation) + " obj";
            if (offset < 0 || offset >= size || !data.sliced(offset).startsWith(begins)) return false;
        }
    }
    return QByteArrayView(data.sliced(at)).trimmed().startsWith("trailer");
}

// The temporary file as a device: no buffer of its own, so that a write
// refused is known at once and kept by the writer.
class FileWriter::Device : public QIODevice {
public:
    explicit Device(FileWriter& writer) : writer_(writer) {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        return writer_.write(QByteArrayView(data, size)) ? size : -1;
    }

private:
    FileWriter& writer_;
};

FileWriter::FileWriter(const QString& path, bool claimed)
    : named_(path), target_(QFileInfo(throughLinks(path)).absoluteFilePath()), claimed_(claimed) {}

namespace {

QSet<QString>& heldNames() {
    static QSet<QString> names;
    return names;
}

// Puts the file `from` at `to` only where nothing of that name is there:
// 0, or the error (EEXIST: something is there). A file system without the
// kernel's no-replace rename takes a hard link; one without either a look
// and a rename, as near as it allows.
int placeWhereNothingIs(const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) return EEXIST;
    return std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// The names after `path` ("Name.pdf" or "Name (n).pdf"): "Name (n+1).pdf", ...
struct Numbered {
    QString folder, stem, suffix;
    int next = 2;
    explicit Numbered(const QString& path) {
        const QFileInfo fi(path);
        folder = fi.absolutePath();
        suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
        stem = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
        static const QRegularExpression counted(QStringLiteral("^(.*) \\(([0-9]{1,6})\\)$"));
        if (const QRegularExpressionMatch m = counted.match(stem); m.hasMatch()) {
            stem = m.captured(1);
            next = m.captured(2).toInt() + 1;
        }
    }
    QString take() { return QDir(folder).filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(next++).arg(suffix)); }
};

} // namespace

bool holdFileName(const QString& absolutePath) {
    if (heldNames().contains(absolutePath)) return false;
    heldNames().insert(absolutePath);
    return true;
}

void releaseFileName(const QString& absolutePath) { heldNames().remove(absolutePath); }

bool isFileNameHeld(const QString& absolutePath) { return heldNames().contains(absolutePath); }

FileWriter::~FileWriter() {
    device_.reset();
    discard();
    // The name claimed for it is free again (nothing was made under it).
    if (claimed_) releaseFileName(target_);
}

void FileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(QFile::encodeName(temp_).constData());
    temp_.clear();
}

bool FileWriter::fail(const QString& why) {
    if (!failed_) cause_ = why;
    failed_ = true;
    return false;
}

bool FileWriter::failErrno() { return fail(writeFailureCause(errno)); }

QString FileWriter::error() const { return cause_.isEmpty() ? QString() : fileNotWrittenMessage(named_, cause_); }

QString FileWriter::open() {
    if (!temp_.isEmpty()) return temp_;
    if (failed_) return {};
    const QFileInfo fi(target_);
    if (fi.isDir()) {
        errno = EISDIR;
        failErrno();
        return {};
    }
    // A named pipe, a device or a socket under the name is not replaced by
    // a file.
    if (const QString no = notAFileToWrite(target_); !no.isEmpty()) {
        fail(no);
        return {};
    }
    // Hidden, named after the file it is for (cut short, so that a long
    // name still leaves room for the rest), made for its owner alone.
    const QString stem = fi.fileName().left(64);
    QByteArray name = QFile::encodeName(fi.absolutePath() + QStringLiteral("/.") + stem + QStringLiteral(".XXXXXX.part"));
    const int fd = ::mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        failErrno();
        return {};
    }
    fd_ = fd;
    temp_ = QFile::decodeName(name);
    return temp_;
}

bool FileWriter::write(QByteArrayView bytes) {
    if (failed_) return false;
    if (fd_ < 0 && open().isEmpty()) return false;
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, at, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failErrno();
        }
        at += n;
        left -= n;
    }
    return true;
}

QIODevice* FileWriter::device() {
    if (device_) return device_.get();
    if (fd_ < 0 && open().isEmpty()) return nullptr;
    device_ = std::make_unique<Device>(*this);
    device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return device_.get();
}

bool FileWriter::commit(Check check, Mode mode) {
    if (device_) device_->close();
    if (temp_.isEmpty() && !failed_) open();   // nothing written: an empty file
    if (failed_) {
        discard();
        return false;
    }
    const QByteArray temp = QFile::encodeName(temp_), target = QFile::encodeName(target_);
    // On the disk before it takes the name: synced and closed, each step
    // checked (a file system may report a write it could not make only
    // here). A file written by name is opened for the sync.
    const int fd = fd_ >= 0 ? fd_ : ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    fd_ = -1;
    if (fd < 0) {
        failErrno();
        discard();
        return false;
    }
    if (::fsync(fd) != 0) {
        failErrno();
        ::close(fd);
        discard();
        return false;
    }
    if (::close(fd) != 0) {
        failErrno();
        discard();
        return false;
    }
    if (check == Check::WholePdf && !pdfIsWhole(temp_)) {
        fail(uiText(QStringLiteral("the printer did not write all of it (the disk may be full)")));
        discard();
        return false;
    }
    // The mode of the file it takes the place of: the one replaced (its
    // group too, where this account may give it), or a new file's under the
    // user's umask. The rights alone: a set-user-ID or set-group-ID bit of
    // another's file is not given to a file of this account's.
    if (mode == Mode::OfTheFileReplaced) {
        struct stat st {};
        // (A claimed name has no file of its own to take after.)
        if (!claimed_ && ::stat(target.constData(), &st) == 0) {
            struct stat own {};
            if (::stat(temp.constData(), &own) == 0 && own.st_gid != st.st_gid)
                (void)!::chown(temp.constData(), uid_t(-1), st.st_gid);
            ::chmod(temp.constData(), mode_t(st.st_mode & 0777));
        } else {
            ::chmod(temp.constData(), userFileMode());
        }
    }
    // Nor one put under the name while the file was written.
    if (const QString no = notAFileToWrite(target_); !no.isEmpty()) {
        fail(no);
        discard();
        return false;
    }
    // rename() puts the whole file in the name's place in one step; a
    // claimed name only where nothing is there now: a file another program
    // made under it meanwhile is kept, and the file takes the next free name.
    if (!claimed_) {
        if (std::rename(temp.constData(), target.constData()) != 0) {
            failErrno();
            discard();
            return false;
        }
    } else {
        QString at = target_;
        int error = placeWhereNothingIs(temp, QFile::encodeName(at));
        Numbered names(target_);
        for (int tries = 0; error == EEXIST && tries < 10000; ++tries) {
            at = names.take();
            if (!isFileNameHeld(at)) error = placeWhereNothingIs(temp, QFile::encodeName(at));
        }
        if (error != 0) {
            errno = error;
            failErrno();
            discard();
            return false;
        }
        releaseFileName(target_);
        diverted_ = at != target_;
        target_ = at;
    }
    temp_.clear();
    claimed_ = false;
    // And the name with it (a folder that cannot be synced, as some file
    // systems answer, has the name all the same).
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error) {
    FileWriter file(path);
    const bool written = file.write(bytes) && file.commit();
    if (error) *error = written ? QString() : file.error();
    return written;
}

} // namespace tsl::platform
