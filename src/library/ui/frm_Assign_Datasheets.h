#pragma once
// frm_Assign_Datasheets: assigns datasheets to the assets of the user's
// segregation as their default datasheet (the asset field I4241). The
// datasheets on the left, the assets on the right, a splitter between;
// Assign and Un-Assign change the selected assets, Save writes every change
// in one batch and leaves the window open.
#include "core/ui/work_window.h"

#include <QDialog>

class QLabel;
class QSplitter;
class QToolButton;

namespace tsl::library {

class BatchGrid;
class BatchRows;

class frm_Assign_Datasheets : public QDialog, public core::WorkWindow {
    Q_OBJECT
public:
    // The closing question about edits not saved (Yes saves; a save that
    // does not complete keeps the window as Cancel does), asked by the
    // program's end without closing the window, and the edits dropped once
    // every window agreed to end.
    bool holdsWork() const override { return changed_; }
    bool mayEnd() override;
    void dropWork() override;

    // Creating the window is its load: the right is checked and both lists read.
    explicit frm_Assign_Datasheets(QWidget* parent = nullptr);
    ~frm_Assign_Datasheets() override;

    // The main window's command: opens the window modally when the user may
    // write the assets' default datasheet.
    static void Show(QWidget* parent);

    bool loaded() const { return loaded_; }
    bool changed() const { return changed_; }
    bool sortDescending() const { return sortDescending_; }

    BatchRows* datasheets() const { return datasheets_; }
    BatchRows* assets() const { return assets_; }

    QToolButton* cmd_Save = nullptr;
    QToolButton* cmd_Cancel = nullptr;
    QToolButton* cmd_Assign = nullptr;
    QToolButton* cmd_UnAssign = nullptr;
    QToolButton* DatasheetFilter = nullptr;
    QToolButton* AssetFilter = nullptr;
    QLabel* lbl_Datasheets = nullptr;
    QLabel* lbl_Assets = nullptr;
    QSplitter* Splitter = nullptr;
    BatchGrid* DatasheetGrid = nullptr;
    BatchGrid* AssetGrid = nullptr;

    // How long Save shows its button green (tests: 0).
    int flashMs = 750;

    // The splitter's allowed range for the datasheet side's width, in pixels:
    // at least the datasheet grid's second column, at most the asset grid's
    // width plus 0.8 of the datasheet grid's.
    static std::pair<int, int> splitterRange(int secondColumnWidth, int datasheetWidth, int assetWidth);

public Q_SLOTS:
    void cmd_Assign_Click();
    void cmd_UnAssign_Click();
    void cmd_Save_Click();
    void cmd_Cancel_Click();
    void DatasheetFilter_Click();
    void AssetFilter_Click();
    void DatasheetGrid_FilterChange(int column);
    void AssetGrid_FilterChange(int column);
    void Grid_HeadClick(BatchGrid* grid, int column);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Load();
    void AssignDS();
    void enableAssignButtons(bool on);
    void splitterMiddle();
    void Splitter_Moved();
    // Writes the pending changes; reports a failure and returns false.
    bool saveBatch(const QString& procedure);

    BatchRows* datasheets_ = nullptr;
    BatchRows* assets_ = nullptr;
    QString segregation_;
    bool loaded_ = false;
    bool changed_ = false;
    bool sortDescending_ = false;
    bool activated_ = false;
    bool closing_ = false;
    int splitterStart_ = 0;
};

} // namespace tsl::library
