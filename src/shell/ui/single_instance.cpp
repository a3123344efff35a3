#include "shell/ui/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tsl::shell {

QString SingleInstance::defaultKey() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = QStringLiteral("user");
    return QStringLiteral("tessaly-") + user;
}

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), key_(key.isEmpty() ? defaultKey() : std::move(key)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

bool SingleInstance::tryBecomeFirst() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(dir + QLatin1Char('/') + key_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);   // a lock is stale only when its process is gone
    if (!lock_->tryLock(100)) {
        lock_.reset();
        return false;
    }
    server_ = std::make_unique<QLocalServer>();
    QLocalServer::removeServer(key_);   // left over by a copy that crashed
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(key_);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // One line: "activate", a tab and the data source (UTF-8), which
            // may come in pieces.
            connect(s, &QLocalSocket::readyRead, s, [this, s] {
                if (!s->canReadLine()) return;
                const QByteArray line = s->readLine().trimmed();
                s->disconnectFromServer();
                if (!line.startsWith("activate") || !onActivate) return;
                const qsizetype tab = line.indexOf('\t');
                onActivate(tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1)));
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

bool SingleInstance::ActivatePrevInstance(const QString& dataSource) {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (!socket.waitForConnected(1000)) return false;
    QByteArray line = "activate";
    // A line break in a name would end the line early: none is sent.
    if (!dataSource.trimmed().isEmpty())
        line += '\t' + dataSource.trimmed().toUtf8().replace('\n', ' ').replace('\r', ' ');
    socket.write(line + '\n');
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
    return true;
}

} // namespace tsl::shell
