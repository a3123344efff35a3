// The lookups on the demo database, on both engines.
#include "core/ui/asset_prompt.h"
#include "core/ui/calibration_prompt.h"
#include "core/lookups.h"
#include "core/ui/select_dates.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/dates.h"
#include "db_fixture.h"
#include "dialog_check.h"
#include "lookups_support.h"
#include "qt_print.h"
#include "schema/own_tables.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <set>
#include <thread>

using namespace tsl::core;
using tsl::platform::Database;
using tsl::test::RecordingPrompter;

namespace {

// The user's short date form with a four-digit year, as the lists show dates.
QString shortFormat() {
    // Appends a four-digit year only when the short format lacks one: "M/d/yy" becomes "M/d/yyyy",
    // while a format already holding "yyyy" is left as is, because replacing its "yy" would give
    // "yyyyyyyy".
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

// Only the apostrophe is doubled ("O'Neil" gives "O''Neil", two quotes give four); backslashes and
// double quotes pass through unchanged, and a null text stays null.
TEST(SqlSafeTest, DoublesEverySingleQuoteAndNothingElse) {
    EXPECT_EQ(SQLSafe(QStringLiteral("Fluke 87V")), QStringLiteral("Fluke 87V"));
    EXPECT_EQ(SQLSafe(QStringLiteral("O'Neil")), QStringLiteral("O''Neil"));
    EXPECT_EQ(SQLSafe(QStringLiteral("''")), QStringLiteral("''''"));
    EXPECT_EQ(SQLSafe(QStringLiteral("back\\slash \"x\"")), QStringLiteral("back\\slash \"x\""));
    EXPECT_EQ(SQLSafe(QString()), QString());
}

// The lookups under test take no connection argument, so each test first sets the session through
// logOn and then calls them. The suite is a TEST_P fixture, so every test runs once for each
// parameter the suite is instantiated with at the end of the file.
class LookupsDbTest : public tsl::test::DbTest {
protected:
    // The System Manager's connection to this test's demo database.
    std::shared_ptr<Database> owner() {
        // Made on first use and then reused, so addOwnTables, scalarText and logOn within one test
        // all work on the same demo database.
        if (!owner_) owner_ = makeDatabase(Content::Demo);
        return owner_;
    }
    // Logs on as the account (the password is its name) with its code.
    std::shared_ptr<Database> logOn(const QString& user, const QString& segregation) {
        // The account "zv" reuses the owner connection itself; any other account opens its own
        // connection with the password equal to its name. A failed connection returns before the
        // session is touched.
        auto db = owner();
        if (db && user != QLatin1String("zv")) db = connectAs(user, user);
        if (!db) return db;
        // All three session fields are overwritten, so a test that logs on twice (as zv, then as
        // east) fully replaces the first user's segregation.
        session().MainConnection = db;
        session().LoginUser = user;
        session().SegregateOwner = segregation;
        return db;
    }
    // Adds Tessaly's own tables as the System Manager would.
    void addOwnTables() { tsl::schema::createAllOwnTables(*owner()); }
    // Runs on the owner connection whatever the session holds, so checks read the stored value
    // independently of the logged-on user's rights.
    QString scalarText(const QString& sql, const QVariantList& p = {}) { return owner()->scalar(sql, p).toString(); }
    QString ctagOf(const QString& mtag, const QDate& date) {
        // Gives the expected ctag from mtag and calibration date (passed as yyyy-MM-dd), so tests
        // need not hard-code the demo's keys; they pass dates relative to today, such as
        // today.addMonths(-11).
        return scalarText(QStringLiteral("select ctag from zv.calibration where mtag = ? and C2301 = ?"),
                          {mtag, date.toString(QStringLiteral("yyyy-MM-dd"))});
    }

private:
    std::shared_ptr<Database> owner_;
};

// Each case gives the ValidAsset result expected for the zv user and for the east user: 1, 2 or 0.
// As the table shows, W-200 and X-900 give 1 to zv but 2 to east, and an unknown number gives 0 to
// both.
TEST_P(LookupsDbTest, ValidAssetByTheUsersSegregation) {
    struct Case {
        const char* asset;
        qint16 forZv, forEast;
    } cases[] = {
        {"E-100", 1, 1}, {"e-100", 1, 1},   // asset numbers compare without case
        {"STD-001", 1, 1}, {"STD-004", 1, 1},   // 'STD' and 'std' are for everyone
        {"W-200", 1, 2},                         // another segregation
        {"X-900", 1, 2},                         // no code at all
        {"NOPE", 0, 0},
    };
    // Logged on as zv with code ZV, every existing asset gives 1, including W-200 of another
    // segregation.
    ASSERT_TRUE(logOn(QStringLiteral("zv"), QStringLiteral("ZV")));
    for (const Case& c : cases) EXPECT_EQ(ValidAsset(QString::fromLatin1(c.asset)), c.forZv) << c.asset;
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    for (const Case& c : cases) EXPECT_EQ(ValidAsset(QString::fromLatin1(c.asset)), c.forEast) << c.asset;
    // A segregation code in another case is the same code.
    session().SegregateOwner = QStringLiteral("east");
    // With the session code set to lower-case "east", E-101 still gives 1, so the segregation code
    // is compared without case.
    EXPECT_EQ(ValidAsset(QStringLiteral("E-101")), 1);
}

TEST_P(LookupsDbTest, AssetExistsAndAFailedLookupIsNotAnAsset) {
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    // Created before the lookups so that any failure they report lands in rec.reports; an empty
    // list after three calls, one of them with an apostrophe in "it's", shows no failure was
    // reported.
    RecordingPrompter rec;
    EXPECT_TRUE(Asset_Exists(QStringLiteral("W-201")));   // the directory is not segregated
    EXPECT_FALSE(Asset_Exists(QStringLiteral("W-999")));
    EXPECT_FALSE(Asset_Exists(QStringLiteral("it's")));
    EXPECT_TRUE(rec.reports.isEmpty());
    // Dropping the connection makes the lookup fail. The result is false, like a missing asset, so
    // the one report named General.Asset_Exists is the only thing that tells the two cases apart.
    session().MainConnection.reset();
    EXPECT_FALSE(Asset_Exists(QStringLiteral("W-201")));
    EXPECT_EQ(rec.reports, QStringList{QStringLiteral("General.Asset_Exists")});
}

TEST_P(LookupsDbTest, KeysOfTheAssetsCurrentRecords) {
    ASSERT_TRUE(logOn(QStringLiteral("zv"), QStringLiteral("ZV")));
    const QDate today = QDate::currentDate();
    // Maps an asset number to its mtag; an unknown number gives the empty text rather than a
    // failure.
    EXPECT_EQ(Get_mTag(QStringLiteral("E-100")), QStringLiteral("ME100"));
    EXPECT_EQ(Get_mTag(QStringLiteral("NOPE")), QString());
    // the newest record is the current one
    EXPECT_EQ(Get_cTag(QStringLiteral("ME100")), ctagOf(QStringLiteral("ME100"), today.addMonths(-11)));
    EXPECT_EQ(Get_lTag(QStringLiteral("ME100")), QStringLiteral("L2"));
    EXPECT_EQ(Get_Rtag(QStringLiteral("ME100")), QVariant(QStringLiteral("R1")));
    EXPECT_EQ(Get_kTag(QStringLiteral("ME100")).toString(), QStringLiteral("K1"));
    // E-101: customer only; E-103: nothing at all, its customer key Null
    EXPECT_EQ(Get_cTag(QStringLiteral("ME101")), QString());
    EXPECT_EQ(Get_lTag(QStringLiteral("ME101")), QString());
    EXPECT_EQ(Get_Rtag(QStringLiteral("ME101")).toString(), QString());
    EXPECT_EQ(Get_kTag(QStringLiteral("ME101")).toString(), QStringLiteral("K1"));
    // Get_kTag tells two cases apart: an asset whose customer key is Null gives a valid but null
    // QVariant, while an unknown mtag gives a QVariant holding an empty QString.
    const QVariant k = Get_kTag(QStringLiteral("ME103"));
    EXPECT_TRUE(k.isValid() && k.isNull());
    EXPECT_EQ(Get_kTag(QStringLiteral("NOPE")), QVariant(QString()));
}

TEST_P(LookupsDbTest, CalibrationByTheEntryOfADateList) {
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    const QDate today = QDate::currentDate();
    const QDate older = today.addYears(-2);
    // The entry is built the way a date list shows it: the short date with a four-digit year
    // followed by " @ 09:10". The next call passes an ISO date with seconds instead, and both must
    // resolve to the record two years back.
    const QString listEntry = QLocale().toString(older, shortFormat()) + QStringLiteral(" @ 09:10");
    EXPECT_EQ(Get_cTag_2(QStringLiteral("ME100"), listEntry), ctagOf(QStringLiteral("ME100"), older));
    EXPECT_EQ(Get_cTag_2(QStringLiteral("ME100"), older.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" @ 09:10:00")),
              ctagOf(QStringLiteral("ME100"), older));
    // a time that does not match is no record
    EXPECT_EQ(Get_cTag_2(QStringLiteral("ME100"), older.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" @ 10:10")),
              QString());
    const QString current = ctagOf(QStringLiteral("ME100"), today.addMonths(-11));
    // Both "Most Recent" and "-----" fall back to the asset's current record, the eleven-month-old
    // one.
    EXPECT_EQ(Get_cTag_2(QStringLiteral("ME100"), QStringLiteral("Most Recent")), current);
    EXPECT_EQ(Get_cTag_2(QStringLiteral("ME100"), QStringLiteral("-----")), current);
}

