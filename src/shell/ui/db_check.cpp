#include "shell/ui/db_check.h"

#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/user_settings.h"
#include "schema/delete_patch.h"
#include "schema/standin.h"
#include "schema/standin_sql.h"
#include "schema/standin_upgrade.h"
#include "shell/ui/schema_ui.h"
#include "shell/ui/sysmgr_logon.h"
#include "shell/ui/table_creation.h"
#include "shell/ui/upgrade_progress.h"

#include <QApplication>
#include <algorithm>

namespace tsl::shell {

using core::globals;
using core::session;
using platform::Database;
using platform::DbException;
using platform::Engine;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using schema::allOwnTables;
using schema::auditStatements;
using schema::createTableStatement;
using schema::ownColumnNames;
using schema::ownTableName;
using schema::runSchemaStatement;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kRebuildMgr = QStringLiteral("rebuild tsl_DatasheetMgr");
const QString kBuildingStepIndex = QStringLiteral("Upgrading the database: building the index of datasheet steps...");

// Runs statements under a savepoint of the step's transaction, so that a
// failure leaves the rest of the step to run. False on a failure.
bool tryRun(Database& db, const std::function<void()>& work, QString* error = nullptr) {
    try {
        auto sp = db.begin();
        work();
        sp.commit();
        return true;
    } catch (const DbException& e) {
        if (error) *error = e.errors().isEmpty() ? e.message() : e.errors().first().description;
        return false;
    }
}

std::shared_ptr<Database> openOwner() {
    const auto& s = session();
    return Database::open(s.LoginDSN, QStringLiteral("ZV"), s.SysMgrPassword);
}

enum class Step { Update20, AutoRenumber, Options1, DeletePatch, OwnerRights, Indexes, StandIn, ConnectRights };

// The column probes of the upgrades, in the order they run, each on a table
// that exists.
struct Probe {
    const char* table;
    const char* column;
    Step step;
};
const Probe kProbes[] = {
    {"TSL_DatasheetMgr", "DatasheetName", Step::Update20},
    {"tsl_options", "SaveForm_Fields", Step::Options1},
    {"TSL_DatasheetDetails", "resolution", Step::Update20},
    {"TSL_DatasheetMgr", "uutmeasures", Step::AutoRenumber},
    {"TSL_Options", "autorenumber", Step::AutoRenumber},
};

bool columnMissing(Database& db, const Probe& p) {
    const QString table = QString::fromLatin1(p.table);
    return ownerTableExists(db, table) && !ownerColumnExists(db, table, QString::fromLatin1(p.column));
}

// Whether a column step still has something to do (a probe of its own still
// finds its column missing).
bool columnsMissing(Database& db, Step step) {
    for (const Probe& p : kProbes)
        if (p.step == step && columnMissing(db, p)) return true;
    return false;
}

// How the statements of a step went.
enum class StepRun {
    NothingToDo,   // another program did it since the check looked
    Complete,
    Failed         // a statement failed (and was said)
};

// Steps that a cancelled System Manager log-on skips (tried again at the
// next log-on) rather than ending the program.
bool skippable(Step step) {
    return step == Step::Options1 || step == Step::DeletePatch || step == Step::OwnerRights ||
           step == Step::Indexes || step == Step::StandIn || step == Step::ConnectRights;
}

QString promptOf(Step step) {
    const QString first = step == Step::Options1 ? QStringLiteral("The Options Table needs to be updated.")
                                                 : QStringLiteral("Tessaly needs to update the Database.");
    return first + kCrLf + sysMgrPromptTail();
}

QStringList autoRenumberStatements(const Database& db) {
    const auto& d = db.dialect();
    // The options row stays: the new column takes its default in it, and the
    // certificate counter and every other option are kept.
    QStringList out = {
        QStringLiteral("Alter table %1 add column %2 %3 default 1 null")
            .arg(d.table("tsl_Options"), d.quoteIdent("AutoRenumber"), d.bitType()),
        QStringLiteral("Alter table %1 add column %2 %3 default 1 null")
            .arg(d.table("tsl_DatasheetMgr"), d.quoteIdent("UUTMeasures"), d.bitType()),
    };
    // Users may switch renumbering as on a table created by this version.
    if (db.engine() == Engine::PostgreSQL)
        out << QStringLiteral("GRANT select, update (%2) on %1 to public")
                   .arg(d.table("tsl_Options"), d.quoteIdent("AutoRenumber"));
    return out;
}

QStringList options1Statements(const Database& db) {
    const auto& d = db.dialect();
    return {QStringLiteral("Alter table %1 add column %2 %3")
                .arg(d.table("tsl_options"), d.quoteIdent("SaveForm_Fields"), d.textType())};
}

// Runs the statements of one step on the owner connection, in one
// transaction under the own tables' lock, each under a savepoint, once the
// step is found still to be needed: another program at the same prompt may
// have done it meanwhile. What failed is said once the transaction has
// ended.
StepRun runStepStatements(Database& owner, Step step) {
    QStringList failures;
    if (step == Step::Indexes) {
        // Indexing every step of a large database takes seconds (7.5 s at
        // 933,000 steps on PostgreSQL): a connection like the owner's builds
        // the indexes on a thread of its own, in one transaction there, while
        // a window says what is being done and this thread holds nothing open.
        bool built = false;
        if (!missingOwnIndexes(owner).isEmpty()) {
            UpgradeProgress progress(
                kBuildingStepIndex,
                [&failures, &built](Database& db) {
                    auto tx = db.begin();
                    db.lockForWrite(ownTablesLock());
                    const QList<schema::OwnIndex> missing = missingOwnIndexes(db);
                    for (const schema::OwnIndex& i : missing) {
                        const QString sql = schema::createIndexStatement(db.dialect(), i);
                        QString error;
                        if (!tryRun(db, [&] { runSchemaStatement(db, sql); }, &error))
                            failures << QStringLiteral("Failed: ") + sql + kCrLf + error;
                    }
                    tx.commit();
                    built = !missing.isEmpty();
                },
                owner.likeness(), QApplication::activeWindow());
            platform::prompter().exec(progress);
            progress.finish();
        }
        for (const QString& f : failures) ui::plainBox(f);
        if (!failures.isEmpty()) return StepRun::Failed;
        return built ? StepRun::Complete : StepRun::NothingToDo;
    }
    {
        auto tx = beginUnderOwnTablesLock(owner);
        if (!columnsMissing(owner, step)) {
            tx.commit();
            return StepRun::NothingToDo;
        }
        if (step == Step::Update20) {
            for (const QString& entry : update20Statements(owner)) {
                if (entry.isEmpty()) continue;
                QString error;
                const bool ok = tryRun(
                    owner,
                    [&] {
                        if (entry == kRebuildMgr)
                            rebuildDatasheetMgr(owner);
                        else
                            runSchemaStatement(owner, entry);
                    },
                    &error);
                if (!ok) failures << QStringLiteral("Failed: ") + entry + kCrLf + error;
            }
        } else {
            const QStringList statements =
                step == Step::AutoRenumber ? autoRenumberStatements(owner) : options1Statements(owner);
            for (const QString& s : statements) tryRun(owner, [&] { runSchemaStatement(owner, s); });
        }
        tx.commit();
    }
    for (const QString& f : failures) ui::plainBox(f);
    return failures.isEmpty() ? StepRun::Complete : StepRun::Failed;
}

// Lets only the laboratory's own accounts connect, on the owner's
// connection. The roles that use the database today and would lose that
// are named before anything changes: the System Manager lets them keep
// connecting, takes it from them too, or leaves the database as it is. The
// question waits outside any transaction; the change then looks again under
// the own tables' lock, and asks again when more roles would lose it by then.
CheckOutcome closeConnect(Database& owner) {
    QStringList asked;
    bool keepThem = false;
    for (int round = 0; round < 5; ++round) {
        QStringList losing;
        bool allAsked = false, closed = false;
        {
            auto tx = owner.begin();
            owner.lockForWrite(ownTablesLock());
            losing = schema::standin::rolesLosingConnect(owner);
            allAsked = std::all_of(losing.begin(), losing.end(), [&](const QString& r) { return asked.contains(r); });
            if (allAsked) closed = schema::standin::keepConnectToAccounts(owner, keepThem ? losing : QStringList());
            tx.commit();
        }
        if (allAsked) {
            if (!closed) return CheckOutcome::Done;   // another program did it meanwhile
            if (losing.isEmpty())
                ui::sMsg(QStringLiteral("Only the laboratory's own accounts may now connect to this database."),
                         MsgIcon::Information, QStringLiteral("Notice"));
            else
                ui::plainBox(core::Translate(keepThem ? QStringLiteral("Only the laboratory's own accounts and these "
                                                                       "roles may now connect to this database: %1")
                                                      : QStringLiteral("Only the laboratory's own accounts may now "
                                                                       "connect to this database; these roles no "
                                                                       "longer may: %1"))
                                 .arg(losing.join(QStringLiteral(", "))),
                             core::Translate(QStringLiteral("Notice")), MsgIcon::Information);
            return CheckOutcome::Done;
        }
        ui::normalPointer();
        const MsgAnswer a = ui::plainBox(
            core::Translate(QStringLiteral("Every role of the database server may connect to this database, and "
                                           "only the laboratory's own accounts are to. These roles use it today and "
                                           "would no longer connect: %1"))
                    .arg(losing.join(QStringLiteral(", "))) +
                kCrLf + kCrLf + core::Translate(QStringLiteral("Yes: they keep connecting.")) + kCrLf +
                core::Translate(QStringLiteral("No: they no longer connect either.")) + kCrLf +
                core::Translate(QStringLiteral("Cancel: leave the database as it is (every role may connect).")),
            core::Translate(QStringLiteral("Who may connect")), MsgIcon::Question, MsgButtons::YesNoCancel);
        if (a != MsgAnswer::Yes && a != MsgAnswer::No) return CheckOutcome::Skipped;
        asked = losing;
        keepThem = a == MsgAnswer::Yes;
    }
    return CheckOutcome::Skipped;
}

// A server database that every role of the server may still connect to,
// whose owner is not zv (made by an earlier tessaly-db, say): the System
// Manager cannot close it, and is told who does.
void tellConnectLeftOpen(Database& main) {
    if (!schema::standin::connectOpenToEveryRole(main) ||
        schema::standin::mayChangeConnect(main, QStringLiteral("zv")))
        return;
    const platform::RowSet r = main.select(
        QStringLiteral("SELECT current_database(), pg_catalog.pg_get_userbyid(d.datdba) FROM pg_catalog.pg_database d "
                       "WHERE d.datname = current_database()"));
    if (r.rowCount() == 0) return;
    ui::normalPointer();
    ui::plainBox(core::Translate(QStringLiteral("Every role of the database server may still connect to this "
                                                "database (%1), and only the laboratory's own accounts are to. Only "
                                                "the database's owner (%2) or a superuser may change that, and the "
                                                "System Manager is neither: the owner's next tessaly-db user add or "
                                                "user change lets only the laboratory's accounts connect."))
                     .arg(r.value(0, 0).toString(), r.value(0, 1).toString()),
                 core::Translate(QStringLiteral("Notice")), MsgIcon::Information);
}

// The frame the three upgrade steps share.
CheckOutcome upgradeStep(Step step) {
    auto& s = session();
    const QString procedure = step == Step::Update20        ? QStringLiteral("Datavase update to Version 2.0 failed")
                              : step == Step::AutoRenumber ? QStringLiteral("Database update to Version 2.0 failed")
                              : step == Step::DeletePatch  ? QStringLiteral("Main.Init_Procedures")
                              : step == Step::OwnerRights  ? QStringLiteral("Main.Init_Rights")
                              : step == Step::Indexes      ? QStringLiteral("Main.Init_Indexes")
                              : step == Step::StandIn      ? QStringLiteral("Main.Init_AssetDatabase")
                              : step == Step::ConnectRights ? QStringLiteral("Main.Init_ConnectRights")
                                                           : QStringLiteral("General.Patch_Options_1");
    try {
        for (;;) {
            // 1. The System Manager, unless a password was given before.
            if (s.SysMgrPassword.isEmpty()) {
                showSysMgrLogOn(promptOf(step));
                if (!skippable(step)) {
                    ui::doEvents();
                    if (s.LogonCancelled == QStringLiteral("True")) {
                        const MsgAnswer again = ui::translatedBox(QStringLiteral("Try again?"), QString(),
                                                                  MsgIcon::Question, MsgButtons::YesNo);
                        if (again == MsgAnswer::Yes) continue;
                        ui::sMsg(QStringLiteral("Unable to update the database. Terminating"), MsgIcon::Critical,
                                 QStringLiteral("Warning..."));
                        s.MainConnection.reset();
                        ui::run(mainWindowActions().endProgram);
                        return CheckOutcome::Ended;
                    }
                }
            }
            // 2. No password: nothing to do.
            if (s.SysMgrPassword.trimmed().isEmpty()) {
                ui::normalPointer();
                return CheckOutcome::Skipped;
            }
            // 3. The owner's own connection.
            std::shared_ptr<Database> owner;
            try {
                owner = openOwner();
            } catch (const DbException&) {
                // 4. Refused.
                const MsgAnswer a =
                    ui::translatedBox(QStringLiteral("Incorrect System Manager Log-on. Try Again?"),
                                      QStringLiteral("Warning"), MsgIcon::Critical, MsgButtons::OKCancel);
                if (a == MsgAnswer::OK) {
                    s.SysMgrPassword.clear();
                    continue;
                }
                ui::run(mainWindowActions().mainMenuState, false);
                ui::run(mainWindowActions().toolbarEnabled, false);
                ui::run(mainWindowActions().logOut);
                return CheckOutcome::LoggedOut;
            }
            // 5. The statements; their failures do not stop the step. Each
            // step looks again, under the own tables' lock, at what is still
            // to do: another program at the same prompt may have done it.
            if (step == Step::DeletePatch) {
                Init_Procedures(*owner);
                return CheckOutcome::Done;
            }
            if (step == Step::StandIn) {
                auto tx = owner->begin();
                owner->lockForWrite(ownTablesLock());
                schema::standin::upgrade(*owner);
                tx.commit();
                return CheckOutcome::Done;
            }
            if (step == Step::ConnectRights) return closeConnect(*owner);
            if (step == Step::OwnerRights) {
                bool open = false;
                {
                    auto tx = owner->begin();
                    owner->lockForWrite(ownTablesLock());
                    open = ownerOnlyRightsOpen(*owner);
                    if (open)
                        for (const QString& r : schema::standin::ownerOnlyRevokeStatements()) owner->exec(r);
                    tx.commit();
                }
                if (open)
                    ui::sMsg(QStringLiteral("Only the System Manager may now change the users and the field security."),
                             MsgIcon::Information, QStringLiteral("Notice"));
                return CheckOutcome::Done;
            }
            const StepRun run = runStepStatements(*owner, step);
            if (step == Step::Indexes && run == StepRun::Complete)
                ui::sMsg(QStringLiteral("The datasheet steps are now indexed: datasheets open, save and delete "
                                        "faster."),
                         MsgIcon::Information, QStringLiteral("Notice"));
            if (step == Step::Update20 && run != StepRun::NothingToDo)
                ui::sMsg(QStringLiteral("Version 2.0 update complete."), MsgIcon::Information,
                         QStringLiteral("Notice"));
            // 6. The connection closes with the step.
            return CheckOutcome::Done;
        }
    } catch (...) {
        ui::reportCurrent(procedure);
        return CheckOutcome::Failed;
    }
}

} // namespace

