/*
 * Reads the program's command line. It reports whether a switch is present, the log-on text after
 * -l, the data source named in that text, and whether usage was asked for. The switch checks first
 * pass the arguments through switchArguments, which drops the plain words of the log-on text.
 * readLogOnText splits that text into dsn, uid and pwd, stopping at the first item it cannot read
 * and naming it in problem.
 */
#include "core/command_line.h"

#include <QRegularExpression>

namespace tsl::core {

namespace {

// A leading '-' or '\\' makes an argument a switch; a switch also ends the log-on text.
bool isSwitch(const QString& arg) { return arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1Char('\\')); }

// -l is matched without regard to case, so -L counts too.
bool isLogOnSwitch(const QString& arg) { return arg.compare(QLatin1String("-l"), Qt::CaseInsensitive) == 0; }

// The arguments that are switches or stand alone: those of the log-on text
// (after -l, up to the next switch) left out.
QStringList switchArguments(const QStringList& arguments) {
    QStringList out;
    // With the arguments "-l" "dsn=A" "-sfl" "x", the result is "-l" "-sfl" "x". The log-on word
    // is dropped, -sfl ends the log-on text, and "x" stands alone, so it stays.
    bool inLogOnText = false;
    for (const QString& arg : arguments) {
        if (isLogOnSwitch(arg)) {
            inLogOnText = true;
            out << arg;
            continue;
        }
        if (inLogOnText && !isSwitch(arg)) continue;
        inLogOnText = false;
        out << arg;
    }
    return out;
}

} // namespace

bool hasCommandSwitch(const QStringList& arguments, const QString& name, bool caseSensitive) {
    for (const QString& arg : switchArguments(arguments))
        if (arg.compare(name, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString logOnTextOfCommandLine(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!isLogOnSwitch(arguments[i])) continue;
        QStringList parts;
        // The text is every word after the first -l, up to the next switch, joined by single
        // spaces. For example, -l dsn=A; uid=B -sfl gives "dsn=A; uid=B". A later -l is ignored.
        for (qsizetype j = i + 1; j < arguments.size() && !isSwitch(arguments[j]); ++j) parts << arguments[j];
        QString text = parts.join(QLatin1Char(' '));
        // An empty join is a null string; making it empty but not null lets callers tell "-l with
        // nothing" (empty) from "no -l" (null).
        if (text.isNull()) text = QLatin1String("");   // -l with nothing after it
        return text;
    }
    return QString();
}

QString dataSourceOfCommandLine(const QStringList& arguments) {
    const QString text = logOnTextOfCommandLine(arguments);
    if (text.isNull()) return {};
    const LogOnText given = readLogOnText(text);
    // Text with a problem gives an empty result, the same as text without a dsn.
    return given.problem.isEmpty() ? given.dsn : QString();
}

bool asksForUsage(const QStringList& arguments) {
    for (const QString& arg : switchArguments(arguments))
        for (const char* name : {"--help", "-help", "-h", "-?", "/?"})
            if (arg.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString commandUsage() {
    return QStringLiteral(
        "usage: tessaly -l \"dsn=NAME[;uid=USER]\" [-ds=, | -ds=.] [-sfl] [-nocopyfrom] [-hibAlways]\n"
        "       tessaly --help\n"
        "\n"
        "  -l \"dsn=NAME;uid=USER\"  log on to the data source NAME as the account USER; the log-on\n"
        "                 dialog asks for the password (and for the account when uid is left out).\n"
        "                 NAME is a section of the ODBC data-source files: $ODBCINI (else\n"
        "                 ~/.odbc.ini), then $ODBCSYSINI/odbc.ini (else /etc/odbc.ini);\n"
        "                 tessaly-db create --dsn NAME --odbcini FILE writes one. A password may\n"
        "                 follow as ;pwd=PASSWORD, but a command line is seen by every user of the\n"
        "                 machine (ps): let the dialog ask for it.\n"
        "                 Without -l the data source is the one that DB_login names in the section\n"
        "                 [database] of quorvin.ini (dsn=NAME;uid=USER).\n"
        "  -ds=, -ds=.    the decimal symbol of numbers shown, typed and printed (without it: the\n"
        "                 system's locale, whatever the program's language)\n"
        "  -sfl           the save of a calibration asks for its as-found/as-left state\n"
        "  -nocopyfrom    a calibration record copies no fields from the asset's earlier records\n"
        "  -hibAlways     the datasheet save dialog opens with hibernation allowed\n"
        "  --help         this text\n");
}

LogOnText readLogOnText(const QString& text) {
    // A value that runs on into another key: a ";" was left out before it.
    static const QRegularExpression nextKey(QStringLiteral("\\s(dsn|uid|pwd)\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    LogOnText out;
    bool afterPassword = false;
    // Items are split at ';' and blank ones are skipped. The key is taken up to the first '=' and
    // lowercased; an item without '=' has a null key and falls through to the problem case.
    for (const QString& raw : text.split(QLatin1Char(';'))) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) continue;
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : raw.left(eq).trimmed().toLower();
        if (key == QLatin1String("pwd")) {
            // As written: a server compares it exactly.
            out.pwd = raw.mid(eq + 1);
            out.hasPwd = true;
            afterPassword = true;
            continue;
        }
        if (key == QLatin1String("dsn") || key == QLatin1String("uid")) {
            const QString value = raw.mid(eq + 1).trimmed();
            // A value followed by whitespace and another key means a missing ';'. For example,
            // "dsn=A uid=B" gives the problem "\"dsn=A\"" with missingSemicolonBefore "uid", and
            // reading stops there.
            if (const QRegularExpressionMatch m = nextKey.match(value); m.hasMatch()) {
                out.problem = QLatin1Char('"') + key + QLatin1Char('=') + value.left(m.capturedStart()).trimmed() +
                              QLatin1Char('"');
                out.missingSemicolonBefore = m.captured(1).toLower();
                return out;
            }
            (key == QLatin1String("dsn") ? out.dsn : out.uid) = value;
            (key == QLatin1String("dsn") ? out.hasDsn : out.hasUid) = true;
            afterPassword = false;
            continue;
        }
        // An unknown key, or an item without '=', ends the reading. Right after a pwd item it is
        // reported only as "pwd=…": for "pwd=ab;cd" the stray "cd" could be part of the password,
        // and this way it is not echoed.
        out.problem = afterPassword ? QStringLiteral("\"pwd=\u2026\"") : QLatin1Char('"') + item + QLatin1Char('"');
        return out;
    }
    // Reaching the end means problem stayed empty; the has flags tell which keys appeared.
    return out;
}

} // namespace tsl::core