TEST_P(LookupsDbTest, SingleValuesAndCounts) {
    ASSERT_TRUE(logOn(QStringLiteral("zv"), QStringLiteral("ZV")));
    RecordingPrompter rec;
    // The table name is given in mixed case ("Zv.dbconfig") and still resolves. The next call
    // passes a where clause with a "?" and its bound value as the fifth argument; the fourth,
    // false, keeps the statement from being shown.
    EXPECT_EQ(Get_Column(QStringLiteral("Zv.dbconfig"), QStringLiteral("productname")), QStringLiteral("Zorvath"));
    EXPECT_EQ(Get_Column(QStringLiteral("zv.inventory"), QStringLiteral("I4202"), QStringLiteral("I4201 = ?"), false,
                         {QStringLiteral("W-200")}),
              QStringLiteral("Keithley"));
    // Null and no row both give the empty text
    EXPECT_EQ(Get_Column(QStringLiteral("zv.inventory"), QStringLiteral("I4240"), QStringLiteral("I4201 = 'X-900'")),
              QString());
    EXPECT_EQ(Get_Column(QStringLiteral("zv.inventory"), QStringLiteral("I4240"), QStringLiteral("I4201 = 'NOPE'")),
              QString());
    // In the demo inventory there are 13 rows in all and 5 with segregation 'east'. The 'east'
    // value is bound as a parameter rather than written into the clause.
    EXPECT_EQ(Get_Row_Count(QStringLiteral("zv.inventory"), QString()), 13);
    EXPECT_EQ(Get_Row_Count(QStringLiteral("zv.inventory"), QStringLiteral("I4240 = ?"), {QStringLiteral("east")}), 5);
    EXPECT_EQ(Get_Row_Count(QStringLiteral("zv.inventory"), QStringLiteral("I4201 = 'NOPE'")), 0);
    // No report until a missing table is used. After that each failing call reports once and in
    // order, and returns the same empty text or 0 that a lookup with no matching row gives.
    EXPECT_TRUE(rec.reports.isEmpty());
    EXPECT_EQ(Get_Column(QStringLiteral("zv.nosuchtable"), QStringLiteral("x")), QString());
    EXPECT_EQ(Get_Row_Count(QStringLiteral("zv.nosuchtable"), QString()), 0);
    EXPECT_EQ(rec.reports, (QStringList{QStringLiteral("General.Get_Column"), QStringLiteral("General.Get_Row_Count")}));
}

