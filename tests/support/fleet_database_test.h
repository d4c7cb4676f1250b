// A fleet test's database: one PostgreSQL cluster for the whole suite, a new
// database of its own for each test.
#pragma once

#include "support/postgres_cluster.h"

#include <gtest/gtest.h>

namespace orvato::testing {

class FleetDatabaseTest : public ::testing::Test {
protected:
    // A suite whose logins need a password starts its cluster with one instead.
    static void SetUpTestSuite() { cluster = new PostgresCluster(); }
    static void TearDownTestSuite() {
        delete cluster;
        cluster = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(cluster->isUp()) << cluster->failure().toStdString();
        database = cluster->createDatabase();
        ASSERT_FALSE(database.isEmpty());
    }

    // The one number a query of the test's database answers; -1 when it fails.
    qint64 count(const char *sql) {
        auto db = cluster->admin(database);
        EXPECT_TRUE(db.is_ok()) << db.error().toStdString();
        if (db.is_err()) return -1;
        auto rows = db.value()->exec(sql);
        EXPECT_TRUE(rows.is_ok()) << rows.error().toStdString();
        return rows.is_ok() ? rows.value().number(0, 0) : -1;
    }

    static inline PostgresCluster *cluster = nullptr;
    QString database;
};

} // namespace orvato::testing
