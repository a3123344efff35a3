// Reading report files: what a file declares, and refusing files that are
// not ours or are damaged with a clear error (never a crash).
#include "reports/report.h"
#include "reports/report_data.h"
#include "reports/report_definition.h"

#include "held_locks.h"
#include "platform/database.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tsl::reports;

namespace {

// Pastes the name after a compile-time prefix that already ends in a slash, so the name must be
// relative to the test data's reports folder.
QString dataFile(const QString& name) { return QStringLiteral(TESSALY_TEST_DATA "/reports/") + name; }
// Names may carry a subfolder, as in "reports/rt_Certificate.rpt", because the prefix is the data
// folder itself.
QString shippedFile(const QString& name) { return QStringLiteral(TESSALY_SOURCE_DIR "/data/") + name; }

// The path is only what the reader reports in messages; the messages quote its base name, "t.rpt",
// as the failure cases below show.
ReportDefinition parse(const char* text) { return parseReport(QByteArray(text), QStringLiteral("/tmp/t.rpt")); }

// The failure's text, or "" when the file was read.
QString failureOf(const QByteArray& bytes) {
    // A successful parse yields an empty QString, which contains no expected fragment, so a case
    // that should fail but parses still fails its check; exceptions other than ReportFailure
    // escape and fail the test.
    try {
        parseReport(bytes, QStringLiteral("/tmp/t.rpt"));
        return {};
    } catch (const ReportFailure& e) {
        return e.description();
    }
}

} // namespace

TEST(ReportFile, ParametersKeepTheFileOrder) {
    // The names are compared in file order: "{?datasheet_id}" comes first although it sorts after
    // "{?asset_ctag}", so the reader does not sort them.
    const Report r = Report::open(dataFile(QStringLiteral("both_params.rpt")));
    ASSERT_EQ(r.parameterCount(), 2);
    EXPECT_EQ(r.parameterName(0), QStringLiteral("{?datasheet_id}"));
    EXPECT_EQ(r.parameterName(1), QStringLiteral("{?asset_ctag}"));
    EXPECT_EQ(r.paperOrientation(), 2);
    // A freshly opened report holds no value for its parameters until one is given.
    EXPECT_FALSE(r.hasValue(0));
}

TEST(ReportFile, ParameterNamesKeepTheirLetterCase) {
    // The file writes its names in capitals, and they come back unchanged, even though lookups by
    // name ignore case.
    const Report r = Report::open(dataFile(QStringLiteral("capitals.rpt")));
    ASSERT_EQ(r.parameterCount(), 2);
    EXPECT_EQ(r.parameterName(0), QStringLiteral("{?ASSET_CTAG}"));
    // The orientation is the value read from each file; this file gives 1 where both_params.rpt
    // gives 2.
    EXPECT_EQ(r.paperOrientation(), 1);
}

TEST(ReportFile, PageSetUp) {
    // "A4" with "Landscape" gives 297 by 210 mm, so the orientation swaps the sides; "Serif"
    // resolves to the family "DejaVu Serif".
    const ReportDefinition d = parse("TESSALY REPORT 1\n[Report]\nPaper = A4\nOrientation = Landscape\n"
                                     "Margins = 10 11 12 13\nFont = Serif, 11\n");
    EXPECT_EQ(d.page.pageSizeMm(), QSizeF(297, 210));
    // The margins read as left, top, right, bottom: x = 10, y = 11, width 297 - (10 + 12) = 275,
    // height 210 - (11 + 13) = 186.
    EXPECT_EQ(d.page.contentRectMm(), QRectF(10, 11, 297 - 22, 210 - 24));
    EXPECT_EQ(d.defaultText.family, QStringLiteral("DejaVu Serif"));
    EXPECT_DOUBLE_EQ(d.defaultText.pointSize, 11);
    const ReportDefinition custom = parse("TESSALY REPORT 1\n[Report]\nPaper = 100 x 150\n");
    // A custom size "100 x 150" is width by height in millimetres, taken as written.
    EXPECT_EQ(custom.page.pageSizeMm(), QSizeF(100, 150));
}

