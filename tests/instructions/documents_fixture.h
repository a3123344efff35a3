#pragma once
// The database of the instruction document tests: the demo data with the
// program's own tables, the session connected as a demo technician (so that
// on PostgreSQL the grants of tsl_Documents are what lets it write), and the
// owner's connection to look at the rows.
#include "core/state.h"
#include "db_fixture.h"
#include "platform/database.h"

namespace tsl::instructions::testing {

class DocumentsDbTest : public tsl::test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
        db = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
        ASSERT_TRUE(db);
        tsl::core::session().MainConnection = db;
        tsl::core::session().UserFullName = QStringLiteral("Tom Tech");
        tsl::core::session().LoginUser = QStringLiteral("tech");
    }
    void TearDown() override {
        tsl::core::session().MainConnection.reset();
        db.reset();
        owner.reset();
        DbTest::TearDown();
    }

    // The rows of zv.tsl_Documents.
    int rows() { return owner->scalar(QStringLiteral("select count(*) from zv.tsl_Documents")).toInt(); }

    std::shared_ptr<Database> owner, db;
};

} // namespace tsl::instructions::testing
