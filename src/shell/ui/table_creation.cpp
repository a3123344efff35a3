#include "shell/ui/table_creation.h"

#include "core/errors.h"
#include "core/main_window_actions.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "schema/delete_patch.h"
#include "schema/standin.h"
#include "shell/ui/db_check.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/sysmgr_logon.h"

namespace tsl::shell {

using platform::Database;
using platform::DbException;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using schema::PatchOutcome;

namespace {

// Runs statements under a savepoint: a failure rolls back only these and
// leaves the enclosing transaction usable. Returns false on a failure.
bool tryStatements(Database& db, const QStringList& statements, QString* error = nullptr) {
    try {
        auto sp = db.begin();
        for (const auto& s : statements) schema::runSchemaStatement(db, s);
        sp.commit();
        return true;
    } catch (const DbException& e) {
        if (error) *error = e.errors().isEmpty() ? e.message() : e.errors().first().description;
        return false;
    }
}

struct RoutineTexts {
    QString createFailed;
    QString grantFailed;
    bool grantFailedPlain = false;
    QString reportName;
};

RoutineTexts textsOf(OwnTable t) {
    switch (t) {
    case OwnTable::DatasheetMgr:
        return {"Create Table tsl_DatasheetMgr - Failed", "Grant tsl_DatasheetMgr - Failed", true,
                "Main.CreateTable_tsl_DatasheetMgr"};
    case OwnTable::Documents:
        return {"Create Table tsl_Documents Failed", "Grant TSL_Documents - Failed", false,
                "Main.CreateTable_Documents"};
    case OwnTable::DatasheetDetails:
        return {"Create Table TSL_DatasheetDetails Failed", "GRANT all on TSL_DatasheetDetails Failed", false,
                "Main.CreateTable_Datasheets"};
    case OwnTable::Viewers:
        return {"Create Table tsl_Viewers - Failed", "Grant tsl_Viewers - Failed", false, "Main.CreateTable_Viewers"};
    case OwnTable::Options:
        return {"Create table TSL_Options failed", "Grant on TSL_Options failed", false, "Main.CreateTable_Options"};
    }
    return {};
}

} // namespace

TableRoutineOutcome createTableRoutine(Database& owner, OwnTable t) {
    const RoutineTexts texts = textsOf(t);
    TableRoutineOutcome out;
    auto notice = [&](std::function<void()> f) { out.notices.push_back(std::move(f)); };
    try {
        // Nothing is dropped first: the callers make only the tables missing
        // while they hold the lock, and a table another program made meanwhile
        // may already hold its work.
        QString error;
        if (!tryStatements(owner, schema::createStatements(owner, t), &error)) {
            // The table is not there: no grant, no first row, no digit.
            notice([m = texts.createFailed] { ui::sMsg(m); });
            if (t == OwnTable::Options) notice([error] { ui::plainBox(error); });
            return out;
        }
        if (!tryStatements(owner, schema::grantStatements(owner, t))) {
            if (texts.grantFailedPlain)
                notice([m = texts.grantFailed] { ui::plainBox(m); });
            else
                notice([m = texts.grantFailed] { ui::sMsg(m); });
        }
        // A failure here goes to the caller.
        if (t == OwnTable::Options) owner.exec(schema::firstOptionsRowStatement(owner), schema::firstOptionsRowValues());
        out.created = true;
    } catch (const DbException&) {
        if (t == OwnTable::Options) throw;
        if (t == OwnTable::Viewers) ui::normalPointer();
        const core::ErrorInfo e = core::currentErrorInfo();
        notice([e, name = texts.reportName] { core::ReportError(name, e.number, e.description, core::kOperationalError); });
    } catch (const std::exception&) {
        if (t == OwnTable::Options || t == OwnTable::Viewers) ui::normalPointer();
        const core::ErrorInfo e = core::currentErrorInfo();
        notice([e, name = texts.reportName] { core::ReportError(name, e.number, e.description, core::kOperationalError); });
    }
    return out;
}

void showNotices(const std::vector<TableRoutineOutcome>& outcomes) {
    for (const auto& o : outcomes)
        for (const auto& n : o.notices) n();
}

QString progressOf(const std::vector<std::pair<OwnTable, TableRoutineOutcome>>& outcomes) {
    QString p;
    for (const auto& [t, o] : outcomes)
        if (o.created) p += schema::progressDigit(t);
    return p;
}

QString ownTablesLock() { return schema::standin::ownTablesLock(); }

namespace {

// The word on the main window while this program waits for another
// workstation, taken away when the wait ends (also by a failure).
class WaitNotice {
public:
    WaitNotice() {
        if (const auto& say = core::mainWindowActions().waitNotice)
            say(core::Translate(QStringLiteral("Another workstation is preparing the database; waiting until it is "
                                               "done...")));
    }
    ~WaitNotice() {
        if (const auto& say = core::mainWindowActions().waitNotice) say(QString());
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;
};

} // namespace

platform::Transaction beginUnderOwnTablesLock(Database& owner) {
    if (owner.inTransaction()) {
        // A savepoint of the transaction at hand, and the lock taken in it
        // (PostgreSQL: held until that transaction ends; SQLite: the
        // transaction holds the whole database already).
        auto savepoint = owner.begin();
        if (!owner.tryLockForWrite(ownTablesLock())) {
            WaitNotice waiting;
            owner.lockForWrite(ownTablesLock());
        }
        return savepoint;
    }
    if (owner.engine() == platform::Engine::SQLite) {
        // The write transaction holds the whole database: tried first
        // without waiting, and waited for with a word when another holds it.
        if (auto tx = owner.tryBegin(0)) return std::move(*tx);
        WaitNotice waiting;
        return owner.begin();
    }
    auto tx = owner.begin();
    if (!owner.tryLockForWrite(ownTablesLock())) {
        WaitNotice waiting;
        owner.lockForWrite(ownTablesLock());
    }
    return tx;
}

CreationRun createMissingTables(Database& owner, const QList<OwnTable>& order, bool patchProcedures) {
    CreationRun run;
    // What exists is looked at while this program holds the lock: a program
    // that made tables before us has committed them by then.
    auto tx = beginUnderOwnTablesLock(owner);
    const QList<OwnTable> present = existingOwnTables(owner);
    run.complete = true;
    for (OwnTable t : order) {
        if (present.contains(t)) continue;
        run.made.emplace_back(t, createTableRoutine(owner, t));
        if (!run.made.back().second.created) run.complete = false;
    }
    if (!run.complete) {
        tx.rollback();
        return run;
    }
    if (patchProcedures) run.patch = runDeletePatch(owner);
    tx.commit();
    return run;
}

bool Create_All_Tables(QString* progressOut) {
    auto& s = core::session();
    for (;;) {
        bool refused = false;
        try {
            showSysMgrLogOn(QStringLiteral("The system must be prepared for first time use.") +
                            QStringLiteral("\r\n") + sysMgrPromptTail());
            if (s.LogonCancelled == QStringLiteral("True")) {
                ui::run(mainWindowActions().logOutMenu);
                ui::sMsg(QStringLiteral("Cannot initilize the system. Terminating."), MsgIcon::Exclamation,
                         QStringLiteral("Warning"));
                ui::run(mainWindowActions().endProgram);
                return false;
            }
            if (s.SysMgrPassword.isEmpty()) {
                ui::normalPointer();
                refused = true;
            } else {
                std::shared_ptr<Database> OwnerConnection;
                try {
                    OwnerConnection = Database::open(s.LoginDSN, s.SysMgrID, s.SysMgrPassword);
                } catch (const DbException& e) {
                    if (e.kind() != DbException::Kind::Refused) throw;
                    refused = true;
                }
                if (OwnerConnection) {
                    // The five tables are made together or not at all, and
                    // the delete procedures are patched in the same
                    // transaction, so that the tables never stand without
                    // them; what failed is said once the transaction has
                    // ended. Another program at the same prompt may have made
                    // them meanwhile: this one then goes on with them as
                    // they are.
                    const CreationRun run = createMissingTables(*OwnerConnection, schema::allOwnTables(), true);
                    if (progressOut) *progressOut = progressOf(run.made);
                    for (const auto& step : run.made) showNotices({step.second});
                    if (run.complete) reportDeletePatch(run.patch);
                    if (!run.complete) {
                        ui::run(mainWindowActions().logOutMenu);
                        ui::doEvents();
                        ui::sMsg(QStringLiteral("Initialization Failed. Contact the Auxenda hot line."),
                                 MsgIcon::Information, QStringLiteral("Notice"));
                    }
                    OwnerConnection.reset();
                    return run.complete;
                }
            }
        } catch (...) {
            ui::reportCurrent(QStringLiteral("Main.Create_All_Tables"));
            ui::run(mainWindowActions().logOutMenu);
            return false;
        }
        if (refused) {
            // A refused (or empty) System Manager password.
            const MsgAnswer a = ui::translatedBox(QStringLiteral("Incorrect System Manager password. Try again?"),
                                                  QStringLiteral("Warning"), MsgIcon::Question,
                                                  MsgButtons::OKCancel);
            if (a == MsgAnswer::OK) continue;
            ui::run(mainWindowActions().unloadMainWindow);
            return false;
        }
    }
}

PatchRun runDeletePatch(Database& owner) {
    PatchRun run;
    try {
        run.outcome = schema::patchDeleteProcedures(owner);
    } catch (const DbException&) {
        // The batch runs in one transaction (or savepoint), which is rolled back.
        run.failed = true;
        run.error = core::currentErrorInfo();
    } catch (...) {
        run.failed = true;
        run.rolledBack = false;
        run.error = core::currentErrorInfo();
    }
    return run;
}

void reportDeletePatch(const PatchRun& run) {
    if (run.failed) {
        core::ReportError(QStringLiteral("Main.Init_Procedures"), run.error.number, run.error.description,
                          core::kOperationalError);
        if (run.rolledBack) ui::sMsg(QStringLiteral("Modification did not succeed. Transcation rolled back"));
    } else if (run.outcome == schema::PatchOutcome::Patched) {
        ui::sMsg(QStringLiteral("Modification succeded"));
    }
}

void Init_Procedures(Database& owner) {
    PatchRun run;
    {
        // Under the own tables' lock: another program may be patching them
        // at the same moment.
        auto tx = beginUnderOwnTablesLock(owner);
        run = runDeletePatch(owner);
        tx.commit();
    }
    reportDeletePatch(run);
}

} // namespace tsl::shell
