// The calibration record writer on the demo database, both engines: what a
// record holds for each verdict, the questions asked before the first write,
// hibernation, certificate numbers, and a failure at every statement of the
// second unit.
#include "calibration/record_writer.h"
#include "core/copy_forward.h"
#include "core/lookups.h"
#include "core/state.h"
#include "save_support.h"
#include "platform/ui/error_window.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

using namespace tsl;
using namespace tsl::cal;
using platform::MsgAnswer;

namespace {

// Records the error windows instead of showing them.
class Prompter : public platform::ScriptedPrompter {
public:
    // Intercepts error windows so none is shown. The report keeps the message text after its first
    // line, and the detailed text is kept whole. Rejecting ends the window at once, and any other
    // dialog goes to the scripted answers of the base prompter.
    int exec(QDialog& dialog) override {
        if (auto* err = dynamic_cast<platform::frm_ErrMessage*>(&dialog)) {
            // section from index 1 drops the first line, so a message whose second line is the
            // routine name records just that name, which the tests compare with "Save_CalResults".
            reports << err->lblMsg->text().section(QLatin1Char('\n'), 1);
            details << err->lblDetailedMsg->text();
            return QDialog::Rejected;
        }
        return ScriptedPrompter::exec(dialog);
    }
    // The next input box answered with `text` (nullopt: cancelled).
    void type(std::optional<QString> text) {
        // The handler captures the answer by value because it runs later, when the save opens its
        // input box. A dialog that is not an input box is rejected without being recorded.
        onDialog([text, this](QDialog& d) {
            auto* box = dynamic_cast<QInputDialog*>(&d);
            if (!box) return int(QDialog::Rejected);
            // The label is recorded before the cancel check, so a cancelled box still counts; the
            // certificate test expects two labels with the first answer cancelled.
            inputLabels << box->labelText();
            if (!text) return int(QDialog::Rejected);
            box->setTextValue(*text);
            return int(QDialog::Accepted);
        });
    }
    // The text of each error window after its first line, in the order shown.
    QStringList reports;
    // The detailed text of each error window, in the same order as reports.
    QStringList details;
    // The label of each input box the typed answers reached, cancelled ones included.
    QStringList inputLabels;
};

// The same form as the first ten characters of the date columns, which the tests compare through
// left(10).
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

class RecordWriterTest : public test::SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        // If the base setup failed fatally, the test state is not built.
        if (HasFatalFailure()) return;
        // A new prompter per test, so scripted answers and recorded reports never carry over from
        // an earlier test.
        prompter = std::make_unique<Prompter>();

