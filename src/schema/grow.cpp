#include "schema/grow.h"

#include "platform/database.h"
#include "schema/own_tables.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <map>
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

// A datasheet's steps as stored, in order: the values of `columns`.
std::vector<QVariantList> stepsOf(Database& db, const QString& key, const QStringList& columns) {
    const platform::RowSet rows =
        db.select(QStringLiteral("SELECT %1 FROM zv.tsl_DatasheetDetails WHERE Datasheet_ID = ? ORDER BY %2")
                      .arg(columns.join(QStringLiteral(", ")), db.dialect().quoteIdent(QStringLiteral("Row"))),
                  {key});
    std::vector<QVariantList> out;
    out.reserve(size_t(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList v;
        for (int c = 0; c < rows.columnCount(); ++c) v << rows.value(r, c);
        out.push_back(std::move(v));
    }
    return out;
}

// Copies of the datasheets there are (the demo's), named on from the number
// of datasheets there. With `stepsPer`, each copy has that many steps: its
// source's steps over and over, in order, numbered on (a laboratory's
// datasheets run to many more steps than the demo's eight or nine); without,
// exactly its source's steps.
void growDatasheets(Database& db, int add, int stepsPer, GrowthCounts& out) {
    if (add <= 0) return;
    const platform::RowSet sources =
        db.select(QStringLiteral("SELECT Datasheet_ID, DatasheetName FROM zv.tsl_DatasheetMgr ORDER BY DatasheetName"));
    if (sources.rowCount() == 0)
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("There is no datasheet to copy: create the demo datasheets first."));
    const platform::Dialect& d = db.dialect();
    QStringList headerCols, detailCols, detailNames;
    for (const QString& c : ownColumnNames(OwnTable::DatasheetMgr))
        if (c.compare(QLatin1String("DatasheetName"), Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("Datasheet_ID"), Qt::CaseInsensitive) != 0)
            headerCols << d.quoteIdent(c);
    for (const QString& c : ownColumnNames(OwnTable::DatasheetDetails))
        if (c.compare(QLatin1String("Datasheet_ID"), Qt::CaseInsensitive) != 0) {
            detailCols << d.quoteIdent(c);
            detailNames << c;
        }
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
    std::vector<std::pair<QString, QString>> made;   // new key, source key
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
        made.emplace_back(key, sourceKey);
    }
    db.execMany(header, headers);
    out.datasheets = add;
    if (stepsPer <= 0) {
        db.execMany(steps, details);
        return;
    }
    const qsizetype rowAt = detailNames.indexOf(QStringLiteral("Row"));
    const qsizetype stepAt = detailNames.indexOf(QStringLiteral("Test_Step"));
    std::map<QString, std::vector<QVariantList>> sourceSteps;
    BulkInsert rows(db, QStringLiteral("tsl_DatasheetDetails"), QStringList{QStringLiteral("Datasheet_ID")} + detailCols);
    for (const auto& [key, sourceKey] : made) {
        auto found = sourceSteps.find(sourceKey);
        if (found == sourceSteps.end()) found = sourceSteps.emplace(sourceKey, stepsOf(db, sourceKey, detailCols)).first;
        const std::vector<QVariantList>& from = found->second;
        if (from.empty()) continue;   // a datasheet without steps stays one
        const int firstRow = from.front()[rowAt].toInt();
        int number = 0;
        for (int n = 0; n < stepsPer; ++n) {
            QVariantList v = from[size_t(n) % from.size()];
            v[rowAt] = firstRow + n;
            // A numbered step is numbered on; labels and blank lines keep their text.
            bool numbered = false;
            const int own = v[stepAt].toString().trimmed().toInt(&numbered);
            if (numbered && own > 0) v[stepAt] = QString::number(++number);
            v.prepend(key);
            rows.add(v);
        }
    }
    out.steps = rows.finish();
}

} // namespace

