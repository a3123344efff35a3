// Why a SQLite database can only be read by this account, as the rights of
// its files say it (stat and access only: no file is opened), and the
// message that names everything that stops the account at once with one
// command that mends it all.
#include "platform/database.h"

#include "platform/file_rights.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tsl::platform {

namespace {

ReadOnlyCause causeOf(ReadOnlyCause::Kind kind, const QString& path, const QString& database) {
    ReadOnlyCause c;
    const FileRights r = fileRights(path);
    if (!r.known) return c;
    c.kind = kind;
    c.path = path;
    c.owner = r.owner;
    c.group = r.group;
    c.mode = r.mode;
    c.account = accountName();
    c.database = database;
    c.groupJoinedAfterLogIn = groupJoinedAfterLogIn(r.groupId);
    return c;
}

ReadOnlyCause::Item itemOf(const QString& path) {
    const FileRights r = fileRights(path);
    struct stat st {};
    const bool own = ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::geteuid();
    return {path, r.owner, r.group, r.mode, r.permissions, own};
}

} // namespace

ReadOnlyCause sqliteReadOnlyCause(const QString& databaseFile) {
    const QString file = QFileInfo(databaseFile).absoluteFilePath();
    // Looked at with stat, as the account's own rights allow (Qt's look
    // asks access(), which lets root by whatever it gave up).
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) {
        // A folder on the way that this account may not enter hides a file
        // that is there.
        const QString closed = folderNotEntered(file);
        return closed.isEmpty() ? ReadOnlyCause{} : causeOf(ReadOnlyCause::Kind::FolderNotEntered, closed, file);
    }
    // A read-only mount refuses every account alike: no right of a file is
    // the cause (EROFS).
    const bool fileStops = !mayAccess(file, R_OK | W_OK);
    if (fileStops && errno == EROFS) return {};
    // The -wal and -shm files take the database file's mode but the group of
    // the account whose program made them (the folder's group only where the
    // folder has the set-group-ID bit), and keep both while they are there.
    const QString folder = QFileInfo(file).absolutePath();
    const FileRights db = fileRights(file);
    const bool folderPassesGroup = fileRights(folder).setGroupId;
    QList<ReadOnlyCause::SideFile> sides;
    ReadOnlyCause first;   // the first of the files beside it that stops the account
    bool joined = false;
    QString otherGroup;
    for (const char* side : {"-shm", "-wal"}) {
        const QString path = file + QLatin1String(side);
        if (!QFileInfo::exists(path) || mayAccess(path, R_OK | W_OK)) continue;
        ReadOnlyCause c = causeOf(ReadOnlyCause::Kind::SideFile, path, file);
        if (c.kind == ReadOnlyCause::Kind::None) continue;
        const FileRights made = fileRights(path);
        // Of another group only because the folder passes no group on: the
        // folder is what needs mending. Otherwise the file kept the rights
        // it was made with (the database's mode of the time, a group the
        // folder gave then): the file itself takes the database file's.
        c.keptOldRights = made.groupId == db.groupId || folderPassesGroup;
        if (made.groupId != db.groupId && otherGroup.isEmpty()) otherGroup = db.group;
        joined = joined || c.groupJoinedAfterLogIn;
        if (first.kind == ReadOnlyCause::Kind::None) first = c;
        sides << ReadOnlyCause::SideFile{c.path, c.owner, c.group, c.mode, c.keptOldRights};
    }
    const bool sidesThere =
        QFileInfo::exists(file + QStringLiteral("-shm")) && QFileInfo::exists(file + QStringLiteral("-wal"));
    // The folder, where the files beside the database are made: it stops the
    // account now where they are not there, and once they are gone where
    // something else stops it now (so that it is named with the rest, not
    // in a second message after the rest is mended).
    const bool folderStops = !mayAccess(folder, W_OK | X_OK) && errno != EROFS;
    const bool folderCounts = folderStops && (!sidesThere || fileStops || !sides.isEmpty());
    if (!fileStops && sides.isEmpty() && !folderCounts) return {};

    // The first cause, as the callers know it: the file, else the files
    // beside it, else the folder.
    ReadOnlyCause c = fileStops ? causeOf(ReadOnlyCause::Kind::File, file, file)
                      : !sides.isEmpty() ? first
                                         : causeOf(ReadOnlyCause::Kind::Folder, folder, file);
    if (c.kind == ReadOnlyCause::Kind::None) return {};
    c.sideFiles = sides;
    c.keptOldRights = !sides.isEmpty() && sides.front().keptOldRights;
    c.databaseGroup = otherGroup;
    c.databaseMode = db.mode;
    c.databaseOctal = db.octal;
    c.groupJoinedAfterLogIn = c.groupJoinedAfterLogIn || joined;
    if (fileStops) c.databaseFile = itemOf(file);
    if (folderCounts) c.folder = itemOf(folder);
    c.laboratoryGroup = db.group;
    c.accountInGroup = accountOfGroup(db.groupId);
    c.folderOnceSideFilesGone = folderCounts && sidesThere;
    return c;
}