        // Yesterday, so the calibration day (C2301) differs from the entry day, which the first
        // test expects to be today.
        calDate = QDate::currentDate().addDays(-1);
        CalInfoType& info = state.CalInfo;
        info.CalDate = ymd(calDate);
        info.DatasheetName = QStringLiteral("DMM 4-wire");
        info.DatasheetVersion = QStringLiteral("1.0");
        info.LaborMinutes = QStringLiteral("1.5");
        // Columns and values pair by position: C2301 gets the date, C2312 "45" and C2311 "21.5",
        // which the first test reads back from C2311.
        info.ExtraColumns = QStringLiteral("C2301,C2312,C2311");
        info.ExtraValues = {ymd(calDate), QStringLiteral("45"), QStringLiteral("21.5")};
        // Two units, as in twoUnits(); 1.5 labour minutes over 2 units gives the 0.75 checked in
        // C2324.
        info.UUTCount = 2;
    }
    void TearDown() override {
        // The prompter is released before the base teardown runs.
        prompter.reset();
        SaveTest::TearDown();
    }
    // The session's main connection, which writeRecords is given and whose statements are counted,
    // hooked and made to fail; owner is used only to read the results.
    platform::Database& db() { return *core::session().MainConnection; }

    // A unit with `steps` result rows.
    static UnitResult unit(int asFoundCol, int steps = 3) {
        // asFoundCol and the pass count are the only inputs set; every verdict flag keeps its
        // default unless a test sets it.
        UnitResult u;
        u.asFoundCol = asFoundCol;
        u.totalPasses = steps;
        // Rows are built only when the writer calls this with the unit's keys, so each row carries
        // the ctag and mtag given at that call. The remark holds an apostrophe to show the text is
        // stored as data.
        u.resultRows = [steps](const QString& ctag, const QString& mtag) {
            std::vector<ResultRow> rows;
            for (int i = 0; i < steps; ++i) {
                ResultRow r;
                r.add(QStringLiteral("row_num"), i);
                r.add(QStringLiteral("test_step"), QString::number(i + 1));
                r.add(QStringLiteral("remark"), QStringLiteral("it's step %1").arg(i + 1));
                r.add(QStringLiteral("mtag"), mtag);
                r.add(QStringLiteral("ctag"), ctag);
                rows.push_back(r);
            }
            return rows;
        };
        return u;
    }
    static QString unitList(const QStringList& assets) {
        // Each asset is wrapped in single quotes and joined with the list delimiter, so E-100 and
        // E-101 become 'E-100' and 'E-101' around that delimiter.
        QStringList q;
        for (const QString& a : assets) q << QLatin1Char('\'') + a + QLatin1Char('\'');
        return q.join(core::ListDelimiter());
    }
    SaveUnits twoUnits() {
        SaveUnits u;
        u.unitList = unitList({QStringLiteral("E-100"), QStringLiteral("E-101")});
        // Each unit has three result rows by default, and with the two standards every saved key
        // should get 2 standards rows and 3 result rows.
        u.units = {unit(4), unit(6)};
        u.standards = {QStringLiteral("MSTD001"), QStringLiteral("MSTD004")};
        return u;
    }
    // The columns of the record with this key, by lower-case name.
    std::map<QString, QVariant> record(const QString& ctag) {
        // An empty map means the key has no record, or more than one; the tests use empty() to
        // tell that a unit left nothing.
        const platform::RowSet rs = owner->select(QStringLiteral("SELECT * FROM zv.calibration WHERE ctag = ?"), {ctag});
        std::map<QString, QVariant> m;
        if (rs.rowCount() != 1) return m;
        // Names are lower-cased so lookups do not depend on the case in which the engine reports
        // column names.
        for (int c = 0; c < rs.columnCount(); ++c) m[rs.columns().at(c).toLower()] = rs.value(0, c);
        return m;
    }
    // The columns of a prepared record.
    static std::map<QString, QVariant> columnsOf(const PreparedRecord& r) {
        std::map<QString, QVariant> m;
        // Same lower-case keys as record(), so prepared columns can be checked without writing
        // anything.
        for (const RecordColumn& c : r.columns) m[c.column.toLower()] = c.value;
        return m;
    }
    int rowsOf(const QString& table, const QString& ctag) {
        // The table name is placed in the text and only the key is bound.
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.%1 WHERE ctag = ?").arg(table), {ctag}).toInt();
    }
    QString errorLog() {
        QFile f(QDir(tempPath()).filePath(QStringLiteral("tsl_ErrorLog.txt")));
        // The whole log as Latin-1, or an empty string if the file cannot be opened; callers
        // compare sizes to take only the part a save appended.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    std::unique_ptr<Prompter> prompter;
    CalibrationState state;
    QDate calDate;
};

