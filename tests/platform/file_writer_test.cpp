// The program's one writer of files: a write that the disk cuts short
// leaves the file that was there whole and says why, by the file's name; a
// whole file takes the name with the mode (and group) of the one it
// replaces, or the user's for a new name, through a link the link stays;
// a write given up leaves nothing of its own.
#include "platform/file_writer.h"
#include "platform/file_choice.h"

#include "full_file_system.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using tsl::platform::FileWriter;

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// What is written, the way each writer of the program writes it: all at
// once (an export, settings, a document), or piece by piece through the
// writer's device (Qt's PDF writer).
struct Writing {
    const char* what;
    std::function<bool(const QString& path, const QByteArray& bytes, QString* error)> write;
};
const Writing kWritings[] = {
    {"all at once", [](const QString& path, const QByteArray& bytes, QString* error) {
         return tsl::platform::writeWholeFile(path, bytes, error);
     }},
    {"piece by piece through the device", [](const QString& path, const QByteArray& bytes, QString* error) {
         FileWriter file(path);
         QIODevice* out = file.device();
         EXPECT_NE(out, nullptr);
         for (qsizetype at = 0; out && at < bytes.size(); at += 100) out->write(bytes.mid(at, 100));
         const bool written = file.commit();
         *error = file.error();
         return written;
     }},
};

} // namespace

// A full disk (a file system with no room left) or a file-size limit stops
// the write of a small file: the file that was there stays whole, a new name
// is not made, nothing of the write is left in the folder, and the failure
// names the file and the cause. With room, the same write takes the name.
TEST(FileWriter, AWriteCutShortLeavesTheFileThatWasThereAndSaysWhy) {
    const QByteArray earlier = "earlier content, whole\n";
    const QByteArray longer(4000, 'n');
    for (const tsl::test::FullDisk::Way full : tsl::test::FullDisk::kWays) {
        QTemporaryDir tmp;
        tsl::test::FullDisk disk(full, tmp.path());
        SCOPED_TRACE(disk.name());
        if (!disk.ok()) continue;
        const QString folder = disk.folder();
        for (const Writing& way : kWritings) {
            for (const bool there : {true, false}) {
                SCOPED_TRACE(std::string(way.what) + (there ? ", over a file" : ", a new name"));
                const QString path = disk.filePath(QStringLiteral("settings.ini"));
                QFile::remove(path);
                if (there) put(path, earlier);
                const QStringList before = filesIn(folder);
                QString error;
                bool written = false;
                disk.whileFull([&] { written = way.write(path, longer, &error); });
                EXPECT_FALSE(written);
                EXPECT_EQ(error, QStringLiteral("The file %1 cannot be written: %2")
                                     .arg(path, disk.isFileSystem() ? QStringLiteral("the disk is full")
                                                     : QStringLiteral("the file would be larger than the system allows")));
                EXPECT_EQ(filesIn(folder), before);
                EXPECT_EQ(contentsOf(path), there ? earlier : QByteArray());

                EXPECT_TRUE(way.write(path, longer, &error)) << error.toStdString();
                EXPECT_TRUE(error.isEmpty());
                EXPECT_EQ(contentsOf(path), longer);
                EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("settings.ini")});
            }
        }
    }
}

// A new file gets the mode the user's umask gives; a file written over keeps
// its own mode and group, so that what its owner allowed others stays; a
// link chosen stays a link and the file it leads to is written.
TEST(FileWriter, AWholeFileTakesTheModeOfTheFileItReplaces) {
    QTemporaryDir dir;
    const mode_t umaskBefore = ::umask(022);
    struct Case {
        mode_t umask;
        std::optional<mode_t> there;   // the mode of the file replaced
        mode_t expected;
    };
    for (const Case c : {Case{022, std::nullopt, 0644}, Case{077, std::nullopt, 0600}, Case{002, std::nullopt, 0664},
                         Case{022, 0640, 0640}, Case{077, 0664, 0664}, Case{022, 0600, 0600}}) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask << ", over "
                                          << (c.there ? int(*c.there) : -1));
        ::umask(c.umask);
        const QString path = dir.filePath(QStringLiteral("export.TDS"));
        QFile::remove(path);
        if (c.there) {
            put(path, "earlier");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.there), 0);
        }
        QString error;
        ASSERT_TRUE(tsl::platform::writeWholeFile(path, "whole", &error)) << error.toStdString();
        EXPECT_EQ(statOf(path).st_mode & 07777, c.expected);
        EXPECT_EQ(contentsOf(path), QByteArray("whole"));
    }
    ::umask(umaskBefore);

    // Root may give a file any group: the group of the file replaced stays.
    if (::geteuid() == 0) {
        const QString shared = dir.filePath(QStringLiteral("shared.ini"));
        put(shared, "earlier");
        const gid_t group = 4242;
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), uid_t(-1), group), 0);
        ASSERT_TRUE(tsl::platform::writeWholeFile(shared, "whole"));
        EXPECT_EQ(statOf(shared).st_gid, group);
    }

    // Through a link.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString real = dir.filePath(QStringLiteral("real/odbc.ini"));
    const QString link = dir.filePath(QStringLiteral("odbc.ini"));
    put(real, "earlier");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(tsl::platform::writeWholeFile(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentsOf(real), QByteArray("through the link"));
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("odbc.ini")});
}

