// The asset product's text columns as a laboratory's existing database may
// have them, of a fixed length (character(n)): what the windows read from
// them (an asset's default datasheet, an asset or standard number, a
// segregation code, a user name) finds what it names. The calibration
// window, the Assign window and the results viewer, through the program's
// real windows on both engines. (PostgreSQL hands such a value back filled
// with blanks to its length; the embedded database keeps a text as it was
// written, whatever the declared type, so there the same journey runs on
// the columns as they are.)
#include "../calibration/cal_support.h"
#include "journey_support.h"

#include "datasheet/store.h"

#include "library/assignment.h"
#include "library/batch_rows.h"
#include "library/ui/batch_grid.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "viewer/ui/frm_view_results.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

using namespace tsl;

namespace {

class FixedLengthColumnsTest : public test::JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The default datasheet of E-100 and E-101, stored; supervisors
        // write the assets' default datasheet.
        const ds::Datasheet d = test::datasheetOf(
            QStringLiteral("DMM 4-wire"), QStringLiteral("2.0"),
            {{1, "1", "DC volts 10 V", "10", "V", "9.95", "10.05", 3},
             {4, "2", "Display readable?", nullptr, nullptr, nullptr, nullptr, 0}});
        ASSERT_TRUE(ds::DatasheetStore(*owner).save(d, {}).ok());
        owner->exec(QStringLiteral("UPDATE zv.tsl_DatasheetMgr SET Approved = 1"));
        owner->exec(QStringLiteral("UPDATE zv.qx7_customiz SET slevels = '' WHERE fldnum = '4241'"));
        if (isPostgres()) ASSERT_NO_FATAL_FAILURE(fixTextColumns());
    }

    // The columns made character(n). A column a view selects cannot change
    // its type: the views go first and come back as they were.
    void fixTextColumns() {
        const auto ci = platform::parseConnInfo(adminConnInfo());
        auto admin = platform::Database::open(ci.server, ci.user, ci.password);
        ASSERT_TRUE(admin);
        const platform::RowSet views = admin->select(QStringLiteral(
            "SELECT table_schema, table_name, view_definition, check_option FROM information_schema.views "
            "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"));
        ASSERT_GT(views.rowCount(), 0);
        for (int r = 0; r < views.rowCount(); ++r)
            admin->exec(QStringLiteral("DROP VIEW IF EXISTS %1.%2 CASCADE")
                            .arg(views.value(r, 0).toString(), views.value(r, 1).toString()));
        struct Column {
            const char* table;
            const char* column;
            int length;
        };
        const Column columns[] = {
            {"inventory", "i4201", 20}, {"inventory", "i4202", 40}, {"inventory", "i4203", 40},
            {"inventory", "i4204", 64}, {"inventory", "i4206", 40}, {"inventory", "i4240", 10},
            {"inventory", "i4241", 40}, {"calibration", "c2320", 64}, {"userlist", "zvuser", 32},
            {"userlist", "i4240", 10},
        };
        for (const Column& c : columns)
            admin->exec(QStringLiteral("ALTER TABLE zv.%1 ALTER COLUMN %2 TYPE character(%3)")
                            .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column))
                            .arg(c.length));
        for (int r = 0; r < views.rowCount(); ++r) {
            const QString name = views.value(r, 0).toString() + QLatin1Char('.') + views.value(r, 1).toString();
            QString definition = views.value(r, 2).toString().trimmed();
            if (definition.endsWith(QLatin1Char(';'))) definition.chop(1);
            const QString check = views.value(r, 3).toString();
            admin->exec(QStringLiteral("CREATE VIEW %1 AS %2%3")
                            .arg(name, definition,
                                 check == QLatin1String("NONE") ? QString()
                                                                : QStringLiteral(" WITH %1 CHECK OPTION").arg(check)));
            admin->exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO PUBLIC").arg(name));
        }
        ASSERT_EQ(admin->scalar(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                               "WHERE attrelid = 'zv.inventory'::regclass AND attname = 'i4241'"))
                      .toString(),
                  QStringLiteral("character(40)"));
    }

    static int rowOf(library::BatchRows* rows, int column, const QString& text) {
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->value(r, column).toString() == text) return r;
        return -1;
    }
    static void clickRow(library::BatchGrid* g, int row) {
        QTableView* t = g->table();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(row, 0)).center());
    }
};

