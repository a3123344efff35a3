/*
 * Builds a test database holding the demo data and the program's own tables, lets a test store
 * datasheets into it directly with SQL, logs a demo user on into the shared session, and reads
 * stored values back. SetUp must run first, since add, stored and assetDatasheet all go through
 * the owner connection it opens. TearDown releases the session's connection and then the owner
 * before DbTest::TearDown runs. Derived fixtures add their own rows after LibraryTest::SetUp and
 * return early when it was skipped.
 */
#pragma once
// A database with the demo data, the program's own tables and a few stored
// datasheets, and a session logged on as a chosen demo user.
#include "core/lookups.h"
#include "core/state.h"
#include "db_fixture.h"
#include "qt_print.h"

#include <QString>
#include <QVariant>

namespace tsl::test {

// One datasheet row as add writes it; the defaults give an unapproved sheet with a 12-month
// interval, and an empty id lets add number one.
struct StoredDatasheet {
    QString name;
    QVariant manufacturer;
    QVariant model;
    int approved = 0;
    QVariant notes;
    int interval = 12;
    QString intervalType = QStringLiteral("M");
    QString id;
};

class LibraryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
    }
    void TearDown() override {
        core::session().MainConnection.reset();
        owner.reset();
        DbTest::TearDown();
    }

    // Logs a demo user on: connection, level, segregation, rights (the task
    // rights as the user's row holds them).
    void logOn(const QString& user, const QString& level, const QString& segregation, bool canAssign = true,
               bool enableApproval = true) {
        auto& s = core::session();
        s.MainConnection = connectAs(user, user);
        ASSERT_TRUE(s.MainConnection);
        s.LoginUser = user;
        s.UserLevel = level;
        // The task rights are read from the user's zv.userlist row through the owner connection,
        // not through the connection just opened for the user.
        s.UserTaskPermission =
            owner->scalar(QStringLiteral("SELECT TaskPermission FROM zv.userlist WHERE zvuser = ?"), {user}).toString();
        s.SegregateOwner = segregation;
        s.CanUpdateI4241 = canAssign;
        core::appOptions().EnableApproval = enableApproval;
        core::Open_Qx7Customiz_And_DbConfig();
    }

    QString add(const StoredDatasheet& d) {
        // Without an id, count_ numbers the sheets from 1, padded to twelve digits: the first
        // becomes {00000000-0000-0000-0000-000000000001}.
        const QString id = d.id.isEmpty() ? QStringLiteral("{00000000-0000-0000-0000-%1}").arg(++count_, 12, 10, QLatin1Char('0'))
                                          : d.id;
        const auto& q = owner->dialect();
        // Interval is an SQL keyword and Interval Type holds a space, so both names are quoted by
        // the engine's dialect.
        owner->exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Manufacturer, Model, Datasheet_ID, "
                                   "%1, %2, Approved, ApprovalNotes, Version, Author) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(q.quoteIdent(QStringLiteral("Interval")), q.quoteIdent(QStringLiteral("Interval Type"))),
                    {d.name, d.manufacturer, d.model, id, d.interval, d.intervalType, d.approved, d.notes,
                     QStringLiteral("1.0"), QStringLiteral("Ann Smith")});
        // Each sheet also gets one detail row, so deletion tests can count zv.tsl_DatasheetDetails
        // as well.
        owner->exec(QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1, Test_Step, Test_Type) "
                                   "VALUES (?, ?, ?, ?)")
                        .arg(q.quoteIdent(QStringLiteral("Row"))),
                    {id, 0, QStringLiteral("1"), 1});
        return id;
    }

    // A stored value of a datasheet, by name.
    QVariant stored(const QString& name, const QString& column) {
        // The column is quoted as an identifier, and the name is bound as a parameter.
        return owner->scalar(QStringLiteral("SELECT %1 FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?")
                                 .arg(owner->dialect().quoteIdent(column)),
                             {name});
    }
    QVariant assetDatasheet(const QString& assetNumber) {
        return owner->scalar(QStringLiteral("SELECT I4241 FROM zv.inventory WHERE I4201 = ?"), {assetNumber});
    }

    std::shared_ptr<platform::Database> owner;

private:
    int count_ = 0;
};

} // namespace tsl::test
