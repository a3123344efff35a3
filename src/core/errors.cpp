#include "core/errors.h"

#include "core/frm_ErrMessage.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "tessaly_version.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tsl::core {

using platform::Failure;

ErrorInfo errorInfo(const std::exception& e) {
    if (const auto* f = dynamic_cast<const Failure*>(&e)) return {f->number(), f->description()};
    if (const auto* db = dynamic_cast<const platform::DbException*>(&e)) {
        // The engine's own code where it gives one; otherwise the general
        // failure number of a database call.
        qint32 number = kDatabaseFailure;
        for (const platform::DbError& d : db->errors())
            if (d.number != 0) {
                number = qint32(d.number);
                break;
            }
        return {number, db->message()};
    }
    return {platform::ErrInvalidArgument, QString::fromUtf8(e.what())};
}

ErrorInfo currentErrorInfo() {
    try {
        throw;
    } catch (const std::exception& e) {
        return errorInfo(e);
    } catch (...) {
        return {platform::ErrInvalidArgument, QStringLiteral("Unknown failure")};
    }
}

// --- The error window ------------------------------------------------------

namespace {
// Sizes of the window's design, in pixels at 15 twips a pixel.
constexpr int kWidth = 365;    // 5475 twips
constexpr int kHeight = 255;   // 3825 twips, title bar included
} // namespace

frm_ErrMessage::frm_ErrMessage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_ErrMessage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(QStringLiteral("Error..."));
    setFixedSize(kWidth, kHeight - 24);

    QFont heading = font();
    heading.setBold(true);

    imgAlert = new QLabel(this);
    imgAlert->setObjectName(QStringLiteral("imgAlert"));
    imgAlert->setGeometry(12, 10, 32, 32);
    imgAlert->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Warning..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(heading);
    Label1->setGeometry(56, 12, 280, 18);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGeometry(56, 32, 280, 69);   // 4200 x 1035 twips
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setTextFormat(Qt::PlainText);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 104, kWidth - 16, 4);

    Label2 = new QLabel(QStringLiteral("Error Information"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(heading);
    Label2->setGeometry(12, 112, 280, 18);

    lblDetailedMsg = new QLabel(this);
    lblDetailedMsg->setObjectName(QStringLiteral("lblDetailedMsg"));
    lblDetailedMsg->setGeometry(56, 132, 281, 69);   // 4215 x 1035 twips
    lblDetailedMsg->setWordWrap(true);
    lblDetailedMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDetailedMsg->setTextFormat(Qt::PlainText);
    lblDetailedMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(kWidth - 8 - 88, kHeight - 24 - 8 - 26, 88, 26);
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &frm_ErrMessage::cmdClose_Click);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void frm_ErrMessage::fitTexts() {
    // The designed heights hold four lines; a longer text (a server's error
    // with its detail) moves what lies below it down.
    const int limit = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry().height() / 3 : 300;
    }();
    // A word longer than a line (a long procedure name) widens the window.
    int widen = 0;
    for (QLabel* label : {lblMsg, lblDetailedMsg})
        widen = std::max(widen, label->minimumSizeHint().width() - label->width());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        widen = std::min(widen, std::max(0, screen->availableGeometry().width() - kWidth));
    QFrame* line = findChild<QFrame*>(QStringLiteral("Line1"));
    if (widen > 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblMsg, lblDetailedMsg, line})
            if (w) w->resize(w->width() + widen, w->height());
        cmdClose->move(cmdClose->x() + widen, cmdClose->y());
    }
    int shift = 0;
    for (QLabel* label : {lblMsg, lblDetailedMsg}) {
        label->move(label->x(), label->y() + shift);
        const int need = std::clamp(label->heightForWidth(label->width()), 69, std::max(69, limit));
        const int grow = need - label->height();
        label->resize(label->width(), need);
        if (label == lblMsg) {
            for (QWidget* below : std::initializer_list<QWidget*>{line, Label2})
                if (below) below->move(below->x(), below->y() + grow);
        }
        shift += grow;
    }
    cmdClose->move(cmdClose->x(), cmdClose->y() + shift);
    setFixedSize(kWidth + std::max(widen, 0), kHeight - 24 + shift);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void frm_ErrMessage::cmdClose_Click() {
    try {
        accept();
    } catch (...) {
        sMsgBox(QStringLiteral("Central Error"), 0, QString());
    }
}

// --- ReportError -----------------------------------------------------------

void ReportError(const QString& procedure, qint32 number, const QString& description,
                 const QString& message, int line) {
    Q_UNUSED(message);   // never shown: the window names the procedure instead
    const QString msg = QStringLiteral("An error has occured in module:\n") + procedure;
    QString details = QStringLiteral("Err number: ") + QString::number(number) +
                      QStringLiteral("\nDescription: ") + description;
    if (line > 0) details += QStringLiteral("\nLine: ") + QString::number(line);

    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // A tool without windows: the report goes to the error stream.
        std::fprintf(stderr, "%s\n%s\n", qPrintable(msg), qPrintable(maskPasswords(details)));
        return;
    }
    QCoreApplication::processEvents();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();

    // Each report loads the window afresh; closing it unloads it.
    frm_ErrMessage window;
    window.setWindowTitle(QStringLiteral("Error..."));
    window.lblMsg->setText(msg);
    window.lblDetailedMsg->setText(details);
    window.fitTexts();
    platform::prompter().exec(window);
}

