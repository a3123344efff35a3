#include "platform/ui/print_dialog.h"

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
#include <QTemporaryFile>
#include <QToolButton>

#include "platform/file_rights.h"
#include "platform/open_database_files.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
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

void say(QWidget* parent, const QString& title, const QString& text) {
    MessageRequest m;
    m.text = text;
    m.title = title;
    m.icon = MsgIcon::Exclamation;
    m.buttons = MsgButtons::OK;
    prompter().message(m, parent);
}

// The file a print or a save on `path` (absolute) writes: through its links.
QString writtenFile(const QString& path) { return QFileInfo(throughLinks(path)).absoluteFilePath(); }

// Why no file for the user may be written at `path` (absolute, as chosen;
// `shown` as the user named it), in the user's language; empty when it may.
QString refusalToWrite(const QString& path, const QString& shown) {
    const QString target = writtenFile(path);
    const QFileInfo fi(target);
    if (fi.exists() && fi.isDir())
        return uiText(QStringLiteral("xxx is a folder. Choose the name of a file to print to."))
            .replace(QLatin1String("xxx"), shown);
    // Written over, a database would be lost with what it keeps: refused,
    // not asked about.
    if (const QString database = databaseFileRefusal(path); !database.isEmpty()) return database;
    // The file is made beside its name and then takes its place: the folder
    // must take a new file, even where the file itself may be written.
    const QFileInfo folder(fi.absolutePath());
    if (folder.isDir() && !mayAccess(folder.filePath(), W_OK | X_OK))
        return uiText(QStringLiteral("The file xxx cannot be written: this account may not write in its folder yyy. "
                                     "Choose another folder."))
            .replace(QLatin1String("xxx"), QDir::toNativeSeparators(target))
            .replace(QLatin1String("yyy"), QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir() || (fi.exists() && !mayAccess(target, W_OK)))
        return uiText(QStringLiteral("The file xxx cannot be written. Choose another name."))
            .replace(QLatin1String("xxx"), shown);
    return {};
}

// Asks whether to replace the file at `target` (the file that will be
// written), naming it; nullopt when nothing is there, else whether the
// answer was Yes and the file as it was asked about.
struct Replacing {
    bool yes = true;
    std::optional<FileIdentity> asked;
};
Replacing askToReplace(const QString& target, QWidget* parent, const QString& title) {
    // The word covers the file there as the question is asked.
    Replacing r;
    r.asked = fileIdentity(target);
    if (!r.asked) return r;
    MessageRequest ask;
    ask.text = uiText(QStringLiteral("xxx already exists.")).replace(QLatin1String("xxx"), QDir::toNativeSeparators(target)) +
               QStringLiteral("\r\n") + uiText(QStringLiteral("Do you want to replace it?"));
    ask.title = title;
    ask.icon = MsgIcon::Question;
    ask.buttons = MsgButtons::YesNo;
    ask.defaultButton = 1;
    r.yes = prompter().message(ask, parent) == MsgAnswer::Yes;
    return r;
}