TEST_P(RecordWriterTest, TwoUnitsAreSavedOneAfterTheOtherWithTheirKeys) {
    const SaveOutcome out = Save_CalResults(state, twoUnits());
    ASSERT_TRUE(out.completed) << (out.failure ? out.failure->description.toStdString() : "");
    EXPECT_TRUE(prompter->reports.isEmpty());

    // The saved keys come back comma-separated, in unit order, each 32 upper-case hexadecimal
    // characters.
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    ASSERT_EQ(keys.size(), 2);
    for (const QString& k : keys) EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(k).hasMatch()) << k.toStdString();

    // Everything of unit 1 was written before anything of unit 2.
    auto seq = [&](const char* table, const char* column, const QString& ctag, const char* agg) {
        // Aggregates a sequence column over one key's rows. The largest value of unit 1 below the
        // smallest of unit 2 shows their writes did not interleave in any of the three tables.
        return owner->scalar(QStringLiteral("SELECT %1(%2) FROM zv.%3 WHERE ctag = ?")
                                 .arg(QLatin1String(agg), QLatin1String(column), QLatin1String(table)),
                             {ctag})
            .toLongLong();
    };
    EXPECT_LT(seq("calibration", "calseq", keys[0], "max"), seq("calibration", "calseq", keys[1], "min"));
    EXPECT_LT(seq("standards", "stdseq", keys[0], "max"), seq("standards", "stdseq", keys[1], "min"));
    EXPECT_LT(seq("results", "resseq", keys[0], "max"), seq("results", "resseq", keys[1], "min"));

    for (const QString& k : keys) {
        EXPECT_EQ(rowsOf(QStringLiteral("standards"), k), 2);
        EXPECT_EQ(rowsOf(QStringLiteral("results"), k), 3);
    }
    // The apostrophe in the remark comes back unchanged.
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT remark FROM zv.results WHERE ctag = ? AND row_num = 0"), {keys[0]})
                  .toString(),
              QStringLiteral("it's step 1"));

    auto r1 = record(keys[0]);
    ASSERT_FALSE(r1.empty());
    EXPECT_EQ(r1["mtag"].toString(), QStringLiteral("ME100"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(r1["c2333"].toString()).hasMatch())
        << r1["c2333"].toString().toStdString();
    EXPECT_EQ(r1["c2323"].toString(), QStringLiteral("Y"));
    // The due date lands one year after the calibration day for this passing unit.
    EXPECT_EQ(r1["c2303"].toString().left(10), ymd(calDate.addYears(1)));
    EXPECT_EQ(r1["c2302"].toInt(), 12);
    EXPECT_EQ(r1["c2331"].toString(), QStringLiteral("M"));
    EXPECT_EQ(r1["c2308"].toString(), QStringLiteral("FOUND-LEFT"));
    EXPECT_EQ(r1["c2307"].toString(), QStringLiteral("east"));   // the default token u_nam
    // 1.5 labour minutes split over two units.
    EXPECT_EQ(r1["c2324"].toString(), QStringLiteral("0.75"));
    // Equals the unit's totalPasses of 3.
    EXPECT_EQ(r1["c2344"].toInt(), 3);
    EXPECT_EQ(r1["cdsrc"].toString(), QStringLiteral("TSL"));
    EXPECT_EQ(r1["c2320"].toString(), QStringLiteral("DMM 4-wire"));
    EXPECT_EQ(r1["c2342"].toString().left(10), ymd(QDate::currentDate()));
    EXPECT_EQ(r1["c2301"].toString().left(10), ymd(calDate));
    EXPECT_EQ(r1["c2311"].toString(), QStringLiteral("21.5"));
    EXPECT_TRUE(r1["c2363"].isNull());
    // The new record is the asset's current one.
    EXPECT_EQ(core::Get_cTag(QStringLiteral("ME100")), keys[0]);
}

