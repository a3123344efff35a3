#include "platform/ui/print_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPrintDialog>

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
}

} // namespace tsl::platform
