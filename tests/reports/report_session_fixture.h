#pragma once
// The database fixture of the tests that run reports as the program does:
// a database of the test's own on the session's connection (as the System
// Manager, segregation ZV, until a test logs on as someone else), the report
// window sized for a screen 11520 twips high, and the program's printer
// writing a PDF file of the test's own.
#include "report_test_support.h"

#include "reports/runner.h"
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/report_printing.h"

#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

namespace tsl::test {

class ReportSessionTest : public DbTest {
protected:
    // The content of the test's database.
    virtual Content content() const { return Content::Demo; }

    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        reports::resetReportInfo();
        db_ = makeDatabase(content());
        ASSERT_TRUE(db_);
        core::session().MainConnection = db_;
        core::session().SegregateOwner = QStringLiteral("ZV");
        reports::frm_Report_Called::setScreenHeightTwips(11520);
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(pdfPath());
        reports::setProgramPrinter(&printer_);
    }
    void TearDown() override {
        reports::setProgramPrinter(nullptr);
        reports::frm_Report_Called::setScreenHeightTwips(0);
        core::setProgramFolder(QString());
        reports::resetReportInfo();
        DbTest::TearDown();
    }

    // The file the program's printer writes (each print job writes it anew;
    // in a window's print run, the n-th job writes "printed (n).pdf").
    QString pdfPath(int job = 1) const {
        return tmp_.filePath(job == 1 ? QStringLiteral("printed.pdf") : QStringLiteral("printed (%1).pdf").arg(job));
    }
    // The pages of the last print job, each as its text.
    QStringList printedPages() const {
        if (!QFileInfo::exists(pdfPath())) return {};
        QStringList pages = pdfText(pdfPath()).split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }

    std::shared_ptr<platform::Database> db_;
    QTemporaryDir tmp_;
    QPrinter printer_{QPrinter::HighResolution};
};

} // namespace tsl::test
