#include "platform/ui/print_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTemporaryFile>
#include <QToolButton>

#include "platform/open_database_files.h"
#include "platform/prompter.h"
#include "platform/ui_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

namespace {

// Where the dialog keeps the word given (dynamic properties).
constexpr char kConsentPath[] = "tslReplacePath";
constexpr char kConsentAsked[] = "tslReplaceAsked";
constexpr char kConsentDevice[] = "tslReplaceDevice";
constexpr char kConsentInode[] = "tslReplaceInode";
constexpr char kConsentSize[] = "tslReplaceSize";
constexpr char kConsentModified[] = "tslReplaceModified";

void say(QPrintDialog& dialog, const QString& text) {
    MessageRequest m;
    m.text = text;
    m.title = dialog.windowTitle();
    m.icon = MsgIcon::Exclamation;
    m.buttons = MsgButtons::OK;
    prompter().message(m, &dialog);
}

// Print on a file: the checks of Qt's own dialog, with the question through
// the prompter and the identity of the file taken as it asks.
void checkFileThenAccept(QPrintDialog& dialog, QLineEdit* name) {
    dialog.setProperty(kConsentPath, QVariant());
    QString path = name->text();
    // As the dialog sets the printer up: a relative name is in the home folder.
    if (QDir::isRelativePath(path)) path = QDir::homePath() + QLatin1Char('/') + path;
    const QFileInfo fi(path);
    const QString shown = QDir::toNativeSeparators(name->text());
    if (fi.exists() && fi.isDir()) {
        say(dialog, uiText(QStringLiteral("xxx is a folder. Choose the name of a file to print to."))
                        .replace(QLatin1String("xxx"), shown));
        return;
    }
    const QFileInfo folder(fi.absolutePath());
    if (fi.exists() ? !fi.isWritable() : !(folder.isDir() && folder.isWritable())) {
        say(dialog, uiText(QStringLiteral("The file xxx cannot be written. Choose another name."))
                        .replace(QLatin1String("xxx"), shown));
        return;
    }
    // Written over, the open database would be lost with the work saved
    // after it: refused, not asked about.
    if (isOpenDatabaseFile(path)) {
        say(dialog, uiText(QStringLiteral("This is the database's own file; choose another.")));
        return;
    }
    // The word covers the file there as the question is asked.
    const std::optional<FileIdentity> there = fileIdentity(path);
    if (there) {
        MessageRequest ask;
        ask.text = uiText(QStringLiteral("xxx already exists.")).replace(QLatin1String("xxx"), shown) +
                   QStringLiteral("\r\n") + uiText(QStringLiteral("Do you want to replace it?"));
        ask.title = dialog.windowTitle();
        ask.icon = MsgIcon::Question;
        ask.buttons = MsgButtons::YesNo;
        ask.defaultButton = 1;
        if (prompter().message(ask, &dialog) != MsgAnswer::Yes) return;
    }
    dialog.setProperty(kConsentPath, fi.absoluteFilePath());
    dialog.setProperty(kConsentAsked, there.has_value());
    if (there) {
        dialog.setProperty(kConsentDevice, there->device);
        dialog.setProperty(kConsentInode, there->inode);
        dialog.setProperty(kConsentSize, there->size);
        dialog.setProperty(kConsentModified, there->modifiedNs);
    }
    dialog.accept();
}

} // namespace

std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return id;
}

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

QString numberedFileName(const QString& path, int n) {
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QString stem = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
}

bool claimFileName(const QString& path, QString* error) {
    if (error) error->clear();
    // O_EXCL: made here or not at all, whatever another program does meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST && error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QString claimFreeFileName(const QString& path, QString* error) {
    QString why;
    if (claimFileName(path, &why)) return path;
    for (int n = 2; why.isEmpty(); ++n)
        if (const QString next = numberedFileName(path, n); claimFileName(next, &why)) return next;
    if (error) *error = why;
    return {};
}

PrintFile claimPrintFile(const QString& chosen, const std::optional<ReplaceConsent>& consent, QString* error) {
    if (error) error->clear();
    const QString path = QFileInfo(chosen).absoluteFilePath();
    const bool consented = consent && consent->path == path;
    // The file the user agreed to replace is written through a link, as a
    // save writes it: the link stays.
    const QString own = consented ? throughLinks(chosen) : chosen;
    if (consented && consent->asked) {
        const std::optional<FileIdentity> there = fileIdentity(own);
        if (there && *there == *consent->asked) return {own, false, false};
    }
    QString why;
    if (claimFileName(own, &why)) return {own, false, true};
    if (!why.isEmpty()) {
        if (error) *error = why;
        return {};
    }
    const QString next = claimFreeFileName(chosen, error);
    if (next.isEmpty()) return {};
    return {next, true, true};
}

QString throughLinks(const QString& path) {
    QFileInfo fi(path);
    for (int depth = 0; depth < 128 && fi.isSymLink(); ++depth) fi.setFile(fi.symLinkTarget());
    return fi.isSymLink() ? path : fi.filePath();
}

// Read without changing it: umask() sets the process's mask while it reads
// it, and another thread making a file meanwhile would make it with the
// mask 0.
mode_t userFileMode() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return 0666 & ~mode_t(mask);
        }
    }
    // Without /proc: the mask a file made now gets.
    QTemporaryFile probe(QDir::temp().filePath(QStringLiteral(".tessaly-umask.XXXXXX")));
    if (probe.open()) {
        const QByteArray name = QFile::encodeName(probe.fileName());
        probe.close();
        probe.remove();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            const bool known = ::fstat(fd, &st) == 0;
            ::close(fd);
            ::unlink(name.constData());
            if (known) return st.st_mode & 0666;
        }
    }
    return 0644;
}

namespace {

// Qt's PDF engine reports no failed write (its end() is always true): a
// file cut short by a full disk or a size limit lacks the trailer that the
// engine writes last.
bool pdfIsWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 16) return false;
    if (!f.seek(f.size() - 16)) return false;
    return f.read(16).trimmed().endsWith("%%EOF");
}

} // namespace

PrintIntoFile::PrintIntoFile(const QString& target, bool claimed) : target_(target), claimed_(claimed) {}

PrintIntoFile::~PrintIntoFile() {
    if (!temp_.isEmpty()) QFile::remove(temp_);
    // A print that did not end gives back the name it claimed.
    if (claimed_) QFile::remove(target_);
}

QString PrintIntoFile::open(QString* error) {
    if (error) error->clear();
    const QFileInfo fi(target_);
    QTemporaryFile temp(fi.dir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(fi.fileName())));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        if (error) *error = temp.errorString();
        return {};
    }
    temp_ = temp.fileName();
    temp.close();
    return temp_;
}

bool PrintIntoFile::commit(QString* error, bool keepOwnMode) {
    if (error) error->clear();
    if (temp_.isEmpty() || !pdfIsWhole(temp_)) {
        if (error) *error = uiText(QStringLiteral("the printer did not write all of it (the disk may be full)"));
        return false;
    }
    // The temporary file is made for its owner alone; the printed file has
    // the mode of the one it takes the place of: the file the user agreed to
    // replace, or the name claimed, made with the user's umask.
    const QByteArray temp = QFile::encodeName(temp_), target = QFile::encodeName(target_);
    if (!keepOwnMode) {
        struct stat st {};
        const mode_t mode = ::stat(target.constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : userFileMode();
        ::chmod(temp.constData(), mode);
    }
    // rename() puts the whole file in the place of the name claimed, or of
    // the one the user agreed to replace, in one step.
    if (std::rename(temp.constData(), target.constData()) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temp_.clear();
    claimed_ = false;
    return true;
}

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
