/*
 * Reads files' owner, group and mode with stat and words them for the user, walks the folders from
 * the root down to a path to find where an account is stopped, and checks this account's groups
 * and access rights. foldersOnTheWay feeds both ownerOnlyOnTheWay and folderNotEntered.
 * accountOfGroup falls back on groupJoinedAfterLogIn once the process's own groups do not hold the
 * group. fillMarks and shellWord shape the text shown: a message filled with values, and a path
 * fit for a shell command.
 */
#include "platform/file_rights.h"

#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tsl::platform {

namespace {

QString userName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    if (const group* gr = ::getgrgid(gid)) return QString::fromLocal8Bit(gr->gr_name);
    return QString::number(gid);
}

// "rw-r-----", with the set-group-ID bit as ls shows it.
QString modeText(mode_t m) {
    QString t;
    const char* rwx = "rwx";
    // Bits 8 down to 0, where (8 - i) % 3 picks r, w or x for the bit's place, so 0640 gives
    // "rw-r-----".
    for (int i = 8; i >= 0; --i) t += (m & (1u << i)) ? QLatin1Char(rwx[(8 - i) % 3]) : QLatin1Char('-');
    // Index 5 is the group's execute place: 's' when set-group-ID comes with group execute, 'S'
    // when it comes without.
    if (m & S_ISGID) t[5] = (m & S_IXGRP) ? QLatin1Char('s') : QLatin1Char('S');
    return t;
}

// The folders on the way to `path`, from the root down to the one that
// holds it.
QStringList foldersOnTheWay(const QString& path) {
    // A relative path is made absolute first, so "/home/a/f.txt" yields "/", "/home" and
    // "/home/a".
    QStringList parts = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) parts.removeLast();   // the file itself
    QStringList folders{QStringLiteral("/")};
    for (const QString& part : parts)
        folders << (folders.size() == 1 ? QStringLiteral("/") + part : folders.constLast() + QLatin1Char('/') + part);
    return folders;
}

} // namespace

FileRights fileRights(const QString& path) {
    FileRights r;
    r.path = path;
    struct stat s {};
    // When stat fails, known stays false and every other field keeps its default, with the path
    // still set.
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) return r;
    r.known = true;
    r.owner = userName(s.st_uid);
    r.group = groupName(s.st_gid);
    r.groupId = s.st_gid;
    r.mode = modeText(s.st_mode);
    r.octal = QString::number(s.st_mode & 0777, 8);
    // Unlike octal, this keeps the set-user-ID, set-group-ID and sticky bits.
    r.permissions = s.st_mode & 07777;
    r.setGroupId = (s.st_mode & S_ISGID) != 0;
    r.folder = S_ISDIR(s.st_mode);
    return r;
}

QString ownerOnlyOnTheWay(const QString& path) {
    for (const QString& folder : foldersOnTheWay(path)) {
        const FileRights r = fileRights(folder);
        // A folder that stat cannot read is passed over rather than reported.
        if (r.known && (r.permissions & (S_IXGRP | S_IXOTH)) == 0) return folder;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const FileRights f = fileRights(absolute);
    // The file's own read bits count only once every folder above it lets others through.
    if (f.known && (f.permissions & (S_IRGRP | S_IROTH)) == 0) return absolute;
    return {};
}

QString accountName() { return userName(::geteuid()); }

QString folderNotEntered(const QString& path) {
    for (const QString& folder : foldersOnTheWay(path))
        if (!mayAccess(folder, X_OK) && errno == EACCES) return folder;
    return {};
}

bool groupJoinedAfterLogIn(uint groupId) {
    // Having the group already, as the effective group or a supplementary one, means it was not
    // joined after log-in.
    if (::getegid() == gid_t(groupId)) return false;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(size_t(count), 0);
        // A count that differs on the second call leaves the list unchecked, and the account
        // database decides.
        if (::getgroups(count, groups.data()) == count)
            for (const gid_t g : groups)
                if (g == gid_t(groupId)) return false;
    }
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw) return false;
    const QByteArray name(pw->pw_name);
    if (pw->pw_gid == gid_t(groupId)) return true;
    const group* gr = ::getgrgid(gid_t(groupId));
    if (!gr) return false;
    for (char** member = gr->gr_mem; member && *member; ++member)
        if (name == *member) return true;
    return false;
}

bool accountOfGroup(uint groupId) {
    if (::getegid() == gid_t(groupId)) return true;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(size_t(count), 0);
        if (::getgroups(count, groups.data()) == count)
            for (const gid_t g : groups)
                if (g == gid_t(groupId)) return true;
    }
    return groupJoinedAfterLogIn(groupId);
}

bool mayAccess(const QString& path, int how) {
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), how, AT_EACCESS) == 0;
}

bool mayRead(const QString& path) { return mayAccess(path, R_OK); }

QString fillMarks(const QString& text, const QList<std::pair<QString, QString>>& marks) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [mark, value] : marks) {
            // At each place the first matching mark in list order wins, and a value put in is
            // never scanned again: with aaa→"/x/fff" and fff→"1", "aaa fff" becomes "/x/fff 1".
            if (!mark.isEmpty() && QStringView(text).mid(i).startsWith(mark)) {
                out += value;
                i += mark.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text.at(i++);
    }
    return out;
}

QString shellWord(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:@%,=-]+$"));
    if (plain.match(path).hasMatch()) return path;
    QString quoted = path;
    // Each quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace tsl::platform
