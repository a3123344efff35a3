#pragma once
// What the instruction editor's window tests share: the body a user types
// into, a file written for a test, a printed PDF read back as a PDF reader
// copies it out, words in their order, a menu item chosen as a click does,
// and the editor opened alone on the screen.
#include "core/state.h"
#include "instructions/ui/frm_WordProcessor.h"
#include "richtext/ui/word_processor.h"
#include "settings_folder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <memory>

namespace tsl::instructions::editor_test {

inline QTextEdit* body(frm_WordProcessor& w) { return w.rtb->bodyEditor(); }

inline QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& content) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

// What a PDF reader copies out of the file, its blanks and line ends made
// single blanks; pages end with a form feed.
inline QString pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\n]+"));
    return text.replace(blanks, QStringLiteral(" "));
}

// True when the words stand in the text in this order.
inline ::testing::AssertionResult inOrder(const QString& text, const QStringList& words) {
    qsizetype at = 0;
    for (const QString& w : words) {
        const qsizetype found = text.indexOf(w, at);
        if (found < 0)
            return ::testing::AssertionFailure() << '"' << w.toStdString() << "\" missing or out of order in: "
                                                 << text.toStdString();
        at = found + w.size();
    }
    return ::testing::AssertionSuccess();
}

// An item chosen from its menu, as a click does: the menu opens (and
// enables its items), the item runs, the menu closes.
inline void choose(frm_WordProcessor& w, const char* menu, const char* item) {
    QMenu* m = w.menu(QString::fromLatin1(menu));
    ASSERT_TRUE(m) << menu;
    emit m->aboutToShow();
    QAction* a = w.action(QString::fromLatin1(item));
    ASSERT_TRUE(a) << item;
    EXPECT_TRUE(a->isEnabled()) << item;
    a->trigger();
    emit m->aboutToHide();
}

// The editor opened alone, active, the caret in its body; closed without
// its work and the user's settings removed afterwards.
class OpenEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::resetState();
        tsl::test::removeUserSettings();
        w_ = std::make_unique<frm_WordProcessor>();
        w_->show();
        QApplication::setActiveWindow(w_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get()));
        body(*w_)->setFocus();
    }
    void TearDown() override {
        w_->rtb->setModified(false);
        w_->dropWork();
        w_.reset();
        tsl::test::removeUserSettings();
        core::resetState();
    }
    frm_WordProcessor& w() { return *w_; }

    std::unique_ptr<frm_WordProcessor> w_;
};

} // namespace tsl::instructions::editor_test
