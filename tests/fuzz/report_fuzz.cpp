// The report file's reader on any bytes, and the layout of every report it
// reads: each dataset gives a few rows of values of every kind (numbers,
// dates, time stamps, ISO date texts, texts, nulls) under the names of every
// column the report asks for, and each page is laid out and its text taken.
#include "fuzz_driver.h"

#include "platform/failure.h"
#include "platform/rowset.h"
#include "reports/report_data.h"
#include "reports/report_definition.h"
#include "reports/report_layout.h"

#include <QDateTime>
#include <QSet>

#include <cstdio>
#include <cstdlib>

using namespace tsl;
using namespace tsl::reports;

TSL_FUZZ_INITIALIZE

namespace {

void addColumn(QSet<QString>& names, const FieldRef& f) {
    if (f.kind == FieldRef::Column && !f.key.isEmpty()) names.insert(f.key);
}

void addColumns(QSet<QString>& names, const Band& band) {
    addColumn(names, band.when.field);
    for (const Element& e : band.elements) {
        addColumn(names, e.when.field);
        for (const Template::Part& p : e.content.parts)
            if (p.isField) addColumn(names, p.field);
    }
}

// The same few rows for every statement, under every column name the report
// uses, until a bound on all rows given is reached (a chain of child
// datasets multiplies them).
class FuzzSource : public RowSource {
public:
    explicit FuzzSource(QStringList columns) : columns_(std::move(columns)) {}

    platform::RowSet select(const QString&, const QVariantList&) override {
        platform::RowSet rs(columns_);
        for (int r = 0; r < 3 && given_ < 600; ++r, ++given_) {
            platform::RowSet::Row row;
            for (int c = 0; c < columns_.size(); ++c) row << value(r * 7 + c);
            rs.appendRow(row);
        }
        return rs;
    }
    QString viewName(const QString& view) override { return QStringLiteral("zv.") + view; }

    static QVariant value(int n) {
        switch (n % 9) {
        case 0: return n;
        case 1: return 10.0 / 3 + n;
        case 2: return QDate(2026, 12, 1 + n % 28);
        case 3: return QDateTime(QDate(2026, 2, 1 + n % 28), QTime(n % 24, 5));
        case 4: return QStringLiteral("2026-05-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
        case 5: return QStringLiteral("2026-05-01 13:45:00");
        case 6: return QVariant();
        case 7: return QStringLiteral("Ohm Ω µA, ä line\nbreak");
        default: return QString(40 + n % 50, QLatin1Char('W'));
        }
    }

private:
    QStringList columns_;
    int given_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = tsl::fuzz::bytesOf(data, size);
    try {
        // A folder that does not exist: an image the file names is refused
        // as missing, and nothing is read from the machine.
        const ReportDefinition def = parseReport(bytes, QStringLiteral("/nonexistent-tessaly-fuzz/fuzz.rpt"));
        QSet<QString> names;
        for (const Band* b : {&def.reportHeader, &def.pageHeader, &def.pageFooter, &def.reportFooter})
            addColumns(names, *b);
        for (const Detail& d : def.details) {
            addColumn(names, d.groupBy);
            for (const Band* b : {&d.header, &d.groupHeader, &d.row, &d.groupFooter, &d.footer}) addColumns(names, *b);
        }
        for (const Dataset& ds : def.datasets) {
            const CompiledSql sql = compileDataset(def, ds, [](const QString& v) { return v; });
            for (const BindRef& b : sql.binds)
                if (!b.isParameter && !b.column.key.isEmpty()) names.insert(b.column.key);
        }
        QStringList columns(names.begin(), names.end());
        columns.sort();
        QVariantList parameters;
        for (int i = 0; i < def.parameters.size(); ++i) parameters << FuzzSource::value(i * 2 + 4);
        FuzzSource source(columns);
        const LaidOutReport laid =
            layoutReport(def, parameters, source, QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        const int pages = laid.pageCount();
        for (int p = 0; p < pages && p < 12; ++p) {
            laid.pageItems(p);
            laid.pageText(p);
        }
        if (pages <= 12) laid.overflows();
        if (std::getenv("TESSALY_FUZZ_VERBOSE")) std::fprintf(stderr, "laid out: %d pages\n", pages);
    } catch (const platform::Failure& e) {
        // A file refused, or a field no dataset has: said with a message.
        if (std::getenv("TESSALY_FUZZ_VERBOSE")) std::fprintf(stderr, "refused: %s\n", qPrintable(e.description()));
    }
    return 0;
}
