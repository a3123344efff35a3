#include "platform/open_database_files.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

namespace tsl::platform {

namespace {

QMutex g_mutex;
QHash<QString, QString> g_files;   // connection -> its database file

bool sameFile(const struct stat& a, const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == a.st_dev && st.st_ino == a.st_ino;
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
    for (const QString& file : files)
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            if (sameFile(chosen, file + QLatin1String(side))) return true;
    return false;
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