TEST_P(LookupsDbTest, GetColumnCanShowItsStatementFirst) {
    ASSERT_TRUE(logOn(QStringLiteral("zv"), QStringLiteral("ZV")));
    RecordingPrompter rec;
    // With the fourth argument true, the statement is shown as one message before it runs:
    // "Select" with a capital S and no where clause when the condition is empty.
    Get_Column(QStringLiteral("zv.dbconfig"), QStringLiteral("version"), QString(), true);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, QStringLiteral("Select version from zv.dbconfig"));
}

TEST_P(LookupsDbTest, CertificateNumbersCountUpFromTheStoredOne) {
    // The options table exists only after addOwnTables. The owner stores 999, so the next two
    // numbers are 1000 and 1001, and the stored value then equals the last number handed out.
    addOwnTables();
    auto db = logOn(QStringLiteral("tech"), QStringLiteral("ZV"));
    ASSERT_TRUE(db);
    owner()->exec(QStringLiteral("update zv.tsl_options set cert_num = 999"));
    EXPECT_EQ(GetCertNumber(), QStringLiteral("1000"));
    EXPECT_EQ(GetCertNumber(), QStringLiteral("1001"));
    EXPECT_EQ(scalarText(QStringLiteral("select cert_num from zv.tsl_options")), QStringLiteral("1001"));

    // No options row: a failure, reported, and no number.
    RecordingPrompter rec;
    // With the options row gone, GetCertNumber returns the empty text and reports once, instead of
    // inventing a number.
    owner()->exec(QStringLiteral("delete from zv.tsl_options"));
    EXPECT_EQ(GetCertNumber(), QString());
    EXPECT_EQ(rec.reports, QStringList{QStringLiteral("General.GetCertNumber")});
}