TEST_P(RecordWriterTest, HibernationWritesIncompleteMarksAndNoCounts) {
    // E-100's current record failed: a hibernation asks nothing about it.
    owner->exec(QStringLiteral("UPDATE zv.calibration SET C2323 = 'N' WHERE mtag = 'ME100' AND C2339 = 1"));
    state.PartialSave = true;
    prompter->strict = true;
    prompter->onUnscripted = [](const QString& what) { ADD_FAILURE() << "asked: " << what.toStdString(); };
    SaveUnits units = twoUnits();
    // A failed as-found on the second unit still gives an incomplete mark, not a failure.
    units.units[1].asFoundPasses = false;
    const SaveOutcome out = Save_CalResults(state, units);
    ASSERT_TRUE(out.completed);
    EXPECT_TRUE(prompter->messages.empty());
    for (const QString& k : state.SavedCTags.split(QLatin1Char(','))) {
        auto r = record(k);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r["c2323"].toString(), QStringLiteral("I"));
        EXPECT_EQ(r["c2363"].toString(), QStringLiteral("h"));
        // A hibernation's due date is the calibration day itself.
        EXPECT_EQ(r["c2303"].toString().left(10), ymd(calDate));
        // None of these columns is written for a hibernated record, so each reads back Null.
        for (const char* c : {"c2344", "c2345", "c2346", "c2347", "c2350", "c2351", "c2352", "c2353", "c2308"})
            EXPECT_TRUE(r[QString::fromLatin1(c)].isNull()) << c;
        EXPECT_EQ(rowsOf(QStringLiteral("standards"), k), 2);
        EXPECT_EQ(rowsOf(QStringLiteral("results"), k), 3);
    }
}

// Verdicts: result, due date, found/left state and the two status fields.
TEST_P(RecordWriterTest, VerdictColumnsFollowTheColumnsThatPass) {
    // " 2322 " has spaces around it, yet the C2322 column is expected, so the field number is read
    // without them.
    core::appOptions().AsFoundField = QStringLiteral("2330");
    core::appOptions().AsLeftField = QStringLiteral(" 2322 ");
    struct Case {
        bool afPass, alData, alPass, overall;
        const char* result;
        bool dueIsCalDate;
        const char* found;
        const char* afStatus;
        const char* alStatus;   // nullptr: no column
    } cases[] = {
        {true, false, true, true, "Y", false, "FOUND-LEFT", "Pass", nullptr},
        {false, false, true, false, "N", true, "AS-FOUND", "Fail", nullptr},
        {false, true, true, true, "Y", false, "AS-LEFT", "Fail", "Pass"},
        {false, true, false, false, "N", true, "AS-FOUND", "Fail", "Fail"},
        {true, true, true, true, "Y", false, "AS-FOUND", "Pass", "Pass"},
    };
    // Worked case three: as-found fails, as-left data exists and passes, overall passes, giving
    // "Y", a due date a year on, "AS-LEFT", "Fail" in C2330 and "Pass" in C2322.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.found << " " << c.afPass << c.alData << c.alPass);
        SaveUnits units;
        units.unitList = unitList({QStringLiteral("E-101")});
        UnitResult u = unit(4);
        u.asFoundPasses = c.afPass;
        u.hasAsLeftData = c.alData;
        u.asLeftPasses = c.alPass;
        u.passedOverall = c.overall;
        units.units = {u};
        // Records are only prepared, not written, so each case sees the same database.
        const std::vector<PreparedRecord> recs = prepareRecords(state, units);
        ASSERT_EQ(recs.size(), 1u);
        auto m = columnsOf(recs[0]);
        EXPECT_EQ(m["c2323"].toString(), QLatin1String(c.result));
        EXPECT_EQ(m["c2303"].toString(), c.dueIsCalDate ? ymd(calDate) : ymd(calDate.addYears(1)));
        EXPECT_EQ(m["c2308"].toString(), QLatin1String(c.found));
        EXPECT_EQ(m["c2330"].toString(), QLatin1String(c.afStatus));
        // The as-left status column is present exactly when the case expects as-left data.
        EXPECT_EQ(m.count(QStringLiteral("c2322")) == 1, c.alStatus != nullptr);
        if (c.alStatus) EXPECT_EQ(m["c2322"].toString(), QLatin1String(c.alStatus));
    }
    // An interval type without a due date: no C2303 for a passing unit.
    SaveUnits n;
    // E-103's interval type has no due date, so even a passing unit leaves C2303 out.
    n.unitList = unitList({QStringLiteral("E-103")});
    n.units = {unit(4)};
    EXPECT_EQ(columnsOf(prepareRecords(state, n)[0]).count(QStringLiteral("c2303")), 0u);
}

