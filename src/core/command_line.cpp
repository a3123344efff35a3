#include "core/command_line.h"

namespace tsl::core {

QStringList commandArguments(const QString& commandLine) {
    QStringList out;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (any) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out << current;
    return out;
}

namespace {

bool isSwitch(const QString& arg) { return arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1Char('\\')); }

bool isLogOnSwitch(const QString& arg) { return arg.compare(QLatin1String("-l"), Qt::CaseInsensitive) == 0; }

} // namespace

bool hasCommandSwitch(const QString& commandLine, const QString& name, bool caseSensitive) {
    bool inLogOnText = false;
    for (const QString& arg : commandArguments(commandLine)) {
        if (isLogOnSwitch(arg)) {
            inLogOnText = true;
            if (arg.compare(name, Qt::CaseInsensitive) == 0) return true;
            continue;
        }
        if (inLogOnText && !isSwitch(arg)) continue;
        inLogOnText = false;
        if (arg.compare(name, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QString logOnTextOfCommandLine(const QString& commandLine) {
    const QStringList args = commandArguments(commandLine);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!isLogOnSwitch(args[i])) continue;
        QStringList parts;
        for (qsizetype j = i + 1; j < args.size() && !isSwitch(args[j]); ++j) parts << args[j];
        QString text = parts.join(QLatin1Char(' ')).trimmed();
        if (text.isNull()) text = QLatin1String("");   // -l with nothing after it
        return text;
    }
    return QString();
}

LogOnText readLogOnText(const QString& text) {
    LogOnText out;
    bool afterPassword = false;
    for (const QString& raw : text.split(QLatin1Char(';'))) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) continue;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : item.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : item.mid(eq + 1).trimmed();
        if (key == QLatin1String("dsn")) {
            out.dsn = value;
            out.hasDsn = true;
        } else if (key == QLatin1String("uid")) {
            out.uid = value;
            out.hasUid = true;
        } else if (key == QLatin1String("pwd")) {
            out.pwd = value;
            out.hasPwd = true;
        } else {
            out.problem = afterPassword ? QStringLiteral("\"pwd=\u2026\"") : QLatin1Char('"') + item + QLatin1Char('"');
            return out;
        }
        afterPassword = key == QLatin1String("pwd");
    }
    return out;
}

} // namespace tsl::core