namespace {

// The asset's standards: a few active standards (code STD, so that every
// segregation sees them), of the grown assets when there are some. They take
// no records of the round: each has records of its own, the newest passed
// and due after today, so that every record naming it names a standard in
// calibration, as in a laboratory.
constexpr int kStandards = 4;
constexpr int kStandardRecords = 3;   // yearly records of each, the newest a month ago

QStringList standardPool(Database& db) {
    const QString sql = QStringLiteral("SELECT mtag FROM zv.inventory WHERE upper(I4240) = 'STD' AND I4299 = 'A' %1 "
                                       "ORDER BY mtag");
    platform::RowSet rows = db.select(sql.arg(QStringLiteral("AND mtag LIKE 'MGR%'")));
    if (rows.rowCount() == 0) rows = db.select(sql.arg(QString()));
    QStringList out;
    for (int r = 0; r < rows.rowCount() && r < kStandards; ++r) out << rows.value(r, 0).toString();
    return out;
}

// Whether the standard's current record passed and is due today or later.
bool inCalibration(Database& db, const QString& mtag, const QDate& today) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM zv.calibration WHERE mtag = ? AND C2339 = 1 "
                                    "AND upper(C2323) = 'Y' AND C2303 >= ?"),
                     {mtag, ymd(today)})
               .toInt() > 0;
}

// The steps of a datasheet as a calibration's rows show them (by name).
struct Step {
    QVariant step, desc, nominal, units;
    int type = 0;
};