TEST_P(FixedLengthColumnsTest, TheCalibrationWindowTheAssignWindowAndTheViewerFindWhatTheyRead) {
    const QString datasheet = owner->scalar(QStringLiteral("SELECT I4241 FROM zv.inventory WHERE I4201 = ?"),
                                            {QStringLiteral("E-100")})
                                  .toString()
                                  .trimmed();
    ASSERT_FALSE(datasheet.isEmpty());
    start(QStringLiteral("super"));

    // ---- The calibration window: the unit's datasheet is found, and the
    // Calibrate tab opens with it.
    cal::frm_RunTime& w = openCalibration();
    enterInto(w.tb_AssetNumber, QStringLiteral("E-100"));
    ASSERT_EQ(w.setup().unitAssets(), QStringList{QStringLiteral("E-100")}) << messages().toStdString();
    EXPECT_EQ(w.setup().units().front().procedure, datasheet);
    EXPECT_EQ(w.lbl_DatasheetToUse->text(), datasheet);
    enterInto(w.tb_STD, QStringLiteral("STD-001"));
    ASSERT_EQ(w.setup().standardAssets(), QStringList{QStringLiteral("STD-001")}) << messages().toStdString();
    clickTab(w, 1);
    EXPECT_EQ(w.currentTab(), 1) << messages().toStdString();
    EXPECT_TRUE(w.worksheet().DatasheetLoaded);
    w.worksheet().UnsavedReadings = false;
    w.close();
    QCoreApplication::processEvents();

    // ---- The Assign window: the assets and their datasheets as stored,
    // one assigned and saved.
    QString listed, second;
    prompter.onDialog([&](QDialog& d) {
        auto* a = dynamic_cast<library::frm_Assign_Datasheets*>(&d);
        if (!a) {
            ADD_FAILURE() << "not the assignment window: " << d.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        a->flashMs = 0;
        const int e100 = rowOf(a->assets(), library::AssetCol::AssetNumber, QStringLiteral("E-100"));
        const int e103 = rowOf(a->assets(), library::AssetCol::AssetNumber, QStringLiteral("E-103"));
        if (e100 < 0 || e103 < 0) {
            ADD_FAILURE() << "E-100 or E-103 is not listed as stored";
            return int(QDialog::Rejected);
        }
        listed = a->assets()->value(e100, library::AssetCol::Datasheet).toString();
        const int sheet = rowOf(a->datasheets(), 0, datasheet);
        if (sheet < 0) {
            ADD_FAILURE() << "the datasheet is not listed";
            return int(QDialog::Rejected);
        }
        clickRow(a->DatasheetGrid, sheet);
        clickRow(a->AssetGrid, e103);
        QTest::mouseClick(a->cmd_Assign, Qt::LeftButton);
        QTest::mouseClick(a->cmd_Save, Qt::LeftButton);
        second = a->assets()->value(e103, library::AssetCol::Datasheet).toString();
        a->close();
        return int(QDialog::Accepted);
    });
    main->action(QStringLiteral("mnuAssignDS"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed, datasheet);
    EXPECT_EQ(second, datasheet);
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT I4241 FROM zv.inventory WHERE I4201 = ?"), {QStringLiteral("E-103")})
                  .toString(),
              datasheet);

    // ---- The results viewer: an asset with a current record, typed.
    const QString calibrated =
        owner->scalar(QStringLiteral("SELECT i.I4201 FROM zv.inventory i JOIN zv.calibration c ON c.mtag = i.mtag "
                                     "WHERE c.C2339 = 1 ORDER BY i.I4201"))
            .toString()
            .trimmed();
    ASSERT_FALSE(calibrated.isEmpty());
    main->mnuResultsViewer_Click();
    QCoreApplication::processEvents();
    viewer::frm_View_Results* v = nullptr;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* r = qobject_cast<viewer::frm_View_Results*>(sub->widget())) v = r;
    ASSERT_TRUE(v);
    QLineEdit* box = v->Test_UUT->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, calibrated);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_GT(v->lb_CalDate->count(), 0) << messages().toStdString();
    EXPECT_GT(v->resultsModel()->rowCount(), 0) << messages().toStdString();
    for (int i = 0; i < v->Test_UUT->count(); ++i)
        EXPECT_FALSE(v->Test_UUT->itemText(i).endsWith(QLatin1Char(' '))) << v->Test_UUT->itemText(i).toStdString();
    EXPECT_TRUE(prompter.messages.empty()) << messages().toStdString();
    EXPECT_TRUE(prompter.errorWindows.isEmpty()) << errors().toStdString();
}

TSL_DB_TEST_SUITE(FixedLengthColumnsTest);

} // namespace
