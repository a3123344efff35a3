// From a new datasheet to a calibration with it, through the program's real
// windows on both engines, with approval switched on: a datasheet made with
// the Test Wizard and one made with the Transducer Wizard, each checked and
// saved in the designer, approved in the approval manager, assigned to an
// asset, and that asset calibrated with it. No error window may appear; the
// stored datasheets, assignments, records and result rows are checked.
#include "journey_support.h"

#include "designer/ui/frm_editor.h"
#include "designer/ui/wizard_panels.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "library/ui/frm_Save_DS.h"
#include "library/approval.h"
#include "library/batch_rows.h"

#include <QCheckBox>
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
        if (IsSkipped() || HasFatalFailure()) return;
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
    prompter.onDialog([&](QDialog& d) {
        auto* e = dynamic_cast<designer::frm_Editor*>(&d);
        if (!e) {
            ADD_FAILURE() << "not the designer: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        for (const Design& ds : kDesigns) {
            SCOPED_TRACE(ds.name.toStdString());
            if (&ds != &kDesigns[0]) e->mnuNewDS->trigger();
            design(*e, ds);
        }
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(main->cmd_Design, Qt::LeftButton);
    QCoreApplication::processEvents();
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
    prompter.onDialog([&](QDialog& d) {
        auto* w = dynamic_cast<library::frm_ApproveDS*>(&d);
        if (!w) {
            ADD_FAILURE() << "not the approval manager: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        w->flashMs = 0;
        QTableView* t = w->Grid->table();
        for (const Design& ds : kDesigns) {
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
    for (const Design& ds : kDesigns)
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT Approved FROM zv.tsl_DatasheetMgr WHERE DatasheetName = ?"),
                                {ds.name})
                      .toInt(),
                  1)
            << ds.name.toStdString();

    // ---- The assignment window: each datasheet to its asset ---------------
    prompter.onDialog([&](QDialog& d) {
        auto* w = dynamic_cast<library::frm_Assign_Datasheets*>(&d);
        if (!w) {
            ADD_FAILURE() << "not the assignment window: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        w->flashMs = 0;
        for (const Design& ds : kDesigns) {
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

} // namespace
