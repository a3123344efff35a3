// The error window (offscreen, driven with real clicks), the error log file
// and the database-error box.
#include "core/errors.h"
#include "platform/ui/error_window.h"
#include "core/state.h"
#include "platform/database.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "dialog_check.h"
#include "file_size_limit.h"
#include "qt_print.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using tsl::platform::frm_ErrMessage;
using namespace tsl::core;
using tsl::platform::DbError;
using tsl::platform::DbErrorList;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

// What readAndClose captured from one shown error window: the texts of its labels and button, plus
// three flags taken before and after the close click.
struct Shown {
    QString title, heading1, heading2, message, details, close;
    bool visibleWhileShown = false;
    bool closedByButton = false;
    // True only when no override cursor is left while the window is up, so ReportError must have
    // dropped the wait cursor that a test set beforehand.
    bool cursorRestored = false;
    // Every label's text, so a test can check that some text appears nowhere in the window.
    QStringList allTexts;
};

// Shows the loaded window offscreen, reads it, then closes it with a real
// click on its button.
ScriptedPrompter::DialogDriver readAndClose(Shown& s) {
    // The lambda holds s by reference, so each Shown must stay in scope until the prompter has run
    // the driver; every test keeps it alive across its ReportError call.
    return [&s](QDialog& d) {
        // A reference dynamic_cast throws std::bad_cast if the prompter hands over any other
        // dialog, which fails the test instead of reading the wrong widgets.
        auto& w = dynamic_cast<frm_ErrMessage&>(d);
        w.show();
        // Read after show(), so it proves the window really came up rather than just being loaded.
        s.visibleWhileShown = w.isVisible();
        s.cursorRestored = QApplication::overrideCursor() == nullptr;
        s.title = w.windowTitle();
        s.heading1 = w.Label1->text();
        s.heading2 = w.Label2->text();
        s.message = w.lblMsg->text();
        s.details = w.lblDetailedMsg->text();
        s.close = w.cmdClose->text();
        for (QLabel* l : w.findChildren<QLabel*>()) s.allTexts << l->text();
        // A real click on cmdClose, so the window's own button wiring has to close and accept it;
        // nothing here calls accept() directly.
        QTest::mouseClick(w.cmdClose, Qt::LeftButton);
        // Set only when the click both hid the window and left it Accepted.
        s.closedByButton = !w.isVisible() && w.result() == QDialog::Accepted;
        // Hands the dialog's own result back to the prompter, as if a user had closed it.
        return w.result();
    };
}

class ErrorsTest : public ::testing::Test {
protected:
    // Clearing the shared state on both sides keeps language, IniDirectory and session values from
    // one test out of the next.
    void SetUp() override { resetState(); }
    void TearDown() override { resetState(); }
};

} // namespace

TEST_F(ErrorsTest, ErrorWindowShowsProcedureNumberDescriptionAndLine) {
    ScriptedPrompter p;
    Shown s;
    p.onDialog(readAndClose(s));
    // Set before the report so that cursorRestored can show ReportError removed it before showing
    // the window.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReportError("Tessaly.frm_Editor.ds_Save", -193, "Table 'tsl_Options' not found",
                "Unable to save the datasheet", 12);
    // Every queued driver was used, so the report went through the prompter exactly as scripted.
    EXPECT_TRUE(p.exhausted());
    EXPECT_TRUE(s.visibleWhileShown);
    EXPECT_TRUE(s.cursorRestored);
    EXPECT_EQ(s.title, "Error...");
    EXPECT_EQ(s.heading1, "Warning...");
    EXPECT_EQ(s.heading2, "Error Information");
    EXPECT_EQ(s.close, "&Close");
    EXPECT_EQ(s.message, "An error has occured in module:\nTessaly.frm_Editor.ds_Save");
    EXPECT_EQ(s.details,
              "Err number: -193\nDescription: Table 'tsl_Options' not found\nLine: 12");
    for (const QString& t : s.allTexts) EXPECT_FALSE(t.contains("Unable to save")) << t.toStdString();
    EXPECT_TRUE(s.closedByButton);
}

