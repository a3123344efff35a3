#pragma once
// Translation of the user interface: the table loaded from the language file
// "tsl_Language.dat", the lookup of one English text and the message box
// whose texts are translated. (A whole window is translated when it loads by
// TranslateFormToLocal, core/ui/form_translation.h.)
//
// The language file is Windows-1252 text, lines ended by CR LF (or by LF in
// a file without any CR LF), fields separated by TAB: English, Spanish, Italian, French, German, Portuguese.
// Line 0 is a header; lines beginning "***" are comments.
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace tsl::core {

// The loaded language file: row i holds line i of the file (the English text
// and the translation in the column of the current language); the rows of
// the header, of comments and of empty lines stay empty.
class TranslationTable {
public:
    struct Row {
        QString english;
        QString local;
    };
    explicit TranslationTable(qsizetype rows = 1) : rows_(rows) {}

    qsizetype size() const { return rows_.size(); }
    const Row& row(qsizetype i) const { return rows_.at(i); }
    void resize(qsizetype rows);
    void set(qsizetype i, const QString& english, const QString& local);
    // The translation of the first row whose English text equals `english`
    // exactly (letter case and blanks count), else of the first row whose
    // English text differs from it only in its ampersands (a mnemonic "&x",
    // a doubled "&&" for one shown "&"); nullptr when none.
    const QString* find(const QString& english) const;
    // The row that find() takes; nullptr when none.
    const Row* findRow(const QString& english) const;

    // A text without its ampersands: the key of the second lookup.
    static QString ampersandKey(const QString& text);
    // A caption as a control without mnemonics shows it: "&&" is one "&",
    // the "&" of a mnemonic goes.
    static QString shownText(const QString& caption);

private:
    void buildIndex() const;
    QList<Row> rows_;
    mutable QHash<QString, qsizetype> index_;      // first row of each English text
    mutable QHash<QString, qsizetype> keyIndex_;   // first row of each English text without ampersands
    mutable bool indexed_ = false;
};

// The folder of the program's own files (the language file, reports, help):
// the folder of the executable, or the installed data folder next to it
// ("../share/tessaly") when the file is not there. Tests may point it
// elsewhere with setProgramFolder (empty restores the default).
QString ProgramFolder();
QString programFile(const QString& name);
void setProgramFolder(const QString& folder);

// The current table; nullptr while no language file has been loaded.
TranslationTable* translationTable();
// Replaces the table (the language switch creates a new one of one empty row
// before it loads the file); nullptr removes it.
void setTranslationTable(std::unique_ptr<TranslationTable> table);
// A new table of one empty row, as the language switch makes before loading.
void newTranslationTable();

// The text without the blanks around it, in the sense of the old string
// functions: spaces only (tabs and line breaks stay).
QString trimBlanks(const QString& s);

// The text in the current language: unchanged in English, for "Tessaly" and
// "-", without a table, or when the table has no entry for it.
QString Translate(const QString& text);

// Loads "tsl_Language.dat" from the program's folder into the current table
// for LanguageColumn. A missing file, or one that yields no line, gives a
// warning box; a line with too few fields stops the loading with a
// "Translate file corrupted" report.
void LoadTranslatedNames();

// Qt's own texts (the standard buttons of message boxes, Yes, No and Cancel,
// and the other texts of Qt's dialogs) in the current language, from Qt's
// translation of that language as the distribution installs it; it replaces
// the one loaded before. Without such a file Qt's texts stay in English. The
// texts of Qt's file dialog that Qt's translation lacks (the type "Folder" of
// its list) come from the language file. The program's own catalogue of each
// language ("qtbase_en.ts", "qtbase_de.ts", ..., Qt's .ts form, in the
// program's folder) is asked before Qt's: it gives every caption of Qt's
// printer and page set-up dialogs an Alt letter of its own, and Cancel and
// OK their letters; in Portuguese ("qtbase_pt_PT.ts") it also says the
// texts of the dialogs the program shows in European words, where Qt's
// catalogue is Brazilian.
void loadQtTranslations();

// A message box with OK only; prompt and title pass through Translate and an
// empty title becomes "Tessaly". `buttons` is the old style value: the icon
// 16 stop, 32 question, 48 exclamation, 64 information, plus the buttons in
// its low bits; the answer is discarded.
void sMsgBox(const QString& prompt, int buttons, const QString& title);

} // namespace tsl::core