TEST_P(RecordWriterTest, APassingUnitWhoseLastCalibrationFailedIsAskedAboutAsLeft) {
    // A lower-case 'n' on the current record still counts as a failure.
    owner->exec(QStringLiteral("UPDATE zv.calibration SET C2323 = 'n' WHERE mtag = 'ME100' AND C2339 = 1"));
    EXPECT_TRUE(PreviousFailure(QStringLiteral("ME100")));
    EXPECT_FALSE(PreviousFailure(QStringLiteral("ME101")));   // never calibrated

    SaveUnits units = twoUnits();
    // The answer "Yes" makes the first unit the as-left calibration.
    prompter->answer(MsgAnswer::Yes);
    auto m = columnsOf(prepareRecords(state, units)[0]);
    EXPECT_EQ(m["c2308"].toString(), QStringLiteral("AS-LEFT"));
    ASSERT_EQ(prompter->messages.size(), 1u);
    EXPECT_EQ(prompter->messages[0].title, QStringLiteral("Notice..."));
    EXPECT_EQ(prompter->messages[0].text,
              QStringLiteral("The previous calibration of asset \"E-100\" failed.\r\n\r\nIs this the \"As-Left\" calibration?"));

    // Answering "No" keeps the default FOUND-LEFT.
    prompter->answer(MsgAnswer::No);
    EXPECT_EQ(columnsOf(prepareRecords(state, units)[0])["c2308"].toString(), QStringLiteral("FOUND-LEFT"));

    // "-sfl": the dialog asked the state; the writer neither asks nor writes it.
    core::globals().CommandArguments = {QStringLiteral("x.dsn"), QStringLiteral("-SFL")};
    // The count before the "-SFL" run; it must not grow, so the writer asked nothing. The flag is
    // matched despite being written in capitals.
    const size_t asked = prompter->messages.size();
    EXPECT_EQ(columnsOf(prepareRecords(state, units)[0]).count(QStringLiteral("c2308")), 0u);
    EXPECT_EQ(prompter->messages.size(), asked);
}

TEST_P(RecordWriterTest, TypedCertificateNumbersAreAskedBeforeTheFirstWrite) {
    // Method 1 asks a number for each unit by an input box.
    core::appOptions().CertMethod = 1;
    // Answers are taken in unit order: E-100 cancels, E-101 types a number holding an apostrophe.
    prompter->type(std::nullopt);                    // E-100: cancelled
    prompter->type(QStringLiteral("C-2'7"));         // E-101
    const int before = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt();
    int rowsWhenAsked = -1;
    SaveUnits units = twoUnits();
    // Unit 2's result rows are replaced by a probe that counts records when the writer reaches
    // them, and it returns no rows.
    units.units[1].resultRows = [&](const QString&, const QString&) {
        rowsWhenAsked = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt();
        return std::vector<ResultRow>{};
    };
    const SaveOutcome out = Save_CalResults(state, units);
    ASSERT_TRUE(out.completed);
    // No record existed yet when the rows were built, so both questions came before the first
    // write.
    EXPECT_EQ(rowsWhenAsked, before);   // both questions came before any record
    ASSERT_EQ(prompter->inputLabels.size(), 2);
    EXPECT_EQ(prompter->inputLabels[0], QStringLiteral("Enter Cal Cert Number for asset 'E-100'"));
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    ASSERT_EQ(keys.size(), 2);
    // The cancelled question leaves that unit's certificate number Null.
    EXPECT_TRUE(record(keys[0])[QStringLiteral("c2395")].isNull());
    EXPECT_EQ(record(keys[1])[QStringLiteral("c2395")].toString(), QStringLiteral("C-2'7"));
}