// Two threads on separate connections draw 25 numbers each, starting from 0. Fifty distinct
// numbers and a stored value of exactly 50 show that no number was handed out twice or skipped.
TEST_P(LookupsDbTest, TwoConnectionsNeverTakeTheSameCertificateNumber) {
    addOwnTables();
    owner()->exec(QStringLiteral("update zv.tsl_options set cert_num = 0"));
    constexpr int perThread = 25;
    std::vector<QString> numbers[2];
    std::atomic<int> failures{0};
    // Exceptions are caught and counted inside the thread, because an exception escaping a
    // std::thread function calls std::terminate and would end the whole test run.
    auto worker = [&](int i) {
        try {
            // Each thread opens its own connection as tech or super rather than using the
            // session's connection, so the two draws really run concurrently on the database.
            auto db = Database::open(dsn(), i == 0 ? QStringLiteral("tech") : QStringLiteral("super"),
                                     i == 0 ? QStringLiteral("tech") : QStringLiteral("super"));
            for (int n = 0; n < perThread; ++n) numbers[i].push_back(nextCertNumber(*db));
        } catch (...) {
            ++failures;
        }
    };
    // Both threads are joined before any check. numbers[i] is written only by thread i, so the two
    // vectors need no lock.
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_EQ(failures.load(), 0);
    std::set<QString> all;
    for (const auto& list : numbers)
        for (const QString& n : list) all.insert(n);
    EXPECT_EQ(all.size(), size_t(2 * perThread));
    EXPECT_EQ(scalarText(QStringLiteral("select cert_num from zv.tsl_options")), QString::number(2 * perThread));
}

