#include "core/translation.h"

#include "core/errors.h"
#include "core/state.h"
#include "platform/codepage.h"
#include "platform/display_locale.h"
#include "platform/outside_file.h"
#include "platform/prompter.h"
#include "platform/ui_text.h"

#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QXmlStreamReader>


namespace tsl::core {

using platform::Failure;

namespace {

QString g_programFolder;
// The language file holds some thousands of lines: far below this.
constexpr qint64 kLanguageFileBound = 16 * 1024 * 1024;
std::unique_ptr<TranslationTable> g_table;

bool isEnglish() { return globals().CurrentLanguage == QLatin1String("english"); }


// Hourglass while the file loads; restored on every path.
class WaitCursor {
public:
    WaitCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            active_ = true;
        }
        QCoreApplication::processEvents();
    }
    ~WaitCursor() {
        if (active_) QGuiApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
    }

private:
    bool active_ = false;
};

} // namespace

// --- The table ---------------------------------------------------------------

void TranslationTable::resize(qsizetype rows) {
    rows_ = QList<Row>(rows);
    indexed_ = false;
}

void TranslationTable::set(qsizetype i, const QString& english, const QString& local) {
    rows_[i] = Row{english, local};
    indexed_ = false;
}

void TranslationTable::buildIndex() const {
    index_.clear();
    keyIndex_.clear();
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const QString& english = rows_.at(i).english;
        if (!index_.contains(english)) index_.insert(english, i);
        if (english.contains(QLatin1Char('&'))) {
            const QString key = ampersandKey(english);
            if (!keyIndex_.contains(key)) keyIndex_.insert(key, i);
        }
    }
    indexed_ = true;
}

const TranslationTable::Row* TranslationTable::findRow(const QString& english) const {
    if (!indexed_) buildIndex();
    auto it = index_.constFind(english);
    if (it != index_.constEnd()) return &rows_.at(*it);
    // The language file writes a caption as the window's designer did
    // ("Datasheets && Reports", "&Open"); a control may hold it otherwise.
    const QString key = ampersandKey(english);
    it = keyIndex_.constFind(key);
    if (it == keyIndex_.constEnd()) it = index_.constFind(key);
    return it == index_.constEnd() || key.isEmpty() ? nullptr : &rows_.at(*it);
}

const QString* TranslationTable::find(const QString& english) const {
    const Row* row = findRow(english);
    return row ? &row->local : nullptr;
}

QString TranslationTable::ampersandKey(const QString& text) {
    QString key = text;
    key.remove(QLatin1Char('&'));
    return key;
}

QString TranslationTable::shownText(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == QLatin1Char('&') && i + 1 < caption.size() && caption.at(i + 1) != QLatin1Char(' ')) {
            out += caption.at(++i);   // "&&" gives "&"; "&x" gives "x"
            continue;
        }
        out += c;
    }
    return out;
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

TranslationTable* translationTable() { return g_table.get(); }
void setTranslationTable(std::unique_ptr<TranslationTable> table) { g_table = std::move(table); }
void newTranslationTable() { g_table = std::make_unique<TranslationTable>(1); }

// --- Program folder ----------------------------------------------------------