bool ownerTableExists(Database& db, const QString& table) {
    if (db.engine() == Engine::PostgreSQL)
        return !db.scalar(QStringLiteral("select 1 from pg_catalog.pg_class c "
                                         "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                         "where n.nspname = 'zv' and c.relname = lower(?) "
                                         "and c.relkind in ('r', 'p')"),
                          {table})
                    .isNull();
    return !db.scalar(QStringLiteral("select 1 from zv.sqlite_master where type = 'table' and name = ? collate nocase"),
                      {table})
                .isNull();
}

bool ownerColumnExists(Database& db, const QString& table, const QString& column) {
    if (db.engine() == Engine::PostgreSQL)
        return !db.scalar(QStringLiteral("select 1 from pg_catalog.pg_attribute a "
                                         "join pg_catalog.pg_class c on c.oid = a.attrelid "
                                         "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                         "where n.nspname = 'zv' and c.relname = lower(?) "
                                         "and lower(a.attname) = lower(?) and a.attnum > 0 and not a.attisdropped"),
                          {table, column})
                    .isNull();
    return !db.scalar(QStringLiteral("select 1 from pragma_table_info(?, 'zv') where name = ? collate nocase"),
                      {table, column})
                .isNull();
}

void refreshSchema(Database& db) {
    if (db.engine() == Engine::SQLite) db.scalar(QStringLiteral("select count(*) from zv.sqlite_master"));
}

