// The designer window shows its texts and its columns in full in each
// language.
#include "dialog_check.h"
#include "core/state.h"
#include "core/translation.h"
#include "datasheet/demo_datasheets.h"
#include "designer/ui/frm_editor.h"
#include "designer/ui/step_grid.h"
#include "designer/ui/wizard_panels.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>

using namespace tsl;

TEST(DesignerDialogLayout, DesignerWindow) {
    test::expectTextsInFull("designer", [] {
        auto w = std::make_unique<designer::frm_Editor>();
        w->popupMenu = [](QMenu*, const QPoint&) {};
        return w;
    });
}

namespace {

// A designer window, shown and active, in the current language.
std::unique_ptr<designer::frm_Editor> activeDesigner() {
    auto w = std::make_unique<designer::frm_Editor>();
    w->popupMenu = [](QMenu*, const QPoint&) {};
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return w;
}

// Runs `body` on a designer window shown and active in each of the six
// languages (a fresh state and a scripted prompter for each), then goes back
// to English.
void inEachLanguage(const std::function<void(const test::Language&, designer::frm_Editor&)>& body) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        const auto w = activeDesigner();
        body(l, *w);
        w->editor().IsDirty = false;
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// Each widget of `row`, taken left to right, ends (a label where its text
// ends) before the next begins.
void expectApart(QList<QWidget*> row) {
    std::sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (qsizetype i = 0; i + 1 < row.size(); ++i) {
        int right = row[i]->geometry().right();
        if (auto* label = qobject_cast<QLabel*>(row[i]))
            right = label->x() + label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LT(right + 3, row[i + 1]->x()) << row[i]->objectName().toStdString() << " touches "
                                              << row[i + 1]->objectName().toStdString();
    }
}

} // namespace

// Alt and the letter of the Tools menu opens the menu in every language; it
// once moved the focus to the Transducer switch, which had the same letter.
TEST(DesignerKeyboard, AltLettersOfTheMenuBarOpenTheirMenusInEveryLanguage) {
    inEachLanguage([&](const test::Language&, designer::frm_Editor& w) {
        for (QMenu* menu : {w.mnuFile, w.mnuTools, w.mnuExamples}) {
            const QString title = menu->title();
            const std::optional<Qt::Key> letter = test::altKey(title);
            ASSERT_TRUE(letter) << title.toStdString();
            QTest::keyClick(&w, *letter, Qt::AltModifier);
            QCoreApplication::processEvents();
            EXPECT_TRUE(menu->isVisible()) << title.toStdString();
            EXPECT_FALSE(w.chk_Transducer->hasFocus()) << title.toStdString();
            menu->close();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(w.chk_Transducer->isChecked());
    });
}

// Every toolbar button and menu of the designer has a letter of its own in
// each language, with each panel open too; Alt and the Insert button's
// letter inserts a row on a checked datasheet and saves nothing (Insert and
// Save once shared "s", and Alt+S saved at once).
TEST(DesignerKeyboard, InsertHasALetterOfItsOwnAndItInsertsInEveryLanguage) {
    const ds::Datasheet dmm = ds::demo::datasheets().first();
    inEachLanguage([&](const test::Language&, designer::frm_Editor& w) {
        // The window as it opens, and with each of its panels.
        const std::function<void()> panels[] = {
            [] {}, [&] { w.chk_Wizard->click(); }, [&] { w.chk_Transducer->click(); },
            [&] {
                w.chk_Wizard->click();
                w.chk_Instructions->click();
            }};
        for (const auto& open : panels) {
            open();
            QCoreApplication::processEvents();
            const QStringList clashes = test::mnemonicClashes(&w);
            EXPECT_TRUE(clashes.isEmpty()) << clashes.join("\n  ").toStdString();
        }
        w.chk_Instructions->click();
        if (w.chk_Transducer->isChecked()) w.chk_Transducer->click();
        QCoreApplication::processEvents();

        w.resetGrid();
        w.editor().datasheet() = dmm;
        w.refreshGrid();
        w.editor().MakeDirty();
        w.cmd_CheckDS->click();
        ASSERT_TRUE(w.cmd_Save_Procedure->isEnabled());
        ASSERT_TRUE(w.cmd_Insert_line->isEnabled());
        const QString caption = w.cmd_Insert_line->text();
        const std::optional<Qt::Key> letter = test::altKey(caption);
        ASSERT_TRUE(letter) << caption.toStdString();
        QSignalSpy saves(w.cmd_Save_Procedure, &QToolButton::clicked);
        w.Grid->setCurrentCell(3, ds::Col::TestDesc);
        w.Grid->setFocus();
        const int before = w.designer().steps().rows();
        QTest::keyClick(&w, *letter, Qt::AltModifier);
        // A button's shortcut clicks it a moment later, as it shows itself pressed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.designer().steps().rows() != before; }, 1000));
        QTest::qWait(50);
        EXPECT_EQ(w.designer().steps().rows(), before + 1) << caption.toStdString();
        EXPECT_EQ(saves.count(), 0) << caption.toStdString();
    });
}

// The test-type list, opened on a step's Test Type cell, shows each type's
// name in full in each language (it may reach over the next column).
TEST(DesignerDialogLayout, TestTypeListShowsItsItemsInFull) {
    for (const test::Language& l : test::kLanguages) {
        core::resetState();
        test::switchTo(l);
        platform::ScriptedPrompter prompter;
        designer::frm_Editor w;
        w.popupMenu = [](QMenu*, const QPoint&) {};
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Grid->setCurrentCell(0, ds::Col::TestType);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.lb_Test_Types->isVisible()) << l.name;
        const QStringList cut = test::clipped(&w);
        EXPECT_TRUE(cut.isEmpty()) << l.name << ":\n  " << cut.join("\n  ").toStdString();
        test::grab(&w, QStringLiteral("designer-test-types"), l);
    }
    core::resetState();
}

