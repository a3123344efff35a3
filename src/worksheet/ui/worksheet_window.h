#pragma once
// A small window around the worksheet grid, with the controls the worksheet
// sets: Save, Hibernate, As-Left, Set Actual, the instructions button and the
// read-only instructions pane under the grid. It shows a stored datasheet as
// a worksheet for some units under test; the calibration window lays out the
// same grid and controls on its Calibrate tab.
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/ui/worksheet_grid.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;

namespace tsl::richtext { class RichTextView; }

namespace tsl::ws {

class WorksheetWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorksheetWindow(QWidget* parent = nullptr);

    // Loads the datasheet (by key, else by name) and lays out one pair of
    // reading columns per asset number. False when the load failed.
    bool showDatasheet(const QString& datasheetId, const QString& datasheetName,
                       const QStringList& assetNumbers);

    // Shows or hides the instructions pane under the grid.
    void ShowInstructions(bool show);
    // The instructions button: shows or hides the pane.
    void chk_Instructions_Click();

    WorksheetGrid* Grid = nullptr;
    QPushButton* cmd_PopSave = nullptr;
    QPushButton* cmd_SavePartial = nullptr;
    QPushButton* cmd_AsLeft = nullptr;
    QPushButton* cmdSetActual = nullptr;
    QPushButton* chk_Instructions = nullptr;
    QPushButton* cmd_Average = nullptr;
    QPushButton* cmd_Comments = nullptr;
    // Key rules, cell commands, actual values and averaging on the grid.
    WorksheetCommands* Commands = nullptr;
    QLabel* lbl_DS_ID = nullptr;
    QLabel* lbl_Instructions = nullptr;
    richtext::RichTextView* RTB = nullptr;

private:
    QSplitter* splitter_ = nullptr;
};

} // namespace tsl::ws
