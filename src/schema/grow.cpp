#include "schema/grow.h"

#include "platform/database.h"
#include "schema/own_tables.h"

#include <QStringList>
#include <QUuid>

#include <vector>

namespace tsl::schema {

using platform::Database;
using platform::DbException;

namespace {

// Rows go in statements of many rows each, prepared once for a full batch
// (the engine parses it a single time) and run again for every batch; the
// rest goes through one statement of its own. Under 999 values a statement,
// which every SQLite build takes.
class BulkInsert {
public:
    BulkInsert(Database& db, const QString& table, const QStringList& columns)
        : db_(db), columns_(columns), rowsPer_(std::max(1, 900 / int(columns.size()))) {
        head_ = QStringLiteral("INSERT INTO zv.%1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    }

    void add(const QVariantList& row) {
        pending_ << row;
        if (++pendingRows_ < rowsPer_) return;
        runs_.push_back(std::move(pending_));
        pending_ = {};
        pendingRows_ = 0;
        if (runs_.size() >= 64) flushRuns();
    }

    qint64 finish() {
        flushRuns();
        if (pendingRows_ > 0) {
            db_.exec(statement(pendingRows_), pending_);
            written_ += pendingRows_;
            pending_ = {};
            pendingRows_ = 0;
        }
        return written_;
    }

private:
    QString statement(int rows) const {
        QStringList marks;
        for (qsizetype i = 0; i < columns_.size(); ++i) marks << QStringLiteral("?");
        const QString tuple = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        QStringList tuples;
        for (int r = 0; r < rows; ++r) tuples << tuple;
        return head_ + tuples.join(QStringLiteral(", "));
    }

    void flushRuns() {
        if (runs_.empty()) return;
        if (full_.isEmpty()) full_ = statement(rowsPer_);
        db_.execMany(full_, runs_);
        written_ += qint64(runs_.size()) * rowsPer_;
        runs_.clear();
    }

    Database& db_;
    QStringList columns_;
    int rowsPer_;
    QString head_, full_;
    QVariantList pending_;
    int pendingRows_ = 0;
    std::vector<QVariantList> runs_;
    qint64 written_ = 0;
};

QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString newKey() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

// The codes of the added assets, as the demo's: mostly EAST and WEST in
// their usual spelling, some in another, standards, and a few without a code.
QVariant segregationOf(int n) {
    switch (n % 20) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: return QStringLiteral("EAST");
    case 7: case 8: case 9: case 10: case 11: case 12: return QStringLiteral("WEST");
    case 13: case 14: return QStringLiteral("STD");
    case 15: return QStringLiteral("east");
    case 16: return QStringLiteral("West");
    case 17: return QStringLiteral("std");
    case 18: return QStringLiteral("EAST");
    default: return QVariant();
    }
}

struct Model {
    const char* mfr;
    const char* model;
    const char* desc;
};
const Model kModels[] = {
    {"Fluke", "87V", "Digital multimeter"},       {"Keithley", "2000", "Bench multimeter"},
    {"Tektronix", "TBS1052B", "Oscilloscope"},    {"Wika", "CPG1500", "Pressure gauge"},
    {"Omega", "HH506RA", "Thermometer"},          {"Vaisala", "HM40", "Humidity meter"},
    {"Mitutoyo", "500-196", "Caliper"},           {"Druck", "DPI 620", "Pressure calibrator"},
};
constexpr int kModelCount = int(sizeof(kModels) / sizeof(kModels[0]));

int countOf(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM zv.") + table).toInt();
}

void growDatasheets(Database& db, int add, GrowthCounts& out) {
    if (add <= 0) return;
    const platform::RowSet sources =
        db.select(QStringLiteral("SELECT Datasheet_ID, DatasheetName FROM zv.tsl_DatasheetMgr ORDER BY DatasheetName"));
    if (sources.rowCount() == 0)
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("There is no datasheet to copy: create the demo datasheets first."));
    const platform::Dialect& d = db.dialect();
    QStringList headerCols, detailCols;
    for (const QString& c : ownColumnNames(OwnTable::DatasheetMgr))
        if (c.compare(QLatin1String("DatasheetName"), Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("Datasheet_ID"), Qt::CaseInsensitive) != 0)
            headerCols << d.quoteIdent(c);
    for (const QString& c : ownColumnNames(OwnTable::DatasheetDetails))
        if (c.compare(QLatin1String("Datasheet_ID"), Qt::CaseInsensitive) != 0) detailCols << d.quoteIdent(c);
    const QString header = QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, %1) "
                                          "SELECT ?, ?, %1 FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?")
                               .arg(headerCols.join(QStringLiteral(", ")));
    const QString steps = QStringLiteral("INSERT INTO zv.tsl_DatasheetDetails (Datasheet_ID, %1) "
                                         "SELECT ?, %1 FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ?")
                              .arg(detailCols.join(QStringLiteral(", ")));
    // Numbers go on from the datasheets there are, so names stay unique
    // across runs.
    const int first = countOf(db, QStringLiteral("tsl_DatasheetMgr"));
    std::vector<QVariantList> headers, details;
    headers.reserve(size_t(add));
    details.reserve(size_t(add));
    for (int i = 0; i < add; ++i) {
        const int s = i % sources.rowCount();
        const QString sourceKey = sources.value(s, 0).toString();
        const QString name = QStringLiteral("GR%1 %2")
                                 .arg(first + i, 6, 10, QLatin1Char('0'))
                                 .arg(sources.value(s, 1).toString())
                                 .left(64);
        const QString key = QUuid::createUuid().toString().toUpper();
        headers.push_back({name, key, sourceKey});
        details.push_back({key, sourceKey});
    }
    db.execMany(header, headers);
    db.execMany(steps, details);
    out.datasheets = add;
}

} // namespace

