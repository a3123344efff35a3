// The results views' SQL without a database: the view record, the stored
// form of a query and the check that a user view reads as the builder's form.
#include "viewer/view_sql.h"

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace tsl::viewer;

namespace {

// The column names that readBuilderForm checks a view against, all in lower case. A name found
// here is marked known and takes this spelling.
const QStringList kCatalogue = {"resseq", "row_num", "test_step", "test_desc", "fsc", "measurement", "nominal",
                                "nominal_p", "nominal_u", "ctag", "mtag"};

TEST(ViewRecordTest, SixFieldsJoinedByCodeTwoAndBack) {
    ViewRecord r;
    r.owner = "tech";
    r.isPublic = false;
    r.name = "Weekly";
    r.sql = "Select test_step from zv.results where ctag = 'xxx' order by row_num";
    // The text holds six fields joined by the character of code 2. Reading it back gives a record
    // equal to this one.
    const QString text = r.toText();
    EXPECT_EQ(text, QString("Y") + QChar(2) + "N" + QChar(2) + "tech" + QChar(2) + "0" + QChar(2) + "Weekly" +
                        QChar(2) + r.sql);
    EXPECT_EQ(ViewRecord::fromText(text), r);
    // A text of three fields is no record, so fromText gives no value.
    EXPECT_FALSE(ViewRecord::fromText(QString("N") + QChar(2) + "Y" + QChar(2) + "tech").has_value());
}

TEST(ViewSqlTest, FormattedColumnJoinsValuePrefixAndUnitPortably) {
    // Each part goes through coalesce because || with a null gives null, and a missing prefix or
    // unit would blank the whole value. The second argument, when given, replaces the alias.
    EXPECT_EQ(BuildFormatFrom3("nominal"),
              "nominal || '  ' || coalesce(nominal_p, '') || coalesce(nominal_u, '') as \"nominal\"");
    EXPECT_EQ(BuildFormatFrom3("dc_offset", "transducer_input"),
              "dc_offset || '  ' || coalesce(dc_offset_p, '') || coalesce(dc_offset_u, '') as \"transducer_input\"");
}

TEST(ViewSqlTest, BuiltInViewsHoldTheKeyPlaceholderAndTheirLayout) {
    const QString basic = Get_FR_Basic_Fields();
    // Each built-in view keeps its line layout: splitting Basic on CR LF gives 17 pieces, starting
    // with test_step and ending with the ctag filter and row_num order.
    EXPECT_EQ(basic.split("\r\n").size(), 17);
    EXPECT_TRUE(basic.startsWith("Select test_step, \r\ntest_desc,\r\nfsc,\r\n"));
    EXPECT_TRUE(basic.endsWith("\r\ntur, result_type\r\n from zv.results where ctag = 'xxx' order by row_num"));
    EXPECT_EQ(Get_FR_MU_Fields().split("\r\n").size(), 13);
    EXPECT_TRUE(Get_FR_MU_Fields().contains("as \"std_uncert\",  exp_uncert ||"));
    EXPECT_EQ(Get_FR_Transducer_Fields().split("\r\n").size(), 16);
    EXPECT_TRUE(Get_FR_Transducer_Fields().startsWith("Select test_step as \"step\", "));

    const QString all = Get_FR_Combined_Fields();
    // The combined view is one line, unlike the other three.
    EXPECT_FALSE(all.contains("\r\n"));
    EXPECT_TRUE(all.startsWith("Select  test_step,test_desc,fixq || '  '"));
    EXPECT_TRUE(all.endsWith(",modifiedby from zv.results where ctag = 'xxx' order by row_num"));
    EXPECT_EQ(allColumnsView().size(), 125);
    // The statement run for a built-in view replaces the 'xxx' literal with a single ?
    // placeholder, so the calibration key is bound, not written into the text.
    EXPECT_EQ(builtInStatement(all).sql.count('?'), 1);
    EXPECT_FALSE(builtInStatement(all).sql.contains("xxx"));
}

TEST(ViewSqlTest, StoredFormDoublesQuotesAndIsReadBackOnce) {
    const QString sql = "Select test_desc as \"Operator's note\" from zv.results where ctag = 'xxx' order by row_num";
    // Each single quote is doubled for storage: 'xxx' becomes ''xxx'', and Operator's becomes
    // Operator''s. queryFromStore halves them once, so the four quotes of a''''b survive the round
    // trip.
    const QString stored = storedQuery(sql);
    EXPECT_EQ(stored,
              "Select test_desc as \"Operator''s note\" from zv.results where ctag = ''xxx'' order by row_num");
    EXPECT_EQ(queryFromStore(stored), sql);
    // Two quotes typed in a label survive the round trip.
    EXPECT_EQ(queryFromStore(storedQuery("as 'a''''b'")), "as 'a''''b'");
}

struct FormCase {
    const char* sql;
    // Each pair is the column read and its heading. The heading is the alias, or the name as
    // written when no alias is given.
    std::vector<std::pair<const char*, const char*>> columns;   // empty: refused
};

class BuilderFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(BuilderFormTest, ReadsOnlyTheBuildersForm) {
    const FormCase& c = GetParam();
    const auto read = readBuilderForm(QString::fromUtf8(c.sql), kCatalogue);
    if (c.columns.empty()) {
        EXPECT_FALSE(read.has_value()) << c.sql;
        return;
    }
    ASSERT_TRUE(read.has_value()) << c.sql;
    ASSERT_EQ(read->size(), qsizetype(c.columns.size()));
    for (size_t i = 0; i < c.columns.size(); ++i) {
        // A name is matched to the catalogue without regard to case. FSC reads as column fsc with
        // heading FSC, while an unknown I4201 keeps its own spelling.
        EXPECT_EQ(read->at(i).column, QString::fromUtf8(c.columns[i].first));
        EXPECT_EQ(read->at(i).heading, QString::fromUtf8(c.columns[i].second));
    }
}

// The refused cases: another table, a second statement, an added condition, a literal other than
// xxx, a function call, a trailing comment, no order by, an alias with no closing quote, and an
// empty column list.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderFormTest,
    ::testing::Values(
        // The builder's portable form, with an alias and a letter-case relabel.
        FormCase{"Select test_step, test_desc as \"Description\", FSC from zv.results where ctag = 'xxx' order by Row_num",
                 {{"test_step", "test_step"}, {"test_desc", "Description"}, {"fsc", "FSC"}}},
        // Quotes inside aliases, single-quoted aliases of older views, line breaks.
        FormCase{"select\r\n test_desc as 'Operator''s note' ,\tmeasurement as \"say \"\"hi\"\"\"\r\n"
                 "FROM zv.RESULTS WHERE ctag='xxx' ORDER BY row_num",
                 {{"test_desc", "Operator's note"}, {"measurement", "say \"hi\""}}},
        // An empty alias.
        FormCase{"Select test_desc as \"\" from zv.results where ctag = 'xxx' order by row_num", {{"test_desc", ""}}},
        // Anything else is refused.
        FormCase{"select * from zv.inventory", {}},
        FormCase{"Select test_step from zv.results where ctag = 'xxx' order by row_num; delete from zv.tsl_Viewers",
                 {}},
        FormCase{"Select test_step from zv.inventory where ctag = 'xxx' order by row_num", {}},
        // A plain name the catalogue lacks (a column dropped since) is
        // kept, for the database to say that it lacks it.
        FormCase{"Select I4201, test_step from zv.results where ctag = 'xxx' order by row_num",
                 {{"I4201", "I4201"}, {"test_step", "test_step"}}},
        FormCase{"Select test_step from zv.results where ctag = 'xxx' or 1 = 1 order by row_num", {}},
        FormCase{"Select test_step from zv.results where ctag = 'abc' order by row_num", {}},
        FormCase{"Select upper(test_step) from zv.results where ctag = 'xxx' order by row_num", {}},
        FormCase{"Select test_step from zv.results where ctag = 'xxx' order by row_num -- x", {}},
        FormCase{"Select test_step from zv.results where ctag = 'xxx'", {}},
        FormCase{"Select test_step as 'open from zv.results where ctag = 'xxx' order by row_num", {}},
        FormCase{"Select from zv.results where ctag = 'xxx' order by row_num", {}}));

