// How a report's bands fall on its pages: a band that keeps with its
// previous never starts a page alone (the closing of a certificate went to a
// page of its own, away from the rows it closes), takes the rows before it
// along under their table heading, and gives way where that cannot fit.
#include "report_test_support.h"

#include "reports/report.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tsl::reports;

namespace {

// A page of 259.4 mm inside its margins: a header of 10 and a footer of 6,
// the rows' heading of 8, rows of 20, the rows' footer of 4 and a closing
// of `closing` mm, the last two keeping with what comes before them (or not).
QStringList pages(int rows, bool keep, double closing = 40) {
    const QByteArray k = keep ? "KeepWithPrevious = yes\n" : "";
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nMargins = 10\n[Dataset d]\nSELECT n\n"
                               "[PageHeader]\nHeight = 10\nText 0 0 60 5 : Head\n"
                               "[PageFooter]\nHeight = 6\nText 0 0 60 5 : Page {PageNumber}\n"
                               "[Header d]\nHeight = 8\nText 0 0 60 5 : Heading\n"
                               "[Detail d]\nData = d\nHeight = 20\nText 0 0 60 5 : Row {n}\n"
                               "[Footer d]\nHeight = 4\n" + k + "Text 0 0 60 4 : End of rows\n"
                               "[ReportFooter]\nHeight = " + QByteArray::number(closing) + "\n" + k +
                                   "Text 0 0 60 5 : Closing\n",
                               QStringLiteral("/tmp/pages.rpt")));
    tsl::test::CountingSource src(rows);
    const LaidOutReport doc = r.render(src);
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p) out << doc.pageText(p).replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return out;
}

} // namespace

// Eleven rows fill the first page but for the closing: it takes the last
// row and the rows' footer along, under the heading repeated; without the
// rule it stood alone on the second page.
TEST(ReportPages, AClosingThatKeepsWithItsPreviousTakesTheLastRowAlong) {
    EXPECT_EQ(pages(11, false).value(1), QStringLiteral("Head | Closing | Page 2"));
    const QStringList kept = pages(11, true);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral("Row 10 | Page 1"))) << kept[0].toStdString();
    EXPECT_EQ(kept[1], QStringLiteral("Head | Heading | Row 11 | End of rows | Closing | Page 2"));
}

// For every number of rows: the closing stands on a page with the last row,
// every page of rows begins with their heading, and nothing is lost.
TEST(ReportPages, TheClosingIsNeverAwayFromTheLastRow) {
    for (int rows = 1; rows <= 40; ++rows) {
        SCOPED_TRACE(rows);
        const QStringList got = pages(rows, true);
        const QString last = got.last();
        EXPECT_TRUE(last.contains(QStringLiteral("| Row %1 | End of rows | Closing |").arg(rows))) << last.toStdString();
        int shown = 0;
        for (const QString& page : got) {
            if (page.contains(QStringLiteral("Row "))) EXPECT_TRUE(page.startsWith(QStringLiteral("Head | Heading | Row ")));
            shown += int(page.count(QStringLiteral("Row ")));
        }
        EXPECT_EQ(shown, rows);
        EXPECT_EQ(QStringList(got).join(QLatin1Char(' ')).count(QStringLiteral("Closing")), 1);
    }
}

// A closing that would not fit on a page with the rows it keeps with goes
// to the next page alone, as before: nothing is lost or laid out twice.
TEST(ReportPages, AClosingTooTallToTakeItsRowsAlongGoesAlone) {
    const QStringList got = pages(11, true, 230);
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].endsWith(QStringLiteral("Row 11 | End of rows | Page 1"))) << got[0].toStdString();
    EXPECT_EQ(got[1], QStringLiteral("Head | Closing | Page 2"));
}

// The key reads Yes or No; anything else is a mistake of the file, named.
TEST(ReportPages, KeepWithPreviousIsYesOrNo) {
    EXPECT_TRUE(parseReport("TESSALY REPORT 1\n[ReportFooter]\nHeight = 5\nKeepWithPrevious = No\n", QStringLiteral("/tmp/k.rpt"))
                    .reportFooter.present);
    try {
        parseReport("TESSALY REPORT 1\n[ReportFooter]\nHeight = 5\nKeepWithPrevious = maybe\n", QStringLiteral("/tmp/k.rpt"));
        FAIL() << "read";
    } catch (const ReportFailure& e) {
        EXPECT_EQ(e.description(), QStringLiteral("k.rpt, line 4: KeepWithPrevious is Yes or No."));
    }
}
