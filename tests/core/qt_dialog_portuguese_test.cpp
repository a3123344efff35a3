// Qt's own dialogs speak the program's European Portuguese: Qt's Portuguese
// catalogue is Brazilian ("Salvar", "arquivo", "Excluir", "Fonte"), and the
// file dialog showed "Salvar" beside the program's "Guardar".
#include "core/state.h"
#include "real_message_box.h"
#include "core/translation.h"
#include "dialog_check.h"
#include "platform/ui/prompters.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace tsl;

namespace {

// Words of Brazilian Portuguese that European Portuguese says otherwise
// (arquivo: ficheiro, salvar: guardar, excluir: eliminar, fonte: tipo de
// letra, tela: ecrã, usuário: utilizador, ...).
const QRegularExpression& brazilian() {
    static const QRegularExpression words(
        QStringLiteral("\\b(arquivos?|salvar|salva|excluir|exclu[ií]|renomear|desfazer|recortar|telas?|usu[aá]rios?|"
                       "fontes?|senha|exibi[cç][aã]o|exibir|digite|pressione|controle|registro|sobrescrev\\w*|"
                       "grav[aá]vel|arm[eê]nio|layout|configura[cç][oõ]es|meu computador|pr[oó]xima|rolar|aba|"
                       "tons de cinza|(?<!-)visualizar impress[aã]o)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return words;
}

// Every text a dialog shows or can show: its title, captions, buttons, the
// items of its lists, combos, tabs and headers, its actions (the items of
// its context menus) and tool tips.
QStringList textsOf(QWidget* root) {
    QStringList texts{root->windowTitle()};
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        texts << w->toolTip() << w->windowTitle();
        if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
        if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->placeholderText();
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            QAbstractItemModel* m = v->model();
            const QModelIndex root = v->rootIndex();
            for (int r = 0; r < m->rowCount(root); ++r)
                for (int c = 0; c < m->columnCount(root); ++c) texts << m->index(r, c, root).data().toString();
        }
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
            for (int i = 0; i < h->count(); ++i) texts << h->model()->headerData(i, h->orientation()).toString();
        for (QAction* a : w->actions()) texts << a->text() << a->toolTip();
    }
    for (QAction* a : root->findChildren<QAction*>()) texts << a->text() << a->toolTip();
    texts.removeAll(QString());
    return texts;
}

QStringList brazilianIn(const QStringList& texts) {
    QStringList found;
    for (const QString& t : texts) {
        // Without the Alt letter and a menu item's shortcut ("Cortar\tCtrl+X").
        const QString shown = QString(t).remove('&').section('\t', 0, 0);
        if (brazilian().match(shown).hasMatch()) found << shown;
    }
    found.removeDuplicates();
    return found;
}

void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class QtDialogPortugueseTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        test::switchTo(test::kLanguages[5]);
        ASSERT_EQ(core::Translate(QStringLiteral("Save")), QStringLiteral("Guardar"));
    }
    void TearDown() override {
        test::switchTo(test::kLanguages[0]);
        core::resetState();
    }
};

} // namespace

// The file chooser as the program builds it, to open and to save, with its
// list, its side bar and the items of its context menu.
TEST_F(QtDialogPortugueseTest, FileDialogs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("certificado.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (bool forSaving : {false, true}) {
        SCOPED_TRACE(forSaving ? "save" : "open");
        platform::FileRequest request;
        request.title = core::Translate(forSaving ? QStringLiteral("Save as PDF") : QStringLiteral("Import"));
        request.directory = dir.path();
        request.filter = QStringLiteral("PDF (*.pdf)");
        const std::unique_ptr<QFileDialog> dialog = platform::fileDialog(request, nullptr, forSaving);
        platform::fitFileDialog(*dialog);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        settle();
        const QStringList texts = textsOf(dialog.get());
        // Qt's own words are there, in European Portuguese.
        EXPECT_TRUE(texts.contains(forSaving ? QStringLiteral("&Guardar") : QStringLiteral("&Abrir")))
            << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Ficheiros do tipo:"))) << texts.join(" | ").toStdString();
        const QStringList found = brazilianIn(texts);
        EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
        if (forSaving) test::grab(dialog.get(), QStringLiteral("file-dialog-save"), test::kLanguages[5]);
        dialog->close();
    }
}

// The printer dialog, the page set-up, the font and colour dialogs, Qt's
// preview dialog and the input box: none says a Brazilian word.
TEST_F(QtDialogPortugueseTest, PrinterFontColourAndInputDialogs) {
    QPrinter printer;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"print", [&] { return std::unique_ptr<QDialog>(new QPrintDialog(&printer)); }},
        {"preview", [&] { return std::unique_ptr<QDialog>(new QPrintPreviewDialog(&printer)); }},
        {"font", [] { return std::unique_ptr<QDialog>(new QFontDialog); }},
        {"colour", [] { return std::unique_ptr<QDialog>(new QColorDialog); }},
        {"input", [] {
             auto box = std::make_unique<QInputDialog>();
             box->setInputMode(QInputDialog::TextInput);
             return std::unique_ptr<QDialog>(box.release());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        settle();
        const QStringList found = brazilianIn(textsOf(dialog.get()));
        EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
        dialog->close();
    }
    // The printer's properties (the page set-up), as its button opens them.
    {
        QPrintDialog print(&printer);
        print.show();
        settle();
        auto* properties = print.findChild<QAbstractButton*>(QStringLiteral("properties"));
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(properties->isEnabled());
        QStringList texts;
        test::ModalAnswer answering(&test::ModalAnswer::modalWindow, [](QWidget& w) { w.close(); });
        answering.shown = [&texts](QWidget& w) { texts = textsOf(&w); };
        properties->click();
        EXPECT_TRUE(texts.contains(QStringLiteral("Orientação"))) << texts.join(" | ").toStdString();
        const QStringList found = brazilianIn(texts);
        EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
    }
    // The font dialog names the font in European words.
    QFontDialog font;
    font.show();
    settle();
    EXPECT_TRUE(textsOf(&font).contains(QStringLiteral("&Tipo de letra")));
}

// The context menus of entry boxes (one line, several lines, a date with
// its step items), as a right click opens them.
TEST_F(QtDialogPortugueseTest, ContextMenusOfEntryBoxes) {
    QLineEdit line(QStringLiteral("texto"));
    QTextEdit text(QStringLiteral("texto"));
    QDateEdit date;
    for (QWidget* box : std::initializer_list<QWidget*>{&line, &text, &date}) {
        SCOPED_TRACE(box->metaObject()->className());
        box->show();
        settle();
        // The menu of a line or text box pops up and returns; a spin box's
        // runs its own loop: read it once it shows, then close it.
        QStringList texts;
        // Read once it is up, then closed (again until it is).
        test::ModalAnswer answering(&test::ModalAnswer::popupMenu, [](QWidget& menu) { menu.close(); },
                                    {.waitForActivation = false});
        answering.shown = [&texts](QWidget& w) {
            for (QAction* a : w.actions()) {
                texts << a->text().section('\t', 0, 0);
                if (a->menu())
                    for (QAction* sub : a->menu()->actions()) texts << sub->text().section('\t', 0, 0);
            }
        };
        QWidget* target = box == &text ? text.viewport() : box;
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &click);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answering.windows > 0 && !test::ModalAnswer::popupMenu(); }, 10000));
        EXPECT_TRUE(texts.contains(QStringLiteral("Cor&tar"))) << texts.join(" | ").toStdString();
        const QStringList found = brazilianIn(texts);
        EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
        box->hide();
    }
}
