#pragma once
// Test support for the calibration window: a demo database with Tessaly's
// own tables, a log-on as one of the demo accounts, datasheets stored
// through the datasheet store, and assets and calibration records written as
// the asset product would hold them.
#include "core/lookups.h"
#include "core/state.h"
#include "datasheet/store.h"
#include "db_fixture.h"
#include "platform/database.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QUuid>
#include <vector>

namespace tsl::test {

// One step of a stored datasheet: type, label, description, nominal, units,
// low and high limits (nullptr: none), decimal places.
struct CalStep {
    int type;
    const char* step;
    const char* desc;
    const char* nominal;
    const char* units;
    const char* low;
    const char* high;
    int places = 2;
};

inline const std::vector<CalStep>& meterSteps() {
    static const std::vector<CalStep> s = {
        {1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3},
        {1, "2", "DC volts 1 V", "1", "V", "0.995", "1.005", 4},
        {7, "", "Functional checks", nullptr, nullptr, nullptr, nullptr, 0},
        {4, "3", "Display readable?", nullptr, nullptr, nullptr, nullptr, 0},
    };
    return s;
}

// A datasheet of the steps (hibernation allowed), as the designer saves it.
inline ds::Datasheet datasheetOf(const QString& name, const QString& version, const std::vector<CalStep>& steps) {
    ds::Datasheet d;
    d.key = QUuid::createUuid().toString().toUpper();
    d.header.DatasheetName = name;
    d.header.Version = version;
    d.header.SaveCount = 4;
    d.header.AllowHibernation = true;
    d.steps.redim(int(steps.size()));
    auto text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
    for (int r = 0; r < int(steps.size()); ++r) {
        const CalStep& s = steps[size_t(r)];
        d.steps.set(r, ds::Col::TestType, s.type);
        d.steps.set(r, ds::Col::TestStep, text(s.step));
        d.steps.set(r, ds::Col::TestDesc, text(s.desc));
        d.steps.set(r, ds::Col::TestValue, text(s.nominal));
        d.steps.set(r, ds::Col::Units, text(s.units));
        d.steps.set(r, ds::Col::LowLimit, text(s.low));
        d.steps.set(r, ds::Col::HighLimit, text(s.high));
        if (s.type >= 1 && s.type <= 3) d.steps.set(r, ds::Col::Resolution, s.places);
    }
    return d;
}

// From now on, the second calibration record a save writes is refused as if
// by the database (the unit before it is written, the unit is rolled back).
// The hook stays until the caller clears it (setBeforeStatement(nullptr)).
inline void refuseSecondRecord(const std::shared_ptr<platform::Database>& db) {
    auto records = std::make_shared<int>(0);
    std::weak_ptr<platform::Database> weak = db;
    db->setBeforeStatement([weak, records](const QString& sql) {
        if (sql.contains(QLatin1String("calibration (mtag"), Qt::CaseInsensitive) && ++*records == 2)
            if (auto d = weak.lock()) d->failAtStatement(1);
    });
}

// A meter's datasheet as technicians meet it: labels, numeric steps and
// functional checks, twelve rows.
inline const std::vector<CalStep>& dmmSteps() {
    static const std::vector<CalStep> s = {
        {7, "", "DC voltage", nullptr, nullptr, nullptr, nullptr, 0},
        {1, "1", "DC volts 100 mV", "100", "mV", "99.90", "100.10", 2},
        {1, "2", "DC volts 1 V", "1", "V", "0.9990", "1.0010", 4},
        {1, "3", "DC volts 10 V", "10", "V", "9.990", "10.010", 3},
        {1, "4", "DC volts 100 V", "100", "V", "99.90", "100.10", 2},
        {7, "", "AC voltage", nullptr, nullptr, nullptr, nullptr, 0},
        {1, "5", "AC volts 1 V 1 kHz", "1", "V", "0.990", "1.010", 3},
        {1, "6", "AC volts 10 V 1 kHz", "10", "V", "9.90", "10.10", 2},
        {2, "7", "Offset at short circuit", "0.05", "mV", nullptr, "0.05", 2},
        {7, "", "Functional checks", nullptr, nullptr, nullptr, nullptr, 0},
        {4, "8", "Display readable?", nullptr, nullptr, nullptr, nullptr, 0},
        {4, "9", "Continuity buzzer sounds?", nullptr, nullptr, nullptr, nullptr, 0},
    };
    return s;
}

// Writes the meter's calibration procedure, a text file, to `path`.
inline bool writeDmmProcedure(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("DMM 4-wire calibration procedure\n\n"
            "1. Let the meter warm up for 30 minutes at 23 +/- 2 C.\n"
            "2. Connect the calibrator's output to the V input with the 4-wire leads.\n"
            "3. Apply each test value of the worksheet and wait for the reading to settle.\n"
            "4. Judge the display and the continuity buzzer at the end.\n");
    return true;
}

class CalibrationDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (::testing::Test::IsSkipped()) return;
        owner = makeDatabase(Content::DemoOwnTables);
        ASSERT_TRUE(owner);
        core::globals().DecimalSymbol = QStringLiteral(".");
        core::appOptions().Beep = false;
        core::appOptions().EnableApproval = true;
    }
    void TearDown() override {
        core::session().MainConnection.reset();
        owner.reset();
        DbTest::TearDown();
    }

    // Logs on as a demo account (password: its name) with its segregation
    // and level; the field definitions loaded as after a log-on.
    std::shared_ptr<platform::Database> logOn(const QString& user) {
        auto db = user == QLatin1String("zv") ? owner : connectAs(user, user);
        if (!db) return db;
        const platform::RowSet u =
            owner->select(QStringLiteral("SELECT name, I4240, zvlevel FROM zv.userlist WHERE zvuser = ?"), {user});
        auto& s = core::session();
        s.MainConnection = db;
        s.LoginUser = user;
        s.UserFullName = u.text(0, QStringLiteral("name"));
        s.SegregateOwner = u.text(0, QStringLiteral("I4240")).trimmed();
        s.UserLevel = u.text(0, QStringLiteral("zvlevel"));
        core::LoadCalFormFields();
        return db;
    }

    // Stores a datasheet through the store; returns its key.
    QString storeDatasheet(const QString& name, const QString& version = QStringLiteral("1.0"),
                           const std::vector<CalStep>& steps = meterSteps(), bool approved = true, int instType = 0,
                           const QString& instSource = {}) {
        ds::Datasheet d = datasheetOf(name, version, steps);
        d.header.Approved = approved;
        d.link.InstType = instType;
        d.link.InstSource = instSource;
        const ds::SaveResult saved = ds::DatasheetStore(*owner).save(d, {});
        EXPECT_TRUE(saved.ok()) << (saved.failure ? saved.failure->info.description.toStdString() : std::string());
        // The store keeps what the header says about approval only when
        // approval is off; set it as the test wants it.
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = ? WHERE Datasheet_ID = ?"),
                    {approved ? 1 : 0, saved.key});
        return saved.key;
    }

    // An asset of the inventory (owner's tables).
    void addAsset(const QString& number, const QString& intervalType, const QString& segregation,
                  const QVariant& datasheet = {}, const QString& status = QStringLiteral("A")) {
        owner->exec(QStringLiteral("INSERT INTO zv.inventory (mtag, I4201, I4202, I4203, I4204, I4206, I4228, I4229, "
                                   "I4240, I4241, I4299) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {mtagOf(number), number, QStringLiteral("Maker"), QStringLiteral("M-") + number,
                     QStringLiteral("Test asset ") + number, QStringLiteral("SN-") + number, intervalType, 12,
                     segregation, datasheet, status});
    }
    static QString mtagOf(const QString& number) { return QStringLiteral("MT") + QString(number).remove('-'); }

    // A calibration record of an asset (the newest becomes current).
    QString addCalibration(const QString& mtag, const QDate& date, const QDate& due, const QString& result = "Y",
                           const QString& source = QStringLiteral("ZV"), const QString& mark = {}) {
        const QString ctag = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        owner->exec(QStringLiteral("INSERT INTO zv.calibration (ctag, mtag, C2301, C2333, C2323, C2303, C2363, cdsrc) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {ctag, mtag, date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(),
                     QStringLiteral("10:00:00"), result,
                     due.isValid() ? QVariant(due.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(),
                     mark.isEmpty() ? QVariant() : QVariant(mark), source});
        return ctag;
    }

    std::shared_ptr<platform::Database> owner;
};

} // namespace tsl::test