// The error window says its own words in the user's language (in German it
// said "An error has occured in module:", "Err number" and "Description"
// under the German title); what it names stays as reported.
TEST_F(ErrorsTest, ErrorWindowSpeaksTheUsersLanguage) {
    // Per language: its index into kLanguages and the expected title, message and details. The
    // procedure name and "Type mismatch" stay as reported; only the window's own words change.
    const struct {
        int language;
        const char* title;
        const char* message;
        const char* details;
    } cases[] = {
        {4, "Fehler...", "Im Modul ist ein Fehler aufgetreten:\nTessaly.frm_RunTime.TotalMarginal",
         "Fehlernummer: 5\nBeschreibung: Type mismatch\nZeile: 3"},
        {3, "Erreur...", "Une erreur s'est produite dans le module :\nTessaly.frm_RunTime.TotalMarginal",
         "Numéro d'erreur : 5\nDescription: Type mismatch\nLigne: 3"},
    };
    for (const auto& c : cases) {
        tsl::test::switchTo(tsl::test::kLanguages[c.language]);
        ScriptedPrompter p;
        Shown s;
        p.onDialog(readAndClose(s));
        ReportError("Tessaly.frm_RunTime.TotalMarginal", 5, "Type mismatch", kOperationalError, 3);
        EXPECT_EQ(s.title, QString::fromUtf8(c.title));
        EXPECT_EQ(s.message, QString::fromUtf8(c.message));
        EXPECT_EQ(s.details, QString::fromUtf8(c.details));
    }
    tsl::test::switchTo(tsl::test::kLanguages[0]);
}

TEST_F(ErrorsTest, ErrorWindowWithoutLineHasTwoDetailLines) {
    const struct {
        int line;
        const char* description;
        const char* details;
    } cases[] = {
        {0, "Type mismatch", "Err number: 13\nDescription: Type mismatch"},
        {-4, "Type mismatch", "Err number: 13\nDescription: Type mismatch"},
        {0, "", "Err number: 13\nDescription: "},
        {1, "x", "Err number: 13\nDescription: x\nLine: 1"},
    };
    for (const auto& c : cases) {
        ScriptedPrompter p;
        Shown s;
        p.onDialog(readAndClose(s));
        ReportError("General.Asset_Exists", 13, c.description, kOperationalError, c.line);
        // Streams the line into the failure message so a failing case can be told apart.
        EXPECT_EQ(s.details, QString(c.details)) << c.line;
        EXPECT_EQ(s.message, "An error has occured in module:\nGeneral.Asset_Exists");
    }
}

// Two reports in a row, each with its own driver; the drivers are used in the order they were
// queued.
TEST_F(ErrorsTest, EachReportLoadsAFreshWindow) {
    ScriptedPrompter p;
    Shown first, second;
    const frm_ErrMessage* windows[2] = {nullptr, nullptr};
    p.onDialog([&](QDialog& d) {
        windows[0] = &dynamic_cast<frm_ErrMessage&>(d);
        return readAndClose(first)(d);
    });
    p.onDialog([&](QDialog& d) { return readAndClose(second)(d); });
    ReportError("A.One", 1, "first", kOperationalError, 7);
    ReportError("B.Two", 2, "second", kOperationalError, 0);
    EXPECT_EQ(first.details, "Err number: 1\nDescription: first\nLine: 7");
    EXPECT_EQ(second.message, "An error has occured in module:\nB.Two");
    EXPECT_EQ(second.details, "Err number: 2\nDescription: second");
}

// The window is built directly, with no prompter. Equal minimum and maximum sizes mean it cannot
// be resized.
TEST_F(ErrorsTest, ErrorWindowIsFixedSizeWithoutMinimiseOrMaximise) {
    frm_ErrMessage w;
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.Label1->font().bold());
    EXPECT_TRUE(w.Label2->font().bold());
    EXPECT_FALSE(w.imgAlert->pixmap().isNull());
}

// reportCurrentError is called inside a catch and reads the exception in flight.
TEST_F(ErrorsTest, TrappedFailuresGiveTheirNumberAndText) {
    ScriptedPrompter p;
    Shown a, b;
    p.onDialog(readAndClose(a));
    p.onDialog(readAndClose(b));
    try {
        throw Failure(tsl::platform::ErrTypeMismatch, "Type mismatch");
    } catch (...) {
        // No line is given, so a's details have two rows.
        reportCurrentError("General.True_Value");
    }
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        reportCurrentError("General.Other", kOperationalError, 3);
    }
    EXPECT_EQ(a.details, "Err number: 13\nDescription: Type mismatch");
    EXPECT_EQ(b.details, "Err number: 5\nDescription: disk full\nLine: 3");
}