TEST(ReportFile, ChildDetailsNestUnderTheirMaster) {
    // Dataset b names a as its master, so the detail over b belongs inside the detail over a
    // rather than at the top of the page.
    const ReportDefinition d = parse("TESSALY REPORT 1\n"
                                     "[Dataset a]\nSELECT 1 AS k\n"
                                     "[Dataset b : a]\nSELECT 2 AS v WHERE 1 = {a.k}\n"
                                     "[Detail da]\nData = a\nHeight = 5\n"
                                     "[Detail db]\nData = b\nHeight = 5\n");
    ASSERT_EQ(d.details.size(), 2);
    EXPECT_TRUE(d.details[0].topLevel);
    EXPECT_FALSE(d.details[1].topLevel);
    // Each nested entry is an index into details; here 1 is "db".
    EXPECT_EQ(d.details[0].nested, QList<int>{1});
}

// Datasets, their masters and parameters are found by name across the
// file, whatever its length: a dataset binds a column of its master or of
// any master above it, of no other; a parameter is named in any letter case.
// A definition put together without the reader finds them all the same.
TEST(ReportFile, NamesAreFoundAcrossTheFile) {
    // Datasets are a, b:a, c:b, d:a and e, so c's chain of masters is b then a; details are 0 da,
    // 1 dd, 2 da2, 3 dc, 4 db.
    const ReportDefinition d = parse("TESSALY REPORT 1\n[Parameters]\n{?Lot}\n{?asset}\n"
                                     "[Dataset a]\nSELECT 1 AS k\n"
                                     "[Dataset b : a]\nSELECT 2 AS v\n"
                                     "[Dataset c : b]\nSELECT 3 WHERE {a.k} = {b.v} AND {?ASSET} = {?lot}\n"
                                     "[Dataset d : a]\nSELECT 4 AS w\n"
                                     "[Dataset e]\nSELECT 5\n"
                                     "[Detail da]\nData = a\nHeight = 5\n"
                                     "[Detail dd]\nData = d\nHeight = 5\n"
                                     "[Detail da2]\nData = a\nHeight = 5\n"
                                     "[Detail dc]\nData = c\nHeight = 5\n"
                                     "[Detail db]\nData = b\nHeight = 5\n"
                                     "[ReportHeader]\nHeight = 5\nText 0 0 10 5 : {?LOT} {?Asset}\n");
    // The view lambda returns names unchanged; only the binds matter here.
    const CompiledSql c = compileDataset(d, d.datasets[2], [](const QString& v) { return v; });
    // The binds follow the order of the tokens in the SQL: {a.k}, {b.v}, {?ASSET}, {?lot}. The
    // last two resolve case-insensitively to the declared {?asset} (index 1) and {?Lot} (index 0).
    ASSERT_EQ(c.binds.size(), 4);
    EXPECT_EQ(c.binds[0].column.dataset, QStringLiteral("a"));
    EXPECT_EQ(c.binds[1].column.dataset, QStringLiteral("b"));
    EXPECT_EQ(c.binds[2].parameter, 1);
    EXPECT_EQ(c.binds[3].parameter, 0);
    // A child detail nests under the first detail over its master.
    EXPECT_EQ(d.details[0].nested, (QList<int>{1, 4}));
    // "dc" is over c, whose master is b, so it nests under "db" even though "db" comes later in
    // the file.
    EXPECT_EQ(d.details[4].nested, QList<int>{3});
    EXPECT_TRUE(d.details[2].nested.isEmpty());
    EXPECT_FALSE(d.details[3].topLevel);

    // Only the dataset and parameter lists are copied, so the lookups below must work from those
    // two lists alone.
    ReportDefinition byHand;
    byHand.datasets = d.datasets;
    byHand.parameters = d.parameters;
    // The cast gives both pointers the same const type, which the braced list needs in order to
    // deduce one element type.
    for (const ReportDefinition* def : {&d, static_cast<const ReportDefinition*>(&byHand)}) {
        struct Case {
            const char* ancestor;
            const char* dataset;
            bool is;
        };
        // A dataset counts as its own ancestor, and a master's master counts too. A sibling (d of
        // c), a child (c of a) or an unrelated dataset (e) does not. Any unknown or empty name
        // gives false on either side.
        for (const Case& k : {Case{"a", "c", true}, Case{"b", "c", true}, Case{"c", "c", true}, Case{"a", "a", true},
                              Case{"a", "d", true}, Case{"d", "c", false}, Case{"c", "a", false},
                              Case{"b", "d", false}, Case{"e", "c", false}, Case{"x", "c", false},
                              Case{"a", "x", false}, Case{"", "", false}})
            EXPECT_EQ(def->isSelfOrMaster(QLatin1String(k.ancestor), QLatin1String(k.dataset)), k.is)
                << k.ancestor << " of " << k.dataset << (def == &byHand ? " (by hand)" : "");
        // The index follows declaration order and ignores letter case; an undeclared name gives
        // -1.
        EXPECT_EQ(def->parameterIndex(QStringLiteral("{?lOT}")), 0);
        EXPECT_EQ(def->parameterIndex(QStringLiteral("{?ASSET}")), 1);
        EXPECT_EQ(def->parameterIndex(QStringLiteral("{?other}")), -1);
        // An unknown name gives a null pointer, not an empty dataset.
        ASSERT_NE(def->dataset(QStringLiteral("d")), nullptr);
        EXPECT_EQ(def->dataset(QStringLiteral("d"))->master, QStringLiteral("a"));
        EXPECT_EQ(def->dataset(QStringLiteral("z")), nullptr);
    }
}

