#pragma once
// frm_ApproveDS: the datasheet approval manager. A modal window that lists
// every stored datasheet with its approved flag (a check box) and approval
// notes (edited in the notes editor); every edit stays pending until Save
// writes all of them in one batch.
#include "core/ui/work_window.h"

#include <QDialog>

#include <optional>

class QToolButton;
class QLabel;

namespace tsl::library {

class BatchGrid;
class BatchRows;

class frm_ApproveDS : public QDialog, public core::WorkWindow {
    Q_OBJECT
public:
    // The closing question about edits not saved (Yes saves; a save that
    // does not complete keeps the window as Cancel does), asked by the
    // program's end without closing the window, and the edits dropped once
    // every window agreed to end.
    bool holdsWork() const override { return changed_; }
    bool mayEnd() override;
    void dropWork() override;

    // Creating the window is its load: the right is checked and the list read.
    explicit frm_ApproveDS(QWidget* parent = nullptr);
    ~frm_ApproveDS() override;

    // The main window's command: opens the manager modally when the user may
    // approve datasheets.
    static void Show(QWidget* parent);

    // False when the load refused the user (the window is not to be shown).
    bool loaded() const { return loaded_; }
    bool changed() const { return changed_; }
    bool sortDescending() const { return sortDescending_; }

    BatchRows* rows() const { return rows_; }
    BatchGrid* Grid = nullptr;
    QToolButton* cmd_Save = nullptr;
    QToolButton* cmd_Cancel = nullptr;
    QToolButton* chk_EnableFilter = nullptr;
    QLabel* lbl_Datasheets = nullptr;

    // How long Save shows its button green before the window closes (tests: 0).
    int flashMs = 750;

public Q_SLOTS:
    void cmd_Save_Click();
    void cmd_Cancel_Click();
    void chk_EnableFilter_Click();
    void Grid_HeadClick(int column);
    void Grid_FilterChange(int column);
    // The button of a notes cell.
    void Grid_ButtonClick(int row);

public:
    // The notes editor on a row's notes; `typedOver` (a key typed on the
    // notes cell) stands in place of them, as a key typed on any cell
    // replaces its text.
    void editNotes(int row, const std::optional<QString>& typedOver);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void Populate_Grid();
    void AutosizeColumns();
    // The notes column takes the room the other columns leave in the grid,
    // up to its widest note: a long note never pushes them out of sight (its
    // cell's tip and the notes editor show it whole).
    void fitNotesColumn();
    void ClearFilter();
    // Writes the pending edits; reports a failure and returns false.
    bool saveBatch(const QString& procedure);
    // After a successful save: the green signal, then the window closes.
    void closeAfterSave();
    void closeByCode();

    BatchRows* rows_ = nullptr;
    bool loaded_ = false;
    bool changed_ = false;
    bool sortDescending_ = false;
    bool closingByCode_ = false;
    bool activated_ = false;
};

} // namespace tsl::library
