#include "schema/grow.h"

#include "platform/database.h"
#include "platform/number_mask.h"
#include "schema/own_tables.h"
#include "schema/result_row.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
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

// How far back the added records reach, in days.
constexpr int kDaysBack = 1800;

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
// exactly its source's steps. Each copy was saved at `saved` (a laboratory
// saved its datasheets before it calibrated with them).
void growDatasheets(Database& db, int add, int stepsPer, const QDateTime& saved, GrowthCounts& out) {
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
            c.compare(QLatin1String("Datasheet_ID"), Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("When_Created"), Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("When_Modified"), Qt::CaseInsensitive) != 0)
            headerCols << d.quoteIdent(c);
    for (const QString& c : ownColumnNames(OwnTable::DatasheetDetails))
        if (c.compare(QLatin1String("Datasheet_ID"), Qt::CaseInsensitive) != 0) {
            detailCols << d.quoteIdent(c);
            detailNames << c;
        }
    const QString header = QStringLiteral("INSERT INTO zv.tsl_DatasheetMgr (DatasheetName, Datasheet_ID, %1, %2, %3) "
                                          "SELECT ?, ?, ?, ?, %3 FROM zv.tsl_DatasheetMgr WHERE Datasheet_ID = ?")
                               .arg(d.quoteIdent(QStringLiteral("When_Created")),
                                    d.quoteIdent(QStringLiteral("When_Modified")), headerCols.join(QStringLiteral(", ")));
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
        headers.push_back({name, key, saved, saved, sourceKey});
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

// ---------------------------------------------------------------------------
// The result rows of a record, as the calibration window writes them for
// readings typed into the As-Found column (no As-Left readings, notes,
// averaging or actual values): the grower's readings take the program's
// rows, so that every window and report meets what it would meet after a
// technician's work. The rows are built by the same code as the window's
// save (schema/result_row.h), from the cells the worksheet would show; a
// test compares a grown hibernation with the window's, column by column.

// One step of a datasheet, its cells as the datasheet store reads them.
struct Step {
    QVariant label, desc, nominal, units, low, high, resolution, tur, uncertainty, input, inputUnits;
    int type = 0;
};

// A datasheet that records are made with.
struct Sheet {
    QVariant version;
    bool measures = true;     // UUTMeasures
    bool transducer = false;  // DataSheet_Type 1
    std::vector<Step> steps;
};

bool isNumericType(int type) { return type >= 1 && type <= 3; }

// A stored number, "," read as "." as the store reads it.
QVariant pointForm(const QVariant& v) {
    if (v.isNull()) return {};
    return v.toString().replace(QLatin1Char(','), QLatin1Char('.'));
}

// A cell's text as the worksheet gives it: none for an empty cell.
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

