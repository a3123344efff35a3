#pragma once
// The request to the program's row chooser (frmGrid_Selection,
// core/ui/row_chooser.h) and its answer. A procedure that lets the user pick
// a row gets a RowChooser from its window (or a test), hands it the request
// and reads the answer; nothing travels through process-wide values.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace tsl::core {

struct ChooserRequest {
    QString sql;                 // the list query (read-only, values bound)
    QVariantList params;         // its bound values
    QString keyColumn;           // the column whose value is returned
    QStringList hiddenColumns;
    bool setColumnCaptions = true;
    bool translateCaptions = true;
    // Columns captioned with their own name, translated, where the field
    // titles would caption the others (a column that is no coded field).
    QStringList ownCaptionColumns;
    QString caption;
    double widthOfScreen = 0.7;  // share of the screen's width and height
    double heightOfScreen = 0.5;
    int firstColumnTwips = 0;    // 0: the chooser's own width
    int widthTwips = 0;          // a fixed size instead of the shares above (0: none)
    int heightTwips = 0;
    bool readOnly = false;
    bool hideFilter = false;
    bool multiSelect = false;
};

struct ChooserResult {
    // The key of the chosen row (several: joined by ListDelimiter()).
    QString SelectedKeys;
    // Every field followed by ListDelimiter() (several rows: joined by CR LF).
    QString SelectedRows;
};

// Shows the row chooser modally; nullopt (or an answer without a key) when
// nothing was chosen.
using RowChooser = std::function<std::optional<ChooserResult>(const ChooserRequest&)>;

} // namespace tsl::core