// A write given up before its commit leaves no file of its own: the file
// that was there as it was, a name claimed for it given back (nothing was
// made under it).
TEST(FileWriter, AWriteGivenUpLeavesNothingOfItsOwn) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    const QString claimed = QFileInfo(dir.filePath(QStringLiteral("claimed.pdf"))).absoluteFilePath();
    put(kept, "earlier");
    QString why;
    ASSERT_TRUE(tsl::platform::claimFileName(claimed, &why)) << why.toStdString();
    {
        FileWriter over(kept);
        ASSERT_TRUE(over.write("half of it"));
        FileWriter onClaimed(claimed, true);
        const QString temp = onClaimed.open();
        ASSERT_FALSE(temp.isEmpty());
        put(temp, "printed by name");
        EXPECT_EQ(filesIn(dir.path()).size(), 3);
        EXPECT_FALSE(QFileInfo::exists(claimed));
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("kept.pdf")});
    EXPECT_EQ(contentsOf(kept), QByteArray("earlier"));
    EXPECT_TRUE(tsl::platform::claimFileName(claimed, &why)) << "given back";
    tsl::platform::releaseFileName(claimed);
}

// A named pipe, a device node, or a link to one under the name is no file
// to replace: the write is refused with what stands there, which stays as
// it was (a device stays a device, nothing is left beside it).
TEST(FileWriter, ANamedPipeOrADeviceUnderTheNameIsNotReplaced) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // A device of the test's own (the null device's numbers), never the
    // system's: a failure would replace it.
    const QString device = dir.filePath(QStringLiteral("device.pdf"));
    const bool devices = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_TRUE(QFile::link(fifo, dir.filePath(QStringLiteral("to-pipe.pdf"))));
    if (devices) ASSERT_TRUE(QFile::link(device, dir.filePath(QStringLiteral("to-device.pdf"))));
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case c : {Case{"pipe.pdf", "it is a named pipe (FIFO), not a file"},
                         Case{"to-pipe.pdf", "it is a named pipe (FIFO), not a file"},
                         Case{"device.pdf", "it is a device, not a file"},
                         Case{"to-device.pdf", "it is a device, not a file"}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path)) continue;   // no device without root
        const QStringList before = filesIn(dir.path());
        const QString expected = QStringLiteral("The file %1 cannot be written: %2").arg(path, QLatin1String(c.why));
        QString error;
        EXPECT_FALSE(tsl::platform::writeWholeFile(path, "a print", &error));
        EXPECT_EQ(error, expected);
        // A printer writes the file by its name: none is made for it.
        FileWriter byName(path);
        EXPECT_TRUE(byName.open().isEmpty());
        EXPECT_EQ(byName.device(), nullptr);
        EXPECT_FALSE(byName.commit());
        EXPECT_EQ(byName.error(), expected);
        EXPECT_EQ(filesIn(dir.path()), before);
    }
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
    if (devices) EXPECT_TRUE(S_ISCHR(statOf(device).st_mode));
}

// A relative link reached through a linked folder leads where the system
// leads it: al -> d/sub, d/sub/link.txt -> ../real/f.txt is d/real/f.txt
// (what `cat al/link.txt` shows), not real/f.txt beside al. That file is
// written, the one beside al stays, and the links stay links.
TEST(FileWriter, ALinkReachedThroughALinkedFolderIsFollowedAsTheSystemFollowsIt) {
    QTemporaryDir dir;
    const QDir base(dir.path());
    ASSERT_TRUE(base.mkpath(QStringLiteral("d/sub")));
    ASSERT_TRUE(base.mkpath(QStringLiteral("d/real")));
    ASSERT_TRUE(base.mkpath(QStringLiteral("real")));
    put(base.filePath(QStringLiteral("d/real/f.txt")), "the file the link shows");
    put(base.filePath(QStringLiteral("real/f.txt")), "another file beside al");
    ASSERT_EQ(::symlink("d/sub", QFile::encodeName(base.filePath(QStringLiteral("al"))).constData()), 0);
    ASSERT_EQ(::symlink("../real/f.txt", QFile::encodeName(base.filePath(QStringLiteral("d/sub/link.txt"))).constData()),
              0);
    const QString named = base.filePath(QStringLiteral("al/link.txt"));
    ASSERT_EQ(contentsOf(named), QByteArray("the file the link shows"));

    EXPECT_EQ(tsl::platform::throughLinks(named), QFileInfo(named).canonicalFilePath());
    QString error;
    ASSERT_TRUE(tsl::platform::writeWholeFile(named, "written", &error)) << error.toStdString();
    EXPECT_EQ(contentsOf(base.filePath(QStringLiteral("d/real/f.txt"))), QByteArray("written"));
    EXPECT_EQ(contentsOf(base.filePath(QStringLiteral("real/f.txt"))), QByteArray("another file beside al"));
    EXPECT_TRUE(QFileInfo(base.filePath(QStringLiteral("d/sub/link.txt"))).isSymLink());
    EXPECT_EQ(contentsOf(named), QByteArray("written"));

    // A link whose file is not there yet is followed to that name.
    ASSERT_EQ(::symlink("../real/new.txt", QFile::encodeName(base.filePath(QStringLiteral("d/sub/new.txt"))).constData()),
              0);
    ASSERT_TRUE(tsl::platform::writeWholeFile(base.filePath(QStringLiteral("al/new.txt")), "new"));
    EXPECT_EQ(contentsOf(base.filePath(QStringLiteral("d/real/new.txt"))), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("real/new.txt"))));
}