// Print on a file: the checks of Qt's own dialog, with the question through
// the prompter and the identity of the file taken as it asks.
void checkFileThenAccept(QPrintDialog& dialog, QLineEdit* name) {
    dialog.setProperty(kConsentPath, QVariant());
    QString path = name->text();
    // As the dialog sets the printer up: a relative name is in the home folder.
    if (QDir::isRelativePath(path)) path = QDir::homePath() + QLatin1Char('/') + path;
    const QFileInfo fi(path);
    if (const QString no = refusalToWrite(fi.absoluteFilePath(), QDir::toNativeSeparators(name->text())); !no.isEmpty()) {
        say(&dialog, dialog.windowTitle(), no);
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

std::optional<ReplaceConsent> chooseFileToWrite(FileRequest request, const QString& suffix, QWidget* parent) {
    // The chooser would ask about the name as typed; the file written may be
    // another (the suffix added, a link followed), and is asked about here.
    request.confirmReplace = false;
    for (;;) {
        QString chosen = prompter().saveFileName(request, parent);
        if (chosen.trimmed().isEmpty()) return std::nullopt;
        if (!suffix.isEmpty() && !chosen.endsWith(suffix, Qt::CaseInsensitive)) chosen += suffix;
        const QFileInfo fi(chosen);
        const QString path = fi.absoluteFilePath();
        // Opened again, the chooser offers the name as it is now.
        request.directory = fi.absolutePath();
        request.defaultName = fi.fileName();
        if (const QString no = refusalToWrite(path, QDir::toNativeSeparators(path)); !no.isEmpty()) {
            say(parent, request.title, no);
            continue;
        }
        const Replacing replacing = askToReplace(writtenFile(path), parent, request.title);
        if (!replacing.yes) continue;
        return ReplaceConsent{path, replacing.asked};
    }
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
    if (QFileInfo(own).isDir()) {
        if (error)
            *error = uiText(QStringLiteral("xxx is a folder. Choose the name of a file to print to."))
                         .replace(QLatin1String("xxx"), QDir::toNativeSeparators(chosen));
        return {};
    }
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

// The number written in `data` from `at` on (after blanks), or -1.
qint64 numberAt(QByteArrayView data, qsizetype& at) {
    while (at < data.size() && (data[at] == ' ' || data[at] == '\r' || data[at] == '\n')) ++at;
    qint64 n = -1;
    for (; at < data.size() && data[at] >= '0' && data[at] <= '9'; ++at) {
        if (n > (qint64(1) << 48)) return -1;
        n = (n < 0 ? 0 : n * 10) + (data[at] - '0');
    }
    return n;
}

} // namespace

bool pdfIsWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 32) return false;
    const qint64 size = f.size();
    QByteArray read;
    const uchar* mapped = f.map(0, size);
    if (!mapped) read = f.readAll();
    const QByteArrayView data = mapped ? QByteArrayView(reinterpret_cast<const char*>(mapped), size) : QByteArrayView(read);
    if (data.size() != size) return false;
    // The trailer, last: "startxref", where the table begins, "%%EOF".
    const QByteArrayView tail = data.last(std::min<qsizetype>(size, 1024));
    if (!tail.trimmed().endsWith("%%EOF")) return false;
    const qsizetype start = tail.lastIndexOf(QByteArrayView("startxref"));
    if (start < 0) return false;
    qsizetype at = size - tail.size() + start + 9;
    const qint64 table = numberAt(data, at);
    if (table < 0 || table + 4 > size || !data.sliced(table, 4).startsWith("xref")) return false;
    // Its sections: "first count", then one line of 20 bytes an object:
    // where it begins, its generation, "n" in use or "f" free.
    at = table + 4;
    for (;;) {
        qsizetype next = at;
        const qint64 first = numberAt(data, next);
        if (first < 0) break;
        const qint64 count = numberAt(data, next);
        if (count < 0) return false;
        while (next < size && data[next] != '\n') ++next;
        at = next + 1;
        if (count > (size - at) / 20 + 1) return false;
        for (qint64 i = 0; i < count; ++i, at += 20) {
            if (at + 20 > size) return false;
            const QByteArrayView entry = data.sliced(at, 20);
            if (entry[17] == 'f') continue;
            if (entry[17] != 'n') return false;
            bool ok = false;
            const qint64 offset = entry.first(10).toByteArray().toLongLong(&ok);
            bool known = false;
            const int generation = entry.sliced(11, 5).toByteArray().toInt(&known);
            if (!ok || !known) return false;
            // Qt lists a number it took and never wrote at 0.
            if (offset == 0) continue;
            const QByteArray begins = QByteArray::number(first + i) + ' ' + QByteArray::number(generation) + " obj";
            if (offset < 0 || offset >= size || !data.sliced(offset).startsWith(begins)) return false;
        }
    }
    return QByteArrayView(data.sliced(at)).trimmed().startsWith("trailer");
}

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
    // the one the user agreed to replace, in one step; what it puts there
    // is on the disk first.
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    if (std::rename(temp.constData(), target.constData()) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temp_.clear();
    claimed_ = false;
    // And the name with it (a folder that cannot be synced, as some file
    // systems answer, has the name all the same).
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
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
