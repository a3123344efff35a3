// The language file loader on small fixtures with awkward lines, the lookup,
// the translation of a whole window and the translated message box.
#include "platform/ui/error_window.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "platform/codepage.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "not_a_file.h"
#include "qt_print.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QToolBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using tsl::platform::frm_ErrMessage;
using namespace tsl::core;
using tsl::platform::MsgIcon;
using tsl::platform::ScriptedPrompter;

namespace {

QString fixture(const char* name) { return QStringLiteral(TESSALY_TEST_DATA "/core/") + name; }

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetState();
        setTranslationTable(nullptr);
        ASSERT_TRUE(dir.isValid());
        setProgramFolder(dir.path());
    }
    void TearDown() override {
        setProgramFolder(QString());
        setTranslationTable(nullptr);
        resetState();
    }
    // Installs a fixture as the program's language file.
    void install(const char* name) {
        QFile::remove(dir.filePath("tsl_Language.dat"));
        ASSERT_TRUE(QFile::copy(fixture(name), dir.filePath("tsl_Language.dat")));
    }
    // What the language switch does: a new table, then the loading.
    void switchTo(const QString& language, int column) {
        globals().CurrentLanguage = language;
        globals().LanguageColumn = column;
        newTranslationTable();
        LoadTranslatedNames();
    }
    // Records the procedure and message of every error window shown.
    void expectReports(ScriptedPrompter& p, QStringList& procedures, int n) {
        for (int i = 0; i < n; ++i)
            p.onDialog([&procedures](QDialog& d) {
                procedures << dynamic_cast<frm_ErrMessage&>(d).lblMsg->text().section('\n', 1);
                return 0;
            });
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TranslationTest, LoaderFollowsTheRulesOfTheFile) {
    install("language_awkward.dat");
    ScriptedPrompter p;
    p.strict = true;
    bool unscripted = false;
    p.onUnscripted = [&](const QString&) { unscripted = true; };
    switchTo("french", 3);
    EXPECT_FALSE(unscripted);   // no report, no message

    const TranslationTable* table = translationTable();
    ASSERT_NE(table, nullptr);
    // Row i holds line i: header, comment and empty line stay empty.
    EXPECT_EQ(table->row(0).english, "");
    EXPECT_EQ(table->row(1).english, "");
    EXPECT_EQ(table->row(2).english, "");
    EXPECT_EQ(table->row(3).english, "Close");

    const struct {
        QString english;
        QString french;
    } cases[] = {
        {"Close", "Fermer"},                          // the line nearer the top wins
        {"Open", "\"Ouvrir\""},                       // quotes leave the English, stay in the translation
        {"Save", " Enregistrer "},                    // English trimmed, translation kept as it is
        {"  Save  ", "  Save  "},                     // the lookup does not trim
        {"close", "close"},                           // letter case counts
        {"Close ", "Close "},                         // so does a trailing blank
        {"Line one\nstill line one", "Ligne un\nencore"},   // a lone LF does not end a line
        {"Tessaly", "Tessaly"},                       // never translated
        {"-", "-"},
        {"Not in the file", "Not in the file"},
        {QString::fromUtf8("Notice"), QString::fromUtf8("Avis")},
        // A message that quotes a value: the file's line lost its quotes as
        // it loaded, and is found all the same.
        {"Asset \"xxx\" is in use.", QString::fromUtf8("L'équipement \"xxx\" est utilisé.")},
    };
    for (const auto& c : cases) EXPECT_EQ(Translate(c.english), c.french) << c.english.toStdString();
}

TEST_F(TranslationTest, LoaderReadsTheAnsiCodePage) {
    install("language_awkward.dat");
    switchTo("deutsch", 4);
    EXPECT_EQ(Translate("Close"), QString::fromUtf8("Schließen"));
    EXPECT_EQ(Translate("&Open"), QString::fromUtf8("&Öffnen"));
    switchTo("portuguese", 5);
    EXPECT_EQ(Translate("Options"), QString::fromUtf8("Opções"));
}

