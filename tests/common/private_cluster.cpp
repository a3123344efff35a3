/*
 * Runs scripts/pg-cluster with a command and the cluster's folder. start chooses the folder and
 * keeps the script's output as the connection text; the destructor stops the server.
 * ScopedTestCluster sets TESSALY_TEST_PG for its lifetime and puts back what was there before.
 */
#include "private_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <atomic>

namespace tsl::test {

namespace {
// With pid 4242, the second cluster of the process goes in tsl-pg-4242-2.
std::atomic<int> clusterCounter{0};
}

PrivateCluster::~PrivateCluster() {
    if (!dir_.isEmpty()) run(QStringLiteral("stop"));
}

bool PrivateCluster::run(const QString& command, QString* out) {
    QProcess p;
    p.start(QStringLiteral(TESSALY_SOURCE_DIR "/scripts/pg-cluster"), {command, dir_});
    // A script that runs past two minutes, crashes or exits nonzero fails, and its standard error
    // goes into error_.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("pg-cluster %1 failed: %2").arg(command, QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

bool PrivateCluster::start() {
    // Straight under the temporary folder: the server's own user must reach
    // it when the tests run as root.
    dir_ = QDir::tempPath() + QStringLiteral("/tsl-pg-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(++clusterCounter);
    // An empty output fails too. The stop removes a half-made cluster, and dir_ is cleared so the
    // destructor does not stop it again.
    if (!run(QStringLiteral("start"), &connInfo_) || connInfo_.isEmpty()) {
        run(QStringLiteral("stop"));
        dir_.clear();
        return false;
    }
    return true;
}

bool PrivateCluster::stopServer() { return run(QStringLiteral("pause")); }

bool PrivateCluster::startServer() { return run(QStringLiteral("resume")); }

ScopedTestCluster::ScopedTestCluster(const QString& connInfo) {
    // had_ is kept apart so that a variable that was unset becomes unset again, not empty.
    had_ = qEnvironmentVariableIsSet("TESSALY_TEST_PG");
    old_ = qgetenv("TESSALY_TEST_PG");
    qputenv("TESSALY_TEST_PG", connInfo.toLocal8Bit());
}

ScopedTestCluster::~ScopedTestCluster() {
    if (had_)
        qputenv("TESSALY_TEST_PG", old_);
    else
        qunsetenv("TESSALY_TEST_PG");
}

} // namespace tsl::test
