// A print that failed leaves printing whole: in one program, through the
// real printer dialog and the program's own printer, every way a print can
// fail (a full disk or the file-size limit while the pages are painted or as
// the file is closed, a folder this account may not write, a read-only file
// system, the dialog cancelled) is followed by a print to an ordinary folder,
// which is written whole. After a disk that took no more, the printer once
// opened its file for every later print and wrote nothing into it, until the
// program was started again. The failure is said as a message naming the
// file and the cause, and the line under the page says that the print
// failed (it went on telling of the print before).
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/ui/report_printing.h"
#include "reports/ui/report_view.h"

#include "dialog_check.h"
#include "full_file_system.h"
#include "platform/ui/prompters.h"
#include "printer_dialog_driver.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <sys/stat.h>

using namespace tsl::reports;
using namespace tsl::test;
using tsl::platform::ScriptedPrompter;

namespace {

// `rows` rows of 10 mm: 2000 make a PDF far larger than the buffer of the
// file Qt's engine writes, so that a disk that takes no more refuses its
// writes while the pages are painted; 3 make one that fails only as the
// file is closed.
LaidOutReport rowsReport(int rows) {
    const Report r(parseReport("TESSALY REPORT 1\n[Report]\nTitle = Rows\n[Dataset d]\nSELECT n\n"
                               "[PageFooter]\nHeight = 6\nText 0 0 60 5 : Page {PageNumber} of {PageCount}\n"
                               "[Detail d]\nData = d\nHeight = 10\nText 0 0 150 5 : row {n} of the printed report\n",
                               QStringLiteral("/tmp/rows.rpt")));
    CountingSource src(rows);
    return r.render(src);
}

class PrintAfterFailure : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramPrinter(nullptr);   // the program's own printer, kept between prints
        fileBefore_ = programPrinter().outputFileName();
        view.resize(600, 700);
        view.show();
    }
    void TearDown() override {
        programPrinter().setOutputFileName(fileBefore_);
        switchTo(kLanguages[0]);
    }

    // Print in the view, through the real dialog, to `file`.
    void printTo(const QString& file) {
        QStringList offered;
        prompter.onDialog(printToPdfFile(file, &offered));
        QTest::mouseClick(view.cmd_Print, Qt::LeftButton);
    }
    // A print to an ordinary folder after the failure: whole, and said.
    void printsWhole(const LaidOutReport& doc, const QString& name) {
        const QString file = dir.filePath(name);
        view.setReport(doc);
        const std::size_t messages = prompter.messages.size();
        printTo(file);
        EXPECT_EQ(prompter.messages.size(), messages) << prompter.messages.back().text.toStdString();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
        const QString text = pdfText(file);
        EXPECT_EQ(text.count(QLatin1Char('\f')), doc.pageCount()) << file.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(doc.pageCount()))) << file.toStdString();
        EXPECT_EQ(view.lbl_Status->text(), QStringLiteral("Printed to %1.").arg(file));
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ReportView view;

private:
    QString fileBefore_;
};

} // namespace

// A disk that takes no more, either way, while the pages are painted or as
// the file is closed: said with the file and the disk's own cause; the
// file that was there stays, nothing of the print is left beside it, and
// the next print goes through.
TEST_F(PrintAfterFailure, AfterADiskThatTookNoMoreTheNextPrintIsWhole) {
    const LaidOutReport longDoc = rowsReport(2000), shortDoc = rowsReport(3);
    int n = 0;
    for (const FullDisk::Way way : FullDisk::kWays) {
        for (const LaidOutReport* doc : {&longDoc, &shortDoc}) {
            FullDisk disk(way, dir.filePath(QStringLiteral("limited")), 4000);
            QDir().mkpath(disk.folder());
            if (!disk.ok()) continue;
            const std::string what = std::string(disk.name()) + (doc == &longDoc ? ", long" : ", short");
            SCOPED_TRACE(what);
            const QString file = disk.filePath(QStringLiteral("report.pdf"));
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("earlier");
            }
            printsWhole(shortDoc, QStringLiteral("before-%1.pdf").arg(++n));
            view.setReport(*doc);
            prompter.messages.clear();
            prompter.answer(tsl::platform::MsgAnswer::Yes);   // replace the file there
            disk.whileFull([&] { printTo(file); });
            ASSERT_EQ(prompter.messages.size(), 2u);   // the question, then the failure
            const tsl::platform::MessageRequest& said = prompter.messages.back();
            EXPECT_EQ(said.text, QStringLiteral("The file %1 cannot be written: %2")
                                     .arg(file, disk.isFileSystem() ? QStringLiteral("the disk is full")
                                                                    : QStringLiteral("the file would be larger than "
                                                                                     "the system allows")));
            EXPECT_EQ(said.title, QStringLiteral("Notice"));
            EXPECT_TRUE(prompter.errorWindows.isEmpty()) << prompter.errorWindows.join('|').toStdString();
            EXPECT_EQ(view.lbl_Status->text(), QStringLiteral("Printing failed."));
            EXPECT_TRUE(view.lbl_Status->isVisible());
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("earlier"));
            EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("report.pdf")});
            printsWhole(*doc, QStringLiteral("after-%1.pdf").arg(n));
        }
    }
}

