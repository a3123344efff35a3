#pragma once
// What the journey tests share: the program started as a user starts it
// (the main window logged on through a log-in string, on the demo database
// with Tessaly's own tables), the calibration windows it opens, and the
// moves of a technician in them, made with the mouse and the keyboard.
#include "../calibration/window_support.h"
#include "../reports/report_test_support.h"
#include "../reports/report_windows_support.h"
#include "calibration/ui/frm_Save_Cal.h"
#include "calibration/ui/frm_runtime.h"
#include "calibration/ui/runtime_save.h"
#include "core/state.h"
#include "core/translation.h"
#include "db_fixture.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/prompters.h"
#include "qt_print.h"
#include "reports/ui/frm_Reports_Inst_Runner.h"
#include "reports/ui/report_printing.h"
#include "shell/program_end.h"
#include "shell/ui/logon.h"
#include "shell/ui/main_window.h"
#include "viewer/ui/frm_view_builder.h"
#include "viewer/ui/frm_view_results.h"
#include "worksheet/ui/frm_SetActual.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"
#include "worksheet/worksheet.h"
#include "settings_folder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace tsl::test {

class JourneyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        if (demoDatabase) {
            owner = makeDatabase(Content::DemoOwnTables);
            ASSERT_TRUE(owner);
        }
        shell::ForceLogonDialog() = false;
        shell::setEndProgramHook([](int code) { throw shell::ProgramEnded{code}; });
        // The program's settings of the test's own: quorvin.ini with the
        // report folder, and the user's settings.
        qputenv("QUORVIN_CONFIG_DIR", tempPath().toUtf8());
        reportDir = tempPath() + QStringLiteral("/reports");
        ASSERT_TRUE(QDir().mkpath(reportDir));
        QFile ini(tempPath() + QStringLiteral("/quorvin.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[startup]\r\nreport_dir=%1\r\n").arg(reportDir).toUtf8());
        ini.close();
        test::removeUserSettings();
        // Nothing waits on the flashes.
        cal::frm_RunTime::setDefaultFlashDurations(0, 0);
        cal::RunTimeSaveView::flashMs = 0;
        // The program's printer as the program starts: nothing set up yet.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        reports::setProgramPrinter(printer.get());
    }
    void TearDown() override {
        if (main) {
            for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
                if (auto* w = qobject_cast<cal::frm_RunTime*>(sub->widget())) w->worksheet().UnsavedReadings = false;
            main->mnuExit_Click();
            main.reset();
        }
        cal::frm_RunTime::setDefaultFlashDurations(1500, 300);
        cal::RunTimeSaveView::flashMs = 1000;
        reports::setProgramPrinter(nullptr);
        printer.reset();
        shell::setEndProgramHook({});
        test::removeUserSettings();
        qunsetenv("QUORVIN_CONFIG_DIR");
        owner.reset();
        DbTest::TearDown();
    }

    // The program started by a user with a log-in string.
    void start(const QString& user) {
        core::globals().CommandArguments = {QStringLiteral("-l"), QStringLiteral("dsn=%1;uid=%2;pwd=%2").arg(dsn(), user)};
        main = std::make_unique<shell::Main>();
        main->instanceKey = QStringLiteral("tessaly-journey-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        main->pause = [](int) {};
        ASSERT_TRUE(main->Form_Load());
        QApplication::setActiveWindow(main.get());
    }

    // Calibrate on the toolbar: the new calibration window.
    cal::frm_RunTime& openCalibration() {
        const int before = int(main->mdiArea()->subWindowList().size());
        QTest::mouseClick(main->cmd_Cal, Qt::LeftButton);
        QCoreApplication::processEvents();
        const auto subs = main->mdiArea()->subWindowList();
        EXPECT_EQ(int(subs.size()), before + 1) << messages().toStdString() << errors().toStdString();
        auto* w = qobject_cast<cal::frm_RunTime*>(subs.last()->widget());
        EXPECT_TRUE(w);
        return *w;
    }
    // Add View in a results viewer, the builder answered with a view of
    // that name showing the steps' descriptions: the viewer then holds a view
    // not saved.
    void addView(viewer::frm_View_Results& v, const QString& name) {
        prompter.onDialog([name](QDialog& d) {
            auto& b = static_cast<viewer::frm_View_Builder&>(d);
            b.tb_ViewName->setText(name);
            for (int r = 0; r < b.columns()->rowCount(); ++r)
                if (b.columns()->lines()[r].tag == QLatin1String("test_desc"))
                    b.columns()->setData(b.columns()->index(r), Qt::Checked, Qt::CheckStateRole);
            QTest::mouseClick(b.OKButton, Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(v.cmd_AddView, Qt::LeftButton);
    }
    static void clickTab(cal::frm_RunTime& w, int index) {
        QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    // Asset numbers typed into a box of the Setup tab and entered.
    static void enterInto(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Clicks a cell of the readings pane (1) or the steps pane (0).
    static void clickCell(cal::frm_RunTime& w, int pane, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
        QTableView* v = w.Grid->pane(pane);
        const QRect r = v->visualRect(w.Grid->model().index(row, col));
        ASSERT_TRUE(r.isValid()) << row << "," << col;
        QTest::mouseClick(v->viewport(), button, {}, r.center());
    }
    // A right click on a cell: the click, then the context menu event that
    // the window system sends with it.
    static void rightClickCell(cal::frm_RunTime& w, int pane, int row, int col) {
        QTableView* v = w.Grid->pane(pane);
        const QRect r = v->visualRect(w.Grid->model().index(row, col));
        ASSERT_TRUE(r.isValid()) << row << "," << col;
        QTest::mouseClick(v->viewport(), Qt::RightButton, {}, r.center());
        QContextMenuEvent menu(QContextMenuEvent::Mouse, r.center(), v->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(v->viewport(), &menu);
    }
    // The post-calibration prompts answered: a temperature and a humidity
    // typed, then Save.
    void answerSaveDialog(const QString& temperature = QStringLiteral("21.5"),
                          const QString& humidity = QStringLiteral("45")) {
        prompter.onDialog([temperature, humidity](QDialog& d) {
            auto* dialog = dynamic_cast<cal::frm_Save_Cal*>(&d);
            if (!dialog) {
                ADD_FAILURE() << "not the post-calibration dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            for (auto [box, text] : {std::pair{dialog->num_Temp, temperature}, std::pair{dialog->num_Humidity, humidity}}) {
                if (!box || !box->isVisible() || !box->isEnabled()) continue;
                QTest::mouseClick(box, Qt::LeftButton);
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, text);
            }
            QTest::mouseClick(dialog->cmd_Save, Qt::LeftButton);
            return d.result();
        });
    }
    // A check step ticked: the cell clicked, the C key.
    static void tick(cal::frm_RunTime& w, int row, int col) {
        clickCell(w, 1, row, col);
        QTest::keyClick(w.Grid->pane(1), Qt::Key_C);
        QCoreApplication::processEvents();
    }
    // An actual value for a step: a right click on its Test Value, "Set
    // Actual", the value typed into the dialog (readings already typed are
    // cleared, after the question).
    void setActual(cal::frm_RunTime& w, int row, const QString& actual) {
        if (w.worksheet().UnsavedReadings) prompter.answer(platform::MsgAnswer::OK);   // "Existing readings will be cleared."
        prompter.onDialog([actual](QDialog& d) {
            auto* dlg = dynamic_cast<ws::frm_SetActual*>(&d);
            if (!dlg) {
                ADD_FAILURE() << "not the Set Actual dialog: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            dlg->nb_StdValue->selectAll();
            QTest::keyClicks(dlg->nb_StdValue, actual);
            QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
            return d.result();
        });
        rightClickCell(w, 0, row, ws::WsCol::TestValue);
        QMenu* menu = w.Commands->mnuPopup1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w.Commands->mnu_SetActual).center());
        QCoreApplication::processEvents();
    }
    // The certificate of the calibration just saved, printed as a user of a
    // laboratory PC without a printer prints it: Reports, the certificate
    // checked in the batch window, Print, and in the printer dialog "Print
    // to File (PDF)" with the file's name. Once a file is set up, Print asks
    // nothing, so a later certificate chooses its file through Print Setup
    // first. Gives the text of the PDF written.
    QString printCertificate(cal::frm_RunTime& w, const QString& pdfName) {
        const QString pdf = tempPath() + QLatin1Char('/') + pdfName;
        QFile::remove(pdf);
        QStringList offered;
        bool batchShown = false;
        prompter.onDialog([&](QDialog& d) {
            auto* r = dynamic_cast<reports::frm_Reports_Inst_Runner*>(&d);
            if (!r) {
                ADD_FAILURE() << "not the batch window: " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            batchShown = true;
            // The window keeps its choices from one use to the next.
            for (int i = 0; i < r->ListView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = r->ListView1->topLevelItem(i);
                // The shipped reports are listed by their names in the user's language.
                const bool wanted = item->text(0) == core::Translate(QStringLiteral("Calibration Certificate"));
                if ((item->checkState(0) == Qt::Checked) != wanted) clickCheckBox(r->ListView1, i);
            }
            prompter.onDialog(printToPdfFile(pdf, &offered));
            if (reports::programPrinterReady()) r->mnuPrintSetup->trigger();
            QTest::mouseClick(r->cmd_Print, Qt::LeftButton);
            QCoreApplication::processEvents();
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(w.cmd_reports->isEnabled());
        QTest::mouseClick(w.cmd_reports, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!batchShown) {
            ADD_FAILURE() << "no batch window was shown";
            return {};
        }
        EXPECT_TRUE(offered.contains(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")))
            << offered.join(", ").toStdString();
        if (!QFileInfo::exists(pdf)) {
            ADD_FAILURE() << "no certificate was printed to " << pdf.toStdString() << "\n" << messages().toStdString();
            return {};
        }
        return squeezed(pdfText(pdf));
    }
    // The error windows shown so far, for a failure message.
    QString errors() const { return prompter.errorWindows.join(QStringLiteral(" | ")); }
    QString messages() const {
        QStringList m;
        for (const auto& r : prompter.messages) m << r.text;
        return m.join(QStringLiteral(" | "));
    }

    // False: the test makes its database itself (as a laboratory does).
    bool demoDatabase = true;
    std::shared_ptr<platform::Database> owner;
    std::unique_ptr<shell::Main> main;
    platform::ScriptedPrompter prompter;
    QString reportDir;
    std::unique_ptr<QPrinter> printer;
};

} // namespace tsl::test
