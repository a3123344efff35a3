#pragma once
// Helpers of the tests of the report windows: a prompter that writes down,
// in order, every message and every window it is asked to show (a report
// window by what its report says), small report files, and a click on a
// list row's check box.
#include "reports/ui/frm_Report_Called.h"
#include "reports/ui/report_view.h"

#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "richtext/ui/word_processor.h"
#include "printer_dialog_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QFile>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace tsl::test {

// Writes down "message: <text>" and "window: <title>" in order; a report
// window as "report: <the first line of its first page>" (empty viewer:
// "report: -") with the whole first page in reportTexts; a window with a
// word-processor control "rtb" as "instructions: <its first line>".
class EventPrompter : public platform::ScriptedPrompter {
public:
    QStringList events;
    QStringList reportTexts;

    platform::MsgAnswer message(const platform::MessageRequest& r, QWidget* parent) override {
        events << QStringLiteral("message: ") + r.text;
        return ScriptedPrompter::message(r, parent);
    }
    int exec(QDialog& dialog) override {
        if (auto* w = qobject_cast<reports::frm_Report_Called*>(&dialog)) {
            const reports::ReportView* v = w->ReportViewer1;
            events << QStringLiteral("report: ") +
                          (v->hasReport() ? v->report()->pageText(0).section(QLatin1Char('\n'), 0, 0).trimmed()
                                          : QStringLiteral("-"));
            reportTexts << (v->hasReport() ? v->report()->pageText(0) : QString());
        } else if (auto* rtb = dialog.findChild<richtext::WordProcessor*>(QStringLiteral("rtb"))) {
            events << QStringLiteral("instructions: ") +
                          rtb->bodyEditor()->toPlainText().section(QLatin1Char('\n'), 0, 0).trimmed();
        } else {
            events << QStringLiteral("window: ") + dialog.windowTitle();
        }
        return ScriptedPrompter::exec(dialog);
    }
};

// A report file that says which report it is and for which calibration:
// "Report <name> for [<key>]".
inline void writeNamedReport(const QString& path, const QString& name) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TESSALY REPORT 1\n[Report]\nTitle = " + name.toUtf8() +
            "\n\n[Parameters]\n{?asset_ctag}\n\n[ReportHeader]\nHeight = 10\nText 0 0 150 5 : Report " +
            name.toUtf8() + " for [{?asset_ctag}]\n");
}

// Clicks the check box of a row of a list, as the user does.
inline void clickCheckBox(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    list->scrollToItem(item);
    QStyleOptionViewItem opt;
    opt.initFrom(list->viewport());
    opt.rect = list->visualItemRect(item);
    opt.rect.setWidth(list->columnWidth(0));
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

// Clicks a check box or option button on its box, as the user does (Qt
// takes a click only on the box and its text).
inline void clickOption(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

// A double click at a point of a list, as the user makes it (the first
// click, then the second).
inline void doubleClick(QWidget* viewport, const QPoint& at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// Shows a window and makes it the active one, as a window the user works in.
inline void showActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
}

} // namespace tsl::test