// errorInfo turns a DbException into the number and description the window shows.
TEST_F(ErrorsTest, DatabaseFailuresGiveTheEngineCode) {
    using tsl::platform::DbException;
    const ErrorInfo withCode = errorInfo(DbException(
        DbException::Kind::Other, "no such table: x", {DbError{1, "", "no such table: x", "QSQLITE"}}));
    // A nonzero engine code (1) becomes the error number.
    EXPECT_EQ(withCode.number, 1);
    EXPECT_EQ(withCode.description, "no such table: x");
    const ErrorInfo stateOnly = errorInfo(DbException(
        DbException::Kind::Other, "relation does not exist", {DbError{0, "42P01", "relation", "QPSQL"}}));
    // With engine code 0 and only a state string, the number falls back to kDatabaseFailure. The
    // description comes from the exception's message, not from the DbError text "relation".
    EXPECT_EQ(stateOnly.number, kDatabaseFailure);
    EXPECT_EQ(stateOnly.description, "relation does not exist");
}

// --- Error log ---------------------------------------------------------------

namespace {

// EXPECT rather than ASSERT, so a file that fails to open records a failure and yields empty bytes
// instead of ending the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

// Both calls go to the same tsl_ErrorLog.txt; the second entry is appended after the first.
TEST_F(ErrorsTest, ErrorLogEntriesHaveTheExactLayoutAndAppend) {
    QTemporaryDir dir;
    // Points the log at the temporary folder, which QTemporaryDir removes when the test ends.
    globals().IniDirectory = dir.path();
    session().DatabaseVersion = "7.1";
    session().LoginUser = "tech";
    // The statement's own CR LF is written as it stands, inside the entry.
    const QString sql = "Select * from zv.tsl_DatasheetMgr\r\nwhere Datasheet_ID = ?";
    WriteErrorLog(sql, {-193, "Table not found"},
                  DbErrorList{DbError{-193, "42S02", "Table 'x' not found", "QSQLITE"},
                              DbError{100, "", "Second", "QSQLITE"}});
    WriteErrorLog("commit;", {13, "Type mismatch"}, {});

    const QByteArray bytes = readAll(dir.filePath("tsl_ErrorLog.txt"));
    // Every line ends with CR LF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    QString text = QString::fromLatin1(bytes);
    // The time changes from run to run, so each "Time:" line is normalised. A count of 2 proves
    // that two entries were written.
    const QRegularExpression time("Time:[^\r\n]+\r\n");
    EXPECT_EQ(text.count(time), 2);
    text.replace(time, "Time:T\r\n");
    const QString stars(39, '*');
    // The entry number keeps its sign ("Error Number: -193"), but database errors are written
    // unsigned (-193 becomes "Database Error 193"), and their state strings are left out.
    const QString expected =
        "\r\n\r\n" + stars + "\r\n"
        "Error Number: -193\r\n"
        "Error Description: Table not found\r\n"
        "TSL Version: 2.1 Build: 33\r\n\r\n\r\n"
        "Quorvin version: 7.1\r\n"
        "Time:T\r\n"
        "User : tech\r\n" +
        stars + "\r\n"
        "\r\n"
        "Select * from zv.tsl_DatasheetMgr\r\nwhere Datasheet_ID = ?\r\n"
        "\r\n\r\n"
        "Database Error 193\tTable 'x' not found\r\n"
        "Database Error 100\tSecond\r\n"
        "\r\n\r\n\r\n"
        // the second entry: no database errors, ends after the statement
        "\r\n\r\n" + stars + "\r\n"
        "Error Number: 13\r\n"
        "Error Description: Type mismatch\r\n"
        "TSL Version: 2.1 Build: 33\r\n\r\n\r\n"
        "Quorvin version: 7.1\r\n"
        "Time:T\r\n"
        "User : tech\r\n" +
        stars + "\r\n"
        "\r\n"
        "commit;\r\n"
        "\r\n\r\n";
    EXPECT_EQ(text, expected);
}

// Given only the statement inside a catch, WriteErrorLog takes the number, description and
// database errors from the exception in flight.
TEST_F(ErrorsTest, ErrorLogOfTheFailureBeingHandled) {
    QTemporaryDir dir;
    globals().IniDirectory = dir.path();
    try {
        throw tsl::platform::DbException(tsl::platform::DbException::Kind::Other, "no such table: x",
                                         {DbError{1, "", "no such table: x", "QSQLITE"}});
    } catch (...) {
        WriteErrorLog("select * from x");
    }
    const QString text = QString::fromLatin1(readAll(dir.filePath("tsl_ErrorLog.txt")));
    EXPECT_TRUE(text.contains("Error Number: 1\r\nError Description: no such table: x\r\n"));
    // Three CR LFs separate the statement from the first database error: the statement's line end
    // plus two blank lines.
    EXPECT_TRUE(text.contains("select * from x\r\n\r\n\r\nDatabase Error 1\tno such table: x\r\n"));
}

TEST_F(ErrorsTest, ErrorLogNeverHoldsAPassword) {
    QTemporaryDir dir;
    globals().IniDirectory = dir.path();
    // The session's own passwords are expected to be hidden too, even inside a quoted connection
    // string or a comment.
    session().LoginPassword = "s3cret!";
    session().SysMgrPassword = "ownerPw";
    WriteErrorLog("CREATE ROLE bob LOGIN PASSWORD 'hunter2';\r\n"
                  "GRANT CONNECT TO amy IDENTIFIED BY tiger;\r\n"
                  "-- DSN=demo;UID=zv;PWD=opensesame;\r\n"
                  "host=127.0.0.1 user=zv password=pgpass\r\n"
                  "ALTER ROLE amy ENCRYPTED PASSWORD 'it''s me'\r\n"
                  "-- host=h password='s3cret!' dbname=lab\r\n"
                  "-- Password: ownerPw",
                  {-1, "password authentication failed for user \"zv\""},
                  DbErrorList{DbError{-1, "", "bad password=pgpass", "QPSQL"}});
    const QString text = QString::fromLatin1(readAll(dir.filePath("tsl_ErrorLog.txt")));
    // "it''s" checks that a doubled quote inside a literal is masked with the rest of it, not cut
    // off at the first quote.
    for (const char* secret : {"hunter2", "tiger", "opensesame", "pgpass", "it''s", "s3cret!", "ownerPw"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // The mask is always eight asterisks, whatever the password's length, so the log never reveals
    // it.
    EXPECT_TRUE(text.contains("CREATE ROLE bob LOGIN PASSWORD ********"));
    EXPECT_TRUE(text.contains("IDENTIFIED BY ********"));
    // The CR LF right after the mask shows the whole quoted literal, up to the line end, was
    // replaced.
    EXPECT_TRUE(text.contains("ENCRYPTED PASSWORD ********\r\n"));
    // The server's refusal keeps its words.
    EXPECT_TRUE(text.contains("Error Description: password authentication failed for user \"zv\"\r\n"));
}

// A password is hidden where it stands as a password, nowhere else: the
// same letters in the user's name, a statement or a message stay.
TEST_F(ErrorsTest, ErrorLogHidesThePasswordOnlyWhereItStandsAsAPassword) {
    struct Case {
        const char* user;
        const char* password;
        const char* sql;
        const char* description;
    };
    // Passwords whose letters also occur in the user name, the statement and the messages, so
    // blind text replacement would break the log.
    const Case cases[] = {
        // The demo accounts: each password is the account's name.
        {"zv", "zv", "select * from zv.inventory where mtag = ?", "no such table: zv.inventory"},
        // A short password: its letters are everywhere.
        {"tech", "e", "select e1 from zv.calibration", "near \"select\": syntax error"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        globals().IniDirectory = dir.path();
        session().LoginUser = c.user;
        session().LoginPassword = c.password;
        session().SysMgrPassword = c.password;
        // Adds a connection-string comment where "pwd=" marks the password's place.
        const QString sql = QString::fromLatin1(c.sql) + "\r\n-- dsn=lab;uid=" + c.user + ";pwd=" + c.password + ";";
        WriteErrorLog(sql, {1, c.description}, DbErrorList{DbError{1, "", c.description, "QSQLITE"}});
        const QString text = QString::fromLatin1(readAll(dir.filePath("tsl_ErrorLog.txt")));
        EXPECT_TRUE(text.contains(QString("User : ") + c.user + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString(c.sql) + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("Error Description: ") + c.description + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("Database Error 1\t") + c.description + "\r\n")) << text.toStdString();
        // Only the value after "pwd=" is masked; the same letters elsewhere stay as they were.
        EXPECT_TRUE(text.contains(QString(";uid=") + c.user + ";pwd=********")) << text.toStdString();
    }
}

TEST_F(ErrorsTest, ErrorLogIsWrittenInTheAnsiCodePage) {
    QTemporaryDir dir;
    globals().IniDirectory = dir.path();
    session().LoginUser = QString::fromUtf8("José");
    WriteErrorLog(QString::fromUtf8("select 'µ'"), {1, "x"}, {});
    const QByteArray bytes = readAll(dir.filePath("tsl_ErrorLog.txt"));
    // Non-ASCII letters are written as single bytes, é as 0xE9 and µ as 0xB5, not as UTF-8 pairs.
    EXPECT_TRUE(bytes.contains("User : Jos\xE9\r\n"));
    EXPECT_TRUE(bytes.contains("select '\xB5'\r\n"));
}

// A log that cannot be written (a folder that is not there, a name taken by
// a folder) leaves the entry out and raises nothing: it is written while
// another failure is being reported.
TEST_F(ErrorsTest, ErrorLogThatCannotBeWrittenLeavesTheEntryOutQuietly) {
    QTemporaryDir dir;
    // Creates a folder named tsl_ErrorLog.txt, so the log's path is taken by a folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken/tsl_ErrorLog.txt"));
    ScriptedPrompter p;
    for (const QString& folder : {dir.filePath("missing/folder"), dir.filePath("taken")}) {
        globals().IniDirectory = folder;
        // Starts at true, so a false afterwards can only come from WriteErrorLog's return value.
        bool written = true;
        EXPECT_NO_THROW(written = WriteErrorLog("select 1", {1, "x"}, {})) << folder.toStdString();
        EXPECT_FALSE(written) << folder.toStdString();
        // The lower-level append fails the same way and also reports false.
        EXPECT_FALSE(appendErrorLog("entry")) << folder.toStdString();
    }
    // A full disk (a file-size limit): the entry is not taken for written,
    // and what the log held stays.
    const QByteArray earlier(1000, 'e');
    {
        QFile log(dir.filePath("tsl_ErrorLog.txt"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(earlier);
    }
    globals().IniDirectory = dir.path();
    {
        // The limit is scoped; the file already holds 1000 bytes, so any append goes past it and
        // fails.
        const tsl::test::FileSizeLimit full(1000);
        EXPECT_FALSE(appendErrorLog("entry"));
    }
    // The log is byte-for-byte what it was, so no partial entry was left behind.
    EXPECT_EQ(readAll(dir.filePath("tsl_ErrorLog.txt")), earlier);
    EXPECT_TRUE(p.errorWindows.isEmpty());
    EXPECT_TRUE(p.messages.empty());
}

// --- Database error box ----------------------------------------------------

TEST_F(ErrorsTest, DatabaseErrorBoxListsEveryError) {
    ScriptedPrompter p;
    // A title of only spaces falls back to "DB Errors".
    ShowDbErrors("   ", DbErrorList{DbError{-193, "", "Table not found", "QSQLITE"},
                                    DbError{7, "", "Second", "QSQLITE"}});
    // An empty list still yields a message: just a blank line and "Line: 0".
    ShowDbErrors("", {});
    ShowDbErrors("Saving", {}, 4);
    ASSERT_EQ(p.messages.size(), 3u);
    EXPECT_EQ(p.messages[0].title, "DB Errors");
    // Each error takes one line with its number unsigned and a tab, then a blank line, then the
    // line (0 by default).
    EXPECT_EQ(p.messages[0].text, "Error 193\tTable not found\nError 7\tSecond\n\nLine: 0");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(p.messages[1].text, "\nLine: 0");
    EXPECT_EQ(p.messages[2].title, "Saving");
    EXPECT_EQ(p.messages[2].text, "\nLine: 4");
}