void reportCurrentError(const QString& procedure, const QString& message, int line) {
    if (currentIsDatabaseBusy()) {
        // Nothing is wrong with the program or the data: the user is told in
        // plain words, and the caller keeps what the user was doing.
        ShowDatabaseBusy();
        return;
    }
    const ErrorInfo e = currentErrorInfo();
    ReportError(procedure, e.number, e.description, message, line);
}

bool currentIsDatabaseBusy() {
    try {
        throw;
    } catch (const platform::DbException& e) {
        return e.kind() == platform::DbException::Kind::Busy;
    } catch (...) {
        return false;
    }
}

void ShowDatabaseBusy() { sMsgBox(platform::databaseBusyMessage(), 48, QStringLiteral("Notice")); }

// --- Passwords ---------------------------------------------------------------

QString maskPasswords(const QString& text) {
    static const QString stars = QStringLiteral("********");
    QString out = text;
    for (const QString& pw : {session().LoginPassword, session().SysMgrPassword}) {
        if (!pw.isEmpty()) out.replace(pw, stars);
    }
    static const QRegularExpression clauses[] = {
        // PASSWORD 'x', password=x (connection strings), ENCRYPTED PASSWORD 'x'
        QRegularExpression(QStringLiteral(R"((\bpassword\s*(?:=\s*)?)('[^']*'|"[^"]*"|[^\s;,)]+))"),
                           QRegularExpression::CaseInsensitiveOption),
        // GRANT CONNECT TO u IDENTIFIED BY x
        QRegularExpression(QStringLiteral(R"((\bidentified\s+by\s+)('[^']*'|"[^"]*"|[^\s;,)]+))"),
                           QRegularExpression::CaseInsensitiveOption),
        // ODBC connection strings: PWD=x;
        QRegularExpression(QStringLiteral(R"((\b(?:pwd|pass)\s*=\s*)('[^']*'|"[^"]*"|\{[^}]*\}|[^\s;]+))"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression& re : clauses) out.replace(re, QStringLiteral("\\1") + stars);
    return out;
}

// --- WriteErrorLog -----------------------------------------------------------

namespace {

QString generalDate(const QDateTime& t) {
    const QLocale loc;
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // The general date shows no time zone.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(t.time(), timeFormat.trimmed());
}

QString versionLine() {
    return QStringLiteral("TSL Version: %1.%2 Build: %3").arg(version::kMajor).arg(version::kMinor).arg(version::kBuild);
}

} // namespace

void WriteErrorLog(const QString& sql, const ErrorInfo& failure,
                   const platform::DbErrorList& errors) {
    const QString crlf = QStringLiteral("\r\n");
    const QString stars(39, QLatin1Char('*'));
    QString entry;
    entry += crlf + crlf;
    entry += stars + crlf;
    entry += QStringLiteral("Error Number: ") + QString::number(failure.number) + crlf;
    entry += QStringLiteral("Error Description: ") + maskPasswords(failure.description) + crlf;
    entry += versionLine() + crlf + crlf + crlf;
    entry += QStringLiteral("Quorvin version: ") + session().DatabaseVersion + crlf;
    entry += QStringLiteral("Time:") + generalDate(QDateTime::currentDateTime()) + crlf;
    entry += QStringLiteral("User : ") + session().LoginUser + crlf;
    entry += stars + crlf;
    entry += crlf;
    entry += maskPasswords(sql) + crlf;
    entry += crlf + crlf;
    if (!errors.isEmpty()) {
        for (const platform::DbError& e : errors)
            entry += QStringLiteral("Database Error ") + QString::number(qAbs(e.number)) +
                     QLatin1Char('\t') + maskPasswords(e.description) + crlf;
        entry += crlf + crlf + crlf;
    }

    QString dir = globals().IniDirectory;
    if (dir.isEmpty()) dir = ProgramFolder();
    QFile file(QDir(dir).filePath(QStringLiteral("tsl_ErrorLog.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Failure(platform::ErrPathNotFound,
                      QStringLiteral("Path not found: ") + file.fileName());
    const QByteArray bytes = platform::toAnsi(entry);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(platform::ErrFileAccess,
                      QStringLiteral("Path/File access error: ") + file.fileName());
    file.close();
}

void WriteErrorLog(const QString& sql) {
    platform::DbErrorList errors;
    try {
        throw;
    } catch (const platform::DbException& e) {
        errors = e.errors();
    } catch (...) {
    }
    WriteErrorLog(sql, currentErrorInfo(), errors);
}

// --- ShowDbErrors ------------------------------------------------------------

void ShowDbErrors(const QString& title, const platform::DbErrorList& errors, int line) {
    platform::MessageRequest r;
    r.title = title.trimmed().isEmpty() ? QStringLiteral("DB Errors") : title;
    for (const platform::DbError& e : errors)
        r.text += QStringLiteral("Error ") + QString::number(qAbs(e.number)) + QLatin1Char('\t') +
                  e.description + QLatin1Char('\n');
    r.text += QStringLiteral("\nLine: ") + QString::number(line);
    r.icon = platform::MsgIcon::Information;
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r);
}

} // namespace tsl::core
