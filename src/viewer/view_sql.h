#pragma once
// The SQL of the results views: the four built-in views, the formatted
// value-and-unit column, the view record in which a user view travels, and
// the check that a user view's query is the view builder's form before it is
// run.
//
// Every view's SELECT over zv.results holds the calibration key as 'xxx'. The
// built-in texts are the program's own; a user view's text (typed by nobody
// but kept in a table that anyone may edit) is never run as it stands: it
// must read as the builder's form, and the statement that runs is rebuilt
// from the columns it names, with the calibration key bound.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsl::viewer {

// The fields of a view record are joined by the character with code 2.
inline constexpr QChar kFieldSeparator = QChar(2);

// A user view: who built it, whether others see it, its name and its SQL.
struct ViewRecord {
    bool dirty = true;          // changes not stored yet
    bool saved = false;         // a row of tsl_Viewers holds it
    QString owner;              // the log-in id of the user who built it
    bool isPublic = true;       // every user sees it
    QString name;               // as the tree shows it
    QString sql;                // the SELECT with 'xxx', runnable as it is (quotes not doubled)

    // Six fields joined by kFieldSeparator: "Y"/"N", "Y"/"N", owner, "1"/"0",
    // name, SQL; nothing after the sixth.
    QString toText() const;
    // The record of such a text; nullopt when it does not hold six fields.
    static std::optional<ViewRecord> fromText(const QString& text);
    bool operator==(const ViewRecord&) const = default;
};

// Names of the built-in views, as the tree shows them (before translation).
enum class BuiltInView { Basic, MeasUncert, AllColumns, Transducer };
QString builtInViewName(BuiltInView v);
inline const QList<BuiltInView> kBuiltInViews = {BuiltInView::Basic, BuiltInView::MeasUncert,
                                                  BuiltInView::AllColumns, BuiltInView::Transducer};

// The value column c joined with two blanks, its prefix column c_p and its
// unit column c_u into one column named alias (c when the alias is empty). A
// Null value gives a Null (empty) cell; a Null prefix or unit counts as empty.
QString BuildFormatFrom3(const QString& column, const QString& alias = {});

// The built-in views' texts (lines joined by CR LF, as the tree keeps them).
QString Get_FR_Basic_Fields();
QString Get_FR_MU_Fields();
QString Get_FR_Transducer_Fields();
QString Get_FR_Combined_Fields();
QString builtInViewSql(BuiltInView v);

// Whether a column of the results table (or a built-in view's name for one,
// "transducer_input") keeps numbers: the values written with their prefix
// and unit (readings, limits, deviations, uncertainties), the TUR and the
// count and factors the results keep as numbers. A step label or a note is
// a text, whatever it holds.
bool holdsNumbers(const QString& column);

// The 125 columns of the All columns view, in order; formatted ones are
// joined with their prefix and unit.
struct AllColumnsEntry {
    QString column;
    bool formatted;
};
const QList<AllColumnsEntry>& allColumnsView();

// The stored form of a view's SQL: every single quote doubled.
QString storedQuery(const QString& sql);
// The SQL of a stored Query: every two adjacent single quotes become one.
// Applied once, when the stored text is read.
QString queryFromStore(const QString& stored);

// One column of a user view: the catalogue column it shows and the heading
// the grid gives it (the alias, or the column as written).
struct ViewColumn {
    QString column;     // the catalogue's spelling (a name it lacks as written)
    QString heading;
    bool known = true;  // the catalogue lists it
    bool operator==(const ViewColumn&) const = default;
};

// Reads a user view's SQL as the view builder writes it:
//   Select col [as alias], ... from zv.results where ctag = 'xxx' order by row_num
// (keywords in any letter case, any blanks and line breaks between the
// words; an alias in single or double quotes, with its quote doubled inside,
// or a plain name). A column is a plain name (letters, digits, "_"), looked
// up in `catalogue` (the results table's columns, compared without case);
// one it lacks (a column dropped since) is kept, not known, so that running
// the view says which. Anything else gives nullopt.
std::optional<QList<ViewColumn>> readBuilderForm(const QString& sql, const QStringList& catalogue);

// A statement that is run for a view: bind the calibration key as its one
// parameter. Headings empty: the grid takes the names the engine gives.
struct ViewStatement {
    QString sql;
    QStringList headings;
    // The results column each column of the statement shows; empty: the
    // names the engine gives (a built-in view's).
    QStringList columns;
};
// The statement of a built-in view: its text with the quoted key placeholder
// as a parameter.
ViewStatement builtInStatement(const QString& builtInSql);
// The statement of a user view read in the builder's form: the catalogue's
// columns by their names, a column the catalogue lacks as
// zv.results.<name>, which every engine reads as a column of that table
// and refuses, naming it, when the table has none of that name.
ViewStatement userViewStatement(const QList<ViewColumn>& columns);

} // namespace tsl::viewer