TEST_P(RecordWriterTest, AnAssetWithoutEarlierRecordsGetsNullsForCopiedColumns) {
    // From- and to-columns pair by position: I4203 goes to C2355 and L2802 to C2358.
    state.CopyLists.CopyFromColumns = QStringLiteral("I4203,L2802");
    state.CopyLists.CopyToColumns = QStringLiteral("C2355,C2358");
    const SaveOutcome out = Save_CalResults(state, twoUnits());
    ASSERT_TRUE(out.completed) << (out.failure ? out.failure->description.toStdString() : "");
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    auto r1 = record(keys[0]);
    EXPECT_EQ(r1["c2355"].toString(), QStringLiteral("87V"));
    EXPECT_EQ(r1["c2358"].toString(), QStringLiteral("Lab 2, bench 4"));
    auto r2 = record(keys[1]);   // E-101: no location record
    EXPECT_EQ(r2["c2355"].toString(), QStringLiteral("87V"));
    // E-101 has no location record, so its copy of L2802 is Null rather than left out.
    EXPECT_TRUE(r2["c2358"].isNull());

    // "-nocopyfrom": nothing copied.
    core::globals().CommandArguments = {QStringLiteral("-nocopyfrom")};
    // With "-nocopyfrom" the same save copies nothing into C2355.
    ASSERT_TRUE(Save_CalResults(state, twoUnits()).completed);
    EXPECT_TRUE(record(state.SavedCTags.section(QLatin1Char(','), 0, 0))[QStringLiteral("c2355")].isNull());
}

// A unit without a reading never gets a calibration record (it would say
// the unit passed): the save stops before anything is written. A
// hibernation of it is written, as incomplete.
TEST_P(RecordWriterTest, AUnitWithoutAReadingIsHibernatedButNeverSaved) {
    SaveUnits units = twoUnits();
    // Only the second unit lacks a reading, yet unit 1 is not written either: the check comes
    // before any write.
    units.units[1].hasReadings = false;
    const int before = owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt();
    const SaveOutcome out = Save_CalResults(state, units);
    EXPECT_FALSE(out.completed);
    EXPECT_EQ(out.unitsSaved, 0);
    EXPECT_TRUE(state.SavedCTags.isEmpty());
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.calibration")).toInt(), before);
    ASSERT_EQ(prompter->reports.size(), 1);
    // The routine name shown after the window's first line.
    EXPECT_EQ(prompter->reports[0], QStringLiteral("Save_CalResults"));
    ASSERT_EQ(prompter->details.size(), 1);
    EXPECT_TRUE(prompter->details[0].contains(QStringLiteral("E-101 has no reading"))) << prompter->details[0].toStdString();

    // The same units saved as a hibernation are both written, the unreadable one as incomplete.
    state.PartialSave = true;
    const SaveOutcome hibernated = Save_CalResults(state, units);
    ASSERT_TRUE(hibernated.completed);
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(record(keys[1])[QStringLiteral("c2323")].toString(), QStringLiteral("I"));
}