std::optional<double> numberOf(const QString& t) {
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// The decimal places of a step's readings, when it has a number of them.
std::optional<int> placesOf(const QString& resolution) {
    const std::optional<double> n = numberOf(resolution);
    if (!n || *n <= 0) return std::nullopt;
    return platform::boundedPlaces(*n);
}

// The display mask of a step's numbers: its decimal places, else the form
// of its low limit.
QString maskOf(const QString& resolution, const QString& low) {
    if (const std::optional<int> places = placesOf(resolution))
        return QStringLiteral("0.") + QString(*places, QLatin1Char('0'));
    QString mask;
    if (resolution.isEmpty()) {
        mask = QStringLiteral("###0.0####");
    } else if (resolution == QLatin1String("0")) {
        mask = QStringLiteral("#######0");
    } else {
        bool afterPoint = false;
        for (const QChar c : low) {
            if (c == QLatin1Char('-')) continue;
            if (c.isDigit() && c.unicode() < 128) {
                mask += afterPoint ? QLatin1Char('0') : QLatin1Char('#');
            } else {
                if (c == QLatin1Char('.')) afterPoint = true;
                mask += c;
            }
        }
    }
    if (mask.startsWith(QLatin1Char('.'))) mask.prepend(QLatin1Char('0'));
    return mask;
}

// A number typed at a step's decimal places, as the worksheet keeps it.
QString typedAtPlaces(double value, const QString& resolution) {
    const std::optional<int> places = placesOf(resolution);
    return places ? QString::number(value, 'f', *places) : QString::number(value, 'g', 15);
}

// A stored number, exactly, as the worksheet judges it.
std::optional<platform::Decimal> exactOf(const QString& t) { return platform::Decimal::read(t); }

// The limits a numeric step judges a reading against (none: the step lacks one).
struct Limits {
    std::optional<platform::Decimal> low, high;
};
Limits limitsOf(const Step& st) {
    const QString low = textOf(st.low), high = textOf(st.high);
    Limits l;
    if (st.type == 1 || st.type == 3) l.low = exactOf(low);
    if (st.type == 1) l.high = exactOf(high);
    if (st.type == 2) l.high = st.high.isNull() ? exactOf(low) : exactOf(high);
    return l;
}

// Whether a reading passes its step whatever the laboratory's rule at a
// limit (strictly inside, on the exact numbers the worksheet judges).
bool passesStrictly(const Step& st, const platform::Decimal& r) {
    const Limits l = limitsOf(st);
    switch (st.type) {
    case 1: return l.low && l.high && *l.low < r && r < *l.high;
    case 2: return l.high && r < *l.high;
    case 3: return l.low && r > *l.low;
    default: return false;
    }
}

// What the worksheet judged a reading: "pass", "fail", "checked" or nothing.
QString markOf(const Step& st, const QString& reading) {
    if (reading.isEmpty()) return {};
    switch (st.type) {
    case 1: case 2: case 3: {
        const std::optional<platform::Decimal> r = exactOf(reading);
        return r && passesStrictly(st, *r) ? QStringLiteral("pass") : QStringLiteral("fail");
    }
    case 4: return reading.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ? QStringLiteral("pass")
                                                                                 : QStringLiteral("fail");
    case 5: return reading.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ? QStringLiteral("fail")
                                                                                 : QStringLiteral("pass");
    case 6: return QStringLiteral("checked");
    default: return {};
    }
}

// The row of one step and its As-Found reading (empty: not read), as the
// window writes it: the worksheet shows the step's cells as the datasheet
// store reads them. Readings here are never on a limit's edge: a failed
// number is well outside, a passed one inside by less than 0.4 of its
// tolerance.
ResultRow resultRow(const Step& st, const Sheet& sheet, const QString& reading, int rowNum, const QString& mtag,
                    const QString& ctag) {
    const int type = st.type;
    const bool numeric = isNumericType(type);
    StepCells cells;
    cells.type = type;
    cells.label = st.label.isNull() ? QString(QLatin1String("")) : st.label.toString();
    if (!st.desc.isNull()) cells.desc = st.desc.toString();
    cells.units = textOf(st.units);
    if (!st.nominal.isNull()) {
        cells.nominal = st.nominal.toString();
        cells.testValue = *cells.nominal;
        if (!st.units.isNull()) cells.testValue += QLatin1Char(' ') + cells.units;
    } else if (!st.units.isNull()) {
        cells.testValue = QLatin1Char(' ') + cells.units;
    }
    // The worksheet's cells: the actual value of a number step is its
    // nominal; a low limit shows for the steps that have one, a high limit
    // too, an upper-limit step's being its low limit when it has no other.
    if (numeric) cells.actual = textOf(st.nominal);
    if (type == 1 || type == 3) cells.low = textOf(st.low);
    if (type == 1 || type == 2) cells.high = type == 2 && st.high.isNull() ? textOf(st.low) : textOf(st.high);
    cells.resolution = textOf(st.resolution);
    cells.mask = maskOf(cells.resolution, cells.low);
    cells.input = textOf(st.input);
    cells.inputUnits = textOf(st.inputUnits);
    if (!st.tur.isNull()) cells.tur = st.tur.toString();
    if (!st.uncertainty.isNull()) cells.uncertainty = st.uncertainty.toString();

    StepReading found;
    found.text = reading;
    found.mark = markOf(st, reading);
    if (type == 1) found.number = exactOf(reading);

    UnitRules rules;
    rules.measures = sheet.measures;
    rules.transducer = sheet.transducer;
    StepRows rows = stepRows(cells, found, StepReading{}, false, rules);
    finishRow(rows.found, rowNum, QString(), 0, QString(), mtag, ctag);
    return rows.found;
}

// The reading a technician leaves for a step of a hibernated calibration:
// a number step's nominal at its decimal places (when it passes inside its
// limits; a step whose nominal does not is left for later), the answer
// that passes a yes/no step ("Y", or "N" where Y fails), a check step's
// "Checked", a short text for an enter-text step.
QString hibernatedReading(const Step& st) {
    switch (st.type) {
    case 1: case 2: case 3: {
        const std::optional<double> n = numberOf(textOf(st.nominal));
        const std::optional<platform::Decimal> exact = exactOf(textOf(st.nominal));
        return n && exact && passesStrictly(st, *exact) ? typedAtPlaces(*n, textOf(st.resolution)) : QString();
    }
    case 4: return QStringLiteral("Y");
    case 5: return QStringLiteral("N");
    case 6: return QStringLiteral("Checked");
    case 9: return QStringLiteral("OK");
    default: return {};
    }
}

bool takesReading(int type) { return (type >= 1 && type <= 6) || type == 9; }

// The datasheets records are made with, by name, read once each.
class Sheets {
public:
    explicit Sheets(Database& db) : db_(db) {}
    const Sheet& operator()(const QString& name) {
        auto found = sheets_.find(name);
        if (found != sheets_.end()) return found->second;
        Sheet sheet;
        const platform::RowSet head = db_.select(
            QStringLiteral("SELECT Version, UUTMeasures, DataSheet_Type FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?"),
            {name});
        if (!head.isEmpty()) {
            sheet.version = head.value(0, 0);
            sheet.measures = head.value(0, 1).isNull() || head.value(0, 1).toInt() != 0;
            sheet.transducer = head.value(0, 2).toInt() == 1;
        }
        const platform::RowSet rows = db_.select(
            QStringLiteral("SELECT s.Test_Step, s.Test_Desc, s.Nominal, s.Units, s.Test_Type, s.Low_Limit, s.High_Limit, "
                           "s.Resolution, s.TUR, s.MeasUnc, s.SourceNominal, s.SourceUnits FROM zv.tsl_DatasheetDetails s "
                           "JOIN zv.tsl_DatasheetMgr m ON m.Datasheet_ID = s.Datasheet_ID WHERE m.DatasheetName = ? "
                           "ORDER BY s.%1")
                .arg(db_.dialect().quoteIdent(QStringLiteral("Row"))),
            {name});
        for (int r = 0; r < rows.rowCount(); ++r) {
            Step st;
            st.label = rows.value(r, 0);
            st.desc = rows.value(r, 1);
            st.type = rows.value(r, 4).isNull() ? 0 : rows.value(r, 4).toInt();
            if (st.type < 0) st.type = 0;
            st.nominal = isNumericType(st.type) ? pointForm(rows.value(r, 2)) : rows.value(r, 2);
            st.units = rows.value(r, 3);
            st.low = pointForm(rows.value(r, 5));
            st.high = pointForm(rows.value(r, 6));
            st.resolution = pointForm(rows.value(r, 7));
            st.tur = pointForm(rows.value(r, 8));
            // Only the number the uncertainty opens with; its words as stored.
            st.uncertainty = rows.value(r, 9).isNull()
                                 ? QVariant()
                                 : QVariant(platform::pointedLeadingNumber(rows.value(r, 9).toString()));
            st.input = pointForm(rows.value(r, 10));
            st.inputUnits = rows.value(r, 11);
            sheet.steps.push_back(std::move(st));
        }
        return sheets_.emplace(name, std::move(sheet)).first->second;
    }

private:
    Database& db_;
    std::map<QString, Sheet> sheets_;
};

// Result rows go with the others of their columns, as the window's save
// sends them.
class ResultRows {
public:
    explicit ResultRows(Database& db) : db_(db) {}
    void add(const ResultRow& row) {
        const QString key = row.columns.join(QLatin1Char(','));
        auto found = inserts_.find(key);
        if (found == inserts_.end())
            found = inserts_.emplace(key, std::make_unique<BulkInsert>(db_, QStringLiteral("results"), row.columns)).first;
        found->second->add(row.values);
    }
    qint64 finish() {
        qint64 n = 0;
        for (auto& [key, insert] : inserts_) n += insert->finish();
        return n;
    }

private:
    Database& db_;
    std::map<QString, std::unique_ptr<BulkInsert>> inserts_;
};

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
                       QDateTime(today.addDays(-kDaysBack - 30), QTime(8, 0)), out);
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
    // The hibernated calibrations are made with those that also allow
    // hibernation, as the window allows it.
    QStringList datasheetNames, hibernationNames;
    if (db.tableExists(QStringLiteral("tsl_DatasheetMgr"))) {
        // Those saved before the hibernations' day first (a datasheet
        // saved since would be "modified since the calibration" when
        // resumed), else any.
        const platform::RowSet names = db.select(
            QStringLiteral("SELECT DatasheetName, AllowHibernation, CASE WHEN %1 < ? THEN 1 ELSE 0 END FROM "
                           "zv.tsl_DatasheetMgr WHERE Approved = 1 ORDER BY DatasheetName")
                .arg(db.dialect().quoteIdent(QStringLiteral("When_Modified"))),
            {QDateTime(today.addDays(-1), QTime(0, 0))});
        QStringList savedBefore;
        for (int r = 0; r < names.rowCount(); ++r) {
            datasheetNames << names.value(r, 0).toString();
            if (names.value(r, 1).toInt() != 1) continue;
            hibernationNames << names.value(r, 0).toString();
            if (names.value(r, 2).toInt() == 1) savedBefore << names.value(r, 0).toString();
        }
        if (!savedBefore.isEmpty()) hibernationNames = savedBefore;
    }
    if (hibernated > 0 && hibernationNames.isEmpty())
        throw DbException(DbException::Kind::Other,
                          QStringLiteral("Hibernated calibrations need an approved datasheet that allows hibernation."));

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
                             "C2307", "C2308", "C2311", "C2312", "C2324", "C2363", "C2342", "C2343", "C2335", "C2344",
                             "C2345", "C2346", "C2347", "C2350", "C2351", "C2352", "C2353", "cdsrc"});
    BulkInsert standardRows(db, QStringLiteral("standards"), {"mtag", "ctag", "C2430"});
    ResultRows results(db);
    Sheets sheets(db);
    // A finished calibration's rows: number steps of DC volts, read inside
    // their limits (less than 0.4 of the tolerance, never marginal), the
    // last one far outside in a calibration that failed. Gives the number
    // of steps that failed.
    auto addResults = [&](const QString& mtag, const QString& ctag, int k, bool failed) {
        static const Sheet volts;   // measures, no transducer
        int fails = 0;
        for (int r = 0; r < size.resultsPerCalibration; ++r) {
            const double nominal = 10.0 / (1 + r % 4);
            Step st;
            st.type = 1;
            st.label = QString::number(r + 1);
            st.desc = QStringLiteral("DC Volts %1 V").arg(nominal);
            st.nominal = QString::number(nominal, 'f', 4);
            st.units = QStringLiteral("V");
            st.low = QString::number(nominal * 0.999, 'f', 4);
            st.high = QString::number(nominal * 1.001, 'f', 4);
            st.resolution = QStringLiteral("4");
            const bool off = failed && r == size.resultsPerCalibration - 1;
            const QString reading = QString::number(nominal * (off ? 1.002 : 1 + 0.0001 * (k % 4)), 'f', 4);
            fails += off;
            results.add(resultRow(st, volts, reading, r, mtag, ctag));
        }
        return fails;
    };
    // A record as the window saves it (a hibernation: no counts, due on its
    // date, marked 'h'), or as the asset product enters one (no datasheet);
    // entered, and stamped, at its own date and time.
    auto record = [&](const QString& ctag, const QString& mtag, const QDate& date, const QString& time,
                      const QString& result, const QVariant& due, const QVariant& datasheet, bool hib, int steps,
                      int fails) {
        const bool ours = hib || !datasheet.isNull();
        const QVariant version = datasheet.isNull() ? QVariant() : sheets(datasheet.toString()).version;
        auto counted = [&](int n) { return ours && !hib ? QVariant(n) : QVariant(); };
        const QVariant state = hib ? QVariant()
                               : !ours ? QVariant(QStringLiteral("AS-FOUND"))
                               : fails == 0 ? QVariant(QStringLiteral("FOUND-LEFT"))
                                            : QVariant(QStringLiteral("AS-FOUND"));
        calibrations.add({ctag, mtag, ymd(date), time, result, due, 12, QStringLiteral("M"), datasheet, version,
                          QStringLiteral("tech"), state, QStringLiteral("21.5"), QStringLiteral("45"), 0.5,
                          hib ? QVariant(QStringLiteral("h")) : QVariant(), ours ? QVariant(ymd(date)) : QVariant(),
                          ours ? QVariant(time) : QVariant(), QDateTime(date, QTime::fromString(time, QStringLiteral("HH:mm:ss"))),
                          counted(steps - fails), counted(steps - fails), counted(steps - fails), counted(fails),
                          counted(0), counted(fails), counted(fails), counted(0),
                          ours ? QStringLiteral("TSL") : QStringLiteral("ZV")});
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
            addResults(mtag, ctag, added, false);
            record(ctag, mtag, date, QStringLiteral("09:00:00"), QStringLiteral("Y"), ymd(date.addMonths(12)),
                   QVariant(), false, size.resultsPerCalibration, 0);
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
        const QDate date = hib ? hibernatedOn : today.addDays(-2 - (k * 7) % kDaysBack);
        const QString time = QStringLiteral("%1:%2:00").arg(8 + k % 9, 2, 10, QLatin1Char('0')).arg(k % 60, 2, 10, QLatin1Char('0'));
        const bool passed = k % 11 != 0;
        // Each record names the standard it was calibrated with, the
        // hibernated ones too (a resumed calibration lists them again).
        if (!standards.isEmpty()) standardRows.add({mtag, ctag, standards[k % standards.size()]});
        if (!hib) {
            const QVariant datasheet =
                datasheetNames.isEmpty() ? QVariant() : QVariant(datasheetNames[k % datasheetNames.size()]);
            const int fails = addResults(mtag, ctag, k, !passed);
            record(ctag, mtag, date, time, passed ? QStringLiteral("Y") : QStringLiteral("N"),
                   ymd(passed ? date.addMonths(12) : date), datasheet, false, size.resultsPerCalibration, fails);
            continue;
        }
        // A hibernated calibration's rows are its datasheet's steps, the
        // first half of them read, the rest still to do, as a technician
        // leaves them, written as the window writes them.
        const QString name = hibernationNames[(calibrationsThere + k) % hibernationNames.size()];
        const Sheet& sheet = sheets(name);
        const size_t half = (sheet.steps.size() + 1) / 2;
        for (size_t r = 0; r < sheet.steps.size(); ++r) {
            const Step& st = sheet.steps[r];
            const QString reading = takesReading(st.type) && r < half ? hibernatedReading(st) : QString();
            results.add(resultRow(st, sheet, reading, int(r), mtag, ctag));
        }
        record(ctag, mtag, date, time, QStringLiteral("I"), ymd(date), name, true, 0, 0);
    }
    out.calibrations = int(calibrations.finish());
    out.hibernated = hibernated;
    out.standards = int(standardRows.finish());
    out.results = results.finish();
    tx.commit();
    return out;
}

} // namespace tsl::schema