std::vector<Step> datasheetSteps(Database& db, const QString& name) {
    const platform::Dialect& d = db.dialect();
    const platform::RowSet rows = db.select(
        QStringLiteral("SELECT s.Test_Step, s.Test_Desc, s.Nominal, s.Units, s.Test_Type FROM zv.tsl_DatasheetDetails s "
                       "JOIN zv.tsl_DatasheetMgr m ON m.Datasheet_ID = s.Datasheet_ID WHERE m.DatasheetName = ? "
                       "ORDER BY s.%1")
            .arg(d.quoteIdent(QStringLiteral("Row"))),
        {name});
    std::vector<Step> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.push_back({rows.value(r, 0), rows.value(r, 1), rows.value(r, 2), rows.value(r, 3), rows.value(r, 4).toInt()});
    return out;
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
        growDatasheets(db, size.datasheets - countOf(db, QStringLiteral("tsl_DatasheetMgr")), size.stepsPerDatasheet,
                       out);
    else if (size.datasheets > 0)
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("Datasheets need Tessaly's own tables: create them first."));

    // The customers the assets name (the demo's two).
    for (const auto& [ktag, name] : {std::pair{"K1", "Eastern Instruments Ltd"}, std::pair{"K2", "Western Process Co."}})
        db.exec(QStringLiteral("INSERT INTO zv.customers (ktag, K4601) SELECT ?, ? FROM zv.dummy "
                               "WHERE NOT EXISTS (SELECT 1 FROM zv.customers WHERE ktag = ?)"),
                {QString::fromLatin1(ktag), QString::fromLatin1(name), QString::fromLatin1(ktag)});

    // The datasheets the assets and records name: those that may be used
    // (approved), so that a record's datasheet opens in the calibration
    // window; two of three assets name one as their default.
    QStringList datasheetNames;
    if (db.tableExists(QStringLiteral("tsl_DatasheetMgr"))) {
        const platform::RowSet names = db.select(
            QStringLiteral("SELECT DatasheetName FROM zv.tsl_DatasheetMgr WHERE Approved = 1 ORDER BY DatasheetName"));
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

    const QStringList standards = standardPool(db);
    // Every record lies in the past, as in a laboratory: a calibration
    // resumed and saved today is then newer than its hibernation, which
    // gives way to it. The hibernations are yesterday's, the other records
    // older still.
    const QDate hibernatedOn = today.addDays(-1);
    // Every other asset without a hibernated calibration, in a fixed order:
    // the records go round them (a newer record would end a hibernation).
    // The hibernated ones go to those that are active, have a segregation
    // code (so that a technician of it can resume them) and no record dated
    // on the hibernations' day or later (so that the hibernation is their
    // current record).
    QStringList mtags, forHibernation;
    {
        const platform::RowSet all = db.select(QStringLiteral(
            "SELECT i.mtag, CASE WHEN i.I4299 = 'A' AND i.I4240 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
            "zv.calibration n WHERE n.mtag = i.mtag AND n.C2301 >= ?) THEN 1 ELSE 0 END FROM zv.inventory i "
            "WHERE NOT EXISTS (SELECT 1 FROM zv.calibration h WHERE h.mtag = i.mtag AND h.C2323 = 'I') "
            "ORDER BY i.mtag"),
            {ymd(hibernatedOn)});
        for (int r = 0; r < all.rowCount(); ++r) {
            const QString mtag = all.value(r, 0).toString();
            if (standards.contains(mtag)) continue;
            mtags << mtag;
            if (all.value(r, 1).toInt() == 1) forHibernation << mtag;
        }
    }
    if (mtags.isEmpty()) throw DbException(DbException::Kind::Other, QStringLiteral("There are no assets."));
    if (hibernated > forHibernation.size())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("%1 hibernated calibrations need as many active assets with a segregation "
                                         "code and no hibernation; there are %2.")
                              .arg(hibernated)
                              .arg(forHibernation.size()));

    BulkInsert calibrations(db, QStringLiteral("calibration"),
                            {"ctag", "mtag", "C2301", "C2333", "C2323", "C2303", "C2302", "C2331", "C2320", "C2321",
                             "C2307", "C2308", "C2311", "C2312", "C2324", "C2363", "cdsrc"});
    BulkInsert standardRows(db, QStringLiteral("standards"), {"mtag", "ctag", "C2430"});
    BulkInsert results(db, QStringLiteral("results"),
                       {"row_num", "test_step", "test_desc", "nominal", "uut_ind", "test_status", "fsc", "result_type",
                        "nominal_u", "uut_ind_u", "mtag", "ctag"});
    auto addResults = [&](const QString& mtag, const QString& ctag, int k) {
        for (int r = 0; r < size.resultsPerCalibration; ++r) {
            const double nominal = 10.0 / (1 + r % 4);
            results.add({r, QString::number(r + 1), QStringLiteral("DC Volts %1 V").arg(nominal),
                         QString::number(nominal, 'f', 4), QString::number(nominal * (1 + 0.0001 * (k % 7)), 'f', 4),
                         QStringLiteral("Pass"), QStringLiteral(">pass<"), QStringLiteral("Numeric"),
                         QStringLiteral("V"), QStringLiteral("V"), mtag, ctag});
        }
    };
    auto record = [&](const QString& ctag, const QString& mtag, const QDate& date, const QString& time,
                      const QString& result, const QVariant& due, const QVariant& datasheet, bool hib) {
        calibrations.add({ctag, mtag, ymd(date), time, result, due, 12, QStringLiteral("M"), datasheet,
                          datasheet.isNull() ? QVariant() : QVariant(QStringLiteral("1.0")), QStringLiteral("tech"),
                          QStringLiteral("AS-FOUND"), QStringLiteral("21.5"), QStringLiteral("45"), 0.5,
                          hib ? QVariant(QStringLiteral("h")) : QVariant(),
                          hib || !datasheet.isNull() ? QStringLiteral("tsl") : QStringLiteral("ZV")});
    };

    int added = 0;
    // The standards' own records first: yearly, passed, the newest a month
    // before today and due eleven months after it. Only standards not in
    // calibration get them, as many as the records to add leave room for.
    const int room = addCalibrations - hibernated;
    for (const QString& mtag : standards) {
        if (inCalibration(db, mtag, today)) continue;
        for (int y = 0; y < kStandardRecords && added < room; ++y) {
            const QString ctag = newKey();
            const QDate date = today.addDays(-30).addYears(-y);
            record(ctag, mtag, date, QStringLiteral("09:00:00"), QStringLiteral("Y"), ymd(date.addMonths(12)),
                   QVariant(), false);
            addResults(mtag, ctag, added);
            ++added;
        }
    }

    const int ordinary = addCalibrations - hibernated - added;
    for (int k = 0; k < ordinary + hibernated; ++k) {
        // The hibernated ones are the last records, each of an asset of its
        // own (consecutive positions round the assets that may take one),
        // dated yesterday: the newest, so the asset's current record.
        const bool hib = k >= ordinary;
        const QString mtag = hib ? forHibernation[(calibrationsThere + k - ordinary) % forHibernation.size()]
                                 : mtags[(calibrationsThere + k) % int(mtags.size())];
        const QString ctag = newKey();
        const QDate date = hib ? hibernatedOn : today.addDays(-2 - (k * 7) % 1800);
        const QString time = QStringLiteral("%1:%2:00").arg(8 + k % 9, 2, 10, QLatin1Char('0')).arg(k % 60, 2, 10, QLatin1Char('0'));
        const bool passed = k % 11 != 0;
        const QVariant datasheet =
            datasheetNames.isEmpty() ? QVariant() : QVariant(datasheetNames[k % datasheetNames.size()]);
        record(ctag, mtag, date, time,
               hib ? QStringLiteral("I") : passed ? QStringLiteral("Y") : QStringLiteral("N"),
               hib ? QVariant() : QVariant(ymd(passed ? date.addMonths(12) : date)), datasheet, hib);
        // Each record names the standard it was calibrated with, the
        // hibernated ones too (a resumed calibration lists them again).
        if (!standards.isEmpty()) standardRows.add({mtag, ctag, standards[k % standards.size()]});
        if (!hib || datasheet.isNull()) {
            addResults(mtag, ctag, k);
            continue;
        }
        // A hibernated calibration's rows are its datasheet's steps, the
        // first half read and passed, the rest still to do, as a technician
        // leaves them. A reading is stored as the program stores it: a
        // number step's the nominal value, a yes/no step's the answer that
        // passes ("Y", or "N" where Y fails), a check step's "Checked", an
        // enter-text step's the step's text.
        const std::vector<Step> steps = datasheetSteps(db, datasheet.toString());
        static const char* const fsc[] = {"", ">pass<", "<pass", ">pass", "Ypass", "Npass",
                                          "check", "label", "bold", "text"};
        for (size_t r = 0; r < steps.size(); ++r) {
            const Step& st = steps[r];
            const int type = std::clamp(st.type, 0, 9);
            const bool read = (type >= 1 && type <= 6) || type == 9;   // a step that takes a reading
            const bool done = read && r < (steps.size() + 1) / 2;
            const bool numeric = type >= 1 && type <= 3;
            QVariant reading;
            if (done)
                reading = type == 4   ? QVariant(QStringLiteral("Y"))
                          : type == 5 ? QVariant(QStringLiteral("N"))
                          : type == 6 ? QVariant(QStringLiteral("Checked"))
                                      : st.nominal;
            results.add({int(r), st.step, st.desc, st.nominal, reading,
                         !read ? QVariant() : done ? QStringLiteral("Pass") : QStringLiteral("Incomplete"),
                         type == 0 ? QVariant() : QVariant(QString::fromLatin1(fsc[type])),
                         numeric ? QStringLiteral("Numeric") : QStringLiteral("Text"), st.units,
                         done ? st.units : QVariant(), mtag, ctag});
        }
    }
    out.calibrations = int(calibrations.finish());
    out.hibernated = hibernated;
    out.standards = int(standardRows.finish());
    out.results = results.finish();
    tx.commit();
    return out;
}

} // namespace tsl::schema