namespace {

// The command that mends everything the cause names, for a shell: the
// files and the folder given the laboratory's group where they are of
// another, the database file and the folder the rights this account needs
// (its owner's where it owns them, else the group's), the files beside the
// database the database file's mode (as it will be), the folder the
// set-group-ID bit where the files made in it are to take its group, and
// the account added to the laboratory's group where the system does not
// list it there. Sets `byRoot` where only root may run all of it (the
// group of files changed, or an account added).
QString mendCommand(const ReadOnlyCause& c, const std::optional<ReadOnlyCause::Item>& file,
                    const std::optional<ReadOnlyCause::Item>& folder, const QString& group, bool* byRoot) {
    QStringList regroup;       // given the laboratory's group
    QStringList commands;
    bool groupRights = false;  // a right given through the group
    // The database file's permission bits once mended (known where the
    // cause gives them).
    bool octalKnown = false;
    uint modeAfter = c.databaseOctal.toUInt(&octalKnown, 8);
    if (file && file->permissions != 0) {
        modeAfter = file->permissions & 0777;
        octalKnown = true;
    }
    if (file) {
        if (file->ownedByAccount) {
            commands << QStringLiteral("chmod u+rw %1").arg(shellWord(file->path));
            modeAfter |= 0600;
        } else {
            if (!group.isEmpty() && file->group != group) regroup << shellWord(file->path);
            commands << QStringLiteral("chmod g+rw %1").arg(shellWord(file->path));
            modeAfter |= 0060;
            groupRights = true;
        }
    }
    QStringList sides;
    for (const auto& f : c.sideFiles) sides << shellWord(f.path);
    if (c.sideFiles.isEmpty() && c.kind == ReadOnlyCause::Kind::SideFile) sides << shellWord(c.path);
    if (!sides.isEmpty()) {
        // Of the database file's group where one is of another (the group the
        // message names), and of its mode.
        bool anyOther = !c.databaseGroup.isEmpty();
        for (const auto& f : c.sideFiles) anyOther = anyOther || (!group.isEmpty() && f.group != group);
        if (anyOther) regroup << sides;
        const QString octal = octalKnown ? QString::number(modeAfter & 0777, 8) : c.databaseOctal;
        if (!octal.isEmpty()) commands << QStringLiteral("chmod %1 %2").arg(octal, sides.join(QLatin1Char(' ')));
        groupRights = true;
    }
    // The folder: the rights to make files in it, and the set-group-ID bit
    // where it lacks it (the files made beside the database then take the
    // laboratory's group whoever makes them).
    bool folderSetGroupId = false;
    for (const auto& f : c.sideFiles) folderSetGroupId = folderSetGroupId || !f.keptOldRights;
    if (c.sideFiles.isEmpty() && c.kind == ReadOnlyCause::Kind::SideFile) folderSetGroupId = !c.keptOldRights;
    QString folderPath;
    if (folder) folderPath = folder->path;
    else if (!c.database.isEmpty()) folderPath = QFileInfo(c.database).absolutePath();
    else if (!c.sideFiles.isEmpty()) folderPath = QFileInfo(c.sideFiles.front().path).absolutePath();
    else if (!c.path.isEmpty()) folderPath = QFileInfo(c.path).absolutePath();
    if (folder) {
        if (folder->ownedByAccount) {
            commands << QStringLiteral("chmod u+rwx %1").arg(shellWord(folder->path));
        } else {
            if (!group.isEmpty() && folder->group != group) regroup << shellWord(folder->path);
            const bool hasBit = (folder->permissions & S_ISGID) != 0;
            commands << QStringLiteral("chmod %1 %2").arg(hasBit ? QStringLiteral("g+rwx") : QStringLiteral("g+rwxs"),
                                                          shellWord(folder->path));
            groupRights = true;
        }
    } else if (folderSetGroupId && !folderPath.isEmpty()) {
        commands << QStringLiteral("chmod g+s %1").arg(shellWord(folderPath));
    }
    if (!regroup.isEmpty() && !group.isEmpty())
        commands.prepend(QStringLiteral("chgrp %1 %2").arg(shellWord(group), regroup.join(QLatin1Char(' '))));
    const bool addAccount = groupRights && !c.accountInGroup && !group.isEmpty() && !c.account.isEmpty();
    if (addAccount) commands << QStringLiteral("usermod -aG %1 %2").arg(shellWord(group), shellWord(c.account));
    *byRoot = !regroup.isEmpty() || addAccount;
    return commands.join(QStringLiteral(" && "));
}

// The sentence that names the files beside the database this account may
// not write (one or both), without what mends them. Where the database file
// is named too, the files that took its mode are said without comparing
// them with it.
QString sideFilesSentence(const ReadOnlyCause& c, bool databaseFileNamed,
                          const std::function<QString(const QString&)>& tr) {
    QList<ReadOnlyCause::SideFile> files = c.sideFiles;
    if (files.isEmpty()) files << ReadOnlyCause::SideFile{c.path, c.owner, c.group, c.mode, c.keptOldRights};
    bool anyKept = false, anyOfMaker = false;
    for (const auto& f : files) (f.keptOldRights ? anyKept : anyOfMaker) = true;
    QString t;
    if (databaseFileNamed && !anyOfMaker) {
        t = files.size() > 1
                ? tr(QStringLiteral("This account (aaa) may not write the database's files fff (owner ooo, group ggg, "
                                    "mode mmm) and eee (owner ppp, group hhh, mode qqq), which the programs of the "
                                    "accounts that made them keep beside the database and which may hold records not "
                                    "yet in the database file (never remove them)."))
                : tr(QStringLiteral("This account (aaa) may not write the database's file fff (owner ooo, group ggg, "
                                    "mode mmm), which the program of the account that made it keeps beside the "
                                    "database and which may hold records not yet in the database file (never remove "
                                    "it)."));
    } else if (files.size() > 1) {
        t = anyKept ? tr(QStringLiteral("This account (aaa) may not write the database's files fff (owner ooo, group "
                                        "ggg, mode mmm) and eee (owner ppp, group hhh, mode qqq), which the programs of "
                                        "the accounts that made them keep beside the database and which may hold "
                                        "records not yet in the database file (never remove them): they kept the "
                                        "rights they were made with, unlike the database file (mode nnn)."))
                    : tr(QStringLiteral("This account (aaa) may not write the database's files fff (owner ooo, group "
                                        "ggg, mode mmm) and eee (owner ppp, group hhh, mode qqq), which the programs of "
                                        "the accounts that made them keep beside the database: the folder needs the "
                                        "set-group-ID bit of the laboratory's group."));
        if (anyKept && anyOfMaker)
            t += QLatin1Char(' ') + tr(QStringLiteral("The folder needs the set-group-ID bit of the laboratory's group "
                                                      "too, so that the files made beside the database take that "
                                                      "group."));
    } else {
        t = anyKept ? tr(QStringLiteral("This account (aaa) may not write the database's file fff (owner ooo, group "
                                        "ggg, mode mmm), which the program of the account that made it keeps beside "
                                        "the database and which may hold records not yet in the database file (never "
                                        "remove it): it kept the rights it was made with, unlike the database file "
                                        "(mode nnn)."))
                    : tr(QStringLiteral("This account (aaa) may not write the database's file fff (owner ooo, group "
                                        "ggg, mode mmm), which the program of the account that made it keeps beside "
                                        "the database: the folder needs the set-group-ID bit of the laboratory's "
                                        "group."));
    }
    const ReadOnlyCause::SideFile& a = files.at(0);
    const ReadOnlyCause::SideFile& b = files.size() > 1 ? files.at(1) : files.at(0);
    return fillMarks(t, {{QStringLiteral("aaa"), c.account},
                         {QStringLiteral("ooo"), a.owner},
                         {QStringLiteral("ggg"), a.group},
                         {QStringLiteral("mmm"), a.mode},
                         {QStringLiteral("fff"), a.path},
                         {QStringLiteral("ppp"), b.owner},
                         {QStringLiteral("hhh"), b.group},
                         {QStringLiteral("qqq"), b.mode},
                         {QStringLiteral("eee"), b.path},
                         {QStringLiteral("nnn"), c.databaseMode}});
}

QString itemSentence(const QString& english, const QString& account, const ReadOnlyCause::Item& i,
                     const std::function<QString(const QString&)>& tr) {
    return fillMarks(tr(english), {{QStringLiteral("aaa"), account},
                                   {QStringLiteral("ooo"), i.owner},
                                   {QStringLiteral("ggg"), i.group},
                                   {QStringLiteral("mmm"), i.mode},
                                   {QStringLiteral("fff"), i.path}});
}

} // namespace

