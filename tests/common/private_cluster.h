#pragma once
// A throwaway PostgreSQL cluster of one test's own (scripts/pg-cluster), for
// tests that stop and start the server: the shared test cluster serves the
// tests that run beside them.
//
//   PrivateCluster cluster;
//   if (!cluster.start()) GTEST_SKIP() << cluster.error();
//   ScopedTestCluster use(cluster.connInfo());   // the fixture's databases go there
//   ... cluster.stopServer(); ... cluster.startServer();
#include <QByteArray>
#include <QString>

namespace tsl::test {

class PrivateCluster {
public:
    PrivateCluster() = default;
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;
    // Stops the server and removes the cluster.
    ~PrivateCluster();

    // Makes and starts the cluster (initdb takes a few seconds). False, with
    // the reason in error(), when it cannot be done here.
    bool start();
    // The superuser's libpq connection text.
    const QString& connInfo() const { return connInfo_; }
    const QString& error() const { return error_; }

    // Stops the server as a restart does (fast shutdown: every session is
    // ended), keeping the cluster; and starts it again on the same port.
    bool stopServer();
    bool startServer();

private:
    bool run(const QString& command, QString* out = nullptr);
    QString dir_;
    QString connInfo_;
    QString error_;
};

// Points the test fixture (TESSALY_TEST_PG) at another cluster while it
// lives.
class ScopedTestCluster {
public:
    explicit ScopedTestCluster(const QString& connInfo);
    ~ScopedTestCluster();

private:
    QByteArray old_;
    bool had_ = false;
};

} // namespace tsl::test
