#pragma once
// The rights of files as this program's account meets them, said to the
// user: a file's owner, group and mode, the folder on a path that this
// account may not enter, and a group that the system lists the account in
// but that this program does not have yet (the account was added to it
// after it logged in). Only stat and access: no file is opened.
#include <QString>
#include <QStringList>

namespace tsl::platform {

struct FileRights {
    bool known = false;   // the file could be looked at (stat)
    QString path;
    QString owner;        // the owner's name (its number where it has none)
    QString group;        // the group's name (its number where it has none)
    uint groupId = 0;
    QString mode;         // "rw-rw----", with the set-group-ID bit as ls shows it
    QString octal;        // "660" (the permission bits alone)
    uint permissions = 0; // the permission bits (0660)
    bool setGroupId = false;
    bool folder = false;
};
FileRights fileRights(const QString& path);

// Where other accounts (of the file's group or any) stop on the way to a
// file, by the modes alone: the first folder that only its owner may enter,
// or the file itself when only its owner may read it; empty when not.
QString ownerOnlyOnTheWay(const QString& path);

// This program's account, by name (its number where it has none).
QString accountName();

// The first folder on the way to `path` (from the root down) that this
// account may not enter (search); empty when it may enter every one.
QString folderNotEntered(const QString& path);

// Whether the system's group list names this account as a member of the
// group while this program runs without it (the account was added after it
// logged in: the group's rights come with its next log-in).
bool groupJoinedAfterLogIn(uint groupId);

// Whether this account is of the group: this program has it, or the
// system's group list names the account in it.
bool accountOfGroup(uint groupId);

// Whether this account may use the file as `how` says (access()'s R_OK,
// W_OK, X_OK, together): its mode, its folders, its mount, and the
// program's own rights as they stand on this thread (AT_EACCESS: root that
// gave up its override of file modes is refused like any user). When not,
// errno says why (EACCES, EROFS, ENOENT).
bool mayAccess(const QString& path, int how);

// Whether this account may read the file (its mode, its folders, and the
// program's own rights as they stand on this thread).
bool mayRead(const QString& path);

// A text with marks ("aaa", "fff", ...) each replaced by its value in one
// pass, so that a value (a path) that holds a mark itself stays as it is.
QString fillMarks(const QString& text, const QList<std::pair<QString, QString>>& marks);

// A path as one word of a shell command shown to the administrator (chmod,
// chgrp): as it is when it holds no character the shell reads, else in
// single quotes, so that the command copied works for a name with blanks.
QString shellWord(const QString& path);

} // namespace tsl::platform
