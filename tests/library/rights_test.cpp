// The library's writing procedures check the user's right themselves, so that
// no caller writes past it: deletion, approval and assignment, on both
// engines, each refused for users without the right and done for one with it.
#include "library/approval.h"
#include "library/assignment.h"
#include "library/batch_rows.h"
#include "library/deletion.h"
#include "library_fixture.h"
#include "platform/database.h"
#include "platform/failure.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::library;

namespace {

// Who logs on: the demo account, and the level, rights of assignment and
// approval switch the session is given.
struct User {
    const char* name;
    const char* level;
    const char* segregation;
    bool canAssign;
    bool enableApproval;
};

class RightsTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        sheet = add({"Fluke 87V", "Fluke", "87V", 0, QVariant()});
        owner->exec("INSERT INTO zv.TSL_Documents (Document_ID, Title) VALUES (?, ?)", {document, "Warm-up"});
    }
    void logOnAs(const User& u) { logOn(u.name, u.level, u.segregation, u.canAssign, u.enableApproval); }
    platform::Database& db() { return *core::session().MainConnection; }

    // Runs a procedure that must refuse the user before writing anything.
    template <class F>
    void expectRefused(const User& u, const char* what, F&& procedure) {
        try {
            procedure();
            ADD_FAILURE() << what << " let " << u.name << " through";
        } catch (const platform::Failure& f) {
            EXPECT_EQ(f.number(), platform::ErrPermissionDenied) << what << " " << u.name;
        }
    }
    int count(const char* table) { return owner->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
    // The document's version as the deletion's list shows it.
    instructions::DocumentVersion listedDocument() {
        return instructions::docstore::currentVersion(*owner, document).value_or(instructions::DocumentVersion{});
    }

    QString sheet;
    const QString document = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000009}");
};

TEST_P(RightsTest, DeletionNeedsLevelFiveOrTheDeleteTask) {
    // level 3 and 2 without the delete task; level 1 and 0 whatever their tasks
    const User refused[] = {{"east", "3", "EAST", true, true},
                            {"tech", "2", "EAST", false, true},
                            {"level1", "1", "EAST", false, true},
                            {"level0", "0", "WEST", false, true}};
    for (const User& u : refused) {
        logOnAs(u);
        expectRefused(u, "deleteDatasheets", [&] { deleteDatasheets(db(), {{sheet}}); });
        expectRefused(u, "deleteDocuments", [&] { deleteDocuments(db(), {listedDocument()}); });
    }
    EXPECT_EQ(count("zv.tsl_DatasheetMgr"), 1);
    EXPECT_EQ(count("zv.tsl_DatasheetDetails"), 1);
    EXPECT_EQ(count("zv.TSL_Documents"), 1);

    logOnAs({"level4", "4", "EAST", true, true});   // level 4 with the delete task
    EXPECT_EQ(deleteDocuments(db(), {listedDocument()}).deleted, 1);
    logOnAs({"level5", "5", "ZV", true, true});
    EXPECT_EQ(deleteDatasheets(db(), {{sheet}}).deleted, 1);
}

TEST_P(RightsTest, ApprovalNeedsALevelAboveThreeAndApprovalEnabled) {
    const User refused[] = {{"east", "3", "EAST", true, true}, {"super", "4", "ZV", true, false}};
    for (const User& u : refused) {
        logOnAs(u);
        BatchRows rows;
        loadApprovalList(db(), rows);
        rows.setValue(0, ApprovalCol::Approved, 1);
        expectRefused(u, "saveApprovals", [&] { saveApprovals(db(), rows); });
        EXPECT_TRUE(rows.hasPending()) << u.name;   // kept for the user
    }
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 0);

    logOnAs({"super", "4", "ZV", true, true});
    BatchRows rows;
    loadApprovalList(db(), rows);
    rows.setValue(0, ApprovalCol::Approved, 1);
    saveApprovals(db(), rows);
    EXPECT_EQ(stored("Fluke 87V", "Approved").toInt(), 1);
}

TEST_P(RightsTest, AssignmentNeedsTheRightToWriteTheDefaultDatasheet) {
    const User u{"level4", "4", "EAST", false, false};
    logOnAs(u);
    BatchRows assets;
    loadAssignAssets(db(), u.segregation, assets);
    const QString before = assetDatasheet("E-102").toString();
    const int row = [&] {
        for (int r = 0; r < assets.rowCount(); ++r)
            if (assets.value(r, AssetCol::AssetNumber).toString() == QLatin1String("E-102")) return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    assignDatasheet(assets, {row}, "Fluke 87V");
    expectRefused(u, "saveAssignments", [&] { saveAssignments(db(), assets, u.segregation); });
    EXPECT_EQ(assetDatasheet("E-102").toString(), before);

    core::session().CanUpdateI4241 = true;
    saveAssignments(db(), assets, u.segregation);
    EXPECT_EQ(assetDatasheet("E-102").toString(), "Fluke 87V");
}

TSL_DB_TEST_SUITE(RightsTest);

} // namespace