TEST_F(TranslationTest, EnglishTranslatesNothing) {
    install("language_awkward.dat");
    switchTo("french", 3);
    globals().CurrentLanguage = "english";
    EXPECT_EQ(Translate("Close"), "Close");
    // Loading in English does nothing at all.
    newTranslationTable();
    LoadTranslatedNames();
    EXPECT_EQ(translationTable()->size(), 1);
}

TEST_F(TranslationTest, ShortLineStopsTheLoadingWithAReport) {
    install("language_short_line.dat");
    const struct {
        const char* language;
        int column;
        const char* save;   // line 2 has three fields
        const char* open;   // line 4 lies below the line of blanks
    } cases[] = {
        {"french", 3, "Save", "Open"},      // stops at line 2
        {"italiano", 2, "Salva", "Open"},   // stops at the line of blanks (one field)
    };
    for (const auto& c : cases) {
        ScriptedPrompter p;
        QStringList reports;
        QStringList messages;
        p.onDialog([&](QDialog& d) {
            auto& w = dynamic_cast<frm_ErrMessage&>(d);
            reports << w.lblMsg->text().section('\n', 1);
            messages << w.lblDetailedMsg->text();
            return 0;
        });
        switchTo(c.language, c.column);
        EXPECT_EQ(reports, QStringList{"General.LoadTranslatedNames."}) << c.language;
        EXPECT_EQ(Translate("Save"), c.save) << c.language;
        EXPECT_EQ(Translate("Open"), c.open) << c.language;
        EXPECT_NE(Translate("Close"), "Close") << c.language;   // lines above are translated
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(TranslationTest, MissingFileWarnsAndKeepsEnglish) {
    ScriptedPrompter p;
    switchTo("french", 3);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Cannot locate language file. Continuing in English.");
    EXPECT_EQ(p.messages[0].title, "Warning");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(p.dialogTitles.isEmpty());   // no error report
    EXPECT_EQ(Translate("Close"), "Close");
}

// A language file that is no file (a named pipe, a link to /dev/zero, a
// sparse file of 1 GB, a folder) is not waited for nor read: within a
// second the warning names it and why, and the program goes on in English
// without an error window.
TEST_F(TranslationTest, ALanguageFileThatIsNoFileIsNamedAndEnglishKept) {
    for (const tsl::test::NotAFile& n : tsl::test::kNotAFiles) {
        SCOPED_TRACE(n.name);
        const QString path = dir.filePath("tsl_Language.dat");
        QDir(path).removeRecursively();
        QFile::remove(path);
        ASSERT_TRUE(tsl::test::makeNotAFile(n, path));
        ScriptedPrompter p;
        QElapsedTimer took;
        took.start();
        {
            tsl::test::PipeDeadline deadline(path, 5);
            switchTo("french", 3);
        }
        EXPECT_LT(took.elapsed(), 1000);
        ASSERT_EQ(p.messages.size(), 1u);
        EXPECT_EQ(p.messages[0].text,
                  tsl::test::notReadSentence(n, path, 16 * 1024 * 1024) + QStringLiteral("\r\nContinuing in English."));
        EXPECT_EQ(p.messages[0].title, "Warning");
        EXPECT_EQ(p.messages[0].icon, MsgIcon::Critical);
        EXPECT_TRUE(p.dialogTitles.isEmpty());   // no error report
        EXPECT_EQ(Translate("Close"), "Close");
    }
}

TEST_F(TranslationTest, LineEndsOfTheFileItself) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* close;   // Translate("Close")
        const char* open;    // Translate("Open")
    } cases[] = {
        // Saved with LF alone, as editors on this platform save it.
        {"LF", "English\tes\tit\tfr\tde\tpt\n*** comment\nClose\tes\tit\tFermer\tde\tpt\nOpen\tes\tit\tOuvrir\tde\tpt\n",
         "Fermer", "Ouvrir"},
        {"LF, last line unended", "English\tes\tit\tfr\tde\tpt\nClose\tes\tit\tFermer\tde\tpt", "Fermer", "Open"},
        // With CR LF a lone LF stays inside its line.
        {"CR LF", "English\tes\tit\tfr\tde\tpt\r\nClose\nOpen\tes\tit\tFermer\nOuvrir\tde\tpt\r\n", "Close", "Open"},
    };
    for (const auto& c : cases) {
        QFile f(dir.filePath("tsl_Language.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        ScriptedPrompter p;
        switchTo("french", 3);
        EXPECT_TRUE(p.messages.empty()) << c.name;
        EXPECT_TRUE(p.dialogTitles.isEmpty()) << c.name;
        EXPECT_EQ(Translate("Close"), c.close) << c.name;
        EXPECT_EQ(Translate("Open"), c.open) << c.name;
    }
    EXPECT_EQ(Translate("Close\nOpen"), "Fermer\nOuvrir");   // the CR LF file's one line
}

TEST_F(TranslationTest, AFileThatYieldsNoLineSaysSo) {
    for (const QByteArray bytes : {QByteArray(), QByteArray("English\tes\tit\tfr\tde\tpt\r\n"),
                                   QByteArray("English\tes\tit\tfr\tde\tpt\n*** only a comment\n\n")}) {
        QFile f(dir.filePath("tsl_Language.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ScriptedPrompter p;
        switchTo("french", 3);
        ASSERT_EQ(p.messages.size(), 1u) << bytes.constData();
        EXPECT_EQ(p.messages[0].text, "The language file holds no translations. Continuing in English.");
        EXPECT_EQ(p.messages[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(p.dialogTitles.isEmpty());   // no error report
    }
}

TEST_F(TranslationTest, WithoutATableEveryTextStaysEnglish) {
    install("language_awkward.dat");
    switchTo("french", 3);
    resetState();   // a fresh start has no table
    EXPECT_EQ(translationTable(), nullptr);
    globals().CurrentLanguage = "french";
    EXPECT_EQ(Translate("Close"), "Close");
}

TEST_F(TranslationTest, FileOfMoreThan32768LinesLoadsNothing) {
    QFile f(dir.filePath("tsl_Language.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("English\tes\tit\tfr\tde\tpt\r\n");
    for (int i = 0; i < 32768; ++i) f.write("Close\tes\tit\tFermer\tde\tpt\r\n");
    f.close();
    ScriptedPrompter p;
    QStringList reports;
    expectReports(p, reports, 1);
    switchTo("french", 3);
    EXPECT_EQ(reports, QStringList{"General.LoadTranslatedNames."});
    EXPECT_EQ(translationTable()->size(), 1);
    EXPECT_EQ(Translate("Close"), "Close");
}

// --- Windows ---------------------------------------------------------------

namespace {

struct SampleWindow {
    QDialog window;
    QLabel* save = new QLabel("Save ", &window);
    QLabel* unknown = new QLabel(" Unknown ", &window);
    QLabel* picture = new QLabel(&window);
    QPushButton* close = new QPushButton("Close", &window);
    QGroupBox* frame = new QGroupBox("Frame", &window);
    QCheckBox* check = new QCheckBox("Check me", frame);
    QRadioButton* choice = new QRadioButton("Choice", frame);
    QLineEdit* edit = new QLineEdit("Close", &window);
    QMenuBar* menuBar = new QMenuBar(&window);
    QMenu* file = menuBar->addMenu("File");
    QAction* open = file->addAction("&Open");
    QAction* separator = file->addSeparator();
    QAction* dash = file->addAction("-");
    QAction* notFound = file->addAction("Options ");
    QTabWidget* tabs = new QTabWidget(&window);
    QToolBar* toolBar = new QToolBar(&window);
    QAction* toolOpen = toolBar->addAction("Close");

    SampleWindow() {
        window.setWindowTitle("Options");
        close->setToolTip("Tool tip text");
        save->setToolTip("Not in the file");
        QPixmap pm(8, 8);
        pm.fill(Qt::red);
        picture->setPixmap(pm);
        tabs->addTab(new QWidget, "Tab one");
        tabs->setTabToolTip(0, "Tab one");
        tabs->addTab(new QWidget, "Tessaly");
        QFont big = save->font();
        big.setPointSize(24);
        big.setBold(true);
        save->setFont(big);
    }
};

} // namespace

TEST_F(TranslationTest, WindowIsTranslatedControlByControl) {
    install("language_awkward.dat");
    switchTo("french", 3);
    SampleWindow w;
    const QFont font = w.save->font();
    TranslateFormToLocal(&w.window);

    EXPECT_EQ(w.window.windowTitle(), "Options FR");
    EXPECT_EQ(w.save->text(), " Enregistrer ");       // caption trimmed before the lookup
    EXPECT_EQ(w.save->toolTip(), "Not in the file");   // tool tip not found: unchanged
    EXPECT_EQ(w.unknown->text(), "Unknown");          // not found: loses its blanks
    EXPECT_FALSE(w.picture->pixmap().isNull());       // a picture stays a picture
    EXPECT_EQ(w.close->text(), "Fermer");
    EXPECT_EQ(w.close->toolTip(), "Info-bulle");
    EXPECT_EQ(w.frame->title(), "Cadre");
    EXPECT_EQ(w.check->text(), "Cochez");
    EXPECT_EQ(w.choice->text(), "Choix");
    EXPECT_EQ(w.edit->text(), "Close");               // not a caption
    EXPECT_EQ(w.file->title(), "Fichier");
    EXPECT_EQ(w.open->text(), "&Ouvrir");
    EXPECT_EQ(w.dash->text(), "Tiret");               // menu captions have no exceptions
    EXPECT_TRUE(w.separator->isSeparator());
    EXPECT_EQ(w.notFound->text(), "Options ");        // menu captions are looked up untrimmed
    EXPECT_EQ(w.tabs->tabText(0), "Onglet un");
    EXPECT_EQ(w.tabs->tabToolTip(0), "Onglet un");
    EXPECT_EQ(w.tabs->tabText(1), "Tessaly");
    EXPECT_EQ(w.toolOpen->text(), "Close");           // tool bars are not translated
    // Controls keep their designed face, size and weight.
    EXPECT_EQ(w.save->font(), font);
}

TEST_F(TranslationTest, CaptionsAreFoundWhateverTheirAmpersands) {
    QFile f(dir.filePath("tsl_Language.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tsl::platform::toAnsi(QString::fromUtf8(
        "English\tes\tit\tfr\tde\tpt\r\n"
        "Create / Edit Datasheets && Reports\tes\tit\tCréer / modifier fiches && rapports\tde\tpt\r\n"
        "&Delete Note\tes\tit\t&Supprimer la note\tde\tpt\r\n"
        "Cancel\tes\tit\tAnnuler\tde\tpt\r\n"
        "Save && Close\tes\tit\tEnregistrer et fermer\tde\tpt\r\n"
        "Save & Close\tes\tit\tSauver & fermer\tde\tpt\r\n")));
    f.close();
    switchTo("french", 3);
    const struct {
        const char* english;
        const char* french;
    } cases[] = {
        {"Create / Edit Datasheets && Reports", "Créer / modifier fiches && rapports"},
        {"Create / Edit Datasheets & Reports", "Créer / modifier fiches && rapports"},   // the text a label shows
        {"Delete Note", "&Supprimer la note"},
        {"&Delete Note", "&Supprimer la note"},
        {"&Cancel", "Annuler"},
        {"Save & Close", "Sauver & fermer"},   // an exact line comes first
        {"Delete  Note", "Delete  Note"},      // only ampersands are passed over
        {"&", "&"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translate(QString::fromUtf8(c.english)), QString::fromUtf8(c.french)) << c.english;

    // A label shows its text as it stands, a button as a caption.
    QDialog window;
    auto* label = new QLabel("Create / Edit Datasheets & Reports", &window);
    auto* note = new QLabel("Delete Note", &window);
    auto* button = new QPushButton("Delete Note", &window);
    auto* cancel = new QPushButton("&Cancel", &window);
    TranslateFormToLocal(&window);
    EXPECT_EQ(label->text(), QString::fromUtf8("Créer / modifier fiches & rapports"));
    EXPECT_EQ(note->text(), "Supprimer la note");
    EXPECT_EQ(button->text(), "&Supprimer la note");
    EXPECT_EQ(cancel->text(), "Annuler");
}

TEST_F(TranslationTest, WindowStaysAsDesignedInEnglishOrWithoutTable) {
    install("language_awkward.dat");
    for (bool english : {true, false}) {
        if (english) {
            switchTo("french", 3);
            globals().CurrentLanguage = "english";
        } else {
            setTranslationTable(nullptr);
            globals().CurrentLanguage = "french";
        }
        SampleWindow w;
        TranslateFormToLocal(&w.window);
        EXPECT_EQ(w.window.windowTitle(), "Options");
        EXPECT_EQ(w.save->text(), "Save ");
        EXPECT_EQ(w.unknown->text(), " Unknown ");
        EXPECT_EQ(w.file->title(), "File");
        EXPECT_EQ(w.tabs->tabText(0), "Tab one");
    }
}

TEST_F(TranslationTest, MessageBoxTranslatesPromptAndTitle) {
    install("language_awkward.dat");
    switchTo("french", 3);
    ScriptedPrompter p;
    sMsgBox("Please enter a value.", 48, "Notice");
    sMsgBox("Close", 0, "");
    sMsgBox("Close", 64, "Blank title");   // translates to an empty title
    sMsgBox("Close", 16, "Tessaly");
    ASSERT_EQ(p.messages.size(), 4u);
    EXPECT_EQ(p.messages[0].text, "Veuillez saisir une valeur.");
    EXPECT_EQ(p.messages[0].title, "Avis");
    EXPECT_EQ(p.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(p.messages[0].buttons, tsl::platform::MsgButtons::OK);
    EXPECT_EQ(p.messages[1].title, "Tessaly");
    EXPECT_EQ(p.messages[1].icon, MsgIcon::None);
    EXPECT_EQ(p.messages[2].title, "Tessaly");
    EXPECT_EQ(p.messages[2].icon, MsgIcon::Information);
    EXPECT_EQ(p.messages[3].title, "Tessaly");
    EXPECT_EQ(p.messages[3].icon, MsgIcon::Critical);
}

// The installed language file: every line other helpers append must keep
// the file's form, or the loading stops at it for some language.
TEST_F(TranslationTest, InstalledLanguageFileIsWellFormed) {
    setProgramFolder(QString());
    const QString path = programFile("tsl_Language.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << "line " << i << " does not end with CR LF";
    const QStringList text = tsl::platform::fromAnsi(bytes).split("\r\n");
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QString& line = text[i];
        if (line.isEmpty() || line.startsWith("***")) continue;
        EXPECT_GE(line.split('\t').size(), 6) << "line " << i << ": " << line.toStdString();
        // Non-ASCII bytes that decode as UTF-8 were written in the wrong code page.
        const QByteArray raw = tsl::platform::toAnsi(line);
        bool ascii = true;
        for (char c : raw) ascii = ascii && uchar(c) < 128;
        if (!ascii) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            (void)QString(utf8(raw));
            EXPECT_TRUE(utf8.hasError()) << "line " << i << " is UTF-8, not Windows-1252";
        }
    }
    // Each language loads the whole file without a report.
    for (const auto& [language, column] : {std::pair{"español", 1}, {"italiano", 2}, {"french", 3},
                                           {"deutsch", 4}, {"portuguese", 5}}) {
        setProgramFolder(QFileInfo(path).absolutePath());
        ScriptedPrompter p;
        switchTo(QString::fromUtf8(language), column);
        EXPECT_TRUE(p.dialogTitles.isEmpty()) << language;
        EXPECT_TRUE(p.messages.empty()) << language;
        EXPECT_NE(Translate("Error Information"), "Error Information") << language;
    }
}

// The installed language file names the unit under test in each language's
// own words (as "Clear UUT list" does), the reading column's caption too.
TEST_F(TranslationTest, InstalledLanguageFileNamesTheUnitUnderTestInEachLanguage) {
    setProgramFolder(QString());
    QFile f(programFile("tsl_Language.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList text = tsl::platform::fromAnsi(f.readAll()).split("\r\n");
    int lines = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QStringList fields = text[i].split('\t');
        if (text[i].startsWith("***") || fields.size() < 6 || !fields[0].contains("UUT")) continue;
        ++lines;
        for (int c = 1; c < 6; ++c)
            EXPECT_FALSE(fields[c].contains("UUT")) << "line " << i << ", column " << c << ": "
                                                    << fields[c].toStdString();
    }
    EXPECT_GE(lines, 5);
}
