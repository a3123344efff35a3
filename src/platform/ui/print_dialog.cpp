#include "platform/ui/print_dialog.h"
#include "platform/ui/work_area.h"

#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPrintDialog>
#include <QToolButton>

#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <algorithm>
#include <cmath>

namespace tsl::platform {

namespace {

// Where the dialog keeps the word given (dynamic properties).
constexpr char kConsentPath[] = "tslReplacePath";
constexpr char kConsentAsked[] = "tslReplaceAsked";
constexpr char kConsentDevice[] = "tslReplaceDevice";
constexpr char kConsentInode[] = "tslReplaceInode";
constexpr char kConsentSize[] = "tslReplaceSize";
constexpr char kConsentModified[] = "tslReplaceModified";

// Print on a file: the checks of Qt's own dialog, with the question through
// the prompter and the identity of the file taken as it asks.
void checkFileThenAccept(QPrintDialog& dialog, QLineEdit* name) {
    dialog.setProperty(kConsentPath, QVariant());
    // As the dialog sets the printer up: a relative name is in the home folder.
    const auto absolute = [](QString path) {
        if (QDir::isRelativePath(path)) path = QDir::homePath() + QLatin1Char('/') + path;
        return path;
    };
    // The file is a PDF: a name without its suffix takes it (the name box
    // shows it, and the printer writes it), so that the file is listed
    // where PDF files are looked for. A folder's name stays, to be refused
    // as a folder.
    const QString typed = name->text();
    if (!typed.trimmed().isEmpty() && !typed.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) &&
        !typed.endsWith(QLatin1Char('/')) && !QFileInfo(absolute(typed)).isDir())
        name->setText(typed + QStringLiteral(".pdf"));
    const QFileInfo fi(absolute(name->text()));
    if (const QString no = refusalToWrite(fi.absoluteFilePath(), QDir::toNativeSeparators(name->text())); !no.isEmpty()) {
        MessageRequest m;
        m.text = no;
        m.title = dialog.windowTitle();
        m.icon = MsgIcon::Exclamation;
        m.buttons = MsgButtons::OK;
        prompter().message(m, &dialog);
        return;
    }
    const Replacing replacing = askToReplace(writtenFile(fi.absoluteFilePath()), &dialog, dialog.windowTitle());
    if (!replacing.yes) return;
    dialog.setProperty(kConsentPath, fi.absoluteFilePath());
    dialog.setProperty(kConsentAsked, replacing.asked.has_value());
    if (replacing.asked) {
        dialog.setProperty(kConsentDevice, replacing.asked->device);
        dialog.setProperty(kConsentInode, replacing.asked->inode);
        dialog.setProperty(kConsentSize, replacing.asked->size);
        dialog.setProperty(kConsentModified, replacing.asked->modifiedNs);
    }
    dialog.accept();
}

} // namespace

std::optional<ReplaceConsent> replaceConsent(const QPrintDialog& dialog) {
    const QVariant path = dialog.property(kConsentPath);
    if (!path.isValid() || path.toString().isEmpty()) return std::nullopt;
    ReplaceConsent c;
    c.path = path.toString();
    if (dialog.property(kConsentAsked).toBool()) {
        FileIdentity id;
        id.device = dialog.property(kConsentDevice).toULongLong();
        id.inode = dialog.property(kConsentInode).toULongLong();
        id.size = dialog.property(kConsentSize).toLongLong();
        id.modifiedNs = dialog.property(kConsentModified).toLongLong();
        c.asked = id;
    }
    return c;
}

bool offerPrintToFile(QPrintDialog& dialog) {
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Its Options button unfolds the options below: the dialog grows to
    // show them whole, on the work area.
    growWithContents(dialog);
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
    // The file name box completes names from a list of files of Qt's own
    // (the home folder from the start, then each folder typed), whose icons
    // and types Qt works out by reading the first bytes of each file whose
    // name does not settle its type: an open database's among them. Set
    // before the dialog runs, so before the list takes in its first files.
    if (name)
        if (QCompleter* completer = name->completer())
            if (auto* files = qobject_cast<QFileSystemModel*>(completer->model())) typeFilesByName(*files, dialog);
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
        // Print asks about the file it will write (with its suffix).
        request.confirmReplace = false;
        const QString chosen = prompter().saveFileName(request, &dialog);
        if (chosen.isEmpty()) return;
        name->setText(chosen);
        // "Print to File (PDF)", which Qt adds last.
        const int entry = printers->findText(toFile);
        printers->setCurrentIndex(entry >= 0 ? entry : printers->count() - 1);
    });
    // Print: Qt's own check asks whether to replace a file with a message
    // box of its own (which no test can answer) and opens the file to see
    // whether it can be written (an open database's file too); the word it
    // takes is not tied to the file that was there when it asked. Print on
    // a file is checked here instead; on a printer Qt checks as before.
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!buttons || !QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, SLOT(_q_checkFields()))) {
        qWarning("The printer dialog's Print button is not connected as this program knows: Qt asks about "
                 "replacing a file itself.");
        return false;
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, name] {
        if (name->isEnabled() && name->isVisible()) {
            checkFileThenAccept(dialog, name);
            return;
        }
        dialog.setProperty(kConsentPath, QVariant());
        if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields")) dialog.accept();
    });
    return true;
}

} // namespace tsl::platform
