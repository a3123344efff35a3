#include "schema/standin_sql.h"

#include "platform/asset_session.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace tsl::schema::standin {

using namespace tsl::platform;

namespace {

ColumnDef col(const QString& name, char type, const QString& def = {}, const QString& extra = {}) {
    return ColumnDef{name, type, def, extra};
}

// Fields of the asset product named by a letter and a field number: every
// number of the range, texts unless the map says otherwise.
void fieldRange(QList<ColumnDef>& cols, const char* letter, int from, int to, const QMap<int, char>& types,
                const QMap<int, QString>& defaults = {}) {
    for (int n = from; n <= to; ++n)
        cols << col(QString::fromLatin1(letter) + QString::number(n), types.value(n, 'c'), defaults.value(n));
}

QList<TableDef> makeTables() {
    QList<TableDef> t;

    // The asset form (7): one row per asset.
    {
        TableDef d{QStringLiteral("inventory"), {}};
        d.columns << col("mtag", 'c', {}, "PRIMARY KEY");
        d.columns << col("I4201", 'c', {}, "NOT NULL UNIQUE");
        fieldRange(d.columns, "I", 4202, 4299, {{4229, 'i'}, {4259, 'i'}});
        d.columns << col("ktag", 'c');
        t << d;
    }
    // Calibration records (form 8). The product marks the newest record of an
    // asset current (C2339 = 1) and stamps each record (C2335).
    {
        TableDef d{QStringLiteral("calibration"), {}};
        d.columns << col("calseq", 'k');
        d.columns << col("ctag", 'c', {}, "NOT NULL UNIQUE");
        d.columns << col("mtag", 'c', {}, "NOT NULL");
        QMap<int, char> types;
        for (int n : {2301, 2303, 2306, 2316, 2342, 2371, 2372, 2373, 2374})
            types[n] = 'd';
        types[2302] = 'i';
        for (int n = 2344; n <= 2353; ++n)
            types[n] = 'i';
        for (int n : {2324, 2375, 2376, 2377, 2378, 2379})
            types[n] = 'f';
        types[2335] = 't';
        types[2339] = 's';
        fieldRange(d.columns, "C", 2301, 2399, types, {{2335, QStringLiteral("now")}});
        d.columns << col("cdsrc", 'c');
        t << d;
    }
    // Standards used by a calibration: the unit's mtag and ctag, the
    // standard's mtag in C2430.
    {
        TableDef d{QStringLiteral("standards"), {}};
        d.columns << col("stdseq", 'k') << col("mtag", 'c') << col("ctag", 'c') << col("C2430", 'c');
        t << d;
    }
    // Per-step results: value columns with their prefix (_p) and unit (_u)
    // companions, all kept as the texts the program writes.
    {
        TableDef d{QStringLiteral("results"), {}};
        d.columns << col("resseq", 'k') << col("row_num", 'i');
        const QStringList formatted = {
            "fixq", "varq", "lower_limit", "upper_limit", "exp_uncert", "std_uncert", "cpt", "nominal", "mod1",
            "sys_actual", "uut_ind", "expv", "measurement", "dev", "error", "rel_err", "corr", "corr_unc",
            "tol_neg", "tol_pos", "tol", "tol_err", "sdev", "u1", "u2", "u3", "u4", "u5", "u6", "u7", "u8", "u9",
            "u10", "s1", "s2", "dom_uncert", "guardband_ll", "guardband_ul", "sys_acc", "uut_range", "uut_res",
            "i_imped", "o_imped1", "o_imped2", "ampl1", "freq1", "per1", "pulse_width", "dc_offset", "duty_cycle",
            "rise", "fall", "trigger_skew", "rtd_nom_res", "am_depth", "fm_dev", "phase_dev", "ampl2", "freq2",
            "per2", "power", "phase"};
        const QStringList plain = {
            "test_step", "test_desc", "test_status", "cov_fac", "condition", "remark", "fix_flag", "corr_flag",
            "meas_flag", "tol_ref", "tur", "uncert_method", "nthrow", "noisy_flag", "reliable_flag", "st_t",
            "st_t_flag", "ws_flag", "dominant", "df1", "df2", "df3", "df4", "df5", "df6", "df7", "df8", "df9",
            "df10", "deg_free", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "fsc", "result_type",
            "accred", "guardband_meth", "sys_cov_fac", "sense", "wave1", "video", "polarity", "rtd_type", "tc_type",
            "mod_source", "wave2", "dpf", "dpf_polarity", "test_step2"};
        for (const QString& c : plain)
            d.columns << col(c, 'c');
        d.columns << col("num_meas", 'i');
        for (const QString& c : formatted)
            d.columns << col(c, 'c') << col(c + "_p", 'c', "''") << col(c + "_u", 'c', "''");
        d.columns << col("mtag", 'c') << col("ctag", 'c') << col("created", 't', "now") << col("createdby", 'c', "user")
                  << col("editlogtime", 't') << col("modifiedby", 'c');
        // The columns that take what the technician typed: a reading (the
        // text of an enter-text step among them) and a note.
        for (ColumnDef& c : d.columns)
            if (c.name == QLatin1String("uut_ind") || c.name == QLatin1String("remark")) c.size = 255;
        t << d;
    }
    {
        TableDef d{QStringLiteral("location"), {}};
        d.columns << col("ltag", 'c', {}, "PRIMARY KEY") << col("mtag", 'c');
        fieldRange(d.columns, "L", 2801, 2899, {{2815, 's'}, {2801, 'd'}});
        t << d;
    }
    {
        TableDef d{QStringLiteral("repair"), {}};
        d.columns << col("rtag", 'c', {}, "PRIMARY KEY") << col("mtag", 'c');
        fieldRange(d.columns, "R", 3201, 3299, {{3246, 's'}, {3201, 'd'}});
        t << d;
    }
    {
        TableDef d{QStringLiteral("customers"), {}};
        d.columns << col("ktag", 'c', {}, "PRIMARY KEY");
        fieldRange(d.columns, "K", 4601, 4699, {});
        t << d;
    }
    {
        TableDef d{QStringLiteral("userlist"), {}};
        d.columns << col("zvuser", 'c', {}, "PRIMARY KEY") << col("name", 'c') << col("TaskPermission", 'i')
                  << col("I4240", 'c') << col("zvlevel", 'i');
        t << d;
    }
    {
        TableDef d{QStringLiteral("dbconfig"), {}};
        d.columns << col("version", 'c') << col("productname", 'c') << col("dbname", 'c') << col("released", 'd');
        t << d;
    }
    {
        TableDef d{QStringLiteral("desktop"), {}};
        d.columns << col("Desktop", 'c', {}, "PRIMARY KEY") << col("RequiredColor", 'i') << col("DefaultColor", 'i');
        t << d;
    }
    {
        TableDef d{QStringLiteral("valfield"), {}};
        d.columns << col("fldnum", 'c', {}, "NOT NULL") << col("val", 'c');
        t << d;
    }
    {
        TableDef d{QStringLiteral("reports"), {}};
        d.columns << col("reportseq", 'k') << col("Run-Time", 'c') << col("Description", 'c') << col("FileName", 'c')
                  << col("Comments", 'c') << col("Author", 'c');
        t << d;
    }
    {
        TableDef d{QStringLiteral("qx7_customiz"), {}};
        d.columns << col("fform", 'i', {}, "NOT NULL") << col("fldnum", 'c', {}, "NOT NULL") << col("datacol", 'c')
                  << col("desktop", 'c', "'default'", "NOT NULL") << col("title", 'c') << col("title2", 'c')
                  << col("title3", 'c') << col("title4", 'c') << col("title5", 'c') << col("tooltip", 'c')
                  << col("idefault", 'c') << col("ireq", 'c') << col("validation", 'c') << col("len", 'i')
                  << col("scopy", 'c', "'OFF'") << col("suppressed", 'c', "'N'") << col("slevels", 'c');
        t << d;
    }
    {
        TableDef d{QStringLiteral("dummy"), {}};
        d.columns << col("dummy_col", 'i');
        t << d;
    }
    return t;
}

QString quoted(Engine e, const QString& name) {
    // Names that are no plain identifiers are written quoted (lower case on
    // PostgreSQL, where every name is created in lower case).
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString n = e == Engine::PostgreSQL ? name.toLower() : name;
    if (plain.match(name).hasMatch())
        return n;
    return Dialect(e).quoteIdent(n);
}

QString typeOf(Engine e, const ColumnDef& c) {
    const bool pg = e == Engine::PostgreSQL;
    const char t = c.type;
    // A text of limited length: compared by nobody, so plain varchar on the
    // server, which refuses a longer value.
    if (t == 'c' && c.size > 0)
        return pg ? Dialect(e).varcharType(c.size) : Dialect(e).ciTextType(c.size);
    switch (t) {
    case 'c': return pg ? QStringLiteral("citext") : QStringLiteral("text COLLATE NOCASE");
    case 'i': return QStringLiteral("integer");
    case 's': return QStringLiteral("smallint");
    case 'f': return pg ? QStringLiteral("double precision") : QStringLiteral("real");
    case 'd': return QStringLiteral("date");
    case 't': return QStringLiteral("timestamp");
    case 'k': return pg ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                        : QStringLiteral("integer PRIMARY KEY");
    }
    return QStringLiteral("text");
}

QString defaultOf(Engine e, const QString& def) {
    if (def == QLatin1String("now"))
        return e == Engine::PostgreSQL ? QStringLiteral("localtimestamp(0)")
                                       : QStringLiteral("(datetime('now','localtime'))");
    if (def == QLatin1String("user"))
        return e == Engine::PostgreSQL ? QStringLiteral("session_user") : QString();   // a trigger on SQLite
    return def;
}

QString createTable(Engine e, const TableDef& t) {
    QStringList cols;
    for (const ColumnDef& c : t.columns) {
        QString s = quoted(e, c.name) + QLatin1Char(' ') + typeOf(e, c);
        const QString def = defaultOf(e, c.def);
        if (!def.isEmpty())
            s += QStringLiteral(" DEFAULT ") + def;
        if (!c.extra.isEmpty())
            s += QLatin1Char(' ') + c.extra;
        cols << s;
    }
    return QStringLiteral("CREATE TABLE zv.%1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
}


DemoAccount acc(const char* n, const char* full, const char* seg, int level, qint64 tasks) {
    DemoAccount a;
    a.name = QString::fromLatin1(n);
    a.password = a.name;
    a.fullName = QString::fromLatin1(full);
    a.segregation = QString::fromLatin1(seg);
    a.level = level;
    a.tasks = tasks;
    return a;
}

} // namespace

const QList<TableDef>& tables() {
    static const QList<TableDef> t = makeTables();
    return t;
}

const TableDef* findTable(const QString& name) {
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QList<DemoAccount> demoAccounts() {
    constexpr qint64 design = 512, calibrate = 256, del = 128, reports = 4;
    constexpr qint64 all = design | calibrate | del | reports;
    return {
        acc("zv", "System Manager", "ZV", 5, all),
        acc("tech", "Terry Technician", "EAST", 2, calibrate | reports),
        acc("super", "Sam Supervisor", "ZV", 4, all),
        acc("admin", "Alex Administrator", "ZV", 5, all),
        acc("east", "Erin East", "EAST", 3, design | calibrate | reports),
        acc("west", "Wes West", "WEST", 3, calibrate | reports),
        acc("std", "Stan Standards", "STD", 2, calibrate),
        acc("level0", "Level Zero", "WEST", 0, 0),
        acc("level1", "Level One", "EAST", 1, reports),
        acc("level2", "Level Two", "ZV", 2, calibrate | reports),
        acc("level3", "Level Three", "WEST", 3, design | calibrate),
        acc("level4", "Level Four", "EAST", 4, design | calibrate | del),
        acc("level5", "Level Five", "ZV", 5, all),
    };
}

QStringList segregationCodes(bool demo) {
    if (!demo)
        return {};
    return {QStringLiteral("EAST"), QStringLiteral("WEST"), QStringLiteral("STD")};
}

namespace {

// The current-record marking. The newest record of an asset (by date, time,
// then order of entry) is current. Only the records whose flag changes are
// written (the one that was current and the new one), each found through an
// index: a record entered costs the same for an asset with thousands of
// records as for one with none.
//
// Forms: 1, as the first versions made it (every record of the asset
// rewritten); 2, the changed flags only; 3 (PostgreSQL), 2 with the index of
// flagged records narrowed; kMarkingForm, this version's.
constexpr int kMarkingForm = 4;

QString pgNewest() {
    return QStringLiteral("(SELECT x.calseq FROM zv.calibration x WHERE x.mtag = p_mtag "
                          "ORDER BY x.c2301 DESC NULLS LAST, x.c2333 DESC NULLS LAST, x.calseq DESC LIMIT 1)");
}

QString pgMarkingBody(int form) {
    if (form == 1)
        return QStringLiteral("UPDATE zv.calibration c SET c2339 = CASE WHEN c.calseq = (SELECT x.calseq FROM "
                              "zv.calibration x WHERE x.mtag = p_mtag ORDER BY x.c2301 DESC NULLS LAST, x.c2333 DESC "
                              "NULLS LAST, x.calseq DESC LIMIT 1) THEN 1 ELSE 0 END WHERE c.mtag = p_mtag");
    const QString flagged = form == 2 ? QStringLiteral("c.c2339 IS DISTINCT FROM 0")
                                      : QStringLiteral("(c.c2339 <> 0 OR c.c2339 IS NULL)");
    // One session at a time marks an asset's records (a lock of the
    // transaction on the asset's key, taken before anything is read): under
    // READ COMMITTED each statement after the wait sees what the session
    // before it committed, that session's new record among them, so that
    // exactly the newest record is current whatever the order of the commits.
    // The keys fall into 1,024 locks, so that a transaction that writes the
    // records of many assets (a load of 100,000) holds no more than that in
    // the server's lock table; two saves of other assets share a lock once
    // in 1,024 and then take turns.
    const QString lock = form >= 4 ? QStringLiteral("SELECT pg_advisory_xact_lock(2339, hashtext(lower(p_mtag::text)) & 1023); ")
                                   : QString();
    return lock + QStringLiteral("UPDATE zv.calibration c SET c2339 = 0 WHERE c.mtag = p_mtag AND %1 "
                                 "AND c.calseq IS DISTINCT FROM %2; "
                                 "UPDATE zv.calibration c SET c2339 = 1 WHERE c.c2339 IS DISTINCT FROM 1 "
                                 "AND c.calseq = %2")
                      .arg(flagged, pgNewest());
}

// SQLite: the same rule by triggers (unqualified names inside a trigger
// resolve to its own schema); %1 is NEW or OLD.
QString sqliteMark(int form) {
    const QString newest = QStringLiteral(
        "(SELECT x.calseq FROM calibration x WHERE x.mtag = %1.mtag "
        "ORDER BY x.C2301 DESC NULLS LAST, x.C2333 DESC NULLS LAST, x.calseq DESC LIMIT 1)");
    if (form == 1)
        return QStringLiteral(
            "UPDATE calibration SET C2339 = CASE WHEN calseq = (SELECT x.calseq FROM calibration x "
            "WHERE x.mtag = %1.mtag ORDER BY x.C2301 DESC NULLS LAST, x.C2333 DESC NULLS LAST, x.calseq DESC LIMIT 1) "
            "THEN 1 ELSE 0 END WHERE mtag = %1.mtag;");
    if (form < 4)
        return QStringLiteral("UPDATE calibration SET C2339 = 0 WHERE mtag = %1.mtag AND C2339 IS NOT 0 AND calseq IS NOT %2; "
                              "UPDATE calibration SET C2339 = 1 WHERE C2339 IS NOT 1 AND calseq = %2;")
            .arg(QStringLiteral("%1"), newest);
    // The flags that are not 0 are found as three ranges of the index
    // calibration_flagged (mtag, C2339): above 0 (1, and any text), below 0,
    // and Null. ("C2339 IS NOT 0" cannot narrow the index: every record of
    // the asset would be read.)
    return QStringLiteral(
               "UPDATE calibration SET C2339 = 0 WHERE (mtag = %1.mtag AND C2339 > 0 OR mtag = %1.mtag AND C2339 < 0 "
               "OR mtag = %1.mtag AND C2339 IS NULL) AND calseq IS NOT %2; "
               "UPDATE calibration SET C2339 = 1 WHERE C2339 IS NOT 1 AND calseq = %2;")
        .arg(QStringLiteral("%1"), newest);
}

QStringList sqliteMarkingTriggers(int form) {
    const QString mark = sqliteMark(form);
    return {QStringLiteral("CREATE TRIGGER zv.calibration_current_ins AFTER INSERT ON calibration BEGIN %1 END")
                .arg(mark.arg(QStringLiteral("NEW"))),
            QStringLiteral("CREATE TRIGGER zv.calibration_current_del AFTER DELETE ON calibration BEGIN %1 END")
                .arg(mark.arg(QStringLiteral("OLD"))),
            QStringLiteral("CREATE TRIGGER zv.calibration_current_upd AFTER UPDATE OF mtag, C2301, C2333 ON calibration "
                           "BEGIN %1 %2 END")
                .arg(mark.arg(QStringLiteral("OLD")), mark.arg(QStringLiteral("NEW")))};
}

} // namespace

QString markingBody(Engine) { return pgMarkingBody(kMarkingForm); }

QStringList markingTriggers() { return sqliteMarkingTriggers(kMarkingForm); }

QStringList earlierMarkingBodies() {
    QStringList out;
    for (int form = 1; form < kMarkingForm; ++form) out << pgMarkingBody(form);
    return out;
}

QList<QStringList> earlierMarkingTriggers() {
    QList<QStringList> out;
    for (int form = 1; form < kMarkingForm; ++form) {
        QStringList kept;
        // as the file keeps them: without the schema of the trigger's name
        for (QString t : sqliteMarkingTriggers(form)) kept << t.replace(QLatin1String("TRIGGER zv."), QLatin1String("TRIGGER "));
        out << kept;
    }
    return out;
}

QStringList schemaStatements(Engine e) {
    const bool pg = e == Engine::PostgreSQL;
    QStringList s;
    if (!pg)
        s << QStringLiteral("CREATE TABLE zv.dbaccounts (user_id text COLLATE NOCASE PRIMARY KEY, pwhash text NOT NULL)");
    for (const TableDef& t : tables())
        s << createTable(e, t);
    s << QStringLiteral("CREATE INDEX zv.calibration_mtag ON calibration (mtag)")
      // The current-record marking: an asset's newest record, and the
      // records whose flag is not 0 (the current one), without reading the
      // asset's other records. The second also serves a look-up of an
      // asset's current record (C2339 = 1): on PostgreSQL a partial index
      // whose condition that implies, on SQLite the flag beside the asset
      // (whose flag is read from the index, not from the record).
      << (pg ? QStringLiteral("CREATE INDEX zv.calibration_newest ON calibration (mtag, C2301 DESC NULLS LAST, "
                              "C2333 DESC NULLS LAST, calseq DESC)")
             : QStringLiteral("CREATE INDEX zv.calibration_newest ON calibration (mtag, C2301 DESC, C2333 DESC, "
                              "calseq DESC)"))
      << (pg ? QStringLiteral("CREATE INDEX zv.calibration_flagged ON calibration (mtag) WHERE C2339 <> 0 OR C2339 IS NULL")
             : QStringLiteral("CREATE INDEX zv.calibration_flagged ON calibration (mtag, C2339)"))
      // The hibernated calibrations (the window's count at every opening,
      // the resume chooser, the deletion's question): the records in the
      // hibernation state alone, their flag beside the asset.
      << QStringLiteral("CREATE INDEX zv.calibration_hibernated ON calibration (mtag, C2339) WHERE ") +
             platform::asset_session::hibernationState()
      << QStringLiteral("CREATE INDEX zv.standards_ctag ON standards (ctag)")
      // An asset's customer, and the customers' segregation view: a
      // customer's assets of the visible codes, found in the index without
      // reading the customer's assets of other codes.
      << QStringLiteral("CREATE INDEX zv.inventory_customer ON inventory (ktag, I4240)")
      // The assets whose default datasheet one is (the deletion's question,
      // by a list of names). On PostgreSQL a hash index: the column is
      // citext, and each step down a b-tree compares two names folded to
      // lower case by the collation, where a hash finds each name's bucket by
      // one folding (a fifth of the time for 20 names at 100,000 assets).
      << (pg ? QStringLiteral("CREATE INDEX zv.inventory_datasheet ON inventory USING hash (I4241)")
             : QStringLiteral("CREATE INDEX zv.inventory_datasheet ON inventory (I4241)"))
      << QStringLiteral("CREATE INDEX zv.results_ctag ON results (ctag, row_num)")
      << QStringLiteral("CREATE INDEX zv.qx7_customiz_field ON qx7_customiz (fform, fldnum)")
      << QStringLiteral("CREATE INDEX zv.valfield_fldnum ON valfield (fldnum)");
    if (pg) {
        // PostgreSQL names the index without a schema (it lives with its table)
        for (QString& x : s)
            if (x.startsWith(QLatin1String("CREATE INDEX zv.")))
                x = QStringLiteral("CREATE INDEX ") + x.mid(16).replace(QLatin1String(" ON "), QLatin1String(" ON zv."));
    }
    // The directory of all assets, whatever their segregation.
    s << QStringLiteral("CREATE VIEW zv.assetlist AS SELECT mtag, I4201, I4202, I4203, I4204, I4206, I4240, I4299, ktag "
                        "FROM %1inventory")
             .arg(pg ? QStringLiteral("zv.") : QString());
    s << QStringLiteral("INSERT INTO zv.dummy (dummy_col) VALUES (0)");

    if (pg) {
        s << QStringLiteral("CREATE FUNCTION zv.zv_mark_current(p_mtag citext) RETURNS void LANGUAGE sql AS $f$ %1 $f$")
                 .arg(markingBody(e));
        s << QStringLiteral(
            "CREATE FUNCTION zv.zv_calibration_current() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
            "IF TG_OP IN ('UPDATE', 'DELETE') THEN PERFORM zv.zv_mark_current(OLD.mtag); END IF; "
            "IF TG_OP IN ('INSERT', 'UPDATE') THEN PERFORM zv.zv_mark_current(NEW.mtag); END IF; "
            "RETURN NULL; END $f$");
        s << QStringLiteral("CREATE TRIGGER calibration_current AFTER INSERT OR DELETE OR UPDATE OF mtag, c2301, c2333 "
                            "ON zv.calibration FOR EACH ROW EXECUTE FUNCTION zv.zv_calibration_current()");
        // Audit columns: who created a row (when the insert leaves it empty),
        // who changed it last and when. Arguments: the three column names
        // (an empty name skips that column).
        s << QStringLiteral(
            "CREATE FUNCTION zv.zv_audit() RETURNS trigger LANGUAGE plpgsql AS $f$ "
            "DECLARE j jsonb := '{}'; r jsonb := to_jsonb(NEW); BEGIN "
            "IF TG_OP = 'INSERT' THEN "
            "IF TG_ARGV[0] <> '' AND r->>TG_ARGV[0] IS NULL THEN j := j || jsonb_build_object(TG_ARGV[0], session_user); END IF; "
            "IF TG_ARGV[1] <> '' AND r->>TG_ARGV[1] IS NULL THEN j := j || jsonb_build_object(TG_ARGV[1], session_user); END IF; "
            "IF TG_ARGV[2] <> '' AND r->>TG_ARGV[2] IS NULL THEN j := j || jsonb_build_object(TG_ARGV[2], "
            "to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')); END IF; "
            "ELSE "
            "IF TG_ARGV[1] <> '' THEN j := j || jsonb_build_object(TG_ARGV[1], session_user); END IF; "
            "IF TG_ARGV[2] <> '' THEN j := j || jsonb_build_object(TG_ARGV[2], "
            "to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')); END IF; "
            "END IF; "
            "IF j <> '{}' THEN NEW := jsonb_populate_record(NEW, j); END IF; "
            "RETURN NEW; END $f$");
        s << QStringLiteral("CREATE TRIGGER results_audit BEFORE INSERT OR UPDATE ON zv.results FOR EACH ROW "
                            "EXECUTE FUNCTION zv.zv_audit('', 'modifiedby', 'editlogtime')");
        // The due date of a calibration. Types D, W, M, Y count days, weeks,
        // months and years (a month end or 29 February moves to the last day
        // of the target month); N and U have no due date (rtn 1); a failed
        // calibration is due at once. rtn < 0: bad arguments.
        s << QStringLiteral(
            "CREATE FUNCTION zv.zv_calc_due_date(caldate char(10), caltime char(8), passfail char(1), "
            "inttype char(1), \"interval\" integer, OUT duedate char(10), OUT duetime char(8), OUT rtn integer) "
            "LANGUAGE plpgsql AS $f$ DECLARE d date; t text := upper(trim(coalesce(inttype, ''))); BEGIN "
            "duetime := caltime; duedate := NULL; rtn := 0; "
            "IF caldate IS NULL OR caldate !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN rtn := -1; RETURN; END IF; "
            "BEGIN d := caldate::date; EXCEPTION WHEN others THEN rtn := -1; RETURN; END; "
            "IF t IN ('N', 'U') THEN rtn := 1; RETURN; END IF; "
            "IF \"interval\" IS NULL THEN rtn := -3; RETURN; END IF; "
            "IF lower(trim(coalesce(passfail, ''))) <> 'y' THEN duedate := to_char(d, 'YYYY-MM-DD'); RETURN; END IF; "
            "IF t = 'D' THEN d := d + \"interval\"; "
            "ELSIF t = 'W' THEN d := d + 7 * \"interval\"; "
            "ELSIF t = 'M' THEN d := (d + make_interval(months => \"interval\"))::date; "
            "ELSIF t = 'Y' THEN d := (d + make_interval(years => \"interval\"))::date; "
            "ELSE rtn := -2; RETURN; END IF; "
            "duedate := to_char(d, 'YYYY-MM-DD'); END $f$");
        // The asset product's delete procedures (the program patches them).
        s << QStringLiteral(
            "CREATE FUNCTION zv.zv_inv_delete(mtag citext) RETURNS integer LANGUAGE plpgsql AS $f$\n"
            "DECLARE\n"
            "  sout char(128);\n"
            "  n integer;\n"
            "BEGIN\n"
            "  DELETE FROM zv.results r WHERE r.mtag = zv_inv_delete.mtag;\n"
            "  DELETE FROM zv.standards s WHERE s.mtag = zv_inv_delete.mtag;\n"
            "  DELETE FROM zv.calibration c WHERE c.mtag = zv_inv_delete.mtag;\n"
            "  DELETE FROM zv.location l WHERE l.mtag = zv_inv_delete.mtag;\n"
            "  DELETE FROM zv.repair p WHERE p.mtag = zv_inv_delete.mtag;\n"
            "  DELETE FROM zv.inventory i WHERE i.mtag = zv_inv_delete.mtag;\n"
            "  GET DIAGNOSTICS n = ROW_COUNT;\n"
            "  RETURN n;\n"
            "END\n$f$");
        s << QStringLiteral("COMMENT ON FUNCTION zv.zv_inv_delete(citext) IS 'Deletes an asset with its records'");
        s << QStringLiteral(
            "CREATE FUNCTION zv.zv_cal_delete(ctag citext) RETURNS integer LANGUAGE plpgsql AS $f$\n"
            "DECLARE\n"
            "  sout char(128);\n"
            "  n integer;\n"
            "BEGIN\n"
            "  DELETE FROM zv.results r WHERE r.ctag = zv_cal_delete.ctag;\n"
            "  DELETE FROM zv.standards s WHERE s.ctag = zv_cal_delete.ctag;\n"
            "  DELETE FROM zv.calibration c WHERE c.ctag = zv_cal_delete.ctag;\n"
            "  GET DIAGNOSTICS n = ROW_COUNT;\n"
            "  RETURN n;\n"
            "END\n$f$");
        s << QStringLiteral("COMMENT ON FUNCTION zv.zv_cal_delete(citext) IS 'Deletes a calibration record with its "
                            "standards and results'");
    } else {
        // SQLite: the same current-record rule and audit columns by triggers
        // (unqualified names inside a trigger resolve to its own schema).
        s << markingTriggers();
        s << Dialect(e).auditTriggerStatements(QStringLiteral("results"), QStringLiteral("createdby"),
                                               QStringLiteral("modifiedby"), QStringLiteral("editlogtime"));
    }
    return s;
}

QStringList segregationStatements(Engine e, const QString& code) {
    if (e != Engine::PostgreSQL)
        return {};   // SQLite: TEMP views made at log-on (platform/asset_session.h)
    const QString schema = checkedName(code, NameKind::Segregation).toLower();
    QStringList s;
    for (const auto& v : platform::asset_session::segregationViews())
        s << QStringLiteral("CREATE VIEW %1.%2 AS SELECT * FROM zv.%2 WHERE %3 WITH CASCADED CHECK OPTION")
                 .arg(schema, v.table, v.filter.arg(platform::asset_session::visibleCodes(code), QStringLiteral("zv.") + v.table));
    return s;
}

QStringList accountStatements(Engine, const DemoAccount&) {
    return {QStringLiteral("INSERT INTO zv.userlist (zvuser, name, TaskPermission, I4240, zvlevel) "
                           "VALUES (?, ?, ?, ?, ?)")};
}

QVariantList accountParams(const DemoAccount& a) {
    return {a.name, a.fullName, a.tasks, a.segregation, a.level};
}

QStringList grantStatements(const QStringList& codes) {
    // The asset product's tables are open to every account of the database,
    // as on the original server; the segregation views narrow what a user's
    // program shows.
    QStringList s;
    for (const QString& schema : QStringList{QStringLiteral("zv")} + codes) {
        const QString n = checkedName(schema, NameKind::Segregation).toLower();
        s << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO PUBLIC").arg(n)
          << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO PUBLIC").arg(n);
    }
    // Except what decides the rights themselves: the users with their levels,
    // task rights and segregation codes, and the field definitions with their
    // security levels. Every account reads them (its own user row at log-on,
    // the fields' titles and security); only the owner changes them, so that
    // no account can raise its own rights with an SQL tool. No command of the
    // program writes them.
    s << ownerOnlyRevokeStatements();
    s << QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA zv TO PUBLIC")
      << QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA zv TO PUBLIC")
      << QStringLiteral("GRANT EXECUTE ON FUNCTION zv.zv_inv_delete(citext), zv.zv_cal_delete(citext) TO zvreports");
    return s;
}

QStringList ownerOnlyRevokeStatements() {
    return {QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON zv.userlist, zv.qx7_customiz FROM PUBLIC")};
}

QString ownerOnlyRightsOpenQuery() {
    QStringList checks;
    for (const char* table : {"zv.userlist", "zv.qx7_customiz"})
        checks << QStringLiteral("has_table_privilege('public', '%1', 'INSERT, UPDATE, DELETE')")
                      .arg(QLatin1String(table));
    return QStringLiteral("SELECT ") + checks.join(QStringLiteral(" OR "));
}

// ---------------------------------------------------------------------------
// Demo data

namespace {

QString key(const QString& seed) {
    return QString::fromLatin1(QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

struct Asset {
    const char* number;
    const char* mfr;
    const char* model;
    const char* desc;
    const char* serial;
    const char* intType;
    int interval;
    const char* seg;       // nullptr: no segregation code
    const char* datasheet; // I4241, nullptr for none
    const char* status;    // I4299
    const char* customer;  // ktag or nullptr
};

// The asset product's field definitions of the asset form (7) and the
// calibration form (8); `demo` adds the examples of the demo data set
// (fields copied forward, a suppressed field).
QList<Statement> fieldStatements(bool demo) {
    QList<Statement> s;
    auto add = [&](const QString& sql, const QVariantList& p = {}) { s << Statement{sql, p}; };
    struct Field {
        int form;
        const char* fldnum;
        const char* title;
        const char* idefault;
        const char* ireq;
        const char* validation;
        int len;
        const char* scopy;
        const char* suppressed;
        // Null (nullptr) or the levels that may change the field; the empty
        // text leaves it to levels 4 and 5.
        const char* slevels;
        bool demoOnly = false;   // an example of the demo data set
    };
    const Field fields[] = {
        {7, "4201", "Asset Number", "", "Y", "none", 20, "OFF", "N", nullptr},
        {7, "4202", "Manufacturer", "", "N", "none", 40, "OFF", "N", nullptr},
        {7, "4203", "Model", "", "N", "none", 40, "OFF", "N", nullptr},
        {7, "4204", "Description", "", "N", "none", 60, "OFF", "N", nullptr},
        {7, "4206", "Serial Number", "", "N", "none", 30, "OFF", "N", nullptr},
        {7, "4228", "Interval Type", "M", "Y", "pick", 1, "OFF", "N", nullptr},
        {7, "4229", "Interval", "12", "Y", "none", 4, "OFF", "N", nullptr},
        {7, "4240", "Segregate", "u_seg", "N", "pick", 10, "OFF", "N", nullptr},
        {7, "4241", "Datasheet", "", "N", "none", 64, "OFF", "N", ""},
        {7, "4299", "Status", "A", "N", "pick", 1, "OFF", "N", nullptr},
        {8, "2301", "Calibration Date", "99/99/99", "Y", "none", 10, "OFF", "N", nullptr},
        {8, "2302", "Interval", "", "N", "none", 4, "OFF", "N", nullptr},
        {8, "2303", "Due Date", "", "N", "none", 10, "OFF", "N", nullptr},
        {8, "2304", "Procedure", "", "N", "simple", 30, "OFF", "N", nullptr},
        {8, "2306", "Next Check", "99/99/99", "N", "none", 10, "OFF", "N", nullptr},
        {8, "2307", "Technician", "u_nam", "Y", "none", 30, "OFF", "N", nullptr},
        {8, "2308", "Found/Left", "", "N", "pick", 12, "OFF", "N", nullptr},
        {8, "2311", "Temperature", "23", "N", "none", 6, "OFF", "N", nullptr},
        {8, "2312", "Humidity", "45", "N", "none", 6, "OFF", "N", nullptr},
        {8, "2313", "Work Order", "", "N", "none", 20, "OFF", "N", nullptr},
        {8, "2314", "Location", "dsk_top", "N", "fixed", 30, "OFF", "N", nullptr},
        {8, "2320", "Datasheet", "", "N", "none", 64, "OFF", "N", nullptr},
        {8, "2321", "Datasheet Version", "", "N", "none", 10, "OFF", "N", nullptr},
        {8, "2322", "Cal Type", "", "N", "pick", 20, "OFF", "N", nullptr},
        {8, "2323", "Result", "", "N", "none", 1, "OFF", "N", nullptr},
        {8, "2324", "Time Spent", "0.5", "N", "none", 8, "OFF", "N", nullptr},
        {8, "2330", "As Found Status", "", "N", "pick", 10, "OFF", "N", nullptr},
        {8, "2340", "Standards Used", "", "y", "none", 1, "OFF", "N", nullptr},
        {8, "2341", "Comments", "", "N", "never", 80, "OFF", "N", nullptr},
        {8, "2350", "Marginal Count", "", "N", "none", 6, "ON", "N", nullptr},
        {8, "2355", "Model (copied)", "", "N", "none", 40, "4203", "N", nullptr, true},
        {8, "2356", "Old Field", "", "N", "none", 40, "4202", "Y", nullptr, true},
        {8, "2357", "Customer", "", "N", "none", 60, "4601", "N", nullptr, true},
        {8, "2358", "Location (copied)", "", "N", "none", 40, "2802", "N", nullptr, true},
        {8, "2371", "Seal Date", "99/99/99", "N", "none", 10, "OFF", "N", nullptr},
        {8, "2375", "Uncertainty", "", "N", "none", 10, "OFF", "N", nullptr},
        {8, "2395", "Certificate Number", "", "N", "none", 20, "OFF", "N", nullptr},
    };
    for (const Field& f : fields) {
        if (f.demoOnly && !demo) continue;
        const QString letter = f.form == 7 ? QStringLiteral("I") : QStringLiteral("C");
        const QString title = QString::fromLatin1(f.title);
        add(QStringLiteral("INSERT INTO zv.qx7_customiz (fform, fldnum, datacol, desktop, title, title2, title3, "
                           "title4, title5, tooltip, idefault, ireq, validation, len, scopy, suppressed, slevels) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {f.form, QString::fromLatin1(f.fldnum), letter + QString::fromLatin1(f.fldnum), QStringLiteral("default"),
             title, title + QStringLiteral(" (2)"), title + QStringLiteral(" (3)"), QVariant(),
             title.toUpper(), QStringLiteral("Enter the %1").arg(title.toLower()),
             *f.idefault ? QVariant(QString::fromLatin1(f.idefault)) : QVariant(), QString::fromLatin1(f.ireq),
             QString::fromLatin1(f.validation), f.len, QString::fromLatin1(f.scopy), QString::fromLatin1(f.suppressed),
             f.slevels ? QVariant(QString::fromLatin1(f.slevels)) : QVariant()});
    }
    return s;
}

} // namespace

QList<Statement> configurationStatements(const QString& databaseName) {
    QList<Statement> s;
    s << Statement{QStringLiteral("INSERT INTO zv.dbconfig (version, productname, dbname, released) VALUES (?, ?, ?, ?)"),
                   {8, QStringLiteral("Zorvath"), databaseName, QStringLiteral("2024-01-15")}};
    // Field colours as the Windows colour numbers (blue, green, red bytes).
    s << Statement{QStringLiteral("INSERT INTO zv.desktop (Desktop, RequiredColor, DefaultColor) VALUES (?, ?, ?)"),
                   {QStringLiteral("default"), 0xC0E0FF, 0xFFFFFF}};
    return s;
}

QList<Statement> startStatements(const QString& databaseName) {
    QList<Statement> s = configurationStatements(databaseName);
    s << fieldStatements(false);
    // The pick lists of the product's own codes: interval types and status.
    const char* picks[][2] = {{"4228", "D"}, {"4228", "W"}, {"4228", "M"}, {"4228", "Y"}, {"4228", "N"},
                              {"4228", "U"}, {"4299", "A"}, {"4299", "I"}};
    for (const auto& p : picks)
        s << Statement{QStringLiteral("INSERT INTO zv.valfield (fldnum, val) VALUES (?, ?)"),
                       {QString::fromLatin1(p[0]), QString::fromLatin1(p[1])}};
    // The shipped reports, so that the first calibration prints its certificate.
    s << reportRegisterStatements();
    return s;
}

QList<Statement> demoStatements(Engine, const QDate& today) {
    QList<Statement> s;
    auto add = [&](const QString& sql, const QVariantList& p = {}) { s << Statement{sql, p}; };

    s << configurationStatements(QStringLiteral("Demo laboratory"));

    add(QStringLiteral("INSERT INTO zv.customers (ktag, K4601, K4602, K4603) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("K1"), QStringLiteral("Eastern Instruments Ltd"), QStringLiteral("12 Harbour Road"),
         QStringLiteral("Eastport")});
    add(QStringLiteral("INSERT INTO zv.customers (ktag, K4601, K4602, K4603) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("K2"), QStringLiteral("Western Process Co."), QStringLiteral("4 Mill Lane"),
         QStringLiteral("Westham")});

    const Asset assets[] = {
        // standards: in calibration, out of calibration, never calibrated, 'U'
        // with a date and no due date, inactive
        {"STD-001", "Fluke", "5522A", "Multi-product calibrator", "SN5522-01", "M", 12, "STD", nullptr, "A", nullptr},
        {"STD-002", "Keysight", "3458A", "Reference multimeter", "SN3458-02", "M", 12, "STD", nullptr, "A", nullptr},
        {"STD-003", "Fluke", "8508A", "Reference multimeter", "SN8508-03", "M", 12, "STD", nullptr, "A", nullptr},
        {"STD-004", "Mitutoyo", "516-940", "Gauge block set", "SN516-04", "U", 0, "std", nullptr, "A", nullptr},
        {"STD-005", "Druck", "DPI 620", "Pressure calibrator", "SN620-05", "M", 6, "STD", nullptr, "I", nullptr},
        // EAST
        {"E-100", "Fluke", "87V", "Digital multimeter", "E87-100", "M", 12, "EAST", "DMM 4-wire", "A", "K1"},
        {"E-101", "Fluke", "87V", "Digital multimeter", "E87-101", "M", 12, "EAST", "DMM 4-wire", "A", "K1"},
        {"E-102", "Tektronix", "TBS1052B", "Oscilloscope", "ETB-102", "W", 26, "EAST", nullptr, "A", "K1"},
        {"E-103", "Omega", "HH506RA", "Thermometer", "EOM-103", "N", 0, "EAST", nullptr, "A", nullptr},
        {"E-104", "Wika", "CPG1500", "Pressure gauge", "EWK-104", "D", 180, "east", "Pressure gauge 0-10 bar", "A", "K1"},
        // WEST
        {"W-200", "Keithley", "2000", "Bench multimeter", "WK2-200", "M", 12, "WEST", "DMM 4-wire", "A", "K2"},
        {"W-201", "Vaisala", "HM40", "Humidity meter", "WVA-201", "Y", 1, "WEST", nullptr, "A", "K2"},
        // no segregation code at all
        {"X-900", "Unknown", "-", "Asset without segregation", "X-900", "M", 12, nullptr, nullptr, "A", nullptr},
    };
    for (const Asset& a : assets) {
        const QString mtag = QStringLiteral("M") + QString::fromLatin1(a.number).remove(QLatin1Char('-'));
        add(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4202, I4203, I4204, I4206, I4228, I4229, I4240, "
                           "I4241, I4299, ktag, I4258, I4259) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {mtag, QString::fromLatin1(a.number), QString::fromLatin1(a.mfr), QString::fromLatin1(a.model),
             QString::fromLatin1(a.desc), QString::fromLatin1(a.serial), QString::fromLatin1(a.intType), a.interval,
             a.seg ? QVariant(QString::fromLatin1(a.seg)) : QVariant(),
             a.datasheet ? QVariant(QString::fromLatin1(a.datasheet)) : QVariant(), QString::fromLatin1(a.status),
             a.customer ? QVariant(QString::fromLatin1(a.customer)) : QVariant(),
             // E-102 uses its alternate interval
             QString::fromLatin1(a.number) == QLatin1String("E-102") ? QVariant(QStringLiteral("y")) : QVariant(),
             QString::fromLatin1(a.number) == QLatin1String("E-102") ? QVariant(13) : QVariant()});
    }

    // Locations and repairs: a current and an older record.
    add(QStringLiteral("INSERT INTO zv.location (ltag, mtag, L2801, L2802, L2815) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("L1"), QStringLiteral("ME100"), ymd(today.addYears(-2)), QStringLiteral("Stores"), 0});
    add(QStringLiteral("INSERT INTO zv.location (ltag, mtag, L2801, L2802, L2815) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("L2"), QStringLiteral("ME100"), ymd(today.addMonths(-6)), QStringLiteral("Lab 2, bench 4"), 1});
    add(QStringLiteral("INSERT INTO zv.location (ltag, mtag, L2801, L2802, L2815) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("L3"), QStringLiteral("MW200"), ymd(today.addMonths(-3)), QStringLiteral("Plant room"), 1});
    add(QStringLiteral("INSERT INTO zv.repair (rtag, mtag, R3201, R3202, R3246) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("R1"), QStringLiteral("ME100"), ymd(today.addMonths(-8)), QStringLiteral("Replaced fuse"), 1});

    // Calibration history. Dates relative to today, so the standards stay in
    // (or out of) calibration whenever the demo database is made.
    struct Cal {
        const char* mtag;
        QDate date;
        const char* time;
        const char* result;
        QDate due;
        const char* src;
        const char* datasheet;
    };
    const Cal cals[] = {
        {"MSTD001", today.addYears(-2), "09:00:00", "Y", today.addYears(-1), "ZV", nullptr},
        {"MSTD001", today.addMonths(-3), "10:30:00", "Y", today.addMonths(9), "ZV", nullptr},
        {"MSTD002", today.addMonths(-14), "11:00:00", "Y", today.addMonths(-2), "ZV", nullptr},
        {"MSTD004", today.addMonths(-5), "08:15:00", "Y", QDate(), "ZV", nullptr},
        {"MSTD005", today.addMonths(-1), "14:00:00", "Y", today.addMonths(5), "ZV", nullptr},
        {"ME100", today.addYears(-2), "09:10:00", "Y", today.addYears(-1), "TSL", "DMM 4-wire"},
        {"ME100", today.addYears(-1), "09:20:00", "N", today.addYears(-1), "TSL", "DMM 4-wire"},
        {"ME100", today.addMonths(-11), "13:05:00", "Y", today.addMonths(1), "TSL", "DMM 4-wire"},
        {"ME102", today.addMonths(-2), "15:45:00", "Y", today.addMonths(4), "ZV", nullptr},
        {"MW200", today.addMonths(-4), "10:00:00", "Y", today.addMonths(8), "TSL", "DMM 4-wire"},
    };
    int n = 0;
    for (const Cal& c : cals) {
        const QString ctag = key(QStringLiteral("cal-%1").arg(++n));
        add(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2323, C2303, C2302, C2331, "
                           "C2320, C2321, C2307, C2308, C2311, C2312, C2342, C2343, C2324, cdsrc) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {ctag, QString::fromLatin1(c.mtag), ymd(c.date), QString::fromLatin1(c.time), QString::fromLatin1(c.result),
             c.due.isValid() ? QVariant(ymd(c.due)) : QVariant(), 12, QStringLiteral("M"),
             c.datasheet ? QVariant(QString::fromLatin1(c.datasheet)) : QVariant(),
             c.datasheet ? QVariant(QStringLiteral("1.0")) : QVariant(), QStringLiteral("tech"),
             QStringLiteral("AS-FOUND"), QStringLiteral("21.5"), QStringLiteral("45"), ymd(c.date),
             QString::fromLatin1(c.time), 0.5, QString::fromLatin1(c.src)});
        if (QString::fromLatin1(c.mtag).startsWith(QLatin1String("ME")) ||
            QString::fromLatin1(c.mtag).startsWith(QLatin1String("MW"))) {
            // the standards used, and a few result rows
            add(QStringLiteral("INSERT INTO zv.standards (mtag, ctag, C2430) VALUES (?, ?, ?)"),
                {QString::fromLatin1(c.mtag), ctag, QStringLiteral("MSTD001")});
            if (c.datasheet) {
                const char* steps[][6] = {{"1", "DC Volts 10 V", "10.0000", "10.0012", "Pass", ">pass<"},
                                          {"2", "DC Volts 1 V", "1.00000", "0.99990", "Pass", ">pass<"},
                                          {"3", "Continuity", "Y = Pass", "Y", "Pass", "Ypass"}};
                int row = 0;
                for (const auto& st : steps) {
                    add(QStringLiteral("INSERT INTO zv.results (row_num, test_step, test_desc, nominal, uut_ind, "
                                       "test_status, fsc, result_type, nominal_u, uut_ind_u, mtag, ctag) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {row++, QString::fromLatin1(st[0]), QString::fromLatin1(st[1]), QString::fromLatin1(st[2]),
                         QString::fromLatin1(st[3]), QString::fromLatin1(st[4]), QString::fromLatin1(st[5]),
                         QString::fromLatin1(st[5]) == QLatin1String("Ypass") ? QStringLiteral("Text")
                                                                              : QStringLiteral("Numeric"),
                         QStringLiteral("V"), QStringLiteral("V"), QString::fromLatin1(c.mtag), ctag});
                }
            }
        }
    }

    s << fieldStatements(true);
    // Another screen set, which the program never reads.
    add(QStringLiteral("INSERT INTO zv.qx7_customiz (fform, fldnum, datacol, desktop, title) VALUES (?, ?, ?, ?, ?)"),
        {8, QStringLiteral("2301"), QStringLiteral("C2301"), QStringLiteral("field"), QStringLiteral("Cal Date")});

    // Pick lists.
    const char* picks[][2] = {{"4228", "D"}, {"4228", "W"}, {"4228", "M"}, {"4228", "Y"}, {"4228", "N"},
                              {"4228", "U"}, {"4240", "EAST"}, {"4240", "WEST"}, {"4240", "STD"}, {"4299", "A"},
                              {"4299", "I"}, {"2308", "AS-FOUND"}, {"2308", "AS-LEFT"}, {"2308", "FOUND-LEFT"},
                              {"2322", "Routine"}, {"2322", "After repair"}, {"2322", "New"}, {"2330", "Pass"},
                              {"2330", "Fail"}, {"2304", "CP-001"}, {"2304", "CP-002"}};
    for (const auto& p : picks)
        add(QStringLiteral("INSERT INTO zv.valfield (fldnum, val) VALUES (?, ?)"),
            {QString::fromLatin1(p[0]), QString::fromLatin1(p[1])});

    s << reportRegisterStatements();
    return s;
}

QList<Statement> reportRegisterStatements() {
    // The report register: the reports the program ships, two of them
    // offered after a calibration.
    QList<Statement> s;
    const char* reps[][5] = {{"-1", "Calibration Certificate", "rt_Certificate.rpt", "Certificate per unit", "zv"},
                             {"255", "Calibration Results", "rt_Results.rpt", "All steps of a calibration", "zv"},
                             {"0", "Asset List", "AssetList.rpt", "Not for after a calibration", "zv"}};
    for (const auto& r : reps)
        s << Statement{QStringLiteral("INSERT INTO zv.reports (%1, Description, FileName, Comments, Author) "
                                      "VALUES (?, ?, ?, ?, ?)")
                           .arg(Dialect(Engine::PostgreSQL).quoteIdent(QStringLiteral("Run-Time"))),
                       {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                        QString::fromLatin1(r[3]), QString::fromLatin1(r[4])}};
    return s;
}

} // namespace tsl::schema::standin
