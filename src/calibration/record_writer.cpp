#include "calibration/record_writer.h"

#include "calibration/resume.h"

#include "core/command_line.h"
#include "core/copy_forward.h"
#include "core/due_dates.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/failure.h"
#include "platform/prompter.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <exception>

namespace tsl::cal {

using platform::Failure;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool hasSwitch(const QString& name) { return core::hasCommandSwitch(core::globals().CommandArguments, name); }

// Whether a field code is one of a comma list of field codes.
bool listsField(const QString& list, const QString& code) {
    for (const QString& item : list.split(QLatin1Char(',')))
        if (item.trimmed() == code) return true;
    return false;
}

// "C" + a field number of the options, checked; empty for a blank number.
QString statusColumn(const QString& fieldNumber) {
    const QString n = fieldNumber.trimmed();
    if (n.isEmpty()) return {};
    return platform::checkedName(QStringLiteral("C") + n, platform::NameKind::FieldNumber);
}

QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A "yyyy-mm-dd" text (or a date the locale writes) as "yyyy-mm-dd".
QString dateText(const QString& text) {
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) d = QLocale().toDate(t, QLocale::ShortFormat);
    if (!d.isValid()) throw Failure(platform::ErrTypeMismatch, QStringLiteral("Type mismatch"));
    return ymd(d);
}

// The value of a prompted field: a blank one is no value.
QVariant fieldValue(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// The default of field 2307 of the calibration form, expanded; the System
// Manager's name when it is blank.
QString technicianDefault() {
    core::FieldSet& fields = core::calFormFields();
    fields.setFilter(QStringLiteral("fldnum = '2307'"));
    if (fields.rowCount() == 0)
        throw Failure(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                           "Requested operation requires a current record."));
    const QString stored = fields.text(0, QStringLiteral("idefault")).trimmed();
    const QString value = core::Get_Default_Value(stored);
    if (stored.isEmpty()) return core::session().SysMgrID;
    return value;
}

// The "As-Left" question of a passing unit whose current record failed.
bool askIsAsLeft(const QString& assetNumber) {
    platform::MessageRequest r;
    r.title = core::Translate(QStringLiteral("Notice..."));
    r.icon = platform::MsgIcon::Question;
    r.buttons = platform::MsgButtons::YesNo;
    r.text = core::Translate(QStringLiteral("The previous calibration of asset")) + QStringLiteral(" \"") +
             assetNumber + QStringLiteral("\" ") + core::Translate(QStringLiteral("failed.")) + kCrLf + kCrLf +
             core::Translate(QStringLiteral("Is this the \"As-Left\" calibration?"));
    return platform::prompter().message(r) == platform::MsgAnswer::Yes;
}

QString askCertNumber(const QString& assetNumber) {
    platform::InputRequest r;
    r.title = core::Translate(QStringLiteral("Cert Number"));
    r.label = core::Translate(QStringLiteral("Enter Cal Cert Number for asset '")) + assetNumber +
              QStringLiteral("'");
    const std::optional<QString> typed = platform::prompter().input(r);
    return typed ? *typed : QString();
}

QString literalOf(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    return QLatin1Char('\'') + core::SQLSafe(v.toString()) + QLatin1Char('\'');
}

// A statement with its values in place of the markers, for the error log
// only; never run.
QString loggedStatement(const QString& sql, const QVariantList& params) {
    QString out;
    int next = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?') && next < params.size())
            out += literalOf(params.at(next++));
        else
            out += c;
    }
    return out;
}

QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The error-log entry of a save stopped by a failure.
void logFailure(const core::ErrorInfo& failure, const platform::DbErrorList& errors, const QString& asset,
                const QString& statement) {
    const QString stars(38, QLatin1Char('*'));
    QString entry;
    entry += kCrLf + kCrLf;
    entry += stars + kCrLf;
    entry += QStringLiteral("Module: Save Cal Results") + kCrLf;
    entry += core::errorLogVersionLine() + kCrLf + kCrLf + kCrLf;
    entry += QStringLiteral("Quorvin version: ") + core::session().DatabaseVersion + kCrLf;
    entry += QStringLiteral("Error Number: ") + QString::number(failure.number) + kCrLf;
    entry += QStringLiteral("Error Description: ") + failure.description + kCrLf;
    entry += QStringLiteral("Time:") + core::errorLogTime() + kCrLf;
    entry += QStringLiteral("User : ") + core::session().LoginUser + kCrLf;
    entry += stars + kCrLf;
    entry += kCrLf;
    entry += QStringLiteral("Asset: ") + asset + kCrLf;
    entry += kCrLf;
    entry += statement + kCrLf;
    entry += kCrLf + kCrLf;
    entry += core::errorLogDatabaseErrors(errors);
    core::appendErrorLog(entry);
}

// The stop of the failure being handled (call only inside a catch block).
SaveStop currentSaveStop() {
    try {
        throw;
    } catch (const std::exception& e) {
        return saveStopOf(e);
    } catch (...) {
        return SaveStop::Failure;
    }
}

// Inside a catch block: reports the failure that stopped the save and
// appends its entry to the error log; the outcome gets the failure and what
// it was. A server that cannot be reached and a database that refuses writes
// are said by the window, with how far the save came, in one notice: the
// error window would say the same failure a second time, in the engine's
// words.
void reportFailure(SaveOutcome& outcome, int asFoundCol, int standardsCounter, const QString& asset,
                   const QString& statement) {
    const core::ErrorInfo failure = core::currentErrorInfo();
    const platform::DbErrorList errors = core::currentDbErrors();
    outcome.failure = failure;
    outcome.stop = currentSaveStop();
    if (outcome.stop == SaveStop::Failure)
        core::ReportError(QStringLiteral("Save_CalResults"), failure.number, failure.description,
                          QStringLiteral("An error occured at Col = %1, Row = %2.").arg(asFoundCol).arg(standardsCounter),
                          0);
    // A log that cannot be written leaves its entry out without a second window.
    logFailure(failure, errors, asset, statement);
}

// Where a save stands, for the error message and the log of a failure: the
// counter of the standards loop (0 before the first standards of the save,
// one more than their number after) and the statement being run (empty
// between statements).
struct WriteProgress {
    int standardsCounter = 0;
    QString statement;
};

// Where a unit's rows go: the user's segregated calibration view and the
// standards table.
struct WriteTargets {
    QString calibrationView;
    QString standardsTable;
};

// The wait for the write lock, with a busy wait: on SQLite the unit's
// transaction holds the lock before it writes anything (so nothing it
// writes can be kept out later), and while another program holds it, the
// busy wait runs outside any transaction; on PostgreSQL it begins at once,
// each of its statements waiting at most kBusyWaitShownAfterMs for another
// session's lock. Gives the transaction begun, or nullopt when the user
// stopped waiting; throws when beginning fails otherwise.
std::optional<platform::Transaction> beginWhenWritable(platform::Database& db, const BusyWait& busyWait) {
    for (;;) {
        if (auto begun = db.tryBegin(kBusyWaitShownAfterMs)) return begun;
        if (!busyWait(db)) return std::nullopt;
    }
}

// The rows of the standards used by the unit, in one statement.
void insertStandards(platform::Database& db, const PreparedRecord& r, const WriteTargets& to, WriteProgress& progress) {
    if (r.standards.isEmpty()) return;
    QStringList tuples;
    QVariantList params;
    for (const QString& standard : r.standards) {
        tuples << QStringLiteral("(?, ?, ?)");
        params << r.mtag << r.ctag << standard;
    }
    progress.standardsCounter = int(r.standards.size()) + 1;
    const QString sql = QStringLiteral("INSERT INTO ") + to.standardsTable + QStringLiteral(" (mtag, ctag, C2430) VALUES ") +
                        tuples.join(QStringLiteral(", "));
    progress.statement = loggedStatement(sql, params);
    db.exec(sql, params);
    if (db.lastRowsAffected() != int(r.standards.size()))
        throw Failure(core::kDatabaseFailure, QStringLiteral("Failure to insert standard"));
    progress.statement.clear();
}