// A procedure with a step of each type shown by its name: the names
// ("Fette Beschriftung") in full in the Test Type column, in each language.
TEST(DesignerDialogLayout, TypeNamesInFullInTheGrid) {
    test::expectTextsInFull("designer-type-names", [] {
        auto w = std::make_unique<designer::frm_Editor>();
        w->popupMenu = [](QMenu*, const QPoint&) {};
        ds::StepArray& a = w->designer().steps();
        w->resetGrid();
        const int types[] = {ds::BlankLine, ds::Label, ds::BoldLabel, ds::EnterText};
        a.redim(4);
        for (int r = 0; r < 4; ++r) {
            a.set(r, ds::Col::TestStep, QString::number(r + 1));
            a.set(r, ds::Col::TestType, types[r]);
        }
        w->refreshGrid();
        w->editor().MakeClean();
        return w;
    }, true);
}

// The Test Type column is as wide as the widest type name it shows, in the
// bold letters of its cells, with the cell's margins ("Fette Beschrift…",
// "Rótulo em negr…" were cut): in each language, no name is cut as the
// style draws the cell.
TEST(DesignerDialogLayout, TestTypeColumnFitsItsWidestNameInEachLanguage) {
    inEachLanguage([&](const test::Language& l, designer::frm_Editor& w) {
        ds::StepArray& a = w.designer().steps();
        w.resetGrid();
        const int types[] = {ds::BlankLine, ds::Label, ds::BoldLabel, ds::EnterText};
        a.redim(4);
        for (int r = 0; r < 4; ++r) {
            a.set(r, ds::Col::TestStep, QString::number(r + 1));
            a.set(r, ds::Col::TestType, types[r]);
        }
        w.refreshGrid();
        QCoreApplication::processEvents();
        designer::StepGrid* grid = w.Grid;
        for (int r = 0; r < 4; ++r) {
            const QModelIndex cell = grid->model()->index(r, ds::Col::TestType);
            QStyleOptionViewItem opt;
            opt.initFrom(grid->viewport());
            opt.rect = grid->visualRect(cell);
            opt.font = cell.data(Qt::FontRole).value<QFont>();
            opt.fontMetrics = QFontMetrics(opt.font);
            opt.text = cell.data(Qt::DisplayRole).toString();
            opt.features = QStyleOptionViewItem::HasDisplay;
            opt.displayAlignment = Qt::AlignCenter;
            opt.widget = grid;
            ASSERT_FALSE(opt.text.isEmpty());
            const QRect text = grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, grid);
            EXPECT_LE(opt.fontMetrics.horizontalAdvance(opt.text), text.width())
                << l.name << ": " << opt.text.toStdString() << " in a column of " << grid->columnWidth(ds::Col::TestType);
        }
        test::grab(&w, QStringLiteral("designer-type-column"), l);
    });
}