TEST(ViewSqlTest, UserViewStatementNamesOnlyCatalogueColumns) {
    // The alias holds an escaped double quote followed by text that reads like SQL. It still
    // parses as one heading, because the quote is doubled.
    const auto read = readBuilderForm(
        "Select test_desc as \"x\"\" from zv.inventory; --\", FSC from zv.results where ctag = 'xxx' order by row_num",
        kCatalogue);
    ASSERT_TRUE(read.has_value());
    const ViewStatement s = userViewStatement(*read);
    // The statement is rebuilt from catalogue names alone, in lower case, with ? in place of
    // 'xxx'. Alias text only reaches the headings, never the SQL.
    EXPECT_EQ(s.sql, "select test_desc, fsc from zv.results where ctag = ? order by row_num");
    EXPECT_EQ(s.headings, QStringList({"x\" from zv.inventory; --", "FSC"}));
}

// A name the catalogue lacks enters the statement as a column of the
// results table, so that no engine takes it for anything else: a keyword
// (current_user), or a text (SQLite reads an unknown name in double
// quotes as one).
TEST(ViewSqlTest, ANameTheCatalogueLacksIsWrittenAsAColumnOfTheResults) {
    const auto read = readBuilderForm("Select current_user, Test_Step as \"Step\", gone_col from zv.results "
                                      "where ctag = 'xxx' order by row_num",
                                      kCatalogue);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 3);
    EXPECT_FALSE(read->at(0).known);
    EXPECT_TRUE(read->at(1).known);
    EXPECT_FALSE(read->at(2).known);
    const ViewStatement s = userViewStatement(*read);
    // Unknown names are qualified with zv.results, while the known Test_Step takes the catalogue's
    // spelling. Headings keep the name as written, or the alias where there is one.
    EXPECT_EQ(s.sql, "select zv.results.current_user, test_step, zv.results.gone_col from zv.results where ctag = ? "
                     "order by row_num");
    EXPECT_EQ(s.headings, QStringList({"current_user", "Step", "gone_col"}));
}

} // namespace