TEST(ReportFile, SqlTokensBecomeBoundParameters) {
    // The same parameter appears three times: bare, inside a quoted literal and after a "--"
    // comment. Only the bare one is a token.
    const ReportDefinition d = parse("TESSALY REPORT 1\n[Parameters]\n{?asset_ctag}\n"
                                     "[Dataset a]\nSELECT c.ctag FROM {view:calibration} c\n"
                                     "WHERE c.ctag = {?ASSET_CTAG} AND c.C2307 <> '{?asset_ctag}' -- {?asset_ctag}\n"
                                     "[Dataset b : a]\nSELECT * FROM zv.results WHERE ctag = {a.ctag};\n");
    // The lambda maps each view name to the SQL put in place of {view:...}; here "calibration"
    // becomes "east.calibration".
    const CompiledSql a = compileDataset(d, d.datasets[0], [](const QString& v) { return QStringLiteral("east.") + v; });
    // The text inside quotes and after "--" is left as written, and the dataset's final line end
    // is not part of the SQL.
    EXPECT_EQ(a.sql, QStringLiteral("SELECT c.ctag FROM east.calibration c\n"
                                    "WHERE c.ctag = ? AND c.C2307 <> '{?asset_ctag}' -- {?asset_ctag}"));
    ASSERT_EQ(a.binds.size(), 1);
    EXPECT_TRUE(a.binds[0].isParameter);
    const CompiledSql b = compileDataset(d, d.datasets[1], [](const QString& v) { return v; });
    // The column token becomes a placeholder, and the statement's trailing semicolon is dropped.
    EXPECT_EQ(b.sql, QStringLiteral("SELECT * FROM zv.results WHERE ctag = ?"));
    ASSERT_EQ(b.binds.size(), 1);
    // A column bind names both the master dataset and the column key, so its value can be taken
    // from the master's current row.
    EXPECT_EQ(b.binds[0].column.dataset, QStringLiteral("a"));
    EXPECT_EQ(b.binds[0].column.key, QStringLiteral("ctag"));
}