QString ProgramFolder() {
    if (!g_programFolder.isEmpty()) return g_programFolder;
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

QString programFile(const QString& name) {
    const QString own = QDir(ProgramFolder()).filePath(name);
    if (QFileInfo::exists(own) || !g_programFolder.isEmpty()) return own;
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/tessaly/") + name);
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : own;
}

void setProgramFolder(const QString& folder) { g_programFolder = folder; }

// --- Translate ---------------------------------------------------------------

namespace {
// The platform's own windows (the word-processor control and its dialogs)
// show their texts in the user's language too.
[[maybe_unused]] const bool platformTextsTranslated = (platform::setTextTranslator(&Translate), true);
} // namespace

QString Translate(const QString& text) {
    try {
        if (isEnglish() || text == QLatin1String("Tessaly") || text == QLatin1String("-")) return text;
        const TranslationTable* table = translationTable();
        if (!table) return text;
        const QString* found = table->find(text);
        // The file's English texts lose their double quotes as they load (a
        // spreadsheet quotes a field that holds one): a text that names a
        // value between quotes is found without them.
        if (!found && text.contains(QLatin1Char('"'))) found = table->find(QString(text).remove(QLatin1Char('"')));
        return found ? *found : text;
    } catch (...) {
        reportCurrentError(QStringLiteral("Tessaly.General.Translate."),
                           QStringLiteral("TranslatiOn Error      "));
        return QString();
    }
}

// --- LoadTranslatedNames -----------------------------------------------------

void LoadTranslatedNames() {
    if (isEnglish()) return;
    const QString path = programFile(QStringLiteral("tsl_Language.dat"));
    // Read only as a regular file of a bounded size, without waiting: a
    // named pipe, a device or a huge file under its name is said, and the
    // program goes on in English.
    const platform::OutsideRead read = platform::readOutsideFile(path, kLanguageFileBound);
    if (read.end == platform::OutsideRead::End::Missing) {
        sMsgBox(QStringLiteral("Cannot locate language file. Continuing in English."), 16,
                QStringLiteral("Warning"));
        return;
    }
    if (read.end == platform::OutsideRead::End::NotAFile || read.end == platform::OutsideRead::End::TooLarge) {
        platform::prompter().message({platform::outsideReadRefusal(path, read) + QStringLiteral("\r\n") +
                                          QStringLiteral("Continuing in English."),
                                      QStringLiteral("Warning"), platform::MsgIcon::Critical, platform::MsgButtons::OK});
        return;
    }
    bool empty = false;
    try {
        WaitCursor wait;
        if (read.end != platform::OutsideRead::End::Read)
            throw Failure(platform::ErrFileAccess, QStringLiteral("Path/File access error: ") + path);
        // Lines end with CR LF, and a lone LF then stays inside its line. A
        // file that holds no CR LF at all was saved with LF line ends (as
        // editors on this platform save it): its LFs end the lines.
        const QString text = platform::fromAnsi(read.bytes);
        const QString eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const QStringList lines = text.split(eol);
        if (lines.size() > 32768) throw Failure(platform::ErrOverflow, QStringLiteral("Overflow"));
        if (!g_table) newTranslationTable();
        TranslationTable& table = *g_table;
        table.resize(lines.size());
        const int column = globals().LanguageColumn;
        qsizetype loaded = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (line.isEmpty() || line.startsWith(QLatin1String("***"))) continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (column < 0 || column >= fields.size())
                throw Failure(platform::ErrOutOfRange,
                              QStringLiteral("Subscript out of range (line %1)").arg(i));
            QString english = trimBlanks(fields.at(0));
            english.remove(QLatin1Char('"'));
            table.set(i, english, fields.at(column));
            ++loaded;
        }
        empty = loaded == 0;
    } catch (...) {
        reportCurrentError(QStringLiteral("General.LoadTranslatedNames."),
                           QStringLiteral("Translate file corrupted"));
    }
    // A file that yields no line would leave the program in English without
    // a word.
    if (empty)
        sMsgBox(QStringLiteral("The language file holds no translations. Continuing in English."), 48,
                QStringLiteral("Warning"));
}

// --- Qt's own texts -------------------------------------------------------------

namespace {
QPointer<QTranslator> g_qtTranslator;
QPointer<QTranslator> g_ownCatalogue;
QPointer<QTranslator> g_ownQtTexts;

// A catalogue of Qt's own texts in Qt's translation format (.ts) that the
// program ships: where the distribution's catalogue of a language is of
// another country (Qt's Portuguese is Brazilian), the program's own
// catalogue of the texts its dialogs show goes before it.
class TsCatalogue : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool read(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        QXmlStreamReader xml(&file);
        QString context, source, translation;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            const auto name = xml.name();
            if (name == QLatin1String("name")) context = xml.readElementText();
            else if (name == QLatin1String("message")) source.clear(), translation.clear();
            else if (name == QLatin1String("source")) source = xml.readElementText();
            else if (name == QLatin1String("translation")) {
                translation = xml.readElementText();
                if (!context.isEmpty() && !source.isEmpty() && !translation.isEmpty())
                    texts_.insert(context + QChar(0) + source, translation);
            }
        }
        return !xml.hasError() && !texts_.isEmpty();
    }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (!context || !sourceText) return {};
        return texts_.value(QString::fromUtf8(context) + QChar(0) + QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    QHash<QString, QString> texts_;
};

