#pragma once
// A throwaway PostgreSQL cluster of one test's own (scripts/pg-cluster), for
// tests that stop and start the server: the shared test cluster serves the
// tests that run beside them.
//
//   PrivateCluster cluster;
//   if (!cluster.start()) GTEST_SKIP() << cluster.error();
//   ScopedTestCluster use(cluster.connInfo());   // the fixture's databases go there
//   ... cluster.stopServer(); ... cluster.startServer();
//
// or, for a fixture of tests run on both engines: class T : public
// OnOwnServer<Fixture> (skipped on SQLite).
#include "platform/engine.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>
#include <memory>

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

// A fixture of the tests run on both engines moved onto a cluster of the
// test's own, whose server the test stops and starts; an embedded database
// has no server, and its run is skipped.
template <class Fixture>
class OnOwnServer : public Fixture {
protected:
    void SetUp() override {
        if (this->GetParam() != platform::Engine::PostgreSQL) GTEST_SKIP() << "an embedded database has no server";
        if (!cluster.start()) GTEST_SKIP() << "no cluster of the test's own: " << cluster.error().toStdString();
        use_ = std::make_unique<ScopedTestCluster>(cluster.connInfo());
        setUp_ = true;
        Fixture::SetUp();
    }
    void TearDown() override {
        if (setUp_) Fixture::TearDown();
        use_.reset();
    }

    PrivateCluster cluster;

private:
    std::unique_ptr<ScopedTestCluster> use_;
    bool setUp_ = false;
};

} // namespace tsl::test