QList<OwnTable> existingOwnTables(Database& db) {
    QList<OwnTable> found;
    for (OwnTable t : allOwnTables())
        if (ownerTableExists(db, ownTableName(t))) found << t;
    return found;
}

void Get_ZV_Password() {
    showSysMgrLogOn(QStringLiteral("The Database needs to be inititized by the System Manager.") + kCrLf +
                    sysMgrPromptTail());
    if (session().LogonCancelled == QStringLiteral("True")) ui::run(mainWindowActions().logOutMenu);
}

CheckOutcome Init_Database(QString* progress) {
    auto& s = session();
    try {
        if (!s.MainConnection) throw DbException(DbException::Kind::Other, QStringLiteral("Not connected."));
        Database& main = *s.MainConnection;

        // A database this account can only read: nothing the System Manager
        // would be asked for can be written here (on SQLite the System
        // Manager's connection opens the same file with this account's
        // rights). The log-on says why, once; an account that may write the
        // database prepares and upgrades it.
        if (main.readOnlyCause().kind != platform::ReadOnlyCause::Kind::None) return CheckOutcome::Skipped;
        // Whether the System Manager logs on in this check (and not before).
        const bool sysMgrBefore = !s.SysMgrPassword.isEmpty();

        // Each of the five names is looked for in the owner zv: other tables
        // whose names begin with "tsl" neither hide a missing one nor count.
        const QList<OwnTable> present = existingOwnTables(main);
        if (present.isEmpty()) {
            const bool created = Create_All_Tables(progress);
            ui::doEvents();
            if (s.MainConnection) refreshSchema(*s.MainConnection);
            if (!created || !s.MainConnection) return CheckOutcome::Failed;
            // The checks below run on in the same log-on, with the System
            // Manager's password just given: an earlier database may still
            // let every role connect or every account change the users, and
            // is not left so until the next log-on asks for it again.
        } else if (present.size() < allOwnTables().size()) {
            Get_ZV_Password();
            if (s.SysMgrPassword.isEmpty()) {
                ui::normalPointer();
                ui::run(mainWindowActions().logOutMenu);
                return CheckOutcome::LoggedOut;
            }
            auto OwnerConnection = openOwner();
            // Header before details, then documents, options and viewers;
            // only those still missing once the password is given (another
            // program may have made them meanwhile), together or not at all.
            // What failed is said once the transaction has ended.
            const CreationRun run =
                createMissingTables(*OwnerConnection,
                                    {OwnTable::DatasheetMgr, OwnTable::DatasheetDetails, OwnTable::Documents,
                                     OwnTable::Options, OwnTable::Viewers},
                                    false);
            OwnerConnection.reset();
            for (const auto& step : run.made) showNotices({step.second});
        }

        // The column probes of the upgrades, each on an existing table.
        for (const Probe& p : kProbes) {
            refreshSchema(main);
            if (!columnMissing(main, p)) continue;
            const CheckOutcome o = upgradeStep(p.step);
            if (p.step == Step::Options1) ui::doEvents();
            // A step that logged out or ends the program ends the check.
            if (o == CheckOutcome::LoggedOut || o == CheckOutcome::Ended) return o;
        }
        // The delete procedures are patched when the tables are first made.
        // A program that stopped in between (or a patch that failed) left
        // them without the block: finish it now.
        if (schema::deleteProceduresNeedPatch(main)) {
            const CheckOutcome o = Patch_DeleteProcedures();
            if (o == CheckOutcome::LoggedOut || o == CheckOutcome::Ended) return o;
        }
        // A database made before the users and the field security were kept
        // for the owner alone still lets every account change them.
        if (ownerOnlyRightsOpen(main)) {
            const CheckOutcome o = Patch_OwnerRights();
            if (o == CheckOutcome::LoggedOut || o == CheckOutcome::Ended) return o;
        }
        // A database made before creation let only the laboratory's own
        // accounts connect (several laboratories may share a server): asked
        // for where the System Manager may change that.
        if (connectOpenToEveryRole(main)) {
            const CheckOutcome o = Patch_ConnectRights();
            if (o == CheckOutcome::LoggedOut || o == CheckOutcome::Ended) return o;
        }
        // A stand-in asset database made by an earlier version: its own
        // current-record marking and its indexes as this version makes them
        // (never a real asset product's); its views are left as they are.
        if (!schema::standin::upgradeStatements(main).isEmpty()) {
            const CheckOutcome o = Patch_StandIn();
            if (o == CheckOutcome::LoggedOut || o == CheckOutcome::Ended) return o;
        }
        // Tables made before their indexes were part of them: a datasheet's
        // steps were found by reading every step of every datasheet.
        refreshSchema(main);
        if (!missingOwnIndexes(main).isEmpty()) {
            const CheckOutcome o = Patch_Indexes();
            if (o == CheckOutcome::LoggedOut || o == CheckOutcome::Ended) return o;
        }
        refreshSchema(main);
        // The System Manager logged on here, and the database still lets
        // every role of the server connect, which only its owner may change:
        // said once, with who closes it.
        if (!sysMgrBefore && !s.SysMgrPassword.isEmpty()) tellConnectLeftOpen(main);
        return CheckOutcome::Done;
    } catch (...) {
        ui::reportCurrent(QStringLiteral("Tessaly.Main.Init_Database"));
        return CheckOutcome::Failed;
    }
}