TEST_P(LookupsDbTest, DatasheetExistsAndItsApproval) {
    addOwnTables();
    auto owner = this->owner();
    // The dialect quotes the mixed-case column names so that the same insert works on either
    // engine.
    const auto& d = owner->dialect();
    owner->exec(QStringLiteral("insert into zv.tsl_datasheetmgr (%1, %2, %3) values (?, ?, ?)")
                    .arg(d.quoteIdent(QStringLiteral("DatasheetName")), d.quoteIdent(QStringLiteral("Datasheet_ID")),
                         d.quoteIdent(QStringLiteral("Approved"))),
                {QStringLiteral("DMM 4-wire"), QStringLiteral("{11111111-2222-3333-4444-555555555555}"), 0});
    ASSERT_TRUE(logOn(QStringLiteral("tech"), QStringLiteral("ZV")));
    // With approval off, the unapproved sheet gives 1, and the name matches without case. With
    // approval on, it gives 2 until Approved is set, and then 1 again. A missing sheet gives 0 and
    // clears the found id to the empty text.
    appOptions().EnableApproval = false;
    QString found;
    EXPECT_EQ(DS_Exists(QStringLiteral("dmm 4-wire"), &found), 1);
    EXPECT_EQ(found, QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    appOptions().EnableApproval = true;
    EXPECT_EQ(DS_Exists(QStringLiteral("DMM 4-wire")), 2);
    owner->exec(QStringLiteral("update zv.tsl_datasheetmgr set approved = 1"));
    EXPECT_EQ(DS_Exists(QStringLiteral("DMM 4-wire")), 1);
    EXPECT_EQ(DS_Exists(QStringLiteral("Nobody's sheet"), &found), 0);
    EXPECT_EQ(found, QString());

    // Unlike DS_Exists, which returns 0 for a missing sheet, DatasheetModified throws for an
    // unknown name.
    EXPECT_TRUE(DatasheetModified(QStringLiteral("DMM 4-wire")).isValid());
    EXPECT_ANY_THROW(DatasheetModified(QStringLiteral("Nobody's sheet")));
}

TEST_P(LookupsDbTest, OptionsRowAndThePass100Switch) {
    addOwnTables();
    // The temporary directory becomes the config directory through the environment variable; the
    // old value is saved here and put back at the end of the test.
    QTemporaryDir dir;
    const QByteArray oldDir = qgetenv("QUORVIN_CONFIG_DIR");
    qputenv("QUORVIN_CONFIG_DIR", dir.path().toUtf8());
    auto owner = this->owner();
    // Written through the owner, so the asserts after the loop check that Get_Options copies each
    // column into the options.
    owner->exec(QStringLiteral("update zv.tsl_options set as_found = '2330', cert_method = 2, enableapproval = 1, "
                               "beep = 1, autorenumber = 0, saveform_fields = '2311,2312'"));
    ASSERT_TRUE(logOn(QStringLiteral("tech"), QStringLiteral("ZV")));
    // As the cases show, only a value that trims and case-folds to "no" turns Pass100 off. An
    // empty value, any other word, or no ini file at all leave it on.
    struct Case {
        const char* ini;
        bool pass100;
    } cases[] = {
        {"[startup]\r\npass100=no\r\n", false},  {"[startup]\r\npass100=  No \r\n", false},
        {"[startup]\r\npass100=NO\r\n", false},  {"[startup]\r\npass100=yes\r\n", true},
        {"[startup]\r\npass100=\r\n", true},     {"[startup]\r\npass100=nope\r\n", true},
        {"", true},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QStringLiteral("quorvin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
        f.close();
        // GetQuorvinDirectory is called on every round so the directory from the environment is
        // read again. Pass100 is preset to the opposite of the expected value, so a Get_Options
        // that left it unset would fail the check.
        GetQuorvinDirectory();
        appOptions().Pass100 = !c.pass100;
        Get_Options();
        EXPECT_EQ(appOptions().Pass100, c.pass100) << c.ini;
    }
    // o is a reference to the live options, so the checks after the second Get_Options see the
    // values that call wrote.
    const Options& o = appOptions();
    EXPECT_EQ(o.AsFoundField, QStringLiteral("2330"));
    EXPECT_EQ(o.AsLeftField, QString());
    EXPECT_EQ(o.CertMethod, 2);
    EXPECT_TRUE(o.EnableApproval);
    EXPECT_TRUE(o.Beep);
    EXPECT_FALSE(o.DisableAsLeft);
    EXPECT_FALSE(o.AutoRenumber);
    EXPECT_EQ(o.SaveFormFields, QStringLiteral("2311,2312"));

    // Without a row: the documented defaults, AutoRenumber False although the
    // column's default is 1.
    owner->exec(QStringLiteral("delete from zv.tsl_options"));
    // AutoRenumber and Beep are preset to true, so reading them back false proves that Get_Options
    // wrote the defaults rather than leaving the old values in place.
    appOptions().AutoRenumber = true;
    appOptions().Beep = true;
    Get_Options();
    EXPECT_FALSE(o.AutoRenumber);
    EXPECT_FALSE(o.Beep);
    EXPECT_EQ(o.CertMethod, 0);
    EXPECT_EQ(o.AsFoundField, QString());
    qputenv("QUORVIN_CONFIG_DIR", oldDir);
}

TEST_P(LookupsDbTest, FieldDefinitionsAndTheirTitles) {
    ASSERT_TRUE(logOn(QStringLiteral("tech"), QStringLiteral("ZV")));
    // The first DbConfigRow value is 8, and filtering calFormFields on fform <> 8 leaves no rows,
    // so that copy holds form 8 alone.
    EXPECT_TRUE(Open_Qx7Customiz_And_DbConfig());
    EXPECT_TRUE(LoadCalFormFields());
    ASSERT_FALSE(fieldDefinitions().DbConfigRow.isEmpty());
    EXPECT_EQ(fieldDefinitions().DbConfigRow.at(0).toInt(), 8);
    // only the screen set 'default'; the calibration form alone in the second copy
    customFields().setFilter(QStringLiteral("desktop = 'field'"));
    EXPECT_EQ(customFields().rowCount(), 0);
    EXPECT_GT(calFormFields().rowCount(), 0);
    calFormFields().setFilter(QStringLiteral("fform <> 8"));
    EXPECT_EQ(calFormFields().rowCount(), 0);

    // Each case gives the title set, the column and the expected title. Set 3 gives a title
    // suffixed "(3)"; set 4 has no title for C2301 and gives "-----"; lower-case "c2311" is found
    // in set 5; an unknown column gives "-----".
    struct Case {
        int set;
        const char* datacol;
        const char* title;
    } cases[] = {
        {1, "C2301", "Calibration Date"}, {1, "I4201", "Asset Number"},   {3, "C2301", "Calibration Date (3)"},
        {4, "C2301", "-----"},            {5, "c2311", "TEMPERATURE"},    {1, "C9999", "-----"},
    };
    for (const Case& c : cases) {
        // GetFldTitle picks its title set from this global, so each case sets it before asking.
        globals().FieldTitleSet = c.set;
        EXPECT_EQ(GetFldTitle(QString::fromLatin1(c.datacol)), QString::fromLatin1(c.title)) << c.datacol << c.set;
    }
    // the filter stays on the column asked last
    EXPECT_TRUE(customFields().filter().contains(QStringLiteral("C9999")));
}

TEST_P(LookupsDbTest, OptionsLoadStopsAtANullSwitch) {
    addOwnTables();
    // Earlier columns hold values and beep is Null. The presets below show that fields read before
    // the Null are updated and those after it keep their old values, and that a single report is
    // made.
    owner()->exec(QStringLiteral("update zv.tsl_options set as_found = '2330', cert_method = 1, beep = NULL"));
    ASSERT_TRUE(logOn(QStringLiteral("tech"), QStringLiteral("ZV")));
    RecordingPrompter rec;
    appOptions().Beep = true;
    appOptions().AutoRenumber = true;
    appOptions().Pass100 = false;
    Get_Options();
    EXPECT_EQ(rec.reports, QStringList{QStringLiteral("General.Get_Options")});
    EXPECT_EQ(appOptions().AsFoundField, QStringLiteral("2330"));   // read before the Null
    EXPECT_EQ(appOptions().CertMethod, 1);
    EXPECT_TRUE(appOptions().Beep);                                 // not read
    EXPECT_TRUE(appOptions().AutoRenumber);
    EXPECT_FALSE(appOptions().Pass100);                             // not read either
}

// --- The calibration prompt ---------------------------------------------

// Types an asset number, chooses the scope and presses OK.
tsl::platform::ScriptedPrompter::DialogDriver answerAsset(const QString& asset, bool mostRecent) {
    // The prompter runs this driver when the asset dialog opens. selectAll makes the typed text
    // replace any prefilled number. Scope option 0 is "most recent" and option 1 is "choose a
    // date". The dialog's result is returned so the prompter sees whether it was accepted or
    // rejected.
    return [=](QDialog& d) {
        auto& p = dynamic_cast<frm_AssetPrompt&>(d);
        p.Combo1->lineEdit()->selectAll();
        QTest::keyClicks(p.Combo1->lineEdit(), asset);
        QTest::mouseClick(p.Opt_ReportScope[mostRecent ? 0 : 1], Qt::LeftButton);
        QTest::mouseClick(p.OKButton, Qt::LeftButton);
        return p.result();
    };
}

// The number is typed with spaces and stored trimmed. The chooser lists four lines, newest first,
// with the undated record as an empty last line and row 0 preselected. Clicking row 2 gives answer
// 2 and the ctag dated two years back.
TEST_P(LookupsDbTest, PromptForCtagPicksTheThirdListedCalibration) {
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    const QDate today = QDate::currentDate();
    // An undated record of the same asset comes last on both engines.
    owner()->exec(QStringLiteral("insert into zv.calibration (ctag, mtag) values ('UNDATED', 'ME100')"));
    RecordingPrompter rec;
    QStringList lines;
    std::optional<int> chosen;
    rec.onDialog(answerAsset(QStringLiteral(" E-100 "), false));
    rec.onDialog([&](QDialog& d) {
        auto& s = dynamic_cast<frm_SelectDates&>(d);
        for (int i = 0; i < s.List1->count(); ++i) lines << s.List1->item(i)->text();
        EXPECT_EQ(s.List1->currentRow(), 0);
        // Clicks the centre of the third item's rectangle, so the row is picked by position as a
        // user would, not set directly on the list.
        const QRect r = s.List1->visualItemRect(s.List1->item(2));
        QTest::mouseClick(s.List1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseClick(s.OKButton, Qt::LeftButton);
        chosen = s.answer();
        return s.result();
    });
    EXPECT_EQ(Prompt_for_CTAG(), ctagOf(QStringLiteral("ME100"), today.addYears(-2)));
    EXPECT_TRUE(rec.reports.isEmpty()) << rec.details.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rec.dialogTitles, (QStringList{QStringLiteral("Select item..."), QStringLiteral("Select date of calibration...")}));
    EXPECT_EQ(globals().PromptAssetNo, QStringLiteral("E-100"));
    EXPECT_EQ(chosen, 2);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], shownDate(today.addMonths(-11)) + QStringLiteral("  13:05:00"));
    EXPECT_EQ(lines[1], shownDate(today.addYears(-1)) + QStringLiteral("  09:20:00"));
    EXPECT_EQ(lines[2], shownDate(today.addYears(-2)) + QStringLiteral("  09:10:00"));
    EXPECT_EQ(lines[3], QString());
}

