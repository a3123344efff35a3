#pragma once
// The calibration window on its Calibrate tab, for the tests of Save,
// Hibernate and Reports: a technician logged on, a datasheet of two steps,
// two units and a standard, the readings typed with the keyboard, the
// post-calibration dialog answered with its Save button, and the records
// each unit has.
#include "cal_support.h"
#include "window_support.h"
#include "calibration/ui/frm_Save_Cal.h"
#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_save.h"
#include "core/state.h"
#include "worksheet/worksheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTabBar>
#include <QTest>
#include <memory>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// The names `ls -l` shows for this test's own account and group (the owner
// of the files it makes), as a refusal of a read-only database names them.
inline QString ownAccountName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}
inline QString ownGroupName() {
    const group* gr = ::getgrgid(::getegid());
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(::getegid());
}

namespace tsl::test {

inline const QString kWindowSaveDatasheet = QStringLiteral("Bench DMM");

class WindowSaveFixture : public CalibrationDbTest {
protected:
    void SetUp() override {
        CalibrationDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cal::frm_RunTime::setDefaultFlashDurations(0, 0);
        cal::RunTimeSaveView::flashMs = 0;
        core::globals().IniDirectory = tempPath();
        core::globals().IniFilePath = tempPath() + QStringLiteral("/quorvin.ini");
        ASSERT_TRUE(logOn(QStringLiteral("tech")));
        // The custom fields, as the log-on reads them (the copy-forward lists).
        core::Open_Qx7Customiz_And_DbConfig();
        storeDatasheet(kWindowSaveDatasheet, QStringLiteral("1.0"),
                       {{1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3},
                        {1, "2", "DC volts 1 V", "1", "V", "0.995", "1.005", 4}});
    }
    void TearDown() override {
        window.reset();
        core::globals().IniFilePath.clear();
        cal::frm_RunTime::setDefaultFlashDurations(1500, 300);
        cal::RunTimeSaveView::flashMs = 1000;
        CalibrationDbTest::TearDown();
    }

    // A window on the Calibrate tab with E-100 and E-101 and the standard
    // STD-001 (in calibration in the demo data).
    cal::frm_RunTime& openOnCalibrate(const QString& datasheet = kWindowSaveDatasheet,
                                      const QStringList& assets = {QStringLiteral("E-100"), QStringLiteral("E-101")}) {
        window = std::make_unique<cal::frm_RunTime>();
        cal::frm_RunTime& w = *window;
        w.Form_Load();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        cal::StandardItem s;
        s.assetNumber = QStringLiteral("STD-001");
        s.mtag = QStringLiteral("MSTD001");
        w.setup().addStandard(s);
        for (const QString& a : assets) {
            cal::UnitItem u;
            u.assetNumber = a;
            u.mtag = QStringLiteral("M") + QString(a).remove(QLatin1Char('-'));
            w.setup().addUnit(u);
        }
        w.setup().setDatasheetName(datasheet);
        QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(1).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(w.currentTab(), 1);
        return w;
    }
    void type(int row, int col, const QString& text) { typeReading(*window, row, col, text); }
    // Passing readings for both units.
    void typeAll() {
        const int a = window->worksheet().FirstUUTCol, b = a + 2;
        type(0, a, QStringLiteral("10.012"));
        type(1, a, QStringLiteral("0.9987"));
        type(0, b, QStringLiteral("9.996"));
        type(1, b, QStringLiteral("1.0031"));
    }
    // The post-calibration dialog answered with its Save button.
    void answerDialog() {
        prompter.onDialog([](QDialog& d) {
            auto* dialog = dynamic_cast<cal::frm_Save_Cal*>(&d);
            if (!dialog) {
                QStringList texts;
                for (QObject* o : d.findChildren<QObject*>())
                    if (auto* l = qobject_cast<QLabel*>(o)) texts << l->text();
                    else if (auto* e = qobject_cast<QLineEdit*>(o)) texts << e->text();
                    else if (o->metaObject()->indexOfProperty("plainText") >= 0) texts << o->property("plainText").toString();
                ADD_FAILURE() << "not the post-calibration dialog: " << d.windowTitle().toStdString() << " "
                              << texts.join(QLatin1Char('|')).toStdString();
                return int(QDialog::Rejected);
            }
            QTest::mouseClick(dialog->cmd_Save, Qt::LeftButton);
            return d.result();
        });
    }
    // This program's records of the datasheet for an asset, oldest first:
    // key, result, hibernation mark.
    QList<QStringList> recordsOf(const QString& asset) {
        const platform::RowSet r = owner->select(
            QStringLiteral("SELECT c.ctag, c.C2323, c.C2363 FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                           "WHERE i.I4201 = ? AND c.C2320 = ? ORDER BY c.C2343"),
            {asset, kWindowSaveDatasheet});
        QList<QStringList> out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << QStringList{r.text(i, QStringLiteral("ctag")), r.text(i, QStringLiteral("C2323")),
                               r.text(i, QStringLiteral("C2363"))};
        return out;
    }
    int rowsOf(const char* table, const QString& ctag) {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM zv.%1 WHERE ctag = ?").arg(QLatin1String(table)), {ctag})
            .toInt();
    }

    platform::ScriptedPrompter prompter;
    std::unique_ptr<cal::frm_RunTime> window;
};

} // namespace tsl::test
