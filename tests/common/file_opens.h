#pragma once
// What the program opens, for the tests of content from outside that must
// make it open nothing (pasted HTML, a message or a label naming a picture):
// the files of a folder opened from now on (OpenWatch), and a FIFO that does
// not hang a program that opens it (Fifo).
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace tsl::test {

// The files of a folder that anything opens from now on (inotify): opening
// is what the kernel reports, whatever reads it and however it was named.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS), 0);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    // The names opened or read since the last call.
    QStringList opened() {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                names << (e->len ? QString::fromLocal8Bit(e->name) : QStringLiteral("(the folder)"));
                p += sizeof(inotify_event) + e->len;
            }
        }
        return names;
    }

private:
    int fd_ = -1;
};

// A FIFO with a writer waiting for a reader, again after each reader: a
// program that opens it to read gets an empty file rather than hanging the
// test, however often it opens it (each opening is seen by an OpenWatch all
// the same).
class Fifo {
public:
    explicit Fifo(const QString& path) : path_(QFile::encodeName(path)) {
        EXPECT_EQ(::mkfifo(path_.constData(), 0600), 0);
        writer_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(path_.constData(), O_WRONLY);
                if (fd < 0 && errno != EINTR) break;   // no FIFO to write to
                if (fd >= 0) ::close(fd);
            }
        });
    }
    ~Fifo() {
        done_ = true;
        // This reader is the one the writer waits for.
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
        writer_.join();
        if (fd >= 0) ::close(fd);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

private:
    QByteArray path_;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

} // namespace tsl::test