GrowthCounts growDemo(Database& db, const GrowthSize& size, const QDate& today) {
    GrowthCounts out;
    auto tx = db.begin();

    const int assetsThere = countOf(db, QStringLiteral("inventory"));
    const int calibrationsThere = countOf(db, QStringLiteral("calibration"));
    const int addAssets = std::max(0, size.assets - assetsThere);
    const int addCalibrations = std::max(0, size.calibrations - calibrationsThere);
    const int hibernatedThere = db.scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE C2323 = 'I' "
                                                         "AND C2363 = 'h' AND cdsrc = 'tsl'"))
                                    .toInt();
    const int hibernated = std::max(0, size.hibernated - hibernatedThere);
    if (hibernated > addCalibrations || hibernated > std::max(size.assets, assetsThere))
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("%1 hibernated calibrations need at least as many added calibration records "
                                         "and assets.")
                              .arg(hibernated));

    if (db.tableExists(QStringLiteral("tsl_DatasheetMgr")))
        growDatasheets(db, size.datasheets - countOf(db, QStringLiteral("tsl_DatasheetMgr")), out);
    else if (size.datasheets > 0)
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("Datasheets need Tessaly's own tables: create them first."));

    // The customers the assets name (the demo's two).
    for (const auto& [ktag, name] : {std::pair{"K1", "Eastern Instruments Ltd"}, std::pair{"K2", "Western Process Co."}})
        db.exec(QStringLiteral("INSERT INTO zv.customers (ktag, K4601) SELECT ?, ? FROM zv.dummy "
                               "WHERE NOT EXISTS (SELECT 1 FROM zv.customers WHERE ktag = ?)"),
                {QString::fromLatin1(ktag), QString::fromLatin1(name), QString::fromLatin1(ktag)});

    // Two of three assets name a datasheet as their default.
    QStringList datasheetNames;
    if (db.tableExists(QStringLiteral("tsl_DatasheetMgr"))) {
        const platform::RowSet names =
            db.select(QStringLiteral("SELECT DatasheetName FROM zv.tsl_DatasheetMgr ORDER BY DatasheetName"));
        for (int r = 0; r < names.rowCount(); ++r) datasheetNames << names.value(r, 0).toString();
    }

    {
        BulkInsert assets(db, QStringLiteral("inventory"),
                          {"mtag", "I4201", "I4202", "I4203", "I4204", "I4206", "I4228", "I4229", "I4240", "I4241",
                           "I4299", "ktag"});
        for (int i = 0; i < addAssets; ++i) {
            const int n = assetsThere + i;
            const QString number = QStringLiteral("GR-%1").arg(n, 7, 10, QLatin1Char('0'));
            const Model& m = kModels[n % kModelCount];
            const QVariant seg = segregationOf(n);
            const QString code = seg.toString().toUpper();
            assets.add({QStringLiteral("MGR%1").arg(n, 7, 10, QLatin1Char('0')), number, QString::fromLatin1(m.mfr),
                        QString::fromLatin1(m.model), QString::fromLatin1(m.desc),
                        QStringLiteral("SN%1").arg(n, 8, 10, QLatin1Char('0')), QStringLiteral("M"), 12, seg,
                        !datasheetNames.isEmpty() && n % 3 != 0 ? QVariant(datasheetNames[n % datasheetNames.size()])
                                                                 : QVariant(),
                        n % 50 == 49 ? QStringLiteral("I") : QStringLiteral("A"),
                        code == QLatin1String("EAST")   ? QVariant(QStringLiteral("K1"))
                        : code == QLatin1String("WEST") ? QVariant(QStringLiteral("K2"))
                                                        : QVariant()});
        }
        out.assets = int(assets.finish());
    }
    if (addCalibrations == 0) {
        tx.commit();
        return out;
    }

    // Every asset, in a fixed order: the records go round them.
    QStringList mtags;
    {
        const platform::RowSet all = db.select(QStringLiteral("SELECT mtag FROM zv.inventory ORDER BY mtag"));
        for (int r = 0; r < all.rowCount(); ++r) mtags << all.value(r, 0).toString();
    }
    if (mtags.isEmpty()) throw DbException(DbException::Kind::Other, QStringLiteral("There are no assets."));
    // The standard every added record names as used.
    const QVariant standard = db.scalar(QStringLiteral("SELECT min(mtag) FROM zv.inventory WHERE I4240 = 'STD'"));

    BulkInsert calibrations(db, QStringLiteral("calibration"),
                            {"ctag", "mtag", "C2301", "C2333", "C2323", "C2303", "C2302", "C2331", "C2320", "C2321",
                             "C2307", "C2308", "C2311", "C2312", "C2324", "C2363", "cdsrc"});
    BulkInsert standards(db, QStringLiteral("standards"), {"mtag", "ctag", "C2430"});
    BulkInsert results(db, QStringLiteral("results"),
                       {"row_num", "test_step", "test_desc", "nominal", "uut_ind", "test_status", "fsc", "result_type",
                        "nominal_u", "uut_ind_u", "mtag", "ctag"});
    const int firstHibernated = addCalibrations - hibernated;
    for (int k = 0; k < addCalibrations; ++k) {
        // The hibernated ones are the last records, each of an asset of its
        // own (consecutive positions round the assets), dated today: the
        // newest, so the asset's current record.
        const int slot = (calibrationsThere + k) % int(mtags.size());
        const QString mtag = mtags[slot];
        const QString ctag = newKey();
        const bool hib = k >= firstHibernated;
        const QDate date = hib ? today : today.addDays(-1 - (k * 7) % 1800);
        const QString time = QStringLiteral("%1:%2:00").arg(8 + k % 9, 2, 10, QLatin1Char('0')).arg(k % 60, 2, 10, QLatin1Char('0'));
        const bool passed = k % 11 != 0;
        const QVariant datasheet =
            datasheetNames.isEmpty() ? QVariant() : QVariant(datasheetNames[k % datasheetNames.size()]);
        calibrations.add({ctag, mtag, ymd(date), time,
                          hib ? QStringLiteral("I") : passed ? QStringLiteral("Y") : QStringLiteral("N"),
                          hib ? QVariant() : QVariant(ymd(passed ? date.addMonths(12) : date)), 12, QStringLiteral("M"),
                          datasheet, datasheet.isNull() ? QVariant() : QVariant(QStringLiteral("1.0")),
                          QStringLiteral("tech"), QStringLiteral("AS-FOUND"), QStringLiteral("21.5"),
                          QStringLiteral("45"), 0.5, hib ? QVariant(QStringLiteral("h")) : QVariant(),
                          hib || !datasheet.isNull() ? QStringLiteral("tsl") : QStringLiteral("ZV")});
        if (!standard.isNull() && !hib) standards.add({mtag, ctag, standard});
        for (int r = 0; r < size.resultsPerCalibration; ++r) {
            const double nominal = 10.0 / (1 + r % 4);
            results.add({r, QString::number(r + 1), QStringLiteral("DC Volts %1 V").arg(nominal),
                         QString::number(nominal, 'f', 4), QString::number(nominal * (1 + 0.0001 * (k % 7)), 'f', 4),
                         QStringLiteral("Pass"), QStringLiteral(">pass<"), QStringLiteral("Numeric"),
                         QStringLiteral("V"), QStringLiteral("V"), mtag, ctag});
        }
    }
    out.calibrations = int(calibrations.finish());
    out.hibernated = hibernated;
    out.standards = int(standards.finish());
    out.results = results.finish();
    tx.commit();
    return out;
}

} // namespace tsl::schema
