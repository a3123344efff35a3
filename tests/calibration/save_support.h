#pragma once
// The fixture of the save tests: the demo database with Tessaly's own
// tables, the session logged on as the demo user east (segregation EAST),
// the field definitions loaded and the error log in the test's folder.
#include "core/lookups.h"
#include "core/state.h"
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace tsl::test {

class SaveTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
        auto db = connectAs(QStringLiteral("east"), QStringLiteral("east"));
        ASSERT_TRUE(db);
        auto& s = core::session();
        s.MainConnection = db;
        s.SegregateOwner = QStringLiteral("EAST");
        s.LoginUser = QStringLiteral("east");
        s.DatabaseVersion = QStringLiteral("8");
        core::globals().IniDirectory = tempPath();
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::appOptions().Beep = false;
        core::Open_Qx7Customiz_And_DbConfig();
        core::LoadCalFormFields();
    }
    // The System Manager's connection, to look at what was written.
    std::shared_ptr<platform::Database> owner;
};

} // namespace tsl::test