TEST(ReportFile, ForeignAndDamagedFilesAreRefused) {
    struct Case {
        const char* why;
        QByteArray bytes;
        // The messages carry more text than the fragment, so each case checks only the part that
        // names the fault.
        const char* expected;   // part of the message
    };
    // The length is passed because the bytes include zero bytes, which would end a plain C string
    // early.
    const QByteArray ole("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\x00\x00\x00\x00", 12);
    const Case cases[] = {
        {"empty", QByteArray(), "not a Tessaly report file"},
        {"another program's binary file", ole, "not a Tessaly report file"},
        {"plain text", "Hello\nworld\n", "not a Tessaly report file"},
        {"a later format", "TESSALY REPORT 7\n", "version 7"},
        {"unknown section", "TESSALY REPORT 1\n[Pictures]\n", "line 2: unknown section"},
        {"line before a section", "TESSALY REPORT 1\nTitle = x\n", "line 2"},
        {"three numbers", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 : x\n", "line 4"},
        {"no height", "TESSALY REPORT 1\n[ReportHeader]\nText 0 0 10 5 : x\n", "Height"},
        {"unclosed brace", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 5 : {Date\n", "line 4"},
        {"unknown style", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 5 blinking : x\n", "blinking"},
        {"bad colour", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nBox 0 0 10 5 fill=#zz : \n", "colour"},
        {"undeclared parameter in a text",
         "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 5 : {?asset_ctag}\n", "[Parameters]"},
        {"undeclared parameter in SQL", "TESSALY REPORT 1\n[Dataset a]\nSELECT {?x}\n", "[Parameters]"},
        {"a DELETE", "TESSALY REPORT 1\n[Dataset a]\nDELETE FROM zv.results\n", "not a SELECT"},
        {"an UPDATE after a comment", "TESSALY REPORT 1\n[Dataset a]\n-- x\nUPDATE zv.results SET x = 1\n",
         "not a SELECT"},
        {"two statements", "TESSALY REPORT 1\n[Dataset a]\nSELECT 1; DELETE FROM zv.results\n", "more than one"},
        {"unknown token", "TESSALY REPORT 1\n[Dataset a]\nSELECT {password}\n", "unknown token"},
        {"unknown view", "TESSALY REPORT 1\n[Dataset a]\nSELECT * FROM {view:userlist}\n", "view"},
        {"a column of no master", "TESSALY REPORT 1\n[Dataset a]\nSELECT 1 AS k\n[Dataset b]\nSELECT {a.k}\n",
         "not its master"},
        {"a master defined later", "TESSALY REPORT 1\n[Dataset b : a]\nSELECT 1\n[Dataset a]\nSELECT 1\n", "master"},
        {"a detail without data", "TESSALY REPORT 1\n[Detail d]\nHeight = 5\n", "Data"},
        {"a header without its detail", "TESSALY REPORT 1\n[Header d]\nHeight = 5\n", "no [Detail d]"},
        {"a second report section", "TESSALY REPORT 1\n[Report]\n[Report]\n", "twice"},
        {"a duplicate parameter", "TESSALY REPORT 1\n[Parameters]\n{?a}\n{?A}\n", "twice"},
        {"a duplicate parameter far down the list", "TESSALY REPORT 1\n[Parameters]\n{?a}\n{?b}\n{?c}\n{?B}\n",
         "line 6: the parameter {?B} appears twice"},
        {"a second dataset", "TESSALY REPORT 1\n[Dataset a]\nSELECT 1\n[Dataset A]\nSELECT 2\n", "a second dataset"},
        {"a second detail",
         "TESSALY REPORT 1\n[Dataset a]\nSELECT 1\n[Detail d]\nData = a\nHeight = 5\n[Detail D]\nData = a\nHeight = 5\n",
         "line 7: a second [Detail D]"},
        {"a column of the master's sibling",
         "TESSALY REPORT 1\n[Dataset a]\nSELECT 1 AS k\n[Dataset b : a]\nSELECT 2 AS v\n[Dataset c : a]\nSELECT {b.v}\n",
         "binds {b.v}, but \"b\" is not its master"},
        {"a column of its own child",
         "TESSALY REPORT 1\n[Dataset a]\nSELECT 1 AS k\n[Dataset b : a]\nSELECT {c.v}\n[Dataset c : b]\nSELECT 2 AS v\n",
         "not its master"},
        {"margins too wide", "TESSALY REPORT 1\n[Report]\nMargins = 120\n", "no room"},
        // The words an element takes: each only on the kinds it applies to,
        // a flag without a value, a setting with one.
        {"a line width on a text", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 5 width=1 : x\n",
         "line 4: \"width\" does not apply to text."},
        {"bold on a line", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nLine 0 0 10 5 bold\n",
         "line 4: \"bold\" does not apply to line."},
        {"stretch on an image", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nImage 0 0 10 5 stretch : a.png\n",
         "line 4: \"stretch\" does not apply to image."},
        {"a colour on an image", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nImage 0 0 10 5 color=red : a.png\n",
         "line 4: \"color\" does not apply to image."},
        {"a flag with a value", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 5 bold=1 : x\n",
         "line 4: \"bold\" takes no value."},
        {"a size without a value", "TESSALY REPORT 1\n[ReportHeader]\nHeight = 5\nText 0 0 10 5 size : x\n",
         "line 4: \"size\" needs a value (size=...)."},
    };
    // Every case runs even after one fails, and the case's reason is printed with the message
    // actually produced.
    for (const Case& c : cases) {
        const QString msg = failureOf(c.bytes);
        EXPECT_TRUE(msg.contains(QLatin1String(c.expected))) << c.why << ": " << msg.toStdString();
    }
}

TEST(ReportFile, MissingForeignAndDamagedFilesOnDisk) {
    // A file that does not exist is refused with the same exception type as a bad file, not a
    // different error.
    EXPECT_THROW(Report::open(dataFile(QStringLiteral("no such file.rpt"))), ReportFailure);
    try {
        Report::open(dataFile(QStringLiteral("foreign.rpt")));
        FAIL() << "a foreign file was read";
    } catch (const ReportFailure& e) {
        // The message leads with the file's name, followed by the reason.
        EXPECT_EQ(e.number(), ErrReportFile);
        EXPECT_TRUE(e.description().contains(QLatin1String("foreign.rpt: not a Tessaly report file")));
    }
    try {
        Report::open(dataFile(QStringLiteral("damaged.rpt")));
        FAIL() << "a damaged file was read";
    } catch (const ReportFailure& e) {
        // For a fault inside the file, the message starts with the base name and then the line,
        // and no folder is shown.
        EXPECT_TRUE(e.description().startsWith(QLatin1String("damaged.rpt, line 6:"))) << e.description().toStdString();
    }
}

// Only regular files are read as reports: a FIFO, a device or a folder
// named like a report (or a link to one) is refused at once, without being
// read; a link to a report file is followed; a file beyond the size a report
// may have is refused unread.
TEST(ReportFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    // The folder and everything made in it are removed when the test ends.
    QTemporaryDir dir;
    const QDir d(dir.path());
    // The copy's result goes unchecked here; opening it through the link below fails if the copy
    // did not happen.
    QFile::copy(dataFile(QStringLiteral("rows.rpt")), d.filePath(QStringLiteral("real.rpt")));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("real.rpt")), d.filePath(QStringLiteral("linked.rpt"))));
    // The title "Rows" comes from rows.rpt, which shows the link was followed to the real file.
    EXPECT_EQ(Report::open(d.filePath(QStringLiteral("linked.rpt"))).definition().title, QStringLiteral("Rows"));

    // Opening a FIFO for reading waits for a writer, so this test would hang if the reader opened
    // the file before checking its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(d.filePath(QStringLiteral("fifo.rpt"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("fifo.rpt")), d.filePath(QStringLiteral("to-fifo.rpt"))));
    // /dev/zero is a device that never runs out of bytes; the link gives it a report's name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), d.filePath(QStringLiteral("zero.rpt"))));
    ASSERT_TRUE(d.mkdir(QStringLiteral("folder.rpt")));
    // All four end with the same reason, whether the name is the object itself or a link to it.
    for (const char* name : {"fifo.rpt", "to-fifo.rpt", "zero.rpt", "folder.rpt"}) {
        try {
            Report::open(d.filePath(QLatin1String(name)));
            ADD_FAILURE() << name << " was read";
        } catch (const ReportFailure& e) {
            EXPECT_TRUE(e.description().endsWith(QLatin1String("not a Tessaly report file (not a regular file).")))
                << name << ": " << e.description().toStdString();
        }
    }
    // A file of the size a report may have at most is read; one byte more is not.
    QFile big(d.filePath(QStringLiteral("big.rpt")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The header and "# " take 19 bytes; the rest of the line is a comment, so the file stays a
    // valid report at any length.
    QByteArray text("TESSALY REPORT 1\n# ");
    // 4194304 - 19 - 1 x's plus the final line end make exactly 4 MiB (4194304 bytes).
    text += QByteArray(4 * 1024 * 1024 - text.size() - 1, 'x') + '\n';
    big.write(text);
    big.close();
    // A file of exactly the limit is accepted.
    EXPECT_NO_THROW(Report::open(big.fileName()));
    ASSERT_TRUE(big.open(QIODevice::Append));
    // One more byte makes 4194305 bytes, which must be refused without being parsed.
    big.write("\n");
    big.close();
    try {
        Report::open(big.fileName());
        ADD_FAILURE() << "a file beyond the size was read";
    } catch (const ReportFailure& e) {
        EXPECT_TRUE(e.description().endsWith(QLatin1String("(too large)."))) << e.description().toStdString();
    }
}

// A shipped file cut anywhere is read or refused, never more.
TEST(ReportFile, TruncatedFilesNeverCrash) {
    // Each shipped file must read whole first, so any failure below comes from the cut alone.
    for (const QString name : {QStringLiteral("reports/rt_Certificate.rpt"),
                               QStringLiteral("TSL Field Calibration Worksheet.rpt")}) {
        QFile f(shippedFile(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray all = f.readAll();
        ASSERT_NO_THROW(parseReport(all, f.fileName()));
        // Prefixes are taken every 37 bytes, starting with the empty one; a refusal is fine, while
        // any other exception or a crash fails the test.
        for (int cut = 0; cut < all.size(); cut += 37) {
            try {
                parseReport(all.left(cut), f.fileName());
            } catch (const ReportFailure&) {
            }
        }
    }
}

TEST(ReportFile, ImagesComeOnlyFromTheReportsFolder) {
    QTemporaryDir dir;
    // The report sits in this reports folder, and its image names are resolved against it.
    QDir(dir.path()).mkdir(QStringLiteral("reports"));
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("reports/logo.png"))));
    ASSERT_TRUE(img.save(dir.filePath(QStringLiteral("outside.png"))));
    // A link inside the folder whose target lies outside it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.png")), dir.filePath(QStringLiteral("reports/link.png"))));
    const QString path = dir.filePath(QStringLiteral("reports/r.rpt"));
    auto withImage = [&](const QString& name) {
        return parseReport("TESSALY REPORT 1\n[ReportHeader]\nHeight = 10\nImage 0 0 20 10 : " + name.toUtf8() + "\n",
                           path);
    };
    // The image is loaded during parsing, as the 8 by 4 size of the element's image shows.
    const ReportDefinition ok = withImage(QStringLiteral("logo.png"));
    ASSERT_EQ(ok.reportHeader.elements.size(), 1);
    EXPECT_EQ(ok.reportHeader.elements[0].image.size(), QSize(8, 4));
    // A named pipe inside the folder, which the reader must refuse rather than open and wait on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("reports/fifo.png"))).constData(), 0600), 0);
    // Each is refused: a path climbing out, an absolute path outside, the link, a missing file and
    // the pipe.
    for (const QString bad : {QStringLiteral("../outside.png"), dir.filePath(QStringLiteral("outside.png")),
                              QStringLiteral("link.png"), QStringLiteral("missing.png"), QStringLiteral("fifo.png")})
        EXPECT_THROW(withImage(bad), ReportFailure) << bad.toStdString();
}

// A report file or picture that is a file of the database this program has
// open (the report folder beside the database) is not read: refused with
// what it is, none of the database's files opened, the engine's locks kept.
TEST(ReportFile, TheOpenDatabasesFilesAreNeitherReportsNorPictures) {
    QTemporaryDir dir;
    const QString lab = dir.filePath(QStringLiteral("lab.db"));
    // The test files name the database's -wal and -shm files as well as the main file, and the
    // locks it holds are recorded before any report is tried.
    auto db = tsl::platform::Database::openSqliteFile(lab, true);
    db->exec(QStringLiteral("CREATE TABLE zv.t (a TEXT)"));
    db->exec(QStringLiteral("INSERT INTO zv.t VALUES ('kept')"));
    const QStringList held = tsl::test::databaseLocks(lab);
    // With no locks held, the final comparison would prove nothing.
    ASSERT_FALSE(held.isEmpty());
    const QStringList files{lab, lab + QStringLiteral("-wal"), lab + QStringLiteral("-shm")};
    // Records any opening of the three files from here on; take() must come back empty at the end.
    tsl::test::FileOpenings openings(files);
    const QString own = QStringLiteral("This is the database's own file; choose another.");
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // The image is named by its bare file name, which resolves beside r.rpt, in the same
        // folder as the database.
        const QString name = QFileInfo(file).fileName();
        QString report, picture;
        try {
            loadReportFile(file);
        } catch (const ReportFailure& e) {
            report = e.description();
        }
        try {
            parseReport("TESSALY REPORT 1\n[ReportHeader]\nHeight = 10\nImage 0 0 20 10 : " + name.toUtf8() + "\n",
                        dir.filePath(QStringLiteral("r.rpt")));
        } catch (const ReportFailure& e) {
            picture = e.description();
        }
        // Both messages are compared in full. A call that did not throw leaves its string empty,
        // so the comparison fails.
        EXPECT_EQ(report, QStringLiteral("The report file %1 cannot be read: %2").arg(file, own));
        EXPECT_EQ(picture, QStringLiteral("r.rpt, line 4: the image \"%1\" cannot be read (%2).").arg(name, own));
    }
    // Refusing the files must not open them, and the database's locks must be exactly those held
    // before.
    EXPECT_EQ(openings.take(), QStringList());
    EXPECT_EQ(tsl::test::databaseLocks(lab), held);
}

// A file's lines may end with LF, CR LF or CR alone (as an editor of an
// older system writes them), or with a mix of them: each reads as the same
// report, blank lines of a statement kept, and a mistake is named on the
// same line. A shipped report with its lines ended so reads as it is.
TEST(ReportFile, LinesEndingWithCrLfOrCrAloneReadAlike) {
    // Lines: 1 header, 2 comment, 8 SELECT, 9 blank, 10 WHERE, 14 Text; the blank line must stay
    // inside the SQL.
    const QByteArray lf = "TESSALY REPORT 1\n# a comment\n[Report]\nTitle = Lines\n[Parameters]\n{?a}\n"
                          "[Dataset d]\nSELECT 1 AS k\n\nWHERE 1 = {?a}\n[Detail d]\nData = d\nHeight = 5\n"
                          "Text 0 0 20 5 : {k}\n";
    // Line ends before each "[" become a CR alone, and the one before "Data =" becomes CR LF, so
    // all three kinds occur in one file.
    const QByteArray mixed = QByteArray(lf).replace("\n[", "\r[").replace("\nData =", "\r\nData =");
    for (const auto& [name, bytes] : {std::pair{"LF", lf}, std::pair{"CR LF", QByteArray(lf).replace("\n", "\r\n")},
                                      std::pair{"CR", QByteArray(lf).replace('\n', '\r')}, std::pair{"mixed", mixed}}) {
        SCOPED_TRACE(name);
        ReportDefinition d;
        try {
            // FAIL returns from the test at once, so the checks below never see a default
            // definition.
            d = parseReport(bytes, QStringLiteral("/tmp/t.rpt"));
        } catch (const ReportFailure& e) {
            FAIL() << e.description().toStdString();
        }
        EXPECT_EQ(d.title, QStringLiteral("Lines"));
        EXPECT_EQ(d.parameters, QStringList{QStringLiteral("{?a}")});
        ASSERT_EQ(d.datasets.size(), 1);
        EXPECT_EQ(d.datasets[0].sql, QStringLiteral("SELECT 1 AS k\n\nWHERE 1 = {?a}"));
        ASSERT_EQ(d.details.size(), 1);
        ASSERT_EQ(d.details[0].row.elements.size(), 1);
        EXPECT_EQ(d.details[0].row.elements[0].sourceLine, 14);
        EXPECT_EQ(failureOf(QByteArray(bytes).append("[PageHeadr]")),
                  QStringLiteral("t.rpt, line 15: unknown section [PageHeadr]."));
    }
    QFile shipped(shippedFile(QStringLiteral("reports/rt_Certificate.rpt")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray own = shipped.readAll();
    // The shipped file must contain line feeds, or the conversion below would change nothing.
    ASSERT_TRUE(own.contains('\n'));
    const ReportDefinition want = parseReport(own, QStringLiteral("/tmp/c.rpt"));
    // CR LF is turned into LF first, so each line end becomes one CR rather than two, which would
    // add blank lines.
    const ReportDefinition cr =
        parseReport(QByteArray(own).replace("\r\n", "\n").replace('\n', '\r'), QStringLiteral("/tmp/c.rpt"));
    ASSERT_EQ(cr.datasets.size(), want.datasets.size());
    for (int i = 0; i < want.datasets.size(); ++i) EXPECT_EQ(cr.datasets[i].sql, want.datasets[i].sql);
    ASSERT_EQ(cr.details.size(), want.details.size());
    EXPECT_EQ(cr.details.last().row.elements.size(), want.details.last().row.elements.size());
    // Equal footer lines show that the line count after CR-only conversion matches the original's.
    EXPECT_EQ(cr.reportFooter.sourceLine, want.reportFooter.sourceLine);
}

TEST(ReportFile, ShippedReportsAreRead) {
    // ADD_FAILURE does not stop the loop, so every shipped report is tried and each failure is
    // shown with its message.
    for (const QString name :
         {QStringLiteral("TSL Field Calibration Worksheet.rpt"), QStringLiteral("TSL Field Calibration Worksheet (Transducer).rpt"),
          QStringLiteral("reports/rt_Certificate.rpt"), QStringLiteral("reports/rt_Results.rpt"),
          QStringLiteral("reports/AssetList.rpt")}) {
        try {
            loadReportFile(shippedFile(name));
        } catch (const ReportFailure& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    }
}
