#pragma once
// The rules of printing datasheets as field worksheets that need no window:
// the list of datasheets to print, the search in it, what a datasheet's
// instructions are and how they are put out, and the run: every checked
// datasheet's worksheet first, then every checked datasheet's instructions,
// a run that is cancelled ending at once.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tsl::platform {
class Database;
class Dialect;
} // namespace tsl::platform

namespace tsl::reports {

// One row of the print list.
struct PrintableDatasheet {
    QString name;
    QString manufacturer;
    QString model;
    QString description;
    QString interval;       // the interval, a blank and its unit letter ("90 D")
    QString version;
    QString id;             // Datasheet_ID
};

// The list query: every stored datasheet by name, or with approval on only
// the approved ones.
QString printableDatasheetsSql(const platform::Dialect& dialect, bool approvalOn);
// The rows of the list. Throws platform::DbException.
std::vector<PrintableDatasheet> printableDatasheets(platform::Database& db, bool approvalOn);

// The first row from `from` on whose name contains `text` in any letter
// case; none when no row from there to the last matches (no wrap).
std::optional<int> findDatasheetRow(const QStringList& names, const QString& text, int from);

// What a datasheet's instructions give on paper or on screen.
struct InstructionOutput {
    enum class Kind {
        None,          // no instructions, a web address, a missing file, an empty document
        Document,      // a stored document: its RTF text, into the word-processor control
        ControlFile,   // an external RTF or text file, read by the word-processor control
        PdfFile,       // an external PDF file: printed by the program, shown by the desktop
        DesktopFile,   // another external file, handed to the desktop (allow-listed types only)
    };
    Kind kind = Kind::None;
    QString rtf;    // Document
    QString path;   // ControlFile, PdfFile, DesktopFile
};

// Looks a datasheet's instructions up on the session's connection: the
// kind and source of its link, and for a document its text. A failed
// lookup is reported and counts as no instructions.
InstructionOutput instructionsOf(const QString& datasheetId);
// The same decision from the looked-up texts (the file test on the disk).
InstructionOutput instructionOutputOf(const QString& kind, const QString& source, const QString& documentText);

// What a run needs of its window.
class PrintDatasheetView {
public:
    virtual ~PrintDatasheetView() = default;
    // The rows as the list shows them now.
    virtual int rowCount() const = 0;
    virtual bool isChecked(int row) const = 0;
    virtual QString datasheetId(int row) const = 0;
    virtual void uncheck(int row) = 0;
    // Prints or previews the worksheet of one datasheet (the preview
    // returns when the user has closed it). A cancelled printer dialog
    // cancels the run.
    virtual void worksheet(const QString& datasheetId) = 0;
    // Prints or previews instructions.
    virtual void instructions(const InstructionOutput& output) = 0;
    // The run was cancelled.
    virtual bool cancelled() const = 0;
};

struct PrintDatasheetOptions {
    bool worksheet = true;      // "Worksheet"
    bool instructions = false;  // "Instructions"
};

enum class PrintDatasheetEnd {
    Finished,    // every row visited; after an instructions pass no row is checked
    Cancelled,   // ended after the row at which it was cancelled
};

// The worksheet pass, then the instructions pass (each only when its
// option is on), visiting the rows in the list's order. After every row the
// run ends at once when it was cancelled; the instructions pass unchecks
// each row it has visited.
PrintDatasheetEnd runPrintDatasheet(const PrintDatasheetOptions& options, PrintDatasheetView& view,
                                    const std::function<InstructionOutput(const QString&)>& lookup = instructionsOf);

} // namespace tsl::reports