CheckOutcome Update_Database_2_0() { return upgradeStep(Step::Update20); }
CheckOutcome Patch_AutoRenumber() { return upgradeStep(Step::AutoRenumber); }
CheckOutcome Patch_Options_1() { return upgradeStep(Step::Options1); }
CheckOutcome Patch_DeleteProcedures() { return upgradeStep(Step::DeletePatch); }
CheckOutcome Patch_OwnerRights() { return upgradeStep(Step::OwnerRights); }
CheckOutcome Patch_Indexes() { return upgradeStep(Step::Indexes); }
CheckOutcome Patch_StandIn() { return upgradeStep(Step::StandIn); }
CheckOutcome Patch_ConnectRights() { return upgradeStep(Step::ConnectRights); }

bool connectOpenToEveryRole(Database& db) {
    return schema::standin::connectOpenToEveryRole(db) &&
           schema::standin::mayChangeConnect(db, QStringLiteral("zv"));
}

bool ownerIndexExists(Database& db, const QString& index) {
    if (db.engine() == Engine::PostgreSQL)
        return !db.scalar(QStringLiteral("select 1 from pg_catalog.pg_class c "
                                         "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                         "where n.nspname = 'zv' and c.relname = lower(?) and c.relkind = 'i'"),
                          {index})
                    .isNull();
    return !db.scalar(QStringLiteral("select 1 from zv.sqlite_master where type = 'index' and name = ? collate nocase"),
                      {index})
                .isNull();
}

QList<schema::OwnIndex> missingOwnIndexes(Database& db) {
    QList<schema::OwnIndex> missing;
    for (const schema::OwnIndex& i : schema::ownIndexes())
        if (ownerTableExists(db, ownTableName(i.table)) && !ownerIndexExists(db, i.name)) missing << i;
    return missing;
}

bool ownerOnlyRightsOpen(Database& db) {
    if (db.engine() != Engine::PostgreSQL) return false;   // SQLite has no accounts
    if (!ownerTableExists(db, QStringLiteral("userlist")) || !ownerTableExists(db, QStringLiteral("qx7_customiz")))
        return false;
    return db.scalar(schema::standin::ownerOnlyRightsOpenQuery()).toBool();
}

QStringList update20Statements(const Database& db) {
    const auto& d = db.dialect();
    const bool pg = db.engine() == Engine::PostgreSQL;
    const QString mgr = d.table("TSL_DatasheetMgr");
    const QString details = d.table("TSL_DataSheetDetails");
    const QString options = d.table("TSL_Options");
    auto q = [&](const char* name) { return d.quoteIdent(QString::fromLatin1(name)); };
    auto add = [&](const QString& table, const char* column, const QString& type) {
        return QStringLiteral("Alter table %1 add column %2 %3").arg(table, q(column), type);
    };
    QStringList out;
    out << add(mgr, "AllowHibernation", d.integerType() + QStringLiteral(" default 0 null"))     // 1
        << add(mgr, "ApprovalNotes", d.textType() + QStringLiteral(" null"))                    // 2
        << add(mgr, "UUTMeasures", d.bitType() + QStringLiteral(" default 1"));                 // 3
    if (pg) {
        out << QStringLiteral("Alter table %1 alter column %2 drop not null").arg(mgr, q("DataSheet_Revision"))  // 4
            << QStringLiteral("Alter table %1 rename column %2 to %3").arg(mgr, q("DataSheet_Revision"), q("SaveCount"))
            << QStringLiteral("Alter table %1 alter column %2 drop default").arg(mgr, q("SaveCount"))            // 6
            << QStringLiteral("Alter table %1 alter column %2 type %3, alter column %2 drop not null")
                   .arg(d.table("tsl_datasheetMgr"), q("Comments"), d.textType())                               // 7
            << QStringLiteral("Alter table %1 rename column %2 to %3").arg(mgr, q("Datasheet Name"), q("DatasheetName"));
    } else {
        // SQLite changes no column in place: the header table is rebuilt
        // with this version's definition, which also renames the two columns.
        out << kRebuildMgr << QString() << QString() << QString() << QString();
    }
    out << QString();                                                                              // 9
    out << add(details, "Resolution", d.varcharType(32) + QStringLiteral(" null"))                // 10
        << add(details, "TUR", d.varcharType(32) + QStringLiteral(" null"))
        << add(details, "MeasUnc", d.varcharType(32) + QStringLiteral(" null"));
    out << QString();                                                                              // 13
    out << QStringLiteral("Alter table %1 drop column %2").arg(options, q("Pass100"))             // 14
        << add(options, "EnableApproval", d.integerType() + QStringLiteral(" default 0 null"))
        << add(options, "Beep", d.integerType() + QStringLiteral(" default 0 null"))
        << add(options, "DisableAsLeft", d.integerType() + QStringLiteral(" default 0 null"))
        << add(options, "ForceMfgModel", d.integerType() + QStringLiteral(" default 0 null"))
        << add(options, "AutoRenumber", d.bitType() + QStringLiteral(" default 1 null"));         // 19
    out << QString();                                                                              // 20
    if (pg) {
        out << QStringLiteral("GRANT select on %1 to public").arg(options)
            << QStringLiteral("GRANT select, update (%2) on %1 to public").arg(options, q("Cert_Num"))
            << QStringLiteral("GRANT select, update (%2) on %1 to public").arg(options, q("AutoRenumber"));
    } else {
        out << QString() << QString() << QString();
    }
    return out;
}

void rebuildDatasheetMgr(Database& owner) {
    const QStringList existing = owner.columns(QStringLiteral("tsl_DatasheetMgr"));
    auto has = [&](const QString& c) {
        for (const auto& e : existing)
            if (e.compare(c, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Nothing to change once the columns of earlier versions are gone.
    if (!has(QStringLiteral("DataSheet_Revision")) && !has(QStringLiteral("Datasheet Name"))) return;

    const auto& d = owner.dialect();
    const QString temp = QStringLiteral("tsl_DatasheetMgr_upgrade");
    QStringList targets, sources;
    for (const QString& c : ownColumnNames(OwnTable::DatasheetMgr)) {
        QString from;
        if (has(c))
            from = c;
        else if (c == QStringLiteral("SaveCount") && has(QStringLiteral("DataSheet_Revision")))
            from = QStringLiteral("DataSheet_Revision");
        else if (c == QStringLiteral("DatasheetName") && has(QStringLiteral("Datasheet Name")))
            from = QStringLiteral("Datasheet Name");
        if (from.isEmpty()) continue;   // a new column: its default
        targets << d.quoteIdent(c);
        sources << d.quoteIdent(from);
    }
    runSchemaStatement(owner, QStringLiteral("drop table if exists ") + d.table(temp));
    runSchemaStatement(owner, createTableStatement(owner, OwnTable::DatasheetMgr, temp));
    runSchemaStatement(owner, QStringLiteral("insert into %1 (%2) select %3 from %4")
                                  .arg(d.table(temp), targets.join(QStringLiteral(", ")),
                                       sources.join(QStringLiteral(", ")), d.table("tsl_DatasheetMgr")));
    runSchemaStatement(owner, QStringLiteral("drop table ") + d.table("tsl_DatasheetMgr"));
    runSchemaStatement(owner, QStringLiteral("alter table %1 rename to tsl_DatasheetMgr").arg(d.table(temp)));
    for (const auto& s : auditStatements(owner, OwnTable::DatasheetMgr)) runSchemaStatement(owner, s);
}

// ---------------------------------------------------------------------------
// Developer items

bool dropTablesVisible() { return globals().DropSwitch; }

QString dropTablesUser() {
    return platform::UserSettings().value(QStringLiteral("Developer/DropTablesUser"), QStringLiteral("DBA"));
}

QString dropTablesPassword() {
    return platform::UserSettings().value(QStringLiteral("Developer/DropTablesPassword"),
                                          QStringLiteral("__le_ki_mu_pa_de_vi_fy__"));
}

void mnuDropTables_Click() {
    // The item exists only for a developer who started with the switch.
    if (!dropTablesVisible()) return;
    try {
        auto OwnerConnection = Database::open(session().LoginDSN, dropTablesUser(), dropTablesPassword());
        const QStringList names = {QStringLiteral("TSL_DatasheetDetails"), QStringLiteral("TSL_DatasheetMgr"),
                                   QStringLiteral("TSL_Documents"), QStringLiteral("TSL_Viewers"),
                                   QStringLiteral("TSL_Options")};
        QString text;
        for (const auto& n : names) text += QStringLiteral("Drop Table zv.") + n + QStringLiteral(";") + kCrLf;
        ui::plainBox(text);
        {
            auto tx = OwnerConnection->begin();
            for (const auto& n : names)
                OwnerConnection->exec(QStringLiteral("Drop Table ") + OwnerConnection->dialect().table(n));
            try {
                tx.commit();
            } catch (const DbException&) {
                ui::translatedBox(QStringLiteral("Drop table failed"), QString(), MsgIcon::None, MsgButtons::OK);
                return;
            }
        }
        ui::translatedBox(QStringLiteral("Drop table succeeded"), QString(), MsgIcon::None, MsgButtons::OK);
        OwnerConnection.reset();
        ui::run(mainWindowActions().logOut);
        ui::normalPointer();
        ui::translatedBox(QStringLiteral("Quitting..."), QString(), MsgIcon::None, MsgButtons::OK);
        ui::run(mainWindowActions().endProgram);
    } catch (...) {
        ui::reportCurrent(QStringLiteral("Main.mnuDropTables_Click"));
    }
}

void mnuInitDB_Click() {
    try {
        Init_Database();
    } catch (...) {
        ui::reportCurrent(QStringLiteral("mnuInitDB_Click"));
    }
}

} // namespace tsl::shell
