// Qt's own dialogs that the program shows answer every Alt letter they
// underline, in each of the program's languages: no two captions of a
// dialog share a letter and every push button has one. German underlined D
// in both "Ausgabe&datei" and "&Drucken", so Alt+D never printed; French
// "Annuler" had no letter at all. The letters come from the program's own
// catalogue of each language (core::loadQtTranslations).
#include "core/state.h"
#include "core/translation.h"
#include "dialog_check.h"
#include "platform/alt_letters.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/prompters.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace tsl;

namespace {

void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// What is wrong with the Alt letters of `dialog` as it shows now: two
// captions of one letter (test::mnemonicClashes) and push buttons without a
// letter.
QStringList letterFaults(QWidget* dialog) {
    QStringList out = test::mnemonicClashes(dialog);
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->window() == dialog->window() && b->isVisibleTo(dialog) && !b->text().isEmpty() &&
            platform::altLetter(b->text()).isNull())
            out << QStringLiteral("no Alt letter: ") + b->text();
    return out;
}

// The printer dialog as the program opens it, its options shown.
void showPrintDialog(QPrintDialog& print) {
    platform::offerPrintToFile(print);
    print.show();
    settle();
    for (QPushButton* b : print.findChildren<QPushButton*>())
        if (b->text().contains(QLatin1String(">>"))) b->click();
    settle();
}

// The faults of the modal dialog that `open` shows, read while it shows and
// then closed; a deadline closes whatever is left so that nothing waits for
// ever.
QStringList faultsOfModal(const std::function<void()>& open, QString* title) {
    QStringList faults = {QStringLiteral("no dialog showed")};
    QTimer::singleShot(50, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown) return;
        *title = shown->windowTitle();
        faults = letterFaults(shown);
        shown->close();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    deadline.start(5000);
    open();
    return faults;
}

// The button of `box` with the role of `which`.
QPushButton* button(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// Runs `dialog` as the program does (modal) and, once it shows as the
// active window, presses Alt and the letter of `b` (again after a while,
// should the window have taken the keys before it was ready for them): the
// dialog's answer, or nothing when the keys did not close it before a
// deadline (which then closes it).
std::optional<int> answerByLetter(QDialog& dialog, QPushButton* b) {
    const std::optional<Qt::Key> key = test::altKey(b->text());
    if (!key) return std::nullopt;
    bool timedOut = false;
    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialog || !dialog.isVisible()) return;
        if (!dialog.isActiveWindow()) {
            QApplication::setActiveWindow(&dialog);
            return;
        }
        if (ticks++ % 25 != 0) return;
        QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, *key, Qt::AltModifier);
    });
    poll.start(20);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        dialog.done(-1);
    });
    deadline.start(5000);
    const int result = dialog.exec();
    if (timedOut) return std::nullopt;
    return result;
}

class QtDialogLettersTest : public ::testing::Test {
protected:
    void SetUp() override { core::resetState(); }
    void TearDown() override {
        test::switchTo(test::kLanguages[0]);
        core::resetState();
    }
};

} // namespace

// The printer dialog with its options shown, the printer's properties (its
// page set-up) as its button opens them, and the page set-up dialog.
TEST_F(QtDialogLettersTest, PrinterAndPageSetupDialogsGiveEachCaptionALetterOfItsOwn) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        platform::ScriptedPrompter p;
        QPrinter printer;
        {
            QPrintDialog print(&printer);
            showPrintDialog(print);
            const QStringList faults = letterFaults(&print);
            EXPECT_TRUE(faults.isEmpty()) << "print: " << faults.join("\n  ").toStdString();
            auto* properties = print.findChild<QAbstractButton*>(QStringLiteral("properties"));
            ASSERT_NE(properties, nullptr);
            QString title;
            const QStringList inner = faultsOfModal([properties] { properties->click(); }, &title);
            EXPECT_TRUE(inner.isEmpty()) << "properties \"" << title.toStdString() << "\": "
                                         << inner.join("\n  ").toStdString();
            test::grab(&print, QStringLiteral("qt-print-dialog"), l);
        }
        QPageSetupDialog pageSetup(&printer);
        pageSetup.show();
        settle();
        const QStringList faults = letterFaults(&pageSetup);
        EXPECT_TRUE(faults.isEmpty()) << "page set-up: " << faults.join("\n  ").toStdString();
        test::grab(&pageSetup, QStringLiteral("qt-page-setup"), l);
    }
}

// The other dialogs of Qt's that the program shows take the same Cancel and
// OK: the file chooser (to open and to save), the font and colour dialogs
// of the instructions editor and the view builder's find box.
TEST_F(QtDialogLettersTest, FileFontColourAndInputDialogsKeepALetterPerCaption) {
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        for (bool forSaving : {false, true}) {
            platform::FileRequest request;
            request.title = QStringLiteral("Tessaly");
            request.directory = QDir::tempPath();
            const std::unique_ptr<QFileDialog> dialog = platform::fileDialog(request, nullptr, forSaving);
            dialog->show();
            settle();
            const QStringList faults = letterFaults(dialog.get());
            EXPECT_TRUE(faults.isEmpty()) << (forSaving ? "save: " : "open: ") << faults.join("\n  ").toStdString();
        }
        QFontDialog font;
        QColorDialog colour;
        QInputDialog input;
        input.setInputMode(QInputDialog::TextInput);
        for (QDialog* d : std::initializer_list<QDialog*>{&font, &colour, &input}) {
            d->show();
            settle();
            const QStringList faults = letterFaults(d);
            EXPECT_TRUE(faults.isEmpty()) << d->metaObject()->className() << ": " << faults.join("\n  ").toStdString();
            d->hide();
        }
    }
}

// The user's way: Alt and the letter of Print accept the printer dialog
// (printing to a new file), Alt and the letter of Cancel close it, and so
// do OK and Cancel of the page set-up, in each language.
TEST_F(QtDialogLettersTest, AltAndTheLetterOfPrintOrCancelAnswersTheDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        test::switchTo(l);
        platform::ScriptedPrompter p;
        for (const QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            QPrinter printer;
            printer.setOutputFileName(dir.filePath(QStringLiteral("%1-%2.pdf").arg(l.column).arg(int(which))));
            QPrintDialog print(&printer);
            platform::offerPrintToFile(print);
            QPushButton* b = button(&print, which);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(answerByLetter(print, b), which == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected)
                << b->text().toStdString();
        }
        for (const QDialogButtonBox::StandardButton which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            QPrinter printer;
            QPageSetupDialog pageSetup(&printer);
            QPushButton* b = button(&pageSetup, which);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(answerByLetter(pageSetup, b), which == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected)
                << b->text().toStdString();
        }
    }
}
