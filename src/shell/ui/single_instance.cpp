/*
 * Keeps one running copy per user account by pairing a lock file with a local server channel that
 * share one key. tryBecomeFirst must run first: it either takes the lock and starts listening, or
 * reports that another copy holds it. A later start then calls ActivatePrevInstance to send one
 * "activate" line, and the first copy hands the named data source to onActivate. When the lock
 * cannot be made, or the holder does not answer, unsure_ records why and cannotTell turns that
 * into a message for the user.
 */
#include "shell/ui/single_instance.h"

#include "platform/file_rights.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace tsl::shell {

// USER is tried first, then USERNAME, then a fixed word, so a user ann gets the key "tessaly-ann"
// for both the lock file and the server name.
QString SingleInstance::defaultKey() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = QStringLiteral("user");
    return QStringLiteral("tessaly-") + user;
}

// An empty key falls back to defaultKey().
SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), key_(key.isEmpty() ? defaultKey() : std::move(key)) {}

// Closing the server and releasing the lock let the next start become first.
SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

bool SingleInstance::tryBecomeFirst() {
    // With the key above, the lock path is the runtime folder (or the temporary folder) plus
    // "/tessaly-ann.lock".
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    lockPath_ = dir + QLatin1Char('/') + key_ + QStringLiteral(".lock");
    // Reset on each call, so an earlier failure is not reported again.
    unsure_ = Unsure::No;
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);   // a lock is stale only when its process is gone
    if (!lock_->tryLock(100)) {
        // errno is read at once, before other calls can overwrite it.
        const int saved = errno;
        const QLockFile::LockError error = lock_->error();
        lock_.reset();
        if (error == QLockFile::LockFailedError) return false;   // another copy holds it
        // No lock can be made here (its folder cannot be written): whether
        // another copy runs is not known, and this one goes on. The channel
        // is not opened either: no later start could find it.
        unsure_ = Unsure::LockNotMade;
        // A permission error is worded as EACCES; any other error uses the saved errno.
        lockError_ = error == QLockFile::PermissionError ? QString::fromLocal8Bit(std::strerror(EACCES))
                                                         : QString::fromLocal8Bit(std::strerror(saved));
        return true;
    }
    server_ = std::make_unique<QLocalServer>();
    QLocalServer::removeServer(key_);   // left over by a copy that crashed
    // Only the same user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(key_);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        // Several connections may be waiting behind one signal, so all of them are taken.
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // One line: "activate", a tab and the data source (UTF-8), which
            // may come in pieces.
            connect(s, &QLocalSocket::readyRead, s, [this, s] {
                // A partial line waits here; readyRead fires again when more bytes arrive.
                if (!s->canReadLine()) return;
                const QByteArray line = s->readLine().trimmed();
                // Each connection carries one line; the disconnect triggers deleteLater.
                s->disconnectFromServer();
                if (!line.startsWith("activate") || !onActivate) return;
                const qsizetype tab = line.indexOf('\t');
                // "activate\tmain" gives "main"; a bare "activate" gives an empty data source.
                onActivate(tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1)));
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

QString SingleInstance::cannotTell(const std::function<QString(const QString&)>& translate) const {
    // Without translate, the English text is used as it is.
    const auto tr = [&](const QString& english) { return translate ? translate(english) : english; };
    QString why;
    switch (unsure_) {
    case Unsure::No: return {};
    case Unsure::LockNotMade: {
        const QString folder = QFileInfo(lockPath_).absolutePath();
        const platform::FileRights r = platform::fileRights(folder);
        // When the folder's rights can be read, the message names its owner, group and mode;
        // otherwise it gives the system's error.
        why = r.known ? platform::fillMarks(tr(QStringLiteral("the folder fff, where it keeps the lock of a running "
                                                              "Tessaly, cannot be written (owner ooo, group ggg, mode "
                                                              "mmm).")),
                                            {{QStringLiteral("fff"), folder},
                                             {QStringLiteral("ooo"), r.owner},
                                             {QStringLiteral("ggg"), r.group},
                                             {QStringLiteral("mmm"), r.mode}})
                      : platform::fillMarks(tr(QStringLiteral("the lock of a running Tessaly cannot be made in the "
                                                              "folder fff (eee).")),
                                            {{QStringLiteral("fff"), folder}, {QStringLiteral("eee"), lockError_}});
        break;
    }
    case Unsure::NoAnswer:
        why = platform::fillMarks(tr(QStringLiteral("a program holds the lock fff of a running Tessaly, but does not "
                                                    "answer.")),
                                  {{QStringLiteral("fff"), lockPath_}});
        break;
    }
    // ccc is replaced after translation, so the reason is never passed to translate.
    return tr(QStringLiteral("Tessaly cannot tell whether it is running already for this account: ccc This program "
                             "goes on; where another Tessaly of this account runs, the two work side by side, each "
                             "logged on to its own data source."))
        .replace(QLatin1String("ccc"), why);
}

bool SingleInstance::ActivatePrevInstance(const QString& dataSource) {
    QLocalSocket socket;
    socket.connectToServer(key_);
    // The wait lasts up to one second; NoAnswer is what cannotTell then reports.
    if (!socket.waitForConnected(1000)) {
        // The lock is held, by a program that does not answer.
        unsure_ = Unsure::NoAnswer;
        return false;
    }
    QByteArray line = "activate";
    // A line break in a name would end the line early: none is sent.
    if (!dataSource.trimmed().isEmpty())
        line += '\t' + dataSource.trimmed().toUtf8().replace('\n', ' ').replace('\r', ' ');
    socket.write(line + '\n');
    socket.flush();
    // Waits up to a second each for the write and for the first copy to hang up, but true is
    // returned either way.
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
    return true;
}

} // namespace tsl::shell
