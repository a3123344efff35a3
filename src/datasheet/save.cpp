// Saving the datasheet: the header row and the step rows, replaced as a
// whole inside one transaction.
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/messages.h"
#include "platform/database.h"

#include <QVersionNumber>
#include <climits>
#include <optional>
#include <stdexcept>

namespace tsl::ds {

namespace {

platform::Database& mainConnection() {
    auto& db = core::session().MainConnection;
    if (!db) throw std::runtime_error("There is no connection to the database.");
    return *db;
}

// The errors of the last statement that failed inside a save, for the log.
struct LastFailure {
    core::ErrorInfo info;
    platform::DbErrorList errors;
};
LastFailure g_lastFailure;

void remember(const std::exception& e) {
    g_lastFailure.info = core::errorInfo(e);
    if (auto* db = dynamic_cast<const platform::DbException*>(&e)) g_lastFailure.errors = db->errors();
    else g_lastFailure.errors = {};
}

void logFailure() {
    try {
        core::WriteErrorLog(core::globals().CurrentSQL, g_lastFailure.info, g_lastFailure.errors);
    } catch (...) {
        // The log is a help, not a condition of the save's outcome.
    }
}

// A whole number in a text for an integer column; the text itself otherwise
// (the engine then decides).
QVariant integerOrText(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(text);
}

QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// "major.minor.revision" of the program.
QString appVersion() {
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(TESSALY_VERSION));
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

// Runs a statement and gives the number of rows it affected.
int execCount(platform::Database& db, const QString& sql, const QVariantList& params) {
    core::globals().CurrentSQL = sql;
    QSqlQuery q = db.exec(sql, params);
    return q.numRowsAffected();
}

// Converts the step array to the stored form for the time of the row inserts
// and back again however they end, so that the grid never keeps "." numbers
// under a "," locale.
class StoredFormScope {
public:
    StoredFormScope() : active_(core::globals().DecimalSymbol != QLatin1String(".")) {
        if (active_) ResetDecimalSymbol();
    }
    ~StoredFormScope() {
        if (active_) SetDecimalSymbol();
    }

private:
    bool active_;
};

} // namespace

// Step rows written by one insert statement: on a server, enough to save most
// round trips; on SQLite, whose cost per bound value grows with their number
// in a statement, few.
int rowsPerInsert(const platform::Database& db) {
    return db.engine() == platform::Engine::PostgreSQL ? 50 : 10;
}

void DatasheetEditor::showSaveDialog() {
    if (saveDialog_) saveDialog_();
    else dsInfo().SaveCancelled = true;
}

bool DatasheetEditor::SaveDatasheetInfo() {
    try {
        DS_InfoType& info = dsInfo();
        if (info.DatasheetName.trimmed().isEmpty()) {
            msgBox(QStringLiteral("Please enter a Datasheet Name."), IconInformation, QString());
            return false;
        }
        platform::Database& db = mainConnection();
        const platform::Dialect& d = db.dialect();
        const bool isNew = Current_Datasheet_ID.trimmed().isEmpty();
        if (isNew) {
            Current_Datasheet_ID = core::CreateGUID();
            if (Current_Datasheet_ID.isEmpty()) throw std::runtime_error("No key could be made for the datasheet.");
        }
        const QString key = Current_Datasheet_ID;

        QStringList cols;
        QVariantList vals;
        auto add = [&](const QString& col, const QVariant& v) {
            cols << col;
            vals << v;
        };
        auto q = [&](const char* name) { return d.quoteIdent(QString::fromLatin1(name)); };

        add(q("DatasheetName"), info.DatasheetName.trimmed());
        add(q("Manufacturer"), textOrNull(info.Manufacturer.trimmed()));
        add(q("Model"), textOrNull(info.Model.trimmed()));
        add(q("Description"), textOrNull(info.Description.trimmed()));
        add(q("Interval"), info.Interval.trimmed().isEmpty() ? QVariant() : integerOrText(info.Interval.trimmed()));
        add(q("Interval Type"), info.IntervalType);
        add(q("UUTMeasures"), info.UUTMeasures ? 1 : 0);
        add(q("DataSheet_Type"), info.DataSheetType);
        add(q("Status"), textOrNull(info.Status.trimmed()));
        if (info.SaveCount > 0) add(q("SaveCount"), info.SaveCount);
        add(q("Author"), textOrNull(info.Author.trimmed()));
        add(q("Version"), textOrNull(info.Version.trimmed()));
        if (info.VersionDate.isValid()) add(q("Version Date"), info.VersionDate.date());
        if (info.AllowHibernation) add(q("AllowHibernation"), 1);
        if (!info.Comments.trimmed().isEmpty()) add(q("Comments"), info.Comments.trimmed());
        add(q("Approved"), core::appOptions().EnableApproval ? 0 : 1);
        add(q("Approver"), info.Approved ? QVariant(info.Approver) : QVariant());
        if (info.Approved && info.ApprovedDate.isValid())
            add(q("Approved Date"), QDateTime(info.ApprovedDate.date(), QTime(0, 0)));
        else if (!info.Approved)
            add(q("Approved Date"), QVariant());
        const InstLinkType& link = instLink();
        if (link.InstType >= InstNone && link.InstType <= InstWeb) {
            add(q("Inst_Type"), link.InstType);
            switch (link.InstType) {
            case InstNone: add(q("Inst_Source"), QVariant()); break;
            case InstDocument:
                add(q("Inst_Source"), core::Get_Column(QStringLiteral("zv.TSL_Documents"),
                                                       QStringLiteral("document_id"), QStringLiteral("title = ?"),
                                                       false, {link.InstSource.trimmed()}));
                break;
            default: add(q("Inst_Source"), link.InstSource.trimmed()); break;
            }
        }
        add(q("AppVersion"), appVersion());
        add(q("Datasheet_ID"), key);

        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        const QString insert = QStringLiteral("Insert into zv.tsl_DatasheetMgr (") + cols.join(QStringLiteral(", ")) +
                               QStringLiteral(") Values (") + marks.join(QStringLiteral(", ")) + QStringLiteral(" )");

        view_->setBusy(true);
        view_->processEvents();
        if (!isNew) {
            execCount(db, QStringLiteral("Delete from zv.TSL_DatasheetDetails where datasheet_ID = ?"), {key});
            execCount(db, QStringLiteral("Delete from zv.tsl_DatasheetMgr where datasheet_ID = ?"), {key});
        }
        const int n = execCount(db, insert, vals);
        view_->setBusy(false);
        view_->processEvents();
        if (n != 1) {
            g_lastFailure = {};
            g_lastFailure.info.description = QStringLiteral("The header row was not written.");
        }
        return n == 1;
    } catch (const std::exception& e) {
        view_->setBusy(false);
        remember(e);
        logFailure();
        return false;
    } catch (...) {
        view_->setBusy(false);
        g_lastFailure = {};
        logFailure();
        return false;
    }
}

bool DatasheetEditor::SaveDataSheet() {
    try {
        view_->setBusy(true);
        view_->processEvents();
        platform::Database& db = mainConnection();
        const platform::Dialect& d = db.dialect();
        const QString key = Current_Datasheet_ID;
        execCount(db, QStringLiteral("delete from zv.tsl_datasheetdetails where datasheet_ID = ?"), {key});

        bool allWritten = true;
        const StepArray& a = stepArray();
        {
            StoredFormScope stored;
            // Every row names the same columns (a cell that is not stored is
            // written as null, which is also the column's default), so the
            // rows go in a few statements of many rows each rather than one
            // round trip a row.
            QStringList cols;
            for (const char* name : {"Datasheet_ID", "Row", "Test_Step", "Test_Desc", "Test_Type", "SourceNominal",
                                     "SourceUnits", "Nominal", "Units", "Low_Limit", "High_Limit", "Resolution",
                                     "TUR", "MeasUnc"})
                cols << d.quoteIdent(QString::fromLatin1(name));
            QStringList marks;
            for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
            const QString tuple = QStringLiteral("( ") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
            const QString head = QStringLiteral("Insert into ZV.TSL_DatasheetDetails (") +
                                 cols.join(QStringLiteral(", ")) + QStringLiteral(") Values ");

            const int perInsert = rowsPerInsert(db);
            for (int first = 0; first < a.rows(); first += perInsert) {
                const int last = std::min(a.rows(), first + perInsert);
                QVariantList vals;
                QStringList tuples;
                for (int r = first; r < last; ++r) {
                    auto text = [&](int c, bool trimmed) -> QVariant {
                        const QString t = a.text(r, c);
                        if (t.trimmed().isEmpty()) return QVariant();
                        return trimmed ? t.trimmed() : t;
                    };
                    vals << key << r << text(Col::TestStep, false) << text(Col::TestDesc, false);
                    const QString type = a.text(r, Col::TestType).trimmed();
                    vals << (type.isEmpty() ? QVariant(0) : integerOrText(type));
                    // A blank line, or a row without a type, stores nothing more.
                    const bool more = !type.isEmpty() && type != QLatin1String("0");
                    auto cell = [&](int c, bool trimmed) { return more ? text(c, trimmed) : QVariant(); };
                    vals << cell(Col::InputValue, false) << cell(Col::InputUnits, true)
                         << cell(Col::TestValue, false) << cell(Col::Units, true) << cell(Col::LowLimit, false)
                         << cell(Col::HighLimit, false);
                    const QVariant res = cell(Col::Resolution, false);
                    vals << (res.isNull() ? res : integerOrText(res.toString()));
                    vals << cell(Col::TUR, false) << cell(Col::Uncertainty, false);
                    tuples << tuple;
                }
                if (execCount(db, head + tuples.join(QStringLiteral(", ")), vals) != last - first) {
                    g_lastFailure = {};
                    g_lastFailure.info.description = QStringLiteral("The step rows were not written.");
                    logFailure();
                    allWritten = false;
                }
            }
        }
        const bool ok = allWritten && a.rows() > 0;
        view_->processEvents();
        // Only a datasheet whose rows were all written counts as unchanged: a
        // failed save must still ask before the designer is closed.
        if (ok) MakeClean();
        view_->processEvents();
        setCaptionFor(dsInfo().DatasheetName);
        view_->setBusy(false);
        view_->processEvents();
        return ok;
    } catch (const std::exception& e) {
        view_->setBusy(false);
        remember(e);
        core::reportCurrentError(QStringLiteral("SaveDatasheet"));
        return false;
    } catch (...) {
        view_->setBusy(false);
        g_lastFailure = {};
        core::reportCurrentError(QStringLiteral("SaveDatasheet"));
        return false;
    }
}

void DatasheetEditor::ds_Save() {
    std::optional<platform::Transaction> tx;
    auto controlsBack = [&] {
        view_->setControlsEnabled(true);
        view_->focusGrid();
    };
    auto flash = [&](bool saved) {
        view_->processEvents();
        view_->flashSaveButton(saved);
        if (saved) {
            MakeClean();
            commands_.cmd_CheckDS = false;
        } else {
            commands_.cmd_CheckDS = true;
        }
        commands_.mnuSaveAs = true;
        notifyCommands();
        view_->processEvents();
    };
    auto failed = [&](bool rowsFailed) {
        if (tx) tx->rollback();
        msgBox(QStringLiteral("Unable to save the datasheet."), IconStop, QStringLiteral("Warning"));
        logFailure();
        if (rowsFailed) flash(false);
        controlsBack();
    };
    try {
        DS_InfoType& info = dsInfo();
        commands_.cmd_Save_Procedure = false;
        commands_.mnuExportDatasheet = false;
        notifyCommands();
        view_->processEvents();
        info.HasID = false;
        view_->setControlsEnabled(false);

        // The count is a full integer; it stops at its largest value rather
        // than wrap around.
        auto countUp = [&] {
            if (info.SaveCount < INT_MAX) ++info.SaveCount;
        };
        switch (SaveMode) {
        case 0:
            if (!Current_Datasheet_ID.trimmed().isEmpty()) {
                countUp();
            } else {
                info.HasID = false;
                showSaveDialog();
                if (info.SaveCancelled) {
                    controlsBack();
                    return;
                }
                info.SaveCount = 1;
            }
            break;
        case 1:
            info.HasID = !Current_Datasheet_ID.trimmed().isEmpty();
            showSaveDialog();
            if (info.SaveCancelled) {
                view_->setBusy(false);
                controlsBack();
                return;
            }
            countUp();
            break;
        case 2: {
            const QString old = Current_Datasheet_ID;
            Current_Datasheet_ID.clear();
            showSaveDialog();
            if (info.SaveCancelled) {
                Current_Datasheet_ID = old;
                view_->setBusy(false);
                controlsBack();
                return;
            }
            info.Version = QStringLiteral("1.0");
            info.SaveCount = 0;
            break;
        }
        default:
            controlsBack();
            return;
        }

        platform::Database& db = mainConnection();
        tx.emplace(db.begin());
        if (!SaveDatasheetInfo()) {
            failed(false);
            return;
        }
        if (!SaveDataSheet()) {
            failed(true);
            return;
        }
        try {
            tx->commit();
        } catch (const std::exception& e) {
            // A failed commit is a failed save: nothing was stored.
            remember(e);
            tx.reset();
            IsDirty = true;
            failed(true);
            return;
        }
        tx.reset();
        flash(true);
        view_->setControlsEnabled(true);
    } catch (...) {
        if (tx) tx->rollback();
        const core::ErrorInfo e = core::currentErrorInfo();
        core::ReportError(QStringLiteral("Datasheet Save"), e.number, e.description,
                          QStringLiteral("Unable to save the datasheet"), 0);
        logFailure();
        view_->setControlsEnabled(true);
    }
}

} // namespace tsl::ds