// Texts of Qt's file dialog that Qt's translation of a language may lack
// (the type "Folder" of its file list, which Qt's French leaves in English):
// the language file gives them, before Qt's own translation is asked.
class LanguageFileQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        const TranslationTable* table = translationTable();
        const QString* found = table ? table->find(QString::fromUtf8(sourceText)) : nullptr;
        return found ? *found : QString();
    }
    bool isEmpty() const override { return false; }
};
} // namespace

void loadQtTranslations() {
    {
        const QString language = globals().CurrentLanguage.toLower();
        // Dates in windows take the month names of the same language.
        static const struct {
            const char* language;
            QLocale::Language locale;
        } names[] = {{"español", QLocale::Spanish}, {"italiano", QLocale::Italian}, {"french", QLocale::French},
                     {"deutsch", QLocale::German},  {"portuguese", QLocale::Portuguese}, {"czek", QLocale::Czech}};
        QLocale::Language dates = QLocale::AnyLanguage;
        for (const auto& n : names)
            if (language == QString::fromUtf8(n.language)) dates = n.locale;
        platform::setDisplayLanguage(dates);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    for (QPointer<QTranslator>* kept : {&g_qtTranslator, &g_ownCatalogue, &g_ownQtTexts}) {
        if (*kept) {
            QCoreApplication::removeTranslator(*kept);
            delete kept->data();
        }
    }
    // Qt's file of each language, and before it the program's own catalogue
    // of the language: the Alt letters of Qt's printer and page set-up
    // dialogs (each caption a letter of its own, Cancel and OK the letters
    // of the program's own boxes), and for Portuguese, which Qt translates
    // for Brazil, the European words of the dialogs the program shows.
    static const struct {
        const char* language;
        const char* file;   // nullptr: Qt's own English
        const char* own;
    } files[] = {{"english", nullptr, "qtbase_en.ts"},        {"español", "qtbase_es", "qtbase_es.ts"},
                 {"italiano", "qtbase_it", "qtbase_it.ts"},   {"french", "qtbase_fr", "qtbase_fr.ts"},
                 {"deutsch", "qtbase_de", "qtbase_de.ts"},    {"portuguese", "qtbase_pt_BR", "qtbase_pt_PT.ts"},
                 {"czek", "qtbase_cs", nullptr}};
    const QString language = globals().CurrentLanguage.toLower();
    for (const auto& f : files) {
        if (language != QString::fromUtf8(f.language)) continue;
        if (f.file) {
            auto* t = new QTranslator(app);
            if (t->load(QString::fromLatin1(f.file), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                QCoreApplication::installTranslator(t);
                g_qtTranslator = t;
            } else {
                delete t;
            }
        }
        if (f.own) {
            auto* own = new TsCatalogue(app);
            if (own->read(programFile(QString::fromLatin1(f.own)))) {
                QCoreApplication::installTranslator(own);
                g_ownCatalogue = own;
            } else {
                delete own;
            }
        }
        // Installed last, so asked first.
        if (!isEnglish()) {
            g_ownQtTexts = new LanguageFileQtTexts(app);
            QCoreApplication::installTranslator(g_ownQtTexts);
        }
    }
}

// --- sMsgBox -------------------------------------------------------------------

void sMsgBox(const QString& prompt, int buttons, const QString& title) {
    try {
        platform::MessageRequest r;
        r.text = Translate(prompt);
        r.title = Translate(title);
        if (r.title.isEmpty()) r.title = QStringLiteral("Tessaly");
        switch (buttons & 0x70) {
        case 16: r.icon = platform::MsgIcon::Critical; break;
        case 32: r.icon = platform::MsgIcon::Question; break;
        case 48: r.icon = platform::MsgIcon::Exclamation; break;
        case 64: r.icon = platform::MsgIcon::Information; break;
        default: r.icon = platform::MsgIcon::None; break;
        }
        switch (buttons & 0x7) {
        case 1: r.buttons = platform::MsgButtons::OKCancel; break;
        case 2: r.buttons = platform::MsgButtons::AbortRetryIgnore; break;
        case 3: r.buttons = platform::MsgButtons::YesNoCancel; break;
        case 4: r.buttons = platform::MsgButtons::YesNo; break;
        case 5: r.buttons = platform::MsgButtons::RetryCancel; break;
        default: r.buttons = platform::MsgButtons::OK; break;
        }
        r.defaultButton = (buttons >> 8) & 0x3;
        platform::prompter().message(r);
    } catch (...) {
        reportCurrentError(QStringLiteral("Tessaly.General.sMsgBox."));
    }
}

} // namespace tsl::core