// A failure at any statement of the second unit: the first unit stays
// complete, the second leaves nothing, the failure is shown and logged.
TEST_P(RecordWriterTest, AFailureAtAnyStatementOfTheSecondUnitLeavesTheFirstComplete) {
    // Method 2 takes numbers from the options counter, adding a statement to each unit.
    core::appOptions().CertMethod = 2;   // the counter is one of the unit's statements
    auto counter = [&] { return owner->scalar(QStringLiteral("SELECT cert_num FROM zv.tsl_options")).toLongLong(); };

    // How many statements one unit takes, and what each is.
    std::vector<PreparedRecord> dry = prepareRecords(state, twoUnits());
    // Statements are counted from here so the dry run's own count can be taken.
    const int start = db().statementCount();
    QStringList statements;
    db().setBeforeStatement([&](const QString& sql) { statements << sql; });
    ASSERT_TRUE(writeRecords(db(), state, dry).completed);
    db().setBeforeStatement({});
    // Half of the two units' statements; the assertion below holds only if both units take the
    // same number.
    const int perUnit = (db().statementCount() - start) / 2;
    ASSERT_EQ(statements.size(), 2 * perUnit);
    // At least the counter, the record, the standards and the results.
    ASSERT_GE(perUnit, 4);   // counter, record, standards, results
    // Emptied so each failing run starts with no saved keys, and the check against unit 1's key
    // can hold.
    state.SavedCTags.clear();

    // n walks every statement of unit 2: with 4 per unit, the failure falls on statements 5 to 8
    // in turn.
    for (int n = 1; n <= perUnit; ++n) {
        SCOPED_TRACE(n);
        std::vector<PreparedRecord> recs = prepareRecords(state, twoUnits());
        const qint64 counterBefore = counter();
        const QString logBefore = errorLog();
        prompter->reports.clear();
        // The failure is placed after all of unit 1's statements, on the nth statement of unit 2.
        db().failAtStatement(perUnit + n);
        const SaveOutcome out = writeRecords(db(), state, recs);
        // Zero turns the injected failure off before the checks read the database.
        db().failAtStatement(0);
        EXPECT_FALSE(out.completed);
        EXPECT_EQ(out.unitsSaved, 1);
        EXPECT_EQ(state.SavedCTags, recs[0].ctag);
        // A statement refused before the commit leaves no doubt about it.
        EXPECT_TRUE(out.unconfirmedKey.isEmpty());

        EXPECT_EQ(record(recs[0].ctag).size() > 0, true);
        EXPECT_EQ(rowsOf(QStringLiteral("standards"), recs[0].ctag), 2);
        EXPECT_EQ(rowsOf(QStringLiteral("results"), recs[0].ctag), 3);
        EXPECT_TRUE(record(recs[1].ctag).empty());
        EXPECT_EQ(rowsOf(QStringLiteral("standards"), recs[1].ctag), 0);
        EXPECT_EQ(rowsOf(QStringLiteral("results"), recs[1].ctag), 0);
        // Unit 2's number was rolled back with the rest of its statements.
        EXPECT_EQ(counter(), counterBefore + 1);   // only unit 1 took a number

        ASSERT_EQ(prompter->reports.size(), 1);
        EXPECT_EQ(prompter->reports[0], QStringLiteral("Save_CalResults"));
        // Only the part of the log written by this run.
        const QString entry = errorLog().mid(logBefore.size());
        EXPECT_TRUE(entry.contains(QStringLiteral("Module: Save Cal Results\r\n"))) << entry.toStdString();
        EXPECT_TRUE(entry.contains(QStringLiteral("Asset: E-101\r\n"))) << entry.toStdString();
        EXPECT_TRUE(entry.contains(QStringLiteral("injected failure"))) << entry.toStdString();
        // A result row refused: the log holds the unit's result rows as statements.
        const bool results = statements[perUnit + n - 1].contains(QLatin1String("zv.results"), Qt::CaseInsensitive);
        EXPECT_EQ(entry.contains(QStringLiteral("Insert into zv.Results (")), results) << entry.toStdString();
        state.SavedCTags.clear();
    }
}

