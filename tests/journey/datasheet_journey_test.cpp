// From a new datasheet to a calibration with it, through the program's real
// windows on both engines, with approval switched on: a datasheet made with
// the Test Wizard and one made with the Transducer Wizard, each checked and
// saved in the designer, approved in the approval manager, assigned to an
// asset, and that asset calibrated with it. No error window may appear; the
// stored datasheets, assignments, records and result rows are checked.
#include "journey_support.h"
#include "dialog_check.h"

#include "core/settings.h"
#include "core/translation.h"

#include "designer/ui/frm_editor.h"
#include "designer/ui/wizard_panels.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "library/ui/frm_Save_DS.h"
#include "library/approval.h"
#include "library/batch_rows.h"
#include "shell/ui/sysmgr_logon.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdio>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace tsl;
namespace WsCol = ws::WsCol;

namespace {

// One datasheet of the journey: how it is designed, and the asset it is for.
struct Design {
    bool transducer;
    QString name, manufacturer, model, asset;
};

const Design kDesigns[] = {
    {false, QStringLiteral("Bench supply 2-10 V"), QStringLiteral("Drevant"), QStringLiteral("PS-10"),
     QStringLiteral("E-102")},
    {true, QStringLiteral("Pressure transmitter 0-1000 kPa"), QStringLiteral("Wika"), QStringLiteral("CPG1500"),
     QStringLiteral("E-104")},
};

class DatasheetJourneyTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || !owner) return;
        // The laboratory works with approval, and lets supervisors and up
        // write the assets' default datasheet.
        owner->exec(QStringLiteral("UPDATE zv.tsl_options SET enableapproval = 1"));
        owner->exec(QStringLiteral("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241'"));
        lastBefore = owner->scalar(QStringLiteral("SELECT max(calseq) FROM zv.calibration")).toLongLong();
    }

    // Types into a box as the user does: click, select all, type, Tab.
    static void typeInto(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }

    // In the designer: the steps made with a wizard, checked, and saved
    // through the save dialog.
    void design(designer::frm_Editor& e, const Design& d) {
        if (d.transducer) {
            QTest::mouseClick(e.chk_Transducer, Qt::LeftButton);
            QTest::mouseClick(e.chk_Wizard, Qt::LeftButton);
            QCoreApplication::processEvents();
            designer::TransducerWizard* t = e.transWizard;
            ASSERT_TRUE(t->cmd_T_OK->isVisible());
            typeInto(t->tb_Trans[0], QStringLiteral("0"));      // input start
            typeInto(t->tb_Trans[5], QStringLiteral("1000"));   // input end
            typeInto(t->tb_Trans[6], QStringLiteral("250"));    // step size
            typeInto(t->tb_Trans[2], QStringLiteral("4"));      // output start
            typeInto(t->tb_Trans[7], QStringLiteral("20"));     // output end
            typeInto(t->tb_Trans[4], QStringLiteral("3"));      // resolution
            typeInto(t->tb_Trans[8], QStringLiteral("0.5"));    // % of full scale
            typeInto(t->rtb_Trans_I_units, QStringLiteral("kPa"));
            typeInto(t->rtb_Trans_O_units, QStringLiteral("mA"));
            QTest::mouseClick(t->cmd_T_OK, Qt::LeftButton);
        } else {
            QTest::mouseClick(e.chk_Wizard, Qt::LeftButton);
            QCoreApplication::processEvents();
            designer::TestWizard* t = e.testWizard;
            ASSERT_TRUE(t->OKButton->isVisible());
            QTest::mouseClick(t->chk_MultiLine, Qt::LeftButton, {}, QPoint(8, t->chk_MultiLine->height() / 2));
            ASSERT_TRUE(t->chk_MultiLine->isChecked());
            typeInto(t->Spec[0], QStringLiteral("2"));          // start value
            typeInto(t->Spec[1], QStringLiteral("10"));         // end value
            typeInto(t->num_Step_Size, QStringLiteral("4"));
            typeInto(t->tb_Places, QStringLiteral("2"));
            typeInto(t->tb_Units, QStringLiteral("V"));
            typeInto(t->Spec[2], QStringLiteral("1"));          // % of reading
            typeInto(t->Spec[4], QStringLiteral("0.01"));       // floor
            QTest::mouseClick(t->OKButton, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.messages.empty()) << messages().toStdString();
        QTest::mouseClick(e.cmd_CheckDS, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(e.cmd_Save_Procedure->isEnabled()) << messages().toStdString();
        prompter.onDialog([d](QDialog& dialog) {
            auto* s = qobject_cast<library::frm_Save_DS*>(&dialog);
            if (!s) {
                ADD_FAILURE() << "not the save dialog: " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            typeInto(s->tbPic_1[0], d.name);
            typeInto(s->tbPic_1[1], d.manufacturer);
            typeInto(s->tbPic_1[2], d.model);
            QTest::mouseClick(s->cmd_Save, Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(e.cmd_Save_Procedure, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(e.editor().IsDirty) << messages().toStdString();
    }

    // Designers: each datasheet made in the designer (New between them),
    // checked and saved; the designer closed.
    void designAll(const std::vector<Design>& designs) {
        prompter.onDialog([&](QDialog& d) {
            auto* e = dynamic_cast<designer::frm_Editor*>(&d);
            if (!e) {
                ADD_FAILURE() << "not the designer: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            for (const Design& ds : designs) {
                SCOPED_TRACE(ds.name.toStdString());
                if (&ds != &designs.front()) e->mnuNewDS->trigger();
                design(*e, ds);
            }
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(main->cmd_Design, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Tools, Approve Datasheets: each datasheet ticked, then Save.
    void approveAll(const std::vector<Design>& designs) {
        prompter.onDialog([&](QDialog& d) {
            auto* w = dynamic_cast<library::frm_ApproveDS*>(&d);
            if (!w) {
                ADD_FAILURE() << "not the approval manager: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            w->flashMs = 0;
            QTableView* t = w->Grid->table();
            for (const Design& ds : designs) {
                const int row = rowOf(w->rows(), library::ApprovalCol::DatasheetName, ds.name);
                if (row < 0) {
                    ADD_FAILURE() << ds.name.toStdString() << " is not listed";
                    continue;
                }
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                                  t->visualRect(w->rows()->index(row, library::ApprovalCol::Approved)).center());
            }
            QTest::mouseClick(w->cmd_Save, Qt::LeftButton);
            return int(QDialog::Accepted);
        });
        main->action(QStringLiteral("mnuApproveDS"))->trigger();
        QCoreApplication::processEvents();
    }

    // Designers, Assign Datasheets: each datasheet assigned to its asset,
    // then Save; the window closed.
    void assignAll(const std::vector<Design>& designs) {
        prompter.onDialog([&](QDialog& d) {
            auto* w = dynamic_cast<library::frm_Assign_Datasheets*>(&d);
            if (!w) {
                ADD_FAILURE() << "not the assignment window: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            w->flashMs = 0;
            for (const Design& ds : designs) {
                const int sheet = rowOf(w->datasheets(), 0, ds.name);
                const int asset = rowOf(w->assets(), 0, ds.asset);
                if (sheet < 0 || asset < 0) {
                    ADD_FAILURE() << ds.name.toStdString() << " or " << ds.asset.toStdString() << " is not listed";
                    continue;
                }
                clickRow(w->DatasheetGrid, sheet);
                clickRow(w->AssetGrid, asset);
                QTest::mouseClick(w->cmd_Assign, Qt::LeftButton);
            }
            QTest::mouseClick(w->cmd_Save, Qt::LeftButton);
            w->close();
            return int(QDialog::Accepted);
        });
        main->action(QStringLiteral("mnuAssignDS"))->trigger();
        QCoreApplication::processEvents();
    }

    // A row of a batch grid clicked (with Ctrl: added to the selection).
    static void clickRow(library::BatchGrid* g, int row, Qt::KeyboardModifiers mods = {}) {
        QTableView* t = g->table();
        const QRect cell = t->visualRect(t->model()->index(row, 0));
        ASSERT_TRUE(cell.isValid()) << row;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, cell.center());
    }
    static int rowOf(library::BatchRows* rows, int column, const QString& text) {
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->value(r, column).toString() == text) return r;
        return -1;
    }

    qint64 lastBefore = 0;
};

TEST_P(DatasheetJourneyTest, DesignedWithTheWizardsApprovedAssignedAndCalibrated) {
    start(QStringLiteral("admin"));
    ASSERT_TRUE(main->cmd_Design->isEnabled());

    // ---- The designer: one datasheet with each wizard ---------------------
    const std::vector<Design> designs(std::begin(kDesigns), std::end(kDesigns));
    designAll(designs);
    for (const Design& ds : kDesigns) {
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT Approved FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?"),
                                {ds.name})
                      .toInt(),
                  0)
            << ds.name.toStdString();
    }
    const int supplySteps =
        owner->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_DatasheetDetails d JOIN zv.tsl_DatasheetMgr m ON "
                                     "m.Datasheet_ID = d.Datasheet_ID WHERE m.DatasheetName = ? AND d.Test_Type = 1"),
                      {kDesigns[0].name})
            .toInt();
    EXPECT_EQ(supplySteps, 3);   // 2, 6 and 10 V

    // ---- The approval manager: both ticked and saved ----------------------
    ASSERT_TRUE(main->action(QStringLiteral("mnuApproveDS"))->isVisible());
    approveAll(designs);
    for (const Design& ds : kDesigns)
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT Approved FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?"),
                                {ds.name})
                      .toInt(),
                  1)
            << ds.name.toStdString();

    // ---- The assignment window: each datasheet to its asset ---------------
    assignAll(designs);
    for (const Design& ds : kDesigns)
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT I4241 FROM zv.inventory WHERE I4201 = ?"), {ds.asset}).toString(),
                  ds.name);

    // ---- Each asset calibrated with its datasheet ------------------------
    for (const Design& ds : kDesigns) {
        SCOPED_TRACE(ds.asset.toStdString());
        cal::frm_RunTime& w = openCalibration();
        enterInto(w.tb_AssetNumber, ds.asset);
        ASSERT_EQ(w.setup().unitAssets(), QStringList{ds.asset}) << messages().toStdString();
        EXPECT_EQ(w.lbl_DatasheetToUse->text(), ds.name);
        enterInto(w.tb_STD, QStringLiteral("STD-001"));
        clickTab(w, 1);
        ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
        ws::Worksheet& sheet = w.worksheet();
        EXPECT_EQ(sheet.DatasheetType, ds.transducer ? 1 : 0);
        const int c = sheet.FirstUUTCol;
        // Every step read at its nominal value.
        QStringList typed;
        for (int r = 0; r < sheet.rowCount(); ++r) {
            if (sheet.rowType(r) != 1) continue;
            const QString nominal = sheet.cellText(r, WsCol::Tnominal);
            test::typeReading(w, r, c, nominal);
            typed << nominal;
        }
        EXPECT_EQ(typed.size(), ds.transducer ? 5 : 3);
        ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
        answerSaveDialog();
        QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();

        const platform::RowSet rec = owner->select(
            QStringLiteral("SELECT c.ctag, c.C2323, c.C2320 FROM zv.calibration c JOIN zv.inventory i ON i.mtag = c.mtag "
                           "WHERE i.I4201 = ? AND c.calseq > ?"),
            {ds.asset, lastBefore});
        ASSERT_EQ(rec.rowCount(), 1);
        EXPECT_EQ(rec.value(0, 1).toString(), QStringLiteral("Y"));
        EXPECT_EQ(rec.value(0, 2).toString(), ds.name);
        const platform::RowSet results = owner->select(
            QStringLiteral("SELECT uut_ind, test_status FROM zv.results WHERE ctag = ? AND result_type = 'Numeric' "
                           "ORDER BY row_num"),
            {rec.value(0, 0)});
        QStringList stored;
        for (int r = 0; r < results.rowCount(); ++r) {
            stored << results.value(r, 0).toString();
            EXPECT_EQ(results.value(r, 1).toString(), QStringLiteral("Pass"));
        }
        EXPECT_EQ(stored, typed);
        // Done with this one: the window closed, which gives the toolbar back.
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) sub->close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->cmd_Cal->isEnabled());
    }
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(DatasheetJourneyTest);

// In Spanish one datasheet made with the Test Wizard and then, the
// datasheet turned into a transducer's, with the Transducer Wizard: every
// step label follows the one Test Step Format (the stored setting, or "1",
// the user's decimal symbol and "00" where none is stored), whichever wizard
// made the step; the Test Wizard's steps then lack their inputs, which the
// Check names and the user types into the cells it points at; the labels
// are stored as shown, on both engines.
class SpanishDesignerJourneyTest : public DatasheetJourneyTest {
protected:
    void SetUp() override {
        DatasheetJourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QFile ini(tempPath() + QStringLiteral("/quorvin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[startup]\r\nreport_dir=%1\r\n[TSL]\r\nlanguage=Espa\u00f1ol\r\n").arg(reportDir).toUtf8());
        ini.close();
        owner->exec(QStringLiteral("UPDATE zv.tsl_options SET autorenumber = 1"));
    }
    void TearDown() override {
        QLocale::setDefault(before);
        test::switchTo(test::kLanguages[0]);
        DatasheetJourneyTest::TearDown();
    }
    // A cell of the designer's grid clicked and typed into, then Return.
    static void typeIntoCell(designer::frm_Editor& e, int row, int col, const QString& text) {
        QTest::mouseClick(e.Grid->viewport(), Qt::LeftButton, {},
                          e.Grid->visualRect(e.Grid->model()->index(row, col)).center());
        // Each key to what has the focus then, as the window system sends it
        // (the first key opens the cell's editor).
        for (const QChar ch : text) QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QLocale before;
};

TEST_P(SpanishDesignerJourneyTest, BothWizardsLabelTheirStepsByTheOneTestStepFormat) {
    const struct {
        const char* stored;   // the user's Test Step Format (null: none stored)
        const char* first;
    } cases[] = {{nullptr, "1,00"}, {"1.00", "1.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        test::removeUserSettings();
        if (c.stored)
            ASSERT_TRUE(platform::UserSettings().setValue(QStringLiteral("Settings/TestStepFormat"),
                                                          QString::fromLatin1(c.stored)));
        start(QStringLiteral("super"));
        ASSERT_EQ(core::globals().DecimalSymbol, QStringLiteral(","));
        QStringList labels;
        for (int n = 0; n < 7; ++n)
            labels << QString::fromLatin1(c.first).left(3) + QString::number(n).rightJustified(1, QLatin1Char('0'));
        const QString name = QStringLiteral("Transmisor %1").arg(QString::fromLatin1(c.first));
        prompter.onDialog([&](QDialog& d) {
            auto* e = dynamic_cast<designer::frm_Editor*>(&d);
            if (!e) return int(QDialog::Rejected);
            auto shown = [e] {
                QStringList l;
                for (int r = 0; r < e->designer().steps().rows(); ++r) l << e->editor().shownText(r, ds::Col::TestStep);
                return l;
            };
            QTest::mouseClick(e->chk_Wizard, Qt::LeftButton);
            QCoreApplication::processEvents();
            designer::TestWizard* t = e->testWizard;
            QTest::mouseClick(t->chk_MultiLine, Qt::LeftButton, {}, QPoint(8, t->chk_MultiLine->height() / 2));
            typeInto(t->Spec[0], QStringLiteral("1"));
            typeInto(t->Spec[1], QStringLiteral("4"));
            typeInto(t->num_Step_Size, QStringLiteral("1"));
            typeInto(t->tb_Places, QStringLiteral("2"));
            typeInto(t->tb_Units, QStringLiteral("V"));
            typeInto(t->Spec[2], QStringLiteral("1"));
            QTest::mouseClick(t->OKButton, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(shown(), labels.mid(0, 4));
            // The datasheet becomes a transducer's: the Transducer Wizard.
            QTest::mouseClick(e->chk_Transducer, Qt::LeftButton);
            QCoreApplication::processEvents();
            designer::TransducerWizard* tr = e->transWizard;
            EXPECT_TRUE(tr->cmd_T_OK->isVisible());
            typeInto(tr->tb_Trans[0], QStringLiteral("0"));
            typeInto(tr->tb_Trans[5], QStringLiteral("2"));
            typeInto(tr->rtb_Trans_I_units, QStringLiteral("V"));
            typeInto(tr->tb_Trans[6], QStringLiteral("1"));
            typeInto(tr->tb_Trans[2], QStringLiteral("4"));
            typeInto(tr->tb_Trans[7], QStringLiteral("20"));
            typeInto(tr->rtb_Trans_O_units, QStringLiteral("mA"));
            typeInto(tr->tb_Trans[4], QStringLiteral("2"));
            typeInto(tr->tb_Trans[8], QStringLiteral("1"));
            QTest::mouseClick(tr->cmd_T_OK, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(shown(), labels);
            // The Check names the first input missing; the user types the
            // inputs of the Test Wizard's steps where it points.
            QTest::mouseClick(e->cmd_CheckDS, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(messages(), QString::fromUtf8("El valor de entrada de la prueba %1 está en blanco.").arg(labels[0]));
            prompter.messages.clear();
            for (int r = 0; r < 4; ++r) {
                typeIntoCell(*e, r, ds::Col::InputValue, QStringLiteral("%1,5").arg(r));
                typeIntoCell(*e, r, ds::Col::InputUnits, QStringLiteral("V"));
            }
            for (int r = 0; r < 4; ++r)
                EXPECT_EQ(e->designer().steps().text(r, ds::Col::InputValue), QStringLiteral("%1.5").arg(r));
            QTest::mouseClick(e->cmd_CheckDS, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(prompter.messages.empty()) << messages().toStdString();
            EXPECT_EQ(shown(), labels);
            EXPECT_TRUE(e->cmd_Save_Procedure->isEnabled());
            prompter.onDialog([&](QDialog& dialog) {
                auto* s = qobject_cast<library::frm_Save_DS*>(&dialog);
                if (!s) return int(QDialog::Rejected);
                typeInto(s->tbPic_1[0], name);
                QTest::mouseClick(s->cmd_Save, Qt::LeftButton);
                return dialog.result();
            });
            QTest::mouseClick(e->cmd_Save_Procedure, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_FALSE(e->editor().IsDirty) << messages().toStdString();
            e->editor().IsDirty = false;
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(main->cmd_Design, Qt::LeftButton);
        QCoreApplication::processEvents();
        const platform::RowSet stored = owner->select(
            QStringLiteral("SELECT d.Test_Step FROM zv.tsl_DatasheetDetails d JOIN zv.tsl_DatasheetMgr m ON "
                           "m.Datasheet_ID = d.Datasheet_ID WHERE m.DatasheetName = ? ORDER BY d.%1")
                .arg(owner->dialect().quoteIdent(QStringLiteral("Row"))),
            {name});
        QStringList storedLabels;
        for (int r = 0; r < stored.rowCount(); ++r) storedLabels << stored.value(r, 0).toString();
        EXPECT_EQ(storedLabels, labels);
        EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
        main->mnuExit_Click();
        main.reset();
        prompter.messages.clear();
    }
}

TSL_DB_TEST_SUITE(SpanishDesignerJourneyTest);

// A laboratory's first day on a database of its own, as the README's section
// "A laboratory's own database" tells it: the database made by tessaly-db
// without the demo; the first account's log-on, at which the System Manager
// prepares Tessaly's own tables; a technician added with tessaly-db; two
// instruments and a standard entered with the README's own statements, run
// by the database's own tool, and the laboratory's name put on its
// certificates the same way; a datasheet designed, approved and assigned;
// the technician calibrates and saves; the certificate prints, naming the
// laboratory and the technician. No error window may appear. Nothing is set
// up for the program: no quorvin.ini anywhere, started from a folder of its
// own, it finds the reports it ships.
class FirstDayTest : public DatasheetJourneyTest {
protected:
    FirstDayTest() { demoDatabase = false; }
    void SetUp() override {
        DatasheetJourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // No settings file: none where the program looks for one (the user's
        // configuration folder, not made yet, and the program's folder).
        ASSERT_TRUE(QFile::remove(tempPath() + QStringLiteral("/quorvin.ini")));
        qputenv("QUORVIN_CONFIG_DIR", (tempPath() + QStringLiteral("/config/quorvin")).toUtf8());
        ASSERT_FALSE(QFileInfo::exists(core::ProgramFolder() + QStringLiteral("/quorvin.ini")));
        // Started from a folder of the user's own, which holds no reports.
        startedFrom = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(tempPath() + QStringLiteral("/home")));
        ASSERT_TRUE(QDir::setCurrent(tempPath() + QStringLiteral("/home")));
    }
    void TearDown() override {
        if (!startedFrom.isEmpty()) QDir::setCurrent(startedFrom);
        DatasheetJourneyTest::TearDown();
        dropRoles();
    }
    QString startedFrom;

    struct Run {
        int code = -1;
        QString out, err;
    };
    static Run run(const QString& program, const QStringList& args, const QMap<QString, QString>& vars = {},
                   const QString& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = vars.begin(); it != vars.end(); ++it) env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        if (input.isEmpty()) p.setStandardInputFile(QProcess::nullDevice());
        else p.setStandardInputFile(input);
        p.start(program, args);
        Run r;
        if (!p.waitForFinished(120000)) return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    static QString tool() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaly-db"); }

    // The README's SQL example of a section, with its dates moved by as many
    // days as today lies after the day it was written for, so that the
    // standard stays in calibration.
    static QString readmeSql(const QString& heading) {
        QFile f(QStringLiteral(TESSALY_SOURCE_DIR) + QStringLiteral("/README.md"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype at = text.indexOf(heading);
        const qsizetype from = text.indexOf(QStringLiteral("```sql\n"), at);
        const qsizetype to = text.indexOf(QStringLiteral("```"), from + 7);
        if (at < 0 || from < 0 || to < 0) return {};
        QString sql = text.mid(from + 7, to - from - 7);
        const qint64 shift = QDate(2026, 12, 15).daysTo(QDate::currentDate());
        const QRegularExpression date(QStringLiteral("'(\\d{4}-\\d{2}-\\d{2})'"));
        QString out;
        qsizetype last = 0;
        for (auto it = date.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            out += sql.mid(last, m.capturedStart() - last);
            out += QLatin1Char('\'') +
                   QDate::fromString(m.captured(1), Qt::ISODate).addDays(shift).toString(Qt::ISODate) +
                   QLatin1Char('\'');
            last = m.capturedEnd();
        }
        return out + sql.mid(last);
    }

    void dropRoles() {
        if (!isPostgres() || serverConnInfo.isEmpty()) return;
        try {
            platform::ConnInfo ci = platform::parseConnInfo(serverConnInfo);
            ci.server.database = QStringLiteral("postgres");   // the laboratory's database may be gone
            auto admin = platform::Database::open(ci.server, ci.user, ci.password);
            for (const char* role : {"jsmith", "tmiller"})
                if (admin->scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {QString::fromLatin1(role)})
                        .isValid())
                    admin->exec(QStringLiteral("DROP ROLE %1").arg(QString::fromLatin1(role)));
        } catch (const platform::DbException& e) {
            std::fprintf(stderr, "roles not dropped: %s\n", qPrintable(e.message()));
        }
    }

    // The program started on the data source Lab, as the README shows it.
    void logOn(const QString& user, const QString& password) {
        if (main) {
            main->mnuExit_Click();
            main.reset();
        }
        core::globals().CommandArguments = {QStringLiteral("-l"), QStringLiteral("dsn=Lab;uid=%1;pwd=%2").arg(user, password)};
        main = std::make_unique<shell::Main>();
        main->instanceKey = QStringLiteral("tessaly-first-day-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        main->pause = [](int) {};
        ASSERT_TRUE(main->Form_Load()) << messages().toStdString() << errors().toStdString();
        QApplication::setActiveWindow(main.get());
    }

    QString serverConnInfo;
};

TEST_P(FirstDayTest, ANewLaboratoryFromItsFirstLogOnToItsFirstCertificate) {
    if (!QFileInfo::exists(tool())) GTEST_SKIP() << "tessaly-db is not built next to the tests";
    // On a server the role zv belongs to the cluster the tests share, with
    // the password it has there: a second database takes zv's password.
    const QString sysMgr = isPostgres() ? QStringLiteral("zv") : QStringLiteral("Sys-Mgr 9");
    QStringList where;
    if (isPostgres()) {
        ASSERT_TRUE(makeDatabase(Content::StandIn));   // zv made, as another laboratory's database did
        serverConnInfo = newEmptyPgDatabase();
        dropRoles();   // left by an earlier run on this cluster
        where = {QStringLiteral("--postgres"), serverConnInfo};
    } else {
        ASSERT_TRUE(QDir().mkpath(tempPath() + QStringLiteral("/lab")));
        where = {QStringLiteral("--sqlite"), tempPath() + QStringLiteral("/lab/tessaly.db")};
    }

    // ---- tessaly-db create, without the demo ------------------------------
    Run r = run(tool(),
                QStringList{QStringLiteral("create")} + where +
                    QStringList{QStringLiteral("--first-user"), QStringLiteral("jsmith"), QStringLiteral("--dsn"),
                                QStringLiteral("Lab"), QStringLiteral("--odbcini"), odbcIniPath()},
                {{QStringLiteral("TESSALY_SYSMGR_PASSWORD"), sysMgr},
                 {QStringLiteral("TESSALY_FIRST_USER_PASSWORD"), QStringLiteral("Jane7pw")}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Log on to Tessaly as jsmith (level 5)"))) << r.out.toStdString();

    // ---- The first log-on; the System Manager prepares the own tables -----
    QStringList sysMgrPrompts;
    prompter.onDialog([&](QDialog& d) {
        auto* f = dynamic_cast<shell::frm_SysMgrLogOn*>(&d);
        if (!f) {
            ADD_FAILURE() << "not the System Manager's log-on: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        sysMgrPrompts << core::session().SysMgrPrompt;
        QTest::keyClicks(f->txtUID, QStringLiteral("zv"));
        QTest::keyClicks(f->txtPWD, sysMgr);
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
        return d.result();
    });
    logOn(QStringLiteral("jsmith"), QStringLiteral("Jane7pw"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sysMgrPrompts.size(), 1);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    // Level 5: every menu and button of the rights on.
    for (const char* name : {"mnuCalibrate", "mnuDesign", "mnuRunReports", "mnuTools", "mnuDeleteDatasheet",
                             "mnuAssignDS"}) {
        QAction* a = main->action(QLatin1String(name));
        EXPECT_TRUE(a ? a->isEnabled() : main->menu(QLatin1String(name))->menuAction()->isEnabled()) << name;
    }
    EXPECT_TRUE(main->cmd_Cal->isEnabled());
    EXPECT_TRUE(main->cmd_Design->isEnabled());
    EXPECT_TRUE(main->cmd_InstReports->isEnabled());
    owner = platform::Database::open(QStringLiteral("Lab"), QStringLiteral("zv"), sysMgr);
    ASSERT_TRUE(owner->tableExists(QStringLiteral("tsl_options")));
    prompter.messages.clear();   // the server's "Modification succeded" of the own tables

    // ---- A technician, added by the System Manager ------------------------
    r = run(tool(),
            QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("tmiller")} + where +
                QStringList{QStringLiteral("--full-name"), QStringLiteral("Tom Miller"), QStringLiteral("--level"),
                            QStringLiteral("2"), QStringLiteral("--tasks"), QStringLiteral("calibrate,reports")},
            {{QStringLiteral("TESSALY_SYSMGR_PASSWORD"), sysMgr},
             {QStringLiteral("TESSALY_USER_PASSWORD"), QStringLiteral("Tom7pw")}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // ---- Instruments and a standard, as the README enters them ------------
    // (and the laboratory's name on its certificates, the same way)
    const QString sql = readmeSql(QStringLiteral("### Instruments and standards"));
    ASSERT_TRUE(sql.contains(QStringLiteral("DMM-017"))) << sql.toStdString();
    const QString name = readmeSql(QStringLiteral("### The laboratory's name on its certificates"));
    ASSERT_TRUE(name.contains(QStringLiteral("zv.dbconfig"))) << name.toStdString();
    for (const QString& statements : {sql, name}) {
        const QString file = tempPath() + QStringLiteral("/statements.sql");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(statements.toUtf8());
        }
        if (isPostgres())
            r = run(QStringLiteral("psql"), {serverConnInfo, QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                             QStringLiteral("-f"), file});
        else
            r = run(QStringLiteral("sqlite3"),
                    {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                     QStringLiteral("ATTACH DATABASE '%1' AS zv").arg(where[1])},
                    {}, file);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.inventory")).toInt(), 3);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT C2339 FROM zv.calibration WHERE mtag = 'M-CAL-001'")).toInt(), 1);

    // The laboratory works with approval (Tools, Options).
    owner->exec(QStringLiteral("UPDATE zv.tsl_options SET enableapproval = 1"));
    logOn(QStringLiteral("jsmith"), QStringLiteral("Jane7pw"));
    ASSERT_FALSE(HasFatalFailure());

    // ---- A datasheet designed, approved and assigned ----------------------
    const Design sheet{false, QStringLiteral("Bench DMM 2-10 V"), QStringLiteral("Fluke"), QStringLiteral("87V"),
                       QStringLiteral("DMM-017")};
    designAll({sheet});
    ASSERT_EQ(owner->scalar(QStringLiteral("SELECT Approved FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?"),
                            {sheet.name})
                  .toInt(),
              0)
        << messages().toStdString();
    approveAll({sheet});
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT Approved FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?"),
                            {sheet.name})
                  .toInt(),
              1);
    assignAll({sheet});
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT I4241 FROM zv.inventory WHERE I4201 = 'DMM-017'")).toString(),
              sheet.name);
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();

    // ---- The technician calibrates, saves and prints ----------------------
    logOn(QStringLiteral("tmiller"), QStringLiteral("Tom7pw"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(main->cmd_Cal->isEnabled());
    EXPECT_FALSE(main->cmd_Design->isEnabled());
    EXPECT_TRUE(main->cmd_InstReports->isEnabled());
    cal::frm_RunTime& w = openCalibration();
    enterInto(w.tb_AssetNumber, sheet.asset);
    ASSERT_EQ(w.setup().unitAssets(), QStringList{sheet.asset}) << messages().toStdString();
    EXPECT_EQ(w.lbl_DatasheetToUse->text(), sheet.name);
    enterInto(w.tb_STD, QStringLiteral("CAL-001"));
    clickTab(w, 1);
    ASSERT_EQ(w.currentTab(), 1) << messages().toStdString();
    ws::Worksheet& ws = w.worksheet();
    QStringList typed;
    for (int row = 0; row < ws.rowCount(); ++row) {
        if (ws.rowType(row) != 1) continue;
        const QString nominal = ws.cellText(row, WsCol::Tnominal);
        test::typeReading(w, row, ws.FirstUUTCol, nominal);
        typed << nominal;
    }
    EXPECT_EQ(typed.size(), 3);
    ASSERT_TRUE(w.cmd_PopSave->isEnabled()) << messages().toStdString();
    answerSaveDialog();
    QTest::mouseClick(w.cmd_PopSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
    const platform::RowSet rec = owner->select(
        QStringLiteral("SELECT c.C2323, c.C2320, c.C2307, c.C2339 FROM zv.calibration c "
                       "JOIN zv.inventory i ON i.mtag = c.mtag WHERE i.I4201 = 'DMM-017'"));
    ASSERT_EQ(rec.rowCount(), 1);
    EXPECT_EQ(rec.value(0, 0).toString(), QStringLiteral("Y"));
    EXPECT_EQ(rec.value(0, 1).toString(), sheet.name);
    EXPECT_EQ(rec.value(0, 2).toString().trimmed().toLower(), QStringLiteral("tmiller"));
    EXPECT_EQ(rec.value(0, 3).toInt(), 1);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM zv.standards s JOIN zv.inventory i ON i.mtag = "
                                           "s.C2430 WHERE i.I4201 = 'CAL-001'"))
                  .toInt(),
              1);
    const QString certificate = printCertificate(w, QStringLiteral("first-certificate.pdf"));
    EXPECT_TRUE(certificate.contains(QStringLiteral("DMM-017"))) << certificate.toStdString();
    EXPECT_TRUE(certificate.contains(QStringLiteral("CAL-001"))) << certificate.toStdString();
    EXPECT_TRUE(certificate.contains(QStringLiteral("Smith & Co. Calibration Laboratory"))) << certificate.toStdString();
    EXPECT_TRUE(certificate.contains(QStringLiteral("Technician Tom Miller"))) << certificate.toStdString();
    EXPECT_TRUE(certificate.contains(QStringLiteral("Calibrated by Tom Miller"))) << certificate.toStdString();
    EXPECT_FALSE(certificate.contains(QStringLiteral("tmiller"))) << certificate.toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString() << messages().toStdString();
    // No report folder was set up: the program's own served.
    EXPECT_EQ(core::globals().ReportDirectory, core::shippedReportFolder());
    EXPECT_TRUE(QDir(QDir::currentPath()).entryList({QStringLiteral("*.rpt")}, QDir::Files).isEmpty());
}

TSL_DB_TEST_SUITE(FirstDayTest);

} // namespace
