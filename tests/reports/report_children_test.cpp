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

namespace {

// Each statement of a chain gives one row: x one more than its master's
// (the first, 0).
class ChainSource : public RowSource {
public:
    ReportRows rows(const QString&, const QVariantList& params) override {
        ++statements;
        return rowsOf({"x"}, {{params.isEmpty() ? 0 : params.value(0).toInt() + 1}});
    }
    platform::RowSet select(const QString& sql, const QVariantList& params) override {
        return rows(sql, params).toRowSet();
    }
    QString viewName(const QString& v) override { return v; }
    int statements = 0;
};

// Masters 1 to 6, three children under each (m * 10 + 1 ...), two
// grandchildren under each child (c * 10 + 1 ...).
class TreeSource : public RowSource {
public:
    ReportRows rows(const QString& sql, const QVariantList& params) override {
        QList<QVariantList> out;
        const int from = params.isEmpty() ? 0 : params.value(0).toInt() * 10;
        const int count = sql.contains(QLatin1String("FROM m")) ? 6 : sql.contains(QLatin1String("FROM c")) ? 3 : 2;
        for (int i = 1; i <= count; ++i) out << QVariantList{from + i};
        return rowsOf({"n"}, out);
    }
    platform::RowSet select(const QString& sql, const QVariantList& params) override {
        return rows(sql, params).toRowSet();
    }
    QString viewName(const QString& v) override { return v; }
};

// The first line where two lists of lines differ, or nothing.
std::string firstDifference(const QStringList& got, const QStringList& want) {
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
        if (got.value(i) != want.value(i))
            return "line " + std::to_string(i) + ": \"" + got.value(i).toStdString() + "\", not \"" +
                   want.value(i).toStdString() + "\"";
    return {};
}

QStringList linesOf(const LaidOutReport& doc, const std::vector<int>& order) {
    std::vector<QStringList> pages(size_t(doc.pageCount()));
    for (int p : order) pages[size_t(p)] = doc.pageText(p).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList all;
    for (const QStringList& page : pages) all << page;
    return all;
}

} // namespace

// A file of 16,000 datasets, each the child of the one before, with a
// detail over each: each detail prints inside the one over its master, 16,000
// deep (such a file once took the program's whole stack and ended it). Every
// band reads its own row and its master's, on whatever page it stands, the
// pages laid out in order or from the last.
TEST(ReportChildren, DetailsNestedSixteenThousandDeepAreLaidOut) {
    constexpr int kDepth = 16000;
    QByteArray file = "TESSALY REPORT 1\n[Report]\nPaper = A4\n[Dataset d0]\nSELECT 0 AS x\n";
    for (int k = 1; k < kDepth; ++k)
        file += "[Dataset d" + QByteArray::number(k) + " : d" + QByteArray::number(k - 1) + "]\nSELECT {d" +
                QByteArray::number(k - 1) + ".x} AS x\n";
    file += "[Detail d0]\nData = d0\nHeight = 5\nText 0 0 100 5 : L{x} #{RowNumber}\n";
    for (int k = 1; k < kDepth; ++k)
        file += "[Detail d" + QByteArray::number(k) + "]\nData = d" + QByteArray::number(k) +
                "\nHeight = 5\nText 0 0 100 5 : L{x} M{d" + QByteArray::number(k - 1) + ".x} #{RowNumber}\n";
    const Report r(parseReport(file, QStringLiteral("/tmp/chain.rpt")));
    ChainSource src;
    const LaidOutReport doc = r.render(src);
    EXPECT_EQ(src.statements, kDepth);
    ASSERT_GT(doc.pageCount(), 100);
    QStringList want{"L0 #1"};
    for (int k = 1; k < kDepth; ++k) want << QStringLiteral("L%1 M%2 #1").arg(k).arg(k - 1);
    std::vector<int> forward(size_t(doc.pageCount()));
    for (int p = 0; p < doc.pageCount(); ++p) forward[size_t(p)] = p;
    EXPECT_EQ(firstDifference(linesOf(doc, forward), want), "");
    EXPECT_EQ(firstDifference(linesOf(doc, std::vector<int>(forward.rbegin(), forward.rend())), want), "");
}

// A page laid out again reads the rows its bands were placed with, whichever
// page was laid out before it: a master's, a child's and a grandchild's rows
// and row numbers (a master's band its first child's row too), with pages
// laid out in order, from the last, and skipping about.
TEST(ReportChildren, PagesLaidOutInAnyOrderReadTheirOwnRows) {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nPaper = 120 x 100\n"
                               "[Dataset m]\nSELECT n FROM m\n"
                               "[Dataset c : m]\nSELECT n FROM c WHERE m = {m.n}\n"
                               "[Dataset g : c]\nSELECT n FROM g WHERE c = {c.n}\n"
                               "[Detail m]\nData = m\nHeight = 22\nText 0 0 100 5 : M{n} #{RowNumber} [{c.n}]\n"
                               "[Header c]\nHeight = 9\nText 0 0 100 5 : H{m.n}\n"
                               "[Detail c]\nData = c\nHeight = 13\nText 0 0 100 5 : C{m.n} {n} #{RowNumber}\n"
                               "[Detail g]\nData = g\nHeight = 17\nText 0 0 100 5 : G{m.n} {c.n} {n} #{RowNumber}\n"
                               "[Footer c]\nHeight = 7\nText 0 0 100 5 : F{m.n} {n}\n",
                               QStringLiteral("/tmp/tree.rpt")));
    TreeSource src;
    const LaidOutReport doc = r.render(src);
    ASSERT_GT(doc.pageCount(), 10);
    // The table heading of the children repeats at the top of each page
    // their rows go on to: the lines compared are the bands' own.
    QStringList want;
    for (int m = 1; m <= 6; ++m) {
        want << QStringLiteral("M%1 #%1 [%2]").arg(m).arg(m * 10 + 1);
        for (int c = 1; c <= 3; ++c) {
            const int cn = m * 10 + c;
            if (c == 1) want << QStringLiteral("H%1").arg(m);
            want << QStringLiteral("C%1 %2 #%3").arg(m).arg(cn).arg(c);
            for (int g = 1; g <= 2; ++g)
                want << QStringLiteral("G%1 %2 %3 #%4").arg(m).arg(cn).arg(cn * 10 + g).arg(g);
        }
        want << QStringLiteral("F%1 %2").arg(m).arg(m * 10 + 3);
    }
    std::vector<int> forward(size_t(doc.pageCount()));
    for (int p = 0; p < doc.pageCount(); ++p) forward[size_t(p)] = p;
    std::vector<int> skipping;
    for (int start : {3, 0, 2, 1})
        for (int p = start; p < doc.pageCount(); p += 4) skipping.push_back(p);
    const QStringList inOrder = linesOf(doc, forward);
    QStringList bands = inOrder;
    // Headings repeated at the top of a page (after the first) are left out.
    for (qsizetype i = 1; i < bands.size(); ++i)
        if (bands[i].startsWith(QLatin1Char('H')) && !bands[i - 1].startsWith(QLatin1Char('M'))) bands.removeAt(i--);
    EXPECT_EQ(firstDifference(bands, want), "");
    EXPECT_EQ(firstDifference(linesOf(doc, std::vector<int>(forward.rbegin(), forward.rend())), inOrder), "");
    EXPECT_EQ(firstDifference(linesOf(doc, skipping), inOrder), "");
}