// The Test Wizard in each state of its switches ("Multiligne" ticked read
// "Valeur de dé", and "Résolution" touched "Unités"), in each language: every
// caption whole, and apart from the next.
TEST(DesignerDialogLayout, TheTestWizardShowsItsCaptionsWholeAndApartInEachState) {
    inEachLanguage([&](const test::Language& l, designer::frm_Editor& w) {
        w.chk_Wizard->click();
        QCoreApplication::processEvents();
        designer::TestWizard* tw = w.testWizard;
        ASSERT_NE(tw, nullptr);
        const struct {
            const char* name;
            bool multi, ppmReading, ppmRange;
        } states[] = {{"as it opens", false, false, false}, {"Multi-line", true, false, false},
                      {"Multi-line and both PPM", true, true, true}, {"PPM alone", false, true, true}};
        for (const auto& st : states) {
            SCOPED_TRACE(st.name);
            if (tw->chk_MultiLine->isChecked() != st.multi) tw->chk_MultiLine->click();
            if (tw->chK_PPM_Reading->isChecked() != st.ppmReading) tw->chK_PPM_Reading->click();
            if (tw->chk_PPM_Range->isChecked() != st.ppmRange) tw->chk_PPM_Range->click();
            QCoreApplication::processEvents();
            const QStringList cut = test::clipped(&w);
            EXPECT_TRUE(cut.isEmpty()) << cut.join("\n  ").toStdString();
            // The captions of the row, left to right, each ending before the next begins.
            QList<QWidget*> captions;
            for (QLabel* c : tw->Label9->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (c->isVisible() && c->y() == tw->Label9->y()) captions << c;
            ASSERT_EQ(captions.size(), 8);
            expectApart(captions);
            test::grab(&w, QStringLiteral("designer-test-wizard-%1").arg(QString::fromLatin1(st.name).left(5)), l);
        }
    });
}

// The Transducer Wizard in each state of its switches ("PPM Reading" once
// read "PPM Readin"), in each language: every caption whole and apart from
// the next, every box apart from the next, and the check boxes under their
// own column.
TEST(DesignerDialogLayout, TheTransducerWizardShowsItsCaptionsWholeAndApartInEachState) {
    inEachLanguage([&](const test::Language& l, designer::frm_Editor& w) {
        w.chk_Transducer->click();
        w.chk_Wizard->click();
        QCoreApplication::processEvents();
        designer::TransducerWizard* tw = w.transWizard;
        ASSERT_TRUE(tw->tb_Trans[8]->isVisible());
        const struct {
            const char* name;
            bool ppmReading, ppmRange, span;
        } states[] = {{"as it opens", false, false, false},
                      {"PPM Reading", true, false, false},
                      {"Span alone", false, false, true},
                      {"PPM range and Span", false, true, true},
                      {"all three", true, true, true}};
        for (const auto& st : states) {
            SCOPED_TRACE(st.name);
            if (tw->chK_T_PPM_Reading->isChecked() != st.ppmReading) tw->chK_T_PPM_Reading->click();
            if (tw->chk_T_PPM_Range->isChecked() != st.ppmRange) tw->chk_T_PPM_Range->click();
            if (tw->chk_Span->isChecked() != st.span) tw->chk_Span->click();
            QCoreApplication::processEvents();
            const QStringList cut = test::clipped(&w);
            EXPECT_TRUE(cut.isEmpty()) << cut.join("\n  ").toStdString();
            const QStringList english = test::untranslatedTexts(&w);
            EXPECT_TRUE(english.isEmpty()) << english.join("\n  ").toStdString();
            // Each row of the panel, left to right: captions, boxes and check
            // boxes, each ending before the next begins.
            QWidget* panel = tw->Label7->parentWidget();
            QMap<int, QList<QWidget*>> rowsByTop;
            for (QWidget* c : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c->isVisible() && (qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) ||
                                       qobject_cast<QCheckBox*>(c)))
                    rowsByTop[c->y()] << c;
            for (const QList<QWidget*>& row : rowsByTop) expectApart(row);
            // The caption, its box and the PPM box of a column share a left edge;
            // the boxes end before the OK button.
            EXPECT_EQ(tw->Label7->x(), tw->tb_Trans[8]->x());
            EXPECT_EQ(tw->chK_T_PPM_Reading->x(), tw->tb_Trans[8]->x());
            EXPECT_EQ(tw->Label3->x(), tw->tb_Trans[9]->x());
            EXPECT_EQ(tw->chk_T_PPM_Range->x(), tw->tb_Trans[9]->x());
            EXPECT_LT(tw->tb_Trans[10]->geometry().right(), tw->cmd_T_OK->x());
            test::grab(&w, QStringLiteral("designer-transducer-wizard-%1").arg(QString::fromLatin1(st.name).replace(' ', '-')), l);
        }
    });
}
