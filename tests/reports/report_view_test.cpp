// The report viewer: paging by its buttons and keys, its two zooms, and its
// print and PDF commands, on a report laid out from rows of a test's own.
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_paint.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_view.h"

#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "platform/rowset.h"
#include "qt_print.h"

#include <QDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tsl::reports;
using namespace tsl::test;

namespace {

// Rows 1 to n of one column "n", whatever the statement.
class CountingSource : public RowSource {
public:
    explicit CountingSource(int n) : n_(n) {}
    tsl::platform::RowSet select(const QString&, const QVariantList&) override {
        tsl::platform::RowSet rs(QStringList{QStringLiteral("n")});
        for (int i = 1; i <= n_; ++i) rs.appendRow({i});
        return rs;
    }
    QString viewName(const QString& v) override { return v; }

private:
    int n_;
};

LaidOutReport fourPages() {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nTitle = Tall rows\n[Dataset d]\nSELECT n\n"
                               "[PageFooter]\nHeight = 6\nText 0 0 60 5 : Page {PageNumber} of {PageCount}\n"
                               "[Detail d]\nData = d\nHeight = 40\nText 0 0 60 5 : n={n}\n",
                               QStringLiteral("/tmp/v.rpt")));
    CountingSource src(20);   // 20 rows of 40 mm: five a page
    return r.render(src);
}

} // namespace

TEST(ReportView, PagingAndZoom) {
    ReportView v;
    v.resize(800, 500);
    v.show();
    EXPECT_FALSE(v.cmd_Print->isEnabled());
    v.setReport(fourPages());
    ASSERT_EQ(v.pageCount(), 4);
    EXPECT_EQ(v.currentPage(), 0);
    EXPECT_FALSE(v.cmd_Previous->isEnabled());
    QTest::mouseClick(v.cmd_Next, Qt::LeftButton);
    EXPECT_EQ(v.currentPage(), 1);
    EXPECT_EQ(v.sp_Page->value(), 2);
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v.currentPage(), 3);
    EXPECT_FALSE(v.cmd_Next->isEnabled());
    QTest::keyClick(&v, Qt::Key_PageUp);
    EXPECT_EQ(v.currentPage(), 2);
    QTest::mouseClick(v.cmd_First, Qt::LeftButton);
    EXPECT_EQ(v.currentPage(), 0);
    EXPECT_TRUE(v.report()->pageText(0).contains(QLatin1String("Page 1 of 4")));

    // In a wide window the whole page is narrower than the page's width fitted.
    v.setZoom(2);
    const int whole = v.shownPageImage().width();
    QTest::mouseClick(v.cmd_FitWidth, Qt::LeftButton);
    EXPECT_EQ(v.zoom(), 1);
    EXPECT_TRUE(v.cmd_FitWidth->isChecked());
    const int fitted = v.shownPageImage().width();
    EXPECT_GT(fitted, whole);
    EXPECT_LE(fitted, 800);

    v.clear();
    EXPECT_EQ(v.currentPage(), -1);
    EXPECT_FALSE(v.cmd_SavePdf->isEnabled());
}

TEST(ReportView, PrintAndSaveAsPdf) {
    QTemporaryDir dir;
    tsl::platform::ScriptedPrompter prompter;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    setProgramPrinter(&printer);
    ReportView v;
    v.resize(600, 700);
    v.setReport(fourPages());

    prompter.onDialog([](QDialog&) { return int(QDialog::Rejected); });
    v.printReport();
    EXPECT_FALSE(QFileInfo::exists(printer.outputFileName()));
    prompter.onDialog([](QDialog&) { return int(QDialog::Accepted); });
    QTest::mouseClick(v.cmd_Print, Qt::LeftButton);
    EXPECT_EQ(pdfText(printer.outputFileName()).count(QLatin1Char('\f')), 4);
    setProgramPrinter(nullptr);

    prompter.file(dir.filePath(QStringLiteral("saved")));
    QTest::mouseClick(v.cmd_SavePdf, Qt::LeftButton);
    ASSERT_EQ(prompter.fileRequests.size(), 1u);
    EXPECT_EQ(prompter.fileRequests[0].defaultName, QStringLiteral("Tall rows.pdf"));
    const QString text = pdfText(dir.filePath(QStringLiteral("saved.pdf")));
    EXPECT_TRUE(text.contains(QLatin1String("Page 4 of 4")));
    EXPECT_TRUE(text.contains(QLatin1String("n=20")));
    EXPECT_TRUE(pdfInfo(dir.filePath(QStringLiteral("saved.pdf"))).contains(QLatin1String("Title:           Tall rows")));
}
