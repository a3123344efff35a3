#pragma once
// Qt's printer dialog answered as a user answers it.
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace tsl::test {

// Answers Qt's printer dialog as the user of a machine without a printer
// does: chooses "Print to File (PDF)", types the file's name and clicks
// Print. `offered` receives the dialog's printer entries. With
// TESSALY_GRAB_DIR set the dialog is saved as a picture there.
inline platform::ScriptedPrompter::DialogDriver printToPdfFile(const QString& file, QStringList* offered) {
    return [file, offered](QDialog& d) {
        EXPECT_NE(qobject_cast<QPrintDialog*>(&d), nullptr);
        d.show();
        auto* printers = d.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !name) {
            ADD_FAILURE() << "not Qt's printer dialog";
            return int(QDialog::Rejected);
        }
        for (int i = 0; i < printers->count(); ++i) *offered << printers->itemText(i);
        // By its name in the program's language (Qt's own translation).
        printers->setCurrentIndex(printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
        name->setText(file);
        // The one entry there is shows its name whole.
        QStyleOptionComboBox box;
        box.initFrom(printers);
        const QRect field =
            printers->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, printers);
        EXPECT_GE(field.width(), printers->fontMetrics().horizontalAdvance(printers->currentText()))
            << printers->currentText().toStdString();
        if (const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR"); !dir.isEmpty())   // to be looked at
            d.grab().save(QDir(dir).filePath(QStringLiteral("printer-dialog-without-printers.png")));
        const QString print = QCoreApplication::translate("QPrintDialog", "&Print");
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == print) QTest::mouseClick(b, Qt::LeftButton);
        return d.result();
    };
}

} // namespace tsl::test
