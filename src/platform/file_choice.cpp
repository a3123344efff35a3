#include "platform/file_choice.h"

#include "platform/file_rights.h"
#include "platform/file_writer.h"
#include "platform/open_database_files.h"
#include "platform/outside_file.h"
#include "platform/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

namespace {

void say(QWidget* parent, const QString& title, const QString& text) {
    MessageRequest m;
    m.text = text;
    m.title = title;
    m.icon = MsgIcon::Exclamation;
    m.buttons = MsgButtons::OK;
    prompter().message(m, parent);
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

QString writtenFile(const QString& path) { return QFileInfo(throughLinks(path)).absoluteFilePath(); }

QString refusalToWrite(const QString& path, const QString& shown) {
    const QString target = writtenFile(path);
    const QFileInfo fi(target);
    if (fi.exists() && fi.isDir())
        return uiText(QStringLiteral("xxx is a folder. Choose the name of a file to print to."))
            .replace(QLatin1String("xxx"), shown);
    // A named pipe, a device or a socket (or a link to one) is no file to
    // replace: refused with what it is, not asked about.
    if (const FileKind kind = fileKindAt(target);
        kind == FileKind::Fifo || kind == FileKind::Device || kind == FileKind::Socket)
        return fillMarks(uiText(QStringLiteral("xxx is kkk, not a file: nothing is written to it. Choose the name of "
                                               "a file.")),
                         {{QStringLiteral("xxx"), shownWithLinkTarget(path, shown)},
                          {QStringLiteral("kkk"), fileKindWords(kind)}});
    // Written over, a database would be lost with what it keeps: refused,
    // not asked about.
    if (const QString database = databaseFileRefusal(path); !database.isEmpty()) return database;
    // The file is made beside its name and then takes its place: the folder
    // must take a new file, even where the file itself may be written.
    const QFileInfo folder(fi.absolutePath());
    const bool folderRefuses = folder.isDir() && !mayAccess(folder.filePath(), W_OK | X_OK);
    const int why = errno;
    if (folderRefuses)
        // A read-only file system refuses every account: said as what it is.
        return uiText(why == EROFS ? QStringLiteral("The file xxx cannot be written: the file system of its folder "
                                                      "yyy is read-only. Choose another folder.")
                                     : QStringLiteral("The file xxx cannot be written: this account may not write in "
                                                      "its folder yyy. Choose another folder."))
            .replace(QLatin1String("xxx"), QDir::toNativeSeparators(target))
            .replace(QLatin1String("yyy"), QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir() || (fi.exists() && !mayAccess(target, W_OK)))
        return uiText(QStringLiteral("The file xxx cannot be written. Choose another name."))
            .replace(QLatin1String("xxx"), shown);
    return {};
}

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
    // Nothing is made under the name: it stays empty until the whole file
    // takes it (FileWriter puts it there only where nothing is then, so a
    // file another program made meanwhile is kept). Within this program the
    // name is held, so that a second print into the folder takes the next.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) return false;
    if (errno != ENOENT) {
        if (error) *error = writeFailureCause(errno);
        return false;
    }
    // The folder must take a new file (the written file is made beside the name).
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (error) *error = writeFailureCause(errno);
        return false;
    }
    return holdFileName(QFileInfo(path).absoluteFilePath());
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

} // namespace tsl::platform
