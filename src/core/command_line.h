#pragma once
// The program's command line, switch by switch. Each switch is one argument
// of its own: a "-" inside another argument (a data source's name, an
// account or a password given after -l) belongs to that argument and starts
// no switch.
#include <QString>
#include <QStringList>

namespace tsl::core {

// The command line (globals().CommandLine, the arguments after the
// program's name joined by blanks, each that holds a blank in double
// quotes) split into its arguments again: blanks separate them except
// inside double quotes, which are removed.
QStringList commandArguments(const QString& commandLine);

// Whether `name` ("-sfl", "-ds=.", "\Drop") is one of the arguments,
// compared without case (or exactly, with caseSensitive). What follows -l
// (the log-on text) is never taken for a switch.
bool hasCommandSwitch(const QString& commandLine, const QString& name, bool caseSensitive = false);

// The log-on text given after the switch -l (or -L): the arguments after it
// up to the next switch (an argument that begins with "-" or "\"), joined by
// a blank; an empty text when none follows, a null text without -l.
QString logOnTextOfCommandLine(const QString& commandLine);

// A log-on text "dsn=NAME;uid=USER;pwd=PASSWORD" read item by item: each
// item is one of the keys dsn, uid and pwd (any case, blanks around "=" and
// ";" allowed), "=", and its value; empty items are passed over, a later
// item replaces an earlier one. `problem` names the first item that is not
// understood (an item after the password is named only as "pwd=…", since it
// may be a part of it); empty when the whole text was read.
struct LogOnText {
    QString dsn, uid, pwd;
    bool hasDsn = false, hasUid = false, hasPwd = false;
    QString problem;
};
LogOnText readLogOnText(const QString& text);

} // namespace tsl::core
