// What a report keeps of its child datasets, which run a statement for each
// row of their master: their rows stay whole and apart however many
// statements share a pool of rows, a detail without rows reads nulls (not
// the rows of the next statement), nested details are filled again from the
// rows they were placed with, and a run of 100,000 child statements keeps
// little more than its rows.
#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_rows.h"

#include "platform/rowset.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>

using namespace tsl;
using namespace tsl::reports;

namespace {

ReportRows rowsOf(const QStringList& columns, const QList<QVariantList>& rows) {
    ReportRows out(columns);
    for (const QVariantList& r : rows) out.appendRow(r);
    return out;
}

// Masters 1 to 4; the children of each (the fourth's with a column more,
// before the others); grandchildren of the child "1b" alone.
class FamilySource : public RowSource {
public:
    ReportRows rows(const QString& sql, const QVariantList& params) override {
        ++statements;
        if (sql.contains(QLatin1String("FROM m"))) return rowsOf({"n"}, {{1}, {2}, {3}, {4}});
        if (sql.contains(QLatin1String("FROM c"))) {
            switch (params.value(0).toInt()) {
            case 1: return rowsOf({"v"}, {{"1a"}, {"1b"}});
            case 3: return rowsOf({"v"}, {{"3a"}});
            case 4: return rowsOf({"x", "v"}, {{"x4", "4a"}});
            default: return rowsOf({"v"}, {});
            }
        }
        if (params.value(0).toString() == QLatin1String("1b")) return rowsOf({"w"}, {{"1b-i"}, {"1b-ii"}});
        return rowsOf({"w"}, {});
    }
    platform::RowSet select(const QString& sql, const QVariantList& params) override {
        return rows(sql, params).toRowSet();
    }
    QString viewName(const QString& v) override { return v; }
    int statements = 0;
};

// The bytes the heap has handed out and not taken back.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// 100,000 masters, each with a child statement of no rows; the heap in use
// at each statement noted.
class ManyChildrenSource : public RowSource {
public:
    static constexpr int kMasters = 100000;
    ReportRows rows(const QString& sql, const QVariantList&) override {
        ++statements;
        peak = std::max(peak, heapInUse());
        ReportRows out(QStringList{"n", "name"});
        if (!sql.contains(QLatin1String("FROM m"))) return out;
        for (int i = 1; i <= kMasters; ++i) out.appendRow({i, QStringLiteral("Instrument number %1").arg(i)});
        return out;
    }
    platform::RowSet select(const QString& sql, const QVariantList& params) override {
        return rows(sql, params).toRowSet();
    }
    QString viewName(const QString& v) override { return v; }
    int statements = 0;
    size_t peak = 0;
};

} // namespace

// Every child statement's rows where they belong on the page laid out again:
// the child's header and footer print around its rows (and around none, with
// empty values, where its statement read no row: the rows of the statement
// after it share its pool), the master's band reads its child's first row, a
// child whose statement gave other columns is read by their names, and a
// grandchild reads its master's and its master's master's rows with its own
// row number.
TEST(ReportChildren, EachStatementsRowsStayItsOwn) {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nPaper = A4\n"
                               "[Dataset m]\nSELECT n FROM m\n"
                               "[Dataset c : m]\nSELECT v FROM c WHERE n = {m.n}\n"
                               "[Dataset g : c]\nSELECT w FROM g WHERE v = {c.v}\n"
                               "[Detail m]\nData = m\nHeight = 5\nText 0 0 100 5 : M{n} first [{c.v}]\n"
                               "[Header c]\nHeight = 5\nText 0 0 100 5 : H{n} [{v}]\n"
                               "[Detail c]\nData = c\nHeight = 5\nText 0 0 100 5 : C{m.n} {v} #{RowNumber}\n"
                               "[Footer c]\nHeight = 5\nText 0 0 100 5 : F{n} [{v}]\n"
                               "[Detail g]\nData = g\nHeight = 5\nText 0 0 100 5 : G{m.n} {c.v} {w} #{RowNumber}\n",
                               QStringLiteral("/tmp/family.rpt")));
    FamilySource src;
    const LaidOutReport doc = r.render(src);
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList want = {"M1 first [1a]", "H1 [1a]",  "C1 1a #1",        "C1 1b #2",
                              "G1 1b 1b-i #1", "G1 1b 1b-ii #2", "F1 [1b]",   "M2 first []",
                              "H2 []",         "F2 []",    "M3 first [3a]",   "H3 [3a]",
                              "C3 3a #1",      "F3 [3a]",  "M4 first [4a]",   "H4 [4a]",
                              "C4 4a #1",      "F4 [4a]"};
    EXPECT_EQ(doc.pageText(0).split(QLatin1Char('\n')), want);
    // One statement for the masters, one per master and one per child row.
    EXPECT_EQ(src.statements, 1 + 4 + 4);
    // Laid out again, the page is the same.
    EXPECT_EQ(doc.pageText(0).split(QLatin1Char('\n')), want);
}

// A master of 100,000 rows with a child dataset each, of no rows: the run
// keeps little more than the masters' rows (each child statement once kept
// some 4 KB of its own, 400 MB in all). Held to 100 MB at its peak.
TEST(ReportChildren, AHundredThousandChildStatementsStayWithinBounds) {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nPaper = A4\n"
                               "[Dataset m]\nSELECT n, name FROM m\n"
                               "[Dataset c : m]\nSELECT n, name FROM c WHERE n = {m.n}\n"
                               "[Detail m]\nData = m\nHeight = 5\nText 0 0 30 5 : {n}\nText 30 0 80 5 : {name}\n"
                               "[Detail c]\nData = c\nHeight = 5\nText 10 0 30 5 : {n}\n",
                               QStringLiteral("/tmp/children.rpt")));
    malloc_trim(0);
    const size_t before = heapInUse();
    ManyChildrenSource src;
    size_t held = 0;
    {
        const LaidOutReport doc = r.render(src);
        src.peak = std::max(src.peak, heapInUse());
        held = heapInUse() - before;
        EXPECT_EQ(src.statements, 1 + ManyChildrenSource::kMasters);
        ASSERT_GT(doc.pageCount(), 1);
        EXPECT_TRUE(doc.pageText(doc.pageCount() - 1).endsWith(QLatin1String("Instrument number 100000")));
    }
    constexpr size_t kMB = 1000 * 1000;
    EXPECT_LT(src.peak - before, 100 * kMB) << "peak " << (src.peak - before) / kMB << " MB";
    EXPECT_LT(held, 100 * kMB) << "held " << held / kMB << " MB";
    std::printf("100,000 child statements: peak %.1f MB, held %.1f MB\n", double(src.peak - before) / kMB,
                double(held) / kMB);
}