// A print that never began (a folder refused in the dialog, a read-only
// file system, the dialog cancelled) leaves the printer as it was too: the
// next print is whole. The read-only file system is named as such, not as
// a right this account lacks.
TEST_F(PrintAfterFailure, AfterARefusedOrCancelledDialogTheNextPrintIsWhole) {
    const LaidOutReport doc = rowsReport(60);
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    FullFileSystem readOnly;
    const bool haveReadOnly = readOnly.ok() && readOnly.makeReadOnly();
    if (!haveReadOnly) std::printf("Skipped the read-only file system: %s\n", readOnly.whyNot().c_str());

    const struct {
        const char* what;
        QString file;      // empty: the dialog cancelled
        QString said;      // the dialog's refusal
    } cases[] = {
        {"a folder this account may not write", QDir(locked).filePath(QStringLiteral("report.pdf")),
         QStringLiteral("The file %1 cannot be written: this account may not write in its folder %2. Choose another "
                        "folder.")
             .arg(QDir(locked).filePath(QStringLiteral("report.pdf")), locked)},
        {"a read-only file system", haveReadOnly ? readOnly.filePath(QStringLiteral("report.pdf")) : QString(),
         QStringLiteral("The file %1 cannot be written: the file system of its folder %2 is read-only. Choose another "
                        "folder.")
             .arg(readOnly.filePath(QStringLiteral("report.pdf")), readOnly.path())},
        {"the dialog cancelled", QString(), QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.isEmpty() && !c.said.isEmpty()) continue;   // no read-only file system here
        printsWhole(doc, QStringLiteral("before-%1.pdf").arg(++n));
        prompter.messages.clear();
        if (c.file.isEmpty()) {
            prompter.onDialog([](QDialog& d) {
                d.show();
                d.reject();
                return int(QDialog::Rejected);
            });
            QTest::mouseClick(view.cmd_Print, Qt::LeftButton);
        } else {
            // Print on the file: refused in the dialog, which the user then
            // leaves by Cancel.
            const WithoutRootsOverride asAnyAccount;
            ASSERT_TRUE(asAnyAccount.ok());
            printTo(c.file);
            ASSERT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(prompter.messages[0].text, c.said);
            grabMessage(prompter.messages[0], QStringLiteral("print-refused-%1").arg(n), kLanguages[0]);
        }
        EXPECT_FALSE(QFileInfo::exists(c.file));
        // Nothing was printed: the line still tells of the print before.
        EXPECT_EQ(view.lbl_Status->text(), QStringLiteral("Printed to %1.").arg(dir.filePath(QStringLiteral("before-%1.pdf").arg(n))));
        printsWhole(doc, QStringLiteral("after-%1.pdf").arg(n));
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

// In the user's language: the message names the file and the cause, the
// line under the page says the print failed (English and German).
TEST_F(PrintAfterFailure, TheFailureIsSaidInTheUsersLanguage) {
    const struct {
        int language;
        const char* said;
        const char* title;
        const char* status;
    } cases[] = {
        {0, "The file %1 cannot be written: the file would be larger than the system allows", "Notice",
         "Printing failed."},
        {4, "Die Datei %1 kann nicht geschrieben werden: die Datei würde größer, als das System zulässt", "Hinweis",
         "Das Drucken ist fehlgeschlagen."},
    };
    view.setReport(rowsReport(2000));
    for (const auto& c : cases) {
        SCOPED_TRACE(kLanguages[c.language].name);
        switchTo(kLanguages[c.language]);
        prompter.messages.clear();
        FullDisk disk(FullDisk::Way::SizeLimit, dir.path(), 4000);
        const QString file = disk.filePath(QStringLiteral("report.pdf"));
        disk.whileFull([&] { printTo(file); });
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].text, QString::fromUtf8(c.said).arg(file));
        EXPECT_EQ(prompter.messages[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(view.lbl_Status->text(), QString::fromUtf8(c.status));
        EXPECT_FALSE(QFileInfo::exists(file));
        grabMessage(prompter.messages[0], QStringLiteral("print-failed-message"), kLanguages[c.language]);
        grab(&view, QStringLiteral("print-failed-view"), kLanguages[c.language]);
    }
}
