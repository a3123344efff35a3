// Printing to a PDF file through the printer: the printed file's mode.
#include "report_test_support.h"

#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_paint.h"
#include "reports/ui/report_printing.h"

#include "platform/failure.h"
#include "platform/rowset.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tsl::reports;
using namespace tsl::test;

namespace {

LaidOutReport onePage(const QString& text) {
    class Rows : public RowSource {
    public:
        tsl::platform::RowSet select(const QString&, const QVariantList&) override {
            tsl::platform::RowSet rs(QStringList{QStringLiteral("n")});
            rs.appendRow({1});
            return rs;
        }
        QString viewName(const QString& v) override { return v; }
    } rows;
    const Report r(parseReport(QStringLiteral("TESSALY REPORT 1\n[Report]\nTitle = One page\n[Dataset d]\nSELECT n\n"
                                              "[Detail d]\nData = d\nHeight = 10\nText 0 0 80 5 : %1\n")
                                   .arg(text)
                                   .toUtf8(),
                               QStringLiteral("/tmp/p.rpt")));
    return r.render(rows);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// A file as another program makes it: only where nothing of its name is.
bool createdByAnother(const QString& path, const QByteArray& contents) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    EXPECT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);
    return true;
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Paints one line on a job's printer.
void paintLine(QPrinter& printer, const QString& text) {
    QPainter p;
    ASSERT_TRUE(p.begin(&printer));
    p.drawText(QPointF(200, 400), text);
    p.end();
}

class PrintToFile : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramPrinter(nullptr);
        umaskBefore_ = ::umask(022);
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    void TearDown() override { ::umask(umaskBefore_); }
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};

private:
    mode_t umaskBefore_ = 022;
};

} // namespace

// A new printed file gets the mode the user's umask gives a new file (as
// Save as PDF's does), and a file the user agreed to replace keeps its own.
TEST_F(PrintToFile, APrintedFileHasTheUsersModeAndAReplacedOneKeepsItsOwn) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (const Case c : {Case{022, 0644}, Case{002, 0664}, Case{077, 0600}}) {
        ::umask(c.umask);
        const QString path = at(QStringLiteral("new-%1.pdf").arg(c.umask, 3, 8, QLatin1Char('0')));
        printer.setOutputFileName(path);
        printReport(onePage(QStringLiteral("new")), printer, 1, false);
        EXPECT_EQ(modeOf(path), c.expected) << "umask " << std::oct << c.umask;
        EXPECT_TRUE(pdfText(path).contains(QLatin1String("new")));

        const QString saved = at(QStringLiteral("saved-%1.pdf").arg(c.umask, 3, 8, QLatin1Char('0')));
        writePdf(onePage(QStringLiteral("saved")), saved);
        EXPECT_EQ(modeOf(saved), modeOf(path)) << "Save as PDF and a print give one mode";
    }
    ::umask(022);

    // Replaced with the user's word (the printer dialog confirmed on it).
    const QString shared = at(QStringLiteral("shared.pdf"));
    ASSERT_TRUE(createdByAnother(shared, "earlier"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0640), 0);
    printer.setOutputFileName(shared);
    printerConfirmed(printer);
    printReport(onePage(QStringLiteral("replacing")), printer, 1, false);
    EXPECT_EQ(modeOf(shared), mode_t(0640));
    EXPECT_TRUE(pdfText(shared).contains(QLatin1String("replacing")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("shared (2).pdf"))));
}
