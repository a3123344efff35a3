#pragma once
// The program's command line, switch by switch. Each argument is taken whole
// as the system hands it over (globals().CommandArguments): a blank, a "-" or
// a double quote inside an argument (a data source's name, an account or a
// password given after -l) belongs to that argument and starts nothing.
#include <QString>
#include <QStringList>

namespace tsl::core {

// Whether `name` ("-sfl", "-ds=.", "\Drop") is one of the arguments,
// compared without case (or exactly, with caseSensitive). What follows -l
// (the log-on text) is never taken for a switch.
bool hasCommandSwitch(const QStringList& arguments, const QString& name, bool caseSensitive = false);

// The log-on text given after the switch -l (or -L): the arguments after it
// up to the next switch (an argument that begins with "-" or "\"), joined by
// a blank, as written; an empty text when none follows, a null text
// without -l.
QString logOnTextOfCommandLine(const QStringList& arguments);

// The data source the log-on text of the command line names (empty when
// there is no -l, it names none, or it cannot be read).
QString dataSourceOfCommandLine(const QStringList& arguments);

// Whether the arguments ask for the usage (--help, -help, -h, -? or /?,
// not inside the log-on text).
bool asksForUsage(const QStringList& arguments);

// How the program is started, for a terminal (English, as a tool's output
// is): the switches, and how a data source is named.
QString commandUsage();

// A log-on text "dsn=NAME;uid=USER;pwd=PASSWORD" read item by item: each
// item is one of the keys dsn, uid and pwd (any case, blanks around the key
// allowed), "=", and its value; empty items are passed over, a later item
// replaces an earlier one. The data source and the account are trimmed; the
// password is every character after its "=" up to the next ";" (or the
// end), blanks included, as written. `problem` names the first item that is
// not understood (an item after the password is named only as "pwd=…",
// since it may be a part of it); empty when the whole text was read. An item
// whose value runs on into another key (a ";" left out: "uid=u pwd=p") is
// not understood either: `problem` names the item up to that key and
// `missingSemicolonBefore` the key ("pwd"), never the password.
struct LogOnText {
    QString dsn, uid, pwd;
    bool hasDsn = false, hasUid = false, hasPwd = false;
    QString problem;
    QString missingSemicolonBefore;
};
LogOnText readLogOnText(const QString& text);

} // namespace tsl::core
