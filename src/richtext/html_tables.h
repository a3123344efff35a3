#pragma once
// The tables of HTML that comes in from outside, put in the words Qt's HTML
// import understands before it reads them (html_import.h uses it):
//
// - Tables nested deeper than kMaxHtmlTableNesting are flattened into the
//   text of the cell that holds them (their rows as lines, their cells
//   parted by blanks), as the RTF reader joins deep tables to their parent
//   level: Qt's reading of nested elements takes time that grows with the
//   square of the nesting, and its layout of nested tables lays each level
//   out again for every level around it, about doubling the time with each
//   (20 levels took 19 s). Four levels keep the layout of a table's text
//   within one and a half times that of the same text in tables side by
//   side (eight would take 18 times); a procedure's tables nest less.
// - Column widths that Qt does not read (those of <col> and <colgroup>, and
//   a CSS width in a style attribute of a cell, a column or the table, in
//   %, px, pt, pc, cm, mm or in) become the width attribute of the cells
//   and the table, which it does read; lengths in the layout's units.
//
// The text is read tag by tag as Qt's HTML parser reads it (comments,
// declarations, quoted values, character references), so that a table Qt
// would see is never missed; anything else is passed on as it was. Time and
// memory are proportional to the text.
#include <QString>

namespace tsl::richtext {

// Tables nested deeper than this are flattened (the outermost is level 1).
constexpr int kMaxHtmlTableNesting = 4;

// html with its tables prepared; unitsPerCssPixel: the layout's units in a
// CSS pixel (a 96th of an inch).
QString prepareHtmlTables(const QString& html, double unitsPerCssPixel);

} // namespace tsl::richtext
