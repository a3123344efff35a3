// One word for one thing in each language: the language file holds to the
// glossary of docs/glossary.md. A line whose English names a thing of the
// glossary may not say it, in any language, with one of the variants the
// glossary forbids for that language (inflected forms and compounds
// included: the variants are stems matched anywhere in the translation).
#include "platform/codepage.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const char* const kLanguages[] = {"Spanish", "Italian", "French", "German", "Portuguese"};   // columns 1 to 5

struct Thing {
    QList<QRegularExpression> english;
    QList<QRegularExpression> forbidden[5];   // per language column - 1
};

struct Glossary {
    QMap<QString, Thing> things;
    QStringList faults;   // what in the file could not be read
};

QRegularExpression pattern(const QString& text) {
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
}

// The cells of a table row; "\|" stays inside its cell as "|".
QStringList cells(const QString& row) {
    QStringList out;
    QString cell;
    for (qsizetype i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            out << cell.trimmed();
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return out;
}

// The patterns written between backticks in a cell.
QList<QRegularExpression> patterns(const QString& cell, const QString& where, QStringList& faults) {
    QList<QRegularExpression> out;
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    for (auto m = quoted.globalMatch(cell); m.hasNext();) {
        QRegularExpression p = pattern(m.next().captured(1));
        if (!p.isValid()) faults << where + ": " + p.pattern() + ": " + p.errorString();
        out << p;
    }
    return out;
}

Glossary readGlossary(const QString& markdown) {
    Glossary g;
    int section = -2;   // -1: Things; 0..4: a language; -2: elsewhere
    QMap<QString, int> rowsOf[5];
    for (const QString& line : markdown.split('\n')) {
        if (line.startsWith(QLatin1String("## "))) {
            const QString title = line.mid(3).trimmed();
            section = title == QLatin1String("Things") ? -1 : -2;
            for (int l = 0; l < 5; ++l)
                if (title == QLatin1String(kLanguages[l])) section = l;
            continue;
        }
        if (section == -2 || !line.startsWith('|') || line.startsWith(QLatin1String("|---"))) continue;
        const QStringList c = cells(line);
        if (c.size() < 2 || c[0] == QLatin1String("Thing")) continue;
        if (section == -1) {
            g.things[c[0]].english = patterns(c[1], c[0], g.faults);
            if (g.things[c[0]].english.isEmpty()) g.faults << c[0] + ": no English pattern";
        } else if (c.size() >= 3) {
            if (!g.things.contains(c[0])) g.faults << QString::fromLatin1(kLanguages[section]) + ": unknown thing " + c[0];
            g.things[c[0]].forbidden[section] = patterns(c[2], c[0], g.faults);
            ++rowsOf[section][c[0]];
        }
    }
    for (int l = 0; l < 5; ++l)
        for (auto it = g.things.cbegin(); it != g.things.cend(); ++it)
            if (rowsOf[l].value(it.key()) != 1)
                g.faults << QString::fromLatin1(kLanguages[l]) + ": no single row for " + it.key();
    return g;
}

// The variants of `translation` (language column 1..5) that the glossary
// forbids for a thing the English names: "thing: variant" each.
QStringList variantsIn(const Glossary& g, const QString& englishText, const QString& translation, int column) {
    QStringList found;
    const QString english = QString(englishText).remove('&');
    const QString local = QString(translation).remove('&');
    for (auto it = g.things.cbegin(); it != g.things.cend(); ++it) {
        bool named = false;
        for (const QRegularExpression& e : it->english) named = named || e.match(english).hasMatch();
        if (!named) continue;
        for (const QRegularExpression& v : it->forbidden[column - 1]) {
            const QRegularExpressionMatch m = v.match(local);
            if (m.hasMatch()) found << it.key() + ": \"" + m.captured(0) + "\" (" + v.pattern() + ")";
        }
    }
    return found;
}

QString readText(const QString& path, bool ansi) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return ansi ? tsl::platform::fromAnsi(bytes) : QString::fromUtf8(bytes);
}

const Glossary& glossary() {
    static const Glossary g = readGlossary(readText(QStringLiteral(TESSALY_SOURCE_DIR "/docs/glossary.md"), false));
    return g;
}

} // namespace

// The glossary reads whole: every thing has its English pattern and one row
// in each language, and every pattern is a valid expression.
TEST(GlossaryTest, GlossaryReadsWhole) {
    const Glossary& g = glossary();
    EXPECT_TRUE(g.faults.isEmpty()) << g.faults.join('\n').toStdString();
    for (const char* thing : {"datasheet", "asset", "unit under test", "as found", "as left", "hibernate", "resume",
                              "standard", "step", "reading", "limit", "resolution", "calibration", "certificate",
                              "view", "instructions", "approval", "segregation", "item", "designer", "Tools menu"})
        EXPECT_TRUE(g.things.contains(QString::fromLatin1(thing))) << thing;
}