// The hibernation record that the unit's record replaces (one this window
// wrote for the unit), deleted with its result and standards rows. Only a
// hibernation record of this unit: never a complete record, whatever key is
// handed in.
void deleteReplacedHibernation(platform::Database& db, const PreparedRecord& r, const WriteTargets& to,
                               WriteProgress& progress) {
    if (r.replaces.isEmpty()) return;
    const QVariantList key{r.replaces, r.mtag};
    const QString mine = QStringLiteral(" WHERE ctag IN (SELECT ctag FROM ") + to.calibrationView +
                         QStringLiteral(" WHERE ctag = ? AND mtag = ? AND C2363 = 'h' AND C2323 = 'I')");
    for (const QString& table : {QStringLiteral("results"), QStringLiteral("standards"), QStringLiteral("calibration")}) {
        const QString sql = QStringLiteral("DELETE FROM ") + db.dialect().table(table) + mine;
        progress.statement = loggedStatement(sql, key);
        db.exec(sql, key);
    }
    progress.statement.clear();
}

// The calibration record's columns and values, its automatic certificate
// number taken from the counter here.
struct RecordValues {
    QStringList columns;
    QVariantList values;
};
RecordValues recordValues(platform::Database& db, const PreparedRecord& r) {
    RecordValues v;
    for (const RecordColumn& c : r.columns) {
        v.columns << c.column;
        if (r.automaticCertNumber && c.column == QLatin1String("C2395"))
            v.values << core::nextCertNumber(db);
        else
            v.values << c.value;
    }
    return v;
}

// The calibration record itself, through the user's segregated view.
void insertRecord(platform::Database& db, const RecordValues& v, const WriteTargets& to, WriteProgress& progress) {
    const QString insert = QStringLiteral("INSERT INTO ") + to.calibrationView + QStringLiteral(" (") +
                           v.columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks(int(v.columns.size())) + QStringLiteral(")");
    progress.statement = loggedStatement(insert, v.values);
    db.exec(insert, v.values);
    if (db.lastRowsAffected() != 1)
        throw Failure(core::kDatabaseFailure, QStringLiteral("Failure to insert calibration record."));
    progress.statement.clear();
}

std::function<void(const QString&)>& afterUnitCommit() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// A commit that fails may have taken effect all the same (its answer lost
// with the connection): the unit's key is then kept in the outcome.
struct CommitFailed {
    std::exception_ptr failure;
};

// The unit is not written: the hibernated calibration it was resumed from
// was resumed and saved elsewhere.
struct ResumedElsewhere {};

// For a unit whose calibration was resumed from a hibernation record: holds
// that record's key for the transaction (PostgreSQL: another save of the
// same resumed calibration waits here until this one has ended; SQLite: the
// write transaction holds the whole database), then checks that nothing was
// entered for the asset since the hibernation.
void holdResumedHibernation(platform::Database& db, const PreparedRecord& r) {
    if (r.resumes.isEmpty()) return;
    db.lockForWrite(QStringLiteral("tsl_hibernation:") + r.resumes.toUpper());
    if (!resumedStillOpen(db, r.resumes, r.mtag)) throw ResumedElsewhere{};
}