// Two records of one day, one of them hibernated (incomplete), in German:
// each line shows the whole date and time, in full across the list ("02:3"
// was all that showed of the time), the month named in German as every
// window names it (the day with its dot), and the hibernated record marked.
TEST_P(LookupsDbTest, OtherCalibrationDatesShowTheWholeTimeAndMarkAHibernatedRecord) {
    // Switches to the language at index 4 with month-naming short dates; the language is put back
    // to index 0 right after the prompt and before the checks.
    tsl::test::ShortDatesNameTheMonth monthNames;
    tsl::test::switchTo(tsl::test::kLanguages[4]);
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    const QDate day(2026, 12, 15);
    // Two records on one fixed day, differing only in their time and in the columns that mark the
    // second one as hibernated, so the lines can be told apart by their time and their mark alone.
    owner()->exec(QStringLiteral("insert into zv.calibration (ctag, mtag, C2301, C2333, C2323, C2363, cdsrc) "
                                 "values ('SAMEDAY1', 'ME100', ?, '02:32:27', 'Y', NULL, 'tsl')"),
                  {day.toString(Qt::ISODate)});
    owner()->exec(QStringLiteral("insert into zv.calibration (ctag, mtag, C2301, C2333, C2323, C2363, cdsrc) "
                                 "values ('SAMEDAY2', 'ME100', ?, '02:45:07', 'I', 'h', 'tsl')"),
                  {day.toString(Qt::ISODate)});
    RecordingPrompter rec;
    QStringList lines, cut;
    rec.onDialog(answerAsset(QStringLiteral("E-100"), false));
    rec.onDialog([&](QDialog& d) {
        auto& s = dynamic_cast<frm_SelectDates&>(d);
        // Shown and processed so the list has its real width before measuring. A line counts as
        // cut when its text width plus 8 pixels exceeds the viewport; clipped adds any other cut
        // widgets in the dialog.
        s.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < s.List1->count(); ++i) {
            const QString text = s.List1->item(i)->text();
            lines << text;
            const int needed = s.List1->fontMetrics().horizontalAdvance(text) + 8;
            if (needed > s.List1->viewport()->width()) cut << text;
        }
        cut << tsl::test::clipped(&d);
        // Cancels through the handler directly; only the texts matter here, not the chosen record.
        s.CancelButton_Click();
        return s.result();
    });
    Prompt_for_CTAG();
    tsl::test::switchTo(tsl::test::kLanguages[0]);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    const QString date = QStringLiteral("15. Dez. 2026");
    EXPECT_TRUE(lines.contains(date + QStringLiteral("  02:32:27"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(date + QStringLiteral("  02:45:07  (unvollst\u00e4ndig)")))
        << lines.join(QLatin1Char('\n')).toStdString();
}

// The calibration prompt (the report browser's question for an asset) in
// each language: its windows as they open (their texts in the language and
// whole, the date chooser's title too), and the message of an asset never
// calibrated.
TEST_P(LookupsDbTest, TheCalibrationPromptSpeaksTheUsersLanguage) {
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    // For each language the first prompt opens the asset dialog and the date chooser, and the
    // second, for the never-calibrated E-101, opens only the asset dialog plus one message, which
    // gives three dialog titles and one message per language.
    for (const tsl::test::Language& l : tsl::test::kLanguages) {
        tsl::test::switchTo(l);
        RecordingPrompter rec;
        QStringList english;
        auto looked = [&](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            english << tsl::test::untranslatedTexts(&d);
            for (const QString& c : tsl::test::clipped(&d)) english << QStringLiteral("cut: ") + c;
        };
        rec.onDialog([&](QDialog& d) {
            looked(d);
            return answerAsset(QStringLiteral("E-100"), false)(d);
        });
        rec.onDialog([&](QDialog& d) {
            looked(d);
            auto& s = dynamic_cast<frm_SelectDates&>(d);
            QTest::mouseClick(s.CancelButton, Qt::LeftButton);
            return s.result();
        });
        Prompt_for_CTAG();
        rec.onDialog(answerAsset(QStringLiteral("E-101"), false));
        Prompt_for_CTAG();
        QStringList said;
        // Both the message texts and their titles are checked against the language file.
        for (const auto& m : rec.messages) said << m.text << m.title;
        EXPECT_EQ(rec.messages.size(), 1u) << l.name;
        english << tsl::test::untranslatedMessages(said);
        EXPECT_TRUE(english.isEmpty()) << l.name << ", not in the language file:\n  "
                                       << english.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_EQ(rec.dialogTitles.size(), 3) << l.name;
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

TEST_P(LookupsDbTest, PromptForCtagMostRecentCancelAndNeverCalibrated) {
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    const QString current = ctagOf(QStringLiteral("ME100"), QDate::currentDate().addMonths(-11));
    {
        RecordingPrompter rec;
        // With the "most recent" scope no date chooser opens, so only one dialog title is recorded
        // and the current record comes back directly.
        rec.onDialog(answerAsset(QStringLiteral("E-100"), true));
        EXPECT_EQ(Prompt_for_CTAG(), current);
        EXPECT_TRUE(globals().PromptMostRecent);
        EXPECT_EQ(rec.dialogTitles.size(), 1);
        // An asset without a current record: no calibration, no message.
        rec.onDialog(answerAsset(QStringLiteral("E-101"), true));
        EXPECT_EQ(Prompt_for_CTAG(), QString());
        EXPECT_TRUE(rec.messages.empty());
        EXPECT_TRUE(rec.reports.isEmpty());
    }
    {
        // Cancel in the asset prompt: nothing asked of the database, no result.
        RecordingPrompter rec;
        rec.onDialog([](QDialog& d) {
            auto& p = dynamic_cast<frm_AssetPrompt&>(d);
            QTest::mouseClick(p.CancelButton, Qt::LeftButton);
            return p.result();
        });
        // An unchanged statement count shows that cancelling the asset prompt stops before any
        // query; the prompt's asset number is also left empty.
        const int before = session().MainConnection->statementCount();
        EXPECT_EQ(Prompt_for_CTAG(), QString());
        EXPECT_EQ(session().MainConnection->statementCount(), before);
        EXPECT_EQ(globals().PromptAssetNo, QString());
    }
    {
        RecordingPrompter rec;
        rec.onDialog(answerAsset(QStringLiteral("E-101"), false));
        EXPECT_EQ(Prompt_for_CTAG(), QString());
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, QStringLiteral("Asset E-101 has never been calibrated."));
        EXPECT_EQ(rec.messages[0].title, QStringLiteral("Tessaly"));
        EXPECT_EQ(rec.dialogTitles.size(), 1) << "no date chooser";
    }
    {
        // Cancel in the date chooser.
        RecordingPrompter rec;
        rec.onDialog(answerAsset(QStringLiteral("E-100"), false));
        rec.onDialog([](QDialog& d) {
            auto& s = dynamic_cast<frm_SelectDates&>(d);
            QTest::mouseClick(s.CancelButton, Qt::LeftButton);
            return s.result();
        });
        EXPECT_EQ(Prompt_for_CTAG(), QString());
        EXPECT_TRUE(rec.reports.isEmpty());
    }
}

// The inventory list loads only when Down is pressed. It holds the user's assets and the shared
// STD ones but not W-200, and the typed text is kept. Pressing Return still accepts W-200, because
// the prompt takes any stored asset; the scope defaults to "most recent" when it is not clicked.
TEST_P(LookupsDbTest, AssetPromptListsTheUsersInventoryAndAcceptsAnyStoredAsset) {
    ASSERT_TRUE(logOn(QStringLiteral("east"), QStringLiteral("EAST")));
    frm_AssetPrompt p;
    p.show();
    QTest::keyClicks(p.Combo1->lineEdit(), QStringLiteral("E-1"));
    EXPECT_FALSE(p.listLoaded());
    QTest::keyClick(p.Combo1->lineEdit(), Qt::Key_Down);
    EXPECT_TRUE(p.listLoaded());
    QStringList numbers;
    for (int i = 0; i < p.Combo1->count(); ++i) numbers << p.Combo1->itemText(i);
    EXPECT_TRUE(numbers.contains(QStringLiteral("E-100")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("STD-001")));
    EXPECT_FALSE(numbers.contains(QStringLiteral("W-200")));
    EXPECT_EQ(p.Combo1->currentText(), QStringLiteral("E-1"));   // what was typed stays
    p.Combo1->hidePopup();
    // An asset of another segregation is accepted: it exists.
    p.Combo1->lineEdit()->clear();
    QTest::keyClicks(p.Combo1->lineEdit(), QStringLiteral("W-200"));
    QTest::keyClick(p.Combo1->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(p.answer().PromptAssetNo, QStringLiteral("W-200"));
    EXPECT_TRUE(p.answer().PromptMostRecent);
}

// Instantiates the parameterized fixture; the TEST_P cases above run only for the parameters given
// here.
TSL_DB_TEST_SUITE(LookupsDbTest);

} // namespace