QString readOnlyCauseText(const ReadOnlyCause& c, const std::function<QString(const QString&)>& translate) {
    const auto tr = [&](const QString& english) { return translate ? translate(english) : english; };
    if (c.kind == ReadOnlyCause::Kind::None) return {};
    const ReadOnlyCause::Item first{c.path, c.owner, c.group, c.mode, 0, false};
    if (c.kind == ReadOnlyCause::Kind::FolderNotEntered) {
        QString t = fillMarks(tr(QStringLiteral("This account (aaa) may not enter the folder fff (owner ooo, group "
                                                "ggg, mode mmm), on the way to the database xxx.")),
                              {{QStringLiteral("aaa"), c.account},
                               {QStringLiteral("ooo"), c.owner},
                               {QStringLiteral("ggg"), c.group},
                               {QStringLiteral("mmm"), c.mode},
                               {QStringLiteral("xxx"), c.database},
                               {QStringLiteral("fff"), c.path}});
        if (c.groupJoinedAfterLogIn)
            t += QLatin1Char(' ') + fillMarks(tr(QStringLiteral("The system lists this account in the group ggg, "
                                                                "which this program does not have: the account was "
                                                                "added to the group after it logged in, and has the "
                                                                "group's rights once it logs in again.")),
                                              {{QStringLiteral("ggg"), c.group}});
        return t;
    }
    // Everything that stops the account, each named once: the database
    // file, the files beside it, the folder.
    const std::optional<ReadOnlyCause::Item> file =
        c.databaseFile ? c.databaseFile
                       : c.kind == ReadOnlyCause::Kind::File ? std::optional<ReadOnlyCause::Item>(first) : std::nullopt;
    const std::optional<ReadOnlyCause::Item> folder =
        c.folder ? c.folder
                 : c.kind == ReadOnlyCause::Kind::Folder ? std::optional<ReadOnlyCause::Item>(first) : std::nullopt;
    const bool sides = c.kind == ReadOnlyCause::Kind::SideFile || !c.sideFiles.isEmpty();
    QStringList sentences;
    QStringList owners;
    if (file) {
        sentences << itemSentence(QStringLiteral("This account (aaa) may not write the database file fff (owner ooo, "
                                                 "group ggg, mode mmm)."),
                                  c.account, *file, tr);
        owners << file->owner;
    }
    if (sides) {
        sentences << sideFilesSentence(c, file.has_value(), tr);
        if (c.sideFiles.isEmpty()) owners << c.owner;
        for (const auto& f : c.sideFiles) owners << f.owner;
    }
    if (folder) {
        // Where the files beside the database are there now, the folder
        // stops the account only once they are gone.
        sentences << itemSentence(c.folderOnceSideFilesGone
                                      ? QStringLiteral("This account (aaa) may not write the database's folder fff "
                                                       "(owner ooo, group ggg, mode mmm), where the files beside the "
                                                       "database are made again once they are gone.")
                                      : QStringLiteral("This account (aaa) may not write the database's folder fff "
                                                       "(owner ooo, group ggg, mode mmm)."),
                                  c.account, *folder, tr);
        owners << folder->owner;
    }
    // The laboratory's group: the database file's (where the cause does not
    // say it, that of the file named).
    QString group = c.laboratoryGroup;
    if (group.isEmpty()) group = !c.databaseGroup.isEmpty() ? c.databaseGroup : file ? file->group : QString();
    if (!c.accountInGroup && !group.isEmpty())
        sentences << fillMarks(tr(QStringLiteral("This account (aaa) is not in the group ggg of the database's "
                                                 "files: it has the group's rights once it logs in again after the "
                                                 "command below.")),
                               {{QStringLiteral("aaa"), c.account}, {QStringLiteral("ggg"), group}});
    if (c.groupJoinedAfterLogIn)
        sentences << fillMarks(tr(QStringLiteral("The system lists this account in the group ggg, which this program "
                                                 "does not have: the account was added to the group after it logged "
                                                 "in, and has the group's rights once it logs in again.")),
                               {{QStringLiteral("ggg"), c.group}});
    bool byRoot = false;
    const QString mend = mendCommand(c, file, folder, group, &byRoot);
    if (!mend.isEmpty()) {
        owners.removeDuplicates();
        const int items = int(file.has_value()) + int(folder.has_value()) +
                          (sides ? int(std::max<qsizetype>(c.sideFiles.size(), 1)) : 0);
        QString t = byRoot || owners.size() > 1
                        ? tr(QStringLiteral("Root mends it all with one command: kkk"))
                    : items > 1 ? tr(QStringLiteral("Their owner or root mends them with one command: kkk"))
                                : tr(QStringLiteral("Its owner or root mends it with one command: kkk"));
        sentences << t.replace(QLatin1String("kkk"), mend);
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace tsl::platform