// The certificate counter is taken after a unit's standards and result
// rows, just before its record and the commit, so that other savers wait for
// it only that long: on PostgreSQL another user takes a number while the
// first save writes its result rows.
TEST_P(RecordWriterTest, TheCertificateNumberIsTakenLastInEachUnit) {
    core::appOptions().CertMethod = 2;
    // A known start, so the numbers of both savers can be predicted.
    owner->exec(QStringLiteral("UPDATE zv.tsl_options SET cert_num = 500"));
    std::shared_ptr<platform::Database> other;
    if (isPostgres()) {
        other = connectAs(QStringLiteral("tech"), QStringLiteral("tech"));
        ASSERT_TRUE(other);
        // If the counter were held locked while result rows are written, the other user's call
        // would fail after two seconds and its error text would be recorded instead of a number.
        other->exec(QStringLiteral("SET lock_timeout = '2s'"));
    }
    QStringList order;   // the kind of each statement of the save
    QStringList othersNumbers;
    db().setBeforeStatement([&](const QString& sql) {
        const QString s = sql.toLower();
        // The counter is checked first, then results before standards, so each statement gets one
        // kind.
        if (s.contains(QLatin1String("cert_num"))) order << QStringLiteral("counter");
        else if (s.contains(QLatin1String("zv.results"))) {
            // SQLite runs one prepared statement per row: a run of them is one step.
            if (!order.isEmpty() && order.last() == QLatin1String("results")) return;
            // On PostgreSQL the other user takes a number at each unit's results step, before that
            // unit's counter.
            order << QStringLiteral("results");
        }
        else if (s.contains(QLatin1String("zv.standards"))) order << QStringLiteral("standards");
        else if (s.contains(QLatin1String("calibration ("))) order << QStringLiteral("record");
        else return;
        // Traced from 500: the other user takes 501, unit 1 gets 502, the other takes 503 and unit
        // 2 gets 504.
        if (other && order.last() == QLatin1String("results")) {
            try {
                othersNumbers << core::nextCertNumber(*other);
            } catch (const std::exception& e) {
                othersNumbers << QString::fromUtf8(e.what());
            }
        }
    });
    const SaveOutcome out = Save_CalResults(state, twoUnits());
    db().setBeforeStatement(nullptr);
    ASSERT_TRUE(out.completed);
    const QStringList unit = {QStringLiteral("standards"), QStringLiteral("results"), QStringLiteral("counter"),
                              QStringLiteral("record")};
    // Each unit runs standards, results, counter and record, in that order, twice.
    EXPECT_EQ(order, unit + unit);
    const QStringList keys = state.SavedCTags.split(QLatin1Char(','));
    ASSERT_EQ(keys.size(), 2);
    if (other) {
        // The other user's numbers came while the units' rows were written.
        EXPECT_EQ(othersNumbers, (QStringList{QStringLiteral("501"), QStringLiteral("503")}));
        EXPECT_EQ(record(keys[0])[QStringLiteral("c2395")].toString(), QStringLiteral("502"));
        EXPECT_EQ(record(keys[1])[QStringLiteral("c2395")].toString(), QStringLiteral("504"));
    } else {
        // Without another user the units take consecutive numbers from 500.
        EXPECT_EQ(record(keys[0])[QStringLiteral("c2395")].toString(), QStringLiteral("501"));
        EXPECT_EQ(record(keys[1])[QStringLiteral("c2395")].toString(), QStringLiteral("502"));
    }
}

TEST_P(RecordWriterTest, TimeSpentAndRecordValues) {
    struct Case {
        const char* typed;
        int units;
        double perUnit;
    } cases[] = {{"1.5", 2, 0.75}, {"", 2, 0.1}, {"0", 3, 0.1}, {"2", 3, 0.666666666666667}, {"abc", 1, 0.1}};
    // 1.5 over 2 is 0.75 and 2 over 3 is 0.666…; empty, zero and non-numeric input each give 0.1
    // per unit.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(laborPerUnit(QString::fromLatin1(c.typed), c.units), c.perUnit) << c.typed;
    // Milliseconds are dropped and the fields are zero-padded.
    EXPECT_EQ(timeOfDay(QTime(14, 5, 9, 90)), QStringLiteral("14:05:09"));

    // A datasheet name with a quote is data.
    state.CalInfo.DatasheetName = QStringLiteral("Bob's DMM");
    ASSERT_TRUE(Save_CalResults(state, twoUnits()).completed);
    // The first 32 characters are the first unit's key.
    EXPECT_EQ(record(state.SavedCTags.left(32))[QStringLiteral("c2320")].toString(), QStringLiteral("Bob's DMM"));
}

TSL_DB_TEST_SUITE(RecordWriterTest);

} // namespace
