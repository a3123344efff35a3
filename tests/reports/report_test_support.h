#pragma once
// Helpers of the report tests: their report files, rows to report, and the
// text of a PDF file as a reader extracts it.
#include "platform/database.h"
#include "platform/rowset.h"
#include "reports/report_data.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tsl::test {

inline QString testReport(const QString& name) { return QStringLiteral(TESSALY_TEST_DATA "/reports/") + name; }

// Rows 1 to n of one column "n", whatever the statement.
class CountingSource : public reports::RowSource {
public:
    explicit CountingSource(int n) : n_(n) {}
    platform::RowSet select(const QString&, const QVariantList&) override {
        platform::RowSet rs(QStringList{QStringLiteral("n")});
        for (int i = 1; i <= n_; ++i) rs.appendRow({i});
        return rs;
    }
    QString viewName(const QString& v) override { return v; }

private:
    int n_;
};
inline QString shippedReport(const QString& name) { return QStringLiteral(TESSALY_SOURCE_DIR "/data/") + name; }

// Result rows of a calibration key, inserted in the order given.
inline void insertResultRows(platform::Database& db, const QString& ctag, const QString& mtag,
                             const QList<int>& rowNumbers) {
    auto tx = db.begin();
    for (int n : rowNumbers)
        db.exec(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, uut_ind, test_status, "
                               "fsc, mtag, ctag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {n, QStringLiteral("S%1").arg(n), QStringLiteral("Step number %1").arg(n), QStringLiteral("10.000"),
                 QStringLiteral("10.001"), QStringLiteral("Pass"), QStringLiteral(">pass<"), mtag, ctag});
    tx.commit();
}

// What a PDF reader extracts of a file's text (pages end with a form feed).
inline QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfInfo(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo failed on " << pdf.toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text without runs of blanks (pdftotext lays columns out with them).
inline QString squeezed(const QString& text) {
    QString s = text;
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return s.replace(blanks, QStringLiteral(" "));
}

} // namespace tsl::test
