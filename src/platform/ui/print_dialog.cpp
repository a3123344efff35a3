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

void offerPrintToFile(QPrintDialog& dialog) {
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    if (!printers) return;   // not the dialog of Qt's own print support
    // The widest entry the list will hold, in the letters it is drawn with.
    const QFontMetrics fm(printers->font());
    int widest = fm.horizontalAdvance(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
    for (int i = 0; i < printers->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(printers->itemText(i)));
    // The list counts its least width in average letters.
    const int letter = std::max(1, fm.horizontalAdvance(QLatin1Char('x')));
    const int letters = int(std::ceil(double(widest) / letter)) + 1;
    printers->setMinimumContentsLength(std::max(printers->minimumContentsLength(), letters));
    // The file to print to is chosen with the program's own file chooser
    // (through the prompter): Qt's button opens a file dialog that reads
    // the files it lists, and with them an open database's, whose locks the
    // process would lose (see platform::fileDialog).
    auto* browse = dialog.findChild<QToolButton*>(QStringLiteral("fileBrowser"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!browse || !name) return;
    QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&dialog, name, printers] {
        FileRequest request;
        request.title = QCoreApplication::translate("QPrintDialog", "Print To File ...");
        request.defaultName = name->text();
        const QString chosen = prompter().saveFileName(request, &dialog);
        if (chosen.isEmpty()) return;
        name->setText(chosen);
        printers->setCurrentIndex(printers->count() - 1);   // "Print to File (PDF)", the last entry
    });
}

} // namespace tsl::platform