// One unit in the transaction handed in, committed at the end; a failure
// leaves with the transaction, which rolls it back.
// The standards and result rows first and the record last, its certificate
// number taken just before it: the counter is held by this transaction only
// for the record and the commit, so that other users' saves do not queue
// behind these rows (the three are committed together, so no reader sees
// them apart).
void writeUnit(platform::Database& db, PreparedRecord& r, platform::Transaction tx, const WriteTargets& to,
               WriteProgress& progress) {
    progress.statement.clear();
    holdResumedHibernation(db, r);
    insertStandards(db, r, to, progress);
    if (!r.results.empty()) {
        try {
            insertResultRows(db, r.results);
        } catch (...) {
            // The rows' statements are written out for the log only when
            // they failed: written out for every unit they took a fifth of
            // the save of a long datasheet.
            progress.statement = resultRowsText(r.results);
            throw;
        }
    }
    const RecordValues record = recordValues(db, r);
    deleteReplacedHibernation(db, r, to, progress);
    insertRecord(db, record, to, progress);
    try {
        tx.commit();
        if (afterUnitCommit()) afterUnitCommit()(r.ctag);
    } catch (const platform::DbException& e) {
        // Kept out by another writer: nothing was committed, and the unit is
        // tried again whole.
        if (e.kind() == platform::DbException::Kind::Busy) throw;
        throw CommitFailed{std::current_exception()};
    } catch (...) {
        throw CommitFailed{std::current_exception()};
    }
}

} // namespace

