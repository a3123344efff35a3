#include "platform/open_database_files.h"

#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

namespace {

QMutex g_mutex;
QHash<QString, QString> g_files;   // connection -> its database file

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

bool sameFile(const struct stat& a, const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == a.st_dev && st.st_ino == a.st_ino;
}

// `path` and the names its links lead to, in order (a loop of links ends
// the list), each link read as the system reads it: against the folder the
// system reached, its own links followed (Qt's symLinkTarget reads it
// against the folder as named).
QStringList namesThroughLinks(const QString& path) {
    QStringList names{QFileInfo(path).absoluteFilePath()};
    QString at = names.front();
    for (int depth = 0; depth < 40; ++depth) {
        const QByteArray native = QFile::encodeName(at);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        QByteArray text(qsizetype(st.st_size > 0 ? st.st_size + 1 : 4096), Qt::Uninitialized);
        const ssize_t n = ::readlink(native.constData(), text.data(), size_t(text.size()));
        if (n < 0) break;
        text.truncate(qsizetype(n));
        const QString target = QFile::decodeName(text);
        if (QDir::isAbsolutePath(target)) {
            at = QDir::cleanPath(target);
        } else {
            char* real = ::realpath(QFile::encodeName(QFileInfo(at).absolutePath()).constData(), nullptr);
            if (!real) break;
            at = QDir::cleanPath(QFile::decodeName(real) + QLatin1Char('/') + target);
            std::free(real);
        }
        names << at;
    }
    return names;
}

// Whether the file at `path` (through links) begins as every SQLite
// database does. Opened without waiting (a named pipe) and read only when
// it is a plain file.
bool beginsAsSqliteDatabase(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char head[16] = {};
    struct stat st {};
    bool sqlite = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= qint64(sizeof head)) {
        ssize_t got = 0;
        while (got < ssize_t(sizeof head)) {
            const ssize_t n = ::read(fd, head + got, sizeof head - size_t(got));
            if (n <= 0) break;
            got += n;
        }
        sqlite = got == ssize_t(sizeof head) && std::equal(std::begin(head), std::end(head), std::begin(kHeader));
    }
    ::close(fd);
    return sqlite;
}

// What the database file `path` is, itself (not as a side file).
DatabaseFile databaseItself(const QString& path) {
    if (isOpenDatabaseFile(path)) return DatabaseFile::OpenHere;
    return beginsAsSqliteDatabase(path) ? DatabaseFile::Sqlite : DatabaseFile::None;
}

} // namespace

bool isOpenDatabaseFile(const QString& path) {
    struct stat chosen {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &chosen) != 0) return false;
    QStringList files;
    {
        const QMutexLocker lock(&g_mutex);
        files = g_files.values();
    }
    for (const QString& file : files) {
        if (sameFile(chosen, file)) return true;
        for (const char* side : kSideFiles)
            if (sameFile(chosen, file + QLatin1String(side))) return true;
    }
    return false;
}

DatabaseFile databaseFileAt(const QString& path) {
    if (path.isEmpty()) return DatabaseFile::None;
    // The open database first, by device and inode alone.
    if (isOpenDatabaseFile(path)) return DatabaseFile::OpenHere;
    // A side file's name, whether the file is there yet or not: the engine
    // takes a -wal or -journal file it finds beside its database for its own.
    for (const QString& name : namesThroughLinks(path)) {
        for (const char* side : kSideFiles) {
            if (!name.endsWith(QLatin1String(side))) continue;
            const QString database = name.chopped(int(qstrlen(side)));
            if (const DatabaseFile kind = databaseItself(database); kind != DatabaseFile::None) return kind;
        }
    }
    return beginsAsSqliteDatabase(path) ? DatabaseFile::Sqlite : DatabaseFile::None;
}

QString databaseFileRefusal(const QString& path) {
    switch (databaseFileAt(path)) {
    case DatabaseFile::None: return {};
    case DatabaseFile::OpenHere: return uiText(QStringLiteral("This is the database's own file; choose another."));
    case DatabaseFile::Sqlite: break;
    }
    return uiText(QStringLiteral("xxx belongs to a database (an SQLite database, or the -wal, -shm or -journal file "
                                 "beside one): writing over it would destroy what the database keeps. Choose another "
                                 "name."))
        .replace(QLatin1String("xxx"), QDir::toNativeSeparators(namesThroughLinks(path).constLast()));
}

void noteOpenDatabaseFile(const QString& connection, const QString& path) {
    const QMutexLocker lock(&g_mutex);
    g_files.insert(connection, path);
}

void forgetOpenDatabaseFile(const QString& connection) {
    const QMutexLocker lock(&g_mutex);
    g_files.remove(connection);
}

} // namespace tsl::platform
