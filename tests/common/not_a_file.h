#pragma once
// Things that stand under a file's name and are no file the program may
// read whole: a named pipe (whose opening waits for a writer), a link to
// /dev/zero (endless), a sparse file of 1 GB (minutes to read) and a
// folder. Each with the words the program says of it, and a guard that a
// reader which waits on the pipe is let go after a deadline, so that a
// test fails instead of waiting for ever.
#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tsl::test {

struct NotAFile {
    const char* name;
    enum Kind { Fifo, DevZeroLink, SparseGigabyte, Folder } kind;
};
inline constexpr NotAFile kNotAFiles[] = {{"a named pipe", NotAFile::Fifo},
                                          {"a link to /dev/zero", NotAFile::DevZeroLink},
                                          {"a sparse file of 1 GB", NotAFile::SparseGigabyte},
                                          {"a folder", NotAFile::Folder}};

// Puts it at `path` (nothing there before); false when the system refuses.
inline bool makeNotAFile(const NotAFile& n, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    switch (n.kind) {
    case NotAFile::Fifo: return ::mkfifo(name.constData(), 0644) == 0;
    case NotAFile::DevZeroLink: return ::symlink("/dev/zero", name.constData()) == 0;
    case NotAFile::SparseGigabyte: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool ok = ::ftruncate(fd, off_t(1) << 30) == 0;
        ::close(fd);
        return ok;
    }
    case NotAFile::Folder: return QDir().mkdir(path);
    }
    return false;
}

// What the program says of it after the file's name ("The file NAME is not
// read: WHY."): the name (with where a link leads) and why.
inline QString notAFileNamed(const NotAFile& n, const QString& path) {
    return n.kind == NotAFile::DevZeroLink ? path + QStringLiteral(" (a link to /dev/zero)") : path;
}
// (`bound`: the most the file may hold, a settings file's by default.)
inline QString notAFileReason(const NotAFile& n, qint64 bound = 4194304) {
    switch (n.kind) {
    case NotAFile::Fifo: return QStringLiteral("it is a named pipe (FIFO), not a file");
    case NotAFile::DevZeroLink: return QStringLiteral("it is a device, not a file");
    case NotAFile::SparseGigabyte:
        return QStringLiteral("it holds 1073741824 bytes, far more than such a file holds (at most %1)").arg(bound);
    case NotAFile::Folder: return QStringLiteral("it is a folder, not a file");
    }
    return {};
}
inline QString notReadSentence(const NotAFile& n, const QString& path, qint64 bound = 4194304) {
    return QStringLiteral("The file %1 is not read: %2.").arg(notAFileNamed(n, path), notAFileReason(n, bound));
}

// While it lives, a reader that waits in the opening of the named pipe at
// `path` for a writer is given one (and at once its end) after `seconds`:
// the read then ends, late, and the test fails on its time.
class PipeDeadline {
public:
    PipeDeadline(const QString& path, int seconds)
        : thread_([this, name = QFile::encodeName(path).toStdString(), seconds] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
              while (!done_ && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              while (!done_) {
                  // Taken only while a reader waits (no reader: ENXIO).
                  const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      released_ = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~PipeDeadline() {
        done_ = true;
        thread_.join();
    }
    PipeDeadline(const PipeDeadline&) = delete;
    PipeDeadline& operator=(const PipeDeadline&) = delete;
    // A reader waited on the pipe and was let go.
    bool released() const { return released_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

} // namespace tsl::test
