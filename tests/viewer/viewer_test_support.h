#pragma once
// The fixture of the results viewer's database tests: a demo database with
// Tessaly's own tables on each engine, the session logged on to it as admin
// (who sees every segregation), and a scripted prompter.
#include "core/state.h"
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

namespace tsl::test {

class ViewerDbTest : public DbTest {
protected:
    std::shared_ptr<platform::Database> db;
    platform::ScriptedPrompter prompter;

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(db);
        core::session().MainConnection = db;
        core::session().LoginUser = "admin";
        core::session().SegregateOwner = "ZV";
    }
    void TearDown() override {
        core::session().MainConnection.reset();
        db.reset();
        DbTest::TearDown();
    }
    // A row of tsl_Viewers as another program (or user) may have stored it.
    void storeRow(const QString& name, const QString& owner, const QString& isPublic, const QString& query) {
        db->exec("insert into zv.tsl_Viewers (Source, View_Owner, View_Public, View_Name, Query) values (0, ?, ?, ?, ?)",
                 {owner, isPublic, name, query});
    }
};

} // namespace tsl::test