// The check catches a variant in its inflected forms and inside compounds,
// and leaves alone the glossary's own word and a line about another thing.
TEST(GlossaryTest, CatchesVariantsInInflectionsAndCompounds) {
    struct Case {
        const char* english;
        int column;
        const char* translation;
        const char* thing;   // nullptr: nothing to find
    };
    const Case cases[] = {
        {"Is this the \"As-Left\" calibration?", 4, "Ist dies die Kalibrierung \"Wie verlassen\"?", "as left"},
        {"Is this the \"As-Left\" calibration?", 4, "Ist dies die Kalibrierung \"Hinterlassen\"?", nullptr},
        {"Asset number", 4, "Prüfmittelnummer", "asset"},
        {"The previous calibration of asset", 4, "Die vorherige Kalibrierung des Prüfmittels", "asset"},
        {"Datasheet Name", 3, "Nom de la fiche de données", "datasheet"},
        {"Datasheets:", 3, "Fiches de données :", "datasheet"},
        {"Datasheet Name", 3, "Nom de la fiche technique", nullptr},
        {"Assets:", 2, "Strumenti:", "asset"},
        {"Assets:", 2, "Beni:", "asset"},
        {"Assets:", 2, "Cespiti:", nullptr},
        {"Hibernate this incomplete calibration?", 2, "Ibernare questa taratura incompleta?", "hibernate"},
        {"There are xxx calibrations in hibernation", 4, "Es gibt xxx ruhende Kalibrierungen", "hibernate"},
        {"The upper limit for test", 4, "Die Obergrenze für Test", "limit"},
        {"The upper limit for test", 4, "Der obere Grenzwert für Test", nullptr},
        {"Clear UUT list", 1, "Vaciar la lista de unidades", "unit under test"},
        // The "Standard" type of a datasheet is not a calibration standard.
        {"Standard", 1, "Estándar", nullptr},
        {"Delete standard xxx from list?", 1, "¿Quitar el estándar xxx de la lista?", "standard"},
        // "Item" names the unit under test, and in the asset prompt and the
        // viewer the asset; never a neutral word.
        {"Items to be calibrated...", 4, "Zu kalibrierende Geräte...", "unit under test"},
        {"Items to be calibrated...", 4, "Zu kalibrierende Prüflinge...", nullptr},
        {"Calibrate one or more items", 2, "Tarare uno o più elementi", "item"},
        {"Calibrate one or more items", 5, "Calibrar um ou mais itens", "item"},
        {"Item is clean and undamaged", 3, "L'instrument est propre et intact", "unit under test"},
        {"Calibrate Instruments", 4, "Instrumente kalibrieren", "unit under test"},
        {"Select item...", 4, "Element wählen...", "item"},
        {"Select item...", 2, "Selezionare lo strumento...", "asset"},
        {"Select item...", 4, "Gerät wählen...", nullptr},
        {"This item does not have any calibration records.", 5, "Este item não tem registos de calibração.", "item"},
        {"This item does not have any calibration records.", 5, "Este ativo não tem registos de calibração.", nullptr},
        // The kind of unit a datasheet is for keeps "instrument".
        {"UUT is a Measurement instrument (e.g. dmm)", 3, "L'appareil est un instrument de mesure (ex. multimètre)",
         nullptr},
        // One name for the designer; the Italian Tools menu is not the units.
        {"&Designers", 5, "&Criadores", "designer"},
        {"Datasheet Designer", 2, "Progettazione schede dati", "designer"},
        {"Datasheet Designer", 2, "Editor schede dati", nullptr},
        {"&Tools", 2, "Str&umenti", "Tools menu"},
        // A line of another thing may use the word.
        {"An administrator sets this limit with report_row_limit in the section [startup] of quorvin.ini.", 4,
         "Ein Administrator legt diese Grenze mit report_row_limit fest.", nullptr},
    };
    for (const Case& c : cases) {
        const QStringList found = variantsIn(glossary(), QString::fromUtf8(c.english), QString::fromUtf8(c.translation), c.column);
        SCOPED_TRACE(c.translation);
        if (!c.thing) {
            EXPECT_TRUE(found.isEmpty()) << found.join("; ").toStdString();
        } else {
            ASSERT_FALSE(found.isEmpty());
            EXPECT_TRUE(found.first().startsWith(QString::fromUtf8(c.thing) + ':')) << found.join("; ").toStdString();
        }
    }
}

// The language file in the source tree (where every developer's lines land)
// says each thing with the glossary's word in each language.
TEST(GlossaryTest, LanguageFileKeepsOneWordPerThing) {
    const Glossary& g = glossary();
    ASSERT_TRUE(g.faults.isEmpty());
    const QString text = readText(QStringLiteral(TESSALY_SOURCE_DIR "/data/tsl_Language.dat"), true);
    ASSERT_FALSE(text.isEmpty());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QStringList faults;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("***"))) continue;
        const QStringList f = lines[i].split('\t');
        if (f.size() < 6) continue;
        for (int column = 1; column <= 5; ++column)
            for (const QString& v : variantsIn(g, f[0], f[column], column))
                faults << QStringLiteral("line %1, %2: %3\n    %4\n    %5")
                              .arg(i + 1)
                              .arg(QString::fromLatin1(kLanguages[column - 1]), v, f[0], f[column]);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " variants:\n" << faults.join('\n').toStdString();
}
