/*
 * Builds what a session needs of the asset database: the SQL filters of the segregation views, the
 * SQLite statements that make them TEMP views with insert triggers, the SQLite password check and
 * the due-date arithmetic. prepareSqliteSession(db) reads the logged-on user's code from
 * zv.userlist and hands it to the overload, which runs the statements and then calls
 * markSqliteViewCounter. zv_calc_due_date runs calcDueDate in C++ on SQLite and the server
 * function otherwise, and both give a DueDateResult.
 */
#include "platform/asset_session.h"

#include "platform/password_hash.h"

#include <QDate>
#include <QRegularExpression>

namespace tsl::platform::asset_session {

namespace {

using Kind = DbException::Kind;

// Compared without regard to case, so "zv" is treated as ZV and gets no views.
bool isZv(const QString& code) { return code.compare(QLatin1String("ZV"), Qt::CaseInsensitive) == 0; }

// Without the dbconfig table the parameterless prepareSqliteSession makes no views.
bool exists(Database& db) { return db.tableExists(QStringLiteral("dbconfig")); }

} // namespace

const QList<SegregationView>& segregationViews() {
    // A row is visible when its asset is: the asset is looked up by its key
    // for each row tested, so that reading one asset's records through a
    // view costs a probe of the asset's index. (The form "mtag IN (SELECT
    // mtag FROM zv.inventory WHERE ...)" reads the whole asset table first,
    // for each statement on SQLite and for each row of an UPDATE guarded by
    // it.) The customers are found by the assets' index on (ktag, I4240),
    // which holds the code beside the customer.
    static const QString byAsset =
        QStringLiteral("EXISTS (SELECT 1 FROM zv.inventory g WHERE g.mtag = %2.mtag AND g.I4240 IN (%1))");
    // Built on first use; only calibration is insertable, so it alone gets an INSTEAD OF trigger.
    // Each filter's %1 takes the code list and %2 the row reference.
    static const QList<SegregationView> views = {
        {QStringLiteral("inventory"), QStringLiteral("%2.I4240 IN (%1)"), false},
        {QStringLiteral("calibration"), byAsset, true},
        {QStringLiteral("standards"), byAsset, false},
        {QStringLiteral("location"), byAsset, false},
        {QStringLiteral("repair"), byAsset, false},
        {QStringLiteral("customers"),
         QStringLiteral("EXISTS (SELECT 1 FROM zv.inventory g WHERE g.ktag = %2.ktag AND g.I4240 IN (%1))"), false},
    };
    return views;
}

QString hibernationState() { return QStringLiteral("C2323 = 'I' AND C2363 = 'h' AND cdsrc = 'tsl'"); }

QString visibleCodes(const QString& code) {
    // The trimmed code is vetted by checkedName and upper-cased before STD is added: " east "
    // gives "'EAST', 'STD'".
    return QStringLiteral("'%1', 'STD'").arg(checkedName(code.trimmed(), NameKind::Segregation).toUpper());
}

QStringList sqliteSessionStatements(Database& db, const QString& code) {
    const QString codes = visibleCodes(code);
    QStringList s;
    // The counter table is made if missing and reset to one row of 0; every insert through a
    // view's trigger adds 1 to it.
    s << QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS tsl_view_changes (n integer)")
      << QStringLiteral("DELETE FROM temp.tsl_view_changes")
      << QStringLiteral("INSERT INTO temp.tsl_view_changes (n) VALUES (0)");
    for (const SegregationView& v : segregationViews()) {
        const QString view = QStringLiteral("seg_") + v.table;
        // Dropping first lets a later call on the same connection replace the views, for instance
        // with another code.
        s << QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(view);
        // For code EAST and inventory this gives "CREATE TEMP VIEW seg_inventory AS SELECT * FROM
        // zv.inventory WHERE zv.inventory.I4240 IN ('EAST', 'STD')".
        s << QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM zv.%2 WHERE %3")
                 .arg(view, v.table, v.filter.arg(codes, QStringLiteral("zv.") + v.table));
        if (!v.insertable)
            continue;
        // The columns and defaults as the database file holds them.
        const RowSet info = db.select(QStringLiteral("SELECT name, dflt_value FROM pragma_table_info(?, 'zv') "
                                                     "ORDER BY cid"),
                                      {v.table});
        QStringList cols, vals;
        for (int r = 0; r < info.rowCount(); ++r) {
            const QString n = Dialect(Engine::SQLite).quoteIdent(info.value(r, 0).toString());
            cols << n;
            const QVariant def = info.value(r, 1);
            // An insert through a view leaves unnamed columns null in NEW, so a column with a
            // stored default takes it through COALESCE; a column without one takes NEW as it is.
            vals << (def.isNull() ? QStringLiteral("NEW.") + n
                                  : QStringLiteral("COALESCE(NEW.%1, (%2))").arg(n, def.toString()));
        }
        // A row the view would not show is refused, as the server's check
        // option refuses it; the insert itself goes to the table of zv.
        s << QStringLiteral(
                 "CREATE TEMP TRIGGER %1_insert INSTEAD OF INSERT ON %1 BEGIN "
                 "SELECT RAISE(ABORT, 'new row violates the segregation of the view %2') "
                 "WHERE NOT (%3); "
                 "INSERT INTO %4 (%5) VALUES (%6); "
                 "UPDATE tsl_view_changes SET n = n + 1; END")
                 .arg(view, v.table, v.filter.arg(codes, QStringLiteral("NEW")),
                      v.table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
    }
    return s;
}

QString checkSqliteAccount(Database& db, const QString& user, const QString& password) {
    const QString refused = QStringLiteral("The user or password was refused.");
    RowSet rs;
    try {
        // Any database error from this lookup is reported as a refusal saying there are no
        // accounts, with the original errors attached.
        rs = db.select(QStringLiteral("SELECT user_id, pwhash FROM zv.dbaccounts WHERE user_id = ?"), {user});
    } catch (const DbException& e) {
        throw DbException(Kind::Refused, QStringLiteral("The database holds no accounts."), e.errors());
    }
    // No row or several rows leave the hash empty, so the test below refuses them like a wrong
    // password.
    const QString hash = rs.rowCount() == 1 ? rs.text(0, QStringLiteral("pwhash")) : QString();
    const bool retired = hash.startsWith(kRetiredHashMark);
    // The mark is stripped before the check, so only a caller who gives a retired account's own
    // password learns it is retired; any other failure gets the same 28P01.
    if (rs.rowCount() != 1 || !verifyPassword(password, retired ? hash.mid(kRetiredHashMark.size()) : hash))
        throw DbException(Kind::Refused, refused,
                          {DbError{28, QStringLiteral("28P01"), refused, QStringLiteral("QSQLITE")}});
    if (retired) {
        const QString text = QStringLiteral("The account %1 is retired: it may no longer log on.").arg(user);
        throw DbException(Kind::Refused, text, {DbError{28, QStringLiteral("28000"), text, QStringLiteral("QSQLITE")}});
    }
    return rs.text(0, QStringLiteral("user_id"));
}

void prepareSqliteSession(Database& db) {
    if (!exists(db))
        return;
    // A user without a row gives a null value, whose empty string makes the overload return
    // without making views.
    const QVariant code = db.scalar(QStringLiteral("SELECT I4240 FROM zv.userlist WHERE zvuser = ?"), {db.user()});
    prepareSqliteSession(db, code.toString());
}

void prepareSqliteSession(Database& db, const QString& code) {
    const QString seg = code.trimmed();
    // The name is checked here, before sqliteSessionStatements, so that checkedName there receives
    // a valid name.
    if (seg.isEmpty() || isZv(seg) || !isValidName(seg, NameKind::Segregation))
        return;
    for (const QString& s : sqliteSessionStatements(db, seg))
        db.exec(s);
    markSqliteViewCounter(db, seg);
}

DueDateResult calcDueDate(const QString& caldate, const QString& caltime, const QString& passfail,
                          const QString& inttype, const QVariant& interval) {
    DueDateResult r;
    r.duetime = caltime.isNull() ? QVariant() : QVariant(caltime);
    // Both the shape and the calendar must hold: "2023-02-30" matches the pattern but is no valid
    // date, and gives -1.
    static const QRegularExpression datePattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate d = QDate::fromString(caldate, QStringLiteral("yyyy-MM-dd"));
    if (!datePattern.match(caldate).hasMatch() || !d.isValid()) {
        r.rtn = -1;
        return r;
    }
    const QString t = inttype.trimmed().toUpper();
    // N and U return before the interval is read, so they need none.
    if (t == QLatin1String("N") || t == QLatin1String("U")) {
        r.rtn = 1;
        return r;
    }
    if (interval.isNull() || !interval.isValid()) {
        r.rtn = -3;
        return r;
    }
    const int n = interval.toInt();
    // Any answer but "y" (trimmed, any case) returns the calibration date with rtn 0 before the
    // type is tested, so an unknown type on a failed calibration is not reported as -2.
    if (passfail.trimmed().toLower() != QLatin1String("y")) {
        r.duedate = d.toString(QStringLiteral("yyyy-MM-dd"));
        return r;
    }
    QDate due;
    if (t == QLatin1String("D"))
        due = d.addDays(n);
    else if (t == QLatin1String("W"))
        due = d.addDays(7LL * n);
    else if (t == QLatin1String("M"))
        due = d.addMonths(n);
    else if (t == QLatin1String("Y"))
        due = d.addYears(n);
    else {
        r.rtn = -2;
        return r;
    }
    r.duedate = due.toString(QStringLiteral("yyyy-MM-dd"));
    return r;
}

DueDateResult zv_calc_due_date(Database& db, const QString& caldate, const QString& caltime,
                               const QString& passfail, const QString& inttype, const QVariant& interval) {
    if (db.engine() == Engine::SQLite)
        return calcDueDate(caldate, caltime, passfail, inttype, interval);
    // The casts fix the argument types the server function is called with; a null interval stays
    // null instead of becoming 0 through toInt.
    const RowSet rs = db.select(QStringLiteral("SELECT duedate, duetime, rtn FROM zv.zv_calc_due_date("
                                               "CAST(? AS char(10)), CAST(? AS char(8)), CAST(? AS char(1)), "
                                               "CAST(? AS char(1)), CAST(? AS integer))"),
                                {caldate, caltime, passfail, inttype,
                                 interval.isNull() ? QVariant() : QVariant(interval.toInt())});
    DueDateResult r;
    // A call that returns no row is treated as an error, not as an empty result.
    if (rs.isEmpty())
        throw DbException(Kind::Other, QStringLiteral("zv_calc_due_date gave no answer."));
    const QVariant due = rs.value(0, QStringLiteral("duedate"));
    // The date is trimmed of surrounding blanks; a null date or time stays null.
    r.duedate = due.isNull() ? QVariant() : QVariant(due.toString().trimmed());
    const QVariant time = rs.value(0, QStringLiteral("duetime"));
    r.duetime = time.isNull() ? QVariant() : QVariant(time.toString());
    r.rtn = rs.value(0, QStringLiteral("rtn")).toInt();
    return r;
}

} // namespace tsl::platform::asset_session
