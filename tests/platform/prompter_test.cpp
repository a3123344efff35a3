#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "dialog_check.h"
#include "real_message_box.h"
#include "file_opens.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTimer>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace tsl::platform;

TEST(ScriptedPrompter, AnswersInOrderAndRecords) {
    ScriptedPrompter p;
    p.answer(MsgAnswer::No).answer(MsgAnswer::Yes);
    EXPECT_EQ(prompter().message({"Save?", "T", MsgIcon::Question, MsgButtons::YesNo}), MsgAnswer::No);
    EXPECT_EQ(prompter().message({"Again?", "T", MsgIcon::Question, MsgButtons::YesNo}), MsgAnswer::Yes);
    // Unscripted: the default button.
    EXPECT_EQ(prompter().message({"Q", "", MsgIcon::Question, MsgButtons::YesNo, 1}), MsgAnswer::No);
    ASSERT_EQ(p.messages.size(), 3u);
    EXPECT_EQ(p.messages[1].text, "Again?");
}

TEST(ScriptedPrompter, DrivesDialogAndRestoresRealPrompter) {
    QtPrompter real;
    setPrompter(&real);
    {
        ScriptedPrompter p;
        QDialog d;
        d.setWindowTitle("Pick");
        auto* ok = new QPushButton("OK", &d);
        QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
        p.onDialog([ok](QDialog& dlg) {
            EXPECT_TRUE(dlg.isVisible());
            ok->click();
            return dlg.result();
        });
        EXPECT_EQ(prompter().exec(d), QDialog::Accepted);
        EXPECT_EQ(p.dialogTitles, QStringList{"Pick"});
        QDialog d2;
        EXPECT_EQ(prompter().exec(d2), QDialog::Rejected);
    }
    EXPECT_NE(dynamic_cast<QtPrompter*>(&prompter()), nullptr);
    setPrompter(nullptr);
}

// Without an installed prompter (a tool without windows) nothing waits on a
// window: messages take their default button and dialogs are rejected.
TEST(HeadlessPrompter, AnswersWithoutAWindow) {
    ASSERT_EQ(installedPrompter(), nullptr);
    EXPECT_EQ(prompter().message({"Q", "", MsgIcon::Question, MsgButtons::YesNo, 1}), MsgAnswer::No);
    QDialog d;
    EXPECT_EQ(prompter().exec(d), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(prompter().input({"T", "Enter", "x"}).has_value());
}

// Just after a dialog over a modal window closed, no window is active for a
// moment: a message box (or dialog) without a parent then belongs to that
// modal window, not to the main window, which would be raised with it over
// the modal window as if that had vanished.
TEST(QtPrompterOwner, AfterADialogClosedTheModalWindowUnderItOwnsTheNextBox) {
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QDialog editor(&main, Qt::Window);
    editor.setModal(true);
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QDialog metadata(&editor);
    metadata.setModal(true);
    metadata.show();
    QApplication::setActiveWindow(&metadata);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&metadata));
    EXPECT_EQ(windowOwning(nullptr), &metadata);
    metadata.accept();   // hidden: nothing is active until the next activation
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(windowOwning(nullptr), &editor);
    EXPECT_EQ(windowOwning(&main), &main);   // a parent on screen owns it
    editor.hide();
    EXPECT_EQ(windowOwning(nullptr), &main);
}