QString timeOfDay(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

double laborPerUnit(const QString& laborMinutes, int unitCount) {
    const double typed = core::leadingNumber(laborMinutes);
    if (typed == 0 || unitCount <= 0) return 0.1;
    // Up to 15 significant digits, as the record has always kept it.
    return QString::number(typed / unitCount, 'g', 15).toDouble();
}

bool PreviousFailure(const QString& mtag) {
    try {
        auto db = core::mainConnection();
        const QVariant v = db->scalar(QStringLiteral("SELECT C2323 FROM ") + core::assetView(QStringLiteral("calibration")) +
                                          QStringLiteral(" WHERE mtag = ? AND C2339 = '1'"),
                                      {mtag});
        return v.toString().trimmed().compare(QLatin1String("n"), Qt::CaseInsensitive) == 0;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.PreviousFailure"));
        return false;
    }
}

std::vector<PreparedRecord> prepareRecords(const CalibrationState& state, const SaveUnits& units) {
    const CalInfoType& info = state.CalInfo;
    const core::Options& options = core::appOptions();
    const bool partial = state.PartialSave;
    const bool sfl = hasSwitch(QStringLiteral("-sfl"));
    const bool copyForward = !hasSwitch(QStringLiteral("-nocopyfrom")) &&
                             !state.CopyLists.CopyFromColumns.trimmed().isEmpty();
    const QString asFoundColumn = statusColumn(options.AsFoundField);
    const QString asLeftColumn = statusColumn(options.AsLeftField);
    const QString calDate = dateText(info.CalDate);
    const int unitCount = info.UUTCount > 0 ? info.UUTCount : int(units.units.size());
    const double labor = laborPerUnit(info.LaborMinutes, unitCount);

    // The prompted fields of the dialog, and the copy-forward targets.
    QStringList extraColumns;
    for (const QString& c : info.ExtraColumns.split(QLatin1Char(','), Qt::SkipEmptyParts))
        extraColumns << platform::checkedName(c.trimmed(), platform::NameKind::FieldNumber);
    if (extraColumns.size() != info.ExtraValues.size())
        throw Failure(platform::ErrInvalidArgument,
                      QStringLiteral("The prompted fields and their values do not match."));
    QStringList copyTo;
    if (copyForward)
        for (const QString& c : state.CopyLists.CopyToColumns.split(QLatin1Char(','), Qt::SkipEmptyParts))
            copyTo << platform::checkedName(c.trimmed(), platform::NameKind::FieldNumber);

    const QStringList lines = core::GetUUT_DueDates(units.unitList, calDate).split(kCrLf, Qt::SkipEmptyParts);
    const bool technicianAsked = listsField(options.SaveFormFields, QStringLiteral("2307"));
    const bool certAsked = listsField(options.SaveFormFields, QStringLiteral("2395"));

    std::vector<PreparedRecord> records;
    for (size_t k = 0; k < units.units.size(); ++k) {
        const UnitResult& u = units.units[k];
        if (int(k) >= lines.size())
            throw Failure(platform::ErrOutOfRange, QStringLiteral("Subscript out of range"));
        const QStringList f = lines.at(int(k)).split(QLatin1Char(','));
        if (f.size() < 5) throw Failure(platform::ErrOutOfRange, QStringLiteral("Subscript out of range"));

        PreparedRecord r;
        r.assetNumber = f.at(0);
        if (!partial && !u.hasReadings)
            throw Failure(platform::ErrInvalidArgument,
                          QStringLiteral("%1 has no reading: its calibration is not saved.").arg(r.assetNumber));
        r.mtag = f.at(3);
        r.asFoundCol = u.asFoundCol;
        r.ctag = !u.key.isEmpty() ? u.key
                                  : core::CreateGUID().remove(QLatin1Char('-')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        if (r.ctag.size() != 32) throw Failure(platform::ErrInvalidArgument, QStringLiteral("No record key could be made."));
        auto add = [&r](const QString& column, const QVariant& value) { r.columns.push_back({column, value}); };

        const bool verdict = u.hasAsLeftData ? u.passedOverall : u.asFoundPasses;
        const bool failed = u.hasAsLeftData ? !u.asLeftPasses : !u.asFoundPasses;
        bool intervalOk = false;
        const int interval = f.at(2).trimmed().toInt(&intervalOk);

        add(QStringLiteral("mtag"), r.mtag);
        add(QStringLiteral("C2333"), timeOfDay(QTime::currentTime()));
        add(QStringLiteral("C2302"), intervalOk ? QVariant(interval) : QVariant());
        add(QStringLiteral("C2331"), fieldValue(f.at(1)));
        add(QStringLiteral("C2323"), partial ? QStringLiteral("I") : verdict ? QStringLiteral("Y") : QStringLiteral("N"));
        if (partial || failed)
            add(QStringLiteral("C2303"), calDate);
        else if (!f.at(4).trimmed().isEmpty())
            add(QStringLiteral("C2303"), dateText(f.at(4)));
        if (partial) {
            add(QStringLiteral("C2363"), QStringLiteral("h"));
        } else {
            add(QStringLiteral("C2344"), u.totalPasses);
            add(QStringLiteral("C2345"), u.totalPasses - u.totalMarginal);
            add(QStringLiteral("C2346"), u.totalPasses);
            add(QStringLiteral("C2347"), u.totalFails);
            add(QStringLiteral("C2350"), u.totalMarginal);
            add(QStringLiteral("C2351"), u.totalFails);
            add(QStringLiteral("C2352"), u.totalFails);
            add(QStringLiteral("C2353"), u.totalAdjustments);
        }
        if (!technicianAsked) add(QStringLiteral("C2307"), technicianDefault());
        if (!partial && !sfl) {
            QString state;
            if (u.hasAsLeftData)
                state = u.asFoundPasses ? QStringLiteral("AS-FOUND") : QStringLiteral("AS-LEFT");
            else
                state = u.asFoundPasses ? QStringLiteral("FOUND-LEFT") : QStringLiteral("AS-FOUND");
            if (PreviousFailure(r.mtag) && u.asFoundPasses && askIsAsLeft(r.assetNumber))
                state = QStringLiteral("AS-LEFT");
            if (!u.asFoundPasses && !u.asLeftPasses) state = QStringLiteral("AS-FOUND");
            add(QStringLiteral("C2308"), state);
        }
        const QDateTime now = QDateTime::currentDateTime();
        add(QStringLiteral("C2342"), ymd(now.date()));
        add(QStringLiteral("C2343"), timeOfDay(now.time()));
        add(QStringLiteral("C2320"), info.DatasheetName);
        add(QStringLiteral("C2321"), info.DatasheetVersion);
        add(QStringLiteral("C2324"), labor);
        if (!asFoundColumn.isEmpty())
            add(asFoundColumn, u.asFoundPasses ? QStringLiteral("Pass") : QStringLiteral("Fail"));
        if (!asLeftColumn.isEmpty() && u.hasAsLeftData)
            add(asLeftColumn, u.asLeftPasses ? QStringLiteral("Pass") : QStringLiteral("Fail"));
        if (!certAsked) {
            if (options.CertMethod == 1) {
                const QString typed = askCertNumber(r.assetNumber);
                if (!typed.trimmed().isEmpty()) add(QStringLiteral("C2395"), typed);
            } else if (options.CertMethod == 2) {
                r.automaticCertNumber = true;
                add(QStringLiteral("C2395"), QVariant());   // taken when the record is written
            }
        }
        add(QStringLiteral("Ctag"), r.ctag);
        add(QStringLiteral("CDSRC"), QStringLiteral("TSL"));
        for (int i = 0; i < extraColumns.size(); ++i) add(extraColumns.at(i), fieldValue(info.ExtraValues.at(i)));
        if (copyForward) {
            QString asset = r.assetNumber;
            const core::CopyValues values = core::Get_sCopy_Values(asset, state.CopyLists.CopyFromColumns);
            // An asset with no earlier records still gets one value (Null)
            // for every copied column.
            // A column the record already has keeps its value.
            for (int i = 0; i < copyTo.size(); ++i) {
                const bool taken = std::any_of(r.columns.begin(), r.columns.end(), [&](const RecordColumn& c) {
                    return c.column.compare(copyTo.at(i), Qt::CaseInsensitive) == 0;
                });
                if (!taken)
                    add(copyTo.at(i), i < values.CopyValueList.size() ? values.CopyValueList.at(i) : QVariant());
            }
        }
        if (!partial) r.replaces = u.replacesHibernation;
        r.resumes = u.resumes;
        r.standards = units.standards;
        if (u.resultRows) r.results = u.resultRows(r.ctag, r.mtag);
        records.push_back(std::move(r));
    }
    return records;
}

namespace {

// One unit, written in a transaction of its own. With a busy wait, a unit
// kept out (SQLite: at its BEGIN; PostgreSQL: at a statement that waited a
// second for another session's lock) is rolled back whole, and written again
// once the busy wait has found the database free. False when it was not
// written: the outcome says why (a failure, reported and logged; the user
// stopped waiting; the resumed calibration saved elsewhere).
bool writeUnitWhenFree(platform::Database& db, PreparedRecord& r, const WriteTargets& to, const BusyWait& busyWait,
                       WriteProgress& progress, SaveOutcome& outcome) {
    for (;;) {
        std::optional<platform::Transaction> begun;
        if (busyWait) {
            try {
                if (auto b = beginWhenWritable(db, busyWait)) begun.emplace(std::move(*b));
            } catch (...) {
                reportFailure(outcome, r.asFoundCol, progress.standardsCounter, r.assetNumber, {});
                return false;
            }
            if (!begun) {
                outcome.stoppedWaiting = true;
                return false;
            }
        }
        try {
            try {
                // Without a busy wait, a unit kept out by other writers is
                // rolled back whole and written again, within the
                // connection's retry time.
                if (begun)
                    writeUnit(db, r, std::move(*begun), to, progress);
                else
                    db.retryWhileBusy([&] { writeUnit(db, r, db.begin(), to, progress); });
                return true;
            } catch (const CommitFailed& c) {
                outcome.unconfirmedKey = r.ctag;
                std::rethrow_exception(c.failure);
            } catch (const platform::DbException& e) {
                // Kept out part way: rolled back whole as it left writeUnit.
                if (!busyWait || e.kind() != platform::DbException::Kind::Busy) throw;
            }
        } catch (const ResumedElsewhere&) {
            // Rolled back, with nothing written; the window says why.
            outcome.resumedElsewhere = r.assetNumber;
            return false;
        } catch (...) {
            // The unit's transaction is rolled back when the failure leaves
            // writeUnit; only then is anything shown.
            reportFailure(outcome, r.asFoundCol, progress.standardsCounter, r.assetNumber, progress.statement);
            return false;
        }
        // The busy wait, outside any transaction; then the unit again.
        if (!busyWait(db)) {
            outcome.stoppedWaiting = true;
            return false;
        }
    }
}

} // namespace

SaveOutcome writeRecords(platform::Database& db, CalibrationState& state, std::vector<PreparedRecord>& records,
                         const BusyWait& busyWait) {
    SaveOutcome outcome;
    const WriteTargets to{db.dialect().assetView(core::session().SegregateOwner, QStringLiteral("calibration")),
                          db.dialect().table(QStringLiteral("standards"))};
    WriteProgress progress;
    for (PreparedRecord& r : records) {
        if (!writeUnitWhenFree(db, r, to, busyWait, progress, outcome)) return outcome;
        if (!state.SavedCTags.isEmpty()) state.SavedCTags += QLatin1Char(',');
        state.SavedCTags += r.ctag;
        ++outcome.unitsSaved;
    }
    outcome.completed = true;
    return outcome;
}

StoredAs storedUnder(platform::Database& db, const QString& ctag) {
    const platform::RowSet r =
        db.select(QStringLiteral("SELECT C2323, C2363 FROM ") +
                      db.dialect().assetView(core::session().SegregateOwner, QStringLiteral("calibration")) +
                      QStringLiteral(" WHERE ctag = ?"),
                  {ctag});
    if (r.isEmpty()) return StoredAs::Nothing;
    const bool hibernation = r.value(0, 0).toString().trimmed().compare(QLatin1String("I"), Qt::CaseInsensitive) == 0 &&
                             r.value(0, 1).toString().trimmed().compare(QLatin1String("h"), Qt::CaseInsensitive) == 0;
    return hibernation ? StoredAs::Hibernation : StoredAs::Complete;
}

void reportSaveFailure(SaveOutcome& outcome, int asFoundCol, const QString& asset) {
    reportFailure(outcome, asFoundCol, 0, asset, {});
}

SaveStop saveStopOf(const std::exception& e) {
    const auto* db = dynamic_cast<const platform::DbException*>(&e);
    if (!db) return SaveStop::Failure;
    const bool server = std::any_of(db->errors().begin(), db->errors().end(),
                                    [](const platform::DbError& d) { return d.source == QLatin1String("QPSQL"); });
    if (platform::databaseFilesReplaced(*db)) return SaveStop::FilesMoved;
    if (db->kind() == platform::DbException::Kind::Unreachable) return server ? SaveStop::ServerLost : SaveStop::Failure;
    if (db->kind() == platform::DbException::Kind::Refused) return server ? SaveStop::Refused : SaveStop::Failure;
    if (db->kind() != platform::DbException::Kind::Other) return SaveStop::Failure;
    // SQLite's primary codes (the low byte) and PostgreSQL's states: a full
    // disk first, since a write refused on a file opened read-only because
    // its disk had no room carries both.
    const auto any = [&](int sqliteCode, const char* state) {
        return std::any_of(db->errors().begin(), db->errors().end(), [&](const platform::DbError& d) {
            return d.source == QLatin1String("QSQLITE") ? (d.number & 0xff) == sqliteCode
                                                        : *state && d.sqlState == QLatin1String(state);
        });
    };
    if (any(13, "53100")) return SaveStop::DiskFull;
    if (any(8, "25006")) return SaveStop::ReadOnly;
    // SQLITE_IOERR and its extended codes (778, a write that failed).
    if (any(10, "")) return SaveStop::WriteError;
    return SaveStop::Failure;
}

void setAfterUnitCommit(std::function<void(const QString& ctag)> hook) { afterUnitCommit() = std::move(hook); }

SaveOutcome Save_CalResults(CalibrationState& state, const SaveUnits& units, const BusyWait& busyWait) {
    state.SavedCTags.clear();
    std::vector<PreparedRecord> records;
    try {
        records = prepareRecords(state, units);
    } catch (...) {
        SaveOutcome outcome;
        reportFailure(outcome, units.units.empty() ? 0 : units.units.front().asFoundCol, 0, {}, {});
        return outcome;
    }
    return writeRecords(*core::mainConnection(), state, records, busyWait);
}

} // namespace tsl::cal
