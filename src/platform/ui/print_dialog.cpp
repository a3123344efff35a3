#include "platform/ui/print_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPrintDialog>
#include <QToolButton>

#include "platform/prompter.h"

#include <algorithm>
#include <cmath>

namespace tsl::platform {

bool offerPrintToFile(QPrintDialog& dialog) {
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Qt's dialog keeps these widgets under names of its own, which a new
    // version of Qt may change: then its own file button stays (and the
    // caller learns it).
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* browse = dialog.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!printers || !browse || !name) {
        qWarning("The printer dialog is not the one of Qt's print support this program knows: its file button "
                 "opens Qt's own file dialog.");
        if (!printers) return false;
    }
    const QString toFile = QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
    // The widest entry the list will hold, in the letters it is drawn with.
    const QFontMetrics fm(printers->font());
    int widest = fm.horizontalAdvance(toFile);
    for (int i = 0; i < printers->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(printers->itemText(i)));
    // The list counts its least width in average letters.
    const int letter = std::max(1, fm.horizontalAdvance(QLatin1Char('x')));
    const int letters = int(std::ceil(double(widest) / letter)) + 1;
    printers->setMinimumContentsLength(std::max(printers->minimumContentsLength(), letters));
    // The file to print to is chosen with the program's own file chooser
    // (through the prompter): Qt's button opens a file dialog that reads
    // the files it lists, and with them an open database's, whose locks the
    // process would lose (see platform::fileDialog).
    if (!browse || !name) return false;
    QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&dialog, name, printers, toFile] {
        FileRequest request;
        request.title = QCoreApplication::translate("QPrintDialog", "Print To File ...");
        request.defaultName = name->text();
        const QString chosen = prompter().saveFileName(request, &dialog);
        if (chosen.isEmpty()) return;
        name->setText(chosen);
        // "Print to File (PDF)", which Qt adds last.
        const int entry = printers->findText(toFile);
        printers->setCurrentIndex(entry >= 0 ? entry : printers->count() - 1);
    });
    return true;
}

} // namespace tsl::platform