namespace {
QMessageBox::StandardButton standardButtonOf(MsgAnswer a) {
    switch (a) {
    case MsgAnswer::OK: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}
} // namespace

// Every button of every question has a letter of its own in each of the
// six languages, and the letter gives that button's answer, typed alone or
// with Alt, in the real box; Return still gives the default button (Cancel
// where the question makes it the default). Qt's own captions left OK
// without a letter ("OK", "Aceptar") and Portuguese Yes ("Sim"), so that such
// a question could not be answered by a letter.
TEST(QtPrompterButtons, EveryButtonAnswersByItsOwnLetterInEveryLanguage) {
    const MsgButtons sets[] = {MsgButtons::OK,          MsgButtons::OKCancel,    MsgButtons::YesNo,
                               MsgButtons::YesNoCancel, MsgButtons::RetryCancel, MsgButtons::AbortRetryIgnore};
    for (const tsl::test::Language& l : tsl::test::kLanguages) {
        tsl::test::switchTo(l);
        for (const MsgButtons set : sets) {
            const std::vector<MsgAnswer> answers = buttonsOf(set);
            SCOPED_TRACE(::testing::Message() << l.name << ", buttons " << int(set));
            MessageRequest r{"Really delete view \"Weekly\"?", "Delete View", MsgIcon::Question, set};
            r.defaultButton = int(answers.size()) - 1;
            {
                QMessageBox box;
                fillMessageBox(box, r);
                box.show();
                EXPECT_EQ(tsl::test::buttonsWithoutLetter(&box), QStringList());
                EXPECT_EQ(tsl::test::mnemonicClashes(&box), QStringList());
            }
            // Each answer by its letter, alone and with Alt; and Return.
            for (size_t i = 0; i <= answers.size(); ++i) {
                for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
                    if (i == answers.size() && mods) continue;
                    QtPrompter real;
                    setPrompter(&real);
                    QString pressed;
                    // The key pressed once the box has the keys, and again
                    // until it closes.
                    tsl::test::ModalAnswer answering(&tsl::test::ModalAnswer::messageBox, [&](QWidget& w) {
                        auto& box = static_cast<QMessageBox&>(w);
                        QWidget* target = tsl::test::ModalAnswer::keyTarget(box);
                        if (i == answers.size()) {
                            pressed = QStringLiteral("Return");
                            QTest::keyClick(target, Qt::Key_Return);
                            return;
                        }
                        QAbstractButton* b = box.button(standardButtonOf(answers[i]));
                        pressed = b ? b->text() : QStringLiteral("(none)");
                        const std::optional<Qt::Key> k = tsl::test::altKey(pressed);
                        if (!k) {
                            box.reject();
                            return;
                        }
                        QTest::keyClick(target, *k, mods);
                    });
                    const MsgAnswer got = prompter().message(r);
                    setPrompter(nullptr);
                    EXPECT_EQ(answering.windows, 1);
                    const MsgAnswer expected = i == answers.size() ? answers.back() : answers[i];
                    EXPECT_EQ(got, expected) << pressed.toStdString() << (mods ? " with Alt" : "");
                }
            }
        }
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

// Escape and the close button of the real box give the answer that keeps
// what the user had: the question's own keeping answer where it names one
// ("Resume the calibration?": Yes), else Cancel where there is one, else
// the answer that does nothing (No, Abort, OK). The scripted prompter's
// Escape answers the same.
TEST(QtPrompterEscape, EscapeAndTheCloseButtonGiveTheKeepingAnswer) {
    struct Case {
        MsgButtons buttons;
        std::optional<MsgAnswer> keeps;
        MsgAnswer expected;
    } const cases[] = {
        {MsgButtons::YesNo, MsgAnswer::Yes, MsgAnswer::Yes},
        {MsgButtons::YesNo, std::nullopt, MsgAnswer::No},
        {MsgButtons::YesNo, MsgAnswer::Cancel, MsgAnswer::No},   // not one of its buttons
        {MsgButtons::YesNoCancel, std::nullopt, MsgAnswer::Cancel},
        {MsgButtons::OKCancel, std::nullopt, MsgAnswer::Cancel},
        {MsgButtons::RetryCancel, std::nullopt, MsgAnswer::Cancel},
        {MsgButtons::AbortRetryIgnore, std::nullopt, MsgAnswer::Abort},
        {MsgButtons::OK, std::nullopt, MsgAnswer::OK},
    };
    for (const Case& c : cases) {
        MessageRequest r{"The calibration is not complete. Resume the calibration?", "Warning", MsgIcon::Question,
                         c.buttons};
        r.keeps = c.keeps;
        // Whatever the default button: Return would take it, Escape not.
        r.defaultButton = int(buttonsOf(c.buttons).size()) - 1;
        for (const tsl::test::LeaveBy how : {tsl::test::LeaveBy::EscapeKey, tsl::test::LeaveBy::CloseButton}) {
            SCOPED_TRACE(::testing::Message() << int(c.buttons) << " keeps " << (c.keeps ? int(*c.keeps) : -1)
                                              << (how == tsl::test::LeaveBy::EscapeKey ? " Escape" : " close button"));
            tsl::test::RealMessageBoxes boxes(how);
            EXPECT_EQ(prompter().message(r), c.expected);
            EXPECT_EQ(boxes.texts.size(), 1);
            EXPECT_FALSE(boxes.stuck());
        }
        EXPECT_EQ(escapeAnswer(r), c.expected);
        ScriptedPrompter scripted;
        scripted.escape();
        EXPECT_EQ(prompter().message(r), c.expected);
    }
}

// The text of the real box can be copied (a command it names, to paste
// into a terminal): Tab brings the keys to it, Ctrl+A and Ctrl+C copy it
// whole; a stretch dragged over with the mouse is copied by Ctrl+C.
TEST(QtPrompterText, TheTextOfTheBoxIsSelectedAndCopiedByKeysAndMouse) {
    QtPrompter real;
    setPrompter(&real);
    const QString text = "Their owner or root gives them the database file's: chmod 660 /srv/lab/a.db-shm /srv/lab/a.db-wal";
    QString byKeys, byMouse, selected;
    tsl::test::ModalAnswer answering(&tsl::test::ModalAnswer::messageBox, [](QWidget& box) {
        QTest::keyClick(tsl::test::ModalAnswer::keyTarget(box), Qt::Key_Escape);
    });
    answering.shown = [&](QWidget& w) {
        auto* box = static_cast<QMessageBox*>(&w);
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_TRUE(label);
        // A drag over the first line, from its start to its middle.
        QApplication::clipboard()->clear();
        const QPoint from(label->contentsRect().left() + 1, label->contentsRect().top() + 4);
        const QPoint to(label->contentsRect().center().x(), from.y());
        QTest::mousePress(label, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), label->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(label, &move);
        QTest::mouseRelease(label, Qt::LeftButton, {}, to);
        selected = label->selectedText();
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        byMouse = QApplication::clipboard()->text();
        // Then the keys, from the button that has the focus.
        QApplication::clipboard()->clear();
        label->clearFocus();
        box->defaultButton()->setFocus();
        for (int i = 0; i < 5 && box->focusWidget() != label; ++i) QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(box->focusWidget(), label);
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        byKeys = QApplication::clipboard()->text();
    };
    EXPECT_EQ(prompter().message({text, "Notice", MsgIcon::Exclamation, MsgButtons::OK}), MsgAnswer::OK);
    setPrompter(nullptr);
    EXPECT_EQ(byKeys, text);
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_TRUE(text.startsWith(selected)) << selected.toStdString();
    EXPECT_EQ(byMouse, selected);
}

// A message shows its text as typed, whatever user data it carries: a first
// line that looks like HTML (an asset number, a datasheet's or a file's
// name such as "<b>x</b>" or "<img src=...>") is not taken for HTML, so the
// box shows the angle brackets (Ctrl+A, Ctrl+C copy the text whole) and
// opens no file or device an <img> names (a FIFO nobody writes to would
// hang the program). The same holds for an input box's prompt, and for the
// values of a box of labelled lines (a table of its own).
TEST(QtPrompterText, AMessageShowsItsTextAsTypedAndOpensNothingItNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe");
    tsl::test::Fifo fifo(pipe);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    struct Case {
        const char* what;
        QString text;
        bool copied;   // a plain box: its text is copied whole by the keys
    };
    const Case cases[] = {
        {"a picture by its path", QStringLiteral("<img src=\"%1\"> cannot be found.").arg(pipe), true},
        {"a picture by a name in the working folder", QStringLiteral("<img src=pipe>"), true},
        {"bold", QStringLiteral("<b>x</b> is not a datasheet.\n\nCreate it?"), true},
        {"a table's values", QStringLiteral("Asset:\t<img src=\"%1\">\nName:\t<b>x</b>").arg(pipe), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tsl::test::OpenWatch watch(dir.path());
        tsl::test::RealMessageBoxes boxes;
        QString copied;
        Qt::TextFormat format = Qt::AutoText;
        boxes.shown = [&](QMessageBox& box) {
            box.grab();   // laid out and painted, as on the screen
            auto* label = box.findChild<QLabel*>("qt_msgbox_label");
            ASSERT_TRUE(label);
            format = label->textFormat();
            QApplication::clipboard()->clear();
            box.defaultButton()->setFocus();
            for (int i = 0; i < 5 && box.focusWidget() != label; ++i) QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
        };
        EXPECT_EQ(prompter().message({c.text, "Notice", MsgIcon::Exclamation, MsgButtons::OK}), MsgAnswer::OK);
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(watch.opened(), QStringList());
        if (c.copied) {
            EXPECT_EQ(format, Qt::PlainText);
            EXPECT_EQ(copied.toStdString(), c.text.toStdString());
        } else {
            EXPECT_TRUE(copied.contains("<b>x</b>")) << copied.toStdString();
            EXPECT_TRUE(copied.contains("<img src=")) << copied.toStdString();
        }
    }
    // To be looked at: the bold case as the user sees it, in two languages.
    for (const tsl::test::Language& l : {tsl::test::kLanguages[4], tsl::test::kLanguages[0]}) {
        tsl::test::switchTo(l);
        tsl::test::grabMessage({cases[2].text, "Notice", MsgIcon::Exclamation, MsgButtons::YesNo},
                               QStringLiteral("message-as-typed"), l);
    }
    // An input box whose prompt names the asset.
    {
        QtPrompter real;
        setPrompter(&real);
        tsl::test::OpenWatch watch(dir.path());
        const QString prompt = QStringLiteral("Enter Cal Cert Number for asset '<img src=\"%1\"><b>x</b>'").arg(pipe);
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        tsl::test::ModalAnswer answering(&tsl::test::ModalAnswer::modalWindow, [](QWidget& box) {
            QTest::keyClick(tsl::test::ModalAnswer::keyTarget(box), Qt::Key_Escape);
        });
        answering.shown = [&](QWidget& box) {
            ASSERT_TRUE(qobject_cast<QInputDialog*>(&box)) << box.metaObject()->className();
            box.grab();
            auto* label = box.findChild<QLabel*>();
            ASSERT_TRUE(label);
            format = label->textFormat();
            shown = label->text();
        };
        EXPECT_FALSE(prompter().input({"Cert Number", prompt, QString()}).has_value());
        setPrompter(nullptr);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown.toStdString(), prompt.toStdString());
        EXPECT_EQ(watch.opened(), QStringList());
    }
    ASSERT_TRUE(QDir::setCurrent(before));
}
