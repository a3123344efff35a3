#pragma once
// The datasheet exchange text: the header and the step rows of the datasheet
// in the designer as plain text, written to a .TDS file ("Export
// Datasheet"), read from one ("Import Datasheet"), put on the clipboard
// ("Copy Datasheet", Ctrl+P in the step grid) and taken from it ("Paste
// Datasheet").
//
// Layout: "Begin Header", one " Key: value" line per header field, "End
// Header", an empty line, "Begin Datasheet", one line per step and "End
// Datasheet"; lines end with CR LF. A step line is a blank and the step
// label (both left out when there is none), then for each of columns 1 to 11
// a blank, a TAB and the cell's text. In the file, line breaks of the
// comments become the character 255; on the clipboard they stay. A TAB, CR
// or LF inside a cell or another header value (none can be typed there; an
// older database may hold one) is written as the control character 0x1F,
// 0x1E or 0x1D and read back as itself, so such a datasheet reads back the
// same.
//
// Every cell is written as it is stored, so every number (the uncertainty's
// too) is written with "." whatever the user's decimal symbol; numbers are
// read with "." or "," (the uncertainty's number at its start, its unit
// kept as written), so a text written under one locale, or by an older
// program that wrote the user's form, reads the same under another. The file is Windows-1252 text; a datasheet holding characters that
// code page cannot hold (Greek letters such as the ohm sign) is written as
// UTF-8 with a byte-order mark instead, which the import recognises.
#include "datasheet/editor.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tsl::ds {

enum class ExchangeForm { File, Clipboard };
enum class ExchangeRead { Import, Paste };

// What the exchange procedures need of the designer window beyond
// DesignerView. Every call has a default that works without a window.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    // Put the caret of the grid's current cell at the start of its text with
    // nothing selected.
    virtual void gridCaretToStart() {}
    // The designer's "Transducer" check box (by default the datasheet type).
    virtual bool transducerChecked(const DatasheetEditor& ed);
    // Bind the grid to the step array again and show the test-type pictures.
    virtual void rebindGrid() {}
    // The clipboard as plain text (by default the application's clipboard).
    virtual QString clipboardText();
    virtual void setClipboardText(const QString& text);
};

// The exchange text of a datasheet in the file or the clipboard form. The
// text ends right after "End Datasheet"; the file adds one CR LF.
QString DatasheetText(const Datasheet& ds, ExchangeForm form, bool transducer);

// What reading an exchange text found besides the datasheet.
struct TextReading {
    // The text declares a transducer datasheet (the last "Type" line;
    // standard when there is none).
    bool transducer = false;
    // A step's test type is neither blank nor a whole number from 0 to 9
    // ("1e40", "nan", "2.5"): no file this program writes holds one.
    bool badTestType = false;
};

// A control character of an exchange text that no datasheet may hold: any
// but the layout's own (tab, CR and LF, and the marks that stand for them
// inside a value). A NUL, say, would pass for the end of a test type ("1"
// and NUL read as 1) and cannot be stored at all on a server.
struct ControlCharacter {
    int line = 0;      // from 1, counted as platform::textLines counts them
    QString field;     // a header line's key, or a step's column caption (English); empty: none
    int code = 0;      // the character's code
};
// The first such character of an exchange text, if any.
std::optional<ControlCharacter> firstControlCharacter(const QString& text);

// Applies the exchange text's line rules to a datasheet: header lines
// ("Key: value" between "Begin Header" and "End Header") set header fields
// (the import all of them, the paste only the name and the type), lines
// inside the step block append rows to its steps; a line elsewhere holding a
// colon (a step label "Name: x") sets nothing. Lines end with CR LF, LF
// or CR alike (a file edited on another system keeps its lines). The block
// markers "Begin Datasheet" and "End Datasheet" count only as whole lines
// (case and blanks aside), so a description or comment that holds the words
// changes nothing.
TextReading ReadDatasheetText(Datasheet& ds, const QString& text, ExchangeRead how);

// The bytes of an exchange file and back.
QByteArray encodeExchangeFile(const QString& text);
QString decodeExchangeFile(const QByteArray& bytes);

// ---- the designer's commands -----------------------------------------------

// Puts the clipboard form on the clipboard. Errors: "frm_Editor.Copy_Datasheet".
void Copy_Datasheet(DatasheetEditor& ed, ExchangeView& view);
void mnuCopyDS_Click(DatasheetEditor& ed, ExchangeView& view);
// Asks a file name and writes the file form. Errors:
// "Tessaly.frm_Editor.mnuExportDatasheet_Click".
void mnuExportDatasheet_Click(DatasheetEditor& ed, ExchangeView& view);
// Asks a file and replaces the datasheet by the one it holds; a file without
// the four markers (each a line of its own), or with a test type that is no
// type code, is refused ("The datasheet file has been corrupted."), and a
// file whose block holds no step says so ("The datasheet file holds no test
// steps."); a refused file changes nothing. A step's value that its cell
// does not take (ds::cellExcess: too long, too precise, a Resolution of too
// many places) refuses the file, each such value named, as does an interval
// length that is no whole number its column holds; header values longer
// than their columns are kept as read and listed in a message (the save
// refuses them until they are shortened). Errors:
// "Tessaly.frm_Editor.mnuImportDatasheet_Click".
void mnuImportDatasheet_Click(DatasheetEditor& ed, ExchangeView& view);
// Replaces an untouched datasheet's rows by the clipboard's steps, or
// appends them. A clipboard without steps between the "Begin Datasheet" and
// "End Datasheet" lines is said to hold none, with what it must hold; steps
// holding a value their cell does not take are refused as the import
// refuses them. Either way nothing changes. Errors:
// "Tessaly.frm_Editor.mnuPasteDS_Click".
void mnuPasteDS_Click(DatasheetEditor& ed, ExchangeView& view);

} // namespace tsl::ds
